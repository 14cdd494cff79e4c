// The L and L32 families' solver.  See lfamily.h.
//
// One algorithm, `Solver<T>`, over a family's numbers T:
//   T::W      the working number: long long for L32 (checked: an overflow raises the processor's
//             integer overflow exception), an immutable heap RtlBig* for L;
//   T::Acc    the accumulator of a sum of up to 200 products (128 bits for L32);
//   store/load   a record's 4-byte number (int32 or RtlBig*); storing an L32 number that does
//             not fit 32 bits raises the overflow exception, never wraps;
// and the few rules where the families differ: which tags are pushed only once, the L32 "none"
// bounds and the error of a missing bound (1000 for L32, 1016 for L), the parameter list, and
// elimination (T::big): L eliminates over any coefficients and congruences, L32 eliminates only
// shadows whose coefficients are all 1 (error 1007 otherwise).  Where every number fits 32 bits,
// L32 posts, bounds, eliminates and chooses exactly as L does, with the same counts.
//
// Two congruences on one variable are combined into one (Chinese remainders); the newest
// congruence of a variable is the one that counts.  L32 keeps a congruence as L does while its
// numbers fit a record; one that does not fit is reduced modulo its modulus, and a congruence
// whose combination would need a modulus beyond 32 bits is said as an equation over a parameter
// instead.
//
// A variable whose solved equations come down to a number through leading coefficients of 1
// (known()) stands for that number: substitution adds it to the constant, a value's wake decides
// each record whose other variables all have values by comparing numbers, and the bounds over the
// graph read it directly.  Each gives what replacing the equations one after the other gives, and
// is taken only where that replacement could not have met the 200-term limit on the way.
//
// Records: the general head, then {constant, count, count pairs {coefficient, variable}};
// a congruence record has its modulus first.  A record hangs on its leading (youngest) variable.
// Nothing here keeps an object with a destructor across a call that may Fail.
#include "lfamily.h"

// Forms are short: their loops stay loops rather than calls into the C library.
#pragma GCC optimize("no-tree-loop-distribute-patterns")

#include <emmintrin.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>

#include "bigint.h"
#include "choice.h"
#include "console.h"
#include "heap.h"
#include "rtl_errors.h"
#include "runner.h"
#include "skeleton.h"

namespace {

typedef long long i64;
typedef unsigned long long u64;

enum : unsigned { kSolved = 51, kNotEqual = 53, kUpper = 55, kLower = 57, kCongruence = 59, kParameter = 23 };

const i64 kEnumWidth = 144;
const i64 kWidest = 0x40000000;
// Elimination enumerates a solved variable whose coefficient exceeds 16 when it has fewer than
// 32 values; a solved equation of fewer than 6 terms has its other variables labelled first.
const int kSolvedCoefficient = 16;
const int kSmallCount = 32;
const int kDirectTerms = 6;

__attribute__((noreturn)) void overflow() {
  RaiseException(EXCEPTION_INT_OVERFLOW, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  __builtin_trap();
}

// ---- 128-bit sums of 64-bit products (L32 bounds) --------------------------------------------

struct I128 {
  u64 lo;
  i64 hi;
};
inline I128 i128(i64 v) { return I128{(u64)v, v < 0 ? -1 : 0}; }
inline I128 add128(I128 a, I128 b) {
  I128 r;
  r.lo = a.lo + b.lo;
  r.hi = (i64)((u64)a.hi + (u64)b.hi + (r.lo < a.lo ? 1 : 0));
  return r;
}
inline I128 neg128(I128 a) {
  I128 r;
  r.lo = ~a.lo + 1;
  r.hi = (i64)(~(u64)a.hi + (r.lo == 0 ? 1 : 0));
  return r;
}
I128 mul128(i64 a, i64 b) {
  bool neg = (a < 0) != (b < 0);
  u64 ua = a < 0 ? (u64)0 - (u64)a : (u64)a, ub = b < 0 ? (u64)0 - (u64)b : (u64)b;
  u64 a0 = ua & 0xFFFFFFFFu, a1 = ua >> 32, b0 = ub & 0xFFFFFFFFu, b1 = ub >> 32;
  u64 p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  u64 mid = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
  I128 r;
  r.lo = (p00 & 0xFFFFFFFFu) | (mid << 32);
  r.hi = (i64)(p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32));
  return neg ? neg128(r) : r;
}
inline int sign128(I128 a) { return a.hi < 0 ? -1 : (a.hi == 0 && a.lo == 0) ? 0 : 1; }
// The value, or the nearest end of the 64-bit range (far beyond every 32-bit quotient).
inline i64 saturate128(I128 a) {
  if (a.hi == 0 && a.lo <= (u64)LLONG_MAX) return (i64)a.lo;
  if (a.hi == -1 && a.lo >= (u64)1 << 63) return (i64)a.lo;
  return a.hi < 0 ? -LLONG_MAX : LLONG_MAX;
}

// ---- the L32 numbers -------------------------------------------------------------------------

i64 gcd64(i64 a, i64 b);

struct N32 {
  typedef i64 W;
  typedef I128 Acc;
  static const bool big = false;
  static DWORD* listHead() { return &rtlL32ListHead; }
  static DWORD* firstParam();
  static int missingBoundError() { return RTL_ERR_TOO_MANY_BACKTRACKS; }
  static const void* valueRoutine() { return (const void*)&rtlL32ValueOf; }
  static const void* forceSolvedRoutine() { return (const void*)&rtlL32ForceSolved; }
  // Tags pushed only when no equal record exists: every tag but the solved one.
  static bool once(unsigned tag) { return tag != kSolved; }

  static W load(DWORD d) { return (int)d; }
  __attribute__((always_inline)) static bool small(W a, i64* v) { return *v = a, true; }
  // A record's number as an int.
  __attribute__((always_inline)) static bool wordInt(DWORD d, int* v) { return *v = (int)d, true; }
  static DWORD store(W w) {
    if (w < INT_MIN || w > INT_MAX) overflow();
    return (DWORD)(int)w;
  }
  static W of(int v) { return v; }
  static W of64(i64 v) { return v; }
  // Numbers of 32 bits (nearly all of them) cannot overflow 64 bits in one sum or product: the
  // checked 64-bit operation is for the rest.
  static bool narrow(W a) { return a == (W)(int)a; }
  static W add(W a, W b) {
    if (narrow(a) && narrow(b)) return a + b;
    W r;
    if (__builtin_add_overflow(a, b, &r)) overflow();
    return r;
  }
  static W sub(W a, W b) {
    if (narrow(a) && narrow(b)) return a - b;
    W r;
    if (__builtin_sub_overflow(a, b, &r)) overflow();
    return r;
  }
  static W mul(W a, W b) {
    if (narrow(a) && narrow(b)) return (W)(int)a * (W)(int)b;
    W r;
    if (__builtin_mul_overflow(a, b, &r)) overflow();
    return r;
  }
  static W neg(W a) { return sub(0, a); }
  static W addProduct(W c, W a, int v) { return add(c, mul(a, v)); }  // c + a*v
  static W addInt(W c, int v) { return add(c, v); }
  static int sgn(W a) { return a < 0 ? -1 : a > 0; }
  static int cmp(W a, W b) { return a < b ? -1 : a > b; }
  static bool isOne(W a) { return a == 1; }
  static bool isUnit(W a) { return a == 1 || a == -1; }
  // Quotients and remainders of 32-bit numbers take the processor's 32-bit division; only wider
  // ones the 64-bit routine.  (A divisor of -1 never gets there: it would trap on -2^31.)
  static W divExact(W a, W b) {
    if (b == -1) return neg(a);
    if (narrow(a) && narrow(b)) return (int)a / (int)b;
    return a / b;
  }
  static bool divides(W d, W c) { return d == 1 || d == -1 || rem(c, d) == 0; }
  static W floorDiv(W c, W a) {  // a > 0
    if (narrow(c) && narrow(a)) {
      const int q = (int)c / (int)a;
      return (int)c % (int)a < 0 ? (W)q - 1 : q;
    }
    W q = c / a;
    return (c % a < 0) ? q - 1 : q;
  }
  static W ceilDiv(W c, W a) {
    if (narrow(c) && narrow(a)) {
      const int q = (int)c / (int)a;
      return (int)c % (int)a > 0 ? (W)q + 1 : q;
    }
    W q = c / a;
    return (c % a > 0) ? q + 1 : q;
  }
  static W rem(W a, W m) {
    if (m == -1) return 0;
    if (narrow(a) && narrow(m)) return (int)a % (int)m;
    return a % m;
  }
  // a*b into *p, true on overflow (as __builtin_mul_overflow): machine numbers of the family's
  // records and values, 32 bits each nearly always, so that the product is one multiplication.
  __attribute__((always_inline)) static bool mulOverflow(i64 a, i64 b, i64* p) {
    if (narrow(a) && narrow(b)) return *p = (i64)(int)a * (int)b, false;
    return __builtin_mul_overflow(a, b, p);
  }
  static W gcd(W a, W b) { return gcd64(a, b); }
  static void extGcd(W a, W b, W* g, W* s, W* t) {
    // a*s + b*t = g > 0, with the usual Euclidean cofactors (|s| <= |b|, |t| <= |a|).
    i64 r0 = a, r1 = b, s0 = 1, s1 = 0, t0 = 0, t1 = 1;
    while (r1 != 0) {
      i64 q = r0 / r1;
      i64 r2 = sub(r0, mul(q, r1)), s2 = sub(s0, mul(q, s1)), t2 = sub(t0, mul(q, t1));
      r0 = r1, r1 = r2, s0 = s1, s1 = s2, t0 = t1, t1 = t2;
    }
    if (r0 < 0) r0 = neg(r0), s0 = neg(s0), t0 = neg(t0);
    *g = r0, *s = s0, *t = t0;
  }
  static Acc acc(W c) { return i128(c); }
  static void accMul(Acc& acc, W a, W b) { acc = add128(acc, mul128(a, b)); }
  static int accSgn(const Acc& a) { return sign128(a); }
  static W accValue(const Acc& a) { return saturate128(a); }
  // The L32 "none" bounds: an upper bound of 2147483647 or more, a lower bound of -2147483647 or
  // less, says nothing about a 32-bit variable.
  static bool upperIsNone(W b) { return b >= INT_MAX; }
  static bool lowerIsNone(W b) { return b <= -INT_MAX; }
  // A one-term bound x <= v (upper) or x >= v: 1 always holds for 32-bit values, -1 never, 0 keep.
  static int boundClass(W v, bool upper) {
    if (upper) return v > INT_MAX ? 1 : v < INT_MIN ? -1 : 0;
    return v < INT_MIN ? 1 : v > INT_MAX ? -1 : 0;
  }
  // Whether a number fits a record, and a product when it does.
  static bool fitsRecord(W a) { return a >= INT_MIN && a <= INT_MAX; }
  static bool productFits(W a, W b, W* r) { return !__builtin_mul_overflow(a, b, r) && fitsRecord(*r); }
  static bool toInt(W a, int* out) {
    if (a < INT_MIN || a > INT_MAX) return false;
    *out = (int)a;
    return true;
  }
  static unsigned hashOf(W a) { return (unsigned)(u64)a ^ (unsigned)((u64)a >> 32); }
  static char* text(W a) {
    char* t = (char*)rtlMalloc(24);
    snprintf(t, 24, "%d", (int)a);
    return t;
  }
};

i64 gcd64(i64 a, i64 b) {
  u64 x = a < 0 ? (u64)0 - (u64)a : (u64)a, y = b < 0 ? (u64)0 - (u64)b : (u64)b;
  if (x == 1 || y == 1) return 1;
  if (x == 0) return (i64)y;
  if (y == 0) return (i64)x;
  if (x < 10 && y < 10) return rtlGcd32((int)x, (int)y);
  int shift = __builtin_ctzll(x | y);
  x >>= __builtin_ctzll(x);
  do {
    y >>= __builtin_ctzll(y);
    if (x > y) {
      u64 t = x;
      x = y;
      y = t;
    }
    y -= x;
  } while (y);
  u64 g = x << shift;
  if (g > (u64)LLONG_MAX) overflow();
  return (i64)g;
}

int gcdTable[10][10];
struct GcdTableInit {
  GcdTableInit() {
    for (int i = 0; i < 10; i++)
      for (int j = 0; j < 10; j++) {
        int a = i, b = j;
        while (b) {
          int t = a % b;
          a = b;
          b = t;
        }
        gcdTable[i][j] = a;
      }
  }
} gcdTableInit;

// ---- the L numbers ---------------------------------------------------------------------------

struct NBig {
  typedef const RtlBig* W;
  typedef const RtlBig* Acc;
  static const bool big = true;
  static DWORD* listHead() { return &rtlLListHead; }
  static DWORD* firstParam();
  static int missingBoundError() { return RTL_ERR_UNCONSTRAINED; }
  static const void* valueRoutine() { return (const void*)&rtlLValueOf; }
  static const void* forceSolvedRoutine() { return (const void*)&rtlLForceSolved; }
  static bool once(unsigned tag) { return tag == kSolved || tag == kNotEqual; }

