// The progress indicator below the panes: a striped picture that slides while activities run,
// a plain sunken bar while none does.  Any thread starts and stops activities.
//
// The slots, the running count and the bar's state change only under the progress lock, and the
// bar is painted only under it (by the animation thread, by a stop and on WM_PAINT), so the
// idle bar is never painted over by a late picture.  The status text is decided under the lock
// and set after it is left: setting it is a send to the main thread when another thread sets it,
// and the main thread may itself be waiting for the lock.  Whoever sets it sets the newest text
// decided, so a send that arrives late cannot put back the text of an activity that has ended.  The animation thread is never suspended (it might be stopped
// inside a drawing call): it waits on an event that is set while activities run.
#include "orbint.h"

#include <string>

namespace {

LONGLONG systemNow(void) {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  ULARGE_INTEGER t;
  t.LowPart = ft.dwLowDateTime;
  t.HighPart = ft.dwHighDateTime;
  return static_cast<LONGLONG>((t.QuadPart - 116444736000000000ULL) / 10000000ULL);
}

// Under the lock.
void paintLocked(PaneFrame* f, HDC dc) {
  RECT c;
  if (!GetClientRect(f->hwndProgress, &c)) return;
  if (f->barState == 1) {
    DrawEdge(dc, &c, BDR_SUNKENOUTER, BF_RECT);
    BitBlt(dc, 1, 1, c.right - 2, c.bottom - 2, f->pictures[f->running % 2 ? 0 : 1], f->offset, 0, SRCCOPY);
  } else {
    ManAuxFillRect(dc, &c, GetSysColor(COLOR_BTNFACE));
    DrawEdge(dc, &c, BDR_SUNKENOUTER, BF_RECT);
  }
}

// Under the lock: through a device context of the calling thread's own.
void paintNow(PaneFrame* f) {
  if (HDC dc = GetDC(f->hwndProgress)) {
    paintLocked(f, dc);
    ReleaseDC(f->hwndProgress, dc);
  }
}

DWORD WINAPI animation(LPVOID param) {
  PaneFrame* f = static_cast<PaneFrame*>(param);
  CRITICAL_SECTION* lock = orbProgressLock();
  for (;;) {
    WaitForSingleObject(f->animate, INFINITE);
    EnterCriticalSection(lock);
    if (f->barState == 1) {
      f->offset = (f->offset + 2) % 32;
      paintNow(f);
      f->frames++;
    }
    LeaveCriticalSection(lock);
    Sleep(20);
  }
}

// Asks the status window's thread to show the newest text decided (kShowStatus).
const UINT kShowStatus = WM_APP + 1;

void showStatus(PaneFrame* f) {
  DWORD owner = GetWindowThreadProcessId(f->hwndProgress, nullptr);
  if (owner != GetCurrentThreadId()) {
    SendMessageA(f->hwndProgress, kShowStatus, 0, 0);
    return;
  }
  EnterCriticalSection(orbProgressLock());
  std::string text = f->statusText;
  LeaveCriticalSection(orbProgressLock());
  SetWindowTextA(f->hwndStatus, text.c_str());
}

PaneActivity* slotOf(PaneFrame* f, HANDLE activity) {
  for (PaneActivity& s : f->slots)
    if (reinterpret_cast<HANDLE>(&s) == activity && s.busy) return &s;
  return nullptr;
}

}  // namespace

LONGLONG (*orbNow)(void) = systemNow;

CRITICAL_SECTION* orbProgressLock(void) {
  static CRITICAL_SECTION* lock = [] {
    CRITICAL_SECTION* cs = new CRITICAL_SECTION;
    InitializeCriticalSection(cs);
    return cs;
  }();
  return lock;
}

bool orbProgressInit(PaneFrame* f) {
  for (int k = 0; k < 2; k++) {
    f->bitmaps[k] = LoadBitmapA(orbModule(), MAKEINTRESOURCEA(203 + k));
    f->pictures[k] = CreateCompatibleDC(nullptr);
    if (!f->bitmaps[k] || !f->pictures[k]) return false;
    SelectObject(f->pictures[k], f->bitmaps[k]);
  }
  f->barState = 2;
  f->animate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!f->animate) return false;
  f->thread = CreateThread(nullptr, 0, animation, f, 0, nullptr);
  return f->thread != nullptr;
}

void orbPaintProgress(PaneFrame* f, HDC dc) {
  EnterCriticalSection(orbProgressLock());
  paintLocked(f, dc);
  LeaveCriticalSection(orbProgressLock());
}

LRESULT CALLBACK orbProgressProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  PaneFrame* f = reinterpret_cast<PaneFrame*>(GetWindowLongA(hwnd, GWL_USERDATA));
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (f) orbPaintProgress(f, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case kShowStatus:
      if (f) showStatus(f);
      return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

extern "C" {

HANDLE WINAPI IDEMsgBarberPoleStart(LPCSTR text) {
  PaneFrame* f = orbFrame;
  if (!f) return nullptr;
  PaneActivity* slot = nullptr;
  EnterCriticalSection(orbProgressLock());
  for (PaneActivity& s : f->slots)
    if (!s.busy) {
      slot = &s;
      break;
    }
  if (slot) {
    f->running++;
    f->barState = 1;
    slot->busy = true;
    slot->text = text ? BasAllocAsciiString(text) : nullptr;
    slot->started = orbNow();
    SetEvent(f->animate);
  }
  f->statusText = text ? text : "";
  LeaveCriticalSection(orbProgressLock());
  showStatus(f);
  return reinterpret_cast<HANDLE>(slot);
}

void WINAPI IDEMsgBarberPoleStop(HANDLE activity, LPCSTR text) {
  PaneFrame* f = orbFrame;
  if (!f) return;
  std::string show = text ? text : "";
  EnterCriticalSection(orbProgressLock());
  // A handle that is not a running activity (or one already stopped) only sets the text.
  if (PaneActivity* slot = slotOf(f, activity)) {
    BasFree(slot->text);
    *slot = PaneActivity{};
    f->running--;
    PaneActivity* newest = nullptr;
    for (PaneActivity& s : f->slots)
      if (s.busy && (!newest || s.started > newest->started)) newest = &s;
    if (newest) {
      show = newest->text ? newest->text : "";
    } else {
      ResetEvent(f->animate);
      f->barState = 2;
      paintNow(f);
    }
  }
  f->statusText = show;
  LeaveCriticalSection(orbProgressLock());
  showStatus(f);
}

}  // extern "C"
