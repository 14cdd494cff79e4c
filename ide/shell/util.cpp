// The IDE's utility routines: file names, folders, whole files, number fields, histories,
// window geometry, hyperlinks, owner-drawn tabs, dropped files, transparency, the administrator
// check.
#include "ide.h"
#include "services.h"

#include <services.h>

#include <cstring>
#include <string>
#include <vector>

#ifndef ODS_HOTLIGHT
#define ODS_HOTLIGHT 0x0040
#endif
#ifndef ODT_TAB
#define ODT_TAB 101
#endif
#ifndef DWLP_USER
#define DWLP_USER DWL_USER
#endif
#ifndef LWA_ALPHA
#define LWA_ALPHA 0x00000002
#endif

char gProjectDir[MAX_PATH];

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// The length of the path's root: "X:\" or "X:", "\\server\share\", "\" or "/"; 0 for a path
// relative to the current folder.
size_t rootLength(const std::string& p) {
  // A drive root keeps its separator when there is one: "C:\work" gives 3, while the
  // drive-relative "C:work" gives 2.
  if (p.size() >= 2 && p[1] == ':') return (p.size() >= 3 && isSeparator(p[2])) ? 3 : 2;
  if (p.size() >= 2 && isSeparator(p[0]) && isSeparator(p[1])) {
    size_t i = 2;
    // Each pass skips one name and the separator after it, first the server, then the share. For
    // "\\server\share\x" the index goes from 2 to 9 and then to 15, where x begins. A path that
    // ends early yields its full length, so nothing remains after the root.
    for (int part = 0; part < 2 && i < p.size(); part++) {
      while (i < p.size() && !isSeparator(p[i])) i++;
      if (i < p.size()) i++;
    }
    return i;
  }
  return (!p.empty() && isSeparator(p[0])) ? 1 : 0;
}

// A path whose attributes cannot be read counts as no directory, so a missing folder and an
// inaccessible one look the same to the callers.
bool isDirectory(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Removes the folders this call created, newest first; the error that made it give up stays the
// thread's last error.
void removeCreated(const std::vector<std::string>& created) {
  // The error is saved first because both RemoveDirectoryA and the reporting below may replace it.
  DWORD error = GetLastError();
  // Children were recorded after their parents, and RemoveDirectoryA takes only empty folders, so
  // the walk has to run backwards.
  for (auto it = created.rbegin(); it != created.rend(); ++it)
    if (!RemoveDirectoryA(it->c_str())) BasShowLastError();
  SetLastError(error);
}

// Deletes what the folder holds (and with removeSelf the folder).  Every entry is named by its
// full path; a symbolic link or other reparse point is removed as an entry, never entered, so
// that nothing outside the tree is touched.  0 when the folder cannot be listed or an entry
// could not be deleted.
int clearFolder(const std::string& folder, bool removeSelf) {
  std::string base = folder;
  if (base.empty() || !isSeparator(base.back())) base += ideHostSeparator();
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((base + "*.*").c_str(), &fd);
  // ERROR_FILE_NOT_FOUND only means that there was nothing to list; the call then goes on to
  // remove the folder itself if that was asked for.
  if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_NOT_FOUND) return 0;
  // A failure is remembered but does not stop the walk, so as much as possible is deleted and the
  // result still tells that something stayed behind.
  int ok = 1;
  if (h != INVALID_HANDLE_VALUE) {
    do {
      if (!std::strcmp(fd.cFileName, ".") || !std::strcmp(fd.cFileName, "..")) continue;
      std::string path = base + fd.cFileName;
      DWORD a = fd.dwFileAttributes;
      if (a & FILE_ATTRIBUTE_REPARSE_POINT) {
        // A link to a directory is removed with RemoveDirectoryA, which leaves the link's target
        // alone; a link to a file, or a directory link that call refuses, goes to DeleteFileA.
        // Only when neither succeeds is the entry counted as left behind.
        if (!((a & FILE_ATTRIBUTE_DIRECTORY) && RemoveDirectoryA(path.c_str())) && !DeleteFileA(path.c_str()))
          ok = 0;
      } else if (a & FILE_ATTRIBUTE_DIRECTORY) {
        if (!clearFolder(path, true)) ok = 0;
      } else {
        if (gIDEFlags & IdeFlagVerbose) MsgPrintf("Deleting file: \"%s\"\n", path.c_str());
        if (!DeleteFileA(path.c_str())) ok = 0;
      }
    } while (FindNextFileA(h, &fd));
    // The search handle must be closed before the folder is removed below, because an open search
    // keeps the directory in use.
    FindClose(h);
  }
  if (removeSelf && !RemoveDirectoryA(folder.c_str())) ok = 0;
  return ok;
}

