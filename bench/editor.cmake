# The editor: a 100 000-line source opened, scrolled page by page, typed into and searched.
if(TARGET editor)
  add_executable(editor_bench ${CMAKE_CURRENT_LIST_DIR}/editor_bench.cpp)
  target_link_libraries(editor_bench PRIVATE editor)
endif()
