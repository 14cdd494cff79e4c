// Linear I terms whose offset is a value known only at run time (a parameter, a computed value):
// they are posted as differences like constant offsets, never by enumerating the variable.
// N-queens with the diagonal distance passed to a routine must search exactly as the program
// with the distances written as constants; and a term labelled into a value keeps its offset.
#include "../vesk/vesk_test.h"
#include "analysed_test.h"

#include <cmath>
#include <set>

using namespace ct;

namespace {

class AnalysedOffsets : public AnalysedUnitTest {};

// N-queens; `apart` is the body of Apart(a::Col, b::Col, d:<I), keeping two queens d rows apart
// off one diagonal.  An empty `apart` writes the distances into Queens as constants instead.
std::string queensModule(int n, const std::string& apart) {
  auto c = [](int i) { return "c" + std::to_string(i); };
  std::string s = "Col = [1.." + std::to_string(n) + "]\n";
  if (!apart.empty()) s += "local pred Apart(a::Col, b::Col, d:<I) iff " + apart + "\n";
  std::string vars;
  for (int i = 1; i <= n; i++) vars += (i > 1 ? ", " : "") + c(i);
  s += "pred Queens(";
  for (int i = 1; i <= n; i++) s += (i > 1 ? ", " : "") + c(i) + "::Col";
  s += ") iff\n  _AllDifferent(" + vars + ")";
  for (int i = 1; i <= n; i++)
    for (int j = i + 1; j <= n; j++) {
      std::string d = std::to_string(j - i);
      if (apart.empty()) s += " &\n  " + c(i) + " <> " + c(j) + " + " + d + " & " + c(j) + " <> " + c(i) + " + " + d;
      else s += " &\n  Apart(" + c(i) + ", " + c(j) + ", " + d + ")";
    }
  // The solution as one number, each column a decimal digit (labels c1 first, then c2, ...).
  s += "\npred Solve(v:>I) iff Queens(" + vars + ") & v = ";
  for (int i = 1; i <= n; i++) s += (i > 1 ? " + " : "") + c(i) + " * " + std::to_string((int)std::pow(10, n - i));
  return s + "\n";
}

struct Search {
  std::set<DWORD> solutions;
  size_t count = 0;
  unsigned long long backtracks = 0, choicePoints = 0;
};

TEST_F(AnalysedOffsets, QueensWithDistancesAsParametersSearchLikeWithConstants) {
  const int n = 8;
  const char* const forms[] = {
      "a <> b + d & b <> a + d",                   // the offset a parameter
      "a <> d + b & d + a <> b",                   // the value on the left of the variable
      "a - d <> b & b - d <> a",                   // subtracted on the left side
      "a <> b + (d + 1) - 1 & b + 0 <> a + d * 1",  // a computed offset, extended by constants
  };
  auto searchOf = [&](const std::string& apart) {
    Search s;
    startModule();
    Linked linked;
    at.clear();
    buildInto(queensModule(n, apart), linked);
    if (HasFatalFailure()) return s;
    DWORD v = 0;
    rtlChoiceReset();
    Outcome o = run(linked.at(at.at("Solve")), {W(&v)}, {&v});
    EXPECT_EQ(o.exception, 0u) << std::hex << o.exception;
    s.backtracks = rtlBacktrackCount;
    s.choicePoints = rtlChoicePointCount;
    s.count = o.seen.size();
    for (auto& row : o.seen) s.solutions.insert(row[0]);
    return s;
  };
  Search reference = searchOf("");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(reference.count, 92u);
  ASSERT_EQ(reference.solutions.size(), 92u);
  for (const char* form : forms) {
    SCOPED_TRACE(form);
    Search s = searchOf(form);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(s.solutions, reference.solutions);
    EXPECT_EQ(s.count, reference.count);
    // Enumerating b to compute b + d turned this search into some 40 times the backtracks.
    EXPECT_EQ(s.backtracks, reference.backtracks);
    EXPECT_EQ(s.choicePoints, reference.choicePoints);
  }
}

// A term x + d (d a value) labelled into a value: every value of x, each shifted by d.
TEST_F(AnalysedOffsets, LabelledTermsKeepTheirValueOffsets) {
  Linked linked;
  buildInto(
      "Small = [1..3]\n"
      "pred Plus(d:<I, v:>I) iff x :: Small & v = x + d\n"
      "pred Minus(d:<I, v:>I) iff x :: Small & v = x - d\n"
      "pred Left(d:<I, v:>I) iff x :: Small & v = d + x\n"
      "pred Computed(d:<I, v:>I) iff x :: Small & v = x + d * 2 + 1\n"
      "pred Posted(d:<I, v:>I) iff x :: Small & y :: I & y = x + d & v = y\n",
      linked);
  ASSERT_FALSE(HasFatalFailure());
  struct Case {
    const char* name;
    LONG d;
    std::set<DWORD> values;
  } cases[] = {{"Plus", 10, {11, 12, 13}},      {"Plus", -5, {(DWORD)-4, (DWORD)-3, (DWORD)-2}},
               {"Minus", 10, {(DWORD)-9, (DWORD)-8, (DWORD)-7}}, {"Left", 100, {101, 102, 103}},
               {"Computed", 5, {12, 13, 14}},   {"Posted", 20, {21, 22, 23}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.d));
    DWORD v = 0;
    Outcome o = run(linked.at(at.at(c.name)), {(DWORD)c.d, W(&v)}, {&v});
    ASSERT_EQ(o.exception, 0u) << std::hex << o.exception;
    std::set<DWORD> got;
    for (auto& row : o.seen) got.insert(row[0]);
    EXPECT_EQ(got, c.values);
    EXPECT_EQ(o.seen.size(), c.values.size());
  }
}

}  // namespace
