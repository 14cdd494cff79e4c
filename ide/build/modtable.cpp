// The module table (see modtable.h).
#include "modtable.h"
#include "services.h"

#include <durel.h>
#include <orbin.h>
#include <vesk_shared.h>
#include <vesk_symtab.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "../../rtl/include/rtl_exports.h"
#include "../../rtl/include/rtl_types.h"
#include "modfile.h"
#include "project.h"

ModuleTableEntry moduleTable[MODULE_TABLE_SIZE];
ModuleTableEntry moduleQuerySlot;

namespace {

int gNext = 0;  // entries in use
CRITICAL_SECTION gLock;
bool gLockMade = false;
HWND gMainWindow = NULL;
DWORD gMainThread = 0;
std::vector<std::string> gLoading;  // module files being loaded by the recursion (cycle guard)
thread_local int tLockDepth = 0;    // how often this thread holds the lock
void (*gSyncHook)(int point) = nullptr;

void syncPoint(int point) {
  if (void (*hook)(int) = gSyncHook) hook(point);
}

struct Locked {
  Locked() { moduleTableLock(); }
  ~Locked() { moduleTableUnlock(); }
};

const char* fileNameOf(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; p++)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  return name;
}

bool sameFileName(const char* a, const char* b) { return lstrcmpiA(fileNameOf(a), fileNameOf(b)) == 0; }

// Full paths are the same without regard to case, '/' and '\\' both separating.
bool samePath(const char* a, const char* b) {
  std::string x = a, y = b;
  for (char& ch : x)
    if (ch == '/') ch = '\\';
  for (char& ch : y)
    if (ch == '/') ch = '\\';
  return lstrcmpiA(x.c_str(), y.c_str()) == 0;
}

// ---- a module file read from disk --------------------------------------------------------------
// Every header field, RVA and size is checked against the file before it is used: a damaged
// file reads as "no such section" or fails, never as a fault.
struct PeRead {
  std::vector<BYTE> b;
  DWORD pe = 0, sections = 0, table = 0;

