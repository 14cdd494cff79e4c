// Top-level windows on a desktop: Xvfb with a 1600 x 1000 screen and a window manager (openbox)
// that follows the X desktop conventions.  What the window manager sees of the windows is read
// by other X clients (wmctrl, xprop, xwininfo, xdotool), what it does reaches the program as
// Windows messages, and what the program asks reaches the window manager.  Skipped where Xvfb or
// openbox is not installed.
#include <windows.h>
#include <commctrl.h>
#include <w32/testhooks.h>
#include <gtest/gtest.h>
#include "xvfb_server.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

zqtest::XServer* const kServer = static_cast<zqtest::XServer*>(
    testing::AddGlobalTestEnvironment(new zqtest::XServer(600, "1600x1000x24", true)));
using zqtest::XServer;

#define NEED_DESKTOP()                                                        \
  if (!XServer::running) GTEST_SKIP() << "Xvfb is not installed";            \
  if (!XServer::windowManager) GTEST_SKIP() << "openbox is not installed"

// Runs this thread's messages until done() holds or ms have passed; whether it holds.
bool pumpUntil(const std::function<bool()>& done, int ms = 90000) {
  DWORD start = GetTickCount();
  for (;;) {
    w32RunUntilIdle();
    if (done()) return true;
    if (GetTickCount() - start > static_cast<DWORD>(ms)) return false;
    MsgWaitForMultipleObjects(0, NULL, FALSE, 20, QS_ALLINPUT);
  }
}

std::string hex(DWORD id) {
  char b[16];
  snprintf(b, sizeof b, "0x%lx", static_cast<unsigned long>(id));
  return b;
}

// Whether the window manager says the X window is the active one (_NET_ACTIVE_WINDOW).
bool activeOnServerIs(DWORD id) {
  return XServer::tool("xprop -root _NET_ACTIVE_WINDOW").find(hex(id)) != std::string::npos;
}

// What the display has read is handed on and what follows from it is done.
void settle() {
  w32DisplayFlush();
  w32DisplayFlush();
  w32RunUntilIdle();
}

// The windows the window manager lists (wmctrl -l -p -x): id, pid, WM_CLASS and title.
struct Listed {
  DWORD id = 0;
  DWORD pid = 0;
  std::string cls, title;
};
std::vector<Listed> clientList() {
  std::vector<Listed> out;
  std::istringstream in(XServer::tool("wmctrl -l -p -x"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string id, desk, pid, cls, host;
    if (!(f >> id >> desk >> pid >> cls >> host)) continue;
    Listed l;
    l.id = static_cast<DWORD>(std::strtoul(id.c_str(), nullptr, 16));
    l.pid = static_cast<DWORD>(std::strtoul(pid.c_str(), nullptr, 10));
    l.cls = cls;
    std::getline(f, l.title);
    if (!l.title.empty() && l.title[0] == ' ') l.title.erase(0, 1);
    out.push_back(l);
  }
  return out;
}
const Listed* listed(const std::vector<Listed>& list, DWORD id) {
  for (const Listed& l : list)
    if (l.id == id) return &l;
  return nullptr;
}

std::string prop(DWORD id, const char* name) { return XServer::tool("xprop -id " + hex(id) + " " + name); }

// A window's place on the server's screen (xwininfo): the absolute upper-left corner and size.
RECT serverRect(DWORD id) {
  std::string info = XServer::tool("xwininfo -id " + hex(id));
  auto field = [&](const char* name) {
    size_t at = info.find(name);
    return at == std::string::npos ? -99999 : std::atoi(info.c_str() + at + strlen(name));
  };
  int x = field("Absolute upper-left X:"), y = field("Absolute upper-left Y:");
  return RECT{x, y, x + field("Width:"), y + field("Height:")};
}
bool mapped(DWORD id) { return XServer::tool("xwininfo -id " + hex(id)).find("IsViewable") != std::string::npos; }

std::string rectText(const RECT& r) {
  char b[80];
  snprintf(b, sizeof b, "(%ld,%ld)-(%ld,%ld)", r.left, r.top, r.right, r.bottom);
  return b;
}

// What a window learnt: the last WM_SIZE kind and size, closes asked for, activations, its
// rectangle at every SIZE_RESTORED, and every rectangle it was given.
struct Seen {
  int sizeKind = -1;
  SIZE size{};
  int closes = 0;
  int activations = 0;
  std::vector<RECT> restored;
  std::vector<RECT> placed;
};
Seen gSeen;
LRESULT CALLBACK recordingProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_SIZE:
      gSeen.sizeKind = static_cast<int>(wp);
      gSeen.size = SIZE{LOWORD(lp), HIWORD(lp)};
      if (wp == SIZE_RESTORED) {
        RECT r;
        GetWindowRect(h, &r);
        gSeen.restored.push_back(r);
      }
      break;
    case WM_WINDOWPOSCHANGED: {
      const WINDOWPOS* p = reinterpret_cast<const WINDOWPOS*>(lp);
      if ((p->flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE))
        gSeen.placed.push_back(RECT{p->x, p->y, p->x + p->cx, p->y + p->cy});
      break;
    }
    case WM_CLOSE: gSeen.closes++; return 0;  // the program decides: it stays
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE) gSeen.activations++;
      break;
    default: break;
  }
  return DefWindowProcA(h, m, wp, lp);
}

HWND makeWindow(const char* title, DWORD style, int x, int y, int cx, int cy, HWND owner = NULL,
                DWORD ex = 0) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = recordingProc;
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.hIcon = LoadIconA(NULL, IDI_APPLICATION);
    wc.lpszClassName = "ZqDesktop";
    RegisterClassA(&wc);
    registered = true;
  }
  return CreateWindowExA(ex, "ZqDesktop", title, style, x, y, cx, cy, owner, NULL, NULL, NULL);
}

DWORD xidOf(HWND h) {
  DWORD id = 0;
  pumpUntil([&] { return (id = w32X11WindowId(h)) != 0; });
  return id;
}

bool isListed(DWORD id) {
  if (pumpUntil([&] { return listed(clientList(), id) != nullptr; })) return true;  // compared, not kept
  ADD_FAILURE() << hex(id) << " is not listed:\n"
                << XServer::tool("wmctrl -m") << XServer::tool("pgrep -a openbox") << XServer::tool("wmctrl -l -p -x")
                << XServer::tool("xprop -id " + hex(id));
  return false;
}

RECT workArea() {
  RECT r;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0);
  return r;
}

