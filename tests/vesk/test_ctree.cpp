// Code trees: node sizes from the builders, the statement list order, the structural equality
// that shares case arms, and the heap and data tables the builders allocate from.
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <vesk_shared.h>

namespace {

// Link fields are DWORDs that hold node addresses, so these two casts convert between link and
// pointer. They keep the whole address only where pointers are 32 bits wide.
VeskCtree* P(DWORD v) { return (VeskCtree*)(ULONG_PTR)v; }
DWORD W(const void* p) { return (DWORD)(ULONG_PTR)p; }

class CtreeTest : public ::testing::Test {
 protected:
  // Besides emptying the tables, veskBuild is zeroed so that no statement chain, term or fail
  // label carries over from the test before. Module index 2 decides which operands count as the
  // module's own, as the entry address test shows.
  void SetUp() override {
    ASSERT_EQ(veskTablesEnsure(), 1);
    veskTablesEmpty();
    memset(&veskBuild, 0, sizeof veskBuild);
    sm.callFlags = 0;
    sm.moduleIndex = 2;
  }
  // Bytes the builder took from the heap table.
  DWORD taken(const std::function<void()>& f) {
    // The difference of two heap marks also counts nodes a builder allocates on the way, so
    // operands have to be built before the measured call.
    DWORD before = veskHeapMark();
    f();
    return veskHeapMark() - before;
  }
};

TEST_F(CtreeTest, BuildersTakeExactlyTheirNodeSizes) {
  // Built ahead of the table so that its 12 bytes are not charged to the cases that use it as an
  // operand.
  VeskCtree* op = veskDataOperand(2, -1, 0);
  // The sizes add up from parts. A call takes 18 bytes plus 4 for each argument, so three
  // arguments give 30. A data operand with an offset is a 12-byte data node under a 12-byte offset
  // node, 24 in all, while an offset of 0 adds no node.
  struct {
    const char* what;
    std::function<void()> f;
    DWORD bytes;
  } cases[] = {
      {"offset", [&] { veskOffset(op, 8); }, 12},
      {"offset 0 is the operand itself", [&] { veskOffset(op, 0); }, 0},
      {"deref", [&] { veskDeref(op); }, 8},
      {"index", [&] { veskIndex(op, op, 4, 1); }, 18},
      {"data", [] { veskDataOperand(1, 5, 0); }, 12},
      {"data with an offset", [] { veskDataOperand(1, -1, 16); }, 24},
      {"entry address", [] { veskEntryAddress(2, 3, 0); }, 20},
      {"call with 3 arguments", [] { veskCallNode(0, 20, 3); }, 30},
      {"call with no argument", [] { veskCallNode(0, 20, 0); }, 18},
      {"assign", [&] { veskAssignNode(op, op); }, 16},
      {"branch", [&] { veskBranch(op, 0, 1); }, 20},
      {"pred return has a link", [] { veskNewCtree(VeskCtStmtPredReturn, 4); }, 8},
      {"position", [] {
         DWORD synt[4] = {1, 7, 9, 0};
         veskPosition(synt, 3);
       }, 20},
      {"no position for node 0", [] { veskPosition(nullptr, 3); }, 0},
  };
  for (auto& t : cases) EXPECT_EQ(taken(t.f), t.bytes) << t.what;
}

TEST_F(CtreeTest, BuildersFillTheirFields) {
  VeskCtree* op = veskDataOperand(2, -1, 0);
  VeskCtIndex* x = nullptr;
  // The label has to be set before veskIndex runs, because the builder copies the current fail
  // label into the node.
  veskBuild.failLabel = 7;
  x = (VeskCtIndex*)veskIndex(op, op, 8, 1);
  EXPECT_EQ(x->h.kind, VeskCtIndexKind);
  EXPECT_EQ(x->size, 8);
  EXPECT_EQ(x->check, 1);
  EXPECT_EQ(x->label, 7);
  // The builder also leaves its node in veskBuild.term, so that state changes along with the
  // returned pointer.
  EXPECT_EQ(veskBuild.term, &x->h);

  VeskCtCall* k = (VeskCtCall*)veskCallNode(1, 44, 2);
  EXPECT_EQ(k->h.attr, 2);
  EXPECT_EQ(k->module, 1);
  EXPECT_EQ(k->form, 0);
  EXPECT_EQ(k->ordinal, 44);
  EXPECT_EQ(k->adjust, 0);
  EXPECT_EQ(sm.callFlags & 1, 1u);

  VeskCtEntry* own = (VeskCtEntry*)veskEntryAddress(2, 5, 9);
  VeskCtEntry* other = (VeskCtEntry*)veskEntryAddress(1, 5, 9);
  // The link tells own entries from foreign ones: module 2 equals sm.moduleIndex and gives 1,
  // module 1 gives 0.
  EXPECT_EQ(own->h.link, 1u);
  EXPECT_EQ(other->h.link, 0u);
  EXPECT_EQ(own->entry, 5);
  EXPECT_EQ(own->target, 9u);

  DWORD synt[4] = {0x25, 12, 70000, 0};  // kind, column, line, parent
  VeskCtPosition* p = (VeskCtPosition*)veskPosition(synt, 0x25);
  EXPECT_EQ(p->line, 70000u);
  EXPECT_EQ(p->column, 12u);
  EXPECT_EQ(p->syntKind, 0x25u);

  VeskCtOffset* d = (VeskCtOffset*)veskDataOperand(3, -1, 40);
  // A displacement other than 0 puts an offset node on top: offset 40 links to a data node, whose
  // own link is the module index 3.
  EXPECT_EQ(d->h.kind, VeskCtOffsetKind);
  EXPECT_EQ(d->displacement, 40);
  EXPECT_EQ(P(d->h.link)->kind, VeskCtDataKind);
  EXPECT_EQ(P(d->h.link)->link, 3u);
}

TEST_F(CtreeTest, StatementsAreLinkedNewestFirstThenReversed) {
  VeskCtree* op = veskDataOperand(2, -1, 0);
  // The builders for statements push onto veskBuild.statements by themselves, so the order of
  // these three calls is the program order a, b, c3.
  VeskCtree* a = veskCallStatement2(0, 20, op, op);
  VeskCtree* b = veskBranch(op, 1, -1);
  VeskCtree* c3 = veskCallStatement3(0, 40, op, op, op);
  EXPECT_EQ(veskBuild.statements, c3);
  EXPECT_EQ(P(c3->link), b);
  EXPECT_EQ(P(b->link), a);
  // Reversal relinks the same nodes instead of copying them: c3, b, a becomes a, b, c3. The former
  // head must end with link 0, or a walk over the list would not stop.
  VeskCtree* first = veskReverseStatements(veskBuild.statements);
  EXPECT_EQ(first, a);
  EXPECT_EQ(P(a->link), b);
  EXPECT_EQ(P(b->link), c3);
  EXPECT_EQ(c3->link, 0u);
}

// Builders of nodes for the equality table.
VeskCtree* k(LONG v, int kind = VeskCtIntConst) {
  VeskCtree* t = veskNewCtree(kind, 4);
  // For constants the link field holds the value itself and not a node address.
  t->link = (DWORD)v;
  return t;
}
VeskCtree* slot(LONG off, int scope = 0) {
  VeskCtSlot* s = (VeskCtSlot*)veskNewCtree(VeskCtSlotKind, 8);
  s->h.link = (DWORD)off;
  s->scope = (DWORD)scope;
  return &s->h;
}
VeskCtree* un(int kind, VeskCtree* op) {
  VeskCtree* t = veskNewCtree(kind, 4);
  t->link = W(op);
  return t;
}
// A binary node keeps its left operand in the header's link and only the right one in a field of
// its own.
VeskCtree* bin(int kind, VeskCtree* l, VeskCtree* r) {
  VeskCtBinary* b = (VeskCtBinary*)veskNewCtree(kind, 8);
  b->h.link = W(l);
  b->right = r;
  return &b->h;
}
VeskCtree* real(double v) {
  VeskCtReal* t = (VeskCtReal*)veskNewCtree(VeskCtRealConst, 8);
  t->value = v;
  return (VeskCtree*)t;
}
VeskCtree* pos(DWORD line) {
  VeskCtPosition* p = (VeskCtPosition*)veskNewCtree(VeskCtStmtPosition, 16);
  p->line = line;
  return &p->h;
}
VeskCtree* assign(VeskCtree* d, VeskCtree* s) { return veskAssignNode(d, s); }
// Chains the nodes in argument order through their link fields, overwriting whatever link a
// builder left there. A node can therefore stand in one list only, and the last one ends with link
// 0. An empty list gives null.
VeskCtree* list(std::initializer_list<VeskCtree*> ss) {
  VeskCtree* first = nullptr;
  VeskCtree* last = nullptr;
  for (VeskCtree* s : ss) {
    s->link = 0;
    if (last) last->link = W(s);
    else first = s;
    last = s;
  }
  return first;
}
VeskCtree* call(int module, int ord, std::initializer_list<VeskCtree*> args, LONG adjust = 0) {
  // The argument count fixes the size of the node, so it must be passed here before the args are
  // filled in below.
  VeskCtCall* c = (VeskCtCall*)veskCallNode(module, ord, (int)args.size());
  int i = 0;
  for (VeskCtree* a : args) c->args[i++] = a;
  c->adjust = adjust;
  return &c->h;
}
// Lays out a record as limb count, signed size, limb address, then the limbs right behind it. For
// big(2, {1, 2}) that is 12 + 8 = 20 bytes. The sign sits in the size alone, so big(-2, {1, 2})
// differs from it in one word.
DWORD* big(LONG size, std::initializer_list<DWORD> limbs) {
  DWORD* r = (DWORD*)veskAllocHeap(12 + 4 * (DWORD)limbs.size());
  r[0] = (DWORD)limbs.size();
  r[1] = (DWORD)size;
  r[2] = W(r + 3);
  int i = 0;
  for (DWORD l : limbs) r[3 + i++] = l;
  return r;
}
VeskCtree* bigk(DWORD* b) {
  VeskCtree* t = veskNewCtree(VeskCtBigKind, 4);
  t->link = W(b);
  return t;
}
// Stores the address of the text without copying it, so the characters must outlive the node.
VeskCtree* str(const char* s) {
  VeskCtree* t = veskNewCtree(VeskCtString, 4);
  t->link = W(s);
  return t;
}

TEST_F(CtreeTest, SameCtreeComparesStructure) {
  // Separate arrays give s1 and s2 different addresses with equal text, so the case fails if only
  // the pointers are compared.
  char s1[] = "abc", s2[] = "abc", s3[] = "abd";
  struct {
    const char* what;
    std::function<VeskCtree*()> a, b;
    int same;
  } cases[] = {
      {"both empty", [] { return nullptr; }, [] { return nullptr; }, 1},
      {"one empty", [] { return k(1); }, [] { return nullptr; }, 0},
      {"equal constants", [] { return k(5); }, [] { return k(5); }, 1},
      {"different constants", [] { return k(5); }, [] { return k(6); }, 0},
      {"different kinds", [] { return k(5); }, [] { return k(5, VeskCtL32Const); }, 0},
      {"slots by offset and scope", [] { return slot(8, 1); }, [] { return slot(8, 1); }, 1},
      {"slots of other scopes", [] { return slot(8, 1); }, [] { return slot(8, 2); }, 0},
      {"loads", [] { return un(55, slot(4)); }, [] { return un(55, slot(4)); }, 1},
      {"loads of other slots", [] { return un(55, slot(4)); }, [] { return un(55, slot(8)); }, 0},
      {"sums", [] { return bin(47, un(55, slot(4)), k(1)); }, [] { return bin(47, un(55, slot(4)), k(1)); }, 1},
      {"sums differing on the right", [] { return bin(47, un(55, slot(4)), k(1)); },
       [] { return bin(47, un(55, slot(4)), k(2)); }, 0},
      {"L32 sums never", [] { return bin(667, k(1), k(1)); }, [] { return bin(667, k(1), k(1)); }, 0},
      {"L32 comparisons never", [] { return bin(660, k(1), k(1)); }, [] { return bin(660, k(1), k(1)); }, 0},
      {"reals by value", [] { return real(1.5); }, [] { return real(1.5); }, 1},
      {"reals 0 and -0 differ", [] { return real(0.0); }, [] { return real(-0.0); }, 0},
      {"strings by text", [&] { return str(s1); }, [&] { return str(s2); }, 1},
      {"strings differing", [&] { return str(s1); }, [&] { return str(s3); }, 0},
      {"big integers by value", [] { return bigk(big(2, {1, 2})); }, [] { return bigk(big(2, {1, 2})); }, 1},
      {"big integers by sign", [] { return bigk(big(2, {1, 2})); }, [] { return bigk(big(-2, {1, 2})); }, 0},
      {"arms differing only in positions",
       [] { return list({pos(1), assign(slot(4), k(1)), pos(2)}); },
       [] { return list({pos(7), assign(slot(4), k(1)), pos(9)}); }, 1},
      {"arms of different lengths", [] { return list({assign(slot(4), k(1))}); },
       [] { return list({assign(slot(4), k(1)), assign(slot(4), k(1))}); }, 0},
      {"calls without arguments", [] { return call(0, 23, {}); }, [] { return call(0, 23, {}); }, 1},
      {"calls of other entries", [] { return call(0, 23, {}); }, [] { return call(0, 24, {}); }, 0},
      {"calls with other arguments", [] { return call(0, 23, {k(1)}); }, [] { return call(0, 23, {k(2)}); }, 0},
      {"calls with other stack adjustments", [] { return call(0, 23, {}, 8); }, [] { return call(0, 23, {}, -8); }, 0},
      {"pred returns never", [] { return veskNewCtree(VeskCtStmtPredReturn, 4); },
       [] { return veskNewCtree(VeskCtStmtPredReturn, 4); }, 0},
      {"entry addresses never", [] { return veskEntryAddress(1, 1, 0); }, [] { return veskEntryAddress(1, 1, 0); }, 0},
  };
  for (auto& t : cases) {
    VeskCtree* a = t.a();
    VeskCtree* b = t.b();
    EXPECT_EQ(VeskSameCtree(a, b), t.same) << t.what;
    // The comparison must give the same answer in both directions, which matters most for null
    // against a tree and for lists of different lengths.
    EXPECT_EQ(VeskSameCtree(b, a), t.same) << t.what << " (swapped)";
  }
  VeskCtree* x = bin(48, k(3), k(4));
  EXPECT_EQ(VeskSameCtree(x, x), 1);
}

// The exports take the caller-cleans convention (plain names): the code generator and the IDE
// bind them through pointers of that type.
TEST_F(CtreeTest, ExportsTakeTheCallerCleansConvention) {
  // The assignments themselves are a check: the pointer types spell out the convention, so an
  // export declared with another one does not compile where conventions are distinct types.
  int(__cdecl * same)(const VeskCtree*, const VeskCtree*) = &VeskSameCtree;
  void*(__cdecl * allocData)(DWORD) = &VeskAllocDataHeapExt;
  VeskReloc*(__cdecl * newReloc)(void) = &VeskNewReloc;
  void(__cdecl * terminate)(void) = &VeskTerminateHeap;
  VeskCtree* a = k(5);
  EXPECT_EQ(same(a, k(5)), 1);
  EXPECT_EQ(same(a, k(6)), 0);
  DWORD before = sm.dataSize;
  // An allocation returns the end of the image as it was before the call, so the old size has to
  // be read first.
  EXPECT_EQ(allocData(8), sm.dataBase + before);
  VeskReloc* r = newReloc();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(sm.dataRelocs, r);
  terminate();
  EXPECT_EQ(sm.dataBase, nullptr);
  EXPECT_EQ(sm.dataRelocs, nullptr);
  // Terminating cleared the image base and the relocation list, so the tables are set up again
  // before the test ends.
  ASSERT_EQ(veskTablesEnsure(), 1);
}

TEST_F(CtreeTest, DataImageAndRelocations) {
  BYTE* base = sm.dataBase;
  void* a = VeskAllocDataHeapExt(12);
  void* b = VeskAllocDataHeapExt(5);
  EXPECT_EQ(a, base);
  EXPECT_EQ(b, base + 12);  // no rounding
  EXPECT_EQ(sm.dataSize, 17u);
  VeskReloc* r1 = VeskNewReloc();
  VeskReloc* r2 = VeskNewReloc();
  ASSERT_NE(r1, nullptr);
  EXPECT_EQ(sm.dataRelocs, r2);
  EXPECT_EQ(r2->next, r1);
}

TEST_F(CtreeTest, FullTablesReportInsteadOfJumping) {
  VeskTerminateHeap();
  // The sizes are given while no tables exist, and the ensure call after it then creates both with
  // 64 bytes.
  veskSetTableSizes(64, 64);
  ASSERT_EQ(veskTablesEnsure(), 1);
  // The heap table holds three relocation records; the fourth is refused (nobody armed a jump
  // buffer for the code generator's calls).
  EXPECT_NE(VeskNewReloc(), nullptr);
  EXPECT_NE(VeskNewReloc(), nullptr);
  EXPECT_NE(VeskNewReloc(), nullptr);
  EXPECT_EQ(VeskNewReloc(), nullptr);
  EXPECT_NE(VeskAllocDataHeapExt(60), nullptr);
  // Growing the data image: either in place (room given) or moved (0, the base renamed).
  BYTE* before = sm.dataBase;
  // 60 bytes are taken out of 64, so 40 more cannot fit without growth. A moved image makes
  // earlier pointers stale, which is why the base is saved first and compared afterwards.
  void* p = VeskAllocDataHeapExt(40);
  if (sm.dataBase == before) {
    EXPECT_NE(p, nullptr);
  } else {
    EXPECT_EQ(p, nullptr);
  }
  EXPECT_GE(veskDataCapacity(), 96u);
  VeskTerminateHeap();
  // Takes back the 64-byte sizes, which would otherwise outlast this test, and the next line
  // builds the tables again.
  veskSetTableSizes(0, 0);
  ASSERT_EQ(veskTablesEnsure(), 1);
}

}  // namespace
