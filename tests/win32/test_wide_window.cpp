// The wide-character (W) functions of windows, dialogs, controls, strings and formatting: texts
// go in as UTF-16 and come back the same, characters outside code page 1252 and surrogate pairs
// included.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <w32/testhooks.h>
#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>

#include <cstdlib>
#include <string>

namespace {

typedef std::basic_string<WCHAR> WStr;

// UTF-8 literals of the tests as UTF-16.
WStr W(const char* utf8) {
  WCHAR buf[512];
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, buf, 512);
  return n > 0 ? WStr(buf, n - 1) : WStr();
}
std::string U(const WStr& w) {
  char buf[2048];
  int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, buf, sizeof buf, NULL, NULL);
  return n > 0 ? std::string(buf, n - 1) : std::string();
}

// The texts every round trip takes: ASCII, Latin-1, Greek, CJK, a pair beyond the BMP, empty.
const char* const kTexts[] = {"plain", "Grüße", "Ωμέγα", "更新 ファイル", "a😀b", ""};

LRESULT CALLBACK plainProc(HWND h, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(h, m, wp, lp); }

struct WideWindows : ::testing::Test {
  HWND top = NULL;
  void SetUp() override {
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = plainProc;
    wc.hInstance = GetModuleHandleW(NULL);
    WStr cls = W("WideTestΚλάση");
    wc.lpszClassName = cls.c_str();
    RegisterClassExW(&wc);
    top = CreateWindowExW(0, cls.c_str(), W("Τίτλος").c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, NULL, NULL,
                          GetModuleHandleW(NULL), NULL);
    ASSERT_NE(top, (HWND)NULL);
  }
  void TearDown() override {
    if (top) DestroyWindow(top);
    UnregisterClassW(W("WideTestΚλάση").c_str(), GetModuleHandleW(NULL));
  }
};

TEST_F(WideWindows, TheClassAndTitleKeepTheirCharacters) {
  WCHAR buf[64];
  ASSERT_GT(GetClassNameW(top, buf, 64), 0);
  EXPECT_EQ(U(buf), "WideTestΚλάση");
  EXPECT_EQ(FindWindowW(W("WideTestΚλάση").c_str(), W("Τίτλος").c_str()), top);
  GetWindowTextW(top, buf, 64);
  EXPECT_EQ(U(buf), "Τίτλος");
}

