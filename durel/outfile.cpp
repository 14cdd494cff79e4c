// Buffered output files.  The record (BasOutFile, see durel.h) keeps one window of the file in
// the caller's buffer; only bytes [dirty, count) of the window are pending, so a window entered
// by a seek needs no reading of the file.
#include <durel.h>
#include <cstring>

namespace {

const DWORD kWindowBits = 0xFFFF;  // word 4: first pending byte of the window
const int kErrorShift = 16;        // word 4: Windows error number of the first failed write

DWORD pendingFrom(const BasOutFile* r) { return r->dirty & kWindowBits; }
DWORD failure(const BasOutFile* r) { return r->dirty >> kErrorShift; }
ULONGLONG windowStart(const BasOutFile* r) { return static_cast<ULONGLONG>(r->blocks) * r->bufferSize; }

DWORD report(DWORD e) {
  SetLastError(e);
  return e;
}

// Records the first failed write in the record, so that every later call reports it.
DWORD fail(BasOutFile* r, DWORD e) {
  if (e == 0 || e > 0xFFFF) e = ERROR_WRITE_FAULT;
  r->dirty = pendingFrom(r) | (e << kErrorShift);
  return report(e);
}

// 0 when the record is open and has not failed, else the error to report.
DWORD usable(const BasOutFile* r) {
  if (!r || !r->file || r->file == INVALID_HANDLE_VALUE || !r->buffer) return report(ERROR_INVALID_HANDLE);
  if (failure(r)) return report(failure(r));
  return 0;
}

DWORD lastErrorOr(DWORD fallback) {
  DWORD e = GetLastError();
  return e ? e : fallback;
}

// Writes n bytes at an absolute file offset.
DWORD writeRaw(HANDLE h, ULONGLONG offset, const BYTE* p, DWORD n) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(h, at, NULL, FILE_BEGIN)) return lastErrorOr(ERROR_WRITE_FAULT);
  while (n) {
    DWORD done = 0;
    if (!WriteFile(h, p, n, &done, NULL)) return lastErrorOr(ERROR_WRITE_FAULT);
    if (done == 0 || done > n) return ERROR_WRITE_FAULT;
    p += done;
    n -= done;
  }
  return 0;
}

// Writes the pending bytes of the window; the position stays.
DWORD flushWindow(BasOutFile* r) {
  DWORD from = pendingFrom(r);
  if (from < r->count) {
    DWORD e = writeRaw(r->file, windowStart(r) + from, r->buffer + from, r->count - from);
    if (e) return fail(r, e);
  }
  r->dirty = r->count;
  return 0;
}

// Makes pos the current position, in the window that holds it, with nothing pending.
void enterWindow(BasOutFile* r, ULONGLONG pos) {
  r->blocks = static_cast<DWORD>(pos / r->bufferSize);
  r->count = static_cast<DWORD>(pos % r->bufferSize);
  r->dirty = r->count;
}

DWORD append(BasOutFile* r, const BYTE* p, DWORD n) {
  if (DWORD e = usable(r)) return e;
  while (n) {
    DWORD k = r->bufferSize - r->count;
    if (k > n) k = n;
    std::memcpy(r->buffer + r->count, p, k);
    r->count += k;
    p += k;
    n -= k;
    if (r->count == r->bufferSize) {  // a full window goes out at once
      if (DWORD e = flushWindow(r)) return e;
      r->blocks++;
      r->count = r->dirty = 0;
    }
  }
  return 0;
}

}  // namespace

extern "C" {

DWORD WINAPI BasOpenf(BasOutFile* record, LPCSTR path, LPVOID buffer, DWORD mode) {
  if (!record) return report(ERROR_INVALID_PARAMETER);
  record->file = NULL;
  record->buffer = static_cast<LPBYTE>(buffer);
  record->bufferSize = BAS_OUTBUF_SIZE;
  record->blocks = record->dirty = record->count = 0;
  if (!path || !buffer || mode != BAS_OPEN_WRITE) return report(ERROR_INVALID_PARAMETER);
  HANDLE h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE) return report(lastErrorOr(ERROR_INVALID_NAME));
  record->file = h;
  return 0;
}

DWORD WINAPI BasPutByte(BasOutFile* record, DWORD value) {
  BYTE b[1] = {static_cast<BYTE>(value)};
  return append(record, b, 1);
}

DWORD WINAPI BasPutShort(BasOutFile* record, DWORD value) {
  BYTE b[2] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8)};
  return append(record, b, 2);
}

DWORD WINAPI BasPutLong(BasOutFile* record, DWORD value) {
  BYTE b[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
               static_cast<BYTE>(value >> 24)};
  return append(record, b, 4);
}

DWORD WINAPI BasPutAsciiString(BasOutFile* record, LPCSTR text) {
  if (!text) return report(ERROR_INVALID_PARAMETER);
  return append(record, reinterpret_cast<const BYTE*>(text), static_cast<DWORD>(std::strlen(text) + 1));
}

DWORD WINAPI BasPutBytes(BasOutFile* record, LPCVOID data, DWORD length) {
  if (!data && length) return report(ERROR_INVALID_PARAMETER);
  return append(record, static_cast<const BYTE*>(data), length);
}

DWORD WINAPI BasWriteAt(BasOutFile* record, DWORD offset, LPCVOID data, DWORD length) {
  if (DWORD e = usable(record)) return e;
  if (!length) return 0;
  if (!data) return report(ERROR_INVALID_PARAMETER);
  const BYTE* p = static_cast<const BYTE*>(data);
  // The part that falls on pending bytes of the window is patched there; the rest (before and
  // after it) goes straight to the file, where no pending byte can cover it.
  ULONGLONG base = windowStart(record);
  ULONGLONG begin = offset, end = begin + length;
  ULONGLONG lo = base + pendingFrom(record), hi = base + record->count;
  ULONGLONG a = begin > lo ? begin : lo, b = end < hi ? end : hi;
  if (a >= b) {
    if (DWORD e = writeRaw(record->file, begin, p, length)) return fail(record, e);
    return 0;
  }
  std::memcpy(record->buffer + (a - base), p + (a - begin), static_cast<size_t>(b - a));
  if (begin < a)
    if (DWORD e = writeRaw(record->file, begin, p, static_cast<DWORD>(a - begin))) return fail(record, e);
  if (b < end)
    if (DWORD e = writeRaw(record->file, b, p + (b - begin), static_cast<DWORD>(end - b))) return fail(record, e);
  return 0;
}

DWORD WINAPI BasSetFilePosition(BasOutFile* record, DWORD offset) {
  if (DWORD e = usable(record)) return e;
  if (DWORD e = flushWindow(record)) return e;
  enterWindow(record, offset);
  return 0;
}

DWORD WINAPI BasGetFilePosition(BasOutFile* record) {
  if (!record || !record->bufferSize) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return static_cast<DWORD>(windowStart(record) + record->count);
}

DWORD WINAPI BasFlushf(BasOutFile* record) {
  if (DWORD e = usable(record)) return e;
  return flushWindow(record);
}

DWORD WINAPI BasClosef(BasOutFile* record) {
  if (!record || !record->file || record->file == INVALID_HANDLE_VALUE) return report(ERROR_INVALID_HANDLE);
  DWORD e = failure(record);
  if (!e && record->buffer) e = flushWindow(record);
  if (!CloseHandle(record->file) && !e) e = lastErrorOr(ERROR_INVALID_HANDLE);
  record->file = NULL;
  return e ? report(e) : 0;
}

}  // extern "C"
