// The tab control, header control, status bar and list view as the X server shows them: the same pixels as
// the headless capture, kept as a picture for people to look at (the screenshots folder of the
// build).  Skipped where Xvfb is not installed.
#include <windows.h>
#include <commctrl.h>
#include <w32/testhooks.h>
#include <gtest/gtest.h>
#include "xvfb_server.h"

#include <string>
#include <vector>

namespace {

// Namespace-scope initialisation registers the environment before the test run starts, as
// GoogleTest requires; GoogleTest then owns the object and deletes it. The tests look only at
// XServer::running.
testing::Environment* const kServer = testing::AddGlobalTestEnvironment(new zqtest::XServer(520));
using zqtest::XServer;

// A top-level window on the button face for the controls of a test.
HWND topWindow(const char* title, int cx, int cy) {
  // The common control classes must be registered before a test creates its first control. A
  // failure here comes back as a null window, which stops the caller at its ASSERT_NE.
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES};
  if (!InitCommonControlsEx(&icc)) return nullptr;
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  // A class brush may be a system colour index plus one; the added one keeps index 0 apart from
  // "no brush".
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = "ZqComctlX11";
  // Both tests come through here. When they share a process the second registration fails because
  // the class exists, and the window is made from the first one.
  RegisterClassA(&wc);
  return CreateWindowExA(0, "ZqComctlX11", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, cx, cy, nullptr, nullptr,
                         nullptr, nullptr);
}

// The server shows the window with the pixels of the headless capture; the picture is kept.
void expectServerShowsCapture(HWND top, const char* picture) {
  // Pending paints have to run first and the drawing then has to reach the server; read back
  // earlier, the server's picture could lag behind the headless one.
  w32RunUntilIdle();
  w32DisplayFlush();
  int w = 0, h = 0;
  // With no buffer the call only gives the size, from which both pixel buffers are made. A failed
  // ASSERT leaves just this helper, so the caller still destroys its window.
  ASSERT_TRUE(w32CaptureWindow(top, FALSE, nullptr, &w, &h));
  std::vector<DWORD> server(static_cast<size_t>(w) * h), headless(server.size());
  ASSERT_TRUE(w32CaptureX11Window(top, server.data(), &w, &h));
  ASSERT_TRUE(w32CaptureWindow(top, FALSE, headless.data(), &w, &h));
  int differ = 0;
  // Each comparison adds 0 or 1, so a failure reports how many pixels differ.
  for (size_t i = 0; i < server.size(); i++) differ += server[i] != headless[i];
  EXPECT_EQ(differ, 0);
#ifdef ZQ_SCREENSHOTS
  CreateDirectoryA(ZQ_SCREENSHOTS, nullptr);
  EXPECT_TRUE(w32CaptureWindowPng(top, FALSE, (std::string(ZQ_SCREENSHOTS "/") + picture).c_str()));
#else
  (void)picture;
#endif
}