// The window manager lists the program's windows with a caption, by their titles, with the
// program's class and process; a dialog names its owner; popups are not its to manage.
TEST(Desktop, ManagedWindowsAreListedWithWhatTheySayOfThemselves) {
  NEED_DESKTOP();
  HWND main = makeWindow("Zq Desktop Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 500, 400);
  HWND dialog = makeWindow("Zq Desktop Dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 200, 200, 300, 200,
                           main, WS_EX_DLGMODALFRAME);
  HWND tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, NULL, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 10, 10, main, NULL,
                             NULL, NULL);
  ASSERT_TRUE(main && dialog && tip);
  SetWindowPos(tip, HWND_TOPMOST, 150, 130, 80, 20, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  DWORD mainX = xidOf(main), dialogX = xidOf(dialog), tipX = xidOf(tip);
  ASSERT_TRUE(mainX && dialogX && tipX);
  ASSERT_TRUE(isListed(mainX));
  ASSERT_TRUE(isListed(dialogX));
  std::vector<Listed> list = clientList();
  const Listed* m = listed(list, mainX);
  const Listed* d = listed(list, dialogX);
  ASSERT_TRUE(m && d);
  EXPECT_EQ(m->title, "Zq Desktop Main");
  EXPECT_EQ(d->title, "Zq Desktop Dialog");
  EXPECT_EQ(m->pid, GetCurrentProcessId());
  EXPECT_EQ(m->cls, "w32_test_desktop_x11.ZqDesktop");
  EXPECT_EQ(listed(list, tipX), nullptr) << "a tooltip is no window of the window manager's";

  struct Expect {
    DWORD id;
    const char* property;
    std::string holds;
  } expects[] = {
      {dialogX, "WM_TRANSIENT_FOR", "window id # " + hex(mainX)},
      {dialogX, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG"},
      {mainX, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL"},
      {mainX, "WM_PROTOCOLS", "WM_DELETE_WINDOW, _NET_WM_PING"},
      {mainX, "_NET_WM_PID", std::to_string(GetCurrentProcessId())},
      {mainX, "WM_CLIENT_MACHINE", "\""},
      {mainX, "_NET_WM_NAME", "\"Zq Desktop Main\""},
      {mainX, "WM_NORMAL_HINTS", "program specified location"},
      {mainX, "_NET_WM_ICON", "Icon (32 x 32)"},
      {tipX, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_TOOLTIP"},
      {tipX, "WM_TRANSIENT_FOR", "window id # " + hex(mainX)},
  };
  for (const Expect& e : expects) {
    std::string got = prop(e.id, e.property);
    EXPECT_NE(got.find(e.holds), std::string::npos) << e.property << ": " << got;
  }
  EXPECT_NE(XServer::tool("xwininfo -id " + hex(tipX)).find("Override Redirect State: yes"), std::string::npos);
  // The popup is where the layer put it, on the real screen.
  EXPECT_EQ(rectText(serverRect(tipX)), "(150,130)-(230,150)");

  // The title follows the window's text.
  SetWindowTextA(main, "Zq Desktop Renamed");
  EXPECT_TRUE(pumpUntil([&] {
    std::vector<Listed> now = clientList();
    const Listed* l = listed(now, mainX);
    return l && l->title == "Zq Desktop Renamed";
  })) << XServer::tool("wmctrl -l -p -x");
  DestroyWindow(tip);
  DestroyWindow(dialog);
  DestroyWindow(main);
  EXPECT_TRUE(pumpUntil([&] { return !listed(clientList(), mainX); }));
}

// The screen, its monitor and the work area are the server's and the window manager's.
TEST(Desktop, ScreenAndWorkAreaComeFromTheServer) {
  NEED_DESKTOP();
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1600);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1000);
  // The window manager names itself before it has set the work area: the area is awaited, and
  // the layer follows it.
  std::string area;
  size_t eq = std::string::npos;
  ASSERT_TRUE(pumpUntil([&] {
    area = XServer::tool("xprop -root _NET_WORKAREA");
    return (eq = area.find('=')) != std::string::npos;
  })) << area;
  int v[4] = {};
  ASSERT_EQ(sscanf(area.c_str() + eq + 1, " %d, %d, %d, %d", &v[0], &v[1], &v[2], &v[3]), 4);
  RECT want = {v[0], v[1], v[0] + v[2], v[1] + v[3]};
  EXPECT_TRUE(pumpUntil([&] { return rectText(workArea()) == rectText(want); })) << rectText(workArea());
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  ASSERT_TRUE(GetMonitorInfoA(MonitorFromPoint(POINT{800, 500}, MONITOR_DEFAULTTONULL), &mi));
  EXPECT_EQ(rectText(mi.rcMonitor), "(0,0)-(1600,1000)");
  EXPECT_EQ(rectText(mi.rcWork), rectText(want));
  EXPECT_EQ(MonitorFromPoint(POINT{-5000, 10}, MONITOR_DEFAULTTONULL), nullptr);
  EXPECT_EQ(MonitorFromPoint(POINT{-5000, 10}, MONITOR_DEFAULTTONEAREST), MonitorFromPoint(POINT{0, 0}, 0));
}

// What the window manager does (wmctrl and xdotool ask it) reaches the program as the messages
// Windows gives, and GetWindowRect is where the server has the window.
TEST(Desktop, WhatTheWindowManagerDoesReachesTheProgram) {
  NEED_DESKTOP();
  gSeen = Seen();
  HWND h = makeWindow("Zq Desktop Follows", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 120, 90, 400, 300);
  DWORD id = xidOf(h);
  ASSERT_TRUE(isListed(id));
  RECT insets = {0, 0, 0, 0};
  AdjustWindowRectEx(&insets, WS_OVERLAPPEDWINDOW, FALSE, 0);
  RECT work = workArea();
  struct Step {
    const char* what;
    std::string command;
    std::function<bool()> done;
  } steps[] = {
      {"moved and sized", "wmctrl -i -r " + hex(id) + " -e 0,200,150,500,400",
       [&] {
         RECT r;
         GetWindowRect(h, &r);
         return rectText(r) == "(200,150)-(700,550)" && gSeen.sizeKind == SIZE_RESTORED &&
                gSeen.size.cx == 500 - (insets.right - insets.left);
       }},
      {"maximised", "wmctrl -i -r " + hex(id) + " -b add,maximized_vert,maximized_horz",
       [&] {
         RECT r;
         GetWindowRect(h, &r);
         return IsZoomed(h) && rectText(r) == rectText(work) && gSeen.sizeKind == SIZE_MAXIMIZED;
       }},
      {"restored", "wmctrl -i -r " + hex(id) + " -b remove,maximized_vert,maximized_horz",
       [&] {
         RECT r;
         GetWindowRect(h, &r);
         return !IsZoomed(h) && rectText(r) == "(200,150)-(700,550)" && gSeen.sizeKind == SIZE_RESTORED;
       }},
      {"iconified", "xdotool windowminimize " + std::to_string(id),
       [&] { return IsIconic(h) && gSeen.sizeKind == SIZE_MINIMIZED; }},
      {"activated again", "wmctrl -i -a " + hex(id),
       [&] { return !IsIconic(h) && gSeen.sizeKind == SIZE_RESTORED && GetActiveWindow() == h; }},
      {"closed", "wmctrl -i -c " + hex(id), [&] { return gSeen.closes == 1 && IsWindow(h); }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    XServer::tool(s.command);
    RECT r;
    EXPECT_TRUE(pumpUntil(s.done)) << (GetWindowRect(h, &r), rectText(r)) << " kind " << gSeen.sizeKind << " "
                                   << gSeen.size.cx << " iconic " << IsIconic(h);
  }
  RECT r{};
  EXPECT_TRUE(pumpUntil([&] {
    GetWindowRect(h, &r);
    return rectText(serverRect(id)) == rectText(r);
  })) << "the window's rectangle is where the server has it: " << rectText(r) << " " << rectText(serverRect(id));
  DestroyWindow(h);
}

// Windows made together, which the window manager frames and places one after another while the
// display already reads what it did to the first ones: each window's rectangle comes to be where
// the server has it.
TEST(Desktop, WindowsMadeTogetherAreWhereTheServerHasThem) {
  NEED_DESKTOP();
  std::vector<HWND> hs;
  for (int i = 0; i < 12; i++)
    hs.push_back(makeWindow(("Zq Desktop Together " + std::to_string(i)).c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                            100 + 50 * i, 80 + 40 * i, 400, 300));
  std::vector<DWORD> ids;
  for (HWND h : hs) ids.push_back(xidOf(h));
  for (DWORD id : ids) ASSERT_TRUE(isListed(id));
  std::string differ;
  EXPECT_TRUE(pumpUntil([&] {
    differ.clear();
    for (size_t i = 0; i < hs.size(); i++) {
      RECT r;
      GetWindowRect(hs[i], &r);
      RECT s = serverRect(ids[i]);
      if (!mapped(ids[i]) || rectText(r) != rectText(s))
        differ += "\n" + std::to_string(i) + ": " + rectText(r) + ", the server's " + rectText(s);
    }
    return differ.empty();
  })) << differ;
  for (HWND h : hs) DestroyWindow(h);
}

// What the program asks (ShowWindow, SetWindowPos, activation) reaches the window manager, which
// carries it out.
TEST(Desktop, WhatTheProgramAsksReachesTheWindowManager) {
  NEED_DESKTOP();
  HWND a = makeWindow("Zq Desktop A", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 400, 300);
  HWND b = makeWindow("Zq Desktop B", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 200, 400, 300);
  DWORD ax = xidOf(a), bx = xidOf(b);
  ASSERT_TRUE(isListed(ax) && isListed(bx));
  RECT work = workArea();
  struct Step {
    const char* what;
    std::function<void()> ask;
    std::function<bool()> done;
  } steps[] = {
      {"moved", [&] { SetWindowPos(a, NULL, 80, 70, 420, 330, SWP_NOZORDER | SWP_NOACTIVATE); },
       [&] { return rectText(serverRect(ax)) == "(80,70)-(500,400)"; }},
      {"maximised", [&] { ShowWindow(a, SW_MAXIMIZE); },
       [&] {
         RECT r;
         GetWindowRect(a, &r);
         return prop(ax, "_NET_WM_STATE").find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos &&
                rectText(serverRect(ax)) == rectText(work) && rectText(r) == rectText(work);
       }},
      {"restored", [&] { ShowWindow(a, SW_RESTORE); },
       [&] {
         return prop(ax, "_NET_WM_STATE").find("MAXIMIZED") == std::string::npos &&
                rectText(serverRect(ax)) == "(80,70)-(500,400)";
       }},
      {"minimised", [&] { ShowWindow(a, SW_MINIMIZE); },
       [&] { return prop(ax, "WM_STATE").find("Iconic") != std::string::npos; }},
      {"shown again", [&] { ShowWindow(a, SW_RESTORE); },
       [&] { return prop(ax, "WM_STATE").find("Normal") != std::string::npos && mapped(ax); }},
      {"kept on top", [&] { SetWindowPos(a, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE); },
       [&] { return prop(ax, "_NET_WM_STATE").find("_NET_WM_STATE_ABOVE") != std::string::npos; }},
      {"activated", [&] { SetForegroundWindow(b); },
       [&] { return activeOnServerIs(bx); }},
      {"activated back", [&] { SetForegroundWindow(a); },
       [&] { return activeOnServerIs(ax); }},
      {"hidden", [&] { ShowWindow(b, SW_HIDE); }, [&] { return !listed(clientList(), bx) && !mapped(bx); }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.ask();
    EXPECT_TRUE(pumpUntil(s.done)) << rectText(serverRect(ax)) << " " << prop(ax, "_NET_WM_STATE");
  }
  DestroyWindow(a);
  DestroyWindow(b);
}

// The window manager's answer to an activation the program asked for, read after the program
// activated another window (one not shown yet), activates nothing: the program's request for the
// other one follows when it shows.
TEST(Desktop, ALateAnswerToAnActivationActivatesNothing) {
  NEED_DESKTOP();
  HWND a = makeWindow("Zq Desktop Asked", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 400, 300);
  DWORD ax = xidOf(a);
  ASSERT_TRUE(isListed(ax));
  SetForegroundWindow(a);
  ASSERT_TRUE(pumpUntil([&] { return activeOnServerIs(ax); }));
  settle();
  HWND b = makeWindow("Zq Desktop Next", WS_OVERLAPPEDWINDOW, 300, 200, 400, 300);
  SetActiveWindow(b);
  ASSERT_EQ(GetActiveWindow(), b);
  ASSERT_TRUE(w32X11SendFocusIn(a));
  settle();
  EXPECT_EQ(GetActiveWindow(), b) << "the late answer activated the first window again";
  ShowWindow(b, SW_SHOW);
  DWORD bx = xidOf(b);
  EXPECT_TRUE(pumpUntil([&] { return activeOnServerIs(bx); }));
  EXPECT_EQ(GetActiveWindow(), b);
  DestroyWindow(b);
  DestroyWindow(a);
}

// The focus the window manager gives by itself to a window the program showed and activated (a
// dialog, focused as it is mapped), when it comes after the program activated another window (a
// dialog opened from that dialog at once), activates nothing: the first dialog was raised over
// the second, and a click on the second went to the first.  The program's request for the other
// window follows when it shows.
TEST(Desktop, TheWindowManagersLateFocusOfAWindowShownAndGonePastActivatesNothing) {
  NEED_DESKTOP();
  HWND main = makeWindow("Zq Desktop Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 600, 400);
  DWORD mx = xidOf(main);
  ASSERT_TRUE(isListed(mx));
  SetForegroundWindow(main);
  ASSERT_TRUE(pumpUntil([&] { return activeOnServerIs(mx); }));
  settle();
  // Shown and activated, then another window activated before the display maps the first: the
  // layer never asks the window manager for the first.
  HWND first = makeWindow("Zq Desktop First Dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 120, 120, 300, 200, main);
  HWND next = makeWindow("Zq Desktop Next Dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU, 160, 160, 300, 200, main);
  ASSERT_EQ(GetActiveWindow(), first);
  SetActiveWindow(next);
  ASSERT_EQ(GetActiveWindow(), next);
  DWORD fx = xidOf(first);
  ASSERT_TRUE(isListed(fx));
  // The window manager focuses the window it mapped.
  ASSERT_TRUE(pumpUntil([&] { return activeOnServerIs(fx); }))
      << XServer::tool("xprop -root _NET_ACTIVE_WINDOW");
  settle();
  EXPECT_EQ(GetActiveWindow(), next) << "the window manager's late focus activated the first window again";
  ShowWindow(next, SW_SHOW);
  DWORD nx = xidOf(next);
  EXPECT_TRUE(pumpUntil([&] { return activeOnServerIs(nx); }));
  EXPECT_EQ(GetActiveWindow(), next);
  DestroyWindow(next);
  DestroyWindow(first);
  DestroyWindow(main);
}

// The window manager activates a window (the user went back to it) and, before its thread has
// raised it, the program shows a modal dialog over it: the dialog stays on top, and a click on it
// reaches it (the late raise put the window over the dialog, and the disabled window took the
// click).
TEST(Desktop, AWindowActivatedByTheWindowManagerStaysBelowADialogShownBeforeItsThreadRaisedIt) {
  NEED_DESKTOP();
  HWND main = makeWindow("Zq Desktop Gone Back To", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 700, 500);
  DWORD mx = xidOf(main);
  ASSERT_TRUE(isListed(mx));
  ASSERT_TRUE(pumpUntil([&] { return activeOnServerIs(mx); }));
  HWND other = makeWindow("Zq Desktop Left", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 800, 100, 400, 300);
  DWORD ox = xidOf(other);
  ASSERT_TRUE(isListed(ox));
  SetForegroundWindow(other);
  ASSERT_TRUE(pumpUntil([&] { return activeOnServerIs(ox); }));
  settle();
  ASSERT_EQ(GetActiveWindow(), other);
  // The desktop's focus on the main window; its thread takes no message before the dialog shows.
  ASSERT_TRUE(w32X11SendFocusIn(main));
  for (int i = 0; i < 500 && GetActiveWindow() != main; i++) w32DisplayFlush();
  ASSERT_EQ(GetActiveWindow(), main);
  // A modal dialog: its owner disabled, then the dialog shown.
  EnableWindow(main, FALSE);
  HWND dialog = makeWindow("Zq Desktop Dialog Over It", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 200, 200, 300, 200, main);
  ASSERT_EQ(GetActiveWindow(), dialog);
  w32RunUntilIdle();
  RECT r;
  GetWindowRect(dialog, &r);
  POINT inside = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  EXPECT_EQ(WindowFromPoint(inside), dialog) << "the main window's late raise put it over the dialog";
  EXPECT_EQ(GetActiveWindow(), dialog);
  EnableWindow(main, TRUE);
  DestroyWindow(dialog);
  DestroyWindow(other);
  DestroyWindow(main);
}

// A child that takes the focus itself when clicked, as an editor does on its first click.
LRESULT CALLBACK focusTakerProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_MOUSEACTIVATE) {
    SetFocus(h);
    return MA_NOACTIVATEANDEAT;
  }
  return DefWindowProcA(h, m, wp, lp);
}

// A click on the active window that its thread takes only after the window manager activated
// another window (the user went on from the desktop meanwhile) activates its window no more: the
// window manager's later activation stands, whether the click would activate the window or a
// child clicked takes the focus itself.
TEST(Desktop, AClickTakenAfterTheWindowManagerActivatedAnotherWindowActivatesNothing) {
  NEED_DESKTOP();
  WNDCLASSA wc{};
  wc.lpfnWndProc = focusTakerProc;
  wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  wc.lpszClassName = "ZqDesktopFocusTaker";
  RegisterClassA(&wc);
  struct Case {
    const char* what;
    bool child;
  } cases[] = {{"the click's own activation", false}, {"a child that takes the focus", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // b first: the window manager gives a window it maps the focus, and a is to have it.
    HWND b = makeWindow("Zq Desktop Gone To", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 600, 200, 400, 300);
    DWORD bx = xidOf(b);
    ASSERT_TRUE(isListed(bx));
    HWND a = makeWindow("Zq Desktop Clicked", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 400, 300);
    HWND child = c.child ? CreateWindowExA(0, "ZqDesktopFocusTaker", NULL, WS_CHILD | WS_VISIBLE, 10, 10, 200, 150, a,
                                           NULL, NULL, NULL)
                         : NULL;
    DWORD ax = xidOf(a);
    ASSERT_TRUE(isListed(ax));
    SetForegroundWindow(a);
    ASSERT_TRUE(pumpUntil([&] { return activeOnServerIs(ax); }));
    w32DisplayFlush();
    w32DisplayFlush();
    w32RunUntilIdle();
    ASSERT_EQ(GetActiveWindow(), a);
    // The click comes while a is active; before the thread takes it, the window manager gives b
    // the focus.
    POINT p = {50, 50};
    ClientToScreen(a, &p);
    w32InjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0);
    w32InjectMouse(WM_LBUTTONUP, p.x, p.y, 0);
    ASSERT_TRUE(w32X11SendFocusIn(b));
    for (int i = 0; i < 500 && GetActiveWindow() != b; i++) w32DisplayFlush();
    ASSERT_EQ(GetActiveWindow(), b);
    w32RunUntilIdle();
    w32DisplayFlush();
    w32DisplayFlush();
    w32RunUntilIdle();
    EXPECT_EQ(GetActiveWindow(), b) << "the click taken late activated its window again";
    HWND focus = GetFocus();
    EXPECT_TRUE(focus != a && !IsChild(a, focus));
    if (child) DestroyWindow(child);
    DestroyWindow(b);
    DestroyWindow(a);
  }
}

// A window whose thread takes no messages (a program stopped in a debugger) is still moved by the
// window manager; the layer catches up once the thread runs again.
struct Stopped {
  HWND h = NULL;
  HANDLE made = CreateEventA(NULL, TRUE, FALSE, NULL), go = CreateEventA(NULL, TRUE, FALSE, NULL);
};
DWORD WINAPI stoppedThread(LPVOID p) {
  auto* s = static_cast<Stopped*>(p);
  s->h = makeWindow("Zq Desktop Stopped", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 150, 120, 360, 260);
  SetEvent(s->made);
  WaitForSingleObject(s->go, INFINITE);  // stopped: no messages taken
  MSG m;
  while (GetMessageA(&m, NULL, 0, 0)) DispatchMessageA(&m);
  DestroyWindow(s->h);
  return 0;
}

TEST(Desktop, AWindowWhoseThreadIsStoppedIsMovedByTheWindowManager) {
  NEED_DESKTOP();
  Stopped s;
  DWORD tid = 0;
  HANDLE t = CreateThread(NULL, 0, stoppedThread, &s, 0, &tid);
  ASSERT_EQ(WaitForSingleObject(s.made, 90000), WAIT_OBJECT_0);
  DWORD id = xidOf(s.h);
  ASSERT_TRUE(isListed(id));
  XServer::tool("wmctrl -i -r " + hex(id) + " -e 0,400,300,360,260");
  EXPECT_TRUE(pumpUntil([&] { return rectText(serverRect(id)) == "(400,300)-(760,560)"; }))
      << rectText(serverRect(id));
  SetEvent(s.go);
  EXPECT_TRUE(pumpUntil([&] {
    RECT r;
    GetWindowRect(s.h, &r);
    return rectText(r) == "(400,300)-(760,560)";
  }));
  PostThreadMessageA(tid, WM_QUIT, 0, 0);
  EXPECT_EQ(WaitForSingleObject(t, 20000), WAIT_OBJECT_0);
  CloseHandle(t);
}

// A window whose thread takes no input (suspended, as a program stopped in a debugger is, or
// hung) is still dragged by its caption and sized by its frame, as a person drags any window: the
// window manager does it for the thread, and the thread follows when it runs again.
DWORD WINAPI loopingThread(LPVOID p) {
  auto* s = static_cast<Stopped*>(p);
  s->h = makeWindow("Zq Desktop Dragged", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 150, 120, 360, 260);
  SetEvent(s->made);
  MSG m;
  while (GetMessageA(&m, NULL, 0, 0)) DispatchMessageA(&m);
  DestroyWindow(s->h);
  return 0;
}

TEST(Desktop, AStoppedThreadsWindowIsDraggedByItsCaptionAndSizedByItsFrame) {
  NEED_DESKTOP();
  struct Case {
    const char* what;
    bool suspend;  // else hung: blocked outside its message loop for longer than a hung window's time
    bool size;     // dragged by its right edge, else by its caption
  } cases[] = {{"suspended, moved", true, false}, {"suspended, sized", true, true}, {"hung, moved", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stopped s;
    DWORD tid = 0;
    HANDLE t = CreateThread(NULL, 0, c.suspend ? loopingThread : stoppedThread, &s, 0, &tid);
    ASSERT_EQ(WaitForSingleObject(s.made, 90000), WAIT_OBJECT_0);
    DWORD id = xidOf(s.h);
    ASSERT_TRUE(isListed(id));
    ASSERT_TRUE(pumpUntil([&] { return mapped(id); }));
    RECT start{};
    ASSERT_TRUE(pumpUntil([&] {
      GetWindowRect(s.h, &start);
      return rectText(start) == rectText(serverRect(id));
    })) << rectText(serverRect(id)) << " " << rectText(start);
    if (c.suspend) {
      ASSERT_TRUE(w32WaitThreadIdle(tid, 20000));
      ASSERT_EQ(SuspendThread(t), 0u);
    } else {
      w32AgeThreadQueue(tid, 10000);
      ASSERT_TRUE(IsHungAppWindow(s.h));
    }
    // A point of the caption, or of the right edge, where the layer's frame has it.
    RECT r;
    GetWindowRect(s.h, &r);
    POINT from = c.size ? POINT{r.right - 2, (r.top + r.bottom) / 2} : POINT{(r.left + r.right) / 2, r.top + 10};
    ASSERT_TRUE(w32X11FakeMouse(WM_MOUSEMOVE, from.x, from.y, 0));
    ASSERT_TRUE(w32X11FakeMouse(WM_LBUTTONDOWN, from.x, from.y, 0));
    // The pointer goes on moving until the window manager has the window where it points: the
    // window manager takes the drag over once it has heard of it.
    const int dx = 120, dy = c.size ? 0 : 90;
    int step = 0;
    auto arrived = [&] {
      RECT now = serverRect(id);
      return c.size ? now.right - now.left == start.right - start.left + dx
                    : now.left == start.left + dx && now.top == start.top + dy;
    };
    EXPECT_TRUE(pumpUntil([&] {
      w32X11FakeMouse(WM_MOUSEMOVE, from.x + dx - (step++ % 2), from.y + dy, 0);
      w32X11FakeMouse(WM_MOUSEMOVE, from.x + dx, from.y + dy, 0);
      return arrived();
    })) << rectText(serverRect(id));
    w32X11FakeMouse(WM_LBUTTONUP, from.x + dx, from.y + dy, 0);
    RECT moved = serverRect(id);
    if (c.suspend) ResumeThread(t);
    else SetEvent(s.go);
    EXPECT_TRUE(pumpUntil([&] {
      RECT l;
      GetWindowRect(s.h, &l);
      return rectText(l) == rectText(moved);
    })) << rectText(moved);
    PostThreadMessageA(tid, WM_QUIT, 0, 0);
    EXPECT_EQ(WaitForSingleObject(t, 20000), WAIT_OBJECT_0);
    CloseHandle(t);
  }
}

// The display has read every event the server sent it so far (a round that began after the call
// asked the server for an answer, events come before it, and the round after it read them), and
// the window manager has carried out every request the display made before: it carries out
// requests in turn, and a state asked for after them (keeping the window above others, then not)
// shows.
void everythingAskedIsDone(DWORD id) {
  w32DisplayFlush();
  w32DisplayFlush();
  for (const char* how : {"add", "remove"}) {
    XServer::tool("wmctrl -i -r " + hex(id) + " -b " + how + ",above");
    bool above = how[0] == 'a';
    EXPECT_TRUE(pumpUntil([&] {
      return (prop(id, "_NET_WM_STATE").find("_NET_WM_STATE_ABOVE") != std::string::npos) == above;
    })) << prop(id, "_NET_WM_STATE");
  }
}

// What the window manager does to a window whose thread takes no messages (a program stopped in
// a debugger, or only busy) reaches the program once it runs again; meanwhile the display asks
// nothing back (the program's state that is not the new one yet is no request to undo it).
TEST(Desktop, WhatTheWindowManagerDoesToAStoppedThreadsWindowStands) {
  NEED_DESKTOP();
  RECT work = workArea();
  struct Case {
    const char* what;
    std::string command;  // the window's id follows
    std::function<bool(DWORD)> holds;  // the window manager has it so
    std::function<bool(HWND)> followed;  // the program has it so
  } cases[] = {
      {"maximised", "wmctrl -b add,maximized_vert,maximized_horz -i -r ",
       [](DWORD id) { return prop(id, "_NET_WM_STATE").find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos; },
       [&](HWND h) {
         RECT r;
         GetWindowRect(h, &r);
         return IsZoomed(h) && rectText(r) == rectText(work);
       }},
      {"iconified", "xdotool windowminimize ",
       [](DWORD id) { return prop(id, "WM_STATE").find("Iconic") != std::string::npos; },
       [](HWND h) { return IsIconic(h) != FALSE; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stopped s;
    DWORD tid = 0;
    HANDLE t = CreateThread(NULL, 0, stoppedThread, &s, 0, &tid);
    ASSERT_EQ(WaitForSingleObject(s.made, 90000), WAIT_OBJECT_0);
    DWORD id = xidOf(s.h);
    ASSERT_TRUE(isListed(id));
    EXPECT_TRUE(pumpUntil([&] { return mapped(id); }));
    XServer::tool(c.command + (c.command[0] == 'x' ? std::to_string(id) : hex(id)));
    EXPECT_TRUE(pumpUntil([&] { return c.holds(id); })) << prop(id, "_NET_WM_STATE") << prop(id, "WM_STATE");
    everythingAskedIsDone(id);
    EXPECT_TRUE(c.holds(id)) << "asked back while the thread was stopped: " << prop(id, "_NET_WM_STATE")
                             << prop(id, "WM_STATE");
    SetEvent(s.go);
    EXPECT_TRUE(pumpUntil([&] { return c.followed(s.h); }));
    everythingAskedIsDone(id);
    EXPECT_TRUE(c.holds(id)) << "asked back once the thread ran: " << prop(id, "_NET_WM_STATE")
                             << prop(id, "WM_STATE");
    EXPECT_TRUE(c.followed(s.h));
    PostThreadMessageA(tid, WM_QUIT, 0, 0);
    EXPECT_EQ(WaitForSingleObject(t, 20000), WAIT_OBJECT_0);
    CloseHandle(t);
  }
}

// A window manager that takes every request and answers none, then one that replaces it: the
// program never waits for either, and the new one manages the windows the program shows.
TEST(Desktop, AWindowManagerThatDoesNotAnswerHangsNothing) {
  NEED_DESKTOP();
  kServer->stopWindowManager();
  ASSERT_TRUE(pumpUntil([] { return !w32X11WindowManagerSeen(); }));
  ASSERT_TRUE(w32X11StartDeafWindowManager());
  ASSERT_TRUE(pumpUntil([] { return w32X11WindowManagerSeen() != FALSE; }));
  DWORD start = GetTickCount();
  HWND h = makeWindow("Zq Desktop Unanswered", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 90, 80, 400, 300);
  ASSERT_TRUE(h);
  DWORD id = xidOf(h);
  ASSERT_TRUE(id);
  ShowWindow(h, SW_MAXIMIZE);
  ShowWindow(h, SW_RESTORE);
  SetWindowPos(h, NULL, 100, 90, 420, 320, SWP_NOZORDER);
  SetForegroundWindow(h);
  SetWindowTextA(h, "Zq Desktop Still Unanswered");
  ShowWindow(h, SW_MINIMIZE);
  ShowWindow(h, SW_RESTORE);
  w32RunUntilIdle();
  EXPECT_TRUE(w32DisplayFlush());
  // A window it has not taken in keeps on itself the states the next one reads: none here.
  HWND later = makeWindow("Zq Desktop Unanswered Later", WS_OVERLAPPEDWINDOW, 200, 150, 300, 200);
  DWORD laterId = xidOf(later);
  ShowWindow(later, SW_MAXIMIZE);
  w32DisplayFlush();
  w32DisplayFlush();
  ShowWindow(later, SW_RESTORE);
  w32DisplayFlush();
  w32DisplayFlush();
  EXPECT_EQ(prop(laterId, "_NET_WM_STATE").find("MAXIMIZED"), std::string::npos) << prop(laterId, "_NET_WM_STATE");
  DestroyWindow(later);
  EXPECT_TRUE(IsWindowVisible(h));
  EXPECT_FALSE(IsIconic(h));
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(rectText(r), "(100,90)-(520,410)");
  EXPECT_FALSE(mapped(id)) << "the requests went to the window manager, which kept them";
  EXPECT_LT(GetTickCount() - start, 60000u);

  // It goes and another comes: the window is the new one's.
  w32X11StopDeafWindowManager();
  ASSERT_TRUE(kServer->startWindowManager());
  EXPECT_TRUE(pumpUntil([&] {
    std::vector<Listed> now = clientList();
    const Listed* l = listed(now, id);
    return l && l->title == "Zq Desktop Still Unanswered" && mapped(id);
  })) << XServer::tool("wmctrl -l") << XServer::tool("xwininfo -id " + hex(id));
  EXPECT_TRUE(pumpUntil([&] { return rectText(serverRect(id)) == "(100,90)-(520,410)"; }))
      << rectText(serverRect(id));
  DestroyWindow(h);
}

// A window manager that reparents takes a window in as openbox does: a frame at the screen's
// corner, the window put in it, and the frame moved to its place; it sizes the window and its
// frame one after the other (the window first as it grows, the frame first as it shrinks) and,
// having sized the window, tells it nothing of the frame's move.  The window is where the server
// has it however late the display reads each notice, and the program is never told of a place
// that is none: the new place with the old size, or the old place with the new size.
TEST(Desktop, AWindowInAFrameIsWhereTheServerHasItAsTheFrameAndTheWindowChange) {
  NEED_DESKTOP();
  struct Step {
    bool frame;  // the frame moved and sized to (x, y, cx, cy), or the window sized to cx by cy
    int x, y, cx, cy;
    const char* then;  // the window's rectangle after the step; NULL: the window is out of its frame
  };
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"taken in at the corner, sized and then placed",
       {{false, 0, 0, 390, 300, "(0,0)-(390,300)"}, {true, 480, 260, 390, 300, "(480,260)-(870,560)"}}},
      {"grown and moved, shrunk and moved back",
       {{true, 480, 260, 400, 300, "(480,260)-(880,560)"},
        {false, 0, 0, 600, 400, NULL},
        {true, 100, 80, 600, 400, "(100,80)-(700,480)"},
        {true, 480, 260, 400, 300, NULL},
        {false, 0, 0, 400, 300, "(480,260)-(880,560)"}}},
  };
  kServer->stopWindowManager();
  ASSERT_TRUE(pumpUntil([] { return !w32X11WindowManagerSeen(); }));
  ASSERT_TRUE(w32X11StartDeafWindowManager());
  ASSERT_TRUE(pumpUntil([] { return w32X11WindowManagerSeen() != FALSE; }));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HWND h = makeWindow("Zq Desktop Framed", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 480, 260, 400, 300);
    ASSERT_TRUE(h);
    DWORD id = xidOf(h);
    ASSERT_TRUE(id);
    gSeen = Seen();
    std::vector<std::string> places = {"(480,260)-(880,560)", "(0,0)-(400,300)"};  // made; taken in
    RECT r{};
    GetWindowRect(h, &r);
    std::string was = rectText(r);
    for (const Step& s : c.steps) {
      SCOPED_TRACE(testing::Message() << (s.frame ? "frame " : "window ") << s.x << "," << s.y << " " << s.cx << "x"
                                      << s.cy);
      ASSERT_TRUE(s.frame ? w32X11DeafWindowManagerMoveFrame(h, s.x, s.y, s.cx, s.cy)
                          : w32X11DeafWindowManagerSizeWindow(h, s.cx, s.cy));
      if (s.then) {
        places.push_back(s.then);
        EXPECT_TRUE(pumpUntil([&] {
          GetWindowRect(h, &r);
          return rectText(r) == s.then;
        })) << rectText(r) << ", the server's " << rectText(serverRect(id));
        EXPECT_EQ(rectText(serverRect(id)), s.then);
        was = s.then;
      } else {
        settle();
        GetWindowRect(h, &r);
        EXPECT_EQ(rectText(r), was) << "the server's " << rectText(serverRect(id));
      }
    }
    for (const RECT& p : gSeen.placed)
      EXPECT_NE(std::find(places.begin(), places.end(), rectText(p)), places.end()) << "told " << rectText(p);
    DestroyWindow(h);
  }
  w32X11StopDeafWindowManager();
  ASSERT_TRUE(kServer->startWindowManager());
  EXPECT_TRUE(pumpUntil([] { return w32X11WindowManagerSeen() != FALSE; }));
}

// A button event another client sends to the point of a managed window reaches that window,
// not the frame the window manager put around it.
POINT gClickedAt = {-1, -1};
int gClicks = 0;
LRESULT CALLBACK clickProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_LBUTTONDOWN) gClickedAt = POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
  if (m == WM_LBUTTONUP) gClicks++;
  return DefWindowProcA(h, m, wp, lp);
}

TEST(Desktop, AButtonSentToAManagedWindowReachesIt) {
  NEED_DESKTOP();
  WNDCLASSA wc{};
  wc.lpfnWndProc = clickProc;
  wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  wc.lpszClassName = "ZqDesktopClicks";
  RegisterClassA(&wc);
  HWND h = CreateWindowExA(0, "ZqDesktopClicks", "Zq Desktop Clicks", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 250, 400,
                           300, NULL, NULL, NULL, NULL);
  ASSERT_TRUE(h);
  DWORD id = xidOf(h);
  ASSERT_TRUE(id && isListed(id));
  ASSERT_TRUE(pumpUntil([&] { return mapped(id); }));
  w32DisplayFlush();
  w32RunUntilIdle();
  // A point of the client area both where the server has the window and where the layer has it
  // (the layer may follow the window manager's placing a little later).
  RECT client;
  GetClientRect(h, &client);
  MapWindowPoints(h, NULL, reinterpret_cast<POINT*>(&client), 2);
  RECT server = serverRect(id), both;
  ASSERT_TRUE(IntersectRect(&both, &client, &server)) << rectText(client) << " " << rectText(server);
  POINT screen = {(both.left + both.right) / 2, (both.top + both.bottom) / 2};
  POINT at = screen;
  ScreenToClient(h, &at);
  gClicks = 0;
  ASSERT_TRUE(w32X11SendButton(WM_LBUTTONDOWN, screen.x, screen.y, 0));
  ASSERT_TRUE(w32X11SendButton(WM_LBUTTONUP, screen.x, screen.y, 0));
  EXPECT_TRUE(pumpUntil([&] { return gClicks > 0; }, 10000));
  EXPECT_EQ(gClickedAt.x, at.x);
  EXPECT_EQ(gClickedAt.y, at.y);
  DestroyWindow(h);
  w32RunUntilIdle();
}

// Two clicks the server makes one after the other on a managed window reach it as a double click,
// each time: the window manager takes each press first (click to focus) and lets it through.
int gPresses = 0, gDoubleClicks = 0;
LRESULT CALLBACK doubleClickProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_LBUTTONDOWN) gPresses++;
  if (m == WM_LBUTTONDBLCLK) gDoubleClicks++;
  return DefWindowProcA(h, m, wp, lp);
}

TEST(Desktop, TwoClicksThroughTheServerAreADoubleClickEachTime) {
  NEED_DESKTOP();
  WNDCLASSA wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = doubleClickProc;
  wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  wc.lpszClassName = "ZqDesktopDoubleClicks";
  RegisterClassA(&wc);
  HWND h = CreateWindowExA(0, "ZqDesktopDoubleClicks", "Zq Desktop Double Clicks", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                           300, 250, 400, 300, NULL, NULL, NULL, NULL);
  ASSERT_TRUE(h);
  DWORD id = xidOf(h);
  ASSERT_TRUE(id && isListed(id));
  RECT client;
  ASSERT_TRUE(pumpUntil([&] {
    GetClientRect(h, &client);
    MapWindowPoints(h, NULL, reinterpret_cast<POINT*>(&client), 2);
    RECT server = serverRect(id), both;
    return mapped(id) && IntersectRect(&both, &client, &server) && EqualRect(&both, &client);
  }));
  // The clicks come as the server stamps them: on a busy machine the window manager may take a
  // press for longer than the usual double-click time.
  SetDoubleClickTime(60000);
  const POINT at = {(client.left + client.right) / 2, (client.top + client.bottom) / 2};
  gPresses = gDoubleClicks = 0;
  const int rounds = 10;
  for (int round = 1; round <= rounds; round++) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(w32X11FakeMouse(WM_MOUSEMOVE, at.x, at.y, 0));
    for (int click = 0; click < 2; click++) {
      ASSERT_TRUE(w32X11FakeMouse(WM_LBUTTONDOWN, at.x, at.y, 0));
      ASSERT_TRUE(w32X11FakeMouse(WM_LBUTTONUP, at.x, at.y, 0));
    }
    EXPECT_TRUE(pumpUntil([&] { return gDoubleClicks >= round; })) << gPresses << " presses";
    EXPECT_EQ(gPresses, round);
  }
  SetDoubleClickTime(0);
  DestroyWindow(h);
  w32RunUntilIdle();
}

}  // namespace

