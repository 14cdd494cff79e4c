// The IDE driven as a person drives it, for the end-to-end tests and the build benchmark: a
// project folder written as the project dialog would leave it, menu commands chosen with the
// mouse, keys pressed through the accelerator table, modal dialogs answered, waits on what the
// IDE shows (messages arriving), and processes watched until they end.
#pragma once
#include <ide.h>

#include <w32/testhooks.h>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../../../rtl/query/console.h"

namespace e2e {

// ---- the project folder -------------------------------------------------------------------------
struct ProjectFile {
  std::string name;  // relative to the project folder
  DWORD kind;        // INFO_KIND_MODULE or INFO_KIND_QUERY (| INFO_KIND_ACTIVE)
  std::string preBuild, postBuild;  // each command ended by "\n"
  DWORD bldflags = 266;             // error limit 10, warnings as errors
};

inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The text of a project file (".zqp") listing the files with their settings.
inline std::string projectText(const std::vector<ProjectFile>& files) {
  std::string out = "\r\n";
  for (size_t n = 0; n < files.size(); n++) {
    const ProjectFile& f = files[n];
    iniWriteSection(out, ("file" + std::to_string(n)).c_str());
    iniWriteString(out, "name", f.name.c_str());
    iniWriteInt(out, "0prebuildlen", (int)f.preBuild.size() + 1);
    iniWriteHex(out, "0prebuild", (const BYTE*)f.preBuild.c_str(), (int)f.preBuild.size() + 1);
    iniWriteInt(out, "0postbuildlen", (int)f.postBuild.size() + 1);
    iniWriteHex(out, "0postbuild", (const BYTE*)f.postBuild.c_str(), (int)f.postBuild.size() + 1);
    iniWriteInt(out, "0codeflags", 0);
    iniWriteInt(out, "0veskflags", 0);
    iniWriteInt(out, "0syntflags", 0);
    iniWriteInt(out, "0bldflags", (int)f.bldflags);
    iniWriteInt(out, "0tppt", (int)f.kind);
  }
  iniWriteSection(out, "Installer");
  iniWriteInt(out, "flags", 14);
  return out;
}

// Writes folder/name.zqp; its path.
inline std::string writeProject(const std::string& folder, const std::string& name,
                                const std::vector<ProjectFile>& files) {
  std::string path = folder + "/" + name + ".zqp";
  writeBytes(path, projectText(files));
  return path;
}

// ---- what the IDE shows ---------------------------------------------------------------------------
inline std::string paneText(int pane = MSG_PANE_BUILD) {
  std::string s;
  EdiDoc* doc = IDEMsgGetEditor(pane);
  for (EdiLine* n = doc ? doc->head.next : nullptr; n; n = n->next) s += std::string(n->text, n->length) + "\n";
  return s;
}

// The results console's text, row by row up to its cursor.
inline std::string consoleText() {
  int column = 0, row = 0;
  rtlConsoleGetCursor(&column, &row);
  std::string s;
  for (int r = 0; r <= row; r++) {
    char buf[512] = "";
    if (!rtlConsoleReadRow(r, buf, sizeof buf)) continue;
    std::string row = buf;
    while (!row.empty() && row.back() == ' ') row.pop_back();
    s += row + "\n";
  }
  return s;
}

inline long long nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Runs the thread's messages until done() holds or ceilingMs have passed; whether it holds.  The
// thread sleeps until a message comes (the build and query threads post what they print); the
// condition is looked at again at least every 50 ms for what changes without a message.
inline bool runUntil(const std::function<bool()>& done, int ceilingMs) {
  long long end = nowMs() + ceilingMs;
  for (;;) {
    w32RunUntilIdle();
    if (done()) return true;
    long long left = end - nowMs();
    if (left <= 0) return false;
    MsgWaitForMultipleObjects(0, NULL, FALSE, (DWORD)(left < 50 ? left : 50), QS_ALLINPUT);
  }
}

// The quit the main window posts when it is destroyed: taken, as the IDE's own loop takes it, so
// that an IDE started after it (a restart within a case, the next case) finds its queue clear.
inline void takeQuit() {
  MSG m;
  while (PeekMessageA(&m, NULL, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}

// ---- input as a person gives it ------------------------------------------------------------------
inline void click(int x, int y, DWORD time = 0) {
  if (!time) time = GetTickCount();
  w32InjectMouseAt(WM_MOUSEMOVE, x, y, 0, time);
  w32InjectMouseAt(WM_LBUTTONDOWN, x, y, 0, time);
  w32InjectMouseAt(WM_LBUTTONUP, x, y, 0, time);
}

// Two presses 20 ms apart, however long the injection takes.
inline void doubleClick(int x, int y) {
  DWORD t = GetTickCount();
  w32InjectMouseAt(WM_MOUSEMOVE, x, y, 0, t);
  for (DWORD at : {t, t + 20}) {
    w32InjectMouseAt(WM_LBUTTONDOWN, x, y, 0, at);
    w32InjectMouseAt(WM_LBUTTONUP, x, y, 0, at + 10);
  }
}

inline POINT centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// 1 when the menu or one of its pop-ups holds the command.
inline bool menuHolds(HMENU menu, int command) {
  for (int i = 0; menu && i < GetMenuItemCount(menu); i++)
    if ((int)GetMenuItemID(menu, i) == command || menuHolds(GetSubMenu(menu, i), command)) return true;
  return false;
}

// The step of chooseMenu that runs in the menu's own modal loop (from a timer of that loop): it
// walks down the open pop-ups to the command, opening the pop-up on the way with a click, and
// clicks the command's item.
struct MenuChoice {
  HWND main;
  HMENU top;
  int command;
  long long end;
  UINT_PTR timer;
  std::string problem;
  static MenuChoice*& current() {
    static MenuChoice* c = nullptr;
    return c;
  }
  static void escape(int times) {
    for (int i = 0; i < times; i++) {
      w32InjectKey(VK_ESCAPE, TRUE);
      w32InjectKey(VK_ESCAPE, FALSE);
    }
  }
  void finish(const std::string& why, int escapes) {
    KillTimer(NULL, timer);
    timer = 0;
    problem = why;
    escape(escapes);
  }
  static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
    MenuChoice* c = current();
    if (!c || !c->timer) return;
    HMENU level = c->top;
    for (int depth = 1; depth < 8; depth++) {
      RECT item;
      if (!GetMenuItemRect(c->main, level, 0, &item)) {
        // Not open (yet).
        break;
      }
      int n = GetMenuItemCount(level);
      for (int i = 0; i < n; i++) {
        if ((int)GetMenuItemID(level, i) == c->command) {
          if (GetMenuState(level, i, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED))
            return c->finish("the item " + std::to_string(c->command) + " is grayed", depth + 1);
          GetMenuItemRect(c->main, level, i, &item);
          KillTimer(NULL, c->timer);
          c->timer = 0;
          c->problem.clear();
          POINT p = centre(item);
          click(p.x, p.y);
          return;
        }
      }
      HMENU next = NULL;
      for (int i = 0; i < n && !next; i++) {
        HMENU sub = GetSubMenu(level, i);
        if (!sub || !menuHolds(sub, c->command)) continue;
        RECT subItem;
        if (!GetMenuItemRect(c->main, sub, 0, &subItem)) {
          // Its pop-up is not open: a click on its item opens it.
          GetMenuItemRect(c->main, level, i, &item);
          POINT p = centre(item);
          click(p.x, p.y);
          return;
        }
        next = sub;
      }
      if (!next) return c->finish("command " + std::to_string(c->command) + " is on no open pop-up", depth + 1);
      level = next;
    }
    if (nowMs() > c->end) c->finish("the pop-up did not open", 3);
  }
};

// ---- toolbars -------------------------------------------------------------------------------------
// The toolbar of a band (0 the menu band, 1 File ... 5 Debug); NULL when there is none.
inline HWND bandToolbar(int bandId) {
  ToolbarBand* band = toolbarFindBand(bandId);
  return band ? band->toolbar : NULL;
}

// The middle of a toolbar's button in screen coordinates; false when the command has no button.
inline bool buttonPoint(HWND toolbar, int command, POINT* at) {
  int index = toolbar ? (int)SendMessageA(toolbar, TB_COMMANDTOINDEX, (WPARAM)command, 0) : -1;
  RECT r;
  if (index < 0 || !SendMessageA(toolbar, TB_GETITEMRECT, (WPARAM)index, (LPARAM)&r)) return false;
  POINT p = centre(r);
  ClientToScreen(toolbar, &p);
  *at = p;
  return true;
}

// Where the title of the main menu's pop-up at barPos shows: the menu bar's item, or while the
// menu band stands for the menu bar, that band's button (40419 File ... 40425 Help).
inline bool menuTitlePoint(int barPos, POINT* at) {
  HWND main = gIdeMainWindow;
  HMENU bar = main ? GetMenu(main) : NULL;
  if (bar) {
    RECT title;
    if (!GetMenuItemRect(main, bar, barPos, &title)) return false;
    *at = centre(title);
    return true;
  }
  return buttonPoint(bandToolbar(0), 40419 + barPos, at);
}

// Chooses the command from the main window's menu with the mouse: a click on the title of the
// bar's pop-up that holds it (barPos, or -1: the one whose items hold it now), then on the items
// down to it.  The titles are the menu bar's, or the menu band's buttons while that band stands
// for the menu bar.  "" when chosen, else what stood in the way.
inline std::string chooseMenu(int command, int barPos = -1) {
  HWND main = gIdeMainWindow;
  HMENU bar = main ? GetMenu(main) : NULL;
  if (main && !bar) bar = gIdeMenu;
  if (!bar) return "no menu";
  for (int b = 0; barPos < 0 && b < GetMenuItemCount(bar); b++)
    if (menuHolds(GetSubMenu(bar, b), command)) barPos = b;
  if (barPos < 0) return "command " + std::to_string(command) + " is on no menu";
  POINT titlePoint;
  if (!menuTitlePoint(barPos, &titlePoint)) return "the menu bar has no item " + std::to_string(barPos);
  MenuChoice c{main, GetSubMenu(bar, barPos), command, nowMs() + 60000, 0, "the pop-up did not open"};
  MenuChoice::current() = &c;
  c.timer = SetTimer(NULL, 0, 10, &MenuChoice::tick);
  click(titlePoint.x, titlePoint.y);
  runUntil([&] { return c.timer == 0; }, 70000);
  if (c.timer) KillTimer(NULL, c.timer);
  c.timer = 0;
  w32RunUntilIdle();
  MenuChoice::current() = nullptr;
  return c.problem;
}

// The messages waiting now, taken as the IDE's own loop takes them (ideTakeMessage): the modeless
// dialogs first, then the accelerator table.  Then whatever they caused runs.
inline void runAsTheIdeLoop() {
  MSG m;
  while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) ideTakeMessage(&m);
  w32RunUntilIdle();
}

// Presses the keys the accelerator table binds to the command, into the main window or, given
// one, the window that has the focus; false when none are bound.
inline bool pressAccelerator(int command, HWND focus = NULL) {
  if (!gIdeAccel) return false;
  int n = CopyAcceleratorTableA(gIdeAccel, NULL, 0);
  std::vector<ACCEL> table(n > 0 ? n : 1);
  n = CopyAcceleratorTableA(gIdeAccel, table.data(), n);
  for (int i = 0; i < n; i++) {
    const ACCEL& a = table[i];
    if (a.cmd != command || !(a.fVirt & FVIRTKEY)) continue;
    std::vector<UINT> mods;
    if (a.fVirt & FCONTROL) mods.push_back(VK_CONTROL);
    if (a.fVirt & FSHIFT) mods.push_back(VK_SHIFT);
    if (a.fVirt & FALT) mods.push_back(VK_MENU);
    if (!focus) SetFocus(gIdeMainWindow);
    for (UINT m : mods) w32InjectKey(m, TRUE);
    w32InjectKey(a.key, TRUE);
    w32InjectKey(a.key, FALSE);
    for (size_t k = mods.size(); k-- > 0;) w32InjectKey(mods[k], FALSE);
    runAsTheIdeLoop();
    return true;
  }
  return false;
}

// Where a line of a document's text window shows, in screen coordinates (scrolled into view).
inline bool pointOfLine(EdiDoc* doc, int line, POINT* at) {
  if (!doc || !doc->hwndText) return false;
  EdiSetLineCol(doc, line, 0);
  w32RunUntilIdle();
  RECT client;
  GetClientRect(doc->hwndText, &client);
  for (int y = client.top + 1; y < client.bottom; y++) {
    int l = -1, c = -1;
    if (EdiGetLineColAtPoint(doc, 40, y, &l, &c) && l == line) {
      // The middle of the line's band.
      int bottom = y;
      while (bottom + 1 < client.bottom && EdiGetLineColAtPoint(doc, 40, bottom + 1, &l, &c) && l == line) bottom++;
      POINT p{40, (y + bottom) / 2};
      ClientToScreen(doc->hwndText, &p);
      *at = p;
      return true;
    }
  }
  return false;
}

inline void rightClick(int x, int y, DWORD time = 0) {
  if (!time) time = GetTickCount();
  w32InjectMouseAt(WM_MOUSEMOVE, x, y, 0, time);
  w32InjectMouseAt(WM_RBUTTONDOWN, x, y, 0, time);
  w32InjectMouseAt(WM_RBUTTONUP, x, y, 0, time);
}

// A point of a window's client area in screen coordinates.
inline POINT toScreen(HWND w, POINT p) {
  ClientToScreen(w, &p);
  return p;
}

// Where the text of a line shows from the column on (the middle of the character's cell, screen
// coordinates), scrolled into view.
inline bool pointOfColumn(EdiDoc* doc, int line, int column, POINT* at) {
  POINT row;
  if (!pointOfLine(doc, line, &row)) return false;
  ScreenToClient(doc->hwndText, &row);
  RECT client;
  GetClientRect(doc->hwndText, &client);
  int first = -1, last = -1;
  for (int x = client.left; x < client.right; x++) {
    int l = -1, c = -1;
    if (!EdiGetLineColAtPoint(doc, x, row.y, &l, &c) || l != line) continue;
    if (c == column && first < 0) first = x;
    if (c == column) last = x;
    if (c > column) break;
  }
  if (first < 0) return false;
  *at = toScreen(doc->hwndText, POINT{(first + last) / 2, row.y});
  return true;
}

// ---- tree views and list views --------------------------------------------------------------------
inline std::string treeText(HWND tree, HTREEITEM item) {
  char buf[512] = "";
  TVITEMA it;
  std::memset(&it, 0, sizeof it);
  it.mask = TVIF_TEXT;
  it.hItem = item;
  it.pszText = buf;
  it.cchTextMax = sizeof buf;
  SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)&it);
  return buf;
}

