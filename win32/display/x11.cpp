// The X11 display, used when DISPLAY names a server that answers.  One thread of the layer owns
// the connection: it keeps an X window for every visible top-level window (undecorated and
// override-redirect - the layer draws every frame itself), copies a window's pixels to the
// server whenever they change, and turns the server's input events into the layer's input,
// which goes to the threads that own the windows.
#include "user_internal.h"
#include "gdi_internal.h"

#include <w32/testhooks.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

using namespace w32;
using namespace w32::ui;

namespace {

struct XWin {
  Window x = 0;
  RECT r{};
  bool mapped = false;
  unsigned serial = ~0u;
};

struct X11 {
  Display* dpy = nullptr;
  Visual* visual = nullptr;
  int depth = 0;
  std::map<HWND, XWin> wins;
  std::map<Window, HWND> byX;
  std::mutex lock;  // the cycle counter
  std::condition_variable cycled;
  unsigned cycles = 0;
};

std::atomic<X11*> gXs{nullptr};
#define gX gXs.load()
std::once_flag gStart;

// The server went away: the layer goes on without a display (headless), and the thread that
// found out never comes back to Xlib, which would end the process on return.
int onIoError(Display*) {
  gXs.store(nullptr);
  for (;;) pause();
}

UINT vkOf(KeySym k) {
  if (k >= XK_a && k <= XK_z) return static_cast<UINT>('A' + (k - XK_a));
  if (k >= XK_A && k <= XK_Z) return static_cast<UINT>('A' + (k - XK_A));
  if (k >= XK_0 && k <= XK_9) return static_cast<UINT>('0' + (k - XK_0));
  if (k >= XK_F1 && k <= XK_F12) return static_cast<UINT>(VK_F1 + (k - XK_F1));
  if (k >= XK_KP_0 && k <= XK_KP_9) return static_cast<UINT>(VK_NUMPAD0 + (k - XK_KP_0));
  switch (k) {
    case XK_Return: case XK_KP_Enter: return VK_RETURN;
    case XK_Escape: return VK_ESCAPE;
    case XK_BackSpace: return VK_BACK;
    case XK_Tab: case XK_ISO_Left_Tab: return VK_TAB;
    case XK_space: return VK_SPACE;
    case XK_Shift_L: case XK_Shift_R: return VK_SHIFT;
    case XK_Control_L: case XK_Control_R: return VK_CONTROL;
    case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: return VK_MENU;
    case XK_Left: return VK_LEFT;
    case XK_Right: return VK_RIGHT;
    case XK_Up: return VK_UP;
    case XK_Down: return VK_DOWN;
    case XK_Home: return VK_HOME;
    case XK_End: return VK_END;
    case XK_Prior: return VK_PRIOR;
    case XK_Next: return VK_NEXT;
    case XK_Insert: return VK_INSERT;
    case XK_Delete: return VK_DELETE;
    case XK_Caps_Lock: return VK_CAPITAL;
    case XK_minus: return VK_OEM_MINUS;
    case XK_equal: return VK_OEM_PLUS;
    case XK_comma: return VK_OEM_COMMA;
    case XK_period: return VK_OEM_PERIOD;
    case XK_slash: return VK_OEM_2;
    case XK_semicolon: return VK_OEM_1;
    case XK_apostrophe: return VK_OEM_7;
    case XK_bracketleft: return VK_OEM_4;
    case XK_bracketright: return VK_OEM_6;
    case XK_backslash: return VK_OEM_5;
    case XK_grave: return VK_OEM_3;
    default: return 0;
  }
}

void handleEvent(X11* x, XEvent& e) {
  switch (e.type) {
    case ButtonPress:
    case ButtonRelease: {
      bool down = e.type == ButtonPress;
      POINT p = {e.xbutton.x_root, e.xbutton.y_root};
      switch (e.xbutton.button) {
        case 1: deliverMouse(down ? WM_LBUTTONDOWN : WM_LBUTTONUP, p, 0, 0); break;
        case 2: deliverMouse(down ? WM_MBUTTONDOWN : WM_MBUTTONUP, p, 0, 0); break;
        case 3: deliverMouse(down ? WM_RBUTTONDOWN : WM_RBUTTONUP, p, 0, 0); break;
        case 4: if (down) deliverMouse(WM_MOUSEWHEEL, p, 0, WHEEL_DELTA); break;
        case 5: if (down) deliverMouse(WM_MOUSEWHEEL, p, 0, -WHEEL_DELTA); break;
        default: break;
      }
      break;
    }
    case MotionNotify: deliverMouse(WM_MOUSEMOVE, POINT{e.xmotion.x_root, e.xmotion.y_root}, 0, 0); break;
    case KeyPress:
    case KeyRelease: {
      KeySym k = XLookupKeysym(&e.xkey, 0);
      if (UINT vk = vkOf(k)) deliverKey(e.type == KeyPress, vk, false);
      break;
    }
    case Expose: {
      auto it = x->byX.find(e.xexpose.window);
      if (it != x->byX.end()) x->wins[it->second].serial = ~0u;  // copy it again
      break;
    }
    default: break;
  }
}

struct Top {
  HWND h;
  RECT r;
  bool visible;
  gdi::Surface* s;
};

// One round: the X windows follow the top-level windows, and changed pixels go to the server.
void sync(X11* x) {
  std::vector<Top> tops;
  {
    LayerLock g(userLock());
    for (Wnd* t : topLevels()) {
      POINT o = windowOrigin(t);
      t->surface->ref();
      tops.push_back({t->h, RECT{o.x, o.y, o.x + t->wr.right - t->wr.left, o.y + t->wr.bottom - t->wr.top},
                      (t->style & WS_VISIBLE) != 0, t->surface});
    }
  }
  std::map<HWND, bool> alive;
  Window above = 0;
  for (Top& t : tops) {
    alive[t.h] = true;
    XWin& w = x->wins[t.h];
    int cw = std::max<int>(1, t.r.right - t.r.left), ch = std::max<int>(1, t.r.bottom - t.r.top);
    if (!w.x) {
      XSetWindowAttributes a{};
      a.override_redirect = True;
      a.event_mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask | KeyReleaseMask | ExposureMask;
      a.background_pixel = 0xFFFFFF;
      w.x = XCreateWindow(x->dpy, DefaultRootWindow(x->dpy), t.r.left, t.r.top, cw, ch, 0, x->depth, InputOutput,
                          x->visual, CWOverrideRedirect | CWEventMask | CWBackPixel, &a);
      x->byX[w.x] = t.h;
      w.r = t.r;
    }
    if (!EqualRect(&w.r, &t.r)) {
      XMoveResizeWindow(x->dpy, w.x, t.r.left, t.r.top, cw, ch);
      w.r = t.r;
      w.serial = ~0u;
    }
    if (t.visible != w.mapped) {
      if (t.visible) XMapRaised(x->dpy, w.x);
      else XUnmapWindow(x->dpy, w.x);
      w.mapped = t.visible;
      w.serial = ~0u;
    }
    // Stacking: each window just below the one before it (the first is on top).
    if (t.visible && above) {
      Window pair[2] = {above, w.x};
      XRestackWindows(x->dpy, pair, 2);
    }
    if (t.visible) above = w.x;
    unsigned serial = t.s->serial.load();
    if (t.visible && serial != w.serial) {
      LayerLock g(t.s->lock);
      cairo_surface_flush(t.s->img);
      XImage* img = XCreateImage(x->dpy, x->visual, x->depth, ZPixmap, 0,
                                 reinterpret_cast<char*>(cairo_image_surface_get_data(t.s->img)), t.s->w, t.s->h, 32,
                                 cairo_image_surface_get_stride(t.s->img));
      if (img) {
        XPutImage(x->dpy, w.x, DefaultGC(x->dpy, DefaultScreen(x->dpy)), img, 0, 0, 0, 0, std::min(t.s->w, cw),
                  std::min(t.s->h, ch));
        img->data = nullptr;
        XDestroyImage(img);
      }
      w.serial = serial;
    }
    t.s->unref();
  }
  for (auto it = x->wins.begin(); it != x->wins.end();) {
    if (alive.count(it->first)) {
      ++it;
      continue;
    }
    x->byX.erase(it->second.x);
    XDestroyWindow(x->dpy, it->second.x);
    it = x->wins.erase(it);
  }
  XSync(x->dpy, False);
}

void run(X11* x) {
  for (;;) {
    while (XPending(x->dpy)) {
      XEvent e;
      XNextEvent(x->dpy, &e);
      handleEvent(x, e);
    }
    sync(x);
    {
      std::lock_guard<std::mutex> g(x->lock);
      x->cycles++;
    }
    x->cycled.notify_all();
    pollfd p = {ConnectionNumber(x->dpy), POLLIN, 0};
    poll(&p, 1, 10);
  }
}

void start() {
  char name[256];
  if (!GetEnvironmentVariableA("DISPLAY", name, sizeof name) || !name[0]) return;
  XInitThreads();
  Display* d = XOpenDisplay(name);
  if (!d) return;
  int scr = DefaultScreen(d);
  if (DefaultDepth(d, scr) != 24 && DefaultDepth(d, scr) != 32) {
    XCloseDisplay(d);
    return;  // the pixels are copied as they are: a true-colour screen only
  }
  X11* x = new X11;
  x->dpy = d;
  x->visual = DefaultVisual(d, scr);
  x->depth = DefaultDepth(d, scr);
  XSetIOErrorHandler(onIoError);
  gXs.store(x);
  std::thread(run, x).detach();
}

}  // namespace

