// The IDE's open and save dialogs: the fixed filter list, the remembered filter and folder, the
// template with the two open options and the "Add" variant that hides the project's files.
//
// Every dialog is centred on its owner by a CBT hook of the calling thread that lives as long
// as the dialog: each window activated on the thread meanwhile (the dialog, its message boxes)
// is moved so that its centre lies on the owner's.
#include "ide.h"
#include "services.h"

#include <commdlg.h>

#include <cstring>

namespace {

const char kFilters[] =
    "All Files (*.*)\0*.*\0"
    "Zoquel Source Files (*.zq,*.zqq)\0*.zq;*.zqq\0"
    "Zoquel Project Files (*.zqp)\0*.zqp\0"
    "Log Files (*.log)\0*.log\0"
    "DLL Files (*.dll)\0*.dll\0"
    "Installer Scripts (*.nsi)\0*.nsi\0";

const int kOptionsTemplate = 156, kDisableEditing = 1210, kOpenAsBinary = 1211;
const DWORD kOpenAsText = 0x200;  // the editor's open flag of a text view chosen in the dialog

DWORD gFilterIndex = 1;          // the index the last call with filter index 0 left
char gFolder[MAX_PATH] = ".\\";  // the folder of the last choice

// Paths may separate their names with either slash.
bool isSeparator(char c) { return c == '\\' || c == '/'; }

// One dialog being shown: its centring hook (dialogs raised while one is up nest) and the
// options word its template's hook fills.
struct Session {
  HWND owner;
  HHOOK hook;
  DWORD options;
  Session* outer;
};
Session* gSession;

LRESULT CALLBACK centreHook(int code, WPARAM wp, LPARAM lp) {
  Session* s = gSession;
  LRESULT r = CallNextHookEx(s ? s->hook : NULL, code, wp, lp);
  RECT owner, window;
  if (code == HCBT_ACTIVATE && s && s->owner && GetWindowRect(s->owner, &owner) &&
      GetWindowRect((HWND)wp, &window)) {
    int left = (owner.left + owner.right - (window.right - window.left)) / 2;
    int top = (owner.top + owner.bottom - (window.bottom - window.top)) / 2;
    SetWindowPos((HWND)wp, NULL, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return r;
}

// The hook of template 156: when a file is confirmed, the open flags its two boxes choose.
UINT_PTR CALLBACK optionsHook(HWND dlg, UINT msg, WPARAM, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrA(dlg, DWLP_USER, lp);
    return TRUE;
  }
  if (msg == WM_NOTIFY && ((NMHDR*)lp)->code == CDN_FILEOK) {
    OPENFILENAMEA* ofn = (OPENFILENAMEA*)GetWindowLongPtrA(dlg, DWLP_USER);
    if (ofn) {
      DWORD options = IsDlgButtonChecked(dlg, kOpenAsBinary) == BST_CHECKED ? EDI_OPEN_BINARY : kOpenAsText;
      if (IsDlgButtonChecked(dlg, kDisableEditing) == BST_CHECKED) options |= EDI_OPEN_NOEDIT;
      ((Session*)ofn->lCustData)->options = options;
    }
    SetWindowLongPtrA(dlg, DWLP_MSGRESULT, 0);  // the choice is never refused
  }
  return 0;
}

// The dialog's file list: the list view inside its shell view; NULL when there is none.
HWND fileListOf(HWND dialog) {
  HWND view = FindWindowExA(dialog, NULL, "SHELLDLL_DefView", NULL);
  return view ? FindWindowExA(view, NULL, "SysListView32", NULL) : NULL;
}

// Deletes from the list the items whose path in the dialog's current folder is a file of the
// open project.  Walks from the last item to the first and reads the count again at every step,
// so that a deletion (ours or one the list made meanwhile) never skips or repeats an item.
void hideProjectFiles(HWND dialog) {
  HWND list = fileListOf(dialog);
  if (!list || SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) <= 0) return;
  char folder[MAX_PATH];
  LRESULT n = SendMessageA(dialog, CDM_GETFOLDERPATH, MAX_PATH, (LPARAM)folder);
  if (n <= 0 || n > MAX_PATH) return;
  int length = lstrlenA(folder);
  if (length == 0 || !isSeparator(folder[length - 1])) {
    if (length + 1 >= MAX_PATH) return;
    folder[length++] = ideHostSeparator();
    folder[length] = 0;
  }
  for (int i = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) - 1; i >= 0; i--) {
    int count = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    if (i >= count) i = count - 1;
    if (i < 0) break;
    char name[MAX_PATH] = "";
    LVITEMA item;
    std::memset(&item, 0, sizeof item);
    item.iSubItem = 0;
    item.pszText = name;
    item.cchTextMax = MAX_PATH;
    SendMessageA(list, LVM_GETITEMTEXTA, (WPARAM)i, (LPARAM)&item);
    if (!name[0] || length + lstrlenA(name) >= MAX_PATH) continue;
    char path[MAX_PATH];
    lstrcpyA(path, folder);
    lstrcpyA(path + length, name);
    if (projectContainsFile(path)) SendMessageA(list, LVM_DELETEITEM, (WPARAM)i, 0);
  }
}

