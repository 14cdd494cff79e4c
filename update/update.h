// ZqUpdate: brings an installation up to date from the update server, and writes the update
// list of a release.  This header holds the parts that work without windows: the update list and
// the file CRC, the list generator's scan and save, the download, and the steps that change the
// installation (backup, install, validation, rollback, restore).  They report to the user through
// UpdateUi, which the program's windows implement (and tests replace).
#pragma once
#define UNICODE
#define _UNICODE
#include <windows.h>

#include <string>
#include <vector>

typedef std::basic_string<WCHAR> WString;

// The system's text for an error code (FormatMessage), without its line break.
WString updateSystemError(DWORD error);
// UTF-8 text as wide text and back.
WString updateFromUtf8(const char* s, size_t n);
std::string updateToUtf8(const WString& w);
// "%x", "%u", "%I64u" of a number.
WString updateHex(DWORD v, int width = 0);
WString updateDec(ULONGLONG v);

// ---- the update list and the file CRC --------------------------------------------------------

// A line's flags: bit 0 marks an optional file; the needed-file states.
enum : DWORD { kUpdOptional = 0x1, kUpdAdditional = 0x1000, kUpdNewVersion = 0x2000 };
enum { kUpdMaxPath = 258, kUpdMaxComment = 1022, kUpdMaxLine = 511 };

struct UpdateEntry {
  DWORD crc = 0;
  DWORD state = 0;        // the line's flags | kUpdAdditional or kUpdNewVersion
  ULONGLONG size = 0;
  WString path;           // relative to the installation root, with backslashes
  WString comment;
};

// One parsed line of the list.
struct UpdateLine {
  DWORD crc = 0;
  ULONGLONG size = 0;
  DWORD flags = 0;
  WString path;
  WString comment;
};

// The reflected CRC-32 (polynomial 0xEDB88320) continued over data from r.
DWORD updateCrcUpdate(const void* data, size_t length, DWORD r);
enum : DWORD { kUpdCrcStart = 0x7A3 };

// What the steps tell the user.  box returns the button pressed (IDOK, IDCANCEL, IDRETRY).
struct UpdateUi {
  virtual ~UpdateUi() = default;
  virtual int box(const WString& text, UINT type) = 0;
  // A progress line: the step's text (string id, 0: keep the text), its mark (kMark*), row < 0:
  // a new line.  Returns the row.
  virtual int line(UINT textId, int mark, int row) { return row < 0 ? 0 : row; }
  virtual void status(const WString& text) {}
  // The Status column of a row of the needed-file list, in list order, and whether the row is
  // checked (an unchecked row is not downloaded).
  virtual void rowStatus(size_t row, const WString& text) {}
  virtual bool rowChecked(size_t row) { return true; }
};
enum { kMarkBusy = 146, kMarkFailed = 145, kMarkDone = 144 };

// The CRC of a file: over the raw data of its sections for programs and libraries (".exe",
// ".dll"), else over the whole file.  false (after a box) when it cannot be computed.
bool updateFileCrc(const WString& path, DWORD* crc, UpdateUi& ui);
// Whether name ends with ext (".dll"), in any case.
bool updateHasExtension(const WString& name, const WCHAR* ext);

// A path of the list is taken only when it names a file under the installation root: relative,
// no drive, no "." or ".." component, no empty component, no characters Windows does not allow
// in names, and the full local path shorter than MAX_PATH.
bool updatePathAcceptable(const WString& root, const WString& path);
// The folder under the installation root that holds the backup during an update; no list entry
// may lie in it.
extern const WCHAR kUpdBackupName[];
// The first part of root\path (path relative to root) that exists as a symbolic link or other
// reparse point, as a full path; empty when there is none.  The updater never backs up, writes,
// deletes or restores through one: what it names may lie outside the installation.
WString updateLinkOnPath(const WString& root, const WString& path);

// Parses one line (without its LF).  Returns 1 for an entry, 0 for a blank or comment line, -1
// when the line is malformed.
int updateParseLine(const WString& line, UpdateLine* out);

// Reads the list text against the installation at root: the entries of the files that must be
// fetched, in reverse file order.  Returns true when the list is valid; on an invalid list (a
// malformed line, a refused path, a file whose CRC cannot be computed) the box "Invalid update
// information.\n" is shown, needed is emptied, and false comes back.
bool updateReadList(const std::string& text, const WString& root, std::vector<UpdateEntry>* needed, UpdateUi& ui);

// ---- the list generator ------------------------------------------------------------------------

struct GeneratorRow {
  DWORD crc = 0;
  WString component;  // the file name
  WString folder;     // relative to the root, no leading or trailing backslash ("" at the root)
  bool optional = false;
  bool checked = true;
};

