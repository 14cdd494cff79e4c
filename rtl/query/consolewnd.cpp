// The results console windows: the frame with its menu, the text area that shows the console
// grid with scroll bars, selection and copying, and the status bar with Pause, Abort, the elapsed
// time and the counters; the settings dialog, the system's font, colour and file choosers, the
// icon in the notification area.  The console's settings and flags are the settings record's
// (ideinfo.h).
//
// Every window here belongs to the thread that opened the console and runs there.  The query
// thread never sends to them: its prints invalidate cells of the text area (InvalidateRect only),
// its end posts, and the frame's one-second timer reads the run state, title and counters from
// the runner.  A record handed over on another thread is sent to the frame's thread.
#include "consolewnd.h"

#include <windowsx.h>
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "choice.h"
#include "console.h"
#include "ideinfo.h"
#include "rtl_errors.h"
#include "runner.h"
#include "sysservices.h"

namespace {

const char kFrameClass[] = "FrameTextOutClass";
const char kTextClass[] = "TextOutClass";
const char kTitle[] = "Zoquel Results";
const char kBoxCaption[] = "Zq Runtime Message";

enum Command {
  CmdLog = 40001,
  CmdStampTime = 40002,
  CmdStampBacktracks = 40003,
  CmdPauseEach = 40004,
  CmdOnTop = 40005,
  CmdNewLog = 40006,
  CmdSettings = 40008,
  CmdFont = 40009,
  CmdClear = 40010,
  CmdPriorityNormal = 40011,
  CmdPriorityBelow = 40012,
  CmdPriorityAbove = 40013,
  CmdPriorityIdle = 40014,
  CmdBeep = 40015,
  CmdHideInTray = 40016,
  CmdSelectAll = 40017,
  CmdCopy = 40018,
  CmdLogFolder = 40019,
  CmdViewLog = 40020,
};
enum Control { IdPause = 101, IdAbort = 102, IdSolutions = 1141, IdBacktracks = 1143, IdTime = 1145 };
const DWORD kFlagOnTop = 0x10, kFlagLog = 0x20, kFlagHidden = 0x80;

// The frame's private messages besides the run state's: the settings record handed over from
// another thread (the window functions are called on the frame's own thread only).
const UINT kMsgState = WM_APP + 3;
// The end of a query on the query thread: the tray balloon brought up to date.
const UINT kMsgBalloon = WM_APP + 4;
// Posted by WM_SIZE: the frame goes into the notification area, or comes out of it.
const UINT kMsgTrayFollow = WM_APP + 5;
// Posted from the query thread: the frame hidden, shown, or restored with its text area
// activated for line input (wParam, RtlConsoleShow); the title brought up to date.
const UINT kMsgShow = WM_APP + 6;
const UINT kMsgTitle = WM_APP + 7;

// The frame shown for a query that starts (a private value of kMsgShow's wParam).
const int kShowForQuery = 16;

// Console mode bits besides the grid's no-wrap bit.
const DWORD kModeScrollDown = 0x2, kModeScrollUp = 0x4, kModeSelecting = 0x8, kModeSelection = 0x10;

struct State {
  HWND frame = nullptr, text = nullptr, status = nullptr;
  HFONT font = nullptr;
  int cellWidth = 8, lineHeight = 16, overhang = 0;
  COLORREF fg = RGB(255, 255, 255), bg = RGB(0, 0, 0);
  HBRUSH bgBrush = nullptr;
  int scrollX = 0, scrollY = 0;
  // What the text area's pixels show: the view offsets they were drawn at (moved along by
  // ScrollWindowEx) and the count of grid moves of the rows drawn last (RtlConsoleRows::moves).
  int pixelsX = 0, pixelsY = 0;
  DWORD pixelsMoves = ~0u;
  // The elapsed time that the status bar shows.
  char shownTime[32] = "";
  int wheel = 0;
  DWORD mode = 0;
  int anchorRow = 0, anchorColumn = 0;
  bool classes = false;
  RECT place = {100, 100, 640, 400};  // the frame's rectangle from the record, fitted
  int show = SW_SHOWNORMAL;
  bool hidden = false;
  bool applying = false;  // the frame follows the record: nothing to save back meanwhile
  bool userSized = false;  // the frame took a size that neither the record nor the console gave it
  // The status bar's row as its template lays it out (status bar coordinates), left to right.
  RECT statusTemplate[7] = {};
  int iconShown = -1;     // the run state whose icons the frame has (an RtlRunShown)
  // The notification area: the icon is there, its balloon shows, the mouse rested on it since
  // the last tick, the tray menu is open; the frame's timer ticks.
  bool inTray = false, balloon = false, mouseOnIcon = false, trayMenuOpen = false;
  unsigned ticks = 0;
};
State g;

HINSTANCE self() {
  HMODULE m = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&self), &m);
  return m;
}

void gridSize(int* w, int* h) {
  rtlConsoleGetSize(w, h);
  if (*w < 1) *w = 1;
  if (*h < 1) *h = 1;
}

// The console flags live in the settings record; they change under the console lock.
DWORD consoleFlags() { return rtlGetConsoleFlags(); }

void setFlags(DWORD mask, DWORD value) {
  rtlConsoleLock();
  rtlSetConsoleFlags((rtlGetConsoleFlags() & ~mask) | (value & mask));
  rtlConsoleUnlock();
}

// ---- the text area ------------------------------------------------------------------------

void invalidateCell(void*, const RECT* cell) {
  HWND t = g.text;
  if (t) InvalidateRect(t, cell, FALSE);
}

void publishView() {
  RtlConsoleView v{};
  v.cellWidth = g.cellWidth;
  v.lineHeight = g.lineHeight;
  v.overhang = g.overhang;
  v.scrollX = g.scrollX;
  v.scrollY = g.scrollY;
  v.invalidate = &invalidateCell;
  rtlConsoleSetView(&v);
}

// The console font: the settings record's, or with an empty face name Courier New 10 points.
LOGFONTA consoleFont(HDC dc) {
  RtlConsoleSettings cs;
  rtlConsoleSettingsOf(rtlModuleState(), &cs);
  if (!cs.defaultFont) return cs.font;
  LOGFONTA lf{};
  lf.lfHeight = -MulDiv(10, GetDeviceCaps(dc, LOGPIXELSY), 72);
  lf.lfCharSet = OEM_CHARSET;
  lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  std::strcpy(lf.lfFaceName, "Courier New");
  return lf;
}

void buildFont() {
  if (g.font) DeleteObject(g.font);
  HDC dc = GetDC(nullptr);
  LOGFONTA lf = consoleFont(dc);
  g.font = CreateFontIndirectA(&lf);
  HGDIOBJ old = SelectObject(dc, g.font);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  g.cellWidth = std::max(1, static_cast<int>(tm.tmAveCharWidth));
  g.lineHeight = std::max(1, static_cast<int>(tm.tmHeight + tm.tmExternalLeading));
  g.overhang = tm.tmItalic ? g.cellWidth : static_cast<int>(tm.tmOverhang);
}

// The scroll ranges follow the grid and the visible size; the view stays inside them.  A view
// that moved without its pixels (kept inside a new range) is painted again; scrollTo, which moves
// the pixels itself, says so with pixelsFollow.
void updateScrollBars(bool pixelsFollow = false) {
  if (!g.text) return;
  int w, h;
  gridSize(&w, &h);
  RECT c;
  GetClientRect(g.text, &c);
  int maxY = std::max(0, h * g.lineHeight - static_cast<int>(c.bottom));
  int maxX = std::max(0, w * g.cellWidth - static_cast<int>(c.right));
  g.scrollY = std::min(std::max(g.scrollY, 0), maxY);
  g.scrollX = std::min(std::max(g.scrollX, 0), maxX);
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, h * g.lineHeight - 1, static_cast<UINT>(c.bottom), g.scrollY, 0};
  SetScrollInfo(g.text, SB_VERT, &si, TRUE);
  SCROLLINFO sh{sizeof sh, SIF_RANGE | SIF_PAGE | SIF_POS, 0, w * g.cellWidth - 1, static_cast<UINT>(c.right), g.scrollX, 0};
  SetScrollInfo(g.text, SB_HORZ, &sh, TRUE);
  publishView();
  if (!pixelsFollow && (g.scrollX != g.pixelsX || g.scrollY != g.pixelsY)) InvalidateRect(g.text, nullptr, FALSE);
}

// The view moves, and the pixels with it.  The query thread computes the cells it invalidates
// from the view it was given: it is kept out while the view changes and the window's update
// region moves with the pixels, so that every cell it invalidates is at the right place.
void scrollTo(int bar, int pos) {
  rtlConsoleLockOutput();
  int& cur = bar == SB_VERT ? g.scrollY : g.scrollX;
  int old = cur;
  cur = pos;
  updateScrollBars(true);
  int dy = bar == SB_VERT ? old - g.scrollY : 0, dx = bar == SB_HORZ ? old - g.scrollX : 0;
  if ((dx || dy) && g.pixelsX == g.scrollX + dx && g.pixelsY == g.scrollY + dy) {
    ScrollWindowEx(g.text, dx, dy, nullptr, nullptr, nullptr, nullptr, SW_ERASE | SW_INVALIDATE);
    g.pixelsX = g.scrollX;
    g.pixelsY = g.scrollY;
  } else if (g.pixelsX != g.scrollX || g.pixelsY != g.scrollY) {
    InvalidateRect(g.text, nullptr, FALSE);  // the pixels were not those of the old view
  }
  rtlConsoleUnlockOutput();
}

