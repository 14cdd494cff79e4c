// The type-dispatching layer: every operation on every kind goes to its family, does nothing,
// or raises the error of its table (1001, 1007, or 1007 naming a family that is not built), and
// the nondeterministic operations leave their family's choice points to the caller.
#include <gmp.h>
#include <w32/testhooks.h>
#include <string>
#include "bigint.h"
#include "dispatch.h"
#include "ifamily.h"
#include "lists.h"
#include "relations.h"
#include "rfamily.h"
#include "sfamily.h"
#include "unions.h"
#include "rtl_test_solver.h"
#include "runner.h"

using namespace rtltest;

namespace {

int boxHook(HWND, LPCSTR, LPCSTR, UINT) { return IDOK; }

// One descriptor per kind code 0..14 (kinds 2 and 6 are reserved, 14 is past the last).
DWORD kindDesc[15][4];
RtlBig lowBig, highBig;
unsigned lowLimb = 5, highLimb = 9;

// The compound kinds get real descriptors: a union of two alternatives without payload, a list
// and a tuple of one I field, arrays of two I elements (their operations read the element type).
RtlTypeDescUnion3 unionDesc;
struct {
  RtlTypeDesc head;
  RtlFieldList1 fields;
} listDesc, tupleDesc;
RtlTypeDescArray arrayDesc, injArrayDesc;
RtlTypeDescI indexDesc;

const void* typeOf(int kind) {
  switch (kind) {
    case RtlKindUnion: return &unionDesc;
    case RtlKindList: return &listDesc;
    case RtlKindTuple: return &tupleDesc;
    case RtlKindArray: return &arrayDesc;
    case RtlKindInjArray: return &injArrayDesc;
    default: return kindDesc[kind];
  }
}

class DispatchTest : public RtlTest {
 protected:
  void SetUp() override {
    RtlTest::SetUp();
    for (int k = 0; k < 15; k++) {
      memset(kindDesc[k], 0, sizeof kindDesc[k]);
      kindDesc[k][0] = (DWORD)k;
    }
    kindDesc[RtlKindI][1] = 0, kindDesc[RtlKindI][2] = 3;
    kindDesc[RtlKindL32][1] = (DWORD)-2, kindDesc[RtlKindL32][2] = 1;
    lowBig = {1, 1, &lowLimb};
    highBig = {1, 1, &highLimb};
    kindDesc[RtlKindL][1] = A(&lowBig), kindDesc[RtlKindL][2] = A(&highBig);
    unionDesc = {{RtlKindUnion, 0, 0, 0}, 2, {{"a", nullptr}, {"b", nullptr}, {nullptr, nullptr}}};
    listDesc = {{RtlKindList, 0, 0, 0}, {{4, 1}, {{"f", kindDesc[RtlKindI], 0}}}};
    tupleDesc = listDesc;
    tupleDesc.head.kind = RtlKindTuple;
    indexDesc = {{RtlKindI, 0, 0, 0}, 0, 1, nullptr};
    arrayDesc = {{RtlKindArray, 0, 0, 0}, 2, &indexDesc, kindDesc[RtlKindI]};
    injArrayDesc = arrayDesc;
    injArrayDesc.head.kind = RtlKindInjArray;
    memset(cells, 0, sizeof cells);
    w32SetMessageBoxHook(boxHook);
  }
  void TearDown() override {
    w32SetMessageBoxHook(nullptr);
    RtlTest::TearDown();
  }
  DWORD cells[4];
};

// The report of what fn raised: code and text, as the query thread's filter composes them.
struct Raised {
  DWORD code = 0;
  std::string text;
};
template <class F>
Raised report(F fn) {
  struct Box {
    F* f;
    static DWORD run(void* p) {
      (*((Box*)p)->f)();
      return 0;
    }
    static LONG filter(EXCEPTION_POINTERS* ep, void*) {
      rtlReportException(ep->ExceptionRecord->ExceptionCode, ep);
      return EXCEPTION_EXECUTE_HANDLER;
    }
  } box{&fn};
  EXCEPTION_RECORD rec;
  Raised r;
  if (ZqGuardedCall(&Box::run, &box, &Box::filter, nullptr, nullptr, &rec)) {
    r.code = rec.ExceptionCode;
    r.text = rtlErrorReportText();
  }
  rtlChoiceReset();
  return r;
}

// Outcome codes of the tables: "-" returns normally; "E1001"/"E1007" the errors; a family name
// raises 1007 naming it (a family not built yet); "*" skips the case.
struct Row {
  const char* op;
  std::function<void(const void*, DWORD*, DWORD*)> call;
  const char* byKind[15];
};

TEST_F(DispatchTest, KindTables) {
  static const DWORD value = 2;
  // An L value is a big integer; union and tuple values are storage (alternative 0; one field 1)
  // and the list value is Nil.
  static DWORD storage[2] = {0, 1};
  static auto valueFor = [](const void* t) {
    switch (rtlTypeKindOf(t)) {
      case RtlKindL: return A(&lowBig);
      case RtlKindUnion: return A(&storage[0]);
      case RtlKindTuple: return A(&storage[1]);
      case RtlKindList: return (DWORD)0;
      default: return value;
    }
  };
  const Row rows[] = {
      {"tinitl", [](const void* t, DWORD* x, DWORD*) { tinitl(t, x); },
       {"-", "-", "E1001", "-", "-", "-", "E1001", "-", "-", "-", "-", "-", "-", "E1001", "E1001"}},
      {"teqll", [](const void* t, DWORD* x, DWORD* y) { teqll(t, x, y); },
       {"-", "-", "E1001", "-", "-", "-", "E1001", "-", "-", "-", "E1001", "E1001", "E1001",
        "E1001", "E1001"}},
      {"tnell", [](const void* t, DWORD* x, DWORD* y) { tnell(t, x, y); },
       {"-", "-", "E1001", "-", "-", "-", "E1001", "-", "-", "-", "E1001", "E1001", "E1001",
        "E1001", "E1001"}},
      {"teqlv", [](const void* t, DWORD* x, DWORD*) { teqlv(t, x, valueFor(t)); },
       {"-", "-", "E1001", "-", "E1001", "-", "E1001", "-", "-", "-", "E1001", "E1001", "E1001",
        "E1001", "E1001"}},
      {"rtlNotEqualValue", [](const void* t, DWORD* x, DWORD*) { rtlNotEqualValue(t, x, valueFor(t)); },
       {"-", "-", "E1001", "-", "E1001", "-", "E1001", "-", "-", "-", "E1001", "E1001",
        "E1001", "E1001", "E1001"}},
      {"rtlEqualityStatus", [](const void* t, DWORD* x, DWORD* y) { rtlEqualityStatus(t, x, y); },
       {"-", "-", "E1001", "-", "-", "-", "E1001", "-", "-", "-", "E1001", "E1001", "E1001", "E1001",
        "E1001"}},
      {"tkwakes", [](const void* t, DWORD* x, DWORD*) { tkwakes(t, x); },
       {"-", "-", "E1001", "-", "-", "-", "E1001", "-", "-", "-", "E1001", "E1001", "-", "E1001",
        "E1001"}},
  };
  for (const Row& row : rows) {
    for (int k = 0; k < 15; k++) {
      SCOPED_TRACE(testing::Message() << row.op << " kind " << k);
      memset(cells, 0, sizeof cells);
      Raised r = report([&] {
        trial([&] { row.call(typeOf(k), &cells[0], &cells[1]); });
      });
      std::string want = row.byKind[k];
      if (want == "-") {
        EXPECT_EQ(r.code, 0u) << r.text;
      } else if (want[0] == 'E') {
        EXPECT_EQ(r.code, errorCode(std::stoi(want.substr(1)))) << r.text;
        EXPECT_EQ(r.text.find("Not built yet"), std::string::npos);
      } else {
        EXPECT_EQ(r.code, errorCode(RTL_ERR_UNIMPLEMENTED));
        EXPECT_NE(r.text.find("\nAttempt to execute an unimplemented feature\nNot built yet: the " + want + " family"),
                  std::string::npos)
            << r.text;
      }
    }
  }
}

// The nondeterministic operations, called as generated code calls them, for every kind.
TEST_F(DispatchTest, NondeterministicKindTables) {
  static DWORD out[2];
  struct NRow {
    const char* op;
    const void* fn;
    int args;  // 2: (type, x), 3: (type, x, out), 1: (type, out)
    const char* byKind[15];
  } rows[] = {
      {"Zqpred_tltov", (void*)&Zqpred_tltov, 3,
       {"E1016", "E1016", "E1001", "E1016", "E1000", "E1016", "E1001", "-", "E1016", "-", "E1001", "E1001",
        "E1007", "E1001", "E1001"}},
      {"Zqpred_telim", (void*)&Zqpred_telim, 2,
       {"-", "-", "E1001", "-", "-", "-", "E1001", "-", "-", "-", "E1001", "E1001", "-",
        "E1001", "E1001"}},
      {"Zqpred_tforce", (void*)&Zqpred_tforce, 2,
       {"-", "-", "E1001", "-", "-", "-", "E1001", "-", "-", "E1016", "E1001", "E1001", "-",
        "E1001", "E1001"}},
      {"Zqpred_tvtov", (void*)&Zqpred_tvtov, 1,
       {"-", "-", "E1001", "-", "E1001", "E1001", "E1001", "-", "E1001", "-", "-", "-", "E1001",
        "E1001", "E1001"}},
  };
  for (const NRow& row : rows) {
    for (int k = 0; k < 15; k++) {
      SCOPED_TRACE(testing::Message() << row.op << " kind " << k);
      if (std::string(row.byKind[k]) == "*") continue;
      memset(cells, 0, sizeof cells);
      Code c;
      Pred p(c);
      if (row.args == 3) p.call(row.fn, {A(typeOf(k)), A(&cells[0]), A(out)});
      else if (row.args == 2) p.call(row.fn, {A(typeOf(k)), A(&cells[0])});
      else p.call(row.fn, {A(typeOf(k)), A(out)});
      void* r = p.end();
      Seen seen;
      Raised got = report([&] { search(r, {}, seen); });
      std::string want = row.byKind[k];
      if (want == "-") {
        EXPECT_EQ(got.code, 0u) << got.text;
      } else if (want[0] == 'E') {
        EXPECT_EQ(got.code, errorCode(std::stoi(want.substr(1)))) << got.text;
      } else {
        EXPECT_EQ(got.code, errorCode(RTL_ERR_UNIMPLEMENTED));
        EXPECT_NE(got.text.find("Not built yet: the " + want + " family"), std::string::npos) << got.text;
      }
    }
  }
}

// rtlNotEqualValue as a call of generated code can make.
int WINAPI notEqualValue(const void* type, DWORD* x, DWORD value) {
  rtlNotEqualValue(type, x, value);
  return 1;
}

// Generated values and labelled variables, through the dispatchers: the family's choice points
// stay alive under the caller.
TEST_F(DispatchTest, EnumerationsThroughTheDispatcher) {
  struct Case {
    const char* name;
    std::function<void(Pred&)> body;
    std::vector<DWORD> values;
  };
  static DWORD out;
  static DWORD x;
  const Case cases[] = {
      {"I range", [](Pred& p) { p.call((void*)&Zqpred_tvtov, {A(typeOf(RtlKindI)), A(&out)}); }, {0, 1, 2, 3}},
      {"L32 range", [](Pred& p) { p.call((void*)&Zqpred_tvtov, {A(typeOf(RtlKindL32)), A(&out)}); },
       {(DWORD)-2, (DWORD)-1, 0, 1}},
      {"I variable", [](Pred& p) {
         p.call((void*)&tinitl, {A(typeOf(RtlKindI)), A(&x)}).call((void*)&tnell, {A(typeOf(RtlKindI)), A(&x), 0});
         p.call((void*)&Zqpred_tltov, {A(typeOf(RtlKindI)), A(&x), A(&out)});
       }, {1, 2, 3}},
      {"L32 variable different from a value", [](Pred& p) {
         p.call((void*)&tinitl, {A(typeOf(RtlKindL32)), A(&x)}).call((void*)&notEqualValue, {A(typeOf(RtlKindL32)), A(&x), 0});
         p.call((void*)&Zqpred_tforce, {A(typeOf(RtlKindL32)), A(&x)});
         p.call((void*)&Zqpred_tltov, {A(typeOf(RtlKindL32)), A(&x), A(&out)});
       }, {(DWORD)-2, (DWORD)-1, 1}},
      {"I force", [](Pred& p) {
         p.call((void*)&tinitl, {A(typeOf(RtlKindI)), A(&x)}).call((void*)&teqlv, {A(typeOf(RtlKindI)), A(&x), 2});
         p.call((void*)&Zqpred_tforce, {A(typeOf(RtlKindI)), A(&x)}).call((void*)&Zqpred_tltov, {A(typeOf(RtlKindI)), A(&x), A(&out)});
       }, {2}},
  };
  DWORD saved = InitFlags;
  InitFlags = RTL_INIT_SOLVER;
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    x = 0;
    Code c;
    Pred p(c);
    t.body(p);
    Seen seen;
    seen.watch = {&out};
    search(p.end(), {}, seen);
    std::vector<DWORD> got;
    for (auto& row : seen.rows) got.push_back(row[3]);
    EXPECT_EQ(got, t.values);
    EXPECT_EQ(x, 0u);
    EXPECT_EQ(CP, RTL_NO_CHOICE_POINT);
  }
  InitFlags = saved;
}

