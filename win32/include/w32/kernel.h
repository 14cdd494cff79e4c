// Kernel services: errors, memory, threads, synchronisation, structured exceptions, time,
// environment and processes.  Declared as on 32-bit Windows (ANSI entry points).
#pragma once
#include "types.h"
#include "errors.h"

// ---- errors -------------------------------------------------------------------------------
W32_API DWORD WINAPI GetLastError(void);
// On Windows the last-error code belongs to the calling thread, and a later call may replace it,
// so read it straight after the call that failed.
W32_API void WINAPI SetLastError(DWORD dwErrCode);

// With this flag lpBuffer is really the address of a pointer, cast to LPSTR: the call stores a
// buffer of its own there and the caller releases it with LocalFree.
#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS  0x00000200
#define FORMAT_MESSAGE_FROM_STRING     0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE    0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM     0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY  0x00002000
// Not a flag but the low byte of dwFlags, which holds a line width; the flags proper start at
// 0x100, so the two can be ORed together.
#define FORMAT_MESSAGE_MAX_WIDTH_MASK  0x000000FF
#define LANG_NEUTRAL    0x00
#define SUBLANG_DEFAULT 0x01
// The sub-language goes in from bit 10 up and the primary language below it:
// MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT) is (1 << 10) | 0 = 0x0400.
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
W32_API DWORD WINAPI FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                                    LPSTR lpBuffer, DWORD nSize, va_list* Arguments);
// The W form for texts without inserts (FORMAT_MESSAGE_IGNORE_INSERTS, or no %n in the text).
W32_API DWORD WINAPI FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                                    LPWSTR lpBuffer, DWORD nSize, va_list* Arguments);
// The plain name stands for the ANSI form whether or not UNICODE is defined; wide text needs the W
// name spelled out. Being a macro, it also replaces any other identifier of this name in code that
// includes the header.
#define FormatMessage FormatMessageA

// ---- memory -------------------------------------------------------------------------------
#define MEM_COMMIT      0x00001000
// Reserving takes address space and committing makes it usable; the two bits combine, MEM_RESERVE
// | MEM_COMMIT being 0x3000, to do both in one call.
#define MEM_RESERVE     0x00002000
#define MEM_DECOMMIT    0x00004000
// On Windows a release takes the address VirtualAlloc returned and a size of 0, since it gives
// back the whole reservation; MEM_DECOMMIT works on part of one.
#define MEM_RELEASE     0x00008000
// A state that VirtualQuery reports for unreserved addresses, not a request to VirtualFree.
#define MEM_FREE        0x00010000
#define MEM_PRIVATE     0x00020000
#define MEM_MAPPED      0x00040000
#define MEM_RESET       0x00080000
#define MEM_TOP_DOWN    0x00100000
#define MEM_IMAGE       0x01000000
// The values from here to PAGE_EXECUTE_WRITECOPY are alternatives: pass one of them, not a
// combination.
#define PAGE_NOACCESS          0x01
#define PAGE_READONLY          0x02
#define PAGE_READWRITE         0x04
#define PAGE_WRITECOPY         0x08
#define PAGE_EXECUTE           0x10
#define PAGE_EXECUTE_READ      0x20
#define PAGE_EXECUTE_READWRITE 0x40
#define PAGE_EXECUTE_WRITECOPY 0x80
// Guard and no-cache are modifiers ORed onto one of the protections above, as in PAGE_READWRITE |
// PAGE_GUARD = 0x104, so mask them off before comparing a protection with ==.
#define PAGE_GUARD             0x100
#define PAGE_NOCACHE           0x200

// Describes one run of pages that share state, protection and type. A walk through the address
// space goes on at BaseAddress + RegionSize, while AllocationBase stays the same across the
// regions of one reservation.
typedef struct _MEMORY_BASIC_INFORMATION {
  PVOID BaseAddress;
  PVOID AllocationBase;
  // The protection asked for when the range was reserved; Protect below is the present one, and
  // the two differ after a VirtualProtect.
  DWORD AllocationProtect;
  SIZE_T RegionSize;
  DWORD State;
  DWORD Protect;
  DWORD Type;
} MEMORY_BASIC_INFORMATION, *PMEMORY_BASIC_INFORMATION;

W32_API LPVOID WINAPI VirtualAlloc(LPVOID lpAddress, SIZE_T dwSize, DWORD flAllocationType, DWORD flProtect);
W32_API BOOL WINAPI VirtualFree(LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType);
// On Windows lpflOldProtect must point at a real DWORD or the call fails; it receives the old
// protection of the first page, which is the value to pass back when restoring.
W32_API BOOL WINAPI VirtualProtect(LPVOID lpAddress, SIZE_T dwSize, DWORD flNewProtect, PDWORD lpflOldProtect);
// The result is the number of bytes stored in lpBuffer, 0 on failure, so a loop over regions ends
// on 0.
W32_API SIZE_T WINAPI VirtualQuery(LPCVOID lpAddress, PMEMORY_BASIC_INFORMATION lpBuffer, SIZE_T dwLength);

