// Callbacks written in generated code: window, dialog, timer, hook and enumeration procedures and
// thread start routines that use EBX, ESI and EDI freely, leave the direction flag set and may
// not remove their arguments.  The layer calls them so that its own code (which keeps the global
// offset table in EBX) goes on working.
#include <windows.h>
#include <w32/testhooks.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Machine code standing for a generated routine: it spoils EBX, ESI and EDI, calls target with
// its own n arguments (target is a standard-convention function the test wrote), spoils the
// registers again, sets the direction flag and returns removing its arguments (pops) or not.
class Spoiler {
 public:
  Spoiler() {
    mem_ = static_cast<BYTE*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
  }
  ~Spoiler() { VirtualFree(mem_, 0, MEM_RELEASE); }
  template <class F>
  F make(F target, int n, bool pops) {
    BYTE* start = mem_ + used_;
    BYTE* p = start;
    auto imm = [&](BYTE op, DWORD v) {
      *p++ = op;
      std::memcpy(p, &v, 4);
      p += 4;
    };
    auto spoil = [&](DWORD salt) {
      imm(0xBB, 0xDEAD0000u | salt);  // mov ebx, imm
      imm(0xBE, 0xBEEF0000u | salt);  // mov esi, imm
      imm(0xBF, 0xF00D0000u | salt);  // mov edi, imm
    };
    spoil(1);
    for (int i = 0; i < n; i++) {  // push dword [esp + 4n]: the arguments again, last first
      *p++ = 0xFF;
      *p++ = 0x74;
      *p++ = 0x24;
      *p++ = static_cast<BYTE>(4 * n);
    }
    imm(0xB8, static_cast<DWORD>(reinterpret_cast<uintptr_t>(target)));  // mov eax, target
    *p++ = 0xFF;                                                          // call eax
    *p++ = 0xD0;
    spoil(2);
    *p++ = 0xFD;  // std
    if (pops) {
      *p++ = 0xC2;  // ret 4n
      *p++ = static_cast<BYTE>(4 * n);
      *p++ = 0;
    } else {
      *p++ = 0xC3;
    }
    used_ += static_cast<size_t>(p - start + 15) & ~size_t(15);
    return reinterpret_cast<F>(start);
  }

 private:
  BYTE* mem_;
  size_t used_ = 0;
};

std::vector<std::string> gCalls;

LRESULT WINAPI windowTarget(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_USER + 1) {
    gCalls.push_back("window " + std::to_string(wp + lp));
    return static_cast<LRESULT>(wp + lp);
  }
  return DefWindowProcA(h, msg, wp, lp);
}

INT_PTR WINAPI dialogTarget(HWND, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    gCalls.push_back("dialog init " + std::to_string(lp));
    return TRUE;
  }
  if (msg == WM_USER + 1) {
    gCalls.push_back("dialog " + std::to_string(wp));
    return TRUE;
  }
  return FALSE;
}

void WINAPI timerTarget(HWND, UINT msg, UINT_PTR, DWORD) {
  if (msg == WM_TIMER) gCalls.push_back("timer");
}

BOOL WINAPI enumTarget(HWND h, LPARAM lp) {
  if (GetParent(h) == reinterpret_cast<HWND>(lp)) gCalls.push_back("child");
  return TRUE;
}

LRESULT WINAPI hookTarget(int code, WPARAM, LPARAM lp) {
  const MSG* m = reinterpret_cast<const MSG*>(lp);
  gCalls.push_back("hook " + std::to_string(code) + " " + std::to_string(m->wParam));
  return TRUE;
}

void WINAPI sentTarget(HWND, UINT msg, ULONG_PTR data, LRESULT result) {
  gCalls.push_back("answer " + std::to_string(msg - WM_USER) + " " + std::to_string(data) + " " +
                   std::to_string(result));
}

DWORD WINAPI threadTarget(void* p) { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(p)) * 2; }

void runQueue() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

// The classes and windows each case makes, gone afterwards.
struct Window {
  HWND h = nullptr;
  explicit Window(WNDPROC proc, HWND parent = nullptr) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = "ZqForeignWindow";
    UnregisterClassA(wc.lpszClassName, nullptr);
    RegisterClassA(&wc);
    h = CreateWindowExA(0, wc.lpszClassName, "", parent ? WS_CHILD : WS_OVERLAPPED, 0, 0, 50, 50, parent, nullptr,
                        nullptr, nullptr);
  }
  ~Window() {
    if (IsWindow(h)) DestroyWindow(h);
  }
};

// An empty dialog template: header, no menu, the default class, no title.
struct EmptyTemplate {
  DLGTEMPLATE t{};
  WORD menu = 0, cls = 0, title = 0;
  EmptyTemplate() {
    t.style = WS_POPUP;
    t.cx = 60;
    t.cy = 40;
  }
};

