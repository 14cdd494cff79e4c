// Constant terms of declarations: integers, big integers, reals, strings, named constants,
// negation and the arithmetic operators, folded at compile time, then converted to the kind the
// declaration asks for (I, L32, L, R or a string) with the checks of numeric constants.
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "analyser.h"
#include "veskint.h"

namespace {

// The order of the values carries meaning: operation takes the larger of two kinds as the kind of
// the result, and KindI to KindR is its range test for numbers. KindS must therefore stay above
// KindR, and None below KindI.
enum Kind { None, KindI, KindL32, KindL, KindR, KindS };

// Copying a Value copies the pointer in big and not the integer behind it, so exactly one of the
// copies may release it. The text in s is borrowed and never released here.
struct Value {
  int kind;
  LONG i;         // I, L32
  double r;       // R
  BasBignum big;  // L (owned)
  const char* s;  // S
};

// Bounds both the hexadecimal text of fromLimbs, at eight digits a limb plus sign and terminator,
// and the limb buffer of veskConstL.
const int kMostLimbs = 1024;

// Clearing the pointer makes a second release of the same Value harmless; other copies of it still
// hold the old pointer.
void release(Value& v) {
  if (v.big) BasBignumFree(v.big);
  v.big = nullptr;
}

// A big integer from limbs (through hexadecimal text).
BasBignum fromLimbs(LONG signedSize, const DWORD* limbs) {
  // The sign of the size is the sign of the number, and its magnitude counts 32-bit limbs, least
  // significant first. Size -1 with limb 0x1F becomes the text "-0000001F", which is -31.
  LONG n = signedSize < 0 ? -signedSize : signedSize;
  if (n > kMostLimbs) n = kMostLimbs;
  static char text[kMostLimbs * 8 + 4];
  char* p = text;
  if (signedSize < 0) *p++ = '-';
  if (n == 0) *p++ = '0';
  static const char kHex[] = "0123456789ABCDEF";
  for (LONG i = n - 1; i >= 0; i--)
    for (int sh = 28; sh >= 0; sh -= 4) *p++ = kHex[(limbs[i] >> sh) & 15];
  *p = 0;
  BasBignum b = nullptr;
  BasAsciiStringToBignum(text, 16, &b);
  return b;
}

// Limbs of a big integer (through its decimal text); the signed size is returned.
LONG toLimbs(BasBignum b, DWORD* limbs) {
  LPSTR text = BasBignumToAsciiString(b);
  if (!text) return 0;
  const char* p = text;
  bool negative = *p == '-';
  if (negative) p++;
  LONG n = 0;
  // Each digit multiplies the limbs so far by ten and adds itself, with the carry moving upward.
  // For 4294967296, nine digits give 429496729 in one limb; the final 6 leaves 0 there and carries
  // 1 into a new second limb. A zero adds no limb, so its size is 0.
  for (; *p >= '0' && *p <= '9'; p++) {
    unsigned long long carry = (unsigned)(*p - '0');
    for (LONG i = 0; i < n; i++) {
      unsigned long long v = (unsigned long long)limbs[i] * 10 + carry;
      limbs[i] = (DWORD)v;
      carry = v >> 32;
    }
    if (carry && n < kMostLimbs) limbs[n++] = (DWORD)carry;
  }
  BasFree(text);
  while (n > 0 && limbs[n - 1] == 0) n--;
  return negative ? -n : n;
}

BasBignum bigOfInt(LONG v) {
  BasBignum b = nullptr;
  BasIntToBignum(v, &b);
  return b;
}

// The record keeps the signed size in word 1 and its limbs from word 3 on, the layout
// veskCompareBigRecords reads too.
BasBignum bigOfRecord(const void* record) {
  const DWORD* r = (const DWORD*)record;
  return fromLimbs((LONG)r[1], r + 3);
}

const char* nameOf(const SyntNode* n) { return SyntNodeText(n); }

bool eval(const SyntNode* n, Value& out);

// Widens a to kind (I < L32 < L < R); false after an error.
bool widen(Value& a, int kind, const SyntNode* at) {
  if (a.kind == kind) return true;
  if (kind == KindL32 && a.kind == KindI) {
    a.kind = KindL32;
    return true;
  }
  if (kind == KindL && (a.kind == KindI || a.kind == KindL32)) {
    a.big = bigOfInt(a.i);
    a.kind = KindL;
    return true;
  }
  if (kind == KindR && (a.kind == KindI || a.kind == KindL32)) {
    a.r = (double)a.i;
    a.kind = KindR;
    return true;
  }
  if (kind == KindR && a.kind == KindL) {
    double d;
    if (!BasBignumToDouble(a.big, &d)) veskError(472, at, "Precision loss converting to R");
    release(a);
    a.r = d;
    a.kind = KindR;
    return true;
  }
  // Narrowing, and anything from or to a string, ends here without a message, so the caller has to
  // report it.
  return false;
}

// 32-bit result of a 64-bit computation; false (436) when it does not fit.
bool fits(long long v, int kind, const SyntNode* at, LONG* out) {
  if (v < INT_MIN || v > INT_MAX) {
    veskError(436, at, kind == KindL32 ? "numerical value exceeds L32 range" : "numerical value exceeds I (32 bit) range");
    *out = 0;
    return false;
  }
  *out = (LONG)v;
  return true;
}

// A null node counts as no operator, which also ends the descent in binary.
bool isOperator(const SyntNode* n) {
  return n && (n->kind == SYNT_PLUS || n->kind == SYNT_MINUS || n->kind == SYNT_STAR || n->kind == SYNT_SLASH ||
               n->kind == SYNT_MOD);
}

bool operation(const SyntNode* n, Value a, Value b, Value& out);

// A chain of operators (the parser builds sums and products to the left, one node per operator),
// folded from its innermost left operand up in a loop.
bool binary(const SyntNode* n, Value& out) {
  // The stack is shared by nested calls: a right operand that is itself a chain goes through eval
  // back into binary. Each call works only above its own base and cuts the stack back to it on
  // failure, leaving the outer operators in place.
  static std::vector<const SyntNode*> chain;  // the operators of the chains being folded
  size_t base = chain.size();
  const SyntNode* at = n;
  for (; isOperator(at); at = SyntNodeField(at, 0)) chain.push_back(at);
  Value a = {};
  if (!eval(at, a)) {
    chain.resize(base);
    return false;
  }
  // The innermost operator was pushed last and is popped first. For 10 - 3 - 2 the descent stops
  // at 10, then 10 - 3 gives 7 and 7 - 2 gives 5.
  while (chain.size() > base) {
    const SyntNode* op = chain.back();
    chain.pop_back();
    Value b = {};
    if (!eval(SyntNodeField(op, 1), b)) {
      // A failed eval leaves no big integer in b, so only the left operand needs releasing.
      release(a);
      chain.resize(base);
      return false;
    }
    // The operands go by value, so the result can be written over a while operation reads its own
    // copy. On failure it has already released both, and a must not be released again.
    if (!operation(op, a, b, a)) {
      chain.resize(base);
      return false;
    }
  }
  out = a;
  return true;
}

// The operator n of the values a and b, which it releases.
bool operation(const SyntNode* n, Value a, Value b, Value& out) {
  int op = n->kind;
  int ka = a.kind, kb = b.kind;
  // One string operand is enough to choose joining, so 1 + "x" is reported at the 1. Strings under
  // other operators fail the numeric test below.
  if (op == SYNT_PLUS && (ka == KindS || kb == KindS)) {
    // Two string constants join into one; each other operand is no string constant.
    release(a);
    release(b);
    if (ka != KindS) veskError(474, SyntNodeField(n, 0), "string identifier expected");
    if (kb != KindS) veskError(474, SyntNodeField(n, 1), "string identifier expected");
    if (ka != KindS || kb != KindS) return false;
    out = Value{KindS, 0, 0, nullptr, veskJoinStrings(a.s, b.s)};
    return true;
  }
  bool numeric = ka >= KindI && ka <= KindR && kb >= KindI && kb <= KindR;
  if (!numeric || (ka == KindL32 && kb == KindR) || (ka == KindR && kb == KindL32)) {
    release(a);
    release(b);
    veskError(421, n, "unsupported type for arithmetic operations");
    return false;
  }
  // This has to come before widening, which would hide whether one operand was L and so which
  // message applies. It also leaves division as the only case for the default of the R switch.
  if (op == SYNT_MOD && (ka == KindR || kb == KindR)) {
    bool withL = ka == KindL || kb == KindL;
    release(a);
    release(b);
    veskError(421, n, withL ? "unsupported operation" : "\"mod\" operation not supported");
    return false;
  }
  int kind = ka > kb ? ka : kb;
  widen(a, kind, n);
  widen(b, kind, n);
  out = Value{kind, 0, 0, nullptr, nullptr};
  // For L, out.i serves as scratch space; a value too large for an int fails the conversion and so
  // counts as nonzero.
  bool zero = (kind == KindR && b.r == 0.0) || ((kind == KindI || kind == KindL32) && b.i == 0) ||
              (kind == KindL && BasBignumToInt(b.big, &out.i) && out.i == 0);
  if ((op == SYNT_SLASH || op == SYNT_MOD) && zero) {
    release(a);
    release(b);
    veskError(455, n, "divide by zero");
    return false;
  }
  bool ok = true;
  switch (kind) {
    case KindI:
    case KindL32: {
      // Division truncates toward zero as in C++: -7 / 2 is -3 and -7 mod 2 is -1.
      long long x = a.i, y = b.i, v = 0;
      switch (op) {
        case SYNT_PLUS: v = x + y; break;
        case SYNT_MINUS: v = x - y; break;
        case SYNT_STAR: v = x * y; break;
        case SYNT_SLASH: v = x / y; break;
        default: v = x % y; break;
      }
      ok = fits(v, kind, n, &out.i);
      break;
    }
    case KindR:
      switch (op) {
        case SYNT_PLUS: out.r = a.r + b.r; break;
        case SYNT_MINUS: out.r = a.r - b.r; break;
        case SYNT_STAR: out.r = a.r * b.r; break;
        default: out.r = a.r / b.r; break;
      }
      break;
    default: {
      BasBignum r = nullptr;
      switch (op) {
        case SYNT_PLUS: ok = BasBignumAdd(&r, a.big, b.big) != 0; break;
        case SYNT_MINUS: ok = BasBignumSub(&r, a.big, b.big) != 0; break;
        case SYNT_STAR: ok = BasBignumMul(&r, a.big, b.big) != 0; break;
        case SYNT_SLASH: ok = BasBignumDiv(&r, a.big, b.big) != 0; break;
        default: ok = BasBignumMod(&r, a.big, b.big) != 0; break;
      }
      out.big = r;
      break;
    }
  }
  release(a);
  release(b);
  // A failed big integer operation returns false without a message; the veskConst functions notice
  // this through the error count.
  return ok;
}

bool eval(const SyntNode* n, Value& out) {
  // The veskConst functions pass an uninitialised Value, so it is reset before any exit. Even
  // after a failure, release then finds a null pointer.
  out = Value{None, 0, 0, nullptr, nullptr};
  if (!n) return false;
  switch (n->kind) {
    case SYNT_INTEGER:
      out.kind = KindI;
      out.i = SyntNodeWord(n, 0);
      return true;
    case SYNT_BIGINT: {
      const SyntBigNode* b = (const SyntBigNode*)n;
      out.kind = KindL;
      out.big = fromLimbs(b->signedSize, b->limb);
      return out.big != nullptr;
    }
    case SYNT_REAL:
      out.kind = KindR;
      out.r = SyntNodeReal(n);
      return true;
    case SYNT_STRING:
      out.kind = KindS;
      out.s = SyntNodeText(n);
      return true;
    case SYNT_NAME: {
      VeskSymbNode* s = veskLookup(n);
      if (!s) {
        veskError(415, n, veskFormat("undefined symbol \"%s\"", nameOf(n)));
        return false;
      }
      BYTE* payload = veskPayload(s);
      switch (s->kind) {
        case VeskSymbIntConst:
          out.kind = KindI;
          out.i = (LONG)s->value;
          return true;
        case VeskSymbL32Const:
          out.kind = KindL32;
          std::memcpy(&out.i, payload, 4);
          return true;
        case VeskSymbRealConst:
          out.kind = KindR;
          std::memcpy(&out.r, payload, 8);
          return true;
        case VeskSymbTypedConst: {
          // The payload holds two 4-byte pointers, first the type descriptor and then the value,
          // so this relies on a 32-bit target.
          const RtlTypeDesc* t;
          const void* value;
          std::memcpy(&t, payload, 4);
          std::memcpy(&value, payload + 4, 4);
          if (t && value && t->kind == RtlKindS) {
            out.kind = KindS;
            out.s = (const char*)value;
            return true;
          }
          if (t && value && t->kind == RtlKindL) {
            out.kind = KindL;
            // The record is turned into a new big integer that out owns, whereas a string constant
            // is only pointed to.
            out.big = bigOfRecord(value);
            return true;
          }
          break;
        }
        default: break;
      }
      veskError(429, n, veskFormat("\"%s\" : not a constant identifier", nameOf(n)));
      return false;
    }
    case SYNT_NEGATE: {
      if (!eval(SyntNodeField(n, 0), out)) return false;
      switch (out.kind) {
        case KindI:
        // Negating in 64 bits keeps -2147483648 defined; its negation is then refused by fits.
        case KindL32: return fits(-(long long)out.i, out.kind, n, &out.i);
        case KindR: out.r = -out.r; return true;
        case KindL: {
          BasBignum r = nullptr;
          // The product is a separate big integer, so the old one is released only after it has
          // been used.
          BasBignumMulH(&r, out.big, -1);
          release(out);
          out.big = r;
          return true;
        }
        default:
          veskError(421, n, "unsupported type for arithmetic operations");
          return false;
      }
    }
    case SYNT_PLUS:
    case SYNT_MINUS:
    case SYNT_STAR:
    case SYNT_SLASH:
    case SYNT_MOD: return binary(n, out);
    default:
      // A variable, a call, a cast, a list...: nothing a declaration can compute.
      veskError(473, n, "constant term expression expected");
      return false;
  }
}

// Narrows or widens a numeric constant to I or L32 (kind); false after an error.
bool toInt(Value& v, int kind, const SyntNode* n, LONG* out) {
  const char* name = kind == KindI ? "I" : "L32";
  *out = 0;
  switch (v.kind) {
    case KindI:
    case KindL32: *out = v.i; return true;
    case KindL: {
      bool ok = BasBignumToInt(v.big, out) != 0;
      release(v);
      if (!ok) {
        *out = 0;
        veskError(436, n, kind == KindI ? "numerical value exceeds I (32 bit) range" : "numerical value exceeds L32 range");
      }
      return ok;
    }
    case KindR: {
      // Written as a negated range test so that NaN, which fails both comparisons, is refused as
      // well. It must precede the cast, which is undefined for values outside the range.
      if (!(v.r >= -2147483648.0 && v.r <= 2147483647.0)) {
        veskError(436, n, "numerical value exceeds i32 range");
        return false;
      }
      double t = std::trunc(v.r);
      *out = (LONG)t;
      // Only whole reals convert: 3.0 gives 3, while 3.5 reports 432 and returns false.
      if (t != v.r) {
        veskError(432, n, veskFormat("conversion R->%s not possible", name));
        return false;
      }
      return true;
    }
    default: break;
  }
  release(v);
  veskError(429, n, veskFormat("%s constant expected", name));
  return false;
}

}  // namespace

