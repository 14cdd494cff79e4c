// The IDE program's internal interface: start-up and the main window, the settings file, the
// tab controls, tooltips and context menus, and the IDE's utility routines.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <editor.h>
#include <orbin.h>

#include <string>
#include <vector>

// ---- private messages of the main window ----------------------------------------------------
#define WM_IDE_PRINTRTL       0x800F  // lParam: text from ZqRTL, released with its CommInfo function
#define WM_IDE_REFRESHMODULES 0x8014
#define WM_IDE_RUNQUERY       0x8015
#define WM_IDE_MENUDROPDOWN   0x8016  // wParam the toolbar, lParam the command
#define WM_IDE_CHECKFILES     0x8017
#define WM_IDE_IGNORED        0x8018
#define WM_IDE_UNLOADMODULE   0x8019  // lParam a ModuleTableEntry; the result goes to the sender
#define WM_IDE_FILELOCKED     0x801A
#define WM_IDE_FILEUNLOCKED   0x801B
#define WM_IDE_EDITORHOVER    0x801C
#define WM_DBG_FIRST          0x81F4
#define WM_DBG_LAST           0x81FE

#define IDE_CAPTION "Zoquel Compiler"
#define IDE_CLASS "Zoquel"

// ---- start-up, message loop (main.cpp) --------------------------------------------------------
extern HINSTANCE gIdeInstance;
extern HWND gIdeMainWindow;
extern DWORD gIdeMainThreadId;
extern HANDLE gIdeMainThread;
extern HACCEL gIdeAccel;
// The keys of the Debug menu's commands alone, from the same key table: the Memory window, whose
// keys the dialog handling of the message loop takes before the accelerators, translates these.
extern HACCEL gIdeDebugAccel;
extern HMENU gIdeMenu;         // the main window's menu, kept while the menu band replaces it
extern char gIdeInstallDir[MAX_PATH];
extern char gIdeHelpPath[MAX_PATH];
extern char gIdeUserDir[MAX_PATH];
extern char gIdeSettingsPath[MAX_PATH];
extern int gIdeDebuggerBound;
extern HWND gIdeTooltip;       // the general tooltip (hover tips)
extern HWND gIdeFindDialog, gIdeReplaceDialog, gIdeMemoryWindow;  // modeless, when open

// The whole program: initialisation, start-up, the message loop; the exit code.
int ideMain(HINSTANCE instance, LPCSTR commandLine, int show);
// The start-up sequence; 0 when a step failed (the program then ends).
int ideStartup(LPCSTR commandLine, int show);
// The message loop until WM_QUIT; its parameter.
int ideMessageLoop(void);
// One message as the loop takes it: the modeless Find and Replace dialogs and the Memory window
// first (IsDialogMessage), then the accelerators, else translated and dispatched.
void ideTakeMessage(MSG* m);
// Opens what the command line names (exactly two words, the first our own program); 1 when a
// file or project was opened.
int ideHandleCommandLine(LPCSTR commandLine);

// ---- the main window (mainwnd.cpp) ----------------------------------------------------------
ATOM ideRegisterMainClass(HINSTANCE instance);
LRESULT CALLBACK ideMainWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// WM_COMMAND: 1 when the command was one of the IDE's (handled or answered not applicable).
int ideDispatchCommand(HWND hwnd, int id, int notifyCode, HWND control);
// The pane double-click callback (opens the file and line of a diagnostic).
int WINAPI ideOnPaneDoubleClick(EdiDoc* doc);

// ---- the run-time library and the folders (runtime.cpp) ---------------------------------------
int ideBindRuntime(void);
void ideOnQueryDone(void);
int ideIsQueryRunning(void);
void ideGetExeDir(LPSTR buffer, DWORD size);
void ideGetInstallDir(LPSTR buffer, DWORD size);
void ideGetUserDir(LPSTR buffer);   // MAX_PATH bytes; "" when the folder lookup fails
void ideGetTempDir(LPSTR buffer);   // MAX_PATH bytes
// With the verbose option: "\nCommand not applicable within the current context."
void ideNotApplicable(void);

// ---- the settings file (settings.cpp) ---------------------------------------------------------
// The whole settings text as read at start-up (empty when there was no file); later owners read
// their sections from it.
extern std::string gIdeSettingsText;
int iniReadInt(LPCSTR section, LPCSTR key, int def, LPCSTR text);
void iniReadString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, int outSize, LPCSTR text);
int iniReadHex(LPCSTR section, LPCSTR key, BYTE* out, int count, LPCSTR text);
// Writers append one line ("key=value" and CR LF) to the text being written; 1.
int iniWriteInt(std::string& out, LPCSTR key, int value);
int iniWriteString(std::string& out, LPCSTR key, LPCSTR value);
int iniWriteHex(std::string& out, LPCSTR key, const BYTE* bytes, int count);
int iniWriteSection(std::string& out, LPCSTR section);
// Writes a settings text whole: a temporary file beside the target moved over it; the system
// error, 0 on success (the old file stays as it was on failure).  failed, when given, receives
// what failed: the file being opened, written or replaced and the system's reason.
DWORD iniWriteWholeFile(LPCSTR path, const std::string& text, std::string* failed = nullptr);
// ---- reading a settings text as far as it is sound ----
// A text read line by line: a damaged line, or a section whose header is damaged or unknown,
// costs only itself; the lines of a section whose header comes twice are read as one section;
// of a key given twice in a section the first is taken.  What was passed over is listed with its
// line (1-based), so that it can be reported and the file kept before it is written again.
struct IniKey {
  std::string key, value;
  int line;
  bool bare;  // a line without '=' (kept as it stood where that is no damage); key is the line
};
struct IniSection {
  std::string name;
  int line;  // of its first header
  std::vector<IniKey> keys;
};
struct IniDamage {
  int line;  // 0: the file as a whole
  std::string what;
};
struct IniText {
  std::vector<IniSection> sections;  // in the order of their first headers
  std::vector<IniDamage> damage;     // in the order of the lines
  std::string text;                  // the sound sections as text, for iniReadInt and the others
};
// What a kind of file holds.  knownSection and knownKey null: any.
struct IniRules {
  bool (*knownSection)(const std::string& name);
  bool (*knownKey)(const std::string& section, const std::string& key);
  bool strict;  // lines outside a section, lines without '=', text that is not UTF-8, a last
                // line without its line end and lines longer than any the IDE writes are damage
};
void iniParse(const std::string& bytes, const IniRules& rules, IniText* out);
const IniKey* iniFindKey(const IniText& ini, LPCSTR section, LPCSTR key);
const IniSection* iniFindSection(const IniText& ini, LPCSTR section);
void iniAddDamage(IniText& ini, int line, const std::string& what);
// The first free name "<path>.damaged", "<path>.damaged2", ... beside the file, with the file
// copied there as it is on disk; "" when no copy could be made.
std::string iniKeepDamagedCopy(LPCSTR path);
// The damage of a file read in the Build pane, or in a box while there is no pane: which file
// (kind names it: "The project file"), each damaged line and where the copy is kept.
void iniReportDamage(LPCSTR kind, LPCSTR path, const IniText& ini, const std::string& copy);

