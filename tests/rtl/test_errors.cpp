// Run-time errors: raising, the report texts, the crash text and the crash report's mail form.
#include <gtest/gtest.h>
#include <zqtest.h>
#include <windows.h>
#include <w32/testhooks.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console.h"
#include "rtl_errors.h"
#include "zqguard.h"

namespace fs = std::filesystem;

// These two are declared by hand, so the C linkage, the WINAPI convention and the signature must
// stay in step with the definitions they link to.
extern "C" LONG WINAPI QueryExceptionHandler(void);
extern "C" int WINAPI ZqRTLGetBuildNumber(void);

namespace {

// One recorded message box. The strings are copies, so a test can still compare them after the
// buffers passed to the hook have been reused or freed.
struct Box {
  std::string text, caption;
  UINT type;
  HWND owner;
};
std::vector<Box> boxes;
// Stands in for the real box while the hook is set. Answering IDOK at once lets the reporting code
// carry on without a user. Both strings must be non-null, because each one initialises a
// std::string.
int boxHook(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  boxes.push_back({text, caption, type, owner});
  return IDOK;
}

// The last n rows of the console, trailing blanks removed, joined by new lines.
std::string lastRows(int n) {
  int w, h;
  rtlConsoleGetSize(&w, &h);
  std::string all;
  // With 8 rows and n = 3 this reads rows 5, 6 and 7, so n must not exceed the console height.
  for (int r = h - n; r < h; ++r) {
    char buf[1100];
    rtlConsoleReadRow(r, buf, sizeof buf);
    std::string s = buf;
    // On a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole string
    // is erased. A blank row therefore counts as empty.
    s.erase(s.find_last_not_of(' ') + 1);
    // The separator goes before each row except the first: three rows give two new lines, and a
    // text on the last row only reads "\n\nText".
    all += (r > h - n ? "\n" : "") + s;
  }
  return all;
}

std::string readFile(const fs::path& p) {
  // Binary mode keeps carriage returns as they are in the file; text mode could drop them and hide
  // what the mail form test looks for.
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Must stay a function of its own, not inlined: a test checks that the recorded address lies
// within 64 bytes after its start. The error number travels inside the pointer argument.
extern "C" __attribute__((noinline)) DWORD raiser(void* n) {
  rtlRaise((int)(INT_PTR)n);
}

// Raises n the way library code does, under a guard; the record it raised.
EXCEPTION_RECORD raiseError(int n) {
  EXCEPTION_RECORD rec{};
  // No filter is passed, and the result 1 tells that the call ended by an exception, whose record
  // is copied to rec. EXPECT is used because gtest's ASSERT macros need a function returning void.
  EXPECT_EQ(ZqGuardedCall(raiser, (void*)(INT_PTR)n, nullptr, nullptr, nullptr, &rec), 1);
  return rec;
}

class Errors : public ::testing::Test {
 protected:
  void SetUp() override {
    boxes.clear();
    w32SetMessageBoxHook(boxHook);
    // A fatal failure here makes gtest skip the test body, while TearDown still runs. The tests
    // rely on the height of 8 rows.
    ASSERT_TRUE(rtlConsoleSetup(80, 8, 8, FALSE));
  }
  void TearDown() override {
    w32SetMessageBoxHook(nullptr);
    rtlConsoleRelease();
  }
  // Reports rec as the query thread's filter does; its result.
  int report(EXCEPTION_RECORD rec) {
    // The registers are all zero, which suits the errors whose expected text shows none. Crash
    // tests build their own context instead.
    CONTEXT ctx{};
    EXCEPTION_POINTERS ep = {&rec, &ctx};
    return rtlReportException(rec.ExceptionCode, &ep);
  }
};

TEST_F(Errors, RaiseCarriesTheNumberAndTheAddressOfTheCall) {
  EXCEPTION_RECORD rec = raiseError(1000);
  // The code is 0xE0000000 with the error number in the low bits: 1000 is 0x3E8, giving
  // 0xE00003E8.
  EXPECT_EQ(rec.ExceptionCode, 0xE00003E8u);
  EXPECT_EQ(rec.ExceptionFlags & EXCEPTION_NONCONTINUABLE, (DWORD)EXCEPTION_NONCONTINUABLE);
  ASSERT_EQ(rec.NumberParameters, 1u);
  // The single parameter holds the address of the raising call, and the report prints it after
  // "at".
  ULONG_PTR at = rec.ExceptionInformation[0];
  EXPECT_GT(at, (ULONG_PTR)&raiser);
  EXPECT_LT(at, (ULONG_PTR)&raiser + 64);
}

TEST_F(Errors, RuntimeErrorMessages) {
  struct Case {
    int n;
    const char* message;
  } cases[] = {
      {1000, "\nToo many backtracks"},
      {1001, "\nType Check Error"},
      {1003, "\nUnspecified runtime error"},
      {1004, "\nNo Heap Memory"},
      {1007, "\nAttempt to execute an unimplemented feature"},
      {1008, "\nNumber of L constrained variables exceeded maximum limit of 200"},
      {1015, "\nError writing to redirection file"},
      {1017, "\nError writing to log file"},
      {2001, "\nAttempt to execute an unimplemented feature"},
      {2004, "\nFile alias error. File already open."},
      {2008, "\nUnspecified runtime error"},
      {2016, "\nInternal error: Failed to allocate pool block"},
      {2017, "\nASCII string longer than 4096 characters"},
      {2999, "\nUnspecified runtime error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    boxes.clear();
    // Without this the "Task aborted." of the previous case could satisfy the row check below.
    rtlConsoleClear();
    EXCEPTION_RECORD rec = raiseError(c.n);
    EXPECT_EQ(report(rec), 1);
    char head[64];
    // The same number appears in hexadecimal and then decimal: 1000 gives "Exception 3E8h [1000]
    // at ...".
    std::snprintf(head, sizeof head, "Exception %Xh [%d] at %xh", c.n, c.n, (unsigned)rec.ExceptionInformation[0]);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, std::string(head) + c.message);
    EXPECT_EQ(boxes[0].caption, "Runtime error");
    EXPECT_TRUE(boxes[0].type & MB_TOPMOST);
    EXPECT_EQ(rtlErrorReportText(), boxes[0].text);
    // The two rows above are blank because the error text went to the box and not to the console.
    EXPECT_EQ(lastRows(3), "\n\nTask aborted.");
  }
}

// The error box belongs to the window that has the focus, or to none when no window has it.
TEST_F(Errors, TheErrorBoxIsOwnedByTheWindowWithTheFocus) {
  HWND w = CreateWindowExA(0, "EDIT", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                           nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  SetFocus(w);
  ASSERT_EQ(GetFocus(), w);
  EXPECT_EQ(report(raiseError(1000)), 1);
  // Leaves the thread without a focus window, so the second report has no owner to find.
  SetFocus(nullptr);
  EXPECT_EQ(report(raiseError(1001)), 1);
  // Destroyed ahead of the fatal check below, which would leave the function early. The later
  // comparison uses only the handle's value, so the window need not exist any more.
  DestroyWindow(w);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].owner, w);
  EXPECT_EQ(boxes[1].owner, nullptr);
}

TEST_F(Errors, AbortPrintsItsMessageWithoutABox) {
  EXPECT_EQ(report(raiseError(RTL_ERR_USER_ABORT)), 1);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(lastRows(3), "\n\nTask aborted by user request.");
}

TEST_F(Errors, ProcessorExceptions) {
  struct Case {
    // The bracketed number is the code read as a signed 32-bit value: 0xC0000094 is 3221225620,
    // and less 4294967296 that is -1073741676.
    DWORD code;
    const char* text;
  } cases[] = {
      {0xC0000094, "Exception C0000094h [-1073741676] at 401000h\nDivide by zero"},
      {0xC0000095, "Exception C0000095h [-1073741675] at 401000h\nInteger Overflow"},
  };
  for (const Case& c : cases) {
    boxes.clear();
    EXCEPTION_RECORD rec{};
    rec.ExceptionCode = c.code;
    // These records carry no parameters, so the address in the text comes from this field, unlike
    // that of a raised error.
    rec.ExceptionAddress = (PVOID)0x401000;
    EXPECT_EQ(report(rec), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.text);
  }
}

TEST_F(Errors, StackOverflowIsPrintedNotBoxed) {
  EXCEPTION_RECORD rec{};
  rec.ExceptionCode = 0xC00000FD;
  rec.ExceptionAddress = (PVOID)0x401000;
  EXPECT_EQ(report(rec), 1);
  EXPECT_TRUE(boxes.empty());
  // The heading, the message and the closing line fill exactly the three rows read, each starting
  // on a row of its own.
  EXPECT_EQ(lastRows(3), "Exception C00000FDh [-1073741571] at 401000h\nStack overflow\nTask aborted.");
}

TEST_F(Errors, OtherExceptionsAreNotOurs) {
  // 999 and 3000 lie just outside the lowest and highest numbers in the message table, 1000 and
  // 2999. The other three are system codes for an illegal instruction, an invalid handle and a
  // breakpoint.
  const DWORD codes[] = {0xE0000000u | 999, 0xE0000000u | 3000, 0xC000001D, 0xC0000008, 0x80000003};
  for (DWORD code : codes) {
    SCOPED_TRACE(code);
    EXCEPTION_RECORD rec{};
    rec.ExceptionCode = code;
    rec.NumberParameters = 1;
    // 0 means not handled; reportingFilter turns that into a continued search for another handler.
    EXPECT_EQ(report(rec), 0);
  }
  EXPECT_TRUE(boxes.empty());
  // All eight rows are still blank, so a declined exception leaves no output behind.
  EXPECT_EQ(lastRows(8), "\n\n\n\n\n\n\n");
}

// The crash report dialog as a timer of the thread finds it from the dialog's own loop: its
// caption and text; then it is cancelled.
struct SeenDialog {
  std::string caption, text;
  int shown = 0;
} seen;
// Runs on the test's own thread when the dialog's message loop dispatches the timer, so seen needs
// no lock. Until a window with control 1005 is active it returns and waits for the next tick.
void CALLBACK readAndCancel(HWND, UINT, UINT_PTR, DWORD) {
  HWND d = GetActiveWindow();
  if (!d || !GetDlgItem(d, 1005)) return;  // not up yet
  char buf[2100];
  GetWindowTextA(d, buf, sizeof buf);
  seen.caption = buf;
  GetDlgItemTextA(d, 1005, buf, sizeof buf);
  seen.text = buf;
  seen.shown++;
  // Sends what a click on Cancel would send. Caption and text must be copied before this, since
  // the dialog may be gone afterwards.
  SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}
// Runs f with the crash dialog answered by readAndCancel.
template <class F>
auto answeringCrashDialogs(F f) {
  seen = SeenDialog();
  // A timer without a window belongs to the thread and gets its id from the system, so only the
  // returned id can stop it.
  UINT_PTR timer = SetTimer(nullptr, 0, 5, &readAndCancel);
  // The result is held so that the timer can be killed before returning; a timer left running
  // would cancel dialogs of later tests.
  auto r = f();
  KillTimer(nullptr, timer);
  return r;
}

// Each register has a value of its own, so a swapped pair shows up in the text. Eip is 0x00401234
// while the crash cases use 0x00401230 as exception address, which tells the two sources apart.
CONTEXT registers() {
  CONTEXT c{};
  c.Eax = 0x11;
  c.Ebx = 0x22;
  c.Ecx = 0x33;
  c.Edx = 0x44;
  c.Edi = 0x55;
  c.Esi = 0x66;
  c.Esp = 0x0012FF00;
  c.Ebp = 0x0012FF10;
  c.Eip = 0x00401234;
  return c;
}
// Starts with a line break, which leaves an empty line between the message and the registers.
const char kRegisters[] =
    "\r\nEAX = 0x00000011\r\nEBX = 0x00000022\r\nECX = 0x00000033\r\nEDX = 0x00000044\r\nEDI = 0x00000055\r\n"
    "ESI = 0x00000066\r\nESP = 0x0012FF00\r\nEBP = 0x0012FF10\r\nEIP = 0x00401234\r\n";

TEST_F(Errors, CrashText) {
  struct Case {
    DWORD code;
    ULONG_PTR write;
    std::string text;
  } cases[] = {
      {0xC0000005, 1,
       "C0000005\r\nSTATUS_ACCESS_VIOLATION\r\n\r\nThe instruction at 0x00401230 failed to write memory at "
       "0x00000010\r\n\r\n"},
      {0xC0000005, 0,
       "C0000005\r\nSTATUS_ACCESS_VIOLATION\r\n\r\nThe instruction at 0x00401230 failed to read memory at "
       "0x00000010\r\n\r\n"},
      {0xC0000096, 0, "C0000096\r\nSTATUS_PRIVILEGED_INSTRUCTION\r\n\r\nPrivileged instruction at address 0x00401234\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXCEPTION_RECORD rec{};
    rec.ExceptionCode = c.code;
    rec.ExceptionAddress = (PVOID)0x00401230;
    rec.NumberParameters = 2;
    // For an access violation the first parameter tells a read (0) from a write (1), and the
    // second is the memory address that was touched.
    rec.ExceptionInformation[0] = c.write;
    rec.ExceptionInformation[1] = 0x10;
    CONTEXT ctx = registers();
    EXCEPTION_POINTERS ep = {&rec, &ctx};
    char buf[2048];
    int n = rtlCrashText(&ep, buf, sizeof buf);
    EXPECT_EQ(std::string(buf), c.text + kRegisters);
    // The returned length leaves out the terminating zero, which sizeof kRegisters includes, hence
    // the - 1.
    EXPECT_EQ(n, (int)(c.text.size() + sizeof kRegisters - 1));
    // The report shows it in the crash dialog and ends the query.
    boxes.clear();
    rtlConsoleClear();
    // The dialog runs its own loop inside this call, so it has to be answered by the timer for the
    // call to return.
    EXPECT_EQ(answeringCrashDialogs([&] { return rtlReportException(c.code, &ep); }), 1);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(seen.shown, 1);
    EXPECT_EQ(seen.text, buf);
    EXPECT_EQ(seen.caption, "Runtime Error");
    EXPECT_EQ(lastRows(3), "\n\nTask aborted.");
  }
  // A short buffer is cut, never overrun.
  EXCEPTION_RECORD rec{};
  rec.ExceptionCode = 0xC0000096;
  CONTEXT ctx = registers();
  EXCEPTION_POINTERS ep = {&rec, &ctx};
  char small[12];
  // Twelve bytes hold 11 characters and the terminating zero: eight digits, CR, LF and the "S" of
  // the status name.
  EXPECT_EQ(rtlCrashText(&ep, small, sizeof small), 11);
  EXPECT_EQ(std::string(small), "C0000096\r\nS");
}

// The pointer itself is volatile, so the compiler must load it at run time and cannot reason about
// the constant address.
int* volatile badAddress = (int*)0x10;

// A real fault in guarded code, reported from the filter as the query thread does.
LONG reportingFilter(EXCEPTION_POINTERS* ep, void* out) {
  char* crash = (char*)out;
  // The size must match the buffers passed as out. The divide test passes null, which is fine
  // because only access violations write here.
  if (ep->ExceptionRecord->ExceptionCode == 0xC0000005) rtlCrashText(ep, crash, 2048);
  // A handled report ends the guarded call with the result 1; an unhandled one is left to other
  // handlers.
  return rtlReportException(ep->ExceptionRecord->ExceptionCode, ep) ? EXCEPTION_EXECUTE_HANDLER
                                                                    : EXCEPTION_CONTINUE_SEARCH;
}

TEST_F(Errors, RealFaultsAreReported) {
  char crash[2048] = "";
  EXCEPTION_RECORD rec{};
  int left = answeringCrashDialogs([&] {
    return ZqGuardedCall(
        [](void*) -> DWORD {
          *badAddress = 1;
          return 0;
        },
        nullptr, reportingFilter, crash, nullptr, &rec);
  });
  ASSERT_EQ(left, 1);
  EXPECT_EQ(seen.shown, 1);
  EXPECT_EQ(rec.ExceptionCode, 0xC0000005u);
  char expected[128];
  std::snprintf(expected, sizeof expected,
                "C0000005\r\nSTATUS_ACCESS_VIOLATION\r\n\r\nThe instruction at 0x%08X failed to write memory at "
                "0x00000010\r\n",
                (unsigned)(ULONG_PTR)rec.ExceptionAddress);
  // Only the beginning is compared, because the register values that follow differ from run to
  // run.
  EXPECT_EQ(std::string(crash).substr(0, strlen(expected)), expected);

  boxes.clear();
  // Volatile keeps the division from being worked out at compile time, so the processor really
  // faults.
  volatile int zero = 0;
  left = ZqGuardedCall([](void* z) -> DWORD { return 10 / *(volatile int*)z; }, (void*)&zero, reportingFilter,
                       nullptr, nullptr, &rec);
  ASSERT_EQ(left, 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("\nDivide by zero"), std::string::npos);
}

// A crash report with nobody to answer it (no display, nothing driving the dialog) is printed
// and cancelled instead of waiting for ever: an unattended run ends.
TEST_F(Errors, UnattendedCrashReportDoesNotWait) {
  if (std::string(w32DisplayKind()) != "headless") GTEST_SKIP() << "a display: a user answers";
  EXCEPTION_RECORD rec{};
  rec.ExceptionCode = 0xC0000096;
  rec.ExceptionAddress = (PVOID)0x00401234;
  CONTEXT ctx = registers();
  EXCEPTION_POINTERS ep = {&rec, &ctx};
  rtlConsoleClear();
  testing::internal::CaptureStderr();
  // Called without answeringCrashDialogs on purpose: its timer would drive the dialog and the
  // unattended path would not be tested.
  int r = rtlReportException(rec.ExceptionCode, &ep);
  std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(r, 1);
  EXPECT_TRUE(boxes.empty());
  EXPECT_NE(printed.find("---- Runtime Error ----\nC0000096\r\nSTATUS_PRIVILEGED_INSTRUCTION"), std::string::npos) << printed;
  EXPECT_NE(printed.find("  -> Cancel\n"), std::string::npos) << printed;
  EXPECT_EQ(lastRows(3), "\n\nTask aborted.");
}

class MailForm : public Errors {
 protected:
  // Must be declared before dir, since members are initialised in order and dir takes its path
  // from tmp.
  zqtest::TempFolder tmp{"zq_mail"};
  fs::path dir = tmp.path();
  void TearDown() override {
    // A null value removes the variable, so an address set by one test does not reach the next.
    // The base TearDown has to be called by hand because this override replaces it.
    SetEnvironmentVariableA("ZQ_SUPPORT_MAIL", nullptr);
    Errors::TearDown();
  }
};

// Has CR LF line ends, so the form test can see that the carriage returns are taken out.
const char kCrash[] = "C0000096\r\nSTATUS_PRIVILEGED_INSTRUCTION\r\n\r\nEIP = 0x00401234\r\n";

TEST_F(MailForm, HoldsTheRevisionAndTheCrashTextWithoutCarriageReturns) {
  fs::path p = dir / "form.html";
  ASSERT_TRUE(rtlWriteMailForm(p.string().c_str(), kCrash));
  std::string form = readFile(p);
  EXPECT_NE(form.find("<TITLE>Zq Runtime GPF Error Mail Form</TITLE>"), std::string::npos);
  EXPECT_NE(form.find("[GPF] Zoquel Bug Report Form"), std::string::npos);
  EXPECT_NE(form.find("VALUE=\"GPF ZOQUEL\""), std::string::npos);
  EXPECT_NE(form.find("Send Message Now"), std::string::npos);
  std::string body =
      "ZqRTL  $Revision: 92 $\nC0000096\nSTATUS_PRIVILEGED_INSTRUCTION\n\nEIP = 0x00401234\n"
      "</TEXTAREA></TD></TR>\n</FORM>\n\n";
  // Searching for the whole block at once proves the order: revision line, crash text, end of the
  // text area, with nothing in between.
  size_t at = form.find(body);
  ASSERT_NE(at, std::string::npos) << form;
  EXPECT_EQ(form[at - 1], '>');  // right behind the opening text area
  EXPECT_EQ(form.find('\r'), std::string::npos);
  EXPECT_EQ(form.substr(form.size() - 8), "</HTML>\n");
}

TEST_F(MailForm, TheSupportAddressIsASetting) {
  struct Case {
    const char* setting;
    const char* address;
  } cases[] = {
      {nullptr, "var address = \"\";"},
      {"support@example.org", "var address = \"support@example.org\";"},
      {"x\";alert(1);\"@example.org", "var address = \"\";"},  // not a plain address
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    // The null setting of the first case deletes the variable, so that case covers a missing
    // address. The quotes in the third would end the script's string early, and the form is
    // expected to hold an empty address instead.
    SetEnvironmentVariableA("ZQ_SUPPORT_MAIL", c.setting);
    fs::path p = dir / "form.html";
    ASSERT_TRUE(rtlWriteMailForm(p.string().c_str(), kCrash));
    EXPECT_NE(readFile(p).find(c.address), std::string::npos);
  }
}

std::vector<std::string> shellCalls;
// Records the verb and file in place of opening anything. ShellExecute reports success by a value
// above 32, so 42 counts as opened. Null strings are replaced because a std::string cannot be
// built from them.
HINSTANCE WINAPI recordShell(LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR, INT) {
  shellCalls.push_back(std::string(verb ? verb : "(null)") + " " + (file ? file : "(null)"));
  return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
}

// The form is written in the current folder and opened with the shell; a form that cannot be
// written is reported and not opened.
TEST_F(MailForm, ReportByMailWritesTheFormInTheCurrentFolderAndOpensIt) {
  char old[MAX_PATH];
  GetCurrentDirectoryA(sizeof old, old);
  // The form is written under a relative name, so the test moves into the temporary folder to keep
  // the file out of the caller's folder.
  ASSERT_TRUE(SetCurrentDirectoryA(dir.string().c_str()));
  shellCalls.clear();
  w32SetShellExecuteHook(reinterpret_cast<W32ShellExecuteHook>(&recordShell));
  EXPECT_TRUE(rtlReportCrashByMail(nullptr, kCrash));
  EXPECT_TRUE(fs::exists(dir / "zqGPFbugform.html"));
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(shellCalls, std::vector<std::string>{"open zqGPFbugform.html"});
  // A folder in the way: the file cannot be created.
  fs::remove(dir / "zqGPFbugform.html");
  fs::create_directory(dir / "zqGPFbugform.html");
  shellCalls.clear();
  EXPECT_FALSE(rtlReportCrashByMail(nullptr, kCrash));
  EXPECT_TRUE(shellCalls.empty());
  w32SetShellExecuteHook(nullptr);
  // Restored before the fatal check below, which could leave the function with the process still
  // inside a folder about to be removed.
  SetCurrentDirectoryA(old);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "ERROR: Failed to create error report file");
  EXPECT_EQ(boxes[0].caption, "Error");
  EXPECT_TRUE(boxes[0].type & MB_TOPMOST);
  // A missing parent folder is not created; the write just returns false.
  EXPECT_FALSE(rtlWriteMailForm((dir / "missing" / "f.html").string().c_str(), kCrash));
}

TEST_F(Errors, SmallExports) {
  EXPECT_EQ(ZqRTLGetBuildNumber(), 92);
  // Under a debugger the handler executes a breakpoint trap (here, with none to take it, an
  // exception of the process); without one it only returns 1.
  EXCEPTION_RECORD rec{};
  w32SetDebuggerPresent(1);
  // The handler's normal result is also 1, so trapped alone proves little; the breakpoint code in
  // rec shows that the trap was executed.
  DWORD trapped = ZqGuardedCall([](void*) -> DWORD { return (DWORD)QueryExceptionHandler(); }, nullptr, nullptr,
                                nullptr, nullptr, &rec);
  w32SetDebuggerPresent(-1);
  EXPECT_EQ(trapped, 1u);
  EXPECT_EQ(rec.ExceptionCode, (DWORD)EXCEPTION_BREAKPOINT);
  w32SetDebuggerPresent(0);
  EXPECT_EQ(QueryExceptionHandler(), 1);
  w32SetDebuggerPresent(-1);
  // The arguments are formatted printf style before the box is shown, so they must match the
  // format in number and type.
  rtlShowSupportMessage("class %s failed (%d)", "ZqConsole", 7);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "class ZqConsole failed (7)");
  EXPECT_EQ(boxes[0].caption, "Support Debug Message");
}

}  // namespace