// Returns -1 for a character that is no digit of the base, which is what ends the caller's loop:
// 'a' has the value 10, so it is accepted in base 16 and refused in base 10.
int digitValue(char c, int base) {
  int d = -1;
  if (c >= '0' && c <= '9') d = c - '0';
  else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
  return d < base ? d : -1;
}

}  // namespace

// Checks only the length, 1 to MAX_PATH - 1 characters so that the name and its terminator fit a
// MAX_PATH buffer, and the absence of angle brackets. Other characters are left to the file system
// to refuse.
int ideIsValidFileName(LPCSTR name) {
  if (!name) return 0;
  size_t n = std::strlen(name);
  if (n < 1 || n >= MAX_PATH) return 0;
  return std::strpbrk(name, "<>") ? 0 : 1;
}

// The extension is passed with its dot, and case does not count: ".CPP" matches, "cpp" does not. A
// null pointer gives 0.
int ideIsCppExtension(LPCSTR extension) {
  static const char* const kExtensions[] = {".cpp", ".cc", ".cxx", ".c++", ".cp"};
  if (!extension) return 0;
  for (const char* e : kExtensions)
    if (!lstrcmpiA(extension, e)) return 1;
  return 0;
}

int ideHasDirectoryPart(LPCSTR path) {
  if (!path || !*path) return 0;
  // Reading path[1] is within bounds even for a one-character string, since it is then the
  // terminator.
  if (path[1] == ':') return 1;
  // A leading ".\" means the current folder and answers 0 at once, whatever follows it; "..\a.bas"
  // does not match here and is found by the loop below.
  if (path[0] == '.' && isSeparator(path[1])) return 0;
  for (LPCSTR p = path; *p; p++)
    if (isSeparator(*p)) return 1;
  return 0;
}

// Cuts the project folder off the front of a path, ignoring case: with gProjectDir "C:\Prj\" the
// path "c:\prj\src\a.bas" becomes "src\a.bas". The cut is made by length alone, so the folder's
// closing separator has to be part of gProjectDir. Any other path, or an empty gProjectDir, gives
// an unchanged copy, so out needs room for the whole path.
void projectMakeRelativePath(LPCSTR path, LPSTR out) {
  size_t n = std::strlen(gProjectDir);
  size_t m = 0;
  while (m < n && path[m]) m++;
  // Only the first m characters are copied, and m stops at the end of a path shorter than the
  // project folder, so the comparison never reads past the terminator.
  std::string head(path, m);
  if (n && head.size() == n && !lstrcmpiA(head.c_str(), gProjectDir))
    lstrcpyA(out, path + n);
  else
    lstrcpyA(out, path);
}

LPCSTR ideStrStr(LPCSTR text, LPCSTR pattern) {
  if (!text || !pattern) return nullptr;
  return std::strstr(text, pattern);
}

// Each missing folder of the path is created from the path itself (the process's current folder
// is never changed: other threads resolve relative names against it); when a later component
// cannot be made, the folders made so far are removed again.
int ideCreateDirectoryPath(LPCSTR path) {
  if (!path || !*path || std::strlen(path) > MAX_PATH) return 0;
  std::string p(path);
  std::vector<std::string> created;
  // The scan starts behind the root, so a drive, a server or a share is never itself passed to
  // CreateDirectoryA.
  size_t i = rootLength(p);
  while (i < p.size()) {
    size_t j = i;
    while (j < p.size() && !isSeparator(p[j])) j++;
    std::string component = p.substr(i, j - i);
    // Doubled separators give an empty component and "." names the folder already reached, so
    // neither needs creating. For "C:\a\b" the prefixes tried are "C:\a" and then "C:\a\b".
    if (!component.empty() && component != ".") {
      std::string prefix = p.substr(0, j);
      if (!isDirectory(prefix)) {
        if (CreateDirectoryA(prefix.c_str(), nullptr)) {
          // Only folders made by this call are recorded. One that appears between the check and
          // the creation is accepted through ERROR_ALREADY_EXISTS but not recorded, so a rollback
          // leaves it in place.
          created.push_back(prefix);
        } else if (!(GetLastError() == ERROR_ALREADY_EXISTS && isDirectory(prefix))) {
          removeCreated(created);
          return 0;
        }
      }
    }
    i = j + 1;
  }
  return 1;
}

