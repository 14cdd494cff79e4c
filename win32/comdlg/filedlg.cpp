// The open and save dialogs: the current folder's name, a list of its folders and of its files
// the chosen filter lets through, the file-name edit, the filter combo, OK and Cancel.  Two
// layouts: the older one here (a list box, ".." first to go up) and, with OFN_EXPLORER, the
// explorer-style one of fileview.cpp (a file view, a hook and a template of the caller's).
//
// OK (or Enter) takes the edit's text: a folder goes into that folder, a name with '*' or '?'
// becomes the list's filter, anything else is the file, relative to the folder shown.  A name
// without an extension gets the default one.  The checks the flags ask for (the folder must
// exist, the file must exist, replacing a file is confirmed) keep the dialog open with a message.
// The full name goes back with nFileOffset and nFileExtension; a buffer too small for it gives
// FNERR_BUFFERTOOSMALL with the size needed in its first two bytes.  With OFN_ALLOWMULTISELECT
// in the explorer layout several quoted names ("a" "b") come back as the folder and the names,
// each closed by a zero, the last by two (nFileOffset: the first name's).  The process's current
// folder becomes the file's folder unless OFN_NOCHANGEDIR is set; browsing never changes it.
//
// Not offered: hooks and custom templates in the older layout (CDERR_NOHOOK, CDERR_NOTEMPLATE),
// several files at once there (OFN_ALLOWMULTISELECT gives one name) and its read-only box
// (always hidden).
#include "filedlg_internal.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include <mutex>

#include <w32/testhooks.h>

namespace w32::cdlg {
namespace {

// The older layout's controls.
constexpr int kFolder = 1091, kList = 1120, kName = edt1, kType = cmb1, kNameLabel = 1090, kTypeLabel = 1089,
              kFolderLabel = 1093;

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// '*' any run, '?' any one character, without regard to case; "*.*" matches any name.
bool wildMatch(const char* p, const char* s) {
  if (std::strcmp(p, "*.*") == 0) return true;
  const char *starP = nullptr, *starS = nullptr;
  while (*s) {
    if (*p == '*') {
      starP = p++;
      starS = s;
    } else if (*p == '?' || std::tolower(static_cast<unsigned char>(*p)) == std::tolower(static_cast<unsigned char>(*s))) {
      p++;
      s++;
    } else if (starP) {
      p = starP + 1;
      s = ++starS;
    } else {
      return false;
    }
  }
  while (*p == '*') p++;
  return *p == 0;
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::vector<std::string> splitPatterns(const std::string& s) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at <= s.size()) {
    size_t end = s.find(';', at);
    if (end == std::string::npos) end = s.size();
    std::string p = trimmed(s.substr(at, end - at));
    if (!p.empty()) out.push_back(p);
    at = end + 1;
  }
  return out;
}

// "label\0patterns\0...\0\0".
std::vector<Filter> parseFilters(const char* f) {
  std::vector<Filter> out;
  while (f && *f) {
    Filter x;
    x.label = f;
    f += std::strlen(f) + 1;
    if (!*f) break;
    x.patterns = splitPatterns(f);
    f += std::strlen(f) + 1;
    out.push_back(x);
  }
  return out;
}

bool isSep(char c) { return c == '/' || c == '\\'; }

bool isAbsolute(const std::string& s) {
  return (!s.empty() && isSep(s[0])) || (s.size() >= 2 && s[1] == ':' && std::isalpha(static_cast<unsigned char>(s[0])));
}

std::string fullPath(const std::string& s) {
  char buf[MAX_PATH * 4];
  DWORD n = GetFullPathNameA(s.c_str(), sizeof buf, buf, nullptr);
  if (n == 0 || n >= sizeof buf) return s;
  std::string r(buf, n);
  while (r.size() > 1 && isSep(r.back())) r.pop_back();
  return r;
}

DWORD attributesOf(const std::string& path) { return GetFileAttributesA(path.c_str()); }
bool exists(const std::string& path) { return attributesOf(path) != INVALID_FILE_ATTRIBUTES; }

size_t nameStart(const std::string& path) {
  size_t i = path.find_last_of("/\\");
  return i == std::string::npos ? 0 : i + 1;
}

const std::vector<std::string>* currentPatterns(FileDlg* d, std::vector<std::string>* typed) {
  if (!d->typedFilter.empty()) {
    *typed = splitPatterns(d->typedFilter);
    return typed;
  }
  LRESULT i = SendDlgItemMessageA(d->dlg, kType, CB_GETCURSEL, 0, 0);
  if (i < 0 || i >= static_cast<LRESULT>(d->filters.size())) return nullptr;
  return &d->filters[static_cast<size_t>(i)].patterns;
}

void fillList(FileDlg* d) {
  std::vector<std::string> folders, files;
  listFolder(d, &folders, &files);
  if (d->explorer) {
    fillView(d, folders, files);
    return;
  }
  HWND list = GetDlgItem(d->dlg, kList);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  SetDlgItemTextA(d->dlg, kFolder, d->folder.c_str());
  auto add = [&](const std::string& text, LPARAM kind) {
    LRESULT i = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (i >= 0) SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(i), kind);
  };
  if (d->folder != "/") add("[..]", kFolderItem);
  for (const std::string& n : folders) add("[" + n + "]", kFolderItem);
  for (const std::string& n : files) add(n, kFileItem);
}