typedef struct _SYSTEM_INFO {
  // The two WORDs overlay dwOemId: on little-endian x86 the architecture is its low half, so
  // PROCESSOR_ARCHITECTURE_AMD64 shows as 9 in dwOemId & 0xFFFF.
  union { DWORD dwOemId; struct { WORD wProcessorArchitecture; WORD wReserved; }; };
  DWORD dwPageSize;
  LPVOID lpMinimumApplicationAddress;
  LPVOID lpMaximumApplicationAddress;
  DWORD_PTR dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  // Reservations start at multiples of this, which may be larger than dwPageSize; align a
  // requested base address to this value, not to the page.
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
} SYSTEM_INFO, *LPSYSTEM_INFO;
#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_ARCHITECTURE_IA64 6
#define PROCESSOR_ARCHITECTURE_AMD64 9
#define PROCESSOR_INTEL_PENTIUM 586
W32_API void WINAPI GetSystemInfo(LPSYSTEM_INFO lpSystemInfo);
// On Windows the two calls differ for a 32-bit process on a 64-bit system: this one describes the
// real processor, GetSystemInfo the x86 one the process sees.
W32_API void WINAPI GetNativeSystemInfo(LPSYSTEM_INFO lpSystemInfo);

typedef struct _MEMORYSTATUSEX {
  // The caller sets this to sizeof(MEMORYSTATUSEX) before the call, which on Windows fails
  // otherwise. The size is 2 * 4 + 7 * 8 = 64 bytes.
  DWORD dwLength;
  DWORD dwMemoryLoad;
  DWORDLONG ullTotalPhys;
  DWORDLONG ullAvailPhys;
  DWORDLONG ullTotalPageFile;
  DWORDLONG ullAvailPageFile;
  DWORDLONG ullTotalVirtual;
  DWORDLONG ullAvailVirtual;
  DWORDLONG ullAvailExtendedVirtual;
} MEMORYSTATUSEX, *LPMEMORYSTATUSEX;
W32_API BOOL WINAPI GlobalMemoryStatusEx(LPMEMORYSTATUSEX lpBuffer);

#define HEAP_NO_SERIALIZE          0x00000001
#define HEAP_GROWABLE              0x00000002
#define HEAP_GENERATE_EXCEPTIONS   0x00000004
#define HEAP_ZERO_MEMORY           0x00000008
// For HeapReAlloc: the block may not move, so growth that does not fit where it lies gives NULL.
#define HEAP_REALLOC_IN_PLACE_ONLY 0x00000010
#define HEAP_CREATE_ENABLE_EXECUTE 0x00040000
W32_API HANDLE WINAPI GetProcessHeap(void);
W32_API HANDLE WINAPI HeapCreate(DWORD flOptions, SIZE_T dwInitialSize, SIZE_T dwMaximumSize);
W32_API BOOL WINAPI HeapDestroy(HANDLE hHeap);
W32_API LPVOID WINAPI HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes);
// On failure the result is NULL and the old block stays allocated, so keep the old pointer until
// the result is checked. With HEAP_ZERO_MEMORY just the added bytes are cleared.
W32_API LPVOID WINAPI HeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes);
W32_API BOOL WINAPI HeapFree(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem);
W32_API SIZE_T WINAPI HeapSize(HANDLE hHeap, DWORD dwFlags, LPCVOID lpMem);

#define GMEM_FIXED    0x0000
// A movable block is known by a handle, not an address: GlobalLock gives the pointer and
// GlobalUnlock ends its use. With GMEM_FIXED the value returned is itself the pointer.
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GMEM_DDESHARE 0x2000
#define GHND          (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR          (GMEM_FIXED | GMEM_ZEROINIT)
#define LMEM_FIXED    0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_ZEROINIT 0x0040
#define LHND          (LMEM_MOVEABLE | LMEM_ZEROINIT)
#define LPTR          (LMEM_FIXED | LMEM_ZEROINIT)
W32_API HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
W32_API HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags);
W32_API LPVOID WINAPI GlobalLock(HGLOBAL hMem);
W32_API BOOL WINAPI GlobalUnlock(HGLOBAL hMem);
W32_API SIZE_T WINAPI GlobalSize(HGLOBAL hMem);
// The result is reversed from most calls here: NULL means the block was freed, and the handle
// comes back on failure. LocalFree does the same.
W32_API HGLOBAL WINAPI GlobalFree(HGLOBAL hMem);
W32_API HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes);
W32_API HLOCAL WINAPI LocalFree(HLOCAL hMem);

// ---- handles and waiting ------------------------------------------------------------------
#define DUPLICATE_CLOSE_SOURCE 0x00000001
// The copy gets the source handle's rights and dwDesiredAccess is ignored.
#define DUPLICATE_SAME_ACCESS  0x00000002
W32_API BOOL WINAPI CloseHandle(HANDLE hObject);
// The new handle belongs to the target process and must be closed there. With
// DUPLICATE_CLOSE_SOURCE the source handle is closed as well, on Windows even when the call fails.
W32_API BOOL WINAPI DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle, HANDLE hTargetProcessHandle,
                                    LPHANDLE lpTargetHandle, DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwOptions);
// A successful wait can change the object: it resets an auto-reset event, takes one from a
// semaphore's count and makes the caller the owner of a mutex.
W32_API DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
// With bWaitAll FALSE the result tells the index of the handle that ended the wait, the lowest one
// when several are signalled, so the order of lpHandles is a priority.
W32_API DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds);
W32_API void WINAPI Sleep(DWORD dwMilliseconds);
W32_API BOOL WINAPI SwitchToThread(void);
// No sound is played: the call takes the tone's duration, as the tone would, and returns TRUE.
W32_API BOOL WINAPI Beep(DWORD dwFreq, DWORD dwDuration);

