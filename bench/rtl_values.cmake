# Benchmark of the I family's labelling over a generated difference system.
if(TARGET ZqRTL)
  add_executable(rtl_label_bench ${CMAKE_CURRENT_LIST_DIR}/rtl_label_bench.cpp)
  target_link_libraries(rtl_label_bench PRIVATE ZqRTL)
  target_include_directories(rtl_label_bench PRIVATE ${CMAKE_SOURCE_DIR}/rtl/core ${CMAKE_CURRENT_LIST_DIR})
endif()
