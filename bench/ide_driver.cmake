# Benchmark of the build driver: a generated 100 000-line module and N-queens through the driver.
if(TARGET ide_build_internal)
  add_executable(ide_driver_bench ${CMAKE_CURRENT_LIST_DIR}/ide_driver_bench.cpp)
  target_link_libraries(ide_driver_bench PRIVATE ide_build_internal)
endif()
