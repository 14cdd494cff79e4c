// The debugger library: one debug session at a time over the system's debugging interface.
//
// A session's debug-event thread creates the program (the thread that creates a debugged process
// is the one that receives its events) and runs it: it reads each module's information file as
// the module is mapped, keeps the breakpoints' int3 bytes, and carries out the runs and steps the
// caller asks for.  Between a stop and the next command it waits for a command; the caller's
// thread hands commands over through a queue and an event.  Memory, registers and breakpoint
// bytes of the program are read and written directly from the caller's thread, under the
// library's lock.
//
// Events reach the window given to ZqDebuggerInit as posted messages, except WM_DBG_BPREMOVED for
// a removal asked for on the window's thread, which is sent.  Records named by an event stay valid
// until the messages posted before their release have been taken: a record is released by a
// message posted to the library's own window of the same thread, which comes after them.
//
// int3 bytes: every address the library has an int3 at (a listed breakpoint, an unlisted one of a
// step) has one patch, which holds the program's own byte; reads give the program's bytes, writes
// there change the saved byte and keep the int3.  A thread stopped at an int3 of ours has its Eip
// put back on it; it goes on by one trap-flag step with the byte lifted, then the int3 is back.
//
// Source steps single-step the thread within code that has line records and run over calls
// (with unlisted breakpoints at the return address and at every line record, each accepted only
// in the stepping thread and in a frame at or above the step's: generated code keeps EBP across
// calls, and a routine resumed by a failure has its own EBP back).  Code without records (the
// run-time library, Fail) is left by running to the next line record reached.  A step is bounded:
// after kMaxSteps instructions it ends where it is.
#include <zqdebugger.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "symbols.h"

namespace zqdbg {
namespace {

constexpr DWORD kTrapFlag = 0x100;
constexpr int kMaxSteps = 3000;   // instructions of one source step
constexpr int kMaxFrames = 256;   // frames of one stack walk
constexpr DWORD kMaxFrameGap = 0x1000000;  // a caller's frame lies at most this far above
constexpr UINT kSinkRelease = WM_APP + 1;
constexpr char kSinkClass[] = "ZqDebuggerRecords";  // the class of the library's own window
constexpr DWORD kWaitSlice = 250;  // ms of one wait for a debug event

// ---- records the IDE sees ------------------------------------------------------------------------

struct BpRecord {
  Breakpoint bp;  // first: the IDE's pointer is the record's
  std::string location, dll, file;
  bool byFile = false;
  DWORD inserted = 0;  // the address whose patch counts this breakpoint, 0 when none

  void sync() {
    bp.location = location.empty() ? NULL : &location[0];
    bp.dll = dll.empty() ? NULL : &dll[0];
    bp.file = byFile ? &file[0] : NULL;
  }
  bool enabled() const { return (bp.flags & ZQDBG_BP_ENABLED) != 0; }
};

struct StopRecord {
  DebugStopInfo info;
  std::string file;
};

struct FrameRecord {
  DebugStackFrame f;
  std::string routine, module, file;
};

struct FrameList {
  std::vector<FrameRecord*> frames;
  ~FrameList() {
    for (FrameRecord* f : frames) delete f;
  }
};

struct PosRecord {
  DebugSourcePos pos;
  std::string file;
};

enum Released : WPARAM { kReleaseBp = 1, kReleaseStop, kReleaseFrames, kReleasePos };

struct Patch {
  BYTE saved = 0;
  int user = 0, temp = 0;
  bool lifted = false;  // the program's byte is in memory for a step over it
};

enum class State { Idle, Running, Stopped };
enum class Cmd { Go, StepInstruction, StepInto, StepOver, GoTo, GoToReturn, Stop };
struct Command {
  Cmd kind;
  DWORD address;
  DWORD frame;
};

struct Library {
  Library() { InitializeCriticalSection(&lock); }
  CRITICAL_SECTION lock;
  HWND window = NULL, sink = NULL;
  HINSTANCE sinkInstance = NULL;  // the instance the sink's class is registered under
  DWORD windowThread = 0;
  std::vector<BpRecord*> bps;
  std::vector<BpRecord*> kept;  // removed where a sent message could not name them: never freed

  // The session.
  bool active = false;  // its thread runs
  State state = State::Idle;
  HANDLE thread = NULL;
  HANDLE commandEvent = NULL, startEvent = NULL;
  std::deque<Command> commands;
  std::string commandLine, folder;
  BOOL startOk = FALSE;
  PROCESS_INFORMATION pi{};
  bool haveProcess = false;
  std::vector<ModuleSymbols*> modules;
  std::map<DWORD, Patch> patches;
  DWORD stopTid = 0;
  bool breakPending = false;
  bool walkWanted = false;
  StopRecord* lastStop = nullptr;
  FrameList* frames = nullptr;
};

Library& lib() {
  static Library* l = new Library;
  return *l;
}

struct Locked {
  Locked() { EnterCriticalSection(&lib().lock); }
  ~Locked() { LeaveCriticalSection(&lib().lock); }
};

void post(UINT msg, WPARAM w, LPARAM l) {
  if (lib().window) PostMessageA(lib().window, msg, w, l);
}

void destroy(WPARAM kind, LPARAM p) {
  switch (kind) {
    case kReleaseBp: delete reinterpret_cast<BpRecord*>(p); break;
    case kReleaseStop: delete reinterpret_cast<StopRecord*>(p); break;
    case kReleaseFrames: delete reinterpret_cast<FrameList*>(p); break;
    case kReleasePos: delete reinterpret_cast<PosRecord*>(p); break;
  }
}

// Frees a record once the messages posted before now have been taken (never, when that cannot be
// arranged: a record the IDE may hold is not freed on a guess).
void release(WPARAM kind, void* p) {
  if (!p) return;
  if (!lib().sink || !PostMessageA(lib().sink, kSinkRelease, kind, reinterpret_cast<LPARAM>(p))) return;
}

LRESULT CALLBACK sinkProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == kSinkRelease) {
    destroy(w, l);
    return 0;
  }
  return DefWindowProcA(h, msg, w, l);
}

// When the library is unloaded, the sink window and its class go with it: both name sinkProc,
// which is gone once the library is, and the class is registered under the caller's instance,
// so it would outlive the library and a library loaded again would create its sink from the old
// class.  Only the sink's own thread can destroy it (elsewhere, at process exit, it is left).
// Records still waiting for their release message are not freed: the caller may hold them.
struct SinkOwner {
  ~SinkOwner() {
    Library& l = lib();
    if (!l.sink) return;
    if (GetWindowThreadProcessId(l.sink, NULL) != GetCurrentThreadId()) return;
    DestroyWindow(l.sink);
    l.sink = NULL;
    UnregisterClassA(kSinkClass, l.sinkInstance);
  }
};
SinkOwner gSinkOwner;

// ---- the program's memory and threads -------------------------------------------------------------