void settingsRead(void);
void settingsApplyDefaults(void);
void settingsSave(void);
void settingsClipRect(RECT* rect, int mode);
// An integer setting by section and key (as the table names them); 0 when there is none.
int* settingsInt(LPCSTR section, LPCSTR key);
// 1 when the window rectangle of the section ("w2l" ... "w2b") is still the table's default: no
// place of the window was ever kept.
int settingsRectIsDefault(LPCSTR section);
// A colour of [Customize] ("colorhottrack", "colortreeview", "colorlistview", ...).
COLORREF settingsColour(LPCSTR key);

// ---- tab controls, tooltips, context menus (tabs.cpp) ---------------------------------------
// The IDE's record of an enhanced tab control, in the control's user data.
struct IdeTabRecord {
  int hotItem;         // the tab under the mouse, -1 for none
  int glyphItem;       // the tab whose image shows the close glyph
  int closeEnabled;    // the selected tab offers a close glyph
  int closeCommand;    // sent to the main window by a click on the glyph
  int customPainting;  // 1: the IDE paints the tabs; 0: the control does
  HFONT font;
  RECT glyphSquare;    // the 16 x 16 glyph area of the selected tab
  RECT hotRect;        // the hot tab's rectangle
  HWND scrollArrows;   // the control's up-down child, or NULL
};
void tabEnhance(HWND tab, int customPainting);
IdeTabRecord* tabSetCloseCommand(HWND tab, int command);
HWND ideCreateTooltipWindow(HWND owner);
HWND ideCreateDialogTooltips(HWND dialog);
// One tool for every child of parent that is not a "STATIC" (a dialog's own controls, or those
// of a page inside it), each asking the dialog for its text.
void ideAddDialogTools(HWND tip, HWND dialog, HWND parent);
// The answer to a dialog tool's TTN_GETDISPINFOA: the text tipOf gives for the control's id (none
// when it gives NULL).  FALSE for any other notification.
BOOL ideAnswerDialogTip(NMHDR* header, LPCSTR (*tipOf)(int id));
int ideContextMenu(HWND window, HWND mainWindow);

// ---- utility routines (util.cpp) --------------------------------------------------------------
// A history list node: next, then the text.
struct IdeHistory {
  IdeHistory* next;
  char text[1];
};
int ideIsValidFileName(LPCSTR name);
// The file name without its folder.
inline LPCSTR ideBaseName(LPCSTR path) { return ManAuxStripPath(const_cast<LPSTR>(path)); }
int ideIsCppExtension(LPCSTR extension);
int ideHasDirectoryPart(LPCSTR path);
void projectMakeRelativePath(LPCSTR path, LPSTR out);
LPCSTR ideStrStr(LPCSTR text, LPCSTR pattern);
int ideCreateDirectoryPath(LPCSTR path);
int ideDeleteFolderTree(LPCSTR folder);
int ideEmptyFolder(LPCSTR folder);
int ideEnsureFileExists(LPCSTR path);
LPSTR ideReadWholeFile(LPCSTR path, DWORD* size);
// Writes the text as a text-mode write leaves it (each "\n" a CR LF) into a file made with the
// CreateFile disposition (CREATE_NEW, CREATE_ALWAYS); 0 when it cannot be made or written whole
// (a file made but not written whole is removed).
int ideWriteTextFile(LPCSTR path, LPCSTR text, DWORD disposition);
int ideGetDlgItemNumber(HWND dialog, int control, DWORD* value);
void ideHistoryAppend(IdeHistory** list, LPCSTR text);
int ideHistoryPushFront(HWND combo, IdeHistory** list, LPCSTR text);
void ideHistoryFillCombo(HWND combo, IdeHistory* list, LPCSTR text);
int ideGetWindowPlacement(HWND window, RECT* rect);
void ideUpdateMainTitle(void);
void ideShowProperties(LPCSTR path);
int ideIsVistaOrLater(void);
HWND ideCreateSizeGrip(HWND parent);
// A dialog at the rectangle kept under the section's w2l, w2t, w2r, w2b (moved onto a screen), or
// centred on the main window while none is kept (all zero); and that rectangle stored there.
void ideDialogPlace(HWND dialog, LPCSTR section);
void ideDialogStoreRect(HWND dialog, LPCSTR section);
void ideHyperlinkAttach(HWND control);
void ideHyperlinkDetach(HWND control);
void ideDrawTab(const DRAWITEMSTRUCT* item);
void ideDropFiles(HDROP drop);
HWND ideShowTransparencyDialog(HWND window);
int ideIsUserAdmin(void);

// ---- the About box, the host description and the bug report (about.cpp) ------------------------
// The build's version text.
#define IDE_BUILD_VERSION "Release43Beta1-3-g5393"
// The deployment's addresses: the product's web site, its support page and the bug mailbox.
#define IDE_URL_PRODUCT "https://zoquel.invalid/"
#define IDE_URL_SUPPORT "https://zoquel.invalid/support"
#define IDE_BUG_MAILBOX "bugs@zoquel.invalid"
#define IDE_BUG_FORM_NAME "zoquelbugform.html"
// Sizes of the host texts: one line (processor, system), and the whole host text.
#define IDE_HOST_LINE 256
#define IDE_HOST_TEXT 1024

