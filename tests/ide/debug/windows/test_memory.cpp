// The Memory window over a stand-in library: the view from the rounded address, the address
// entry and its history, the units and formats, changed and unreadable values with their
// colours, the tooltip, the value dialog's checks, and the history kept in the workspace.
#include "fakedbg.h"

#include <algorithm>
#include <functional>

namespace {

using fakedbg::text;

// Drives the window through its own controls and commands: the combo box 1203 holds the address
// and its history, the list 1214 the memory rows. Nothing is cached, so the helpers still work
// after the window has been destroyed and opened again.
class Memory : public fakedbg::Windows {
 protected:
  void SetUp() override {
    fakedbg::Windows::SetUp();
    // Addresses from 0x80000000 up cannot be read unless a test changes the range; a view there
    // still has its address column.
    lib.readLow = 0x0;
    lib.readHigh = 0x80000000u;
    // As at the program's start (the window's state outlives it within a process).
    ASSERT_EQ(memLoadWorkspace("[Addresses]\naddress0=1000\n"), 1);
  }
  HWND list() { return memWindow() ? GetDlgItem(memWindow(), 1214) : NULL; }
  HWND combo() { return memWindow() ? GetDlgItem(memWindow(), 1203) : NULL; }
  // Returns the list once pending messages have run. A second call while the window is open
  // returns the current list too.
  HWND open() {
    EXPECT_EQ(debugShowMemory(), 1);
    w32RunUntilIdle();
    return list();
  }
  // Types the text into the address field and presses Enter.
  void enter(const char* address) {
    // The IDOK command is sent straight to the window, so the focus does not matter. Afterwards
    // the window has either moved its view or put up a recorded message box.
    SetWindowTextA(combo(), address);
    SendMessageA(memWindow(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    w32RunUntilIdle();
  }
  // The ids used below are 40224, 40225 and 40226 for units of one, two and four bytes, and 40221,
  // 40222 and 40223 for hexadecimal, signed and unsigned.
  void command(int id) { SendMessageA(memWindow(), WM_COMMAND, MAKEWPARAM(id, 0), 0); }
  // Entries come in the combo box's order, newest first. CB_GETLBTEXT is given no buffer size, so
  // t must be long enough for any entry; the longest here, 4294967295, has ten characters.
  std::vector<std::string> history() {
    std::vector<std::string> out;
    int n = (int)SendMessageA(combo(), CB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; i++) {
      char t[32] = "";
      SendMessageA(combo(), CB_GETLBTEXT, (WPARAM)i, (LPARAM)t);
      out.push_back(t);
    }
    return out;
  }
  std::string field() {
    char t[64] = "";
    GetWindowTextA(combo(), t, sizeof t);
    return t;
  }
  // The count comes from the header itself, so comparing the result checks both the number of
  // columns and their titles.
  std::vector<std::string> headers() {
    std::vector<std::string> out;
    HWND h = ListView_GetHeader(list());
    for (int c = 0; c < Header_GetItemCount(h); c++) {
      char t[32] = "";
      LVCOLUMNA col;
      std::memset(&col, 0, sizeof col);
      col.mask = LVCF_TEXT;
      col.pszText = t;
      col.cchTextMax = sizeof t;
      ListView_GetColumn(list(), c, &col);
      out.push_back(t);
    }
    return out;
  }
};

// The view is 4096 bytes long and starts at the address rounded down to 2048: 0x1234 becomes
// 0x1000, and 256 rows of 16 bytes end with the row at 0x1FF0.
TEST_F(Memory, AnAddressShowsTheViewFromItsHalfWithItsRowVisible) {
  HWND l = open();
  ASSERT_TRUE(l);
  EXPECT_EQ(headers(), (std::vector<std::string>{"Address", "0", "4", "8", "C", "ASCII"}));
  enter("0x1234");
  EXPECT_EQ(ListView_GetItemCount(l), 256);
  EXPECT_EQ(text(l, 0, 0), "0x00001000");
  EXPECT_EQ(text(l, 255, 0), "0x00001FF0");
  // 0x234 is 564, and 564 / 16 is 35; row 35 starts 560 bytes in, at 0x1230.
  int row = 0x234 / 16;
  EXPECT_EQ(text(l, row, 0), "0x00001230");
  // Rows from top up to but not including top + page are wholly visible, so these two checks show
  // that the list was scrolled to the address.
  int top = ListView_GetTopIndex(l), page = ListView_GetCountPerPage(l);
  EXPECT_LE(top, row);
  EXPECT_LT(row, top + page);
  // Bytes 0x30, 0x31, ... read as little-endian doublewords.
  EXPECT_EQ(text(l, row, 1), "33323130");
  // The pattern bytes 0x30 to 0x3F are printable, so the ASCII column shows the characters
  // themselves.
  EXPECT_EQ(text(l, row, 5), "0123456789:;<=>?");
  EXPECT_EQ(field(), "0x1234");
  EXPECT_EQ(history()[0], "0x1234");
  fakedbg::capture(memWindow(), "memory.png");
}

// An accepted address is written back in its own base, without spaces and with capital hex digits.
// The limit is 32 bits: 4294967295 is taken and 4294967296 refused. A refusal shows one message
// box and leaves the view and the history alone.
TEST_F(Memory, AddressEntryReadsHexadecimalOrDecimalAndRefusesTheRest) {
  HWND l = open();
  struct Case {
    const char* typed;
    const char* rewritten;  // NULL: refused
    const char* firstRow;
  } cases[] = {
      {"0x1234", "0x1234", "0x00001000"},
      {" 8192", "8192", "0x00002000"},
      {"0xffffffff", "0xFFFFFFFF", "0xFFFFF800"},
      {"4294967295", "4294967295", "0xFFFFF800"},
      {"0x100000000", nullptr, nullptr},
      {"4294967296", nullptr, nullptr},
      {"12abc", nullptr, nullptr},
      {"", nullptr, nullptr},
  };
  for (const Case& k : cases) {
    fakedbg::boxes().clear();
    // Gives each case the same known view and first history entry; after a refusal both must still
    // be those of 0x3000.
    enter("0x3000");
    enter(k.typed);
    if (k.rewritten) {
      EXPECT_TRUE(fakedbg::boxes().empty()) << k.typed;
      EXPECT_EQ(field(), k.rewritten) << k.typed;
      EXPECT_EQ(text(l, 0, 0), k.firstRow) << k.typed;
    } else {
      // Fatal, because the next line indexes the first box.
      ASSERT_EQ(fakedbg::boxes().size(), 1u) << k.typed;
      EXPECT_EQ(fakedbg::boxes()[0], "Invalid value for 'address'");
      EXPECT_EQ(text(l, 0, 0), "0x00003000") << k.typed;
      EXPECT_EQ(history()[0], "0x3000") << k.typed;
    }
  }
}

// Entering 0x1000 only moves the start entry, so eleven different addresses compete for ten places
// and the oldest, 0x1000, drops out.
TEST_F(Memory, HistoryKeepsTenNewestFirstAndMovesAnExistingOneToTheFront) {
  open();
  for (int i = 1; i <= 11; i++) {
    char a[16];
    std::snprintf(a, sizeof a, "0x%X", i * 0x1000);
    enter(a);
  }
  std::vector<std::string> h = history();
  ASSERT_EQ(h.size(), 10u);
  EXPECT_EQ(h.front(), "0xB000");
  EXPECT_EQ(h.back(), "0x2000");  // 0x1000 (also the start entry) is gone
  // 0x5000 is already in the list, so it moves to the front and pushes no other entry out.
  enter("0x5000");
  h = history();
  ASSERT_EQ(h.size(), 10u);
  EXPECT_EQ(h[0], "0x5000");
  EXPECT_EQ(h[1], "0xB000");
  EXPECT_EQ(std::count(h.begin(), h.end(), "0x5000"), 1);
  // Choosing an entry shows it.
  SendMessageA(combo(), CB_SETCURSEL, 9, 0);
  // Setting the selection by message does not notify the parent window, so the notification is
  // sent by hand. Index 9 is the last entry, 0x2000.
  SendMessageA(memWindow(), WM_COMMAND, MAKEWPARAM(1203, CBN_SELCHANGE), (LPARAM)combo());
  EXPECT_EQ(text(list(), 0, 0), "0x00002000");
}

// Bytes not set here keep the address pattern. The cases switch unit and format in turn within one
// window, so a value left over from the previous view would show up.
TEST_F(Memory, UnitsAndFormatsShowTheValuesAsAsked) {
  lib.bytes[0x1000] = 0xFF;
  lib.bytes[0x1001] = 0xFF;
  lib.bytes[0x1002] = 0xFF;
  lib.bytes[0x1003] = 0xFF;
  lib.bytes[0x1008] = 0xFE;
  lib.bytes[0x1009] = 0xFF;
  HWND l = open();
  enter("0x1000");
  struct Case {
    // The column counts from the address column at 0. Column 5 in words is offset 8, where FE FF
    // reads as 0xFFFE, that is -2 or 65534. Column 3 in words is offset 4, where 04 05 reads as
    // 0x0504, that is 1284.
    int unit, format;
    int column;
    const char* shown;
  } cases[] = {
      {40224, 40221, 1, "FF"},       {40224, 40222, 1, "-1"},       {40224, 40223, 1, "255"},
      {40225, 40221, 5, "FFFE"},     {40225, 40222, 5, "-2"},       {40225, 40223, 5, "65534"},
      {40226, 40221, 1, "FFFFFFFF"}, {40226, 40222, 1, "-1"},       {40226, 40223, 1, "4294967295"},
      {40224, 40221, 8, "07"},       {40225, 40223, 3, "1284"},
  };
  for (const Case& k : cases) {
    command(k.unit);
    command(k.format);
    EXPECT_EQ(text(l, 0, k.column), k.shown) << k.unit << " " << k.format;
    // The menu is built anew for each case, so its check marks come from the window's present
    // state.
    HMENU menu = memContextMenu();
    EXPECT_TRUE(GetMenuState(menu, (UINT)k.unit, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(GetMenuState(menu, (UINT)k.format, MF_BYCOMMAND) & MF_CHECKED);
    DestroyMenu(menu);
  }
  command(40224);
  // Bytes are shown eight to a row, so the same 4096 bytes need 512 rows and the second starts at
  // 0x1008. Words are shown eight to a row as well, which is 16 bytes and 256 rows.
  EXPECT_EQ(headers(), (std::vector<std::string>{"Address", "0", "1", "2", "3", "4", "5", "6", "7", "ASCII"}));
  EXPECT_EQ(ListView_GetItemCount(l), 512);
  EXPECT_EQ(text(l, 1, 0), "0x00001008");
  command(40225);
  EXPECT_EQ(headers(), (std::vector<std::string>{"Address", "0", "2", "4", "6", "8", "A", "C", "E", "ASCII"}));
  EXPECT_EQ(ListView_GetItemCount(l), 256);
  EXPECT_EQ(text(l, 1, 0), "0x00001010");
}

// Each refresh compares with the values read just before it, so the red lasts for one stop only.
// In bytes, column 3 is offset 2, which is address 0x1002.
TEST_F(Memory, AChangedValueIsRedAfterTheStopThatChangedItOnly) {
  HWND l = open();
  command(40224);
  enter("0x1000");
  auto colour = [&](int column) { return fakedbg::cellColours(memWindow(), l, 0, column).text; };
  EXPECT_EQ(colour(3), 0x000000u);
  lib.bytes[0x1002] = 0x99;
  ASSERT_EQ(memRefresh(), 1);  // the second stop
  EXPECT_EQ(text(l, 0, 3), "99");
  EXPECT_EQ(colour(3), 0x0000FFu);
  // The unchanged neighbour stays black: marking is per value, not per row.
  EXPECT_EQ(colour(2), 0x000000u);
  ASSERT_EQ(memRefresh(), 1);  // the third stop, unchanged
  EXPECT_EQ(colour(3), 0x000000u);
  // The address and ASCII columns have their own colours; rows alternate.
  EXPECT_EQ(colour(0), 0x007F00u);
  // Colours are stored as blue, green, red from the high byte down, so 0x7F0000 is a dark blue and
  // 0x0000FF above is red.
  EXPECT_EQ(colour(9), 0x7F0000u);
  EXPECT_EQ(fakedbg::cellColours(memWindow(), l, 0, 1).back, 0xFFFFFFu);
  EXPECT_EQ(fakedbg::cellColours(memWindow(), l, 1, 1).back, 0xEFEFEFu);
  // A new address starts without changes.
  lib.bytes[0x1002] = 0x98;
  // The same address typed again counts as a new view: the byte went from 0x99 to 0x98, yet it is
  // not marked.
  enter("0x1000");
  EXPECT_EQ(colour(3), 0x000000u);
}

TEST_F(Memory, AnUnreadableHalfShowsQuestionMarks) {
  lib.readLow = 0x1000;
  lib.readHigh = 0x1800;  // the second half of the view cannot be read
  HWND l = open();
  enter("0x1000");
  // 2048 / 16 is 128, so row 127 at 0x17F0 is the last readable one and row 128 at 0x1800 the
  // first that is not.
  const int lastOfFirst = 2048 / 16 - 1, firstOfSecond = 2048 / 16;
  EXPECT_EQ(text(l, lastOfFirst, 1), "F3F2F1F0");
  // An unreadable value shows as many question marks as its unit has hex digits: eight here, two
  // for a byte and four for a word.
  EXPECT_EQ(text(l, firstOfSecond, 1), "????????");
  EXPECT_EQ(text(l, firstOfSecond, 5), "");
  EXPECT_EQ(text(l, firstOfSecond, 0), "0x00001800");
  EXPECT_EQ(fakedbg::cellColours(memWindow(), l, firstOfSecond, 2).text, 0x808080u);
  command(40224);
  // With eight bytes to a row the same address, 0x1800, is at row 256.
  EXPECT_EQ(text(l, 2048 / 8, 1), "??");
  command(40225);
  EXPECT_EQ(text(l, 2048 / 16, 1), "????");
  // Readable again: shown, not marked as changed.
  lib.readHigh = 0x2000;
  ASSERT_EQ(memRefresh(), 1);
  EXPECT_EQ(text(l, 2048 / 16, 1), "0100");  // words: bytes 00 01
  EXPECT_EQ(fakedbg::cellColours(memWindow(), l, 2048 / 16, 1).text, 0x000000u);
}

// The three units are tried at the same address, 0x1004, in columns 2, 5 and 3. Little-endian F0
// FF FF FF is 0xFFFFFFF0, and -16 comes out in each unit because the sign is taken from the unit's
// own width.
TEST_F(Memory, TooltipShowsTheAddressAndValueUnderTheMouse) {
  lib.bytes[0x1004] = 0xF0;
  lib.bytes[0x1005] = 0xFF;
  lib.bytes[0x1006] = 0xFF;
  lib.bytes[0x1007] = 0xFF;
  lib.readLow = 0x1000;
  lib.readHigh = 0x1800;
  HWND l = open();
  enter("0x1000");
  HWND tip = shelltest::ownedTooltip(memWindow());
  ASSERT_TRUE(tip);
  // The mouse move goes straight to the list and the real cursor stays where it is. The text is
  // then read from the tooltip, whether or not it is visible.
  auto over = [&](int row, int column) {
    POINT p = fakedbg::cellPoint(l, row, column);
    SendMessageA(l, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    return shelltest::toolText(tip, memWindow(), 1);
  };
  EXPECT_EQ(over(0, 2), "[0x00001004]=0xFFFFFFF0 (-16)");
  command(40224);
  EXPECT_EQ(over(0, 5), "[0x00001004]=0xF0 (-16)");
  command(40225);
  EXPECT_EQ(over(0, 3), "[0x00001004]=0xFFF0 (-16)");
  // A row outside the visible part has no point inside the list, so it is scrolled into view
  // first.
  ListView_EnsureVisible(l, 2048 / 16, FALSE);
  EXPECT_EQ(over(2048 / 16, 1), "Memory not available");
  EXPECT_TRUE(IsWindowVisible(tip));
  // Over the address column it hides; and a second after the mouse has left the list.
  over(2048 / 16, 0);
  EXPECT_FALSE(IsWindowVisible(tip));
  over(2048 / 16, 1);
  EXPECT_TRUE(IsWindowVisible(tip));
  RECT r;
  GetWindowRect(memWindow(), &r);
  // No mouse move reaches the list once the cursor is elsewhere, so the real cursor is moved away
  // and the timers are fired at once to spare the wait.
  SetCursorPos(r.right + 50, r.bottom + 50);
  w32FireTimers(GetCurrentThreadId());
  w32RunUntilIdle();
  EXPECT_FALSE(IsWindowVisible(tip));
}

// A tooltip showing tells the value the view holds now: after a stop read the memory again it
// does not keep the old one.  Using the list (a click, the wheel, a key) or leaving the window
// takes it away, so it never stays over the grid or over another window.
TEST_F(Memory, TheTooltipFollowsTheValueAndGoesWhenTheListIsUsed) {
  // Sets the doubleword to 1; the address pattern would have made it 0x07060504.
  for (DWORD a = 0x1004; a < 0x1008; a++) lib.bytes[a] = a == 0x1004 ? 0x01 : 0x00;
  HWND l = open();
  enter("0x1000");
  HWND tip = shelltest::ownedTooltip(memWindow());
  ASSERT_TRUE(tip);
  POINT p = fakedbg::cellPoint(l, 0, 2);
  auto over = [&] {
    SendMessageA(l, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    return shelltest::toolText(tip, memWindow(), 1);
  };
  ASSERT_EQ(over(), "[0x00001004]=0x00000001 (1)");
  lib.bytes[0x1004] = 0x02;
  ASSERT_EQ(memRefresh(), 1);  // the program stopped again
  w32RunUntilIdle();
  // Read without another mouse move, so the refresh itself must have renewed the text.
  EXPECT_EQ(shelltest::toolText(tip, memWindow(), 1), "[0x00001004]=0x00000002 (2)");
  EXPECT_TRUE(IsWindowVisible(tip));
  // The actions hold p by reference, so they use the point worked out afresh for each round and
  // not the one from before the loop.
  const std::pair<const char*, std::function<void()>> uses[] = {
      {"a click", [&] { SendMessageA(l, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
                        SendMessageA(l, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y)); }},
      {"the wheel", [&] { SendMessageA(l, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(p.x, p.y)); }},
      {"a key", [&] { SendMessageA(l, WM_KEYDOWN, VK_DOWN, 0); }},
      {"another window active", [&] { SendMessageA(memWindow(), WM_ACTIVATE, WA_INACTIVE, 0); }},
  };
  for (const auto& [name, use] : uses) {
    // The wheel or the key of an earlier round may have scrolled the list, so row 0 is brought
    // back before its point is computed.
    ListView_EnsureVisible(l, 0, FALSE);
    p = fakedbg::cellPoint(l, 0, 2);
    over();
    // Without this check a tooltip that never appeared would pass as one that was taken away.
    ASSERT_TRUE(IsWindowVisible(tip)) << name;
    use();
    w32RunUntilIdle();
    EXPECT_FALSE(IsWindowVisible(tip)) << name;
  }
}

// Signed bytes run from -128 to 127 and signed words down to -32768, but a signed doubleword also
// accepts 3000000000, above 2147483647, and keeps its bits. A negative value is returned cut to
// the unit: -1 as a byte is 0xFF, not 0xFFFFFFFF.
TEST_F(Memory, ValuesTypedForAUnitMustFitIt) {
  struct Case {
    int unit, format;
    const char* text;
    bool accepted;
    DWORD value;
  } cases[] = {
      {1, MEM_FORMAT_SIGNED, "200", false, 0},     {1, MEM_FORMAT_UNSIGNED, "200", true, 200},
      {1, MEM_FORMAT_SIGNED, "-128", true, 0x80},  {1, MEM_FORMAT_SIGNED, "-129", false, 0},
      {1, MEM_FORMAT_SIGNED, "127", true, 127},    {1, MEM_FORMAT_SIGNED, "-1", true, 0xFF},
      {1, MEM_FORMAT_HEX, "0xFF", true, 0xFF},     {1, MEM_FORMAT_HEX, "0x100", false, 0},
      {1, MEM_FORMAT_HEX, " 7f ", true, 0x7F},     {1, MEM_FORMAT_UNSIGNED, "256", false, 0},
      {1, MEM_FORMAT_UNSIGNED, "-1", false, 0},    {2, MEM_FORMAT_SIGNED, "-32768", true, 0x8000},
      {2, MEM_FORMAT_SIGNED, "32768", false, 0},   {2, MEM_FORMAT_UNSIGNED, "65535", true, 0xFFFF},
      {2, MEM_FORMAT_UNSIGNED, "65536", false, 0}, {2, MEM_FORMAT_HEX, "0x10000", false, 0},
      {4, MEM_FORMAT_SIGNED, "-2147483648", true, 0x80000000u},
      {4, MEM_FORMAT_SIGNED, "-2147483649", false, 0},
      {4, MEM_FORMAT_SIGNED, "3000000000", true, 3000000000u},
      {4, MEM_FORMAT_UNSIGNED, "4294967295", true, 0xFFFFFFFFu},
      {4, MEM_FORMAT_UNSIGNED, "4294967296", false, 0},
      {4, MEM_FORMAT_UNSIGNED, "99999999999999999999", false, 0},
      {4, MEM_FORMAT_HEX, "0xFFFFFFFF", true, 0xFFFFFFFFu},
      {4, MEM_FORMAT_HEX, "0x1FFFFFFFF", false, 0},
      {4, MEM_FORMAT_HEX, "0x", false, 0},         {4, MEM_FORMAT_HEX, "", false, 0},
      {4, MEM_FORMAT_SIGNED, "12 34", false, 0},   {4, MEM_FORMAT_SIGNED, "-", false, 0},
      {4, MEM_FORMAT_UNSIGNED, "1x", false, 0},
  };
  for (const Case& k : cases) {
    // Starts from a pattern that none of the cases expects, so an accepted text whose value was
    // not stored is noticed.
    DWORD v = 0xCCCCCCCC;
    EXPECT_EQ(memParseValue(k.text, k.format, k.unit, &v) != 0, k.accepted)
        << k.unit << " " << k.format << " \"" << k.text << "\"";
    if (k.accepted) EXPECT_EQ(v, k.value) << k.text;
  }
}

// The double click returns only when the dialog has closed, so everything done inside it is played
// by the driver. The value 0xFF is shown as hexadecimal, turned into -1, replaced by 200, refused
// as signed and accepted as unsigned.
TEST_F(Memory, ValueDialogConvertsChecksAndWrites) {
  lib.bytes[0x1000] = 0xFF;
  HWND l = open();
  command(40224);
  enter("0x1000");
  // Each step ends by pressing OK. The first press is refused and the dialog stays open, so the
  // second step works on that same dialog.
  std::vector<std::function<void(HWND)>> steps = {
      [&](HWND d) {
        char title[80] = "";
        GetWindowTextA(d, title, sizeof title);
        EXPECT_STREQ(title, "Modify value at address 0x00001000");
        char t[40] = "";
        GetDlgItemTextA(d, 1250, t, sizeof t);
        EXPECT_STREQ(t, "0xFF");
        EXPECT_EQ(IsDlgButtonChecked(d, 1252), BST_CHECKED);
        w32PressDialogButton(d, 1251);  // signed decimal: converted
        GetDlgItemTextA(d, 1250, t, sizeof t);
        EXPECT_STREQ(t, "-1");
        SetDlgItemTextA(d, 1250, "200");
        w32PressDialogButton(d, IDOK);  // refused, the dialog stays
      },
      [&](HWND d) {
        ASSERT_EQ(fakedbg::boxes().size(), 1u);
        EXPECT_EQ(fakedbg::boxes()[0], "ERROR:Invalid value entered!");
        // The refused value must not have reached the library.
        EXPECT_TRUE(lib.writes.empty());
        w32PressDialogButton(d, 1253);  // unsigned: 200 does not parse as a signed byte, kept
        char t[40] = "";
        GetDlgItemTextA(d, 1250, t, sizeof t);
        EXPECT_STREQ(t, "200");
        w32PressDialogButton(d, IDOK);
      },
  };
  size_t next = 0;
  // Set up before the double click, which does not return while the dialog is open. Windows
  // without the value field 1250 are passed over, and true is returned once the last step has run.
  zqtest::ModalDriver driver([&](HWND d) {
    if (!d || !GetDlgItem(d, 1250)) return false;
    steps[next++](d);
    return next == steps.size();
  });
  fakedbg::doubleClick(l, fakedbg::cellPoint(l, 0, 1));
  EXPECT_FALSE(driver.timedOut());
  EXPECT_EQ(next, steps.size());
  ASSERT_EQ(lib.writes.size(), 1u);
  EXPECT_EQ(lib.writes[0].first, 0x1000u);
  // One byte, the size of the current unit; a doubleword write would also have overwritten the
  // three neighbours.
  EXPECT_EQ(lib.writes[0].second, std::vector<BYTE>{200});
  EXPECT_EQ(text(l, 0, 1), "C8");  // read again
}

// In doublewords row 2 starts at 0x1000 + 2 * 16, which is 0x1020, and a double click on its
// address means the value in that row's first column.
TEST_F(Memory, DoubleClickOnTheAddressEditsTheRowsFirstValueAndNothingOnAnUnreadableOne) {
  lib.readLow = 0x1000;
  lib.readHigh = 0x1800;
  HWND l = open();
  enter("0x1000");
  std::vector<std::string> titles;
  zqtest::ModalDriver driver([&](HWND d) {
    if (!d || !GetDlgItem(d, 1250)) return false;
    char title[80] = "";
    GetWindowTextA(d, title, sizeof title);
    titles.push_back(title);
    w32PressDialogButton(d, IDCANCEL);
    // The driver is never told that it is finished, so a second dialog would be cancelled as well
    // and its title would make the comparison fail.
    return false;
  });
  fakedbg::doubleClick(l, fakedbg::cellPoint(l, 2, 0));
  ListView_EnsureVisible(l, 2048 / 16, FALSE);
  fakedbg::doubleClick(l, fakedbg::cellPoint(l, 2048 / 16, 2));  // unreadable: no dialog
  w32RunUntilIdle();
  EXPECT_EQ(titles, std::vector<std::string>{"Modify value at address 0x00001020"});
  EXPECT_TRUE(lib.writes.empty());
}

// Addresses are kept in hexadecimal without a prefix. Text that is no number and nine digits, too
// many for 32 bits, are dropped, and the rest are numbered again without gaps, so address4 is
// saved as address2.
TEST_F(Memory, WorkspaceKeepsTheHistory) {
  std::string ini = "[Addresses]\naddress0=2000\naddress1=1234\naddress2=zz\naddress3=fffffffff\naddress4=10\n";
  open();
  // Bytes and signed are chosen first so that the checks after loading can tell that it returns to
  // doublewords and hexadecimal.
  command(40224);
  command(40222);
  ASSERT_EQ(memLoadWorkspace(ini.c_str()), 1);
  EXPECT_EQ(fakedbg::written(&memSaveWorkspace), "[Addresses]\r\naddress0=2000\r\naddress1=1234\r\naddress2=10\r\n");
  EXPECT_EQ(text(list(), 0, 0), "0x00002000");
  EXPECT_EQ(headers(), (std::vector<std::string>{"Address", "0", "4", "8", "C", "ASCII"}));
  HMENU menu = memContextMenu();
  EXPECT_TRUE(GetMenuState(menu, 40221, MF_BYCOMMAND) & MF_CHECKED);
  DestroyMenu(menu);
  // None kept: the address 0x123456, the history its first entry.
  ASSERT_EQ(memLoadWorkspace("[View]\nwindows=4\n"), 1);
  // The address shown does not enter the history: 0x123456 is in the field and the view starts at
  // 0x123000, yet only the earlier first entry, 2000, is saved.
  EXPECT_EQ(fakedbg::written(&memSaveWorkspace), "[Addresses]\r\naddress0=2000\r\n");
  EXPECT_EQ(text(list(), 0, 0), "0x00123000");
  EXPECT_EQ(field(), "0x123456");
}

// Each unit keeps its own column widths in the settings, under names such as bcol1 for bytes and
// wcol5 for doublewords. They are stored when the unit is changed and when the window is
// destroyed.
TEST_F(Memory, WindowNeedsTheLibraryAndKeepsItsRectangleAndWidths) {
  gDebug.debugFlags = 0;
  EXPECT_EQ(debugShowMemory(), 0);
  gDebug.debugFlags = DBG_FLAG_BOUND;
  // With no window there is nothing to read again, and the call reports 0 even though the library
  // is bound.
  EXPECT_EQ(memRefresh(), 0);
  HWND l = open();
  EXPECT_EQ(gIdeMemoryWindow, memWindow());
  EXPECT_EQ(ListView_GetColumnWidth(l, 0), 88);  // wcol0
  command(40224);
  EXPECT_EQ(ListView_GetColumnWidth(l, 9), 80);  // bcol9
  ListView_SetColumnWidth(l, 1, 33);
  command(40226);  // the byte view's widths are kept
  EXPECT_EQ(*settingsInt("Memory", "bcol1"), 33);
  ListView_SetColumnWidth(l, 5, 150);
  SetWindowPos(memWindow(), NULL, 30, 40, 420, 260, SWP_NOZORDER);
  memDestroy();
  EXPECT_FALSE(memWindow());
  EXPECT_FALSE(gIdeMemoryWindow);
  EXPECT_FALSE(gDebug.debugFlags & DBG_FLAG_MEMORY);
  EXPECT_EQ(*settingsInt("Memory", "wcol5"), 150);
  EXPECT_EQ(*settingsInt("Memory", "w2l"), 30);
  // The settings hold edges, not sizes: a top of 40 and a height of 260 give a bottom of 300.
  EXPECT_EQ(*settingsInt("Memory", "w2b"), 300);
}

}  // namespace
