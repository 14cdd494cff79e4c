// What the user half shares inside the layer: windows, classes, message queues and the global
// input state, all under one lock.
//
// The user lock guards every window, class, queue and timer.  It is always taken as a LayerLock,
// so a thread is never suspended while it holds it, and no window procedure, hook or callback
// ever runs under it: code looks a window up under the lock, copies what it needs and lets go
// before it calls out.  A Wnd* is valid only while the lock is held.
#pragma once
#include "object.h"

#include <cairo.h>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace w32::gdi {
struct Surface;
}

namespace w32::ui {

std::mutex& userLock();
using Clock = std::chrono::steady_clock;

struct Class {
  std::string name;  // as registered
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int clsExtra = 0, wndExtra = 0;
  HINSTANCE inst = nullptr;
  HICON icon = nullptr, iconSm = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  LPCSTR menuName = nullptr;
  std::vector<char> extra;
};

struct Queue;

struct Wnd {
  HWND h = nullptr;
  Class* cls = nullptr;
  std::string text;  // code page 1252, as the A calls give it
  DWORD style = 0, exStyle = 0;
  WNDPROC proc = nullptr;
  HINSTANCE inst = nullptr;
  UINT_PTR id = 0;  // a child's identifier (the hMenu argument)
  HMENU menu = nullptr;
  LONG_PTR userData = 0;
  std::vector<char> extra;
  Wnd* parent = nullptr;  // NULL: a top-level window (its rectangles are in screen coordinates)
  HWND owner = nullptr;
  std::vector<Wnd*> children;  // z-order: the first is on top
  RECT wr{};      // the window rectangle in the parent's client coordinates
  RECT cr{};      // the client rectangle relative to the window rectangle's top left corner
  RECT normal{};  // the restored rectangle (placement)
  DWORD tid = 0;
  Queue* q = nullptr;
  std::vector<std::pair<std::string, HANDLE>> props;
  cairo_region_t* update = nullptr;  // client coordinates; NULL: nothing to paint
  bool erase = false;
  bool ncDirty = false;
  bool internalPaint = false;
  bool pending = false;  // counted in its queue's paintCount
  bool redraw = true;    // WM_SETREDRAW
  bool dying = false;    // DestroyWindow has begun
  gdi::Surface* surface = nullptr;  // a top-level window's pixels
  HFONT font = nullptr;
  HICON icons[2] = {nullptr, nullptr};
  // The tracking sizes WM_GETMINMAXINFO gave when the window was made (0: none asked).
  POINT minTrack{0, 0}, maxTrack{0, 0};
  // A top-level window's requests of the desktop: raised without activation (SetWindowPos,
  // counted), wanting the user's attention (FlashWindow); a menu bar's drop-down menu.
  unsigned raises = 0;
  bool attention = false;
  bool dropDownMenu = false;
  // The program's own activations are numbered: the number of its last one of this window.
  uint64_t activatedAt = 0;
  bool restoreMaximized = false;  // minimised from maximised: restoring maximises it again
  // Its rectangle was last changed to what the display's server reported (the window manager
  // moved or sized it), not by the program: nothing to ask of the server.
  bool placedByServer = false;
  // The window's own scroll bars: [SB_HORZ], [SB_VERT].
  struct Bar {
    int min = 0, max = 100, page = 0, pos = 0;
    int track = 0;          // where the thumb is being dragged (nTrackPos)
    bool tracking = false;  // the thumb is being dragged: it shows at track
    UINT disabled = 0;  // ESB_DISABLE_* bits
  } bars[2];
};

// A message sent to a window of another thread.  Reference counted: the sender holds one
// reference while it waits, the receiver's queue another.  A sender that stops waiting (a
// timeout, or a redirect that takes its thread out of SendMessage) simply leaves its reference
// behind; the answer then goes nowhere.
struct SendRec {
  std::atomic<int> refs{1};
  HWND hwnd = nullptr;
  UINT msg = 0;
  WPARAM wp = 0;
  LPARAM lp = 0;
  LRESULT result = 0;
  // Sent by a wide-character (W) function: the texts it carries are UTF-8, and the receiver
  // handles it as such.
  bool utf8 = false;
  enum State { Pending, Running, Done, Failed } state = Pending;  // under the user lock
  struct Queue* from = nullptr;  // holds a reference; NULL for a notification
  SENDASYNCPROC callback = nullptr;
  ULONG_PTR callbackData = 0;
  void ref() { refs.fetch_add(1); }
  void unref();
};

// A private status bit: an answer to one of this thread's sends has arrived.
constexpr unsigned kQsReply = 0x10000;

// A thread's message queue.  Waitable: it is signalled when something the thread waits for
// (wantMask, set by the thread before it waits) has arrived.
struct Queue : Object {
  Queue() : Object(Kind::Other) {}
  bool waitable() const override { return true; }
  bool isSignaled(DWORD) const override { return (bits.load() & wantMask.load()) != 0; }