int veskConstI(const SyntNode* node, LONG* out) {
  Value v;
  *out = 0;
  // Some failures of eval report nothing, such as a null node. Comparing the count before and
  // after adds a general message only then, so one mistake is not reported twice.
  LONG noted = sy.errorCount;
  if (!eval(node, v)) {
    if (sy.errorCount == noted) veskError(429, node, "I constant expected");
    return 0;
  }
  return toInt(v, KindI, node, out) ? 1 : 0;
}

int veskConstL32(const SyntNode* node, LONG* out) {
  Value v;
  *out = 0;
  LONG noted = sy.errorCount;
  if (!eval(node, v)) {
    if (sy.errorCount == noted) veskError(429, node, "L32 constant expected");
    return 0;
  }
  return toInt(v, KindL32, node, out) ? 1 : 0;
}

int veskConstR(const SyntNode* node, double* out) {
  Value v;
  *out = 0.0;
  LONG noted = sy.errorCount;
  if (!eval(node, v)) {
    if (sy.errorCount == noted) veskError(429, node, "R constant expected");
    return 0;
  }
  // I, L32 and L constants are all accepted and widened, so the integer 2 yields 2.0.
  if (v.kind == KindS || !widen(v, KindR, node)) {
    veskError(429, node, "R constant expected");
    return 0;
  }
  *out = v.r;
  return 1;
}

