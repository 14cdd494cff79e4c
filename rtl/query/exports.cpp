// The loader's name/ordinal table of the run-time library, made from the export list.
//
// The exports are referred to by their symbols only (declared here without their prototypes):
// this file does not include the headers that declare them.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "rtl_errors.h"
#include "rtl_exports.h"
#ifndef _WIN32
#include <w32/hostlib.h>
#endif

namespace {

// An export that is not built yet was called from `caller` (unused while every export is built).
__attribute__((noreturn, noinline, unused)) void unbuilt(unsigned ordinal, void* caller) {
  char text[96];
  std::snprintf(text, sizeof text, "ZqRTL: export %u is not built\n", ordinal);
  OutputDebugStringA(text);
  ULONG_PTR where = (ULONG_PTR)caller;
  RaiseException(RTL_EXCEPTION_BASE | RTL_ERR_UNIMPLEMENTED, EXCEPTION_NONCONTINUABLE, 1, &where);
  __builtin_trap();
}

#define ZQ_KIND_DATA RtlExportData
#define ZQ_KIND_STD RtlExportStd
#define ZQ_KIND_CDECL RtlExportCdecl
#define ZQ_KIND_REG RtlExportReg
#define ZQ_KIND_MATH RtlExportMath

#define ZQ_NAME_DATA(name, bytes) #name
#define ZQ_NAME_STD(name, bytes) #name
#define ZQ_NAME_CDECL(name, bytes) #name
#define ZQ_NAME_REG(name, bytes) #name
#define ZQ_NAME_MATH(name, bytes) "_" #name "@" #bytes

#define ZQ_BUILT_Y 1
#define ZQ_BUILT_N 0

}  // namespace

// The built exports are declared by symbol: data as bytes, functions with an argument list of
// their size in words (so that a stdcall symbol gets its decoration on Windows).  An export that
// is not built is defined here under its own name: it raises run-time error 1007 at the place of
// the call, and its stdcall argument list has the export's size, so the stack stays balanced as
// the caller expects.  Building an export means flipping its N to Y in the list.
#define ZQ_PARAMS_0 void
#define ZQ_PARAMS_4 DWORD
#define ZQ_PARAMS_8 DWORD, DWORD
#define ZQ_PARAMS_12 DWORD, DWORD, DWORD
#define ZQ_PARAMS_16 DWORD, DWORD, DWORD, DWORD
#define ZQ_PARAMS_20 DWORD, DWORD, DWORD, DWORD, DWORD
#define ZQ_STUB_BODY(ord) \
  { unbuilt(ord, __builtin_return_address(0)); }
#define ZQ_DECL_DATA_Y(name, ord, bytes) extern "C" char name;
#define ZQ_DECL_STD_Y(name, ord, bytes) extern "C" void WINAPI name(ZQ_PARAMS_##bytes);
#define ZQ_DECL_MATH_Y(name, ord, bytes) extern "C" void WINAPI name(ZQ_PARAMS_##bytes);
#define ZQ_DECL_CDECL_Y(name, ord, bytes) extern "C" void __cdecl name();
#define ZQ_DECL_REG_Y(name, ord, bytes) extern "C" void __cdecl name();
#define ZQ_DECL_DATA_N(name, ord, bytes)
#define ZQ_DECL_STD_N(name, ord, bytes) extern "C" ZQRTL_API void WINAPI name(ZQ_PARAMS_##bytes) ZQ_STUB_BODY(ord)
#define ZQ_DECL_MATH_N(name, ord, bytes) extern "C" ZQRTL_API void WINAPI name(ZQ_PARAMS_##bytes) ZQ_STUB_BODY(ord)
#define ZQ_DECL_CDECL_N(name, ord, bytes) extern "C" ZQRTL_API void __cdecl name() ZQ_STUB_BODY(ord)
#define ZQ_DECL_REG_N(name, ord, bytes) extern "C" ZQRTL_API void __cdecl name() ZQ_STUB_BODY(ord)
#define ZQ_DECLARE(ord, name, conv, bytes, built) ZQ_DECL_##conv##_##built(name, ord, bytes)
ZQRTL_EXPORTS(ZQ_DECLARE)

