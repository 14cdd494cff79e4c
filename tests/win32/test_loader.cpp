// The module loader: PE DLLs built by the MinGW cross compiler (pe/), mapped, relocated, bound to
// each other and to the run-time library; data-file mapping; damaged files; file views.
#include <windows.h>
#include <w32/hostlib.h>
#include <imagehlp.h>
#include <gtest/gtest.h>
#include <rtl_exports.h>
#include "zqtest.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

constexpr uintptr_t kPreferredBase = 0x68000000;

std::string fixture(const std::string& name) { return std::string(ZQ_PE_FIXTURES) + "/" + name; }

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <class F>
F proc(HMODULE h, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(h, name)));
}
template <class F>
F procOrdinal(HMODULE h, WORD ordinal) {
  return reinterpret_cast<F>(
      reinterpret_cast<void*>(GetProcAddress(h, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(ordinal)))));
}

using StdFn = int(WINAPI*)(int, int);
using CdeclFn = int (*)(int, int);
using PtrFn = int* (*)(int);
using PtrFn0 = int* (*)();
using IntFn0 = int (*)();

unsigned short controlWord() {
  unsigned short cw;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  return cw;
}
void setControlWord(unsigned short cw) { __asm__ volatile("fldcw %0" : : "m"(cw)); }

// Calls a stdcall function of up to three arguments the way generated code may: with the stack
// only 4-byte aligned (4 bytes off a multiple of 16 at the call).
extern "C" uintptr_t misalignedCall(const void* fn, uintptr_t a, uintptr_t b, uintptr_t c);
__asm__(".text\n"
        ".globl misalignedCall\n"
        "misalignedCall:\n"
        "  pushl %ebp\n"
        "  movl %esp, %ebp\n"
        "  andl $-16, %esp\n"
        "  subl $8, %esp\n"
        "  pushl 20(%ebp)\n"
        "  pushl 16(%ebp)\n"
        "  pushl 12(%ebp)\n"
        "  call *8(%ebp)\n"
        "  movl %ebp, %esp\n"
        "  popl %ebp\n"
        "  ret\n");

// Calls fn with n 32-bit arguments as generated code may: the stack pointer at the call is
// `offset` bytes past a multiple of 16, and EBX, ESI, EDI and EBP hold marks.  *popped is how far
// the call moved the stack pointer (the arguments' bytes when the callee removes them); *kept is 1
// when all four marks came back.
extern "C" uint32_t markedCall(const void* fn, const uint32_t* args, uint32_t n, uint32_t offset, uint32_t* popped,
                               uint32_t* kept);
__asm__(".data\n"
        ".p2align 2\n"
        "markedFrame: .long 0\n"
        "markedEsp: .long 0\n"
        ".text\n"
        ".globl markedCall\n"
        "markedCall:\n"
        "  pushl %ebp\n"
        "  movl %esp, %ebp\n"
        "  pushl %ebx\n"
        "  pushl %esi\n"
        "  pushl %edi\n"
        "  call 0f\n"
        "0:popl %ebx\n"
        "  movl %ebp, markedFrame-0b(%ebx)\n"
        "  movl 12(%ebp), %esi\n"
        "  movl 16(%ebp), %ecx\n"
        "  leal 0(,%ecx,4), %edi\n"
        "  leal -64(%esp), %edx\n"
        "  subl %edi, %edx\n"
        "  andl $-16, %edx\n"
        "  addl 20(%ebp), %edx\n"  // the stack pointer at the call
        "  movl %edx, markedEsp-0b(%ebx)\n"
        "  addl %edi, %edx\n"
        "  movl 8(%ebp), %eax\n"
        "  movl %edx, %esp\n"
        "1:testl %ecx, %ecx\n"
        "  jz 2f\n"
        "  decl %ecx\n"
        "  pushl (%esi,%ecx,4)\n"
        "  jmp 1b\n"
        "2:movl $0x1B1B1B1B, %ebx\n"
        "  movl $0x5E5E5E5E, %esi\n"
        "  movl $0xD1D1D1D1, %edi\n"
        "  movl $0xB9B9B9B9, %ebp\n"
        "  call *%eax\n"
        "  xorl %edx, %edx\n"
        "  cmpl $0x1B1B1B1B, %ebx\n"
        "  jne 3f\n"
        "  cmpl $0x5E5E5E5E, %esi\n"
        "  jne 3f\n"
        "  cmpl $0xD1D1D1D1, %edi\n"
        "  jne 3f\n"
        "  cmpl $0xB9B9B9B9, %ebp\n"
        "  jne 3f\n"
        "  incl %edx\n"
        "3:call 4f\n"
        "4:popl %ecx\n"
        "  movl %esp, %esi\n"
        "  subl markedEsp-4b(%ecx), %esi\n"
        "  movl markedFrame-4b(%ecx), %ebp\n"
        "  movl 24(%ebp), %ecx\n"
        "  movl %esi, (%ecx)\n"
        "  movl 28(%ebp), %ecx\n"
        "  movl %edx, (%ecx)\n"
        "  leal -12(%ebp), %esp\n"
        "  popl %edi\n"
        "  popl %esi\n"
        "  popl %ebx\n"
        "  popl %ebp\n"
        "  ret\n");

// A window procedure that answers with the alignment of the arguments it was called with:
// their address modulo 16 (0 for a caller that keeps the platform's 16 bytes).
extern "C" LRESULT WINAPI alignmentProbe(HWND, UINT, WPARAM, LPARAM);
__asm__(".text\n"
        ".globl alignmentProbe\n"
        "alignmentProbe:\n"
        "  leal 4(%esp), %eax\n"
        "  andl $15, %eax\n"
        "  ret $16\n");

