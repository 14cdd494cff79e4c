// Run-time errors, their report, and the crash report of access violations and privileged
// instructions.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "console.h"
#include "consolewnd.h"
#include "rtl_errors.h"

namespace {

const char kRevision[] = " $Revision: 92 $";
const char kMailFormFile[] = "zqGPFbugform.html";  // in the current folder

// The report of the last error; it stays until the next one.
char reportText[256];

// The family named by the last rtlRaiseMissingFamily and the place it was raised from: the
// report names it only for the exception raised there.
char missingFamily[32];
ULONG_PTR missingFamilyAt = 0;

struct ErrorMessage {
  int code;
  const char* text;  // may hold one %d, filled with `arg`; NULL: no message of its own
  int arg;
};

const ErrorMessage kMessages[] = {
#define RTL_ERROR_MESSAGE(name, number, message, argument) {number, message, argument},
    RTL_ERRORS(RTL_ERROR_MESSAGE)
#undef RTL_ERROR_MESSAGE
};

void append(char* buf, size_t size, const char* format, int arg) {
  size_t used = std::strlen(buf);
  if (used + 1 < size) std::snprintf(buf + used, size - used, format, arg);
}

// The support mailbox of the crash form: the environment variable ZQ_SUPPORT_MAIL; empty (or
// anything that is not a plain address) means the form has no mailto action.
void supportAddress(char* out, DWORD size) {
  DWORD n = GetEnvironmentVariableA("ZQ_SUPPORT_MAIL", out, size);
  if (n == 0 || n >= size) {
    out[0] = 0;
    return;
  }
  bool at = false;
  for (const char* p = out; *p; ++p) {
    char c = *p;
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 std::strchr("._+-", c) != nullptr;
    if (c == '@' && !at)
      at = true;
    else if (!plain) {
      out[0] = 0;
      return;
    }
  }
  if (!at) out[0] = 0;
}

bool writeAll(HANDLE f, const char* text) {
  DWORD n = (DWORD)std::strlen(text), written = 0;
  return WriteFile(f, text, n, &written, nullptr) && written == n;
}

const char kFormHead1[] =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\n"
    "<HTML>\n<HEAD>\n<TITLE>Zq Runtime GPF Error Mail Form</TITLE>\n"
    "<SCRIPT LANGUAGE=\"JavaScript\">\n<!--\n"
    "function SendMail()\n{\n"
    "  var address = \"";
const char kFormHead2[] =
    "\";\n"
    "  var body = document.title + \"\\r\\n\" + document.dataForm.body.value + \"\\r\\n\\r\\n\";\n"
    "  var subject = \"[\" + document.dataForm.product.value + \"] \" + document.dataForm.subject.value;\n"
    "  document.mailForm.mailBody.value = body;\n"
    "  if (address == \"\")\n    return false;\n"
    "  document.mailForm.action = \"mailto:\" + address + \"?subject=\" + escape(subject) + \"&body=\" + "
    "escape(body);\n"
    "  return true;\n}\n"
    "// -->\n</SCRIPT>\n</HEAD>\n"
    "<BODY>\n<BLOCKQUOTE>\n<DIV ALIGN=\"CENTER\">\n"
    "<H2>[GPF] Zoquel Bug Report Form</H2>\n"
    "<TABLE>\n"
    "<FORM NAME=\"dataForm\">\n"
    "<INPUT TYPE=\"HIDDEN\" NAME=\"product\" VALUE=\"GPF ZOQUEL\">\n"
    "<TR><TD>Problem</TD></TR>\n"
    "<TR><TD><INPUT TYPE=\"TEXT\" NAME=\"subject\" SIZE=\"65\" VALUE=\"GPF\"></TD></TR>\n"
    "<TR><TD>Details</TD></TR>\n"
    "<TR><TD><TEXTAREA NAME=\"body\" COLS=\"65\" ROWS=\"25\" WRAP=\"VIRTUAL\">";
const char kFormTail[] =
    "</TEXTAREA></TD></TR>\n</FORM>\n\n"
    "<FORM NAME=\"mailForm\" METHOD=\"POST\" ENCTYPE=\"text/plain\" onSubmit=\"return SendMail()\">\n"
    "<INPUT TYPE=\"HIDDEN\" NAME=\"mailBody\" VALUE=\"\">\n"
    "<TR><TD>\n"
    "<INPUT TYPE=\"RESET\" VALUE=\"Reset\" onClick=\"document.dataForm.reset()\">\n"
    "<INPUT TYPE=\"SUBMIT\" VALUE=\"Send Message Now\">\n"
    "</TD></TR>\n"
    "</FORM>\n"
    "</TABLE>\n</DIV>\n</BLOCKQUOTE>\n</BODY>\n</HTML>\n";

}  // namespace

