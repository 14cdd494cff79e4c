// Nondeterministic routines that call nondeterministic routines, and the tuple and array
// families on top of them: N-queens and graph colouring on arrays of I variables against
// brute-force enumeration, array-wide constraints, pending disequalities and their undoing.
#include <algorithm>
#include <functional>
#include <set>
#include "compound.h"
#include "bigint.h"
#include "dispatch.h"
#include "generic.h"
#include "ifamily.h"
#include "rfamily.h"
#include "heap.h"
#include "lfamily.h"
#include "sfamily.h"
#include "rtl_test_console.h"
#include "rtl_test_solver.h"
#include "runner.h"

using namespace rtltest;

namespace {

typedef std::vector<int> Row;

// ---- a routine that calls another routine once per slot, resumed after each return ----------

// inner(out): out := 2, 1, 0 (one solution each).
int innerStep(RtlStep* s, void*) {
  int* out = (int*)(ULONG_PTR)rtlStepArgs(s)[0];
  if (s->alt == -1) {
    s->choices = 2;
    return RTL_STEP_CHOICE;
  }
  *out = s->alt;
  return RTL_STEP_SUCCEED;
}

void* inner = nullptr;
int slots[3];

// outer(): inner(&slots[0]), inner(&slots[1]), inner(&slots[2]); the slot index is trailed.
struct OuterState {
  int next;
  RtlStepCall call;
};
int outerStep(RtlStep* s, void* state) {
  OuterState* st = (OuterState*)state;
  if (s->alt == RTL_STEP_RETURNED) htrailio((DWORD*)&st->next, (DWORD)(st->next + 1));
  if (st->next == 3) return RTL_STEP_SUCCEED;
  st->call = RtlStepCall{inner, 1, {A(&slots[st->next])}};
  return rtlStepSetCall(s, &st->call);
}

// labelAll(count, cells): Zqpred_hforce on each cell in order.
struct LabelAllState {
  int next;
  RtlStepCall call;
};
int labelAllStep(RtlStep* s, void* state) {
  LabelAllState* st = (LabelAllState*)state;
  int n = (int)rtlStepArgs(s)[0];
  DWORD** cells = (DWORD**)(ULONG_PTR)rtlStepArgs(s)[1];
  if (s->alt == RTL_STEP_RETURNED) htrailio((DWORD*)&st->next, (DWORD)(st->next + 1));
  if (st->next == n) return RTL_STEP_SUCCEED;
  st->call = RtlStepCall{(const void*)&Zqpred_hforce, 1, {A(cells[st->next])}};
  return rtlStepSetCall(s, &st->call);
}

// ---- a problem: post, then call one labelling routine; every solution is read back ----------

struct Problem {
  std::function<void()> post;
  RtlStepCall label;
  std::function<Row()> read;
  std::set<Row> solutions;
  int count = 0;
};
Problem* problem = nullptr;

int problemStep(RtlStep* s, void*) {
  if (s->alt == -1) {
    problem->post();
    return rtlStepSetCall(s, &problem->label);
  }
  return RTL_STEP_SUCCEED;
}

int collect(void*, DWORD) {
  problem->solutions.insert(problem->read());
  problem->count++;
  return 1;
}

void solve(Problem& p) {
  static Code* code = nullptr;
  static void* routine = nullptr;
  if (!code) {
    code = new Code;
    routine = code->nondet(&problemStep, 0, 0);
  }
  problem = &p;
  RtlSearch s{routine, 0, nullptr, 0, &collect, nullptr};
  rtlRunSearch(&s);
  problem = nullptr;
}

int valueOf(DWORD* cell) {
  int lo, hi;
  rtlBoundsI(cell, &lo, &hi);
  EXPECT_EQ(lo, hi);
  return lo;
}

// Module data: the array variable, an I range and the array type over it.
DWORD arrayCell;
RtlTypeDescI elemType = {{RtlKindI, 0, 0, 0}, 0, 0, nullptr};
RtlTypeDescArray arrayType = {{RtlKindArray, 0, 0, 0}, 0, &rtlTypeIndex, &elemType};

DWORD* element(int i) { return &rtlArrayRecordCells(rtlHeadRecord(&arrayCell))[i]; }
Row arrayValues(int n) {
  Row r;
  for (int i = 0; i < n; i++) r.push_back(valueOf(element(i)));
  return r;
}

std::set<Row> queensBrute(int n) {
  std::set<Row> all;
  Row p(n);
  for (int i = 0; i < n; i++) p[i] = i;
  do {
    bool ok = true;
    for (int i = 0; i < n && ok; i++)
      for (int j = i + 1; j < n && ok; j++) ok = std::abs(p[i] - p[j]) != j - i;
    if (ok) all.insert(p);
  } while (std::next_permutation(p.begin(), p.end()));
  return all;
}

void postQueens(int n, const std::function<DWORD*(int)>& cell) {
  for (int i = 0; i < n; i++)
    for (int j = i + 1; j < n; j++) {
      hnel(cell(i), cell(j), i - j);
      hnel(cell(i), cell(j), j - i);
    }
}

class CompoundTest : public RtlTest {
 protected:
  void SetUp() override {
    RtlTest::SetUp();
    InitFlags |= RTL_INIT_SOLVER;
    arrayCell = 0;
    arrayType.head.mark = 0;
  }
  Code code;
};

TEST_F(CompoundTest, NestedCallIsResumedAfterEachReturnOfTheCallee) {
  inner = code.nondet(&innerStep, 4, 0);
  void* outer = code.nondet(&outerStep, 0, sizeof(OuterState));
  static std::vector<Row> seen;
  seen.clear();
  RtlSearch s{outer, 0, nullptr, 0,
              [](void*, DWORD) {
                seen.push_back({slots[0], slots[1], slots[2]});
                return 1;
              },
              nullptr};
  DWORD cpBefore = CP;
  EXPECT_EQ(rtlRunSearch(&s), 0);
  EXPECT_EQ(CP, cpBefore);
  // Every combination once, the last slot varying fastest: a stale slot index (not trailed)
  // would skip or repeat combinations.
  std::vector<Row> expected;
  for (int a = 2; a >= 0; a--)
    for (int b = 2; b >= 0; b--)
      for (int c = 2; c >= 0; c--) expected.push_back({a, b, c});
  EXPECT_EQ(seen, expected);
}

// N-queens on an array of I variables, labelled by the array family, and the same problem on
// plain I variables labelled by a nested routine: both give the brute-force set of solutions,
// and afterwards the array variable in module data is free again.
TEST_F(CompoundTest, QueensOnAnArrayEqualBruteForce) {
  void* labelAll = code.nondet(&labelAllStep, 8, sizeof(LabelAllState));
  for (int n : {4, 6, 8, 10}) {
    SCOPED_TRACE(n);
    std::set<Row> brute = queensBrute(n);
    elemType.high = n - 1;
    arrayType.length = n;
    Problem onArray;
    onArray.post = [n] {
      tinitl(&arrayType, &arrayCell);
      aalldifferent(&arrayCell);
      postQueens(n, element);
    };
    onArray.label = RtlStepCall{(const void*)&Zqpred_aforce_h, 1, {A(&arrayCell)}};
    onArray.read = [n] { return arrayValues(n); };
    solve(onArray);
    EXPECT_EQ(onArray.solutions, brute);
    EXPECT_EQ(onArray.count, (int)brute.size());
    EXPECT_EQ(arrayCell, 0u);

    static DWORD q[10];
    static DWORD* qs[10];
    Problem plain;
    plain.post = [n] {
      for (int i = 0; i < n; i++) {
        q[i] = 0;
        qs[i] = &q[i];
        hinitl(&elemType, &q[i]);
      }
      halldifferent(n, qs);
      postQueens(n, [](int i) { return &q[i]; });
    };
    plain.label = RtlStepCall{labelAll, 2, {(DWORD)n, A(qs)}};
    plain.read = [n] {
      Row r;
      for (int i = 0; i < n; i++) r.push_back(valueOf(&q[i]));
      return r;
    };
    solve(plain);
    EXPECT_EQ(plain.solutions, brute);
  }
  EXPECT_EQ(queensBrute(8).size(), 92u);
}

// The Petersen graph in three colours, through the dispatch layer's labelling (Zqpred_tforce on
// the array type reaches the array family).
TEST_F(CompoundTest, GraphColouringOnAnArrayEqualsBruteForce) {
  const int n = 10, colours = 3;
  static const int edges[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}, {0, 5}, {1, 6}, {2, 7},
                                 {3, 8}, {4, 9}, {5, 7}, {7, 9}, {9, 6}, {6, 8}, {8, 5}};
  std::set<Row> brute;
  Row c(n, 0);
  for (int code = 0; code < 59049; code++) {
    for (int i = 0, v = code; i < n; i++, v /= colours) c[i] = v % colours;
    bool ok = true;
    for (auto& e : edges) ok = ok && c[e[0]] != c[e[1]];
    if (ok) brute.insert(c);
  }
  elemType.high = colours - 1;
  arrayType.length = n;
  Problem p;
  p.post = [] {
    tinitl(&arrayType, &arrayCell);
    for (auto& e : edges) hnel(element(e[0]), element(e[1]), 0);
  };
  p.label = RtlStepCall{(const void*)&Zqpred_tforce, 2, {A(&arrayType), A(&arrayCell)}};
  p.read = [] { return arrayValues(10); };
  solve(p);
  EXPECT_FALSE(brute.empty());
  EXPECT_EQ(p.solutions, brute);
  EXPECT_EQ(p.count, (int)brute.size());
  EXPECT_EQ(arrayCell, 0u);
}