const void* veskConstL(const SyntNode* node) {
  static DWORD limbs[kMostLimbs];
  Value v;
  LONG noted = sy.errorCount;
  if (!eval(node, v) || v.kind == KindS) {
    if (sy.errorCount == noted) veskError(429, node, "L constant expected");
    return veskPoolBig(0, limbs);
  }
  if (v.kind == KindR) {
    BasBignum b = nullptr;
    if (!BasDoubleToBignum(v.r, &b)) {
      veskError(432, node, "conversion R->L not possible");
      return veskPoolBig(0, limbs);
    }
    v.big = b;
    v.kind = KindL;
  }
  widen(v, KindL, node);
  // The static buffer is refilled by each call, so its limbs hold only until the next one.
  LONG size = toLimbs(v.big, limbs);
  release(v);
  return veskPoolBig(size, limbs);
}

const char* veskConstString(const SyntNode* node) {
  Value v;
  LONG noted = sy.errorCount;
  if (!eval(node, v) || v.kind != KindS) {
    // A constant of the wrong kind may be an L that owns a big integer.
    release(v);
    if (sy.errorCount == noted) veskError(429, node, "string constant expected");
    return veskPoolString("");
  }
  return veskPoolString(v.s);
}

const char* veskJoinStrings(const char* a, const char* b) {
  DWORD na = (DWORD)std::strlen(a), nb = (DWORD)std::strlen(b);
  char* joined = (char*)veskAllocHeap(na + nb + 1);
  std::memcpy(joined, a, na);
  // The extra byte copies the terminator of b, so "ab" and "cd" take five bytes. The result comes
  // from veskAllocHeap and is not freed here.
  std::memcpy(joined + na, b, nb + 1);
  return joined;
}

