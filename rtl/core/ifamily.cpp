// The I family's constraint store and propagation.  See ifamily.h.
//
// Propagation is a depth-first walk over posting tasks kept on an explicit stack: a task that
// needs a sub-posting sets where it resumes, pushes the sub-task and yields; the sub-task runs to
// completion first, exactly as a recursive call would.  A contradiction calls Fail from inside a
// task; the stack is simply abandoned and starts empty at the next export.
#include "ifamily.h"

#include <stddef.h>

#include <algorithm>
#include <string.h>

#include "choice.h"
#include "heap.h"
#include "rtl_errors.h"
#include "runner.h"
#include "skeleton.h"
#include "compound.h"

namespace {

typedef long long i64;

const i64 kMin = -2147483647LL - 1;
const i64 kMax = 2147483647LL;
const i64 kSpan = kMax - kMin;  // the largest difference of two 32-bit values
const i64 kLabelWidth = 0x40000000;

// ---- records ---------------------------------------------------------------------------------

inline RtlIRecord* newest(const DWORD* x) { return (RtlIRecord*)(ULONG_PTR)*x; }
inline RtlIRecord* olderOf(const RtlIRecord* r) { return (RtlIRecord*)(ULONG_PTR)r->head.older; }
inline unsigned tagOf(const RtlIRecord* r) { return r->head.tag & 0xFF; }
inline DWORD* otherOf(const RtlIRecord* r) { return (DWORD*)(ULONG_PTR)r->head.datum; }
inline i64 offsetOf(const RtlIRecord* r) {
  if (r->head.tag & RTL_I_WIDE) return (i64)(((unsigned long long)(unsigned)r->offsetHigh << 32) | (unsigned)r->offset);
  return r->offset;
}
inline bool isAlias(const DWORD* x) {
  const RtlIRecord* r = newest(x);
  return r && tagOf(r) == RtlTagAlias;
}
inline RtlDependent* dependentsOf(const RtlIRecord* r) { return (RtlDependent*)(ULONG_PTR)r->head.family; }

// ---- resolving alias chains ----------------------------------------------------------------
//
// A chain of aliases can be as long as the number of variables tied together, and labelling
// resolves every member of the chain in turn, so the way from each cell to the end of its chain
// is remembered: the end (a root, or a fixed variable whose value is read each time), the sum of
// the offsets up to it and the youngest record on the way.  An entry holds while every record on
// its way is alive and the cell still holds the record it held then:
//   - no record covered an alias and no hinitl ran (storeEpoch), no trail was undone at the end
//     of a query (the floor below) and choice points are present then and now;
//   - a backtrack undoes only records at or above the heap top it puts back, and gives back
//     only that memory (rtlBacktrackFloor): entries whose youngest record lies below survive;
//   - the heap top put down otherwise (rtlHeapLowered; a top found lower than before) counts as
//     a backtrack to it.
// A root that became an alias since only lengthens the way, and the walk goes on from it; the
// alias that fixes a variable is never part of a way, so the ways outlive the labelling that
// backtracking takes back.

}  // namespace

// Zqpred_hltov (ifamily.S) reads the remembered ways itself: the table and the words that say
// whether it holds, at the offsets ifamily.h gives.
struct ResolveMemo {
  DWORD* cell;
  DWORD newest;  // the cell's alias record
  DWORD* end;
  unsigned gen;
  i64 sum;
  DWORD youngest;  // the highest address of a record on the way
  DWORD unused;
};
struct MemoState {
  unsigned gen;
  unsigned epoch;       // storeEpoch when the table was last emptied
  unsigned storeEpoch;  // bumped by every record covering an alias and every hinitl
  DWORD lowered;        // rtlHeapLowered then
  DWORD inSearch;       // whether choice points were present then
  DWORD top;            // the heap top at the last resolve
};
enum { kMemoSlots = RTL_I_MEMO_SLOTS, kMemoPath = 256 };
extern "C" {
__attribute__((visibility("hidden"))) ResolveMemo rtlIMemo[kMemoSlots];
__attribute__((visibility("hidden"))) MemoState rtlIMemoState = {1, 0, 0, 0, 0, 0};
}
static_assert(sizeof(ResolveMemo) == RTL_I_MEMO_ENTRY_BYTES && offsetof(ResolveMemo, cell) == RTL_I_MEMO_CELL &&
                  offsetof(ResolveMemo, newest) == RTL_I_MEMO_NEWEST && offsetof(ResolveMemo, end) == RTL_I_MEMO_END &&
                  offsetof(ResolveMemo, gen) == RTL_I_MEMO_GEN && offsetof(ResolveMemo, sum) == RTL_I_MEMO_SUM,
              "ResolveMemo as ifamily.S reads it");
static_assert(offsetof(RtlIRecord, head.tag) == RTL_I_RECORD_TAG && offsetof(RtlIRecord, head.datum) == RTL_I_RECORD_OTHER &&
                  offsetof(RtlIRecord, offset) == RTL_I_RECORD_OFFSET && RtlTagAlias == RTL_I_TAG_ALIAS &&
                  RTL_NO_CHOICE_POINT == RTL_I_NO_CHOICE_POINT,
              "RtlIRecord as ifamily.S reads it");
static_assert(offsetof(MemoState, gen) == RTL_I_MEMO_STATE_GEN && offsetof(MemoState, epoch) == RTL_I_MEMO_STATE_EPOCH &&
                  offsetof(MemoState, storeEpoch) == RTL_I_MEMO_STATE_STORE_EPOCH &&
                  offsetof(MemoState, lowered) == RTL_I_MEMO_STATE_LOWERED &&
                  offsetof(MemoState, inSearch) == RTL_I_MEMO_STATE_IN_SEARCH && offsetof(MemoState, top) == RTL_I_MEMO_STATE_TOP,
              "MemoState as ifamily.S reads it");

