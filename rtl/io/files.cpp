// The open-file table, the page cache and the sequential (text and byte) files.
#include <windows.h>

#include <string.h>

#include <zqguard.h>

#include "collect.h"
#include "fileio.h"
#include "heap.h"
#include "rtl_errors.h"

namespace {

RtlCacheEntry cache[RTL_CACHE_SIZE];
// The entries from cacheUsed on were never taken since the cache was last cleared (all free):
// the scans stop there, so that a program opening no file never touches the cache's 128 KB
// (a page fault for each of its pages).
int cacheUsed = 0;
struct UsedEntries {
  RtlCacheEntry* begin() const { return cache; }
  RtlCacheEntry* end() const { return cache + cacheUsed; }
};
UsedEntries usedEntries() { return {}; }
DWORD useCounter = 0;

RtlFileRecord records[RTL_MAX_FILES];
RtlFileHandle handles[RTL_MAX_FILES];
// The handles not in use: handles never move while a file variable points at one.
RtlFileHandle* freeHandles[RTL_MAX_FILES];
int freeCount = -1;  // -1: not set up yet
int inUse = 0;

const DWORD kNoPage = 0xFFFFFFFFu;

void setupTables() {
  if (freeCount >= 0) return;
  for (int i = 0; i < RTL_MAX_FILES; i++) freeHandles[i] = &handles[RTL_MAX_FILES - 1 - i];
  freeCount = RTL_MAX_FILES;
}

void seekTo(RtlPageFile* f, unsigned long long offset) {
  LARGE_INTEGER li;
  li.QuadPart = (LONGLONG)offset;
  if (!SetFilePointerEx(f->handle, li, NULL, FILE_BEGIN)) rtlRaise(RTL_FILE_ERR_SEEK);
}

unsigned long long fileSize(HANDLE h) {
  LARGE_INTEGER li;
  if (!GetFileSizeEx(h, &li)) rtlRaise(RTL_FILE_ERR_READ);
  return (unsigned long long)li.QuadPart;
}

}  // namespace

// ---- page transfers ------------------------------------------------------------------------
// Pages move at the offset given with the transfer itself (and the file pointer ends behind
// it): one positioned read or write instead of a seek and a transfer.
namespace {
OVERLAPPED at(DWORD page) {
  OVERLAPPED o = {};
  unsigned long long offset = (unsigned long long)page * RTL_PAGE_BYTES;
  o.Offset = (DWORD)offset;
  o.OffsetHigh = (DWORD)(offset >> 32);
  return o;
}
}  // namespace

void rtlPageRead(RtlPageFile* f, DWORD page, void* buf, DWORD bytes) {
  OVERLAPPED o = at(page);
  DWORD got = 0;
  if (!ReadFile(f->handle, buf, bytes, &got, &o)) {
    if (GetLastError() != ERROR_HANDLE_EOF) rtlRaise(RTL_FILE_ERR_READ);
    got = 0;
  }
  // A page beyond the end of the file (or its short tail) reads as zeros, never as old bytes.
  if (got < bytes) memset((BYTE*)buf + got, 0, bytes - got);
  f->lastPage = page;
}

namespace {
// One positioned write of all the bytes.
bool writeAt(HANDLE h, unsigned long long offset, const void* buf, DWORD bytes) {
  OVERLAPPED o = {};
  o.Offset = (DWORD)offset;
  o.OffsetHigh = (DWORD)(offset >> 32);
  DWORD put = 0;
  return WriteFile(h, buf, bytes, &put, &o) && put == bytes;
}
}  // namespace

void rtlPageWrite(RtlPageFile* f, DWORD page, const void* buf, DWORD bytes) {
  if (f->journal) rtlJournalBeforeWrite(f, page);
  if (!writeAt(f->handle, (unsigned long long)page * RTL_PAGE_BYTES, buf, bytes)) rtlRaise(RTL_FILE_ERR_WRITE);
  f->lastPage = page;
  if (page >= f->pages) f->pages = page + 1;
}

