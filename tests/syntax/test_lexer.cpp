// The lexer's lookups and conversions: the keyword table against texts of the same length and
// near misses, integers at the edge where a digit run stops fitting a machine word (each radix),
// and the variable name table's lookups across scopes that close and parses that start again.
#include "synt_dump.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using synt_test::Mode;
using synt_test::Options;

class SyntLexer : public ::testing::Test {
 protected:
  void SetUp() override { synt_test::initPanes(); }
  void TearDown() override { SyntTerminate(); }
};

TEST_F(SyntLexer, KeywordTable) {
  struct Row {
    const char* text;
    int code;
  } rows[] = {
      {"case", 0},         {"file", 1},           {"end", 2},           {"false", 3},          {"all", 4},
      {"in", 5},           {"local", 6},          {"if", 7},            {"iff", 8},            {"mod", 66},
      {"of", 10},          {"pred", 11},          {"proc", 12},         {"subr", 13},          {"rel", 14},
      {"list", 15},        {"external", 16},      {"then", 17},         {"else", 18},          {"elsif", 19},
      {"true", 20},        {"one", 21},           {"min", 22},          {"use", 23},           {"max", 24},
      {"_cdecl", 25},      {"_stdcall", 26},      {"_addressof", 116},  {"_pred", 117},        {"_file", 118},
      {"_line", 119},      {"_AllDifferent", 121}, {"_AllAscending", 122}, {"_AllDescending", 123},
      {"_Ascending", 124}, {"_Descending", 125},  {"_IsEven", 126},     {"_IsOdd", 127},       {"_Sqrt", 128},
  };
  auto expected = [&](const std::string& text) {
    for (const Row& r : rows)
      if (text == r.text) return r.code;
    return static_cast<int>(SYNT_VARIABLE);
  };
  for (const Row& r : rows) {
    EXPECT_EQ(syntLookupKeyword(r.text), r.code) << r.text;
    // Same first letter and length, a prefix, an extension, another case of the first letter.
    std::string t = r.text, changed = t;
    changed.back() = changed.back() == 'z' ? 'y' : 'z';
    for (const std::string& near : {changed, t.substr(0, t.size() - 1), t + "f", t + "_", std::string(1, t[0] ^ 0x20) + t.substr(1)})
      EXPECT_EQ(syntLookupKeyword(near.c_str()), expected(near)) << near << " (from " << t << ")";
  }
  EXPECT_EQ(syntLookupKeyword(""), SYNT_VARIABLE);
  EXPECT_EQ(syntLookupKeyword("_"), SYNT_VARIABLE);
}

TEST_F(SyntLexer, IntegersAtTheWordEdge) {
  struct Case {
    const char* text;
    const char* token;  // the dump's line of the first token, after the position
  } cases[] = {
      {"999999999", "82 int 999999999"},
      {"1000000000", "82 int 1000000000"},
      {"0000000001", "82 int 1"},
      {"2147483647", "82 int 2147483647"},
      {"2147483648", "83 big 2147483648"},
      {"0x7FFFFFF", "82 int 134217727"},
      {"0xfffffff", "82 int 268435455"},
      {"0x7fffffff", "82 int 2147483647"},
      {"0x80000000", "83 big 2147483648"},
      {"0b111111111111111111111111111111", "82 int 1073741823"},
      {"0b1111111111111111111111111111111", "82 int 2147483647"},
      {"0b10000000000000000000000000000000", "83 big 2147483648"},
      {"0o7777777777", "82 int 1073741823"},
      {"0o17777777777", "82 int 2147483647"},
      {"0o20000000000", "83 big 2147483648"},
      {"0d0009", "82 int 9"},
      {"0", "82 int 0"},
  };
  for (const Case& c : cases) {
    Options o;
    o.mode = Mode::Tokens;
    std::string report = synt_test::runText(std::string(c.text) + "\n", "edge.zq", o);
    EXPECT_NE(report.find("\n1:1 " + std::string(c.token) + "\n"), std::string::npos) << c.text << "\n" << report;
    EXPECT_NE(report.find("-- no messages"), std::string::npos) << c.text << "\n" << report;
  }
  // No digit after the radix: still the conversion's error.
  Options o;
  o.mode = Mode::Tokens;
  std::string report = synt_test::runText("0b 0o\n", "edge.zq", o);
  EXPECT_NE(report.find("edge.zq:1:1: error 0156: invalid digits for radix 2"), std::string::npos) << report;
  EXPECT_NE(report.find("edge.zq:1:4: error 0156: invalid digits for radix 8"), std::string::npos) << report;
}

