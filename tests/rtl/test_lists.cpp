// List logical variables: the predicates (length, append, member, not-member) in the order the
// logic language gives their solutions, equality and disequality (with a variable or a value,
// also inside tuples and arrays) against brute force over small lists, the contradictions that
// must fail, and lists of 10 000 cells.
#include <set>
#include <string>
#include "compound.h"
#include "dispatch.h"
#include "ifamily.h"
#include "lists.h"
#include "rtl_test_program.h"

using namespace rtltest;

namespace {

// Step arguments are 32-bit words, so a pointer is cut down to one here; the address stays whole
// only while it lies below 4 GiB.
inline DWORD A(const void* p) { return (DWORD)(ULONG_PTR)p; }

// The two numbers behind the head are the lowest and the highest value, so labelling a bit tries 0
// and then 1.
RtlTypeDescI bit = {{RtlKindI, 0, 0, 0}, 0, 1, nullptr};
RtlTypeDescI upTo2 = {{RtlKindI, 0, 0, 0}, 0, 2, nullptr};
RtlTypeDescI digit = {{RtlKindI, 0, 0, 0}, 0, 3, nullptr};
// The upper bound leaves room for the elements 0 to 9999 of the ten-thousand-cell test.
RtlTypeDescI wide = {{RtlKindI, 0, 0, 0}, 0, 1000000, nullptr};

// The field list has to follow the head directly: the run-time gets the address of the whole as
// its type and finds the element type behind the head. The single field names the type of the
// elements.
struct ListType {
  RtlTypeDesc head;
  RtlFieldList1 fields;
};
ListType bits = {{RtlKindList, 0, 0, 0}, {{4, 1}, {{nullptr, &bit, 0}}}};
ListType digits = {{RtlKindList, 0, 0, 0}, {{4, 1}, {{nullptr, &digit, 0}}}};
ListType numbers = {{RtlKindList, 0, 0, 0}, {{4, 1}, {{nullptr, &wide, 0}}}};

// A cell of 0 is a variable nothing is known about yet. The cells are globals so that steps and
// readers can use them without a capture and pass their addresses on; in return, whoever runs a
// program has to zero the ones it uses first.
DWORD x, y, z, w, n, e;

// The bounds of the variable decide: 1..1 gives "1", while 0..1 is still open and gives "?".
std::string valueText(DWORD* cell) {
  int lo, hi;
  rtlBoundsI(cell, &lo, &hi);
  return lo == hi ? std::to_string(lo) : "?";
}

// [a,b] for a closed list, [a|_] for an open tail, ? for an undecided element.
std::string show(DWORD* cell) {
  // Trace for a cell holding 1 with an open tail: the first round appends "1", the second finds no
  // record for the tail and returns "[1|_]". A variable without any record gives "[|_]".
  std::string s = "[";
  for (bool first = true;; first = false) {
    // Going through the representative makes equated lists print alike, whichever of them holds
    // the cells.
    RtlConstraintRecord* r = rtlHeadRecord(rtlListRepresentative(cell));
    // Only the low byte of the tag tells the kind of record, hence the mask. A record that merely
    // holds disequalities has no cells to read, so such a list still counts as open; this test
    // must come before the cells are touched.
    if (!r || (r->tag & 0xFF) == RtlTagListNe) return s + "|_]";
    if ((r->tag & 0xFF) == RtlTagListNil) return s + "]";
    if (!first) s += ",";
    s += valueText(&rtlListCells(r)[0]);
    cell = &rtlListCells(r)[1];
  }
}

// A list value of I elements on the run-time heap.
DWORD listValue(const void* type, const std::vector<int>& v) {
  // An empty vector leaves this 0, which is the value of the empty list.
  DWORD head = 0;
  DWORD* link = &head;
  for (int k : v) {
    // The new cell goes where link points, first into head and then into the next field of the
    // cell before, so the elements keep their order without a second walk. No terminator is stored
    // here: the end of the list relies on next being null after linitv.
    linitv(type, link);
    // The element lies directly behind the cell header, hence c + 1 for its address.
    RtlListCell* c = (RtlListCell*)(ULONG_PTR)*link;
    *(int*)(c + 1) = k;
    link = (DWORD*)&c->next;
  }
  return head;
}

// Every test starts with unbound cells and with the solver switched on, whatever the test before
// it left behind.
class ListTest : public RtlTest {
 protected:
  void SetUp() override {
    RtlTest::SetUp();
    x = y = z = w = n = e = 0;
    // With this bit clear, labelling an open list leaves it as it is instead of raising an error.
    // One test clears the bit halfway, so it is set anew for each test.
    InitFlags |= RTL_INIT_SOLVER;
  }
};

TEST_F(ListTest, PredicatesGiveTheirSolutionsInOrder) {
  // The member predicates take the address of an array of variable pointers, not the variable
  // itself, hence this one-element array around e.
  DWORD* element[1] = {&e};
  // The steps run in order and read turns each solution into text. A limit stops the cases that
  // would go on for ever, such as the length of an open list; -1 is used where the solutions run
  // out by themselves.
  struct Case {
    const char* name;
    std::vector<ProgramStep> steps;
    std::function<std::string()> read;
    int limit;
    std::vector<std::string> want;
  } cases[] = {
      {"length of an open list counts up",
       {post([] { hinitl(&wide, &n); }), call((const void*)&Zqpred_llenl, {A(&bits), A(&x), A(&n)})},
       [] { return show(&x) + " " + valueText(&n); },
       4,
       {"[] 0", "[?] 1", "[?,?] 2", "[?,?,?] 3"}},
      {"length fixed at 2 makes one list",
       {post([] { heqlabs(&n, 2); }), call((const void*)&Zqpred_llenl, {A(&bits), A(&x), A(&n)})},
       [] { return show(&x); },
       -1,
       {"[?,?]"}},
      {"length of a closed list",
       {post([] { rtlListEqualValue(&bits, &x, listValue(&bits, {1, 0, 1})); }),
        call((const void*)&Zqpred_llenl, {A(&bits), A(&x), A(&n)})},
       [] { return valueText(&n); },
       -1,
       {"3"}},
      {"append splits a bound list",
       {post([] { rtlListEqualValue(&bits, &z, listValue(&bits, {1, 0})); }),
        call((const void*)&Zqpred_appendl, {A(&bits), A(&x), A(&y), A(&z)})},
       [] { return show(&x) + show(&y); },
       -1,
       {"[][1,0]", "[1][0]", "[1,0][]"}},
      {"append joins two bound lists",
       {post([] {
          rtlListEqualValue(&bits, &x, listValue(&bits, {1}));
          rtlListEqualValue(&bits, &y, listValue(&bits, {0, 1}));
        }),
        call((const void*)&Zqpred_appendl, {A(&bits), A(&x), A(&y), A(&z)})},
       [] { return show(&z); },
       -1,
       {"[1,0,1]"}},
      {"member of a bound list, each cell in turn",
       {post([] {
          // The variable starts with the wider range 0..3, so the solutions 1, 0, 1 show that the
          // values come from the cells of the list and not from labelling e.
          hinitl(&digit, &e);
          rtlListEqualValue(&bits, &x, listValue(&bits, {1, 0, 1}));
        }),
        call((const void*)&Zqpred_memberl, {A(&bits), A(&x), A(element)})},
       [] { return valueText(&e); },
       -1,
       {"1", "0", "1"}},
      {"member of an open list grows it",
       {post([] { heqlabs(&e, 1); }), call((const void*)&Zqpred_memberl, {A(&bits), A(&x), A(element)})},
       [] { return show(&x); },
       3,
       {"[1|_]", "[?,1|_]", "[?,?,1|_]"}},
      {"not-member leaves the other values",
       {post([] {
          // The range 0..3 without the elements 1 and 3 leaves 0 and 2. Not-member only narrows
          // the variable, so the hforce step is needed to turn the rest into separate solutions.
          hinitl(&digit, &e);
          rtlListEqualValue(&digits, &x, listValue(&digits, {1, 3}));
        }),
        call((const void*)&Zqpred_nmemberl, {A(&digits), A(&x), A(element)}), call((const void*)&Zqpred_hforce, {A(&e)})},
       [] { return valueText(&e); },
       -1,
       {"0", "2"}},
      {"ltestl on an open list makes a cell",
       {post([] { ltestl(&bits, &x, nullptr); })},
       [] { return show(&x); },
       -1,
       {"[?|_]"}},
      {"ltestl on Nil fails",
       {post([] {
          // Nil has no first cell, so ltestl fails and the program has no solution. Nothing is
          // ever read, which is why this case can do without a reader.
          rtlListMakeNil(&x);
          ltestl(&bits, &x, nullptr);
        })},
       nullptr,
       -1,
       {}},
      {"labelling a closed list labels every element, the last one first",
       {post([] { heqlabs(&n, 2); }), call((const void*)&Zqpred_llenl, {A(&bits), A(&y), A(&n)}),
        call((const void*)&Zqpred_lforce, {A(&bits), A(&y)})},
       [] { return show(&y); },
       -1,
       {"[0,0]", "[1,0]", "[0,1]", "[1,1]"}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share these cells, so each has to begin with unbound variables.
    x = y = z = w = n = e = 0;
    Program p{c.steps, c.read, c.limit};
    // Vectors are compared, so order and repetition count: member of [1,0,1] must give "1" twice.
    EXPECT_EQ(p.run(), c.want);
    // No choice point may remain after a run, neither when the solutions ran out nor when the
    // limit cut them off.
    EXPECT_EQ(CP, RTL_NO_CHOICE_POINT);
  }
}

// Every list of length 0..2 over {0, 1}.
std::vector<std::string> smallLists() {
  // The result is 7 texts: the empty list, 2 of length one and 4 of length two. They must be
  // spelled exactly as show() prints them, because the tests compare the two as strings.
  std::vector<std::string> all{"[]"};
  for (int a = 0; a < 2; a++) {
    all.push_back("[" + std::to_string(a) + "]");
    for (int b = 0; b < 2; b++) all.push_back("[" + std::to_string(a) + "," + std::to_string(b) + "]");
  }
  return all;
}

// Two lists with 7 possible values each make 49 pairs: 7 must survive equality and 42 disequality,
// wherever the relation is posted.
TEST_F(ListTest, EqualityAndDisequalityAgainstBruteForce) {
  // x and y are lists of length 0..2 over {0, 1}; the relation is posted before their lengths,
  // between lengths and labelling, or on labelled lists.  Disequality settles by choosing where
  // the lists differ, so a pair may come more than once: compared as sets.
  enum Where { kFirst, kAfterLengths, kLast };
  for (bool equal : {true, false}) {
    for (Where where : {kFirst, kAfterLengths, kLast}) {
      SCOPED_TRACE(std::string(equal ? "=" : "!=") + " posted at " + std::to_string(where));
      x = y = n = w = 0;
      ProgramStep relate = post([equal] {
        if (equal) teqll(&bits, &x, &y);
        else tnell(&bits, &x, &y);
      });
      // These bounds must stand before the length steps. Without them the length of an open list
      // counts up without end and the run would not finish.
      std::vector<ProgramStep> steps{post([] {
        hinitl(&upTo2, &n);
        hinitl(&upTo2, &w);
      })};
      if (where == kFirst) steps.push_back(relate);
      steps.push_back(call((const void*)&Zqpred_llenl, {A(&bits), A(&x), A(&n)}));
      steps.push_back(call((const void*)&Zqpred_llenl, {A(&bits), A(&y), A(&w)}));
      if (where == kAfterLengths) steps.push_back(relate);
      // Labelling comes after the length steps because lforce raises an error on a list whose tail
      // is still open.
      steps.push_back(call((const void*)&Zqpred_lforce, {A(&bits), A(&x)}));
      steps.push_back(call((const void*)&Zqpred_lforce, {A(&bits), A(&y)}));
      if (where == kLast) steps.push_back(relate);
      Program p{steps, [] { return show(&x) + show(&y); }};
      std::vector<std::string> rows = p.run();
      std::set<std::string> got(rows.begin(), rows.end()), want;
      for (const std::string& a : smallLists())
        for (const std::string& b : smallLists())
          if ((a == b) == equal) want.insert(a + b);
      // The two directions are checked apart so that a failure names the pair that is missing or
      // the one too many.
      for (const std::string& r : want) EXPECT_TRUE(got.count(r)) << "missing " << r;
      for (const std::string& r : got) EXPECT_TRUE(want.count(r)) << "extra " << r;
      // Duplicates are allowed, so the number of rows is only bounded from below.
      EXPECT_GE(rows.size(), want.size());
      // Both lists have been labelled, so an element still printed as "?" would mean a variable
      // escaped the labelling.
      for (const std::string& r : rows) EXPECT_EQ(r.find('?'), std::string::npos) << r;
    }
  }
}

// The list value a smallLists() text names: "[0,1]" is {0, 1}.
DWORD listOf(const void* type, const std::string& text) {
  // Each digit becomes an element of its own and all other characters are skipped. That fits
  // one-digit elements only: "[10]" would be read as {1, 0}.
  std::vector<int> v;
  for (char c : text)
    if (c >= '0' && c <= '9') v.push_back(c - '0');
  return listValue(type, v);
}

TEST_F(ListTest, DisequalityWithAValueAgainstBruteForce) {
  // x != v for every list v of length 0..2 over {0, 1}, x ranging over the same lists: posted on
  // an open x, after its length, on a labelled x, and on x or on a cell of the machine stack that
  // is then equated with the other one, the only one labelled.  The stack cell is older than x,
  // so equating moves x's pending disequality onto it, never onto the variable that holds v.
  enum Where { kFirst, kAfterLength, kLast, kThenEquatedOnX, kThenEquatedOnStack };
  // Being static, the pointer can be used in the step lambda that captures nothing, while the cell
  // it points to stays on the machine stack.
  static DWORD* local;
  DWORD stackCell = 0;
  local = &stackCell;
  for (const std::string& v : smallLists()) {
    for (Where where : {kFirst, kAfterLength, kLast, kThenEquatedOnX, kThenEquatedOnStack}) {
      SCOPED_TRACE(v + " posted at " + std::to_string(where));
      x = n = 0;
      stackCell = 0;
      // The disequality goes on carrier and the labelling on labelled. They are the same cell x
      // for the first three places; for the last two they are different cells, so the disequality
      // has to reach the labelled one through the equation.
      DWORD* carrier = where == kThenEquatedOnStack ? local : &x;
      DWORD* labelled = where == kThenEquatedOnX ? local : &x;
      // The list is built inside the step, when the program runs, and not while the steps are put
      // together; v is captured by value for that reason.
      ProgramStep ne = post([v, carrier] { rtlNotEqualValue(&bits, carrier, listOf(&bits, v)); });
      std::vector<ProgramStep> steps{post([] { hinitl(&upTo2, &n); })};
      if (where != kAfterLength && where != kLast) steps.push_back(ne);
      // This follows the disequality, so that the equation meets one that is already pending and
      // has to carry it over.
      if (where == kThenEquatedOnX || where == kThenEquatedOnStack) steps.push_back(post([] { teqll(&bits, &x, local); }));
      steps.push_back(call((const void*)&Zqpred_llenl, {A(&bits), A(labelled), A(&n)}));
      if (where == kAfterLength) steps.push_back(ne);
      steps.push_back(call((const void*)&Zqpred_lforce, {A(&bits), A(labelled)}));
      if (where == kLast) steps.push_back(ne);
      Program p{steps, [labelled] { return show(labelled); }};
      std::vector<std::string> rows = p.run();
      std::set<std::string> got(rows.begin(), rows.end()), want;
      for (const std::string& a : smallLists())
        if (a != v) want.insert(a);
      // Exactly one of the 7 lists is excluded, so 6 remain for each v and each place.
      EXPECT_EQ(got, want);
      EXPECT_EQ(CP, RTL_NO_CHOICE_POINT);
    }
  }
}

// (list of bits, bit) tuples and arrays of two lists of length 0..1, each checked against brute
// force for a variable different from a value (every value of the type), for an array that
// holds no element equal to a value, and for a list that is no element of an array value.
RtlFieldList2 pairFields = {{8, 2}, {{nullptr, &bits, 0}, {nullptr, &bit, 0}}};
// Laid out like ListType, with the fields directly behind the head, but with two of them: a list
// and a bit.
struct {
  RtlTypeDesc head;
  RtlFieldList2 fields;
} pairType = {{RtlKindTuple, 0, 0, 0}, pairFields};
RtlTypeDescI index2 = {{RtlKindI, 0, 0, 0}, 0, 1, nullptr};
// Two elements with indices 0..1, each a list of bits.
RtlTypeDescArray twoLists = {{RtlKindArray, 0, 0, 0}, 2, &index2, &bits};
RtlTypeDescI upTo1 = {{RtlKindI, 0, 0, 0}, 0, 1, nullptr};

DWORD arrayOfTwo(DWORD a, DWORD b) {
  DWORD v = 0;
  // Word 0 of an array value is not an element: the elements start at word 1. A tuple value, by
  // contrast, starts with its first field at word 0.
  ainitv(&twoLists, 2, &v);
  ((DWORD*)(ULONG_PTR)v)[1] = a;
  ((DWORD*)(ULONG_PTR)v)[2] = b;
  return v;
}

TEST_F(ListTest, ListsInsideTuplesAndArraysDifferFromValues) {
  std::vector<std::string> lists = {"[]", "[0]", "[1]"};  // the lists of length 0..1
  // The list cells of x are equated with l[0] and l[1], whose lengths are 0..1; then x is
  // labelled.
  static DWORD lengths[2], l[2];
  // Three steps: make the tuple, fix the length of its list, label it. A disequality inserted at
  // 1, 2 or 3 therefore meets an open list, a list of known length or a finished tuple.
  auto labelTuple = [] {
    return std::vector<ProgramStep>{
        post([] {
          // This must run first, because the cells of the tuple do not exist before it. For the
          // same reason no disequality is inserted at position 0.
          tinitl(&pairType, &x);
          hinitl(&upTo1, &lengths[0]);
          // The arguments of a step are fixed when it is built, before the tuple has cells.
          // Equating its list cell with l[0] gives the length step an address that is known in
          // advance.
          teqll(&bits, &rtlTupleCells(rtlHeadRecord(&x))[0], &l[0]);
        }),
        call((const void*)&Zqpred_llenl, {A(&bits), A(&l[0]), A(&lengths[0])}),
        call((const void*)&Zqpred_tforce, {A(&pairType), A(&x)})};
  };
  // Four steps here, since each of the two lists has its own length step: position 1 is before
  // both lengths, 3 after both and 4 after the labelling.
  auto labelArray = [] {
    std::vector<ProgramStep> steps{post([] {
      tinitl(&twoLists, &x);
      for (int i = 0; i < 2; i++) {
        hinitl(&upTo1, &lengths[i]);
        teqll(&bits, &rtlArrayRecordCells(rtlHeadRecord(&x))[i], &l[i]);
      }
    })};
    for (int i = 0; i < 2; i++) steps.push_back(call((const void*)&Zqpred_llenl, {A(&bits), A(&l[i]), A(&lengths[i])}));
    steps.push_back(call((const void*)&Zqpred_tforce, {A(&twoLists), A(&x)}));
    return steps;
  };
  auto showTuple = [] {
    RtlConstraintRecord* r = rtlHeadRecord(&x);
    return show(&rtlTupleCells(r)[0]) + " " + valueText(&rtlTupleCells(r)[1]);
  };
  auto showArray = [] {
    RtlConstraintRecord* r = rtlHeadRecord(&x);
    return show(&rtlArrayRecordCells(r)[0]) + " " + show(&rtlArrayRecordCells(r)[1]);
  };
  // The predicate keep states in plain string comparison which rows must survive, independent of
  // the run-time.
  struct Case {
    std::string name;
    ProgramStep ne;
    bool tuple;
    size_t at;  // the step before which ne is posted
    std::function<bool(const std::string&, const std::string&)> keep;
  };
  // Each of the 3 lists adds 6 tuple cases, 6 array cases and 3 for "contains no", which makes 45.
  std::vector<Case> cases;
  for (const std::string& k : lists) {
    for (int b : {0, 1})
      for (size_t at : {1, 2, 3})
        cases.push_back({"tuple != (" + k + ", " + std::to_string(b) + ") before step " + std::to_string(at),
                         post([k, b] {
                           DWORD v = 0;
                           cinitv(&pairType, &v);
                           ((DWORD*)(ULONG_PTR)v)[0] = listOf(&bits, k);
                           ((DWORD*)(ULONG_PTR)v)[1] = (DWORD)b;
                           // Only the pair in which both parts match may go: with ([0], 1)
                           // excluded, ([0], 0) and ([1], 1) stay.
                           rtlNotEqualValue(&pairType, &x, v);
                         }),
                         true, at, [k, b](const std::string& l, const std::string& e) { return !(l == k && e == std::to_string(b)); }});
    for (const std::string& m : lists)
      for (size_t at : {1, 4})
        cases.push_back({"array != [" + k + ", " + m + "] before step " + std::to_string(at),
                         post([k, m] { rtlNotEqualValue(&twoLists, &x, arrayOfTwo(listOf(&bits, k), listOf(&bits, m))); }),
                         false, at, [k, m](const std::string& a, const std::string& b) { return !(a == k && b == m); }});
    for (size_t at : {1, 3, 4})
      cases.push_back({"array contains no " + k + " before step " + std::to_string(at),
                       post([k] { ancontlv(&x, listOf(&bits, k)); }), false, at,
                       [k](const std::string& a, const std::string& b) { return a != k && b != k; }});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The helper cells in lengths and l are reset along with x, because they are static and tied
    // to x by the equations of the case before.
    x = 0;
    memset(lengths, 0, sizeof lengths);
    memset(l, 0, sizeof l);
    std::vector<ProgramStep> steps = c.tuple ? labelTuple() : labelArray();
    // An index equal to the number of steps appends the disequality behind the labelling.
    steps.insert(steps.begin() + c.at, c.ne);
    Program p{steps, c.tuple ? std::function<std::string()>(showTuple) : showArray};
    std::vector<std::string> rows = p.run();
    std::set<std::string> got(rows.begin(), rows.end()), want;
    for (const std::string& a : lists)
      for (const std::string& b : c.tuple ? std::vector<std::string>{"0", "1"} : lists)
        if (c.keep(a, b)) want.insert(a + " " + b);
    // A tuple case keeps 5 of 6 rows and an array case 8 of 9. "Contains no" bars a list from both
    // places and so keeps 2 * 2 = 4 of 9.
    EXPECT_EQ(got, want);
  }
  // Values outside the type (an element out of its bounds, an array of three): every value stays.
  struct Outside {
    const char* name;
    bool tuple;
    std::function<void()> ne;
  } outside[] = {
      {"tuple with a list element out of bounds", true,
       [] {
         DWORD v = 0;
         cinitv(&pairType, &v);
         ((DWORD*)(ULONG_PTR)v)[0] = listValue(&bits, {2});
         rtlNotEqualValue(&pairType, &x, v);
       }},
      {"array of three lists", false,
       [] {
         DWORD v = 0;
         // Three elements against the two of the type, so no value of x can equal it.
         ainitv(&twoLists, 3, &v);
         rtlNotEqualValue(&twoLists, &x, v);
       }},
      {"array holding [0, 5]", false, [] { rtlNotEqualValue(&twoLists, &x, arrayOfTwo(listValue(&bits, {0, 5}), 0)); }},
  };
  for (const Outside& o : outside) {
    SCOPED_TRACE(o.name);
    x = 0;
    memset(lengths, 0, sizeof lengths);
    memset(l, 0, sizeof l);
    std::vector<ProgramStep> steps = o.tuple ? labelTuple() : labelArray();
    // Position 1 is right after x has been made, while its lists are still open.
    steps.insert(steps.begin() + 1, post(o.ne));
    Program p{steps, o.tuple ? std::function<std::string()>(showTuple) : showArray};
    std::vector<std::string> rows = p.run();
    // Nothing is excluded: 3 lists times 2 bits make 6 tuples, and 3 times 3 lists make 9 arrays.
    EXPECT_EQ(std::set<std::string>(rows.begin(), rows.end()).size(), o.tuple ? 6u : 9u);
  }
  // y is no element of [v, w]: brute force over the lists of length 0..2.
  for (const std::string& k : smallLists()) {
    // The second element always differs from the first, so two distinct lists are barred and 5 of
    // the 7 remain.
    std::string m = k == "[]" ? "[1,1]" : "[]";
    SCOPED_TRACE("not in [" + k + ", " + m + "]");
    y = n = 0;
    Program p{{post([k, m] {
                 hinitl(&upTo2, &n);
                 lnotinav(&twoLists, (const RtlArrayValue*)(ULONG_PTR)arrayOfTwo(listOf(&bits, k), listOf(&bits, m)), &y);
               }),
               call((const void*)&Zqpred_llenl, {A(&bits), A(&y), A(&n)}), call((const void*)&Zqpred_lforce, {A(&bits), A(&y)})},
              [] { return show(&y); }};
    std::vector<std::string> rows = p.run();
    std::set<std::string> got(rows.begin(), rows.end()), want;
    for (const std::string& a : smallLists())
      if (a != k && a != m) want.insert(a);
    EXPECT_EQ(got, want);
  }
}

TEST_F(ListTest, ContradictionsFail) {
  struct Case {
    const char* name;
    std::vector<ProgramStep> steps;
  } cases[] = {
      {"x != y while open, both the same one-element list, then labelled",
       {post([] {
          // Nothing can be decided while both lists are open. The contradiction may surface when y
          // is bound or during labelling; the case accepts either.
          tnell(&bits, &x, &y);
          rtlListEqualValue(&bits, &x, listValue(&bits, {1}));
          rtlListEqualValue(&bits, &y, listValue(&bits, {1}));
        }),
        call((const void*)&Zqpred_lforce, {A(&bits), A(&x)}), call((const void*)&Zqpred_lforce, {A(&bits), A(&y)})}},
      {"x != z, y = z, then x = y",
       {post([] {
          // The two lists that differ are never equated directly: x = y clashes with x != z only
          // through the alias y = z.
          tnell(&bits, &x, &z);
          teqll(&bits, &y, &z);
          teqll(&bits, &x, &y);
        })}},
      {"x = y, then x != y",
       {post([] {
          teqll(&bits, &x, &y);
          tnell(&bits, &x, &y);
        })}},
      {"x != y, then x = y",
       {post([] {
          tnell(&bits, &x, &y);
          teqll(&bits, &y, &x);
        })}},
      {"a list equal to its own tail",
       {post([] {
          // The new cell makes x = [?|t]. Equating x with t would give a list without an end, so
          // it must fail and not loop.
          RtlConstraintRecord* k = rtlListMakeCell(&bits, &x);
          teqll(&bits, &x, &rtlListCells(k)[1]);
        })}},
      {"a list equal to one whose tail is an alias of it",
       {post([] {
          // x = [1 | t], y = [1 | x]: x = y would make t = x, a list that contains itself.
          RtlConstraintRecord* kx = rtlListMakeCell(&bits, &x);
          // Both lists get the head 1, so the elements agree and only the tails can make the
          // equation fail.
          heqlabs(&rtlListCells(kx)[0], 1);
          RtlConstraintRecord* ky = rtlListMakeCell(&bits, &y);
          heqlabs(&rtlListCells(ky)[0], 1);
          teqll(&bits, &rtlListCells(ky)[1], &x);
          teqll(&bits, &x, &y);
        })}},
      {"the same with the lists' parts exchanged",
       {post([] {
          RtlConstraintRecord* kx = rtlListMakeCell(&bits, &x);
          heqlabs(&rtlListCells(kx)[0], 1);
          RtlConstraintRecord* ky = rtlListMakeCell(&bits, &y);
          heqlabs(&rtlListCells(ky)[0], 1);
          // Here x = [1|y] and y = [1|t], so x = y would make y equal to its own tail t.
          teqll(&bits, &rtlListCells(kx)[1], &y);
          teqll(&bits, &x, &y);
        })}},
      {"Nil equal to a cell",
       {post([] {
          rtlListMakeNil(&x);
          // This gives y a first cell, so it can no longer be Nil.
          ltestl(&bits, &y, nullptr);
          teqll(&bits, &x, &y);
        })}},
      {"lists that differ in an element",
       {post([] {
          // The first elements agree, so the comparison has to go on to the second cell, 1 against
          // 0.
          rtlListEqualValue(&bits, &x, listValue(&bits, {0, 1}));
          teqlv(&bits, &x, listValue(&bits, {0, 0}));
        })}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    x = y = z = 0;
    Program p{c.steps, [] { return std::string(); }};
    // A solution would still add a row, even with empty text, so an empty vector means that the
    // program failed.
    EXPECT_TRUE(p.run().empty());
    EXPECT_EQ(CP, RTL_NO_CHOICE_POINT);
  }
}

TEST_F(ListTest, LabellingAnOpenListRaisesUnlessEliminating) {
  Program open{{post([] { ltestl(&bits, &x, nullptr); }), call((const void*)&Zqpred_lforce, {A(&bits), A(&x)})}};
  EXPECT_EQ(raisedBy([&] { open.run(); }), errorCode(RTL_ERR_UNCONSTRAINED));
  // The error breaks off the run midway, so the choice points are cleared by hand before the next
  // program starts.
  rtlChoiceReset();
  // Without the solver bit labelling is elimination: the open list stays as it is.
  InitFlags &= ~RTL_INIT_SOLVER;
  // The broken-off run may have left x bound to its cell.
  x = 0;
  Program elim{{post([] { ltestl(&bits, &x, nullptr); }), call((const void*)&Zqpred_lforce, {A(&bits), A(&x)})},
               [] { return show(&x); }};
  EXPECT_EQ(elim.run(), std::vector<std::string>{"[?|_]"});
  // The value of an open list cannot be taken.
  InitFlags |= RTL_INIT_SOLVER;
  x = 0;
  DWORD value = 0;
  Program ltov{{post([] { ltestl(&bits, &x, nullptr); }), call((const void*)&Zqpred_tltov, {A(&bits), A(&x), A(&value)})}};
  EXPECT_EQ(raisedBy([&] { ltov.run(); }), errorCode(RTL_ERR_UNCONSTRAINED));
  rtlChoiceReset();
}

TEST_F(ListTest, ValueOfAListVariable) {
  // [a, b] with a in {0, 1} and b = 1: every value, each a fresh list.
  DWORD value = 0;
  // The reader fills this as a side effect, so the elements are checked as numbers as well as
  // through the text of the rows.
  std::set<std::vector<int>> got;
  Program p{{post([] {
               // The element of the first cell is left open with the bounds of bit; it alone
               // produces the two solutions.
               RtlConstraintRecord* k = rtlListMakeCell(&bits, &x);
               RtlConstraintRecord* k2 = rtlListMakeCell(&bits, &rtlListCells(k)[1]);
               heqlabs(&rtlListCells(k2)[0], 1);
               // Closing the list is required: taking the value of a list with an open tail raises
               // an error.
               rtlListMakeNil(&rtlListCells(k2)[1]);
             }),
             call((const void*)&Zqpred_tltov, {A(&bits), A(&x), A(&value)})},
            [&] {
              std::vector<int> v;
              std::string s;
              for (const RtlListCell* c = (const RtlListCell*)(ULONG_PTR)value; c; c = c->next) {
                v.push_back(*(const int*)(c + 1));
                s += std::to_string(v.back());
              }
              got.insert(v);
              return s;
            }};
  EXPECT_EQ(p.run(), (std::vector<std::string>{"01", "11"}));
  EXPECT_EQ(got, (std::set<std::vector<int>>{{0, 1}, {1, 1}}));
}

TEST_F(ListTest, ListsOfTenThousandCells) {
  // Equality walks the lists cell by cell, as deep as they are long.
  const int kCells = 10000;
  std::vector<int> values(kCells), other(kCells);
  for (int i = 0; i < kCells; i++) values[i] = other[i] = i;
  // All cells but the last agree, 9999 against -1, so the difference lies at the far end.
  other[kCells - 1] = -1;
  DWORD value = 0;
  struct Case {
    const char* name;
    bool sameValues;
    bool openElements;  // x's elements are variables when the lists are equated
    bool equal;
  } cases[] = {{"a copy made through an open list", true, false, true},
               {"two lists that differ at the end", false, false, false},
               {"lists of open elements equated, then fixed", true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    x = y = z = 0;
    value = 0;
    Program p{{post([&] {
                 if (c.openElements) {
                   for (DWORD* list : {&x, &y}) {
                     DWORD* cell = list;
                     // The pointer moves on to the tail of the cell just made, so after the loop
                     // it stands on the open tail of the last one.
                     for (int i = 0; i < kCells; i++) cell = &rtlListCells(rtlListMakeCell(&numbers, cell))[1];
                     rtlListMakeNil(cell);
                   }
                 } else {
                   rtlListEqualValue(&numbers, &x, listValue(&numbers, values));
                 }
                 teqll(&numbers, &y, &x);  // y's cells are made as x's are walked
                 rtlListEqualValue(&numbers, &z, listValue(&numbers, c.sameValues ? values : other));
                 // With open elements, x and y are already equated pair by pair, so the numbers of
                 // z must fix both lists here. The value is then taken from y.
                 teqll(&numbers, &z, &y);
               }),
               call((const void*)&Zqpred_tltov, {A(&numbers), A(&y), A(&value)})},
              [&] {
                int count = 0;
                bool same = true;
                // The test count < kCells stands before the access to values, so a list that is
                // too long gives "different" and no read past the end.
                for (const RtlListCell* cell = (const RtlListCell*)(ULONG_PTR)value; cell; cell = cell->next, count++)
                  same = same && count < kCells && *(const int*)(cell + 1) == values[count];
                return std::to_string(count) + (same ? " same" : " different");
              }};
    std::vector<std::string> rows = p.run();
    // Exactly one row is expected: an element left undecided would show up as further solutions.
    if (c.equal) EXPECT_EQ(rows, std::vector<std::string>{"10000 same"});
    else EXPECT_TRUE(rows.empty());
  }
}

}  // namespace