  static W load(DWORD d) { return (const RtlBig*)(ULONG_PTR)d; }
  static DWORD store(W w) { return (DWORD)(ULONG_PTR)w; }  // every W is a fresh, never changed
  // The small ints are shared integers that nothing changes; the others fresh ones of one limb.
  static W of(int v) {
    if ((unsigned)(v + kSharedLow) < (unsigned)kSharedCount) return &shared[v + kSharedLow];
    return make(v);
  }
  static const int kSharedLow = 64, kSharedCount = 129;
  static RtlBig shared[kSharedCount];
  static unsigned sharedLimbs[kSharedCount];
  static bool initShared() {
    for (int i = 0; i < kSharedCount; i++) {
      const int v = i - kSharedLow;
      sharedLimbs[i] = (unsigned)(v < 0 ? -v : v);
      shared[i].alloc = 1;
      shared[i].size = v < 0 ? -1 : v > 0;
      shared[i].limbs = &sharedLimbs[i];
    }
    return true;
  }
  static W of64(i64 v) { return make(v); }  // |v| < 2^32
  // Most numbers of a search have one limb: their sums, differences and products are worked out
  // in 64 bits and written into a fresh integer directly, without the general arithmetic.
  __attribute__((always_inline)) static bool small(W a, i64* v) {
    if (a->size == 0) return *v = 0, true;
    if (a->size == 1) return *v = (i64)a->limbs[0], true;
    if (a->size == -1) return *v = -(i64)a->limbs[0], true;
    return false;
  }
  static bool fits(i64 r) { return r > -(i64)0x100000000LL && r < (i64)0x100000000LL; }
  // A record's number as an int, when it is one.
  __attribute__((always_inline)) static bool wordInt(DWORD d, int* v) {
    const RtlBig* a = load(d);
    if (a->size == 0) return *v = 0, true;
    if ((a->size == 1 || a->size == -1) && a->limbs[0] <= (unsigned)INT_MAX)
      return *v = a->size < 0 ? -(int)a->limbs[0] : (int)a->limbs[0], true;
    return false;
  }
  __attribute__((always_inline)) static bool mulOverflow(i64 a, i64 b, i64* p) { return __builtin_mul_overflow(a, b, p); }
  static W make(i64 r) {  // |r| < 2^32
    RtlBig* b = rtlBigNew();
    if (r != 0) {
      b->size = r < 0 ? -1 : 1;
      b->limbs[0] = (unsigned)(r < 0 ? (u64)0 - (u64)r : (u64)r);
    }
    return b;
  }
  static W add(W a, W b) {
    i64 x, y;
    if (small(a, &x) && small(b, &y) && fits(x + y)) return make(x + y);
    return BigAddBB(nullptr, a, b);
  }
  static W sub(W a, W b) {
    i64 x, y;
    if (small(a, &x) && small(b, &y) && fits(x - y)) return make(x - y);
    return BigSubBB(nullptr, a, b);
  }
  static W mul(W a, W b) {
    i64 x, y;
    if (small(a, &x) && small(b, &y)) {
      if (x == 1) return b;
      if (y == 1) return a;
      if (x > -0x80000000LL && x < 0x80000000LL && y > -0x80000000LL && y < 0x80000000LL && fits(x * y))
        return make(x * y);
      return rtlBigMul(a, b);
    }
    if (isOne(a)) return b;
    if (isOne(b)) return a;
    return rtlBigMul(a, b);
  }
  static W neg(W a) {
    i64 x;
    if (small(a, &x)) return make(-x);
    return BigNegB(nullptr, a);
  }
  static W addProduct(W c, W a, int v) {  // c + a*v
    i64 x, y, p, r;
    if (small(c, &x) && small(a, &y) && !__builtin_mul_overflow(y, (i64)v, &p) && !__builtin_add_overflow(x, p, &r) &&
        fits(r))
      return make(r);
    return add(c, mul(a, of(v)));
  }
  static W addInt(W c, int v) {
    i64 x;
    if (small(c, &x) && fits(x + v)) return make(x + v);
    return add(c, of(v));
  }
  static int sgn(W a) { return a->size < 0 ? -1 : a->size > 0; }
  static int cmp(W a, W b) {
    i64 x, y;
    if (small(a, &x) && small(b, &y)) return x < y ? -1 : x > y;
    int c = rtlBigCompare(a, b);
    return c < 0 ? -1 : c > 0;
  }
  static bool isOne(W a) { return a->size == 1 && a->limbs[0] == 1; }
  static bool isUnit(W a) { return (a->size == 1 || a->size == -1) && a->limbs[0] == 1; }
  static W divExact(W a, W b) { return isOne(b) ? a : rtlBigDivExact(a, b); }
  static bool divides(W d, W c) { return isUnit(d) || sgn(BigModBB(nullptr, c, d)) == 0; }
  static W floorDiv(W c, W a) {
    if (isOne(a)) return c;
    W q = rtlBigDiv(c, a);
    return sgn(BigModBB(nullptr, c, a)) < 0 ? BigSubBH(nullptr, q, 1) : q;
  }
  static W ceilDiv(W c, W a) {
    if (isOne(a)) return c;
    W q = rtlBigDiv(c, a);
    return sgn(BigModBB(nullptr, c, a)) > 0 ? BigAddBH(nullptr, q, 1) : q;
  }
  static W rem(W a, W m) { return BigModBB(nullptr, a, m); }
  static W gcd(W a, W b) {
    if (isUnit(a) || isUnit(b)) return rtlBigConstant(1);
    return rtlBigGcd(a, b);
  }
  static void extGcd(W a, W b, W* g, W* s, W* t) {
    RtlBig *rg, *rs, *rt;
    rtlBigGcdExt(a, b, &rg, &rs, &rt);
    *g = rg, *s = rs, *t = rt;
  }
  static Acc acc(W c) { return c; }
  static void accMul(Acc& acc, W a, W b) { acc = add(acc, mul(a, b)); }
  static int accSgn(const Acc& a) { return sgn(a); }
  static W accValue(const Acc& a) { return a; }
  static bool upperIsNone(W) { return false; }
  static bool lowerIsNone(W) { return false; }
  static int boundClass(W, bool) { return 0; }
  static bool fitsRecord(W) { return true; }
  static bool productFits(W a, W b, W* r) { return *r = mul(a, b), true; }
  static bool toInt(W a, int* out) { return rtlBigToInt32(a, out) != 0; }
  // Equal numbers hash alike whatever integer holds them.
  static unsigned hashOf(W a) {
    i64 v;
    if (small(a, &v)) return (unsigned)(u64)v ^ (unsigned)((u64)v >> 32);
    return (unsigned)a->size * 0x9E3779B1u ^ a->limbs[0];
  }
  static char* text(W a) { return rtlBigToDecimal(a); }
};
RtlBig NBig::shared[NBig::kSharedCount];
unsigned NBig::sharedLimbs[NBig::kSharedCount];
const bool kNBigShared = NBig::initShared();

DWORD lFirstParam = 0, l32FirstParam = 0;  // the oldest parameter record of each list
DWORD* N32::firstParam() { return &l32FirstParam; }
DWORD* NBig::firstParam() { return &lFirstParam; }

// ---- records ---------------------------------------------------------------------------------

inline RtlConstraintRecord* newest(const DWORD* x) { return (RtlConstraintRecord*)(ULONG_PTR)*x; }
inline RtlConstraintRecord* olderOf(const RtlConstraintRecord* r) { return (RtlConstraintRecord*)(ULONG_PTR)r->older; }
inline unsigned tagOf(const RtlConstraintRecord* r) { return r->tag & 0xFF; }
inline DWORD* payload(const RtlConstraintRecord* r) { return (DWORD*)&((RtlConstraintRecord*)r)->datum; }
inline DWORD* formWords(const RtlConstraintRecord* r) { return payload(r) + (tagOf(r) == kCongruence ? 1 : 0); }
inline int termCount(const RtlConstraintRecord* r) { return (int)formWords(r)[1]; }
// (The family's tags are the odd numbers from 51 to 59.)
static_assert(kNotEqual == kSolved + 2 && kUpper == kSolved + 4 && kLower == kSolved + 6 && kCongruence == kSolved + 8,
              "the family's tags");
inline bool isLinearTag(unsigned t) { return t - kSolved <= kCongruence - kSolved && (t & 1); }
// After its pairs a record keeps twenty-four words about its chain from itself down, set when it
// is pushed (the chain below a record never changes while the record lives), over the chain's
// solved, not-equal, upper and lower records of two or more terms:
//   words 0 to 7: a filter of 256 bits, two bits per record from its tag, constant, variables
//     and coefficients (recordHash), so that a clear bit says that the chain holds no equal
//     record;
//   words 8 to 15: for each of eight classes of such records (termsClass), the newest record of
//     the class at or below this one, 0 when there is none (a record of another family below
//     stands in for the rest of the chain): the disequalities fall into four classes by their
//     whole record (they are looked for with their constant), the others into four more by
//     their variables and coefficients alone, so that records of a kind with given terms are
//     found by following one class;
//   word 16: the newest record of one term at or below this one, 0 when there is none (a record
//     of another family below stands in for the rest of the chain);
//   words 17, 18 and 19: the newest upper bound, lower bound and disequality of one term at or
//     below this one (0 when there is none, kUnknownRecord when a record of another family lies
//     below);
//   word 20: the newest record at or below this one that is not a disequality, of any number of
//     terms (0 when there is none; a record of another family below stands in for the rest);
//   word 21: the newest congruence at or below this one (0 when there is none, kUnknownRecord
//     when a record of another family lies below);
//   word 22: the constants of the disequalities of one term at or below this one, a bit each
//     (valueBit), so that a clear bit says that no such disequality has the constant;
//   word 23: the number of records from this one down (0 when a record of another family lies
//     below).
// An L record then keeps its numbers as ints where it can (intsOf): word 0 is 1 when the
// constant and every coefficient are ints, then the constant and the coefficients.
// Looking for records with given terms then visits only the records of their class, looking
// for records of one term visits only those, and looking for bounds passes over the
// disequalities (most of a chain when variables are all different).
enum {
  kTailWords = 24, kFilterWords = 8, kTermsWord = 8, kTermsClasses = 8, kOneTermWord = 16, kUpperWord = 17,
  kLowerWord = 18, kNotEqualWord = 19, kOthersWord = 20, kCongruenceWord = 21, kValuesWord = 22, kCountWord = 23
};
const DWORD kUnknownRecord = 1;
// A pushed record's tail words from the record below (in 16-byte moves: a push copies them all).
static_assert(kTailWords == 24, "copyTail moves 24 words");
inline void copyTail(DWORD* t, const DWORD* below) {
  for (int i = 0; i < 24; i += 4)
    _mm_storeu_si128((__m128i*)(t + i), _mm_loadu_si128((const __m128i*)(below + i)));
}
inline DWORD* tailOf(const RtlConstraintRecord* r) {
  DWORD* w = formWords(r);
  return w + 2 + 2 * w[1];
}
// An L record's numbers as ints (see above).
inline const int* intsOf(const RtlConstraintRecord* r) { return (const int*)(tailOf(r) + kTailWords); }
// The newest record of one term at r or below (r itself when it is not the family's).
inline const RtlConstraintRecord* oneTermAt(const RtlConstraintRecord* r) {
  if (!r || !isLinearTag(tagOf(r))) return r;
  return (const RtlConstraintRecord*)(ULONG_PTR)tailOf(r)[kOneTermWord];
}
// The newest record at r or below that is not a disequality (r itself when it is not the
// family's).
inline const RtlConstraintRecord* otherThanNotEqualAt(const RtlConstraintRecord* r) {
  if (!r || !isLinearTag(tagOf(r))) return r;
  return (const RtlConstraintRecord*)(ULONG_PTR)tailOf(r)[kOthersWord];
}
// x's newest congruence record, 0 when it has none.
inline const RtlConstraintRecord* newestCongruence(const DWORD* x) {
  const RtlConstraintRecord* top = (const RtlConstraintRecord*)(ULONG_PTR)*x;
  if (!top) return nullptr;
  if (isLinearTag(tagOf(top))) {
    const DWORD c = tailOf(top)[kCongruenceWord];
    if (c != kUnknownRecord) return (const RtlConstraintRecord*)(ULONG_PTR)c;
  }
  for (const RtlConstraintRecord* r = top; r; r = (const RtlConstraintRecord*)(ULONG_PTR)r->older)
    if (tagOf(r) == kCongruence) return r;
  return nullptr;
}
inline unsigned filterBit(unsigned hash, int k) { return k ? (hash >> 16) & 255 : hash >> 24; }
// The class of a record of tag with termsHash terms and recordHash hash: a disequality's by its
// constant too, since they are looked for with it.
inline unsigned termsClass(unsigned tag, unsigned terms, unsigned hash) {
  return tag == kNotEqual ? (hash >> 14) & 3 : 4 + (terms >> 30);
}
// Whether the chain whose newest record is r may hold a record of two or more terms equal to
// the one of recordHash.
__attribute__((always_inline)) inline bool mayHoldRecord(const RtlConstraintRecord* r, unsigned hash) {
  if (!r) return false;
  if (!isLinearTag(tagOf(r))) return true;
  const DWORD* t = tailOf(r);
  const unsigned a = filterBit(hash, 0), b = filterBit(hash, 1);
  return ((t[a >> 5] >> (a & 31)) & (t[b >> 5] >> (b & 31)) & 1) != 0;
}
// The newest record of two or more terms at r or below whose tag and terms are of class k
// (termsClass; r itself when it is not the family's).
__attribute__((always_inline)) inline const RtlConstraintRecord* termsClassAt(const RtlConstraintRecord* r, unsigned k) {
  if (!r || !isLinearTag(tagOf(r))) return r;
  return (const RtlConstraintRecord*)(ULONG_PTR)tailOf(r)[kTermsWord + k];
}

// The one-term records of a chain that decide a new one-term record, from its newest record r:
// the newest upper bound, the newest lower bound and the newest disequality of one term.  A
// visit of the one-term records for the constant c, newest first, stops at the first that
// decides (a disequality with the constant c, an upper bound at or above it, a lower bound at or
// below it, in the records' constants).  An upper bound is pushed only when every upper bound
// of the chain lies below its constant (one at or above it decides), a lower bound only when
// every lower bound lies above: so the newest upper bound has the greatest constant of the
// chain's upper bounds and the newest lower bound the least, and of each kind only the newest can
// be the first to decide.  False when a record of another family lies below (visit the chain).
struct OneTermTops {
  const RtlConstraintRecord* upper;
  const RtlConstraintRecord* lower;
  const RtlConstraintRecord* notEqual;
};
inline bool oneTermTops(const RtlConstraintRecord* r, OneTermTops* o) {
  if (!r) {
    *o = OneTermTops{nullptr, nullptr, nullptr};
    return true;
  }
  if (!isLinearTag(tagOf(r))) return false;
  const DWORD* t = tailOf(r);
  if (t[kUpperWord] == kUnknownRecord || t[kLowerWord] == kUnknownRecord || t[kNotEqualWord] == kUnknownRecord) return false;
  o->upper = (const RtlConstraintRecord*)(ULONG_PTR)t[kUpperWord];
  o->lower = (const RtlConstraintRecord*)(ULONG_PTR)t[kLowerWord];
  o->notEqual = (const RtlConstraintRecord*)(ULONG_PTR)t[kNotEqualWord];
  return true;
}
// The disequality of one term older than r (the next one on), 0 when there is none,
// kUnknownRecord when a record of another family lies below.
inline const RtlConstraintRecord* olderNotEqual(const RtlConstraintRecord* r) {
  const RtlConstraintRecord* o = (const RtlConstraintRecord*)(ULONG_PTR)r->older;
  if (!o) return nullptr;
  if (!isLinearTag(tagOf(o))) return (const RtlConstraintRecord*)(ULONG_PTR)kUnknownRecord;
  return (const RtlConstraintRecord*)(ULONG_PTR)tailOf(o)[kNotEqualWord];
}
inline bool isSolved(const DWORD* x) {
  const RtlConstraintRecord* r = newest(x);
  return r && tagOf(r) == kSolved;
}
inline bool isParameter(const DWORD* cell) { return cell[-1] == kParameter; }
// The words the age order treats as roots of their own (the parameter lists, the value root):
// the range they span, worked out once, lets the usual cell pass with two comparisons.
struct RootWords {
  DWORD lo, hi;
  RootWords() {
    const DWORD w[3] = {(DWORD)(ULONG_PTR)&rtlLListHead, (DWORD)(ULONG_PTR)&rtlL32ListHead,
                        (DWORD)(ULONG_PTR)&rtlValueRoot};
    lo = hi = w[0];
    for (DWORD a : w) lo = a < lo ? a : lo, hi = a > hi ? a : hi;
  }
} rootWords;
inline bool isRootWord(DWORD c) { return c >= rootWords.lo && c <= rootWords.hi; }

// Whether variable a comes before b in the term order (the younger first, parameters last).
// Two cells outside the run-time heap (frame variables, the usual case) have no containers: the
// lower address is the younger; only a cell on the heap needs its containers looked at.
inline bool outsideHeap(DWORD c) { return c < rtlHeapLow || c >= MNEXT || !rtlHeapLow; }
inline bool precedes(DWORD* a, DWORD* b) {
  DWORD ca = (DWORD)(ULONG_PTR)a, cb = (DWORD)(ULONG_PTR)b;
  if (outsideHeap(ca) && outsideHeap(cb) && !isRootWord(ca) && !isRootWord(cb)) return ca < cb;
  int o = rtlCellAgeOrder(ca, cb);
  return o < 0 ? a < b : o == 1;
}

template <class T>
struct Form {
  typedef typename T::W W;
  W c;
  int n;
  W a[RTL_L_MAX_TERMS];
  DWORD* v[RTL_L_MAX_TERMS];
};

template <class T>
struct Solver {
  typedef typename T::W W;
  typedef typename T::Acc Acc;
  typedef Form<T> F;

  // ---- forms ---------------------------------------------------------------------------------

  // Term i taken out, the later ones moved up (forms are short: plain loops, no library call).
  static void removeTerm(F& f, int i) {
    for (int j = i + 1; j < f.n; j++) f.a[j - 1] = f.a[j], f.v[j - 1] = f.v[j];
    f.n--;
  }

  static void addTerm(F& f, W a, DWORD* v) {
    if (T::sgn(a) == 0) return;
    int i = 0;
    for (; i < f.n; i++) {
      if (f.v[i] == v) {
        W s = T::add(f.a[i], a);
        if (T::sgn(s) == 0) {
          removeTerm(f, i);
        } else {
          f.a[i] = s;
        }
        return;
      }
      if (precedes(v, f.v[i])) break;
    }
    if (f.n == RTL_L_MAX_TERMS) rtlRaise(RTL_ERR_TOO_MANY_L_VARIABLES);
    for (int j = f.n; j > i; j--) f.a[j] = f.a[j - 1], f.v[j] = f.v[j - 1];
    f.a[i] = a;
    f.v[i] = v;
    f.n++;
  }

  // f + the terms (c[j], v[j]) for j < m, exactly as addTerm one after the other leaves it.  The
  // terms come in the term order, each variable once (they are a record's or a normalised form's),
  // so when no insertion can meet a full form one merge of the two ordered lists does it; the
  // part of f before the first added term stays where it is.
  static void addTerms(F& f, int m, const W* c, DWORD* const* v) {
    if (m == 0) return;
    if (f.n == 0 && m <= RTL_L_MAX_TERMS) {  // the terms as they come, without the zeros
      int n = 0;
      for (int j = 0; j < m; j++)
        if (T::sgn(c[j]) != 0) f.a[n] = c[j], f.v[n++] = v[j];
      f.n = n;
      return;
    }
    mergeTerms(f, m, c, v);
  }
  __attribute__((noinline)) static void mergeTerms(F& f, int m, const W* c, DWORD* const* v) {
    if (f.n + m > RTL_L_MAX_TERMS) {
      for (int j = 0; j < m; j++) addTerm(f, c[j], v[j]);
      return;
    }
    int j = 0;
    while (j < m && T::sgn(c[j]) == 0) j++;
    if (j == m) return;
    int i = 0;
    while (i < f.n && f.v[i] != v[j] && !precedes(v[j], f.v[i])) i++;
    if (i == f.n) {  // every added term comes after f's
      for (; j < m; j++)
        if (T::sgn(c[j]) != 0) f.a[f.n] = c[j], f.v[f.n++] = v[j];
      return;
    }
    W ra[RTL_L_MAX_TERMS];
    DWORD* rv[RTL_L_MAX_TERMS];
    const int start = i;
    int n = 0;
    while (i < f.n || j < m) {
      if (j < m && T::sgn(c[j]) == 0) {
        j++;
      } else if (j == m || (i < f.n && f.v[i] != v[j] && !precedes(v[j], f.v[i]))) {
        ra[n] = f.a[i], rv[n++] = f.v[i++];
      } else if (i < f.n && f.v[i] == v[j]) {
        W sum = T::add(f.a[i], c[j]);
        if (T::sgn(sum) != 0) ra[n] = sum, rv[n++] = f.v[i];
        i++, j++;
      } else {
        ra[n] = c[j], rv[n++] = v[j++];
      }
    }
    for (int k = 0; k < n; k++) f.a[start + k] = ra[k], f.v[start + k] = rv[k];
    f.n = start + n;
  }

  static void load(const RtlConstraintRecord* r, F& f) {
    const DWORD* w = formWords(r);
    f.c = T::load(w[0]);
    f.n = (int)w[1];
    for (int i = 0; i < f.n; i++) {
      f.a[i] = T::load(w[2 + 2 * i]);
      f.v[i] = (DWORD*)(ULONG_PTR)w[3 + 2 * i];
    }
  }

  static void negate(F& f) {
    f.c = T::neg(f.c);
    for (int i = 0; i < f.n; i++) f.a[i] = T::neg(f.a[i]);
  }
  static void scale(F& f, W k) {
    f.c = T::mul(f.c, k);
    for (int i = 0; i < f.n; i++) f.a[i] = T::mul(f.a[i], k);
  }
  static void divideAll(F& f, W g) {
    f.c = T::divExact(f.c, g);
    for (int i = 0; i < f.n; i++) f.a[i] = T::divExact(f.a[i], g);
  }
  // The gcd of the coefficients, stopping at 1.
  static W coefficientGcd(const F& f) {
    W g = f.a[0];
    for (int i = 1; i < f.n && !T::isOne(g); i++) g = T::gcd(g, f.a[i]);
    return T::sgn(g) < 0 ? T::neg(g) : g;
  }
  static bool anyUnit(const F& f) {
    for (int i = 0; i < f.n; i++)
      if (T::isUnit(f.a[i])) return true;
    return false;
  }
  static bool sameTerms(const RtlConstraintRecord* r, const F& f) {
    const DWORD* w = formWords(r);
    if ((int)w[1] != f.n) return false;
    for (int i = 0; i < f.n; i++)
      if ((DWORD*)(ULONG_PTR)w[3 + 2 * i] != f.v[i] || T::cmp(T::load(w[2 + 2 * i]), f.a[i]) != 0) return false;
    return true;
  }
  static W constantOf(const RtlConstraintRecord* r) { return T::load(formWords(r)[0]); }
  // f's pairs as a record of machine numbers holds them, so that sameWords() compares a record's
  // terms word by word (L32): false when a coefficient does not fit a record, when no record
  // has f's terms.
  static bool termsWords(const F& f, DWORD* key) {
    for (int i = 0; i < f.n; i++) {
      if (!T::fitsRecord(f.a[i])) return false;
      key[2 * i] = T::store(f.a[i]);
      key[2 * i + 1] = (DWORD)(ULONG_PTR)f.v[i];
    }
    return true;
  }
  // sameTerms() of the form whose termsWords() are key (n terms).
  static bool sameWords(const RtlConstraintRecord* r, int n, const DWORD* key) {
    const DWORD* w = formWords(r);
    if ((int)w[1] != n) return false;
    for (int i = 0; i < 2 * n; i++)
      if (w[2 + i] != key[i]) return false;
    return true;
  }

  // Every solved variable replaced by its equation; the result is a positive multiple of f.
  static void substitute(F& f) {
    for (int i = 0; i < f.n; i++)
      if (isSolved(f.v[i])) {
        substituteTracked(f, nullptr);
        return;
      }
  }

