// The status bar: its place in the parent (at the bottom or top edge, following the parent's
// size), its parts and their rectangles, texts of every kind (ANSI, wide, owner-drawn, the
// simple mode's), the parts' borders as drawn, clicks on parts and the size grip.
#include "comctl_fixture.h"

#include <string>
#include <vector>

namespace {

using comctl_test::Parent;

class StatusBar : public comctl_test::ComctlTest {
 protected:
  void SetUp() override {
    ComctlTest::SetUp();
    // The parent passes its WM_SIZE on to the bar, as applications do.
    Parent::hook = [this](HWND h, UINT m, WPARAM wp, LPARAM lp, LRESULT*) {
      if (m == WM_SIZE && bar) SendMessageA(bar, WM_SIZE, wp, lp);
      return false;
    };
  }
  HWND create(DWORD style, const char* text = "Ready") {
    bar = CreateStatusWindowA(static_cast<LONG>(WS_CHILD | WS_VISIBLE | style), text, parent, 200);
    EXPECT_NE(bar, nullptr);
    w32RunUntilIdle();
    return bar;
  }
  RECT placeInParent() const {
    RECT r;
    GetWindowRect(bar, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  RECT part(int i) const {
    RECT r{};
    EXPECT_TRUE(SendMessageA(bar, SB_GETRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r))) << i;
    return r;
  }
  std::string text(int i, LRESULT* result = nullptr) const {
    char buf[256] = {};
    LRESULT r = SendMessageA(bar, SB_GETTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
    if (result) *result = r;
    return buf;
  }
  HWND bar = nullptr;
};

// The bar spans its parent's bottom edge and follows the parent's size; CCS_TOP puts it at the
// top, CCS_NORESIZE leaves it where it was made.
TEST_F(StatusBar, TakesItsPlaceAtTheParentsEdge) {
  struct Case {
    const char* what;
    DWORD style;
    bool top, resized;
  } cases[] = {
      {"default", 0, false, true},
      {"CCS_BOTTOM", CCS_BOTTOM, false, true},
      {"CCS_TOP", CCS_TOP, true, true},
      {"CCS_NORESIZE", CCS_NORESIZE, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    create(c.style);
    RECT made = placeInParent();
    for (SIZE s : {SIZE{500, 300}, SIZE{420, 360}}) {
      SetWindowPos(parent, nullptr, 0, 0, s.cx, s.cy, SWP_NOMOVE | SWP_NOZORDER);
      w32RunUntilIdle();
      RECT pc, r = placeInParent();
      GetClientRect(parent, &pc);
      if (!c.resized) {
        EXPECT_TRUE(EqualRect(&r, &made));
        continue;
      }
      EXPECT_EQ(r.left, 0);
      EXPECT_EQ(r.right, pc.right);
      EXPECT_EQ(c.top ? r.top : r.bottom, c.top ? 0 : pc.bottom);
      EXPECT_GT(r.bottom - r.top, 16);
    }
    DestroyWindow(bar);
    bar = nullptr;
  }
  // SB_SETMINHEIGHT: the drawing area at least that high, from the next placing on.
  create(0);
  int before = placeInParent().bottom - placeInParent().top;
  SendMessageA(bar, SB_SETMINHEIGHT, 40, 0);
  EXPECT_EQ(placeInParent().bottom - placeInParent().top, before);
  SendMessageA(bar, WM_SIZE, 0, 0);
  int borders[3] = {};
  ASSERT_TRUE(SendMessageA(bar, SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders)));
  EXPECT_EQ(placeInParent().bottom - placeInParent().top, 40 + 2 * borders[1]);
}

// SB_SETPARTS cuts the bar at the right edges given (-1: the bar's end); SB_GETRECT gives each
// part, the gaps between them as SB_GETBORDERS says.
TEST_F(StatusBar, PartsAndTheirRectangles) {
  create(0);
  RECT cr;
  GetClientRect(bar, &cr);
  EXPECT_EQ(SendMessageA(bar, SB_GETPARTS, 0, 0), 1);
  RECT whole = part(0);
  EXPECT_EQ(whole.left, 0);
  EXPECT_EQ(whole.right, cr.right);
  EXPECT_EQ(text(0), "Ready");  // the window's text is part 0's

  int borders[3] = {};
  SendMessageA(bar, SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
  struct Case {
    std::vector<int> rights;
    std::vector<std::pair<int, int>> spans;  // each part's left and right; -1: the bar's end
  } cases[] = {
      {{100, 250, -1}, {{0, 100}, {100 + borders[2], 250}, {250 + borders[2], -1}}},
      {{200}, {{0, 200}}},
      {{150, 5000}, {{0, 150}, {150 + borders[2], -1}}},  // clipped to the bar
      {{-1}, {{0, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rights.size());
    ASSERT_TRUE(SendMessageA(bar, SB_SETPARTS, c.rights.size(), reinterpret_cast<LPARAM>(c.rights.data())));
    int got[8] = {};
    ASSERT_EQ(SendMessageA(bar, SB_GETPARTS, 8, reinterpret_cast<LPARAM>(got)), static_cast<LRESULT>(c.rights.size()));
    EXPECT_EQ(std::vector<int>(got, got + c.rights.size()), c.rights);
    for (size_t i = 0; i < c.spans.size(); i++) {
      RECT r = part(static_cast<int>(i));
      EXPECT_EQ(r.left, c.spans[i].first) << i;
      EXPECT_EQ(r.right, c.spans[i].second < 0 ? cr.right : c.spans[i].second) << i;
      EXPECT_EQ(r.top, borders[1]) << i;
      EXPECT_EQ(r.bottom, cr.bottom) << i;
    }
    RECT none;
    EXPECT_FALSE(SendMessageA(bar, SB_GETRECT, c.rights.size(), reinterpret_cast<LPARAM>(&none)));
  }
  EXPECT_FALSE(SendMessageA(bar, SB_SETPARTS, 0, 0));
}

// Texts of every kind come back as they were set, with their kind in the high word; a wide text
// is read back the same in both forms; an owner-drawn part's value comes back and is handed to
// the parent when the part is drawn.
TEST_F(StatusBar, TextsOfEveryKind) {
  create(SBARS_SIZEGRIP);
  int rights[] = {120, 240, 360, -1};
  SendMessageA(bar, SB_SETPARTS, 4, reinterpret_cast<LPARAM>(rights));
  struct Case {
    int part;
    UINT type;
    const char* text;
  } cases[] = {
      {0, 0, "Line 12, column 4"},
      {1, SBT_POPOUT, "INS"},
      {2, SBT_NOBORDERS, "left\tcentre\tright"},
      {3, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    EXPECT_TRUE(SendMessageA(bar, SB_SETTEXTA, c.part | c.type, reinterpret_cast<LPARAM>(c.text)));
    LRESULT r;
    EXPECT_EQ(text(c.part, &r), c.text);
    EXPECT_EQ(LOWORD(r), lstrlenA(c.text));
    EXPECT_EQ(HIWORD(r), c.type);
    EXPECT_EQ(SendMessageA(bar, SB_GETTEXTLENGTHA, c.part, 0), r);
  }
  EXPECT_FALSE(SendMessageA(bar, SB_SETTEXTA, 7, reinterpret_cast<LPARAM>("no such part")));

  // Wide text: kept as ANSI, given back in either form.
  const WCHAR* wide = u"Gr\u00f6\u00dfe 3";
  EXPECT_TRUE(SendMessageA(bar, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(wide)));
  EXPECT_EQ(text(1), "Gr\xf6\xdf" "e 3");
  WCHAR wbuf[32] = {};
  EXPECT_EQ(LOWORD(SendMessageA(bar, SB_GETTEXTW, 1, reinterpret_cast<LPARAM>(wbuf))), 7);
  EXPECT_TRUE(std::basic_string<WCHAR>(wbuf) == wide);
  EXPECT_EQ(LOWORD(SendMessageA(bar, SB_GETTEXTLENGTHW, 1, 0)), 7);

  // An icon beside a part's text.
  HICON icon = LoadIconA(nullptr, IDI_APPLICATION);
  EXPECT_TRUE(SendMessageA(bar, SB_SETICON, 0, reinterpret_cast<LPARAM>(icon)));
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(bar, SB_GETICON, 0, 0)), icon);
  EXPECT_EQ(SendMessageA(bar, SB_GETICON, 1, 0), 0);

  // Owner-drawn: the value, and one WM_DRAWITEM for the part when the bar is painted.
  EXPECT_TRUE(SendMessageA(bar, SB_SETTEXTA, 3 | SBT_OWNERDRAW, 0xABCD));
  EXPECT_EQ(SendMessageA(bar, SB_GETTEXTA, 3, 0), 0xABCD);
  Parent::drawn.clear();
  repaint(bar);
  ASSERT_EQ(Parent::drawn.size(), 1u);
  const DRAWITEMSTRUCT& d = Parent::drawn[0];
  EXPECT_EQ(d.itemID, 3u);
  EXPECT_EQ(d.itemData, 0xABCDu);
  EXPECT_EQ(d.CtlID, 200u);
  EXPECT_EQ(d.hwndItem, bar);
  RECT p3 = part(3), in;
  EXPECT_TRUE(IntersectRect(&in, &p3, &d.rcItem) && EqualRect(&in, &d.rcItem));
}

// The parts' borders as drawn: sunken by default, raised with SBT_POPOUT, none with
// SBT_NOBORDERS (the top-left pixel of each part shows it).
TEST_F(StatusBar, PartBordersAreDrawnAsTheirKindSays) {
  create(0);
  int rights[] = {100, 200, -1};
  SendMessageA(bar, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(rights));
  SendMessageA(bar, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>("a"));
  SendMessageA(bar, SB_SETTEXTA, 1 | SBT_POPOUT, reinterpret_cast<LPARAM>("b"));
  SendMessageA(bar, SB_SETTEXTA, 2 | SBT_NOBORDERS, reinterpret_cast<LPARAM>("c"));
  repaint(bar);
  int cx = 0, cy = 0;
  ASSERT_TRUE(w32CaptureWindow(bar, TRUE, nullptr, &cx, &cy));
  std::vector<DWORD> px(static_cast<size_t>(cx) * cy);
  ASSERT_TRUE(w32CaptureWindow(bar, TRUE, px.data(), &cx, &cy));
  auto rgb = [](int index) {
    COLORREF c = GetSysColor(index);
    return static_cast<DWORD>(GetRValue(c)) << 16 | static_cast<DWORD>(GetGValue(c)) << 8 | GetBValue(c);
  };
  struct Case {
    int part, colour;
  } cases[] = {{0, COLOR_BTNSHADOW}, {1, COLOR_BTNHIGHLIGHT}, {2, COLOR_BTNFACE}};
  for (const Case& c : cases) {
    RECT r = part(c.part);
    EXPECT_EQ(px[static_cast<size_t>(r.top) * cx + r.left], rgb(c.colour)) << c.part;
  }
}

// SB_SIMPLE shows one text over the whole bar and tells the parent; the parts' texts stay.
TEST_F(StatusBar, SimpleModeHasItsOwnText) {
  create(0);
  Parent::describe = [](const NMHDR* nm) { return nm->code == SBN_SIMPLEMODECHANGE ? std::string("simple") : ""; };
  int rights[] = {100, -1};
  SendMessageA(bar, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(rights));
  SendMessageA(bar, SB_SIMPLE, TRUE, 0);
  EXPECT_TRUE(SendMessageA(bar, SB_ISSIMPLE, 0, 0));
  EXPECT_EQ(Parent::trace, std::vector<std::string>{"simple"});
  RECT cr, r = part(0);
  GetClientRect(bar, &cr);
  EXPECT_EQ(r.right, cr.right);
  SendMessageA(bar, SB_SETTEXTA, SB_SIMPLEID, reinterpret_cast<LPARAM>("Compiling..."));
  EXPECT_EQ(text(SB_SIMPLEID), "Compiling...");
  SendMessageA(bar, SB_SIMPLE, FALSE, 0);
  EXPECT_EQ(text(0), "Ready");
  EXPECT_EQ(part(0).right, 100);
  SendMessageA(bar, SB_SIMPLE, FALSE, 0);
  EXPECT_EQ(Parent::trace.size(), 2u);  // only changes are told
}

// A click on a part tells the parent which part; a press on the size grip starts sizing the
// top-level window from its bottom-right corner.
TEST_F(StatusBar, ClicksOnPartsAndTheSizeGrip) {
  create(SBARS_SIZEGRIP);
  int rights[] = {100, 200, -1};
  SendMessageA(bar, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(rights));
  Parent::describe = [](const NMHDR* nm) {
    auto* m = reinterpret_cast<const NMMOUSE*>(nm);
    std::string w = nm->code == NM_CLICK ? "click" : nm->code == NM_RCLICK ? "rclick" : "";
    return w.empty() ? w : w + std::to_string(static_cast<int>(m->dwItemSpec));
  };
  WPARAM sizing = 0;
  Parent::hook = [&](HWND, UINT m, WPARAM wp, LPARAM, LRESULT* r) {
    if (m != WM_SYSCOMMAND) return false;
    sizing = wp;
    *r = 0;
    return true;
  };
  click(bar, centre(part(1)));
  click(bar, centre(part(0)), WM_RBUTTONDOWN, WM_RBUTTONUP);
  EXPECT_EQ(Parent::trace, (std::vector<std::string>{"click1", "rclick0"}));
  EXPECT_EQ(sizing, 0u);
  RECT cr;
  GetClientRect(bar, &cr);
  mouse(WM_LBUTTONDOWN, bar, POINT{cr.right - 3, cr.bottom - 3});
  mouse(WM_LBUTTONUP, bar, POINT{cr.right - 3, cr.bottom - 3});
  EXPECT_EQ(sizing, static_cast<WPARAM>(SC_SIZE | WMSZ_BOTTOMRIGHT));
}

}  // namespace
