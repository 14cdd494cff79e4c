// Statements and the calling convention, as bytes where the form is fixed and by running the
// generated routines against the run-time library.
#include "code_test.h"
#include <orbin.h>

#include <functional>

using namespace ct;

namespace {

using zqtest::hex;

VeskCtree* Deref(VeskCtree* op) { return veskDeref(op); }

class StatementTest : public CodeTest {
 protected:
  Frame f;
  DWORD out = 0, out2 = 0;
};

TEST_F(StatementTest, PredReturnKeepsItsFrameWhenChoicePointsRemain) {
  f.params = 4;
  f.frame = 8;
  Routine r{.params = 4, .frame = 8, .body = PredReturn()};
  LONG at = generate(r);
  ASSERT_GE(at, 0);
  // push ebp; sub esp, 8; mov ebp, esp; then the return.
  EXPECT_EQ(hex(c.codeBase + at, 24), "55 83 EC 08 8B EC 3B E5 73 08 8D 5D 08 8B 2B FF 63 04 83 C4 08 5D C2 04");
  // Beyond 126 frame bytes the lea takes a 32-bit displacement.
  r.frame = 200;
  at = generate(r);
  EXPECT_EQ(hex(c.codeBase + at + 9, 16), "3B E5 73 0B 8D 9D C8 00 00 00 8B 2B FF 63 04 81");
  // The return compares the stack with the frame pointer: the routine keeps it even when frame
  // pointers may be omitted and it makes no calls; a proc without one loses it.
  r.frame = 8;
  r.codeflags = CODE_OMIT_FRAME;
  at = generate(r);
  EXPECT_EQ(hex(c.codeBase + at, 6), "55 83 EC 08 8B EC");
  r.body = Return(0);
  at = generate(r);
  EXPECT_EQ(hex(c.codeBase + at, 14), "83 EC 08 B8 01 00 00 00 83 C4 08 C2 04 00");
}

TEST_F(StatementTest, ProcReturnForms) {
  struct {
    const char* what;
    DWORD codeflags, frame;
    bool failJump, mark;
    const char* tail;  // after the prologue
  } cases[] = {
      {"optimised, never fails", CODE_OPTIMIZE, 0, false, false, "B8 01 00 00 00 5D C2 04 00"},
      {"optimised, fails, no frame", CODE_OPTIMIZE, 0, true, false,
       "0F 85 09 00 00 00 B8 01 00 00 00 5D C2 04 00 33 C0 5D C2 04 00"},
      {"optimised, fails, with a frame", CODE_OPTIMIZE, 4, true, false,
       "0F 85 07 00 00 00 B8 01 00 00 00 EB 02 33 C0 83 C4 04 5D C2 04 00"},
      {"plain, never fails", 0, 0, false, false, "B8 01 00 00 00 5D C2 04 00"},
      {"plain, fails", 0, 0, true, false, "0F 85 07 00 00 00 B8 01 00 00 00 EB 02 33 C0 5D C2 04 00"},
  };
  for (auto& t : cases) {
    Frame g{4, t.frame};
    List body;
    if (t.failJump) body.add(Branch(Bin(45, Load(g.param(0)), K(3)), 0, 0));
    body.add(Return(0));
    Routine r{.params = 4, .frame = t.frame, .codeflags = t.codeflags, .body = body.first};
    LONG at = generate(r);
    ASSERT_GE(at, 0) << t.what;
    DWORD prologue = t.frame ? 6 : 3;
    // mov eax, [ebp+x]; cmp eax, 3 (optimised) or mov ecx, 3; cmp eax, ecx
    DWORD test = t.failJump ? (t.codeflags & CODE_OPTIMIZE ? 6 : 10) : 0;
    std::string tail = t.tail;
    EXPECT_EQ(hex(c.codeBase + at + prologue + test, (tail.size() + 1) / 3), tail) << t.what;
  }
}

TEST_F(StatementTest, ProcReturnResetsTheHeapTopFromItsMark) {
  // mark := MNEXT; ZqRtlHeapAllocate(64); *out := the new block; return with the mark.
  f.params = 4;
  f.frame = 4;
  VeskCtree* mnext = veskDataOperand(0, 6, 0);
  List body;
  body.add(Assign(f.local(0), Load(mnext)));
  body.add(Call(0, 463, {K(64)}, 1));
  body.add(Assign(Deref(f.param(0)), Load(veskDataOperand(0, 6, 0))));
  body.add(Return(0, f.local(0)));
  Routine r{.params = 4, .frame = 4, .callFlags = 1, .body = body.first};
  LONG at = generate(r);
  ASSERT_GE(at, 0);
  Linked m;
  m.link();
  DWORD before = MNEXT;
  Outcome o = run(m.at(at), {W(&out)});
  ASSERT_EQ(o.exception, 0u);
  ASSERT_EQ(o.results.size(), 1u);
  EXPECT_EQ(o.results[0], 1u);
  EXPECT_GT(out, before);  // the heap grew inside
  EXPECT_EQ(MNEXT, before);  // and was reset on the way out
}

TEST_F(StatementTest, ThreeAlternativesOfAPred) {
  // pred p(x): Setchoice(2, &k); *x := k; return keeping the choice point.
  f.params = 4;
  f.frame = 4;
  List body;
  body.add(Call(0, 20, {K(2), f.local(0)}, 1));
  body.add(Assign(Deref(f.param(0)), Load(f.local(0))));
  body.add(PredReturn());
  Routine r{.params = 4, .frame = 4, .flags = 0, .callFlags = 1, .body = body.first};
  LONG at = generate(r);
  ASSERT_GE(at, 0);
  Linked m;
  m.link();
  Outcome o = run(m.at(at), {W(&out)}, {&out});
  ASSERT_EQ(o.exception, 0u);
  ASSERT_EQ(o.seen.size(), 3u);
  EXPECT_EQ(o.seen[0][0], 2u);
  EXPECT_EQ(o.seen[1][0], 1u);
  EXPECT_EQ(o.seen[2][0], 0u);
  EXPECT_EQ(CP, RTL_NO_CHOICE_POINT);
}

TEST_F(StatementTest, PredFailsIntoItsChoicePointAndRunsNoChoiceBlocks) {
  // pred p(x, y): Setchoice(2, &k); k = 1 fails (jump to Fail); *x := k;
  // only without choice points: *y := 100 + k.
  f.params = 8;
  f.frame = 4;
  List block;
  block.add(Assign(Deref(f.param(1)), Bin(47, Load(f.local(0)), K(100))));
  VeskCtBlock* nc = (VeskCtBlock*)veskNewCtree(VeskCtStmtNoChoice, 8);
  nc->list = block.first;
  List body;
  body.add(Call(0, 20, {K(2), f.local(0)}, 1));
  body.add(Branch(Bin(45, Load(f.local(0)), K(1)), 1, -1));
  body.add(Assign(Deref(f.param(0)), Load(f.local(0))));
  body.add(&nc->h);
  body.add(PredReturn());
  Routine r{.params = 8, .frame = 4, .flags = 0, .callFlags = 1, .body = body.first};
  LONG at = generate(r);
  ASSERT_GE(at, 0);
  Linked m;
  m.link();
  out2 = 7;
  Outcome o = run(m.at(at), {W(&out), W(&out2)}, {&out, &out2});
  ASSERT_EQ(o.exception, 0u);
  ASSERT_EQ(o.seen.size(), 2u);
  EXPECT_EQ(o.seen[0][0], 2u);
  EXPECT_EQ(o.seen[0][1], 7u);  // a choice point was left: the block did not run
  EXPECT_EQ(o.seen[1][0], 0u);
  EXPECT_EQ(o.seen[1][1], 100u);  // the last alternative has none
}

TEST_F(StatementTest, ProcLoopWithLabels) {
  // proc sum(n, out): i := 0; s := 0; L1: if not i < n goto L2; s := s + i; i := i + 1; goto L1;
  // L2: *out := s.
  f.params = 8;
  f.frame = 8;
  VeskCtree* i = f.local(0);
  VeskCtree* s = f.local(4);
  List body;
  body.add(Assign(i, K(0)));
  body.add(Assign(f.local(4), K(0)));
  body.add(LabelStmt(VeskCtStmtLabel, 1));
  body.add(Branch(Bin(40, Load(f.local(0)), Load(f.param(0))), 0, 2));
  body.add(Assign(s, Bin(47, Load(f.local(4)), Load(f.local(0)))));
  body.add(Assign(f.local(0), Bin(47, Load(f.local(0)), K(1))));
  body.add(LabelStmt(VeskCtStmtJumpBack, 1));
  body.add(LabelStmt(VeskCtStmtLabel, 2));
  body.add(Assign(Deref(f.param(1)), Load(f.local(4))));
  body.add(Return(0));
  for (DWORD flags : std::vector<DWORD>{0, CODE_OPTIMIZE, CODE_OMIT_FRAME, CODE_OPTIMIZE | CODE_OMIT_FRAME}) {
    Routine r{.params = 8, .frame = 8, .labels = 3, .codeflags = flags, .body = body.first};
    LONG at = generate(r);
    ASSERT_GE(at, 0);
    Linked m;
    m.link();
    for (LONG n : {0L, 1L, 10L, 1000L}) {
      out = 12345;
      Outcome o = run(m.at(at), {(DWORD)n, W(&out)});
      ASSERT_EQ(o.exception, 0u) << flags;
      ASSERT_EQ(o.results.size(), 1u);
      EXPECT_EQ(o.results[0], 1u);
      EXPECT_EQ((LONG)out, n * (n - 1) / 2) << "flags " << flags << " n " << n;
    }
  }
}

TEST_F(StatementTest, ForwardLabelUsedThreeTimesIsPatchedThreeTimes) {
  List body;
  body.add(LabelStmt(VeskCtStmtJump, 1));
  body.add(LabelStmt(VeskCtStmtJump, 1));
  body.add(LabelStmt(VeskCtStmtJump, 1));
  body.add(LabelStmt(VeskCtStmtLabel, 1));
  // Jumping back to it now takes the short form: the label's word is its offset, no chain.
  body.add(LabelStmt(VeskCtStmtJumpBack, 1));
  Routine r{.labels = 2, .body = body.first};
  LONG at = generate(r);
  ASSERT_GE(at, 0);
  // push ebp; mov ebp, esp; 3 x E9; label at 18; EB back.
  EXPECT_EQ(hex(c.codeBase + at, 20), "55 8B EC E9 0A 00 00 00 E9 05 00 00 00 E9 00 00 00 00 EB FE");
}

TEST_F(StatementTest, CallWithNegativeAdjustmentDropsBytesOnlyWithoutChoicePoints) {
  // callee(): params 0 (it leaves its 8 argument bytes), optionally pushes a choice point.
  // caller(x): callee(1, 2) with adjustment -8; *x := *x + 1; the matching return.
  for (int choice = 0; choice < 2; choice++) {
    SCOPED_TRACE(choice);
    startModule();
    Frame cf{0, 4};
    List cb;
    if (choice) cb.add(Call(0, 20, {K(1), cf.local(0)}, 1));
    cb.add(choice ? PredReturn() : Return(0));
    Routine callee{.frame = 4, .flags = choice ? 0u : 1u, .callFlags = 1, .body = cb.first};
    LONG calleeAt = generate(callee);
    ASSERT_GE(calleeAt, 0);
    f.params = 4;
    f.frame = 0;
    List body;
    body.add(Call(1, 1, {K(1), K(2)}, 0, -8));
    body.add(Assign(Deref(f.param(0)), Bin(47, Load(Deref(f.param(0))), K(1))));
    body.add(choice ? PredReturn() : Return(0));
    Routine r{.params = 4, .flags = choice ? 0u : 1u, .callFlags = 1, .body = body.first};
    LONG at = generate(r);
    ASSERT_GE(at, 0);
    Linked m;
    m.ownEntries[1] = (DWORD)calleeAt;
    m.link();
    out = 0;
    Outcome o = run(m.at(at), {W(&out)}, {&out});
    ASSERT_EQ(o.exception, 0u);
    if (choice) {
      // Both alternatives of the callee come back through the caller, whose stack is intact.
      ASSERT_EQ(o.seen.size(), 2u);
      EXPECT_EQ(o.seen[0][0], 1u);
      EXPECT_EQ(o.seen[1][0], 2u);
    } else {
      ASSERT_EQ(o.results.size(), 1u);
      EXPECT_EQ(o.results[0], 1u);
      EXPECT_EQ(out, 1u);
    }
  }
}

TEST_F(StatementTest, FailureWhileArgumentsAreHalfPushedKeepsTheStackBalanced) {
  // proc p(v, buf, arr): htrailio(buf + 4 * checked(v), 77).  The value is pushed first, so the
  // check of the address runs with 4 bytes pushed; its failure returns 0 through the epilogue,
  // which only works when the failure path dropped them.
  for (int indexed = 0; indexed < 2; indexed++) {
    SCOPED_TRACE(indexed);
    startModule();
    f.params = 12;
    f.frame = 4;
    VeskCtree* checked;
    if (indexed) {
      // element v of the array (count, elements) that arr points at
      veskBuild.failLabel = 0;
      checked = Load(veskIndex(veskOffset(Deref(f.param(2)), 4), Load(f.param(0)), 4, 1));
    } else {
      checked = Range(VeskCtIntRange, Load(f.param(0)), 3, 0, 0);
    }
    VeskCtree* address = Bin(47, Load(f.param(1)), Bin(48, checked, K(4)));
    List body;
    body.add(Call(0, 290, {address, K(77)}, 1));
    body.add(Return(0));
    Routine r{.params = 12, .frame = 4, .callFlags = 1, .body = body.first};
    LONG at = generate(r);
    ASSERT_GE(at, 0);
    Linked m;
    m.link();
    DWORD array[4] = {3, 2, 0, 1};
    DWORD buf[4] = {0, 0, 0, 0};
    struct {
      LONG v;
      int cell;  // -1: the routine fails
    } plain[] = {{0, 0}, {3, 3}, {4, -1}, {-1, -1}}, index[] = {{0, 2}, {2, 1}, {3, -1}, {-1, -1}};
    for (auto& t : indexed ? index : plain) {
      Outcome o = run(m.at(at), {(DWORD)t.v, W(buf), W(array)}, {&buf[0], &buf[1], &buf[2], &buf[3]});
      ASSERT_EQ(o.exception, 0u) << t.v;
      ASSERT_EQ(o.results.size(), 1u) << t.v;
      EXPECT_EQ(o.results[0], t.cell >= 0 ? 1u : 0u) << t.v;
      for (int i = 0; i < 4; i++) EXPECT_EQ(o.seen[0][i], i == t.cell ? 77u : 0u) << t.v << " cell " << i;
    }
  }
}

TEST_F(StatementTest, DenseTableSharesEqualArms) {
  // proc p(s, x): case s of 0 => *x := 10 | 1 => *x := 20 | 2 => *x := 10 | 3 => *x := 10 end.
  f.params = 8;
  auto arm = [&](LONG v) { return Assign(Deref(f.param(1)), K(v)); };
  List body;
  body.add(Dense(Load(f.param(0)), {arm(10), arm(20), arm(10), arm(10)}));
  body.add(Return(0));
  Routine r{.params = 8, .body = body.first};
  DWORD dataBefore = sm.dataSize;
  LONG at = generate(r);
  ASSERT_GE(at, 0);
  ASSERT_EQ(sm.dataSize - dataBefore, 16u);
  DWORD* table = (DWORD*)(sm.dataBase + dataBefore);
  EXPECT_EQ(table[0], table[2]);
  EXPECT_EQ(table[0], table[3]);
  EXPECT_NE(table[0], table[1]);
  int relocs = 0;
  for (VeskReloc* q = sm.dataRelocs; q; q = q->next)
    if (q->flags == 0x11 && q->site >= dataBefore && q->site < dataBefore + 16) relocs++;
  EXPECT_EQ(relocs, 4);
  Linked m;
  m.link();
  struct {
    LONG s;
    DWORD x;
  } cases[] = {{0, 10}, {1, 20}, {2, 10}, {3, 10}, {4, 99}, {-1, 99}};
  for (auto& t : cases) {
    out = 99;
    Outcome o = run(m.at(at), {(DWORD)t.s, W(&out)});
    ASSERT_EQ(o.exception, 0u) << t.s;
    EXPECT_EQ(out, t.x) << t.s;
  }
}

TEST_F(StatementTest, DenseTableWithAllArmsEqualEmitsOneArm) {
  f.params = 8;
  auto arm = [&] { return Assign(Deref(f.param(1)), K(5)); };
  Routine r{.params = 8, .body = Dense(Load(f.param(0)), {arm(), arm(), arm()})};
  LONG one = generate(r);
  ASSERT_GE(one, 0);
  DWORD sizeOne = c.routineOffset - (DWORD)one;
  // The same with a single arm has the same size: no copy, and the last arm falls through.
  r.body = Dense(Load(f.param(0)), {arm()});
  LONG single = generate(r);
  EXPECT_EQ(c.routineOffset - (DWORD)single, sizeOne);
}

TEST_F(StatementTest, SparseTableOfIntegerKeys) {
  f.params = 8;
  auto arm = [&](LONG v) {
    List l;
    l.add(Assign(Deref(f.param(1)), K(v)));
    return l.first;
  };
  List dflt;
  dflt.add(Assign(Deref(f.param(1)), K(-1)));
  List body;
  body.add(Sparse(0, Load(f.param(0)), dflt.first,
                  {{W(K(100)), arm(1)}, {W(K(-5)), arm(2)}, {W(K(7)), arm(1)}, {W(K(1000000)), arm(3)}}));
  body.add(Return(0));
  Routine r{.params = 8, .body = body.first};
  LONG at = generate(r);
  ASSERT_GE(at, 0);
  Linked m;
  m.link();
  struct {
    LONG s, x;
  } cases[] = {{100, 1}, {-5, 2}, {7, 1}, {1000000, 3}, {0, -1}, {8, -1}};
  for (auto& t : cases) {
    out = 99;
    Outcome o = run(m.at(at), {(DWORD)t.s, W(&out)});
    ASSERT_EQ(o.exception, 0u) << t.s;
    EXPECT_EQ((LONG)out, t.x) << t.s;
  }
  // No rows at all: only the default runs.
  body = List();
  body.add(Sparse(0, Load(f.param(0)), dflt.first, {}));
  body.add(Return(0));
  r.body = body.first;
  at = generate(r);
  ASSERT_GE(at, 0);
  Linked m2;
  m2.link();
  out = 99;
  Outcome o = run(m2.at(at), {5, W(&out)});
  ASSERT_EQ(o.exception, 0u);
  EXPECT_EQ((LONG)out, -1);
}

TEST_F(StatementTest, TooManyCaseArmsIsInternalError704) {
  std::vector<std::pair<DWORD, VeskCtree*>> arms;
  for (int i = 0; i < 1024; i++) arms.push_back({W(K(i)), Assign(Slot(4), K(i))});
  Routine r{.frame = 4, .body = Sparse(0, Load(Slot(4)), nullptr, arms)};
  EXPECT_EQ(generate(r), -1);
  EXPECT_EQ(codeLastError, 704);
  arms.pop_back();
  r.body = Sparse(0, Load(Slot(4)), nullptr, arms);
  EXPECT_GE(generate(r), 0) << codeLastError;
}

TEST_F(StatementTest, InternalErrors) {
  struct {
    const char* what;
    std::function<VeskCtree*()> body;
    int error;
  } cases[] = {
      {"unknown statement kind", [] { return veskNewCtree(199, 4); }, 702},
      {"unknown expression kind", [] { return Assign(Slot(4), Un(38, K(1))); }, 702},
      {"jump back to an undefined label", [] { return LabelStmt(VeskCtStmtJumpBack, 1); }, 702},
      {"label beyond the label count", [] { return LabelStmt(VeskCtStmtLabel, 9); }, 702},
      {"unknown real kind", [] { return Assign(Slot(4), Un(104, K(1))); }, 703},
      {"a condition with no jump", [] { return Branch(Load(Slot(4)), 0, 1); }, 703},
      {"element size 3", [] { return Assign(Slot(4), Load(veskIndex(Slot(8), Load(Slot(4)), 3, 0))); }, 702},
  };
  for (auto& t : cases) {
    startModule();
    Routine r{.frame = 8, .labels = 2, .body = t.body()};
    EXPECT_EQ(generate(r), -1) << t.what;
    EXPECT_EQ(codeLastError, t.error) << t.what;
  }
}

TEST_F(StatementTest, QueryEntryCallsInitWithItsBody) {
  Routine r{.flags = CODE_ROUTINE_QUERY, .body = Return(0)};
  c.initFlags = 0x500000;
  LONG at = generate(r);
  ASSERT_GE(at, 0);
  // mov eax, body; push eax; push 0x500000; call [Init]; ret; then the routine.
  EXPECT_EQ(hex(c.codeBase + at, 19), "B8 12 00 00 00 50 68 00 00 50 00 FF 15 00 00 00 00 C3 55");
  bool body = false, init = false;
  for (VeskReloc* q = c.relocs; q; q = q->next) {
    if (q->flags == 0x18 && q->site == (DWORD)at + 1 && q->target == (DWORD)at + 18) body = true;
    if (q->flags == 0x1C && q->site == (DWORD)at + 13 && q->module == 0 && q->ordinal == 22) init = true;
  }
  EXPECT_TRUE(body);
  EXPECT_TRUE(init);
}

// The entry points take the caller-cleans convention: the build driver binds them through
// pointers of that type (a callee-cleans declaration does not convert).
TEST_F(StatementTest, EntryStubAndAlignment) {
  int(__cdecl * buildNumber)(void) = &CodeGetBuildNumber;
  int(__cdecl * init)(int, const char*) = &CodeInit;
  int(__cdecl * generateRoutine)(void) = &CodeGenerate;
  (void)generateRoutine;  // the binding itself is the check
  EXPECT_EQ(buildNumber(), 39);
  struct {
    int stub;
    DWORD codeflags, size;
  } cases[] = {{0, 0, 0}, {1, 0, 16}, {1, CODE_OPTIMIZE, 32}};
  for (auto& t : cases) {
    c.codeflags = t.codeflags;
    ASSERT_EQ(init(!t.stub, "m.zq"), 1);
    EXPECT_EQ(c.routineSize, t.size);
    if (t.stub) {
      EXPECT_EQ(hex(c.codeBase, 16), "55 8B EC B8 01 00 00 00 5D C2 0C 00 90 90 90 90");
      for (DWORD i = 16; i < t.size; i++) EXPECT_EQ(c.codeBase[i], 0x90);
    }
  }
  // A routine of 17 bytes is padded to 32.
  startModule();
  Routine r;
  r.params = 4;
  List body;
  body.add(Assign(Slot(0), K(0)));  // xor eax, eax; mov [ebp+8], eax
  body.add(Return(0));              // mov eax, 1; pop ebp; ret 4
  r.body = body.first;
  LONG at = generate(r);
  ASSERT_GE(at, 0);
  EXPECT_EQ(hex(c.codeBase + at, 17), "55 8B EC 33 C0 89 45 08 B8 01 00 00 00 5D C2 04 00");
  EXPECT_EQ(c.routineOffset - (DWORD)at, 32u);
  for (int i = 17; i < 32; i++) EXPECT_EQ(c.codeBase[at + i], 0x90);
  // 37 bytes: 48 without optimisation, 64 with its 32-byte alignment.
  body = List();
  for (int i = 0; i < 5; i++) body.add(Assign(Slot(0), K(0)));
  body.add(Return(0));
  r.body = body.first;
  for (DWORD flags : std::vector<DWORD>{0, CODE_OPTIMIZE}) {
    r.codeflags = flags;
    at = generate(r);
    ASSERT_GE(at, 0);
    EXPECT_EQ(c.routineOffset - (DWORD)at, flags ? 64u : 48u);
  }
}

TEST_F(StatementTest, ScopeBlocksAddressTheirOwnSlots) {
  // params 4, frame 16: scope 0's base is 24.  A block of 8 bytes at depth 1 has base 16; after
  // it the enclosing base is lowered by the block's adjustment (4).
  auto block = [](VeskCtree* list, DWORD bytes, LONG adjust) {
    VeskCtScope* b = (VeskCtScope*)veskNewCtree(VeskCtStmtScope, 16);
    b->h.attr = 1;
    b->list = list;
    b->blockBytes = bytes;
    b->adjustment = adjust;
    return &b->h;
  };
  List inner;
  inner.add(Assign(Slot(12, 1), Load(Slot(20, 0))));  // [ebp+4] := [ebp+4]
  List body;
  body.add(block(inner.first, 8, 4));
  body.add(Assign(Slot(20, 0), K(0)));  // now at [ebp+0]
  body.add(Return(0));
  Routine r{.params = 4, .frame = 16, .scopes = 1, .body = body.first};
  LONG at = generate(r);
  ASSERT_GE(at, 0);
  EXPECT_EQ(hex(c.codeBase + at + 6, 11), "8B 45 04 89 45 04 33 C0 89 45 00");
  // A slot of a scope deeper than the current one is internal error 702.
  List bad;
  bad.add(Assign(Slot(4, 2), K(1)));
  r.body = block(bad.first, 4, 0);
  r.scopes = 2;
  EXPECT_EQ(generate(r), -1);
  EXPECT_EQ(codeLastError, 702);
}

TEST_F(StatementTest, AFaultWhileGeneratingIsReportedNotRaised) {
  // A destination pointing nowhere: the generator reads it and faults.
  VeskCtAssign* a = (VeskCtAssign*)Assign(Slot(4), K(1));
  a->destination = (VeskCtree*)(ULONG_PTR)0x10;
  Routine r{.frame = 4, .body = &a->h};
  EXPECT_EQ(generate(r), -1);
  // The generator goes on with the next routine.
  r.body = Return(0);
  EXPECT_GE(generate(r), 0);
}

// The fixed sequences of the statement kinds, byte for byte after the prologue (params 4: the
// parameter at [ebp+8]; with a frame of 4, the local at [ebp+0]), with the relocations of their
// address fields (routine-relative sites).
TEST_F(StatementTest, StatementSequencesGiveTheirBytes) {
  struct Reloc {
    DWORD flags, site, ordinal, target;
  };
  struct {
    const char* what;
    DWORD frame, flags;
    std::function<VeskCtree*(const Frame&)> body;
    const char* bytes;
    std::vector<Reloc> relocs;
  } cases[] = {
      {"no-choice-point block: cmp esp, ebp; jb over it (rel32)", 0, 1,
       [](const Frame& g) {
         VeskCtBlock* nc = (VeskCtBlock*)veskNewCtree(VeskCtStmtNoChoice, 8);
         nc->list = Assign(g.param(0), K(0));
         return List().add(&nc->h).add(Return(0)).first;
       },
       "3B E5 0F 82 05 00 00 00 33 C0 89 45 08 B8 01 00 00 00 5D C2 04 00", {}},
      {"call with a positive adjustment", 0, 1,
       [](const Frame&) { return List().add(Call(0, 290, {K(1), K(2)}, 1, 8)).add(Return(0)).first; },
       "6A 02 6A 01 FF 15 00 00 00 00 83 C4 08 B8 01 00 00 00", {{0x1C, 6, 290, 0}}},
      {"call with a negative adjustment: dropped only at the stack pointer of no choice point", 0, 1,
       [](const Frame&) { return List().add(Call(0, 290, {K(1), K(2)}, 1, -8)).add(Return(0)).first; },
       "6A 02 6A 01 FF 15 00 00 00 00 8D 4D F8 3B E1 72 03 83 C4 08 B8 01 00 00 00", {{0x1C, 6, 290, 0}}},
      {"dense table: bounds, jmp [eax*4+table], arms, the last one falling through", 0, 1,
       [](const Frame& g) {
         return List().add(Dense(Load(g.param(0)), {Assign(g.param(0), K(1)), Assign(g.param(0), K(2))})).add(Return(0)).first;
       },
       "8B 45 08 83 F8 02 0F 83 1C 00 00 00 FF 24 85 00 00 00 00 B8 01 00 00 00 89 45 08 E9 08 00 00 00 "
       "B8 02 00 00 00 89 45 08 B8 01 00 00 00",
       {{0x28, 15, 0, 0}}},
      {"sparse table of I keys: the search loop, the match jump, arms, default", 0, 1,
       [](const Frame& g) {
         return List()
             .add(Sparse(0, Load(g.param(0)), Assign(g.param(0), K(9)),
                         {{W(K(5)), Assign(g.param(0), K(1))}, {W(K(7)), Assign(g.param(0), K(2))}}))
             .add(Return(0))
             .first;
       },
       "8B 45 08 B9 02 00 00 00 BB 00 00 00 00 3B 03 74 0D 83 C3 08 83 E9 01 75 F4 E9 1D 00 00 00 FF 63 04 "
       "B8 01 00 00 00 89 45 08 E9 15 00 00 00 B8 02 00 00 00 89 45 08 E9 08 00 00 00 B8 09 00 00 00 89 45 08",
       {{0x28, 9, 0, 0}}},
      {"sparse table of string keys: the comparison is a call", 0, 1,
       [](const Frame& g) {
         char* key = (char*)VeskAllocDataHeapExt(4);
         strcpy(key, "ab");
         return List().add(Sparse(5, Load(g.param(0)), nullptr, {{W(key), Assign(g.param(0), K(1))}})).add(Return(0)).first;
       },
       "8B 45 08 B9 01 00 00 00 BB 04 00 00 00 FF 15 00 00 00 00 74 0D 83 C3 08 83 E9 01 75 F0 E9 10 00 00 00 "
       "FF 63 04 B8 01 00 00 00 89 45 08 E9 00 00 00 00 B8 01 00 00 00",
       {{0x28, 9, 0, 4}, {0x1C, 15, 302, 0}}},
      {"range check with nothing pushed: cmp, jg to the failure label", 0, 1,
       [](const Frame& g) {
         return List().add(Assign(g.param(0), Range(VeskCtIntRange, Load(g.param(0)), 3, 0x80000000, 0))).add(Return(0)).first;
       },
       "8B 45 08 83 F8 03 0F 8F 0A 00 00 00 89 45 08 B8 01 00 00 00 EB 02 33 C0 5D C2 04 00", {}},
      {"range check of a type with neither bound: the value only", 0, 1,
       [](const Frame& g) {
         return List()
             .add(Assign(g.param(0), Range(VeskCtIntRange, Load(g.param(0)), 0x7FFFFFFF, 0x80000000, 0)))
             .add(Return(0))
             .first;
       },
       "8B 45 08 89 45 08 B8 01 00 00 00 5D C2 04 00", {}},
      {"range check with 4 bytes pushed: each bound jumps over a block that drops them", 0, 1,
       [](const Frame& g) {
         return List()
             .add(Call(0, 290, {Range(VeskCtIntRange, Load(g.param(0)), 3, 0, 0), K(77)}, 1))
             .add(Return(0))
             .first;
       },
       "6A 4D 8B 45 08 83 F8 03 7E 08 83 C4 04 E9 1A 00 00 00 85 C0 7D 08 83 C4 04 E9 0E 00 00 00 50 "
       "FF 15 00 00 00 00 B8 01 00 00 00 EB 02 33 C0 5D C2 04 00",
       {}},
      {"pred condition failing into Fail: the inverted short jump over jmp [Fail]", 0, 0,
       [](const Frame& g) { return List().add(Branch(Bin(45, Load(g.param(0)), K(1)), 0, -1)).add(PredReturn()).first; },
       "8B 45 08 B9 01 00 00 00 3B C1 74 06 FF 25 00 00 00 00 3B E5", {{0x1C, 14, 21, 0}}},
      {"return resetting the heap top from its mark", 4, 1,
       [](const Frame& g) { return Return(0, g.local(0)); },
       "B8 01 00 00 00 8B 5D 00 8B 0D 00 00 00 00 89 19 83 C4 04 5D C2 04 00", {{0x2C, 10, 6, 0}}},
      {"element of an own-data array at a variable index: the base address loaded with lea", 0, 1,
       [](const Frame& g) {
         VeskCtree* element = veskIndex(veskDataOperand(1, -1, 0x10), Load(g.param(0)), 4, 0);
         return List().add(Assign(g.param(0), Load(element))).add(Return(0)).first;
       },
       "8B 45 08 8D 0D 10 00 00 00 8B 04 81 89 45 08", {{0x28, 5, 0, 0x10}}},
      {"own entry address", 0, 1,
       [](const Frame& g) { return List().add(Assign(g.param(0), veskEntryAddress(1, 2, 12))).add(Return(0)).first; },
       "B8 00 00 00 00 89 45 08", {{0x0E, 1, 2, 12}}},
      {"another module's entry address: through its import slot", 0, 1,
       [](const Frame& g) { return List().add(Assign(g.param(0), veskEntryAddress(0, 21, 0))).add(Return(0)).first; },
       "B8 00 00 00 00 8B 00 89 45 08", {{0x1C, 1, 21, 0}}},
  };
  for (auto& t : cases) {
    startModule();
    Frame g{4, t.frame};
    Routine r{.params = 4, .frame = t.frame, .flags = t.flags, .callFlags = 1, .body = t.body(g)};
    LONG at = generate(r);
    ASSERT_GE(at, 0) << t.what << " " << codeLastError;
    DWORD prologue = t.frame ? 6 : 3;
    std::string want = t.bytes;
    EXPECT_EQ(hex(c.codeBase + at + prologue, (want.size() + 1) / 3), want) << t.what;
    for (const Reloc& w : t.relocs) {
      bool found = false;
      for (VeskReloc* q = c.relocs; q; q = q->next)
        if (q->flags == w.flags && q->site == (DWORD)at + prologue + w.site && q->target == w.target &&
            (!(w.flags & 4) || q->ordinal == w.ordinal))
          found = true;
      EXPECT_TRUE(found) << t.what << ": relocation " << std::hex << w.flags << " at " << std::dec << w.site;
    }
  }
}

int WINAPI noDoubleClick(EdiDoc*) { return 0; }

// A module whose code passes the code image is told so at the routine that passes it, as an
// error of the module (not an internal error).
TEST_F(StatementTest, CodeBeyondTheImageIsAnErrorAtTheRoutineThatPassesIt) {
  static bool panes = HelpInit(NULL) && IDEMsgInitPanes(&noDoubleClick, 0);
  ASSERT_TRUE(panes);
  IDEMsgClearWindow(MSG_PANE_BUILD);
  // About 1.1 MB of code: 140000 assignments of 8 bytes.
  List body;
  for (int i = 0; i < 140000; i++) body.add(Assign(Slot(8), K(5)));
  Routine r{.frame = 4, .body = body.first};
  const char* source = sm.sourceName;
  sm.sourceName = "dir/m.zq";
  c.routineLine = 6;
  c.routineColumn = 2;
  EXPECT_EQ(generate(r), -1);
  sm.sourceName = source;
  EXPECT_EQ(codeLastError, 709);
  MsgPrintQueued();
  std::string said;
  EdiDoc* pane = IDEMsgGetEditor(MSG_PANE_BUILD);
  for (EdiLine* n = pane ? pane->head.next : nullptr; n; n = n->next) said += std::string(n->text, n->length) + "\n";
  EXPECT_NE(said.find("m.zq:7:3: error 02C5: the module's code is larger than the code image, whose size is fixed at "
                      "1024 KB. Split the module."),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("Internal compiler error"), std::string::npos) << said;
}

// The main window of these tests: it prints what other threads post to the panes, as the IDE's
// does.
LRESULT CALLBACK printingWindow(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_IDE_PRINTPANE) return MsgPrintPosted(wp, lp);
  return DefWindowProcA(w, m, wp, lp);
}