// ---- files written through one page --------------------------------------------------------
void rtlWriterAttach(RtlPageWriter* w, HANDLE h) {
  w->handle = h ? h : INVALID_HANDLE_VALUE;
  w->pos = 0;
  LARGE_INTEGER zero, at;
  zero.QuadPart = 0;
  if (w->handle != INVALID_HANDLE_VALUE && SetFilePointerEx(w->handle, zero, &at, FILE_CURRENT))
    w->pos = (unsigned long long)at.QuadPart;
  w->page = (DWORD)(w->pos / RTL_PAGE_BYTES);
  w->low = w->high = 0;
}

bool rtlWriterFlush(RtlPageWriter* w) {
  if (w->high <= w->low) return true;
  unsigned long long offset = (unsigned long long)w->page * RTL_PAGE_BYTES + w->low;
  bool ok = writeAt(w->handle, offset, w->data + w->low, w->high - w->low);
  w->low = w->high = 0;
  return ok;
}

bool rtlWriterPutAny(RtlPageWriter* w, const void* bytes, DWORD n) {
  const BYTE* p = (const BYTE*)bytes;
  bool ok = true;
  while (n > 0) {
    DWORD page = (DWORD)(w->pos / RTL_PAGE_BYTES), off = (DWORD)(w->pos % RTL_PAGE_BYTES);
    // The buffer takes the byte when it stands for its page and the byte joins (or lies inside)
    // the bytes not written yet; otherwise those are written first.
    bool joins = w->high > w->low && page == w->page && off >= w->low && off <= w->high;
    if (!joins) {
      if (!rtlWriterFlush(w)) ok = false;
      w->page = page;
      w->low = w->high = off;
    }
    DWORD room = RTL_PAGE_BYTES - off, k = n < room ? n : room;
    memcpy(w->data + off, p, k);
    if (off + k > w->high) w->high = off + k;
    w->pos += k;
    p += k;
    n -= k;
  }
  return ok;
}

HANDLE rtlWriterDetach(RtlPageWriter* w, bool* ok) {
  HANDLE h = w->handle;
  *ok = true;
  if (h != INVALID_HANDLE_VALUE) {
    *ok = rtlWriterFlush(w);
    LARGE_INTEGER at;
    at.QuadPart = (LONGLONG)w->pos;
    SetFilePointerEx(h, at, NULL, FILE_BEGIN);
  }
  w->handle = INVALID_HANDLE_VALUE;
  w->low = w->high = 0;
  return h;
}

// ---- the cache -----------------------------------------------------------------------------
void rtlCacheForget(RtlPageFile* f) {
  for (auto& e : usedEntries()) {
    if (e.owner != f) continue;
    e.owner = nullptr;
    e.page = kNoPage;
    e.dirty = 0;
    e.pins = 0;
  }
}

void rtlCacheClear(void) {
  setupTables();
  for (auto& e : usedEntries()) {
    e.owner = nullptr;
    e.page = kNoPage;
    e.dirty = 0;
    e.pins = 0;
  }
  cacheUsed = 0;
}

void rtlPageWriteBack(RtlCacheEntry* e) {
  if (!e->owner || e->page == kNoPage) return;
  if (e->state == 0) {
    rtlPageWrite(e->owner, e->page, e->data, RTL_PAGE_BYTES);
  } else if (e->valid) {
    rtlPageWrite(e->owner, e->page, e->data, e->valid);
  }
  e->dirty = 0;
}

namespace {
// The old images of all the dirty pages of a database file being changed go to its journal,
// which is then forced to the disk once for all of them before any of them is written.
void journalDirtyPages(RtlPageFile* f) {
  if (!f->journal) return;
  bool any = false;
  for (auto& e : usedEntries())
    if (e.owner == f && e.dirty && e.page != kNoPage && e.state == 0) {
      rtlJournalSave(f, e.page);
      any = true;
    }
  if (any) rtlJournalBeforeWrite(f, kNoPage);
}

// The entry to take for a new page: a free one, else the least recently used unpinned one.
RtlCacheEntry* chooseEntry(int error) {
  RtlCacheEntry* pick = nullptr;
  for (auto& e : usedEntries())
    if (!e.owner) pick = &e;
  if (!pick && cacheUsed < RTL_CACHE_SIZE) pick = &cache[cacheUsed++];
  if (!pick) {
    for (auto& e : usedEntries())
      if (e.pins == 0 && (!pick || e.stamp < pick->stamp)) pick = &e;
  }
  if (!pick) rtlRaise(error);
  if (pick->owner && pick->dirty) {
    journalDirtyPages(pick->owner);
    rtlPageWriteBack(pick);
  }
  return pick;
}
}  // namespace

