// The debuggee's side of debugging: the agent.
//
// A process its creator debugs (CreateProcess with DEBUG_PROCESS or DEBUG_ONLY_THIS_PROCESS)
// finds in its environment ZQ_DEBUG_CHANNEL=FD[,program]: the descriptor of its end of a stream
// socket pair whose other end the debugger holds (debug.cpp).  When the layer loads, the variable
// is taken out of the environment (the process's own children are not debugged) and the agent
// starts: a service thread of the layer that has no thread record, so nothing the program does
// sees it, suspends it or reports it, and that runs with every signal blocked.
//
// Events.  A thread with something to report (an exception from the dispatcher before any
// handler, a module the loader mapped, a thread starting or ending, a debug string) hands it to
// the agent and waits.  Only one event is out at a time: the others queue at a gate.  The agent
// stops every other thread of the layer as SuspendThread does, sends the event and serves the
// debugger's requests until it continues the event; then it lets the threads go and answers
// the waiting thread with the debugger's verdict.  The process is reported once: when the layer
// loads, or - in the host of a PE program (",program") - when the program's image is mapped,
// before its imports are bound; nothing is reported before that.  Right after the program's
// imports are bound comes the loader's breakpoint, as the system gives it.
//
// Requests, also served while the process runs:
// - memory reads and writes go through a pipe: the kernel copies and reports EFAULT for what is
//   not mapped or not accessible, so the agent never faults; a write to a page mapped without
//   write access (code) gets it for the copy, and the protection it had back;
// - thread contexts: the reporting thread's is the CONTEXT it reports with (for a breakpoint,
//   Eip after the int3, as the debugger expects), the others' the registers their suspension
//   saved; changes are applied when the threads run again.  Only threads stopped for an event
//   have contexts;
// - a break: with no event out, every thread is stopped and a breakpoint exception is reported
//   for the process's first thread, at its Eip.  During an event it is taken after it.
//
// The agent takes no lock a stopped thread may hold and allocates nothing while threads are
// stopped: its buffers are static, and it talks to the kernel directly.  When the debugger goes
// away (its end of the socket closes) the process ends, unless the debugger asked otherwise
// (DebugSetProcessKillOnExit); after DebugActiveProcessStop it runs on undebugged.  Either way
// the event out is continued, and a thread that reports an event the debugger never had (it
// found the agent serving just before) goes on as without a debugger.
#include "debug_internal.h"
#include "w32/testhooks.h"
#include "debug_wire.h"
#include "thread_state.h"