// A PE file's bytes with the few offsets the tests patch.
struct PeFile {
  std::string b;
  explicit PeFile(std::string bytes) : b(std::move(bytes)) {}
  uint32_t u32(size_t off) const {
    uint32_t v;
    std::memcpy(&v, b.data() + off, 4);
    return v;
  }
  uint16_t u16(size_t off) const {
    uint16_t v;
    std::memcpy(&v, b.data() + off, 2);
    return v;
  }
  void set32(size_t off, uint32_t v) { std::memcpy(&b[off], &v, 4); }
  void set16(size_t off, uint16_t v) { std::memcpy(&b[off], &v, 2); }
  size_t coff() const { return u32(0x3C) + 4; }
  size_t opt() const { return coff() + 20; }
  size_t dir(int i) const { return opt() + 96 + 8 * i; }
  size_t section(int i) const { return opt() + u16(coff() + 16) + 40 * i; }
  int sections() const { return u16(coff() + 2); }
  size_t fileOff(uint32_t rva) const {
    for (int i = 0; i < sections(); ++i) {
      size_t s = section(i);
      uint32_t va = u32(s + 12), size = std::max(u32(s + 8), u32(s + 16));
      if (rva >= va && rva < va + size) return u32(s + 20) + (rva - va);
    }
    ADD_FAILURE() << "rva " << rva << " not in a section";
    return 0;
  }
  // The bytes with the CheckSum field cleared, as a file written without a checksum: a patched
  // copy of a fixture is then judged by everything the loader checks besides the sum.
  std::string unchecked() const {
    std::string c = b;
    uint64_t field = b.size() >= 0x40 ? uint64_t(u32(0x3C)) + 4 + 20 + 64 : b.size();
    if (field + 4 <= b.size()) std::memset(&c[field], 0, 4);
    return c;
  }
  // Replaces every occurrence of a string by another of the same length.
  void replace(const std::string& from, const std::string& to) {
    ASSERT_EQ(from.size(), to.size());
    size_t n = 0;
    for (size_t k = b.find(from); k != std::string::npos; k = b.find(from, k + 1), ++n) b.replace(k, to.size(), to);
    ASSERT_GT(n, 0u) << from;
  }
};

class Loader : public ::testing::Test {
 protected:
  void TearDown() override {
    // No test leaves a module mapped.
    for (const char* n : {"pe_a.dll", "pe_b.dll", "pe_fwd.dll", "pe_rtl.dll", "pe_initfail.dll", "pe_sys.dll"})
      EXPECT_EQ(GetModuleHandleA(n), nullptr) << n;
  }
};

// Load, call by name and ordinal in both conventions, data exports, the entry point run once
// through the trampoline, reference counts down to the detach.
TEST_F(Loader, MapsCallsAndCountsReferences) {
  std::string path = fixture("pe_a.dll");
  setControlWord(0x037F);
  HMODULE h = LoadLibraryA(path.c_str());
  ASSERT_NE(h, nullptr) << GetLastError();
  EXPECT_EQ(controlWord(), 0x037F) << "the caller's control word is restored";
  EXPECT_EQ(*proc<unsigned short*>(h, "entryControlWord"), 0x027F);
  int* attach = proc<int*>(h, "attachCount");
  ASSERT_NE(attach, nullptr);
  EXPECT_EQ(*attach, 1);

  EXPECT_EQ(proc<StdFn>(h, "AddStd")(2, 3), 5);
  EXPECT_EQ(proc<CdeclFn>(h, "SubC")(9, 4), 5);
  EXPECT_EQ(procOrdinal<StdFn>(h, 1), proc<StdFn>(h, "AddStd"));
  EXPECT_EQ(procOrdinal<IntFn0>(h, 6)(), 77) << "an export by ordinal only";
  EXPECT_EQ(proc<int*>(h, "table")[3], 40);
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(h, "NoSuchExport"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND);
  EXPECT_EQ(GetProcAddress(h, "addstd"), nullptr) << "export names keep their case";
  EXPECT_EQ(procOrdinal<IntFn0>(h, 12), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND);

  EXPECT_EQ(GetModuleHandleA("PE_A.DLL"), h);
  EXPECT_EQ(GetModuleHandleA("pe_a"), h);
  EXPECT_EQ(GetModuleHandleA(path.c_str()), h);
  char name[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(h, name, sizeof name), 0u);
  EXPECT_EQ(std::string(name), path);

  EXPECT_EQ(LoadLibraryA("pe_a.dll"), h) << "a mapped module is found by its file name";
  EXPECT_EQ(*attach, 1) << "the entry point runs once";
  int detaches = 0;
  *proc<int**>(h, "detachCounter") = &detaches;
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(GetModuleHandleA("pe_a.dll"), h);
  EXPECT_EQ(detaches, 0);
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(detaches, 1);
  EXPECT_EQ(GetModuleHandleA("pe_a.dll"), nullptr);
  EXPECT_FALSE(FreeLibrary(h));
  EXPECT_EQ(GetProcAddress(h, "AddStd"), nullptr);
  setControlWord(0x027F);
}

// The same file at two paths: two modules, the second relocated; absolute addresses in code and
// data are right in both.
TEST_F(Loader, SecondCopyIsRelocated) {
  zqtest::TempFolder dir("w32_loader");
  std::string copy = dir.write("pe_a.dll", readBytes(fixture("pe_a.dll")));
  HMODULE h1 = LoadLibraryA(fixture("pe_a.dll").c_str());
  HMODULE h2 = LoadLibraryA(copy.c_str());
  ASSERT_NE(h1, nullptr);
  ASSERT_NE(h2, nullptr);
  ASSERT_NE(h1, h2);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(h1), kPreferredBase) << "the first gets its preferred base";
  for (HMODULE h : {h1, h2}) {
    int* table = proc<int*>(h, "table");
    ASSERT_NE(table, nullptr);
    EXPECT_GE(reinterpret_cast<uintptr_t>(table), reinterpret_cast<uintptr_t>(h));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(proc<PtrFn>(h, "TableEntry")(i), table + i) << i;
    EXPECT_EQ(proc<PtrFn0>(h, "TableDirect")(), table + 2);
    EXPECT_EQ(proc<CdeclFn>(h, "CallThroughPointer")(4, 5), 9);
    EXPECT_EQ(*proc<int*>(h, "attachCount"), 1);
  }
  EXPECT_TRUE(FreeLibrary(h2));
  EXPECT_TRUE(FreeLibrary(h1));
}