namespace {
// The entries of the last few lookups, the latest first: a record's words, a page's links and
// its dirty mark, the chain's head and its last page come back many times in a row.
const int kRecent = 4;
RtlCacheEntry* recent[kRecent];
void toFront(RtlCacheEntry* e) {
  int i = 0;
  while (i < kRecent - 1 && recent[i] != e) i++;  // e's place, or the last
  for (; i > 0; i--) recent[i] = recent[i - 1];
  recent[0] = e;
}
}  // namespace

RtlCacheEntry* rtlPageGet(RtlPageFile* f, DWORD page) {
  setupTables();
  ++useCounter;
  // No two entries hold the same page, so an entry found among the recent ones is the one the
  // scan would find.
  for (RtlCacheEntry* e : recent)
    if (e && e->owner == f && e->page == page && e->state == 0) {
      e->stamp = useCounter;
      toFront(e);
      return e;
    }
  for (auto& e : usedEntries())
    if (e.owner == f && e.page == page && e.state == 0) {
      e.stamp = useCounter;
      toFront(&e);
      return &e;
    }
  RtlCacheEntry* e = chooseEntry(RTL_FILE_ERR_CACHE);
  toFront(e);
  e->owner = nullptr;
  e->page = kNoPage;
  rtlPageRead(f, page, e->data, RTL_PAGE_BYTES);
  e->owner = f;
  e->page = page;
  e->stamp = useCounter;
  e->state = 0;
  e->pins = 0;
  e->dirty = 0;
  return e;
}

RtlCacheEntry* rtlSeqBufferOpen(RtlPageFile* f) {
  setupTables();
  RtlCacheEntry* e = chooseEntry(RTL_FILE_ERR_FORMAT);
  e->owner = f;
  e->page = kNoPage;
  e->dirty = 0;
  e->valid = 0;
  e->state = 1;
  e->pins = 1;
  e->stamp = ++useCounter;
  return e;
}

void rtlFlushFile(RtlPageFile* f, int forget) {
  journalDirtyPages(f);
  for (auto& e : usedEntries()) {
    if (e.owner != f) continue;
    if (e.dirty) rtlPageWriteBack(&e);
    if (forget) {
      e.owner = nullptr;
      e.page = kNoPage;
      e.pins = 0;
    }
  }
}

void rtlFullName(const char* name, char* out) {
  char* part = nullptr;
  DWORD n = GetFullPathNameA(name, MAX_PATH, out, &part);
  if (n == 0 || n >= MAX_PATH) {
    strncpy(out, name, MAX_PATH - 1);
    out[MAX_PATH - 1] = 0;
  }
}