extern "C" {

void rtlRaise(int n) {
  ULONG_PTR where = (ULONG_PTR)__builtin_return_address(0);
  RaiseException(RTL_EXCEPTION_BASE | (DWORD)n, EXCEPTION_NONCONTINUABLE, 1, &where);
  __builtin_trap();  // a noncontinuable exception does not come back
}

void rtlRaiseMissingFamily(const char* family) {
  ULONG_PTR where = (ULONG_PTR)__builtin_return_address(0);
  std::snprintf(missingFamily, sizeof missingFamily, "%s", family ? family : "?");
  missingFamilyAt = where;
  RaiseException(RTL_EXCEPTION_BASE | RTL_ERR_UNIMPLEMENTED, EXCEPTION_NONCONTINUABLE, 1, &where);
  __builtin_trap();
}

LPCSTR WINAPI rtlErrorReportText(void) { return reportText; }

int WINAPI rtlCrashText(const EXCEPTION_POINTERS* ep, LPSTR buf, int size) {
  if (!buf || size <= 0) return 0;
  buf[0] = 0;
  const EXCEPTION_RECORD* rec = ep->ExceptionRecord;
  const CONTEXT* c = ep->ContextRecord;
  int n = std::snprintf(buf, size, "%08X", (unsigned)rec->ExceptionCode);
  auto more = [&](int k) {
    if (k > 0) n = n + k < size ? n + k : size - 1;
  };
  if (rec->ExceptionCode == EXCEPTION_ACCESS_VIOLATION) {
    const char* op = rec->NumberParameters > 0 && rec->ExceptionInformation[0] ? "write" : "read";
    unsigned target = rec->NumberParameters > 1 ? (unsigned)rec->ExceptionInformation[1] : 0;
    more(std::snprintf(buf + n, size - n,
                       "\r\nSTATUS_ACCESS_VIOLATION\r\n\r\nThe instruction at 0x%08X failed to %s memory at "
                       "0x%08X\r\n\r\n",
                       (unsigned)(ULONG_PTR)rec->ExceptionAddress, op, target));
  } else if (rec->ExceptionCode == EXCEPTION_PRIV_INSTRUCTION) {
    more(std::snprintf(buf + n, size - n,
                       "\r\nSTATUS_PRIVILEGED_INSTRUCTION\r\n\r\nPrivileged instruction at address 0x%08X\r\n",
                       (unsigned)c->Eip));
  }
  more(std::snprintf(buf + n, size - n,
                     "\r\nEAX = 0x%08X\r\nEBX = 0x%08X\r\nECX = 0x%08X\r\nEDX = 0x%08X\r\nEDI = 0x%08X\r\n"
                     "ESI = 0x%08X\r\nESP = 0x%08X\r\nEBP = 0x%08X\r\nEIP = 0x%08X\r\n",
                     (unsigned)c->Eax, (unsigned)c->Ebx, (unsigned)c->Ecx, (unsigned)c->Edx, (unsigned)c->Edi,
                     (unsigned)c->Esi, (unsigned)c->Esp, (unsigned)c->Ebp, (unsigned)c->Eip));
  return n;
}

BOOL WINAPI rtlWriteMailForm(LPCSTR path, LPCSTR crashText) {
  HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return FALSE;
  char address[256];
  supportAddress(address, sizeof address);
  char version[64];
  std::snprintf(version, sizeof version, "ZqRTL %s\n", kRevision);
  bool ok = writeAll(f, kFormHead1) && writeAll(f, address) && writeAll(f, kFormHead2) && writeAll(f, version);
  // The crash text without its carriage returns.
  for (const char* p = crashText; ok && *p;) {
    const char* cr = std::strchr(p, '\r');
    DWORD n = cr ? (DWORD)(cr - p) : (DWORD)std::strlen(p), written = 0;
    if (n) ok = WriteFile(f, p, n, &written, nullptr) && written == n;
    p += n + (cr ? 1 : 0);
  }
  ok = ok && writeAll(f, kFormTail);
  DWORD error = GetLastError();
  CloseHandle(f);
  if (!ok) SetLastError(error);
  return ok;
}

BOOL WINAPI rtlReportCrashByMail(HWND owner, LPCSTR crashText) {
  if (!rtlWriteMailForm(kMailFormFile, crashText)) {
    MessageBoxA(owner, "ERROR: Failed to create error report file", "Error", MB_OK | MB_ICONERROR | MB_TOPMOST);
    return FALSE;
  }
  rtlOpenWithShell(owner, kMailFormFile);
  return TRUE;
}

int WINAPI rtlReportException(DWORD code, EXCEPTION_POINTERS* ep) {
  const EXCEPTION_RECORD* rec = ep->ExceptionRecord;
  DWORD n;
  ULONG_PTR where;
  if (code & 0x20000000) {
    n = code & 0xFFFF;
    where = rec->NumberParameters > 0 ? rec->ExceptionInformation[0] : 0;
  } else {
    n = code;
    where = (ULONG_PTR)rec->ExceptionAddress;
  }
  if (n == RTL_ERR_USER_ABORT) {
    rtlConsolePrint("\n\nTask aborted by user request.");
    return 1;
  }
  if (!(n >= 1000 && n <= 2999) && n != EXCEPTION_INT_DIVIDE_BY_ZERO && n != EXCEPTION_INT_OVERFLOW &&
      n != EXCEPTION_STACK_OVERFLOW && n != EXCEPTION_ACCESS_VIOLATION && n != EXCEPTION_PRIV_INSTRUCTION)
    return 0;
  std::snprintf(reportText, sizeof reportText, "Exception %Xh [%d] at %xh", (unsigned)n, (int)n, (unsigned)where);
  if (n >= 1000 && n <= 2999) {
    const char* text = "\nUnspecified runtime error";
    int arg = 0;
    for (const ErrorMessage& m : kMessages)
      if (m.code == (int)n && m.text) text = m.text, arg = m.arg;
    append(reportText, sizeof reportText, text, arg);
    if (n == RTL_ERR_UNIMPLEMENTED && missingFamilyAt && where == missingFamilyAt) {
      size_t used = std::strlen(reportText);
      std::snprintf(reportText + used, sizeof reportText - used, "\nNot built yet: the %s family", missingFamily);
      missingFamilyAt = 0;
    }
  } else if (n == EXCEPTION_INT_DIVIDE_BY_ZERO) {
    append(reportText, sizeof reportText, "\nDivide by zero", 0);
  } else if (n == EXCEPTION_INT_OVERFLOW) {
    append(reportText, sizeof reportText, "\nInteger Overflow", 0);
  } else if (n == EXCEPTION_STACK_OVERFLOW) {
    // The layer re-arms the stack's guard itself when the guard is left (on Windows
    // ZqGuardedCall resets it), so the thread can overflow again later.
    append(reportText, sizeof reportText, "\nStack overflow", 0);
  } else {
    // The crash report dialog, on this thread (the console frame owns it when it is this
    // thread's); without a display nobody answers it and it is printed and cancelled.  When it
    // cannot be shown at all the text goes into a box.
    char crash[2048];
    rtlCrashText(ep, crash, sizeof crash);
    if (!rtlCrashDialog(nullptr, crash)) MessageBoxA(nullptr, crash, "Runtime Error", MB_OK | MB_ICONERROR | MB_TOPMOST);
    rtlConsoleNewLine();
    rtlConsolePrint("Task aborted.");
    return 1;
  }
  if (n == EXCEPTION_STACK_OVERFLOW)
    rtlConsolePrint(reportText);  // no box: the stack is short
  else
    MessageBoxA(GetFocus(), reportText, "Runtime error", MB_OK | MB_TOPMOST);
  rtlConsoleNewLine();
  rtlConsolePrint("Task aborted.");
  return 1;
}

// Export 371: a breakpoint trap for an attached debugger, then 1.  Without a debugger there is no
// trap (it would end the process).
ZQRTL_API LONG WINAPI QueryExceptionHandler(void) {
  if (IsDebuggerPresent()) DebugBreak();
  return 1;
}

// Export 51: the number after the colon of the revision text, 0 when it has none.
ZQRTL_API int WINAPI ZqRTLGetBuildNumber(void) {
  const char* colon = std::strchr(kRevision, ':');
  if (!colon) return 0;
  const char* p = colon + 1;
  while (*p == ' ') ++p;
  int n = 0;
  for (; *p >= '0' && *p <= '9'; ++p) n = n * 10 + (*p - '0');
  return n;
}

void WINAPIV rtlShowSupportMessage(LPCSTR format, ...) {
  char text[1100];
  va_list args;
  va_start(args, format);
  wvsprintfA(text, format, args);
  va_end(args);
  MessageBoxA(nullptr, text, "Support Debug Message", MB_OK);
}

}  // extern "C"
