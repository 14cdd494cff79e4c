// The Registers, Call Stack and Variables windows over a stand-in library: the sixteen registers
// with their colours through failed and successful reads, writing each register's own field, the
// register dialog; the call stack reversed and folded, unfolding and folding by the state image,
// the row texts and colours, the kept widths and translucency.
#include "fakedbg.h"

#include <algorithm>
#include <cstddef>
#include <functional>

namespace {

// The width of a column's title in the list's font.
int titleWidth(HWND list, int column) {
  // The string width is the bare text without the column's padding, so callers add 8 pixels before
  // comparing it with a column width.
  char title[64] = "";
  LVCOLUMNA col;
  std::memset(&col, 0, sizeof col);
  col.mask = LVCF_TEXT;
  col.pszText = title;
  col.cchTextMax = sizeof title;
  ListView_GetColumn(list, column, &col);
  return ListView_GetStringWidth(list, title);
}

using fakedbg::text;

// The position in this table is the row in the window and also the index into kFields, so both
// must keep the same order. The tests use rows 6 (EIP) and 13 (SS) as literals.
const char* const kNames[16] = {"EAX", "EBX", "ECX", "EDX", "ESI", "EDI", "EIP", "ESP",
                                "EBP", "EFL", "CS",  "DS",  "ES",  "SS",  "FS",  "GS"};
const size_t kFields[16] = {offsetof(CONTEXT, Eax),   offsetof(CONTEXT, Ebx),   offsetof(CONTEXT, Ecx),
                            offsetof(CONTEXT, Edx),   offsetof(CONTEXT, Esi),   offsetof(CONTEXT, Edi),
                            offsetof(CONTEXT, Eip),   offsetof(CONTEXT, Esp),   offsetof(CONTEXT, Ebp),
                            offsetof(CONTEXT, EFlags), offsetof(CONTEXT, SegCs), offsetof(CONTEXT, SegDs),
                            offsetof(CONTEXT, SegEs), offsetof(CONTEXT, SegSs), offsetof(CONTEXT, SegFs),
                            offsetof(CONTEXT, SegGs)};
// Returns a reference into the caller's context, so a test can both read and set a register by
// row. Nothing checks the row, which must be 0 to 15.
DWORD& field(CONTEXT& c, int row) { return *(DWORD*)((BYTE*)&c + kFields[row]); }

class Registers : public fakedbg::Windows {
 protected:
  HWND list() { return regWindow() ? GetDlgItem(regWindow(), 100) : NULL; }
  // The check is an EXPECT because gtest's ASSERT macros return without a value and so don't fit a
  // function returning a handle. Callers check the result where they need it.
  HWND open() {
    EXPECT_EQ(debugShowRegisters(), 1);
    w32RunUntilIdle();
    return list();
  }
  COLORREF colour(int row) { return fakedbg::cellColours(regWindow(), list(), row, 1).text; }
};

TEST_F(Registers, SixteenRowsRedWhenChangedGreyWhenUnreadable) {
  // The first read is compared with zeros, so any nonzero value counts as a change: EAX at 0x100
  // turns red, while EBX, set to 0 below, stays black.
  for (int r = 0; r < 16; r++) field(lib.context, r) = 0x100 + (DWORD)r;
  field(lib.context, 1) = 0;  // EBX as before the first read
  HWND l = open();
  ASSERT_TRUE(l);
  EXPECT_EQ(lib.lastReadFlags, 0x10007u);
  ASSERT_EQ(ListView_GetItemCount(l), 16);
  for (int r = 0; r < 16; r++) {
    char value[16];
    std::snprintf(value, sizeof value, "0x%08x", 0x100 + r);
    EXPECT_EQ(text(l, r, 0), kNames[r]);
    EXPECT_EQ(text(l, r, 1), r == 1 ? "0x00000000" : value) << kNames[r];
    // A COLORREF keeps red in its lowest byte, so 0x0000FF is red.
    EXPECT_EQ(colour(r), r == 1 ? 0x000000u : 0x0000FFu) << kNames[r];
    EXPECT_EQ(fakedbg::cellColours(regWindow(), l, r, 1).back, r % 2 == 0 ? 0xFFFFFFu : 0xEFEFEFu);
  }
  ASSERT_EQ(regRefresh(), 1);  // nothing changed
  for (int r = 0; r < 16; r++) EXPECT_EQ(colour(r), 0x000000u) << kNames[r];
  fakedbg::capture(regWindow(), "registers.png");
  lib.registersFail = true;
  // The refresh still returns 1 although the read fails. The result tells whether the window is
  // open, as the 0 after DestroyWindow below shows.
  ASSERT_EQ(regRefresh(), 1);
  for (int r = 0; r < 16; r++) {
    EXPECT_EQ(text(l, r, 1), "????????") << kNames[r];
    EXPECT_EQ(colour(r), 0x808080u) << kNames[r];
  }
  // The next read compares with the values stored before the failure.
  lib.registersFail = false;
  // Only EIP differs from the last good read (0x106 then, 0x401234 now), so it alone turns red.
  // Had the failed read cleared the stored values, the other rows would turn red too.
  field(lib.context, 6) = 0x401234;  // EIP
  ASSERT_EQ(regRefresh(), 1);
  for (int r = 0; r < 16; r++) EXPECT_EQ(colour(r), r == 6 ? 0x0000FFu : 0x000000u) << kNames[r];
  EXPECT_EQ(text(l, 6, 1), "0x00401234");
  DestroyWindow(regWindow());
  EXPECT_EQ(regRefresh(), 0);
  EXPECT_FALSE(gDebug.debugFlags & DBG_FLAG_REGISTERS);
}

TEST_F(Registers, WindowIsNoLargerThanItsSixteenRows) {
  HWND l = open();
  MINMAXINFO m;
  std::memset(&m, 0, sizeof m);
  // Starts far above any expected limit, so the exact sizes checked below can only come from the
  // window's own handler.
  m.ptMaxTrackSize = {5000, 5000};
  SendMessageA(regWindow(), WM_GETMINMAXINFO, 0, (LPARAM)&m);
  RECT w, c, row, header;
  GetWindowRect(regWindow(), &w);
  GetClientRect(regWindow(), &c);
  ListView_GetItemRect(l, 0, &row, LVIR_BOUNDS);
  GetWindowRect(ListView_GetHeader(l), &header);
  // The columns are 60 and 116 wide, or wider where their titles need it (in the fixed font
  // "Register" needs more than 60): the window is no wider than they are.
  const int defaults[] = {60, 116};
  int widths = 0;
  for (int k = 0; k < 2; k++) {
    int width = ListView_GetColumnWidth(l, k);
    EXPECT_GE(width, defaults[k]) << k;
    EXPECT_GE(width, titleWidth(l, k) + 8) << k << ": the title is cut";
    widths += width;
  }
  // A client rectangle starts at 0, so the window's width less c.right is the width of the frame.
  // The limit is therefore the columns, the frame and a fixed 5; the height below is built the
  // same way from the header, the frame, sixteen rows and 17.
  EXPECT_EQ(m.ptMaxTrackSize.x, widths + (w.right - w.left) - c.right + 5);
  EXPECT_EQ(m.ptMaxTrackSize.y,
            (header.bottom - header.top) + (w.bottom - w.top) - c.bottom + 16 * (row.bottom - row.top) + 17);
}

TEST_F(Registers, WritingARowChangesItsOwnFieldOnly) {
  for (int r = 0; r < 16; r++) field(lib.context, r) = 0x100 + (DWORD)r;
  for (int row = 0; row < 16; row++) {
    // Writes accumulate in lib.context, so the copy is taken anew for each row: when row 2 is
    // written, rows 0 and 1 already hold their 0xABC values and must keep them.
    CONTEXT before = lib.context;
    ASSERT_EQ(regWrite(row, 0xABC00000u + (DWORD)row), 1) << kNames[row];
    ASSERT_FALSE(lib.written.empty());
    CONTEXT after = lib.written.back();
    // Checking all sixteen fields catches a wrong offset twice, once in the row that missed its
    // value and once in the field that got it instead.
    for (int r = 0; r < 16; r++)
      EXPECT_EQ(field(after, r), r == row ? 0xABC00000u + (DWORD)row : field(before, r))
          << "writing " << kNames[row] << ", " << kNames[r];
  }
  EXPECT_EQ(lib.context.SegSs, 0xABC0000Du);  // SS is row 13
  lib.registersFail = true;
  // While registersFail is set, regWrite returns 0 and hands no context to the library, so the
  // count of writes stays the same.
  size_t writes = lib.written.size();
  EXPECT_EQ(regWrite(0, 1), 0);
  EXPECT_EQ(lib.written.size(), writes);
  EXPECT_EQ(regWrite(16, 1), 0);
}

TEST_F(Registers, DialogEditsTheRegisterOfTheRow) {
  lib.context.SegSs = 0x2B;
  HWND l = open();
  // The dialog is modal and holds up the double click below until it closes, so these steps run
  // from the driver's callback, one for each call that finds the dialog.
  std::vector<std::function<void(HWND)>> steps = {
      [&](HWND d) {
        char title[64] = "", t[40] = "";
        GetWindowTextA(d, title, sizeof title);
        EXPECT_STREQ(title, "Modify register SS");
        GetDlgItemTextA(d, 1250, t, sizeof t);
        EXPECT_STREQ(t, "0x0000002B");
        // This button turns the hexadecimal text into decimal: 0x2B is 43.
        w32PressDialogButton(d, 1251);
        GetDlgItemTextA(d, 1250, t, sizeof t);
        EXPECT_STREQ(t, "43");
        // Text that isn't wholly a number is refused. The next step relies on the dialog staying
        // open after the error, with nothing written.
        SetDlgItemTextA(d, 1250, "4x");
        w32PressDialogButton(d, IDOK);
      },
      [&](HWND d) {
        ASSERT_EQ(fakedbg::boxes().size(), 1u);
        EXPECT_EQ(fakedbg::boxes()[0], "ERROR:Invalid value entered!");
        EXPECT_TRUE(lib.written.empty());
        // A negative decimal is accepted and stored as its 32-bit pattern, so -2 becomes
        // 0xFFFFFFFE.
        SetDlgItemTextA(d, 1250, "-2");
        w32PressDialogButton(d, IDOK);
      },
  };
  size_t next = 0;
  zqtest::ModalDriver driver([&](HWND d) {
    // Control 1250 marks the register dialog. For any other window, or none, the driver is told to
    // go on waiting and no step is used up.
    if (!d || !GetDlgItem(d, 1250)) return false;
    steps[next++](d);
    return next == steps.size();
  });
  // Row 13 may lie below the visible part of the list, and the click needs a point on screen.
  ListView_EnsureVisible(l, 13, FALSE);
  fakedbg::doubleClick(l, fakedbg::cellPoint(l, 13, 1));
  EXPECT_FALSE(driver.timedOut());
  EXPECT_EQ(next, steps.size());
  ASSERT_EQ(lib.written.size(), 1u);
  EXPECT_EQ(lib.written[0].SegSs, 0xFFFFFFFEu);
  EXPECT_EQ(text(l, 13, 1), "0xfffffffe");
  // A grey row opens nothing.
  lib.registersFail = true;
  regRefresh();
  fakedbg::doubleClick(l, fakedbg::cellPoint(l, 13, 1));
  w32RunUntilIdle();
  EXPECT_EQ(lib.written.size(), 1u);
}

// Where the system keeps a register as it was (the segment registers here), the change is
// reported and the old value stays shown.
TEST_F(Registers, ARegisterTheSystemKeepsIsReportedAndShowsItsOldValue) {
  lib.context.SegSs = 0x2B;
  lib.keepSegments = true;
  // The write gives 0 because the register still holds 0x2B afterwards; EAX, which the library
  // does change, gives 1 below.
  EXPECT_EQ(regWrite(13, 0x10), 0);
  EXPECT_EQ(lib.context.SegSs, 0x2Bu);
  EXPECT_EQ(regWrite(0, 0x10), 1);  // EAX changes
  EXPECT_EQ(lib.context.Eax, 0x10u);
  HWND l = open();
  // Drops whatever the direct writes above may have recorded, so that the single box expected at
  // the end comes from the dialog.
  fakedbg::boxes().clear();
  zqtest::ModalDriver driver([&](HWND d) {
    if (!d || !GetDlgItem(d, 1250)) return false;
    SetDlgItemTextA(d, 1250, "0x10");
    w32PressDialogButton(d, IDOK);
    return true;
  });
  ListView_EnsureVisible(l, 13, FALSE);
  fakedbg::doubleClick(l, fakedbg::cellPoint(l, 13, 1));
  EXPECT_FALSE(driver.timedOut());
  ASSERT_EQ(fakedbg::boxes().size(), 1u);
  EXPECT_EQ(fakedbg::boxes()[0], "ERROR: Register SS could not be changed.");
  EXPECT_EQ(text(l, 13, 1), "0x0000002b");
  lib.keepSegments = false;
}

// ---- Call Stack --------------------------------------------------------------------------------
class CallStack : public fakedbg::Windows {
 protected:
  HWND list() { return stackWindow() ? GetDlgItem(stackWindow(), 100) : NULL; }
  HWND open() {
    EXPECT_EQ(debugShowCallStack(), 1);
    w32RunUntilIdle();
    return list();
  }
  // The library's list, innermost first.
  DebugStackFrame* frames(std::vector<DebugStackFrame> f) {
    // The frames are copied into the fixture because the links point into this vector. The
    // returned pointer is good only until held is cleared or filled again, and the strings aren't
    // copied, so they must outlive their use.
    held = f;
    // Links are set only after the copy, when the elements have their final addresses; the last
    // frame gets null, which ends the list.
    for (size_t i = 0; i < held.size(); i++) held[i].next = i + 1 < held.size() ? &held[i + 1] : nullptr;
    return held.empty() ? nullptr : &held[0];
  }
  DebugStackFrame frame(DWORD address, const char* routine, DWORD offset, const char* module, const char* file,
                        int line, int column) {
    DebugStackFrame f;
    // Clears the link as well, which frames() fills in later. Line and column count from zero
    // here, while the window shows them from one.
    std::memset(&f, 0, sizeof f);
    f.address = address;
    f.routine = (LPSTR)routine;
    f.offset = offset;
    f.module = (LPSTR)module;
    f.file = (LPSTR)file;
    f.line = line;
    f.column = column;
    return f;
  }
  std::vector<std::string> counts() { return fakedbg::columnTexts(list(), 0); }
  // The state image index sits in bits 12 to 15 of the item state. In these tests 0 is a row
  // without an image, 1 an unfolded row and 2 a folded one.
  std::vector<int> images() {
    std::vector<int> out;
    for (int r = 0; r < ListView_GetItemCount(list()); r++)
      out.push_back((int)(ListView_GetItemState(list(), r, LVIS_STATEIMAGEMASK) >> 12));
    return out;
  }
  void clickImage(int row) {
    POINT p;
    ASSERT_TRUE(fakedbg::stateImagePoint(list(), row, &p)) << row;
    fakedbg::click(list(), p);
    w32RunUntilIdle();
  }
  std::vector<DebugStackFrame> held;
};

TEST_F(CallStack, FramesShowOutermostFirstWithRunsFoldedIntoCountedRows) {
  HWND l = open();
  ASSERT_TRUE(l);
  // Six frames give four rows: the order is reversed and the three neighbouring frames at 0x402020
  // become one row with the count 3.
  EXPECT_EQ(stackFill(frames({
                frame(0x401010, "inner", 0x10, "m.dll", "C:\\src\\m.zq", 4, 2),
                frame(0x402020, "rec", 0x20, "m.dll", "C:\\src\\m.zq", 9, 0),
                frame(0x402020, "rec", 0x20, "m.dll", "C:\\src\\m.zq", 9, 0),
                frame(0x402020, "rec", 0x20, "m.dll", "C:\\src\\m.zq", 9, 0),
                frame(0x403030, nullptr, 0, "q.exe", nullptr, 0, 0),
                frame(0, nullptr, 0, nullptr, nullptr, 0, 0),
            })),
            1);
  held.clear();  // the library's list goes; the window keeps its own copies
  ASSERT_EQ(ListView_GetItemCount(l), 4);
  struct Row {
    const char* texts[4];
  } rows[] = {
      {{"", "", ".???", ""}},
      {{"", "00403030h", "q.exe.???", ""}},
      {{"3", "00402020h", "m.dll.rec+00000020h", "C:\\src\\m.zq:10:1"}},
      {{"", "00401010h", "m.dll.inner+00000010h", "C:\\src\\m.zq:5:3"}},
  };
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) EXPECT_EQ(text(l, r, c), rows[r].texts[c]) << "row " << r << " column " << c;
  EXPECT_EQ(images(), (std::vector<int>{0, 0, 2, 0}));
  // Blue is the highest byte of a COLORREF, so 0x7F0000 is dark blue and 0x007F00 dark green.
  struct Colour {
    int column;
    COLORREF text;
  } colours[] = {{0, 0x000000}, {1, 0x007F00}, {2, 0x7F0000}, {3, 0x000000}};
  for (const Colour& c : colours)
    EXPECT_EQ(fakedbg::cellColours(stackWindow(), l, 2, c.column).text, c.text) << c.column;
  EXPECT_EQ(fakedbg::cellColours(stackWindow(), l, 3, 0).back, 0xEFEFEFu);
  fakedbg::capture(stackWindow(), "callstack.png");
}

