// L32 values and the linear terms of logical L32, L and R variables: L32 arithmetic with its
// register needs and folding (overflow reported, never computed), folding of L constants with
// the base library's big integers, the linear sums of logical L32 and L variables, the
// variable-plus-value terms of logical R variables, and the constraints posted for them.
#include <climits>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "analyser.h"
#include "veskint.h"

namespace {

VeskCtree* left(const VeskCtree* t) { return (VeskCtree*)(ULONG_PTR)t->link; }
VeskCtree* right(const VeskCtree* t) { return ((const VeskCtBinary*)t)->right; }

BOOL isConstL32(const VeskCtree* t, LONG* v) {
  if (!t || t->kind != VeskCtL32Const) return FALSE;
  *v = (LONG)t->link;
  return TRUE;
}

// I or L32 constant.
BOOL isConst32(const VeskCtree* t, LONG* v) { return veskIsConstI(t, v) || isConstL32(t, v); }

// ---- big-integer constants ---------------------------------------------------------------------

const int kMostLimbs = 1024;

// The record of an L constant: an address in the module's own data (pooled constants and typed
// constants; the image is never written by the code).
const DWORD* bigRecord(const VeskCtree* t) {
  if (!t) return nullptr;
  LONG offset = 0;
  if (t->kind == VeskCtOffsetKind) {
    offset = ((const VeskCtOffset*)t)->displacement;
    t = left(t);
    if (!t) return nullptr;
  }
  if (t->kind != VeskCtDataKind || ((const VeskCtData*)t)->ordinal != -1 || t->link != sm.moduleIndex) return nullptr;
  if (!sm.dataBase || offset < 0 || (DWORD)offset + 12 > sm.dataSize) return nullptr;
  return (const DWORD*)(sm.dataBase + offset);
}

BasBignum bigFromLimbs(LONG signedSize, const DWORD* limbs) {
  LONG n = signedSize < 0 ? -signedSize : signedSize;
  if (n > kMostLimbs) return nullptr;
  static char text[kMostLimbs * 8 + 4];
  char* p = text;
  if (signedSize < 0) *p++ = '-';
  if (n == 0) *p++ = '0';
  static const char kHex[] = "0123456789ABCDEF";
  for (LONG i = n - 1; i >= 0; i--)
    for (int sh = 28; sh >= 0; sh -= 4) *p++ = kHex[(limbs[i] >> sh) & 15];
  *p = 0;
  BasBignum b = nullptr;
  if (!BasAsciiStringToBignum(text, 16, &b)) return nullptr;
  return b;
}

// The big integer of a constant operand of kind I, L32 or L (nullptr when it is no constant).
BasBignum bigOf(const VeskCtree* t) {
  LONG v;
  if (isConst32(t, &v)) {
    BasBignum b = nullptr;
    if (!BasIntToBignum(v, &b)) return nullptr;
    return b;
  }
  const DWORD* r = bigRecord(t);
  if (!r) return nullptr;
  return bigFromLimbs((LONG)r[1], r + 3);
}

// The pooled constant of a big integer (through its decimal text).
VeskCtree* bigConstant(BasBignum b) {
  static DWORD limbs[kMostLimbs];
  LPSTR text = BasBignumToAsciiString(b);
  if (!text) return nullptr;
  const char* p = text;
  BOOL negative = *p == '-';
  if (negative) p++;
  LONG n = 0;
  BOOL tooLong = FALSE;
  for (; *p >= '0' && *p <= '9'; p++) {
    unsigned long long carry = (unsigned)(*p - '0');
    for (LONG i = 0; i < n; i++) {
      unsigned long long v = (unsigned long long)limbs[i] * 10 + carry;
      limbs[i] = (DWORD)v;
      carry = v >> 32;
    }
    if (carry) {
      if (n == kMostLimbs) tooLong = TRUE;
      else limbs[n++] = (DWORD)carry;
    }
  }
  BasFree(text);
  if (tooLong) return nullptr;
  while (n > 0 && limbs[n - 1] == 0) n--;
  if (n == 0) limbs[0] = 0;
  return veskBigOperand(negative ? -n : n, limbs);
}

BOOL isZeroBig(const VeskCtree* t) {
  LONG v;
  if (isConst32(t, &v)) return v == 0;
  const DWORD* r = bigRecord(t);
  return r && r[1] == 0;
}

// ---- linear forms ------------------------------------------------------------------------------
// A logical L32 or L term is a plain cell (1 * x + 0) or a node 47 {view, constant}.  The terms
// {coefficient, cell} of the sum are kept in a store that only grows: the view (a node of the
// family's sum kind) names the store and how many of its first terms are the term's.  A sum joined
// to the newest view of its store is appended to that store, so that a sum of any length is built
// in time linear in its terms (a sum whose store has grown past it is copied first).  None of
// these reaches the code generator: constraints take them apart, labelling computes them.

struct Family {
  int kind;
  const RtlTypeDesc* type;
  int sum, product;
};

Family familyOf(int kind) {
  Family f;
  f.kind = kind;
  f.type = kind == RtlKindL32 ? veskTypeL32 : veskTypeL;
  f.sum = kind == RtlKindL32 ? VeskCtL32Add : 33;
  f.product = kind == RtlKindL32 ? VeskCtL32Mul : 34;
  return f;
}

VeskCtree* familyConst(const Family& f, LONG v) { return f.kind == RtlKindL32 ? veskCtConstL32(v) : veskCtConstLFromInt(v); }

// Inside a form, coefficients and constants of L that fit 32 bits are kept as I constants (trees
// of no data); they become L constants of the module's data only where the form is given out
// (emitted), so that the terms a sum is made of leave no constant behind in the module.
VeskCtree* smallConst(const Family& f, LONG v) { return f.kind == RtlKindL32 ? veskCtConstL32(v) : veskCtConstI(v); }

VeskCtree* emitted(VeskCtree* t, const Family& f) {
  LONG v;
  return f.kind == RtlKindL && isConst32(t, &v) ? veskCtConstLFromInt(v) : t;
}

struct Store {
  int used, capacity;
  VeskCtree** coef;
  VeskCtree** cell;
};

struct View {
  VeskCtree h;  // the family's sum kind
  Store* store;
  LONG n;
};

// The terms store + 0 .. n-1 and a constant.
struct Form {
  Store* store;
  int n;
  VeskCtree* constant;
  VeskCtree* coef(int i) const { return store->coef[i]; }
  VeskCtree* cell(int i) const { return store->cell[i]; }
};

Store* newStore(int capacity) {
  if (capacity < 4) capacity = 4;
  Store* s = (Store*)veskAllocHeap(sizeof(Store));
  s->used = 0;
  s->capacity = capacity;
  s->coef = (VeskCtree**)veskAllocHeap((DWORD)capacity * sizeof(VeskCtree*));
  s->cell = (VeskCtree**)veskAllocHeap((DWORD)capacity * sizeof(VeskCtree*));
  return s;
}

// Room for one more term (the arrays doubled when full).
void reserve(Store* s, int n) {
  if (n <= s->capacity) return;
  int capacity = s->capacity * 2 > n ? s->capacity * 2 : n;
  VeskCtree** coef = (VeskCtree**)veskAllocHeap((DWORD)capacity * sizeof(VeskCtree*));
  VeskCtree** cell = (VeskCtree**)veskAllocHeap((DWORD)capacity * sizeof(VeskCtree*));
  std::memcpy(coef, s->coef, (size_t)s->used * sizeof(VeskCtree*));
  std::memcpy(cell, s->cell, (size_t)s->used * sizeof(VeskCtree*));
  s->coef = coef;
  s->cell = cell;
  s->capacity = capacity;
}

void append(Store* s, VeskCtree* coef, VeskCtree* cell) {
  reserve(s, s->used + 1);
  s->coef[s->used] = coef;
  s->cell[s->used] = cell;
  s->used++;
}

BOOL isLinearTop(const VeskTerm& t) {
  return t.mode == VeskModeLogical && t.tree && t.tree->kind == VeskCtIntAdd;
}

// A value of the family's kind (I and L32 values widen).
VeskTerm widenTo(VeskTerm t, const Family& f, const SyntNode* node) {
  int k = veskKind(t.type);
  if (k == f.kind) return t;
  if (k == RtlKindI && f.kind == RtlKindL32) return veskWiden(t, RtlKindL32, node);
  if ((k == RtlKindI || k == RtlKindL32) && f.kind == RtlKindL) return veskWiden(t, RtlKindL, node);
  return t;
}

Form formOf(VeskTerm t, const Family& f, const SyntNode* node) {
  if (t.mode == VeskModeLogical && veskKind(t.type) != f.kind) t = veskLabel(t, node);
  Form r = {nullptr, 0, nullptr};
  if (t.mode != VeskModeLogical) {
    r.constant = widenTo(t, f, node).tree;
    return r;
  }
  if (!isLinearTop(t)) {
    r.store = newStore(1);
    append(r.store, smallConst(f, 1), t.tree);
    r.n = 1;
    r.constant = smallConst(f, 0);
    return r;
  }
  const View* v = (const View*)left(t.tree);
  r.store = v->store;
  r.n = (int)v->n;
  r.constant = right(t.tree);
  return r;
}

VeskTerm termOf(const Form& form, const Family& f) {
  if (form.n == 0) return veskValueTerm(emitted(form.constant, f), f.type);
  LONG one, zero;
  if (form.n == 1 && isConst32(form.coef(0), &one) && one == 1 && isConst32(form.constant, &zero) && zero == 0) {
    VeskTerm t = {form.cell(0), f.type, VeskModeLogical};
    return t;
  }
  View* v = (View*)veskNewCtree(f.sum, (int)sizeof(View) - 4);
  v->store = form.store;
  v->n = form.n;
  VeskTerm t = {veskBinaryNode(VeskCtIntAdd, &v->h, form.constant, 4), f.type, VeskModeLogical};
  return t;
}

// a op b (+ or *) on two values of the family (folded where both are constants: a small result
// stays small).
VeskCtree* combine(int op, VeskCtree* a, VeskCtree* b, const Family& f, const SyntNode* node) {
  LONG x, y;
  if (isConst32(a, &x) && isConst32(b, &y)) {
    long long v = op == SYNT_PLUS ? (long long)x + y : (long long)x * y;
    if (v >= INT_MIN && v <= INT_MAX) return smallConst(f, (LONG)v);
  }
  VeskTerm r = veskArith(op, veskValueTerm(emitted(a, f), f.type), veskValueTerm(emitted(b, f), f.type), node);
  if (!r.tree) return nullptr;
  return widenTo(r, f, node).tree;
}

BOOL plainValue(const VeskCtree* t) {
  LONG v;
  return isConst32(t, &v) || bigRecord(t) || t->kind == VeskCtIntLoad || t->kind == VeskCtL32Load ||
         t->kind == VeskCtDerefKind;
}

// Every coefficient and the constant times a value (a computed value is stored once first); the
// terms go to a store of their own.
BOOL scale(Form& form, VeskCtree* by, const Family& f, const SyntNode* node) {
  if (!plainValue(by)) {
    VeskCtree* slot = veskNewSlot(4);
    veskPush(veskAssignNode(slot, by));
    by = veskLoadValue(slot, f.type);
  }
  Store* s = newStore(form.n);
  for (int i = 0; i < form.n; i++) {
    VeskCtree* c = combine(SYNT_STAR, form.coef(i), by, f, node);
    if (!c) return FALSE;
    append(s, c, form.cell(i));
  }
  form.store = s;
  form.constant = combine(SYNT_STAR, form.constant, by, f, node);
  return form.constant != nullptr;
}

// a + b: b's terms appended to a's store when a is its newest view, else to a copy of a's terms.
Form join(const Form& a, const Form& b, const Family& f, const SyntNode* node) {
  Form r = {a.store, a.n + b.n, nullptr};
  if (!a.store || a.store->used != a.n) {
    r.store = newStore(a.n + b.n);
    for (int i = 0; i < a.n; i++) append(r.store, a.coef(i), a.cell(i));
  }
  reserve(r.store, a.n + b.n);
  for (int i = 0; i < b.n; i++) append(r.store, b.coef(i), b.cell(i));  // b may be a's store
  r.constant = combine(SYNT_PLUS, a.constant, b.constant, f, node);
  return r;
}

// The terms of a form with each cell once where all its coefficients are constants: a sum that
// repeats its variables (a + a + ... + a) gives the form of its distinct variables, as the run
// time's normalisation would, and its count of terms is what the run time takes.  The
// coefficients of a cell are added here and its constant made once; an L32 cell whose
// coefficients add up beyond L32, or a cell with a computed coefficient, keeps its terms for the
// run time.
Form merged(const Form& form, const Family& f) {
  struct Cell {
    int count;        // terms of the cell
    bool constant;    // all their coefficients constants
    long long small;  // the sum of those that fit 32 bits
    BasBignum big;    // L: the sum of the others
    VeskCtree* coef;  // the sum as one coefficient, when the terms are merged
  };
  static std::unordered_map<const VeskCtree*, Cell> cells;
  cells.clear();
  bool repeats = false;
  for (int i = 0; i < form.n; i++) {
    Cell& k = cells.emplace(form.cell(i), Cell{0, true, 0, nullptr, nullptr}).first->second;
    repeats = repeats || k.count > 0;
    k.count++;
    LONG v;
    if (!k.constant) continue;
    if (isConst32(form.coef(i), &v)) {
      k.small += v;  // fewer than 2^31 terms: no overflow
      continue;
    }
    BasBignum b = f.kind == RtlKindL ? bigOf(form.coef(i)) : nullptr;
    BasBignum sum = nullptr;
    if (!b) {
      k.constant = false;
    } else if (!k.big) {
      k.big = b;
    } else {
      if (!BasBignumAdd(&sum, k.big, b)) k.constant = false;
      BasBignumFree(k.big);
      BasBignumFree(b);
      k.big = sum;
    }
  }
  Form r = form;
  if (repeats) {
    for (auto& e : cells) {
      Cell& k = e.second;
      if (k.count < 2 || !k.constant) continue;
      if (!k.big && k.small >= INT_MIN && k.small <= INT_MAX) {
        k.coef = smallConst(f, (LONG)k.small);
      } else if (f.kind == RtlKindL) {
        BasBignum small = nullptr, total = nullptr;
        char text[24];
        std::snprintf(text, sizeof text, "%lld", k.small);
        if (BasAsciiStringToBignum(text, 10, &small) && (!k.big || BasBignumAdd(&total, k.big, small)))
          k.coef = bigConstant(k.big ? total : small);
        BasBignumFree(small);
        BasBignumFree(total);
      }
    }
    r.store = newStore(form.n);
    r.n = 0;
    for (int i = 0; i < form.n; i++) {
      Cell& k = cells.at(form.cell(i));
      if (k.coef && k.count == 0) continue;  // merged into its first term
      append(r.store, k.coef ? k.coef : form.coef(i), form.cell(i));
      r.n++;
      if (k.coef) k.count = 0;
    }
  }
  for (auto& e : cells)
    if (e.second.big) BasBignumFree(e.second.big);
  cells.clear();
  return r;
}

// The value of a linear term: every variable labelled, the sum computed.
VeskTerm labelForm(VeskTerm t, const Family& f, const SyntNode* node) {
  Form form = merged(formOf(t, f, node), f);
  VeskTerm sum = veskValueTerm(emitted(form.constant, f), f.type);
  for (int i = 0; i < form.n && sum.tree; i++) {
    VeskTerm cell = {form.cell(i), f.type, VeskModeLogical};
    VeskTerm x = veskLabel(cell, node);
    VeskTerm product = veskArith(SYNT_STAR, veskValueTerm(emitted(form.coef(i), f), f.type), x, node);
    sum = veskArith(SYNT_PLUS, sum, product, node);
  }
  return sum;
}

// ---- L32 values ------------------------------------------------------------------------------

BOOL foldL32(int op, LONG a, LONG b, LONG* out, const SyntNode* node) {
  return veskFold32(op, a, b, out, node, "numerical value exceeds L32 (32 bit) range");
}

int l32Kind(int op) {
  switch (op) {
    case SYNT_PLUS: return VeskCtL32Add;
    case SYNT_MINUS: return VeskCtL32Sub;
    case SYNT_STAR: return VeskCtL32Mul;
    case SYNT_SLASH: return VeskCtL32Div;
    default: return VeskCtL32Mod;
  }
}

int l32Weight(int op, int l, int r) {
  if (op == SYNT_MINUS) return r >= l ? veskCap4(r + 1) : l;
  return l == r ? veskCap4(r + 1) : (l > r ? l : r);
}

// ---- R terms of logical variables: variable + value -------------------------------------------

BOOL isConstR(const VeskCtree* t) { return t && t->kind == VeskCtRealConst; }

void splitR(VeskTerm t, VeskCtree** cell, VeskTerm* part, const SyntNode* node) {
  *cell = nullptr;
  *part = veskValueTerm(veskCtConstR(0.0), veskTypeR);
  if (t.mode == VeskModeLogical) {
    if (t.tree->kind == VeskCtIntAdd) {
      *cell = left(t.tree);
      *part = veskValueTerm(right(t.tree), veskTypeR);
    } else {
      *cell = t.tree;
    }
  } else {
    *part = veskKind(t.type) == RtlKindR ? t : veskWiden(t, RtlKindR, node);
  }
}

VeskTerm linearR(VeskCtree* cell, VeskTerm k) {
  if (isConstR(k.tree) && ((const VeskCtReal*)k.tree)->value == 0.0) {
    VeskTerm t = {cell, veskTypeR, VeskModeLogical};
    return t;
  }
  VeskTerm t = {veskBinaryNode(VeskCtIntAdd, cell, k.tree, 4), veskTypeR, VeskModeLogical};
  return t;
}

// A value operand of an R linear term, widened to R (the offset is a double whatever its source;
// the zero rules of the arithmetic would otherwise hand back an I or L operand as it is).
BOOL realValue(VeskTerm* t, const SyntNode* node) {
  if (t->mode == VeskModeLogical) return FALSE;
  if (veskKind(t->type) != RtlKindR) *t = veskWiden(*t, RtlKindR, node);
  return t->tree != nullptr;
}

BOOL isZeroR(const VeskCtree* t) { return isConstR(t) && ((const VeskCtReal*)t)->value == 0.0; }

// a op b (+ or -) for an R offset, where a zero constant adds nothing.
VeskTerm offsetSum(int op, VeskTerm a, VeskTerm b, const SyntNode* node) {
  if (isZeroR(b.tree) && veskKind(a.type) == RtlKindR) return a;
  if (isZeroR(a.tree) && op == SYNT_PLUS && veskKind(b.type) == RtlKindR) return b;
  return veskArith(op, a, b, node);
}

// An R value as the offset of a linear term: a constant or a load stays as it is, anything
// else is computed once into a slot (the term may be read more than once, and later).
VeskTerm offsetR(VeskTerm v) {
  if (!v.tree || isConstR(v.tree) || v.tree->kind == VeskCtRealLoad) return v;
  VeskCtree* slot = veskNewSlot(veskSlotBytes(VeskModeIn, veskTypeR));
  veskPush(veskAssignNode(slot, v.tree));
  return veskValueTerm(veskLoadValue(slot, veskTypeR), veskTypeR);
}

}  // namespace