bool readRaw(DWORD at, void* buf, DWORD n) {
  SIZE_T got = 0;
  return ReadProcessMemory(lib().pi.hProcess, reinterpret_cast<LPCVOID>(static_cast<UINT_PTR>(at)), buf, n, &got) &&
         got == n;
}

bool writeRaw(DWORD at, const void* buf, DWORD n, SIZE_T* put = nullptr) {
  SIZE_T done = 0;
  BOOL ok = WriteProcessMemory(lib().pi.hProcess, reinterpret_cast<LPVOID>(static_cast<UINT_PTR>(at)), buf, n, &done);
  FlushInstructionCache(lib().pi.hProcess, reinterpret_cast<LPCVOID>(static_cast<UINT_PTR>(at)), n);
  if (put) *put = done;
  return ok && done == n;
}

// The program's own bytes: those under the int3s of the library are the saved ones (lock held).
bool readProgram(DWORD at, void* buf, DWORD n) {
  if (!readRaw(at, buf, n)) return false;
  BYTE* b = static_cast<BYTE*>(buf);
  for (auto it = lib().patches.lower_bound(at); it != lib().patches.end() && it->first - at < n; ++it)
    b[it->first - at] = it->second.saved;
  return true;
}

bool readWord(DWORD at, DWORD* v, void*) { return readProgram(at, v, 4); }

bool threadContext(DWORD tid, CONTEXT* c, bool set) {
  HANDLE t = OpenThread(THREAD_GET_CONTEXT | THREAD_SET_CONTEXT, FALSE, tid);
  if (!t) return false;
  BOOL ok = set ? SetThreadContext(t, c) : GetThreadContext(t, c);
  CloseHandle(t);
  return ok != FALSE;
}

bool getContext(DWORD tid, CONTEXT* c) {
  std::memset(c, 0, sizeof *c);
  c->ContextFlags = CONTEXT_FULL;
  return threadContext(tid, c, false);
}

Registers registersOf(const CONTEXT& c) {
  return Registers{c.Eax, c.Ecx, c.Edx, c.Ebx, c.Esp, c.Ebp, c.Esi, c.Edi, c.Eip};
}

// ---- patches (lock held) ------------------------------------------------------------------------

void writePatch(DWORD at, const Patch& p) {
  BYTE b = (p.user + p.temp > 0 && !p.lifted) ? 0xCC : p.saved;
  writeRaw(at, &b, 1);
}

bool addPatch(DWORD at, bool user) {
  auto it = lib().patches.find(at);
  if (it == lib().patches.end()) {
    Patch p;
    if (!readRaw(at, &p.saved, 1)) return false;
    it = lib().patches.emplace(at, p).first;
  }
  (user ? it->second.user : it->second.temp)++;
  writePatch(at, it->second);
  return true;
}

void dropPatch(DWORD at, bool user) {
  auto it = lib().patches.find(at);
  if (it == lib().patches.end()) return;
  int& n = user ? it->second.user : it->second.temp;
  if (n > 0) n--;
  if (it->second.user + it->second.temp > 0) return;
  if (!it->second.lifted) writePatch(at, it->second);
  lib().patches.erase(it);
}

bool ourPatch(DWORD at) {
  auto it = lib().patches.find(at);
  return it != lib().patches.end() && it->second.user + it->second.temp > 0;
}

// Puts the program's byte back at `at` for one step; false when there is no int3 of ours.
bool lift(DWORD at) {
  auto it = lib().patches.find(at);
  if (it == lib().patches.end() || it->second.lifted) return false;
  it->second.lifted = true;
  writePatch(at, it->second);
  return true;
}

void unlift(DWORD at) {
  auto it = lib().patches.find(at);
  if (it == lib().patches.end() || !it->second.lifted) return;
  it->second.lifted = false;
  writePatch(at, it->second);
}

// ---- modules (lock held) --------------------------------------------------------------------------

struct Where {
  const ModuleSymbols* module = nullptr;
  const RoutineRecord* routine = nullptr;
  const LineRecord* line = nullptr;
};

Where whereIs(DWORD a) {
  Where w;
  for (const ModuleSymbols* m : lib().modules) {
    if (!m->contains(a)) continue;
    w.module = m;
    w.routine = m->routineAt(a);
    w.line = m->lineAt(a);
    break;
  }
  return w;
}

bool inRecordedCode(DWORD a) { return whereIs(a).routine != nullptr; }

