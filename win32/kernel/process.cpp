// Processes, the environment, the command line and the modules of the process.
//
// A child is started with fork and exec; exec failures come back synchronously through a
// close-on-exec pipe.  An i386 program the host cannot execute (ENOEXEC: no binfmt_misc entry)
// is started again through qemu-i386 (ZQ_QEMU_I386, else qemu-i386 on PATH) with its argv[0]
// kept; ZQ_FORCE_QEMU=1 takes that way at once, for tests.  A thread per child waits for it and
// reaps it; the process object is signaled then.
//
// CREATE_SUSPENDED: the forked child waits, before it executes the program, until ResumeThread of
// its primary thread brings the suspend count to 0 (a byte on a pipe of its own).  Closing the
// last handle of a still suspended primary thread ends the child (exit code 127), as nothing can
// resume it then.  The program was found before the fork, so only a failure of exec itself is
// noticed late: a suspended child whose exec fails ends with code 127.
//
// Inheritance: the handles given as standard handles in STARTUPINFO become the child's standard
// input, output and error.  With bInheritHandles every other file or pipe handle marked
// inheritable stays open in the child too (under another descriptor number: a handle value means
// nothing in another process), so a pipe end the child holds keeps the pipe open, as on Windows.
// CREATE_NEW_PROCESS_GROUP makes the child lead a process group of its own (job.cpp ends a job
// as its groups); CREATE_BREAKAWAY_FROM_JOB is accepted and means nothing (a child of a process in
// a job joins the job only through the group it inherits).
//
// Exit codes: a child that exits reports its status (0..255: the host keeps 8 bits).  One killed
// by a signal reports what Windows reports for the like: SIGSEGV and SIGBUS 0xC0000005 (access
// violation), SIGILL 0xC000001D, SIGFPE 0xC0000094, SIGABRT 3 (as abort() exits), SIGINT,
// SIGTERM, SIGHUP and SIGQUIT 0xC000013A (control-C exit), SIGKILL 1 or the code TerminateProcess
// was given; any other signal 128 + its number.
//
// Debugging: DEBUG_PROCESS or DEBUG_ONLY_THIS_PROCESS gives the child one end of a socket pair,
// named in its environment, on which its layer's agent reports to the creating thread (debug.cpp,
// debug_agent.cpp).
//
// COMSPEC: when the environment has none, GetEnvironmentVariable answers with the layer's command
// processor, "zqcmd" in the folder of the running program or of the layer (found as the host of
// PE programs is, see loader.cpp), a shell script that runs "zqcmd /c LINE" with /bin/sh.  As the
// system's command processor reads its own command line, zqcmd gets LINE as written, as one
// argument, rather than split by the rules above.
#define _FILE_OFFSET_BITS 64
#include "object.h"
#include "paths.h"
#include "loader_internal.h"
#include "process_internal.h"
#include "debug_internal.h"

