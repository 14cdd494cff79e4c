// Windows, classes and message queues: creation and destruction, styles and geometry, sends and
// posts within a thread and across threads (a receiver in GetMessage, nested sends, a sender
// suspended or redirected inside a send, a receiver that ends), timers, hooks, focus and
// activation.
#include <windows.h>
#include <w32/testhooks.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
  DWORD tid;
};

std::mutex gLock;
std::vector<Seen> gSeen;
// Messages the recording procedure answers itself: (message -> result).
std::atomic<LRESULT (*)(HWND, UINT, WPARAM, LPARAM, bool*)> gAnswer{nullptr};

const UINT kRecorded[] = {WM_CREATE, WM_NCCREATE, WM_NCCALCSIZE, WM_SIZE, WM_MOVE, WM_DESTROY, WM_NCDESTROY,
                          WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS, WM_TIMER, WM_PAINT,
                          WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN, WM_SYSCHAR, WM_LBUTTONDOWN, WM_LBUTTONUP,
                          WM_LBUTTONDBLCLK, WM_NCLBUTTONDOWN, WM_MOUSEACTIVATE, WM_PARENTNOTIFY,
                          WM_WINDOWPOSCHANGED, WM_SETTEXT, WM_GETMINMAXINFO, WM_ACTIVATEAPP, WM_CAPTURECHANGED,
                          WM_RBUTTONDOWN, WM_MOUSEWHEEL, WM_CONTEXTMENU};

bool recorded(UINT m) {
  if (m >= WM_USER) return true;
  for (UINT r : kRecorded)
    if (r == m) return true;
  return false;
}

LRESULT CALLBACK recordProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (recorded(m)) {
    std::lock_guard<std::mutex> g(gLock);
    gSeen.push_back({h, m, wp, lp, GetCurrentThreadId()});
  }
  if (auto a = gAnswer.load()) {
    bool done = false;
    LRESULT r = a(h, m, wp, lp, &done);
    if (done) return r;
  }
  if (m >= WM_USER && m < WM_APP) return static_cast<LRESULT>(m - WM_USER + 1000);
  return DefWindowProcA(h, m, wp, lp);
}

std::vector<Seen> seen(UINT only = 0, HWND h = nullptr) {
  std::lock_guard<std::mutex> g(gLock);
  std::vector<Seen> out;
  for (const Seen& s : gSeen)
    if ((!only || s.msg == only) && (!h || s.hwnd == h)) out.push_back(s);
  return out;
}

std::vector<UINT> sequence(HWND h) {
  std::vector<UINT> out;
  for (const Seen& s : seen(0, h)) out.push_back(s.msg);
  return out;
}

void forget() {
  std::lock_guard<std::mutex> g(gLock);
  gSeen.clear();
}

BOOL CALLBACK destroyOne(HWND h, LPARAM) {
  DestroyWindow(h);
  return TRUE;
}

const char* kClass = "ZqTestWindow";
const char* kDblClass = "ZqTestDblClk";

class Windows : public testing::Test {
 protected:
  void SetUp() override {
    forget();
    gAnswer = nullptr;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    if (GetClassInfoExA(NULL, kClass, &wc)) return;
    wc.lpfnWndProc = recordProc;
    wc.cbWndExtra = 30;
    wc.cbClsExtra = 8;
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClass;
    ASSERT_NE(RegisterClassExA(&wc), 0);
    wc.style = CS_DBLCLKS;
    wc.lpszClassName = kDblClass;
    ASSERT_NE(RegisterClassExA(&wc), 0);
  }
  void TearDown() override {
    EnumThreadWindows(GetCurrentThreadId(), destroyOne, 0);
    SetActiveWindow(NULL);
    w32RunUntilIdle();
    gAnswer = nullptr;
  }
  HWND top(const char* title = "top", DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, const char* cls = nullptr) {
    return CreateWindowExA(0, cls ? cls : kClass, title, style, 100, 100, 300, 200, NULL, NULL, NULL, NULL);
  }
  HWND child(HWND parent, int id, RECT r, DWORD style = WS_CHILD | WS_VISIBLE) {
    return CreateWindowExA(0, kClass, "child", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                           (HMENU)(UINT_PTR)id, NULL, NULL);
  }
};

// ---- classes and windows ------------------------------------------------------------------

TEST_F(Windows, CreationSendsItsMessagesInOrderAndDestructionReachesChildrenFirst) {
  HWND p = top("parent", WS_OVERLAPPEDWINDOW);
  ASSERT_TRUE(p);
  const std::vector<UINT> created = {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE};
  EXPECT_EQ(sequence(p), created);
  HWND c = child(p, 7, {10, 10, 50, 40});
  ASSERT_TRUE(c);
  EXPECT_EQ(seen(WM_PARENTNOTIFY, p).size(), 1u);
  forget();
  EXPECT_TRUE(DestroyWindow(p));
  std::vector<Seen> all = seen();
  std::vector<std::pair<HWND, UINT>> order;
  for (const Seen& s : all)
    if (s.msg == WM_DESTROY || s.msg == WM_NCDESTROY) order.push_back({s.hwnd, s.msg});
  const std::vector<std::pair<HWND, UINT>> expected = {{p, WM_DESTROY}, {c, WM_DESTROY}, {c, WM_NCDESTROY}, {p, WM_NCDESTROY}};
  EXPECT_EQ(order, expected);
  EXPECT_FALSE(IsWindow(p));
  EXPECT_FALSE(IsWindow(c));
  // A new window in the freed slot gets a different handle.
  HWND again = top();
  EXPECT_NE(again, p);
  EXPECT_NE(again, c);
  EXPECT_FALSE(IsWindow(p));
}

