// Printing of values and logical variables, the result printers and the redirection file: each
// kind's text against the language's notation, reals with 16 significant digits.
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <thread>
#include <zqtest.h>
#include "bigint.h"
#include "compound.h"
#include "console.h"
#include "dispatch.h"
#include "fileio.h"
#include "ifamily.h"
#include "print.h"
#include "lfamily.h"
#include "lists.h"
#include "relations.h"
#include "rfamily.h"
#include "unions.h"
#include "rtl_test_solver.h"

using namespace rtltest;

namespace {

std::string realText(double x) {
  char b[48];
  rtlFormatReal(x, b, sizeof b);
  return b;
}

// The real printer's cases: 0.digits x 10^e with 16 significant digits and no trailing zeros;
// e < 0, e = 0, 0 < e < digits, and e >= digits with r = e - digits above 3 or not.
TEST(PrintReal, Table) {
  struct Case {
    double x;
    const char* text;
  } cases[] = {
      {12.5, "12.5"},       {1500, "1500."},      {0.5, "0.5"},         {0.001, "0.1e-2"},
      {1.5e10, "15e9"},     {0, "0."},            {1e8, "1e8"},         {1000, "1000."},
      {0.25, "0.25"},       {-12.5, "-12.5"},     {-0.5, "-0.5"},       {-1500, "-1500."},
      {-0.001, "-0.1e-2"},  {-0.0, "0."},         {1e4, "1e4"},         {0.01, "0.1e-1"},
  };
  for (const Case& c : cases) EXPECT_EQ(realText(c.x), c.text) << c.x;
  EXPECT_EQ(realText(std::numeric_limits<double>::infinity()), "inf");
  EXPECT_EQ(realText(-std::numeric_limits<double>::infinity()), "-inf");
  EXPECT_EQ(realText(std::nan("")).find("nan") != std::string::npos, true);
}

// Values whose shortest exact form has 17 digits print rounded to 16 (0.1 + 0.2 prints 0.3),
// across the whole range of doubles.
TEST(PrintReal, SixteenSignificantDigits) {
  struct Case {
    double x;
    const char* text;
  } cases[] = {
      {std::sqrt(2.0), "1.414213562373095"},
      {std::exp(1.0), "2.718281828459045"},
      {3.141592653589793, "3.141592653589793"},
      {std::ldexp(1.0, 100), "1267650600228229e15"},
      {std::numeric_limits<double>::max(), "1797693134862316e293"},
      {std::numeric_limits<double>::min(), "0.2225073858507201e-307"},
      {std::numeric_limits<double>::denorm_min(), "0.4940656458412465e-323"},
      {0.1 + 0.2, "0.3"},
      {-(0.1 + 0.2), "-0.3"},
      {1.0 / 3, "0.3333333333333333"},
      {2.0 / 3, "0.6666666666666666"},
      {100.0 / 7, "14.28571428571429"},
      {0.1, "0.1"},
      {1e-5, "0.1e-4"},
      {123456789.123456789, "123456789.1234568"},
      {1e15, "1e15"},
      {1e16, "1e16"},
      {1e22, "1e22"},
      {std::ldexp(1.0, 53), "9007199254740992."},
      {9007199254740994.0, "9007199254740994."},
      {std::ldexp(1.0, 60), "1152921504606847000."},
      {12345.678, "12345.678"},
      {-2.5e-7, "-0.25e-6"},
      {6.02214076e23, "602214076e15"},
      {1.602176634e-19, "0.1602176634e-18"},
      {299792458.0, "299792458."},
      {1.0 - std::ldexp(1.0, -53), "0.9999999999999999"},
      {1.0 + std::ldexp(1.0, -52), "1."},
  };
  for (const Case& c : cases) EXPECT_EQ(realText(c.x), c.text) << c.text;
}

class PrintTest : public RtlTest {
 protected:
  void SetUp() override {
    RtlTest::SetUp();
    file = folder / "out.txt";
  }
  void TearDown() override {
    HANDLE h = rtlConsoleSetRedirection(INVALID_HANDLE_VALUE);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    RtlTest::TearDown();
  }
  // What fn printed, through resredir into a file.
  std::string printed(const std::function<void()>& fn) {
    resredir(file.c_str());
    fn();
    HANDLE h = rtlConsoleSetRedirection(INVALID_HANDLE_VALUE);
    CloseHandle(h);
    return folder.read("out.txt");
  }
  zqtest::TempFolder folder{"rtl_print"};
  std::string file;
};

const char* const colourNames[] = {"red", "green", "blue"};
RtlTypeDescI colour = {{RtlKindI, 0, 0, 0}, 0, 2, colourNames};
const char* const abNames[] = {"a", "b"};
RtlTypeDescI ab = {{RtlKindI, 0, 0, 0}, 0, 1, abNames};
RtlTypeDescI small = {{RtlKindI, 0, 0, 0}, 0, 9, nullptr};

struct {
  RtlTypeDesc head;
  RtlFieldList1 fields;
} listOfI = {{RtlKindList, 0, 0, 0}, {{4, 1}, {{nullptr, &T_H, 0}}}};
struct {
  RtlTypeDesc head;
  RtlFieldList1 fields;
} listOfLists = {{RtlKindList, 0, 0, 0}, {{4, 1}, {{nullptr, &listOfI, 0}}}};
struct {
  RtlTypeDesc head;
  RtlFieldList2 fields;
} strPair = {{RtlKindTuple, 0, 0, 0}, {{8, 2}, {{"s", &T_S, 0}, {"n", &T_H, 0}}}};
struct {
  RtlTypeDesc head;
  RtlFieldList2 fields;
} realPair = {{RtlKindTuple, 0, 0, 0}, {{12, 2}, {{"r", &T_R, 0}, {"c", &colour, 0}}}};
RtlTypeDescArray byAb = {{RtlKindArray, 0, 0, 0}, 2, &ab, &T_H};
RtlTypeDescArray ofSmall = {{RtlKindArray, 0, 0, 0}, 3, &rtlTypeIndex, &small};

// A list of I values on the run-time heap.
RtlListCell* listOf(std::initializer_list<int> v) {
  RtlListCell* head = nullptr;
  RtlListCell** link = &head;
  for (int x : v) {
    RtlListCell* c = (RtlListCell*)(ULONG_PTR)rtlHeapAlloc(8);
    c->next = nullptr;
    ((int*)(c + 1))[0] = x;
    *link = c;
    link = &c->next;
  }
  return head;
}

TEST_F(PrintTest, ValuesOfEveryKind) {
  static char hello[] = "hello";
  static DWORD pairStorage[2] = {A(hello), 7};
  static DWORD realStorage[3];
  double r = -0.5;
  memcpy(realStorage, &r, 8);
  realStorage[2] = 2;
  static DWORD abValue[3] = {2, 1, 2};
  static DWORD uValue[3];
  uValue[0] = 1;  // T_U's S(s)
  uValue[1] = A(hello);
  static DWORD uNoPayload = 0;
  (void)uNoPayload;
  RtlListCell* inner = listOf({1, 2});
  RtlListCell* outer = (RtlListCell*)(ULONG_PTR)rtlHeapAlloc(8);
  outer->next = nullptr;
  ((DWORD*)(outer + 1))[0] = A(inner);
  struct Case {
    const char* name;
    std::function<void()> print;
    std::string text;
  } cases[] = {
      {"integer", [] { TprintV(&T_H, (DWORD)-42); }, "-42"},
      {"enumeration", [] { TprintV(&colour, 1); }, "green"},
      {"string at the top", [] { TprintV(&T_S, A(hello)); }, "hello"},
      {"string inside a tuple", [] { TprintV(&strPair, A(pairStorage)); }, "'hello',7"},
      {"real field of a tuple", [] { TprintV(&realPair, A(realStorage)); }, "-0.5,blue"},
      {"list", [] { TprintV(&listOfI, A(listOf({1, 2}))); }, "1,2,Nil"},
      {"empty list", [] { TprintV(&listOfI, 0); }, "Nil"},
      {"list of lists", [=] { TprintV(&listOfLists, A(outer)); }, "(1,2,Nil),Nil"},
      {"union with payload", [] { TprintV(&T_U, A(uValue)); }, "S('hello')"},
      {"array by enumeration", [] { TprintV(&byAb, A(abValue)); }, "[ {a} 1, {b} 2]"},
      {"L integer", [] { TprintV(&T_L, A(rtlBigFromInt(-123456))); }, "-123456"},
      {"result value", [] { TpriresV(&T_H, "X", 5); }, "\nX = 5"},
      {"result real", [] { priresrv("R", 1.5e10); }, "\nR = 15e9"},
      {"64-bit", [] { printl64v(-9000000000LL); }, "-9000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(printed(c.print), c.text) << c.name;
  EXPECT_EQ(raisedBy([] { TprintV(&T_R, 0); }), RTL_EXCEPTION_BASE | RTL_ERR_TYPE_CHECK);
  HANDLE h = rtlConsoleSetRedirection(INVALID_HANDLE_VALUE);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
}

// A result's line goes out whole where the name and value fit, else piece by piece: the same
// text either way, at the ends of the 32- and 64-bit ranges and past the line's buffer (a long
// name, a long enumeration name); with RTL_INIT_HIDE_VARS a variable's line ends at " = ".
TEST_F(PrintTest, ResultLinesAtTheEndsOfTheirRanges) {
  static const std::string longName(300, 'n');
  static const std::string longEnum(200, 'e');
  static const char* const longNames[] = {"short", longEnum.c_str()};
  static RtlTypeDescI longEnumType = {{RtlKindI, 0, 0, 0}, 0, 1, longNames};
  static DWORD x;
  struct Case {
    const char* name;
    std::function<void()> print;
    std::string text;
  } cases[] = {
      {"zero", [] { TpriresV(&T_H, "X", 0); }, "\nX = 0"},
      {"-1", [] { TpriresV(&T_H, "X", (DWORD)-1); }, "\nX = -1"},
      {"the least I", [] { TpriresV(&T_H, "X", 0x80000000u); }, "\nX = -2147483648"},
      {"the greatest I", [] { TpriresV(&T_H, "X", 0x7FFFFFFFu); }, "\nX = 2147483647"},
      {"an L32 value", [] { TpriresV(&T_L32, "Y", (DWORD)-70000); }, "\nY = -70000"},
      {"an enumeration", [] { TpriresV(&colour, "C", 2); }, "\nC = blue"},
      {"a long enumeration name", [] { TpriresV(&longEnumType, "C", 1); }, "\nC = " + longEnum},
      {"a long name", [] { TpriresV(&T_H, longName.c_str(), 12); }, "\n" + longName + " = 12"},
      {"9", [] { TpriresV(&T_H, "X", 9); }, "\nX = 9"},
      {"10", [] { TpriresV(&T_H, "X", 10); }, "\nX = 10"},
      {"99", [] { TpriresV(&T_H, "X", 99); }, "\nX = 99"},
      {"100", [] { TpriresV(&T_H, "X", 100); }, "\nX = 100"},
      {"-10", [] { TpriresV(&T_H, "X", (DWORD)-10); }, "\nX = -10"},
      {"a name of 63", [] { TpriresV(&T_H, std::string(63, 'm').c_str(), 7); }, "\n" + std::string(63, 'm') + " = 7"},
      {"a name of 64", [] { TpriresV(&T_H, std::string(64, 'm').c_str(), 7); }, "\n" + std::string(64, 'm') + " = 7"},
      {"a name of 64, an enumeration", [] { TpriresV(&colour, std::string(64, 'm').c_str(), 2); },
       "\n" + std::string(64, 'm') + " = blue"},
      {"a fixed variable", [] {
         x = 0;
         heqlabs(&x, -2147483647 - 1);
         TpriresL(&T_H, "V", &x);
       }, "\nV = -2147483648"},
      {"a fixed variable, long name", [] {
         x = 0;
         heqlabs(&x, 3);
         TpriresL(&T_H, longName.c_str(), &x);
       }, "\n" + longName + " = 3"},
      {"64-bit, least", [] { printl64v(std::numeric_limits<long long>::min()); }, "-9223372036854775808"},
      {"64-bit, greatest", [] { printl64v(std::numeric_limits<long long>::max()); }, "9223372036854775807"},
      {"64-bit, past 32 bits", [] { printl64v(4294967296LL); }, "4294967296"},
      {"64-bit, 32 bits", [] { printl64v(4294967295LL); }, "4294967295"},
      {"64-bit, negative past 32 bits", [] { printl64v(-4294967296LL); }, "-4294967296"},
  };
  for (const Case& c : cases) EXPECT_EQ(printed(c.print), c.text) << c.name;
  InitFlags |= RTL_INIT_HIDE_VARS;
  EXPECT_EQ(printed([] {
              x = 0;
              heqlabs(&x, 1);
              TpriresL(&T_H, "V", &x);
            }),
            "\nV = ");
}

// Result lines bound for the redirection file are held back by their thread and go out before
// anything else that thread does with the console: its next print, the file's closing, past
// the holding buffer; another thread's print goes out meanwhile and its result lines are not
// held with them.
TEST_F(PrintTest, HeldResultLinesGoOutBeforeTheirThreadsNextPrint) {
  std::string many;
  for (int i = 0; i < 300; i++) many += "\nX = " + std::to_string(i);
  struct Case {
    const char* name;
    std::function<void()> print;
    std::string text;
  } cases[] = {
      {"lines, then a print", [] {
         TpriresV(&T_H, "A", 1);
         TpriresV(&colour, "B", 2);
         rtlConsolePrint("x");
       }, "\nA = 1\nB = bluex"},
      {"lines, then the file closed", [] { TpriresV(&T_H, "A", 1); }, "\nA = 1"},
      {"lines, then a line that is not held", [] {
         TpriresV(&T_H, "A", 1);
         TpriresV(&T_S, "S", (DWORD)(ULONG_PTR) "abc");
       }, "\nA = 1\nS = abc"},
      {"past the buffer", [] {
         for (int i = 0; i < 300; i++) TpriresV(&T_H, "X", (DWORD)i);
       }, many},
      {"another thread's print", [] {
         TpriresV(&T_H, "A", 1);
         std::thread([] { rtlConsolePrint("t"); }).join();
         rtlConsolePrint("m");
       }, "t\nA = 1m"},
      {"another thread's line", [] {
         TpriresV(&T_H, "A", 1);
         std::thread([] { TpriresV(&T_H, "B", 2); }).join();
         rtlConsolePrint("m");
       }, "\nB = 2\nA = 1m"},
  };
  for (const Case& c : cases) EXPECT_EQ(printed(c.print), c.text) << c.name;
}

// On the screen a result line shows at once, also to another thread.
TEST_F(PrintTest, AResultLineOnTheScreenIsNotHeld) {
  ASSERT_TRUE(rtlConsoleSetup(20, 3, 8, FALSE));
  TpriresV(&T_H, "A", 7);
  std::string row;
  std::thread([&] {
    char b[21];
    if (rtlConsoleReadRow(2, b, sizeof b)) row = b;
  }).join();
  rtlConsoleRelease();
  EXPECT_EQ(row.substr(0, 5), "A = 7");
}

std::string anon(const DWORD* cell) {
  char b[16];
  snprintf(b, sizeof b, "_%08x", (unsigned)(ULONG_PTR)cell);
  return b;
}

TEST_F(PrintTest, LogicalVariables) {
  static DWORD x, rx, arr, tup;
  x = rx = arr = tup = 0;
  std::string text;
  EXPECT_EQ(printed([] { tprintl(&T_H, &x); }), anon(&x));
  EXPECT_TRUE(trial([&] {
    heqlabs(&x, 2);
    reql(&rx, -12.5, 0);
    tinitl(&ofSmall, &arr);
    heqlabs(&rtlArrayRecordCells(rtlHeadRecord(&arr))[1], 4);
    tinitl(&realPair, &tup);
    text = printed([] {
      TpriresL(&colour, "X", &x);
      tprintl(&T_R, &rx);
      tprintl(&ofSmall, &arr);
      tprintl(&realPair, &tup);
    });
  }));
  // The array's and the tuple's cells are gone with the trial; their anonymous names are the
  // cells' addresses, so only the shape is compared there.
  ASSERT_GE(text.size(), 20u);
  EXPECT_EQ(text.substr(0, 11), "\nX = blue-1");
  EXPECT_EQ(text.substr(11, 4), "2.5[");
  size_t open = text.find('[');
  size_t close = text.find(']');
  ASSERT_NE(close, std::string::npos);
  std::string elems = text.substr(open + 1, close - open - 1);
  EXPECT_EQ(elems.size(), 9u + 1 + 1 + 1 + 9) << elems;  // _xxxxxxxx,4,_xxxxxxxx
  EXPECT_EQ(elems.substr(9, 3), ",4,");
  EXPECT_EQ(text.substr(close + 1).size(), 19u) << text;  // _xxxxxxxx,_xxxxxxxx

  InitFlags |= RTL_INIT_HIDE_VARS;
  EXPECT_EQ(printed([] { tprintl(&T_H, &x); }), "");
}

// Union, list, relation and L32 variables through their families' records, each printed at the
// top and as a field of a tuple (where lists are parenthesised); anonymous names are cell
// addresses, written here as "@N" for the Nth cell of `cells`.
struct {
  RtlTypeDesc head;
  RtlFieldList2 fields;
} pointFields = {{RtlKindTuple, 0, 0, 0}, {{8, 2}, {{"x", &T_H, 0}, {"y", &T_H, 0}}}};
RtlTypeDescUnion3 shape = {{RtlKindUnion, 0, 0, 0}, 2, {{"none", nullptr}, {"pt", &pointFields.fields.head}, {}}};
struct {
  RtlTypeDesc head;
  RtlFieldList1 fields;
} relOfI = {{RtlKindRelation, 0, 0, 0}, {{4, 1}, {{nullptr, &T_H, 0}}}};
struct {
  RtlTypeDesc head;
  RtlFieldList2 fields;
} listAndInt = {{RtlKindTuple, 0, 0, 0}, {{8, 2}, {{"l", &listOfI, 0}, {"n", &T_H, 0}}}};

TEST_F(PrintTest, LogicalVariablesOfTheRecordFamilies) {
  static DWORD cells[4];
  static DWORD pt[3] = {1, 3, 4};  // pt(3,4)
  static DWORD none[1] = {0};
  static DWORD l32Type[3] = {RtlKindL32, (DWORD)-10, 10};
  struct Case {
    const char* name;
    const void* type;  // printed: cells[0] of this type
    std::function<void()> post;
    std::string text;
  } cases[] = {
      {"free union", &shape, [] {}, "@0"},
      {"bound union with payload", &shape, [] { teqlv(&shape, &cells[0], A(pt)); }, "pt(3,4)"},
      {"bound union without payload", &shape, [] { teqlv(&shape, &cells[0], A(none)); }, "none"},
      {"union equal to a bound one", &shape, [] {
         teqll(&shape, &cells[0], &cells[1]);
         teqlv(&shape, &cells[1], A(pt));
       }, "pt(3,4)"},
      {"union bound, payload open", &shape, [] { rtlUnionBind(&shape, 1, &cells[0]); }, "pt(@p0,@p1)"},
      {"list value", &listOfI, [] { teqlv(&listOfI, &cells[0], A(listOf({1, 2}))); }, "1,2,Nil"},
      {"empty list", &listOfI, [] { teqlv(&listOfI, &cells[0], 0); }, "Nil"},
      {"list with an open tail", &listOfI, [] {
         RtlConstraintRecord* k = rtlListMakeCell(&listOfI, &cells[0]);
         heqlabs(&rtlListCells(k)[0], 5);
       }, "5,@t"},
      {"list equal to another", &listOfI, [] {
         teqll(&listOfI, &cells[0], &cells[1]);
         teqlv(&listOfI, &cells[1], A(listOf({7})));
       }, "7,Nil"},
      {"list inside a tuple", &listAndInt, [] {
         tinitl(&listAndInt, &cells[0]);
         DWORD* f = rtlTupleCells(rtlHeadRecord(&cells[0]));
         teqlv(&listOfI, &f[0], A(listOf({1, 2})));
         heqlabs(&f[1], 9);
       }, "(1,2,Nil),9"},
      {"relation", &relOfI, [] {
         DWORD in, out;
         newrelt(&relOfI, &cells[0], &in);
         heqlabs(&((RtlConstraintRecord*)(ULONG_PTR)in)->datum, 1);
         newrelf(&relOfI, &cells[0], &out);
         heqlabs(&((RtlConstraintRecord*)(ULONG_PTR)out)->datum, 2);
       }, "{~2,1}"},
      {"empty relation", &relOfI, [] {}, "{}"},
      {"L32 fixed by an equation", l32Type, [] {
         tinitl(l32Type, &cells[0]);
         teqlv(l32Type, &cells[0], 3);
       }, "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    memset(cells, 0, sizeof cells);
    std::string text;
    EXPECT_TRUE(trial([&] {
      c.post();
      text = printed([&] { tprintl(c.type, &cells[0]); });
      // Put the names of the anonymous cells in: the test's own cells, a bound union's payload
      // cells and a list cell's tail.
      auto name = [&](const std::string& mark, const DWORD* cell) {
        size_t at = c.text.find(mark);
        if (at != std::string::npos && text.compare(at, 9, anon(cell)) == 0) text.replace(at, 9, mark);
      };
      name("@0", &cells[0]);
      RtlConstraintRecord* r = rtlHeadRecord(&cells[0]);
      if (r && (r->tag & 0xFF) == RtlTagUnionBound) {
        name("@p0", &r->datum);
        name("@p1", &r->datum + 1);
      }
      if (r && (r->tag & 0xFF) == RtlTagListCell) name("@t", &r->datum + 1);
    })) << c.name;
    EXPECT_EQ(text, c.text);
  }
}

// A linear variable's result line is its name, " = " and what tprintl prints for it: its value,
// the variable it equals, or its anonymous name when its value is open; also past the line's
// buffer.
TEST_F(PrintTest, ResultLinesOfLinearVariables) {
  static DWORD cells[2];
  static DWORD l32Type[3] = {RtlKindL32, (DWORD)-10, 10};
  static const std::string longName(300, 'n');
  struct Case {
    const char* name;
    const char* variable;
    std::function<void()> post;
    std::string value;  // what tprintl prints, "" when it is not written out here
  } cases[] = {
      {"fixed", "Y", [] { teqlv(l32Type, &cells[0], 3); }, "3"},
      {"fixed, negative", "Y", [] { teqlv(l32Type, &cells[0], -10); }, "-10"},
      {"fixed, a long name", longName.c_str(), [] { teqlv(l32Type, &cells[0], 3); }, "3"},
      {"open", "Y", [] {}, ""},
      {"equal to another", "Y", [] { teqll(l32Type, &cells[0], &cells[1]); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    memset(cells, 0, sizeof cells);
    std::string line, value;
    EXPECT_TRUE(trial([&] {
      tinitl(l32Type, &cells[0]);
      tinitl(l32Type, &cells[1]);
      c.post();
      line = printed([&] { TpriresL(l32Type, c.variable, &cells[0]); });
      value = printed([&] { tprintl(l32Type, &cells[0]); });
    }));
    if (!c.value.empty()) EXPECT_EQ(value, c.value);
    EXPECT_FALSE(value.empty());
    EXPECT_EQ(line, "\n" + std::string(c.variable) + " = " + value);
  }
}

// A file value prints the name its handle was opened under, "_FILE" when it is not open.
TEST_F(PrintTest, FileHandles) {
  std::string name = folder / "log.txt";
  DWORD* fileValue = new DWORD[2]{A(&T_FILEASCII), A(name.c_str())};
  RtlFileHandle* h = nullptr;
  ASSERT_EQ(dbopen(fileValue, 1, 0, &h), 1);
  EXPECT_EQ(printed([&] { TprintV(&T_FILEASCII, A(h)); }), name);
  dbclose(h);
  EXPECT_EQ(printed([&] { TprintV(&T_FILEASCII, A(h)); }), "_FILE");
  EXPECT_EQ(printed([&] { TprintV(&T_FILEASCII, 0); }), "_FILE");
  rtlCloseAllFiles();
  delete[] fileValue;
}

TEST_F(PrintTest, RedirectionToAFolderThatIsMissingRaises1014) {
  std::string bad = folder / "missing/out.txt";
  EXPECT_EQ(raisedBy([&] { resredir(bad.c_str()); }), RTL_EXCEPTION_BASE | RTL_ERR_REDIRECTION_CREATE);
}

}  // namespace
