// The shell, headless: the notification area's table of icons (adding, changing, removing,
// records of every size, callbacks on the owner's thread, owners that go away) and opening
// documents and folders (through the test hook, and for real with a stand-in opener on PATH).
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <w32/testhooks.h>
#include <gtest/gtest.h>
#include <zqtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The table is the same with or without a display; these tests look at it alone.
const bool kHeadless = SetEnvironmentVariableA("DISPLAY", NULL) || true;

constexpr UINT kCallback = WM_APP + 7;

struct Seen {
  UINT msg;
  WPARAM wp;
  LPARAM lp;
  DWORD tid;
};
std::vector<Seen> gSeen;  // touched by the owner's thread only while the test waits for it

LRESULT CALLBACK ownerProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == kCallback) {
    gSeen.push_back({m, wp, lp, GetCurrentThreadId()});
    return 0;
  }
  return DefWindowProcA(h, m, wp, lp);
}

HWND makeOwner() {
  static ATOM atom = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ownerProc;
    wc.lpszClassName = "ZqTrayOwner";
    return RegisterClassA(&wc);
  }();
  (void)atom;
  return CreateWindowExA(0, "ZqTrayOwner", "owner", WS_OVERLAPPED, 0, 0, 100, 100, NULL, NULL, NULL, NULL);
}

NOTIFYICONDATAA record(HWND h, UINT id, UINT flags) {
  NOTIFYICONDATAA n;
  memset(&n, 0, sizeof n);
  n.cbSize = sizeof n;
  n.hWnd = h;
  n.uID = id;
  n.uFlags = flags;
  return n;
}

HICON iconOf(int k) { return reinterpret_cast<HICON>(static_cast<uintptr_t>(0x5000 + k)); }

class Tray : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kHeadless);
    owner = makeOwner();
    ASSERT_TRUE(owner);
  }
  void TearDown() override {
    if (IsWindow(owner)) DestroyWindow(owner);
    EXPECT_EQ(w32GetTrayIcons(NULL, 0), 0) << "an owner destroyed leaves no icon";
  }
  HWND owner = NULL;
};

// A sequence of operations on one window's icons, each with its result and what the table holds
// after it.
TEST_F(Tray, OperationsSucceedOrFailAsTheTableSays) {
  struct Step {
    DWORD op;
    UINT id;
    UINT flags;
    const char* tip;
    UINT version;
    BOOL ok;
    int count;
  } steps[] = {
      {NIM_MODIFY, 1, NIF_TIP, "x", 0, FALSE, 0},          // nothing to change yet
      {NIM_DELETE, 1, 0, nullptr, 0, FALSE, 0},
      {NIM_ADD, 1, NIF_MESSAGE | NIF_ICON | NIF_TIP, "first", 0, TRUE, 1},
      {NIM_ADD, 1, NIF_TIP, "again", 0, FALSE, 1},         // (window, id) exists
      {NIM_ADD, 2, NIF_TIP, "second", 0, TRUE, 2},
      {NIM_MODIFY, 1, NIF_TIP, "changed", 0, TRUE, 2},
      {NIM_MODIFY, 3, NIF_TIP, "none", 0, FALSE, 2},
      {NIM_SETVERSION, 1, 0, nullptr, NOTIFYICON_VERSION_4, TRUE, 2},
      {NIM_SETVERSION, 1, 0, nullptr, 9, FALSE, 2},        // no such version
      {NIM_SETVERSION, 3, 0, nullptr, NOTIFYICON_VERSION, FALSE, 2},
      {NIM_SETFOCUS, 2, 0, nullptr, 0, TRUE, 2},
      {77, 2, 0, nullptr, 0, FALSE, 2},                    // no such operation
      {NIM_DELETE, 1, 0, nullptr, 0, TRUE, 1},
      {NIM_DELETE, 1, 0, nullptr, 0, FALSE, 1},
      {NIM_ADD, 1, NIF_TIP, "back", 0, TRUE, 2},
      {NIM_DELETE, 2, 0, nullptr, 0, TRUE, 1},
      {NIM_DELETE, 1, 0, nullptr, 0, TRUE, 0},
  };
  int i = 0;
  for (const Step& s : steps) {
    NOTIFYICONDATAA n = record(owner, s.id, s.flags);
    n.uCallbackMessage = kCallback;
    n.hIcon = iconOf(s.id);
    if (s.tip) strcpy(n.szTip, s.tip);
    n.uVersion = s.version;
    EXPECT_EQ(Shell_NotifyIconA(s.op, &n), s.ok) << "step " << i;
    EXPECT_EQ(w32GetTrayIcons(NULL, 0), s.count) << "step " << i;
    if (s.ok && s.tip && s.op != NIM_DELETE) {
      W32TrayIcon t;
      ASSERT_TRUE(w32GetTrayIcon(owner, s.id, &t)) << "step " << i;
      EXPECT_STREQ(t.szTip, s.tip) << "step " << i;
    }
    i++;
  }
  // An icon needs a window.
  NOTIFYICONDATAA n = record(NULL, 1, NIF_TIP);
  EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &n));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, NULL));
}