  bool fits(DWORD at, DWORD n) const { return at <= b.size() && b.size() - at >= n; }
  DWORD u32(DWORD at) const {
    DWORD v = 0;
    if (fits(at, 4)) std::memcpy(&v, &b[at], 4);
    return v;
  }
  WORD u16(DWORD at) const {
    WORD v = 0;
    if (fits(at, 2)) std::memcpy(&v, &b[at], 2);
    return v;
  }
  bool load(LPCSTR path) {
    DWORD size = 0;
    LPSTR block = nullptr;
    if (BasReadFileIn(path, &size, &block) != 0 || !block) return false;
    b.assign((BYTE*)block, (BYTE*)block + size);
    BasFree(block);
    if (!fits(0, 64) || b[0] != 'M' || b[1] != 'Z') return false;
    pe = u32(0x3C);
    if (!fits(pe, 24 + 96 + 16 * 8) || std::memcmp(&b[pe], "PE\0\0", 4) != 0) return false;
    sections = u16(pe + 6);
    table = pe + 24 + u16(pe + 20);
    return sections <= 96 && fits(table, 40 * sections);
  }
  // A module mapped as an image in this process, read as a file whose raw data lies at the
  // sections' RVAs; sections that cannot be read are left out.
  bool loadImage(HMODULE h) {
    const BYTE* m = (const BYTE*)h;
    DWORD at = 0, headers = 0, image = 0;
    std::memcpy(&at, m + 0x3C, 4);
    if (at > 0x1000 - (24 + 96 + 16 * 8) || std::memcmp(m + at, "PE\0\0", 4) != 0) return false;
    std::memcpy(&image, m + at + 24 + 56, 4);
    std::memcpy(&headers, m + at + 24 + 60, 4);
    if (headers < at + 24 + 96 + 16 * 8 || headers > image || image > (256u << 20)) return false;
    b.assign(m, m + headers);
    b.resize(image, 0);
    pe = at;
    sections = u16(pe + 6);
    table = pe + 24 + u16(pe + 20);
    if (sections > 96 || !fits(table, 40 * sections) || table + 40 * sections > headers) return false;
    for (DWORD i = 0; i < sections; i++) {
      DWORD t = table + 40 * i, va = u32(t + 12), size = u32(t + 8) ? u32(t + 8) : u32(t + 16);
      DWORD n = (u32(t + 36) & 0x40000000) && va >= headers && va < image ? std::min(size, image - va) : 0;
      if (n) std::memcpy(&b[va], m + va, n);
      std::memcpy(&b[t + 16], &n, 4);   // SizeOfRawData
      std::memcpy(&b[t + 20], &va, 4);  // PointerToRawData
    }
    return true;
  }
  DWORD timeStamp() const { return u32(pe + 8); }
  DWORD dirRva(int i) const { return u32(pe + 24 + 96 + 8 * i); }
  struct Sec {
    DWORD rva = 0, size = 0, raw = 0, rawSize = 0;
    bool found = false;
  };
  Sec section(const char* name) const {
    Sec s;
    for (DWORD i = 0; i < sections; i++) {
      DWORD t = table + 40 * i;
      if (std::strncmp((const char*)&b[t], name, 8) != 0) continue;
      s.size = u32(t + 8), s.rva = u32(t + 12), s.rawSize = u32(t + 16), s.raw = u32(t + 20);
      s.found = fits(s.raw, std::min(s.size, s.rawSize));
      return s;
    }
    return s;
  }
  // File offset of n bytes at an RVA; 0 when no section holds all of them.
  DWORD at(DWORD rva, DWORD n) const {
    for (DWORD i = 0; i < sections; i++) {
      DWORD t = table + 40 * i, va = u32(t + 12), raw = std::min(u32(t + 8), u32(t + 16));
      if (rva >= va && rva - va <= raw && raw - (rva - va) >= n && fits(u32(t + 20) + (rva - va), n))
        return u32(t + 20) + (rva - va);
    }
    return 0;
  }
  // A NUL-terminated text at an RVA; NULL when it does not end inside the file.
  const char* text(DWORD rva) const {
    DWORD off = at(rva, 1);
    if (!off) return nullptr;
    for (DWORD i = off; i < b.size(); i++)
      if (!b[i]) return (const char*)&b[off];
    return nullptr;
  }
  // The export directory's names: (name, ordinal + base); false when it is damaged or missing.
  // The exported names with their ordinals; with forwards, per name the "DLL.name" its row
  // forwards to ("" for a row of the module's own).
  bool exports(std::vector<std::pair<std::string, DWORD>>* out, std::vector<std::string>* forwards = nullptr) const {
    DWORD dir = dirRva(0), dirSize = u32(pe + 24 + 96 + 4);
    if (!dir) return false;
    DWORD d = at(dir, 40);
    if (!d) return false;
    DWORD base = u32(d + 16), functions = u32(d + 20), names = u32(d + 24);
    if (names > 0x10000 || functions > 0x10000) return false;
    DWORD namePtrs = names ? at(u32(d + 32), 4 * names) : 0, ordinals = names ? at(u32(d + 36), 2 * names) : 0;
    if (names && (!namePtrs || !ordinals)) return false;
    DWORD addresses = functions ? at(u32(d + 28), 4 * functions) : 0;
    for (DWORD i = 0; i < names; i++) {
      const char* n = text(u32(namePtrs + 4 * i));
      WORD o = u16(ordinals + 2 * i);
      if (!n || o >= functions) return false;
      out->push_back({n, o + base});
      if (forwards) {
        // A row whose address lies inside the export directory names its target instead.
        DWORD rva = addresses ? u32(addresses + 4 * o) : 0;
        const char* target = rva >= dir && rva - dir < dirSize ? text(rva) : nullptr;
        forwards->push_back(target ? target : "");
      }
    }
    return true;
  }
};

// Frees rows made here or by the build driver (names owned per row flag 0x8).
void freeRows(ModuleTableEntry* e) {
  if (e->entries)
    for (LONG i = 0; i < e->entryCount; i++)
      if (e->entries[i].flags & VeskEntryOwnsName) BasFree(e->entries[i].name);
  BasFree(e->entries);
  e->entries = nullptr;
  e->entryCount = 0;
}

ModuleTableEntry* findByFile(LPCSTR dll) {
  for (int i = 1; i < gNext; i++)
    if (moduleTable[i].path && sameFileName(moduleTable[i].path, dll)) return &moduleTable[i];
  return nullptr;
}

LONGLONG stampOf(const ModuleTableEntry* e) { return ((LONGLONG)e->stampHigh << 32) | e->stampLow; }

// 1 when the module file written at coffStamp (its COFF time stamp) may predate the last interface
// change of the used module u.  Both are whole seconds, and the stamp of a change is a second in
// which no module file was written after the change (moduleInterfaceStamp): a file of the
// stamp's second, or of one before, was written before the change.
bool olderThanInterface(DWORD coffStamp, const ModuleTableEntry* u) {
  LONGLONG stamp = stampOf(u);
  return stamp != 0 && stamp >= (LONGLONG)coffStamp;
}