// ---- synchronisation ----------------------------------------------------------------------
typedef struct _RTL_CRITICAL_SECTION {
  // The caller supplies the storage and must not copy or move it between initialisation and
  // deletion, as threads find the lock by its address.
  PVOID DebugInfo;
  LONG LockCount;
  // The owner may enter again without blocking, and each entry needs its own LeaveCriticalSection
  // before another thread can get in.
  LONG RecursionCount;
  HANDLE OwningThread;
  HANDLE LockSemaphore;
  ULONG_PTR SpinCount;
} CRITICAL_SECTION, *PCRITICAL_SECTION, *LPCRITICAL_SECTION, RTL_CRITICAL_SECTION;
W32_API void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
W32_API BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount);
W32_API void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
W32_API BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
W32_API void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
W32_API void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);

#define SYNCHRONIZE         0x00100000L
#define EVENT_MODIFY_STATE  0x0002
// Made up of the standard rights 0x000F0000, SYNCHRONIZE 0x00100000 and the object's own bits 0x3;
// the mutex value below has 0x1 for its own bits.
#define EVENT_ALL_ACCESS    0x001F0003
#define MUTEX_ALL_ACCESS    0x001F0001
#define SEMAPHORE_ALL_ACCESS 0x001F0003
// An event with bManualReset TRUE stays set and lets all waiters through until ResetEvent; with
// FALSE it lets one through and resets itself. If lpName already exists, that event is opened, the
// two state arguments are ignored and GetLastError gives ERROR_ALREADY_EXISTS.
W32_API HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName);
W32_API HANDLE WINAPI OpenEventA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
W32_API BOOL WINAPI SetEvent(HANDLE hEvent);
W32_API BOOL WINAPI ResetEvent(HANDLE hEvent);
W32_API HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName);
// The thread that owns the mutex must release it, once for each wait it won; from another thread
// the call fails.
W32_API BOOL WINAPI ReleaseMutex(HANDLE hMutex);
W32_API HANDLE WINAPI CreateSemaphoreA(LPSECURITY_ATTRIBUTES lpSemaphoreAttributes, LONG lInitialCount, LONG lMaximumCount, LPCSTR lpName);
// If the release would take the count past the maximum, the call fails and adds nothing: with a
// count of 2 and a maximum of 3, releasing 2 leaves 2.
W32_API BOOL WINAPI ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount);
W32_API HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState, LPCWSTR lpName);
W32_API HANDLE WINAPI OpenEventW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName);
#define CreateEvent CreateEventA
#define OpenEvent OpenEventA
#define CreateMutex CreateMutexA
#define CreateSemaphore CreateSemaphoreA

// Interlocked operations: full barriers, as on Windows.
static inline LONG InterlockedIncrement(LONG volatile* p) { return __atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST); }
// Returns the value after the change, as InterlockedIncrement does, so the thread that gets 0 from
// a reference count is the one that dropped the last reference.
static inline LONG InterlockedDecrement(LONG volatile* p) { return __atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST); }
static inline LONG InterlockedExchange(LONG volatile* p, LONG v) { return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST); }
// Unlike the increment and decrement, this returns the value before the change: adding 3 to 5
// stores 8 and returns 5.
static inline LONG InterlockedExchangeAdd(LONG volatile* p, LONG v) { return __atomic_fetch_add(p, v, __ATOMIC_SEQ_CST); }
// Returns what *p held before the call, whether or not it stored. With *p == 7, exchange 9 and
// comparand 7 it stores 9 and returns 7; with *p == 8 it stores nothing and returns 8. A caller
// knows it succeeded when the result equals the comparand it passed.
static inline LONG InterlockedCompareExchange(LONG volatile* p, LONG exchange, LONG comparand) {
  // On a mismatch the builtin writes the current value into comparand, a local copy; on a match
  // comparand already equals the old value. The 0 asks for the strong form: a weak one may fail
  // although the values match, and the result would then look like success.
  __atomic_compare_exchange_n(p, &comparand, exchange, 0, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
// The volatile applies to the pointer cell being swapped, not to what it points at. The old
// pointer is returned, and freeing its target is left to the caller.
static inline PVOID InterlockedExchangePointer(PVOID volatile* p, PVOID v) { return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST); }
// The same scheme as InterlockedCompareExchange, for a pointer. Setting a shared pointer once is a
// typical use: pass NULL as comparand, and a result other than NULL is the object another thread
// installed first.
static inline PVOID InterlockedCompareExchangePointer(PVOID volatile* p, PVOID exchange, PVOID comparand) {
  __atomic_compare_exchange_n(p, &comparand, exchange, 0, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}

// ---- threads ------------------------------------------------------------------------------
typedef DWORD (WINAPI *PTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);
typedef PTHREAD_START_ROUTINE LPTHREAD_START_ROUTINE;
#define CREATE_SUSPENDED                  0x00000004
// Makes dwStackSize the amount of address space reserved for the stack; without it, on Windows,
// the size is the part committed at the start.
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000
#define THREAD_PRIORITY_IDLE          (-15)
#define THREAD_PRIORITY_LOWEST        (-2)
#define THREAD_PRIORITY_BELOW_NORMAL  (-1)
#define THREAD_PRIORITY_NORMAL        0
#define THREAD_PRIORITY_ABOVE_NORMAL  1
#define THREAD_PRIORITY_HIGHEST       2
#define THREAD_PRIORITY_TIME_CRITICAL 15
// Lies outside the priority range of -15 to 15, because 0 is THREAD_PRIORITY_NORMAL and cannot
// signal a failure of GetThreadPriority.
#define THREAD_PRIORITY_ERROR_RETURN  0x7FFFFFFF
#define TLS_OUT_OF_INDEXES            0xFFFFFFFFUL
W32_API HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                                   LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                                   DWORD dwCreationFlags, LPDWORD lpThreadId);
// Returns the suspend count from before the call, or (DWORD)-1 on failure. A thread made with
// CREATE_SUSPENDED has a count of 1, so one call returns 1 and lets it run; each further
// SuspendThread needs its own resume.
W32_API DWORD WINAPI ResumeThread(HANDLE hThread);
W32_API DWORD WINAPI SuspendThread(HANDLE hThread);
W32_API __attribute__((noreturn)) void WINAPI ExitThread(DWORD dwExitCode);
// A thread still running reports 259 (STILL_ACTIVE) on Windows, so a thread that ends with 259
// looks alive; wait on the handle to be sure.
W32_API BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
// On Windows this is a constant that means whichever thread uses it. To give another thread a
// handle to this one, make a real one with DuplicateHandle.
W32_API HANDLE WINAPI GetCurrentThread(void);
W32_API DWORD WINAPI GetCurrentThreadId(void);
W32_API DWORD WINAPI GetThreadId(HANDLE Thread);
W32_API BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority);
W32_API int WINAPI GetThreadPriority(HANDLE hThread);
W32_API DWORD WINAPI TlsAlloc(void);
W32_API BOOL WINAPI TlsFree(DWORD dwTlsIndex);
// NULL may be a stored value or a failure; on Windows GetLastError tells them apart, as a
// successful call sets it to 0.
W32_API LPVOID WINAPI TlsGetValue(DWORD dwTlsIndex);
W32_API BOOL WINAPI TlsSetValue(DWORD dwTlsIndex, LPVOID lpTlsValue);

