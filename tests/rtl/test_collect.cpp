// Solution collection and optimisation: `all`, `one`, `min` and `max` run by hand-built routines
// shaped like generated code (the collection returns twice, the body fails back after each
// stored solution), against brute force; nesting, limits, and cuts that pass a live collection.
#include <algorithm>
#include <climits>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include "bigint.h"
#include "collect.h"
#include "ifamily.h"
#include "lfamily.h"
#include "dispatch.h"
#include "lists.h"
#include "rtl_test_solver.h"

using namespace rtltest;

namespace {

typedef std::vector<std::string> Row;

// ---- record types: a list (for `all`) or a tuple (`one`, `min`, `max`) of N fields ------------

template <int N>
struct RecordType {
  RtlTypeDesc head;
  RtlFieldListHead list;
  RtlField fields[N];
};

RtlTypeDescI tInt = {{RtlKindI, 0, 0, 0}, -1000000, 1000000, nullptr};

template <int N>
RecordType<N> recordType(unsigned char kind, std::vector<const void*> types) {
  RecordType<N> t;
  memset(&t, 0, sizeof t);
  t.head.kind = kind;
  t.list.count = N;
  for (int i = 0; i < N; i++) {
    t.fields[i].type = types[i];
    t.list.size += rtlValueWidth(types[i]);
  }
  return t;
}

std::string dec(const RtlBig* b) {
  char* t = rtlBigToDecimal(b);
  std::string s = t;
  rtlFree(t);
  return s;
}

// A list of records as text, one row per cell.
std::vector<Row> readList(const void* type, DWORD list) {
  const RtlFieldListHead* fields = rtlTypeFields(type);
  std::vector<Row> rows;
  for (const RtlListCell* c = (const RtlListCell*)(ULONG_PTR)list; c; c = c->next) {
    Row r;
    const BYTE* p = (const BYTE*)(c + 1);
    for (int i = 0; i < fields->count; i++) {
      const void* t = rtlFieldType(rtlFieldAt(fields, i));
      DWORD w = *(const DWORD*)p;
      switch (rtlTypeKindOf(t)) {
        case RtlKindL: r.push_back(dec((const RtlBig*)(ULONG_PTR)w)); break;
        case RtlKindS: r.push_back((const char*)(ULONG_PTR)w); break;
        case RtlKindList: {
          int n = 0;
          for (const RtlListCell* e = (const RtlListCell*)(ULONG_PTR)w; e; e = e->next) n++;
          r.push_back("#" + std::to_string(n));
          break;
        }
        default: r.push_back(std::to_string((int)w)); break;
      }
      p += rtlValueWidth(t);
    }
    rows.push_back(r);
  }
  return rows;
}

// ---- the collector: Zqpred_allsols, the body, a store per body solution -----------------------

enum Store { kAll, kOne, kMin, kMax };

struct Collection {
  const void* type;
  DWORD* objective = nullptr;
  int maximise = 0;
  Store store = kAll;
  RtlStepCall body{};
  std::function<void(DWORD* record)> fill;
  int limit = INT_MIN;  // TrimSolutions(limit) before the body when set
  // After the body's n-th solution (1-based) the cut runs instead of the store.
  int cutAt = 0;
  std::function<void()> cut;
  bool leaveAtCut = false;  // instead: the collector returns with its collection still live
  // What happened.
  DWORD slot = 0;
  DWORD result = 0;
  int bodySolutions = 0;
  std::vector<std::vector<Row>> results;  // one per time the collection ended
};

struct CollectorState {
  int phase;  // 0 until Zqpred_allsols returned the first time (trailed)
  RtlStepCall call;
};

int collectorStep(RtlStep* s, void* state) {
  CollectorState* st = (CollectorState*)state;
  Collection* c = (Collection*)(ULONG_PTR)rtlStepArgs(s)[0];
  if (s->alt == -1) {
    st->call = RtlStepCall{(const void*)&Zqpred_allsols, 5,
                           {A(c->type), A(&c->slot), A(c->objective), A(&c->result), (DWORD)c->maximise}};
    return rtlStepSetCall(s, &st->call);
  }
  if (st->phase == 0) {
    if (s->result == 1) {
      htrailio((DWORD*)&st->phase, 1);
      if (c->limit != INT_MIN) TrimSolutions(c->limit);
      st->call = c->body;
      return rtlStepSetCall(s, &st->call);
    }
    c->results.push_back(readList(c->type, c->result));
    s->result = 1;
    return RTL_STEP_SUCCEED;
  }
  // A solution of the body.
  c->bodySolutions++;
  if (c->cutAt && c->bodySolutions == c->cutAt) {
    if (c->leaveAtCut) {
      s->result = 1;
      return RTL_STEP_SUCCEED;
    }
    c->cut();
  }
  DWORD record[16];
  c->fill(record);
  switch (c->store) {
    case kAll: dball(c->slot, record); Fail();
    case kOne: onesol(c->slot, record);
    case kMin: dbmin(c->slot, record);
    case kMax: dbmax(c->slot, record);
  }
  return RTL_STEP_FAIL;
}

// seq(calls): each call in turn, resumed after each of its returns.
struct SeqState {
  int next;
  RtlStepCall call;
};
int seqStep(RtlStep* s, void* state) {
  SeqState* st = (SeqState*)state;
  const std::vector<RtlStepCall>* calls = (const std::vector<RtlStepCall>*)(ULONG_PTR)rtlStepArgs(s)[0];
  if (s->alt == RTL_STEP_RETURNED) htrailio((DWORD*)&st->next, (DWORD)(st->next + 1));
  if (st->next == (int)calls->size()) return RTL_STEP_SUCCEED;
  st->call = (*calls)[st->next];
  return rtlStepSetCall(s, &st->call);
}

// choose(cell, values): cell = values[0], values[1], ... one per alternative.
int chooseStep(RtlStep* s, void*) {
  DWORD* cell = (DWORD*)(ULONG_PTR)rtlStepArgs(s)[0];
  const std::vector<int>* values = (const std::vector<int>*)(ULONG_PTR)rtlStepArgs(s)[1];
  int n = (int)values->size();
  if (s->alt == -1) {
    if (n == 0) return RTL_STEP_FAIL;
    s->choices = n - 1;
    return RTL_STEP_CHOICE;
  }
  heql(cell, nullptr, (*values)[n - 1 - s->alt]);
  return RTL_STEP_SUCCEED;
}

// either(a): posts (*a)[0] on the first alternative, (*a)[1] on the second.
int eitherStep(RtlStep* s, void*) {
  const std::function<void()>* a = (const std::function<void()>*)(ULONG_PTR)rtlStepArgs(s)[0];
  if (s->alt == -1) {
    s->choices = 1;
    return RTL_STEP_CHOICE;
  }
  a[1 - s->alt]();
  return RTL_STEP_SUCCEED;
}

// run(f): calls f once (a deterministic posting inside a sequence).
int runStep(RtlStep* s, void*) {
  (*(const std::function<void()>*)(ULONG_PTR)rtlStepArgs(s)[0])();
  return RTL_STEP_SUCCEED;
}

struct Routines {
  Code code;
  void* collector;
  void* seq;
  void* choose;
  void* either;
  void* run;
  Routines() {
    collector = code.nondet(&collectorStep, 4, sizeof(CollectorState));
    seq = code.nondet(&seqStep, 4, sizeof(SeqState));
    choose = code.nondet(&chooseStep, 8, 0);
    either = code.nondet(&eitherStep, 4, 0);
    run = code.nondet(&runStep, 4, 0);
  }
};
Routines& routines() {
  static Routines r;
  return r;
}

// Calls that live as long as the test program.
RtlStepCall collectCall(Collection* c) { return RtlStepCall{routines().collector, 1, {A(c)}}; }
RtlStepCall seqCall(std::vector<RtlStepCall> calls) {
  static std::deque<std::vector<RtlStepCall>> store;
  store.push_back(std::move(calls));
  return RtlStepCall{routines().seq, 1, {A(&store.back())}};
}
RtlStepCall chooseCall(DWORD* cell, std::vector<int> values) {
  static std::deque<std::vector<int>> store;
  store.push_back(std::move(values));
  return RtlStepCall{routines().choose, 2, {A(cell), A(&store.back())}};
}
RtlStepCall eitherCall(std::function<void()> first, std::function<void()> second) {
  static std::deque<std::function<void()>> store;
  store.push_back(std::move(first));
  store.push_back(std::move(second));
  return RtlStepCall{routines().either, 1, {A(&store[store.size() - 2])}};
}
RtlStepCall runCall(std::function<void()> f) {
  static std::deque<std::function<void()>> store;
  store.push_back(std::move(f));
  return RtlStepCall{routines().run, 1, {A(&store.back())}};
}

// The top of a query: one call, counted solutions.
struct Top {
  int solutions = 0;
  int stopAfter = 0;  // the search's own cut after this many solutions (0: run to the end)
};
int topSolution(void* ctx, DWORD) {
  Top* t = (Top*)ctx;
  t->solutions++;
  return !(t->stopAfter && t->solutions >= t->stopAfter);
}
int topStep(RtlStep* s, void*) {
  if (s->alt == -1) return rtlStepSetCall(s, (RtlStepCall*)(ULONG_PTR)rtlStepArgs(s)[0]);
  return RTL_STEP_SUCCEED;
}
void runTop(RtlStepCall call, Top& top) {
  static Code code;
  static void* routine = code.nondet(&topStep, 4, 0);
  DWORD arg = A(&call);
  RtlSearch s{routine, 1, &arg, 0, &topSolution, &top};
  rtlRunSearch(&s);
}
int runCollection(Collection& c) {
  Top top;
  runTop(collectCall(&c), top);
  return top.solutions;
}

int valueI(DWORD* cell) {
  int lo, hi;
  rtlBoundsI(cell, &lo, &hi);
  EXPECT_EQ(lo, hi);
  return lo;
}

DWORD cells[32];

class CollectTest : public RtlTest {
 protected:
  void SetUp() override {
    RtlTest::SetUp();
    memset(cells, 0, sizeof cells);
    rtlBigInitConstants();
    InitFlags = 0;
  }
  void TearDown() override {
    EXPECT_EQ(rtlCollectionContext, nullptr);
    EXPECT_EQ(rtlObjectiveContext, nullptr);
    EXPECT_EQ(rtlCollectOpenTables(), 0);
    EXPECT_EQ(rtlCollectLiveBounds(), 0);
    RtlTest::TearDown();
  }
};

RecordType<1> list1 = recordType<1>(RtlKindList, {&tInt});
RecordType<2> list2 = recordType<2>(RtlKindList, {&tInt, &tInt});
RecordType<1> tuple1 = recordType<1>(RtlKindTuple, {&tInt});
RecordType<2> tuple2 = recordType<2>(RtlKindTuple, {&tInt, &tInt});

std::vector<Row> rows(std::initializer_list<std::initializer_list<int>> r) {
  std::vector<Row> out;
  for (auto& x : r) {
    Row row;
    for (int v : x) row.push_back(std::to_string(v));
    out.push_back(row);
  }
  return out;
}

// ---- all and one --------------------------------------------------------------------------------

TEST_F(CollectTest, AllGivesEachDistinctSolutionOnceInOrder) {
  // x in {2, 0, 1, 0}, y in {1, 0}: records (x, y) with (0, _) twice.
  DWORD* x = &cells[0];
  DWORD* y = &cells[1];
  Collection c;
  c.type = &list2;
  c.body = seqCall({chooseCall(x, {2, 0, 1, 0}), chooseCall(y, {1, 0})});
  c.fill = [&](DWORD* r) {
    r[0] = (DWORD)valueI(x);
    r[1] = (DWORD)valueI(y);
  };
  EXPECT_EQ(runCollection(c), 1);
  EXPECT_EQ(c.bodySolutions, 8);
  ASSERT_EQ(c.results.size(), 1u);
  EXPECT_EQ(c.results[0], rows({{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}));
  EXPECT_EQ(InitFlags, 0u);  // the solver bit was set only for the collection
}

TEST_F(CollectTest, CollectionEndsAndLimits) {
  // values 4, 1, 4, 2, 3 of x; one-field records.
  struct Case {
    const char* name;
    Store store;
    int limit;
    std::vector<int> values;
    int bodySolutions;
    std::vector<Row> want;
  } cases[] = {
      {"all", kAll, INT_MIN, {4, 1, 4, 2, 3}, 5, rows({{1}, {2}, {3}, {4}})},
      {"empty sub-goal", kAll, INT_MIN, {}, 0, {}},
      {"one", kOne, INT_MIN, {4, 1, 4, 2, 3}, 1, rows({{4}})},
      {"one of none", kOne, INT_MIN, {}, 0, {}},
      // The duplicate 4 is not stored and does not count.
      {"limit 2", kAll, 2, {4, 1, 4, 2, 3}, 2, rows({{1}, {4}})},
      {"limit 3 over a duplicate", kAll, 3, {4, 1, 4, 2, 3}, 4, rows({{1}, {2}, {4}})},
      {"limit 0", kAll, 0, {4, 1}, 1, rows({{4}})},
      {"negative limit removes it", kAll, -1, {4, 1, 4}, 3, rows({{1}, {4}})},
      {"min", kMin, INT_MIN, {4, 1, 4, 2, 3}, 5, rows({{1}})},
      {"max", kMax, INT_MIN, {4, 1, 4, 2, 3}, 5, rows({{4}})},
      {"max with limit 2", kMax, 2, {1, 3, 9}, 2, rows({{3}})},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    memset(cells, 0, sizeof cells);
    Collection c;
    c.type = k.store == kAll ? (const void*)&list1 : (const void*)&tuple1;
    c.store = k.store;
    c.limit = k.limit;
    c.body = chooseCall(&cells[0], k.values);
    c.fill = [&](DWORD* r) { r[0] = (DWORD)valueI(&cells[0]); };
    EXPECT_EQ(runCollection(c), 1);
    EXPECT_EQ(c.bodySolutions, k.bodySolutions);
    ASSERT_EQ(c.results.size(), 1u);
    EXPECT_EQ(c.results[0], k.want);
    EXPECT_EQ(rtlSolutionLimit, 0);  // the collection's limit, not the query's
  }
}

TEST_F(CollectTest, TrimSolutionsOutsideACollectionSetsTheQueryLimit) {
  TrimSolutions(3);
  EXPECT_EQ(rtlSolutionLimit, 3);
  TrimSolutions(0);
  EXPECT_EQ(rtlSolutionLimit, 0);
}

// ---- min and max: the bound that Fail re-posts ------------------------------------------------

TEST_F(CollectTest, MinRunsUnderTheBoundOfTheBestSolution) {
  // Objective values 5, 3, 3, 7: after 5 the search runs under c <= 5, after 3 under c <= 3, so
  // the 7 never reaches dbmin.  Without an objective cell nothing is posted and all four do.
  DWORD* obj = &cells[0];
  for (bool withObjective : {true, false}) {
    SCOPED_TRACE(withObjective ? "objective" : "no objective");
    memset(cells, 0, sizeof cells);
    Collection c;
    c.type = &tuple1;
    c.store = kMin;
    c.objective = withObjective ? obj : nullptr;
    c.body = chooseCall(obj, {5, 3, 3, 7});
    c.fill = [&](DWORD* r) { r[0] = (DWORD)valueI(obj); };
    runCollection(c);
    EXPECT_EQ(c.bodySolutions, withObjective ? 3 : 4);
    ASSERT_EQ(c.results.size(), 1u);
    EXPECT_EQ(c.results[0], rows({{3}}));
  }
}

TEST_F(CollectTest, BestRecordWinsOnTheWholeRecordOrder) {
  // Equal objectives: the whole record decides, first field first.
  DWORD* obj = &cells[0];
  DWORD* k = &cells[1];
  struct Case {
    Store store;
    std::vector<Row> want;
  } cases[] = {{kMin, rows({{2, 0}})}, {kMax, rows({{6, 1}})}};
  for (const Case& cs : cases) {
    memset(cells, 0, sizeof cells);
    Collection c;
    c.type = &tuple2;
    c.store = cs.store;
    c.objective = obj;
    c.maximise = cs.store == kMax;
    c.body = seqCall({chooseCall(k, {1, 0}), chooseCall(obj, {6, 2, 4})});
    c.fill = [&](DWORD* r) {
      r[0] = (DWORD)valueI(obj);
      r[1] = (DWORD)valueI(k);
    };
    runCollection(c);
    ASSERT_EQ(c.results.size(), 1u);
    EXPECT_EQ(c.results[0], cs.want);
  }
}

// Job shop over I: jobs of operations (machine, duration) in order; makespan m >= every job's end.
// Each pair of operations on one machine is ordered by a choice; m is labelled last.
struct Op {
  int machine, duration;
};
typedef std::vector<std::vector<Op>> Shop;

int bruteMakespan(const Shop& shop) {
  std::vector<std::pair<int, int>> ops;  // (job, index)
  for (int j = 0; j < (int)shop.size(); j++)
    for (int i = 0; i < (int)shop[j].size(); i++) ops.push_back({j, i});
  std::vector<std::pair<int, int>> pairs;
  for (int a = 0; a < (int)ops.size(); a++)
    for (int b = a + 1; b < (int)ops.size(); b++)
      if (ops[a].first != ops[b].first &&
          shop[ops[a].first][ops[a].second].machine == shop[ops[b].first][ops[b].second].machine)
        pairs.push_back({a, b});
  int best = INT_MAX;
  for (unsigned mask = 0; mask < (1u << pairs.size()); mask++) {
    // edges u -> v with weight duration(u): start(v) >= start(u) + d(u); longest path by relaxing.
    int n = (int)ops.size();
    std::vector<std::vector<std::pair<int, int>>> out(n);
    for (int a = 0; a < n; a++)
      if (ops[a].second + 1 < (int)shop[ops[a].first].size()) out[a].push_back({a + 1, shop[ops[a].first][ops[a].second].duration});
    for (size_t p = 0; p < pairs.size(); p++) {
      int a = pairs[p].first, b = pairs[p].second;
      if (mask >> p & 1) std::swap(a, b);
      out[a].push_back({b, shop[ops[a].first][ops[a].second].duration});
    }
    std::vector<int> start(n, 0);
    bool cyclic = false;
    for (int round = 0; round <= n; round++) {
      bool changed = false;
      for (int a = 0; a < n; a++)
        for (auto& e : out[a])
          if (start[e.first] < start[a] + e.second) start[e.first] = start[a] + e.second, changed = true;
      if (!changed) break;
      if (round == n) cyclic = true;
    }
    if (cyclic) continue;
    int m = 0;
    for (int a = 0; a < n; a++) m = std::max(m, start[a] + shop[ops[a].first][ops[a].second].duration);
    best = std::min(best, m);
  }
  return best;
}

Shop randomShop(std::mt19937& rng, int jobs, int machines) {
  Shop s(jobs);
  for (auto& job : s) {
    std::vector<int> order(machines);
    for (int i = 0; i < machines; i++) order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    for (int m : order) job.push_back({m, 1 + (int)(rng() % 5)});
  }
  return s;
}

// The body of a job-shop `min` over I: the starts in cells, the makespan in *m.
RtlStepCall jobShopBody(const Shop& shop, DWORD* m, DWORD* starts) {
  static std::deque<Shop> keep;
  keep.push_back(shop);
  const Shop& s = keep.back();
  std::vector<DWORD*> cell;
  int horizon = 0;
  for (auto& job : s)
    for (auto& op : job) horizon += op.duration;
  std::vector<RtlStepCall> calls;
  calls.push_back(runCall([=, &s]() {
    int n = 0;
    for (size_t j = 0; j < s.size(); j++)
      for (size_t i = 0; i < s[j].size(); i++, n++) {
        DWORD* st = &starts[n];
        hltel(nullptr, st, 0);  // 0 <= start
        hltel(st, nullptr, horizon);
        if (i + 1 < s[j].size()) hltel(st, st + 1, -s[j][i].duration);
        else hltel(st, m, -s[j][i].duration);
      }
    hltel(m, nullptr, horizon);
  }));
  std::vector<std::pair<int, int>> ops;
  for (int j = 0; j < (int)s.size(); j++)
    for (int i = 0; i < (int)s[j].size(); i++) ops.push_back({j, i});
  for (int a = 0; a < (int)ops.size(); a++)
    for (int b = a + 1; b < (int)ops.size(); b++) {
      const Op& oa = s[ops[a].first][ops[a].second];
      const Op& ob = s[ops[b].first][ops[b].second];
      if (ops[a].first == ops[b].first || oa.machine != ob.machine) continue;
      DWORD* sa = &starts[a];
      DWORD* sb = &starts[b];
      int da = oa.duration, db = ob.duration;
      calls.push_back(eitherCall([=]() { hltel(sa, sb, -da); }, [=]() { hltel(sb, sa, -db); }));
    }
  calls.push_back(RtlStepCall{(const void*)&Zqpred_hforce, 1, {A(m)}});
  return seqCall(calls);
}

TEST_F(CollectTest, JobShopMinOverIFindsTheBruteForceOptimum) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 8; trial++) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    Shop shop = randomShop(rng, 3, 2 + trial % 2);
    memset(cells, 0, sizeof cells);
    DWORD* m = &cells[0];
    Collection c;
    c.type = &tuple1;
    c.store = kMin;
    c.objective = m;
    c.body = jobShopBody(shop, m, &cells[1]);
    std::vector<int> stored;
    c.fill = [&](DWORD* r) {
      r[0] = (DWORD)valueI(m);
      stored.push_back((int)r[0]);
    };
    runCollection(c);
    ASSERT_EQ(c.results.size(), 1u);
    EXPECT_EQ(c.results[0], rows({{bruteMakespan(shop)}}));
    // Never a worse solution after a better one: the stored objectives strictly improve or stay.
    for (size_t i = 1; i < stored.size(); i++) EXPECT_LE(stored[i], stored[i - 1]);
  }
}

