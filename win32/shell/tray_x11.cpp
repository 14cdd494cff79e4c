// The notification area on the X11 display: the icons of the table docked in the desktop's tray
// with the freedesktop system-tray protocol.  The tray is the client that owns the selection
// _NET_SYSTEM_TRAY_S<screen>; each icon is a small window of ours that it embeds (XEmbed) on
// request.  Without a tray the icons stay in the table only, and dock when one appears.
//
// One thread with a connection of its own does every Xlib call here: it follows the table (woken
// by a pipe, and every 50 ms, which also drops the icons of windows that are gone), draws the
// icons, and turns presses, releases and moves on them into the icons' callback messages.
//
// The test hook w32X11StartFakeTray is a tray of its own for tests: another connection that owns
// the selection and embeds the icons docked with it in a row of its window.
#include "shell_internal.h"
#include "object.h"

#include <w32/testhooks.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace w32;

namespace {

constexpr long kDockRequest = 0;       // SYSTEM_TRAY_REQUEST_DOCK
constexpr long kEmbeddedNotify = 0;    // XEMBED_EMBEDDED_NOTIFY
constexpr long kXembedMapped = 1;      // XEMBED_MAPPED
// The size an icon's window is created with. The tray may resize it afterwards, and
// ConfigureNotify then puts the real size into cx and cy.
constexpr int kIconSize = 22;

// Atoms belong to the X server, not to a connection, so the client and the fake tray get the same
// values though each interns them on its own display.
struct Atoms {
  Atom sel, opcode, manager, xembed, xembedInfo;
  void intern(Display* d, int screen) {
    sel = XInternAtom(d, ("_NET_SYSTEM_TRAY_S" + std::to_string(screen)).c_str(), False);
    opcode = XInternAtom(d, "_NET_SYSTEM_TRAY_OPCODE", False);
    manager = XInternAtom(d, "MANAGER", False);
    xembed = XInternAtom(d, "_XEMBED", False);
    xembedInfo = XInternAtom(d, "_XEMBED_INFO", False);
  }
};

using Key = std::pair<HWND, UINT>;

// One icon's window and what was last done with it. A w of 0 means that no window exists yet; a
// false drawn makes the next reconcile paint it; rect is the last place reported to the table.
struct Dock {
  Window w = 0;
  HICON icon = nullptr;
  bool drawn = false;
  bool embedded = false;  // reparented into the tray
  int cx = kIconSize, cy = kIconSize;
  RECT rect{};
};

// The button press that a following one may pair with as a double click; all zero when there is
// none.
struct Press {
  Window w = 0;
  unsigned button = 0;
  Time time = 0;
};

// Once start has handed this to the thread, only that thread touches it, except for the write end
// of the pipe. byX is the reverse of docks, from window to key, and has to change along with it.
struct Client {
  Display* d = nullptr;
  int screen = 0;
  Window root = 0;
  Visual* visual = nullptr;
  int depth = 0;
  Atoms a{};
  Window tray = None;  // the tray's window (the selection's owner)
  std::map<Key, Dock> docks;
  std::map<Window, Key> byX;
  Press last{};
  int wake[2] = {-1, -1};
};

// Set once, when the client is complete, and never cleared or freed, so a pointer loaded from it
// stays good.
std::atomic<Client*> gClient{nullptr};
std::once_flag gStart;

// The icon's pixels: the icon itself, or where it has none to draw, a square of a colour of its
// own.
void draw(Client* c, Dock& k) {
  int w = k.cx, h = k.cy;
  std::vector<uint32_t> px(static_cast<size_t>(w) * h, 0x00D4D0C8);
  bool drawn = false;
  if (k.icon) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bm = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(dc, bm);
    RECT all = {0, 0, w, h};
    HBRUSH face = CreateSolidBrush(RGB(0xD4, 0xD0, 0xC8));
    FillRect(dc, &all, face);
    DeleteObject(face);
    // Icons are drawn at 16 pixels at most and centred: in a 24 by 24 window s is 16 and both
    // offsets are 4.
    int s = std::min(w, h) >= 16 ? 16 : std::min(w, h);
    drawn = DrawIconEx(dc, (w - s) / 2, (h - s) / 2, k.icon, s, s, 0, nullptr, DI_NORMAL) != FALSE;
    if (drawn)
      for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
          COLORREF v = GetPixel(dc, x, y);
          // A COLORREF holds red in its lowest byte, the X pixel here in bits 16 to 23, so the
          // bytes are swapped: 0x00C8D0D4 becomes 0x00D4D0C8.
          px[static_cast<size_t>(y) * w + x] = (GetRValue(v) << 16) | (GetGValue(v) << 8) | GetBValue(v);
        }
    // The bitmap has to leave the device context before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    if (!drawn) {
      // The colour comes from the handle's value, so the same handle gives the same colour each
      // time. The masks keep each channel between 0x40 and 0x7F, lighter than the 0x202020 frame.
      uint32_t v = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(k.icon)) * 2654435761u;
      uint32_t colour = ((v >> 8) & 0x7F7F7F) | 0x404040;
      for (int y = 3; y < h - 3; y++)
        for (int x = 3; x < w - 3; x++)
          px[static_cast<size_t>(y) * w + x] = (x == 3 || y == 3 || x == w - 4 || y == h - 4) ? 0x202020 : colour;
    }
  }
  XImage* img = XCreateImage(c->d, c->visual, c->depth, ZPixmap, 0, reinterpret_cast<char*>(px.data()), w, h, 32,
                             w * 4);
  if (img) {
    XPutImage(c->d, k.w, DefaultGC(c->d, c->screen), img, 0, 0, 0, 0, w, h);
    // XDestroyImage would free the pixels too, but they belong to px, so the pointer is taken away
    // first.
    img->data = nullptr;
    XDestroyImage(img);
  }
  k.drawn = true;
}

