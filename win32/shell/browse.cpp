// The folder browser (SHBrowseForFolder) and the item id lists it hands out.
//
// An id list here is one item holding a folder's full path (as every path of the layer: the
// host's absolute path with forward slashes), then the zero cb that ends every list; the empty
// list stands for the desktop, which is the file system's root here (the home folder is reached
// through it).  SHBrowseForFolderA shows a modal dialog: the caller's title, a status line
// (BIF_STATUSTEXT), a tree of the folders below the root, filled as the user opens them, an edit
// box with the selected folder's name (BIF_EDITBOX), and OK and Cancel; with BIF_NEWDIALOGSTYLE
// the dialog can be resized and has "Make New Folder" (unless BIF_NONEWFOLDERBUTTON).  The
// caller's callback hears BFFM_INITIALIZED (it may then send BFFM_SETSELECTION and the other
// BFFM_ messages), BFFM_SELCHANGED with each new selection and BFFM_VALIDATEFAILED for a name
// typed into the edit box that is no folder (BIF_VALIDATE).
#include "shell_internal.h"
#include "comdlg_internal.h"

#include <ole2.h>
#include <shlobj.h>
#include <commctrl.h>
#include <w32/testhooks.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int kTree = 0x3741, kTitle = 0x3742, kStatus = 0x3743, kEdit = 0x3744, kNewFolder = 0x3746;
const char* const kRootPath = "/";

// ---- id lists -------------------------------------------------------------------------------

PIDLIST_ABSOLUTE makeIdList(const std::string& path) {
  size_t item = sizeof(USHORT) + path.size() + 1;
  auto* p = static_cast<BYTE*>(CoTaskMemAlloc(item + sizeof(USHORT)));
  if (!p) return nullptr;
  USHORT cb = static_cast<USHORT>(item);
  std::memcpy(p, &cb, sizeof cb);
  std::memcpy(p + sizeof cb, path.c_str(), path.size() + 1);
  std::memset(p + item, 0, sizeof(USHORT));
  return reinterpret_cast<PIDLIST_ABSOLUTE>(p);
}

// The path an id list names: "/" for the empty list; false for one that is not ours.
bool pathOfIdList(PCIDLIST_ABSOLUTE pidl, std::string* path) {
  if (!pidl) return false;
  USHORT cb;
  std::memcpy(&cb, pidl, sizeof cb);
  if (cb == 0) {
    *path = kRootPath;
    return true;
  }
  if (cb <= sizeof(USHORT)) return false;
  const char* s = reinterpret_cast<const char*>(pidl) + sizeof(USHORT);
  size_t n = cb - sizeof(USHORT);
  if (s[n - 1] != 0) return false;
  *path = std::string(s, std::strlen(s));
  return !path->empty();
}

// ---- paths ----------------------------------------------------------------------------------

std::string joinPath(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string nameOf(const std::string& path) {
  if (path == kRootPath) return path;
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isFolder(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// A path made absolute and without "." / ".." parts or a trailing slash.
std::string normalised(const std::string& path) {
  char full[MAX_PATH];
  DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  if (n == 0 || n >= sizeof full) return std::string();
  std::string s(full, n);
  for (char& c : s)
    if (c == '\\') c = '/';
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// The folders inside a folder (not "." and "..", nor hidden ones), sorted by name.
std::vector<std::string> subfolders(const std::string& folder) {
  std::vector<std::string> out;
  WIN32_FIND_DATAA fd;
  HANDLE f = FindFirstFileA(joinPath(folder, "*").c_str(), &fd);
  if (f == INVALID_HANDLE_VALUE) return out;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || fd.cFileName[0] == '.') continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) continue;
    out.emplace_back(fd.cFileName);
  } while (FindNextFileA(f, &fd));
  FindClose(f);
  std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
    int c = lstrcmpiA(a.c_str(), b.c_str());
    return c != 0 ? c < 0 : a < b;
  });
  return out;
}

