// The updater's windows: the progress window's lines, the main window's list of needed files,
// the first stage's Update and Close, and the list generator's window.  The stages run in a
// thread of this process, their windows on the headless screen; the tests read the windows back
// through their controls and press their buttons as a user would.
#include <gtest/gtest.h>

#include "update_fixture.h"

#include <commctrl.h>
#include <psapi.h>
#include <w32/testhooks.h>

#include <set>

namespace {

const WCHAR kClass[] = u"ZQUPDATE";

WString itemText(HWND list, int row, int sub) {
  WCHAR buf[300];
  LVITEMW it = {};
  it.iSubItem = sub;
  it.pszText = buf;
  it.cchTextMax = 300;
  int n = static_cast<int>(SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&it)));
  return WString(buf, n > 0 ? n : 0);
}

int itemImage(HWND list, int row) {
  LVITEMW it = {};
  it.mask = LVIF_IMAGE;
  it.iItem = row;
  SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  return it.iImage;
}

bool itemChecked(HWND list, int row) {
  UINT st = static_cast<UINT>(SendMessageW(list, LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK));
  return (st & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
}

HWND childOfClass(HWND parent, const char* cls) { return FindWindowExA(parent, NULL, cls, NULL); }

// The colour a row of a shown list is painted in, at the right end of its last column (which
// the tests leave without text there).
DWORD rowBackground(HWND list, int row) {
  w32RunUntilIdle();
  RECT r = {};
  r.left = LVIR_BOUNDS;
  SendMessageW(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r));
  int cx = 0, cy = 0;
  w32CaptureWindow(list, TRUE, NULL, &cx, &cy);
  std::vector<DWORD> px(static_cast<size_t>(cx) * cy);
  if (!w32CaptureWindow(list, TRUE, px.data(), &cx, &cy)) return 0xFFFFFFFF;
  int x = r.right - 12, y = (r.top + r.bottom) / 2;
  if (x < 0 || x >= cx || y < 0 || y >= cy) return 0xFFFFFFFF;
  return px[static_cast<size_t>(y) * cx + x] & 0xFFFFFF;
}

std::string screenshot(const std::string& name) {
  CreateDirectoryA(ZQ_SCREENSHOTS, NULL);
  return std::string(ZQ_SCREENSHOTS) + "/" + name;
}

TEST(ProgressWindow, LinesKeepTheirTextsAndShowTheirMarks) {
  HWND main = updateCreateMainWindow(false);
  ASSERT_NE(main, (HWND)NULL);
  EXPECT_EQ(updateProgressLine(NULL, 153, kMarkBusy, -1), -1);  // no window, no line
  HWND progress = updateProgressOpen(main, 0, 0, false);
  ASSERT_NE(progress, (HWND)NULL);
  HWND list = GetDlgItem(progress, 1231);
  // Each step: the call, then the row it names as the list shows it.
  struct Step {
    UINT textId;
    int mark;
    int row;  // < 0: a new line
    int wantRow;
    const char* wantText;
    int wantImage;
  } steps[] = {
      {153, kMarkBusy, -1, 0, "Verifying necessary disk space...", 0},
      {0, kMarkDone, 0, 0, "Verifying necessary disk space...", 2},  // the mark changes, the text stays
      {148, kMarkBusy, -1, 1, "Waiting for the calling application to terminate...", 0},
      {0, kMarkFailed, 1, 1, "Waiting for the calling application to terminate...", 1},
      {0, kMarkDone, -1, 2, "", 2},  // a new line without a text
      {150, 0, -1, 3, "Update errors encounterred", -1},  // not a mark: no image
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.wantText);
    EXPECT_EQ(updateProgressLine(progress, s.textId, s.mark, s.row), s.wantRow);
    EXPECT_EQ(U(itemText(list, s.wantRow, 0)), s.wantText);
    int image = itemImage(list, s.wantRow);
    if (s.wantImage < 0) EXPECT_LT(image, 0);
    else EXPECT_EQ(image, s.wantImage);
  }
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 4);
  updateProgressStatus(progress, u"C:\\Zoquel\\bin\\ZqRTL.dll");
  HWND status = childOfClass(progress, "msctls_statusbar32");
  ASSERT_NE(status, (HWND)NULL);
  WCHAR buf[100];
  SendMessageW(status, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(buf));
  EXPECT_EQ(U(buf), "C:\\Zoquel\\bin\\ZqRTL.dll");
  // The close box goes while the worker runs.
  updateProgressCloseBox(progress, false);
  EXPECT_TRUE(GetClassLongA(progress, GCL_STYLE) & CS_NOCLOSE);
  updateProgressCloseBox(progress, true);
  EXPECT_FALSE(GetClassLongA(progress, GCL_STYLE) & CS_NOCLOSE);
  // At the main window's place when no place is given.
  RECT pr, mr;
  GetWindowRect(progress, &pr);
  GetWindowRect(main, &mr);
  EXPECT_EQ(pr.left, mr.left);
  EXPECT_EQ(pr.top, mr.top);
  w32RunUntilIdle();
  EXPECT_TRUE(w32CaptureWindowPng(progress, FALSE, screenshot("zqupdate_progress.png").c_str()));
  DestroyWindow(progress);
  // A place given is kept.
  progress = updateProgressOpen(main, 40, 50, true);
  GetWindowRect(progress, &pr);
  EXPECT_EQ(pr.left, 40);
  EXPECT_EQ(pr.top, 50);
  EXPECT_FALSE(IsWindowVisible(progress));  // silent
  DestroyWindow(progress);
  DestroyWindow(main);
}

