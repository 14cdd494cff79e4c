// Find in files: the project's files, the open files or a folder tree searched for a text, one
// line per matching line printed to a Find Results pane; folder searches run in a worker thread.
//
// The worker only posts: its output goes through MsgPrintString (posted to the main window from
// a thread other than the main one) and an unreadable file becomes a line in the pane, never a
// box, because the main thread may be waiting for the worker to end (findStop).  The main thread
// alone owns the worker's handle; the worker only tells, through its state word, whether it
// ended by itself.
#include "ide.h"
#include "services.h"

#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

DWORD gIdeSearchFlags;
void (*gFindBeforeFile)(LPCSTR path);

namespace {

// Controls of dialog 194.
enum : int {
  kFindText = 1000,
  kMatchCase = 1001,
  kWholeWord = 1002,
  kPlaceProject = 1003,
  kPlaceOpenFiles = 1004,
  kPlaceFolder = 1005,
  kSubfolders = 1006,
  kFolder = 1007,
  kBrowse = 1008,
  kTypesLabel = 1009,
  kTypes = 1010,
  kPane1 = 1011,
  kPane2 = 1012,
  kPane3 = 1013,
};

constexpr int kTextSize = 1024;
constexpr int kKeptEntries = 15;  // of each history in the settings file
// Files larger than this are not searched (a line in the pane says so).
constexpr DWORD kMaxFileSize = 64u << 20;
// A NUL byte among the first bytes marks a binary file, which is skipped without a word.
constexpr DWORD kBinaryProbe = 8192;

const char* const kDefaultTypes[] = {
    "*.*", "*.Zq", "*.Zq; *.ZqQ", "*.Zq; *.ZqQ; *.ZqP", "*.c; *.h; *.s; *.cpp; *.hpp", "*.c; *.h", "*.c", "*.map",
    "*.txt; *.log",
};

IdeHistory* gFindHistory;
IdeHistory* gFolderHistory;
IdeHistory* gTypeHistory;
int gFolderIndex = -1;  // the entry last chosen in each box, until the IDE ends
int gTypeIndex = -1;

// The current search, read by the worker; written only while no worker runs.
char gSearchText[kTextSize + 1];
char gSearchFolder[kTextSize + 2];  // room for the trailing backslash
char gSearchTypes[kTextSize + 1];

enum : LONG { kIdle = 0, kRunning = 1, kStopping = 2 };
HANDLE gWorker;                 // main thread only
LONG volatile gWorkerState;     // kRunning until the worker ends or findStop claims it
LONG volatile gAbort;           // set by the main thread, read between lines, files and folders

int outputPane(DWORD flags) {
  if (flags & IDE_SEARCH_PANE2) return MSG_PANE_FIND2;
  if (flags & IDE_SEARCH_PANE3) return MSG_PANE_FIND3;
  return MSG_PANE_FIND1;
}

bool onMainThread() {
  return gIdeMainWindow && GetWindowThreadProcessId(gIdeMainWindow, nullptr) == GetCurrentThreadId();
}

void freeHistory(IdeHistory** list) {
  while (IdeHistory* n = *list) {
    *list = n->next;
    BasFree(n);
  }
}

// A file that cannot be searched: the box on the main thread, a line in the pane from the worker.
void reportUnreadable(LPCSTR format, LPCSTR path) {
  if (onMainThread()) {
    ManAuxMsgBox(gIdeMainWindow, MB_OK | MB_ICONERROR, format, path);
    return;
  }
  std::string line = format;
  size_t at = line.find("%s");
  if (at != std::string::npos) line.replace(at, 2, path);
  MsgPrintString(outputPane(gIdeSearchFlags), (line + "\n").c_str());
}

// The whole file with a NUL appended, a last Ctrl-Z removed; false when it is not searched.
bool readForSearch(LPCSTR path, std::vector<char>& data) {
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    reportUnreadable("ERROR: open failed on input file %s", path);
    return false;
  }
  // Only files on disk are searched: a named pipe or a device would give its bytes as they come
  // (or never), and the search would wait with them.
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return false;
  }
  DWORD high = 0;
  DWORD size = GetFileSize(h, &high);
  if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
    CloseHandle(h);
    reportUnreadable("ERROR: cannot read the size of %s", path);
    return false;
  }
  if (high != 0 || size > kMaxFileSize) {
    CloseHandle(h);
    MsgPrintString(outputPane(gIdeSearchFlags), (std::string("Skipped (larger than 64 MB): ") + path + "\n").c_str());
    return false;
  }
  data.resize(size + 1);
  DWORD got = 0;
  while (got < size) {
    DWORD n = 0;
    if (!ReadFile(h, data.data() + got, size - got, &n, nullptr) || n == 0) break;
    got += n;
  }
  CloseHandle(h);
  if (got != size) {
    reportUnreadable("ERROR: read failed on input file %s", path);
    return false;
  }
  if (std::memchr(data.data(), 0, size < kBinaryProbe ? size : kBinaryProbe)) return false;
  if (size > 0 && data[size - 1] == 0x1A) size--;
  data.resize(size + 1);
  data[size] = 0;
  return true;
}

