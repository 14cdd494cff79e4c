// Big integers: arithmetic against values computed independently, the identities of truncating
// division, the 32-bit operand forms, text in every radix, and the exactness of conversions.
#include <durel.h>
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Owns one bignum for the length of a test.
struct Big {
  BasBignum n = NULL;
  Big() = default;
  explicit Big(const char* text, DWORD radix = 10) {
    EXPECT_TRUE(BasAsciiStringToBignum(text, radix, &n)) << text;
  }
  explicit Big(LONG v) { EXPECT_TRUE(BasIntToBignum(v, &n)); }
  ~Big() { BasBignumFree(n); }
  Big(const Big&) = delete;
  Big& operator=(const Big&) = delete;
  std::string text() const {
    char* t = BasBignumToAsciiString(n);
    std::string s = t ? t : "(null)";
    BasFree(t);
    return s;
  }
};

typedef BOOL(WINAPI* BinaryOp)(BasBignum*, BasBignum, BasBignum);
typedef BOOL(WINAPI* ShortOp)(BasBignum*, BasBignum, LONG);

const char* const kOperands[] = {
    "0", "1", "-1", "2", "-3", "2147483647", "-2147483648", "2147483648", "-2147483649", "4294967296",
    "18446744073709551617", "-340282366920938463463374607431768211457",
    "123456789012345678901234567890123456789012345678901234567890", "-99999999999999999999999999999999",
};

}  // namespace

TEST(DurelBignum, InitIsRepeatable) {
  EXPECT_TRUE(BasBignumInit());
  EXPECT_TRUE(BasBignumInit());
  LPCSTR v = BasGetGMPVersionA();
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(v[0] >= '1' && v[0] <= '9') << v;
}

// a, b, a+b, a-b, a*b, a/b, a%b, computed with another arbitrary-precision implementation.
TEST(DurelBignum, ArithmeticTable) {
  struct Row {
    const char *a, *b, *sum, *diff, *prod, *quot, *rem;
  } rows[] = {
      {"7", "2", "9", "5", "14", "3", "1"},
      {"-7", "2", "-5", "-9", "-14", "-3", "-1"},
      {"7", "-2", "5", "9", "-14", "-3", "1"},
      {"-7", "-2", "-9", "-5", "14", "3", "-1"},
      {"-2147483648", "-1", "-2147483649", "-2147483647", "2147483648", "2147483648", "0"},
      {"-2147483648", "2147483647", "-1", "-4294967295", "-4611686016279904256", "-1", "-1"},
      {"0", "-5", "-5", "5", "0", "0", "0"},
      {"10000000000000000000000000000000000000007", "-717897987691852588770249",
       "9999999999999999282102012308147411229758", "10000000000000000717897987691852588770256",
       "-7178979876918525887702490000000000000005025285913842968121391743", "-13929555690985383",
       "332648387159852995729640"},
      {"-1267650600228229401496703205376", "1000000007", "-1267650600228229401495703205369",
       "-1267650600228229401497703205383", "-1267650609101783603094309015852922437632", "-1267650591354675262013",
       "-976371285"},
      {"42391158275216203514294433201", "42391158275216203514294433201", "84782316550432407028588866402", "0",
       "1797010299914431210413179829509605039731475627537851106401", "1", "0"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.a) + " , " + r.b);
    Big a(r.a), b(r.b);
    struct {
      BinaryOp op;
      const char* expected;
    } ops[] = {{BasBignumAdd, r.sum}, {BasBignumSub, r.diff}, {BasBignumMul, r.prod},
               {BasBignumDiv, r.quot}, {BasBignumMod, r.rem}};
    for (auto& o : ops) {
      Big out;
      ASSERT_TRUE(o.op(&out.n, a.n, b.n));
      EXPECT_EQ(out.text(), o.expected);
    }
  }
}

