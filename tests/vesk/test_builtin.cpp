// Built-in routines: their diagnostics as Build-pane lines, and the calls their forms build.
#include <gtest/gtest.h>

#include "vesk_test.h"

namespace {

struct Snippet {
  const char* text;
  const char* expected;  // the Build pane after the compile
};

const Snippet kSnippets[] = {
    {"proc Tst(y:>I) iff Len('abc') & y = 1",
     "\nm.zq:1:20: error 0199: missing arguments for \"Len\" "},
    {"proc Tst(y:>I) iff y = Len(3)",
     "\nm.zq:1:28: error 019C: invalid type of \"Len\" argument"},
    {"proc Tst(y:>I) iff y = Len('a', 'b')",
     "\nm.zq:1:33: error 019A: too many arguments"},
    {"proc Tst(y:>I) iff y = Append(3, 4)",
     "\nm.zq:1:31: error 019C: incorrect argument type for \"Append\""},
    {"pred Tst(l::list I, m::list I, y::list I) iff y = Append(l, m)",
     "\nm.zq:1:51: error 01A3: unsupported feature, please use syntax \"Append(x1,x2,y)\" instead of \"y = Append(x1,x2)\""},
    {"proc Tst(y:>I) iff RtlSortAscending(3, y)",
     "\nm.zq:1:37: error 019C: incorrect argument type for \"Sort\""},
    {"proc Tst(y:>I) iff RtlReverse(3, y)",
     "\nm.zq:1:31: error 019C: incorrect argument type for \"RtlReverse\""},
    {"proc Tst(y:>S) iff RtlReverse('ab') & y = 'a'",
     "\nm.zq:1:20: error 0199: missing arguments for \"RtlReverse\" "},
    {"proc Tst(y:>S) iff _Sqrt('ab', y)",
     "\nm.zq:1:26: error 019C: numeric argument expected for \"_Sqrt\""},
    {"pred Tst(x::I, y::I) iff y = _Sqrt(x)",
     "\nm.zq:1:30: error 01A3: unsupported feature, please use syntax \"_Sqrt(x,y)\" instead of \"y = _Sqrt(x)\""},
    // The parity tests name themselves "_Even" and "_Odd".
    {"proc Tst(r:<R) iff _IsEven(r)",
     "\nm.zq:1:28: error 01DE: unsupported variable type in \"_Even\" "},
    {"proc Tst(r:<I) iff _IsOdd(r, r)",
     "\nm.zq:1:20: error 019A: too many arguments"},
    {"proc Tst(r:<I) iff _IsOdd() & r = 1",
     "\nm.zq:1:20: error 0199: missing arguments for \"_Odd\" "},
    {"proc Tst(y:>I) iff _AllDifferent() & y = 1",
     "\nm.zq:1:20: error 0199: missing arguments for \"_AllDifferent\" "},
    {"pred Tst(y::I) iff _AllDifferent(y)",
     "\nm.zq:1:20: error 0199: missing arguments for \"_AllDifferent\" "},
    // Elements of a logical array are the same when written the same.
    {"A3 = [0..2] -> [1..3]\npred Tst(a::A3) iff _AllAscending(a(0), a(1), a(0))",
     "\nm.zq:2:49: warning 0232: identical elements detected in \"_AllAscending\" (arguments 1, 3)"},
    {"pred Tst(a::I) iff _AllDifferent(a, a + 1)",
     "\nm.zq:1:39: error 01DC: logical variable expected in \"_AllDifferent\" "},
    // An undeclared first variable has no type to give the others.
    {"pred Tst() iff _AllDifferent(a, b, c)",
     "\nm.zq:1:30: error 01DC: logical variable expected in \"_AllDifferent\" "
     "\nm.zq:1:33: error 01DC: logical variable expected in \"_AllDifferent\" "
     "\nm.zq:1:36: error 01DC: logical variable expected in \"_AllDifferent\" "},
    // A number compared with a string (it reached the generator as a constraint).
    {"Digit = L32[0..9]\npred Tst(m::Digit) iff m <> ''",
     "\nm.zq:2:29: error 01A4: incompatible types (numeric type expected)"},
    {"pred Tst(l::L) iff l * 3 - 7 = _pred",
     "\nm.zq:1:32: error 019C: incompatible types (type conversion not possible)"},
    // A value is converted to a logical variable's type before the constraint.
    {"pred Tst(u::U, s::S) iff u = 3 & s = 'a'", ""},
    {"proc Tst(n:<I) iff n < 'a'",
     "\nm.zq:1:24: error 01A4: incompatible types (numeric type expected)"},
    {"proc Tst(y:>I) iff Dupl(3, 4) & y = 1",
     "\nm.zq:1:20: error 0199: missing arguments for \"Dupl\" "},
    {"proc Tst(y:>I) iff y = Print(3)",
     "\nm.zq:1:24: error 01A3: invalid function call"},
    // A logical list has no length as a function, and none inside a condition.
    {"pred Tst(l::list I, y:>I) iff y = Len(l)",
     "\nm.zq:1:35: error 01A3: unsupported feature, please use syntax \"Len(x,n)\" instead of \"n = Len(x)\"\n\nFatal error, compilation aborted.\n"},
    {"pred Tst(l::list I, y:>I) iff if Len(l, 2) then y = 1 else y = 2 end",
     "\nm.zq:1:38: error 01CA: logical variables not allowed within \"if\" statement\n\nFatal error, compilation aborted.\n"},
    {"proc Tst(y:>S) iff y = 'a' + 3",
     "\nm.zq:1:30: error 01DA: string identifier expected"},
    {"Nums = list I\nproc Tst(a:<Nums, y:>Nums) iff y = a + 'b'",
     "\nm.zq:2:40: error 01DA: list identifier expected"},
    {"Nums = list I\npred Tst(a::Nums, b::Nums, y:>Nums) iff y = a + b",
     "\nm.zq:2:47: error 01A3: unsupported feature, please use syntax \"Append(x1,x2,y)\" instead of \"y = x1 + x2\""},
    // _addressof names a symbol of a compiled module.
    {"proc Tst(y:>I) iff y = _addressof(Nowhere)",
     "\nm.zq:1:35: error 019F: undefined symbol \"Nowhere\""},
    {"proc Tst(y:>I) iff y = _addressof(Print)",
     "\nm.zq:1:35: error 01D7: _addressof: invalid argument \"Print\""},
    {"Rec = (a : I)\nproc Tst(y:>I) iff y = _addressof(Tst) + _addressof(Rec)", ""},
    // Only parts of i/o values can be assigned; a string's character cannot.
    {"Pair = (a : I, b : I)\nproc Tst(p:<Pair, y:>I) iff p.a := 1 & y = 1",
     "\nm.zq:2:30: error 01B2: input/output variable expected"},
    {"proc Tst(y:>I) iff s :. S & s := 'ab' & s(0) := 65 & y = 1",
     "\nm.zq:1:43: error 01B2: input/output variable expected"},
    // File arguments and file routines.
    {"Rows = file (a : I, b : I)\npred Tst(f:.Rows) iff DbRewind(f)",
     "\nm.zq:2:32: error 01B1: i/o file arguments not allowed in predicates"},
    {"Rows = file (a : I, b : I)\nproc Tst(y:>I) iff DbGet('x.db' : Rows, y, z)",
     "\nm.zq:2:33: error 01C2: file type input/output argument allowed in \"subr\" only"},
    // A named file is opened for the call: not inside a condition (a fatal error, with its reason).
    {"Rows = file (a : I, b : I)\nsubr Tst(y:>I) iff if DbEof('x.db' : Rows) then y = 1 else y = 0 end",
     "\nm.zq:2:36: error 01C3: file type input/output argument allowed in \"subr\" only\n\nFatal error, compilation aborted.\n"},
    {"subr Tst(n:<I) iff DbRewind(n)",
     "\nm.zq:1:29: error 019B: file type input/output argument expected"},
    {"subr Tst(n:<I) iff DbRewind('x.db' : I) & n > 0",
     "\nm.zq:1:36: error 019B: file type expected"},
    {"subr Tst(n:<I) iff DbRewind(Nowhere) & n > 0",
     "\nm.zq:1:29: error 019F: unknown identifier \"Nowhere\""},
    {"Rows = file (a : I, b : I)\nsubr Tst(f:.Rows) iff DbFlush(f, 1)",
     "\nm.zq:2:34: error 019A: too many arguments"},
    {"Rec = (a : I, b : S)\nKeyed = file Rec[a]\nsubr Tst(f:.Keyed) iff DbSeek(f.b, 'x')",
     "\nm.zq:3:32: error 01C1: invalid index"},
    {"Rec = (a : I, b : S)\nKeyed = file Rec[a]\nsubr Tst(f:.Keyed) iff DbSeek(f.a)",
     "\nm.zq:3:24: error 0199: arguments missing"},
    {"Rows = file (a : I, b : I)\nsubr Tst(f:.Rows) iff DbPut(f, 1)",
     "\nm.zq:2:32: error 019C: incompatible type, structure expected"},
    {"Rows = file (a : I, b : I)\nsubr Tst(f:.Rows) iff DbPut(f, 1, 2, 3)",
     "\nm.zq:2:38: error 019A: too many arguments"},
    {"Rows = file (a : I, b : I)\nsubr W(f:.Rows) iff DbRewind(f)\nsubr Tst() iff W('x.db')", ""},
    {"Rec = (a : I, b : S)\nKeyed = file Rec[a]\nsubr Tst(f:.Keyed, n:<I) iff DbSeek(f.a, n) & DbSeekNext(f) & DbSeekFirst(f)", ""},
    // A function form's first argument takes the expected type (Nil has none of its own).
    {"Nums = list I\nproc Tst(y:>Nums, z:>Nums) iff y = Append(Nil, Nil) & z = RtlReverse(Nil)", ""},
    {"proc Tst(y:>I) iff y = Len(Nil)",
     "\nm.zq:1:28: error 01A0: ambiguous variable type"},
    // Forms that build.
    {"Nums = list I\nproc Tst(a:<Nums, b:<S, r:>Nums, n:>I) iff r = RtlReverse(Append(a, a)) & n = Len(b) + Len(r)", ""},
    {"pred Tst(a::list I, b::list I, c::list I, n::I) iff Append(a, b, c) & Len(c, n)", ""},
    {"proc Tst(x:<L, y:>L) iff _Sqrt(x, y) & _IsEven(y)", ""},
};

TEST(Builtins, DiagnosticsAsBuildPaneLines) {
  vant::Compile compile;
  for (const Snippet& s : kSnippets) {
    vant::Unit u = compile.module(s.text);
    EXPECT_EQ(u.messages, s.expected) << s.text;
  }
}

// A named file given for a file parameter is opened before the call and closed after it, on
// success and (a second close, behind the failure label) when the call fails.
TEST(Builtins, ANamedFileArgumentIsOpenedAroundTheCall) {
  vant::Compile compile;
  vant::Unit u = compile.module(
      "Rows = file (a : I, b : I)\nsubr W(f:.Rows) iff DbRewind(f)\nsubr Tst() iff W('x.db' : Rows) & W('y.db' : Rows)\n");
  ASSERT_EQ(u.messages, "");
  const vant::Routine* r = u.find("Tst");
  ASSERT_TRUE(r);
  std::vector<const VeskCtCall*> calls;
  vant::collectCalls(r->statements, calls);
  std::vector<std::string> order;
  for (const VeskCtCall* c : calls)
    order.push_back(c->module ? "W" : c->ordinal == RtlOrd_dbopen ? "open" : c->ordinal == RtlOrd_dbclose ? "close" : "?");
  EXPECT_EQ(order, (std::vector<std::string>{"open", "W", "close", "close", "open", "W", "close", "close"}));
}

// DbFlush has no export of its own: it calls dbindex with the operation 104 (the index unused).
TEST(Builtins, DbFlushIsDbindexOperation104) {
  vant::Compile compile;
  vant::Unit u = compile.module("Rows = file (a : I, b : I)\nsubr Tst(f:.Rows) iff DbFlush(f)\n");
  ASSERT_EQ(u.messages, "");
  const vant::Routine* r = u.find("Tst");
  ASSERT_TRUE(r);
  std::vector<const VeskCtCall*> calls;
  vant::collectCalls(r->statements, calls);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]->ordinal, RtlOrd_dbindex);
  ASSERT_EQ(calls[0]->h.attr, 4);
  LONG index = -1, op = 0, key = -1;
  EXPECT_TRUE(veskIsConstI(calls[0]->args[1], &index) && index == 0);
  EXPECT_TRUE(veskIsConstI(calls[0]->args[2], &op) && op == 104);
  EXPECT_TRUE(veskIsConstI(calls[0]->args[3], &key) && key == 0);
}

// Membership in a logical relation: a new element record in (or not in) the relation, whose
// field cells are then equal to the element's fields.
TEST(Builtins, MembershipInALogicalRelationMakesElementRecords) {
  vant::Compile compile;
  vant::Unit u = compile.module("Pairs = rel (a : I, b : I)\npred Tst(r::Pairs, x::I) iff (x, 2) in r & ~ (1, x) in r\n");
  ASSERT_EQ(u.messages, "");
  const vant::Routine* r = u.find("Tst");
  ASSERT_TRUE(r);
  std::vector<const VeskCtCall*> calls;
  vant::collectCalls(r->statements, calls);
  int in = 0, out = 0;
  for (const VeskCtCall* c : calls) {
    if (c->module != 0) continue;
    if (c->ordinal == RtlOrd_newrelt) in++;
    if (c->ordinal == RtlOrd_newrelf) out++;
  }
  EXPECT_EQ(in, 1);
  EXPECT_EQ(out, 1);
}

}  // namespace