#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/futex.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace w32 {
namespace {

constexpr uintptr_t kPage = 4096;

long futex(std::atomic<int>* w, int op, int val, const timespec* timeout = nullptr) {
  return syscall(SYS_futex, reinterpret_cast<int*>(w), op, val, timeout, nullptr, 0);
}

struct Agent {
  int sock = -1;
  int wakeR = -1, wakeW = -1;  // a reporting thread wakes the agent
  int copyR = -1, copyW = -1;  // the pipe memory is copied through
  bool programHosted = false;
  bool killOnExit = true;
  std::atomic<bool> active{false};
  std::atomic<bool> processReported{false};
  std::atomic<bool> programReady{false};
};
Agent gAgent;

// The gate events queue at: a futex lock (0 free, 1 taken, 2 taken with waiters).
std::atomic<int> gGate{0};

void gateLock() {
  int c = 0;
  if (gGate.compare_exchange_strong(c, 1)) return;
  if (c != 2) c = gGate.exchange(2);
  while (c != 0) {
    futex(&gGate, FUTEX_WAIT_PRIVATE, 2);
    c = gGate.exchange(2);
  }
}

void gateUnlock() {
  if (gGate.exchange(0) == 2) futex(&gGate, FUTEX_WAKE_PRIVATE, 1);
}

// The event being reported (under the gate).
struct Slot {
  wire::Event ev;
  char path[wire::kMaxPath];
  uint32_t pathLength = 0;
  CONTEXT* ctx = nullptr;  // the reporting thread's registers
  CONTEXT captured;        // ... when it reports no exception
  bool contextChanged = false;
  DWORD status = DBG_CONTINUE;
  std::atomic<int> state{0};  // kIdle, kPosted, kAnswered, kClosed
};
Slot gSlot;
// Idle: free for the next event; posted: an event waits for the debugger; answered: its verdict
// is in status.  Closed: the agent serves no more events (the debugger detached or went away),
// and an event posted was never served.
constexpr int kIdle = 0, kPosted = 1, kAnswered = 2, kClosed = 3;

// Gives the reporting thread the debugger's verdict on its event.
void answer(DWORD status) {
  gSlot.status = status;
  gSlot.state.store(kAnswered);
  futex(&gSlot.state, FUTEX_WAKE_PRIVATE, INT_MAX);
}

// The agent serves no more events: from now on every report finds no debugger.  A thread that
// found the agent active just before may have posted its event meanwhile, or may post it still:
// it is answered as without a debugger, never left waiting.  An answer not yet taken is left to
// its thread, which holds the gate: no other thread can be about to post.
void closeSlot() {
  gAgent.active.store(false);
  int s = gSlot.state.load();
  while (s == kIdle || s == kPosted) {
    if (gSlot.state.compare_exchange_weak(s, kClosed)) {
      if (s == kPosted) futex(&gSlot.state, FUTEX_WAKE_PRIVATE, INT_MAX);
      return;
    }
  }
}

// The agent's own buffers.
StoppedThreads gStopped;
alignas(16) uint8_t gIn[sizeof(wire::Header) + sizeof(wire::MemoryRequest) + wire::kMaxData];
alignas(16) uint8_t gOut[sizeof(wire::Header) + sizeof(wire::MemoryReply) + wire::kMaxData];
uint8_t gScratch[kPage];
char gMaps[4096];

// ---- talking to the debugger -------------------------------------------------------------------

bool sendMessage(uint32_t kind, const void* a, uint32_t na, const void* b = nullptr, uint32_t nb = 0) {
  wire::Header h{kind, na + nb};
  return wire::writeAll(gAgent.sock, &h, sizeof h) && (!na || wire::writeAll(gAgent.sock, a, na)) &&
         (!nb || wire::writeAll(gAgent.sock, b, nb));
}

// The next request into gIn; false when the debugger is gone or sent what cannot be a request.
bool readRequest(wire::Header* h) {
  if (!wire::readAll(gAgent.sock, h, sizeof *h)) return false;
  if (h->size > sizeof gIn) return false;
  return wire::readAll(gAgent.sock, gIn, h->size);
}

// ---- memory ------------------------------------------------------------------------------------

// Copies n bytes from src to dst, one of which is the debuggee's memory at `at`, through the
// pipe, page by page of `at`; the bytes copied before the first page that cannot be.
size_t pipeCopy(uint8_t* dst, const uint8_t* src, size_t n, uintptr_t at) {
  size_t done = 0;
  while (done < n) {
    size_t chunk = n - done;
    size_t inPage = kPage - ((at + done) & (kPage - 1));
    if (chunk > inPage) chunk = inPage;
    ssize_t w;
    do {
      w = write(gAgent.copyW, src + done, chunk);
    } while (w < 0 && errno == EINTR);
    if (w <= 0) break;
    size_t got = 0;
    while (got < static_cast<size_t>(w)) {
      ssize_t r = read(gAgent.copyR, dst + done + got, static_cast<size_t>(w) - got);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += static_cast<size_t>(r);
    }
    // What could not be stored is still in the pipe.
    for (size_t left = static_cast<size_t>(w) - got; left > 0;) {
      ssize_t r = read(gAgent.copyR, gScratch, left);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      left -= static_cast<size_t>(r);
    }
    done += got;
    if (got < chunk) break;
  }
  return done;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The protection of the mapping that holds addr, from /proc/self/maps; false when none does.
bool mappingProtection(uintptr_t addr, int* prot) {
  int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Per line: LOW-HIGH PERMS ...; the rest of the line is skipped.
  enum { kLow, kHigh, kPerms, kSkip } state = kLow;
  uint64_t low = 0, high = 0;
  int perms = 0, permIndex = 0;
  bool found = false;
  for (;;) {
    ssize_t n = read(fd, gMaps, sizeof gMaps);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n && !found; i++) {
      char c = gMaps[i];
      if (c == '\n') {
        state = kLow;
        low = high = 0;
        perms = permIndex = 0;
        continue;
      }
      int d;
      switch (state) {
        case kLow:
          if (c == '-') state = kHigh;
          else if ((d = hexDigit(c)) >= 0) low = low * 16 + static_cast<uint64_t>(d);
          break;
        case kHigh:
          if (c == ' ') state = kPerms;
          else if ((d = hexDigit(c)) >= 0) high = high * 16 + static_cast<uint64_t>(d);
          break;
        case kPerms:
          if (c == ' ' || permIndex >= 4) {
            if (addr >= low && addr < high) {
              *prot = perms;
              found = true;
            }
            state = kSkip;
            break;
          }
          if (permIndex == 0 && c == 'r') perms |= PROT_READ;
          if (permIndex == 1 && c == 'w') perms |= PROT_WRITE;
          if (permIndex == 2 && c == 'x') perms |= PROT_EXEC;
          permIndex++;
          break;
        case kSkip:
          break;
      }
    }
    if (found) break;
  }
  close(fd);
  return found;
}

size_t readMemory(uintptr_t addr, uint8_t* out, size_t n) {
  return pipeCopy(out, reinterpret_cast<const uint8_t*>(addr), n, addr);
}

// Page by page; a page mapped readable but not writable (code, read-only data) is made writable
// for the copy and given its protection back.
size_t writeMemory(uintptr_t addr, const uint8_t* in, size_t n) {
  size_t done = 0;
  while (done < n) {
    uintptr_t at = addr + done;
    size_t chunk = n - done;
    size_t inPage = kPage - (at & (kPage - 1));
    if (chunk > inPage) chunk = inPage;
    size_t c = pipeCopy(reinterpret_cast<uint8_t*>(at), in + done, chunk, at);
    if (c < chunk) {
      int prot = 0;
      void* page = reinterpret_cast<void*>(at & ~(kPage - 1));
      int known = reservedPageProtection(at, &prot);
      if (known <= 0) {
        // Not the layer's memory (or its table is busy): as the system's map says, but with
        // execute access kept, which the emulator's map does not always show.
        if (!mappingProtection(at, &prot)) prot = PROT_NONE;
        if (prot & PROT_READ) prot |= PROT_EXEC;
      }
      if (c > 0 || !(prot & PROT_READ) || (prot & PROT_WRITE) || mprotect(page, kPage, prot | PROT_WRITE) != 0) {
        done += c;
        break;
      }
      c = pipeCopy(reinterpret_cast<uint8_t*>(at), in + done, chunk, at);
      mprotect(page, kPage, prot);
    }
    done += c;
    if (c < chunk) break;
  }
  return done;
}

// ---- serving ---------------------------------------------------------------------------------

// The thread that reports the event being served (0: none, a break) and whether a break came
// meanwhile.
DWORD gReporter = 0;
bool gInEvent = false;
bool gBreakPending = false;
bool gDetached = false;

// For w32HoldDebugDetach: the reports made so far (posted, or given up for want of a debugger),
// and whether the detach holds on until the next one, counted from the detach.
std::atomic<int> gReportsMade{0};
bool gHoldDetach = false;
int gReportsAtDetach = 0;

void reportMade() {
  gReportsMade.fetch_add(1);
  futex(&gReportsMade, FUTEX_WAKE_PRIVATE, INT_MAX);
}

// Holds on (for at most 10 s) until a report was made after the detach, when the debugger asked.
void holdAfterDetach() {
  if (!gHoldDetach) return;
  timespec end;
  clock_gettime(CLOCK_MONOTONIC, &end);
  end.tv_sec += 10;
  for (int made; (made = gReportsMade.load()) == gReportsAtDetach;) {
    timespec now, left;
    clock_gettime(CLOCK_MONOTONIC, &now);
    left.tv_sec = end.tv_sec - now.tv_sec;
    left.tv_nsec = end.tv_nsec - now.tv_nsec;
    if (left.tv_nsec < 0) left.tv_sec--, left.tv_nsec += 1000000000L;
    if (left.tv_sec < 0) return;
    futex(&gReportsMade, FUTEX_WAIT_PRIVATE, made, &left);
  }
}

[[noreturn]] void debuggerGone() {
  if (gAgent.killOnExit) _exit(1);
  // Run on undebugged: the event the debugger had is continued, one it never had goes on as
  // without a debugger.
  gAgent.active.store(false);
  if (gInEvent) resumeThreadsFor(&gStopped);
  if (gInEvent && gReporter) answer(DBG_CONTINUE);
  closeSlot();
  close(gAgent.sock);
  pthread_exit(nullptr);
}

bool contextOf(DWORD tid, CONTEXT* c, bool set) {
  if (gInEvent && gReporter && tid == gReporter) {
    if (set) {
      DWORD groups = c->ContextFlags & ~(CONTEXT_SEGMENTS | CONTEXT_DEBUG_REGISTERS) & 0xFFFF;
      copyContextGroups(gSlot.ctx, c, groups);
      gSlot.contextChanged = true;
    } else {
      copyContextGroups(c, gSlot.ctx, c->ContextFlags);
    }
    return true;
  }
  return gInEvent && stoppedThreadContext(&gStopped, tid, c, set);
}

void serveBreak();

// Serves one request.  Returns true for kContinue (its status in *status) or kDetach.
bool serve(const wire::Header& h, DWORD* status) {
  switch (h.kind) {
    case wire::kRead:
    case wire::kWrite: {
      wire::MemoryRequest rq;
      if (h.size < sizeof rq) debuggerGone();
      std::memcpy(&rq, gIn, sizeof rq);
      uint32_t size = rq.size > wire::kMaxData ? wire::kMaxData : rq.size;
      wire::MemoryReply rp{0};
      if (h.kind == wire::kRead) {
        rp.done = static_cast<uint32_t>(readMemory(rq.address, gOut, size));
        if (!sendMessage(wire::kReply, &rp, sizeof rp, gOut, rp.done)) debuggerGone();
      } else {
        if (size > h.size - sizeof rq) size = h.size - sizeof rq;
        rp.done = static_cast<uint32_t>(writeMemory(rq.address, gIn + sizeof rq, size));
        if (!sendMessage(wire::kReply, &rp, sizeof rp)) debuggerGone();
      }
      return false;
    }
    case wire::kGetContext:
    case wire::kSetContext: {
      wire::ContextMessage* m = reinterpret_cast<wire::ContextMessage*>(gIn);
      if (h.size < sizeof *m) debuggerGone();
      m->ok = contextOf(m->tid, &m->ctx, h.kind == wire::kSetContext) ? 1 : 0;
      if (!sendMessage(wire::kReply, m, sizeof *m)) debuggerGone();
      return false;
    }
    case wire::kContinue: {
      wire::ContinueRequest rq;
      if (h.size < sizeof rq) debuggerGone();
      std::memcpy(&rq, gIn, sizeof rq);
      *status = rq.status;
      return gInEvent;
    }
    case wire::kBreak:
      if (gInEvent)
        gBreakPending = true;
      else
        serveBreak();
      return false;
    case wire::kDetach: {
      uint32_t hold = 0;
      if (h.size >= sizeof hold) std::memcpy(&hold, gIn, sizeof hold);
      gHoldDetach = hold != 0;
      gReportsAtDetach = gReportsMade.load();
      gDetached = true;
      *status = DBG_CONTINUE;
      if (!sendMessage(wire::kReply, nullptr, 0)) debuggerGone();
      return true;
    }
    case wire::kKillOnExit: {
      uint32_t v = 1;
      if (h.size >= sizeof v) std::memcpy(&v, gIn, sizeof v);
      gAgent.killOnExit = v != 0;
      return false;
    }
    default:
      debuggerGone();
  }
}

void afterDetach() {
  holdAfterDetach();
  closeSlot();
  shutdown(gAgent.sock, SHUT_RDWR);
  close(gAgent.sock);
  gAgent.sock = -1;
}

// Sends ev with every thread but `reporter` stopped (by the caller when `stopped`) and serves
// requests until the debugger continues it; the debugger's status.
DWORD serveEvent(const wire::Event& ev, const char* path, uint32_t pathLength, DWORD reporter, bool stopped = false) {
  if (!stopped) stopThreadsFor(reporter, &gStopped);
  gReporter = reporter;
  gInEvent = true;
  if (!sendMessage(wire::kEvent, &ev, sizeof ev, path, pathLength)) debuggerGone();
  DWORD status = DBG_CONTINUE;
  for (;;) {
    wire::Header h;
    if (!readRequest(&h)) debuggerGone();
    if (serve(h, &status)) break;
  }
  gInEvent = false;
  gReporter = 0;
  resumeThreadsFor(&gStopped);
  return status;
}

void serveBreak() {
  do {
    gBreakPending = false;
    // Stopped first, so that the thread chosen cannot end meanwhile.
    stopThreadsFor(0, &gStopped);
    DWORD tid = firstThreadId();
    CONTEXT c;
    std::memset(&c, 0, sizeof c);
    c.ContextFlags = CONTEXT_CONTROL;
    stoppedThreadContext(&gStopped, tid, &c, false);
    wire::Event ev;
    std::memset(&ev, 0, sizeof ev);
    ev.code = EXCEPTION_DEBUG_EVENT;
    ev.tid = tid;
    ev.firstChance = 1;
    ev.record.ExceptionCode = EXCEPTION_BREAKPOINT;
    ev.record.ExceptionAddress = reinterpret_cast<PVOID>(static_cast<uintptr_t>(c.Eip));
    ev.record.NumberParameters = 1;
    serveEvent(ev, nullptr, 0, 0, true);
    if (gDetached) {
      afterDetach();
      return;
    }
  } while (gBreakPending);
}

void* agentMain(void*) {
  for (;;) {
    pollfd p[2] = {{gAgent.wakeR, POLLIN, 0}, {gAgent.sock, POLLIN, 0}};
    int n = poll(p, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) debuggerGone();
    if (p[0].revents & POLLIN) {
      char b[16];
      ssize_t r = read(gAgent.wakeR, b, sizeof b);
      (void)r;
      if (gSlot.state.load() == kPosted) {
        answer(serveEvent(gSlot.ev, gSlot.path, gSlot.pathLength, gSlot.ev.tid));
        if (gDetached) {
          afterDetach();
          return nullptr;
        }
        if (gBreakPending) serveBreak();
        if (gDetached) return nullptr;
        // Serving read from the socket: what poll said of it may be gone (a request it saw was
        // taken meanwhile), and reading on would wait for the debugger, which waits for the next
        // event.  Ask again.
        continue;
      }
    }
    if (p[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      wire::Header h;
      if (!readRequest(&h)) debuggerGone();
      DWORD status;
      if (serve(h, &status) && gDetached) {
        afterDetach();
        return nullptr;
      }
      if (gDetached) return nullptr;  // a break that was detached from
    }
  }
}

// Hands an event to the agent and waits for the debugger's answer.  ctx: the reporting thread's
// registers (NULL: taken here); *changed: whether the debugger wrote them.
DWORD report(wire::Event* ev, const char* path, size_t pathLength, CONTEXT* ctx, bool* changed = nullptr) {
  if (changed) *changed = false;
  gateLock();
  if (!gAgent.active.load()) {
    gateUnlock();
    reportMade();
    return DBG_EXCEPTION_NOT_HANDLED;
  }
  ev->tid = GetCurrentThreadId();
  gSlot.ev = *ev;
  if (pathLength > sizeof gSlot.path) pathLength = sizeof gSlot.path;
  if (pathLength) std::memcpy(gSlot.path, path, pathLength);
  gSlot.pathLength = static_cast<uint32_t>(pathLength);
  if (!ctx) {
    std::memset(&gSlot.captured, 0, sizeof gSlot.captured);
    w32_capture_context(&gSlot.captured);
    ctx = &gSlot.captured;
  }
  gSlot.ctx = ctx;
  gSlot.contextChanged = false;
  int idle = kIdle;
  if (!gSlot.state.compare_exchange_strong(idle, kPosted)) {  // closed meanwhile: no debugger
    gateUnlock();
    reportMade();
    return DBG_EXCEPTION_NOT_HANDLED;
  }
  char b = 1;
  ssize_t w;
  do {
    w = write(gAgent.wakeW, &b, 1);
  } while (w < 0 && errno == EINTR);
  reportMade();
  int s;
  while ((s = gSlot.state.load()) == kPosted) futex(&gSlot.state, FUTEX_WAIT_PRIVATE, kPosted);
  if (s == kClosed) {  // never served
    gateUnlock();
    return DBG_EXCEPTION_NOT_HANDLED;
  }
  DWORD status = gSlot.status;
  if (changed) *changed = gSlot.contextChanged;
  gSlot.state.store(kIdle);  // the agent closes only an idle or posted slot
  gateUnlock();
  return status;
}

// ---- modules ---------------------------------------------------------------------------------

// The modules reported and not unloaded, by base.
struct ModuleRow {
  uintptr_t base;
  char** name;  // the pointer lpImageName points at, and the name after it
};
constexpr int kMaxModules = 1024;
std::mutex gModuleLock;
ModuleRow gModules[kMaxModules];
int gModuleCount = 0;

// A pointer to the name followed by the name, in memory the debugger can read; kept for good.
char** nameCell(const std::string& path) {
  char** cell = static_cast<char**>(malloc(sizeof(char*) + path.size() + 1));
  if (!cell) return nullptr;
  char* s = reinterpret_cast<char*>(cell + 1);
  std::memcpy(s, path.c_str(), path.size() + 1);
  *cell = s;
  return cell;
}

void reportProcess(uintptr_t base, uintptr_t entry, const std::string& path) {
  wire::Event ev;
  std::memset(&ev, 0, sizeof ev);
  ev.code = CREATE_PROCESS_DEBUG_EVENT;
  ev.base = static_cast<uint32_t>(base);
  ev.start = static_cast<uint32_t>(entry);
  ev.imageName = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(nameCell(path)));
  gAgent.processReported.store(true);
  report(&ev, path.data(), path.size(), nullptr);
}

// The program's image when the layer's host is an ELF program: its first loaded segment, its
// entry and its path.
void reportElfProgram() {
  const Elf32_Phdr* ph = reinterpret_cast<const Elf32_Phdr*>(getauxval(AT_PHDR));
  unsigned long count = getauxval(AT_PHNUM);
  uintptr_t bias = 0, base = 0;
  for (unsigned long i = 0; ph && i < count; i++)
    if (ph[i].p_type == PT_PHDR) bias = reinterpret_cast<uintptr_t>(ph) - ph[i].p_vaddr;
  for (unsigned long i = 0; ph && i < count; i++)
    if (ph[i].p_type == PT_LOAD) {
      base = (bias + ph[i].p_vaddr) & ~(kPage - 1);
      break;
    }
  char self[wire::kMaxPath];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
  reportProcess(base, getauxval(AT_ENTRY), path);
}

}  // namespace