int ideDeleteFolderTree(LPCSTR folder) {
  if (!folder || !*folder) return 0;
  return clearFolder(folder, true);
}

// Returns 1 whenever the folder exists, even if some entries could not be deleted;
// ideDeleteFolderTree is the one that reports such leftovers.
int ideEmptyFolder(LPCSTR folder) {
  if (!folder || !*folder || !isDirectory(folder)) return 0;
  clearFolder(folder, false);
  return 1;
}

int ideEnsureFileExists(LPCSTR path) {
  DWORD a = GetFileAttributesA(path);
  // A directory of that name does not count as the file, so it leads to the question below, and
  // the creation then fails with the error message.
  if (a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY)) return 1;
  if (ManAuxMsgBox(gIdeMainWindow, MB_YESNO | MB_ICONQUESTION,
                   "The file \"%s\" does not exist.\nDo you want to create it?", path) != IDYES)
    return 0;
  HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  static const char kLines[] = "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n";
  DWORD written = 0;
  // The new file is filled with blank lines. Success needs the full count written, and sizeof less
  // 1 keeps the string's terminator out of the file.
  BOOL ok = h != INVALID_HANDLE_VALUE && WriteFile(h, kLines, sizeof kLines - 1, &written, nullptr) &&
            written == sizeof kLines - 1;
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  if (!ok) {
    ManAuxMsgBox(gIdeMainWindow, MB_OK | MB_ICONERROR, "Error creating file: \n\"%s\"", path);
    return 0;
  }
  return 1;
}

// Writes the text with a carriage return put before every line feed, so "a\nb" becomes four bytes.
// The text must therefore hold bare line feeds: a pair already present would get a second carriage
// return. The disposition goes straight to CreateFileA and decides what happens to an existing
// file.
int ideWriteTextFile(LPCSTR path, LPCSTR text, DWORD disposition) {
  std::string bytes;
  for (LPCSTR p = text; *p; p++) {
    if (*p == '\n') bytes += '\r';
    bytes += *p;
  }
  HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, NULL, disposition, FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE) return 0;
  DWORD written = 0;
  BOOL ok = WriteFile(h, bytes.data(), (DWORD)bytes.size(), &written, NULL) && written == bytes.size();
  CloseHandle(h);
  // A partly written file is not left behind; the handle has to be closed first, because it was
  // opened without sharing.
  if (!ok) DeleteFileA(path);
  return ok ? 1 : 0;
}

// Reads until every byte of the file is in: a single read may deliver less than was asked.
LPSTR ideReadWholeFile(LPCSTR path, DWORD* size) {
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    ManAuxMsgBox(gIdeMainWindow, MB_OK | MB_ICONERROR, "ERROR: open failed on input file %s", path);
    return nullptr;
  }
  LONG high = 0;
  // The file's size is found by seeking to its end. The low half may legitimately equal
  // INVALID_SET_FILE_POINTER, so the last error has to be consulted too. Files of 4 GB and more
  // are refused, as is 0xFFFFFFFF, for which total + 1 would wrap to 0 in the allocation.
  DWORD total = SetFilePointer(h, 0, &high, FILE_END);
  if ((total == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) || high != 0 || total == 0xFFFFFFFF ||
      SetFilePointer(h, 0, nullptr, FILE_BEGIN) != 0) {
    ManAuxMsgBox(gIdeMainWindow, MB_OK | MB_ICONERROR, "ERROR: _lseek to end failed, file:%s", path);
    CloseHandle(h);
    return nullptr;
  }
  LPSTR data = static_cast<LPSTR>(BasAlloc(total + 1));
  if (!data) {
    CloseHandle(h);
    return nullptr;
  }
  DWORD got = 0;
  while (got < total) {
    DWORD n = 0;
    // A read of zero bytes means the file became shorter after it was measured; without this test
    // the loop would never end.
    if (!ReadFile(h, data + got, total - got, &n, nullptr) || n == 0) break;
    got += n;
  }
  CloseHandle(h);
  if (got != total) {
    ManAuxMsgBox(gIdeMainWindow, MB_OK | MB_ICONERROR, "ERROR: read %d bytes of %d", (int)got, (int)total);
    BasFree(data);
    return nullptr;
  }
  data[total] = 0;
  if (size) *size = total;
  return data;
}

