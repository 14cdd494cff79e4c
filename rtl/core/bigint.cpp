// Big integers over GMP on the run-time heap.  See bigint.h.
#include "bigint.h"

#include <gmp.h>
#include <math.h>
#include <string.h>

#include "heap.h"
#include "rtl_errors.h"

// Wraps GMP integers so that RtlBig headers can be handed straight to mpz calls, with results
// living either on the run-time heap or in process memory. GMP's memory functions are replaced
// once by routing functions, which place a new block by a per-thread flag and recognise an
// existing one by its address. Each operation sets that flag through a scope chosen for its
// target. Functions returning RtlBig* build fresh run-time integers, the Temp functions overwrite
// shared work integers, and the To forms update a caller's integer. The WINAPI exports sit on top
// and add optional out pointers and raised errors.
static_assert(sizeof(__mpz_struct) == sizeof(RtlBig), "RtlBig is GMP's integer header");
static_assert(sizeof(mp_limb_t) == 4, "32-bit limbs");

namespace {

inline mpz_ptr Z(RtlBig* b) { return (mpz_ptr)b; }
inline mpz_srcptr Z(const RtlBig* b) { return (mpz_srcptr)b; }

// ---- memory routing --------------------------------------------------------------------------

void* (*processAlloc)(size_t) = nullptr;
void* (*processRealloc)(void*, size_t, size_t) = nullptr;
void (*processFree)(void*, size_t) = nullptr;

// Says where this thread's next new GMP block goes. It does not affect blocks that already exist:
// those are judged by address in routeRealloc and routeFree.
thread_local bool gmpOnHeap = false;

inline bool onRuntimeHeap(const void* p) {
  DWORD a = (DWORD)(ULONG_PTR)p;
  DWORD base = rtlHeapBase();
  // A base of 0 means there is no heap yet, so nothing is on it. The end is exclusive, and it is
  // the reserved end, so an address above the part in use still counts.
  return base && a >= base && a < rtlHeapReservedEnd();
}

void* routeAlloc(size_t n) {
  if (gmpOnHeap) return (void*)(ULONG_PTR)rtlHeapAlloc((DWORD)n);
  return processAlloc(n);
}

// A block on the run-time heap grows by a fresh copy (nothing is freed there); any other block
// stays in the process heap, whichever thread asks.
void* routeRealloc(void* p, size_t oldSize, size_t newSize) {
  if (!onRuntimeHeap(p)) return processRealloc(p, oldSize, newSize);
  // A shrinking request keeps the block, as nothing could be given back on this heap.
  if (newSize <= oldSize) return p;
  // The size is rounded up to a multiple of 4, so 13 bytes become 16.
  void* q = (void*)(ULONG_PTR)rtlHeapAllocExact((DWORD)((newSize + 3) & ~(size_t)3));
  memcpy(q, p, oldSize);
  return q;
}

// GMP may pass the limbs that newBlock placed right behind a header, which are not the start of an
// allocation. Ignoring every run-time heap address keeps such a pointer away from the process
// allocator.
void routeFree(void* p, size_t n) {
  if (!onRuntimeHeap(p)) processFree(p, n);
}

// ---- constants and work integers -------------------------------------------------------------

enum { kWorkCount = 17, kWorkBits = 1024 };
enum {
  // Each operation has its own slots, so a result stays valid until the same operation (or the
  // same instance of it) runs again, while other Temp calls leave it alone.
  kWorkMul = 0,
  kWorkMul3 = 1,
  kWorkMul3Step = 2,
  kWorkGcd = 3,
  kWorkGcdExt = 4,   // 4, 5, 6
  kWorkDivExact = 7, // 7, 8, 9
  kWorkSub = 10
};
mpz_t work[kWorkCount];
mpz_t constants[5];
bool initialised = false;

// GMP's own handling of a zero divisor is never reached, because callers test first. The trap
// keeps the noreturn promise should RaiseException ever come back.
__attribute__((noreturn)) void divideByZero() {
  RaiseException(EXCEPTION_INT_DIVIDE_BY_ZERO, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  __builtin_trap();
}

inline void checkDivisor(const RtlBig* b) {
  if (b->size == 0) divideByZero();
}

inline int sign(int c) { return c < 0 ? -1 : c > 0 ? 1 : 0; }

// Subtracting in unsigned arithmetic avoids signed overflow: -5 gives 5, and -2147483648 gives
// 2147483648.
inline unsigned magnitude(int h) { return h < 0 ? 0u - (unsigned)h : (unsigned)h; }

// Header and limbs share one run-time heap block, with room for at least 4 limbs, and the value
// starts as zero. If GMP later needs more limbs, they move to another block and only the header's
// pointer changes.
RtlBig* newBlock(int limbs) {
  if (limbs < 4) limbs = 4;
  RtlBig* b = (RtlBig*)(ULONG_PTR)rtlHeapAlloc(sizeof(RtlBig) + 4u * (DWORD)limbs);
  b->alloc = limbs;
  b->size = 0;
  b->limbs = (unsigned int*)(b + 1);
  return b;
}

inline RtlBig* deliver(RtlBig** out, RtlBig* r) {
  if (out) *out = r;
  return r;
}

// GMP may give an integer fresh limbs through its allocation routine rather than reallocating
// them, so an operation's target decides where every allocation of that operation goes: a new
// run-time integer's limbs on the run-time heap (whichever thread computes it), a work
// integer's in the process heap.
struct HeapScope {
  bool was;
  explicit HeapScope(bool onHeap) : was(gmpOnHeap) { gmpOnHeap = onHeap; }
  void end() { gmpOnHeap = was; }
};
// The do/while form lets this stand as the single statement of an unbraced if with an else, as in
// BigAddBH. A comma in stmt must be inside parentheses, or the preprocessor splits the argument.
#define ON_RUNTIME_HEAP(stmt) \
  do {                        \
    HeapScope scope(true);    \
    stmt;                     \
    scope.end();              \
  } while (0)
#define ON_PROCESS_HEAP(stmt) \
  do {                        \
    HeapScope scope(false);   \
    stmt;                     \
    scope.end();              \
  } while (0)

// Runs the set-up while the module's static objects are constructed; a later explicit call returns
// at once because of the initialised flag.
struct LoadTime {
  LoadTime() { rtlBigInitConstants(); }
} loadTime;

}  // namespace

extern "C" {

ZQRTL_API void rtlGmpUseHeap(void) { gmpOnHeap = true; }
ZQRTL_API void rtlGmpResetHeap(void) { gmpOnHeap = false; }
ZQRTL_API int rtlGmpUsesHeap(void) { return gmpOnHeap ? 1 : 0; }

ZQRTL_API void rtlBigInitConstants(void) {
  if (initialised) return;
  initialised = true;
  // GMP's own routines first; ours then route every thread's requests.
  mp_set_memory_functions(nullptr, nullptr, nullptr);
  // The process routines must be fetched before ours are installed; otherwise routeAlloc would be
  // handed itself and recurse.
  mp_get_memory_functions(&processAlloc, &processRealloc, &processFree);
  mp_set_memory_functions(&routeAlloc, &routeRealloc, &routeFree);
  bool was = gmpOnHeap;
  // The work integers and constants outlive any one computation, so their limbs must come from the
  // process heap even if the calling thread had chosen the run-time heap.
  gmpOnHeap = false;
  // 1024 bits give each work integer 32 limbs at the start; GMP enlarges one when a result needs
  // more, and it keeps the larger block.
  for (mpz_t& w : work) mpz_init2(w, kWorkBits);
  const long values[5] = {0, 1, -1, 144, 16};
  for (int i = 0; i < 5; i++) mpz_init_set_si(constants[i], values[i]);
  gmpOnHeap = was;
}

ZQRTL_API const RtlBig* rtlBigConstant(int which) {
  return which >= 0 && which < 5 ? (const RtlBig*)constants[which] : nullptr;
}

ZQRTL_API const RtlBig* rtlBigWork(int i) { return i >= 0 && i < kWorkCount ? (const RtlBig*)work[i] : nullptr; }

ZQRTL_API RtlBig* rtlBigNew(void) { return newBlock(4); }

ZQRTL_API RtlBig* rtlBigNewSized(int limbs) { return newBlock(limbs); }

ZQRTL_API RtlBig* rtlBigOne(void) {
  RtlBig* b = newBlock(4);
  b->size = 1;
  b->limbs[0] = 1;
  return b;
}

ZQRTL_API RtlBig* rtlBigClone(const RtlBig* b) {
  // GMP keeps the sign in size: a size of -3 means a negative number with 3 limbs in use.
  int used = b->size < 0 ? -b->size : b->size;
  // The clone keeps the source's spare limbs, so alloc 8 with 3 in use gives 8 again, of which 3
  // are copied.
  int alloc = b->alloc > used ? b->alloc : used;
  if (alloc < 1) alloc = 1;
  RtlBig* c = (RtlBig*)(ULONG_PTR)rtlHeapAlloc(sizeof(RtlBig) + 4u * (DWORD)alloc);
  c->alloc = alloc;
  c->size = b->size;
  c->limbs = (unsigned int*)(c + 1);
  if (used) memcpy(c->limbs, b->limbs, 4u * (DWORD)used);
  return c;
}

ZQRTL_API RtlBig* rtlBigFromInt(int h) {
  RtlBig* b = newBlock(4);
  ON_RUNTIME_HEAP(mpz_set_si(Z(b), h));
  return b;
}

ZQRTL_API int rtlBigToInt32(const RtlBig* b, int* out) {
  // A long has 32 bits on Windows, so this is the int range. For 2147483648 the result is 0 and
  // out is left untouched.
  if (!mpz_fits_slong_p(Z(b))) return 0;
  *out = (int)mpz_get_si(Z(b));
  return 1;
}

ZQRTL_API int rtlBigFromDouble(RtlBig** out, double x) {
  // Infinities and NaN have no integer value and must be stopped before mpz_set_d.
  if (!isfinite(x)) rtlRaise(RTL_ERR_PRECISION_LOSS);
  RtlBig* b = newBlock(4);
  ON_RUNTIME_HEAP(mpz_set_d(Z(b), x));
  *out = b;
  // mpz_set_d drops the fraction, so converting back shows whether anything was lost: 2.5 delivers
  // 2 and returns 0, while 3.0 returns 1.
  return mpz_get_d(Z(b)) == x ? 1 : 0;
}

ZQRTL_API int rtlBigToDoubleExact(const RtlBig* b, double* out) {
  // mpz_get_d truncates toward zero when 53 bits are not enough. For 2^53 + 1 it gives 2^53, the
  // comparison then differs and the result is 0, though out is still set.
  double x = mpz_get_d(Z(b));
  *out = x;
  return isfinite(x) && mpz_cmp_d(Z(b), x) == 0 ? 1 : 0;
}

ZQRTL_API char* rtlBigToDecimal(const RtlBig* b) {
  // mpz_sizeinbase counts digits only; the 2 extra bytes hold a minus sign and the terminator. For
  // -45 that is 2 + 2 = 4 bytes.
  size_t n = mpz_sizeinbase(Z(b), 10) + 2;
  char* text = (char*)rtlMalloc((DWORD)n);
  mpz_get_str(text, 10, Z(b));
  return text;
}

// Delivers the significant digits of the magnitude of x, without sign or point, to be read as
// 0.digits times 10 to the exponent: 12.5 gives "125" and exponent 2. Zero gives no digits and
// exponent 0.
ZQRTL_API int rtlRealDigits(double x, char* digits, int size, long* exponent) {
  int n = 0;
  *exponent = 0;
  if (size > 0) digits[0] = 0;
  if (x != x || x - x != 0 || size < 2) return 0;  // NaN and infinities never reach GMP
  // At most 16 digits are asked for, fewer if the caller's buffer is small: size 10 allows 8.
  int count = size - 2 < 16 ? size - 2 : 16;
  char text[16 + 2];
  mp_exp_t e = 0;
  // A float of 128 bits holds every double exactly; its temporaries stay in the process heap.
  ON_PROCESS_HEAP({
    mpf_t f;
    mpf_init2(f, 128);
    mpf_set_d(f, x < 0 ? -x : x);
    mpf_get_str(text, &e, 10, (size_t)count, f);
    mpf_clear(f);
  });
  for (const char* t = text; *t && n < count; t++)
    if (*t >= '0' && *t <= '9') digits[n++] = *t;
  while (n > 0 && digits[n - 1] == '0') n--;
  digits[n] = 0;
  *exponent = n ? (long)e : 0;
  return n;
}

ZQRTL_API RtlBig* rtlBigMul(const RtlBig* a, const RtlBig* b) {
  RtlBig* r = newBlock(4);
  ON_RUNTIME_HEAP(mpz_mul(Z(r), Z(a), Z(b)));
  return r;
}

ZQRTL_API RtlBig* rtlBigMul3(const RtlBig* a, const RtlBig* b, const RtlBig* c) {
  RtlBig* r = newBlock(4);
  ON_RUNTIME_HEAP(mpz_mul(Z(r), Z(a), Z(b)));
  // GMP allows the target to be an operand too, so the first product is multiplied in place.
  ON_RUNTIME_HEAP(mpz_mul(Z(r), Z(r), Z(c)));
  return r;
}

ZQRTL_API RtlBig* rtlBigDiv(const RtlBig* a, const RtlBig* b) {
  // Tested before newBlock, so a zero divisor raises without leaving an unused integer on the
  // heap.
  checkDivisor(b);
  RtlBig* r = newBlock(4);
  // The quotient is cut toward zero: -7 / 2 gives -3.
  ON_RUNTIME_HEAP(mpz_tdiv_q(Z(r), Z(a), Z(b)));
  return r;
}

ZQRTL_API RtlBig* rtlBigDivExact(const RtlBig* a, const RtlBig* b) {
  checkDivisor(b);
  RtlBig* r = newBlock(4);
  // mpz_divexact gives a correct quotient only if b divides a without remainder; the caller must
  // know that it does.
  ON_RUNTIME_HEAP(mpz_divexact(Z(r), Z(a), Z(b)));
  return r;
}

ZQRTL_API RtlBig* rtlBigGcd(const RtlBig* a, const RtlBig* b) {
  RtlBig* r = newBlock(4);
  ON_RUNTIME_HEAP(mpz_gcd(Z(r), Z(a), Z(b)));
  return r;
}

ZQRTL_API void rtlBigGcdExt(const RtlBig* a, const RtlBig* b, RtlBig** g, RtlBig** s, RtlBig** t) {
  RtlBig* rg = newBlock(4);
  RtlBig* rs = newBlock(4);
  RtlBig* rt = newBlock(4);
  // The three results satisfy g = a*s + b*t.
  ON_RUNTIME_HEAP(mpz_gcdext(Z(rg), Z(rs), Z(rt), Z(a), Z(b)));
  *g = rg;
  *s = rs;
  *t = rt;
}

// In place: the target's own storage decides where its limbs may grow.
#define IN_PLACE(r, stmt)                        \
  do {                                           \
    HeapScope scope(onRuntimeHeap(r));           \
    stmt;                                        \
    scope.end();                                 \
  } while (0)
// In these in-place forms r may also be one of the operands, as GMP permits the overlap.
ZQRTL_API void rtlBigAddTo(RtlBig* r, const RtlBig* a, const RtlBig* b) { IN_PLACE(r, mpz_add(Z(r), Z(a), Z(b))); }
ZQRTL_API void rtlBigAddSmall(RtlBig* r, unsigned int u) { IN_PLACE(r, mpz_add_ui(Z(r), Z(r), u)); }
ZQRTL_API void rtlBigSubTo(RtlBig* r, const RtlBig* a, const RtlBig* b) { IN_PLACE(r, mpz_sub(Z(r), Z(a), Z(b))); }
ZQRTL_API void rtlBigSetInt(RtlBig* r, int h) { IN_PLACE(r, mpz_set_si(Z(r), h)); }
ZQRTL_API void rtlBigSubSmallTo(RtlBig* r, const RtlBig* a, unsigned int u) {
  IN_PLACE(r, mpz_sub_ui(Z(r), Z(a), u));
}
// GMP promises only the sign of its comparison result, so it is reduced to -1, 0 or 1.
ZQRTL_API int rtlBigCompare(const RtlBig* a, const RtlBig* b) { return sign(mpz_cmp(Z(a), Z(b))); }

// The result is a shared work integer: use or copy it before the next call. It may be passed back
// in as an operand to build a longer product.
ZQRTL_API const RtlBig* rtlBigMulTemp(const RtlBig* a, const RtlBig* b) {
  ON_PROCESS_HEAP(mpz_mul(work[kWorkMul], Z(a), Z(b)));
  return (const RtlBig*)work[kWorkMul];
}

ZQRTL_API const RtlBig* rtlBigMul3Temp(const RtlBig* a, const RtlBig* b, const RtlBig* c) {
  // The first product has its own work integer, so c may be the previous result of this function:
  // it is read before it is overwritten.
  ON_PROCESS_HEAP(mpz_mul(work[kWorkMul3Step], Z(a), Z(b)));
  ON_PROCESS_HEAP(mpz_mul(work[kWorkMul3], work[kWorkMul3Step], Z(c)));
  return (const RtlBig*)work[kWorkMul3];
}

ZQRTL_API const RtlBig* rtlBigGcdTemp(const RtlBig* a, const RtlBig* b) {
  ON_PROCESS_HEAP(mpz_gcd(work[kWorkGcd], Z(a), Z(b)));
  return (const RtlBig*)work[kWorkGcd];
}

ZQRTL_API void rtlBigGcdExtTemp(const RtlBig* a, const RtlBig* b, const RtlBig** g, const RtlBig** s,
                                const RtlBig** t) {
  ON_PROCESS_HEAP(mpz_gcdext(work[kWorkGcdExt], work[kWorkGcdExt + 1], work[kWorkGcdExt + 2], Z(a), Z(b)));
  *g = (const RtlBig*)work[kWorkGcdExt];
  *s = (const RtlBig*)work[kWorkGcdExt + 1];
  *t = (const RtlBig*)work[kWorkGcdExt + 2];
}

ZQRTL_API const RtlBig* rtlBigDivExactTemp(int instance, const RtlBig* a, const RtlBig* b) {
  // Three quotients can be held at once, one per instance; any other number falls back to instance
  // 0 and overwrites its result.
  if (instance < 0 || instance > 2) instance = 0;
  checkDivisor(b);
  ON_PROCESS_HEAP(mpz_divexact(work[kWorkDivExact + instance], Z(a), Z(b)));
  return (const RtlBig*)work[kWorkDivExact + instance];
}

ZQRTL_API const RtlBig* rtlBigSubTemp(const RtlBig* a, const RtlBig* b) {
  ON_PROCESS_HEAP(mpz_sub(work[kWorkSub], Z(a), Z(b)));
  return (const RtlBig*)work[kWorkSub];
}

// ---- exports ---------------------------------------------------------------------------------

RtlBig* WINAPI BigIntToBig(RtlBig** out, int h) { return deliver(out, rtlBigFromInt(h)); }

RtlBig* WINAPI BigCopy(RtlBig** out, const RtlBig* b) {
  // Outside the run-time heap, so that it survives backtracking: the header as it is, and a limb
  // block of the source's allocated size (at least one limb) holding the limbs in use.
  int used = b->size < 0 ? -b->size : b->size;
  int alloc = b->alloc > used ? b->alloc : used;
  if (alloc < 1) alloc = 1;
  RtlBig* c = (RtlBig*)rtlMalloc(sizeof(RtlBig));
  unsigned int* limbs = (unsigned int*)rtlCalloc((DWORD)alloc, 4);
  if (used) memcpy(limbs, b->limbs, 4u * (DWORD)used);
  c->alloc = alloc;
  c->size = b->size;
  c->limbs = limbs;
  return deliver(out, c);
}

int WINAPI BigBigToInt(const RtlBig* b, int* out) {
  int v;
  // v is set only on success, so the code below depends on rtlRaise not returning.
  if (!rtlBigToInt32(b, &v)) rtlRaise(RTL_ERR_INTEGER_OVERFLOW);
  if (out) *out = v;
  return v;
}

double WINAPI BigToR(const RtlBig* b) { return mpz_get_d(Z(b)); }

RtlBig* WINAPI RtoBig(double x, RtlBig** out) {
  RtlBig* r;
  // Unlike rtlBigFromDouble, which reports a lost fraction, this raises for it: 2.5 is an error
  // here.
  if (!rtlBigFromDouble(&r, x)) rtlRaise(RTL_ERR_PRECISION_LOSS);
  return deliver(out, r);
}

RtlBig* WINAPI BigNegB(RtlBig** out, const RtlBig* b) {
  RtlBig* r = rtlBigClone(b);
  // Flipping the sign of size negates the number without touching limbs, and zero stays zero. It
  // is done on a clone, so b is unchanged.
  r->size = -r->size;
  return deliver(out, r);
}

RtlBig* WINAPI BigAddBB(RtlBig** out, const RtlBig* a, const RtlBig* b) {
  RtlBig* r = newBlock(4);
  ON_RUNTIME_HEAP(mpz_add(Z(r), Z(a), Z(b)));
  return deliver(out, r);
}

RtlBig* WINAPI BigSubBB(RtlBig** out, const RtlBig* a, const RtlBig* b) {
  RtlBig* r = newBlock(4);
  ON_RUNTIME_HEAP(mpz_sub(Z(r), Z(a), Z(b)));
  return deliver(out, r);
}

RtlBig* WINAPI BigMulBB(RtlBig** out, const RtlBig* a, const RtlBig* b) { return deliver(out, rtlBigMul(a, b)); }

RtlBig* WINAPI BigDivBB(RtlBig** out, const RtlBig* a, const RtlBig* b) { return deliver(out, rtlBigDiv(a, b)); }

RtlBig* WINAPI BigModBB(RtlBig** out, const RtlBig* a, const RtlBig* b) {
  checkDivisor(b);
  RtlBig* r = newBlock(4);
  // The remainder takes the sign of a, matching the quotient of BigDivBB: -7 and 2 give -3 and -1,
  // and -3 * 2 - 1 = -7.
  ON_RUNTIME_HEAP(mpz_tdiv_r(Z(r), Z(a), Z(b)));
  return deliver(out, r);
}

int WINAPI BigCompareBB(const RtlBig* a, const RtlBig* b) { return rtlBigCompare(a, b); }

// The H forms go through the magnitude of h, so that -2147483648 needs no negation.
RtlBig* WINAPI BigAddBH(RtlBig** out, const RtlBig* a, int h) {
  RtlBig* r = newBlock(4);
  // Adding a negative h becomes subtracting its magnitude: h = -5 subtracts 5. Zero takes the
  // second branch and subtracts 0.
  if (h > 0) ON_RUNTIME_HEAP(mpz_add_ui(Z(r), Z(a), (unsigned long)h));
  else ON_RUNTIME_HEAP(mpz_sub_ui(Z(r), Z(a), magnitude(h)));
  return deliver(out, r);
}

RtlBig* WINAPI BigSubBH(RtlBig** out, const RtlBig* a, int h) {
  RtlBig* r = newBlock(4);
  if (h > 0) ON_RUNTIME_HEAP(mpz_sub_ui(Z(r), Z(a), (unsigned long)h));
  else ON_RUNTIME_HEAP(mpz_add_ui(Z(r), Z(a), magnitude(h)));
  return deliver(out, r);
}

RtlBig* WINAPI BigMulBH(RtlBig** out, const RtlBig* a, int h) {
  RtlBig* r = newBlock(4);
  // mpz_mul_si takes a signed factor, so the magnitude is not needed here.
  ON_RUNTIME_HEAP(mpz_mul_si(Z(r), Z(a), h));
  return deliver(out, r);
}

RtlBig* WINAPI BigDivBH(RtlBig** out, const RtlBig* a, int h) {
  if (h == 0) divideByZero();
  RtlBig* r = newBlock(4);
  ON_RUNTIME_HEAP(mpz_tdiv_q_ui(Z(r), Z(a), magnitude(h)));
  // The division used the magnitude, so the sign of h is applied now: 7 / -2 gives 3, then -3.
  // Negating in place only changes the header and allocates nothing, so no heap scope is needed.
  if (h < 0) mpz_neg(Z(r), Z(r));
  return deliver(out, r);
}

RtlBig* WINAPI BigModBH(RtlBig** out, const RtlBig* a, int h) {
  if (h == 0) divideByZero();
  RtlBig* r = newBlock(4);
  // The sign of h has no influence on a truncated remainder, which follows a: -7 gives -1 for both
  // 2 and -2.
  ON_RUNTIME_HEAP(mpz_tdiv_r_ui(Z(r), Z(a), magnitude(h)));
  return deliver(out, r);
}

int WINAPI BigCompareBH(const RtlBig* a, int h) { return sign(mpz_cmp_si(Z(a), h)); }

RtlBig* WINAPI BigAddHB(RtlBig** out, int h, const RtlBig* b) { return BigAddBH(out, b, h); }

RtlBig* WINAPI BigSubHB(RtlBig** out, int h, const RtlBig* b) {
  RtlBig* r = BigSubBH(nullptr, b, h);
  // h - b is computed as -(b - h): for 3 - 10, BigSubBH gives 7 and the negation -7.
  ON_RUNTIME_HEAP(mpz_neg(Z(r), Z(r)));
  return deliver(out, r);
}

RtlBig* WINAPI BigMulHB(RtlBig** out, int h, const RtlBig* b) { return BigMulBH(out, b, h); }

RtlBig* WINAPI BigDivHB(RtlBig** out, int h, const RtlBig* b) {
  // Checked here as well as in BigDivBB, so that h is not turned into a heap integer first when b
  // is zero.
  checkDivisor(b);
  return BigDivBB(out, rtlBigFromInt(h), b);
}

RtlBig* WINAPI BigModHB(RtlBig** out, int h, const RtlBig* b) {
  checkDivisor(b);
  return BigModBB(out, rtlBigFromInt(h), b);
}

// GMP compares b with h, so the sign is turned round to give the order of h against b.
int WINAPI BigCompareHB(int h, const RtlBig* b) { return -sign(mpz_cmp_si(Z(b), h)); }

// The R forms compute in double precision on the integer's value as a double.
double WINAPI BigAddBR(const RtlBig* a, double x) { return mpz_get_d(Z(a)) + x; }
double WINAPI BigSubBR(const RtlBig* a, double x) { return mpz_get_d(Z(a)) - x; }
double WINAPI BigMulBR(const RtlBig* a, double x) { return mpz_get_d(Z(a)) * x; }
double WINAPI BigDivBR(const RtlBig* a, double x) { return mpz_get_d(Z(a)) / x; }
double WINAPI BigAddRB(double x, const RtlBig* a) { return x + mpz_get_d(Z(a)); }
double WINAPI BigSubRB(double x, const RtlBig* a) { return x - mpz_get_d(Z(a)); }
double WINAPI BigMulRB(double x, const RtlBig* a) { return x * mpz_get_d(Z(a)); }
// No checkDivisor here: an integer zero becomes 0.0 and the outcome is that of floating-point
// division.
double WINAPI BigDivRB(double x, const RtlBig* a) { return x / mpz_get_d(Z(a)); }

// Exact comparison.  An infinity is above or below every integer without asking GMP; NaN has
// no order and raises the conversion error.
int WINAPI BigCompareBR(const RtlBig* a, double x) {
  if (isnan(x)) rtlRaise(RTL_ERR_PRECISION_LOSS);
  if (isinf(x)) return x > 0 ? -1 : 1;
  // The integer is not converted to a double first, so 2^53 + 1 compares as greater than 2^53
  // although mpz_get_d would make them equal.
  return sign(mpz_cmp_d(Z(a), x));
}

int WINAPI BigCompareRB(double x, const RtlBig* a) {
  if (isnan(x)) rtlRaise(RTL_ERR_PRECISION_LOSS);
  if (isinf(x)) return x > 0 ? 1 : -1;
  return -sign(mpz_cmp_d(Z(a), x));
}

}  // extern "C"
