# The IDE: start-up to the idle loop, and the Build pane printing from a worker thread.
if(TARGET ide_shell_internal)
  add_executable(ide_start_bench ${CMAKE_CURRENT_LIST_DIR}/ide_start_bench.cpp)
  target_link_libraries(ide_start_bench PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,ide_shell_internal>")
endif()
