// What the build driver calls of the IDE's other parts: the hidden editor documents of the
// compile copies, the debugger's information file and session, module definition files and C
// headers, and the IDE's command state (the build commands of a file: commands.h).  Each is the least the
// driver needs until its own part is built; the names and results stay when it is.
#pragma once
#include <windows.h>

#include <string>

#include <editor.h>
#include <vesk_module.h>

// Hidden compile copies (IdeEditorFlags).
#define IDE_EDITOR_HIDDEN 0x20u
#define IDE_EDITOR_QUERY 0x01u
#define IDE_EDITOR_MODULE 0x02u

// The open flags of a file by its name (EdiOpenFlags): a listing (base name with "Machine_Code"
// or "Memory_Dump_") 4, ".ZqQ" 32, ".Zq" 16, C 1, C++ 2, ".s" 8, ".nsi" 64, else 0.
DWORD ideGetOpenFlagsByName(LPCSTR path);
// The user's document of a file open in an editor tab; NULL when the file is not open (or in a
// program without tabs).  Any thread: it goes through the hook the IDE sets.
EdiDoc* ideFindOpenDocument(LPCSTR path);
typedef EdiDoc* (*IdeFindDocumentHook)(LPCSTR path);
void ideSetFindDocumentHook(IdeFindDocumentHook hook);  // NULL: no tabs
// A document of the file loaded from disk without a tab or window, tagged hidden (ideFlags |
// 0x20); NULL when it cannot be read.  Any thread.
EdiDoc* ideOpenHiddenEditor(LPCSTR path, DWORD ideFlags);
// Frees a document tagged hidden; any other is left alone.
void ideCloseHiddenEditor(EdiDoc* doc);

// The debugger's information file of a module ("%s.zqdbg" beside its module file, written by the
// code generator through c.debug) and its session.  The files are written while the switch is on
// (the IDE turns it on when its debugger library is bound, zqc with -g); the folder is made when
// missing; a file that cannot be opened prints "\n\nERROR: Failed to open %s" and gives 0.
// A session starts through the IDE's hook; without one it prints an error and gives 0.
// A standalone query's file lies beside its program: debugOpenInfoFileOf takes the module file's
// path.  While the switch is on, a module whose information file is missing or older than its
// source is not current (buildIsModuleCurrent).
void debugSetInfoFiles(int on);
int debugInfoFilesWanted(void);
int debugOpenInfoFile(ModuleTableEntry* entry);
int debugOpenInfoFileOf(LPCSTR modulePath);
int debugCloseInfoFile(void);
int debugStartSession(LPCSTR commandLine, LPCSTR folder);

// Module definition file and C header of a compiled module, next to its DLL (defheader.cpp); 1
// when written.
int defWriteFile(ModuleTableEntry* entry);
int headerWriteFile(ModuleTableEntry* entry);

// The IDE's command state and its modules tree.  A program without them (the command-line
// compiler) leaves the hooks empty and these do nothing; the IDE program sets its own.
void ideUpdateBuildCommands(int enable);
void ideOnQueryStart(void);
void infoRefreshModules(void);
// A module about to be unloaded (on the main thread, under the module-table lock): its node of
// the modules tree and its rows of the exports list go.
void ideModuleUnloading(ModuleTableEntry* entry);
// A document of the user's locked for a compile (1) or free again (0); called on the compiling
// thread.
void ideOnFileLocked(EdiDoc* doc, int locked);
struct IdeBuildHooks {
  void (*updateBuildCommands)(int enable);
  void (*onQueryStart)(void);
  void (*refreshModules)(void);
  void (*fileLocked)(EdiDoc* doc, int locked);
  int (*startDebugSession)(LPCSTR commandLine, LPCSTR folder);
  int (*removeModuleNode)(ModuleTableEntry* entry);
};
void ideSetBuildHooks(const IdeBuildHooks* hooks);  // NULL: no hooks

// The separator of the host's paths: '\\' on Windows, '/' where the system runs on a host whose
// paths are written with slashes.  The system says so itself: it is the separator the full path
// of a name has (GetFullPathName), so the same sources serve both.  Every path the IDE and zqc
// join and show is joined with it; a path as the user typed it is kept as typed.
char ideHostSeparator(void);
// The host's separator between the folders of a search list (PATH): ';' where paths are written
// with '\\', ':' where they are written with '/'.
char ideHostListSeparator(void);
// The path with a separator at its end unless it ends in one already (an empty path stays
// empty): the one the path is written with (a path as the user typed it stays in its own
// style), the host's for a bare name.
std::string ideWithSeparator(const std::string& path);

// The system's text of an error number ("Access is denied."), or "System error N." when it has
// none.  The text lives until the next call on the thread.
LPCSTR ideErrorText(DWORD error);

// Reads of module images and symbol tables: 1 when the bytes [p, p + bytes) are committed
// readable memory (VirtualQuery); 0 for NULL or a range that wraps.  Every printer of a module's
// symbols and the disassembler check what they read through these instead of catching faults.
int ideMemReadable(const void* p, DWORD bytes);
// The length of a NUL-terminated text of at most max characters in readable memory; -1 when it
// is not readable or has no NUL within max.
int ideMemStrLen(const char* s, int max);
// Readability remembered for one walk over memory that stays mapped meanwhile (one printing, a
// walk of the module table under its lock): the readable region last found answers every read
// inside it, so a walk costs one memory query per region.  The calls answer as the two above.
class IdeMemCache {
 public:
  bool readable(const void* p, DWORD bytes);
  int strLen(const char* s, int max);
  void forget() { low_ = high_ = 0; }

 private:
  bool learn(ULONG_PTR at);
  ULONG_PTR low_ = 0, high_ = 0;
};
