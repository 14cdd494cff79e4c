// The X11 display, used when DISPLAY names a server that answers.  One thread of the layer owns
// the connection: it keeps an X window for every top-level window, copies a window's pixels to
// the server whenever they change (as paints leave them: never half way through a paint), turns
// the server's input events into the layer's input, which goes to the threads that own the
// windows, shares the layer's clipboard text through the CLIPBOARD selection, and takes files
// dragged from other programs (XDND) onto windows that accept them.
//
// Two kinds of X window.  A window with a caption, or a dialog, is managed: a window manager
// places, stacks, focuses, iconifies, maximises and closes it, and the layer follows what it did
// (its rectangle, activation, minimised and maximised state, a close as SC_CLOSE).  What the
// program asks goes to the window manager as the conventions of X desktops say (ICCCM, EWMH), and
// the window manager decides.  The layer keeps drawing the caption and frame itself (the Windows
// rectangle and its non-client metrics stay what the programs compute) and asks the window
// manager for no decorations of its own.  Every other window (menus, drop-down lists, tooltips)
// is override-redirect and typed, placed by the layer.  Without a window manager the same windows
// map where they are asked to and take the focus themselves; nothing ever waits for a window
// manager's answer.
//
// Only that thread calls Xlib for the layer: other threads hand it requests (the clipboard) and
// wake it through a pipe, so a thread of the layer that is suspended never holds Xlib's locks.
// The test hooks at the end speak for another X client over a connection of their own.
#include "user_internal.h"
#include "gdi_internal.h"
#include "paths.h"
#include "shell_internal.h"
#include "object.h"

#include <w32/testhooks.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>
#ifdef ZQ_HAVE_XTEST
#include <X11/extensions/XTest.h>
#endif
#ifdef ZQ_HAVE_XRANDR
#include <X11/extensions/Xrandr.h>
#endif
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstddef>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

using namespace w32;
using namespace w32::ui;

namespace {

struct XWin {
  Window x = 0;
  RECT r{};              // where the server has it (root coordinates)
  RECT want{};           // where it was last asked to be, or last reported since
  bool managed = false;  // a window manager's to manage (else override-redirect)
  bool mapped = false;   // asked to be shown (normal or iconic)
  bool iconic = false;   // asked to be, or seen, iconic
  bool maxed = false;    // asked to be, or seen, maximised
  bool above = false;    // asked to be kept above others
  bool viewable = false;  // the server has it mapped
  bool mapFocusDue = false;  // mapped, and no focus of it reported since
  Window parent = 0;      // the root, or the frame a window manager put it in
  RECT inParent{};        // where the server has it in its parent, as it last told
  // A frame that is a child of the root is followed: where the server has the frame's inside (root
  // coordinates), as it last told, once the request that read it (frameSerial) was taken.
  bool framed = false;
  RECT frame{};
  unsigned long frameSerial = 0;
  bool resync = false;    // ask the server for everything again (a new window manager)
  bool aware = false;  // XdndAware set: a window of it accepts files
  RECT seen{};         // the layer's rectangle at the last round
  // The same for states: maximised and minimised states the window manager gave, which the
  // program was told of (a system command posted) and has not taken in yet.  The program's own
  // states at the last round tell what it asked from what it follows.
  std::deque<bool> toldMax, toldMin;
  bool progMax = false, progMin = false;
  unsigned long stateSerial = 0;  // the request that last asked for a state
  unsigned long geomSerial = 0;   // the request that last asked for a place
  Clock::time_point mapAsked{};   // when it was last asked to be mapped
  std::string name;               // the text the server has
  Window transient = 0;
  HICON icons[2] = {nullptr, nullptr};
  int hints[5] = {-1, -1, -1, -1, -1};  // min w, h, max w, h, style bits the size hints came from
  Atom type = None;     // a popup's _NET_WM_WINDOW_TYPE
  unsigned raises = 0;  // the layer's raises the server has had
  bool attention = false;  // _NET_WM_STATE_DEMANDS_ATTENTION asked for
  unsigned serial = ~0u;
  int waited = 0;  // rounds its pixels waited for a paint in progress to end
};
// Rounds a window's pixels wait for a paint in progress (a paint that runs a modal loop may not
// end soon) before the server gets them as they are.
const int kPaintWaitRounds = 50;

// The atoms of the clipboard, per connection.
struct Atoms {
  Atom clipboard, targets, utf8, text, string, incr, prop;
  void intern(Display* d) {
    clipboard = XInternAtom(d, "CLIPBOARD", False);
    targets = XInternAtom(d, "TARGETS", False);
    utf8 = XInternAtom(d, "UTF8_STRING", False);
    text = XInternAtom(d, "TEXT", False);
    string = XA_STRING;
    incr = XInternAtom(d, "INCR", False);
    prop = XInternAtom(d, "ZQ_SELECTION", False);
  }
};

// Files dragged from other programs (the XDND protocol, version 5): the atoms, per connection.
struct DndAtoms {
  Atom aware, enter, position, status, leave, drop, finished, selection, typeList, actionCopy, uriList, targets, prop;
  void intern(Display* d) {
    aware = XInternAtom(d, "XdndAware", False);
    enter = XInternAtom(d, "XdndEnter", False);
    position = XInternAtom(d, "XdndPosition", False);
    status = XInternAtom(d, "XdndStatus", False);
    leave = XInternAtom(d, "XdndLeave", False);
    drop = XInternAtom(d, "XdndDrop", False);
    finished = XInternAtom(d, "XdndFinished", False);
    selection = XInternAtom(d, "XdndSelection", False);
    typeList = XInternAtom(d, "XdndTypeList", False);
    actionCopy = XInternAtom(d, "XdndActionCopy", False);
    uriList = XInternAtom(d, "text/uri-list", False);
    targets = XInternAtom(d, "TARGETS", False);
    prop = XInternAtom(d, "ZQ_DROP", False);
  }
};
constexpr long kXdndVersion = 5;

// The drag over one of the layer's windows (the display thread's).
struct DndTarget {
  Window source = 0;  // 0: no drag
  Window over = 0;    // the X window of ours it is over
  long version = 0;
  bool offersFiles = false;  // text/uri-list among the types
  POINT at{};                // the last position (screen)
  bool accepted = false;     // as the last status said
  bool dropping = false;     // the data is asked for
  Clock::time_point asked;
};

// What other threads ask of the display's thread (under X11::lock).
struct ClipRequests {
  bool publish = false;  // the layer's clipboard changed
  bool hasText = false;
  std::string text;      // its CF_TEXT
  unsigned readAsked = 0, readDone = 0;  // reads of another program's text
  bool readOk = false;
  std::string readText;  // code page 1252, CR LF
  unsigned bells = 0;    // MessageBeep calls not rung yet
};

// The atoms of the window manager's conventions (ICCCM, EWMH), per connection.
struct WmAtoms {
  Atom protocols, deleteWindow, wmState, changeState, netName, utf8, pid, ping, type, typeNormal, typeDialog,
      typePopupMenu, typeDropdownMenu, typeTooltip, typeCombo, state, maxVert, maxHorz, stateAbove, attention,
      active, check, workarea, desktop, icon, motif, clientList, moveResize;
  void intern(Display* d) {
    struct {
      Atom* to;
      const char* name;
    } names[] = {{&protocols, "WM_PROTOCOLS"},
                 {&deleteWindow, "WM_DELETE_WINDOW"},
                 {&wmState, "WM_STATE"},
                 {&changeState, "WM_CHANGE_STATE"},
                 {&netName, "_NET_WM_NAME"},
                 {&utf8, "UTF8_STRING"},
                 {&pid, "_NET_WM_PID"},
                 {&ping, "_NET_WM_PING"},
                 {&type, "_NET_WM_WINDOW_TYPE"},
                 {&typeNormal, "_NET_WM_WINDOW_TYPE_NORMAL"},
                 {&typeDialog, "_NET_WM_WINDOW_TYPE_DIALOG"},
                 {&typePopupMenu, "_NET_WM_WINDOW_TYPE_POPUP_MENU"},
                 {&typeDropdownMenu, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"},
                 {&typeTooltip, "_NET_WM_WINDOW_TYPE_TOOLTIP"},
                 {&typeCombo, "_NET_WM_WINDOW_TYPE_COMBO"},
                 {&state, "_NET_WM_STATE"},
                 {&maxVert, "_NET_WM_STATE_MAXIMIZED_VERT"},
                 {&maxHorz, "_NET_WM_STATE_MAXIMIZED_HORZ"},
                 {&stateAbove, "_NET_WM_STATE_ABOVE"},
                 {&attention, "_NET_WM_STATE_DEMANDS_ATTENTION"},
                 {&active, "_NET_ACTIVE_WINDOW"},
                 {&check, "_NET_SUPPORTING_WM_CHECK"},
                 {&workarea, "_NET_WORKAREA"},
                 {&desktop, "_NET_CURRENT_DESKTOP"},
                 {&icon, "_NET_WM_ICON"},
                 {&motif, "_MOTIF_WM_HINTS"},
                 {&clientList, "_NET_CLIENT_LIST"},
                 {&moveResize, "_NET_WM_MOVERESIZE"}};
    for (auto& n : names) *n.to = XInternAtom(d, n.name, False);
  }
};

struct X11 {
  Display* dpy = nullptr;
  Visual* visual = nullptr;
  int depth = 0;
  Atoms a{};
  std::map<HWND, XWin> wins;
  std::map<Window, HWND> byX;
  std::map<Window, HWND> byFrame;  // the frames window managers put our windows in (followed)
  HWND focusFor = nullptr;  // the window the X focus was given for
  HWND focusLost = nullptr;  // the window the focus left last
  HWND caretTop = nullptr;  // the top-level window the caret shows in (NULL: none)
  RECT caretAt{};           // where, in its window coordinates
  GC invert = nullptr;
  int wakeFds[2] = {-1, -1};
  std::mutex lock;  // the cycle counter and the requests
  std::condition_variable cycled;
  unsigned cycles = 0;
  bool syncAsked = false;  // the next round first reads every event the server has made so far
  ClipRequests req;
  // The display thread's side of the clipboard.
  Window clipWin = 0;     // owns CLIPBOARD for the layer, and receives what is read
  bool owner = false;
  bool ownHasText = false;
  std::string ownText;    // as the layer gave it
  unsigned reading = 0;   // the read in progress (0: none)
  Atom readTarget = None;
  bool incr = false;
  Atom incrType = None;
  std::string incoming;
  Clock::time_point readStarted;
  DndAtoms dndAtoms{};
  DndTarget dnd;
  // The window manager's side (the display thread's).
  WmAtoms wa{};
  Window root = 0;
  bool wm = false;        // a window manager runs
  Window wmCheck = 0;     // its check window
  Time lastTime = CurrentTime;  // the server's time of the last event that carried one
  HWND askedActive = nullptr;   // the window the window manager was last asked to activate
  bool focusCheck = false;      // the focus left one of ours: where did it go?
  bool screenChanged = true;    // the screen, its work area or its monitors to be read again
  int randrEvent = -1;          // RandR's first event number (-1: none)
  std::string program;          // the program's name (WM_CLASS)
  // For other threads (tests), under lock: the X window of each top-level window, and whether a
  // window manager is seen.
  std::map<HWND, Window> ids;
  bool wmSeen = false;
  bool clockKnown = false;  // the server's clock against GetTickCount's (eventTick)
  DWORD clockOffset = 0;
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

// Errors the server reports (a requestor window that went away, focus on a window being
// unmapped) are no reason to end the process, as Xlib's default handler would.
int onError(Display*, XErrorEvent*) { return 0; }

struct KeyName {
  KeySym sym;
  UINT vk;
};
// The keys that are neither letters, digits, function keys nor the keypad's digits.  The first
// entry of a virtual key is the key that makes it.
const KeyName kKeys[] = {
    {XK_Return, VK_RETURN},       {XK_KP_Enter, VK_RETURN},     {XK_Escape, VK_ESCAPE},
    {XK_BackSpace, VK_BACK},      {XK_Tab, VK_TAB},             {XK_ISO_Left_Tab, VK_TAB},
    {XK_space, VK_SPACE},         {XK_Shift_L, VK_SHIFT},       {XK_Shift_R, VK_SHIFT},
    {XK_Control_L, VK_CONTROL},   {XK_Control_R, VK_CONTROL},   {XK_Alt_L, VK_MENU},
    {XK_Alt_R, VK_MENU},          {XK_Meta_L, VK_MENU},         {XK_Left, VK_LEFT},
    {XK_Right, VK_RIGHT},         {XK_Up, VK_UP},               {XK_Down, VK_DOWN},
    {XK_Home, VK_HOME},           {XK_End, VK_END},             {XK_Prior, VK_PRIOR},
    {XK_Next, VK_NEXT},           {XK_Insert, VK_INSERT},       {XK_Delete, VK_DELETE},
    {XK_Caps_Lock, VK_CAPITAL},   {XK_minus, VK_OEM_MINUS},     {XK_equal, VK_OEM_PLUS},
    {XK_comma, VK_OEM_COMMA},     {XK_period, VK_OEM_PERIOD},   {XK_slash, VK_OEM_2},
    {XK_semicolon, VK_OEM_1},     {XK_apostrophe, VK_OEM_7},    {XK_bracketleft, VK_OEM_4},
    {XK_bracketright, VK_OEM_6},  {XK_backslash, VK_OEM_5},     {XK_grave, VK_OEM_3},
};

UINT vkOf(KeySym k) {
  if (k >= XK_a && k <= XK_z) return static_cast<UINT>('A' + (k - XK_a));
  if (k >= XK_A && k <= XK_Z) return static_cast<UINT>('A' + (k - XK_A));
  if (k >= XK_0 && k <= XK_9) return static_cast<UINT>('0' + (k - XK_0));
  if (k >= XK_F1 && k <= XK_F12) return static_cast<UINT>(VK_F1 + (k - XK_F1));
  if (k >= XK_KP_0 && k <= XK_KP_9) return static_cast<UINT>(VK_NUMPAD0 + (k - XK_KP_0));
  for (const KeyName& n : kKeys)
    if (n.sym == k) return n.vk;
  return 0;
}

[[maybe_unused]] KeySym symOf(UINT vk) {
  if (vk >= 'A' && vk <= 'Z') return XK_a + (vk - 'A');
  if (vk >= '0' && vk <= '9') return XK_0 + (vk - '0');
  if (vk >= VK_F1 && vk <= VK_F12) return XK_F1 + (vk - VK_F1);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return XK_KP_0 + (vk - VK_NUMPAD0);
  for (const KeyName& n : kKeys)
    if (n.vk == vk) return n.sym;
  return NoSymbol;
}

// ---- the clipboard ------------------------------------------------------------------------

// Text as other programs read it: UTF-8 (or Latin-1 for STRING) with LF line ends.
std::string unixLines(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); i++)
    if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) out += s[i];
  return out;
}

