// L32 values, folding of L constants, the linear terms and constraints of logical L32, L and R
// variables, and tail self-calls: diagnostics as Build-pane lines and the shape of the calls
// and statements the analyser builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "vesk_test.h"

namespace {

struct Snippet {
  const char* text;
  const char* expected;  // the Build pane after the compile
};

const Snippet kSnippets[] = {
    // L32 folding reports what the machine would trap on or wrap.
    {"Top :< L32 = 2147483647\nproc Tst(y:>L32) iff y = Top + 1",
     "\nm.zq:2:30: error 01B4: numerical value exceeds L32 (32 bit) range"},
    {"Low :< L32 = -2147483647\nproc Tst(y:>L32) iff y = (Low - 1) / (0 - 1)",
     "\nm.zq:2:36: error 01B4: numerical value exceeds L32 (32 bit) range"},
    {"Low :< L32 = -2147483647\nproc Tst(y:>L32) iff y = (Low - 1) mod (0 - 1)",
     "\nm.zq:2:36: error 01B4: numerical value exceeds L32 (32 bit) range"},
    {"proc Tst(a:<L32, y:>L32) iff y = a / 0", "\nm.zq:1:36: error 01C7: divide by zero"},
    {"proc Tst(a:<L32, y:>L32) iff y = a mod 0", "\nm.zq:1:36: error 01C7: divide by zero"},
    {"proc Tst(a:<L32, r:<R, y:>R) iff y = a + r",
     "\nm.zq:1:40: error 01A5: unsupported type for arithmetic operations"},
    {"proc Tst(a:<L32, r:<R, y:>I) iff if a < r then y = 1 else y = 2 end",
     "\nm.zq:1:39: error 01A5: unsupported type for arithmetic operations"},
    {"Seven :< L32 = 7\nproc Tst(y:>I) iff if Seven > 3 then y = 1 else y = 2 end",
     "\nm.zq:2:29: warning 022E: expression is always true"},
    // L constants fold; a zero divisor is reported, not computed.
    {"proc Tst(y:>L) iff y = 100000000000000000000 / 0", "\nm.zq:1:46: error 01C7: divide by zero"},
    {"proc Tst(y:>L) iff y = 100000000000000000000 mod (5 - 5)", "\nm.zq:1:46: error 01C7: divide by zero"},
    {"proc Tst(y:>I) iff if 100000000000000000000 < 5 then y = 1 else y = 2 end",
     "\nm.zq:1:45: warning 0230: expression is always false"},
    {"proc Tst(y:>I) iff if 100000000000000000000 = 100000000000000000000 then y = 1 else y = 2 end",
     "\nm.zq:1:47: warning 022E: expression is always true"},
    // Logical operands.
    {"pred Tst(x::R, y:>R) iff y = x mod 2.0",
     "\nm.zq:1:32: error 01A5: floating point modulus unsupported for logical variables"},
    {"pred Tst(x::L, y::L) iff y = x / 0", "\nm.zq:1:32: error 01C7: divide by zero"},
    {"pred Tst(x::L32, y::L32) iff y = x mod 0", "\nm.zq:1:36: error 01C7: divide by zero"},
    {"pred Tst(x::L32, y::L32) iff 2 * x + 3 * y <= 10 & x - y <> 1 & x = y + 1", ""},
    {"pred Tst(x::L, y::L) iff x * y = 6", ""},
    {"pred Tst(x::R, y::R) iff x + 1.5 = y & x < 2.0 & 2.0 + y >= x", ""},
};

TEST(LinearDiagnostics, EverySnippetPrintsItsLines) {
  vant::Compile compile;
  for (const Snippet& s : kSnippets) {
    vant::Unit u = compile.module(s.text);
    EXPECT_EQ(u.messages, s.expected) << s.text;
  }
}

// ---- structure -----------------------------------------------------------------------------------

std::vector<const VeskCtCall*> callsOf(const vant::Routine& r) {
  std::vector<const VeskCtCall*> calls;
  vant::collectCalls(r.statements, calls);
  return calls;
}

const VeskCtCall* onlyCall(const vant::Routine& r, LONG ordinal) {
  const VeskCtCall* found = nullptr;
  int n = 0;
  for (const VeskCtCall* c : callsOf(r))
    if (c->module == 0 && c->ordinal == ordinal) {
      found = c;
      n++;
    }
  return n == 1 ? found : nullptr;
}

// The value of an L constant operand (a pooled record in the module's own data), or LLONG_MIN.
long long bigValue(const VeskCtree* t) {
  LONG offset = 0;
  if (t && t->kind == VeskCtOffsetKind) {
    offset = ((const VeskCtOffset*)t)->displacement;
    t = (const VeskCtree*)(ULONG_PTR)t->link;
  }
  if (!t || t->kind != VeskCtDataKind || ((const VeskCtData*)t)->ordinal != -1) return LLONG_MIN;
  const DWORD* r = (const DWORD*)(sm.dataBase + offset);
  LONG size = (LONG)r[1];
  LONG n = size < 0 ? -size : size;
  if (n > 2) return LLONG_MIN;
  unsigned long long v = n == 0 ? 0 : n == 1 ? r[3] : ((unsigned long long)r[4] << 32 | r[3]);
  return size < 0 ? -(long long)v : (long long)v;
}

LONG l32Value(const VeskCtree* t) {
  EXPECT_TRUE(t && t->kind == VeskCtL32Const);
  return t ? (LONG)t->link : 0;
}

// The {coefficient, variable slot} pairs and the constant of a linear-constraint call.
struct LinearCall {
  long long constant = 0;
  std::vector<std::pair<long long, DWORD>> terms;  // coefficient, slot offset of the variable
};

LinearCall decode(const VeskCtCall* c, bool l32) {
  LinearCall out;
  EXPECT_EQ(c->args[0]->kind, VeskCtStackKind);
  out.constant = l32 ? l32Value(c->args[1]) : bigValue(c->args[1]);
  LONG n = 0;
  EXPECT_TRUE(veskIsConstI(c->args[2], &n));
  EXPECT_EQ(c->h.attr, 3 + 2 * n);
  EXPECT_EQ(c->adjust, 8 * n + 8);
  for (LONG i = 0; i < n; i++) {
    const VeskCtree* coef = c->args[3 + 2 * i];
    const VeskCtree* var = c->args[4 + 2 * i];
    const VeskCtree* slot = var->kind == VeskCtDerefKind ? (const VeskCtree*)(ULONG_PTR)var->link : var;
    out.terms.push_back({l32 ? l32Value(coef) : bigValue(coef), slot->link});
  }
  return out;
}

// The frame slot of a parameter (its position in sm's list, last declared first).
DWORD paramSlot(const vant::Routine& r, const char* name) {
  for (const VeskParamInfo* p = r.params; p; p = p->next)
    if (std::strcmp(p->name, name) == 0) return p->slot->link;
  ADD_FAILURE() << name;
  return 0;
}

TEST(LinearConstraints, SumsOfLogicalL32AndLVariablesBecomeOneCall) {
  struct Case {
    const char* text;
    bool l32;
    LONG ordinal;
    long long constant;
    std::vector<std::pair<long long, const char*>> terms;
  };
  // form REL 0 with form = left - right (right - left for > and >=), + 1 when strict.
  const Case cases[] = {
      // x + 1 = y is turned round into y = x + 1.
      {"pred Tst(x::L32, y::L32) iff x + 1 = y", true, RtlOrd_ieqll32, -1, {{1, "y"}, {-1, "x"}}},
      {"pred Tst(x::L32, y::L32) iff x <> 3 * y - 4", true, RtlOrd_inell32, 4, {{1, "x"}, {-3, "y"}}},
      {"pred Tst(x::L32, y::L32) iff x < y", true, RtlOrd_iltell32, 1, {{1, "x"}, {-1, "y"}}},
      {"pred Tst(x::L32, y::L32) iff x > y", true, RtlOrd_iltell32, 1, {{1, "y"}, {-1, "x"}}},
      {"pred Tst(x::L32, y::L32) iff x >= 2 * (y + 5)", true, RtlOrd_iltell32, 10, {{2, "y"}, {-1, "x"}}},
      // A value on the left is matched against the logical right side: x - y - 7 = 0.
      {"pred Tst(x::L32, y::L32) iff 7 = x - y", true, RtlOrd_ieqll32, -7, {{1, "x"}, {-1, "y"}}},
      {"pred Tst(x::L, y::L) iff 2 * x + 3 * y <= 10", false, RtlOrd_iltell, -10, {{2, "x"}, {3, "y"}}},
      {"pred Tst(x::L, y::L) iff x - y = 100000000", false, RtlOrd_ieqll, -100000000, {{1, "x"}, {-1, "y"}}},
      {"pred Tst(x::L, y::L) iff (x + y) * (0 - 2) < 0", false, RtlOrd_iltell, 1, {{-2, "x"}, {-2, "y"}}},
  };
  vant::Compile compile;
  for (const Case& c : cases) {
    vant::Unit u = compile.module(c.text);
    ASSERT_EQ(u.messages, "") << c.text;
    const vant::Routine& r = u.routines.at(0);
    const VeskCtCall* call = onlyCall(r, c.ordinal);
    ASSERT_TRUE(call) << c.text;
    LinearCall got = decode(call, c.l32);
    EXPECT_EQ(got.constant, c.constant) << c.text;
    ASSERT_EQ(got.terms.size(), c.terms.size()) << c.text;
    for (size_t i = 0; i < c.terms.size(); i++) {
      EXPECT_EQ(got.terms[i].first, c.terms[i].first) << c.text << " term " << i;
      EXPECT_EQ(got.terms[i].second, paramSlot(r, c.terms[i].second)) << c.text << " term " << i;
    }
  }
}

TEST(LinearConstraints, RVariablePlusConstant) {
  struct Case {
    const char* text;
    LONG ordinal;
    const char* first;   // 0: the I constant 0
    double constant;
    const char* second;  // 0: the I constant 0
  };
  // x REL y + k
  const Case cases[] = {
      {"pred Tst(x::R, y::R) iff x + 1.5 = y", RtlOrd_reql, "y", 1.5, "x"},  // y = x + 1.5
      {"pred Tst(x::R, y::R) iff x <> y - 2", RtlOrd_rnel, "x", -2.0, "y"},
      {"pred Tst(x::R, y::R) iff x <= 2.5 + y", RtlOrd_rltel, "x", 2.5, "y"},
      {"pred Tst(x::R, y::R) iff x >= y + 2.0", RtlOrd_rltel, "y", -2.0, "x"},
      {"pred Tst(x::R, y::R) iff x > y", RtlOrd_rltl, "y", 0.0, "x"},
      {"pred Tst(x::R, y::R) iff x < 4.0 & y <> 1.0", RtlOrd_rltl, "x", 4.0, nullptr},
      {"pred Tst(x::R, y::R) iff 3.0 = x & y <> 1.0", RtlOrd_reql, "x", 3.0, nullptr},
  };
  vant::Compile compile;
  for (const Case& c : cases) {
    vant::Unit u = compile.module(c.text);
    ASSERT_EQ(u.messages, "") << c.text;
    const vant::Routine& r = u.routines.at(0);
    const VeskCtCall* call = onlyCall(r, c.ordinal);
    ASSERT_TRUE(call) << c.text;
    ASSERT_EQ(call->h.attr, 3) << c.text;
    auto slotOf = [](const VeskCtree* t) {
      return t->kind == VeskCtDerefKind ? ((const VeskCtree*)(ULONG_PTR)t->link)->link : t->link;
    };
    EXPECT_EQ(slotOf(call->args[0]), paramSlot(r, c.first)) << c.text;
    ASSERT_EQ(call->args[1]->kind, VeskCtRealConst) << c.text;
    EXPECT_EQ(((const VeskCtReal*)call->args[1])->value, c.constant) << c.text;
    LONG zero = 1;
    if (c.second) EXPECT_EQ(slotOf(call->args[2]), paramSlot(r, c.second)) << c.text;
    else EXPECT_TRUE(veskIsConstI(call->args[2], &zero) && zero == 0) << c.text;
  }
}

// The value assigned to the output y (the routine's first assignment whose source is no load).
const VeskCtree* assignedValue(const vant::Routine& r) {
  std::vector<const VeskCtree*> stack{r.statements};
  while (!stack.empty()) {
    const VeskCtree* s = stack.back();
    stack.pop_back();
    for (; s; s = vant::next(s)) {
      if (s->kind == VeskCtStmtScope) stack.push_back(((const VeskCtScope*)s)->list);
      if (s->kind == VeskCtStmtAssign) {
        const VeskCtree* src = ((const VeskCtAssign*)s)->source;
        if (src->kind == VeskCtL32Const || src->kind == VeskCtDataKind || src->kind == VeskCtOffsetKind) return src;
      }
    }
  }
  return nullptr;
}

TEST(LinearFolding, ConstantsOfL32AndLFoldAtCompileTime) {
  struct Case {
    const char* text;
    bool l32;
    long long value;
  };
  const Case cases[] = {
      {"Seven :< L32 = 7\nproc Tst(y:>L32) iff y = Seven mod 3", true, 1},
      {"Seven :< L32 = -7\nproc Tst(y:>L32) iff y = Seven mod 3", true, -1},
      {"Seven :< L32 = -7\nproc Tst(y:>L32) iff y = Seven / 2", true, -3},
      {"Top :< L32 = 2147483647\nproc Tst(y:>L32) iff y = Top - 1 + 1", true, 2147483647},
      {"proc Tst(y:>L) iff y = 100000000000000000000 / 10000000000", false, 10000000000LL},
      {"proc Tst(y:>L) iff y = 100000000000000000000 - 99999999999999999999 + 6", false, 7},
      {"proc Tst(y:>L) iff y = 0 - 300000000000000000000 / 100000000000000000000 * 2", false, -6},
      {"proc Tst(y:>L) iff y = 30000000000 mod 7", false, 30000000000LL % 7},
      {"proc Tst(y:>L) iff y = -(10000000000 * 3)", false, -30000000000LL},
  };
  vant::Compile compile;
  for (const Case& c : cases) {
    vant::Unit u = compile.module(c.text);
    ASSERT_EQ(u.messages, "") << c.text;
    const vant::Routine& r = u.routines.at(0);
    // Nothing is computed at run time.
    for (LONG ord : vant::callOrdinals(r.statements))
      EXPECT_TRUE(ord < RtlOrd_BigAddBB || ord > RtlOrd_BigNegB) << c.text << " calls " << ord;
    const VeskCtree* v = assignedValue(r);
    ASSERT_TRUE(v) << c.text;
    if (c.l32) EXPECT_EQ(l32Value(v), c.value) << c.text;
    else EXPECT_EQ(bigValue(v), c.value) << c.text;
  }
}

// The kinds of every expression node under the routine's assignments and tests.
void expressionKinds(const VeskCtree* t, std::vector<int>& out) {
  if (!t) return;
  int k = t->kind;
  out.push_back(k);
  if (veskCtIsL32Compare(k) || veskCtIsIntCompare(k) || (k >= VeskCtL32Add && k <= VeskCtL32Mod) ||
      (k >= VeskCtIntAdd && k <= VeskCtIntMod)) {
    expressionKinds((const VeskCtree*)(ULONG_PTR)t->link, out);
    expressionKinds(((const VeskCtBinary*)t)->right, out);
  } else if (k == VeskCtL32Neg || k == VeskCtIntNeg || k == VeskCtIntToL32) {
    expressionKinds((const VeskCtree*)(ULONG_PTR)t->link, out);
  }
}

void statementKinds(const VeskCtree* s, std::vector<int>& out) {
  for (; s; s = vant::next(s)) {
    if (s->kind == VeskCtStmtScope) statementKinds(((const VeskCtScope*)s)->list, out);
    if (s->kind == VeskCtStmtBranch) expressionKinds(((const VeskCtBranch*)s)->condition, out);
    if (s->kind == VeskCtStmtAssign) expressionKinds(((const VeskCtAssign*)s)->source, out);
  }
}

TEST(LinearValues, L32ValuesUseTheL32Nodes) {
  vant::Compile compile;
  vant::Unit u = compile.module("proc Tst(a:<L32, b:<I, y:>L32) iff if a < b then y = a * b - 1 else y = -a end");
  ASSERT_EQ(u.messages, "");
  std::vector<int> kinds;
  statementKinds(u.routines.at(0).statements, kinds);
  auto count = [&](int k) { return std::count(kinds.begin(), kinds.end(), k); };
  EXPECT_EQ(count(VeskCtL32CmpLt), 1);
  EXPECT_EQ(count(VeskCtL32Mul), 1);
  EXPECT_EQ(count(VeskCtL32Sub), 1);
  EXPECT_EQ(count(VeskCtL32Neg), 1);
  // b is widened where it meets a; no I node computes an L32 value.
  EXPECT_EQ(count(VeskCtIntToL32), 2);
  for (int k : kinds) EXPECT_FALSE(veskCtIsIntCompare(k) || (k >= VeskCtIntAdd && k <= VeskCtIntMod)) << k;
}

// ---- tail self-calls -----------------------------------------------------------------------------

struct Restart {
  int jumps = 0;       // 208 statements
  LONG target = -1;    // the last one's label
  int selfCalls = 0;   // calls of module 1
  int heapResets = 0;  // assignments to the heap top
  int recalcs = 0;     // HeapRecalcSimple calls
};

Restart restartOf(const vant::Routine& r) {
  Restart out;
  std::vector<const VeskCtree*> stack{r.statements};
  while (!stack.empty()) {
    const VeskCtree* s = stack.back();
    stack.pop_back();
    for (; s; s = vant::next(s)) {
      switch (s->kind) {
        case VeskCtStmtScope: stack.push_back(((const VeskCtScope*)s)->list); break;
        case VeskCtStmtJumpBack:
          out.jumps++;
          out.target = ((const VeskCtLabel*)s)->label;
          break;
        case VeskCtStmtAssign: {
          const VeskCtree* d = ((const VeskCtAssign*)s)->destination;
          if (d->kind == VeskCtDataKind && ((const VeskCtData*)d)->ordinal == RtlOrd_MNEXT) out.heapResets++;
          break;
        }
        default: break;
      }
    }
  }
  std::vector<const VeskCtCall*> calls;
  vant::collectCalls(r.statements, calls);
  for (const VeskCtCall* c : calls) {
    if (c->module == 1 && c->ordinal == r.number) out.selfCalls++;
    if (c->module == 0 && c->ordinal == RtlOrd_HeapRecalcSimple) out.recalcs++;
  }
  return out;
}

TEST(TailSelfCalls, RestartLabelByWhatTheArgumentsHold) {
  struct Case {
    const char* text;
    DWORD veskflags;
    const char* routine;
    int jumps;
    LONG target;
    int selfCalls;
    int heapResets;
    int recalcs;
  };
  const char* kCount = "proc Count(n:<I, acc:<I, y:>I) iff if n = 0 then y = acc else Count(n - 1, acc + n, y) end";
  const char* kGrow =
      "proc Mk(s:>S) iff s = 'a'\n"
      "proc Grow(s:<S, n:<I, y:>S) iff if n = 0 then y = s else Mk(t) & Grow(t, n - 1, y) end";
  const Case cases[] = {
      // I arguments only: the heap top is reset and the body restarts behind the second mark.
      {kCount, 0, "Count", 1, 2, 0, 1, 0},
      // A passed-through string parameter and a constant keep the heap too.
      {"proc Keep(s:<S, n:<I, y:>I) iff if n = 0 then y = 0 else Keep(s, n - 1, y) end", 0, "Keep", 1, 2, 0, 1, 0},
      {"proc Keep(s:<S, n:<I, y:>I) iff if n = 0 then y = 0 else Keep('abc', n - 1, y) end", 0, "Keep", 1, 2, 0, 1, 0},
      // A string built in the body: restart at label 1 (a new mark) ...
      {kGrow, 0, "Grow", 1, 1, 0, 0, 0},
      // ... or, with compaction, recalculate and restart behind the mark.
      // (the routine's own compaction at its end is the second call)
      {kGrow, VeskOptHeapRecalc, "Grow", 1, 2, 0, 0, 2},
      // Not in tail position: the left operand of `&`, a condition.
      {"proc Cnt(n:<I, y:>I) iff if n = 0 then y = 0 else Cnt(n - 1, z) & y = z + 1 end", 0, "Cnt", 0, -1, 1, 0, 0},
      {"proc Pos(n:<I) iff if Pos(n - 1) then true end", 0, "Pos", 0, -1, 1, 0, 0},
      // An output passed on to a different parameter is a copy after the call.
      {"proc Out(n:<I, y:>I) iff if n = 0 then y = 5 else y = 5 & Out(n - 1, 5) end", 0, "Out", 0, -1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    vant::Compile compile;
    compile.veskflags = c.veskflags;
    vant::Unit u = compile.module(c.text);
    const vant::Routine* r = u.find(c.routine);
    ASSERT_TRUE(r) << c.text;
    ASSERT_EQ(r->result, 1) << c.text << u.messages;
    Restart got = restartOf(*r);
    EXPECT_EQ(got.jumps, c.jumps) << c.text;
    EXPECT_EQ(got.target, c.target) << c.text;
    EXPECT_EQ(got.selfCalls, c.selfCalls) << c.text;
    EXPECT_EQ(got.heapResets, c.heapResets) << c.text;
    EXPECT_EQ(got.recalcs, c.recalcs) << c.text;
  }
}

TEST(TailSelfCalls, ARestartIsNoCallOfTheRoutine) {
  vant::Compile compile;
  vant::Unit u = compile.module("proc Loop(n:<I, y:>I) iff if n = 0 then y = 0 else Loop(n - 1, y) end");
  ASSERT_EQ(u.messages, "");
  EXPECT_EQ(u.routines.at(0).callFlags & 1u, 0u);
}

}  // namespace
