// Operations on plain values: structural equality and order of every kind built, sorting and
// reversing, list membership and appending, numeric conversions that may fail, parity and
// square roots, token splitting, and the structural conversion between compatible types with
// its refusals.
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>
#include "bigint.h"
#include "compound.h"
#include "generic.h"
#include "heap.h"
#include "rtl_test_solver.h"

using namespace rtltest;

namespace {

typedef std::vector<int> Row;

// ---- values on the run-time heap -----------------------------------------------------------------

DWORD str(const std::string& s) {
  char* p = (char*)(ULONG_PTR)rtlHeapAlloc((DWORD)s.size() + 1);
  std::memcpy(p, s.c_str(), s.size() + 1);
  return A(p);
}
std::string text(DWORD s) { return (const char*)(ULONG_PTR)s; }

DWORD ints(const Row& v) {
  RtlArrayValue* a = (RtlArrayValue*)(ULONG_PTR)rtlHeapAlloc(4 + 4 * (DWORD)v.size());
  a->count = (int)v.size();
  std::memcpy(a + 1, v.data(), 4 * v.size());
  return A(a);
}
Row intsOf(DWORD a) {
  const RtlArrayValue* v = (const RtlArrayValue*)(ULONG_PTR)a;
  const int* e = (const int*)(v + 1);
  return Row(e, e + v->count);
}
DWORD reals(const std::vector<double>& v) {
  RtlArrayValue* a = (RtlArrayValue*)(ULONG_PTR)rtlHeapAlloc(4 + 8 * (DWORD)v.size());
  a->count = (int)v.size();
  std::memcpy(a + 1, v.data(), 8 * v.size());
  return A(a);
}
std::vector<double> realsOf(DWORD a) {
  const RtlArrayValue* v = (const RtlArrayValue*)(ULONG_PTR)a;
  const double* e = (const double*)(v + 1);
  return std::vector<double>(e, e + v->count);
}
// A list of one-word elements.
DWORD list(const Row& v) {
  DWORD head = 0;
  for (size_t i = v.size(); i-- > 0;) {
    DWORD* c = (DWORD*)(ULONG_PTR)rtlHeapAlloc(8);
    c[0] = head;
    c[1] = (DWORD)v[i];
    head = A(c);
  }
  return head;
}
Row listOf(DWORD l) {
  Row r;
  for (const DWORD* c = (const DWORD*)(ULONG_PTR)l; c; c = (const DWORD*)(ULONG_PTR)c[0]) r.push_back((int)c[1]);
  return r;
}
DWORD big(int v) { return A(rtlBigFromInt(v)); }
int bigValue(DWORD b) {
  int v = 0;
  EXPECT_TRUE(rtlBigToInt32((const RtlBig*)(ULONG_PTR)b, &v));
  return v;
}
DWORD tuple2(int a, int b) {
  int* t = (int*)(ULONG_PTR)rtlHeapAlloc(8);
  t[0] = a;
  t[1] = b;
  return A(t);
}

// ---- types -----------------------------------------------------------------------------------------

RtlTypeDescI anyI = {{RtlKindI, 0, 0, 0}, -2147483647 - 1, 2147483647, nullptr};
RtlTypeDescI digit = {{RtlKindI, 0, 0, 0}, 0, 9, nullptr};
RtlTypeDescArray arrI = {{RtlKindArray, 0, 0, 0}, -1, &rtlTypeIndex, &anyI};
RtlTypeDescArray arr3 = {{RtlKindArray, 0, 0, 0}, 3, &rtlTypeIndex, &anyI};
RtlTypeDescArray injI = {{RtlKindInjArray, 0, 0, 0}, -1, &rtlTypeIndex, &anyI};
RtlTypeDescArray arrR = {{RtlKindArray, 0, 0, 0}, -1, &rtlTypeIndex, &T_R};
RtlTypeDescArray arrS = {{RtlKindArray, 0, 0, 0}, -1, &rtlTypeIndex, &T_S};
struct {
  RtlTypeDesc head;
  RtlFieldList1 fields;
} listI = {{RtlKindList, 0, 0, 0}, {{4, 1}, {{"e", &anyI, 0}}}};
struct {
  RtlTypeDesc head;
  RtlFieldList2 fields;
} pairII = {{RtlKindTuple, 0, 0, 0}, {{8, 2}, {{"a", &anyI, 0}, {"b", &anyI, 0}}}},
  pairIL = {{RtlKindTuple, 0, 0, 0}, {{8, 2}, {{"a", &anyI, 0}, {"b", &T_L, 0}}}};
struct {
  RtlTypeDesc head;
  struct {
    RtlFieldListHead head;
    RtlField fields[3];
  } fields;
} tripleIII = {{RtlKindTuple, 0, 0, 0}, {{12, 3}, {{"a", &anyI, 0}, {"b", &anyI, 0}, {"c", &anyI, 0}}}},
  tripleIRI = {{RtlKindTuple, 0, 0, 0}, {{16, 3}, {{"a", &anyI, 0}, {"r", &T_R, 0}, {"c", &anyI, 0}}}};
struct {
  RtlTypeDesc head;
  struct {
    RtlFieldListHead head;
    RtlField fields[3];
  } fields;
} listIRI = {{RtlKindList, 0, 0, 0}, {{16, 3}, {{"a", &anyI, 0}, {"r", &T_R, 0}, {"c", &anyI, 0}}}};
// red | green(I) | blue
RtlFieldList1 greenPayload = {{4, 1}, {{"v", &anyI, 0}}};
RtlTypeDescUnion3 colour = {{RtlKindUnion, 0, 0, 0}, 3, {{"red", nullptr}, {"green", &greenPayload.head}, {"blue", nullptr}}};

DWORD unionValue(int alternative, int payload = 0) {
  int* u = (int*)(ULONG_PTR)rtlHeapAlloc(8);
  u[0] = alternative;
  u[1] = payload;
  return A(u);
}

class GenericTest : public RtlTest {};

// ---- equality and order --------------------------------------------------------------------------

TEST_F(GenericTest, EqualityAndOrderOfEveryKind) {
  struct Case {
    const char* name;
    const void* type;
    std::function<DWORD()> a, b;
    int equal;
    int order;  // the sign of rtlCompareValues
  } cases[] = {
      {"I", &anyI, [] { return (DWORD)-5; }, [] { return (DWORD)3; }, 0, -1},
      {"I equal", &anyI, [] { return (DWORD)7; }, [] { return (DWORD)7; }, 1, 0},
      {"L32", &T_L32, [] { return (DWORD)4; }, [] { return (DWORD)-4; }, 0, 1},
      {"L", &T_L, [] { return big(-2); }, [] { return big(5); }, 0, -1},
      {"L equal", &T_L, [] { return big(12); }, [] { return big(12); }, 1, 0},
      {"S unsigned bytes", &T_S, [] { return str("a"); }, [] { return str("\xE9"); }, 0, -1},
      {"S prefix", &T_S, [] { return str("ab"); }, [] { return str("abc"); }, 0, -1},
      {"S equal", &T_S, [] { return str("abc"); }, [] { return str("abc"); }, 1, 0},
      {"list: the shorter is smaller", &listI, [] { return list({9}); }, [] { return list({1, 1}); }, 0, -1},
      {"list by first difference", &listI, [] { return list({1, 3}); }, [] { return list({1, 2}); }, 0, 1},
      {"list equal", &listI, [] { return list({1, 2}); }, [] { return list({1, 2}); }, 1, 0},
      {"empty lists", &listI, [] { return (DWORD)0; }, [] { return (DWORD)0; }, 1, 0},
      {"tuple", &pairII, [] { return tuple2(1, 5); }, [] { return tuple2(1, 4); }, 0, 1},
      {"array: the smaller count is smaller", &arrI, [] { return ints({9, 9}); }, [] { return ints({1, 1, 1}); }, 0, -1},
      {"array by element", &arrI, [] { return ints({1, 2, 3}); }, [] { return ints({1, 2, 4}); }, 0, -1},
      {"array equal", &arrI, [] { return ints({1, 2}); }, [] { return ints({1, 2}); }, 1, 0},
      {"union by alternative", &colour, [] { return unionValue(0); }, [] { return unionValue(2); }, 0, -1},
      {"union by payload", &colour, [] { return unionValue(1, 8); }, [] { return unionValue(1, 3); }, 0, 1},
      {"union equal", &colour, [] { return unionValue(1, 3); }, [] { return unionValue(1, 3); }, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DWORD a = c.a(), b = c.b();
    EXPECT_EQ(teqvv(c.type, a, b), c.equal);
    int order = rtlCompareValues(c.type, a, b);
    EXPECT_EQ((order > 0) - (order < 0), c.order);
    EXPECT_EQ(tltvv(c.type, a, b), c.order < 0);
    EXPECT_EQ(tltevv(c.type, a, b), c.order <= 0);
    EXPECT_EQ(tgtvv(c.type, a, b), c.order > 0);
    EXPECT_EQ(tgtevv(c.type, a, b), c.order >= 0);
  }
  // The L order is GMP's own sign value, not only -1 and 1.
  EXPECT_LT(rtlCompareValues(&T_L, big(-1000000), big(1000000)), 0);
  // R: arrays compare their elements as doubles (a NaN never equal); a top-level R or an array of
  // R has no order.
  double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(teqvv(&arrR, reals({0.5, 2}), reals({0.5, 2})), 1);
  EXPECT_EQ(teqvv(&arrR, reals({nan}), reals({nan})), 0);
  EXPECT_EQ(raisedBy([] { teqvv(&T_R, 0, 0); }), errorCode(RTL_ERR_UNIMPLEMENTED));
  EXPECT_EQ(raisedBy([] { rtlCompareValues(&arrR, reals({1}), reals({2})); }), errorCode(RTL_ERR_UNIMPLEMENTED));
  // A tuple's R field compares as a double; a NaN field makes the next field decide.
  struct {
    int a;
    double r;
    int c;
  } t1 = {1, 2.5, 7}, t2 = {1, 2.5, 8}, t3 = {1, nan, 9}, t4 = {1, 0.5, 0};
  const RtlFieldListHead* f = rtlTypeFields(&tripleIRI);
  EXPECT_EQ(rtlCompareTuple(f, &t1, &t2), -1);
  EXPECT_EQ(rtlCompareTuple(f, &t1, &t4), 1);
  EXPECT_EQ(rtlCompareTuple(f, &t3, &t1), 1);
  EXPECT_EQ(rtlFieldValuesEqual(f, &t1, &t1), 1);
  EXPECT_EQ(rtlFieldValuesEqual(f, &t3, &t3), 0);
}

// ---- sorting and reversing -----------------------------------------------------------------------

TEST_F(GenericTest, SortAndReverse) {
  DWORD out = 0;
  DWORD a = ints({3, -1, 2, 3});
  SortAscending(&arrI, a, &out);
  EXPECT_EQ(intsOf(out), (Row{-1, 2, 3, 3}));
  EXPECT_EQ(intsOf(a), (Row{3, -1, 2, 3})) << "a sorted copy";
  SortDescending(&arrI, a, &out);
  EXPECT_EQ(intsOf(out), (Row{3, 3, 2, -1}));
  RTLReverseT(&arrI, a, &out);
  EXPECT_EQ(intsOf(out), (Row{3, 2, -1, 3}));

  SortAscending(&arrR, reals({2.5, -1, 0.25}), &out);
  EXPECT_EQ(realsOf(out), (std::vector<double>{-1, 0.25, 2.5}));
  RTLReverseT(&arrR, reals({2.5, -1, 0.25}), &out);
  EXPECT_EQ(realsOf(out), (std::vector<double>{0.25, -1, 2.5}));

  DWORD strings = 0;
  rtlSplitString("pear apple fig", " ", &strings, 0);
  SortAscending(&arrS, strings, &out);
  const DWORD* s = (const DWORD*)((const RtlArrayValue*)(ULONG_PTR)out + 1);
  EXPECT_EQ(text(s[0]) + "," + text(s[1]) + "," + text(s[2]), "apple,fig,pear");

  DWORD l = list({2, 5, 1});
  SortAscending(&listI, l, &out);
  EXPECT_EQ(listOf(out), (Row{1, 2, 5}));
  SortDescending(&listI, l, &out);
  EXPECT_EQ(listOf(out), (Row{5, 2, 1}));
  RTLReverseT(&listI, l, &out);
  EXPECT_EQ(listOf(out), (Row{1, 5, 2}));
  EXPECT_EQ(listOf(l), (Row{2, 5, 1}));
  SortAscending(&listI, 0, &out);
  EXPECT_EQ(out, 0u);

  // Strings sort by signed bytes: 0xE9 comes before 'a'.
  SortAscending(&T_S, str("\xE9" "a"), &out);
  EXPECT_EQ(text(out), "\xE9" "a");
  SortAscending(&T_S, str("banana"), &out);
  EXPECT_EQ(text(out), "aaabnn");
  SortDescending(&T_S, str("banana"), &out);
  EXPECT_EQ(text(out), "nnbaaa");
  RTLReverseT(&T_S, str("abc"), &out);
  EXPECT_EQ(text(out), "cba");
  EXPECT_EQ(raisedBy([&] { SortAscending(&anyI, 3, &out); }), errorCode(RTL_ERR_UNIMPLEMENTED));
  EXPECT_EQ(raisedBy([&] { RTLReverseT(&pairII, tuple2(1, 2), &out); }), errorCode(RTL_ERR_UNIMPLEMENTED));
}

// ---- lists and strings ---------------------------------------------------------------------------

TEST_F(GenericTest, ListsAndStrings) {
  DWORD out = 0;
  DWORD b = list({3});
  appendv(&listI, (RtlListCell*)(ULONG_PTR)list({1, 2}), (RtlListCell*)(ULONG_PTR)b, &out);
  EXPECT_EQ(listOf(out), (Row{1, 2, 3}));
  EXPECT_EQ(((const DWORD*)(ULONG_PTR)((const DWORD*)(ULONG_PTR)out)[0])[0], b) << "b is shared";
  appendv(&listI, nullptr, (RtlListCell*)(ULONG_PTR)b, &out);
  EXPECT_EQ(out, b) << "an empty first list gives the second itself";
  int n = -1;
  llenv((const RtlListCell*)(ULONG_PTR)list({4, 4, 4}), &n);
  EXPECT_EQ(n, 3);
  llenv(nullptr, &n);
  EXPECT_EQ(n, 0);
  int e = 2;
  EXPECT_EQ(membvi(&listI, (const RtlListCell*)(ULONG_PTR)list({1, 2}), &e), 1);
  e = 5;
  EXPECT_EQ(membvi(&listI, (const RtlListCell*)(ULONG_PTR)list({1, 2}), &e), 0);

  sappendv("ab", "cd", &out);
  EXPECT_EQ(text(out), "abcd");
  sappendv("", "", &out);
  EXPECT_EQ(text(out), "");
  struct {
    int i;
    int result, value;
  } index[] = {{0, 1, 'a'}, {2, 1, -23}, {3, 0, 0}, {-1, 0, 0}};
  for (auto& c : index) {
    int v = 0;
    EXPECT_EQ(sindexv("a\x01\xE9", c.i, &v), c.result) << c.i;
    if (c.result) {
      EXPECT_EQ(v, c.value) << c.i;
    }
  }

  struct {
    const char* text;
    const char* separators;
    int quotes;
    std::vector<std::string> tokens;
  } splits[] = {
      {"  a, b,,c ", " ,", 0, {"a", "b", "c"}},
      {"", " ", 0, {}},
      {"   ", " ", 0, {}},
      {"one", ",", 0, {"one"}},
      {"\"a b\" c", " \t", 1, {"\"a b\"", "c"}},
      {"x \"open", " ", 1, {"x", "\"open"}},
      {"\"a b\" c", " ", 0, {"\"a", "b\"", "c"}},
  };
  for (auto& c : splits) {
    SCOPED_TRACE(c.text);
    rtlSplitString(c.text, c.separators, &out, c.quotes);
    const RtlArrayValue* a = (const RtlArrayValue*)(ULONG_PTR)out;
    std::vector<std::string> got;
    for (int i = 0; i < a->count; i++) got.push_back(text(((const DWORD*)(a + 1))[i]));
    EXPECT_EQ(got, c.tokens);
  }
  ParseString("1;2", ";", &out);
  EXPECT_EQ(((const RtlArrayValue*)(ULONG_PTR)out)->count, 2);
}

// Membership with output over a list of (I, R, I) elements: every element's three fields, in
// list order; an empty list fails at once.
TEST_F(GenericTest, MembershipWithOutput) {
  static int a, c;
  static double r;
  static DWORD* outs[3] = {(DWORD*)&a, (DWORD*)&r, (DWORD*)&c};
  struct Elem {
    DWORD next;
    int a;
    double r;
    int c;
  } __attribute__((packed));
  Elem* cells = (Elem*)(ULONG_PTR)rtlHeapAlloc(3 * sizeof(Elem));
  for (int i = 0; i < 3; i++) {
    cells[i].next = i < 2 ? A(&cells[i + 1]) : 0;
    cells[i].a = i;
    cells[i].r = i + 0.5;
    cells[i].c = 10 * i;
  }
  Code code;
  static std::vector<std::string> seen;
  seen.clear();
  void* routine = (void*)&Zqpred_membvo;
  DWORD args[] = {A(&listIRI), A(cells), A(outs)};
  RtlSearch s{routine, 3, args, 0,
              [](void*, DWORD) {
                seen.push_back(std::to_string(a) + "/" + std::to_string(r) + "/" + std::to_string(c));
                return 1;
              },
              nullptr};
  rtlRunSearch(&s);
  EXPECT_EQ(seen, (std::vector<std::string>{"0/0.500000/0", "1/1.500000/10", "2/2.500000/20"}));
  seen.clear();
  DWORD none[] = {A(&listIRI), 0, A(outs)};
  RtlSearch e{routine, 3, none, 0, [](void*, DWORD) {
                seen.push_back("solution");
                return 1;
              },
              nullptr};
  rtlRunSearch(&e);
  EXPECT_TRUE(seen.empty());
}

// ---- numbers -------------------------------------------------------------------------------------

TEST_F(GenericTest, NumericBuiltIns) {
  struct {
    double x;
    DWORD error;
    int value;
  } toH[] = {
      {2147483647.0, 0, 2147483647},
      {-2147483648.0, 0, -2147483647 - 1},
      {-3.0, 0, -3},
      {2147483648.0, errorCode(RTL_ERR_INTEGER_OVERFLOW), 0},
      {-2147483649.0, errorCode(RTL_ERR_INTEGER_OVERFLOW), 0},
      {1.5, errorCode(RTL_ERR_PRECISION_LOSS), 0},
      {std::numeric_limits<double>::quiet_NaN(), errorCode(RTL_ERR_PRECISION_LOSS), 0},
      {std::numeric_limits<double>::infinity(), errorCode(RTL_ERR_INTEGER_OVERFLOW), 0},
  };
  for (auto& c : toH) {
    static int out;
    static double x;
    x = c.x;
    out = 0;
    EXPECT_EQ(raisedBy([] { RtoH(x, &out); }), c.error) << c.x;
    if (!c.error) {
      EXPECT_EQ(out, c.value) << c.x;
    }
  }
  int v = 0;
  L32toH(-9, &v);
  EXPECT_EQ(v, -9);

  EXPECT_EQ(hodd(-3), 1);
  EXPECT_EQ(heven(-3), 0);
  EXPECT_EQ(heven(-4), 1);
  EXPECT_EQ(heven(0), 1);
  EXPECT_EQ(bigeven(rtlBigFromInt(0)), 1);
  EXPECT_EQ(bigodd(rtlBigFromInt(-7)), 1);
  EXPECT_EQ(bigeven(rtlBigFromInt(-8)), 1);

  struct {
    int v, result, root;
  } roots[] = {{15, 1, 3}, {16, 1, 4}, {0, 1, 0}, {2147483647, 1, 46340}, {-1, 0, 0}};
  for (auto& c : roots) {
    int out = 99;
    EXPECT_EQ(isqrt(c.v, &out), c.result) << c.v;
    EXPECT_EQ(out, c.root) << c.v;
  }
  DWORD b = 0;
  EXPECT_EQ(bigsqrt(rtlBigFromInt(-1), &b), 0);
  EXPECT_EQ(bigValue(b), 0);
  // (10^20 + 1)^2 - 1 has the root 10^20.
  const RtlBig* ten20 = rtlBigMul(rtlBigMul(rtlBigFromInt(100000), rtlBigFromInt(100000)),
                                  rtlBigMul(rtlBigFromInt(100000), rtlBigFromInt(100000)));
  RtlBig* n = rtlBigNewSized(8);
  rtlBigAddSmall(n, 0);
  rtlBigAddTo(n, ten20, rtlBigOne());
  const RtlBig* sq = rtlBigMul(n, n);
  RtlBig* below = rtlBigNewSized(8);
  rtlBigSubSmallTo(below, sq, 1);
  EXPECT_EQ(bigsqrt(below, &b), 1);
  EXPECT_EQ(rtlBigCompare((const RtlBig*)(ULONG_PTR)b, ten20), 0);
  EXPECT_EQ(bigsqrt(sq, &b), 1);
  EXPECT_EQ(rtlBigCompare((const RtlBig*)(ULONG_PTR)b, n), 0);
  double r = 5;
  EXPECT_EQ(rsqrt(-0.25, &r), 0);
  EXPECT_EQ(r, 0.0);
  EXPECT_EQ(rsqrt(6.25, &r), 1);
  EXPECT_EQ(r, 2.5);
}

// ---- structural conversion -----------------------------------------------------------------------

TEST_F(GenericTest, StructuralConversion) {
  static RtlTypeDescL32 l32small = {{RtlKindL32, 0, 0, 0}, 0, 100};
  static RtlTypeDescArray arrL32 = {{RtlKindArray, 0, 0, 0}, -1, &rtlTypeIndex, &l32small};
  static RtlTypeDescArray digits = {{RtlKindArray, 0, 0, 0}, -1, &rtlTypeIndex, &digit};
  struct Case {
    const char* name;
    const void* from;
    std::function<DWORD()> value;  // the source slot's word (R cases use `real`)
    const void* to;
    int result;
    std::function<void(const DWORD* out)> check;
  };
  static double real;
  Case cases[] = {
      {"S to array of I", &T_S, [] { return str("abc"); }, &arrI, 1,
       [](const DWORD* o) { EXPECT_EQ(intsOf(*o), (Row{97, 98, 99})); }},
      {"S to list of I", &T_S, [] { return str("abc"); }, &listI, 1,
       [](const DWORD* o) { EXPECT_EQ(listOf(*o), (Row{97, 98, 99})); }},
      {"array of I to S", &arrI, [] { return ints({97, 98, 99}); }, &T_S, 1,
       [](const DWORD* o) { EXPECT_EQ(text(*o), "abc"); }},
      {"list of I to S", &listI, [] { return list({200, 65}); }, &T_S, 1,
       [](const DWORD* o) { EXPECT_EQ(text(*o), "\xC8" "A"); }},
      {"bytes above 127 stay unsigned", &T_S, [] { return str("\xE9\xFF"); }, &listI, 1,
       [](const DWORD* o) { EXPECT_EQ(listOf(*o), (Row{233, 255})); }},
      {"a 0 is not a character", &arrI, [] { return ints({97, 0}); }, &T_S, 0, nullptr},
      {"256 is not a character", &listI, [] { return list({256}); }, &T_S, 0, nullptr},
      {"empty S to S fails (a lone 0)", &T_S, [] { return str(""); }, &T_S, 0, nullptr},
      {"empty S to an open array", &T_S, [] { return str(""); }, &arrI, 1,
       [](const DWORD* o) { EXPECT_EQ(intsOf(*o), Row{}); }},
      {"empty list to an open array", &listI, [] { return (DWORD)0; }, &arrI, 1,
       [](const DWORD* o) { EXPECT_EQ(intsOf(*o), Row{}); }},
      {"array to list", &arrI, [] { return ints({5, -6}); }, &listI, 1,
       [](const DWORD* o) { EXPECT_EQ(listOf(*o), (Row{5, -6})); }},
      {"array to an array of length 3", &arrI, [] { return ints({1, 2, 3}); }, &arr3, 1,
       [](const DWORD* o) { EXPECT_EQ(intsOf(*o), (Row{1, 2, 3})); }},
      {"length mismatch", &arrI, [] { return ints({1, 2}); }, &arr3, 0, nullptr},
      {"injective destination refuses repeats", &arrI, [] { return ints({1, 2, 1}); }, &injI, 0, nullptr},
      {"injective destination", &arrI, [] { return ints({1, 2, 3}); }, &injI, 1,
       [](const DWORD* o) { EXPECT_EQ(intsOf(*o), (Row{1, 2, 3})); }},
      {"I out of the destination's range", &arrI, [] { return ints({1, 10}); }, &digits, 0, nullptr},
      {"I to L32 elements", &arrI, [] { return ints({1, 100}); }, &arrL32, 1,
       [](const DWORD* o) { EXPECT_EQ(intsOf(*o), (Row{1, 100})); }},
      {"L32 range refuses 101", &arrI, [] { return ints({101}); }, &arrL32, 0, nullptr},
      {"union without payload to I", &colour, [] { return unionValue(2); }, &anyI, 1,
       [](const DWORD* o) { EXPECT_EQ((int)*o, 2); }},
      {"I 2 to the union", &anyI, [] { return (DWORD)2; }, &colour, 1,
       [](const DWORD* o) { EXPECT_EQ(*(const int*)(ULONG_PTR)*o, 2); }},
      {"I 1 to the union: alternative 1 has a payload", &anyI, [] { return (DWORD)1; }, &colour, 0, nullptr},
      {"I 3 to the union: no such alternative", &anyI, [] { return (DWORD)3; }, &colour, 0, nullptr},
      {"union with payload to itself", &colour, [] { return unionValue(1, 42); }, &colour, 1,
       [](const DWORD* o) {
         const int* u = (const int*)(ULONG_PTR)*o;
         EXPECT_EQ(u[0], 1);
         EXPECT_EQ(u[1], 42);
       }},
      {"tuple (I, I) to (I, L)", &pairII, [] { return tuple2(4, -5); }, &pairIL, 1,
       [](const DWORD* o) {
         const DWORD* t = (const DWORD*)(ULONG_PTR)*o;
         EXPECT_EQ((int)t[0], 4);
         EXPECT_EQ(bigValue(t[1]), -5);
       }},
      {"tuple of three to two", &tripleIII,
       [] {
         int* t = (int*)(ULONG_PTR)rtlHeapAlloc(12);
         t[0] = 1, t[1] = 2, t[2] = 3;
         return A(t);
       },
       &pairII, 0, nullptr},
      {"tuple of two to three", &pairII, [] { return tuple2(1, 2); }, &tripleIII, 0, nullptr},
      {"R 2.5 to R", &T_R, [] { real = 2.5; return (DWORD)0; }, &T_R, 1,
       [](const DWORD* o) { EXPECT_EQ(*(const double*)o, 2.5); }},
      {"R 2.5 to I", &T_R, [] { real = 2.5; return (DWORD)0; }, &anyI, 0, nullptr},
      {"R 2.5 to L", &T_R, [] { real = 2.5; return (DWORD)0; }, &T_L, 0, nullptr},
      {"R 3.0 to I", &T_R, [] { real = 3.0; return (DWORD)0; }, &anyI, 1,
       [](const DWORD* o) { EXPECT_EQ((int)*o, 3); }},
      {"R 3.0 to L", &T_R, [] { real = 3.0; return (DWORD)0; }, &T_L, 1,
       [](const DWORD* o) { EXPECT_EQ(bigValue(*o), 3); }},
      {"L to R", &T_L, [] { return big(-7); }, &T_R, 1, [](const DWORD* o) { EXPECT_EQ(*(const double*)o, -7.0); }},
      {"I to S: one character", &anyI, [] { return (DWORD)'z'; }, &T_S, 1,
       [](const DWORD* o) { EXPECT_EQ(text(*o), "z"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DWORD src[2] = {c.value(), 0};
    if (rtlTypeKindOf(c.from) == RtlKindR) std::memcpy(src, &real, 8);
    DWORD out[2] = {0xDEAD, 0xDEAD};
    EXPECT_EQ(cnvtype(c.from, src, c.to, out), c.result);
    if (c.result && c.check) c.check(out);
    if (!c.result) {
      EXPECT_EQ(out[0], 0xDEADu) << "a refused conversion leaves the destination";
    }
  }
}

// 'abc' into the universal union: P(97.0, P(98.0, P(99.0, 0.0))), and back to a string.
TEST_F(GenericTest, ConversionThroughTheUniversalUnion) {
  DWORD src = str("abc");
  DWORD u = 0;
  ASSERT_EQ(cnvtype(&T_S, &src, &T_U, &u), 1);
  std::string shape;
  std::function<void(DWORD)> walk = [&](DWORD v) {
    const int* w = (const int*)(ULONG_PTR)v;
    if (w[0] == 0) {
      double d;
      std::memcpy(&d, w + 1, 8);
      shape += std::to_string((int)d) + ".0";
    } else if (w[0] == 2) {
      shape += "P(";
      walk((DWORD)w[1]);
      shape += ", ";
      walk((DWORD)w[2]);
      shape += ")";
    } else {
      shape += "?";
    }
  };
  walk(u);
  EXPECT_EQ(shape, "P(97.0, P(98.0, P(99.0, 0.0)))");
  DWORD back = 0;
  ASSERT_EQ(cnvtype(&T_U, &u, &T_S, &back), 1);
  EXPECT_EQ(text(back), "abc");
  DWORD asList = 0;
  ASSERT_EQ(cnvtype(&T_U, &u, &listI, &asList), 1);
  EXPECT_EQ(listOf(asList), (Row{97, 98, 99}));
  // A kind neither side can walk is a type-check error.
  static DWORD slot = 0, out = 0;
  EXPECT_EQ(raisedBy([] { cnvtype(&T_FILEBIN, &slot, &anyI, &out); }), errorCode(RTL_ERR_TYPE_CHECK));
  EXPECT_EQ(raisedBy([] { cnvtype(&anyI, &slot, &T_FILEBIN, &out); }), errorCode(RTL_ERR_TYPE_CHECK));
}

}  // namespace
