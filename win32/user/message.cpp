// Message queues: one per thread, made on first need and waitable by the kernel waits.  Posting,
// sending within and across threads, GetMessage/PeekMessage, timers and hooks.
//
// A send to a window of another thread is a SendRec on the receiver's queue.  The sender waits
// for its answer in the kernel's wait - where it can be suspended, since it holds no lock - and
// meanwhile handles sends that arrive for its own windows (so A -> B -> A works).  When the
// sender is taken out of the wait by a redirect of its thread, its record stays behind with the
// reference it held; the receiver still answers it, and the answer simply goes unread.  A thread
// that ends destroys its windows and fails the sends waiting in its queue.
#include "user_internal.h"
#include "foreign.h"
#include "paths.h"

#include <w32/testhooks.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace w32::ui {

namespace {

std::mutex gUserLock;

std::unordered_map<DWORD, Queue*>& queues() {
  static auto* m = new std::unordered_map<DWORD, Queue*>;
  return *m;
}

// The thread's queue.  It ends when the thread ends: threadEnding() for the threads the layer
// knows, else (a thread that never used the kernel's thread services) the holder's destructor.
__thread Queue* tQueuePtr = nullptr;
struct QueueHolder {
  ~QueueHolder() { threadEnding(); }
};
thread_local QueueHolder tQueueHolder;

// The sends this thread is handling, innermost last (ReplyMessage, InSendMessage).
thread_local std::vector<SendRec*> tHandling;

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  TIMERPROC proc;
  DWORD tid;
  Clock::time_point due;
};
std::vector<Timer>& timers() {
  static auto* v = new std::vector<Timer>;
  return *v;
}

struct Hook {
  int id;
  HOOKPROC proc;
  DWORD tid;
  HHOOK h;
};
std::vector<Hook>& hooks() {
  static auto* v = new std::vector<Hook>;
  return *v;
}
uintptr_t gNextHook = 0x5000;

DWORD nowTicks() { return GetTickCount(); }

// Does a message for hwnd pass GetMessage's window filter?
bool windowMatches(HWND filter, HWND h) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(-1)) return h == nullptr;
  if (h == filter) return true;
  Wnd* w = find(h);
  for (Wnd* p = w ? w->parent : nullptr; p; p = p->parent)
    if (p->h == filter) return true;
  return false;
}

bool rangeMatches(UINT lo, UINT hi, UINT m) { return (lo == 0 && hi == 0) || (m >= lo && m <= hi); }

}  // namespace

std::mutex& userLock() { return gUserLock; }

}  // namespace w32::ui

void w32::threadEnding() {
  if (ui::Queue* q = ui::tQueuePtr) {
    ui::tQueuePtr = nullptr;
    ui::threadGone(q);
  }
}

namespace w32::ui {

void SendRec::unref() {
  if (refs.fetch_sub(1) == 1) {
    if (from) from->unref();
    delete this;
  }
}

void Queue::refresh() {
  unsigned b = bits.load() & kQsReply;
  if (!posted.empty()) b |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  if (quit) b |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  if (!incoming.empty() || !answered.empty()) b |= QS_SENDMESSAGE;
  for (const Input& i : input)
    b |= (i.m.message >= WM_KEYFIRST && i.m.message <= WM_KEYLAST) ? QS_KEY : QS_MOUSEBUTTON;
  if (paintCount > 0) b |= QS_PAINT;
  bits.store(b);
}

Queue* currentQueue() {
  if (tQueuePtr) return tQueuePtr;
  Queue* q = new Queue;
  q->tid = GetCurrentThreadId();
  {
    LayerLock g(gUserLock);
    queues()[q->tid] = q;
  }
  tQueuePtr = q;
  (void)&tQueueHolder;  // registers its destructor for this thread
  return q;
}

Queue* queueOfThread(DWORD tid) {
  auto it = queues().find(tid);
  return it == queues().end() ? nullptr : it->second;
}

bool postTo(Queue* q, const MSG& m) {
  if (!q || !q->alive) return false;
  q->posted.push_back(m);
  q->refresh();
  return true;
}

void timersForget(HWND h, DWORD tid) {
  auto& t = timers();
  t.erase(std::remove_if(t.begin(), t.end(), [&](const Timer& x) { return h ? x.hwnd == h : x.tid == tid; }), t.end());
}

Clock::time_point nextTimer(DWORD tid) {
  Clock::time_point best = Clock::time_point::max();
  for (const Timer& t : timers())
    if (t.tid == tid) best = std::min(best, t.due);
  return best;
}

bool takeTimer(DWORD tid, HWND filter, UINT lo, UINT hi, bool remove, MSG* out) {
  if (!rangeMatches(lo, hi, WM_TIMER)) return false;
  auto now = Clock::now();
  for (Timer& t : timers()) {
    if (t.tid != tid || t.due > now || !windowMatches(filter, t.hwnd)) continue;
    *out = MSG{t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), nowTicks(), {}};
    if (remove) t.due = now + std::chrono::milliseconds(t.elapse);
    return true;
  }
  return false;
}

}  // namespace w32::ui

