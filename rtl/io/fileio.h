// Open files of compiled programs: the table of open files and handles, the page cache, the
// sequential files, and the index-file databases with their B-tree indexes.
//
// A file value (generated code's two-word file record) holds the file type's descriptor and the
// name.  dbopen gives a handle (a pointer into the handle table) that every other export takes.
// Records passed to dbput/dbget are laid out by the record's field list: for a text file one S
// field, for a byte file one I field.
#pragma once
#include <windows.h>

#include <cstring>
#include <vector>

#include "rtl_types.h"
#include "rtl_values.h"

// Run-time errors of the file family.
enum {
  RTL_FILE_ERR_READ_ONLY = 2000,
  RTL_FILE_ERR_UNSUPPORTED = 2001,
  RTL_FILE_ERR_FORMAT = 2002,
  RTL_FILE_ERR_TABLE_FULL = 2003,
  RTL_FILE_ERR_ALIAS = 2004,
  RTL_FILE_ERR_OPEN = 2005,
  RTL_FILE_ERR_INVALID = 2006,
  RTL_FILE_ERR_INDEX = 2007,
  RTL_FILE_ERR_DEPTH = 2008,
  RTL_FILE_ERR_TOO_LARGE = 2010,
  RTL_FILE_ERR_KEY_LONG = 2011,
  RTL_FILE_ERR_SEEK = 2012,
  RTL_FILE_ERR_WRITE = 2013,
  RTL_FILE_ERR_READ = 2014,
  RTL_FILE_ERR_TYPE = 2015,
  RTL_FILE_ERR_CACHE = 2016,
  RTL_FILE_ERR_LINE = 2017
};

enum {
  RTL_MAX_FILES = 24,
  RTL_CACHE_SIZE = 32,
  RTL_PAGE_BYTES = 4096,
  RTL_PAGE_WORDS = 1021,          // data words of a data page / entry words of an index page
  RTL_BITMAP_SPAN = 32672,        // pages covered by one bitmap page
  RTL_MAX_KEY_WORDS = 1016,
  RTL_MAX_PATH_DEPTH = 48,
  RTL_LINE_MAX = 4096,
  RTL_DB_FLUSH_OP = 104           // dbindex's operation for DbFlush
};

#define RTL_DB_MAGIC 0xFFFFF85Du
#define RTL_DB_MAGIC_OLD 0xFFFFF826u

struct RtlJournal;

struct RtlPageFile {
  HANDLE handle;        // INVALID_HANDLE_VALUE when none
  DWORD lastPage;       // page of the last transfer
  DWORD pageSize;       // 4096
  DWORD pages;          // pages the file holds (database files)
  RtlJournal* journal;  // a database file being changed: its pages' old images go there first
  DWORD journalFile;    // which file of the database: 0 the data file, 1 + n index n
};

struct RtlCacheEntry {
  BYTE state;         // 0 data page; sequential: its mode
  BYTE dirty;
  int pins;
  DWORD page;         // 0xFFFFFFFF: none
  RtlPageFile* owner; // NULL: free
  DWORD data[RTL_PAGE_BYTES / 4];
  DWORD stamp;        // data pages: the use stamp
  DWORD valid;        // sequential: bytes of the page that belong to the file
};

struct RtlIndexContext;
struct RtlDbFile;
struct RtlFileHandle;
struct RtlMemTable;

struct RtlFileRecord {
  RtlPageFile pf;
  unsigned long long seqEnd;    // sequential: the end of the file (bytes)
  const DWORD* fileValue;       // NULL: the record is free
  RtlFileHandle* writer;        // the read-write handle, NULL for read-only openers
  int sequential;
  int openers;
  char name[MAX_PATH];          // full path, for alias checks
  RtlDbFile* db;                // database state, NULL for sequential files
  RtlMemTable* table;           // a memory-resident table (a file value without a name), else NULL
};

struct RtlFileHandle {
  BYTE mode;                    // 0 database, 1 text, 2 binary, 3 second text mode
  BYTE access;                  // 0 read-write, 1 read-only
  BYTE ctrlZ;                   // a text file ended with Ctrl-Z when opened
  const RtlFieldListHead* fields;
  const void* fileType;
  RtlFileRecord* file;
  RtlCacheEntry* entry;         // sequential: the pinned buffer
  // Cursor: sequential files keep byte positions; databases (data page, word index); a memory-
  // resident table the index of its next record in word.
  unsigned long long pos;
  DWORD page, word;
  int pending;                  // a last access is pending
  unsigned long long pendingPos;
  DWORD pendingPage, pendingWord;
  DWORD pendingPassed;          // database: the pages the pending access went on over
  DWORD walked;                 // database: the pages the cursor went on over since it was placed
  int indexCount;
  int keys[32];
  RtlIndexContext* index[32];
};

