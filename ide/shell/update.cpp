// The update check: the IDE downloads nothing itself.  It starts the updater ZqUpdate from its
// own folder and waits, in a thread of its own, for one of the four named events through which
// the updater reports: the IDE must close, the update failed, still busy, nothing to update.
// Also the start-up question (dialog 216) that asks whether to check at all.
#include "ide.h"

#include <aclapi.h>

#include <cstring>
#include <string>
#include <vector>

DWORD gUpdateWaitMs = 10000;
DWORD(WINAPI* gUpdateWait)(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms) = WaitForMultipleObjects;
char gUpdateProgramFolder[MAX_PATH];

namespace {

// The update thread while one runs.  The UI thread sets it before the thread runs (the thread is
// created suspended); the thread clears it at its very end.
HANDLE volatile gUpdateThreadHandle;

const char kServerFolder[] = "update2014A";
const char kPropWndProc[] = "PROP_WNDPROC";

// The outcome events in the order they are waited for.
enum { kAppTerminate, kFailed, kBusy, kNone, kEventCount };
const char* const kEventKinds[kEventCount] = {"AppTerminate", "Failed", "Busy", "None"};

// The IDE's folder, without a separator at its end.
std::string programFolder() {
  char folder[MAX_PATH];
  if (gUpdateProgramFolder[0])
    lstrcpynA(folder, gUpdateProgramFolder, MAX_PATH);
  else
    ideGetExeDir(folder, MAX_PATH);
  std::string s = folder;
  while (s.size() > 1 && (s.back() == '\\' || s.back() == '/')) s.pop_back();
  return s;
}

std::string ownPath() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(NULL, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return std::string();
  return path;
}

// ---- dialog 216 --------------------------------------------------------------------------------
const char kAskText[] =
    "\nIt is recommended that you occasionally check for the latest updates of the Zoquel Compiler.\n\n"
    "By default, Zoquel will not access the internet without an explicit permission.\n\n"
    "You can check for updates manually, or automatically each time you start the program.";

// The static control that shows the question icon.
LRESULT CALLBACK questionIconProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC old = reinterpret_cast<WNDPROC>(GetPropA(hwnd, kPropWndProc));
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
      HICON icon = LoadIconA(NULL, IDI_QUESTION);
      if (icon) DrawIcon(dc, 0, 0, icon);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_NCDESTROY:
      SetWindowLongPtrA(hwnd, GWLP_WNDPROC, (LONG_PTR)old);
      RemovePropA(hwnd, kPropWndProc);
      break;
  }
  return old ? CallWindowProcA(old, hwnd, message, wParam, lParam) : DefWindowProcA(hwnd, message, wParam, lParam);
}

// The radio button that stands for the option bits.
int choiceOf(DWORD flags) {
  if (!(flags & (IdeFlagCheckUpdates | IdeFlagAskBeforeUpdate))) return IDE_UPDATE_MANUAL;
  if (flags & IdeFlagAskBeforeUpdate) return IDE_UPDATE_SHOWDIALOG;
  return IDE_UPDATE_AUTOMATIC;
}

void storeChoice(HWND dialog) {
  DWORD bits = 0;
  if (IsDlgButtonChecked(dialog, IDE_UPDATE_SHOWDIALOG) == BST_CHECKED)
    bits = IdeFlagCheckUpdates | IdeFlagAskBeforeUpdate;
  else if (IsDlgButtonChecked(dialog, IDE_UPDATE_AUTOMATIC) == BST_CHECKED)
    bits = IdeFlagCheckUpdates;
  gIDEFlags = (gIDEFlags & ~(DWORD)(IdeFlagCheckUpdates | IdeFlagAskBeforeUpdate)) | bits;
}

