// Big integers over GMP.  GMP's own memory functions stay as they are (the defaults); only the
// small record behind each handle comes from the process heap.
#include <durel.h>
#include <gmp.h>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

struct BasBignum_ {
  mpz_t z;
};

namespace {

bool failWith(DWORD e) {
  SetLastError(e);
  return false;
}

// The bignum to receive a result: *out when it holds one, else a new one (stored only by
// commit, so that a failing operation leaves *out as it was).
struct Target {
  BasBignum* out;
  BasBignum n;
  explicit Target(BasBignum* o) : out(o), n(o ? *o : NULL) {
    if (out && !n) {
      void* mem = BasAlloc(sizeof(BasBignum_));
      if (mem) {
        n = new (mem) BasBignum_;
        mpz_init(n->z);
      }
    }
  }
  ~Target() {
    if (n && n != *out) {  // never committed
      mpz_clear(n->z);
      BasFree(n);
    }
  }
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;
  bool ok() const { return n != NULL; }
  BOOL commit() {
    *out = n;
    return TRUE;
  }
};

// Common checks: an out parameter, the operands given (operands), a bignum for the result.
bool ready(Target& t, bool operands) {
  if (!t.out || !operands) return failWith(ERROR_INVALID_PARAMETER);
  if (!t.ok()) return failWith(ERROR_NOT_ENOUGH_MEMORY);
  return true;
}

// |b| of a 32-bit signed value, as GMP's unsigned long (32 bits or more).
unsigned long magnitude(LONG b) {
  return b < 0 ? static_cast<unsigned long>(-static_cast<long long>(b)) : static_cast<unsigned long>(b);
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

}  // namespace

extern "C" {

BOOL WINAPI BasBignumInit(void) {
  // The limb size is fixed into the header; a library of another build would corrupt numbers.
  return mp_bits_per_limb == GMP_LIMB_BITS ? TRUE : FALSE;
}

void WINAPI BasBignumFree(BasBignum a) {
  if (!a) return;
  mpz_clear(a->z);
  a->~BasBignum_();
  BasFree(a);
}

BOOL WINAPI BasIntToBignum(LONG value, BasBignum* out) {
  Target t(out);
  if (!ready(t, true)) return FALSE;
  mpz_set_si(t.n->z, value);
  return t.commit();
}

BOOL WINAPI BasDoubleToBignum(double value, BasBignum* out) {
  if (!std::isfinite(value)) return failWith(ERROR_INVALID_DATA);
  Target t(out);
  if (!ready(t, true)) return FALSE;
  mpz_set_d(t.n->z, value);  // truncates toward zero
  return t.commit();
}

BOOL WINAPI BasAsciiStringToBignum(LPCSTR text, DWORD radix, BasBignum* out) {
  if (!text || radix < 2 || radix > 36) return failWith(ERROR_INVALID_PARAMETER);
  const char* p = text;
  while (isBlank(*p)) p++;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  const char* digits = p;
  while (*p && digitValue(*p) < static_cast<int>(radix)) p++;
  const char* digitsEnd = p;
  while (isBlank(*p)) p++;
  if (digits == digitsEnd || *p) return failWith(ERROR_INVALID_DATA);
  Target t(out);
  if (!ready(t, true)) return FALSE;
  std::string s(digits, digitsEnd);
  if (mpz_set_str(t.n->z, s.c_str(), static_cast<int>(radix)) != 0) return failWith(ERROR_INVALID_DATA);
  if (negative) mpz_neg(t.n->z, t.n->z);
  return t.commit();
}

BOOL WINAPI BasBignumAdd(BasBignum* out, BasBignum a, BasBignum b) {
  Target t(out);
  if (!ready(t, a && b)) return FALSE;
  mpz_add(t.n->z, a->z, b->z);
  return t.commit();
}

BOOL WINAPI BasBignumSub(BasBignum* out, BasBignum a, BasBignum b) {
  Target t(out);
  if (!ready(t, a && b)) return FALSE;
  mpz_sub(t.n->z, a->z, b->z);
  return t.commit();
}

BOOL WINAPI BasBignumMul(BasBignum* out, BasBignum a, BasBignum b) {
  Target t(out);
  if (!ready(t, a && b)) return FALSE;
  mpz_mul(t.n->z, a->z, b->z);
  return t.commit();
}

BOOL WINAPI BasBignumDiv(BasBignum* out, BasBignum a, BasBignum b) {
  if (b && mpz_sgn(b->z) == 0) return failWith(ERROR_INVALID_PARAMETER);  // GMP would abort
  Target t(out);
  if (!ready(t, a && b)) return FALSE;
  mpz_tdiv_q(t.n->z, a->z, b->z);
  return t.commit();
}

BOOL WINAPI BasBignumMod(BasBignum* out, BasBignum a, BasBignum b) {
  if (b && mpz_sgn(b->z) == 0) return failWith(ERROR_INVALID_PARAMETER);
  Target t(out);
  if (!ready(t, a && b)) return FALSE;
  mpz_tdiv_r(t.n->z, a->z, b->z);
  return t.commit();
}

BOOL WINAPI BasBignumAddH(BasBignum* out, BasBignum a, LONG b) {
  Target t(out);
  if (!ready(t, a != NULL)) return FALSE;
  if (b < 0)
    mpz_sub_ui(t.n->z, a->z, magnitude(b));
  else
    mpz_add_ui(t.n->z, a->z, magnitude(b));
  return t.commit();
}

BOOL WINAPI BasBignumSubH(BasBignum* out, BasBignum a, LONG b) {
  Target t(out);
  if (!ready(t, a != NULL)) return FALSE;
  if (b < 0)
    mpz_add_ui(t.n->z, a->z, magnitude(b));
  else
    mpz_sub_ui(t.n->z, a->z, magnitude(b));
  return t.commit();
}

BOOL WINAPI BasBignumMulH(BasBignum* out, BasBignum a, LONG b) {
  Target t(out);
  if (!ready(t, a != NULL)) return FALSE;
  mpz_mul_si(t.n->z, a->z, b);
  return t.commit();
}

BOOL WINAPI BasBignumDivH(BasBignum* out, BasBignum a, LONG b) {
  if (b == 0) return failWith(ERROR_INVALID_PARAMETER);
  Target t(out);
  if (!ready(t, a != NULL)) return FALSE;
  mpz_tdiv_q_ui(t.n->z, a->z, magnitude(b));
  if (b < 0) mpz_neg(t.n->z, t.n->z);
  return t.commit();
}

BOOL WINAPI BasBignumModH(BasBignum* out, BasBignum a, LONG b) {
  if (b == 0) return failWith(ERROR_INVALID_PARAMETER);
  Target t(out);
  if (!ready(t, a != NULL)) return FALSE;
  mpz_tdiv_r_ui(t.n->z, a->z, magnitude(b));  // the sign of a, whatever the sign of b
  return t.commit();
}

int WINAPI BasBignumCompare(BasBignum a, BasBignum b) {
  if (!a || !b) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int c = mpz_cmp(a->z, b->z);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

BOOL WINAPI BasBignumSame(BasBignum a, BasBignum b) {
  if (!a || !b) return failWith(ERROR_INVALID_PARAMETER);
  return mpz_cmp(a->z, b->z) == 0;
}

BOOL WINAPI BasBignumToInt(BasBignum a, LONG* out) {
  if (!a || !out) return failWith(ERROR_INVALID_PARAMETER);
  // GMP's long is 32 bits on 32-bit Windows and Linux, as LONG is.
  if (!mpz_fits_slong_p(a->z)) return failWith(ERROR_INVALID_DATA);
  *out = static_cast<LONG>(mpz_get_si(a->z));
  return TRUE;
}

BOOL WINAPI BasBignumToDouble(BasBignum a, double* out) {
  if (!a || !out) return failWith(ERROR_INVALID_PARAMETER);
  size_t bits = mpz_sizeinbase(a->z, 2);
  if (mpz_sgn(a->z) == 0 || bits <= 53) {
    *out = mpz_get_d(a->z);  // exact
    return TRUE;
  }
  // Keep 54 bits: 53 for the significand and one to round with; the bits below it are sticky.
  mpz_t m;
  mpz_init(m);
  mpz_abs(m, a->z);
  size_t drop = bits - 54;
  bool sticky = mpz_scan1(m, 0) < drop;
  mpz_tdiv_q_2exp(m, m, drop);
  bool roundBit = mpz_odd_p(m);
  bool exact = !sticky && !roundBit;
  mpz_tdiv_q_2exp(m, m, 1);
  if (roundBit && (sticky || mpz_odd_p(m))) mpz_add_ui(m, m, 1);  // to nearest, ties to even
  int shift = drop + 1 > 4096 ? 4096 : static_cast<int>(drop + 1);  // far beyond: infinity
  double d = std::ldexp(mpz_get_d(m), shift);
  mpz_clear(m);
  *out = mpz_sgn(a->z) < 0 ? -d : d;
  if (!exact || std::isinf(d)) return failWith(ERROR_INVALID_DATA);
  return TRUE;
}

LPSTR WINAPI BasBignumToAsciiString(BasBignum a) {
  if (!a) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return NULL;
  }
  size_t room = mpz_sizeinbase(a->z, 10) + 2;  // may be one more than needed; sign and zero byte
  char* text = static_cast<char*>(BasAlloc(static_cast<DWORD>(room)));
  if (text) mpz_get_str(text, 10, a->z);
  return text;
}

}  // extern "C"

extern "C" LPCSTR WINAPI BasGetGMPVersionA(void) { return gmp_version; }