VeskCtree* veskCtConstLFromReal(double value) {
  BasBignum b = nullptr;
  if (!BasDoubleToBignum(value, &b) || !b) return nullptr;
  VeskCtree* c = bigConstant(b);
  BasBignumFree(b);
  return c;
}

BOOL veskIsLinearTerm(VeskTerm t) {
  int k = veskKind(t.type);
  return isLinearTop(t) && (k == RtlKindL32 || k == RtlKindL || k == RtlKindR);
}

VeskTerm veskLinearLabel(VeskTerm t, const SyntNode* node) {
  int k = veskKind(t.type);
  if (k == RtlKindR) {
    VeskTerm cell = {left(t.tree), veskTypeR, VeskModeLogical};
    VeskTerm v = veskLabel(cell, node);
    return veskArith(SYNT_PLUS, v, veskValueTerm(right(t.tree), veskTypeR), node);
  }
  return labelForm(t, familyOf(k), node);
}

VeskTerm veskArithL32(int op, VeskTerm l, VeskTerm r, const SyntNode* node) {
  Family f = familyOf(RtlKindL32);
  l = widenTo(l, f, node);
  r = widenTo(r, f, node);
  LONG a = 0, b = 0;
  BOOL ca = isConstL32(l.tree, &a), cb = isConstL32(r.tree, &b);
  if (ca && cb) {
    LONG v;
    if (!foldL32(op, a, b, &v, node)) return veskNoTerm();
    return veskValueTerm(veskCtConstL32(v), veskTypeL32);
  }
  if (ca && a == 0) {
    if (op == SYNT_PLUS) return r;
    if (op == SYNT_MINUS) {
      VeskCtree* u = veskNewCtree(VeskCtL32Neg, 4);
      u->link = (DWORD)(ULONG_PTR)r.tree;
      u->attr = (WORD)(veskWeight(r.tree) ? veskWeight(r.tree) : 1);
      return veskValueTerm(u, r.type);
    }
    if (op != SYNT_MOD) return veskValueTerm(veskCtConstL32(0), veskTypeL32);
  }
  if (cb && b == 0) {
    if (op == SYNT_PLUS || op == SYNT_MINUS) return l;
    if (op == SYNT_SLASH || op == SYNT_MOD) {
      veskError(455, node, "divide by zero");
      return veskNoTerm();
    }
    return veskValueTerm(veskCtConstL32(0), veskTypeL32);
  }
  int w = l32Weight(op, veskWeight(l.tree), veskWeight(r.tree));
  return veskValueTerm(veskBinaryNode(l32Kind(op), l.tree, r.tree, w < 1 ? 1 : w), veskTypeL32);
}