// 1 when a module file in the folder of dll, other than dll, uses it (imports it) and was
// written in the second `now` or later.
bool usedByFileOf(LPCSTR dll, LONGLONG now) {
  std::string path = dll;
  size_t cut = path.find_last_of("\\/");
  std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
  WIN32_FIND_DATAA fd;
  HANDLE find = FindFirstFileA((folder + "*.dll").c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return false;
  bool found = false;
  do {
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (lstrcmpiA(fd.cFileName, fileNameOf(dll)) == 0) continue;
    DWORD stamp = 0, count = 0;
    LPSTR names = nullptr;
    if (linkReadStampAndImports((folder + fd.cFileName).c_str(), &stamp, &names, &count) && (LONGLONG)stamp >= now) {
      const char* p = names;
      for (DWORD k = 0; p && k < count && !found; p += std::strlen(p) + 1, k++) found = sameFileName(p, dll);
    }
    BasFree(names);
  } while (!found && FindNextFileA(find, &fd));
  FindClose(find);
  return found;
}

bool contains(ModuleTableEntry* holder, ModuleTableEntry* e) {
  for (LONG k = 0; holder->modules && k < holder->moduleCount; k++)
    if (holder->modules[k] == e) return true;
  return false;
}

int hiddenValue(VeskSymbNode* list, const char* name, int none) {
  int v = 0;
  return list && VeskSymbGetHiddenSymbolConst(list, name, &v) ? v : none;
}

int unmapForWriter(ModuleTableEntry* entry) { return moduleUnmap(&moduleQuerySlot) && moduleUnmap(entry); }

// "Failed to load module", with what the two errors of a damaged file mean.
void printLoadFailure(LPCSTR path, DWORD error, bool noHeaders = false) {
  MsgPrintf("\nFailed to load module %s [%d]", path, (int)error);
  if (error == ERROR_FILE_CORRUPT && noHeaders)
    MsgPrintf(": the file is damaged, or it is no module file of this system (it has no PE headers). Module must "
              "be recompiled.");
  else if (error == ERROR_FILE_CORRUPT)
    MsgPrintf(": the file is damaged (its checksum does not match). Module must be recompiled.");
  else if (error == ERROR_BAD_EXE_FORMAT)
    MsgPrintf(": not a valid module file. Module must be recompiled.");
}

}  // namespace

// ---- lock ------------------------------------------------------------------------------------------
void moduleTableLock(void) {
  if (!gLockMade) {
    InitializeCriticalSection(&gLock);
    gLockMade = true;
  }
  if (tLockDepth == 0) syncPoint(ModuleSyncLockWanted);
  EnterCriticalSection(&gLock);
  tLockDepth++;
}

void moduleTableUnlock(void) {
  tLockDepth--;
  LeaveCriticalSection(&gLock);
}

int moduleTableLockDepth(void) { return tLockDepth; }

void moduleSetSyncHook(void (*hook)(int point)) { gSyncHook = hook; }

int moduleTableCount(void) { return gNext; }

void moduleSetMainWindow(HWND window) {
  gMainWindow = window;
  gMainThread = GetCurrentThreadId();
}

LONGLONG moduleInterfaceStamp(LPCSTR dll, LONGLONG now, int* waitForNextSecond) {
  // Every module that uses it and was written before the change is of an earlier second: the
  // second before this one tells them from every module written after the change, at once.
  *waitForNextSecond = usedByFileOf(dll, now) ? 1 : 0;
  return *waitForNextSecond ? now : now - 1;
}

ULONGLONG moduleFileTime(LPCSTR path) {
  WIN32_FILE_ATTRIBUTE_DATA a;
  if (!path || !GetFileAttributesExA(path, GetFileExInfoStandard, &a)) return 0;
  return ((ULONGLONG)a.ftLastWriteTime.dwHighDateTime << 32) | a.ftLastWriteTime.dwLowDateTime;
}