void onScroll(int bar, WORD code, int thumb) {
  RECT c;
  GetClientRect(g.text, &c);
  int line = bar == SB_VERT ? g.lineHeight : g.cellWidth;
  int page = bar == SB_VERT ? c.bottom : c.right;
  int pos = bar == SB_VERT ? g.scrollY : g.scrollX;
  switch (code) {
    case SB_LINEUP: pos -= line; break;
    case SB_LINEDOWN: pos += line; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      // The message carries 16 bits of the position; a taller grid's comes from the bar.
      SCROLLINFO si{sizeof si, SIF_RANGE | SIF_TRACKPOS, 0, 0, 0, 0, 0};
      pos = GetScrollInfo(g.text, bar, &si) && si.nMax > 0xFFFF ? si.nTrackPos : thumb;
      break;
    }
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = 0x7FFFFFF; break;
    default: return;
  }
  scrollTo(bar, pos);
}

// The grid cell under a client point, clamped to the grid.
void cellAt(POINT p, int* row, int* column) {
  int w, h;
  gridSize(&w, &h);
  *row = std::min(std::max(static_cast<int>((p.y + g.scrollY) / g.lineHeight), 0), h - 1);
  *column = std::min(std::max(static_cast<int>((p.x + g.scrollX) / g.cellWidth), 0), w - 1);
}

void setSelection(bool active, int r0, int c0, int r1, int c1) {
  RtlConsoleSelection s{active, r0, c0, r1, c1};
  if (active && (r1 < r0 || (r1 == r0 && c1 < c0))) s = {TRUE, r1, c1, r0, c0};
  rtlConsoleSetSelection(&s);
  if (active) g.mode |= kModeSelection;
  else g.mode &= ~kModeSelection;
  InvalidateRect(g.text, nullptr, FALSE);
}

bool hasSelection() {
  RtlConsoleSelection s;
  rtlConsoleGetSelection(&s);
  return s.active != 0;
}

// Paints one moment of the grid: the rows in view are copied under one hold of the output lock,
// while the query thread may go on printing.  What it changes after that is invalidated again
// and painted next time.  When the rows have moved under the view since the pixels were drawn
// (the grid scrolled, was cleared or replaced; the view moved without its pixels), every row in
// view is drawn, not only the update region: the pixels outside it show rows that are no longer
// there.
void paintText(HWND h) {
  PAINTSTRUCT ps;
  HDC paintDc = BeginPaint(h, &ps);
  RECT c;
  GetClientRect(h, &c);
  int w, hh;
  gridSize(&w, &hh);
  const int top = std::max(0, g.scrollY / g.lineHeight);
  const int rows = std::max(0, static_cast<int>((c.bottom + g.scrollY) / g.lineHeight) - top + 1);
  std::string text(static_cast<size_t>(w) * rows, ' ');
  RtlConsoleRows got{};
  if (!rtlConsoleReadRows(top, rows, &text[0], static_cast<int>(text.size()), &got)) got.count = 0;
  const bool whole = got.moves != g.pixelsMoves || g.pixelsX != g.scrollX || g.pixelsY != g.scrollY;
  g.pixelsMoves = got.moves;
  g.pixelsX = g.scrollX;
  g.pixelsY = g.scrollY;
  HDC dc = whole ? GetDC(h) : paintDc;
  RECT area = whole ? c : ps.rcPaint;
  HGDIOBJ old = SelectObject(dc, g.font);
  SetTextColor(dc, g.fg);
  SetBkColor(dc, g.bg);
  const RtlConsoleSelection& sel = got.selection;
  int first = std::max(got.first, static_cast<int>((area.top + g.scrollY) / g.lineHeight));
  int last = std::min(got.first + got.count - 1, static_cast<int>((area.bottom + g.scrollY) / g.lineHeight));
  for (int r = first; r <= last; r++) {
    const char* row = text.c_str() + static_cast<size_t>(r - got.first) * got.width;
    RECT line = {0, r * g.lineHeight - g.scrollY, c.right, (r + 1) * g.lineHeight - g.scrollY};
    ExtTextOutA(dc, -g.scrollX, line.top, ETO_OPAQUE | ETO_CLIPPED, &line, row, static_cast<UINT>(got.width), nullptr);
    if (sel.active && r >= sel.startRow && r <= sel.endRow) {
      int from = r == sel.startRow ? sel.startColumn : 0;
      int to = r == sel.endRow ? sel.endColumn + 1 : got.width;
      RECT inv = {from * g.cellWidth - g.scrollX, line.top, to * g.cellWidth - g.scrollX, line.bottom};
      InvertRect(dc, &inv);
    }
  }
  // Below the grid (a window taller than the grid): the background colour.
  RECT below = {0, hh * g.lineHeight - g.scrollY, c.right, c.bottom};
  if (below.top < below.bottom) FillRect(dc, &below, g.bgBrush);
  RECT right = {w * g.cellWidth - g.scrollX, 0, c.right, c.bottom};
  if (right.left < right.right) FillRect(dc, &right, g.bgBrush);
  SelectObject(dc, old);
  if (whole) ReleaseDC(h, dc);
  EndPaint(h, &ps);
}

// The status bar follows the query once a second.  Its timer is not enough: a window thread
// takes WM_TIMER only when no window of it needs painting, and a query that prints fast keeps
// the text area needing it all the time.  So every paint of the text area brings the counters
// up to date as well when the elapsed time has moved on since they were last shown.
void refreshCountersWhenDue() {
  if (g.status && std::strcmp(rtlElapsedText(), g.shownTime) != 0) rtlConsoleRefreshCounters();
}

// The selection as text: the first row from the start column to its last non-blank character,
// middle rows up to their last non-blank one, the last row from column 0 to the end column,
// each followed by CR LF; one row alone is copied from the start to the end column.
std::string selectionText() {
  RtlConsoleSelection s;
  rtlConsoleGetSelection(&s);
  if (!s.active) return std::string();
  int w, h;
  gridSize(&w, &h);
  std::string buf(static_cast<size_t>(w) + 1, ' '), out;
  auto trimmed = [](std::string t) {
    t.erase(t.find_last_not_of(' ') + 1);
    return t;
  };
  for (int r = s.startRow; r <= s.endRow; r++) {
    if (!rtlConsoleReadRow(r, &buf[0], w + 1)) break;
    std::string row(buf.c_str(), static_cast<size_t>(w));
    if (s.startRow == s.endRow) {
      out += row.substr(static_cast<size_t>(s.startColumn), static_cast<size_t>(s.endColumn - s.startColumn + 1));
      break;
    }
    if (r == s.startRow) out += trimmed(row.substr(static_cast<size_t>(s.startColumn)));
    else if (r == s.endRow) out += row.substr(0, static_cast<size_t>(s.endColumn + 1));
    else out += trimmed(row);
    out += "\r\n";
  }
  return out;
}

void copySelection() {
  std::string t = selectionText();
  if (t.empty() || !OpenClipboard(g.frame)) return;
  EmptyClipboard();
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, t.size() + 1);
  if (mem) {
    std::memcpy(GlobalLock(mem), t.c_str(), t.size() + 1);
    GlobalUnlock(mem);
    if (!SetClipboardData(CF_TEXT, mem)) GlobalFree(mem);
  }
  CloseClipboard();
  setSelection(false, 0, 0, 0, 0);
}

// The automatic scroll step while selecting outside the text area: grows with the distance.
int scrollStep(int distance) {
  if (distance <= g.lineHeight) return 1;
  if (distance <= 2 * g.lineHeight) return 2;
  if (distance <= 3 * g.lineHeight) return 8;
  return 20;
}

int gDistance = 0;

void extendTo(POINT p) {
  int row, column;
  cellAt(p, &row, &column);
  setSelection(true, g.anchorRow, g.anchorColumn, row, column);
}

