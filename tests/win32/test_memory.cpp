// Virtual memory, heaps and Global/Local memory.
#include <windows.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace {

// The region sizes and offsets below are computed from this constant, so they hold only while it
// equals the page size GetSystemInfo reports.
constexpr SIZE_T kPage = 4096;
constexpr SIZE_T kGB = 1u << 30;


// The structure is filled with 0xCC first, so a field VirtualQuery leaves unwritten comes back as
// junk and not as a plausible zero. A failed call is recorded with EXPECT because ASSERT can't be
// used in a function that returns a value.
MEMORY_BASIC_INFORMATION query(const void* p) {
  MEMORY_BASIC_INFORMATION mbi;
  memset(&mbi, 0xCC, sizeof mbi);
  EXPECT_EQ(VirtualQuery(p, &mbi, sizeof mbi), sizeof mbi);
  return mbi;
}

}  // namespace

TEST(SystemInfo, DescribesA32BitIntelMachine) {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  EXPECT_EQ(si.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_INTEL);
  EXPECT_EQ(si.dwPageSize, 4096u);
  EXPECT_EQ(si.dwAllocationGranularity, 65536u);
  EXPECT_GE(si.dwNumberOfProcessors, 1u);
  EXPECT_NE(si.dwActiveProcessorMask, 0u);
  EXPECT_EQ(si.dwProcessorType, (DWORD)PROCESSOR_INTEL_PENTIUM);
  // The usable range leaves out the lowest 64 KB and the last 64 KB below the 2 GB line,
  // 0x7FFF0000 to 0x7FFFFFFF.
  EXPECT_EQ(si.lpMinimumApplicationAddress, (LPVOID)0x10000);
  EXPECT_EQ(si.lpMaximumApplicationAddress, (LPVOID)0x7FFEFFFF);
}

// The run-time heap's pattern: one big reservation, pages committed as they are needed.
// The physical memory as the kernel counts it, whole, though the process is 32-bit (under
// emulation the system-information record holds only the low 32 bits of the host's counts).
TEST(SystemInfo, PhysicalMemoryIsTheWholeOfTheMachine) {
  MEMORYSTATUSEX m;
  std::memset(&m, 0, sizeof m);
  // The caller states the structure's size before the call. The end of the test sets it to 0 to
  // show that the call checks it.
  m.dwLength = sizeof m;
  ASSERT_TRUE(GlobalMemoryStatusEx(&m));
  // The total needs 64 bits: a machine with 8 GB reports a byte count that doesn't fit in 32.
  unsigned long long totalKb = 0;
  // If the file can't be opened or has no MemTotal line, totalKb stays 0 and the exact comparison
  // is skipped, leaving just the range checks.
  if (FILE* f = std::fopen("/proc/meminfo", "r")) {
    char line[128];
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "MemTotal: %llu kB", &totalKb) == 1) break;
    std::fclose(f);
  }
  if (totalKb) EXPECT_EQ(m.ullTotalPhys, totalKb * 1024);
  EXPECT_GT(m.ullTotalPhys, 0u);
  EXPECT_LE(m.ullAvailPhys, m.ullTotalPhys);
  EXPECT_LE(m.dwMemoryLoad, 100u);
  m.dwLength = 0;
  EXPECT_FALSE(GlobalMemoryStatusEx(&m));
}

