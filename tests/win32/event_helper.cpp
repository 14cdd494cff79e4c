// A second process for the event tests: "set NAME" opens the named event and sets it (exit 2 when
// there is none), "wait NAME" opens it and waits for it (exit 0 when it came, 1 on time-out).
#include <windows.h>

#include <cstring>

int main(int argc, char** argv) {
  if (argc < 3) return 3;
  HANDLE e = OpenEventA(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, argv[2]);
  if (!e) return 2;
  if (std::strcmp(argv[1], "set") == 0) return SetEvent(e) ? 0 : 4;
  if (std::strcmp(argv[1], "wait") == 0) return WaitForSingleObject(e, 60000) == WAIT_OBJECT_0 ? 0 : 1;
  return 3;
}