// A field longer than the 39 characters read is refused rather than read in part, and a number
// beyond 32 bits is refused rather than wrapped.
int ideGetDlgItemNumber(HWND dialog, int control, DWORD* value) {
  char text[40];
  if (GetWindowTextLengthA(GetDlgItem(dialog, control)) >= (int)sizeof text) return 0;
  GetDlgItemTextA(dialog, control, text, sizeof text);
  const char* s = text;
  while (*s == ' ' || *s == '\t') s++;
  bool hex = s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
  if (hex) s += 2;
  int base = hex ? 16 : 10;
  unsigned long long v = 0;
  int digits = 0;
  for (int d; (d = digitValue(*s, base)) >= 0; s++, digits++) {
    v = v * base + d;
    // The test runs after every digit, so v is at most 0xFFFFFFFF before the next multiplication
    // and the 64-bit sum cannot overflow.
    if (v > 0xFFFFFFFFull) return 0;
  }
  while (*s == ' ' || *s == '\t') s++;
  if (!digits || *s) return 0;
  char out[16];
  wsprintfA(out, hex ? "0x%X" : "%u", (DWORD)v);
  SetDlgItemTextA(dialog, control, out);
  if (value) *value = (DWORD)v;
  return 1;
}

namespace {

IdeHistory* newHistoryNode(LPCSTR text) {
  size_t n = std::strlen(text);
  // The text is stored inside the node itself, so the block is sized from the text member's offset
  // plus the string and its terminator, and one BasFree releases both.
  auto* node = static_cast<IdeHistory*>(BasAlloc(offsetof(IdeHistory, text) + n + 1));
  if (!node) return nullptr;
  node->next = nullptr;
  std::memcpy(node->text, text, n + 1);
  return node;
}

// The index of the combo box's entry equal to the text (case counts), -1 for none.
int findExact(HWND combo, LPCSTR text) {
  int n = (int)SendMessageA(combo, CB_GETCOUNT, 0, 0);
  std::string item;
  for (int i = 0; i < n; i++) {
    int len = (int)SendMessageA(combo, CB_GETLBTEXTLEN, i, 0);
    if (len < 0) continue;
    // One character more than the reported length, since CB_GETLBTEXT also writes the terminator.
    item.assign(len + 1, '\0');
    SendMessageA(combo, CB_GETLBTEXT, i, (LPARAM)&item[0]);
    if (!std::strcmp(item.c_str(), text)) return i;
  }
  return -1;
}

}  // namespace

// Adds at the end without looking for duplicates. Advancing the address of the link instead of a
// node pointer lets an empty list take the same path; when memory runs out the list stays as it
// was.
void ideHistoryAppend(IdeHistory** list, LPCSTR text) {
  IdeHistory* node = newHistoryNode(text);
  if (!node) return;
  while (*list) list = &(*list)->next;
  *list = node;
}

// Moves the text to the top of both the list and the combo box, keeping the two in step. A text
// already at the head of the list returns at once and leaves the box untouched. The old node is
// freed before the text is copied, so the text must not point into a later node of the list.
int ideHistoryPushFront(HWND combo, IdeHistory** list, LPCSTR text) {
  if (*list && !std::strcmp((*list)->text, text)) return 1;
  for (IdeHistory** link = list; *link; link = &(*link)->next) {
    if (std::strcmp((*link)->text, text)) continue;
    IdeHistory* found = *link;
    *link = found->next;
    BasFree(found);
    break;
  }
  // Also an entry the list does not hold (the word at the caret put on top when the dialog
  // opened) goes, so that the box never lists a text twice.
  int i = findExact(combo, text);
  if (i >= 0) SendMessageA(combo, CB_DELETESTRING, i, 0);
  IdeHistory* node = newHistoryNode(text);
  if (!node) return 0;
  SendMessageA(combo, CB_INSERTSTRING, 0, (LPARAM)text);
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
  node->next = *list;
  *list = node;
  return 1;
}

// Adds the list to what the box already holds and selects the entry equal to the text. A text
// missing from the list is put on top of the box only, not into the history; with no text the
// first entry is selected.
void ideHistoryFillCombo(HWND combo, IdeHistory* list, LPCSTR text) {
  int select = -1;
  for (IdeHistory* node = list; node; node = node->next) {
    int i = (int)SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)node->text);
    if (select < 0 && text && !std::strcmp(node->text, text)) select = i;
  }
  if (select < 0) {
    if (text && *text) SendMessageA(combo, CB_INSERTSTRING, 0, (LPARAM)text);
    select = 0;
  }
  SendMessageA(combo, CB_SETCURSEL, select, 0);
}