// What a change names changes; what it does not name stays.  Strings are read only as far as
// their fields reach, terminated or not.
TEST_F(Tray, ChangesTouchOnlyTheFieldsTheyName) {
  NOTIFYICONDATAA n = record(owner, 5, NIF_MESSAGE | NIF_ICON | NIF_TIP);
  n.uCallbackMessage = kCallback;
  n.hIcon = iconOf(1);
  strcpy(n.szTip, "Query running");
  ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &n));

  // A balloon: title, text and flags kept; the rest untouched.
  n = record(owner, 5, NIF_INFO);
  strcpy(n.szInfoTitle, "Query done");
  strcpy(n.szInfo, "12 solutions");
  n.dwInfoFlags = NIIF_INFO | NIIF_NOSOUND;
  n.hIcon = iconOf(9);  // not named by the flags
  ASSERT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &n));
  W32TrayIcon t;
  ASSERT_TRUE(w32GetTrayIcon(owner, 5, &t));
  EXPECT_STREQ(t.szInfoTitle, "Query done");
  EXPECT_STREQ(t.szInfo, "12 solutions");
  EXPECT_EQ(t.dwInfoFlags, static_cast<DWORD>(NIIF_INFO | NIIF_NOSOUND));
  EXPECT_EQ(t.hIcon, iconOf(1));
  EXPECT_STREQ(t.szTip, "Query running");
  EXPECT_EQ(t.uCallbackMessage, kCallback);

  // The state changes only in the bits of the mask.
  struct StateCase {
    DWORD state, mask, expect;
  } states[] = {
      {NIS_HIDDEN, NIS_HIDDEN, NIS_HIDDEN},
      {0, NIS_SHAREDICON, NIS_HIDDEN},
      {NIS_SHAREDICON, NIS_HIDDEN | NIS_SHAREDICON, NIS_SHAREDICON},
      {0xFFFFFFFF, 0xFFFFFFFF, NIS_HIDDEN | NIS_SHAREDICON},  // unknown bits are not kept
      {0, NIS_HIDDEN, NIS_SHAREDICON},
  };
  for (const StateCase& c : states) {
    n = record(owner, 5, NIF_STATE);
    n.dwState = c.state;
    n.dwStateMask = c.mask;
    ASSERT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &n));
    ASSERT_TRUE(w32GetTrayIcon(owner, 5, &t));
    EXPECT_EQ(t.dwState, c.expect) << c.state << "/" << c.mask;
  }

  // Fields filled to the last byte without a terminator.
  n = record(owner, 5, NIF_TIP | NIF_INFO);
  memset(n.szTip, 'T', sizeof n.szTip);
  memset(n.szInfo, 'I', sizeof n.szInfo);
  memset(n.szInfoTitle, 'H', sizeof n.szInfoTitle);
  ASSERT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &n));
  ASSERT_TRUE(w32GetTrayIcon(owner, 5, &t));
  EXPECT_EQ(std::string(t.szTip), std::string(127, 'T'));
  EXPECT_EQ(std::string(t.szInfo), std::string(255, 'I'));
  EXPECT_EQ(std::string(t.szInfoTitle), std::string(63, 'H'));
}