using namespace w32;
using namespace w32::ui;

namespace {

// Calls a window procedure (no lock held).
LRESULT callProc(WNDPROC proc, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return proc ? callForeign(proc, h, msg, wp, lp) : DefWindowProcA(h, msg, wp, lp);
}

// Handles one send waiting in the calling thread's queue; false when there is none.
bool handleOneIncoming(Queue* q) {
  SendRec* r = nullptr;
  WNDPROC proc = nullptr;
  bool alive = false;
  {
    LayerLock g(userLock());
    if (q->incoming.empty()) {
      if (q->answered.empty()) return false;
      r = q->answered.front();
      q->answered.pop_front();
      q->refresh();
    } else {
      r = q->incoming.front();
      q->incoming.pop_front();
      q->refresh();
      if (r->state == SendRec::Pending) r->state = SendRec::Running;
      Wnd* w = find(r->hwnd);
      alive = w && w->tid == q->tid;
      if (w) proc = w->proc;
    }
  }
  if (r->state == SendRec::Done && r->callback) {  // an answer to SendMessageCallback
    callForeign(r->callback, r->hwnd, r->msg, r->callbackData, r->result);
    r->unref();
    return true;
  }
  LRESULT result = 0;
  if (alive) {
    tHandling.push_back(r);
    if (r->utf8) {
      Utf8Names u;
      result = callProc(proc, r->hwnd, r->msg, r->wp, r->lp);
    } else {
      result = callProc(proc, r->hwnd, r->msg, r->wp, r->lp);
    }
    tHandling.pop_back();
  }
  Queue* back = nullptr;
  {
    LayerLock g(userLock());
    if (r->state == SendRec::Running) {
      r->result = result;
      r->state = SendRec::Done;
    }
    if (r->from) {
      if (r->callback) {
        if (r->from->alive) {
          r->ref();
          r->from->answered.push_back(r);
          r->from->refresh();
        }
      } else {
        r->from->bits.fetch_or(kQsReply);
      }
      back = r->from;
    }
  }
  if (back) wake();
  r->unref();
  return true;
}

// A thread that waits for its queue is looking at it; once it stops waiting, it looked just now.
void seenQueue(Queue* q) {
  {
    LayerLock g(userLock());
    q->lastPoll = Clock::now();
  }
  q->wantMask.store(0);
}

// Hung: the thread has not looked at its queue for 5 s and is not waiting for it now (under the
// user lock).
bool isHung(const Queue* q) {
  return q->wantMask.load() == 0 && Clock::now() - q->lastPoll > std::chrono::seconds(5);
}

// Waits for the queue to show one of the bits in mask, or for the deadline.
void waitQueue(Queue* q, unsigned mask, Clock::time_point deadline) {
  q->wantMask.store(mask | QS_SENDMESSAGE);
  Object* o = q;
  DWORD ms = INFINITE;
  if (deadline != Clock::time_point::max()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    ms = left <= 0 ? 0 : static_cast<DWORD>(left + 1);
  }
  waitFor(&o, 1, false, ms);
  seenQueue(q);
}

// Sends to a window of another thread; false on a time-out or a failure.
bool sendAcross(Queue* target, HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT flags, UINT timeout, LRESULT* result) {
  Queue* me = currentQueue();
  SendRec* r = new SendRec;
  r->hwnd = h;
  r->msg = msg;
  r->wp = wp;
  r->lp = lp;
  r->utf8 = Utf8Names::active();
  me->ref();
  r->from = me;
  {
    LayerLock g(userLock());
    if (!target->alive) {
      r->unref();
      return false;
    }
    if ((flags & SMTO_ABORTIFHUNG) && isHung(target)) {
      r->unref();
      SetLastError(ERROR_TIMEOUT);
      return false;
    }
    r->ref();  // the receiver's
    target->incoming.push_back(r);
    target->refresh();
  }
  wake();
  auto deadline = timeout == INFINITE ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(timeout);
  bool ok = false;
  for (;;) {
    {
      LayerLock g(userLock());
      me->bits.fetch_and(~kQsReply);
      if (r->state == SendRec::Done || r->state == SendRec::Failed) {
        ok = r->state == SendRec::Done;
        *result = r->result;
        break;
      }
    }
    if (handleOneIncoming(me)) continue;
    if (Clock::now() >= deadline) {
      SetLastError(ERROR_TIMEOUT);
      break;
    }
    waitQueue(me, kQsReply, deadline);
  }
  r->unref();
  return ok;
}

}  // namespace