// Returns the window's show command, with 0 for failure. The rectangle is the restored one even
// while the window is minimized or maximized, so it suits saving for the next start.
int ideGetWindowPlacement(HWND window, RECT* rect) {
  WINDOWPLACEMENT wp;
  std::memset(&wp, 0, sizeof wp);
  wp.length = sizeof wp;
  if (!GetWindowPlacement(window, &wp)) return 0;
  if (rect) *rect = wp.rcNormalPosition;
  return (int)wp.showCmd;
}

void ideUpdateMainTitle(void) {
  char title[MAX_PATH + 64];
  LPCSTR name = nullptr;
  // Before the tab control exists, or while no tab is selected, the title is the caption alone.
  int sel = ghwndFilesTab ? TabCtrl_GetCurSel(ghwndFilesTab) : -1;
  if (sel >= 0) {
    TCITEMA item;
    std::memset(&item, 0, sizeof item);
    item.mask = TCIF_PARAM;
    if (TabCtrl_GetItem(ghwndFilesTab, sel, &item) && item.lParam)
      name = EdiGetFileName(reinterpret_cast<EdiDoc*>(item.lParam));
  }
  if (name)
    wsprintfA(title, "%s - [%s]", IDE_CAPTION, name);
  else
    wsprintfA(title, "%s", IDE_CAPTION);
  SetWindowTextA(gIdeMainWindow, title);
}

void ideShowProperties(LPCSTR path) {
  SHELLEXECUTEINFOA info;
  std::memset(&info, 0, sizeof info);
  info.cbSize = sizeof info;
  // "properties" is provided by the shell's context menu handlers, not by a registered command, so
  // ShellExecuteExA finds it only with this flag.
  info.fMask = SEE_MASK_INVOKEIDLIST;
  info.hwnd = gIdeMainWindow;
  info.lpVerb = "properties";
  info.lpFile = path;
  info.nShow = SW_SHOW;
  ShellExecuteExA(&info);
}

int ideIsVistaOrLater(void) {
  OSVERSIONINFOA v;
  std::memset(&v, 0, sizeof v);
  v.dwOSVersionInfoSize = sizeof v;
  // Vista is version 6.0 and XP is 5.1, so comparing the major number is enough. A failed query
  // counts as an older system.
  return GetVersionExA(&v) && v.dwMajorVersion > 5;
}

// Places the grip in the lower right corner of the client area as it is now; for a 400 by 300 area
// that is 384, 284. Nothing here moves it when the parent is resized.
HWND ideCreateSizeGrip(HWND parent) {
  RECT r;
  GetClientRect(parent, &r);
  return CreateWindowExA(0, "SCROLLBAR", nullptr, WS_CHILD | WS_VISIBLE | SBS_SIZEGRIP | SBS_SIZEBOXBOTTOMRIGHTALIGN,
                         r.right - 16, r.bottom - 16, 16, 16, parent, (HMENU)1, gIdeInstance, nullptr);
}

// ---- hyperlink controls ----------------------------------------------------------------------

namespace {

const char kPropWndProc[] = "PROP_WNDPROC";
const char kPropFont[] = "PROP_HFONT";
const COLORREF kLinkColour = RGB(0, 0, 255);

LRESULT CALLBACK hyperlinkProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Fetched before the switch because WM_NCDESTROY detaches the control, which removes this
  // property, and the message must still reach the original procedure afterwards.
  WNDPROC old = reinterpret_cast<WNDPROC>(GetPropA(hwnd, kPropWndProc));
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r;
      GetClientRect(hwnd, &r);
      char text[512];
      GetWindowTextA(hwnd, text, sizeof text);
      HGDIOBJ oldFont = SelectObject(dc, (HFONT)GetPropA(hwnd, kPropFont));
      SetTextColor(dc, kLinkColour);
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      SetBkMode(dc, OPAQUE);
      FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
      LONG style = GetWindowLongA(hwnd, GWL_STYLE);
      UINT align = (style & SS_TYPEMASK) == SS_CENTER ? DT_CENTER : (style & SS_TYPEMASK) == SS_RIGHT ? DT_RIGHT : DT_LEFT;
      DrawTextA(dc, text, -1, &r, align | DT_WORDBREAK | ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0));
      SelectObject(dc, oldFont);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETCURSOR: {
      HCURSOR hand = LoadCursorA(gIdeInstance, MAKEINTRESOURCEA(169));
      SetCursor(hand ? hand : LoadCursorA(nullptr, IDC_HAND));
      // TRUE ends the processing of the message, so the static control's default handling cannot
      // put the arrow back.
      return TRUE;
    }
    case WM_NCDESTROY:
      ideHyperlinkDetach(hwnd);
      return old ? CallWindowProcA(old, hwnd, message, wParam, lParam) : 0;
  }
  return old ? CallWindowProcA(old, hwnd, message, wParam, lParam) : DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

