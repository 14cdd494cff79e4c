// The module loader and file mapping.
//
// PE images.  A 32-bit i386 PE file (DLL or EXE) is read whole.  A file whose optional header
// holds a checksum (not 0: linkers that fill it, the module file writer) must match it, else the
// load fails with ERROR_FILE_CORRUPT: the file changed after it was written, and nothing of it is
// mapped (0 means "not checked", as for most DLLs).  Every header field, RVA, size and count is
// checked against the file and the image before it is used; anything out of place fails the load
// with ERROR_BAD_EXE_FORMAT and nothing of the file is run.  The image is laid out
// in VirtualAlloc memory: the preferred base is asked for first and the address got compared with
// it (a taken range may come back as another address); elsewhere the base relocations are applied
// (HIGHLOW, HIGH, LOW).  Sections then get the protection their characteristics ask for.
//
// Imports are bound by name (the hint tried first as an index of the name table) or by ordinal.
// The DLL an import row names is found, in this order: a system DLL the layer stands in for
// (KERNEL32, USER32, GDI32, by file name without regard to case: "the system DLLs" below); a
// mapped PE module of that file name (without regard to case); a host shared library loaded under
// that name ("ZqRTL.dll" is libZqRTL.so, "X.dll" also X.so); a PE file in the importing module's
// folder, the program's folder, the current directory or a folder of PATH; a host library the
// dynamic linker (or the layer's own folder) has.  A host library that binds its exports itself
// (w32/hostlib.h: the run-time library does) is asked by name with the hint, or by ordinal;
// other host libraries bind through their symbols, a stdcall-decorated name ("_Name@8") missing
// there as the plain one.
// Forwarded exports ("DLL.name", "DLL.#ordinal") load their DLL, which the forwarding module then
// holds.  A module reached again while its own imports are being bound (an import cycle, a module
// importing itself) fails the load with ERROR_BAD_EXE_FORMAT; a module reached twice otherwise (a
// diamond) is mapped once.
//
// Each load counts a reference; every module holds one on each module it imports from.  The entry
// point of a DLL runs once, after the DLLs it imports from have run theirs (DLL_PROCESS_ATTACH),
// and again when the last reference goes (DLL_PROCESS_DETACH), through a trampoline that keeps
// EBX, ESI and EDI and runs it with the x87 control word 0x027F (the caller's word is restored).
// A failing attach unloads the module: ERROR_DLL_INIT_FAILED.  Entry points of EXEs do not run.
// The system DLLs count no references and are never unloaded (FreeLibrary of one succeeds).
// Not done: thread attach/detach notifications, TLS callbacks, detach calls at process exit,
// DONT_RESOLVE_DLL_REFERENCES (refused as an invalid parameter).
//
// A debugger hears of each image once it is relocated, before its imports are bound (the first
// EXE as the process, every other module as a DLL, host libraries at the address they lie at), of
// each unload, and of the program's image being ready to run (the loader's breakpoint).
//
// Data files.  LOAD_LIBRARY_AS_DATAFILE (and _EXCLUSIVE, AS_IMAGE_RESOURCE) lays the file out at
// any address, read-only and not executable, with no relocation, no imports and no entry point:
// nothing of it runs.  Unlike Windows, GetProcAddress answers for such a module, with the address
// of the export in the read-only image (forwarded exports fail), and GetModuleFileName gives its
// path, so a DLL's exports can be read without running it.
//
// Errors: ERROR_MOD_NOT_FOUND (the module or a DLL it imports from not found; ERROR_FILE_NOT_FOUND
// for a data file), ERROR_PROC_NOT_FOUND (an export missing), ERROR_FILE_CORRUPT (the checksum does
// not match), ERROR_BAD_EXE_FORMAT (not a valid image, or one that cannot be placed: relocations
// stripped and its base taken).
//
// File mapping: views of regular files (read-only, read/write or copy-on-write), as mmap; a view
// outlives the handles.  Named mappings and paging-file sections are refused (ERROR_INVALID_PARAMETER,
// ERROR_INVALID_HANDLE); UnmapViewOfFile takes any address inside a view.
#define _FILE_OFFSET_BITS 64
#include "object.h"
#include "paths.h"
#include "loader_internal.h"
#include "process_internal.h"
#include "debug_internal.h"
#include "w32/imagehlp.h"
#include "w32/hostlib.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The entry-point trampoline: BOOL zqw32CallEntry(entry, module, reason, reserved), cdecl.  The
// entry is stdcall; the stack pointer is restored from the frame whatever the entry removed.
asm(R"(
    .text
    .p2align 4
    .globl zqw32CallEntry
    .hidden zqw32CallEntry
    .type zqw32CallEntry, @function
zqw32CallEntry:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    subl $8, %esp
    fnstcw -16(%ebp)
    movw $0x027F, -20(%ebp)
    fldcw -20(%ebp)
    cld
    pushl 20(%ebp)
    pushl 16(%ebp)
    pushl 12(%ebp)
    call *8(%ebp)
    fldcw -16(%ebp)
    leal -12(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
    .size zqw32CallEntry, .-zqw32CallEntry
)");
extern "C" __attribute__((visibility("hidden"), cdecl)) BOOL zqw32CallEntry(const void* entry, HMODULE module,
                                                                           DWORD reason, LPVOID reserved);

namespace w32 {
namespace {

// ---- the PE format ---------------------------------------------------------------------------

constexpr uint16_t kMachineI386 = 0x14C;
constexpr uint16_t kOptMagicPe32 = 0x10B;
constexpr uint16_t kFileRelocsStripped = 0x0001;
constexpr uint16_t kFileExecutable = 0x0002;
constexpr uint16_t kFileDll = 0x2000;
constexpr uint32_t kScnExecute = 0x20000000;
constexpr uint32_t kScnRead = 0x40000000;
constexpr uint32_t kScnWrite = 0x80000000;
constexpr int kDirExport = 0, kDirImport = 1, kDirReloc = 5;
constexpr uint32_t kPage = 0x1000;
constexpr uint32_t kGranularity = 0x10000;
constexpr uint64_t kMaxFile = 256u << 20;
constexpr uint32_t kMaxImage = 256u << 20;
constexpr uint32_t kMaxSections = 96;
constexpr uint32_t kMaxExports = 65536;
constexpr uint32_t kMaxName = 4096;        // longest DLL or export name looked at
constexpr uint32_t kMaxDescriptors = 4096;  // import descriptors of one module
constexpr uint32_t kMaxThunks = 65536;      // imports of one descriptor
constexpr int kMaxDepth = 64;               // nested loads and forwards
constexpr DWORD kErrorMappedAlignment = 1132;  // ERROR_MAPPED_ALIGNMENT

#pragma pack(push, 1)
struct CoffHeader {
  uint16_t machine, numberOfSections;
  uint32_t timeDateStamp, pointerToSymbolTable, numberOfSymbols;
  uint16_t sizeOfOptionalHeader, characteristics;
};
struct OptionalHeader {  // the fixed part of PE32's
  uint16_t magic;
  uint8_t majorLinker, minorLinker;
  uint32_t sizeOfCode, sizeOfInitializedData, sizeOfUninitializedData, addressOfEntryPoint, baseOfCode, baseOfData,
      imageBase, sectionAlignment, fileAlignment;
  uint16_t majorOs, minorOs, majorImage, minorImage, majorSubsystem, minorSubsystem;
  uint32_t win32Version, sizeOfImage, sizeOfHeaders, checkSum;
  uint16_t subsystem, dllCharacteristics;
  uint32_t stackReserve, stackCommit, heapReserve, heapCommit, loaderFlags, numberOfRvaAndSizes;
};
struct DataDir {
  uint32_t rva, size;
};
struct SectionHeader {
  char name[8];
  uint32_t virtualSize, virtualAddress, sizeOfRawData, pointerToRawData, pointerToRelocations, pointerToLinenumbers;
  uint16_t numberOfRelocations, numberOfLinenumbers;
  uint32_t characteristics;
};
struct ExportDirectory {
  uint32_t characteristics, timeDateStamp;
  uint16_t majorVersion, minorVersion;
  uint32_t name, base, numberOfFunctions, numberOfNames, addressOfFunctions, addressOfNames, addressOfNameOrdinals;
};
struct ImportDescriptor {
  uint32_t originalFirstThunk, timeDateStamp, forwarderChain, name, firstThunk;
};
#pragma pack(pop)
static_assert(sizeof(CoffHeader) == 20 && sizeof(OptionalHeader) == 96 && sizeof(SectionHeader) == 40 &&
                  sizeof(ExportDirectory) == 40 && sizeof(ImportDescriptor) == 20,
              "PE structures");

bool powerOfTwo(uint32_t v) { return v && !(v & (v - 1)); }
uint64_t roundUp(uint64_t v, uint64_t a) { return (v + a - 1) & ~(a - 1); }

// Reads a T at off of a buffer of size bytes; false when it does not lie wholly inside.
template <class T>
bool readAt(const uint8_t* p, uint64_t size, uint64_t off, T* out) {
  if (off > size || sizeof(T) > size - off) return false;
  std::memcpy(out, p + off, sizeof(T));
  return true;
}
bool inside(uint64_t off, uint64_t len, uint64_t size) { return off <= size && len <= size - off; }

// The headers of a file, checked.
struct Layout {
  CoffHeader coff;
  OptionalHeader opt;
  DataDir dirs[16] = {};
  std::vector<SectionHeader> sections;
};

bool parseHeaders(const std::vector<uint8_t>& f, Layout* L) {
  const uint8_t* p = f.data();
  uint64_t n = f.size();
  uint16_t mz;
  uint32_t lfanew, sig;
  if (!readAt(p, n, 0, &mz) || mz != 0x5A4D || !readAt(p, n, 0x3C, &lfanew)) return false;
  if (!readAt(p, n, lfanew, &sig) || sig != 0x00004550) return false;
  uint64_t off = uint64_t(lfanew) + 4;
  if (!readAt(p, n, off, &L->coff)) return false;
  const CoffHeader& c = L->coff;
  if (c.machine != kMachineI386 || c.numberOfSections == 0 || c.numberOfSections > kMaxSections) return false;
  if (!(c.characteristics & kFileExecutable) || c.sizeOfOptionalHeader < sizeof(OptionalHeader)) return false;
  off += sizeof(CoffHeader);
  if (!inside(off, c.sizeOfOptionalHeader, n) || !readAt(p, n, off, &L->opt)) return false;
  const OptionalHeader& o = L->opt;
  if (o.magic != kOptMagicPe32) return false;
  uint32_t ndirs = o.numberOfRvaAndSizes < 16 ? o.numberOfRvaAndSizes : 16;
  if (sizeof(OptionalHeader) + 8ull * ndirs > c.sizeOfOptionalHeader) return false;
  for (uint32_t i = 0; i < ndirs; ++i) readAt(p, n, off + sizeof(OptionalHeader) + 8ull * i, &L->dirs[i]);
  if (!powerOfTwo(o.sectionAlignment) || o.sectionAlignment < kPage || !powerOfTwo(o.fileAlignment) ||
      o.fileAlignment > o.sectionAlignment)
    return false;
  if (o.imageBase == 0 || o.imageBase % kGranularity || o.sizeOfImage == 0 || o.sizeOfImage > kMaxImage ||
      uint64_t(o.imageBase) + o.sizeOfImage > 0x100000000ull)
    return false;
  if (o.sizeOfHeaders == 0 || o.sizeOfHeaders > o.sizeOfImage || o.sizeOfHeaders > n) return false;
  if (o.addressOfEntryPoint >= o.sizeOfImage) return false;
  uint64_t table = off + c.sizeOfOptionalHeader;
  if (!inside(table, 40ull * c.numberOfSections, o.sizeOfHeaders)) return false;
  uint64_t next = roundUp(o.sizeOfHeaders, o.sectionAlignment);
  for (unsigned i = 0; i < c.numberOfSections; ++i) {
    SectionHeader s = {};
    readAt(p, n, table + 40ull * i, &s);
    uint64_t vsize = s.virtualSize ? s.virtualSize : s.sizeOfRawData;
    if (s.virtualAddress % o.sectionAlignment || s.virtualAddress < next) return false;  // unordered or overlapping
    next = s.virtualAddress + roundUp(vsize, o.sectionAlignment);
    if (next > o.sizeOfImage) return false;
    if (s.sizeOfRawData && !inside(s.pointerToRawData, s.sizeOfRawData, n)) return false;  // beyond the file
    L->sections.push_back(s);
  }
  for (int d : {kDirExport, kDirImport, kDirReloc})
    if (!inside(L->dirs[d].rva, L->dirs[d].size, o.sizeOfImage)) return false;
  return true;
}

// ---- the image checksum ------------------------------------------------------------------------

constexpr uint64_t kNoField = ~0ull >> 1;  // beyond any file

// The file offset of the optional header's CheckSum field; false when the bytes hold no PE
// headers that reach it.
bool checkSumField(const uint8_t* p, uint64_t n, uint64_t* at) {
  uint16_t mz;
  uint32_t lfanew, sig;
  if (!readAt(p, n, 0, &mz) || mz != 0x5A4D || !readAt(p, n, 0x3C, &lfanew)) return false;
  if (!readAt(p, n, lfanew, &sig) || sig != 0x00004550) return false;
  uint64_t field = uint64_t(lfanew) + 4 + sizeof(CoffHeader) + offsetof(OptionalHeader, checkSum);
  if (!inside(field, 4, n)) return false;
  *at = field;
  return true;
}

// The PE checksum of n bytes: their 16-bit little-endian words (an odd last byte with a zero
// high byte) added, each carry out of the low 16 bits folded back in, the four bytes from field
// on counted as zero; then n added.  Folding each carry at once gives the same as adding every
// word exactly and folding the total at the end (both keep the sum modulo 0xFFFF, and neither
// comes back to 0 once a word was not 0), so the words are summed exactly, four bytes a step, and
// the field's own bytes are taken out of the exact total.
uint32_t imageChecksum(const uint8_t* p, uint64_t n, uint64_t field) {
  uint64_t total = 0;
  uint64_t k = 0;
  for (; k + 16 <= n; k += 16) {
    uint32_t w[4];
    std::memcpy(w, p + k, 16);
    total += uint64_t((w[0] & 0xFFFF) + (w[0] >> 16) + (w[1] & 0xFFFF) + (w[1] >> 16)) +
             ((w[2] & 0xFFFF) + (w[2] >> 16) + (w[3] & 0xFFFF) + (w[3] >> 16));
  }
  for (; k + 1 < n; k += 2) total += uint32_t(p[k]) | uint32_t(p[k + 1]) << 8;
  if (k < n) total += p[k];
  for (uint64_t b = field; b < field + 4 && b < n; ++b) total -= uint64_t(p[b]) << (b & 1 ? 8 : 0);
  while (total >> 16) total = (total & 0xFFFF) + (total >> 16);
  return static_cast<uint32_t>(total) + static_cast<uint32_t>(n);
}

// False when the file holds a checksum (not 0) that its bytes do not give.
bool checksumMatches(const std::vector<uint8_t>& f) {
  uint64_t field;
  uint32_t stored = 0;
  if (!checkSumField(f.data(), f.size(), &field) || !readAt(f.data(), f.size(), field, &stored)) return true;
  return stored == 0 || imageChecksum(f.data(), f.size(), field) == stored;
}

// ---- modules ---------------------------------------------------------------------------------

struct PeModule {
  std::string path;      // host path, UTF-8
  std::string baseName;  // the file name without folder
  uint8_t* base = nullptr;
  uint32_t size = 0;
  bool dataFile = false;
  bool isDll = false;
  bool loading = true;    // mapped, imports not yet bound and entry not yet run
  bool attached = false;  // the entry point answered DLL_PROCESS_ATTACH
  bool system = false;    // a system DLL's stand-in: never unloaded
  uint32_t entryRva = 0;
  int refs = 1;
  DataDir exportDir = {};
  ExportDirectory exp = {};
  std::vector<std::pair<std::string_view, uint16_t>> names;  // the name table: name, function index
  std::unordered_map<std::string_view, uint16_t> byName;
  std::vector<HMODULE> deps;  // one reference each
};

std::recursive_mutex& loaderLock() {
  static std::recursive_mutex m;
  return m;
}
std::map<uintptr_t, PeModule*> gModules;  // by base address

PeModule* peOf(HMODULE h) {
  auto it = gModules.find(reinterpret_cast<uintptr_t>(h));
  return it == gModules.end() ? nullptr : it->second;
}
HMODULE handleOf(const PeModule* m) { return reinterpret_cast<HMODULE>(m->base); }

// A NUL-terminated string at rva of the image that ends before limit; NULL if none does.
const char* stringAt(const PeModule* m, uint32_t rva, uint64_t limit = ~0ull) {
  if (limit > m->size) limit = m->size;
  if (rva >= limit) return nullptr;
  uint64_t maxLen = limit - rva < kMaxName ? limit - rva : kMaxName;
  const char* s = reinterpret_cast<const char*>(m->base + rva);
  return std::memchr(s, 0, maxLen) ? s : nullptr;
}
template <class T>
bool imageRead(const PeModule* m, uint64_t rva, T* out) {
  return readAt(m->base, m->size, rva, out);
}

std::string baseNameOf(const std::string& path) {
  size_t k = lastSeparator(path);
  return k == std::string::npos ? path : path.substr(k + 1);
}
std::string folderOf(const std::string& path) {
  size_t k = lastSeparator(path);
  return k == std::string::npos ? std::string() : path.substr(0, k);
}
bool hasSeparator(std::string_view s) { return s.find_first_of("/\\:") != std::string_view::npos; }
// Windows adds ".dll" to a module name without an extension ("name." stands for none).
std::string withExtension(std::string name) {
  std::string base = baseNameOf(name);
  if (base.find('.') == std::string::npos) return name + ".dll";
  if (!base.empty() && base.back() == '.') name.pop_back();
  return name;
}

// Checks the export directory and builds the name index.
bool parseExports(PeModule* m) {
  const DataDir& d = m->exportDir;
  if (d.rva == 0 && d.size == 0) return true;
  ExportDirectory& e = m->exp;
  if (d.size < sizeof(ExportDirectory) || !imageRead(m, d.rva, &e)) return false;
  if (e.numberOfFunctions > kMaxExports || e.numberOfNames > kMaxExports) return false;
  if (!inside(e.addressOfFunctions, 4ull * e.numberOfFunctions, m->size) ||
      !inside(e.addressOfNames, 4ull * e.numberOfNames, m->size) ||
      !inside(e.addressOfNameOrdinals, 2ull * e.numberOfNames, m->size))
    return false;
  uint64_t dirEnd = uint64_t(d.rva) + d.size;
  for (uint32_t i = 0; i < e.numberOfFunctions; ++i) {
    uint32_t rva = 0;
    imageRead(m, e.addressOfFunctions + 4ull * i, &rva);
    if (rva >= m->size) return false;
    if (rva >= d.rva && rva < dirEnd) {  // a forwarder: "DLL.name"
      const char* s = stringAt(m, rva, dirEnd);
      if (!s || !std::strchr(s, '.')) return false;
    }
  }
  m->names.reserve(e.numberOfNames);
  for (uint32_t i = 0; i < e.numberOfNames; ++i) {
    uint32_t rva = 0;
    uint16_t index = 0;
    imageRead(m, e.addressOfNames + 4ull * i, &rva);
    imageRead(m, e.addressOfNameOrdinals + 2ull * i, &index);
    const char* s = stringAt(m, rva);
    if (!s || index >= e.numberOfFunctions) return false;
    m->names.emplace_back(std::string_view(s), index);
    m->byName.emplace(std::string_view(s), index);  // the first of equal names wins
  }
  return true;
}

// Applies the base relocations for a move by delta; false when a block or a site lies outside.
bool relocate(PeModule* m, const DataDir& d, uint32_t delta) {
  uint64_t off = d.rva, end = uint64_t(d.rva) + d.size;
  while (end - off >= 8) {
    uint32_t page = 0, blockSize = 0;
    imageRead(m, off, &page);
    imageRead(m, off + 4, &blockSize);
    if (blockSize < 8 || blockSize > end - off || blockSize % 2) return false;
    for (uint64_t k = off + 8; k < off + blockSize; k += 2) {
      uint16_t entry = 0;
      imageRead(m, k, &entry);
      uint64_t site = uint64_t(page) + (entry & 0x0FFF);
      switch (entry >> 12) {
        case 0:  // padding
          break;
        case 1: {  // HIGH
          uint16_t v = 0;
          if (!imageRead(m, site, &v)) return false;
          v = static_cast<uint16_t>(v + (delta >> 16));
          std::memcpy(m->base + site, &v, 2);
          break;
        }
        case 2: {  // LOW
          uint16_t v = 0;
          if (!imageRead(m, site, &v)) return false;
          v = static_cast<uint16_t>(v + delta);
          std::memcpy(m->base + site, &v, 2);
          break;
        }
        case 3: {  // HIGHLOW
          uint32_t v = 0;
          if (!imageRead(m, site, &v)) return false;
          v += delta;
          std::memcpy(m->base + site, &v, 4);
          break;
        }
        default:
          return false;
      }
    }
    off += blockSize;
  }
  return true;  // fewer than 8 bytes left over: padding
}

DWORD sectionProtect(uint32_t ch) {
  bool x = ch & kScnExecute, w = ch & kScnWrite, r = ch & kScnRead;
  if (x) return w ? PAGE_EXECUTE_READWRITE : PAGE_EXECUTE_READ;
  if (w) return PAGE_READWRITE;
  return r ? PAGE_READONLY : PAGE_NOACCESS;
}

bool readWholeFile(const std::string& path, std::vector<uint8_t>* out, DWORD* err) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *err = ERROR_MOD_NOT_FOUND;
    return false;
  }
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!ok || uint64_t(st.st_size) > kMaxFile) {
    close(fd);
    *err = ok ? ERROR_BAD_EXE_FORMAT : ERROR_MOD_NOT_FOUND;
    return false;
  }
  out->resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < out->size()) {
    ssize_t r = read(fd, out->data() + got, out->size() - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  close(fd);
  out->resize(got);  // a file that shrank is judged by what was read
  return true;
}

// Lays a checked file out in memory; the module is not yet registered.
PeModule* mapImage(const std::vector<uint8_t>& f, const Layout& L, bool dataFile) {
  const OptionalHeader& o = L.opt;
  void* want = dataFile ? nullptr : reinterpret_cast<void*>(uintptr_t(o.imageBase));
  uint8_t* base = static_cast<uint8_t*>(VirtualAlloc(want, o.sizeOfImage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (!dataFile && base != want) {
    if (base) VirtualFree(base, 0, MEM_RELEASE);
    if (L.coff.characteristics & kFileRelocsStripped) {
      SetLastError(ERROR_BAD_EXE_FORMAT);
      return nullptr;
    }
    base = static_cast<uint8_t*>(VirtualAlloc(nullptr, o.sizeOfImage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  }
  if (!base) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  PeModule* m = new PeModule;
  m->base = base;
  m->size = o.sizeOfImage;
  m->dataFile = dataFile;
  m->isDll = (L.coff.characteristics & kFileDll) != 0;
  m->entryRva = o.addressOfEntryPoint;
  m->exportDir = L.dirs[kDirExport];
  std::memcpy(base, f.data(), o.sizeOfHeaders);
  for (const SectionHeader& s : L.sections) {
    uint32_t vsize = s.virtualSize ? s.virtualSize : s.sizeOfRawData;
    uint32_t copy = s.sizeOfRawData < vsize ? s.sizeOfRawData : vsize;
    if (copy) std::memcpy(base + s.virtualAddress, f.data() + s.pointerToRawData, copy);
  }
  return m;
}

void protectImage(PeModule* m, const Layout& L) {
  DWORD old;
  if (m->dataFile) {
    VirtualProtect(m->base, m->size, PAGE_READONLY, &old);
    return;
  }
  // Headers, then each section in turn; a run of sections that follow each other with the same
  // protection takes one call (a call per section was most of the mapping's system calls), and
  // none when it is read/write and lies above every run protected so far: the image was
  // committed read/write.
  uint8_t* runAt = m->base;
  uint32_t runSize = roundUp(L.opt.sizeOfHeaders, kPage);
  DWORD runProtect = PAGE_READONLY;
  uint8_t* protectedEnd = m->base;
  auto protectRun = [&] {
    if (runProtect != PAGE_READWRITE || runAt < protectedEnd) VirtualProtect(runAt, runSize, runProtect, &old);
    protectedEnd = std::max(protectedEnd, runAt + runSize);
  };
  for (const SectionHeader& s : L.sections) {
    uint32_t vsize = s.virtualSize ? s.virtualSize : s.sizeOfRawData;
    if (!vsize) continue;
    uint8_t* at = m->base + s.virtualAddress;
    uint32_t size = roundUp(vsize, kPage);
    DWORD protect = sectionProtect(s.characteristics);
    if (at == runAt + runSize && protect == runProtect) {
      runSize += size;
      continue;
    }
    protectRun();
    runAt = at, runSize = size, runProtect = protect;
  }
  protectRun();
}

void destroy(PeModule* m) {
  if (!m->dataFile) debugModuleUnloaded(m->base);
  gModules.erase(reinterpret_cast<uintptr_t>(m->base));
  std::vector<HMODULE> deps;
  deps.swap(m->deps);
  for (auto it = deps.rbegin(); it != deps.rend(); ++it) FreeLibrary(*it);
  VirtualFree(m->base, 0, MEM_RELEASE);
  delete m;
}

// ---- host libraries --------------------------------------------------------------------------

struct link_map* firstMap() {
  static struct link_map* first = [] {
    struct link_map* m = nullptr;
    void* self = dlopen(nullptr, RTLD_LAZY);
    if (self) dlinfo(self, RTLD_DI_LINKMAP, &m);
    return m;
  }();
  return first;
}
bool isHostLibrary(HMODULE h) {
  for (struct link_map* m = firstMap(); m; m = m->l_next)
    if (reinterpret_cast<HMODULE>(m) == h) return true;
  return false;
}

// The host libraries that named themselves with their binding (w32HostLibraryBinds), in the
// order they did: the Windows name, the module (a library's link map, or the program's when the
// program carries the library) and the two functions.
struct BindingLibrary {
  std::string name;
  HMODULE module;
  W32HostBindByNameFn byName;
  W32HostBindByOrdinalFn byOrdinal;
};
std::vector<BindingLibrary>& bindingLibraries() {
  static std::vector<BindingLibrary> all;
  return all;
}
// Its own lock: a library names itself from within the dynamic linker, which may be loading it
// for another thread than the one holding the loader's lock.
std::mutex& bindingLock() {
  static std::mutex m;
  return m;
}
bool bindingOf(HMODULE h, BindingLibrary* out) {
  std::lock_guard<std::mutex> g(bindingLock());
  for (const BindingLibrary& b : bindingLibraries())
    if (b.module == h) {
      *out = b;
      return true;
    }
  return false;
}

}  // namespace

HMODULE boundHostModule(const std::string& dllName) {
  std::lock_guard<std::mutex> g(bindingLock());
  for (const BindingLibrary& b : bindingLibraries())
    if (equalNoCase(b.name, dllName)) return b.module;
  return nullptr;
}

namespace {

// A new reference to a host module: a library by its name, the program by dlopen's NULL.
HMODULE referenceHost(HMODULE h) {
  const struct link_map* lm = reinterpret_cast<const struct link_map*>(h);
  if (lm->l_name && *lm->l_name) return static_cast<HMODULE>(dlopen(lm->l_name, RTLD_NOW | RTLD_NOLOAD));
  return static_cast<HMODULE>(dlopen(nullptr, RTLD_NOW));
}

// A host library for a Windows module name (no folder), with a new reference; NULL if none.
// onlyLoaded: take one that is already in the process, never load one.
HMODULE hostLibrary(const std::string& name, bool onlyLoaded) {
  if (HMODULE named = boundHostModule(name)) return referenceHost(named);
  std::string stem = name;
  if (stem.size() > 4 && equalNoCase(stem.substr(stem.size() - 4), ".dll")) stem.resize(stem.size() - 4);
  const std::string forms[] = {"lib" + stem + ".so", stem + ".so", name};
  for (struct link_map* m = firstMap(); m; m = m->l_next) {
    if (!m->l_name || !*m->l_name) continue;
    std::string base = baseNameOf(m->l_name);
    for (const std::string& f : forms)
      if (equalNoCase(base, f)) return static_cast<HMODULE>(dlopen(m->l_name, RTLD_NOW | RTLD_NOLOAD));
  }
  if (onlyLoaded) return nullptr;
  // The layer's own folder first (the system's libraries lie together), then the linker's search.
  Dl_info self;
  std::string here;
  if (dladdr(reinterpret_cast<void*>(&hostLibrary), &self) && self.dli_fname) here = folderOf(self.dli_fname);
  for (int i = 0; i < 2; ++i) {
    if (!here.empty()) {
      HostPath hp;
      hp.path = here + "/" + forms[i];
      resolveHostPath(&hp);
      if (hp.exists())
        if (void* h = dlopen(hp.path.c_str(), RTLD_NOW)) return static_cast<HMODULE>(h);
    }
    if (void* h = dlopen(forms[i].c_str(), RTLD_NOW)) return static_cast<HMODULE>(h);
  }
  return nullptr;
}

// A symbol of a host library that the library itself defines (not one of its dependencies).
void* ownSymbol(HMODULE h, const char* name) {
  void* p = dlsym(h, name);
  Dl_info info;
  const char* own = reinterpret_cast<struct link_map*>(h)->l_name;
  if (!p || !dladdr(p, &info) || !info.dli_fname || !own || std::strcmp(info.dli_fname, own) != 0) return nullptr;
  return p;
}

// The name within a stdcall decoration "_Name@N" (N decimal digits), or "" when the name has no
// such form.
std::string undecoratedName(const char* name) {
  size_t n = std::strlen(name);
  const char* at = std::strrchr(name, '@');
  if (n < 4 || name[0] != '_' || !at || at == name + 1 || at[1] == 0) return std::string();
  for (const char* d = at + 1; *d; d++)
    if (*d < '0' || *d > '9') return std::string();
  return std::string(name + 1, static_cast<size_t>(at - name - 1));
}

FARPROC hostExport(HMODULE h, const char* name, uint32_t ordinal, uint32_t hint) {
  const void* p = nullptr;
  BindingLibrary b;
  if (bindingOf(h, &b)) {
    p = name ? b.byName(name, hint) : b.byOrdinal(ordinal);
  } else if (auto byName = reinterpret_cast<W32HostBindByNameFn>(ownSymbol(h, W32_HOST_BIND_BY_NAME))) {
    if (name) {
      p = byName(name, hint);
    } else if (auto byOrdinal = reinterpret_cast<W32HostBindByOrdinalFn>(ownSymbol(h, W32_HOST_BIND_BY_ORDINAL))) {
      p = byOrdinal(ordinal);
    }
  } else if (name) {
    p = dlsym(h, name);
    // ELF symbols carry no stdcall decoration: "_Name@8" not found is looked up as "Name".
    if (!p) {
      std::string plain = undecoratedName(name);
      if (!plain.empty()) p = dlsym(h, plain.c_str());
    }
  }
  if (!p) SetLastError(ERROR_PROC_NOT_FOUND);
  return reinterpret_cast<FARPROC>(const_cast<void*>(p));
}

// ---- the system DLLs ---------------------------------------------------------------------------
// A system DLL the layer stands in for (sysdlls.cpp) is a PE image made in memory the first time
// it is asked for, and stays: headers, a .text section of one stub per export (a jump to the
// layer's thunk) and an .rdata section with the export directory, names sorted, ordinals from 1
// in name order.  Everything else (GetProcAddress, forwarders, GetModuleHandle, reading the
// exports) then treats it as any mapped module.

std::map<const SysDll*, PeModule*> gSystemModules;

template <class T>
void put(uint8_t* image, uint32_t at, const T& v) {
  std::memcpy(image + at, &v, sizeof v);
}

PeModule* makeSystemModule(const SysDll& dll) {
  std::vector<const SysExport*> rows;
  for (size_t i = 0; i < dll.count; ++i) rows.push_back(&dll.exports[i]);
  auto before = [](const SysExport* a, const SysExport* b) { return std::strcmp(a->name, b->name) < 0; };
  auto same = [](const SysExport* a, const SysExport* b) { return std::strcmp(a->name, b->name) == 0; };
  std::sort(rows.begin(), rows.end(), before);
  rows.erase(std::unique(rows.begin(), rows.end(), same), rows.end());
  const uint32_t n = static_cast<uint32_t>(rows.size());
  constexpr uint32_t kStub = 8, kText = kPage, kPeAt = 0x40;
  std::string exportName = dll.fileName;
  for (char& c : exportName) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  exportName.replace(exportName.size() - 4, 4, ".dll");  // "KERNEL32.dll", as Windows names it
  uint32_t textSize = kStub * n;
  uint32_t rdata = static_cast<uint32_t>(roundUp(kText + textSize, kPage));
  uint32_t functions = rdata + sizeof(ExportDirectory), namePtrs = functions + 4 * n, ordinals = namePtrs + 4 * n;
  uint32_t strings = ordinals + 2 * n, end = strings + static_cast<uint32_t>(exportName.size()) + 1;
  for (const SysExport* r : rows) end += static_cast<uint32_t>(std::strlen(r->name)) + 1;
  uint32_t rdataSize = end - rdata, imageSize = static_cast<uint32_t>(roundUp(end, kPage));

  uint8_t* base = static_cast<uint8_t*>(VirtualAlloc(nullptr, imageSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (!base) return nullptr;
  // Headers: DOS header, signature, COFF header, optional header, two sections.
  put<uint16_t>(base, 0, 0x5A4D);
  put<uint32_t>(base, 0x3C, kPeAt);
  put<uint32_t>(base, kPeAt, 0x00004550);
  CoffHeader coff = {kMachineI386, 2, 0, 0, 0, sizeof(OptionalHeader) + 16 * sizeof(DataDir),
                     static_cast<uint16_t>(kFileExecutable | kFileDll | 0x0100)};
  put(base, kPeAt + 4, coff);
  OptionalHeader o = {};
  o.magic = kOptMagicPe32;
  o.sizeOfCode = static_cast<uint32_t>(roundUp(textSize, 0x200));
  o.sizeOfInitializedData = static_cast<uint32_t>(roundUp(rdataSize, 0x200));
  o.baseOfCode = kText;
  o.baseOfData = rdata;
  o.imageBase = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(base));
  o.sectionAlignment = kPage;
  o.fileAlignment = 0x200;
  o.majorOs = o.majorSubsystem = 4;
  o.sizeOfImage = imageSize;
  o.sizeOfHeaders = 0x400;
  o.subsystem = 2;
  o.numberOfRvaAndSizes = 16;
  const uint32_t optAt = kPeAt + 4 + sizeof(CoffHeader);
  put(base, optAt, o);
  DataDir exports = {rdata, rdataSize};
  put(base, optAt + sizeof(OptionalHeader) + kDirExport * sizeof(DataDir), exports);
  // An image in memory only: its "raw data" lies at the sections' RVAs.
  SectionHeader text = {".text", textSize, kText, o.sizeOfCode, kText, 0, 0, 0, 0, kScnExecute | kScnRead | 0x20};
  SectionHeader ro = {".rdata", rdataSize, rdata, o.sizeOfInitializedData, rdata, 0, 0, 0, 0, kScnRead | 0x40};
  const uint32_t table = optAt + coff.sizeOfOptionalHeader;
  put(base, table, text);
  put(base, table + sizeof(SectionHeader), ro);

  // Stubs: jmp rel32 to the thunk, padded with int3.
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t* stub = base + kText + kStub * i;
    std::memset(stub, 0xCC, kStub);
    stub[0] = 0xE9;
    uint32_t to = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(rows[i]->code));
    put<uint32_t>(stub, 1, to - static_cast<uint32_t>(reinterpret_cast<uintptr_t>(stub + 5)));
  }
  // The export directory.
  ExportDirectory e = {};
  e.name = strings;
  e.base = 1;
  e.numberOfFunctions = e.numberOfNames = n;
  e.addressOfFunctions = functions;
  e.addressOfNames = namePtrs;
  e.addressOfNameOrdinals = ordinals;
  put(base, rdata, e);
  std::memcpy(base + strings, exportName.c_str(), exportName.size() + 1);
  uint32_t at = strings + static_cast<uint32_t>(exportName.size()) + 1;
  for (uint32_t i = 0; i < n; ++i) {
    put<uint32_t>(base, functions + 4 * i, kText + kStub * i);
    put<uint32_t>(base, namePtrs + 4 * i, at);
    put<uint16_t>(base, ordinals + 2 * i, static_cast<uint16_t>(i));
    size_t len = std::strlen(rows[i]->name) + 1;
    std::memcpy(base + at, rows[i]->name, len);
    at += static_cast<uint32_t>(len);
  }

  PeModule* m = new PeModule;
  m->base = base;
  m->size = imageSize;
  m->isDll = true;
  m->loading = false;
  m->system = true;
  m->exportDir = exports;
  m->baseName = dll.fileName;
  // Its path: beside the layer's own library, which is what it stands for.
  Dl_info self;
  std::string here;
  if (dladdr(reinterpret_cast<void*>(&makeSystemModule), &self) && self.dli_fname) here = folderOf(self.dli_fname);
  m->path = (here.empty() ? std::string() : here + "/") + dll.fileName;
  if (!parseExports(m)) {  // cannot fail for what is made above
    VirtualFree(base, 0, MEM_RELEASE);
    delete m;
    return nullptr;
  }
  DWORD old;
  VirtualProtect(base, kPage, PAGE_READONLY, &old);
  VirtualProtect(base + kText, roundUp(textSize ? textSize : 1, kPage), PAGE_EXECUTE_READ, &old);
  VirtualProtect(base + rdata, roundUp(rdataSize, kPage), PAGE_READONLY, &old);
  gModules[reinterpret_cast<uintptr_t>(base)] = m;
  return m;
}

// The stand-in of the system DLL a file name without folder names (".dll" included); NULL when
// the layer stands in for none of that name.
PeModule* systemModule(const std::string& fileName) {
  const SysDll* dll = findSystemDll(fileName);
  if (!dll) return nullptr;
  PeModule*& m = gSystemModules[dll];
  if (!m) m = makeSystemModule(*dll);
  return m;
}

// ---- loading ---------------------------------------------------------------------------------

HMODULE loadModule(const std::string& name, const std::string& importerDir, bool dataFile, int depth);

// The address of an export of a PE module, by name (with a hint) or by ordinal.
FARPROC peExport(PeModule* m, const char* name, uint32_t ordinal, uint32_t hint, int depth) {
  const ExportDirectory& e = m->exp;
  uint32_t index;
  if (name) {
    if (hint < m->names.size() && m->names[hint].first == name) {
      index = m->names[hint].second;
    } else {
      auto it = m->byName.find(std::string_view(name));
      if (it == m->byName.end()) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
      }
      index = it->second;
    }
  } else {
    index = ordinal - e.base;
    if (ordinal < e.base || index >= e.numberOfFunctions) {
      SetLastError(ERROR_PROC_NOT_FOUND);
      return nullptr;
    }
  }
  uint32_t rva = 0;
  imageRead(m, e.addressOfFunctions + 4ull * index, &rva);
  if (rva == 0) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  const DataDir& d = m->exportDir;
  if (rva < d.rva || rva >= uint64_t(d.rva) + d.size) return reinterpret_cast<FARPROC>(m->base + rva);

  // Forwarded: "DLL.name" or "DLL.#ordinal".  A data file runs nothing and loads nothing.
  std::string fwd = stringAt(m, rva);
  size_t dot = fwd.rfind('.');
  if (m->dataFile || depth >= kMaxDepth || dot == 0 || dot + 1 >= fwd.size()) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  HMODULE target = loadModule(withExtension(fwd.substr(0, dot)), folderOf(m->path), false, depth + 1);
  if (!target) return nullptr;
  // The forwarding module holds the target, once; a module forwarding to itself does not.
  bool held = target == handleOf(m);
  for (HMODULE h : m->deps) held |= h == target;
  if (held) FreeLibrary(target);
  else m->deps.push_back(target);
  std::string what = fwd.substr(dot + 1);
  FARPROC p;
  if (what[0] == '#') {
    char* endp;
    unsigned long ord = std::strtoul(what.c_str() + 1, &endp, 10);
    if (what.size() == 1 || *endp || ord > 0xFFFF) {
      SetLastError(ERROR_PROC_NOT_FOUND);
      return nullptr;
    }
    PeModule* t = peOf(target);
    p = t ? peExport(t, nullptr, ord, 0, depth + 1) : hostExport(target, nullptr, ord, 0);
  } else {
    PeModule* t = peOf(target);
    p = t ? peExport(t, what.c_str(), 0, 0xFFFFFFFF, depth + 1) : hostExport(target, what.c_str(), 0, 0xFFFFFFFF);
  }
  return p;
}

FARPROC exportOf(HMODULE h, const char* name, uint32_t ordinal, uint32_t hint, int depth) {
  if (PeModule* m = peOf(h)) return peExport(m, name, ordinal, hint, depth);
  return hostExport(h, name, ordinal, hint);
}

// Binds the import address table; false with the error set.
bool bindImports(PeModule* m, const DataDir& dir, int depth) {
  if (dir.rva == 0 && dir.size == 0) return true;
  std::string folder = folderOf(m->path);
  for (uint32_t i = 0;; ++i) {
    ImportDescriptor d = {};
    if (i >= kMaxDescriptors || !imageRead(m, dir.rva + 20ull * i, &d)) {
      SetLastError(ERROR_BAD_EXE_FORMAT);
      return false;
    }
    if (d.name == 0 && d.firstThunk == 0) return true;
    const char* dll = stringAt(m, d.name);
    uint32_t lookup = d.originalFirstThunk ? d.originalFirstThunk : d.firstThunk;
    if (!dll || !*dll || d.firstThunk == 0) {
      SetLastError(ERROR_BAD_EXE_FORMAT);
      return false;
    }
    HMODULE target = loadModule(ansiToUtf8(dll), folder, false, depth + 1);
    if (!target) return false;
    m->deps.push_back(target);
    for (uint32_t k = 0;; ++k) {
      uint32_t entry = 0;
      if (k >= kMaxThunks || !imageRead(m, lookup + 4ull * k, &entry) ||
          !inside(d.firstThunk + 4ull * k, 4, m->size)) {
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return false;
      }
      if (entry == 0) break;
      FARPROC p;
      if (entry & 0x80000000u) {
        p = exportOf(target, nullptr, entry & 0xFFFF, 0, depth + 1);
      } else {
        uint16_t hint = 0;
        const char* name = imageRead(m, entry, &hint) ? stringAt(m, entry + 2) : nullptr;
        if (!name) {
          SetLastError(ERROR_BAD_EXE_FORMAT);
          return false;
        }
        p = exportOf(target, name, 0, hint, depth + 1);
      }
      if (!p) {
        if (GetLastError() != ERROR_BAD_EXE_FORMAT && GetLastError() != ERROR_MOD_NOT_FOUND)
          SetLastError(ERROR_PROC_NOT_FOUND);
        return false;
      }
      uint32_t v = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
      std::memcpy(m->base + d.firstThunk + 4ull * k, &v, 4);
    }
  }
}

// Maps the PE file at a host path and makes it ready; the new module's handle, or NULL.
HMODULE loadFile(const std::string& path, bool dataFile, int depth) {
  std::vector<uint8_t> file;
  DWORD err;
  if (!readWholeFile(path, &file, &err)) {
    SetLastError(dataFile && err == ERROR_MOD_NOT_FOUND ? ERROR_FILE_NOT_FOUND : err);
    return nullptr;
  }
  if (!checksumMatches(file)) {
    SetLastError(ERROR_FILE_CORRUPT);
    return nullptr;
  }
  Layout L;
  if (!parseHeaders(file, &L)) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  PeModule* m = mapImage(file, L, dataFile);
  if (!m) return nullptr;
  m->path = path;
  m->baseName = baseNameOf(path);
  gModules[reinterpret_cast<uintptr_t>(m->base)] = m;
  uint32_t delta = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m->base)) - L.opt.imageBase;
  if (!parseExports(m) || (!dataFile && delta && !relocate(m, L.dirs[kDirReloc], delta))) {
    destroy(m);
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  // A debugger hears of the image now, before its imports are bound and anything of it runs.
  if (!dataFile) debugModuleLoaded(m->base, m->isDll ? nullptr : m->base + m->entryRva, !m->isDll, path);
  if (!dataFile && !bindImports(m, L.dirs[kDirImport], depth)) {
    DWORD e = GetLastError();
    destroy(m);
    SetLastError(e);
    return nullptr;
  }
  protectImage(m, L);
  m->loading = false;
  if (!dataFile && !m->isDll) debugProgramReady();
  if (!dataFile && m->isDll && m->entryRva) {
    if (!zqw32CallEntry(m->base + m->entryRva, handleOf(m), DLL_PROCESS_ATTACH, nullptr)) {
      zqw32CallEntry(m->base + m->entryRva, handleOf(m), DLL_PROCESS_DETACH, nullptr);
      destroy(m);
      SetLastError(ERROR_DLL_INIT_FAILED);
      return nullptr;
    }
    m->attached = true;
  }
  return handleOf(m);
}

PeModule* findMapped(const std::string& pathOrName, bool byPath, bool dataFile) {
  for (auto& [b, m] : gModules) {
    if (m->dataFile != dataFile) continue;
    if (equalNoCase(byPath ? m->path : m->baseName, pathOrName)) return m;
  }
  return nullptr;
}

// Takes a reference on a mapped module; a module still binding its imports is an import cycle.
HMODULE reuse(PeModule* m) {
  if (m->loading) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  if (!m->system) ++m->refs;
  return handleOf(m);
}

bool isFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The PE file a name without folder stands for, searched as described above; "" if none.
std::string searchFile(const std::string& name, const std::string& importerDir) {
  std::vector<std::string> dirs;
  if (!importerDir.empty()) dirs.push_back(importerDir);
  char exe[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
  if (n && n < sizeof exe) dirs.push_back(folderOf(ansiToUtf8(exe)));
  dirs.push_back(currentDirectory());
  if (const char* path = getenv("PATH")) {
    std::string_view rest(path);
    while (!rest.empty()) {
      size_t k = rest.find(':');
      std::string_view d = rest.substr(0, k);
      if (!d.empty() && d[0] == '/') dirs.emplace_back(d);
      rest = k == std::string_view::npos ? std::string_view() : rest.substr(k + 1);
    }
  }
  for (const std::string& d : dirs) {
    HostPath hp;
    hp.path = d + "/" + name;
    resolveHostPath(&hp);
    if (hp.exists() && isFile(hp.path)) return hp.path;
  }
  return std::string();
}

// A host library a module name reached, told to a debugger as a DLL at the address it lies at.
HMODULE reportHost(HMODULE h, bool dataFile) {
  const struct link_map* lm = reinterpret_cast<const struct link_map*>(h);
  if (!dataFile && lm->l_name && *lm->l_name)
    debugModuleLoaded(reinterpret_cast<const void*>(lm->l_addr), nullptr, false, lm->l_name);
  return h;
}

// A module by a name (UTF-8; with or without folder), with a new reference.
HMODULE loadModule(const std::string& rawName, const std::string& importerDir, bool dataFile, int depth) {
  if (depth > kMaxDepth) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  DWORD notFound = dataFile ? ERROR_FILE_NOT_FOUND : ERROR_MOD_NOT_FOUND;
  if (hasSeparator(rawName)) {
    HostPath hp;
    std::string ansi = utf8ToAnsi(rawName);
    if (!resolvePath(ansi.c_str(), &hp)) {
      SetLastError(notFound);
      return nullptr;
    }
    if (!hp.exists() || !isFile(hp.path)) {
      std::string ext = utf8ToAnsi(withExtension(hp.path));
      if (!resolvePath(ext.c_str(), &hp) || !hp.exists() || !isFile(hp.path)) {
        SetLastError(notFound);
        return nullptr;
      }
    }
    if (PeModule* m = findMapped(hp.path, true, false)) return reuse(m);
    if (dataFile)
      if (PeModule* m = findMapped(hp.path, true, true)) return reuse(m);
    return loadFile(hp.path, dataFile, depth);
  }
  std::string name = withExtension(rawName);
  if (PeModule* m = systemModule(name)) {  // whatever lies in the folders searched
    if (!dataFile) debugModuleLoaded(m->base, nullptr, false, m->path);
    return reuse(m);
  }
  if (PeModule* m = findMapped(name, false, false)) return reuse(m);
  if (HMODULE h = hostLibrary(name, true)) return reportHost(h, dataFile);
  std::string path = searchFile(name, importerDir);
  if (!path.empty()) {
    if (PeModule* m = findMapped(path, true, dataFile)) return reuse(m);
    return loadFile(path, dataFile, depth);
  }
  if (!dataFile)
    if (HMODULE h = hostLibrary(name, false)) return reportHost(h, false);
  SetLastError(notFound);
  return nullptr;
}

// ---- file mapping ----------------------------------------------------------------------------

struct MappingObj : Object {
  MappingObj() : Object(Kind::Other) {}
  ~MappingObj() override {
    if (fd >= 0) close(fd);
  }
  int fd = -1;
  uint64_t size = 0;
  DWORD protect = 0;
};

std::mutex gViewLock;
std::map<uintptr_t, size_t> gViews;  // base → length

}  // namespace

HMODULE peModuleHandle(LPCSTR ansiName) {
  if (!ansiName || !*ansiName) return nullptr;
  std::lock_guard<std::recursive_mutex> g(loaderLock());
  std::string name = ansiToUtf8(ansiName);
  PeModule* m;
  if (hasSeparator(name)) {
    HostPath hp;
    std::string ext = utf8ToAnsi(withExtension(name));
    if (!translatePath(ext.c_str(), &hp)) return nullptr;
    m = findMapped(hp.path, true, false);
  } else {
    std::string file = withExtension(name);
    m = systemModule(file);  // in the process from the start, as the layer is
    if (!m) m = findMapped(file, false, false);
  }
  return m ? handleOf(m) : nullptr;
}

bool peModulePath(HMODULE h, std::string* path) {
  std::lock_guard<std::recursive_mutex> g(loaderLock());
  PeModule* m = peOf(h);
  if (!m) return false;
  *path = m->path;
  return true;
}

std::string systemProgram(const char* name) {
  std::vector<std::string> folders;
  if (!programPath().empty()) folders.push_back(folderOf(programPath()));
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&systemProgram), &info) && info.dli_fname)
    folders.push_back(folderOf(info.dli_fname));
  for (const std::string& f : folders) {
    std::string c = f + "/" + name;
    struct stat st;
    if (!f.empty() && stat(c.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(c.c_str(), X_OK) == 0) return c;
  }
  return std::string();
}

