# Benchmark of the L32 and L linear families: SEND+MORE=MONEY and magic squares, every solution.
if(TARGET ZqRTL)
  add_executable(rtl_linear_bench ${CMAKE_CURRENT_LIST_DIR}/rtl_linear_bench.cpp)
  target_link_libraries(rtl_linear_bench PRIVATE ZqRTL)
  target_include_directories(rtl_linear_bench PRIVATE ${CMAKE_SOURCE_DIR}/rtl/core ${CMAKE_SOURCE_DIR}/rtl/query)
endif()
