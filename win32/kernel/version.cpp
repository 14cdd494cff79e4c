// The system's version.
//
// The layer presents itself as one fixed system, 32-bit Windows 7 with Service Pack 1 on a
// workstation (6.1, build 7601, the NT platform): the services it offers are that system's, and
// programs that ask which Windows they run on choose their ways by the answer.  The host's own
// version does not show through.
#include <windows.h>

#include <cstring>

namespace {

constexpr DWORD kMajor = 6, kMinor = 1, kBuild = 7601;
constexpr char kServicePack[] = "Service Pack 1";
constexpr WORD kServicePackMajor = 1;

}  // namespace

extern "C" {

// dwOSVersionInfoSize says which record the caller passed: OSVERSIONINFOA or OSVERSIONINFOEXA
// (any other size fails with ERROR_INSUFFICIENT_BUFFER; no record at all, ERROR_INVALID_PARAMETER).
BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD size = info->dwOSVersionInfoSize;
  if (size != sizeof(OSVERSIONINFOA) && size != sizeof(OSVERSIONINFOEXA)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memset(info, 0, size);
  info->dwOSVersionInfoSize = size;
  info->dwMajorVersion = kMajor;
  info->dwMinorVersion = kMinor;
  info->dwBuildNumber = kBuild;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  std::memcpy(info->szCSDVersion, kServicePack, sizeof kServicePack);
  if (size == sizeof(OSVERSIONINFOEXA)) {
    OSVERSIONINFOEXA* ex = reinterpret_cast<OSVERSIONINFOEXA*>(info);
    ex->wServicePackMajor = kServicePackMajor;
    ex->wServicePackMinor = 0;
    ex->wSuiteMask = VER_SUITE_SINGLEUSERTS;
    ex->wProductType = VER_NT_WORKSTATION;
  }
  return TRUE;
}

// The layer names no edition of its system: the product type is PRODUCT_UNDEFINED and the call
// fails, as it does where the system keeps no product information.
BOOL WINAPI GetProductInfo(DWORD, DWORD, DWORD, DWORD, PDWORD type) {
  if (type) *type = PRODUCT_UNDEFINED;
  return FALSE;
}

}  // extern "C"