TEST(VirtualMemory, GigabyteReservationCommittedPageByPage) {
  char* base = static_cast<char*>(VirtualAlloc(NULL, kGB, MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(base, nullptr) << "a 1 GB reservation failed, error " << GetLastError();
  EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % 65536, 0u);

  // Byte 12345 lies in page 3, so the query rounds down to 3 * 4096 = 12288 and reports the region
  // from there to the end of the reservation, not from its start.
  MEMORY_BASIC_INFORMATION mbi = query(base + 12345);
  EXPECT_EQ(mbi.BaseAddress, base + 12288);
  EXPECT_EQ(mbi.AllocationBase, base);
  EXPECT_EQ(mbi.AllocationProtect, (DWORD)PAGE_READWRITE);
  EXPECT_EQ(mbi.RegionSize, kGB - 12288);
  EXPECT_EQ(mbi.State, (DWORD)MEM_RESERVE);
  // Reserved pages have no current protection, so this is 0, while AllocationProtect keeps what
  // was asked for at reservation.
  EXPECT_EQ(mbi.Protect, 0u);
  EXPECT_EQ(mbi.Type, (DWORD)MEM_PRIVATE);

  // A few thousand pages spread over the range, and the last one.
  const SIZE_T pages = kGB / kPage, stride = 97;
  // There are 262144 pages, so the stride picks 0, 97, 194 and so on up to 262094. The last page,
  // 262143, isn't a multiple of 97 and is added separately without becoming a duplicate, which
  // would fail the reads-as-zero check below.
  std::vector<SIZE_T> touched;
  for (SIZE_T i = 0; i < pages; i += stride) touched.push_back(i);
  touched.push_back(pages - 1);
  for (SIZE_T i : touched) {
    char* p = base + i * kPage;
    // One byte at offset 100 is enough to commit the page that holds it, and the returned address
    // is the page's start, not the address passed in. Writing the page's last byte further down
    // shows that the whole page became usable.
    ASSERT_EQ(VirtualAlloc(p + 100, 1, MEM_COMMIT, PAGE_READWRITE), p) << "page " << i;
    ASSERT_EQ(p[0], 0) << "a fresh page reads as zero";
    // The mark depends on the page number, cut to a char: page 97 gives 680, which is 168 modulo
    // 256. Neighbouring touched pages therefore hold different values.
    p[0] = static_cast<char>(i * 7 + 1);
    p[kPage - 1] = 'e';
  }
  // Checking in a second pass, after every commit is done, also catches a later commit that
  // disturbed an earlier page.
  for (SIZE_T i : touched) ASSERT_EQ(base[i * kPage], static_cast<char>(i * 7 + 1));

  // Runs: one committed page, then the reserved gap up to the next one.
  mbi = query(base + stride * kPage);
  EXPECT_EQ(mbi.State, (DWORD)MEM_COMMIT);
  EXPECT_EQ(mbi.Protect, (DWORD)PAGE_READWRITE);
  EXPECT_EQ(mbi.RegionSize, kPage);
  EXPECT_EQ(mbi.AllocationBase, base);
  mbi = query(base + (stride + 1) * kPage);
  EXPECT_EQ(mbi.State, (DWORD)MEM_RESERVE);
  // Pages 98 to 193 lie between the touched pages 97 and 194, which makes 96, or stride - 1.
  EXPECT_EQ(mbi.RegionSize, (stride - 1) * kPage);
  mbi = query(base + kGB - 1);
  EXPECT_EQ(mbi.State, (DWORD)MEM_COMMIT);
  EXPECT_EQ(mbi.RegionSize, kPage);

  // Decommitting drops the contents: committed again, the page reads as zero.
  char* p = base + stride * kPage;
  // This page holds a nonzero mark in its first byte and 'e' in its last, so the zeros read after
  // the new commit can't be leftovers.
  EXPECT_TRUE(VirtualFree(p, kPage, MEM_DECOMMIT));
  EXPECT_EQ(query(p).State, (DWORD)MEM_RESERVE);
  ASSERT_EQ(VirtualAlloc(p, kPage, MEM_COMMIT, PAGE_READWRITE), p);
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[kPage - 1], 0);

  // A release takes the reservation's base and size 0, and gives back the whole range whatever mix
  // of committed and reserved pages it holds.
  EXPECT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
  mbi = query(base);
  EXPECT_EQ(mbi.State, (DWORD)MEM_FREE);
  EXPECT_EQ(mbi.AllocationBase, nullptr);
}

