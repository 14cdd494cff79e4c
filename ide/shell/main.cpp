// Program entry, the start-up sequence and the message loop.
#include "ide.h"

#include <ole2.h>

#include <cstring>

#include <syntax.h>

#include "modtable.h"
#include "services.h"

HINSTANCE gIdeInstance;
HWND gIdeMainWindow;
DWORD gIdeMainThreadId;
HANDLE gIdeMainThread;
HACCEL gIdeAccel;
HMENU gIdeMenu;
char gIdeInstallDir[MAX_PATH];
char gIdeHelpPath[MAX_PATH];
char gIdeUserDir[MAX_PATH];
char gIdeSettingsPath[MAX_PATH];
int gIdeDebuggerBound;
HWND gIdeTooltip;
HWND gIdeFindDialog, gIdeReplaceDialog, gIdeMemoryWindow;
HMODULE gIdeTolvin;
OSVERSIONINFOA gIdeVersion;
FARPROC gIdeSetLayeredWindowAttributes;

namespace {

int endsWithNoCase(const std::string& s, LPCSTR tail) {
  size_t n = std::strlen(tail);
  return s.size() >= n && lstrcmpiA(s.c_str() + s.size() - n, tail) == 0;
}

// The folder of the program without its last separator (for PATH).
std::string exeFolder() {
  char dir[MAX_PATH];
  ideGetExeDir(dir, MAX_PATH);
  std::string s = dir;
  while (s.size() > 1 && (s.back() == '\\' || s.back() == '/')) s.pop_back();
  return s;
}

}  // namespace

// ---- program entry ------------------------------------------------------------------------------
int ideInitialize(HINSTANCE instance) {
  gIdeInstance = instance;
  INITCOMMONCONTROLSEX icc;
  icc.dwSize = sizeof icc;
  icc.dwICC = ICC_COOL_CLASSES | ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES;
  InitCommonControlsEx(&icc);
  OleInitialize(NULL);
  moduleTableLock();  // made on first use
  moduleTableUnlock();
  gIdeMainThreadId = GetCurrentThreadId();
  if (!gIdeMainThread)
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &gIdeMainThread, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
  IdeBuildHooks hooks = {&ideUpdateBuildCommandsIde, &ideOnQueryStartIde, &infoRefreshModulesIde,
                         &ideOnFileLockedIde, &debugSessionStart, &infoRemoveModuleNode};
  ideSetBuildHooks(&hooks);

  ideGetInstallDir(gIdeInstallDir, MAX_PATH);
  gIdeHelpPath[0] = 0;
  if (lstrlenA(gIdeInstallDir) + 24 < MAX_PATH) {
    lstrcpyA(gIdeHelpPath, gIdeInstallDir);
    wsprintfA(gIdeHelpPath + lstrlenA(gIdeHelpPath), "ZqHelp%cZoquel_Help.chm", ideHostSeparator());
  }
  ideGetUserDir(gIdeUserDir);
  lstrcpyA(gIdeSettingsPath, gIdeUserDir);
  lstrcatA(gIdeSettingsPath, "Zq.ini");
  if (!gIdeTolvin) gIdeTolvin = LoadLibraryA("Tolvin");  // kept, never called

  settingsRead();
  settingsApplyDefaults();
  cmdStateInit();
  keysRead(gIdeSettingsText.c_str());
  return ideRegisterMainClass(instance) != 0;
}

int ideMain(HINSTANCE instance, LPCSTR commandLine, int show) {
  if (!ideInitialize(instance)) return 0;
  if (!ideStartup(commandLine, show)) return 0;
  int code = ideMessageLoop();
  SyntTerminate();
  return code;
}

void ideTakeMessage(MSG* m) {
  HWND modeless[] = {gIdeFindDialog, gIdeReplaceDialog, gIdeMemoryWindow};
  for (HWND d : modeless)
    if (d && IsWindow(d) && IsDialogMessageA(d, m)) return;
  if (gIdeAccel && gIdeMainWindow && TranslateAcceleratorA(gIdeMainWindow, gIdeAccel, m)) return;
  TranslateMessage(m);
  DispatchMessageA(m);
}

int ideMessageLoop(void) {
  MSG m;
  std::memset(&m, 0, sizeof m);
  BOOL got;
  while ((got = GetMessageA(&m, NULL, 0, 0)) != 0) {
    if (got == -1) return 0;
    ideTakeMessage(&m);
    MsgPrintQueued();
  }
  return (int)m.wParam;
}

