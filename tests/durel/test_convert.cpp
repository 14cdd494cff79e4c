// Numbers to and from text, and UTF-8 to code page 1252.
#include <durel.h>
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

std::string toText(double v) {
  char* t = BasDoubleToAsciiString(v);
  std::string s = t ? t : "(null)";
  BasFree(t);
  return s;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST(DurelDoubleText, ShortestForms) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0"}, {-0.0, "-0"}, {1.0, "1"}, {-2.5, "-2.5"}, {0.1, "0.1"}, {100.0, "100"}, {1e100, "1e+100"},
      {1e21, "1e+21"}, {123456789012345680.0, "123456789012345680"}, {1e-7, "1e-07"}, {0.001, "0.001"},
      {1.0 / 3, "0.3333333333333333"}, {5e-324, "5e-324"}, {1.7976931348623157e308, "1.7976931348623157e+308"},
      {inf, "inf"}, {-inf, "-inf"}, {std::numeric_limits<double>::quiet_NaN(), "nan"},
      {-std::numeric_limits<double>::quiet_NaN(), "nan"},
  };
  for (const Case& c : cases) EXPECT_EQ(toText(c.value), c.text);
}

TEST(DurelDoubleText, RoundTrips) {
  const double edges[] = {0.0, -0.0, 5e-324, -5e-324, 2.2250738585072009e-308, 2.2250738585072014e-308,
                          1.7976931348623157e308, -1e308, 1e308, 0.1, 0.30000000000000004, 9007199254740993.0,
                          std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  auto check = [](double v) {
    std::string t = toText(v);
    double back = 12345;
    ASSERT_TRUE(BasAsciiStringToDouble(t.c_str(), &back)) << t;
    EXPECT_TRUE(sameBits(back, v)) << t;
  };
  for (double v : edges) check(v);
  std::mt19937_64 rng(99);
  for (int i = 0; i < 20000; i++) {
    unsigned long long bits = rng();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    if (std::isnan(v)) continue;
    check(v);
  }
  double n = 0;
  ASSERT_TRUE(BasAsciiStringToDouble(toText(std::nan("")).c_str(), &n));
  EXPECT_TRUE(std::isnan(n));
}

TEST(DurelDoubleText, Reading) {
  struct Good {
    const char* text;
    double value;
  } good[] = {{"12", 12}, {"  12  ", 12}, {"\t-0.5\r\n", -0.5}, {"+1.5", 1.5}, {"-.5", -0.5}, {"5.", 5},
              {"1e-3", 1e-3}, {"1E3", 1000}, {"-0", -0.0}, {"4.9e-324", 5e-324}, {"1e-320", 1e-320},
              {"Infinity", std::numeric_limits<double>::infinity()}, {"-inf", -std::numeric_limits<double>::infinity()}};
  for (const Good& g : good) {
    double v = 0;
    ASSERT_TRUE(BasAsciiStringToDouble(g.text, &v)) << g.text;
    EXPECT_TRUE(sameBits(v, g.value)) << g.text << " read " << v;
  }
  const char* bad[] = {"", "   ", "+", "-", ".", "e5", "1e", "1.5x", "1,5", "1 5", "--1", "+-1", "- 1",
                       "0x10", "1e400", "-1e400", "1e-400"};
  for (const char* b : bad) {
    double v = 42;
    EXPECT_FALSE(BasAsciiStringToDouble(b, &v)) << "'" << b << "'";
    EXPECT_EQ(v, 42) << b;
  }
}

TEST(DurelUtf8ToAnsi, Table) {
  struct Case {
    const char* what;
    std::string utf8;
    int result;        // bytes written, or the error
    std::string ansi;  // the bytes written
  } cases[] = {
      {"ascii", "plain text", 10, "plain text"},
      {"empty", "", 0, ""},
      {"e acute", "caf\xC3\xA9", 4, "caf\xE9"},
      {"no-break space, y diaeresis", "\xC2\xA0\xC3\xBF", 2, "\xA0\xFF"},
      {"euro sign", "\xE2\x82\xAC", 1, "\x80"},
      {"quotes and dashes", "\xE2\x80\x9Cx\xE2\x80\x9D\xE2\x80\x94", 4, "\x93x\x94\x97"},
      {"S caron, Y diaeresis", "\xC5\xA0\xC5\xB8", 2, "\x8A\x9F"},
      {"outside 1252", "\xC4\x80\xE4\xB8\xAD", 2, "??"},
      {"four-byte emoji", "a\xF0\x9F\x98\x80z", 3, "a?z"},
      {"C1 control without a 1252 character", "\xC2\x85", 1, "?"},
      {"embedded zero", std::string("a\0b", 3), 3, std::string("a\0b", 3)},
      {"stray continuation byte", "a\x80", BAS_UTF8_INVALID, ""},
      {"overlong two bytes", "\xC0\x80", BAS_UTF8_INVALID, ""},
      {"overlong three bytes", "\xE0\x80\xAF", BAS_UTF8_INVALID, ""},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", BAS_UTF8_INVALID, ""},
      {"surrogate", "\xED\xA0\x80", BAS_UTF8_INVALID, ""},
      {"above U+10FFFF", "\xF4\x90\x80\x80", BAS_UTF8_INVALID, ""},
      {"truncated at the end", "ok\xE2\x82", BAS_UTF8_INVALID, ""},
      {"truncated before ascii", "\xE2\x82x", BAS_UTF8_INVALID, ""},
      {"byte FF", "\xFF", BAS_UTF8_INVALID, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char out[64];
    std::memset(out, '#', sizeof out);
    int r = BasCharsConvertUTF8toAscii(c.utf8.data(), static_cast<int>(c.utf8.size()), out, sizeof out);
    EXPECT_EQ(r, c.result);
    if (r >= 0) {
      EXPECT_EQ(std::string(out, r), c.ansi);
      EXPECT_EQ(out[r], '\0');
    }
  }
}

TEST(DurelUtf8ToAnsi, DestinationSizeAndTerminator) {
  const char* text = "\xC3\xA9t\xC3\xA9";  // "ete" with accents: three characters
  char out[8];
  struct Case {
    int size;
    int result;
    bool terminated;
  } cases[] = {{0, BAS_UTF8_TOO_SMALL, false}, {2, BAS_UTF8_TOO_SMALL, false}, {3, 3, false}, {4, 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(BasCharsConvertUTF8toAscii(text, -1, out, c.size), c.result);  // -1: up to the zero byte
    if (c.result >= 0) {
      EXPECT_EQ(std::string(out, 3), "\xE9t\xE9");
      EXPECT_EQ(out[3], c.terminated ? '\0' : '#');
    }
    EXPECT_EQ(out[c.size], '#');  // nothing beyond the destination
  }
}
