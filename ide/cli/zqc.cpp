// zqc: the command-line compiler.  Compiles module sources (".zq") into module files in the
// project's Release folder, each after the modules it uses and only when it is not current,
// then compiles the query file (".zqq") and runs it on its query thread.  What the results
// console shows goes to standard output as it comes, the Build pane's messages to standard error.
// While the query runs this thread takes the console's messages.
//
//   zqc [-p FOLDER] [-e LIMIT] [-v] [-x] [-g] [-t SECONDS] module.zq ... query.zqq
//
//   -p  the project folder (default: the folder of the query file, else of the first module)
//   -e  the error limit of every file, 1 to 255 (default 20)
//   -v  verbose build messages
//   -x  build the query as a standalone program (Release\QUERY.exe) and run that program
//   -g  write the debugger's information file ("%s.zqdbg") beside each module compiled
//   -t  abort the query and end with exit code 3 when it has not ended after that many seconds
//       (more than 0, less than 4294967.295)
//
// Exit code: 0, 1 when a compile failed, 2 when the query ended in a run-time error or abort, 3
// on the time limit, 64 for a wrong command line.
#include <windows.h>
#include <orbin.h>
#include <syntax.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../build/driver.h"
#include "../build/modtable.h"
#include "../build/project.h"
#include "../build/services.h"
#include "../../rtl/query/console.h"
#include "../../rtl/query/consolewnd.h"
#include "../../rtl/query/runner.h"
#include "cli_io.h"

using zqcli::writeTo;

namespace {

// How long a query that ran out of time has to end after it was aborted.
const DWORD kAbortGraceMs = 5000;

int WINAPI onDblClk(EdiDoc*) { return 0; }

// The Build pane's text since the last call goes to standard error.
void flushPane() {
  MsgPrintQueued();
  EdiDoc* pane = IDEMsgGetEditor(MSG_PANE_BUILD);
  std::string s;
  bool first = true;
  for (EdiLine* n = pane ? pane->head.next : nullptr; n; n = n->next) {
    if (!first) s += "\n";
    s.append(n->text, n->length);
    first = false;
  }
  IDEMsgClearWindow(MSG_PANE_BUILD);
  if (!s.empty()) writeTo(STD_ERROR_HANDLE, s + "\n");
}

void discardPane() {
  MsgPrintQueued();
  IDEMsgClearWindow(MSG_PANE_BUILD);
}

std::string stemOf(const std::string& path) {
  size_t cut = path.find_last_of("\\/:");
  std::string s = cut == std::string::npos ? path : path.substr(cut + 1);
  size_t dot = s.rfind('.');
  return dot == std::string::npos || dot == 0 ? s : s.substr(0, dot);
}

bool endsWithNoCase(const std::string& s, const char* tail) {
  size_t n = std::strlen(tail);
  return s.size() >= n && lstrcmpiA(s.c_str() + s.size() - n, tail) == 0;
}

struct Use {
  std::string name;
  LONG line, column;  // 0-based
};

// The `use` list of a module source, in source order (a parse of its declarations).
std::vector<Use> usesOf(const std::string& path) {
  std::vector<Use> out;
  EdiDoc* copy = ideOpenCompileCopy(path.c_str());
  if (!copy) {
    discardPane();  // the compile's own attempt reports it
    return out;
  }
  static std::vector<Use>* result;
  result = &out;
  if (setjmp(CompileRestartBuf) == 0) {
    sy.document = copy;
    sy.errorCount = 0;
    sy.warningCount = 0;
    sy.errorLimit = 100;
    sy.abortWord = 0;
    if (SyntDecl())
      for (const SyntUse* u = sy.useList; u; u = u->next) result->insert(result->begin(), Use{u->name, u->line, u->column});
  }
  ideReleaseCompileCopy(copy);
  discardPane();  // the compile itself reports the errors
  return out;
}

struct Builder {
  std::vector<std::string> sources;
  std::vector<int> state;  // 0 not visited, 1 in progress, 2 done
  std::vector<int> path;   // the modules in progress, outermost first
  bool failed = false;

