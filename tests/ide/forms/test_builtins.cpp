// The built-in routines that take arguments of several types (lengths, joining, sorting and
// reversing, square roots, parity, duplication, printing and the constraints over several
// variables), with conversions by `:` and constant strings, compiled in each argument mode and
// type they take and run through zqc in-process and as a standalone program.  Each answer is
// checked against one the test computes itself; each form that is refused, against the
// diagnostic it must give.
#include <algorithm>
#include <cmath>
#include <functional>
#include <regex>

#include "forms.h"

namespace {

// ---- values as the results console prints them ------------------------------------------------

std::string join(const std::vector<std::string>& parts, const char* between) {
  // The separator goes before each part except the first, so an empty vector gives an empty text
  // and a single part comes back unchanged. arrayText and row both rely on this.
  std::string s;
  for (size_t i = 0; i < parts.size(); i++) s += (i ? between : "") + parts[i];
  return s;
}

// Each element is followed by its comma and the text closes with Nil, so {1, 2} gives "1,2,Nil"
// and an empty vector gives "Nil". The expected rows are compared as text, so this must match the
// console's form exactly.
std::string listText(const std::vector<int>& v) {
  std::string s;
  for (int x : v) s += std::to_string(x) + ",";
  return s + "Nil";
}

// Unlike a list, an array has no closing Nil: {7, 7} gives "[7,7]" and an empty vector gives "[]".
std::string arrayText(const std::vector<int>& v) {
  std::vector<std::string> parts;
  for (int x : v) parts.push_back(std::to_string(x));
  return "[" + join(parts, ",") + "]";
}

// Every sequence of n numbers from lo..hi.
std::vector<std::vector<int>> sequences(int n, int lo, int hi) {
  // The start is one empty sequence, not an empty collection. With n = 0 the result is therefore
  // that single empty sequence, which lists() needs for the row "a = Nil; n = 0".
  std::vector<std::vector<int>> all{{}};
  for (int i = 0; i < n; i++) {
    // Each round extends every sequence by every number of the range, so the size is multiplied by
    // hi - lo + 1: n = 2 over 0..1 gives {0,0}, {0,1}, {1,0}, {1,1}. The longer sequences are
    // gathered apart because adding to the vector being iterated would invalidate the loop.
    std::vector<std::vector<int>> next;
    for (auto& s : all)
      for (int x = lo; x <= hi; x++) {
        next.push_back(s);
        next.back().push_back(x);
      }
    all = next;
  }
  return all;
}

// One solution: its "name = value" lines joined by "; ".
using Row = std::string;
// The lines keep the order given and are not sorted. An expected row must therefore name its
// variables in the order in which the console prints them.
Row row(const std::vector<std::string>& lines) { return join(lines, "; "); }

// What a run answered: one row per solution banner, or the values of a query of one solution;
// sorted, so that the order in which labelling finds them does not count.
std::vector<Row> answers(const forms::Run& r) {
  std::vector<Row> out;
  auto rows = r.rows();
  // Without a banner the values are read from the plain output. A run that printed no values must
  // give no row at all: an empty row would make a failed query differ from an expected answer of
  // no rows.
  if (rows.empty()) {
    auto v = r.values();
    if (!v.empty()) out.push_back(row(v));
  }
  for (auto& one : rows) out.push_back(row(one));
  std::sort(out.begin(), out.end());
  return out;
}

// Works on its own copy, so the caller's rows stay in the order they were built. The expected side
// goes through this because answers() has already sorted the other side.
std::vector<Row> sorted(std::vector<Row> rows) {
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::vector<Row> distinct(std::vector<Row> rows) {
  // Sorting has to come first, since std::unique drops only equal neighbours.
  rows = sorted(rows);
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

// ---- the cases that run ----------------------------------------------------------------------

struct Case {
  // Becomes part of the test's name together with the mode's suffix, so it must be unique in the
  // table and hold only characters that GoogleTest accepts in a name.
  const char* name;
  std::string module;
  std::string query;
  // A function and not a ready vector, so the brute force runs inside the test that needs it and
  // not while the table is being initialised.
  std::function<std::vector<Row>()> expected;  // no rows: the query fails
  // When set, both sides are reduced to distinct rows and the solution count of the summary is not
  // compared.
  bool repeats = false;  // the same solution may come more than once (compared as a set)
};

// These two have to stay above kCases: objects of one source file are initialised in the order of
// their definitions, and the table joins these strings into its modules.
const std::string kLI = "LI = list [0..9]\n";
const std::string kLB = "LB = list [0..1]\n";

// Lists of lo..hi of the lengths in [shortest, longest], as "a = ..." rows (with "; n = length"
// when named).
std::vector<Row> lists(int shortest, int longest, int lo, int hi, bool withLength) {
  // The lengths run inclusively from shortest to longest. For example, lists(0, 2, 0, 9, true)
  // gives 1 + 10 + 100 = 111 rows, the first being "a = Nil; n = 0".
  std::vector<Row> rows;
  for (int n = shortest; n <= longest; n++)
    for (auto& s : sequences(n, lo, hi))
      rows.push_back("a = " + listText(s) + (withLength ? "; n = " + std::to_string(n) : ""));
  return rows;
}

// The splits of a list: "a = ...; b = ..." (with "; c = ..." when named).
std::vector<Row> splits(const std::vector<int>& c, bool withWhole) {
  std::vector<Row> rows;
  // The cut position runs up to and including the size, so both the split with an empty first part
  // and the one with an empty second part are there. For {1, 2} the three rows pair Nil with
  // 1,2,Nil, then 1,Nil with 2,Nil, then 1,2,Nil with Nil.
  for (size_t i = 0; i <= c.size(); i++) {
    std::vector<int> a(c.begin(), c.begin() + i), b(c.begin() + i, c.end());
    rows.push_back("a = " + listText(a) + "; b = " + listText(b) + (withWhole ? "; c = " + listText(c) : ""));
  }
  return rows;
}

long long isqrt(long long v) {
  // The floating-point root is only a first estimate. The two loops then move it down or up until
  // r * r <= v < (r + 1) * (r + 1), so rounding cannot affect the answer: 17 gives 4 and
  // 10000000000 gives 100000. The argument must not be negative, as the square root would then be
  // no number to convert.
  long long r = (long long)std::sqrt((double)v);
  while (r * r > v) r--;
  while ((r + 1) * (r + 1) <= v) r++;
  return r;
}

// The numbers in lo..hi whose integer square root is root, as "x = ...; y = root" rows.
std::vector<Row> rootsOf(long long root, long long lo, long long hi) {
  // Tries every x instead of deriving the interval, so the domain's bounds cut the answer
  // naturally. Root 3 in 0..20 gives 9 to 15, while root 4 stops at 20 although 21 to 24 have the
  // same root.
  std::vector<Row> rows;
  for (long long x = lo; x <= hi; x++)
    if (isqrt(x) == root) rows.push_back("x = " + std::to_string(x) + "; y = " + std::to_string(root));
  return rows;
}

// The remainder asked for is 1 for odd and 0 for even. In C++ a negative number leaves a negative
// remainder, -3 % 2 being -1, so 2 is added and the remainder taken again, which gives 1. With
// -3..3 and remainder 1 the rows are -3, -1, 1 and 3.
std::vector<Row> parity(int lo, int hi, int remainder) {
  std::vector<Row> rows;
  for (int x = lo; x <= hi; x++)
    if (((x % 2) + 2) % 2 == remainder) rows.push_back("x = " + std::to_string(x));
  return rows;
}

// Triples a, b, c of 1..3 that keep the order: strictly (strict) or not, ascending (up) or not.
std::vector<Row> ordered(bool strict, bool up, const char* a = "a", const char* b = "b", const char* c = "c") {
  // Comparing neighbours is enough because all four relations are transitive. Over 1..3 a strict
  // order leaves a single triple, such as 1, 2, 3 when ascending, while a non-strict one leaves
  // ten, including 2, 2, 2.
  std::vector<Row> rows;
  auto keeps = [&](int x, int y) { return strict ? (up ? x < y : x > y) : (up ? x <= y : x >= y); };
  for (auto& s : sequences(3, 1, 3))
    if (keeps(s[0], s[1]) && keeps(s[1], s[2]))
      rows.push_back(std::string(a) + " = " + std::to_string(s[0]) + "; " + b + " = " + std::to_string(s[1]) + "; " +
                     c + " = " + std::to_string(s[2]));
  return rows;
}

std::vector<Row> permutations(int n, bool asArray) {
  // The numbers must start in ascending order: std::next_permutation goes from one arrangement to
  // the next larger and returns false after the largest, so another start would miss the smaller
  // ones. The do-while form keeps the starting arrangement itself; n = 3 gives six rows.
  std::vector<int> p;
  for (int i = 1; i <= n; i++) p.push_back(i);
  std::vector<Row> rows;
  do {
    if (asArray) {
      rows.push_back("a = " + arrayText(p));
    } else {
      // Separate variables are named from 'a' upwards, so 2, 1, 3 becomes "a = 2; b = 1; c = 3".
      // The query that uses this form has to name its variables the same way.
      std::vector<std::string> lines;
      for (int i = 0; i < n; i++) lines.push_back(std::string(1, (char)('a' + i)) + " = " + std::to_string(p[i]));
      rows.push_back(row(lines));
    }
  } while (std::next_permutation(p.begin(), p.end()));
  return rows;
}

// Byte order of the string family: signed bytes.
std::string sortedBytes(std::string s, bool descending) {
  // The casts fix the order whatever the sign of plain char on the platform. As a signed byte \xE9
  // is -23 and comes before 'a', which is 97.
  std::sort(s.begin(), s.end(), [&](char x, char y) { return descending ? (signed char)x > (signed char)y : (signed char)x < (signed char)y; });
  return s;
}

std::string reversed(std::string s) { return std::string(s.rbegin(), s.rend()); }

// The bytes of a text as the I values a conversion gives.
std::vector<int> codes(const std::string& s) { return std::vector<int>(s.begin(), s.end()); }

// A query that begins with "all" asks for every solution, and the others are single calls whose
// values are printed without a banner; answers() turns both into rows. The expected rows must use
// the variable names and the order of the query beside them.
const Case kCases[] = {
    // Len of a logical list: the second argument is the length's own logical I cell, constrained
    // before the run-time routine enumerates lengths.
    {"LenOfALogicalListAgainstAConstant", kLI + "pred Ln1(a::LI) iff Len(a, 1)", "all a Ln1(a)",
     [] { return lists(1, 1, 0, 9, false); }},
    {"LenOfALogicalListIntoALogicalLength", kLI + "pred Ln(a::LI, n::[0..2]) iff Len(a, n)", "all a, n Ln(a, n)",
     [] { return lists(0, 2, 0, 9, true); }},
    {"LenOfABoundLogicalListIntoAnOutput", kLI + "pred L2(l :: LI, n :> I) iff l = 1, 2, 3, Nil & Len(l, n)",
     "all l, n L2(l, n)", [] { return std::vector<Row>{"l = " + listText({1, 2, 3}) + "; n = 3"}; }},
    {"LenOfALogicalListAgainstAnInput", kLB + "pred Ln(a::LB, n:<I) iff Len(a, n)", "all a Ln(a, 2)",
     [] { return lists(2, 2, 0, 1, false); }},
    {"LenOfALogicalListAgainstAnExpression", kLB + "pred Ln(a::LB, k:<I) iff Len(a, k + 1)", "all a Ln(a, 1)",
     [] { return lists(2, 2, 0, 1, false); }},
    {"LenOfALogicalListOfTheQuery", kLB, "all a, n a :: LB & n :: [0..1] & Len(a, n)",
     [] { return lists(0, 1, 0, 1, true); }},
    // Len of a logical open array: the length of the array type in force.
    {"LenOfALogicalOpenArraySetByAValue", "OA = [0..] -> [0..9]\npred Lo(a::OA, n:>I) iff a = [1,2,3] & Len(a, n)",
     "all a, n Lo(a, n)", [] { return std::vector<Row>{"a = " + arrayText({1, 2, 3}) + "; n = 3"}; }},
    {"LenOfALogicalOpenArraySetByLen",
     "OA = [0..] -> [0..1]\npred Lo(a::OA, n:>I, m:>I) iff Len(a, 2) & Len(a, n) & m = Len(a) + 1",
     "all a, n, m Lo(a, n, m)",
     [] {
       // Len(a, 2) fixes the length, and two elements over 0..1 then give four arrays. In each of
       // them n is 2 and m is 2 + 1 = 3.
       std::vector<Row> rows;
       for (auto& s : sequences(2, 0, 1)) rows.push_back("a = " + arrayText(s) + "; n = 2; m = 3");
       return rows;
     }},
    {"LenSetsTheLengthOfALogicalOpenArray", "OA = [0..] -> [0..1]\npred Lo(a::OA, n::[1..2]) iff Len(a, n)",
     "all a, n Lo(a, n)",
     [] {
       // Here the length is itself a logical variable, so the arrays of both lengths are
       // solutions: two of length 1 and four of length 2.
       std::vector<Row> rows;
       for (int n = 1; n <= 2; n++)
         for (auto& s : sequences(n, 0, 1)) rows.push_back("a = " + arrayText(s) + "; n = " + std::to_string(n));
       return rows;
     }},
    // The length test of an open array passed where a fixed length is expected.
    {"ALogicalOpenArrayPassedForAFixedLength",
     "OA = [0..] -> [0..1]\nA2 = [0..1] -> [0..1]\npred Qq(b::A2) iff b = b\npred Lo(a::OA) iff Len(a, 2) & Qq(a)",
     "all a Lo(a)",
     [] {
       // Qq accepts any array of two elements, so the call removes nothing and the four arrays of
       // length 2 remain.
       std::vector<Row> rows;
       for (auto& s : sequences(2, 0, 1)) rows.push_back("a = " + arrayText(s));
       return rows;
     }},
    {"LenOfValues",
     "LV = list I\nA5 = [0..4] -> I\nOA = [0..] -> I\n"
     "proc Pp(s:<S, l:<LV, a:<A5, o:<OA, n1:>I, n2:>I, n3:>I, n4:>I, n5:>I, n6:>I) iff\n"
     "  Len(s, n1) & n2 = Len(l) & Len(a, n3) & n4 = Len(o) & Len(o, n5) & n6 = Len('abcd') + Len(RtlReverse(l))",
     "Pp('xyz', (1, 2, Nil), [1, 2, 3, 4, 5], [7, 8], n1, n2, n3, n4, n5, n6)",
     [] {
       // The last value is the sum of two lengths, 4 for 'abcd' and 2 for the reversed list (1, 2,
       // Nil), which gives 6.
       return std::vector<Row>{"n1 = 3; n2 = 2; n3 = 5; n4 = 2; n5 = 2; n6 = " + std::to_string(std::string("abcd").size() + 2)};
     }},
    {"LenOfALogicalString", "pred Pp(s::S, n:>I, m::[0..9]) iff s = 'hello' & Len(s, n) & m = Len(s)",
     "all s, n, m Pp(s, n, m)", [] { return std::vector<Row>{"s = hello; n = 5; m = 5"}; }},
    {"LenOfIoValues",
     "LV = list I\nproc Pp(n:>I, m:>I, k:>I) iff s :. S & s := 'ab' & Len(s, n) & m = Len(s) & l :. LV & "
     "l := (1, 2, 3, Nil) & Len(l, k)",
     "Pp(n, m, k)", [] { return std::vector<Row>{"n = 2; m = 2; k = 3"}; }},

    // Append of logical lists: the three lists are the run-time routine's cells, the result
    // matched before the call.
    {"AppendSplitsALocalList", kLI + "pred Sp(a::LI, b::LI) iff c = (1, 2, Nil) & Append(a, b, c)", "all a, b Sp(a, b)",
     [] { return splits({1, 2}, false); }},
    {"AppendSplitsALogicalParameter", kLI + "pred Sp(a::LI, b::LI, c::LI) iff c = (1, 2, Nil) & Append(a, b, c)",
     "all a, b, c Sp(a, b, c)", [] { return splits({1, 2}, true); }},
    {"AppendSplitsAConstant", kLI + "pred Sp(a::LI, b::LI) iff Append(a, b, (1, 2, 3, Nil) : LI)", "all a, b Sp(a, b)",
     [] { return splits({1, 2, 3}, false); }},
    {"AppendOfBoundLogicalListsIntoAnOutput",
     kLB + "pred Pp(a::LB, b::LB, c:>LB) iff a = (1, Nil) & b = (0, 1, Nil) & Append(a, b, c)", "all a, b, c Pp(a, b, c)",
     [] { return std::vector<Row>{"a = " + listText({1}) + "; b = " + listText({0, 1}) + "; c = " + listText({1, 0, 1})}; }},
    {"AppendOfValues",
     "LV = list I\nproc Pp(a:<LV, b:<LV, s:<S, c:>LV, d:>LV, e:>S, f:>S) iff\n"
     "  Append(a, b, c) & d = Append(b, a) & Append(s, 'y', e) & f = Append('x', s)",
     "Pp((1, Nil), (2, 3, Nil), 'q', c, d, e, f)",
     [] {
       return std::vector<Row>{"c = " + listText({1, 2, 3}) + "; d = " + listText({2, 3, 1}) + "; e = qy; f = xq"};
     }},
    {"AppendOfALogicalString", "pred Pp(a::S, c:>S) iff a = 'x' & Append(a, 'y', c)", "all a, c Pp(a, c)",
     [] { return std::vector<Row>{"a = x; c = xy"}; }},

    // A string converted with `:` at run time, in a proc and in a subr.
    {"AStringConstantConvertedInAProc",
     "IA = [0..2] -> I\nLL = list I\nproc B1(a:>IA, l:>LL) iff a = 'abc' : IA & l = 'abc' : LL", "B1(a, l)",
     [] {
       // The conversion gives one number per byte, 97, 98 and 99 here. The same bytes are expected
       // in both forms, "[97,98,99]" for the array and "97,98,99,Nil" for the list.
       std::vector<int> bytes = codes("abc");
       return std::vector<Row>{"a = " + arrayText(bytes) + "; l = " + listText(bytes)};
     }},
    {"AStringInputConvertedInASubr", "IA = [0..2] -> I\nsubr B2(s:<S, a:>IA) iff a = s : IA", "B2('xyz', a)",
     [] {
       // The string has three bytes, as many as IA has elements, and gives "[120,121,122]".
       std::vector<int> bytes = codes("xyz");
       return std::vector<Row>{"a = " + arrayText(bytes)};
     }},

    // String constants declared as joins of constants.
    {"StringConstantsDeclaredAsJoins",
     "K :< S = 'a' + 'b'\nKS :< S = 'x'\nK2 :< S = KS + 'z'\nK3 :< S = K2 + K\n"
     "proc Pp(s:>S, t:>S, u:>S) iff s = K & t = K2 & u = K3",
     "Pp(s, t, u)", [] { return std::vector<Row>{"s = ab; t = xz; u = xzab"}; }},

    // Sorting and reversing: values, an i/o value, a logical array (labelled first).
    {"SortAndReverseOfValues",
     "LV = list I\nA3 = [0..2] -> I\nAR = [0..2] -> R\n"
     "proc Pp(s:<S, l:<LV, a:<A3, r:<AR, s1:>S, s2:>S, s3:>S, l1:>LV, l2:>LV, a1:>A3, a2:>A3, r1:>AR) iff\n"
     "  RtlSortAscending(s, s1) & s2 = RtlSortDescending(s) & RtlReverse(s, s3) & l1 = RtlSortAscending(l) &\n"
     "  RtlReverse(l, l2) & RtlSortDescending(a, a1) & a2 = RtlReverse(a) & RtlSortAscending(r, r1)",
     "Pp('bca', (2, 3, 1, Nil), [5, 9, 7], [2.5, 1.5, 3.5], s1, s2, s3, l1, l2, a1, a2, r1)",
     [] {
       // The inputs repeat the literals of the query, so the two have to change together. The
       // sorted copies start as plain copies of l and a, which is why l and a are declared first;
       // the reversed ones are built directly from the inputs, giving 1, 3, 2 and 7, 9, 5.
       std::vector<int> l{2, 3, 1}, a{5, 9, 7}, ls = l, as = a, lr(l.rbegin(), l.rend()), ar(a.rbegin(), a.rend());
       std::sort(ls.begin(), ls.end());
       // Sorting through reverse iterators leaves the vector in descending order, so 5, 9, 7
       // becomes 9, 7, 5.
       std::sort(as.rbegin(), as.rend());
       return std::vector<Row>{"s1 = " + sortedBytes("bca", false) + "; s2 = " + sortedBytes("bca", true) +
                               "; s3 = " + reversed("bca") + "; l1 = " + listText(ls) + "; l2 = " + listText(lr) +
                               "; a1 = " + arrayText(as) + "; a2 = " + arrayText(ar) + "; r1 = [1.5,2.5,3.5]"};
     }},
    {"SortOfIoValues",
     "A3 = [0..2] -> I\nproc Pp(n:>I, r:>A3, q:>A3) iff s :. A3 & s := [3, 1, 2] & Len(s, n) & "
     "RtlSortAscending(s, r) & q = RtlSortDescending(s)",
     "Pp(n, r, q)", [] { return std::vector<Row>{"n = 3; r = [1,2,3]; q = [3,2,1]"}; }},
    {"SortOfALogicalArray", "A3 = [0..2] -> [1..3]\npred Pp(a::A3, b:>A3) iff _AllDifferent(a) & RtlSortDescending(a, b)",
     "all a, b Pp(a, b)",
     [] {
       // _AllDifferent over three elements of 1..3 allows only the permutations, so the descending
       // sort gives [3,2,1] in all six rows.
       std::vector<Row> rows;
       for (auto& r : permutations(3, true)) rows.push_back(r + "; b = [3,2,1]");
       return rows;
     }},

    // Square roots: values of each numeric kind, a logical argument (labelled), i/o values, a
    // negative value (the call fails).
    {"SqrtOfValues",
     "proc Pp(i:<I, m:<L32, l:<L, r:<R, i1:>I, i2:>I, m1:>L32, m2:>L32, l1:>L, r1:>R) iff\n"
     "  _Sqrt(i, i1) & i2 = _Sqrt(i + 1) & _Sqrt(m, m1) & m2 = _Sqrt(m) & _Sqrt(l, l1) & _Sqrt(r, r1)",
     "Pp(17, 50, 10000000000, 2.25, i1, i2, m1, m2, l1, r1)",
     [] {
       // Integer roots are rounded down: 17 and 18 both give 4, and 50 gives 7 in both call forms.
       // The R argument keeps its fraction, 2.25 giving 1.5.
       return std::vector<Row>{"i1 = " + std::to_string(isqrt(17)) + "; i2 = " + std::to_string(isqrt(18)) +
                               "; m1 = " + std::to_string(isqrt(50)) + "; m2 = " + std::to_string(isqrt(50)) +
                               "; l1 = " + std::to_string(isqrt(10000000000LL)) + "; r1 = 1.5"};
     }},
    {"SqrtOfALogicalI", "pred Pp(x::[0..20], y:>I) iff _Sqrt(x, y) & y = 3", "all x, y Pp(x, y)",
     [] { return rootsOf(3, 0, 20); }},
    {"SqrtOfALogicalL32", "pred Pp(x::L32[0..20], y:>L32) iff _Sqrt(x, y) & y = 4", "all x, y Pp(x, y)",
     [] { return rootsOf(4, 0, 20); }},
    {"SqrtOfALogicalL", "pred Pp(x::L[0..30], y:>L) iff _Sqrt(x, y) & y = 5", "all x, y Pp(x, y)",
     [] { return rootsOf(5, 0, 30); }},
    {"SqrtOfIoValues",
     "proc Pp(r:>R, i:>I, l:>L) iff x :. R & x := 9.0 & _Sqrt(x, r) & y :. I & y := 17 & i = _Sqrt(y) & "
     "z :. L & z := 100 & _Sqrt(z, l)",
     "Pp(r, i, l)", [] { return std::vector<Row>{"r = 3.; i = " + std::to_string(isqrt(17)) + "; l = 10"}; }},
    {"SqrtOfANegativeRFails", "proc Pp(x:<R, y:>R) iff _Sqrt(x, y)", "Pp(-1.0, y)", [] { return std::vector<Row>{}; }},
    {"SqrtOfANegativeIFails", "proc Pp(x:<I, y:>I) iff y = _Sqrt(x)", "Pp(-4, y)", [] { return std::vector<Row>{}; }},

    // Parity of logical variables of each kind, and of values.
    {"OddLogicalI", "pred Pp(x::[-3..3]) iff _IsOdd(x)", "all x Pp(x)", [] { return parity(-3, 3, 1); }},
    {"EvenLogicalL32", "pred Pp(x::L32[0..9]) iff _IsEven(x)", "all x Pp(x)", [] { return parity(0, 9, 0); }},
    {"OddLogicalL", "pred Pp(x::L[0..9]) iff _IsOdd(x)", "all x Pp(x)", [] { return parity(0, 9, 1); }},
    {"ParityOfValues", "proc Pp(a:<I, b:<L, c:>I) iff _IsEven(a) & _IsOdd(b) & c = 1", "Pp(-4, 7, c)",
     [] { return std::vector<Row>{"c = 1"}; }},
    {"ParityOfAValueFails", "proc Pp(a:<I, c:>I) iff _IsEven(a) & c = 1", "Pp(-3, c)", [] { return std::vector<Row>{}; }},

    // Dupl of values of several kinds, with a count of 0 and a logical count.
    {"DuplOfValues",
     "OA = [0..] -> I\nOR = [0..] -> R\nOS = [0..] -> S\n"
     "proc Pp(n:<I, y:>OA, z:>OA, r:>OR, s:>OS) iff y = Dupl(n, 7) & Dupl(0, 8, z) & r = Dupl(n, 1.5) & Dupl(n, 'ab', s)",
     "Pp(2, y, z, r, s)", [] { return std::vector<Row>{"y = [7,7]; z = []; r = [1.5,1.5]; s = [ab,ab]"}; }},
    {"DuplOfALogicalCount", "OA = [0..] -> I\npred Pp(n::[0..2], y:>OA) iff y = Dupl(n, 7)", "all n, y Pp(n, y)",
     [] {
       // A count of 0 is a solution too, with the empty array: "n = 0; y = []".
       std::vector<Row> rows;
       for (int n = 0; n <= 2; n++) rows.push_back("n = " + std::to_string(n) + "; y = " + arrayText(std::vector<int>(n, 7)));
       return rows;
     }},

    // The constraints over several logical variables, by kind, and over one array.
    {"AllDifferentOfI", "pred Pp(a::[1..3], b::[1..3], c::[1..3]) iff _AllDifferent(a, b, c)", "all a, b, c Pp(a, b, c)",
     [] { return permutations(3, false); }},
    {"AllAscendingOfL", "pred Pp(a::L[1..3], b::L[1..3], c::L[1..3]) iff _AllAscending(a, b, c)",
     "all a, b, c Pp(a, b, c)", [] { return ordered(true, true); }},
    {"AscendingOfI", "pred Pp(a::[1..3], b::[1..3], c::[1..3]) iff _Ascending(a, b, c)", "all a, b, c Pp(a, b, c)",
     [] { return ordered(false, true); }},
    {"AllDescendingOfL32", "pred Pp(a::L32[1..3], b::L32[1..3], c::L32[1..3]) iff _AllDescending(a, b, c)",
     "all a, b, c Pp(a, b, c)", [] { return ordered(true, false); }},
    {"DescendingOfL32", "pred Pp(a::L32[1..3], b::L32[1..3], c::L32[1..3]) iff _Descending(a, b, c)",
     "all a, b, c Pp(a, b, c)", [] { return ordered(false, false); }},
    {"AllAscendingOfS", "pred Pp(a::S, b::S) iff _AllAscending(a, b) & a = 'x' & b = 'y'", "all a, b Pp(a, b)",
     [] { return std::vector<Row>{"a = x; b = y"}; }},
    {"AllAscendingOfSFails", "pred Pp(a::S, b::S) iff _AllAscending(a, b) & a = 'y' & b = 'x'", "all a, b Pp(a, b)",
     [] { return std::vector<Row>{}; }},
    {"AllDifferentOfRFails", "pred Pp(a::R, b::R) iff a = 1.0 & b = 1.0 & _AllDifferent(a, b)", "all a, b Pp(a, b)",
     [] { return std::vector<Row>{}; }},
    {"AllDifferentOfAnArray", "A3 = [0..2] -> [1..3]\npred Pp(a::A3) iff _AllDifferent(a)", "all a Pp(a)",
     [] { return permutations(3, true); }},
    {"AllAscendingOfAnArray", "A3 = [0..2] -> [1..3]\npred Pp(a::A3) iff _AllAscending(a)", "all a Pp(a)",
     [] { return std::vector<Row>{"a = [1,2,3]"}; }},
    {"DescendingOfAnArray", "A3 = [0..2] -> [1..3]\npred Pp(a::A3) iff _Descending(a)", "all a Pp(a)",
     [] {
       // _Descending allows equal neighbours, hence >= in the filter. Ten of the 27 arrays pass,
       // from [1,1,1] to [3,3,3].
       std::vector<Row> rows;
       for (auto& s : sequences(3, 1, 3))
         if (s[0] >= s[1] && s[1] >= s[2]) rows.push_back("a = " + arrayText(s));
       return rows;
     }},
    // Elements and fields of logical variables are logical variables too.
    {"AllDifferentOfArrayElements", "A3 = [0..2] -> [1..3]\npred Pp(a::A3) iff _AllDifferent(a(0), a(1)) & a(2) = 1",
     "all a Pp(a)",
     [] {
       // Only the first two elements have to differ. The last is fixed at 1 and may equal either
       // of them, which leaves 3 * 2 = 6 rows.
       std::vector<Row> rows;
       for (auto& s : sequences(3, 1, 3))
         if (s[0] != s[1] && s[2] == 1) rows.push_back("a = " + arrayText(s));
       return rows;
     }},
    {"AllDifferentOfAnElementAtALogicalIndex",
     "A3 = [0..2] -> [1..3]\npred Pp(a::A3, i::[0..2]) iff _AllDifferent(a(i), a(0)) & a(1) = 2 & a(0) = 1",
     "all a, i Pp(a, i)",
     [] {
       // With a(0) = 1 and a(1) = 2 only a(2) and i are open. Index 0 compares an element with
       // itself and never holds, index 1 holds for all three values of a(2), and index 2 holds
       // when a(2) is 2 or 3, so there are five rows.
       std::vector<Row> rows;
       for (auto& s : sequences(3, 1, 3))
         for (int i = 0; i <= 2; i++)
           if (s[0] == 1 && s[1] == 2 && s[i] != s[0]) rows.push_back("a = " + arrayText(s) + "; i = " + std::to_string(i));
       return rows;
     }},
    {"AllDifferentOfFields", "T2 = (x:[1..2], y:[1..2])\npred Pp(p::T2) iff _AllDifferent(p.x, p.y)", "all p Pp(p)",
     [] {
       // A tuple is printed as its fields with a comma and no brackets, so the two rows are "p =
       // 1,2" and "p = 2,1".
       std::vector<Row> rows;
       for (auto& s : sequences(2, 1, 2))
         if (s[0] != s[1]) rows.push_back("p = " + std::to_string(s[0]) + "," + std::to_string(s[1]));
       return rows;
     }},
    // Tuples differ by the field chosen to differ: a pair whose two fields both differ comes
    // once per field.
    {"AllDifferentOfTuples", "T2 = (x:[0..1], y:[0..1])\npred Pp(a::T2, b::T2) iff _AllDifferent(a, b)",
     "all a, b Pp(a, b)",
     [] {
       // This builds the 12 ordered pairs of different tuples once each. Four of them differ in
       // both fields and may come twice from the program, so the case sets repeats and is compared
       // as a set.
       std::vector<Row> rows;
       for (auto& a : sequences(2, 0, 1))
         for (auto& b : sequences(2, 0, 1))
           if (a != b)
             rows.push_back("a = " + std::to_string(a[0]) + "," + std::to_string(a[1]) + "; b = " + std::to_string(b[0]) +
                            "," + std::to_string(b[1]));
       return rows;
     },
     true},
};

// GoogleTest finds this by the argument's type and then shows the case's name in its messages in
// place of a dump of the structure.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The parameter is a table entry and the mode, true meaning the standalone program.
class BuiltinRun : public ::testing::TestWithParam<std::tuple<Case, bool>> {};

TEST_P(BuiltinRun, AnswersAsComputed) {
  const Case& c = std::get<0>(GetParam());
  bool standalone = std::get<1>(GetParam());
  zqtest::TempFolder dir("builtins");
  // The table's texts have no newline at their end, so one is added to the module and to the
  // query.
  forms::Run r = forms::run(dir, c.module + "\n", c.query + "\n", standalone);
  // A diagnostic with its four-digit hexadecimal code ends the test at once, since comparing the
  // answers of a module that did not compile would only hide the cause.
  ASSERT_FALSE(std::regex_search(r.err, std::regex("error [0-9A-F]{4}:"))) << forms::show(r);
  std::vector<Row> expected = c.expected();
  std::vector<Row> got = answers(r);
  if (c.repeats) {
    // Both sides lose their duplicates, so a missing or an extra solution is still noticed but its
    // number of occurrences is not.
    EXPECT_EQ(distinct(got), distinct(expected)) << forms::show(r);
  } else {
    EXPECT_EQ(got, sorted(expected)) << forms::show(r);
    // Checks the program's own summary against the number of rows expected. The summary is absent
    // for a query that does not collect solutions, where solutions() gives -1 and there is nothing
    // to compare.
    if (r.solutions() >= 0) EXPECT_EQ(r.solutions(), (int)expected.size()) << forms::show(r);
  }
  // An empty answer alone could also come from a run that stopped early. The output must therefore
  // say that the query failed, either by the word or by a count of 0; a query with an answer but
  // no summary must likewise report its success.
  if (expected.empty()) EXPECT_TRUE(r.has("Failure") || r.solutions() == 0) << forms::show(r);
  else if (r.solutions() < 0) EXPECT_TRUE(r.has("Success")) << forms::show(r);
}

// Every case appears once per mode, so the suffix is needed to keep the names in the suite
// distinct.
std::string caseName(const ::testing::TestParamInfo<std::tuple<Case, bool>>& info) {
  return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_Standalone" : "_InProcess");
}

// Combine pairs each table entry with false and true, so a new entry is run in both modes without
// further code.
INSTANTIATE_TEST_SUITE_P(Forms, BuiltinRun, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()), caseName);

// ---- the forms that are refused ---------------------------------------------------------------

struct Refusal {
  const char* name;
  std::string module;
  std::string query;
  // Searched for as plain text within the build messages, so punctuation and spaces count,
  // including the space that ends some of these texts.
  std::string message;  // the diagnostic, from its code on
};

// Several refused forms have an accepted counterpart in kCases: Len(a) = n is refused for a
// logical list while Len(a, n) runs. The text follows the compiler's wording even where its name
// for a routine differs, as with _IsOdd in the program and _Odd in the message.
const Refusal kRefusals[] = {
    {"LenOfALogicalListAsAFunction", kLI + "pred Lf(a::LI, n::I) iff Len(a) = n", "all a, n Lf(a, n)",
     "error 01A3: unsupported feature, please use syntax \"Len(x,n)\" instead of \"n = Len(x)\""},
    {"LenOfALogicalListInACondition", kLI + "pred Lc(a::LI, y:>I) iff if Len(a, 2) then y = 1 else y = 2 end",
     "all a, y Lc(a, y)", "error 01CA: logical variables not allowed within \"if\" statement"},
    {"AppendIntoUnboundOutputLists", kLI + "pred Sp(a:>LI, b:>LI) iff Append(a, b, (1, 2, Nil) : LI)", "all a, b Sp(a, b)",
     "error 01C4: variable type does not allow backtracking"},
    {"AppendOfALogicalListAsAFunction", kLI + "pred Ap(a::LI, b::LI, c::LI) iff c = Append(a, b)", "all a, b, c Ap(a, b, c)",
     "error 01A3: unsupported feature, please use syntax \"Append(x1,x2,y)\" instead of \"y = Append(x1,x2)\""},
    {"SqrtOfALogicalAsAFunction", "pred Sq(x::[0..9], y:>I) iff y = _Sqrt(x)", "all x, y Sq(x, y)",
     "error 01A3: unsupported feature, please use syntax \"_Sqrt(x,y)\" instead of \"y = _Sqrt(x)\""},
    {"ParityOfR", "proc Pa(r:<R, y:>I) iff _IsOdd(r) & y = 1", "Pa(1.0, y)",
     "error 01DE: unsupported variable type in \"_Odd\" "},
    {"AllDifferentOfAValue", "pred Ad(x::[0..9]) iff _AllDifferent(x, 3)", "all x Ad(x)",
     "error 01DC: logical variable expected in \"_AllDifferent\" "},
    {"AConstantOfATypeDefinedAfterIt", "K :< T = 5\nT = [1..9]\nproc Pk(s:>I) iff s = 1", "Pk(s)",
     "error 0190: invalid type identifier or unsupported forward reference"},
    {"AStringJoinedWithALogicalString", "pred Pj(s::S, t::S, r:>S) iff s = 'a' & r = s + t", "all s, t, r Pj(s, t, r)",
     "error 01A3: unsupported feature, please use syntax \"Append(x1,x2,y)\" instead of \"y = x1 + x2\""},
    {"AStringConstantJoinedWithANumber", "K :< S = 'a' + 1\nproc Pk(s:>S) iff s = K", "Pk(s)",
     "error 01DA: string identifier expected"},
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class BuiltinRefusal : public ::testing::TestWithParam<std::tuple<Refusal, bool>> {};

TEST_P(BuiltinRefusal, GivesTheDiagnostic) {
  const Refusal& c = std::get<0>(GetParam());
  zqtest::TempFolder dir("builtins");
  forms::Run r = forms::run(dir, c.module + "\n", c.query + "\n", std::get<1>(GetParam()));
  // Only the presence of the expected diagnostic is required, so other messages may stand beside
  // it.
  EXPECT_TRUE(r.said(c.message)) << forms::show(r);
  // The exit code is checked as well, because a compiler that printed the message and still
  // reported success would pass the text check alone.
  EXPECT_NE(r.exitCode, 0) << forms::show(r);
}

std::string refusalName(const ::testing::TestParamInfo<std::tuple<Refusal, bool>>& info) {
  return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_Standalone" : "_InProcess");
}

INSTANTIATE_TEST_SUITE_P(Forms, BuiltinRefusal, ::testing::Combine(::testing::ValuesIn(kRefusals), ::testing::Bool()),
                         refusalName);

// ---- printing ---------------------------------------------------------------------------------

// Print takes values of every kind (an R by its own printer), constants, and logical variables.
TEST(BuiltinPrint, PrintsEachArgumentInTurn) {
  // One module serves the three queries below. Its text stays the same between the calls, so run()
  // leaves m.zq untouched and only replaces the query.
  const std::string module =
      "LV = list I\n"
      "proc Pp(a:<I, r:<R, s:<S, l:<LV) iff Print(a, r, s, l, 3, 2.5, 'k', (1, 2, Nil) : LV)\n"
      "pred Pq(x::[1..2]) iff x = 2 & Print(x)\n"
      "proc Po(a:>I) iff b :. I & b := 4 & Print(b) & a = b\n";
  for (bool standalone : {false, true}) {
    // Each mode gets its own folder object, so the standalone pass writes the module and compiles
    // it for itself.
    zqtest::TempFolder dir("builtins");
    forms::Run r = forms::run(dir, module, "Pp(1, 1.5, 'x', (7, Nil))\n", standalone);
    // Print puts nothing between its arguments, so the pieces are joined directly and the text
    // sought is "11.5x7,Nil32.5k1,2,Nil".
    EXPECT_TRUE(r.has("1" "1.5" "x" + listText({7}) + "3" "2.5" "k" + listText({1, 2}))) << forms::show(r);
    r = forms::run(dir, module, "all x Pq(x)\n", standalone);
    // The equation x = 2 stands before Print(x), so x has its value when it is printed. The
    // printed 2 comes first and the solution's own line follows it.
    EXPECT_TRUE(r.has("2\nx = 2")) << forms::show(r);
    EXPECT_EQ(r.solutions(), 1) << forms::show(r);
    r = forms::run(dir, module, "Po(a)\n", standalone);
    // The printed value is that of the i/o variable b after its assignment, and a then receives
    // the same 4.
    EXPECT_TRUE(r.has("4\na = 4")) << forms::show(r);
  }
}

// ---- comparisons of constant strings ----------------------------------------------------------

// The analyser's warning that a comparison of two constants is always true or false, and the
// branch the program takes, agree with the order of the string family: bytewise, the bytes
// signed.
struct StringPair {
  const char* name;
  // Both texts are placed between single quotes in the generated module, so they must not contain
  // a quote themselves.
  std::string a, b;
};

// The names give the position of the operands, not which one is smaller. In PlainBeforeHighByte
// the first operand is the greater, 'a' being 97 and \xE9 being -23 as signed bytes; \x80 is -128
// and so comes before \xFF, which is -1.
const StringPair kPairs[] = {
    {"PlainBeforeHighByte", "a", "\xE9"},
    {"HighByteBeforePlain", "\xE9", "a"},
    {"HighBytesAmongThemselves", "\x80z", "\xFF"},
    {"DifferentLastByte", "abc", "abd"},
    {"Prefix", "ab", "abc"},
    {"Equal", "b\xE9", "b\xE9"},
};

void PrintTo(const StringPair& c, std::ostream* os) { *os << c.name; }

class StringComparison : public ::testing::TestWithParam<std::tuple<StringPair, bool>> {};

TEST_P(StringComparison, WarningAndBranchAgreeWithTheRunTimeOrder) {
  const StringPair& p = std::get<0>(GetParam());
  // ops, names and holds are parallel arrays: index i stands for the same operator in all three,
  // so a change of order has to be made in each.
  const char* ops[] = {"<", ">", "<=", ">=", "=", "<>"};
  const char* names[] = {"lt", "gt", "le", "ge", "eq", "ne"};
  int order = 0;  // signed bytes
  for (size_t i = 0;; i++) {
    // A string that has ended counts as byte 0 at that position. For "ab" and "abc" the third step
    // compares 0 with 99, which makes the first string the smaller.
    signed char x = i < p.a.size() ? (signed char)p.a[i] : 0, y = i < p.b.size() ? (signed char)p.b[i] : 0;
    if (x != y) {
      order = x < y ? -1 : 1;
      break;
    }
    // The bytes are equal here, so a zero means that both strings have ended together and order
    // stays 0.
    if (!x) break;
  }
  // The three-way order decides all six comparisons. For order = -1 these are true, false, true,
  // false, false, true.
  bool holds[] = {order < 0, order > 0, order <= 0, order >= 0, order == 0, order != 0};
  std::string body, query = "Cmp(", want;
  std::vector<std::string> warnings, values;
  for (int i = 0; i < 6; i++) {
    // Adds one parenthesised condition per operator, such as (if 'ab' < 'abc' then lt = 1 else lt
    // = 0 end). They are joined by &, so a single call evaluates all six and sets every output.
    body += std::string(i ? " &\n  " : "") + "(if '" + p.a + "' " + ops[i] + " '" + p.b + "' then " + names[i] +
            " = 1 else " + names[i] + " = 0 end)";
    query += std::string(i ? ", " : "") + names[i];
    warnings.push_back(holds[i] ? "true" : "false");
    values.push_back(std::string(names[i]) + " = " + (holds[i] ? "1" : "0"));
  }
  std::string module = "proc Cmp(lt:>I, gt:>I, le:>I, ge:>I, eq:>I, ne:>I) iff\n  " + body + "\n";
  zqtest::TempFolder dir("builtins");
  // The query's closing parenthesis is added only here, after the loop has listed the six outputs.
  forms::Run r = forms::run(dir, module, query + ")\n", std::get<1>(GetParam()));
  std::vector<std::string> said;
  // The expression needs a name of its own because the regex iterator keeps a pointer to it for as
  // long as the loop runs.
  std::regex re("expression is always (true|false)");
  for (std::sregex_iterator m(r.err.begin(), r.err.end(), re), end; m != end; ++m) said.push_back((*m)[1]);
  // Comparing whole vectors checks the number and the order of the warnings too: there must be
  // exactly six, in the order of the conditions in the module.
  EXPECT_EQ(said, warnings) << forms::show(r);
  // The query is a single call, so its values come without a banner and are read from the plain
  // lines, in the order of the arguments. Together with the warnings this shows that the analyser
  // and the running program agree.
  EXPECT_EQ(r.values(), values) << forms::show(r);
}

std::string pairName(const ::testing::TestParamInfo<std::tuple<StringPair, bool>>& info) {
  return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_Standalone" : "_InProcess");
}

// Six pairs in two modes give twelve tests, each covering all six operators.
INSTANTIATE_TEST_SUITE_P(Forms, StringComparison, ::testing::Combine(::testing::ValuesIn(kPairs), ::testing::Bool()),
                         pairName);

}  // namespace