TEST(CommonControlsX11, TabsWithScrollArrowsHeaderAndStatusBar) {
  if (!XServer::running) GTEST_SKIP() << "Xvfb is not installed";
  HWND top = topWindow("Tabs", 420, 260);
  ASSERT_NE(top, nullptr);
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  HWND tabs = CreateWindowExA(0, WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 8, 8, 390, 110, top,
                              nullptr, nullptr, nullptr);
  SendMessageA(tabs, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  const char* names[] = {"main.zq", "queens.zq", "lists.zq", "solver.zq", "project.zqp", "notes.txt", "build.log"};
  for (int i = 0; i < 7; i++) {
    TCITEMA it{};
    it.mask = TCIF_TEXT;
    it.pszText = const_cast<char*>(names[i]);
    TabCtrl_InsertItem(tabs, i, &it);
  }
  TabCtrl_SetCurSel(tabs, 1);
  // Seven tabs do not fit in 390 pixels, so the control makes an up-down child for scrolling.
  // Without this check the picture could lose its arrows unnoticed.
  ASSERT_NE(FindWindowExA(tabs, nullptr, UPDOWN_CLASSA, nullptr), nullptr);

  HWND header = CreateWindowExA(0, WC_HEADERA, "", WS_CHILD | WS_VISIBLE | HDS_BUTTONS, 8, 126, 390, 20, top, nullptr,
                                nullptr, nullptr);
  SendMessageA(header, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  const char* columns[] = {"Name", "Value", "Type"};
  int widths[] = {140, 120, 90}, formats[] = {HDF_SORTUP, HDF_RIGHT, HDF_CENTER};
  for (int i = 0; i < 3; i++) {
    HDITEMA it{};
    it.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
    it.pszText = const_cast<char*>(columns[i]);
    it.cxy = widths[i];
    it.fmt = HDF_STRING | formats[i];
    Header_InsertItem(header, i, &it);
  }

  HWND status = CreateStatusWindowA(WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, "Ready", top, 2);
  SendMessageA(status, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // These are right edges, not widths: the parts span 0 to 180, 180 to 280, and 280 to the
  // window's end (-1).
  int parts[] = {180, 280, -1};
  SendMessageA(status, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(parts));
  // The leading tab character centres the text in its part.
  SendMessageA(status, SB_SETTEXTA, 1, reinterpret_cast<LPARAM>("\tLn 12, Col 4"));
  // The low byte is the part index, and the drawing style is or-ed in above it.
  SendMessageA(status, SB_SETTEXTA, 2 | SBT_POPOUT, reinterpret_cast<LPARAM>("INS"));
  // A status bar places itself along its parent's bottom edge on WM_SIZE, whatever size is passed.
  SendMessageA(status, WM_SIZE, 0, 0);

  expectServerShowsCapture(top, "tabs.png");
  DestroyWindow(top);
  // Messages left by the destruction are handled here, not in the next test.
  w32RunUntilIdle();
}

TEST(CommonControlsX11, ListViewInReportViewWithCheckBoxesSelectionAndColouredCells) {
  if (!XServer::running) GTEST_SKIP() << "Xvfb is not installed";
  HWND top = topWindow("List view", 420, 260);
  ASSERT_NE(top, nullptr);
  HWND lv = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, 8, 8,
                            390, 200, top, nullptr, nullptr, nullptr);
  ASSERT_NE(lv, nullptr);
  SendMessageA(lv, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  // The check box style brings the state images that ListView_SetCheckState relies on below, so it
  // is set first.
  ListView_SetExtendedListViewStyle(lv, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  const char* columns[] = {"File", "Path", "Size"};
  int widths[] = {120, 180, 60};
  for (int k = 0; k < 3; k++) {
    LVCOLUMNA c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM | LVCF_FMT;
    c.pszText = const_cast<char*>(columns[k]);
    c.cx = widths[k];
    c.iSubItem = k;
    c.fmt = k == 2 ? LVCFMT_RIGHT : LVCFMT_LEFT;
    ListView_InsertColumn(lv, k, &c);
  }
  const char* rows[][3] = {{"main.zq", "C:\\work\\queens", "1204"}, {"queens.zq", "C:\\work\\queens", "3310"},
                           {"lists.zq", "C:\\work\\lib", "870"}, {"project.zqp", "C:\\work", "96"}};
  for (int i = 0; i < 4; i++) {
    LVITEMA it{};
    it.mask = LVIF_TEXT;
    it.iItem = i;
    it.pszText = const_cast<char*>(rows[i][0]);
    // Inserting an item sets only column 0; the other columns can be filled once the row exists.
    ListView_InsertItem(lv, &it);
    for (int k = 1; k < 3; k++) ListView_SetItemText(lv, i, k, const_cast<char*>(rows[i][k]));
  }
  ListView_SetCheckState(lv, 1, TRUE);
  // The list never gets the focus here, so the selected row shows only thanks to
  // LVS_SHOWSELALWAYS. It is a different row from the checked one, which keeps both states
  // visible.
  ListView_SetItemState(lv, 2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  expectServerShowsCapture(top, "listview.png");
  DestroyWindow(top);
  w32RunUntilIdle();
}

}  // namespace