bool debuggee() { return gAgent.active.load(std::memory_order_relaxed); }

void debugAgentStart() {
  const char* v = getenv("ZQ_DEBUG_CHANNEL");
  if (!v) return;
  char* end = nullptr;
  long fd = strtol(v, &end, 10);
  bool hosted = end && std::strcmp(end, ",program") == 0;
  unsetenv("ZQ_DEBUG_CHANNEL");
  struct stat st;
  if (fd < 0 || fd > INT_MAX || fstat(static_cast<int>(fd), &st) != 0 || !S_ISSOCK(st.st_mode)) return;
  int sock = static_cast<int>(fd);
  fcntl(sock, F_SETFD, FD_CLOEXEC);
  int wake[2], copy[2];
  if (pipe2(wake, O_CLOEXEC) != 0) return;
  if (pipe2(copy, O_CLOEXEC) != 0) {
    close(wake[0]);
    close(wake[1]);
    return;
  }
  gAgent.sock = sock;
  gAgent.wakeR = wake[0];
  gAgent.wakeW = wake[1];
  gAgent.copyR = copy[0];
  gAgent.copyW = copy[1];
  gAgent.programHosted = hosted;
  // The agent runs with every signal blocked: never suspended, never asked to handle a fault.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  pthread_attr_t a;
  pthread_attr_init(&a);
  pthread_attr_setstacksize(&a, 256 * 1024);
  pthread_attr_setdetachstate(&a, PTHREAD_CREATE_DETACHED);
  pthread_t t;
  int rc = pthread_create(&t, &a, agentMain, nullptr);
  pthread_attr_destroy(&a);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (rc != 0) return;
  gAgent.active.store(true);
  if (!hosted) reportElfProgram();
}

