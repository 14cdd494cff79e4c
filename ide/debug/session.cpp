// The debug session: binding the debugger library, starting a session for a standalone query,
// the library's events turned into command states, progress texts and window updates, the Debug
// menu's commands and the debugger's sections of project.ini.
#include "debug.h"

#include <cstring>
#include <string>

#include "ide.h"

// Binds the debugger library's entry points into gDebug.lib and drives one debug session at a time
// through them. Commands call the library and switch menu states at once, while the start, each
// stop and the end take effect when the library's window messages reach debugHandleEvent. gPhase
// decides which of those messages count, and the states of the Stop and Go commands answer whether
// a session is active or stopped. A library has to be bound before debugSessionStart, and the
// views open at one session's end are remembered in gDebug.viewBits for the next start.
DebugSession gDebug;

namespace {

const int kOff = 0, kOn = 4;
// These commands make sense while the program is halted. debugIsStopped reads the Go entry, so
// switching this group also changes what data tips see. Break belongs to neither group because it
// is switched the opposite way.
const int kStepGroup[] = {IDC_DBG_STEPINTO, IDC_DBG_STEPOVER, IDC_DBG_STEPOUT, IDC_DBG_RUNTOCURSOR, IDC_DBG_GO};
// Available from WM_DBG_STARTED to WM_DBG_ENDED. debugIsSessionActive reads the Stop entry, so
// code that depends on an active session must run after this group is switched.
const int kSessionGroup[] = {IDC_DBG_STOP,      IDC_DBG_REGISTERS, IDC_DBG_MEMORY,
                             IDC_DBG_CALLSTACK, IDC_DBG_VARIABLES, IDC_DBG_DISASSEMBLY};
const int kInfoToggle = 40047, kMessagesToggle = 40048;

// Where the session is: the events of a session are taken only between its start and its end,
// so that nothing the library still had queued acts on an ended session.
enum class Phase { None, Starting, Running, Stopped };
// DebugStart takes None to Starting, WM_DBG_STARTED leads to Running, stops and runs alternate
// between Stopped and Running, and WM_DBG_ENDED or an unload returns to None.
Phase gPhase = Phase::None;
std::string gStatus;  // the text the progress field was last given

// The module table's next-free entry, as the library is given its address at a session start.
ModuleTableEntry* gModuleNextFree;

bool enabled(int command) {
  int s = ideGetCommandState(command);
  // The sign is tested first because a negative state such as -1 has all its bits set and would
  // otherwise pass as enabled.
  return s > 0 && (s & IDE_STATE_ENABLED);
}
void setGroup(const int* commands, size_t count, int state) {
  for (size_t i = 0; i < count; i++) ideSetCommandState(commands[i], state);
}
void setStepGroup(int state) { setGroup(kStepGroup, sizeof kStepGroup / sizeof *kStepGroup, state); }
void setSessionGroup(int state) { setGroup(kSessionGroup, sizeof kSessionGroup / sizeof *kSessionGroup, state); }

void startRunning() {
  // WM_DBG_RUNNING may follow a start that already began the activity; a second handle would
  // overwrite the first, which could then not be stopped.
  if (gDebug.runningActivity) return;
  gDebug.runningActivity = IDEMsgBarberPoleStart("Running...");
  gStatus = "Running...";
}

void endActivity(HANDLE* activity, LPCSTR text) {
  IDEMsgBarberPoleStop(*activity, text);
  *activity = NULL;
  // A std::string must not be assigned a null pointer, so a missing text becomes an empty status.
  gStatus = text ? text : "";
}

bool isListing(EdiDoc* doc) { return doc && doc == debugListingEditor(); }

// Before a step or run: the program runs again.
void beforeRun() {
  // Callers do this before asking the library to run, so that the erasing applies to the old stop
  // and not to one reported afterwards.
  setStepGroup(kOff);
  ideSetCommandState(IDC_DBG_BREAK, kOn);
  debugEraseStop();
}

int WINAPI waitCursor(EdiDoc*, int, int) {
  SetCursor(LoadCursorA(NULL, IDC_WAIT));
  return 1;
}

// Resetting each entry clears its buffer pointer too, so calling this again frees nothing twice.
void freeCache() {
  for (DebugCacheEntry& e : gDebug.cache) {
    if (e.buffer) HeapFree(GetProcessHeap(), 0, e.buffer);
    e = DebugCacheEntry{};
  }
  gDebug.cacheAge = 0;
}

template <typename T>
bool bindOne(HMODULE module, LPCSTR name, T* slot) {
  *slot = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return *slot != nullptr;
}

// The number after @ is the stdcall argument size in bytes on 32-bit Windows:
// BreakpointByFileLineCol takes four 4-byte arguments, hence @16. The chain ends at the first name
// not found, leaving the later slots null.
bool bindAll(HMODULE module, DebugLibrary* l) {
  return bindOne(module, "_ZqDebuggerInit@8", &l->Init) && bindOne(module, "_ZqDebuggerDebugStart@12", &l->DebugStart) &&
         bindOne(module, "_ZqDebuggerDebugStop@0", &l->DebugStop) &&
         bindOne(module, "_ZqDebuggerDebugStepOver@0", &l->DebugStepOver) &&
         bindOne(module, "_ZqDebuggerDebugGo@0", &l->DebugGo) &&
         bindOne(module, "_ZqDebuggerBreakExecution@0", &l->BreakExecution) &&
         bindOne(module, "_ZqDebuggerBreakpointModify@8", &l->BreakpointModify) &&
         bindOne(module, "_ZqDebuggerBreakpointByAddress@8", &l->BreakpointByAddress) &&
         bindOne(module, "_ZqDebuggerBreakpointByFileLineCol@16", &l->BreakpointByFileLineCol) &&
         bindOne(module, "_ZqDebuggerBreakpointByDllOffset@12", &l->BreakpointByDllOffset) &&
         bindOne(module, "_ZqDebuggerGetBreakpointsList@0", &l->GetBreakpointsList) &&
         bindOne(module, "_ZqDebuggerDebugStepIn@4", &l->DebugStepIn) &&
         bindOne(module, "_ZqDebuggerDebugGoTo@4", &l->DebugGoTo) &&
         bindOne(module, "_ZqDebuggerDebugGoToReturn@0", &l->DebugGoToReturn) &&
         bindOne(module, "_ZqDebuggerReadMemory@16", &l->ReadMemory) &&
         bindOne(module, "_ZqDebuggerWriteMemory@16", &l->WriteMemory) &&
         bindOne(module, "_ZqDebuggerReadRegisters@4", &l->ReadRegisters) &&
         bindOne(module, "_ZqDebuggerWriteRegisters@4", &l->WriteRegisters) &&
         bindOne(module, "_ZqDebuggerStackWalk@4", &l->StackWalk) &&
         bindOne(module, "_ZqDebuggerSymbolsQueryAddressByFileLineCol@16", &l->SymbolsQueryAddressByFileLineCol) &&
         bindOne(module, "_ZqDebuggerSymbolsQueryVarByFileLineCol@24", &l->SymbolsQueryVarByFileLineCol);
}

// Checks a table handed in by a caller, for which no names are looked up. An entry point added to
// bindAll has to be added here as well, or debugBindLibrary would accept a table without it.
bool complete(const DebugLibrary* l) {
  return l->Init && l->DebugStart && l->DebugStop && l->DebugStepOver && l->DebugGo && l->BreakExecution &&
         l->BreakpointModify && l->BreakpointByAddress && l->BreakpointByFileLineCol && l->BreakpointByDllOffset &&
         l->GetBreakpointsList && l->DebugStepIn && l->DebugGoTo && l->DebugGoToReturn && l->ReadMemory &&
         l->WriteMemory && l->ReadRegisters && l->WriteRegisters && l->StackWalk &&
         l->SymbolsQueryAddressByFileLineCol && l->SymbolsQueryVarByFileLineCol;
}

void unbound() {
  freeCache();
  // The handle is kept aside because clearing gDebug.lib wipes it. The module is freed last, when
  // no entry point in gDebug.lib refers to its code any more.
  HMODULE module = gDebug.lib.module;
  gDebug.lib = DebugLibrary{};
  gDebug.debugFlags &= ~DBG_FLAG_BOUND;
  debugSetInfoFiles(0);
  if (module) FreeLibrary(module);
}

// The rest of a binding once the entry points are known and Init accepted: the cache buffers.
int finishBinding() {
  // Entries are overwritten without being freed, so an earlier binding must have been undone
  // first; both callers unload a bound library before they get here.
  for (DebugCacheEntry& e : gDebug.cache) {
    e = DebugCacheEntry{};
    e.buffer = (BYTE*)HeapAlloc(GetProcessHeap(), 0, DBG_CACHE_BYTES);
    if (!e.buffer) {
      // Releases the buffers already allocated and the module as well, which is why callers store
      // gDebug.lib before calling this.
      unbound();
      return 0;
    }
  }
  gDebug.cacheAge = 0;
  // The flag is set after the last buffer is allocated, so debugIsAvailable also means that the
  // whole cache can be used.
  gDebug.debugFlags |= DBG_FLAG_BOUND;
  gPhase = Phase::None;
  debugSetInfoFiles(1);  // the build writes the modules' ".zqdbg" files
  ideSetCommandState(IDC_DBG_BPTOGGLE, kOn);
  return 1;
}

// A view command: the window's flag and the window.
int showWindow(DWORD flag, int (*show)(void)) {
  if (!debugIsAvailable()) return 0;
  gDebug.debugFlags |= flag;
  show();
  // Stack walking is requested once the window is open, because onStackFrames switches it off
  // again when it finds no window to fill.
  if (flag == DBG_FLAG_CALLSTACK) gDebug.lib.StackWalk(1);
  return 1;
}

void printMoved(const Breakpoint* bp, const DebugSourcePos* old) {
  if (!bp || !bp->file || !old) return;
  MsgPrintfPane(MSG_PANE_DEBUG,
                "\n\t File \"%s\":  Adjusted breakpoint from line:%d, column: %d to line:%d, column: %d",
                old->file ? old->file : bp->file, old->line + 1, old->column + 1, bp->line + 1, bp->column + 1);
}

// ---- the events ---------------------------------------------------------------------------------
void onSessionStarted() {
  // Comes before debugHookEditor, which installs the session's mouse cursor only if
  // debugIsSessionActive finds Stop enabled. The hook then sets Disassembly again according to
  // whether the active file has code.
  setSessionGroup(kOn);
  ideSetCommandState(IDC_DBG_BREAK, kOn);  // the program runs (the build's rules left it off meanwhile)
  debugHookEditor(ideGetActiveEditor());
  endActivity(&gDebug.startingActivity, "Debug Session");
  startRunning();
  gPhase = Phase::Running;
}

void onRunning() {
  ideSetCommandState(IDC_DBG_BREAK, kOn);
  startRunning();
  gPhase = Phase::Running;
}

// The user who set the breakpoint or asked for the step works on in the IDE at the stop: its main
// window comes to the foreground with the keys, unless a window of the IDE (a debug window) has
// them already.  The program's console, or any other program, may have taken them meanwhile.
void bringIdeForward() {
  if (!gIdeMainWindow || !IsWindowVisible(gIdeMainWindow)) return;
  HWND front = GetForegroundWindow();
  // GA_ROOTOWNER follows the chain of owners, so a popup owned by the main window counts as the
  // IDE and keeps the keys.
  if (front && GetAncestor(front, GA_ROOTOWNER) == gIdeMainWindow) return;
  SetForegroundWindow(gIdeMainWindow);
}

void onStopped(WPARAM reason, DebugStopInfo* stop) {
  if (!stop) return;
  gPhase = Phase::Stopped;
  stop->flags |= ZQDBG_BP_CURRENT;
  // The stop is copied into gDebug before anything is shown, since paintGlyphs draws the execution
  // glyph from these fields at later paints, long after this event. Without a file name, only the
  // address locates the stop, in the listing.
  gDebug.stopHasFile = stop->file != nullptr && stop->file[0] != 0;
  lstrcpynA(gDebug.stopFile, gDebug.stopHasFile ? stop->file : "", MAX_PATH);
  gDebug.stopLine = stop->line;
  gDebug.stopColumn = stop->column;
  gDebug.stopAddress = stop->address;
  // A refresh that fails drops the window's flag, so later stops skip that window until its
  // command opens it again.
  if ((gDebug.debugFlags & DBG_FLAG_REGISTERS) && !regRefresh()) gDebug.debugFlags &= ~DBG_FLAG_REGISTERS;
  if ((gDebug.debugFlags & DBG_FLAG_MEMORY) && !memRefresh()) gDebug.debugFlags &= ~DBG_FLAG_MEMORY;
  if ((gDebug.debugFlags & DBG_FLAG_BREAKPOINTS) && !bpWindowRefresh()) gDebug.debugFlags &= ~DBG_FLAG_BREAKPOINTS;
  debugShowStop(stop);
  bringIdeForward();
  setStepGroup(kOn);
  ideSetCommandState(IDC_DBG_BREAK, kOff);
  // Has to follow setStepGroup(kOn), which would enable Step Out again.
  if (stop->flags & ZQDBG_STOP_NOCALLER) ideSetCommandState(IDC_DBG_STEPOUT, kOff);
  LPCSTR text = reason == ZQDBG_STOP_BREAKPOINT ? "Breakpoint Hit"
                : reason == ZQDBG_STOP_INT3     ? "Embedded INT3 Hit"
                : reason == ZQDBG_STOP_EXCEPTION ? "Exception"
                                                 : "Break";
  // After an exception the whole group goes off, Go included, so debugIsStopped answers 0 although
  // gPhase is Stopped. Stop remains available.
  if (reason == ZQDBG_STOP_EXCEPTION) setStepGroup(kOff);
  endActivity(&gDebug.runningActivity, text);
}

void onStackFrames(const DebugStackFrame* first) {
  if (!(gDebug.debugFlags & DBG_FLAG_CALLSTACK)) return;
  // When the window is gone or does not take the frames, the library is told to stop walking the
  // stack, undoing the StackWalk(1) of showWindow.
  if (stackWindow() && stackFill(first)) return;
  gDebug.debugFlags &= ~DBG_FLAG_CALLSTACK;
  gDebug.lib.StackWalk(0);
}

void onSessionEnded() {
  // Done first so that debugHookEditor below sees no active session and removes the mouse cursor
  // callback.
  setSessionGroup(kOff);
  setStepGroup(kOff);
  debugEraseStop();
  ideSetCommandState(IDC_DBG_BREAK, kOff);
  gPhase = Phase::None;
  ideOnQueryDone();
  debugHookEditor(ideGetActiveEditor());
  // Still set when the session ends before WM_DBG_STARTED was handled.
  if (gDebug.startingActivity) endActivity(&gDebug.startingActivity, "");
  endActivity(&gDebug.runningActivity, "");
  // The open windows are noted before they are destroyed below. The Variables window has no bit
  // here, so the next session does not reopen it.
  DWORD bits = 0;
  if (regWindow()) bits |= DBG_VIEW_REGISTERS;
  if (stackWindow()) bits |= DBG_VIEW_CALLSTACK;
  if (memWindow()) bits |= DBG_VIEW_MEMORY;
  if (bpWindow()) bits |= DBG_VIEW_BREAKPOINTS;
  // Both states are read before any toggle is sent. If a pane was shown at the start (5) and the
  // user hid it, its NO bit is recorded, the toggle brings it back now, and the next start hides
  // it again.
  int info = ideGetCommandState(kInfoToggle), messages = ideGetCommandState(kMessagesToggle);
  if (info != 5) bits |= DBG_VIEW_NOINFO;
  if (messages != 5) bits |= DBG_VIEW_NOMESSAGES;
  gDebug.viewBits = bits;
  // The panes as they were when the session started.
  if (gIdeMainWindow) {
    if (info != gDebug.infoToggleState) SendMessageA(gIdeMainWindow, WM_COMMAND, kInfoToggle, 0);
    if (messages != gDebug.messagesToggleState) SendMessageA(gIdeMainWindow, WM_COMMAND, kMessagesToggle, 0);
  }
  regStackDestroy();
  memDestroy();
  // The Breakpoints flag is left alone because that window is not destroyed with the session.
  gDebug.debugFlags &= ~(DBG_FLAG_REGISTERS | DBG_FLAG_MEMORY | DBG_FLAG_CALLSTACK | DBG_FLAG_VARIABLES);
}

// ---- the commands -------------------------------------------------------------------------------
int stepInto() {
  EdiDoc* active = ideGetActiveEditor();
  if (!active) return 0;
  beforeRun();
  gDebug.lib.DebugStepIn(isListing(active) ? 1 : 0);
  return 1;
}

// Step Over in the listing steps over the instruction of the stop: the one on the stop's line,
// wherever the caret was moved meanwhile.
int stepOver() {
  EdiDoc* active = ideGetActiveEditor();
  DWORD target = 0;
  if (isListing(active)) {
    // A listing moved elsewhere meanwhile shows the stop's code again first.
    EdiDoc* listing = active;
    int line = debugListingLine(listing, gDebug.stopAddress);
    if (line < 0 && (listing = debugShowAddress(gDebug.stopAddress)) != nullptr)
      line = debugListingLine(listing, gDebug.stopAddress);
    DWORD address = 0, length = 0;
    // The next instruction starts where this one's bytes end: a stop at 00401000h with ten hex
    // digits, five bytes, gives 00401005h. A length of 0, from digits that do not pair up, leaves
    // target at 0 and the library's own step over is used.
    if (line >= 0 && debugListingLineAddress(listing, line, &address, &length) && length) target = address + length;
  }
  beforeRun();
  if (target)
    gDebug.lib.DebugGoTo(target);
  else
    gDebug.lib.DebugStepOver();
  return 1;
}

int stepOut() {
  beforeRun();
  // On a refusal the program is still halted, so the command states set by beforeRun are turned
  // back.
  if (gDebug.lib.DebugGoToReturn()) return 1;
  setStepGroup(kOn);
  ideSetCommandState(IDC_DBG_BREAK, kOff);
  return 0;
}

int runToCursor() {
  // Resolved before beforeRun, so a caret on a line without code leaves the menu and the shown
  // stop as they were.
  DWORD address = debugCaretAddress();
  if (!address) return 0;
  beforeRun();
  gDebug.lib.DebugGoTo(address);
  return 1;
}

int showDisassembly() {
  EdiDoc* active = ideGetActiveEditor();
  if (!active || !active->fileName[0]) return 0;
  DWORD address = 0;
  if (gDebug.lib.SymbolsQueryAddressByFileLineCol(active->fileName, 0, 0, &address) != 1 || !address) return 0;
  EdiDoc* listing = debugShowAddress(address);
  if (!listing) return 0;
  int line = debugListingLine(listing, gDebug.stopAddress);
  // The listing starts from the file's code and may not contain the stop; it is scrolled there
  // only if it does.
  if (line >= 0) EdiShowLine(listing, line);
  return 1;
}

}  // namespace