// L ranges: ascending, one big integer handed out each time, made before the choice point with
// room for every value so that setting it never moves its limbs.
TEST_F(DispatchTest, LRangeValues) {
  static DWORD out;
  struct Case {
    const char* lo;
    const char* hi;
    DWORD code;
    std::vector<std::string> values;
  } cases[] = {
      {"4294967294", "4294967297", 0, {"4294967294", "4294967295", "4294967296", "4294967297"}},
      {"-1", "1", 0, {"-1", "0", "1"}},
      {"0", "1073741823", 0, {}},
      {"0", "1073741824", errorCode(RTL_ERR_TOO_MANY_BACKTRACKS), {}},
      {"5", nullptr, errorCode(RTL_ERR_UNCONSTRAINED), {}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.lo);
    mpz_t lo, hi;
    mpz_init_set_str(lo, t.lo, 10);
    mpz_init_set_str(hi, t.hi ? t.hi : "0", 10);
    static RtlTypeDescL type;
    type = {{RtlKindL, 0, 0, 0}, lo, t.hi ? (const void*)hi : nullptr};
    Code c;
    void* r = Pred(c).call((void*)&Zqpred_tvtov, {A(&type), A(&out)}).end();
    std::vector<std::string> got;
    std::vector<DWORD> seenBigs;
    struct Ctx {
      std::vector<std::string>* got;
      std::vector<DWORD>* bigs;
      int limit;
    } ctx{&got, &seenBigs, t.values.empty() ? 2 : 100};
    RtlSearch s{r, 0, nullptr, 0,
                [](void* p, DWORD) -> int {
                  Ctx* c = (Ctx*)p;
                  RtlBig* b = (RtlBig*)(ULONG_PTR)out;
                  char* text = rtlBigToDecimal(b);
                  c->got->push_back(text);
                  rtlFree(text);
                  c->bigs->push_back(out);
                  c->bigs->push_back(A(b->limbs));
                  return (int)c->got->size() < c->limit;
                },
                &ctx};
    DWORD code = raisedBy([&] { rtlRunSearch(&s); });
    rtlChoiceReset();
    EXPECT_EQ(code, t.code);
    if (!t.values.empty()) {
      EXPECT_EQ(got, t.values);
      for (size_t i = 2; i < seenBigs.size(); i++) EXPECT_EQ(seenBigs[i], seenBigs[i % 2]);
    } else if (!t.code) {
      EXPECT_EQ(got.size(), 2u);
    }
    mpz_clears(lo, hi, nullptr);
  }
}