void w32::ui::displayNotify() { std::call_once(gStart, start); }

extern "C" {

LPCSTR w32DisplayKind(void) {
  displayNotify();
  return gX ? "x11" : "headless";
}

// Waits until the display has copied everything drawn so far to the server.
BOOL w32DisplayFlush(void) {
  X11* x = gX;
  if (!x) return TRUE;
  std::unique_lock<std::mutex> g(x->lock);
  unsigned target = x->cycles + 2;  // one round that began after this call
  return x->cycled.wait_for(g, std::chrono::seconds(5), [&] { return x->cycles >= target; });
}

// The pixels of a top-level window as the X server has them (0x00RRGGBB).
BOOL w32CaptureX11Window(HWND h, DWORD* pixels, int* cx, int* cy) {
  X11* x = gX;
  if (!x || !cx || !cy || !w32DisplayFlush()) return FALSE;
  RECT r;
  if (!GetWindowRect(h, &r)) return FALSE;
  int w = r.right - r.left, ht = r.bottom - r.top;
  if (!pixels) {
    *cx = w;
    *cy = ht;
    return TRUE;
  }
  if (*cx < w || *cy < ht) return FALSE;
  XImage* img = XGetImage(x->dpy, DefaultRootWindow(x->dpy), r.left, r.top, w, ht, AllPlanes, ZPixmap);
  if (!img) return FALSE;
  for (int y = 0; y < ht; y++)
    for (int i = 0; i < w; i++) pixels[y * w + i] = XGetPixel(img, i, y) & 0xFFFFFF;
  XDestroyImage(img);
  *cx = w;
  *cy = ht;
  return TRUE;
}

}  // extern "C"