  // A solved equation's form over unsolved variables: its first term, then the rest resolved.
  static void resolveSolved(const RtlConstraintRecord* s, F& rest, W* lead) {
    loadRest(s, rest, lead);
    substituteTracked(rest, lead);  // the lead scales with the rest
  }
  // A record's form without its first term into rest, the first term's coefficient into *lead.
  static void loadRest(const RtlConstraintRecord* r, F& rest, W* lead) {
    const DWORD* w = formWords(r);
    *lead = T::load(w[2]);
    rest.c = T::load(w[0]);
    rest.n = (int)w[1] - 1;
    for (int i = 0; i < rest.n; i++) {
      rest.a[i] = T::load(w[4 + 2 * i]);
      rest.v[i] = (DWORD*)(ULONG_PTR)w[5 + 2 * i];
    }
  }
  // substitute() with the coefficient *lead of a term outside f scaled along.
  static void substituteTracked(F& f, W* lead) {
    int i = 0;
    while (i < f.n && !isSolved(f.v[i])) i++;
    if (i == f.n) return;
    // Variables whose equations come down to numbers through unit leading coefficients add
    // coefficient * value to the constant: what replacing them one equation after the other
    // gives, since nothing is scaled on the way, and the other replacements neither see nor scale
    // them differently.  Only when every variable the replacements can bring in fits the form at
    // once, so that the 200-term limit is met exactly as before.
    bool fold = false;
    {
      int extra = 0, folded = 0;
      i64 sum = 0;
      BYTE take[RTL_L_MAX_TERMS];
      for (int j = i; j < f.n; j++) {
        take[j] = 0;
        if (!isSolved(f.v[j])) continue;
        const Known k = known(f.v[j]);
        extra += k.reach - 1;
        i64 a, p;
        if (k.has && T::small(f.a[j], &a) && !T::mulOverflow(a, (i64)k.value, &p) && p >= -(i64)INT_MAX &&
            p <= (i64)INT_MAX && sum + p >= -(i64)INT_MAX && sum + p <= (i64)INT_MAX)
          take[j] = 1, folded++, sum += p;
        if (extra > RTL_L_MAX_TERMS) break;
      }
      fold = f.n + extra <= RTL_L_MAX_TERMS;
      if (fold && folded) {
        int n = i;
        for (int j = i; j < f.n; j++)
          if (!take[j]) f.a[n] = f.a[j], f.v[n++] = f.v[j];
        f.n = n;
        f.c = T::addInt(f.c, (int)sum);
        while (i < f.n && !isSolved(f.v[i])) i++;
      }
    }
    for (;;) {
      if (i == f.n) return;
      if (fold) {
        const Known k = known(f.v[i]);
        if (k.has) {
          f.c = T::addProduct(f.c, f.a[i], k.value);
          removeTerm(f, i);
          while (i < f.n && !isSolved(f.v[i])) i++;
          continue;
        }
      }
      const RtlConstraintRecord* s = newest(f.v[i]);
      const DWORD* w = formWords(s);
      W b = T::load(w[2]);
      W a = f.a[i];
      W bs = b, as = a;
      if (!T::isOne(a) && !T::isOne(b)) {
        W g = T::gcd(a, b);
        if (!T::isOne(g)) bs = T::divExact(b, g), as = T::divExact(a, g);
      }
      removeTerm(f, i);
      if (!T::isOne(bs)) {
        scale(f, bs);
        if (lead) *lead = T::mul(*lead, bs);
      }
      int n = (int)w[1];
      W c[RTL_L_MAX_TERMS];
      DWORD* v[RTL_L_MAX_TERMS];
      const bool unit = T::isOne(as);
      for (int j = 1; j < n; j++) {
        W t = T::load(w[2 + 2 * j]);
        c[j - 1] = T::neg(unit ? t : T::mul(as, t));
        v[j - 1] = (DWORD*)(ULONG_PTR)w[3 + 2 * j];
      }
      addTerms(f, n - 1, c, v);
      f.c = T::sub(f.c, T::mul(as, T::load(w[0])));
      i = 0;
      while (i < f.n && !isSolved(f.v[i])) i++;
    }
  }

  // ---- values that equations already fix ----------------------------------------------------

  // What a solved variable's equation comes down to: has when every variable it leads to is
  // solved with leading coefficient 1 and the whole comes to a 32-bit value; reach, an upper
  // bound (capped) of the variables that replacing it may bring into a form, itself included.
  // Worked out once per variable until the next solved record or backtrack (the epoch).
  struct Known {
    bool has;
    int value;
    int reach;
  };
  struct KnownSlot {
    DWORD* cell;
    const RtlConstraintRecord* rec;
    unsigned epoch;
    Known k;
  };
  enum { kKnownSlots = 512, kKnownDepth = 48, kKnownBudget = 8192, kReachCap = RTL_L_MAX_TERMS + 2 };
  static KnownSlot knownSlots[kKnownSlots];

  static unsigned epoch, epochWork;
  static unsigned long long epochBacktracks;

  static void newEpoch() {
    epoch++;
    epochWork = 0;
  }
  // A solved record of one term with coefficient 1: the variable's value.
  static bool valueRecord(const RtlConstraintRecord* r, Known* k) {
    const DWORD* w = formWords(r);
    i64 c;
    if (w[1] != 1 || !T::isOne(T::load(w[2])) || !T::small(T::load(w[0]), &c) || c < -(i64)INT_MAX || c > (i64)INT_MAX)
      return false;
    *k = Known{true, (int)-c, 1};
    return true;
  }
  // x's newest record is solved.
  static Known known(DWORD* x) {
    Known k;
    if (valueRecord(newest(x), &k)) return k;
    if (rtlBacktrackCount != epochBacktracks) {
      epochBacktracks = rtlBacktrackCount;
      newEpoch();
    }
    return knownAt(x, 0);
  }
  static Known knownAt(DWORD* x, int depth) {
    const RtlConstraintRecord* r = newest(x);
    Known k = {false, 0, kReachCap};
    if (valueRecord(r, &k)) return k;
    KnownSlot* slot = &knownSlots[(unsigned)(((ULONG_PTR)x >> 2) * 2654435761u) % kKnownSlots];
    if (slot->epoch == epoch && slot->cell == x && slot->rec == r) return slot->k;
    if (++epochWork <= kKnownBudget) {
      const DWORD* w = formWords(r);
      int n = (int)w[1];
      i64 acc = 0, a;
      bool has = T::isOne(T::load(w[2])) && T::small(T::load(w[0]), &acc);
      int reach = n;
      for (int j = 1; j < n && reach < kReachCap; j++) {
        DWORD* v = (DWORD*)(ULONG_PTR)w[3 + 2 * j];
        if (!isSolved(v)) {
          has = false;
          continue;
        }
        if (depth >= kKnownDepth) {
          reach = kReachCap;
          break;
        }
        const Known sub = knownAt(v, depth + 1);  // (a value is found there first)
        reach += sub.reach - 1;
        i64 p;
        has = has && sub.has && T::small(T::load(w[2 + 2 * j]), &a) && !T::mulOverflow(a, (i64)sub.value, &p) &&
              !__builtin_add_overflow(acc, p, &acc);
      }
      k.reach = reach < kReachCap ? reach : kReachCap;
      if (k.reach < kReachCap && has && acc >= -(i64)INT_MAX && acc <= (i64)INT_MAX) k.has = true, k.value = (int)-acc;
    }
    slot->cell = x;
    slot->rec = r;
    slot->epoch = epoch;
    slot->k = k;
    return k;
  }

  // ---- pushing ------------------------------------------------------------------------------

  // hash: recordHash(tag, f) when f has two or more terms and is not a congruence's.
  // terms: termsHash(f) under the same condition.
  static bool hasEqual(DWORD* x, unsigned tag, const F& f, const W* modulus, unsigned hash, unsigned terms) {
    const RtlConstraintRecord* top = newest(x);
    if (!modulus && f.n > 1) {
      if (!mayHoldRecord(top, hash)) return false;
      const unsigned k = termsClass(tag, terms, hash);
      for (const RtlConstraintRecord* r = termsClassAt(top, k); r; r = termsClassAt(olderOf(r), k))
        if (tagOf(r) == tag && termCount(r) == f.n && T::cmp(constantOf(r), f.c) == 0 && sameTerms(r, f)) return true;
      return false;
    }
    if (!modulus && f.n == 1) top = oneTermAt(top);
    for (const RtlConstraintRecord* r = top; r; r = f.n == 1 && !modulus ? oneTermAt(olderOf(r)) : olderOf(r)) {
      if (tagOf(r) != tag || termCount(r) != f.n || T::cmp(constantOf(r), f.c) != 0 || !sameTerms(r, f)) continue;
      if (modulus && T::cmp(T::load(payload(r)[0]), *modulus) != 0) continue;
      return true;
    }
    return false;
  }

  // What the chain filter (tailOf) keeps of f's variables and coefficients.
  static unsigned termsHash(const F& f) {
    unsigned h = (unsigned)f.n * 0x9E3779B1u;
    for (int i = 0; i < f.n; i++) h = (h ^ (unsigned)(ULONG_PTR)f.v[i]) * 0x85EBCA6Bu + T::hashOf(f.a[i]);
    h ^= h >> 15;
    return h * 0xC2B2AE35u;
  }
  // The same with the tag and the constant, from f's termsHash.
  static unsigned recordHash(unsigned tag, const F& f, unsigned terms) {
    return ((terms ^ T::hashOf(f.c)) * 0x27D4EB2Fu ^ tag) * 0x165667B1u;
  }
  // The bit of a one-term disequality's constant in a record's tail (kValuesWord).
  static DWORD valueBit(W c) { return 1u << (T::hashOf(c) & 31); }

  // The first record of x's visit of its one-term records for the constant c that decides
  // (OneTermTops) into *out, 0 when none does; false when the chain must be visited record by
  // record instead.
  static bool firstDecider(DWORD* x, W c, const RtlConstraintRecord** out) {
    OneTermTops o;
    const RtlConstraintRecord* top = newest(x);
    if (!oneTermTops(top, &o)) return false;
    // (Records of one term that are not congruences: the constant is the payload's first word.)
    DWORD best = 0;  // records are pushed in the order of the heap: the newer is the higher
    if (o.upper && T::cmp(c, T::load(payload(o.upper)[0])) <= 0) best = (DWORD)(ULONG_PTR)o.upper;
    if (o.lower && T::cmp(c, T::load(payload(o.lower)[0])) >= 0 && (DWORD)(ULONG_PTR)o.lower > best)
      best = (DWORD)(ULONG_PTR)o.lower;
    if (o.notEqual && !(tailOf(top)[kValuesWord] & valueBit(c))) o.notEqual = nullptr;  // none has c
    for (const RtlConstraintRecord* r = o.notEqual; r && (DWORD)(ULONG_PTR)r > best; r = olderNotEqual(r)) {
      if ((DWORD)(ULONG_PTR)r == kUnknownRecord) return false;
      if (T::cmp(T::load(payload(r)[0]), c) == 0) {
        best = (DWORD)(ULONG_PTR)r;
        break;
      }
    }
    *out = (const RtlConstraintRecord*)(ULONG_PTR)best;
    return true;
  }

  // checked: the caller's visit of x's records has already made sure that no equal one exists.
  static void push(unsigned tag, const F& f, const W* modulus = nullptr, bool checked = false) {
    if constexpr (!T::big) {
      if (f.n == 1 && !modulus && (checked || !T::once(tag)) && (tag == kUpper || tag == kLower || tag == kNotEqual) &&
          T::isOne(f.a[0])) {
        pushBound(tag, f.v[0], T::store(f.c));
        return;
      }
    }
    DWORD* x = f.v[0];
    const RtlConstraintRecord* top = newest(x);
    const bool filtered = f.n > 1 && !modulus;
    const unsigned terms = filtered ? termsHash(f) : 0, hash = filtered ? recordHash(tag, f, terms) : 0;
    if (!checked && T::once(tag) && hasEqual(x, tag, f, modulus, hash, terms)) return;
    DWORD extra = modulus ? 1 : 0;
    DWORD bytes = sizeof(RtlConstraintRecord) - 4 + 4 * (extra + 2 + 2 * (DWORD)f.n + kTailWords);
    if (T::big) bytes += 4 * (2 + (DWORD)f.n);  // intsOf
    RtlConstraintRecord* r = (RtlConstraintRecord*)(ULONG_PTR)rtlHeapTakeFast(bytes);
    DWORD* p = payload(r);
    if (modulus) p[0] = T::store(*modulus);
    DWORD* w = p + extra;
    w[0] = T::store(f.c);
    w[1] = (DWORD)f.n;
    for (int i = 0; i < f.n; i++) {
      w[2 + 2 * i] = T::store(f.a[i]);
      w[3 + 2 * i] = (DWORD)(ULONG_PTR)f.v[i];
    }
    DWORD* t = w + 2 + 2 * f.n;
    startTail(r, t, top, tag, filtered, hash, terms);
    if (f.n == 1) {
      t[kOneTermWord] = (DWORD)(ULONG_PTR)r;
      if (!modulus && (tag == kUpper || tag == kLower || tag == kNotEqual))
        t[tag == kUpper ? kUpperWord : tag == kLower ? kLowerWord : kNotEqualWord] = (DWORD)(ULONG_PTR)r;
      if (tag == kNotEqual) t[kValuesWord] |= valueBit(f.c);
    }
    if (T::big) {
      int* ints = (int*)(t + kTailWords);
      bool all = T::wordInt(w[0], &ints[1]);
      for (int i = 0; i < f.n; i++) all = T::wordInt(w[2 + 2 * i], &ints[2 + i]) && all;
      ints[0] = all;
    }
    link(r, x, tag);
  }

  // L32: push() of the one-term record x + c (tag upper, lower or not-equal), no equal one looked
  // for.
  static void pushBound(unsigned tag, DWORD* x, DWORD c) {
    const RtlConstraintRecord* top = newest(x);
    RtlConstraintRecord* r =
        (RtlConstraintRecord*)(ULONG_PTR)rtlHeapTakeFast(sizeof(RtlConstraintRecord) - 4 + 4 * (4 + kTailWords));
    DWORD* w = payload(r);
    w[0] = c;
    w[1] = 1;
    w[2] = 1;
    w[3] = (DWORD)(ULONG_PTR)x;
    DWORD* t = w + 4;
    if (top && isLinearTag(tagOf(top))) {
      copyTail(t, tailOf(top));
      t[kCountWord] += t[kCountWord] != 0;
      if (tag != kNotEqual) t[kOthersWord] = (DWORD)(ULONG_PTR)r;
    } else {
      startTail(r, t, top, tag, false, 0, 0);
    }
    t[kOneTermWord] = (DWORD)(ULONG_PTR)r;
    t[tag == kUpper ? kUpperWord : tag == kLower ? kLowerWord : kNotEqualWord] = (DWORD)(ULONG_PTR)r;
    if (tag == kNotEqual) t[kValuesWord] |= valueBit((int)c);
    link(r, x, tag);
  }

  // The tail words t of record r, pushed over top, as the chain below gives them and r itself
  // (but for what a record of one term adds).
  __attribute__((always_inline)) static void startTail(RtlConstraintRecord* r, DWORD* t, const RtlConstraintRecord* top,
                                                       unsigned tag, bool filtered, unsigned hash, unsigned terms) {
    if (!top) {
      for (int i = 0; i < kTailWords; i++) t[i] = 0;
      t[kCountWord] = 1;
    } else if (!isLinearTag(tagOf(top))) {
      for (int i = 0; i < kFilterWords; i++) t[i] = ~0u;  // nothing known below
      for (int i = kTermsWord; i <= kOneTermWord; i++) t[i] = (DWORD)(ULONG_PTR)top;
      t[kOthersWord] = (DWORD)(ULONG_PTR)top;
      t[kUpperWord] = t[kLowerWord] = t[kNotEqualWord] = t[kCongruenceWord] = kUnknownRecord;
      t[kValuesWord] = ~0u;
      t[kCountWord] = 0;
    } else {
      copyTail(t, tailOf(top));
      t[kCountWord] += t[kCountWord] != 0;
    }
    if (filtered) {
      for (int k = 0; k < 2; k++) t[filterBit(hash, k) >> 5] |= 1u << (filterBit(hash, k) & 31);
      t[kTermsWord + termsClass(tag, terms, hash)] = (DWORD)(ULONG_PTR)r;
    }
    if (tag != kNotEqual) t[kOthersWord] = (DWORD)(ULONG_PTR)r;
    if (tag == kCongruence) t[kCongruenceWord] = (DWORD)(ULONG_PTR)r;
  }
  // Record r put in front of x's chain and on the record trail.
  __attribute__((always_inline)) static void link(RtlConstraintRecord* r, DWORD* x, unsigned tag) {
    r->older = *x;
    r->link = (RtlWord*)x;
    r->family = 0;
    r->tag = tag;
    *x = (DWORD)(ULONG_PTR)r;
    rtlTrailRecordInline((DWORD*)r);
    if (tag == kSolved) newEpoch();
  }

  // L32: the record of tag (not solved) over the terms 1 to n - 1 of record g (their
  // coefficients negated when neg) with the constant c, pushed on the first of them unless an
  // equal record is there: what push() makes of the form those terms and c are.  Every
  // coefficient fits a record negated too.
  // terms: movedTermsHash() of the terms.
  static void pushMoved(unsigned tag, const DWORD* g, int n, bool neg, int c, unsigned terms) {
    const DWORD* in = g + 4;  // term 1: coefficient, variable
    const int m = n - 1;
    DWORD* x = (DWORD*)(ULONG_PTR)in[1];
    const RtlConstraintRecord* top = newest(x);
    const DWORD flip = neg ? ~0u : 0, add = neg ? 1 : 0;  // -a = ~a + 1
    const unsigned hash = ((terms ^ T::hashOf(c)) * 0x27D4EB2Fu ^ tag) * 0x165667B1u;  // recordHash()
    // (mayHoldRecord() and termsClassAt() of top, and the tail below, from top's tail read once)
    const DWORD* below = top && isLinearTag(tagOf(top)) ? tailOf(top) : nullptr;
    const unsigned fa = filterBit(hash, 0), fb = filterBit(hash, 1);
    const bool may = below ? ((below[fa >> 5] >> (fa & 31)) & (below[fb >> 5] >> (fb & 31)) & 1) != 0 : top != nullptr;
    if (T::once(tag) && may) {
      const unsigned k = termsClass(tag, terms, hash);
      const RtlConstraintRecord* first = below ? (const RtlConstraintRecord*)(ULONG_PTR)below[kTermsWord + k] : top;
      for (const RtlConstraintRecord* r = first; r; r = termsClassAt(olderOf(r), k)) {
        if (tagOf(r) != tag) continue;
        const DWORD* w = formWords(r);
        if ((int)w[1] != m || (int)w[0] != c) continue;
        int i = 0;
        while (i < m && w[2 + 2 * i] == ((in[2 * i] ^ flip) + add) && w[3 + 2 * i] == in[2 * i + 1]) i++;
        if (i == m) return;
      }
    }
    const DWORD bytes = sizeof(RtlConstraintRecord) - 4 + 4 * (2 + 2 * (DWORD)m + kTailWords);
    RtlConstraintRecord* r = (RtlConstraintRecord*)(ULONG_PTR)rtlHeapTakeFast(bytes);
    DWORD* w = payload(r);
    w[0] = (DWORD)c;
    w[1] = (DWORD)m;
    for (int i = 0; i < m; i++) {
      w[2 + 2 * i] = (in[2 * i] ^ flip) + add;
      w[3 + 2 * i] = in[2 * i + 1];
    }
    DWORD* t = w + 2 + 2 * m;
    if (below) {
      copyTail(t, below);
      t[kCountWord] += t[kCountWord] != 0;
      t[fa >> 5] |= 1u << (fa & 31);
      t[fb >> 5] |= 1u << (fb & 31);
      t[kTermsWord + termsClass(tag, terms, hash)] = (DWORD)(ULONG_PTR)r;
      if (tag != kNotEqual) t[kOthersWord] = (DWORD)(ULONG_PTR)r;
    } else {
      startTail(r, t, top, tag, true, hash, terms);
    }
    link(r, x, tag);
  }