namespace w32::ui {

LRESULT sendLocal(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  WNDPROC proc;
  {
    LayerLock g(userLock());
    Wnd* w = find(h);
    if (!w) return 0;
    proc = w->proc;
  }
  return callProc(proc, h, msg, wp, lp);
}

void threadGone(Queue* q) {
  std::vector<HWND> mine;
  std::vector<SendRec*> failed;
  {
    LayerLock g(userLock());
    q->alive = false;
    for (Wnd* w : allWindows())
      if (w->tid == q->tid) mine.push_back(w->h);
    failed.assign(q->incoming.begin(), q->incoming.end());
    q->incoming.clear();
    for (SendRec* r : q->answered) r->unref();
    q->answered.clear();
    q->posted.clear();
    q->input.clear();
    for (SendRec* r : failed) {
      r->state = SendRec::Failed;
      if (r->from) r->from->bits.fetch_or(kQsReply);
    }
    timersForget(nullptr, q->tid);
    auto& hk = hooks();
    hk.erase(std::remove_if(hk.begin(), hk.end(), [&](const Hook& x) { return x.tid == q->tid; }), hk.end());
    queues().erase(q->tid);
  }
  wake();
  for (SendRec* r : failed) r->unref();
  // The windows go without messages: their thread can no longer run their procedures.
  for (HWND h : mine) destroySilently(h);
  q->unref();
}

LRESULT callHook(int id, int code, WPARAM wp, LPARAM lp, bool* called) {
  HOOKPROC proc = nullptr;
  {
    LayerLock g(userLock());
    DWORD tid = GetCurrentThreadId();
    auto& hk = hooks();
    for (auto it = hk.rbegin(); it != hk.rend(); ++it)
      if (it->id == id && (it->tid == tid || it->tid == 0)) {
        proc = it->proc;
        break;
      }
  }
  *called = proc != nullptr;
  return proc ? callForeign(proc, code, wp, lp) : 0;
}

}  // namespace w32::ui

