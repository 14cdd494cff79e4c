# Benchmark of big integers on the run-time heap: an L number squared until the heap is full.
if(TARGET ZqRTL)
  add_executable(rtl_bigsquare_bench ${CMAKE_CURRENT_LIST_DIR}/rtl_bigsquare_bench.cpp)
  target_link_libraries(rtl_bigsquare_bench PRIVATE ZqRTL ${GMP_LIBRARY})
  target_include_directories(rtl_bigsquare_bench PRIVATE ${CMAKE_SOURCE_DIR}/rtl/core ${GMP_INCLUDE_DIR})
endif()