BOOL veskFoldBig(int op, VeskTerm l, VeskTerm r, VeskTerm* out, const SyntNode* node) {
  BasBignum a = bigOf(l.tree);
  if (!a) return FALSE;
  BasBignum b = bigOf(r.tree);
  if (!b) {
    BasBignumFree(a);
    return FALSE;
  }
  *out = veskNoTerm();
  if ((op == SYNT_SLASH || op == SYNT_MOD) && isZeroBig(r.tree)) {
    BasBignumFree(a);
    BasBignumFree(b);
    veskError(455, node, "divide by zero");
    return TRUE;
  }
  BasBignum v = nullptr;
  BOOL ok;
  switch (op) {
    case SYNT_PLUS: ok = BasBignumAdd(&v, a, b); break;
    case SYNT_MINUS: ok = BasBignumSub(&v, a, b); break;
    case SYNT_STAR: ok = BasBignumMul(&v, a, b); break;
    case SYNT_SLASH: ok = BasBignumDiv(&v, a, b); break;
    default: ok = BasBignumMod(&v, a, b); break;
  }
  BasBignumFree(a);
  BasBignumFree(b);
  VeskCtree* c = ok && v ? bigConstant(v) : nullptr;
  if (v) BasBignumFree(v);
  if (!c) {
    veskError(436, node, "numerical value exceeds L range");
    return TRUE;
  }
  *out = veskValueTerm(c, veskTypeL);
  return TRUE;
}