INT_PTR CALLBACK askProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      if (HWND owner = GetWindow(dialog, GW_OWNER)) HelpCenterWindow(dialog, owner);
      if (HWND icon = GetDlgItem(dialog, IDE_UPDATE_ICON)) {
        LONG_PTR old = SetWindowLongPtrA(icon, GWLP_WNDPROC, (LONG_PTR)questionIconProc);
        SetPropA(icon, kPropWndProc, (HANDLE)old);
      }
      SetDlgItemTextA(dialog, IDE_UPDATE_TEXT, kAskText);
      CheckRadioButton(dialog, IDE_UPDATE_SHOWDIALOG, IDE_UPDATE_MANUAL, choiceOf(gIDEFlags));
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:  // "Check for Updates Now"
          storeChoice(dialog);
          EndDialog(dialog, 1);
          return TRUE;
        case IDE_UPDATE_DISMISS:
          storeChoice(dialog);
          EndDialog(dialog, 0);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
      }
      break;
  }
  return FALSE;
}

// ---- the events ----------------------------------------------------------------------------------
void closeEvents(HANDLE events[kEventCount]) {
  for (int i = 0; i < kEventCount; i++)
    if (events[i]) CloseHandle(events[i]);
}

}  // namespace

// ---- the command line ------------------------------------------------------------------------------
LPCSTR updateIdeArguments(LPCSTR commandLine) {
  LPCSTR p = commandLine ? commandLine : "";
  if (*p == '"') {
    LPCSTR close = std::strchr(p + 1, '"');
    p = close ? close + 1 : p + std::strlen(p);
  } else {
    while (*p && *p != ' ' && *p != '\t') p++;
  }
  while (*p == ' ' || *p == '\t') p++;
  return p;
}

std::string updateCommandLine(LPCSTR updater, int silent, DWORD debugFlags, DWORD pid, LPCSTR root, LPCSTR restart,
                              LPCSTR arguments) {
  // "\"%s\" %s %s %s _pid=%x _updatedir=\"%s\" _webdir=\"%s\" _restart=\"%s\" _cmd=%s", without a
  // bound on the length of the paths or the arguments.
  char id[16];
  wsprintfA(id, "%x", (unsigned)pid);
  std::string line = "\"";
  line += updater;
  line += "\" ";
  line += silent ? "--_silent" : "";
  line += " ";
  line += (debugFlags & IDE_DEBUG_UPDATE_LOCALHOST) ? "--_localhost" : "";
  line += " ";
  line += (debugFlags & IDE_DEBUG_UPDATE_DEBUG) ? "--_debug" : "";
  line += " _pid=";
  line += id;
  line += " _updatedir=\"";
  line += root;
  line += "\" _webdir=\"";
  line += kServerFolder;
  line += "\" _restart=\"";
  line += restart;
  line += "\" _cmd=";
  line += arguments;
  return line;
}

// ---- the interface ------------------------------------------------------------------------------------
int updateIsRunning(void) { return gUpdateThreadHandle != NULL ? 1 : 0; }

INT_PTR updateAskDialog(HWND owner) {
  return DialogBoxParamA(gIdeInstance, MAKEINTRESOURCEA(IDE_UPDATE_DIALOG), owner, askProc, 0);
}

int updateCheck(int atStartup) {
  int silent = 0;
  if (atStartup) {
    if (gIDEFlags & IdeFlagAskBeforeUpdate) {
      if (updateAskDialog(gIdeMainWindow) != 1) return 1;  // dismissed: nothing more now
    } else {
      silent = 1;
    }
  }
  return updateStartThread(silent);
}

int updateStartThread(int silent) {
  if (gUpdateThreadHandle) {
    ManAuxMsgBox(gIdeMainWindow, MB_OK | MB_ICONEXCLAMATION, "Update already in progress...");
    return 0;
  }
  // Created suspended, so that the handle is in place before the thread can clear it.
  DWORD id = 0;
  HANDLE thread = CreateThread(NULL, 0, updateThread, (LPVOID)(INT_PTR)(silent ? 1 : 0), CREATE_SUSPENDED, &id);
  if (!thread) return 0;
  InterlockedExchangePointer((PVOID volatile*)&gUpdateThreadHandle, thread);
  ResumeThread(thread);
  return 1;
}

