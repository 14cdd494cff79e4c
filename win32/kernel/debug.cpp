// The debugger's side of debugging another process: CreateProcess with DEBUG_PROCESS or
// DEBUG_ONLY_THIS_PROCESS, WaitForDebugEvent, ContinueDebugEvent, ReadProcessMemory,
// WriteProcessMemory, thread contexts of the debuggee's threads, DebugBreakProcess and the end of
// a session.
//
// A session per debugged child: a stream socket pair, one end inherited by the child, whose agent
// (debug_agent.cpp) reports its events there and serves requests.  A reader thread per session
// takes the agent's messages: events queue for WaitForDebugEvent, replies go to the request that
// waits for them.  As on Windows, the thread that created the process receives its events, and
// an event stops the whole debuggee until ContinueDebugEvent; the next event of that process
// comes only after it.  DEBUG_PROCESS debugs the child only, as DEBUG_ONLY_THIS_PROCESS does.
//
// When the channel closes without DebugActiveProcessStop the child has ended (TerminateProcess,
// ExitProcess, a fault nobody handled): the session reports EXIT_PROCESS with the child's exit
// code once it is reaped, even while an event is still out.  ContinueDebugEvent of EXIT_PROCESS
// ends the session and closes the handles the events gave (hProcess and hThread of
// CREATE_PROCESS, the thread handles of CREATE_THREAD); hFile of CREATE_PROCESS and LOAD_DLL is
// the debugger's to close.  A debugger that goes away takes its debuggees with it unless it
// called DebugSetProcessKillOnExit(FALSE).
//
// Memory: ReadProcessMemory and WriteProcessMemory work on debuggees only (their agents do the
// work) and give what Windows gives: FALSE with ERROR_PARTIAL_COPY and the count of bytes moved
// when the range runs into memory that is not accessible (ERROR_NOACCESS when a write moved
// nothing).  Thread contexts: of threads stopped for the current event only; changes to the
// segment and debug registers are ignored, and so are changes to the context of a thread that
// reports no exception (a thread, module or debug string event).
#include "debug_internal.h"
#include "debug_wire.h"
#include "w32/testhooks.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace w32 {

struct DebugSession {
  int sock = -1;
  pid_t pid = 0;
  DWORD owner = 0;       // the thread that receives the events
  HANDLE process = NULL;  // the session's own handle of the child
  std::string imagePath;

  // Under gDebugLock.
  struct Pending {
    wire::Event ev;
    std::string path;
  };
  std::deque<Pending> events;
  bool outstanding = false;  // an event was taken and not yet continued
  DWORD outstandingTid = 0, outstandingCode = 0;
  bool ended = false;        // the channel closed: EXIT_PROCESS queued
  bool detached = false;
  std::vector<HANDLE> eventHandles;    // what ContinueDebugEvent of EXIT_PROCESS closes
  std::map<DWORD, HANDLE> threadHandles;  // CREATE_THREAD's, closed with EXIT_THREAD
  std::vector<DWORD> liveThreads;

  // One request at a time, and its reply.
  std::mutex requestLock;
  std::mutex replyLock;
  std::condition_variable replyCond;
  bool replyReady = false;
  bool lost = false;
  std::vector<uint8_t> reply;
};