TEST_F(Windows, ExtraBytesUserDataAndClassLongsAreKeptPerWindowAndPerClass) {
  HWND a = top("a"), b = top("b");
  EXPECT_EQ(SetWindowLongA(a, 26, 0x12345678), 0);
  EXPECT_EQ(GetWindowLongA(a, 26), 0x12345678);
  EXPECT_EQ(GetWindowLongA(b, 26), 0);
  SetLastError(0);
  EXPECT_EQ(GetWindowLongA(a, 27), 0);  // beyond the 30 bytes
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_INDEX);
  SetWindowLongA(a, GWL_USERDATA, 99);
  EXPECT_EQ(GetWindowLongA(a, GWL_USERDATA), 99);
  SetClassLongA(a, 4, 55);
  EXPECT_EQ(GetClassLongA(b, 4), 55u);
  DWORD style = GetClassLongA(a, GCL_STYLE);
  SetClassLongA(a, GCL_STYLE, style | CS_NOCLOSE);
  EXPECT_TRUE(GetClassLongA(b, GCL_STYLE) & CS_NOCLOSE);
  // With CS_NOCLOSE the close command does nothing.
  SendMessageA(a, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(IsWindow(a));
  SetClassLongA(a, GCL_STYLE, style);
  SendMessageA(a, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(IsWindow(a));
  char name[64];
  EXPECT_EQ(GetClassNameA(b, name, sizeof name), (int)strlen(kClass));
  EXPECT_STREQ(name, kClass);
}

LRESULT CALLBACK subclassProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  WNDPROC old = (WNDPROC)GetPropA(h, "PROP_WNDPROC");
  if (m == WM_USER + 5) return 4242;
  return CallWindowProcA(old, h, m, wp, lp);
}

TEST_F(Windows, SubclassingThroughTheWindowProcedureAndAProperty) {
  HWND h = top();
  WNDPROC old = (WNDPROC)SetWindowLongA(h, GWL_WNDPROC, (LONG)subclassProc);
  EXPECT_EQ(old, recordProc);
  EXPECT_TRUE(SetPropA(h, "PROP_WNDPROC", (HANDLE)old));
  EXPECT_EQ(GetPropA(h, "prop_wndproc"), (HANDLE)old);  // names compare without case
  EXPECT_EQ(SendMessageA(h, WM_USER + 5, 0, 0), 4242);
  EXPECT_EQ(SendMessageA(h, WM_USER + 6, 0, 0), 1006);  // passed on to the original
  EXPECT_EQ(RemovePropA(h, "PROP_WNDPROC"), (HANDLE)old);
  EXPECT_EQ(GetPropA(h, "PROP_WNDPROC"), (HANDLE)NULL);
}

TEST_F(Windows, ClientAreaFollowsTheStylesAndAdjustWindowRectIsItsInverse) {
  struct Case {
    DWORD style, ex;
    int l, t, r, b;  // insets of the client area
  };
  const Case cases[] = {
      {WS_POPUP, 0, 0, 0, 0, 0},
      {WS_POPUP | WS_BORDER, 0, 1, 1, 1, 1},
      {WS_POPUP | WS_DLGFRAME, 0, 3, 3, 3, 3},
      {WS_OVERLAPPED | WS_CAPTION, 0, 3, 22, 3, 3},
      {WS_OVERLAPPEDWINDOW, 0, 4, 23, 4, 4},
      {WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE, 6, 25, 6, 6},
      {WS_POPUP | WS_THICKFRAME, WS_EX_STATICEDGE, 5, 5, 5, 5},
      {WS_POPUP | WS_VSCROLL | WS_HSCROLL, 0, 0, 0, 16, 16},
      {WS_CAPTION | WS_POPUP, WS_EX_TOOLWINDOW, 3, 18, 3, 3},
  };
  for (const Case& c : cases) {
    HWND h = CreateWindowExA(c.ex, kClass, "t", c.style, 10, 10, 200, 150, NULL, NULL, NULL, NULL);
    ASSERT_TRUE(h);
    RECT cr, wr;
    GetClientRect(h, &cr);
    GetWindowRect(h, &wr);
    POINT o = {0, 0};
    ClientToScreen(h, &o);
    EXPECT_EQ(o.x - wr.left, c.l) << std::hex << c.style << " " << c.ex;
    EXPECT_EQ(o.y - wr.top, c.t) << std::hex << c.style << " " << c.ex;
    EXPECT_EQ(wr.right - (o.x + cr.right), c.r) << std::hex << c.style << " " << c.ex;
    EXPECT_EQ(wr.bottom - (o.y + cr.bottom), c.b) << std::hex << c.style << " " << c.ex;
    RECT adj = {0, 0, cr.right, cr.bottom};
    AdjustWindowRectEx(&adj, c.style & ~(WS_VSCROLL | WS_HSCROLL), FALSE, c.ex);
    if (!(c.style & (WS_VSCROLL | WS_HSCROLL))) {
      EXPECT_EQ(adj.right - adj.left, 200) << std::hex << c.style;
      EXPECT_EQ(adj.bottom - adj.top, 150) << std::hex << c.style;
    }
    DestroyWindow(h);
  }
}