namespace {

// The managed windows from the bottom of the window manager's stack up (_NET_CLIENT_LIST_STACKING).
std::vector<DWORD> stacking() {
  std::string list = XServer::tool("xprop -root _NET_CLIENT_LIST_STACKING");
  std::vector<DWORD> out;
  for (size_t at = list.find("0x"); at != std::string::npos; at = list.find("0x", at + 2))
    out.push_back(static_cast<DWORD>(std::strtoul(list.c_str() + at, nullptr, 16)));
  return out;
}
bool isAbove(DWORD upper, DWORD lower) {
  std::vector<DWORD> s = stacking();
  auto u = std::find(s.begin(), s.end(), upper), l = std::find(s.begin(), s.end(), lower);
  return u != s.end() && l != s.end() && u > l;
}
std::string activeOnServer() { return XServer::tool("xprop -root _NET_ACTIVE_WINDOW"); }

// A window raised by the program without activation comes over the active one on the desktop,
// which stays active; a flash asks the window manager for the user's attention until the window
// is activated or the flash is stopped.
TEST(Desktop, ARaiseWithoutActivationRestacksAndAFlashAsksForAttention) {
  NEED_DESKTOP();
  HWND a = makeWindow("Zq Desktop Raised", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 80, 80, 400, 300);
  HWND b = makeWindow("Zq Desktop Active", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 200, 160, 400, 300);
  DWORD ax = xidOf(a), bx = xidOf(b);
  ASSERT_TRUE(isListed(ax) && isListed(bx));
  // b is made active by the window manager (asked again until it is: a window manager that has
  // just mapped the two may still be giving the focus to the first).
  ASSERT_TRUE(pumpUntil([&] {
    bool done = GetActiveWindow() == b && activeOnServer().find(hex(bx)) != std::string::npos && isAbove(bx, ax);
    if (!done) XServer::tool("wmctrl -i -a " + hex(bx));
    return done;
  })) << activeOnServer() << XServer::tool("xprop -root _NET_CLIENT_LIST_STACKING");
  SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_TRUE(pumpUntil([&] { return isAbove(ax, bx); })) << XServer::tool("xprop -root _NET_CLIENT_LIST_STACKING");
  EXPECT_EQ(GetActiveWindow(), b);
  EXPECT_NE(activeOnServer().find(hex(bx)), std::string::npos) << activeOnServer();

  auto asks = [&] { return prop(ax, "_NET_WM_STATE").find("_NET_WM_STATE_DEMANDS_ATTENTION") != std::string::npos; };
  EXPECT_FALSE(FlashWindow(a, TRUE)) << "it was not active";
  EXPECT_TRUE(pumpUntil(asks)) << prop(ax, "_NET_WM_STATE");
  FlashWindow(a, FALSE);
  EXPECT_TRUE(pumpUntil([&] { return !asks(); })) << prop(ax, "_NET_WM_STATE");
  FLASHWINFO fi = {sizeof fi, a, FLASHW_ALL | FLASHW_TIMERNOFG, 0, 0};
  FlashWindowEx(&fi);
  EXPECT_TRUE(pumpUntil(asks)) << prop(ax, "_NET_WM_STATE");
  SetForegroundWindow(a);
  EXPECT_TRUE(pumpUntil([&] { return GetActiveWindow() == a && !asks(); })) << prop(ax, "_NET_WM_STATE");
  DestroyWindow(a);
  DestroyWindow(b);
}

// The window manager's size limits follow WM_GETMINMAXINFO: asked again when the window is
// sized by the program and when its frame changes, not only when it is made.
POINT gMaxTrack = {0, 0};
LRESULT CALLBACK limitedProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_GETMINMAXINFO && gMaxTrack.x) reinterpret_cast<MINMAXINFO*>(lp)->ptMaxTrackSize = gMaxTrack;
  return DefWindowProcA(h, m, wp, lp);
}