DWORD debugException(EXCEPTION_RECORD* rec, CONTEXT* ctx, bool firstChance, bool fault) {
  if (!debuggee() || !gAgent.processReported.load()) return DBG_EXCEPTION_NOT_HANDLED;
  // What the debugger sees: a breakpoint stands after its int3 (the dispatcher's record and
  // context name the int3 itself); the trap flag is cleared by a single step.
  CONTEXT view = *ctx;
  uintptr_t at = reinterpret_cast<uintptr_t>(rec->ExceptionAddress);
  if (fault && rec->ExceptionCode == EXCEPTION_BREAKPOINT && view.Eip == at) {
    uint8_t op = *reinterpret_cast<const volatile uint8_t*>(at);
    if (op == 0xCC) view.Eip += 1;
    else if (op == 0xCD) view.Eip += 2;
  }
  if (rec->ExceptionCode == EXCEPTION_SINGLE_STEP) view.EFlags &= ~0x100u;
  wire::Event ev;
  std::memset(&ev, 0, sizeof ev);
  ev.code = EXCEPTION_DEBUG_EVENT;
  ev.firstChance = firstChance ? 1 : 0;
  ev.record = *rec;
  ev.record.ExceptionRecord = nullptr;
  bool changed = false;
  DWORD status = report(&ev, nullptr, 0, &view, &changed);
  if (status == DBG_CONTINUE || changed) *ctx = view;
  return status == DBG_CONTINUE ? DBG_CONTINUE : DBG_EXCEPTION_NOT_HANDLED;
}