  // termsHash() of the terms 1 to n - 1 of record g (their coefficients negated when neg).
  static unsigned movedTermsHash(const DWORD* g, int n, bool neg) {
    const DWORD* in = g + 4;
    const int m = n - 1;
    const DWORD flip = neg ? ~0u : 0, add = neg ? 1 : 0;
    unsigned h = (unsigned)m * 0x9E3779B1u;
    for (int i = 0; i < m; i++) {
      const int a = (int)((in[2 * i] ^ flip) + add);
      h = (h ^ in[2 * i + 1]) * 0x85EBCA6Bu + T::hashOf(a);
    }
    h ^= h >> 15;
    return h * 0xC2B2AE35u;
  }

  static DWORD* newParameter() {
    DWORD* head = T::listHead();
    DWORD* rec = (DWORD*)(ULONG_PTR)rtlHeapAllocExact(sizeof(RtlConstraintRecord) + 4);
    RtlConstraintRecord* r = (RtlConstraintRecord*)rec;
    DWORD previous = *head;
    r->older = previous;
    r->link = (RtlWord*)head;
    r->family = 0;
    r->tag = kParameter;
    r->datum = 0;  // the parameter's cell
    rec[6] = 0;    // the next newer parameter record
    *head = (DWORD)(ULONG_PTR)rec;
    rtlTrailRecord(rec);
    if (previous) htrailio((DWORD*)(ULONG_PTR)previous + 6, (DWORD)(ULONG_PTR)rec);
    else htrailio(T::firstParam(), (DWORD)(ULONG_PTR)rec);
    return rec + 5;
  }

  // ---- posting -------------------------------------------------------------------------------

  // f = 0.
  static void postEqual(F& f) {
    substitute(f);
    if (f.n == 0) {
      if (T::sgn(f.c) != 0) Fail();
      return;
    }
    if (T::sgn(f.a[0]) < 0) negate(f);
    if (f.n == 1) {
      if (!T::isOne(f.a[0])) {
        if (T::sgn(f.c) != 0 && !T::divides(f.a[0], f.c)) Fail();
        f.c = T::divExact(f.c, f.a[0]);
        f.a[0] = T::of(1);
      }
    } else if (f.n == 2 || !anyUnit(f)) {
      W g = coefficientGcd(f);
      if (!T::isOne(g)) {
        if (T::sgn(f.c) != 0 && !T::divides(g, f.c)) Fail();
        divideAll(f, g);
      }
    }
    solveAndWake(f);
  }

  // Combination of a record's form g = b*x + R_G (given as b and R_G) with the equation
  // w = a*x + R_W (a > 0): the multiple of g with x eliminated, into out; the factor of g in *fa.
  static void eliminate(const F& w, W b, const F& g, F& out, W* fa) {
    W a = w.a[0];
    W ka = a, kb = b;
    if (!T::isOne(a) && !T::isOne(b)) {
      W d = T::gcd(a, b);
      if (!T::isOne(d)) ka = T::divExact(a, d), kb = T::divExact(b, d);
    }
    out.c = T::sub(T::mul(ka, g.c), T::mul(kb, w.c));
    out.n = 0;
    W c[RTL_L_MAX_TERMS];
    for (int j = 0; j < g.n; j++) c[j] = T::mul(ka, g.a[j]);
    addTerms(out, g.n, c, g.v);
    for (int j = 1; j < w.n; j++) c[j - 1] = T::neg(T::mul(kb, w.a[j]));
    addTerms(out, w.n - 1, c, w.v + 1);
    *fa = ka;
  }

  // eliminate() of record r's form (out of the wake's way).
  __attribute__((noinline)) static void eliminateRecord(const F& w, const RtlConstraintRecord* r, F& out, W* fa) {
    F g;
    W b;
    loadRest(r, g, &b);
    eliminate(w, b, g, out, fa);
  }

  // What x's records come to while x takes one value after another, the alternatives of one
  // choice point made just after the table (so that every other variable keeps what it has at
  // the choice point): for each record of x's chain, newest first, lead * x + rest when
  // evaluate() finds every other variable's value.  An entry is filled by the first wake that
  // reaches its record while nothing but x's value has been posted (what it finds is then what
  // the choice point has), where the sums stay far within 64 bits, so that evaluate() gives the
  // same number.
  struct WakeEntry {
    i64 rest;
    int lead;
  };
  // Entry i's state is state[i]: 0 not filled, 1 known, 2 evaluate() when x has its value, 3
  // (L32) a disequality that moveNotEqual() re-posts while no variable but x has been solved
  // since the choice point (the same epoch as x's solved record): rest the termsHash of the
  // re-posted terms (when they are two or more), lead 1 when their coefficients are negated.
  struct WakeTable {
    const RtlConstraintRecord* top;
    int n;
    BYTE* state;
    WakeEntry e[1];
  };
  static WakeTable* wakeTable(DWORD* x) {
    const RtlConstraintRecord* top = newest(x);
    int n = top && isLinearTag(tagOf(top)) ? (int)tailOf(top)[kCountWord] : 0;
    if (!n)
      for (const RtlConstraintRecord* r = top; r; r = olderOf(r)) n++;
    WakeTable* t = (WakeTable*)(ULONG_PTR)rtlHeapAlloc(sizeof(WakeTable) + (sizeof(WakeEntry) + 1) * (DWORD)n);
    t->top = top;
    t->n = n;
    t->state = (BYTE*)(t->e + n);
    memset(t->state, 0, (size_t)n);
    return t;
  }
  static void fillEntry(const RtlConstraintRecord* r, unsigned tag, WakeEntry* e, BYTE* state) {
    i64 a;
    *state = 2;
    if (tag != kNotEqual && tag != kUpper && tag != kLower) return;
    const DWORD* w = payload(r);  // (not a congruence: no modulus)
    const int* ints = T::big ? (const int*)(w + 2 + 2 * w[1] + kTailWords) : nullptr;  // (L: intsOf(r))
    int lead;
    if (T::big ? ints[0] != 0 : true) {  // (an int: L32's words, an L record's ints)
      lead = T::big ? ints[2] : (int)w[2];
      if (lead == INT_MIN) return;
    } else {
      if (!T::small(T::load(w[2]), &a) || a < -(i64)INT_MAX || a > (i64)INT_MAX) return;
      lead = (int)a;
    }
    i64 v;
    if (!evaluateRest(r, w, ints, &v)) return;
    e->rest = v, e->lead = lead, *state = 1;
  }
  // bound() of the table's variable (not solved) from the numbers of its bound records, filling
  // their entries (the table is made just before the choice point, so what they find is what
  // the choice point has): false when a bound record needs what bound() does beyond them, and
  // then nothing is said.  As computeBound() takes each record's bound: the least upper and the
  // greatest lower, without the L32 bounds that say nothing.
  static bool tableBounds(WakeTable* t, bool* hasHi, W* hi, bool* hasLo, W* lo) {
    bool has[2] = {false, false};
    i64 best[2] = {0, 0};
    // With the family's records alone in the chain (a count in the top's tail), the disequalities
    // are passed over (kOthersWord) and a record's entry is its place from the top by the counts.
    const DWORD count = t->top && isLinearTag(tagOf(t->top)) ? tailOf(t->top)[kCountWord] : 0;
    int i = 0;
    for (const RtlConstraintRecord* r = count ? otherThanNotEqualAt(t->top) : t->top; r;
         r = count ? otherThanNotEqualAt(olderOf(r)) : olderOf(r), i++) {
      if (count) i = (int)(count - tailOf(r)[kCountWord]);
      unsigned tag = tagOf(r);
      if (tag == kSolved) return false;
      if (tag != kUpper && tag != kLower) continue;
      WakeEntry& e = t->e[i];
      if (t->state[i] == 0) fillEntry(r, tag, &e, &t->state[i]);
      if (t->state[i] != 1 || e.lead <= 0) return false;
      const bool up = tag == kUpper;
      const i64 v = e.lead == 1 ? -e.rest : up ? N32::floorDiv(-e.rest, e.lead) : N32::ceilDiv(-e.rest, e.lead);
      if (T::big && !NBig::fits(v)) return false;
      if (!T::big && (up ? v >= INT_MAX : v <= -INT_MAX)) continue;  // no bound
      const int k = up ? 0 : 1;
      if (!has[k] || (up ? v < best[k] : v > best[k])) best[k] = v, has[k] = true;
    }
    *hasHi = has[0], *hasLo = has[1];
    if (has[0]) *hi = T::of64(best[0]);
    if (has[1]) *lo = T::of64(best[1]);
    return true;
  }

  // evaluate(r, 0) with every partial sum within 2^61 (so that adding lead * x in any order
  // cannot leave 64 bits).
  // w: r's form words, ints (L) intsOf(r).
  static bool evaluateRest(const RtlConstraintRecord* r, const DWORD* w, const int* ints, i64* out) {
    // Most records' numbers and sums are ints: the same sum in 32-bit arithmetic while no step
    // overflows, else the 64-bit way.
    const int n = (int)w[1];
    int acc, size = n - 1;
    if (T::big ? !ints[0] : false) return evaluateRestWide(r, out);
    if (T::big) acc = ints[1];
    else T::wordInt(w[0], &acc);
    const int* coef = T::big ? ints + 3 : nullptr;
    for (const DWORD *pair = w + 4, *end = w + 2 + 2 * n; pair < end; pair += 2) {
      DWORD* y = (DWORD*)(ULONG_PTR)pair[1];
      const RtlConstraintRecord* s = newest(y);
      if (!s || tagOf(s) != kSolved) return false;
      const DWORD* sw = payload(s);  // (a solved record: no modulus)
      int negValue, one, a, p;  // (y's value is -negValue: the term adds -a * negValue)
      if (sw[1] == 1) {  // a value (valueRecord())
        if (T::big) {
          const int* si = intsOf(s);
          if (!si[0]) return evaluateRestWide(r, out);
          one = si[2], negValue = si[1];
        } else {
          T::wordInt(sw[2], &one), T::wordInt(sw[0], &negValue);
        }
        if (one != 1) return evaluateRestWide(r, out);
      } else {
        const int k = knownNegated(y, &size, &negValue);
        if (k == 0) return false;
        if (k == 2) return evaluateRestWide(r, out);
      }
      if (T::big) a = *coef++;
      else T::wordInt(pair[0], &a);
      if (__builtin_mul_overflow(a, negValue, &p)) return evaluateRestWide(r, out);
      if (__builtin_sub_overflow(acc, p, &acc)) return evaluateRestWide(r, out);
    }
    *out = acc;
    return true;
  }
  // For evaluateRest(), y's value when known() finds it, negated (1), with the terms its
  // resolution reaches added to *size: 0 when it is not found or the terms are too many, 2 when
  // its negation is not an int.
  __attribute__((noinline)) static int knownNegated(DWORD* y, int* size, int* negValue) {
    const Known k = known(y);
    *size += k.reach - 1;
    if (!k.has || *size > RTL_L_MAX_TERMS) return 0;
    if (k.value == INT_MIN) return 2;
    *negValue = -k.value;
    return 1;
  }
  static bool evaluateRestWide(const RtlConstraintRecord* r, i64* out) {
    const i64 kFar = (i64)1 << 61;
    const DWORD* w = formWords(r);
    int n = (int)w[1];
    i64 v, a;
    if (!T::small(T::load(w[0]), &v) || (u64)(v + kFar) > (u64)(2 * kFar)) return false;
    int size = n - 1;
    const DWORD* pair = w + 4;
    for (int j = 1; j < n; j++, pair += 2) {
      DWORD* y = (DWORD*)(ULONG_PTR)pair[1];
      const RtlConstraintRecord* s = newest(y);
      if (!s || tagOf(s) != kSolved) return false;
      Known k;
      if (!valueRecord(s, &k)) {
        k = known(y);
        size += k.reach - 1;
        if (!k.has || size > RTL_L_MAX_TERMS) return false;
      }
      // |a| < 2^32 and |value| < 2^31: the product fits 64 bits (one multiplication for a of 32).
      if (!T::small(T::load(pair[0]), &a)) return false;
      v += a == (i64)(int)a ? (i64)(int)a * k.value : a * (i64)k.value;
      if ((u64)(v + kFar) > (u64)(2 * kFar)) return false;
    }
    *out = v;
    return true;
  }

  // w normalised, substituted, leading coefficient > 0: w's leading variable is solved by it.
  // table: wakeTable() of w's variable, for a value of it.
  static void solveAndWake(F& w, const WakeTable* table = nullptr) {
    DWORD* x = w.v[0];
    RtlConstraintRecord* before = newest(x);
    if (rtlBacktrackCount != epochBacktracks) {  // (as known() would find on the way)
      epochBacktracks = rtlBacktrackCount;
      newEpoch();
    }
    push(kSolved, w);
    const unsigned xEpoch = epoch;  // while it lasts, only x has been solved since the table
    bool congruenceSeen = false;
    i64 xValue = 0;
    const bool valued =
        w.n == 1 && T::isOne(w.a[0]) && T::small(w.c, &xValue) && xValue >= -(i64)INT_MAX && xValue <= (i64)INT_MAX;
    if (!valued || (table && table->top != before)) table = nullptr;
    bool pristine = true;  // nothing posted yet but x's value
    int i = 0;  // r's place in x's chain (its entry of the table)
    RtlConstraintRecord* r = before;
    if (table) {
      // The records whose entries are known, up to the first that is not or a congruence: a
      // relation between numbers each, nothing posted.
      const WakeEntry* entries = table->e;
      const BYTE* states = table->state;
      const i64 x32 = (int)xValue;
      for (; r; r = olderOf(r), i++) {
        const unsigned tag = tagOf(r);
        if (tag != kNotEqual && tag != kUpper && tag != kLower) {
          if (tag == kCongruence) break;
          continue;
        }
        if (states[i] != 1) break;
        const i64 v = entries[i].rest - (i64)entries[i].lead * x32;  // (one 32-bit product)
        if (tag == kNotEqual ? v == 0 : tag == kUpper ? v > 0 : v < 0) Fail();
      }
    }
    for (; r; r = olderOf(r), i++) {
      unsigned tag = tagOf(r);
      if (tag != kNotEqual && tag != kUpper && tag != kLower && tag != kCongruence) continue;
      if (tag == kCongruence) {
        if (congruenceSeen) continue;  // older congruences are superseded
        congruenceSeen = true;
      }
      i64 v, m = 0;
      if (table) {
        WakeEntry* entry = (WakeEntry*)&table->e[i];
        BYTE* state = &table->state[i];
        if (*state == 0 && pristine) fillEntry(r, tag, entry, state);
        if (*state == 1) {
          v = entry->rest - (i64)entry->lead * (i64)(int)xValue;  // (one 32-bit product)
          if (tag == kNotEqual ? v == 0 : tag == kUpper ? v > 0 : v < 0) Fail();
          continue;
        }
        if constexpr (!T::big) {
          if (*state == 3 && epoch == xEpoch && moveTabled(r, *entry, w.c)) {
            pristine = false;
            continue;
          }
        }
      }
      if (valued && (tag != kCongruence || T::small(T::load(payload(r)[0]), &m)) && evaluate(r, -xValue, &v)) {
        // What re-posting it would come to: a relation between numbers.
        switch (tag) {
          case kNotEqual:
            if (v == 0) Fail();
            break;
          case kUpper:
            if (v > 0) Fail();
            break;
          case kLower:
            if (v < 0) Fail();
            break;
          case kCongruence:
            if (m > 1 && v % m != 0) Fail();
            break;
        }
        continue;
      }
      pristine = false;
      if constexpr (!T::big) {
        if (valued && tag == kNotEqual) {
          WakeEntry* entry = table && epoch == xEpoch && table->state[i] != 1 ? (WakeEntry*)&table->e[i] : nullptr;
          if (moveNotEqual(r, w.c, entry, entry ? &table->state[i] : nullptr)) continue;
        }
      }
      F out;
      W fa;
      if (w.n == 1 && T::isOne(w.a[0])) {
        // x = -c: the record's form with b*x replaced by -b*c, its other terms as they are (what
        // eliminate() makes of it with a = 1).
        const DWORD* gw = formWords(r);
        const int n = (int)gw[1];
        out.c = T::sub(T::load(gw[0]), T::mul(T::load(gw[2]), w.c));
        out.n = n - 1;
        for (int j = 1; j < n; j++) out.a[j - 1] = T::load(gw[2 + 2 * j]), out.v[j - 1] = (DWORD*)(ULONG_PTR)gw[3 + 2 * j];
        fa = T::of(1);
      } else {
        eliminateRecord(w, r, out, &fa);
      }
      switch (tag) {
        case kNotEqual: postNotEqual(out); break;
        case kUpper: postAtMost(out); break;
        case kLower: negate(out); postAtMost(out); break;
        case kCongruence: {
          W m = T::mul(T::load(payload(r)[0]), fa);
          if (T::cmp(m, T::of(1)) > 0) postCongruence(m, out);
          break;
        }
      }
    }
  }

