// The string family (see sfamily.h).  Every posting walks the variable's records from the newest,
// applies its rules record by record, and unless a rule ends it pushes its own record.
#include "sfamily.h"

#include <cstring>

#include "choice.h"
#include "rtl_errors.h"
#include "runner.h"

namespace {

// A cell's word is the address of its variable's newest record, or 0 when it has none, and older
// leads from there to the earlier ones. The casts keep addresses in 32-bit words.
inline RtlConstraintRecord* rec(DWORD w) { return (RtlConstraintRecord*)(ULONG_PTR)w; }
inline unsigned tagOf(const RtlConstraintRecord* r) { return r->tag & 0xFF; }
// What datum holds depends on the tag: the address of a string for bindings, constants and
// patterns, the address of another cell for relations and aliases. Test the tag before using what
// text or cellOf returns.
inline const char* text(const RtlConstraintRecord* r) { return (const char*)(ULONG_PTR)r->datum; }
inline DWORD* cellOf(const RtlConstraintRecord* r) { return (DWORD*)(ULONG_PTR)r->datum; }
inline DWORD word(const void* p) { return (DWORD)(ULONG_PTR)p; }

inline int order(const char* a, const char* b) { return rtlStrOrder(a, b); }

// The variable a chain of aliases ends at.
DWORD* deref(DWORD* x) {
  // Testing the newest record is enough, because the postings here dereference their variables
  // first and so push nothing on top of an alias.
  for (RtlConstraintRecord* r = rec(*x); r && tagOf(r) == RtlTagStrAlias; r = rec(*x)) x = cellOf(r);
  return x;
}

// For strings the record keeps only the address, so the bytes must stay in place and unchanged as
// long as the record can be read.
void push(DWORD* x, unsigned tag, DWORD datum) { rtlRecordPush((RtlWord*)x, tag, datum); }

// The variable that stores a relation between x and y: the younger.
bool storedOnFirst(DWORD* x, DWORD* y) { return rtlCellAgeOrder(word(x), word(y)) != 0; }

enum ConstRel { kLess, kGreater, kAtMost, kAtLeast, kNot };
// Indexed by ConstRel, so both lists must keep the same order.
const unsigned kConstTag[] = {RtlTagStrLtConst, RtlTagStrGtConst, RtlTagStrLeConst, RtlTagStrGeConst, RtlTagStrNeConst};

// With s = "b" and c = "c", cmp is negative, so kLess, kAtMost and kNot hold and the other two do
// not.
bool holds(ConstRel rel, int cmp) {  // s rel c, with cmp = order(s, c)
  switch (rel) {
    case kLess: return cmp < 0;
    case kGreater: return cmp > 0;
    case kAtMost: return cmp <= 0;
    case kAtLeast: return cmp >= 0;
    default: return cmp != 0;
  }
}

// Declared ahead because the postings call each other. The recursion ends because a relation or
// alias sits on the younger variable and names an older one, so following records leads to ever
// older variables.
void postConst(DWORD* x, ConstRel rel, const char* c);
void bind(DWORD* x, const char* s);
void less(DWORD* x, DWORD* y);
void atMost(DWORD* x, DWORD* y);
void equate(DWORD* x, DWORD* y);
void differ(DWORD* x, DWORD* y);
void pattern(DWORD* x, const char* p, bool matches);

// Tests s against each record and passes what follows on to the variables that x's relations name.
// A relation stored on a younger variable is not visible here; it is tested when that variable is
// bound and its record is posted against x's binding.
void bind(DWORD* x, const char* s) {
  x = deref(x);
  for (RtlConstraintRecord* r = rec(*x); r; r = rec(r->older)) {
    switch (tagOf(r)) {
      // A second binding succeeds only with an equal string and pushes nothing. Fail abandons this
      // frame, so control does not run on into the next case.
      case RtlTagStrBound:
        if (order(text(r), s) == 0) return;
        Fail();
      case RtlTagStrLtConst: if (!(order(s, text(r)) < 0)) Fail(); break;
      case RtlTagStrGtConst: if (!(order(s, text(r)) > 0)) Fail(); break;
      case RtlTagStrLeConst: if (!(order(s, text(r)) <= 0)) Fail(); break;
      case RtlTagStrGeConst: if (!(order(s, text(r)) >= 0)) Fail(); break;
      case RtlTagStrNeConst: if (order(s, text(r)) == 0) Fail(); break;
      case RtlTagStrContains: if (!rtlStrMatches(s, text(r))) Fail(); break;
      case RtlTagStrNotContains: if (rtlStrMatches(s, text(r))) Fail(); break;
      // x rel y: y gets the constant relation that follows.
      case RtlTagStrLt: postConst(cellOf(r), kGreater, s); break;
      // If x > y and x becomes "m", y must be less than "m". If y is already bound, postConst
      // compares at once and fails on a contradiction.
      case RtlTagStrGt: postConst(cellOf(r), kLess, s); break;
      case RtlTagStrLe: postConst(cellOf(r), kAtLeast, s); break;
      case RtlTagStrGe: postConst(cellOf(r), kAtMost, s); break;
      case RtlTagStrNe: postConst(cellOf(r), kNot, s); break;
      default: break;
    }
  }
  // Pushed last, so the binding becomes the newest record, where rtlStrBoundValue looks for it.
  push(x, RtlTagStrBound, word(s));
}

// Compares the new relation with each record: one that implies it ends the posting, one that
// excludes it fails, and some pairs merge into a stronger relation or a binding. Otherwise the
// relation is passed on to related variables and recorded.
void postConst(DWORD* x, ConstRel rel, const char* c) {
  x = deref(x);
  for (RtlConstraintRecord* r = rec(*x); r; r = rec(r->older)) {
    unsigned tag = tagOf(r);
    if (tag == RtlTagStrBound) {
      if (holds(rel, order(text(r), c))) return;
      Fail();
    }
    // This range test relies on the five constant tags being numbered consecutively, with
    // less-than first and not-equal last.
    if (tag >= RtlTagStrLtConst && tag <= RtlTagStrNeConst) {
      int dc = order(text(r), c);  // d against c
      switch (tag) {
        // After x < "f", posting x < "m" adds nothing, since "f" is below "m". Posting x > "f"
        // fails even though the constants are equal, because the recorded bound is strict.
        case RtlTagStrLtConst:  // x < d
          if (rel == kLess || rel == kAtMost) { if (dc <= 0) return; }
          else if (rel == kGreater || rel == kAtLeast) { if (dc <= 0) Fail(); }
          else if (dc == 0) return;
          break;
        case RtlTagStrGtConst:  // x > d
          if (rel == kLess) { if (dc >= 0) Fail(); }
          else if (rel == kGreater || rel == kAtLeast) { if (dc >= 0) return; }
          else if (rel == kNot) { if (dc == 0) return; }
          break;
        case RtlTagStrLeConst:  // x <= d
          if (rel == kLess) { if (dc < 0) return; }
          else if (rel == kGreater) { if (dc <= 0) Fail(); }
          else if (rel == kAtMost) { if (dc <= 0) return; }
          else if (rel == kAtLeast) {
            // x <= "d" together with x >= "d" leaves only "d". bind starts again from the newest
            // record, so the other records are tested against that value too.
            if (dc == 0) return bind(x, c);
            if (dc < 0) Fail();
          } else {
            if (dc < 0) return;
            // x <= "d" and x != "d" become x < "d". The new posting meets this same record again,
            // but for kLess an equal constant decides nothing here, so the recursion does not
            // repeat.
            if (dc == 0) return postConst(x, kLess, c);
          }
          break;
        case RtlTagStrGeConst:  // x >= d
          if (rel == kLess) { if (dc >= 0) Fail(); }
          else if (rel == kGreater) { if (dc > 0) return; }
          else if (rel == kAtMost) { if (dc == 0) return bind(x, c); }
          else if (rel == kAtLeast) { if (dc >= 0) return; }
          else {
            // With x >= "f", posting x != "b" already holds, since "f" is above "b".
            if (dc > 0) return;
            if (dc == 0) return postConst(x, kGreater, c);
          }
          break;
        default:  // x != d
          if (dc == 0) {
            // An excluded end point makes the bound strict: x != "d" followed by x <= "d" is
            // posted as x < "d".
            if (rel == kAtMost) return postConst(x, kLess, c);
            if (rel == kAtLeast) return postConst(x, kGreater, c);
            if (rel == kNot) return;
          }
          break;
      }
      continue;
    }
    // Relations to other variables that give y a relation to c.
    DWORD* y = cellOf(r);
    // Only the direction that follows is passed on: x < y with x > c gives y > c, while x < c says
    // nothing about y.
    switch (tag) {
      case RtlTagStrLt:  // x < y
        // The strict step makes the result strict: from x < y and x >= "c" follows y > "c", not
        // merely y >= "c".
        if (rel == kGreater || rel == kAtLeast) postConst(y, kGreater, c);
        break;
      case RtlTagStrLe:  // x <= y
        if (rel == kGreater) postConst(y, kGreater, c);
        else if (rel == kAtLeast) postConst(y, kAtLeast, c);
        break;
      case RtlTagStrGt:  // x > y
        if (rel == kLess || rel == kAtMost) postConst(y, kLess, c);
        break;
      case RtlTagStrGe:  // x >= y
        if (rel == kLess) postConst(y, kLess, c);
        else if (rel == kAtMost) postConst(y, kAtMost, c);
        break;
      default: break;
    }
  }
  // The older, weaker records stay. After x < "m", posting x < "f" leaves both, and bind later
  // tests both.
  push(x, kConstTag[rel], word(c));
}

// Before recording x < y, carries the lower limits of x over to y and the upper limits of y over
// to x, then stores the relation on the younger of the two.
void less(DWORD* x, DWORD* y) {
  x = deref(x);
  y = deref(y);
  if (x == y) Fail();
  for (RtlConstraintRecord* r = rec(*x); r; r = rec(r->older)) {
    switch (tagOf(r)) {
      // A bound side reduces the relation to one against a constant, so no record between the two
      // variables is needed.
      case RtlTagStrBound: return postConst(y, kGreater, text(r));
      case RtlTagStrLt: if (deref(cellOf(r)) == y) return; break;
      // This also finds contradictions: if x >= y is recorded, d is y, and the call becomes
      // less(y, y), which fails on its identity test.
      case RtlTagStrGt: case RtlTagStrGe: less(cellOf(r), y); break;  // d < x or d <= x
      case RtlTagStrGtConst: postConst(y, kGreater, text(r)); break;
      // x >= "b" and x < y give y > "b", so the inclusive limit becomes strict on its way to y.
      case RtlTagStrGeConst: postConst(y, kGreater, text(r)); break;
      default: break;
    }
  }
  for (RtlConstraintRecord* r = rec(*y); r; r = rec(r->older)) {
    switch (tagOf(r)) {
      case RtlTagStrBound: return postConst(x, kLess, text(r));
      case RtlTagStrGt: if (deref(cellOf(r)) == x) return; break;
      // Anything above y is also above x. If d turns out to be x itself, the nested call fails.
      case RtlTagStrLt: case RtlTagStrLe: less(x, cellOf(r)); break;  // y < d or y <= d
      case RtlTagStrLtConst: case RtlTagStrLeConst: postConst(x, kLess, text(r)); break;
      default: break;
    }
  }
  if (storedOnFirst(x, y)) push(x, RtlTagStrLt, word(y));
  else push(y, RtlTagStrGt, word(x));
}

// Works like less, but keeps limits inclusive where it can, and replaces the relation by a
// stronger one when a record between the same two variables allows it.
void atMost(DWORD* x, DWORD* y) {
  x = deref(x);
  y = deref(y);
  if (x == y) return;
  for (RtlConstraintRecord* r = rec(*x); r; r = rec(r->older)) {
    unsigned tag = tagOf(r);
    if (tag == RtlTagStrBound) return postConst(y, kAtLeast, text(r));
    // Assumes that the tags from RtlTagStrLe to RtlTagStrNe are only at-most, at-least and
    // not-equal; the last return in this block treats whatever is left as not-equal.
    if (tag >= RtlTagStrLe && tag <= RtlTagStrNe && deref(cellOf(r)) == y) {
      if (tag == RtlTagStrLe) return;
      // x >= y and x <= y together leave only equality, so the two variables are merged.
      if (tag == RtlTagStrGe) return equate(x, y);
      return less(x, y);  // x != y
    }
    switch (tag) {
      case RtlTagStrGt: less(cellOf(r), y); break;    // d < x
      case RtlTagStrGe: atMost(cellOf(r), y); break;  // d <= x
      case RtlTagStrGtConst: postConst(y, kGreater, text(r)); break;
      case RtlTagStrGeConst: postConst(y, kAtLeast, text(r)); break;
      default: break;
    }
  }
  for (RtlConstraintRecord* r = rec(*y); r; r = rec(r->older)) {
    unsigned tag = tagOf(r);
    if (tag == RtlTagStrBound) return postConst(x, kAtMost, text(r));
    // The same pair may be stored on y when y is the younger, and then the tag reads from y's
    // side: y >= x is the relation being posted, y <= x its converse.
    if (tag >= RtlTagStrLe && tag <= RtlTagStrNe && deref(cellOf(r)) == x) {
      if (tag == RtlTagStrGe) return;
      if (tag == RtlTagStrLe) return equate(y, x);
      return less(x, y);  // y != x
    }
    switch (tag) {
      case RtlTagStrLt: less(x, cellOf(r)); break;    // y < d
      case RtlTagStrLe: atMost(x, cellOf(r)); break;  // y <= d
      case RtlTagStrLtConst: postConst(x, kLess, text(r)); break;
      case RtlTagStrLeConst: postConst(x, kAtMost, text(r)); break;
      default: break;
    }
  }
  if (storedOnFirst(x, y)) push(x, RtlTagStrLe, word(y));
  else push(y, RtlTagStrGe, word(x));
}

void differ(DWORD* x, DWORD* y) {
  x = deref(x);
  y = deref(y);
  if (x == y) Fail();
  // Difference is symmetric, so the two can be swapped to make x the younger, and only x's records
  // need searching for an earlier relation between them.
  if (!storedOnFirst(x, y)) {
    DWORD* t = x;
    x = y;
    y = t;
  }
  for (RtlConstraintRecord* r = rec(*x); r; r = rec(r->older)) {
    unsigned tag = tagOf(r);
    if (tag == RtlTagStrBound) return postConst(y, kNot, text(r));
    if (tag >= RtlTagStrLt && tag <= RtlTagStrAlias && deref(cellOf(r)) == y) {
      // x <= y with x != y is posted as x < y, which also carries limits across.
      if (tag == RtlTagStrLe) return less(x, y);
      if (tag == RtlTagStrGe) return less(y, x);
      if (tag == RtlTagStrNe) return;
      if (tag == RtlTagStrAlias) Fail();
    }
  }
  // If y is already bound, the record still goes on x; binding x later posts the difference
  // against y's value.
  push(x, RtlTagStrNe, word(y));
}

void equate(DWORD* x, DWORD* y) {
  x = deref(x);
  y = deref(y);
  if (x == y) return;
  // The younger gives up its records to the older.
  if (!storedOnFirst(x, y)) {
    DWORD* t = x;
    x = y;
    y = t;
  }
  // Each of x's records is posted again on y, so y ends up with the restrictions of both. A
  // recorded x < y or x != y turns into a posting of y against itself and fails, while x <= y
  // returns at once.
  for (RtlConstraintRecord* r = rec(*x); r; r = rec(r->older)) {
    DWORD* d = cellOf(r);
    switch (tagOf(r)) {
      // No alias is needed here: x keeps its own binding and y receives the same string.
      case RtlTagStrBound: return bind(y, text(r));
      case RtlTagStrAlias: return equate(y, d);
      case RtlTagStrLt: less(y, d); break;
      case RtlTagStrGt: less(d, y); break;
      case RtlTagStrLe: atMost(y, d); break;
      case RtlTagStrGe: atMost(d, y); break;
      case RtlTagStrNe: differ(y, d); break;
      case RtlTagStrLtConst: postConst(y, kLess, text(r)); break;
      case RtlTagStrGtConst: postConst(y, kGreater, text(r)); break;
      case RtlTagStrLeConst: postConst(y, kAtMost, text(r)); break;
      case RtlTagStrGeConst: postConst(y, kAtLeast, text(r)); break;
      case RtlTagStrNeConst: postConst(y, kNot, text(r)); break;
      case RtlTagStrContains: pattern(y, text(r), true); break;
      case RtlTagStrNotContains: pattern(y, text(r), false); break;
      default: break;
    }
  }
  // Pushed only after all records have been accepted by y. From then on deref leads from x to y
  // and x's older records are no longer consulted.
  push(x, RtlTagStrAlias, word(y));
}

// Patterns are compared with each other only as text. Two different patterns are both recorded,
// even if no string could satisfy them together, and are tested in bind.
void pattern(DWORD* x, const char* p, bool matches) {
  x = deref(x);
  for (RtlConstraintRecord* r = rec(*x); r; r = rec(r->older)) {
    switch (tagOf(r)) {
      case RtlTagStrBound:
        // The comparison relies on rtlStrMatches returning exactly 0 or 1.
        if (rtlStrMatches(text(r), p) != (int)matches) Fail();
        return;
      case RtlTagStrContains:
        if (strcmp(text(r), p) == 0) {
          if (matches) return;
          Fail();
        }
        break;
      case RtlTagStrNotContains:
        if (strcmp(text(r), p) == 0) {
          if (!matches) return;
          Fail();
        }
        break;
      default: break;
    }
  }
  push(x, matches ? RtlTagStrContains : RtlTagStrNotContains, word(p));
}

}  // namespace