// The name an item of the older layout's list stands for ("..", a folder's or a file's name).
std::string itemName(HWND dlg, int i, bool* folder) {
  HWND list = GetDlgItem(dlg, kList);
  LRESULT n = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
  if (n < 0) return std::string();
  std::string s(static_cast<size_t>(n) + 1, '\0');
  SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<size_t>(n));
  *folder = SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0) == kFolderItem;
  if (*folder && s.size() >= 2) s = s.substr(1, s.size() - 2);
  return s;
}

void enterFolder(FileDlg* d, const std::string& name) {
  goTo(d, name == ".." ? parentFolder(d->folder) : joinPath(d->folder, name));
}

void message(FileDlg* d, const std::string& text) {
  const char* title = d->ofn->lpstrTitle ? d->ofn->lpstrTitle : d->save ? "Save As" : "Open";
  MessageBoxA(d->dlg, text.c_str(), title, MB_OK | MB_ICONWARNING);
}

// A typed name as the file it stands for, after the checks the flags ask for; false (a message
// shown) when it is refused.
bool checkedPath(FileDlg* d, const std::string& typed, std::string* out) {
  OPENFILENAMEA* o = d->ofn;
  std::string path = joinPath(d->folder, typed);
  size_t off = nameStart(path);
  if (!d->defExt.empty() && path.find('.', off) == std::string::npos && !exists(path)) path += "." + d->defExt;
  std::string name = path.substr(off);
  if (name.find_first_of("<>|\":") != std::string::npos || name.empty() || isFolderPath(path)) {
    message(d, name + "\nThe file name is not valid.");
    return false;
  }
  if ((o->Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !isFolderPath(parentFolder(path))) {
    message(d, parentFolder(path) + "\nThe folder does not exist.\nCheck the name and try again.");
    return false;
  }
  if (!d->save && (o->Flags & OFN_FILEMUSTEXIST) && !exists(path)) {
    message(d, path + "\nFile not found.\nCheck the file name and try again.");
    return false;
  }
  if (d->save && (o->Flags & OFN_OVERWRITEPROMPT) && exists(path)) {
    std::string q = path + " already exists.\nDo you want to replace it?";
    const char* title = o->lpstrTitle ? o->lpstrTitle : "Save As";
    if (MessageBoxA(d->dlg, q.c_str(), title, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) return false;
  }
  *out = path;
  return true;
}

// Writes the answer (its closing zeros included) into the record with the offsets; false (and
// the error set) when it does not fit.
bool store(FileDlg* d, const std::string& answer, size_t offset, size_t extension, const std::string* title) {
  OPENFILENAMEA* o = d->ofn;
  if (answer.size() > o->nMaxFile) {
    if (o->nMaxFile >= 2) {
      WORD need = static_cast<WORD>(std::min<size_t>(answer.size(), 0xFFFF));
      std::memcpy(o->lpstrFile, &need, sizeof need);
    }
    setError(FNERR_BUFFERTOOSMALL);
    return false;
  }
  std::memcpy(o->lpstrFile, answer.data(), answer.size());
  o->nFileOffset = static_cast<WORD>(offset);
  o->nFileExtension = static_cast<WORD>(extension);
  if (title && o->lpstrFileTitle && o->nMaxFileTitle) {
    size_t k = std::min<size_t>(title->size(), o->nMaxFileTitle - 1);
    std::memcpy(o->lpstrFileTitle, title->data(), k);
    o->lpstrFileTitle[k] = 0;
  }
  o->Flags &= ~(OFN_READONLY | OFN_EXTENSIONDIFFERENT);
  HWND readOnly = d->explorer ? GetDlgItem(d->dlg, chx1) : nullptr;
  if (readOnly && IsWindowVisible(readOnly) && IsDlgButtonChecked(d->dlg, chx1) == BST_CHECKED) o->Flags |= OFN_READONLY;
  return true;
}

// One file: the full name, nFileExtension the offset of its extension (no extension: of the
// closing zero; a name ending in '.': 0).
bool storeOne(FileDlg* d, const std::string& path) {
  size_t off = nameStart(path);
  size_t dot = path.find_last_of('.');
  size_t ext = dot == std::string::npos || dot < off ? path.size() : dot + 1 == path.size() ? 0 : dot + 1;
  std::string title = path.substr(off);
  if (!store(d, path + '\0', off, ext, &title)) return false;
  if (!d->defExt.empty() && lstrcmpiA(path.c_str() + ext, d->defExt.c_str()) != 0)
    d->ofn->Flags |= OFN_EXTENSIONDIFFERENT;
  return true;
}

// Several files of one folder: the folder, then each name, each closed by a zero and the last by
// two; nFileOffset is the first name's, nFileExtension 0.
bool storeSeveral(FileDlg* d, const std::string& folder, const std::vector<std::string>& paths) {
  std::string answer = folder + '\0';
  for (const std::string& p : paths) answer += p.substr(nameStart(p)) + '\0';
  answer += '\0';
  return store(d, answer, folder.size() + 1, 0, nullptr);
}

// The dialogs that are up, for the tests.
struct OpenDialog {
  DWORD tid;
  FileDlg* d;
};
std::mutex gOpenLock;
std::vector<OpenDialog> gOpen;

INT_PTR CALLBACK fileProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  auto* d = reinterpret_cast<FileDlg*>(GetWindowLongA(dlg, DWL_USER));
  if (msg == WM_INITDIALOG) {
    d = reinterpret_cast<FileDlg*>(lp);
    SetWindowLongA(dlg, DWL_USER, static_cast<LONG>(lp));
    d->dlg = dlg;
    for (const Filter& f : d->filters)
      SendDlgItemMessageA(dlg, kType, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.label.c_str()));
    DWORD index = d->ofn->nFilterIndex;
    if (index == 0 || index > d->filters.size()) index = 1;
    SendDlgItemMessageA(dlg, kType, CB_SETCURSEL, index - 1, 0);
    if (d->filters.empty()) EnableWindow(GetDlgItem(dlg, kType), FALSE);
    if (!d->start.empty()) SetDlgItemTextA(dlg, kName, d->start.substr(nameStart(d->start)).c_str());
    if (d->explorer && !explorerInit(d)) {
      EndDialog(dlg, IDCANCEL);
      return FALSE;
    }
    fillList(d);
    {
      std::lock_guard<std::mutex> g(gOpenLock);
      gOpen.push_back({GetCurrentThreadId(), d});
    }
    SendDlgItemMessageA(dlg, kName, EM_SETSEL, 0, -1);
    SetFocus(GetDlgItem(dlg, kName));
    if (d->explorer) {
      notifyHook(d, CDN_INITDONE);
      notifyHook(d, CDN_FOLDERCHANGE);
    }
    return FALSE;
  }
  if (!d) return FALSE;
  if (msg == WM_DESTROY) {
    std::lock_guard<std::mutex> g(gOpenLock);
    gOpen.erase(std::remove_if(gOpen.begin(), gOpen.end(), [&](const OpenDialog& o) { return o.d == d; }), gOpen.end());
    return FALSE;
  }
  INT_PTR result = FALSE;
  if (d->explorer && explorerMessage(d, msg, wp, lp, &result)) return result;
  if (msg != WM_COMMAND) return FALSE;
  int id = LOWORD(wp), code = HIWORD(wp);
  if (id == IDOK) {
    onOk(d);
    return TRUE;
  }
  if (id == IDCANCEL) {
    EndDialog(dlg, IDCANCEL);
    return TRUE;
  }
  if (id == kType && code == CBN_SELCHANGE) {
    d->typedFilter.clear();
    LRESULT sel = SendDlgItemMessageA(dlg, kType, CB_GETCURSEL, 0, 0);
    if (d->explorer && sel >= 0) d->ofn->nFilterIndex = static_cast<DWORD>(sel) + 1;
    fillList(d);
    if (d->explorer) notifyHook(d, CDN_TYPECHANGE);
    return TRUE;
  }
  if (!d->explorer && id == kList && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
    LRESULT i = SendDlgItemMessageA(dlg, kList, LB_GETCURSEL, 0, 0);
    if (i < 0) return TRUE;
    bool folder = false;
    std::string n = itemName(dlg, static_cast<int>(i), &folder);
    if (code == LBN_SELCHANGE && !folder) SetDlgItemTextA(dlg, kName, n.c_str());
    if (code == LBN_DBLCLK) {
      if (folder) enterFolder(d, n);
      else onOk(d);
    }
    return TRUE;
  }
  return FALSE;
}