// Records of the earlier sizes: nothing past cbSize is read.
TEST_F(Tray, OlderRecordSizesAreReadOnlyAsFarAsTheyReach) {
  static_assert(sizeof(NOTIFYICONDATAA) == 508);
  static_assert(NOTIFYICONDATAA_V1_SIZE == 88 && NOTIFYICONDATAA_V2_SIZE == 488 && NOTIFYICONDATAA_V3_SIZE == 504);
  static_assert(sizeof(SHELLEXECUTEINFOA) == 60);
  struct SizeCase {
    DWORD cbSize;
    BOOL ok;
    size_t tipLength;  // of a tip of 100 characters
    bool balloon;      // NIF_INFO honoured
    BOOL versionOk;    // NIM_SETVERSION
  } cases[] = {
      {0, FALSE, 0, false, FALSE},
      {NOTIFYICONDATAA_V1_SIZE - 1, FALSE, 0, false, FALSE},
      {NOTIFYICONDATAA_V1_SIZE, TRUE, 63, false, FALSE},
      {NOTIFYICONDATAA_V2_SIZE, TRUE, 100, true, TRUE},
      {NOTIFYICONDATAA_V3_SIZE, TRUE, 100, true, TRUE},
      {sizeof(NOTIFYICONDATAA), TRUE, 100, true, TRUE},
  };
  for (const SizeCase& c : cases) {
    // The caller's record ends at cbSize: a guard page could follow; here the bytes after it
    // are garbage that must not show.
    std::vector<unsigned char> mem(sizeof(NOTIFYICONDATAA), 0xAB);
    NOTIFYICONDATAA n = record(owner, 8, NIF_TIP | NIF_INFO);
    n.cbSize = c.cbSize;
    memset(n.szTip, 'x', 100);
    n.szTip[100] = 0;
    strcpy(n.szInfo, "balloon");
    memcpy(mem.data(), &n, std::min<size_t>(c.cbSize ? c.cbSize : 4, sizeof n));
    auto* p = reinterpret_cast<NOTIFYICONDATAA*>(mem.data());
    EXPECT_EQ(Shell_NotifyIconA(NIM_ADD, p), c.ok) << c.cbSize;
    if (!c.ok) continue;
    W32TrayIcon t;
    ASSERT_TRUE(w32GetTrayIcon(owner, 8, &t));
    EXPECT_EQ(strlen(t.szTip), c.tipLength) << c.cbSize;
    EXPECT_EQ(std::string(t.szInfo), c.balloon ? "balloon" : "") << c.cbSize;
    p->uVersion = NOTIFYICON_VERSION;
    EXPECT_EQ(Shell_NotifyIconA(NIM_SETVERSION, p), c.versionOk) << c.cbSize;
    EXPECT_TRUE(Shell_NotifyIconA(NIM_DELETE, p)) << c.cbSize;
  }
}