// ---- the run-time library ------------------------------------------------------------------------
int moduleLoadRuntime(ModuleTableEntry** out) {
  Locked lock;
  moduleTableLock();  // the lock exists before anyone else takes it
  moduleTableUnlock();
  if (gMainThread == 0) gMainThread = GetCurrentThreadId();
  linkServices.unmapModule = unmapForWriter;
  linkServices.readDllExports = moduleReadDllExports;
  linkServices.findSource = [](ModuleTableEntry* e, char* source, DWORD* bld) {
    return e && e->path ? projectFindSourceOfDll(e->path, source, bld) : 0;
  };
  linkServices.ensureReleaseDir = projectEnsureReleaseDir;
  linkServices.exePath = projectExePath;
  if (gNext > 0) {
    if (out) *out = &moduleTable[0];
    return 1;
  }
  HMODULE h = LoadLibraryA("ZqRTL.DLL");
  if (!h) return 0;
  ModuleTableEntry* e = &moduleTable[0];
  std::memset(e, 0, sizeof *e);
  // The import rows of compiled modules are named from this path: it names the library the way
  // modules import it, in the folder it was found in.
  char found[MAX_PATH];
  DWORD n = GetModuleFileNameA(h, found, MAX_PATH);
  std::string path = n && n < MAX_PATH ? std::string(found, n) : std::string();
  size_t cut = path.find_last_of("\\/");
  path = (cut == std::string::npos ? std::string() : path.substr(0, cut + 1)) + "ZqRTL.dll";
  e->path = BasAllocAsciiString(path.c_str());
  e->modules = (ModuleTableEntry**)BasClearAlloc(sizeof(ModuleTableEntry*), TRUE);
  if (!e->path || !e->modules) return 0;
  e->modules[0] = e;
  e->handle = h;
  unsigned count = 0;
  const RtlExport* table = ZqRtlExportTable(&count);
  e->entries = (VeskEntry*)BasClearAlloc(sizeof(VeskEntry) * (count ? count : 1), TRUE);
  if (!e->entries) return 0;
  for (unsigned i = 0; i < count; i++) {
    VeskEntry& r = e->entries[i];
    r.ordinal = table[i].ordinal;
    r.exportName = r.name = (char*)table[i].name;  // "_Sin@12" for the math exports
    r.address = (DWORD)(ULONG_PTR)table[i].address;
    r.flags = table[i].kind == RtlExportData ? VeskEntryData : 0;
  }
  e->entryCount = (LONG)count;
  e->state = ModuleLoaded;
  e->flags = ModuleRuntime;
  gNext = 1;
  if (!VeskInit(0, e->modules)) return 0;  // entry 0's symbols become the built-in list
  for (unsigned i = 0; i < count; i++) {
    char plain[512];
    DWORD bytes;
    linkSplitDecoratedName(e->entries[i].exportName, plain, sizeof plain, &bytes);
    int isPublic = 0;
    e->entries[i].length = VeskSymbGetLength(e->symbols, plain, &isPublic);
    if (isPublic) e->entries[i].flags |= VeskEntryPublic;
  }
  if (out) *out = e;
  return 1;
}

// ---- reading module files ------------------------------------------------------------------------
namespace {

// Every row's length and public flag from the symbol of the row's plain name, in one walk of
// the symbol list: the rows are looked up by name, and each name is resolved at its first
// symbol (VeskSymbGetLength from there on finds what it would find from the list's head).
void fillRowLengths(ModuleTableEntry* e) {
  LONG n = e->entryCount;
  std::vector<std::string> plain((size_t)std::max<LONG>(n, 0));
  for (LONG i = 0; i < n; i++) {
    char text[512];
    DWORD bytes;
    linkSplitDecoratedName(e->entries[i].exportName, text, sizeof text, &bytes);
    plain[(size_t)i] = text;
    e->entries[i].length = 0;
  }
  if (!e->symbols) return;
  // The rows of each plain name, chained in row order.
  std::unordered_map<std::string_view, LONG> firstRow;
  std::vector<LONG> nextRow(plain.size(), -1);
  firstRow.reserve(plain.size());
  for (LONG i = n - 1; i >= 0; i--) {
    auto [at, fresh] = firstRow.emplace(plain[(size_t)i], i);
    if (!fresh) {
      nextRow[(size_t)i] = at->second;
      at->second = i;
    }
  }
  for (VeskSymbNode* s = e->symbols; s && !firstRow.empty(); s = s->next) {
    if (!s->name) continue;
    auto at = firstRow.find(s->name);
    if (at == firstRow.end()) continue;
    LONG row = at->second;
    firstRow.erase(at);
    int isPublic = 0;
    unsigned length = VeskSymbGetLength(s, plain[(size_t)row].c_str(), &isPublic);
    for (; row >= 0; row = nextRow[(size_t)row]) {
      e->entries[row].length = length;
      if (isPublic) e->entries[row].flags |= VeskEntryPublic;
    }
  }
}

}  // namespace

int moduleReadFile(ModuleTableEntry* e) {
  PeRead f;
  std::vector<std::pair<std::string, DWORD>> names;
  std::vector<std::string> forwards;
  if (!e->path || !e->handle || !f.load(e->path) || !f.exports(&names, &forwards)) return 0;
  BYTE* base = (BYTE*)e->handle;
  e->sourceFlags = f.section(".zqsrc").found ? 1 : 0;
  PeRead::Sec data = f.section(".data"), text = f.section(".text"), symtab = f.section(".symtab");
  e->dataStart = base + data.rva, e->dataEnd = e->dataStart + data.size;
  e->codeStart = base + text.rva, e->codeEnd = e->codeStart + text.size;
  if (symtab.found) {
    if (symtab.size > symtab.rawSize) return 0;
    if (!VeskSymbReadSymbols(&f.b[symtab.raw], symtab.size, (DWORD)e->moduleCount, e->modules)) return 0;
  }
  // Rows and their export names in one block; the second name copy is the row's own.
  size_t textBytes = 0;
  for (auto& n : names) textBytes += n.first.size() + 1;
  size_t rowBytes = sizeof(VeskEntry) * std::max<size_t>(names.size(), 1);
  BYTE* block = (BYTE*)BasClearAlloc((DWORD)(rowBytes + textBytes), TRUE);
  if (!block) return 0;
  freeRows(e);
  e->entries = (VeskEntry*)block;
  char* place = (char*)block + rowBytes;
  int ok = 1;
  for (size_t i = 0; i < names.size(); i++) {
    VeskEntry& r = e->entries[i];
    std::memcpy(place, names[i].first.c_str(), names[i].first.size() + 1);
    r.exportName = place;
    place += names[i].first.size() + 1;
    r.ordinal = names[i].second;
    r.name = BasAllocAsciiString(r.exportName);
    r.flags = r.name ? VeskEntryOwnsName : 0;
    r.address = (DWORD)(ULONG_PTR)GetProcAddress(e->handle, r.exportName);
    e->entryCount = (LONG)i + 1;
    if (!r.address) {
      const std::string& to = forwards[i];
      size_t dot = to.find('.');
      if (dot != std::string::npos)
        MsgPrintf("\nError resolving %hs:%s", to.substr(0, dot).c_str(), to.substr(dot + 1).c_str());
      else
        MsgPrintf("\nError resolving %hs", r.exportName);
      ok = 0;
      continue;
    }
    if ((BYTE*)(ULONG_PTR)r.address >= e->dataStart && (BYTE*)(ULONG_PTR)r.address < e->dataEnd)
      r.flags |= VeskEntryData;
  }
  fillRowLengths(e);
  return ok;
}

