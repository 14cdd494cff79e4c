// Virtual memory (reservations and commits over mmap), heaps and the Global/Local allocators.
//
// Every reservation made by VirtualAlloc is kept in a table with the state of each of its pages,
// so VirtualQuery can answer in runs of pages as Windows does.  Memory the table does not know
// (the program's image, thread stacks, malloc) is described from /proc/self/maps.
// PAGE_GUARD is not supported: asking for it fails with ERROR_NOT_SUPPORTED.
#include "object.h"

#include <errno.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <vector>

// Raised by HEAP_GENERATE_EXCEPTIONS heaps when the structured exception service is present.
extern "C" void WINAPI RaiseException(DWORD, DWORD, DWORD, const ULONG_PTR*) __attribute__((weak));

namespace w32 {
namespace {

constexpr uintptr_t kPage = 4096;
constexpr uintptr_t kGranularity = 65536;
constexpr uintptr_t kMinAddress = 0x10000;
constexpr uintptr_t kMaxAddress = 0x7FFEFFFF;
constexpr uint64_t kAddressSpace = 0x100000000ull;

uintptr_t roundDown(uintptr_t v, uintptr_t a) { return v & ~(a - 1); }

// ---- virtual memory -------------------------------------------------------------------------

// The state of each page of a reservation: 0 reserved, otherwise the protection of the committed
// page.  Only the pages up to the highest one ever committed are stored, the rest read as 0: a
// large reservation (the run-time library's heap reserves a gigabyte) costs no table until it is
// used.
class PageStates {
 public:
  void reset(size_t count) {
    count_ = count;
    known_.clear();
  }
  size_t size() const { return count_; }
  uint16_t operator[](size_t i) const { return i < known_.size() ? known_[i] : 0; }
  void set(size_t i, uint16_t state) {
    if (i >= known_.size()) {
      if (state == 0) return;
      known_.resize(std::max(i + 1, std::min(count_, known_.size() * 2)), 0);
    }
    known_[i] = state;
  }
  void set(size_t first, size_t last, uint16_t state) {
    if (state == 0) last = std::min(last, known_.size());
    for (size_t i = first; i < last; i++) set(i, state);
  }
  // The end of the run of pages from i that have the state of page i.
  size_t runEnd(size_t i) const {
    uint16_t state = (*this)[i];
    size_t j = i;
    while (j < known_.size() && known_[j] == state) j++;
    return j < known_.size() || state != 0 ? j : count_;
  }