// The owner's own thread gets the callback message: wParam the icon, lParam the mouse message
// (version 4: lParam the message and the icon, wParam the point); version 3 adds the selection
// and the context menu.
TEST_F(Tray, MouseMessagesReachTheOwnerOnItsThread) {
  struct Case {
    UINT version;
    UINT mouse;
    std::vector<LPARAM> expect;  // the lParams, in order (their low words for version 4)
  } cases[] = {
      {0, WM_MOUSEMOVE, {WM_MOUSEMOVE}},
      {0, WM_LBUTTONDOWN, {WM_LBUTTONDOWN}},
      {0, WM_LBUTTONUP, {WM_LBUTTONUP}},
      {0, WM_RBUTTONUP, {WM_RBUTTONUP}},
      {0, WM_LBUTTONDBLCLK, {WM_LBUTTONDBLCLK}},
      {NOTIFYICON_VERSION, WM_LBUTTONUP, {WM_LBUTTONUP, NIN_SELECT}},
      {NOTIFYICON_VERSION, WM_RBUTTONUP, {WM_RBUTTONUP, WM_CONTEXTMENU}},
      {NOTIFYICON_VERSION_4, WM_RBUTTONDOWN, {WM_RBUTTONDOWN}},
  };
  // The owner lives on a thread of its own, with its own message loop.
  std::atomic<HWND> other{NULL};
  std::atomic<DWORD> otherTid{0};
  std::thread t([&] {
    HWND h = makeOwner();
    otherTid = GetCurrentThreadId();
    other = h;
    MSG m;
    while (GetMessageA(&m, NULL, 0, 0) > 0) DispatchMessageA(&m);
    DestroyWindow(h);
  });
  while (!other.load()) Sleep(1);
  HWND h = other.load();
  const UINT id = 31;
  NOTIFYICONDATAA n = record(h, id, NIF_MESSAGE);
  n.uCallbackMessage = kCallback;
  ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &n));
  for (const Case& c : cases) {
    n.uVersion = c.version;
    ASSERT_TRUE(Shell_NotifyIconA(NIM_SETVERSION, &n));
    ASSERT_TRUE(w32InjectTrayMouse(h, id, c.mouse));
    ASSERT_TRUE(w32WaitThreadIdle(otherTid, 5000));
    std::vector<Seen> seen = gSeen;
    gSeen.clear();
    ASSERT_EQ(seen.size(), c.expect.size()) << c.version << " " << c.mouse;
    for (size_t k = 0; k < seen.size(); k++) {
      EXPECT_EQ(seen[k].tid, otherTid.load());
      if (c.version == NOTIFYICON_VERSION_4) {
        EXPECT_EQ(LOWORD(seen[k].lp), c.expect[k]);
        EXPECT_EQ(HIWORD(seen[k].lp), id);
      } else {
        EXPECT_EQ(seen[k].lp, c.expect[k]) << c.version << " " << c.mouse;
        EXPECT_EQ(seen[k].wp, id);
      }
    }
  }
  // No callback without a message, nor for an icon that is not there.
  NOTIFYICONDATAA quiet = record(h, id + 1, 0);
  ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &quiet));
  EXPECT_FALSE(w32InjectTrayMouse(h, id + 1, WM_LBUTTONDOWN));
  EXPECT_FALSE(w32InjectTrayMouse(h, id + 2, WM_LBUTTONDOWN));
  PostThreadMessageA(otherTid, WM_QUIT, 0, 0);
  t.join();
  // The owner is gone with its thread, and its icons with it.
  EXPECT_FALSE(IsWindow(h));
  EXPECT_FALSE(w32GetTrayIcon(h, id, NULL));
}

TEST_F(Tray, AnOwnerDestroyedTakesItsIconsAlong) {
  HWND second = makeOwner();
  ASSERT_TRUE(second);
  for (HWND h : {owner, second})
    for (UINT id : {1u, 2u}) {
      NOTIFYICONDATAA n = record(h, id, NIF_TIP);
      strcpy(n.szTip, h == owner ? "first" : "second");
      ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &n));
    }
  ASSERT_EQ(w32GetTrayIcons(NULL, 0), 4);
  ASSERT_TRUE(DestroyWindow(second));
  W32TrayIcon list[8];
  ASSERT_EQ(w32GetTrayIcons(list, 8), 2);
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(list[i].hWnd, owner);
    EXPECT_STREQ(list[i].szTip, "first");
  }
  NOTIFYICONDATAA n = record(second, 1, NIF_TIP);
  EXPECT_FALSE(Shell_NotifyIconA(NIM_MODIFY, &n));
  EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &n));
  EXPECT_FALSE(w32InjectTrayMouse(second, 1, WM_LBUTTONDOWN));
}

// ---- ShellExecute -----------------------------------------------------------------------------

struct Call {
  std::string verb, file, params, dir;
  INT show;
  int calls = 0;
};
Call gCall;
HINSTANCE gAnswer;

HINSTANCE WINAPI recordingHook(LPCSTR verb, LPCSTR file, LPCSTR params, LPCSTR dir, INT show) {
  auto s = [](LPCSTR p) { return p ? std::string(p) : std::string("(null)"); };
  gCall = {s(verb), s(file), s(params), s(dir), show, gCall.calls + 1};
  return gAnswer;
}