std::string latin1OfUtf8(const std::string& utf8) {
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    char32_t c = decodeUtf8(utf8, &i);
    out += c <= 0xFF ? static_cast<char>(c) : '?';
  }
  return out;
}

// Text another program gave (its type UTF8_STRING or STRING) as CF_TEXT: code page 1252, CR LF.
std::string clipboardTextOf(const std::string& data, Atom type, const Atoms& a) {
  std::string ansi;
  if (type == a.string) {
    for (char ch : data) {
      int b = unicodeToCp1252(static_cast<unsigned char>(ch));
      ansi += b < 0 ? '?' : static_cast<char>(b);
    }
  } else {
    ansi = utf8ToAnsi(data);
  }
  std::string out;
  for (size_t i = 0; i < ansi.size(); i++) {
    if (ansi[i] == 0) continue;
    if (ansi[i] == '\n' && (i == 0 || ansi[i - 1] != '\r')) out += '\r';
    out += ansi[i];
  }
  return out;
}

// Answers a request for the selection a client owns: utf8 is its text (NULL: none; TARGETS
// is answered all the same).  Text too long for one request is refused.
void serveSelection(Display* d, const Atoms& a, const XSelectionRequestEvent& r, const std::string* utf8) {
  XSelectionEvent n{};
  n.type = SelectionNotify;
  n.display = d;
  n.requestor = r.requestor;
  n.selection = r.selection;
  n.target = r.target;
  n.time = r.time;
  Atom prop = r.property != None ? r.property : r.target;  // the convention of old clients
  n.property = None;
  if (r.target == a.targets) {
    Atom list[4] = {a.targets, a.utf8, a.text, a.string};
    XChangeProperty(d, r.requestor, prop, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(list),
                    utf8 ? 4 : 1);
    n.property = prop;
  } else if (utf8 && (r.target == a.utf8 || r.target == a.text || r.target == a.string)) {
    std::string bytes = r.target == a.string ? latin1OfUtf8(*utf8) : *utf8;
    long room = XExtendedMaxRequestSize(d) ? XExtendedMaxRequestSize(d) : XMaxRequestSize(d);
    if (static_cast<long>(bytes.size()) < room * 4 - 256) {
      XChangeProperty(d, r.requestor, prop, r.target == a.string ? a.string : a.utf8, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
      n.property = prop;
    }
  }
  XSendEvent(d, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&n));
}

// Reads and deletes a window's property; false when there is none.
bool takeProperty(Display* d, Window w, Atom prop, std::string* data, Atom* type) {
  Atom t;
  int format;
  unsigned long n, after;
  unsigned char* p = nullptr;
  if (XGetWindowProperty(d, w, prop, 0, LONG_MAX / 4, True, AnyPropertyType, &t, &format, &n, &after, &p) != Success)
    return false;
  if (t == None) {
    if (p) XFree(p);
    return false;
  }
  size_t unit = format == 32 ? sizeof(long) : format / 8;
  data->assign(reinterpret_cast<char*>(p), n * unit);
  *type = t;
  XFree(p);
  return true;
}

void finishRead(X11* x, bool ok, const std::string& text) {
  {
    std::lock_guard<std::mutex> g(x->lock);
    x->req.readDone = x->reading;
    x->req.readOk = ok;
    x->req.readText = text;
  }
  x->reading = 0;
  x->incr = false;
  x->incoming.clear();
  x->cycled.notify_all();
}

// The display thread's clipboard work each round: publishing what the layer put there, starting
// a read of another program's text, giving up on a read that takes too long.
void clipboardWork(X11* x) {
  bool publish = false;
  unsigned asked = 0;
  {
    std::lock_guard<std::mutex> g(x->lock);
    if (x->req.publish) {
      publish = true;
      x->req.publish = false;
      x->ownHasText = x->req.hasText;
      x->ownText = x->req.text;
    }
    if (x->req.readAsked != x->req.readDone) asked = x->req.readAsked;
  }
  if (publish) {
    XSetSelectionOwner(x->dpy, x->a.clipboard, x->clipWin, CurrentTime);
    x->owner = XGetSelectionOwner(x->dpy, x->a.clipboard) == x->clipWin;
  }
  if (asked && !x->reading) {
    x->reading = asked;
    Window o = XGetSelectionOwner(x->dpy, x->a.clipboard);
    if (o == None || o == x->clipWin) {
      finishRead(x, false, std::string());
    } else {
      x->readTarget = x->a.utf8;
      x->readStarted = Clock::now();
      XDeleteProperty(x->dpy, x->clipWin, x->a.prop);
      XConvertSelection(x->dpy, x->a.clipboard, x->a.utf8, x->a.prop, x->clipWin, CurrentTime);
    }
  }
  if (x->reading && Clock::now() - x->readStarted > std::chrono::seconds(2)) finishRead(x, false, std::string());
}

void clipboardEvent(X11* x, XEvent& e) {
  const Atoms& a = x->a;
  switch (e.type) {
    case SelectionRequest: {
      std::string utf8;
      if (x->ownHasText) utf8 = ansiToUtf8(unixLines(x->ownText));
      serveSelection(x->dpy, a, e.xselectionrequest, x->owner && x->ownHasText ? &utf8 : nullptr);
      break;
    }
    case SelectionClear:
      if (e.xselectionclear.selection == a.clipboard && x->owner) {
        x->owner = false;
        clipboardTakenAway();
      }
      break;
    case SelectionNotify: {
      if (!x->reading || e.xselection.selection != a.clipboard || e.xselection.target != x->readTarget) break;
      std::string data;
      Atom type;
      if (e.xselection.property == None || !takeProperty(x->dpy, x->clipWin, a.prop, &data, &type)) {
        if (x->readTarget == a.utf8) {  // an older program: Latin-1 then
          x->readTarget = a.string;
          XConvertSelection(x->dpy, a.clipboard, a.string, a.prop, x->clipWin, CurrentTime);
        } else {
          finishRead(x, false, std::string());
        }
      } else if (type == a.incr) {
        x->incr = true;  // deleting the property asked for the first piece
        x->incrType = None;
        x->incoming.clear();
      } else {
        finishRead(x, true, clipboardTextOf(data, type, a));
      }
      break;
    }
    case PropertyNotify: {
      if (!x->incr || e.xproperty.atom != a.prop || e.xproperty.state != PropertyNewValue) break;
      std::string data;
      Atom type;
      if (!takeProperty(x->dpy, x->clipWin, a.prop, &data, &type)) break;
      if (data.empty()) {
        finishRead(x, true, clipboardTextOf(x->incoming, x->incrType, a));
      } else {
        x->incrType = type;
        x->incoming += data;
        x->readStarted = Clock::now();  // it is still coming
      }
      break;
    }
    default: break;
  }
}

// ---- files dragged from other programs (XDND) ------------------------------------------------
// The layer is a drop target: a top-level window that accepts files, or holds one that does,
// carries XdndAware; a drag over it is answered position by position (accepted where a drop
// would find a window that takes files), and a drop reads the source's text/uri-list and drops
// the local files it names (shell::dropFiles).

// Under the user lock.
bool acceptsFiles(const Wnd* w) {
  if (w->exStyle & WS_EX_ACCEPTFILES) return true;
  for (const Wnd* c : w->children)
    if (acceptsFiles(c)) return true;
  return false;
}

void dndSend(Display* d, Window to, Atom type, long l0, long l1, long l2, long l3, long l4) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = d;
  e.xclient.window = to;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  long l[5] = {l0, l1, l2, l3, l4};
  for (int i = 0; i < 5; i++) e.xclient.data.l[i] = l[i];
  XSendEvent(d, to, False, NoEventMask, &e);
}

int fromHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The local files a text/uri-list names (host paths): "file:///path" and "file://host/path" for
// this host or localhost, %XX decoded; comments, other schemes and other hosts are left out.
std::vector<std::string> filesOfUriList(const std::string& list) {
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < list.size()) {
    size_t end = list.find('\n', pos);
    if (end == std::string::npos) end = list.size();
    std::string line = list.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#' || line.compare(0, 7, "file://") != 0) continue;
    size_t slash = line.find('/', 7);
    if (slash == std::string::npos) continue;
    std::string authority = line.substr(7, slash - 7);
    if (!authority.empty() && authority != "localhost" && authority != host) continue;
    std::string path;
    bool ok = true;
    for (size_t i = slash; i < line.size() && ok; i++) {
      if (line[i] != '%') {
        path += line[i];
        continue;
      }
      int h = i + 2 < line.size() ? fromHex(line[i + 1]) : -1, l = h >= 0 ? fromHex(line[i + 2]) : -1;
      ok = h >= 0 && l >= 0 && (h || l);  // no NUL inside a name
      path += static_cast<char>(h * 16 + l);
      i += 2;
    }
    if (ok) out.push_back(path);
  }
  return out;
}

void dndFinish(X11* x, bool done) {
  DndTarget& d = x->dnd;
  if (d.source)
    dndSend(x->dpy, d.source, x->dndAtoms.finished, static_cast<long>(d.over), done ? 1 : 0,
            done ? static_cast<long>(x->dndAtoms.actionCopy) : 0, 0, 0);
  d = DndTarget();
}

// A message of the protocol for one of our windows; false when the event is none.
bool dndEvent(X11* x, XEvent& e) {
  const DndAtoms& a = x->dndAtoms;
  DndTarget& d = x->dnd;
  if (e.type == SelectionNotify) {
    if (e.xselection.selection != a.selection) return false;
    if (!d.dropping || e.xselection.requestor != d.over) return true;
    std::string data;
    Atom type;
    bool done = false;
    if (e.xselection.property != None && takeProperty(x->dpy, d.over, a.prop, &data, &type))
      done = shell::dropFiles(d.at, filesOfUriList(data));
    dndFinish(x, done);
    return true;
  }
  if (e.type != ClientMessage || e.xclient.format != 32) return false;
  const XClientMessageEvent& m = e.xclient;
  Window source = static_cast<Window>(m.data.l[0]);
  if (m.message_type == a.enter) {
    if (d.dropping) return true;  // one drop at a time
    d = DndTarget();
    d.source = source;
    d.over = m.window;
    d.version = std::min<long>(kXdndVersion, (static_cast<unsigned long>(m.data.l[1]) >> 24) & 0xFF);
    if (m.data.l[1] & 1) {  // more than three types: the list is on the source
      Atom t;
      int format;
      unsigned long n = 0, after;
      unsigned char* p = nullptr;
      if (XGetWindowProperty(x->dpy, source, a.typeList, 0, 1024, False, XA_ATOM, &t, &format, &n, &after, &p) ==
              Success && p) {
        const long* types = reinterpret_cast<const long*>(p);
        for (unsigned long i = 0; i < n; i++) d.offersFiles |= static_cast<Atom>(types[i]) == a.uriList;
        XFree(p);
      }
    } else {
      for (int i = 2; i < 5; i++) d.offersFiles |= static_cast<Atom>(m.data.l[i]) == a.uriList;
    }
    return true;
  }
  if (!d.source || source != d.source) return m.message_type == a.position || m.message_type == a.leave ||
                                              m.message_type == a.drop;
  if (m.message_type == a.position) {
    if (d.dropping) return true;
    d.at = POINT{static_cast<int>((m.data.l[2] >> 16) & 0xFFFF), static_cast<int>(m.data.l[2] & 0xFFFF)};
    d.accepted = d.offersFiles && shell::dropTarget(d.at) != nullptr;
    // Every position is wanted (bit 1, no rectangle): the window under the pointer decides.
    dndSend(x->dpy, d.source, a.status, static_cast<long>(d.over), (d.accepted ? 1 : 0) | 2, 0, 0,
            d.accepted ? static_cast<long>(a.actionCopy) : 0);
  } else if (m.message_type == a.leave) {
    if (!d.dropping) d = DndTarget();
  } else if (m.message_type == a.drop) {
    if (d.dropping) return true;
    if (!d.accepted) {
      dndFinish(x, false);
      return true;
    }
    d.dropping = true;
    d.asked = Clock::now();
    XDeleteProperty(x->dpy, d.over, a.prop);
    Time when = d.version >= 1 ? static_cast<Time>(m.data.l[2]) : CurrentTime;
    XConvertSelection(x->dpy, a.selection, a.uriList, a.prop, d.over, when);
  }
  return true;
}