// What the processor identification reports, as the processor line is made from it.
struct HostCpuId {
  int hasCpuid;          // 0: the identification instruction is not available
  char vendor[13];       // leaf 0
  DWORD signature;       // leaf 1, EAX: type, family, model, stepping
  int brandIndex;        // leaf 1, EBX bits 0-7
  char brand[49];        // leaves 0x80000002-0x80000004; "" when the processor has none
  DWORD leaf2[4];        // leaf 2 (the cache descriptors), zero when the processor has none
};
// Reads the processor's identification; the processor line calls it through gHostReadCpuId,
// which tests replace.
void hostReadCpuId(HostCpuId* id);
extern void (*gHostReadCpuId)(HostCpuId* id);
// The L2 cache size in KB from leaf 2's descriptors; 0 when none names one.
int hostL2CacheKB(const DWORD leaf2[4]);
// The processor's name (brand string, brand table, vendor and model name, or vendor).
std::string hostCpuName(const HostCpuId& id);
// The processor line of an identification and a clock rate.
std::string hostCpuLine(const HostCpuId& id, DWORD mhz);
// Measures the clock rate in MHz (about a second of busy waiting); the processor line calls it
// through gHostMeasureClock, which tests replace.
DWORD hostMeasureClockMHz(void);
extern DWORD (*gHostMeasureClock)(void);
void hostDescribeCpu(LPSTR out);   // IDE_HOST_LINE bytes
// The system line of a version record, the product type GetProductInfo gave (6.x), the native
// processor architecture and whether the system says it is Server 2003 R2; "" when there is none.
std::string hostOsLine(const OSVERSIONINFOEXA& version, DWORD productType, WORD architecture, int serverR2);
int hostDescribeOs(LPSTR out, int size);
void hostDescribeHost(LPSTR out);  // IDE_HOST_TEXT bytes
// The text with & < > " ' written as HTML character references.
std::string ideHtmlEscape(LPCSTR text);
void ideShowAbout(void);
void ideShowBugReport(void);
int ideWriteBugForm(LPCSTR path);
void ideOpenBugForm(void);

// ---- start-up, main window, settings: further declarations --------------------------------------
#include "../../rtl/query/ideinfo.h"
#include "project.h"

#include <vector>

// settings.cpp
#define IDE_BUILD_NAME_SIZE 64
extern char gIdeBuildName[IDE_BUILD_NAME_SIZE];   // [Default] buildname
extern ProjectFileSettings gIdeDefaultFileSettings;  // a new project file's settings ([Default])
extern char gIdeDefaultBuildName[IDE_BUILD_NAME_SIZE];
extern LOGFONTA gIdeEditorFont;                   // [Customize] EditorFont
extern int gIdeEditorFontValid;                   // 1 when the file held a whole, correct one
// An area's writer of its own section(s): appends them to the file's text.  Until one is
// registered, the section is written back as it was read.
typedef void (*IniSectionWriter)(std::string& out);
void settingsRegisterWriter(LPCSTR section, IniSectionWriter writer);
// The results console's record from [RTL] (size 404).
void settingsModuleState(RtlModuleStateRecord* record);
// The whole text settingsSave writes.
std::string settingsText(void);

// runtime.cpp
// Posted by the query-done callback: lParam a handle of the query thread; the query's module is
// unmapped once that thread has ended.
#define WM_IDE_QUERYENDED 0x8020
void ideOnQueryStartIde(void);
// Unmaps the query slot's module once the thread (NULL: at once) has ended; 0 while it runs (the
// handle is then kept), else 1 (the handle closed).
int ideUnmapQuery(HANDLE thread);
// Frees a block the run-time library allocated (with the function it put into CommInfo).
void ideReleaseRtlBlock(void* block);
// 1 while a query runs or a build or compile runs.
int projectIsBusy(void);

// main.cpp
// Program entry's first steps: common controls, OLE, the main thread, the folders and the
// settings file read, the window class; 0 when the class cannot be registered.
int ideInitialize(HINSTANCE instance);
extern HMODULE gIdeTolvin;
extern OSVERSIONINFOA gIdeVersion;
extern FARPROC gIdeSetLayeredWindowAttributes;  // null when the system has none
// The command line split as the IDE reads it (at most three words, quotes group).
std::vector<std::string> ideSplitCommandLine(LPCSTR commandLine);
// 1 when the two paths name the same file (full paths compared without regard to case).
int ideSamePath(LPCSTR a, LPCSTR b);

// mainwnd.cpp
// 0 (with the box "Cannot proceed. Compilation in progress.") while a compilation runs.
int ideCheckNotCompiling(void);

// The editors in file tabs.
#define IDE_EDITOR_QUERY_FILE 0x01u  // IdeEditorFlags: the project's query file
// Creates the files tab control (ghwndFilesTab); null when the class does not exist.
HWND ideCreateFilesTab(HWND mainWindow);
void ideActivateEditor(EdiDoc* doc);
// The tab documents in tab order.
int ideEditorCount(void);
EdiDoc* ideEditorAt(int index);
// Closes the tabs one by one (asking about unsaved changes when ask); 0 when a close was refused.
int ideCloseAllEditors(int ask);

// What start-up and the main window call of the other areas.
LRESULT toolbarNotify(NMHDR* header);  // the toolbars' customisation notifications (toolbar.cpp)
int infoCreatePane(HWND mainWindow);
void infoShowTab(int tab);
int infoGetListColumns(int order[4], int widths[4]);  // 0 while there is no exports list
void infoRefreshProjectImages(void);
void infoRefreshModulesIde(void);
void ideDisableDebugCommands(void);
void menuUpdateMainMenu(void);
void ideSourceTipUpdate(WPARAM wParam, LPARAM lParam);
void ideUpdateBuildCommandsIde(int idle);
void ideUpdateBookmarkCommands(EdiDoc* editor);
// Puts the path first in the recent list (IDE_RECENT_FILES or IDE_RECENT_PROJECTS), once.
void ideRecentListPush(int list, LPCSTR path, DWORD flags);

// ---- the update check (update.cpp) ----------------------------------------------------------------
#define IDE_UPDATE_DIALOG     216   // the start-up question
#define IDE_UPDATE_ICON       1480  // its question icon (a static control the IDE paints)
#define IDE_UPDATE_TEXT       1481
#define IDE_UPDATE_SHOWDIALOG 1482  // "Show this dialog"
#define IDE_UPDATE_AUTOMATIC  1483  // "Automatically check for updates"
#define IDE_UPDATE_MANUAL     1484  // "Do not check for updates at startup, ..."
#define IDE_UPDATE_DISMISS    1485  // "Dismiss"; IDOK is "Check for Updates Now"
// ulDebugFlags: switches handed to the updater.
#define IDE_DEBUG_UPDATE_DEBUG     0x200000u  // "--_debug"
#define IDE_DEBUG_UPDATE_LOCALHOST 0x400000u  // "--_localhost"
// A check: at start-up (called only with the option to check then) the question dialog first when
// the option to ask is set, and silent without it; from the command never silent, never asking.
// 1 when a check was started or the user let it be, else updateStartThread's result.
int updateCheck(int atStartup);
// The update thread started; 0 with the box "Update already in progress..." while one runs.
int updateStartThread(int silent);
// 1 while the update thread runs.
int updateIsRunning(void);
// The thread routine (parameter: non-null for a silent check): starts the updater and waits for
// its outcome; 1 when the updater asked the IDE to close, else 0.
DWORD WINAPI updateThread(LPVOID silent);
// Starts the updater with that command line; 1, or 0 after the box naming the failure.  Its
// process, when asked for (the caller closes it), tells by its exit code whether an update that
// it reports as not done failed or was cancelled.
int updateLaunchUpdate(LPSTR commandLine, HANDLE* process = NULL);
// A descriptor in the attributes whose list gives every user full access to an event; 1, or 0
// after a box naming the failing call.  updateFreeEventSecurity releases it.
int updateMakeEventSecurity(SECURITY_ATTRIBUTES* attributes);
void updateFreeEventSecurity(SECURITY_ATTRIBUTES* attributes);
// Dialog 216; 1 for "Check for Updates Now", else 0 (the choice stored except on Cancel).
INT_PTR updateAskDialog(HWND owner);
// The arguments of a command line: what follows the program (quoted or not) and its blanks.
LPCSTR updateIdeArguments(LPCSTR commandLine);
// The updater's command line.
std::string updateCommandLine(LPCSTR updater, int silent, DWORD debugFlags, DWORD pid, LPCSTR root, LPCSTR restart,
                              LPCSTR arguments);