// ---- binding ------------------------------------------------------------------------------------
int debugLoadLibraryNamed(LPCSTR name) {
  // The old library goes first, even if the new one then fails to load, so a failure leaves none
  // bound.
  if (debugIsAvailable()) debugUnloadLibrary();
  HMODULE module = LoadLibraryA(name);
  if (!module) return 0;
  DebugLibrary lib{};
  lib.module = module;
  // Every entry point is bound before the library is told about the window, so that a library
  // that lacks one is never started.
  if (!bindAll(module, &lib) || !lib.Init(gIdeMainWindow, gIdeInstance)) {
    FreeLibrary(module);
    gDebug.debugFlags &= ~DBG_FLAG_BOUND;
    return 0;
  }
  gDebug.lib = lib;
  return finishBinding();
}

int debugLoadLibrary(void) { return debugLoadLibraryNamed("ZqDebugger"); }

int debugBindLibrary(const DebugLibrary* lib) {
  if (debugIsAvailable()) debugUnloadLibrary();
  // The caller's table is copied after Init accepts it. If it carries a module handle, unbound
  // will free that module.
  if (!lib || !complete(lib) || !lib->Init(gIdeMainWindow, gIdeInstance)) return 0;
  gDebug.lib = *lib;
  return finishBinding();
}