LRESULT CALLBACK textProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
      paintText(h);
      refreshCountersWhenDue();
      return 0;
    case WM_SIZE: updateScrollBars(); return 0;
    case WM_VSCROLL: onScroll(SB_VERT, LOWORD(wp), HIWORD(wp)); return 0;
    case WM_HSCROLL: onScroll(SB_HORZ, LOWORD(wp), HIWORD(wp)); return 0;
    case WM_MOUSEWHEEL: {
      g.wheel += GET_WHEEL_DELTA_WPARAM(wp);
      UINT lines = 3;
      SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
      RECT c;
      GetClientRect(h, &c);
      int visible = std::max(1, static_cast<int>(c.bottom) / g.lineHeight);
      int step = std::max(1, std::min(static_cast<int>(lines), visible));
      while (g.wheel >= WHEEL_DELTA || g.wheel <= -WHEEL_DELTA) {
        int dir = g.wheel > 0 ? -1 : 1;
        g.wheel += dir * WHEEL_DELTA;
        scrollTo(SB_VERT, g.scrollY + dir * step * g.lineHeight);
      }
      return 0;
    }
    case WM_LBUTTONDOWN: {
      SetFocus(h);
      POINT p = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      cellAt(p, &g.anchorRow, &g.anchorColumn);
      setSelection(false, 0, 0, 0, 0);
      setSelection(true, g.anchorRow, g.anchorColumn, g.anchorRow, g.anchorColumn);
      g.mode |= kModeSelecting;
      SetCapture(h);
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (!(g.mode & kModeSelecting)) return 0;
      POINT p = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      RECT c;
      GetClientRect(h, &c);
      if (p.y < 0 || p.y >= c.bottom) {
        // Outside: the view scrolls by timer (1 down, 2 up) while the mouse stays there.
        bool up = p.y < 0;
        gDistance = up ? -p.y : p.y - c.bottom + 1;
        UINT id = up ? 2 : 1;
        KillTimer(h, up ? 1 : 2);
        SetTimer(h, id, 100, nullptr);
        g.mode = (g.mode & ~(kModeScrollDown | kModeScrollUp)) | (up ? kModeScrollUp : kModeScrollDown);
      } else {
        KillTimer(h, 1);
        KillTimer(h, 2);
        g.mode &= ~(kModeScrollDown | kModeScrollUp);
      }
      extendTo(p);
      return 0;
    }
    case WM_TIMER: {
      if (wp != 1 && wp != 2) return 0;
      int step = scrollStep(gDistance) * g.lineHeight;
      scrollTo(SB_VERT, g.scrollY + (wp == 1 ? step : -step));
      POINT p;
      GetCursorPos(&p);
      ScreenToClient(h, &p);
      extendTo(p);
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      if (g.mode & kModeSelecting) {
        g.mode &= ~(kModeSelecting | kModeScrollDown | kModeScrollUp);
        KillTimer(h, 1);
        KillTimer(h, 2);
        if (msg == WM_LBUTTONUP) ReleaseCapture();
      }
      return 0;
    case WM_CONTEXTMENU: {
      // Every item of the frame's menus in one pop-up, the menus apart by separators.
      HMENU bar = GetMenu(g.frame), popup = CreatePopupMenu();
      int n = GetMenuItemCount(bar);
      for (int i = 0; i < n; i++) {
        HMENU sub = GetSubMenu(bar, i);
        if (i) AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
        for (int k = 0; k < GetMenuItemCount(sub); k++) {
          char text[128] = "";
          GetMenuStringA(sub, static_cast<UINT>(k), text, sizeof text, MF_BYPOSITION);
          UINT st = GetMenuState(sub, static_cast<UINT>(k), MF_BYPOSITION);
          if (HMENU inner = GetSubMenu(sub, k))
            AppendMenuA(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(inner), text);
          else if (st & MF_SEPARATOR)
            AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
          else
            AppendMenuA(popup, MF_STRING, GetMenuItemID(sub, k), text);
        }
      }
      SendMessageA(g.frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
      POINT p = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      UINT cmd = static_cast<UINT>(TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, p.x, p.y, 0, g.frame, nullptr));
      // The sub-menus are the frame's own: taken out before the copy goes.
      for (int i = GetMenuItemCount(popup) - 1; i >= 0; i--)
        if (GetSubMenu(popup, i)) RemoveMenu(popup, static_cast<UINT>(i), MF_BYPOSITION);
      DestroyMenu(popup);
      if (cmd) SendMessageA(g.frame, WM_COMMAND, cmd, 0);
      return 0;
    }
    default: return DefWindowProcA(h, msg, wp, lp);
  }
}

// ---- log ----------------------------------------------------------------------------------

// The log file's path: the record's, "RESULTS.LOG" when it is empty.
std::string logPath() {
  RtlConsoleSettings cs;
  rtlConsoleLock();
  rtlConsoleSettingsOf(rtlModuleState(), &cs);
  rtlConsoleUnlock();
  return cs.logPath;
}

// Under the console lock: closes the log and, with logging on, opens the record's log file at
// its end (created when missing).  False when it cannot be opened: logging is then off.
bool reopenLog(std::string* path) {
  HANDLE old = rtlConsoleSetLogFile(INVALID_HANDLE_VALUE);
  if (old != INVALID_HANDLE_VALUE) CloseHandle(old);
  if (g.status) InvalidateRect(GetDlgItem(g.status, IdTime), nullptr, TRUE);
  if (!(consoleFlags() & kFlagLog)) return true;
  *path = logPath();
  HANDLE f = CreateFileA(path->c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    setFlags(kFlagLog, 0);
    return false;
  }
  SetFilePointer(f, 0, nullptr, FILE_END);
  rtlConsoleSetLogFile(f);
  if (g.status) InvalidateRect(GetDlgItem(g.status, IdTime), nullptr, TRUE);
  return true;
}

// The log opened again as the record says; a file that cannot be opened is reported (after the
// lock is let go).
void openLog() {
  std::string path;
  rtlConsoleLock();
  bool ok = reopenLog(&path);
  rtlConsoleUnlock();
  if (ok) return;
  char text[MAX_PATH + 64];
  std::snprintf(text, sizeof text, "Error opening log file \"%s\"", path.c_str());
  MessageBoxA(g.frame, text, kBoxCaption, MB_OK | MB_ICONEXCLAMATION);
}

// The drive and directory of a path; a bare file name's are those of the current folder.
std::string folderOf(const std::string& path) {
  std::string p = path;
  if (p.find_first_of("\\/:") == std::string::npos) {
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    if (n > 0 && n < sizeof full) p.assign(full, n);
  }
  size_t cut = p.find_last_of("\\/:");
  return cut == std::string::npos ? std::string() : p.substr(0, cut + 1);
}


// "New Log File...": the chosen file becomes the log path and the log is opened again.
void chooseLogFile() {
  char file[MAX_PATH];
  std::snprintf(file, sizeof file, "%s", logPath().c_str());
  OPENFILENAMEA of{};
  of.lStructSize = sizeof of;
  of.hwndOwner = g.frame;
  of.lpstrFilter = "Log Files\0*.log\0All Files (*.*)\0*.*\0";
  of.nFilterIndex = 1;
  of.lpstrFile = file;
  of.nMaxFile = sizeof file;
  of.lpstrTitle = "Open File";
  of.lpstrDefExt = "log";
  of.Flags = OFN_HIDEREADONLY;
  if (!GetOpenFileNameA(&of)) return;
  rtlConsoleLock();
  std::snprintf(rtlModuleStateEdit()->logPath, RTL_LOG_PATH_SIZE, "%s", file);
  rtlConsoleUnlock();
  openLog();
}

// ---- status bar ---------------------------------------------------------------------------

INT_PTR CALLBACK statusProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: return FALSE;
    case WM_COMMAND:
      if (HIWORD(wp) != BN_CLICKED) return FALSE;
      if (LOWORD(wp) == IdPause) rtlTogglePause();
      else if (LOWORD(wp) == IdAbort) rtlAbortQuery();
      else return FALSE;
      SetFocus(g.frame);  // the focus leaves the button
      rtlConsoleRefreshCounters();
      return TRUE;
    case WM_CTLCOLORSTATIC:
      if (GetDlgCtrlID(reinterpret_cast<HWND>(lp)) == IdTime && rtlConsoleGetLogFile() != INVALID_HANDLE_VALUE) {
        SetTextColor(reinterpret_cast<HDC>(wp), RGB(255, 0, 0));
        SetBkColor(reinterpret_cast<HDC>(wp), GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
      }
      return FALSE;
    default: return FALSE;
  }
}

void errorBox(DWORD code);

// The record keeps what the console now has: the grid's size (as before when no grid could be
// had), tab size, wrap and colours.
void recordLayout() {
  int w, h, tabs;
  BOOL noWrap;
  rtlConsoleGetSize(&w, &h);
  rtlConsoleGetLayout(&tabs, &noWrap);
  rtlConsoleLock();
  RtlModuleStateRecord* rec = rtlModuleStateEdit();
  if (w > 0) {
    rec->width = w;
    rec->height = h;
  }
  rec->tabSize = tabs;
  rec->noWrap = noWrap ? 1 : 0;
  rec->text = g.fg;
  rec->background = g.bg;
  rtlConsoleUnlock();
}

// ---- settings dialog ----------------------------------------------------------------------

enum SettingsControl {
  IdWidth = 1142, IdHeight = 1147, IdTab = 1116, IdWrap = 1002, IdFgSwatch = 1150, IdBgSwatch = 1151,
  IdFgChoose = 1148, IdBgChoose = 1149, IdWidthSpin = 1144, IdHeightSpin = 1146, IdTabSpin = 1113
};
// The number fields, their spins and ranges.
struct SettingsField {
  int edit, spin, lo, hi;
};
const SettingsField kWidthField = {IdWidth, IdWidthSpin, 20, 1024}, kHeightField = {IdHeight, IdHeightSpin, 4, 32767},
                    kTabField = {IdTab, IdTabSpin, 1, 32};