// The children of an item (NULL: the roots), in the tree's order.
inline std::vector<HTREEITEM> treeChildren(HWND tree, HTREEITEM parent) {
  std::vector<HTREEITEM> out;
  HTREEITEM c = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, parent ? TVGN_CHILD : TVGN_ROOT, (LPARAM)parent);
  for (; c; c = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)c)) out.push_back(c);
  return out;
}

inline std::vector<std::string> treeChildTexts(HWND tree, HTREEITEM parent) {
  std::vector<std::string> out;
  for (HTREEITEM c : treeChildren(tree, parent)) out.push_back(treeText(tree, c));
  return out;
}

inline std::string listText(HWND list, int row, int column) {
  char buf[512] = "";
  LVITEMA it;
  std::memset(&it, 0, sizeof it);
  it.iSubItem = column;
  it.pszText = buf;
  it.cchTextMax = sizeof buf;
  SendMessageA(list, LVM_GETITEMTEXTA, (WPARAM)row, (LPARAM)&it);
  return buf;
}

// One column's texts, row by row.
inline std::vector<std::string> listColumn(HWND list, int column) {
  std::vector<std::string> out;
  int n = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
  for (int r = 0; r < n; r++) out.push_back(listText(list, r, column));
  return out;
}

inline LPARAM listParam(HWND list, int row) {
  LVITEMA it;
  std::memset(&it, 0, sizeof it);
  it.mask = LVIF_PARAM;
  it.iItem = row;
  SendMessageA(list, LVM_GETITEMA, 0, (LPARAM)&it);
  return it.lParam;
}