// The x86 thread context, laid out as on 32-bit Windows.
#define CONTEXT_i386               0x00010000
// Each group carries the CONTEXT_i386 bit, so test with (flags & CONTEXT_INTEGER) ==
// CONTEXT_INTEGER. A plain & is nonzero for flags holding some other group, such as 0x00010001.
#define CONTEXT_CONTROL            (CONTEXT_i386 | 0x00000001L)
#define CONTEXT_INTEGER            (CONTEXT_i386 | 0x00000002L)
#define CONTEXT_SEGMENTS           (CONTEXT_i386 | 0x00000004L)
#define CONTEXT_FLOATING_POINT     (CONTEXT_i386 | 0x00000008L)
#define CONTEXT_DEBUG_REGISTERS    (CONTEXT_i386 | 0x00000010L)
#define CONTEXT_EXTENDED_REGISTERS (CONTEXT_i386 | 0x00000020L)
// Despite its name this is 0x00010007: the floating-point, debug and extended registers are left
// out and need CONTEXT_ALL, 0x0001003F.
#define CONTEXT_FULL (CONTEXT_CONTROL | CONTEXT_INTEGER | CONTEXT_SEGMENTS)
#define CONTEXT_ALL  (CONTEXT_CONTROL | CONTEXT_INTEGER | CONTEXT_SEGMENTS | CONTEXT_FLOATING_POINT | \
                      CONTEXT_DEBUG_REGISTERS | CONTEXT_EXTENDED_REGISTERS)
// Eight x87 registers of 10 bytes each.
#define SIZE_OF_80387_REGISTERS      80
// The size of the memory image that the x86 FXSAVE instruction writes.
#define MAXIMUM_SUPPORTED_EXTENSION  512

typedef struct _FLOATING_SAVE_AREA {
  DWORD ControlWord;
  DWORD StatusWord;
  DWORD TagWord;
  DWORD ErrorOffset;
  DWORD ErrorSelector;
  DWORD DataOffset;
  DWORD DataSelector;
  BYTE RegisterArea[SIZE_OF_80387_REGISTERS];
  DWORD Cr0NpxState;
} FLOATING_SAVE_AREA;

// ContextFlags is input as well as output: set it before GetThreadContext to choose the register
// groups. The order and size of the fields are a fixed binary layout, pinned by the assertions
// below, so nothing may be added or moved.
typedef struct _CONTEXT {
  DWORD ContextFlags;
  // DR4 and DR5 have no field, being aliases of DR6 and DR7 on x86. ContextFlags and these six
  // make 7 * 4 = 28 bytes, the offset of FloatSave.
  DWORD Dr0, Dr1, Dr2, Dr3, Dr6, Dr7;
  FLOATING_SAVE_AREA FloatSave;
  DWORD SegGs, SegFs, SegEs, SegDs;
  DWORD Edi, Esi, Ebx, Edx, Ecx, Eax;
  // Esp and SegSs come after EFlags, not beside Ebp: Ebp is at 180, Eip at 184, SegCs at 188,
  // EFlags at 192 and Esp at 196.
  DWORD Ebp, Eip, SegCs, EFlags, Esp, SegSs;
  BYTE ExtendedRegisters[MAXIMUM_SUPPORTED_EXTENSION];
} CONTEXT, *PCONTEXT, *LPCONTEXT;

// The registers mean something when the thread is stopped: suspend it, or hold it at a debug
// event, before reading or setting them.
W32_API BOOL WINAPI GetThreadContext(HANDLE hThread, LPCONTEXT lpContext);
W32_API BOOL WINAPI SetThreadContext(HANDLE hThread, const CONTEXT* lpContext);