int veskCompareBigConstants(const VeskCtree* a, const VeskCtree* b, int* sign) {
  BasBignum x = bigOf(a);
  if (!x) return 0;
  BasBignum y = bigOf(b);
  if (!y) {
    BasBignumFree(x);
    return 0;
  }
  int c = BasBignumCompare(x, y);
  *sign = c < 0 ? -1 : c > 0;
  BasBignumFree(x);
  BasBignumFree(y);
  return 1;
}

int veskBigConstantToDouble(const VeskCtree* t, double* out) {
  const DWORD* r = bigRecord(t);
  if (!r) return 0;
  BasBignum b = bigFromLimbs((LONG)r[1], r + 3);
  if (!b) return 2;  // more limbs than any constant has: beyond every double
  BOOL exact = BasBignumToDouble(b, out);
  BasBignumFree(b);
  return exact ? 1 : 2;
}

int veskBigConstantToInt(const VeskCtree* t, LONG* out) {
  const DWORD* r = bigRecord(t);
  if (!r) return 0;
  BasBignum b = bigFromLimbs((LONG)r[1], r + 3);
  if (!b) return 2;  // more limbs than any constant has: far beyond 32 bits
  LONG v = 0;
  BOOL fits = BasBignumToInt(b, &v);
  BasBignumFree(b);
  if (!fits) return 2;
  *out = v;
  return 1;
}