// Over every pair of operands: a == (a/b)*b + a%b, |a%b| < |b|, a%b has the sign of a (or is 0),
// (a+b)-b == a and (a*b)/b == a.
TEST(DurelBignum, DivisionIdentities) {
  Big zero(0L);
  for (const char* sa : kOperands)
    for (const char* sb : kOperands) {
      SCOPED_TRACE(std::string(sa) + " , " + sb);
      Big a(sa), b(sb);
      Big t, back;
      ASSERT_TRUE(BasBignumAdd(&t.n, a.n, b.n));
      ASSERT_TRUE(BasBignumSub(&back.n, t.n, b.n));
      EXPECT_TRUE(BasBignumSame(back.n, a.n));
      if (BasBignumSame(b.n, zero.n)) continue;
      Big p, pq;
      ASSERT_TRUE(BasBignumMul(&p.n, a.n, b.n));
      ASSERT_TRUE(BasBignumDiv(&pq.n, p.n, b.n));
      EXPECT_TRUE(BasBignumSame(pq.n, a.n));
      Big q, r, qb, sum;
      ASSERT_TRUE(BasBignumDiv(&q.n, a.n, b.n));
      ASSERT_TRUE(BasBignumMod(&r.n, a.n, b.n));
      ASSERT_TRUE(BasBignumMul(&qb.n, q.n, b.n));
      ASSERT_TRUE(BasBignumAdd(&sum.n, qb.n, r.n));
      EXPECT_TRUE(BasBignumSame(sum.n, a.n)) << "q=" << q.text() << " r=" << r.text();
      int rs = BasBignumCompare(r.n, zero.n);
      EXPECT_TRUE(rs == 0 || rs == BasBignumCompare(a.n, zero.n)) << r.text();
      Big absR, absB;
      ASSERT_TRUE(BasBignumMulH(&absR.n, r.n, rs < 0 ? -1 : 1));
      ASSERT_TRUE(BasBignumMulH(&absB.n, b.n, BasBignumCompare(b.n, zero.n)));
      EXPECT_EQ(BasBignumCompare(absR.n, absB.n), -1);
    }
}

// The 32-bit operand forms agree with the full forms.
TEST(DurelBignum, ShortOperandFormsMatchFullForms) {
  const LONG shorts[] = {0, 1, -1, 7, -7, 65536, INT_MAX, INT_MIN};
  struct {
    const char* name;
    ShortOp h;
    BinaryOp full;
    bool divides;
  } ops[] = {{"add", BasBignumAddH, BasBignumAdd, false}, {"sub", BasBignumSubH, BasBignumSub, false},
             {"mul", BasBignumMulH, BasBignumMul, false}, {"div", BasBignumDivH, BasBignumDiv, true},
             {"mod", BasBignumModH, BasBignumMod, true}};
  for (const char* sa : kOperands)
    for (LONG v : shorts)
      for (auto& o : ops) {
        if (o.divides && v == 0) continue;
        SCOPED_TRACE(std::string(o.name) + " " + sa + " , " + std::to_string(v));
        Big a(sa), b(v), viaShort, viaFull;
        ASSERT_TRUE(o.h(&viaShort.n, a.n, v));
        ASSERT_TRUE(o.full(&viaFull.n, a.n, b.n));
        EXPECT_EQ(viaShort.text(), viaFull.text());
      }
}

TEST(DurelBignum, DivisionByZeroFailsAndKeepsOut) {
  Big a("12345678901234567890"), zero(0L), kept(42L);
  BasBignum before = kept.n;
  BinaryOp full[] = {BasBignumDiv, BasBignumMod};
  ShortOp shortOps[] = {BasBignumDivH, BasBignumModH};
  for (int i = 0; i < 2; i++) {
    BasBignum fresh = NULL;
    EXPECT_FALSE(full[i](&fresh, a.n, zero.n));
    EXPECT_EQ(fresh, nullptr);
    EXPECT_FALSE(full[i](&kept.n, a.n, zero.n));
    EXPECT_FALSE(shortOps[i](&fresh, a.n, 0));
    EXPECT_EQ(fresh, nullptr);
    EXPECT_FALSE(shortOps[i](&kept.n, a.n, 0));
    EXPECT_EQ(kept.n, before);
    EXPECT_EQ(kept.text(), "42");
  }
}