// The row whose first column reads text; -1 when none.
inline int listFind(HWND list, const std::string& text) {
  std::vector<std::string> rows = listColumn(list, 0);
  for (size_t r = 0; r < rows.size(); r++)
    if (rows[r] == text) return (int)r;
  return -1;
}

// The middle of a row's label, in screen coordinates (scrolled into view).
inline POINT listRowPoint(HWND list, int row) {
  SendMessageA(list, LVM_ENSUREVISIBLE, (WPARAM)row, FALSE);
  w32RunUntilIdle();
  RECT r;
  std::memset(&r, 0, sizeof r);
  r.left = LVIR_LABEL;
  SendMessageA(list, LVM_GETITEMRECT, (WPARAM)row, (LPARAM)&r);
  return toScreen(list, POINT{r.left + 6, (r.top + r.bottom) / 2});
}

// The middle of the header item that shows the column, in screen coordinates.
inline POINT headerPoint(HWND list, int column) {
  HWND header = (HWND)SendMessageA(list, LVM_GETHEADER, 0, 0);
  RECT r;
  std::memset(&r, 0, sizeof r);
  SendMessageA(header, HDM_GETITEMRECT, (WPARAM)column, (LPARAM)&r);
  return toScreen(header, centre(r));
}

// ---- windows that run a loop of their own: context menus and modal dialogs ------------------------
// The visible top-level windows, topmost first.
inline BOOL CALLBACK addShownWindow(HWND w, LPARAM to) {
  if (IsWindowVisible(w)) ((std::vector<HWND>*)to)->push_back(w);
  return TRUE;
}
inline std::vector<HWND> topWindows() {
  std::vector<HWND> out;
  EnumWindows(&addShownWindow, (LPARAM)&out);
  return out;
}