// Every text through every W path that sets a text and reads it back.
TEST_F(WideWindows, TextsRoundTripThroughEveryPath) {
  HWND edit = CreateWindowExW(0, W("EDIT").c_str(), NULL, WS_CHILD, 0, 0, 100, 20, top, (HMENU)7, NULL, NULL);
  HWND list = CreateWindowExW(0, W("SysListView32").c_str(), NULL, WS_CHILD | LVS_REPORT, 0, 30, 300, 100, top, (HMENU)8,
                              NULL, NULL);
  HWND status = CreateWindowExW(0, W("msctls_statusbar32").c_str(), NULL, WS_CHILD, 0, 0, 0, 0, top, (HMENU)9, NULL, NULL);
  ASSERT_TRUE(edit && list && status);
  LVCOLUMNW col = {};
  col.mask = LVCF_TEXT | LVCF_WIDTH;
  col.cx = 100;
  WStr first = W("Στήλη");
  col.pszText = &first[0];
  ASSERT_EQ(SendMessageW(list, LVM_INSERTCOLUMNW, 0, (LPARAM)&col), 0);
  SendMessageW(list, LVM_INSERTCOLUMNW, 1, (LPARAM)&col);
  for (const char* t : kTexts) {
    SCOPED_TRACE(t);
    WStr w = W(t);
    WCHAR buf[128];
    // Window text.
    ASSERT_TRUE(SetWindowTextW(top, w.c_str()));
    EXPECT_EQ(GetWindowTextLengthW(top), (int)w.size());
    EXPECT_EQ(GetWindowTextW(top, buf, 128), (int)w.size());
    EXPECT_EQ(U(buf), t);
    // A dialog item.
    ASSERT_TRUE(SetDlgItemTextW(top, 7, w.c_str()));
    EXPECT_EQ(GetDlgItemTextW(top, 7, buf, 128), w.size());
    EXPECT_EQ(U(buf), t);
    // A list view row: the item, then a sub-item, each read back.
    LVITEMW it = {};
    it.mask = LVIF_TEXT;
    it.iItem = 0;
    it.pszText = &w[0];
    if (w.empty()) it.pszText = buf, buf[0] = 0;
    ASSERT_EQ(SendMessageW(list, LVM_INSERTITEMW, 0, (LPARAM)&it), 0);
    it.iSubItem = 1;
    SendMessageW(list, LVM_SETITEMTEXTW, 0, (LPARAM)&it);
    for (int sub = 0; sub < 2; sub++) {
      LVITEMW get = {};
      get.iSubItem = sub;
      get.pszText = buf;
      get.cchTextMax = 128;
      EXPECT_EQ(SendMessageW(list, LVM_GETITEMTEXTW, 0, (LPARAM)&get), (LRESULT)w.size());
      EXPECT_EQ(U(buf), t);
    }
    LVITEMW whole = {};
    whole.mask = LVIF_TEXT;
    whole.pszText = buf;
    whole.cchTextMax = 128;
    ASSERT_TRUE(SendMessageW(list, LVM_GETITEMW, 0, (LPARAM)&whole));
    EXPECT_EQ(U(buf), t);
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    // A column's title.
    LVCOLUMNW c = {};
    c.mask = LVCF_TEXT;
    c.pszText = &w[0];
    if (w.empty()) c.pszText = buf, buf[0] = 0;
    ASSERT_TRUE(SendMessageW(list, LVM_SETCOLUMNW, 1, (LPARAM)&c));
    c.pszText = buf;
    c.cchTextMax = 128;
    ASSERT_TRUE(SendMessageW(list, LVM_GETCOLUMNW, 1, (LPARAM)&c));
    EXPECT_EQ(U(buf), t);
    // The status bar.
    ASSERT_TRUE(SendMessageW(status, SB_SETTEXTW, 0, (LPARAM)w.c_str()));
    EXPECT_EQ(LOWORD(SendMessageW(status, SB_GETTEXTLENGTHW, 0, 0)), w.size());
    EXPECT_EQ(LOWORD(SendMessageW(status, SB_GETTEXTW, 0, (LPARAM)buf)), w.size());
    EXPECT_EQ(U(buf), t);
  }
}

// A short buffer gets as much as fits, never half of a surrogate pair.
TEST_F(WideWindows, AShortBufferIsCutWithoutSplittingAPair) {
  struct Case {
    int size;
    const char* want;
  } cases[] = {{1, ""}, {2, "a"}, {3, "a"}, {4, "a😀"}, {5, "a😀b"}, {40, "a😀b"}};
  SetWindowTextW(top, W("a😀b").c_str());
  for (const Case& c : cases) {
    WCHAR buf[40];
    int n = GetWindowTextW(top, buf, c.size);
    EXPECT_EQ(U(WStr(buf, n)), c.want) << c.size;
    EXPECT_EQ(buf[n], 0) << c.size;
  }
}

