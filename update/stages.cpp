// The program's stages: the first stage (started by the IDE) finds what needs updating and
// starts a user copy of the program; the user copy has the IDE close, starts the elevated stage
// and relays its beats; the elevated stage installs and has the user copy restart the IDE.
// They talk through the events of handshake.cpp.
#include "update.h"

#include <shlobj.h>

namespace {

const WCHAR kCaption[] = TEXT("Zoquel Software Update");
enum { kStrDiskSpace = 153, kStrWaiting = 148 };

// The stages' boxes; none at all when silent, where the Part's boxes would stop an unattended run.
struct BoxUi : UpdateUi {
  bool silent;
  explicit BoxUi(bool silent) : silent(silent) {}
  int box(const WString& text, UINT type) override {
    if (silent) return (type & 0xF) == MB_RETRYCANCEL ? IDCANCEL : IDOK;
    return MessageBoxW(NULL, text.c_str(), kCaption, type | MB_TOPMOST);
  }
};

// Sets an event once a second until stopped: the beat that keeps the IDE (or the user copy)
// waiting.
struct Beat {
  HANDLE target;
  HANDLE stop = CreateEventW(NULL, TRUE, FALSE, NULL);
  HANDLE thread = NULL;
  explicit Beat(HANDLE target) : target(target) {
    thread = CreateThread(NULL, 0, run, this, 0, NULL);
  }
  ~Beat() {
    SetEvent(stop);
    if (thread) {
      WaitForSingleObject(thread, INFINITE);
      CloseHandle(thread);
    }
    CloseHandle(stop);
  }
  static DWORD WINAPI run(LPVOID p) {
    Beat* b = static_cast<Beat*>(p);
    while (WaitForSingleObject(b->stop, 1000) == WAIT_TIMEOUT) SetEvent(b->target);
    return 0;
  }
};

WString ownFile() {
  WCHAR buf[MAX_PATH];
  DWORD n = GetModuleFileNameW(NULL, buf, MAX_PATH);
  return (n > 0 && n < MAX_PATH) ? WString(buf, n) : WString();
}

bool startProcess(const WString& line) {
  WString l = line;
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(NULL, &l[0], NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) return false;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

// Fetches and reads the list: 1 when files need updating, 0 when none do, -1 on a failure.
int readNeeded(const UpdateConfig& cfg, std::vector<UpdateEntry>* needed, UpdateUi& ui) {
  std::vector<BYTE> body;
  if (!updateDownload(cfg, cfg.silent ? TEXT("ZQSILENTUPDATE") : TEXT("ZQUPDATE"), cfg.webdir + TEXT("/update_incr.txt"),
                      kUpdMaxList, &body, ui))
    return -1;
  if (!updateReadList(std::string(body.begin(), body.end()), cfg.root, needed, ui)) return -1;
  return needed->empty() ? 0 : 1;
}

// The elevated stage's own file is scheduled for deletion, and the installed program removes it.
void removeSelf(const UpdateArgs& a) {
  WString self = ownFile();
  MoveFileExW(self.c_str(), NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
  startProcess(updateRemoveLine(updateFolderOf(a.restart).substr(0, updateFolderOf(a.restart).size() - 1), self));
}

int firstStage(const UpdateArgs& a, const UpdateConfig& cfg, CallerEvents& ide, UpdateUi& ui) {
  Beat beat(ide.busy);
  std::vector<UpdateEntry> needed;
  int r = readNeeded(cfg, &needed, ui);
  if (r <= 0) {
    SetEvent(r < 0 ? ide.failed : ide.none);
    return 0;
  }
  // Update: a copy of the program in the local application-data folder runs the rest.
  WCHAR dataDir[MAX_PATH];
  WString copy;
  if (SHGetFolderPathW(NULL, CSIDL_LOCAL_APPDATA, NULL, 0, dataDir) == S_OK)
    copy = WString(dataDir) + TEXT("\\ZqUpdate") + updateDec(GetCurrentProcessId()) + TEXT(".exe");
  if (copy.empty() || GetFileAttributesW(copy.c_str()) != INVALID_FILE_ATTRIBUTES ||
      !CopyFileW(ownFile().c_str(), copy.c_str(), TRUE)) {
    SetEvent(ide.failed);
    return 0;
  }
  if (!startProcess(updateUserCopyLine(copy, GetCommandLineW()))) {
    DeleteFileW(copy.c_str());
    SetEvent(ide.failed);
  }
  return 0;
}

int userCopy(const UpdateArgs& a, const UpdateConfig& cfg, CallerEvents& ide, StageEvents& own, UpdateUi& ui) {
  Beat beat(ide.busy);
  std::vector<UpdateEntry> none;
  UpdateInstall inst(cfg, none, ui);
  ULONGLONG need = 2 * updateFolderSize(cfg.root, inst.backupFolder().substr(cfg.root.size() + 1));
  if (!inst.checkDiskSpace(need) || !updateWaitForCaller(a, ide.appTerminate, ui)) {
    SetEvent(ide.failed);
    return 0;
  }
  if (!startProcess(updateElevatedLine(GetCommandLineW(), a.ux, a.uy, a.uw, a.uh, GetCurrentProcessId()))) {
    updateRestartCaller(a, own.restartOk, ui);
    removeSelf(a);
    return 0;
  }
  HANDLE waits[4] = {own.done, own.failed, own.busy, own.requestRestart};
  for (;;) {
    DWORD w = WaitForMultipleObjects(4, waits, FALSE, 60000);
    if (w == WAIT_OBJECT_0) return 0;
    if (w == WAIT_OBJECT_0 + 2) {
      SetEvent(ide.busy);
      continue;
    }
    if (w == WAIT_OBJECT_0 + 3) {
      updateRestartCaller(a, own.restartOk, ui);
      continue;
    }
    SetEvent(ide.failed);  // failed, or silent for a minute
    return 0;
  }
}

struct RestartRequest {
  StageEvents* uc;
};

bool requestRestart(void* p) {
  StageEvents* uc = static_cast<RestartRequest*>(p)->uc;
  SetEvent(uc->requestRestart);
  return WaitForSingleObject(uc->restartOk, 60000) == WAIT_OBJECT_0;
}

int elevatedStage(const UpdateArgs& a, const UpdateConfig& cfg, UpdateUi& ui) {
  StageEvents uc;
  HANDLE* slots[] = {&uc.done, &uc.failed, &uc.busy, &uc.requestRestart, &uc.restartOk};
  const WCHAR* kinds[] = {TEXT("Done"), TEXT("Failed"), TEXT("Busy"), TEXT("RequestRestart"), TEXT("RestartOk")};
  for (int i = 0; i < 5; i++) {
    *slots[i] = OpenEventW(i == 4 ? EVENT_ALL_ACCESS : EVENT_MODIFY_STATE, FALSE, updateEventName(kinds[i], a.updatePid).c_str());
    if (!*slots[i]) {
      ui.box(TEXT("Error: Failed to communicate with the update process.\n"), MB_OKCANCEL | MB_ICONERROR);
      updateCloseEvents(&uc);
      return 1;
    }
  }
  bool ok;
  {
    Beat beat(uc.busy);
    std::vector<UpdateEntry> needed;
    ok = readNeeded(cfg, &needed, ui) > 0;
    if (ok) {
      // The user copy has checked the space and waited for the IDE.
      ui.line(0, kMarkDone, ui.line(kStrDiskSpace, kMarkDone, -1));
      ui.line(0, kMarkDone, ui.line(kStrWaiting, kMarkDone, -1));
      UpdateInstall inst(cfg, needed, ui);
      RestartRequest rr{&uc};
      ok = inst.run(requestRestart, &rr);
    }
  }
  SetEvent(ok ? uc.done : uc.failed);
  if (ok && !cfg.silent) Sleep(3000);
  updateCloseEvents(&uc);
  removeSelf(a);
  return ok ? 0 : 1;
}

}  // namespace

int updateMain(const WString& line) {
  UpdateArgs a = updateParseArgs(line);
  if (!a.userCopy && a.hasRemove) return a.removeError ? a.removeError : updateRemoveFile(a.removePath);
  if (a.generate) {
    // Until the generator has its window: Generate and Save with the window's defaults (the
    // current folder as the root, every row checked, the list saved in the current folder).
    BoxUi ui(false);
    WCHAR cur[MAX_PATH];
    DWORD n = GetCurrentDirectoryW(MAX_PATH, cur);
    if (n == 0 || n >= MAX_PATH) return 1;
    std::vector<GeneratorRow> rows;
    updateGenerateScan(WString(cur, n), &rows, ui);
    return updateGenerateSave(TEXT("update_incr.txt"), WString(cur, n), rows, ui) ? 0 : 1;
  }
  if (!updateArgsComplete(a)) return 1;
  BoxUi ui(a.silent);
  UpdateConfig cfg;
  cfg.root = a.updateDir;
  cfg.webdir = a.webDir;
  cfg.base = updateServerBase(a.local);
  cfg.restart = a.restart;
  cfg.cmd = a.cmd;
  cfg.silent = a.silent;
  if (a.elevated) return elevatedStage(a, cfg, ui);
  CallerEvents ide;
  if (!updateOpenCallerEvents(a.pid, &ide)) {
    ui.box(TEXT("Failed to communicate with the calling application.\nPlease update the downloaded files manually."),
           MB_OKCANCEL | MB_ICONERROR);
    return 1;
  }
  StageEvents own;
  if (!updateCreateStageEvents(GetCurrentProcessId(), &own)) {
    ui.box(TEXT("Error: Failed to create communcation events.\n"), MB_OKCANCEL | MB_ICONERROR);
    updateCloseEvents(&ide);
    return 1;
  }
  int rc = a.userCopy ? userCopy(a, cfg, ide, own, ui) : firstStage(a, cfg, ide, ui);
  updateCloseEvents(&own);
  updateCloseEvents(&ide);
  return rc;
}
