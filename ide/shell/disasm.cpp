// The listings of machine code and data: the text of a loaded module's export, a hex dump of an
// exported data object and the code of a memory copy, written to a file in the temp folder and
// opened in a read-only tab.  Instructions are decoded by x86dis.cpp; here they get their
// addresses, bytes, export names and argument notes.  Every byte listed is read only inside the
// range asked for and only while it is readable memory.
#include "ide.h"
#include "services.h"
#include "modfile.h"
#include "modtable.h"
#include "x86dis.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

const char kFaultText[] = "\n\nInvalid instruction: Exception\n";

// The undecorated name of the export at an address (indirect: at the address stored there).
int lookupName(void*, uint32_t address, int indirect, char* out, int outSize) {
  if (indirect) {
    if (!ideMemReadable((const void*)(uintptr_t)address, 4)) return 0;
    address = *(const uint32_t*)(uintptr_t)address;
  }
  LPCSTR name = disasmNameOf(address);
  if (!name) return 0;
  DWORD argBytes = 0;
  linkSplitDecoratedName(name, out, (DWORD)outSize, &argBytes);
  return out[0] != 0;
}

// How many bytes from start, at most length, are readable memory.
DWORD readableSpan(const BYTE* start, DWORD length) {
  const DWORD page = 4096;
  DWORD done = 0;
  IdeMemCache cache;
  while (done < length) {
    DWORD toPage = page - (DWORD)(((ULONG_PTR)start + done) % page);
    DWORD step = toPage < length - done ? toPage : length - done;
    if (!cache.readable(start + done, step)) break;
    done += step;
  }
  return done;
}

// A listing's text, written in pieces of up to 64 KB.
struct Writer {
  HANDLE file;
  char buffer[65536];
  DWORD used = 0;
  bool failed = false;
  void flush() {
    DWORD written = 0;
    if (used && (!WriteFile(file, buffer, used, &written, NULL) || written != used)) failed = true;
    used = 0;
  }
  void put(const char* text, DWORD n) {
    if (used + n > sizeof buffer) flush();
    if (n > sizeof buffer) {
      DWORD written = 0;
      if (!WriteFile(file, text, n, &written, NULL) || written != n) failed = true;
      return;
    }
    std::memcpy(buffer + used, text, n);
    used += n;
  }
  void put(const char* text) { put(text, (DWORD)std::strlen(text)); }
  void printf(const char* format, ...) {
    char piece[1025];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(piece, sizeof piece, format, args);
    va_end(args);
    if (n < 0) return;
    put(piece, (DWORD)(n < (int)sizeof piece ? n : (int)sizeof piece - 1));
  }
};

const char kHexDigits[] = "0123456789ABCDEF";

void dumpData(Writer& w, const BYTE* start, DWORD count, LONG bias) {
  for (DWORD line = 0; line < count; line += 16) {
    DWORD n = count - line < 16 ? count - line : 16;
    char text[128];
    int at = std::snprintf(text, sizeof text, "\n %08lXh:", (unsigned long)((ULONG_PTR)(start + line) + bias));
    for (DWORD i = 0; i < 16; i++) {
      if (i < n) {
        text[at++] = ' ';
        text[at++] = kHexDigits[start[line + i] >> 4];
        text[at++] = kHexDigits[start[line + i] & 15];
      } else {
        std::memcpy(text + at, "   ", 3);
        at += 3;
      }
    }
    std::memcpy(text + at, " : ", 3);
    at += 3;
    for (DWORD i = 0; i < n; i++) {
      BYTE c = start[line + i];
      bool shown = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      text[at++] = shown ? (char)c : '.';
    }
    w.put(text, (DWORD)at);
  }
  w.put("\n");
}

