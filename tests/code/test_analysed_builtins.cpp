// Built-in routines of several argument types, analysed, generated, linked in memory against the
// real run-time library and run: lengths, joining, sorting and reversing, square roots, parity
// and duplication, in their statement and function forms; strings and lists joined by +; the
// file routines on a named file opened for each call.
#include "../vesk/vesk_test.h"
#include "analysed_test.h"
#include "../support/zqtest.h"

using namespace ct;

namespace {

class AnalysedBuiltins : public AnalysedUnitTest {};

const char kModule[] =
    "Nums = list I\n"
    "Three :< Nums = 5, 3, 9, Nil\n"
    "proc LenS(s:<S, n:>I) iff Len(s, n)\n"
    "proc LenConst(x:<I, n:>I) iff n = Len('abcd') * 10 + Len(Three) + x\n"
    "proc Join(a:<S, b:<S, n:>I) iff j = Append(a, b) & Len(j, k) & if j = 'abcd' then n = k else n = 0 end\n"
    "proc Orders(x:<I, n:>I) iff RtlSortAscending(Three, s) & d = RtlSortDescending(Three) & RtlReverse(Three, r) &\n"
    "  u = Append(s, r) & n = s.h * 1000 + d.h * 100 + r.h * 10 + Len(u) + x\n"
    "proc Root(x:<I, r:>I) iff _Sqrt(x, r)\n"
    "proc RootR(x:<I, r:>I) iff y = _Sqrt(x * 1.0) & if y * y > x - 0.001 & y * y < x + 0.001 then r = 1 else r = 0 end\n"
    "proc Parity(x:<I, r:>I) iff if _IsEven(x) then r = 2 elsif _IsOdd(x) then r = 1 else r = 0 end\n"
    "proc BigParity(x:<I, r:>I) iff y = x + 0x10000000000000000 & if _IsOdd(y) then r = 1 else r = 2 end\n"
    "proc Copies(n:<I, r:>I) iff a = Dupl(n, 7) & Len(a, k) & r = k * 100 + a(0)\n"
    "proc CopiesR(n:<I, r:>I) iff Dupl(n, 2.5, a) & r = Len(a)\n"
    // Concatenation with +: strings and lists.
    "proc Plus(a:<S, b:<S, n:>I) iff j = a + b + '!' & if j = 'abcd!' then n = Len(j) else n = 0 end\n"
    "proc PlusList(x:<I, n:>I) iff u = Three + Three & n = Len(u) * 10 + u.t.t.t.h + x\n"
    "proc Where(x:<I, a:>I) iff a = _addressof(LenS) + x\n"
    "Four = [0..3] -> I\n"
    "Digits :< Four = [4, 3, 2, 1]\n"
    "proc LenFixed(x:<I, n:>I) iff a = Digits & n = Len(a) * 10 + a(x)\n"
    // Parts of i/o values replaced in place.
    "Pair = (a : I, b : I)\n"
    "proc SetField(x:<I, r:>I) iff p :. Pair & p := 1, 2 & p.b := x & r = p.a * 100 + p.b\n";

TEST_F(AnalysedBuiltins, StatementAndFunctionFormsRun) {
  build(kModule);
  static const char abcd[] = "abcd", ab[] = "ab", cd[] = "cd", empty[] = "";
  struct Case {
    const char* name;
    DWORD arg1;
    DWORD arg2;  // 0xFFFFFFFF: a routine of one input
    bool succeeds;
    DWORD expected;
  } cases[] = {
      {"LenS", W(abcd), 0xFFFFFFFF, true, 4},
      {"LenS", W(empty), 0xFFFFFFFF, true, 0},
      {"LenConst", 1, 0xFFFFFFFF, true, 44},
      {"Join", W(ab), W(cd), true, 4},
      {"Join", W(cd), W(ab), true, 0},
      {"Orders", 0, 0xFFFFFFFF, true, 3996},  // ascending head 3, descending 9, reversed 9, 6 cells
      {"Root", 16, 0xFFFFFFFF, true, 4},
      {"Root", 17, 0xFFFFFFFF, true, 4},
      {"Root", 0, 0xFFFFFFFF, true, 0},
      {"Root", (DWORD)-1, 0xFFFFFFFF, false, 0},  // no root: the statement fails
      {"RootR", 2, 0xFFFFFFFF, true, 1},
      {"RootR", (DWORD)-4, 0xFFFFFFFF, false, 0},
      {"Parity", 6, 0xFFFFFFFF, true, 2},
      {"Parity", (DWORD)-3, 0xFFFFFFFF, true, 1},
      {"BigParity", 3, 0xFFFFFFFF, true, 1},
      {"BigParity", 4, 0xFFFFFFFF, true, 2},
      {"Copies", 3, 0xFFFFFFFF, true, 307},
      {"Copies", 0, 0xFFFFFFFF, false, 0},  // a(0) of an empty array fails
      {"Copies", (DWORD)-1, 0xFFFFFFFF, false, 0},
      {"CopiesR", 5, 0xFFFFFFFF, true, 5},
      {"Plus", W(ab), W(cd), true, 5},
      {"Plus", W(cd), W(ab), true, 0},
      {"PlusList", 0, 0xFFFFFFFF, true, 65},
      {"SetField", 7, 0xFFFFFFFF, true, 107},
      {"LenFixed", 1, 0xFFFFFFFF, true, 43},
  };
  for (const Case& c : cases) {
    DWORD r = 0xDEAD;
    std::vector<DWORD> args{c.arg1};
    if (c.arg2 != 0xFFFFFFFF) args.push_back(c.arg2);
    args.push_back(W(&r));
    Outcome o = run(entry(c.name), args, {&r});
    ASSERT_EQ(o.exception, 0u) << c.name << " " << (LONG)c.arg1 << std::hex << " " << o.exception;
    ASSERT_EQ(o.results.size(), 1u) << c.name;
    EXPECT_EQ(o.results[0], c.succeeds ? 1u : 0u) << c.name << " " << (LONG)c.arg1;
    if (c.succeeds && o.results[0]) {
      EXPECT_EQ(o.seen[0][0], c.expected) << c.name << " " << (LONG)c.arg1;
    }
  }
  // _addressof of a routine is its entry.
  DWORD a = 0;
  Outcome o = run(entry("Where"), {0, W(&a)}, {&a});
  ASSERT_EQ(o.exception, 0u);
  ASSERT_EQ(o.seen.size(), 1u);
  EXPECT_EQ(o.seen[0][0], W(entry("LenS")));
}

// Records written to a file by one subr call and read back by another: each call opens the
// named file and closes it after the call.
TEST_F(AnalysedBuiltins, FileRoutinesOnANamedFile) {
  zqtest::TempFolder dir("vesk_files");
  std::string path = dir / "rows.db";
  std::string module =
      "Rec = (a : I, b : I)\n"
      "Rows = file Rec\n"
      "subr Fill(f:.Rows, n:<I) iff DbPut(f, n, n * 2) & DbPut(f, n + 1, 0)\n"
      "subr Sum(f:.Rows, s:>I) iff DbRewind(f) & DbGet(f, a, b) & DbGet(f, c, d) & s = a * 1000 + b * 100 + c * 10 + d\n"
      "subr Count(f:.Rows, k:>I) iff DbRewind(f) & DbSkip(f, 1) & DbGet(f, a, b) & DbRewind(f) & DbGet(f, p) &\n"
      "  k = a + b + p.b * 1000\n"
      "subr Run(n:<I, s:>I) iff Fill('" + path + "' : Rows, n) & Sum('" + path + "' : Rows, t) &\n"
      "  Count('" + path + "' : Rows, k) & s = t * 10 + k\n";
  build(module);
  DWORD s = 0;
  Outcome o = run(entry("Run"), {3, W(&s)}, {&s});
  ASSERT_EQ(o.exception, 0u) << std::hex << o.exception;
  ASSERT_EQ(o.results.size(), 1u);
  ASSERT_EQ(o.results[0], 1u);
  // Records (3, 6) and (4, 0): t = 3640; k = 4 + 0 + 6000 (the first record read whole).
  EXPECT_EQ(o.seen[0][0], 3640u * 10 + 6004);
}

// DbFlush in compiled code: the records put before and after it are there, through the index too.
TEST_F(AnalysedBuiltins, DbFlushBetweenPuts) {
  zqtest::TempFolder dir("vesk_files");
  std::string path = dir / "keyed.db";
  std::string module =
      "Rec = (a : I, b : I)\n"
      "Keyed = file Rec[a]\n"
      "subr Fill(f:.Keyed, n:<I) iff DbPut(f, n, 1) & DbFlush(f) & DbPut(f, n - 1, 2) & DbFlush(f)\n"
      "subr Sum(f:.Keyed, s:>I) iff DbSeekFirst(f) & DbGet(f, a, b) & DbSeekNext(f) & DbGet(f, c, d) &\n"
      "  s = a * 1000 + b * 100 + c * 10 + d\n"
      "subr Run(n:<I, s:>I) iff Fill('" + path + "' : Keyed, n) & Sum('" + path + "' : Keyed, s)\n";
  build(module);
  DWORD s = 0;
  Outcome o = run(entry("Run"), {5, W(&s)}, {&s});
  ASSERT_EQ(o.exception, 0u) << std::hex << o.exception;
  ASSERT_EQ(o.results.size(), 1u);
  ASSERT_EQ(o.results[0], 1u);
  EXPECT_EQ(o.seen[0][0], 4u * 1000 + 2 * 100 + 5 * 10 + 1);  // (4, 2) then (5, 1) by the index
}

// A call that fails after its named file was opened still closes it: what it wrote is there
// for the next call, and the file can be opened again.
TEST_F(AnalysedBuiltins, AFailedCallClosesItsNamedFile) {
  zqtest::TempFolder dir("vesk_files");
  std::string path = dir / "rows.db";
  std::string module =
      "Rec = (a : I, b : I)\n"
      "Rows = file Rec\n"
      "subr Put(f:.Rows, n:<I) iff DbPut(f, n, n * 3) & n > 5\n"
      "subr Get(f:.Rows, s:>I) iff DbRewind(f) & DbGet(f, a, b) & s = a * 10 + b\n"
      "subr Write(n:<I) iff Put('" + path + "' : Rows, n)\n"
      "subr Read(s:>I) iff Get('" + path + "' : Rows, s)\n";
  build(module);
  Outcome o = run(entry("Write"), {2});
  ASSERT_EQ(o.exception, 0u) << std::hex << o.exception;
  ASSERT_EQ(o.results.size(), 1u);
  EXPECT_EQ(o.results[0], 0u);  // 2 > 5 fails after the record was put
  DWORD s = 0;
  o = run(entry("Read"), {W(&s)}, {&s});
  ASSERT_EQ(o.exception, 0u) << std::hex << o.exception;
  ASSERT_EQ(o.results.size(), 1u);
  ASSERT_EQ(o.results[0], 1u);
  EXPECT_EQ(o.seen[0][0], 26u);
}

}  // namespace
