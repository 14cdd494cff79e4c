// The icons legend: one window at a time (given twice, restored when minimised, built afresh at
// 100,100 after it was closed), its rows and their images from the modules tree's image list,
// which the legend shares and does not destroy, and its sizing.
#include "shelltest.h"

#include <w32/testhooks.h>

#include <cstring>
#include <set>

namespace {

// Each test gets its own main window with the info pane in it, built over a temporary folder and
// shown. The legend is owned by that window, so it has to exist before a test asks for one.
class Legend : public ::testing::Test {
 protected:
  void SetUp() override {
    MSG quit;
    // The filter takes nothing but WM_QUIT out of the thread's queue. One left there would end the
    // next message loop that met it.
    while (PeekMessageA(&quit, NULL, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    SetCurrentDirectoryA(dir.path().string().c_str());
    ASSERT_NO_FATAL_FAILURE(shelltest::makeMainWindow(dir / "cfg", 640, 480, false));
    HWND main = gIdeMainWindow;
    ASSERT_TRUE(infoCreatePane(main));
    ShowWindow(main, SW_SHOW);
    w32RunUntilIdle();
  }
  void TearDown() override {
    // Runs even when an assertion stopped SetUp early, so there may be no main window to destroy.
    if (gIdeMainWindow) DestroyWindow(gIdeMainWindow);
    w32RunUntilIdle();
  }
  zqtest::TempFolder dir{"ide_legend"};
};

// Walks the top-level windows, handing each match back as the place to search on from; null ends
// the walk.
int legendWindows() {
  int n = 0;
  for (HWND w = FindWindowExA(NULL, NULL, "LEGENDClass", NULL); w; w = FindWindowExA(NULL, w, "LEGENDClass", NULL)) n++;
  return n;
}

// Looks at direct children only and gives null when there is no list view, which the tests assert
// on before using it.
HWND listOf(HWND legend) { return FindWindowExA(legend, NULL, WC_LISTVIEWA, NULL); }

std::string rowText(HWND list, int row) {
  char text[160] = "";
  ListView_GetItemText(list, row, 0, text, sizeof text);
  return text;
}

// The structure is zeroed, so a row that cannot be read gives image 0 and not a stray number.
int rowImage(HWND list, int row) {
  LVITEMA item;
  std::memset(&item, 0, sizeof item);
  item.mask = LVIF_IMAGE;
  item.iItem = row;
  ListView_GetItem(list, &item);
  return item.iImage;
}

}  // namespace

// Given twice: one window, active, owned by the main window; minimised: restored; closed: a new
// one at 100,100 in its first size.
TEST_F(Legend, OneWindowRestoredAndBuiltAfreshAfterClosing) {
  HWND first = ideShowIconsLegend(gIdeMainWindow);
  ASSERT_TRUE(first);
  w32RunUntilIdle();
  char text[64] = "";
  GetClassNameA(first, text, sizeof text);
  EXPECT_STREQ(text, "LEGENDClass");
  GetWindowTextA(first, text, sizeof text);
  EXPECT_STREQ(text, "Zq IDE Icons Legend");
  EXPECT_EQ(GetWindow(first, GW_OWNER), gIdeMainWindow);
  EXPECT_TRUE(IsWindowVisible(first));
  EXPECT_EQ(GetActiveWindow(), first);
  // DLGWINDOWEXTRA is the room a window class must reserve when DefDlgProc handles its windows.
  EXPECT_EQ(GetClassLongA(first, GCL_CBWNDEXTRA), DLGWINDOWEXTRA);
  DWORD style = (DWORD)GetWindowLongA(first, GWL_STYLE);
  EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX),
            (DWORD)(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX));

  // Activation is moved away first; otherwise the check below would pass even if the second call
  // did nothing.
  SetActiveWindow(gIdeMainWindow);
  EXPECT_EQ(ideShowIconsLegend(gIdeMainWindow), first);
  EXPECT_EQ(legendWindows(), 1);
  EXPECT_EQ(GetActiveWindow(), first);

  ShowWindow(first, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(first));
  EXPECT_EQ(ideShowIconsLegend(gIdeMainWindow), first);
  EXPECT_FALSE(IsIconic(first));
  EXPECT_EQ(legendWindows(), 1);

  // Moved and closed: the next command makes a new window in the first place.
  SetWindowPos(first, NULL, 300, 250, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  SendMessageA(first, WM_CLOSE, 0, 0);
  w32RunUntilIdle();
  ASSERT_FALSE(IsWindow(first));
  EXPECT_EQ(legendWindows(), 0);
  // This time by way of the main window's command, so its routing to the legend is tested as well.
  SendMessageA(gIdeMainWindow, WM_COMMAND, 40427, 0);  // Help > Icon Legend
  EXPECT_EQ(legendWindows(), 1);
  HWND second = FindWindowExA(NULL, NULL, "LEGENDClass", NULL);
  ASSERT_TRUE(second);
  RECT r;
  GetWindowRect(second, &r);
  // The first window was closed at 300,250, so 100,100 shows that the last position is not carried
  // over.
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 100);
  EXPECT_EQ(r.right - r.left, 300);
  EXPECT_EQ(r.bottom - r.top, 494);
  ASSERT_TRUE(listOf(second));
  EXPECT_EQ(ListView_GetItemCount(listOf(second)), 25);
  DestroyWindow(second);
}

