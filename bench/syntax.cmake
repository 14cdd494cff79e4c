# Benchmark of the syntax library: lines per second over a generated module of 100 000+ lines.
if(TARGET syntax)
  add_executable(syntax_parse_bench ${CMAKE_CURRENT_LIST_DIR}/syntax_parse_bench.cpp)
  target_link_libraries(syntax_parse_bench PRIVATE syntax orbin editor durel zqw32)
endif()