// ---- sequential files ----------------------------------------------------------------------
namespace {

// Puts the handle's buffer on page p (writing back the page it held).
void seqMoveTo(RtlFileHandle* h, DWORD p) {
  RtlCacheEntry* e = h->entry;
  if (e->page == p) return;
  if (e->dirty) rtlPageWriteBack(e);
  unsigned long long start = (unsigned long long)p * RTL_PAGE_BYTES;
  unsigned long long end = h->file->seqEnd;
  unsigned long long full = RTL_PAGE_BYTES;
  DWORD bytes = end > start ? (DWORD)(end - start < full ? end - start : full) : 0;
  memset(e->data, 0, sizeof e->data);
  if (bytes) rtlPageRead(&h->file->pf, p, e->data, bytes);
  e->page = p;
  e->valid = bytes;
  e->dirty = 0;
}

// The byte at position pos (pos < end).
int seqByteAt(RtlFileHandle* h, unsigned long long pos) {
  seqMoveTo(h, (DWORD)(pos / RTL_PAGE_BYTES));
  return ((BYTE*)h->entry->data)[pos % RTL_PAGE_BYTES];
}

// Stores a byte at pos (pos <= end); at the end the file grows.
void seqStore(RtlFileHandle* h, unsigned long long pos, int c) {
  seqMoveTo(h, (DWORD)(pos / RTL_PAGE_BYTES));
  RtlCacheEntry* e = h->entry;
  DWORD off = (DWORD)(pos % RTL_PAGE_BYTES);
  ((BYTE*)e->data)[off] = (BYTE)c;
  if (off + 1 > e->valid) e->valid = off + 1;
  e->dirty = 1;
  if (pos + 1 > h->file->seqEnd) h->file->seqEnd = pos + 1;
}

// Reads one text line from pos into a new heap string; 0 at the end (or an unterminated last line).
int seqReadLine(RtlFileHandle* h, unsigned long long* pos, char** out) {
  unsigned long long p = *pos, end = h->file->seqEnd;
  if (p >= end) return 0;
  if (seqByteAt(h, p) == 26) rtlRaise(RTL_FILE_ERR_FORMAT);
  DWORD top = rtlHeapGetTop();
  char* buf = (char*)(ULONG_PTR)rtlHeapAlloc(RTL_LINE_MAX + 1);
  int n = 0;
  for (;;) {
    if (p >= end) {
      rtlHeapSetTop(top);
      return 0;
    }
    int c = seqByteAt(h, p++);
    if (c == '\r') continue;
    if (c == '\n') break;
    if (c == 0 || c == 26) rtlRaise(RTL_FILE_ERR_FORMAT);
    if (n == RTL_LINE_MAX) rtlRaise(RTL_FILE_ERR_LINE);
    buf[n++] = (char)c;
  }
  buf[n] = 0;
  rtlHeapSetTop(top + (((DWORD)n + 1 + 3) & ~3u));
  *pos = p;
  *out = buf;
  return 1;
}

// Skips one text line from pos; false at the end.
bool seqSkipLine(RtlFileHandle* h, unsigned long long* pos) {
  unsigned long long p = *pos, end = h->file->seqEnd;
  if (p >= end) return false;
  while (p < end && seqByteAt(h, p++) != '\n') {
  }
  *pos = p;
  return true;
}

int seqGet(RtlFileHandle* h, void* record, int move) {
  unsigned long long p = h->pos;
  if (h->mode == 1) {
    char* line;
    if (!seqReadLine(h, &p, &line)) return 0;
    *(char**)record = line;
  } else {
    if (p >= h->file->seqEnd) return 0;
    *(int*)record = seqByteAt(h, p);
    p++;
  }
  if (move) {
    h->pos = p;
    h->pending = 0;
  } else {
    h->pending = 1;
    h->pendingPos = p;
  }
  return 1;
}

int seqPut(RtlFileHandle* h, const void* record) {
  RtlFileRecord* f = h->file;
  h->pending = 0;
  if (h->mode == 1) {
    if (h->pos != f->seqEnd) return 0;
    const char* s = *(const char* const*)record;
    unsigned long long p = h->pos;
    for (; s && *s; s++) seqStore(h, p++, (BYTE)*s);
    seqStore(h, p++, '\r');
    seqStore(h, p++, '\n');
    h->pos = p;
    return 1;
  }
  if (h->mode == 3) {
    f->seqEnd = h->pos;
    return 1;
  }
  if (h->pos / RTL_PAGE_BYTES > 0xFFFFFFFEull) rtlRaise(RTL_FILE_ERR_TOO_LARGE);
  seqStore(h, h->pos, *(const int*)record & 0xFF);
  h->pos++;
  return 1;
}

RtlFileHandle* takeHandle() {
  setupTables();
  if (freeCount == 0) rtlRaise(RTL_FILE_ERR_TABLE_FULL);
  RtlFileHandle* h = freeHandles[--freeCount];
  memset(h, 0, sizeof *h);
  inUse++;
  return h;
}

void releaseHandle(RtlFileHandle* h) {
  h->file = nullptr;
  freeHandles[freeCount++] = h;
  inUse--;
}

RtlFileRecord* freeRecord() {
  for (auto& r : records)
    if (!r.fileValue) return &r;
  rtlRaise(RTL_FILE_ERR_TABLE_FULL);
}

const char* fileName(const DWORD* fileValue) {
  const char* n = (const char*)(ULONG_PTR)fileValue[1];
  return n ? n : "";
}

bool isHandle(RtlFileHandle* h) {
  return h >= handles && h < handles + RTL_MAX_FILES && h->file != nullptr;
}

RtlFileHandle* checked(RtlFileHandle* h) {
  if (!isHandle(h)) rtlRaise(RTL_FILE_ERR_UNSUPPORTED);
  return h;
}

// A memory-resident table goes with its last opener.
void closeTableOf(RtlFileHandle* h) {
  RtlFileRecord* f = h->file;
  if (f->writer == h) f->writer = nullptr;
  if (--f->openers > 0) return;
  rtlMemTableClose(f->table);
  memset(f, 0, sizeof *f);
}

// The table of a memory-resident handle with the handle's own cursor on it; NULL for a file.
RtlMemTable* tableAt(RtlFileHandle* h) {
  RtlMemTable* t = h->file->table;
  if (t) rtlMemTableSetCursor(t, (int)h->word);
  return t;
}
int keepCursor(RtlFileHandle* h, int result) {
  h->word = (DWORD)rtlMemTableCursor(h->file->table);
  return result;
}

void closeRecordOf(RtlFileHandle* h) {
  RtlFileRecord* f = h->file;
  if (f->table) {
    closeTableOf(h);
    return;
  }
  if (f->sequential) {
    rtlFlushFile(&f->pf, 1);
    CloseHandle(f->pf.handle);
    memset(f, 0, sizeof *f);
    return;
  }
  rtlDbCloseFile(f, h);  // frees the record with its last opener
}

DWORD closeOne(void* h) {
  closeRecordOf((RtlFileHandle*)h);
  return 0;
}

LONG takeEveryException(EXCEPTION_POINTERS*, void*) { return EXCEPTION_EXECUTE_HANDLER; }

// After a failed close: the system handles are closed and the memory freed, nothing more is
// written (a database keeps its in-change mark and is refused as damaged when opened again).
void abandonRecordOf(RtlFileHandle* h) {
  RtlFileRecord* f = h->file;
  if (f->table) {
    closeTableOf(h);
    return;
  }
  if (!f->sequential) rtlDbAbandonIndexes(h);
  if (f->writer == h) f->writer = nullptr;
  if (f->sequential || --f->openers <= 0) {
    rtlCacheForget(&f->pf);
    if (f->pf.handle && f->pf.handle != INVALID_HANDLE_VALUE) CloseHandle(f->pf.handle);
    rtlDbFreeState(f);
    memset(f, 0, sizeof *f);
  }
}

}  // namespace