TEST(DurelBignum, OutReusedAndMayAliasOperands) {
  Big a("1000000000000"), b(3L);
  BasBignum handle = a.n;
  ASSERT_TRUE(BasBignumAdd(&a.n, a.n, a.n));  // a = a + a, in place
  EXPECT_EQ(a.n, handle);
  EXPECT_EQ(a.text(), "2000000000000");
  ASSERT_TRUE(BasBignumMul(&a.n, b.n, a.n));
  EXPECT_EQ(a.n, handle);
  EXPECT_EQ(a.text(), "6000000000000");
  ASSERT_TRUE(BasIntToBignum(-5, &a.n));
  EXPECT_EQ(a.n, handle);
  EXPECT_EQ(a.text(), "-5");
  BasBignum none = NULL;
  EXPECT_FALSE(BasBignumAdd(&none, a.n, NULL));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(BasBignumAdd(NULL, a.n, b.n));
}

TEST(DurelBignum, TextInEveryRadix) {
  std::mt19937 rng(7);
  const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (DWORD radix = 2; radix <= 36; radix++) {
    SCOPED_TRACE(radix);
    // Random digits (mixed case), and the same value built digit by digit with arithmetic.
    std::string text = "-";
    Big value(0L);
    for (int i = 0; i < 70; i++) {
      int d = static_cast<int>(rng() % radix);
      char c = digits[d];
      if (c >= 'a' && rng() % 2) c = static_cast<char>(c - 'a' + 'A');
      text += c;
      ASSERT_TRUE(BasBignumMulH(&value.n, value.n, static_cast<LONG>(radix)));
      ASSERT_TRUE(BasBignumSubH(&value.n, value.n, d));
    }
    Big parsed(text.c_str(), radix);
    EXPECT_TRUE(BasBignumSame(parsed.n, value.n)) << text;
    // The largest digit of the radix is accepted, the next one is not.
    std::string top(1, digits[radix - 1]);
    BasBignum n = NULL;
    EXPECT_TRUE(BasAsciiStringToBignum(top.c_str(), radix, &n));
    if (radix < 36) {
      std::string over(1, digits[radix]);
      EXPECT_FALSE(BasAsciiStringToBignum(over.c_str(), radix, &n)) << over;
    }
    BasBignumFree(n);
  }
  Big z("zZ", 36), blanks("  +ff\t", 16), minus("-0", 10);
  EXPECT_EQ(z.text(), "1295");
  EXPECT_EQ(blanks.text(), "255");
  EXPECT_EQ(minus.text(), "0");
}

TEST(DurelBignum, BadTextFailsAndKeepsOut) {
  struct Case {
    const char* text;
    DWORD radix;
  } cases[] = {{"", 10}, {"  ", 10}, {"-", 10}, {"+", 10}, {"--1", 10}, {"+-1", 10}, {"12a", 10},
               {"1 2", 10}, {"1_000", 10}, {"0x10", 16}, {"2", 2}, {"1", 1}, {"1", 37}, {"1", 0}};
  Big kept(9L);
  BasBignum before = kept.n;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "' radix " + std::to_string(c.radix));
    BasBignum fresh = NULL;
    EXPECT_FALSE(BasAsciiStringToBignum(c.text, c.radix, &fresh));
    EXPECT_EQ(fresh, nullptr);
    EXPECT_FALSE(BasAsciiStringToBignum(c.text, c.radix, &kept.n));
    EXPECT_EQ(kept.n, before);
    EXPECT_EQ(kept.text(), "9");
  }
}

TEST(DurelBignum, CompareAndSame) {
  struct Case {
    const char *a, *b;
    int sign;
  } cases[] = {{"0", "0", 0}, {"-1", "0", -1}, {"5", "-5", 1},
               {"18446744073709551616", "18446744073709551615", 1},
               {"-18446744073709551616", "-18446744073709551615", -1},
               {"123456789012345678901234567890", "123456789012345678901234567890", 0}};
  for (const Case& c : cases) {
    Big a(c.a), b(c.b);
    EXPECT_EQ(BasBignumCompare(a.n, b.n), c.sign) << c.a << " " << c.b;
    EXPECT_EQ(BasBignumCompare(b.n, a.n), -c.sign) << c.a << " " << c.b;
    EXPECT_EQ(BasBignumSame(a.n, b.n) != 0, c.sign == 0) << c.a << " " << c.b;
  }
}