// A PE program file starts through the host that maps it, "zqrun" (a system program).
bool peProgramHost(const std::string& path, std::string* host) {
  uint8_t h[0x40];
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ssize_t n = read(fd, h, sizeof h);
  uint32_t peAt = 0;
  uint8_t sig[4] = {0, 0, 0, 0};
  bool pe = n == static_cast<ssize_t>(sizeof h) && h[0] == 'M' && h[1] == 'Z';
  if (pe) {
    std::memcpy(&peAt, h + 0x3C, 4);
    pe = pread(fd, sig, 4, static_cast<off_t>(peAt)) == 4 && std::memcmp(sig, "PE\0\0", 4) == 0;
  }
  close(fd);
  if (!pe) return false;
  *host = systemProgram("zqrun");
  return true;
}

bool peModuleResources(HMODULE h, const uint8_t** image, uint32_t* imageSize, uint32_t* rva, uint32_t* size) {
  std::lock_guard<std::recursive_mutex> g(loaderLock());
  PeModule* m = peOf(h);
  if (!m) return false;
  constexpr uint32_t kDirResource = 2;
  // The headers were checked when the file was mapped and are copied to the image's start.
  uint32_t peAt = 0;
  std::memcpy(&peAt, m->base + 0x3C, 4);
  OptionalHeader o;
  std::memcpy(&o, m->base + peAt + 4 + sizeof(CoffHeader), sizeof o);
  if (o.numberOfRvaAndSizes <= kDirResource) return false;
  DataDir d;
  std::memcpy(&d, m->base + peAt + 4 + sizeof(CoffHeader) + sizeof o + kDirResource * sizeof(DataDir), sizeof d);
  if (!d.size || !inside(d.rva, d.size, m->size)) return false;
  *image = m->base;
  *imageSize = m->size;
  *rva = d.rva;
  *size = d.size;
  return true;
}

}  // namespace w32