namespace {

ResolveMemo (&memo)[kMemoSlots] = rtlIMemo;
unsigned& storeEpoch = rtlIMemoState.storeEpoch;
unsigned& memoGen = rtlIMemoState.gen;
unsigned& memoEpoch = rtlIMemoState.epoch;
DWORD& memoTop = rtlIMemoState.top;
DWORD& memoLowered = rtlIMemoState.lowered;
DWORD& memoInSearch = rtlIMemoState.inSearch;
unsigned short memoLive[kMemoSlots];  // the slots written in this generation, each once
unsigned memoLiveCount = 0;
DWORD memoYoungest = 0;  // no live entry has a younger record

inline unsigned memoIndex(const DWORD* x) { return ((DWORD)(ULONG_PTR)x >> 2) & (kMemoSlots - 1); }
inline ResolveMemo& memoSlot(const DWORD* x) { return memo[memoIndex(x)]; }

// Forgets every entry.
__attribute__((noinline)) void memoReset(DWORD inSearch) {
  if (++memoGen == 0) {
    memset(memo, 0, sizeof memo);
    memoGen = 1;
  }
  memoLiveCount = 0;
  memoYoungest = 0;
  memoEpoch = storeEpoch;
  memoLowered = rtlHeapLowered;
  memoInSearch = inSearch;
  rtlBacktrackFloor = 0xFFFFFFFFu;
}

// Forgets the entries with a record at or above the lowest heap top put back since.
__attribute__((noinline)) void memoPrune(DWORD top) {
  DWORD floor = rtlBacktrackFloor < top ? rtlBacktrackFloor : top;
  rtlBacktrackFloor = 0xFFFFFFFFu;
  if (memoYoungest < floor) return;  // every way lies below
  unsigned kept = 0;
  DWORD youngest = 0;
  for (unsigned i = 0; i < memoLiveCount; i++) {
    ResolveMemo& e = memo[memoLive[i]];
    if (e.youngest >= floor) {
      e.gen = 0;
      continue;
    }
    if (e.youngest > youngest) youngest = e.youngest;
    memoLive[kept++] = memoLive[i];
  }
  memoLiveCount = kept;
  memoYoungest = youngest;
}

inline void memoSync() {
  DWORD inSearch = CP != RTL_NO_CHOICE_POINT;
  DWORD top = MNEXT;
  if (memoEpoch != storeEpoch || memoLowered != rtlHeapLowered || memoInSearch != inSearch) memoReset(inSearch);
  else if (rtlBacktrackFloor != 0xFFFFFFFFu || top < memoTop) memoPrune(top);
  memoTop = top;
}

// The result at the end e of a way with the sum s: e itself when it is a root, its value when
// it is fixed (the only alias a walk stops at).
__attribute__((always_inline)) inline DWORD* endOfWay(DWORD* e, i64 s, i64* sum) {
  if (e && isAlias(e)) {
    *sum = s + offsetOf(newest(e));
    return nullptr;
  }
  *sum = s;
  return e;
}

__attribute__((noinline)) DWORD* resolveChain(DWORD* x, i64* sum) {
  memoSync();
  // Every hop (a step over one record, or a remembered way) is written again with the end
  // found, so that a way that grew hop by hop is one hop the next time.
  DWORD* path[kMemoPath];
  i64 at[kMemoPath];
  DWORD young[kMemoPath];  // the youngest record of each hop and of those past the last one kept
  int n = 0;
  int kept = -1;  // the last hop, when it was a remembered way that reached the end
  i64 s = 0;
  const unsigned gen = memoGen;
  for (;;) {
    if (!x || !isAlias(x)) break;  // a root
    const RtlIRecord* r = newest(x);
    DWORD* next = otherOf(r);
    if (!next) break;  // fixed
    const ResolveMemo& m = memoSlot(x);
    i64 d;
    DWORD y;
    bool hit = m.gen == gen && m.cell == x && m.newest == *x;
    if (hit) {
      d = m.sum;
      y = m.youngest;
      next = m.end;
    } else {
      d = offsetOf(r);
      y = (DWORD)(ULONG_PTR)r;
    }
    if (n < kMemoPath) {
      path[n] = x;
      at[n] = s;
      young[n] = y;
      kept = hit ? n : -1;
      n++;
    } else {
      if (y > young[n - 1]) young[n - 1] = y;
      kept = -1;
    }
    s += d;
    x = next;
  }
  DWORD youngest = 0;
  for (int i = n; i-- > 0;) {
    if (young[i] > youngest) youngest = young[i];
    if (i == kept) continue;  // its way is the one found
    DWORD* c = path[i];
    unsigned k = memoIndex(c);
    ResolveMemo& e = memo[k];
    if (e.gen != gen) memoLive[memoLiveCount++] = (unsigned short)k;
    e.cell = c;
    e.newest = *c;
    e.end = x;
    e.gen = gen;
    e.sum = s - at[i];
    e.youngest = youngest;
  }
  if (youngest > memoYoungest) memoYoungest = youngest;
  return endOfWay(x, s, sum);
}

// ---- what each record keeps beside it --------------------------------------------------------
//
// Past a record lie words of its own (the record's layout is unchanged: they are allocated with
// it, after the place of a wide record's high word, and die with it): the first record of its
// chain (base), the newest record below it that is not a relative disequality (next: most
// walks look only at absolute records and relative bounds, while a variable in a permutation
// problem holds mostly relative disequalities), the newest absolute upper bound, lower bound and
// disequality and the newest relative bound at or below it (le, ge, ne, rb; an absolute
// disequality links to the next one down in same, and keeps the values of all of them in a
// window), the watchers of the chain's relative records (own), and for a relative record the next
// older record of the chain that names the same variable with the same kind, disequality or bound
// (same).  None of them changes while the record lives: the records below a record never change.
// The words that do are boundWatch, which says what the dependents list hung on the record needs
// to hear, and on an alias, whether its notification has ended (notified).
//
// Past a watcher (x in y's dependents list) lie the newest disequality and the newest bound of
// x's chain that name y, and the base of the chain they belong to.  A change of y then visits
// only those records of x instead of all of them.  The heads change as x gets new records
// towards y (on the word trail, so a backtrack puts them back); they hold while x's chain has
// the same base, which a cell made fresh (hinitl, a reused cell) does not have, and then the
// visit walks x's chain as it is.  A cell changes only by this family's pushes, hinitl and the
// trails; its records are never shared with another cell.

struct SideWords {  // what every record has beside it (an absolute bound no more)
  RtlIRecord* base;
  RtlIRecord* next;
  RtlIRecord* le;    // the newest absolute upper bound at or below the record
  RtlIRecord* ge;    // lower bound
  RtlIRecord* ne;    // disequality
  RtlIRecord* rb;    // the newest relative bound at or below the record
  // Whether a watcher in the dependents list hung on the record may pass a change of a bound on:
  // one for an alias, or one whose variable holds a relative bound towards this one (set on the
  // word trail when such a watcher joins, carried up to each newer record).
  DWORD boundWatch;
  // The watchers of the chain's relative records, newest first (linked through their nextOwn):
  // one in the list of each variable the records name.  Carried up to each newer record.
  RtlDependent* own;
  // On a variable's newest record, an alias: set once the notification of the value or the
  // alias has visited every watcher (0 on every new record).
  DWORD notified;
  // The first watcher of the dependents list that a change of the variable looks at: the head,
  // or the one past the watchers at the head whose variables have been fixed directly since they
  // joined (see firstToHear).  Carried up to each newer record.
  RtlDependent* hears;
  // The values of le and ge (the ends of the 32-bit range where there is none).
  int upper, lower;
};
struct RecordSide : SideWords {
  RtlIRecord* same;  // relative records; an absolute disequality: the ne of the one below it
};
struct WatchSide {
  RtlIRecord* ne;
  RtlIRecord* bound;
  RtlIRecord* base;  // 0: the heads were never worked out
  // While x is an alias of y: whether a change of y passed on to x can reach anything below x
  // (a watcher of x, or of an alias below x, that is not itself an alias of the variable it
  // watches), and the least and greatest offset from x of x and the aliases below it.  Worked out
  // when x becomes the alias (summarise); read only while that alias lives.
  DWORD relays;
  int lowest, highest;  // a range beyond 32 bits counts as relaying
  // The run of watchers from this one down that a change of y can pass over at once: aliases of y
  // made after the older ones of the run, which relay nothing (the watcher is the run's first when
  // it is one of them).  end: the first watcher below the run (0: the end of the list), or the
  // watcher itself when it begins no run; low, high: the least and greatest offset from y of the
  // aliases in the run and those below them.  Worked out when the watcher is made; the watchers
  // below it do not change while it lives (a backtrack that took one of their aliases would take
  // this watcher first).
  RtlDependent* runEnd;
  int runLow, runHigh;  // a range beyond 32 bits ends the run before the watcher
  RtlDependent* nextOwn;  // the next older watcher of x's chain (SideWords::own)
  // y's cell and the first record of the chain whose list the watcher joined.
  DWORD* watched;
  RtlIRecord* watchedBase;
};
// Past an absolute disequality's side lie the values of it and of every absolute disequality
// below it, as bits of a window of 64 values that the first disequality of the chain centres on
// its value: whether a value is excluded is then one test instead of a walk down the `same`
// links.  all: every one of those values lies in the window (otherwise a value outside it is
// looked for by the walk).
struct NeValues {
  int low;
  DWORD all;
  DWORD bits[2];
};
enum {
  kAbsSideBytes = sizeof(SideWords),
  kRelSideBytes = sizeof(RecordSide),
  kNeSideBytes = sizeof(RecordSide) + sizeof(NeValues),
  kWatcherBytes = sizeof(RtlDependent) + sizeof(WatchSide)
};

// At the same place after a record of either width (a narrow one leaves its high word unused).
inline RecordSide* sideOf(const RtlIRecord* r) { return (RecordSide*)((BYTE*)r + RTL_I_WIDE_RECORD_BYTES); }
inline WatchSide* sideOf(const RtlDependent* w) { return (WatchSide*)(w + 1); }
inline RtlIRecord* baseOf(const RtlIRecord* r) { return sideOf(r)->base; }

// Records in one chain lie in the order they were pushed: the heap only grows while they live.
inline bool newerThan(const RtlIRecord* a, const RtlIRecord* b) { return (ULONG_PTR)a > (ULONG_PTR)b; }

inline bool relativeNe(const RtlIRecord* r) { return r->head.datum && tagOf(r) == RtlTagDiffNe; }
inline NeValues* neValuesOf(const RtlIRecord* r) { return (NeValues*)(sideOf(r) + 1); }

// Whether an absolute disequality at n lies in the chain of absolute disequalities from ne down
// and is newer than the record `first` (0: any).
__attribute__((always_inline)) inline bool excludedAt(const RtlIRecord* ne, int n, const RtlIRecord* first) {
  if (!ne || !newerThan(ne, first)) return false;
  const NeValues* v = neValuesOf(ne);
  unsigned k = (unsigned)n - (unsigned)v->low;
  if (k < 64) {
    if (!(v->bits[k >> 5] >> (k & 31) & 1)) return false;
    if (!first) return true;
  } else if (v->all) {
    return false;
  }
  for (const RtlIRecord* r = ne; r && newerThan(r, first); r = sideOf(r)->same)
    if (r->offset == n) return true;
  return false;
}

// The place in the window of the first value at or below / at or above place k that no
// disequality excludes: -1 / 64 when there is none in the window.
inline int openBelow(const NeValues* v, unsigned k) {
  if (k >= 32) {
    DWORD open = ~v->bits[1] & (k == 63 ? ~0u : (2u << (k - 32)) - 1);
    if (open) return 63 - __builtin_clz(open);
    k = 31;
  }
  DWORD open = ~v->bits[0] & (k == 31 ? ~0u : (2u << k) - 1);
  return open ? 31 - __builtin_clz(open) : -1;
}
inline int openAbove(const NeValues* v, unsigned k) {
  if (k < 32) {
    DWORD open = ~v->bits[0] & ~((1u << k) - 1);
    if (open) return __builtin_ctz(open);
    k = 32;
  }
  DWORD open = ~v->bits[1] & ~((1u << (k - 32)) - 1);
  return open ? 32 + __builtin_ctz(open) : 64;
}

// That disequality itself (0 when there is none).
const RtlIRecord* excludedRecord(const RtlIRecord* ne, int n, const RtlIRecord* first) {
  for (const RtlIRecord* r = ne; r && newerThan(r, first); r = sideOf(r)->same)
    if (r->offset == n) return r;
  return nullptr;
}

// The newest record at or below r / below r that is not a relative disequality.
inline RtlIRecord* skipNe(RtlIRecord* r) { return r && relativeNe(r) ? sideOf(r)->next : r; }
inline RtlIRecord* nextOf(const RtlIRecord* r) { return sideOf(r)->next; }

// The first watcher of the dependents list hung on r that a change of its variable looks at.
// A watcher of a variable fixed directly hears nothing (its own fixing decides its records
// towards this one), and it stays so until a backtrack, which takes back the value and the
// watchers passed over with it (on the word trail); a cell made fresh since holds a variable
// whose watcher hears nothing either until it names this variable again, and addDependent then
// starts at the head again.
inline RtlDependent* firstToHear(const RtlIRecord* r) { return sideOf(r)->hears; }


// The root of x's chain (0 when x is fixed) and the sum of the offsets on the way.
__attribute__((always_inline)) inline DWORD* resolve(DWORD* x, i64* sum) {
  if (!x || !isAlias(x)) {
    *sum = 0;
    return x;
  }
  const RtlIRecord* r = newest(x);
  DWORD* y = otherOf(r);
  if (!y || !isAlias(y)) {  // one step: a fixed variable or a direct alias
    *sum = offsetOf(r);
    return y;
  }
  // Two steps or more: most often y's way is remembered (x is seldom resolved twice).
  memoSync();
  const ResolveMemo& m = memoSlot(y);
  if (m.gen == memoGen && m.cell == y && m.newest == *y) {
    DWORD* e = m.end;
    const RtlIRecord* re = e ? newest(e) : nullptr;
    if (!re || tagOf(re) != RtlTagAlias || !otherOf(re)) return endOfWay(e, offsetOf(r) + m.sum, sum);
  }
  return resolveChain(x, sum);
}

// ---- the array family's index wake ---------------------------------------------------------
//
// While index constraints exist (rtlArrayIndexList is nonzero), every absolute record that a
// posting adds to a variable is queued and handed to rtlArrayIndexWake once the posting has run
// to its end: the hook posts constraints of its own, which must not run inside the task stack of
// the posting that woke it.  Postings the hook makes add to the same queue, which the outermost
// posting drains.  A Fail abandons the queue; the next posting sees that by the backtrack count
// and starts with an empty one.

struct IndexWake {
  DWORD* cell;
  int kind;  // the record's tag, or 0: x became an alias and its whole domain changed
  int value;
};
IndexWake* wakes = nullptr;
int wakeCapacity = 0, wakeCount = 0, wakeNext = 0;
int depth = 0;  // of the task stack (below)
bool draining = false;
unsigned long long drainBacktracks = 0;
DWORD drainCP = 0, drainTop = 0;

__attribute__((noinline)) void queueWakeSlow(DWORD* x, int kind, i64 value) {
  if (value < kMin || value > kMax) return;  // a bound beyond 32 bits says nothing about an index
  if (wakeCount == wakeCapacity) {
    int grown = wakeCapacity ? wakeCapacity * 2 : 64;
    wakes = (IndexWake*)rtlRealloc(wakes, (DWORD)grown * sizeof(IndexWake));
    wakeCapacity = grown;
  }
  wakes[wakeCount++] = IndexWake{x, kind, (int)value};
}

inline void queueWake(DWORD* x, int kind, i64 value) {
  if (rtlArrayIndexList && depth != 0) queueWakeSlow(x, kind, value);
}

// The record joins the current choice point's record trail.
inline void trailRecord(DWORD* record) { rtlTrailRecordInline(record); }

// A new record r over x's newest record `covered`: its head but the tag and the offset, and the
// words beside it as the record below leaves them (the caller puts in what the record itself
// changes).
__attribute__((always_inline)) inline RecordSide* startRecord(RtlIRecord* r, DWORD* x, RtlIRecord* covered, DWORD* other) {
  r->head.older = (DWORD)(ULONG_PTR)covered;
  r->head.link = (RtlWord*)x;
  r->head.datum = (RtlWord)(ULONG_PTR)other;
  RecordSide* side = sideOf(r);
  if (covered) {
    r->head.family = covered->head.family;  // the dependents list moves up
    const RecordSide* below = sideOf(covered);
    // Word by word: a block copy of eight words is slower here.
    side->base = below->base;
    side->next = below->next;
    side->le = below->le;
    side->ge = below->ge;
    side->ne = below->ne;
    side->rb = below->rb;
    side->boundWatch = below->boundWatch;
    side->own = below->own;
    side->notified = 0;
    side->hears = below->hears;
    side->upper = below->upper;
    side->lower = below->lower;
    if (!relativeNe(covered)) side->next = covered;
  } else {
    r->head.family = 0;
    static_cast<SideWords&>(*side) = SideWords{r, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, (int)kMax, (int)kMin};
  }
  return side;
}

// The record joins x's chain and the record trail.
__attribute__((always_inline)) inline void linkRecord(DWORD* x, RtlIRecord* r) {
  *x = (DWORD)(ULONG_PTR)r;
  trailRecord((DWORD*)r);
}

__attribute__((always_inline)) inline RtlIRecord* pushRecord(DWORD* x, unsigned tag, DWORD* other, i64 offset) {
  RtlIRecord* covered = newest(x);
  // Only a record that covers x's alias breaks the chains through x; a record on a root (an
  // alias too) only lengthens them.
  if (covered && tagOf(covered) == RtlTagAlias) ++storeEpoch;
  if (!other) queueWake(x, (int)tag, offset);
  else if (tag == RtlTagAlias) queueWake(x, 0, 0);
  bool wide = offset < kMin || offset > kMax;
  bool absNe = !other && tag == RtlTagDiffNe;
  DWORD bytes = RTL_I_WIDE_RECORD_BYTES + (absNe ? kNeSideBytes : other ? kRelSideBytes : kAbsSideBytes);
  RtlIRecord* r = (RtlIRecord*)(ULONG_PTR)rtlHeapTakeFast(bytes);
  RecordSide* side = startRecord(r, x, covered, other);
  r->head.tag = tag | (wide ? RTL_I_WIDE : 0);
  r->offset = (int)(unsigned)(unsigned long long)offset;
  if (wide) r->offsetHigh = (int)(offset >> 32);
  if (other) {
    if (tag == RtlTagDiffLe || tag == RtlTagDiffGe) side->rb = r;
    side->same = nullptr;  // addDependent fills it in
  } else if (tag == RtlTagDiffLe) {
    side->le = r;
    side->upper = r->offset;  // an absolute bound is always a 32-bit value
  } else if (tag == RtlTagDiffGe) {
    side->ge = r;
    side->lower = r->offset;
  } else if (absNe) {
    const RtlIRecord* older = side->ne;
    side->ne = r;
    side->same = (RtlIRecord*)older;
    NeValues* v = neValuesOf(r);
    int n = (int)offset;  // an absolute disequality is always a 32-bit value
    if (older) {
      *v = *neValuesOf(older);
    } else {
      v->low = n < (int)kMin + 32 ? (int)kMin : n - 32;
      v->all = 1;
      v->bits[0] = v->bits[1] = 0;
    }
    unsigned k = (unsigned)n - (unsigned)v->low;
    if (k < 64) v->bits[k >> 5] |= 1u << (k & 31);
    else v->all = 0;
  }
  linkRecord(x, r);
  return r;
}

// htrailio, inline.
inline void trailWord(DWORD* at, DWORD value) {
  DWORD cp = CP;
  if (cp != RTL_NO_CHOICE_POINT && *at != value) {
    RtlTrailEntry* e = (RtlTrailEntry*)(ULONG_PTR)rtlHeapTakeFast(sizeof(RtlTrailEntry));
    RtlChoicePoint* f = (RtlChoicePoint*)(ULONG_PTR)cp;
    e->next = f->wordTrail;
    e->address = at;
    e->old = *at;
    f->wordTrail = (DWORD)(ULONG_PTR)e;
  }
  *at = value;
}
inline void trailHead(RtlIRecord** at, RtlIRecord* r) { trailWord((DWORD*)at, (DWORD)(ULONG_PTR)r); }

// A word beside the record r written on the word trail, unless r is younger than the current
// choice point: a backtrack to it takes r off its chain.
inline void setSideWord(const RtlIRecord* r, DWORD* at, DWORD value) {
  DWORD cp = CP;
  if (cp != RTL_NO_CHOICE_POINT && (DWORD)(ULONG_PTR)r < ((const RtlChoicePoint*)(ULONG_PTR)cp)->savedTop) trailWord(at, value);
  else *at = value;
}

inline bool isBound(unsigned tag) { return tag == RtlTagDiffLe || tag == RtlTagDiffGe; }

// The newest disequality and the newest bound at or below r that name y.
void findTowards(RtlIRecord* r, const DWORD* y, RtlIRecord** ne, RtlIRecord** bound) {
  *ne = *bound = nullptr;
  for (; r && !(*ne && *bound); r = olderOf(r)) {
    if (otherOf(r) != y) continue;
    unsigned tag = tagOf(r);
    if (tag == RtlTagDiffNe) {
      if (!*ne) *ne = r;
    } else if (isBound(tag) && !*bound) {
      *bound = r;
    }
  }
}

// Enters x once in y's dependents list; a y without records first gets an upper bound of
// 2147483647 to carry the list.  r is x's new record towards y (0 for an alias), which joins
// the watcher's heads.
RtlDependent* addDependent(DWORD* y, DWORD* x, RtlIRecord* r, bool* created = nullptr) {
  if (!*y) pushRecord(y, RtlTagDiffLe, nullptr, kMax);
  RtlIRecord* h = newest(y);
  RtlDependent* w = dependentsOf(h);
  for (; w; w = (RtlDependent*)(ULONG_PTR)w->previous)
    if (w->cell == (RtlWord*)x && (w->tag & 0xFF) == RtlTagWatch) break;
  bool found = w != nullptr;
  if (!r || tagOf(r) != RtlTagDiffNe) trailWord(&sideOf(h)->boundWatch, 1);
  if (!found) {
    w = (RtlDependent*)(ULONG_PTR)rtlHeapTakeFast(kWatcherBytes);
    w->previous = h->head.family;
    w->head = &h->head.family;
    w->cell = (RtlWord*)x;
    w->tag = RtlTagWatch;
    h->head.family = (RtlWord)(ULONG_PTR)w;
    trailRecord((DWORD*)w);
    *sideOf(w) = WatchSide{nullptr, nullptr, nullptr, 1, 0, 0, w, 0, 0, nullptr, y, baseOf(h)};
  }
  if (sideOf(h)->hears != dependentsOf(h)) setSideWord(h, (DWORD*)&sideOf(h)->hears, h->head.family);
  if (created) *created = !found;
  if (!r) return w;
  WatchSide* ws = sideOf(w);
  RtlIRecord* base = baseOf(r);
  if (found && ws->base == base) {
    RtlIRecord** head = tagOf(r) == RtlTagDiffNe ? &ws->ne : &ws->bound;
    sideOf(r)->same = *head;
    trailHead(head, r);
    return w;
  }
  // A new watcher, or heads made for a chain x no longer holds: from x's records as they are.
  RtlIRecord* older[2];  // disequality, bound
  findTowards(olderOf(r), y, &older[0], &older[1]);
  bool ne = tagOf(r) == RtlTagDiffNe;
  sideOf(r)->same = older[ne ? 0 : 1];
  older[ne ? 0 : 1] = r;
  if (found) {
    trailHead(&ws->ne, older[0]);
    trailHead(&ws->bound, older[1]);
    trailHead(&ws->base, base);
    trailWord((DWORD*)&ws->nextOwn, (DWORD)(ULONG_PTR)sideOf(r)->own);
  } else {
    *ws = WatchSide{older[0], older[1], base, 1, 0, 0, w, 0, 0, sideOf(r)->own, ws->watched, ws->watchedBase};
  }
  sideOf(r)->own = w;  // r was just pushed: no trail
  return w;
}

// x has just become an alias through the watcher w in its root's list: what a change of the
// root passed on to x can reach.  x's list no longer changes while the alias lives (only roots
// get watchers), and of its watchers only the active ones count: one made inert before the alias
// comes back only by a backtrack that takes the alias too.  An alias below x was summarised when
// it became one, and its list has not changed since either.
void summarise(DWORD* x, RtlDependent* w, bool created) {
  WatchSide* into = sideOf(w);
  DWORD relays = 0;
  i64 lowest = 0, highest = 0;
  for (const RtlDependent* u = dependentsOf(newest(x)); u; u = (const RtlDependent*)(ULONG_PTR)u->previous) {
    if ((u->tag & 0xFF) != RtlTagWatch) continue;
    const RtlIRecord* rc = newest((const DWORD*)u->cell);
    if (!rc || tagOf(rc) != RtlTagAlias || otherOf(rc) != x || sideOf(u)->relays) {
      relays = 1;
      break;
    }
    i64 d = offsetOf(rc);
    const WatchSide* below = sideOf(u);
    if (d + below->lowest < lowest) lowest = d + below->lowest;
    if (d + below->highest > highest) highest = d + below->highest;
  }
  if (lowest < kMin || highest > kMax) relays = 1;
  into->relays = relays;
  into->lowest = relays ? 0 : (int)lowest;
  into->highest = relays ? 0 : (int)highest;
  // A watcher made for the alias begins a run when it relays nothing; it lies on top of the list
  // of x's root, and the run goes on through the run that begins below it.
  if (!created || relays) return;
  i64 d = offsetOf(newest(x));
  i64 low = d + lowest, high = d + highest;
  RtlDependent* end = (RtlDependent*)(ULONG_PTR)w->previous;
  if (end) {
    const WatchSide* below = sideOf(end);
    if (below->runEnd != end) {
      if (below->runLow < low) low = below->runLow;
      if (below->runHigh > high) high = below->runHigh;
      end = below->runEnd;
    }
  }
  if (low < kMin || high > kMax) return;
  into->runEnd = end;
  into->runLow = (int)low;
  into->runHigh = (int)high;
}

// ---- the task stack --------------------------------------------------------------------------

enum Rel : unsigned char { EQ, NE, LE, GE };
enum Op : unsigned char { POST, ABS_LE, ABS_GE, ABS_NE, FIX, ALIAS, REL_LE, REL_GE, REL_NE, CARRY, NOTIFY };
// The phase of a fixing past its notification (phases 1 to 3, as a notification's).
enum { kFixedWalk = 4 };

struct Task {
  Op op;
  unsigned char phase;
  Rel rel;
  unsigned char t;  // CARRY: the new record's tag; NOTIFY: the change's tag
  DWORD* x;
  DWORD* y;
  DWORD* z;
  i64 n;  // the constant or offset
  RtlIRecord* cur;
  RtlIRecord* cur2;
  RtlDependent* w;
  DWORD head;  // x's cell when a visit began
};

Task* tasks = nullptr;
int capacity = 0;
int highWater = 0;

__attribute__((noinline)) void growTasks() {
  int grown = capacity ? capacity * 2 : 256;
  tasks = (Task*)rtlRealloc(tasks, (DWORD)grown * sizeof(Task));
  capacity = grown;
}

// A task starts in phase 0, and every step sets the fields a later phase reads before it reads
// them, so only the operands are filled in.
inline Task& setTask(Task& t, Op op, Rel rel, DWORD* x, DWORD* y, i64 n, unsigned char tag = 0) {
  t.op = op;
  t.phase = 0;
  t.rel = rel;
  t.t = tag;
  t.x = x;
  t.y = y;
  t.n = n;
  return t;
}

// A new task on top; it runs to completion before the task below it resumes.
__attribute__((always_inline)) inline void child(Op op, Rel rel, DWORD* x, DWORD* y, i64 n, unsigned char tag = 0) {
  if (depth == capacity) growTasks();
  setTask(tasks[depth++], op, rel, x, y, n, tag);
  if (depth > highWater) highWater = depth;
}
void stepPost(Task& t);

// A sub-posting.  Its first step only resolves and classifies, and the task that posts it
// returns at once, so that step runs here rather than through the loop.
inline void post(Rel rel, DWORD* x, DWORD* y, i64 n) {
  child(POST, rel, x, y, n);
  stepPost(tasks[depth - 1]);
}

// The current task becomes another (a tail call).
inline void become(Op op, Rel rel, DWORD* x, DWORD* y, i64 n, unsigned char tag = 0) {
  setTask(tasks[depth - 1], op, rel, x, y, n, tag);
}
inline void done() { --depth; }

// x R y + c with both sides resolved to the same root (or both constant): decided by c.
void decide(Rel rel, i64 c) {
  bool holds = rel == EQ ? c == 0 : rel == NE ? c != 0 : rel == LE ? c >= 0 : c <= 0;
  if (!holds) Fail();
}

// ---- the tasks -------------------------------------------------------------------------------

void stepPost(Task& t) {
  DWORD* x = t.x;
  DWORD* y = t.y;
  i64 c = t.n;
  Rel rel = t.rel;
  i64 sx, sy;
  x = resolve(x, &sx);
  y = resolve(y, &sy);
  c = c - sx + sy;
  if (rel == GE) {  // x >= y + c is y <= x - c
    DWORD* s = x;
    x = y;
    y = s;
    c = -c;
    rel = LE;
  }
  if (x == y) {
    decide(rel, c);
    done();
    return;
  }
  if (!x) {  // 0 R y + c
    if (rel == EQ) become(FIX, EQ, y, nullptr, -c);
    else if (rel == NE) become(ABS_NE, NE, y, nullptr, -c);
    else become(ABS_GE, GE, y, nullptr, -c);
    return;
  }
  if (!y) {
    if (rel == EQ) become(FIX, EQ, x, nullptr, c);
    else if (rel == NE) become(ABS_NE, NE, x, nullptr, c);
    else become(ABS_LE, LE, x, nullptr, c);
    return;
  }
  bool xYounger = rtlCellAgeOrder((DWORD)(ULONG_PTR)x, (DWORD)(ULONG_PTR)y) == 1;
  if (rel == EQ) {
    if (xYounger) become(ALIAS, EQ, x, y, c);
    else become(ALIAS, EQ, y, x, -c);
  } else if (rel == NE) {
    if (xYounger) become(REL_NE, NE, x, y, c);
    else become(REL_NE, NE, y, x, -c);
  } else {
    if (xYounger) become(REL_LE, LE, x, y, c);
    else become(REL_GE, GE, y, x, -c);
  }
}

// What settles x <= n (upper) or x >= n at the walk's position s, as a walk over x's records
// newest first would meet it (see excludeValue): the newest bound of either kind, a disequality
// at n, or a relative bound of the other kind, which passes the bound on (the caller looks for
// those newer than *first).
enum Settle { kNone, kImplied, kOpposite, kValue };
__attribute__((always_inline)) inline Settle settleBound(const RecordSide* s, int n, bool upper, const RtlIRecord** first) {
  Settle what = kNone;
  *first = nullptr;
  if (n < s->upper && n > s->lower) {  // strictly between the bounds: only a disequality at n
    if (!excludedAt(s->ne, n, nullptr)) return kNone;
    if (s->rb) *first = excludedRecord(s->ne, n, nullptr);
    return kValue;
  }
  if (const RtlIRecord* b = upper ? s->le : s->ge; b && (upper ? b->offset <= n : b->offset >= n)) {
    *first = b;
    what = kImplied;
  }
  const RtlIRecord* opposite = upper ? s->ge : s->le;
  if (opposite && (upper ? opposite->offset >= n : opposite->offset <= n) && newerThan(opposite, *first)) {
    *first = opposite;
    what = kOpposite;
  }
  if (excludedAt(s->ne, n, *first)) {
    // Only the relative bounds newer than it count.
    if (s->rb && newerThan(s->rb, *first)) *first = excludedRecord(s->ne, n, *first);
    what = kValue;
  }
  return what;
}

// The bound past the excluded value n (Fail at the end of the 32-bit range), to be settled
// again from x's newest record `top`.
__attribute__((always_inline)) inline int pastValue(const RecordSide* top, int n, bool upper) {
  if (upper ? n == kMin : n == kMax) Fail();
  n = upper ? n - 1 : n + 1;
  if (!top->rb) {
    // Without relative bounds, a value strictly between the bounds that the window shows
    // excluded would only come back here: passed over at once.
    // The walk stops at the first value that is not excluded, lies outside the window or
    // reaches a bound (or the end of the 32-bit range, where the step above fails).
    const int above = top->upper, below = top->lower;
    const NeValues* v = neValuesOf(top->ne);  // there is one: n's
    unsigned k = (unsigned)n - (unsigned)v->low;
    if (n > below && n < above && k < 64) {
      // (The window may reach past the range, where no value is excluded.)  In 32 bits: the
      // window's low end lies at or below n, and n strictly between the bounds.
      if (upper) {
        int off = openBelow(v, k);  // -1 when none at or below n in the window
        int to = off >= 0 ? v->low + off : v->low > below ? v->low - 1 : below;
        n = to > below ? to : below;
      } else {
        unsigned off = (unsigned)openAbove(v, k), room = (unsigned)above - (unsigned)v->low;
        n = off >= room ? above : v->low + (int)off;
      }
    }
  }
  return n;
}

// The bound x <= n / x >= n settled to be pushed, inside a task: its record, and the
// notification when someone is to hear of it (see stepNotify).  True when that left a task on
// the stack.
__attribute__((always_inline)) inline bool pushBound(DWORD* x, int n, bool upper) {
  RtlIRecord* r = pushRecord(x, upper ? RtlTagDiffLe : RtlTagDiffGe, nullptr, n);
  if (!sideOf(r)->boundWatch) return false;
  child(NOTIFY, EQ, x, nullptr, n, upper ? RtlTagDiffLe : RtlTagDiffGe);
  return true;
}

// x <= n (upper) or x >= n (lower) on a root x.
__attribute__((always_inline)) inline void stepAbsBound(Task& t, bool upper) {
  DWORD* x = t.x;
  if (t.phase == 0) {
    if (upper ? t.n > kMax : t.n < kMin) {  // always holds for a 32-bit value
      done();
      return;
    }
    if (upper ? t.n < kMin : t.n > kMax) Fail();
    t.head = *x;
    t.cur = skipNe(newest(x));
    t.phase = 1;
  } else if (*x != t.head) {  // the sub-posting changed x: post again from the start
    become(POST, upper ? LE : GE, x, nullptr, t.n);
    return;
  }
  int n = (int)t.n;
  while (const RtlIRecord* at = t.cur) {
    const RtlIRecord* first;
    Settle what = settleBound(sideOf(at), n, upper, &first);
    const unsigned passes = upper ? RtlTagDiffGe : RtlTagDiffLe;
    for (RtlIRecord* r = sideOf(at)->rb; r && newerThan(r, first); r = r->head.older ? sideOf(olderOf(r))->rb : nullptr) {
      if (tagOf(r) == passes) {
        // x >= z + d posts z <= n - d; x <= z + d posts z >= n - d.
        t.cur = nextOf(r);
        t.phase = 2;
        post(upper ? LE : GE, otherOf(r), nullptr, n - offsetOf(r));
        return;
      }
    }
    switch (what) {
      case kImplied:
        return done();
      case kOpposite:
        if (first->offset != n) Fail();
        return become(FIX, EQ, x, nullptr, n);
      case kValue:
        // Past the value, from the start: x is still the root it was, so the new bound needs
        // no resolving.
        t.cur = skipNe(newest(x));
        n = pastValue(sideOf(t.cur), n, upper);
        t.n = n;
        continue;
      default:
        break;
    }
    break;
  }
  RtlIRecord* r = pushRecord(x, upper ? RtlTagDiffLe : RtlTagDiffGe, nullptr, n);
  if (!sideOf(r)->boundWatch) return done();  // nobody to tell (see stepNotify)
  become(NOTIFY, EQ, x, nullptr, n, upper ? RtlTagDiffLe : RtlTagDiffGe);
}

// x <= n / x >= n, n a 32-bit value, on a root x none of whose records is a relative bound: the
// steps of the task above, without a task when the bound is implied or nobody hears of it.  True
// when it left a task on the stack.
__attribute__((always_inline)) inline bool boundOnRoot(DWORD* x, int n, bool upper) {
  const RecordSide* s = sideOf(newest(x));
  for (;;) {
    const RtlIRecord* first;
    switch (settleBound(s, n, upper, &first)) {
      case kImplied:
        return false;
      case kOpposite:
        // The bounds meet at n, which no record of x excludes (a bound is never pushed at an
        // excluded value, nor a disequality at a bound): the fixing needs no look at them.
        if (first->offset != n) Fail();
        child(FIX, EQ, x, nullptr, n, 1);
        return true;
      case kValue:
        n = pastValue(s, n, upper);
        continue;
      default:
        return pushBound(x, n, upper);
    }
  }
}

// x <> n on a root x: whether it holds already (kNeDone, recorded if need be) or a bound at n
// has to move past it first.
enum NeOutcome { kNeDone, kNeBelow, kNeAbove };
__attribute__((always_inline)) inline NeOutcome excludeValue(DWORD* x, int n) {
  // The first record that settles n in a walk over x's records, newest first.  A chain's
  // absolute bounds tighten as they are pushed (a bound is recorded only when no bound of its
  // kind in the chain implies it; hinitl starts a fresh chain), so of the bounds only the newest
  // of each kind can settle n; a disequality at n settles it when it is newer than that bound.
  if (const RtlIRecord* top = newest(x)) {
    const RecordSide* s = sideOf(top);
    // Strictly between the bounds only a disequality at n settles it; beyond one of them, that
    // bound (the bounds never cross: a bound that would cross the other fails).
    if (n < s->upper && n > s->lower) {
      if (excludedAt(s->ne, n, nullptr)) return kNeDone;
      pushRecord(x, RtlTagDiffNe, nullptr, n);
      return kNeDone;
    }
    if (n > s->upper || n < s->lower) return kNeDone;
    // At one bound only (the other lies beyond n): that bound settles n, unless a disequality at n
    // is newer than it.
    if (n != s->lower && s->le) return excludedAt(s->ne, n, s->le) ? kNeDone : kNeBelow;
    if (n != s->upper && s->ge) return excludedAt(s->ne, n, s->ge) ? kNeDone : kNeAbove;
    const RtlIRecord* first = nullptr;
    NeOutcome outcome = kNeDone;
    if (const RtlIRecord* le = s->le; le && le->offset <= n) {
      first = le;
      outcome = le->offset < n ? kNeDone : kNeBelow;
    }
    if (const RtlIRecord* ge = s->ge; ge && ge->offset >= n && newerThan(ge, first)) {
      first = ge;
      outcome = ge->offset > n ? kNeDone : kNeAbove;
    }
    // A bound beyond n settles it whether or not a disequality newer than the bound does.
    if (first && outcome == kNeDone) return kNeDone;
    if (excludedAt(s->ne, n, first)) return kNeDone;
    if (first) return outcome;
  }
  pushRecord(x, RtlTagDiffNe, nullptr, n);
  return kNeDone;
}

// x <> n (no y) or x <> y + n: a value or difference that cannot occur always holds; an equal
// record makes it hold already; a bound at n moves past it; otherwise it is recorded.
void stepNe(Task& t) {
  DWORD* x = t.x;
  DWORD* y = t.y;
  i64 n = t.n;
  if (!y) {
    if (n < kMin || n > kMax) return done();  // a value that cannot occur
    NeOutcome o = excludeValue(x, (int)n);
    if (o == kNeBelow) return become(ABS_LE, LE, x, nullptr, n - 1);
    if (o == kNeAbove) return become(ABS_GE, GE, x, nullptr, n + 1);
    return done();
  }
  if (n < -kSpan || n > kSpan) return done();
  for (RtlIRecord* r = newest(x); r; r = olderOf(r)) {
    if (otherOf(r) != y) continue;
    i64 off = offsetOf(r);
    switch (tagOf(r)) {
      case RtlTagDiffNe:
        if (off == n) return done();
        break;
      case RtlTagDiffLe:
        if (off < n) return done();
        if (off == n) return become(POST, LE, x, y, n - 1);
        break;
      case RtlTagDiffGe:
        if (off > n) return done();
        if (off == n) return become(POST, GE, x, y, n + 1);
        break;
    }
  }
  addDependent(y, x, pushRecord(x, RtlTagDiffNe, y, n));
  done();
}

// excludeValue on a root x, with the sub-posting it may need on the stack: true when it left one.
__attribute__((always_inline)) inline bool excludeOnRoot(DWORD* root, int n) {
  NeOutcome o = excludeValue(root, n);
  if (o == kNeDone) return false;
  // The bound moves past n on the same root, as the sub-posting would move it.
  bool upper = o == kNeBelow;
  if (!sideOf(newest(root))->rb && (upper ? n > (int)kMin : n < (int)kMax)) return boundOnRoot(root, upper ? n - 1 : n + 1, upper);
  child(upper ? ABS_LE : ABS_GE, upper ? LE : GE, root, nullptr, upper ? (i64)n - 1 : (i64)n + 1);
  return true;
}

// post(NE, x, 0, n) without a task of its own when x's value is excluded at once: the steps a
// sub-posting would take, in the same order.  True when it left a sub-posting on the stack.
__attribute__((always_inline)) inline bool postValueNe(DWORD* x, i64 n) {
  i64 s;
  DWORD* root = resolve(x, &s);
  n -= s;
  if (!root) {
    decide(NE, n);
    return false;
  }
  if (n < kMin || n > kMax) return false;  // a value that cannot occur
  return excludeOnRoot(root, (int)n);
}

// Whether a value can go to z through postValueNe without resolving: z is a root (the value,
// the sum or difference of a value and the offset of a narrow record, is checked apart).
inline bool directlyOnRoot(const DWORD* z) {
  const RtlIRecord* rz = newest(z);
  return rz && tagOf(rz) != RtlTagAlias;
}

// Re-posts one of x's older records with x replaced: by the constant a (fixing, y = 0), or by
// y + a (aliasing).
void repost(const RtlIRecord* r, DWORD* y, i64 a) {
  DWORD* z = otherOf(r);
  i64 d = offsetOf(r);
  switch (tagOf(r)) {
    case RtlTagDiffNe: post(NE, y, z, d - a); break;  // y + a != z + d
    case RtlTagDiffLe: post(LE, y, z, d - a); break;  // y + a <= z + d
    case RtlTagDiffGe: post(LE, z, y, a - d); break;  // y + a >= z + d
  }
}

// x = a against one of x's records towards a constant or a fixed variable (false: r's other side
// is a variable that is not fixed).
bool decideAgainst(const RtlIRecord* r, unsigned tag, i64 a) {
  i64 d = offsetOf(r);
  if (DWORD* z = otherOf(r)) {
    i64 sz;
    if (resolve(z, &sz)) return false;
    d += sz;
  }
  if (tag == RtlTagDiffNe ? d == a : tag == RtlTagDiffLe ? d < a : a < d) Fail();
  return true;
}


// x fixed at a against its relative record r: true when r is decided (Fail when it does not hold),
// false when r's other side is a variable that is not fixed (r is to be re-posted).  The absolute
// records were decided before (absExcludes).
__attribute__((always_inline)) inline bool decidedAt(const RtlIRecord* r, int a) {
  DWORD tw = r->head.tag;
  const RtlIRecord* rz = newest(otherOf(r));  // a relative record: there is another side
  // Most often a narrow disequality towards a variable fixed directly at a narrow value: with
  // as few tests as can be.
  if (rz && ((rz->head.tag ^ RtlTagAlias) | rz->head.datum | (tw ^ RtlTagDiffNe)) == 0) {
    if ((DWORD)r->offset + (DWORD)rz->offset == (DWORD)a && (i64)r->offset + rz->offset == a) Fail();
    return true;
  }
  unsigned tag = tw & 0xFF;
  if (tag != RtlTagDiffNe && tag != RtlTagDiffLe && tag != RtlTagDiffGe) return true;
  int d = r->offset;
  if (!rz || tagOf(rz) != RtlTagAlias) return false;  // a root
  if (otherOf(rz)) return decideAgainst(r, tag, a);  // not fixed directly
  tw |= rz->head.tag;
  if (__builtin_add_overflow(d, rz->offset, &d)) tw |= RTL_I_WIDE;
  if (tw & RTL_I_WIDE) return decideAgainst(r, tag, a);  // beyond 32 bits on the way
  if (tag == RtlTagDiffNe ? d == a : tag == RtlTagDiffLe ? d < a : a < d) Fail();
  return true;
}

// Whether x, being fixed (its alias record xAlias), can pass over its records towards the variable
// z whose list holds x's watcher w: z was fixed directly before x and its notification has visited
// every watcher since, x among them while x was open, so the absolute records it passed on to x
// (the value a was checked against them) decided those records for every value x could take.  (A
// watcher inert then is inert now: only a backtrack makes one active again, and it takes z's value
// with it.  A z made fresh since holds another list, which x is not in.)
inline bool passedOver(const RtlDependent* w, const RtlIRecord* xAlias) {
  if ((w->tag & 0xFF) != RtlTagWatch) return false;
  const WatchSide* ws = sideOf(w);
  const RtlIRecord* rz = newest(ws->watched);
  return tagOf(rz) == RtlTagAlias && !rz->head.datum && newerThan(xAlias, rz) && sideOf(rz)->notified &&
         baseOf(rz) == ws->watchedBase;
}

// Whether one of the absolute records of the root x excludes the value a: a bound beyond it or a
// disequality at it.  (The newest bound of each kind is the tightest: see excludeValue.)
bool absExcludes(const DWORD* x, int a) {
  const RtlIRecord* top = newest(x);
  if (!top) return false;
  const RecordSide* s = sideOf(top);
  return a > s->upper || a < s->lower || excludedAt(s->ne, a, nullptr);
}

// x's watcher w in the list of the variable y it watches, once x has been fixed directly and
// its records towards y have been decided: when w is the first watcher y's changes look at,
// they look past it from now on (its records were walked first, so y's newest record is most
// often one they pushed, younger than the choice point: no trail).
inline void quieten(RtlDependent* w) {
  const WatchSide* ws = sideOf(w);
  RtlIRecord* ry = newest(ws->watched);
  // (A variable fixed meanwhile hears no change while it stays fixed.)
  if (ry && tagOf(ry) != RtlTagAlias && firstToHear(ry) == w && (w->tag & 0xFF) == RtlTagWatch && ws->runEnd == w)
    setSideWord(ry, (DWORD*)&sideOf(ry)->hears, w->previous);
}

// The newer of the records t.cur and t.cur2 head (two chains of one watcher, each newest first),
// its chain moved on past it; NULL when both are done.
__attribute__((always_inline)) inline RtlIRecord* nextOfHeads(Task& t) {
  RtlIRecord* r;
  if (t.cur && (!t.cur2 || newerThan(t.cur, t.cur2))) {
    r = t.cur;
    t.cur = sideOf(r)->same;
  } else if ((r = t.cur2)) {
    t.cur2 = sideOf(r)->same;
  }
  return r;
}

// Fixed at a: x's records against constants and fixed variables are decided here, without a
// sub-posting each.
// The relative records are visited by the watchers of x's chain (t.w, the next one), each through
// its heads (t.cur, t.cur2: the disequalities and the bounds towards its variable still to visit).
__attribute__((noinline)) void stepFixed(Task& __restrict t) {
  const int a = (int)t.n;  // t.n was checked before
  for (;;) {
    RtlIRecord* r = nextOfHeads(t);
    if (!r) {
      if (t.head) quieten((RtlDependent*)(ULONG_PTR)t.head);
      RtlDependent* w = t.w;
      t.head = 0;
      if (!w) return done();
      const WatchSide* ws = sideOf(w);
      t.w = ws->nextOwn;
      if (passedOver(w, newest(t.x))) continue;
      t.cur = ws->ne;
      t.cur2 = ws->bound;
      t.head = (DWORD)(ULONG_PTR)w;
      continue;
    }
    // Most often a narrow disequality towards a root: z <> a - d at once.
    int n;
    if (r->head.tag == RtlTagDiffNe && !__builtin_sub_overflow(a, r->offset, &n) && directlyOnRoot(otherOf(r))) {
      if (excludeOnRoot(otherOf(r), n)) return;
      continue;
    }
    if (decidedAt(r, a)) continue;
    if (tagOf(r) != RtlTagDiffNe) return repost(r, nullptr, t.n);
    // x <> z + d is z <> a - d: the sub-posting's steps without a task, the next record at once
    // when they leave nothing to do.
    if (postValueNe(otherOf(r), t.n - offsetOf(r))) return;
  }
}

void stepNotify(Task& __restrict t);

// The first step of fixing the root t.x at the 32-bit value t.n, whose records have been looked
// at: the value is pushed, and the fixing tells x's dependents first, as a notification of its
// own would, then walks x's records (the phase after the notification's).
__attribute__((always_inline)) inline void startFixing(Task& t) {
  RtlIRecord* r = pushRecord(t.x, RtlTagAlias, nullptr, (int)t.n);
  t.phase = 1;
  t.t = RtlTagAlias;
  t.w = firstToHear(r);
  stepNotify(t);
}

void stepFixOrAlias(Task& t) {
  DWORD* x = t.x;
  if (t.phase == 0) {
    if (t.y ? (t.n < -kSpan || t.n > kSpan) : (t.n < kMin || t.n > kMax)) Fail();
    // Fixing x at a value its own records exclude fails when they are decided below, after the
    // dependents have heard of the value: it fails at once instead (most values that labelling
    // tries in vain; labelling has looked already, and says so by the tag).
    if (!t.y) {
      if (!t.t && absExcludes(x, (int)t.n)) Fail();
      return startFixing(t);
    }
    RtlIRecord* r = pushRecord(x, RtlTagAlias, t.y, t.n);
    t.cur = olderOf(r);
    t.phase = 1;
    {
      bool created;
      RtlDependent* w = addDependent(t.y, x, nullptr, &created);
      summarise(x, w, created);
      child(CARRY, EQ, x, t.y, t.n, RtlTagAlias);
    }
    return;
  }
  while (t.cur) {
    RtlIRecord* r = t.cur;
    t.cur = olderOf(r);
    if (tagOf(r) == RtlTagDiffNe || tagOf(r) == RtlTagDiffLe || tagOf(r) == RtlTagDiffGe) {
      repost(r, t.y, t.n);
      return;
    }
  }
  done();
}

// x <= y + d (upper) or x >= y + d on the younger root x towards the older root y.
void stepRelBound(Task& t, bool upper) {
  DWORD* x = t.x;
  DWORD* y = t.y;
  if (t.phase == 0) {
    if (upper ? t.n >= kSpan : t.n <= -kSpan) {
      done();
      return;
    }
    if (upper ? t.n < -kSpan : t.n > kSpan) Fail();
    t.head = *x;
    t.cur = newest(x);
    t.phase = 1;
  } else if (*x != t.head || isAlias(y)) {
    become(POST, upper ? LE : GE, x, y, t.n);
    return;
  }
  i64 d = t.n;
  while (t.cur) {
    RtlIRecord* r = t.cur;
    t.cur = olderOf(r);
    unsigned tag = tagOf(r);
    i64 off = offsetOf(r);
    DWORD* z = otherOf(r);
    if (z == y) {
      if (tag == RtlTagDiffNe) {
        if (off == d) return become(POST, upper ? LE : GE, x, y, upper ? d - 1 : d + 1);
      } else if (tag == (upper ? RtlTagDiffLe : RtlTagDiffGe)) {
        if (upper ? off <= d : off >= d) return done();
      } else if (tag == (upper ? RtlTagDiffGe : RtlTagDiffLe)) {
        if (upper ? off > d : off < d) Fail();
        if (off == d) return become(ALIAS, EQ, x, y, d);
      }
    } else if (z && tag == (upper ? RtlTagDiffGe : RtlTagDiffLe)) {
      t.phase = 2;
      // z + off <= x <= y + d gives z <= y + (d - off); y + d <= x <= z + off gives y <= z + (off - d).
      if (upper) post(LE, z, y, d - off);
      else post(LE, y, z, off - d);
      return;
    }
  }
  addDependent(y, x, pushRecord(x, upper ? RtlTagDiffLe : RtlTagDiffGe, y, d));
  become(CARRY, EQ, x, y, d, upper ? RtlTagDiffLe : RtlTagDiffGe);
}

// y's absolute records carried to x's new record x (t) y + b.
void stepCarry(Task& t) {
  if (t.phase == 0) {
    t.cur = skipNe(newest(t.y));
    t.phase = 1;
  }
  for (RtlIRecord* r; (r = t.cur) != nullptr;) {
    t.cur = nextOf(r);
    if (otherOf(r)) continue;
    unsigned tag = tagOf(r);
    i64 v = t.n + offsetOf(r);
    DWORD* x = t.x;
    if (tag == RtlTagAlias) {  // y fixed
      t.cur = nullptr;
      if (t.t == RtlTagAlias) post(EQ, x, nullptr, v);
      else if (t.t == RtlTagDiffNe) post(NE, x, nullptr, v);
      else if (t.t == RtlTagDiffLe) post(LE, x, nullptr, v);
      else post(GE, x, nullptr, v);
      return;
    }
    if (t.t == RtlTagAlias) {
      child(NOTIFY, EQ, x, nullptr, v, (unsigned char)tag);
      return;
    }
    if (t.t == RtlTagDiffLe && tag == RtlTagDiffLe) {
      post(LE, x, nullptr, v);
      return;
    }
    if (t.t == RtlTagDiffGe && tag == RtlTagDiffGe) {
      post(GE, x, nullptr, v);
      return;
    }
  }
  done();
}

// Whether the absolute record (t, v) that an alias receives through its root can hold for a
// 32-bit value.
inline bool impliedFits(unsigned t, i64 v) {
  if (t == RtlTagAlias) return v >= kMin && v <= kMax;
  if (t == RtlTagDiffLe) return v >= kMin;
  if (t == RtlTagDiffGe) return v <= kMax;
  return true;
}

// What z's record r towards x passes on of x's absolute record (t.t, t.n); true when it left a
// sub-posting on the stack (the task must yield at once).
__attribute__((always_inline)) inline bool passOn(Task& t, const RtlIRecord* r) {
  DWORD* z = t.z;
  // Most often a value through a narrow disequality to a root.
  int n;
  if (r->head.tag == RtlTagDiffNe && t.t == RtlTagAlias &&
      !__builtin_add_overflow((int)t.n, r->offset, &n) && directlyOnRoot(z))  // a value is a 32-bit one
    return excludeOnRoot(z, n);
  i64 v = t.n + offsetOf(r);
  unsigned tag = tagOf(r);
  if (tag == RtlTagDiffLe && (t.t == RtlTagAlias || t.t == RtlTagDiffLe)) {
    post(LE, z, nullptr, v);
    return true;
  }
  if (tag == RtlTagDiffGe && (t.t == RtlTagAlias || t.t == RtlTagDiffGe)) {
    post(GE, z, nullptr, v);
    return true;
  }
  if (tag == RtlTagDiffNe && t.t == RtlTagAlias) return postValueNe(z, v);
  return false;
}

// The value of x has gone over every record of the root z towards x through z's watcher w: when x
// was fixed directly, those records are decided for every value z can still take (the absolute
// records they passed on exclude the others), and a fixing of z need not visit them.  When w is
// the first of the watchers of z's chain still to visit, the chain's list of them starts past it.
inline void passedOn(const DWORD* x, DWORD* z, const RtlDependent* w) {
  RtlIRecord* rz = newest(z);
  if (tagOf(rz) == RtlTagAlias) return;  // z was fixed on the way, its records went over as they were
  RecordSide* s = sideOf(rz);
  if (s->own != w || otherOf(newest(x))) return;  // deeper in the list, or x an alias of a fixed one
  setSideWord(rz, (DWORD*)&s->own, (DWORD)(ULONG_PTR)sideOf(w)->nextOwn);
}

// x's dependents learn that x got the absolute record (t, v).
void stepNotify(Task& __restrict t) {
  if (t.phase == 0) {
    // x may be an alias whose root changed: the value or bound it implies for x must still be a
    // 32-bit integer.
    if (!impliedFits(t.t, t.n)) Fail();
    RtlIRecord* r = newest(t.x);
    // Anything but a value passes only through aliases and relative bounds.
    if (!r || (t.t != RtlTagAlias && !sideOf(r)->boundWatch)) return done();
    t.w = firstToHear(r);
    t.phase = 1;
  }
  for (;;) {
    if (t.phase == 3) {  // z's records towards x through the watcher's heads, newest first
      while (RtlIRecord* r = nextOfHeads(t))
        if (passOn(t, r)) return;
      t.phase = 1;
      if (t.t == RtlTagAlias) passedOn(t.x, t.z, (RtlDependent*)(ULONG_PTR)t.head);
    } else if (t.phase == 2) {  // all of z's records
      for (;;) {
        // A new bound of x says nothing through a disequality: only a new value does.
        if (t.t != RtlTagAlias) t.cur2 = skipNe(t.cur2);
        RtlIRecord* r = t.cur2;
        if (!r) break;
        t.cur2 = olderOf(r);
        if (otherOf(r) == t.x && passOn(t, r)) return;
      }
      t.phase = 1;
    }
    RtlDependent* w = t.w;
    // Watchers of variables fixed directly hear nothing (their own fixing decides their records
    // towards x), active or inert: passed over without coming back to the task.  A run never
    // begins at one (its aliases would have been taken back with it).
    for (const RtlIRecord* rz; w && (w->tag & 0xFF) == RtlTagWatch && sideOf(w)->runEnd == w &&
                               (rz = newest((const DWORD*)w->cell)) && (((rz->head.tag & 0xFF) ^ RtlTagAlias) | rz->head.datum) == 0;)
      w = (RtlDependent*)(ULONG_PTR)w->previous;
    if (!w) {
      if (t.t == RtlTagAlias) {  // every watcher has heard of the value (see passedOver)
        RtlIRecord* rx = newest(t.x);
        if (!sideOf(rx)->notified) setSideWord(rx, &sideOf(rx)->notified, 1);
        if (t.op == FIX) {  // the fixing's own walk next (x's alias is still its newest record)
          t.phase = kFixedWalk;
          t.w = sideOf(rx)->own;
          t.cur = t.cur2 = nullptr;
          t.head = 0;
          return stepFixed(t);
        }
      }
      return done();
    }
    t.w = (RtlDependent*)(ULONG_PTR)w->previous;
    if (const WatchSide* ws = sideOf(w); ws->runEnd != w && !rtlArrayIndexList && impliedFits(t.t, t.n + (i64)ws->runLow) &&
                                         impliedFits(t.t, t.n + (i64)ws->runHigh)) {
      // A run of aliases that relay nothing, whose implied values or bounds all fit: visiting
      // them one by one would only check that again.  (Otherwise they are visited one by one,
      // and the one that does not fit fails as it would.)
      t.w = ws->runEnd;
      continue;
    }
    if ((w->tag & 0xFF) != RtlTagWatch) continue;
    DWORD* z = (DWORD*)w->cell;
    RtlIRecord* rz = newest(z);
    if (!rz) continue;
    if (tagOf(rz) == RtlTagAlias) {
      if (otherOf(rz) == t.x) {
        i64 v = t.n + offsetOf(rz);
        if (!impliedFits(t.t, v)) Fail();
        queueWake(z, t.t, v);
        if (!dependentsOf(rz)) continue;  // nothing to pass on
        // Nothing below z but aliases, whose implied values or bounds all fit: passing the
        // change on would only check that again.
        const WatchSide* ws = sideOf(w);
        if (!ws->relays && !rtlArrayIndexList && impliedFits(t.t, v + (i64)ws->lowest) && impliedFits(t.t, v + (i64)ws->highest))
          continue;
        child(NOTIFY, EQ, z, nullptr, v, t.t);
        return;
      }
      continue;
    }
    t.z = z;
    const WatchSide* ws = sideOf(w);
    if (ws->base == baseOf(rz)) {
      t.cur = t.t == RtlTagAlias ? ws->ne : nullptr;  // a new bound passes through bounds only
      t.cur2 = ws->bound;
      t.head = (DWORD)(ULONG_PTR)w;
      t.phase = 3;
    } else {
      t.cur2 = rz;
      t.phase = 2;
    }
  }
}

void step() {
  Task& t = tasks[depth - 1];
  // Notifications are most of the steps: tested first, without the jump table.
  if (t.op == NOTIFY) return stepNotify(t);
  switch (t.op) {
    case POST: stepPost(t); break;
    case ABS_LE: stepAbsBound(t, true); break;
    case ABS_GE: stepAbsBound(t, false); break;
    case ABS_NE: stepNe(t); break;
    case FIX:  // past its first step, a fixing tells x's dependents, then decides x's records
      if (t.phase == kFixedWalk) stepFixed(t);
      else if (t.phase) stepNotify(t);
      else if (t.t) startFixing(t);  // a 32-bit value already looked at (the tag says so)
      else stepFixOrAlias(t);
      break;
    case ALIAS: stepFixOrAlias(t); break;
    case REL_LE: stepRelBound(t, true); break;
    case REL_GE: stepRelBound(t, false); break;
    case REL_NE: stepNe(t); break;
    case CARRY: stepCarry(t); break;
    case NOTIFY: stepNotify(t); break;
  }
}

// Runs one posting to the end (or to Fail).
// Its first task may be one the posting's first step would become (tag as child takes it).
void run(Rel rel, DWORD* x, DWORD* y, i64 c, Op first = POST, unsigned char tag = 0) {
  bool nested = draining && drainBacktracks == rtlBacktrackCount && drainCP == CP && MNEXT >= drainTop;
  if (!nested) wakeCount = wakeNext = 0;  // whatever a Fail abandoned
  depth = 0;                              // likewise
  child(first, rel, x, y, c, tag);
  while (depth > 0) step();
  if (nested) return;  // the outermost posting hands on what this one queued
  if (wakeNext < wakeCount) {
    draining = true;
    drainBacktracks = rtlBacktrackCount;
    drainCP = CP;
    drainTop = MNEXT;
    while (wakeNext < wakeCount) {
      IndexWake w = wakes[wakeNext++];
      rtlArrayIndexWake(w.cell, w.kind, w.value);
    }
    draining = false;
  }
  wakeCount = wakeNext = 0;
}

// ---- labelling and elimination ---------------------------------------------------------------

struct LabelState {
  int mode;  // 0 labelling, 1 elimination
  int upper;
  RtlIRecord* cur;
};
static_assert(sizeof(LabelState) <= RTL_I_STEP_STATE_BYTES, "the state ifamily.S gives each step");

// The next disequality at or below r whose other side is 0 or constrained.
RtlIRecord* nextDisequality(RtlIRecord* r) {
  for (; r; r = olderOf(r)) {
    if (tagOf(r) != RtlTagDiffNe) continue;
    DWORD* z = otherOf(r);
    if (!z || *z) return r;
  }
  return nullptr;
}

DWORD* boundsOf(DWORD* x, int* lower, int* upper);

int labelFirst(RtlStep* s, LabelState* st, DWORD* x, int* out) {
  if (!*x) rtlRaise(RTL_ERR_UNCONSTRAINED);
  int lo, hi;
  DWORD* root = boundsOf(x, &lo, &hi);
  if (lo < hi) {
    if ((i64)hi - lo > kLabelWidth) rtlRaise(RTL_ERR_TOO_MANY_BACKTRACKS);
    st->upper = hi;
    s->choices = hi - lo;
    return RTL_STEP_CHOICE;
  }
  // Bounds that meet without fixing x (a one-value range from hinitl) still fix it here, so
  // that its other records are checked against the value.
  if (root) run(EQ, x, nullptr, lo);
  if (out) *out = lo;
  return RTL_STEP_SUCCEED;
}

int labelNext(RtlStep* s, LabelState* st, DWORD* x, int* out) {
  int v = st->upper - s->alt;
  // A value that the root's own records exclude fails as its posting would, at its first step
  // (stepFixOrAlias), without the posting; the values after it that they exclude too fail in
  // place, without coming back through Fail and the step each.
  i64 sum;
  if (DWORD* root = resolve(x, &sum); root && v - sum >= kMin && v - sum <= kMax) {
    while (absExcludes(root, (int)(v - sum))) {
      if (rtlAbortPending || !rtlFailInPlace(&s->alt)) Fail();
      v = st->upper - s->alt;  // within the range labelled, as the root was
    }
    run(EQ, root, nullptr, v - sum, FIX, 1);  // the fixing the posting would become, checked
  } else {
    run(EQ, x, nullptr, v);
  }
  if (out) *out = v;
  return RTL_STEP_SUCCEED;
}

int elimFirst(RtlStep* s, LabelState* st, DWORD* x) {
  if (!*x || isAlias(x)) return RTL_STEP_SUCCEED;
  st->cur = nextDisequality(newest(x));
  if (!st->cur) return RTL_STEP_SUCCEED;
  s->choices = 1;
  return RTL_STEP_CHOICE;
}

int elimNext(RtlStep* s, LabelState* st, DWORD* x) {
  RtlIRecord* r = st->cur;
  DWORD* z = otherOf(r);
  i64 d = offsetOf(r);
  if (s->alt == 1) run(LE, x, z, d - 1);    // x <= z + d - 1
  else run(LE, z, x, -(d + 1));             // z <= x - (d + 1)
  RtlIRecord* next = nextDisequality(olderOf(r));
  if (!next) return RTL_STEP_SUCCEED;
  htrailio((DWORD*)&st->cur, (DWORD)(ULONG_PTR)next);  // the older choice point gets r back
  s->choices = 1;
  return RTL_STEP_CHOICE;
}

}  // namespace

