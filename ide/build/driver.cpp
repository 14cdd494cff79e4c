// The build driver (see driver.h).
#include "driver.h"

#include <code.h>
#include <durel.h>
#include <orbin.h>
#include <syntax.h>
#include <vesk_shared.h>
#include <vesk_symtab.h>

#include <csetjmp>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "../../rtl/query/ideinfo.h"
#include "../../rtl/query/runner.h"
#include "modfile.h"
#include "modtable.h"
#include "project.h"
#include "commands.h"
#include "services.h"

volatile LONG buildCompiling = 0;
volatile LONG buildBuilding = 0;
volatile LONG buildRunAfter = 0;

int buildIsRunning(void) { return buildCompiling || buildBuilding ? 1 : 0; }

namespace {

// The source's full path, as the debugger's records hold it (the folder a relative name was
// given in is not known to a debugger reading them later).
std::string fullPathOf(const std::string& path) {
  char full[MAX_PATH];
  DWORD n = path.empty() ? 0 : GetFullPathNameA(path.c_str(), sizeof full, full, NULL);
  return n && n < sizeof full ? std::string(full, n) : path;
}

// A table that grew makes the unit compile again; a table that keeps growing would loop.
const int kMaxRestarts = 64;
// Sources beyond this size get no symbol-table hint (the table's reservation is the limit anyway).
const DWORD kSymbolHintLimit = 0x4000000;

// The option bits of a file as the driver hands them on.
struct Options {
  ProjectFileSettings s;
  LONG errorLimit;
  bool warningsAsErrors;
  DWORD bldflags;
};

Options optionsOf(LPCSTR path) {
  Options o;
  projectGetFileSettings(path, &o.s);
  o.errorLimit = (LONG)(o.s.bldflags & PROJECT_BLD_ERROR_LIMIT);
  if (o.errorLimit == 0) o.errorLimit = 1;
  o.warningsAsErrors = (o.s.bldflags & PROJECT_BLD_WARNINGS_AS_ERRORS) != 0;
  o.bldflags = o.s.bldflags & PROJECT_BLD_OPTION_MASK;
  return o;
}

// The user's file of a compile copy: the file name of its parameter document.
LPCSTR sourceOf(EdiDoc* copy) {
  EdiDoc* user = (EdiDoc*)(ULONG_PTR)EdiGetParam(copy);
  return EdiGetFileName(user ? user : copy);
}

const char* fileNameOf(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; p++)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  return name;
}

struct RoutineRow {
  LONG line, column;
  VeskSymbNode* symbol;
};

// State of one module compile that must survive a longjmp to CompileRestartBuf.
struct ModuleCompile {
  EdiDoc* copy;
  ModuleTableEntry* entry;
  ModuleTableEntry saved;
  bool haveSaved;
  std::vector<RoutineRow> routines;
  Options opt;
  std::string source;
  int restarts;
  bool limitPrinted;  // the parser has printed the error-limit text itself
};
ModuleCompile M;

// A parse that stopped at the error limit has printed the limit's text.
bool parsed(int result, bool* limitPrinted) {
  if (!result && sy.errorCount >= sy.errorLimit) *limitPrinted = true;
  return result != 0;
}

void freeEntryTable(ModuleTableEntry* e) {
  if (!e) return;
  if (e->entries)
    for (LONG i = 0; i < e->entryCount; i++)
      if (e->entries[i].flags & VeskEntryOwnsName) BasFree(e->entries[i].name);
  BasFree(e->entries);
  e->entries = nullptr;
  e->entryCount = 0;
}

void printTotals(const char* errors, const char* warnings) {
  MsgPrintf(errors, (int)sy.errorCount);
  MsgPrintf(warnings, (int)sy.warningCount);
}

// Step 15: a module that failed leaves no file.
int failModule() {
  char dll[MAX_PATH];
  projectModuleDllPath(M.source.c_str(), dll);
  if (M.entry) freeEntryTable(M.entry);
  moduleUnloadFile(dll);
  if (GetFileAttributesA(dll) != INVALID_FILE_ATTRIBUTES) {
    DeleteFileA(dll);
    if (gIDEFlags & IdeFlagVerbose) MsgPrintf("\nDeleted %s", dll);
  }
  debugCloseInfoFile();
  return 0;
}

