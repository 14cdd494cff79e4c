# Writes the resource tree IN (the .rsrc section of windres's object) as a C++ source OUT that
# adds it to the resources of the module it is linked into when that module is loaded.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" n)
math(EXPR size "${n} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUT} "// Made from ${RC} by windres at build time.\n#include <windows.h>\nnamespace {\n"
     "alignas(4) const BYTE kTree[${size}] = {${bytes}};\n"
     "const int kAdded = (w32AddResourceTree(kTree, sizeof kTree), 0);\n}\n")