// Knapsack over L32 and L: x_i in {0, 1}, sum w_i x_i <= cap, maximise v = sum p_i x_i.
struct Knapsack {
  std::vector<int> w, p;
  int cap;
};

int bruteKnapsack(const Knapsack& k) {
  int best = 0;
  int n = (int)k.w.size();
  for (unsigned mask = 0; mask < (1u << n); mask++) {
    int w = 0, p = 0;
    for (int i = 0; i < n; i++)
      if (mask >> i & 1) w += k.w[i], p += k.p[i];
    if (w <= k.cap) best = std::max(best, p);
  }
  return best;
}

// Forms in storage that lives as long as the program.
RtlLinear32Form* f32(int c, std::vector<std::pair<int, DWORD*>> terms) {
  static std::deque<std::vector<DWORD>> store;
  store.emplace_back(2 + 2 * terms.size() + 2);
  DWORD* w = store.back().data();
  w[0] = (DWORD)c;
  w[1] = (DWORD)terms.size();
  for (size_t i = 0; i < terms.size(); i++) w[2 + 2 * i] = (DWORD)terms[i].first, w[3 + 2 * i] = A(terms[i].second);
  return (RtlLinear32Form*)w;
}
// Big constants made once in process memory.
const RtlBig* bigOf(long long v) {
  static std::map<long long, RtlBig*> made;
  auto it = made.find(v);
  if (it != made.end()) return it->second;
  RtlBig* b = (RtlBig*)rtlMalloc(sizeof(RtlBig) + 8);
  unsigned long long m = v < 0 ? (unsigned long long)-v : (unsigned long long)v;
  b->limbs = (unsigned int*)(b + 1);
  b->limbs[0] = (unsigned int)m;
  b->limbs[1] = (unsigned int)(m >> 32);
  int n = m >> 32 ? 2 : m ? 1 : 0;
  b->alloc = 2;
  b->size = v < 0 ? -n : n;
  made[v] = b;
  return b;
}
RtlLinearForm* fl(long long c, std::vector<std::pair<long long, DWORD*>> terms) {
  static std::deque<std::vector<DWORD>> store;
  store.emplace_back(2 + 2 * terms.size() + 2);
  DWORD* w = store.back().data();
  w[0] = A(bigOf(c));
  w[1] = (DWORD)terms.size();
  for (size_t i = 0; i < terms.size(); i++) w[2 + 2 * i] = A(bigOf(terms[i].first)), w[3 + 2 * i] = A(terms[i].second);
  return (RtlLinearForm*)w;
}