// The hook of the "Add" variant: OK reads "Add" and the project's files are never offered.
UINT_PTR CALLBACK addHook(HWND dlg, UINT msg, WPARAM, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    SendMessageA(GetParent(dlg), CDM_SETCONTROLTEXT, IDOK, (LPARAM) "Add");
    return TRUE;
  }
  if (msg == WM_NOTIFY && ((NMHDR*)lp)->code == CDN_FOLDERCHANGE) hideProjectFiles(GetParent(dlg));
  return 0;
}

// The capital of a code page 1252 letter; any other byte as it is.
unsigned char capitalOf(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return (unsigned char)(c - 0x20);
  if (c == 0x9A || c == 0x9C || c == 0x9E) return (unsigned char)(c - 0x10);
  return c == 0xFF ? 0x9F : c;
}

// The chosen path in capitals; with several files every NUL-separated string up to the empty one.
void toCapitals(LPSTR file, int size, bool several) {
  for (int at = 0; at < size && file[at]; at++) {
    file[at] = (char)capitalOf((unsigned char)file[at]);
    if (several && at + 1 < size && !file[at + 1]) at++;  // over the NUL to the next name
  }
}

// The folder of the choice: the buffer's first string is the folder itself when several files
// were chosen, else a file's path cut at its last separator; a root's separator stays ("\\x"
// leaves "\\", "D:\\x" leaves "D:\\").
void rememberFolder(const OPENFILENAMEA& ofn, bool several) {
  lstrcpynA(gFolder, ofn.lpstrFile, MAX_PATH);
  bool folderFirst = several && ofn.nFileOffset > 0 && ofn.nFileOffset < ofn.nMaxFile &&
                     ofn.lpstrFile[ofn.nFileOffset - 1] == 0;
  if (folderFirst) return;
  char* cut = NULL;
  for (char* p = gFolder; *p; p++)
    if (isSeparator(*p)) cut = p;
  if (!cut) return;
  if (cut == gFolder || (cut == gFolder + 2 && gFolder[1] == ':')) cut++;
  *cut = 0;
}

}  // namespace

int ideFileDialog(HWND owner, LPSTR file, int size, int filterIndex, LPCSTR title, LPCSTR filter, LPCSTR defExt,
                  DWORD flags, LPCSTR initialDir, DWORD* options) {
  if (!file || size <= 0) return 0;
  Session session = {owner, NULL, 0, gSession};
  gSession = &session;
  session.hook = SetWindowsHookExA(WH_CBT, centreHook, NULL, GetCurrentThreadId());
  if (!(flags & IDE_FD_KEEPNAME)) file[0] = 0;

  OPENFILENAMEA ofn;
  std::memset(&ofn, 0, sizeof ofn);
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.hInstance = gIdeInstance ? gIdeInstance : GetModuleHandleA(NULL);
  ofn.lpstrFilter = filter ? filter : kFilters;
  ofn.nFilterIndex = filterIndex ? (DWORD)filterIndex : gFilterIndex;
  ofn.lpstrFile = file;
  ofn.nMaxFile = (DWORD)size;
  ofn.lpstrInitialDir = initialDir ? initialDir : gFolder;
  ofn.lpstrTitle = title;
  ofn.lpstrDefExt = defExt;
  ofn.lCustData = (LPARAM)&session;
  ofn.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (flags & (IDE_FD_OVERWRITE | IDE_FD_OPEN_ASK)) ofn.Flags |= OFN_OVERWRITEPROMPT;
  if (flags & IDE_FD_MULTIPLE) ofn.Flags |= OFN_ALLOWMULTISELECT;
  if (flags & IDE_FD_ADD) {
    ofn.Flags |= OFN_ENABLEHOOK;
    ofn.lpfnHook = addHook;
  } else if (flags & IDE_FD_OPTIONS) {
    ofn.Flags |= OFN_ENABLEHOOK | OFN_ENABLETEMPLATE;
    ofn.lpfnHook = optionsHook;
    ofn.lpTemplateName = MAKEINTRESOURCEA(kOptionsTemplate);
  }

  BOOL chosen = (flags & (IDE_FD_OPEN | IDE_FD_OPEN_ASK)) ? GetOpenFileNameA(&ofn) : GetSaveFileNameA(&ofn);
  if (chosen) {
    bool several = (flags & IDE_FD_MULTIPLE) != 0;
    if (!filterIndex) gFilterIndex = ofn.nFilterIndex;
    if (options) *options = session.options;
    if (flags & IDE_FD_CAPITALS) toCapitals(file, size, several);
    rememberFolder(ofn, several);
  }
  if (session.hook) UnhookWindowsHookEx(session.hook);
  gSession = session.outer;
  return chosen ? 1 : 0;
}