// The colour chooser's 16 custom colours, kept for the process.
COLORREF gCustomColours[16];
// The settings dialog's result when OK changed the grid's size.
const INT_PTR IdSettingsResized = 100;

// The number of a settings field inside its range; false (and the field focused) when it is not.
bool fieldValue(HWND d, const SettingsField& f, int* out) {
  BOOL ok = FALSE;
  int v = static_cast<int>(GetDlgItemInt(d, f.edit, &ok, TRUE));
  if (!ok || v < f.lo || v > f.hi) {
    MessageBeep(MB_ICONEXCLAMATION);
    SendMessageA(d, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(d, f.edit)), TRUE);
    return false;
  }
  *out = v;
  return true;
}

// The colours the settings dialog shows, and their swatches' brushes.
struct SettingsColours {
  COLORREF fg = 0, bg = 0;
  HBRUSH fgBrush = nullptr, bgBrush = nullptr;
  void set(bool text, COLORREF c) {
    HBRUSH& b = text ? fgBrush : bgBrush;
    (text ? fg : bg) = c;
    if (b) DeleteObject(b);
    b = CreateSolidBrush(c);
  }
  void free() {
    if (fgBrush) DeleteObject(fgBrush);
    if (bgBrush) DeleteObject(bgBrush);
    fgBrush = bgBrush = nullptr;
  }
};
SettingsColours gSettingsColours;

// The text area's colours (equal ones: white on black) and its background brush.
void setColours(COLORREF text, COLORREF background) {
  if (text == background) text = RGB(255, 255, 255), background = RGB(0, 0, 0);
  g.fg = text;
  g.bg = background;
  if (g.bgBrush) DeleteObject(g.bgBrush);
  g.bgBrush = CreateSolidBrush(g.bg);
}

INT_PTR CALLBACK settingsProc(HWND d, UINT msg, WPARAM wp, LPARAM lp) {
  SettingsColours& colours = gSettingsColours;
  switch (msg) {
    case WM_INITDIALOG: {
      int w, h, tabs;
      BOOL noWrap;
      rtlConsoleGetSize(&w, &h);
      rtlConsoleGetLayout(&tabs, &noWrap);
      const std::pair<const SettingsField*, int> fields[] = {{&kWidthField, w}, {&kHeightField, h}, {&kTabField, tabs}};
      for (const auto& f : fields) {
        SendDlgItemMessageA(d, f.first->spin, UDM_SETRANGE32, static_cast<WPARAM>(f.first->lo), f.first->hi);
        SendDlgItemMessageA(d, f.first->spin, UDM_SETPOS32, 0, f.second);
        SetDlgItemInt(d, f.first->edit, static_cast<UINT>(f.second), FALSE);
      }
      CheckDlgButton(d, IdWrap, noWrap ? BST_UNCHECKED : BST_CHECKED);
      colours.set(true, g.fg);
      colours.set(false, g.bg);
      return TRUE;
    }
    case WM_CTLCOLORSTATIC: {
      int id = GetDlgCtrlID(reinterpret_cast<HWND>(lp));
      if (id == IdFgSwatch) return reinterpret_cast<INT_PTR>(colours.fgBrush);
      if (id == IdBgSwatch) return reinterpret_cast<INT_PTR>(colours.bgBrush);
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK) {
        int w, h, tabs, oldW, oldH;
        if (!fieldValue(d, kWidthField, &w) || !fieldValue(d, kHeightField, &h) || !fieldValue(d, kTabField, &tabs))
          return TRUE;
        bool wrap = IsDlgButtonChecked(d, IdWrap) == BST_CHECKED;
        rtlConsoleGetSize(&oldW, &oldH);
        bool resized = w != oldW || h != oldH;
        if (resized) {
          if (!rtlConsoleSetup(w, h, tabs, !wrap)) errorBox(GetLastError());
        } else {
          rtlConsoleSetTabSize(tabs);
          rtlConsoleSetNoWrap(!wrap);
        }
        setColours(colours.fg, colours.bg);
        recordLayout();
        EndDialog(d, resized ? IdSettingsResized : IDOK);
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL) {
        EndDialog(d, IDCANCEL);
        return TRUE;
      }
      if (LOWORD(wp) == IdFgChoose || LOWORD(wp) == IdBgChoose) {
        // The colour chooser, opened in full at the swatch's colour.
        const bool text = LOWORD(wp) == IdFgChoose;
        CHOOSECOLORA cc{};
        cc.lStructSize = sizeof cc;
        cc.hwndOwner = d;
        cc.rgbResult = text ? colours.fg : colours.bg;
        cc.lpCustColors = gCustomColours;
        cc.Flags = CC_FULLOPEN | CC_RGBINIT;
        if (ChooseColorA(&cc)) {
          colours.set(text, cc.rgbResult);
          InvalidateRect(GetDlgItem(d, text ? IdFgSwatch : IdBgSwatch), nullptr, TRUE);
        }
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      colours.free();
      return FALSE;
    default: return FALSE;
  }
}

// ---- font dialog --------------------------------------------------------------------------

void nudgeFrame();

// The system's font chooser with the console's fixed-pitch screen fonts, starting from the
// console font and text colour; the choice goes into the record and the text area's cells follow.
void chooseFont() {
  HDC dc = GetDC(nullptr);
  LOGFONTA lf = consoleFont(dc);
  ReleaseDC(nullptr, dc);
  CHOOSEFONTA cf{};
  cf.lStructSize = sizeof cf;
  cf.hwndOwner = g.frame;
  cf.lpLogFont = &lf;
  cf.Flags = CF_SCREENFONTS | CF_FIXEDPITCHONLY | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS;
  cf.rgbColors = g.fg;
  if (!ChooseFontA(&cf)) return;
  setColours(cf.rgbColors, g.bg);
  rtlConsoleLock();
  RtlModuleStateRecord* rec = rtlModuleStateEdit();
  rec->font = lf;
  rec->text = g.fg;
  rec->background = g.bg;
  rtlConsoleUnlock();
  buildFont();
  updateScrollBars();
  nudgeFrame();
  updateScrollBars();
  InvalidateRect(g.text, nullptr, FALSE);
}

// The frame resized by one pixel and back: the layout and the scroll ranges follow a new cell size.
void nudgeFrame() {
  RECT r;
  GetWindowRect(g.frame, &r);
  UINT how = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
  bool was = g.applying;
  g.applying = true;
  SetWindowPos(g.frame, nullptr, 0, 0, r.right - r.left + 1, r.bottom - r.top, how);
  SetWindowPos(g.frame, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, how);
  g.applying = was;
}

// ---- icons and the notification area --------------------------------------------------------

// The icons of a run state: paused 104, running 107, stopped 106; big (32 x 32) and small.
int iconIdOf(int shown) { return shown == RTL_SHOWN_PAUSED ? 104 : shown == RTL_SHOWN_RUNNING ? 107 : 106; }

HICON stateIcon(int shown, bool small) {
  int id = iconIdOf(shown);
  if (!small) return LoadIconA(self(), MAKEINTRESOURCEA(id));
  return static_cast<HICON>(LoadImageA(self(), MAKEINTRESOURCEA(id), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                       GetSystemMetrics(SM_CYSMICON), LR_SHARED));
}

// The notification-area icon of the frame while it hides there.
const UINT kTrayId = 1;
const UINT kTrayCallback = WM_APP + 2;

NOTIFYICONDATAA trayData(UINT flags) {
  NOTIFYICONDATAA nd{};
  nd.cbSize = sizeof nd;
  nd.hWnd = g.frame;
  nd.uID = kTrayId;
  nd.uFlags = flags;
  nd.uCallbackMessage = kTrayCallback;
  nd.hIcon = stateIcon(rtlRunShown(), true);
  GetWindowTextA(g.frame, nd.szTip, sizeof nd.szTip);
  return nd;
}

void trayAdd() {
  NOTIFYICONDATAA nd = trayData(NIF_MESSAGE | NIF_ICON | NIF_TIP);
  if (Shell_NotifyIconA(NIM_ADD, &nd) || Shell_NotifyIconA(NIM_MODIFY, &nd)) g.inTray = true;
}

void trayRemove() {
  if (!g.inTray) return;
  NOTIFYICONDATAA nd = trayData(0);
  Shell_NotifyIconA(NIM_DELETE, &nd);
  g.inTray = false;
  g.balloon = false;
}

// The icon and tip follow the run state and title.
void trayRefresh() {
  if (!g.inTray) return;
  NOTIFYICONDATAA nd = trayData(NIF_ICON | NIF_TIP);
  Shell_NotifyIconA(NIM_MODIFY, &nd);
}

// The counters balloon (an information balloon titled with the frame's title), or with show
// false none.  Empty, too, while no query has run.
void trayBalloon(bool show) {
  if (!g.inTray) return;
  NOTIFYICONDATAA nd = trayData(NIF_INFO);
  nd.dwInfoFlags = NIIF_INFO;
  unsigned long long solutions = 0, backtracks = 0;
  rtlConsoleLock();
  solutions = rtlSolutionCount;
  backtracks = rtlBacktrackCount;
  rtlConsoleUnlock();
  if (show && (rtlQueryThread() || backtracks != 0)) {
    GetWindowTextA(g.frame, nd.szInfoTitle, sizeof nd.szInfoTitle);
    std::snprintf(nd.szInfo, sizeof nd.szInfo, "\nSolutions: %llu\nBacktracks: %llu\nTime: %s", solutions,
                  backtracks > solutions ? backtracks - solutions : 0ull, rtlElapsedText());
  }
  g.balloon = show;
  Shell_NotifyIconA(NIM_MODIFY, &nd);
}

// Minimised with "Hide in tray when minimized": the frame leaves the screen and the taskbar and
// the icon shows; otherwise the icon goes.
void trayFollowFrame() {
  if (IsIconic(g.frame) && (consoleFlags() & RTL_CON_HIDE_IN_TRAY)) {
    ShowWindow(g.frame, SW_HIDE);
    trayAdd();
  } else if (g.inTray) {
    trayRemove();
    if (IsIconic(g.frame) && !IsWindowVisible(g.frame)) ShowWindow(g.frame, SW_SHOWMINNOACTIVE);
  }
}

void restoreFrame() {
  ShowWindow(g.frame, SW_RESTORE);
  SetForegroundWindow(g.frame);
  trayRemove();
}

// A program hides, shows, or waits for a line typed into the console: then the frame comes back
// from the taskbar or the notification area, and the keys go to its text area.
void showFrame(int how) {
  if (!g.frame) return;
  switch (how) {
    case RTL_CONSOLE_HIDE: ShowWindow(g.frame, SW_HIDE); break;
    case RTL_CONSOLE_SHOW: ShowWindow(g.frame, SW_SHOW); break;
    case RTL_CONSOLE_INPUT:
      if (IsIconic(g.frame) || !IsWindowVisible(g.frame) || g.inTray)
        restoreFrame();
      else
        SetForegroundWindow(g.frame);
      if (g.text) SetFocus(g.text);
      break;
    case kShowForQuery:
      // A console that the host's settings made and nobody has shown yet comes up as the
      // record asks; one minimised, in the tray or asked for hidden stays so.
      if (!IsWindowVisible(g.frame) && !IsIconic(g.frame) && !g.inTray && !g.hidden) ShowWindow(g.frame, g.show);
      break;
    default: break;
  }
}

// A copy of a pop-up menu (its items, sub-menus copied too).
HMENU copyMenu(HMENU from) {
  HMENU to = CreatePopupMenu();
  for (int i = 0, n = GetMenuItemCount(from); i < n; i++) {
    char text[128] = "";
    GetMenuStringA(from, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    if (HMENU sub = GetSubMenu(from, i))
      AppendMenuA(to, MF_POPUP, reinterpret_cast<UINT_PTR>(copyMenu(sub)), text);
    else if (GetMenuState(from, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR)
      AppendMenuA(to, MF_SEPARATOR, 0, nullptr);
    else
      AppendMenuA(to, MF_STRING, GetMenuItemID(from, i), text);
  }
  return to;
}

enum TrayCommand { CmdTrayExit = 103, CmdTrayRestore = 105 };

// The tray menu: the Options menu's sub-menus, "Restore", Pause (its button's text) and Abort
// while they are enabled, "Exit".
HMENU buildTrayMenu() {
  HMENU menu = CreatePopupMenu();
  HMENU options = GetSubMenu(GetMenu(g.frame), 2);
  for (int i = 0, n = options ? GetMenuItemCount(options) : 0; i < n; i++)
    if (HMENU sub = GetSubMenu(options, i)) {
      char text[128] = "";
      GetMenuStringA(options, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
      AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(copyMenu(sub)), text);
    }
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, CmdTrayRestore, "Restore");
  HWND pause = g.status ? GetDlgItem(g.status, IdPause) : nullptr;
  if (pause && IsWindowEnabled(pause)) {
    char text[32] = "";
    GetWindowTextA(pause, text, sizeof text);
    AppendMenuA(menu, MF_STRING, IdPause, text);
  }
  HWND abort = g.status ? GetDlgItem(g.status, IdAbort) : nullptr;
  if (abort && IsWindowEnabled(abort)) AppendMenuA(menu, MF_STRING, IdAbort, "Abort");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, CmdTrayExit, "Exit");
  return menu;
}

void command(UINT id);

void trayMenu() {
  HMENU menu = buildTrayMenu();
  POINT p;
  GetCursorPos(&p);
  SetForegroundWindow(g.frame);
  g.trayMenuOpen = true;
  UINT cmd = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, p.x, p.y, 0, g.frame, nullptr));
  g.trayMenuOpen = false;
  DestroyMenu(menu);
  PostMessageA(g.frame, WM_NULL, 0, 0);
  if (cmd) command(cmd);
}