// Every value of an L32 range: a width of exactly 1073741824 is still produced (first values
// only, here); one more raises 1000 before any value.
TEST_F(DispatchTest, L32RangeWidthLimit) {
  static DWORD out;
  struct Case {
    int lo, hi;
    DWORD code;
  } cases[] = {{-5, 1073741824 - 5, 0}, {-5, 1073741824 - 4, errorCode(RTL_ERR_TOO_MANY_BACKTRACKS)},
               {-2147483647 - 1, 2147483647, errorCode(RTL_ERR_TOO_MANY_BACKTRACKS)}, {7, 7, 0}};
  for (const Case& t : cases) {
    SCOPED_TRACE(t.hi);
    static RtlTypeDescL32 type;
    type = {{RtlKindL32, 0, 0, 0}, t.lo, t.hi};
    Code c;
    void* r = Pred(c).call((void*)&Zqpred_tvtov, {A(&type), A(&out)}).end();
    Seen seen;
    seen.watch = {&out};
    seen.limit = 2;
    EXPECT_EQ(raisedBy([&] { search(r, {}, seen); }), t.code);
    rtlChoiceReset();
    if (t.code) {
      EXPECT_TRUE(seen.rows.empty());
    } else {
      ASSERT_FALSE(seen.rows.empty());
      EXPECT_EQ(seen.rows[0][3], (DWORD)t.lo);
      if (t.lo != t.hi) {
        EXPECT_EQ(seen.rows[1][3], (DWORD)(t.lo + 1));
      }
    }
  }
}