TEST(Desktop, SizeLimitsFollowWhatTheWindowAnswers) {
  NEED_DESKTOP();
  WNDCLASSA wc{};
  wc.lpfnWndProc = limitedProc;
  wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  wc.lpszClassName = "ZqDesktopLimited";
  RegisterClassA(&wc);
  gMaxTrack = {600, 500};
  HWND h = CreateWindowExA(0, "ZqDesktopLimited", "Zq Desktop Limited", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                           400, 300, NULL, NULL, NULL, NULL);
  DWORD id = xidOf(h);
  ASSERT_TRUE(isListed(id));
  auto hints = [&] { return prop(id, "WM_NORMAL_HINTS"); };
  EXPECT_TRUE(pumpUntil([&] { return hints().find("maximum size: 600 by 500") != std::string::npos; })) << hints();
  struct Case {
    const char* what;
    POINT max;
    std::function<void()> change;
    const char* holds;
  } cases[] = {
      {"sized", {700, 650}, [&] { SetWindowPos(h, NULL, 0, 0, 450, 320, SWP_NOMOVE | SWP_NOZORDER); },
       "maximum size: 700 by 650"},
      {"frame changed", {800, 660},
       [&] { SetWindowPos(h, NULL, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED); },
       "maximum size: 800 by 660"},
      {"no longer sizable", {800, 660},
       [&] {
         SetWindowLongA(h, GWL_STYLE, GetWindowLongA(h, GWL_STYLE) & ~(WS_THICKFRAME | WS_MAXIMIZEBOX));
         SetWindowPos(h, NULL, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
       },
       "maximum size: 450 by 320"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gMaxTrack = c.max;
    c.change();
    EXPECT_TRUE(pumpUntil([&] { return hints().find(c.holds) != std::string::npos; })) << hints();
  }
  DestroyWindow(h);
  gMaxTrack = {0, 0};
}

}  // namespace

namespace {

// Where the server has a window relative to where it has another (a popup against its owner).
POINT serverOffset(DWORD id, DWORD from) {
  RECT a = serverRect(id), b = serverRect(from);
  return POINT{a.left - b.left, a.top - b.top};
}
std::string pointText(POINT p) { return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")"; }

// What a menu's own loop finds once its pop-up shows (from a timer of that loop): the pop-up's
// place against its owner's on the server, and its type; then the menu is closed.
struct OpenMenu {
  HWND owner = NULL;
  bool seen = false;
  POINT offset{};
  RECT layerRect{};
  std::string type;
  UINT_PTR timer = 0;
  static OpenMenu*& current() {
    static OpenMenu* m = nullptr;
    return m;
  }
  static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
    OpenMenu* m = current();
    if (!m || m->seen) return;
    HWND popup = FindWindowA("#32768", NULL);
    DWORD id = popup ? w32X11WindowId(popup) : 0;
    if (!id || !mapped(id)) return;
    m->seen = true;
    KillTimer(NULL, m->timer);
    GetWindowRect(popup, &m->layerRect);
    m->offset = serverOffset(id, w32X11WindowId(m->owner));
    m->type = prop(id, "_NET_WM_WINDOW_TYPE");
    for (int i = 0; i < 3; i++) {
      w32InjectKey(VK_ESCAPE, TRUE);
      w32InjectKey(VK_ESCAPE, FALSE);
    }
  }
  void watch() {
    current() = this;
    timer = SetTimer(NULL, 0, 20, &OpenMenu::tick);
  }
  ~OpenMenu() {
    if (timer) KillTimer(NULL, timer);
    current() = nullptr;
  }
};

// Under the window manager, which moved the window, a menu bar's drop-down menu, a context menu
// and a tooltip open on the real screen where Windows puts them against the window: below the
// bar's item, at the point asked for, centred below the tool.  The menus are typed for the
// desktop as drop-down and pop-up menus.
TEST(Desktop, MenusAndTooltipsOpenBesideTheirWindowOnTheRealScreen) {
  NEED_DESKTOP();
  InitCommonControls();
  HMENU bar = CreateMenu(), file = CreatePopupMenu();
  AppendMenuA(file, MF_STRING, 101, "&Open");
  AppendMenuA(file, MF_STRING, 102, "&Close");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  HWND h = makeWindow("Zq Desktop Menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 500, 360);
  SetMenu(h, bar);
  HWND button = CreateWindowExA(0, "Button", "Run", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 60, 80, 90, 28, h, NULL,
                                NULL, NULL);
  DWORD id = xidOf(h);
  ASSERT_TRUE(isListed(id));
  XServer::tool("wmctrl -i -r " + hex(id) + " -e 0,321,234,500,360");
  RECT wr{};
  ASSERT_TRUE(pumpUntil([&] {
    GetWindowRect(h, &wr);
    return rectText(wr) == "(321,234)-(821,594)" && rectText(serverRect(id)) == rectText(wr);
  })) << rectText(wr) << " " << rectText(serverRect(id));
  SetForegroundWindow(h);
  pumpUntil([&] { return activeOnServer().find(hex(id)) != std::string::npos; });

  // The bar's drop-down menu, opened by a click on its item where the server shows it.
  RECT item;
  ASSERT_TRUE(GetMenuItemRect(h, bar, 0, &item));
  {
    OpenMenu m;
    m.owner = h;
    m.watch();
    POINT at = {(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    ASSERT_TRUE(w32X11FakeMouse(WM_MOUSEMOVE, at.x, at.y, 0));
    ASSERT_TRUE(w32X11FakeMouse(WM_LBUTTONDOWN, at.x, at.y, 0));
    ASSERT_TRUE(w32X11FakeMouse(WM_LBUTTONUP, at.x, at.y, 0));
    ASSERT_TRUE(pumpUntil([&] { return m.seen && !FindWindowA("#32768", NULL); }));
    EXPECT_EQ(pointText(m.offset), pointText(POINT{item.left - wr.left, item.bottom - wr.top}));
    EXPECT_EQ(pointText(POINT{m.layerRect.left, m.layerRect.top}), pointText(POINT{item.left, item.bottom}));
    EXPECT_NE(m.type.find("_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"), std::string::npos) << m.type;
  }
  // A context menu at a point of the window.
  {
    OpenMenu m;
    m.owner = h;
    m.watch();
    POINT at = {40, 50};
    ClientToScreen(h, &at);
    TrackPopupMenu(file, TPM_RETURNCMD, at.x, at.y, 0, h, NULL);
    ASSERT_TRUE(pumpUntil([&] { return m.seen && !FindWindowA("#32768", NULL); }));
    EXPECT_EQ(pointText(m.offset), pointText(POINT{at.x - wr.left, at.y - wr.top}));
    EXPECT_NE(m.type.find("_NET_WM_WINDOW_TYPE_POPUP_MENU"), std::string::npos) << m.type;
  }
  // A tooltip centred below its tool, the pointer brought over the tool on the server.
  HWND tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, NULL, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, h, NULL,
                             NULL, NULL);
  TTTOOLINFOA ti{};
  ti.cbSize = sizeof ti;
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS | TTF_CENTERTIP;
  ti.hwnd = h;
  ti.uId = reinterpret_cast<UINT_PTR>(button);
  ti.lpszText = const_cast<LPSTR>("Runs the query");
  ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)));
  SendMessageA(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(32767, 0));
  RECT tool;
  GetWindowRect(button, &tool);
  POINT over = {(tool.left + tool.right) / 2, (tool.top + tool.bottom) / 2};
  DWORD tipX = 0;
  int moves = 0;
  ASSERT_TRUE(pumpUntil([&] {
    // The pointer rests on the tool (moved a pixel now and then, as a hand does, until the tip
    // shows): each move the server reports starts the tip's wait again.
    // Once it shows, no timer is fired for it any more: it stays while the server maps it.
    if (!IsWindowVisible(tip)) {
      if (moves++ % 10 == 0) w32X11FakeMouse(WM_MOUSEMOVE, over.x + (moves / 10) % 2, over.y, 0);
      w32RunUntilIdle();
      w32FireTimers(GetCurrentThreadId());
    }
    return IsWindowVisible(tip) && (tipX = w32X11WindowId(tip)) != 0 && mapped(tipX);
  })) << [&] {
    POINT c;
    GetCursorPos(&c);
    RECT now;
    GetWindowRect(h, &now);
    char b[256];
    snprintf(b, sizeof b, "cursor %ld,%ld under %p (button %p, frame %p) frame %s server %s visible %d", c.x, c.y,
             (void*)WindowFromPoint(over), (void*)button, (void*)h, rectText(now).c_str(),
             rectText(serverRect(id)).c_str(), IsWindowVisible(tip));
    return std::string(b);
  }();
  RECT tr;
  GetWindowRect(tip, &tr);
  int width = tr.right - tr.left;
  EXPECT_TRUE(pumpUntil([&] {
    return pointText(serverOffset(tipX, id)) ==
           pointText(POINT{(tool.left + tool.right - width) / 2 - wr.left, tool.bottom + 2 - wr.top});
  })) << pointText(serverOffset(tipX, id)) << " tool " << rectText(tool) << " width " << width;
  EXPECT_NE(prop(tipX, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_TOOLTIP"), std::string::npos);
  DestroyWindow(tip);
  DestroyWindow(h);
}

}  // namespace

namespace {

// A maximised window iconified and restored by the window manager comes back maximised, as on
// Windows: the layer leaves the maximised state to the window manager while it is iconic.
TEST(Desktop, AMaximisedWindowIconifiedAndRestoredIsMaximisedAgain) {
  NEED_DESKTOP();
  gSeen = Seen();
  HWND h = makeWindow("Zq Desktop Maximised", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 120, 90, 400, 300);
  DWORD id = xidOf(h);
  ASSERT_TRUE(isListed(id));
  auto maximisedOnServer = [&] { return prop(id, "_NET_WM_STATE").find("MAXIMIZED_HORZ") != std::string::npos; };
  RECT work = workArea(), r{}, placed{};
  w32RunUntilIdle();
  GetWindowRect(h, &placed);
  ShowWindow(h, SW_MAXIMIZE);
  ASSERT_TRUE(pumpUntil(maximisedOnServer)) << prop(id, "_NET_WM_STATE");
  XServer::tool("xdotool windowminimize " + std::to_string(id));
  EXPECT_TRUE(pumpUntil([&] { return IsIconic(h) && gSeen.sizeKind == SIZE_MINIMIZED; }));
  XServer::tool("wmctrl -i -a " + hex(id));
  EXPECT_TRUE(pumpUntil([&] {
    GetWindowRect(h, &r);
    return !IsIconic(h) && IsZoomed(h) && gSeen.sizeKind == SIZE_MAXIMIZED && EqualRect(&r, &work) &&
           maximisedOnServer();
  })) << rectText(r) << " " << prop(id, "_NET_WM_STATE") << " kind " << gSeen.sizeKind;
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  GetWindowPlacement(h, &wp);
  EXPECT_EQ(rectText(wp.rcNormalPosition), rectText(placed));
  DestroyWindow(h);
}

// A window shown maximised at once (as the IDE starts) and restored by the window manager goes to
// its restored place, as the program's own restore puts it, and stays there: the window manager
// keeps that place for its restore.  (It kept the maximised rectangle, the program put the window
// at its restored place, and the two sent each other their places for as long as the window was
// left alone.)
TEST(Desktop, AWindowShownMaximisedIsRestoredByTheWindowManagerToItsRestoredPlace) {
  NEED_DESKTOP();
  gSeen = Seen();
  HWND h = makeWindow("Zq Desktop Shown Maximised", WS_OVERLAPPEDWINDOW, 120, 90, 400, 300);
  RECT placed{}, r{}, work = workArea();
  GetWindowRect(h, &placed);
  ShowWindow(h, SW_SHOWMAXIMIZED);
  DWORD id = xidOf(h);
  ASSERT_TRUE(isListed(id));
  ASSERT_TRUE(pumpUntil([&] {
    GetWindowRect(h, &r);
    return IsZoomed(h) && EqualRect(&r, &work) && prop(id, "_NET_WM_STATE").find("MAXIMIZED_HORZ") != std::string::npos;
  })) << rectText(r) << " " << prop(id, "_NET_WM_STATE");
  gSeen.restored.clear();
  XServer::tool("wmctrl -i -r " + hex(id) + " -b remove,maximized_vert,maximized_horz");
  EXPECT_TRUE(pumpUntil([&] {
    GetWindowRect(h, &r);
    return !IsZoomed(h) && EqualRect(&r, &placed) && !gSeen.restored.empty() && EqualRect(&r, &gSeen.restored.back()) &&
           rectText(serverRect(id)) == rectText(placed);
  })) << rectText(r) << " on the server " << rectText(serverRect(id));
  // Left alone, it stays: the server is asked and answers again and again meanwhile.
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(rectText(serverRect(id)), rectText(placed));
    w32RunUntilIdle();
  }
  for (const RECT& at : gSeen.restored) EXPECT_EQ(rectText(at), rectText(placed)) << "restored elsewhere";
  DestroyWindow(h);
}

// Keys and the keys' state as a person leaves them going from program to program.
struct KeySeen {
  HWND h;
  UINT msg;
  WPARAM wp;
};
std::vector<KeySeen> gKeys;
LRESULT CALLBACK keyProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if ((m >= WM_KEYFIRST && m <= WM_KEYLAST) || m == WM_MOUSEWHEEL) gKeys.push_back({h, m, wp});
  if (m == WM_SYSKEYDOWN || m == WM_SYSKEYUP || m == WM_SYSCHAR) return 0;  // no menu loop
  return DefWindowProcA(h, m, wp, lp);
}
HWND keyWindow(const char* title, DWORD style, int x, int y, HWND parent = NULL) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = keyProc;
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = "ZqDesktopKeys";
    RegisterClassA(&wc);
    registered = true;
  }
  return CreateWindowExA(0, "ZqDesktopKeys", title, style, x, y, parent ? 120 : 400, parent ? 80 : 300, parent, NULL,
                         NULL, NULL);
}
bool heardKey(HWND h, UINT msg, WPARAM wp) {
  for (const KeySeen& k : gKeys)
    if (k.h == h && k.msg == msg && k.wp == wp) return true;
  return false;
}
bool heardAnyKey(HWND h) {
  for (const KeySeen& k : gKeys)
    if (k.h == h && k.msg != WM_MOUSEWHEEL) return true;
  return false;
}