void trayCallback(UINT mouse) {
  switch (mouse) {
    case WM_MOUSEMOVE:
      g.mouseOnIcon = true;
      if (!rtlQueryThread()) trayBalloon(true);
      break;
    case WM_LBUTTONDOWN: restoreFrame(); break;
    case WM_RBUTTONUP: trayMenu(); break;
    default: break;
  }
}

// The frame's timer while it hides in the tray: the icon is added again every sixteenth tick
// when it has gone (a restarted desktop), and the balloon shows while the mouse rests on it.
void trayTick() {
  ++g.ticks;
  if (!IsIconic(g.frame) || !(consoleFlags() & RTL_CON_HIDE_IN_TRAY)) return;
  if (g.ticks % 16 == 0) {
    NOTIFYICONDATAA nd = trayData(NIF_ICON | NIF_TIP);
    if (!g.inTray || !Shell_NotifyIconA(NIM_MODIFY, &nd)) {
      g.inTray = false;
      trayAdd();
    }
  }
  if (!g.trayMenuOpen) trayBalloon(g.mouseOnIcon);
  g.mouseOnIcon = false;
}

void showStateIcon(int shown) {
  if (shown == g.iconShown) return;
  g.iconShown = shown;
  SendMessageA(g.frame, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(stateIcon(shown, false)));
  SendMessageA(g.frame, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(stateIcon(shown, true)));
  trayRefresh();
}

// ---- frame --------------------------------------------------------------------------------

// The status bar's row, left to right, and the texts its cells must hold at the least: the
// longer of the Pause button's two texts, the elapsed time, the labels, ten digits a counter.
const int kStatusRow[7] = {IdPause, IdAbort, IdTime, 1140, IdSolutions, 1142, IdBacktracks};
const char* const kStatusMinText[7] = {"Resume", "Abort", "00:00:00", "Solutions:", "0000000000", "Backtracks:",
                                       "0000000000"};
const int kStatusGap = 2;

void rememberStatusTemplate() {
  for (int i = 0; i < 7; i++) {
    RECT& r = g.statusTemplate[i];
    GetWindowRect(GetDlgItem(g.status, kStatusRow[i]), &r);
    MapWindowPoints(nullptr, g.status, reinterpret_cast<POINT*>(&r), 2);
  }
}

int statusGripWidth() {
  RECT r{};
  if (HWND grip = GetDlgItem(g.status, 1146)) GetWindowRect(grip, &r);
  return r.right - r.left;
}

// The least width of each cell of the row: its text in the bar's font, with room for a
// button's or a sunken field's frame.
void statusLeastWidths(int out[7]) {
  HDC dc = GetDC(g.status);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(g.status, WM_GETFONT, 0, 0)));
  for (int i = 0; i < 7; i++) {
    SIZE sz{};
    GetTextExtentPoint32A(dc, kStatusMinText[i], static_cast<int>(std::strlen(kStatusMinText[i])), &sz);
    out[i] = static_cast<int>(sz.cx) + (i < 2 ? 10 : (i == 3 || i == 5) ? 1 : 6);
  }
  SelectObject(dc, old);
  ReleaseDC(g.status, dc);
}

// The width of the narrowest status bar that shows every cell whole.
int statusMinWidth() {
  int w[7];
  statusLeastWidths(w);
  int total = g.statusTemplate[0].left + statusGripWidth() + 6 * kStatusGap;
  for (int x : w) total += x;
  return total;
}

// The row in a bar `width` wide: as the template has it when that fits before the size grip,
// else with small gaps, the labels and fields as narrow as their texts, and the counters sharing
// what is left.
void layoutStatus(int width) {
  int grip = statusGripWidth();
  const RECT* t = g.statusTemplate;
  if (t[6].right <= width - grip) {
    for (int i = 0; i < 7; i++)
      MoveWindow(GetDlgItem(g.status, kStatusRow[i]), t[i].left, t[i].top, t[i].right - t[i].left,
                 t[i].bottom - t[i].top, TRUE);
    return;
  }
  int w[7];
  statusLeastWidths(w);
  int used = t[0].left + grip + 6 * kStatusGap;
  for (int i = 0; i < 7; i++) used += w[i];
  // What is left goes to the counters, up to their template widths.
  int spare = std::max(width - used, 0);
  for (int i : {4, 6}) {
    int more = std::min(spare / 2, std::max(static_cast<int>(t[i].right - t[i].left) - w[i], 0));
    w[i] += more;
  }
  int x = t[0].left;
  for (int i = 0; i < 7; i++) {
    MoveWindow(GetDlgItem(g.status, kStatusRow[i]), x, t[i].top, w[i], t[i].bottom - t[i].top, TRUE);
    x += w[i] + kStatusGap;
  }
}