// ---- start-up -----------------------------------------------------------------------------------
int ideStartup(LPCSTR commandLine, int show) {
  (void)show;  // the window shows as it was left ([Zq] show)
  // 1. The main window.
  RECT rc = {*settingsInt("Zq", "w2l"), *settingsInt("Zq", "w2t"), *settingsInt("Zq", "w2r"),
             *settingsInt("Zq", "w2b")};
  HWND main = CreateWindowExA(0, IDE_CLASS, IDE_CAPTION, WS_POPUP | WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW, rc.left,
                              rc.top, rc.right - rc.left, rc.bottom - rc.top, NULL, NULL, gIdeInstance, NULL);
  if (!main) return 0;
  gIdeMainWindow = main;
  // 2. The system version; transparency when the system has it.
  std::memset(&gIdeVersion, 0, sizeof gIdeVersion);
  gIdeVersion.dwOSVersionInfoSize = sizeof gIdeVersion;
  GetVersionExA(&gIdeVersion);
  HMODULE user32 = GetModuleHandleA("USER32");
  gIdeSetLayeredWindowAttributes = user32 ? GetProcAddress(user32, "SetLayeredWindowAttributes") : NULL;
  // 3. The debugger library.
  gIdeDebuggerBound = debugLoadLibrary();
  // 4. Toolbars and the menus' looks.
  if (!toolbarCreateRebar(main)) return 0;
  menuHookWindow(main);
  menuLoadImages(134);
  // 5. The help and the editor.
  if (!HelpInit(main) || !EdiInitEditor(main)) return 0;
  // 6. Colours and fonts.
  customizeApplySettings();
  // 7. Panes, files tab, tooltip, layout.
  if (!IDEMsgInit(main, &ideOnPaneDoubleClick, gIdeDebuggerBound)) return 0;
  if (!infoCreatePane(main)) return 0;
  ideCreateFilesTab(main);
  gIdeTooltip = ideCreateTooltipWindow(main);
  if (ghwndInfo) menuHookWindow(ghwndInfo);
  ManUserInitMsgPos();
  ManUserInitInfoPos();
  ManUserResizeAll(1);
  IDEMsgShowWindow(MSG_PANE_BUILD);
  // 8. The run-time library and the analyser.
  if (!ideBindRuntime()) return 0;
  // 9. Editor and search settings.
  findReadEditorSettings(gIdeSettingsText.c_str());
  // 10. The command line.
  int opened = ideHandleCommandLine(commandLine);
  // 11. The info pane's tab; the menu (it stays on the window while there is no menu band).
  infoShowTab(*settingsInt("IDE", "top"));
  gIdeMenu = GetMenu(main);
  if (!(gIDEFlags & IdeFlagStandardMenu) && ghwndRebar) SetMenu(main, NULL);
  // 12. Shown as it was left.
  ShowWindow(main, *settingsInt("Zq", "show"));
  UpdateWindow(main);
  // 13. Programs started from here find the IDE's own.
  std::string folder = exeFolder();
  DWORD n = GetEnvironmentVariableA("PATH", NULL, 0);
  std::string path = folder;
  if (n > 0) {
    std::string old(n, '\0');
    DWORD got = GetEnvironmentVariableA("PATH", &old[0], n);
    old.resize(got < n ? got : 0);
    if (!old.empty()) path += ideHostListSeparator() + old;
  }
  SetEnvironmentVariableA("PATH", path.c_str());
  // 14. The modules tree; big integers.
  infoRefreshModules();
  BasBignumInit();
  // 15. Without a debugger.
  if (!gIdeDebuggerBound) ideDisableDebugCommands();
  // 16. The temp folder (none without a user folder).
  char temp[MAX_PATH];
  ideGetTempDir(temp);
  if (temp[0]) {
    DWORD a = GetFileAttributesA(temp);
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY))
      ideEmptyFolder(temp);
    else
      ideCreateDirectoryPath(temp);
  }
  // 17. Updates (not for the test hook below: an IDE told to close at once asks nothing).
  char close[8];
  bool closeAtIdle = GetEnvironmentVariableA("ZQIDE_CLOSE_AT_IDLE", close, sizeof close) && close[0] == '1';
  if ((gIDEFlags & IdeFlagCheckUpdates) && !closeAtIdle) updateCheck(1);
  // 18. Programs started from here know they run under the IDE.
  if (!SetEnvironmentVariableA("ZqIDE", "1")) {
    ManAuxMsgBox(main, MB_OK | MB_ICONERROR, "\nFATAL ERROR:\nFailed to set environment variable.\n");
    return 0;
  }
  // 19. The last project.
  if (!opened && (gIDEFlags & IdeFlagReopenProject)) {
    char last[MAX_PATH];
    iniReadString("Recent Projects", "file0", "", last, MAX_PATH, gIdeSettingsText.c_str());
    if (last[0]) projectOpen(last, 0);
  }
  // A test hook: ZQIDE_CLOSE_AT_IDLE=1 closes the window once everything start-up queued has been
  // handled (settings written, editors closed, as the user's close would).
  if (closeAtIdle) PostMessageA(main, WM_CLOSE, 0, 0);
  return 1;
}