// An internal error of the generator is printed and shown in the error dialog with its code, on
// the thread that generates (the IDE's build thread); a program that has no main window (the
// command-line compiler) only prints it.  A full code image is an error of the module: printed,
// no dialog.
TEST_F(StatementTest, InternalErrorsAreShownInTheErrorDialogWhereThereIsAMainWindow) {
  static bool panes = IDEMsgInitPanes(&noDoubleClick, 0);
  ASSERT_TRUE(panes);
  WNDCLASSA wc{};
  wc.lpfnWndProc = printingWindow;
  wc.lpszClassName = "InternalErrorMain";
  RegisterClassA(&wc);
  HWND main = CreateWindowExA(0, "InternalErrorMain", "", WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 80, 600, 400, NULL,
                              NULL, NULL, NULL);
  ASSERT_NE(main, (HWND)NULL);
  // A statement kind the generator does not handle (702); an R sum nested to the right deeper
  // than the x87 stack (708); 140 000 assignments, more code than the image holds (709).
  auto unknownStatement = [] { return veskNewCtree(VeskCtStmtNop + 1000, 4); };
  auto deepRealSum = [] {
    VeskCtree* t = RK(1.0);
    for (int i = 0; i < 8; i++) t = Bin(VeskCtRealAdd, RK(1.0), t);
    return Assign(Slot(8), t);
  };
  auto tooMuchCode = [] {
    List body;
    for (int i = 0; i < 140000; i++) body.add(Assign(Slot(8), K(5)));
    return body.first;
  };
  struct Case {
    const char* what;
    std::function<VeskCtree*()> body;
    bool mainWindow;
    int code;
    const char* printed;
    const char* dialog;  // nullptr: none
  } cases[] = {
      {"702 in the IDE", unknownStatement, true, 702, "Internal compiler error 702, compilation aborted.", "702"},
      {"708 in the IDE", deepRealSum, true, 708, "Internal compiler error 708, compilation aborted.", "708"},
      {"702 without a main window", unknownStatement, false, 702, "Internal compiler error 702, compilation aborted.",
       nullptr},
      {"a full code image in the IDE", tooMuchCode, true, 709, "the module's code is larger than the code image", nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    HelpInit(k.mainWindow ? main : NULL);
    IDEMsgClearWindow(MSG_PANE_BUILD);
    startModule();
    Routine r{.frame = 16, .body = k.body()};
    struct Job {
      const Routine* routine;
      LONG at = 0;
      std::vector<std::string> dialogs;  // the texts of the dialogs shown
    } job{&r};
    HANDLE thread = CreateThread(
        NULL, 0,
        [](LPVOID p) WINAPI -> DWORD {
          Job* j = (Job*)p;
          zqtest::ModalDriver driver([j](HWND dialog) {
            if (!dialog) return false;
            char text[64] = "";
            GetDlgItemTextA(dialog, 40000, text, sizeof text);
            j->dialogs.push_back(text);
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
            return true;
          });
          j->at = generate(*j->routine);
          return 0;
        },
        &job, 0, NULL);
    ASSERT_NE(thread, (HANDLE)NULL);
    // The generating thread's prints come to this thread's main window.
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, 60000, QS_ALLINPUT) != WAIT_OBJECT_0) {
      MSG m;
      while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    }
    CloseHandle(thread);
    MSG m;
    while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    MsgPrintQueued();
    EXPECT_EQ(job.at, -1);
    EXPECT_EQ(codeLastError, k.code);
    std::string said;
    EdiDoc* pane = IDEMsgGetEditor(MSG_PANE_BUILD);
    for (EdiLine* n = pane ? pane->head.next : nullptr; n; n = n->next) said += std::string(n->text, n->length) + "\n";
    EXPECT_NE(said.find(k.printed), std::string::npos) << said;
    EXPECT_EQ(job.dialogs, k.dialog ? std::vector<std::string>{k.dialog} : std::vector<std::string>{});
  }
  HelpInit(NULL);
  DestroyWindow(main);
}

}  // namespace