namespace {

using SessionPtr = std::shared_ptr<DebugSession>;

std::mutex gDebugLock;
std::condition_variable gDebugCond;
std::vector<SessionPtr> gSessions;
thread_local bool tKillOnExit = true;
std::atomic<bool> gHoldDetach{false};  // w32HoldDebugDetach

// A thread of a debuggee, behind a handle of the debugger's.
struct RemoteThread : Object {
  RemoteThread(pid_t p, DWORD t) : Object(Kind::Other), pid(p), tid(t) {}
  bool waitable() const override { return true; }
  bool isSignaled(DWORD) const override { return exited; }
  pid_t pid;
  DWORD tid;
  bool exited = false;  // under the wait lock
};

std::map<std::pair<pid_t, DWORD>, RemoteThread*> gRemoteThreads;  // under gDebugLock, no references

HANDLE remoteThreadHandle(pid_t pid, DWORD tid) {
  RemoteThread* t;
  auto it = gRemoteThreads.find({pid, tid});
  if (it != gRemoteThreads.end()) {
    t = it->second;
    t->ref();
  } else {
    t = new RemoteThread(pid, tid);
    t->ref();  // the table's, until the thread or the session ends
    gRemoteThreads[{pid, tid}] = t;
  }
  HANDLE h = newHandle(t);
  t->unref();
  return h;
}

// The thread ended (or its process did): handles to it are signaled; the table lets go of it.
void remoteThreadEnded(pid_t pid, DWORD tid) {
  auto it = gRemoteThreads.find({pid, tid});
  if (it == gRemoteThreads.end()) return;
  RemoteThread* t = it->second;
  gRemoteThreads.erase(it);
  {
    LayerLock g(waitLock());
    t->exited = true;
  }
  signalChanged();
  t->unref();
}

SessionPtr sessionOf(pid_t pid) {
  for (const SessionPtr& s : gSessions)
    if (s->pid == pid && !s->detached) return s;
  return nullptr;
}

// Sends a message (requestLock held by the caller).
bool sendLocked(DebugSession* s, uint32_t kind, const void* a, uint32_t na, const void* b = nullptr, uint32_t nb = 0) {
  wire::Header h{kind, na + nb};
  return wire::writeAll(s->sock, &h, sizeof h) && (!na || wire::writeAll(s->sock, a, na)) &&
         (!nb || wire::writeAll(s->sock, b, nb));
}

bool sendOnly(DebugSession* s, uint32_t kind, const void* a, uint32_t na) {
  std::lock_guard<std::mutex> g(s->requestLock);
  return sendLocked(s, kind, a, na);
}

// Sends a request and waits for its reply; false when the debuggee is gone.
bool request(DebugSession* s, uint32_t kind, const void* a, uint32_t na, const void* b, uint32_t nb,
             std::vector<uint8_t>* out) {
  std::lock_guard<std::mutex> g(s->requestLock);
  {
    std::lock_guard<std::mutex> r(s->replyLock);
    if (s->lost) return false;
    s->replyReady = false;
  }
  if (!sendLocked(s, kind, a, na, b, nb)) return false;
  std::unique_lock<std::mutex> r(s->replyLock);
  s->replyCond.wait(r, [&] { return s->replyReady || s->lost; });
  if (!s->replyReady) return false;
  out->swap(s->reply);
  s->replyReady = false;
  return true;
}

// Reads the agent's messages until the channel closes.
void readMessages(SessionPtr s) {
  for (;;) {
    wire::Header h;
    if (!wire::readAll(s->sock, &h, sizeof h) || h.size > sizeof(wire::MemoryReply) + wire::kMaxData + wire::kMaxPath)
      break;
    std::vector<uint8_t> body(h.size);
    if (h.size && !wire::readAll(s->sock, body.data(), h.size)) break;
    if (h.kind == wire::kReply) {
      std::lock_guard<std::mutex> r(s->replyLock);
      s->reply.swap(body);
      s->replyReady = true;
      s->replyCond.notify_all();
    } else if (h.kind == wire::kEvent && h.size >= sizeof(wire::Event)) {
      DebugSession::Pending p;
      std::memcpy(&p.ev, body.data(), sizeof p.ev);
      p.path.assign(reinterpret_cast<const char*>(body.data()) + sizeof p.ev, h.size - sizeof p.ev);
      std::lock_guard<std::mutex> g(gDebugLock);
      s->events.push_back(std::move(p));
      gDebugCond.notify_all();
    }
  }
  {
    std::lock_guard<std::mutex> r(s->replyLock);
    s->lost = true;
    s->replyCond.notify_all();
  }
  {
    std::lock_guard<std::mutex> g(gDebugLock);
    if (s->detached) return;
  }
  // The child ended: its exit code once it is reaped.
  DWORD code = 0;
  WaitForSingleObject(s->process, INFINITE);
  GetExitCodeProcess(s->process, &code);
  DebugSession::Pending p;
  std::memset(&p.ev, 0, sizeof p.ev);
  p.ev.code = EXIT_PROCESS_DEBUG_EVENT;
  p.ev.tid = static_cast<uint32_t>(s->pid);
  p.ev.exitCode = code;
  std::lock_guard<std::mutex> g(gDebugLock);
  s->events.clear();  // whatever came before the end and was not taken is moot now
  s->events.push_back(std::move(p));
  s->ended = true;
  gDebugCond.notify_all();
}

HANDLE openImage(const std::string& path) {
  if (path.empty()) return NULL;
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                         OPEN_EXISTING, 0, NULL);
  return h == INVALID_HANDLE_VALUE ? NULL : h;
}

