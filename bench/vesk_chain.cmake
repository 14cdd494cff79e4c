# Compile time of long operator chains against the time to read them.
if(TARGET vesk AND TARGET syntax AND TARGET code)
  add_executable(vesk_chain_bench ${CMAKE_CURRENT_LIST_DIR}/vesk_chain_bench.cpp)
  target_link_libraries(vesk_chain_bench PRIVATE code_internal vesk syntax orbin editor durel ZqRTL)
endif()