TEST_F(Windows, SetWindowPosMovesSizesAndReordersAndTellsTheWindow) {
  HWND p = top();
  HWND a = child(p, 1, {0, 0, 20, 20}), b = child(p, 2, {0, 0, 20, 20}), c = child(p, 3, {0, 0, 20, 20});
  // A new child goes to the bottom: the first one created is on top.
  EXPECT_EQ(GetWindow(p, GW_CHILD), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(p, GW_CHILD), b);
  EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), a);
  EXPECT_EQ(GetDlgItem(p, 2), b);
  EXPECT_EQ(GetDlgCtrlID(b), 2);
  forget();
  MoveWindow(a, 5, 6, 70, 30, TRUE);
  auto sizes = seen(WM_SIZE, a);
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(LOWORD(sizes[0].lp), 70);
  EXPECT_EQ(HIWORD(sizes[0].lp), 30);
  auto moves = seen(WM_MOVE, a);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(LOWORD(moves[0].lp), 5);
  EXPECT_EQ(HIWORD(moves[0].lp), 6);
  RECT r;
  GetWindowRect(a, &r);
  POINT o = {0, 0};
  ClientToScreen(p, &o);
  EXPECT_EQ(r.left - o.x, 5);
  EXPECT_EQ(r.bottom - r.top, 30);
  EXPECT_EQ(ChildWindowFromPoint(p, POINT{10, 10}), b);  // above a in the z-order
  EXPECT_EQ(ChildWindowFromPoint(p, POINT{50, 20}), a);
  EXPECT_EQ(WindowFromPoint(POINT{o.x + 50, o.y + 20}), a);
  WINDOWPLACEMENT wp{sizeof wp};
  ShowWindow(p, SW_MAXIMIZE);
  EXPECT_TRUE(IsZoomed(p));
  GetWindowPlacement(p, &wp);
  EXPECT_EQ(wp.showCmd, (UINT)SW_SHOWMAXIMIZED);
  EXPECT_EQ(wp.rcNormalPosition.left, 100);
  EXPECT_EQ(wp.rcNormalPosition.right, 400);
  ShowWindow(p, SW_RESTORE);
  GetWindowRect(p, &r);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.right - r.left, 300);
  // Minimised from maximised, it is restored maximised (WM_SIZE says so), and its normal place
  // stays; SW_SHOWNOACTIVATE restores it to that place.
  struct Step {
    int show;
    bool iconic, zoomed;
    int sizeKind;
  } steps[] = {{SW_MAXIMIZE, false, true, SIZE_MAXIMIZED}, {SW_MINIMIZE, true, false, SIZE_MINIMIZED},
               {SW_RESTORE, false, true, SIZE_MAXIMIZED},  {SW_MINIMIZE, true, false, SIZE_MINIMIZED},
               {SW_SHOWNOACTIVATE, false, false, SIZE_RESTORED}};
  for (const Step& st : steps) {
    SCOPED_TRACE(st.show);
    forget();
    ShowWindow(p, st.show);
    EXPECT_EQ(IsIconic(p) != 0, st.iconic);
    EXPECT_EQ(IsZoomed(p) != 0, st.zoomed);
    auto kinds = seen(WM_SIZE, p);
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(static_cast<int>(kinds.back().wp), st.sizeKind);
    GetWindowPlacement(p, &wp);
    EXPECT_EQ(wp.rcNormalPosition.left, 100);
    EXPECT_EQ((wp.flags & WPF_RESTORETOMAXIMIZED) != 0, st.iconic);
  }
  GetWindowRect(p, &r);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.right - r.left, 300);
}

// ---- messages within a thread -----------------------------------------------------------------

