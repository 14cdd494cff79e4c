// System services and math exports: the math functions against the C library, the big-integer
// text conversions and square tests against GMP, the command runner (exit codes, output on the
// console, a child that reads its input), and the register interface of the case comparisons.
#include <gmp.h>
#include <math.h>

#include <string>
#include <vector>

#include "bigint.h"
#include "rtl_test_console.h"
#include "sysservices.h"
#include "rtl_test_code.h"

using namespace rtltest;

namespace {

class ServicesTest : public RtlTest {};

RtlBig* big(const char* text) {
  RtlBig* b = nullptr;
  EXPECT_EQ(StoL(text, &b), 1) << text;
  return b;
}

TEST_F(ServicesTest, MathAgreesWithTheCLibrary) {
  typedef int(WINAPI * F1)(double, double*);
  struct Case {
    const char* name;
    F1 f;
    double (*c)(double);
  } cases[] = {{"Sin", Sin, sin},    {"Cos", Cos, cos},     {"Tan", Tan, tan},     {"Sinh", Sinh, sinh},
               {"Cosh", Cosh, cosh}, {"Tanh", Tanh, tanh},  {"Asin", Asin, asin},  {"Acos", Acos, acos},
               {"Atan", Atan, atan}, {"Floor", Floor, floor}, {"Ceil", Ceil, ceil}, {"Abs", Abs, fabs},
               {"Exp", Exp, exp},    {"Sqrt", Sqrt, sqrt},  {"Log", Log, log},     {"Log10", Log10, log10}};
  const double xs[] = {0.5, -0.5, 0.25, 1.0, 2.5, -2.5, 3.75, 100.0};
  for (auto& c : cases)
    for (double x : xs) {
      double out = 12345.0;
      int r = c.f(x, &out);
      bool refused = (c.f == Sqrt && x < 0);
      if (refused) {
        EXPECT_EQ(r, 0) << c.name << " " << x;
        EXPECT_EQ(out, 12345.0) << c.name << " stores nothing";
        continue;
      }
      EXPECT_EQ(r, 1) << c.name << " " << x;
      double want = c.c(x);
      if (isnan(want)) EXPECT_TRUE(isnan(out)) << c.name << " " << x;
      else EXPECT_EQ(out, want) << c.name << " " << x;
    }
  typedef int(WINAPI * F2)(double, double, double*);
  struct Case2 {
    F2 f;
    double (*c)(double, double);
  } cases2[] = {{Atan2, atan2}, {Mod, fmod}, {Pow, pow}};
  for (auto& c : cases2)
    for (double a : xs)
      for (double b : xs) {
        double out = 0;
        EXPECT_EQ(c.f(a, b, &out), 1);
        double want = c.c(a, b);
        if (isnan(want)) EXPECT_TRUE(isnan(out));
        else EXPECT_EQ(out, want) << a << " " << b;
      }
  double out = 7;
  EXPECT_EQ(Log(0.0, &out), 0);
  EXPECT_EQ(Log10(-0.0, &out), 0);
  EXPECT_EQ(Sqrt(-1.0, &out), 0);
  EXPECT_EQ(out, 7);
}

TEST_F(ServicesTest, RoundAndTruncGiveBigIntegers) {
  struct Case {
    double x;
    const char* round;
    const char* trunc;
  } cases[] = {{2.5, "3", "2"},   {-2.5, "-2", "-2"}, {0.49, "0", "0"}, {-0.5, "0", "0"},
               {1e20, "100000000000000000000", "100000000000000000000"}, {-7.9, "-8", "-7"}};
  for (auto& c : cases) {
    RtlBig* r = nullptr;
    RtlBig* t = nullptr;
    EXPECT_EQ(Round(c.x, &r), 1) << c.x;
    EXPECT_EQ(Trunc(c.x, &t), 1) << c.x;
    char* rs = nullptr;
    char* ts = nullptr;
    LtoS(r, &rs);
    LtoS(t, &ts);
    EXPECT_STREQ(rs, c.round) << c.x;
    EXPECT_STREQ(ts, c.trunc) << c.x;
  }
  RtlBig* r = nullptr;
  EXPECT_EQ(Round(NAN, &r), 0);
  EXPECT_EQ(Trunc(INFINITY, &r), 0);
  EXPECT_EQ(Round(-INFINITY, &r), 0);
  EXPECT_EQ(r, nullptr);
}

TEST_F(ServicesTest, TextConversionsFollowGmp) {
  struct Case {
    const char* text;
    int radix;
    int ok;
    const char* decimal;
  } cases[] = {{"ff", 16, 1, "255"},  {"-101", 2, 1, "-5"},  {"zz", 36, 1, "1295"}, {"12a", 10, 0, nullptr},
               {"", 10, 0, nullptr},  {"5", 1, 0, nullptr},  {"5", 37, 0, nullptr},
               {"123456789012345678901234567890", 10, 1, "123456789012345678901234567890"}};
  for (auto& c : cases) {
    RtlBig* b = nullptr;
    EXPECT_EQ(StoLx(c.text, c.radix, &b), c.ok) << c.text << " " << c.radix;
    if (!c.ok) {
      EXPECT_EQ(b, nullptr) << "nothing stored for " << c.text;
      continue;
    }
    char* s = nullptr;
    ASSERT_EQ(LtoS(b, &s), 1);
    EXPECT_STREQ(s, c.decimal);
    char* back = nullptr;
    ASSERT_EQ(LtoSx(b, c.radix, &back), 1);
    EXPECT_STREQ(back, c.text);
  }
  char* s = nullptr;
  RtlBig* b255 = big("255");
  EXPECT_EQ(LtoSx(b255, 16, &s), 1);
  EXPECT_STREQ(s, "ff");
  EXPECT_EQ(LtoSx(b255, 1, &s), 0);
  EXPECT_EQ(LtoSx(b255, 37, &s), 0);
  RtlBig* b = nullptr;
  EXPECT_EQ(StoL("12x", &b), 0);
  // White space as GMP reads it: skipped before the number and between digits, not after a sign.
  for (const char* text : {" 5", "1 2", "\t-7\n", "  42  ", " ", "- 5", "\n"}) {
    SCOPED_TRACE(testing::PrintToString(text));
    mpz_t z;
    mpz_init(z);
    bool gmp = mpz_set_str(z, text, 10) == 0;
    RtlBig* w = nullptr;
    ASSERT_EQ(StoL(text, &w), gmp ? 1 : 0);
    if (gmp) {
      char* got = nullptr;
      LtoS(w, &got);
      std::vector<char> want(mpz_sizeinbase(z, 10) + 2);
      mpz_get_str(want.data(), 10, z);
      EXPECT_STREQ(got, want.data());
    } else {
      EXPECT_EQ(w, nullptr);
    }
    mpz_clear(z);
  }
  RtlBig* five = nullptr;
  ASSERT_EQ(StoL(" 5", &five), 1);
  EXPECT_EQ(rtlBigCompare(five, rtlBigFromInt(5)), 0);
  char* up = nullptr;
  char* low = nullptr;
  StoUpper("aZ9-q\xe4", &up);
  StoLower("aZ9-Q\xc4", &low);
  EXPECT_STREQ(up, "AZ9-Q\xe4");
  EXPECT_STREQ(low, "az9-q\xc4");
}

TEST_F(ServicesTest, SquaresAndTheirRoots) {
  struct Case {
    const char* v;
    int square;
    const char* root;
  } cases[] = {{"16", 1, "4"}, {"0", 1, "0"}, {"1", 1, "1"}, {"8", 0, nullptr}, {"-4", 0, nullptr},
               {"49", 1, "7"}, {"50", 0, nullptr},
               {"152415787532388367504942236884722755800955129", 1, "12345678901234567890123"}};
  for (auto& c : cases) {
    RtlBig* v = big(c.v);
    EXPECT_EQ(IsPowerOf2(v) != 0, c.square != 0) << c.v;
    RtlBig* r = nullptr;
    EXPECT_EQ(GetPerfectSquareRoot(v, &r), c.square) << c.v;
    if (!c.square) {
      EXPECT_EQ(r, nullptr);
      continue;
    }
    char* s = nullptr;
    LtoS(r, &s);
    EXPECT_STREQ(s, c.root);
  }
}

TEST_F(ServicesTest, BuildNumberAndCommandLine) {
  int n = 0;
  EXPECT_EQ(RtlGetRtlBuildNumber(&n), 1);
  EXPECT_EQ(n, 92);
  EXPECT_EQ(RtlIsRtlUnicode(), 0);
  char* cl = nullptr;
  EXPECT_EQ(GetCmdLine(&cl), 1);
  EXPECT_STREQ(cl, GetCommandLineA());
  RtlArrayValue* args = nullptr;
  EXPECT_EQ(GetCmdArgs(&args), 1);
  ASSERT_GE(args->count, 1);
  std::string joined;
  char** tok = (char**)(args + 1);
  for (int i = 0; i < args->count; i++) {
    EXPECT_NE(std::string(tok[i]), "");
    EXPECT_EQ(std::string(tok[i]).find_first_of(" \t") == std::string::npos, tok[i][0] != '"') << tok[i];
  }
}

TEST_F(ServicesTest, SystemRunsTheCommandAndPrintsItsOutput) {
  ASSERT_TRUE(rtlConsoleSetup(80, 25, 8, FALSE));
  struct Case {
    const char* command;
    int result;
    const char* printed;
  } cases[] = {
      {"echo hello", 1, "hello"},
      {"echo three; exit 3", 0, "three"},
      // The child reads its input: it must see the end at once.
      {"cat; echo done", 1, "done"},
  };
  for (auto& c : cases) {
    rtlConsoleClear();
    EXPECT_EQ(System(c.command), c.result) << c.command;
    EXPECT_NE(consoleText("|").find(c.printed), std::string::npos) << c.command << ": " << consoleText("|");
  }
  EXPECT_EQ(System("no-such-program-zq"), 0);
  rtlConsoleRelease();
}

// The title shown in the console's frame: test_console_window.cpp.
TEST_F(ServicesTest, TitleNeedsAConsoleAndAText) {
  rtlConsoleRelease();
  EXPECT_EQ(SetTitleBarText("T"), 0);
  EXPECT_EQ(rtlFixedTitle(), nullptr);
  ASSERT_TRUE(rtlConsoleSetup(80, 25, 8, FALSE));
  EXPECT_EQ(SetTitleBarText(nullptr), 0);
  EXPECT_EQ(rtlFixedTitle(), nullptr);
  rtlConsoleRelease();
}

TEST_F(ServicesTest, KeysComeFromTheRing) {
  rtlKeyFlush();
  EXPECT_EQ(KeyHit(), 0);
  rtlKeyPut(0xE4);
  rtlKeyPut('a');
  EXPECT_EQ(KeyHit(), 1);
  int k = 0;
  EXPECT_EQ(KeyGet(&k), 1);
  EXPECT_EQ(k, (int)(signed char)0xE4);  // sign-extended
  EXPECT_EQ(KeysFlush(), 1);
  EXPECT_EQ(KeyHit(), 0);
}

DWORD WINAPI typeLongLine(LPVOID) {
  for (int i = 0; i < 1030; i++)
    while (!rtlKeyPut('a' + i % 26)) Sleep(1);
  while (!rtlKeyPut('\r')) Sleep(1);
  return 0;
}

TEST_F(ServicesTest, GetStringKeepsAt1022CharactersAndEditsWithBackspace) {
  ASSERT_TRUE(rtlConsoleSetup(80, 25, 8, FALSE));
  rtlKeyFlush();
  for (const char* p = "abX\bc\r"; *p; p++) rtlKeyPut(*p);
  char* s = nullptr;
  DWORD top = rtlHeapGetTop();
  EXPECT_EQ(GetString(&s), 1);
  EXPECT_STREQ(s, "abc");
  EXPECT_EQ(rtlHeapGetTop(), top + 4);
  // The ring holds 255 keys: feed a long line from another thread.
  HANDLE t = CreateThread(NULL, 0, typeLongLine, NULL, 0, NULL);
  EXPECT_EQ(GetString(&s), 1);
  WaitForSingleObject(t, INFINITE);
  CloseHandle(t);
  EXPECT_EQ(strlen(s), 1022u);
  rtlConsoleRelease();
  EXPECT_EQ(GetString(&s), 0);  // no console
}

// The register interface: EBX -> word with the row's value, EAX the selector; flags out, EAX,
// EBX, ECX and EDX kept.
struct Flags {
  bool zero, sign;
  DWORD eax, ebx, ecx, edx;
};
// The call's inputs and outputs, addressed through ESI (the stack moves while EBX is saved).
struct CaseFrame {
  DWORD rowAddress, selector;
  void (*fn)(void);
  DWORD eax, ebx, ecx, edx;
  unsigned char zero, sign;
};
Flags callCase(void (*fn)(void), DWORD row, DWORD selector) {
  DWORD rowWord = row;
  CaseFrame k = {(DWORD)(ULONG_PTR)&rowWord, selector, fn, 0, 0, 0, 0, 0, 0};
  __asm__ volatile(
      "pushl %%ebx\n"
      "movl 0(%%esi), %%ebx\n"
      "movl 4(%%esi), %%eax\n"
      "movl $0x11111111, %%ecx\n"
      "movl $0x22222222, %%edx\n"
      "call *8(%%esi)\n"
      "movl %%ecx, 20(%%esi)\n"
      "setz 28(%%esi)\n"
      "sets 29(%%esi)\n"
      "movl %%eax, 12(%%esi)\n"
      "movl %%ebx, 16(%%esi)\n"
      "movl %%edx, 24(%%esi)\n"
      "popl %%ebx\n"
      :
      : "S"(&k)
      : "eax", "ecx", "edx", "memory", "cc");
  Flags f;
  f.zero = k.zero;
  f.sign = k.sign;
  f.eax = k.eax;
  f.ebx = k.ebx == (DWORD)(ULONG_PTR)&rowWord ? 1 : 0;
  f.ecx = k.ecx;
  f.edx = k.edx;
  return f;
}

TEST_F(ServicesTest, CaseComparisonsSetTheFlagsAndKeepTheRegisters) {
  struct Case {
    const char* row;
    const char* sel;
    bool zero, sign;
  } strCases[] = {{"abc", "abc", true, false}, {"abb", "abc", false, true}, {"abd", "abc", false, false},
                  {"", "a", false, true}};
  for (auto& c : strCases) {
    Flags f = callCase(casestrcompare, (DWORD)(ULONG_PTR)c.row, (DWORD)(ULONG_PTR)c.sel);
    EXPECT_EQ(f.zero, c.zero) << c.row << " " << c.sel;
    EXPECT_EQ(f.sign, c.sign) << c.row << " " << c.sel;
    EXPECT_EQ(f.eax, (DWORD)(ULONG_PTR)c.sel);
    EXPECT_EQ(f.edx, 0x22222222u);
    EXPECT_EQ(f.ecx, 0x11111111u);
    EXPECT_EQ(f.ebx, 1u) << "EBX kept";
  }
  struct BigCase {
    const char* row;
    const char* sel;
    bool zero, sign;
  } bigCases[] = {{"5", "5", true, false}, {"-100000000000000000000", "3", false, true}, {"7", "6", false, false}};
  for (auto& c : bigCases) {
    RtlBig* r = big(c.row);
    RtlBig* s = big(c.sel);
    Flags f = callCase(casebigcompare, (DWORD)(ULONG_PTR)r, (DWORD)(ULONG_PTR)s);
    EXPECT_EQ(f.zero, c.zero) << c.row;
    EXPECT_EQ(f.sign, c.sign) << c.row;
    EXPECT_EQ(f.eax, (DWORD)(ULONG_PTR)s);
  }
}

}  // namespace
