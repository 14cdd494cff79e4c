// The open and save dialogs: the current folder's name, a list of its folders (".." first, to go
// up) and of its files the chosen filter lets through, the file-name edit, the filter combo, OK
// and Cancel.
//
// OK (or Enter) takes the edit's text: a folder goes into that folder, a name with '*' or '?'
// becomes the list's filter, anything else is the file, relative to the folder shown.  A name
// without an extension gets the default one.  The checks the flags ask for (the folder must
// exist, the file must exist, replacing a file is confirmed) keep the dialog open with a message.
// The full name goes back with nFileOffset and nFileExtension; a buffer too small for it gives
// FNERR_BUFFERTOOSMALL with the size needed in its first two bytes.  The process's current folder
// becomes the file's folder unless OFN_NOCHANGEDIR is set; browsing never changes it.
//
// Not offered: hooks and custom templates (CDERR_NOHOOK, CDERR_NOTEMPLATE), several files at
// once (OFN_ALLOWMULTISELECT gives one name) and the read-only box (always hidden).
#include "comdlg_internal.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace w32::cdlg {
namespace {

constexpr int kFolder = 1091, kList = 1120, kName = 1152, kType = 1136, kNameLabel = 1090, kTypeLabel = 1089,
              kFolderLabel = 1093;

struct Filter {
  std::string label;
  std::vector<std::string> patterns;
};

struct FileDlg {
  OPENFILENAMEA* ofn = nullptr;
  bool save = false;
  std::string folder;  // without a trailing separator, except the root "/"
  std::vector<Filter> filters;
  std::string typedFilter;  // a pattern typed into the name edit, in place of the combo's
  std::string start;        // the name the record came with
  bool ok = false;
};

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

std::vector<std::string> splitPatterns(const std::string& s) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at <= s.size()) {
    size_t end = s.find(';', at);
    if (end == std::string::npos) end = s.size();
    std::string p = s.substr(at, end - at);
    while (!p.empty() && p.front() == ' ') p.erase(0, 1);
    while (!p.empty() && p.back() == ' ') p.pop_back();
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

std::string join(const std::string& folder, const std::string& name) {
  if (isAbsolute(name)) return fullPath(name);
  return fullPath(folder + (folder.empty() || isSep(folder.back()) ? "" : "/") + name);
}

DWORD attributesOf(const std::string& path) { return GetFileAttributesA(path.c_str()); }
bool isFolder(const std::string& path) {
  DWORD a = attributesOf(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
bool exists(const std::string& path) { return attributesOf(path) != INVALID_FILE_ATTRIBUTES; }

size_t nameStart(const std::string& path) {
  size_t i = path.find_last_of("/\\");
  return i == std::string::npos ? 0 : i + 1;
}

std::string parentOf(const std::string& path) {
  size_t i = nameStart(path);
  if (i <= 1) return "/";
  return path.substr(0, i - 1);
}

const std::vector<std::string>* currentPatterns(HWND dlg, FileDlg* d, std::vector<std::string>* typed) {
  if (!d->typedFilter.empty()) {
    *typed = splitPatterns(d->typedFilter);
    return typed;
  }
  LRESULT i = SendDlgItemMessageA(dlg, kType, CB_GETCURSEL, 0, 0);
  if (i < 0 || i >= static_cast<LRESULT>(d->filters.size())) return nullptr;
  return &d->filters[static_cast<size_t>(i)].patterns;
}

enum : LPARAM { kFileItem = 0, kFolderItem = 1 };

void fillList(HWND dlg, FileDlg* d) {
  HWND list = GetDlgItem(dlg, kList);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  SetDlgItemTextA(dlg, kFolder, d->folder.c_str());
  std::vector<std::string> folders, files, typed;
  const std::vector<std::string>* patterns = currentPatterns(dlg, d, &typed);
  WIN32_FIND_DATAA fd;
  HANDLE f = FindFirstFileA((d->folder + (d->folder == "/" ? "*" : "/*")).c_str(), &fd);
  if (f != INVALID_HANDLE_VALUE) {
    do {
      std::string n = fd.cFileName;
      if (n == "." || n == ".." || n.empty() || n[0] == '.') continue;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        folders.push_back(n);
      } else if (!patterns || std::any_of(patterns->begin(), patterns->end(),
                                          [&](const std::string& p) { return wildMatch(p.c_str(), n.c_str()); })) {
        files.push_back(n);
      }
    } while (FindNextFileA(f, &fd));
    FindClose(f);
  }
  auto byName = [](const std::string& a, const std::string& b) {
    std::string la = lower(a), lb = lower(b);
    return la != lb ? la < lb : a < b;
  };
  std::sort(folders.begin(), folders.end(), byName);
  std::sort(files.begin(), files.end(), byName);
  auto add = [&](const std::string& text, LPARAM kind) {
    LRESULT i = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (i >= 0) SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(i), kind);
  };
  if (d->folder != "/") add("[..]", kFolderItem);
  for (const std::string& n : folders) add("[" + n + "]", kFolderItem);
  for (const std::string& n : files) add(n, kFileItem);
}

// The name a list item stands for ("..", a folder's or a file's name).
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

void goTo(HWND dlg, FileDlg* d, const std::string& folder) {
  d->folder = folder;
  fillList(dlg, d);
}

void enterFolder(HWND dlg, FileDlg* d, const std::string& name) {
  goTo(dlg, d, name == ".." ? parentOf(d->folder) : join(d->folder, name));
}

void message(HWND dlg, FileDlg* d, const std::string& text) {
  const char* title = d->ofn->lpstrTitle ? d->ofn->lpstrTitle : d->save ? "Save As" : "Open";
  MessageBoxA(dlg, text.c_str(), title, MB_OK | MB_ICONWARNING);
}

// Writes the chosen file into the record; false (and the error set) when it does not fit.
bool giveBack(FileDlg* d, const std::string& path) {
  OPENFILENAMEA* o = d->ofn;
  if (path.size() + 1 > o->nMaxFile) {
    if (o->nMaxFile >= 2) {
      WORD need = static_cast<WORD>(std::min<size_t>(path.size() + 1, 0xFFFF));
      std::memcpy(o->lpstrFile, &need, sizeof need);
    }
    setError(FNERR_BUFFERTOOSMALL);
    return false;
  }
  std::memcpy(o->lpstrFile, path.c_str(), path.size() + 1);
  size_t off = nameStart(path);
  size_t dot = path.find_last_of('.');
  o->nFileOffset = static_cast<WORD>(off);
  // No extension: the offset of the terminating zero; a name ending in '.': 0.
  if (dot == std::string::npos || dot < off) o->nFileExtension = static_cast<WORD>(path.size());
  else o->nFileExtension = static_cast<WORD>(dot + 1 == path.size() ? 0 : dot + 1);
  if (o->lpstrFileTitle && o->nMaxFileTitle) {
    std::string title = path.substr(off);
    size_t k = std::min<size_t>(title.size(), o->nMaxFileTitle - 1);
    std::memcpy(o->lpstrFileTitle, title.data(), k);
    o->lpstrFileTitle[k] = 0;
  }
  o->Flags &= ~(OFN_READONLY | OFN_EXTENSIONDIFFERENT);
  if (o->lpstrDefExt && *o->lpstrDefExt) {
    const char* ext = path.c_str() + o->nFileExtension;
    if (lstrcmpiA(ext, o->lpstrDefExt) != 0) o->Flags |= OFN_EXTENSIONDIFFERENT;
  }
  if (!(o->Flags & OFN_NOCHANGEDIR)) SetCurrentDirectoryA(parentOf(path).c_str());
  return true;
}

// OK: the edit's text, or the list's folder when the list has the focus.
void onOk(HWND dlg, FileDlg* d) {
  HWND list = GetDlgItem(dlg, kList);
  if (GetFocus() == list) {
    LRESULT i = SendMessageA(list, LB_GETCURSEL, 0, 0);
    bool folder = false;
    std::string n = i >= 0 ? itemName(dlg, static_cast<int>(i), &folder) : std::string();
    if (folder) {
      enterFolder(dlg, d, n);
      return;
    }
  }
  std::string text = itemText(dlg, kName);
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  if (text.empty()) return;
  if (text.find_first_of("*?") != std::string::npos) {
    d->typedFilter = text;
    fillList(dlg, d);
    return;
  }
  std::string path = join(d->folder, text);
  if (isFolder(path)) {
    SetDlgItemTextA(dlg, kName, "");
    goTo(dlg, d, path);
    return;
  }
  OPENFILENAMEA* o = d->ofn;
  size_t off = nameStart(path);
  if (o->lpstrDefExt && *o->lpstrDefExt && path.find('.', off) == std::string::npos && !exists(path))
    path += std::string(".") + o->lpstrDefExt;
  std::string name = path.substr(off);
  if (name.find_first_of("<>|\":") != std::string::npos) {
    message(dlg, d, name + "\nThe file name is not valid.");
    return;
  }
  if ((o->Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !isFolder(parentOf(path))) {
    message(dlg, d, parentOf(path) + "\nThe folder does not exist.\nCheck the name and try again.");
    return;
  }
  if (!d->save && (o->Flags & OFN_FILEMUSTEXIST) && !exists(path)) {
    message(dlg, d, path + "\nFile not found.\nCheck the file name and try again.");
    return;
  }
  if (d->save && (o->Flags & OFN_OVERWRITEPROMPT) && exists(path)) {
    std::string q = path + " already exists.\nDo you want to replace it?";
    const char* title = o->lpstrTitle ? o->lpstrTitle : "Save As";
    if (MessageBoxA(dlg, q.c_str(), title, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) return;
  }
  LRESULT sel = SendDlgItemMessageA(dlg, kType, CB_GETCURSEL, 0, 0);
  if (sel >= 0 && !d->filters.empty()) o->nFilterIndex = static_cast<DWORD>(sel) + 1;
  d->ok = giveBack(d, path);
  EndDialog(dlg, d->ok ? IDOK : IDCANCEL);
}

INT_PTR CALLBACK fileProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  auto* d = reinterpret_cast<FileDlg*>(GetWindowLongA(dlg, DWL_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      d = reinterpret_cast<FileDlg*>(lp);
      SetWindowLongA(dlg, DWL_USER, static_cast<LONG>(lp));
      for (const Filter& f : d->filters)
        SendDlgItemMessageA(dlg, kType, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.label.c_str()));
      DWORD index = d->ofn->nFilterIndex;
      if (index == 0 || index > d->filters.size()) index = 1;
      SendDlgItemMessageA(dlg, kType, CB_SETCURSEL, index - 1, 0);
      if (d->filters.empty()) EnableWindow(GetDlgItem(dlg, kType), FALSE);
      fillList(dlg, d);
      if (!d->start.empty()) SetDlgItemTextA(dlg, kName, d->start.substr(nameStart(d->start)).c_str());
      SendDlgItemMessageA(dlg, kName, EM_SETSEL, 0, -1);
      SetFocus(GetDlgItem(dlg, kName));
      return FALSE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wp), code = HIWORD(wp);
      if (id == IDOK) {
        onOk(dlg, d);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      if (id == kType && code == CBN_SELCHANGE) {
        d->typedFilter.clear();
        fillList(dlg, d);
        return TRUE;
      }
      if (id == kList && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
        LRESULT i = SendDlgItemMessageA(dlg, kList, LB_GETCURSEL, 0, 0);
        if (i < 0) return TRUE;
        bool folder = false;
        std::string n = itemName(dlg, static_cast<int>(i), &folder);
        if (code == LBN_SELCHANGE && !folder) SetDlgItemTextA(dlg, kName, n.c_str());
        if (code == LBN_DBLCLK) {
          if (folder) enterFolder(dlg, d, n);
          else onOk(dlg, d);
        }
        return TRUE;
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

BOOL fileDialog(LPOPENFILENAMEA o, bool save) {
  setError(0);
  if (!o || (o->lStructSize != sizeof(OPENFILENAMEA) && o->lStructSize != OPENFILENAME_SIZE_VERSION_400A)) {
    setError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  if (o->Flags & OFN_ENABLEHOOK) {
    setError(CDERR_NOHOOK);
    return FALSE;
  }
  if (o->Flags & (OFN_ENABLETEMPLATE | OFN_ENABLETEMPLATEHANDLE)) {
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
  d.filters = parseFilters(o->lpstrFilter);
  // The name the record starts with (it need not end within the buffer).
  std::string start(o->lpstrFile, strnlen(o->lpstrFile, o->nMaxFile));
  d.start = start;
  char cwd[MAX_PATH * 4] = "/";
  GetCurrentDirectoryA(sizeof cwd, cwd);
  if (o->lpstrInitialDir && *o->lpstrInitialDir && isFolder(fullPath(o->lpstrInitialDir))) d.folder = fullPath(o->lpstrInitialDir);
  else if (nameStart(start) > 0 && isFolder(parentOf(join(cwd, start)))) d.folder = parentOf(join(cwd, start));
  else d.folder = fullPath(cwd);

  Template t(o->lpstrTitle ? o->lpstrTitle : save ? "Save As" : "Open", 280, 170);
  t.add("Static", save ? "Save &in:" : "Look &in:", kFolderLabel, SS_LEFT, 7, 8, 40, 8);
  t.add("Static", "", kFolder, SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_SUNKEN, 50, 6, 223, 12);
  t.add("ListBox", "", kList, LBS_NOTIFY | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP, 7, 22,
        266, 96, WS_EX_CLIENTEDGE);
  t.add("Static", "File &name:", kNameLabel, SS_LEFT, 7, 126, 50, 8);
  t.add("Edit", "", kName, ES_AUTOHSCROLL | WS_TABSTOP, 60, 124, 150, 12, WS_EX_CLIENTEDGE);
  t.add("Static", "Files of &type:", kTypeLabel, SS_LEFT, 7, 145, 50, 8);
  t.add("ComboBox", "", kType, CBS_DROPDOWNLIST | WS_TABSTOP, 60, 143, 150, 80);
  t.add("Button", save ? "&Save" : "&Open", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 220, 123, 53, 14);
  t.add("Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 220, 142, 53, 14);
  INT_PTR r = runDialog(t, o->hwndOwner, fileProc, &d);
  if (r == -1) {
    setError(CDERR_DIALOGFAILURE);
    return FALSE;
  }
  return d.ok ? TRUE : FALSE;
}

}  // namespace
}  // namespace w32::cdlg

extern "C" {
BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA lpofn) { return w32::cdlg::fileDialog(lpofn, false); }
BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA lpofn) { return w32::cdlg::fileDialog(lpofn, true); }
}
