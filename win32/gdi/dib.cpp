// Device-independent bitmaps.
#include <windows.h>

extern "C" {

HBITMAP WINAPI CreateDIBSection(HDC, const BITMAPINFO*, UINT, void** bits, HANDLE, DWORD) {
  if (bits) *bits = nullptr;
  return nullptr;
}

}  // extern "C"