// ---- the dialog -----------------------------------------------------------------------------

struct Browser {
  BROWSEINFOA* bi;
  std::string root;
  std::deque<std::string> paths;  // every item's path; an item's lParam points at its entry
  HWND dlg = nullptr;
  HWND tree = nullptr;
  std::string chosen;
  SIZE minSize{};
  bool initialized = false;  // BFFM_INITIALIZED was sent: selections are told from then on
  bool told = false;         // a selection was told
};

std::mutex gOpenLock;
struct Open {
  DWORD tid;
  Browser* b;
};
std::vector<Open> gOpen;

Browser* browserOf(HWND dlg) { return reinterpret_cast<Browser*>(GetWindowLongA(dlg, DWL_USER)); }

int callback(Browser* b, UINT msg, LPARAM lp) {
  return b->bi->lpfn ? b->bi->lpfn(b->dlg, msg, lp, b->bi->lParam) : 0;
}

const std::string* pathOfItem(Browser* b, HTREEITEM item) {
  if (!item) return nullptr;
  TVITEMA it{};
  it.mask = TVIF_PARAM;
  it.hItem = item;
  if (!TreeView_GetItem(b->tree, &it)) return nullptr;
  return reinterpret_cast<const std::string*>(it.lParam);
}

HTREEITEM addItem(Browser* b, HTREEITEM parent, const std::string& path, const std::string& text) {
  b->paths.push_back(path);
  TVINSERTSTRUCTA ins{};
  ins.hParent = parent ? parent : TVI_ROOT;
  ins.hInsertAfter = TVI_LAST;
  ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
  ins.item.pszText = const_cast<char*>(text.c_str());
  ins.item.lParam = reinterpret_cast<LPARAM>(&b->paths.back());
  ins.item.cChildren = 1;  // until it is opened and found empty
  return TreeView_InsertItem(b->tree, &ins);
}

// Fills an item with its subfolders the first time it is opened.
void fill(Browser* b, HTREEITEM item) {
  if (TreeView_GetChild(b->tree, item)) return;
  const std::string* p = pathOfItem(b, item);
  if (!p) return;
  std::string folder = *p;
  std::vector<std::string> names = subfolders(folder);
  for (const std::string& n : names) addItem(b, item, joinPath(folder, n), n);
  if (names.empty()) {
    TVITEMA it{};
    it.mask = TVIF_CHILDREN;
    it.hItem = item;
    it.cChildren = 0;
    TreeView_SetItem(b->tree, &it);
  }
}

HTREEITEM childNamed(Browser* b, HTREEITEM parent, const std::string& name) {
  for (HTREEITEM c = TreeView_GetChild(b->tree, parent); c; c = TreeView_GetNextSibling(b->tree, c)) {
    const std::string* p = pathOfItem(b, c);
    if (p && nameOf(*p) == name) return c;
  }
  return nullptr;
}

// The item of a folder below the root, the tree filled and opened along the way; NULL when the
// folder is not under the root or does not exist.
HTREEITEM itemOfPath(Browser* b, const std::string& path, bool expandLast) {
  std::string full = normalised(path);
  if (full.empty() || !isFolder(full)) return nullptr;
  const std::string& root = b->root;
  if (full != root && full.compare(0, root.size(), root) != 0) return nullptr;
  if (full != root && root != kRootPath && full[root.size()] != '/') return nullptr;
  HTREEITEM item = TreeView_GetRoot(b->tree);
  std::string rest = full.substr(root.size());
  size_t at = 0;
  while (item && at < rest.size()) {
    while (at < rest.size() && rest[at] == '/') at++;
    size_t end = rest.find('/', at);
    if (end == std::string::npos) end = rest.size();
    if (end == at) break;
    fill(b, item);
    TreeView_Expand(b->tree, item, TVE_EXPAND);
    std::string part = rest.substr(at, end - at);
    HTREEITEM child = childNamed(b, item, part);
    if (!child) {
      // A folder the tree leaves out (a hidden one) is shown once it is asked for.
      const std::string* p = pathOfItem(b, item);
      if (p && isFolder(joinPath(*p, part))) child = addItem(b, item, joinPath(*p, part), part);
    }
    item = child;
    at = end;
  }
  if (item && expandLast) {
    fill(b, item);
    TreeView_Expand(b->tree, item, TVE_EXPAND);
  }
  return item;
}