int compileModuleBody() {
  // Step 2.
  M.limitPrinted = false;
  sy.errorCount = 0;
  sy.warningCount = 0;
  sy.errorLimit = M.opt.errorLimit;
  sy.syntflags = M.opt.s.syntflags;
  // Step 3.  A module that fails before its entry exists leaves no file either: an older file
  // left behind would still load for the modules that use this one, with the old interface.
  if (!SyntDecl()) {
    printTotals("\n\nTotal errors:   %d\n", "Total warnings: %d\n");
    return failModule();
  }
  // Step 4.
  ModuleTableEntry* entry = nullptr;
  if (!moduleLoadUsed(M.copy, sy.useList, &entry)) {
    MsgPrintf("\n\nError loading used module(s).\n");
    return failModule();
  }
  M.entry = entry;
  // Step 5.
  for (LONG k = 1; k < entry->moduleCount; k++) entry->modules[k]->referenced = 0;
  if (!M.haveSaved) {
    M.saved = *entry;
    M.haveSaved = true;
  }
  // Step 6.
  sm.veskflags = M.opt.s.veskflags;
  sm.module = entry;
  sm.moduleIndex = (DWORD)entry->moduleCount;
  sm.usedModules = (void**)entry->modules;
  sm.input = sy.result;
  sm.sourceName = M.source.c_str();
  sm.routineSymbol = nullptr;
  sm.routineNumber = -1;
  bool declared = VeskDecl() != 0;
  if (declared) {
    // Step 7.
    M.routines.clear();
    for (SyntNode* d = (SyntNode*)sm.input; d; d = ((SyntRoutineNode*)d)->next)
      if (d->kind == SYNT_PRED || d->kind == SYNT_PROC || d->kind == SYNT_SUBR)
        M.routines.push_back({d->line, d->column, (VeskSymbNode*)((SyntRoutineNode*)d)->name});
    // Each routine, and each type and typed constant whose data the module holds, takes a row
    // of the module file's entry table, which has one more for the start of its data: a table
    // the writer could not make is said now, at the routine that is one too many (the last one
    // when the types fill the table), rather than after every routine was compiled.
    LONG rows = VeskSymbCountEntryRows(entry, (DWORD)entry->moduleCount, entry->modules);
    if (rows < (LONG)M.routines.size() + 1) rows = (LONG)M.routines.size() + 1;
    if (rows > LINK_MAX_ENTRIES && !M.routines.empty()) {
      LONG others = rows - 1 - (LONG)M.routines.size();
      LONG fit = LINK_MAX_ENTRIES - 1 - others;  // routines that fit beside the others
      if (fit < 0) fit = 0;
      const RoutineRow& r = M.routines[fit < (LONG)M.routines.size() ? fit : M.routines.size() - 1];
      std::string file = M.source.substr(M.source.find_last_of("\\/") + 1);
      if (others == 0)
        MsgPrintf("\n%s:%d:%d:  Too many routines for one module (more than %d: a module file's entry table has at "
                  "most %d rows, one of them the start of its data). Split the module.",
                  file.c_str(), (int)r.line + 1, (int)r.column + 1, LINK_MAX_ENTRIES - 1, LINK_MAX_ENTRIES);
      else
        MsgPrintf("\n%s:%d:%d:  Too many routines for one module (more than %d beside the %d rows of its types and "
                  "typed constants: a module file's entry table has at most %d rows, one of them the start of its "
                  "data). Split the module.",
                  file.c_str(), (int)r.line + 1, (int)r.column + 1, (int)fit, (int)others, LINK_MAX_ENTRIES);
      sy.errorCount++;
      M.routines.clear();
      declared = false;
    }
  }
  if (declared) {
    debugOpenInfoFile(entry);
    if (!CodeInit(0, fullPathOf(M.source).c_str())) {
      M.routines.clear();
      debugCloseInfoFile();
      return 0;
    }
    // Step 8.
    c.codeflags = M.opt.s.codeflags;
    c.moduleIndex = (DWORD)entry->moduleCount;
    c.routineOffset += c.routineSize;
    c.routineSize = 0;
    freeEntryTable(entry);
    LONG rows = VeskSymbCalcEntryTableLength(entry);
    if (rows < (LONG)M.routines.size() + 1) rows = (LONG)M.routines.size() + 1;
    entry->entries = (VeskEntry*)BasClearAlloc(sizeof(VeskEntry) * (DWORD)rows, TRUE);
    if (!entry->entries) {
      MsgPrintf("\nERROR: Out of memory.");
      return failModule();
    }
    entry->entryCount = (LONG)M.routines.size() + 1;
    // Step 9.
    for (size_t i = 1; i <= M.routines.size() && sy.errorCount < sy.errorLimit; i++) {
      const RoutineRow& r = M.routines[i - 1];
      MsgPrintf("\n    Compiling: %s", r.symbol->name);
      sm.routineNumber = (LONG)i;
      sy.line = r.line;
      sy.column = r.column;
      int external = 0;
      if (!parsed(SyntPred(&external), &M.limitPrinted)) continue;
      if (external) {
        entry->entries[i].address = 0xFFFFFFFF;
        continue;
      }
      entry->entries[i].address = c.routineOffset;
      sm.input = sy.result;
      sm.routineSymbol = r.symbol;
      LONG before = sy.errorCount;
      int analysed = VeskPred();
      if (sy.errorCount == 0 && (M.opt.s.veskflags & VeskOptLeafPass) && !(sm.callFlags & 1)) {
        sy.line = r.line;
        sy.column = r.column;
        if (parsed(SyntPred(&external), &M.limitPrinted)) {
          sm.input = sy.result;
          sm.routineSymbol = r.symbol;
          analysed = VeskPredLeaf();
        }
      }
      // A routine whose analysis reported errors has no tree worth generating: the module is
      // not written anyway.
      if (!analysed || sy.errorCount > before || sy.errorCount > 0) continue;
      c.statements = sm.statements;
      c.routineNumber = (DWORD)i;
      c.routineFlags = sm.routineFlags;
      c.labelCount = sm.labelCount;
      c.paramBytes = sm.paramBytes;
      c.frameBytes = sm.frameBytes;
      c.scopeCount = sm.scopeCount;
      c.callFlags = sm.callFlags;
      c.paramList = sm.paramList;
      c.routineLine = (DWORD)r.line;
      c.routineColumn = (DWORD)r.column;
      c.routineName = r.symbol->name;
      if (!CodeGenerate()) {
        sy.errorCount++;
        break;
      }
      VeskSymbSetPredLength(entry->symbols, r.symbol->name, c.routineSize);
      c.routineOffset += c.routineSize;
      c.routineSize = 0;
    }
    // Step 10.
    debugCloseInfoFile();
    M.routines.clear();
    // Step 11 (once: the parser may have printed it).
    if (sy.errorCount >= sy.errorLimit && sy.errorCount > 0 && !M.limitPrinted)
      MsgPrintf("\n\nError count reached or exceeded %d, compilation aborted.\n", (int)sy.errorLimit);
  }
  // Step 12.
  if (sy.errorCount > 0 || !declared) {
    printTotals("\n\nCompiler errors:   %d\n", "Compiler warnings: %d\n");
    return failModule();
  }
  // Step 13.
  VeskSymbCheckUsedSymbols(entry->symbols);
  for (LONG k = 1; k < entry->moduleCount; k++)
    if (!entry->modules[k]->referenced) {
      MsgPrintf("\nWarning: unused module %s", fileNameOf(entry->modules[k]->path));
      sy.warningCount++;
    }
  printTotals("\n\nCompiler errors:   %d\n", "Compiler warnings: %d\n");
  if (sy.warningCount > 0 && M.opt.warningsAsErrors) {
    MsgPrintf("\nWarnings treated as error. Build aborted.\n");
    return failModule();
  }
  // Step 14.
  VeskSymbAddHiddenSymbolConst(entry->symbols, "___QVCONSTR", 20);
  VeskSymbAddHiddenSymbolConst(entry->symbols, "___BIGWSUPPORT", 0);
  // Its public procs and subrs begin with the entry for outside callers, which modules compiled
  // against it call past.
  VeskSymbAddHiddenSymbolConst(entry->symbols, VESK_OUTSIDE_ENTRY_SYMBOL, VESK_OUTSIDE_ENTRY_BYTES);
  entry->symbols = VeskSymbReverseSymbols(entry->symbols);
  bool changed = !VeskSymbCompareSymbols(entry, &M.saved);
  LONGLONG now = linkSecondsNow();
  int waitForNextSecond = 0;
  if (changed) {
    if (gIDEFlags & IdeFlagVerbose) MsgPrintf("\nModule exports updated.");
    LONGLONG stamp = moduleInterfaceStamp(entry->path, now, &waitForNextSecond);
    entry->stampLow = (DWORD)stamp;
    entry->stampHigh = (LONG)(stamp >> 32);
  }
  if (!linkModule(entry, c.codeBase, c.routineOffset, c.relocs, sm.dataBase, sm.dataSize, sm.dataRelocs, 0))
    return failModule();
  // Stamps and file time stamps are whole seconds: when a module that uses this one was written
  // in this second before the change, one written after it in the same second could not be told
  // from it.  Only then does this second end first.
  while (waitForNextSecond && linkSecondsNow() == now) Sleep(20);
  freeEntryTable(entry);
  std::string path = entry->path;
  moduleUnload(entry);
  M.entry = nullptr;
  ModuleTableEntry* loaded = moduleLoad(path.c_str());
  if (!loaded) {
    MsgPrintf("\nERROR: Failed to load the compiled module.\n");
    return 0;
  }
  if (M.opt.s.bldflags & PROJECT_BLD_WRITE_DEF) defWriteFile(loaded);
  if (M.opt.s.bldflags & PROJECT_BLD_WRITE_HEADER) headerWriteFile(loaded);
  return 1;
}

