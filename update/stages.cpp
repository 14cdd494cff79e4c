// The program's stages: the first stage (started by the IDE) shows what needs updating and, on
// Update, starts a user copy of the program; the user copy has the IDE close, starts the elevated
// stage and relays its beats; the elevated stage installs and has the user copy restart the IDE.
// Each stage has its main window (hidden but for the first stage's list) on the UI thread and one
// worker thread, which reaches the windows only through messages; the stages talk through the
// events of handshake.cpp.
#include "update.h"
#include "ids.h"

#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>

namespace {

const WCHAR kCaption[] = TEXT("Zoquel Software Update");
const WCHAR kClass[] = TEXT("ZQUPDATE");
enum { kStrRestarting = 143, kStrDiskSpace = 153, kStrWaiting = 148, kStrFinishing = 149, kStrErrors = 150 };

// The messages of the main window: the workers' outcomes, then what the workers ask of the
// windows.
enum : UINT {
  kMsgListFailed = 0x800A, kMsgListReady = 0x800B, kMsgListNone = 0x800C, kMsgWorkerDone = 0x800D,
  kMsgRelayDone = 0x800E, kMsgQuit = 0x800F,
  kMsgLine = 0x8020, kMsgStatus, kMsgRowStatus, kMsgRowChecked
};
enum : UINT_PTR { kTimerBusy = 256, kTimerFinish = 257 };

struct LineRequest {
  UINT textId;
  int mark;
  int row;
};

struct Stage;

// What the steps tell the user: boxes (when silent, the download leaves out its own boxes for a
// failed connection or download; the others are shown), and the progress lines and list rows
// through the main window.
struct WindowUi : UpdateUi {
  Stage& s;
  explicit WindowUi(Stage& s) : s(s) {}
  int box(const WString& text, UINT type) override;
  int line(UINT textId, int mark, int row) override;
  void status(const WString& text) override;
  void rowStatus(size_t row, const WString& text) override;
  bool rowChecked(size_t row) override;
};

struct Stage {
  UpdateArgs a;
  UpdateConfig cfg;
  UpdateRun run;
  WString line;
  CallerEvents ide;  // the IDE's (first stage, user copy)
  StageEvents own;   // this process's (first stage, user copy), or the user copy's (elevated)
  HWND main = NULL, progress = NULL;
  std::vector<UpdateEntry> needed;
  HANDLE worker = NULL;
  HANDLE copy = NULL;  // the first stage: the user copy it started
  bool quitting = false;
  WindowUi ui{*this};
};

HINSTANCE instance() { return GetModuleHandleW(NULL); }

int WindowUi::box(const WString& text, UINT type) {
  // Centred over the window the user sees (the progress window, else the list), unless it is
  // minimised or there is none.
  HWND owner = s.progress && IsWindowVisible(s.progress) ? s.progress : s.main;
  if (owner && (!IsWindowVisible(owner) || IsIconic(owner))) owner = NULL;
  return MessageBoxW(owner, text.c_str(), kCaption, type | MB_TOPMOST);
}
int WindowUi::line(UINT textId, int mark, int row) {
  LineRequest r{textId, mark, row};
  return static_cast<int>(SendMessageW(s.main, kMsgLine, 0, reinterpret_cast<LPARAM>(&r)));
}
void WindowUi::status(const WString& text) { SendMessageW(s.main, kMsgStatus, 0, reinterpret_cast<LPARAM>(text.c_str())); }
void WindowUi::rowStatus(size_t row, const WString& text) {
  SendMessageW(s.main, kMsgRowStatus, row, reinterpret_cast<LPARAM>(text.c_str()));
}
bool WindowUi::rowChecked(size_t row) { return SendMessageW(s.main, kMsgRowChecked, row, 0) != 0; }

// Starts a process; *process (when asked for) keeps its handle.
bool startProcess(const WString& line, HANDLE* process = nullptr) {
  WString l = line;
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(NULL, &l[0], NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) return false;
  CloseHandle(pi.hThread);
  if (process)
    *process = pi.hProcess;
  else
    CloseHandle(pi.hProcess);
  return true;
}


// A command line's arguments: what follows the program (quoted or not).
WString argumentsOf(const WString& line) {
  size_t i = 0;
  while (i < line.size() && line[i] == ' ') i++;
  if (i < line.size() && line[i] == '"') {
    size_t q = line.find('"', i + 1);
    i = q == WString::npos ? line.size() : q + 1;
  } else {
    while (i < line.size() && line[i] != ' ') i++;
  }
  while (i < line.size() && line[i] == ' ') i++;
  return line.substr(i);
}

// The elevated stage: the program itself through the shell, with the verb "runas" unless this
// process has an administrator's rights already, hidden.
bool startElevated(const WString& self, const WString& line) {
  WString params = argumentsOf(line);
  SHELLEXECUTEINFOW sei = {};
  sei.cbSize = sizeof sei;
  sei.fMask = SEE_MASK_FLAG_NO_UI;
  sei.lpVerb = updateIsAdministrator() ? NULL : TEXT("runas");
  sei.lpFile = self.c_str();
  sei.lpParameters = params.c_str();
  sei.nShow = SW_HIDE;
  return ShellExecuteExW(&sei) != FALSE;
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
void removeSelf(const Stage& s) {
  MoveFileExW(s.run.self.c_str(), NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
  WString folder = updateFolderOf(s.a.restart);
  if (!folder.empty()) folder.pop_back();
  startProcess(updateRemoveLine(folder, s.run.self));
}

void quit(Stage& s, int code) {
  if (s.quitting) return;
  s.quitting = true;
  if (s.a.elevated) removeSelf(s);
  PostQuitMessage(code);
}

// ---- the worker threads --------------------------------------------------------------------

DWORD WINAPI listThread(LPVOID p) {
  Stage& s = *static_cast<Stage*>(p);
  int r = readNeeded(s.cfg, &s.needed, s.ui);
  PostMessageW(s.main, r < 0 ? kMsgListFailed : r > 0 ? kMsgListReady : kMsgListNone, 0, 0);
  return 0;
}

// The restart request: the user copy starts the IDE again and answers with RestartOk.
bool requestRestart(void* p) {
  Stage& s = *static_cast<Stage*>(p);
  int row = s.ui.line(kStrRestarting, kMarkBusy, -1);
  SetEvent(s.own.requestRestart);
  bool ok = WaitForSingleObject(s.own.restartOk, 60000) == WAIT_OBJECT_0;
  s.ui.line(0, ok ? kMarkDone : kMarkFailed, row);
  return ok;
}

// The elevated stage's install.
DWORD WINAPI updateWorker(LPVOID p) {
  Stage& s = *static_cast<Stage*>(p);
  // The user copy has checked the space and waited for the IDE.
  s.ui.line(0, kMarkDone, s.ui.line(kStrDiskSpace, kMarkDone, -1));
  s.ui.line(0, kMarkDone, s.ui.line(kStrWaiting, kMarkDone, -1));
  UpdateInstall inst(s.cfg, s.needed, s.ui);
  bool ok = inst.run(requestRestart, &s);
  PostMessageW(s.main, kMsgWorkerDone, ok ? 1 : 0, 0);
  return 0;
}

// The user copy: has the IDE close, starts the elevated stage and relays what it reports.
DWORD WINAPI relayThread(LPVOID p) {
  Stage& s = *static_cast<Stage*>(p);
  std::vector<UpdateEntry> none;
  UpdateInstall inst(s.cfg, none, s.ui);
  ULONGLONG need = 2 * updateFolderSize(s.cfg.root, inst.backupFolder().substr(s.cfg.root.size() + 1));
  // The IDE hears that the update was not done; this process's exit code, which the first stage
  // passes on, tells a failure from the user's cancel.
  bool cancelled = false;
  if (!inst.checkDiskSpace(need) || !updateWaitForCaller(s.a, s.ide.appTerminate, s.ui, &cancelled)) {
    SetEvent(s.ide.failed);
    PostMessageW(s.main, kMsgQuit, cancelled ? 0 : kUpdExitFailed, 0);
    return 0;
  }
  RECT r = {};
  GetWindowRect(s.progress, &r);
  if (!startElevated(s.run.self,
                     updateElevatedLine(s.line, r.left, r.top, r.right - r.left, r.bottom - r.top, GetCurrentProcessId()))) {
    updateRestartCaller(s.a, s.own.restartOk, s.ui);
    removeSelf(s);
    PostMessageW(s.main, kMsgQuit, 0, 0);
    return 0;
  }
  ShowWindow(s.progress, SW_HIDE);
  HANDLE waits[4] = {s.own.done, s.own.failed, s.own.busy, s.own.requestRestart};
  for (;;) {
    DWORD w = WaitForMultipleObjects(4, waits, FALSE, 60000);
    if (w == WAIT_OBJECT_0) {
      PostMessageW(s.main, kMsgRelayDone, 0, 0);
      return 0;
    }
    if (w == WAIT_OBJECT_0 + 2) {
      SetEvent(s.ide.busy);
      continue;
    }
    if (w == WAIT_OBJECT_0 + 3) {
      updateRestartCaller(s.a, s.own.restartOk, s.ui);
      continue;
    }
    SetEvent(s.ide.failed);  // failed, or silent for a minute
    PostMessageW(s.main, kMsgQuit, 0, 0);
    return 0;
  }
}

void startWorker(Stage& s, LPTHREAD_START_ROUTINE fn) { s.worker = CreateThread(NULL, 0, fn, &s, 0, NULL); }

// ---- the first stage's Update -----------------------------------------------------------------

// The first stage after Update: the IDE waits for the outcome on the process it started, this
// one.  While the IDE is there to hear it, the user copy can only end without the update (it
// ends with the outcome once the IDE has closed): this stage then ends with the copy's exit code,
// so that a failure of the copy is a failure for the IDE, and its cancel a cancel.  Once the IDE
// has ended nobody waits for this stage, and it ends (before anything is installed over it).
DWORD WINAPI handOverThread(LPVOID p) {
  Stage& s = *static_cast<Stage*>(p);
  HANDLE ide = OpenProcess(SYNCHRONIZE, FALSE, s.a.pid);
  HANDLE waits[2] = {s.copy, ide};
  DWORD w = WaitForMultipleObjects(ide ? 2 : 1, waits, FALSE, INFINITE);
  DWORD code = 0;
  bool failed = w == WAIT_FAILED || (w == WAIT_OBJECT_0 && GetExitCodeProcess(s.copy, &code) && code == kUpdExitFailed);
  if (ide) CloseHandle(ide);
  PostMessageW(s.main, kMsgQuit, failed ? kUpdExitFailed : 0, 0);
  return 0;
}

// A copy of the program in the local application-data folder runs the rest.  When the copy
// cannot be made or started the IDE hears that the update failed.
void pressUpdate(Stage& s) {
  WCHAR dataDir[MAX_PATH];
  WString copy;
  if (SHGetFolderPathW(NULL, CSIDL_LOCAL_APPDATA, NULL, 0, dataDir) == S_OK)
    copy = WString(dataDir) + TEXT("\\ZqUpdate") + updateDec(GetCurrentProcessId()) + TEXT(".exe");
  bool ok = !copy.empty() && GetFileAttributesW(copy.c_str()) == INVALID_FILE_ATTRIBUTES &&
            CopyFileW(s.run.self.c_str(), copy.c_str(), TRUE);
  if (ok && !startProcess(updateUserCopyLine(copy, s.line), &s.copy)) {
    DeleteFileW(copy.c_str());
    ok = false;
  }
  HANDLE handOver = ok ? CreateThread(NULL, 0, handOverThread, &s, 0, NULL) : NULL;
  if (!handOver) {
    // Without its watch this stage cannot pass the copy's outcome on: it ends as before, and only
    // its own failure is one.
    if (!ok) SetEvent(s.ide.failed);
    quit(s, ok ? 0 : kUpdExitFailed);
    return;
  }
  CloseHandle(handOver);
  ShowWindow(s.main, SW_HIDE);
}

// ---- the main window --------------------------------------------------------------------------

WNDPROC gProc = NULL;

LRESULT CALLBACK classProc(HWND h, UINT m, WPARAM wp, LPARAM lp) { return gProc ? gProc(h, m, wp, lp) : DefDlgProcW(h, m, wp, lp); }

void layoutMain(HWND h) {
  RECT c;
  GetClientRect(h, &c);
  RECT b = {0, 0, 60, 16};
  MapDialogRect(h, &b);
  int margin = 8, gap = 6, grip = GetSystemMetrics(SM_CXVSCROLL);
  HWND button = GetDlgItem(h, IDC_UPDATE_BUTTON);
  SetWindowPos(button, NULL, c.right - margin - grip - b.right, c.bottom - margin - b.bottom, b.right, b.bottom,
               SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(GetDlgItem(h, IDC_UPDATE_LIST), NULL, margin, margin, c.right - 2 * margin,
               c.bottom - 2 * margin - gap - b.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
  HWND g = FindWindowExA(h, NULL, "SCROLLBAR", NULL);
  if (g) SetWindowPos(g, NULL, c.right - grip, c.bottom - grip, grip, grip, SWP_NOZORDER | SWP_NOACTIVATE);
}

Stage* stageOf(HWND h) { return reinterpret_cast<Stage*>(GetWindowLongW(h, GWL_USERDATA)); }

LRESULT CALLBACK mainProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  Stage* s = stageOf(h);
  switch (m) {
    case WM_INITDIALOG: {
      SetWindowLongW(h, GWL_USERDATA, static_cast<LONG>(lp));
      s = reinterpret_cast<Stage*>(lp);
      HWND list = GetDlgItem(h, IDC_UPDATE_LIST);
      SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                   LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_HEADERDRAGDROP);
      updateAddColumn(list, 0, TEXT("Status"), 90);
      updateAddColumn(list, 1, TEXT("Component"), 120);
      updateAddColumn(list, 2, TEXT("Size"), 80);
      updateAddColumn(list, 3, TEXT("Path"), 150);
      updateAddColumn(list, 4, TEXT("Comment"), 200);
      HWND button = GetDlgItem(h, IDC_UPDATE_BUTTON);
      SendMessageW(button, BCM_SETSHIELD, 0, TRUE);
      if (s && s->a.elevated) EnableWindow(button, FALSE);
      CreateWindowExW(0, TEXT("SCROLLBAR"), NULL, WS_CHILD | WS_VISIBLE | SBS_SIZEGRIP | SBS_SIZEBOXBOTTOMRIGHTALIGN, 0, 0, 0, 0,
                      h, NULL, instance(), NULL);
      SendMessageW(h, WM_SETICON, ICON_SMALL,
                   reinterpret_cast<LPARAM>(LoadImageW(instance(), MAKEINTRESOURCEW(IDI_UPDATE), IMAGE_ICON, 16, 16, 0)));
      layoutMain(h);
      return TRUE;
    }
    case WM_SIZE: layoutMain(h); return 0;
    case WM_NOTIFY: {
      NMHDR* nm = reinterpret_cast<NMHDR*>(lp);
      if (nm->idFrom == IDC_UPDATE_LIST && nm->code == static_cast<UINT>(NM_CUSTOMDRAW)) return updateRowColours(lp);
      return 0;
    }
    case WM_TIMER:
      if (!s) return 0;
      if (wp == kTimerBusy) SetEvent(s->a.elevated ? s->own.busy : s->ide.busy);
      else if (wp == kTimerFinish) quit(*s, 0);
      return 0;
    case WM_COMMAND:
      if (!s) return 0;
      if (LOWORD(wp) == IDC_UPDATE_BUTTON && HIWORD(wp) == BN_CLICKED && !s->a.elevated && !s->a.userCopy) pressUpdate(*s);
      else if (LOWORD(wp) == IDCANCEL) SendMessageW(h, WM_CLOSE, 0, 0);
      return 0;
    case WM_CLOSE:
      // Closing the first stage's list cancels the update.
      if (s && !s->a.elevated && !s->a.userCopy) SetEvent(s->ide.failed);
      if (s) quit(*s, 0);
      return 0;
    case kMsgListFailed:
    case kMsgListNone:
      if (!s) return 0;
      if (s->a.elevated) SetEvent(s->own.failed);
      else SetEvent(m == kMsgListFailed ? s->ide.failed : s->ide.none);
      quit(*s, m == kMsgListFailed ? kUpdExitFailed : 0);
      return 0;
    case kMsgListReady:
      if (!s) return 0;
      updateFillList(h, s->needed);
      if (s->a.elevated) {
        ShowWindow(h, SW_HIDE);
        updateProgressCloseBox(s->progress, false);
        startWorker(*s, updateWorker);
      } else if (s->cfg.silent) {
        pressUpdate(*s);
      } else {
        ShowWindow(h, SW_SHOW);
        SetForegroundWindow(h);
        if (s->run.shown) SetEvent(s->run.shown);
      }
      return 0;
    case kMsgWorkerDone:
      if (!s) return 0;
      updateProgressCloseBox(s->progress, true);
      if (wp) {
        updateProgressLine(s->progress, kStrFinishing, kMarkDone, -1);
        updateProgressStatus(s->progress, TEXT("Success"));
        SetEvent(s->own.done);
        if (s->cfg.silent) quit(*s, 0);
        else SetTimer(h, kTimerFinish, 3000, NULL);
      } else {
        updateProgressLine(s->progress, kStrErrors, kMarkFailed, -1);
        updateProgressStatus(s->progress, TEXT("Errors encountered"));
        SetEvent(s->own.failed);
        if (s->cfg.silent) {
          quit(*s, kUpdExitFailed);
        } else if (s->progress) {
          // The failure stays on the screen until the user closes the window.
          ShowWindow(s->progress, SW_SHOW);
          SetWindowPos(s->progress, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
          SetForegroundWindow(s->progress);
        } else {
          quit(*s, kUpdExitFailed);
        }
      }
      return 0;
    case kMsgRelayDone: if (s) quit(*s, 0); return 0;
    case kMsgQuit: if (s) quit(*s, static_cast<int>(wp)); return 0;
    case kMsgLine: {
      const LineRequest* r = reinterpret_cast<const LineRequest*>(lp);
      return s ? updateProgressLine(s->progress, r->textId, r->mark, r->row) : -1;
    }
    case kMsgStatus: if (s) updateProgressStatus(s->progress, reinterpret_cast<const WCHAR*>(lp)); return 0;
    case kMsgRowStatus: {
      HWND list = GetDlgItem(h, IDC_UPDATE_LIST);
      SendMessageW(list, LVM_ENSUREVISIBLE, wp, FALSE);
      updateSetSubItem(list, static_cast<int>(wp), 0, reinterpret_cast<const WCHAR*>(lp));
      return 0;
    }
    case kMsgRowChecked: {
      UINT st = static_cast<UINT>(SendMessageW(GetDlgItem(h, IDC_UPDATE_LIST), LVM_GETITEMSTATE, wp, LVIS_STATEIMAGEMASK));
      return (st & LVIS_STATEIMAGEMASK) != INDEXTOSTATEIMAGEMASK(1);
    }
    default: return DefDlgProcW(h, m, wp, lp);
  }
}

// ---- the progress window -----------------------------------------------------------------------

struct Progress {
  HWND list = NULL, status = NULL;
  HIMAGELIST marks = NULL;
  HFONT font = NULL;
  bool closeEnabled = true;
};

Progress* progressOf(HWND h) { return h ? reinterpret_cast<Progress*>(GetWindowLongW(h, GWL_USERDATA)) : nullptr; }

void layoutProgress(HWND h, Progress* p) {
  RECT c, sb = {};
  GetClientRect(h, &c);
  SendMessageW(p->status, WM_SIZE, 0, 0);
  GetWindowRect(p->status, &sb);
  int bar = sb.bottom - sb.top;
  SetWindowPos(p->list, NULL, 0, 0, c.right, c.bottom - bar, SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessageW(p->list, LVM_SETCOLUMNWIDTH, 0, c.right);
}

INT_PTR CALLBACK progressProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  Progress* p = progressOf(h);
  switch (m) {
    case WM_INITDIALOG: {
      p = new Progress;
      SetWindowLongW(h, GWL_USERDATA, reinterpret_cast<LONG>(p));
      p->list = GetDlgItem(h, IDC_PROGRESS_LIST);
      p->status = CreateWindowExW(0, TEXT("msctls_statusbar32"), NULL, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, h, NULL, instance(), NULL);
      SendMessageW(p->list, LVM_SETBKCOLOR, 0, GetSysColor(COLOR_BTNFACE));
      SendMessageW(p->list, LVM_SETTEXTBKCOLOR, 0, GetSysColor(COLOR_BTNFACE));
      // The lines in bold, a quarter larger than the dialog's font.
      LOGFONTA lf = {};
      HFONT base = reinterpret_cast<HFONT>(SendMessageW(p->list, WM_GETFONT, 0, 0));
      if (!base) base = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
      if (GetObjectA(base, sizeof lf, &lf)) {
        lf.lfWeight = FW_BOLD;
        lf.lfHeight = lf.lfHeight * 5 / 4;
        p->font = CreateFontIndirectA(&lf);
        if (p->font) SendMessageW(p->list, WM_SETFONT, reinterpret_cast<WPARAM>(p->font), FALSE);
      }
      p->marks = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 3, 0);
      for (int id : {IDI_MARK_BUSY, IDI_MARK_FAILED, IDI_MARK_DONE}) {
        HICON icon = static_cast<HICON>(LoadImageW(instance(), MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, 0));
        ImageList_AddIcon(p->marks, icon);
        if (icon) DestroyIcon(icon);
      }
      SendMessageW(p->list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(p->marks));
      LVCOLUMNW col = {};
      col.mask = LVCF_WIDTH;
      col.cx = 100;
      SendMessageW(p->list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col));
      layoutProgress(h, p);
      return TRUE;
    }
    case WM_SIZE:
      if (p) layoutProgress(h, p);
      return TRUE;
    case WM_SYSCOMMAND:
      if ((wp & 0xFFF0) == SC_CLOSE && p && !p->closeEnabled) {
        SetWindowLongW(h, DWL_MSGRESULT, 0);
        return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
    case WM_COMMAND:
      if (m == WM_COMMAND && LOWORD(wp) != IDCANCEL) return FALSE;
      // Closing the window (once the close box is back) ends the process.
      if (p && p->closeEnabled) PostMessageW(GetWindow(h, GW_OWNER), kMsgQuit, 1, 0);
      return TRUE;
    case WM_DESTROY:
      if (p) {
        SetWindowLongW(h, GWL_USERDATA, 0);
        if (p->marks) ImageList_Destroy(p->marks);
        if (p->font) DeleteObject(p->font);
        delete p;
      }
      return FALSE;
    default: return FALSE;
  }
}

}  // namespace

// ---- list helpers of both windows ---------------------------------------------------------------

void updateAddColumn(HWND list, int index, const WCHAR* title, int width) {
  LVCOLUMNW col = {};
  col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
  col.cx = width;
  WString t = title;
  col.pszText = &t[0];
  col.iSubItem = index;
  SendMessageW(list, LVM_INSERTCOLUMNW, index, reinterpret_cast<LPARAM>(&col));
}

void updateSetSubItem(HWND list, int row, int sub, const WString& text) {
  WString t = text;
  t.push_back(0);
  LVITEMW it = {};
  it.iSubItem = sub;
  it.pszText = &t[0];
  SendMessageW(list, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&it));
}

LRESULT updateRowColours(LPARAM lp) {
  NMLVCUSTOMDRAW* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(lp);
  if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
  if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT)
    cd->clrTextBk = (cd->nmcd.dwItemSpec % 2) == 0 ? RGB(0xEF, 0xEF, 0xEF) : RGB(0xFF, 0xFF, 0xFF);
  return CDRF_DODEFAULT;
}