int moduleReadDllExports(VeskEntry** rows, LONG* count, LPCSTR dll) {
  *rows = nullptr;
  *count = 0;
  HMODULE h = LoadLibraryExA(dll, NULL, LOAD_LIBRARY_AS_DATAFILE);
  if (!h) return 0;
  // A DLL the process has mapped as an image already (a system DLL, one a loaded module uses) is
  // read where it lies; any other from its file.
  PeRead f;
  bool read;
  if (GetModuleHandleA(dll) == h) {
    read = f.loadImage(h);
  } else {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(h, path, MAX_PATH);
    read = n && n < MAX_PATH && f.load(path);
  }
  std::vector<std::pair<std::string, DWORD>> names;
  if (!read || !f.exports(&names)) {
    FreeLibrary(h);
    return 0;
  }
  BYTE* base = (BYTE*)h;
  PeRead::Sec data = f.section(".data"), text = f.section(".text");
  size_t textBytes = 0;
  for (auto& x : names) textBytes += x.first.size() + 1;
  size_t rowBytes = sizeof(VeskEntry) * std::max<size_t>(names.size(), 1);
  BYTE* block = (BYTE*)BasClearAlloc((DWORD)(rowBytes + textBytes), TRUE);
  if (!block) {
    FreeLibrary(h);
    return 0;
  }
  VeskEntry* r = (VeskEntry*)block;
  char* place = (char*)block + rowBytes;
  for (size_t i = 0; i < names.size(); i++) {
    std::memcpy(place, names[i].first.c_str(), names[i].first.size() + 1);
    r[i].exportName = r[i].name = place;  // both live in the block
    place += names[i].first.size() + 1;
    r[i].ordinal = names[i].second;
    FARPROC p = GetProcAddress(h, r[i].exportName);
    if (!p) {
      MsgPrintf("\nError: GetProcAddress %hs [%d]", r[i].exportName, (int)GetLastError());
      BasFree(block);
      FreeLibrary(h);
      return 0;
    }
    r[i].address = (DWORD)(ULONG_PTR)p;
    if (data.found && (BYTE*)p >= base + data.rva && (BYTE*)p < base + data.rva + data.size) r[i].flags |= VeskEntryData;
  }
  // Length: up to the next higher export, the highest one to the end of .text.
  std::vector<DWORD> addresses;
  for (size_t i = 0; i < names.size(); i++) addresses.push_back(r[i].address);
  std::sort(addresses.begin(), addresses.end());
  DWORD textEnd = (DWORD)(ULONG_PTR)(base + text.rva + text.size);
  for (size_t i = 0; i < names.size(); i++) {
    auto above = std::upper_bound(addresses.begin(), addresses.end(), r[i].address);
    DWORD end = above != addresses.end() ? *above : textEnd;
    r[i].length = end > r[i].address ? end - r[i].address : 0;
  }
  FreeLibrary(h);
  *rows = r;
  *count = (LONG)names.size();
  return 1;
}

int moduleIsCompatible(ModuleTableEntry* e) {
  VeskSymbNode* rtl = moduleTable[0].symbols;
  return hiddenValue(e->symbols, "___QVCONSTR", 16) == hiddenValue(rtl, "___QVCONSTR", 16) &&
         hiddenValue(e->symbols, "___BIGWSUPPORT", 0) == hiddenValue(rtl, "___BIGWSUPPORT", 0);
}