// The rows in their order; headings and spacing show the blank image, every other row an image of
// its own from the modules tree's list, which outlives the legend.
TEST_F(Legend, RowsAndTheSharedImages) {
  HWND legend = ideShowIconsLegend(gIdeMainWindow);
  ASSERT_TRUE(legend);
  HWND list = listOf(legend);
  ASSERT_TRUE(list);
  const char* const texts[] = {
      "    ",
      "    MODULES",
      "    ",
      "  System Module",
      "  System Module with embedded source code",
      "  User Module",
      "  User Module with embedded source code",
      "  External User Module: Module uses external (non Zq) references",
      "  External User Module with embedded source code: Module uses external (non Zq) references",
      "  User Module: Module needs to be recompiled",
      "  User Module with embedded source code: Module needs to be recompiled",
      "  User Module: One or more modules used by this module need to be recompiled",
      "  User Module with embedded source code: One or more modules used by this module need to be recompiled",
      "    ",
      "    EXPORTED SYMBOLS",
      "    ",
      "  pred/proc/subr (global)",
      "  pred/proc/subr (local)",
      "  type definition (global)",
      "  type definition (local)",
      "  constant definition (global)",
      "  constant definition (local)",
      "  ASCII/Binary/Dbase file name definition (global)",
      "  ASCII/Binary/Dbase file name definition (local)",
      "    ",
  };
  ASSERT_EQ(ListView_GetItemCount(list), 25);
  for (int i = 0; i < 25; i++) EXPECT_EQ(rowText(list, i), texts[i]) << i;
  DWORD style = (DWORD)GetWindowLongA(list, GWL_STYLE);
  // Without LVS_SHAREIMAGELISTS a list view destroys its image lists along with itself, and the
  // modules tree would lose its images.
  EXPECT_EQ(style & (LVS_TYPEMASK | LVS_NOCOLUMNHEADER | LVS_SHAREIMAGELISTS),
            (DWORD)(LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SHAREIMAGELISTS));
  EXPECT_TRUE(GetWindowLongA(list, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  EXPECT_EQ(ListView_GetColumnWidth(list, 0), 580);

  HIMAGELIST images = infoModulesImageList();
  ASSERT_TRUE(images) << "the modules tree's image list";
  EXPECT_EQ(ListView_GetImageList(list, LVSIL_SMALL), images);
  int blank = infoImageForKind(0);
  std::set<int> own;
  for (int i = 0; i < 25; i++) {
    // The third character tells the kinds apart: "    MODULES" has a blank there, "  System
    // Module" an S. That makes 7 heading or spacing rows and 18 with an image.
    bool heading = texts[i][2] == ' ';
    int image = rowImage(list, i);
    if (heading) {
      EXPECT_EQ(image, blank) << i;
    } else {
      EXPECT_NE(image, blank) << i;
      // Negative values are list-view markers such as I_IMAGECALLBACK (-1), not places in the
      // image list.
      EXPECT_GE(image, 0) << i;
      EXPECT_LT(image, ImageList_GetImageCount(images)) << i;
      // insert() reports false for an image already in the set, so two rows sharing one fail here.
      EXPECT_TRUE(own.insert(image).second) << i << ": an image of its own";
    }
  }
  // Counted while the legend still lives; if closing it destroyed the list, the count afterwards
  // could not match.
  int count = ImageList_GetImageCount(images);
  DestroyWindow(legend);
  EXPECT_EQ(ImageList_GetImageCount(images), count) << "the tree's list is not the legend's to destroy";
}

// The list fills the client area; the window cannot be dragged taller than the caption and 26 rows.
TEST_F(Legend, ListFillsTheWindowAndTheHeightIsLimited) {
  HWND legend = ideShowIconsLegend(gIdeMainWindow);
  ASSERT_TRUE(legend);
  HWND list = listOf(legend);
  ASSERT_TRUE(list);
  // WM_SIZE is handled before SetWindowPos returns, so the rectangles can be read at once.
  SetWindowPos(legend, NULL, 0, 0, 260, 200, SWP_NOMOVE | SWP_NOZORDER);
  RECT client, inner;
  GetClientRect(legend, &client);
  GetWindowRect(list, &inner);
  // Turns the list's screen rectangle into the legend's client coordinates; a RECT is passed as
  // its two corner points.
  MapWindowPoints(NULL, legend, (POINT*)&inner, 2);
  EXPECT_EQ(inner.left, 0);
  EXPECT_EQ(inner.top, 0);
  EXPECT_EQ(inner.right, client.right);
  EXPECT_EQ(inner.bottom, client.bottom);
  RECT row;
  // Row height depends on the font, so it is measured rather than assumed.
  ASSERT_TRUE(ListView_GetItemRect(list, 0, &row, LVIR_BOUNDS));
  MINMAXINFO limits;
  std::memset(&limits, 0, sizeof limits);
  // Both limits start at 5000, so the untouched width shows that only the height is restricted.
  limits.ptMaxTrackSize.x = limits.ptMaxTrackSize.y = 5000;
  SendMessageA(legend, WM_GETMINMAXINFO, 0, (LPARAM)&limits);
  // Each row counts one pixel more than its height: with a caption of 20 and rows of 17 the limit
  // would be 20 + 26 * 18 = 488.
  EXPECT_EQ(limits.ptMaxTrackSize.y, GetSystemMetrics(SM_CYCAPTION) + 26 * (row.bottom - row.top + 1));
  EXPECT_EQ(limits.ptMaxTrackSize.x, 5000);
  DestroyWindow(legend);
}