// ---- the command line ---------------------------------------------------------------------------
std::vector<std::string> ideSplitCommandLine(LPCSTR commandLine) {
  std::vector<std::string> words;
  LPCSTR p = commandLine ? commandLine : "";
  while (words.size() < 3) {
    while (*p == ' ' || *p == '\t') p++;
    if (!*p) break;
    std::string word;
    bool quoted = false;
    for (; *p && (quoted || (*p != ' ' && *p != '\t')); p++) {
      if (*p == '"')
        quoted = !quoted;
      else
        word += *p;
    }
    words.push_back(word);
  }
  return words;
}

int ideSamePath(LPCSTR a, LPCSTR b) {
  char fa[MAX_PATH], fb[MAX_PATH];
  DWORD na = GetFullPathNameA(a, MAX_PATH, fa, NULL);
  DWORD nb = GetFullPathNameA(b, MAX_PATH, fb, NULL);
  if (na == 0 || na >= MAX_PATH || nb == 0 || nb >= MAX_PATH) return 0;
  for (char* p = fa; *p; p++)
    if (*p == '/') *p = '\\';
  for (char* p = fb; *p; p++)
    if (*p == '/') *p = '\\';
  return lstrcmpiA(fa, fb) == 0;
}

namespace {

// Whether the first word of a command line names the program self: its path, or a bare name that
// the search through PATH finds as self (a program started by its name alone has only that name
// as its first word).
bool namesProgram(const std::string& word, LPCSTR self) {
  if (ideSamePath(word.c_str(), self)) return true;
  if (word.empty() || word.find_first_of("\\/") != std::string::npos) return false;
  DWORD n = GetEnvironmentVariableA("PATH", NULL, 0);
  if (n == 0) return false;
  std::string path(n, '\0');
  DWORD got = GetEnvironmentVariableA("PATH", &path[0], n);
  path.resize(got < n ? got : 0);
  bool extension = word.find('.') != std::string::npos;
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find(ideHostListSeparator(), start);
    if (end == std::string::npos) end = path.size();
    std::string folder = path.substr(start, end - start);
    start = end + 1;
    if (folder.empty()) continue;
    for (const std::string& name : {word, extension ? std::string() : word + ".exe"}) {
      if (name.empty()) continue;
      std::string candidate = ideWithSeparator(folder) + name;
      DWORD a = GetFileAttributesA(candidate.c_str());
      if (a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY)) return ideSamePath(candidate.c_str(), self) != 0;
    }
  }
  return false;
}

}  // namespace

int ideHandleCommandLine(LPCSTR commandLine) {
  std::vector<std::string> words = ideSplitCommandLine(commandLine);
  if (words.size() != 2) return 0;
  char self[MAX_PATH];
  DWORD n = GetModuleFileNameA(NULL, self, MAX_PATH);
  if (n == 0 || n >= MAX_PATH || !namesProgram(words[0], self)) return 0;
  const std::string& file = words[1];
  if (endsWithNoCase(file, ".zqp")) return projectOpen(file.c_str(), 1) != 0;
  if (endsWithNoCase(file, ".zqq")) {
    std::string lower = file;
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    size_t at = lower.find("query.zqq");
    if (at != std::string::npos) projectOpen((file.substr(0, at) + ".zqp").c_str(), 1);
    EdiDoc* doc = ideOpenFile(file.c_str(), 0, 0);
    if (!doc) return 0;
    EdiSetFlags(doc, EdiGetFlags(doc) | IDE_EDITOR_QUERY_FILE);
    return 1;
  }
  DWORD flags = endsWithNoCase(file, ".zq") ? 0 : IDE_OPEN_TEXT;
  return ideOpenFile(file.c_str(), 1, flags) != nullptr;
}