// ---- structured exceptions ----------------------------------------------------------------
#define EXCEPTION_MAXIMUM_PARAMETERS 15
#define EXCEPTION_NONCONTINUABLE     0x1
#define EXCEPTION_EXECUTE_HANDLER    1
#define EXCEPTION_CONTINUE_SEARCH    0
// Resumes the thread from ContextRecord, including changes the handler made to it; if the cause is
// not cured, the same instruction faults again.
#define EXCEPTION_CONTINUE_EXECUTION (-1)

typedef struct _EXCEPTION_RECORD {
  DWORD ExceptionCode;
  DWORD ExceptionFlags;
  struct _EXCEPTION_RECORD* ExceptionRecord;
  PVOID ExceptionAddress;
  // How many entries of ExceptionInformation are in use; those past it are not to be read. An
  // access violation on Windows has the kind of access in entry 0 and the address in entry 1.
  DWORD NumberParameters;
  ULONG_PTR ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
} EXCEPTION_RECORD, *PEXCEPTION_RECORD;

typedef struct _EXCEPTION_POINTERS {
  PEXCEPTION_RECORD ExceptionRecord;
  PCONTEXT ContextRecord;
} EXCEPTION_POINTERS, *PEXCEPTION_POINTERS, *LPEXCEPTION_POINTERS;

typedef LONG (WINAPI *PVECTORED_EXCEPTION_HANDLER)(PEXCEPTION_POINTERS ExceptionInfo);
typedef LONG (WINAPI *PTOP_LEVEL_EXCEPTION_FILTER)(PEXCEPTION_POINTERS ExceptionInfo);
typedef PTOP_LEVEL_EXCEPTION_FILTER LPTOP_LEVEL_EXCEPTION_FILTER;

W32_API void WINAPI RaiseException(DWORD dwExceptionCode, DWORD dwExceptionFlags, DWORD nNumberOfArguments,
                                   const ULONG_PTR* lpArguments);
// A nonzero First puts the handler ahead of those already registered, zero behind them. Keep the
// result: RemoveVectoredExceptionHandler takes it, not the function's address.
W32_API PVOID WINAPI AddVectoredExceptionHandler(ULONG First, PVECTORED_EXCEPTION_HANDLER Handler);
W32_API ULONG WINAPI RemoveVectoredExceptionHandler(PVOID Handle);
// The process has one such filter. The call returns the one it replaces, so a component can chain
// to it or put it back.
W32_API LPTOP_LEVEL_EXCEPTION_FILTER WINAPI SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER lpTopLevelExceptionFilter);
W32_API LONG WINAPI UnhandledExceptionFilter(PEXCEPTION_POINTERS ExceptionInfo);

#ifdef __cplusplus
// 28 + 112 = 140 is where the four segment registers start, which puts Edi at 156; the 112 is
// seven DWORDs, the 80 register bytes and Cr0NpxState.
static_assert(offsetof(CONTEXT, FloatSave) == 28 && sizeof(FLOATING_SAVE_AREA) == 112, "CONTEXT layout");
static_assert(offsetof(CONTEXT, Edi) == 156 && offsetof(CONTEXT, Eax) == 176, "CONTEXT layout");
static_assert(offsetof(CONTEXT, Ebp) == 180 && offsetof(CONTEXT, Eip) == 184 && offsetof(CONTEXT, Esp) == 196,
              "CONTEXT layout");
// SegSs ends at 204, and 204 + 512 = 716, so there is no padding at the end.
static_assert(sizeof(CONTEXT) == 716, "CONTEXT size");
// Five 4-byte fields and fifteen 4-byte parameters: 20 + 60 = 80. This holds with 4-byte pointers,
// so a 64-bit C++ build stops here.
static_assert(sizeof(EXCEPTION_RECORD) == 80, "EXCEPTION_RECORD size");
static_assert(sizeof(CRITICAL_SECTION) == 24, "CRITICAL_SECTION size");
#endif

// ---- time ---------------------------------------------------------------------------------
W32_API DWORD WINAPI GetTickCount(void);
// Does not wrap in practice, whereas the 32-bit GetTickCount does after 2^32 ms, about 49.7 days.
// Compare 32-bit ticks by unsigned subtraction: from 0xFFFFFFF0 to 0x00000010 gives 0x20, 32 ms.
W32_API ULONGLONG WINAPI GetTickCount64(void);
W32_API BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);
// Ticks per second: divide a difference of two counter readings by it. In integer arithmetic scale
// the difference up first, or parts of a second are lost.
W32_API BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);
W32_API void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime);
W32_API void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime);
W32_API void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime);
W32_API BOOL WINAPI FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime);
W32_API BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime);
W32_API BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime);
W32_API BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime);
W32_API LONG WINAPI CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2);

// ---- environment and process basics -------------------------------------------------------
W32_API DWORD WINAPI GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize);
// A NULL lpValue removes the variable.
W32_API BOOL WINAPI SetEnvironmentVariableA(LPCSTR lpName, LPCSTR lpValue);
W32_API LPSTR WINAPI GetCommandLineA(void);
W32_API DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
W32_API HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);
W32_API HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName);
W32_API HANDLE WINAPI GetCurrentProcess(void);
W32_API DWORD WINAPI GetCurrentProcessId(void);
W32_API __attribute__((noreturn)) void WINAPI ExitProcess(UINT uExitCode);
W32_API void WINAPI OutputDebugStringA(LPCSTR lpOutputString);
// Sizes are in characters. On success the result leaves out the terminator; when the buffer is too
// small it is the size needed with it. For the value "abc" a buffer of 4 gives 3 and a buffer of 2
// gives 4. 0 means not found, or an empty value.
W32_API DWORD WINAPI GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize);
W32_API LPWSTR WINAPI GetCommandLineW(void);
W32_API DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
#define GetEnvironmentVariable GetEnvironmentVariableA
#define SetEnvironmentVariable SetEnvironmentVariableA
#define GetCommandLine GetCommandLineA
#define GetModuleFileName GetModuleFileNameA
#define GetModuleHandle GetModuleHandleA
#define OutputDebugString OutputDebugStringA