extern "C" {

ZQRTL_API int WINAPI dbopen(const DWORD* fileValue, int mode, int access, RtlFileHandle** out) {
  setupTables();
  const void* type = (const void*)(ULONG_PTR)fileValue[0];
  const char* name = fileName(fileValue);
  char full[MAX_PATH];
  if (mode != 0) {
    rtlFullName(name, full);
    for (auto& r : records)
      if (r.fileValue && r.sequential && lstrcmpiA(r.name, full) == 0 && (access == 0 || r.writer))
        rtlRaise(RTL_FILE_ERR_ALIAS);
    RtlFileRecord* f = freeRecord();
    if (freeCount == 0) rtlRaise(RTL_FILE_ERR_TABLE_FULL);
    HANDLE fh = access == 0 ? CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_ALWAYS,
                                          FILE_FLAG_SEQUENTIAL_SCAN, NULL)
                            : CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                                          FILE_FLAG_SEQUENTIAL_SCAN, NULL);
    if (fh == INVALID_HANDLE_VALUE) {
      rtlShowSupportMessage("Failed to create %s", name);
      rtlRaise(RTL_FILE_ERR_OPEN);
    }
    unsigned long long size = fileSize(fh);
    if (size / RTL_PAGE_BYTES > 0xFFFFFFFEull) {
      CloseHandle(fh);
      rtlRaise(RTL_FILE_ERR_TOO_LARGE);
    }
    memset(f, 0, sizeof *f);
    f->pf.handle = fh;
    f->pf.pageSize = RTL_PAGE_BYTES;
    f->pf.lastPage = kNoPage;
    f->seqEnd = size;
    f->fileValue = fileValue;
    f->sequential = 1;
    f->openers = 1;
    strcpy(f->name, full);
    RtlFileHandle* h = takeHandle();
    h->mode = (BYTE)mode;
    h->access = (BYTE)access;
    h->fileType = type;
    h->fields = rtlTypeFields(type);
    h->file = f;
    if (access == 0) f->writer = h;
    h->entry = rtlSeqBufferOpen(&f->pf);
    h->entry->state = (BYTE)mode;
    if ((mode == 1 || mode == 3) && size > 0 && seqByteAt(h, size - 1) == 26) {
      f->seqEnd = size - 1;
      h->ctrlZ = 1;
    }
    dbrewind(h);
    *out = h;
    return 1;
  }
  // No name: a memory-resident table, kept by the record bound to this file value.
  bool table = !*name;
  if (!table) rtlFullName(name, full);
  RtlFileRecord* f = nullptr;
  for (auto& r : records)
    if (r.fileValue && !r.sequential &&
        (table ? r.table && r.fileValue == fileValue
               : !r.table && (r.fileValue == fileValue || lstrcmpiA(r.name, full) == 0)))
      f = &r;
  if (f && f->writer) rtlRaise(RTL_FILE_ERR_ALIAS);
  if (freeCount == 0) rtlRaise(RTL_FILE_ERR_TABLE_FULL);
  if (!f) {
    f = freeRecord();
    memset(f, 0, sizeof *f);
    f->pf.handle = INVALID_HANDLE_VALUE;
    if (table) {
      f->table = rtlMemTableOpen(rtlTypeFields(type));
    } else {
      strcpy(f->name, full);
      rtlDbOpenFile(f, type, name);
    }
    f->fileValue = fileValue;
  }
  RtlFileHandle* h = takeHandle();
  h->mode = 0;
  h->access = (BYTE)access;
  h->fileType = type;
  h->fields = rtlTypeFields(type);
  h->file = f;
  f->openers++;
  if (access == 0) {
    f->writer = h;
    if (!table) rtlDbOpenIndexes(h);
  }
  dbrewind(h);
  *out = h;
  return 1;
}