RtlStepCall knapsackBody(const Knapsack& k, bool isBig, DWORD* v, DWORD* x, DWORD* out) {
  static std::deque<Knapsack> keep;
  keep.push_back(k);
  const Knapsack& s = keep.back();
  int n = (int)s.w.size();
  std::vector<RtlStepCall> calls;
  calls.push_back(runCall([=, &s]() {
    std::vector<std::pair<int, DWORD*>> weight, value{{1, v}};
    for (int i = 0; i < n; i++) {
      if (isBig) {
        iltell(fl(-1, {{1, &x[i]}}));
        iltell(fl(0, {{-1, &x[i]}}));
      } else {
        iltell32(f32(-1, {{1, &x[i]}}));
        iltell32(f32(0, {{-1, &x[i]}}));
      }
      weight.push_back({s.w[i], &x[i]});
      value.push_back({-s.p[i], &x[i]});
    }
    if (isBig) {
      std::vector<std::pair<long long, DWORD*>> wb(weight.begin(), weight.end()), vb(value.begin(), value.end());
      iltell(fl(-s.cap, wb));
      ieqll(fl(0, vb));
    } else {
      iltell32(f32(-s.cap, weight));
      ieqll32(f32(0, value));
    }
  }));
  for (int i = 0; i < n; i++)
    calls.push_back(RtlStepCall{isBig ? (const void*)&Zqpred_iforce : (const void*)&Zqpred_l32force, 1, {A(&x[i])}});
  // The value of v, as generated code reads it (the routine keeps only EBP).
  calls.push_back(RtlStepCall{isBig ? (const void*)&rtlLValueOf : (const void*)&rtlL32ValueOf, 2, {A(v), A(out)}});
  return seqCall(calls);
}