// The frame as wide as its status bar needs at the least (a console made at a smaller place, as
// the record may ask, is widened; the record keeps its rectangle until the frame is saved).
void widenToStatusBar() {
  if (!g.status || IsIconic(g.frame) || IsZoomed(g.frame)) return;
  RECT need = {0, 0, statusMinWidth(), 0};
  AdjustWindowRectEx(&need, WS_OVERLAPPEDWINDOW, TRUE, 0);
  RECT r;
  GetWindowRect(g.frame, &r);
  if (r.right - r.left >= need.right - need.left) return;
  bool was = g.applying;
  g.applying = true;
  SetWindowPos(g.frame, nullptr, 0, 0, need.right - need.left, r.bottom - r.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  g.applying = was;
}

void layout() {
  RECT c;
  GetClientRect(g.frame, &c);
  int sh = 0;
  if (g.status) {
    RECT s;
    GetWindowRect(g.status, &s);
    sh = s.bottom - s.top;
    MoveWindow(g.status, 0, c.bottom - sh, c.right, sh, TRUE);
    // The size grip stays in the bottom-right corner.
    if (HWND grip = GetDlgItem(g.status, 1146)) {
      RECT r;
      GetWindowRect(grip, &r);
      MoveWindow(grip, c.right - (r.right - r.left), sh - (r.bottom - r.top), r.right - r.left, r.bottom - r.top, TRUE);
    }
    layoutStatus(c.right);
  }
  if (g.text) MoveWindow(g.text, 0, 0, c.right, std::max(0, static_cast<int>(c.bottom) - sh), TRUE);
}

void setCloseAllowed(bool allowed) {
  DWORD st = GetClassLongA(g.frame, GCL_STYLE);
  DWORD now = allowed ? (st & ~CS_NOCLOSE) : (st | CS_NOCLOSE);
  if (now == st) return;
  SetClassLongA(g.frame, GCL_STYLE, static_cast<LONG>(now));
  SetWindowPos(g.frame, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void toggleFlag(DWORD bit) {
  rtlConsoleLock();
  rtlSetConsoleFlags(rtlGetConsoleFlags() ^ bit);
  rtlConsoleUnlock();
}

void applyTopmost() {
  SetWindowPos(g.frame, (consoleFlags() & kFlagOnTop) ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void setPriority(DWORD field) {
  rtlConsoleLock();
  rtlSetConsoleFlags((rtlGetConsoleFlags() & ~RTL_CON_PRIORITY_MASK) | field);
  rtlConsoleUnlock();
  int p = field == RTL_CON_PRIORITY_BELOW   ? THREAD_PRIORITY_BELOW_NORMAL
          : field == RTL_CON_PRIORITY_ABOVE ? THREAD_PRIORITY_ABOVE_NORMAL
          : field == RTL_CON_PRIORITY_IDLE  ? THREAD_PRIORITY_IDLE
                                            : THREAD_PRIORITY_NORMAL;
  if (HANDLE t = rtlQueryThread()) SetThreadPriority(t, p);
  rtlConsoleRefreshCounters();
}

void initMenu(HMENU m) {
  const DWORD f = consoleFlags();
  auto check = [&](UINT id, bool on) { CheckMenuItem(m, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED)); };
  check(CmdLog, (f & kFlagLog) != 0);
  check(CmdHideInTray, (f & RTL_CON_HIDE_IN_TRAY) != 0);
  check(CmdStampTime, (f & RTL_CON_STAMP_TIME) != 0);
  check(CmdStampBacktracks, (f & RTL_CON_STAMP_BACKTRACKS) != 0);
  check(CmdPauseEach, (f & RTL_CON_PAUSE_EACH) != 0);
  check(CmdBeep, (f & RTL_CON_BEEP) != 0);
  check(CmdOnTop, (f & kFlagOnTop) != 0);
  DWORD pr = f & RTL_CON_PRIORITY_MASK;
  check(CmdPriorityNormal, pr != RTL_CON_PRIORITY_BELOW && pr != RTL_CON_PRIORITY_ABOVE && pr != RTL_CON_PRIORITY_IDLE);
  check(CmdPriorityBelow, pr == RTL_CON_PRIORITY_BELOW);
  check(CmdPriorityAbove, pr == RTL_CON_PRIORITY_ABOVE);
  check(CmdPriorityIdle, pr == RTL_CON_PRIORITY_IDLE);
  EnableMenuItem(m, CmdCopy, MF_BYCOMMAND | (hasSelection() ? MF_ENABLED : MF_GRAYED));
  if (GetMenuState(m, CmdLog, MF_BYCOMMAND) != static_cast<UINT>(-1)) {
    char text[MAX_PATH + 16];
    std::snprintf(text, sizeof text, "Log to %s", logPath().c_str());
    MENUITEMINFOA mi{};
    mi.cbSize = sizeof mi;
    mi.fMask = MIIM_STRING;
    mi.dwTypeData = text;
    SetMenuItemInfoA(m, CmdLog, FALSE, &mi);
  }
}

void command(UINT id) {
  switch (id) {
    case CmdLog:
      toggleFlag(kFlagLog);
      openLog();
      break;
    case CmdClear:
      rtlConsoleClear();
      InvalidateRect(g.text, nullptr, FALSE);
      break;
    case CmdSelectAll: {
      int w, h, column, row;
      gridSize(&w, &h);
      rtlConsoleGetCursor(&column, &row);
      setSelection(true, 0, 0, h - 1, std::max(column - 1, 0));
      break;
    }
    case CmdCopy: copySelection(); break;
    case CmdPriorityNormal: setPriority(0x100); break;
    case CmdPriorityBelow: setPriority(RTL_CON_PRIORITY_BELOW); break;
    case CmdPriorityAbove: setPriority(RTL_CON_PRIORITY_ABOVE); break;
    case CmdPriorityIdle: setPriority(RTL_CON_PRIORITY_IDLE); break;
    case CmdStampTime: toggleFlag(RTL_CON_STAMP_TIME); break;
    case CmdStampBacktracks: toggleFlag(RTL_CON_STAMP_BACKTRACKS); break;
    case CmdPauseEach: toggleFlag(RTL_CON_PAUSE_EACH); break;
    case CmdBeep: toggleFlag(RTL_CON_BEEP); break;
    case CmdHideInTray: toggleFlag(RTL_CON_HIDE_IN_TRAY); break;
    case CmdSettings: {
      INT_PTR r = DialogBoxParamA(self(), MAKEINTRESOURCEA(192), g.frame, settingsProc, 0);
      if (r == IDOK || r == IdSettingsResized) {
        // The scroll ranges and the frame's largest size follow the grid.
        if (r == IdSettingsResized) nudgeFrame();
        updateScrollBars();
        InvalidateRect(g.text, nullptr, FALSE);
      }
      break;
    }
    case CmdFont: chooseFont(); break;
    case CmdOnTop:
      toggleFlag(kFlagOnTop);
      applyTopmost();
      break;
    case IdPause:
    case IdAbort:
      if (g.status) SendMessageA(g.status, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
      break;
    case CmdViewLog:
      rtlConsoleFlushLog();  // the log as far as it goes
      rtlOpenWithShell(g.frame, logPath().c_str());
      break;
    case CmdLogFolder: rtlOpenWithShell(g.frame, folderOf(logPath()).c_str()); break;
    case CmdNewLog: chooseLogFile(); break;
    case CmdTrayRestore: restoreFrame(); break;
    case CmdTrayExit: {
      // The query is aborted and given a second to end; then the console closes.
      if (rtlQueryThread()) {
        rtlAbortQuery();
        for (int i = 0; i < 100 && rtlQueryThread(); i++) Sleep(10);
      }
      SendMessageA(g.frame, WM_CLOSE, 0, 0);
      break;
    }
    default: break;
  }
}

LRESULT CALLBACK frameProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE: {
      g.frame = h;
      g.text = CreateWindowExA(0, kTextClass, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 0, 0, 10, 10, h,
                               nullptr, self(), nullptr);
      if (!g.text) {
        rtlShowSupportMessage("\nCan't Create TTY Child Window\n");
        return -1;
      }
      g.status = CreateDialogParamA(self(), MAKEINTRESOURCEA(191), h, statusProc, 0);
      if (g.status) rememberStatusTemplate();
      g.userSized = false;
      SetTimer(h, 1, 1000, nullptr);
      layout();
      return 0;
    }
    case WM_SIZE:
      rtlConsoleSetMinimised(wp == SIZE_MINIMIZED);
      // A size that the console did not give itself is the user's (or the desktop's for them).
      if (!g.applying && wp == SIZE_RESTORED && IsWindowVisible(h)) g.userSized = true;
      layout();
      rtlConsoleSavePlacement();
      // Once the frame is minimised (or back): into the notification area or out of it.
      if (!g.applying) PostMessageA(h, kMsgTrayFollow, 0, 0);
      return 0;
    case WM_MOVE: rtlConsoleSavePlacement(); return 0;
    case WM_SETFOCUS:
      if (g.text) SetFocus(g.text);
      return 0;
    case WM_GETMINMAXINFO: {
      // At most the whole grid.
      auto* mm = reinterpret_cast<MINMAXINFO*>(lp);
      int w, hh;
      gridSize(&w, &hh);
      RECT r = {0, 0, w * g.cellWidth + GetSystemMetrics(SM_CXVSCROLL), hh * g.lineHeight};
      if (g.status) {
        RECT s;
        GetWindowRect(g.status, &s);
        r.bottom += s.bottom - s.top;
      }
      AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, TRUE, 0);
      mm->ptMaxTrackSize = {r.right - r.left, r.bottom - r.top};
      // At least as wide as the status bar's counters need.
      if (g.status) {
        RECT need = {0, 0, statusMinWidth(), 0};
        AdjustWindowRectEx(&need, WS_OVERLAPPEDWINDOW, TRUE, 0);
        mm->ptMinTrackSize.x = std::max(mm->ptMinTrackSize.x, need.right - need.left);
        mm->ptMaxTrackSize.x = std::max(mm->ptMaxTrackSize.x, mm->ptMinTrackSize.x);
      }
      return 0;
    }
    case WM_INITMENUPOPUP: initMenu(reinterpret_cast<HMENU>(wp)); return 0;
    case WM_COMMAND: command(LOWORD(wp)); return 0;
    case WM_TIMER:
      if (wp == 1) {
        rtlConsoleRefreshCounters();
        trayTick();
      }
      return 0;
    case WM_APP:
      // wParam 1 comes posted at the end of a query: a later query may have begun meanwhile.
      setCloseAllowed(wp != 0 && rtlCloseAllowed());
      if (wp != 0) rtlConsoleRefreshCounters();
      return 0;
    case WM_APP + 1: rtlTogglePause(); rtlConsoleRefreshCounters(); return 0;
    case kTrayCallback: trayCallback(static_cast<UINT>(lp)); return 0;
    case kMsgBalloon: trayBalloon(true); return 0;
    case kMsgTrayFollow: trayFollowFrame(); return 0;
    case kMsgShow: showFrame(static_cast<int>(wp)); return 0;
    case kMsgTitle: rtlConsoleRefreshCounters(); return 0;
    case kMsgState:
      // From another thread: a settings record to take over (lParam), or none to have the record
      // brought up to date from the console.
      if (lp) rtlConsoleTakeState(reinterpret_cast<const RtlModuleStateRecord*>(lp));
      else rtlConsoleSaveState();
      return 1;
    case WM_CLOSE: {
      if (!rtlCloseAllowed()) return 0;
      HANDLE log = rtlConsoleSetLogFile(INVALID_HANDLE_VALUE);
      if (log != INVALID_HANDLE_VALUE) CloseHandle(log);
      rtlConsoleSavePlacement();
      DestroyWindow(h);
      return 0;
    }
    case WM_DESTROY: {
      KillTimer(h, 1);
      trayRemove();
      rtlFreeFixedTitle();
      rtlConsoleSetView(nullptr);
      rtlConsoleRelease();
      if (g.font) DeleteObject(g.font);
      if (g.bgBrush) DeleteObject(g.bgBrush);
      bool standalone = (InitFlags & RTL_INIT_STANDALONE) != 0;
      g.frame = g.text = g.status = nullptr;
      g.iconShown = -1;
      g.font = nullptr;
      g.bgBrush = nullptr;
      if (standalone) PostQuitMessage(0);
      return 0;
    }
    default: return DefWindowProcA(h, msg, wp, lp);
  }
}

bool registerClasses() {
  if (g.classes) return true;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = frameProc;
  wc.hInstance = self();
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hIcon = LoadIconA(self(), MAKEINTRESOURCEA(106));
  wc.hIconSm = static_cast<HICON>(LoadImageA(self(), MAKEINTRESOURCEA(106), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszMenuName = MAKEINTRESOURCEA(101);
  wc.lpszClassName = kFrameClass;
  if (!RegisterClassExA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  WNDCLASSEXA tc{};
  tc.cbSize = sizeof tc;
  tc.lpfnWndProc = textProc;
  tc.hInstance = self();
  tc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  tc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  tc.lpszClassName = kTextClass;
  if (!RegisterClassExA(&tc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  g.classes = true;
  return true;
}

void errorBox(DWORD code) { rtlShowSupportMessage("Error [%x]", code); }

// ---- crash report -------------------------------------------------------------------------

enum CrashControl { IdCrashText = 1005, IdCrashCopy = 1200, IdCrashMail = 1201 };

INT_PTR CALLBACK crashProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      HWND text = GetDlgItem(h, IdCrashText);
      SendMessageA(text, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(ANSI_FIXED_FONT)), FALSE);
      SetWindowTextA(text, reinterpret_cast<LPCSTR>(lp));
      SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IdCrashCopy: {
          char text[2049];
          int n = GetDlgItemTextA(h, IdCrashText, text, sizeof text);
          if (!OpenClipboard(h)) return TRUE;
          EmptyClipboard();
          HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<SIZE_T>(n) + 1);
          if (mem) {
            std::memcpy(GlobalLock(mem), text, static_cast<size_t>(n) + 1);
            GlobalUnlock(mem);
            if (!SetClipboardData(CF_TEXT, mem)) GlobalFree(mem);
          }
          CloseClipboard();
          return TRUE;
        }
        case IdCrashMail: {
          char text[2049];
          GetDlgItemTextA(h, IdCrashText, text, sizeof text);
          rtlReportCrashByMail(h, text);
          return TRUE;
        }
        case IDCANCEL: EndDialog(h, IDCANCEL); return TRUE;
        default: return FALSE;
      }
    default: return FALSE;
  }
}

}  // namespace

extern "C" {

void WINAPI rtlOpenWithShell(HWND owner, LPCSTR file) {
  HINSTANCE r = ShellExecuteA(owner, "open", file, nullptr, nullptr, SW_SHOWNORMAL);
  if (reinterpret_cast<INT_PTR>(r) <= 32) MessageBeep(MB_ICONEXCLAMATION);
}

int WINAPI rtlCrashDialog(HWND owner, LPCSTR crashText) {
  // The frame owns the dialog only on its own thread: a dialog of another thread (the query's)
  // must not disable a window whose thread goes on running it.
  if (!owner && g.frame && GetWindowThreadProcessId(g.frame, nullptr) == GetCurrentThreadId()) owner = g.frame;
  INT_PTR r = DialogBoxParamA(self(), MAKEINTRESOURCEA(108), owner, crashProc,
                              reinterpret_cast<LPARAM>(crashText ? crashText : ""));
  return r == -1 ? 0 : 1;
}

static bool gWindowless = false;

void WINAPI rtlConsoleSetWindowless(BOOL windowless) { gWindowless = windowless != FALSE; }

// The console of a host that shows it nowhere: the record's grid (kept when there is one) and
// its log, no windows.
static int openWindowless() {
  RtlConsoleSettings cs;
  rtlConsoleLock();
  rtlConsoleSettingsOf(rtlModuleState(), &cs);
  std::memcpy(rtlModuleStateEdit()->logPath, cs.logPath, sizeof cs.logPath);
  rtlConsoleUnlock();
  int w, h;
  rtlConsoleGetSize(&w, &h);
  if (w == 0 && !rtlConsoleSetup(cs.width, cs.height, cs.tabSize, cs.noWrap)) {
    errorBox(GetLastError());
    return 0;
  }
  if (consoleFlags() & kFlagLog) openLog();
  return 1;
}

// Whether the console's windows belong to another thread than this one.
static bool frameOfAnotherThread(HWND f) { return f && GetWindowThreadProcessId(f, nullptr) != GetCurrentThreadId(); }

// Opens the console: shown (a query prints into it), or kept off the screen and off the task
// bar (made from the host's settings before any query ran).
static int openConsole(bool shown) {
  rtlKeyFlush();
  if (g.frame) {
    if (shown && frameOfAnotherThread(g.frame)) {
      PostMessageA(g.frame, kMsgShow, kShowForQuery, 0);
    } else if (shown) {
      showFrame(kShowForQuery);
      SetFocus(g.frame);
    }
    return 1;
  }
  if (gWindowless) return openWindowless();
  if (!registerClasses()) {
    errorBox(GetLastError());
    return 0;
  }
  rtlConsoleApplyState();
  RtlConsoleSettings cs;
  rtlConsoleSettingsOf(rtlModuleState(), &cs);
  int w, h;
  rtlConsoleGetSize(&w, &h);
  if (w == 0 && !rtlConsoleSetup(cs.width, cs.height, cs.tabSize, cs.noWrap)) {
    errorBox(GetLastError());
    return 0;
  }
  const RECT& p = g.place;
  g.applying = true;
  HWND f = CreateWindowExA(0, kFrameClass, kTitle, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, p.left, p.top,
                           p.right - p.left, p.bottom - p.top, nullptr, nullptr, self(), nullptr);
  g.applying = false;
  if (!f) {
    rtlShowSupportMessage("Cannot create TTY window");
    return 0;
  }
  // The view starts at the bottom of the grid, where the cursor is.
  g.scrollY = 0x7FFFFFF;
  updateScrollBars();
  // A log that the host gave the console before it opened stays until the user switches logging.
  if (consoleFlags() & kFlagLog) openLog();
  applyTopmost();
  widenToStatusBar();
  g.applying = true;
  ShowWindow(f, g.hidden || !shown ? SW_HIDE : g.show);
  g.applying = false;
  rtlConsoleSavePlacement();
  UpdateWindow(f);
  rtlConsoleRefreshCounters();
  return 1;
}

int WINAPI rtlConsoleOpen(void) { return openConsole(true); }

void WINAPI rtlConsoleFitToWorkArea(RECT* r) {
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  if (!GetMonitorInfoA(MonitorFromRect(r, MONITOR_DEFAULTTONEAREST), &mi)) return;
  const RECT& a = mi.rcWork;
  LONG w = r->right - r->left, h = r->bottom - r->top;
  LONG x = std::max(std::min(r->left, a.right - w), a.left);
  LONG y = std::max(std::min(r->top, a.bottom - h), a.top);
  *r = RECT{x, y, x + w, y + h};
}

void WINAPI rtlConsoleApplyState(void) {
  RtlConsoleSettings cs;
  rtlConsoleLock();
  rtlConsoleSettingsOf(rtlModuleState(), &cs);
  // The record names the log file it is logging to.
  std::memcpy(rtlModuleStateEdit()->logPath, cs.logPath, sizeof cs.logPath);
  rtlConsoleUnlock();
  RECT r = cs.frame;
  // An empty or inside-out rectangle keeps nothing to fit: the library's default size at its corner.
  if (r.right - r.left <= 0 || r.bottom - r.top <= 0) r = RECT{r.left, r.top, r.left + 540, r.top + 300};
  // An open console that the user sized is never made smaller by the settings given to it.
  RECT now;
  if (g.frame && g.userSized && !IsIconic(g.frame) && !IsZoomed(g.frame) && GetWindowRect(g.frame, &now)) {
    r.right = r.left + std::max(r.right - r.left, now.right - now.left);
    r.bottom = r.top + std::max(r.bottom - r.top, now.bottom - now.top);
  }
  rtlConsoleFitToWorkArea(&r);
  g.place = r;
  g.show = cs.showCommand == 0 ? SW_SHOWNORMAL : static_cast<int>(cs.showCommand);
  if (g.show < SW_SHOWNORMAL || g.show > SW_SHOWDEFAULT) g.show = SW_SHOWNORMAL;
  g.hidden = (cs.flags & kFlagHidden) && rtlModuleStateFromHost();
  setColours(cs.text, cs.background);
  buildFont();
  if (!g.frame) return;
  g.applying = true;
  applyTopmost();
  // The open frame takes the record's place and its minimised or maximised state, but a hidden
  // frame stays hidden and a shown one is not activated: settings that a project brings do not
  // pop the console up over the IDE.
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  GetWindowPlacement(g.frame, &wp);
  wp.rcNormalPosition = r;
  bool minimised = g.show == SW_SHOWMINIMIZED || g.show == SW_MINIMIZE || g.show == SW_SHOWMINNOACTIVE ||
                   g.show == SW_FORCEMINIMIZE;
  if (!IsWindowVisible(g.frame) && !g.inTray) wp.showCmd = SW_HIDE;  // in the tray it is minimised, not hidden
  else if (minimised) wp.showCmd = SW_SHOWMINNOACTIVE;
  else if (g.show == SW_SHOWMAXIMIZED && !IsZoomed(g.frame)) wp.showCmd = SW_SHOWMAXIMIZED;
  else if (g.show == SW_SHOWMAXIMIZED) wp.showCmd = SW_SHOWNA;
  else wp.showCmd = SW_SHOWNOACTIVATE;
  SetWindowPlacement(g.frame, &wp);
  g.applying = false;
  widenToStatusBar();
  // A new blank grid of the record's size, viewed from its end; the layout follows the font.
  if (!rtlConsoleSetup(cs.width, cs.height, cs.tabSize, cs.noWrap)) errorBox(GetLastError());
  openLog();
  nudgeFrame();
  g.scrollY = 0x7FFFFFF;
  updateScrollBars();
  InvalidateRect(g.text, nullptr, FALSE);
  rtlConsoleSavePlacement();
}

void WINAPI rtlConsoleSavePlacement(void) {
  if (!g.frame || g.applying) return;
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  if (!GetWindowPlacement(g.frame, &wp)) return;
  RtlModuleStateRecord* rec = rtlModuleStateEdit();
  const RECT& r = wp.rcNormalPosition;
  if (r.right - r.left > 0 && r.bottom - r.top > 0) {
    rec->left = r.left;
    rec->top = r.top;
    rec->right = r.right;
    rec->bottom = r.bottom;
  }
  if (wp.showCmd != SW_HIDE) rec->showCommand = wp.showCmd;
}


void WINAPI rtlConsoleTakeState(const RtlModuleStateRecord* s) {
  HWND f = g.frame;
  if (frameOfAnotherThread(f) && SendMessageA(f, kMsgState, 0, reinterpret_cast<LPARAM>(s)) == 1) return;
  rtlModuleStateSet(s, TRUE);
  // Closed meanwhile by its own thread, or never open: created here.
  if (!g.frame || frameOfAnotherThread(g.frame)) {
    if (!g.frame) openConsole(false);
    return;
  }
  rtlConsoleApplyState();
  // A minimised frame hides in the notification area, or shows without its icon there.
  trayFollowFrame();
}

void WINAPI rtlConsoleShow(int how) {
  HWND f = g.frame;
  if (!f) return;
  if (frameOfAnotherThread(f))
    PostMessageA(f, kMsgShow, static_cast<WPARAM>(how), 0);
  else
    showFrame(how);
}

void WINAPI rtlConsoleTitleChanged(void) {
  HWND f = g.frame;
  if (!f) return;
  if (frameOfAnotherThread(f))
    PostMessageA(f, kMsgTitle, 0, 0);
  else
    rtlConsoleRefreshCounters();
}

void WINAPI rtlConsoleQueryEnded(void) {
  HWND f = g.frame;
  if (f && IsIconic(f) && (consoleFlags() & RTL_CON_HIDE_IN_TRAY)) PostMessageA(f, kMsgBalloon, 0, 0);
}

void WINAPI rtlConsoleSaveState(void) {
  HWND f = g.frame;
  if (!f) return;
  if (frameOfAnotherThread(f)) {
    SendMessageA(f, kMsgState, 0, 0);
    return;
  }
  rtlConsoleSavePlacement();
  recordLayout();
}

HWND WINAPI rtlConsoleFrame(void) { return g.frame; }
HWND WINAPI rtlConsoleTextWindow(void) { return g.text; }
HWND WINAPI rtlConsoleStatusBar(void) { return g.status; }

void WINAPI rtlConsoleDetach(void) {
  HWND f = g.frame;
  if (f && !frameOfAnotherThread(f)) SendMessageA(f, WM_DESTROY, 0, 0);
}

void WINAPI rtlConsoleRefreshCounters(void) {
  if (!g.frame) return;
  char title[128];
  rtlRunTitle(title, sizeof title);
  char old[128];
  GetWindowTextA(g.frame, old, sizeof old);
  if (std::strcmp(old, title) != 0) {
    SetWindowTextA(g.frame, title);
    trayRefresh();
  }
  showStateIcon(rtlRunShown());
  setCloseAllowed(rtlCloseAllowed() != 0);
  if (!g.status) return;
  unsigned long long solutions = rtlSolutionCount, backtracks = rtlBacktrackCount;
  unsigned long long shownBacktracks = backtracks > solutions ? backtracks - solutions : 0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%llu", solutions);
  SetDlgItemTextA(g.status, IdSolutions, buf);
  std::snprintf(buf, sizeof buf, "%llu", shownBacktracks);
  SetDlgItemTextA(g.status, IdBacktracks, buf);
  std::snprintf(g.shownTime, sizeof g.shownTime, "%s", rtlElapsedText());
  SetDlgItemTextA(g.status, IdTime, g.shownTime);
  SetDlgItemTextA(g.status, IdPause, rtlPauseButtonText());
  bool running = rtlQueryThread() != nullptr;
  EnableWindow(GetDlgItem(g.status, IdPause), running);
  EnableWindow(GetDlgItem(g.status, IdAbort), running);
}

}  // extern "C"

namespace {
// The library leaving the process (or unloaded): what its entry point does at process detach.
struct ProcessDetach {
  ~ProcessDetach() { rtlConsoleDetach(); }
} processDetach;
}  // namespace
