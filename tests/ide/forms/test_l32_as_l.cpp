// The same systems over L32 and over L variables: where every number of a system fits 32 bits,
// the two families make the same eliminations, bounds and choices, so the two runs print the same
// solutions in the same order and count the same backtracks.  Carry puzzles (each column a sum
// with its carry, as such puzzles are written), a digit sum and a magic square over range types,
// and a system with bounds and disequalities over the whole types.  The solutions are checked
// against a search by brute force.
#include <algorithm>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "forms.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// A word sum a + b = c, one digit a letter.  Written with a carry per column: the letters of a
// column and the carry coming in make the column's letter of c plus ten times the carry going
// out.  The last column of a longer c is the last carry; with `wraps` c is as long as a and the
// carry out of the last column is free (the sum modulo a power of ten).
struct Words {
  std::string a, b, c;
  bool distinct;  // every letter a different digit
  bool leading;   // no word starts with 0
  bool wraps;
};

std::string letters(const Words& w) {
  std::string l;
  for (const std::string* s : {&w.a, &w.b, &w.c})
    for (char ch : *s)
      if (l.find(ch) == std::string::npos) l += ch;
  return l;
}

std::string commaList(const std::string& l) {
  std::string s;
  for (char ch : l) s += std::string(s.empty() ? "" : ", ") + ch;
  return s;
}

// The module over the family (L32 or L) and the query of all its solutions.
std::string wordsModule(const Words& w, const std::string& family) {
  const std::string l = letters(w);
  std::string params;
  for (char ch : l) params += std::string(params.empty() ? "" : ", ") + ch + "::Digit";
  std::vector<std::string> parts;
  const int carries = (int)w.c.size() - 1 + (w.wraps ? 1 : 0);  // k1 out of the first column ...
  for (int k = 1; k <= carries; k++) parts.push_back("k" + std::to_string(k) + " :: Carry");
  if (w.distinct) parts.push_back("_AllDifferent(" + commaList(l) + ")");
  if (w.leading) {
    std::string done;
    for (const std::string* s : {&w.a, &w.b, &w.c})
      if (done.find((*s)[0]) == std::string::npos) {
        done += (*s)[0];
        parts.push_back(std::string(1, (*s)[0]) + " <> 0");
      }
  }
  for (int i = 0; i < (int)w.c.size(); i++) {
    std::string sum;
    auto add = [&](const std::string& t) { sum += (sum.empty() ? "" : " + ") + t; };
    if (i < (int)w.a.size()) add(std::string(1, w.a[w.a.size() - 1 - i]));
    if (i < (int)w.b.size()) add(std::string(1, w.b[w.b.size() - 1 - i]));
    if (i > 0) add("k" + std::to_string(i));
    std::string right(1, w.c[w.c.size() - 1 - i]);
    if (i < carries) right += " + 10 * k" + std::to_string(i + 1);
    parts.push_back(sum + " = " + right);
  }
  std::string body;
  for (const std::string& p : parts) body += (body.empty() ? "" : " &\n  ") + p;
  return "Digit = " + family + "[0..9]\nCarry = " + family + "[0..1]\npred Sum(" + params + ") iff\n  " + body + "\n";
}
std::string wordsQuery(const Words& w) {
  const std::string l = commaList(letters(w));
  return "all " + l + " Sum(" + l + ")\n";
}

long long number(const std::string& word, const int* digit) {
  long long n = 0;
  for (char ch : word) n = n * 10 + digit[(unsigned char)ch];
  return n;
}

// Every assignment of digits to the letters, letter after letter, that makes the sum hold.
Rows wordsByBruteForce(const Words& w) {
  const std::string l = letters(w);
  long long modulus = 1;
  for (size_t i = 0; i < w.c.size(); i++) modulus *= 10;
  int digit[256] = {0};
  bool used[10] = {false};
  Rows rows;
  std::function<void(size_t)> next = [&](size_t k) {
    if (k == l.size()) {
      long long sum = number(w.a, digit) + number(w.b, digit);
      if ((w.wraps ? sum % modulus : sum) != number(w.c, digit)) return;
      std::vector<std::string> row;
      for (char ch : l) row.push_back(std::string(1, ch) + " = " + std::to_string(digit[(unsigned char)ch]));
      rows.push_back(row);
      return;
    }
    for (int d = 0; d < 10; d++) {
      if (w.distinct && used[d]) continue;
      if (d == 0 && w.leading && (l[k] == w.a[0] || l[k] == w.b[0] || l[k] == w.c[0])) continue;
      digit[(unsigned char)l[k]] = d;
      used[d] = true;
      next(k + 1);
      used[d] = false;
    }
  };
  next(0);
  return rows;
}