TEST_F(CallStack, StateImageUnfoldsOneFrameAtATimeAndFoldsBack) {
  HWND l = open();
  stackFill(frames({
      frame(0x401010, "inner", 0x10, "m.dll", nullptr, 0, 0),
      frame(0x402020, "rec", 0x20, "m.dll", nullptr, 0, 0),
      frame(0x402020, "rec", 0x20, "m.dll", nullptr, 0, 0),
      frame(0x402020, "rec", 0x20, "m.dll", nullptr, 0, 0),
  }));
  EXPECT_EQ(counts(), (std::vector<std::string>{"3", ""}));
  // A click takes a single frame off the run: the row of 3 becomes a row of one frame followed by
  // a row of 2.
  clickImage(0);
  EXPECT_EQ(counts(), (std::vector<std::string>{"", "2", ""}));
  EXPECT_EQ(images(), (std::vector<int>{1, 2, 0}));
  clickImage(1);
  EXPECT_EQ(counts(), (std::vector<std::string>{"", "", "", ""}));
  // The last frame of the run has no image, as no row of its address follows it to be folded in.
  EXPECT_EQ(images(), (std::vector<int>{1, 1, 0, 0}));
  EXPECT_EQ(text(l, 2, 1), "00402020h");
  EXPECT_EQ(text(l, 3, 2), "m.dll.inner+00000010h");
  // A row of one frame takes the following rows of its address back.
  clickImage(0);
  EXPECT_EQ(counts(), (std::vector<std::string>{"3", ""}));
  EXPECT_EQ(images(), (std::vector<int>{2, 0}));
  // A new list replaces the rows.
  stackFill(frames({frame(0x405000, "main", 0, "q.exe", nullptr, 0, 0)}));
  EXPECT_EQ(counts(), (std::vector<std::string>{""}));
  EXPECT_EQ(text(l, 0, 2), "q.exe.main+00000000h");
}

