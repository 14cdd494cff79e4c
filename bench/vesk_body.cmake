# Whole-compile throughput of routine bodies: parse, analyse and generate a generated module.
if(TARGET vesk AND TARGET syntax AND TARGET code)
  add_executable(vesk_body_bench ${CMAKE_CURRENT_LIST_DIR}/vesk_body_bench.cpp)
  # The generator's own library, so that a failed run can name the generator's error.
  target_link_libraries(vesk_body_bench PRIVATE code_internal vesk syntax orbin editor durel ZqRTL)
endif()
