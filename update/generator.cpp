// The update-list generator's window: an installation root scanned in a thread of its own into a
// list of rows that can be unchecked, and the checked rows saved as "update_incr.txt"; and the
// program's About box.
#include "update.h"
#include "ids.h"

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

namespace {

// Runs a modeless dialog on the calling thread and scans the chosen folder on a second one.
// Generate empties the list and starts the thread; the thread fills pending and posts
// kMsgScanDone; the window then joins the thread and turns pending into list rows. From there the
// list itself is the data: save reads the rows, their ticks and their order back from the control.
// The window procedure reaches the Generator through gGen, which has to be set before the dialog
// is created.
const WCHAR kCaption[] = TEXT("Zoquel Software Update");
const WCHAR kRevision[] = TEXT("$Revision: 1 $");
// Lies in the range from WM_APP (0x8000) up, which the system leaves to applications, so it cannot
// clash with a dialog or control message.
enum : UINT { kMsgScanDone = 0x8030 };

HINSTANCE instance() { return GetModuleHandleW(NULL); }

// The generator's boxes: a file whose CRC cannot be computed is reported under a title of its own.
struct GeneratorUi : UpdateUi {
  HWND owner = NULL;
  int box(const WString& text, UINT type) override {
    static const WCHAR kCrcFailed[] = TEXT("Error: Failed to calculate CRC for file:\n");
    // The title is chosen by the text's beginning alone, so this prefix must match the wording of
    // the CRC message exactly.
    bool crc = text.compare(0, lstrlenW(kCrcFailed), kCrcFailed) == 0;
    return MessageBoxW(owner, text.c_str(), crc ? TEXT("Generate Update Message") : kCaption, type);
  }
};

// Shared by the window's thread and the scan thread. While scan is set, pending and pendingRoot
// belong to the scan thread; the window touches them only before starting it or after joining it.
// No lock is used, so this hand-over is what keeps them apart.
struct Generator {
  UpdateRun run;
  HWND wnd = NULL, list = NULL, status = NULL;
  HANDLE scan = NULL;
  WString scanRoot;  // the root of the rows shown
  WString pendingRoot;
  std::vector<GeneratorRow> pending;
  GeneratorUi ui;
};
Generator* gGen = nullptr;

WString currentFolder() {
  WCHAR buf[MAX_PATH];
  DWORD n = GetCurrentDirectoryW(MAX_PATH, buf);
  // For a path that does not fit, the call returns the size needed, which is at least MAX_PATH;
  // that and a failure both give an empty string.
  return (n > 0 && n < MAX_PATH) ? WString(buf, n) : WString();
}

WString itemText(HWND list, int row, int sub) {
  WCHAR buf[MAX_PATH + 1];
  LVITEMW it = {};
  it.iSubItem = sub;
  it.pszText = buf;
  it.cchTextMax = MAX_PATH + 1;
  int n = static_cast<int>(SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&it)));
  // The length comes from the control's answer, so an empty cell gives an empty string whatever
  // the buffer holds.
  return WString(buf, n > 0 ? n : 0);
}

