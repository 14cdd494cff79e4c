// The R family's constraint store.  See rfamily.h.
#include "rfamily.h"

#include <math.h>
#include <string.h>

#include "choice.h"
#include "heap.h"
#include "rtl_errors.h"
#include "runner.h"

namespace {

// Stands for a missing bound and is where the search in bound starts. A candidate at or beyond it
// does not improve on the start, so such a bound, infinity included, counts as none.
const double kNoBound = 1.797693e308;

inline RtlRRecord* newest(const DWORD* x) { return (RtlRRecord*)(ULONG_PTR)*x; }
inline RtlRRecord* olderOf(const RtlRRecord* r) { return (RtlRRecord*)(ULONG_PTR)r->older; }
inline unsigned tagOf(const RtlRRecord* r) { return r->tag & 0xFF; }
inline DWORD* otherOf(const RtlRRecord* r) { return (DWORD*)r->other; }
// The newest record is enough to look at: stepPost moves on from an aliased variable to what it
// stands for, so later relations go to the root and the alias stays on top.
inline bool isAlias(const DWORD* x) {
  const RtlRRecord* r = newest(x);
  return r && tagOf(r) == RtlTagRealAlias;
}

// A null other leaves the offset as a plain constant: tag "<=" with null and 5 is the bound x <=
// 5.
void pushRecord(DWORD* x, unsigned tag, DWORD* other, double offset) {
  RtlRRecord* r = (RtlRRecord*)(ULONG_PTR)rtlHeapAllocExact(sizeof(RtlRRecord));
  r->older = *x;
  r->link = (RtlWord*)x;
  r->family = 0;
  r->tag = tag;
  r->other = (RtlWord*)other;
  r->offset = offset;
  *x = (DWORD)(ULONG_PTR)r;
  rtlTrailRecord((DWORD*)r);
}

// ---- the task stack --------------------------------------------------------------------------

enum Rel : unsigned char { EQ, NE, LE, LT, GE, GT };
// POST still has aliases to follow and a side to choose, ON checks a resolved relation against the
// records of x, and ALIAS ties x to y and carries the records of x over.
enum Op : unsigned char { POST, ON, ALIAS };

// phase and cur make a task resumable: stepOn and stepAlias post a consequence in the middle of
// their walk, return, and go on from cur once that consequence is finished.
struct Task {
  Op op;
  Rel rel;
  unsigned char phase;
  DWORD* x;
  DWORD* y;
  double c;
  RtlRRecord* cur;
};

Task* tasks = nullptr;
int capacity = 0;
int depth = 0;

// The array may move when it grows, so a Task reference held by a step is stale after this call.
// Steps therefore copy the fields they need beforehand and return right after posting. Clearing
// the slot gives the new task phase 0 and no cur.
void pushTask(Op op, Rel rel, DWORD* x, DWORD* y, double c) {
  if (depth == capacity) {
    int grown = capacity ? capacity * 2 : 256;
    tasks = (Task*)rtlRealloc(tasks, (DWORD)grown * sizeof(Task));
    capacity = grown;
  }
  Task& t = tasks[depth++];
  memset(&t, 0, sizeof t);
  t.op = op;
  t.rel = rel;
  t.x = x;
  t.y = y;
  t.c = c;
}
inline void post(Rel rel, DWORD* x, DWORD* y, double c) { pushTask(POST, rel, x, y, c); }
// Reuses the slot of the running task, which has to be the top one. The arguments are passed by
// value, so overwriting that slot does not disturb them.
inline void become(Op op, Rel rel, DWORD* x, DWORD* y, double c) {
  --depth;
  pushTask(op, rel, x, y, c);
}
inline void done() { --depth; }

// x rel 0 + c with x gone: decided on c.
void decide(Rel rel, double c) {
  // This also serves one variable on both sides, where the test is 0 rel c: x < x + 2 has c = 2
  // and holds, x < x + 0 fails.
  bool holds = rel == EQ ? c == 0 : rel == NE ? c != 0 : rel == LE ? c >= 0 : rel == LT ? c > 0
             : rel == GE ? c <= 0 : c < 0;
  if (!holds) Fail();
}

// The relation turned around: x rel y + c is y rel' x - c.
Rel mirror(Rel r) {
  switch (r) {
    case LE: return GE;
    case GE: return LE;
    case LT: return GT;
    case GT: return LT;
    default: return r;
  }
}

void stepPost(Task& t) {
  DWORD* x = t.x;
  DWORD* y = t.y;
  double c = t.c;
  Rel rel = t.rel;
  if (isnan(c)) {  // no real stands in that relation, except "different"
    if (rel != NE) Fail();
    return done();
  }
  // Follows aliases on both sides and moves their offsets into c. With x = u + 3, x <= y + 10
  // becomes u <= y + 7; with y = v + 3 it becomes x <= v + 13. The loop also ends when both sides
  // meet in one variable or in null.
  while (x != y) {
    if (x && isAlias(x)) {
      const RtlRRecord* r = newest(x);
      c -= r->offset;
      x = otherOf(r);
    } else if (y && isAlias(y)) {
      const RtlRRecord* r = newest(y);
      c += r->offset;
      y = otherOf(r);
    } else {
      break;
    }
  }
  if (x == y) {
    decide(rel, c);
    return done();
  }
  // The record goes on the younger variable and refers to the older, or on the only variable there
  // is. Turning the relation around negates c: 0 <= y - 5 becomes y >= 5.
  bool onY;
  if (!y) onY = false;
  else if (!x) onY = true;
  else onY = rtlCellAgeOrder((DWORD)(ULONG_PTR)y, (DWORD)(ULONG_PTR)x) == 1;  // y is the younger
  if (onY) {
    DWORD* s = x;
    x = y;
    y = s;
    c = -c;
    rel = mirror(rel);
  }
  if (rel == EQ) become(ALIAS, EQ, x, y, c);
  else become(ON, rel, x, y, c);
}

void stepAlias(Task& t) {
  // The alias is pushed before the walk, so posts made from now on resolve x to y. The walk then
  // starts with the record beneath it.
  if (t.phase == 0) {
    pushRecord(t.x, RtlTagRealAlias, t.y, t.c);
    t.cur = olderOf(newest(t.x));
    t.phase = 1;
  }
  while (t.cur) {
    RtlRRecord* r = t.cur;
    t.cur = olderOf(r);
    DWORD* y = t.y;
    DWORD* z = otherOf(r);
    double c = t.c, d = r->offset;
    // As x is now y + c, older relations to z are restated between y and z. For x = y + 3, an old
    // x <= z + 10 gives y <= z + 7, and x >= z + 10 gives z <= y - 7. When y and z are both null,
    // the post ends in decide as a check on constants.
    switch (tagOf(r)) {
      case RtlTagRealLe: return post(LE, y, z, d - c);
      case RtlTagRealGe: return post(LE, z, y, c - d);
      case RtlTagRealLt: return post(LT, y, z, d - c);
      case RtlTagRealGt: return post(LT, z, y, c - d);
      case RtlTagRealNe: return post(NE, y, z, d - c);
    }
  }
  done();
}

unsigned tagFor(Rel rel) {
  switch (rel) {
    case NE: return RtlTagRealNe;
    case LE: return RtlTagRealLe;
    case GE: return RtlTagRealGe;
    case LT: return RtlTagRealLt;
    default: return RtlTagRealGt;
  }
}

// x rel y + c on the root x.
void stepOn(Task& t) {
  DWORD* x = t.x;
  DWORD* y = t.y;
  double c = t.c;
  // The chain is entered at its newest record only once; after a posted consequence the walk
  // resumes at cur instead of starting over.
  if (t.phase == 0) {
    t.cur = newest(x);
    t.phase = 1;
  }
  while (t.cur) {
    RtlRRecord* r = t.cur;
    t.cur = olderOf(r);
    unsigned tag = tagOf(r);
    double d = r->offset;
    DWORD* z = otherOf(r);
    // Both relations compare x with the same thing, so c and d alone settle the case. For a new x
    // <= y + 5, an old x <= y + 3 already implies it, an old x > y + 5 contradicts it, and an old
    // x >= y + 5 turns the two into an alias.
    if (z == y) {
      switch (t.rel) {
        case NE:
          if ((tag == RtlTagRealNe && d == c) || (tag == RtlTagRealLe && d < c) || (tag == RtlTagRealGe && d > c) ||
              (tag == RtlTagRealLt && d <= c) || (tag == RtlTagRealGt && d >= c))
            return done();
          // "At most" and "different" at the same offset leave "less". The stronger relation
          // starts as a new task, so it is checked against the whole chain and its own
          // consequences are drawn.
          if (tag == RtlTagRealLe && d == c) return become(POST, LT, x, y, c);
          if (tag == RtlTagRealGe && d == c) return become(POST, GT, x, y, c);
          break;
        case LE:
          if (tag == RtlTagRealNe && d == c) return become(POST, LT, x, y, c);
          if ((tag == RtlTagRealLt && d < c) || (tag == RtlTagRealLe && d <= c)) return done();
          if ((tag == RtlTagRealGt && d >= c) || (tag == RtlTagRealGe && d > c)) Fail();
          if (tag == RtlTagRealGe && d == c) return become(ALIAS, EQ, x, y, c);
          break;
        case GE:
          if (tag == RtlTagRealNe && d == c) return become(POST, GT, x, y, c);
          if ((tag == RtlTagRealLt && d <= c) || (tag == RtlTagRealLe && d < c)) Fail();
          if ((tag == RtlTagRealGt && d > c) || (tag == RtlTagRealGe && d >= c)) return done();
          if (tag == RtlTagRealLe && d == c) return become(ALIAS, EQ, x, y, c);
          break;
        case LT:
          if ((tag == RtlTagRealLt && d <= c) || (tag == RtlTagRealLe && d < c)) return done();
          if ((tag == RtlTagRealGt || tag == RtlTagRealGe) && d >= c) Fail();
          break;
        case GT:
          if ((tag == RtlTagRealLt || tag == RtlTagRealLe) && d <= c) Fail();
          if ((tag == RtlTagRealGt && d >= c) || (tag == RtlTagRealGe && d > c)) return done();
          break;
        default:
          break;
      }
    } else if (z) {
      // Transitive consequences through x's records towards another variable z.
      switch (t.rel) {
        // For example, x <= y + 5 with an old x >= z + 2 gives z <= y + 3.
        case LE:  // z + d <= x <= y + c, z + d < x <= y + c
          if (tag == RtlTagRealGe) return post(LE, z, y, c - d);
          if (tag == RtlTagRealGt) return post(LT, z, y, c - d);
          break;
        case GE:  // y + c <= x <= z + d, y + c <= x < z + d
          if (tag == RtlTagRealLe) return post(LE, y, z, d - c);
          if (tag == RtlTagRealLt) return post(LT, y, z, d - c);
          break;
        // One strict side makes the conclusion strict, so both tags lead to the same post: x < y +
        // 5 with x >= z + 2 gives z < y + 3.
        case LT:
          if (tag == RtlTagRealGe || tag == RtlTagRealGt) return post(LT, z, y, c - d);
          break;
        case GT:
          if (tag == RtlTagRealLe || tag == RtlTagRealLt) return post(LT, y, z, d - c);
          break;
        default:
          break;
      }
    }
  }
  // Reached when no record settled the relation, and after the consequences have been worked off.
  // Weaker records stay in the chain, which is why bound compares all of them.
  pushRecord(x, tagFor(t.rel), y, c);
  done();
}

void run(Rel rel, DWORD* x, DWORD* y, double c) {
  // Drops tasks that an earlier run left unfinished, as one left through Fail would.
  depth = 0;
  post(rel, x, y, c);
  while (depth > 0) {
    Task& t = tasks[depth - 1];
    switch (t.op) {
      case POST: stepPost(t); break;
      case ON: stepOn(t); break;
      case ALIAS: stepAlias(t); break;
    }
  }
}

// ---- bounds ----------------------------------------------------------------------------------
// A variable's bound depends on the bounds of the (older) variables its records refer to.  They
// are computed depth first on an explicit stack, each variable once per question.

struct Memo {
  DWORD* cell;
  // The question this entry belongs to. An entry with another stamp counts as free, so a new
  // question need not clear the table.
  unsigned gen;
  unsigned char state;  // 1 in progress, 2 done
  unsigned char have;
  double value;
};
Memo* memo = nullptr;
unsigned memoSize = 0;  // a power of two
unsigned memoUsed = 0;
unsigned generation = 0;

struct Frame {
  DWORD* cell;
  RtlRRecord* cur;
  double best;
};
Frame* frames = nullptr;
int frameCap = 0;

// A cell not yet seen in this question gets a slot with state 0, so the result is never null.
// Probing ends because memoReserve keeps part of the table free. The pointer is stale once the
// table grows.
Memo* lookup(DWORD* cell) {
  unsigned h = ((DWORD)(ULONG_PTR)cell >> 2) * 2654435761u;
  for (unsigned i = h & (memoSize - 1);; i = (i + 1) & (memoSize - 1)) {
    Memo& m = memo[i];
    if (m.gen != generation) {
      m.gen = generation;
      m.cell = cell;
      m.state = 0;
      m.have = 0;
      ++memoUsed;
      return &m;
    }
    if (m.cell == cell) return &m;
  }
}

// Grows the table once half of it is used, so 1024 slots double at the 512th entry. memoUsed
// restarts at zero because lookup counts the kept entries again.
void memoReserve() {
  if (memoSize && memoUsed * 2 < memoSize) return;
  unsigned grown = memoSize ? memoSize * 2 : 1024;
  // Entries of the current question are kept by rehashing them.
  Memo* old = memo;
  unsigned oldSize = memoSize;
  memo = (Memo*)rtlCalloc(grown, sizeof(Memo));
  memoSize = grown;
  memoUsed = 0;
  for (unsigned i = 0; i < oldSize; i++)
    if (old[i].gen == generation && generation) {
      Memo* m = lookup(old[i].cell);
      *m = old[i];
    }
  rtlFree(old);
}

// The least (upper) or greatest (lower) bound of x; false when it has none.
bool bound(DWORD* x, bool upper, double* out) {
  ++generation;
  if (!generation) {  // wrapped: forget every stamp
    if (memo) memset(memo, 0, memoSize * sizeof(Memo));
    generation = 1;
  }
  memoUsed = 0;
  memoReserve();
  // Only "at most" or "at least" records and aliases count. A strict x < 5 alone therefore gives
  // no upper bound.
  const unsigned own = upper ? RtlTagRealLe : RtlTagRealGe;
  const double start = upper ? kNoBound : -kNoBound;
  int n = 0;
  auto push = [&](DWORD* cell) {
    if (n == frameCap) {
      frameCap = frameCap ? frameCap * 2 : 256;
      frames = (Frame*)rtlRealloc(frames, (DWORD)frameCap * sizeof(Frame));
    }
    frames[n++] = Frame{cell, newest(cell), start};
    // Reserving comes before the lookup, since growing replaces the table that the returned entry
    // lives in.
    memoReserve();
    lookup(cell)->state = 1;
  };
  push(x);
  for (;;) {
    Frame& f = frames[n - 1];
    // All records of this variable are read: its result is stored for the variables that refer to
    // it, and the frame below continues.
    if (!f.cur) {
      Memo* m = lookup(f.cell);
      m->state = 2;
      m->value = f.best;
      m->have = f.best != start;
      if (--n == 0) break;
      continue;
    }
    RtlRRecord* r = f.cur;
    unsigned tag = tagOf(r);
    if (tag != own && tag != RtlTagRealAlias) {
      f.cur = olderOf(r);
      continue;
    }
    DWORD* z = otherOf(r);
    double candidate;
    bool have = true;
    if (!z) {
      candidate = r->offset;
    } else {
      Memo* m = lookup(z);
      if (m->state == 0) {
        // This may move both frames and memo, so neither f nor m is used afterwards. f.cur still
        // points to r, which makes the next visit read it again.
        push(z);
        continue;  // r is looked at again once z's bound is known
      }
      // A variable still in progress gives no bound, so a cycle of references ends here. Otherwise
      // the offset is added: x <= y + 3 with 4 as the upper bound of y gives 7.
      have = m->state == 2 && m->have;
      candidate = r->offset + m->value;
    }
    if (have && (upper ? candidate < f.best : candidate > f.best)) f.best = candidate;
    f.cur = olderOf(r);
  }
  Memo* m = lookup(x);
  *out = m->value;
  return m->have;
}

}  // namespace

