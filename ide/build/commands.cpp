// External commands (see commands.h).
//
// The running command's process, primary thread and job are process-wide: cmdRunPiped leaves
// them for its caller to read the exit code, cmdKillJob ends the job from another thread.  They
// are read and changed under gRunLock only, which is never held while waiting for a process or
// a pipe, so an Abort on the main thread never waits for a build thread.
//
// The output copy stops once the command's process has ended and the pipe holds nothing more,
// even when a process the command started in the background still holds the pipe's write end.
#include "commands.h"
#include "services.h"

#include <objbase.h>
#include <orbin.h>
#include <shellapi.h>

#include <cstring>
#include <string>

namespace {

constexpr UINT kKilledExitCode = 0xBEDEAD;
constexpr size_t kMaxLine = 1023;
// While a command is silent its end is looked at this often (ms): the pipe cannot be waited on.
constexpr DWORD kOutputPoll = 20;

struct RunState {
  CRITICAL_SECTION lock;
  HANDLE process = NULL, thread = NULL, job = NULL;
  RunState() { InitializeCriticalSection(&lock); }
};
RunState& run() {
  static RunState* state = new RunState;  // lives for good: build threads may outlive main
  return *state;
}

CmdOutputHook volatile gOutputHook = nullptr;

const char* const kShellWords[] = {"copy", "dir",  "time",  "del",    "delete", "date",  "erase", "rmdir",
                                   "mkdir", "echo", "chdir", "cd",     "rename", "ren",   "chcp",  "vol",
                                   "path", "type", "break", "ver",    "verify", "prompt", "set",  "cls"};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string firstWord(LPCSTR line) {
  LPCSTR end = line;
  while (*end && !isBlank(*end)) end++;
  return std::string(line, static_cast<size_t>(end - line));
}

bool endsWithNoCase(const std::string& s, const char* tail) {
  size_t n = lstrlenA(tail);
  return s.size() >= n && lstrcmpiA(s.c_str() + s.size() - n, tail) == 0;
}

void print(const std::string& text) { MsgPrintString(MSG_PANE_BUILD, text.c_str()); }

void closeRunHandles(bool report) {
  RunState& r = run();
  EnterCriticalSection(&r.lock);
  HANDLE hs[3] = {r.process, r.thread, r.job};
  r.process = r.thread = r.job = NULL;
  LeaveCriticalSection(&r.lock);
  static const char* const kWhat[3] = {"CloseHandle(1)", "CloseHandle(2)", "CloseHandle(3)"};
  for (int i = 0; i < 3; i++)
    if (hs[i] && !CloseHandle(hs[i]) && report) cmdPrintLastError(kWhat[i]);
}

// The exit code of the command cmdRunPiped ran, reported as cmdRunLine does; -1 when the process
// is still active or its code cannot be read.  The run's handles are closed.
int finishRun(LPCSTR line) {
  HANDLE process = run().process;  // only this thread changes it
  int result = -1;
  DWORD code = 0;
  if (!GetExitCodeProcess(process, &code)) {
    cmdPrintLastError("GetExitCode");
  } else if (code == STILL_ACTIVE) {
    MsgPrintf("\nProcess is still active\n");
  } else {
    if (gIDEFlags & IdeFlagVerbose)
      MsgPrintf("\nProcess \"%s\" has exited with code %d (0x%X).\n", line, (int)code, (unsigned)code);
    result = (int)code;
  }
  closeRunHandles(true);
  return result;
}

// One piece of output to the Build pane (a NUL byte shows as a blank).
void printOutput(char* text, DWORD n) {
  for (DWORD i = 0; i < n; i++)
    if (text[i] == 0) text[i] = ' ';
  text[n] = 0;
  MsgPrintf("%s", text);
  if (CmdOutputHook hook = gOutputHook) hook(text);
}

// Copies what the command writes to the Build pane, in reads of at most 254 bytes, until every
// writer has closed the pipe or the process has ended and the pipe holds nothing more.
void copyPipeToPane(HANDLE pipe, HANDLE process) {
  char text[255];
  bool ended = false;
  for (;;) {
    DWORD waiting = 0;
    if (!PeekNamedPipe(pipe, NULL, 0, NULL, &waiting, NULL)) {
      if (GetLastError() != ERROR_BROKEN_PIPE) cmdPrintLastError("ReadFile");
      return;
    }
    if (waiting > 0) {
      DWORD got = 0;
      if (!ReadFile(pipe, text, waiting < 254 ? waiting : 254, &got, NULL)) {
        if (GetLastError() != ERROR_BROKEN_PIPE) cmdPrintLastError("ReadFile");
        return;
      }
      printOutput(text, got);
      continue;
    }
    if (ended) return;  // looked once more after the end: nothing left
    ended = WaitForSingleObject(process, kOutputPoll) == WAIT_OBJECT_0;
  }
}

// Creates the command's process suspended, hidden, with the pipe ends as its standard handles
// and the inheritable handles inherited, in a process group of its own.
BOOL createHiddenProcess(LPCSTR commandLine, HANDLE input, HANDLE output, PROCESS_INFORMATION* pi) {
  std::string copy = commandLine;
  STARTUPINFOA si;
  std::memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  si.hStdInput = input;
  si.hStdOutput = output;
  si.hStdError = output;
  return CreateProcessA(NULL, &copy[0], NULL, NULL, TRUE,
                        CREATE_SUSPENDED | CREATE_NEW_PROCESS_GROUP | CREATE_BREAKAWAY_FROM_JOB, NULL, NULL, &si,
                        pi);
}

}  // namespace