TEST_F(CallStack, DoubleClickOpensTheFramesSourcePosition) {
  std::string file = dir.write("prog.zq", "one\ntwo\nthree\nfour\nfive\n");
  HWND l = open();
  stackFill(frames({frame(0x401010, "inner", 0x10, "m.dll", file.c_str(), 3, 1),
                    frame(0x402020, "main", 0x20, "m.dll", file.c_str(), 1, 0)}));
  fakedbg::doubleClick(l, fakedbg::cellPoint(l, 1, 2));  // the inner frame: the second row
  w32RunUntilIdle();
  EdiDoc* doc = ideGetActiveEditor();
  ASSERT_TRUE(doc);
  EXPECT_EQ(ideSamePath(EdiGetFileName(doc), file.c_str()), 1);
  int line = -1, column = -1;
  EdiGetLineCol(doc, &line, &column);
  EXPECT_EQ(line, 3);
  EXPECT_EQ(column, 1);
}

// A long routine name and a long path: their columns take the room the window has (every column
// stays in sight), and show whole once the user makes the window wide enough; a later fill of
// short texts narrows nothing.
TEST_F(CallStack, LongNamesAndPathsShowWholeInTheRoomThereIs) {
  HWND l = open();
  std::string path = "/home/someone/Zoquel Projects/AProjectOfALongName/AProjectOfALongName.zq";
  stackFill(frames({frame(0x401010, "AProcedureOfAVeryLongNameIndeed", 0x10, "AProjectOfALongName.dll", path.c_str(), 2, 0),
                    frame(0x402020, "QueryEntryPoint", 0, "AProjectOfALongNameQuery.exe", nullptr, 0, 0)}));
  auto rowWidth = [&] {
    int sum = 0;
    for (int c = 0; c < 4; c++) sum += ListView_GetColumnWidth(l, c);
    return sum;
  };
  // Takes the wider of the two rows' texts, without padding. That is why the columns must later be
  // strictly wider than this.
  auto textWidth = [&](int c) {
    int widest = 0;
    for (int r = 0; r < 2; r++) widest = std::max(widest, ListView_GetStringWidth(l, text(l, r, c).c_str()));
    return widest;
  };
  RECT client;
  GetClientRect(l, &client);
  // The default widths add up to 580, so a client area narrower than that may be exceeded;
  // otherwise the four columns must fit inside it.
  EXPECT_LE(rowWidth(), std::max<int>(client.right, 80 + 40 + 180 + 280)) << "a column pushed out of sight";
  EXPECT_GE(ListView_GetColumnWidth(l, 2), 180);
  // The user widens the window: the names and the path whole.
  RECT w;
  GetWindowRect(stackWindow(), &w);
  // Only the width changes: the flags keep the position and the order, and the old height is
  // passed back.
  SetWindowPos(stackWindow(), NULL, 0, 0, 1200, w.bottom - w.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  w32RunUntilIdle();
  int widths[4];
  for (int c = 0; c < 4; c++) widths[c] = ListView_GetColumnWidth(l, c);
  for (int c : {2, 3}) EXPECT_GT(widths[c], textWidth(c)) << "column " << c;
  GetClientRect(l, &client);
  EXPECT_LE(rowWidth(), client.right);
  EXPECT_EQ(widths[1], 80) << "the addresses fit already";
  // One row of short texts must leave all four widths as they were after the widening.
  stackFill(frames({frame(0x405000, "m", 0, "q.exe", nullptr, 0, 0)}));
  for (int c = 0; c < 4; c++) EXPECT_EQ(ListView_GetColumnWidth(l, c), widths[c]) << c;
}

TEST_F(CallStack, WindowKeepsItsWidthsAndTranslucency) {
  EXPECT_EQ(stackFill(nullptr), 0);  // not open
  HWND l = open();
  EXPECT_TRUE(gDebug.debugFlags & DBG_FLAG_CALLSTACK);
  // The default widths; "Count" is wider than 40 to show its title whole.
  const int defaults[] = {40, 80, 180, 280};
  // The first column is checked only from below, since its width depends on how wide the title is
  // in the font.
  EXPECT_GE(ListView_GetColumnWidth(l, 0), std::max(defaults[0], titleWidth(l, 0) + 8));
  for (int c = 1; c < 4; c++) EXPECT_EQ(ListView_GetColumnWidth(l, c), defaults[c]) << c;
  EXPECT_EQ((int)(INT_PTR)GetPropA(stackWindow(), "PROP_TRANSLUCENCY"), 255);
  // The width is changed on the list and the alpha on the window's property, so the settings
  // checked below show that closing the window reads both back and stores them.
  ListView_SetColumnWidth(l, 2, 222);
  SetPropA(stackWindow(), "PROP_TRANSLUCENCY", (HANDLE)(INT_PTR)128);
  regStackDestroy();
  EXPECT_FALSE(stackWindow());
  EXPECT_FALSE(gDebug.debugFlags & DBG_FLAG_CALLSTACK);
  EXPECT_EQ(*settingsInt("Stack", "col2"), 222);
  EXPECT_EQ(*settingsInt("Stack", "alpha"), 128);
  // The new window must take its width and alpha from the settings, since the old window is gone.
  l = open();
  EXPECT_EQ(ListView_GetColumnWidth(l, 2), 222);
  EXPECT_EQ((int)(INT_PTR)GetPropA(stackWindow(), "PROP_TRANSLUCENCY"), 128);
}

TEST_F(CallStack, VariablesWindowIsAnEmptyWindowOfItsOwn) {
  // Without the bound flag none of the three windows opens, and each call returns 0.
  gDebug.debugFlags = 0;
  EXPECT_EQ(debugShowVariables(), 0);
  EXPECT_EQ(debugShowCallStack(), 0);
  EXPECT_EQ(debugShowRegisters(), 0);
  gDebug.debugFlags = DBG_FLAG_BOUND;
  ASSERT_EQ(debugShowVariables(), 1);
  char caption[32] = "", cls[32] = "";
  GetWindowTextA(varWindow(), caption, sizeof caption);
  GetClassNameA(varWindow(), cls, sizeof cls);
  EXPECT_STREQ(caption, "Variables");
  EXPECT_STREQ(cls, "VARIABLESClass");
  EXPECT_FALSE(GetWindow(varWindow(), GW_CHILD));
  ASSERT_EQ(debugShowVariables(), 1);  // the same window again
  // This one call also closes the Variables window and clears its flag, as it does for the call
  // stack.
  regStackDestroy();
  EXPECT_FALSE(varWindow());
  EXPECT_FALSE(gDebug.debugFlags & DBG_FLAG_VARIABLES);
}

}  // namespace
