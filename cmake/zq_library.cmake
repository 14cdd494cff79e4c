# zq_library(NAME SOURCES glob... [SWITCH WORD] [INCLUDES dir...] [PRIVATE_INCLUDES dir...]
#            [LINK lib...] [PRIVATE_LINK lib...] [INTERNAL_LINK lib...] [LAZY_LINK lib...]
#            [OPTIONS flag...])
#
# One library of the system, built the same way for every library:
#   NAME_objects   its sources compiled once (position-independent, hidden visibility: only what
#                  the library's export macro marks leaves the shared library);
#   NAME           the shared library, the deliverable;
#   NAME_internal  a static archive of the same objects for the library's own tests, which reach
#                  its internal routines; it also carries the library's private include folders.
# The library's own sources are compiled with WORD_BUILD defined (WORD defaults to NAME in upper
# case): its public header then marks the exports for export rather than for import.
# INCLUDES are public include folders besides the shared include/; LINK the libraries whose
# headers its public headers need; INTERNAL_LINK replaces LINK for the internal archive (a
# library whose tests also reach another library's internals links that one's archive).
# LAZY_LINK: imported libraries whose headers the sources use and which the internal archive
# links, but which the shared library does not name as needed: it calls their functions through
# stand-ins that load each library on the first call of one of its functions (win32/lazylink),
# compiled as NAME_lazy (objects), which a program linking NAME_objects itself links too.
# Nothing is made when no source exists yet.
function(zq_library name)
  cmake_parse_arguments(L "" "SWITCH"
                        "SOURCES;INCLUDES;PRIVATE_INCLUDES;LINK;PRIVATE_LINK;INTERNAL_LINK;LAZY_LINK;OPTIONS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${L_SOURCES})
  if(NOT srcs)
    return()
  endif()
  if(NOT L_SWITCH)
    string(TOUPPER ${name} L_SWITCH)
  endif()
  if(NOT DEFINED L_INTERNAL_LINK)
    set(L_INTERNAL_LINK ${L_LINK})
  endif()
  # Another library's internal archive is always linked whole (as the tests link them).
  list(TRANSFORM L_INTERNAL_LINK REPLACE "^(.+_internal)$" "$<LINK_LIBRARY:WHOLE_ARCHIVE,\\1>")
  set(public_includes ${CMAKE_SOURCE_DIR}/include ${L_INCLUDES})
  set(private_includes ${CMAKE_CURRENT_SOURCE_DIR} ${L_PRIVATE_INCLUDES})

  add_library(${name}_objects OBJECT ${srcs})
  set_target_properties(${name}_objects PROPERTIES POSITION_INDEPENDENT_CODE ON
                        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_compile_definitions(${name}_objects PRIVATE ${L_SWITCH}_BUILD)
  target_compile_options(${name}_objects PRIVATE ${L_OPTIONS})
  target_include_directories(${name}_objects PUBLIC ${public_includes} PRIVATE ${private_includes})
  target_link_libraries(${name}_objects PUBLIC ${L_LINK} PRIVATE ${L_PRIVATE_LINK} ${L_LAZY_LINK})

  add_library(${name} SHARED $<TARGET_OBJECTS:${name}_objects>)
  target_include_directories(${name} PUBLIC ${public_includes})
  # Its calls of its own exported functions go straight to them rather than through the
  # dynamic linker's table (nothing replaces them: no process holds a second copy).
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_link_options(${name} PRIVATE -Wl,-Bsymbolic-functions)
  endif()
  target_link_libraries(${name} PUBLIC ${L_LINK} PRIVATE ${L_PRIVATE_LINK})
  if(L_LAZY_LINK)
    set(lazy ${CMAKE_CURRENT_BINARY_DIR}/${name}_lazy)
    set(lazy_libs)
    foreach(lib IN LISTS L_LAZY_LINK)
      list(APPEND lazy_libs "$<TARGET_PROPERTY:${lib},INTERFACE_LINK_LIBRARIES>")
    endforeach()
    # The objects without a precompiled header the library may have (not an object file).
    file(GENERATE OUTPUT ${lazy}/objects.txt
         CONTENT "$<JOIN:$<FILTER:$<TARGET_OBJECTS:${name}_objects>,EXCLUDE,\\.gch$>,\n>\n")
    add_custom_command(
      OUTPUT ${lazy}/stubs.S
      COMMAND ${Python3_EXECUTABLE} ${ZQ_LAZY_STUBS} ${CMAKE_NM} ${CMAKE_OBJDUMP} ${lazy}/stubs.S ${lazy}/objects.txt ${lazy_libs}
      DEPENDS ${ZQ_LAZY_STUBS} $<TARGET_OBJECTS:${name}_objects> ${lazy}/objects.txt
      COMMAND_EXPAND_LISTS VERBATIM)
    set_source_files_properties(${lazy}/stubs.S PROPERTIES LANGUAGE ASM)
    # The stand-ins and their loader, also for a program that links the objects themselves.
    add_library(${name}_lazy OBJECT ${lazy}/stubs.S ${ZQ_LAZY_LOADER})
    set_target_properties(${name}_lazy PROPERTIES POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden)
    target_sources(${name} PRIVATE $<TARGET_OBJECTS:${name}_lazy>)
    target_link_libraries(${name} PRIVATE ${CMAKE_DL_LIBS})
  endif()

  add_library(${name}_internal STATIC $<TARGET_OBJECTS:${name}_objects>)
  target_include_directories(${name}_internal PUBLIC ${public_includes} ${private_includes})
  target_link_libraries(${name}_internal PUBLIC ${L_INTERNAL_LINK} ${L_PRIVATE_LINK} ${L_LAZY_LINK})
endfunction()