// B imports A by name and a forwarded export through FWD, which reaches A again (a diamond): A is
// mapped once, and everything goes with B.
TEST_F(Loader, BindsImportsAndForwarders) {
  HMODULE b = LoadLibraryA(fixture("pe_b.dll").c_str());
  ASSERT_NE(b, nullptr) << GetLastError();
  HMODULE a = GetModuleHandleA("pe_a.dll");
  HMODULE fwd = GetModuleHandleA("pe_fwd.dll");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(fwd, nullptr);
  EXPECT_EQ(proc<CdeclFn>(b, "UseA")(7, 2), 905);
  EXPECT_EQ(proc<CdeclFn>(b, "UseForwarded")(2, 3), 5);
  EXPECT_EQ(proc<PtrFn0>(b, "AttachCountOfA")(), proc<int*>(a, "attachCount"));
  EXPECT_EQ(*proc<int*>(a, "attachCount"), 1);

  EXPECT_EQ(proc<StdFn>(fwd, "FwdAdd"), proc<StdFn>(a, "AddStd"));
  EXPECT_EQ(proc<CdeclFn>(fwd, "FwdSub"), proc<CdeclFn>(a, "SubC"));
  EXPECT_EQ(procOrdinal<CdeclFn>(fwd, 2), proc<CdeclFn>(a, "SubC"));
  EXPECT_EQ(GetProcAddress(fwd, "FwdMissing"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND);
  EXPECT_EQ(reinterpret_cast<const void*>(GetProcAddress(fwd, "FwdToRtl")),
            ZqRtlLookupExportByName("ZqRTLGetBuildNumber"))
      << "a forwarder into the run-time library";
  EXPECT_TRUE(FreeLibrary(b));
}

// A forwarder by ordinal ("pe_a.#2") and one to itself, made by patching a copy of FWD; the loop
// ends in ERROR_PROC_NOT_FOUND and leaves no reference behind.
TEST_F(Loader, ForwardersByOrdinalAndInALoop) {
  zqtest::TempFolder dir("w32_loader");
  PeFile f(readBytes(fixture("pe_fwd.dll")));
  f.replace(std::string("pe_a.SubC\0", 10), std::string("pe_a.#2\0\0\0", 10));
  f.replace("pe_a.NoSuchExport", "pe_fwd.FwdMissing");
  std::string path = dir.write("pe_fwd.dll", f.unchecked());
  HMODULE a = LoadLibraryA(fixture("pe_a.dll").c_str());
  HMODULE fwd = LoadLibraryA(path.c_str());
  ASSERT_NE(fwd, nullptr);
  EXPECT_EQ(proc<CdeclFn>(fwd, "FwdSub"), proc<CdeclFn>(a, "SubC"));
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(fwd, "FwdMissing"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND);
  EXPECT_TRUE(FreeLibrary(fwd));
  EXPECT_TRUE(FreeLibrary(a));
}

// Imports of "ZqRTL.dll" bind to the run-time library, which is a host library here; a wrong
// hint still binds by name.
TEST_F(Loader, BindsTheRunTimeLibrary) {
  using BuildFn = int(WINAPI*)();
  auto build = reinterpret_cast<BuildFn>(ZqRtlLookupExportByName("ZqRTLGetBuildNumber"));
  ASSERT_NE(build, nullptr);
  zqtest::TempFolder dir("w32_loader");
  PeFile wrongHint(readBytes(fixture("pe_rtl.dll")));
  size_t k = wrongHint.b.find(std::string("ZqRTLGetBuildNumber\0", 20));
  ASSERT_NE(k, std::string::npos);
  ASSERT_EQ(wrongHint.u16(k - 2), 51);
  wrongHint.set16(k - 2, 1);  // the ordinal of T_H
  for (const std::string& path : {fixture("pe_rtl.dll"), dir.write("pe_rtl.dll", wrongHint.unchecked())}) {
    HMODULE h = LoadLibraryA(path.c_str());
    ASSERT_NE(h, nullptr) << path << " " << GetLastError();
    EXPECT_EQ(proc<IntFn0>(h, "RtlBuildNumber")(), build());
    EXPECT_EQ(reinterpret_cast<const void*>(proc<void* (*)()>(h, "RtlDataAddress")()), ZqRtlLookupExportByName("T_H"));
    EXPECT_TRUE(FreeLibrary(h));
  }

  HMODULE rtl = LoadLibraryA("ZqRTL.DLL");
  ASSERT_NE(rtl, nullptr);
  EXPECT_EQ(rtl, GetModuleHandleA("ZqRTL.dll"));
  EXPECT_EQ(reinterpret_cast<const void*>(GetProcAddress(rtl, "ZqRTLGetBuildNumber")), reinterpret_cast<void*>(build));
  EXPECT_EQ(reinterpret_cast<const void*>(procOrdinal<BuildFn>(rtl, 51)), reinterpret_cast<void*>(build));
  EXPECT_EQ(GetProcAddress(rtl, "NoSuchExport"), nullptr);
  EXPECT_TRUE(FreeLibrary(rtl));
}

// A host library's symbols carry no stdcall decoration: a decorated name "_Name@N" (N decimal
// digits) that the library lacks is looked up as Name; anything else is looked up as given.
// A library that binds its own exports names itself to the loader; linked into a program, the
// program is the module of that name.  The first to name itself keeps the name (another module
// can neither take it nor give it back); once given back the name is unknown again.
const int kCarriedAnswer = 42, kOtherAnswer = 7;
const void* WINAPI carriedByName(const char* name, unsigned) {
  return std::strcmp(name, "Answer") == 0 ? &kCarriedAnswer : nullptr;
}
const void* WINAPI carriedByOrdinal(unsigned ordinal) { return ordinal == 1 ? &kCarriedAnswer : nullptr; }
const void* WINAPI otherByName(const char*, unsigned) { return &kOtherAnswer; }
const void* WINAPI otherByOrdinal(unsigned) { return &kOtherAnswer; }

TEST_F(Loader, ACarriedLibraryAnswersToItsName) {
  HMODULE self = GetModuleHandleA(nullptr);
  SetLastError(0);
  EXPECT_EQ(LoadLibraryA("Carried.dll"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
  w32HostLibraryBinds("Carried.dll", &kCarriedAnswer, &carriedByName, &carriedByOrdinal);
  // Another module (the layer) naming itself so neither takes the name nor gives it back.
  w32HostLibraryBinds("Carried.dll", (const void*)&LoadLibraryA, &otherByName, &otherByOrdinal);
  w32HostLibraryBinds("Carried.dll", (const void*)&LoadLibraryA, nullptr, nullptr);
  for (const char* name : {"Carried.dll", "CARRIED.DLL", "carried"}) {
    SCOPED_TRACE(name);
    HMODULE h = LoadLibraryA(name);
    ASSERT_EQ(h, self) << GetLastError();
    EXPECT_EQ(GetModuleHandleA(name), self);
    EXPECT_EQ((const void*)GetProcAddress(h, "Answer"), (const void*)&kCarriedAnswer);
    EXPECT_EQ((const void*)GetProcAddress(h, MAKEINTRESOURCEA(1)), (const void*)&kCarriedAnswer);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(h, "Question"), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND);
    EXPECT_TRUE(FreeLibrary(h));
  }
  w32HostLibraryBinds("Carried.dll", &kCarriedAnswer, nullptr, nullptr);
  SetLastError(0);
  EXPECT_EQ(LoadLibraryA("Carried.dll"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(GetModuleHandleA("Carried.dll"), nullptr);
}

TEST_F(Loader, HostLibraryAnswersDecoratedNames) {
  HMODULE h = LoadLibraryA("w32_host_plain");
  ASSERT_NE(h, nullptr) << GetLastError();
  FARPROC add = GetProcAddress(h, "HostAdd"), seven = GetProcAddress(h, "HostSeven");
  ASSERT_NE(add, nullptr);
  ASSERT_NE(seven, nullptr);
  struct Case {
    const char* name;
    FARPROC expected;
  } cases[] = {
      {"_HostAdd@8", add},     {"_HostSeven@0", seven}, {"HostAdd", add},         {"_HostAdd@", nullptr},
      {"_HostAdd@8x", nullptr}, {"_HostAdd@x8", nullptr}, {"HostAdd@8", nullptr},  {"_@8", nullptr},
      {"_NoSuchExport@4", nullptr}, {"NoSuchExport", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(h, c.name), c.expected);
    if (!c.expected) {
      EXPECT_EQ(GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND);
    }
  }
  EXPECT_EQ(proc<StdFn>(h, "_HostAdd@8")(2, 3), 5);
  EXPECT_TRUE(FreeLibrary(h));
}

// The loader's entry points, called from code that keeps only 4-byte stack alignment (generated
// code, DLL entry points).
TEST_F(Loader, EntriesTakeFourByteAlignment) {
  std::string path = fixture("pe_b.dll");
  auto h = reinterpret_cast<HMODULE>(
      misalignedCall(reinterpret_cast<const void*>(&LoadLibraryExA), reinterpret_cast<uintptr_t>(path.c_str()), 0, 0));
  ASSERT_NE(h, nullptr);
  uintptr_t p = misalignedCall(reinterpret_cast<const void*>(&GetProcAddress), reinterpret_cast<uintptr_t>(h),
                               reinterpret_cast<uintptr_t>("UseA"), 0);
  EXPECT_EQ(reinterpret_cast<CdeclFn>(p)(1, 1), 200);
  EXPECT_EQ(misalignedCall(reinterpret_cast<const void*>(&FreeLibrary), reinterpret_cast<uintptr_t>(h), 0, 0), 1u);
}

// ---- the system's own DLLs -------------------------------------------------------------------

// KERNEL32, USER32 and GDI32 are in the process from the start, whatever the case of the name,
// with or without ".dll", mapped as an image or asked for as a data file; they never go away.
TEST_F(Loader, SystemDllsAnswerToTheirNames) {
  struct Case {
    const char* name;
    const char* file;  // the DLL it stands for; nullptr: none
    const char* function;  // one of its functions
  } cases[] = {
      {"kernel32", "kernel32.dll", "Sleep"},   {"KERNEL32.DLL", "kernel32.dll", "Beep"},
      {"Kernel32.Dll", "kernel32.dll", "lstrlenA"}, {"user32.dll", "user32.dll", "GetDC"},
      {"USER32", "user32.dll", "wsprintfA"},   {"gdi32", "gdi32.dll", "GetStockObject"},
      {"kernel32.so", nullptr, nullptr},       {"kernel", nullptr, nullptr},
      {"winmm.dll", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    HMODULE h = GetModuleHandleA(c.name);
    if (!c.file) {
      EXPECT_EQ(h, nullptr);
      EXPECT_EQ(LoadLibraryA(c.name), nullptr);
      EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
      continue;
    }
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h, GetModuleHandleA(c.file));
    EXPECT_EQ(LoadLibraryA(c.name), h);
    EXPECT_EQ(LoadLibraryExA(c.name, nullptr, LOAD_LIBRARY_AS_DATAFILE), h) << "the image already mapped";
    char path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(h, path, sizeof path), 0u);
    EXPECT_TRUE(std::regex_search(path, std::regex("/" + std::string(c.file) + "$"))) << path;
    for (int i = 0; i < 4; i++) EXPECT_TRUE(FreeLibrary(h));
    EXPECT_EQ(GetModuleHandleA(c.name), h) << "a system DLL stays";
    EXPECT_NE(GetProcAddress(h, c.function), nullptr);
  }
  HMODULE k = GetModuleHandleA("kernel32");
  EXPECT_EQ(GetProcAddress(k, "GetDC"), nullptr) << "a USER32 function is not KERNEL32's";
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND);
  EXPECT_EQ(GetProcAddress(k, "sleep"), nullptr) << "export names keep their case";
}

// Every function the layer declares is exported by the DLL it belongs to (KERNEL32 for the
// kernel's headers, USER32 and GDI32 for theirs), so that a module can import it.
TEST_F(Loader, SystemDllsExportEveryLayerFunction) {
  const std::map<std::string, const char*> dllOf = {
      {"kernel.h", "kernel32"}, {"files.h", "kernel32"}, {"loader.h", "kernel32"}, {"resource.h", "kernel32"},
      {"user.h", "user32"},     {"gdi.h", "gdi32"},
      {"comdlg.h", "comdlg32"}, {"comctl.h", "comctl32"}, {"shell.h", "shell32"}, {"ole.h", "ole32"},
      {"advapi.h", "advapi32"}, {"comctl_status.h", "comctl32"},
  };
  std::regex decl(R"(W32_API\b[^;(]*\bWINAPIV?\s+(\w+)\s*\()");
  int total = 0;
  for (const auto& [header, dll] : dllOf) {
    std::string text = readBytes(std::string(ZQ_W32_HEADERS) + "/" + header);
    ASSERT_FALSE(text.empty()) << header;
    HMODULE h = GetModuleHandleA(dll);
    ASSERT_NE(h, nullptr) << dll;
    for (std::sregex_iterator it(text.begin(), text.end(), decl), end; it != end; ++it, ++total)
      EXPECT_NE(GetProcAddress(h, (*it)[1].str().c_str()), nullptr) << (*it)[1] << " of " << header << " in " << dll;
  }
  EXPECT_GT(total, 400);
}

// A system DLL's function called as generated code calls it: any stack alignment, EBX, ESI, EDI
// and EBP holding values of the caller.  The function runs with the stack aligned (the window
// procedure USER32 calls sees its arguments 16-byte aligned), the standard convention's callee
// removes its arguments (wsprintfA's caller removes them), and the four registers come back.
TEST_F(Loader, SystemDllFunctionsKeepTheCallingConvention) {
  RECT r = {};
  char buf[32] = {};
  static const char kText[] = "abcdef", kFormat[] = "%d-%s", kArg[] = "x";
  auto u = [](const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); };
  struct Case {
    const char* dll;
    const char* name;
    std::vector<uint32_t> args;
    uint32_t popped;
    std::function<void(uint32_t)> check;
  } cases[] = {
      {"kernel32", "GetTickCount", {}, 0, [](uint32_t v) { EXPECT_LE(GetTickCount() - v, 1000u); }},
      {"kernel32", "MulDiv", {7, 6, 4}, 12, [](uint32_t v) { EXPECT_EQ(v, 11u); }},
      {"kernel32", "lstrlenA", {u(kText)}, 4, [](uint32_t v) { EXPECT_EQ(v, 6u); }},
      {"kernel32", "Beep", {440, 5}, 8, [](uint32_t v) { EXPECT_EQ(v, 1u); }},
      {"kernel32", "Sleep", {1}, 4, [](uint32_t) {}},
      {"user32", "SetRect", {u(&r), 1, 2, 3, 4}, 20,
       [&](uint32_t v) {
         EXPECT_EQ(v, 1u);
         EXPECT_EQ(r.left + r.top * 10 + r.right * 100 + r.bottom * 1000, 4321);
       }},
      {"user32", "CallWindowProcA", {u(reinterpret_cast<const void*>(&alignmentProbe)), 0, 0, 0, 0}, 20,
       [](uint32_t v) { EXPECT_EQ(v, 0u) << "the window procedure's arguments lie 16-byte aligned"; }},
      {"user32", "wsprintfA", {u(buf), u(kFormat), 42, u(kArg)}, 0,
       [&](uint32_t v) {
         EXPECT_EQ(v, 4u);
         EXPECT_STREQ(buf, "42-x");
       }},
      {"gdi32", "GetStockObject", {WHITE_BRUSH}, 4, [](uint32_t v) { EXPECT_NE(v, 0u); }},
  };
  for (const Case& c : cases) {
    FARPROC f = GetProcAddress(GetModuleHandleA(c.dll), c.name);
    ASSERT_NE(f, nullptr) << c.name;
    for (uint32_t offset : {0u, 4u, 8u, 12u}) {
      SCOPED_TRACE(std::string(c.name) + " at offset " + std::to_string(offset));
      uint32_t popped = 0, kept = 0;
      uint32_t v = markedCall(reinterpret_cast<const void*>(f), c.args.data(), static_cast<uint32_t>(c.args.size()),
                              offset, &popped, &kept);
      EXPECT_EQ(popped, c.popped);
      EXPECT_EQ(kept, 1u) << "EBX, ESI, EDI and EBP are kept";
      c.check(v);
    }
  }
}

// A DLL built for Windows imports Sleep and GetTickCount from "KERNEL32.DLL" and CallWindowProcA
// from "user32.dll": they bind to the layer, and work when called with the stack 4 bytes off.
// Unloading the DLL leaves the system DLLs mapped.
TEST_F(Loader, PeImportsBindToSystemDlls) {
  HMODULE h = LoadLibraryA(fixture("pe_sys.dll").c_str());
  ASSERT_NE(h, nullptr) << GetLastError();
  auto call = [&](const char* name, uintptr_t a, uintptr_t b) {
    FARPROC f = GetProcAddress(h, name);
    EXPECT_NE(f, nullptr) << name;
    return f ? misalignedCall(reinterpret_cast<const void*>(f), a, b, 0) : ~uintptr_t(0);
  };
  uintptr_t slept = call("SleepFor", 30, 0);
  EXPECT_GE(slept, 29u);
  EXPECT_LT(slept, 5000u);
  EXPECT_EQ(call("CallProc", reinterpret_cast<uintptr_t>(&alignmentProbe), 0), 0u)
      << "the layer calls the window procedure with its arguments 16-byte aligned";
  EXPECT_TRUE(FreeLibrary(h));
  HMODULE k = GetModuleHandleA("kernel32.dll");
  ASSERT_NE(k, nullptr);
  EXPECT_NE(GetProcAddress(k, "Sleep"), nullptr);
}

// A data file: nothing runs, no import is resolved, nothing is executable.
TEST_F(Loader, DataFileRunsNothing) {
  zqtest::TempFolder dir("w32_loader");
  PeFile orphan(readBytes(fixture("pe_b.dll")));
  orphan.replace("pe_a.dll", "pe_q.dll");  // imports from a DLL that does not exist
  std::string orphanPath = dir.write("pe_orphan.dll", orphan.unchecked());
  for (const std::string& path : {fixture("pe_a.dll"), fixture("pe_b.dll"), fixture("pe_initfail.dll"), orphanPath}) {
    HMODULE h = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(h, nullptr) << path << " " << GetLastError();
    EXPECT_EQ(GetModuleHandleA("pe_a.dll"), nullptr) << path;
    EXPECT_EQ(GetModuleHandleA(path.c_str()), nullptr) << path;
    char name[MAX_PATH];
    EXPECT_GT(GetModuleFileNameA(h, name, sizeof name), 0u);
    EXPECT_EQ(std::string(name), path);
    MEMORY_BASIC_INFORMATION mbi;
    ASSERT_EQ(VirtualQuery(h, &mbi, sizeof mbi), sizeof mbi);
    EXPECT_EQ(mbi.Protect, (DWORD)PAGE_READONLY) << path;
    EXPECT_TRUE(FreeLibrary(h));
  }
  HMODULE h = LoadLibraryExA(fixture("pe_a.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(*proc<int*>(h, "attachCount"), 0) << "the entry point did not run";
  EXPECT_EQ(proc<int*>(h, "table")[1], 20);
  MEMORY_BASIC_INFORMATION mbi;
  ASSERT_EQ(VirtualQuery(reinterpret_cast<void*>(GetProcAddress(h, "AddStd")), &mbi, sizeof mbi), sizeof mbi);
  EXPECT_EQ(mbi.Protect, (DWORD)PAGE_READONLY) << "code of a data file is not executable";
  EXPECT_TRUE(FreeLibrary(h));

  // Mapped as an image, code is executable and read-only.
  h = LoadLibraryA(fixture("pe_a.dll").c_str());
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(VirtualQuery(reinterpret_cast<void*>(GetProcAddress(h, "AddStd")), &mbi, sizeof mbi), sizeof mbi);
  EXPECT_EQ(mbi.Protect, (DWORD)PAGE_EXECUTE_READ);
  EXPECT_TRUE(FreeLibrary(h));
}

// Errors as Windows gives them; a failed load leaves nothing mapped.
TEST_F(Loader, ReportsErrors) {
  zqtest::TempFolder dir("w32_loader");
  for (const char* dep : {"pe_a.dll", "pe_fwd.dll"}) dir.write(dep, readBytes(fixture(dep)));  // found beside
  PeFile missingProc(readBytes(fixture("pe_b.dll")));
  missingProc.replace(std::string("SubC\0", 5), std::string("SubX\0", 5));
  PeFile missingDll(readBytes(fixture("pe_b.dll")));
  missingDll.replace("pe_fwd.dll", "pe_xyz.dll");  // pe_a.dll is bound first
  struct Case {
    const char* what;
    std::string path;
    DWORD flags, error;
  } cases[] = {
      {"no such file", dir / "none.dll", 0, ERROR_MOD_NOT_FOUND},
      {"no such file, bare name", "pe_none_here.dll", 0, ERROR_MOD_NOT_FOUND},
      {"no such data file", dir / "none.dll", LOAD_LIBRARY_AS_DATAFILE, ERROR_FILE_NOT_FOUND},
      {"not a PE file", dir.write("text.dll", "just some text, not a module\n"), 0, ERROR_BAD_EXE_FORMAT},
      {"empty file", dir.write("empty.dll", ""), 0, ERROR_BAD_EXE_FORMAT},
      {"import missing", dir.write("pe_mp.dll", missingProc.unchecked()), 0, ERROR_PROC_NOT_FOUND},
      {"imported DLL missing", dir.write("pe_md.dll", missingDll.unchecked()), 0, ERROR_MOD_NOT_FOUND},
      {"entry point refuses", fixture("pe_initfail.dll"), 0, ERROR_DLL_INIT_FAILED},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryExA(c.path.c_str(), nullptr, c.flags), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  // pe_a.dll was bound for the failed loads and is released again (TearDown checks).
  EXPECT_EQ(GetModuleHandleA("pe_mp.dll"), nullptr);
  EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(0x12340000), "x"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
  EXPECT_FALSE(FreeLibrary(reinterpret_cast<HMODULE>(0x12340000)));
}

// Damaged files: every one is refused with ERROR_BAD_EXE_FORMAT, none crashes, none stays mapped.
// Relocation faults show only when the image moves: pe_a is kept at its preferred base meanwhile.
TEST_F(Loader, RefusesDamagedFiles) {
  zqtest::TempFolder dir("w32_loader");
  const std::string a = readBytes(fixture("pe_a.dll")), b = readBytes(fixture("pe_b.dll"));
  for (const char* dep : {"pe_a.dll", "pe_fwd.dll"}) dir.write(dep, readBytes(fixture(dep)));
  const PeFile pa(a);
  auto exportField = [&](PeFile& f, size_t field) { return f.fileOff(f.u32(f.dir(0))) + field; };
  auto importDesc = [&](PeFile& f, size_t field) { return f.fileOff(f.u32(f.dir(1))) + field; };
  auto relocBlock = [&](PeFile& f, size_t field) { return f.fileOff(f.u32(f.dir(5))) + field; };
  struct Case {
    const char* what;
    const std::string* base;
    std::function<void(PeFile&)> damage;
  } cases[] = {
      {"cut in the DOS header", &a, [](PeFile& f) { f.b.resize(0x30); }},
      {"cut in the PE headers", &a, [](PeFile& f) { f.b.resize(f.opt() + 40); }},
      {"cut in the section table", &a, [](PeFile& f) { f.b.resize(f.section(1) + 10); }},
      {"cut in a section", &a, [&](PeFile& f) { f.b.resize(pa.u32(pa.section(1) + 20) + 8); }},
      {"e_lfanew beyond the file", &a, [](PeFile& f) { f.set32(0x3C, 0xFFFFFFF0); }},
      {"no PE signature", &a, [](PeFile& f) { f.b[f.coff() - 4] = 'X'; }},
      {"x86-64 machine", &a, [](PeFile& f) { f.set16(f.coff(), 0x8664); }},
      {"no sections", &a, [](PeFile& f) { f.set16(f.coff() + 2, 0); }},
      {"too many sections", &a, [](PeFile& f) { f.set16(f.coff() + 2, 0xFFFF); }},
      {"optional header too large", &a, [](PeFile& f) { f.set16(f.coff() + 16, 0xF000); }},
      {"PE32+ magic", &a, [](PeFile& f) { f.set16(f.opt(), 0x20B); }},
      {"image size 0", &a, [](PeFile& f) { f.set32(f.opt() + 56, 0); }},
      {"image size 4 GB", &a, [](PeFile& f) { f.set32(f.opt() + 56, 0xFFFFF000); }},
      {"headers beyond the file", &a, [](PeFile& f) { f.set32(f.opt() + 60, 0x7FFFFFF0); }},
      {"entry beyond the image", &a, [](PeFile& f) { f.set32(f.opt() + 16, 0x7FFFFFF0); }},
      {"section beyond the file", &a, [](PeFile& f) { f.set32(f.section(0) + 20, 0x7FFFFF00); }},
      {"section size beyond the file", &a, [](PeFile& f) { f.set32(f.section(1) + 16, 0x7FFFFF00); }},
      {"last section beyond the image", &a, [](PeFile& f) { f.set32(f.section(f.sections() - 1) + 12, 0x7FFF0000); }},
      {"sections overlap", &a, [](PeFile& f) { f.set32(f.section(1) + 12, f.u32(f.section(0) + 12)); }},
      {"export directory beyond the image", &a, [](PeFile& f) { f.set32(f.dir(0), 0xFFFFFF00); }},
      {"export count huge", &a, [&](PeFile& f) { f.set32(exportField(f, 20), 0x7FFFFFFF); }},
      {"export functions beyond the image", &a, [&](PeFile& f) { f.set32(exportField(f, 28), 0x7FFFFFF0); }},
      {"export names beyond the image", &a, [&](PeFile& f) { f.set32(exportField(f, 32), 0xFFFFFFF0); }},
      {"export name string beyond the image", &a,
       [&](PeFile& f) { f.set32(f.fileOff(f.u32(exportField(f, 32))), 0x7FFFFFF0); }},
      {"export ordinal beyond the functions", &a,
       [&](PeFile& f) { f.set16(f.fileOff(f.u32(exportField(f, 36))), 0x7FFF); }},
      {"export address beyond the image", &a,
       [&](PeFile& f) { f.set32(f.fileOff(f.u32(exportField(f, 28))), 0x7FFFFFF0); }},
      {"relocation block size 0", &a, [&](PeFile& f) { f.set32(relocBlock(f, 4), 0); }},
      {"relocation block beyond the directory", &a, [&](PeFile& f) { f.set32(relocBlock(f, 4), 0x10000); }},
      {"relocation beyond the image", &a, [&](PeFile& f) { f.set32(relocBlock(f, 0), 0x7FFF0000); }},
      {"relocation of an unknown type", &a, [&](PeFile& f) { f.set16(relocBlock(f, 8), 0x9000); }},
      {"import directory beyond the image", &b, [](PeFile& f) { f.set32(f.dir(1), 0xFFFFFF00); }},
      {"import DLL name beyond the image", &b, [&](PeFile& f) { f.set32(importDesc(f, 12), 0x7FFFFFF0); }},
      {"import lookup table beyond the image", &b, [&](PeFile& f) { f.set32(importDesc(f, 0), 0x7FFFFFF0); }},
      {"import name entry beyond the image", &b,
       [&](PeFile& f) { f.set32(f.fileOff(f.u32(importDesc(f, 0))), 0x7FFFFFF0); }},
      {"import address table beyond the image", &b, [&](PeFile& f) { f.set32(importDesc(f, 16), 0x7FFFFFF0); }},
      {"imports itself", &b, [](PeFile& f) { f.replace("pe_a.dll", "pe_s.dll"); }},
  };
  HMODULE keeper = LoadLibraryA(fixture("pe_a.dll").c_str());
  ASSERT_EQ(reinterpret_cast<uintptr_t>(keeper), kPreferredBase);
  int n = 0;
  for (const Case& c : cases) {
    PeFile f(*c.base);
    c.damage(f);
    // "imports itself" must be found under the name it imports.
    std::string name = std::string(c.what) == "imports itself" ? "pe_s.dll" : "pe_d" + std::to_string(n++) + ".dll";
    std::string path = dir.write(name, f.unchecked());
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA(path.c_str()), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_BAD_EXE_FORMAT) << c.what;
    EXPECT_EQ(GetModuleHandleA(name.c_str()), nullptr) << c.what;
  }
  EXPECT_TRUE(FreeLibrary(keeper));

  // An import cycle: X imports Y, Y imports X.
  PeFile x(b), y(b);
  x.replace("pe_a.dll", "pe_y.dll");
  y.replace("pe_a.dll", "pe_x.dll");
  dir.write("pe_y.dll", y.unchecked());
  SetLastError(0);
  EXPECT_EQ(LoadLibraryA(dir.write("pe_x.dll", x.unchecked()).c_str()), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_BAD_EXE_FORMAT);
  EXPECT_EQ(GetModuleHandleA("pe_x.dll"), nullptr);
  EXPECT_EQ(GetModuleHandleA("pe_y.dll"), nullptr);
}

// The PE checksum: sums of small buffers worked out by hand, and the sums GNU ld put into the
// fixtures.  A file whose sum does not match is refused before anything of it is mapped, as an
// image or as a data file; a file whose field is 0 is not checked.
TEST_F(Loader, ChecksumIsCheckedBeforeMapping) {
  struct Sum {
    std::string bytes;
    DWORD sum;
  } sums[] = {
      {"", 0},
      {std::string("\x01", 1), 0x0001 + 1},                      // an odd last byte is a word
      {std::string("\x01\x02\x03", 3), 0x0201 + 0x0003 + 3},     // little-endian words
      {std::string("\xFF\xFF\x02\x00", 4), 0x0002 + 4},          // 0x10001: the carry folds back
      {std::string("\xFF\xFF\xFF\xFF", 4), 0xFFFF + 4},          // 0x1FFFE folds to 0xFFFF
      {std::string("MZ\x01\x00", 4), 0x5A4D + 0x0001 + 4},        // MZ without PE headers
  };
  for (Sum& c : sums) {
    DWORD header = 7, sum = 0;
    EXPECT_EQ(CheckSumMappedFile(c.bytes.data(), (DWORD)c.bytes.size(), &header, &sum), nullptr);
    EXPECT_EQ(sum, c.sum) << zqtest::hex((const BYTE*)c.bytes.data(), c.bytes.size());
    EXPECT_EQ(header, 0u);
  }
  for (const char* name : {"pe_a.dll", "pe_b.dll", "pe_fwd.dll", "pe_rtl.dll", "pe_initfail.dll"}) {
    PeFile f(readBytes(fixture(name)));
    DWORD header = 0, sum = 0;
    EXPECT_EQ(reinterpret_cast<const char*>(CheckSumMappedFile(f.b.data(), (DWORD)f.b.size(), &header, &sum)),
              f.b.data() + f.u32(0x3C))
        << name;
    EXPECT_NE(header, 0u) << name << ": GNU ld fills the field";
    EXPECT_EQ(header, f.u32(f.opt() + 64)) << name;
    EXPECT_EQ(sum, header) << name;
  }

  zqtest::TempFolder dir("w32_loader");
  const PeFile a(readBytes(fixture("pe_a.dll")));
  struct Damage {
    const char* what;
    size_t at;
    uint8_t bits;
  } damages[] = {
      {"a bit of .text", a.u32(a.section(0) + 20) + 5, 0x10},
      {"a bit of the last section", a.u32(a.section(a.sections() - 1) + 20) + 3, 0x01},
      {"two bits of the headers", a.opt() + 4, 0x81},
      {"the checksum itself", a.opt() + 64, 0x04},
  };
  int n = 0;
  for (const Damage& d : damages) {
    PeFile f = a;
    f.b[d.at] = static_cast<char>(f.b[d.at] ^ d.bits);
    std::string name = "pe_sum" + std::to_string(n++) + ".dll";
    std::string path = dir.write(name, f.b);
    for (DWORD flags : {DWORD(0), DWORD(LOAD_LIBRARY_AS_DATAFILE)}) {
      SetLastError(0);
      EXPECT_EQ(LoadLibraryExA(path.c_str(), nullptr, flags), nullptr) << d.what;
      EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_CORRUPT) << d.what;
      EXPECT_EQ(GetModuleHandleA(name.c_str()), nullptr) << d.what;
    }
  }
  // The same damage in a file without a checksum is not seen by the sum (a data file runs nothing).
  PeFile f = a;
  f.b[damages[0].at] = static_cast<char>(f.b[damages[0].at] ^ damages[0].bits);
  HMODULE h = LoadLibraryExA(dir.write("pe_nosum.dll", f.unchecked()).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  EXPECT_NE(h, nullptr) << GetLastError();
  if (h) {
    EXPECT_TRUE(FreeLibrary(h));
  }
}

// The sum over buffers of every length around the four-word steps, with the PE headers at even
// and odd places (so the field's bytes fall on either half of a word), against the sum taken a
// word at a time with each carry folded at once.
TEST_F(Loader, ChecksumOfLongBuffersMatchesTheWordByWordSum) {
  auto reference = [](const std::string& b, size_t field) {
    uint32_t sum = 0;
    for (size_t k = 0; k < b.size(); k += 2) {
      uint32_t lo = k >= field && k < field + 4 ? 0 : uint8_t(b[k]);
      uint32_t hi = k + 1 >= b.size() || (k + 1 >= field && k + 1 < field + 4) ? 0 : uint8_t(b[k + 1]);
      sum += lo | hi << 8;
      sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return sum + uint32_t(b.size());
  };
  uint32_t seed = 12345;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  struct Case {
    size_t lfanew;  // 0: no PE headers
    uint8_t fill;   // 0: random bytes
  } cases[] = {{0, 0}, {0x40, 0}, {0x41, 0}, {0x43, 0}, {0x40, 0xFF}, {0x41, 0xFF}, {0, 0xFF}};
  for (const Case& c : cases) {
    for (size_t n = 200; n < 240; ++n) {
      std::string b(n, '\0');
      for (char& ch : b) ch = static_cast<char>(c.fill ? c.fill : next());
      size_t field = size_t(-1);
      if (c.lfanew) {
        b[0] = 'M', b[1] = 'Z';
        std::memcpy(&b[0x3C], &c.lfanew, 4);
        std::memcpy(&b[c.lfanew], "PE\0\0", 4);
        field = c.lfanew + 4 + 20 + 64;
      }
      DWORD header = 0, sum = 0;
      CheckSumMappedFile(b.data(), (DWORD)n, &header, &sum);
      EXPECT_EQ(sum, reference(b, field)) << "length " << n << " headers at " << c.lfanew << " fill " << int(c.fill);
    }
  }
}

// File views as the module readers use them.
TEST(FileMapping, MapsFilesForReading) {
  zqtest::TempFolder dir("w32_mapping");
  std::string text(70000, 'x');
  text.replace(0, 5, "begin");
  text.replace(text.size() - 3, 3, "end");
  std::string path = dir.write("data.bin", text);
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  HANDLE m = CreateFileMappingA(f, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 0), nullptr) << "a read-only mapping";
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  const char* v = static_cast<const char*>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(std::string(v, 5), "begin");
  EXPECT_EQ(std::string(v + text.size() - 3, 3), "end");
  const char* w = static_cast<const char*>(MapViewOfFile(m, FILE_MAP_READ, 0, 0x10000, 0));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w[0], 'x');
  EXPECT_EQ(MapViewOfFile(m, FILE_MAP_READ, 0, 100, 0), nullptr) << "offsets are multiples of 64 KB";
  EXPECT_TRUE(CloseHandle(m));
  EXPECT_TRUE(CloseHandle(f));
  EXPECT_EQ(std::string(v + text.size() - 3, 3), "end") << "a view outlives its handles";
  EXPECT_TRUE(UnmapViewOfFile(v));
  EXPECT_TRUE(UnmapViewOfFile(w + 10));
  EXPECT_FALSE(UnmapViewOfFile(v));

  HANDLE e = CreateFileA(dir.write("empty.bin", "").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  ASSERT_NE(e, INVALID_HANDLE_VALUE);
  EXPECT_EQ(CreateFileMappingA(e, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_INVALID);
  EXPECT_TRUE(CloseHandle(e));
}

}  // namespace