extern "C" {

// ---- steps of the nondeterministic exports (ifamily.S) ---------------------------------------

// Zqpred_hltov's first try, before the routine skeleton (ifamily.S): a variable whose chain
// ends in a value is labelled by that value, as the step would label it, without a frame.
// 0 sends every other case (a root, no chain, a value beyond 32 bits) through the skeleton.
__attribute__((visibility("hidden"))) int rtlHLtovFixed(DWORD* x, int* out) {
  if (!isAlias(x)) return 0;
  i64 s;
  if (resolve(x, &s) || s < kMin || s > kMax) return 0;
  if (out) *out = (int)s;
  return 1;
}

int rtlHLtovStep(RtlStep* s, void* state) {
  DWORD* args = rtlStepArgs(s);
  LabelState* st = (LabelState*)state;
  DWORD* x = (DWORD*)(ULONG_PTR)args[0];
  int* out = (int*)(ULONG_PTR)args[1];
  return s->alt < 0 ? labelFirst(s, st, x, out) : labelNext(s, st, x, out);
}

int rtlHElimStep(RtlStep* s, void* state) {
  DWORD* x = (DWORD*)(ULONG_PTR)rtlStepArgs(s)[0];
  LabelState* st = (LabelState*)state;
  return s->alt < 0 ? elimFirst(s, st, x) : elimNext(s, st, x);
}

int rtlHForceStep(RtlStep* s, void* state) {
  DWORD* x = (DWORD*)(ULONG_PTR)rtlStepArgs(s)[0];
  LabelState* st = (LabelState*)state;
  if (s->alt < 0) {
    st->mode = (InitFlags & RTL_INIT_SOLVER) ? 0 : 1;
    return st->mode == 0 ? labelFirst(s, st, x, nullptr) : elimFirst(s, st, x);
  }
  return st->mode == 0 ? labelNext(s, st, x, nullptr) : elimNext(s, st, x);
}

int rtlHVtovStep(RtlStep* s, void* state) {
  DWORD* args = rtlStepArgs(s);
  const RtlTypeDescI* type = (const RtlTypeDescI*)(ULONG_PTR)args[0];
  int* out = (int*)(ULONG_PTR)args[1];
  LabelState* st = (LabelState*)state;
  if (s->alt < 0) {
    if (type->low > type->high) return RTL_STEP_FAIL;
    if ((i64)type->high - type->low > kLabelWidth) rtlRaise(RTL_ERR_TOO_MANY_BACKTRACKS);
    st->upper = type->high;
    s->choices = (int)((i64)type->high - type->low);
    return RTL_STEP_CHOICE;
  }
  *out = st->upper - s->alt;
  return RTL_STEP_SUCCEED;
}

// ---- exports -------------------------------------------------------------------------------

int WINAPI heql(DWORD* x, DWORD* y, int c) {
  run(EQ, x, y, c);
  return 1;
}
int WINAPI hnel(DWORD* x, DWORD* y, int c) {
  run(NE, x, y, c);
  return 1;
}
int WINAPI hltel(DWORD* x, DWORD* y, int c) {
  run(LE, x, y, c);
  return 1;
}
int WINAPI heqlabs(DWORD* x, int c) {
  run(EQ, x, nullptr, c);
  return 1;
}
int WINAPI hnelabs(DWORD* x, int c) {
  run(NE, x, nullptr, c);
  return 1;
}
int WINAPI hltelabs(DWORD* x, int c) {
  run(LE, x, nullptr, c);
  return 1;
}

int WINAPI hinitl(const void* type, DWORD* cell) {
  const RtlTypeDescI* t = (const RtlTypeDescI*)type;
  ++storeEpoch;
  rtlFreshChain(cell);  // a fresh variable; the old state comes back on backtracking
  if (t->high != kMax) pushRecord(cell, RtlTagDiffLe, nullptr, t->high);
  if (t->low != kMin) pushRecord(cell, RtlTagDiffGe, nullptr, t->low);
  return 1;
}

static void kwakes(DWORD* cell, bool trailed) {
  for (RtlIRecord* r = newest(cell); r; r = olderOf(r)) {
    DWORD* z = otherOf(r);
    if (!z || !*z) continue;
    for (RtlDependent* w = dependentsOf(newest(z)); w; w = (RtlDependent*)(ULONG_PTR)w->previous) {
      if (w->cell != (RtlWord*)cell || (w->tag & 0xFF) != RtlTagWatch) continue;
      if (trailed) rtlTrailByte((BYTE*)&w->tag, RtlTagWatchInert);
      else w->tag = RtlTagWatchInert;
      break;
    }
  }
}

int WINAPI hkwakes(DWORD* cell) {
  kwakes(cell, false);
  return 1;
}

ZQRTL_API void rtlKwakesTrailedI(DWORD* cell) { kwakes(cell, true); }

int WINAPI halldifferent(int count, DWORD** cells) {
  for (int i = 0; i < count; i++)
    for (int j = i + 1; j < count; j++) run(NE, cells[i], cells[j], 0);
  return 1;
}
int WINAPI hallascending(int count, DWORD** cells) {
  for (int i = 0; i + 1 < count; i++) run(LE, cells[i], cells[i + 1], -1);
  return 1;
}
int WINAPI halldescending(int count, DWORD** cells) {
  for (int i = 0; i + 1 < count; i++) run(LE, cells[i + 1], cells[i], -1);
  return 1;
}
int WINAPI hascending(int count, DWORD** cells) {
  for (int i = 0; i + 1 < count; i++) run(LE, cells[i], cells[i + 1], 0);
  return 1;
}
int WINAPI hdescending(int count, DWORD** cells) {
  for (int i = 0; i + 1 < count; i++) run(LE, cells[i + 1], cells[i], 0);
  return 1;
}

// ---- internal ------------------------------------------------------------------------------

ZQRTL_API DWORD* rtlResolveI(DWORD* x, long long* sum) {
  i64 s;
  DWORD* root = resolve(x, &s);
  if (sum) *sum = s;
  return root;
}

ZQRTL_API void rtlBoundsI(DWORD* x, int* lower, int* upper) { boundsOf(x, lower, upper); }

}  // extern "C"