inline bool isWordByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
inline unsigned char upper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// The search of one line: the 0-based column of its first counted match, or -1.
struct LineMatcher {
  const unsigned char* text;
  size_t length;
  bool matchCase, wholeWord;

  bool equalAt(const unsigned char* at) const {
    if (matchCase) return std::memcmp(at, text, length) == 0;
    for (size_t i = 0; i < length; i++)
      if (upper(at[i]) != upper(text[i])) return false;
    return true;
  }
  bool counts(const unsigned char* line, size_t n, size_t p) const {
    if (!wholeWord) return true;
    if (p > 0 && isWordByte(line[p - 1])) return false;
    return p + length >= n || !isWordByte(line[p + length]);
  }
  // The next start at or after p whose first byte fits (p itself for an empty text); n when none.
  size_t nextCandidate(const unsigned char* line, size_t n, size_t p) const {
    if (length == 0) return p;
    size_t last = n - length;  // n >= length here
    if (p > last) return n;
    if (matchCase) {
      const void* a = std::memchr(line + p, text[0], last - p + 1);
      return a ? static_cast<size_t>(static_cast<const unsigned char*>(a) - line) : n;
    }
    unsigned char u = upper(text[0]);
    while (p <= last && upper(line[p]) != u) p++;
    return p <= last ? p : n;
  }
  long first(const unsigned char* line, size_t n) const {
    if (n < length) return -1;
    // Every start position is tried, also those inside a match that did not count: "a a" as a
    // whole word is found in "xa a a" at its second 'a'.
    for (size_t p = nextCandidate(line, n, 0); p < n && p + length <= n; p = nextCandidate(line, n, p + 1))
      if (equalAt(line + p) && counts(line, n, p)) return static_cast<long>(p);
    return -1;
  }
};

// What the running search has done: files read and searched, lines found.  Reset when a search
// starts; written by the one search that runs (on the main thread or in the worker).
volatile LONG gFilesSearched = 0, gLinesFound = 0;

void resetCounts() {
  InterlockedExchange(&gFilesSearched, 0);
  InterlockedExchange(&gLinesFound, 0);
}

// The closing lines of a search: when nothing was found, how many files were looked through.
void printClosing(int pane) {
  if (gLinesFound == 0) {
    char line[96];
    wsprintfA(line, "Not found (%ld file%s searched)\n", (long)gFilesSearched, gFilesSearched == 1 ? "" : "s");
    MsgPrintString(pane, line);
  }
  MsgPrintString(pane, "Done\n");
}

// The header of a search ("Searching "text" (whole word) (case sensitive) ") and the place.
std::string headerText(LPCSTR text, LPCSTR place) {
  std::string h = std::string("Searching \"") + text + "\" ";
  if (gIdeSearchFlags & IDE_SEARCH_WHOLEWORD) h += "(whole word) ";
  if (gIdeSearchFlags & IDE_SEARCH_MATCHCASE) h += "(case sensitive) ";
  return h + place;
}

// What the worker posted before it ended, printed now (the main thread calls this once the worker
// is gone, so that what it prints next follows the worker's output).
void printWorkerOutput() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, WM_IDE_PRINTPANE, WM_IDE_PRINTPANE, PM_REMOVE))
    MsgPrintPosted(msg.wParam, msg.lParam);
  MsgPrintQueued();
}

DWORD WINAPI folderWorker(LPVOID) {
  int pane = outputPane(gIdeSearchFlags);
  std::string place = std::string("in folder \"") + gSearchFolder + "\"...";
  if (gIdeSearchFlags & IDE_SEARCH_SUBFOLDERS) place += "(recursively)";
  MsgPrintString(pane, (headerText(gSearchText, place.c_str()) + "\n").c_str());
  findSearchFolder(gSearchTypes, gSearchFolder, gSearchText);
  // Only a search that ended by itself says "Done"; one that findStop claimed is aborted.
  if (InterlockedCompareExchange(&gWorkerState, kIdle, kRunning) == kRunning) printClosing(pane);
  return 0;
}