void selectionChanged(Browser* b, HTREEITEM item) {
  const std::string* p = pathOfItem(b, item);
  if (!p) return;
  std::string path = *p;
  if (b->bi->ulFlags & BIF_EDITBOX) SetDlgItemTextA(b->dlg, kEdit, nameOf(path).c_str());
  EnableWindow(GetDlgItem(b->dlg, IDOK), TRUE);
  if (!b->initialized) return;
  b->told = true;
  if (PIDLIST_ABSOLUTE pidl = makeIdList(path)) {
    callback(b, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(pidl));
    CoTaskMemFree(pidl);
  }
}

// The controls in the dialog's client size (dialog pixels of the template's layout).
void layout(Browser* b, int cx, int cy) {
  HWND d = b->dlg;
  RECT u = {7, 7, 0, 0};
  MapDialogRect(d, &u);
  int m = u.left;  // the margin
  RECT bu = {0, 0, 50, 14};
  MapDialogRect(d, &bu);
  int bw = bu.right, bh = bu.bottom;
  int y = m;
  auto put = [&](int id, int x, int top, int w, int h) {
    if (HWND c = GetDlgItem(d, id)) SetWindowPos(c, nullptr, x, top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  };
  RECT tr = {0, 0, 0, 20};
  MapDialogRect(d, &tr);
  put(kTitle, m, y, cx - 2 * m, tr.bottom);
  y += tr.bottom + m / 2;
  if (GetDlgItem(d, kStatus)) {
    RECT sr = {0, 0, 0, 10};
    MapDialogRect(d, &sr);
    put(kStatus, m, y, cx - 2 * m, sr.bottom);
    y += sr.bottom + m / 2;
  }
  int bottom = cy - m - bh;
  int treeBottom = bottom - m;
  if (GetDlgItem(d, kEdit)) {
    treeBottom -= bh + m / 2;
    put(kEdit, m, treeBottom + m / 2, cx - 2 * m, bh);
  }
  put(kTree, m, y, cx - 2 * m, std::max(treeBottom - y, 0));
  put(IDCANCEL, cx - m - bw, bottom, bw, bh);
  put(IDOK, cx - m - bw - m / 2 - bw, bottom, bw, bh);
  put(kNewFolder, m, bottom, bw * 2, bh);
}

// "New Folder", "New Folder (2)", ... in the selected folder: made, shown and selected, its
// name ready to be typed over.
void makeNewFolder(Browser* b) {
  HTREEITEM parent = TreeView_GetSelection(b->tree);
  const std::string* p = pathOfItem(b, parent);
  if (!p) return;
  std::string folder = *p;
  std::string name = "New Folder", path = joinPath(folder, name);
  for (int n = 2; GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES && n < 1000; n++)
    path = joinPath(folder, name = "New Folder (" + std::to_string(n) + ")");
  if (!CreateDirectoryA(path.c_str(), nullptr)) {
    MessageBeep(MB_ICONHAND);
    return;
  }
  fill(b, parent);
  HTREEITEM item = childNamed(b, parent, name);
  if (!item) item = addItem(b, parent, path, name);
  TVITEMA it{};
  it.mask = TVIF_CHILDREN;
  it.hItem = parent;
  it.cChildren = 1;
  TreeView_SetItem(b->tree, &it);
  TreeView_Expand(b->tree, parent, TVE_EXPAND);
  TreeView_SelectItem(b->tree, item);
  SetFocus(b->tree);
  (void)TreeView_EditLabel(b->tree, item);
}

// A renamed folder: moved on the disk, its item keeps the new path.
bool renameFolder(Browser* b, const NMTVDISPINFOA* nm) {
  if (!nm->item.pszText || !*nm->item.pszText || std::strpbrk(nm->item.pszText, "/\\")) return false;
  auto* path = reinterpret_cast<std::string*>(nm->item.lParam);
  HTREEITEM parent = TreeView_GetParent(b->tree, nm->item.hItem);
  const std::string* folder = pathOfItem(b, parent);
  if (!path || !folder) return false;
  std::string to = joinPath(*folder, nm->item.pszText);
  if (to == *path) return true;
  if (!MoveFileA(path->c_str(), to.c_str())) return false;
  *path = to;
  if (TreeView_GetSelection(b->tree) == nm->item.hItem) selectionChanged(b, nm->item.hItem);
  return true;
}

// OK: the selected folder, or the one the edit box names (relative to the selection); a name
// that is no folder goes to the callback with BIF_VALIDATE (non-zero keeps the dialog open, zero
// closes it as cancelled) and is passed over without it.
void onOk(Browser* b) {
  const std::string* sel = pathOfItem(b, TreeView_GetSelection(b->tree));
  std::string path = sel ? *sel : std::string();
  if (b->bi->ulFlags & BIF_EDITBOX) {
    std::string typed = w32::cdlg::itemText(b->dlg, kEdit);
    if (!typed.empty() && typed != nameOf(path)) {
      std::string folder = path.empty() ? b->root : path;
      std::string candidate = normalised(typed[0] == '/' ? typed : joinPath(folder, typed));
      if (!candidate.empty() && isFolder(candidate)) {
        path = candidate;
      } else if (b->bi->ulFlags & BIF_VALIDATE) {
        if (callback(b, BFFM_VALIDATEFAILEDA, reinterpret_cast<LPARAM>(typed.c_str()))) return;
        EndDialog(b->dlg, IDCANCEL);
        return;
      }
    }
  }
  if (path.empty()) return;
  b->chosen = path;
  EndDialog(b->dlg, IDOK);
}

INT_PTR CALLBACK browseProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  Browser* b = msg == WM_INITDIALOG ? reinterpret_cast<Browser*>(lp) : browserOf(dlg);
  if (!b) return FALSE;
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongA(dlg, DWL_USER, lp);
      b->dlg = dlg;
      b->tree = GetDlgItem(dlg, kTree);
      {
        std::lock_guard<std::mutex> g(gOpenLock);
        gOpen.push_back({GetCurrentThreadId(), b});
      }
      SetDlgItemTextA(dlg, kTitle, b->bi->lpszTitle ? b->bi->lpszTitle : "");
      if (b->bi->ulFlags & BIF_EDITBOX) SendDlgItemMessageA(dlg, kEdit, EM_LIMITTEXT, MAX_PATH - 1, 0);
      RECT cr;
      GetClientRect(dlg, &cr);
      RECT wr;
      GetWindowRect(dlg, &wr);
      b->minSize = {wr.right - wr.left, wr.bottom - wr.top};
      layout(b, cr.right, cr.bottom);
      HTREEITEM root = addItem(b, nullptr, b->root, b->root == kRootPath ? b->root : nameOf(b->root));
      fill(b, root);
      TreeView_Expand(b->tree, root, TVE_EXPAND);
      TreeView_SelectItem(b->tree, root);
      if (HWND owner = GetWindow(dlg, GW_OWNER)) {
        RECT orc;
        GetWindowRect(owner, &orc);
        SetWindowPos(dlg, nullptr, orc.left + ((orc.right - orc.left) - b->minSize.cx) / 2,
                     orc.top + ((orc.bottom - orc.top) - b->minSize.cy) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      }
      b->initialized = true;
      callback(b, BFFM_INITIALIZED, 0);
      // The first selection, unless the callback made one.
      if (!b->told) selectionChanged(b, TreeView_GetSelection(b->tree));
      return TRUE;
    }
    case WM_DESTROY: {
      std::lock_guard<std::mutex> g(gOpenLock);
      gOpen.erase(std::remove_if(gOpen.begin(), gOpen.end(), [&](const Open& o) { return o.b == b; }), gOpen.end());
      return FALSE;
    }
    case WM_SIZE:
      layout(b, LOWORD(lp), HIWORD(lp));
      InvalidateRect(dlg, nullptr, TRUE);
      return TRUE;
    case WM_GETMINMAXINFO: {
      auto* mm = reinterpret_cast<MINMAXINFO*>(lp);
      if (b->minSize.cx) mm->ptMinTrackSize = POINT{b->minSize.cx, b->minSize.cy};
      return TRUE;
    }
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMHDR*>(lp);
      if (nm->idFrom != kTree) return FALSE;
      if (nm->code == TVN_ITEMEXPANDINGA) {
        auto* tv = reinterpret_cast<NMTREEVIEWA*>(lp);
        if (tv->action & TVE_EXPAND) fill(b, tv->itemNew.hItem);
        SetWindowLongA(dlg, DWL_MSGRESULT, 0);
        return TRUE;
      }
      if (nm->code == TVN_SELCHANGEDA) {
        selectionChanged(b, reinterpret_cast<NMTREEVIEWA*>(lp)->itemNew.hItem);
        return TRUE;
      }
      if (nm->code == TVN_ENDLABELEDITA) {
        SetWindowLongA(dlg, DWL_MSGRESULT, renameFolder(b, reinterpret_cast<NMTVDISPINFOA*>(lp)));
        return TRUE;
      }
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDOK: onOk(b); return TRUE;
        case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
        case kNewFolder: makeNewFolder(b); return TRUE;
        default: return FALSE;
      }
    case BFFM_SETSTATUSTEXTA:
      SetDlgItemTextA(dlg, kStatus, lp ? reinterpret_cast<LPCSTR>(lp) : "");
      return TRUE;
    case BFFM_ENABLEOK:
      EnableWindow(GetDlgItem(dlg, IDOK), lp != 0);
      return TRUE;
    case BFFM_SETSELECTIONA:
    case BFFM_SETEXPANDED: {
      std::string path;
      if (wp) path = lp ? reinterpret_cast<LPCSTR>(lp) : "";
      else if (!pathOfIdList(reinterpret_cast<PCIDLIST_ABSOLUTE>(lp), &path)) path.clear();
      HTREEITEM item = path.empty() ? nullptr : itemOfPath(b, path, msg == BFFM_SETEXPANDED);
      if (item && msg == BFFM_SETSELECTIONA) {
        TreeView_SelectItem(b->tree, item);
        TreeView_EnsureVisible(b->tree, item);
      }
      SetWindowLongA(dlg, DWL_MSGRESULT, item != nullptr);
      return TRUE;
    }
    case BFFM_SETOKTEXT: {
      // A wide text: the characters of the ANSI code page it has.
      auto* w = reinterpret_cast<LPCWSTR>(lp);
      char text[MAX_PATH] = "";
      if (w) WideCharToMultiByte(CP_ACP, 0, w, -1, text, sizeof text, nullptr, nullptr);
      SetDlgItemTextA(dlg, IDOK, text);
      return TRUE;
    }
    default: return FALSE;
  }
}

}  // namespace