void debugModuleLoaded(const void* base, const void* entry, bool program, const std::string& path) {
  if (!debuggee()) return;
  uintptr_t b = reinterpret_cast<uintptr_t>(base);
  if (program && gAgent.programHosted && !gAgent.processReported.load()) {
    {
      NoSuspendScope ns;
      std::lock_guard<std::mutex> g(gModuleLock);
      if (gModuleCount < kMaxModules) gModules[gModuleCount++] = ModuleRow{b, nullptr};
    }
    reportProcess(b, reinterpret_cast<uintptr_t>(entry), path);
    return;
  }
  if (!gAgent.processReported.load()) return;
  // Allocated before the scope: inside it this thread could not be stopped while it waits for
  // the heap, which a stopped thread may hold.
  char** cell = nameCell(path);
  bool known;
  {
    NoSuspendScope ns;
    std::lock_guard<std::mutex> g(gModuleLock);
    known = gModuleCount >= kMaxModules;
    for (int i = 0; i < gModuleCount && !known; i++) known = gModules[i].base == b;
    if (!known) gModules[gModuleCount++] = ModuleRow{b, cell};
  }
  if (known) {
    free(cell);
    return;
  }
  wire::Event ev;
  std::memset(&ev, 0, sizeof ev);
  ev.code = LOAD_DLL_DEBUG_EVENT;
  ev.base = static_cast<uint32_t>(b);
  ev.imageName = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(cell));
  report(&ev, path.data(), path.size(), nullptr);
}