// A drop whose source never answers is given up.
void dndWork(X11* x) {
  if (x->dnd.dropping && Clock::now() - x->dnd.asked > std::chrono::seconds(10)) dndFinish(x, false);
}

void wakeDisplay(X11* x) {
  char c = 1;
  [[maybe_unused]] ssize_t n = write(x->wakeFds[1], &c, 1);
}

// ---- the window manager ---------------------------------------------------------------------

void sendToRoot(X11* x, Window about, Atom type, long l0, long l1, long l2, long l3, long l4) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = x->dpy;
  e.xclient.window = about;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  long l[5] = {l0, l1, l2, l3, l4};
  for (int i = 0; i < 5; i++) e.xclient.data.l[i] = l[i];
  XSendEvent(x->dpy, x->root, False, SubstructureNotifyMask | SubstructureRedirectMask, &e);
}

// A window's 32-bit property (CARDINAL, WINDOW, ATOM, ...) as longs; empty when it has none.
std::vector<long> longsOf(Display* d, Window w, Atom prop, Atom type) {
  Atom t;
  int format;
  unsigned long n = 0, after;
  unsigned char* p = nullptr;
  std::vector<long> out;
  if (XGetWindowProperty(d, w, prop, 0, 4096, False, type, &t, &format, &n, &after, &p) == Success && p &&
      format == 32)
    out.assign(reinterpret_cast<long*>(p), reinterpret_cast<long*>(p) + n);
  if (p) XFree(p);
  return out;
}

// Whether a window manager that follows EWMH runs: the root names a check window, which names
// itself.  Its check window is watched, so that its end is seen.
void checkWindowManager(X11* x) {
  std::vector<long> c = longsOf(x->dpy, x->root, x->wa.check, XA_WINDOW);
  Window w = c.empty() ? 0 : static_cast<Window>(c[0]);
  bool running = false;
  if (w) {
    std::vector<long> self = longsOf(x->dpy, w, x->wa.check, XA_WINDOW);
    running = !self.empty() && static_cast<Window>(self[0]) == w;
  }
  if (!running) w = 0;
  {
    std::lock_guard<std::mutex> g(x->lock);
    x->wmSeen = running;
  }
  if (w == x->wmCheck && running == x->wm) return;
  if (w) XSelectInput(x->dpy, w, StructureNotifyMask);
  x->wmCheck = w;
  x->wm = running;
  x->screenChanged = true;
  x->askedActive = nullptr;
  // A window manager that came or went: every window is asked for again what it should be (a
  // new one may have dropped the requests of the old, or there is none to answer them now).
  for (auto& [h, xw] : x->wins) xw.resync = true;
}

// The screen, its monitors (RandR) and the work area (the window manager's, else the screen).
void readScreen(X11* x) {
  x->screenChanged = false;
  ScreenInfo s;
  int scr = DefaultScreen(x->dpy);
  s.area = RECT{0, 0, DisplayWidth(x->dpy, scr), DisplayHeight(x->dpy, scr)};
#ifdef ZQ_HAVE_XRANDR
  if (x->randrEvent >= 0) {
    int n = 0;
    XRRMonitorInfo* m = XRRGetMonitors(x->dpy, x->root, True, &n);
    for (int i = 0; i < n; i++) {
      Monitor one;
      one.area = RECT{m[i].x, m[i].y, m[i].x + m[i].width, m[i].y + m[i].height};
      one.work = one.area;
      if (m[i].primary) s.monitors.insert(s.monitors.begin(), one);
      else s.monitors.push_back(one);
    }
    if (m) XRRFreeMonitors(m);
  }
#endif
  if (s.monitors.empty()) s.monitors.push_back(Monitor{s.area, s.area});
  s.work = s.area;
  if (x->wm) {
    std::vector<long> area = longsOf(x->dpy, x->root, x->wa.workarea, XA_CARDINAL);
    std::vector<long> desk = longsOf(x->dpy, x->root, x->wa.desktop, XA_CARDINAL);
    size_t d = desk.empty() ? 0 : static_cast<size_t>(desk[0]);
    if (area.size() < (d + 1) * 4) d = 0;
    if (area.size() >= (d + 1) * 4) {
      RECT wa = {static_cast<LONG>(area[d * 4]), static_cast<LONG>(area[d * 4 + 1]),
                 static_cast<LONG>(area[d * 4] + area[d * 4 + 2]), static_cast<LONG>(area[d * 4 + 1] + area[d * 4 + 3])};
      if (wa.right > wa.left && wa.bottom > wa.top) s.work = wa;
    }
  }
  for (Monitor& m : s.monitors) {
    RECT in;
    if (IntersectRect(&in, &m.area, &s.work)) m.work = in;
  }
  s.work = s.monitors[0].work;
  setScreen(s);
}

// What a round takes from the layer of each top-level window.
struct Top {
  HWND h;
  RECT r;
  bool visible;
  bool acceptsFiles;  // it or a window in it accepts dropped files
  gdi::Surface* s;
  DWORD style, exStyle;
  std::string text, cls;
  HWND owner;
  HICON icons[2];  // small, big
  POINT minTrack, maxTrack;
  unsigned raises;
  bool attention;
  bool dropDown;  // a menu bar's drop-down menu
  RECT normal;    // where it is restored to
  bool placedByServer;  // its place is the last one the server reported
};

// A window with a caption, or a dialog, is the window manager's.
bool isManaged(const Top& t) { return (t.style & WS_CAPTION) == WS_CAPTION || t.cls == "#32770"; }

void setProperty32(X11* x, Window w, Atom prop, Atom type, const long* v, int n) {
  XChangeProperty(x->dpy, w, prop, type, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(v), n);
}

// What a managed window says of itself before it is first mapped; a popup's type and owner.
void describe(X11* x, XWin& w, const Top& t) {
  const WmAtoms& a = x->wa;
  Atom type;
  if (w.managed) {
    XClassHint ch;
    std::string cls = t.cls;
    ch.res_name = const_cast<char*>(x->program.c_str());
    ch.res_class = const_cast<char*>(cls.c_str());
    XSetClassHint(x->dpy, w.x, &ch);
    long pid = static_cast<long>(getpid());
    setProperty32(x, w.x, a.pid, XA_CARDINAL, &pid, 1);
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    XChangeProperty(x->dpy, w.x, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<unsigned char*>(host), static_cast<int>(strlen(host)));
    Atom protocols[2] = {a.deleteWindow, a.ping};
    XSetWMProtocols(x->dpy, w.x, protocols, 2);
    // The layer draws the caption and frame: none from the window manager.
    long motif[5] = {2, 0, 0, 0, 0};
    setProperty32(x, w.x, a.motif, a.motif, motif, 5);
    type = t.cls == "#32770" || t.owner ? a.typeDialog : a.typeNormal;
    long tl = static_cast<long>(type);
    setProperty32(x, w.x, a.type, XA_ATOM, &tl, 1);
  }
}

// A popup's type, set before it is mapped (a menu learns whether it drops from a menu bar just
// after it is made).
void typePopup(X11* x, XWin& w, const Top& t) {
  const WmAtoms& a = x->wa;
  Atom type = t.cls == "#32768" ? (t.dropDown ? a.typeDropdownMenu : a.typePopupMenu)
            : t.cls == "tooltips_class32" ? a.typeTooltip : t.cls == "ComboLBox" ? a.typeCombo : a.typeNormal;
  if (type == w.type) return;
  w.type = type;
  long tl = static_cast<long>(type);
  setProperty32(x, w.x, a.type, XA_ATOM, &tl, 1);
}

// The window manager is told the size limits and that the layer chose the place (static gravity:
// the place is the window's own, whatever frame the window manager puts around it).
void sizeHints(X11* x, XWin& w, const Top& t) {
  bool sizable = (t.style & WS_THICKFRAME) != 0;
  int cw = t.r.right - t.r.left, ch = t.r.bottom - t.r.top;
  int want[5] = {sizable ? static_cast<int>(t.minTrack.x) : cw, sizable ? static_cast<int>(t.minTrack.y) : ch,
                 sizable ? static_cast<int>(t.maxTrack.x) : cw, sizable ? static_cast<int>(t.maxTrack.y) : ch,
                 static_cast<int>(t.style & (WS_THICKFRAME | WS_MAXIMIZEBOX))};
  if (std::equal(want, want + 5, w.hints)) return;
  std::copy(want, want + 5, w.hints);
  XSizeHints* h = XAllocSizeHints();
  h->flags = PPosition | USPosition | PWinGravity;
  h->x = t.r.left;
  h->y = t.r.top;
  h->win_gravity = StaticGravity;
  if (want[0] > 0 && want[1] > 0) {
    h->flags |= PMinSize;
    h->min_width = std::max(1, want[0]);
    h->min_height = std::max(1, want[1]);
  }
  if (want[2] > 0 && want[3] > 0) {
    h->flags |= PMaxSize;
    h->max_width = std::max(1, want[2]);
    h->max_height = std::max(1, want[3]);
  }
  XSetWMNormalHints(x->dpy, w.x, h);
  XFree(h);
}

