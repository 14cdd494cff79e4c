# Find in files: a generated tree of 2 000 files (50 MB) searched by the IDE's worker into a
# Find Results pane, and by grep -rn on the same tree in the same run.
if(TARGET ide_shell_internal)
  add_executable(findfiles_bench ${CMAKE_CURRENT_LIST_DIR}/findfiles_bench.cpp)
  target_link_libraries(findfiles_bench PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,ide_shell_internal>")
endif()