TEST_F(CollectTest, KnapsackMaxOverL32AndLFindsTheBruteForceOptimum) {
  RecordType<1> tupleL32 = recordType<1>(RtlKindTuple, {&T_L32});
  RecordType<1> tupleL = recordType<1>(RtlKindTuple, {&T_L});
  std::mt19937 rng(11);
  InitFlags = 0;
  for (int trial = 0; trial < 6; trial++) {
    Knapsack k;
    int n = 5 + trial % 3;
    for (int i = 0; i < n; i++) k.w.push_back(1 + (int)(rng() % 9)), k.p.push_back(1 + (int)(rng() % 12));
    k.cap = 8 + (int)(rng() % 10);
    int want = bruteKnapsack(k);
    for (bool isBig : {false, true}) {
      SCOPED_TRACE(std::string(isBig ? "L" : "L32") + " trial " + std::to_string(trial));
      memset(cells, 0, sizeof cells);
      DWORD* v = &cells[0];  // the youngest: the value equation solves it
      Collection c;
      c.type = isBig ? (const void*)&tupleL : (const void*)&tupleL32;
      c.store = kMax;
      c.maximise = 1;
      c.objective = v;
      static DWORD value;
      c.body = knapsackBody(k, isBig, v, &cells[1], &value);
      std::vector<long long> stored;
      c.fill = [&](DWORD* r) {
        r[0] = value;
        stored.push_back(isBig ? std::stoll(dec((const RtlBig*)(ULONG_PTR)value)) : (long long)(int)value);
      };
      DWORD code = raisedBy([&] { runCollection(c); });
      ASSERT_EQ(code, 0u) << std::hex << code;
      ASSERT_EQ(c.results.size(), 1u);
      EXPECT_EQ(c.results[0], rows({{want}}));
      for (size_t i = 1; i < stored.size(); i++) EXPECT_GE(stored[i], stored[i - 1]);
    }
  }
}