// Array-wide orders: the solutions of a 3-element array over 0..2 under each constraint.
TEST_F(CompoundTest, ArrayWideConstraintsTable) {
  struct Case {
    const char* name;
    int (*WINAPI post)(DWORD*);
    std::function<bool(const Row&)> holds;
  } cases[] = {
      {"strictly ascending", &aallascending, [](const Row& r) { return r[0] < r[1] && r[1] < r[2]; }},
      {"strictly descending", &aalldescending, [](const Row& r) { return r[0] > r[1] && r[1] > r[2]; }},
      {"ascending", &aascending, [](const Row& r) { return r[0] <= r[1] && r[1] <= r[2]; }},
      {"descending", &adescending, [](const Row& r) { return r[0] >= r[1] && r[1] >= r[2]; }},
      {"all different", &aalldifferent,
       [](const Row& r) { return r[0] != r[1] && r[1] != r[2] && r[0] != r[2]; }},
  };
  elemType.high = 2;
  arrayType.length = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::set<Row> brute;
    for (int a = 0; a < 3; a++)
      for (int b = 0; b < 3; b++)
        for (int d = 0; d < 3; d++)
          if (c.holds({a, b, d})) brute.insert({a, b, d});
    static int (*WINAPI post)(DWORD*);
    post = c.post;
    Problem p;
    p.post = [] {
      tinitl(&arrayType, &arrayCell);
      post(&arrayCell);
    };
    p.label = RtlStepCall{(const void*)&Zqpred_aforce_h, 1, {A(&arrayCell)}};
    p.read = [] { return arrayValues(3); };
    solve(p);
    EXPECT_EQ(p.solutions, brute);
    EXPECT_EQ(arrayType.head.mark, 0) << "the mark bit is undone with the search";
  }
}

// Two undecided arrays declared different: the record lands on the younger (the lower module
// address), whose labelling settles it by the position where they differ; x != y followed by
// x = y fails.
TEST_F(CompoundTest, PendingArrayDisequality) {
  elemType.high = 1;
  arrayType.length = 2;
  static DWORD pairCells[2];
  pairCells[0] = pairCells[1] = 0;
  Problem p;
  p.post = [] {
    tinitl(&arrayType, &pairCells[0]);
    tinitl(&arrayType, &pairCells[1]);
    tnell(&arrayType, &pairCells[1], &pairCells[0]);
    teqlv(&elemType, &rtlArrayRecordCells(rtlHeadRecord(&pairCells[1]))[0], 1);
    teqlv(&elemType, &rtlArrayRecordCells(rtlHeadRecord(&pairCells[1]))[1], 0);
  };
  p.label = RtlStepCall{(const void*)&Zqpred_aforce_h, 1, {A(&pairCells[0])}};
  p.read = [] {
    DWORD* c = rtlArrayRecordCells(rtlHeadRecord(&pairCells[0]));
    return Row{valueOf(&c[0]), valueOf(&c[1])};
  };
  solve(p);
  EXPECT_EQ(p.solutions, (std::set<Row>{{0, 0}, {0, 1}, {1, 1}}));
  EXPECT_EQ(p.count, 3);

  EXPECT_FALSE(trial([] {
    tinitl(&arrayType, &pairCells[0]);
    tinitl(&arrayType, &pairCells[1]);
    tnell(&arrayType, &pairCells[0], &pairCells[1]);
    teqll(&arrayType, &pairCells[1], &pairCells[0]);
  }));
  EXPECT_EQ(pairCells[0], 0u);
  EXPECT_EQ(pairCells[1], 0u);
}