#define ZQ_ADDR_DATA_N(name) nullptr
#define ZQ_ADDR_DATA_Y(name) (const void*)&name
#define ZQ_ADDR_STD_Y(name) (const void*)&name
#define ZQ_ADDR_STD_N(name) (const void*)&name
#define ZQ_ADDR_MATH_Y(name) (const void*)&name
#define ZQ_ADDR_MATH_N(name) (const void*)&name
#define ZQ_ADDR_CDECL_Y(name) (const void*)&name
#define ZQ_ADDR_CDECL_N(name) (const void*)&name
#define ZQ_ADDR_REG_Y(name) (const void*)&name
#define ZQ_ADDR_REG_N(name) (const void*)&name

#define ZQ_ENTRY(ord, name, conv, bytes, built) \
  {ord, ZQ_NAME_##conv(name, bytes), ZQ_ADDR_##conv##_##built(name), ZQ_KIND_##conv, bytes, ZQ_BUILT_##built},

namespace {

const RtlExport kExports[] = {ZQRTL_EXPORTS(ZQ_ENTRY)};
static_assert(sizeof kExports / sizeof kExports[0] == ZQRTL_EXPORT_COUNT, "303 exports");

const unsigned kCount = sizeof kExports / sizeof kExports[0];

// Indexes of kExports in name order (names compare case-sensitively, byte by byte).
struct NameIndex {
  unsigned order[kCount];
  NameIndex() {
    for (unsigned i = 0; i < kCount; ++i) order[i] = i;
    std::sort(order, order + kCount,
              [](unsigned a, unsigned b) { return std::strcmp(kExports[a].name, kExports[b].name) < 0; });
  }
};
const NameIndex& nameIndex() {
  static const NameIndex index;
  return index;
}

}  // namespace

extern "C" {

const RtlExport* WINAPI ZqRtlExportTable(unsigned* count) {
  if (count) *count = kCount;
  return kExports;
}

const void* WINAPI ZqRtlLookupExport(unsigned ordinal) {
  const RtlExport* end = kExports + kCount;
  const RtlExport* e =
      std::lower_bound(kExports, end, ordinal, [](const RtlExport& x, unsigned o) { return x.ordinal < o; });
  return e != end && e->ordinal == ordinal ? e->address : nullptr;
}

const void* WINAPI ZqRtlLookupExportByName(const char* name) {
  if (!name) return nullptr;
  const NameIndex& index = nameIndex();
  const unsigned* end = index.order + kCount;
  const unsigned* at = std::lower_bound(index.order, end, name, [](unsigned i, const char* n) {
    return std::strcmp(kExports[i].name, n) < 0;
  });
  return at != end && std::strcmp(kExports[*at].name, name) == 0 ? kExports[*at].address : nullptr;
}

#ifndef _WIN32
// The binding of the host library (the Windows layer's loader binds compiled modules' imports
// of ZqRTL through these; on Windows the system's loader reads the export directory).
const void* WINAPI w32HostBindByName(const char* name, unsigned hint) {
  if (!name) return nullptr;
  const RtlExport* end = kExports + kCount;
  const RtlExport* e =
      std::lower_bound(kExports, end, hint, [](const RtlExport& x, unsigned o) { return x.ordinal < o; });
  if (e != end && e->ordinal == hint && e->name && std::strcmp(e->name, name) == 0) return e->address;
  return ZqRtlLookupExportByName(name);
}

const void* WINAPI w32HostBindByOrdinal(unsigned ordinal) { return ZqRtlLookupExport(ordinal); }
#endif

}  // extern "C"

#ifndef _WIN32
namespace {
// The library names itself to the loader as it is loaded, and takes its name back as it goes:
// compiled modules' imports of ZqRTL then bind to this copy, also where a program carries the
// library linked into it rather than loading libZqRTL.so.
struct NamedToLoader {
  NamedToLoader() { w32HostLibraryBinds("ZqRTL.dll", kExports, &w32HostBindByName, &w32HostBindByOrdinal); }
  ~NamedToLoader() { w32HostLibraryBinds("ZqRTL.dll", kExports, nullptr, nullptr); }
} gNamedToLoader;
}  // namespace
#endif
