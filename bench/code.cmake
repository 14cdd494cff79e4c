# Code generation throughput.
if(TARGET code AND TARGET vesk)
  add_executable(code_gen_bench ${CMAKE_CURRENT_LIST_DIR}/code_gen_bench.cpp)
  target_link_libraries(code_gen_bench PRIVATE code vesk)
endif()