// ---- the query ---------------------------------------------------------------------------------
struct QueryCompile {
  EdiDoc* copy;
  Options opt;
  bool standalone;
  std::string source;
  std::vector<ModuleTableEntry*> modules;
  VeskEntry rows[4];
  int restarts;
};
QueryCompile Q;

DWORD initFlagsOf(DWORD bldflags, bool all, DWORD routineFlags, bool standalone) {
  static const DWORD kConsole[][2] = {
      {0x4000, 0x1},   {0x8000, 0x4},    {0x10000, 0x8},    {0x20000, 0x2},  {0x40000, 0x100},   {0x80000, 0x200},
      {0x100000, 0x400}, {0x200000, 0x800}, {0x400000, 0x1000}, {0x800000, 0x10}, {0x1000000, 0x2000}, {0x2000000, 0x80}};
  DWORD f = RTL_INIT_SOLVER;
  if (all) f |= RTL_INIT_ALL;
  if (routineFlags & 0x01) f |= RTL_INIT_RESULT;
  if (standalone) f |= RTL_INIT_STANDALONE;
  for (const auto& row : kConsole)
    if (bldflags & row[0]) f |= row[1];
  return f;
}

// The query slot's module array: the loaded modules, then the slot itself.
void setQueryModules(bool onlyReferenced) {
  std::vector<ModuleTableEntry*> list;
  for (int i = 0; i < moduleTableCount(); i++) {
    ModuleTableEntry* e = &moduleTable[i];
    if (e->state == ModuleNotUsable) continue;
    if (onlyReferenced && i > 0 && !e->referenced) continue;
    list.push_back(e);
  }
  for (size_t i = 0; i < list.size(); i++) list[i]->referenced = i == 0 ? 1 : 0;
  Q.modules = list;
  Q.modules.push_back(&moduleQuerySlot);
  moduleQuerySlot.moduleCount = (LONG)list.size();
  moduleQuerySlot.modules = Q.modules.data();
}