VeskTerm veskLinearArith(int op, VeskTerm l, VeskTerm r, int kind, const SyntNode* node) {
  Family f = familyOf(kind);
  BOOL ll = l.mode == VeskModeLogical, rl = r.mode == VeskModeLogical;
  if (op == SYNT_PLUS || op == SYNT_MINUS) {
    Form a = formOf(l, f, node);
    Form b = formOf(r, f, node);
    if (!a.constant || !b.constant) return veskNoTerm();
    if (op == SYNT_MINUS && !scale(b, smallConst(f, -1), f, node)) return veskNoTerm();
    Form s = join(a, b, f, node);
    if (!s.constant) return veskNoTerm();
    return termOf(s, f);
  }
  if (op == SYNT_STAR) {
    if (ll && rl) r = isLinearTop(r) ? veskLinearLabel(r, node) : veskLabel(r, node);
    VeskTerm logical = ll ? l : r;
    VeskTerm by = ll ? r : l;
    if (!by.tree) return veskNoTerm();
    by = widenTo(by, f, node);
    Form a = formOf(logical, f, node);
    if (!a.constant || !scale(a, by.tree, f, node)) return veskNoTerm();
    return termOf(a, f);
  }
  // / and mod: a logical divisor is labelled; a constant divisor of 0 or 1 needs no value.
  if (rl) r = isLinearTop(r) ? veskLinearLabel(r, node) : veskLabel(r, node);
  if (!r.tree) return veskNoTerm();
  if (ll) {
    LONG v;
    BOOL constant = isConst32(r.tree, &v) || (bigRecord(r.tree) && isZeroBig(r.tree) && ((v = 0), 1));
    if (constant && v == 0) {
      veskError(455, node, "divide by zero");
      return l;
    }
    if (constant && v == 1) return op == SYNT_SLASH ? l : veskValueTerm(familyConst(f, 0), f.type);
    l = isLinearTop(l) ? veskLinearLabel(l, node) : veskLabel(l, node);
  }
  return veskArith(op, l, r, node);
}