// Turns a static control into a link by subclassing it; the original procedure and the underlined
// font are kept as window properties. The procedure property also marks the control as attached,
// so a second call does nothing and hyperlinkProc is never saved as its own predecessor.
void ideHyperlinkAttach(HWND control) {
  if (!control || GetPropA(control, kPropWndProc)) return;
  HFONT font = (HFONT)SendMessageA(control, WM_GETFONT, 0, 0);
  LOGFONTA lf;
  if (!font || !GetObjectA(font, sizeof lf, &lf)) GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
  // The underlined font is a copy, since the control's own font may be shared. The copy belongs to
  // the property and is deleted in ideHyperlinkDetach.
  lf.lfUnderline = TRUE;
  SetPropA(control, kPropFont, CreateFontIndirectA(&lf));
  // Without SS_NOTIFY a static control is transparent to the mouse: it would get no cursor
  // messages and send its parent no clicks.
  SetWindowLongA(control, GWL_STYLE, GetWindowLongA(control, GWL_STYLE) | SS_NOTIFY);
  LONG_PTR old = SetWindowLongPtrA(control, GWLP_WNDPROC, (LONG_PTR)hyperlinkProc);
  SetPropA(control, kPropWndProc, (HANDLE)old);
  InvalidateRect(control, nullptr, TRUE);
}

// Undoes the attachment and may be called more than once, because a control without the saved
// procedure is left alone. The procedure is restored before the font is deleted, so no later paint
// can pick up a dead font.
void ideHyperlinkDetach(HWND control) {
  WNDPROC old = reinterpret_cast<WNDPROC>(GetPropA(control, kPropWndProc));
  if (!old) return;
  SetWindowLongPtrA(control, GWLP_WNDPROC, (LONG_PTR)old);
  RemovePropA(control, kPropWndProc);
  HFONT font = (HFONT)RemovePropA(control, kPropFont);
  if (font) DeleteObject(font);
  InvalidateRect(control, nullptr, TRUE);
}

// ---- owner-drawn tabs ------------------------------------------------------------------------

void ideDrawTab(const DRAWITEMSTRUCT* di) {
  if (!di || di->CtlType != ODT_TAB || !(di->itemAction & ODA_DRAWENTIRE)) return;
  HDC dc = di->hDC;
  RECT r = di->rcItem;
  bool selected = (di->itemState & ODS_SELECTED) != 0;
  bool hot = (di->itemState & ODS_HOTLIGHT) || tabIsHot(di->hwndItem, (int)di->itemID);
  // The selected tab reaches one pixel lower and keeps its full width, while the others are
  // narrowed by 2 pixels on each side, which makes the selected one stand out.
  if (selected)
    r.bottom += 1;
  else
    InflateRect(&r, -2, 0);
  const COLORREF cyan = RGB(0, 255, 255);
  if (!(gIDEFlags & IdeFlagSolidHotTrack)) {
    ManAuxFillGradientRect(dc, &r, GetSysColor(COLOR_BTNFACE));
    if (hot) {
      HPEN pen = CreatePen(PS_SOLID, 2, cyan);
      HGDIOBJ oldPen = SelectObject(dc, pen);
      ManAuxDrawHottrack(dc, &r);
      SelectObject(dc, oldPen);
      DeleteObject(pen);
    }
  } else {
    ManAuxFillRect(dc, &r, hot ? cyan : GetSysColor(COLOR_BTNFACE));
  }
  // The left, bottom and right edges.
  HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  // Only the first SelectObject returns the device context's own pen. It must be put back before
  // the two new pens are deleted, since a pen still selected cannot be deleted.
  HGDIOBJ oldPen = SelectObject(dc, light);
  MoveToEx(dc, r.left, r.top, nullptr);
  LineTo(dc, r.left, r.bottom - 1);
  SelectObject(dc, dark);
  LineTo(dc, r.right - 1, r.bottom - 1);
  // LineTo leaves out its end point, so going to r.top - 1 is what paints the pixel at r.top.
  LineTo(dc, r.right - 1, r.top - 1);
  SelectObject(dc, oldPen);
  DeleteObject(light);
  DeleteObject(dark);

  char text[MAX_PATH];
  TCITEMA item;
  std::memset(&item, 0, sizeof item);
  item.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  text[0] = 0;
  // If the tab cannot be read, image and document are cleared, so the code below draws neither an
  // icon nor the query colour.
  if (!TabCtrl_GetItem(di->hwndItem, (int)di->itemID, &item)) {
    item.iImage = -1;
    item.lParam = 0;
  }
  RECT tr = r;
  tr.left += 4;
  if (item.iImage >= 0) {
    HIMAGELIST images = TabCtrl_GetImageList(di->hwndItem);
    int cx = 0, cy = 0;
    if (images && ImageList_GetIconSize(images, &cx, &cy)) {
      // The icon stands on the same line as the text, 2 pixels above the tab's lower edge, and the
      // text then starts 4 pixels to its right.
      ImageList_Draw(images, item.iImage, dc, tr.left, r.bottom - 2 - cy, ILD_TRANSPARENT);
      tr.left += cx + 4;
    }
  }
  COLORREF colour = GetSysColor(hot ? COLOR_HOTLIGHT : COLOR_BTNTEXT);
  // Only in the files tab is lParam an editor document, so the control has to be checked before
  // the cast. Red for a query editor takes precedence over the hot colour.
  if (di->hwndItem == ghwndFilesTab && item.lParam &&
      (EdiGetFlags(reinterpret_cast<EdiDoc*>(item.lParam)) & IDE_EDITOR_QUERY))
    colour = RGB(255, 0, 0);
  SetTextColor(dc, colour);
  int oldMode = SetBkMode(dc, TRANSPARENT);
  tr.bottom -= 2;
  DrawTextA(dc, text, -1, &tr, DT_SINGLELINE | DT_BOTTOM | DT_LEFT | DT_NOPREFIX);
  SetBkMode(dc, oldMode);
}