// The rows of an assignment of named values.
std::vector<std::string> row(const std::string& names, const std::vector<long long>& values) {
  std::vector<std::string> r;
  for (size_t i = 0; i < names.size(); i++) r.push_back(std::string(1, names[i]) + " = " + std::to_string(values[i]));
  return r;
}

// Magic squares of order 3 over 1..9.
Rows magicByBruteForce() {
  std::vector<long long> v = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  Rows rows;
  do {
    const long long lines[8][3] = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {0, 3, 6}, {1, 4, 7}, {2, 5, 8}, {0, 4, 8}, {2, 4, 6}};
    bool ok = true;
    for (auto& t : lines) ok = ok && v[t[0]] + v[t[1]] + v[t[2]] == 15;
    if (ok) rows.push_back(row("abcdefghi", v));
  } while (std::next_permutation(v.begin(), v.end()));
  return rows;
}

// 3x + 5y + 7z = 100 over non-negative numbers, x <> y, y <> z + 1, 2x + y <= 40.
Rows coinsByBruteForce() {
  Rows rows;
  for (long long x = 0; x <= 34; x++)
    for (long long y = 0; y <= 20; y++)
      for (long long z = 0; z <= 15; z++)
        if (3 * x + 5 * y + 7 * z == 100 && x != y && y != z + 1 && 2 * x + y <= 40) rows.push_back(row("xyz", {x, y, z}));
  return rows;
}

// Two two-digit numbers ab < cd, no leading zero, whose sum ef has two digits.
Rows twoDigitSumsByBruteForce() {
  Rows rows;
  for (long long x = 10; x < 100; x++)
    for (long long y = x + 1; y < 100; y++)
      if (x + y < 100) rows.push_back(row("abcdef", {x / 10, x % 10, y / 10, y % 10, (x + y) / 10, (x + y) % 10}));
  return rows;
}

// A ring of four columns: a + e, b + f, c + g and d + h with their carries make b, c, d and a
// again, a <> b, c <> d, e <> f, g <> h.
Rows ringByBruteForce() {
  Rows rows;
  for (long long a = 0; a < 10; a++)
    for (long long e = 0; e < 10; e++)
      for (long long f = 0; f < 10; f++)
        for (long long g = 0; g < 10; g++)
          for (long long h = 0; h < 10; h++) {
            long long b = (a + e) % 10, k1 = (a + e) / 10;
            long long c = (b + f + k1) % 10, k2 = (b + f + k1) / 10;
            long long d = (c + g + k2) % 10, k3 = (c + g + k2) / 10;
            if ((d + h + k3) % 10 != a) continue;
            if (a != b && c != d && e != f && g != h) rows.push_back(row("abcdefgh", {a, b, c, d, e, f, g, h}));
          }
  return rows;
}

struct System {
  const char* name;
  std::function<std::string(const std::string&)> module;  // over the family L32 or L
  std::string query;
  std::function<Rows()> bruteForce;
};

// The name, for the test's messages.
void PrintTo(const System& s, std::ostream* os) { *os << s.name; }

System words(const char* name, const Words& w) {
  return {name, [w](const std::string& t) { return wordsModule(w, t); }, wordsQuery(w), [w] { return wordsByBruteForce(w); }};
}

// The module text with $T standing for the family.
std::function<std::string(const std::string&)> text(const char* t) {
  return [t](const std::string& family) { return std::regex_replace(std::string(t), std::regex("\\$T"), family); };
}

