# The info pane: the exports list and the modules tree filled from a module of 10 000 exports.
if(TARGET ide_shell_internal)
  add_executable(info_bench ${CMAKE_CURRENT_LIST_DIR}/info_bench.cpp)
  target_link_libraries(info_bench PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,ide_shell_internal>")
endif()
