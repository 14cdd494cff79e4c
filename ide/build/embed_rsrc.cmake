# Writes the bytes of IN as the C++ array linkProgramResource to OUT.  The program resource tree
# has a fixed size of 2072 bytes.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" n)
math(EXPR size "${n} / 2")
if(NOT size EQUAL 2072)
  message(FATAL_ERROR "the program resource tree is ${size} bytes, not 2072: adjust program.manifest")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUT} "// Made from program.rc by windres at build time.\n#include <windows.h>\n"
     "extern \"C\" const BYTE linkProgramResource[${size}] = {${bytes}};\n"
     "extern \"C\" const DWORD linkProgramResourceSize = ${size};\n")