TEST_F(Windows, PostedMessagesComeInOrderThroughTheFiltersAndQuitComesLast) {
  HWND a = top("a"), b = top("b");
  w32RunUntilIdle();
  forget();
  PostMessageA(a, WM_USER + 1, 1, 0);
  PostMessageA(b, WM_USER + 2, 2, 0);
  PostMessageA(a, WM_USER + 3, 3, 0);
  PostThreadMessageA(GetCurrentThreadId(), WM_USER + 4, 4, 0);
  PostQuitMessage(5);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, b, 0, 0, PM_REMOVE));  // only b's
  EXPECT_EQ(m.message, (UINT)WM_USER + 2);
  ASSERT_TRUE(PeekMessageA(&m, NULL, WM_USER + 3, WM_USER + 4, PM_NOREMOVE));
  EXPECT_EQ(m.message, (UINT)WM_USER + 3);
  ASSERT_TRUE(PeekMessageA(&m, (HWND)-1, 0, 0, PM_REMOVE));  // thread messages only
  EXPECT_EQ(m.message, (UINT)WM_USER + 4);
  EXPECT_EQ(m.hwnd, (HWND)NULL);
  std::vector<UINT> got;
  while (GetMessageA(&m, NULL, 0, 0)) got.push_back(m.message);
  EXPECT_EQ(got, (std::vector<UINT>{WM_USER + 1, WM_USER + 3}));
  EXPECT_EQ(m.wParam, 5u);
  EXPECT_FALSE(PeekMessageA(&m, NULL, 0, 0, PM_REMOVE));
  // A quit waiting does not come through a range that leaves it out: a loop over its own
  // messages (a menu's, a dialog's) still gets them.
  PostQuitMessage(6);
  PostMessageA(a, WM_USER + 9, 0, 0);
  ASSERT_TRUE(PeekMessageA(&m, NULL, WM_USER, WM_USER + 100, PM_REMOVE));
  EXPECT_EQ(m.message, (UINT)WM_USER + 9);
  EXPECT_FALSE(PeekMessageA(&m, NULL, WM_USER, WM_USER + 100, PM_REMOVE));
  ASSERT_TRUE(PeekMessageA(&m, NULL, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(m.message, (UINT)WM_QUIT);
  EXPECT_EQ(m.wParam, 6u);
}

TEST_F(Windows, AWindowOfAnotherThreadGetsNoDispatchFromThisOne) {
  HWND h = top();
  MSG m{h, WM_USER + 1, 0, 0, 0, {}};
  EXPECT_EQ(DispatchMessageA(&m), 1001);
  HWND other = nullptr;
  std::thread t([&] { other = top("other"); });
  t.join();
  // Its thread has ended: the window went with it.
  EXPECT_FALSE(IsWindow(other));
}

// ---- sends across threads ------------------------------------------------------------------

struct Receiver {
  HANDLE ready = CreateEventA(NULL, TRUE, FALSE, NULL);
  HWND hwnd = nullptr;
  DWORD tid = 0;
  HANDLE thread = nullptr;
  bool pump = true;
  // Without a pump the thread ends after 200 ms, or when this is set if it is given.
  HANDLE release = nullptr;
  static DWORD WINAPI run(void* p) {
    Receiver* r = static_cast<Receiver*>(p);
    r->hwnd = CreateWindowExA(0, kClass, "receiver", WS_POPUP, 0, 0, 50, 50, NULL, NULL, NULL, NULL);
    r->tid = GetCurrentThreadId();
    SetEvent(r->ready);
    if (!r->pump) {
      if (r->release)
        WaitForSingleObject(r->release, INFINITE);
      else
        Sleep(200);
      return 3;
    }
    MSG m;
    while (GetMessageA(&m, NULL, 0, 0)) DispatchMessageA(&m);
    return static_cast<DWORD>(m.wParam);
  }
  void start(bool withPump = true) {
    pump = withPump;
    thread = CreateThread(NULL, 0, run, this, 0, NULL);
    WaitForSingleObject(ready, INFINITE);
  }
  void stop() {
    if (pump) PostThreadMessageA(tid, WM_QUIT, 0, 0);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
  ~Receiver() { CloseHandle(ready); }
};

TEST_F(Windows, ASendToAThreadInGetMessageRunsThereAndReturnsItsResult) {
  Receiver r;
  r.start();
  EXPECT_EQ(SendMessageA(r.hwnd, WM_USER + 7, 0, 0), 1007);
  auto s = seen(WM_USER + 7);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].tid, r.tid);
  // SetWindowText from another thread goes through the window's own thread.
  EXPECT_TRUE(SetWindowTextA(r.hwnd, "from afar"));
  ASSERT_EQ(seen(WM_SETTEXT).size(), 1u);
  EXPECT_EQ(seen(WM_SETTEXT)[0].tid, r.tid);
  char buf[32];
  EXPECT_EQ(GetWindowTextA(r.hwnd, buf, sizeof buf), 9);
  EXPECT_STREQ(buf, "from afar");
  // InvalidateRect from here: the window's thread paints.
  ValidateRect(r.hwnd, NULL);
  ASSERT_TRUE(w32WaitThreadIdle(r.tid, 5000));
  forget();
  InvalidateRect(r.hwnd, NULL, TRUE);
  ASSERT_TRUE(w32WaitThreadIdle(r.tid, 5000));
  // Hidden windows are not painted; show it and look again.
  ShowWindow(r.hwnd, SW_SHOWNA);
  ASSERT_TRUE(w32WaitThreadIdle(r.tid, 5000));
  auto paints = seen(WM_PAINT, r.hwnd);
  ASSERT_FALSE(paints.empty());
  EXPECT_EQ(paints.back().tid, r.tid);
  r.stop();
}

// A -> B -> A: while the main thread waits for B, B's send back to it is handled.
LRESULT nestedAnswer(HWND h, UINT m, WPARAM wp, LPARAM lp, bool* done) {
  if (m == WM_USER + 20) {
    *done = true;
    HWND back = (HWND)lp;
    return SendMessageA(back, WM_USER + 21, 0, 0) + 1;
  }
  return 0;
}

TEST_F(Windows, NestedSendsBetweenTwoThreadsComeBack) {
  HWND mine = top("mine");
  Receiver r;
  r.start();
  gAnswer = nestedAnswer;
  EXPECT_EQ(SendMessageA(r.hwnd, WM_USER + 20, 0, (LPARAM)mine), 1022);
  auto inner = seen(WM_USER + 21);
  ASSERT_EQ(inner.size(), 1u);
  EXPECT_EQ(inner[0].tid, GetCurrentThreadId());
  r.stop();
}

struct Sender {
  HWND target;
  std::atomic<int> stage{0};
  LRESULT result = 0, second = 0;
};

DWORD WINAPI senderThread(void* p) {
  Sender* s = static_cast<Sender*>(p);
  s->stage = 1;
  s->result = SendMessageA(s->target, WM_USER + 30, 0, 0);
  s->stage = 2;
  return 0;
}

// Waits until a send from another thread is queued for this thread: the sender is in its wait.
void waitForIncomingSend() {
  DWORD start = GetTickCount();
  while (!(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) && GetTickCount() - start < 20000) Sleep(1);
}

Sender* gRedirected;
// Where a redirected sender goes: it never returns, as the abort of a paused query does.
extern "C" void redirectedSender() {
  Sender* s = gRedirected;
  s->stage = 3;
  s->second = SendMessageA(s->target, WM_USER + 31, 0, 0);
  s->stage = 4;
  ExitThread(7);
}

// Lets the main thread's window answer the sends waiting for it.
void pumpUntil(std::function<bool()> done) {
  DWORD start = GetTickCount();
  while (!done() && GetTickCount() - start < 10000) {
    MSG m;
    while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    Sleep(1);
  }
}

TEST_F(Windows, ASenderSuspendedInsideASendGetsItsAnswerWhenResumed) {
  Sender s;
  s.target = top("target");
  HANDLE t = CreateThread(NULL, 0, senderThread, &s, 0, NULL);
  waitForIncomingSend();
  EXPECT_EQ(SuspendThread(t), 0u);
  MSG m;
  while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&m);  // the send is answered here
  EXPECT_EQ(seen(WM_USER + 30).size(), 1u);
  Sleep(20);
  EXPECT_EQ(s.stage.load(), 1);  // still stopped
  ResumeThread(t);
  EXPECT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(s.stage.load(), 2);
  EXPECT_EQ(s.result, 1030);
  CloseHandle(t);
}