VeskTerm veskLinearArithR(int op, VeskTerm l, VeskTerm r, const SyntNode* node) {
  if (op == SYNT_MOD && l.mode == VeskModeLogical) {
    veskError(421, node, "floating point modulus unsupported for logical variables");
    return veskNoTerm();
  }
  // A logical operand plus or minus a value stays a linear term (x = y + d with d a parameter
  // is posted as a difference: labelling y would need y's bounds to meet already).
  if (l.mode == VeskModeLogical && r.mode != VeskModeLogical && (op == SYNT_PLUS || op == SYNT_MINUS) &&
      veskKind(l.type) == RtlKindR && realValue(&r, node)) {
    VeskCtree* cell;
    VeskTerm part;
    splitR(l, &cell, &part, node);
    VeskTerm k = offsetSum(op, part, r, node);
    if (!k.tree) return veskNoTerm();
    return linearR(cell, offsetR(k));
  }
  if (r.mode == VeskModeLogical && l.mode != VeskModeLogical && op == SYNT_PLUS && veskKind(r.type) == RtlKindR &&
      realValue(&l, node)) {
    VeskCtree* cell;
    VeskTerm part;
    splitR(r, &cell, &part, node);
    VeskTerm k = offsetSum(op, l, part, node);
    if (!k.tree) return veskNoTerm();
    return linearR(cell, offsetR(k));
  }
  if (l.mode == VeskModeLogical) l = isLinearTop(l) ? veskLinearLabel(l, node) : veskLabel(l, node);
  if (r.mode == VeskModeLogical) r = isLinearTop(r) ? veskLinearLabel(r, node) : veskLabel(r, node);
  if (!l.tree || !r.tree) return veskNoTerm();
  return veskArith(op, l, r, node);
}

