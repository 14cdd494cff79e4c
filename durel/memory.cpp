// Memory blocks of the process heap, and whole-file reading.
#include <durel.h>
#include <cstring>

namespace {

// The heap functions do not set the last error when memory runs out; these entry points do.
LPVOID checked(LPVOID block) {
  if (!block) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return block;
}

// The last error after a failed call, never 0.
DWORD lastErrorOr(DWORD fallback) {
  DWORD e = GetLastError();
  return e ? e : fallback;
}

}  // namespace

extern "C" {

LPVOID WINAPI BasAlloc(DWORD size) { return checked(HeapAlloc(GetProcessHeap(), 0, size)); }

LPVOID WINAPI BasClearAlloc(DWORD size, BOOL zeroed) {
  return checked(HeapAlloc(GetProcessHeap(), zeroed ? HEAP_ZERO_MEMORY : 0, size));
}

LPVOID WINAPI BasRealloc(LPVOID block, DWORD size) {
  if (!block) return BasAlloc(size);
  return checked(HeapReAlloc(GetProcessHeap(), 0, block, size));
}

void WINAPI BasFree(LPVOID block) {
  if (block) HeapFree(GetProcessHeap(), 0, block);
}

void WINAPI BasFreePointer(LPVOID pointerAddress) {
  if (!pointerAddress) return;
  void** p = static_cast<void**>(pointerAddress);
  BasFree(*p);
  *p = NULL;
}

LPSTR WINAPI BasAllocAsciiString(LPCSTR text) {
  if (!text) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return NULL;
  }
  size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(BasAlloc(static_cast<DWORD>(n)));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

DWORD WINAPI BasReadFileIn(LPCSTR path, LPDWORD size, LPSTR* block) {
  if (!path || !size || !block) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR_INVALID_PARAMETER;
  }
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, NULL);
  if (h == INVALID_HANDLE_VALUE) {
    return lastErrorOr(ERROR_FILE_NOT_FOUND);
  }
  DWORD error = ERROR_SUCCESS;
  char* data = NULL;
  DWORD have = 0;
  LARGE_INTEGER length;
  if (!GetFileSizeEx(h, &length)) {
    error = lastErrorOr(ERROR_INVALID_HANDLE);
  } else if (length.QuadPart < 0 || length.QuadPart >= 0x7FFFFFFF) {
    error = ERROR_NOT_ENOUGH_MEMORY;
  } else {
    DWORD want = static_cast<DWORD>(length.QuadPart);
    data = static_cast<char*>(BasAlloc(want + 1));
    if (!data) error = ERROR_NOT_ENOUGH_MEMORY;
    // Read until the size found or the end of the file, whichever comes first.
    while (!error && have < want) {
      DWORD got = 0;
      if (!ReadFile(h, data + have, want - have, &got, NULL)) {
        error = lastErrorOr(ERROR_HANDLE_EOF);
      } else if (got == 0) {
        break;
      }
      have += got;
    }
  }
  CloseHandle(h);
  if (error) {
    BasFree(data);
    SetLastError(error);
    return error;
  }
  data[have] = '\0';
  *size = have;
  *block = data;
  return 0;
}

}  // extern "C"