TEST_F(Windows, ASenderRedirectedOutOfASendCanSendAgain) {
  Sender s;
  s.target = top("target");
  gRedirected = &s;
  HANDLE t = CreateThread(NULL, 0, senderThread, &s, 0, NULL);
  waitForIncomingSend();
  ASSERT_EQ(SuspendThread(t), 0u);
  CONTEXT c{};
  c.ContextFlags = CONTEXT_CONTROL;
  ASSERT_TRUE(GetThreadContext(t, &c));
  c.Esp = ((c.Esp - 4096) & ~15u) - 4;  // a fresh frame below the abandoned one
  c.Eip = (DWORD)(uintptr_t)redirectedSender;
  ASSERT_TRUE(SetThreadContext(t, &c));
  ResumeThread(t);
  // The abandoned send is still answered (its answer goes nowhere), then the new one.
  pumpUntil([&] { return s.stage.load() == 4; });
  EXPECT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(t, &code);
  EXPECT_EQ(code, 7u);
  EXPECT_EQ(s.stage.load(), 4);
  EXPECT_EQ(s.second, 1031);
  EXPECT_EQ(s.result, 0);  // the first send never returned
  EXPECT_EQ(seen(WM_USER + 30).size(), 1u);
  EXPECT_EQ(seen(WM_USER + 31).size(), 1u);
  CloseHandle(t);
  // The main thread's own sends still work.
  EXPECT_EQ(SendMessageA(s.target, WM_USER + 32, 0, 0), 1032);
}

TEST_F(Windows, AReceiverThatEndsFailsTheSendsWaitingForItAndLosesItsWindows) {
  Receiver r;
  r.start(false);  // never looks at its queue, then ends
  DWORD_PTR result = 77;
  SetLastError(0);
  EXPECT_EQ(SendMessageTimeoutA(r.hwnd, WM_USER + 40, 0, 0, SMTO_NORMAL, 5000, &result), 0);
  EXPECT_NE(GetLastError(), (DWORD)ERROR_TIMEOUT);
  EXPECT_TRUE(seen(WM_USER + 40).empty());
  WaitForSingleObject(r.thread, INFINITE);
  CloseHandle(r.thread);
  EXPECT_FALSE(IsWindow(r.hwnd));
}

TEST_F(Windows, SendTimeoutsNotificationsAndBroadcasts) {
  // A receiver that never looks at its queue until it is let go: the send gives up after its
  // time-out while the receiver is still there (not when the thread ends), and not before.
  Receiver slow;
  slow.release = CreateEventA(NULL, TRUE, FALSE, NULL);
  slow.start(false);
  DWORD_PTR result;
  DWORD t0 = GetTickCount();
  EXPECT_EQ(SendMessageTimeoutA(slow.hwnd, WM_USER + 50, 0, 0, SMTO_NORMAL, 50, &result), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_TIMEOUT);
  EXPECT_GE(GetTickCount() - t0, 40u);
  EXPECT_EQ(WaitForSingleObject(slow.thread, 0), (DWORD)WAIT_TIMEOUT);
  SetEvent(slow.release);
  WaitForSingleObject(slow.thread, INFINITE);
  CloseHandle(slow.thread);
  CloseHandle(slow.release);

  Receiver r;
  r.start();
  HWND mine = top("mine");
  EXPECT_TRUE(SendNotifyMessageA(r.hwnd, WM_USER + 51, 0, 0));  // does not wait
  EXPECT_TRUE(SendNotifyMessageA(mine, WM_USER + 52, 0, 0));    // same thread: at once
  EXPECT_EQ(seen(WM_USER + 52).size(), 1u);
  EXPECT_TRUE(SendMessageTimeoutA(HWND_BROADCAST, WM_USER + 53, 0, 0, SMTO_ABORTIFHUNG, 1000, &result));
  auto b = seen(WM_USER + 53);
  EXPECT_EQ(b.size(), 2u);  // both top-level windows
  ASSERT_TRUE(w32WaitThreadIdle(r.tid, 5000));
  EXPECT_EQ(seen(WM_USER + 51).size(), 1u);
  r.stop();
}