namespace {

// The window whose WM_PAINT comes next: the first in creation order that needs painting (so a
// parent comes before its children).  A window that was given WM_PAINT several times running
// while others wait (a text area that a fast printer keeps dirty) gives way once to the next one
// waiting after it, so that it does not keep its siblings unpainted; that one's parent (or an
// ancestor further up) comes first when it needs painting too.  Under the user lock.
constexpr int kPaintsRunning = 3;

Wnd* nextToPaint(Queue* q, HWND filter) {
  std::vector<Wnd*> all = allWindows();
  auto wanted = [&](Wnd* w) { return w->tid == q->tid && w->pending && windowMatches(filter, w->h); };
  size_t first = all.size();
  for (size_t i = 0; i < all.size() && first == all.size(); i++)
    if (wanted(all[i])) first = i;
  if (first == all.size()) return nullptr;
  if (all[first]->h != q->lastPainted || q->paintsRunning < kPaintsRunning) return all[first];
  for (size_t k = 1; k < all.size(); k++) {
    Wnd* w = all[(first + k) % all.size()];
    if (!wanted(w)) continue;
    Wnd* pick = w;
    for (Wnd* a = w->parent; a; a = a->parent)
      if (wanted(a) && a->h != q->lastPainted) pick = a;
    return pick;
  }
  return all[first];
}

// GetMessage and PeekMessage: sends first, then posted messages, input, WM_QUIT, paint and
// timers.  false when nothing is there (PeekMessage) - GetMessage waits instead.
bool peek(LPMSG out, HWND filter, UINT lo, UINT hi, UINT flags, bool wait) {
  Queue* q = currentQueue();
  bool remove = flags & PM_REMOVE;
  for (;;) {
    q->handling = 0;  // the thread is done with the input it took last
    while (handleOneIncoming(q)) {
    }
    HWND paintWnd = nullptr;
    bool ncOnly = false, raw = false;
    uint64_t rawSerial = 0;
    Clock::time_point due;
    {
      LayerLock g(userLock());
      q->lastPoll = Clock::now();
      for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
        if (!windowMatches(filter, it->hwnd) || !rangeMatches(lo, hi, it->message)) continue;
        *out = *it;
        if (remove) {
          q->posted.erase(it);
          q->refresh();
        }
        q->last = *out;
        return true;
      }
      // Input: mouse events are raw until the thread takes them (their message may change).
      for (auto it = q->input.begin(); it != q->input.end(); ++it) {
        const MSG& m = it->m;
        bool mouse = m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST;
        if (!windowMatches(filter, m.hwnd) || (!mouse && !rangeMatches(lo, hi, m.message))) continue;
        if (mouse && !rangeMatches(lo, hi, m.message) && !rangeMatches(lo, hi, WM_NCMOUSEMOVE)) continue;
        *out = m;
        if (remove || mouse) {
          rawSerial = it->serial;
          q->handling = it->serial;
          q->input.erase(it);
          q->refresh();
        }
        raw = mouse;
        if (remove || mouse) trackKeys(q, *out);
        if (!raw) {
          q->last = *out;
          return true;
        }
        break;
      }
      // A raw mouse event taken from the queue is cooked below: nothing may take its place.
      if (!raw && q->quit && rangeMatches(lo, hi, WM_QUIT)) {
        *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q->quitCode), 0, nowTicks(), {}};
        if (remove) {
          q->quit = false;
          q->refresh();
        }
        return true;
      }
      if (!raw && q->paintCount > 0 && rangeMatches(lo, hi, WM_PAINT)) {
        if (Wnd* w = nextToPaint(q, filter)) {
          paintWnd = w->h;
          ncOnly = !w->update && !w->internalPaint;
          if (remove) {
            q->paintsRunning = w->h == q->lastPainted ? q->paintsRunning + 1 : 1;
            q->lastPainted = w->h;
          }
        }
      }
      if (!raw && !paintWnd && takeTimer(q->tid, filter, lo, hi, remove, out)) {
        q->last = *out;
        return true;
      }
      due = nextTimer(q->tid);
    }
    if (raw) {
      MSG rawMsg = *out;
      if (!cookMouse(out)) continue;  // eaten by mouse activation
      if (!remove) {
        // Looked at only: it stays first in the queue, raw.
        LayerLock g(userLock());
        q->input.push_front(Queue::Input{rawMsg, rawSerial});
        q->refresh();
      }
      if (!rangeMatches(lo, hi, out->message)) continue;
      q->last = *out;
      return true;
    }
    if (paintWnd) {
      if (ncOnly) {
        // Only the frame needs drawing: do it here, it is not a message of its own.
        drawNonClient(paintWnd);
        continue;
      }
      *out = MSG{paintWnd, WM_PAINT, 0, 0, nowTicks(), {}};
      return true;
    }
    if (!wait) return false;
    waitQueue(q, QS_ALLINPUT | QS_ALLPOSTMESSAGE, due);
  }
}

}  // namespace