// ---- nesting ----------------------------------------------------------------------------------

TEST_F(CollectTest, NestedCollectionsKeepTheOuterLimitAndObjective) {
  // Outer: max over x in {1, 3, 2} of the record (x, n), n the number of solutions y in 0..3
  // with y != 1 and y <= x that an inner `all` with its own limit 2 collects.
  DWORD* x = &cells[0];
  DWORD* y = &cells[1];
  static Collection inner;
  inner = Collection();
  inner.type = &list1;
  inner.limit = 2;
  inner.body = seqCall({chooseCall(y, {0, 1, 2, 3}), runCall([=]() { hnel(y, nullptr, 1); }),
                        runCall([=]() { hltel(y, x, 0); })});
  inner.fill = [=](DWORD* r) { r[0] = (DWORD)valueI(y); };
  Collection outer;
  outer.type = &tuple2;
  outer.store = kMax;
  outer.objective = x;
  outer.maximise = 1;
  outer.limit = 5;
  outer.body = seqCall({chooseCall(x, {1, 3, 2}), collectCall(&inner)});
  outer.fill = [&](DWORD* r) {
    // The inner collection ended: the outer context is current again, with its own limit.
    RtlSolutionContext* ctx = (RtlSolutionContext*)rtlCollectionContext;
    EXPECT_EQ(ctx->limit, 5);
    EXPECT_EQ(rtlObjectiveContext, (void*)ctx);
    r[0] = (DWORD)valueI(x);
    r[1] = (DWORD)inner.results.back().size();
  };
  runCollection(outer);
  ASSERT_EQ(outer.results.size(), 1u);
  EXPECT_EQ(outer.results[0], rows({{3, 2}}));
  // x = 1: {0}; x = 3: {0, 2} (limit 2); x = 2 is below the bound 3 and never collects.
  ASSERT_EQ(inner.results.size(), 2u);
  EXPECT_EQ(inner.results[0], rows({{0}}));
  EXPECT_EQ(inner.results[1], rows({{0}, {2}}));
}