// ---- the windows' entry points ------------------------------------------------------------------

void updateSetClassProc(WNDPROC proc) { gProc = proc; }

int updateMarkImage(int mark) {
  switch (mark) {
    case kMarkBusy: return 0;
    case kMarkFailed: return 1;
    case kMarkDone: return 2;
    default: return -1;
  }
}

void updateRegisterClass() {
  static bool done = false;
  if (done) return;
  done = true;
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = classProc;
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.hInstance = instance();
  wc.hIcon = LoadIconW(instance(), MAKEINTRESOURCEW(IDI_UPDATE));
  wc.hCursor = LoadCursorW(NULL, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClass;
  RegisterClassExW(&wc);
}

// The main window of a stage (param: its Stage), or of a test (none).
static HWND createMain(Stage* s) {
  updateRegisterClass();
  updateSetClassProc(mainProc);
  return CreateDialogParamW(instance(), MAKEINTRESOURCEW(IDD_UPDATE_MAIN), NULL, NULL, reinterpret_cast<LPARAM>(s));
}

HWND updateCreateMainWindow(bool elevated) {
  HWND h = createMain(nullptr);
  if (h && elevated) EnableWindow(GetDlgItem(h, IDC_UPDATE_BUTTON), FALSE);
  return h;
}

void updateFillList(HWND main, const std::vector<UpdateEntry>& needed) {
  HWND list = GetDlgItem(main, IDC_UPDATE_LIST);
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  for (size_t i = 0; i < needed.size(); i++) {
    const UpdateEntry& e = needed[i];
    WString status = (e.state & kUpdAdditional) ? TEXT("additional") : TEXT("new version");
    LVITEMW it = {};
    it.mask = LVIF_TEXT;
    it.iItem = static_cast<int>(i);
    it.pszText = &status[0];
    int row = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it)));
    updateSetSubItem(list, row, 1, updateNameOf(e.path));
    updateSetSubItem(list, row, 2, updateDec(e.size));
    updateSetSubItem(list, row, 3, updateFolderOf(e.path));
    updateSetSubItem(list, row, 4, e.comment);
    LVITEMW st = {};
    st.stateMask = LVIS_STATEIMAGEMASK;
    st.state = INDEXTOSTATEIMAGEMASK(2);
    SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&st));
  }
}