  int find(const std::string& name) const {
    for (size_t i = 0; i < sources.size(); i++)
      if (lstrcmpiA(stemOf(sources[i]).c_str(), stemOf(name).c_str()) == 0) return (int)i;
    return -1;
  }
  // Modules that use each other cannot be built: each needs the other's module file first.
  void reportCycle(int i, int k, const Use& u) {
    std::string chain;
    size_t from = 0;
    while (from < path.size() && path[from] != k) from++;
    for (size_t j = from; j < path.size(); j++) chain += "\"" + stemOf(sources[path[j]]) + "\" uses ";
    chain += "\"" + stemOf(sources[k]) + "\"";
    std::string file = sources[i].substr(sources[i].find_last_of("\\/") + 1);
    MsgPrintf("\n%s:%d:%d:  Modules use each other: %s", file.c_str(), (int)u.line + 1, (int)u.column + 1, chain.c_str());
    failed = true;
  }
  // Builds a module after the modules it uses (each once).
  void build(int i) {
    if (state[i] != 0 || failed) return;
    state[i] = 1;
    path.push_back(i);
    for (const Use& u : usesOf(sources[i])) {
      int k = find(u.name);
      if (k >= 0 && state[k] == 1) reportCycle(i, k, u);
      if (k >= 0) build(k);
      if (failed) break;
    }
    path.pop_back();
    state[i] = 2;
    if (failed) return;
    if (buildIsModuleCurrent(sources[i].c_str())) {
      if (gIDEFlags & IdeFlagVerbose) MsgPrintf("\nModule %s is up to date.", sources[i].c_str());
      flushPane();
      return;
    }
    EdiDoc* copy = ideOpenCompileCopy(sources[i].c_str());
    if (!copy || !buildModuleFile(copy)) failed = true;
    flushPane();
  }
};

// Builds the query as a standalone program and runs it as its own process, which writes what its
// results console shows to our standard output.
int runStandalone(const std::string& query, DWORD timeoutMs) {
  buildRunAfter = 0;
  int compiled = buildCompileQuery(query.c_str(), 0);
  flushPane();
  LPCSTR exe = projectExePath();
  if (!compiled || !exe) return 1;
  std::string commandLine = std::string("\"") + exe + "\"";
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back(0);
  STARTUPINFOA si;
  std::memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi;
  if (!CreateProcessA(NULL, line.data(), NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi)) {
    MsgPrintf("\nERROR: Failed to start \"%s\" [%d]", exe, (int)GetLastError());
    flushPane();
    return 1;
  }
  CloseHandle(pi.hThread);
  DWORD code = 1;
  if (WaitForSingleObject(pi.hProcess, timeoutMs) != WAIT_OBJECT_0) {
    TerminateProcess(pi.hProcess, 3);
    writeTo(STD_ERROR_HANDLE, "\nERROR: The query did not end in time.\n");
    code = 3;
  } else if (!GetExitCodeProcess(pi.hProcess, &code) || code > 2) {
    code = 2;
  }
  CloseHandle(pi.hProcess);
  return (int)code;
}

// The arguments of the command line as the C run-time library splits it, in the ANSI code page
// the file names are passed on in (the host's argv may be in another encoding).  The program's
// name, the first token, is left out.
std::vector<std::string> commandArguments() {
  std::vector<std::string> out;
  const char* p = GetCommandLineA();
  if (!p) return out;
  // The program's name: up to a blank, or quoted without escapes.
  if (*p == '"') {
    for (p++; *p && *p != '"'; p++) {
    }
    if (*p) p++;
  } else {
    while (*p && *p != ' ' && *p != '\t') p++;
  }
  for (;;) {
    while (*p == ' ' || *p == '\t') p++;
    if (!*p) return out;
    std::string a;
    bool quoted = false;
    for (; *p && (quoted || (*p != ' ' && *p != '\t')); p++) {
      if (*p == '\\') {
        size_t n = 0;
        while (p[n] == '\\') n++;
        if (p[n] == '"') {
          a.append(n / 2, '\\');
          p += n;
          if (n % 2) {
            a += '"';
            continue;
          }
        } else {
          a.append(n, '\\');
          p += n - 1;
          continue;
        }
      }
      if (*p == '"') {
        if (quoted && p[1] == '"') {
          a += '"';
          p++;
        } else {
          quoted = !quoted;
        }
      } else {
        a += *p;
      }
    }
    out.push_back(a);
  }
}

// A decimal number from low to high (whole when asked); false for anything else.
bool numberIn(const std::string& text, double low, double high, bool whole, double* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (!end || *end || v != v || v < low || v > high) return false;
  if (whole && v != (double)(long)v) return false;
  *out = v;
  return true;
}

// The value of -e (an error limit, 1 to 255) or -t (seconds above 0, as milliseconds below
// INFINITE); false for any other text.
bool optionValue(const std::string& option, const std::string& text, int* limit, DWORD* timeoutMs) {
  double v;
  if (option == "-e") {
    if (!numberIn(text, 1, 255, true, &v)) return false;
    *limit = (int)v;
    return true;
  }
  // Milliseconds below INFINITE; at least one.
  if (!numberIn(text, 0.001, (double)(INFINITE - 1) / 1000.0, false, &v)) return false;
  *timeoutMs = (DWORD)(v * 1000.0);
  return *timeoutMs > 0;
}

// The project folder named by -p must be an existing folder.
bool checkFolder(const std::string& folder) {
  DWORD a = GetFileAttributesA(folder.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    if (error == ERROR_FILENAME_EXCED_RANGE)
      writeTo(STD_ERROR_HANDLE, "\nERROR: The project folder \"" + folder + "\" cannot be used: " + ideErrorText(error) + "\n");
    else
      writeTo(STD_ERROR_HANDLE, "\nERROR: The project folder \"" + folder + "\" does not exist.\n");
    return false;
  }
  if (!(a & FILE_ATTRIBUTE_DIRECTORY)) {
    writeTo(STD_ERROR_HANDLE, "\nERROR: The project folder \"" + folder + "\" is a file, not a folder.\n");
    return false;
  }
  return true;
}

int usage() {
  writeTo(STD_ERROR_HANDLE, "usage: zqc [-p FOLDER] [-e LIMIT] [-v] [-x] [-g] [-t SECONDS] module.zq ... query.zqq\n");
  return 64;
}

// A wrong command line: the argument and what is wrong with it, then the usage.
int badArgument(const std::string& argument, const std::string& why) {
  writeTo(STD_ERROR_HANDLE, "zqc: \"" + argument + "\": " + why + "\n");
  return usage();
}

// What an argument that is neither an option nor a module or query file is.
std::string notAFileToCompile(const std::string& a) {
  if (a.size() > 1 && a[0] == '-') return "no such option";
  size_t name = a.find_last_of("\\/");
  name = name == std::string::npos ? 0 : name + 1;
  size_t dot = a.rfind('.');
  if (dot == std::string::npos || dot <= name)
    return "no extension: a module's name ends in \".zq\", a query file's in \".zqq\"";
  return "the extension \"" + a.substr(dot) + "\" is neither a module's (\".zq\") nor a query file's (\".zqq\")";
}

}  // namespace