void nameWindow(X11* x, XWin& w, const std::string& text) {
  if (text == w.name) return;
  w.name = text;
  std::string utf8 = ansiToUtf8(text);
  XChangeProperty(x->dpy, w.x, x->wa.netName, x->wa.utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
  std::string latin = latin1OfUtf8(utf8);
  XChangeProperty(x->dpy, w.x, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(latin.data()), static_cast<int>(latin.size()));
}

// _NET_WM_ICON: for each icon its width, height and ARGB pixels, rows top down.
void iconWindow(X11* x, XWin& w, const Top& t) {
  if (t.icons[0] == w.icons[0] && t.icons[1] == w.icons[1]) return;
  w.icons[0] = t.icons[0];
  w.icons[1] = t.icons[1];
  std::vector<long> data;
  for (HICON i : {t.icons[1], t.icons[0]}) {
    int iw, ih;
    std::vector<uint32_t> px;
    if (!i || (i == t.icons[1] && i == t.icons[0] && !data.empty()) || !iconArgb(i, &iw, &ih, &px)) continue;
    data.push_back(iw);
    data.push_back(ih);
    for (uint32_t p : px) data.push_back(static_cast<long>(p));
  }
  if (data.empty()) XDeleteProperty(x->dpy, w.x, x->wa.icon);
  else setProperty32(x, w.x, x->wa.icon, XA_CARDINAL, data.data(), static_cast<int>(data.size()));
}

// Asks the window manager to add (1) or remove (0) one or two states of a window it manages;
// sets them on the window itself while it manages it not (yet): it reads them when it takes the
// window in.  A window asked to be mapped is its once it says so (WM_STATE); meanwhile both.
void askState(X11* x, XWin& w, bool add, Atom s1, Atom s2) {
  bool managedNow = w.viewable || (w.mapped && !longsOf(x->dpy, w.x, x->wa.wmState, x->wa.wmState).empty());
  w.stateSerial = NextRequest(x->dpy);
  if (w.viewable || w.mapped)
    sendToRoot(x, w.x, x->wa.state, add ? 1 : 0, static_cast<long>(s1), static_cast<long>(s2), 1, 0);
  if (managedNow) return;
  std::vector<long> have = longsOf(x->dpy, w.x, x->wa.state, XA_ATOM);
  for (Atom s : {s1, s2}) {
    if (!s) continue;
    auto it = std::find(have.begin(), have.end(), static_cast<long>(s));
    if (add && it == have.end()) have.push_back(static_cast<long>(s));
    if (!add && it != have.end()) have.erase(it);
  }
  setProperty32(x, w.x, x->wa.state, XA_ATOM, have.data(), static_cast<int>(have.size()));
}

HWND hwndOf(X11* x, Window w) {
  auto it = x->byX.find(w);
  return it == x->byX.end() ? nullptr : it->second;
}

// The window that takes an activation meant for h: h, or, when h is disabled (a modal dialog
// is up), the enabled window it owns that is on top.
HWND activationTarget(HWND h) {
  LayerLock g(userLock());
  Wnd* w = find(h);
  if (!w || !(w->style & WS_DISABLED)) return h;
  for (Wnd* t : topLevels())
    if (t->owner == h && (t->style & WS_VISIBLE) && !(t->style & WS_DISABLED)) return t->h;
  return h;
}

// The layer's window goes where the server has it, on the window's own thread.  That is no request
// of the program's, to be sent back: a place the program asks for before or after it is one.
void placeAsServerHasIt(HWND h, const RECT& r) {
  SetWindowPos(h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS | kSwpFromServer);
}

// The window manager moved or sized a window to r: the layer follows, on the window's own thread.
void configured(HWND h, XWin& w, const RECT& r, unsigned long serial) {
  if (serial < w.geomSerial) return;  // from before the program's last request: an answer follows
  w.want = r;
  if (EqualRect(&r, &w.r)) return;
  w.r = r;
  if (w.iconic) return;
  placeAsServerHasIt(h, r);
}

// Where a managed window is on the screen, from what the server told of it and of the frame a
// window manager put it in, each as the notices of their changes come (a place asked for when a
// notice is read can be later than the notice: a window manager puts a new window in a frame
// at the screen's corner, sizes the window and only then moves the frame to the window's place,
// telling the window nothing of that move).  False while the two disagree: a window manager
// sizes a window and its frame one after the other (the window first when it grows, the frame
// first when it shrinks), and the window out of its frame is in neither the old place nor the
// new one.  A window in a frame that is not followed is where the server has it when the notice
// is read (a window manager that nests its frames).
bool serverPlace(X11* x, const XWin& w, RECT* r) {
  if (w.parent == x->root) {
    *r = w.inParent;
    return true;
  }
  if (w.framed) {
    const RECT& f = w.frame;
    if (w.inParent.left < 0 || w.inParent.top < 0 || w.inParent.right > f.right - f.left ||
        w.inParent.bottom > f.bottom - f.top)
      return false;
    *r = w.inParent;
    OffsetRect(r, f.left, f.top);
    return true;
  }
  int rx, ry;
  Window child;
  if (!XTranslateCoordinates(x->dpy, w.x, x->root, 0, 0, &rx, &ry, &child)) return false;
  *r = RECT{rx, ry, rx + (w.inParent.right - w.inParent.left), ry + (w.inParent.bottom - w.inParent.top)};
  return true;
}

// A managed window's place or its frame's changed (the notice's request number): the layer
// follows where the server has the window now.
void placeChanged(X11* x, HWND h, XWin& w, unsigned long serial) {
  RECT r;
  if (w.managed && serverPlace(x, w, &r)) configured(h, w, r, serial);
}

// A window put in a frame (or back on the root).  The moves and sizes of a frame that is a child
// of the root are followed from then on: its place as the server has it after it is asked to tell
// of them, and its notices of changes from after that.
void followFrame(X11* x, HWND h, XWin& w, Window parent) {
  if (w.framed && w.parent != parent) {
    x->byFrame.erase(w.parent);
    XSelectInput(x->dpy, w.parent, NoEventMask);  // (an error where the frame went: ignored)
    w.framed = false;
  }
  w.parent = parent;
  if (parent == x->root || w.framed) return;
  Window root = 0, up = 0, *kids = nullptr;
  unsigned n = 0;
  if (!XQueryTree(x->dpy, parent, &root, &up, &kids, &n)) return;
  if (kids) XFree(kids);
  if (up != x->root) return;
  XSelectInput(x->dpy, parent, StructureNotifyMask);
  w.frameSerial = NextRequest(x->dpy);
  int fx, fy;
  unsigned fw, fh, border, depth;
  if (!XGetGeometry(x->dpy, parent, &root, &fx, &fy, &fw, &fh, &border, &depth)) {
    XSelectInput(x->dpy, parent, NoEventMask);
    return;
  }
  int b = static_cast<int>(border);
  w.frame = RECT{fx + b, fy + b, fx + b + static_cast<int>(fw), fy + b + static_cast<int>(fh)};
  w.framed = true;
  x->byFrame[parent] = h;
}

// A notice of the frame one of our windows is in: moved or sized (the window moved with it,
// though the window manager may tell the window nothing), or gone from the root.
void frameEvent(X11* x, HWND h, const XEvent& e) {
  auto it = x->wins.find(h);
  if (it == x->wins.end()) return;
  XWin& w = it->second;
  if (!w.framed) return;
  if (e.type == ConfigureNotify && e.xconfigure.window == w.parent) {
    if (e.xconfigure.serial < w.frameSerial) return;  // told before the frame's place was read
    const XConfigureEvent& c = e.xconfigure;
    w.frame = RECT{c.x + c.border_width, c.y + c.border_width, c.x + c.border_width + c.width,
                   c.y + c.border_width + c.height};
    placeChanged(x, h, w, c.serial);
  } else if ((e.type == DestroyNotify && e.xdestroywindow.window == w.parent) ||
             (e.type == ReparentNotify && e.xreparent.window == w.parent)) {
    x->byFrame.erase(w.parent);
    w.framed = false;
  }
}

void tell(std::deque<bool>& told, bool state) {
  told.push_back(state);
  if (told.size() > 8) told.pop_front();
}

// The program's own state of a window, as a round sees it: true while it has still to take in a
// state the window manager gave (its state stands, and nothing is asked).  A state it reached
// that it was told of is taken in; any other change is its own request, and ends the waiting.
bool catchingUp(std::deque<bool>& told, bool& last, bool now) {
  if (now != last) {
    last = now;
    auto it = std::find(told.begin(), told.end(), now);
    if (it == told.end()) told.clear();
    else told.erase(told.begin(), it + 1);
  }
  return !told.empty();
}

// What the window manager did to a window's state (WM_STATE: iconic; _NET_WM_STATE: maximised)
// reaches the program as the system commands a click on its caption buttons would give.
void stateChanged(X11* x, HWND h, XWin& w, Atom prop, unsigned long serial) {
  if (serial < w.stateSerial) return;  // from before the program's last request
  if (prop == x->wa.wmState) {
    std::vector<long> st = longsOf(x->dpy, w.x, x->wa.wmState, x->wa.wmState);
    if (st.empty()) return;
    bool iconic = st[0] == IconicState;
    if (st[0] != IconicState && st[0] != NormalState) return;
    if (iconic == w.iconic) return;
    w.iconic = iconic;
    tell(w.toldMin, iconic);
    PostMessageA(h, WM_SYSCOMMAND, iconic ? SC_MINIMIZE : SC_RESTORE, 0);
  } else if (prop == x->wa.state) {
    std::vector<long> st = longsOf(x->dpy, w.x, x->wa.state, XA_ATOM);
    bool v = std::find(st.begin(), st.end(), static_cast<long>(x->wa.maxVert)) != st.end();
    bool hz = std::find(st.begin(), st.end(), static_cast<long>(x->wa.maxHorz)) != st.end();
    bool maxed = v && hz;
    if (maxed == w.maxed || w.iconic) return;
    w.maxed = maxed;
    tell(w.toldMax, maxed);
    PostMessageA(h, WM_SYSCOMMAND, maxed ? SC_MAXIMIZE : SC_RESTORE, 0);
  }
}

// The window manager's events for our windows and the root; false when the event is none.
bool wmEvent(X11* x, XEvent& e) {
  const WmAtoms& a = x->wa;
  Window about = e.xany.window;
#ifdef ZQ_HAVE_XRANDR
  if (x->randrEvent >= 0 && e.type >= x->randrEvent && e.type < x->randrEvent + 2) {
    XRRUpdateConfiguration(&e);
    x->screenChanged = true;
    return true;
  }
#endif
  if (about == x->root) {
    if (e.type == PropertyNotify) {
      x->lastTime = e.xproperty.time;
      if (e.xproperty.atom == a.check) checkWindowManager(x);
      if (e.xproperty.atom == a.workarea || e.xproperty.atom == a.desktop || e.xproperty.atom == a.check)
        x->screenChanged = true;
    } else if (e.type == ConfigureNotify) {
      x->screenChanged = true;
    }
    return e.type == PropertyNotify || e.type == ConfigureNotify;
  }
  if (x->wmCheck && about == x->wmCheck && e.type == DestroyNotify) {
    checkWindowManager(x);
    return true;
  }
  auto framed = x->byFrame.find(about);
  if (framed != x->byFrame.end()) {
    frameEvent(x, framed->second, e);
    return true;
  }
  HWND h = hwndOf(x, about);
  if (!h) return false;
  XWin& w = x->wins[h];
  switch (e.type) {
    case ConfigureNotify: {
      // The window manager's own (sent) notices give root coordinates; the server's give the
      // place in the parent: the root, or the window manager's frame.
      const XConfigureEvent& c = e.xconfigure;
      if (c.send_event) {
        if (w.managed) configured(h, w, RECT{c.x, c.y, c.x + c.width, c.y + c.height}, c.serial);
      } else {
        w.inParent = RECT{c.x + c.border_width, c.y + c.border_width, c.x + c.border_width + c.width,
                          c.y + c.border_width + c.height};
        placeChanged(x, h, w, c.serial);
      }
      return true;
    }
    case GravityNotify:
      // Moved in its parent as the parent was sized.
      OffsetRect(&w.inParent, e.xgravity.x - w.inParent.left, e.xgravity.y - w.inParent.top);
      placeChanged(x, h, w, e.xgravity.serial);
      return true;
    case ReparentNotify:
      // Put in a frame or back on the root (the window manager went), the window is where the
      // event says in its new parent.
      followFrame(x, h, w, e.xreparent.parent);
      OffsetRect(&w.inParent, e.xreparent.x - w.inParent.left, e.xreparent.y - w.inParent.top);
      placeChanged(x, h, w, e.xreparent.serial);
      return true;
    case MapNotify: w.viewable = true; return true;
    case UnmapNotify: w.viewable = false; return true;
    case PropertyNotify:
      if (!w.managed) return true;
      x->lastTime = e.xproperty.time;
      if (e.xproperty.atom == a.wmState || e.xproperty.atom == a.state)
        stateChanged(x, h, w, e.xproperty.atom, e.xproperty.serial);
      return true;
    case FocusIn: {
      if (!w.managed || e.xfocus.mode == NotifyGrab || e.xfocus.mode == NotifyUngrab ||
          e.xfocus.detail == NotifyPointer || e.xfocus.detail == NotifyPointerRoot || e.xfocus.detail == NotifyDetailNone)
        return true;
      HWND active;
      {
        LayerLock g(userLock());
        active = activeWindowUnlocked();
      }
      // The report of the focus the layer asked for last (of the window manager, or given itself
      // without one) is no news once the program activated another window: it answers a request
      // the program has gone past, and the next request follows.  So is the first focus of a
      // window since it was mapped, when the program activated it and then another window (a
      // window manager gives the focus to a window it maps, as the program activated it when it
      // showed it, and a dialog opened from that dialog before may be active now).  Any other
      // focus is the user's or another program's doing, and the layer follows it.
      bool answer = h == (x->wm ? x->askedActive : x->focusFor);
      bool mapFocus = w.mapFocusDue;
      w.mapFocusDue = false;
      if (mapFocus && activationGonePast(h)) answer = true;
      x->focusFor = h;
      x->focusCheck = false;
      if (answer && active != h) return true;
      HWND target = activationTarget(h);
      x->askedActive = target == h ? h : nullptr;
      if (active != target) activateAsShown(target);
      return true;
    }
    case FocusOut:
      if (!w.managed || e.xfocus.mode == NotifyGrab || e.xfocus.mode == NotifyUngrab ||
          e.xfocus.detail == NotifyInferior || e.xfocus.detail == NotifyPointer)
        return true;
      if (x->focusFor == h) x->focusFor = nullptr;
      x->focusCheck = true;
      x->focusLost = h;
      return true;
    case ClientMessage:
      if (e.xclient.message_type != a.protocols || e.xclient.format != 32) return false;
      if (static_cast<Atom>(e.xclient.data.l[0]) == a.deleteWindow) {
        // A close from the desktop is the close box's: the program decides.  A window that a
        // modal dialog disables shows the dialog instead.
        HWND target = activationTarget(h);
        if (target != h) x->askedActive = nullptr, activateAsShown(target);
        else PostMessageA(h, WM_SYSCOMMAND, SC_CLOSE, 0);
      } else if (static_cast<Atom>(e.xclient.data.l[0]) == a.ping) {
        // Answered for a thread that takes its messages; a hung one is left for the window
        // manager to tell.
        if (!IsHungAppWindow(h)) {
          XEvent r = e;
          r.xclient.window = x->root;
          XSendEvent(x->dpy, x->root, False, SubstructureNotifyMask | SubstructureRedirectMask, &r);
        }
      }
      return true;
    default: return false;
  }
}

// The focus left one of ours for a window that is none of ours: the layer's active window is
// active no more (the user went to another program).  Without a window manager only a window of
// another program counts (a focus that reverted to the root, as when the window that had it went
// away, is the layer's to give again), and only while the window that lost it is the active one:
// the layer never takes the focus back from another program unasked.
void focusWork(X11* x) {
  if (!x->focusCheck) return;
  x->focusCheck = false;
  HWND lost = x->focusLost;
  x->focusLost = nullptr;
  Window f = 0;
  int revert;
  XGetInputFocus(x->dpy, &f, &revert);
  if (hwndOf(x, f)) return;
  HWND active;
  {
    LayerLock g(userLock());
    active = activeWindowUnlocked();
  }
  if (!x->wm && (f == None || f == PointerRoot || f == x->root || active != lost)) return;
  auto it = x->wins.find(active);
  if (active && it != x->wins.end() && it->second.managed) {
    x->askedActive = nullptr;
    otherProgramActive();
  }
}

// The time of an input event on GetTickCount's clock, from the server's stamp: the server's
// clock differs from it by an offset, the smallest difference seen between an event's arrival
// here and its stamp (none arrives before it happened).  So input keeps the spacing the server
// gave it however late this thread reads it: a double click stays one while a repaint of the
// window its first press activated holds the thread.
DWORD eventTick(X11* x, Time stamp) {
  DWORD now = GetTickCount(), s = static_cast<DWORD>(stamp);
  if (!s) return now;
  if (!x->clockKnown || static_cast<int32_t>(now - s - x->clockOffset) < 0) {
    x->clockOffset = now - s;
    x->clockKnown = true;
  }
  return s + x->clockOffset;
}

// The modifier keys the server has down at an input event (the state before it): a release
// the layer did not see (the keyboard was another program's then) is taken from it.
void followModifiers(unsigned state) {
  serverModifiers((state & ShiftMask) != 0, (state & ControlMask) != 0, (state & Mod1Mask) != 0);
}

// Keys come from the server for the X window that has the keyboard.  The layer's active window
// is that window's, unless the program activated one the desktop cannot show (a hidden window):
// then the window the keys are for is active again, and the keys go to its focus.
void keysFor(X11* x, Window xw) {
  HWND h = hwndOf(x, xw);
  if (!h) return;
  auto it = x->wins.find(h);
  if (it == x->wins.end() || !it->second.managed) return;
  HWND active;
  {
    LayerLock g(userLock());
    active = activeWindowUnlocked();
    Wnd* a = active ? find(active) : nullptr;
    if (active == h || (a && (a->style & WS_VISIBLE))) return;
  }
  HWND target = activationTarget(h);
  x->askedActive = target == h ? h : nullptr;
  activate(target, false);
}

// A press on the frame of a window whose thread takes no input now (suspended, as a program
// stopped in a debugger is, or hung): the thread cannot run its own moving and sizing loop, so
// the window manager moves or sizes the window (_NET_WM_MOVERESIZE), as the layer follows it
// however busy the thread.  The press is then the window manager's, not the thread's.  Whether
// it was so taken.
bool moveStoppedWindow(X11* x, const XButtonEvent& b) {
  if (!x->wm || b.button != 1) return false;
  HWND h = hwndOf(x, b.window);
  auto it = h ? x->wins.find(h) : x->wins.end();
  if (it == x->wins.end() || !it->second.managed) return false;
  DWORD tid = GetWindowThreadProcessId(h, nullptr);
  if (!tid || (!threadIsSuspended(tid) && !IsHungAppWindow(h))) return false;
  if (IsZoomed(h) || !IsWindowEnabled(h)) return false;
  // The part of the frame pressed, from the point in the X window: the layer's place of the
  // window is where the thread last took it, not where the window manager has moved it since
  // (the thread follows a move only when it runs again).
  RECT wr;
  if (!GetWindowRect(h, &wr)) return false;
  POINT at = b.window == it->second.x ? POINT{wr.left + b.x, wr.top + b.y} : POINT{b.x_root, b.y_root};
  // Directions of _NET_WM_MOVERESIZE by hit-test code: sizing edges, then moving (8).
  long direction;
  switch (defaultHitTest(h, at)) {
    case HTCAPTION: direction = 8; break;
    case HTTOPLEFT: direction = 0; break;
    case HTTOP: direction = 1; break;
    case HTTOPRIGHT: direction = 2; break;
    case HTRIGHT: direction = 3; break;
    case HTBOTTOMRIGHT: direction = 4; break;
    case HTBOTTOM: direction = 5; break;
    case HTBOTTOMLEFT: direction = 6; break;
    case HTLEFT: direction = 7; break;
    default: return false;
  }
  // The press's implicit grab is let go first, so that the window manager can take the pointer.
  XUngrabPointer(x->dpy, b.time);
  sendToRoot(x, it->second.x, x->wa.moveResize, b.x_root, b.y_root, direction, 1, 1);
  return true;
}

void handleEvent(X11* x, XEvent& e) {
  switch (e.type) {
    case ButtonPress:
    case ButtonRelease: {
      x->lastTime = e.xbutton.time;
      followModifiers(e.xbutton.state);
      bool down = e.type == ButtonPress;
      if (down && moveStoppedWindow(x, e.xbutton)) break;
      POINT p = {e.xbutton.x_root, e.xbutton.y_root};
      DWORD t = eventTick(x, e.xbutton.time);
      switch (e.xbutton.button) {
        case 1: deliverMouse(down ? WM_LBUTTONDOWN : WM_LBUTTONUP, p, 0, t); break;
        case 2: deliverMouse(down ? WM_MBUTTONDOWN : WM_MBUTTONUP, p, 0, t); break;
        case 3: deliverMouse(down ? WM_RBUTTONDOWN : WM_RBUTTONUP, p, 0, t); break;
        case 4: if (down) deliverMouse(WM_MOUSEWHEEL, p, WHEEL_DELTA, t); break;
        case 5: if (down) deliverMouse(WM_MOUSEWHEEL, p, -WHEEL_DELTA, t); break;
        default: break;
      }
      break;
    }
    case MotionNotify:
      followModifiers(e.xmotion.state);
      deliverMouse(WM_MOUSEMOVE, POINT{e.xmotion.x_root, e.xmotion.y_root}, 0, eventTick(x, e.xmotion.time));
      break;
    case KeyPress:
    case KeyRelease: {
      x->lastTime = e.xkey.time;
      followModifiers(e.xkey.state);
      if (e.type == KeyPress) keysFor(x, e.xkey.window);
      KeySym k = XLookupKeysym(&e.xkey, 0);
      if (UINT vk = vkOf(k)) deliverKey(e.type == KeyPress, vk, eventTick(x, e.xkey.time));
      break;
    }
    case Expose: {
      auto it = x->byX.find(e.xexpose.window);
      if (it != x->byX.end()) x->wins[it->second].serial = ~0u;  // copy it again
      break;
    }
    default:
      if (!dndEvent(x, e) && !wmEvent(x, e)) clipboardEvent(x, e);
      break;
  }
}

// Where a window is restored to (its rectangle where it has no restored place yet).
RECT restoredPlace(const Top& t) { return IsRectEmpty(&t.normal) ? t.r : t.normal; }

// The X window of a top-level window, made on first need: managed or override-redirect.
XWin& xwinOf(X11* x, const Top& t) {
  XWin& w = x->wins[t.h];
  if (w.x) return w;
  w.managed = isManaged(t);
  // A window manager maximises a window that is to be maximised, and restores it to where it
  // was made: its restored place.
  RECT at = w.managed && x->wm && (t.style & WS_MAXIMIZE) ? restoredPlace(t) : t.r;
  int cw = std::max<int>(1, at.right - at.left), ch = std::max<int>(1, at.bottom - at.top);
  XSetWindowAttributes a{};
  a.override_redirect = w.managed ? False : True;
  a.event_mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask | KeyReleaseMask | ExposureMask |
                 StructureNotifyMask;
  if (w.managed) a.event_mask |= FocusChangeMask | PropertyChangeMask;
  a.background_pixel = 0xFFFFFF;
  w.geomSerial = NextRequest(x->dpy);
  w.x = XCreateWindow(x->dpy, x->root, at.left, at.top, cw, ch, 0, x->depth, InputOutput, x->visual,
                      CWOverrideRedirect | CWEventMask | CWBackPixel, &a);
  x->byX[w.x] = t.h;
  w.parent = x->root;
  w.inParent = RECT{at.left, at.top, at.left + cw, at.top + ch};
  w.r = at;
  w.want = at;
  w.seen = t.r;
  describe(x, w, t);
  {
    std::lock_guard<std::mutex> g(x->lock);
    x->ids[t.h] = w.x;
  }
  return w;
}

// Asks the server to put a managed window at r (a window manager may place it otherwise and says
// where it did).
void moveResize(X11* x, XWin& w, const RECT& r) {
  if (EqualRect(&r, &w.want)) return;
  w.want = r;
  int cw = std::max<int>(1, r.right - r.left), ch = std::max<int>(1, r.bottom - r.top);
  w.geomSerial = NextRequest(x->dpy);
  XMoveResizeWindow(x->dpy, w.x, r.left, r.top, cw, ch);
  if (!x->wm) w.r = r;
  w.serial = ~0u;
}

// A managed window follows the layer: its text, owner, icons, size limits, place and state.
void followManaged(X11* x, XWin& w, const Top& t, Window ownerX) {
  nameWindow(x, w, t.text);
  if (ownerX != w.transient) {
    w.transient = ownerX;
    if (ownerX) XSetTransientForHint(x->dpy, w.x, ownerX);
    else XDeleteProperty(x->dpy, w.x, XA_WM_TRANSIENT_FOR);
  }
  iconWindow(x, w, t);
  sizeHints(x, w, t);
  bool minimised = (t.style & WS_MINIMIZE) != 0, maximised = (t.style & WS_MAXIMIZE) != 0;
  bool topmost = (t.exStyle & WS_EX_TOPMOST) != 0;
  bool resync = w.resync;
  w.resync = false;
  if (resync) w.want = w.r;  // a new window manager is told again where the window is to be
  // The place.  The layer's rectangle changed since the last round, and not to where the server
  // has it: the program moved or sized it.
  bool changed = !EqualRect(&t.r, &w.seen);
  bool asked = changed && !t.placedByServer;
  w.seen = t.r;
  // A state the window manager gave reaches the program through its message queue: until the
  // program has it, the difference is no request to undo it.
  bool maxWaits = catchingUp(w.toldMax, w.progMax, maximised);
  bool minWaits = catchingUp(w.toldMin, w.progMin, minimised);
  // Minimised, a window keeps the maximised state it is restored to.
  bool askMaximised = x->wm && t.visible && !minimised && !maxWaits && (maximised != w.maxed || (resync && maximised));
  // Restored, then placed: a window manager may keep a maximised window where it is.
  if (askMaximised && !maximised) {
    w.maxed = false;
    askState(x, w, false, x->wa.maxVert, x->wa.maxHorz);
  }
  if (!minimised && (asked || resync || (askMaximised && maximised))) {
    if (x->wm && maximised) {
      // The window manager decides a maximised window's place.  Asked to maximise it, it keeps
      // the place the window has for its restore: that is the program's restored place, sent
      // first.  Otherwise the layer gets the window manager's place back.
      if (askMaximised) moveResize(x, w, restoredPlace(t));
      else if (w.maxed && !EqualRect(&t.r, &w.r)) placeAsServerHasIt(t.h, w.r);
    } else {
      moveResize(x, w, t.r);
    }
  }
  if (askMaximised && maximised) {
    w.maxed = true;
    askState(x, w, true, x->wa.maxVert, x->wa.maxHorz);
  }
  if (x->wm && (topmost != w.above || (resync && topmost))) {
    w.above = topmost;
    askState(x, w, topmost, x->wa.stateAbove, 0);
  }
  if (x->wm && (t.attention != w.attention || (resync && t.attention))) {
    w.attention = t.attention;
    askState(x, w, t.attention, x->wa.attention, 0);
  }
  // Raised by the program without being activated: a window manager restacks it as it restacks
  // any client's window (a configure request, which it may refuse).
  if (t.raises != w.raises) {
    w.raises = t.raises;
    if (x->wm && w.viewable && !w.iconic) XRaiseWindow(x->dpy, w.x);
  }
  // Shown, iconic or withdrawn.  Without a window manager a minimised window is unmapped.
  bool wantMapped = t.visible && (x->wm || !minimised);
  bool wantIconic = t.visible && minimised && x->wm;
  if (wantMapped && (!w.mapped || resync)) {
    XWMHints* hints = XAllocWMHints();
    hints->flags = InputHint | StateHint;
    hints->input = True;
    hints->initial_state = wantIconic ? IconicState : NormalState;
    XSetWMHints(x->dpy, w.x, hints);
    XFree(hints);
    if (!w.mapped || !w.viewable) {
      w.stateSerial = NextRequest(x->dpy);
      XMapRaised(x->dpy, w.x);
      w.mapAsked = Clock::now();
      w.mapFocusDue = true;
    }
    w.mapped = true;
    w.iconic = wantIconic && !w.viewable ? true : w.iconic;
    w.serial = ~0u;
  } else if (!wantMapped && (w.mapped || resync)) {
    w.stateSerial = NextRequest(x->dpy);
    if (w.mapped || w.viewable) {
      if (x->wm) XWithdrawWindow(x->dpy, w.x, DefaultScreen(x->dpy));
      else XUnmapWindow(x->dpy, w.x);
    }
    w.mapped = false;
    w.iconic = false;
  }
  // A window manager may drop a request (one that was starting up when it came): a window that
  // should show and is not mapped is asked for again now and then.
  if (x->wm && wantMapped && w.mapped && !wantIconic && !w.iconic && !w.viewable &&
      Clock::now() - w.mapAsked > std::chrono::seconds(2)) {
    XMapRaised(x->dpy, w.x);
    w.mapAsked = Clock::now();
  }
  if (wantMapped && w.mapped && wantIconic != w.iconic && !minWaits) {
    w.stateSerial = NextRequest(x->dpy);
    if (wantIconic) XIconifyWindow(x->dpy, w.x, DefaultScreen(x->dpy));
    else XMapRaised(x->dpy, w.x);
    w.iconic = wantIconic;
  }
}

// One round: the X windows follow the top-level windows, and changed pixels go to the server.
void sync(X11* x) {
  if (x->screenChanged) readScreen(x);
  focusWork(x);
  std::vector<Top> tops;
  HWND active, caretWnd = nullptr, caretTop = nullptr;
  RECT caret{}, caretAt{};
  BOOL shown = FALSE;
  w32GetCaret(&caretWnd, &caret, &shown);
  {
    LayerLock g(userLock());
    active = activeWindowUnlocked();
    if (Wnd* c = shown ? find(caretWnd) : nullptr) {
      caretTop = topLevelOf(c)->h;
      POINT co = surfaceOffset(c, true);
      caretAt = caret;
      OffsetRect(&caretAt, co.x, co.y);
    }
    for (Wnd* t : topLevels()) {
      POINT o = windowOrigin(t);
      t->surface->ref();
      Top top{t->h, RECT{o.x, o.y, o.x + t->wr.right - t->wr.left, o.y + t->wr.bottom - t->wr.top},
              (t->style & WS_VISIBLE) != 0, acceptsFiles(t), t->surface, t->style, t->exStyle, t->text,
              t->cls->name, t->owner, {t->icons[ICON_SMALL], t->icons[ICON_BIG]}, t->minTrack, t->maxTrack,
              t->raises, t->attention, t->dropDownMenu, t->normal, t->placedByServer};
      if (!top.icons[1]) top.icons[1] = t->cls->icon;
      if (!top.icons[0]) top.icons[0] = t->cls->iconSm ? t->cls->iconSm : top.icons[1];
      tops.push_back(std::move(top));
    }
  }
  // The caret shows inverted over the window's pixels, as it does in captures: the windows it
  // leaves and enters are copied again.
  if (caretTop != x->caretTop || !EqualRect(&caretAt, &x->caretAt)) {
    for (HWND h : {x->caretTop, caretTop}) {
      auto it = x->wins.find(h);
      if (it != x->wins.end()) it->second.serial = ~0u;
    }
    x->caretTop = caretTop;
    x->caretAt = caretAt;
  }
  std::map<HWND, bool> alive;
  // Every window has its X window before any names another as its owner.
  for (Top& t : tops) xwinOf(x, t);
  Window above = 0;
  for (Top& t : tops) {
    alive[t.h] = true;
    XWin& w = x->wins[t.h];
    int cw = std::max<int>(1, t.r.right - t.r.left), ch = std::max<int>(1, t.r.bottom - t.r.top);
    Window ownerX = 0;
    if (t.owner) {
      auto o = x->wins.find(t.owner);
      if (o != x->wins.end()) ownerX = o->second.x;
    }
    if (w.managed) {
      followManaged(x, w, t, ownerX);
    } else {
      typePopup(x, w, t);
      if (ownerX != w.transient) {
        w.transient = ownerX;
        if (ownerX) XSetTransientForHint(x->dpy, w.x, ownerX);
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
    }
    if (t.acceptsFiles != w.aware) {
      if (t.acceptsFiles)
        XChangeProperty(x->dpy, w.x, x->dndAtoms.aware, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&kXdndVersion), 1);
      else
        XDeleteProperty(x->dpy, w.x, x->dndAtoms.aware);
      w.aware = t.acceptsFiles;
    }
    // Stacking: each window just below the one before it (the first is on top).  A window
    // manager stacks the windows it manages; the layer stacks only its popups then.
    bool stacked = w.mapped && !(w.managed && (x->wm || w.iconic));
    if (stacked && above) {
      Window pair[2] = {above, w.x};
      XRestackWindows(x->dpy, pair, 2);
    }
    if (stacked) above = w.x;
    bool showing = w.mapped && !w.iconic;
    if (showing && t.s->serial.load() != w.serial) {
      LayerLock g(t.s->lock);
      // The pixels go to the server only as a paint leaves them: in the middle of one, the frame
      // the last paint left (the painter keeps one when asked).
      unsigned char* data = nullptr;
      int sw = t.s->w, sh = t.s->h, stride = 0;
      unsigned shown = 0;
      if (!t.s->painting || w.waited >= kPaintWaitRounds) {
        cairo_surface_flush(t.s->img);
        data = cairo_image_surface_get_data(t.s->img);
        stride = cairo_image_surface_get_stride(t.s->img);
        shown = t.s->serial.load();
        t.s->frame.clear();  // older than what the server gets now
      } else {
        t.s->frameWanted = true;
        w.waited++;
        if (t.s->frameW == sw && t.s->frameH == sh && !t.s->frame.empty() && t.s->frameSerial != w.serial) {
          data = t.s->frame.data();
          stride = t.s->frameStride;
          shown = t.s->frameSerial;
        }
      }
      XImage* img = data ? XCreateImage(x->dpy, x->visual, x->depth, ZPixmap, 0, reinterpret_cast<char*>(data), sw, sh,
                                        32, stride)
                         : nullptr;
      if (img) {
        XPutImage(x->dpy, w.x, DefaultGC(x->dpy, DefaultScreen(x->dpy)), img, 0, 0, 0, 0, std::min(sw, cw),
                  std::min(sh, ch));
        img->data = nullptr;
        XDestroyImage(img);
      }
      if (t.h == x->caretTop) {
        if (!x->invert) {
          XGCValues v{};
          v.function = GXinvert;
          x->invert = XCreateGC(x->dpy, w.x, GCFunction, &v);
        }
        RECT c = x->caretAt, all = {0, 0, cw, ch};
        if (img && IntersectRect(&c, &c, &all))
          XFillRectangle(x->dpy, w.x, x->invert, c.left, c.top, c.right - c.left, c.bottom - c.top);
      }
      if (img) {
        w.serial = shown;
        w.waited = 0;
      }
    }
    t.s->unref();
  }
  for (auto it = x->wins.begin(); it != x->wins.end();) {
    if (alive.count(it->first)) {
      ++it;
      continue;
    }
    x->byX.erase(it->second.x);
    if (it->second.framed) {
      x->byFrame.erase(it->second.parent);
      XSelectInput(x->dpy, it->second.parent, NoEventMask);
    }
    XDestroyWindow(x->dpy, it->second.x);
    {
      std::lock_guard<std::mutex> g(x->lock);
      x->ids.erase(it->first);
    }
    it = x->wins.erase(it);
  }
  // The keyboard follows the active window.  A window manager is asked to activate it (and
  // decides); without one the layer gives the focus itself, and when the window goes, the focus
  // goes back to where the pointer is.
  if (active != x->focusFor) {
    auto it = x->wins.find(active);
    if (x->wm) {
      if (active != x->askedActive && it != x->wins.end() && it->second.managed && it->second.viewable &&
          !it->second.iconic) {
        Window current = 0;
        if (x->focusFor && x->wins.count(x->focusFor)) current = x->wins[x->focusFor].x;
        sendToRoot(x, it->second.x, x->wa.active, 1, static_cast<long>(x->lastTime), static_cast<long>(current), 0, 0);
        x->askedActive = active;
      }
    } else if (it != x->wins.end() && it->second.mapped && it->second.viewable) {
      XSetInputFocus(x->dpy, it->second.x, RevertToPointerRoot, CurrentTime);
      x->focusFor = active;
    } else if (!active || !x->wins.count(active)) {
      x->focusFor = nullptr;
    }
  }
  XSync(x->dpy, False);
}

void run(X11* x) {
  x->a.intern(x->dpy);
  x->dndAtoms.intern(x->dpy);
  XSetWindowAttributes wa{};
  wa.event_mask = PropertyChangeMask;
  x->clipWin = XCreateWindow(x->dpy, DefaultRootWindow(x->dpy), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                             CopyFromParent, CWEventMask, &wa);
  for (;;) {
    char drain[64];
    while (read(x->wakeFds[0], drain, sizeof drain) > 0) {
    }
    clipboardWork(x);
    dndWork(x);
    unsigned bells;
    {
      std::lock_guard<std::mutex> g(x->lock);
      bells = x->req.bells;
      x->req.bells = 0;
    }
    while (bells--) XBell(x->dpy, 0);
    bool syncNow;
    {
      std::lock_guard<std::mutex> g(x->lock);
      syncNow = x->syncAsked;
      x->syncAsked = false;
    }
    if (syncNow) XSync(x->dpy, False);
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
    pollfd p[2] = {{ConnectionNumber(x->dpy), POLLIN, 0}, {x->wakeFds[0], POLLIN, 0}};
    poll(p, 2, 10);
  }
}

// Whether something takes connections where a display of this machine (":0", "unix:0.1") is
// served: its socket, abstract or named.  False for a display of another machine.
bool localServerListens(const char* name) {
  const char* colon = std::strrchr(name, ':');
  if (!colon || !(colon == name || (colon - name == 4 && std::strncmp(name, "unix", 4) == 0))) return false;
  char* end = nullptr;
  long n = std::strtol(colon + 1, &end, 10);
  if (end == colon + 1 || n < 0 || (*end && *end != '.')) return false;
  std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
  for (bool abstract : {true, false}) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path + (abstract ? 1 : 0), path.data(), path.size());
    socklen_t len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool taken = connect(fd, reinterpret_cast<sockaddr*>(&a), len) == 0;
    close(fd);
    if (taken) return true;
  }
  return false;
}