ZQRTL_API int WINAPI dbclose(RtlFileHandle* h) {
  checked(h);
  closeRecordOf(h);
  releaseHandle(h);
  return 1;
}

ZQRTL_API void WINAPI rtlCloseAllFiles(void) {
  setupTables();
  // A file whose close fails (a write error, damage met on the way) is given up without writing
  // more, and the others are still closed; the first failure is raised again at the end.
  EXCEPTION_RECORD first;
  bool failed = false;
  for (auto& h : handles)
    if (h.file) {
      EXCEPTION_RECORD rec;
      if (ZqGuardedCall(&closeOne, &h, &takeEveryException, NULL, NULL, &rec)) {
        if (!failed) first = rec;
        failed = true;
        abandonRecordOf(&h);
      }
      releaseHandle(&h);
    }
  for (auto& r : records) memset(&r, 0, sizeof r);
  rtlCacheClear();
  if (failed) RaiseException(first.ExceptionCode, 0, first.NumberParameters, first.ExceptionInformation);
}

ZQRTL_API int WINAPI rtlOpenHandleCount(void) { return inUse; }

ZQRTL_API int WINAPI dbrewind(RtlFileHandle* h) {
  checked(h);
  h->pending = 0;
  if (RtlMemTable* t = tableAt(h)) {
    rtlMemTableRewind(t);
    return keepCursor(h, 1);
  }
  if (h->mode == 0) {
    rtlDbRewindRecord(h);
    return 1;
  }
  if (h->entry->dirty) rtlPageWriteBack(h->entry);
  h->pos = 0;
  return 1;
}
ZQRTL_API int WINAPI rtlDbRewindAlways(RtlFileHandle* h) { return dbrewind(h), 1; }

ZQRTL_API int WINAPI dbeofset(RtlFileHandle* h) {
  checked(h);
  h->pending = 0;
  if (RtlMemTable* t = tableAt(h)) {
    rtlMemTableSetCursor(t, rtlMemTableCount(t));
    return keepCursor(h, 1);
  }
  if (h->mode == 0) {
    rtlDbEofSetRecord(h);
    return 1;
  }
  h->pos = h->file->seqEnd;
  return 1;
}