// Clear the whole record and set cb to its size before use. dwFlags tells which fields count: the
// three handles need STARTF_USESTDHANDLES, and wShowWindow needs STARTF_USESHOWWINDOW.
typedef struct _STARTUPINFOA {
  DWORD cb;
  LPSTR lpReserved;
  LPSTR lpDesktop;
  LPSTR lpTitle;
  DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute, dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
} STARTUPINFOA, *LPSTARTUPINFOA;
typedef struct _STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute, dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
} STARTUPINFOW, *LPSTARTUPINFOW;
typedef STARTUPINFOA STARTUPINFO;
typedef LPSTARTUPINFOA LPSTARTUPINFO;
// Both handles belong to the caller, who closes each of them; closing them does not end the
// process or the thread.
typedef struct _PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
} PROCESS_INFORMATION, *PPROCESS_INFORMATION, *LPPROCESS_INFORMATION;
#define STARTF_USESHOWWINDOW     0x00000001
#define STARTF_USESTDHANDLES     0x00000100
#define DEBUG_PROCESS            0x00000001
#define DEBUG_ONLY_THIS_PROCESS  0x00000002
#define DETACHED_PROCESS         0x00000008
#define CREATE_NEW_CONSOLE       0x00000010
#define NORMAL_PRIORITY_CLASS    0x00000020
#define CREATE_NEW_PROCESS_GROUP 0x00000200
#define CREATE_BREAKAWAY_FROM_JOB 0x01000000
#define CREATE_NO_WINDOW         0x08000000
// The cast makes these large unsigned values, (DWORD)-10 being 0xFFFFFFF6; they are selectors for
// GetStdHandle, not handles.
#define STD_INPUT_HANDLE  ((DWORD)-10)
#define STD_OUTPUT_HANDLE ((DWORD)-11)
#define STD_ERROR_HANDLE  ((DWORD)-12)
// The environment block of CreateProcessW is taken as ANSI text (CREATE_UNICODE_ENVIRONMENT is
// not supported).
W32_API BOOL WINAPI CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                                   LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                                   LPVOID lpEnvironment, LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW lpStartupInfo,
                                   LPPROCESS_INFORMATION lpProcessInformation);
// lpCommandLine is not const, so give it a writable buffer rather than a string literal. To
// redirect the child's standard handles, bInheritHandles must be TRUE and the handles themselves
// inheritable.
W32_API BOOL WINAPI CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                                   LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                                   LPVOID lpEnvironment, LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                                   LPPROCESS_INFORMATION lpProcessInformation);
W32_API BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
#define PROCESS_TERMINATE                 0x0001
#define PROCESS_VM_READ                   0x0010
#define PROCESS_QUERY_INFORMATION         0x0400
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000
// Any process by its id; one that is not our child reports exit code 0 once it has ended.
W32_API HANDLE WINAPI OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId);
// On Windows this starts the termination and returns; wait on the handle before relying on the
// process being gone.
W32_API BOOL WINAPI TerminateProcess(HANDLE hProcess, UINT uExitCode);
W32_API DWORD WINAPI GetProcessId(HANDLE Process);
W32_API HANDLE WINAPI GetStdHandle(DWORD nStdHandle);
// After starting a child that writes to the pipe, the parent closes its own copy of the write end;
// while a copy is open, a reader does not see the end of the data.
W32_API BOOL WINAPI CreatePipe(PHANDLE hReadPipe, PHANDLE hWritePipe, LPSECURITY_ATTRIBUTES lpPipeAttributes, DWORD nSize);
// Copies data without taking it out of the pipe, so a following read gets the same bytes; it lets
// a caller check for data without blocking.
W32_API BOOL WINAPI PeekNamedPipe(HANDLE hNamedPipe, LPVOID lpBuffer, DWORD nBufferSize, LPDWORD lpBytesRead,
                                  LPDWORD lpTotalBytesAvail, LPDWORD lpBytesLeftThisMessage);
#define HANDLE_FLAG_INHERIT 0x00000001
// dwMask picks the bits to change and dwFlags gives their new values: (HANDLE_FLAG_INHERIT, 0)
// turns inheritance off, and a mask of 0 changes nothing.
W32_API BOOL WINAPI SetHandleInformation(HANDLE hObject, DWORD dwMask, DWORD dwFlags);
#define CreateProcess CreateProcessA

// ---- debugging another process --------------------------------------------------------------
// A process started with DEBUG_PROCESS or DEBUG_ONLY_THIS_PROCESS reports its events to the thread
// that started it (see kernel/debug.cpp).  Every event stops the process until ContinueDebugEvent.
#define EXCEPTION_DEBUG_EVENT      1
#define CREATE_THREAD_DEBUG_EVENT  2
#define CREATE_PROCESS_DEBUG_EVENT 3
#define EXIT_THREAD_DEBUG_EVENT    4
#define EXIT_PROCESS_DEBUG_EVENT   5
#define LOAD_DLL_DEBUG_EVENT       6
#define UNLOAD_DLL_DEBUG_EVENT     7
#define OUTPUT_DEBUG_STRING_EVENT  8
#define RIP_EVENT                  9
// As the answer to an exception event this says the debugger dealt with it and the thread goes on;
// DBG_EXCEPTION_NOT_HANDLED passes the exception to the process's own handlers.
#define DBG_CONTINUE              0x00010002L
#define DBG_EXCEPTION_NOT_HANDLED 0x80010001L