TEST(ShellExecuteHook, TheHookReceivesTheCallAndAnswersIt) {
  struct Case {
    uintptr_t answer;
    bool ok;
  } answers[] = {{33, true}, {42, true}, {SE_ERR_NOASSOC, false}, {SE_ERR_FNF, false}, {0, false}};
  w32SetShellExecuteHook(recordingHook);
  for (const Case& c : answers) {
    gAnswer = reinterpret_cast<HINSTANCE>(c.answer);
    gCall = {};
    HINSTANCE r = ShellExecuteA(NULL, "open", "C:\\logs\\run.log", "-x", "C:\\logs", SW_SHOWNORMAL);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(r), c.answer);
    EXPECT_EQ(gCall.calls, 1);
    EXPECT_EQ(gCall.verb, "open");
    EXPECT_EQ(gCall.file, "C:\\logs\\run.log");
    EXPECT_EQ(gCall.params, "-x");
    EXPECT_EQ(gCall.dir, "C:\\logs");
    EXPECT_EQ(gCall.show, SW_SHOWNORMAL);

    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = "folder";
    info.nShow = SW_SHOW;
    EXPECT_EQ(ShellExecuteExA(&info), c.ok ? TRUE : FALSE);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(info.hInstApp), c.answer);
    EXPECT_EQ(info.hProcess, nullptr);  // nothing was started
    EXPECT_EQ(gCall.verb, "(null)");
    EXPECT_EQ(gCall.params, "(null)");
    EXPECT_EQ(gCall.calls, 2);
  }
  EXPECT_EQ(w32SetShellExecuteHook(NULL), &recordingHook);
  // Restored: the real thing answers (a file that is not there).
  gCall = {};
  EXPECT_EQ(reinterpret_cast<uintptr_t>(ShellExecuteA(NULL, NULL, "/no/such/file.txt", NULL, NULL, SW_SHOW)),
            static_cast<uintptr_t>(SE_ERR_PNF));
  EXPECT_EQ(gCall.calls, 0);
  SHELLEXECUTEINFOA bad{};
  bad.cbSize = sizeof bad - 4;
  bad.lpFile = "x";
  EXPECT_FALSE(ShellExecuteExA(&bad));
  EXPECT_FALSE(ShellExecuteExA(NULL));
}

// Change notices are recorded as given: the event, the flags and the items when they are paths
// (cut to their field), nothing for the other kinds of item.
TEST(ShellChanges, NoticesAreRecordedInOrder) {
  int before = w32GetShellChanges(nullptr, 0);
  std::string longPath(400, 'p');
  DWORD number = 7;
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
  SHChangeNotify(SHCNE_RENAMEITEM, SHCNF_PATHA | SHCNF_FLUSH, "/a/old.txt", "/a/new.txt");
  SHChangeNotify(SHCNE_UPDATEITEM, SHCNF_PATH, longPath.c_str(), nullptr);
  SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_DWORD, &number, nullptr);
  std::vector<W32ShellChange> all(static_cast<size_t>(before) + 4);
  ASSERT_EQ(w32GetShellChanges(all.data(), static_cast<int>(all.size())), before + 4);
  const W32ShellChange* c = all.data() + before;
  EXPECT_EQ(c[0].wEventId, SHCNE_ASSOCCHANGED);
  EXPECT_EQ(c[0].uFlags, static_cast<UINT>(SHCNF_IDLIST));
  EXPECT_STREQ(c[0].szItem1, "");
  EXPECT_EQ(c[1].wEventId, SHCNE_RENAMEITEM);
  EXPECT_EQ(c[1].uFlags, static_cast<UINT>(SHCNF_PATHA | SHCNF_FLUSH));
  EXPECT_STREQ(c[1].szItem1, "/a/old.txt");
  EXPECT_STREQ(c[1].szItem2, "/a/new.txt");
  EXPECT_EQ(std::string(c[2].szItem1), longPath.substr(0, sizeof c[2].szItem1 - 1));
  EXPECT_STREQ(c[3].szItem1, "");
  // Fewer asked for than there are: the oldest, and the count of all.
  W32ShellChange first{};
  EXPECT_EQ(w32GetShellChanges(&first, 1), before + 4);
}