// ---- cuts past a live collection -------------------------------------------------------------

TEST_F(CollectTest, CutPastALiveCollectionRestoresTheState) {
  // A min over L (so a bound copy exists) is cut at its body's second solution: by SetCP to a
  // choice point older than the collection, or by the query's own stop while the collection
  // still lives.  Everything the collection changed must be back.
  RecordType<1> tupleL = recordType<1>(RtlKindTuple, {&T_L});
  static DWORD value;
  DWORD heads[2] = {0, 0};  // stand-ins for the family list heads of the enclosing code
  for (int how = 0; how < 2; how++) {
    SCOPED_TRACE(how == 0 ? "SetCP" : "the query's stop");
    memset(cells, 0, sizeof cells);
    DWORD* v = &cells[0];
    Collection c;
    c.type = &tupleL;
    c.store = kMin;  // v is labelled 9, 8, ...: the second solution comes under the bound
    c.objective = v;
    c.body = seqCall({runCall([=]() {
                        iltell(fl(-9, {{1, v}}));
                        iltell(fl(0, {{-1, v}}));
                      }),
                      RtlStepCall{(const void*)&Zqpred_iforce, 1, {A(v)}},
                      RtlStepCall{(const void*)&rtlLValueOf, 2, {A(v), A(&value)}}});
    c.fill = [&](DWORD* r) { r[0] = value; };
    DWORD saved = CP;
    static DWORD outerCP;
    if (how == 0) {
      c.cutAt = 2;
      c.cut = [&]() { SetCP(outerCP); };
    }
    rtlLListHead = A(&heads[0]);
    rtlL32ListHead = A(&heads[1]);
    InitFlags = RTL_INIT_ALL;
    Top top;
    if (how == 0) {
      // The query: GetCP, then the collection; the cut goes back to the query's bottom.
      std::vector<RtlStepCall> calls{runCall([]() { GetCP(&outerCP); }), collectCall(&c)};
      runTop(seqCall(calls), top);
      EXPECT_EQ(top.solutions, 0);
    } else {
      // The collector returns to the query from inside its collection, and the query stops at
      // that solution.
      c.cutAt = 2;
      c.leaveAtCut = true;
      top.stopAfter = 1;
      runTop(collectCall(&c), top);
      EXPECT_EQ(top.solutions, 1);
    }
    EXPECT_EQ(c.bodySolutions, 2);
    EXPECT_EQ(CP, saved);
    EXPECT_EQ(rtlCollectionContext, nullptr);
    EXPECT_EQ(rtlObjectiveContext, nullptr);
    EXPECT_EQ(InitFlags, (DWORD)RTL_INIT_ALL);
    EXPECT_EQ(rtlLListHead, A(&heads[0]));
    EXPECT_EQ(rtlL32ListHead, A(&heads[1]));
    EXPECT_EQ(rtlCollectOpenTables(), 0);
    EXPECT_EQ(rtlCollectLiveBounds(), 0);
    EXPECT_TRUE(c.results.empty());
    rtlLListHead = rtlL32ListHead = 0;
  }
}


