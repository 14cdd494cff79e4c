# Benchmark of N-queens on an array of I variables against the same problem on plain I variables.
if(TARGET ZqRTL)
  add_executable(rtl_queens_bench ${CMAKE_CURRENT_LIST_DIR}/rtl_queens_bench.cpp)
  target_link_libraries(rtl_queens_bench PRIVATE ZqRTL)
  target_include_directories(rtl_queens_bench PRIVATE ${CMAKE_SOURCE_DIR}/rtl/core ${CMAKE_SOURCE_DIR}/rtl/query)
endif()