inline std::vector<HWND> topWindowsOfClass(const char* cls) {
  std::vector<HWND> out;
  for (HWND w : topWindows()) {
    char name[64] = "";
    GetClassNameA(w, name, sizeof name);
    if (std::string(name) == cls) out.push_back(w);
  }
  return out;
}

// While a loop of its own runs (a tracked menu, a modal dialog), step() is asked every 10 ms from
// a timer of that loop until it says it is done.  A case whose steps wait for an effect that never
// comes fails instead of hanging: once limitMs have passed and the case has not come back from
// the loops (wait() has not returned: the steps are not done, or they are and a loop they opened
// still runs, as a dialog whose closing click was not taken), every menu and dialog of the thread
// is ended, on every tick, so that the loops return.  expired() tells; the end-to-end fixture
// fails every case in which an InLoop expired.
class InLoop {
 public:
  static constexpr int kLimitMs = 120000;
  explicit InLoop(std::function<bool()> step, int limitMs = kLimitMs)
      : step_(std::move(step)), limitMs_(limitMs), end_(nowMs() + limitMs) {
    self() = this;
    timer_ = SetTimer(NULL, 0, 10, &InLoop::tick);
  }
  ~InLoop() {
    if (timer_) KillTimer(NULL, timer_);
    if (self() == this) self() = nullptr;
  }
  bool done() const { return finished_; }
  bool expired() const { return expired_; }
  // Runs the thread's messages until the steps are done or the limit ended the loops (at most
  // ceilingMs): the case is back from the loops, and the limit no longer applies.  Whether the
  // steps are done.
  bool wait(int ceilingMs) {
    bool ok = runUntil([&] { return finished_ || expired_; }, ceilingMs) && finished_;
    if (timer_) KillTimer(NULL, timer_);
    timer_ = 0;
    w32RunUntilIdle();
    return ok;
  }
  // What the InLoops that expired since the last take found open.
  static std::string takeExpiries() {
    std::string s = expiries();
    expiries().clear();
    return s;
  }