extern "C" {

BOOL WINAPI PeekMessageA(LPMSG msg, HWND hWnd, UINT lo, UINT hi, UINT flags) {
  if (!msg) return FALSE;
  return peek(msg, hWnd, lo, hi, flags, false);
}

BOOL WINAPI GetMessageA(LPMSG msg, HWND hWnd, UINT lo, UINT hi) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  peek(msg, hWnd, lo, hi, PM_REMOVE, true);
  return msg->message != WM_QUIT;
}

BOOL WINAPI WaitMessage(void) {
  Queue* q = currentQueue();
  Clock::time_point due;
  {
    LayerLock g(userLock());
    q->refresh();
    if (q->bits.load() & (QS_ALLINPUT | QS_ALLPOSTMESSAGE)) return TRUE;
    due = nextTimer(q->tid);
  }
  waitQueue(q, QS_ALLINPUT | QS_ALLPOSTMESSAGE, due);
  return TRUE;
}

DWORD WINAPI GetQueueStatus(UINT flags) {
  Queue* q = currentQueue();
  LayerLock g(userLock());
  q->refresh();
  unsigned b = q->bits.load();
  if (nextTimer(q->tid) <= Clock::now()) b |= QS_TIMER;
  b &= flags;
  return (b << 16) | b;
}

DWORD WINAPI MsgWaitForMultipleObjectsEx(DWORD n, const HANDLE* handles, DWORD ms, DWORD mask, DWORD flags) {
  if (n >= MAXIMUM_WAIT_OBJECTS || (n && !handles)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  Queue* q = currentQueue();
  Object* objs[MAXIMUM_WAIT_OBJECTS];
  DWORD got = 0;
  for (; got < n; got++) {
    objs[got] = fromHandle(handles[got]);
    if (!objs[got]) break;
  }
  DWORD rc = WAIT_FAILED;
  if (got == n) {
    auto deadline = ms == INFINITE ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      Clock::time_point due;
      {
        LayerLock g(userLock());
        q->refresh();
        due = (mask & QS_TIMER) ? nextTimer(q->tid) : Clock::time_point::max();
      }
      if (due <= Clock::now()) {
        rc = WAIT_OBJECT_0 + n;
        break;
      }
      Clock::time_point until = std::min(due, deadline);
      DWORD left = INFINITE;
      if (until != Clock::time_point::max()) {
        auto l = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        left = l <= 0 ? 0 : static_cast<DWORD>(l + 1);
      }
      q->wantMask.store(mask);
      objs[n] = q;
      rc = waitFor(objs, n + 1, (flags & MWMO_WAITALL) != 0, left);
      seenQueue(q);
      if (rc != WAIT_TIMEOUT || Clock::now() >= deadline) break;
    }
  }
  for (DWORD i = 0; i < got; i++) objs[i]->unref();
  return rc;
}

DWORD WINAPI MsgWaitForMultipleObjects(DWORD n, const HANDLE* handles, BOOL all, DWORD ms, DWORD mask) {
  return MsgWaitForMultipleObjectsEx(n, handles, ms, mask, all ? MWMO_WAITALL : 0);
}