std::vector<DWORD> allLineAddresses() {
  std::vector<DWORD> v;
  for (const ModuleSymbols* m : lib().modules)
    for (const LineRecord& l : m->lines) v.push_back(l.address);
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

bool outermost(const RoutineRecord* r) { return !r || r->name == "QueryEntryPoint"; }

// The frame record of routine r that address a lies in, in the thread's registers: the return
// address and the caller's EBP; false when they cannot be read.
bool callerOf(const RoutineRecord& r, DWORD a, DWORD ebp, DWORD esp, bool innermost, DWORD* ret, DWORD* callerEbp) {
  BYTE code[16];
  std::memset(code, 0, sizeof code);
  readProgram(r.start, code, sizeof code);
  Prologue p = decodePrologue(code);
  DWORD off = a - r.start, frame = r.frameBytes;
  DWORD record;
  if (innermost && p.afterMov && off < p.afterMov) {
    if (off < p.afterPush) {
      *callerEbp = ebp;
      return readWord(esp, ret, nullptr);
    }
    record = off < p.afterSub ? esp : esp + frame;
  } else {
    record = ebp + frame;
  }
  return readWord(record, callerEbp, nullptr) && readWord(record + 4, ret, nullptr);
}

// The module file's records: PE headers read from the program, "%s.zqdbg" from the disk.
ModuleSymbols* readModule(DWORD base, const std::string& path) {
  ModuleSymbols* m = new ModuleSymbols;
  m->base = base;
  m->path = path;
  m->name = fileNameOf(path);
  BYTE dos[64];
  DWORD pe = 0, sig = 0;
  if (!readRaw(base, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z') return m;
  std::memcpy(&pe, dos + 0x3C, 4);
  BYTE head[24 + 96];
  if (pe > 0x1000 || !readRaw(base + pe, head, sizeof head)) return m;
  std::memcpy(&sig, head, 4);
  if (sig != 0x4550) return m;
  WORD sections = (WORD)(head[6] | head[7] << 8), optional = (WORD)(head[20] | head[21] << 8);
  std::memcpy(&m->size, head + 24 + 56, 4);
  DWORD codeBase = 0;
  std::memcpy(&codeBase, head + 24 + 20, 4);
  m->codeStart = base + codeBase;
  for (WORD i = 0; i < sections && i < 96; i++) {
    BYTE s[40];
    if (!readRaw(base + pe + 24 + optional + 40u * i, s, sizeof s)) break;
    DWORD rva, characteristics;
    std::memcpy(&rva, s + 12, 4);
    std::memcpy(&characteristics, s + 36, 4);
    if (std::memcmp(s, ".text", 6) == 0 || (characteristics & 0x20)) {
      m->codeStart = base + rva;
      break;
    }
  }
  HANDLE f = CreateFileA((path + ".zqdbg").c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  if (f == INVALID_HANDLE_VALUE) return m;
  DWORD size = GetFileSize(f, NULL);
  std::vector<BYTE> bytes;
  if (size != INVALID_FILE_SIZE && size < 0x4000000) {
    bytes.resize(size);
    DWORD got = 0;
    if (!ReadFile(f, bytes.data(), size, &got, NULL)) got = 0;
    bytes.resize(got);
  }
  CloseHandle(f);
  parseRecords(bytes, m);
  addRoutineHeads(m, [](DWORD at, void* buf, DWORD n, void*) { return readRaw(at, buf, n); }, nullptr);
  return m;
}

// ---- breakpoints (lock held) ----------------------------------------------------------------------

void relink() {
  std::vector<BpRecord*>& v = lib().bps;
  for (size_t i = 0; i < v.size(); i++) v[i]->bp.next = i + 1 < v.size() ? &v[i + 1]->bp : NULL;
}

BpRecord* recordOf(Breakpoint* bp) {
  for (BpRecord* r : lib().bps)
    if (&r->bp == bp) return r;
  return nullptr;
}

// Names the code the breakpoint's address lies in.
void describe(BpRecord* b) {
  Where w = whereIs(b->bp.address);
  if (w.module) b->dll = w.module->name;
  if (w.routine) {
    char t[32];
    std::snprintf(t, sizeof t, "+0x%lX", (unsigned long)(b->bp.address - w.routine->start));
    b->location = w.routine->name + t;
  }
  b->sync();
}

// The int3 follows the breakpoint's state.
void apply(BpRecord* b) {
  DWORD want = lib().haveProcess && b->enabled() && b->bp.address && whereIs(b->bp.address).module ? b->bp.address : 0;
  if (b->inserted == want) return;
  if (b->inserted) dropPatch(b->inserted, true);
  b->inserted = want && addPatch(want, true) ? want : 0;
}

// The code of a source position in the modules loaded now.
const LineRecord* resolveIn(const char* file, int line, int column, const ModuleSymbols** in) {
  for (const ModuleSymbols* m : lib().modules) {
    if (m->source.empty() || !sameSourceFile(m->source, file)) continue;
    if (const LineRecord* l = m->resolve(line, column)) {
      if (in) *in = m;
      return l;
    }
  }
  return nullptr;
}

// A file breakpoint takes the code of its position; a moved one is announced with its old place.
void resolveBp(BpRecord* b, bool announceResolved) {
  if (!b->byFile || b->bp.address) return;
  const LineRecord* l = resolveIn(b->file.c_str(), b->bp.line, b->bp.column, nullptr);
  if (!l) return;
  PosRecord* old = nullptr;
  if (l->line != b->bp.line || l->column != b->bp.column) {
    old = new PosRecord;
    old->file = b->file;
    old->pos.file = &old->file[0];
    old->pos.line = b->bp.line;
    old->pos.column = b->bp.column;
  }
  b->bp.line = l->line;
  b->bp.column = l->column;
  b->bp.address = l->address;
  describe(b);
  apply(b);
  if (old) {
    post(WM_DBG_BPADJUSTED, reinterpret_cast<WPARAM>(&old->pos), reinterpret_cast<LPARAM>(&b->bp));
    release(kReleasePos, old);
  } else if (announceResolved) {
    post(b->enabled() ? WM_DBG_BPINSERTED2 : WM_DBG_BPDISABLED2, 0, reinterpret_cast<LPARAM>(&b->bp));
  }
}

void moduleLoaded(ModuleSymbols* m) {
  lib().modules.push_back(m);
  for (BpRecord* b : lib().bps) {
    if (b->byFile) {
      if (!b->bp.address && !m->source.empty() && sameSourceFile(m->source, b->file.c_str())) resolveBp(b, true);
    } else if (m->contains(b->bp.address) && !b->inserted) {
      describe(b);
      apply(b);
      post(b->enabled() ? WM_DBG_BPINSERTED2 : WM_DBG_BPDISABLED2, 0, reinterpret_cast<LPARAM>(&b->bp));
    }
  }
}

void moduleUnloaded(DWORD base) {
  std::vector<ModuleSymbols*>& v = lib().modules;
  for (size_t i = 0; i < v.size(); i++) {
    if (v[i]->base != base) continue;
    ModuleSymbols* m = v[i];
    for (BpRecord* b : lib().bps) {
      if (!m->contains(b->bp.address)) continue;
      if (b->inserted) dropPatch(b->inserted, true);
      b->inserted = 0;
      if (b->byFile) b->bp.address = 0;
    }
    for (auto it = lib().patches.begin(); it != lib().patches.end();)
      it = m->contains(it->first) ? lib().patches.erase(it) : std::next(it);
    v.erase(v.begin() + (long)i);
    delete m;
    return;
  }
}

BpRecord* newBp(bool enabled) {
  BpRecord* b = new BpRecord;
  std::memset(&b->bp, 0, sizeof b->bp);
  b->bp.flags = enabled ? ZQDBG_BP_ENABLED : 0;
  lib().bps.push_back(b);
  relink();
  return b;
}

// Takes the breakpoint out of the list; the caller announces and releases it.
void unlist(BpRecord* b) {
  if (b->inserted) dropPatch(b->inserted, true);
  b->inserted = 0;
  std::vector<BpRecord*>& v = lib().bps;
  v.erase(std::remove(v.begin(), v.end(), b), v.end());
  relink();
  b->bp.next = NULL;
}

void setEnabled(BpRecord* b, bool on) {
  if (on) b->bp.flags |= ZQDBG_BP_ENABLED;
  else b->bp.flags &= ~ZQDBG_BP_ENABLED;
  apply(b);
}

// An announcement of a removal, made once the lock is left: sent on the window's thread (the
// record freed after the messages before it), posted elsewhere (the record kept).
struct Removal {
  BpRecord* b = nullptr;
  void announce() {
    if (!b) return;
    if (GetCurrentThreadId() == lib().windowThread && lib().window) {
      SendMessageA(lib().window, WM_DBG_BPREMOVED, 0, reinterpret_cast<LPARAM>(&b->bp));
      release(kReleaseBp, b);
    } else {
      {
        Locked l;
        lib().kept.push_back(b);
      }
      post(WM_DBG_BPREMOVED, 0, reinterpret_cast<LPARAM>(&b->bp));
    }
  }
};

// ---- the session's thread ------------------------------------------------------------------------

// Only the session's thread touches these.
DEBUG_EVENT gEvent;      // the event out (stopped for it)
bool gEventOut = false;
bool gLoaderBreakSeen = false;
// A run to the next line record: the line records of modules mapped meanwhile join its
// unlisted breakpoints.
std::vector<DWORD>* gGrowingTemps = nullptr;

void moduleJoins(const ModuleSymbols* m) {
  if (!gGrowingTemps) return;
  for (const LineRecord& l : m->lines)
    if (std::find(gGrowingTemps->begin(), gGrowingTemps->end(), l.address) == gGrowingTemps->end() &&
        addPatch(l.address, false))
      gGrowingTemps->push_back(l.address);
}

enum class Kind { Ended, Stop, Stepped, TempHit };
struct Outcome {
  Kind kind = Kind::Ended;
  int reason = 0;
  BpRecord* bp = nullptr;
  DWORD address = 0;
};

Outcome stopped(int reason, BpRecord* bp = nullptr) {
  Outcome o;
  o.kind = Kind::Stop;
  o.reason = reason;
  o.bp = bp;
  return o;
}

void continueEvent(DWORD status) {
  if (!gEventOut) return;
  gEventOut = false;
  ContinueDebugEvent(gEvent.dwProcessId, gEvent.dwThreadId, status);
}

std::string imageName(LPVOID cell) {
  DWORD p = 0;
  if (!cell || !readRaw(static_cast<DWORD>(reinterpret_cast<UINT_PTR>(cell)), &p, 4) || !p) return std::string();
  std::string s;
  for (DWORD at = p; s.size() < 4096; at++) {
    char c = 0;
    if (!readRaw(at, &c, 1) || !c) break;
    s += c;
  }
  return s;
}

bool stopsAtFirstChance(DWORD code) {
  return code == EXCEPTION_ACCESS_VIOLATION || code == EXCEPTION_ILLEGAL_INSTRUCTION ||
         code == EXCEPTION_PRIV_INSTRUCTION || code == EXCEPTION_INT_DIVIDE_BY_ZERO;
}

// The next event that matters to a run: an exception of the program or its end.  Module, thread
// and string events are taken here, and exceptions the program handles itself are passed on.
void nextEvent() {
  for (;;) {
    if (!WaitForDebugEvent(&gEvent, kWaitSlice)) continue;
    gEventOut = true;
    DEBUG_EVENT& e = gEvent;
    switch (e.dwDebugEventCode) {
      case CREATE_PROCESS_DEBUG_EVENT: {
        if (e.u.CreateProcessInfo.hFile) CloseHandle(e.u.CreateProcessInfo.hFile);
        std::string path = imageName(e.u.CreateProcessInfo.lpImageName);
        ModuleSymbols* m = readModule(static_cast<DWORD>(reinterpret_cast<UINT_PTR>(e.u.CreateProcessInfo.lpBaseOfImage)), path);
        {
          Locked l;
          moduleLoaded(m);
          post(WM_DBG_STARTED, 0, 0);
        }
        continueEvent(DBG_CONTINUE);
        break;
      }
      case LOAD_DLL_DEBUG_EVENT: {
        if (e.u.LoadDll.hFile) CloseHandle(e.u.LoadDll.hFile);
        std::string path = imageName(e.u.LoadDll.lpImageName);
        ModuleSymbols* m = readModule(static_cast<DWORD>(reinterpret_cast<UINT_PTR>(e.u.LoadDll.lpBaseOfDll)), path);
        {
          Locked l;
          moduleLoaded(m);
          moduleJoins(m);
        }
        continueEvent(DBG_CONTINUE);
        break;
      }
      case UNLOAD_DLL_DEBUG_EVENT: {
        Locked l;
        moduleUnloaded(static_cast<DWORD>(reinterpret_cast<UINT_PTR>(e.u.UnloadDll.lpBaseOfDll)));
        continueEvent(DBG_CONTINUE);
        break;
      }
      case EXIT_PROCESS_DEBUG_EVENT: return;
      case EXCEPTION_DEBUG_EVENT: {
        const EXCEPTION_RECORD& r = e.u.Exception.ExceptionRecord;
        DWORD at = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(r.ExceptionAddress));
        if (r.ExceptionCode == EXCEPTION_BREAKPOINT && !gLoaderBreakSeen) {
          bool ours, pending;
          {
            Locked l;
            ours = ourPatch(at);
            pending = lib().breakPending;
          }
          if (!ours && !pending) {
            gLoaderBreakSeen = true;  // the loader's, before the program's entry
            continueEvent(DBG_CONTINUE);
            break;
          }
        }
        if (r.ExceptionCode == EXCEPTION_BREAKPOINT || r.ExceptionCode == EXCEPTION_SINGLE_STEP) return;
        if (!e.u.Exception.dwFirstChance || stopsAtFirstChance(r.ExceptionCode)) return;
        // The run-time library's errors and whatever else the program handles.
        continueEvent(DBG_EXCEPTION_NOT_HANDLED);
        break;
      }
      default: continueEvent(DBG_CONTINUE); break;
    }
  }
}

DWORD exceptionAddress() {
  return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(gEvent.u.Exception.ExceptionRecord.ExceptionAddress));
}
DWORD exceptionCode() { return gEvent.u.Exception.ExceptionRecord.ExceptionCode; }

// A breakpoint exception at an int3 of ours: the thread is put back on it.
void rewind(DWORD tid, DWORD at) {
  CONTEXT c;
  if (!getContext(tid, &c)) return;
  c.Eip = at;
  threadContext(tid, &c, true);
}

BpRecord* userBpAt(DWORD at) {
  for (BpRecord* b : lib().bps)
    if (b->inserted == at && b->enabled()) return b;
  return nullptr;
}

// An int3 exception not of ours: a break asked for, the program's own int3, or a stale one of
// ours (gone while the thread came to it), which is taken again.  false: go on.
bool foreignBreak(Outcome* o) {
  Locked l;
  DWORD at = exceptionAddress();
  if (lib().breakPending) {
    *o = stopped(ZQDBG_STOP_BREAK);
    return true;
  }
  BYTE b = 0;
  if (readRaw(at, &b, 1) && b == 0xCC) {
    *o = stopped(ZQDBG_STOP_INT3);
    return true;
  }
  rewind(gEvent.dwThreadId, at);
  return false;
}

typedef std::function<bool(DWORD tid, DWORD at, const CONTEXT& c)> Accept;

// Runs thread tid (of the event out) one instruction with the trap flag, the int3 under it lifted
// meanwhile.  Stepped, or the stop or end that came first.
Outcome stepOne(DWORD tid) {
  CONTEXT c;
  if (!getContext(tid, &c)) return stopped(ZQDBG_STOP_STEP);
  DWORD at = c.Eip;
  {
    Locked l;
    lift(at);
  }
  c.EFlags |= kTrapFlag;
  threadContext(tid, &c, true);
  continueEvent(DBG_CONTINUE);
  for (;;) {
    nextEvent();
    Outcome o;
    if (gEvent.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) return o;
    DWORD code = exceptionCode(), a = exceptionAddress();
    if (code == EXCEPTION_SINGLE_STEP) {
      if (gEvent.dwThreadId == tid) {
        Locked l;
        unlift(at);
        o.kind = Kind::Stepped;
        return o;
      }
      continueEvent(DBG_CONTINUE);
      continue;
    }
    if (code == EXCEPTION_BREAKPOINT) {
      BpRecord* user = nullptr;
      bool ours;
      {
        Locked l;
        ours = ourPatch(a);
        if (ours) {
          rewind(gEvent.dwThreadId, a);
          user = userBpAt(a);
        }
      }
      if (ours) {
        if (user) {
          Locked l;
          unlift(at);
          return stopped(ZQDBG_STOP_BREAKPOINT, user);
        }
        continueEvent(DBG_CONTINUE);  // another thread at an unlisted int3: it comes again
        continue;
      }
      if (foreignBreak(&o)) {
        Locked l;
        unlift(at);
        return o;
      }
      continueEvent(DBG_CONTINUE);
      continue;
    }
    Locked l;
    unlift(at);
    return stopped(ZQDBG_STOP_EXCEPTION);
  }
}

// Lets the program run from the event out (its thread first stepped off an int3 of ours) until a
// listed breakpoint, an unlisted one at `temps` that `accept` takes, an exception, a break or
// the end.
Outcome runUntil(std::vector<DWORD> temps, const Accept& accept, DWORD status, bool growing = false) {
  {
    Locked l;
    std::vector<DWORD> placed;
    for (DWORD a : temps)
      if (addPatch(a, false)) placed.push_back(a);
    temps.swap(placed);
  }
  if (growing) gGrowingTemps = &temps;
  auto done = [&](Outcome o) {
    gGrowingTemps = nullptr;
    Locked l;
    for (DWORD a : temps) dropPatch(a, false);
    return o;
  };
  if (gEventOut && status == DBG_CONTINUE) {
    CONTEXT c;
    bool onPatch = false;
    if (getContext(gEvent.dwThreadId, &c)) {
      Locked l;
      onPatch = ourPatch(c.Eip);
    }
    if (onPatch) {
      Outcome o = stepOne(gEvent.dwThreadId);
      if (o.kind != Kind::Stepped) return done(o);
    }
  }
  continueEvent(status);
  for (;;) {
    nextEvent();
    Outcome o;
    if (gEvent.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) return done(o);
    DWORD code = exceptionCode(), a = exceptionAddress(), tid = gEvent.dwThreadId;
    if (code == EXCEPTION_SINGLE_STEP) {  // a step of a thread that was given up
      continueEvent(DBG_CONTINUE);
      continue;
    }
    if (code != EXCEPTION_BREAKPOINT) return done(stopped(ZQDBG_STOP_EXCEPTION));
    bool ours;
    BpRecord* user = nullptr;
    {
      Locked l;
      ours = ourPatch(a);
      if (ours) {
        rewind(tid, a);
        user = userBpAt(a);
      }
    }
    if (!ours) {
      if (foreignBreak(&o)) return done(o);
      continueEvent(DBG_CONTINUE);
      continue;
    }
    if (user) return done(stopped(ZQDBG_STOP_BREAKPOINT, user));
    CONTEXT c;
    if (accept && std::find(temps.begin(), temps.end(), a) != temps.end() && getContext(tid, &c) && accept(tid, a, c)) {
      o.kind = Kind::TempHit;
      o.address = a;
      return done(o);
    }
    // Not this one: over the int3 and on.
    o = stepOne(tid);
    if (o.kind != Kind::Stepped) return done(o);
    continueEvent(DBG_CONTINUE);
  }
}

// The stop at an address a step reached: a listed breakpoint there counts as hit.
Outcome arrived(DWORD at) {
  Locked l;
  BpRecord* b = userBpAt(at);
  return b ? stopped(ZQDBG_STOP_BREAKPOINT, b) : stopped(ZQDBG_STOP_STEP);
}

// From code without records to the next line record that the thread (any thread: tid 0) reaches.
Outcome runToLine(DWORD tid) {
  std::vector<DWORD> lines;
  {
    Locked l;
    lines = allLineAddresses();
  }
  Outcome o = runUntil(lines, [tid](DWORD t, DWORD, const CONTEXT&) { return !tid || t == tid; }, DBG_CONTINUE, true);
  return o.kind == Kind::TempHit ? arrived(o.address) : o;
}

Outcome sourceStep(bool into) {
  DWORD tid = gEvent.dwThreadId;
  CONTEXT c;
  if (!getContext(tid, &c)) return stopped(ZQDBG_STOP_STEP);
  const ModuleSymbols* startModule;
  int startLine;
  DWORD frame = c.Ebp;
  {
    Locked l;
    Where w = whereIs(c.Eip);
    startModule = w.routine ? w.module : nullptr;
    startLine = w.line ? w.line->line : -1;
  }
  // Stopped outside the program's records (a break in the run-time library): on to the next line
  // any thread reaches.
  if (!startModule) return runToLine(0);
  for (int steps = 0; steps < kMaxSteps; steps++) {
    if (!getContext(tid, &c)) break;
    BYTE code[16];
    CallInfo call;
    bool intoCall = false;
    {
      Locked l;
      std::memset(code, 0, sizeof code);
      readProgram(c.Eip, code, sizeof code);
      call = decodeCall(code, registersOf(c), readWord, nullptr);
      intoCall = call.length && into && call.target && inRecordedCode(call.target);
    }
    if (call.length && !intoCall) {
      // Over the call: back in this frame after it, or a line record reached in this frame or an
      // outer one (into: any line record of the thread) when the callee never returns.
      DWORD ret = c.Eip + (DWORD)call.length, here = c.Ebp;
      std::vector<DWORD> temps;
      {
        Locked l;
        temps = allLineAddresses();
      }
      temps.push_back(ret);
      Outcome o = runUntil(
          temps,
          [=](DWORD t, DWORD a, const CONTEXT& k) {
            if (t != tid) return false;
            if (a == ret && k.Ebp == here) return true;
            bool line;
            {
              Locked l;
              const Where w = whereIs(a);
              line = w.module && w.module->isLineAddress(a);
            }
            return line && (into || k.Ebp >= here);
          },
          DBG_CONTINUE);
      if (o.kind != Kind::TempHit) return o;
      if (o.address != ret || !getContext(tid, &c) || c.Ebp != here) return arrived(o.address);
      {
        Locked l;
        Where w = whereIs(o.address);
        if (w.module && w.module->isLineAddress(o.address) && w.line && (w.line->line != startLine || w.module != startModule))
          return arrived(o.address);
      }
      continue;
    }
    Outcome o = stepOne(tid);
    if (o.kind != Kind::Stepped) return o;
    if (!getContext(tid, &c)) break;
    bool outside, reached = false;
    {
      Locked l;
      Where w = whereIs(c.Eip);
      outside = !w.routine;
      if (!outside && w.module->isLineAddress(c.Eip) && w.line)
        reached = w.module != startModule || w.line->line != startLine || c.Ebp != frame;
      reached = reached || userBpAt(c.Eip);  // a listed breakpoint on the way ends the step
    }
    if (outside) return runToLine(tid);
    if (reached) return arrived(c.Eip);
  }
  return stopped(ZQDBG_STOP_STEP);
}

// ---- stops ------------------------------------------------------------------------------------------

FrameList* walk(DWORD tid) {
  FrameList* list = new FrameList;
  CONTEXT c;
  if (!getContext(tid, &c)) return list;
  DWORD at = c.Eip, ebp = c.Ebp;
  for (int i = 0; i < kMaxFrames; i++) {
    FrameRecord* f = new FrameRecord;
    std::memset(&f->f, 0, sizeof f->f);
    f->f.address = at;
    f->f.frame = ebp;
    Where w = whereIs(at);
    if (w.module) f->module = w.module->name;
    if (w.routine) {
      f->routine = w.routine->name;
      f->f.offset = at - w.routine->start;
    }
    if (w.line) {
      f->file = w.module->source;
      f->f.line = w.line->line;
      f->f.column = w.line->column;
    }
    f->f.routine = f->routine.empty() ? NULL : &f->routine[0];
    f->f.module = f->module.empty() ? NULL : &f->module[0];
    f->f.file = f->file.empty() ? NULL : &f->file[0];
    if (!list->frames.empty()) list->frames.back()->f.next = &f->f;
    list->frames.push_back(f);
    if (!w.routine || outermost(w.routine)) break;
    DWORD ret = 0, callerEbp = 0;
    if (!callerOf(*w.routine, at, ebp, c.Esp, i == 0, &ret, &callerEbp)) break;
    // Each caller's frame lies above the one before it, within reach of the stack.
    if (callerEbp <= ebp || callerEbp - ebp > kMaxFrameGap || !ret) break;
    at = ret;
    ebp = callerEbp;
  }
  return list;
}

void sendWalk() {
  FrameList* list = walk(lib().stopTid);
  release(kReleaseFrames, lib().frames);
  lib().frames = list;
  post(WM_DBG_STACKFRAME, 0, list->frames.empty() ? 0 : reinterpret_cast<LPARAM>(&list->frames.front()->f));
}

void reportStop(const Outcome& o) {
  Locked l;
  lib().state = State::Stopped;
  lib().stopTid = gEvent.dwThreadId;
  lib().breakPending = false;
  CONTEXT c;
  DWORD eip = getContext(gEvent.dwThreadId, &c) ? c.Eip : exceptionAddress();
  StopRecord* s = new StopRecord;
  std::memset(&s->info, 0, sizeof s->info);
  s->info.threadId = gEvent.dwThreadId;
  s->info.exceptionCode = o.reason == ZQDBG_STOP_STEP ? EXCEPTION_SINGLE_STEP : exceptionCode();
  if (o.reason == ZQDBG_STOP_BREAKPOINT || o.reason == ZQDBG_STOP_BREAK) s->info.exceptionCode = EXCEPTION_BREAKPOINT;
  s->info.address = eip;
  Where w = whereIs(eip);
  if (w.line) {
    s->file = w.module->source;
    s->info.line = w.line->line;
    s->info.column = w.line->column;
  }
  s->info.file = s->file.empty() ? NULL : &s->file[0];
  if (outermost(w.routine)) s->info.flags |= ZQDBG_STOP_NOCALLER;
  if (o.bp) {
    o.bp->bp.hits++;
    o.bp->bp.flags |= ZQDBG_BP_CURRENT;
  }
  release(kReleaseStop, lib().lastStop);
  lib().lastStop = s;
  post(WM_DBG_STOPPED, (WPARAM)o.reason, reinterpret_cast<LPARAM>(&s->info));
  if (lib().walkWanted) sendWalk();
}

Command nextCommand() {
  for (;;) {
    {
      Locked l;
      if (!lib().commands.empty()) {
        Command c = lib().commands.front();
        lib().commands.pop_front();
        return c;
      }
    }
    WaitForSingleObject(lib().commandEvent, INFINITE);
  }
}

// The program ended: nothing of the session stays but the breakpoints, which wait for the next.
void endSession() {
  continueEvent(DBG_CONTINUE);
  Locked l;
  for (BpRecord* b : lib().bps) {
    b->inserted = 0;
    b->bp.flags &= ~ZQDBG_BP_CURRENT;
    if (b->byFile) b->bp.address = 0;
  }
  lib().patches.clear();
  for (ModuleSymbols* m : lib().modules) delete m;
  lib().modules.clear();
  lib().commands.clear();
  release(kReleaseStop, lib().lastStop);
  lib().lastStop = nullptr;
  release(kReleaseFrames, lib().frames);
  lib().frames = nullptr;
  CloseHandle(lib().pi.hThread);
  CloseHandle(lib().pi.hProcess);
  std::memset(&lib().pi, 0, sizeof lib().pi);
  lib().haveProcess = false;
  lib().state = State::Idle;
  lib().active = false;
  post(WM_DBG_ENDED, 0, 0);  // the last event of the session
}

DWORD WINAPI sessionThread(LPVOID) {
  STARTUPINFOA si;
  std::memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  std::string line = lib().commandLine;
  PROCESS_INFORMATION pi;
  std::memset(&pi, 0, sizeof pi);
  BOOL ok = CreateProcessA(NULL, &line[0], NULL, NULL, FALSE, DEBUG_ONLY_THIS_PROCESS, NULL,
                           lib().folder.empty() ? NULL : lib().folder.c_str(), &si, &pi);
  {
    Locked l;
    lib().startOk = ok;
    if (ok) {
      lib().pi = pi;
      lib().haveProcess = true;
      lib().state = State::Running;
    }
  }
  SetEvent(lib().startEvent);
  if (!ok) return 0;
  gEventOut = false;
  gLoaderBreakSeen = false;
  Outcome o = runUntil(std::vector<DWORD>(), nullptr, DBG_CONTINUE);
  while (o.kind != Kind::Ended) {
    reportStop(o);
    DWORD status = o.reason == ZQDBG_STOP_EXCEPTION ? DBG_EXCEPTION_NOT_HANDLED : DBG_CONTINUE;
    Command cmd = nextCommand();
    if (cmd.kind == Cmd::Stop) {
      // The caller ended the program: its end comes even with the event out.
      for (nextEvent(); gEvent.dwDebugEventCode != EXIT_PROCESS_DEBUG_EVENT; nextEvent()) continueEvent(DBG_CONTINUE);
      break;
    }
    {
      Locked l;
      for (BpRecord* b : lib().bps) b->bp.flags &= ~ZQDBG_BP_CURRENT;
      post(WM_DBG_RUNNING, 0, 0);
    }
    DWORD tid = gEvent.dwThreadId;
    switch (cmd.kind) {
      case Cmd::Go: o = runUntil(std::vector<DWORD>(), nullptr, status); break;
      case Cmd::StepInstruction:
        o = status == DBG_CONTINUE ? stepOne(tid) : runUntil(std::vector<DWORD>(), nullptr, status);
        if (o.kind == Kind::Stepped) o = stopped(ZQDBG_STOP_STEP);
        break;
      case Cmd::StepInto:
      case Cmd::StepOver:
        o = status == DBG_CONTINUE ? sourceStep(cmd.kind == Cmd::StepInto) : runUntil(std::vector<DWORD>(), nullptr, status);
        break;
      case Cmd::GoTo:
        o = runUntil(std::vector<DWORD>{cmd.address}, [](DWORD, DWORD, const CONTEXT&) { return true; }, status);
        if (o.kind == Kind::TempHit) o = stopped(ZQDBG_STOP_STEP);
        break;
      case Cmd::GoToReturn: {
        std::vector<DWORD> temps;
        {
          Locked l;
          temps = allLineAddresses();
        }
        temps.push_back(cmd.address);
        DWORD ret = cmd.address, caller = cmd.frame;
        o = runUntil(
            temps,
            [=](DWORD t, DWORD a, const CONTEXT& k) {
              if (t != tid) return false;
              return a == ret ? k.Ebp == caller : k.Ebp >= caller;
            },
            status);
        if (o.kind == Kind::TempHit) o = arrived(o.address);
        break;
      }
      case Cmd::Stop: break;
    }
  }
  endSession();
  return 0;
}

bool queue(Cmd kind, DWORD address = 0, DWORD frame = 0) {
  Locked l;
  if (!lib().active || lib().state != State::Stopped) return false;
  lib().state = State::Running;
  lib().commands.push_back(Command{kind, address, frame});
  SetEvent(lib().commandEvent);
  return true;
}

bool stoppedNow() { return lib().active && lib().state == State::Stopped && lib().haveProcess; }

// ---- breakpoint operations ---------------------------------------------------------------------

bool sameIdeFile(const std::string& a, const char* b) { return sameSourceFile(a, b); }

// An operation on the breakpoint found there (or none): toggling removes it, a restore sets the
// state it asks for, toggling the state flips it; a new breakpoint, enabled or not, is made by
// make (which announces it).
int breakpointOp(int op, BpRecord* there, Removal* removal, const std::function<void(bool on)>& make) {
  switch (op) {
    case ZQDBG_OP_RESTORE_DISABLED:
    case ZQDBG_OP_RESTORE_ENABLED:
    case ZQDBG_OP_TOGGLE: {
      bool on = op != ZQDBG_OP_RESTORE_DISABLED;
      if (there && op == ZQDBG_OP_TOGGLE) {
        unlist(there);
        removal->b = there;
        return 1;
      }
      if (there) {
        if (there->enabled() != on) {
          setEnabled(there, on);
          post(on ? WM_DBG_BPINSERTED2 : WM_DBG_BPDISABLED2, 0, reinterpret_cast<LPARAM>(&there->bp));
        }
        return 1;
      }
      make(on);
      return 1;
    }
    case ZQDBG_OP_TOGGLE_ENABLED:
      if (!there) return 0;
      setEnabled(there, !there->enabled());
      post(there->enabled() ? WM_DBG_BPINSERTED2 : WM_DBG_BPDISABLED2, 0, reinterpret_cast<LPARAM>(&there->bp));
      return 1;
  }
  return 0;
}

int byFileLineCol(int op, LPCSTR file, int line, int column, Removal* removal) {
  if (!file || !*file || line < 0 || column < 0) return 0;
  const LineRecord* code = lib().haveProcess ? resolveIn(file, line, column, nullptr) : nullptr;
  BpRecord* there = nullptr;
  for (BpRecord* b : lib().bps) {
    if (!b->byFile) continue;
    if ((sameIdeFile(b->file, file) && b->bp.line == line) || (code && b->bp.address == code->address)) {
      there = b;
      break;
    }
  }
  return breakpointOp(op, there, removal, [&](bool on) {
    BpRecord* b = newBp(on);
    b->byFile = true;
    b->file = file;
    b->bp.line = line;
    b->bp.column = column;
    b->sync();
    post(on ? WM_DBG_BPINSERTED : WM_DBG_BPDISABLED, 0, reinterpret_cast<LPARAM>(&b->bp));
    resolveBp(b, false);
  });
}

int byAddress(int op, DWORD address, Removal* removal) {
  if (!address) return 0;
  BpRecord* there = nullptr;
  for (BpRecord* b : lib().bps)
    if (b->bp.address == address) {
      there = b;
      break;
    }
  return breakpointOp(op, there, removal, [&](bool on) {
    BpRecord* b = newBp(on);
    b->bp.address = address;
    describe(b);
    apply(b);
    post(on ? WM_DBG_BPINSERTED : WM_DBG_BPDISABLED, 0, reinterpret_cast<LPARAM>(&b->bp));
  });
}

}  // namespace
}  // namespace zqdbg

