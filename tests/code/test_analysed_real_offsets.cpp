// Linear R terms whose offset is a value known only at run time (a parameter, a computed value):
// x = y + d and its kin are posted as differences exactly as with the offset written as a
// constant.  A real variable is never enumerated (it takes a value only when its bounds meet),
// so labelling y to compute y + d instead stops the search with "Too many backtracks".
#include "../vesk/vesk_test.h"
#include "analysed_test.h"

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <vector>

using namespace ct;

namespace {

class AnalysedRealOffsets : public AnalysedUnitTest {};

// Every occurrence of D in the body replaced by the text.
std::string substitute(const std::string& body, const std::string& text) {
  std::string s;
  for (char ch : body) {
    if (ch == 'D') s += text;
    else s += ch;
  }
  return s;
}

// What a run gave: the exception (0: the search ran) and the value of v at each solution.
struct Answers {
  DWORD exception = 0;
  std::vector<double> values;
};

bool operator==(const Answers& a, const Answers& b) { return a.exception == b.exception && a.values == b.values; }

std::ostream& operator<<(std::ostream& os, const Answers& a) {
  os << "exception " << std::hex << a.exception << std::dec << ", values {";
  for (double v : a.values) os << " " << v;
  return os << " }";
}

Answers answersOf(const Outcome& o) {
  Answers a;
  a.exception = o.exception;
  for (const auto& row : o.seen) {
    DWORD words[2] = {row[0], row[1]};
    double v;
    memcpy(&v, words, sizeof v);
    a.values.push_back(v);
  }
  return a;
}

// Each body (D the offset) is built twice: as Var(d:<T, v:>R) with D the parameter d, and as
// Fixed(v:>R) with the offset written in as a constant; both must give the same answers for
// every offset, and at least one offset must give a solution.
TEST_F(AnalysedRealOffsets, ValueOffsetsAnswerLikeConstantOffsets) {
  struct Case {
    const char* type;  // the offset's type: R, or I (widened to R)
    const char* body;
  } cases[] = {
      {"R", "x :: R & y :: R & x = y + D & y = 2.0 & v = x"},
      {"R", "x :: R & y :: R & x = D + y & y = 2.0 & v = x"},
      {"R", "x :: R & y :: R & x - D = y & y = 2.0 & v = x"},
      {"R", "x :: R & y :: R & y + D = x + 1.0 & y = 2.0 & v = x"},
      {"R", "x :: R & y :: R & x <= y - D & y = 5.0 & x = 3.0 & v = x"},
      {"R", "x :: R & y :: R & x = 3.0 & y = 5.0 & x <= y - D & v = x"},
      {"R", "x :: R & y :: R & x < y - D & y = 5.0 & x = 3.0 & v = x"},
      {"R", "x :: R & y :: R & y - D >= x & y = 5.0 & x = 3.0 & v = y"},
      {"R", "x :: R & y :: R & y > x + D & y = 5.0 & x = 3.0 & v = y"},
      {"R", "x :: R & y :: R & D + x <> y & y = 5.0 & x = 3.0 & v = x"},
      {"R", "x :: R & y :: R & x = y + D * 2.0 & y = 1.0 & v = x"},
      {"R", "x :: R & y :: R & x = y + D + 0.5 & y = 1.0 & v = x"},
      {"R", "x :: R & y :: R & x = y + (D - 0.25) - 1.0 & y = 1.0 & v = x"},
      {"R", "x :: R & x = 2.0 & v = x + D"},
      {"R", "x :: R & x = 2.0 & v = D + x - 1.0"},
      {"I", "x :: R & y :: R & x = y + D & y = 2.0 & v = x"},
      {"I", "x :: R & y :: R & x <= y - D & y = 5.0 & x = 3.0 & v = x"},
  };
  const char* const realOffsets[] = {"1.5", "2.0", "-2.25", "0.0", "2.5"};
  const char* const intOffsets[] = {"2", "3", "-3", "0"};
  for (const Case& c : cases) {
    bool real = strcmp(c.type, "R") == 0;
    std::vector<const char*> offsets;
    if (real) offsets.assign(std::begin(realOffsets), std::end(realOffsets));
    else offsets.assign(std::begin(intOffsets), std::end(intOffsets));
    bool solved = false;
    for (const char* offset : offsets) {
      std::string text = std::string("pred Var(d:<") + c.type + ", v:>R) iff " + substitute(c.body, "d") + "\n" +
                         "pred Fixed(v:>R) iff " + substitute(c.body, std::string("(") + offset + ")") + "\n";
      SCOPED_TRACE(text);
      startModule();
      Linked linked;
      at.clear();
      buildInto(text, linked);
      ASSERT_FALSE(HasFatalFailure());
      DWORD v[2] = {0, 0};
      std::vector<DWORD> args;
      if (real) {
        double d = atof(offset);
        DWORD words[2];
        memcpy(words, &d, sizeof d);
        args = {words[0], words[1], W(v)};
      } else {
        args = {(DWORD)atol(offset), W(v)};
      }
      Answers fixed = answersOf(run(linked.at(at.at("Fixed")), {W(v)}, {&v[0], &v[1]}));
      Answers var = answersOf(run(linked.at(at.at("Var")), args, {&v[0], &v[1]}));
      EXPECT_EQ(fixed.exception, 0u);
      EXPECT_EQ(var, fixed);
      if (!fixed.values.empty()) solved = true;
    }
    EXPECT_TRUE(solved) << c.body;
  }
}

}  // namespace