void debugUnloadLibrary(void) {
  if (!debugIsAvailable() && !gDebug.lib.module) return;
  unbound();
  gPhase = Phase::None;
}

int debugIsAvailable(void) { return (gDebug.debugFlags & DBG_FLAG_BOUND) != 0; }

int debugIsSessionActive(void) { return debugIsAvailable() && enabled(IDC_DBG_STOP); }

int debugIsStopped(void) { return debugIsSessionActive() && enabled(IDC_DBG_GO); }

// The pointer refers to gStatus itself and is good only until the next activity starts or ends.
LPCSTR debugStatusText(void) { return gStatus.c_str(); }

// ---- the session --------------------------------------------------------------------------------
int debugSessionStart(LPCSTR commandLine, LPCSTR folder) {
  if (!debugIsAvailable() || gPhase != Phase::None) return 0;
  // Points just past the used entries: with three modules, at moduleTable[3]. The variable has
  // file scope, so the address given to the library outlives this call.
  gModuleNextFree = moduleTable + moduleTableCount();
  if (!gDebug.lib.DebugStart(commandLine, folder, &gModuleNextFree)) return 0;
  // Set once DebugStart has accepted, so a refusal returns with nothing to undo.
  gPhase = Phase::Starting;
  gDebug.startingActivity = IDEMsgBarberPoleStart("Starting debug session...");
  gStatus = "Starting debug session...";
  // Cached bytes belong to the previous program, and the same addresses may hold other code now.
  // The buffers themselves are kept.
  debugCacheEmpty();
  // Shows the wait cursor over this editor during the start; debugHookEditor replaces the callback
  // on the active editor once the session has started.
  if (EdiDoc* active = ideGetActiveEditor()) EdiRegisterSetCursorCallback(active, &waitCursor);
  setStepGroup(kOff);
  ideSetCommandState(IDC_DBG_BREAK, kOn);
  debugEraseStop();
  IDEMsgShowWindow(MSG_PANE_DEBUG);

  DWORD bits = gDebug.viewBits;
  if (bits & DBG_VIEW_CALLSTACK) showWindow(DBG_FLAG_CALLSTACK, &debugShowCallStack);
  if (bits & DBG_VIEW_REGISTERS) showWindow(DBG_FLAG_REGISTERS, &debugShowRegisters);
  if (bits & DBG_VIEW_MEMORY) showWindow(DBG_FLAG_MEMORY, &debugShowMemory);
  if (bits & DBG_VIEW_BREAKPOINTS) showWindow(DBG_FLAG_BREAKPOINTS, &debugShowBreakpoints);

  // Recorded before the toggles below, so that onSessionEnded restores the panes as the user had
  // them and not as the session hid them.
  gDebug.infoToggleState = ideGetCommandState(kInfoToggle);
  gDebug.messagesToggleState = ideGetCommandState(kMessagesToggle);
  // A pane hidden in the last session is hidden again (a toggle only while it is shown).
  if (gIdeMainWindow) {
    if ((bits & DBG_VIEW_NOINFO) && gDebug.infoToggleState == 5)
      SendMessageA(gIdeMainWindow, WM_COMMAND, kInfoToggle, 0);
    if ((bits & DBG_VIEW_NOMESSAGES) && gDebug.messagesToggleState == 5)
      SendMessageA(gIdeMainWindow, WM_COMMAND, kMessagesToggle, 0);
  }
  return 1;
}