// Steps 6 to 9; 1 when the file was written (and a DLL mapped).
int compileQueryBody(DWORD* initFlags) {
  ModuleTableEntry* slot = &moduleQuerySlot;
  sy.document = Q.copy;
  sy.errorCount = 0;
  sy.warningCount = 0;
  int pass = 0;
  bool generated = false;
  bool limitPrinted = false;
  while (true) {
    sy.errorLimit = Q.opt.errorLimit;
    sy.syntflags = Q.opt.s.syntflags;
    if (!parsed(SyntQuery(), &limitPrinted)) break;
    sm.veskflags = Q.opt.s.veskflags;
    sm.input = sy.result;
    sm.module = slot;
    sm.moduleIndex = (DWORD)slot->moduleCount;
    sm.usedModules = (void**)slot->modules;
    sm.sourceName = Q.source.c_str();
    sm.routineSymbol = nullptr;
    sm.routineNumber = -1;
    std::memset(Q.rows, 0, sizeof Q.rows);
    slot->entries = Q.rows;
    slot->entryCount = 2;
    bool all = sy.result && sy.result->kind == SYNT_ALL;
    if (!VeskQuery() || sy.errorCount > 0) break;
    ++pass;
    if (Q.standalone && pass == 1) {
      // A standalone program imports only the modules the query uses.
      setQueryModules(true);
      sy.document = Q.copy;
      sy.errorCount = 0;
      sy.warningCount = 0;
      continue;
    }
    c.codeflags = Q.opt.s.codeflags;
    c.initFlags = *initFlags = initFlagsOf(Q.opt.bldflags, all, sm.routineFlags, Q.standalone);
    // A standalone query's records describe its program, not the slot's DLL.
    if (Q.standalone) debugOpenInfoFileOf(projectExePath());
    else debugOpenInfoFile(slot);
    if (!CodeInit(Q.standalone ? 1 : 0, fullPathOf(Q.source).c_str())) {
      // The code generator said why; the caret goes to the start and no totals follow.
      debugCloseInfoFile();
      EdiSetLineCol(Q.copy, 0, 0);
      return 0;
    }
    c.routineOffset += c.routineSize;
    c.routineSize = 0;
    Q.rows[1].address = c.routineOffset;
    c.moduleIndex = (DWORD)slot->moduleCount;
    c.routineNumber = 1;
    c.statements = sm.statements;
    c.routineFlags = sm.routineFlags;
    c.labelCount = sm.labelCount;
    c.scopeCount = sm.scopeCount;
    c.frameBytes = sm.frameBytes;
    c.callFlags = sm.callFlags;
    c.paramBytes = 0;
    c.paramList = nullptr;
    // The query's head is where its text begins, the position of its first word: the place the
    // debugger gives its code when a line of the query has no code of its own.
    c.routineLine = sy.result ? (DWORD)sy.result->line : 0;
    c.routineColumn = sy.result ? (DWORD)sy.result->column : 0;
    c.routineName = "Query";
    if (CodeGenerate()) {
      VeskSymbSetPredLength(slot->symbols, "QueryEntryPoint", c.routineSize);
      c.routineOffset += c.routineSize;
      c.routineSize = 0;
      generated = true;
    } else {
      sy.errorCount++;
    }
    debugCloseInfoFile();
    break;
  }
  // Step 8 (the limit's text once).
  if (sy.errorCount >= sy.errorLimit && sy.errorCount > 0 && !limitPrinted)
    MsgPrintf("\n\nError count reached or exceeded %d, compilation aborted.\n", (int)sy.errorLimit);
  if (sy.errorCount > 0 || !generated) {
    printTotals("\n\nTotal errors:   %d\n", "Total warnings: %d\n");
    return 0;
  }
  if (sy.warningCount > 0 && Q.opt.warningsAsErrors) {
    printTotals("\n\nTotal errors:   %d\n", "Total warnings: %d\n");
    MsgPrintf("\nWarnings treated as errors. Build aborted.\n");
    return 0;
  }
  // Step 9.
  VeskSymbAddHiddenSymbolConst(slot->symbols, "___QVCONSTR", 20);
  VeskSymbAddHiddenSymbolConst(slot->symbols, "___BIGWSUPPORT", 0);
  int ok = linkModule(slot, c.codeBase, c.routineOffset, c.relocs, sm.dataBase, sm.dataSize, sm.dataRelocs,
                      Q.standalone ? 1 : 0);
  slot->entries = nullptr;
  slot->entryCount = 0;
  if (ok && !Q.standalone) ok = moduleLoadLibrary(slot);
  return ok;
}