int updateMakeEventSecurity(SECURITY_ATTRIBUTES* attributes) {
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = NULL;
  if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone)) {
    ManAuxMsgBox(NULL, MB_OK | MB_ICONERROR, "AllocateAndInitializeSid Error %u\n", GetLastError());
    return 0;
  }
  EXPLICIT_ACCESS access;
  std::memset(&access, 0, sizeof access);
  access.grfAccessPermissions = EVENT_ALL_ACCESS;  // 0x1F0003
  access.grfAccessMode = SET_ACCESS;
  access.grfInheritance = NO_INHERITANCE;
  access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
  access.Trustee.ptstrName = (LPSTR)everyone;
  PACL acl = NULL;
  DWORD error = SetEntriesInAcl(1, &access, NULL, &acl);
  FreeSid(everyone);  // the list holds its own copy
  if (error != ERROR_SUCCESS) {
    ManAuxMsgBox(NULL, MB_OK | MB_ICONERROR, "SetEntriesInAcl Error %u\n", error);
    return 0;
  }
  PSECURITY_DESCRIPTOR sd = (PSECURITY_DESCRIPTOR)LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH);
  if (!sd) {
    ManAuxMsgBox(NULL, MB_OK | MB_ICONERROR, "LocalAlloc Error %u\n", GetLastError());
    LocalFree(acl);
    return 0;
  }
  if (!InitializeSecurityDescriptor(sd, SECURITY_DESCRIPTOR_REVISION)) {
    ManAuxMsgBox(NULL, MB_OK | MB_ICONERROR, "InitializeSecurityDescriptor Error %u\n", GetLastError());
    LocalFree(sd);
    LocalFree(acl);
    return 0;
  }
  if (!SetSecurityDescriptorDacl(sd, TRUE, acl, FALSE)) {
    ManAuxMsgBox(NULL, MB_OK | MB_ICONERROR, "SetSecurityDescriptorDacl Error %u\n", GetLastError());
    LocalFree(sd);
    LocalFree(acl);
    return 0;
  }
  attributes->lpSecurityDescriptor = sd;
  return 1;
}

void updateFreeEventSecurity(SECURITY_ATTRIBUTES* attributes) {
  PSECURITY_DESCRIPTOR sd = attributes ? attributes->lpSecurityDescriptor : NULL;
  if (!sd) return;
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = NULL;
  if (GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted) && present && dacl) LocalFree(dacl);
  LocalFree(sd);
  attributes->lpSecurityDescriptor = NULL;
}

int updateLaunchUpdate(LPSTR commandLine, HANDLE* process) {
  STARTUPINFOA si;
  std::memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION pi;
  std::memset(&pi, 0, sizeof pi);
  if (!CreateProcessA(NULL, commandLine, NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi)) {
    DWORD error = GetLastError();
    ManAuxMsgBox(gIdeMainWindow, MB_OK | MB_ICONERROR, "%s(): CreateProcess failed (%d) (%s)", "updateLaunchUpdate",
                 (int)error, commandLine);
    return 0;
  }
  CloseHandle(pi.hThread);
  if (process)
    *process = pi.hProcess;
  else
    CloseHandle(pi.hProcess);
  return 1;
}

namespace {

// The updater's exit code for an update that failed (the download of its list, reading it,
// starting its next stage, or that stage failing while the IDE waits); a cancelled one ends
// with 0.
const DWORD kUpdaterFailed = 1;

// The Failed event says that the update was not done: by the user's choice, or because it failed.
// The updater that set it ends at once, and after Update the updater we started stays until the
// copy that carries on has ended, with its exit code: the exit code tells which (an updater that
// does not end within the wait counts as cancelled).
const char* notDoneText(HANDLE updater) {
  DWORD code = 0;
  bool failed = updater && WaitForSingleObject(updater, gUpdateWaitMs) == WAIT_OBJECT_0 &&
                GetExitCodeProcess(updater, &code) && code == kUpdaterFailed;
  return failed ? "Update failed.\n" : "Update cancelled.\n";
}

}  // namespace