int debugHandleEvent(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  // Relies on the debugger's messages having consecutive numbers from WM_DBG_STARTED to
  // WM_DBG_RUNNING. Within that range the answer is 1 even when the event is ignored, so the
  // caller can treat it as handled.
  if (message < WM_DBG_STARTED || message > WM_DBG_RUNNING) return 0;
  if (!debugIsAvailable()) return 1;
  Breakpoint* bp = (Breakpoint*)lParam;
  switch (message) {
    case WM_DBG_STARTED:
      if (gPhase == Phase::Starting) onSessionStarted();
      return 1;
    case WM_DBG_RUNNING:
      // Not accepted while Starting: WM_DBG_STARTED has to come first, as it enables the session's
      // commands.
      if (gPhase == Phase::Running || gPhase == Phase::Stopped) onRunning();
      return 1;
    case WM_DBG_STOPPED:
      if (gPhase != Phase::None) onStopped(wParam, (DebugStopInfo*)lParam);
      return 1;
    case WM_DBG_ENDED:
      if (gPhase != Phase::None) onSessionEnded();
      return 1;
    case WM_DBG_STACKFRAME:
      if (gPhase != Phase::None) onStackFrames((const DebugStackFrame*)lParam);
      return 1;
    // Breakpoint events do not look at gPhase, since breakpoints can be set and changed without a
    // session.
    case WM_DBG_BPINSERTED:
    case WM_DBG_BPINSERTED2:
    case WM_DBG_BPDISABLED:
    case WM_DBG_BPDISABLED2:
      if (!bp) return 1;
      debugMarkBreakpoint(bp, nullptr, 0);
      bpWindowUpdate(bp);
      return 1;
    case WM_DBG_BPREMOVED:
      // The record is freed once this returns: nothing may keep it.
      if (!bp) return 1;
      // The 1 makes debugMarkBreakpoint hide this record from the painter while the glyph's place
      // is repainted; the library may still list it.
      debugMarkBreakpoint(bp, nullptr, 1);
      bpWindowRemove(bp);
      return 1;
    case WM_DBG_BPADJUSTED: {
      if (!bp) return 1;
      // The record already holds the new position and wParam the old one, so both places are
      // repainted.
      const DebugSourcePos* old = (const DebugSourcePos*)wParam;
      debugMarkBreakpoint(bp, old, 0);
      bpWindowUpdate(bp);
      printMoved(bp, old);
      return 1;
    }
  }
  return 1;
}