// The code lines; false when the code ran off readable memory.
bool listCode(Writer& w, SymTextBuf* b, const BYTE* start, DWORD length, DWORD readable, LONG bias) {
  X86Dis d;
  x86Init(&d, start, readable, bias);
  d.lookup = &lookupName;
  d.nameIndirect = b->exportRow != nullptr;
  d.frameSize = b->frameSize;
  const BYTE* end = start + length;
  while (d.pos < end) {
    const BYTE* at = d.pos;
    int r = x86Decode(&d);
    if (r < 0 && readable < length) return false;  // the rest is not readable memory
    char text[256];
    int n;
    if (r > 0) {
      n = d.length;
      std::memcpy(text, d.text, (size_t)n + 1);
    } else {
      n = std::snprintf(text, sizeof text, "db     %02Xh", *at);
      d.pos = at + 1;
    }
    b->frameSize = d.frameSize;
    b->lastDisp = d.lastDisp;
    int arg = r > 0 ? x86ArgNumber(&d, b->argBase) : 0;
    if (arg > 0) {
      while (n < 26) text[n++] = ' ';
      n += std::snprintf(text + n, sizeof text - (size_t)n, "; arg%d", arg);
    }
    char line[320];
    int k = std::snprintf(line, sizeof line, "\n %08lXh ", (unsigned long)((ULONG_PTR)at + bias));
    int bytesStart = k;
    for (const BYTE* p = at; p < d.pos && k < 200; p++) {
      line[k++] = kHexDigits[*p >> 4];
      line[k++] = kHexDigits[*p & 15];
    }
    while (k - bytesStart < 22) line[k++] = ' ';
    w.put(line, (DWORD)k);
    w.put(text, (DWORD)n);
  }
  return true;
}

// A public proc or subr begins with the entry that keeps a C caller's EBX, ESI and EDI and calls
// the body right behind it (push ebx; push esi; push edi; lea esi, [esp + 16] ... call body).
bool outsideEntry(const BYTE* start, DWORD readable) {
  static const BYTE head[] = {0x53, 0x56, 0x57, 0x8D, 0x74, 0x24, 0x10};
  static const BYTE call[] = {0xE8, 0x06, 0x00, 0x00, 0x00};
  return readable > VESK_OUTSIDE_ENTRY_BYTES && std::memcmp(start, head, sizeof head) == 0 &&
         std::memcmp(start + VESK_OUTSIDE_ENTRY_BYTES - 11, call, sizeof call) == 0;
}

}  // namespace

void disasmWriteFormatted(LPCSTR format, HANDLE file, ...) {
  char piece[1025];
  va_list args;
  va_start(args, file);
  int n = std::vsnprintf(piece, sizeof piece, format, args);
  va_end(args);
  if (n < 0) return;
  if (n > 1024) n = 1024;
  DWORD written = 0;
  WriteFile(file, piece, (DWORD)n, &written, NULL);
}

LPCSTR disasmNameOf(DWORD address) {
  LPCSTR found = nullptr;
  moduleTableLock();
  int count = moduleTableCount();
  for (int i = 0; i < count && !found; i++) {
    const ModuleTableEntry& m = moduleTable[i];
    for (LONG k = 0; k < m.entryCount && m.entries; k++)
      if (m.entries[k].address == address && m.entries[k].name) {
        found = m.entries[k].name;
        break;
      }
  }
  moduleTableUnlock();
  return found;
}

