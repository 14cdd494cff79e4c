// Routine bodies from source text: the diagnostics of statements, terms, calls, cases and
// conversions as Build-pane lines, and the shape of routine frames and queries.
#include <gtest/gtest.h>

#include <algorithm>

#include "vesk_test.h"

namespace {

struct Snippet {
  const char* text;
  const char* expected;  // the Build pane after the compile
};

// Each snippet is one module; the pane shows what the analyser printed (codes in hexadecimal).
const Snippet kSnippets[] = {
    {"proc Tst(x:<I, y:>I) iff y = x / 0",
     "\nm.zq:1:32: error 01C7: divide by zero"},
    {"proc Tst(y:>I) iff y = 2147483647 + 1",
     "\nm.zq:1:35: error 01B4: numerical value exceeds I (32 bit) range"},
    {"proc Tst(y:>I) iff y = -2147483647 - 1 - 1",
     "\nm.zq:1:40: error 01B4: numerical value exceeds I (32 bit) range"},
    {"proc Tst(y:>I) iff y = (0 - 2147483647 - 1) / (0 - 1)",
     "\nm.zq:1:45: error 01B4: numerical value exceeds I (32 bit) range"},
    {"proc Tst(y:>I) iff y = (0 - 2147483647 - 1) mod (0 - 1)",
     "\nm.zq:1:45: error 01B4: numerical value exceeds I (32 bit) range"},
    {"proc Tst(y:>I) iff y = 0 / 0",
     "\nm.zq:1:26: error 01C7: divide by zero"},
    {"proc Tst(y:>I) iff if 1 < 2 then y = 1 else y = 2 end",
     "\nm.zq:1:25: warning 022E: expression is always true"},
    {"proc Tst(y:>I) iff if 2 < 1 then y = 1 else y = 2 end",
     "\nm.zq:1:25: warning 0230: expression is always false"},
    {"proc Tst(y:>I) iff y = 1 & Undefined(y)",
     "\nm.zq:1:28: error 019F: unknown identifier \"Undefined\""},
    // The name stands for a routine after its error: later calls, with other arguments, say nothing.
    {"proc Tst(y:>I) iff y = 1 & Undefined(y) & Undefined(y, 2) & Undefined()",
     "\nm.zq:1:28: error 019F: unknown identifier \"Undefined\""},
    {"pred Qq(y:>I) iff y = 1\nproc Tst(y:>I) iff Qq(y)",
     "\nm.zq:2:20: error 01B8: a \"pred\" can only be called from a \"pred\""},
    {"subr Sb(y:>I) iff y = 1\nproc Tst(y:>I) iff Sb(y)",
     "\nm.zq:2:20: error 01B9: a \"subr\" can only be called from a \"subr\""},
    {"proc Rr(a:<I) iff a > 0\nproc Tst(y:>I) iff Rr(1, 2) & y = 1",
     "\nm.zq:2:24: error 019C: type (or number of arguments) mismatch"},
    {"proc Rr() iff true\nproc Tst(y:>I) iff Rr(1) & y = 1",
     "\nm.zq:2:23: error 019A: too many arguments"},
    {"proc Rr(a:>I, b:>I) iff a = 1 & b = 2\nproc Tst(y:>I) iff Rr(x, x) & y = x",
     "\nm.zq:2:23: error 01C9: aliasing, currently not supported"},
    {"proc Tst(a:<I, y:>I) iff y = 1",
     "\nm.zq:1:10: warning 022D: unused argument \"a\""},
    {"proc Tst(y:>I) iff true",
     "\nm.zq:1:10: error 01A7: no assignement for output variable \"y\""},
    {"pred Tst(x::I) iff if x = 1 then true end",
     "\nm.zq:1:23: error 01CA: logical variables not allowed within \"if\" statement"},
    {"proc Tst(y:>I) iff x :: I & y = 1",
     "\nm.zq:1:22: error 01CA: illegal use of logical variables (allowed in \"pred\" only)"},
    // A logical variable declared at its first occurrence where none may be is fatal, with its reason.
    {"pred Qq(a::I) iff a = 1\nproc Tst(y:>I) iff Qq(z) & y = 1",
     "\nm.zq:2:20: error 01B8: a \"pred\" can only be called from a \"pred\""
     "\nm.zq:2:23: error 01CA: illegal use of logical variables (allowed in \"pred\" only)\n\nFatal error, compilation aborted.\n"},
    {"pred Tst(x::[1..2], y:>I) iff if _AllDifferent(x, z) then y = 1 else y = 2 end",
     "\nm.zq:1:48: error 01CA: logical variables not allowed within \"if\" statement"
     "\nm.zq:1:51: error 01CA: logical variables not allowed within \"if\" statement\n\nFatal error, compilation aborted.\n"},
    {"proc Tst(y:>I) iff y = 1 & Name",
     "\nm.zq:1:28: error 01B5: Arguments (formula) expected"},
    {"proc Tst(y:>I) iff y = 1 & _AllDifferent(y, 3)",
     "\nm.zq:1:42: error 01DC: logical variable expected in \"_AllDifferent\" \nm.zq:1:45: error 01DC: logical variable expected in \"_AllDifferent\" "},
    {"pred Tst(a::I, b::I) iff _AllDifferent(a, b, a)",
     "\nm.zq:1:46: warning 0232: identical elements detected in \"_AllDifferent\" (arguments 1, 3)"},
    {"Small = [1..3]\nproc Tst(d:<Small, y:>I) iff case d of 1 => y = 1; 2 => y = 2 end",
     "\nm.zq:2:30: error 01BF: Not all case values are specified"},
    {"Small = [1..3]\nproc Tst(d:<Small, y:>I) iff case d of 1 => y = 1; 2 => y = 2; 3 => y = 3; else y = 4 end",
     "\nm.zq:2:76: warning 022A: \"else\" statement never reached"},
    {"Small = [1..3]\nproc Tst(d:<Small, y:>I) iff case d of 1 => y = 1; 5 => y = 2; else y = 0 end",
     "\nm.zq:2:52: error 01B4: Case out of range"},
    {"Small = [1..3]\nproc Tst(d:<Small, y:>I) iff case d of 1 => y = 1; 1 => y = 2; else y = 0 end",
     "\nm.zq:2:52: error 01BE: Case already defined"},
    {"proc Tst(d:<I, y:>I) iff case d of 1 => y = 1; 1 => y = 2; else y = 0 end",
     "\nm.zq:1:48: error 01D1: case alternative already exists"},
    {"proc Tst(s:<S, y:>I) iff case s of 'a' => y = 1; 'b' => y = 2 end",
     "\nm.zq:1:26: error 01BF: \"else\" missing"},
    {"Digit = [0..9]\nproc Tst(y:>Digit) iff y = 12",
     "\nm.zq:2:28: error 01B4: Index or value out of range"},
    {"proc Tst(y:>I) iff y = 7 mod 3 & y = 0 - 7 mod 3",
     ""},
    {"proc Tst(y:>I) iff z = 2 & y = z\nproc Two(y:>I) iff Tst(y) & 1 = 1",
     "\nm.zq:2:33: warning 022E: expression is always true"},
    {"proc Tst(y:>I) iff y = 1 & y := 2",
     "\nm.zq:1:28: error 01B2: input/output variable expected"},
    {"proc Tst(y:>I) iff v := 1 & v := v + 1 & y = v",
     ""},
    {"proc Tst(y:>I) iff y = 1 | y = 2",
     "\nm.zq:1:20: error 01A9: assignment to a non-local variable.\nm.zq:1:28: error 01A9: assignment to a non-local variable."},
    {"proc Tst(c:<I, y:>I) iff (c = 0 & y = 1) | y = 2",
     "\nm.zq:1:35: error 01A9: assignment to a non-local variable.\nm.zq:1:44: error 01A9: assignment to a non-local variable."},
    {"Digit = [0..9]\nBig = [20..30]\nproc Tst(b:<Big, y:>Digit) iff y = b",
     "\nm.zq:3:36: error 01B4: expression always false (exclusive ranges)"},
    {"proc Tst(y:>I) iff y = 2.5",
     "\nm.zq:1:24: error 01B0: conversion R->I not possible"},
    // An R constant into L: whole values convert, a fraction is refused as for I.
    {"proc Tst(y:>L) iff y = 1.0e20",
     ""},
    {"proc Tst(y:>L) iff y = 2.5",
     "\nm.zq:1:24: error 01B0: conversion R->L not possible"},
    {"proc Tst(y:>I) iff y = 3000000000.0",
     "\nm.zq:1:24: error 01B4: numerical value exceeds i32 range"},
    {"proc Tst(r:<R, y:>I) iff y = r",
     "\nm.zq:1:30: warning 0229: operation may result in loss of precision"},
    // L into I and L32: constants are checked here, values converted at run time with a warning.
    {"proc Tst(y:>I) iff y = 5000000000",
     "\nm.zq:1:24: error 01B4: numerical value exceeds I (32 bit) range"},
    {"proc Tst(y:>L32) iff y = 0 - 5000000000",
     "\nm.zq:1:28: error 01B4: numerical value exceeds L32 range"},
    {"proc Tst(y:>I) iff y = 0x7FFFFFFF + 0x100000000 - 0x100000000",
     ""},
    {"proc Tst(x:<L, y:>I) iff y = x",
     "\nm.zq:1:30: warning 0229: operation may result in loss of precision"},
    {"proc Tst(x:<L, y:>L32) iff y = x",
     "\nm.zq:1:32: warning 0229: operation may result in loss of precision"},
    {"pred Tst(y:>I) iff v :: L[0..9] & v = 3 & y = v",
     "\nm.zq:1:47: warning 0229: operation may result in loss of precision"},
    {"proc Rr(a:<I, y:>I) iff y = a\nproc Tst(x:<L, y:>I) iff Rr(x, y)",
     "\nm.zq:2:29: warning 0229: operation may result in loss of precision"},
    {"proc Rr(l:>L) iff l = 5\nproc Tst(y:>I) iff Rr(y)",
     "\nm.zq:2:23: warning 0229: operation may result in loss of precision"},
    {"proc Rr(y:>I) iff y = 5\nproc Tst(l:>L) iff Rr(l)",
     ""},
    {"proc Tst(x:<I, l:>L) iff l = x",
     ""},
    {"proc Tst(y:>R) iff y = 2.5 mod 1.0",
     "\nm.zq:1:28: error 01A5: \"mod\" operation not supported"},
    {"pred Tst(y:>I) iff y = 1 | y = 1",
     "\nm.zq:1:30: warning 0226: identical alternative(s) in OR"},
    {"proc Tst(y:>I) iff all x in l x = 1 end & y = 1",
     ""},
    {"pred Tst(y:>I) iff y = 1 & one x x = 1 end",
     "\nm.zq:1:28: error 01BA: \"min\", \"max\", \"all\", \"one\" constructs cannot be used in \"pred\""},
    // Enumerations: counted on with a number (+, -) and compared; nothing else.
    {"Colour = Red | Green | Blue\nproc Tst(y:>Colour) iff y = Red * Green",
     "\nm.zq:2:33: error 01A4: enumerated type: type mismatch"},
    {"Colour = Red | Green | Blue\nproc Tst(y:>Colour) iff y = Red * 2",
     "\nm.zq:2:33: error 01A4: enumerated type: unsupported arithmetic operation"},
    {"Colour = Red | Green | Blue\nproc Tst(c:<Colour, y:>Colour) iff y = c - Red",
     "\nm.zq:2:42: error 01A4: enumerated type: type mismatch"},
    {"Colour = Red | Green | Blue\nSize = Small | Large\nproc Tst(c:<Colour, s:<Size) iff c < s",
     "\nm.zq:3:36: error 01A4: enumerated type: type mismatch"},
    {"Colour = Red | Green | Blue\nSize = Small | Large\npred Tst(c::Colour, s::Size) iff c < s",
     "\nm.zq:3:36: error 01A4: enumerated type: type mismatch"},
    {"Colour = Red | Green | Blue\nWarm = Colour[Red..Green]\n"
     "proc Tst(c:<Colour, w:<Warm, y:>Colour) iff c < w & c <> 1 & y = 1 + c - 1",
     ""},
    // Diagnostics with their own texts.
    {"proc Pp(a:<I) iff a > 0\nproc Tst(y:>I) iff y = Pp(1)",
     "\nm.zq:2:24: error 01A3: \"Pp\" is not a function"},
    {"Pt = (x : I, y : I)\nOrigin :< Pt = 1, 2\nproc Tst(y:>I) iff y = Origin(1)",
     "\nm.zq:3:24: error 01A3: \"Origin\" is not a function"},
    // A file routine reads or moves a file of the enclosing scope inside a condition: every
    // file routine call is a test, and reading to the end is done so.
    {"Rows = file (a : I, b : I)\nsubr Tst(f:.Rows, y:>I) iff if DbEof(f) then y = 1 else y = 0 end", ""},
    {"Rows = file (a : I, b : I)\nsubr Tst(f:.Rows, y:>I) iff if DbGet(f, a, b) then y = a else y = 0 end", ""},
    {"Rows = file (a : I, b : I)\nsubr Rd(f:.Rows, a:>I) iff DbGet(f, a, b)\n"
     "subr Tst(f:.Rows, y:>I) iff if Rd(f, a) then y = a else y = 0 end", ""},
    // A file variable assigned inside a condition.
    {"Rows = file (a : I, b : I)\nsubr Tst(f:.Rows, y:>I) iff g := f & (if g := f then y = 1 else y = 0 end)",
     "\nm.zq:2:42: error 01D5: potential side-effect: file variable not allowed within \"if\" statement."},
    // An i/o variable read before its first assignment.
    {"proc Tst(y:>I) iff v :. I & y = v",
     "\nm.zq:1:33: error 01AA: input/output variable has not been initialized"},
    {"proc Tst(y:>I) iff v :. I & v := v + 1 & y = v",
     "\nm.zq:1:34: error 01AA: attempt to initialize a variable with an uninitialized variable"},
    {"proc Tst(y:>I) iff v := v + 1 & y = v",
     "\nm.zq:1:25: error 01AA: attempt to initialize a variable with an uninitialized variable"},
    {"proc Tst(y:>I) iff v :. I & y = v + 1 & v := 1",
     "\nm.zq:1:33: error 01AA: input/output variable has not been initialized"},
    {"proc Tst(a:<I, y:>I) iff v :. I & a = v & y = v", ""},
    // Assignments inside a condition or a collector body, by := and by the callee of a call.
    {"proc Tst(y:>I) iff z := 0 & (if z := 5 then y = 1 else y = 2 end)",
     "\nm.zq:1:33: error 01A9: assignment to a non-local variable."},
    {"proc Tst(y:>I) iff z := 0 & (if ~ (z := 5) then y = 1 else y = 2 end)",
     "\nm.zq:1:36: error 01A9: assignment to a non-local variable."},
    {"proc Tst(y:>I) iff z := 0 & all x in l x :< [1..3] & z := z + x end & y = z",
     "\nm.zq:1:54: error 01A8: assignment outside of \"all\" statement"},
    {"proc Tst(y:>I) iff z := 0 & (if w := 5 & w > z then y = w else y = 2 end)", ""},
    {"proc Qq(x:.I) iff x := x + 1\nproc Tst(y:>I) iff z := 0 & (if Qq(z) then y = z else y = 0 end)",
     "\nm.zq:2:36: error 01A9: assignment to a non-local variable."},
    {"proc Qq(x:>I) iff x = 1\nproc Tst(y:>I) iff if Qq(y) then true else y = 0 end",
     "\nm.zq:2:26: error 01A9: assignment to a non-local variable."},
    {"proc Qq(x:>I) iff x = 1\nproc Tst(y:>I) iff all x in l x :< [1..3] & Qq(y) end",
     "\nm.zq:2:48: error 01A8: assignment outside of \"all\" statement"},
    {"proc Tst(r:>list I) iff if all x in r x :< [1..3] end then true else r = Nil end",
     "\nm.zq:1:37: error 01A9: assignment to a non-local variable."},
    {"Limit :< I = x + 1\nproc Tst(y:>I) iff y = Limit",
     "\nm.zq:1:14: error 01D9: constant term expression expected"},
    {"proc Tst(l:<list I, y:>list I) iff y = RtlSortAscending()",
     "\nm.zq:1:10: warning 022D: unused argument \"l\"\nm.zq:1:40: error 0199: missing arguments for \"SortAscending/SortDescending\" "},
    {"proc Tst(l:<list I) iff RtlSortDescending(l)",
     "\nm.zq:1:25: error 0199: missing arguments for \"SortAscending/SortDescending\" "},
};

TEST(RoutineDiagnostics, EverySnippetPrintsItsLines) {
  vant::Compile compile;
  for (const Snippet& s : kSnippets) {
    vant::Unit u = compile.module(s.text);
    EXPECT_EQ(u.messages, s.expected) << s.text;
  }
}

const VeskCtree* firstOfScope(const vant::Routine& r) {
  for (const VeskCtree* s = r.statements; s; s = vant::next(s))
    if (s->kind == VeskCtStmtScope) return ((const VeskCtScope*)s)->list;
  return nullptr;
}

const VeskCtree* lastStatement(const vant::Routine& r) {
  const VeskCtree* s = r.statements;
  while (s && vant::next(s)) s = vant::next(s);
  return s;
}

TEST(RoutineFrames, HeapMarkOnlyWhenNoHeapValueLeaves) {
  vant::Compile compile;
  vant::Unit u = compile.module(
      "Pairs = rel (a : I, b : I)\n"
      "proc OutI(y:>I) iff y = 1\n"
      "proc OutS(s:>S) iff s = 'x'\n"
      "proc OutL(l:>L) iff l = 5\n"
      "proc OutRel(r:>Pairs, y:>I) iff y = 1 & OutRel(r, y)\n");
  ASSERT_EQ(u.messages, "");
  struct Case {
    const char* name;
    bool mark;
  } cases[] = {{"OutI", true}, {"OutS", false}, {"OutL", false}, {"OutRel", false}};
  for (const Case& c : cases) {
    const vant::Routine* r = u.find(c.name);
    ASSERT_TRUE(r) << c.name;
    const VeskCtReturn* ret = (const VeskCtReturn*)lastStatement(*r);
    ASSERT_EQ(ret->h.kind, VeskCtStmtReturn) << c.name;
    EXPECT_EQ(ret->heapMark != nullptr, c.mark) << c.name;
    // The prologue: the mark's assignment from MNEXT, then labels 1 and 2.
    const VeskCtree* s = firstOfScope(*r);
    ASSERT_TRUE(s);
    if (c.mark) {
      ASSERT_EQ(s->kind, VeskCtStmtAssign) << c.name;
      EXPECT_TRUE(vant::callOrdinals(s).empty());
      const VeskCtree* src = ((const VeskCtAssign*)s)->source;
      ASSERT_EQ(src->kind, VeskCtIntLoad);
      const VeskCtData* d = (const VeskCtData*)(ULONG_PTR)src->link;
      EXPECT_EQ(d->h.kind, VeskCtDataKind);
      EXPECT_EQ(d->ordinal, RtlOrd_MNEXT);
      s = vant::next(s);
    }
    ASSERT_EQ(s->kind, VeskCtStmtLabel) << c.name;
    EXPECT_EQ(((const VeskCtLabel*)s)->label, 1);
    s = vant::next(s);
    ASSERT_EQ(s->kind, VeskCtStmtLabel);
    EXPECT_EQ(((const VeskCtLabel*)s)->label, 2);
  }
}

// The code generator takes the relocation records of a routine's case tables from the heap once
// the analysis is done, and cannot have the unit compiled again: whatever the heap's first size,
// a routine whose analysis succeeded leaves room for them.
TEST(RoutineFrames, AnalysedTablesLeaveRoomForTheirRelocations) {
  // A dense table of 10 entries, a sparse one of 3 rows over I and one of 2 rows over S (a row
  // over a key kept in the data image takes two records).
  const char* text =
      "proc Pk(n :< I, s :< S, r :> I) iff case n : [0..9] of 0 | 1 => t = 1; else t = 2 end & "
      "(case n of 1 => u = 10; 2 | 3 => u = 20; else u = 30 end) & "
      "(case s of 'a' => r = t + u; 'b' => r = t; else r = u end)\n";
  const int records = 10 + 3 + 2 * 2;
  for (DWORD size = 256; size < 2048; size += 8) {
    VeskTerminateHeap();
    veskSetTableSizes(size, 0);
    vant::Compile compile;
    vant::Unit u = compile.module(text);
    ASSERT_EQ(u.messages, "") << size;
    ASSERT_TRUE(u.find("Pk") && u.find("Pk")->result) << size;
    for (int i = 0; i < records; i++) ASSERT_NE(VeskNewReloc(), nullptr) << size << " record " << i;
  }
  VeskTerminateHeap();
  veskSetTableSizes(0, 0);
}

TEST(RoutineFrames, CompactionOfStringOutputsWithOptionBit3) {
  vant::Compile compile;
  compile.veskflags = VeskOptHeapRecalc;
  vant::Unit u = compile.module("proc OutS(s:>S) iff s = 'x'\nproc OutList(l:>list I) iff l = Nil\n");
  ASSERT_EQ(u.messages, "");
  const vant::Routine* r = u.find("OutS");
  std::vector<const VeskCtCall*> calls;
  vant::collectCalls(r->statements, calls);
  ASSERT_FALSE(calls.empty());
  const VeskCtCall* recalc = calls.back();
  EXPECT_EQ(recalc->ordinal, RtlOrd_HeapRecalcSimple);
  EXPECT_EQ(recalc->h.attr, 5);
  EXPECT_EQ(recalc->adjust, 20);
  EXPECT_EQ(((const VeskCtReturn*)lastStatement(*r))->heapMark, nullptr);
  // A list output without option bit 4: no compaction call, and the heap is kept.
  r = u.find("OutList");
  EXPECT_EQ(vant::callOrdinals(r->statements), std::vector<LONG>{});
  EXPECT_EQ(((const VeskCtReturn*)lastStatement(*r))->heapMark, nullptr);
}

TEST(RoutineFrames, ParameterAndFrameBytesLabelsAndVariables) {
  vant::Compile compile;
  vant::Unit u = compile.module(
      "proc Mix(a:<I, r:<R, y:>I) iff y = a & t = r & t > 0.5\n"
      "pred Logic(x::I, y:>I) iff y = 2 & x <> y\n");
  ASSERT_EQ(u.messages, "");
  const vant::Routine* mix = u.find("Mix");
  EXPECT_EQ(mix->paramBytes, 16u);  // 4 + 8 (R by value) + 4 (the output's address)
  // The heap mark (4) and t (8).
  EXPECT_EQ(mix->frameBytes, 12u);
  EXPECT_EQ(mix->routineFlags, 0x81u);  // a public proc: entered from outside through its entry
  EXPECT_GE(mix->labelCount, 3u);  // 0 to 2 are the proc's own
  std::vector<std::pair<std::string, DWORD>> vars;
  for (VeskParamInfo* p = mix->params; p; p = p->next) vars.push_back({p->name, p->mode});
  std::vector<std::pair<std::string, DWORD>> expected = {{"t", 52}, {"a", 51}, {"r", 51}, {"y", 52}};
  EXPECT_EQ(vars, expected);
  const vant::Routine* logic = u.find("Logic");
  EXPECT_EQ(logic->paramBytes, 8u);
  EXPECT_EQ(logic->routineFlags, 0u);
  EXPECT_EQ(logic->callFlags & 1, 1u);
  // x <> y with y a value: hnelabs (x, y).
  EXPECT_EQ(vant::callOrdinals(logic->statements), std::vector<LONG>({RtlOrd_htrailio, RtlOrd_hnelabs}));
}

TEST(RoutineCalls, ExternalConventionDecidesWhoPops) {
  vant::Compile compile;
  vant::Unit u = compile.module(
      "local subr C(a:<I, b:<R) iff external _cdecl 'x.dll':'c'\n"
      "local subr D(a:<I, b:<R) iff external _stdcall 'x.dll':'d'\n"
      "subr Both(y:>I) iff C(1, 2.0) & D(1, 2.0) & y = 1\n");
  ASSERT_EQ(u.messages, "");
  std::vector<const VeskCtCall*> calls;
  vant::collectCalls(u.find("Both")->statements, calls);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0]->form, 1);
  EXPECT_EQ(calls[0]->adjust, 12);  // the caller pops 4 + 8 bytes
  EXPECT_EQ(calls[1]->form, 1);
  EXPECT_EQ(calls[1]->adjust, 0);
}