// How long the update thread waits for a sign of the updater (10 seconds), and the wait itself
// (WaitForMultipleObjects); tests replace them.
extern DWORD gUpdateWaitMs;
extern DWORD(WINAPI* gUpdateWait)(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms);
// The folder the updater is started from; empty (as by default): the IDE's own.  For tests.
extern char gUpdateProgramFolder[MAX_PATH];

// ---- tabs, menus and utilities: what they share with the other areas (tabs.cpp, util.cpp) ----
// IdeEditorFlags beside those of the build driver's services.h: a read-only listing (disassembly
// or memory dump view).
#define IDE_EDITOR_LISTING 0x10u
// The open flags of a file opened as text (dropped files, files named on the command line).
#define IDE_OPEN_TEXT 0x200u
// A command's state as its toolbar buttons hold it: enabled.
#define IDE_STATE_ENABLED 4
// The command state of the toolbar buttons: 0 disabled, 4 enabled, 5 enabled and checked; -1
// for a command that no toolbar band has a button for.  Read and written from any thread.
int ideGetCommandState(int command);
void ideSetCommandState(int command, int state);
// 1 for a command of the Debug menu's group (Start Debug to View Disassembly).
int ideIsDebugCommand(int command);
// 1 when the item is the hot tab of an enhanced tab control.
int tabIsHot(HWND tab, int item);
// The project folder (ending in a separator; empty without a project), kept by the project part.
extern char gProjectDir[MAX_PATH];

// ---- the debugger's front end (ide/debug) ------------------------------------------------------------
#include "debug.h"
// ==== projects and builds ==========================================================================
#include "commands.h"
#include "driver.h"
#include "modtable.h"
#include "services.h"

// ---- build commands and worker threads (build.cpp) ----------------------------------------------
int buildCompileEditorFile(void);
int buildCompileEditorFileAndRun(void);
int buildCompileActiveFileAndRun(void);
int buildAbort(void);
int buildCompileActiveFile(void);
int buildStartBuildAll(void);
int buildStartRebuildAll(void);
int buildCleanAll(void);
int buildActiveFile(int rebuild);
int buildCompileFile(LPCSTR path, int runAfter);
int buildStartCompileThread(LPCSTR path);
int buildStartModuleBuild(LPCSTR path, int rebuild);
int buildModuleIfStale(LPCSTR path, int rebuild);
// The build commands of the dispatcher (40056, 40060-40067, 40438); 0 for any other command.
// While a build or a query runs only Abort is carried out; a command whose state is disabled is
// not carried out either.
int buildDispatchCommand(int id);