void layout(Generator& g) {
  RECT c;
  GetClientRect(g.wnd, &c);
  // The status bar places itself when it gets WM_SIZE; this must come before its height is
  // measured.
  SendMessageW(g.status, WM_SIZE, 0, 0);
  RECT sb = {};
  GetWindowRect(g.status, &sb);
  int bar = sb.bottom - sb.top;
  RECT u = {0, 0, 60, 15};  // a button, in dialog units
  MapDialogRect(g.wnd, &u);
  // Not a real rectangle but three measures converted together: left is the margin, bottom the top
  // of the list, right the start of the folder field. Dialog units make them follow the dialog's
  // font.
  RECT lbl = {7, 7, 53, 26};
  MapDialogRect(g.wnd, &lbl);
  int margin = lbl.left, top = lbl.bottom, labelRight = lbl.right;
  int bw = u.right, bh = u.bottom, browseW = bw * 5 / 6;
  int buttonsY = c.bottom - bar - margin - bh;
  SetWindowPos(GetDlgItem(g.wnd, IDC_GEN_BROWSE), NULL, c.right - margin - browseW, lbl.top - 1, browseW, bh,
               SWP_NOZORDER | SWP_NOACTIVATE);
  // With a window 500 wide, a margin of 10, a browse button of 75 and labelRight at 80, the field
  // is 500 - 20 - 75 - 80 = 325 wide. It ends at 405, one margin before the button at 415.
  SetWindowPos(GetDlgItem(g.wnd, IDC_GEN_ROOT), NULL, labelRight, lbl.top, c.right - 2 * margin - browseW - labelRight, bh - 2,
               SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(g.list, NULL, margin, top, c.right - 2 * margin, buttonsY - margin - top, SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(GetDlgItem(g.wnd, IDC_GEN_GENERATE), NULL, margin, buttonsY, bw, bh, SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(GetDlgItem(g.wnd, IDC_GEN_SAVE), NULL, margin + bw + margin, buttonsY, bw, bh, SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(GetDlgItem(g.wnd, IDC_GEN_ABOUT), NULL, c.right - margin - bw, buttonsY, bw, bh, SWP_NOZORDER | SWP_NOACTIVATE);
}

DWORD WINAPI scanThread(LPVOID p) {
  Generator& g = *static_cast<Generator*>(p);
  updateGenerateScan(g.pendingRoot, &g.pending, g.ui);
  // Posted, not sent: the window joins this thread when it handles the message, so waiting for an
  // answer here would block both.
  PostMessageW(g.wnd, kMsgScanDone, 0, 0);
  return 0;
}

void generate(Generator& g) {
  // A second scan would clear pending while the running thread still fills it.
  if (g.scan) return;  // a scan is running
  WCHAR buf[521];
  GetDlgItemTextW(g.wnd, IDC_GEN_ROOT, buf, 521);
  WString root = buf;
  while (root.size() > 1 && (root.back() == '\\' || root.back() == '/')) root.pop_back();
  SendMessageW(g.list, LVM_DELETEALLITEMS, 0, 0);
  SendMessageW(g.status, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(TEXT("")));
  // The thread reads pendingRoot, so it is set before the thread starts. scanRoot follows in
  // scanDone, together with the rows.
  g.pendingRoot = root;
  g.pending.clear();
  g.scan = CreateThread(NULL, 0, scanThread, &g, 0, NULL);
}

void scanDone(Generator& g) {
  if (g.scan) {
    // The message is the thread's last act before it returns, so this wait is short; after it,
    // pending can be read without a lock.
    WaitForSingleObject(g.scan, INFINITE);
    CloseHandle(g.scan);
    g.scan = NULL;
  }
  g.scanRoot = g.pendingRoot;
  for (size_t i = 0; i < g.pending.size(); i++) {
    const GeneratorRow& r = g.pending[i];
    WString status = r.optional ? TEXT("optional") : TEXT("");
    // The added null gives pszText a terminated, writable buffer, even when the text is empty.
    status.push_back(0);
    LVITEMW it = {};
    it.mask = LVIF_TEXT | LVIF_PARAM;
    it.iItem = static_cast<int>(i);
    it.pszText = &status[0];
    // The CRC also travels in lParam, where save picks it up as a number instead of parsing the
    // column's text.
    it.lParam = static_cast<LPARAM>(r.crc);
    int row = static_cast<int>(SendMessageW(g.list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it)));
    updateSetSubItem(g.list, row, 1, updateHex(r.crc, 8));
    updateSetSubItem(g.list, row, 2, r.component);
    updateSetSubItem(g.list, row, 3, r.folder);
    LVITEMW st = {};
    st.stateMask = LVIS_STATEIMAGEMASK;
    // State image 2 is the ticked box and 1 the empty one, so each new row starts checked.
    st.state = INDEXTOSTATEIMAGEMASK(2);
    SendMessageW(g.list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&st));
  }
  g.pending.clear();
  SendMessageW(g.status, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(TEXT("Done")));
  if (g.run.scanned) SetEvent(g.run.scanned);
}

// The rows as the list holds them, each with its check box; the list's order is the file's.
void save(Generator& g) {
  std::vector<GeneratorRow> rows;
  int n = static_cast<int>(SendMessageW(g.list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; i++) {
    GeneratorRow r;
    LVITEMW it = {};
    it.mask = LVIF_PARAM | LVIF_STATE;
    it.iItem = i;
    it.stateMask = LVIS_STATEIMAGEMASK;
    if (!SendMessageW(g.list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it))) break;  // the rows read so far are saved
    // The CRC survives the trip through the signed lParam: the cast back to DWORD gives the same
    // 32 bits.
    r.crc = static_cast<DWORD>(it.lParam);
    r.checked = (it.state & LVIS_STATEIMAGEMASK) != INDEXTOSTATEIMAGEMASK(1);
    r.component = itemText(g.list, i, 2);
    r.folder = itemText(g.list, i, 3);
    rows.push_back(r);
  }
  WString file = TEXT("update_incr.txt");
  WString cur = currentFolder();
  if (!cur.empty()) file = cur + TEXT("\\") + file;
  // Tests whether the file can be written. OPEN_ALWAYS creates a missing file but leaves an
  // existing one's content alone, and the handle must be closed before the real save opens the
  // file.
  HANDLE probe = CreateFileW(file.c_str(), GENERIC_WRITE, 0, NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (probe == INVALID_HANDLE_VALUE) {
    g.ui.box(TEXT("Error opening file ") + file, MB_OKCANCEL | MB_ICONERROR);
    return;
  }
  CloseHandle(probe);
  // scanRoot is passed, not the folder field, which the user may have edited since the scan.
  updateGenerateSave(file, g.scanRoot, rows, g.ui);
  SHELLEXECUTEINFOW sei = {};
  sei.cbSize = sizeof sei;
  sei.hwnd = g.wnd;
  sei.lpVerb = TEXT("open");
  sei.lpFile = file.c_str();
  sei.nShow = SW_SHOWNORMAL;
  ShellExecuteExW(&sei);
}

int CALLBACK browseCallback(HWND h, UINT m, LPARAM lp, LPARAM data) {
  if (m == BFFM_INITIALIZED) {
    WString cur = currentFolder();
    // TRUE says that the last argument is a path string and not an item id list.
    SendMessageW(h, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(cur.c_str()));
    // Centred over the generator's window.
    HWND owner = reinterpret_cast<HWND>(data);
    RECT o, r;
    if (owner && GetWindowRect(owner, &o) && GetWindowRect(h, &r)) {
      // An owner from 100 to 700 and a dialog 300 wide give x = (100 + 700 - 300) / 2 = 250.
      int x = (o.left + o.right - (r.right - r.left)) / 2, y = (o.top + o.bottom - (r.bottom - r.top)) / 2;
      SetWindowPos(h, NULL, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  return 0;
}

void browse(Generator& g) {
  WCHAR name[MAX_PATH];
  BROWSEINFOW bi = {};
  bi.hwndOwner = g.wnd;
  bi.pszDisplayName = name;
  bi.lpszTitle = TEXT("Select folder for which you want to generate the update information");
  bi.ulFlags = BIF_NEWDIALOGSTYLE | BIF_EDITBOX | BIF_STATUSTEXT | BIF_RETURNONLYFSDIRS;
  bi.lpfn = browseCallback;
  bi.lParam = reinterpret_cast<LPARAM>(g.wnd);
  PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&bi);
  if (!pidl) return;
  WCHAR path[MAX_PATH];
  // An item without a file system path leaves the folder field as it was.
  if (SHGetPathFromIDListW(pidl, path)) SetDlgItemTextW(g.wnd, IDC_GEN_ROOT, path);
  // The shell allocated the id list, and the caller has to free it.
  CoTaskMemFree(pidl);
}

INT_PTR CALLBACK aboutProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_INITDIALOG:
      SetDlgItemTextW(h, IDC_ABOUT_BUILD, updateBuildNumber().c_str());
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) EndDialog(h, LOWORD(wp));
      return TRUE;
    default: return FALSE;
  }
}

// This is the window procedure of the dialog's class, not a dialog procedure: results are returned
// directly, and whatever it does not handle must go to DefDlgProcW.
LRESULT CALLBACK generatorProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  Generator* g = gGen;
  switch (m) {
    case WM_INITDIALOG: {
      // layout reads g->wnd, so it is stored before anything else.
      g->wnd = h;
      g->ui.owner = h;
      SendMessageW(h, WM_SETICON, ICON_SMALL,
                   reinterpret_cast<LPARAM>(LoadImageW(instance(), MAKEINTRESOURCEW(IDI_UPDATE), IMAGE_ICON, 16, 16, 0)));
      g->list = GetDlgItem(h, IDC_UPDATE_LIST);
      SendMessageW(g->list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                   LVS_EX_DOUBLEBUFFER | LVS_EX_HEADERDRAGDROP | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
      updateAddColumn(g->list, 0, TEXT("Status"), 90);
      updateAddColumn(g->list, 1, TEXT("crc32"), 90);
      updateAddColumn(g->list, 2, TEXT("Component"), 120);
      updateAddColumn(g->list, 3, TEXT("Path"), 300);
      SetDlgItemTextW(h, IDC_GEN_ROOT, currentFolder().c_str());
      g->status = CreateWindowExW(0, TEXT("msctls_statusbar32"), NULL, WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0, h, NULL,
                                  instance(), NULL);
      layout(*g);
      return TRUE;
    }
    case WM_SIZE:
      // A WM_SIZE can arrive before WM_INITDIALOG has made the status bar.
      if (g && g->status) layout(*g);
      return 0;
    case WM_NOTIFY: {
      NMHDR* nm = reinterpret_cast<NMHDR*>(lp);
      if (nm->idFrom == IDC_UPDATE_LIST && nm->code == static_cast<UINT>(NM_CUSTOMDRAW)) return updateRowColours(lp);
      return 0;
    }
    case WM_COMMAND:
      // BN_CLICKED is 0, so the IDCANCEL that IsDialogMessageW makes of the Escape key passes this
      // test too and closes the window.
      if (!g || HIWORD(wp) != BN_CLICKED) return 0;
      switch (LOWORD(wp)) {
        case IDC_GEN_BROWSE: browse(*g); break;
        case IDC_GEN_GENERATE: generate(*g); break;
        case IDC_GEN_SAVE: save(*g); break;
        case IDC_GEN_ABOUT: DialogBoxParamW(instance(), MAKEINTRESOURCEW(IDD_ABOUT), h, aboutProc, 0); break;
        case IDCANCEL: DestroyWindow(h); break;
      }
      return 0;
    case kMsgScanDone:
      if (g) scanDone(*g);
      return 0;
    case WM_CLOSE: DestroyWindow(h); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefDlgProcW(h, m, wp, lp);
  }
}

}  // namespace

WString updateBuildNumber() {
  // Takes the first run of digits: "$Revision: 1 $" gives "1". A text without digits would give an
  // empty string.
  WString r = kRevision;
  WString n;
  for (WCHAR c : r)
    if (c >= '0' && c <= '9') n.push_back(c);
    else if (!n.empty()) break;
  return n;
}

int updateGeneratorRun(const UpdateRun& run) {
  Generator g;
  g.run = run;
  // Messages already reach generatorProc while the dialog is being created, and it uses gGen for
  // WM_INITDIALOG.
  gGen = &g;
  updateRegisterClass();
  updateSetClassProc(generatorProc);
  HWND h = CreateDialogParamW(instance(), MAKEINTRESOURCEW(IDD_GENERATOR), NULL, NULL, 0);
  if (!h) {
    gGen = nullptr;
    return 1;
  }
  ShowWindow(h, SW_SHOW);
  if (run.shown) SetEvent(run.shown);
  MSG m;
  BOOL got;
  // GetMessageW returns 0 for WM_QUIT and -1 for an error; a bare truth test would loop on the
  // error. The error makes the function return 1.
  while ((got = GetMessageW(&m, NULL, 0, 0)) != 0 && got != -1) {
    if (IsDialogMessageW(h, &m)) continue;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  if (IsWindow(h)) DestroyWindow(h);
  // The window can close during a scan. The thread holds a pointer to g, which lives on this
  // stack, so it must end before the function returns.
  if (g.scan) {
    WaitForSingleObject(g.scan, INFINITE);
    CloseHandle(g.scan);
  }
  gGen = nullptr;
  return got == 0 ? static_cast<int>(m.wParam) : 1;
}