// Public procs and subrs begin with the entry that keeps a C caller's registers (flag 0x80), and
// compiled calls of them go past it; local ones, preds and outside routines have none.
TEST(RoutineCalls, CallsOfPublicProcsGoPastTheirOutsideEntry) {
  vant::Compile compile;
  vant::Unit u = compile.module(
      "proc Pa(y:>I) iff y = 1\nsubr Sa(y:>I) iff y = 2\nlocal proc La(y:>I) iff y = 3\npred Qa(y:>I) iff y = 4\n"
      "local subr X(a:<I) iff external _stdcall 'x.dll':'x'\n"
      "subr All(y:>I) iff Pa(a) & Sa(b) & La(c) & X(1) & y = a + b + c\n"
      "pred Both(y:>I) iff Qa(y) & Pa(z) & z > 0\n");
  ASSERT_EQ(u.messages, "");
  struct Flag {
    const char* name;
    DWORD entry;
  } flags[] = {{"Pa", 0x80}, {"Sa", 0x80}, {"La", 0}, {"Qa", 0}, {"All", 0x80}, {"Both", 0}};
  for (const Flag& f : flags) EXPECT_EQ(u.find(f.name)->routineFlags & 0x80, f.entry) << f.name;
  std::vector<const VeskCtCall*> calls;
  vant::collectCalls(u.find("All")->statements, calls);
  std::vector<int> forms;
  for (const VeskCtCall* c : calls)
    if (c->module == 1) forms.push_back(c->form);
  EXPECT_EQ(forms, std::vector<int>({VeskCallPastEntry, VeskCallPastEntry, VeskCallDirect, VeskCallImport}));
  calls.clear();
  vant::collectCalls(u.find("Both")->statements, calls);
  forms.clear();
  for (const VeskCtCall* c : calls)
    if (c->module == 1) forms.push_back(c->form);
  EXPECT_EQ(forms, std::vector<int>({VeskCallDirect, VeskCallPastEntry}));
}

