// The dialogs of the file tabs: a file changed outside the editor (213) and the Windows dialog
// (121) that lists the open files.
#include "ide.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

const int kModifiedIcon = 1000, kModifiedPath = 1001, kModifiedAlways = 1002;

// Lives on the stack of filesAskModified for one run of the dialog. The path goes in and the
// checkbox state comes out. The bold font belongs to modifiedProc, from WM_INITDIALOG until
// WM_DESTROY.
struct ModifiedAsk {
  LPCSTR path;
  int always;
  HFONT bold;
};

ModifiedAsk* gAsk;  // the dialog is modal: one at a time

INT_PTR CALLBACK modifiedProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  ModifiedAsk* ask = gAsk;
  switch (message) {
    case WM_INITDIALOG: {
      ask = gAsk = (ModifiedAsk*)lParam;
      SendDlgItemMessageA(dialog, kModifiedIcon, STM_SETICON, (WPARAM)LoadIconA(NULL, IDI_QUESTION), 0);
      HWND path = GetDlgItem(dialog, kModifiedPath);
      LOGFONTA lf;
      HFONT font = (HFONT)SendMessageA(dialog, WM_GETFONT, 0, 0);
      // The bold font is a copy of the dialog's own font with another weight. When WM_GETFONT
      // returns null, the path stays in the normal font.
      if (path && font && GetObjectA(font, sizeof lf, &lf)) {
        lf.lfWeight = FW_BOLD;
        ask->bold = CreateFontIndirectA(&lf);
        // WM_SETFONT does not hand over ownership, so the handle is kept for WM_DESTROY to delete.
        if (ask->bold) SendMessageA(path, WM_SETFONT, (WPARAM)ask->bold, 0);
      }
      SetWindowTextA(path, ask->path);
      HelpCenterWindow(dialog, GetParent(dialog));
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        // The box is read before EndDialog, while the control still exists. The answer may be
        // Cancel here, so the caller must look at the result before it uses this value.
        if (ask) ask->always = IsDlgButtonChecked(dialog, kModifiedAlways) == BST_CHECKED;
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      break;
    case WM_DESTROY:
      if (ask && ask->bold) {
        DeleteObject(ask->bold);
        ask->bold = NULL;
      }
      break;
  }
  return FALSE;
}

}  // namespace

// Any result but IDOK, including the -1 of a dialog that could not be created, becomes IDCANCEL.
// ideReloadChangedFiles then keeps the editor's text and records the file's present time and mode.
int filesAskModified(LPCSTR path, int* always) {
  ModifiedAsk ask = {path, 0, NULL};
  // Put back after the dialog, so that gAsk never keeps pointing at this function's dead stack
  // frame.
  ModifiedAsk* outer = gAsk;
  INT_PTR r = DialogBoxParamA(gIdeInstance, MAKEINTRESOURCEA(213), gIdeMainWindow, modifiedProc, (LPARAM)&ask);
  gAsk = outer;
  if (always) *always = ask.always;
  return r == IDOK ? IDOK : IDCANCEL;
}

// ---- the Windows dialog ----------------------------------------------------------------------------
HWND ghwndWindowsDialog;

// Posts instead of sending, so a build thread does not wait for the main thread. The document
// travels as a bare pointer, which windowsProc just compares with the rows' values and does not
// dereference.
void ideOnFileLockedIde(EdiDoc* doc, int locked) {
  // Read once: the dialog belongs to the main thread, the compile may run on a build thread.
  HWND dialog = (HWND)InterlockedCompareExchangePointer((PVOID volatile*)&ghwndWindowsDialog, NULL, NULL);
  if (dialog && doc) PostMessageA(dialog, locked ? WM_IDE_FILELOCKED : WM_IDE_FILEUNLOCKED, 0, (LPARAM)doc);
}