// A thread blocked on an event for longer than 5 s (its queue made to look that old) is hung: a
// broadcast with SMTO_ABORTIFHUNG skips its window, which never gets the message even once the
// thread runs again, while a thread that has waited in GetMessage just as long is not hung and
// gets it.  Without the flag the hung window costs the broadcast its timeout, the others still
// get the message and the hung one gets it late.
TEST_F(Windows, BroadcastsSkipHungWindows) {
  struct Blocked {
    HANDLE ready = CreateEventA(NULL, TRUE, FALSE, NULL);
    HANDLE release = CreateEventA(NULL, TRUE, FALSE, NULL);
    HWND hwnd = nullptr;
    DWORD tid = 0;
    static DWORD WINAPI run(void* p) {
      auto* b = static_cast<Blocked*>(p);
      b->hwnd = CreateWindowExA(0, kClass, "blocked", WS_POPUP, 0, 0, 50, 50, NULL, NULL, NULL, NULL);
      b->tid = GetCurrentThreadId();
      SetEvent(b->ready);
      WaitForSingleObject(b->release, INFINITE);
      MSG m;
      while (GetMessageA(&m, NULL, 0, 0)) DispatchMessageA(&m);
      return 0;
    }
  } blocked;
  HANDLE thread = CreateThread(NULL, 0, Blocked::run, &blocked, 0, NULL);
  WaitForSingleObject(blocked.ready, INFINITE);
  Receiver idle;
  idle.start();
  HWND mine = top("mine");
  ASSERT_TRUE(w32WaitThreadIdle(idle.tid, 5000));
  w32AgeThreadQueue(blocked.tid, 6000);
  w32AgeThreadQueue(idle.tid, 6000);
  EXPECT_TRUE(IsHungAppWindow(blocked.hwnd));
  EXPECT_FALSE(IsHungAppWindow(idle.hwnd));
  EXPECT_FALSE(IsHungAppWindow(mine));

  DWORD_PTR result = 0;
  SetLastError(0);
  EXPECT_EQ(SendMessageTimeoutA(blocked.hwnd, WM_USER + 70, 0, 0, SMTO_ABORTIFHUNG, 20000, &result), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_TIMEOUT);
  EXPECT_TRUE(SendMessageTimeoutA(HWND_BROADCAST, WM_USER + 71, 0, 0, SMTO_ABORTIFHUNG, 20000, &result));
  EXPECT_EQ(seen(WM_USER + 71, idle.hwnd).size(), 1u);
  EXPECT_EQ(seen(WM_USER + 71, mine).size(), 1u);
  EXPECT_TRUE(SendMessageTimeoutA(HWND_BROADCAST, WM_USER + 72, 0, 0, SMTO_NORMAL, 50, &result));
  EXPECT_EQ(seen(WM_USER + 72, idle.hwnd).size(), 1u);
  EXPECT_EQ(seen(WM_USER + 72, mine).size(), 1u);

  SetEvent(blocked.release);
  ASSERT_TRUE(w32WaitThreadIdle(blocked.tid, 5000));
  EXPECT_FALSE(IsHungAppWindow(blocked.hwnd));
  EXPECT_TRUE(seen(WM_USER + 70, blocked.hwnd).empty());
  EXPECT_TRUE(seen(WM_USER + 71, blocked.hwnd).empty());
  EXPECT_EQ(seen(WM_USER + 72, blocked.hwnd).size(), 1u);
  PostThreadMessageA(blocked.tid, WM_QUIT, 0, 0);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  CloseHandle(blocked.ready);
  CloseHandle(blocked.release);
  idle.stop();
}

TEST_F(Windows, MsgWaitWakesForPostedMessagesAndForObjects) {
  HANDLE ev = CreateEventA(NULL, FALSE, FALSE, NULL);
  DWORD me = GetCurrentThreadId();
  std::thread poster([&] {
    Sleep(20);
    PostThreadMessageA(me, WM_USER + 60, 0, 0);
  });
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 5000, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
  poster.join();
  MSG m;
  EXPECT_TRUE(PeekMessageA(&m, NULL, 0, 0, PM_REMOVE));
  std::thread setter([&] {
    Sleep(20);
    SetEvent(ev);
  });
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 5000, QS_ALLINPUT), WAIT_OBJECT_0);
  setter.join();
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 10, QS_ALLINPUT), (DWORD)WAIT_TIMEOUT);
  CloseHandle(ev);
}

// ---- timers --------------------------------------------------------------------------------

std::atomic<int> gTimerCalls{0};
UINT_PTR gTimerId;
void CALLBACK timerProc(HWND h, UINT m, UINT_PTR id, DWORD) {
  if (m == WM_TIMER && !h) {
    gTimerCalls++;
    gTimerId = id;
  }
}

TEST_F(Windows, WindowTimersAndTimerProceduresFireUntilKilled) {
  HWND h = top();
  w32RunUntilIdle();
  forget();
  EXPECT_EQ(SetTimer(h, 3, 40, NULL), 3u);
  UINT_PTR thread = SetTimer(NULL, 0, 30, timerProc);
  EXPECT_NE(thread, 0u);
  DWORD start = GetTickCount();
  MSG m;
  while ((seen(WM_TIMER, h).size() < 2 || gTimerCalls < 2) && GetTickCount() - start < 3000) {
    if (GetMessageA(&m, NULL, 0, 0)) DispatchMessageA(&m);
  }
  auto t = seen(WM_TIMER, h);
  ASSERT_GE(t.size(), 2u);
  EXPECT_EQ(t[0].wp, 3u);
  EXPECT_GE(gTimerCalls.load(), 2);
  EXPECT_EQ(gTimerId, thread);
  EXPECT_GE(GetTickCount() - start, 70u);  // no earlier than two periods
  EXPECT_TRUE(KillTimer(h, 3));
  EXPECT_TRUE(KillTimer(NULL, thread));
  EXPECT_FALSE(KillTimer(h, 3));
  forget();
  int before = gTimerCalls;
  Sleep(60);
  w32RunUntilIdle();
  EXPECT_TRUE(seen(WM_TIMER).empty());
  EXPECT_EQ(gTimerCalls.load(), before);
  // A test can make a long timer due at once.
  SetTimer(h, 4, 100000, NULL);
  w32FireTimers(0);
  w32RunUntilIdle();
  EXPECT_EQ(seen(WM_TIMER, h).size(), 1u);
}

// ---- hooks, focus and activation ---------------------------------------------------------------

std::vector<std::pair<int, WPARAM>> gCbt;
HHOOK gHook;
HWND gVeto;
LRESULT CALLBACK cbtProc(int code, WPARAM wp, LPARAM lp) {
  gCbt.push_back({code, wp});
  if (code == HCBT_ACTIVATE && (HWND)wp == gVeto) return 1;
  return CallNextHookEx(gHook, code, wp, lp);
}