// A connection to the server DISPLAY names.  A server that resets (as it does when its last
// client leaves) takes new clients and hangs up on them for a moment: a server of this machine
// that takes connections is tried again, for up to five seconds.  Where nothing listens there is
// no server, and no waiting.
Display* connectToServer(const char* name) {
  auto until = Clock::now() + std::chrono::seconds(5);
  for (;;) {
    if (Display* d = XOpenDisplay(name)) return d;
    if (Clock::now() > until || !localServerListens(name)) return nullptr;
    Sleep(20);
  }
}

void start() {
  char name[256];
  if (!GetEnvironmentVariableA("DISPLAY", name, sizeof name) || !name[0]) return;
  // A server that ends while the connection is open (the program outlives it) makes the
  // connection's next write fail: Xlib's error handler takes it, not a signal.
  w32::ignoreSigpipe();
  XInitThreads();
  Display* d = connectToServer(name);
  if (!d) return;
  int scr = DefaultScreen(d);
  if (DefaultDepth(d, scr) != 24 && DefaultDepth(d, scr) != 32) {
    XCloseDisplay(d);
    return;  // the pixels are copied as they are: a true-colour screen only
  }
  X11* x = new X11;
  if (pipe2(x->wakeFds, O_NONBLOCK | O_CLOEXEC) != 0) {
    XCloseDisplay(d);
    delete x;
    return;
  }
  x->dpy = d;
  x->visual = DefaultVisual(d, scr);
  x->depth = DefaultDepth(d, scr);
  XSetIOErrorHandler(onIoError);
  XSetErrorHandler(onError);
  // A held key repeats as presses alone, as it does on Windows (a repeat is a key-down whose
  // key was down), not as a release and a press each time.
  Bool repeats = False;
  XkbSetDetectableAutoRepeat(d, True, &repeats);
  // The screen and the window manager are known before the first window is made: programs ask
  // for the work area before they place their windows.
  x->root = DefaultRootWindow(d);
  x->wa.intern(d);
  XSelectInput(d, x->root, PropertyChangeMask | StructureNotifyMask);
#ifdef ZQ_HAVE_XRANDR
  int randrError;
  if (XRRQueryExtension(d, &x->randrEvent, &randrError)) {
    int major = 0, minor = 0;
    if (XRRQueryVersion(d, &major, &minor) && (major > 1 || (major == 1 && minor >= 5)))
      XRRSelectInput(d, x->root, RRScreenChangeNotifyMask | RROutputChangeNotifyMask | RRCrtcChangeNotifyMask);
    else
      x->randrEvent = -1;
  } else {
    x->randrEvent = -1;
  }
#endif
  checkWindowManager(x);
  readScreen(x);
  char self[MAX_PATH] = "";
  DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string prog(self, n);
  size_t slash = prog.find_last_of("/\\");
  if (slash != std::string::npos) prog = prog.substr(slash + 1);
  size_t dot = prog.rfind('.');
  if (dot != std::string::npos && dot > 0) prog = prog.substr(0, dot);
  x->program = prog.empty() ? "zqw32" : prog;
  gXs.store(x);
  std::thread(run, x).detach();
}

}  // namespace