int moduleLoadLibrary(ModuleTableEntry* e) {
  HMODULE h = LoadLibraryA(e->path);
  if (!h) {
    printLoadFailure(e->path, GetLastError());
    return 0;
  }
  e->handle = h;
  if (!moduleReadFile(e)) {
    moduleUnmap(e);
    freeRows(e);
    VeskSymbFreeSymbols(e);
    MsgPrintf("\nError reading module \"%s\" symbol table", e->path);
    return 0;
  }
  e->state = ModuleLoaded;
  return 1;
}

// ---- loading ---------------------------------------------------------------------------------------
ModuleTableEntry* moduleLoad(LPCSTR path) {
  Locked lock;
  return moduleLoadEntry(path);
}

ModuleTableEntry* moduleLoadEntry(LPCSTR path) {
  Locked lock;
  if (gNext == 0) return nullptr;  // no run-time library
  char dll[MAX_PATH];
  projectModuleDllPath(path, dll);
  if (ModuleTableEntry* e = findByFile(dll)) return e;
  if (gNext >= MODULE_TABLE_SIZE) {
    MsgPrintf("\nError: Too many loaded modules.");
    return nullptr;
  }
  for (const std::string& l : gLoading)
    if (samePath(l.c_str(), dll)) return nullptr;  // a module that uses itself through others
  LPSTR names = nullptr;
  DWORD nameCount = 0;
  ULONGLONG coff = 0;
  if (GetFileAttributesA(dll) == INVALID_FILE_ATTRIBUTES) return nullptr;
  // A file that is not as it was written is refused before anything of it is read or mapped (a
  // file without a checksum, from an earlier build, still loads).
  if (linkCheckModuleFile(dll) == LinkFileDamaged) {
    printLoadFailure(dll, ERROR_FILE_CORRUPT, !linkIsPeFile(dll));
    return nullptr;
  }
  int uses = linkReadModuleUses(dll, &names, &nameCount, &coff);
  if (uses <= 0 || (DWORD)uses > nameCount || uses > MODULE_TABLE_SIZE) {
    // A file in the module's place that cannot be read as one is named, not passed over: another
    // program's DLL has no symbol table at all.
    if (!linkIsModuleFile(dll))
      MsgPrintf("\nERROR: \"%s\" is not a module file of this system: it has no symbol table. Module must be "
                "recompiled.", dll);
    else
      MsgPrintf("\nError reading module \"%s\" symbol table. Module must be recompiled.", dll);
    BasFree(names);
    return nullptr;
  }
  std::vector<std::string> used;
  for (const char* p = names; p && used.size() < (size_t)uses; p += std::strlen(p) + 1) used.push_back(p);
  BasFree(names);
  // Position 0 is the run-time library; the others are loaded first, by recursion.
  std::vector<std::string> usedPaths;
  gLoading.push_back(dll);
  bool ok = true;
  for (size_t k = 1; k < used.size() && ok; k++) {
    ModuleTableEntry* u = moduleLoadEntry(used[k].c_str());
    if (!u) ok = false;
    else usedPaths.push_back(u->path);
  }
  gLoading.pop_back();
  if (!ok || gNext >= MODULE_TABLE_SIZE) {
    if (ok) MsgPrintf("\nError: Too many loaded modules.");
    return nullptr;
  }
  ModuleTableEntry* e = &moduleTable[gNext];
  std::memset(e, 0, sizeof *e);
  e->modules = (ModuleTableEntry**)BasClearAlloc(sizeof(ModuleTableEntry*) * (uses + 1), TRUE);
  e->path = BasAllocAsciiString(dll);
  if (!e->modules || !e->path) {
    BasFree(e->modules), BasFree(e->path);
    std::memset(e, 0, sizeof *e);
    return nullptr;
  }
  e->moduleCount = uses;
  e->modules[0] = &moduleTable[0];
  for (size_t k = 0; k < usedPaths.size(); k++) e->modules[k + 1] = findByFile(usedPaths[k].c_str());
  e->modules[uses] = e;
  if (!moduleLoadLibrary(e)) {
    BasFree(e->modules), BasFree(e->path);
    std::memset(e, 0, sizeof *e);
    return nullptr;
  }
  gNext++;
  if (!moduleIsCompatible(e)) {
    e->state = ModuleNotUsable;
    MsgPrintf("\nERROR: Incompatible module %s. Module must be recompiled.", e->path);
    return e;
  }
  for (LONG k = 1; k < uses; k++)
    if (e->modules[k]->state == ModuleNotUsable || e->modules[k]->state == ModuleUsedStale) e->state = ModuleUsedStale;
  for (LONG k = 1; k < uses; k++)
    if (olderThanInterface((DWORD)coff, e->modules[k])) e->state = ModuleNotUsable;
  return e;
}