extern "C" {

PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderA(LPBROWSEINFOA bi) {
  if (!bi) return nullptr;
  Browser b;
  b.bi = bi;
  b.root = kRootPath;
  if (bi->pidlRoot) {
    std::string root;
    if (!pathOfIdList(bi->pidlRoot, &root) || (root = normalised(root)).empty() || !isFolder(root)) return nullptr;
    b.root = root;
  }
  bool newStyle = (bi->ulFlags & BIF_NEWDIALOGSTYLE) != 0;
  bool edit = (bi->ulFlags & BIF_EDITBOX) != 0, status = (bi->ulFlags & BIF_STATUSTEXT) != 0;
  int cx = newStyle ? 230 : 212, cy = newStyle ? 240 : 200;
  w32::cdlg::Template t("Browse For Folder", cx, cy);
  if (newStyle) t.setStyle(t.style() | WS_THICKFRAME);
  // Placed in dialog units here; WM_INITDIALOG and WM_SIZE lay them out again in pixels.
  t.add("STATIC", "", kTitle, SS_LEFT | SS_NOPREFIX, 7, 7, cx - 14, 20);
  if (status) t.add("STATIC", "", kStatus, SS_LEFT | SS_NOPREFIX, 7, 30, cx - 14, 10);
  t.add(WC_TREEVIEWA, "", kTree,
        WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS |
            (newStyle ? TVS_EDITLABELS : 0),
        7, 42, cx - 14, cy - 80);
  if (edit) t.add("EDIT", "", kEdit, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 7, cy - 40, cx - 14, 14);
  if (newStyle && !(bi->ulFlags & BIF_NONEWFOLDERBUTTON))
    t.add("BUTTON", "&Make New Folder", kNewFolder, BS_PUSHBUTTON | WS_TABSTOP, 7, cy - 21, 80, 14);
  t.add("BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, cx - 114, cy - 21, 50, 14);
  t.add("BUTTON", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, cx - 57, cy - 21, 50, 14);
  if (w32::cdlg::runDialog(t, bi->hwndOwner, browseProc, &b) != IDOK || b.chosen.empty()) return nullptr;
  if (bi->pszDisplayName) lstrcpynA(bi->pszDisplayName, nameOf(b.chosen).c_str(), MAX_PATH);
  return makeIdList(b.chosen);
}

BOOL WINAPI SHGetPathFromIDListA(PCIDLIST_ABSOLUTE pidl, LPSTR path) {
  if (!path) return FALSE;
  path[0] = 0;
  std::string p;
  if (!pathOfIdList(pidl, &p) || p.size() >= MAX_PATH) return FALSE;
  std::memcpy(path, p.c_str(), p.size() + 1);
  return TRUE;
}

// The desktop (the file system's root here) and every folder SHGetFolderPathA knows, when it
// exists.
HRESULT WINAPI SHGetSpecialFolderLocation(HWND hwnd, int csidl, PIDLIST_ABSOLUTE* pidl) {
  if (!pidl) return E_INVALIDARG;
  *pidl = nullptr;
  char path[MAX_PATH];
  if (csidl == CSIDL_DESKTOP) {
    lstrcpynA(path, kRootPath, sizeof path);
  } else {
    HRESULT hr = SHGetFolderPathA(hwnd, csidl, nullptr, 0, path);
    if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
  }
  *pidl = makeIdList(path);
  return *pidl ? S_OK : E_FAIL;
}

void WINAPI ILFree(PIDLIST_ABSOLUTE pidl) { CoTaskMemFree(pidl); }

BOOL w32GetFolderBrowser(DWORD tid, W32FolderBrowser* browser) {
  std::lock_guard<std::mutex> g(gOpenLock);
  for (auto it = gOpen.rbegin(); it != gOpen.rend(); ++it) {
    if (tid && it->tid != tid) continue;
    if (browser) {
      browser->hDlg = it->b->dlg;
      browser->hTree = it->b->tree;
      browser->hEdit = GetDlgItem(it->b->dlg, kEdit);
      browser->hStatus = GetDlgItem(it->b->dlg, kStatus);
    }
    return TRUE;
  }
  return FALSE;
}

}  // extern "C"