TEST(RoutineCalls, TwoAlternativesOfAPredUseTheChoiceTable) {
  vant::Compile compile;
  vant::Unit u = compile.module("pred One(x:>I) iff x = 1\npred Two(x:>I) iff One(x) | x = 2\n");
  ASSERT_EQ(u.messages, "");
  const VeskCtree* s = firstOfScope(*u.find("Two"));
  // A position, Setchoice (1, k), then one table of two entries over k: no test of k that
  // would send the first alternative's failure into the second.
  while (s && s->kind == VeskCtStmtPosition) s = vant::next(s);
  ASSERT_TRUE(s && s->kind == VeskCtStmtCall);
  const VeskCtCall* set = (const VeskCtCall*)s;
  EXPECT_EQ(set->ordinal, RtlOrd_Setchoice);
  EXPECT_EQ(set->args[0]->kind, VeskCtIntConst);
  EXPECT_EQ(set->args[0]->link, 1u);
  s = vant::next(s);
  ASSERT_EQ(s->kind, VeskCtStmtScope);
  const VeskCtTable* t = (const VeskCtTable*)((const VeskCtScope*)s)->list;
  ASSERT_EQ(t->h.kind, VeskCtStmtTable);
  ASSERT_EQ(t->h.attr, 2);
  // Entry 1 holds the first alternative (the pred call), entry 0 the second.
  std::vector<const VeskCtCall*> first;
  vant::collectCalls(t->arms[1], first);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0]->module, 1);
}