// ---- dropped files ---------------------------------------------------------------------------

// Files dropped on the main window (its children do not take drops): onto the visible project
// tree they go to the project, anywhere else each opens in a tab as text.  The drop's point is
// in the main window's client area.
void ideDropFiles(HDROP drop) {
  HWND tree = ghwndTreeProject;
  POINT at;
  // DragQueryPoint gives client coordinates and GetWindowRect gives screen coordinates, so the
  // point is converted below before the two are compared.
  if (tree && IsWindowVisible(tree) && DragQueryPoint(drop, &at)) {
    HWND main = GetAncestor(tree, GA_ROOT);
    RECT r;
    if (main && ClientToScreen(main, &at) && GetWindowRect(tree, &r) && PtInRect(&r, at)) {
      projectDropFiles(drop);  // finishes the drop
      return;
    }
  }
  UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; i++) {
    // A name longer than a path may be is left out, never opened cut short.
    UINT n = DragQueryFileA(drop, i, nullptr, 0);
    char path[MAX_PATH];
    // The first query returns the length without the terminator, so at most MAX_PATH - 1
    // characters are accepted, and the second must deliver exactly that many.
    if (n == 0 || n >= sizeof path || DragQueryFileA(drop, i, path, sizeof path) != n) continue;
    ideOpenFile(path, 0, IDE_OPEN_TEXT);
  }
  DragFinish(drop);
}

// ---- transparency ----------------------------------------------------------------------------