namespace {
// rtlBoundsI, returning the root of x's chain.
DWORD* boundsOf(DWORD* x, int* lower, int* upper) {
  i64 sum;
  DWORD* root = resolve(x, &sum);
  i64 lo, hi;
  if (!root) {
    lo = hi = sum;
  } else {
    // The newest bound of each kind is the tightest (see excludeValue).
    const RtlIRecord* top = newest(root);
    const RtlIRecord* le = top ? sideOf(top)->le : nullptr;
    const RtlIRecord* ge = top ? sideOf(top)->ge : nullptr;
    bool haveLo = ge != nullptr, haveHi = le != nullptr;
    i64 l = ge ? ge->offset : 0, h = le ? le->offset : 0;
    if (!haveLo && sum < 0) rtlRaise(RTL_ERR_INTEGER_OVERFLOW);
    if (!haveHi && sum > 0) rtlRaise(RTL_ERR_INTEGER_OVERFLOW);
    lo = haveLo ? sum + l : kMin;
    hi = haveHi ? sum + h : kMax;
  }
  if (lo < kMin || lo > kMax || hi < kMin || hi > kMax) rtlRaise(RTL_ERR_INTEGER_OVERFLOW);
  *lower = (int)lo;
  *upper = (int)hi;
  return root;
}
}  // namespace

extern "C" {

ZQRTL_API int rtlEqualityEntailedI(DWORD* x, DWORD* y) {
  int xl, xh, yl, yh;
  rtlBoundsI(x, &xl, &xh);
  rtlBoundsI(y, &yl, &yh);
  if (xh < yl || yh < xl) return 0;
  if (xl == xh && yl == yh && xl == yl) return 1;
  return -1;
}

ZQRTL_API int rtlIStackHighWater(void) { return highWater; }

}  // extern "C"