void w32::ui::displayNotify() { std::call_once(gStart, start); }

void w32::ui::displayClipboardChanged(const std::string* text) {
  displayNotify();
  X11* x = gX;
  if (!x) return;
  {
    std::lock_guard<std::mutex> g(x->lock);
    x->req.publish = true;
    x->req.hasText = text != nullptr;
    x->req.text = text ? *text : std::string();
  }
  wakeDisplay(x);
}

bool w32::ui::displayBell() {
  displayNotify();
  X11* x = gX;
  if (!x) return false;
  {
    std::lock_guard<std::mutex> g(x->lock);
    x->req.bells++;
  }
  wakeDisplay(x);
  return true;
}

bool w32::ui::displayClipboardText(std::string* text) {
  displayNotify();
  X11* x = gX;
  if (!x) return false;
  std::unique_lock<std::mutex> g(x->lock);
  unsigned mine = ++x->req.readAsked;
  if (!mine) mine = ++x->req.readAsked;  // 0 means none
  wakeDisplay(x);
  if (!x->cycled.wait_for(g, std::chrono::seconds(3), [&] { return x->req.readDone - mine < 0x80000000u; }))
    return false;
  if (!x->req.readOk) return false;
  *text = x->req.readText;
  return true;
}

extern "C" {

LPCSTR w32DisplayKind(void) {
  displayNotify();
  return gX ? "x11" : "headless";
}

// Waits until the display has copied everything drawn so far to the server, and has read every
// event the server made before the call (another client's changes to our windows).
BOOL w32DisplayFlush(void) {
  X11* x = gX;
  if (!x) return TRUE;
  std::unique_lock<std::mutex> g(x->lock);
  x->syncAsked = true;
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

BOOL w32CaptureX11ScreenPng(LPCSTR path) {
  X11* x = gX;
  if (!x || !path || !w32DisplayFlush()) return FALSE;
  Display* d = XOpenDisplay(DisplayString(x->dpy));  // a connection of its own: the display thread's is busy
  if (!d) return FALSE;
  int scr = DefaultScreen(d), w = DisplayWidth(d, scr), h = DisplayHeight(d, scr);
  XImage* img = XGetImage(d, DefaultRootWindow(d), 0, 0, w, h, AllPlanes, ZPixmap);
  BOOL ok = FALSE;
  if (img) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_surface_flush(s);
    uint32_t* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
    int stride = cairo_image_surface_get_stride(s) / 4;
    for (int y = 0; y < h; y++)
      for (int i = 0; i < w; i++) px[y * stride + i] = static_cast<uint32_t>(XGetPixel(img, i, y) & 0xFFFFFF);
    cairo_surface_mark_dirty(s);
    ok = cairo_surface_write_to_png(s, path) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    XDestroyImage(img);
  }
  XCloseDisplay(d);
  return ok;
}

// ---- another X client, for tests -----------------------------------------------------------
// A connection of its own, with a thread that answers the server's events for it.

}  // extern "C"