 private:
  static InLoop*& self() {
    static InLoop* l = nullptr;
    return l;
  }
  static std::string& expiries() {
    static std::string s;
    return s;
  }
  static BOOL CALLBACK endDialog(HWND w, LPARAM ended) {
    char cls[64] = "", text[128] = "";
    GetClassNameA(w, cls, sizeof cls);
    if (!IsWindowVisible(w) || std::string(cls) != "#32770") return TRUE;
    GetWindowTextA(w, text, sizeof text);
    *(std::string*)ended += std::string(" \"") + text + "\"";
    EndDialog(w, IDCANCEL);
    return TRUE;
  }
  static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
    InLoop* l = self();
    if (!l || !l->timer_ || l->busy_) return;
    if (!l->finished_) {
      l->busy_ = true;
      l->finished_ = l->step_();
      l->busy_ = false;
    }
    if (nowMs() <= l->end_) return;
    std::string ended;
    bool menu = !topWindowsOfClass("#32768").empty();
    if (menu) EndMenu();
    EnumThreadWindows(GetCurrentThreadId(), &InLoop::endDialog, (LPARAM)&ended);
    if (menu) ended += " a menu";
    if (!l->expired_ || !ended.empty())
      expiries() += std::string("the case still waited in a loop ") + std::to_string(l->limitMs_ / 1000) +
                    " s after its steps began (" + (l->finished_ ? "they were done" : "they were not done") +
                    "); ended:" + (ended.empty() ? " nothing" : ended) + "\n";
    l->expired_ = true;
  }
  std::function<bool()> step_;
  int limitMs_;
  long long end_;
  UINT_PTR timer_ = 0;
  bool busy_ = false, finished_ = false, expired_ = false;
};

