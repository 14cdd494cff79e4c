# Declarations pass throughput: VeskDecl on a generated module of types, constants and heads.
if(TARGET vesk AND TARGET syntax)
  add_executable(vesk_decl_bench ${CMAKE_CURRENT_LIST_DIR}/vesk_decl_bench.cpp)
  target_link_libraries(vesk_decl_bench PRIVATE vesk syntax orbin editor durel ZqRTL)
endif()