void veskConstraintLinear(int relation, VeskTerm l, VeskTerm r, int kind, const SyntNode* node) {
  Family f = familyOf(kind);
  // Compared with 0: l - r (r - l for > and >=), plus 1 for the strict relations.
  BOOL reversed = relation == VeskRelGt || relation == VeskRelGe;
  Form a = formOf(reversed ? r : l, f, node);
  Form b = formOf(reversed ? l : r, f, node);
  if (!a.constant || !b.constant) return;
  if (!scale(b, smallConst(f, -1), f, node)) return;
  Form s = join(a, b, f, node);
  if (!s.constant) return;
  s = merged(s, f);
  if (relation == VeskRelLt || relation == VeskRelGt) {
    s.constant = combine(SYNT_PLUS, s.constant, smallConst(f, 1), f, node);
    if (!s.constant) return;
  }
  int ord;
  if (relation == VeskRelEq) ord = kind == RtlKindL32 ? RtlOrd_ieqll32 : RtlOrd_ieqll;
  else if (relation == VeskRelNe) ord = kind == RtlKindL32 ? RtlOrd_inell32 : RtlOrd_inell;
  else ord = kind == RtlKindL32 ? RtlOrd_iltell32 : RtlOrd_iltell;
  int count = 3 + 2 * s.n;
  VeskCtree** args = (VeskCtree**)veskAllocHeap((DWORD)count * sizeof(VeskCtree*));
  args[0] = veskNewCtree(VeskCtStackKind, 4);
  args[1] = emitted(s.constant, f);
  args[2] = veskCtConstI(s.n);
  for (int i = 0; i < s.n; i++) {
    args[3 + 2 * i] = emitted(s.coef(i), f);
    args[4 + 2 * i] = s.cell(i);
  }
  VeskCtCall* call = (VeskCtCall*)veskRtlCall(ord, count, args);
  // The export takes the form's address; the form itself is the caller's to remove.
  call->adjust = 8 * s.n + 8;
  veskPush(&call->h);
}