HANDLE gQueryDone = NULL;

void WINAPI onQueryDone(void) {
  if (gQueryDone) SetEvent(gQueryDone);
}

}  // namespace

// ---- compile copies ------------------------------------------------------------------------------
EdiDoc* ideOpenCompileCopy(LPCSTR path) {
  if (!path) {
    MsgPrintf("\nError: File not found\n");
    return nullptr;
  }
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    if (GetLastError() == ERROR_FILENAME_EXCED_RANGE) {
      // A relative name is short; what is too long is the path it stands for.
      std::string full = path;
      DWORD need = GetFullPathNameA(path, 0, NULL, NULL);
      if (need > 0) {
        std::string made(need, '\0');
        DWORD n = GetFullPathNameA(path, need, &made[0], NULL);
        if (n > 0 && n < need) full.assign(made.c_str(), n);
      }
      MsgPrintf("\nERROR: The path \"%s\" is too long (%d characters, at most %d).\n", full.c_str(), (int)full.size(),
                MAX_PATH - 1);
    } else
      MsgPrintf("\nThe file \"%s\" does not exist.\n", path);
    return nullptr;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    MsgPrintf("\nERROR: \"%s\" is a folder, not a file.\n", path);
    return nullptr;
  }
  size_t n = std::strlen(path);
  DWORD kind = n > 4 && lstrcmpiA(path + n - 4, ".zqq") == 0 ? IDE_EDITOR_QUERY : IDE_EDITOR_MODULE;
  EdiDoc* user = ideFindOpenDocument(path);
  if (user) {
    EdiFileSave(user);
    EdiLockFile(user, 1);
    ideOnFileLocked(user, 1);
  }
  EdiDoc* copy = ideOpenHiddenEditor(path, kind);
  EdiDoc* owner = user;
  if (copy && !owner) {
    owner = ideOpenHiddenEditor(path, kind);
    if (!owner) {
      ideCloseHiddenEditor(copy);
      copy = nullptr;
    }
  }
  if (!copy) {
    DWORD error = GetLastError();
    if (user) {
      EdiLockFile(user, 0);
      ideOnFileLocked(user, 0);
    }
    MsgPrintf("\nERROR: The file \"%s\" cannot be read. (%s)\n", path, ideErrorText(error));
    return nullptr;
  }
  EdiSetParam(copy, (DWORD)(ULONG_PTR)owner);
  return copy;
}

