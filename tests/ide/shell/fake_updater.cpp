// A stand-in for the updater in the IDE's update-check tests, copied as ZqUpdate.exe into the
// folder the test makes the IDE's.  It appends its command line (one line) to $ZQ_FAKE_UPDATER_LOG,
// opens the IDE's four events named by the "_pid=" of its command line, and plays the steps of
// $ZQ_FAKE_UPDATER_SCRIPT (comma-separated) in order:
//   AppTerminate, Failed, Busy, None  set that event of the IDE, then wait until the test sets
//                                     the event $ZQ_FAKE_UPDATER_ACK (the IDE has woken);
//   Wait                              wait until the test sets the event $ZQ_FAKE_UPDATER_GO.
// Then it sets the event $ZQ_FAKE_UPDATER_END (from now on it says nothing) and ends with the exit
// code $ZQ_FAKE_UPDATER_EXIT (0 when not set), as the updater tells a failure from a cancel.
// Exit codes: 2 the IDE's events cannot be opened, 3 the test never answered (a minute).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const DWORD kCeiling = 60000;

HANDLE openNamed(const char* variable) {
  const char* name = std::getenv(variable);
  return name && *name ? OpenEventA(EVENT_ALL_ACCESS, FALSE, name) : nullptr;
}

bool waitFor(const char* variable) {
  HANDLE h = openNamed(variable);
  if (!h) return false;
  bool ok = WaitForSingleObject(h, kCeiling) == WAIT_OBJECT_0;
  CloseHandle(h);
  return ok;
}

}  // namespace

int main() {
  std::string line = GetCommandLineA();
  if (const char* log = std::getenv("ZQ_FAKE_UPDATER_LOG")) {
    if (FILE* f = std::fopen(log, "a")) {
      std::fprintf(f, "%s\n", line.c_str());
      std::fclose(f);
    }
  }
  size_t at = line.find("_pid=");
  if (at == std::string::npos) return 2;
  unsigned pid = 0;
  if (std::sscanf(line.c_str() + at + 5, "%x", &pid) != 1) return 2;
  const char* kinds[] = {"AppTerminate", "Failed", "Busy", "None"};
  HANDLE events[4];
  for (int i = 0; i < 4; i++) {
    char name[64];
    std::snprintf(name, sizeof name, "ZqUpdate%s%x", kinds[i], pid);
    events[i] = OpenEventA(EVENT_MODIFY_STATE, FALSE, name);
    if (!events[i]) return 2;
  }
  std::string script = std::getenv("ZQ_FAKE_UPDATER_SCRIPT") ? std::getenv("ZQ_FAKE_UPDATER_SCRIPT") : "";
  size_t from = 0;
  while (from < script.size()) {
    size_t comma = script.find(',', from);
    if (comma == std::string::npos) comma = script.size();
    std::string step = script.substr(from, comma - from);
    from = comma + 1;
    if (step == "Wait") {
      if (!waitFor("ZQ_FAKE_UPDATER_GO")) return 3;
      continue;
    }
    for (int i = 0; i < 4; i++)
      if (step == kinds[i]) {
        SetEvent(events[i]);
        if (!waitFor("ZQ_FAKE_UPDATER_ACK")) return 3;
      }
  }
  if (HANDLE end = openNamed("ZQ_FAKE_UPDATER_END")) {
    SetEvent(end);
    CloseHandle(end);
  }
  const char* code = std::getenv("ZQ_FAKE_UPDATER_EXIT");
  return code && *code ? std::atoi(code) : 0;
}