TEST_F(DispatchTest, NotEnumerableAndNoWakeFlags) {
  static DWORD out;
  static DWORD desc[4] = {RtlKindI | (RtlTypeNotEnumerable << 8), 0, 3, 0};
  Code c;
  void* r = Pred(c).call((void*)&Zqpred_tvtov, {A(desc), A(&out)}).end();
  Seen seen;
  EXPECT_EQ(raisedBy([&] { search(r, {}, seen); }), errorCode(RTL_ERR_UNCONSTRAINED));
  rtlChoiceReset();
  // NoWake returns at once, whatever the kind.
  static DWORD union7[2] = {RtlKindUnion | (RtlTypeNoWake << 8), 0};
  for (const void* t : {(const void*)&T_L32, (const void*)&T_R, (const void*)&T_S, (const void*)&T_L, (const void*)union7})
    EXPECT_EQ(raisedBy([&] { tkwakes(t, &cells[0]); }), 0u);
}

// Equality and disequality of two numeric variables, and talldifferent's pairs.
TEST_F(DispatchTest, EqualityOfNumericVariables) {
  DWORD* x = &cells[0];
  DWORD* y = &cells[1];
  EXPECT_TRUE(trial([&] {
    teqll(typeOf(RtlKindI), x, y);
    heqlabs(y, 3);
  }, [&] { EXPECT_EQ(rtlEqualityStatus(typeOf(RtlKindI), x, y), 1); }));
  EXPECT_FALSE(trial([&] {
    tnell(typeOf(RtlKindI), x, y);
    heqlabs(y, 3);
    heqlabs(x, 3);
  }));
  EXPECT_TRUE(trial([&] {
    hltelabs(x, 2);
    hltel(0, y, -3);
  }, [&] { EXPECT_EQ(rtlEqualityStatus(typeOf(RtlKindI), x, y), 0); }));
  EXPECT_TRUE(trial([&] {
    teqll(&T_R, x, y);
    reql(y, 1.5, nullptr);
  }, [&] {
    double lo, hi;
    EXPECT_EQ(rtlRealBounds(x, &lo, &hi), 3);
    EXPECT_EQ(lo, 1.5);
  }));
  EXPECT_FALSE(trial([&] {
    tnell(&T_R, x, y);
    reql(x, 0.0, y);
  }));
  DWORD* list[3] = {&cells[0], &cells[1], &cells[2]};  // this fixture's cells (not the first run's)
  EXPECT_FALSE(trial([&] {
    talldifferent(typeOf(RtlKindI), 3, list);
    heqlabs(list[0], 1);
    heqlabs(list[2], 1);
  }));
  EXPECT_TRUE(trial([&] {
    talldifferent(typeOf(RtlKindI), 1, list);
    talldifferent(typeOf(RtlKindI), 0, list);
  }, [&] { EXPECT_EQ(cells[0], 0u); }));
}