// The context menu that open() brings up (a right click): the command's item is clicked.  "" when
// chosen, else what stood in the way (the menu did not open, the item is not on it or grayed: the
// menu is then closed with Escape).  states, when given, gets the state of every command of the
// menu as it opened (MF_GRAYED, MF_CHECKED).
inline std::string choosePopup(const std::function<void()>& open, int command,
                               std::vector<std::pair<int, UINT>>* states = nullptr) {
  std::string problem = "the context menu did not open";
  InLoop loop([&] {
    std::vector<HWND> popups = topWindowsOfClass("#32768");
    if (popups.empty()) return false;
    HMENU menu = (HMENU)SendMessageA(popups.front(), MN_GETHMENU, 0, 0);
    if (!menu) return false;
    int n = GetMenuItemCount(menu);
    if (states)
      for (int i = 0; i < n; i++)
        if (!GetSubMenu(menu, i) && GetMenuItemID(menu, i) != 0)
          states->push_back({(int)GetMenuItemID(menu, i), GetMenuState(menu, i, MF_BYPOSITION)});
    for (int i = 0; i < n; i++) {
      if ((int)GetMenuItemID(menu, i) != command) continue;
      if (GetMenuState(menu, i, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED)) {
        problem = "the item " + std::to_string(command) + " is grayed";
        MenuChoice::escape(1);
        return true;
      }
      RECT item;
      if (!GetMenuItemRect(NULL, menu, i, &item)) return false;
      problem.clear();
      POINT p = centre(item);
      click(p.x, p.y);
      return true;
    }
    problem = "command " + std::to_string(command) + " is not on the context menu";
    MenuChoice::escape(1);
    return true;
  });
  open();
  loop.wait(60000);
  return problem;
}

