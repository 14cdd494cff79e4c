# Benchmark of the index-file database: inserts, seeks and full scans of 100 000 records, and
# SQLite doing the same work with one index when its i386 library is installed.
if(TARGET ZqRTL)
  add_executable(rtl_db_bench ${CMAKE_CURRENT_LIST_DIR}/rtl_db_bench.cpp)
  target_link_libraries(rtl_db_bench PRIVATE ZqRTL)
  target_include_directories(rtl_db_bench PRIVATE ${CMAKE_SOURCE_DIR}/rtl/core ${CMAKE_SOURCE_DIR}/rtl/io)
  find_library(SQLITE3_LIBRARY NAMES sqlite3)
  find_path(SQLITE3_INCLUDE_DIR sqlite3.h)
  if(SQLITE3_LIBRARY AND SQLITE3_INCLUDE_DIR)
    target_compile_definitions(rtl_db_bench PRIVATE ZQ_BENCH_SQLITE=1)
    target_include_directories(rtl_db_bench PRIVATE ${SQLITE3_INCLUDE_DIR})
    target_link_libraries(rtl_db_bench PRIVATE ${SQLITE3_LIBRARY})
  endif()
endif()