#include <psapi.h>

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace w32 {

namespace {

// The program's own file, absolute.  Under qemu-i386 the link /proc/self/exe is the name the
// program was started by made absolute against the folder current at the time it is read, so a
// program started as "./prog" loses its own name once it changes its folder: it is read once,
// as the process starts, and made absolute against the folder it started in.
std::string readProgramPath() {
  std::vector<char> buf(4096);
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  std::string path = n > 0 ? std::string(buf.data(), static_cast<size_t>(n)) : std::string();
  if (path.empty()) {
    const char* given = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    if (given) path = given;
  }
  if (!path.empty() && path[0] != '/') {
    std::vector<char> cwd(4096);
    if (!getcwd(cwd.data(), cwd.size())) return std::string();
    std::string base = cwd.data();
    if (path.compare(0, 2, "./") == 0) path.erase(0, 2);
    path = (base == "/" ? std::string() : base) + "/" + path;
  }
  return path;
}

// Read before the program's own code runs.
__attribute__((constructor)) void captureProgramPath() { programPath(); }

}  // namespace

const std::string& programPath() {
  static const std::string path = readProgramPath();
  return path;
}

namespace {

std::mutex gEnvLock;

// The start time of a process (field 22 of /proc/PID/stat) and whether it has ended (gone, or a
// zombie nobody reaped); false when there is no such process.
bool procState(pid_t pid, unsigned long long* start, bool* ended) {
  std::string stat;
  {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    FILE* f = fopen(path, "re");
    if (!f) return false;
    char buf[1024];
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    stat.assign(buf, n);
  }
  size_t close = stat.rfind(')');  // the command name may hold blanks and parentheses
  if (close == std::string::npos || close + 2 >= stat.size()) return false;
  char state = stat[close + 2];
  *ended = state == 'Z' || state == 'X';
  // Fields after the name: state is field 3, the start time field 22.
  size_t i = close + 2;
  for (int field = 3; field < 22 && i != std::string::npos; field++) i = stat.find(' ', i + 1);
  *start = i == std::string::npos ? 0 : std::strtoull(stat.c_str() + i + 1, nullptr, 10);
  return true;
}

struct ProcessObj : Object {
  ProcessObj() : Object(Kind::Process) {}
  bool waitable() const override { return true; }
  bool isSignaled(DWORD) const override { return exited || (foreign && foreignEnded()); }
  // A process that is not our child (OpenProcess): nobody tells us of its end, so waits look.
  bool polled() const override { return foreign; }
  bool foreignEnded() const {
    unsigned long long start = 0;
    bool ended = false;
    return !procState(pid, &start, &ended) || ended || start != startTime;
  }
  pid_t pid = 0;
  bool self = false;
  bool foreign = false;
  unsigned long long startTime = 0;
  bool exited = false;  // under the wait lock
  DWORD exitCode = STILL_ACTIVE;
  std::mutex lock;      // reaping against killing
  bool gone = false;    // has exited (under lock); the pid is ours until reaped
  bool terminated = false;
  DWORD terminateCode = 0;
  // Created suspended: the write end of the pipe the child waits on before it executes its
  // program, and the primary thread's suspend count (under lock).
  int resumeFd = -1;
  DWORD suspendCount = 0;
  ~ProcessObj() override {
    if (resumeFd >= 0) close(resumeFd);
  }
};

// The child's primary thread: signaled with the process.
struct PrimaryThread : Object {
  explicit PrimaryThread(ProcessObj* p) : Object(Kind::Other), proc(p) { p->ref(); }
  ~PrimaryThread() override { proc->unref(); }
  bool waitable() const override { return true; }
  bool isSignaled(DWORD tid) const override { return proc->isSignaled(tid); }
  // Nothing can resume a suspended child any more: it ends without running its program.
  void lastHandleClosed() override {
    std::lock_guard<std::mutex> g(proc->lock);
    if (proc->resumeFd >= 0) close(proc->resumeFd), proc->resumeFd = -1;
  }
  ProcessObj* proc;
};

DWORD exitCodeOf(int status, const ProcessObj* p) {
  if (WIFEXITED(status)) return static_cast<DWORD>(WEXITSTATUS(status));
  if (!WIFSIGNALED(status)) return 1;
  int sig = WTERMSIG(status);
  switch (sig) {
    case SIGKILL: return p->terminated ? p->terminateCode : 1;
    case SIGSEGV: case SIGBUS: return 0xC0000005UL;
    case SIGILL: return 0xC000001DUL;
    case SIGFPE: return 0xC0000094UL;
    case SIGABRT: return 3;
    case SIGINT: case SIGTERM: case SIGHUP: case SIGQUIT: return 0xC000013AUL;
    default: return 128 + static_cast<DWORD>(sig);
  }
}

// Our children not yet reaped, by id: OpenProcess on one of them gives the object CreateProcess
// made, so every handle to a child sees its end and its exit code at the same moment.  An entry
// holds no reference of its own; the watcher's keeps the object alive until the entry goes.
std::mutex gChildLock;
std::map<pid_t, ProcessObj*>& children() {
  static auto* m = new std::map<pid_t, ProcessObj*>;
  return *m;
}

ProcessObj* openChild(pid_t pid) {
  std::lock_guard<std::mutex> g(gChildLock);
  auto it = children().find(pid);
  if (it == children().end()) return nullptr;
  it->second->ref();
  return it->second;
}

void watch(ProcessObj* p) {
  siginfo_t si;
  int r;
  do {
    std::memset(&si, 0, sizeof si);
    r = waitid(P_PID, p->pid, &si, WEXITED | WNOWAIT);
  } while (r != 0 && errno == EINTR);
  DWORD code;
  {
    std::lock_guard<std::mutex> g(p->lock);
    p->gone = true;
    int status = 0;
    pid_t w;
    do {
      w = waitpid(p->pid, &status, 0);
    } while (w < 0 && errno == EINTR);
    code = w == p->pid ? exitCodeOf(status, p) : (p->terminated ? p->terminateCode : 0);
    {
      LayerLock g(waitLock());
      p->exitCode = code;
      p->exited = true;
    }
    // Reaped: the id may name another process from now on.
    std::lock_guard<std::mutex> c(gChildLock);
    children().erase(p->pid);
  }
  signalChanged();
  p->unref();
}

// ---- command lines --------------------------------------------------------------------------

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The C runtime's rules: argv[0] ends at a blank outside quotes and takes no escapes; after it,
// 2n backslashes and a quote give n backslashes and open or close quoting, 2n+1 give n and a
// literal quote, other backslashes are literal, and "" inside quotes is a literal quote.
std::vector<std::string> parseCommandLine(const std::string& cl) {
  std::vector<std::string> argv;
  size_t i = 0, n = cl.size();
  while (i < n && isBlank(cl[i])) i++;
  std::string a0;
  bool q = false;
  for (; i < n; i++) {
    if (cl[i] == '"') {
      q = !q;
      continue;
    }
    if (!q && isBlank(cl[i])) break;
    a0 += cl[i];
  }
  argv.push_back(a0);
  for (;;) {
    while (i < n && isBlank(cl[i])) i++;
    if (i >= n) break;
    std::string a;
    q = false;
    while (i < n) {
      char c = cl[i];
      if (!q && isBlank(c)) break;
      if (c == '\\') {
        size_t k = i;
        while (k < n && cl[k] == '\\') k++;
        size_t count = k - i;
        if (k < n && cl[k] == '"') {
          a.append(count / 2, '\\');
          if (count % 2) {
            a += '"';
            i = k + 1;
          } else {
            i = k;
          }
        } else {
          a.append(count, '\\');
          i = k;
        }
        continue;
      }
      if (c == '"') {
        if (q && i + 1 < n && cl[i + 1] == '"') {
          a += '"';
          i += 2;
          continue;
        }
        q = !q;
        i++;
        continue;
      }
      a += c;
      i++;
    }
    argv.push_back(std::move(a));
  }
  return argv;
}


// The line the command processor is to run: what follows "/c" after the first argument, as
// written; false when the command line has no "/c" there.
bool processorLine(const std::string& cl, std::string* line) {
  size_t i = 0, n = cl.size();
  while (i < n && isBlank(cl[i])) i++;
  for (bool q = false; i < n && (q || !isBlank(cl[i])); i++)
    if (cl[i] == '"') q = !q;
  while (i < n && isBlank(cl[i])) i++;
  if (i + 1 >= n || cl[i] != '/' || (cl[i + 1] != 'c' && cl[i + 1] != 'C') || (i + 2 < n && !isBlank(cl[i + 2])))
    return false;
  i += 2;
  while (i < n && isBlank(cl[i])) i++;
  *line = cl.substr(i);
  return true;
}

std::string readWhole(const char* path) {
  std::string s;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return s;
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    s.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return s;
}

std::string exePath() { return programPath(); }

// ---- finding programs -----------------------------------------------------------------------

std::string envValue(const char* name) {
  std::lock_guard<std::mutex> g(gEnvLock);
  const char* v = getenv(name);
  return v ? std::string(v) : std::string();
}

bool isRegular(const std::string& p, bool needExec) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (!needExec || (st.st_mode & 0111));
}

// The host path of the program a command names, or the error.
bool findProgram(const std::string& ansi, std::string* out, DWORD* err) {
  std::vector<std::string> names{ansi};
  if (ansi.size() > 4 && equalNoCase(ansi.substr(ansi.size() - 4), ".exe")) names.push_back(ansi.substr(0, ansi.size() - 4));
  bool bare = lastSeparator(ansi) == std::string::npos && !(ansi.size() >= 2 && ansi[1] == ':');
  if (!bare) {
    DWORD first = 0;
    for (const std::string& n : names) {
      HostPath hp;
      if (!resolvePath(n.c_str(), &hp)) {
        *err = GetLastError();
        return false;
      }
      if (hp.exists()) {
        struct stat st;
        if (stat(hp.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
          if (!first) first = ERROR_ACCESS_DENIED;
          continue;
        }
        *out = hp.path;
        return true;
      }
      if (!first) first = hp.missingError();
    }
    *err = first;
    return false;
  }
  std::vector<std::string> dirs;
  std::string exe = exePath();
  if (!exe.empty()) dirs.push_back(exe.substr(0, exe.rfind('/')));
  dirs.push_back(currentDirectory());
  std::string path = envValue("PATH");
  for (size_t i = 0; i <= path.size();) {
    size_t j = path.find(':', i);
    if (j == std::string::npos) j = path.size();
    dirs.push_back(j > i ? path.substr(i, j - i) : std::string("."));
    i = j + 1;
  }
  for (const std::string& d : dirs) {
    for (const std::string& n : names) {
      HostPath hp;
      hp.path = (d.empty() || d == "/" ? std::string() : d) + "/" + ansiToUtf8(n);
      if (hp.path[0] != '/') continue;
      resolveHostPath(&hp);
      if (hp.exists() && isRegular(hp.path, true)) {
        *out = hp.path;
        return true;
      }
    }
  }
  *err = ERROR_FILE_NOT_FOUND;
  return false;
}

bool isI386Elf(const std::string& path) {
  unsigned char h[20];
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ssize_t n = read(fd, h, sizeof h);
  close(fd);
  return n == static_cast<ssize_t>(sizeof h) && h[0] == 0x7F && h[1] == 'E' && h[2] == 'L' && h[3] == 'F' &&
         h[4] == 1 && h[5] == 1 && h[18] == 3 && h[19] == 0;
}

std::string findQemu() {
  std::string q = envValue("ZQ_QEMU_I386");
  if (!q.empty()) return q;
  std::string path = envValue("PATH");
  for (size_t i = 0; i <= path.size();) {
    size_t j = path.find(':', i);
    if (j == std::string::npos) j = path.size();
    if (j > i) {
      for (const char* name : {"qemu-i386", "qemu-i386-static"}) {
        std::string c = path.substr(i, j - i) + "/" + name;
        if (isRegular(c, true)) return c;
      }
    }
    i = j + 1;
  }
  return std::string();
}

std::vector<char*> cArray(std::vector<std::string>& v) {
  std::vector<char*> r;
  for (auto& s : v) r.push_back(&s[0]);
  r.push_back(nullptr);
  return r;
}

struct ChildError {
  int stage;  // 1: changing directory, 2: exec
  int err;
};

}  // namespace

Object* currentProcessObject() {
  static ProcessObj* self = [] {
    ProcessObj* p = new ProcessObj;
    p->self = true;
    p->pid = getpid();
    return p;  // keeps its first reference for good
  }();
  self->ref();
  return self;
}

std::string quoteArg(const std::string& a, bool first) {
  if (!a.empty() && a.find_first_of(" \t\n\v\"") == std::string::npos) return a;
  std::string out = "\"";
  if (first) {
    for (char c : a)
      if (c != '"') out += c;
    return out + "\"";
  }
  for (size_t i = 0;; i++) {
    size_t bs = 0;
    while (i < a.size() && a[i] == '\\') bs++, i++;
    if (i == a.size()) {
      out.append(bs * 2, '\\');
      break;
    }
    if (a[i] == '"') {
      out.append(bs * 2 + 1, '\\');
    } else {
      out.append(bs, '\\');
    }
    out += a[i];
  }
  return out + "\"";
}

DWORD resumeChildThread(Object* o) {
  if (o->kind != Kind::Other || !dynamic_cast<PrimaryThread*>(o)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return static_cast<DWORD>(-1);
  }
  ProcessObj* p = static_cast<PrimaryThread*>(o)->proc;
  std::lock_guard<std::mutex> g(p->lock);
  DWORD prev = p->suspendCount;
  if (prev > 0 && --p->suspendCount == 0 && p->resumeFd >= 0) {
    char go = 1;
    ssize_t w;
    do {
      w = write(p->resumeFd, &go, 1);
    } while (w < 0 && errno == EINTR);
    close(p->resumeFd);
    p->resumeFd = -1;
  }
  return prev;
}

pid_t primaryThreadProcess(Object* o) {
  PrimaryThread* t = o && o->kind == Kind::Other ? dynamic_cast<PrimaryThread*>(o) : nullptr;
  return t ? t->proc->pid : 0;
}

bool childJoinJob(Object* o, pid_t* group) {
  if (o->kind != Kind::Process) return false;
  ProcessObj* p = static_cast<ProcessObj*>(o);
  if (p->self) return false;
  std::lock_guard<std::mutex> g(p->lock);
  if (p->gone) return false;  // the pid may be reaped and reused
  // A child that has not started its program yet may still change its group.
  if (getpgid(p->pid) != p->pid && setpgid(p->pid, p->pid) != 0) {
    *group = 0;
    return true;
  }
  *group = p->pid;
  return true;
}

void terminateChild(Object* o, pid_t group, UINT code) {
  if (o->kind != Kind::Process) return;
  ProcessObj* p = static_cast<ProcessObj*>(o);
  std::lock_guard<std::mutex> g(p->lock);
  if (!p->gone) {
    p->terminated = true;
    p->terminateCode = code;
    kill(p->pid, SIGKILL);
  }
  // What the group holds besides the child (the child's own children) is never reaped here, so
  // the group can be ended while anything of it is left.
  if (group > 0) kill(-group, SIGKILL);
}

}  // namespace w32

