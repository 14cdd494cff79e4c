// Conversions between the L family and I or L32, analysed, generated, linked in memory against
// the real run-time library and run: an L value given to an I or L32 output, to an I input
// argument, from an L output argument into an I variable, and an I output widened into an L one;
// a labelled L logical variable given to an I output.  Values beyond 32 bits raise the overflow.
#include "../vesk/vesk_test.h"
#include "analysed_test.h"

using namespace ct;

namespace {

const DWORD kOverflow = 0xE0000000u | 1002u;

class AnalysedConvert : public AnalysedUnitTest {
 protected:
  // Every L value meeting an I or L32 destination warns; no error is said.
  void build(const std::string& text) { AnalysedUnitTest::build(text, nullptr); }
};

// l = x * 2^31 + e reaches every value around the 32-bit bounds from two I inputs.
const char kModule[] =
    "proc ToI(x:<I, e:<I, y:>I) iff l = x * 0x80000000 + e & y = l\n"
    "proc ToL32(x:<I, e:<I, y:>L32) iff l = x * 0x80000000 + e & y = l\n"
    "proc Take(a:<I, y:>I) iff y = a\n"
    "proc ByInput(x:<I, e:<I, y:>I) iff l = x * 0x80000000 + e & Take(l, y)\n"
    "proc Give(x:<I, e:<I, l:>L) iff l = x * 0x80000000 + e\n"
    "proc ByOutput(x:<I, e:<I, y:>I) iff Give(x, e, y)\n"
    "proc Plain(x:<I, e:<I, y:>I) iff y = x + e\n"
    "proc Wide(x:<I, e:<I, l:>L) iff Plain(x, e, l)\n"
    "proc RoundTrip(x:<I, e:<I, y:>I) iff Wide(x, e, l) & y = l\n"
    "pred Labelled(x:<I, e:<I, y:>I) iff v :: L & v = x * 0x80000000 + e & y = v\n"
    "pred Digit(x:<I, e:<I, y:>I) iff v :: L[0..9] & v = x + e & y = v\n";

TEST_F(AnalysedConvert, LValuesMeetIAndL32Destinations) {
  build(kModule);
  struct Case {
    const char* name;
    LONG x, e;
    DWORD exception;  // 0, or the overflow raised for a value beyond 32 bits
    LONG expected;
  } cases[] = {
      {"ToI", 0, 0, 0, 0},  // a converted 0 is a value, not a failure
      {"ToI", 0, 5, 0, 5},
      {"ToI", 0, -7, 0, -7},
      {"ToI", -1, 0, 0, -2147483647 - 1},
      {"ToI", 1, -1, 0, 2147483647},
      {"ToI", 1, 0, kOverflow, 0},
      {"ToI", -1, -1, kOverflow, 0},
      {"ToI", 4, 3, kOverflow, 0},
      {"ToL32", 0, 0, 0, 0},
      {"ToL32", -1, 0, 0, -2147483647 - 1},
      {"ToL32", 1, 0, kOverflow, 0},
      {"ByInput", 0, 0, 0, 0},
      {"ByInput", 0, 42, 0, 42},
      {"ByInput", 1, 0, kOverflow, 0},
      {"ByOutput", 0, 0, 0, 0},
      {"ByOutput", 0, -9, 0, -9},
      {"ByOutput", 1, -1, 0, 2147483647},
      {"ByOutput", -2, 0, kOverflow, 0},
      {"RoundTrip", 0, 0, 0, 0},
      {"RoundTrip", 100, -1, 0, 99},
      {"RoundTrip", -2147483647, -1, 0, -2147483647 - 1},
      {"Labelled", 0, 0, 0, 0},
      {"Labelled", 0, 3, 0, 3},
      {"Labelled", -1, 0, 0, -2147483647 - 1},
      {"Labelled", 1, 0, kOverflow, 0},
      {"Digit", 1, 2, 0, 3},
      {"Digit", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.x) + " " + std::to_string(c.e));
    DWORD r = 0xDEAD;
    Outcome o = run(entry(c.name), {(DWORD)c.x, (DWORD)c.e, W(&r)}, {&r});
    ASSERT_EQ(o.exception, c.exception) << std::hex << o.exception;
    if (c.exception) continue;
    ASSERT_EQ(o.results.size(), 1u);
    EXPECT_EQ(o.results[0], 1u);
    ASSERT_EQ(o.seen.size(), 1u);
    EXPECT_EQ((LONG)o.seen[0][0], c.expected);
  }
  // A value outside the logical variable's range has no solution.
  DWORD r = 0;
  Outcome o = run(entry("Digit"), {5, 5, W(&r)}, {&r});
  EXPECT_EQ(o.exception, 0u);
  EXPECT_EQ(o.seen.size(), 0u);
}

}  // namespace