EdiDoc* disasmWriteListing(SymTextBuf* b, LPCSTR name, const BYTE* start, DWORD length, int isData, LONG bias) {
  if (!name || !*name) return nullptr;
  char path[MAX_PATH];
  ideGetTempDir(path);
  size_t folder = std::strlen(path);
  if (folder + std::strlen(name) + 2 > sizeof path) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    BasShowLastError();
    return nullptr;
  }
  if (folder && path[folder - 1] != '\\' && path[folder - 1] != '/') path[folder++] = ideHostSeparator();
  std::strcpy(path + folder, name);
  HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) {
    BasShowLastError();
    return nullptr;
  }
  // A range that would wrap around the address space ends at its top.
  if (start && (ULONG_PTR)start + length < (ULONG_PTR)start) length = (DWORD)(0 - (ULONG_PTR)start);
  SymTextBuf local;
  static char localText[4096];
  if (!b) {
    symInitBuffer(&local, nullptr, nullptr, localText, (int)sizeof localText, 4);
    b = &local;
  }
  HCURSOR cursor = SetCursor(LoadCursorA(NULL, IDC_WAIT));
  HANDLE pole = IDEMsgBarberPoleStart("Disassembling...");

  Writer* w = new Writer;
  w->file = file;
  DWORD readable = start ? readableSpan(start, length) : 0;
  bool whole = true;
  if (isData) {
    dumpData(*w, start, readable, bias);
    whole = readable == length;
  } else {
    if (b->text && b->capacity > 0) b->text[0] = 0;
    symPrintRoutine(b, 1);
    if (b->text) w->put(b->text);
    DWORD skip = 0;
    if (length > VESK_OUTSIDE_ENTRY_BYTES && outsideEntry(start, readable)) {
      // The entry is listed as it is, with no argument notes (its displacements are ESP's); the
      // body's frame and arguments are read from the body.
      LONG argBase = b->argBase, frameSize = b->frameSize;
      b->argBase = 0x40000000;
      whole = listCode(*w, b, start, VESK_OUTSIDE_ENTRY_BYTES, readable, bias);
      b->argBase = argBase;
      b->frameSize = frameSize;
      skip = VESK_OUTSIDE_ENTRY_BYTES;
    }
    if (whole) {
      if (readable > skip && start[skip] == 0x55) b->argBase = 8;
      whole = listCode(*w, b, start + skip, length - skip, readable - skip, bias);
    }
  }
  if (!whole) MsgPrintf(kFaultText);
  w->put("\n");
  w->flush();
  delete w;
  CloseHandle(file);
  IDEMsgBarberPoleStop(pole, "");
  SetCursor(cursor);

  if (EdiDoc* open = ideFindEditor(path)) ideCloseEditor(open, 0);
  EdiDoc* doc = ideOpenFile(path, 0, EDI_OPEN_LISTING);
  DeleteFileA(path);
  return doc;
}

EdiDoc* disasmOpenExport(ModuleTableEntry* module, VeskEntry* row) {
  if (!module || !row) return nullptr;
  static char text[4096];
  char name[MAX_PATH];
  const char* exportName = row->name ? row->name : row->exportName;
  if (!exportName) return nullptr;
  if (row->flags & VeskEntryData) {
    std::snprintf(name, sizeof name - 64, "Memory_Dump_%s", exportName);
  } else {
    char plain[MAX_PATH];
    DWORD argBytes = 0;
    linkSplitDecoratedName(exportName, plain, sizeof plain, &argBytes);
    std::snprintf(name, sizeof name - 64, "Machine_Code_%s", plain);
  }
  // The routine is looked up by the name its source gives it (the listing's name would find none).
  char plain[MAX_PATH];
  DWORD argBytes = 0;
  linkSplitDecoratedName(exportName, plain, sizeof plain, &argBytes);
  SymTextBuf b;
  symInitBuffer(&b, module, plain, text, (int)sizeof text, 4);
  b.exportRow = row;
  symLocate(&b);
  // A row that begins in its module's section ends there at the latest (a damaged length).
  const BYTE* start = (const BYTE*)(ULONG_PTR)row->address;
  DWORD length = row->length;
  const BYTE* low = (row->flags & VeskEntryData) ? module->dataStart : module->codeStart;
  const BYTE* high = (row->flags & VeskEntryData) ? module->dataEnd : module->codeEnd;
  if (low && high > low && start >= low && start < high && length > (DWORD)(high - start)) {
    length = (DWORD)(high - start);
    MsgPrintf("\nThe export \"%s\" runs past the end of its module's section: listed up to there.\n", exportName);
  }
  return disasmWriteListing(&b, name, start, length, row->flags & VeskEntryData, 0);
}
