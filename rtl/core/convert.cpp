// Structural conversion between compatible types (cnvtype).  The source value is walked by its
// descriptor into a flat stream of tokens, which a consumer then reads to build the destination
// value by the destination descriptor: the conversion succeeds when the consumer has built a
// whole value and the stream has nothing left.
//
// The producer runs to its end first.  A source kind it cannot walk becomes a poison token at
// that place, which raises the type-check error only if the consumer gets that far, just as a
// producer running one token ahead of the consumer would; the sequence count is stored with every
// token, as the count the producer had set when it made that token.
#include <cstring>
#include <vector>

#include "bigint.h"
#include "compound.h"
#include "generic.h"
#include "heap.h"
#include "rtl_errors.h"

namespace {

// Flattens a value into tokens and rebuilds it under another type, so that types with different
// layouts but the same token shape convert into each other. cnvtype resets the shared stream and
// count, lets produce recurse through the source, then sets the read position at to the start and
// lets consumeInto recurse through the destination. The consumer looks at a token with current or
// takeInt and moves on with consume as a separate step. A mismatch travels up as false and becomes
// the result 0, while a poison token or an unknown destination kind raises an error.
enum TokenKind { kInt = 0, kL32 = 1, kBig = 3, kReal = 4, kItem = 6, kPoison = 253, kEnd = 254 };

// Which value field counts depends on kind: i for kInt and kL32, big for kBig, d for kReal. The
// big pointer is borrowed from the source value.
struct Token {
  int kind;
  int count;  // the sequence count when the token was made
  int i;
  const RtlBig* big;
  double d;
};

inline unsigned kindOf(const void* t) { return rtlTypeKindOf(t); }
inline DWORD A(const void* p) { return (DWORD)(ULONG_PTR)p; }
template <typename T> inline T* P(DWORD w) { return (T*)(ULONG_PTR)w; }
inline DWORD wordAt(const void* p) {
  DWORD w;
  std::memcpy(&w, p, 4);
  return w;
}

// One conversion at a time: the stream is reused.
std::vector<Token> stream;
// Nested values overwrite this while they are produced, so only the first token of a sequence is
// sure to carry that sequence's own length. The one-field list [5, 7] gives item(2), 5(1),
// item(1), 7(1), 0(1), with the stored count in brackets.
int count = 0;

void emit(int kind, int i = 0, const RtlBig* big = nullptr, double d = 0) {
  stream.push_back(Token{kind, count, i, big, d});
}

int listLength(const RtlListCell* c) {
  int n = 0;
  for (; c; c = c->next) n++;
  return n;
}

bool produce(const void* type, const void* slot);

// The fields of a run, each but the last preceded by an item mark.
bool produceFields(const RtlFieldListHead* f, const BYTE* v, bool setCount) {
  // False keeps the count the caller has just worked out, which the universal union needs for its
  // chain length.
  if (setCount) count = f->count;
  for (int i = 0; i < f->count; i++) {
    if (i + 1 < f->count) emit(kItem);
    if (!produce(rtlFieldType(rtlFieldAt(f, i)), v + rtlFieldOffset(f, i))) return false;
  }
  return true;
}

// false: a kind the producer cannot walk (the poison token is in the stream).
bool produce(const void* type, const void* slot) {
  DWORD v = wordAt(slot);
  switch (kindOf(type)) {
    case RtlKindI: emit(kInt, (int)v); return true;
    case RtlKindL32: emit(kL32, (int)v); return true;
    case RtlKindL: emit(kBig, 0, P<const RtlBig>(v)); return true;
    case RtlKindR: {
      double d;
      std::memcpy(&d, slot, 8);
      emit(kReal, 0, nullptr, d);
      return true;
    }
    case RtlKindS: {
      const unsigned char* s = P<const unsigned char>(v);
      // The string "ab" becomes item, 97, item, 98, 0, each token with count 2. Bytes are read
      // unsigned, so they give 1 to 255 and the closing 0 cannot be mistaken for a character.
      count = (int)std::strlen((const char*)s);
      for (; *s; s++) {
        emit(kItem);
        emit(kInt, *s);
      }
      emit(kInt, 0);
      return true;
    }
    case RtlKindTuple: return produceFields(rtlTypeFields(type), P<const BYTE>(v), true);
    case RtlKindArray:
    case RtlKindInjArray: {
      const RtlArrayValue* a = P<const RtlArrayValue>(v);
      const void* et = rtlArrayElemType(type);
      // Must be set before the first item mark, because producing an element may change it. An
      // empty array leaves just the closing 0, with count 0.
      count = a->count;
      for (int i = 0; i < a->count; i++) {
        emit(kItem);
        if (!produce(et, (const BYTE*)(a + 1) + i * rtlValueWidth(et))) return false;
      }
      emit(kInt, 0);
      return true;
    }
    case RtlKindList:
    case RtlKindRelation: {
      const RtlListCell* c = P<const RtlListCell>(v);
      const RtlFieldListHead* f = rtlTypeFields(type);
      // Taken before the walk, so the first item mark carries the list's length; produceFields
      // then replaces it with the field count of a cell.
      count = listLength(c);
      for (; c; c = c->next) {
        emit(kItem);
        if (!produceFields(f, (const BYTE*)(c + 1), true)) return false;
      }
      emit(kInt, 0);
      return true;
    }
    case RtlKindUnion: {
      const RtlUnionValue* u = P<const RtlUnionValue>(v);
      int i = u->alternative;
      // An alternative outside the type's range leaves the switch and ends in the poison token.
      if (i < 0 || i >= rtlUnionCount(type)) break;
      const RtlFieldListHead* p = rtlUnionAlternativeAt(type, i)->payload;
      if (rtlTypeFlagsOf(type) & RtlTypeUniversal) {
        if (i != 0) {  // the pair cells reached through the tails of P values
          int n = 0;
          // Three pairs linked through field 1 give n = 3, so the first token of the chain carries
          // the length an array or string destination reads. Each tail is counted again when it is
          // produced in turn.
          for (const RtlUnionValue* w = u; w->alternative == 2; n++) {
            const RtlFieldListHead* pp = rtlUnionAlternativeAt(type, 2)->payload;
            w = P<const RtlUnionValue>(wordAt((const BYTE*)(w + 1) + rtlFieldOffset(pp, 1)));
          }
          count = n;
        }
        return p ? produceFields(p, (const BYTE*)(u + 1), false) : true;
      }
      if (!p) {
        // A plain alternative is its bare number, while one with a payload is an item mark, the
        // number and then the fields. The consumer tells the two forms apart by that mark.
        emit(kInt, i);
        return true;
      }
      emit(kItem);
      emit(kInt, i);
      return produceFields(p, (const BYTE*)(u + 1), true);
    }
    default: break;
  }
  emit(kPoison);
  return false;
}

// ---- the consumer ------------------------------------------------------------------------------

size_t at = 0;

// The reference stays valid while the destination is built, since the stream no longer grows then.
// It keeps naming the old token after consume, so callers may go on reading its kind and count.
const Token& current() {
  const Token& t = stream[at];
  if (t.kind == kPoison) rtlRaise(RTL_ERR_TYPE_CHECK);
  return t;
}
inline void consume() {
  // The position stops at the last token, which is kEnd or the poison token, so current always has
  // an element to read.
  if (at + 1 < stream.size()) at++;
}

// The current token as a 32-bit integer.
bool takeInt(int* out) {
  const Token& t = current();
  switch (t.kind) {
    case kInt:
    case kL32: *out = t.i; return true;
    case kBig: return rtlBigToInt32(t.big, out) != 0;
    case kReal:
      // The range test comes first because casting an out-of-range double to an integer is
      // undefined; it also rejects NaN. 3.0 gives 3, while 2.5 fails the second test.
      if (!(t.d >= -2147483648.0 && t.d <= 2147483647.0) || t.d != (double)(long long)t.d) return false;
      *out = (int)t.d;
      return true;
    default: return false;
  }
}

// Reals are left out even when whole, so a real is not taken as a character code by the string
// case.
bool isIntegerToken(const Token& t) {
  int v;
  return t.kind == kInt || t.kind == kL32 || (t.kind == kBig && rtlBigToInt32(t.big, &v));
}

bool requireItem() {
  if (current().kind != kItem) return false;
  consume();
  return true;
}

bool consumeInto(const void* type, BYTE* slot);

bool consumeFields(const RtlFieldListHead* f, BYTE* v) {
  for (int i = 0; i < f->count; i++) {
    if (i + 1 < f->count && !requireItem()) return false;
    if (!consumeInto(rtlFieldType(rtlFieldAt(f, i)), v + rtlFieldOffset(f, i))) return false;
  }
  return true;
}

// Checks for the 0 that closes strings, arrays and lists and steps over it; anything else means
// the source has more or other content than expected.
bool endOfSequence() {
  int v;
  if (!takeInt(&v) || v != 0) return false;
  consume();
  return true;
}

// The payload is left unfilled, so the caller must consume its fields next.
RtlUnionValue* newUnion(const void* type, int alternative) {
  const RtlFieldListHead* p = rtlUnionAlternativeAt(type, alternative)->payload;
  RtlUnionValue* u = (RtlUnionValue*)(ULONG_PTR)rtlHeapAlloc(4 + (p ? p->size : 0));
  u->alternative = alternative;
  return u;
}

bool consumeInto(const void* type, BYTE* slot) {
  const Token& t = current();
  switch (kindOf(type)) {
    case RtlKindI:
    case RtlKindL32: {
      int v;
      if (!takeInt(&v)) return false;
      const RtlTypeDescI* r = (const RtlTypeDescI*)type;  // low and high at the same places for L32
      // Both bounds are inclusive, and the slot is written only after the check.
      if (v < r->low || v > r->high) return false;
      std::memcpy(slot, &v, 4);
      consume();
      return true;
    }
    case RtlKindL: {
      const RtlBig* b = nullptr;
      if (t.kind == kInt || t.kind == kL32) {
        b = rtlBigFromInt(t.i);
      } else if (t.kind == kBig) {
        // The destination shares the source's big integer instead of copying it.
        b = t.big;
      } else if (t.kind == kReal) {
        RtlBig* r = nullptr;
        if (!rtlBigFromDouble(&r, t.d)) return false;
        b = r;
      } else {
        return false;
      }
      const RtlTypeDescL* r = (const RtlTypeDescL*)type;
      // A null bound leaves that side of the range open.
      if (r->low && rtlBigCompare(b, (const RtlBig*)r->low) < 0) return false;
      if (r->high && rtlBigCompare(b, (const RtlBig*)r->high) > 0) return false;
      DWORD w = A(b);
      std::memcpy(slot, &w, 4);
      consume();
      return true;
    }
    case RtlKindR: {
      double d;
      if (t.kind == kInt || t.kind == kL32) d = t.i;
      else if (t.kind == kReal) d = t.d;
      else if (t.kind != kBig || !rtlBigToDoubleExact(t.big, &d)) return false;
      std::memcpy(slot, &d, 8);
      consume();
      return true;
    }
    case RtlKindS: {
      char* s;
      if (isIntegerToken(t)) {
        int v;
        takeInt(&v);
        if (v < 1 || v > 255) return false;
        s = (char*)(ULONG_PTR)rtlHeapAlloc(2);
        s[0] = (char)v;
        s[1] = 0;
        consume();
      } else {
        // Read from the first token, because later tokens may carry the count of a nested value.
        // The buffer is sized from it, and the loop then demands exactly that many items.
        int n = t.count;
        s = (char*)(ULONG_PTR)rtlHeapAlloc((DWORD)n + 1);
        for (int i = 0; i < n; i++) {
          if (!requireItem()) return false;
          int v;
          if (!takeInt(&v) || v < 1 || v > 255) return false;
          s[i] = (char)v;
          consume();
        }
        if (!endOfSequence()) return false;
        s[n] = 0;
      }
      DWORD w = A(s);
      std::memcpy(slot, &w, 4);
      return true;
    }
    case RtlKindTuple: {
      DWORD v;
      cinitv(type, &v);
      // The slot points at the new tuple before its fields are filled; if one of them fails,
      // cnvtype drops the result.
      std::memcpy(slot, &v, 4);
      return consumeFields(rtlTypeFields(type), P<BYTE>(v));
    }
    case RtlKindArray:
    case RtlKindInjArray: {
      int n = t.count;
      int length = ((const RtlTypeDescArray*)type)->length;
      // A length of -1 accepts any count; a fixed length must match the source's exactly.
      if (length != -1 && length != n) return false;
      DWORD v;
      ainitv(type, n, &v);
      std::memcpy(slot, &v, 4);
      const void* et = rtlArrayElemType(type);
      for (int i = 0; i < n; i++) {
        if (!requireItem()) return false;
        if (!consumeInto(et, P<BYTE>(v) + 4 + i * rtlValueWidth(et))) return false;
      }
      if (!endOfSequence()) return false;
      // This test needs the whole array, so it runs after the last element and the closing 0.
      return kindOf(type) != RtlKindInjArray || atestinject(type, P<const RtlArrayValue>(v));
    }
    case RtlKindList:
    case RtlKindRelation: {
      const RtlFieldListHead* f = rtlTypeFields(type);
      // link is the place for the next cell's address: first the slot itself, then the next field
      // of the last cell. Hence an empty list ends as a null slot.
      BYTE* link = slot;
      while (current().kind == kItem) {
        consume();
        RtlListCell* c = (RtlListCell*)(ULONG_PTR)rtlHeapAlloc(4 + f->size);
        c->next = nullptr;
        DWORD w = A(c);
        std::memcpy(link, &w, 4);
        if (!consumeFields(f, (BYTE*)(c + 1))) return false;
        link = (BYTE*)&c->next;
      }
      if (!endOfSequence()) return false;
      std::memset(link, 0, 4);
      return true;
    }
    case RtlKindUnion: {
      int alternative;
      bool payload;
      if (rtlTypeFlagsOf(type) & RtlTypeUniversal) {
        // Nothing is consumed here: the item mark is the one consumeFields expects between the
        // pair's head and tail, and a number is read again as the payload of alternative 0.
        if (t.kind == kItem) alternative = 2;
        else if (t.kind == kInt || t.kind == kL32 || t.kind == kBig || t.kind == kReal) alternative = 0;
        else return false;
        RtlUnionValue* u = newUnion(type, alternative);
        DWORD w = A(u);
        std::memcpy(slot, &w, 4);
        return consumeFields(rtlUnionAlternativeAt(type, alternative)->payload, (BYTE*)(u + 1));
      }
      payload = t.kind == kItem;
      if (payload) consume();
      if (!takeInt(&alternative) || alternative < 0 || alternative >= rtlUnionCount(type)) return false;
      const RtlFieldListHead* p = rtlUnionAlternativeAt(type, alternative)->payload;
      // The item mark and the payload must agree, so a bare number cannot select an alternative
      // that has fields, nor a marked one an alternative without.
      if (payload != (p != nullptr)) return false;
      RtlUnionValue* u = newUnion(type, alternative);
      DWORD w = A(u);
      std::memcpy(slot, &w, 4);
      consume();
      return p ? consumeFields(p, (BYTE*)(u + 1)) : true;
    }
    default: rtlRaise(RTL_ERR_TYPE_CHECK);
  }
}

}  // namespace

extern "C" {

int WINAPI cnvtype(const void* fromType, const DWORD* from, const void* toType, DWORD* to) {
  stream.clear();
  count = 0;
  if (produce(fromType, from)) emit(kEnd);
  at = 0;
  // Eight bytes hold the widest slot, an R. Building here leaves the caller's slot untouched
  // unless the whole conversion succeeds.
  BYTE result[8];
  if (!consumeInto(toType, result)) return 0;
  // Leftover tokens make the conversion fail, and current raises the error if what follows is the
  // poison token.
  if (current().kind != kEnd) return 0;
  std::memcpy(to, result, rtlValueWidth(toType));
  return 1;
}

}  // extern "C"