int veskCompareBigRecords(const void* a, const void* b) {
  const DWORD* x = (const DWORD*)a;
  const DWORD* y = (const DWORD*)b;
  // The local sy hides the global sy whose errorCount the functions above read.
  LONG sx = (LONG)x[1], sy = (LONG)y[1];
  // With different signs, or a zero on either side, the signs alone decide.
  if ((sx < 0) != (sy < 0) || sx == 0 || sy == 0) {
    int gx = sx < 0 ? -1 : sx > 0, gy = sy < 0 ? -1 : sy > 0;
    return gx < gy ? -1 : gx > gy ? 1 : 0;
  }
  int sign = sx < 0 ? -1 : 1;
  LONG nx = sx < 0 ? -sx : sx, ny = sy < 0 ? -sy : sy;
  // More limbs means a larger magnitude only if the top limb is nonzero, which toLimbs ensures by
  // stripping leading zeros. For two negatives the result turns round.
  if (nx != ny) return nx < ny ? -sign : sign;
  // The most significant differing limb decides. For -5 and -3, 5 is not below 3, so sign is
  // returned, which is -1.
  for (LONG i = nx - 1; i >= 0; i--)
    if (x[3 + i] != y[3 + i]) return x[3 + i] < y[3 + i] ? -sign : sign;
  return 0;
}