namespace {

typedef BOOL(WINAPI* SetLayeredProc)(HWND, COLORREF, BYTE, DWORD);
const char kPropTranslucency[] = "PROP_TRANSLUCENCY";
const int kTransparencySlider = 1415;

SetLayeredProc layeredFunction() {
  HMODULE user = GetModuleHandleA("USER32");
  return user ? reinterpret_cast<SetLayeredProc>(
                    reinterpret_cast<void*>(GetProcAddress(user, "SetLayeredWindowAttributes"))) : nullptr;
}

void applyAlpha(HWND target, int alpha) {
  SetLayeredProc setLayered = layeredFunction();
  if (!setLayered) return;
  LONG ex = GetWindowLongA(target, GWL_EXSTYLE);
  // The layered style has to be present first, because SetLayeredWindowAttributes fails on a
  // window without it.
  if (!(ex & WS_EX_LAYERED)) SetWindowLongA(target, GWL_EXSTYLE, ex | WS_EX_LAYERED);
  setLayered(target, 0, (BYTE)alpha, LWA_ALPHA);
  // The value is remembered on the window itself, so a dialog opened later can start its slider
  // there. 0 is fully transparent and 255 opaque.
  SetPropA(target, kPropTranslucency, (HANDLE)(INT_PTR)alpha);
}

INT_PTR CALLBACK transparencyProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND target = (HWND)GetWindowLongPtrA(dialog, DWLP_USER);
  switch (message) {
    case WM_INITDIALOG: {
      // The target window comes in through lParam and is stored for later messages; the value read
      // at the top of the procedure is not yet set during this one.
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      HWND bar = GetDlgItem(dialog, kTransparencySlider);
      SetScrollRange(bar, SB_CTL, 0, 255, FALSE);
      SetScrollPos(bar, SB_CTL, (int)(INT_PTR)GetPropA((HWND)lParam, kPropTranslucency), TRUE);
      return TRUE;
    }
    case WM_HSCROLL: {
      HWND bar = (HWND)lParam;
      if (GetDlgCtrlID(bar) != kTransparencySlider) break;
      int pos = GetScrollPos(bar, SB_CTL);
      switch (LOWORD(wParam)) {
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: pos = (short)HIWORD(wParam); break;
        case SB_LINELEFT: pos -= 1; break;
        case SB_LINERIGHT: pos += 1; break;
        case SB_PAGELEFT: pos -= 16; break;
        case SB_PAGERIGHT: pos += 16; break;
        case SB_LEFT: pos = 0; break;
        case SB_RIGHT: pos = 255; break;
        default: return TRUE;
      }
      // Line and page steps can leave the range: from 250 a page right gives 266, which becomes
      // 255. Without the limit the cast to BYTE would turn 266 into 10.
      pos = pos < 0 ? 0 : pos > 255 ? 255 : pos;
      // A scroll bar control does not move its own thumb, so the new position has to be set here.
      SetScrollPos(bar, SB_CTL, pos, TRUE);
      applyAlpha(target, pos);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) {
        // The dialog is modeless, made with CreateDialogParamA, so it is closed with DestroyWindow
        // and not with EndDialog.
        DestroyWindow(dialog);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

HWND ideShowTransparencyDialog(HWND window) {
  if (!layeredFunction()) return nullptr;
  HWND dialog = CreateDialogParamA(gIdeInstance, MAKEINTRESOURCEA(201), window, transparencyProc, (LPARAM)window);
  if (dialog) ShowWindow(dialog, SW_SHOW);
  return dialog;
}

// Tests whether the caller's effective token has the Administrators group enabled. Under User
// Account Control an administrator's process that is not elevated therefore gives 0, and so does
// any failure on the way.
int ideIsUserAdmin(void) {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                &administrators))
    return 0;
  BOOL member = FALSE;
  if (!CheckTokenMembership(nullptr, administrators, &member)) member = FALSE;
  FreeSid(administrators);
  return member ? 1 : 0;
}

// ---- a dialog's rectangle in the settings ----------------------------------------------------
namespace {
// The sides are numbered left, top, right, bottom, and both callers below rely on that order. The
// result points at the stored setting, so writing through it changes the setting; the callers skip
// a null pointer.
int* rectKey(LPCSTR section, int side) {
  static const char* const keys[] = {"w2l", "w2t", "w2r", "w2b"};
  return settingsInt(section, keys[side]);
}
}  // namespace

void ideDialogPlace(HWND dialog, LPCSTR section) {
  int *l = rectKey(section, 0), *t = rectKey(section, 1), *r = rectKey(section, 2), *b = rectKey(section, 3);
  // A rectangle is used only if all four settings are available and it has a positive width and
  // height. Settings that are all zero count as never stored, and the dialog is then centred on
  // the main window.
  if (l && t && r && b && (*l || *t || *r || *b) && *r > *l && *b > *t) {
    RECT rc = {*l, *t, *r, *b};
    settingsClipRect(&rc, 0);
    // The settings hold edges while SetWindowPos wants a size: 100, 80, 500, 380 gives a dialog of
    // 400 by 300 at 100, 80, unless the clipping changed it.
    SetWindowPos(dialog, NULL, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, SWP_NOZORDER);
  } else {
    HelpCenterWindow(dialog, gIdeMainWindow);
  }
}

// Stores screen coordinates, as ideDialogPlace expects. It has to run while the dialog's window
// still exists; otherwise GetWindowRect fails and the earlier settings stay.
void ideDialogStoreRect(HWND dialog, LPCSTR section) {
  RECT rc;
  if (!GetWindowRect(dialog, &rc)) return;
  const LONG sides[] = {rc.left, rc.top, rc.right, rc.bottom};
  for (int side = 0; side < 4; side++)
    if (int* v = rectKey(section, side)) *v = sides[side];
}