int main() {
  std::string folder, query;
  std::vector<std::string> modules;
  int limit = 20;
  DWORD timeoutMs = INFINITE;
  bool standalone = false;
  std::vector<std::string> args = commandArguments();
  for (size_t i = 0; i < args.size(); i++) {
    std::string a = args[i];
    if (a == "-p" || a == "-e" || a == "-t") {
      if (i + 1 >= args.size())
        return badArgument(a, a == "-p" ? "the project folder is missing behind it" : "its value is missing behind it");
      std::string v = args[++i];
      if (a == "-p")
        folder = v;
      else if (!optionValue(a, v, &limit, &timeoutMs))
        return badArgument(a + " " + v, a == "-e" ? "the error limit is a whole number from 1 to 255"
                                                  : "the time limit is a number of seconds, more than 0 and "
                                                    "less than 4294967.295");
    } else if (a == "-v") {
      gIDEFlags |= IdeFlagVerbose;
    } else if (a == "-x") {
      standalone = true;
    } else if (a == "-g") {
      debugSetInfoFiles(1);
    } else if (endsWithNoCase(a, ".zqq")) {
      if (!query.empty())
        return badArgument(a, "a second query file (\"" + query + "\" is the query): one query is compiled and run");
      query = a;
    } else if (endsWithNoCase(a, ".zq")) {
      modules.push_back(a);
    } else {
      return badArgument(a, notAFileToCompile(a));
    }
  }
  if (query.empty() && modules.empty()) {
    if (args.empty()) return usage();
    writeTo(STD_ERROR_HANDLE, "zqc: no module (\".zq\") or query file (\".zqq\") is named\n");
    return usage();
  }
  if (!folder.empty() && !checkFolder(folder)) return 1;

  HelpInit(NULL);
  IDEMsgInitPanes(onDblClk, 0);
  if (folder.empty()) {
    const std::string& any = query.empty() ? modules[0] : query;
    size_t cut = any.find_last_of("\\/");
    folder = cut == std::string::npos ? std::string(".") : any.substr(0, cut + 1);
  }
  projectSetFolder(folder.c_str());
  ProjectFileSettings settings;
  std::memset(&settings, 0, sizeof settings);
  settings.bldflags = (DWORD)limit;
  for (const std::string& m : modules) projectSetFileSettings(m.c_str(), &settings);
  if (!query.empty()) {
    if (standalone) settings.bldflags |= PROJECT_BLD_STANDALONE;
    projectSetFileSettings(query.c_str(), &settings);
  }

  ModuleTableEntry* runtime = nullptr;
  if (!moduleLoadRuntime(&runtime)) {
    writeTo(STD_ERROR_HANDLE, "\nERROR: The run-time library ZqRTL.dll cannot be loaded.\n");
    return 1;
  }
  buildRegisterQueryDone();

  Builder b;
  b.sources = modules;
  b.state.assign(modules.size(), 0);
  for (size_t i = 0; i < modules.size() && !b.failed; i++) b.build((int)i);
  flushPane();
  if (b.failed) return 1;
  if (query.empty()) return 0;
  if (standalone) return runStandalone(query, timeoutMs);

  // The console's log is what the results console shows: passed on to standard output as it
  // comes.
  zqcli::ConsoleLog log;
  HANDLE writer = log.open("zqc");
  if (writer == INVALID_HANDLE_VALUE) return 1;
  rtlConsoleSetLogFile(writer);
  // Nobody looks at the console here: it runs as its grid and log, without windows or fonts.
  rtlConsoleSetWindowless(TRUE);
  buildRunAfter = 1;
  int compiled = buildCompileQuery(query.c_str(), 0);
  flushPane();
  int exitCode = 0;
  auto passLines = [](void* l) {
    rtlConsoleFlushLog();
    static_cast<zqcli::ConsoleLog*>(l)->pass(false);
  };
  if (!compiled) {
    exitCode = 1;
  } else if (!buildWaitQuery(timeoutMs, passLines, &log)) {
    writeTo(STD_ERROR_HANDLE, "\nERROR: The query did not end in time.\n");
    exitCode = 3;
    // Ended as the console's Abort ends it; a query that does not take the abort (it waits in a
    // system call) ends with the process.
    rtlAbortQuery();
    if (!buildWaitQuery(kAbortGraceMs, passLines, &log)) {
      rtlConsoleFlushLog();
      log.pass(true);
      log.close();
      ExitProcess(3);
    }
  } else if (rtlQueryFailed()) {
    exitCode = 2;
  }
  flushPane();
  rtlConsoleSetLogFile(INVALID_HANDLE_VALUE);
  log.pass(true);
  return exitCode;
}