// Only a request: the tray answers by reparenting the window, which handle sees as ReparentNotify.
// Needs a tray, which reconcile checks before it comes here.
void askToDock(Client* c, Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = c->tray;
  e.xclient.message_type = c->a.opcode;
  e.xclient.format = 32;
  e.xclient.data.l[0] = CurrentTime;
  e.xclient.data.l[1] = kDockRequest;
  e.xclient.data.l[2] = static_cast<long>(w);
  XSendEvent(c->d, c->tray, False, NoEventMask, &e);
}

// Leaves the entry in docks, so callers can loop over the map while undocking and erase
// afterwards. destroy is false when the server has already destroyed the window.
void undock(Client* c, const Key& key, Dock& k, bool destroy) {
  if (destroy && k.w) XDestroyWindow(c->d, k.w);
  c->byX.erase(k.w);
  k.w = 0;
  k.embedded = false;
  k.drawn = false;
  shell::traySetDocked(key.first, key.second, false, RECT{});
}

void findTray(Client* c) {
  // With the server grabbed, the owner cannot go away between the query and XSelectInput;
  // otherwise its DestroyNotify could be missed, or the window could already be invalid.
  XGrabServer(c->d);
  c->tray = XGetSelectionOwner(c->d, c->a.sel);
  if (c->tray != None) XSelectInput(c->d, c->tray, StructureNotifyMask);
  XUngrabServer(c->d);
  XSync(c->d, False);
}