extern "C" {

ZQRTL_API int rtlStrCompare(const char* a, const char* b) {
  int c = order(a, b);
  return c < 0 ? 0 : c > 0 ? 1 : 2;
}

// Backtracks only to the last star. For text "abac" and pattern "*ac", the try at the first "a"
// stops at "b", the start moves on, and the try at the third byte succeeds.
ZQRTL_API int rtlStrMatches(const char* t, const char* p) {
  const char* star = nullptr;  // the pattern after the last '*'
  const char* from = nullptr;  // where the text began to match it
  for (;;) {
    if (*p == '*') {
      while (*p == '*') ++p;
      // A trailing star accepts whatever remains, including nothing.
      if (!*p) return 1;
      star = p;
      from = t;
      continue;
    }
    if (!*p) return 1;  // the rest of the text is free
    if (*t && *t == *p) {
      ++t, ++p;
      continue;
    }
    // Without a star there is no other starting place, and once the start has reached the end of
    // the text none is left to try.
    if (!star || !*from) return 0;
    t = ++from;
    p = star;
  }
}

ZQRTL_API void rtlStrLessConst(DWORD* x, const char* c) { postConst(x, kLess, c); }
ZQRTL_API void rtlStrGreaterConst(DWORD* x, const char* c) { postConst(x, kGreater, c); }
ZQRTL_API void rtlStrAtMostConst(DWORD* x, const char* c) { postConst(x, kAtMost, c); }
ZQRTL_API void rtlStrAtLeastConst(DWORD* x, const char* c) { postConst(x, kAtLeast, c); }
ZQRTL_API void rtlStrNotConst(DWORD* x, const char* c) { postConst(x, kNot, c); }

ZQRTL_API const char* rtlStrBoundValue(DWORD* x) {
  // A binding is the newest record if there is one, since postings on a bound variable return or
  // fail without pushing on it.
  RtlConstraintRecord* r = rec(*deref(x));
  return r && tagOf(r) == RtlTagStrBound ? text(r) : nullptr;
}

ZQRTL_API DWORD* rtlStrPrintTarget(DWORD* x, const char** text) {
  x = deref(x);
  *text = rtlStrBoundValue(x);
  return x;
}

ZQRTL_API int rtlStrStatus(DWORD* x, DWORD* y) {
  // The same cell equals itself even while it is open.
  if (x == y) return 1;
  auto binding = [](DWORD* v) -> const char* {
    RtlConstraintRecord* r = rec(*v);
    while (r && tagOf(r) == RtlTagStrAlias) r = rec(r->older);
    return r && tagOf(r) == RtlTagStrBound ? text(r) : nullptr;
  };
  const char* a = binding(x);
  const char* b = binding(y);
  if (!a || !b) return -1;
  return order(a, b) == 0 ? 1 : 0;
}

ZQRTL_API int WINAPI rtlStrValueOf(DWORD* x, DWORD* out) {
  const char* v = rtlStrBoundValue(x);
  // rtlRaise does not return, so v is not null below; the caller receives the string's address,
  // not a copy.
  if (!v) rtlRaise(RTL_ERR_UNCONSTRAINED);
  *out = word(v);
  return 1;
}

ZQRTL_API int WINAPI slenv(const char* s, int* out) {
  *out = (int)strlen(s);
  return 1;
}
ZQRTL_API int WINAPI scontv(const char* s, const char* p) { return rtlStrMatches(s, p); }
ZQRTL_API int WINAPI sconttl(DWORD* x, const char* p) {
  pattern(x, p, true);
  return 1;
}
ZQRTL_API int WINAPI scontfl(DWORD* x, const char* p) {
  pattern(x, p, false);
  return 1;
}
ZQRTL_API int WINAPI seqlv(DWORD* x, const char* s) {
  bind(x, s);
  return 1;
}
ZQRTL_API int WINAPI seqll(DWORD* x, DWORD* y) {
  equate(x, y);
  return 1;
}
ZQRTL_API int WINAPI snell(DWORD* x, DWORD* y) {
  differ(x, y);
  return 1;
}
ZQRTL_API int WINAPI sltll(DWORD* x, DWORD* y) {
  less(x, y);
  return 1;
}
// Greater-than is posted as less-than with the operands swapped, so both share one set of rules.
ZQRTL_API int WINAPI sgtll(DWORD* x, DWORD* y) {
  less(y, x);
  return 1;
}
ZQRTL_API int WINAPI sltell(DWORD* x, DWORD* y) {
  atMost(x, y);
  return 1;
}
ZQRTL_API int WINAPI sgtell(DWORD* x, DWORD* y) {
  atMost(y, x);
  return 1;
}

ZQRTL_API int WINAPI seqvv(const char* s, const char* t) { return rtlStrCompare(s, t) == 2; }
ZQRTL_API int WINAPI snevv(const char* s, const char* t) { return rtlStrCompare(s, t) != 2; }
ZQRTL_API int WINAPI sltvv(const char* s, const char* t) { return rtlStrCompare(s, t) == 0; }
// Result 1 means greater, so both 0 (less) and 2 (equal) pass.
ZQRTL_API int WINAPI sltevv(const char* s, const char* t) { return rtlStrCompare(s, t) != 1; }
ZQRTL_API int WINAPI sgtvv(const char* s, const char* t) { return rtlStrCompare(s, t) == 1; }
ZQRTL_API int WINAPI sgtevv(const char* s, const char* t) { return rtlStrCompare(s, t) != 0; }

ZQRTL_API int WINAPI sforce(DWORD* x) {
  if (!(InitFlags & RTL_INIT_SOLVER)) return 1;
  RtlConstraintRecord* r = rec(*x);
  // An alias passes without a look at the variable it leads to. An open variable raises the error
  // even if it has relations recorded.
  if (r && (tagOf(r) == RtlTagStrBound || tagOf(r) == RtlTagStrAlias)) return 1;
  rtlRaise(RTL_ERR_UNCONSTRAINED);
}

ZQRTL_API int WINAPI selim(DWORD* x) {
  RtlConstraintRecord* r = rec(*x);
  if (!r || tagOf(r) == RtlTagStrBound || tagOf(r) == RtlTagStrAlias) return 1;
  // Other open relations are accepted here; only a recorded negative pattern raises the error.
  for (; r; r = rec(r->older))
    if (tagOf(r) == RtlTagStrNotContains) rtlRaise(RTL_ERR_UNCONSTRAINED);
  return 1;
}

ZQRTL_API int WINAPI salldifferent(int n, DWORD** cells) {
  // Difference is not transitive, so every pair is posted: four cells give six calls.
  for (int i = 0; i < n; i++)
    for (int j = i + 1; j < n; j++) differ(cells[i], cells[j]);
  return 1;
}
ZQRTL_API int WINAPI sallascending(int n, DWORD** cells) {
  // Neighbours suffice because the order is transitive. With zero or one cell nothing is posted
  // and the call succeeds.
  for (int i = 0; i + 1 < n; i++) less(cells[i], cells[i + 1]);
  return 1;
}
ZQRTL_API int WINAPI salldescending(int n, DWORD** cells) {
  for (int i = 0; i + 1 < n; i++) less(cells[i + 1], cells[i]);
  return 1;
}
ZQRTL_API int WINAPI sascending(int n, DWORD** cells) {
  for (int i = 0; i + 1 < n; i++) atMost(cells[i], cells[i + 1]);
  return 1;
}
ZQRTL_API int WINAPI sdescending(int n, DWORD** cells) {
  for (int i = 0; i + 1 < n; i++) atMost(cells[i + 1], cells[i]);
  return 1;
}

}  // extern "C"