void ideReleaseCompileCopy(EdiDoc* copy) {
  if (!copy) return;
  EdiDoc* owner = (EdiDoc*)(ULONG_PTR)EdiGetParam(copy);
  if (owner && (EdiGetFlags(owner) & IDE_EDITOR_HIDDEN))
    ideCloseHiddenEditor(owner);
  else if (owner) {
    EdiLockFile(owner, 0);
    ideOnFileLocked(owner, 0);
  }
  ideCloseHiddenEditor(copy);
}

// ---- modules -----------------------------------------------------------------------------------------
int buildCompileModule(EdiDoc* copy) {
  buildCompiling = 1;
  M.copy = copy;
  M.entry = nullptr;
  M.haveSaved = false;
  std::memset(&M.saved, 0, sizeof M.saved);
  M.routines.clear();
  M.source = sourceOf(copy) ? sourceOf(copy) : "";
  M.opt = optionsOf(M.source.c_str());
  M.restarts = 0;
  char dll[MAX_PATH];
  if (!projectModuleDllPath(M.source.c_str(), dll)) {
    MsgPrintf("\nERROR: The module file of \"%s\" would have a path longer than %d characters.\n", M.source.c_str(),
              MAX_PATH - 1);
    buildCompiling = 0;
    return 0;
  }
  // A large source needs a large symbol table: room for four bytes of symbols per byte of source
  // from the start (declarations take two to three), rather than the whole unit compiled again at
  // every growth by half.
  WIN32_FILE_ATTRIBUTE_DATA attributes;
  if (GetFileAttributesExA(M.source.c_str(), GetFileExInfoStandard, &attributes) && !attributes.nFileSizeHigh &&
      attributes.nFileSizeLow < kSymbolHintLimit)
    veskEnsureSymbolCapacity(attributes.nFileSizeLow * 4);
  // Step 1.
  sy.document = copy;
  sy.abortWord = 0;
  sm.abortWord = 0;
  int code = setjmp(CompileRestartBuf);
  int result;
  if (code != 0) {
    freeEntryTable(M.entry);
    M.routines.clear();
    if (code == CompileAborted || ++M.restarts > kMaxRestarts) {
      MsgPrintf("\n\nCompilation aborted.\n");
      result = failModule();
      buildCompiling = 0;
      return result;
    }
    if (gIDEFlags & IdeFlagVerbose) MsgPrintf("\nCompilation restarted...\n");
  }
  result = compileModuleBody();
  buildCompiling = 0;
  return result;
}