// The docks follow the table.
void reconcile(Client* c) {
  std::vector<shell::TrayView> icons = shell::trayIcons();
  // The values point into icons, which must stay unchanged as long as want is used.
  std::map<Key, const shell::TrayView*> want;
  for (const auto& v : icons)
    if (!v.hidden) want[{v.h, v.id}] = &v;
  // Takes down the windows of icons that were removed or hidden, and every window when there is no
  // tray.
  for (auto it = c->docks.begin(); it != c->docks.end();) {
    if (want.count(it->first) && c->tray != None) {
      ++it;
      continue;
    }
    undock(c, it->first, it->second, true);
    it = c->docks.erase(it);
  }
  if (c->tray == None) return;
  for (const auto& [key, v] : want) {
    Dock& k = c->docks[key];
    if (!k.w) {
      XSetWindowAttributes wa{};
      wa.event_mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | ExposureMask | StructureNotifyMask;
      wa.background_pixel = 0xD4D0C8;
      k.w = XCreateWindow(c->d, c->root, 0, 0, kIconSize, kIconSize, 0, c->depth, InputOutput, c->visual,
                          CWEventMask | CWBackPixel, &wa);
      // XEmbed's version and flags. Xlib takes format 32 data as an array of long, even where a
      // long has 64 bits.
      long info[2] = {0, kXembedMapped};
      XChangeProperty(c->d, k.w, c->a.xembedInfo, c->a.xembedInfo, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(info), 2);
      XStoreName(c->d, k.w, "tray icon");
      c->byX[k.w] = key;
      k.icon = v->icon;
      // The window is not mapped here; that is left to the tray once it has embedded it.
      askToDock(c, k.w);
    }
    if (k.icon != v->icon) {
      k.icon = v->icon;
      k.drawn = false;
    }
    if (k.embedded) {
      Window child;
      int x = 0, y = 0;
      // Asked on every pass, because a tray that moves as a whole sends its icons no
      // ConfigureNotify. In the fake tray at (600, 0), the second icon sits at (32, 4), which
      // gives the rectangle 632, 4, 656, 28.
      XTranslateCoordinates(c->d, k.w, c->root, 0, 0, &x, &y, &child);
      RECT r = {x, y, x + k.cx, y + k.cy};
      if (!EqualRect(&r, &k.rect)) {
        k.rect = r;
        shell::traySetDocked(key.first, key.second, true, r);
      }
      if (!k.drawn) draw(c, k);
    }
  }
}