const System kSystems[] = {
    // rss + dds = ner modulo 1000: 100 solutions
    words("ChainOfThreeColumns", {"rss", "dds", "ner", false, false, true}),
    words("TwoPlusTwo", {"two", "two", "four", true, true, false}),
    words("SendMoreMoney", {"send", "more", "money", true, true, false}),
    // 3240 solutions
    words("ManySolutions", {"hcb", "bag", "ead", false, true, false}),
    words("RepeatedLetters", {"dbda", "dgf", "fcbfb", true, true, false}),
    words("RepeatedColumns", {"cadd", "fbad", "aeba", true, true, false}),
    words("ShortAddend", {"ffbb", "gc", "cfdga", false, true, false}),
    words("LongerSum", {"fdf", "aga", "bcfb", true, true, false}),
    {"SendMoreMoneyAsOneEquation", text("Digit = $T[0..9]\n"
                                        "pred Sum(s::Digit, e::Digit, n::Digit, d::Digit, m::Digit, o::Digit, r::Digit, y::Digit) iff\n"
                                        "  _AllDifferent(s, e, n, d, m, o, r, y) & s <> 0 & m <> 0 &\n"
                                        "  1000 * s + 100 * e + 10 * n + d + 1000 * m + 100 * o + 10 * r + e =\n"
                                        "    10000 * m + 1000 * o + 100 * n + 10 * e + y\n"),
     "all s, e, n, d, m, o, r, y Sum(s, e, n, d, m, o, r, y)\n",
     [] { return wordsByBruteForce({"send", "more", "money", true, true, false}); }},
    {"TwoDigitSumsInOrder", text("Digit = $T[0..9]\nCarry = $T[0..1]\n"
                                 "pred Sum(a::Digit, b::Digit, c::Digit, d::Digit, e::Digit, f::Digit) iff\n"
                                 "  k1 :: Carry &\n"
                                 "  b + d = f + 10 * k1 & a + c + k1 = e & a <> 0 & c <> 0 & 10 * a + b < 10 * c + d\n"),
     "all a, b, c, d, e, f Sum(a, b, c, d, e, f)\n", twoDigitSumsByBruteForce},
    {"RingOfCarries", text("Digit = $T[0..9]\nCarry = $T[0..1]\n"
                           "pred Ring(a::Digit, b::Digit, c::Digit, d::Digit, e::Digit, f::Digit, g::Digit, h::Digit) iff\n"
                           "  k1 :: Carry & k2 :: Carry & k3 :: Carry & k4 :: Carry &\n"
                           "  a + e = b + 10 * k1 & b + f + k1 = c + 10 * k2 & c + g + k2 = d + 10 * k3 &\n"
                           "  d + h + k3 = a + 10 * k4 & a <> b & c <> d & e <> f & g <> h\n"),
     "all a, b, c, d, e, f, g, h Ring(a, b, c, d, e, f, g, h)\n", ringByBruteForce},
    {"MagicSquareOfThree", text("Cell = $T[1..9]\n"
                                "pred Magic(a::Cell, b::Cell, c::Cell, d::Cell, e::Cell, f::Cell, g::Cell, h::Cell, i::Cell) iff\n"
                                "  _AllDifferent(a, b, c, d, e, f, g, h, i) &\n"
                                "  a + b + c = 15 & d + e + f = 15 & g + h + i = 15 & a + d + g = 15 &\n"
                                "  b + e + h = 15 & c + f + i = 15 & a + e + i = 15 & c + e + g = 15\n"),
     "all a, b, c, d, e, f, g, h, i Magic(a, b, c, d, e, f, g, h, i)\n", magicByBruteForce},
    {"BoundsAndDisequalities", text("pred Coins(x::$T, y::$T, z::$T) iff\n"
                                    "  x >= 0 & y >= 0 & z >= 0 & 3 * x + 5 * y + 7 * z = 100 & x <> y & y <> z + 1 &\n"
                                    "  2 * x + y <= 40\n"),
     "all x, y, z Coins(x, y, z)\n", coinsByBruteForce},
};

long long backtracks(const forms::Run& r) {
  std::smatch m;
  static const std::regex re("Number of backtracks: ([0-9]+)");
  return std::regex_search(r.out, m, re) ? std::stoll(m[1]) : -1;
}

Rows sorted(Rows r) {
  for (auto& one : r) std::sort(one.begin(), one.end());
  std::sort(r.begin(), r.end());
  return r;
}

class L32AsL : public ::testing::TestWithParam<System> {};

TEST_P(L32AsL, SameSolutionsAndBacktracks) {
  const System& s = GetParam();
  zqtest::TempFolder dir("zq_forms_l32_as_l");
  forms::Run l32 = forms::run(dir, s.module("L32"), s.query);
  forms::Run l = forms::run(dir, s.module("L"), s.query);
  ASSERT_EQ(l32.exitCode, 0) << forms::show(l32);
  ASSERT_EQ(l.exitCode, 0) << forms::show(l);
  ASSERT_FALSE(l32.has("Task aborted")) << forms::show(l32);
  ASSERT_FALSE(l.has("Task aborted")) << forms::show(l);
  const Rows want = sorted(s.bruteForce());
  EXPECT_EQ(l.solutions(), (int)want.size()) << forms::show(l);
  EXPECT_EQ(sorted(l.rows()), want);
  EXPECT_EQ(l32.solutions(), l.solutions());
  EXPECT_EQ(l32.rows(), l.rows());  // in the same order
  EXPECT_NE(backtracks(l), -1) << forms::show(l);
  EXPECT_EQ(backtracks(l32), backtracks(l)) << forms::show(l32) << forms::show(l);
}

INSTANTIATE_TEST_SUITE_P(Systems, L32AsL, ::testing::ValuesIn(kSystems),
                         [](const ::testing::TestParamInfo<System>& i) { return std::string(i.param.name); });

}  // namespace