// The folder search of the current buffers, started in the worker.
void startFolderSearch() {
  if (!gSearchFolder[0]) return;
  findStop();
  size_t n = std::strlen(gSearchFolder);
  if (gSearchFolder[n - 1] != '\\' && gSearchFolder[n - 1] != '/') {
    gSearchFolder[n] = ideHostSeparator();
    gSearchFolder[n + 1] = 0;
  }
  gAbort = 0;
  resetCounts();
  gWorkerState = kRunning;
  DWORD id = 0;
  gWorker = CreateThread(nullptr, 0, &folderWorker, nullptr, 0, &id);
  if (!gWorker) {
    gWorkerState = kIdle;
    MsgPrintf("\nERROR: CreateThread() %d", (int)GetLastError());
  }
}

void searchProjectFiles() {
  int pane = outputPane(gIdeSearchFlags);
  MsgPrintString(pane, (headerText(gSearchText, "in project files...") + "\n").c_str());
  resetCounts();
  HTREEITEM it = nullptr;
  while (LPCSTR path = projectNextFilePath(&it)) findSearchFile(path, gSearchText);
  printClosing(pane);
}

void searchOpenFiles() {
  int pane = outputPane(gIdeSearchFlags);
  MsgPrintString(pane, (headerText(gSearchText, "in all files open for Editing...") + "\n").c_str());
  resetCounts();
  for (int i = 0, n = ideEditorCount(); i < n; i++) {
    EdiDoc* doc = ideEditorAt(i);
    // The tabs that are files: a listing (machine code, a memory dump) was deleted from the disk
    // when its tab opened, and an untitled tab has no file.
    if (doc && !(EdiGetFlags(doc) & (IDE_EDITOR_UNTITLED | IDE_EDITOR_LISTING)) && doc->fileName[0])
      findSearchFile(doc->fileName, gSearchText);
  }
  printClosing(pane);
}

bool projectHasFiles() {
  HTREEITEM it = nullptr;
  return projectIsOpen() && projectNextFilePath(&it) != nullptr;
}

// ---- the dialog ---------------------------------------------------------------------------------

void enableFolderControls(HWND dialog) {
  BOOL on = IsDlgButtonChecked(dialog, kPlaceFolder) == BST_CHECKED;
  for (int id : {kSubfolders, kFolder, kBrowse, kTypesLabel, kTypes}) EnableWindow(GetDlgItem(dialog, id), on);
}

void browseForFolder(HWND dialog) {
  char path[MAX_PATH];
  if (!ideBrowseForFolder(dialog, "Select Folder to Search", NULL, path)) return;
  HWND box = GetDlgItem(dialog, kFolder);
  LRESULT i = SendMessageA(box, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)path);
  if (i == CB_ERR) i = SendMessageA(box, CB_INSERTSTRING, 0, (LPARAM)path);
  SendMessageA(box, CB_SETCURSEL, i, 0);
}