void debugModuleUnloaded(const void* base) {
  if (!debuggee() || !gAgent.processReported.load()) return;
  uintptr_t b = reinterpret_cast<uintptr_t>(base);
  bool known = false;
  {
    NoSuspendScope ns;
    std::lock_guard<std::mutex> g(gModuleLock);
    for (int i = 0; i < gModuleCount; i++)
      if (gModules[i].base == b) {
        gModules[i] = gModules[--gModuleCount];  // its name cell stays: the debugger may still read it
        known = true;
        break;
      }
  }
  if (!known) return;
  wire::Event ev;
  std::memset(&ev, 0, sizeof ev);
  ev.code = UNLOAD_DLL_DEBUG_EVENT;
  ev.base = static_cast<uint32_t>(b);
  report(&ev, nullptr, 0, nullptr);
}

void debugProgramReady() {
  if (!debuggee() || !gAgent.processReported.load() || gAgent.programReady.exchange(true)) return;
  // The loader's breakpoint: the debugger may set its breakpoints before the program runs.
  CONTEXT c;
  std::memset(&c, 0, sizeof c);
  w32_capture_context(&c);
  wire::Event ev;
  std::memset(&ev, 0, sizeof ev);
  ev.code = EXCEPTION_DEBUG_EVENT;
  ev.firstChance = 1;
  ev.record.ExceptionCode = EXCEPTION_BREAKPOINT;
  ev.record.ExceptionAddress = reinterpret_cast<PVOID>(static_cast<uintptr_t>(c.Eip));
  ev.record.NumberParameters = 1;
  report(&ev, nullptr, 0, &c);
}