// Every file under root, depth first in the order the folders list them.  A file whose CRC
// cannot be computed shows its box and still gets a row.
void updateGenerateScan(const WString& root, std::vector<GeneratorRow>* rows, UpdateUi& ui);
// Writes the checked rows into file (UTF-8 with a byte order mark, CR LF); false when the file
// cannot be created or a size cannot be read (the lines so far stay written).
bool updateGenerateSave(const WString& file, const WString& root, const std::vector<GeneratorRow>& rows, UpdateUi& ui);

// ---- download --------------------------------------------------------------------------------

struct UpdateConfig {
  WString root;          // installation root, no trailing backslash
  WString webdir;        // the server folder
  WString base;          // the server's address: "https://host[:port][/path]"
  WString restart;       // the program to restart afterwards
  WString cmd;           // its arguments
  bool silent = false;
};

// The exit code of a stage whose update failed (a cancelled one and every other end give 0): the
// IDE tells a failure from a cancel by it.
enum { kUpdExitFailed = 1 };

// Why a download failed, as a clause for the box: a WININET error (no connection, the name not
// found, refused, time-out, a certificate not trusted...) or the system's text for another.
WString updateDownloadReason(DWORD error);

// The largest file the updater takes, and the largest update list.
enum : ULONGLONG { kUpdMaxFile = 256ull << 20, kUpdMaxList = 4ull << 20 };

// The update server's address: the ZQUPDATE_SERVER setting of the environment, else the
// maker's server; with local set, the HTTP server on this machine at port 8080.
WString updateServerBase(bool local);
// Whether an address may be used: HTTPS, or plain HTTP to this machine (127.0.0.1, localhost,
// [::1]) only.
bool updateBaseAcceptable(const WString& base);

// Fetches base/path (backslashes become slashes) into body.  Fails (after the box "Unable to
// download \"%s\"\n" unless silent, followed by the address asked and the reason) on any error:
// no connection, an address that is not acceptable, a status other than 200, no Content-Length or
// one above limit, a body that does not have exactly Content-Length bytes.
bool updateDownload(const UpdateConfig& cfg, const WCHAR* agent, const WString& path, ULONGLONG limit,
                    std::vector<BYTE>* body, UpdateUi& ui);

// ---- the steps that change the installation ----------------------------------------------------

// The folder part of a list path with its trailing backslash, and the file name.
WString updateFolderOf(const WString& path);
WString updateNameOf(const WString& path);

struct UpdateInstall {
  UpdateInstall(const UpdateConfig& cfg, const std::vector<UpdateEntry>& needed, UpdateUi& ui)
      : cfg(cfg), needed(needed), ui(ui) {}
  const UpdateConfig& cfg;
  const std::vector<UpdateEntry>& needed;  // in list display order
  UpdateUi& ui;
  std::vector<WString> createdFolders;

  WString backupFolder() const;
  bool checkDiskSpace(ULONGLONG needed);
  bool backup();
  bool download();
  bool validate();
  bool removeBackup();
  bool rollback();
  bool restore();
  // Backup, download, validate; on a failure rollback, restore and remove the backup.  Returns
  // the outcome.  requestRestart, when given, runs after the files are in place or restored.
  bool run(bool (*requestRestart)(void*) = nullptr, void* arg = nullptr);
};

// Total size of the files under folder (the backup folder left out).
ULONGLONG updateFolderSize(const WString& folder, const WString& skip);

// ---- the stages' command lines -----------------------------------------------------------------

// What a command line of the updater says.  The line is read in order, word by word: the program
// (quoted or not), then switches and key=value words; a quoted value ("_updatedir=\"...\"") runs
// to the next double quote and must be shorter than MAX_PATH; "_cmd=" takes the rest of the line
// as it stands, and nothing in that rest is read as a switch.  Unknown words are passed over.
struct UpdateArgs {
  bool silent = false, local = false, debug = false, generate = false, elevated = false, userCopy = false;
  bool hasRemove = false;
  int removeError = 0;  // -1: no closing quote, -2: a path of MAX_PATH characters or more
  WString removePath;
  bool hasPid = false, hasUpdatePid = false, hasUpdateDir = false, hasWebDir = false, hasRestart = false, hasCmd = false;
  DWORD pid = 0, updatePid = 0;
  LONG ux = 0, uy = 0, uw = 0, uh = 0;
  WString updateDir, webDir, restart, cmd;
  bool malformed = false;  // a quoted value without its closing quote, or too long
};
UpdateArgs updateParseArgs(const WString& line);
// Whether the parameters the stage needs are all there (the generator needs none).
bool updateArgsComplete(const UpdateArgs& a);

// The command lines one stage starts the next with.
WString updateUserCopyLine(const WString& copyPath, const WString& firstStageLine);
// The elevated stage's words come right after the program, before the user copy's "_cmd=" rest.
WString updateElevatedLine(const WString& userCopyLine, LONG x, LONG y, LONG w, LONG h, DWORD userCopyPid);
WString updateRestartLine(const UpdateArgs& a);
WString updateRemoveLine(const WString& installedFolder, const WString& ownFile);