// A stand-in for the desktop's opener, first on PATH: it writes its process number, its working
// folder and its arguments, one a line, to "args", and waits for "release" before it ends, so that
// the test sees it is not waited for.  The same script named "setup.exe" is a program to start.
class Opener : public testing::Test {
 protected:
  void SetUp() override {
    bin = dir / "bin";
    fs::create_directories(bin);
    std::string script = "#!/bin/sh\n"
                         "out=\"" + (dir / "args") + "\"\n"
                         "{ echo $$; pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$out.tmp\"\n"
                         "mv \"$out.tmp\" \"$out\"\n"
                         "n=0\n"
                         "while [ ! -e \"" + (dir / "release") + "\" ] && [ $n -lt 200 ]; do sleep 0.05; n=$((n+1)); done\n";
    dir.write("bin/xdg-open", script);
    fs::permissions(fs::path(bin) / "xdg-open", fs::perms::owner_all);
    dir.write("setup.exe", script);
    fs::permissions(dir.path() / "setup.exe", fs::perms::owner_all);
    dir.write("locked.exe", script);  // not executable
    char old[8192];
    DWORD n = GetEnvironmentVariableA("PATH", old, sizeof old);
    oldPath = n && n < sizeof old ? old : "";
    SetEnvironmentVariableA("PATH", (bin + ":" + oldPath).c_str());
    fs::create_directories(dir / "sub folder");
    dir.write("with space.txt", "a");
    dir.write("-starts-with-dash.txt", "b");
  }
  void TearDown() override { SetEnvironmentVariableA("PATH", oldPath.c_str()); }

  // Waits for the opener's report: its pid and arguments.
  bool waitArgs(std::vector<std::string>* lines) {
    for (int i = 0; i < 500; i++) {
      std::string s = dir.read("args");
      if (!s.empty()) {
        lines->clear();
        size_t p = 0, q;
        while ((q = s.find('\n', p)) != std::string::npos) lines->push_back(s.substr(p, q - p)), p = q + 1;
        return true;
      }
      Sleep(20);
    }
    return false;
  }
  static bool processGone(const std::string& pid) {
    for (int i = 0; i < 500; i++) {
      std::ifstream in("/proc/" + pid + "/stat");
      if (!in) return true;  // reaped (a zombie keeps its entry until then)
      Sleep(20);
    }
    return false;
  }

  zqtest::TempFolder dir{"zq_shell"};
  std::string bin, oldPath;
};

TEST_F(Opener, OpensDocumentsAndFoldersAsOneArgumentEach) {
  std::string root = dir.path().string();
  struct Case {
    const char* verb;
    std::string file;
    const char* directory;
    std::string expect;  // the opener's one argument
  } cases[] = {
      {NULL, root + "/with space.txt", NULL, root + "/with space.txt"},
      {"open", "with space.txt", root.c_str(), root + "/with space.txt"},
      {"OPEN", "-starts-with-dash.txt", root.c_str(), root + "/-starts-with-dash.txt"},
      {"", root + "\\sub folder\\", NULL, root + "/sub folder"},
      {"explore", "sub folder", root.c_str(), root + "/sub folder"},
  };
  for (const Case& c : cases) {
    fs::remove(dir / "args");
    fs::remove(dir / "release");
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = c.verb;
    info.lpFile = c.file.c_str();
    info.lpParameters = "--should-not-pass";
    info.lpDirectory = c.directory;
    info.nShow = SW_SHOWNORMAL;
    ASSERT_TRUE(ShellExecuteExA(&info)) << c.file;
    EXPECT_GT(reinterpret_cast<uintptr_t>(info.hInstApp), 32u);
    ASSERT_NE(info.hProcess, nullptr);
    std::vector<std::string> lines;
    ASSERT_TRUE(waitArgs(&lines)) << c.file;
    // Returned while the opener still runs.
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    ASSERT_EQ(lines.size(), 3u) << c.file;
    EXPECT_EQ(lines[2], c.expect);
    dir.write("release", "");
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = 1;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, 0u);
    CloseHandle(info.hProcess);
  }
  // Without a process handle nothing waits either, and the opener's end is collected.
  fs::remove(dir / "args");
  fs::remove(dir / "release");
  HINSTANCE r = ShellExecuteA(NULL, "open", (root + "/with space.txt").c_str(), NULL, NULL, SW_SHOW);
  EXPECT_GT(reinterpret_cast<uintptr_t>(r), 32u);
  std::vector<std::string> lines;
  ASSERT_TRUE(waitArgs(&lines));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(std::ifstream("/proc/" + lines[0] + "/stat").good()) << "still running: it waits for release";
  dir.write("release", "");
  EXPECT_TRUE(processGone(lines[0])) << "the opener was left a zombie";
}