using namespace w32;

extern "C" {

HANDLE WINAPI GetCurrentProcess(void) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }
DWORD WINAPI GetCurrentProcessId(void) { return static_cast<DWORD>(getpid()); }

// Other threads are not stopped and atexit handlers and static destructors do not run; the C
// library's streams are flushed.
void WINAPI ExitProcess(UINT code) {
  fflush(nullptr);
  _exit(static_cast<int>(code));
}

BOOL WINAPI CreateProcessA(LPCSTR appName, LPSTR cmdLine, LPSECURITY_ATTRIBUTES pa, LPSECURITY_ATTRIBUTES ta,
                           BOOL inherit, DWORD flags, LPVOID env, LPCSTR curDir, LPSTARTUPINFOA si,
                           LPPROCESS_INFORMATION pi) {
  if (!si || !pi || (!appName && !cmdLine)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string cl = cmdLine ? std::string(cmdLine) : quoteArg(appName, true);
  std::vector<std::string> args = parseCommandLine(cl);
  std::string program = appName ? std::string(appName) : args[0];
  if (program.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (args[0].empty()) args[0] = program;
  std::string path;
  DWORD err = 0;
  if (!findProgram(program, &path, &err)) {
    SetLastError(err);
    return FALSE;
  }
  std::string cwd;
  if (curDir) {
    HostPath hp;
    struct stat st;
    if (!resolvePath(curDir, &hp) || !hp.exists() || stat(hp.path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      SetLastError(ERROR_DIRECTORY);
      return FALSE;
    }
    cwd = hp.path;
  }
  // The command processor reads its line as written (the system's own parses its command line
  // itself), so its quoting means what it means to /bin/sh.
  std::string line;
  if (path == systemProgram("zqcmd") && processorLine(cl, &line)) args = {args[0], "/c", line};
  for (auto& a : args) a = ansiToUtf8(a);
  // A PE program runs in the host that maps it (loader.cpp), as the system would start it.
  std::string peHost;
  std::string imagePath = path;
  bool programHosted = false;
  if (peProgramHost(path, &peHost)) {
    programHosted = true;
    if (peHost.empty()) {
      SetLastError(ERROR_BAD_EXE_FORMAT);
      return FALSE;
    }
    args.insert(args.begin() + 1, path);
    path = peHost;
  }
  std::vector<std::string> envs;
  if (env) {
    for (const char* p = static_cast<const char*>(env); *p; p += std::strlen(p) + 1)
      if (*p != '=') envs.push_back(ansiToUtf8(p));
  } else {
    std::lock_guard<std::mutex> g(gEnvLock);
    for (char** e = environ; e && *e; e++) envs.emplace_back(*e);
  }
  // The command line as written goes along, so that the child's GetCommandLine gives it back
  // rather than a line rebuilt from its arguments (quotes inside an argument would be lost).
  {
    const std::string key = "ZQW32_COMMAND_LINE=";
    for (size_t i = envs.size(); i-- > 0;)
      if (envs[i].compare(0, key.size(), key) == 0) envs.erase(envs.begin() + i);
    envs.push_back(key + ansiToUtf8(cl));
  }
  // qemu-i386 -0 ARGV0 PROGRAM ARGS...
  bool i386 = isI386Elf(path);
  std::string qemu = i386 ? findQemu() : std::string();
  bool forceQemu = !qemu.empty() && envValue("ZQ_FORCE_QEMU") == "1";
  std::vector<std::string> qargs;
  if (!qemu.empty()) {
    qargs = {qemu, "-0", args[0], path};
    qargs.insert(qargs.end(), args.begin() + 1, args.end());
  }
  int stdFds[3] = {-1, -1, -1};
  auto closeStd = [&] {
    for (int& fd : stdFds)
      if (fd >= 0) close(fd), fd = -1;
  };
  if (si->dwFlags & STARTF_USESTDHANDLES) {
    HANDLE hs[3] = {si->hStdInput, si->hStdOutput, si->hStdError};
    for (int i = 0; i < 3; i++) {
      if (!hs[i] || hs[i] == INVALID_HANDLE_VALUE) {
        int fd = open("/dev/null", O_RDWR | O_CLOEXEC);
        stdFds[i] = fd >= 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 3) : -1;
        if (fd >= 0) close(fd);
      } else {
        stdFds[i] = dupDescriptor(hs[i]);
        if (stdFds[i] < 0) {
          closeStd();
          SetLastError(ERROR_INVALID_HANDLE);
          return FALSE;
        }
      }
    }
  }
  // Inherited beyond the standard handles: duplicates the child keeps over exec.
  std::vector<int> keepFds;
  if (inherit) {
    DWORD saved = GetLastError();
    for (HANDLE h : inheritableFileHandles()) {
      int fd = dupDescriptor(h);
      if (fd >= 0) keepFds.push_back(fd);
    }
    SetLastError(saved);
  }
  auto closeKept = [&] {
    for (int fd : keepFds) close(fd);
    keepFds.clear();
  };
  bool suspended = (flags & CREATE_SUSPENDED) != 0;
  int rp[2] = {-1, -1};
  if (suspended && pipe2(rp, O_CLOEXEC) != 0) {
    closeStd();
    closeKept();
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  // Debugged: the child inherits one end of the channel its agent reports on.
  DebugSession* debugSession = nullptr;
  if (flags & (DEBUG_PROCESS | DEBUG_ONLY_THIS_PROCESS)) {
    int childFd = -1;
    debugSession = debugSessionPrepare(&childFd);
    if (!debugSession) {
      closeStd();
      closeKept();
      if (rp[0] >= 0) close(rp[0]), close(rp[1]);
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    keepFds.push_back(childFd);
    std::string var = debugChannelVariable(childFd, programHosted);
    std::string name = var.substr(0, var.find('=') + 1);
    envs.erase(std::remove_if(envs.begin(), envs.end(), [&](const std::string& e) { return e.compare(0, name.size(), name) == 0; }),
               envs.end());
    envs.push_back(var);
  }
  std::vector<char*> argv = cArray(args), envp = cArray(envs), qargv = cArray(qargs);
  const char* execPath = path.c_str();
  const char* qemuPath = qemu.empty() ? nullptr : qemu.c_str();
  const char* cwdPath = cwd.empty() ? nullptr : cwd.c_str();
  bool newGroup = (flags & CREATE_NEW_PROCESS_GROUP) != 0;
  int ep[2];
  if (pipe2(ep, O_CLOEXEC) != 0) {
    closeStd();
    closeKept();
    if (rp[0] >= 0) close(rp[0]), close(rp[1]);
    if (debugSession) debugSessionStarted(debugSession, nullptr, 0, imagePath);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  const int* keep = keepFds.data();
  size_t keepCount = keepFds.size();
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  pid_t pid = fork();
  if (pid == 0) {
    // The child: async-signal-safe calls only.
    for (int s = 1; s < NSIG; s++) {
      struct sigaction sa;
      if (s == SIGKILL || s == SIGSTOP || sigaction(s, nullptr, &sa) != 0) continue;
      if (s == SIGPIPE || (sa.sa_handler != SIG_DFL && sa.sa_handler != SIG_IGN)) {
        std::memset(&sa, 0, sizeof sa);
        sa.sa_handler = SIG_DFL;
        sigaction(s, &sa, nullptr);
      }
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (newGroup) setpgid(0, 0);
    for (int i = 0; i < 3; i++)
      if (stdFds[i] >= 0) dup2(stdFds[i], i);
    for (size_t i = 0; i < keepCount; i++) fcntl(keep[i], F_SETFD, 0);
    if (suspended) {
      // Until ResumeThread: one byte.  End of file: the parent let go of the child unresumed.
      close(rp[1]);
      char go = 0;
      ssize_t got;
      do {
        got = read(rp[0], &go, 1);
      } while (got < 0 && errno == EINTR);
      if (got != 1) _exit(127);
    }
    ChildError ce{1, 0};
    if (cwdPath && chdir(cwdPath) != 0) {
      ce.err = errno;
    } else {
      ce.stage = 2;
      if (forceQemu) {
        execve(qemuPath, qargv.data(), envp.data());
      } else {
        execve(execPath, argv.data(), envp.data());
        ce.err = errno;
        if (ce.err == ENOEXEC && qemuPath) execve(qemuPath, qargv.data(), envp.data());
      }
      if (!ce.err) ce.err = errno;
    }
    if (!suspended) {  // a suspended child's creator has returned long ago
      ssize_t w = write(ep[1], &ce, sizeof ce);
      (void)w;
    }
    _exit(127);
  }
  int forkErr = errno;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  close(ep[1]);
  closeStd();
  closeKept();
  if (rp[0] >= 0) close(rp[0]);
  if (pid < 0) {
    if (rp[1] >= 0) close(rp[1]);
    close(ep[0]);
    if (debugSession) debugSessionStarted(debugSession, nullptr, 0, imagePath);
    SetLastError(forkErr == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  ChildError ce{0, 0};
  ssize_t n = 0;
  if (!suspended) {
    do {
      n = read(ep[0], &ce, sizeof ce);
    } while (n < 0 && errno == EINTR);
  }
  close(ep[0]);
  if (n == static_cast<ssize_t>(sizeof ce)) {
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (debugSession) debugSessionStarted(debugSession, nullptr, 0, imagePath);
    DWORD e;
    if (ce.stage == 1)
      e = ERROR_DIRECTORY;
    else if (ce.err == ENOENT)
      e = ERROR_FILE_NOT_FOUND;
    else if (ce.err == ENOTDIR)
      e = ERROR_PATH_NOT_FOUND;
    else if (ce.err == ENOEXEC || ce.err == ELIBBAD || ce.err == EINVAL)
      e = ERROR_BAD_EXE_FORMAT;
    else if (ce.err == EACCES || ce.err == EPERM || ce.err == EISDIR || ce.err == ETXTBSY)
      e = ERROR_ACCESS_DENIED;
    else if (ce.err == E2BIG)
      e = ERROR_INVALID_PARAMETER;
    else
      e = ERROR_NOT_ENOUGH_MEMORY;
    SetLastError(e);
    return FALSE;
  }
  ProcessObj* p = new ProcessObj;
  p->pid = pid;
  if (suspended) {
    p->resumeFd = rp[1];
    p->suspendCount = 1;
  }
  if (pa && pa->bInheritHandle) p->handleFlags = HANDLE_FLAG_INHERIT;
  p->ref();  // the watcher's
  {
    std::lock_guard<std::mutex> c(gChildLock);
    children()[pid] = p;
  }
  std::thread(watch, p).detach();
  PrimaryThread* t = new PrimaryThread(p);
  if (debugSession) debugSessionStarted(debugSession, p, pid, imagePath);
  pi->hProcess = newHandle(p);
  pi->hThread = newHandle(t);
  pi->dwProcessId = static_cast<DWORD>(pid);
  pi->dwThreadId = static_cast<DWORD>(pid);
  p->unref();
  t->unref();
  return TRUE;
}

BOOL WINAPI GetExitCodeProcess(HANDLE h, LPDWORD code) {
  Ref<ProcessObj> p(fromHandle(h, Kind::Process));
  if (!p) return FALSE;
  if (!code) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (p->foreign) {  // its exit code is its parent's to know: 0 once it has ended
    *code = p->foreignEnded() ? 0 : STILL_ACTIVE;
    return TRUE;
  }
  LayerLock g(waitLock());
  *code = p->exited ? p->exitCode : STILL_ACTIVE;
  return TRUE;
}

// Ends the process at once (SIGKILL); it reports the code given.  A process that has already
// ended cannot be terminated (ERROR_ACCESS_DENIED).
BOOL WINAPI TerminateProcess(HANDLE h, UINT code) {
  Ref<ProcessObj> p(fromHandle(h, Kind::Process));
  if (!p) return FALSE;
  if (p->self) _exit(static_cast<int>(code));
  if (p->foreign) {
    if (p->foreignEnded() || kill(p->pid, SIGKILL) != 0) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    return TRUE;
  }
  std::lock_guard<std::mutex> g(p->lock);
  if (p->gone) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  p->terminated = true;
  p->terminateCode = code;
  kill(p->pid, SIGKILL);
  return TRUE;
}

DWORD WINAPI GetProcessId(HANDLE h) {
  Ref<ProcessObj> p(fromHandle(h, Kind::Process));
  if (!p) return 0;
  return static_cast<DWORD>(p->pid);
}

BOOL WINAPI SetHandleInformation(HANDLE h, DWORD mask, DWORD flags) {
  Ref<Object> o(fromHandle(h));
  if (!o) return FALSE;
  o->handleFlags = (o->handleFlags & ~mask) | (flags & mask);
  return TRUE;
}

// ---- environment: the host's, in UTF-8; names exact first, then without regard to case -------

namespace {

// The name under which a variable is set, or "" (under gEnvLock).
std::string envNameOf(const std::string& name) {
  if (getenv(name.c_str())) return name;
  for (char** e = environ; e && *e; e++) {
    const char* eq = std::strchr(*e, '=');
    if (eq && equalNoCase(std::string_view(*e, static_cast<size_t>(eq - *e)), name))
      return std::string(*e, static_cast<size_t>(eq - *e));
  }
  return std::string();
}

}  // namespace

DWORD WINAPI GetEnvironmentVariableA(LPCSTR name, LPSTR buf, DWORD size) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string value;
  bool exists = false;
  {
    std::lock_guard<std::mutex> g(gEnvLock);
    std::string n = envNameOf(ansiToUtf8(name));
    const char* v = n.empty() ? nullptr : getenv(n.c_str());
    if (v) value = utf8ToAnsi(v), exists = true;
  }
  if (!exists && equalNoCase(name, "COMSPEC")) {
    std::string processor = systemProgram("zqcmd");
    if (processor.empty()) {
      SetLastError(ERROR_ENVVAR_NOT_FOUND);
      return 0;
    }
    value = utf8ToAnsi(processor);
  } else if (!exists) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  if (value.empty()) SetLastError(NO_ERROR);
  return copyOut(value, buf, size);
}

BOOL WINAPI SetEnvironmentVariableA(LPCSTR name, LPCSTR value) {
  if (!name || !*name || std::strchr(name, '=')) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string n = ansiToUtf8(name);
  std::lock_guard<std::mutex> g(gEnvLock);
  std::string existing = envNameOf(n);
  if (!value) {
    if (!existing.empty()) unsetenv(existing.c_str());
    return TRUE;
  }
  if (setenv(existing.empty() ? n.c_str() : existing.c_str(), ansiToUtf8(value).c_str(), 1) != 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return TRUE;
}

// ---- the command line and the modules -------------------------------------------------------

// Rebuilt from the host's argv with Windows quoting, in code page 1252.
namespace {

// The command line: the one the parent's CreateProcess wrote, as written; for a program started
// otherwise, its arguments made into one line, each quoted as the rules of the command line give
// it back.  In code page 1252 or in UTF-8.
std::string commandLineText(bool utf8) {
  std::string raw = readWhole("/proc/self/cmdline");
  // The line our parent's CreateProcess wrote, when its arguments are ours (a program started
  // some other way may have inherited a stale one).
  if (const char* given = getenv("ZQW32_COMMAND_LINE")) {
    std::vector<std::string> mine;
    for (size_t i = 0; i < raw.size();) {
      size_t j = raw.find('\0', i);
      if (j == std::string::npos) j = raw.size();
      mine.push_back(raw.substr(i, j - i));
      i = j + 1;
    }
    // The program's own name may have been made absolute on the way (the emulator does).
    std::vector<std::string> theirs = parseCommandLine(given);
    if (!mine.empty() && theirs.size() == mine.size() && std::equal(mine.begin() + 1, mine.end(), theirs.begin() + 1))
      return utf8 ? std::string(given) : utf8ToAnsi(given);
  }
  std::string out;
  size_t i = 0;
  bool first = true;
  while (i < raw.size()) {
    size_t j = raw.find('\0', i);
    if (j == std::string::npos) j = raw.size();
    if (!first) out += ' ';
    std::string_view arg = std::string_view(raw).substr(i, j - i);
    out += quoteArg(utf8 ? std::string(arg) : utf8ToAnsi(arg), first);
    first = false;
    i = j + 1;
  }
  return out;
}

}  // namespace

LPSTR WINAPI GetCommandLineA(void) {
  static std::string line = commandLineText(false);
  return &line[0];
}

LPWSTR WINAPI GetCommandLineW(void) {
  static std::u16string line = utf8ToUtf16(commandLineText(true));
  return reinterpret_cast<LPWSTR>(&line[0]);
}

namespace {

// A module handle is the dynamic linker's handle of a loaded object (its link_map).
struct link_map* mainMap() {
  static struct link_map* m = static_cast<struct link_map*>(dlopen(nullptr, RTLD_LAZY));
  return m;
}

bool isLoadedMap(const void* h) {
  for (struct link_map* m = mainMap(); m; m = m->l_next)
    if (m == h) return true;
  return false;
}

}  // namespace

HMODULE WINAPI GetModuleHandleA(LPCSTR name) {
  if (!name) return reinterpret_cast<HMODULE>(mainMap());
  if (HMODULE pe = peModuleHandle(name)) return pe;  // a mapped PE image
  std::string n = ansiToUtf8(name);
  // A library that binds its own exports, perhaps carried by the program itself.
  if (HMODULE bound = boundHostModule(n.find('.') == std::string::npos ? n + ".dll" : n)) return bound;
  void* h = dlopen(n.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (h) {
    dlclose(h);  // loaded by someone else: stays
    return static_cast<HMODULE>(h);
  }
  // By file name without regard to case, also with ".dll" standing for ".so" and "lib" added.
  std::string stem = n;
  if (stem.size() > 4 && equalNoCase(stem.substr(stem.size() - 4), ".dll")) stem.resize(stem.size() - 4);
  for (struct link_map* m = mainMap(); m; m = m->l_next) {
    if (!m->l_name || !*m->l_name) continue;
    std::string base = m->l_name;
    base = base.substr(base.rfind('/') + 1);
    if (equalNoCase(base, n) || equalNoCase(base, stem + ".so") || equalNoCase(base, "lib" + stem + ".so"))
      return reinterpret_cast<HMODULE>(m);
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return NULL;
}

// As Windows XP and later: a name cut to the buffer is NUL-terminated, returns nSize and sets
// ERROR_INSUFFICIENT_BUFFER.
DWORD WINAPI GetModuleFileNameA(HMODULE h, LPSTR buf, DWORD size) {
  std::string path;
  if (!h || h == reinterpret_cast<HMODULE>(mainMap())) {
    path = exePath();
  } else if (peModulePath(h, &path)) {
    // a mapped PE image
  } else if (isLoadedMap(h)) {
    const char* n = reinterpret_cast<struct link_map*>(h)->l_name;
    path = (n && *n) ? std::string(n) : exePath();
  } else {
    Dl_info info;
    if (dladdr(h, &info) && info.dli_fbase == static_cast<void*>(h) && info.dli_fname) path = info.dli_fname;
  }
  if (path.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  std::string ansi = utf8ToAnsi(path);
  if (!buf || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (ansi.size() >= size) {
    std::memcpy(buf, ansi.data(), size - 1);
    buf[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(buf, ansi.c_str(), ansi.size() + 1);
  return static_cast<DWORD>(ansi.size());
}


// Any process of the machine by its id.  Our own id gives the process itself; another process is
// watched by its entry in /proc (its start time tells it from a later process with the same id).
HANDLE WINAPI OpenProcess(DWORD access, BOOL inherit, DWORD id) {
  if (id == GetCurrentProcessId()) {
    Object* self = currentProcessObject();
    HANDLE h = newHandle(self);
    self->unref();
    return h;
  }
  if (ProcessObj* child = openChild(static_cast<pid_t>(id))) {
    HANDLE h = newHandle(child);
    child->unref();
    return h;
  }
  unsigned long long start = 0;
  bool ended = false;
  if (id == 0 || !procState(static_cast<pid_t>(id), &start, &ended)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return NULL;
  }
  auto* p = new ProcessObj;
  p->pid = static_cast<pid_t>(id);
  p->foreign = true;
  p->startTime = start;
  if (inherit) p->handleFlags = HANDLE_FLAG_INHERIT;
  HANDLE h = newHandle(p);
  p->unref();
  return h;
}

BOOL WINAPI EnumProcesses(DWORD* ids, DWORD cb, LPDWORD needed) {
  if (!ids || !needed) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DIR* d = opendir("/proc");
  if (!d) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  DWORD n = 0, room = cb / sizeof(DWORD);
  while (struct dirent* e = readdir(d)) {
    char* end = nullptr;
    unsigned long v = std::strtoul(e->d_name, &end, 10);
    if (!end || *end || v == 0) continue;
    if (n < room) ids[n] = static_cast<DWORD>(v);
    n++;
  }
  closedir(d);
  *needed = (n < room ? n : room) * sizeof(DWORD);
  return TRUE;
}

// The program a process runs: the file /proc/PID/exe names, or, when that is the emulator
// (qemu-i386 runs our programs where the host cannot), the program it was given.
DWORD WINAPI GetModuleFileNameExW(HANDLE h, HMODULE module, LPWSTR buf, DWORD size) {
  Ref<ProcessObj> p(fromHandle(h, Kind::Process));
  if (!p) return 0;
  if (module || !buf || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (p->self) return GetModuleFileNameW(NULL, buf, size);
  std::string base = "/proc/" + std::to_string(p->pid);
  char exe[4096];
  ssize_t n = readlink((base + "/exe").c_str(), exe, sizeof exe - 1);
  if (n <= 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  std::string path(exe, static_cast<size_t>(n));
  std::string name = path.substr(path.rfind('/') + 1);
  if (name.compare(0, 5, "qemu-") == 0) {
    std::string raw = readWhole((base + "/cmdline").c_str());
    std::vector<std::string> args;
    for (size_t i = 0; i < raw.size();) {
      size_t j = raw.find('\0', i);
      if (j == std::string::npos) j = raw.size();
      args.push_back(raw.substr(i, j - i));
      i = j + 1;
    }
    // The emulator's options, those that take a value skipped with it, then the program.
    static const char* const withValue[] = {"-L", "-E", "-U", "-0", "-cpu", "-R", "-s", "-d", "-D", "-B", "-p",
                                            "-r", "-g", "-seed", "-trace", "-plugin", "-dfilter"};
    size_t k = 1;
    while (k < args.size() && !args[k].empty() && args[k][0] == '-') {
      bool takes = false;
      for (const char* o : withValue) takes = takes || args[k] == o;
      k += takes ? 2 : 1;
    }
    if (k >= args.size()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
    path = args[k];
    if (path.empty() || path[0] != '/') {
      char cwd[4096];
      ssize_t c = readlink((base + "/cwd").c_str(), cwd, sizeof cwd - 1);
      if (c > 0) path = std::string(cwd, static_cast<size_t>(c)) + "/" + path;
      if (char* real = realpath(path.c_str(), nullptr)) {
        path = real;
        free(real);
      }
    }
  }
  std::u16string w = utf8ToUtf16(path);
  return copyModuleNameW(w, buf, size);
}

}  // extern "C"
