// Reading documents from files and writing them back: encoding and binary detection, the
// line-break styles, the hex view, the save and lock state and the check for outside changes.
#include "edint.h"

#include <cstring>

namespace {

// 100-nanosecond intervals from 1601 to 1970, and per second.
const ULONGLONG kEpochDelta = 116444736000000000ULL;
const ULONGLONG kTicksPerSecond = 10000000ULL;

struct TypeBit {
  DWORD open;
  DWORD state;
};
const TypeBit kTypes[] = {
    {EDI_OPEN_C, EDI_STATE_C},           {EDI_OPEN_CPP, EDI_STATE_CPP},
    {EDI_OPEN_LISTING, EDI_STATE_LISTING}, {EDI_OPEN_ASM, EDI_STATE_ASM},
    {EDI_OPEN_MODULE, EDI_STATE_LANGUAGE}, {EDI_OPEN_QUERY, EDI_STATE_LANGUAGE},
    {EDI_OPEN_NSIS, EDI_STATE_NSIS},
};

// One line of a text image: [start, start + length), then a break of the given style (0 for a
// lone CR or the end of the image).  Returns the position after the break.
//
// CR LF, LF CR and CR CR are breaks of two bytes, a lone LF is one of one byte, and a lone CR
// ends the line without a style.  (CR CR counts as one break, so that a file written with that
// style reads back with the same lines.)
const BYTE* nextLine(const BYTE* p, const BYTE* e, DWORD* length, DWORD* style) {
  const BYTE* s = p;
  while (p < e && *p != '\r' && *p != '\n') p++;
  *length = static_cast<DWORD>(p - s);
  *style = 0;
  if (p == e) return p;
  bool two = p + 1 < e;
  if (*p == '\n') {
    if (two && p[1] == '\r') {
      *style = EDI_EOL_LFCR;
      return p + 2;
    }
    *style = EDI_EOL_LF;
    return p + 1;
  }
  if (two && p[1] == '\n') {
    *style = EDI_EOL_CRLF;
    return p + 2;
  }
  if (two && p[1] == '\r') {
    *style = EDI_EOL_CRCR;
    return p + 2;
  }
  return p + 1;
}

// Makes room for `need` more bytes of nodes before reading, in one growth (the reader counts
// the nodes first: short lines take far more room than the file size and a half).  A reload
// first reclaims the lines it emptied.
bool reserve(EdiDoc* doc, DWORD need) {
  ediArenaCompact(doc, nullptr);
  DWORD room = doc->arenaSize - doc->arenaUsed;
  return room >= need || ediArenaGrow(doc, need - room, nullptr);
}

// A line of the file longer than the line store holds is kept as pieces of EDI_MAX_LINE bytes,
// each but the last marked as having no line break after it, so that the file is written back
// byte for byte (cutting it would lose its end on the next save).
bool readText(EdiDoc* doc, const BYTE* data, DWORD size) {
  const BYTE* e = data + size;
  DWORD need = 0, length, style;
  for (const BYTE* p = data; p < e;) {
    p = nextLine(p, e, &length, &style);
    for (; length > EDI_MAX_LINE; length -= EDI_MAX_LINE) need += ediNodeSize(EDI_MAX_LINE);
    need += ediNodeSize(length);
  }
  if (!reserve(doc, need)) return false;
  doc->lineEnds = 0;  // the styles of this reading alone (a reload may find others)
  for (const BYTE* p = data; p < e;) {
    const BYTE* s = p;
    p = nextLine(p, e, &length, &style);
    for (; length > EDI_MAX_LINE; length -= EDI_MAX_LINE, s += EDI_MAX_LINE) {
      if (!ediInsertLine(doc, EDI_MAX_LINE, reinterpret_cast<LPCSTR>(s))) return false;
      doc->curNode->flags |= EDI_LINE_JOINED;
    }
    if (!ediInsertLine(doc, static_cast<int>(length), reinterpret_cast<LPCSTR>(s))) return false;
    doc->lineEnds |= style;
  }
  DWORD ends = doc->lineEnds;
  if (ends == 0 || (ends & (ends - 1)) != 0) doc->lineEnds = EDI_EOL_CRLF;
  return true;
}

bool readHex(EdiDoc* doc, const BYTE* data, DWORD size) {
  DWORD lines = (size + 15) / 16;
  if (!reserve(doc, lines * ediNodeSize(76))) return false;
  char line[76];
  for (DWORD off = 0; off < size; off += 16) {
    int count = size - off < 16 ? static_cast<int>(size - off) : 16;
    int n = ediHexLine(line, off, data + off, count);
    if (!ediInsertLine(doc, n, line)) return false;
  }
  return true;
}

// The full last-write time and the size of a file (opened for reading, shared for reading, in
// the mode that also opens folders); false when it cannot be opened.
bool readStamp(LPCSTR path, EdiFileStamp* stamp) {
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
  if (h == INVALID_HANDLE_VALUE) return false;
  FILETIME written;
  LARGE_INTEGER size;
  BOOL ok = GetFileTime(h, NULL, NULL, &written);
  if (!GetFileSizeEx(h, &size)) size.QuadPart = 0;  // a folder
  CloseHandle(h);
  if (!ok) return false;
  stamp->written = (static_cast<ULONGLONG>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
  stamp->size = static_cast<ULONGLONG>(size.QuadPart);
  return true;
}

LONGLONG secondsSince1970(ULONGLONG fileTime) {
  return (static_cast<LONGLONG>(fileTime) - static_cast<LONGLONG>(kEpochDelta)) / static_cast<LONGLONG>(kTicksPerSecond);
}

// The saved state after the document's own file was written or read anew.
void markSaved(EdiDoc* doc) {
  ediStateClear(doc, EDI_STATE_MODIFIED | EDI_STATE_NEWFILE);
  ediShowModified(doc);
  EdiFileStamp stamp{};
  doc->fileTime = readStamp(doc->fileName, &stamp) ? secondsSince1970(stamp.written) : 0;
  stamp.seconds = doc->fileTime;
  *ediStamp(doc) = stamp;
  doc->fileMode = EdiGetFileMode(doc);
}

int putAll(BasOutFile* out, const void* data, DWORD length) {
  return length == 0 || BasPutBytes(out, data, length) == 0;
}

// Writes the whole text to a new or emptied file and puts it on the disk: 0, or the error of the
// first step that failed.
DWORD writeTo(LPCSTR file, EdiDoc* doc) {
  BasOutFile out{};
  BYTE buffer[BAS_OUTBUF_SIZE];
  DWORD error = BasOpenf(&out, file, buffer, BAS_OPEN_WRITE);
  if (error) return error;
  int written = EdiDoWriteFileOut(&out, doc);
  DWORD flushed = BasFlushf(&out);
  if (!flushed && !FlushFileBuffers(out.file)) flushed = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
  DWORD closed = BasClosef(&out);
  return closed ? closed : flushed ? flushed : written ? 0 : ERROR_WRITE_FAULT;
}

// The folder part of a path ("." for a bare name), for a file beside it.
void folderOf(LPCSTR path, LPSTR folder) {
  int cut = -1;
  for (int i = 0; path[i]; i++)
    if (path[i] == '\\' || path[i] == '/') cut = i;
  if (cut >= 0)
    lstrcpynA(folder, path, cut + 2);  // with the separator, so that a root stays one
  else if (path[0] && path[1] == ':')
    lstrcpynA(folder, path, 3);
  else
    lstrcpyA(folder, ".");
}

// Writes the text to a new file beside path, and only when all of it is on the disk does that
// file take the place of path (keeping the attributes of the file it replaces).  So a save that
// fails, on a full disk say, leaves the old file as it was and no other file behind.  A folder
// that takes no new files still lets an existing file be written where it is.
DWORD writeReplacing(EdiDoc* doc, LPCSTR path) {
  DWORD attrs = GetFileAttributesA(path);
  bool exists = attrs != INVALID_FILE_ATTRIBUTES;
  if (exists && (attrs & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) return ERROR_ACCESS_DENIED;
  char folder[MAX_PATH], temp[MAX_PATH];
  folderOf(path, folder);
  if (!GetTempFileNameA(folder, "~zq", 0, temp)) {
    DWORD error = GetLastError();
    if (exists && (error == ERROR_ACCESS_DENIED || error == ERROR_FILENAME_EXCED_RANGE)) return writeTo(path, doc);
    return error ? error : ERROR_WRITE_FAULT;
  }
  DWORD error = writeTo(temp, doc);
  if (!error) {
    BOOL moved = exists ? ReplaceFileA(path, temp, NULL, 0, NULL, NULL) : MoveFileExA(temp, path, 0);
    if (!moved) error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
  }
  if (error) DeleteFileA(temp);
  return error;
}

}  // namespace

void ediMarkModified(EdiDoc* doc) {
  if (!(ediStateSet(doc, EDI_STATE_MODIFIED) & EDI_STATE_MODIFIED)) ediShowStatus(doc, 2, "MOD");
}

void ediShowModified(EdiDoc* doc) { ediShowStatus(doc, 2, ediHas(doc, EDI_STATE_MODIFIED) ? "MOD" : ""); }

int ediLoadFile(EdiDoc* doc) {
  bool readOnly = EdiIsFileReadOnly(doc->fileName) != 0;
  DWORD size = 0;
  LPSTR image = nullptr;
  DWORD error = BasReadFileIn(doc->fileName, &size, &image);
  if (error) {
    SetLastError(error);
    return 0;
  }
  const BYTE* data = reinterpret_cast<const BYTE*>(image);

  // The binary bit comes from the open flags and, below, from the detection of this reading.
  if (doc->openFlags & EDI_OPEN_BINARY)
    ediStateSet(doc, EDI_STATE_BINARY);
  else
    ediStateClear(doc, EDI_STATE_BINARY);
  // Language sources are single-byte text without detection.  A byte-order mark would be
  // skipped only for the encodings that do not open, so reading always starts at offset 0.
  // Wide text cannot be held by the line store, so it does not open, except in a hex view asked
  // for with the open flags, which shows any file's bytes.
  int encoding = ediHas(doc, EDI_STATE_LANGUAGE) ? EDI_ENC_ASCII : ediDetectEncoding(data, size);
  doc->encoding = encoding;
  if (encoding == EDI_ENC_ASCII) {
    ediShowStatus(doc, 3, "ASCII");
  } else if (encoding == EDI_ENC_BINARY) {
    ediShowStatus(doc, 3, "BIN");
    ediStateSet(doc, EDI_STATE_BINARY);
  } else if (doc->openFlags & EDI_OPEN_BINARY) {
    ediShowStatus(doc, 3, "BIN");
  } else {
    BasFree(image);
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }

  if (readOnly)
    ediStateSet(doc, EDI_STATE_READONLY);
  else
    ediStateClear(doc, EDI_STATE_READONLY);
  ediShowStatus(doc, 1, ediHas(doc, EDI_STATE_NOEDIT) ? "DIS" : readOnly ? "RO" : "RW");

  LONG before = doc->lineCount;
  bool ok = ediHas(doc, EDI_STATE_BINARY) ? readHex(doc, data, size) : readText(doc, data, size);
  BasFree(image);
  if (!ok) return 0;
  // The lines went after the empty line that the document started with.
  if (doc->lineCount > before && EdiGoLine(doc, 0)) ediDeleteLines(doc, 1);

  EdiGoLine(doc, 0);
  doc->caretCol = 0;
  markSaved(doc);
  ediPlaceCaret(doc);
  ediSetScrollRange(doc);
  ediComputeStates(doc);
  ediRepaintAll(doc);
  return 1;
}

int ediWriteFile(EdiDoc* doc, LPCSTR path, bool own) {
  // A failed write leaves the document as it was: still modified, its undo list kept.
  DWORD error = writeReplacing(doc, path);
  if (error) {
    SetLastError(error);
    return 0;
  }
  if (own) {
    ediFreeUndo(doc);  // undo does not reach past a save
    markSaved(doc);
  }
  return 1;
}

extern "C" {

EdiDoc* WINAPI EdiReadFileIn(LPCSTR path, HWND parent, DWORD openFlags) {
  if (!path || !*path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (lstrlenA(path) >= MAX_PATH) {  // the document could not hold its own name
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  EdiDoc* doc = EdiOpenWindow(path, parent, NULL);
  if (!doc) return nullptr;
  doc->openFlags = openFlags;
  DWORD bits = 0;
  if (openFlags & EDI_OPEN_BINARY) {
    bits |= EDI_STATE_BINARY;
  } else {
    for (const TypeBit& t : kTypes)
      if (openFlags & t.open) bits |= t.state;
  }
  if (openFlags & EDI_OPEN_NOEDIT) bits |= EDI_STATE_NOEDIT;
  ediStateSet(doc, bits);
  if (!ediLoadFile(doc)) {
    DWORD error = GetLastError();
    EdiFileClose(doc);
    SetLastError(error);
    return nullptr;
  }
  return doc;
}

EdiDoc* WINAPI EdiFileNew(HWND parent, LPCSTR fileName) {
  EdiDoc* doc = EdiOpenWindow(fileName, parent, NULL);
  if (!doc) return nullptr;
  ediStateSet(doc, EDI_STATE_NEWFILE);
  doc->lineEnds = EDI_EOL_LF;
  return doc;
}

int WINAPI EdiReloadFile(EdiDoc* doc) {
  if (!doc) return 0;
  EdiDeleteAll(doc);
  if (ediLoadFile(doc)) return 1;
  DWORD error = GetLastError();
  EdiDeleteAll(doc);  // a reading that stopped half-way leaves the document empty
  SetLastError(error);
  return 0;
}

int WINAPI EdiFileSave(EdiDoc* doc) {
  if (!doc) return 0;
  if (ediHas(doc, EDI_STATE_NOEDIT)) return 1;
  if (ediHas(doc, EDI_STATE_NEWFILE)) return 0;
  if (ediHas(doc, EDI_STATE_READONLY)) return ediWriteFile(doc, doc->fileName, true);
  if (!ediHas(doc, EDI_STATE_MODIFIED)) return 1;
  if (EdiIsFileReadOnly(doc->fileName)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  return ediWriteFile(doc, doc->fileName, true);
}

int WINAPI EdiFileSaveAs(EdiDoc* doc, LPCSTR path, int rename) {
  if (!doc || !path || !*path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (lstrlenA(path) >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return 0;
  }
  // Only a write of the document's own file makes it saved: a copy written elsewhere (no rename,
  // or a locked document) leaves it modified with its undo list.
  bool take = rename && !ediHas(doc, EDI_STATE_LOCKED);
  bool own = take || lstrcmpiA(path, doc->fileName) == 0;
  if (!ediWriteFile(doc, path, false)) return 0;
  if (take) lstrcpynA(doc->fileName, path, MAX_PATH);
  if (own) {
    ediFreeUndo(doc);
    markSaved(doc);
  }
  return 1;
}

int WINAPI EdiDoWriteFileOut(BasOutFile* out, EdiDoc* doc) {
  if (!out || !doc) return 0;
  int ok = 1;
  if (ediHas(doc, EDI_STATE_BINARY)) {
    for (const EdiLine* n = doc->head.next; n && ok; n = n->next) {
      BYTE bytes[16];
      DWORD count = 0;
      for (int i = 0; i < 16; i++) {
        int col = ediHexDigitCol(i);
        if (col + 1 >= n->length || n->text[col] == ' ') break;
        int hi = ediHexValue(n->text[col]), lo = ediHexValue(n->text[col + 1]);
        bytes[count++] = static_cast<BYTE>((hi < 0 ? 0 : hi) * 16 + (lo < 0 ? 0 : lo));
      }
      ok = putAll(out, bytes, count);
    }
    return ok;
  }
  if (doc->lineEnds == 0) doc->lineEnds = EDI_EOL_CRLF;
  DWORD ends = doc->lineEnds;
  const char* eol = (ends & EDI_EOL_CRLF) ? "\r\n" : (ends & EDI_EOL_LF) ? "\n" : (ends & EDI_EOL_LFCR) ? "\n\r" : "\r\r";
  DWORD eolLength = eol[1] ? 2 : 1;
  for (const EdiLine* n = doc->head.next; n && ok; n = n->next) {
    ok = putAll(out, n->text, n->length);
    // A piece of a longer line runs on into the next line (the last line always ends).
    if (ok && (!(n->flags & EDI_LINE_JOINED) || !n->next)) ok = putAll(out, eol, eolLength);
  }
  return ok;
}

int WINAPI EdiIsFileReadOnly(LPCSTR path) {
  if (!path) return 0;
  DWORD attrs = GetFileAttributesA(path);
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY) ? 1 : 0;
}

LONGLONG WINAPI EdiGetFileMtime(EdiDoc* doc) {
  EdiFileStamp stamp;
  return doc && readStamp(doc->fileName, &stamp) ? secondsSince1970(stamp.written) : 0;
}

// The permission word as the C library's stat gives it on Windows: file or folder, readable by
// everyone, writable unless read-only (folders searchable).
DWORD WINAPI EdiGetFileMode(EdiDoc* doc) {
  if (!doc) return 0;
  DWORD attrs = GetFileAttributesA(doc->fileName);
  if (attrs == INVALID_FILE_ATTRIBUTES) return 0;
  DWORD mode = (attrs & FILE_ATTRIBUTE_DIRECTORY) ? 0040000 | 0111 : 0100000;
  mode |= 0444;
  if (!(attrs & FILE_ATTRIBUTE_READONLY)) mode |= 0222;
  return mode;
}

// The whole seconds alone would miss a change made within the second the file was read or
// saved, so the full time and the size are compared as well.  A time in fileTime that the owner
// stored itself takes the file's present full time and size with it.  A change within the second
// answers 0 once and is then recorded, as a changed permission word is; another second stays out
// of step until the owner records it (or the file is read or saved again).
int WINAPI EdiIsFileInSync(EdiDoc* doc) {
  if (!doc) return 0;
  EdiFileStamp now;
  if (!readStamp(doc->fileName, &now)) return -1;
  LONGLONG t = secondsSince1970(now.written);
  if (t == 0) return -1;
  DWORD mode = EdiGetFileMode(doc);
  if (mode != doc->fileMode) {
    doc->fileMode = mode;
    return 0;
  }
  EdiFileStamp* seen = ediStamp(doc);
  if (seen->seconds != doc->fileTime) {
    seen->written = now.written;
    seen->size = now.size;
    seen->seconds = doc->fileTime;
  }
  if (t != doc->fileTime) return 0;
  if (now.written != seen->written || now.size != seen->size) {
    seen->written = now.written;
    seen->size = now.size;
    return 0;
  }
  return 1;
}

int WINAPI EdiIsFileChanged(EdiDoc* doc) { return doc && ediHas(doc, EDI_STATE_MODIFIED) ? 1 : 0; }
int WINAPI EdiIsFileBinary(EdiDoc* doc) { return doc && ediHas(doc, EDI_STATE_BINARY) ? 1 : 0; }
int WINAPI EdiIsFileNoedit(EdiDoc* doc) { return doc && ediHas(doc, EDI_STATE_NOEDIT) ? 1 : 0; }
int WINAPI EdiIsFileLocked(EdiDoc* doc) { return doc && ediHas(doc, EDI_STATE_LOCKED) ? 1 : 0; }
DWORD WINAPI EdiGetOpenFlags(EdiDoc* doc) { return doc ? doc->openFlags : 0; }

DWORD WINAPI EdiGetFileFlags(EdiDoc* doc) {
  if (!doc) return 0;
  DWORD s = ediState(doc).load();
  if (s & EDI_STATE_C) return EDI_OPEN_C;
  if (s & EDI_STATE_CPP) return EDI_OPEN_CPP;
  if (s & EDI_STATE_LANGUAGE) return EDI_OPEN_MODULE;
  if (s & EDI_STATE_LISTING) return EDI_OPEN_LISTING;
  if (s & EDI_STATE_ASM) return EDI_OPEN_ASM;
  if (s & EDI_STATE_NSIS) return EDI_OPEN_NSIS;
  return 0;
}

void WINAPI EdiLockFile(EdiDoc* doc, int lock) {
  if (!doc) return;
  std::atomic_ref<DWORD> state = ediState(doc);
  DWORD old = state.load(), next;
  if (lock) {
    do {
      if (old & EDI_STATE_LOCKED) return;
      next = (old | EDI_STATE_LOCKED | EDI_STATE_NOEDIT) & ~EDI_STATE_WAS_NOEDIT;
      if (old & EDI_STATE_NOEDIT) next |= EDI_STATE_WAS_NOEDIT;
    } while (!state.compare_exchange_weak(old, next));
    ediPostStatus(doc, 2, "LOCK");
  } else {
    do {
      if (!(old & EDI_STATE_LOCKED)) return;
      next = old & ~(EDI_STATE_LOCKED | EDI_STATE_WAS_NOEDIT);
      if (!(old & EDI_STATE_WAS_NOEDIT)) next &= ~EDI_STATE_NOEDIT;
    } while (!state.compare_exchange_weak(old, next));
    // Posted like the lock's text; the field then tells whether the text was changed before.
    ediPostStatus(doc, 2, (next & EDI_STATE_MODIFIED) ? "MOD" : "");
  }
}

}  // extern "C"