BOOL WINAPI PostMessageA(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (!h) return PostThreadMessageA(GetCurrentThreadId(), msg, wp, lp);
  bool ok = false;
  {
    LayerLock g(userLock());
    if (h == HWND_BROADCAST) {
      for (Wnd* w : topLevels()) postTo(w->q, MSG{w->h, msg, wp, lp, nowTicks(), {}});
      ok = true;
    } else if (Wnd* w = find(h)) {
      ok = postTo(w->q, MSG{h, msg, wp, lp, nowTicks(), {}});
    }
  }
  if (!ok) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  wake();
  return TRUE;
}

BOOL WINAPI PostThreadMessageA(DWORD tid, UINT msg, WPARAM wp, LPARAM lp) {
  bool ok;
  {
    LayerLock g(userLock());
    ok = postTo(queueOfThread(tid), MSG{nullptr, msg, wp, lp, nowTicks(), {}});
  }
  if (!ok) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  wake();
  return TRUE;
}

void WINAPI PostQuitMessage(int code) {
  Queue* q = currentQueue();
  {
    LayerLock g(userLock());
    q->quit = true;
    q->quitCode = code;
    q->refresh();
  }
  wake();
}

LRESULT WINAPI SendMessageTimeoutA(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT flags, UINT timeout, PDWORD_PTR out) {
  if (h == HWND_BROADCAST) {
    std::vector<HWND> tops;
    {
      LayerLock g(userLock());
      for (Wnd* w : topLevels()) tops.push_back(w->h);
    }
    for (HWND t : tops) SendMessageTimeoutA(t, msg, wp, lp, flags, timeout, nullptr);
    if (out) *out = 0;
    return 1;
  }
  Queue* target = nullptr;
  WNDPROC proc = nullptr;
  {
    LayerLock g(userLock());
    Wnd* w = find(h);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    if (w->tid != GetCurrentThreadId()) {
      target = w->q;
      target->ref();
    } else {
      proc = w->proc;
    }
  }
  LRESULT r = 0;
  if (!target) {
    r = callProc(proc, h, msg, wp, lp);
    if (out) *out = static_cast<DWORD_PTR>(r);
    return 1;
  }
  bool ok = sendAcross(target, h, msg, wp, lp, flags, timeout, &r);
  target->unref();
  if (out) *out = static_cast<DWORD_PTR>(r);
  return ok ? 1 : 0;
}

BOOL WINAPI IsHungAppWindow(HWND h) {
  LayerLock g(userLock());
  Wnd* w = find(h);
  return w && w->tid != GetCurrentThreadId() && isHung(w->q) ? TRUE : FALSE;
}

void w32AgeThreadQueue(DWORD tid, DWORD ms) {
  LayerLock g(userLock());
  if (Queue* q = queueOfThread(tid)) q->lastPoll -= std::chrono::milliseconds(ms);
}

LRESULT WINAPI SendMessageA(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  DWORD_PTR r = 0;
  SendMessageTimeoutA(h, msg, wp, lp, SMTO_NORMAL, INFINITE, &r);
  return static_cast<LRESULT>(r);
}

static BOOL sendAsync(HWND h, UINT msg, WPARAM wp, LPARAM lp, SENDASYNCPROC cb, ULONG_PTR data) {
  if (h == HWND_BROADCAST) {
    std::vector<HWND> tops;
    {
      LayerLock g(userLock());
      for (Wnd* w : topLevels()) tops.push_back(w->h);
    }
    for (HWND t : tops) sendAsync(t, msg, wp, lp, cb, data);
    return TRUE;
  }
  WNDPROC proc = nullptr;
  bool local = false;
  {
    LayerLock g(userLock());
    Wnd* w = find(h);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (w->tid == GetCurrentThreadId()) {
      local = true;
      proc = w->proc;
    } else {
      SendRec* r = new SendRec;
      r->hwnd = h;
      r->msg = msg;
      r->wp = wp;
      r->lp = lp;
      r->callback = cb;
      r->callbackData = data;
      if (cb) {
        Queue* me = queueOfThread(GetCurrentThreadId());
        if (me) {
          me->ref();
          r->from = me;
        }
      }
      w->q->incoming.push_back(r);  // the queue holds the only reference
      w->q->refresh();
    }
  }
  if (local) {
    LRESULT res = callProc(proc, h, msg, wp, lp);
    if (cb) cb(h, msg, data, res);
  } else {
    wake();
  }
  return TRUE;
}

