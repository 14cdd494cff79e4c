// The explorer-style layout of the open and save dialogs (OFN_EXPLORER).
//
// The standard controls: "Look in:" with the folder and the folders above it (cmb2; choosing one
// goes there), a button up a level (ctl1; Backspace in the list does the same), the file view
// (lst2, a "SHELLDLL_DefView" holding a list view whose items are the folder's subfolders and
// the files the filter lets through, each item's text its name), the name (edt1), the filters
// (cmb1), the read-only box (chx1, hidden with OFN_HIDEREADONLY), OK and Cancel.  A double click
// or Enter on a folder goes into it; files selected in the list go into the name edit, several
// quoted ("a" "b") when OFN_ALLOWMULTISELECT lets several be chosen.
//
// A hook (OFN_ENABLEHOOK) or a template (OFN_ENABLETEMPLATE, OFN_ENABLETEMPLATEHANDLE) makes a
// child dialog of the file dialog: the template's controls (an empty dialog for a hook without
// one) placed below the standard controls, the dialog grown to hold them, the hook its dialog
// procedure (WM_INITDIALOG's lParam the record).  The hook is told by WM_NOTIFY (OFNOTIFYA):
// CDN_INITDONE once the dialog is laid out, CDN_FOLDERCHANGE after the list shows a folder (the
// first one too), CDN_SELCHANGE when the list's selection changes, CDN_TYPECHANGE when another
// filter is chosen (nFilterIndex already the new one) and CDN_FILEOK with the answer written into
// the record, when a nonzero answer keeps the dialog open.  It asks by the CDM_ messages.
// OFN_ENABLESIZING lets the dialog be resized: the list grows, the controls below it and the
// child dialog move with the bottom edge, the buttons with the right one.
#include "filedlg_internal.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace w32::cdlg {
namespace {

constexpr char kViewClass[] = "SHELLDLL_DefView";
constexpr int kViewX = 7, kViewY = 24, kViewCx = 266, kViewCy = 94;
// Posted to the dialog: open the item double-clicked (d->clicked), once the list has finished
// with the click.
constexpr UINT kOpenItem = WM_USER + 300;

// The file view: it holds the list view, keeps it filling its area and passes its notifications
// on to the dialog.
LRESULT CALLBACK viewProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SIZE:
      if (HWND l = GetWindow(h, GW_CHILD)) MoveWindow(l, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
      return 0;
    case WM_NOTIFY: return SendMessageA(GetParent(h), WM_NOTIFY, wp, lp);
    case WM_SETFOCUS:
      if (HWND l = GetWindow(h, GW_CHILD)) SetFocus(l);
      return 0;
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcA(h, msg, wp, lp);
  }
}

void registerView() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = viewProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kViewClass;
    RegisterClassExA(&wc);
  });
}

// A template's child dialog without a hook keeps its controls to itself.
INT_PTR CALLBACK plainChild(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

// Item i of the list: its name and kind; false when there is none.
bool itemOf(FileDlg* d, int i, std::string* name, LPARAM* kind) {
  char text[MAX_PATH * 4] = "";
  LVITEMA it{};
  it.mask = LVIF_TEXT | LVIF_PARAM;
  it.iItem = i;
  it.pszText = text;
  it.cchTextMax = sizeof text;
  if (i < 0 || !SendMessageA(d->list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it))) return false;
  *name = text;
  *kind = it.lParam;
  return true;
}

// The files selected go into the name edit; the hook hears of the change.
void selectionChanged(FileDlg* d) {
  std::vector<std::string> files;
  for (int i = -1; (i = static_cast<int>(SendMessageA(d->list, LVM_GETNEXTITEM, static_cast<WPARAM>(i),
                                                      MAKELPARAM(LVNI_SELECTED, 0)))) >= 0;) {
    std::string n;
    LPARAM kind;
    if (itemOf(d, i, &n, &kind) && kind == kFileItem) files.push_back(n);
  }
  if (files.size() == 1) {
    SetDlgItemTextA(d->dlg, edt1, files[0].c_str());
  } else if (files.size() > 1) {
    std::string text;
    for (const std::string& f : files) text += (text.empty() ? "\"" : " \"") + f + "\"";
    SetDlgItemTextA(d->dlg, edt1, text.c_str());
  }
  notifyHook(d, CDN_SELCHANGE);
}

void up(FileDlg* d) {
  if (d->folder != "/") goTo(d, parentFolder(d->folder));
}