TEST(VirtualMemory, RunsOfPagesAndRecommitKeepsContents) {
  char* base = static_cast<char*>(VirtualAlloc(NULL, 64 * kPage, MEM_RESERVE, PAGE_NOACCESS));
  ASSERT_NE(base, nullptr);
  // Ten separate commits, but the pages are adjacent and share state and protection, so the query
  // below reports them as a single run.
  for (int i = 0; i < 10; i++) ASSERT_EQ(VirtualAlloc(base + i * kPage, kPage, MEM_COMMIT, PAGE_READWRITE), base + i * kPage);
  MEMORY_BASIC_INFORMATION mbi = query(base);
  EXPECT_EQ(mbi.RegionSize, 10 * kPage);
  EXPECT_EQ(mbi.AllocationProtect, (DWORD)PAGE_NOACCESS);

  base[5 * kPage] = 'k';
  // Pages 4 to 6 are committed already. Committing them again succeeds and must not clear the mark
  // in page 5.
  ASSERT_EQ(VirtualAlloc(base + 4 * kPage, 3 * kPage, MEM_COMMIT, PAGE_READWRITE), base + 4 * kPage);
  EXPECT_EQ(base[5 * kPage], 'k');

  DWORD old = 0;
  ASSERT_TRUE(VirtualProtect(base + 3 * kPage, 2 * kPage, PAGE_READONLY, &old));
  EXPECT_EQ(old, (DWORD)PAGE_READWRITE);
  EXPECT_EQ(base[3 * kPage + 1], 0);  // still readable
  // One expected region: its first page, its length in pages, and its attributes. A query reports
  // from the page asked about upwards, so each entry has to name the first page of its run. The
  // four lengths, 3 + 2 + 5 + 54, cover the 64 reserved pages.
  struct Run { SIZE_T page, pages; DWORD state, protect; };
  const Run runs[] = {
      {0, 3, MEM_COMMIT, PAGE_READWRITE},
      {3, 2, MEM_COMMIT, PAGE_READONLY},
      {5, 5, MEM_COMMIT, PAGE_READWRITE},
      {10, 54, MEM_RESERVE, 0},
  };
  for (const Run& r : runs) {
    mbi = query(base + r.page * kPage);
    EXPECT_EQ(mbi.BaseAddress, base + r.page * kPage);
    EXPECT_EQ(mbi.RegionSize, r.pages * kPage) << "run at page " << r.page;
    EXPECT_EQ(mbi.State, r.state) << "run at page " << r.page;
    EXPECT_EQ(mbi.Protect, r.protect) << "run at page " << r.page;
  }
  // Decommitted at the end of what was committed: one reserved run from there to the end.
  EXPECT_TRUE(VirtualFree(base + 5 * kPage, 5 * kPage, MEM_DECOMMIT));
  mbi = query(base + 5 * kPage);
  // The 5 decommitted pages join the 54 that were never committed.
  EXPECT_EQ(mbi.RegionSize, 59 * kPage);
  EXPECT_EQ(mbi.State, (DWORD)MEM_RESERVE);
  EXPECT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
}