// Tuples: creation through tinitl, equality field by field, and their enumeration order
// of labelling (the last field first, so the first field varies fastest).
TEST_F(CompoundTest, TupleLabellingAndEquality) {
  static RtlTypeDescI bit = {{RtlKindI, 0, 0, 0}, 0, 1, nullptr};
  static struct {
    RtlTypeDesc head;
    RtlFieldList2 fields;
  } pair = {{RtlKindTuple, 0, 0, 0}, {{8, 2}, {{"a", &bit, 0}, {"b", &bit, 0}}}};
  static DWORD t, u;
  t = u = 0;
  static std::vector<Row> order;
  order.clear();
  Problem p;
  p.post = [] { tinitl(&pair, &t); };
  p.label = RtlStepCall{(const void*)&Zqpred_tforce, 2, {A(&pair), A(&t)}};
  p.read = [] {
    DWORD* c = rtlTupleCells(rtlHeadRecord(&t));
    Row r{valueOf(&c[0]), valueOf(&c[1])};
    order.push_back(r);
    return r;
  };
  solve(p);
  EXPECT_EQ(order, (std::vector<Row>{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));

  EXPECT_TRUE(trial(
      [] {
        tinitl(&pair, &t);
        tinitl(&pair, &u);
        teqll(&pair, &t, &u);
        teqlv(&bit, &rtlTupleCells(rtlHeadRecord(&u))[1], 1);
      },
      [] { EXPECT_EQ(valueOf(&rtlTupleCells(rtlHeadRecord(&t))[1]), 1); }));
  EXPECT_FALSE(trial([] {
    tinitl(&pair, &t);
    tinitl(&pair, &u);
    tnell(&pair, &t, &u);
    teqll(&pair, &t, &u);
  }));
  EXPECT_EQ(t, 0u);
  EXPECT_EQ(u, 0u);
}

// A tuple or array variable made fresh again by tinitl has none of the old variable's records (a
// disequality pending on the old one does not stand against the new one), whether its chain was
// made in the same choice point or before it, and backtracking gives the old variable back with
// its records.
TEST_F(CompoundTest, ATupleOrArrayMadeFreshHasNoOldRecords) {
  static RtlTypeDescI bit = {{RtlKindI, 0, 0, 0}, 0, 1, nullptr};
  static struct {
    RtlTypeDesc head;
    RtlFieldList2 fields;
  } pair = {{RtlKindTuple, 0, 0, 0}, {{8, 2}, {{"a", &bit, 0}, {"b", &bit, 0}}}};
  static RtlTypeDescArray two = {{RtlKindArray, 0, 0, 0}, 2, &rtlTypeIndex, &bit};
  static const void* type;
  static DWORD pairOf[2];  // t older than u: t's chain holds the disequality
  static DWORD& t = pairOf[0];
  static DWORD& u = pairOf[1];
  for (const void* k : {(const void*)&pair, (const void*)&two}) {
    SCOPED_TRACE(k == &pair ? "tuple" : "array");
    type = k;
    t = u = 0;
    EXPECT_TRUE(trial([] {
      tinitl(type, &t);
      tinitl(type, &u);
      tnell(type, &t, &u);
      tinitl(type, &t);
      teqll(type, &t, &u);
    })) << "its old chain made in the same choice point";
    EXPECT_TRUE(trial([] {
      tinitl(type, &t);
      tinitl(type, &u);
      tnell(type, &t, &u);
      CellState before = snapshot({&t, &u});
      EXPECT_TRUE(trial([] {
        tinitl(type, &t);
        teqll(type, &t, &u);
      })) << "its old chain made before the choice point";
      EXPECT_TRUE(snapshot({&t, &u}) == before) << "not restored";
      EXPECT_FALSE(trial([] { teqll(type, &t, &u); })) << "the old disequality no longer holds";
    }));
    EXPECT_EQ(t, 0u);
    EXPECT_EQ(u, 0u);
  }
}

TEST_F(CompoundTest, OpenLengthAndFlen) {
  static RtlTypeDescArray open = {{RtlKindArray, 0, 0, 0}, -1, &rtlTypeIndex, &elemType};
  elemType.high = 5;
  EXPECT_TRUE(trial([] {
    tinitl(&open, &arrayCell);
    EXPECT_EQ(rtlArrayRecordLength(rtlHeadRecord(&arrayCell)), -1);
    flen(&arrayCell, 3);
    flen(&arrayCell, 3);
    EXPECT_EQ(rtlArrayRecordLength(rtlHeadRecord(&arrayCell)), 3);
  }));
  EXPECT_FALSE(trial([] {
    tinitl(&open, &arrayCell);
    flen(&arrayCell, 3);
    flen(&arrayCell, 4);
  }));
  EXPECT_EQ(raisedBy([] {
              trial([] {
                tinitl(&open, &arrayCell);
                ancontll(&arrayCell, &arrayCell);
              });
            }),
            RTL_EXCEPTION_BASE | RTL_ERR_EMPTY_ARRAY);
  rtlChoiceReset();  // the error left the trial's choice point behind
}


// ---- index constraints -------------------------------------------------------------------------

DWORD indexRecord;
DWORD* indexOf() { return rtlIndexCell((RtlConstraintRecord*)(ULONG_PTR)indexRecord); }
DWORD* indexElementOf() { return rtlIndexElement((RtlConstraintRecord*)(ULONG_PTR)indexRecord); }
Row boundsOf(DWORD* cell) {
  int lo, hi;
  rtlBoundsI(cell, &lo, &hi);
  return {lo, hi};
}

// Each case posts on a 4-element array (elements 0..9) with one index constraint, then checks
// the bounds of the index and of its element variable.
TEST_F(CompoundTest, IndexConstraintPropagation) {
  static RtlTypeDescArray inj = {{RtlKindInjArray, 0, 0, 0}, 4, &rtlTypeIndex, &elemType};
  struct Case {
    const char* name;
    const void* type;
    std::function<void()> post;
    Row index, element;  // expected bounds; empty: the posting fails
  } cases[] = {
      {"elements fixed: the element ranges over their min..max", &arrayType,
       [] {
         int v[] = {3, 7, 7, 9};
         for (int i = 0; i < 4; i++) heqlabs(element(i), v[i]);
         newindex(&arrayCell, &indexRecord);
       },
       {0, 3}, {3, 9}},
      {"index bound: the element equals that array element", &arrayType,
       [] {
         newindex(&arrayCell, &indexRecord);
         heqlabs(element(2), 6);
         heqlabs(indexOf(), 2);
       },
       {2, 2}, {6, 6}},
      {"element bound: positions that cannot hold it leave the index", &arrayType,
       [] {
         int v[] = {1, 4, 6, 8};
         for (int i = 0; i < 4; i++) heqlabs(element(i), v[i]);
         newindex(&arrayCell, &indexRecord);
         hltelabs(indexElementOf(), 5);  // element <= 5: not 6 or 8
       },
       {0, 1}, {1, 5}},
      {"array element bound: the index leaves its position", &arrayType,
       [] {
         newindex(&arrayCell, &indexRecord);
         heqlabs(indexElementOf(), 5);
         heqlabs(element(0), 3);
         heqlabs(element(3), 2);
       },
       {1, 2}, {5, 5}},
      {"injective: the element's value binds the index", &inj,
       [] {
         int v[] = {1, 4, 6, 8};
         for (int i = 0; i < 4; i++) heqlabs(element(i), v[i]);
         newindex(&arrayCell, &indexRecord);
         heqlabs(indexElementOf(), 6);
       },
       {2, 2}, {6, 6}},
      {"injective: index <= 1 keeps the element off the later elements", &inj,
       [] {
         newindex(&arrayCell, &indexRecord);
         heqlabs(element(2), 0);
         heqlabs(element(3), 1);
         hltelabs(indexOf(), 1);
         hltelabs(indexElementOf(), 1);  // 0 and 1 are elements 2 and 3: impossible
       },
       {}, {}},
      {"an index beyond the array fails", &arrayType,
       [] {
         newindex(&arrayCell, &indexRecord);
         heqlabs(indexOf(), 4);
       },
       {}, {}},
  };
  elemType.high = 9;
  arrayType.length = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    static const Case* now;
    now = &c;
    Row index, elem;
    bool ok = trial(
        [] {
          tinitl(now->type, &arrayCell);
          now->post();
        },
        [&] {
          index = boundsOf(indexOf());
          elem = boundsOf(indexElementOf());
        });
    EXPECT_EQ(ok, !c.index.empty());
    if (ok) {
      EXPECT_EQ(index, c.index);
      EXPECT_EQ(elem, c.element);
    }
    EXPECT_EQ(rtlArrayIndexList, 0u) << "the list of indexed arrays is undone with the search";
    EXPECT_EQ(arrayCell, 0u);
  }
}