using namespace w32;

extern "C" {

W32_REALIGN HMODULE WINAPI LoadLibraryExA(LPCSTR name, HANDLE hFile, DWORD flags) {
  const DWORD dataFlags = LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE | LOAD_LIBRARY_AS_IMAGE_RESOURCE;
  if (!name || hFile || (flags & ~(dataFlags | LOAD_WITH_ALTERED_SEARCH_PATH))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!*name) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> g(loaderLock());
  return loadModule(ansiToUtf8(name), std::string(), (flags & dataFlags) != 0, 0);
}

W32_REALIGN HMODULE WINAPI LoadLibraryA(LPCSTR name) { return LoadLibraryExA(name, nullptr, 0); }

void WINAPI w32HostLibraryBinds(const char* dllName, const void* within, W32HostBindByNameFn byName,
                                W32HostBindByOrdinalFn byOrdinal) {
  Dl_info info;
  struct link_map* map = nullptr;
  if (!dllName || !within || !dladdr1(within, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map) return;
  HMODULE module = reinterpret_cast<HMODULE>(map);
  std::lock_guard<std::mutex> g(bindingLock());
  std::vector<BindingLibrary>& all = bindingLibraries();
  auto named = std::find_if(all.begin(), all.end(), [&](const BindingLibrary& b) { return equalNoCase(b.name, dllName); });
  if (!byName || !byOrdinal) {
    if (named != all.end() && named->module == module) all.erase(named);
  } else if (named == all.end()) {
    all.push_back(BindingLibrary{dllName, module, byName, byOrdinal});
  }
}

PIMAGE_NT_HEADERS WINAPI CheckSumMappedFile(PVOID base, DWORD length, PDWORD headerSum, PDWORD checkSum) {
  if (!base || !headerSum || !checkSum) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const uint8_t* p = static_cast<const uint8_t*>(base);
  uint64_t field;
  if (!checkSumField(p, length, &field)) {
    *headerSum = 0;
    *checkSum = imageChecksum(p, length, kNoField);
    return nullptr;
  }
  uint32_t stored;
  std::memcpy(&stored, p + field, 4);
  *headerSum = stored;
  *checkSum = imageChecksum(p, length, field);
  uint32_t lfanew;
  std::memcpy(&lfanew, p + 0x3C, 4);
  return reinterpret_cast<PIMAGE_NT_HEADERS>(const_cast<uint8_t*>(p) + lfanew);
}

W32_REALIGN FARPROC WINAPI GetProcAddress(HMODULE h, LPCSTR procName) {
  std::lock_guard<std::recursive_mutex> g(loaderLock());
  bool byOrdinal = (reinterpret_cast<uintptr_t>(procName) >> 16) == 0;
  uint32_t ordinal = byOrdinal ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(procName)) : 0;
  if (!peOf(h) && !(h && isHostLibrary(h))) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return exportOf(h, byOrdinal ? nullptr : procName, ordinal, 0xFFFFFFFF, 0);
}

W32_REALIGN BOOL WINAPI FreeLibrary(HMODULE h) {
  std::lock_guard<std::recursive_mutex> g(loaderLock());
  if (PeModule* m = peOf(h)) {
    if (m->system) return TRUE;  // stays, as the layer does
    if (--m->refs > 0) return TRUE;
    if (m->attached) {
      m->attached = false;
      zqw32CallEntry(m->base + m->entryRva, h, DLL_PROCESS_DETACH, nullptr);
    }
    destroy(m);
    return TRUE;
  }
  if (h && isHostLibrary(h)) {
    dlclose(h);
    return TRUE;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

HANDLE WINAPI CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES sa, DWORD protect, DWORD sizeHigh, DWORD sizeLow,
                                 LPCSTR name) {
  DWORD prot = protect & 0xFF;
  if (name || (prot != PAGE_READONLY && prot != PAGE_READWRITE && prot != PAGE_WRITECOPY &&
               prot != PAGE_EXECUTE_READ && prot != PAGE_EXECUTE_READWRITE)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (hFile == INVALID_HANDLE_VALUE) {  // paging-file sections are not provided
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  int fd = dupDescriptor(hFile);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  bool writable = prot == PAGE_READWRITE || prot == PAGE_EXECUTE_READWRITE;
  if (writable && (fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  uint64_t size = (uint64_t(sizeHigh) << 32) | sizeLow;
  if (size == 0) size = static_cast<uint64_t>(st.st_size);
  if (size == 0) {  // an empty file cannot be mapped
    close(fd);
    SetLastError(ERROR_FILE_INVALID);
    return nullptr;
  }
  if (size > static_cast<uint64_t>(st.st_size)) {
    if (!writable || ftruncate(fd, static_cast<off_t>(size)) != 0) {
      close(fd);
      SetLastError(writable ? ERROR_DISK_FULL : ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  }
  MappingObj* mo = new MappingObj;
  mo->fd = fd;
  mo->size = size;
  mo->protect = prot;
  if (sa && sa->bInheritHandle) mo->handleFlags = HANDLE_FLAG_INHERIT;
  HANDLE h = newHandle(mo);
  mo->unref();
  return h;
}

LPVOID WINAPI MapViewOfFile(HANDLE hMap, DWORD access, DWORD offHigh, DWORD offLow, SIZE_T bytes) {
  Object* o = fromHandle(hMap);
  MappingObj* mo = dynamic_cast<MappingObj*>(o);
  if (!mo) {
    if (o) o->unref();
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  Ref<MappingObj> hold(o);
  uint64_t off = (uint64_t(offHigh) << 32) | offLow;
  if (off % kGranularity) {
    SetLastError(kErrorMappedAlignment);
    return nullptr;
  }
  if (off >= mo->size || (bytes && bytes > mo->size - off)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  size_t len = bytes ? bytes : static_cast<size_t>(mo->size - off);
  bool mapWritable = mo->protect == PAGE_READWRITE || mo->protect == PAGE_EXECUTE_READWRITE;
  bool mapExec = mo->protect == PAGE_EXECUTE_READ || mo->protect == PAGE_EXECUTE_READWRITE;
  bool copy = (access & FILE_MAP_COPY) && access != FILE_MAP_ALL_ACCESS;
  bool write = (access & FILE_MAP_WRITE) != 0;
  bool exec = (access & FILE_MAP_EXECUTE) != 0;
  if ((write && !copy && !mapWritable) || (exec && !mapExec) || (access & ~(FILE_MAP_ALL_ACCESS | FILE_MAP_EXECUTE))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  int prot = PROT_READ | (write || copy ? PROT_WRITE : 0) | (exec ? PROT_EXEC : 0);
  void* p = mmap(nullptr, len, prot, copy ? MAP_PRIVATE : MAP_SHARED, mo->fd, static_cast<off_t>(off));
  if (p == MAP_FAILED) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::lock_guard<std::mutex> g(gViewLock);
  gViews[reinterpret_cast<uintptr_t>(p)] = len;
  return p;
}

BOOL WINAPI UnmapViewOfFile(LPCVOID base) {
  std::lock_guard<std::mutex> g(gViewLock);
  // Any address inside a view names the view.
  auto it = gViews.upper_bound(reinterpret_cast<uintptr_t>(base));
  if (it == gViews.begin() || reinterpret_cast<uintptr_t>(base) >= std::prev(it)->first + std::prev(it)->second) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  --it;
  munmap(reinterpret_cast<void*>(it->first), it->second);
  gViews.erase(it);
  return TRUE;
}

}  // extern "C"