ZQRTL_API int WINAPI dbeof(RtlFileHandle* h) {
  checked(h);
  if (RtlMemTable* t = tableAt(h)) return rtlMemTableEof(t);
  if (h->mode == 0) return rtlDbEofRecord(h);
  if (h->mode == 3) return h->pos >= h->file->seqEnd || seqByteAt(h, h->pos) == 26 ? 1 : 0;
  return h->pos >= h->file->seqEnd ? 1 : 0;
}

ZQRTL_API int WINAPI dbskip(RtlFileHandle* h, int n) {
  checked(h);
  if (n == 0) return 1;
  if (n < 0) return 0;
  if (RtlMemTable* t = tableAt(h)) {
    int room = rtlMemTableCount(t) - (int)h->word;
    rtlMemTableSetCursor(t, (int)h->word + (n < room ? n : room));
    return keepCursor(h, 1);
  }
  if (h->mode == 0) return rtlDbSkipRecords(h, n);
  if (h->pending) {
    h->pos = h->pendingPos;
    h->pending = 0;
    n--;
  }
  if (h->mode == 1) {
    while (n-- > 0 && seqSkipLine(h, &h->pos)) {
    }
  } else {
    unsigned long long room = h->file->seqEnd - h->pos;
    h->pos += (unsigned long long)n < room ? (unsigned long long)n : room;
  }
  return 1;
}

ZQRTL_API int WINAPI dbreset(RtlFileHandle* h) {
  checked(h);
  if (h->access == 1) rtlRaise(RTL_FILE_ERR_READ_ONLY);
  h->pending = 0;
  if (RtlMemTable* t = tableAt(h)) {
    rtlMemTableTruncate(t);
    return keepCursor(h, 1);
  }
  if (h->mode == 0) return rtlDbTruncate(h);
  RtlFileRecord* f = h->file;
  if (h->entry->dirty) rtlPageWriteBack(h->entry);
  f->seqEnd = h->pos;
  RtlCacheEntry* e = h->entry;
  if (e->page != kNoPage) {
    unsigned long long start = (unsigned long long)e->page * RTL_PAGE_BYTES;
    e->valid = h->pos > start ? (DWORD)(h->pos - start < e->valid ? h->pos - start : e->valid) : 0;
  }
  seekTo(&f->pf, h->pos);
  if (!SetEndOfFile(f->pf.handle)) rtlRaise(RTL_FILE_ERR_WRITE);
  return 1;
}
ZQRTL_API int WINAPI rtlDbClear(RtlFileHandle* h) {
  dbrewind(h);
  return dbreset(h);
}

ZQRTL_API int WINAPI dbget(RtlFileHandle* h, void* record) {
  checked(h);
  if (RtlMemTable* t = tableAt(h)) return keepCursor(h, rtlMemTableRead(t, (DWORD*)record));
  if (h->mode == 0) return rtlDbGetRecord(h, record, 1);
  return seqGet(h, record, 1);
}
ZQRTL_API int WINAPI rtlDbGetTuple(RtlFileHandle* h, void* buffer) { return dbget(h, buffer); }

ZQRTL_API int WINAPI dbaccess(RtlFileHandle* h, void* record) {
  checked(h);
  if (RtlMemTable* t = tableAt(h)) {
    int found = rtlMemTableRead(t, (DWORD*)record);
    if (found) rtlMemTableSetCursor(t, rtlMemTableCursor(t) - 1);  // read, not passed
    return keepCursor(h, found);
  }
  if (h->mode == 0) return rtlDbGetRecord(h, record, 0);
  return seqGet(h, record, 0);
}

ZQRTL_API int WINAPI dbput(RtlFileHandle* h, const void* record) {
  checked(h);
  if (h->access == 1) rtlRaise(RTL_FILE_ERR_READ_ONLY);
  // A table keeps its records in order and each once: a record already there is not stored again.
  if (RtlMemTable* t = tableAt(h)) return keepCursor(h, (rtlMemTableInsert(t, (const DWORD*)record), 1));
  if (h->mode == 0) return rtlDbPutRecord(h, record);
  return seqPut(h, record);
}

