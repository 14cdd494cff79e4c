// A stand-in for the IDE in the updater's tests: it creates the IDE's four update events under its
// own process id, appends "pid|arg|arg..." to the file $ZQ_FAKE_IDE_LOG, sets the event named by
// $ZQ_FAKE_IDE_READY, and ends when it is told to terminate (or after a minute: exit code 1).
// With $ZQ_FAKE_IDE_STUBBORN set it ignores the request and only ends after the minute.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  DWORD pid = GetCurrentProcessId();
  HANDLE ev[4];
  const char* kinds[] = {"AppTerminate", "Failed", "Busy", "None"};
  for (int i = 0; i < 4; i++) {
    char name[64];
    std::snprintf(name, sizeof name, "ZqUpdate%s%lx", kinds[i], (unsigned long)pid);
    ev[i] = CreateEventA(NULL, FALSE, FALSE, name);
    if (!ev[i]) return 2;
  }
  if (const char* log = std::getenv("ZQ_FAKE_IDE_LOG")) {
    std::string line = std::to_string(pid);
    for (int i = 1; i < argc; i++) line += std::string("|") + argv[i];
    if (FILE* f = std::fopen(log, "a")) {
      std::fprintf(f, "%s\n", line.c_str());
      std::fclose(f);
    }
  }
  if (const char* ready = std::getenv("ZQ_FAKE_IDE_READY")) {
    HANDLE r = OpenEventA(EVENT_MODIFY_STATE, FALSE, ready);
    if (r) SetEvent(r);
  }
  if (std::getenv("ZQ_FAKE_IDE_STUBBORN")) {
    Sleep(60000);
    return 1;
  }
  return WaitForSingleObject(ev[0], 60000) == WAIT_OBJECT_0 ? 0 : 1;
}