TEST_F(Opener, FailuresComeBackAsTheirCodes) {
  std::string root = dir.path().string();
  struct Case {
    const char* verb;
    std::string file;
    bool noOpener;
    uintptr_t result;
    DWORD error;
  } cases[] = {
      {NULL, root + "/missing.txt", false, SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
      {"open", root + "/no folder/missing.txt", false, SE_ERR_PNF, ERROR_PATH_NOT_FOUND},
      {"open", "", false, SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
      {"print", root + "/with space.txt", false, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
      {"explore", root + "/with space.txt", false, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
      {"runas", root + "/with space.txt", false, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
      {"runas", root + "/sub folder", false, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
      {"print", root + "/setup.exe", false, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
      {"open", root + "/locked.exe", false, SE_ERR_ACCESSDENIED, ERROR_ACCESS_DENIED},
      {"runas", root + "/missing.exe", false, SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
      {"open", root + "/with space.txt", true, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
      {NULL, root + "/sub folder", true, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
  };
  char cwd[MAX_PATH];
  ASSERT_TRUE(GetCurrentDirectoryA(sizeof cwd, cwd));
  for (const Case& c : cases) {
    // No opener: PATH names only a folder without one (and the current folder, which holds
    // one, is never searched).
    std::string path = c.noOpener ? root + ":" + root + "/sub folder" : bin + ":" + oldPath;
    SetEnvironmentVariableA("PATH", path.c_str());
    SetCurrentDirectoryA(bin.c_str());
    SetLastError(0);
    HINSTANCE r = ShellExecuteA(NULL, c.verb, c.file.c_str(), NULL, NULL, SW_SHOW);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(r), c.result) << (c.verb ? c.verb : "") << " " << c.file;
    EXPECT_EQ(GetLastError(), c.error) << (c.verb ? c.verb : "") << " " << c.file;
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = c.verb;
    info.lpFile = c.file.c_str();
    EXPECT_FALSE(ShellExecuteExA(&info));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(info.hInstApp), c.result);
    EXPECT_EQ(info.hProcess, nullptr);
  }
  SetCurrentDirectoryA(cwd);
  EXPECT_TRUE(dir.read("args").empty()) << "no failure may start the opener";
}

// A program starts with the parameters as its command line, in the folder given, for "open" and
// for "runas" alike (there is no administrator to become: it runs with the caller's rights).
TEST_F(Opener, ProgramsStartWithTheirParameters) {
  std::string root = dir.path().string();
  struct Case {
    const char* verb;
    std::string file;
    const char* params;
    std::string directory;
    std::vector<std::string> expect;  // working folder, then the arguments
  } cases[] = {
      {NULL, root + "/setup.exe", "--_update \"a b\" c", root + "/sub folder", {root + "/sub folder", "--_update", "a b", "c"}},
      {"runas", root + "/SETUP.EXE", "/S", "", {"", "/S"}},
      {"open", root + "\\setup.exe", "", root, {root}},
      {"runas", "setup.exe", "-x \"quoted \\\"inner\\\"\"", root, {root, "-x", "quoted \"inner\""}},
  };
  char cwd[MAX_PATH];
  ASSERT_TRUE(GetCurrentDirectoryA(sizeof cwd, cwd));
  for (Case& c : cases) {
    if (c.expect[0].empty()) c.expect[0] = cwd;
    fs::remove(dir / "args");
    fs::remove(dir / "release");
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = c.verb;
    info.lpFile = c.file.c_str();
    info.lpParameters = c.params;
    info.lpDirectory = c.directory.empty() ? NULL : c.directory.c_str();
    info.nShow = SW_HIDE;
    ASSERT_TRUE(ShellExecuteExA(&info)) << c.file << " " << GetLastError();
    ASSERT_NE(info.hProcess, nullptr);
    std::vector<std::string> lines;
    ASSERT_TRUE(waitArgs(&lines)) << c.file;
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), c.expect) << c.file;
    dir.write("release", "");
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(info.hProcess);
  }
  // A folder to start in that is not there.
  fs::remove(dir / "args");
  HINSTANCE r = ShellExecuteA(NULL, NULL, (root + "/setup.exe").c_str(), NULL, (root + "/gone").c_str(), SW_SHOW);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(r), static_cast<uintptr_t>(SE_ERR_PNF));
  EXPECT_TRUE(dir.read("args").empty());
}

}  // namespace
