# Builds in the IDE: Build All of a generated project against zqc on the same files, and the time
# from Abort to the last process of a post-build command gone.  The program lives with the
# end-to-end tests, whose helpers it uses.
if(TARGET ide_shell_internal AND TARGET zqc)
  add_executable(ide_build_bench ${CMAKE_SOURCE_DIR}/tests/ide/shell/ide_build_bench.cpp)
  target_link_libraries(ide_build_bench PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,ide_shell_internal>")
  target_include_directories(ide_build_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/ide/shell)
  target_compile_definitions(ide_build_bench PRIVATE ZQ_ZQC="$<TARGET_FILE:zqc>")
  add_dependencies(ide_build_bench zqc zqrun)
endif()