ZQRTL_API int WINAPI dbinsert(RtlFileHandle* h, const void* record) {
  checked(h);
  if (h->access == 1 || h->mode != 0) rtlRaise(RTL_FILE_ERR_READ_ONLY);
  if (RtlMemTable* t = tableAt(h)) return keepCursor(h, rtlMemTableInsert(t, (const DWORD*)record));
  return rtlDbInsertRecord(h, record);
}

ZQRTL_API int WINAPI dbdelete(RtlFileHandle* h) {
  checked(h);
  if (h->access == 1 || h->mode != 0) rtlRaise(RTL_FILE_ERR_READ_ONLY);
  if (h->file->table) rtlRaise(RTL_FILE_ERR_UNSUPPORTED);
  return rtlDbDeleteRecord(h);
}

ZQRTL_API int WINAPI dbindex(RtlFileHandle* h, int index, int op, const void* key) {
  checked(h);
  if (op == RTL_DB_FLUSH_OP) {
    RtlFileRecord* f = h->file;
    if (f->table) return 1;
    if (!f->sequential) return rtlDbFlush(f);
    if (!f->writer) return 1;
    rtlFlushFile(&f->pf, 0);
    if (!FlushFileBuffers(f->pf.handle)) rtlRaise(RTL_FILE_ERR_WRITE);
    return 1;
  }
  if (h->mode != 0 || h->file->table) rtlRaise(RTL_FILE_ERR_UNSUPPORTED);
  return rtlDbIndexOp(h, index, op, key);
}

ZQRTL_API void WINAPI rtlFileGetPosition(RtlFileHandle* h, DWORD out[3]) {
  if (h->file->table) {
    out[0] = 0;
    out[1] = h->word;
    out[2] = 0;
    return;
  }
  if (h->mode == 0) {
    out[0] = h->pending ? h->pendingPage : h->page;
    out[1] = h->pending ? h->pendingWord : h->word;
    out[2] = 0;
    return;
  }
  unsigned long long p = h->pending ? h->pendingPos : h->pos;
  out[0] = (DWORD)p;
  out[1] = (DWORD)(p >> 32);
  out[2] = 1;
}

ZQRTL_API void WINAPI rtlFileSetPosition(RtlFileHandle* h, const DWORD in[3]) {
  h->pending = 0;
  if (RtlMemTable* t = tableAt(h)) {
    if (in[2] != 0) rtlRaise(RTL_FILE_ERR_UNSUPPORTED);
    rtlMemTableSetCursor(t, (int)in[1]);
    keepCursor(h, 1);
    return;
  }
  if (h->mode == 0) {
    if (in[2] != 0) rtlRaise(RTL_FILE_ERR_UNSUPPORTED);
    rtlDbSetCursor(h, in[0], in[1]);
    return;
  }
  unsigned long long p = in[0] | ((unsigned long long)in[1] << 32);
  h->pos = p < h->file->seqEnd ? p : h->file->seqEnd;
}

ZQRTL_API int WINAPI rtlFileCollect(RtlFileHandle* h, const void* record) {
  checked(h);
  if (h->access == 1) rtlRaise(RTL_FILE_ERR_READ_ONLY);
  h->pending = 0;
  if (h->mode != 0) {
    dbeofset(h);
    seqPut(h, record);
    return 1;
  }
  if (RtlMemTable* t = tableAt(h)) return keepCursor(h, (rtlMemTableInsert(t, (const DWORD*)record), 1));
  return rtlDbCollectRecord(h, record);
}

ZQRTL_API int WINAPI rtlFileIsHandle(const void* h) { return isHandle((RtlFileHandle*)h) ? 1 : 0; }
ZQRTL_API int WINAPI rtlFileIsSequential(const void* h) {
  return isHandle((RtlFileHandle*)h) && ((RtlFileHandle*)h)->mode != 0 ? 1 : 0;
}

ZQRTL_API const char* WINAPI rtlFileAlias(RtlFileHandle* h) {
  if (!isHandle(h)) return "_FILE";
  const char* n = fileName(h->file->fileValue);
  return *n ? n : "_FILE";
}

}  // extern "C"