int moduleLoadUsed(EdiDoc* source, const SyntUse* uses, ModuleTableEntry** out) {
  *out = nullptr;
  EdiDoc* user = (EdiDoc*)(ULONG_PTR)EdiGetParam(source);
  LPCSTR file = EdiGetFileName(user ? user : source);
  if (!file) return 0;
  char dll[MAX_PATH];
  projectModuleDllPath(file, dll);
  // The previous entry gives the previous interface: one in the table stays as it is (an attempt
  // before a restart made it, or it was mapped while its file was good); a file is mapped for it
  // only when it is as it was written, so that nothing of a damaged file, or of one without a
  // checksum, runs before it is rebuilt.
  ModuleTableEntry* prev = moduleFindByName(dll);
  if (!prev && linkCheckModuleFile(dll) == LinkFileIntact) prev = moduleLoad(dll);
  std::string prevPath = prev ? prev->path : "";
  // The use list is newest first: load in source order.
  std::vector<const SyntUse*> order;
  for (const SyntUse* u = uses; u; u = u->next) order.insert(order.begin(), u);
  std::vector<std::string> usedPaths;
  for (const SyntUse* u : order) {
    ModuleTableEntry* e = moduleLoad(u->name);
    if (!e || samePath(e->path, dll)) {
      // A file that is there but cannot be loaded has been named with the reason just above.
      char used[MAX_PATH];
      bool named = projectModuleDllPath(u->name, used) != 0;
      if (!e && named && GetFileAttributesA(used) != INVALID_FILE_ATTRIBUTES)
        MsgPrintf("\n%s:%d:%d:  Module \"%s\" cannot be used", fileNameOf(file), (int)u->line + 1, (int)u->column + 1,
                  u->name);
      else if (!e && named)
        // Said with the file looked for: a file of that name elsewhere (beside the source) is
        // not the module.
        MsgPrintf("\n%s:%d:%d:  Module not found \"%s\" (no module file %s)", fileNameOf(file), (int)u->line + 1,
                  (int)u->column + 1, u->name, used);
      else
        MsgPrintf("\n%s:%d:%d:  Module not found \"%s\"", fileNameOf(file), (int)u->line + 1, (int)u->column + 1,
                  u->name);
      return 0;
    }
    usedPaths.push_back(e->path);
  }
  moduleTableLock();
  prev = prevPath.empty() ? nullptr : findByFile(prevPath.c_str());
  bool same = prev && prev->moduleCount == (LONG)usedPaths.size() + 1 && prev->modules[0] == &moduleTable[0];
  for (size_t k = 0; same && k < usedPaths.size(); k++) same = samePath(prev->modules[k + 1]->path, usedPaths[k].c_str());
  if (same) {
    *out = prev;
    moduleTableUnlock();
    return 1;
  }
  moduleTableUnlock();
  // The unload may go to the main thread: never with the lock held.
  if (prev) moduleUnload(prev);
  Locked lock;
  if (gNext >= MODULE_TABLE_SIZE) {
    MsgPrintf("\nError: Too many loaded modules.");
    return 0;
  }
  std::vector<ModuleTableEntry*> used;
  for (const std::string& p : usedPaths) {
    ModuleTableEntry* u = findByFile(p.c_str());
    if (!u) return 0;  // unloaded with the previous entry: it used this module
    used.push_back(u);
  }
  ModuleTableEntry* e = &moduleTable[gNext];
  std::memset(e, 0, sizeof *e);
  e->modules = (ModuleTableEntry**)BasClearAlloc(sizeof(ModuleTableEntry*) * (used.size() + 2), TRUE);
  e->path = BasAllocAsciiString(dll);
  if (!e->modules || !e->path) {
    BasFree(e->modules), BasFree(e->path);
    std::memset(e, 0, sizeof *e);
    return 0;
  }
  e->moduleCount = (LONG)used.size() + 1;
  e->modules[0] = &moduleTable[0];
  for (size_t k = 0; k < used.size(); k++) e->modules[k + 1] = used[k];
  e->modules[e->moduleCount] = e;
  e->state = ModuleNotUsable;
  e->flags = ModuleCompiling;
  e->referenced = 1;
  gNext++;
  *out = e;
  return 1;
}

// ---- unloading -------------------------------------------------------------------------------------
int moduleUnmap(ModuleTableEntry* e) {
  Locked lock;
  e->handle = NULL;
  if (!e->path || e == &moduleTable[0]) return 1;
  for (int guard = 0; guard < 4096; guard++) {
    HMODULE h = GetModuleHandleA(e->path);
    if (!h) return 1;
    if (!FreeLibrary(h)) {
      BasShowLastError();
      return 0;
    }
  }
  return 0;
}

LRESULT moduleOnUnloadMessage(WPARAM wParam, LPARAM lParam) {
  ModuleTableEntry* e = (ModuleTableEntry*)lParam;
  LPCSTR path = (LPCSTR)wParam;
  if (!path || e == &moduleQuerySlot) return moduleUnload(e);
  Locked lock;
  ModuleTableEntry* now = findByFile(path);
  return now ? moduleUnload(now) : 1;
}