int buildModuleFile(EdiDoc* copy) {
  buildCompiling = 1;
  LPCSTR file = sourceOf(copy);
  std::string source = file ? file : "";
  Options opt = optionsOf(source.c_str());
  int result = 0;
  if (cmdRunList(opt.s.preBuild)) {
    HANDLE activity = IDEMsgBarberPoleStart("Compiling...");
    char dll[MAX_PATH];
    projectModuleDllPath(source.c_str(), dll);
    std::vector<std::string> dependants;
    moduleTableLock();
    ULONGLONG start = GetTickCount64();
    for (int i = 1; i < moduleTableCount(); i++)
      if (moduleTable[i].handle && moduleUsesPath(&moduleTable[i], dll)) dependants.push_back(moduleTable[i].path);
    moduleTableUnlock();
    moduleUnloadFile(dll);
    MsgPrintf("\nCompiling module %s", source.c_str());
    result = buildCompileModule(copy);
    buildCompiling = 1;
    moduleTableLock();
    if (result)
      for (const std::string& d : dependants) moduleLoad(d.c_str());
    moduleTableUnlock();
    infoRefreshModules();
    if (result && (gIDEFlags & IdeFlagVerbose)) buildPrintElapsed(start);
    MsgPrintf("\n");
    IDEMsgBarberPoleStop(activity, NULL);
    if (result) result = cmdRunList(opt.s.postBuild);
  }
  ideReleaseCompileCopy(copy);
  buildCompiling = 0;
  if (!buildBuilding) ideUpdateBuildCommands(1);
  return result;
}

void buildPrintElapsed(ULONGLONG start) {
  ULONGLONG now = GetTickCount64();
  if (now < start) return;
  ULONGLONG s = (now - start) / 1000;
  MsgPrintf("\nCompilation time: %02d:%02d:%02d", (int)(s / 3600), (int)(s / 60 % 60), (int)(s % 60));
}

int buildIsModuleCurrent(LPCSTR sourcePath) {
  char dll[MAX_PATH];
  projectModuleDllPath(sourcePath, dll);
  ULONGLONG src = moduleFileTime(sourcePath), out = moduleFileTime(dll);
  if (!src || !out || out <= src) return 0;
  // Only a file that is as it was written can be current; it is checked before it is mapped.
  LinkFileCheck check = linkCheckModuleFile(dll);
  if (check == LinkFileDamaged) MsgPrintf("\nThe module file %s is damaged: its source is compiled again.", dll);
  if (check == LinkFileUnchecked && (gIDEFlags & IdeFlagVerbose))
    MsgPrintf("\nThe module file %s has no checksum (an earlier build): its source is compiled again.", dll);
  if (check != LinkFileIntact) return 0;
  // The debugger reads the module's information file: without a current one it is written again.
  if (debugInfoFilesWanted()) {
    ULONGLONG info = moduleFileTime((std::string(dll) + ".zqdbg").c_str());
    if (!info || info < src) return 0;
  }
  ModuleTableEntry* e = moduleLoad(dll);
  return e && e->state == ModuleLoaded ? 1 : 0;
}