  // L32: the disequality r re-posted when its owner takes a value (its form with the owner
  // replaced by -xc), when none of its other variables is solved and their coefficients need no
  // division: what postNotEqual() does with it, without making the form.  False, with nothing
  // done, otherwise.
  // entry: r's entry of x's wake table, which becomes state 3 when the way is taken, or 0.
  static bool moveNotEqual(const RtlConstraintRecord* r, W xc, WakeEntry* entry, BYTE* state) {
    const DWORD* g = payload(r);  // (not a congruence)
    const int n = (int)g[1];
    if (n < 2) return false;
    const DWORD* in = g + 4;
    bool unit = false, wide = false;
    for (int i = 0; i < n - 1; i++) {
      if (isSolved((DWORD*)(ULONG_PTR)in[2 * i + 1])) return false;
      const int a = (int)in[2 * i];
      unit |= a == 1 || a == -1;
      wide |= a == INT_MIN;
    }
    if (!unit) return false;
    const bool neg = (int)in[0] < 0;
    i64 c = T::sub(T::load(g[0]), T::mul(T::load(g[2]), xc));
    if (neg) c = -c;
    if (n > 2 && neg && wide) return false;  // (the general way raises the overflow)
    const unsigned terms = n > 2 ? movedTermsHash(g, n, neg) : 0;
    if (entry) entry->rest = terms, entry->lead = neg, *state = 3;
    if (n == 2) {
      F f;
      f.c = c;
      f.n = 1;
      f.a[0] = 1;
      f.v[0] = (DWORD*)(ULONG_PTR)in[1];
      notEqualNormal(f);
      return true;
    }
    if (c < INT_MIN || c > INT_MAX) return false;  // (the general way raises the overflow)
    pushMoved(kNotEqual, g, n, neg, (int)c, terms);
    return true;
  }
  // moveNotEqual() of r from its wake table's entry (state 3).
  static bool moveTabled(const RtlConstraintRecord* r, const WakeEntry& e, W xc) {
    const DWORD* g = payload(r);
    const int n = (int)g[1];
    i64 c = T::sub(T::load(g[0]), T::mul(T::load(g[2]), xc));
    if (e.lead) c = -c;
    if (n == 2) {
      F f;
      f.c = c;
      f.n = 1;
      f.a[0] = 1;
      f.v[0] = (DWORD*)(ULONG_PTR)g[5];
      notEqualNormal(f);
      return true;
    }
    if (c < INT_MIN || c > INT_MAX) return false;
    pushMoved(kNotEqual, g, n, e.lead != 0, (int)c, (unsigned)e.rest);
    return true;
  }

  // The value of record r's form when its owner has the value x and every other variable has one
  // (through unit leading coefficients, as known() finds them), when replacing them one equation
  // after the other could not have met the 200-term limit; false otherwise.
  static bool evaluate(const RtlConstraintRecord* r, i64 x, i64* out) {
    const DWORD* w = formWords(r);
    int n = (int)w[1];
    if (n > 1 && !isSolved((DWORD*)(ULONG_PTR)w[5])) return false;  // (the usual case of a wake)
    i64 v, a, p;
    if (!T::small(T::load(w[0]), &v) || !T::small(T::load(w[2]), &a) || T::mulOverflow(a, x, &p) ||
        __builtin_add_overflow(v, p, &v))
      return false;
    int size = n - 1;
    const DWORD* pair = w + 4;  // term 1: coefficient, variable
    for (int j = 1; j < n; j++, pair += 2) {
      DWORD* y = (DWORD*)(ULONG_PTR)pair[1];
      const RtlConstraintRecord* s = newest(y);
      if (!s || tagOf(s) != kSolved) return false;
      Known k;
      if (!valueRecord(s, &k)) {  // (the usual case: y's own value)
        k = known(y);
        size += k.reach - 1;
        if (!k.has || size > RTL_L_MAX_TERMS) return false;
      }
      if (!T::small(T::load(pair[0]), &a) || T::mulOverflow(a, (i64)k.value, &p) || __builtin_add_overflow(v, p, &v))
        return false;
    }
    *out = v;
    return true;
  }

  // f != 0.
  static void postNotEqual(F& f) {
    substitute(f);
    if (f.n == 0) {
      if (T::sgn(f.c) == 0) Fail();
      return;
    }
    if (T::sgn(f.a[0]) < 0) negate(f);
    if (f.n == 1 ? !T::isOne(f.a[0]) : !anyUnit(f)) {
      W g = coefficientGcd(f);
      if (!T::isOne(g)) {
        if (T::sgn(f.c) != 0 && !T::divides(g, f.c)) return;  // no integer makes f zero
        divideAll(f, g);
      }
    }
    notEqualNormal(f);
  }

  // f != 0 for f normalised and substituted, its leading coefficient positive and divided by the
  // coefficients' gcd.
  static void notEqualNormal(F& f) {
    DWORD* x = f.v[0];
    const RtlConstraintRecord* decider;
    if (f.n == 1 && firstDecider(x, f.c, &decider)) {
      if (decider) {
        unsigned tag = tagOf(decider);
        int c = T::cmp(f.c, constantOf(decider));
        if (tag == kNotEqual || (tag == kUpper && c < 0) || (tag == kLower && c > 0)) return;
        if (tag == kLower) negate(f);  // at a bound: the bound moves past the value
        f.c = T::add(f.c, T::of(1));
        postAtMost(f);
        return;
      }
    } else if (f.n == 1) {
      for (const RtlConstraintRecord* r = oneTermAt(newest(x)); r; r = oneTermAt(olderOf(r))) {
        unsigned tag = tagOf(r);
        if (tag == kCongruence || tag == kSolved || !isLinearTag(tag) || termCount(r) != 1) continue;
        int c = T::cmp(f.c, constantOf(r));
        if (tag == kNotEqual && c == 0) return;
        if (tag == kUpper) {
          if (c < 0) return;
          if (c == 0) {
            f.c = T::add(f.c, T::of(1));
            postAtMost(f);
            return;
          }
        }
        if (tag == kLower) {
          if (c > 0) return;
          if (c == 0) {
            negate(f);
            f.c = T::add(f.c, T::of(1));
            postAtMost(f);
            return;
          }
        }
      }
    }
    push(kNotEqual, f, nullptr, f.n == 1);  // one term: the visit above looked for it
  }

  // f <= 0.
  static void postAtMost(F& f) {
    substitute(f);
    if (f.n == 0) {
      if (T::sgn(f.c) > 0) Fail();
      return;
    }
    if (f.n == 1) {
      if (T::sgn(f.a[0]) > 0) {
        postBound(f, true);
      } else {
        negate(f);
        postBound(f, false);
      }
      return;
    }
    if (!anyUnit(f)) {
      W g = coefficientGcd(f);
      if (!T::isOne(g)) {
        f.c = T::ceilDiv(f.c, g);
        for (int i = 0; i < f.n; i++) f.a[i] = T::divExact(f.a[i], g);
      }
    }
    bool lower = T::sgn(f.a[0]) < 0;
    if (lower) negate(f);  // f >= 0 from here
    DWORD* x = f.v[0];
    const unsigned terms = termsHash(f);
    // L32 compares the records' terms word by word (-1: no record can have f's terms).
    DWORD key[2 * RTL_L_MAX_TERMS];
    const int keyed = T::big ? 0 : termsWords(f, key) ? 1 : -1;
    // The visit of x's records with f's terms, newest first, stops at the first that decides: a
    // disequality with f's constant (which moves the constant past it and starts the visit
    // again), a bound of the same sense that implies f, one of the other sense that f crosses
    // or meets.  A bound with given terms is pushed only when it is tighter than every one of
    // its sense below it (the visit found none that implies it), so of each sense only the
    // newest can be the first to decide; the disequality with the constant is found by the
    // chain's filter.  Records are pushed in the order of the heap: the newer is the higher.
    const RtlConstraintRecord *same = nullptr, *other = nullptr;  // the newest of each sense
    const unsigned k = termsClass(kUpper, terms, 0);
    if (keyed >= 0)
      for (const RtlConstraintRecord* r = termsClassAt(newest(x), k); r && !(same && other);
           r = termsClassAt(olderOf(r), k)) {
        unsigned tag = tagOf(r);
        if (tag != kUpper && tag != kLower) continue;
        const RtlConstraintRecord*& slot = (tag == kUpper) != lower ? same : other;
        if (slot || (keyed ? !sameWords(r, f.n, key) : !sameTerms(r, f))) continue;
        slot = r;
      }
    for (;;) {
      const RtlConstraintRecord* first = keyed < 0 ? nullptr : equalNotEqual(x, f, terms, key, keyed);
      int decided = first ? 1 : 0;  // 1 the disequality, 2 implied, 3 crossed, 4 met
      if (same) {
        int c = T::cmp(f.c, constantOf(same));
        if ((lower ? c >= 0 : c <= 0) && same > first) first = same, decided = 2;
      }
      if (other) {
        int c = T::cmp(f.c, constantOf(other));
        if ((lower ? c <= 0 : c >= 0) && other > first) first = other, decided = c == 0 ? 4 : 3;
      }
      if (decided == 1) {
        f.c = lower ? T::sub(f.c, T::of(1)) : T::add(f.c, T::of(1));
        continue;
      }
      if (decided == 2) return;
      if (decided == 3) Fail();
      if (decided == 4) {
        solveAndWake(f);
        return;
      }
      break;
    }
    push(lower ? kLower : kUpper, f, nullptr, true);  // the visit found no equal record
    propagate(f, lower);
  }

  // The newest disequality on x with f's terms and constant (f of two or more terms, terms its
  // termsHash, key its termsWords when keyed), 0 when there is none.
  static const RtlConstraintRecord* equalNotEqual(DWORD* x, const F& f, unsigned terms, const DWORD* key, int keyed) {
    const RtlConstraintRecord* top = newest(x);
    const unsigned hash = recordHash(kNotEqual, f, terms);
    if (!mayHoldRecord(top, hash)) return nullptr;
    const unsigned k = termsClass(kNotEqual, terms, hash);
    for (const RtlConstraintRecord* r = termsClassAt(top, k); r; r = termsClassAt(olderOf(r), k))
      if (tagOf(r) == kNotEqual && T::cmp(constantOf(r), f.c) == 0 && (keyed ? sameWords(r, f.n, key) : sameTerms(r, f)))
        return r;
    return nullptr;
  }

  // a*x + c <= 0 (upper) or a*x + c >= 0 with a > 0.
  static void postBound(F& f, bool upper) {
    DWORD* x = f.v[0];
    if (!T::isOne(f.a[0])) {
      f.c = upper ? T::ceilDiv(f.c, f.a[0]) : T::floorDiv(f.c, f.a[0]);
      f.a[0] = T::of(1);
    }
  restart:
    switch (T::boundClass(T::neg(f.c), upper)) {
      case 1: return;
      case -1: Fail();
    }
    const RtlConstraintRecord* decider;
    if (firstDecider(x, f.c, &decider)) {
      if (!decider) {
        push(upper ? kUpper : kLower, f, nullptr, true);  // nothing decided: no equal record
        return;
      }
      unsigned tag = tagOf(decider);
      if (tag == kNotEqual) {
        f.c = upper ? T::add(f.c, T::of(1)) : T::sub(f.c, T::of(1));
        goto restart;
      }
      if ((tag == kUpper) == upper) return;  // implied
      int c = T::cmp(f.c, constantOf(decider));
      if (upper ? c > 0 : c < 0) Fail();  // the bounds cross
      solveAndWake(f);
      return;
    }
    for (const RtlConstraintRecord* r = oneTermAt(newest(x)); r; r = oneTermAt(olderOf(r))) {
      unsigned tag = tagOf(r);
      if (tag != kNotEqual && tag != kUpper && tag != kLower) continue;
      if (termCount(r) != 1) continue;
      int c = T::cmp(f.c, constantOf(r));
      if (tag == kNotEqual) {
        if (c == 0) {
          f.c = upper ? T::add(f.c, T::of(1)) : T::sub(f.c, T::of(1));
          goto restart;
        }
      } else if ((tag == kUpper) == upper) {
        if (upper ? c <= 0 : c >= 0) return;
      } else {
        if (upper ? c > 0 : c < 0) Fail();
        if (c == 0) {
          solveAndWake(f);
          return;
        }
      }
    }
    push(upper ? kUpper : kLower, f, nullptr, true);  // the visit found no equal record
  }

  // The newest one-term bound of v: the lower (x + c >= 0: -c) or the upper.
  static bool recordBound(DWORD* v, bool lower, W* out) {
    unsigned want = lower ? kLower : kUpper;
    OneTermTops o;
    if (oneTermTops(newest(v), &o)) {
      const RtlConstraintRecord* r = lower ? o.lower : o.upper;
      if (!r) return false;
      *out = T::neg(constantOf(r));
      return true;
    }
    for (const RtlConstraintRecord* r = oneTermAt(newest(v)); r; r = oneTermAt(olderOf(r)))
      if (tagOf(r) == want && termCount(r) == 1) {
        *out = T::neg(constantOf(r));
        return true;
      }
    return false;
  }

  // Whether postAtMost() of the one-term form f of an unsolved variable would return without
  // doing anything, the bound it gives implied by the newest bound of its sense with nothing
  // that postBound() visits before it deciding otherwise (no bound of the other sense that it
  // meets or crosses, no disequality with its constant, as the chain's value bits tell): the
  // bounds that propagate() posts mostly say what is known.  False when it cannot tell.
  static bool boundImplied(const F& f) {
    DWORD* x = f.v[0];
    if (isSolved(x)) return false;
    const bool upper = T::sgn(f.a[0]) > 0;
    const W a = upper ? f.a[0] : T::neg(f.a[0]);
    W c = upper ? f.c : T::neg(f.c);
    if (!T::isOne(a)) c = upper ? T::ceilDiv(c, a) : T::floorDiv(c, a);
    const int holds = T::boundClass(T::neg(c), upper);
    if (holds != 0) return holds > 0;
    const RtlConstraintRecord* top = newest(x);
    OneTermTops o;
    if (!oneTermTops(top, &o)) return false;
    if (o.notEqual && (tailOf(top)[kValuesWord] & valueBit(c))) return false;
    const RtlConstraintRecord* same = upper ? o.upper : o.lower;
    const RtlConstraintRecord* other = upper ? o.lower : o.upper;
    if (!same) return false;
    const int k = T::cmp(c, constantOf(same));
    if (upper ? k > 0 : k < 0) return false;
    if (other) {
      const int j = T::cmp(c, constantOf(other));
      if (upper ? j >= 0 : j <= 0) return false;
    }
    return true;
  }

  // One pass of bounds after the record f <= 0 (or f >= 0 when lower).
  static void propagate(const F& f, bool lower) {
    W b[RTL_L_MAX_TERMS];
    int missing = 0, k = -1;
    for (int i = 0; i < f.n; i++) {
      bool needLower = (T::sgn(f.a[i]) > 0) != lower;
      if (!recordBound(f.v[i], needLower, &b[i])) {
        if (++missing > 1) return;
        k = i;
      }
    }
    if (!T::big && propagate64(f, lower, b, k)) return;
    Acc r = T::acc(f.c);
    for (int i = 0; i < f.n; i++)
      if (i != k) T::accMul(r, f.a[i], b[i]);
    F one;
    one.n = 1;
    if (missing == 1) {
      one.a[0] = f.a[k];
      one.v[0] = f.v[k];
      one.c = T::accValue(r);
      if (lower) negate(one);
      if (!boundImplied(one)) postAtMost(one);
      return;
    }
    if (lower ? T::accSgn(r) < 0 : T::accSgn(r) > 0) Fail();
    for (int i = 0; i < f.n; i++) {
      Acc ri = r;
      T::accMul(ri, T::neg(f.a[i]), b[i]);
      one.a[0] = f.a[i];
      one.v[0] = f.v[i];
      one.c = T::accValue(ri);
      one.n = 1;
      if (lower) negate(one);
      if (!boundImplied(one)) postAtMost(one);
    }
  }

  // propagate() after the bounds b (all but term k, -1 for none) in 64-bit numbers, when every
  // sum it takes fits them (the 128-bit sums then give the same numbers); false when one does not
  // and nothing has been posted.
  static bool propagate64(const F& f, bool lower, const W* b, int k) {
    i64 p[RTL_L_MAX_TERMS], r, a, v;
    if (!T::small(f.c, &r)) return false;
    for (int i = 0; i < f.n; i++) {
      if (i == k) continue;
      if (!T::small(f.a[i], &a) || !T::small(b[i], &v) || T::mulOverflow(a, v, &p[i]) || __builtin_add_overflow(r, p[i], &r))
        return false;
    }
    // Each term's sum without it: checked before anything is posted.
    i64 ri[RTL_L_MAX_TERMS];
    if (k < 0)
      for (int i = 0; i < f.n; i++)
        if (__builtin_sub_overflow(r, p[i], &ri[i])) return false;
    F one;
    one.n = 1;
    if (k >= 0) {
      one.a[0] = lower ? T::neg(f.a[k]) : f.a[k];
      one.v[0] = f.v[k];
      one.c = lower ? T::neg(T::of64(r)) : T::of64(r);
      if (!boundImplied(one)) postAtMost(one);
      return true;
    }
    if (lower ? r < 0 : r > 0) Fail();
    for (int i = 0; i < f.n; i++) {
      // a_i*x_i <= a_i*b_i - r: a_i*x_i + (r - a_i*b_i) <= 0 (>= 0 when lower)
      one.a[0] = lower ? T::neg(f.a[i]) : f.a[i];
      one.v[0] = f.v[i];
      one.c = lower ? T::neg(T::of64(ri[i])) : T::of64(ri[i]);
      one.n = 1;
      if (!boundImplied(one)) postAtMost(one);
    }
    return true;
  }

  // m | f, m > 1.
  static void postCongruence(W m, F& f) { postCongruence(m, f, nullptr); }

  // merged: the variable whose congruences f already combines (no second merge on it).
  static void postCongruence(W m, F& f, const DWORD* merged) {
    substitute(f);
    if (!T::big && !fitsRecords(m, f) && !reduceCongruence(m, f)) return;
    if (f.n == 0) {
      if (T::sgn(f.c) == 0 || T::isUnit(m) || T::divides(m, f.c)) return;
      Fail();
    }
    if (T::sgn(f.a[0]) < 0) negate(f);
    if (f.n == 1) {
      W g, s, t;
      T::extGcd(f.a[0], m, &g, &s, &t);
      if (!T::isOne(g) && T::sgn(f.c) != 0 && !T::divides(g, f.c)) Fail();
      if (T::cmp(g, m) == 0) return;
      m = T::divExact(m, g);
      f.c = T::rem(T::mul(T::divExact(f.c, g), s), m);
      f.a[0] = T::of(1);
    }
    if (T::isOne(m)) return;
    DWORD* x = f.v[0];
    const RtlConstraintRecord* old = x != merged ? newestCongruence(x) : nullptr;
    if (old) {
      mergeCongruence(m, f, old);
      return;
    }
    push(kCongruence, f, &m);
  }

  // Whether the modulus m and every number of f fit a record.
  static bool fitsRecords(W m, const F& f) {
    if (!T::fitsRecord(m) || !T::fitsRecord(f.c)) return false;
    for (int i = 0; i < f.n; i++)
      if (!T::fitsRecord(f.a[i])) return false;
    return true;
  }

  // L32, for a congruence whose numbers do not all fit a record (L keeps every one as it comes,
  // and so does L32 when they fit): m | f said with the smallest numbers, so that what the
  // family derives stays within the 32 bits of its records: the constant and the coefficients
  // taken modulo m (a term that comes to 0 goes), then m, the coefficients and the constant
  // divided by h = gcd(m, coefficients), which must divide the constant as well (else no
  // integer satisfies it: Fail).  False when nothing is left to say (the modulus came down to 1).
  static bool reduceCongruence(W& m, F& f) {
    f.c = T::rem(f.c, m);
    int n = 0;
    for (int i = 0; i < f.n; i++) {
      W a = T::rem(f.a[i], m);
      if (T::sgn(a) != 0) f.a[n] = a, f.v[n++] = f.v[i];
    }
    f.n = n;
    if (n == 0) return true;
    W h = T::gcd(m, coefficientGcd(f));
    if (T::isOne(h)) return true;
    if (!T::divides(h, f.c)) Fail();
    m = T::divExact(m, h);
    divideAll(f, h);
    return !T::isOne(m);
  }

