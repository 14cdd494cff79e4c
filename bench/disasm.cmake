# The x86 disassembler: a 1 MB code section decoded instruction by instruction.
add_executable(disasm_bench ${CMAKE_CURRENT_LIST_DIR}/disasm_bench.cpp ${CMAKE_SOURCE_DIR}/ide/shell/x86dis.cpp)
target_include_directories(disasm_bench PRIVATE ${CMAKE_SOURCE_DIR}/ide/shell)