// ---- projects, the project file and project.ini (project.cpp, info.cpp) --------------------------
// The record behind every item of the project tree (and of the modules tree).  The tree is the
// view; the project's files and settings are also written into the build's store (project.h),
// which build threads read.  Everything here runs on the main thread.
#define INFO_KIND_MODULE   0x00000008u
#define INFO_KIND_QUERY    0x00000010u
#define INFO_KIND_ACTIVE   0x80000000u
#define INFO_KIND_PASTED   0x40000000u
struct InfoTreeItem {
  DWORD kind;
  LPSTR path;   // stored behind the record
  LPSTR label;  // a copy, the text shown
  // project files only
  LPSTR buildName;
  LPSTR preBuild;   // each command ended by "\n"
  LPSTR postBuild;
  DWORD codeflags, veskflags, syntflags, bldflags;
};
extern HWND ghwndProjectTree;  // the info pane's project tree (null until the pane exists)
InfoTreeItem* infoNewTreeItem(DWORD kind, LPCSTR path);
void infoFreeTreeItem(InfoTreeItem* item);
// Replaces one of the record's texts by a copy of text (the old text stays when out of memory).
void infoSetTreeItemText(LPSTR* field, LPCSTR text);
// The tip of an info tab ("???" for an index without a tab).
LPCSTR infoTabTip(int index);
// Adds a project file under the root with its settings (copied; NULL: the [Default] settings),
// sorted by label; the new item, NULL on failure (no project, already in it, a second query file
// refused, a path too long).  Without a tree window the handle is the project's own.
HTREEITEM projectAddFileItem(LPCSTR path, DWORD kind, const ProjectFileSettings* settings);
// The entry of a project file takes the name its file has on disk when the two differ in case
// only (a file made after its entry, under the name as written there): its path, its label and
// the tree's text.
void projectFollowFileName(LPCSTR path);
// Removes a file's item and frees its record; 0 when it is not in the project.
int projectRemoveItem(InfoTreeItem* record);
// The record's settings written into the item and the store (after a change of its fields).
void projectUpdateItem(InfoTreeItem* record);
int projectIsOpen(void);
// The iterators: *item NULL starts at the first file; after the last file *item becomes
// PROJECT_ITER_END, for which the call returns NULL.
#define PROJECT_ITER_END ((HTREEITEM)(ULONG_PTR)1)
LPCSTR projectNextFilePath(HTREEITEM* item);
InfoTreeItem* projectNextItem(HTREEITEM* iterator, LPSTR label, int size);
int projectContainsFile(LPCSTR path);
InfoTreeItem* projectFindFile(LPCSTR path);
int projectGetActiveFile(LPSTR label, int size, InfoTreeItem** record);
int projectGetActiveFilePath(LPSTR buffer, int size);
void projectSetActiveFile(LPCSTR path);
LPCSTR projectGetQueryFile(void);
int projectOpenQueryFile(void);
EdiDoc* ideOpenQueryFile(LPCSTR path);
int projectFindFileOfDllName(LPCSTR dllName, LPSTR out /* MAX_PATH */);
void projectGetDir(LPSTR out /* MAX_PATH */);
void projectGetReleaseDir(LPSTR out /* MAX_PATH */);
void projectGetExePath(LPSTR out /* MAX_PATH */);
// The project file's path ("" without a project).
LPCSTR projectGetFilePath(void);
// Makes <project folder>Release when missing (boxes on failure); 1 when the folder exists.
int projectMakeReleaseDir(void);
int projectIsProjectFileName(LPCSTR path);
int projectIsQueryFileName(LPCSTR path);
int projectIsModuleFileName(LPCSTR path);
int projectIsCompilableFile(LPCSTR path);
// Per-file settings; 0 or NULL for a file that is not in the project (error limit: 1).
LPCSTR projectGetPreBuildText(LPCSTR path);
LPCSTR projectGetPostBuildText(LPCSTR path);
DWORD projectGetCodeFlags(LPCSTR path);
DWORD projectGetVeskFlags(LPCSTR path);
DWORD projectGetSyntFlags(LPCSTR path);
int projectGetErrorLimit(LPCSTR path);
int projectGetWarningsAsErrors(LPCSTR path);
DWORD projectGetOptionBits(LPCSTR path);
// The installer fields (PROJECT_INSTALLER_*) with their defaults: application name and install
// folder the EXE's base name, tools folder the install folder's "NSIS".
void projectGetInstaller(int field, LPSTR out /* MAX_PATH */);
void projectSetInstaller(int field, LPCSTR text);
// The results console's settings as the project keeps them ([RTL] and [TTY] of project.ini).
RtlModuleStateRecord* projectModuleState(void);
int projectWriteFile(void);
int projectReadFile(LPCSTR path);
int projectWriteIni(void);
int projectReadIni(void);
int projectOpen(LPCSTR path, int addToRecent);
int projectSave(void);
int projectClose(void);
// Open Project (40007), Save Project (40008), Close Project (40009), Query (40049); 0 for others.
int projectCommand(int id);
// Opens the selected project-tree file (module in a tab, the query file as query).
void projectOpenSelectedItem(void);
// Create New Project (40010, newproject.cpp): the dialog (178); 1 when it was closed with OK, 0
// when cancelled or refused (not applicable while a query, compilation or build runs).
int projectNewDialog(HWND owner);
// Project Settings (40054, projsettings.cpp): the dialog (145) over the project's files with the
// file labelled label selected (the first file when none is).  Files whose settings changed are
// named in the Build pane and a box, and the project is saved; the dialog's result.
INT_PTR projectSettingsDialog(HWND owner, LPCSTR label);
// Closes the open project and makes a new one in folder (ending in a separator) named name: its
// tree with the query file (not written), Recent Projects, the EXE and installer fields at their
// defaults; with createFiles also the first source files (projectCreateTemplates).  1 when done.
// The project file is written at the first save.
int projectCreate(LPCSTR name, LPCSTR folder, int createFiles);
// The suggested name of a new project in folder: "MyNewProject", or "MyNewProject<n>" with the
// first n from 0 on that names no entry of the folder.
void projectDefaultName(LPSTR name /* MAX_PATH */, LPCSTR folder);
// The query file and the module of a new project with their first texts, when missing: each opened
// in a tab, the module added to the project as its active file.  0 (after a box) when a file
// cannot be written.
int projectCreateTemplates(LPCSTR folder, LPCSTR name);

// ---- installer generation (installer.cpp; the script itself: install.h) ---------------------------
// Posted by the installer thread when the compiler made the setup program: lParam a new
// std::string with its path, which installOnDone shows in the Run Setup dialog and frees.  When
// the compiler could not run or failed, lParam is 0: installOnDone shows the Build pane, which
// holds the compiler's output.
#define WM_IDE_INSTALLERDONE 0x8021
// Create Installable Executable (40441): installStart under a guard; 1 when the installer thread
// was started.
int installCreate(void);
// The compiler's check, the script written (or the user's own saved), the Build pane cleared and
// the thread started; 0 after a box when one of them failed.
int installStart(void);
// The script for the project's standalone program at that path; 0 after a box.
int installWriteScript(LPCSTR scriptPath);
// Puts the file and everything it reaches through its imports at the front of the list, each
// once (the run-time library is left out: it is added on its own); 0 after a box when a file
// cannot be read or an import is found nowhere.
int installCollectFiles(std::vector<std::string>* list, LPCSTR path);
// 1 while the installer thread runs.
int installIsRunning(void);
// The Run Setup dialog (211) for the setup program at that path; its result.
INT_PTR installRunSetupDialog(HWND owner, LPCSTR setupPath);
int installOnDone(LPARAM setupPath);
// Command 40441; 0 for any other command.
int installDispatchCommand(int id);

// ---- command state, menus and recent lists (cmdstate.cpp, menus.cpp) ----------------------------
int ideCanCompileEditorFile(void);
int ideCanCompileActiveFile(void);
void ideUpdateCompileCurrentCommands(int enable);
void ideUpdateProjectFileCommands(int enable);
void ideSetInstallerBusy(int busy);
int ideIsInstallerBusy(void);
// A toolbar button's tip for the commands whose tip names a file; NULL for any other command.
LPCSTR ideCommandTipText(int command, LPSTR buffer, int size);
#define IDE_RECENT_FILES 0
#define IDE_RECENT_PROJECTS 1
void recentListRemove(int list, LPCSTR path);
int recentListRead(int list, LPCSTR settingsText);
int recentListWrite(std::string& out, int list);
int recentListOpen(int list, int command);
LPCSTR recentListEntry(int list, int index, DWORD* flags);  // NULL past the last entry
void ideActivateWindowMenuItem(int command);
// File tab opened (1) or the last one closed (0): the edit commands' states.
void ideOnFileTabsChanged(int opened);
// At start-up, after the settings were read: the command states as the toolbar bands begin (with
// the panes and white space as the settings say), the recent lists read from the settings text
// and their sections' writers registered.
void cmdStateInit(void);
// The band's toolbar (bands 0-5), once created: later state changes are posted to it; NULL stops.
void cmdStateSetToolbar(int band, HWND toolbar);
// The command-state table's lock: held while the band rows' states are read or written.
void cmdStateLock(void);
void cmdStateUnlock(void);
// The Window menu's files (40020-40029) and the recent lists' entries (50000-50011); 1 when the
// command was one of them.
int cmdStateDispatch(int command);