void initDialog(HWND dialog) {
  HelpCenterWindow(dialog, gIdeMainWindow);
  ideCreateDialogTooltips(dialog);
  DWORD f = gIdeSearchFlags;
  CheckDlgButton(dialog, kMatchCase, (f & IDE_SEARCH_MATCHCASE) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, kWholeWord, (f & IDE_SEARCH_WHOLEWORD) ? BST_CHECKED : BST_UNCHECKED);
  int pane = outputPane(f);
  CheckRadioButton(dialog, kPane1, kPane3, kPane1 + (pane - MSG_PANE_FIND1));
  bool project = projectHasFiles();
  bool open = ideEditorCount() > 0;
  EnableWindow(GetDlgItem(dialog, kPlaceProject), project);
  EnableWindow(GetDlgItem(dialog, kPlaceOpenFiles), open);
  int place = project && (f & IDE_SEARCH_PROJECT) ? kPlaceProject
              : open && (f & IDE_SEARCH_OPENFILES) ? kPlaceOpenFiles
                                                   : kPlaceFolder;
  CheckRadioButton(dialog, kPlaceProject, kPlaceFolder, place);
  CheckDlgButton(dialog, kSubfolders, (f & IDE_SEARCH_SUBFOLDERS) ? BST_CHECKED : BST_UNCHECKED);

  HWND folder = GetDlgItem(dialog, kFolder);
  SendMessageA(folder, CB_SETDROPPEDWIDTH, 320, 0);
  for (IdeHistory* n = gFolderHistory; n; n = n->next) SendMessageA(folder, CB_ADDSTRING, 0, (LPARAM)n->text);
  if (SendMessageA(folder, CB_GETCOUNT, 0, 0) > 0)
    SendMessageA(folder, CB_SETCURSEL, gFolderIndex >= 0 ? gFolderIndex : 0, 0);
  HWND types = GetDlgItem(dialog, kTypes);
  SendMessageA(types, CB_SETDROPPEDWIDTH, 220, 0);
  for (IdeHistory* n = gTypeHistory; n; n = n->next) SendMessageA(types, CB_ADDSTRING, 0, (LPARAM)n->text);
  SendMessageA(types, CB_SETCURSEL, gTypeIndex >= 0 ? gTypeIndex : 0, 0);

  char word[kTextSize + 1] = "";
  if (EdiDoc* doc = EdiGetLastEditorWithCaret()) EdiGetCurrentWord(doc, word, sizeof word);
  HWND find = GetDlgItem(dialog, kFindText);
  SendMessageA(find, CB_LIMITTEXT, kTextSize, 0);
  SendMessageA(folder, CB_LIMITTEXT, kTextSize, 0);
  SendMessageA(types, CB_LIMITTEXT, kTextSize, 0);
  ideHistoryFillCombo(find, gFindHistory, word);
  enableFolderControls(dialog);
  SetFocus(find);
}

void onFind(HWND dialog) {
  findStop();
  DWORD f = 0;
  if (IsDlgButtonChecked(dialog, kPlaceProject) == BST_CHECKED) f |= IDE_SEARCH_PROJECT;
  if (IsDlgButtonChecked(dialog, kPlaceOpenFiles) == BST_CHECKED) f |= IDE_SEARCH_OPENFILES;
  if (IsDlgButtonChecked(dialog, kSubfolders) == BST_CHECKED) f |= IDE_SEARCH_SUBFOLDERS;
  if (IsDlgButtonChecked(dialog, kMatchCase) == BST_CHECKED) f |= IDE_SEARCH_MATCHCASE;
  if (IsDlgButtonChecked(dialog, kWholeWord) == BST_CHECKED) f |= IDE_SEARCH_WHOLEWORD;
  if (IsDlgButtonChecked(dialog, kPane2) == BST_CHECKED) f |= IDE_SEARCH_PANE2;
  if (IsDlgButtonChecked(dialog, kPane3) == BST_CHECKED) f |= IDE_SEARCH_PANE3;
  gIdeSearchFlags = f;
  GetDlgItemTextA(dialog, kFindText, gSearchText, sizeof gSearchText);
  GetDlgItemTextA(dialog, kTypes, gSearchTypes, sizeof gSearchTypes);
  GetDlgItemTextA(dialog, kFolder, gSearchFolder, kTextSize + 1);
  if (gSearchText[0]) ideHistoryPushFront(GetDlgItem(dialog, kFindText), &gFindHistory, gSearchText);
  if (gSearchTypes[0]) ideHistoryPushFront(GetDlgItem(dialog, kTypes), &gTypeHistory, gSearchTypes);
  if (gSearchFolder[0]) ideHistoryPushFront(GetDlgItem(dialog, kFolder), &gFolderHistory, gSearchFolder);
  gFolderIndex = (int)SendDlgItemMessageA(dialog, kFolder, CB_GETCURSEL, 0, 0);
  gTypeIndex = (int)SendDlgItemMessageA(dialog, kTypes, CB_GETCURSEL, 0, 0);
  IDEMsgShowWindow(outputPane(f));
  if (f & IDE_SEARCH_PROJECT)
    searchProjectFiles();
  else if (f & IDE_SEARCH_OPENFILES)
    searchOpenFiles();
  else
    startFolderSearch();
}