// The name table's lookup gives the oldest entry of a name among the entries in use, also after
// entries were popped (a scope closed, the count cleared by a new parse) and others pushed at
// their places.
TEST_F(SyntLexer, NameTableLookupsFollowTheStack) {
  sy.names = syntNameTable;
  sy.nameCount = 0;
  auto add = [](const char* name) { return syntNameAdd(name); };
  EXPECT_EQ(add("a"), 0);
  EXPECT_EQ(add("b"), 1);
  EXPECT_EQ(add("c"), 2);
  EXPECT_EQ(add("a"), 3);  // a duplicate, as a declaration list leaves one after its error
  struct Step {
    int count;  // the table's count before the lookups (-1: unchanged)
    const char* push;
    const char* name;
    int found;
  } steps[] = {
      {-1, nullptr, "a", 0}, {-1, nullptr, "b", 1}, {-1, nullptr, "c", 2}, {-1, nullptr, "d", -1},
      {2, nullptr, "c", -1}, {-1, nullptr, "b", 1}, {-1, "c2", "c2", 2},   {-1, nullptr, "c", -1},
      {1, nullptr, "b", -1}, {-1, nullptr, "c2", -1}, {-1, "c2", "c2", 1}, {-1, "b", "b", 2},
      {0, nullptr, "a", -1}, {-1, "b", "b", 0},      {-1, "a", "a", 1},   {-1, "b", "b", 0},
  };
  for (const Step& s : steps) {
    if (s.count >= 0) sy.nameCount = s.count;
    if (s.push) add(s.push);
    EXPECT_EQ(syntNameFind(s.name), s.found) << s.name << " with " << sy.nameCount << " entries";
  }
  // A full table: every name found at its own entry, and names of the same bucket told apart.
  sy.nameCount = 0;
  char text[16];
  for (int i = 0; i < SYNT_MAX_NAMES; i++) {
    std::snprintf(text, sizeof text, "v%d", i);
    ASSERT_EQ(add(text), i);
  }
  for (int i = 0; i < SYNT_MAX_NAMES; i++) {
    std::snprintf(text, sizeof text, "v%d", i);
    EXPECT_EQ(syntNameFind(text), i) << text;
  }
  EXPECT_EQ(syntNameFind("v512"), -1);
  sy.nameCount = 0;
}

// Routines parsed one after another reuse the table's entries for other names: each body's
// occurrences are those of its own variables.
TEST_F(SyntLexer, NamesOfOneRoutineDoNotLeakIntoTheNext) {
  std::string text =
      "pred A(a::I) iff x = a & y = x & all k in l Q(k) end & z = k\n"
      "pred B(b::I) iff y = b & x = y & k = x\n";
  Options o;
  std::string report = synt_test::runText(text, "two.zq", o);
  EXPECT_NE(report.find("== SyntPred A: 1"), std::string::npos) << report;
  EXPECT_NE(report.find("== SyntPred B: 1"), std::string::npos) << report;
  // The same text with B's names renamed gives the same trees but for the names.
  std::string renamed =
      "pred A(a::I) iff x = a & y = x & all k in l Q(k) end & z = k\n"
      "pred B(b::I) iff q = b & r = q & s = r\n";
  std::string other = synt_test::runText(renamed, "two.zq", o);
  auto rename = [](std::string s) {
    std::string tail = s.substr(s.find("== SyntPred B"));
    for (auto [from, to] : {std::pair<char, char>{'q', 'y'}, {'r', 'x'}, {'s', 'k'}}) {
      for (size_t p = 0; (p = tail.find(std::string("\"") + from + "\"", p)) != std::string::npos; p++) tail[p + 1] = to;
    }
    return tail;
  };
  EXPECT_EQ(report.substr(report.find("== SyntPred B")), rename(other));
}

}  // namespace