// ---- editor files and file tabs (files.cpp) -------------------------------------------------------
#define IDE_EDITOR_TAB        0x02u
#define IDE_EDITOR_UNTITLED   0x08u
#define IDE_EDITOR_ALWAYS_RELOAD 0x40u
// Opens a file in a tab, or activates the tab that shows it; the document, NULL on failure.
// addToRecent pushes the path onto Recent Files; flags: EdiOpenFlags (0x100: used unchanged).
EdiDoc* ideOpenFile(LPCSTR path, int addToRecent, DWORD flags);
EdiDoc* ideGetActiveEditor(void);
EdiDoc* ideFindEditor(LPCSTR path);
EdiDoc* ideNewFile(void);
int ideSaveFile(EdiDoc* doc);
int ideSaveFileAs(EdiDoc* doc);
int ideAskSave(EdiDoc* doc, int ask);
int ideCloseEditor(EdiDoc* doc, int ask);
int ideCloseFile(LPCSTR path);
int ideSaveAllFiles(void);
void ideReloadChangedFiles(void);
// The line under the pane's caret read as a file position ("file:line:column:"): opens the file
// there; 1 when it did, 0 when the line is no position.
int ideJumpToMessageLine(EdiDoc* pane);
void ideApplyEditorFont(HFONT font);
// The commands of the file tabs (new, open, save, close, next tab, the Windows dialog); 0 for
// any other command.
int ideFilesCommand(int id);
// Sets the build driver's lookup of the tab documents (done when the file-tab control is made).
void ideInstallFileHooks(void);
// A message line read as a file position: "file:line:column:" (a drive letter's colon is part of
// the name) or the installer compiler's "Error in script \"file\" on line N"; 1 with the parts.
int ideParseMessageLine(LPCSTR text, LPSTR file /* MAX_PATH */, int* line, int* column);
// filesdlg.cpp: the modified-file dialog (213): IDOK Reload, IDCANCEL Ignore; *always the check
// box.  The Windows dialog (121).
int filesAskModified(LPCSTR path, int* always);
int ideWindowsDialog(void);
// The Windows dialog while it is open, else NULL: WM_IDE_FILELOCKED and WM_IDE_FILEUNLOCKED
// (lParam the document) go to it.
extern HWND ghwndWindowsDialog;
// The build driver's hook for a document locked for a compile or free again (any thread): posts
// WM_IDE_FILELOCKED or WM_IDE_FILEUNLOCKED to the Windows dialog while it is open.
void ideOnFileLockedIde(EdiDoc* doc, int locked);

// ==== info pane, declarations, listings and dialogs =================================================
// ---- memory reads of module images and symbol tables ---------------------------------------------
// ideMemReadable and ideMemStrLen: services.h (the build library's, for the header writer too).

// ---- type and declaration text, hover tips (symtext.cpp, hover.cpp) -----------------------------
// A bounded text buffer for declarations and listings (ten words, in this order).
struct SymTextBuf {
  ModuleTableEntry* scope;  // the module whose used modules resolve names and types
  const char* name;         // the symbol name to look up (may be NULL)
  VeskEntry* exportRow;     // the export being listed (listings only)
  VeskSymbNode* symbol;     // once looked up (NULL: not yet)
  LONG frameSize;           // listings: the routine's frame size
  LONG argBase;             // listings: offset of the first argument from the frame pointer
  LONG lastDisp;            // listings: the last 8-bit displacement seen (-1 none)
  char* text;               // the caller's output buffer, NUL-terminated
  LONG capacity;            // its size in bytes
  LONG overflow;            // set once the text has been cut
};
static_assert(sizeof(SymTextBuf) == 40, "SymTextBuf is ten words");
// A buffer over text[capacity] (emptied): scope, name, no row, no symbol, frame 0, argument base
// argBase, last displacement -1.
void symInitBuffer(SymTextBuf* b, ModuleTableEntry* scope, const char* name, char* text, int capacity,
                   int argBase);
// Appends; a piece that would reach the last ten bytes appends "\n..." instead and sets overflow,
// after which nothing more is appended.
void symPrintf(SymTextBuf* b, const char* format, ...);
// Looks the buffer's name up in the scope's modules (the scope's records, nodes and names are
// checked first); 1 with b->symbol set.
int symLocate(SymTextBuf* b);
const char* symFindTypeName(ModuleTableEntry* scope, const void* type);
// Every printer reads through checks: a damaged node, descriptor, name or value empties the
// text.  symPrintValue: value is the address of the value's slot (a typed constant's slot is the
// word behind its descriptor reference in the symbol's payload).
void symPrintType(SymTextBuf* b, const void* type, int nested);
void symPrintValue(SymTextBuf* b, const void* type, const void* value, int nested);
// These clear the text first and look the symbol up when b->symbol is NULL.
void symPrintDeclaration(SymTextBuf* b);
void symPrintRoutineHead(SymTextBuf* b);
// The routine's named argument types and its head; listing 1: every line after eleven blanks
// and a semicolon, as the header of a disassembly listing.
void symPrintRoutine(SymTextBuf* b, int listing);
// The declaration text of a module's symbol into out; 1 when a text was printed.
int symDescribe(LPCSTR moduleFile, LPCSTR name, LPSTR out, int capacity, int skipRuntime);
// Hover tips over the document's text window (on 1) or none (0); 1, 0 when the tooltip refused.
int ideHoverTipsHook(EdiDoc* doc, int on);
// A document about to close: its tips end when it is the hooked one (another stays hooked).
void ideHoverTipsRelease(EdiDoc* doc);

// ---- the x86 disassembler and its listings (disasm.cpp) -----------------------------------------
// The decorated name of the export of any loaded module at that address; NULL when none.
LPCSTR disasmNameOf(DWORD address);
// Writes the listing file `name` of [start, start + length) (addresses shown plus bias) in the
// temp folder and opens it in a read-only tab; the editor, NULL on failure.
EdiDoc* disasmWriteListing(SymTextBuf* b, LPCSTR name, const BYTE* start, DWORD length, int isData, LONG bias);
// The listing of one export of a loaded module ("Machine_Code_%s" or "Memory_Dump_%s").
EdiDoc* disasmOpenExport(ModuleTableEntry* module, VeskEntry* row);
// Formatted text (at most 1024 characters) written to an open file.
void disasmWriteFormatted(LPCSTR format, HANDLE file, ...);