#define THREAD_TERMINATE          0x0001
#define THREAD_SUSPEND_RESUME     0x0002
#define THREAD_GET_CONTEXT        0x0008
#define THREAD_SET_CONTEXT        0x0010
#define THREAD_QUERY_INFORMATION  0x0040

typedef struct _EXCEPTION_DEBUG_INFO {
  EXCEPTION_RECORD ExceptionRecord;
  // Nonzero when the debugger sees the exception ahead of the process's handlers; zero when they
  // have declined it, and going on unhandled then ends the process.
  DWORD dwFirstChance;
} EXCEPTION_DEBUG_INFO, *LPEXCEPTION_DEBUG_INFO;
typedef struct _CREATE_THREAD_DEBUG_INFO {
  HANDLE hThread;
  LPVOID lpThreadLocalBase;
  LPTHREAD_START_ROUTINE lpStartAddress;
} CREATE_THREAD_DEBUG_INFO, *LPCREATE_THREAD_DEBUG_INFO;
typedef struct _CREATE_PROCESS_DEBUG_INFO {
  // On Windows the debugger closes this file handle itself, while hProcess and hThread are closed
  // by the system when the exit events are continued.
  HANDLE hFile;
  HANDLE hProcess;
  HANDLE hThread;
  LPVOID lpBaseOfImage;
  DWORD dwDebugInfoFileOffset;
  DWORD nDebugInfoSize;
  LPVOID lpThreadLocalBase;
  LPTHREAD_START_ROUTINE lpStartAddress;
  LPVOID lpImageName;
  WORD fUnicode;
} CREATE_PROCESS_DEBUG_INFO, *LPCREATE_PROCESS_DEBUG_INFO;
typedef struct _EXIT_THREAD_DEBUG_INFO {
  DWORD dwExitCode;
} EXIT_THREAD_DEBUG_INFO, *LPEXIT_THREAD_DEBUG_INFO;
typedef struct _EXIT_PROCESS_DEBUG_INFO {
  DWORD dwExitCode;
} EXIT_PROCESS_DEBUG_INFO, *LPEXIT_PROCESS_DEBUG_INFO;
typedef struct _LOAD_DLL_DEBUG_INFO {
  HANDLE hFile;
  LPVOID lpBaseOfDll;
  DWORD dwDebugInfoFileOffset;
  DWORD nDebugInfoSize;
  LPVOID lpImageName;
  WORD fUnicode;
} LOAD_DLL_DEBUG_INFO, *LPLOAD_DLL_DEBUG_INFO;
typedef struct _UNLOAD_DLL_DEBUG_INFO {
  LPVOID lpBaseOfDll;
} UNLOAD_DLL_DEBUG_INFO, *LPUNLOAD_DLL_DEBUG_INFO;
typedef struct _OUTPUT_DEBUG_STRING_INFO {
  // An address in the debugged process although it is typed as a pointer: fetch the text with
  // ReadProcessMemory, as wide characters when fUnicode is nonzero.
  LPSTR lpDebugStringData;
  WORD fUnicode;
  WORD nDebugStringLength;
} OUTPUT_DEBUG_STRING_INFO, *LPOUTPUT_DEBUG_STRING_INFO;
typedef struct _RIP_INFO {
  DWORD dwError;
  DWORD dwType;
} RIP_INFO, *LPRIP_INFO;
// dwDebugEventCode says which member of u is valid; the others overlay the same bytes. Pass
// dwProcessId and dwThreadId of this record back to ContinueDebugEvent.
typedef struct _DEBUG_EVENT {
  DWORD dwDebugEventCode;
  DWORD dwProcessId;
  DWORD dwThreadId;
  union {
    EXCEPTION_DEBUG_INFO Exception;
    CREATE_THREAD_DEBUG_INFO CreateThread;
    CREATE_PROCESS_DEBUG_INFO CreateProcessInfo;
    EXIT_THREAD_DEBUG_INFO ExitThread;
    EXIT_PROCESS_DEBUG_INFO ExitProcess;
    LOAD_DLL_DEBUG_INFO LoadDll;
    UNLOAD_DLL_DEBUG_INFO UnloadDll;
    OUTPUT_DEBUG_STRING_INFO DebugString;
    RIP_INFO RipInfo;
  } u;
} DEBUG_EVENT, *LPDEBUG_EVENT;

W32_API BOOL WINAPI WaitForDebugEvent(LPDEBUG_EVENT lpDebugEvent, DWORD dwMilliseconds);
W32_API BOOL WINAPI ContinueDebugEvent(DWORD dwProcessId, DWORD dwThreadId, DWORD dwContinueStatus);
W32_API BOOL WINAPI DebugActiveProcessStop(DWORD dwProcessId);
W32_API BOOL WINAPI DebugSetProcessKillOnExit(BOOL KillOnExit);
W32_API BOOL WINAPI DebugBreakProcess(HANDLE Process);
W32_API BOOL WINAPI ReadProcessMemory(HANDLE hProcess, LPCVOID lpBaseAddress, LPVOID lpBuffer, SIZE_T nSize,
                                      SIZE_T* lpNumberOfBytesRead);