// Fills e from the agent's event (gDebugLock held).
void fillEvent(DebugSession* s, const DebugSession::Pending& p, DEBUG_EVENT* e) {
  const wire::Event& w = p.ev;
  std::memset(e, 0, sizeof *e);
  e->dwDebugEventCode = w.code;
  e->dwProcessId = static_cast<DWORD>(s->pid);
  e->dwThreadId = w.tid;
  auto ptr = [](uint32_t v) { return reinterpret_cast<LPVOID>(static_cast<uintptr_t>(v)); };
  switch (w.code) {
    case EXCEPTION_DEBUG_EVENT:
      e->u.Exception.ExceptionRecord = w.record;
      e->u.Exception.dwFirstChance = w.firstChance;
      break;
    case CREATE_PROCESS_DEBUG_EVENT: {
      CREATE_PROCESS_DEBUG_INFO& c = e->u.CreateProcessInfo;
      c.hFile = openImage(p.path);
      HANDLE hp = NULL;
      DuplicateHandle(GetCurrentProcess(), s->process, GetCurrentProcess(), &hp, 0, FALSE, DUPLICATE_SAME_ACCESS);
      c.hProcess = hp;
      c.hThread = remoteThreadHandle(s->pid, w.tid);
      if (hp) s->eventHandles.push_back(hp);
      s->eventHandles.push_back(c.hThread);
      s->liveThreads.push_back(w.tid);
      c.lpBaseOfImage = ptr(w.base);
      c.lpStartAddress = reinterpret_cast<LPTHREAD_START_ROUTINE>(ptr(w.start));
      c.lpImageName = ptr(w.imageName);
      break;
    }
    case CREATE_THREAD_DEBUG_EVENT:
      e->u.CreateThread.hThread = remoteThreadHandle(s->pid, w.tid);
      e->u.CreateThread.lpStartAddress = reinterpret_cast<LPTHREAD_START_ROUTINE>(ptr(w.start));
      s->threadHandles[w.tid] = e->u.CreateThread.hThread;
      s->liveThreads.push_back(w.tid);
      break;
    case EXIT_THREAD_DEBUG_EVENT:
      e->u.ExitThread.dwExitCode = w.exitCode;
      s->liveThreads.erase(std::remove(s->liveThreads.begin(), s->liveThreads.end(), w.tid), s->liveThreads.end());
      remoteThreadEnded(s->pid, w.tid);
      break;
    case EXIT_PROCESS_DEBUG_EVENT:
      e->u.ExitProcess.dwExitCode = w.exitCode;
      break;
    case LOAD_DLL_DEBUG_EVENT:
      e->u.LoadDll.hFile = openImage(p.path);
      e->u.LoadDll.lpBaseOfDll = ptr(w.base);
      e->u.LoadDll.lpImageName = ptr(w.imageName);
      break;
    case UNLOAD_DLL_DEBUG_EVENT:
      e->u.UnloadDll.lpBaseOfDll = ptr(w.base);
      break;
    case OUTPUT_DEBUG_STRING_EVENT:
      e->u.DebugString.lpDebugStringData = static_cast<LPSTR>(ptr(w.stringAddress));
      e->u.DebugString.nDebugStringLength = static_cast<WORD>(w.stringLength);
      break;
  }
}