TEST_F(Windows, FocusAndActivationMoveWithTheirMessagesAndTheCbtHookSeesThem) {
  gCbt.clear();
  gHook = SetWindowsHookExA(WH_CBT, cbtProc, NULL, GetCurrentThreadId());
  ASSERT_TRUE(gHook);
  HWND a = top("a");
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetFocus(), a);  // an activated window takes the focus
  HWND ca = child(a, 1, {0, 0, 30, 30});
  forget();
  EXPECT_EQ(SetFocus(ca), a);
  EXPECT_EQ(seen(WM_KILLFOCUS, a).size(), 1u);
  auto sf = seen(WM_SETFOCUS, ca);
  ASSERT_EQ(sf.size(), 1u);
  EXPECT_EQ((HWND)sf[0].wp, a);
  HWND b = top("b");
  EXPECT_EQ(GetActiveWindow(), b);
  auto act = seen(WM_ACTIVATE, a);
  ASSERT_FALSE(act.empty());
  EXPECT_EQ(LOWORD(act.back().wp), WA_INACTIVE);
  EXPECT_EQ(GetFocus(), b);
  // Hiding the active window activates another.
  ShowWindow(b, SW_HIDE);
  EXPECT_EQ(GetActiveWindow(), a);
  // The hook can refuse an activation.
  gVeto = b;
  ShowWindow(b, SW_SHOW);
  EXPECT_EQ(GetActiveWindow(), a);
  bool created = false, activated = false, focused = false;
  for (auto& [code, wp] : gCbt) {
    created |= code == HCBT_CREATEWND;
    activated |= code == HCBT_ACTIVATE && (HWND)wp == a;
    focused |= code == HCBT_SETFOCUS && (HWND)wp == ca;
  }
  EXPECT_TRUE(created && activated && focused);
  // Disabling the focus window's parent takes the focus away.
  SetFocus(ca);
  EnableWindow(a, FALSE);
  EXPECT_EQ(GetFocus(), (HWND)NULL);
  EXPECT_FALSE(IsWindowEnabled(a));
  EXPECT_TRUE(UnhookWindowsHookEx(gHook));
}

// A window of another thread that hides gives the activation back to a window of this thread,
// which this thread then raises itself: the hiding thread never waits for a thread that is not
// taking messages (this one, blocked in WaitForSingleObject).
struct Hider {
  HWND window = nullptr;
  static DWORD WINAPI run(void* p) {
    Hider* h = static_cast<Hider*>(p);
    h->window = CreateWindowExA(0, kClass, "theirs", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 50, 50, NULL, NULL,
                                NULL, NULL);
    ShowWindow(h->window, SW_HIDE);
    DestroyWindow(h->window);
    return 0;
  }
};

TEST_F(Windows, ActivationGivenToAnotherThreadsWindowDoesNotWaitForThatThread) {
  HWND mine = top("mine");
  ASSERT_EQ(GetActiveWindow(), mine);
  w32RunUntilIdle();
  forget();
  Hider hider;
  HANDLE t = CreateThread(NULL, 0, Hider::run, &hider, 0, NULL);
  ASSERT_NE(t, nullptr);
  DWORD waited = WaitForSingleObject(t, 60000);
  if (waited != WAIT_OBJECT_0) pumpUntil([&] { return WaitForSingleObject(t, 0) == WAIT_OBJECT_0; });
  CloseHandle(t);
  ASSERT_EQ(waited, WAIT_OBJECT_0) << "the hiding thread waited for this one";
  EXPECT_EQ(GetActiveWindow(), mine);
  // Raising it was left to this thread, which does it as it takes its messages.
  EXPECT_TRUE(seen(WM_WINDOWPOSCHANGED, mine).empty());
  w32RunUntilIdle();
  auto raised = seen(WM_WINDOWPOSCHANGED, mine);
  ASSERT_FALSE(raised.empty());
  EXPECT_EQ(raised.back().tid, GetCurrentThreadId());
}

TEST_F(Windows, TheWindowTreeDumpNamesEveryWindow) {
  HWND p = top("Frame");
  child(p, 1, {1, 2, 11, 12});
  char buf[4096];
  int n = w32DumpWindows(buf, sizeof buf);
  ASSERT_GT(n, 0);
  std::string d(buf);
  EXPECT_NE(d.find("\"Frame\" class=ZqTestWindow rect=(100,100)-(400,300)"), std::string::npos) << d;
  EXPECT_NE(d.find("  "), std::string::npos);
  EXPECT_NE(d.find("\"child\" class=ZqTestWindow"), std::string::npos) << d;
}

}  // namespace