LPCSTR tipText(int id) {
  switch (id) {
    case kFindText: return "The text to find";
    case kMatchCase: return "Upper and lower case must match";
    case kWholeWord: return "Only where the text is not part of a longer word";
    case kPlaceProject: return "Search every file of the project";
    case kPlaceOpenFiles: return "Search the files of all tabs, as saved on disk";
    case kPlaceFolder: return "Search the files of a folder";
    case kSubfolders: return "Search the subfolders too";
    case kFolder: return "The folder to search";
    case kBrowse: return "Choose the folder";
    case kTypes: return "File name patterns, separated by ';', ',' or blanks";
    case kPane1: case kPane2: case kPane3: return "The Find Results pane that shows the results";
    case IDOK: return "Start the search";
    case IDCANCEL: return "Stop a running search and close";
    default: return nullptr;
  }
}

INT_PTR CALLBACK findFilesProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      initDialog(dialog);
      return FALSE;
    case WM_NOTIFY: return ideAnswerDialogTip(reinterpret_cast<NMHDR*>(lParam), &tipText);
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kPlaceProject:
        case kPlaceOpenFiles:
        case kPlaceFolder:
          if (HIWORD(wParam) == BN_CLICKED) enableFolderControls(dialog);
          return TRUE;
        case kBrowse:
          if (HIWORD(wParam) == BN_CLICKED) browseForFolder(dialog);
          return TRUE;
        case IDOK:
          onFind(dialog);
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          findStop();
          EndDialog(dialog, IDCANCEL);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// The picker's first folder is the caller's (lpData), else the current folder; the highlighted
// folder's path is the status line.
int CALLBACK browseCallback(HWND browser, UINT message, LPARAM lParam, LPARAM start) {
  if (message == BFFM_INITIALIZED) {
    char here[MAX_PATH] = "";
    LPCSTR first = (LPCSTR)start;
    if (!first || !*first) first = GetCurrentDirectoryA(sizeof here, here) ? here : NULL;
    if (first) SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, (LPARAM)first);
  } else if (message == BFFM_SELCHANGED) {
    char path[MAX_PATH] = "";
    SHGetPathFromIDListA((PCIDLIST_ABSOLUTE)lParam, path);
    SendMessageA(browser, BFFM_SETSTATUSTEXTA, 0, (LPARAM)path);
  }
  return 0;
}

}  // namespace

int ideBrowseForFolder(HWND owner, LPCSTR title, LPCSTR start, LPSTR path) {
  path[0] = 0;
  char name[MAX_PATH] = "";
  BROWSEINFOA bi;
  std::memset(&bi, 0, sizeof bi);
  bi.hwndOwner = owner;
  bi.pszDisplayName = name;
  bi.lpszTitle = title;
  bi.ulFlags = BIF_NEWDIALOGSTYLE | BIF_EDITBOX | BIF_STATUSTEXT | BIF_RETURNONLYFSDIRS;
  bi.lpfn = &browseCallback;
  bi.lParam = (LPARAM)start;
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderA(&bi);
  if (!chosen) return 0;
  BOOL ok = SHGetPathFromIDListA(chosen, path);
  ILFree(chosen);
  if (!ok || !path[0]) {
    path[0] = 0;
    return 0;
  }
  return 1;
}

INT_PTR findInFilesDialog(HWND owner) {
  return DialogBoxParamA(gIdeInstance, MAKEINTRESOURCEA(194), owner, &findFilesProc, 0);
}

void findStop(void) {
  if (gWorker) {
    bool running = InterlockedCompareExchange(&gWorkerState, kStopping, kRunning) == kRunning;
    if (running) gAbort = 1;
    // The worker never sends to this thread nor waits for it, so this wait ends; it is also
    // taken when the worker is just printing its "Done", so that nothing of it comes later.
    WaitForSingleObject(gWorker, INFINITE);
    CloseHandle(gWorker);
    gWorker = nullptr;
    gWorkerState = kIdle;
    printWorkerOutput();
    if (running) MsgPrintString(outputPane(gIdeSearchFlags), "\nSearch Aborted\n");
  }
  gAbort = 0;
}

void findStartFolderSearch(LPCSTR text, LPCSTR folder, LPCSTR fileTypes) {
  findStop();  // the worker reads the buffers
  lstrcpynA(gSearchText, text ? text : "", sizeof gSearchText);
  lstrcpynA(gSearchFolder, folder ? folder : "", kTextSize + 1);
  lstrcpynA(gSearchTypes, fileTypes ? fileTypes : "", sizeof gSearchTypes);
  startFolderSearch();
}

int findAbortRequested(void) { return gAbort ? 1 : 0; }

