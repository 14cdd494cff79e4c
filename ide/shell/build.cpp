// The build commands: which file is compiled, the worker threads that compile and build, the
// dependency walk over the modules' use lists, Build All, Rebuild All, Clean All and Abort.
//
// One build at a time: a command marks the build as running before its thread exists, so a second
// command cannot start another one in between.  The threads read the project from the build's
// store (project.h), never from the project tree, print through MsgPrintf and never hold the
// module-table lock while they call anything that may wait for the main thread.
#include "ide.h"

#include <syntax.h>
#include <vesk_shared.h>

#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include "modfile.h"

namespace {

// A table that grew makes the parse run again; a table that keeps growing would loop.
const int kMaxRestarts = 64;

bool verbose() { return (gIDEFlags & IdeFlagVerbose) != 0; }

// The project's files in tree order, as the build's store holds them.
std::vector<std::string> projectFilePaths() {
  std::vector<std::string> files;
  char path[MAX_PATH];
  for (int i = 0; projectFileAt(i, path, nullptr, nullptr); i++) files.push_back(path);
  return files;
}

bool isModuleSource(LPCSTR path) { return path && (ideGetOpenFlagsByName(path) & EDI_OPEN_MODULE); }
bool isQueryFile(LPCSTR path) { return path && (ideGetOpenFlagsByName(path) & EDI_OPEN_QUERY); }

std::string moduleNameOf(const std::string& dll) {
  size_t cut = dll.find_last_of("\\/");
  std::string name = cut == std::string::npos ? dll : dll.substr(cut + 1);
  size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The dependency walk of one build thread: the modules whose build is under way (outermost
// first), to refuse modules that use each other, and those built or found current already, so
// that a module used by several others is looked at once per build.
struct Walk {
  std::vector<std::string> active;  // module DLL paths
  std::vector<std::string> done;
  int depth = 0;
  bool session = false;  // kept across the top-level calls of one build thread
};
thread_local Walk tWalk;

bool listed(const std::vector<std::string>& list, const std::string& dll) {
  for (const std::string& d : list)
    if (lstrcmpiA(d.c_str(), dll.c_str()) == 0) return true;
  return false;
}

// Keeps the walk's memory for the whole of a build thread.
struct WalkSession {
  WalkSession() {
    tWalk = Walk{};
    tWalk.session = true;
  }
  ~WalkSession() { tWalk = Walk{}; }
};

// The project source of a used module, by its module DLL path; "" when it is no project file.
std::string sourceOfModule(LPCSTR name) {
  char dll[MAX_PATH], source[MAX_PATH];
  DWORD bldflags = 0;
  if (!projectModuleDllPath(name, dll) || !projectFindSourceOfDll(dll, source, &bldflags)) return std::string();
  return source;
}

// The names of the copy's use list in source order, from a parse of its declarations; 0 (with
// the messages printed) when the parse failed or was aborted.
int parseUses(EdiDoc* copy, LPCSTR path, std::vector<std::string>* names) {
  // What must survive a jump back to the restart buffer.
  static std::vector<std::string>* out;
  static int restarts;
  static ProjectFileSettings settings;
  out = names;
  restarts = 0;
  projectGetFileSettings(path, &settings);
  int code = setjmp(CompileRestartBuf);
  if (code == CompileAborted || (code != 0 && ++restarts > kMaxRestarts)) {
    MsgPrintf("\n\nBuild aborted.\n");
    return 0;
  }
  if (code != 0 && verbose()) MsgPrintf("\n\nRestarting compilation...\n");
  sy.document = copy;
  sy.abortWord = 0;
  sy.warningCount = 0;
  sy.errorCount = 0;
  sy.errorLimit = (LONG)(settings.bldflags & PROJECT_BLD_ERROR_LIMIT);
  if (sy.errorLimit == 0) sy.errorLimit = 1;
  sy.syntflags = settings.syntflags;
  if (!SyntDecl()) {
    MsgPrintf("\n\nTotal errors:   %d\n", (int)sy.errorCount);
    MsgPrintf("Total warnings: %d\n", (int)sy.warningCount);
    return 0;
  }
  out->clear();
  for (const SyntUse* u = sy.useList; u; u = u->next) out->insert(out->begin(), u->name);
  return 1;
}

// "Modules use each other" with the chain from the module reached again.
void printCycle(const std::string& dll) {
  std::string chain;
  size_t from = 0;
  while (from < tWalk.active.size() && lstrcmpiA(tWalk.active[from].c_str(), dll.c_str()) != 0) from++;
  for (size_t i = from; i < tWalk.active.size(); i++) chain += "\"" + moduleNameOf(tWalk.active[i]) + "\" uses ";
  chain += "\"" + moduleNameOf(dll) + "\"";
  MsgPrintf("\nError: Modules use each other: %s\n", chain.c_str());
}

// The used modules of the walk's current module, each built first; 0 at the first failure.
int buildUsed(const std::vector<std::string>& sources, int rebuild) {
  for (const std::string& s : sources)
    if (!buildModuleIfStale(s.c_str(), rebuild)) return 0;
  return 1;
}

// The modules a module file says it uses (after the run-time library), as project sources ("" for
// one that is no project file); false when the file cannot be read as a module file.
bool usesOfModuleFile(LPCSTR dll, std::vector<std::string>* sources) {
  LPSTR names = nullptr;
  DWORD count = 0;
  ULONGLONG stamp = 0;
  int n = linkReadModuleUses(dll, &names, &count, &stamp);
  if (n <= 0 || !names) {
    BasFree(names);
    return false;
  }
  int k = 0;
  for (const char* p = names; k < n && (DWORD)k < count; p += std::strlen(p) + 1, k++)
    if (k > 0) sources->push_back(sourceOfModule(p));
  BasFree(names);
  return true;
}

// ---- threads ----------------------------------------------------------------------------------
struct ModuleArg {
  LPSTR path;
  int rebuild;
};

void freeModuleArg(void* arg) {
  ModuleArg* a = (ModuleArg*)arg;
  if (!a) return;
  BasFree(a->path);
  BasFree(a);
}

// A build of the main thread's command: marked as running before its thread starts, so that no
// second command starts another one meanwhile; unmarked when the thread cannot be made.  The
// thread's stack is the compiler's reservation, whatever the program's default.
bool startThread(LPTHREAD_START_ROUTINE routine, void* arg) {
  InterlockedExchange(&buildBuilding, 1);
  HANDLE thread = CreateThread(NULL, SYNT_THREAD_STACK_SIZE, routine, arg, STACK_SIZE_PARAM_IS_A_RESERVATION, NULL);
  if (!thread) {
    InterlockedExchange(&buildBuilding, 0);
    return false;
  }
  CloseHandle(thread);
  return true;
}

// The end of a compile thread or a single-module build thread: the compiler's tables go, then
// the build is over, the query is asked for and the commands are enabled, in that order (the
// query compiles on the main thread with the same libraries).
void endBuildThread(int result, bool runQuery) {
  SyntTerminate();
  VeskTerminateHeap();
  InterlockedExchange(&buildBuilding, 0);
  if (result && runQuery && buildRunAfter && gIdeMainWindow) PostMessageA(gIdeMainWindow, WM_IDE_RUNQUERY, 0, 0);
  ideUpdateBuildCommands(1);
}

DWORD WINAPI buildCompileThread(LPVOID arg) {
  int result = buildModuleFile((EdiDoc*)arg);
  endBuildThread(result, true);
  return 0;
}

DWORD WINAPI buildModuleThread(LPVOID param) {
  ModuleArg* arg = (ModuleArg*)param;
  InterlockedExchange(&buildBuilding, 1);
  InterlockedExchange(&buildRunAfter, 0);
  ideUpdateBuildCommands(0);
  MsgPrintf(arg->rebuild ? "\n\nStarted rebuild of \"%s\"" : "\n\nStarted build of \"%s\"", arg->path);
  HANDLE bar = IDEMsgBarberPoleStart("Building...");
  int result;
  {
    WalkSession walk;
    result = buildModuleIfStale(arg->path, arg->rebuild);
  }
  MsgPrintf("\nBuild completed.");
  if (result)
    MsgPrintf(arg->rebuild ? "\nModule \"%s\" rebuilt with no errors.\n" : "\nModule \"%s\" built with no errors.\n",
              arg->path);
  else
    MsgPrintf("\nErrors encountered while building the module \"%s\"\nThe module was not built.\n", arg->path);
  freeModuleArg(arg);
  IDEMsgBarberPoleStop(bar, "");
  endBuildThread(result, false);
  return 0;
}

DWORD WINAPI buildAllThread(LPVOID) {
  HANDLE bar = IDEMsgBarberPoleStart("Building All...");
  InterlockedExchange(&buildBuilding, 1);
  InterlockedExchange(&buildRunAfter, 0);
  ideUpdateBuildCommands(0);
  MsgPrintf("\nStarted building of all modules.\n");
  bool ok = true;
  {
    WalkSession walk;
    for (const std::string& file : projectFilePaths()) {
      if (!isModuleSource(file.c_str())) continue;
      MsgPrintf("\n*** Building module \"%s\"", file.c_str());
      if (!buildModuleIfStale(file.c_str(), 0)) {
        ok = false;
        break;
      }
    }
  }
  MsgPrintf(ok ? "\n\nBuilding of all modules finished successfully.\n" : "\n\nBuilding of all modules aborted.\n");
  IDEMsgBarberPoleStop(bar, "");
  InterlockedExchange(&buildBuilding, 0);
  ideUpdateBuildCommands(1);
  return 0;
}

// The path of the active editor's file, or "" without one.
std::string activeEditorFile() {
  EdiDoc* doc = ideGetActiveEditor();
  LPCSTR name = doc ? EdiGetFileName(doc) : nullptr;
  return name ? name : "";
}

std::string activeProjectFile() {
  char path[MAX_PATH] = "";
  if (!projectGetActiveFilePath(path, MAX_PATH)) return std::string();
  return path;
}

// Deletes a module file: a missing file is no error.
void buildDeleteFile(LPCSTR path) {
  if (DeleteFileA(path)) {
    MsgPrintf("   deleted: %s\n", path);
    return;
  }
  DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return;
  MsgPrintf("Warning: Failed to delete: %s, error %d: %s\n", path, (int)error, ideErrorText(error));
}

}  // namespace

// A build starts with its pane emptied and brought to the front (a Find Results pane in front
// would hide every sign of it).
static void clearAndShowBuildPane() {
  IDEMsgClearWindow(MSG_PANE_BUILD);
  IDEMsgShowWindow(MSG_PANE_BUILD);
}

// ---- the commands ---------------------------------------------------------------------------------
int buildCompileFile(LPCSTR path, int runAfter) {
  InterlockedExchange(&buildRunAfter, runAfter ? 1 : 0);
  clearAndShowBuildPane();
  ideUpdateBuildCommands(0);
  if (isQueryFile(path)) return buildCompileQuery(path, 0);
  if (isModuleSource(path)) return buildStartCompileThread(path);
  if (verbose()) MsgPrintf("Not compiling \"%s\" : unsupported file extension.\n", path ? path : "");
  ideUpdateBuildCommands(1);
  return 0;
}

int buildCompileEditorFile(void) {
  std::string file = activeEditorFile();
  return buildCompileFile(file.empty() ? nullptr : file.c_str(), 0);
}

int buildCompileEditorFileAndRun(void) {
  std::string file = activeEditorFile();
  return file.empty() ? 0 : buildCompileFile(file.c_str(), 1);
}

int buildCompileActiveFile(void) {
  std::string file = activeProjectFile();
  return buildCompileFile(file.empty() ? nullptr : file.c_str(), 0);
}

int buildCompileActiveFileAndRun(void) {
  std::string file = activeProjectFile();
  return file.empty() ? 0 : buildCompileFile(file.c_str(), 1);
}

int buildStartCompileThread(LPCSTR path) {
  InterlockedExchange(&buildBuilding, 1);
  EdiDoc* copy = ideOpenCompileCopy(path);
  if (copy && startThread(&buildCompileThread, copy)) return 1;
  if (copy) ideReleaseCompileCopy(copy);
  InterlockedExchange(&buildCompiling, 0);
  InterlockedExchange(&buildBuilding, 0);
  ideUpdateBuildCommands(1);
  return 0;
}

int buildStartModuleBuild(LPCSTR path, int rebuild) {
  if (!isModuleSource(path)) {
    if (verbose()) MsgPrintf("Error: Cannot compile \"%s\"\n", path ? path : "");
    return 0;
  }
  clearAndShowBuildPane();
  ModuleArg* arg = (ModuleArg*)BasClearAlloc(sizeof(ModuleArg), TRUE);
  if (!arg) return 0;
  arg->path = BasAllocAsciiString(path);
  arg->rebuild = rebuild;
  if (!arg->path || !startThread(&buildModuleThread, arg)) {
    freeModuleArg(arg);
    ideUpdateBuildCommands(1);
    return 0;
  }
  return 1;
}

int buildActiveFile(int rebuild) {
  std::string file = activeProjectFile();
  return buildStartModuleBuild(file.empty() ? nullptr : file.c_str(), rebuild);
}

int buildStartBuildAll(void) {
  clearAndShowBuildPane();
  if (startThread(&buildAllThread, nullptr)) return 1;
  ideUpdateBuildCommands(1);
  return 0;
}

int buildStartRebuildAll(void) {
  buildCleanAll();
  return buildStartBuildAll();
}

int buildCleanAll(void) {
  MsgPrintf("\nDeleting all project rebuildable files...\n");
  moduleUnloadAll();
  char dll[MAX_PATH];
  for (const std::string& file : projectFilePaths())
    if (projectModuleDllPath(file.c_str(), dll)) buildDeleteFile(dll);
  MsgPrintf("Done cleaning the project.\n\n");
  return 1;
}

int buildAbort(void) {
  sy.abortWord = 1;
  InterlockedExchange(&buildRunAfter, 0);
  sm.abortWord = 1;
  return cmdKillJob();
}

// ---- the dependency walk ------------------------------------------------------------------------------
int buildModuleIfStale(LPCSTR path, int rebuild) {
  Walk& w = tWalk;
  if (w.depth == 0 && !w.session) w = Walk{};
  char dllPath[MAX_PATH] = "";
  if (path && *path && !projectModuleDllPath(path, dllPath)) {
    MsgPrintf("\nERROR: The module file of \"%s\" would have a path longer than %d characters.\n", path, MAX_PATH - 1);
    return 0;
  }
  std::string dll = dllPath;
  if (!dll.empty() && listed(w.done, dll)) return 1;
  if (!dll.empty() && listed(w.active, dll)) {
    printCycle(dll);
    return 0;
  }
  // Step 1 (an empty path fails here as a missing file).
  EdiDoc* copy = ideOpenCompileCopy(path && *path ? path : nullptr);
  if (!copy) return 0;
  // Full file times: a source saved in the same second as its module file was written is newer.
  ULONGLONG sourceTime = moduleFileTime(path), moduleTime = moduleFileTime(dll.c_str());
  bool newer = moduleTime != 0 && moduleTime > sourceTime;
  w.active.push_back(dll);
  w.depth++;
  int result = 1;
  // Steps 2 and 3: every module it uses is built first.
  std::vector<std::string> used;
  if (newer && usesOfModuleFile(dll.c_str(), &used)) {
    result = buildUsed(used, rebuild);
  } else {
    std::vector<std::string> names;
    result = parseUses(copy, path, &names);
    for (size_t i = 0; result && i < names.size(); i++) {
      std::string source = sourceOfModule(names[i].c_str());
      if (source.empty()) {
        char usedDll[MAX_PATH] = "";
        projectModuleDllPath(names[i].c_str(), usedDll);
        MsgPrintf("\nError: Don't know how to build \"%s\"\n", usedDll);
        result = 0;
      } else {
        used.push_back(source);
      }
    }
    if (result) result = buildUsed(used, rebuild);
  }
  w.depth--;
  w.active.pop_back();
  if (!result) {
    ideReleaseCompileCopy(copy);
    return 0;
  }
  // Steps 4 and 5: a module file that is newer than its source, as it was written, and loads as
  // current is not compiled again (unless rebuilding).
  if (newer) {
    if (!rebuild && buildIsModuleCurrent(path)) {
      if (verbose()) MsgPrintf("\n    %s does not need to be recompiled.", path);
      infoRefreshModules();
      ideReleaseCompileCopy(copy);
      w.done.push_back(dll);
      return 1;
    }
    if (rebuild && verbose()) MsgPrintf("\nRebuild: Forced compilation of \"%s\".\n", path);
  }
  result = buildModuleFile(copy);  // releases the copy
  if (result) w.done.push_back(dll);
  return result;
}

// ---- the dispatcher's part ------------------------------------------------------------------------
int buildDispatchCommand(int id) {
  bool editorFile = id == 40056 || id == 40060;
  bool activeFile = id == 40061 || id == 40063 || id == 40067 || id == 40438;
  bool project = id == 40064 || id == 40065 || id == 40066;
  if (id == 40062) {
    // The installer compiler's run cannot be aborted: Abort is disabled while it runs.
    if (ideIsInstallerBusy())
      ideNotApplicable();
    else
      buildAbort();
    return 1;
  }
  if (!editorFile && !activeFile && !project) return 0;
  // One build at a time, and none under a running query: its code lies in the modules a build
  // unloads.
  bool allowed = !projectIsBusy();
  if (editorFile) allowed = allowed && ideCanCompileEditorFile();
  if (activeFile) allowed = allowed && ideCanCompileActiveFile();
  if (project) allowed = allowed && ideGetCommandState(id) != 0;
  if (!allowed) {
    ideNotApplicable();
    return 1;
  }
  switch (id) {
    case 40056: buildCompileEditorFile(); break;
    case 40060: buildCompileEditorFileAndRun(); break;
    case 40061: buildCompileActiveFileAndRun(); break;
    case 40063: buildCompileActiveFile(); break;
    case 40064: buildStartBuildAll(); break;
    case 40065: buildStartRebuildAll(); break;
    case 40066: buildCleanAll(); break;
    case 40067: buildActiveFile(0); break;
    case 40438: buildActiveFile(1); break;
  }
  return 1;
}