void debugThreadStarted(LPTHREAD_START_ROUTINE start) {
  if (!debuggee() || !gAgent.processReported.load()) return;
  wire::Event ev;
  std::memset(&ev, 0, sizeof ev);
  ev.code = CREATE_THREAD_DEBUG_EVENT;
  ev.start = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(start));
  report(&ev, nullptr, 0, nullptr);
}

void debugThreadExiting(DWORD code) {
  if (!debuggee() || !gAgent.processReported.load()) return;
  wire::Event ev;
  std::memset(&ev, 0, sizeof ev);
  ev.code = EXIT_THREAD_DEBUG_EVENT;
  ev.exitCode = code;
  report(&ev, nullptr, 0, nullptr);
}

bool debugOutputString(const char* text) {
  if (!debuggee() || !gAgent.processReported.load()) return false;
  wire::Event ev;
  std::memset(&ev, 0, sizeof ev);
  ev.code = OUTPUT_DEBUG_STRING_EVENT;
  size_t n = std::strlen(text) + 1;
  ev.stringAddress = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(text));
  ev.stringLength = static_cast<uint32_t>(n > 0xFFFF ? 0xFFFF : n);
  report(&ev, nullptr, 0, nullptr);
  return true;
}

}  // namespace w32

namespace {
std::atomic<int> gDebuggerAnswer{-1};  // w32SetDebuggerPresent's, -1: the process's own
}  // namespace

extern "C" void w32SetDebuggerPresent(int present) { gDebuggerAnswer.store(present < 0 ? -1 : present != 0); }

extern "C" BOOL WINAPI IsDebuggerPresent(void) {
  int forced = gDebuggerAnswer.load();
  if (forced >= 0) return forced ? TRUE : FALSE;
  return w32::debuggee() ? TRUE : FALSE;
}

// A breakpoint trap: the debugger stops here, as at an int3 of its own.
extern "C" void WINAPI DebugBreak(void) { __asm__ volatile("int3"); }
