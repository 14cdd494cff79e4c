# Benchmark of solution collection: a `min` over a 12-job schedule and an `all` of 100 000 records.
if(TARGET ZqRTL)
  add_executable(rtl_collect_bench ${CMAKE_CURRENT_LIST_DIR}/rtl_collect_bench.cpp)
  target_link_libraries(rtl_collect_bench PRIVATE ZqRTL)
  target_include_directories(rtl_collect_bench PRIVATE ${CMAKE_SOURCE_DIR}/rtl/core ${CMAKE_SOURCE_DIR}/rtl/query)
endif()