int debugCommand(int id) {
  if (!debugIsAvailable()) return 0;
  switch (id) {
    case IDC_DBG_STEPINTO: return stepInto();
    case IDC_DBG_STEPOVER: return stepOver();
    case IDC_DBG_STEPOUT: return stepOut();
    case IDC_DBG_RUNTOCURSOR: return runToCursor();
    case IDC_DBG_GO:
      beforeRun();
      gDebug.lib.DebugGo();
      return 1;
    case IDC_DBG_STOP:
      // Neither gPhase nor the menu changes here; that happens when WM_DBG_ENDED arrives. Break
      // likewise waits for WM_DBG_STOPPED.
      gDebug.lib.DebugStop();
      return 1;
    case IDC_DBG_BREAK:
      gDebug.lib.BreakExecution();
      return 1;
    case IDC_DBG_REGISTERS: return showWindow(DBG_FLAG_REGISTERS, &debugShowRegisters);
    case IDC_DBG_MEMORY: return showWindow(DBG_FLAG_MEMORY, &debugShowMemory);
    case IDC_DBG_CALLSTACK: return showWindow(DBG_FLAG_CALLSTACK, &debugShowCallStack);
    case IDC_DBG_VARIABLES: return showWindow(DBG_FLAG_VARIABLES, &debugShowVariables);
    case IDC_DBG_BREAKPOINTS: return showWindow(DBG_FLAG_BREAKPOINTS, &debugShowBreakpoints);
    case IDC_DBG_DISASSEMBLY: return showDisassembly();
    case IDC_DBG_BPTOGGLE: return debugToggleBreakpoint(ZQDBG_OP_TOGGLE);
    case IDC_DBG_BPENABLE: return debugToggleBreakpoint(ZQDBG_OP_TOGGLE_ENABLED);
  }
  return 0;
}