TEST_F(CollectTest, AllOverListAppendsAndLengths) {
  // all (length a, length b) over append(a, b, c) with c = [1, 2, 3]: each split once, ordered.
  static struct {
    RtlTypeDesc head;
    RtlFieldList1 fields;
  } ints = {{RtlKindList, 0, 0, 0}, {{4, 1}, {{nullptr, &tInt, 0}}}};
  DWORD* a = &cells[2];
  DWORD* b = &cells[3];
  DWORD* c = &cells[4];
  DWORD* na = &cells[5];
  DWORD* nb = &cells[6];
  Collection all;
  all.type = &list2;
  all.body = seqCall({runCall([=]() {
                        DWORD value = 0;
                        DWORD* link = &value;
                        for (int v : {1, 2, 3}) {
                          linitv(&ints, link);
                          RtlListCell* cell = (RtlListCell*)(ULONG_PTR)*link;
                          *(int*)(cell + 1) = v;
                          link = (DWORD*)&cell->next;
                        }
                        teqlv(&ints, c, value);
                      }),
                      RtlStepCall{(const void*)&Zqpred_appendl, 4, {A(&ints), A(a), A(b), A(c)}},
                      RtlStepCall{(const void*)&Zqpred_llenl, 3, {A(&ints), A(a), A(na)}},
                      RtlStepCall{(const void*)&Zqpred_llenl, 3, {A(&ints), A(b), A(nb)}}});
  all.fill = [=](DWORD* r) {
    r[0] = (DWORD)valueI(na);
    r[1] = (DWORD)valueI(nb);
  };
  runCollection(all);
  EXPECT_EQ(all.bodySolutions, 4);
  ASSERT_EQ(all.results.size(), 1u);
  EXPECT_EQ(all.results[0], rows({{0, 3}, {1, 2}, {2, 1}, {3, 0}}));
}

TEST_F(CollectTest, LimitCountsOnlyNewRecordsPastTheFirstSlots) {
  // x runs through 0..16499, 0..16499 again, then 16500..19999, under a limit of 18 000.  The
  // table leaves sorted mode after 16 383 records; the repeated values must still be refused
  // and not counted, so the collection ends with 0..17999.
  std::vector<int> values;
  for (int i = 0; i < 16500; i++) values.push_back(i);
  for (int i = 0; i < 16500; i++) values.push_back(i);
  for (int i = 16500; i < 20000; i++) values.push_back(i);
  Collection c;
  c.type = &list1;
  c.limit = 18000;
  c.body = chooseCall(&cells[0], values);
  c.fill = [&](DWORD* r) { r[0] = (DWORD)valueI(&cells[0]); };
  runCollection(c);
  ASSERT_EQ(c.results.size(), 1u);
  const std::vector<Row>& got = c.results[0];
  ASSERT_EQ(got.size(), 18000u);
  for (int i = 0; i < 18000; i++) ASSERT_EQ(got[i], Row{std::to_string(i)}) << i;
  EXPECT_EQ(c.bodySolutions, 16500 + 16500 + 1500);
}