void olderTemplate(Template* t, bool save) {
  t->add("Static", save ? "Save &in:" : "Look &in:", kFolderLabel, SS_LEFT, 7, 8, 40, 8);
  t->add("Static", "", kFolder, SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_SUNKEN, 50, 6, 223, 12);
  t->add("ListBox", "", kList, LBS_NOTIFY | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP, 7, 22,
         266, 96, WS_EX_CLIENTEDGE);
  t->add("Static", "File &name:", kNameLabel, SS_LEFT, 7, 126, 50, 8);
  t->add("Edit", "", kName, ES_AUTOHSCROLL | WS_TABSTOP, 60, 124, 150, 12, WS_EX_CLIENTEDGE);
  t->add("Static", "Files of &type:", kTypeLabel, SS_LEFT, 7, 145, 50, 8);
  t->add("ComboBox", "", kType, CBS_DROPDOWNLIST | WS_TABSTOP, 60, 143, 150, 80);
  t->add("Button", save ? "&Save" : "&Open", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 220, 123, 53, 14);
  t->add("Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 220, 142, 53, 14);
}

// The child dialog's template the record names (OFN_ENABLETEMPLATE: from the module's
// resources, copied and made a control-holding child whatever its own styles; with
// OFN_ENABLETEMPLATEHANDLE the caller's memory as it is).  0, or the error.
DWORD childTemplate(FileDlg* d) {
  OPENFILENAMEA* o = d->ofn;
  if (o->Flags & OFN_ENABLETEMPLATEHANDLE) {
    if (!o->hInstance) return CDERR_NOHINSTANCE;
    d->childTemplate = reinterpret_cast<LPCDLGTEMPLATEA>(o->hInstance);
    return 0;
  }
  if (!(o->Flags & OFN_ENABLETEMPLATE)) return 0;
  if (!o->lpTemplateName) return CDERR_NOTEMPLATE;
  HRSRC r = FindResourceA(o->hInstance, o->lpTemplateName, RT_DIALOG);
  if (!r) return CDERR_FINDRESFAILURE;
  HGLOBAL g = LoadResource(o->hInstance, r);
  if (!g) return CDERR_LOADRESFAILURE;
  const BYTE* p = static_cast<const BYTE*>(LockResource(g));
  DWORD size = SizeofResource(o->hInstance, r);
  if (!p || size < 18) return CDERR_LOCKRESFAILURE;
  d->childCopy.assign(p, p + size);
  bool extended = size >= 26 && p[0] == 1 && p[1] == 0 && p[2] == 0xFF && p[3] == 0xFF;
  BYTE* s = d->childCopy.data() + (extended ? 12 : 0);
  DWORD style;
  std::memcpy(&style, s, sizeof style);
  style &= ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | DS_CENTER | DS_SYSMODAL);
  style |= WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | DS_CONTROL | DS_3DLOOK;
  std::memcpy(s, &style, sizeof style);
  d->childTemplate = reinterpret_cast<LPCDLGTEMPLATEA>(d->childCopy.data());
  return 0;
}

