# The window layer: messages per second and repaints of a text window.
if(TARGET zqw32)
  add_executable(gui_bench ${CMAKE_CURRENT_LIST_DIR}/gui_bench.cpp)
  target_link_libraries(gui_bench PRIVATE zqw32)
endif()