// ---- the page cache ------------------------------------------------------------------------
void rtlPageRead(RtlPageFile* f, DWORD page, void* buf, DWORD bytes);   // short reads zero-filled
void rtlPageWrite(RtlPageFile* f, DWORD page, const void* buf, DWORD bytes);
RtlCacheEntry* rtlPageGet(RtlPageFile* f, DWORD page);
RtlCacheEntry* rtlSeqBufferOpen(RtlPageFile* f);
void rtlPageWriteBack(RtlCacheEntry* e);
void rtlFlushFile(RtlPageFile* f, int forget);
void rtlCacheClear(void);
void rtlCacheForget(RtlPageFile* f);  // drops the file's entries without writing them

// A database file being changed keeps the image that each of its pages had at the last commit
// (close or DbFlush) in the journal before the page is first overwritten (database.cpp):
// rtlJournalSave copies it there, rtlJournalBeforeWrite also forces the journal to the disk.
void rtlJournalSave(RtlPageFile* f, DWORD page);
void rtlJournalBeforeWrite(RtlPageFile* f, DWORD page);

// ---- files written through one page (the console's log, the results redirection) -----------
// Bytes written at the writer's position gather in one page buffer and reach the file when the
// buffer is needed for another stretch of the file, on flush and on detach: a page a transfer,
// not a transfer a print.  Only the bytes written since the last transfer are written back, so
// the file's other bytes stay as they are.  Nothing raises: a failed transfer answers false.
struct RtlPageWriter {
  HANDLE handle;            // INVALID_HANDLE_VALUE when none
  unsigned long long pos;   // where the next byte goes
  DWORD page;               // the page the buffer stands for
  DWORD low, high;          // the bytes of the buffer not written yet: [low, high), none when equal
  BYTE data[RTL_PAGE_BYTES];
};
// Takes h (INVALID_HANDLE_VALUE: none), writing at its file pointer; nothing written yet.
void rtlWriterAttach(RtlPageWriter* w, HANDLE h);
// Appends n bytes at the position (moving it); false when a transfer failed.  Most often a few
// bytes right after those the buffer holds, inside its page: that case is taken here, any other
// by rtlWriterPutAny.
bool rtlWriterPutAny(RtlPageWriter* w, const void* bytes, DWORD n);
inline bool rtlWriterPut(RtlPageWriter* w, const void* bytes, DWORD n) {
  DWORD high = w->high;
  if (high > w->low && n <= RTL_PAGE_BYTES - high &&
      w->pos == (unsigned long long)w->page * RTL_PAGE_BYTES + high) {
    std::memcpy(w->data + high, bytes, n);
    w->high = high + n;
    w->pos += n;
    return true;
  }
  return rtlWriterPutAny(w, bytes, n);
}
// Writes the bytes not written yet; false when the transfer failed (they are dropped).
bool rtlWriterFlush(RtlPageWriter* w);
// Flushes and lets the handle go, its file pointer at the position; the handle (the caller closes
// it), *ok false when the last transfer failed.
HANDLE rtlWriterDetach(RtlPageWriter* w, bool* ok);

// ---- databases (database.cpp) --------------------------------------------------------------
void rtlDbOpenFile(RtlFileRecord* rec, const void* fileType, const char* name);  // 2005/2006/2015
void rtlDbOpenIndexes(RtlFileHandle* h);
void rtlDbCloseFile(RtlFileRecord* rec, RtlFileHandle* h);
// After a failed close: the handle's index files closed and their contexts freed, unwritten;
// the record's database state freed.
void rtlDbAbandonIndexes(RtlFileHandle* h);
void rtlDbFreeState(RtlFileRecord* rec);
int rtlDbGetRecord(RtlFileHandle* h, void* out, int move);
int rtlDbPutRecord(RtlFileHandle* h, const void* record);
int rtlDbInsertRecord(RtlFileHandle* h, const void* record);
int rtlDbCollectRecord(RtlFileHandle* h, const void* record);  // 1 stored, 0 an equal one is there
int rtlDbDeleteRecord(RtlFileHandle* h);
int rtlDbSkipRecords(RtlFileHandle* h, int n);
int rtlDbEofRecord(RtlFileHandle* h);
void rtlDbRewindRecord(RtlFileHandle* h);
void rtlDbEofSetRecord(RtlFileHandle* h);
int rtlDbTruncate(RtlFileHandle* h);
int rtlDbIndexOp(RtlFileHandle* h, int index, int op, const void* key);
// DbFlush: everything changed so far written out and forced to the disk, the point to which
// the file recovers when its writer dies later.
int rtlDbFlush(RtlFileRecord* f);
void rtlDbSetCursor(RtlFileHandle* h, DWORD page, DWORD word);  // 2006 for a page not in the file

