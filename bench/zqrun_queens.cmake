# Benchmark of a compiled N-queens program run by zqrun against the library's own search
# (rtl_queens_bench), each as a whole process.
if(TARGET ide_build_internal AND TARGET rtl_queens_bench)
  add_executable(zqrun_queens_bench ${CMAKE_CURRENT_LIST_DIR}/zqrun_queens_bench.cpp)
  target_link_libraries(zqrun_queens_bench PRIVATE ide_build_internal)
  add_dependencies(zqrun_queens_bench rtl_queens_bench zqrun)
endif()
