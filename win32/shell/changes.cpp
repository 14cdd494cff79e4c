// The shell's change notices.  Nothing in the layer keeps views of folders or of file types that
// would follow them, so a notice is only recorded, for tests (w32GetShellChanges).
#include <windows.h>
#include <w32/testhooks.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

std::mutex gLock;
std::vector<W32ShellChange> gChanges;

void item(CHAR (&to)[260], UINT flags, LPCVOID from) {
  to[0] = 0;
  UINT type = flags & SHCNF_TYPE;
  if (from && (type == SHCNF_PATHA || type == SHCNF_PRINTERA)) lstrcpynA(to, static_cast<LPCSTR>(from), sizeof to);
}

}  // namespace

extern "C" {

void WINAPI SHChangeNotify(LONG wEventId, UINT uFlags, LPCVOID dwItem1, LPCVOID dwItem2) {
  W32ShellChange c{};
  c.wEventId = wEventId;
  c.uFlags = uFlags;
  item(c.szItem1, uFlags, dwItem1);
  item(c.szItem2, uFlags, dwItem2);
  std::lock_guard<std::mutex> g(gLock);
  gChanges.push_back(c);
}

int w32GetShellChanges(W32ShellChange* changes, int n) {
  std::lock_guard<std::mutex> g(gLock);
  int total = static_cast<int>(gChanges.size());
  if (changes) std::copy_n(gChanges.begin(), std::max(0, std::min(n, total)), changes);
  return total;
}

}  // extern "C"