namespace {

struct Other {
  Display* dpy = nullptr;
  Atoms a{};
  Window w = 0;
  std::mutex lock;
  std::condition_variable answered;
  bool offering = false;
  std::string offered;  // UTF-8
  Atom asked = None;    // the target of the read in progress
  bool gotAnswer = false, gotData = false;
  std::string data;
  Atom dataType = None;
  // As the source of a drag (XDND): what it offers, and the target's answers.
  DndAtoms dnd{};
  std::string dragged;  // the text/uri-list
  Window dragTarget = 0;
  bool gotStatus = false, statusAccepts = false, gotFinished = false, finishedOk = false;
  int xkbEvent = -1;  // the XKB extension's event code (-1: none)
  int bells = 0;      // bells the server reported
  Time serverTime = 0;  // the server's clock, from the last change of a property of w
  bool gotTime = false;
  Window focusWin = 0;  // a window of its own that takes the focus
};

// A drag source's share of the protocol: the target's status and end, and its request for the
// data; false when the event is none of these.  Under Other::lock.
bool dragSourceEvent(Other* o, const XEvent& e) {
  const DndAtoms& a = o->dnd;
  if (e.type == SelectionRequest && e.xselectionrequest.selection == a.selection) {
    const XSelectionRequestEvent& r = e.xselectionrequest;
    XSelectionEvent n{};
    n.type = SelectionNotify;
    n.display = o->dpy;
    n.requestor = r.requestor;
    n.selection = r.selection;
    n.target = r.target;
    n.time = r.time;
    n.property = None;
    Atom prop = r.property != None ? r.property : r.target;
    if (r.target == a.uriList) {
      XChangeProperty(o->dpy, r.requestor, prop, a.uriList, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(o->dragged.data()), static_cast<int>(o->dragged.size()));
      n.property = prop;
    } else if (r.target == a.targets) {
      Atom list[2] = {a.targets, a.uriList};
      XChangeProperty(o->dpy, r.requestor, prop, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(list),
                      2);
      n.property = prop;
    }
    XSendEvent(o->dpy, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&n));
    return true;
  }
  if (e.type != ClientMessage || static_cast<Window>(e.xclient.data.l[0]) != o->dragTarget) return false;
  if (e.xclient.message_type == a.status) {
    o->gotStatus = true;
    o->statusAccepts = (e.xclient.data.l[1] & 1) != 0;
  } else if (e.xclient.message_type == a.finished) {
    o->gotFinished = true;
    o->finishedOk = (e.xclient.data.l[1] & 1) != 0;
  } else {
    return false;
  }
  o->answered.notify_all();
  return true;
}

Other* theOther() {
  // Made on first use; a connection the server refused is tried again at later calls, rather than
  // lost for the program's life.
  static std::mutex made;
  static Other* o = nullptr;
  std::lock_guard<std::mutex> once(made);
  if (o) return o;
  o = [] {
    X11* x = gX;
    char name[256];
    if (!x || !GetEnvironmentVariableA("DISPLAY", name, sizeof name)) return static_cast<Other*>(nullptr);
    Display* d = connectToServer(name);
    if (!d) return static_cast<Other*>(nullptr);
    Other* other = new Other;
    other->dpy = d;
    other->a.intern(d);
    other->dnd.intern(d);
    XSetWindowAttributes wa{};
    wa.event_mask = PropertyChangeMask;
    other->w = XCreateWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                             CWEventMask, &wa);
    // The bells any client of the server rings, as the server reports them.
    int opcode, event, error, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (XkbQueryExtension(d, &opcode, &event, &error, &major, &minor) &&
        XkbSelectEvents(d, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask))
      other->xkbEvent = event;
    XFlush(d);
    std::thread([other] {
      for (;;) {
        while (XPending(other->dpy)) {
          XEvent e;
          XNextEvent(other->dpy, &e);
          std::lock_guard<std::mutex> g(other->lock);
          if (dragSourceEvent(other, e)) {
          } else if (e.type == other->xkbEvent && reinterpret_cast<XkbAnyEvent*>(&e)->xkb_type == XkbBellNotify) {
            other->bells++;
          } else if (e.type == PropertyNotify && e.xproperty.window == other->w) {
            other->serverTime = e.xproperty.time;
            other->gotTime = true;
            other->answered.notify_all();
          } else if (e.type == SelectionRequest) {
            serveSelection(other->dpy, other->a, e.xselectionrequest, other->offering ? &other->offered : nullptr);
          } else if (e.type == SelectionClear) {
            other->offering = false;
          } else if (e.type == SelectionNotify && e.xselection.target == other->asked) {
            other->gotData = e.xselection.property != None &&
                             takeProperty(other->dpy, other->w, other->a.prop, &other->data, &other->dataType);
            other->gotAnswer = true;
            other->answered.notify_all();
          }
        }
        XFlush(other->dpy);
        pollfd p = {ConnectionNumber(other->dpy), POLLIN, 0};
        poll(&p, 1, 10);
      }
    }).detach();
    return other;
  }();
  return o;
}

}  // namespace