TEST(RoutineQueries, APlainQueryIsASubrNamedQueryEntryPoint) {
  vant::Compile compile;
  vant::Unit u = compile.query("x = 5");
  ASSERT_EQ(u.messages, "");
  ASSERT_EQ(u.routines.size(), 1u);
  const vant::Routine& q = u.routines[0];
  EXPECT_EQ(q.result, 1);
  EXPECT_EQ(q.routineFlags, 0x17u);
  EXPECT_EQ(q.paramBytes, 0u);
  // The assignment, then ForceParams after the body and one result print.
  EXPECT_EQ(vant::callOrdinals(q.statements), std::vector<LONG>({RtlOrd_Zqpred_ForceParams, RtlOrd_TpriresV}));
  VeskSymbNode* s = nullptr;
  for (VeskSymbNode* n = compile.self.symbols; n; n = n->next)
    if (std::strcmp(n->name, "QueryEntryPoint") == 0) s = n;
  ASSERT_TRUE(s);
  EXPECT_EQ(s->kind, VeskSymbPred);
  EXPECT_TRUE(s->flags & VeskSymbPublic);
  DWORD convention;
  std::memcpy(&convention, (const BYTE*)s + 30, 4);
  EXPECT_EQ(convention, (DWORD)VeskConvCdecl);
}