void cmdSetOutputHook(CmdOutputHook hook) { gOutputHook = hook; }

void cmdPrintLastError(LPCSTR what) { MsgPrintf("ERROR: %s: %s\n", what, ideErrorText(GetLastError())); }

int cmdIsShellCommand(LPCSTR line) {
  if (!line) return 0;
  std::string word = firstWord(line);
  for (const char* w : kShellWords)
    if (lstrcmpiA(word.c_str(), w) == 0) return 1;
  return word.size() >= 5 && (endsWithNoCase(word, ".cmd") || endsWithNoCase(word, ".bat"));
}

int cmdUsesCommandProcessor(LPCSTR line) {
  if (!line) return 0;
  if (cmdIsShellCommand(line)) return 1;
  std::string program;
  if (*line == '"') {
    LPCSTR end = line + 1;
    while (*end && *end != '"') end++;
    program.assign(line + 1, static_cast<size_t>(end - line - 1));
  } else {
    program = firstWord(line);
  }
  return !(program.size() > 4 && endsWithNoCase(program, ".exe"));
}

int cmdRunPiped(LPCSTR commandLine) {
  SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
  HANDLE outRead = NULL, outWrite = NULL, inRead = NULL, inWrite = NULL;
  if (!CreatePipe(&outRead, &outWrite, &sa, 0)) return 0;
  if (!CreatePipe(&inRead, &inWrite, &sa, 0)) {
    CloseHandle(outRead);
    CloseHandle(outWrite);
    return 0;
  }
  // The IDE's ends stay with the IDE: a command holding the write end of its own input would
  // never see that input end.
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
  RunState& r = run();
  PROCESS_INFORMATION pi;
  std::memset(&pi, 0, sizeof pi);
  // Created and put into its job under the lock, so that an Abort from now on ends it.
  EnterCriticalSection(&r.lock);
  HANDLE job = CreateJobObjectA(NULL, NULL);
  BOOL created = job && createHiddenProcess(commandLine, inRead, outWrite, &pi);
  bool assigned = false;
  if (created) {
    r.process = pi.hProcess;
    r.thread = pi.hThread;
    r.job = job;
    assigned = AssignProcessToJobObject(job, pi.hProcess) != FALSE;
  }
  LeaveCriticalSection(&r.lock);
  if (!created) {
    MsgPrintf("\nERROR: Failed to create process:\n \"%s\"\n", commandLine);
    if (job) CloseHandle(job);
  } else {
    IDEMsgSetHandle(MSG_PANE_BUILD, inWrite);
    if (!assigned) cmdPrintLastError("AssignProcessToJobObject");
    ResumeThread(pi.hThread);
    CloseHandle(outWrite);
    outWrite = NULL;
    copyPipeToPane(outRead, pi.hProcess);
    if (WaitForSingleObject(pi.hProcess, INFINITE) == WAIT_FAILED) cmdPrintLastError("WaitForSingleObject");
  }
  IDEMsgSetHandle(MSG_PANE_BUILD, NULL);
  for (HANDLE h : {outRead, outWrite, inRead, inWrite})
    if (h) CloseHandle(h);
  return created ? 1 : 0;
}