HWND updateProgressOpen(HWND main, LONG x, LONG y, bool silent) {
  HWND h = CreateDialogParamW(instance(), MAKEINTRESOURCEW(IDD_UPDATE_PROGRESS), main, progressProc, 0);
  if (!h) return NULL;
  if (x == 0 || y == 0) {
    RECT r = {};
    GetWindowRect(main, &r);
    x = r.left;
    y = r.top;
  }
  SetWindowPos(h, NULL, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (!silent) ShowWindow(h, SW_SHOW);
  return h;
}

int updateProgressLine(HWND progress, UINT textId, int mark, int row) {
  Progress* p = progressOf(progress);
  if (!p) return -1;
  WCHAR text[121] = {0};
  if (textId) LoadStringW(instance(), textId, text, 121);
  LVITEMW it = {};
  it.mask = LVIF_IMAGE | (textId || row < 0 ? LVIF_TEXT : 0);
  it.pszText = text;
  it.iImage = updateMarkImage(mark) < 0 ? I_IMAGENONE : updateMarkImage(mark);
  if (row < 0) {
    it.iItem = static_cast<int>(SendMessageW(p->list, LVM_GETITEMCOUNT, 0, 0));
    row = static_cast<int>(SendMessageW(p->list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it)));
  } else {
    it.iItem = row;
    SendMessageW(p->list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  }
  SendMessageW(p->list, LVM_ENSUREVISIBLE, row, FALSE);
  return row;
}

void updateProgressStatus(HWND progress, const WString& text) {
  Progress* p = progressOf(progress);
  if (p) SendMessageW(p->status, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void updateProgressCloseBox(HWND progress, bool enable) {
  Progress* p = progressOf(progress);
  if (!p) return;
  p->closeEnabled = enable;
  DWORD style = GetClassLongA(progress, GCL_STYLE);
  SetClassLongA(progress, GCL_STYLE, static_cast<LONG>(enable ? style & ~CS_NOCLOSE : style | CS_NOCLOSE));
  SetWindowPos(progress, NULL, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

WString updateOwnFile() {
  WCHAR buf[MAX_PATH];
  DWORD n = GetModuleFileNameW(NULL, buf, MAX_PATH);
  return (n > 0 && n < MAX_PATH) ? WString(buf, n) : WString();
}

// ---- the program --------------------------------------------------------------------------------

int updateMain(const WString& line) { return updateMain(line, UpdateRun()); }

int updateMain(const WString& line, const UpdateRun& given) {
  UpdateArgs a = updateParseArgs(line);
  if (!a.userCopy && a.hasRemove) return a.removeError ? a.removeError : updateRemoveFile(a.removePath);
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_INTERNET_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  OleInitialize(NULL);
  UpdateRun run = given;
  if (run.self.empty()) run.self = updateOwnFile();
  if (a.generate) return updateGeneratorRun(run);

  Stage s;
  s.a = a;
  s.run = run;
  s.line = line;
  s.cfg.root = a.updateDir;
  s.cfg.webdir = a.webDir;
  s.cfg.base = updateServerBase(a.local);
  s.cfg.restart = a.restart;
  s.cfg.cmd = a.cmd;
  s.cfg.silent = a.silent;
  s.main = createMain(&s);
  bool ok = s.main != NULL && updateArgsComplete(a);
  if (ok && a.elevated) {
    HANDLE* slots[] = {&s.own.done, &s.own.failed, &s.own.busy, &s.own.requestRestart, &s.own.restartOk};
    const WCHAR* kinds[] = {TEXT("Done"), TEXT("Failed"), TEXT("Busy"), TEXT("RequestRestart"), TEXT("RestartOk")};
    for (int i = 0; ok && i < 5; i++) {
      *slots[i] = OpenEventW(i == 4 ? EVENT_ALL_ACCESS : EVENT_MODIFY_STATE, FALSE, updateEventName(kinds[i], a.updatePid).c_str());
      if (!*slots[i]) {
        s.ui.box(TEXT("Error: Failed to communicate with the update process.\n"), MB_OKCANCEL | MB_ICONERROR);
        ok = false;
      }
    }
    if (ok) {
      s.progress = updateProgressOpen(s.main, a.ux, a.uy, a.silent);
      startWorker(s, listThread);
    }
  } else if (ok) {
    if (!updateOpenCallerEvents(a.pid, &s.ide)) {
      s.ui.box(TEXT("Failed to communicate with the calling application.\nPlease update the downloaded files manually."),
               MB_OKCANCEL | MB_ICONERROR);
      ok = false;
    } else if (!updateCreateStageEvents(GetCurrentProcessId(), &s.own)) {
      s.ui.box(TEXT("Error: Failed to create communcation events.\n"), MB_OKCANCEL | MB_ICONERROR);
      ok = false;
    } else if (a.userCopy) {
      ShowWindow(s.main, SW_HIDE);
      s.progress = updateProgressOpen(s.main, a.ux, a.uy, a.silent);
      startWorker(s, relayThread);
    } else {
      startWorker(s, listThread);
    }
  }
  int code = 1;
  if (ok) {
    SetTimer(s.main, kTimerBusy, 1000, NULL);
    MSG m;
    BOOL got;
    while ((got = GetMessageW(&m, NULL, 0, 0)) != 0 && got != -1) {
      if (s.progress && IsWindow(s.progress) && IsDialogMessageW(s.progress, &m)) continue;
      if (IsDialogMessageW(s.main, &m)) continue;
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    code = got == 0 ? static_cast<int>(m.wParam) : 1;
  }
  if (s.progress) DestroyWindow(s.progress);
  if (s.main) DestroyWindow(s.main);
  // A worker still running finds the windows gone; what it sends meanwhile is answered.
  if (s.worker) {
    while (MsgWaitForMultipleObjects(1, &s.worker, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
      MSG m;
      PeekMessageW(&m, NULL, 0, 0, PM_NOREMOVE);
    }
    CloseHandle(s.worker);
  }
  updateCloseEvents(&s.own);
  updateCloseEvents(&s.ide);
  return code;
}