// The list read against an installation: one file up to date, one changed, one missing (in a
// folder of its own, with a comment).
TEST(MainWindow, TheListShowsTheNeededFilesCheckedWithTheirSizes) {
  TempDir dir;
  writeFile(dir / "bin/same.txt", "same");
  writeFile(dir / "bin/changed.txt", "old");
  auto crc = [](const std::string& d) {
    char b[16];
    std::snprintf(b, sizeof b, "%08x", (unsigned)updateCrcUpdate(d.data(), d.size(), kUpdCrcStart));
    return std::string(b);
  };
  std::string list = crc("same") + " 4 0 \"bin\\same.txt\"\n" + crc("new text") + " 8 0 \"bin\\changed.txt\"\n" + crc("<p>") +
                     " 12345678901 1 \"doc\\html\\added.html\" \"the manual\"\n";
  RecordingUi ui;
  std::vector<UpdateEntry> needed;
  ASSERT_TRUE(updateReadList(list, W(dir.path), &needed, ui));
  ASSERT_EQ(needed.size(), 2u);
  struct Case {
    bool elevated;
  } cases[] = {{false}, {true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.elevated);
    HWND main = updateCreateMainWindow(c.elevated);
    ASSERT_NE(main, (HWND)NULL);
    WCHAR cls[32], title[64];
    GetClassNameW(main, cls, 32);
    GetWindowTextW(main, title, 64);
    EXPECT_EQ(WString(cls), WString(kClass));
    EXPECT_EQ(U(title), "Online Update");
    EXPECT_TRUE(GetWindowLongW(main, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_FALSE(IsWindowVisible(main));  // until the list thread reports
    HWND button = GetDlgItem(main, 1217);
    EXPECT_TRUE(w32ButtonHasShield(button));
    EXPECT_EQ(IsWindowEnabled(button) != FALSE, !c.elevated);
    EXPECT_NE(childOfClass(main, "SCROLLBAR"), (HWND)NULL);  // the size grip
    updateFillList(main, needed);
    HWND lv = GetDlgItem(main, 1062);
    ASSERT_EQ(SendMessageW(lv, LVM_GETITEMCOUNT, 0, 0), 2);
    // The entries run in reverse file order: Status, Component, Size, Path, Comment.
    const char* want[2][5] = {{"additional", "added.html", "12345678901", "doc\\html\\", "the manual"},
                              {"new version", "changed.txt", "8", "bin\\", ""}};
    for (int row = 0; row < 2; row++) {
      for (int col = 0; col < 5; col++) EXPECT_EQ(U(itemText(lv, row, col)), want[row][col]) << row << "," << col;
      EXPECT_TRUE(itemChecked(lv, row)) << row;
    }
    // The list and the button follow the window's size.
    RECT before, after;
    GetWindowRect(lv, &before);
    SetWindowPos(main, NULL, 0, 0, 700, 450, SWP_NOMOVE | SWP_NOZORDER);
    GetWindowRect(lv, &after);
    EXPECT_GT(after.right - after.left, before.right - before.left);
    EXPECT_GT(after.bottom - after.top, before.bottom - before.top);
    RECT b, client;
    GetWindowRect(button, &b);
    GetWindowRect(main, &client);
    EXPECT_GT(b.top, after.bottom);
    if (!c.elevated) {
      ShowWindow(main, SW_SHOW);
      // Even rows grey, odd rows white.
      EXPECT_EQ(rowBackground(lv, 0), 0xEFEFEFu);
      EXPECT_EQ(rowBackground(lv, 1), 0xFFFFFFu);
      w32RunUntilIdle();
      EXPECT_TRUE(w32CaptureWindowPng(main, FALSE, screenshot("zqupdate_main.png").c_str()));
    }
    DestroyWindow(main);
  }
}

// ---- the first stage, run in a thread of this process ------------------------------------------

struct StageThread {
  WString line;
  UpdateRun run;
  int code = -1;
  HANDLE thread = NULL;
  static DWORD WINAPI body(LPVOID p) {
    StageThread* t = static_cast<StageThread*>(p);
    t->code = updateMain(t->line, t->run);
    return 0;
  }
  void start() { thread = CreateThread(NULL, 0, body, this, 0, NULL); }
  bool join() {
    bool ok = WaitForSingleObject(thread, 60000) == WAIT_OBJECT_0;
    CloseHandle(thread);
    return ok;
  }
};

// A process id that names no process: the IDE's events exist, the IDE itself does not.
const DWORD kNoIde = 0x7FFFFF01;

std::vector<std::string> gBoxes;
int recordBox(HWND, LPCSTR text, LPCSTR caption, UINT) {
  gBoxes.push_back(std::string(caption ? caption : "") + "|" + (text ? text : ""));
  return IDOK;
}

TEST(FirstStage, ShowsItsListAndWaitsForUpdateOrClose) {
  enum Action { kUpdate, kClose, kNothingNeeded, kNoList, kBadList };
  struct Case {
    const char* name;
    Action action;
    bool silent;
  } cases[] = {{"Update", kUpdate, false},
               {"Close", kClose, false},
               {"nothing to update", kNothingNeeded, false},
               {"no list on the server", kNoList, false},
               {"no list on the server, silent", kNoList, true},
               // Silent leaves out the connection's and the download's boxes, not the others.
               {"an invalid list, silent", kBadList, true}};
  W32MessageBoxHook oldHook = w32SetMessageBoxHook(recordBox);
  for (const Case& c : cases) {
    gBoxes.clear();
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string root = dir / "install", site = dir / "site";
    writeFile(root + "/bin/readme.txt", "old");
    std::string data = c.action == kNothingNeeded ? "old" : "new readme";
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08x", (unsigned)updateCrcUpdate(data.data(), data.size(), kUpdCrcStart));
    if (c.action != kNoList)
      writeFile(site + "/upd/update_incr.txt", std::string(crc) + " " + std::to_string(data.size()) + " 0 \"" +
                                                   (c.action == kBadList ? "..\\readme.txt" : "bin\\readme.txt") + "\" \r\n");
    writeFile(site + "/upd/bin/readme.txt", data);
    TestServer server(site);
    setenv("ZQUPDATE_SERVER", ("http://127.0.0.1:" + std::to_string(server.port)).c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    std::system(("mkdir -p '" + dir / "data" + "'").c_str());
    // The IDE's four events, as the IDE makes them.
    CallerEvents ide;
    ide.appTerminate = CreateEventW(NULL, FALSE, FALSE, updateEventName(u"AppTerminate", kNoIde).c_str());
    ide.failed = CreateEventW(NULL, FALSE, FALSE, updateEventName(u"Failed", kNoIde).c_str());
    ide.busy = CreateEventW(NULL, FALSE, FALSE, updateEventName(u"Busy", kNoIde).c_str());
    ide.none = CreateEventW(NULL, FALSE, FALSE, updateEventName(u"None", kNoIde).c_str());
    StageThread st;
    st.line = W("\"" ZQ_UPDATE_EXE "\" " + std::string(c.silent ? "--_silent" : "") + "  _pid=" + U(updateHex(kNoIde)) + " _updatedir=\"" + root +
                "\" _webdir=\"upd\" _restart=\"" + root + "/bin/Zoquel\" _cmd=");
    st.run.self = W(ZQ_UPDATE_EXE);
    st.run.shown = CreateEventW(NULL, TRUE, FALSE, NULL);
    st.start();
    std::string copy = dir / ("data/ZqUpdate" + std::to_string(GetCurrentProcessId()) + ".exe");
    if (c.action == kNothingNeeded || c.action == kNoList || c.action == kBadList) {
      ASSERT_TRUE(st.join());
      EXPECT_EQ(WaitForSingleObject(c.action == kNothingNeeded ? ide.none : ide.failed, 0), WAIT_OBJECT_0);
      // The IDE tells a failed update from a cancelled one by the stage's exit code.
      EXPECT_EQ(st.code, c.action == kNothingNeeded ? 0 : (int)kUpdExitFailed);
      EXPECT_EQ(WaitForSingleObject(st.run.shown, 0), (DWORD)WAIT_TIMEOUT);  // no window came up
      std::vector<std::string> want;
      if (c.action == kNoList && !c.silent)
        want.push_back("Zoquel Software Update|Unable to download \"upd/update_incr.txt\"\nfrom http://127.0.0.1:" +
                       std::to_string(server.port) +
                       "/upd/update_incr.txt:\nthe server answered with the status 404 instead of the file.\n");
      if (c.action == kBadList) want.push_back("Zoquel Software Update|Invalid update information.\n");
      EXPECT_EQ(gBoxes, want);
    } else {
      ASSERT_EQ(WaitForSingleObject(st.run.shown, 60000), WAIT_OBJECT_0);
      HWND main = FindWindowW(kClass, u"Online Update");
      ASSERT_NE(main, (HWND)NULL);
      EXPECT_TRUE(IsWindowVisible(main));
      HWND lv = GetDlgItem(main, 1062);
      ASSERT_EQ(SendMessageW(lv, LVM_GETITEMCOUNT, 0, 0), 1);
      EXPECT_EQ(U(itemText(lv, 0, 1)), "readme.txt");
      EXPECT_EQ(U(itemText(lv, 0, 2)), std::to_string(data.size()));
      // Nothing happens until the user acts.
      EXPECT_TRUE(w32WaitThreadIdle(GetThreadId(st.thread), 60000));
      EXPECT_EQ(WaitForSingleObject(st.thread, 0), (DWORD)WAIT_TIMEOUT);
      if (c.action == kUpdate) {
        // A click on Update, as the mouse makes it.
        RECT b;
        GetWindowRect(GetDlgItem(main, 1217), &b);
        int x = (b.left + b.right) / 2, y = (b.top + b.bottom) / 2;
        w32InjectMouseAt(WM_MOUSEMOVE, x, y, 0, 1000);
        w32InjectMouseAt(WM_LBUTTONDOWN, x, y, 0, 1010);
        w32InjectMouseAt(WM_LBUTTONUP, x, y, 0, 1020);
      } else {
        PostMessageW(main, WM_CLOSE, 0, 0);
      }
      ASSERT_TRUE(st.join());
      EXPECT_EQ(WaitForSingleObject(ide.none, 0), (DWORD)WAIT_TIMEOUT);
      if (c.action == kUpdate) {
        // The user copy was made and started; finding no IDE to wait for, it reports the
        // update as failed.
        EXPECT_EQ(access(copy.c_str(), X_OK), 0);
        EXPECT_EQ(WaitForSingleObject(ide.failed, 60000), WAIT_OBJECT_0);
        waitForProgram(copy);
      } else {
        EXPECT_EQ(WaitForSingleObject(ide.failed, 0), WAIT_OBJECT_0);
        EXPECT_EQ(access(copy.c_str(), F_OK), -1);
        EXPECT_EQ(st.code, 0);  // cancelled, not failed
      }
    }
    EXPECT_EQ(FindWindowW(kClass, NULL), (HWND)NULL);
    updateCloseEvents(&ide);
    CloseHandle(st.run.shown);
    unsetenv("ZQUPDATE_SERVER");
  }
  w32SetMessageBoxHook(oldHook);
}

// The elevated stage, not silent, whose download fails: the installation is rolled back, the
// user copy hears of the failure, and the progress window stays with its lines until the user
// closes it; then the stage has its own file removed.
DWORD WINAPI answerRestart(LPVOID p) {
  StageEvents* uc = static_cast<StageEvents*>(p);
  if (WaitForSingleObject(uc->requestRestart, 60000) == WAIT_OBJECT_0) SetEvent(uc->restartOk);
  return 0;
}

TEST(ElevatedStage, AFailureStaysOnTheScreenUntilClosed) {
  TempDir dir;
  std::string root = dir / "install", site = dir / "site";
  writeFile(root + "/bin/readme.txt", "old");
  std::system(("cp '" ZQ_UPDATE_EXE "' '" + root + "/bin/ZqUpdate.exe' && cp '" ZQ_UPDATE_EXE "' '" + dir / "copy.exe" + "'").c_str());
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08x", (unsigned)updateCrcUpdate("new", 3, kUpdCrcStart));
  writeFile(site + "/upd/update_incr.txt", std::string(crc) + " 3 0 \"bin\\readme.txt\" \r\n");  // the file itself is missing
  TestServer server(site);
  setenv("ZQUPDATE_SERVER", ("http://127.0.0.1:" + std::to_string(server.port)).c_str(), 1);
  std::map<std::string, std::string> before = snapshot(root);
  // The user copy's events, as the user copy makes them.
  const DWORD userCopy = 0x7FFFFF02;
  StageEvents uc;
  ASSERT_TRUE(updateCreateStageEvents(userCopy, &uc));
  HANDLE answer = CreateThread(NULL, 0, answerRestart, &uc, 0, NULL);
  std::string first = "\"" + root + "/bin/ZqUpdate.exe\"  _pid=" + U(updateHex(kNoIde)) + " _updatedir=\"" + root +
                      "\" _webdir=\"upd\" _restart=\"" + root + "/bin/Zoquel\" _cmd=";
  StageThread st;
  st.line = updateElevatedLine(updateUserCopyLine(W(dir / "copy.exe"), W(first)), 30, 40, 300, 200, userCopy);
  st.run.self = W(dir / "copy.exe");
  W32MessageBoxHook oldHook = w32SetMessageBoxHook(recordBox);
  gBoxes.clear();
  st.start();
  ASSERT_EQ(WaitForSingleObject(uc.failed, 60000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(uc.done, 0), (DWORD)WAIT_TIMEOUT);
  ASSERT_TRUE(w32WaitThreadIdle(GetThreadId(st.thread), 60000));
  EXPECT_EQ(WaitForSingleObject(st.thread, 0), (DWORD)WAIT_TIMEOUT);  // waiting for the user
  HWND progress = FindWindowW(NULL, u"Update Progress");
  ASSERT_NE(progress, (HWND)NULL);
  EXPECT_TRUE(IsWindowVisible(progress));
  RECT r;
  GetWindowRect(progress, &r);
  EXPECT_EQ(r.left, 30);  // where the user copy's window was
  EXPECT_EQ(r.top, 40);
  EXPECT_FALSE(GetClassLongA(progress, GCL_STYLE) & CS_NOCLOSE);  // the close box is back
  HWND list = GetDlgItem(progress, 1231);
  struct Line {
    const char* text;
    int image;  // 2 success, 1 failure
  } want[] = {{"Verifying necessary disk space...", 2},
              {"Waiting for the calling application to terminate...", 2},
              {"Creating backup...", 2},
              {"Downloading updated files...", 1},
              {"Rolling back changes...", 2},
              {"Restoring backup...", 2},
              {"Removing backup...", 2},
              {"Restarting the calling application...", 2},
              {"Update errors encounterred", 1}};
  ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), (LRESULT)(sizeof want / sizeof want[0]));
  for (int i = 0; i < (int)(sizeof want / sizeof want[0]); i++) {
    EXPECT_EQ(U(itemText(list, i, 0)), want[i].text) << i;
    EXPECT_EQ(itemImage(list, i), want[i].image) << i;
  }
  WCHAR buf[64];
  SendMessageW(childOfClass(progress, "msctls_statusbar32"), SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(buf));
  EXPECT_EQ(U(buf), "Errors encountered");
  HWND main = GetWindow(progress, GW_OWNER);
  ASSERT_NE(main, (HWND)NULL);
  EXPECT_FALSE(IsWindowVisible(main));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(main, 1217)));
  EXPECT_EQ(U(itemText(GetDlgItem(main, 1062), 0, 0)), "ERROR");
  EXPECT_TRUE(w32CaptureWindowPng(progress, FALSE, screenshot("zqupdate_progress_failed.png").c_str()));
  std::vector<std::string> boxes = {"Zoquel Software Update|Unable to download \"upd/bin\\readme.txt\"\nfrom http://127.0.0.1:" +
                                    std::to_string(server.port) +
                                    "/upd/bin/readme.txt:\nthe server answered with the status 404 instead of the file.\n"};
  EXPECT_EQ(gBoxes, boxes);
  // The user closes it: the stage ends and the installed program removes the stage's file.
  PostMessageW(progress, WM_CLOSE, 0, 0);
  ASSERT_TRUE(st.join());
  waitForProgram(root + "/bin/ZqUpdate.exe");
  EXPECT_EQ(access((dir / "copy.exe").c_str(), F_OK), -1);
  EXPECT_EQ(snapshot(root), before);
  WaitForSingleObject(answer, 60000);
  CloseHandle(answer);
  updateCloseEvents(&uc);
  w32SetMessageBoxHook(oldHook);
  unsetenv("ZQUPDATE_SERVER");
}