  // The combined congruence's form k1*w1 + k2*w2 with x's coefficient r*s*q (mergeCongruence)
  // into comb when each of its numbers fits a record; false when one does not.
  static bool combineFitting(const F& w1, const F& w2, W u, W v, W g1, W g2, W r, W s, W q, F& comb) {
    W t, k1, k2, lead;
    if (!T::productFits(u, g2, &t) || !T::productFits(t, r, &k1) || !T::productFits(v, g1, &t) ||
        !T::productFits(t, s, &k2) || !T::productFits(r, s, &t) || !T::productFits(t, q, &lead))
      return false;
    W p1, p2;
    if (!T::productFits(k1, w1.c, &p1) || !T::productFits(k2, w2.c, &p2)) return false;
    comb.c = T::add(p1, p2);
    comb.n = 0;
    addTerm(comb, lead, w1.v[0]);
    for (int i = 1; i < w1.n; i++) {
      if (!T::productFits(k1, w1.a[i], &p1)) return false;
      addTerm(comb, p1, w1.v[i]);
    }
    for (int i = 1; i < w2.n; i++) {
      if (!T::productFits(k2, w2.a[i], &p2)) return false;
      addTerm(comb, p2, w2.v[i]);
    }
    return fitsRecords(T::of(1), comb);
  }

  // a*b modulo m, for numbers that fit 32 bits once taken modulo m.
  static W mulMod(W a, W b, W m) { return T::rem(T::mul(T::rem(a, m), T::rem(b, m)), m); }

  // m | f as the equation f - m*t = 0 over a fresh parameter t.
  static void congruenceAsEquation(W m, const F& f) {
    F e = f;
    addTerm(e, T::neg(m), newParameter());
    postEqual(e);
  }

  // m | a1*x + R1 and the newest older congruence m2 | a2*x + R2 of x, combined by the Chinese
  // remainder construction into one congruence pushed in front of the older one: with
  // q = gcd(a1, a2), r = a2/q, s = a1/q, M1 = m*r, M2 = m2*s and g = gcd(M1, M2) = u*M2 + v*M1,
  // both say M | (r*s*q)*x + u*(M2/g)*r*R1 + v*(M1/g)*s*R2 for M = g*(M2/g)*(M1/g), once
  // g | s*R2 - r*R1 holds.
  static void mergeCongruence(W m, const F& w1, const RtlConstraintRecord* old) {
    F w2;
    load(old, w2);
    W m2 = T::load(payload(old)[0]);
    W a1 = w1.a[0], a2 = w2.a[0];
    W q = T::gcd(a2, a1);
    W r = T::divExact(a2, q), s = T::divExact(a1, q);
    W M2 = T::mul(m2, s), M1 = T::mul(m, r);
    W g, u, v;
    T::extGcd(M2, M1, &g, &u, &v);
    // L32: a combined modulus beyond 32 bits cannot be recorded; the new congruence is then said
    // as an equation over a parameter, which leaves the older one in force beside it.
    W M = m;
    if (!T::big && !T::productFits(T::divExact(M2, g), M1, &M)) {
      congruenceAsEquation(m, w1);
      return;
    }
    if (!T::isOne(g)) {
      F c;
      c.c = T::sub(T::mul(s, w2.c), T::mul(r, w1.c));
      c.n = 0;
      for (int i = 1; i < w2.n; i++) addTerm(c, T::mul(s, w2.a[i]), w2.v[i]);
      for (int i = 1; i < w1.n; i++) addTerm(c, T::neg(T::mul(r, w1.a[i])), w1.v[i]);
      postCongruence(g, c);
    }
    W g2 = T::divExact(M2, g), g1 = T::divExact(M1, g);
    if (!T::big) {
      // L32: the combination as L forms it when every number of it fits a record, else taken
      // modulo M (a 32-bit number), factor by factor.
      F comb;
      if (combineFitting(w1, w2, u, v, g1, g2, r, s, q, comb)) {
        postCongruence(M, comb, w1.v[0]);
        return;
      }
      W k1 = mulMod(mulMod(u, g2, M), r, M), k2 = mulMod(mulMod(v, g1, M), s, M);
      comb.c = T::rem(T::add(mulMod(k1, w1.c, M), mulMod(k2, w2.c, M)), M);
      comb.n = 0;
      addTerm(comb, mulMod(T::mul(r, s), q, M), w1.v[0]);
      for (int i = 1; i < w1.n; i++) addTerm(comb, mulMod(k1, w1.a[i], M), w1.v[i]);
      for (int i = 1; i < w2.n; i++) addTerm(comb, mulMod(k2, w2.a[i], M), w2.v[i]);
      postCongruence(M, comb, w1.v[0]);
      return;
    }
    W k1 = T::mul(T::mul(u, g2), r), k2 = T::mul(T::mul(v, g1), s);
    F comb;
    comb.c = T::add(T::mul(k1, w1.c), T::mul(k2, w2.c));
    comb.n = 0;
    addTerm(comb, T::mul(T::mul(r, s), q), w1.v[0]);
    for (int i = 1; i < w1.n; i++) addTerm(comb, T::mul(k1, w1.a[i]), w1.v[i]);
    for (int i = 1; i < w2.n; i++) addTerm(comb, T::mul(k2, w2.a[i]), w2.v[i]);
    postCongruence(T::mul(g, T::mul(g2, g1)), comb, w1.v[0]);
  }

  // ---- bounds over the graph -----------------------------------------------------------------

  struct Memo {
    DWORD* cell;
    unsigned generation;
    unsigned char has[2];
    W value[2];
  };
  enum { kMemo = 512 };
  static Memo memo[kMemo];
  static unsigned generation;
  static int depth;

  static Memo* memoFor(DWORD* x) {
    unsigned h = (unsigned)(((ULONG_PTR)x >> 2) * 2654435761u) % kMemo;
    for (int probe = 0; probe < 8; probe++) {
      Memo* m = &memo[(h + probe) % kMemo];
      if (m->generation != generation) {
        m->generation = generation;
        m->cell = x;
        m->has[0] = m->has[1] = 2;  // not computed
        return m;
      }
      if (m->cell == x) return m;
    }
    return nullptr;
  }

  // The bound of x (upper or lower) derived from its records; false when there is none.
  static bool bound(DWORD* x, bool upper, W* out) {
    if (depth == 0) generation++;
    Memo* m = memoFor(x);
    int which = upper ? 0 : 1;
    if (m && m->has[which] != 2) {
      if (m->has[which]) *out = m->value[which];
      return m->has[which] != 0;
    }
    depth++;
    bool has = computeBound(x, upper, out);
    depth--;
    m = memoFor(x);  // the table may have moved on while recursing
    if (m) {
      m->has[which] = has ? 1 : 0;
      if (has) m->value[which] = *out;
    }
    return has;
  }

  // Both bounds of x, the second one reading what the first found of the other variables (one
  // generation of the table for both: nothing is posted between them).
  static void bothBounds(DWORD* x, bool* hasHi, W* hi, bool* hasLo, W* lo) {
    if (depth == 0) generation++;
    depth++;
    *hasHi = bound(x, true, hi);
    *hasLo = bound(x, false, lo);
    depth--;
  }

  // bound() as a machine number: 1 with the bound in *out, 0 when there is none, -1 when it
  // does not fit 64 bits (the caller takes the general way).  A variable with its value (as
  // known() finds it) has that value as both bounds, which is what resolving it gives.
  static int bound64(DWORD* x, bool upper, i64* out) {
    if (isSolved(x)) {
      const Known k = known(x);
      if (k.has) return *out = k.value, 1;
    }
    W b;
    if (!bound(x, upper, &b)) return 0;
    return T::small(b, out) ? 1 : -1;
  }

  // A multi-term bound record's bound on its owner in machine numbers, when every number fits:
  // 1 with it in *out, 0 when some variable lacks the bound needed, -1 to take the general way.
  static int recordBound64(const RtlConstraintRecord* r, bool upper, i64* out) {
    const DWORD* w = formWords(r);
    int n = (int)w[1];
    i64 acc, a;
    if (!T::small(T::load(w[0]), &acc) || acc == LLONG_MIN || !T::small(T::load(w[2]), &a) || a <= 0) return -1;
    acc = -acc;  // a*x <= -c - sum(a_i*x_i) (upper), a*x >= ... (lower)
    for (int j = 1; j < n; j++) {
      i64 aj, bj, p;
      if (!T::small(T::load(w[2 + 2 * j]), &aj)) return -1;
      bool useUpper = upper ? aj < 0 : aj > 0;
      int got = bound64((DWORD*)(ULONG_PTR)w[3 + 2 * j], useUpper, &bj);
      if (got <= 0) return got;
      if (T::mulOverflow(aj, bj, &p) || __builtin_sub_overflow(acc, p, &acc)) return -1;
    }
    *out = upper ? N32::floorDiv(acc, a) : N32::ceilDiv(acc, a);
    return 1;
  }

  static bool computeBound(DWORD* x, bool upper, W* out) {
    bool has = false;
    W best = W();
    // The best bound so far as a machine number when it came that way (bestSmall), so that the
    // L family makes one integer at the end rather than one per record.
    bool bestSmall = false;
    i64 best64 = 0;
    for (const RtlConstraintRecord* r = otherThanNotEqualAt(newest(x)); r; r = otherThanNotEqualAt(olderOf(r))) {
      unsigned tag = tagOf(r);
      F f;
      W a;
      if (tag == kSolved) {
        if (r == newest(x)) {
          const Known k = known(x);
          if (k.has) {
            *out = T::of(k.value);
            return true;
          }
        }
        resolveSolved(r, f, &a);
        if (f.n == 0) {
          *out = T::divExact(T::neg(f.c), a);
          return true;
        }
      } else if (tag == (upper ? kUpper : kLower)) {
        i64 v64;
        int got = recordBound64(r, upper, &v64);
        if (got == 0) continue;
        if (got == 1 && (!T::big || NBig::fits(v64))) {
          if (upper ? T::upperIsNone(T::of64(v64)) : T::lowerIsNone(T::of64(v64))) continue;
          if (!has) {
            bestSmall = true, best64 = v64, has = true;
          } else if (bestSmall) {
            if (upper ? v64 < best64 : v64 > best64) best64 = v64;
          } else {
            W v = T::of64(v64);
            if (upper ? T::cmp(v, best) < 0 : T::cmp(v, best) > 0) best = v;
          }
          continue;
        }
        loadRest(r, f, &a);
      } else {
        continue;
      }
      // a*x <= -c - sum(a_i*x_i) (upper), a*x >= ... (lower)
      Acc n = T::acc(T::neg(f.c));
      bool ok = true;
      for (int i = 0; i < f.n && ok; i++) {
        bool useUpper = upper ? T::sgn(f.a[i]) < 0 : T::sgn(f.a[i]) > 0;
        W bi;
        if (!bound(f.v[i], useUpper, &bi)) ok = false;
        else T::accMul(n, T::neg(f.a[i]), bi);
      }
      if (!ok) continue;
      W v = upper ? T::floorDiv(T::accValue(n), a) : T::ceilDiv(T::accValue(n), a);
      if (upper ? T::upperIsNone(v) : T::lowerIsNone(v)) continue;
      if (has && bestSmall) best = T::of64(best64), bestSmall = false;
      if (!has || (upper ? T::cmp(v, best) < 0 : T::cmp(v, best) > 0)) best = v, has = true;
    }
    if (has) *out = bestSmall ? T::of64(best64) : best;
    return has;
  }
};

template <class T> typename Solver<T>::KnownSlot Solver<T>::knownSlots[Solver<T>::kKnownSlots];
template <class T> unsigned Solver<T>::epoch = 1;
template <class T> unsigned Solver<T>::epochWork = 0;
template <class T> unsigned long long Solver<T>::epochBacktracks = 0;
template <class T> typename Solver<T>::Memo Solver<T>::memo[Solver<T>::kMemo];
template <class T> unsigned Solver<T>::generation = 0;
template <class T> int Solver<T>::depth = 0;

typedef Solver<N32> S32;
typedef Solver<NBig> SL;

// ---- forms handed over by generated code ---------------------------------------------------

void normalise32(const RtlLinear32Form* in, Form<N32>& f) {
  f.c = in->constant;
  f.n = 0;
  for (int i = 0; i < in->count; i++) S32::addTerm(f, in->terms[i].coefficient, in->terms[i].variable);
}
void normaliseL(const RtlLinearForm* in, Form<NBig>& f) {
  f.c = in->constant;
  f.n = 0;
  for (int i = 0; i < in->count; i++) SL::addTerm(f, in->terms[i].coefficient, in->terms[i].variable);
}

template <class T>
void relate(int rel, DWORD* x, DWORD* y, typename T::W c) {
  Form<T> f;
  f.c = c;
  f.n = 0;
  if (x) Solver<T>::addTerm(f, T::of(1), x);
  if (y) Solver<T>::addTerm(f, T::of(-1), y);
  if (rel == 0) Solver<T>::postEqual(f);
  else if (rel == 1) Solver<T>::postNotEqual(f);
  else Solver<T>::postAtMost(f);
}

// The pairwise exports: kind 0 x_i != x_j for all pairs, 1 x_i - x_(i+1) + 1 <= 0, 2 descending
// strictly, 3 x_i <= x_(i+1), 4 x_(i+1) <= x_i.
template <class T>
void pairwise(int kind, int count, DWORD** cells) {
  if (kind == 0) {
    for (int i = 0; i < count; i++)
      for (int j = i + 1; j < count; j++) relate<T>(1, cells[i], cells[j], T::of(0));
    return;
  }
  for (int i = 0; i + 1 < count; i++) {
    DWORD *a = cells[i], *b = cells[i + 1];
    if (kind == 2 || kind == 4) a = cells[i + 1], b = cells[i];
    relate<T>(2, a, b, T::of(kind <= 2 ? 1 : 0));
  }
}

// ---- labelling and elimination -------------------------------------------------------------

enum Mode { FORCE, FORCE_ASC, ELIM, VALUE, FORCE_SOLVED, ENUMERATE_UP };
// The order of an enumeration's values (LabelState::asc).
enum { kDescending = 0, kAscendingInSegments = 1, kAscending = 2 };
enum Stage { START, SEGMENT, VALUES, SPLIT, LOWER, UPPER, OFFSET, OTHERS };

struct Segment {
  DWORD next;  // the next higher segment
  DWORD lo, hi;
};

struct LabelState {
  int stage;
  int asc;
  Segment* segments;
  int count;
  DWORD lo, hi;  // the chosen segment
  const RtlConstraintRecord* cur;  // elimination: the disequality being split
  DWORD* out;
  // Elimination over coefficients other than 1: x's upper records, then its lower ones (chain
  // order), the chosen one of each, their coefficients' lcm, the offset modulus, the congruence.
  const RtlConstraintRecord** bounds;
  int nu, nl;
  int upper, lower;
  DWORD lcm, modulus;
  const RtlConstraintRecord* congruence;
  // The other variables of a solved equation, labelled one after the other.
  int index, others;
  DWORD* vars[kDirectTerms - 1];
  DWORD scratch;
  const void* wake;  // enumeration: the wake table of the variable (Solver::wakeTable)
  RtlStepCall call;
};
static_assert(sizeof(LabelState) <= RTL_L_STEP_STATE_BYTES, "the state lfamily.S gives each step");

template <class T>
struct Labeller {
  typedef typename T::W W;
  typedef Solver<T> S;
  typedef Form<T> F;

  static void postValue(DWORD* x, W v) { relate<T>(0, x, nullptr, T::neg(v)); }
  // The stage is read again when a choice point of this routine is resumed.
  static void setStage(LabelState* st, int stage) { htrailio((DWORD*)&st->stage, (DWORD)stage); }

  static const RtlConstraintRecord* solvedRecord(DWORD* x) {
    for (const RtlConstraintRecord* r = newest(x); r; r = olderOf(r))
      if (tagOf(r) == kSolved) return r;
    return nullptr;
  }

  // The number of values of v over its value segments into *n when both of its bounds are known
  // (else false: a count without bounds is unbounded, also for a variable without records), its
  // upper bound, and the number of segments; Fail when it has no value.
  static bool valueCount(DWORD* v, W* n, W* hi, bool* hasHi, int* segmentCount = nullptr) {
    W lo;
    bool hasLo;
    S::bothBounds(v, hasHi, hi, &hasLo, &lo);
    if (!*hasHi || !hasLo) return false;
    if (T::cmp(*hi, lo) < 0) Fail();
    int k;
    W total = T::of(0);
    for (Segment* seg = segments(v, lo, *hi, &k); seg; seg = (Segment*)(ULONG_PTR)seg->next)
      total = T::add(total, T::add(T::sub(T::load(seg->hi), T::load(seg->lo)), T::of(1)));
    if (T::sgn(total) == 0) Fail();
    *n = total;
    if (segmentCount) *segmentCount = k;
    return true;
  }

  // The terms of x's resolved equation when x is solved, 0 when it is not; an unconstrained x
  // says "???" on the console and gives -1.
  static int solvedTermCount(DWORD* x) {
    if (!*x) {
      rtlConsolePrint("???\n");
      return -1;
    }
    const RtlConstraintRecord* r = newest(x);
    if (tagOf(r) != kSolved) return 0;
    F rest;
    W a;
    S::resolveSolved(r, rest, &a);
    return rest.n + 1;
  }

  // The value segments of x within [lo, hi], ascending, without its one-term disequalities.
  static Segment* segments(DWORD* x, W lo, W hi, int* count) {
    Segment* first = (Segment*)(ULONG_PTR)rtlHeapAllocExact(sizeof(Segment));
    first->next = 0;
    first->lo = T::store(lo);
    first->hi = T::store(hi);
    int n = 1;
    for (const RtlConstraintRecord* r = oneTermAt(newest(x)); r && first; r = oneTermAt(olderOf(r))) {
      if (tagOf(r) != kNotEqual || termCount(r) != 1) continue;
      W v = T::neg(S::constantOf(r));
      Segment** link = &first;
      for (Segment* s = first; s; link = (Segment**)&s->next, s = (Segment*)(ULONG_PTR)s->next) {
        W slo = T::load(s->lo), shi = T::load(s->hi);
        if (T::cmp(v, slo) < 0 || T::cmp(v, shi) > 0) continue;
        if (T::cmp(slo, shi) == 0) {
          *link = (Segment*)(ULONG_PTR)s->next;
          n--;
        } else if (T::cmp(v, slo) == 0) {
          s->lo = T::store(T::add(slo, T::of(1)));
        } else if (T::cmp(v, shi) == 0) {
          s->hi = T::store(T::sub(shi, T::of(1)));
        } else {
          Segment* upper = (Segment*)(ULONG_PTR)rtlHeapAllocExact(sizeof(Segment));
          upper->next = s->next;
          upper->lo = T::store(T::add(v, T::of(1)));
          upper->hi = s->hi;
          s->hi = T::store(T::sub(v, T::of(1)));
          s->next = (DWORD)(ULONG_PTR)upper;
          n++;
        }
        break;
      }
    }
    *count = n;
    return first;
  }