// Ends a session: its handles closed, its threads signaled, the channel closed (gDebugLock held).
void endSession(const SessionPtr& s) {
  for (DWORD tid : s->liveThreads) remoteThreadEnded(s->pid, tid);
  for (auto& [tid, h] : s->threadHandles) s->eventHandles.push_back(h);
  s->threadHandles.clear();
  for (HANDLE h : s->eventHandles) CloseHandle(h);
  s->eventHandles.clear();
  gSessions.erase(std::remove(gSessions.begin(), gSessions.end(), s), gSessions.end());
  shutdown(s->sock, SHUT_RDWR);  // the reader sees the end and lets go of the socket and handle
}

// The session of a process handle owned by the calling thread's debugging; NULL with the error
// set when none.
SessionPtr sessionOfHandle(HANDLE h) {
  DWORD pid = GetProcessId(h);
  if (!pid) return nullptr;
  std::lock_guard<std::mutex> g(gDebugLock);
  SessionPtr s = sessionOf(static_cast<pid_t>(pid));
  if (!s) SetLastError(ERROR_ACCESS_DENIED);
  return s;
}

}  // namespace

DebugSession* debugSessionPrepare(int* childFd) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return nullptr;
  DebugSession* s = new DebugSession;
  s->sock = sv[0];
  *childFd = sv[1];
  return s;
}

std::string debugChannelVariable(int childFd, bool programHosted) {
  return "ZQ_DEBUG_CHANNEL=" + std::to_string(childFd) + (programHosted ? ",program" : "");
}

void debugSessionStarted(DebugSession* raw, Object* process, pid_t pid, const std::string& imagePath) {
  if (!process) {
    close(raw->sock);
    delete raw;
    return;
  }
  SessionPtr s(raw, [](DebugSession* d) {
    if (d->sock >= 0) close(d->sock);
    if (d->process) CloseHandle(d->process);
    delete d;
  });
  s->pid = pid;
  s->owner = GetCurrentThreadId();
  s->process = newHandle(process);
  s->imagePath = imagePath;
  if (!tKillOnExit) {
    uint32_t v = 0;
    sendOnly(s.get(), wire::kKillOnExit, &v, sizeof v);
  }
  {
    std::lock_guard<std::mutex> g(gDebugLock);
    gSessions.push_back(s);
  }
  std::thread(readMessages, s).detach();
}

bool debuggeeThreadContext(Object* o, CONTEXT* c, bool set) {
  pid_t pid;
  DWORD tid;
  if (RemoteThread* t = dynamic_cast<RemoteThread*>(o)) {
    pid = t->pid;
    tid = t->tid;
  } else if ((pid = primaryThreadProcess(o)) != 0) {
    tid = static_cast<DWORD>(pid);
  } else {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  SessionPtr s;
  {
    std::lock_guard<std::mutex> g(gDebugLock);
    s = sessionOf(pid);
  }
  if (!s) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  wire::ContextMessage m;
  std::memset(&m, 0, sizeof m);
  m.tid = tid;
  m.ctx = *c;
  std::vector<uint8_t> r;
  if (!request(s.get(), set ? wire::kSetContext : wire::kGetContext, &m, sizeof m, nullptr, 0, &r) ||
      r.size() < sizeof m) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  std::memcpy(&m, r.data(), sizeof m);
  if (!m.ok) {
    SetLastError(ERROR_ACCESS_DENIED);  // the thread is not stopped for an event
    return false;
  }
  if (!set) {
    DWORD groups = c->ContextFlags;
    copyContextGroups(c, &m.ctx, groups);
    c->ContextFlags = groups;
  }
  return true;
}

}  // namespace w32