BOOL WINAPI SendNotifyMessageA(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return sendAsync(h, msg, wp, lp, nullptr, 0); }

BOOL WINAPI SendMessageCallbackA(HWND h, UINT msg, WPARAM wp, LPARAM lp, SENDASYNCPROC cb, ULONG_PTR data) {
  if (cb) currentQueue();
  return sendAsync(h, msg, wp, lp, cb, data);
}

BOOL WINAPI ReplyMessage(LRESULT result) {
  if (tHandling.empty()) return FALSE;
  SendRec* r = tHandling.back();
  Queue* back = nullptr;
  {
    LayerLock g(userLock());
    if (r->state != SendRec::Running) return FALSE;
    r->result = result;
    r->state = SendRec::Done;
    if (r->from && !r->callback) {
      r->from->bits.fetch_or(kQsReply);
      back = r->from;
    }
  }
  if (back) wake();
  return TRUE;
}

BOOL WINAPI InSendMessage(void) { return !tHandling.empty(); }

DWORD WINAPI InSendMessageEx(LPVOID) {
  if (tHandling.empty()) return ISMEX_NOSEND;
  SendRec* r = tHandling.back();
  DWORD f = r->from ? (r->callback ? ISMEX_CALLBACK : ISMEX_SEND) : ISMEX_NOTIFY;
  LayerLock g(userLock());
  if (r->state == SendRec::Done) f |= ISMEX_REPLIED;
  return f;
}

BOOL WINAPI TranslateMessage(const MSG* m);  // input.cpp

LRESULT WINAPI DispatchMessageA(const MSG* m) {
  if (!m) return 0;
  if (m->message == WM_TIMER && m->lParam) {
    // Only a timer this thread still has may call its procedure.
    bool live = false;
    {
      LayerLock g(userLock());
      for (const Timer& t : timers())
        if (t.hwnd == m->hwnd && t.id == m->wParam && reinterpret_cast<LPARAM>(t.proc) == m->lParam) live = true;
    }
    if (live) callForeign(reinterpret_cast<TIMERPROC>(m->lParam), m->hwnd, static_cast<UINT>(WM_TIMER), m->wParam, GetTickCount());
    return 0;
  }
  if (!m->hwnd || runPostedWindowPos(*m)) return 0;
  WNDPROC proc;
  {
    LayerLock g(userLock());
    Wnd* w = find(m->hwnd);
    if (!w || w->tid != GetCurrentThreadId()) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    proc = w->proc;
  }
  return callProc(proc, m->hwnd, m->message, m->wParam, m->lParam);
}

LONG WINAPI GetMessageTime(void) { return static_cast<LONG>(currentQueue()->last.time); }

DWORD WINAPI GetMessagePos(void) {
  POINT p = currentQueue()->last.pt;
  return static_cast<DWORD>(MAKELONG(p.x, p.y));
}