 private:
  size_t count_ = 0;
  std::vector<uint16_t> known_;
};

struct Region {
  uintptr_t base;
  size_t size;
  DWORD allocProtect;
  PageStates pages;
};

std::mutex gVmLock;
std::map<uintptr_t, Region> gRegions;  // by base address

// The base protection (one of PAGE_NOACCESS .. PAGE_EXECUTE_WRITECOPY) or 0 when invalid.
// Sets the error for the caller.
DWORD checkProtect(DWORD protect, bool allowWriteCopy) {
  if (protect & PAGE_GUARD) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  DWORD base = protect & ~static_cast<DWORD>(PAGE_NOCACHE | 0x400 /* PAGE_WRITECOMBINE */);
  bool one = base != 0 && (base & (base - 1)) == 0 && base <= PAGE_EXECUTE_WRITECOPY;
  if (one && !allowWriteCopy && (base == PAGE_WRITECOPY || base == PAGE_EXECUTE_WRITECOPY)) one = false;
  if (!one) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return protect & ~static_cast<DWORD>(0x400);
}

int hostProt(DWORD protect) {
  switch (protect & 0xFF) {
    case PAGE_READONLY: return PROT_READ;
    case PAGE_READWRITE:
    case PAGE_WRITECOPY: return PROT_READ | PROT_WRITE;
    case PAGE_EXECUTE:
    case PAGE_EXECUTE_READ: return PROT_READ | PROT_EXEC;
    case PAGE_EXECUTE_READWRITE:
    case PAGE_EXECUTE_WRITECOPY: return PROT_READ | PROT_WRITE | PROT_EXEC;
    default: return PROT_NONE;
  }
}

DWORD protectFromPerms(bool r, bool w, bool x) {
  if (x) return w ? PAGE_EXECUTE_READWRITE : (r ? PAGE_EXECUTE_READ : PAGE_EXECUTE);
  if (w) return PAGE_READWRITE;
  return r ? PAGE_READONLY : PAGE_NOACCESS;
}

// The reservation that holds addr, or NULL.  Called with gVmLock held.
Region* regionAt(uintptr_t addr) {
  auto it = gRegions.upper_bound(addr);
  if (it == gRegions.begin()) return nullptr;
  --it;
  Region& r = it->second;
  return addr - r.base < r.size ? &r : nullptr;
}

bool overlapsRegion(uintptr_t start, uintptr_t end) {
  auto it = gRegions.lower_bound(end);
  if (it == gRegions.begin()) return false;
  --it;
  return it->second.base + it->second.size > start;
}

// [start, end) rounded out to whole pages from an address and a size.  False on wrap-around.
bool pageRange(LPCVOID addr, SIZE_T size, uintptr_t* start, uintptr_t* end) {
  uintptr_t a = reinterpret_cast<uintptr_t>(addr);
  uint64_t e = static_cast<uint64_t>(a) + size + kPage - 1;
  if (e > kAddressSpace) return false;
  *start = roundDown(a, kPage);
  *end = static_cast<uintptr_t>(e & ~static_cast<uint64_t>(kPage - 1));
  return true;
}

// Gives pages back to the system and leaves them inaccessible; they read as zero when committed
// again.  A fresh mapping over the range drops the contents even where madvise is not honoured.
void dropPages(uintptr_t start, size_t len) {
  mmap(reinterpret_cast<void*>(start), len, PROT_NONE,
       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
}

// One line of /proc/self/maps.
struct Mapping {
  uintptr_t start, end;
  bool r, w, x, file;
};

uintptr_t parseHex(const char*& p, const char* e) {
  uintptr_t v = 0;
  for (; p < e; p++) {
    char c = *p;
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) break;
    v = v * 16 + d;
  }
  return v;
}

bool parseMapping(const char* p, const char* e, Mapping* m) {
  m->start = parseHex(p, e);
  if (p >= e || *p != '-') return false;
  p++;
  m->end = parseHex(p, e);
  if (e - p < 5) return false;
  p++;
  m->r = p[0] == 'r';
  m->w = p[1] == 'w';
  m->x = p[2] == 'x';
  p += 4;
  // offset, device, inode
  for (int field = 0; field < 2; field++) {
    while (p < e && *p == ' ') p++;
    while (p < e && *p != ' ') p++;
  }
  while (p < e && *p == ' ') p++;
  m->file = p < e && *p != '0';
  return true;
}

// Calls fn(const Mapping&) for the process's mappings in ascending order until it returns false.
template <class F>
bool forEachMapping(F fn) {
  int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[8192];
  size_t have = 0;
  bool more = true;
  while (more) {
    ssize_t n = read(fd, buf + have, sizeof buf - have);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    have += static_cast<size_t>(n);
    size_t pos = 0;
    while (more) {
      const char* nl = static_cast<const char*>(memchr(buf + pos, '\n', have - pos));
      if (!nl) break;
      Mapping m;
      if (parseMapping(buf + pos, nl, &m)) more = fn(static_cast<const Mapping&>(m));
      pos = static_cast<size_t>(nl - buf) + 1;
    }
    memmove(buf, buf + pos, have - pos);
    have -= pos;
    if (have == sizeof buf) have = 0;  // a line longer than the buffer: skip it
  }
  close(fd);
  return true;
}

// Describes memory outside the reservation table.
void queryForeign(uintptr_t page, MEMORY_BASIC_INFORMATION* mbi) {
  uint64_t next = kAddressSpace;
  bool found = false;
  forEachMapping([&](const Mapping& m) {
    if (page < m.start) {
      next = m.start;
      return false;
    }
    if (page < m.end) {
      found = true;
      DWORD prot = protectFromPerms(m.r, m.w, m.x);
      bool reserved = prot == PAGE_NOACCESS && !m.file;
      mbi->BaseAddress = reinterpret_cast<PVOID>(page);
      mbi->AllocationBase = reinterpret_cast<PVOID>(m.start);
      mbi->AllocationProtect = prot;
      mbi->RegionSize = m.end - page;
      mbi->State = reserved ? MEM_RESERVE : MEM_COMMIT;
      mbi->Protect = reserved ? 0 : prot;
      mbi->Type = m.file ? MEM_IMAGE : MEM_PRIVATE;
      return false;
    }
    return true;
  });
  if (found) return;
  mbi->BaseAddress = reinterpret_cast<PVOID>(page);
  mbi->AllocationBase = nullptr;
  mbi->AllocationProtect = 0;
  mbi->RegionSize = static_cast<SIZE_T>(std::min<uint64_t>(next - page, kAddressSpace - kPage));
  mbi->State = MEM_FREE;
  mbi->Protect = PAGE_NOACCESS;
  mbi->Type = 0;
}

// The protection of a page outside the reservation table, or 0 if it is not mapped.
DWORD foreignProtect(uintptr_t page, uintptr_t end, bool* whole) {
  DWORD prot = 0;
  uintptr_t covered = page;
  forEachMapping([&](const Mapping& m) {
    if (m.end <= covered) return true;
    if (m.start > covered) return false;
    if (covered == page) prot = protectFromPerms(m.r, m.w, m.x);
    covered = m.end;
    return covered < end;
  });
  *whole = covered >= end;
  return prot;
}

// commitWith: a protection to commit the whole range with as it is mapped (one system call
// instead of two), or 0 to leave it reserved.
LPVOID reserve(uintptr_t want, size_t len, DWORD protect, DWORD commitWith) {
  const int prot = commitWith ? hostProt(commitWith) : PROT_NONE;
  void* p;
  uintptr_t base;
  if (want) {
    if (overlapsRegion(want, want + len)) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return nullptr;
    }
    p = mmap(reinterpret_cast<void*>(want), len, prot,
             MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
    if (p == MAP_FAILED) {
      SetLastError(errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_ADDRESS);
      return nullptr;
    }
    // Where the flag is not understood (older kernels, qemu-i386 7.2) a taken range yields
    // another address instead of a failure.
    if (reinterpret_cast<uintptr_t>(p) != want) {
      munmap(p, len);
      SetLastError(ERROR_INVALID_ADDRESS);
      return nullptr;
    }
    base = want;
  } else {
    size_t total = len + kGranularity - kPage;
    if (total < len) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    p = mmap(nullptr, total, prot, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    uintptr_t got = reinterpret_cast<uintptr_t>(p);
    base = roundDown(got + kGranularity - 1, kGranularity);
    if (base > got) munmap(p, base - got);
    if (got + total > base + len) munmap(reinterpret_cast<void*>(base + len), got + total - (base + len));
  }
  Region r;
  r.base = base;
  r.size = len;
  r.allocProtect = protect;
  r.pages.reset(len / kPage);
  if (commitWith) r.pages.set(0, len / kPage, static_cast<uint16_t>(commitWith));
  gRegions.emplace(base, std::move(r));
  return reinterpret_cast<LPVOID>(base);
}

bool commit(Region& r, uintptr_t start, uintptr_t end, DWORD protect) {
  if (mprotect(reinterpret_cast<void*>(start), end - start, hostProt(protect)) != 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  r.pages.set((start - r.base) / kPage, (end - r.base) / kPage, static_cast<uint16_t>(protect));
  return true;
}

// ---- heaps ----------------------------------------------------------------------------------

constexpr uint32_t kHeapMagic = 0x48656170;   // "Heap"
constexpr uint32_t kBlockMagic = 0x426C6B21;  // a live block
constexpr uint32_t kDeadMagic = 0x44656164;   // a freed block

struct Heap;

// The header in front of every heap block.  32 bytes keep the blocks 16-byte aligned, more than
// the 8 bytes Windows promises.
struct alignas(16) Block {
  uint32_t magic;
  Heap* heap;
  SIZE_T size;  // as requested
  Block* prev;  // list of the blocks of a private heap
  Block* next;
};
static_assert(sizeof(Block) == 32, "heap block header");

struct Heap {
  uint32_t magic = kHeapMagic;
  DWORD flags = 0;
  SIZE_T maxSize = 0;  // 0: growable
  SIZE_T used = 0;
  bool isProcessHeap = false;
  std::mutex lock;     // the block list and the byte count of a private heap
  Block* blocks = nullptr;
};

Heap& processHeap() {
  static Heap* h = [] {
    Heap* p = new Heap;
    p->isProcessHeap = true;
    return p;
  }();
  return *h;
}

Heap* toHeap(HANDLE h) {
  Heap* heap = static_cast<Heap*>(h);
  if (!heap || heap->magic != kHeapMagic) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return heap;
}

Block* toBlock(Heap* heap, LPCVOID mem) {
  Block* b = reinterpret_cast<Block*>(const_cast<char*>(static_cast<const char*>(mem))) - 1;
  if ((reinterpret_cast<uintptr_t>(mem) & 7) != 0 || b->magic != kBlockMagic || b->heap != heap) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return b;
}

void* noMemory(DWORD flags) {
  if ((flags & HEAP_GENERATE_EXCEPTIONS) && RaiseException) RaiseException(STATUS_NO_MEMORY, 0, 0, nullptr);
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return nullptr;
}

// Makes the pages under a block of an executable heap executable.
void makeExecutable(Block* b) {
  uintptr_t start = roundDown(reinterpret_cast<uintptr_t>(b), kPage);
  uintptr_t end = reinterpret_cast<uintptr_t>(b + 1) + b->size;
  end = roundDown(end + kPage - 1, kPage);
  mprotect(reinterpret_cast<void*>(start), end - start, PROT_READ | PROT_WRITE | PROT_EXEC);
}

void link(Heap* heap, Block* b) {
  b->prev = nullptr;
  b->next = heap->blocks;
  if (heap->blocks) heap->blocks->prev = b;
  heap->blocks = b;
}

void unlink(Heap* heap, Block* b) {
  if (b->prev) b->prev->next = b->next;
  else heap->blocks = b->next;
  if (b->next) b->next->prev = b->prev;
}

constexpr SIZE_T kMaxBlock = 0x7FFFFFFF - sizeof(Block);

// ---- Global and Local memory ----------------------------------------------------------------

constexpr uint32_t kMoveableMagic = 0x4D6F7665;  // "Move"
constexpr UINT kGmemModify = 0x0080;

// A moveable block.  Its handle is the address of `data`, which is 4 modulo 8 and so never
// mistaken for a fixed block (a heap pointer, 8-aligned).
struct alignas(16) Moveable {
  uint32_t magic;
  void* data;
  SIZE_T size;
  UINT locks;
};

std::mutex gGlobalLock;

bool isMoveableHandle(HGLOBAL h) { return (reinterpret_cast<uintptr_t>(h) & 7) == 4; }

// The moveable block of a handle, or NULL (error set).  Called with gGlobalLock held.
Moveable* toMoveable(HGLOBAL h) {
  Moveable* m = reinterpret_cast<Moveable*>(static_cast<char*>(h) - offsetof(Moveable, data));
  if (m->magic != kMoveableMagic) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return m;
}

bool isFixedBlock(HGLOBAL h) {
  if (!h || (reinterpret_cast<uintptr_t>(h) & 7) != 0) return false;
  Block* b = static_cast<Block*>(h) - 1;
  return b->magic == kBlockMagic && b->heap == &processHeap();
}

}  // namespace
// For the debugger's agent, which must not wait for a lock a stopped thread may hold.
int reservedPageProtection(uintptr_t addr, int* prot) {
  std::unique_lock<std::mutex> g(gVmLock, std::try_to_lock);
  if (!g.owns_lock()) return -1;
  uintptr_t page = roundDown(addr, kPage);
  Region* r = regionAt(page);
  if (!r) return 0;
  uint16_t state = r->pages[(page - r->base) / kPage];
  *prot = state ? hostProt(state) : PROT_NONE;
  return 1;
}

}  // namespace w32

using namespace w32;

extern "C" {

// ---- virtual memory -------------------------------------------------------------------------

LPVOID WINAPI VirtualAlloc(LPVOID lpAddress, SIZE_T dwSize, DWORD flAllocationType, DWORD flProtect) {
  DWORD type = flAllocationType & ~static_cast<DWORD>(MEM_TOP_DOWN);
  if (type == MEM_RESET) {
    // The contents are no longer needed but may stay: nothing to do beyond checking the range.
    uintptr_t start, end;
    std::lock_guard<std::mutex> g(gVmLock);
    Region* r = dwSize && pageRange(lpAddress, dwSize, &start, &end) ? regionAt(start) : nullptr;
    if (!r || end > r->base + r->size) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return nullptr;
    }
    return reinterpret_cast<LPVOID>(start);
  }
  if (dwSize == 0 || (type & ~static_cast<DWORD>(MEM_COMMIT | MEM_RESERVE)) != 0 ||
      (type & (MEM_COMMIT | MEM_RESERVE)) == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DWORD protect = checkProtect(flProtect, false);
  if (!protect) return nullptr;

  std::lock_guard<std::mutex> g(gVmLock);
  if ((type & MEM_RESERVE) || !lpAddress) {
    uintptr_t want = 0, len;
    if (lpAddress) {
      uintptr_t start, end;
      if (!pageRange(lpAddress, dwSize, &start, &end)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      want = roundDown(start, kGranularity);
      if (want < kMinAddress) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      len = end - want;
    } else {
      if (dwSize > 0xFFFFFFFFu - kPage) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
      }
      len = roundDown(dwSize + kPage - 1, kPage);
    }
    return reserve(want, len, protect, (type & MEM_COMMIT) ? protect : 0);
  }

  uintptr_t start, end;
  Region* r = pageRange(lpAddress, dwSize, &start, &end) ? regionAt(start) : nullptr;
  if (!r || end > r->base + r->size) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return nullptr;
  }
  return commit(*r, start, end, protect) ? reinterpret_cast<LPVOID>(start) : nullptr;
}

BOOL WINAPI VirtualFree(LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType) {
  if (dwFreeType != MEM_RELEASE && dwFreeType != MEM_DECOMMIT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  uintptr_t a = reinterpret_cast<uintptr_t>(lpAddress);
  std::lock_guard<std::mutex> g(gVmLock);
  Region* r = regionAt(a);
  if (!r) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  if (dwFreeType == MEM_RELEASE) {
    if (dwSize != 0 || a != r->base) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    munmap(reinterpret_cast<void*>(r->base), r->size);
    gRegions.erase(r->base);
    return TRUE;
  }
  uintptr_t start, end;
  if (dwSize == 0) {
    // From the address to the end of the reservation (all of it from its base).
    start = roundDown(a, kPage);
    end = r->base + r->size;
  } else if (!pageRange(lpAddress, dwSize, &start, &end) || end > r->base + r->size) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  dropPages(start, end - start);
  r->pages.set((start - r->base) / kPage, (end - r->base) / kPage, 0);
  return TRUE;
}

BOOL WINAPI VirtualProtect(LPVOID lpAddress, SIZE_T dwSize, DWORD flNewProtect, PDWORD lpflOldProtect) {
  if (!lpflOldProtect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD protect = checkProtect(flNewProtect, true);
  if (!protect) return FALSE;
  uintptr_t start, end;
  if (!pageRange(lpAddress, dwSize ? dwSize : 1, &start, &end)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(gVmLock);
  Region* r = regionAt(start);
  if (!r) {
    // Memory VirtualAlloc did not hand out: the image, stacks, heap blocks.
    bool whole = false;
    DWORD old = overlapsRegion(start, end) ? 0 : foreignProtect(start, end, &whole);
    if (!old || !whole) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    if (mprotect(reinterpret_cast<void*>(start), end - start, hostProt(protect)) != 0) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    *lpflOldProtect = old;
    return TRUE;
  }
  if (end > r->base + r->size) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  size_t first = (start - r->base) / kPage, last = (end - r->base) / kPage;
  for (size_t i = first; i < last; i++) {
    if (r->pages[i] == 0) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
  }
  DWORD old = r->pages[first];
  if (mprotect(reinterpret_cast<void*>(start), end - start, hostProt(protect)) != 0) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  r->pages.set(first, last, static_cast<uint16_t>(protect));
  *lpflOldProtect = old;
  return TRUE;
}

SIZE_T WINAPI VirtualQuery(LPCVOID lpAddress, PMEMORY_BASIC_INFORMATION lpBuffer, SIZE_T dwLength) {
  if (!lpBuffer || dwLength < sizeof(MEMORY_BASIC_INFORMATION)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  uintptr_t page = roundDown(reinterpret_cast<uintptr_t>(lpAddress), kPage);
  std::lock_guard<std::mutex> g(gVmLock);
  Region* r = regionAt(page);
  if (!r) {
    queryForeign(page, lpBuffer);
    return sizeof(MEMORY_BASIC_INFORMATION);
  }
  size_t i = (page - r->base) / kPage, j = r->pages.runEnd(i);
  uint16_t state = r->pages[i];
  lpBuffer->BaseAddress = reinterpret_cast<PVOID>(page);
  lpBuffer->AllocationBase = reinterpret_cast<PVOID>(r->base);
  lpBuffer->AllocationProtect = r->allocProtect;
  lpBuffer->RegionSize = (j - i) * kPage;
  lpBuffer->State = state ? MEM_COMMIT : MEM_RESERVE;
  lpBuffer->Protect = state;
  lpBuffer->Type = MEM_PRIVATE;
  return sizeof(MEMORY_BASIC_INFORMATION);
}

void WINAPI GetSystemInfo(LPSYSTEM_INFO lpSystemInfo) {
  if (!lpSystemInfo) return;
  memset(lpSystemInfo, 0, sizeof *lpSystemInfo);
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  if (n < 1) n = 1;
  if (n > 32) n = 32;
  lpSystemInfo->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
  lpSystemInfo->dwPageSize = kPage;
  lpSystemInfo->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(kMinAddress);
  lpSystemInfo->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(kMaxAddress);
  lpSystemInfo->dwActiveProcessorMask = n == 32 ? 0xFFFFFFFFu : (1u << n) - 1;
  lpSystemInfo->dwNumberOfProcessors = static_cast<DWORD>(n);
  lpSystemInfo->dwProcessorType = PROCESSOR_INTEL_PENTIUM;
  lpSystemInfo->dwAllocationGranularity = kGranularity;
  lpSystemInfo->wProcessorLevel = 6;
  lpSystemInfo->wProcessorRevision = 0;
}

// The layer runs 32-bit code only: the native system is the one GetSystemInfo describes.
void WINAPI GetNativeSystemInfo(LPSYSTEM_INFO lpSystemInfo) { GetSystemInfo(lpSystemInfo); }

// The host's physical memory; the page file and the virtual figures are those of the process's
// 32-bit address space.
BOOL WINAPI GlobalMemoryStatusEx(LPMEMORYSTATUSEX status) {
  if (!status || status->dwLength != sizeof *status) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  memset(status, 0, sizeof *status);
  status->dwLength = sizeof *status;
  // The kernel's own figures in KB: under emulation the 32-bit system-information record cuts
  // the 64-bit host's byte counts down to 32 bits.
  DWORDLONG totalKb = 0, availKb = 0;
  if (FILE* f = fopen("/proc/meminfo", "r")) {
    char line[128];
    while (fgets(line, sizeof line, f)) {
      unsigned long long kb = 0;
      if (sscanf(line, "MemTotal: %llu kB", &kb) == 1) totalKb = kb;
      else if (sscanf(line, "MemAvailable: %llu kB", &kb) == 1) availKb = kb;
    }
    fclose(f);
  }
  if (totalKb) {
    status->ullTotalPhys = totalKb * 1024;
    status->ullAvailPhys = availKb * 1024;
  } else {
    long pages = sysconf(_SC_PHYS_PAGES), avail = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    if (pages < 0) pages = 0;
    if (avail < 0) avail = 0;
    if (size < 0) size = 0;
    status->ullTotalPhys = (DWORDLONG)pages * (DWORDLONG)size;
    status->ullAvailPhys = (DWORDLONG)avail * (DWORDLONG)size;
  }
  if (status->ullAvailPhys > status->ullTotalPhys) status->ullAvailPhys = status->ullTotalPhys;
  if (status->ullTotalPhys) status->dwMemoryLoad = (DWORD)(100 - status->ullAvailPhys * 100 / status->ullTotalPhys);
  status->ullTotalPageFile = status->ullTotalPhys;
  status->ullAvailPageFile = status->ullAvailPhys;
  status->ullTotalVirtual = kMaxAddress - kMinAddress + 1;
  status->ullAvailVirtual = status->ullTotalVirtual;
  return TRUE;
}

// ---- heaps ----------------------------------------------------------------------------------

HANDLE WINAPI GetProcessHeap(void) { return &processHeap(); }

HANDLE WINAPI HeapCreate(DWORD flOptions, SIZE_T dwInitialSize, SIZE_T dwMaximumSize) {
  if (dwMaximumSize && dwInitialSize > dwMaximumSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Heap* h = new (std::nothrow) Heap;
  if (!h) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  h->flags = flOptions & (HEAP_GENERATE_EXCEPTIONS | HEAP_NO_SERIALIZE | HEAP_CREATE_ENABLE_EXECUTE);
  h->maxSize = dwMaximumSize ? roundDown(dwMaximumSize + kPage - 1, kPage) : 0;
  return h;
}

BOOL WINAPI HeapDestroy(HANDLE hHeap) {
  Heap* heap = toHeap(hHeap);
  if (!heap) return FALSE;
  if (heap->isProcessHeap) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> g(heap->lock);
    for (Block* b = heap->blocks; b;) {
      Block* next = b->next;
      b->magic = kDeadMagic;
      free(b);
      b = next;
    }
    heap->blocks = nullptr;
    heap->magic = 0;
  }
  delete heap;
  return TRUE;
}

LPVOID WINAPI HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes) {
  Heap* heap = toHeap(hHeap);
  if (!heap) return nullptr;
  dwFlags |= heap->flags;
  if (dwBytes > kMaxBlock) return noMemory(dwFlags);
  Block* b;
  if (heap->isProcessHeap) {
    b = static_cast<Block*>(malloc(sizeof(Block) + dwBytes));
    if (!b) return noMemory(dwFlags);
    b->prev = b->next = nullptr;
  } else {
    std::lock_guard<std::mutex> g(heap->lock);
    if (heap->maxSize && dwBytes > heap->maxSize - heap->used) return noMemory(dwFlags);
    b = static_cast<Block*>(malloc(sizeof(Block) + dwBytes));
    if (!b) return noMemory(dwFlags);
    heap->used += dwBytes;
    link(heap, b);
  }
  b->magic = kBlockMagic;
  b->heap = heap;
  b->size = dwBytes;
  if (dwFlags & HEAP_ZERO_MEMORY) memset(b + 1, 0, dwBytes);
  if (dwFlags & HEAP_CREATE_ENABLE_EXECUTE) makeExecutable(b);
  return b + 1;
}

LPVOID WINAPI HeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes) {
  Heap* heap = toHeap(hHeap);
  if (!heap) return nullptr;
  if (!lpMem) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  dwFlags |= heap->flags;
  std::unique_lock<std::mutex> g(heap->lock, std::defer_lock);
  if (!heap->isProcessHeap) g.lock();
  Block* b = toBlock(heap, lpMem);
  if (!b) return nullptr;
  SIZE_T old = b->size;
  if (dwBytes > kMaxBlock) return noMemory(dwFlags);
  if (heap->maxSize && dwBytes > old && dwBytes - old > heap->maxSize - heap->used) return noMemory(dwFlags);
  if (dwBytes <= malloc_usable_size(b) - sizeof(Block)) {
    // Fits where it is.
  } else if (dwFlags & HEAP_REALLOC_IN_PLACE_ONLY) {
    return noMemory(dwFlags);
  } else {
    Block* nb = static_cast<Block*>(realloc(b, sizeof(Block) + dwBytes));
    if (!nb) return noMemory(dwFlags);
    if (nb != b && !heap->isProcessHeap) {
      if (nb->prev) nb->prev->next = nb;
      else heap->blocks = nb;
      if (nb->next) nb->next->prev = nb;
    }
    b = nb;
  }
  b->size = dwBytes;
  if (!heap->isProcessHeap) heap->used = heap->used - old + dwBytes;
  if ((dwFlags & HEAP_ZERO_MEMORY) && dwBytes > old) memset(reinterpret_cast<char*>(b + 1) + old, 0, dwBytes - old);
  if (dwFlags & HEAP_CREATE_ENABLE_EXECUTE) makeExecutable(b);
  return b + 1;
}

BOOL WINAPI HeapFree(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem) {
  Heap* heap = toHeap(hHeap);
  if (!heap) return FALSE;
  if (!lpMem) return TRUE;
  std::unique_lock<std::mutex> g(heap->lock, std::defer_lock);
  if (!heap->isProcessHeap) g.lock();
  Block* b = toBlock(heap, lpMem);
  if (!b) return FALSE;
  if (!heap->isProcessHeap) {
    unlink(heap, b);
    heap->used -= b->size;
  }
  b->magic = kDeadMagic;
  free(b);
  return TRUE;
}

SIZE_T WINAPI HeapSize(HANDLE hHeap, DWORD dwFlags, LPCVOID lpMem) {
  Heap* heap = toHeap(hHeap);
  Block* b = heap && lpMem ? toBlock(heap, lpMem) : nullptr;
  if (!b) {
    SetLastError(heap ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return static_cast<SIZE_T>(-1);
  }
  return b->size;
}

// ---- Global and Local memory ----------------------------------------------------------------

HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
  DWORD zero = (uFlags & GMEM_ZEROINIT) ? HEAP_ZERO_MEMORY : 0;
  if (!(uFlags & GMEM_MOVEABLE)) return HeapAlloc(&processHeap(), zero, dwBytes);
  Moveable* m = static_cast<Moveable*>(malloc(sizeof(Moveable)));
  if (!m) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  m->data = nullptr;
  if (dwBytes) {
    m->data = HeapAlloc(&processHeap(), zero, dwBytes);
    if (!m->data) {
      free(m);
      return nullptr;
    }
  }
  m->size = dwBytes;
  m->locks = 0;
  m->magic = kMoveableMagic;
  return &m->data;
}

LPVOID WINAPI GlobalLock(HGLOBAL hMem) {
  if (!hMem) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!isMoveableHandle(hMem)) {
    if (isFixedBlock(hMem)) return hMem;
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::lock_guard<std::mutex> g(gGlobalLock);
  Moveable* m = toMoveable(hMem);
  if (!m) return nullptr;
  if (!m->data) {
    SetLastError(ERROR_DISCARDED);
    return nullptr;
  }
  m->locks++;
  return m->data;
}

BOOL WINAPI GlobalUnlock(HGLOBAL hMem) {
  if (!hMem || !isMoveableHandle(hMem)) {
    // Fixed memory has no lock count.
    SetLastError(hMem && isFixedBlock(hMem) ? ERROR_NOT_LOCKED : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(gGlobalLock);
  Moveable* m = toMoveable(hMem);
  if (!m) return FALSE;
  if (m->locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  if (--m->locks > 0) return TRUE;
  SetLastError(NO_ERROR);
  return FALSE;
}

SIZE_T WINAPI GlobalSize(HGLOBAL hMem) {
  if (hMem && isMoveableHandle(hMem)) {
    std::lock_guard<std::mutex> g(gGlobalLock);
    Moveable* m = toMoveable(hMem);
    return m ? m->size : 0;
  }
  if (!isFixedBlock(hMem)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return (static_cast<Block*>(hMem) - 1)->size;
}

HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) {
  DWORD hf = (uFlags & GMEM_ZEROINIT) ? HEAP_ZERO_MEMORY : 0;
  if (!hMem || !isMoveableHandle(hMem)) {
    if (!isFixedBlock(hMem)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    if (uFlags & kGmemModify) return hMem;
    // A fixed block moves only when the caller allows it.
    if (!(uFlags & GMEM_MOVEABLE)) hf |= HEAP_REALLOC_IN_PLACE_ONLY;
    return HeapReAlloc(&processHeap(), hf, hMem, dwBytes);
  }
  std::lock_guard<std::mutex> g(gGlobalLock);
  Moveable* m = toMoveable(hMem);
  if (!m) return nullptr;
  if (uFlags & kGmemModify) return hMem;
  if (dwBytes == 0 && m->locks == 0) {
    // Discard: the handle stays, the memory goes.
    HeapFree(&processHeap(), 0, m->data);
    m->data = nullptr;
    m->size = 0;
    return hMem;
  }
  void* p;
  if (!m->data) {
    p = HeapAlloc(&processHeap(), hf, dwBytes);
  } else {
    if (m->locks && !(uFlags & GMEM_MOVEABLE)) hf |= HEAP_REALLOC_IN_PLACE_ONLY;
    p = HeapReAlloc(&processHeap(), hf, m->data, dwBytes);
  }
  if (!p) return nullptr;
  m->data = p;
  m->size = dwBytes;
  return hMem;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
  if (!hMem) return nullptr;
  if (isMoveableHandle(hMem)) {
    Moveable* m;
    {
      std::lock_guard<std::mutex> g(gGlobalLock);
      m = toMoveable(hMem);
      if (!m) return hMem;
      m->magic = kDeadMagic;
    }
    if (m->data) HeapFree(&processHeap(), 0, m->data);
    free(m);
    return nullptr;
  }
  if (!isFixedBlock(hMem) || !HeapFree(&processHeap(), 0, hMem)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return hMem;
  }
  return nullptr;
}

HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes) { return GlobalAlloc(uFlags, uBytes); }
HLOCAL WINAPI LocalFree(HLOCAL hMem) { return GlobalFree(hMem); }

}  // extern "C"
