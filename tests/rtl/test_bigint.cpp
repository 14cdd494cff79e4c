// Big integers: the Big exports against GMP computed directly on random operands, conversions
// and their errors, the run-time heap as their storage, and the routing of GMP's memory
// functions by thread.
#include <gmp.h>
#include <math.h>
#include <random>
#include <string>
#include "bigint.h"
#include "rtl_test_solver.h"

using namespace rtltest;

namespace {

// Written as a subtraction because 2147483648 does not fit an int, so -2147483648 as a literal
// would not have type int.
const int kMin = -2147483647 - 1;
const int kMax = 2147483647;

// The bound is the end of the reserved range, not the current top, so a block still counts as on
// the heap after backtracking has moved MNEXT below it.
bool onHeap(const void* p) {
  DWORD a = (DWORD)(ULONG_PTR)p;
  return a >= rtlHeapBase() && a < rtlHeapReservedEnd();
}

std::string text(const RtlBig* b) {
  char* s = mpz_get_str(nullptr, 10, (mpz_srcptr)b);
  std::string r(s);
  void (*freeFn)(void*, size_t);
  mp_get_memory_functions(nullptr, nullptr, &freeFn);
  // The string came from GMP's current allocation function, so it goes back through the matching
  // free function, with the size GMP allocated: the text and its terminator.
  freeFn(s, strlen(s) + 1);
  return r;
}
std::string text(mpz_srcptr z) { return text((const RtlBig*)z); }

// Operands: zero, one-limb values around the 32-bit edges, and random values of up to six limbs.
class Operands {
 public:
  // Both generators have fixed seeds, so every run and every test sees the same 53 operands: 13
  // fixed texts and 40 random ones.
  Operands() : rng_(424242) {
    gmp_randinit_mt(state_);
    gmp_randseed_ui(state_, 7);
    const char* fixed[] = {"0", "1", "-1", "2147483647", "-2147483648", "2147483648", "-2147483649",
                           "4294967295", "4294967296", "-4294967296", "18446744073709551616", "7", "-7"};
    for (const char* f : fixed) add(f);
    mpz_t z;
    mpz_init(z);
    for (int i = 0; i < 40; i++) {
      // The width is 1 to 190 bits, and 190 bits fill six 32-bit limbs. The value may still come
      // out shorter, or zero.
      mpz_urandomb(z, state_, 1 + rng_() % 190);
      if (rng_() & 1) mpz_neg(z, z);
      char* s = mpz_get_str(nullptr, 10, z);
      add(s);
      void (*freeFn)(void*, size_t);
      mp_get_memory_functions(nullptr, nullptr, &freeFn);
      freeFn(s, strlen(s) + 1);
    }
    mpz_clear(z);
  }
  ~Operands() { gmp_randclear(state_); }
  const std::vector<std::string>& all() const { return values_; }
  // kMin is included because its magnitude, 2147483648, has no positive int; kMin + 1 is the
  // lowest value that can be negated as an int.
  const std::vector<int> ints{0, 1, -1, 2, -2, 7, -7, 65536, kMax, kMin, kMin + 1, 123456789};