// The top-level window whose caption holds the text; NULL when none is shown.
inline HWND windowByCaption(const std::string& caption) {
  for (HWND w : topWindows()) {
    char text[256] = "";
    GetWindowTextA(w, text, sizeof text);
    if (std::string(text).find(caption) != std::string::npos) return w;
  }
  return NULL;
}

// Runs open(), which shows a modal dialog whose caption holds `caption`; once the dialog shows,
// act(dialog) runs inside its loop (it ends the dialog, e.g. with a click on a button).  Whether
// the dialog showed.
inline bool inModalDialog(const std::string& caption, const std::function<void()>& open,
                          const std::function<void(HWND)>& act) {
  bool seen = false;
  InLoop loop([&] {
    HWND d = windowByCaption(caption);
    if (!d) return false;
    seen = true;
    act(d);
    return true;
  });
  open();
  loop.wait(60000);
  return seen;
}

// ---- modal dialogs --------------------------------------------------------------------------------
// A dialog's button by its text (without '&').
inline HWND buttonByText(HWND dialog, const std::string& text) {
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char buf[128] = "";
    GetWindowTextA(c, buf, sizeof buf);
    std::string t;
    for (const char* p = buf; *p; p++)
      if (*p != '&') t += *p;
    if (t == text) return c;
  }
  return NULL;
}

// Answers the modal dialogs that open while it lives: for a dialog whose caption holds `caption`,
// the button with the text `button` is clicked; every such dialog is counted.
class DialogAnswer {
 public:
  DialogAnswer(const std::string& caption, const std::string& button) : caption_(caption), button_(button) {
    self() = this;
    hook_ = SetWindowsHookExA(WH_CBT, &DialogAnswer::cbt, NULL, GetCurrentThreadId());
  }
  ~DialogAnswer() {
    if (hook_) UnhookWindowsHookEx(hook_);
    self() = nullptr;
  }
  int seen = 0;

 private:
  static DialogAnswer*& self() {
    static DialogAnswer* a = nullptr;
    return a;
  }
  static LRESULT CALLBACK cbt(int code, WPARAM wp, LPARAM lp) {
    DialogAnswer* a = self();
    if (a && code == HCBT_ACTIVATE) {
      HWND w = (HWND)wp;
      char text[256] = "";
      GetWindowTextA(w, text, sizeof text);
      if (std::string(text).find(a->caption_) != std::string::npos) {
        a->seen++;
        HWND b = buttonByText(w, a->button_);
        if (b) PostMessageA(w, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(b), BN_CLICKED), (LPARAM)b);
      }
    }
    return CallNextHookEx(a ? a->hook_ : NULL, code, wp, lp);
  }
  std::string caption_, button_;
  HHOOK hook_ = NULL;
};

// ---- processes ------------------------------------------------------------------------------------
// Waits until the process has ended (a zombie counts as ended) or ceilingMs have passed; whether
// it ended.  The wait is on the process itself (a pidfd), not a clock.
inline bool waitProcessGone(int pid, int ceilingMs) {
  int fd = (int)syscall(434 /* pidfd_open */, pid, 0);
  if (fd < 0) return errno == ESRCH;
  struct pollfd p = {fd, POLLIN, 0};
  int r = poll(&p, 1, ceilingMs);
  close(fd);
  return r == 1;
}

}  // namespace e2e