// After changing code in the process, call FlushInstructionCache for the same range before letting
// it run.
W32_API BOOL WINAPI WriteProcessMemory(HANDLE hProcess, LPVOID lpBaseAddress, LPCVOID lpBuffer, SIZE_T nSize,
                                       SIZE_T* lpNumberOfBytesWritten);
W32_API BOOL WINAPI FlushInstructionCache(HANDLE hProcess, LPCVOID lpBaseAddress, SIZE_T dwSize);
W32_API HANDLE WINAPI OpenThread(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwThreadId);
W32_API BOOL WINAPI IsDebuggerPresent(void);
// Executes a breakpoint trap (EXCEPTION_BREAKPOINT): a debugger stops there.
W32_API void WINAPI DebugBreak(void);

// Job objects: the processes assigned to a job and every process they start end together.
W32_API HANDLE WINAPI CreateJobObjectA(LPSECURITY_ATTRIBUTES lpJobAttributes, LPCSTR lpName);
// Processes started before the assignment stay outside the job. Creating the process with
// CREATE_SUSPENDED, assigning it and then calling ResumeThread leaves no such gap.
W32_API BOOL WINAPI AssignProcessToJobObject(HANDLE hJob, HANDLE hProcess);
W32_API BOOL WINAPI TerminateJobObject(HANDLE hJob, UINT uExitCode);
#define CreateJobObject CreateJobObjectA

// ---- small arithmetic and text helpers ----------------------------------------------------
W32_API int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator);
W32_API int WINAPI lstrlenA(LPCSTR lpString);
W32_API LPSTR WINAPI lstrcpyA(LPSTR lpString1, LPCSTR lpString2);
// iMaxLength counts the terminator, so "hello" with 4 copies "hel" and a zero; lstrcpy and lstrcat
// have no limit and need a buffer known to be large enough.
W32_API LPSTR WINAPI lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength);
W32_API LPSTR WINAPI lstrcatA(LPSTR lpString1, LPCSTR lpString2);
W32_API int WINAPI lstrcmpA(LPCSTR lpString1, LPCSTR lpString2);
W32_API int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2);
W32_API int WINAPI lstrlenW(LPCWSTR lpString);
W32_API LPWSTR WINAPI lstrcpyW(LPWSTR lpString1, LPCWSTR lpString2);
W32_API LPWSTR WINAPI lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength);
W32_API LPWSTR WINAPI lstrcatW(LPWSTR lpString1, LPCWSTR lpString2);
W32_API int WINAPI lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2);
W32_API int WINAPI lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2);
#define lstrlen lstrlenA
#define lstrcpy lstrcpyA
#define lstrcpyn lstrcpynA
#define lstrcat lstrcatA
#define lstrcmp lstrcmpA
#define lstrcmpi lstrcmpiA

#define CP_ACP   0
#define CP_OEMCP 1
#define CP_UTF8  65001
#define MB_PRECOMPOSED       0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
// A cbMultiByte of -1 means text up to and including its terminator; an exact count adds none:
// "abc" gives 4 with -1 and 3 with 3. A cchWideChar of 0 writes nothing and returns the size
// needed, in wide characters.
W32_API int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                                       LPWSTR lpWideCharStr, int cchWideChar);
// The output size is in bytes, and one 16-bit unit may need up to three in UTF-8. With CP_UTF8,
// Windows requires the last two arguments to be NULL.
W32_API int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                                       LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar);
W32_API UINT WINAPI GetACP(void);

// ---- the system's version ------------------------------------------------------------------
typedef struct _OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
} OSVERSIONINFOA, *POSVERSIONINFOA, *LPOSVERSIONINFOA;
// Starts with the same fields as OSVERSIONINFOA, so its address can be cast for GetVersionExA. The
// caller's dwOSVersionInfoSize tells the two apart: 20 + 128 = 148 bytes for the short record, 156
// for this one.
typedef struct _OSVERSIONINFOEXA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
} OSVERSIONINFOEXA, *POSVERSIONINFOEXA, *LPOSVERSIONINFOEXA;
typedef OSVERSIONINFOA OSVERSIONINFO;
typedef OSVERSIONINFOEXA OSVERSIONINFOEX;
#define VER_PLATFORM_WIN32_NT 2
// The product types are plain numbers to compare with ==, not bits: 3 would pass a bit test for
// both 1 and 2. The VER_SUITE values are bits to test in wSuiteMask.
#define VER_NT_WORKSTATION 1
#define VER_NT_DOMAIN_CONTROLLER 2
#define VER_NT_SERVER 3
#define VER_SUITE_ENTERPRISE 0x00000002
#define VER_SUITE_DATACENTER 0x00000080
#define VER_SUITE_SINGLEUSERTS 0x00000100
#define VER_SUITE_PERSONAL 0x00000200
#define VER_SUITE_BLADE 0x00000400
#define VER_SUITE_STORAGE_SERVER 0x00002000
#define VER_SUITE_COMPUTE_SERVER 0x00004000
#define VER_SUITE_WH_SERVER 0x00008000
#define PRODUCT_UNDEFINED 0x00000000

W32_API BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA lpVersionInformation);
#define GetVersionEx GetVersionExA
W32_API BOOL WINAPI GetProductInfo(DWORD dwOSMajorVersion, DWORD dwOSMinorVersion, DWORD dwSpMajorVersion,
                                   DWORD dwSpMinorVersion, PDWORD pdwReturnedProductType);