TEST_F(CollectTest, OneKeepsTheEnclosingParameterLists) {
  // 2a = b + 1 before a `one`, a labelled, makes parameters of the L32 list; 2c = d + 1 inside
  // makes the collection's own (its list starts empty).  After the collection the enclosing
  // list, its head and its first record, is the one the query goes on with.
  struct Form2 {
    int constant, count;
    RtlLinearTerm32 terms[2];
  };
  static DWORD firstBefore, headBefore, firstInside, firstAfter, headAfter;
  firstBefore = headBefore = firstInside = firstAfter = headAfter = 0;
  DWORD* a = &cells[0];
  DWORD* b = &cells[1];
  DWORD* c = &cells[2];
  DWORD* d = &cells[3];
  Collection one;
  one.type = &tuple1;
  one.store = kOne;
  one.body = seqCall({runCall([=]() {
                        Form2 f = {-1, 2, {{2, c}, {-1, d}}};
                        ieqll32((const RtlLinear32Form*)&f);
                      }),
                      RtlStepCall{(const void*)&Zqpred_l32force, 1, {A(c)}},
                      runCall([]() { firstInside = *rtlLFirstParameter(1); })});
  one.fill = [](DWORD* r) { r[0] = 1; };
  std::vector<RtlStepCall> calls{runCall([=]() {
                                   Form2 f = {-1, 2, {{2, a}, {-1, b}}};
                                   ieqll32((const RtlLinear32Form*)&f);
                                 }),
                                 RtlStepCall{(const void*)&Zqpred_l32force, 1, {A(a)}}, runCall([]() {
                                   firstBefore = *rtlLFirstParameter(1);
                                   headBefore = rtlL32ListHead;
                                 }),
                                 collectCall(&one), runCall([]() {
                                   firstAfter = *rtlLFirstParameter(1);
                                   headAfter = rtlL32ListHead;
                                 })};
  InitFlags = RTL_INIT_SOLVER;
  Top top;
  runTop(seqCall(calls), top);
  EXPECT_EQ(top.solutions, 1);
  EXPECT_NE(firstBefore, 0u);
  EXPECT_NE(firstInside, 0u);
  EXPECT_NE(firstInside, firstBefore);
  EXPECT_EQ(firstAfter, firstBefore);
  EXPECT_EQ(headAfter, headBefore);
  EXPECT_EQ(*rtlLFirstParameter(1), 0u);  // and the query's end undid everything
  EXPECT_EQ(rtlL32ListHead, 0u);
}

// The query's error filter undoes the search while its stack is still there (as the runner's
// does); here the error comes from inside two live collections.  Only the dead part of the stack
// is skipped: from below the filter's own frame up to the newest choice point.  (Module data and
// the heap lie below the stack and must be written back.)
LONG undoingFilter(EXCEPTION_POINTERS*, void*) {
  volatile DWORD probe = 0;
  DWORD here = (DWORD)(ULONG_PTR)&probe;
  DWORD low = here > 65536 ? here - 65536 : 0;
  if (CP != RTL_NO_CHOICE_POINT) rtlUndoAllTrails(low, CP > low ? CP : low);
  return EXCEPTION_EXECUTE_HANDLER;
}

TEST_F(CollectTest, RunTimeErrorInsideLiveCollectionsEndsThem) {
  // An `all` nested in the body of a `min` over L raises once the min holds a bound copy.
  RecordType<1> tupleL = recordType<1>(RtlKindTuple, {&T_L});
  static DWORD value;
  DWORD* v = &cells[0];
  DWORD* y = &cells[1];
  static Collection inner;
  inner = Collection();
  inner.type = &list1;
  inner.body = chooseCall(y, {1, 2});
  inner.fill = [=](DWORD* r) {
    r[0] = (DWORD)valueI(y);
    if (r[0] == 2 && rtlCollectLiveBounds() == 1) rtlRaise(RTL_ERR_TYPE_CHECK);
  };
  Collection outer;
  outer.type = &tupleL;
  outer.store = kMin;
  outer.objective = v;
  outer.body = seqCall({runCall([=]() {
                          iltell(fl(-3, {{1, v}}));
                          iltell(fl(0, {{-1, v}}));
                        }),
                        RtlStepCall{(const void*)&Zqpred_iforce, 1, {A(v)}},
                        RtlStepCall{(const void*)&rtlLValueOf, 2, {A(v), A(&value)}}, collectCall(&inner)});
  outer.fill = [&](DWORD* r) { r[0] = value; };
  InitFlags = RTL_INIT_ALL;
  struct Run {
    Collection* c;
    static DWORD go(void* p) {
      runCollection(*((Run*)p)->c);
      return 0;
    }
  } run{&outer};
  EXCEPTION_RECORD rec;
  DWORD result = 0;
  ASSERT_EQ(ZqGuardedCall(&Run::go, &run, &undoingFilter, nullptr, &result, &rec), 1);
  EXPECT_EQ(rec.ExceptionCode, errorCode(RTL_ERR_TYPE_CHECK));
  EXPECT_EQ(CP, RTL_NO_CHOICE_POINT);
  EXPECT_EQ(rtlCollectionContext, nullptr);
  EXPECT_EQ(rtlObjectiveContext, nullptr);
  EXPECT_EQ(rtlCollectOpenTables(), 0);
  EXPECT_EQ(rtlCollectLiveBounds(), 0);
  EXPECT_EQ(InitFlags, (DWORD)RTL_INIT_ALL);
  EXPECT_EQ(cells[0], 0u);  // the objective's records are undone
  EXPECT_EQ(outer.bodySolutions, 1);
  EXPECT_EQ(inner.results.size(), 1u);
}

}  // namespace