// Other buttons, such as the wheel's 4 and 5, give 0, and handle then posts nothing.
UINT mouseMessage(unsigned button, bool down, bool twice) {
  switch (button) {
    case 1: return down ? (twice ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP;
    case 2: return down ? (twice ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN) : WM_MBUTTONUP;
    case 3: return down ? (twice ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN) : WM_RBUTTONUP;
    default: return 0;
  }
}

void handle(Client* c, XEvent& e) {
  if (e.type == ClientMessage && e.xclient.window == c->root && e.xclient.message_type == c->a.manager &&
      static_cast<Atom>(e.xclient.data.l[1]) == c->a.sel) {
    // A new tray: every icon docks with it.
    for (auto& [key, k] : c->docks) undock(c, key, k, true);
    c->docks.clear();
    findTray(c);
    return;
  }
  if (e.type == DestroyNotify && e.xdestroywindow.window == c->tray && c->tray != None) {
    c->tray = None;
    for (auto& [key, k] : c->docks) undock(c, key, k, true);
    c->docks.clear();
    findTray(c);  // another may have taken over already
    return;
  }
  Window w = e.xany.window;
  auto it = c->byX.find(w);
  if (it == c->byX.end()) return;
  // A copy, because undock erases the byX entry and still uses the key after that.
  Key key = it->second;
  auto dk = c->docks.find(key);
  if (dk == c->docks.end()) return;
  Dock& k = dk->second;
  switch (e.type) {
    case DestroyNotify:  // taken down with the tray's window
      undock(c, key, k, false);
      c->docks.erase(dk);
      break;
    case ReparentNotify:
      if (e.xreparent.window != w) break;
      k.embedded = e.xreparent.parent != c->root;
      k.drawn = false;
      if (!k.embedded) {
        // Cleared so that a later embedding is reported again, even at the same place.
        k.rect = RECT{};
        shell::traySetDocked(key.first, key.second, false, RECT{});
      }
      break;
    case ConfigureNotify:
      if (e.xconfigure.window != w) break;
      if (e.xconfigure.width != k.cx || e.xconfigure.height != k.cy) {
        k.cx = std::max(1, e.xconfigure.width);
        k.cy = std::max(1, e.xconfigure.height);
        k.drawn = false;
      }
      break;
    case Expose:
    case MapNotify: k.drawn = false; break;
    case ButtonPress:
    case ButtonRelease: {
      bool down = e.type == ButtonPress;
      bool twice = false;
      if (down) {
        twice = c->last.w == w && c->last.button == e.xbutton.button &&
                e.xbutton.time - c->last.time <= GetDoubleClickTime();
        // A double click uses up the press. With a limit of 500 ms, presses at 1000, 1200 and 1400
        // give down, double, down.
        c->last = twice ? Press{} : Press{w, e.xbutton.button, e.xbutton.time};
      }
      if (UINT m = mouseMessage(e.xbutton.button, down, twice))
        shell::trayMouse(key.first, key.second, m, POINT{e.xbutton.x_root, e.xbutton.y_root});
      break;
    }
    case MotionNotify:
      shell::trayMouse(key.first, key.second, WM_MOUSEMOVE, POINT{e.xmotion.x_root, e.xmotion.y_root});
      break;
    default: break;
  }
}

void run(Client* c) {
  XSelectInput(c->d, c->root, StructureNotifyMask);
  findTray(c);
  for (;;) {
    char drain[64];
    // Drained before the table is read: a change that comes later leaves a byte in the pipe, and
    // poll returns at once. The read end does not block, so the loop ends when the pipe is empty.
    while (read(c->wake[0], drain, sizeof drain) > 0) {
    }
    while (XPending(c->d)) {
      XEvent e;
      XNextEvent(c->d, &e);
      handle(c, e);
    }
    reconcile(c);
    XFlush(c->d);
    pollfd p[2] = {{ConnectionNumber(c->d), POLLIN, 0}, {c->wake[0], POLLIN, 0}};
    // The timeout also covers events that the round trips in reconcile have already read into
    // Xlib's queue, where poll cannot see them.
    poll(p, 2, 50);
  }
}

// Runs once per process. Each early return leaves gClient null, and trayChanged then does nothing
// more.
void start() {
  if (std::strcmp(w32DisplayKind(), "x11") != 0) return;  // also makes Xlib safe for threads
  char name[256];
  if (!GetEnvironmentVariableA("DISPLAY", name, sizeof name) || !name[0]) return;
  Display* d = XOpenDisplay(name);
  if (!d) return;
  Client* c = new Client;
  // Non-blocking at both ends: run can drain the pipe to its end, and trayChanged never waits on a
  // full one.
  if (pipe2(c->wake, O_NONBLOCK | O_CLOEXEC) != 0) {
    XCloseDisplay(d);
    delete c;
    return;
  }
  c->d = d;
  c->screen = DefaultScreen(d);
  c->root = RootWindow(d, c->screen);
  c->visual = DefaultVisual(d, c->screen);
  c->depth = DefaultDepth(d, c->screen);
  c->a.intern(d, c->screen);
  gClient.store(c);
  std::thread(run, c).detach();
}

// ---- a tray for tests ------------------------------------------------------------------------

struct FakeTray {
  Display* d = nullptr;
  Atoms a{};
  Window w = 0;
  std::vector<Window> embedded;
  std::thread thread;
  std::atomic<bool> stop{false};
};

// Guards gFake, and is held through the whole of starting and stopping, so the two cannot overlap.
std::mutex gFakeLock;
FakeTray* gFake = nullptr;

// Has the connection to itself from the thread's start until the join in w32X11StopFakeTray.
void fakeTrayRun(FakeTray* t) {
  while (!t->stop.load()) {
    while (XPending(t->d)) {
      XEvent e;
      XNextEvent(t->d, &e);
      if (e.type != ClientMessage || e.xclient.message_type != t->a.opcode || e.xclient.data.l[1] != kDockRequest)
        continue;
      Window icon = static_cast<Window>(e.xclient.data.l[2]);
      int slot = static_cast<int>(t->embedded.size());
      t->embedded.push_back(icon);
      XResizeWindow(t->d, icon, 24, 24);
      // Icons of 24 pixels with gaps of 4: slots 0, 1 and 2 start at x 4, 32 and 60. Slots are not
      // reused when an icon goes.
      XReparentWindow(t->d, icon, t->w, 4 + slot * 28, 4);
      XMapWindow(t->d, icon);
      XEvent n{};
      n.xclient.type = ClientMessage;
      n.xclient.window = icon;
      n.xclient.message_type = t->a.xembed;
      n.xclient.format = 32;
      n.xclient.data.l[0] = CurrentTime;
      n.xclient.data.l[1] = kEmbeddedNotify;
      n.xclient.data.l[3] = static_cast<long>(t->w);
      XSendEvent(t->d, icon, False, NoEventMask, &n);
    }
    XFlush(t->d);
    pollfd p = {ConnectionNumber(t->d), POLLIN, 0};
    poll(&p, 1, 20);
  }
}

}  // namespace