void veskConstraintR(int relation, VeskTerm l, VeskTerm r, const SyntNode* node) {
  VeskCtree *x, *y;
  VeskTerm lp, rp;
  splitR(l, &x, &lp, node);
  splitR(r, &y, &rp, node);
  if (!lp.tree || !rp.tree) return;
  if (!x && y) {
    VeskCtree* t = x;
    x = y;
    y = t;
    VeskTerm tp = lp;
    lp = rp;
    rp = tp;
    relation = veskMirrorRelation(relation);
  }
  if (!x) return;
  VeskTerm k = offsetSum(SYNT_MINUS, rp, lp, node);  // x REL y + k
  if (!k.tree) return;
  VeskCtree* a = x;
  VeskCtree* b = y;
  int ord;
  switch (relation) {
    case VeskRelEq: ord = RtlOrd_reql; break;
    case VeskRelNe: ord = RtlOrd_rnel; break;
    case VeskRelLe: ord = RtlOrd_rltel; break;
    case VeskRelLt: ord = RtlOrd_rltl; break;
    default:
      // y <= x - k (>=) and y < x - k (>): the sides exchanged.
      ord = relation == VeskRelGe ? RtlOrd_rltel : RtlOrd_rltl;
      k = veskArith(SYNT_MINUS, veskValueTerm(veskCtConstR(0.0), veskTypeR), k, node);
      a = y;
      b = x;
      break;
  }
  if (!k.tree) return;
  VeskCtree* args[3] = {a ? a : veskCtConstI(0), k.tree, b ? b : veskCtConstI(0)};
  veskPush(veskRtlCall(ord, 3, args));
}