// a[i] = 2 with a[0..2] in 0..2: labelling the array (the index first, then the elements) gives
// exactly the brute-force set of (a0, a1, a2, i), for plain and injective arrays.
TEST_F(CompoundTest, IndexConstraintLabellingEqualsBruteForce) {
  static RtlTypeDescArray inj = {{RtlKindInjArray, 0, 0, 0}, 3, &rtlTypeIndex, &elemType};
  elemType.high = 2;
  arrayType.length = 3;
  for (const void* type : {(const void*)&arrayType, (const void*)&inj}) {
    SCOPED_TRACE(type == &inj ? "injective" : "plain");
    std::set<Row> brute;
    for (int a = 0; a < 3; a++)
      for (int b = 0; b < 3; b++)
        for (int c = 0; c < 3; c++)
          for (int i = 0; i < 3; i++) {
            Row r{a, b, c, i};
            if (r[i] != 2) continue;
            if (type == &inj && (a == b || b == c || a == c)) continue;
            brute.insert(r);
          }
    static const void* t;
    t = type;
    Problem p;
    p.post = [] {
      tinitl(t, &arrayCell);
      newindex(&arrayCell, &indexRecord);
      heqlabs(indexElementOf(), 2);
    };
    p.label = RtlStepCall{(const void*)&Zqpred_aforce, 1, {A(&arrayCell)}};
    p.read = [] {
      Row r = arrayValues(3);
      r.push_back(valueOf(indexOf()));
      return r;
    };
    solve(p);
    EXPECT_EQ(p.solutions, brute);
    EXPECT_EQ(p.count, (int)brute.size());
  }

  // Elimination: an index whose element is free and whose range is the whole array stays open;
  // one whose element carries a constraint is enumerated.
  for (bool constrained : {false, true}) {
    SCOPED_TRACE(constrained ? "constrained element" : "free element");
    static bool c;
    c = constrained;
    Problem e;
    e.post = [] {
      tinitl(&arrayType, &arrayCell);
      newindex(&arrayCell, &indexRecord);
      if (c) heqlabs(indexElementOf(), 2);
    };
    e.label = RtlStepCall{(const void*)&Zqpred_aelim, 1, {A(&arrayCell)}};
    e.read = [] { return boundsOf(indexOf()); };
    solve(e);
    if (constrained) {
      EXPECT_EQ(e.solutions, (std::set<Row>{{0, 0}, {1, 1}, {2, 2}}));
    } else {
      EXPECT_EQ(e.solutions, (std::set<Row>{{0, 2}}));
    }
  }
}

// ---- value enumeration of variables and types --------------------------------------------------

RtlTypeDescI bitType = {{RtlKindI, 0, 0, 0}, 0, 1, nullptr};
struct {
  RtlTypeDesc head;
  RtlFieldList2 fields;
} bitPair = {{RtlKindTuple, 0, 0, 0}, {{8, 2}, {{"a", &bitType, 0}, {"b", &bitType, 0}}}};