// ---- the info pane: modules tree and exports list (info.cpp) ------------------------------------
#define INFO_KIND_RUNTIME      0x00010000u
#define INFO_KIND_LOADED       0x00020000u
#define INFO_KIND_EXTERNAL     0x00040000u
#define INFO_KIND_STALE        0x00080000u
#define INFO_KIND_UNUSABLE     0x00008000u  // with INFO_KIND_STALE: a module in a state other than 2 or 4
#define INFO_KIND_EMBEDDED     0x01000000u
#define INFO_KIND_ROUTINE      0x00100000u
#define INFO_KIND_TYPE         0x00200000u
#define INFO_KIND_CONSTANT     0x00400000u
#define INFO_KIND_NAMEDCONST   0x00800000u
#define INFO_KIND_EXPORTED     0x02000000u
#define INFO_KIND_MODULE_MASK  0x000F0000u
#define INFO_KIND_SYMBOL_MASK  0x00F00000u
// The modules tree's small image list (the legend shares it) and the image the tree shows for a
// kind word (module state bits with INFO_KIND_EMBEDDED, or a symbol bit with INFO_KIND_EXPORTED;
// 0: the blank image); NULL / -1 before the pane exists.  Module states: INFO_KIND_RUNTIME,
// LOADED, EXTERNAL, STALE (state 4: a used module needs recompiling) and STALE | UNUSABLE (any
// other state: the module needs recompiling).
HIMAGELIST infoModulesImageList(void);
int infoImageForKind(DWORD kind);
// The address of the run-time library's online reference.
#define IDE_URL_RTL "https://zoquel.invalid/rtl"
// Re-sorts the children of every module node by the order gIDEFlags chooses.
void infoResortModules(void);
// Sorts the exports list by a column (direction +1 first, negated by every sort).
void infoSortExports(int column);
// The info tip of an item of one of the three views (a tree item's handle or a list row's
// index) into out; 1.
int infoTipText(HWND view, LPARAM item, LPSTR out, int size);
// The context menu resource (124, 127, 143, 201, 202) loaded with the states of its items for
// the current selection of its view; the caller destroys it.
HMENU infoContextMenu(int menuId);
int infoRemoveModuleNode(ModuleTableEntry* entry);
void infoClearTrees(void);
// Goes to the symbol's definition in the module's source (opened in a tab); 1 when it did.
int infoGoToDefinition(LPCSTR symbol, LPCSTR modulePath);
int projectAddFile(DWORD kind, LPCSTR path);
void projectAddFilesDialog(DWORD kind);
void projectDropFiles(HDROP drop);
int projectReplaceItem(InfoTreeItem* oldRecord, InfoTreeItem* newRecord);
int projectCopyTreeTo(HWND tree);
void infoApplyColours(void);
ModuleTableEntry* moduleFindByFileName(LPCSTR path);
int ideOpenContainingFolder(LPCSTR path);
// The info window's commands (40040, 40041, 40300-40321, 40436, 40437, 40444, 40453-40455); 0
// for any other command.
int infoDispatchCommand(int id);

// ---- loaded DLLs dialog (dlls.cpp), icons legend (legend.cpp) -----------------------------------
INT_PTR moduleLoadedDllsDialog(HWND owner);
ModuleTableEntry* moduleFindByPath(LPCSTR path);
// The legend window (created, or restored and activated); NULL when it cannot be made.
HWND ideShowIconsLegend(HWND owner);

// ---- open and save dialogs (filedialog.cpp), file associations (assoc.cpp) ----------------------
#define IDE_FD_OPEN       0x001u
#define IDE_FD_KEEPNAME   0x004u
#define IDE_FD_OVERWRITE  0x008u
#define IDE_FD_CAPITALS   0x010u
#define IDE_FD_MULTIPLE   0x020u
#define IDE_FD_OPEN_ASK   0x040u
#define IDE_FD_OPTIONS    0x300u
#define IDE_FD_ADD        0x400u
// Nonzero when the user chose a file; *options (may be NULL) the EdiOpenFlags of template 156.
int ideFileDialog(HWND owner, LPSTR file, int size, int filterIndex, LPCSTR title, LPCSTR filter, LPCSTR defExt,
                  DWORD flags, LPCSTR initialDir, DWORD* options);
// newSystem: the per-user classes (Windows 6 and later); 1 when done.
int assocRegisterApplication(int newSystem, int registerIt);
int assocRegisterType(LPCSTR typeName, int newSystem, int iconId, int registerIt);
void assocRefreshShell(int newSystem);
// The Register button of the file types page: the three boxes (".Zq", ".ZqP", ".ZqQ").
void assocRegister(int zq, int zqp, int zqq);

// ==== toolbars, menus, keys and find ===============================================================
// ---- toolbars and rebar (toolbar.cpp) -----------------------------------------------------------
#define IDE_BAND_DEBUGGER 0x1u  // ToolbarBand flags: hidden when no debugger library is bound
#define IDE_BAND_MENU     0x2u  // the menu band (drops the main menu's pop-ups down)
#define IDE_BAND_COUNT    6
// One row of the band table: the band's default buttons, which also hold the present command
// states (ideSetCommandState writes them here and into the band's toolbar).
struct ToolbarBand {
  int bandId;         // 0 to 5; also the toolbar's control id
  int bitmapId;       // bitmap and toolbar resource of the buttons' images
  const char* caption;
  const char* section;  // the band's settings section
  int buttonCount;
  TBBUTTON* buttons;  // default order: image index, command id, state, style
  HWND toolbar;       // once created
  DWORD flags;        // IDE_BAND_*
};
ToolbarBand* toolbarGetBands(int* count);
ToolbarBand* toolbarFindBand(int toolbarId);  // NULL for another id
// The band rows' buttons get their initial states back (under cmdStateLock).
void toolbarResetStates(void);
// Builds the rebar and its six toolbars from the settings text (ghwndRebar); NULL on failure.
HWND toolbarCreateRebar(HWND mainWindow);
void toolbarResetButtons(ToolbarBand* band);
void toolbarFitBand(HWND toolbar);
// The six toolbar sections in the rebar's band order.
void toolbarWriteSettings(std::string& out);
// WM_IDE_MENUDROPDOWN: drops the main menu's pop-up of the menu band's button down; dropped by
// its key (byKey), the pop-up starts on its first item.
void toolbarMenuDropDown(HWND toolbar, int command, int byKey = 0);
// Alt and a character while the menu band stands for the menu (WM_SYSCOMMAND SC_KEYMENU): drops
// the pop-up whose caption has that mnemonic down; 1 when it did.
int toolbarMenuKey(int character);
// The options of the Customize dialog's Appearance page applied (menu band or menu bar, band
// borders, repainting, tab painting, info pane colours).
void toolbarApplyLook(void);
// A band shown or hidden at once (the Appearance page); 1 while the band is visible.
void toolbarShowBand(int bandId, int show);
int toolbarIsBandVisible(int bandId);