  static int enumerate(RtlStep* s, LabelState* st, DWORD* x, int asc) {
    W lo, hi;
    // The alternatives' wakes read x's records from a table, which gives x's bounds too when
    // they come from its records' numbers alone.
    typename S::WakeTable* table = S::wakeTable(x);
    bool hasHi, hasLo;
    if (!S::tableBounds(table, &hasHi, &hi, &hasLo, &lo)) {
      S::bothBounds(x, &hasHi, &hi, &hasLo, &lo);
    }
    if (!hasHi || !hasLo) rtlRaise(T::missingBoundError());
    if (T::cmp(hi, lo) < 0) return RTL_STEP_FAIL;
    st->asc = asc;
    st->segments = segments(x, lo, hi, &st->count);
    if (!st->segments) return RTL_STEP_FAIL;
    st->wake = table;
    if (st->count > 1) {
      setStage(st, SEGMENT);
      s->choices = st->count - 1;
      return RTL_STEP_CHOICE;
    }
    return chooseSegment(s, st, x, 0);
  }

  static int chooseSegment(RtlStep* s, LabelState* st, DWORD* x, int index) {
    // The alternatives come last index first: the lowest segment first when ascending throughout.
    if (st->asc == kAscending) index = st->count - 1 - index;
    Segment* seg = st->segments;
    for (int i = 0; i < index; i++) seg = (Segment*)(ULONG_PTR)seg->next;
    W width = T::sub(T::load(seg->hi), T::load(seg->lo));
    int w;
    if (!T::toInt(width, &w) || w > kWidest) rtlRaise(RTL_ERR_TOO_MANY_BACKTRACKS);
    st->lo = seg->lo;
    st->hi = seg->hi;
    if (w == 0) return valueAlternative(s, st, x, 0);
    htrailio((DWORD*)&st->stage, VALUES);
    s->choices = w;
    return RTL_STEP_CHOICE;
  }

  static int valueAlternative(RtlStep*, LabelState* st, DWORD* x, int k) {
    const bool asc = st->asc != kDescending;
    if (st->wake && !isSolved(x)) {
      // x = v as postValue() posts it (x is not solved: nothing to substitute), its records
      // read from the table; its constant -v worked out directly (k - hi, or -k - lo).
      F f;
      f.c = asc ? T::sub(T::of(k), T::load(st->hi)) : T::sub(T::of(-k), T::load(st->lo));
      f.n = 1;
      f.a[0] = T::of(1);
      f.v[0] = x;
      S::solveAndWake(f, (const typename S::WakeTable*)st->wake);
      if (st->out) *st->out = T::store(asc ? T::sub(T::load(st->hi), T::of(k)) : T::add(T::load(st->lo), T::of(k)));
      return RTL_STEP_SUCCEED;
    }
    W v = asc ? T::sub(T::load(st->hi), T::of(k)) : T::add(T::load(st->lo), T::of(k));
    postValue(x, v);
    if (st->out) *st->out = T::store(v);
    return RTL_STEP_SUCCEED;
  }

  // A solved x with coefficient a > 1 split over two new parameters (or fixed when it is alone).
  static void split(DWORD* x, const RtlConstraintRecord* solved) {
    F rest;
    W a;
    S::resolveSolved(solved, rest, &a);
    if (rest.n == 0) {
      if (T::sgn(rest.c) != 0 && !T::divides(a, rest.c)) Fail();
      F f;
      f.n = 1;
      f.a[0] = T::of(1);
      f.v[0] = x;
      f.c = T::divExact(rest.c, a);
      S::push(kSolved, f);
      return;
    }
    DWORD* y = rest.v[0];
    W b = rest.a[0];
    DWORD* p = S::newParameter();
    DWORD* q = S::newParameter();
    W g, u, v;
    T::extGcd(a, b, &g, &u, &v);  // a*u + b*v = g
    F fx;
    fx.c = T::of(0);
    fx.n = 0;
    S::addTerm(fx, T::of(1), x);
    S::addTerm(fx, T::divExact(b, g), p);
    S::addTerm(fx, T::neg(u), q);
    S::push(kSolved, fx);
    // a*x + b*y = g*q in the equation
    rest.a[0] = g;
    rest.v[0] = q;
    F reduced;
    reduced.c = rest.c;
    reduced.n = 0;
    for (int i = 0; i < rest.n; i++) S::addTerm(reduced, rest.a[i], rest.v[i]);
    S::postEqual(reduced);
    F fy;
    fy.c = T::of(0);
    fy.n = 0;
    S::addTerm(fy, T::of(1), y);
    S::addTerm(fy, T::neg(T::divExact(a, g)), p);
    S::addTerm(fy, T::neg(v), q);
    S::postEqual(fy);
  }

  static int forceFirst(RtlStep* s, LabelState* st, DWORD* x, int asc) {
    for (;;) {
      if (!*x) {
        if (InitFlags & RTL_INIT_SOLVER) rtlRaise(RTL_ERR_UNCONSTRAINED);
        return RTL_STEP_SUCCEED;
      }
      const RtlConstraintRecord* r = newest(x);
      if (tagOf(r) == kSolved) {
        if (!T::isOne(T::load(formWords(r)[2]))) split(x, r);
        return RTL_STEP_SUCCEED;
      }
      const RtlConstraintRecord* c = newestCongruence(x);
      if (!c) break;
      // m | F becomes F + m*t = 0; then x is looked at again.
      F f;
      S::load(c, f);
      S::addTerm(f, T::load(payload(c)[0]), S::newParameter());
      S::postEqual(f);
    }
    if (InitFlags & RTL_INIT_SOLVER) return enumerate(s, st, x, asc);
    return elimFirst(s, st, x);
  }

  struct Counts {
    int lower, upper, notEqual;
    bool unit;  // every leading coefficient is 1
    bool congruence;
  };
  static Counts count(DWORD* x) {
    Counts k = {0, 0, 0, true, false};
    for (const RtlConstraintRecord* r = newest(x); r; r = olderOf(r)) {
      unsigned tag = tagOf(r);
      if (tag == kLower) k.lower++;
      else if (tag == kUpper) k.upper++;
      else if (tag == kNotEqual) k.notEqual++;
      else if (tag == kCongruence) k.congruence = true;
      else continue;
      if (!T::isOne(T::load(formWords(r)[2]))) k.unit = false;
    }
    return k;
  }

  static const RtlConstraintRecord* nextNotEqual(const RtlConstraintRecord* r) {
    for (; r; r = olderOf(r))
      if (tagOf(r) == kNotEqual) return r;
    return nullptr;
  }

  static int elimFirst(RtlStep* s, LabelState* st, DWORD* x) {
    if (!*x) return RTL_STEP_SUCCEED;
    const RtlConstraintRecord* r = newest(x);
    if (tagOf(r) == kSolved) {
      F rest;
      W a;
      S::resolveSolved(r, rest, &a);
      if (T::cmp(a, T::of(kSolvedCoefficient)) > 0) {
        W n, hi;
        bool hasHi;
        if (valueCount(x, &n, &hi, &hasHi) && T::cmp(n, T::of(kSmallCount)) < 0) return enumerate(s, st, x, false);
      }
      if (T::cmp(a, T::of(2)) >= 0) S::postCongruence(a, rest);  // integrality: a | R
      return RTL_STEP_SUCCEED;
    }
    W lo, hi;
    if (S::bound(x, true, &hi) && S::bound(x, false, &lo)) {
      if (T::cmp(hi, lo) < 0) return RTL_STEP_FAIL;
      if (T::cmp(T::sub(hi, lo), T::of((int)kEnumWidth)) < 0) return enumerate(s, st, x, false);
    }
    Counts k = count(x);
    if (!k.lower || !k.upper) return RTL_STEP_SUCCEED;
    st->cur = nextNotEqual(newest(x));
    if (st->cur) {
      setStage(st, SPLIT);
      s->choices = 1;
      return RTL_STEP_CHOICE;
    }
    return elimFinish(s, st, x);
  }

  // Alternative 1: F + 1 <= 0; alternative 0: -F + 1 <= 0.
  static int splitAlternative(RtlStep* s, LabelState* st, DWORD* x, int alt) {
    const RtlConstraintRecord* r = st->cur;
    F f;
    S::load(r, f);
    if (alt == 0) S::negate(f);
    f.c = T::add(f.c, T::of(1));
    S::postAtMost(f);
    const RtlConstraintRecord* next = nextNotEqual(olderOf(r));
    if (next) {
      htrailio((DWORD*)&st->cur, (DWORD)(ULONG_PTR)next);
      s->choices = 1;
      return RTL_STEP_CHOICE;
    }
    return elimFinish(s, st, x);
  }

  // Every upper record against every lower one: x's exact shadow when all its leading
  // coefficients are 1.
  static int elimFinish(RtlStep* s, LabelState* st, DWORD* x) {
    Counts k = count(x);
    if (!k.lower || !k.upper) return RTL_STEP_SUCCEED;
    if (!k.unit || k.congruence) {
      if (!T::big) rtlRaise(RTL_ERR_UNIMPLEMENTED);  // the L32 family eliminates only unit shadows
      return elimGeneral(s, st, x, k);
    }
    const RtlConstraintRecord** uppers =
        (const RtlConstraintRecord**)(ULONG_PTR)rtlHeapAlloc(sizeof(void*) * (DWORD)(k.upper + k.lower));
    const RtlConstraintRecord** lowers = uppers + k.upper;
    int nu = 0, nl = 0;
    for (const RtlConstraintRecord* r = newest(x); r; r = olderOf(r)) {
      if (tagOf(r) == kUpper) uppers[nu++] = r;
      if (tagOf(r) == kLower) lowers[nl++] = r;
    }
    for (int i = 0; i < nu; i++)
      for (int j = 0; j < nl; j++) {
        F u, d, f;
        S::load(uppers[i], u);
        S::load(lowers[j], d);
        f.c = T::sub(u.c, d.c);
        f.n = 0;
        for (int t = 1; t < u.n; t++) S::addTerm(f, u.a[t], u.v[t]);
        for (int t = 1; t < d.n; t++) S::addTerm(f, T::neg(d.a[t]), d.v[t]);
        S::postAtMost(f);
      }
    return RTL_STEP_SUCCEED;
  }

  // ---- elimination over coefficients other than 1 (L) ------------------------------------

  static W lcm(W a, W b) {
    if (T::isUnit(a)) return T::sgn(b) < 0 ? T::neg(b) : b;
    if (T::isUnit(b)) return T::sgn(a) < 0 ? T::neg(a) : a;
    W r = T::mul(T::divExact(a, T::gcd(a, b)), b);
    return T::sgn(r) < 0 ? T::neg(r) : r;
  }
  // -(L/a)*R for a record a*x + R of x: L*x >= it for a lower record, <= for an upper one.
  static void scaledBound(const RtlConstraintRecord* r, W L, F& out) {
    F f;
    S::load(r, f);
    W k = T::divExact(L, f.a[0]);
    out.c = T::neg(T::mul(k, f.c));
    out.n = 0;
    for (int i = 1; i < f.n; i++) S::addTerm(out, T::neg(T::mul(k, f.a[i])), f.v[i]);
  }
  // a := a - b + e
  static void subtract(F& a, const F& b, int e) {
    a.c = T::add(T::sub(a.c, b.c), T::of(e));
    for (int i = 0; i < b.n; i++) S::addTerm(a, T::neg(b.a[i]), b.v[i]);
  }

  // x's greatest lower bound is chosen among its lower records, its least upper bound among its
  // upper records (each a partition: ties go to the newer record), then the offset j of L*x above
  // that lower bound, 0 <= j < L (with a congruence on x, the offset runs over its modulus too).
  static int elimGeneral(RtlStep* s, LabelState* st, DWORD* x, const Counts& k) {
    const RtlConstraintRecord** list =
        (const RtlConstraintRecord**)(ULONG_PTR)rtlHeapAlloc(sizeof(void*) * (DWORD)(k.upper + k.lower));
    int nu = 0, nl = 0;
    const RtlConstraintRecord* congruence = nullptr;
    W L = T::of(1);
    for (const RtlConstraintRecord* r = newest(x); r; r = olderOf(r)) {
      unsigned tag = tagOf(r);
      if (tag != kUpper && tag != kLower && tag != kNotEqual && tag != kCongruence) continue;
      L = lcm(L, T::load(formWords(r)[2]));
      if (tag == kUpper) list[nu++] = r;
      if (tag == kLower) list[k.upper + nl++] = r;
      if (tag == kCongruence && !congruence) congruence = r;
    }
    st->bounds = list;
    st->nu = nu;
    st->nl = nl;
    st->lcm = T::store(L);
    st->congruence = congruence;
    if (nl > 1) {
      setStage(st, LOWER);
      s->choices = nl - 1;
      return RTL_STEP_CHOICE;
    }
    return chooseLower(s, st, 0);
  }

  static int chooseLower(RtlStep* s, LabelState* st, int d) {
    W L = T::load(st->lcm);
    const RtlConstraintRecord** lowers = st->bounds + st->nu;
    st->lower = d;
    F l, f;
    scaledBound(lowers[d], L, l);
    for (int q = 0; q < st->nl; q++) {
      if (q == d) continue;
      scaledBound(lowers[q], L, f);
      subtract(f, l, q < d ? 1 : 0);  // l_Q + e <= l
      S::postAtMost(f);
    }
    if (st->nu > 1) {
      setStage(st, UPPER);
      s->choices = st->nu - 1;
      return RTL_STEP_CHOICE;
    }
    return chooseUpper(s, st, 0);
  }

  // The congruence m | b*x + R_C of x: g = gcd(b, m) = sc*b + tc*m, and its form.
  static void congruenceOf(const RtlConstraintRecord* c, F& form, W* m, W* g, W* sc) {
    S::load(c, form);
    *m = T::load(payload(c)[0]);
    W tc;
    T::extGcd(form.a[0], *m, g, sc, &tc);
  }

  static int chooseUpper(RtlStep* s, LabelState* st, int u) {
    W L = T::load(st->lcm);
    st->upper = u;
    F uf, f;
    scaledBound(st->bounds[u], L, uf);
    for (int p = 0; p < st->nu; p++) {
      if (p == u) continue;
      f = uf;
      F up;
      scaledBound(st->bounds[p], L, up);
      subtract(f, up, p < u ? 1 : 0);  // u + e <= u_P
      S::postAtMost(f);
    }
    W M = L;
    if (st->congruence) {
      F c;
      W m, g, sc;
      congruenceOf(st->congruence, c, &m, &g, &sc);
      // solvable: g*(L/b) | -(L/b)*R_C
      W lb = T::divExact(L, c.a[0]);
      W mod = T::mul(g, lb);
      if (T::cmp(mod, T::of(1)) > 0) {
        F r;
        r.c = T::neg(T::mul(lb, c.c));
        r.n = 0;
        for (int i = 1; i < c.n; i++) S::addTerm(r, T::neg(T::mul(lb, c.a[i])), c.v[i]);
        S::postCongruence(mod, r);
      }
      M = T::mul(T::divExact(m, g), L);
    }
    int w;
    if (!T::toInt(T::sub(M, T::of(1)), &w) || w > kWidest) rtlRaise(RTL_ERR_TOO_MANY_BACKTRACKS);
    st->modulus = T::store(M);
    if (w == 0) return offsetAlternative(st, 0);
    setStage(st, OFFSET);
    s->choices = w;
    return RTL_STEP_CHOICE;
  }

  // L*x = l + j: M | l + j (+ (L/g)*sc*R_C with a congruence) and l + j <= u.
  static int offsetAlternative(LabelState* st, int j) {
    W L = T::load(st->lcm), M = T::load(st->modulus);
    F l, u, c;
    scaledBound(st->bounds[st->nu + st->lower], L, l);
    scaledBound(st->bounds[st->upper], L, u);
    l.c = T::add(l.c, T::of(j));
    if (T::cmp(M, T::of(1)) > 0) {
      c = l;
      if (st->congruence) {
        F cf;
        W m, g, sc;
        congruenceOf(st->congruence, cf, &m, &g, &sc);
        if (T::sgn(sc) != 0) {
          W k = T::mul(T::divExact(L, g), sc);
          c.c = T::add(c.c, T::mul(k, cf.c));
          for (int i = 1; i < cf.n; i++) S::addTerm(c, T::mul(k, cf.a[i]), cf.v[i]);
        }
      }
      S::postCongruence(M, c);
    }
    subtract(l, u, 0);
    S::postAtMost(l);
    return RTL_STEP_SUCCEED;
  }

  // ---- the value of a variable, forcing a solved one ----------------------------------------

  // The other variables of x's solved equation (rest), fewest values first (ties: the greater
  // upper bound, then the earlier term), each labelled by the family's value or forcing
  // routine; x's value follows when the last one returns.
  static int labelOthers(RtlStep* s, LabelState* st, const F& rest, bool force) {
    struct Entry {
      int term;
      bool counted, hasHi;
      W count, hi;
    } e[kDirectTerms - 1];
    int n = rest.n;
    for (int i = 0; i < n; i++) {
      e[i].term = i;
      e[i].counted = valueCount(rest.v[i], &e[i].count, &e[i].hi, &e[i].hasHi);
    }
    for (int i = 1; i < n; i++)
      for (int j = i; j > 0 && before(e[j], e[j - 1]); j--) {
        Entry t = e[j];
        e[j] = e[j - 1];
        e[j - 1] = t;
      }
    for (int i = 0; i < n; i++) st->vars[i] = rest.v[e[i].term];
    st->others = n;
    st->index = 0;
    setStage(st, OTHERS);
    return callOther(s, st, force);
  }
  template <class E>
  static bool before(const E& a, const E& b) {
    if (a.counted != b.counted) return a.counted;
    if (a.counted) {
      int c = T::cmp(a.count, b.count);
      if (c) return c < 0;
    }
    if (a.hasHi != b.hasHi) return !a.hasHi;  // no upper bound: the greatest
    if (a.hasHi) {
      int c = T::cmp(a.hi, b.hi);
      if (c) return c > 0;
    }
    return a.term < b.term;
  }
  static int callOther(RtlStep* s, LabelState* st, bool force) {
    st->call.routine = force ? T::forceSolvedRoutine() : T::valueRoutine();
    st->call.argc = force ? 1 : 2;
    st->call.args[0] = (DWORD)(ULONG_PTR)st->vars[st->index];
    st->call.args[1] = (DWORD)(ULONG_PTR)&st->scratch;
    return rtlStepSetCall(s, &st->call);
  }
  static int otherReturned(RtlStep* s, LabelState* st, DWORD* x, bool force) {
    if (st->index + 1 < st->others) {
      htrailio((DWORD*)&st->index, (DWORD)(st->index + 1));
      return callOther(s, st, force);
    }
    if (force) return RTL_STEP_SUCCEED;
    return valueOfSolved(s, st, x);
  }