using namespace w32;

extern "C" {

BOOL WINAPI WaitForDebugEvent(LPDEBUG_EVENT e, DWORD ms) {
  if (!e) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD me = GetCurrentThreadId();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  std::unique_lock<std::mutex> g(gDebugLock);
  for (;;) {
    for (const SessionPtr& s : gSessions) {
      if (s->owner != me || s->events.empty() || (s->outstanding && !s->ended)) continue;
      DebugSession::Pending p = std::move(s->events.front());
      s->events.pop_front();
      fillEvent(s.get(), p, e);
      s->outstanding = true;
      s->outstandingTid = p.ev.tid;
      s->outstandingCode = p.ev.code;
      return TRUE;
    }
    if (ms == INFINITE) {
      gDebugCond.wait(g);
    } else if (gDebugCond.wait_until(g, deadline) == std::cv_status::timeout) {
      // One last look, then the timeout.
      bool any = false;
      for (const SessionPtr& s : gSessions)
        any |= s->owner == me && !s->events.empty() && (!s->outstanding || s->ended);
      if (!any) {
        SetLastError(ERROR_SEM_TIMEOUT);
        return FALSE;
      }
    }
  }
}

BOOL WINAPI ContinueDebugEvent(DWORD pid, DWORD tid, DWORD status) {
  if (status != static_cast<DWORD>(DBG_CONTINUE) && status != static_cast<DWORD>(DBG_EXCEPTION_NOT_HANDLED)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SessionPtr s;
  {
    std::lock_guard<std::mutex> g(gDebugLock);
    s = sessionOf(static_cast<pid_t>(pid));
    if (!s || !s->outstanding || s->outstandingTid != tid) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    s->outstanding = false;
    if (s->outstandingCode == EXIT_PROCESS_DEBUG_EVENT) {
      endSession(s);
      return TRUE;
    }
    if (s->outstandingCode == EXIT_THREAD_DEBUG_EVENT) {
      auto it = s->threadHandles.find(tid);
      if (it != s->threadHandles.end()) {
        CloseHandle(it->second);
        s->threadHandles.erase(it);
      }
    }
    if (s->ended) return TRUE;  // the process is gone: its EXIT_PROCESS is next
  }
  wire::ContinueRequest rq{tid, status};
  sendOnly(s.get(), wire::kContinue, &rq, sizeof rq);
  return TRUE;
}

BOOL WINAPI DebugActiveProcessStop(DWORD pid) {
  SessionPtr s;
  {
    std::lock_guard<std::mutex> g(gDebugLock);
    s = sessionOf(static_cast<pid_t>(pid));
    if (!s || s->owner != GetCurrentThreadId()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (s->outstanding && !s->ended) {
      // The event out is continued by the detach.
      s->outstanding = false;
    }
  }
  std::vector<uint8_t> r;
  uint32_t hold = gHoldDetach.load() ? 1 : 0;
  bool ok = request(s.get(), wire::kDetach, &hold, sizeof hold, nullptr, 0, &r);
  std::lock_guard<std::mutex> g(gDebugLock);
  s->detached = true;
  endSession(s);
  if (!ok) {
    SetLastError(ERROR_ACCESS_DENIED);  // it had ended already
    return FALSE;
  }
  return TRUE;
}

void w32HoldDebugDetach(BOOL hold) { gHoldDetach.store(hold != FALSE); }

BOOL WINAPI DebugSetProcessKillOnExit(BOOL kill) {
  tKillOnExit = kill != FALSE;
  std::vector<SessionPtr> mine;
  {
    std::lock_guard<std::mutex> g(gDebugLock);
    for (const SessionPtr& s : gSessions)
      if (s->owner == GetCurrentThreadId()) mine.push_back(s);
  }
  uint32_t v = kill ? 1 : 0;
  for (const SessionPtr& s : mine) sendOnly(s.get(), wire::kKillOnExit, &v, sizeof v);
  return TRUE;
}

BOOL WINAPI DebugBreakProcess(HANDLE h) {
  SessionPtr s = sessionOfHandle(h);
  if (!s) return FALSE;
  if (!sendOnly(s.get(), wire::kBreak, nullptr, 0)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI ReadProcessMemory(HANDLE h, LPCVOID addr, LPVOID buf, SIZE_T n, SIZE_T* got) {
  if (got) *got = 0;
  SessionPtr s = sessionOfHandle(h);
  if (!s) return FALSE;
  if (n && !buf) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  SIZE_T done = 0;
  uintptr_t at = reinterpret_cast<uintptr_t>(addr);
  while (done < n) {
    uint32_t chunk = static_cast<uint32_t>(std::min<SIZE_T>(n - done, wire::kMaxData));
    wire::MemoryRequest rq{static_cast<uint32_t>(at + done), chunk};
    std::vector<uint8_t> r;
    if (!request(s.get(), wire::kRead, &rq, sizeof rq, nullptr, 0, &r) || r.size() < sizeof(wire::MemoryReply)) break;
    wire::MemoryReply rp;
    std::memcpy(&rp, r.data(), sizeof rp);
    uint32_t moved = std::min<uint32_t>(rp.done, static_cast<uint32_t>(r.size() - sizeof rp));
    std::memcpy(static_cast<uint8_t*>(buf) + done, r.data() + sizeof rp, moved);
    done += moved;
    if (moved < chunk) break;
  }
  if (got) *got = done;
  if (done < n) {
    SetLastError(ERROR_PARTIAL_COPY);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI WriteProcessMemory(HANDLE h, LPVOID addr, LPCVOID buf, SIZE_T n, SIZE_T* put) {
  if (put) *put = 0;
  SessionPtr s = sessionOfHandle(h);
  if (!s) return FALSE;
  if (n && !buf) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  SIZE_T done = 0;
  uintptr_t at = reinterpret_cast<uintptr_t>(addr);
  while (done < n) {
    uint32_t chunk = static_cast<uint32_t>(std::min<SIZE_T>(n - done, wire::kMaxData));
    wire::MemoryRequest rq{static_cast<uint32_t>(at + done), chunk};
    std::vector<uint8_t> r;
    if (!request(s.get(), wire::kWrite, &rq, sizeof rq, static_cast<const uint8_t*>(buf) + done, chunk, &r) ||
        r.size() < sizeof(wire::MemoryReply))
      break;
    wire::MemoryReply rp;
    std::memcpy(&rp, r.data(), sizeof rp);
    done += std::min(rp.done, chunk);
    if (rp.done < chunk) break;
  }
  if (put) *put = done;
  if (done < n) {
    SetLastError(done ? ERROR_PARTIAL_COPY : ERROR_NOACCESS);
    return FALSE;
  }
  return TRUE;
}

// Code written with WriteProcessMemory is seen at once (the agent writes through the kernel,
// which keeps the processor's view, and the emulator's, in step).
BOOL WINAPI FlushInstructionCache(HANDLE, LPCVOID, SIZE_T) { return TRUE; }

// The threads of debuggees the events named (and that have not ended).
HANDLE WINAPI OpenThread(DWORD, BOOL inherit, DWORD tid) {
  std::lock_guard<std::mutex> g(gDebugLock);
  for (const SessionPtr& s : gSessions) {
    if (s->detached || std::find(s->liveThreads.begin(), s->liveThreads.end(), tid) == s->liveThreads.end()) continue;
    HANDLE h = remoteThreadHandle(s->pid, tid);
    if (inherit) SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    return h;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return NULL;
}

}  // extern "C"