TEST(DurelBignum, ToIntFitsOnly32Bits) {
  struct Case {
    const char* text;
    bool fits;
    LONG value;
  } cases[] = {{"0", true, 0}, {"-1", true, -1}, {"2147483647", true, INT_MAX}, {"-2147483648", true, INT_MIN},
               {"2147483648", false, 0}, {"-2147483649", false, 0}, {"4294967295", false, 0},
               {"18446744073709551616", false, 0}};
  for (const Case& c : cases) {
    Big a(c.text);
    LONG v = 12345;
    EXPECT_EQ(BasBignumToInt(a.n, &v) != 0, c.fits) << c.text;
    EXPECT_EQ(v, c.fits ? c.value : 12345) << c.text;
  }
}

TEST(DurelBignum, ToDoubleExactnessAndRounding) {
  const double two53 = 9007199254740992.0, two64 = 18446744073709551616.0;
  struct Case {
    const char* text;
    bool exact;
    double value;  // the nearest double, ties to even
  } cases[] = {
      {"0", true, 0.0},
      {"2147483647", true, 2147483647.0},
      {"-2147483648", true, -2147483648.0},
      {"2147483648", true, 2147483648.0},
      {"9007199254740992", true, two53},              // 2^53
      {"9007199254740993", false, two53},             // 2^53+1: a tie, to the even 2^53
      {"9007199254740994", true, two53 + 2},
      {"9007199254740995", false, two53 + 4},         // a tie, to the even 2^53+4
      {"-9007199254740993", false, -two53},
      {"18446744073709553664", false, two64},         // 2^64 + 2^11: a tie, to even
      {"18446744073709553665", false, two64 + 4096},  // just above the tie
      {"1000000000000000000000000000000", false, 1e30},
      {"1000000000000000019884624838656", true, 1e30},
      {"89884656743115795386465259539451236680898848947115328636715040578866337902750481566354238661203768010560056939935696678829394884407208311246423715319737062188883946712432742638151109800623047059726541476042502884419075341171231440736956555270413618581675255342293149119973622969239858152417678164812112068608",
       true, std::ldexp(1.0, 1023)},
      {"179769313486231590772930519078902473361797697894230657273430081157732675805500963132708477322407536021120113879871393357658789768814416622492847430639474124377767893424865485276302219601246094119453082952085005768838150682342462881473913110540827237163350510684586298239947245938479716304835356329624224137216",
       false, std::numeric_limits<double>::infinity()},  // 2^1024
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Big a(c.text);
    double d = -1;
    EXPECT_EQ(BasBignumToDouble(a.n, &d) != 0, c.exact);
    EXPECT_EQ(d, c.value);
  }
}

TEST(DurelBignum, FromDoubleTruncatesTowardZero) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0"}, {-0.0, "0"}, {0.999, "0"}, {-2.5, "-2"}, {2.5, "2"}, {-2147483648.0, "-2147483648"},
      {9007199254740993.0, "9007199254740992"},  // the literal itself rounds to 2^53
      {1e30, "1000000000000000019884624838656"},
      {1e300,
       "1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371375080447864043704443832883878176942523235360430575644792184786706982848387200926575803737830233794788090059368953234970799945081119038967640880074652742780142494579258788820056842838115669472196386865459400540160"},
  };
  for (const Case& c : cases) {
    BasBignum n = NULL;
    ASSERT_TRUE(BasDoubleToBignum(c.value, &n)) << c.value;
    char* t = BasBignumToAsciiString(n);
    EXPECT_STREQ(t, c.text);
    BasFree(t);
    double back = 0;
    if (c.value == std::trunc(c.value)) {  // integral: exactly back
      EXPECT_TRUE(BasBignumToDouble(n, &back));
      EXPECT_EQ(back, c.value);
    }
    BasBignumFree(n);
  }
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity()};
  for (double v : bad) {
    BasBignum n = NULL;
    EXPECT_FALSE(BasDoubleToBignum(v, &n));
    EXPECT_EQ(n, nullptr);
  }
}