DWORD WINAPI updateThread(LPVOID parameter) {
  const int silent = parameter != NULL;
  DWORD result = 0;
  HANDLE events[kEventCount] = {};
  // 1. The events' security: inheritable handles; a standard user's events are opened to every
  // user, so that the updater's elevated stage can reach them.
  SECURITY_ATTRIBUTES sa;
  sa.nLength = sizeof sa;
  sa.lpSecurityDescriptor = NULL;
  sa.bInheritHandle = TRUE;
  if (!ideIsUserAdmin()) updateMakeEventSecurity(&sa);
  // 2. The four events, named with our process id.
  const DWORD pid = GetCurrentProcessId();
  bool made = true;
  for (int i = 0; i < kEventCount && made; i++) {
    char name[64];
    wsprintfA(name, "ZqUpdate%s%x", kEventKinds[i], (unsigned)pid);
    events[i] = CreateEventA(&sa, FALSE, FALSE, name);
    made = events[i] != NULL;
  }
  updateFreeEventSecurity(&sa);
  if (!made) {
    ManAuxMsgBox(NULL, MB_OK | MB_ICONERROR, "%s(): Error: CreateEvent failed\n", "updateThread");
  } else {
    // 3, 4. The updater beside the IDE, the installation root above the IDE's folder, and our own
    // arguments for the restart.
    std::string folder = programFolder();
    std::string updater = folder + "\\ZqUpdate.exe";
    std::string root = folder + "\\..";
    std::string self = ownPath();
    std::string line = updateCommandLine(updater.c_str(), silent, ulDebugFlags, pid, root.c_str(), self.c_str(),
                                         updateIdeArguments(GetCommandLineA()));
    std::vector<char> writable(line.begin(), line.end());
    writable.push_back(0);
    // 5, 6. Started, then waited for.
    HANDLE process = NULL;
    if (updateLaunchUpdate(writable.data(), &process)) {
      bool waiting = true;
      while (waiting) {
        DWORD r = gUpdateWait(kEventCount, events, FALSE, gUpdateWaitMs);
        switch (r) {
          case WAIT_OBJECT_0 + kAppTerminate:
            PostMessageA(gIdeMainWindow, WM_CLOSE, 0, 0);
            result = 1;
            break;
          case WAIT_OBJECT_0 + kBusy:
            break;
          case WAIT_OBJECT_0 + kFailed:
            ManAuxMsgBox(gIdeMainWindow, MB_OK | MB_ICONERROR, "%s", notDoneText(process));
            waiting = false;
            break;
          case WAIT_OBJECT_0 + kNone:
            ManAuxMsgBox(gIdeMainWindow, MB_OK | MB_ICONERROR, "No new updates available\n");
            waiting = false;
            break;
          case WAIT_TIMEOUT:
            ManAuxMsgBox(gIdeMainWindow, MB_OK | MB_ICONERROR, "Timed-out waiting for update to finish\n");
            waiting = false;
            break;
          case WAIT_FAILED:
            // Waiting again would return at once, for ever: the updater can no longer be heard.
            ManAuxMsgBox(gIdeMainWindow, MB_OK | MB_ICONERROR, "Timed-out waiting for update to finish\n");
            waiting = false;
            break;
          default:
            break;
        }
      }
      CloseHandle(process);
    }
  }
  // 7. Everything closed; from here on no update runs.
  closeEvents(events);
  HANDLE self = (HANDLE)InterlockedExchangePointer((PVOID volatile*)&gUpdateThreadHandle, NULL);
  if (self) CloseHandle(self);
  return result;
}