// The removal process: after a second, up to 20 tries half a second apart to delete path (its
// read-only attribute cleared first).  0 when the file is gone, -3 when it stays.  wait stands
// for Sleep (tests count the waits instead).
int updateRemoveFile(const WString& path, void (*wait)(DWORD) = nullptr);

// ---- the events between the IDE and the stages ------------------------------------------------

// "ZqUpdate<kind><pid in lower-case hexadecimal>".
WString updateEventName(const WCHAR* kind, DWORD pid);
// The caller's (the IDE's) four events, opened for setting; false when one is missing.
struct CallerEvents {
  HANDLE appTerminate = NULL, failed = NULL, busy = NULL, none = NULL;
};
bool updateOpenCallerEvents(DWORD pid, CallerEvents* ev);
// A stage's own five events, auto-reset and not signalled; false when one cannot be made.
struct StageEvents {
  HANDLE done = NULL, failed = NULL, busy = NULL, requestRestart = NULL, restartOk = NULL;
};
// Created with inheritable handles; a process that is not an administrator gives every user
// full access to them (updateMakeEventSecurity).
bool updateCreateStageEvents(DWORD pid, StageEvents* ev);
// Whether this process runs as a member of the built-in Administrators group.
bool updateIsAdministrator();
// The attributes of the stage's events: inheritable handles and, unless administrator, a
// descriptor whose access list grants full event access (0x1F0003) to the group of all users.
// False when the descriptor cannot be made; updateFreeEventSecurity frees it.
bool updateMakeEventSecurity(bool administrator, SECURITY_ATTRIBUTES* sa);
void updateFreeEventSecurity(SECURITY_ATTRIBUTES* sa);
void updateCloseEvents(CallerEvents* ev);
void updateCloseEvents(StageEvents* ev);

// Whether a running process runs the program at path (compared without regard to case).
bool updateProgramRunning(const WString& path);
// Asks the caller to close (its AppTerminate event) and waits for its process to end, then for
// no process to run the program to restart; the user may retry or cancel each wait.  false when
// the caller is still there; *cancelled (when asked for) tells whether the user cancelled (else
// the wait failed).
bool updateWaitForCaller(const UpdateArgs& a, HANDLE appTerminate, UpdateUi& ui, bool* cancelled = nullptr);
// Starts the restart program with its arguments and sets restartOk.
bool updateRestartCaller(const UpdateArgs& a, HANDLE restartOk, UpdateUi& ui);

// ---- the windows -------------------------------------------------------------------------------

// What a run of the program is given besides its command line.
struct UpdateRun {
  WString self;          // the program's own file ("": the module's file)
  // Set, when given, once the first stage's main window shows its list and once the generator's
  // window is up; and each time the generator's scan has filled its list.
  HANDLE shown = NULL;
  HANDLE scanned = NULL;
};

// The progress window's marks as image list indices (the order of icons 146, 145, 144); -1: none.
int updateMarkImage(int mark);
// Registers the class "ZQUPDATE" of the main and the generator's window (once per process).
void updateRegisterClass();
// The procedure that the class's windows run (the stages' main window, or the generator's).
void updateSetClassProc(WNDPROC proc);
// The main window (dialog 104), hidden; the Update button disabled when elevated.  Its own
// state lives with the stage that makes it: this one only fills and reads its list.
HWND updateCreateMainWindow(bool elevated);
// Fills the main window's list with the needed files, in list order, every row checked.
void updateFillList(HWND main, const std::vector<UpdateEntry>& needed);
// The progress window (dialog 147) of the main window: at (x, y), or at the main window's place
// when either is 0; shown unless silent.  Lines, marks and the status bar as the stages use them;
// updateProgressLine returns -1 without a window.
HWND updateProgressOpen(HWND main, LONG x, LONG y, bool silent);
int updateProgressLine(HWND progress, UINT textId, int mark, int row);
void updateProgressStatus(HWND progress, const WString& text);
void updateProgressCloseBox(HWND progress, bool enable);

// The main window's list and the generator's: a column added at index, a row's sub-item text,
// and the rows' colours (even rows grey, odd rows white) for NM_CUSTOMDRAW.
void updateAddColumn(HWND list, int index, const WCHAR* title, int width);
void updateSetSubItem(HWND list, int row, int sub, const WString& text);
LRESULT updateRowColours(LPARAM lp);
// The generator's window (dialog 192) and its message loop; returns the exit code.
int updateGeneratorRun(const UpdateRun& run);
// The build number of the program's revision text.
WString updateBuildNumber();

// ---- the program ------------------------------------------------------------------------------

// The program: the stage its command line names.  Returns the exit code.
int updateMain(const WString& commandLine);
int updateMain(const WString& commandLine, const UpdateRun& run);
// The program's own file.
WString updateOwnFile();