  // x solved: its value when its equation resolves to one term, else x enumerated.
  static int valueOfSolved(RtlStep* s, LabelState* st, DWORD* x) {
    F rest;
    W a;
    S::resolveSolved(solvedRecord(x), rest, &a);
    if (rest.n) return enumerate(s, st, x, false);
    if (T::sgn(rest.c) != 0 && !T::divides(a, rest.c)) return RTL_STEP_FAIL;
    *st->out = T::store(T::divExact(T::neg(rest.c), a));  // a fresh number in every alternative
    return RTL_STEP_SUCCEED;
  }

  static int valueFirst(RtlStep* s, LabelState* st, DWORD* x) {
    if (!*x) rtlRaise(RTL_ERR_UNCONSTRAINED);
    const RtlConstraintRecord* r = solvedRecord(x);
    if (!r || r != newest(x)) return enumerate(s, st, x, false);
    F rest;
    W a;
    S::resolveSolved(r, rest, &a);
    if (rest.n == 0) return valueOfSolved(s, st, x);
    if (!T::isOne(a)) {
      F g = rest;
      S::postCongruence(a, g);  // integrality: a | R
      S::resolveSolved(solvedRecord(x), rest, &a);
      if (rest.n == 0) return valueOfSolved(s, st, x);
    }
    if (rest.n + 1 < kDirectTerms) return labelOthers(s, st, rest, false);
    return enumerate(s, st, x, false);
  }

  // Forcing for the type dispatch: as the family's force, but a solved x with a coefficient above
  // 1 gets its integrality congruence and then its other variables forced the same way (or, with
  // six or more terms, x enumerated); x alone only needs a | c.
  static int forceSolvedFirst(RtlStep* s, LabelState* st, DWORD* x) {
    for (;;) {
      if (!*x) {
        if (InitFlags & RTL_INIT_SOLVER) rtlRaise(RTL_ERR_UNCONSTRAINED);
        return RTL_STEP_SUCCEED;
      }
      const RtlConstraintRecord* r = newest(x);
      if (tagOf(r) == kSolved) {
        if (T::isOne(T::load(formWords(r)[2]))) return RTL_STEP_SUCCEED;
        F rest;
        W a;
        S::resolveSolved(r, rest, &a);
        if (rest.n == 0) return T::sgn(rest.c) == 0 || T::divides(a, rest.c) ? RTL_STEP_SUCCEED : RTL_STEP_FAIL;
        F g = rest;
        S::postCongruence(a, g);
        S::resolveSolved(solvedRecord(x), rest, &a);
        if (rest.n == 0) return T::sgn(rest.c) == 0 || T::divides(a, rest.c) ? RTL_STEP_SUCCEED : RTL_STEP_FAIL;
        if (rest.n + 1 < kDirectTerms) return labelOthers(s, st, rest, true);
        return enumerate(s, st, x, false);
      }
      const RtlConstraintRecord* c = newestCongruence(x);
      if (!c) break;
      F f;
      S::load(c, f);
      S::addTerm(f, T::load(payload(c)[0]), S::newParameter());
      S::postEqual(f);
    }
    if (InitFlags & RTL_INIT_SOLVER) return enumerate(s, st, x, false);
    return elimFirst(s, st, x);
  }

  static int step(RtlStep* s, LabelState* st, DWORD* x, Mode mode) {
    if (s->alt == RTL_STEP_RETURNED) return otherReturned(s, st, x, mode == FORCE_SOLVED);
    if (s->alt >= 0) {
      switch (st->stage) {
        case SEGMENT: return chooseSegment(s, st, x, s->alt);
        case VALUES: return valueAlternative(s, st, x, s->alt);
        case SPLIT: return splitAlternative(s, st, x, s->alt);
        case LOWER: return chooseLower(s, st, st->nl - 1 - s->alt);
        case UPPER: return chooseUpper(s, st, st->nu - 1 - s->alt);
        case OFFSET: {
          int w = 0;
          T::toInt(T::sub(T::load(st->modulus), T::of(1)), &w);
          return offsetAlternative(st, w - s->alt);
        }
      }
      return RTL_STEP_FAIL;
    }
    switch (mode) {
      case FORCE: return forceFirst(s, st, x, kDescending);
      case FORCE_ASC: return forceFirst(s, st, x, kAscendingInSegments);
      case ENUMERATE_UP: return forceFirst(s, st, x, kAscending);
      case ELIM: return elimFirst(s, st, x);
      case VALUE: return valueFirst(s, st, x);
      case FORCE_SOLVED: return forceSolvedFirst(s, st, x);
    }
    return RTL_STEP_FAIL;
  }

  // Every value of [low, high] posted on x, ascending.
  static int domainStep(RtlStep* s, LabelState* st, DWORD* x, W low, W high) {
    if (s->alt < 0) {
      W width = T::sub(high, low);
      int w;
      if (!T::toInt(width, &w) || w > kWidest) rtlRaise(RTL_ERR_TOO_MANY_BACKTRACKS);
      if (w < 0) return RTL_STEP_FAIL;
      st->hi = T::store(high);
      s->choices = w;
      return RTL_STEP_CHOICE;
    }
    postValue(x, T::sub(T::load(st->hi), T::of(s->alt)));
    return RTL_STEP_SUCCEED;
  }
};

// Zqpred_ForceParams: the parameters of the L list, oldest first, then those of the L32 list.
struct ParamsState {
  int list;  // 0 L, 1 L32
  DWORD record;
  RtlStepCall call;
};
static_assert(sizeof(ParamsState) <= RTL_L_STEP_STATE_BYTES, "the state lfamily.S gives each step");

DWORD firstOf(int list) {
  if (list == 0) return rtlLListHead ? lFirstParam : 0;
  return rtlL32ListHead ? l32FirstParam : 0;
}

int callForce(RtlStep* s, ParamsState* st) {
  st->call.routine = st->list == 0 ? (const void*)&Zqpred_iforce : (const void*)&Zqpred_l32force;
  st->call.argc = 1;
  st->call.args[0] = st->record + 20;  // the parameter's cell
  return rtlStepSetCall(s, &st->call);
}

// The text of a printed form (see rtlLinearText).
struct Text {
  char* p = nullptr;
  int n = 0, cap = 0;
  void add(const char* s) {
    int k = (int)strlen(s);
    if (n + k + 1 > cap) {
      cap = (n + k + 1) * 2 + 32;
      p = (char*)rtlRealloc(p, (DWORD)cap);
    }
    memcpy(p + n, s, (size_t)k + 1);
    n += k;
  }
  void addNumber(char* t) {
    add(t);
    rtlFree(t);
  }
  void addCell(const DWORD* cell) {
    char b[16];
    snprintf(b, sizeof b, "_%08x", (unsigned)(ULONG_PTR)cell);
    add(b);
  }
};

// The value a solved variable's form gives it when no parameter is left in it: 1 with the value,
// -1 when the form leaves no integer value, 0 when parameters are left (then `rest` and `a` hold
// the form a*x = rest).
template <class T>
int solvedValue(const RtlConstraintRecord* r, Form<T>& rest, typename T::W* a, typename T::W* out) {
  typedef typename T::W W;
  Solver<T>::resolveSolved(r, rest, a);
  if (rest.n) return 0;
  W v = T::neg(rest.c);
  if (!T::isOne(*a)) {
    if (T::sgn(T::rem(v, *a)) != 0) return -1;
    v = T::divExact(v, *a);
  }
  *out = v;
  return 1;
}

template <class T>
char* linearText(DWORD* cell) {
  typedef typename T::W W;
  const RtlConstraintRecord* r = newest(cell);
  if (!r || tagOf(r) != kSolved) return nullptr;
  Form<T> rest;
  W a, v;
  Text t;
  if (int got = solvedValue<T>(r, rest, &a, &v)) {
    if (got < 0) return nullptr;  // no integer value: nothing to print
    t.addNumber(T::text(v));
    return t.p;
  }
  // a*x = the sum over parameters: only a = 1 makes it x's value.
  if (isParameter(rest.v[0]) && T::isOne(a)) {
    for (int i = 0; i < rest.n; i++) {
      W c = T::neg(rest.a[i]);
      if (i && T::sgn(c) > 0) t.add("+");
      t.addNumber(T::text(c));
      t.add("*");
      t.addCell(rest.v[i]);
    }
    W c = T::neg(rest.c);
    if (T::sgn(c) != 0) {
      if (T::sgn(c) > 0) t.add("+");
      t.addNumber(T::text(c));
    }
    return t.p;
  }
  if (rest.n == 1 && T::sgn(rest.c) == 0 && T::isOne(a) && T::isOne(T::neg(rest.a[0]))) {
    t.addCell(rest.v[0]);
    return t.p;
  }
  return nullptr;
}

template <class T>
void initRange(DWORD* cell, typename T::W low, bool hasLow, typename T::W high, bool hasHigh) {
  rtlFreshChain(cell);  // a fresh variable; the old state comes back on backtracking
  if (hasHigh) relate<T>(2, cell, nullptr, T::neg(high));
  if (hasLow) relate<T>(2, nullptr, cell, low);
}

}  // namespace

extern "C" {

// ---- steps of the nondeterministic exports (lfamily.S) -------------------------------------

#define L_STEP(name, T, mode)                                                       \
  int name(RtlStep* s, void* state) {                                               \
    LabelState* st = (LabelState*)state;                                            \
    DWORD* x = (DWORD*)(ULONG_PTR)rtlStepArgs(s)[0];                                \
    if (mode == VALUE && s->alt < 0) st->out = (DWORD*)(ULONG_PTR)rtlStepArgs(s)[1]; \
    return Labeller<T>::step(s, st, x, mode);                                       \
  }
L_STEP(rtlL32ForceStep, N32, FORCE)
L_STEP(rtlL32ForceAscStep, N32, FORCE_ASC)
L_STEP(rtlL32ElimStep, N32, ELIM)
L_STEP(rtlL32ValueStep, N32, VALUE)
L_STEP(rtlLForceStep, NBig, FORCE)
L_STEP(rtlLForceAscStep, NBig, FORCE_ASC)
L_STEP(rtlLElimStep, NBig, ELIM)
L_STEP(rtlLValueStep, NBig, VALUE)
L_STEP(rtlL32ForceSolvedStep, N32, FORCE_SOLVED)
L_STEP(rtlL32EnumerateStep, N32, ENUMERATE_UP)
L_STEP(rtlLEnumerateStep, NBig, ENUMERATE_UP)
L_STEP(rtlLForceSolvedStep, NBig, FORCE_SOLVED)
#undef L_STEP

int rtlL32DomainStep(RtlStep* s, void* state) {
  const RtlTypeDescL32* t = (const RtlTypeDescL32*)(ULONG_PTR)rtlStepArgs(s)[0];
  DWORD* x = (DWORD*)(ULONG_PTR)rtlStepArgs(s)[1];
  return Labeller<N32>::domainStep(s, (LabelState*)state, x, t->low, t->high);
}
int rtlLDomainStep(RtlStep* s, void* state) {
  const RtlTypeDescL* t = (const RtlTypeDescL*)(ULONG_PTR)rtlStepArgs(s)[0];
  DWORD* x = (DWORD*)(ULONG_PTR)rtlStepArgs(s)[1];
  return Labeller<NBig>::domainStep(s, (LabelState*)state, x, (const RtlBig*)t->low, (const RtlBig*)t->high);
}

int rtlForceParamsStep(RtlStep* s, void* state) {
  ParamsState* st = (ParamsState*)state;
  DWORD next;
  if (s->alt != RTL_STEP_RETURNED) {
    st->list = 0;
    st->record = firstOf(0);
    if (!st->record) {
      st->list = 1;
      st->record = firstOf(1);
    }
    if (!st->record) return RTL_STEP_SUCCEED;
    return callForce(s, st);
  }
  next = ((DWORD*)(ULONG_PTR)st->record)[6];
  if (!next && st->list == 0) {
    htrailio((DWORD*)&st->list, 1);
    next = firstOf(1);
  }
  if (!next) return RTL_STEP_SUCCEED;
  htrailio(&st->record, next);
  return callForce(s, st);
}

// ---- exports -------------------------------------------------------------------------------

int WINAPI ieqll32(const RtlLinear32Form* in) {
  Form<N32> f;
  normalise32(in, f);
  S32::postEqual(f);
  return 1;
}
int WINAPI inell32(const RtlLinear32Form* in) {
  Form<N32> f;
  normalise32(in, f);
  S32::postNotEqual(f);
  return 1;
}
int WINAPI iltell32(const RtlLinear32Form* in) {
  Form<N32> f;
  normalise32(in, f);
  S32::postAtMost(f);
  return 1;
}
int WINAPI ieqll(const RtlLinearForm* in) {
  Form<NBig> f;
  normaliseL(in, f);
  SL::postEqual(f);
  return 1;
}
int WINAPI inell(const RtlLinearForm* in) {
  Form<NBig> f;
  normaliseL(in, f);
  SL::postNotEqual(f);
  return 1;
}
int WINAPI iltell(const RtlLinearForm* in) {
  Form<NBig> f;
  normaliseL(in, f);
  SL::postAtMost(f);
  return 1;
}

int WINAPI l32alldifferent(int n, DWORD** c) { pairwise<N32>(0, n, c); return 1; }
int WINAPI l32allascending(int n, DWORD** c) { pairwise<N32>(1, n, c); return 1; }
int WINAPI l32alldescending(int n, DWORD** c) { pairwise<N32>(2, n, c); return 1; }
int WINAPI l32ascending(int n, DWORD** c) { pairwise<N32>(3, n, c); return 1; }
int WINAPI l32descending(int n, DWORD** c) { pairwise<N32>(4, n, c); return 1; }
int WINAPI ialldifferent(int n, DWORD** c) { pairwise<NBig>(0, n, c); return 1; }
int WINAPI iallascending(int n, DWORD** c) { pairwise<NBig>(1, n, c); return 1; }
int WINAPI ialldescending(int n, DWORD** c) { pairwise<NBig>(2, n, c); return 1; }
int WINAPI iascending(int n, DWORD** c) { pairwise<NBig>(3, n, c); return 1; }
int WINAPI idescending(int n, DWORD** c) { pairwise<NBig>(4, n, c); return 1; }
int WINAPI l32kwakes(DWORD*) { return 1; }
int WINAPI bigkwakes(DWORD*) { return 1; }

// ---- internal ------------------------------------------------------------------------------

void rtlL32Relate(int rel, DWORD* x, DWORD* y, int c) { relate<N32>(rel, x, y, c); }
void rtlLRelate(int rel, DWORD* x, DWORD* y, const RtlBig* c) {
  relate<NBig>(rel, x, y, c ? c : rtlBigConstant(0));
}

void rtlL32Init(const void* type, DWORD* cell) {
  const RtlTypeDescL32* t = (const RtlTypeDescL32*)type;
  initRange<N32>(cell, t->low, t->low != INT_MIN, t->high, t->high != INT_MAX);
}
void rtlLInit(const void* type, DWORD* cell) {
  const RtlTypeDescL* t = (const RtlTypeDescL*)type;
  initRange<NBig>(cell, (const RtlBig*)t->low, t->low != nullptr, (const RtlBig*)t->high, t->high != nullptr);
}

int rtlUpperBound32(DWORD* x, int* out) {
  i64 v;
  if (!S32::bound(x, true, &v)) return 0;
  *out = v < INT_MIN ? INT_MIN : (int)v;
  return 1;
}
int rtlLowerBound32(DWORD* x, int* out) {
  i64 v;
  if (!S32::bound(x, false, &v)) return 0;
  *out = v > INT_MAX ? INT_MAX : (int)v;
  return 1;
}
int rtlUpperBoundL(DWORD* x, const RtlBig** out) { return SL::bound(x, true, out) ? 1 : 0; }
int rtlLowerBoundL(DWORD* x, const RtlBig** out) { return SL::bound(x, false, out) ? 1 : 0; }

int rtlValueCount32(DWORD* x, long long* count, int* high, int* segmentCount) {
  i64 n = 0, hi = INT_MAX;
  bool hasHi;
  int k = 0;
  bool counted = Labeller<N32>::valueCount(x, &n, &hi, &hasHi, &k);
  *high = hasHi ? (int)hi : INT_MAX;
  if (!counted) return 0;
  *count = n;
  if (segmentCount) *segmentCount = k;
  return 1;
}
int rtlValueCount(DWORD* x, const RtlBig** count, const RtlBig** high) {
  const RtlBig* hi = nullptr;
  bool hasHi;
  bool counted = Labeller<NBig>::valueCount(x, count, &hi, &hasHi);
  *high = hasHi ? hi : nullptr;
  return counted ? 1 : 0;
}
int rtlSolvedTermCount32(DWORD* x) { return Labeller<N32>::solvedTermCount(x); }
int rtlSolvedTermCount(DWORD* x) { return Labeller<NBig>::solvedTermCount(x); }

int rtlEqualityEntailedL(DWORD* x, DWORD* y) {
  const RtlBig *xl, *xh, *yl, *yh;
  if (!SL::bound(x, false, &xl) || !SL::bound(x, true, &xh) || !SL::bound(y, false, &yl) ||
      !SL::bound(y, true, &yh))
    return -1;
  if (rtlBigCompare(xh, yl) < 0 || rtlBigCompare(yh, xl) < 0) return 0;
  if (!rtlBigCompare(xl, xh) && !rtlBigCompare(yl, yh) && !rtlBigCompare(xl, yl)) return 1;
  return -1;
}

char* rtlLinearText(int big, DWORD* cell) { return big ? linearText<NBig>(cell) : linearText<N32>(cell); }

int rtlLinearValue32(DWORD* cell, int* out) {
  const RtlConstraintRecord* r = newest(cell);
  if (!r || tagOf(r) != kSolved) return 0;
  Form<N32> rest;
  N32::W a, v;
  if (solvedValue<N32>(r, rest, &a, &v) != 1) return 0;
  *out = (int)v;  // the printed text of an L32 value is that of its 32 bits
  return 1;
}

int rtlGcd32(int a, int b) {
  unsigned x = a < 0 ? 0u - (unsigned)a : (unsigned)a, y = b < 0 ? 0u - (unsigned)b : (unsigned)b;
  if (x == 1 || y == 1) return 1;
  if (x < 10 && y < 10) return gcdTable[x][y];
  return (int)gcd64((i64)x, (i64)y);
}

DWORD* rtlLFirstParameter(int list) { return list == 0 ? &lFirstParam : &l32FirstParam; }

}  // extern "C"
