// Union logical variables: binding, labelling and elimination in the order of the alternatives,
// equality and disequality (with a variable or a value, also inside tuples and arrays) against
// brute force over a three-alternative type, the contradictions that must fail, and the values of
// variables and of the type.
#include <set>
#include <string>
#include "compound.h"
#include "dispatch.h"
#include "ifamily.h"
#include "unions.h"
#include "rtl_test_program.h"

using namespace rtltest;

namespace {

inline DWORD A(const void* p) { return (DWORD)(ULONG_PTR)p; }

RtlTypeDescI bit = {{RtlKindI, 0, 0, 0}, 0, 1, nullptr};
RtlFieldList1 payB = {{4, 1}, {{nullptr, &bit, 0}}};
RtlFieldList2 payC = {{8, 2}, {{nullptr, &bit, 0}, {nullptr, &bit, 0}}};
// a | b(bit) | c(bit, bit): seven values.
RtlTypeDescUnion3 abc = {{RtlKindUnion, 0, 0, 0}, 3, {{"a", nullptr}, {"b", &payB.head}, {"c", &payC.head}}};

// leaf | node(tree): a union whose payload is of its own type.
extern RtlFieldList1 payNode;
RtlTypeDescUnion3 tree = {{RtlKindUnion, 0, 0, 0}, 2, {{"leaf", nullptr}, {"node", &payNode.head}, {}}};
RtlFieldList1 payNode = {{4, 1}, {{nullptr, &tree, 0}}};

DWORD x, y, z;

std::string valueText(DWORD* cell) {
  int lo, hi;
  rtlBoundsI(cell, &lo, &hi);
  return lo == hi ? std::to_string(lo) : "?";
}

// _ when open, else the alternative's name and its payload.
std::string show(DWORD* cell) {
  RtlConstraintRecord* r = rtlHeadRecord(rtlUnionRepresentative(cell));
  if (!r || (r->tag & 0xFF) != RtlTagUnionBound) return "_";
  int i = rtlUnionRecordAlternative(r);
  std::string s = abc.alternatives[i].name;
  const RtlFieldListHead* p = abc.alternatives[i].payload;
  if (!p) return s;
  s += "(";
  for (int k = 0; k < p->count; k++) s += (k ? "," : "") + valueText(&rtlUnionPayload(r)[k]);
  return s + ")";
}

std::vector<std::string> allValues() {
  return {"a", "b(0)", "b(1)", "c(0,0)", "c(0,1)", "c(1,0)", "c(1,1)"};
}

// A union value on the run-time heap.
DWORD unionValue(int alternative, std::vector<int> payload) {
  DWORD v = 0;
  uinitv(&abc, alternative, &v);
  for (size_t i = 0; i < payload.size(); i++) ((int*)(ULONG_PTR)v)[1 + i] = payload[i];
  return v;
}

class UnionTest : public RtlTest {
 protected:
  void SetUp() override {
    RtlTest::SetUp();
    x = y = z = 0;
    InitFlags |= RTL_INIT_SOLVER;
  }
};

const void* force = (const void*)&Zqpred_uforce;
const void* elim = (const void*)&Zqpred_uelim;

TEST_F(UnionTest, BindingLabellingAndElimination) {
  struct Case {
    const char* name;
    std::vector<ProgramStep> steps;
    std::vector<std::string> want;
  } cases[] = {
      {"utestl twice with one alternative gives the same record",
       {post([] {
          DWORD first = 0, second = 0;
          utestl(&abc, 2, &x, &first);
          utestl(&abc, 2, &x, &second);
          EXPECT_EQ(first, second);
          EXPECT_EQ(first, x);
        })},
       {"c(?,?) _"}},
      {"utestl with another alternative fails",
       {post([] {
          utestl(&abc, 1, &x, nullptr);
          utestl(&abc, 0, &x, nullptr);
        })},
       {}},
      {"labelling an open variable: alternatives in order, then the payload",
       {call(force, {A(&abc), A(&x)})},
       {"a _", "b(0) _", "b(1) _", "c(0,0) _", "c(1,0) _", "c(0,1) _", "c(1,1) _"}},
      {"labelling a bound variable labels its payload",
       {post([] { utestl(&abc, 1, &x, nullptr); }), call(force, {A(&abc), A(&x)})},
       {"b(0) _", "b(1) _"}},
      {"elimination with one disequality does nothing",
       {post([] { tnell(&abc, &x, &y); }), call(elim, {A(&abc), A(&x)}), call(elim, {A(&abc), A(&y)})},
       {"_ _"}},
      {"equality with a value",
       {post([] { teqlv(&abc, &x, unionValue(2, {1, 0})); })},
       {"c(1,0) _"}},
      {"an alias takes the other's binding",
       {post([] {
          teqll(&abc, &x, &y);
          utestl(&abc, 1, &y, nullptr);
        })},
       {"b(?) b(?)"}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    x = y = z = 0;
    Program p{c.steps, [] { return show(&x) + " " + show(&y); }};
    EXPECT_EQ(p.run(), c.want);
    EXPECT_EQ(CP, RTL_NO_CHOICE_POINT);
  }
}

TEST_F(UnionTest, EqualityAndDisequalityAgainstBruteForce) {
  // The relation posted before labelling, between the two labellings or after them;
  // disequality of bound variables settles by a differing payload field, so a pair may come
  // twice: compared as sets.
  for (bool equal : {true, false}) {
    for (int where = 0; where < 3; where++) {
      SCOPED_TRACE(std::string(equal ? "=" : "!=") + " posted at " + std::to_string(where));
      x = y = 0;
      ProgramStep relate = post([equal] {
        if (equal) teqll(&abc, &x, &y);
        else tnell(&abc, &x, &y);
      });
      std::vector<ProgramStep> steps;
      if (where == 0) steps.push_back(relate);
      steps.push_back(call(force, {A(&abc), A(&x)}));
      if (where == 1) steps.push_back(relate);
      steps.push_back(call(force, {A(&abc), A(&y)}));
      if (where == 2) steps.push_back(relate);
      Program p{steps, [] { return show(&x) + " " + show(&y); }};
      std::vector<std::string> rows = p.run();
      std::set<std::string> got(rows.begin(), rows.end()), want;
      for (const std::string& a : allValues())
        for (const std::string& b : allValues())
          if ((a == b) == equal) want.insert(a + " " + b);
      EXPECT_EQ(got, want);
    }
  }
}

// The values of abc in the order of allValues(): alternative and payload.
const std::vector<std::pair<int, std::vector<int>>> kValues = {
    {0, {}}, {1, {0}}, {1, {1}}, {2, {0, 0}}, {2, {0, 1}}, {2, {1, 0}}, {2, {1, 1}}};
DWORD unionValue(size_t k) { return unionValue(kValues[k].first, kValues[k].second); }

TEST_F(UnionTest, DisequalityWithAValueAgainstBruteForce) {
  // x != v for every value v: posted on an open x, on x bound to v's alternative or to another
  // one, on a labelled x, and on x or on a cell of the machine stack that is then equated with
  // the other one, the only one labelled.  The stack cell is older than x, so equating moves x's
  // pending disequality onto it; it must not land on the variable that holds v, which nothing
  // labels.
  enum Where { kOpen, kSameAlternative, kOtherAlternative, kLabelled, kThenEquatedOnX, kThenEquatedOnStack };
  static DWORD* local;
  DWORD stackCell = 0;
  local = &stackCell;
  for (size_t k = 0; k < kValues.size(); k++) {
    for (Where where : {kOpen, kSameAlternative, kOtherAlternative, kLabelled, kThenEquatedOnX, kThenEquatedOnStack}) {
      SCOPED_TRACE(allValues()[k] + " posted at " + std::to_string(where));
      x = 0;
      stackCell = 0;
      int alternative = kValues[k].first;
      int bound = where == kOtherAlternative ? (alternative + 1) % 3 : alternative;
      DWORD* carrier = where == kThenEquatedOnStack ? local : &x;
      DWORD* labelled = where == kThenEquatedOnX ? local : &x;
      ProgramStep ne = post([k, carrier] { rtlNotEqualValue(&abc, carrier, unionValue(k)); });
      std::vector<ProgramStep> steps;
      if (where == kSameAlternative || where == kOtherAlternative)
        steps.push_back(post([bound] { utestl(&abc, bound, &x, nullptr); }));
      if (where != kLabelled) steps.push_back(ne);
      if (where == kThenEquatedOnX || where == kThenEquatedOnStack) steps.push_back(post([] { teqll(&abc, &x, local); }));
      steps.push_back(call(force, {A(&abc), A(labelled)}));
      if (where == kLabelled) steps.push_back(ne);
      Program p{steps, [labelled] { return show(labelled); }};
      std::vector<std::string> rows = p.run();
      std::set<std::string> got(rows.begin(), rows.end()), want;
      for (size_t j = 0; j < kValues.size(); j++) {
        bool boundFirst = where == kSameAlternative || where == kOtherAlternative;
        if (j != k && (!boundFirst || kValues[j].first == bound)) want.insert(allValues()[j]);
      }
      EXPECT_EQ(got, want);
      EXPECT_EQ(CP, RTL_NO_CHOICE_POINT);
    }
  }
}

TEST_F(UnionTest, DisequalityWithAValueOutsideTheTypeKeepsEveryValue) {
  // A payload field out of its bounds: no variable of the type can be equal to the value.
  const std::vector<std::pair<int, std::vector<int>>> outside = {{1, {2}}, {2, {1, -1}}, {2, {7, 7}}};
  for (const auto& v : outside) {
    SCOPED_TRACE(v.first);
    x = 0;
    Program p{{post([&v] { rtlNotEqualValue(&abc, &x, unionValue(v.first, v.second)); }), call(force, {A(&abc), A(&x)})},
              [] { return show(&x); }};
    std::vector<std::string> rows = p.run(), all = allValues();
    EXPECT_EQ(std::set<std::string>(rows.begin(), rows.end()), std::set<std::string>(all.begin(), all.end()));
  }
}

// (abc, bit) tuples and arrays of two abc, each checked against brute force for a variable
// different from a value (every value of the type), for an array that holds no element equal to
// a value, and for a union that is no element of an array value.
RtlFieldList2 pairFields = {{8, 2}, {{nullptr, &abc, 0}, {nullptr, &bit, 0}}};
struct {
  RtlTypeDesc head;
  RtlFieldList2 fields;
} pairType = {{RtlKindTuple, 0, 0, 0}, pairFields};
RtlTypeDescI index2 = {{RtlKindI, 0, 0, 0}, 0, 1, nullptr};
RtlTypeDescArray twoUnions = {{RtlKindArray, 0, 0, 0}, 2, &index2, &abc};
RtlTypeDescArray twoDifferentUnions = {{RtlKindInjArray, 0, 0, 0}, 2, &index2, &abc};

DWORD arrayOfTwo(const void* type, DWORD a, DWORD b) {
  DWORD v = 0;
  ainitv(type, 2, &v);
  ((DWORD*)(ULONG_PTR)v)[1] = a;
  ((DWORD*)(ULONG_PTR)v)[2] = b;
  return v;
}

TEST_F(UnionTest, UnionsInsideTuplesAndArraysDifferFromValues) {
  size_t n = kValues.size();
  auto showTuple = [] {
    RtlConstraintRecord* r = rtlHeadRecord(&x);
    return show(&rtlTupleCells(r)[0]) + " " + valueText(&rtlTupleCells(r)[1]);
  };
  auto showArray = [] {
    RtlConstraintRecord* r = rtlHeadRecord(&x);
    return show(&rtlArrayRecordCells(r)[0]) + " " + show(&rtlArrayRecordCells(r)[1]);
  };
  auto label = [](const void* type) {
    return std::vector<ProgramStep>{post([type] { tinitl(type, &x); }), call((const void*)&Zqpred_tforce, {A(type), A(&x)})};
  };
  struct Case {
    std::string name;
    std::vector<ProgramStep> steps;  // after the labelling steps
    std::function<std::string()> read;
    std::function<bool(size_t, size_t)> keep;  // the pair of value indexes is a solution
    const void* type;
    bool postFirst;
  };
  std::vector<Case> cases;
  for (size_t k = 0; k < n; k++) {
    for (int b : {0, 1})
      for (bool first : {true, false})
        cases.push_back({"tuple != (" + allValues()[k] + ", " + std::to_string(b) + ")" + (first ? " first" : " last"),
                         {post([k, b] {
                           DWORD v = 0;
                           cinitv(&pairType, &v);
                           ((DWORD*)(ULONG_PTR)v)[0] = unionValue(k);
                           ((DWORD*)(ULONG_PTR)v)[1] = (DWORD)b;
                           rtlNotEqualValue(&pairType, &x, v);
                         })},
                         showTuple, [k, b](size_t u, size_t bit) { return !(u == k && (int)bit == b); }, &pairType, first});
    for (size_t m = 0; m < n; m++)
      cases.push_back({"array != [" + allValues()[k] + ", " + allValues()[m] + "]",
                       {post([k, m] { rtlNotEqualValue(&twoUnions, &x, arrayOfTwo(&twoUnions, unionValue(k), unionValue(m))); })},
                       showArray, [k, m](size_t a, size_t b) { return !(a == k && b == m); }, &twoUnions, k % 2 == 0});
    cases.push_back({"injective array != [" + allValues()[k] + ", " + allValues()[k] + "]",
                     {post([k] {
                       rtlNotEqualValue(&twoDifferentUnions, &x,
                                        arrayOfTwo(&twoDifferentUnions, unionValue(k), unionValue(k)));
                     })},
                     showArray, [](size_t a, size_t b) { return a != b; }, &twoDifferentUnions, true});
    cases.push_back({"array contains no " + allValues()[k],
                     {post([k] { ancontlv(&x, unionValue(k)); })},
                     showArray, [k](size_t a, size_t b) { return a != k && b != k; }, &twoUnions, k % 2 == 1});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    x = 0;
    std::vector<ProgramStep> steps = label(c.type);
    steps.insert(c.postFirst ? steps.begin() + 1 : steps.end(), c.steps.begin(), c.steps.end());
    Program p{steps, c.read};
    std::vector<std::string> rows = p.run();
    std::set<std::string> got(rows.begin(), rows.end()), want;
    bool tuple = c.type == &pairType;
    for (size_t a = 0; a < n; a++)
      for (size_t b = 0; b < (tuple ? 2 : n); b++)
        if (c.keep(a, b)) want.insert(allValues()[a] + " " + (tuple ? std::to_string(b) : allValues()[b]));
    EXPECT_EQ(got, want);
  }
  // y is no element of [v, w]: brute force over y's values.
  for (size_t k = 0; k < n; k++) {
    size_t m = (k * 3 + 1) % n;
    SCOPED_TRACE("not in [" + allValues()[k] + ", " + allValues()[m] + "]");
    y = 0;
    Program p{{post([k, m] { lnotinav(&twoUnions, (const RtlArrayValue*)(ULONG_PTR)arrayOfTwo(&twoUnions, unionValue(k), unionValue(m)), &y); }),
               call(force, {A(&abc), A(&y)})},
              [] { return show(&y); }};
    std::vector<std::string> rows = p.run();
    std::set<std::string> got(rows.begin(), rows.end()), want;
    for (size_t j = 0; j < n; j++)
      if (j != k && j != m) want.insert(allValues()[j]);
    EXPECT_EQ(got, want);
  }
}

TEST_F(UnionTest, EliminationWithTwoDisequalitiesEnumerates) {
  // v[0] != v[1], v[0] != v[2]: both disequalities hang on v[0], the youngest (the lowest
  // address).  Eliminating it tries its alternatives and settles both; the labelled solutions are
  // exactly the brute-force ones.
  static DWORD v[3];
  memset(v, 0, sizeof v);
  auto ne = [] {
    tnell(&abc, &v[0], &v[1]);
    tnell(&abc, &v[0], &v[2]);
  };
  Program p{{post(ne), call(elim, {A(&abc), A(&v[0])}), call(force, {A(&abc), A(&v[0])}),
             call(force, {A(&abc), A(&v[1])}), call(force, {A(&abc), A(&v[2])})},
            [] { return show(&v[0]) + " " + show(&v[1]) + " " + show(&v[2]); }};
  std::vector<std::string> rows = p.run();
  std::set<std::string> got(rows.begin(), rows.end()), want;
  for (const std::string& a : allValues())
    for (const std::string& b : allValues())
      for (const std::string& c : allValues())
        if (a != b && a != c) want.insert(a + " " + b + " " + c);
  EXPECT_EQ(got, want);
  // Elimination alone binds v[0]: its first solution has the first alternative; with a single
  // disequality it stays open.
  memset(v, 0, sizeof v);
  Program first{{post(ne), call(elim, {A(&abc), A(&v[0])})}, [] { return show(&v[0]); }, 1};
  EXPECT_EQ(first.run(), std::vector<std::string>{"a"});
  memset(v, 0, sizeof v);
  Program one{{post([] { tnell(&abc, &v[0], &v[1]); }), call(elim, {A(&abc), A(&v[0])})}, [] { return show(&v[0]); }};
  EXPECT_EQ(one.run(), std::vector<std::string>{"_"});
}

TEST_F(UnionTest, ContradictionsFail) {
  struct Case {
    const char* name;
    std::function<void()> post;
  } cases[] = {
      {"x != y, then x = y", [] { tnell(&abc, &x, &y); teqll(&abc, &y, &x); }},
      {"x = y, then x != y", [] { teqll(&abc, &x, &y); tnell(&abc, &x, &y); }},
      {"x != z, y = z, then x = y", [] { tnell(&abc, &x, &z); teqll(&abc, &y, &z); teqll(&abc, &x, &y); }},
      {"equal to a value of another alternative", [] { utestl(&abc, 1, &x, nullptr); teqlv(&abc, &x, unionValue(0, {})); }},
      {"equal payloads declared different",
       [] {
         teqlv(&abc, &x, unionValue(1, {1}));
         teqlv(&abc, &y, unionValue(1, {1}));
         tnell(&abc, &x, &y);
       }},
      {"a variable equal to one whose payload is an alias of it",
       [] {
         // x = node(p), y = node(x): x = y would make p = x, a value inside itself.
         utestl(&tree, 1, &x, nullptr);
         DWORD ry = 0;
         utestl(&tree, 1, &y, &ry);
         teqll(&tree, &rtlUnionPayload((RtlConstraintRecord*)(ULONG_PTR)ry)[0], &x);
         teqll(&tree, &x, &y);
       }},
      {"the same with the variables' parts exchanged",
       [] {
         DWORD rx = 0;
         utestl(&tree, 1, &x, &rx);
         utestl(&tree, 1, &y, nullptr);
         teqll(&tree, &rtlUnionPayload((RtlConstraintRecord*)(ULONG_PTR)rx)[0], &y);
         teqll(&tree, &x, &y);
       }},
      {"different alternatives made equal",
       [] {
         utestl(&abc, 1, &x, nullptr);
         utestl(&abc, 2, &y, nullptr);
         teqll(&abc, &x, &y);
       }},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    x = y = z = 0;
    Program p{{post(c.post)}};
    EXPECT_TRUE(p.run().empty());
  }
}

TEST_F(UnionTest, Values) {
  // Every value of the type, the last payload field varying fastest.
  DWORD value = 0;
  auto text = [&] {
    const int* v = (const int*)(ULONG_PTR)value;
    std::string s = abc.alternatives[v[0]].name;
    const RtlFieldListHead* p = abc.alternatives[v[0]].payload;
    if (!p) return s;
    s += "(";
    for (int k = 0; k < p->count; k++) s += (k ? "," : "") + std::to_string(v[1 + k]);
    return s + ")";
  };
  Program type{{call((const void*)&Zqpred_tvtov, {A(&abc), A(&value)})}, text};
  EXPECT_EQ(type.run(), allValues());
  // The value of a variable: an open one through its alternatives.
  Program var{{post([] { tnell(&abc, &x, &y); }), call((const void*)&Zqpred_tltov, {A(&abc), A(&x), A(&value)})}, text};
  std::vector<std::string> rows = var.run();
  std::vector<std::string> all = allValues();
  EXPECT_EQ(std::set<std::string>(rows.begin(), rows.end()), std::set<std::string>(all.begin(), all.end()));
  // An open variable of the built-in union cannot be labelled or enumerated.
  Program label{{call(force, {A(&T_U), A(&x)})}};
  EXPECT_EQ(raisedBy([&] { label.run(); }), errorCode(RTL_ERR_UNCONSTRAINED));
  rtlChoiceReset();
  x = 0;
  Program ltov{{call((const void*)&Zqpred_tltov, {A(&T_U), A(&x), A(&value)})}};
  EXPECT_EQ(raisedBy([&] { ltov.run(); }), errorCode(RTL_ERR_UNCONSTRAINED));
  rtlChoiceReset();
}

}  // namespace