// ---- the generator -------------------------------------------------------------------------

std::string gOpened;
HINSTANCE WINAPI recordOpen(LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR, INT) {
  gOpened = std::string(verb ? verb : "") + " " + (file ? file : "");
  return reinterpret_cast<HINSTANCE>(42);
}

// Started in a release's folder, the generator lists that folder's files; Save writes the rows
// that stay checked, and the updater reads the list back against the same files as up to date.
TEST(Generator, SavesTheCheckedRowsOfItsFolder) {
  struct Case {
    const char* name;
    std::set<std::string> unchecked;  // components
  } cases[] = {{"every row", {}}, {"a row unchecked", {"readme.html"}}, {"all unchecked", {"a.dll", "readme.html", "notes.txt"}}};
  W32ShellExecuteHook old = w32SetShellExecuteHook(recordOpen);
  WCHAR saved[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, saved);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile(dir / "bin/a.dll", makePe("code", "data", 3));
    writeFile(dir / "doc/readme.html", "<p>manual</p>");
    writeFile(dir / "notes.txt", "notes");
    ASSERT_TRUE(SetCurrentDirectoryW(W(dir.path).c_str()));
    StageThread st;
    st.line = u"\"ZqUpdate.exe\" --_generate";
    st.run.self = W(ZQ_UPDATE_EXE);
    st.run.shown = CreateEventW(NULL, FALSE, FALSE, NULL);
    st.run.scanned = CreateEventW(NULL, FALSE, FALSE, NULL);
    st.start();
    ASSERT_EQ(WaitForSingleObject(st.run.shown, 60000), WAIT_OBJECT_0);
    HWND gen = FindWindowW(kClass, u"ZqUpdate Update Info Generator");
    ASSERT_NE(gen, (HWND)NULL);
    WCHAR root[MAX_PATH];
    GetDlgItemTextW(gen, 1070, root, MAX_PATH);
    EXPECT_EQ(U(root), dir.path);  // the current folder
    ASSERT_TRUE(w32PressDialogButton(gen, 1054));  // Generate
    ASSERT_EQ(WaitForSingleObject(st.run.scanned, 60000), WAIT_OBJECT_0);
    ASSERT_TRUE(w32WaitThreadIdle(GetThreadId(st.thread), 60000));
    HWND lv = GetDlgItem(gen, 1062);
    int rows = static_cast<int>(SendMessageW(lv, LVM_GETITEMCOUNT, 0, 0));
    ASSERT_EQ(rows, 3);
    std::map<std::string, std::string> seen;  // component -> status|path, every row checked
    for (int i = 0; i < rows; i++) {
      std::string component = U(itemText(lv, i, 2));
      seen[component] = U(itemText(lv, i, 0)) + "|" + U(itemText(lv, i, 3));
      EXPECT_EQ(itemText(lv, i, 1).size(), 8u);  // crc32
      EXPECT_TRUE(itemChecked(lv, i)) << component;
      if (c.unchecked.count(component)) {
        LVITEMW s = {};
        s.stateMask = LVIS_STATEIMAGEMASK;
        s.state = INDEXTOSTATEIMAGEMASK(1);
        SendMessageW(lv, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&s));
      }
    }
    std::map<std::string, std::string> want = {{"a.dll", "|bin"}, {"readme.html", "optional|doc"}, {"notes.txt", "|"}};
    EXPECT_EQ(seen, want);
    HWND status = childOfClass(gen, "msctls_statusbar32");
    WCHAR buf[64];
    SendMessageW(status, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(buf));
    EXPECT_EQ(U(buf), "Done");
    if (c.unchecked.size() == 1) {
      ASSERT_TRUE(w32WaitThreadIdle(GetThreadId(st.thread), 60000));  // painted again
      EXPECT_EQ(rowBackground(lv, 0), 0xEFEFEFu);
      EXPECT_EQ(rowBackground(lv, 1), 0xFFFFFFu);
      EXPECT_EQ(rowBackground(lv, 2), 0xEFEFEFu);
      EXPECT_TRUE(w32CaptureWindowPng(gen, FALSE, screenshot("zqupdate_generator.png").c_str()));
    }
    gOpened.clear();
    ASSERT_TRUE(w32PressDialogButton(gen, 1068));  // Save
    EXPECT_EQ(gOpened, "open " + dir.path + "\\update_incr.txt");  // the file just written
    PostMessageW(gen, WM_CLOSE, 0, 0);
    ASSERT_TRUE(st.join());
    EXPECT_EQ(st.code, 0);
    std::string text = readFile(dir / "update_incr.txt");
    ASSERT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
    struct Line {
      const char* component;
      const char* tail;
    } lines[] = {{"a.dll", " 0 \"bin\\a.dll\" \r\n"}, {"readme.html", " 1 \"doc\\readme.html\" \r\n"}, {"notes.txt", " 0 \"notes.txt\" \r\n"}};
    for (const Line& l : lines)
      EXPECT_EQ(text.find(l.tail) != std::string::npos, !c.unchecked.count(l.component)) << l.component << "\n" << text;
    RecordingUi ui;
    std::vector<UpdateEntry> needed;
    ASSERT_TRUE(updateReadList(text, W(dir.path), &needed, ui));
    EXPECT_TRUE(needed.empty());
    CloseHandle(st.run.shown);
    CloseHandle(st.run.scanned);
    SetCurrentDirectoryW(saved);
  }
  w32SetShellExecuteHook(old);
}