int moduleUnload(ModuleTableEntry* e) {
  // Another thread asks the main thread, but never while it holds the lock: the main thread may
  // itself be waiting for it.  The path names the module, since the entry may move meanwhile.
  if (gMainWindow && GetCurrentThreadId() != gMainThread && tLockDepth == 0) {
    std::string path;
    moduleTableLock();
    if (e != &moduleQuerySlot && e->path) path = e->path;
    moduleTableUnlock();
    syncPoint(ModuleSyncUnloadSend);
    return (int)SendMessageA(gMainWindow, WM_IDE_UNLOADMODULE, path.empty() ? 0 : (WPARAM)path.c_str(), (LPARAM)e);
  }
  Locked lock;
  if (e == &moduleQuerySlot) {
    moduleUnmap(e);
    VeskSymbFreeSymbols(e);
    e->state = ModuleNotUsable;
    return 1;
  }
  int index = (int)(e - moduleTable);
  if (index <= 0 || index >= gNext) return 1;
  // Dependants first, from the last entry down (their removal moves only entries above them).
  for (int j = gNext - 1; j > index; j--)
    if (j < gNext && contains(&moduleTable[j], e)) moduleUnload(&moduleTable[j]);
  ideModuleUnloading(e);  // the views let go of its rows first
  BasFree(e->modules);
  e->modules = nullptr;
  freeRows(e);
  VeskSymbFreeSymbols(e);
  if (!moduleUnmap(e)) MsgPrintf("Error freeing module \"%s\"\n", e->path);
  BasFree(e->path);
  ModuleTableEntry* removed = e;
  ModuleTableEntry* end = &moduleTable[gNext];
  std::memmove(&moduleTable[index], &moduleTable[index + 1], sizeof(ModuleTableEntry) * (gNext - index - 1));
  gNext--;
  std::memset(&moduleTable[gNext], 0, sizeof(ModuleTableEntry));
  auto fix = [&](ModuleTableEntry* holder) {
    for (LONG k = 0; holder->modules && k <= holder->moduleCount; k++)
      if (holder->modules[k] > removed && holder->modules[k] < end) holder->modules[k]--;
  };
  for (int i = 0; i < gNext; i++) fix(&moduleTable[i]);
  fix(&moduleQuerySlot);
  return 1;
}

int moduleUnloadFile(LPCSTR dllPath) {
  moduleTableLock();
  ModuleTableEntry* e = findByFile(dllPath);
  moduleTableUnlock();
  return e ? moduleUnload(e) : 1;
}

void moduleUnloadAll(void) {
  moduleUnload(&moduleQuerySlot);
  while (true) {
    moduleTableLock();
    ModuleTableEntry* e = gNext > 1 ? &moduleTable[gNext - 1] : nullptr;
    moduleTableUnlock();
    if (!e) return;
    moduleUnload(e);
  }
}

// ---- questions ---------------------------------------------------------------------------------------
int moduleIsLoaded(LPCSTR dllPath) {
  Locked lock;
  for (int i = 1; i < gNext; i++)
    if (moduleTable[i].path && samePath(moduleTable[i].path, dllPath)) return 1;
  return 0;
}

int moduleCanLoad(LPCSTR dllPath) { return !moduleIsLoaded(dllPath) && GetFileAttributesA(dllPath) != INVALID_FILE_ATTRIBUTES; }

int moduleUsesPath(ModuleTableEntry* entry, LPCSTR dllPath) {
  Locked lock;
  std::vector<ModuleTableEntry*> seen, work{entry};
  while (!work.empty()) {
    ModuleTableEntry* e = work.back();
    work.pop_back();
    for (LONG k = 1; e->modules && k < e->moduleCount; k++) {
      ModuleTableEntry* u = e->modules[k];
      if (std::find(seen.begin(), seen.end(), u) != seen.end()) continue;
      if (u->path && samePath(u->path, dllPath)) return 1;
      seen.push_back(u);
      work.push_back(u);
    }
  }
  return 0;
}

ModuleTableEntry* moduleFindByName(LPCSTR path) {
  Locked lock;
  return findByFile(path);
}

void moduleSetQuerySlot(EdiDoc* query) {
  Locked lock;
  ModuleTableEntry* q = &moduleQuerySlot;
  moduleUnmap(q);
  VeskSymbFreeSymbols(q);
  BasFree(q->path);
  char dll[MAX_PATH] = "";
  EdiDoc* user = query ? (EdiDoc*)(ULONG_PTR)EdiGetParam(query) : nullptr;
  LPCSTR file = query ? EdiGetFileName(user ? user : query) : nullptr;
  if (file) projectModuleDllPath(file, dll);
  std::memset(q, 0, sizeof *q);
  q->path = BasAllocAsciiString(dll);
  q->flags = ModuleQuerySlot;
}