TEST(RoutineQueries, OnlyTheQuerySetsTheQueryEntryFlag) {
  vant::Compile compile;
  vant::Unit u = compile.module("proc A(y:>I) iff y = 1\npred B(y:>I) iff y = 1\nsubr C(y:>I) iff y = 1\n");
  ASSERT_EQ(u.messages, "");
  for (const vant::Routine& r : u.routines) EXPECT_EQ(r.routineFlags & 0x02, 0u) << r.name;
  u = compile.query("all x in 'out.txt' x = 1 | x = 2");
  EXPECT_EQ(u.messages, "");
  EXPECT_EQ(u.routines[0].routineFlags, 0x06u);
  EXPECT_EQ(vant::callOrdinals(u.routines[0].statements).front(), RtlOrd_resredir);
  u = compile.query("all x in Nothing x = 1");
  EXPECT_EQ(u.messages, "\nq.zqq:1:10: error 019F: undefined symbol \"Nothing\"");
}

}  // namespace

namespace {

std::string corpusText(const char* name) {
  std::filesystem::path p = std::filesystem::path(__FILE__).parent_path() / ".." / "corpus" / name;
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The I constants a routine assigns, in order (into scopes and blocks).
void assignedConstants(const VeskCtree* s, std::vector<LONG>& out) {
  for (; s; s = vant::next(s)) {
    if (s->kind == VeskCtStmtAssign) {
      const VeskCtree* src = ((const VeskCtAssign*)s)->source;
      if (src && src->kind == VeskCtIntConst) out.push_back((LONG)src->link);
    } else if (s->kind == VeskCtStmtScope) {
      assignedConstants(((const VeskCtScope*)s)->list, out);
    } else if (s->kind == VeskCtStmtNoChoice) {
      assignedConstants(((const VeskCtBlock*)s)->list, out);
    }
  }
}

// A line of the file longer than the editor's 512-byte lines (held as joined pieces) is read as
// one line: a number across byte 512, the tail of a long comment, the positions of messages
// (the file's own line and column) and _line.
TEST(RoutineSource, LongLinesOfTheFileReadAsOneLine) {
  vant::Compile compile;
  // "22" at bytes 511 and 512.
  std::string sum = "proc Tst(y:>I) iff y = 0";
  LONG total = 0;
  while (sum.size() + 4 <= 508) sum += " + 1", total++;
  sum += std::string(509 - sum.size(), ' ') + "+ 22 + 3";
  ASSERT_EQ(sum.substr(511, 2), "22");
  total += 25;
  std::string comment = "proc Tst(y:>I) iff y = 5 // " + std::string(600, 'c') + " & y = 6 & Tst(y)";
  std::string far = "proc Tst(y:>I) iff y = 1 &" + std::string(600, ' ') + " Q(y)\n  & R(y)\nproc Ln(y:>I) iff y = _line";
  struct Case {
    std::string text;
    const char* messages;
    std::vector<LONG> constants;  // of the first routine, then of the second
  } cases[] = {
      {sum, "", {total}},
      {comment, "", {5}},
      {far, "\nm.zq:1:628: error 019F: unknown identifier \"Q\"\nm.zq:2:5: error 01B6: unknown predicate \"R\"", {1, 3}},
  };
  for (const Case& c : cases) {
    vant::Unit u = compile.module(c.text);
    EXPECT_EQ(u.messages, c.messages) << c.text.substr(0, 40);
    std::vector<LONG> got;
    for (const vant::Routine& r : u.routines) assignedConstants(r.statements, got);
    EXPECT_EQ(got, c.constants) << c.text.substr(0, 40);
  }
}

// Every example module that uses no other module analyses without a diagnostic (the modules
// with `use` need their used modules' interfaces: the command-line compiler's tests build them).
TEST(RoutineCorpus, ExampleModulesAnalyseCleanly) {
  vant::Compile compile;
  std::filesystem::path dir = std::filesystem::path(__FILE__).parent_path() / ".." / "corpus";
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().extension() == ".zq") names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  int analysed = 0;
  for (const std::string& name : names) {
    std::string text = corpusText(name.c_str());
    ASSERT_FALSE(text.empty()) << name;
    if (text.find("\nuse ") != std::string::npos || text.rfind("use ", 0) == 0) continue;
    vant::Unit u = compile.module(text, name.c_str());
    EXPECT_EQ(u.declared, 1) << name;
    EXPECT_EQ(u.messages, "") << name;
    for (const vant::Routine& r : u.routines) EXPECT_EQ(r.result, 1) << name << " " << r.name;
    analysed++;
  }
  EXPECT_GE(analysed, 4);  // bigfact, nqueens, puzzle and colour at least
}

}  // namespace