  DWORD tid = 0;
  bool alive = true;
  std::deque<MSG> posted;
  // Raw input, each event with its number in the order input came in (see activate).
  struct Input {
    MSG m;
    uint64_t serial;
  };
  std::deque<Input> input;
  // The number of the input event the thread handles: the message it took last, until it looks
  // for the next one (0: no input).
  uint64_t handling = 0;
  std::deque<SendRec*> incoming;
  std::deque<SendRec*> answered;  // SendMessageCallback results to call back
  bool quit = false;
  int quitCode = 0;
  int paintCount = 0;  // windows of this thread with something to paint
  HWND lastPainted = nullptr;  // the window of the last WM_PAINT taken, and how many times running
  int paintsRunning = 0;
  std::atomic<unsigned> bits{0};
  std::atomic<unsigned> wantMask{0};
  Clock::time_point lastPoll = Clock::now();  // when it last looked for messages (hung test)
  MSG last{};
  BYTE keys[256] = {};  // the key state as of the last input message the thread took
  // Status bits from the lists (under the user lock); the reply bit is left as it is.
  void refresh();
};

// The calling thread's queue, made on first need.
Queue* currentQueue();
// Under the user lock.
Wnd* find(HWND h);
Queue* queueOfThread(DWORD tid);
std::vector<Wnd*>& topLevels();  // z-order, the first on top
// Every window, in creation order (under the lock).
std::vector<Wnd*> allWindows();

// Wakes the threads waiting in the layer (after queue changes made under the lock).
inline void wake() { signalChanged(); }

// Window geometry (under the lock).
POINT clientOrigin(const Wnd* w);  // client (0,0) in screen coordinates
POINT windowOrigin(const Wnd* w);  // window (0,0) in screen coordinates
Wnd* topLevelOf(Wnd* w);
// Where a window's client or window area lies in its top-level window's surface.
POINT surfaceOffset(const Wnd* w, bool client);
// The part of w's client (or window) area that can be seen, in surface coordinates of its
// top-level window; a new region the caller destroys.
cairo_region_t* visibleRegion(Wnd* w, bool client);
bool reallyVisible(const Wnd* w);
// Non-client insets of a window with this style (without scroll bars).
RECT frameInsets(DWORD style, DWORD exStyle, bool menu);

// Invalidation (under the lock).  rect in client coordinates, NULL for all of it.
void invalidateLocked(Wnd* w, const RECT* rect, const cairo_region_t* rgn, bool erase, bool children);
void validateLocked(Wnd* w, const RECT* rect);
void updatePending(Wnd* w);  // recounts w in its queue's paintCount

// Messages
LRESULT sendLocal(HWND h, UINT msg, WPARAM wp, LPARAM lp);  // to a window of this thread
bool postTo(Queue* q, const MSG& m);  // under the lock
// Destroys the windows of an ending thread and fails the sends waiting for it.
void threadGone(Queue* q);
// Hooks of the calling thread; *called false when none is set.
LRESULT callHook(int id, int code, WPARAM wp, LPARAM lp, bool* called);
// Focus, activation and capture forget a window that goes away (under the lock).
void forgetWindow(Wnd* w);
// Timers (under the lock).
void timersForget(HWND h, DWORD tid);
Clock::time_point nextTimer(DWORD tid);
bool takeTimer(DWORD tid, HWND filter, UINT lo, UINT hi, bool remove, MSG* out);

// Input the display delivers (test injection, X11 events): routed to the owning thread, with the
// time stamp the message carries (GetMessageTime; double clicks are told by it).
void deliverMouse(UINT msg, POINT screen, short wheel, DWORD time);
void deliverKey(bool down, UINT vk, DWORD time);
// The modifier keys as the display has them down at an input event (see input.cpp).
void serverModifiers(bool shift, bool control, bool alt);

// Painting hides the caret of window h and shows it again (as HideCaret and ShowCaret, but its
// blink goes on undisturbed).
void paintHidesCaret(HWND h, bool hide);
// Brings the thread's key state up to an input message it takes (under the lock).
void trackKeys(Queue* q, const MSG& m);
// Turns a raw mouse event into the message its window gets; false when activation eats it.
bool cookMouse(MSG* m);
// The window the mouse finds at a point of the screen, without asking any window: the topmost
// visible one down to its deepest enabled child there (a disabled window keeps the point for
// itself and its children), passing over the windows in skip (they answered HTTRANSPARENT) for
// what lies beneath them.  NULL when there is none.
HWND windowUnder(POINT pt, const std::vector<HWND>& skip);
// Makes a top-level window the active one; returns the one that was.  An activation a thread
// asks while it handles input that came before the display last moved the activation is
// refused: the user went on meanwhile, and the later activation stands (see activateAsShown).
HWND activate(HWND h, bool mouse);
// The display moves the activation as the desktop did (its window manager gave another window
// the focus, or another program took it).
HWND activateAsShown(HWND h);
// Whether the program activated h and has gone past it since: the active window is another of
// its windows, one it activated after h.
bool activationGonePast(HWND h);
// Another program took the keyboard: no window of ours is active, and SetFocus activates none
// until one of ours is activated again (by the desktop or by the program's own activation).
void otherProgramActive();
// A private SetWindowPos flag: the raise that comes with an activation (no request of the
// program's to restack the window on the desktop).
constexpr UINT kSwpActivationRaise = 0x80000000u;
// A private SetWindowPos flag: the place the display's server reported for a top-level window
// (see Wnd::placedByServer).
constexpr UINT kSwpFromServer = 0x40000000u;
// Focus and activation follow a window that was shown or hidden.
void visibilityChanged(HWND h, bool shown, bool activate);
HWND activeWindowUnlocked();  // under the lock
// Destroys a window and its children without messages.
void destroySilently(HWND h);
// SetWindowPos with SWP_ASYNCWINDOWPOS on a window of another thread: the request is posted to
// that thread, whose DispatchMessage carries it out (true when m was such a request).
bool runPostedWindowPos(const MSG& m);

// The display learns that a top-level window exists (X11 starts its connection then).
void displayNotify();
// The screen windows live on: its size, work area and monitors (each with its own work area, the
// first the primary one).  Headless it is 1024 x 768 less a 28-pixel task bar at its bottom; the
// X11 display puts in what its server has.  screen() starts the display first.
struct Monitor {
  RECT area, work;
};
struct ScreenInfo {
  RECT area, work;
  std::vector<Monitor> monitors;
};
ScreenInfo screen();
void setScreen(const ScreenInfo& s);
// The clipboard the layer shares with the display's other programs (X11; without it they do
// nothing).  The layer's clipboard changed: text is its CF_TEXT, NULL when it has none.  The text
// another program offers, in code page 1252 with CR LF line ends (false: none).
void displayClipboardChanged(const std::string* text);
bool displayClipboardText(std::string* text);
// MessageBeep on the display (X11: the bell); false without one.
bool displayBell();
// Another program of the display took the clipboard: the layer's own data goes.
void clipboardTakenAway();

COLORREF sysColor(int index);
// Icons (gdi/icon.cpp).  An icon's picture, rows top down: colours (0x00RRGGBB), the AND mask
// (1: the destination shows through; with colour 0 it stays, otherwise it is inverted by the
// colour) and, for icons with an alpha channel, each pixel's opacity (empty: none).
struct IconPicture {
  int w = 0, h = 0;
  std::vector<uint32_t> colour;
  std::vector<uint8_t> mask;
  std::vector<uint8_t> alpha;
};
// A new icon that owns the picture; a shared one is never destroyed.
HICON newIcon(IconPicture pic, bool isIcon, POINT hot, bool shared);
// A copy of an icon's picture; false when h is no icon.
bool iconPicture(HICON h, IconPicture* out);
// The picture scaled to w x h (nearest pixel).
IconPicture scalePicture(const IconPicture& p, int w, int h);
// An icon as 0xAARRGGBB words (straight alpha, the mask's transparent pixels 0), rows top down.
bool iconArgb(HICON h, int* w, int* ht, std::vector<uint32_t>* out);
// The system icon IDI_* id drawn by the layer at size x size pixels (shared); NULL for none.
HICON systemIcon(WORD id, int size);
// UTF-16 text of resources in code page 1252 ('?' for what it lacks).
std::string fromUtf16(const uint16_t* s, size_t n);
// The bytes of a resource, NULL when the module has none of that name and type.
const uint8_t* resourceBytes(HINSTANCE inst, LPCSTR name, LPCSTR type, DWORD* size);
HFONT guiFont();
// Menus (menu.cpp): a window's menu bar drawn into its window DC at bar; the menu loop of a
// window's bar, started by a mnemonic key (0: none) or a click on bar item clicked (-1: none);
// the bar item at a screen point (-1: none).
void drawMenuBar(HWND h, HDC dc, RECT bar);
void menuBarLoop(HWND h, char key, int clicked);
int menuBarItemAt(HWND h, POINT screen);
// Draws the non-client area of a window (the layer's classic frame).
void drawNonClient(HWND h);
// What DefWindowProc answers WM_NCHITTEST with, asked without the window's thread (the layer's
// frame of its style and rectangle).
LRESULT defaultHitTest(HWND h, POINT screen);
// Default message handling of the non-client area; *handled false when not such a message.
LRESULT nonClientDefault(HWND h, UINT msg, WPARAM wp, LPARAM lp, bool* handled);

}  // namespace w32::ui