// A W text sent to a window of another thread arrives whole.
DWORD WINAPI setFromThread(LPVOID p) {
  SetWindowTextW(static_cast<HWND>(p), W("Ωμέγα 😀").c_str());
  return 0;
}
TEST_F(WideWindows, ATextSentFromAnotherThreadKeepsItsCharacters) {
  HANDLE t = CreateThread(NULL, 0, setFromThread, top, 0, NULL);
  // The other thread's send is handled while this one waits for it to end.
  while (MsgWaitForMultipleObjects(1, &t, FALSE, 60000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) w32RunUntilIdle();
  CloseHandle(t);
  WCHAR buf[64];
  GetWindowTextW(top, buf, 64);
  EXPECT_EQ(U(buf), "Ωμέγα 😀");
}

TEST(WideResources, StringsAndDialogTemplatesKeepTheirCharacters) {
  HINSTANCE inst = GetModuleHandleW(NULL);
  struct Case {
    UINT id;
    const char* text;
  } cases[] = {{5, "Ωμέγα 更新"}, {6, "Grüße"}};
  for (const Case& c : cases) {
    WCHAR buf[64];
    EXPECT_EQ(LoadStringW(inst, c.id, buf, 64), (int)W(c.text).size());
    EXPECT_EQ(U(buf), c.text);
    const WCHAR* direct = NULL;
    int n = LoadStringW(inst, c.id, (LPWSTR)&direct, 0);
    ASSERT_NE(direct, (const WCHAR*)NULL);
    EXPECT_EQ(U(WStr(direct, n)), c.text);
    EXPECT_EQ(LoadStringW(inst, c.id, buf, 3), 2);  // cut to the buffer
  }
  WCHAR none[4] = {'x', 0};
  EXPECT_EQ(LoadStringW(inst, 99, none, 4), 0);
  EXPECT_EQ(none[0], 0);

  HWND dlg = CreateDialogParamW(inst, MAKEINTRESOURCEW(40), NULL, NULL, 0);
  ASSERT_NE(dlg, (HWND)NULL);
  WCHAR buf[64];
  GetWindowTextW(dlg, buf, 64);
  EXPECT_EQ(U(buf), "Παράθυρο");
  GetDlgItemTextW(dlg, 41, buf, 64);
  EXPECT_EQ(U(buf), "Ελληνικά");
  DestroyWindow(dlg);
  // The A functions still cut the same template's texts to code page 1252.
  HWND a = CreateDialogParamA(inst, MAKEINTRESOURCEA(40), NULL, NULL, 0);
  char abuf[64];
  GetWindowTextA(a, abuf, 64);
  EXPECT_STREQ(abuf, "????????");
  DestroyWindow(a);
}

TEST(WideFormat, WsprintfWConversions) {
  WStr greek = W("Ωμέγα");
  struct Case {
    const char* format;
    const char* want;
  } cases[] = {
      {"%s|%S", "Ωμέγα|Gr\xC3\xBC\xC3\x9F" "e"}, {"%08x %d %u", "00000abc -5 7"}, {"%c%C", "Ωü"}, {"[%-7s]", "[Ωμέγα  ]"},
      {"%.2s", "Ωμ"}, {"%ls %hs", "Ωμέγα Grüße"},
  };
  const char narrow[] = "Gr\xFC\xDF" "e";  // code page 1252
  WCHAR out[1100];
  for (const Case& c : cases) {
    WStr f = W(c.format);
    int n;
    if (std::string(c.format) == "%08x %d %u") n = wsprintfW(out, f.c_str(), 0xABC, -5, 7u);
    else if (std::string(c.format) == "%c%C") n = wsprintfW(out, f.c_str(), (unsigned)greek[0], (unsigned)(BYTE)'\xFC');
    else if (std::string(c.format) == "[%-7s]" || std::string(c.format) == "%.2s") n = wsprintfW(out, f.c_str(), greek.c_str());
    else n = wsprintfW(out, f.c_str(), greek.c_str(), narrow);
    EXPECT_EQ(U(out), c.want) << c.format;
    EXPECT_EQ(n, (int)W(c.want).size()) << c.format;
  }
  // At most 1024 characters, the NUL included.
  WStr longText(2000, 'x');
  EXPECT_EQ(wsprintfW(out, W("%s").c_str(), longText.c_str()), 1023);
  EXPECT_EQ(out[1023], 0);
}

TEST(WideFormat, FormatMessageWGivesTheSystemText) {
  for (DWORD id : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED}) {
    char a[256];
    DWORD na = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, id, 0, a, sizeof a, NULL);
    ASSERT_GT(na, 0u);
    WCHAR w[256];
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, id, 0, w, 256, NULL), na);
    EXPECT_EQ(U(w), a);
    LPWSTR alloc = NULL;
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS, NULL,
                             id, 0, (LPWSTR)&alloc, 0, NULL),
              na);
    ASSERT_NE(alloc, (LPWSTR)NULL);
    EXPECT_EQ(U(alloc), a);
    LocalFree(alloc);
    WCHAR tiny[4];
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, id, 0, tiny, 4, NULL), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  }
  WCHAR w[64];
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_IGNORE_INSERTS, W("Ωμέγα").c_str(), 0, 0, w, 64, NULL), 5u);
  EXPECT_EQ(U(w), "Ωμέγα");
}

