// R value operations: constants folded (also with I and L constants, an L constant converted only
// when a double holds it exactly), the zero rules, and division by a zero constant refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "vesk_test.h"

namespace {

// The value the routine stores last, as a short text: constants with their kind, conversions,
// negations and operation nodes by name, anything else by its kind number.
std::string describe(const VeskCtree* t) {
  if (!t) return "none";
  auto child = [](const VeskCtree* u) { return (const VeskCtree*)(ULONG_PTR)u->link; };
  char buf[64];
  switch (t->kind) {
    case VeskCtRealConst:
      std::snprintf(buf, sizeof buf, "R %g", ((const VeskCtReal*)t)->value);
      return buf;
    case VeskCtIntConst: return "I " + std::to_string((LONG)t->link);
    case VeskCtIntToReal: return "R(" + describe(child(t)) + ")";
    case VeskCtRealLoad: return "x";
    case VeskCtIntLoad: return "i";
    case VeskCtRealNeg:
    case VeskCtIntNeg: return "-(" + describe(child(t)) + ")";
    case VeskCtRealAdd:
    case VeskCtRealSub:
    case VeskCtRealMul:
    case VeskCtRealDiv:
    case VeskCtRealIntMul:
    case VeskCtIntRealMul: return "node";
    default: return "k" + std::to_string(t->kind);
  }
}

std::string lastStored(const VeskCtree* s) {
  std::string found = "none";
  for (; s; s = vant::next(s)) {
    if (s->kind == VeskCtStmtScope) {
      std::string inner = lastStored(((const VeskCtScope*)s)->list);
      if (inner != "none") found = inner;
    }
    if (s->kind == VeskCtStmtAssign) found = describe(((const VeskCtAssign*)s)->source);
  }
  return found;
}

// The pane's lines without the warnings for arguments a case does not use.
std::string withoutUnusedArguments(const std::string& pane) {
  std::string out;
  size_t at = 0;
  while (at < pane.size()) {
    size_t end = pane.find('\n', at + 1);
    if (end == std::string::npos) end = pane.size();
    std::string line = pane.substr(at, end - at);
    if (line.find("warning 022D: unused argument") == std::string::npos) out += line;
    at = end;
  }
  return out;
}

TEST(RealValues, FoldingAndTheZeroRules) {
  struct Case {
    const char* body;  // of proc Tst(x:<R, i:<I, y:>R)
    const char* stored;
    const char* messages;
  } cases[] = {
      // Folding, also of the mixed pairs.
      {"y = 1.5 * 2.0", "R 3", ""},
      {"y = 1.5 * 2", "R 3", ""},
      {"y = 3 / 2.0", "R 1.5", ""},
      {"y = 10000000000 + 0.5", "R 1e+10", ""},
      {"y = 9007199254740993 * 1.0", "none", "\nm.zq:1:53: error 01D8: Precision loss converting to R"},
      {"y = 2.0 / 0", "none", "\nm.zq:1:40: error 01C7: divide by zero"},
      {"y = 2.0 / 0.0", "none", "\nm.zq:1:40: error 01C7: divide by zero"},
      // A zero on the left.
      {"y = 0.0 + x", "x", ""},
      {"y = 0.0 - x", "-(x)", ""},
      {"y = 0.0 - i", "R(-(i))", ""},
      {"y = 0.0 * x", "R 0", ""},
      {"y = 0.0 / x", "R 0", ""},
      {"y = 0.0 * i", "R 0", ""},
      {"y = 0 * x", "R 0", ""},
      // A zero on the right.
      {"y = x + 0.0", "x", ""},
      {"y = x - 0", "x", ""},
      {"y = x * 0.0", "R 0", ""},
      {"y = i * 0.0", "R 0", ""},
      {"y = x / 0.0", "none", "\nm.zq:1:38: error 01C7: divide by zero"},
      {"y = x / 0", "none", "\nm.zq:1:38: error 01C7: divide by zero"},
      // Nothing to fold.
      {"y = x * 2.0", "node", ""},
      {"y = x * i", "node", ""},
  };
  vant::Compile compile;
  for (const Case& c : cases) {
    std::string text = std::string("proc Tst(x:<R, i:<I, y:>R) iff ") + c.body;
    vant::Unit u = compile.module(text);
    EXPECT_EQ(withoutUnusedArguments(u.messages), c.messages) << c.body;
    if (*c.messages) continue;  // what is stored after an error does not matter
    const vant::Routine* r = u.find("Tst");
    ASSERT_TRUE(r) << c.body;
    EXPECT_EQ(lastStored(r->statements), c.stored) << c.body;
  }
}

}  // namespace