UINT_PTR WINAPI SetTimer(HWND h, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  currentQueue();
  if (elapse < 10) elapse = 10;  // USER_TIMER_MINIMUM
  if (elapse > 0x7FFFFFFF) elapse = 0x7FFFFFFF;
  LayerLock g(userLock());
  DWORD tid = GetCurrentThreadId();
  if (h) {
    Wnd* w = find(h);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    tid = w->tid;
  }
  auto& t = timers();
  if (!h) {
    // A thread timer gets an identifier of its own unless it names one it has.
    bool known = false;
    for (const Timer& x : t)
      if (!x.hwnd && x.id == id && id) known = true;
    if (!known) {
      static UINT_PTR next = 0x7FFE;
      do {
        id = next--;
        if (next < 0x100) next = 0x7FFE;
      } while (std::any_of(t.begin(), t.end(), [&](const Timer& x) { return !x.hwnd && x.id == id; }));
    }
  }
  auto due = Clock::now() + std::chrono::milliseconds(elapse);
  for (Timer& x : t)
    if (x.hwnd == h && x.id == id && (h || x.tid == tid)) {
      x.elapse = elapse;
      x.proc = proc;
      x.due = due;
      return h ? (id ? id : 1) : id;
    }
  t.push_back(Timer{h, id, elapse, proc, tid, due});
  return h ? (id ? id : 1) : id;
}

BOOL WINAPI KillTimer(HWND h, UINT_PTR id) {
  bool found = false;
  {
    LayerLock g(userLock());
    auto& t = timers();
    DWORD tid = GetCurrentThreadId();
    for (auto it = t.begin(); it != t.end(); ++it)
      if (it->hwnd == h && it->id == id && (h || it->tid == tid)) {
        t.erase(it);
        found = true;
        break;
      }
    // A WM_TIMER already posted for it is not delivered.
    if (found) {
      Queue* q = queueOfThread(tid);
      if (q) {
        auto& p = q->posted;
        p.erase(std::remove_if(p.begin(), p.end(),
                               [&](const MSG& m) { return m.message == WM_TIMER && m.hwnd == h && m.wParam == id; }),
                p.end());
        q->refresh();
      }
    }
  }
  if (!found) SetLastError(ERROR_INVALID_PARAMETER);
  return found;
}

HHOOK WINAPI SetWindowsHookExA(int id, HOOKPROC proc, HINSTANCE, DWORD tid) {
  if (!proc || (id != WH_CBT && id != WH_MSGFILTER && id != WH_GETMESSAGE && id != WH_CALLWNDPROC &&
                id != WH_KEYBOARD && id != WH_MOUSE)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  LayerLock g(userLock());
  HHOOK h = reinterpret_cast<HHOOK>(gNextHook += 4);
  hooks().push_back(Hook{id, proc, tid, h});
  return h;
}

BOOL WINAPI UnhookWindowsHookEx(HHOOK h) {
  LayerLock g(userLock());
  auto& hk = hooks();
  for (auto it = hk.begin(); it != hk.end(); ++it)
    if (it->h == h) {
      hk.erase(it);
      return TRUE;
    }
  return FALSE;
}

LRESULT WINAPI CallNextHookEx(HHOOK h, int code, WPARAM wp, LPARAM lp) {
  HOOKPROC next = nullptr;
  {
    LayerLock g(userLock());
    auto& hk = hooks();
    DWORD tid = GetCurrentThreadId();
    int id = 0;
    bool seen = false;
    for (auto it = hk.rbegin(); it != hk.rend(); ++it) {
      if (seen && it->id == id && (it->tid == tid || it->tid == 0)) {
        next = it->proc;
        break;
      }
      if (it->h == h) {
        seen = true;
        id = it->id;
      }
    }
  }
  return next ? next(code, wp, lp) : 0;
}

BOOL WINAPI CallMsgFilterA(LPMSG msg, int code) {
  bool called;
  LRESULT r = callHook(WH_MSGFILTER, code, 0, reinterpret_cast<LPARAM>(msg), &called);
  return called && r != 0;
}

// ---- test hooks -----------------------------------------------------------------------------

void w32FireTimers(DWORD tid) {
  LayerLock g(userLock());
  auto now = Clock::now();
  for (Timer& t : timers())
    if (!tid || t.tid == tid) t.due = now;
  wake();
}

int w32RunUntilIdle(void) {
  int n = 0;
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
    n++;
  }
  return n;
}

}  // extern "C"