// "Look in": the folder and those above it, the root first.
void fillFolders(FileDlg* d) {
  HWND c = GetDlgItem(d->dlg, cmb2);
  std::vector<std::string> chain;
  for (std::string f = d->folder;; f = parentFolder(f)) {
    chain.push_back(f);
    if (f == "/" || parentFolder(f) == f) break;
  }
  std::reverse(chain.begin(), chain.end());
  SendMessageA(c, CB_RESETCONTENT, 0, 0);
  for (const std::string& f : chain) SendMessageA(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
  SendMessageA(c, CB_SETCURSEL, chain.size() - 1, 0);
}

std::string comboText(HWND c, LRESULT i) {
  LRESULT n = SendMessageA(c, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
  if (n < 0) return std::string();
  std::string s(static_cast<size_t>(n) + 1, '\0');
  SendMessageA(c, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<size_t>(n));
  return s;
}

// Copies s into a caller's buffer of size characters; the length needed with the zero.
LRESULT giveText(const std::string& s, WPARAM size, LPARAM buffer) {
  if (buffer && size > 0) {
    size_t k = std::min<size_t>(s.size(), size - 1);
    std::memcpy(reinterpret_cast<char*>(buffer), s.data(), k);
    reinterpret_cast<char*>(buffer)[k] = 0;
  }
  return static_cast<LRESULT>(s.size() + 1);
}

LRESULT askedByHook(FileDlg* d, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case CDM_GETSPEC: return giveText(itemText(d->dlg, edt1), wp, lp);
    case CDM_GETFILEPATH: {
      std::string text = itemText(d->dlg, edt1);
      std::vector<std::string> names = typedNames(text);
      if (names.empty()) return giveText(d->folder, wp, lp);
      if (names.size() == 1) return giveText(joinPath(d->folder, names[0]), wp, lp);
      return giveText(d->folder + (d->folder == "/" ? "" : "/") + text, wp, lp);
    }
    case CDM_GETFOLDERPATH: return giveText(d->folder, wp, lp);
    case CDM_GETFOLDERIDLIST: return -1;  // the layer's shell has no item identifiers
    case CDM_SETCONTROLTEXT: {
      HWND c = GetDlgItem(d->dlg, static_cast<int>(wp) == cmb13 ? edt1 : static_cast<int>(wp));
      if (!c) return FALSE;
      SetWindowTextA(c, lp ? reinterpret_cast<LPCSTR>(lp) : "");
      return TRUE;
    }
    case CDM_HIDECONTROL: {
      HWND c = GetDlgItem(d->dlg, static_cast<int>(wp) == cmb13 ? edt1 : static_cast<int>(wp));
      if (!c) return FALSE;
      ShowWindow(c, SW_HIDE);
      return TRUE;
    }
    case CDM_SETDEFEXT:
      d->defExt = lp ? reinterpret_cast<LPCSTR>(lp) : "";
      return TRUE;
    default: return 0;
  }
}

RECT clientRectOf(HWND c) {
  RECT r;
  GetWindowRect(c, &r);
  MapWindowPoints(nullptr, GetParent(c), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The controls follow the dialog's new client size.
void relayout(FileDlg* d, int cx, int cy) {
  if (d->places.empty()) return;
  int dx = cx - d->base.cx, dy = cy - d->base.cy;
  for (const auto& [c, r0] : d->places) {
    RECT r = r0;
    int id = GetDlgCtrlID(c);
    if (c == d->hook || id == stc2 || id == stc3 || id == chx1) {
      OffsetRect(&r, 0, dy);
    } else if (id == lst2) {
      r.right += dx;
      r.bottom += dy;
    } else if (id == cmb2) {
      r.right += dx;
    } else if (id == ctl1) {
      OffsetRect(&r, dx, 0);
    } else if (id == edt1 || id == cmb1) {
      OffsetRect(&r, 0, dy);
      r.right += dx;
    } else if (id == IDOK || id == IDCANCEL || id == pshHelp) {
      OffsetRect(&r, dx, dy);
    }
    SetWindowPos(c, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  InvalidateRect(d->dlg, nullptr, TRUE);
}

}  // namespace

void explorerTemplate(Template* t, const FileDlg* d) {
  DWORD f = d->ofn->Flags;
  if (f & OFN_ENABLESIZING) t->setStyle(t->style() | WS_THICKFRAME);
  t->add("Static", d->save ? "Save &in:" : "Look &in:", stc4, SS_LEFT, 7, 8, 40, 8);
  t->add("ComboBox", "", cmb2, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 50, 6, 190, 150);
  t->add("Button", "Up", ctl1, BS_PUSHBUTTON | WS_TABSTOP, 245, 5, 28, 14);
  t->add("Static", "File &name:", stc3, SS_LEFT, 7, 126, 50, 8);
  t->add("Edit", "", edt1, ES_AUTOHSCROLL | WS_TABSTOP, 60, 124, 150, 12, WS_EX_CLIENTEDGE);
  t->add("Static", "Files of &type:", stc2, SS_LEFT, 7, 145, 50, 8);
  t->add("ComboBox", "", cmb1, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 60, 143, 150, 80);
  t->add("Button", "Open as &read-only", chx1, BS_AUTOCHECKBOX | WS_TABSTOP, 60, 160, 100, 10);
  t->add("Button", d->save ? "&Save" : "&Open", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 220, 123, 53, 14);
  t->add("Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 220, 142, 53, 14);
}

bool explorerInit(FileDlg* d) {
  HWND dlg = d->dlg;
  OPENFILENAMEA* o = d->ofn;
  if (o->Flags & OFN_HIDEREADONLY) ShowWindow(GetDlgItem(dlg, chx1), SW_HIDE);
  else CheckDlgButton(dlg, chx1, (o->Flags & OFN_READONLY) ? BST_CHECKED : BST_UNCHECKED);

  registerView();
  RECT r = {kViewX, kViewY, kViewX + kViewCx, kViewY + kViewCy};
  MapDialogRect(dlg, &r);
  HINSTANCE self = GetModuleHandleA(nullptr);
  d->view = CreateWindowExA(WS_EX_CONTROLPARENT, kViewClass, "", WS_CHILD | WS_VISIBLE, r.left, r.top,
                            r.right - r.left, r.bottom - r.top, dlg, reinterpret_cast<HMENU>(lst2), self, nullptr);
  if (!d->view) {
    d->error = CDERR_DIALOGFAILURE;
    return false;
  }
  // In the tab order after the button up a level, as it stands on the screen.
  SetWindowPos(d->view, GetDlgItem(dlg, ctl1), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  DWORD ls = WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_LIST | LVS_SHOWSELALWAYS | (d->multi ? 0 : LVS_SINGLESEL);
  d->list = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "", ls, 0, 0, r.right - r.left, r.bottom - r.top, d->view,
                            reinterpret_cast<HMENU>(1), self, nullptr);
  if (!d->list) {
    d->error = CDERR_DIALOGFAILURE;
    return false;
  }
  SendMessageA(d->list, WM_SETFONT, static_cast<WPARAM>(SendMessageA(dlg, WM_GETFONT, 0, 0)), FALSE);

  if (o->Flags & (OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_ENABLETEMPLATEHANDLE)) {
    Template empty("", 0, 0);
    empty.setStyle(DS_SETFONT | DS_3DLOOK | DS_CONTROL | WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
    LPCDLGTEMPLATEA t = d->childTemplate ? d->childTemplate : empty.get();
    HINSTANCE inst = (o->Flags & OFN_ENABLETEMPLATE) ? o->hInstance : self;
    auto proc = (o->Flags & OFN_ENABLEHOOK) ? reinterpret_cast<DLGPROC>(o->lpfnHook) : plainChild;
    HWND child = CreateDialogIndirectParamA(inst, t, dlg, proc, reinterpret_cast<LPARAM>(o));
    if (!child) {
      d->error = CDERR_DIALOGFAILURE;
      return false;
    }
    d->hook = child;
    // Below the standard controls, the dialog grown to hold it.
    RECT client, cr, wr;
    GetClientRect(dlg, &client);
    GetWindowRect(child, &cr);
    int cw = cr.right - cr.left, ch = cr.bottom - cr.top;
    SetWindowPos(child, nullptr, 0, client.bottom, cw, ch, SWP_NOZORDER | SWP_NOACTIVATE);
    GetWindowRect(dlg, &wr);
    int grow = std::max<int>(0, cw - client.right);
    SetWindowPos(dlg, nullptr, 0, 0, wr.right - wr.left + grow, wr.bottom - wr.top + ch,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(child, SW_SHOWNA);
  }
  RECT client, wr;
  GetClientRect(dlg, &client);
  GetWindowRect(dlg, &wr);
  d->base = {client.right, client.bottom};
  d->minTrack = {wr.right - wr.left, wr.bottom - wr.top};
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) d->places.push_back({c, clientRectOf(c)});
  return true;
}

void fillView(FileDlg* d, const std::vector<std::string>& folders, const std::vector<std::string>& files) {
  d->filling = true;
  SendMessageA(d->list, LVM_DELETEALLITEMS, 0, 0);
  int i = 0;
  auto add = [&](const std::string& name, LPARAM kind) {
    LVITEMA it{};
    it.mask = LVIF_TEXT | LVIF_PARAM;
    it.iItem = i++;
    it.pszText = const_cast<char*>(name.c_str());
    it.lParam = kind;
    SendMessageA(d->list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it));
  };
  for (const std::string& n : folders) add(n, kFolderItem);
  for (const std::string& n : files) add(n, kFileItem);
  d->filling = false;
  fillFolders(d);
}

std::string focusedFolder(FileDlg* d) {
  int i = static_cast<int>(SendMessageA(d->list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), MAKELPARAM(LVNI_FOCUSED, 0)));
  if (i < 0 || !(SendMessageA(d->list, LVM_GETITEMSTATE, static_cast<WPARAM>(i), LVIS_SELECTED) & LVIS_SELECTED))
    i = static_cast<int>(SendMessageA(d->list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), MAKELPARAM(LVNI_SELECTED, 0)));
  std::string name;
  LPARAM kind;
  return itemOf(d, i, &name, &kind) && kind == kFolderItem ? name : std::string();
}

LRESULT notifyHook(FileDlg* d, UINT code, LPSTR file) {
  HWND h = d->hook;
  if (!h || !(d->ofn->Flags & OFN_ENABLEHOOK)) return 0;
  OFNOTIFYA n{};
  n.hdr.hwndFrom = d->dlg;
  n.hdr.idFrom = 0;
  n.hdr.code = code;
  n.lpOFN = d->ofn;
  n.pszFile = file;
  SetWindowLongA(h, DWLP_MSGRESULT, 0);
  LRESULT r = SendMessageA(h, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
  if (r || !IsWindow(h)) return r;
  return GetWindowLongA(h, DWLP_MSGRESULT);
}

bool explorerMessage(FileDlg* d, UINT msg, WPARAM wp, LPARAM lp, INT_PTR* result) {
  if (msg >= CDM_FIRST && msg <= CDM_LAST) {
    SetWindowLongA(d->dlg, DWLP_MSGRESULT, static_cast<LONG>(askedByHook(d, msg, wp, lp)));
    *result = TRUE;
    return true;
  }
  switch (msg) {
    case WM_NOTIFY: {
      auto* h = reinterpret_cast<NMHDR*>(lp);
      if (!h || h->hwndFrom != d->list) return false;
      if (h->code == LVN_ITEMCHANGED) {
        auto* nm = reinterpret_cast<NMLISTVIEW*>(lp);
        if (!d->filling && (nm->uChanged & LVIF_STATE) && ((nm->uOldState ^ nm->uNewState) & LVIS_SELECTED))
          selectionChanged(d);
      } else if (h->code == NM_DBLCLK) {
        // The item by its name and kind: the list may change before the message comes.
        if (itemOf(d, reinterpret_cast<NMITEMACTIVATE*>(lp)->iItem, &d->clicked, &d->clickedKind))
          PostMessageA(d->dlg, kOpenItem, 0, 0);
      } else if (h->code == LVN_KEYDOWN) {
        if (reinterpret_cast<NMLVKEYDOWN*>(lp)->wVKey == VK_BACK) up(d);
      }
      *result = FALSE;
      return true;
    }
    case kOpenItem:
      if (!d->clicked.empty()) {
        std::string name = d->clicked;
        d->clicked.clear();
        if (d->clickedKind == kFolderItem) goTo(d, joinPath(d->folder, name));
        else onOk(d);
      }
      *result = TRUE;
      return true;
    case WM_COMMAND:
      if (LOWORD(wp) == ctl1 && HIWORD(wp) == BN_CLICKED) {
        up(d);
      } else if (LOWORD(wp) == cmb2 && HIWORD(wp) == CBN_SELCHANGE) {
        HWND c = GetDlgItem(d->dlg, cmb2);
        std::string to = comboText(c, SendMessageA(c, CB_GETCURSEL, 0, 0));
        if (!to.empty() && to != d->folder && isFolderPath(to)) goTo(d, to);
      } else {
        return false;
      }
      *result = TRUE;
      return true;
    case WM_SIZE:
      relayout(d, LOWORD(lp), HIWORD(lp));
      return false;
    case WM_GETMINMAXINFO:
      if (d->minTrack.cx > 0) {
        auto* mm = reinterpret_cast<MINMAXINFO*>(lp);
        mm->ptMinTrackSize.x = d->minTrack.cx;
        mm->ptMinTrackSize.y = d->minTrack.cy;
      }
      *result = FALSE;
      return true;
    default: return false;
  }
}

}  // namespace w32::cdlg