// ShellExecuteExW hands its texts on whole (the hook sees them as UTF-8).
std::string gVerb, gFile, gParams;
HINSTANCE WINAPI recordShell(LPCSTR verb, LPCSTR file, LPCSTR params, LPCSTR dir, INT show) {
  gVerb = verb ? verb : "";
  gFile = file ? file : "";
  gParams = params ? params : "";
  return (HINSTANCE)42;
}
TEST(WideShell, ShellExecuteExWHandsItsTextsOn) {
  W32ShellExecuteHook old = w32SetShellExecuteHook(recordShell);
  SHELLEXECUTEINFOW sei = {};
  sei.cbSize = sizeof sei;
  WStr verb = W("runas"), file = W("/tmp/Ωμέγα.exe"), params = W("--_update 😀");
  sei.lpVerb = verb.c_str();
  sei.lpFile = file.c_str();
  sei.lpParameters = params.c_str();
  EXPECT_TRUE(ShellExecuteExW(&sei));
  EXPECT_EQ(sei.hInstApp, (HINSTANCE)42);
  EXPECT_EQ(gVerb, "runas");
  EXPECT_EQ(gFile, "/tmp/Ωμέγα.exe");
  EXPECT_EQ(gParams, "--_update 😀");
  sei.cbSize = 12;
  EXPECT_FALSE(ShellExecuteExW(&sei));
  w32SetShellExecuteHook(old);
}