BOOL fileDialog(LPOPENFILENAMEA o, bool save) {
  setError(0);
  if (!o || (o->lStructSize != sizeof(OPENFILENAMEA) && o->lStructSize != OPENFILENAME_SIZE_VERSION_400A)) {
    setError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  bool explorer = (o->Flags & OFN_EXPLORER) != 0;
  if ((o->Flags & OFN_ENABLEHOOK) && (!explorer || !o->lpfnHook)) {
    setError(CDERR_NOHOOK);
    return FALSE;
  }
  if (!explorer && (o->Flags & (OFN_ENABLETEMPLATE | OFN_ENABLETEMPLATEHANDLE))) {
    setError(CDERR_NOTEMPLATE);
    return FALSE;
  }
  if (!o->lpstrFile || o->nMaxFile == 0) {
    setError(CDERR_INITIALIZATION);
    return FALSE;
  }
  FileDlg d;
  d.ofn = o;
  d.save = save;
  d.explorer = explorer;
  d.multi = explorer && (o->Flags & OFN_ALLOWMULTISELECT);
  if (o->lpstrDefExt) d.defExt = o->lpstrDefExt;
  if (DWORD e = childTemplate(&d)) {
    setError(e);
    return FALSE;
  }
  d.filters = parseFilters(o->lpstrFilter);
  // The name the record starts with (it need not end within the buffer).
  std::string start(o->lpstrFile, strnlen(o->lpstrFile, o->nMaxFile));
  d.start = start;
  char cwd[MAX_PATH * 4] = "/";
  GetCurrentDirectoryA(sizeof cwd, cwd);
  if (o->lpstrInitialDir && *o->lpstrInitialDir && isFolderPath(fullPath(o->lpstrInitialDir)))
    d.folder = fullPath(o->lpstrInitialDir);
  else if (nameStart(start) > 0 && isFolderPath(parentFolder(joinPath(cwd, start))))
    d.folder = parentFolder(joinPath(cwd, start));
  else d.folder = fullPath(cwd);

  const char* title = o->lpstrTitle ? o->lpstrTitle : save ? "Save As" : "Open";
  bool readOnlyBox = explorer && !(o->Flags & OFN_HIDEREADONLY);
  Template t(title, 280, readOnlyBox ? 182 : 170);
  if (explorer) explorerTemplate(&t, &d);
  else olderTemplate(&t, save);
  INT_PTR r = runDialog(t, o->hwndOwner, fileProc, &d);
  if (r == -1 || d.error) {
    setError(d.error ? d.error : CDERR_DIALOGFAILURE);
    return FALSE;
  }
  return d.ok ? TRUE : FALSE;
}

}  // namespace

