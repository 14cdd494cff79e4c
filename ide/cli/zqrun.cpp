// zqrun: starts a standalone program (a PE EXE written by the build) the way the system starts
// one: the module loader maps it and binds what it imports (the run-time library among them),
// then its entry point runs.  The entry opens the results console, starts the program's query on
// the query thread and runs the console's messages on this thread until the program ends.  What
// the console shows goes to standard output as it comes, the rest at the query's end.  A console
// on the screen then stays for the user to read, and the program ends when the user closes it;
// hidden ("No TTY") or without a display (no user is there to close it), the program ends with
// its query.
//
//   zqrun PROGRAM.exe
//
// Exit code: 0; 1 when the program cannot be started; 2 when its query ended in a run-time error
// or was aborted (a program whose console the user closed ends with 0); 64 for a wrong command
// line.  CreateProcess starts a PE program through zqrun.
#include <windows.h>

#include <cstring>
#include <string>

#include "../../rtl/query/console.h"
#include "../../rtl/query/consolewnd.h"
#include "../../rtl/query/runner.h"
#include "cli_io.h"

using zqcli::writeTo;

namespace {

HANDLE gDone = NULL;
zqcli::ConsoleLog* gLog = nullptr;
DWORD gMainThread = 0;

// On the query thread, its files closed: the rest of what the console showed goes to standard
// output, and the program's message loop ends with the exit code.
void WINAPI onQueryDone(void) {
  rtlConsoleSetLogFile(INVALID_HANDLE_VALUE);
  gLog->pass(true);
  gLog->close();
  SetEvent(gDone);
  // A console on the screen stays for the user to read: the program ends when it is closed.
  // Hidden, or without a display, the program ends with its query.
  HWND frame = rtlConsoleFrame();
  if (!frame || (!IsWindowVisible(frame) && !IsIconic(frame)))
    PostThreadMessageA(gMainThread, WM_QUIT, (WPARAM)(rtlQueryFailed() ? 2 : 0), 0);
}

// On this thread, from the program's message loop: the lines the console showed meanwhile.
void CALLBACK passLines(HWND, UINT, UINT_PTR, DWORD) {
  rtlConsoleFlushLog();
  gLog->pass(false);
}

DWORD u32At(const BYTE* p) {
  DWORD v;
  std::memcpy(&v, p, 4);
  return v;
}

int fail(const std::string& what) {
  writeTo(STD_ERROR_HANDLE, "zqrun: " + what + "\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    writeTo(STD_ERROR_HANDLE, "usage: zqrun PROGRAM.exe\n");
    return 64;
  }
  HMODULE program = LoadLibraryA(argv[1]);
  if (!program) {
    DWORD error = GetLastError();
    const char* why = error == ERROR_FILE_CORRUPT     ? ": the file is damaged (its checksum does not match)"
                      : error == ERROR_BAD_EXE_FORMAT ? ": not a valid program file"
                                                      : "";
    return fail(std::string("cannot load ") + argv[1] + " [" + std::to_string(error) + "]" + why);
  }
  // The loader checked the headers and copied them to the image's start.
  const BYTE* image = (const BYTE*)program;
  DWORD pe = u32At(image + 0x3C);
  WORD characteristics;
  std::memcpy(&characteristics, image + pe + 22, 2);
  DWORD entryRva = u32At(image + pe + 24 + 16);
  if (!(characteristics & 0x0002) || (characteristics & 0x2000) || entryRva == 0)
    return fail(std::string(argv[1]) + " is not a program [193]");

  gDone = CreateEventA(NULL, TRUE, FALSE, NULL);
  RegisterQueryDoneCallback(&onQueryDone);
  // The program's message loop ends the process: the query-done callback deletes the log.
  static zqcli::ConsoleLog log;
  gLog = &log;
  HANDLE writer = log.open("zqr");
  if (writer == INVALID_HANDLE_VALUE) return fail("no log file");
  rtlConsoleSetLogFile(writer);  // the console keeps it when it opens
  gMainThread = GetCurrentThreadId();
  SetTimer(NULL, 0, 100, &passLines);

  typedef void(__cdecl * Entry)(void);
  Entry entry = (Entry)(ULONG_PTR)(image + entryRva);
  entry();
  // The entry returns only when its query did not start (its Init failed), or from a program that
  // runs no message loop of its own: then the query's end is waited for here.
  while (WaitForSingleObject(gDone, 50) != WAIT_OBJECT_0)
    if (!rtlQueryThread() && WaitForSingleObject(gDone, 0) != WAIT_OBJECT_0) {
      rtlConsoleSetLogFile(INVALID_HANDLE_VALUE);
      return fail("the program's query did not start");
    }
  for (int i = 0; i < 400 && rtlQueryThread(); i++) Sleep(5);  // it ends right after the callback
  MSG m;
  while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE))
    if (m.message == WM_QUIT) return (int)m.wParam;
  return 0;
}