namespace {

// Children made while their parent is hidden, inside a parent that clips them: showing the parent,
// moving a child and hiding a window over others paint every window that was exposed.
TEST_F(Windows, ExposedWindowsArePaintedAlsoInsideParentsThatClipChildren) {
  struct Case {
    const char* what;
    DWORD parentStyle;
  } cases[] = {{"parent clips its children", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN},
               {"parent paints under them", WS_OVERLAPPEDWINDOW}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND p = top("hidden parent", c.parentStyle);
    HWND mid = child(p, 1, {0, 0, 200, 100}, WS_CHILD | WS_VISIBLE);
    HWND leaf = child(mid, 2, {10, 10, 60, 40});
    HWND cover = child(p, 3, {0, 0, 300, 150});  // lies over mid
    w32RunUntilIdle();
    forget();
    ShowWindow(p, SW_SHOW);
    w32RunUntilIdle();
    for (HWND h : {p, mid, leaf, cover}) EXPECT_FALSE(seen(WM_PAINT, h).empty()) << h;
    forget();
    ShowWindow(cover, SW_HIDE);
    w32RunUntilIdle();
    EXPECT_FALSE(seen(WM_PAINT, mid).empty());
    EXPECT_FALSE(seen(WM_PAINT, leaf).empty());
    forget();
    MoveWindow(mid, 5, 5, 200, 100, TRUE);
    w32RunUntilIdle();
    EXPECT_FALSE(seen(WM_PAINT, leaf).empty());
    DestroyWindow(p);
  }
}

// A window that is made invalid again while it paints (a text area that a fast printer keeps
// dirty) takes turns with the others: its siblings, the children of a sibling and a later
// top-level window are all painted while it stays dirty, each parent before its children.
std::atomic<HWND> gAlwaysDirty{nullptr};

LRESULT paintAndDirtyAgain(HWND h, UINT m, WPARAM, LPARAM, bool* done) {
  if (m != WM_PAINT || h != gAlwaysDirty.load()) return 0;
  PAINTSTRUCT ps;
  BeginPaint(h, &ps);
  EndPaint(h, &ps);
  InvalidateRect(h, nullptr, FALSE);
  *done = true;
  return 0;
}

TEST_F(Windows, AWindowKeptDirtyDoesNotKeepOthersUnpainted) {
  HWND p = top("console", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN);
  HWND text = child(p, 1, {0, 0, 300, 100});
  HWND bar = child(p, 2, {0, 100, 300, 140});
  HWND label = child(bar, 3, {10, 5, 100, 25});
  HWND other = top("other");
  w32RunUntilIdle();
  gAlwaysDirty = text;
  gAnswer = paintAndDirtyAgain;
  forget();
  InvalidateRect(text, nullptr, FALSE);
  for (HWND h : {bar, label, other}) InvalidateRect(h, nullptr, TRUE);
  InvalidateRect(p, nullptr, TRUE);
  MSG m;
  for (int i = 0; i < 40 && PeekMessageA(&m, NULL, 0, 0, PM_REMOVE); i++) DispatchMessageA(&m);
  gAnswer = nullptr;
  gAlwaysDirty = nullptr;
  std::vector<HWND> order;
  for (const Seen& s : seen(WM_PAINT)) order.push_back(s.hwnd);
  auto first = [&](HWND h) { return std::find(order.begin(), order.end(), h) - order.begin(); };
  for (HWND h : {p, bar, label, other}) EXPECT_LT(first(h), (long)order.size()) << h << " painted";
  EXPECT_LT(first(p), first(text)) << "the parent first";
  EXPECT_LT(first(bar), first(label)) << "the parent first";
  EXPECT_GT(std::count(order.begin(), order.end(), text), 1) << "the dirty window is painted again too";
  ValidateRect(text, nullptr);
  DestroyWindow(p);
  DestroyWindow(other);
}

// A hidden window is not painted, nor is anything inside it, whatever was invalid when it was
// hidden; shown again, all of it is painted.
TEST_F(Windows, HiddenWindowsGetNoPaintUntilShown) {
  struct Case {
    const char* what;
    bool hideTop;  // else the middle child
  } cases[] = {{"top-level window hidden", true}, {"child hidden", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND p = top("painted");
    HWND mid = child(p, 1, {0, 0, 200, 100});
    HWND leaf = child(mid, 2, {10, 10, 60, 40});
    w32RunUntilIdle();
    HWND hide = c.hideTop ? p : mid;
    for (HWND h : {p, mid, leaf}) InvalidateRect(h, nullptr, TRUE);
    forget();
    ShowWindow(hide, SW_HIDE);
    w32RunUntilIdle();
    EXPECT_TRUE(seen(WM_PAINT, mid).empty());
    EXPECT_TRUE(seen(WM_PAINT, leaf).empty());
    if (c.hideTop) {
      EXPECT_TRUE(seen(WM_PAINT, p).empty());
    } else {
      EXPECT_FALSE(seen(WM_PAINT, p).empty()) << "the parent shows what lay under the child";
    }
    InvalidateRect(hide, nullptr, TRUE);
    w32RunUntilIdle();
    EXPECT_TRUE(seen(WM_PAINT, hide).empty()) << "invalidating a hidden window paints nothing";
    forget();
    ShowWindow(hide, SW_SHOW);
    w32RunUntilIdle();
    for (HWND h : {mid, leaf}) EXPECT_EQ(seen(WM_PAINT, h).size(), 1u) << h;
    DestroyWindow(p);
  }
}

// Scrolling moves what was waiting to be painted together with the pixels: the part inside the
// scrolled rectangle moves (and is lost where it leaves it), the rest stays.
TEST_F(Windows, ScrollingMovesThePendingUpdate) {
  struct Case {
    const char* what;
    RECT invalid;
    int dx, dy;
    const RECT* scroll;
    bool pending;
    RECT after;
  };
  static const RECT top25 = {0, 0, 100, 25};
  const Case cases[] = {
      {"up", {10, 20, 50, 30}, 0, -5, nullptr, true, {10, 15, 50, 25}},
      {"right", {10, 20, 50, 30}, 7, 0, nullptr, true, {17, 20, 57, 30}},
      {"half inside the scrolled part", {10, 20, 50, 30}, 0, -5, &top25, true, {10, 15, 50, 30}},
      {"out of the scrolled part", {10, 2, 50, 6}, 0, -10, &top25, false, {}},
  };
  HWND h = top("scrolled");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w32RunUntilIdle();
    RECT r;
    ASSERT_FALSE(GetUpdateRect(h, &r, FALSE));
    InvalidateRect(h, &c.invalid, FALSE);
    ScrollWindowEx(h, c.dx, c.dy, c.scroll, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(GetUpdateRect(h, &r, FALSE) != 0, c.pending);
    if (c.pending) {
      EXPECT_EQ(r.left, c.after.left);
      EXPECT_EQ(r.top, c.after.top);
      EXPECT_EQ(r.right, c.after.right);
      EXPECT_EQ(r.bottom, c.after.bottom);
    }
  }
}

}  // namespace