// Messages through the W pump reach a W procedure; a W dialog ends with its result.
UINT gSeen = 0;
LRESULT CALLBACK countingProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_APP + 5) gSeen += static_cast<UINT>(wp);
  return DefWindowProcW(h, m, wp, lp);
}
INT_PTR CALLBACK endingProc(HWND h, UINT m, WPARAM, LPARAM lp) {
  if (m != WM_INITDIALOG) return FALSE;
  WCHAR buf[64];
  GetWindowTextW(h, buf, 64);
  // The caption the template holds, and the text sent to an item.
  SendDlgItemMessageW(h, 42, WM_SETTEXT, 0, lp);
  GetDlgItemTextW(h, 42, buf + 20, 40);
  EndDialog(h, U(buf) == "Παράθυρο" && U(buf + 20) == "Ωμέγα" ? 7 : 1);
  return TRUE;
}
TEST(WideMessages, ThePumpTheDialogAndTheResourcesAnswerAsTheAOnesDo) {
  HINSTANCE inst = GetModuleHandleW(NULL);
  EXPECT_EQ(inst, GetModuleHandleA(NULL));
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = countingProc;
  wc.hInstance = inst;
  wc.hIcon = LoadIconW(inst, MAKEINTRESOURCEW(50));
  wc.hCursor = LoadCursorW(NULL, MAKEINTRESOURCEW(32512));
  wc.lpszClassName = u"WideCounting";
  EXPECT_NE(wc.hIcon, (HICON)NULL);
  EXPECT_NE(wc.hCursor, (HCURSOR)NULL);
  ASSERT_NE(RegisterClassExW(&wc), 0);
  HWND h = CreateWindowExW(0, u"WideCounting", u"", WS_POPUP, 0, 0, 10, 10, NULL, NULL, inst, NULL);
  ASSERT_NE(h, (HWND)NULL);
  EXPECT_NE(LoadImageW(inst, MAKEINTRESOURCEW(50), IMAGE_ICON, 16, 16, 0), (HANDLE)NULL);
  EXPECT_EQ(LoadImageW(inst, MAKEINTRESOURCEW(51), IMAGE_ICON, 16, 16, 0), (HANDLE)NULL);
  gSeen = 0;
  for (UINT i = 1; i <= 3; i++) ASSERT_TRUE(PostMessageW(h, WM_APP + 5, i, 0));
  MSG m;
  int got = 0;
  while (PeekMessageW(&m, h, WM_APP + 5, WM_APP + 5, PM_REMOVE)) {
    EXPECT_FALSE(IsDialogMessageW(GetDesktopWindow(), &m));
    DispatchMessageW(&m);
    got++;
  }
  EXPECT_EQ(got, 3);
  EXPECT_EQ(gSeen, 6u);
  PostMessageW(h, WM_APP + 5, 10, 0);
  ASSERT_GT(GetMessageW(&m, NULL, 0, 0), 0);
  DispatchMessageW(&m);
  EXPECT_EQ(gSeen, 16u);
  SetWindowLongW(h, GWL_USERDATA, 1234);
  EXPECT_EQ(GetWindowLongW(h, GWL_USERDATA), 1234);
  EXPECT_EQ(CallWindowProcW(countingProc, h, WM_APP + 5, 4, 0), 0);
  EXPECT_EQ(gSeen, 20u);
  DestroyWindow(h);
  UnregisterClassW(u"WideCounting", inst);
  EXPECT_EQ(DialogBoxParamW(inst, MAKEINTRESOURCEW(40), NULL, endingProc, (LPARAM)W("Ωμέγα").c_str()), 7);
  EXPECT_EQ(DialogBoxParamW(inst, MAKEINTRESOURCEW(99), NULL, endingProc, 0), -1);  // no such template
}

// The current folder and the folder browser keep names beyond code page 1252.
int CALLBACK chooseGreek(HWND h, UINT m, LPARAM, LPARAM data) {
  if (m == BFFM_INITIALIZED) {
    SendMessageW(h, BFFM_SETSELECTIONW, TRUE, data);
    PostMessageW(h, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }
  return 0;
}
TEST(WideShell, FolderNamesKeepTheirCharacters) {
  char t[] = "/tmp/zqwideXXXXXX";
  std::string base = mkdtemp(t);
  WStr folder = W((base + "/Φάκελος 更新").c_str());
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), NULL));
  WCHAR saved[MAX_PATH], cur[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, saved);
  ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));
  GetCurrentDirectoryW(MAX_PATH, cur);
  EXPECT_EQ(WStr(cur), folder);
  SetCurrentDirectoryW(saved);
  WCHAR name[MAX_PATH] = {0};
  BROWSEINFOW bi = {};
  bi.pszDisplayName = name;
  bi.lpszTitle = u"Ωμέγα";
  bi.ulFlags = BIF_RETURNONLYFSDIRS;
  bi.lpfn = chooseGreek;
  bi.lParam = (LPARAM)folder.c_str();
  PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&bi);
  ASSERT_NE(pidl, (PIDLIST_ABSOLUTE)NULL);
  EXPECT_EQ(U(name), "Φάκελος 更新");
  WCHAR path[MAX_PATH];
  ASSERT_TRUE(SHGetPathFromIDListW(pidl, path));
  EXPECT_EQ(WStr(path), folder);
  CoTaskMemFree(pidl);
  RemoveDirectoryW(folder.c_str());
  RemoveDirectoryA(base.c_str());
}

}  // namespace