int debugToggleBreakpoint(int operation) {
  if (!debugIsAvailable()) return 0;
  EdiDoc* active = ideGetActiveEditor();
  if (!active) return 0;
  // In the listing a breakpoint is set by the address on the caret's line, so the file and project
  // checks below do not apply.
  if (isListing(active)) {
    DWORD address = 0;
    if (!debugListingAddress(active, &address, nullptr)) return 0;
    int accepted = gDebug.lib.BreakpointByAddress(operation, address);
    int line = 0, column = 0;
    EdiGetLineCol(active, &line, &column);
    // The caret has not moved, so the Enable command is brought up to date here from the line's
    // marks.
    debugUpdateEnableCommand(active, line, column);
    return accepted ? 1 : 0;
  }
  if (!active->fileName[0] || !projectContainsFile(active->fileName)) return 0;
  int line = 0, column = 0;
  EdiGetLineCol(active, &line, &column);
  int accepted = gDebug.lib.BreakpointByFileLineCol(operation, active->fileName, line, column);
  EdiSetLineCol(active, line, column);
  return accepted ? 1 : 0;
}

// ---- the workspace ------------------------------------------------------------------------------
int debugSaveWorkspace(FILE* stream) {
  if (!debugIsAvailable() || !stream) return 0;
  bpSaveWorkspace(stream);
  memSaveWorkspace(stream);
  // Writes the views noted at the last session's end or loaded from the project, not the windows
  // open at this moment.
  std::fprintf(stream, "[View]\r\nwindows=%u\r\n", (unsigned)gDebug.viewBits);
  return 1;
}

int debugLoadWorkspace(LPCSTR text) {
  if (!debugIsAvailable() || !text) return 0;
  bpLoadWorkspace(text);
  memLoadWorkspace(text);
  // A project without the entry gives 0: no window is reopened and no pane hidden at the next
  // start.
  gDebug.viewBits = (DWORD)iniReadInt("View", "windows", 0, text);
  return 1;
}

LPCSTR debugTipText(void) { return debugIsSessionActive() ? "???" : nullptr; }
