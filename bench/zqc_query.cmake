# zqc's fixed cost: a one-solution query run by zqc as a whole process, beside zqc that only
# starts and stops.
if(TARGET zqc)
  add_executable(zqc_query_bench ${CMAKE_CURRENT_LIST_DIR}/zqc_query_bench.cpp)
  target_link_libraries(zqc_query_bench PRIVATE zqw32)
  add_dependencies(zqc_query_bench zqc)
endif()
