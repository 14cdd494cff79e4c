// Constants passed to the input parameters of a routine, analysed, generated, linked in memory
// and run: a string constant goes as the address of its pooled text, like an L, R or I constant
// goes as its value, directly or through a second routine.
#include "../vesk/vesk_test.h"
#include "bigint.h"
#include "analysed_test.h"

#include <cstring>

using namespace ct;

namespace {

class AnalysedArguments : public AnalysedUnitTest {};

TEST_F(AnalysedArguments, ConstantsReachInputParameters) {
  build(
      "proc Echo(a:<S, b:>S) iff b = a\n"
      "proc Short(r:>S) iff Echo('short', r)\n"
      "proc Empty(r:>S) iff Echo('', r)\n"
      "proc Twice(r:>S) iff Short(s) & Echo(s, r)\n"
      "proc Same(a:<S, b:<S, n:>I) iff if a = b then n = 1 else n = 0 end\n"
      "proc Equal(n:>I) iff Same('abc', 'abc', n)\n"
      "proc Differ(n:>I) iff Same('abc', 'abd', n)\n"
      "proc EchoL(a:<L, b:>L) iff b = a\n"
      "proc Big(r:>L) iff EchoL(123456789012345678901234567890, r)\n"
      "proc EchoR(a:<R, b:>R) iff b = a\n"
      "proc Real(r:>R) iff EchoR(2.5, r)\n");
  ASSERT_FALSE(HasFatalFailure());
  struct Case {
    const char* name;
    char kind;  // 's' a string, 'i' an I, 'l' an L as decimal text, 'r' an R
    const char* text;
    DWORD number;
  } cases[] = {{"Short", 's', "short", 0},   {"Empty", 's', "", 0},     {"Twice", 's', "short", 0},
               {"Equal", 'i', nullptr, 1},   {"Differ", 'i', nullptr, 0},
               {"Big", 'l', "123456789012345678901234567890", 0}, {"Real", 'r', nullptr, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DWORD out[2] = {0, 0};
    Outcome o = run(entry(c.name), {W(out)});
    ASSERT_EQ(o.exception, 0u) << std::hex << o.exception;
    ASSERT_EQ(o.results.size(), 1u);
    ASSERT_EQ(o.results[0], 1u);
    switch (c.kind) {
      case 's':
        ASSERT_NE(out[0], 0u);
        EXPECT_STREQ((const char*)(ULONG_PTR)out[0], c.text);
        break;
      case 'i': EXPECT_EQ(out[0], c.number); break;
      case 'l': {
        const RtlBig* b = (const RtlBig*)(ULONG_PTR)out[0];
        char* text = b ? rtlBigToDecimal(b) : nullptr;
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, c.text);
        break;
      }
      default: {
        double r;
        std::memcpy(&r, out, sizeof r);
        EXPECT_EQ(r, 2.5);
      }
    }
  }
}

}  // namespace