void findSearchFile(LPCSTR path, LPCSTR text) {
  if (gFindBeforeFile) gFindBeforeFile(path);
  std::vector<char> data;
  if (!readForSearch(path, data)) return;
  InterlockedIncrement(&gFilesSearched);
  LineMatcher m{reinterpret_cast<const unsigned char*>(text), std::strlen(text),
                (gIdeSearchFlags & IDE_SEARCH_MATCHCASE) != 0, (gIdeSearchFlags & IDE_SEARCH_WHOLEWORD) != 0};
  int pane = outputPane(gIdeSearchFlags);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data());
  const unsigned char* end = p + data.size() - 1;  // the NUL appended
  std::string out;
  for (int number = 1; p < end && !gAbort; number++) {
    const unsigned char* eol = static_cast<const unsigned char*>(std::memchr(p, '\n', end - p));
    size_t n = (eol ? eol : end) - p;
    if (n > 0) {
      long column = m.first(p, n);
      if (column >= 0) {
        out.assign(path);
        out += ':' + std::to_string(number) + ':' + std::to_string(column + 1) + ": ";
        size_t at = out.size();
        out.append(reinterpret_cast<const char*>(p), n);
        // A NUL (past the bytes that tell binary files) would end the printed text early.
        for (size_t i = at; i < out.size(); i++)
          if (!out[i]) out[i] = ' ';
        out += '\n';
        MsgPrintString(pane, out.c_str());
        InterlockedIncrement(&gLinesFound);
      }
    }
    if (!eol) break;
    p = eol + 1;
  }
}

void findSearchFolder(LPCSTR fileTypes, LPCSTR folder, LPCSTR text) {
  if (gAbort) return;
  std::string base(folder);
  std::string types(fileTypes ? fileTypes : "");
  WIN32_FIND_DATAA fd;
  for (size_t i = 0; i < types.size() && !gAbort;) {
    size_t j = types.find_first_of(" ;\t,", i);
    if (j == std::string::npos) j = types.size();
    if (j > i) {
      HANDLE h = FindFirstFileA((base + types.substr(i, j - i)).c_str(), &fd);
      if (h != INVALID_HANDLE_VALUE) {
        do {
          if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) findSearchFile((base + fd.cFileName).c_str(), text);
        } while (!gAbort && FindNextFileA(h, &fd));
        FindClose(h);
      }
    }
    i = j + 1;
  }
  if (!(gIdeSearchFlags & IDE_SEARCH_SUBFOLDERS) || gAbort) return;
  HANDLE h = FindFirstFileA((base + "*.*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    // A link to a folder is not entered (as grep -r does not): it may lead back up the tree.
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
      continue;
    if (!std::strcmp(fd.cFileName, ".") || !std::strcmp(fd.cFileName, "..")) continue;
    findSearchFolder(fileTypes, ideWithSeparator(base + fd.cFileName).c_str(), text);
  } while (!gAbort && FindNextFileA(h, &fd));
  FindClose(h);
}

void findWriteSettings(std::string& out) {
  if (!iniWriteSection(out, "Search") || !iniWriteInt(out, "flags", (int)gIdeSearchFlags)) return;
  char key[16];
  int i = 0;
  for (IdeHistory* n = gFindHistory; n && i < kKeptEntries; n = n->next, i++) {
    wsprintfA(key, "find%d", i);
    if (!iniWriteString(out, key, n->text)) return;
  }
  i = 0;
  for (IdeHistory* n = gFolderHistory; n && i < kKeptEntries; n = n->next, i++) {
    wsprintfA(key, "folder%d", i);
    if (!iniWriteString(out, key, n->text)) return;
  }
}

int findReadSettings(LPCSTR settingsText) {
  freeHistory(&gFindHistory);
  freeHistory(&gFolderHistory);
  freeHistory(&gTypeHistory);
  for (LPCSTR t : kDefaultTypes) ideHistoryAppend(&gTypeHistory, t);
  LPCSTR text = settingsText ? settingsText : "";
  gIdeSearchFlags = (DWORD)iniReadInt("Search", "flags", 0, text);
  char key[16];
  char value[kTextSize + 1];
  for (const char* name : {"find", "folder"}) {
    IdeHistory** list = name[1] == 'i' ? &gFindHistory : &gFolderHistory;
    for (int i = 0; i < kKeptEntries; i++) {
      wsprintfA(key, "%s%d", name, i);
      iniReadString("Search", key, "", value, sizeof value, text);
      if (!value[0]) break;
      ideHistoryAppend(list, value);
    }
  }
  settingsRegisterWriter("Search", &findWriteSettings);
  return 1;
}