// The serialised file type (the type signature); 2001 for a type that cannot be stored.
std::vector<BYTE> rtlTypeSignature(const void* type);

// Full path of name, for comparing names.
void rtlFullName(const char* name, char* out);

extern "C" {
// Exports of the file family (stdcall).
ZQRTL_API int WINAPI dbopen(const DWORD* fileValue, int mode, int access, RtlFileHandle** out);  // 90
ZQRTL_API int WINAPI dbclose(RtlFileHandle* h);                     // 91
ZQRTL_API int WINAPI dbput(RtlFileHandle* h, const void* record);   // 92
ZQRTL_API int WINAPI dbget(RtlFileHandle* h, void* record);         // 93
ZQRTL_API int WINAPI dbdelete(RtlFileHandle* h);                    // 94
ZQRTL_API int WINAPI dbrewind(RtlFileHandle* h);                    // 95
ZQRTL_API int WINAPI dbeof(RtlFileHandle* h);                       // 96
ZQRTL_API int WINAPI dbskip(RtlFileHandle* h, int n);               // 97
ZQRTL_API int WINAPI dbreset(RtlFileHandle* h);                     // 98
ZQRTL_API int WINAPI dbaccess(RtlFileHandle* h, void* record);      // 99
ZQRTL_API int WINAPI dbeofset(RtlFileHandle* h);                    // 100
ZQRTL_API int WINAPI dbinsert(RtlFileHandle* h, const void* record);  // 101
// The seeks (operations 120 to 128) and DbFlush (operation 104, on a file of any kind; the
// index is not used).
ZQRTL_API int WINAPI dbindex(RtlFileHandle* h, int index, int op, const void* key);  // 105
ZQRTL_API int WINAPI filevi(const DWORD* fileValue, const void* record);  // 86

// Internal: dbget into a tuple buffer; rewind and truncate; rewind (1); the name a handle was
// opened under, or "_FILE".
ZQRTL_API int WINAPI rtlDbGetTuple(RtlFileHandle* h, void* buffer);
ZQRTL_API int WINAPI rtlDbClear(RtlFileHandle* h);
ZQRTL_API int WINAPI rtlDbRewindAlways(RtlFileHandle* h);
ZQRTL_API const char* WINAPI rtlFileAlias(RtlFileHandle* h);
// For the solution collections: 1 when h is an open file handle (a table is not), and 1 when it
// is a sequential one (`all` into a text file stores each solution with dbput).
ZQRTL_API int WINAPI rtlFileIsHandle(const void* h);
// The cursor as three words, and back (for resuming a read after reopening the file; a
// position that no longer names a record start reads as damage, never as memory outside).
ZQRTL_API void WINAPI rtlFileGetPosition(RtlFileHandle* h, DWORD out[3]);
ZQRTL_API void WINAPI rtlFileSetPosition(RtlFileHandle* h, const DWORD in[3]);
// Nondeterministic (export 85): each record of the file in turn, its fields delivered to outs.
ZQRTL_API int WINAPI Zqpred_filelo(const DWORD* fileValue, DWORD** outs);
ZQRTL_API int WINAPI rtlFileIsSequential(const void* h);
// Stores one solution of `all` into an open file: a sequential file appends it; a database
// stores it unless an equal record is there (found through its first index, or by the ordered
// insert of a file without indexes).  1 when it was stored, 0 for a duplicate.
ZQRTL_API int WINAPI rtlFileCollect(RtlFileHandle* h, const void* record);
// Closes every open file and empties the tables (Terminate); the number of handles in use.
ZQRTL_API void WINAPI rtlCloseAllFiles(void);
ZQRTL_API int WINAPI rtlOpenHandleCount(void);
}