// Browse puts the folder chosen into the root's box; About shows the build number.  Both are
// modal: the test posts the button's command and acts once the generator's thread waits in the
// dialog's loop.
TEST(Generator, BrowseChoosesTheRootAndAboutShowsTheBuild) {
  TempDir dir;
  writeFile(dir / "release/bin/a.txt", "a");
  WCHAR saved[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, saved);
  ASSERT_TRUE(SetCurrentDirectoryW(W(dir.path).c_str()));
  StageThread st;
  st.line = u"\"ZqUpdate.exe\" --_generate";
  st.run.self = W(ZQ_UPDATE_EXE);
  st.run.shown = CreateEventW(NULL, FALSE, FALSE, NULL);
  st.start();
  ASSERT_EQ(WaitForSingleObject(st.run.shown, 60000), WAIT_OBJECT_0);
  HWND gen = FindWindowW(kClass, u"ZqUpdate Update Info Generator");
  ASSERT_NE(gen, (HWND)NULL);
  DWORD tid = GetThreadId(st.thread);
  // A timer of the generator's thread that never comes due here: without one, the headless
  // screen answers a modal dialog at once, as nobody could.
  SetTimer(gen, 77, 3600000, NULL);
  struct Case {
    const char* name;
    bool ok;  // OK or Cancel
    std::string want;
  } cases[] = {{"chosen", true, dir.path + "/release"}, {"cancelled", false, dir.path + "/release"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PostMessageW(gen, WM_COMMAND, MAKEWPARAM(1071, BN_CLICKED), (LPARAM)GetDlgItem(gen, 1071));
    ASSERT_TRUE(w32WaitThreadIdle(tid, 60000));
    W32FolderBrowser fb;
    ASSERT_TRUE(w32GetFolderBrowser(tid, &fb));
    bool titled = false;
    for (HWND t = FindWindowExA(fb.hDlg, NULL, "STATIC", NULL); t && !titled; t = FindWindowExA(fb.hDlg, t, "STATIC", NULL)) {
      char title[200] = "";
      GetWindowTextA(t, title, sizeof title);
      titled = std::string(title) == "Select folder for which you want to generate the update information";
    }
    EXPECT_TRUE(titled);
    std::string sel = dir.path + "/release";
    SendMessageA(fb.hDlg, BFFM_SETSELECTIONA, TRUE, (LPARAM)sel.c_str());
    ASSERT_TRUE(w32PressDialogButton(fb.hDlg, c.ok ? IDOK : IDCANCEL));
    ASSERT_TRUE(w32WaitThreadIdle(tid, 60000));
    EXPECT_FALSE(w32GetFolderBrowser(tid, &fb));
    WCHAR root[MAX_PATH];
    GetDlgItemTextW(gen, 1070, root, MAX_PATH);
    EXPECT_EQ(U(root), c.want);
  }
  PostMessageW(gen, WM_COMMAND, MAKEWPARAM(1055, BN_CLICKED), (LPARAM)GetDlgItem(gen, 1055));
  ASSERT_TRUE(w32WaitThreadIdle(tid, 60000));
  HWND about = FindWindowW(NULL, u"About ZqUpdate Utility");
  ASSERT_NE(about, (HWND)NULL);
  WCHAR build[16];
  GetDlgItemTextW(about, 1083, build, 16);
  EXPECT_EQ(U(build), "1");
  EXPECT_EQ(U(updateBuildNumber()), "1");
  ASSERT_TRUE(w32PressDialogButton(about, IDOK));
  ASSERT_TRUE(w32WaitThreadIdle(tid, 60000));
  EXPECT_FALSE(IsWindow(about));
  PostMessageW(gen, WM_CLOSE, 0, 0);
  ASSERT_TRUE(st.join());
  CloseHandle(st.run.shown);
  SetCurrentDirectoryW(saved);
}

}  // namespace