extern "C" {

int w32X11BellsHeard(void) {
  displayNotify();
  Other* o = theOther();
  if (!o || o->xkbEvent < 0) return -1;
  XSync(o->dpy, False);
  std::lock_guard<std::mutex> g(o->lock);
  return o->bells;
}

BOOL w32X11OfferClipboard(LPCSTR utf8) {
  displayNotify();
  Other* o = theOther();
  if (!o) return FALSE;
  std::lock_guard<std::mutex> g(o->lock);
  o->offering = utf8 != nullptr;
  o->offered = utf8 ? utf8 : "";
  XSetSelectionOwner(o->dpy, o->a.clipboard, utf8 ? o->w : None, CurrentTime);
  XSync(o->dpy, False);
  return !utf8 || XGetSelectionOwner(o->dpy, o->a.clipboard) == o->w;
}

int w32X11ReadClipboard(LPCSTR target, LPSTR buf, int n) {
  displayNotify();
  Other* o = theOther();
  if (!o || !target) return -1;
  std::unique_lock<std::mutex> g(o->lock);
  o->asked = XInternAtom(o->dpy, target, False);
  o->gotAnswer = o->gotData = false;
  XDeleteProperty(o->dpy, o->w, o->a.prop);
  XConvertSelection(o->dpy, o->a.clipboard, o->asked, o->a.prop, o->w, CurrentTime);
  XFlush(o->dpy);
  if (!o->answered.wait_for(g, std::chrono::seconds(3), [&] { return o->gotAnswer; }) || !o->gotData) return -1;
  std::string out = o->data;
  if (o->dataType == XA_ATOM) {  // TARGETS: the names, a space between
    out.clear();
    const long* atoms = reinterpret_cast<const long*>(o->data.data());
    for (size_t i = 0; i < o->data.size() / sizeof(long); i++) {
      char* name = XGetAtomName(o->dpy, static_cast<Atom>(atoms[i]));
      if (!name) continue;
      if (!out.empty()) out += ' ';
      out += name;
      XFree(name);
    }
  }
  if (buf && n > 0) {
    size_t k = std::min(out.size(), static_cast<size_t>(n - 1));
    memcpy(buf, out.data(), k);
    buf[k] = 0;
  }
  return static_cast<int>(out.size());
}

BOOL w32X11FakeKey(UINT vk, BOOL down) {
#ifdef ZQ_HAVE_XTEST
  displayNotify();
  Other* o = theOther();
  if (!o) return FALSE;
  std::lock_guard<std::mutex> g(o->lock);
  KeySym sym = symOf(vk);
  KeyCode code = sym != NoSymbol ? XKeysymToKeycode(o->dpy, sym) : 0;
  if (!code || !XTestFakeKeyEvent(o->dpy, code, down ? True : False, 0)) return FALSE;
  XSync(o->dpy, False);
  return TRUE;
#else
  (void)vk;
  (void)down;
  return FALSE;
#endif
}

BOOL w32X11FakeMouse(UINT msg, int px, int py, int wheel) {
#ifdef ZQ_HAVE_XTEST
  displayNotify();
  Other* o = theOther();
  if (!o) return FALSE;
  std::lock_guard<std::mutex> g(o->lock);
  // The server reports a move even to where the pointer is: only a real move is made.
  Window root, child;
  int rx = -1, ry = -1, wx, wy;
  unsigned mask;
  XQueryPointer(o->dpy, DefaultRootWindow(o->dpy), &root, &child, &rx, &ry, &wx, &wy, &mask);
  if (rx != px || ry != py) XTestFakeMotionEvent(o->dpy, DefaultScreen(o->dpy), px, py, 0);
  unsigned button = 0;
  bool down = false;
  switch (msg) {
    case WM_MOUSEMOVE: break;
    case WM_LBUTTONDOWN: down = true; [[fallthrough]];
    case WM_LBUTTONUP: button = 1; break;
    case WM_MBUTTONDOWN: down = true; [[fallthrough]];
    case WM_MBUTTONUP: button = 2; break;
    case WM_RBUTTONDOWN: down = true; [[fallthrough]];
    case WM_RBUTTONUP: button = 3; break;
    case WM_MOUSEWHEEL: {
      unsigned b = wheel > 0 ? 4 : 5;
      for (int i = 0; i < std::max(1, std::abs(wheel) / WHEEL_DELTA); i++) {
        XTestFakeButtonEvent(o->dpy, b, True, 0);
        XTestFakeButtonEvent(o->dpy, b, False, 0);
      }
      break;
    }
    default: return FALSE;
  }
  if (button) XTestFakeButtonEvent(o->dpy, button, down ? True : False, 0);
  XSync(o->dpy, False);
  // A release is made once the server has taken it: the pointer shows the button up.  A window
  // manager that takes a press on a window first (openbox's click to focus: a grab that holds the
  // pointer until it lets the press through) has the server queue what follows, and gives the
  // window no press that came while it held the pointer for the one before: the second click of
  // a double click made at once.  A person's next click comes after the first was taken.
  if (button && !down) {
    unsigned held = button == 1 ? Button1Mask : button == 2 ? Button2Mask : Button3Mask;
    auto until = Clock::now() + std::chrono::seconds(30);
    for (;;) {
      if (!XQueryPointer(o->dpy, DefaultRootWindow(o->dpy), &root, &child, &rx, &ry, &wx, &wy, &mask) ||
          !(mask & held) || Clock::now() > until)
        break;
      Sleep(1);
    }
  }
  return TRUE;
#else
  (void)msg;
  (void)px;
  (void)py;
  (void)wheel;
  return FALSE;
#endif
}

// A button event sent to the window under the point, stamped `before` ms before the server's
// clock: what the server stamped that long ago and the display reads only now.
BOOL w32X11SendButton(UINT msg, int px, int py, DWORD before) {
  displayNotify();
  Other* o = theOther();
  if (!o) return FALSE;
  unsigned button = msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP ? 1 : msg == WM_MBUTTONDOWN || msg == WM_MBUTTONUP ? 2
                  : msg == WM_RBUTTONDOWN || msg == WM_RBUTTONUP ? 3 : 0;
  if (!button) return FALSE;
  bool down = msg == WM_LBUTTONDOWN || msg == WM_MBUTTONDOWN || msg == WM_RBUTTONDOWN;
  std::unique_lock<std::mutex> g(o->lock);
  // The server's time now: the stamp of a property change.
  o->gotTime = false;
  XChangeProperty(o->dpy, o->w, o->a.prop, XA_STRING, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(""), 0);
  XFlush(o->dpy);
  if (!o->answered.wait_for(g, std::chrono::seconds(5), [&] { return o->gotTime; })) return FALSE;
  // The deepest window under the point, as the server picks it for a click: under a window
  // manager the root's child there is the manager's frame, the program's window inside it.
  Window root = DefaultRootWindow(o->dpy), target = None, child = None;
  int wx, wy;
  if (!XTranslateCoordinates(o->dpy, root, root, px, py, &wx, &wy, &target) || target == None) return FALSE;
  for (;;) {
    if (!XTranslateCoordinates(o->dpy, root, target, px, py, &wx, &wy, &child)) return FALSE;
    if (child == None) break;
    target = child;
  }
  XEvent e{};
  XButtonEvent& b = e.xbutton;
  b.type = down ? ButtonPress : ButtonRelease;
  b.display = o->dpy;
  b.window = target;
  b.root = DefaultRootWindow(o->dpy);
  b.time = o->serverTime - before;
  b.x = wx;
  b.y = wy;
  b.x_root = px;
  b.y_root = py;
  b.button = button;
  b.same_screen = True;
  if (!XSendEvent(o->dpy, target, False, down ? ButtonPressMask : ButtonReleaseMask, &e)) return FALSE;
  XSync(o->dpy, False);
  return TRUE;
}

// The other client shows a small window of its own in the screen's lower right corner and gives
// it the keyboard focus, as another program does when the user goes to it (take), or hides it
// again: its X window (0: it could not).
DWORD w32X11OtherTakesFocus(BOOL take) {
  displayNotify();
  Other* o = theOther();
  if (!o) return 0;
  std::lock_guard<std::mutex> g(o->lock);
  Display* d = o->dpy;
  if (!o->focusWin) {
    XSetWindowAttributes wa{};
    wa.override_redirect = True;  // shown at once, whether a window manager runs or not
    int scr = DefaultScreen(d);
    o->focusWin = XCreateWindow(d, DefaultRootWindow(d), DisplayWidth(d, scr) - 16, DisplayHeight(d, scr) - 16, 16, 16,
                                0, CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect, &wa);
  }
  if (!take) {
    XUnmapWindow(d, o->focusWin);
    XSync(d, False);
    return static_cast<DWORD>(o->focusWin);
  }
  XMapRaised(d, o->focusWin);
  XSync(d, False);
  XSetInputFocus(d, o->focusWin, RevertToPointerRoot, CurrentTime);
  XSync(d, False);
  return static_cast<DWORD>(o->focusWin);
}

// The X window that has the keyboard focus (0: none, 1: the window under the pointer).
DWORD w32X11InputFocus(void) {
  displayNotify();
  Other* o = theOther();
  if (!o) return 0;
  std::lock_guard<std::mutex> g(o->lock);
  Window f = None;
  int revert;
  XGetInputFocus(o->dpy, &f, &revert);
  return static_cast<DWORD>(f);
}

// The other client sends a top-level window the FocusIn the server gives a window that got the
// focus, as the display reads it when it comes late.
BOOL w32X11SendFocusIn(HWND h) {
  Window w = w32X11WindowId(h);
  Other* o = w ? theOther() : nullptr;
  if (!o) return FALSE;
  std::lock_guard<std::mutex> g(o->lock);
  XEvent e{};
  e.xfocus.type = FocusIn;
  e.xfocus.display = o->dpy;
  e.xfocus.window = w;
  e.xfocus.mode = NotifyNormal;
  e.xfocus.detail = NotifyNonlinear;
  if (!XSendEvent(o->dpy, w, False, FocusChangeMask, &e)) return FALSE;
  XSync(o->dpy, False);
  return TRUE;
}

// Drags files (URIs of a text/uri-list) from the other client to a point of the screen and drops
// them there, as a file manager does (XDND): TRUE when the window there took the drop.
BOOL w32X11DragFiles(int px, int py, const char* const* uris, int count) {
  displayNotify();
  Other* o = theOther();
  if (!o || !uris || count <= 0) return FALSE;
  std::unique_lock<std::mutex> g(o->lock);
  const DndAtoms& a = o->dnd;
  Window root = DefaultRootWindow(o->dpy), target = None;
  int tx, ty;
  if (!XTranslateCoordinates(o->dpy, root, root, px, py, &tx, &ty, &target) || target == None) return FALSE;
  Atom type;
  int format;
  unsigned long n = 0, after;
  unsigned char* p = nullptr;
  long version = 0;
  if (XGetWindowProperty(o->dpy, target, a.aware, 0, 1, False, XA_ATOM, &type, &format, &n, &after, &p) == Success &&
      p && n == 1)
    version = *reinterpret_cast<const long*>(p);
  if (p) XFree(p);
  if (version < 3) return FALSE;  // not a drop target (or one too old for this source)
  version = std::min(version, kXdndVersion);
  o->dragged.clear();
  for (int i = 0; i < count; i++) o->dragged += std::string(uris[i]) + "\r\n";
  o->dragTarget = target;
  o->gotStatus = o->gotFinished = o->statusAccepts = o->finishedOk = false;
  XSetSelectionOwner(o->dpy, a.selection, o->w, CurrentTime);
  auto send = [&](Atom what, long l1, long l2, long l3, long l4) {
    dndSend(o->dpy, target, what, static_cast<long>(o->w), l1, l2, l3, l4);
    XFlush(o->dpy);
  };
  send(a.enter, version << 24, static_cast<long>(a.uriList), 0, 0);
  send(a.position, 0, (static_cast<long>(px) << 16) | (py & 0xFFFF), CurrentTime, static_cast<long>(a.actionCopy));
  BOOL dropped = FALSE;
  if (o->answered.wait_for(g, std::chrono::seconds(10), [&] { return o->gotStatus; }) && o->statusAccepts) {
    send(a.drop, 0, CurrentTime, 0, 0);
    dropped = o->answered.wait_for(g, std::chrono::seconds(10), [&] { return o->gotFinished; }) && o->finishedOk;
  } else {
    send(a.leave, 0, 0, 0, 0);
  }
  o->dragTarget = 0;
  return dropped;
}

}  // extern "C"

extern "C" {

DWORD w32X11WindowId(HWND h) {
  X11* x = gX;
  if (!x) return 0;
  std::lock_guard<std::mutex> g(x->lock);
  auto it = x->ids.find(h);
  return it == x->ids.end() ? 0 : static_cast<DWORD>(it->second);
}

BOOL w32X11WindowManagerSeen(void) {
  displayNotify();
  X11* x = gX;
  if (!x) return FALSE;
  std::lock_guard<std::mutex> g(x->lock);
  return x->wmSeen;
}

namespace {
Window gDeafCheck = 0;
std::vector<Window> gDeafFrames;  // the frames it made

// The deaf window manager's frame of a window of ours (made and the window put in it on first
// use); 0 when it is not running or the window is none.  Under the other connection's lock.
Window deafFrame(Other* o, HWND h) {
  // The window's X window is the server's first: made, named and asked for.
  DWORD id = w32X11WindowId(h);
  if (!gDeafCheck || !id) return 0;
  Window client = static_cast<Window>(id), root = 0, parent = 0, *kids = nullptr;
  unsigned n = 0;
  if (!XQueryTree(o->dpy, client, &root, &parent, &kids, &n)) return 0;
  if (kids) XFree(kids);
  if (parent != root) return parent;
  int wx, wy;
  unsigned ww, wh, border, depth;
  if (!XGetGeometry(o->dpy, client, &root, &wx, &wy, &ww, &wh, &border, &depth)) return 0;
  Window frame = XCreateSimpleWindow(o->dpy, root, 0, 0, ww, wh, 0, 0, 0);
  gDeafFrames.push_back(frame);
  XReparentWindow(o->dpy, client, frame, 0, 0);
  XMapWindow(o->dpy, client);
  XMapWindow(o->dpy, frame);
  return frame;
}
}  // namespace

BOOL w32X11StartDeafWindowManager(void) {
  displayNotify();
  Other* o = theOther();
  if (!o) return FALSE;
  std::lock_guard<std::mutex> g(o->lock);
  if (gDeafCheck) return TRUE;
  Window root = DefaultRootWindow(o->dpy);
  // Only one client at a time has the redirection: a window manager that was ended lets go once
  // the server has seen its connection close.
  auto until = Clock::now() + std::chrono::seconds(10);
  for (;;) {
    XSelectInput(o->dpy, root, SubstructureRedirectMask);
    XWindowAttributes wa{};
    XSync(o->dpy, False);
    if (XGetWindowAttributes(o->dpy, root, &wa) && (wa.your_event_mask & SubstructureRedirectMask)) break;
    if (Clock::now() > until) return FALSE;
    Sleep(20);
  }
  gDeafCheck = XCreateWindow(o->dpy, root, -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent, 0, nullptr);
  Atom check = XInternAtom(o->dpy, "_NET_SUPPORTING_WM_CHECK", False);
  long id = static_cast<long>(gDeafCheck);
  XChangeProperty(o->dpy, gDeafCheck, check, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&id), 1);
  XChangeProperty(o->dpy, root, check, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&id), 1);
  XSync(o->dpy, False);
  return TRUE;
}

void w32X11StopDeafWindowManager(void) {
  Other* o = theOther();
  if (!o) return;
  std::lock_guard<std::mutex> g(o->lock);
  if (!gDeafCheck) return;
  Window root = DefaultRootWindow(o->dpy);
  XSelectInput(o->dpy, root, NoEventMask);
  XDeleteProperty(o->dpy, root, XInternAtom(o->dpy, "_NET_SUPPORTING_WM_CHECK", False));
  XDestroyWindow(o->dpy, gDeafCheck);
  gDeafCheck = 0;
  for (Window f : gDeafFrames) XDestroyWindow(o->dpy, f);  // (an error where it went: ignored)
  gDeafFrames.clear();
  XSync(o->dpy, False);
}

BOOL w32X11DeafWindowManagerMoveFrame(HWND h, int x, int y, int cx, int cy) {
  if (!w32DisplayFlush()) return FALSE;
  Other* o = theOther();
  if (!o) return FALSE;
  std::lock_guard<std::mutex> g(o->lock);
  Window frame = deafFrame(o, h);
  if (!frame) return FALSE;
  XMoveResizeWindow(o->dpy, frame, x, y, std::max(1, cx), std::max(1, cy));
  XSync(o->dpy, False);
  return TRUE;
}

BOOL w32X11DeafWindowManagerSizeWindow(HWND h, int cx, int cy) {
  if (!w32DisplayFlush()) return FALSE;
  Other* o = theOther();
  if (!o) return FALSE;
  std::lock_guard<std::mutex> g(o->lock);
  if (!deafFrame(o, h)) return FALSE;
  XResizeWindow(o->dpy, static_cast<Window>(w32X11WindowId(h)), std::max(1, cx), std::max(1, cy));
  XSync(o->dpy, False);
  return TRUE;
}

}  // extern "C"