namespace w32::shell {

void trayChanged() {
  std::call_once(gStart, start);
  if (Client* c = gClient.load()) {
    char b = 1;
    // The result does not matter: if the pipe is full, the bytes waiting in it wake the thread
    // anyway.
    [[maybe_unused]] ssize_t n = write(c->wake[1], &b, 1);
  }
}

}  // namespace w32::shell

extern "C" {

BOOL w32X11StartFakeTray(void) {
  if (std::strcmp(w32DisplayKind(), "x11") != 0) return FALSE;
  std::lock_guard<std::mutex> g(gFakeLock);
  if (gFake) return TRUE;
  char name[256];
  if (!GetEnvironmentVariableA("DISPLAY", name, sizeof name) || !name[0]) return FALSE;
  Display* d = XOpenDisplay(name);
  if (!d) return FALSE;
  FakeTray* t = new FakeTray;
  t->d = d;
  int screen = DefaultScreen(d);
  t->a.intern(d, screen);
  XSetWindowAttributes wa{};
  // Keeps the window manager from moving or framing the window, so it stays where it is created.
  wa.override_redirect = True;
  wa.background_pixel = 0x404040;
  t->w = XCreateWindow(d, RootWindow(d, screen), 600, 0, 200, 32, 0, CopyFromParent, InputOutput, CopyFromParent,
                       CWOverrideRedirect | CWBackPixel, &wa);
  XMapRaised(d, t->w);
  XSetSelectionOwner(d, t->a.sel, t->w, CurrentTime);
  // Asks the server who owns the selection now, since XSetSelectionOwner itself reports no
  // failure.
  if (XGetSelectionOwner(d, t->a.sel) != t->w) {
    XCloseDisplay(d);
    delete t;
    return FALSE;
  }
  // The tray tells the clients that wait for one.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = RootWindow(d, screen);
  e.xclient.message_type = t->a.manager;
  e.xclient.format = 32;
  e.xclient.data.l[0] = CurrentTime;
  e.xclient.data.l[1] = static_cast<long>(t->a.sel);
  e.xclient.data.l[2] = static_cast<long>(t->w);
  XSendEvent(d, RootWindow(d, screen), False, StructureNotifyMask, &e);
  XSync(d, False);
  t->thread = std::thread(fakeTrayRun, t);
  gFake = t;
  // Starts the client if no icon has done so yet; a client already running learns of the tray from
  // the MANAGER message.
  shell::trayChanged();
  return TRUE;
}

void w32X11StopFakeTray(void) {
  std::lock_guard<std::mutex> g(gFakeLock);
  FakeTray* t = gFake;
  if (!t) return;
  t->stop = true;
  // The thread looks at stop at least after each 20 ms poll. It must have ended before the display
  // is closed and t deleted, as it uses both.
  t->thread.join();
  XDestroyWindow(t->d, t->w);  // the icons embedded in it go with it
  XCloseDisplay(t->d);
  delete t;
  gFake = nullptr;
}

}  // extern "C"