TEST(VirtualMemory, ReserveAndCommitTogetherIsZeroed) {
  // 12298 bytes round up to 4 whole pages, so the loop and the memset below may go past the
  // requested size, up to byte 16383.
  SIZE_T size = 3 * kPage + 10;
  char* p = static_cast<char*>(VirtualAlloc(NULL, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(p, nullptr);
  for (SIZE_T i = 0; i < 4 * kPage; i++) ASSERT_EQ(p[i], 0);
  MEMORY_BASIC_INFORMATION mbi = query(p);
  EXPECT_EQ(mbi.State, (DWORD)MEM_COMMIT);
  EXPECT_EQ(mbi.RegionSize, 4 * kPage);
  memset(p, 1, 4 * kPage);
  EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
}

TEST(VirtualMemory, ReservationAtARequestedAddress) {
  // Find a free range, give it back, then ask for it by an unaligned address inside it.
  char* probe = static_cast<char*>(VirtualAlloc(NULL, 16 * 65536, MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(probe, nullptr);
  ASSERT_TRUE(VirtualFree(probe, 0, MEM_RELEASE));
  // The probe starts on a 64 KB boundary, so two granules further on is a boundary too, and is the
  // base expected back for want + 0x1234.
  char* want = probe + 2 * 65536;
  char* got = static_cast<char*>(VirtualAlloc(want + 0x1234, 65536, MEM_RESERVE, PAGE_READWRITE));
  ASSERT_EQ(got, want) << "rounded down to the allocation granularity";
  MEMORY_BASIC_INFORMATION mbi = query(got);
  // The request ends at 0x1234 + 0x10000 = 0x11234 from the rounded base, and rounding that up to
  // a page gives 0x12000.
  EXPECT_EQ(mbi.RegionSize, 0x12000u) << "from the rounded base to the page after the last byte";
  // A range already taken, by this allocator or by anything else, is refused.
  SetLastError(0);
  // This range starts at offset 0x10000, and the reservation runs to 0x12000, so they overlap by
  // two pages.
  EXPECT_EQ(VirtualAlloc(want + 65536, 65536, MEM_RESERVE, PAGE_READWRITE), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_ADDRESS);
  // A static variable lives in the program's own image, an address range in use that VirtualAlloc
  // didn't hand out.
  static char inImage[1];
  SetLastError(0);
  EXPECT_EQ(VirtualAlloc(inImage, 65536, MEM_RESERVE, PAGE_READWRITE), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_ADDRESS);
  EXPECT_TRUE(VirtualFree(got, 0, MEM_RELEASE));
}

TEST(VirtualMemory, ErrorsTable) {
  // The cases rely on this layout: 16 reserved pages of which only page 0 is committed. Committing
  // from page 15 for two pages thus runs one past the end, and protecting pages 0 and 1 meets a
  // reserved page.
  char* base = static_cast<char*>(VirtualAlloc(NULL, 16 * kPage, MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(base, nullptr);
  ASSERT_EQ(VirtualAlloc(base, kPage, MEM_COMMIT, PAGE_READWRITE), base);
  // Reserved and released at once, to get an address known to belong to no allocation.
  char* freed = static_cast<char*>(VirtualAlloc(NULL, 65536, MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(freed, nullptr);
  ASSERT_TRUE(VirtualFree(freed, 0, MEM_RELEASE));
  DWORD old;
  // One call that must be refused. The function returns true when the call failed, and the error
  // is what GetLastError must then give. The lambdas capture locals by reference, so the table
  // must not outlive this test.
  struct Case {
    const char* what;
    std::function<bool()> fails;
    DWORD error;
  };
  const Case cases[] = {
      {"zero size", [&] { return !VirtualAlloc(NULL, 0, MEM_RESERVE, PAGE_READWRITE); }, ERROR_INVALID_PARAMETER},
      {"no allocation type", [&] { return !VirtualAlloc(NULL, kPage, 0, PAGE_READWRITE); }, ERROR_INVALID_PARAMETER},
      {"two protections", [&] { return !VirtualAlloc(NULL, kPage, MEM_RESERVE, PAGE_READONLY | PAGE_READWRITE); },
       ERROR_INVALID_PARAMETER},
      {"write-copy", [&] { return !VirtualAlloc(NULL, kPage, MEM_RESERVE, PAGE_WRITECOPY); }, ERROR_INVALID_PARAMETER},
      {"guard pages", [&] { return !VirtualAlloc(NULL, kPage, MEM_COMMIT, PAGE_READWRITE | PAGE_GUARD); },
       ERROR_NOT_SUPPORTED},
      {"commit outside a reservation", [&] { return !VirtualAlloc(freed, kPage, MEM_COMMIT, PAGE_READWRITE); },
       ERROR_INVALID_ADDRESS},
      {"commit past the reservation's end",
       [&] { return !VirtualAlloc(base + 15 * kPage, 2 * kPage, MEM_COMMIT, PAGE_READWRITE); }, ERROR_INVALID_ADDRESS},
      {"release with a size", [&] { return !VirtualFree(base, 16 * kPage, MEM_RELEASE); }, ERROR_INVALID_PARAMETER},
      {"release inside", [&] { return !VirtualFree(base + kPage, 0, MEM_RELEASE); }, ERROR_INVALID_PARAMETER},
      {"release free memory", [&] { return !VirtualFree(freed, 0, MEM_RELEASE); }, ERROR_INVALID_ADDRESS},
      {"decommit and release at once", [&] { return !VirtualFree(base, 0, MEM_DECOMMIT | MEM_RELEASE); },
       ERROR_INVALID_PARAMETER},
      {"protect reserved pages", [&] { return !VirtualProtect(base, 2 * kPage, PAGE_READONLY, &old); },
       ERROR_INVALID_ADDRESS},
      {"protect without old protection", [&] { return !VirtualProtect(base, kPage, PAGE_READONLY, NULL); },
       ERROR_INVALID_PARAMETER},
      {"query with a short buffer",
       [&] {
         MEMORY_BASIC_INFORMATION mbi;
         return VirtualQuery(base, &mbi, sizeof mbi - 1) == 0;
       },
       ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    // Cleared before each case, so an error left by the previous one can't satisfy the check.
    SetLastError(0);
    EXPECT_TRUE(c.fails()) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  EXPECT_EQ(query(base).State, (DWORD)MEM_COMMIT) << "the failures changed nothing";
  EXPECT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
}

TEST(VirtualMemory, RunsGeneratedCode) {
  unsigned char* code = static_cast<unsigned char*>(
      VirtualAlloc(NULL, kPage, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE));
  ASSERT_NE(code, nullptr);
  const unsigned char movEax42Ret[] = {0xB8, 0x2A, 0x00, 0x00, 0x00, 0xC3};
  memcpy(code, movEax42Ret, sizeof movEax42Ret);
  int (*fn)() = reinterpret_cast<int (*)()>(code);
  EXPECT_EQ(fn(), 42);
  // The operand's low byte is at code[1], where 0x2A is 42, so changing that one byte changes the
  // result. The second call would still return 42 if the first run's decoded instructions were
  // kept.
  code[1] = 0x07;  // rewritten in place: mov eax, 7
  EXPECT_EQ(fn(), 7);
  DWORD old = 0;
  ASSERT_TRUE(VirtualProtect(code, kPage, PAGE_EXECUTE_READ, &old));
  EXPECT_EQ(old, (DWORD)PAGE_EXECUTE_READWRITE);
  EXPECT_EQ(fn(), 7);
  EXPECT_EQ(query(code).Protect, (DWORD)PAGE_EXECUTE_READ);
  EXPECT_TRUE(VirtualFree(code, 0, MEM_RELEASE));
}

TEST(VirtualMemory, QueriesMemoryItDidNotAllocate) {
  int onStack = 0;
  std::vector<char> onHeap(100);
  for (const void* p : {static_cast<const void*>(&onStack), static_cast<const void*>(onHeap.data())}) {
    MEMORY_BASIC_INFORMATION mbi = query(p);
    EXPECT_EQ(mbi.State, (DWORD)MEM_COMMIT);
    // The mask drops modifier bits such as PAGE_GUARD, which sit above the low byte, and compares
    // the basic protection alone.
    EXPECT_EQ(mbi.Protect & 0xFF, (DWORD)PAGE_READWRITE);
    auto a = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(mbi.BaseAddress);
    EXPECT_LE(b, a);
    EXPECT_LT(a, b + mbi.RegionSize);
    EXPECT_LE(reinterpret_cast<uintptr_t>(mbi.AllocationBase), b);
  }
}

// ---- heaps ------------------------------------------------------------------------------------

TEST(Heap, SizesAlignmentAndZeroing) {
  HANDLE h = GetProcessHeap();
  ASSERT_NE(h, (HANDLE)NULL);
  // Size 0 is a valid request: it yields a non-null block whose size reads back as 0 and which is
  // freed like the others.
  for (SIZE_T n : {0u, 1u, 7u, 8u, 100u, 4096u, 100000u}) {
    unsigned char* p = static_cast<unsigned char*>(HeapAlloc(h, HEAP_ZERO_MEMORY, n));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
    EXPECT_EQ(HeapSize(h, 0, p), n);
    for (SIZE_T i = 0; i < n; i++) ASSERT_EQ(p[i], 0);
    EXPECT_TRUE(HeapFree(h, 0, p));
  }
  EXPECT_TRUE(HeapFree(h, 0, NULL));
}

TEST(Heap, ReAllocKeepsContentsAndZeroesTheGrownPart) {
  HANDLE h = GetProcessHeap();
  char* p = static_cast<char*>(HeapAlloc(h, 0, 100));
  memset(p, 'a', 100);
  // Shrink (the block keeps its room), then grow: everything past the 10 kept bytes is zero.
  p = static_cast<char*>(HeapReAlloc(h, HEAP_ZERO_MEMORY, p, 10));
  ASSERT_NE(p, nullptr);
  p = static_cast<char*>(HeapReAlloc(h, HEAP_ZERO_MEMORY, p, 50000));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(HeapSize(h, 0, p), 50000u);
  for (int i = 0; i < 10; i++) ASSERT_EQ(p[i], 'a');
  for (int i = 10; i < 50000; i++) ASSERT_EQ(p[i], 0) << i;
  EXPECT_TRUE(HeapFree(h, 0, p));
}

TEST(Heap, ReAllocInPlaceOnly) {
  HANDLE h = GetProcessHeap();
  char* p = static_cast<char*>(HeapAlloc(h, 0, 64));
  strcpy(p, "stays");
  EXPECT_EQ(HeapReAlloc(h, HEAP_REALLOC_IN_PLACE_ONLY, p, 32), p);
  EXPECT_EQ(HeapSize(h, 0, p), 32u);
  // 4 MB can't be had without moving, so the call returns null. The old block stays valid, with
  // its size and contents as they were.
  EXPECT_EQ(HeapReAlloc(h, HEAP_REALLOC_IN_PLACE_ONLY, p, 4 << 20), nullptr);
  EXPECT_EQ(HeapSize(h, 0, p), 32u);
  EXPECT_STREQ(p, "stays");
  EXPECT_TRUE(HeapFree(h, 0, p));
}

TEST(Heap, PrivateHeaps) {
  HANDLE a = HeapCreate(0, 0, 0), b = HeapCreate(0, 0, 0);
  ASSERT_NE(a, (HANDLE)NULL);
  ASSERT_NE(b, (HANDLE)NULL);
  std::vector<void*> blocks;
  // Sizes run from 16 to 1015 bytes. Apart from block 500, none is freed one by one, so
  // HeapDestroy has many blocks to take back.
  for (int i = 0; i < 1000; i++) blocks.push_back(HeapAlloc(a, 0, 16 + i));
  blocks[3] = HeapReAlloc(a, 0, blocks[3], 100000);  // moves; the heap's list must follow
  void* other = HeapAlloc(b, 0, 10);
  SetLastError(0);
  EXPECT_FALSE(HeapFree(a, 0, other)) << "a block of another heap";
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(HeapFree(a, 0, blocks[500]));
  EXPECT_TRUE(HeapDestroy(a));  // frees the rest
  EXPECT_TRUE(HeapDestroy(b));
  EXPECT_FALSE(HeapDestroy(GetProcessHeap()));

  HANDLE limited = HeapCreate(0, 0, 65536);
  void* small = HeapAlloc(limited, 0, 40000);
  EXPECT_NE(small, nullptr);
  // 40000 + 40000 is 80000, over the 65536 limit. After the first block is freed the same request
  // succeeds, which shows that freed bytes are given back to the allowance.
  EXPECT_EQ(HeapAlloc(limited, 0, 40000), nullptr) << "beyond the heap's maximum size";
  EXPECT_TRUE(HeapFree(limited, 0, small));
  EXPECT_NE(HeapAlloc(limited, 0, 40000), nullptr);
  EXPECT_TRUE(HeapDestroy(limited));
}

TEST(Heap, ExecutableHeap) {
  HANDLE h = HeapCreate(HEAP_CREATE_ENABLE_EXECUTE, 0, 0);
  unsigned char* code = static_cast<unsigned char*>(HeapAlloc(h, 0, 16));
  const unsigned char movEax5Ret[] = {0xB8, 0x05, 0x00, 0x00, 0x00, 0xC3};
  memcpy(code, movEax5Ret, sizeof movEax5Ret);
  EXPECT_EQ(reinterpret_cast<int (*)()>(code)(), 5);
  EXPECT_TRUE(HeapDestroy(h));
}

TEST(Heap, ManyThreadsAtOnce) {
  HANDLE shared = HeapCreate(0, 0, 0);
  HANDLE heaps[2] = {GetProcessHeap(), shared};
  // Workers count their failures here, and the main thread checks the total once after joining
  // them.
  std::atomic<int> bad{0};
  std::vector<std::thread> ts;
  for (int t = 0; t < 8; t++) {
    // The thread number is captured by value because the loop variable changes. The rest is
    // captured by reference and stays alive until the joins below.
    ts.emplace_back([&, t] {
      // Even threads use the process heap and odd ones the shared heap, so four threads compete
      // for each.
      HANDLE h = heaps[t % 2];
      std::vector<unsigned char*> mine;
      for (int i = 0; i < 1500; i++) {
        // Sizes range from 1 to 300: with i = 10 and t = 3, 373 % 300 + 1 = 74.
        SIZE_T n = 1 + (i * 37 + t) % 300;
        unsigned char* p = static_cast<unsigned char*>(HeapAlloc(h, 0, n));
        if (!p) { bad++; continue; }
        // A block is filled with its thread's number, so a block handed to two threads, or
        // overwritten by a neighbour, shows a foreign byte when checked.
        memset(p, t, n);
        mine.push_back(p);
        if (i % 3 == 0) {
          // A reference into the vector, so the address HeapReAlloc returns replaces the old one,
          // which is no longer valid if the block moved.
          unsigned char*& q = mine[mine.size() / 2];
          SIZE_T old = HeapSize(h, 0, q);
          q = static_cast<unsigned char*>(HeapReAlloc(h, 0, q, old + 500));
          if (!q) { bad++; mine.erase(mine.begin() + mine.size() / 2); continue; }
          // Only the 500 added bytes are filled. The earlier ones must have been carried over by
          // the reallocation, which the later check confirms.
          memset(q + old, t, 500);
        }
        // Every second round checks and frees the oldest block, so frees mix with allocations.
        // About 750 blocks remain for the final loop.
        if (i % 2 == 0) {
          unsigned char* q = mine.front();
          for (SIZE_T k = 0, m = HeapSize(h, 0, q); k < m; k++)
            if (q[k] != t) { bad++; break; }
          HeapFree(h, 0, q);
          mine.erase(mine.begin());
        }
      }
      for (unsigned char* p : mine) {
        for (SIZE_T k = 0, m = HeapSize(h, 0, p); k < m; k++)
          if (p[k] != t) { bad++; break; }
        if (!HeapFree(h, 0, p)) bad++;
      }
    });
  }
  // The threads must finish before the heap they use is destroyed and the locals they refer to go
  // away.
  for (auto& th : ts) th.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_TRUE(HeapDestroy(shared));
}

// ---- Global and Local memory ------------------------------------------------------------------

TEST(GlobalMemory, MoveableLockCounting) {
  HGLOBAL h = GlobalAlloc(GHND, 100);
  ASSERT_NE(h, (HGLOBAL)NULL);
  char* p = static_cast<char*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_NE(static_cast<void*>(p), h) << "a moveable handle is not the memory";
  for (int i = 0; i < 100; i++) ASSERT_EQ(p[i], 0);
  EXPECT_EQ(GlobalSize(h), 100u);
  strcpy(p, "moveable");
  // A second lock returns the same address and raises the count to 2, so two unlocks are needed.
  EXPECT_EQ(GlobalLock(h), p);
  EXPECT_TRUE(GlobalUnlock(h)) << "still locked once";
  // A nonzero value beforehand shows that GlobalUnlock itself sets NO_ERROR. Its FALSE has two
  // meanings that only the error tells apart: the count has just reached zero, or the block wasn't
  // locked at all.
  SetLastError(1234);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), (DWORD)NO_ERROR) << "unlocked now";
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_LOCKED);

  // The handle survives the growth, but the memory may move, so the old pointer is dropped and the
  // block locked again.
  EXPECT_EQ(GlobalReAlloc(h, 100000, GMEM_MOVEABLE | GMEM_ZEROINIT), h) << "the handle stays";
  EXPECT_EQ(GlobalSize(h), 100000u);
  p = static_cast<char*>(GlobalLock(h));
  EXPECT_STREQ(p, "moveable");
  EXPECT_EQ(p[99999], 0);
  GlobalUnlock(h);
  EXPECT_EQ(GlobalFree(h), (HGLOBAL)NULL);
}

TEST(GlobalMemory, FixedAndLocal) {
  HGLOBAL g = GlobalAlloc(GPTR, 32);
  ASSERT_NE(g, (HGLOBAL)NULL);
  EXPECT_EQ(GlobalLock(g), g) << "fixed memory is its own handle";
  EXPECT_EQ(GlobalSize(g), 32u);
  EXPECT_EQ(static_cast<char*>(g)[31], 0);
  // The flags are 0, so the block isn't allowed to move, and the pointer doubling as its handle
  // stays good.
  EXPECT_EQ(GlobalReAlloc(g, 16, 0), g) << "shrinking a fixed block stays in place";
  EXPECT_EQ(GlobalFree(g), (HGLOBAL)NULL);

  char* l = static_cast<char*>(LocalAlloc(LPTR, 50));
  ASSERT_NE(l, nullptr);
  for (int i = 0; i < 50; i++) ASSERT_EQ(l[i], 0);
  // These functions return NULL on success and the handle itself on failure. Freeing NULL counts
  // as success.
  EXPECT_EQ(LocalFree(l), (HLOCAL)NULL);
  EXPECT_EQ(LocalFree(NULL), (HLOCAL)NULL);
  EXPECT_EQ(GlobalFree(NULL), (HGLOBAL)NULL);
}