int cmdRunWaited(LPCSTR commandLine, int* exitCode) {
  HANDLE activity = IDEMsgBarberPoleStart("Creating Setup Application...");
  int created = cmdRunPiped(commandLine);
  int code = created ? finishRun(commandLine) : -1;
  if (exitCode) *exitCode = code;
  IDEMsgBarberPoleStop(activity, NULL);
  return created;
}

int cmdStartProcess(LPCSTR commandLine) {
  closeRunHandles(false);
  std::string copy = commandLine;
  STARTUPINFOA si;
  std::memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION pi;
  if (!CreateProcessA(NULL, &copy[0], NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi)) {
    cmdPrintLastError("CreateProcess");
    return 0;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return 1;
}

int cmdRunLine(LPCSTR line) {
  print(std::string("\n") + line + "\n");
  HANDLE activity = IDEMsgBarberPoleStart(line);
  int result;
  if (cmdUsesCommandProcessor(line)) {
    char processor[MAX_PATH] = "";
    DWORD n = GetEnvironmentVariableA("COMSPEC", processor, sizeof processor);
    if (n >= sizeof processor) processor[0] = 0;
    std::string quoted = processor;
    if (quoted.find_first_of(" \t") != std::string::npos && quoted[0] != '"') quoted = "\"" + quoted + "\"";
    std::string commandLine = quoted + " /c " + line;
    result = cmdRunPiped(commandLine.c_str());
    if (result) finishRun(line);
  } else {
    result = cmdStartProcess(line);
  }
  IDEMsgBarberPoleStop(activity, NULL);
  return result;
}

int cmdRunList(LPCSTR commands) {
  if (!commands) return 1;
  bool ran = false;
  int result = 1;
  for (LPCSTR p = commands; *p;) {
    LPCSTR end = p;
    while (*end && *end != '\n') end++;
    if (!*end) break;  // not ended by a newline: no command
    LPCSTR start = p;
    while (start < end && isBlank(*start)) start++;
    LPCSTR stop = end;
    if (stop > start && stop[-1] == '\r') stop--;
    p = end + 1;
    if (stop == start) continue;
    ran = true;
    std::string line(start, static_cast<size_t>(stop - start));
    if (line.size() > kMaxLine) {
      MsgPrintf("\nERROR: A command is longer than %d characters:\n \"%.200s...\"\n", (int)kMaxLine, line.c_str());
      result = 0;
      break;
    }
    if (!cmdRunLine(line.c_str())) {
      result = 0;
      break;
    }
  }
  if (ran) print("\n");
  return result;
}

int cmdKillJob(void) {
  RunState& r = run();
  int result = 1;
  EnterCriticalSection(&r.lock);
  if (r.job && !TerminateJobObject(r.job, kKilledExitCode)) {
    cmdPrintLastError("TerminateJobObject");
    result = 0;
  }
  LeaveCriticalSection(&r.lock);
  return result;
}

int cmdRunElevated(LPCSTR parameters, LPCSTR file) {
  HRESULT init = CoInitializeEx(NULL, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  SHELLEXECUTEINFOA sei;
  std::memset(&sei, 0, sizeof sei);
  sei.cbSize = sizeof sei;
  sei.hwnd = GetForegroundWindow();
  sei.lpVerb = "runas";
  sei.lpFile = file;
  sei.lpParameters = parameters;
  sei.nShow = SW_SHOWNORMAL;
  BOOL ok = ShellExecuteExA(&sei);
  if (SUCCEEDED(init)) CoUninitialize();
  return ok ? 1 : 0;
}