// A cell of the kinds whose family builds its records on demand, made fresh by tinitl inside a
// choice point, gets back on backtracking what it held before the choice point: nothing, a chain
// made before it, or one made before it and lengthened inside; what was posted before still
// holds.  Per kind: post and more each put a record on x's own chain, breaks contradicts post (a
// union's or a list's disequality from a value is met when x is made equal to y holding it).
TEST_F(DispatchTest, ACellMadeFreshIsRestoredByBacktracking) {
  static DWORD* x;
  static DWORD* y;
  static const void* type;
  static decltype(listDesc) relationDesc;
  relationDesc = listDesc;
  relationDesc.head.kind = RtlKindRelation;
  static DWORD element;  // a relation's element record, and its field
  static auto field = [] { return (DWORD*)&((RtlConstraintRecord*)(ULONG_PTR)element)->datum; };
  static auto unionOf = [](int i) {
    DWORD v;
    uinitv(&unionDesc, i, &v);
    return v;
  };
  struct Kind {
    const char* name;
    const void* type;
    void (*post)();
    void (*more)();
    void (*breaks)();
  } kinds[] = {
      {"R", kindDesc[RtlKindR], [] { rltel(x, 5.0, nullptr); }, [] { rnel(x, 3.0, nullptr); },
       [] { reql(x, 7.0, nullptr); }},
      {"S", kindDesc[RtlKindS], [] { rtlStrLessConst(x, "m"); }, [] { rtlStrNotConst(x, "b"); },
       [] { seqlv(x, "z"); }},
      {"union", &unionDesc, [] { rtlNotEqualValue(type, x, unionOf(0)); }, [] { teqlv(type, x, unionOf(1)); },
       [] { teqlv(type, y, unionOf(0)); teqll(type, x, y); }},
      {"list", &listDesc, [] { rtlNotEqualValue(type, x, 0); }, [] { rtlListMakeCell(type, x); },
       [] { teqlv(type, y, 0); teqll(type, x, y); }},
      {"relation", &relationDesc, [] { newrelt(type, x, &element); heqlabs(field(), 3); },
       [] { newrelt(type, x, &element); }, [] { newrelf(type, x, &element); heqlabs(field(), 3); }},
  };
  static const Kind* kind;
  struct Shape {
    const char* name;
    bool posted;  // post came before the choice point
    void (*before)();
    void (*inside)();
  } shapes[] = {
      {"made inside", false, [] {}, [] { tinitl(type, x); kind->post(); tinitl(type, x); }},
      {"made before", true, [] { tinitl(type, x); kind->post(); }, [] { tinitl(type, x); kind->more(); }},
      {"made before, lengthened inside", true, [] { tinitl(type, x); kind->post(); },
       [] { kind->more(); tinitl(type, x); kind->more(); }},
  };
  x = &cells[0];
  y = &cells[1];
  for (const Kind& k : kinds) {
    kind = &k;
    type = k.type;
    for (const Shape& s : shapes) {
      SCOPED_TRACE(std::string(k.name) + ", " + s.name);
      memset(cells, 0, sizeof cells);
      s.before();
      CellState before = snapshot({x});
      EXPECT_TRUE(trial([&] { s.inside(); }));
      bool restored = snapshot({x}) == before;
      EXPECT_TRUE(restored) << "not restored: " << std::hex << before.chains[0][0] << " became " << *x;
      if (restored && s.posted) {
        EXPECT_FALSE(trial([] { kind->breaks(); })) << "what was posted before no longer holds";
      }
    }
  }
}

}  // namespace