// Activated by the window manager (a click on its task bar entry, a restore from its icon) a
// window takes the keys at once: a focus another thread's window had, or that a hidden window
// took, keeps none of them.
struct OtherWindow {
  HWND frame = NULL, child = NULL;
  bool shown;
  HANDLE made = CreateEventA(NULL, TRUE, FALSE, NULL);
};
DWORD WINAPI otherWindowThread(LPVOID p) {
  auto* o = static_cast<OtherWindow*>(p);
  o->frame = keyWindow("Zq Desktop Other Thread", WS_OVERLAPPEDWINDOW | (o->shown ? WS_VISIBLE : 0), 700, 100);
  o->child = keyWindow("", WS_CHILD | WS_VISIBLE, 10, 10, o->frame);
  SetEvent(o->made);
  MSG m;
  while (GetMessageA(&m, NULL, 0, 0)) DispatchMessageA(&m);
  DestroyWindow(o->frame);
  return 0;
}

TEST(Desktop, KeysGoToTheWindowTheWindowManagerActivated) {
  NEED_DESKTOP();
  struct Case {
    const char* what;
    bool otherShown;  // the other thread's window shows (else it is hidden)
    bool iconify;     // the main window goes to its icon and back, else it is activated by the desktop
  } cases[] = {{"activated", true, false}, {"restored from its icon", true, true}, {"a hidden window", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND main = keyWindow("Zq Desktop Keys", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 150, 100);
    DWORD id = xidOf(main);
    ASSERT_TRUE(isListed(id));
    SetForegroundWindow(main);
    ASSERT_TRUE(pumpUntil([&] { return GetActiveWindow() == main && w32X11InputFocus() == id; }));
    OtherWindow o;
    o.shown = c.otherShown;
    DWORD tid = 0;
    HANDLE t = CreateThread(NULL, 0, otherWindowThread, &o, 0, &tid);
    ASSERT_EQ(WaitForSingleObject(o.made, 90000), WAIT_OBJECT_0);
    // The focus goes to the other thread's window (as the IDE's thread focused its console).
    SetFocus(o.child);
    if (c.otherShown) {
      // Active on the desktop too: the window manager has done what the display asked for it,
      // and does what it is asked next.
      ASSERT_TRUE(pumpUntil([&] { return GetActiveWindow() == o.frame && w32X11InputFocus() == xidOf(o.frame); }));
      if (c.iconify) {
        // An icon activated takes no focus (WM_ACTIVATE of a minimised window): the focus comes
        // with its restore.
        XServer::tool("xdotool windowminimize " + std::to_string(id));
        ASSERT_TRUE(pumpUntil([&] { return IsIconic(main) != FALSE; }));
        SetActiveWindow(main);
        ASSERT_TRUE(IsIconic(main));
      }
      XServer::tool("wmctrl -i -a " + hex(id));
      ASSERT_TRUE(pumpUntil([&] { return GetActiveWindow() == main && !IsIconic(main) && w32X11InputFocus() == id; }))
          << GetActiveWindow() << " " << w32X11InputFocus();
      // The window takes the focus when it hears of its activation.
      EXPECT_TRUE(pumpUntil([&] {
        HWND f = GetFocus();
        return f && (f == main || IsChild(main, f));
      })) << "the focus stayed in the other window";
    }
    // Alt+F, as the person types it.
    gKeys.clear();
    w32X11FakeKey(VK_MENU, TRUE);
    w32X11FakeKey('F', TRUE);
    w32X11FakeKey('F', FALSE);
    w32X11FakeKey(VK_MENU, FALSE);
    EXPECT_TRUE(pumpUntil([&] { return heardKey(main, WM_SYSKEYDOWN, 'F') && heardKey(main, WM_SYSKEYUP, VK_MENU); }));
    EXPECT_FALSE(heardAnyKey(o.child));
    EXPECT_FALSE(heardAnyKey(o.frame));
    EXPECT_EQ(GetActiveWindow(), main);
    PostThreadMessageA(tid, WM_QUIT, 0, 0);
    EXPECT_EQ(WaitForSingleObject(t, 20000), WAIT_OBJECT_0);
    CloseHandle(t);
    DestroyWindow(main);
    w32RunUntilIdle();
  }
}

// A modifier key let go while another program had the keyboard (its release went there) is up
// for the program at its next pointer event: the wheel scrolls as it does without the key.
// A program whose window lost the keyboard to another program sets the focus in it (as a late
// WM_ACTIVATE does, taken after the user went elsewhere): the window stays in the background and
// the other program keeps the keyboard.  Once the user comes back, the focus is set as asked.
TEST(Desktop, SettingTheFocusInTheBackgroundTakesTheKeyboardFromNoOne) {
  NEED_DESKTOP();
  HWND h = keyWindow("Zq Desktop Background", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 220, 160);
  HWND child = keyWindow("", WS_CHILD | WS_VISIBLE, 10, 10, h);
  DWORD id = xidOf(h);
  ASSERT_TRUE(isListed(id));
  SetForegroundWindow(h);
  ASSERT_TRUE(pumpUntil([&] { return GetActiveWindow() == h && w32X11InputFocus() == id; }));
  DWORD other = w32X11OtherTakesFocus(TRUE);
  ASSERT_TRUE(other);
  ASSERT_TRUE(pumpUntil([&] { return w32X11InputFocus() == other && GetActiveWindow() == NULL; }));
  EXPECT_EQ(SetFocus(child), (HWND)NULL);
  EXPECT_EQ(GetActiveWindow(), (HWND)NULL);
  everythingAskedIsDone(id);
  EXPECT_EQ(w32X11InputFocus(), other) << "the window took the keyboard back: " << activeOnServer();
  w32X11OtherTakesFocus(FALSE);
  XServer::tool("wmctrl -i -a " + hex(id));
  ASSERT_TRUE(pumpUntil([&] { return GetActiveWindow() == h && w32X11InputFocus() == id; }));
  SetFocus(child);
  EXPECT_EQ(GetFocus(), child);
  DestroyWindow(h);
  w32RunUntilIdle();
}

TEST(Desktop, AModifierLetGoInAnotherProgramIsUpAtTheNextPointerEvent) {
  NEED_DESKTOP();
  for (UINT vk : {(UINT)VK_CONTROL, (UINT)VK_SHIFT}) {
    SCOPED_TRACE(vk);
    HWND h = keyWindow("Zq Desktop Wheel", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 200, 150);
    DWORD id = xidOf(h);
    ASSERT_TRUE(isListed(id));
    SetForegroundWindow(h);
    ASSERT_TRUE(pumpUntil([&] { return GetActiveWindow() == h && w32X11InputFocus() == id; }));
    gKeys.clear();
    ASSERT_TRUE(w32X11FakeKey(vk, TRUE));
    ASSERT_TRUE(pumpUntil([&] { return heardKey(h, WM_KEYDOWN, vk); }));
    // Another program takes the keyboard; the key is let go there.
    DWORD other = w32X11OtherTakesFocus(TRUE);
    ASSERT_TRUE(other);
    ASSERT_TRUE(pumpUntil([&] { return w32X11InputFocus() == other; }));
    w32X11FakeKey(vk, FALSE);
    w32X11OtherTakesFocus(FALSE);
    XServer::tool("wmctrl -i -a " + hex(id));
    ASSERT_TRUE(pumpUntil([&] { return GetActiveWindow() == h && w32X11InputFocus() == id; }));
    EXPECT_FALSE(heardKey(h, WM_KEYUP, vk));
    RECT r;
    GetClientRect(h, &r);
    MapWindowPoints(h, NULL, reinterpret_cast<POINT*>(&r), 2);
    POINT c = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    gKeys.clear();
    ASSERT_TRUE(w32X11FakeMouse(WM_MOUSEWHEEL, c.x, c.y, -WHEEL_DELTA));
    ASSERT_TRUE(pumpUntil([&] { return !gKeys.empty() && gKeys.back().msg == WM_MOUSEWHEEL; }));
    EXPECT_EQ(LOWORD(gKeys.back().wp) & (MK_CONTROL | MK_SHIFT), 0) << "the key is still down";
    EXPECT_FALSE(GetKeyState(vk) & 0x8000);
    EXPECT_FALSE(GetAsyncKeyState(vk) & 0x8000);
    DestroyWindow(h);
    w32RunUntilIdle();
  }
}

}  // namespace