std::string joinPath(const std::string& folder, const std::string& name) {
  if (isAbsolute(name)) return fullPath(name);
  return fullPath(folder + (folder.empty() || isSep(folder.back()) ? "" : "/") + name);
}

std::string parentFolder(const std::string& path) {
  size_t i = nameStart(path);
  if (i <= 1) return "/";
  return path.substr(0, i - 1);
}

bool isFolderPath(const std::string& path) {
  DWORD a = attributesOf(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::string> typedNames(const std::string& typed) {
  std::string text = trimmed(typed);
  if (text.empty()) return {};
  if (text.front() != '"') return {text};
  std::vector<std::string> out;
  size_t at = 0;
  while ((at = text.find('"', at)) != std::string::npos) {
    size_t end = text.find('"', at + 1);
    std::string n = trimmed(text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1));
    if (!n.empty()) out.push_back(n);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

void listFolder(FileDlg* d, std::vector<std::string>* folders, std::vector<std::string>* files) {
  std::vector<std::string> typed;
  const std::vector<std::string>* patterns = currentPatterns(d, &typed);
  WIN32_FIND_DATAA fd;
  HANDLE f = FindFirstFileA((d->folder + (d->folder == "/" ? "*" : "/*")).c_str(), &fd);
  if (f != INVALID_HANDLE_VALUE) {
    do {
      std::string n = fd.cFileName;
      if (n.empty() || n[0] == '.') continue;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        folders->push_back(n);
      } else if (!patterns || std::any_of(patterns->begin(), patterns->end(),
                                          [&](const std::string& p) { return wildMatch(p.c_str(), n.c_str()); })) {
        files->push_back(n);
      }
    } while (FindNextFileA(f, &fd));
    FindClose(f);
  }
  auto byName = [](const std::string& a, const std::string& b) {
    std::string la = lower(a), lb = lower(b);
    return la != lb ? la < lb : a < b;
  };
  std::sort(folders->begin(), folders->end(), byName);
  std::sort(files->begin(), files->end(), byName);
}

void goTo(FileDlg* d, const std::string& folder) {
  d->folder = folder;
  fillList(d);
  if (d->explorer) notifyHook(d, CDN_FOLDERCHANGE);
}

// OK: the edit's text, or the list's folder when the list has the focus.
void onOk(FileDlg* d) {
  HWND dlg = d->dlg;
  if (d->explorer) {
    if (GetFocus() == d->list) {
      std::string folder = focusedFolder(d);
      if (!folder.empty()) {
        enterFolder(d, folder);
        return;
      }
    }
  } else if (GetFocus() == GetDlgItem(dlg, kList)) {
    LRESULT i = SendDlgItemMessageA(dlg, kList, LB_GETCURSEL, 0, 0);
    bool folder = false;
    std::string n = i >= 0 ? itemName(dlg, static_cast<int>(i), &folder) : std::string();
    if (folder) {
      enterFolder(d, n);
      return;
    }
  }
  std::vector<std::string> names = typedNames(itemText(dlg, kName));
  if (names.empty()) return;
  if (names.size() > 1 && !d->multi) {
    message(d, itemText(dlg, kName) + "\nThe file name is not valid.");
    return;
  }
  if (names.size() == 1) {
    const std::string& text = names[0];
    if (text.find_first_of("*?") != std::string::npos) {
      d->typedFilter = text;
      fillList(d);
      return;
    }
    std::string path = joinPath(d->folder, text);
    if (isFolderPath(path)) {
      SetDlgItemTextA(dlg, kName, "");
      goTo(d, path);
      return;
    }
  }
  std::vector<std::string> paths;
  for (const std::string& n : names) {
    std::string path;
    if (!checkedPath(d, n, &path)) return;
    if (!paths.empty() && parentFolder(path) != parentFolder(paths[0])) {
      message(d, n + "\nThe file name is not valid.");
      return;
    }
    paths.push_back(path);
  }
  OPENFILENAMEA* o = d->ofn;
  LRESULT sel = SendDlgItemMessageA(dlg, kType, CB_GETCURSEL, 0, 0);
  if (sel >= 0 && !d->filters.empty()) o->nFilterIndex = static_cast<DWORD>(sel) + 1;
  std::string folder = parentFolder(paths[0]);
  if (!(paths.size() == 1 ? storeOne(d, paths[0]) : storeSeveral(d, folder, paths))) {
    EndDialog(dlg, IDCANCEL);
    return;
  }
  if (d->explorer && notifyHook(d, CDN_FILEOK)) return;  // the hook keeps the dialog open
  if (!(o->Flags & OFN_NOCHANGEDIR)) SetCurrentDirectoryA(folder.c_str());
  d->ok = true;
  EndDialog(dlg, IDOK);
}

}  // namespace w32::cdlg

extern "C" {
BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA lpofn) { return w32::cdlg::fileDialog(lpofn, false); }
BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA lpofn) { return w32::cdlg::fileDialog(lpofn, true); }

BOOL w32GetFileDialog(DWORD tid, W32FileDialog* dialog) {
  std::lock_guard<std::mutex> g(w32::cdlg::gOpenLock);
  for (auto it = w32::cdlg::gOpen.rbegin(); it != w32::cdlg::gOpen.rend(); ++it) {
    if (tid && it->tid != tid) continue;
    const w32::cdlg::FileDlg* d = it->d;
    if (dialog) {
      dialog->hDlg = d->dlg;
      dialog->hView = d->view;
      dialog->hList = d->explorer ? d->list : GetDlgItem(d->dlg, w32::cdlg::kList);
      dialog->hHook = d->hook;
    }
    return TRUE;
  }
  return FALSE;
}
}
