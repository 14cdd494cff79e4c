// What the process services need of the module loader (loader.cpp), and the system DLLs it
// stands in for (sysdlls.cpp).
#pragma once
#include <windows.h>
#include <cstddef>
#include <string>
#include <string_view>

// Entry points of the layer that code keeping only 4-byte stack alignment may call (generated
// code, DLL entry points, code built for Windows).
#define W32_REALIGN __attribute__((force_align_arg_pointer))

namespace w32 {

// The mapped PE module (not one mapped as a data file) that a GetModuleHandle name stands for: a
// full path, or a file name without folder (".dll" added when it has no extension), compared
// without regard to case.  NULL when none is mapped; the last error is left alone.
HMODULE peModuleHandle(LPCSTR ansiName);
// The full host path (UTF-8) of a mapped PE module, data files included; false when h is none.
bool peModulePath(HMODULE h, std::string* path);
// The resource section of a mapped PE module (data files included): the image's base and the
// section's RVA and size, checked to lie inside the image; false when h is none or it has none.
bool peModuleResources(HMODULE h, const uint8_t** image, uint32_t* imageSize, uint32_t* rva, uint32_t* size);

// The host module that named itself to the loader with its binding for a Windows name given
// with its extension ("ZqRTL.dll"; w32HostLibraryBinds), compared without regard to case: a
// library's link map, or the program's when the program carries the library.  NULL when none.
HMODULE boundHostModule(const std::string& dllName);

// True when the file at the host path is a PE image; *host is then the host program that starts
// it (empty when there is none).
bool peProgramHost(const std::string& path, std::string* host);
// The host path of a program of the system (zqrun, zqcmd): in the folder of the running program
// or of the layer itself, never from the current folder or PATH, which others may write; empty
// when neither has it.
std::string systemProgram(const char* name);

// A system DLL the layer stands in for (sysdlls.cpp): its file name and its functions, each
// reached through a thunk that realigns the stack.
struct SysExport {
  const char* name;
  const void* code;
};
struct SysDll {
  const char* fileName;  // "kernel32.dll"
  const SysExport* exports;
  size_t count;
};
// The system DLL a file name without folder stands for (".dll" included), compared without
// regard to case; NULL when the layer stands in for none of that name.
const SysDll* findSystemDll(std::string_view fileName);

}  // namespace w32