TEST_F(CompoundTest, ValueEnumerationOrders) {
  static RtlTypeDescI three = {{RtlKindI, 0, 0, 0}, 0, 2, nullptr};
  static RtlTypeDescArray injThree = {{RtlKindInjArray, 0, 0, 0}, 3, &rtlTypeIndex, &three};
  static RtlTypeDescArray bits = {{RtlKindArray, 0, 0, 0}, 2, &rtlTypeIndex, &bitType};
  static DWORD out, var;
  struct Case {
    const char* name;
    std::function<void()> post;  // may be empty
    RtlStepCall call;
    std::function<Row()> read;
    std::vector<Row> expected;
    bool ordered;  // the order is part of the contract, not only the set
  } cases[] = {
      {"tuple variable: the first field varies fastest", [] { tinitl(&bitPair, &var); },
       RtlStepCall{(const void*)&Zqpred_tltov, 3, {A(&bitPair), A(&var), A(&out)}},
       [] { return Row{((int*)(ULONG_PTR)out)[0], ((int*)(ULONG_PTR)out)[1]}; },
       {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, true},
      {"tuple type: the last field varies fastest", nullptr,
       RtlStepCall{(const void*)&Zqpred_tvtov, 2, {A(&bitPair), A(&out)}},
       [] { return Row{((int*)(ULONG_PTR)out)[0], ((int*)(ULONG_PTR)out)[1]}; },
       {{0, 0}, {0, 1}, {1, 0}, {1, 1}}, true},
      {"array variable under a <= b", [] {
         tinitl(&bits, &var);
         aascending(&var);
       },
       RtlStepCall{(const void*)&Zqpred_tltov, 3, {A(&bits), A(&var), A(&out)}},
       [] {
         const RtlArrayValue* a = (const RtlArrayValue*)(ULONG_PTR)out;
         const int* e = (const int*)(a + 1);
         return Row{a->count, e[0], e[1]};
       },
       {{2, 0, 0}, {2, 0, 1}, {2, 1, 1}}, false},
      {"injective array type: permutations only", nullptr,
       RtlStepCall{(const void*)&Zqpred_tvtov, 2, {A(&injThree), A(&out)}},
       [] {
         const int* e = (const int*)((const RtlArrayValue*)(ULONG_PTR)out + 1);
         return Row{e[0], e[1], e[2]};
       },
       {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    static const Case* now;
    static std::vector<Row> order;
    now = &c;
    order.clear();
    var = out = 0;
    Problem p;
    p.post = [] {
      if (now->post) now->post();
    };
    p.label = c.call;
    p.read = [] {
      order.push_back(now->read());
      return order.back();
    };
    solve(p);
    if (c.ordered) {
      EXPECT_EQ(order, c.expected);
    } else {
      EXPECT_EQ(std::set<Row>(order.begin(), order.end()), std::set<Row>(c.expected.begin(), c.expected.end()));
      EXPECT_EQ(order.size(), c.expected.size());
    }
  }
}

// Every array of two L elements over 0..2: each element holds its own big integer, so the nine
// arrays come out with the right pairs (one shared, mutated integer would make both elements
// read the same).
TEST_F(CompoundTest, LRangeEnumerationGivesEveryElementItsOwnInteger) {
  static RtlTypeDescL range = {{RtlKindL, 0, 0, 0}, nullptr, nullptr};
  static RtlTypeDescArray pair = {{RtlKindArray, 0, 0, 0}, 2, &rtlTypeIndex, &range};
  static DWORD out;
  static std::vector<Row> seen;
  seen.clear();
  Problem p;
  p.post = [] {
    range.low = rtlBigFromInt(0);
    range.high = rtlBigFromInt(2);
  };
  p.label = RtlStepCall{(const void*)&Zqpred_tvtov, 2, {A(&pair), A(&out)}};
  p.read = [] {
    const RtlBig* const* e = (const RtlBig* const*)((const RtlArrayValue*)(ULONG_PTR)out + 1);
    int a, b;
    EXPECT_TRUE(rtlBigToInt32(e[0], &a) && rtlBigToInt32(e[1], &b));
    EXPECT_NE(e[0], e[1]);
    seen.push_back({a, b});
    return seen.back();
  };
  solve(p);
  std::vector<Row> expected;
  for (int a = 0; a <= 2; a++)
    for (int b = 0; b <= 2; b++) expected.push_back({a, b});
  EXPECT_EQ(seen, expected);
}

// ---- membership of array values and the array-wide non-membership ------------------------------

TEST_F(CompoundTest, ArrayValueMembership) {
  struct {
    int count;
    int e[3];
  } ints = {3, {4, -1, 4}}, distinct = {3, {1, 2, 3}}, none = {0, {}};
  struct {
    int count;
    double e[2];
  } reals = {2, {0.5, -2.0}};
  const RtlArrayValue* I = (const RtlArrayValue*)&ints;
  EXPECT_EQ(acontv(&arrayType, I, 4), 1);
  EXPECT_EQ(acontv(&arrayType, I, -1), 1);
  EXPECT_EQ(acontv(&arrayType, I, 5), 0);
  EXPECT_EQ(acontv(&arrayType, (const RtlArrayValue*)&none, 0), 0);
  EXPECT_EQ(acontvh(I, -1), 1);
  EXPECT_EQ(acontvr((const RtlArrayValue*)&reals, -2.0), 1);
  EXPECT_EQ(acontvr((const RtlArrayValue*)&reals, 2.0), 0);
  EXPECT_EQ(atestinject(&arrayType, I), 0);
  EXPECT_EQ(atestinject(&arrayType, (const RtlArrayValue*)&distinct), 1);
  EXPECT_EQ(atestinject(&arrayType, (const RtlArrayValue*)&none), 1);
  static RtlTypeDescArray realArray = {{RtlKindArray, 0, 0, 0}, 2, &rtlTypeIndex, &T_R};
  EXPECT_EQ(raisedBy([&] { atestinject(&realArray, (const RtlArrayValue*)&reals); }), errorCode(RTL_ERR_UNIMPLEMENTED));
  EXPECT_EQ(raisedBy([] { acontll(&arrayCell, &arrayCell); }), errorCode(RTL_ERR_UNIMPLEMENTED));

  // x not in [4, -1, 4], x in 0..9 and x <= 4: the largest value left is 3.
  static const RtlArrayValue* value;
  value = I;
  elemType.high = 9;
  static DWORD x;
  x = 0;
  int hi = 0;
  EXPECT_TRUE(trial(
      [] {
        tinitl(&elemType, &x);
        hltelabs(&x, 4);
        lnotinav(&arrayType, value, &x);
      },
      [&] { hi = boundsOf(&x)[1]; }));
  EXPECT_EQ(hi, 3);

  // Every element of an array of R differs from 1.5: an element fixed to 1.5 fails.
  static RtlTypeDescArray realVar = {{RtlKindArray, 0, 0, 0}, 2, &rtlTypeIndex, &T_R};
  EXPECT_FALSE(trial([] {
    tinitl(&realVar, &arrayCell);
    ancontlvr(&arrayCell, 1.5);
    reql(&rtlArrayRecordCells(rtlHeadRecord(&arrayCell))[1], 1.5, nullptr);
  }));
  EXPECT_TRUE(trial([] {
    tinitl(&realVar, &arrayCell);
    ancontlvr(&arrayCell, 1.5);
    reql(&rtlArrayRecordCells(rtlHeadRecord(&arrayCell))[1], 2.5, nullptr);
  }));
}

// Orderings and all-different over arrays of L32 and L elements go to their families' linear
// forms: the array's values are the brute-force set.
TEST_F(CompoundTest, OrderingsOverLinearElements) {
  static RtlTypeDescL32 small = {{RtlKindL32, 0, 0, 0}, 0, 2};
  static RtlTypeDescArray row32 = {{RtlKindArray, 0, 0, 0}, 3, &rtlTypeIndex, &small};
  static RtlTypeDescL smallBig;
  smallBig = {{RtlKindL, 0, 0, 0}, rtlBigFromInt(0), rtlBigFromInt(2)};
  static RtlTypeDescArray rowBig = {{RtlKindArray, 0, 0, 0}, 3, &rtlTypeIndex, &smallBig};
  std::set<Row> perms;
  Row r{0, 1, 2};
  do perms.insert(r);
  while (std::next_permutation(r.begin(), r.end()));
  struct Case {
    const char* name;
    const RtlTypeDescArray* row;
    int (*WINAPI post)(DWORD*);
    std::set<Row> want;
  } cases[] = {
      {"L32 strictly ascending", &row32, &aallascending, {{0, 1, 2}}},
      {"L32 strictly descending", &row32, &aalldescending, {{2, 1, 0}}},
      {"L32 all different", &row32, &aalldifferent, perms},
      {"L strictly ascending", &rowBig, &aallascending, {{0, 1, 2}}},
      {"L all different", &rowBig, &aalldifferent, perms},
  };
  static DWORD out;
  static const Case* now;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    now = &c;
    Problem p;
    p.post = [] {
      tinitl(now->row, &arrayCell);
      now->post(&arrayCell);
    };
    p.label = RtlStepCall{(const void*)&Zqpred_tltov, 3, {A(c.row), A(&arrayCell), A(&out)}};
    p.read = [] {
      const DWORD* e = (const DWORD*)((const RtlArrayValue*)(ULONG_PTR)out + 1);
      Row r;
      for (int i = 0; i < 3; i++) {
        int v = (int)e[i];
        if (now->row == &rowBig) {
          EXPECT_EQ(rtlBigToInt32((const RtlBig*)(ULONG_PTR)e[i], &v), 1);
        }
        r.push_back(v);
      }
      return r;
    };
    solve(p);
    EXPECT_EQ(p.solutions, c.want);
    EXPECT_EQ(p.count, (int)c.want.size());
  }
}

}  // namespace

namespace {

// Orderings over arrays of strings go to the string family: posted first, then checked as the
// elements get their texts.
TEST_F(CompoundTest, OrderingsOverStringElements) {
  static RtlTypeDescArray row = {{RtlKindArray, 0, 0, 0}, 3, &rtlTypeIndex, &T_S};
  struct Case {
    int (*WINAPI post)(DWORD*);
    const char* texts[3];
    bool holds;
  } cases[] = {
      {&aallascending, {"a", "b", "c"}, true},   {&aallascending, {"a", "a", "b"}, false},
      {&aascending, {"a", "a", "b"}, true},      {&aascending, {"b", "a", "c"}, false},
      {&aalldescending, {"c", "b", "a"}, true},  {&aalldescending, {"c", "c", "a"}, false},
      {&adescending, {"c", "c", "a"}, true},     {&adescending, {"a", "b", "b"}, false},
      {&aalldifferent, {"a", "c", "b"}, true},   {&aalldifferent, {"a", "c", "a"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.texts[0] << c.texts[1] << c.texts[2] << " " << c.holds);
    EXPECT_EQ(trial([&] {
      tinitl(&row, &arrayCell);
      c.post(&arrayCell);
      for (int i = 0; i < 3; i++) seqlv(element(i), c.texts[i]);
    }), c.holds);
  }
}

// Waking an array wakes its index constraints too: after akwakes the index variable and the
// element variable still carry their records and the propagation still holds.
TEST_F(CompoundTest, WakingAnArrayWithAnIndexConstraint) {
  elemType.high = 9;
  arrayType.length = 3;
  EXPECT_TRUE(trial([&] {
    tinitl(&arrayType, &arrayCell);
    DWORD ix;
    newindex(&arrayCell, &ix);
    RtlConstraintRecord* r = (RtlConstraintRecord*)(ULONG_PTR)ix;
    akwakes(&arrayCell);
    heqlabs(rtlIndexCell(r), 1);
    heqlabs(element(1), 6);
    EXPECT_EQ(valueOf(rtlIndexElement(r)), 6);
  }));
}

}  // namespace

namespace {

// A tuple variable equal to a value, field by field through the value's storage (an L field
// is a big integer's address); a tuple with an R field raises 1007.
TEST_F(CompoundTest, TupleEqualToAValue) {
  static RtlTypeDescI digit = {{RtlKindI, 0, 0, 0}, 0, 9, nullptr};
  static struct {
    RtlTypeDesc head;
    RtlFieldList2 fields;
  } digitAndBig = {{RtlKindTuple, 0, 0, 0}, {{8, 2}, {{"d", &digit, 0}, {"b", &T_L, 0}}}},
    realAndDigit = {{RtlKindTuple, 0, 0, 0}, {{12, 2}, {{"r", &T_R, 0}, {"d", &digit, 0}}}};
  static DWORD t;
  static DWORD storage[3];
  struct Case {
    const void* type;
    int d;
    DWORD code;
    bool holds;
  } cases[] = {{&digitAndBig, 7, 0, true},
               {&digitAndBig, 12, 0, false},
               {&realAndDigit, 7, errorCode(RTL_ERR_UNIMPLEMENTED), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    t = 0;
    storage[0] = (DWORD)c.d;
    storage[1] = A(rtlBigFromInt(-40));
    bool holds = false;
    static const void* type;
    type = c.type;
    EXPECT_EQ(raisedBy([&] {
                holds = trial([] { teqlv(type, &t, A(storage)); },
                              [] {
                                DWORD* f = rtlTupleCells(rtlHeadRecord(&t));
                                EXPECT_EQ(valueOf(&f[0]), 7);
                                char* text = rtlLinearText(1, &f[1]);
                                ASSERT_NE(text, nullptr);
                                EXPECT_STREQ(text, "-40");
                                rtlFree(text);
                              });
              }),
              c.code);
    rtlChoiceReset();
    EXPECT_EQ(holds, c.holds);
  }
}

}  // namespace

namespace {

// The labelling order of an array of I or L32: the narrowest domain first; among equal widths
// the larger upper bound, then the later position.  The element labelled last varies fastest, so
// the order of the solutions shows the labelling order.
TEST_F(CompoundTest, ArrayLabellingTakesTheNarrowestDomainFirst) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> domains;
    std::vector<int> labelled;  // positions, first labelled first
  } cases[] = {
      {"widths 9, 1, 4", {{0, 9}, {0, 1}, {0, 4}}, {1, 2, 0}},
      {"equal widths: the later position first", {{0, 1}, {0, 1}, {0, 1}}, {2, 1, 0}},
      {"equal widths: the larger upper bound first", {{5, 6}, {0, 1}, {2, 3}}, {0, 2, 1}},
  };
  static RtlTypeDescL32 range32 = {{RtlKindL32, 0, 0, 0}, 0, 9};
  static RtlTypeDescArray array32 = {{RtlKindArray, 0, 0, 0}, 3, &rtlTypeIndex, &range32};
  static RtlTypeDescL rangeBig;
  rangeBig = {{RtlKindL, 0, 0, 0}, rtlBigFromInt(0), rtlBigFromInt(9)};
  static RtlTypeDescArray arrayBig = {{RtlKindArray, 0, 0, 0}, 3, &rtlTypeIndex, &rangeBig};
  elemType.high = 9;
  arrayType.length = 3;
  for (unsigned kind : {RtlKindI, RtlKindL32, RtlKindL})
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " (kind " << kind << ")");
      static const Case* now;
      static unsigned ek;
      static std::vector<Row> order;
      now = &c;
      ek = kind;
      order.clear();
      Problem p;
      p.post = [] {
        tinitl(ek == RtlKindL ? (const void*)&arrayBig : ek == RtlKindL32 ? (const void*)&array32 : &arrayType,
               &arrayCell);
        for (int i = 0; i < 3; i++) {
          int lo = now->domains[i].first, hi = now->domains[i].second;
          if (ek == RtlKindL32) {
            rtlL32Relate(2, nullptr, element(i), lo);  // lo - x <= 0
            rtlL32Relate(2, element(i), nullptr, -hi);  // x - hi <= 0
          } else if (ek == RtlKindL) {
            rtlLRelate(2, nullptr, element(i), rtlBigFromInt(lo));
            rtlLRelate(2, element(i), nullptr, rtlBigFromInt(-hi));
          } else {
            hltel(nullptr, element(i), -lo);
            hltelabs(element(i), hi);
          }
        }
      };
      p.label = kind != RtlKindI ? RtlStepCall{(const void*)&Zqpred_aforce, 1, {A(&arrayCell)}}
                                 : RtlStepCall{(const void*)&Zqpred_aforce_h, 1, {A(&arrayCell)}};
      p.read = [] {
        Row r;
        for (int i = 0; i < 3; i++) {
          int v = 0;
          if (ek == RtlKindL32) {
            EXPECT_EQ(rtlLowerBound32(element(i), &v), 1);
          } else if (ek == RtlKindL) {
            const RtlBig* b = nullptr;
            EXPECT_EQ(rtlLowerBoundL(element(i), &b), 1);
            if (b) rtlBigToInt32(b, &v);
          } else {
            v = valueOf(element(i));
          }
          r.push_back(v);
        }
        order.push_back(r);
        return r;
      };
      solve(p);
      // Nested enumeration: the first labelled position is the outermost loop.
      std::vector<Row> want;
      Row v(3);
      std::function<void(int)> nest = [&](int depth) {
        if (depth == 3) {
          want.push_back(v);
          return;
        }
        int pos = c.labelled[depth];
        for (int x = c.domains[pos].first; x <= c.domains[pos].second; x++) {
          v[pos] = x;
          nest(depth + 1);
        }
      };
      nest(0);
      if (kind != RtlKindI) {  // the linear families chooses its own value order: compare the set and the order of positions
        EXPECT_EQ(std::set<Row>(order.begin(), order.end()), std::set<Row>(want.begin(), want.end()));
        ASSERT_GE(order.size(), 2u);
        int fastest = c.labelled[2];
        for (int i = 0; i < 3; i++)
          if (i != fastest) {
            EXPECT_EQ(order[0][i], order[1][i]) << "position " << i << " changed first";
          }
      } else {
        EXPECT_EQ(order, want);
      }
    }
}

}  // namespace
namespace {

// The labelling order of arrays of L32 and L elements counts the values of each element (the
// holes its disequalities leave are not counted), then takes the number of terms of a solved
// element's equation, the upper bound and (L32) the number of value segments.  Every element has
// a narrow type, so each is labelled by its values ascending: the solutions are the nested loops
// over the elements in labelling order, the first labelled outermost, without the rows the
// constraints exclude.
TEST_F(CompoundTest, ArrayLabellingCountsValuesThenSolvedTerms) {
  struct Elem {
    int lo, hi;
    std::vector<int> holes;
    int equals = -1, offset = 0;  // the element = element `equals` + offset (its domain lo .. hi)
  };
  struct Case {
    const char* name;
    unsigned kind;  // 0: both families
    std::vector<Elem> elems;
    std::vector<int> labelled;  // positions, first labelled first
  } cases[] = {
      // Upper minus lower bound would take element 1 first.
      {"holes are not counted", 0, {{0, 3, {1, 2}}, {0, 2, {}}}, {0, 1}},
      // Equal counts and upper bounds: the solved element (two terms) sorts before the others
      // and is labelled last; then the position decides.
      {"a solved element last", 0, {{0, 1, {}}, {0, 1, {}}, {0, 1, {}, 0, 0}}, {1, 0, 2}},
      // Element 2 is solved and has the greater upper bound: L32 sorts by the terms before the
      // upper bound, L after it.
      {"terms before the upper bound (L32)", RtlKindL32, {{0, 1, {}}, {0, 1, {}}, {2, 3, {}, 0, 2}}, {1, 0, 2}},
      {"terms after the upper bound (L)", RtlKindL, {{0, 1, {}}, {0, 1, {}}, {2, 3, {}, 0, 2}}, {2, 1, 0}},
      // Equal counts, terms and upper bounds: more segments sort first, and are labelled later.
      {"more segments later (L32)", RtlKindL32, {{1, 4, {}}, {0, 4, {2}}}, {0, 1}},
  };
  static RtlTypeDescL32 range32 = {{RtlKindL32, 0, 0, 0}, 0, 9};
  static RtlTypeDescArray array32 = {{RtlKindArray, 0, 0, 0}, 0, &rtlTypeIndex, &range32};
  static RtlTypeDescL rangeBig;
  rangeBig = {{RtlKindL, 0, 0, 0}, rtlBigFromInt(0), rtlBigFromInt(9)};
  static RtlTypeDescArray arrayBig = {{RtlKindArray, 0, 0, 0}, 0, &rtlTypeIndex, &rangeBig};
  for (unsigned kind : {RtlKindL32, RtlKindL})
    for (const Case& c : cases) {
      if (c.kind && c.kind != kind) continue;
      SCOPED_TRACE(testing::Message() << c.name << " (kind " << kind << ")");
      static const Case* now;
      static unsigned ek;
      static std::vector<Row> order;
      now = &c;
      ek = kind;
      order.clear();
      array32.length = arrayBig.length = (int)c.elems.size();
      Problem p;
      p.post = [] {
        tinitl(ek == RtlKindL ? (const void*)&arrayBig : (const void*)&array32, &arrayCell);
        for (size_t i = 0; i < now->elems.size(); i++) {
          const Elem& e = now->elems[i];
          DWORD* x = element((int)i);
          if (e.equals >= 0) {  // x - y - offset = 0 solves x, the younger
            DWORD* y = element(e.equals);
            if (ek == RtlKindL32) rtlL32Relate(0, x, y, -e.offset);
            else rtlLRelate(0, x, y, rtlBigFromInt(-e.offset));
            EXPECT_EQ(ek == RtlKindL32 ? rtlSolvedTermCount32(x) : rtlSolvedTermCount(x), 2);
            continue;
          }
          if (ek == RtlKindL32) {
            rtlL32Relate(2, nullptr, x, e.lo);  // lo - x <= 0
            rtlL32Relate(2, x, nullptr, -e.hi);
            for (int v : e.holes) rtlL32Relate(1, x, nullptr, -v);
          } else {
            rtlLRelate(2, nullptr, x, rtlBigFromInt(e.lo));
            rtlLRelate(2, x, nullptr, rtlBigFromInt(-e.hi));
            for (int v : e.holes) rtlLRelate(1, x, nullptr, rtlBigFromInt(-v));
          }
          EXPECT_EQ(ek == RtlKindL32 ? rtlSolvedTermCount32(x) : rtlSolvedTermCount(x), 0);
        }
      };
      p.label = RtlStepCall{(const void*)&Zqpred_aforce, 1, {A(&arrayCell)}};
      p.read = [] {
        Row r;
        for (size_t i = 0; i < now->elems.size(); i++) {
          int v = -1;
          if (ek == RtlKindL32) {
            EXPECT_EQ(rtlLowerBound32(element((int)i), &v), 1);
          } else {
            const RtlBig* b = nullptr;
            EXPECT_EQ(rtlLowerBoundL(element((int)i), &b), 1);
            if (b) rtlBigToInt32(b, &v);
          }
          r.push_back(v);
        }
        order.push_back(r);
        return r;
      };
      solve(p);
      size_t n = c.elems.size();
      std::vector<Row> want;
      Row v(n);
      std::function<void(size_t)> nest = [&](size_t depth) {
        if (depth == n) {
          for (size_t i = 0; i < n; i++)
            if (c.elems[i].equals >= 0 && v[i] != v[c.elems[i].equals] + c.elems[i].offset) return;
          want.push_back(v);
          return;
        }
        int pos = c.labelled[depth];
        const Elem& e = c.elems[pos];
        for (int x = e.lo; x <= e.hi; x++)
          if (std::find(e.holes.begin(), e.holes.end(), x) == e.holes.end()) {
            v[pos] = x;
            nest(depth + 1);
          }
      };
      nest(0);
      EXPECT_EQ(order, want);
    }
}

// An element without records has no solved equation to count: the array family says so on the
// console ("???") when it builds the labelling order, and labels it as its family does.
TEST_F(CompoundTest, ArrayLabellingOfAnUnconstrainedElementSaysSo) {
  static RtlTypeDescL32 any32 = {{RtlKindL32, 0, 0, 0}, -2147483647 - 1, 2147483647};
  static RtlTypeDescArray array32 = {{RtlKindArray, 0, 0, 0}, 2, &rtlTypeIndex, &any32};
  ASSERT_TRUE(rtlConsoleSetup(40, 4, 8, FALSE));
  Problem p;
  p.post = [] {
    tinitl(&array32, &arrayCell);
    rtlL32Relate(2, nullptr, element(0), 0);
    rtlL32Relate(2, element(0), nullptr, -1);
  };
  p.label = RtlStepCall{(const void*)&Zqpred_aforce, 1, {A(&arrayCell)}};
  p.read = [] { return Row{}; };
  InitFlags &= ~RTL_INIT_SOLVER;  // elimination: the unconstrained element stays as it is
  solve(p);
  EXPECT_EQ(p.count, 2);
  EXPECT_EQ(consoleText("|"), "???|");
  rtlConsoleRelease();
}

}  // namespace