 private:
  void add(const char* s) { values_.push_back(s); }
  std::mt19937 rng_;
  gmp_randstate_t state_;
  // Kept as decimal text, so the list owns no limbs and each use builds a fresh integer that an
  // operation cannot spoil for the next one.
  std::vector<std::string> values_;
};

// A heap big holding the decimal text.
RtlBig* big(const std::string& s) {
  RtlBig* b = rtlBigNew();
  // A new big has room for four limbs; a longer text, such as a 190-bit operand, makes GMP grow
  // the limb block through its memory functions.
  mpz_set_str((mpz_ptr)b, s.c_str(), 10);
  return b;
}

class BigTest : public RtlTest {
 protected:
  // A test that runs this thread as a query thread and stops early must not leave it so.
  void TearDown() override {
    // Runs after every test, including those that never called rtlGmpUseHeap or have already reset
    // it, so a reset without a matching use must stay harmless. It comes before the base class's
    // own clean-up.
    rtlGmpResetHeap();
    RtlTest::TearDown();
  }
  Operands ops;
};

// One type for each operand form: both operands big, only the first big, or only the second big.
// The result pointer is returned and also stored through the first argument, for which some tests
// pass null.
typedef RtlBig* (WINAPI* BB)(RtlBig**, const RtlBig*, const RtlBig*);
typedef RtlBig* (WINAPI* BH)(RtlBig**, const RtlBig*, int);
typedef RtlBig* (WINAPI* HB)(RtlBig**, int, const RtlBig*);
// Has the signature of mpz_add, so GMP's own functions can stand in the table directly. Int
// operands are widened to mpz_t before the call.
typedef void (*Ref)(mpz_ptr, mpz_srcptr, mpz_srcptr);

const DWORD kDivideByZero = 0xC0000094;

// Division truncates toward zero and the remainder takes the dividend's sign: -7 by 2 gives
// quotient -3 and remainder -1, where flooring would give -4 and 1.
void refDiv(mpz_ptr r, mpz_srcptr a, mpz_srcptr b) { mpz_tdiv_q(r, a, b); }
void refMod(mpz_ptr r, mpz_srcptr a, mpz_srcptr b) { mpz_tdiv_r(r, a, b); }

struct OpCase {
  const char* name;
  BB bb;
  BH bh;
  HB hb;
  Ref ref;
  // Set when a zero divisor must raise kDivideByZero; the reference function is not called for
  // such a pair.
  bool divides;
};
const OpCase kOps[] = {
    {"Add", &BigAddBB, &BigAddBH, &BigAddHB, &mpz_add, false},
    {"Sub", &BigSubBB, &BigSubBH, &BigSubHB, &mpz_sub, false},
    {"Mul", &BigMulBB, &BigMulBH, &BigMulHB, &mpz_mul, false},
    {"Div", &BigDivBB, &BigDivBH, &BigDivHB, &refDiv, true},
    {"Mod", &BigModBB, &BigModBH, &BigModHB, &refMod, true},
};

// Every operation on every pair of operands, in all three operand forms, against GMP.
TEST_F(BigTest, OperationsAgainstGmp) {
  mpz_t a, b, r;
  mpz_inits(a, b, r, nullptr);
  for (const OpCase& op : kOps) {
    SCOPED_TRACE(op.name);
    for (const std::string& sa : ops.all()) {
      for (const std::string& sb : ops.all()) {
        mpz_set_str(a, sa.c_str(), 10);
        mpz_set_str(b, sb.c_str(), 10);
        RtlBig* ba = big(sa);
        RtlBig* bb = big(sb);
        RtlBig* out = nullptr;
        if (op.divides && mpz_sgn(b) == 0) {
          EXPECT_EQ(raisedBy([&] { op.bb(&out, ba, bb); }), kDivideByZero) << sa;
          continue;
        }
        op.ref(r, a, b);
        RtlBig* got = op.bb(&out, ba, bb);
        ASSERT_EQ(got, out);
        EXPECT_EQ(text(got), text(r)) << sa << " " << op.name << " " << sb;
        EXPECT_TRUE(onHeap(got));
        EXPECT_TRUE(onHeap(got->limbs));
        // Compared with the original text, so an operation that normalises, negates or reuses an
        // operand in place is caught.
        EXPECT_EQ(text(ba), sa);  // operands untouched
        EXPECT_EQ(text(bb), sb);
      }
      for (int h : ops.ints) {
        mpz_set_str(a, sa.c_str(), 10);
        mpz_set_si(b, h);
        RtlBig* ba = big(sa);
        RtlBig* out = nullptr;
        if (op.divides && h == 0) {
          EXPECT_EQ(raisedBy([&] { op.bh(&out, ba, h); }), kDivideByZero);
        } else {
          op.ref(r, a, b);
          EXPECT_EQ(text(op.bh(&out, ba, h)), text(r)) << sa << " " << op.name << " " << h;
        }
        // In this form the big is the divisor, so the zero test looks at a, and the reference
        // takes its operands as b, a. For h = 7 and sa = "-1", Div must give 7 / -1 = -7.
        if (op.divides && mpz_sgn(a) == 0) {
          EXPECT_EQ(raisedBy([&] { op.hb(&out, h, ba); }), kDivideByZero);
        } else {
          op.ref(r, b, a);
          EXPECT_EQ(text(op.hb(&out, h, ba)), text(r)) << h << " " << op.name << " " << sa;
        }
        EXPECT_EQ(text(ba), sa);
      }
    }
  }
  mpz_clears(a, b, r, nullptr);
}

TEST_F(BigTest, ComparisonsAgainstGmp) {
  mpz_t a, b;
  mpz_inits(a, b, nullptr);
  // GMP promises only the sign of a comparison, while the exports must return exactly -1, 0 or 1,
  // so the reference is reduced to those values first.
  auto sgn = [](int c) { return c < 0 ? -1 : c > 0 ? 1 : 0; };
  for (const std::string& sa : ops.all()) {
    mpz_set_str(a, sa.c_str(), 10);
    RtlBig* ba = big(sa);
    for (const std::string& sb : ops.all()) {
      mpz_set_str(b, sb.c_str(), 10);
      EXPECT_EQ(BigCompareBB(ba, big(sb)), sgn(mpz_cmp(a, b)));
    }
    for (int h : ops.ints) {
      EXPECT_EQ(BigCompareBH(ba, h), sgn(mpz_cmp_si(a, h)));
      EXPECT_EQ(BigCompareHB(h, ba), -sgn(mpz_cmp_si(a, h)));
    }
    // The fractions catch a comparison that truncates the double: 0 against -0.5 must give 1, not
    // 0.
    for (double x : {0.0, -0.5, 2147483648.0, -1e30, 1e30, 3.5}) {
      EXPECT_EQ(BigCompareBR(ba, x), sgn(mpz_cmp_d(a, x)));
      EXPECT_EQ(BigCompareRB(x, ba), -sgn(mpz_cmp_d(a, x)));
    }
    // Infinities order without GMP; NaN has no order.
    EXPECT_EQ(BigCompareBR(ba, INFINITY), -1);
    EXPECT_EQ(BigCompareBR(ba, -INFINITY), 1);
    EXPECT_EQ(BigCompareRB(INFINITY, ba), 1);
    EXPECT_EQ(raisedBy([&] { BigCompareBR(ba, NAN); }), errorCode(RTL_ERR_PRECISION_LOSS));
    EXPECT_EQ(raisedBy([&] { BigCompareRB(NAN, ba); }), errorCode(RTL_ERR_PRECISION_LOSS));
  }
  mpz_clears(a, b, nullptr);
}

TEST_F(BigTest, EdgeCases) {
  RtlBig* out;
  RtlBig* b = big("100");
  EXPECT_EQ(text(BigAddBH(&out, b, kMin)), "-2147483548");
  // Subtracting kMin adds 2147483648, which no int can hold: 100 + 2147483648 = 2147483748. An
  // implementation that negates the int first would overflow here.
  EXPECT_EQ(text(BigSubBH(&out, b, kMin)), "2147483748");
  EXPECT_EQ(text(BigSubHB(&out, kMin, b)), "-2147483748");
  EXPECT_EQ(text(BigDivBH(&out, big("7"), -2)), "-3");
  EXPECT_EQ(text(BigModBH(&out, big("-7"), 2)), "-1");
  EXPECT_EQ(text(BigDivBH(&out, big("-2147483648"), kMin)), "1");
  EXPECT_EQ(text(BigModBH(&out, big("5"), kMin)), "5");
  EXPECT_LT(BigCompareHB(5, big("7")), 0);
  EXPECT_EQ(text(BigNegB(&out, big("-18446744073709551616"))), "18446744073709551616");
  EXPECT_EQ(text(BigIntToBig(&out, kMin)), "-2147483648");
  // The R forms compute on the integer as a double.
  EXPECT_EQ(BigAddBR(big("3"), 0.5), 3.5);
  EXPECT_EQ(BigSubRB(0.5, big("3")), -2.5);
  EXPECT_EQ(BigDivBR(big("1"), 4.0), 0.25);
  // The double forms follow floating-point rules, so a zero divisor gives infinity here instead of
  // the exception the integer forms raise.
  EXPECT_EQ(BigDivRB(1.0, big("0")), INFINITY);
  // The operand is -(2^53 + 1), which no double holds. It becomes -2^53 without an error, and
  // doubling that gives -2^54.
  EXPECT_EQ(BigMulRB(2.0, big("-9007199254740993")), -18014398509481984.0);
  EXPECT_EQ(BigToR(big("-9007199254740992")), -9007199254740992.0);
}

TEST_F(BigTest, ConversionsAndTheirErrors) {
  struct ToInt {
    const char* value;
    DWORD code;
  } toInt[] = {{"2147483647", 0}, {"-2147483648", 0}, {"0", 0},
               {"2147483648", errorCode(RTL_ERR_INTEGER_OVERFLOW)}, {"-2147483649", errorCode(RTL_ERR_INTEGER_OVERFLOW)},
               {"18446744073709551616", errorCode(RTL_ERR_INTEGER_OVERFLOW)}};
  for (const ToInt& t : toInt) {
    SCOPED_TRACE(t.value);
    // A value that no table row expects, so a conversion that returns without storing anything
    // fails the comparison below.
    int v = 12345;
    RtlBig* b = big(t.value);
    EXPECT_EQ(raisedBy([&] { BigBigToInt(b, &v); }), t.code);
    if (!t.code) {
      EXPECT_EQ(std::to_string(v), t.value);
    }
  }
  struct FromR {
    double x;
    const char* value;  // nullptr: error 1013
  } fromR[] = {{-3.0, "-3"}, {0.0, "0"}, {-0.0, "0"}, {1e300, nullptr}, {4503599627370496.0, "4503599627370496"},
               {2.5, nullptr}, {-0.25, nullptr}, {NAN, nullptr}, {INFINITY, nullptr}, {-INFINITY, nullptr}};
  for (const FromR& t : fromR) {
    SCOPED_TRACE(t.x);
    RtlBig* out = nullptr;
    DWORD code = raisedBy([&] { RtoBig(t.x, &out); });
    // A null text normally means the conversion must raise. 1e300 has no text either but must
    // succeed, so it gets its own branch and is compared as a double.
    if (t.value) {
      EXPECT_EQ(code, 0u);
      EXPECT_EQ(text(out), t.value);
    } else if (t.x == 1e300) {
      EXPECT_EQ(code, 0u);  // an integral double of any size converts exactly
      EXPECT_EQ(mpz_get_d((mpz_srcptr)out), 1e300);
    } else {
      EXPECT_EQ(code, errorCode(RTL_ERR_PRECISION_LOSS));
    }
  }
  double d;
  // 2^53 + 1 has no exact double, so the result is 0; the next call returns 1 and stores its value
  // in d.
  EXPECT_EQ(rtlBigToDoubleExact(big("9007199254740993"), &d), 0);
  EXPECT_EQ(rtlBigToDoubleExact(big("-9007199254740992"), &d), 1);
  EXPECT_EQ(d, -9007199254740992.0);
  // The caller owns the returned string and releases it with rtlFree.
  char* s = rtlBigToDecimal(big("-123456789012345678901234567890"));
  EXPECT_STREQ(s, "-123456789012345678901234567890");
  rtlFree(s);
}

TEST_F(BigTest, InternalRoutines) {
  RtlBig* a = big("-240");
  RtlBig* b = big("46");
  RtlBig *g, *s, *t;
  rtlBigGcdExt(a, b, &g, &s, &t);
  EXPECT_EQ(text(g), "2");
  // The factors s and t are not unique, so the test checks the identity s * a + t * b = g instead
  // of particular values.
  EXPECT_EQ(text(BigAddBB(nullptr, rtlBigMul(s, a), rtlBigMul(t, b))), "2");
  EXPECT_EQ(text(rtlBigGcd(a, b)), "2");
  EXPECT_EQ(text(rtlBigDivExact(a, big("-16"))), "15");
  EXPECT_EQ(text(rtlBigDiv(a, big("7"))), "-34");
  EXPECT_EQ(text(rtlBigMul3(a, b, big("-1"))), "11040");
  EXPECT_EQ(text(rtlBigOne()), "1");
  RtlBig* r = rtlBigNew();
  EXPECT_EQ(r->alloc, 4);
  // The limbs start right behind the header, so a new big is a single block.
  EXPECT_EQ((BYTE*)r->limbs, (BYTE*)(r + 1));
  rtlBigAddTo(r, a, b);
  // The addend is an unsigned word: -240 + 46 = -194, and adding 4294967295 gives 4294967101. Read
  // as signed, it would subtract 1 instead.
  rtlBigAddSmall(r, 0xFFFFFFFFu);
  EXPECT_EQ(text(r), "4294967101");
  // The destination is also an operand, so this covers subtraction in place; a zero result must
  // have size 0.
  rtlBigSubTo(r, r, big("4294967101"));
  EXPECT_EQ(r->size, 0);
  RtlBig* c = rtlBigClone(big("18446744073709551617"));
  EXPECT_EQ((BYTE*)c->limbs, (BYTE*)(c + 1));
  EXPECT_EQ(text(c), "18446744073709551617");
  // The temporaries live in their own work integers: one does not overwrite another.
  const RtlBig* m = rtlBigMulTemp(a, b);
  const RtlBig* d0 = rtlBigDivExactTemp(0, a, big("2"));
  const RtlBig* d1 = rtlBigDivExactTemp(1, a, big("3"));
  const RtlBig* sub = rtlBigSubTemp(a, b);
  // The four results are read only after all four calls, so a shared work integer would show up as
  // a wrong value here.
  EXPECT_EQ(text(m), "-11040");
  EXPECT_EQ(text(d0), "-120");
  EXPECT_EQ(text(d1), "-80");
  EXPECT_EQ(text(sub), "-286");
  const char* constants[] = {"0", "1", "-1", "144", "16"};
  for (int i = 0; i < 5; i++) EXPECT_EQ(text(rtlBigConstant(i)), constants[i]);
  for (int i = 0; i < 17; i++) EXPECT_GE(rtlBigWork(i)->alloc * 32, 1024) << i;
}

// A big made after a choice point is given back by backtracking; a copy survives it.
TEST_F(BigTest, BacktrackingAndCopies) {
  RtlBig* kept = nullptr;
  RtlBig* made = nullptr;
  // Taken outside the trial's choice point, so it is the top that failing back must restore.
  DWORD top = MNEXT;
  EXPECT_TRUE(trial([&] {
    made = BigMulBB(nullptr, big("123456789123456789"), big("987654321987654321"));
    BigCopy(&kept, made);
  }));
  EXPECT_EQ(MNEXT, top);
  EXPECT_GE((DWORD)(ULONG_PTR)made, top);  // its memory is free again
  ASSERT_NE(kept, nullptr);
  EXPECT_FALSE(onHeap(kept));
  EXPECT_FALSE(onHeap(kept->limbs));
  memset((void*)(ULONG_PTR)top, 0xCD, 256);  // reuse the freed memory
  EXPECT_EQ(text(kept), "121932631356500531347203169112635269");
  // Header and limbs are separate blocks of a copy. The limbs go first, because their address is
  // stored in the header.
  rtlFree(kept->limbs);
  rtlFree(kept);
  // A copy of zero still gets a limb block.
  RtlBig* zero = BigCopy(nullptr, big("0"));
  EXPECT_GE(zero->alloc, 1);
  EXPECT_NE(zero->limbs, nullptr);
  rtlFree(zero->limbs);
  rtlFree(zero);
}

// GMP on a query thread: its own allocations come from the run-time heap; the work integers
// grown there stay in the process heap and survive the heap's release.
TEST_F(BigTest, WorkIntegersNeverMoveOntoTheRuntimeHeap) {
  rtlGmpUseHeap();
  mpz_t local;
  mpz_init(local);
  // 3^2000 has about 3170 bits, so GMP has to allocate a limb block whatever mpz_init set up.
  mpz_ui_pow_ui(local, 3, 2000);  // allocated by GMP on this (query) thread
  EXPECT_TRUE(onHeap(local->_mp_d));
  RtlBig* a = big("1");
  mpz_ui_pow_ui((mpz_ptr)a, 7, 900);
  RtlBig* b = big("1");
  mpz_ui_pow_ui((mpz_ptr)b, 11, 900);
  const RtlBig* m = rtlBigMulTemp(a, b);  // about 5600 bits: the work integer grows
  EXPECT_GT(m->alloc * 32, 1024);
  EXPECT_FALSE(onHeap(m->limbs));
  // Taken before the heap is released, as the reference for the work integer read afterwards.
  std::string expect = text(m);
  mpz_clear(local);  // a run-time heap block: nothing is freed
  rtlGmpResetHeap();
  rtlHeapRelease();
  ASSERT_EQ(rtlHeapInit(4096), 1);
  // Overwrites the start of the new heap, so limbs left there by mistake would no longer read as
  // the expected product.
  memset((void*)(ULONG_PTR)rtlHeapBase(), 0xEE, 65536);
  EXPECT_EQ(text(rtlBigWork(0)), expect);
  EXPECT_EQ(rtlGmpUsesHeap(), 0);
}

// While this thread runs as a query thread, another thread's GMP work stays in the process
// heap and never moves the heap top.
TEST_F(BigTest, OtherThreadsKeepTheProcessHeap) {
  struct Shared {
    volatile LONG stop = 0;
    int onRuntimeHeap = 0;
    int rounds = 0;
  } shared;
  struct Other {
    static DWORD WINAPI run(LPVOID p) {
    Shared* s = (Shared*)p;
    // Runs until told to stop, but for at least 200 rounds, so the test keeps its coverage even if
    // the main loop ends first.
    while (!s->stop || s->rounds < 200) {
      mpz_t z;
      mpz_init_set_ui(z, 12345);
      // 12345^300 already has more than 4000 bits, so each round makes GMP allocate limbs on this
      // thread.
      mpz_pow_ui(z, z, 300 + s->rounds % 50);
      if (onHeap(z->_mp_d)) s->onRuntimeHeap++;
      mpz_clear(z);
      s->rounds++;
    }
    return 0;
    }
  };
  rtlGmpUseHeap();
  HANDLE t = CreateThread(nullptr, 0, &Other::run, &shared, 0, nullptr);
  ASSERT_NE(t, nullptr);
  int mine = 0, mineOnHeap = 0;
  for (int i = 0; i < 300; i++) {
    DWORD before = MNEXT;
    RtlBig* r = BigMulBB(nullptr, big("340282366920938463463374607431768211457"), big("-98765432109876543210"));
    if (onHeap(r) && onHeap(r->limbs)) mineOnHeap++;
    mpz_t z;
    mpz_init(z);
    mpz_mul((mpz_ptr)z, (mpz_srcptr)r, (mpz_srcptr)r);
    if (onHeap(z->_mp_d)) mineOnHeap++;
    mpz_clear(z);
    // Two checks a round, one for the big and one for z, so equal totals at the end mean that
    // every one of them was on the heap.
    mine += 2;
    EXPECT_GE(MNEXT, before);
    // Comes last in the round, after the top check and the last use of r and z, because their
    // memory is free again from here on.
    if (i % 50 == 49) rtlHeapSetTop(rtlHeapBase());  // as backtracking would
  }
  InterlockedExchange(&shared.stop, 1);
  // The thread works on shared, which lives in this stack frame, so it must have ended before the
  // counters are read and the function returns.
  WaitForSingleObject(t, INFINITE);
  CloseHandle(t);
  rtlGmpResetHeap();
  EXPECT_GE(shared.rounds, 200);
  EXPECT_EQ(shared.onRuntimeHeap, 0);
  EXPECT_EQ(mineOnHeap, mine);
}

}  // namespace