// ---- the query ------------------------------------------------------------------------------------
int buildCompileQuery(LPCSTR path, int debug) {
  // Step 1.
  MsgPrintf("\nCompiling query");
  if (!path) {
    MsgPrintf("\nError: Query file not found\n");
    return 0;
  }
  EdiDoc* copy = ideOpenCompileCopy(path);
  if (!copy) return 0;
  buildCompiling = 1;
  moduleSetQuerySlot(copy);
  Q.copy = copy;
  Q.source = sourceOf(copy) ? sourceOf(copy) : path;
  projectSetQueryFile(Q.source.c_str());
  char queryDll[MAX_PATH];
  if (!projectModuleDllPath(Q.source.c_str(), queryDll)) {
    MsgPrintf("\nERROR: The module file of \"%s\" would have a path longer than %d characters.\n", Q.source.c_str(),
              MAX_PATH - 1);
    ideReleaseCompileCopy(copy);
    buildCompiling = 0;
    return 0;
  }
  if (moduleQuerySlot.path && moduleIsLoaded(moduleQuerySlot.path)) {
    // The query's file would replace a module's file of the same name.
    MsgPrintf("\nERROR: The query's module file %s is the file of a loaded module.", moduleQuerySlot.path);
    ideReleaseCompileCopy(copy);
    buildCompiling = 0;
    return 0;
  }
  // Step 2.
  Q.opt = optionsOf(Q.source.c_str());
  Q.standalone = (Q.opt.bldflags & PROJECT_BLD_STANDALONE) != 0;
  if (debug == 1 && !Q.standalone) {
    // Built as a program of its own for the debugger: standalone, source embedded, time and
    // backtracks shown, normal priority.  Its console is kept above other windows only when the
    // query's own settings ask for it: above everything it would hide the source, the debug
    // windows and the IDE's own dialogs for the whole session.
    const DWORD kAlwaysOnTop = 0x800000;
    Q.standalone = true;
    Q.opt.bldflags = 0x067000 | (Q.opt.bldflags & kAlwaysOnTop);
  }
  // Step 3: the query's pre-build commands (their result does not count).
  cmdRunList(Q.opt.s.preBuild);
  // Step 4.
  setQueryModules(false);
  // Step 5.
  sy.abortWord = 0;
  sm.abortWord = 0;
  Q.restarts = 0;
  static DWORD initFlags;
  static int result;
  initFlags = 0;
  result = 0;
  int code = setjmp(CompileRestartBuf);
  if (code == CompileAborted || (code != 0 && ++Q.restarts > kMaxRestarts)) {
    MsgPrintf("\nCompilation aborted.\n");
  } else {
    if (code != 0 && (gIDEFlags & IdeFlagVerbose)) MsgPrintf("\n\nRestarting compilation...\n");
    result = compileQueryBody(&initFlags);
    if (result) cmdRunList(Q.opt.s.postBuild);
    // Step 10.
    if (result && (buildRunAfter || debug == 1)) {
      if (Q.standalone) {
        LPCSTR exe = projectExePath();
        std::string commandLine = std::string("\"") + (exe ? exe : "") + "\"";
        if (debug == 1) {
          std::string folder = std::string(projectFolder()) + "Release";
          if (debugStartSession(commandLine.c_str(), folder.c_str())) ideOnQueryStart();
          else result = 0;
          // The program has its own results console: the IDE's closes.
          if (result) SetModuleState(NULL);
        } else {
          STARTUPINFOA si;
          PROCESS_INFORMATION pi;
          std::memset(&si, 0, sizeof si);
          si.cb = sizeof si;
          std::vector<char> line(commandLine.begin(), commandLine.end());
          line.push_back(0);
          if (CreateProcessA(NULL, line.data(), NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi)) {
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
            SetModuleState(NULL);  // the program has its own results console: the IDE's closes
          } else {
            MsgPrintf("\nERROR: Failed to start \"%s\" [%d]", exe ? exe : "", (int)GetLastError());
            result = 0;
          }
        }
      } else {
        typedef void(__cdecl * QueryEntry)(void);
        QueryEntry entry = (QueryEntry)GetProcAddress(moduleQuerySlot.handle, "QueryEntryPoint");
        if (entry) {
          ideOnQueryStart();
          buildCompiling = 0;
          if (gQueryDone) ResetEvent(gQueryDone);
          entry();
        } else {
          MsgPrintf("\nError resolving QueryEntryPoint");
          result = 0;
        }
      }
    }
  }
  // Step 11.
  SyntTerminate();
  VeskTerminateHeap();
  moduleQuerySlot.moduleCount = 0;
  moduleQuerySlot.modules = nullptr;
  ideReleaseCompileCopy(copy);
  buildCompiling = 0;
  ideUpdateBuildCommands(1);
  return result;
}

void buildRegisterQueryDone(void) {
  if (!gQueryDone) gQueryDone = CreateEventA(NULL, TRUE, FALSE, NULL);
  RegisterQueryDoneCallback(&onQueryDone);
}

int buildWaitQuery(DWORD timeoutMs, void (*tick)(void*), void* context) {
  if (!gQueryDone) return 0;
  // The results console's windows belong to this thread: its messages are taken while waiting,
  // so that the console paints, counts and answers Pause and Abort.
  const ULONGLONG start = GetTickCount64();
  const DWORD kTickMs = 100;
  for (;;) {
    DWORD wait = INFINITE;
    if (timeoutMs != INFINITE) {
      ULONGLONG spent = GetTickCount64() - start;
      wait = spent >= timeoutMs ? 0 : (DWORD)(timeoutMs - spent);
    }
    if (tick && wait > kTickMs) wait = kTickMs;
    DWORD r = MsgWaitForMultipleObjects(1, &gQueryDone, FALSE, wait, QS_ALLINPUT);
    if (r == WAIT_OBJECT_0 + 1) {
      MSG m;
      while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
      }
    }
    if (tick) tick(context);
    if (WaitForSingleObject(gQueryDone, 0) == WAIT_OBJECT_0) break;
    if (r == WAIT_FAILED) Sleep(1);
    if (timeoutMs != INFINITE && GetTickCount64() - start >= timeoutMs) return 0;
  }
  // The query thread ends right after the callback.
  for (int i = 0; i < 200 && rtlQueryThread(); i++) Sleep(5);
  ResetEvent(gQueryDone);
  moduleUnload(&moduleQuerySlot);
  return 1;
}