// ---- owner-drawn menus and accelerator texts (menus.cpp) -------------------------------------------
void menuHookWindow(HWND window);
int menuLoadImages(int bitmap);  // 1; 0 when the bitmap or its toolbar resource was refused
void menuFreeImages(void);
// Cuts text at its first tab and appends a tab and the command's keys; 1 when it has any.
int menuAcceleratorText(int command, LPSTR text, int size);

// ---- key mapping and accelerators (keys.cpp) --------------------------------------------------------
#define IDE_KEY_ROWS 63
// ACCEL flags of a binding: FVIRTKEY 0x01, FNOINVERT 0x02, FSHIFT 0x04, FCONTROL 0x08, FALT 0x10.
struct IdeKeyBinding {
  DWORD key;        // a virtual-key code or a character; 0 unbound
  DWORD flags;
  DWORD lastKey;    // as last taken from the accelerator table
  DWORD lastFlags;
  int command;
  const char* action;  // also the key of the [Keys] section
};
static_assert(sizeof(IdeKeyBinding) == 24, "IdeKeyBinding is six words");
extern IdeKeyBinding gIdeKeys[IDE_KEY_ROWS];
// Counts the accelerator tables keysBuildAccelerators has made (the menus rebuild their key
// texts when it changed).
extern LONG gIdeAccelSerial;
#define IDE_SCHEME_VS6    0
#define IDE_SCHEME_BRIEF  1
#define IDE_SCHEME_VS2005 2
// [Keys] read (the "Visual Studio 6" scheme when none of its keys is there), the table built and
// the section's writer registered; 1 when the accelerator table was made.
int keysRead(LPCSTR settingsText);
void keysWrite(std::string& out);
int keysBuildAccelerators(void);  // into gIdeAccel
void keysApplyScheme(int scheme);
int keysMatchesScheme(int scheme);
void keysTakeFromAccelerators(HACCEL table);
// The first IDE_KEY_ROWS entries of an accelerator table copied to out (which holds that many);
// a table of more prints that the rest is not used.  The count copied.
int keysCopyAccelerators(HACCEL table, ACCEL* out);
// "CTRL+ALT+SHIFT+name" of a binding ("" when unbound).
void keysBindingText(DWORD key, DWORD flags, LPSTR out, int size);
// The Customize dialog's Keys page (dialog 188).
INT_PTR CALLBACK keysPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// ---- the Customize dialog (customize.cpp) -----------------------------------------------------------
#define WM_IDE_PAGEAPPLY    0x8001  // to every page: store the controls into the settings
#define WM_IDE_PAGECANCEL   0x8002  // to every page: undo what the page changed while open
#define WM_IDE_PAGEVALIDATE 0x8003  // to the selected page: a non-zero DWLP_MSGRESULT keeps it
INT_PTR customizeDialog(HWND owner);
// Start-up: the saved colours, font and tab size pushed into the editor library.
void customizeApplySettings(void);

// ---- find in files (findfiles.cpp) ------------------------------------------------------------------
#define IDE_SEARCH_PROJECT    0x02u
#define IDE_SEARCH_OPENFILES  0x04u
#define IDE_SEARCH_SUBFOLDERS 0x08u
#define IDE_SEARCH_MATCHCASE  0x10u
#define IDE_SEARCH_WHOLEWORD  0x20u
#define IDE_SEARCH_PANE2      0x40u
#define IDE_SEARCH_PANE3      0x80u
extern DWORD gIdeSearchFlags;  // [Search] flags
INT_PTR findInFilesDialog(HWND owner);
// Stops a running folder search (waits for its worker) and prints "Search Aborted".
void findStop(void);
// The lines of one file that hold the text, printed to the chosen Find Results pane.
void findSearchFile(LPCSTR path, LPCSTR text);
void findSearchFolder(LPCSTR fileTypes, LPCSTR folder, LPCSTR text);
// Called with each file's path before the file is read (on the thread that searches); none by
// default.  For tests, which hold a search there.
extern void (*gFindBeforeFile)(LPCSTR path);
// 1 while a stop of the running search has been asked for and the worker has not yet ended.
int findAbortRequested(void);
// A folder search started in the worker as the dialog's Find starts it (a running one stopped
// first; the options as gIdeSearchFlags says); nothing for an empty folder.
void findStartFolderSearch(LPCSTR text, LPCSTR folder, LPCSTR fileTypes);
void findWriteSettings(std::string& out);
int findReadSettings(LPCSTR settingsText);
// The folder picker titled title (rooted at the desktop, with an edit box, file-system folders
// only, the highlighted folder's path as its status line), starting at start (NULL or "": the
// current folder); 1 with the chosen folder in path.
int ideBrowseForFolder(HWND owner, LPCSTR title, LPCSTR start, LPSTR path /* MAX_PATH */);

// ---- Find, Replace and Go to Line (finddlg.cpp) -----------------------------------------------------
extern DWORD gIdeFindFlags;  // [EDITOR] flags: EDI_FIND_* of the editor library
// Controls of the Find (132) and Replace (206) dialogs, and of Go to Line (193).
#define IDE_FIND_TEXT        1150  // "Search for:" combo box
#define IDE_FIND_REPLACETEXT 1151  // "Replace with:" combo box
#define IDE_FIND_MATCHCASE   1152
#define IDE_FIND_WHOLEWORD   1153
#define IDE_FIND_WRAP        1154
#define IDE_FIND_UP          1155
#define IDE_FIND_DOWN        1156
#define IDE_FIND_STATUS      1157
#define IDE_FIND_NEXT        1160
#define IDE_FIND_REPLACE     1161
#define IDE_FIND_REPLACEALL  1162
#define IDE_FIND_BOOKMARKALL 1163  // Find only
#define IDE_FIND_INSELECTION 1164  // Replace only: "Selection"
#define IDE_FIND_WHOLEFILE   1165  // Replace only: "Whole file"
#define IDE_FIND_LINENUMBER  1170  // Go to Line
int ideFindNext(EdiDoc* doc);
int ideFindPrevious(EdiDoc* doc);
// Commands 40102 (Find) and 40107 (Replace): the modeless dialog, opened or activated.
HWND findOpenDialog(int replace);
// Command 40112: the Go to Line dialog; its result.
INT_PTR findGoToLineDialog(HWND owner);
int findWriteEditorSettings(std::string& out);
// [EDITOR] and then [Search] read at start-up, their writers registered; 0 on failure.
int findReadEditorSettings(LPCSTR settingsText);