namespace {

const int kList = 1100, kActivate = 1101, kSave = 1102, kClose = 1103, kCloseAll = 1104;
// The buttons that layout keeps at the right edge. IDOK also follows the bottom edge, while the
// others keep their height.
const int kButtons[] = {kActivate, kSave, kClose, kCloseAll, IDOK};
const int kIconNormal = 0, kIconChanged = 1, kIconLocked = 2;  // in the list's image list

struct WindowsDialog {
  HWND dialog = NULL, list = NULL, grip = NULL;
  HIMAGELIST images = NULL;
  int direction = 0;      // of the last sort: 1 ascending, -1 descending, 0 none yet
  int buttonRight = 0;    // the buttons' distance to the right edge
  int listRight = 0;      // the list's distance to the right edge
  int listBottom = 0;     // and to the bottom
  bool ending = false;
};
WindowsDialog* gWin;  // modal: one at a time

// Returns a pointer into the path, not a copy, so it is valid as long as the path is.
// "C:\src\a.zq" gives "a.zq", and a path without a separator gives the whole string.
LPCSTR nameOf(LPCSTR path) {
  LPCSTR name = path;
  for (LPCSTR p = path; *p; p++)
    if (*p == '\\' || *p == '/') name = p + 1;
  return name;
}

// Keeps the last separator: "C:\src\a.zq" gives "C:\src\", and a bare name such as "UNTITLED_1"
// gives an empty string.
std::string folderOf(LPCSTR path) { return std::string(path, (size_t)(nameOf(path) - path)); }

int iconOf(EdiDoc* doc) {
  // The lock is tested first, so a file that is both locked and changed shows the locked icon.
  if (EdiIsFileLocked(doc)) return kIconLocked;
  return EdiIsFileChanged(doc) ? kIconChanged : kIconNormal;
}

EdiDoc* rowDocument(HWND list, int row) {
  LVITEMA item;
  std::memset(&item, 0, sizeof item);
  item.mask = LVIF_PARAM;
  item.iItem = row;
  return ListView_GetItem(list, &item) ? (EdiDoc*)item.lParam : nullptr;
}

// Sorting and deleting move the rows, so a document is found by its stored pointer and not by its
// tab index. The result is -1 when it has no row.
int rowOf(HWND list, EdiDoc* doc) {
  LVFINDINFOA find;
  std::memset(&find, 0, sizeof find);
  find.flags = LVFI_PARAM;
  find.lParam = (LPARAM)doc;
  return ListView_FindItem(list, -1, &find);
}

void setRowIcon(HWND list, int row, int icon) {
  // A posted lock message can arrive after the document's row has been deleted; rowOf then gives
  // -1.
  if (row < 0) return;
  LVITEMA item;
  std::memset(&item, 0, sizeof item);
  item.mask = LVIF_IMAGE;
  item.iItem = row;
  item.iImage = icon;
  ListView_SetItem(list, &item);
}

// The selected rows' documents, top down.
std::vector<EdiDoc*> selectedDocuments(HWND list) {
  // The result is a separate vector, so callers can delete rows while they walk through it.
  std::vector<EdiDoc*> out;
  for (int row = ListView_GetNextItem(list, -1, LVNI_SELECTED); row >= 0;
       row = ListView_GetNextItem(list, row, LVNI_SELECTED))
    if (EdiDoc* d = rowDocument(list, row)) out.push_back(d);
  return out;
}

void updateButtons(WindowsDialog* w) {
  UINT selected = ListView_GetSelectedCount(w->list);
  EnableWindow(GetDlgItem(w->dialog, kActivate), selected == 1);
  EnableWindow(GetDlgItem(w->dialog, kSave), selected > 0);
  EnableWindow(GetDlgItem(w->dialog, kClose), selected > 0);
  EnableWindow(GetDlgItem(w->dialog, kCloseAll), ListView_GetItemCount(w->list) > 0);
}

void fillList(WindowsDialog* w) {
  ListView_DeleteAllItems(w->list);
  for (int i = 0; i < ideEditorCount(); i++) {
    EdiDoc* doc = ideEditorAt(i);
    LVITEMA item;
    std::memset(&item, 0, sizeof item);
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    item.iItem = i;
    item.pszText = (LPSTR)nameOf(doc->fileName);
    item.iImage = iconOf(doc);
    item.lParam = (LPARAM)doc;
    // The list copies the texts, so the folder string may end with each turn. The path is set at
    // the row that the insertion returned, which need not be i.
    int row = ListView_InsertItem(w->list, &item);
    std::string folder = folderOf(doc->fileName);
    ListView_SetItemText(w->list, row, 1, (LPSTR)folder.c_str());
  }
  if (ListView_GetSelectedCount(w->list) == 0) {
    int row = rowOf(w->list, ideGetActiveEditor());
    if (row >= 0) ListView_SetItemState(w->list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  updateButtons(w);
}

// Sorting: by the clicked column's text without regard to case; equal paths by the file names.
struct SortBy {
  int column;
  int direction;
};

// The list passes the rows' stored document pointers, so each row's document must still be open.
// In the path column the direction turns just the folder comparison: with -1, "C:\b\" comes before
// "C:\a\", but x.zq still comes before y.zq within one folder.
int CALLBACK compareRows(LPARAM a, LPARAM b, LPARAM how) {
  const SortBy* s = (const SortBy*)how;
  EdiDoc* da = (EdiDoc*)a;
  EdiDoc* db = (EdiDoc*)b;
  int r;
  if (s->column == 1) {
    r = lstrcmpiA(folderOf(da->fileName).c_str(), folderOf(db->fileName).c_str()) * s->direction;
    if (r == 0) r = lstrcmpiA(nameOf(da->fileName), nameOf(db->fileName));
  } else {
    r = lstrcmpiA(nameOf(da->fileName), nameOf(db->fileName)) * s->direction;
  }
  return r;
}

void sortByColumn(WindowsDialog* w, int column) {
  // One direction serves both columns: 0 becomes 1, then -1, then 1 again. A first click on File
  // sorts ascending, and a click on Path after it sorts descending.
  w->direction = w->direction == 1 ? -1 : 1;
  SortBy how = {column, w->direction};
  ListView_SortItems(w->list, &compareRows, (LPARAM)&how);
}

// Places the controls from the distances that rememberLayout took. With a client width of 600, a
// buttonRight of 10 and a button 80 wide, the left edge is 510. Screen rectangles are mapped first
// because SetWindowPos takes client coordinates for child windows.
void layout(WindowsDialog* w) {
  RECT c;
  GetClientRect(w->dialog, &c);
  for (int id : kButtons) {
    HWND b = GetDlgItem(w->dialog, id);
    RECT r;
    GetWindowRect(b, &r);
    MapWindowPoints(NULL, w->dialog, (POINT*)&r, 2);
    // OK ends level with the list's bottom: a client height of 400, a listBottom of 10 and a
    // button height of 24 give a top of 366.
    int top = id == IDOK ? c.bottom - w->listBottom - (r.bottom - r.top) : r.top;
    SetWindowPos(b, NULL, c.right - w->buttonRight - (r.right - r.left), top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  RECT l;
  GetWindowRect(w->list, &l);
  MapWindowPoints(NULL, w->dialog, (POINT*)&l, 2);
  SetWindowPos(w->list, NULL, 0, 0, c.right - w->listRight - l.left, c.bottom - w->listBottom - l.top,
               SWP_NOMOVE | SWP_NOZORDER);
  if (w->grip) SetWindowPos(w->grip, NULL, c.right - 16, c.bottom - 16, 16, 16, SWP_NOZORDER);
}

// Must run while the controls still have their places from the dialog template, so before the
// first layout. The Activate button's right edge stands for the whole column.
void rememberLayout(WindowsDialog* w) {
  RECT c, b, l;
  GetClientRect(w->dialog, &c);
  GetWindowRect(GetDlgItem(w->dialog, kActivate), &b);
  MapWindowPoints(NULL, w->dialog, (POINT*)&b, 2);
  GetWindowRect(w->list, &l);
  MapWindowPoints(NULL, w->dialog, (POINT*)&l, 2);
  w->buttonRight = c.right - b.right;
  w->listRight = c.right - l.right;
  w->listBottom = c.bottom - l.bottom;
}

void endDialog(WindowsDialog* w, int result) {
  // EndDialog does not destroy the window at once, so a second request may still come in; the flag
  // keeps the first result. The rectangle is stored while the window exists.
  if (w->ending) return;
  w->ending = true;
  ideDialogStoreRect(w->dialog, "More");
  EndDialog(w->dialog, result);
}

void activateSelected(WindowsDialog* w) {
  std::vector<EdiDoc*> docs = selectedDocuments(w->list);
  if (docs.size() == 1) ideActivateEditor(docs[0]);
}

void saveSelected(WindowsDialog* w) {
  bool changed = false;
  for (EdiDoc* d : selectedDocuments(w->list)) {
    // Noted before the save, so that the icons are refreshed even when a failed save ends the
    // loop.
    if (EdiIsFileChanged(d)) changed = true;
    if (!ideSaveFile(d)) break;
  }
  if (changed)
    for (int row = 0; row < ListView_GetItemCount(w->list); row++)
      if (EdiDoc* d = rowDocument(w->list, row)) setRowIcon(w->list, row, iconOf(d));
}

// A refused close leaves that row in place and the loop goes on with the next document. After a
// successful close the pointer is dead and serves just as the value to search for, so nothing here
// may read through it.
void closeDocuments(WindowsDialog* w, const std::vector<EdiDoc*>& docs) {
  for (EdiDoc* d : docs) {
    if (ideCloseEditor(d, 1)) ListView_DeleteItem(w->list, rowOf(w->list, d));
  }
  updateButtons(w);
}

std::vector<EdiDoc*> allDocuments(HWND list) {
  std::vector<EdiDoc*> out;
  for (int row = 0; row < ListView_GetItemCount(list); row++)
    if (EdiDoc* d = rowDocument(list, row)) out.push_back(d);
  return out;
}

INT_PTR CALLBACK windowsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowsDialog* w = gWin;
  switch (message) {
    case WM_INITDIALOG: {
      w = gWin = (WindowsDialog*)lParam;
      w->dialog = dialog;
      // Published before fillList reads the lock states: a change before this point is seen there,
      // and a later one arrives as a posted message.
      ghwndWindowsDialog = dialog;
      w->list = GetDlgItem(dialog, kList);
      ListView_SetExtendedListViewStyle(w->list, LVS_EX_FULLROWSELECT | LVS_EX_TWOCLICKACTIVATE | LVS_EX_HEADERDRAGDROP);
      w->images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 3, 0);
      if (w->images) {
        // The loading order sets the indexes, so it must match kIconNormal, kIconChanged and
        // kIconLocked.
        for (int icon : {160, 179, 178}) ImageList_AddIcon(w->images, LoadIconA(gIdeInstance, MAKEINTRESOURCEA(icon)));
        ListView_SetImageList(w->list, w->images, LVSIL_SMALL);
      }
      LVCOLUMNA col;
      std::memset(&col, 0, sizeof col);
      col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
      col.pszText = (LPSTR) "File";
      col.cx = 180;
      ListView_InsertColumn(w->list, 0, &col);
      col.pszText = (LPSTR) "Path";
      col.cx = 340;
      col.iSubItem = 1;
      ListView_InsertColumn(w->list, 1, &col);
      // Measured before ideDialogPlace, which may resize the dialog and so bring WM_SIZE into
      // layout; the distances must be known by then.
      rememberLayout(w);
      w->grip = ideCreateSizeGrip(dialog);
      ideDialogPlace(dialog, "More");
      layout(w);
      fillList(w);
      SetFocus(w->list);
      // FALSE because the focus has been set here; TRUE would let the dialog manager choose the
      // control itself.
      return FALSE;
    }
    case WM_SIZE:
      // A size message can come before WM_INITDIALOG, when there is no state or list yet.
      if (w && w->list) layout(w);
      return TRUE;
    case WM_NOTIFY: {
      NMHDR* h = (NMHDR*)lParam;
      if (!w || h->hwndFrom != w->list) break;
      if (h->code == LVN_ITEMCHANGED) {
        updateButtons(w);
      } else if (h->code == LVN_COLUMNCLICK) {
        sortByColumn(w, ((NMLISTVIEW*)lParam)->iSubItem);
      } else if (h->code == NM_DBLCLK && ((NMITEMACTIVATE*)lParam)->iItem >= 0) {
        // A double-click on the empty area carries item -1 and does not get here.
        activateSelected(w);
        endDialog(w, IDOK);
      }
      return TRUE;
    }
    case WM_IDE_FILELOCKED:
    case WM_IDE_FILEUNLOCKED:
      if (w) setRowIcon(w->list, rowOf(w->list, (EdiDoc*)lParam), message == WM_IDE_FILELOCKED ? kIconLocked : kIconNormal);
      return TRUE;
    case WM_COMMAND:
      if (!w) break;
      switch (LOWORD(wParam)) {
        case kActivate:
          activateSelected(w);
          return TRUE;
        case kSave:
          saveSelected(w);
          return TRUE;
        case kClose:
          closeDocuments(w, selectedDocuments(w->list));
          return TRUE;
        case kCloseAll:
          closeDocuments(w, allDocuments(w->list));
          // If the user refused a close, rows remain and the dialog stays open with them.
          if (ListView_GetItemCount(w->list) == 0) endDialog(w, IDOK);
          return TRUE;
        case IDOK:
        case IDCANCEL:
          endDialog(w, LOWORD(wParam));
          return TRUE;
      }
      break;
    case WM_DESTROY:
      if (w && w->images) {
        ImageList_Destroy(w->images);
        w->images = NULL;
      }
      break;
  }
  return FALSE;
}

}  // namespace

// The state lives on this stack frame, which outlasts the modal dialog. Both globals are put back
// afterwards, so ideOnFileLockedIde stops posting to the destroyed window. Returns 1 for OK, a
// double-clicked row or a complete Close All, and 0 for Cancel or a dialog that could not be
// created.
int ideWindowsDialog(void) {
  WindowsDialog w;
  WindowsDialog* outer = gWin;
  HWND outerWindow = ghwndWindowsDialog;
  INT_PTR r = DialogBoxParamA(gIdeInstance, MAKEINTRESOURCEA(121), gIdeMainWindow, windowsProc, (LPARAM)&w);
  gWin = outer;
  ghwndWindowsDialog = outerWindow;
  return r == IDOK ? 1 : 0;
}