extern "C" {

// Like its neighbours, posts x rel y + c, where a null x or y stands for zero: c = 5 with a null y
// fixes x to 5. A contradiction goes through Fail, not through the result.
int WINAPI reql(DWORD* x, double c, DWORD* y) {
  run(EQ, x, y, c);
  return 1;
}
int WINAPI rnel(DWORD* x, double c, DWORD* y) {
  run(NE, x, y, c);
  return 1;
}
int WINAPI rltel(DWORD* x, double c, DWORD* y) {
  run(LE, x, y, c);
  return 1;
}
int WINAPI rltl(DWORD* x, double c, DWORD* y) {
  run(LT, x, y, c);
  return 1;
}

// Needs a post for each pair, as "different" does not carry over from neighbour to neighbour: four
// cells give six posts.
int WINAPI ralldifferent(int count, DWORD** cells) {
  for (int i = 0; i < count; i++)
    for (int j = i + 1; j < count; j++) run(NE, cells[i], cells[j], 0.0);
  return 1;
}
// Neighbours are enough here, because the order carries through the chain. Fewer than two cells
// post nothing.
int WINAPI rallascending(int count, DWORD** cells) {
  for (int i = 0; i + 1 < count; i++) run(LT, cells[i], cells[i + 1], 0.0);
  return 1;
}
int WINAPI ralldescending(int count, DWORD** cells) {
  for (int i = 0; i + 1 < count; i++) run(LT, cells[i + 1], cells[i], 0.0);
  return 1;
}
int WINAPI rascending(int count, DWORD** cells) {
  for (int i = 0; i + 1 < count; i++) run(LE, cells[i], cells[i + 1], 0.0);
  return 1;
}
int WINAPI rdescending(int count, DWORD** cells) {
  for (int i = 0; i + 1 < count; i++) run(LE, cells[i + 1], cells[i], 0.0);
  return 1;
}

// Bit 1 reports a lower bound and bit 2 an upper one, so 3 means both. A missing bound is written
// as minus or plus kNoBound.
ZQRTL_API int rtlRealBounds(DWORD* x, double* lower, double* upper) {
  int result = 0;
  double v;
  if (bound(x, false, &v)) result |= 1;
  *lower = result & 1 ? v : -kNoBound;
  if (bound(x, true, &v)) result |= 2;
  *upper = result & 2 ? v : kNoBound;
  return result;
}

ZQRTL_API void rtlRealValue(DWORD* x, double* out) {
  double lo, hi;
  // A value exists only when both bounds are present and equal; anything else raises the error.
  if (rtlRealBounds(x, &lo, &hi) != 3 || lo != hi) rtlRaise(RTL_ERR_TOO_MANY_BACKTRACKS);
  // Offsets add up inexactly: x = y + 0.1 with y fixed to 0.2 has the bound 0.1 + 0.2, yet
  // posting x = 0.1 + 0.2 resolves to y = (0.1 + 0.2) - 0.1, which is not 0.2.  So a variable
  // already fixed through its alias chain is left as it is, and an alias whose root's own bounds
  // meet has the root fixed instead.
  DWORD* root = x;
  while (root && isAlias(root)) root = otherOf(newest(root));
  // A null root means the alias chain already ends in a constant, so nothing is posted.
  if (root && root != x) {
    double rlo, rhi;
    if (rtlRealBounds(root, &rlo, &rhi) == 3 && rlo == rhi) {
      run(EQ, root, nullptr, rlo);
      root = nullptr;
    }
  }
  // Covers a variable that is its own root and an alias whose root is not fixed by its own bounds.
  if (root) run(EQ, x, nullptr, lo);
  if (out) *out = lo;
}

// Without the solver flag this returns before asking for a value, so a variable with open bounds
// raises no error.
ZQRTL_API void rtlRealForce(DWORD* x) {
  if (!(InitFlags & RTL_INIT_SOLVER)) return;
  double v;
  rtlRealValue(x, &v);
}

}  // extern "C"
