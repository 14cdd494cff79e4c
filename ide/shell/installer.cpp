// Create Installable Executable: the installer script of the project's standalone program (or
// the user's own script), the installer compiler run in a thread of its own with its output in
// the Build pane, and the Run Setup dialog that offers the setup program it made.
//
// The files the setup program installs are the run-time library and its GMP and licence files
// from the IDE's folder, then the program and every module it reaches through its imports, and
// the DLLs its imports name that lie beside the project.  A DLL the system finds elsewhere (the
// system's own DLLs, a DLL installed on its own) belongs to that machine and is not carried.  The
// walk through the imports visits each file once, so modules that import each other end it.
//
// The thread runs the compiler and reads the setup program's name; the dialog shows on the main
// thread, which owns the IDE's windows: the thread posts WM_IDE_INSTALLERDONE with the name.
#include "ide.h"
#include "services.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "install.h"
#include "modfile.h"

#ifndef BCM_SETSHIELD
#define BCM_SETSHIELD 0x160C  // the system headers name it for Windows Vista and later only
#endif

namespace {

const char* const kFatal = "\nFATAL ERROR:\nException creating the application installer.\n";
const char* const kMissingFile =
    "Failed to find a file required for creating a redistributable installable program.  \n\n\"%s\"\n\nRemedy: "
    "Rebuild the standalone executable for this project";
const char* const kSwitchItOn =
    ":\nthe query builds none. Switch on \"Create Standalone Executable\" on the Linker page of the query file's "
    "Project > Settings..., then build the query.";
const char* const kRuntimeName = "ZqRTL.DLL";

std::string textOf(const char* format, LPCSTR path) {
  char text[2 * MAX_PATH + 512];
  std::snprintf(text, sizeof text, format, path);
  return text;
}

enum { kSetupName = 1439, kSetupText = 1440, kRunSetup = 1438, kOpenFolder = 3 };

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Two paths of the same file as the list compares them: without regard to case, either
// separator.
std::string withBackslashes(std::string s) {
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}
bool samePath(const std::string& a, const std::string& b) {
  return lstrcmpiA(withBackslashes(a).c_str(), withBackslashes(b).c_str()) == 0;
}

bool listed(const std::vector<std::string>& list, const std::string& path) {
  for (const std::string& f : list)
    if (samePath(f, path)) return true;
  return false;
}

void addFront(std::vector<std::string>* list, const std::string& path) {
  if (!listed(*list, path)) list->insert(list->begin(), path);
}

std::string folderJoin(const std::string& folder, const char* name) {
  std::string f = folder;
  return ideWithSeparator(f) + name;
}

bool isFile(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// A file's size in KB rounded up; 0 when it cannot be examined.
DWORD sizeInKB(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  ULONGLONG bytes = ((ULONGLONG)data.nFileSizeHigh << 32) | data.nFileSizeLow;
  return (DWORD)((bytes + 1023) / 1024);
}

bool hasExtension(const std::string& name) {
  size_t dot = name.rfind('.');
  return dot != std::string::npos && name.find_first_of("\\/", dot) == std::string::npos;
}

// The import that is no project module: the file beside the project is carried (1 with *found);
// one the system finds elsewhere is the machine's own (1, *found empty); 0 when there is none.
int findOutsideDll(LPCSTR name, std::string* found) {
  found->clear();
  std::string file = name;
  if (!hasExtension(file)) file += ".dll";
  char dir[MAX_PATH];
  projectGetDir(dir);
  std::string beside = folderJoin(dir, file.c_str());
  if (dir[0] && isFile(beside)) {
    *found = beside;
    return 1;
  }
  // Mapped as data only: nothing of it runs.
  HMODULE h = LoadLibraryExA(file.c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE);
  if (!h) return 0;
  FreeLibrary(h);
  return 1;
}

// The setup program's path: the name read from the script, in the script's folder unless the
// name is a full path.
std::string setupPathOf(LPCSTR scriptPath, LPCSTR name) {
  std::string n = name;
  if ((n.size() > 1 && n[1] == ':') || (!n.empty() && isSeparator(n[0]))) return n;
  std::string script = scriptPath;
  size_t cut = script.find_last_of("\\/");
  return (cut == std::string::npos ? std::string() : script.substr(0, cut + 1)) + n;
}

// The installer compiler of the project's tools folder.
std::string compilerPath() {
  char tools[MAX_PATH];
  projectGetInstaller(PROJECT_INSTALLER_TOOLSDIR, tools);
  std::string t = tools;
  while (!t.empty() && isSeparator(t.back())) t.pop_back();
  return t + ideHostSeparator() + "MAKENSIS.EXE";
}

// ---- the Run Setup dialog --------------------------------------------------------------------
// Whether the system can start the setup program: a Windows program whose libraries or entries
// this system does not have cannot (its start would fail where nobody sees it); a box says so,
// ended by the system's own sentence of the cause.
bool runsHere(HWND owner, const std::string& setup) {
  HANDLE f = CreateFileA(setup.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  char magic[2] = {0, 0};
  DWORD got = 0;
  if (f != INVALID_HANDLE_VALUE) {
    ReadFile(f, magic, 2, &got, NULL);
    CloseHandle(f);
  }
  if (got != 2 || magic[0] != 'M' || magic[1] != 'Z') return true;  // not a program file: the system decides
  HMODULE h = LoadLibraryExA(setup.c_str(), NULL, 0);  // binds its imports; runs nothing of it
  if (h) {
    FreeLibrary(h);
    return true;
  }
  DWORD error = GetLastError();
  ManAuxMsgBox(owner, MB_OK | MB_ICONERROR,
               "The setup program \"%s\" cannot run on this system: %s\nCopy it to a Windows machine to try it.",
               setup.c_str(), ideErrorText(error));
  return false;
}

INT_PTR CALLBACK runSetupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      const std::string* setup = (const std::string*)lParam;
      SetDlgItemTextA(dialog, kSetupText,
                      "The setup program has been successfully created.\n You can verify the correct behaviour by "
                      "running the created setup program.");
      SetDlgItemTextA(dialog, kSetupName, ideBaseName(setup->c_str()));
      SendDlgItemMessageA(dialog, kRunSetup, BCM_SETSHIELD, 0, TRUE);
      return TRUE;
    }
    case WM_COMMAND: {
      const std::string* setup = (const std::string*)GetWindowLongPtrA(dialog, DWLP_USER);
      switch (LOWORD(wParam)) {
        case kOpenFolder:
          ideOpenContainingFolder(setup->c_str());
          return TRUE;
        case kRunSetup:
          if (!runsHere(dialog, *setup)) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
          }
          if (ideIsUserAdmin())
            cmdStartProcess(("\"" + *setup + "\"").c_str());
          else
            cmdRunElevated(NULL, setup->c_str());
          EndDialog(dialog, kRunSetup);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

// ---- the installer thread ----------------------------------------------------------------------
struct Run {
  std::string script;
};

int runCompiler(const std::string& script) {
  std::string line = "\"" + compilerPath() + "\" \"" + script + "\"";
  int code = -1;
  int ran = cmdRunWaited(line.c_str(), &code);
  if (!ran || code != 0) {
    if (gIdeMainWindow) PostMessageA(gIdeMainWindow, WM_IDE_INSTALLERDONE, 0, 0);
    return 0;
  }
  char name[MAX_PATH];
  if (installReadOutFile(name, MAX_PATH, script.c_str())) {
    std::string* setup = new std::string(setupPathOf(script.c_str(), name));
    if (!gIdeMainWindow || !PostMessageA(gIdeMainWindow, WM_IDE_INSTALLERDONE, 0, (LPARAM)setup)) delete setup;
  }
  return 1;
}

DWORD WINAPI installerThread(LPVOID arg) {
  Run* run = (Run*)arg;
  DWORD result = 0;
  try {
    result = (DWORD)runCompiler(run->script);
  } catch (...) {
    ManAuxMsgBox(gIdeMainWindow, MB_OK | MB_ICONERROR, "%s", kFatal);
  }
  delete run;
  ideSetInstallerBusy(0);
  return result;
}

}  // namespace

int installCollectFiles(std::vector<std::string>* list, LPCSTR path) {
  if (!path || !*path) return 0;
  if (lstrcmpiA(ideBaseName(path), kRuntimeName) == 0) return 1;  // added on its own
  if (listed(*list, path)) return 1;                                 // reached before
  LPSTR names = nullptr;
  DWORD count = 0;
  if (!linkReadFileImportNames(path, &names, &count)) {
    // The standalone program itself: a query that does not build one says where to ask for it.
    LPCSTR query = projectGetQueryFile();
    InfoTreeItem* item = query ? projectFindFile(query) : NULL;
    char exe[MAX_PATH];
    projectGetExePath(exe);
    if (item && !(item->bldflags & PROJECT_BLD_STANDALONE) && lstrcmpiA(exe, path) == 0)
      ManAuxMsgBox(gIdeMainWindow, MB_OK | MB_ICONERROR, "%s%s", textOf(kMissingFile, path).c_str(), kSwitchItOn);
    else
      ManAuxMsgBox(gIdeMainWindow, MB_OK | MB_ICONERROR, kMissingFile, path);
    return 0;
  }
  addFront(list, path);
  int result = 1;
  LPCSTR name = names;
  for (DWORD i = 0; i < count && result; i++, name += lstrlenA(name) + 1) {
    if (lstrcmpiA(name, kRuntimeName) == 0) continue;
    char module[MAX_PATH];
    if (projectFindFileOfDllName(name, module)) {
      result = installCollectFiles(list, module);
      continue;
    }
    std::string found;
    if (!findOutsideDll(name, &found)) {
      ManAuxMsgBox(gIdeMainWindow, MB_OK | MB_ICONERROR, kMissingFile, name);
      result = 0;
    } else if (!found.empty()) {
      addFront(list, found);
    }
  }
  if (names) BasFree(names);
  return result;
}

int installWriteScript(LPCSTR scriptPath) {
  char text[MAX_PATH];
  InstallScript s;
  s.brandingText = IDE_URL_PRODUCT;
  s.website = IDE_URL_PRODUCT;
  projectGetInstaller(PROJECT_INSTALLER_APPNAME, text);
  s.appName = text;
  projectGetInstaller(PROJECT_INSTALLER_APPDIR, text);
  s.installDir = text;
  projectGetExePath(text);
  s.exePath = text;
  s.flags = projectGetInstallerFlags();
  ideGetExeDir(text, MAX_PATH);
  s.ideFolder = text;
  if (!installCollectFiles(&s.files, s.exePath.c_str())) return 0;
  for (const char* f : {"ZqRTL.DLL", "libgmp-10.dll", "lgpl-3.0.txt"}) addFront(&s.files, folderJoin(s.ideFolder, f));
  std::string what, why;
  if (!installCheckScript(s, &what, &why)) {
    ManAuxMsgBox(gIdeMainWindow, MB_OK | MB_ICONERROR, "%s", installRefusalText(what, why).c_str());
    return 0;
  }
  for (const std::string& f : s.files) s.estimatedSizeKB += sizeInKB(f);
  if (!ideWriteTextFile(scriptPath, installScriptText(s).c_str(), CREATE_ALWAYS)) {
    ManAuxMsgBox(gIdeMainWindow, MB_OK | MB_ICONERROR, "Failed to open file \"%s\"", scriptPath);
    return 0;
  }
  return 1;
}

int installStart(void) {
  std::string compiler = compilerPath();
  if (!isFile(compiler)) {
    ManAuxMsgBox(gIdeMainWindow, MB_OK | MB_ICONERROR,
                 "NSIS installer tools not found.\nPlease verify the tools location in\n\nProject -> Settings -> "
                 "Installer\n");
    return 0;
  }
  char custom[MAX_PATH];
  projectGetInstaller(PROJECT_INSTALLER_SCRIPT, custom);
  std::string script;
  if ((projectGetInstallerFlags() & INSTALL_CUSTOM_SCRIPT) && custom[0]) {
    script = custom;
    EdiDoc* doc = ideFindEditor(custom);
    if (doc && EdiIsFileChanged(doc) && !ideSaveFile(doc)) return 0;
  } else {
    char exe[MAX_PATH], release[MAX_PATH];
    projectGetExePath(exe);
    projectGetReleaseDir(release);
    if (!exe[0] || !release[0] || !projectMakeReleaseDir()) return 0;
    script = folderJoin(release, (projectBaseStem(exe) + ".nsi").c_str());
    if (!installWriteScript(script.c_str())) return 0;
    ideReloadChangedFiles();
  }
  IDEMsgClearWindow(MSG_PANE_BUILD);
  // Busy from here, so that the command cannot start a second thread before this one runs.
  ideSetInstallerBusy(1);
  Run* run = new Run{script};
  HANDLE thread = CreateThread(NULL, 0, &installerThread, run, 0, NULL);
  if (!thread) {
    delete run;
    ideSetInstallerBusy(0);
    return 0;
  }
  CloseHandle(thread);
  return 1;
}

int installCreate(void) {
  try {
    return installStart();
  } catch (...) {
    ManAuxMsgBox(gIdeMainWindow, MB_OK | MB_ICONERROR, "%s", kFatal);
    return 0;
  }
}

int installIsRunning(void) { return ideIsInstallerBusy(); }

INT_PTR installRunSetupDialog(HWND owner, LPCSTR setupPath) {
  std::string setup = setupPath ? setupPath : "";
  return DialogBoxParamA(gIdeInstance, MAKEINTRESOURCEA(211), owner, &runSetupProc, (LPARAM)&setup);
}

int installOnDone(LPARAM setupPath) {
  std::string* setup = (std::string*)setupPath;
  if (!setup) {
    // The compiler failed: what it said is in the Build pane, brought to the front.
    if (gIDEFlags & IdeFlagPanesHidden) SendMessageA(gIdeMainWindow, WM_COMMAND, 40048, 0);
    IDEMsgShowWindow(MSG_PANE_BUILD);
    return 0;
  }
  INT_PTR r = installRunSetupDialog(gIdeMainWindow, setup->c_str());
  delete setup;
  return (int)r;
}

int installDispatchCommand(int id) {
  if (id != 40441) return 0;
  if (!projectIsOpen() || projectIsBusy() || ideIsInstallerBusy() || ideGetCommandState(40441) == 0) {
    ideNotApplicable();
    return 1;
  }
  installCreate();
  return 1;
}