TEST(ForeignCallbacks, LayerSurvivesCallbacksThatSpoilRegisters) {
  struct Case {
    const char* name;
    std::function<void(Spoiler&, bool)> run;
    std::vector<std::string> calls;
  } cases[] = {
      {"window procedure",
       [](Spoiler& s, bool pops) {
         Window w(s.make(&windowTarget, 4, pops));
         ASSERT_NE(w.h, nullptr);
         EXPECT_EQ(SendMessageA(w.h, WM_USER + 1, 3, 4), 7);
         PostMessageA(w.h, WM_USER + 1, 10, 1);
         runQueue();
         EXPECT_EQ(CallWindowProcA(reinterpret_cast<WNDPROC>(GetWindowLongA(w.h, GWL_WNDPROC)), w.h, WM_USER + 1, 20,
                                   2),
                   22);
         EXPECT_TRUE(SetWindowTextA(w.h, "spoilt"));
         char text[16] = "";
         GetWindowTextA(w.h, text, sizeof text);
         EXPECT_STREQ(text, "spoilt");
         EXPECT_TRUE(DestroyWindow(w.h));
       },
       {"window 7", "window 11", "window 22"}},
      {"dialog procedure",
       [](Spoiler& s, bool pops) {
         EmptyTemplate t;
         HWND d = CreateDialogIndirectParamA(nullptr, &t.t, nullptr, s.make(&dialogTarget, 4, pops), 5);
         ASSERT_NE(d, nullptr);
         SendMessageA(d, WM_USER + 1, 6, 0);
         EXPECT_TRUE(DestroyWindow(d));
       },
       {"dialog init 5", "dialog 6"}},
      {"timer procedure",
       [](Spoiler& s, bool pops) {
         UINT_PTR id = SetTimer(nullptr, 0, 1, s.make(&timerTarget, 4, pops));
         ASSERT_NE(id, 0u);
         w32FireTimers(GetCurrentThreadId());
         MSG m;
         for (int i = 0; i < 100 && gCalls.empty(); i++)
           if (GetMessageA(&m, nullptr, 0, 0)) DispatchMessageA(&m);
         KillTimer(nullptr, id);
         runQueue();
       },
       {"timer"}},
      {"enumeration procedure",
       [](Spoiler& s, bool pops) {
         Window parent(&DefWindowProcA);
         HWND a = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 5, 5, parent.h, nullptr, nullptr, nullptr);
         HWND b = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 5, 5, parent.h, nullptr, nullptr, nullptr);
         ASSERT_TRUE(a && b);
         WNDENUMPROC fn = s.make(&enumTarget, 2, pops);
         EXPECT_TRUE(EnumChildWindows(parent.h, fn, reinterpret_cast<LPARAM>(parent.h)));
         EXPECT_TRUE(EnumThreadWindows(GetCurrentThreadId(), fn, 1));
         EXPECT_TRUE(EnumWindows(fn, 1));
       },
       {"child", "child"}},
      {"hook procedure",
       [](Spoiler& s, bool pops) {
         HHOOK k = SetWindowsHookExA(WH_MSGFILTER, s.make(&hookTarget, 3, pops), nullptr, GetCurrentThreadId());
         ASSERT_NE(k, nullptr);
         MSG m{};
         m.message = WM_USER + 1;
         m.wParam = 8;
         EXPECT_TRUE(CallMsgFilterA(&m, 77));
         EXPECT_TRUE(UnhookWindowsHookEx(k));
       },
       {"hook 77 8"}},
      {"answer of a send",
       [](Spoiler& s, bool pops) {
         Window w(&windowTarget);
         EXPECT_TRUE(SendMessageCallbackA(w.h, WM_USER + 1, 1, 2, s.make(&sentTarget, 4, pops), 9));
         runQueue();
       },
       {"window 3", "answer 1 9 3"}},
      {"thread start routine",
       [](Spoiler& s, bool pops) {
         HANDLE t = CreateThread(nullptr, 0, s.make(&threadTarget, 1, pops), reinterpret_cast<void*>(21), 0, nullptr);
         ASSERT_NE(t, nullptr);
         EXPECT_EQ(WaitForSingleObject(t, 10000), WAIT_OBJECT_0);
         DWORD code = 0;
         EXPECT_TRUE(GetExitCodeThread(t, &code));
         EXPECT_EQ(code, 42u);
         CloseHandle(t);
       },
       {}},
  };
  Spoiler spoiler;
  for (const Case& c : cases)
    for (bool pops : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (pops ? ", arguments removed" : ", arguments left"));
      gCalls.clear();
      c.run(spoiler, pops);
      EXPECT_EQ(gCalls, c.calls);
      // Code of the layer that copies memory still works: the direction flag is clear again.
      std::vector<char> from(4096, 'x');
      from[4095] = 'y';
      std::vector<char> to(from);
      EXPECT_EQ(to, from);
    }
}

}  // namespace