using namespace zqdbg;

extern "C" {

ZQDBG_API int WINAPI ZqDebuggerInit(HWND window, HINSTANCE instance) {
  Locked l;
  lib().window = window;
  lib().windowThread = GetCurrentThreadId();
  if (!lib().sink) {
    WNDCLASSA wc;
    std::memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = sinkProc;
    wc.hInstance = instance;
    wc.lpszClassName = kSinkClass;
    RegisterClassA(&wc);
    lib().sinkInstance = instance;
    lib().sink = CreateWindowExA(0, kSinkClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, instance, NULL);
  }
  return 1;
}

ZQDBG_API int WINAPI ZqDebuggerDebugStart(LPCSTR commandLine, LPCSTR folder, void* moduleNextFree) {
  (void)moduleNextFree;  // the program's modules are known from its own events
  if (!commandLine || !*commandLine) return 0;
  HANDLE previous;
  {
    Locked l;
    if (lib().active) return 0;
    previous = lib().thread;
    lib().thread = NULL;
  }
  if (previous) {
    WaitForSingleObject(previous, INFINITE);  // a session that ended: its thread is done
    CloseHandle(previous);
  }
  Locked l;
  if (!lib().commandEvent) lib().commandEvent = CreateEventA(NULL, FALSE, FALSE, NULL);
  if (!lib().startEvent) lib().startEvent = CreateEventA(NULL, FALSE, FALSE, NULL);
  if (!lib().commandEvent || !lib().startEvent) return 0;
  lib().commandLine = commandLine;
  lib().folder = folder ? folder : "";
  lib().commands.clear();
  lib().breakPending = false;
  lib().startOk = FALSE;
  ResetEvent(lib().startEvent);
  lib().active = true;
  DWORD id;
  lib().thread = CreateThread(NULL, 0, sessionThread, NULL, 0, &id);
  if (!lib().thread) {
    lib().active = false;
    return 0;
  }
  LeaveCriticalSection(&lib().lock);
  WaitForSingleObject(lib().startEvent, INFINITE);
  EnterCriticalSection(&lib().lock);
  if (!lib().startOk) {
    lib().active = false;
    return 0;
  }
  return 1;
}

ZQDBG_API int WINAPI ZqDebuggerDebugStop(void) {
  HANDLE thread;
  {
    Locked l;
    if (!lib().active || !lib().haveProcess) return 0;
    TerminateProcess(lib().pi.hProcess, 1);
    // Stopped or about to stop, the session's thread takes this instead of a command; running,
    // it sees the end first.
    lib().state = State::Running;
    lib().commands.push_back(Command{Cmd::Stop, 0, 0});
    SetEvent(lib().commandEvent);
    thread = lib().thread;
  }
  // Once the session's thread is done the program is gone and WM_DBG_ENDED is posted.
  WaitForSingleObject(thread, INFINITE);
  return 1;
}

ZQDBG_API int WINAPI ZqDebuggerDebugGo(void) { return queue(Cmd::Go) ? 1 : 0; }
ZQDBG_API int WINAPI ZqDebuggerDebugStepOver(void) { return queue(Cmd::StepOver) ? 1 : 0; }
ZQDBG_API int WINAPI ZqDebuggerDebugStepIn(int oneInstruction) {
  return queue(oneInstruction ? Cmd::StepInstruction : Cmd::StepInto) ? 1 : 0;
}
ZQDBG_API int WINAPI ZqDebuggerDebugGoTo(DWORD address) { return address && queue(Cmd::GoTo, address) ? 1 : 0; }

ZQDBG_API int WINAPI ZqDebuggerDebugGoToReturn(void) {
  DWORD ret = 0, caller = 0;
  {
    Locked l;
    if (!stoppedNow()) return 0;
    CONTEXT c;
    if (!getContext(lib().stopTid, &c)) return 0;
    Where w = whereIs(c.Eip);
    if (outermost(w.routine)) return 0;
    if (!callerOf(*w.routine, c.Eip, c.Ebp, c.Esp, true, &ret, &caller) || !ret) return 0;
  }
  return queue(Cmd::GoToReturn, ret, caller) ? 1 : 0;
}

ZQDBG_API int WINAPI ZqDebuggerBreakExecution(void) {
  Locked l;
  if (!lib().active || lib().state != State::Running || !lib().haveProcess) return 0;
  lib().breakPending = true;
  if (!DebugBreakProcess(lib().pi.hProcess)) {
    lib().breakPending = false;
    return 0;
  }
  return 1;
}

ZQDBG_API int WINAPI ZqDebuggerBreakpointModify(int operation, Breakpoint* bp) {
  Removal removal;
  int result = 0;
  {
    Locked l;
    BpRecord* b = recordOf(bp);
    if (!b) return 0;
    switch (operation) {
      case ZQDBG_MOD_REMOVE:
        unlist(b);
        removal.b = b;
        result = 1;
        break;
      case ZQDBG_MOD_DISABLE:
      case ZQDBG_MOD_ENABLE:
      case ZQDBG_MOD_TOGGLE: {
        bool on = operation == ZQDBG_MOD_ENABLE || (operation == ZQDBG_MOD_TOGGLE && !b->enabled());
        if (on != b->enabled()) {
          setEnabled(b, on);
          post(on ? WM_DBG_BPINSERTED2 : WM_DBG_BPDISABLED2, 0, reinterpret_cast<LPARAM>(&b->bp));
        }
        result = 1;
        break;
      }
    }
  }
  removal.announce();
  return result;
}

ZQDBG_API int WINAPI ZqDebuggerBreakpointByAddress(int operation, DWORD address) {
  Removal removal;
  int result;
  {
    Locked l;
    result = byAddress(operation, address, &removal);
  }
  removal.announce();
  return result;
}

ZQDBG_API int WINAPI ZqDebuggerBreakpointByFileLineCol(int operation, LPCSTR file, int line, int column) {
  Removal removal;
  int result;
  {
    Locked l;
    result = byFileLineCol(operation, file, line, column, &removal);
  }
  removal.announce();
  return result;
}

ZQDBG_API int WINAPI ZqDebuggerBreakpointByDllOffset(DWORD, DWORD, DWORD) { return 0; }

ZQDBG_API Breakpoint* WINAPI ZqDebuggerGetBreakpointsList(void) {
  Locked l;
  return lib().bps.empty() ? NULL : &lib().bps.front()->bp;
}

ZQDBG_API int WINAPI ZqDebuggerReadMemory(DWORD address, void* buffer, DWORD size, DWORD* count) {
  if (count) *count = 0;
  if (!buffer || !size) return 0;
  Locked l;
  if (!lib().haveProcess || !readProgram(address, buffer, size)) return 0;
  if (count) *count = size;
  return 1;
}

ZQDBG_API int WINAPI ZqDebuggerWriteMemory(DWORD address, const void* buffer, DWORD size, DWORD* count) {
  if (count) *count = 0;
  if (!buffer || !size) return 0;
  Locked l;
  if (!lib().haveProcess) return 0;
  // Under an int3 of ours the saved byte takes the new value and the int3 stays.
  std::vector<BYTE> bytes(static_cast<const BYTE*>(buffer), static_cast<const BYTE*>(buffer) + size);
  for (auto it = lib().patches.lower_bound(address); it != lib().patches.end() && it->first - address < size; ++it)
    if (it->second.user + it->second.temp > 0 && !it->second.lifted) bytes[it->first - address] = 0xCC;
  SIZE_T put = 0;
  writeRaw(address, bytes.data(), size, &put);
  for (auto it = lib().patches.lower_bound(address); it != lib().patches.end() && it->first - address < put; ++it)
    it->second.saved = static_cast<const BYTE*>(buffer)[it->first - address];
  if (count) *count = (DWORD)put;
  return put == size ? 1 : 0;
}

ZQDBG_API int WINAPI ZqDebuggerReadRegisters(CONTEXT* context) {
  if (!context) return 0;
  Locked l;
  if (!stoppedNow()) return 0;
  return threadContext(lib().stopTid, context, false) ? 1 : 0;
}

ZQDBG_API int WINAPI ZqDebuggerWriteRegisters(CONTEXT* context) {
  if (!context) return 0;
  Locked l;
  if (!stoppedNow()) return 0;
  return threadContext(lib().stopTid, context, true) ? 1 : 0;
}

ZQDBG_API int WINAPI ZqDebuggerStackWalk(int send) {
  Locked l;
  lib().walkWanted = send != 0;
  if (send && stoppedNow()) sendWalk();
  return 1;
}

ZQDBG_API int WINAPI ZqDebuggerSymbolsQueryAddressByFileLineCol(LPCSTR file, int line, int column, DWORD* address) {
  if (address) *address = 0;
  if (!file || !address) return 0;
  Locked l;
  for (const ModuleSymbols* m : lib().modules) {
    if (m->source.empty() || !sameSourceFile(m->source, file)) continue;
    if (line == 0 && column == 0) {
      if (DWORD first = m->firstCode()) {
        *address = first;
        return 1;
      }
      continue;
    }
    const LineRecord* r = m->resolve(line, column);
    if (r && r->line == line) {
      *address = r->address;
      return 1;
    }
  }
  return 0;
}

// The records describe no variables: there is nothing to tell of a word in the source.
ZQDBG_API int WINAPI ZqDebuggerSymbolsQueryVarByFileLineCol(LPCSTR, LPCSTR, int, int, LPSTR text, int size) {
  if (text && size > 0) text[0] = 0;
  return 0;
}

}  // extern "C"
