// Code that calls the run-time library for L comparisons, L to R, L range checks and the
// sparse case tables of strings.  The run-time library does not build those exports yet, so
// their import slots hold stand-ins with the same conventions: the stand-in's operands are
// addresses of 32-bit values.
#include "code_test.h"

using namespace ct;

extern "C" {
// casestrcompare's register contract: selector in EAX (a string), row at EBX ({key, address}),
// EAX, EBX and ECX kept, zero flag set on a match.
void testCaseStrCompare(void);
__asm__(
    ".text\n"
    ".globl testCaseStrCompare\n"
    "testCaseStrCompare:\n"
    "  pushl %esi\n"
    "  pushl %edi\n"
    "  pushl %eax\n"
    "  movl %eax, %esi\n"
    "  movl (%ebx), %edi\n"
    "1:\n"
    "  movb (%esi), %al\n"
    "  cmpb (%edi), %al\n"
    "  jne 2f\n"
    "  testb %al, %al\n"
    "  je 2f\n"
    "  incl %esi\n"
    "  incl %edi\n"
    "  jmp 1b\n"
    "2:\n"
    "  popl %eax\n"
    "  popl %edi\n"
    "  popl %esi\n"
    "  ret\n");
}

namespace {

int sign(LONG a, LONG b) { return a < b ? -1 : a > b ? 1 : 0; }
// Stand-ins: values behind addresses (B) or plain (H).
int WINAPI compareBB(const LONG* a, const LONG* b) { return sign(*a, *b) * 5; }
int WINAPI compareBH(const LONG* a, LONG h) { return sign(*a, h) * 3; }
int WINAPI compareHB(LONG h, const LONG* b) { return sign(h, *b) * 7; }
double WINAPI bigToR(const LONG* a) { return (double)*a * 0.5; }

double WINAPI mulBR(const LONG* a, double x) { return *a * x; }
double WINAPI addBR(const LONG* a, double x) { return *a + x; }
double WINAPI subBR(const LONG* a, double x) { return *a - x; }
double WINAPI divBR(const LONG* a, double x) { return *a / x; }
double WINAPI mulRB(double x, const LONG* a) { return x * *a; }
double WINAPI addRB(double x, const LONG* a) { return x + *a; }
double WINAPI subRB(double x, const LONG* a) { return x - *a; }
double WINAPI divRB(double x, const LONG* a) { return x / *a; }
int WINAPI compareBR(const LONG* a, double x) { return *a < x ? -2 : *a > x ? 2 : 0; }
int WINAPI compareRB(double x, const LONG* a) { return x < *a ? -2 : x > *a ? 2 : 0; }

class RuntimeCallTest : public CodeTest {
 protected:
  Frame f{12, 0};
  DWORD out = 0;
  void overrides(Linked& m) {
    m.overrides[415] = W((void*)&compareBB);
    m.overrides[425] = W((void*)&compareBH);
    m.overrides[435] = W((void*)&compareHB);
    m.overrides[403] = W((void*)&bigToR);
    m.overrides[302] = W((void*)&testCaseStrCompare);
    const void* mixed[][2] = {{(void*)&addBR, (void*)440}, {(void*)&subBR, (void*)441}, {(void*)&mulBR, (void*)442},
                              {(void*)&divBR, (void*)443}, {(void*)&compareBR, (void*)445},
                              {(void*)&addRB, (void*)450}, {(void*)&subRB, (void*)451}, {(void*)&mulRB, (void*)452},
                              {(void*)&divRB, (void*)453}, {(void*)&compareRB, (void*)455}};
    for (auto& x : mixed) m.overrides[(int)(ULONG_PTR)x[1]] = W(x[0]);
  }
};

TEST_F(RuntimeCallTest, BigComparisonsJumpOnTheSignOfTheResult) {
  // p(a, b, out): *out := 1; if not (a ? b) goto 1; *out := 2; 1: return.  a, b: L cells
  // (addresses) for B operands, values for H operands.
  struct {
    int base;  // 10 BB, 16 BH, 22 HB
  } shapes[] = {{10}, {16}, {22}};
  const LONG pairs[][2] = {{1, 2}, {5, 5}, {9, -3}};
  for (auto& s : shapes) {
    for (int op = 0; op < 6; op++) {
      startModule();
      int kind = s.base + op;
      // B operands are L cells (their addresses), H operands I values.
      VeskCtree* l = s.base == 22 ? Load(f.param(0)) : veskDeref(f.param(0));
      VeskCtree* r = s.base == 16 ? Load(f.param(1)) : veskDeref(f.param(1));
      List body;
      body.add(Assign(veskDeref(f.param(2)), K(1)));
      body.add(Branch(Bin(kind, l, r), 0, 1));
      body.add(Assign(veskDeref(f.param(2)), K(2)));
      body.add(LabelStmt(VeskCtStmtLabel, 1));
      body.add(Return(0));
      Routine rt{.params = 12, .labels = 2, .callFlags = 1, .body = body.first};
      LONG at = generate(rt);
      ASSERT_GE(at, 0) << kind;
      Linked m;
      overrides(m);
      m.link();
      for (auto& p : pairs) {
        LONG a = p[0], b = p[1];
        DWORD argA = s.base == 22 ? (DWORD)a : W(&a);
        DWORD argB = s.base == 16 ? (DWORD)b : W(&b);
        bool holds[] = {a < b, a > b, a <= b, a >= b, a != b, a == b};
        out = 0;
        Outcome o = run(m.at(at), {argA, argB, W(&out)});
        ASSERT_EQ(o.exception, 0u) << kind;
        EXPECT_EQ(out, holds[op] ? 2u : 1u) << "kind " << kind << " " << a << " ? " << b;
      }
    }
  }
}

TEST_F(RuntimeCallTest, BigRangeCheckAgainstBoundsInTheDataImage) {
  // p(x): the L cell x checked against [-5, 100]; outside, the routine returns 0.
  LONG* bounds = (LONG*)VeskAllocDataHeapExt(8);
  bounds[0] = 100;  // high
  bounds[1] = -5;   // low
  struct {
    bool high, low;
  } variants[] = {{true, true}, {true, false}, {false, true}};
  for (auto& v : variants) {
    VeskCtRange* g = (VeskCtRange*)veskNewCtree(VeskCtBigRange, 16);
    g->h.link = W(veskDeref(f.param(0)));
    g->high = v.high ? W(&bounds[0]) : 0;
    g->low = v.low ? W(&bounds[1]) : 0;
    g->label = 0;
    // htrailio(checked x, 77): the value is pushed first, so the check runs with bytes pushed.
    List body;
    body.add(Call(0, 290, {&g->h, K(77)}, 1));
    body.add(Return(0));
    Routine rt{.params = 12, .callFlags = 1, .body = body.first};
    LONG at = generate(rt);
    ASSERT_GE(at, 0);
    Linked m;
    overrides(m);
    m.link();
    for (LONG v0 : {-6L, -5L, 0L, 100L, 101L}) {
      LONG x = v0;
      bool ok = (!v.high || x <= 100) && (!v.low || x >= -5);
      Outcome o = run(m.at(at), {W(&x), 0, 0}, {(const DWORD*)&x});
      ASSERT_EQ(o.exception, 0u) << v0;
      ASSERT_EQ(o.results.size(), 1u);
      EXPECT_EQ(o.results[0], ok ? 1u : 0u) << v0 << " high " << v.high << " low " << v.low;
      if (ok) {
        EXPECT_EQ(o.seen[0][0], 77u);  // htrailio stored through the checked address
      }
    }
  }
}

TEST_F(RuntimeCallTest, BigToRealLeavesTheResultOnTheX87Stack) {
  // *out := 1.0 + L to R(*x)
  Frame g{8, 0};
  List body;
  body.add(Assign(veskDeref(g.param(0)), Bin(67, RK(1.0), Un(73, veskDeref(g.param(1))))));
  body.add(Return(0));
  Routine rt{.params = 8, .callFlags = 1, .body = body.first};
  LONG at = generate(rt);
  ASSERT_GE(at, 0);
  Linked m;
  overrides(m);
  m.link();
  double result = 0;
  LONG x = 41;
  Outcome o = run(m.at(at), {W(&result), W(&x)});
  ASSERT_EQ(o.exception, 0u);
  EXPECT_EQ(result, 21.5);
}

TEST_F(RuntimeCallTest, MixedLAndRArithmeticAndComparisons) {
  // p(out, x, r): *out := x op r or r op x, with x an L cell and r an R cell (or constant).
  Frame g{12, 0};
  auto L = [&] { return veskDeref(g.param(1)); };
  auto Rl = [&] { return Load(veskDeref(g.param(2)), VeskCtRealLoad); };
  LONG x = 6;
  double r = 1.5;
  struct {
    int kind;
    bool constant;
    double want;
  } ops[] = {{94, false, 9.0}, {95, false, 7.5}, {96, true, 6 - 0.25}, {97, false, 4.0},
             {105, false, 9.0}, {106, true, 6.25}, {107, false, -4.5}, {108, false, 0.25}};
  for (auto& t : ops) {
    startModule();
    VeskCtree* rr = t.constant ? RK(0.25) : Rl();
    VeskCtree* e = t.kind < 100 ? Bin(t.kind, L(), rr) : Bin(t.kind, rr, L());
    List body;
    body.add(Assign(veskDeref(g.param(0)), Bin(67, e, RK(0.0))));
    body.add(Return(0));
    Routine rt{.params = 12, .callFlags = 1, .body = body.first};
    LONG at = generate(rt);
    ASSERT_GE(at, 0) << t.kind;
    Linked m;
    overrides(m);
    m.link();
    double result = 0;
    Outcome o = run(m.at(at), {W(&result), W(&x), W(&r)});
    ASSERT_EQ(o.exception, 0u) << t.kind;
    EXPECT_EQ(result, t.want) << t.kind;
  }
  // Comparisons: *out := 1; if not cond goto 1; *out := 2.
  for (int k = 0; k < 6; k++) {
    for (int side = 0; side < 2; side++) {
      startModule();
      int kind = (side ? 109 : 98) + k;
      VeskCtree* cond = side ? Bin(kind, Rl(), L()) : Bin(kind, L(), Rl());
      List body;
      body.add(Assign(veskDeref(g.param(0)), K(1)));
      body.add(Branch(cond, 0, 1));
      body.add(Assign(veskDeref(g.param(0)), K(2)));
      body.add(LabelStmt(VeskCtStmtLabel, 1));
      body.add(Return(0));
      Routine rt{.params = 12, .labels = 2, .callFlags = 1, .body = body.first};
      LONG at = generate(rt);
      ASSERT_GE(at, 0) << kind;
      Linked m;
      overrides(m);
      m.link();
      for (double v : {1.5, 6.0, 10.0}) {
        double a = side ? v : (double)x, b = side ? (double)x : v;
        bool holds[] = {a < b, a > b, a <= b, a >= b, a != b, a == b};
        out = 0;
        Outcome o = run(m.at(at), {W(&out), W(&x), W(&v)});
        ASSERT_EQ(o.exception, 0u) << kind;
        EXPECT_EQ(out, holds[k] ? 2u : 1u) << "kind " << kind << " " << a << " ? " << b;
      }
    }
  }
}

TEST_F(RuntimeCallTest, OwnDataAddressesAreRelocated) {
  // Own data {41, 0}: *out := data[0] + 1; htrailio(&data[1], 5) (the address pushed as an
  // immediate with its relocation).
  DWORD* d = (DWORD*)VeskAllocDataHeapExt(8);
  DWORD offset = (DWORD)((BYTE*)d - sm.dataBase);
  d[0] = 41;
  d[1] = 0;
  Frame g{4, 0};
  List body;
  body.add(Assign(veskDeref(g.param(0)), Bin(47, Load(veskDataOperand(1, -1, (LONG)offset)), K(1))));
  body.add(Call(0, 290, {veskDataOperand(1, -1, (LONG)offset + 4), K(5)}, 1));
  body.add(Return(0));
  Routine rt{.params = 4, .callFlags = 1, .body = body.first};
  LONG at = generate(rt);
  ASSERT_GE(at, 0);
  Linked m;
  m.link();
  Outcome o = run(m.at(at), {W(&out)}, {(const DWORD*)(m.data + offset + 4)});
  ASSERT_EQ(o.exception, 0u);
  EXPECT_EQ(out, 42u);
  ASSERT_EQ(o.seen.size(), 1u);
  EXPECT_EQ(o.seen[0][0], 5u);
}

TEST_F(RuntimeCallTest, SparseTableOfStringKeys) {
  // Keys are strings in the data image; rows get data relocations for the keys and the arms.
  const char* words[] = {"alpha", "beta", "gamma"};
  std::vector<std::pair<DWORD, VeskCtree*>> arms;
  Frame g{8, 0};
  for (int i = 0; i < 3; i++) {
    char* s = (char*)VeskAllocDataHeapExt(8);
    strcpy(s, words[i]);
    arms.push_back({W(s), Assign(veskDeref(g.param(1)), K(10 + i))});
  }
  List body;
  body.add(Sparse(5, Load(g.param(0)), Assign(veskDeref(g.param(1)), K(-1)), arms));
  body.add(Return(0));
  Routine rt{.params = 8, .callFlags = 1, .body = body.first};
  LONG at = generate(rt);
  ASSERT_GE(at, 0);
  int keyRelocs = 0;
  for (VeskReloc* q = sm.dataRelocs; q; q = q->next)
    if (q->flags == 0x21) keyRelocs++;
  EXPECT_EQ(keyRelocs, 3);
  Linked m;
  overrides(m);
  m.link();
  struct {
    const char* s;
    LONG x;
  } cases[] = {{"alpha", 10}, {"beta", 11}, {"gamma", 12}, {"delta", -1}, {"", -1}};
  for (auto& t : cases) {
    out = 99;
    Outcome o = run(m.at(at), {W(t.s), W(&out)});
    ASSERT_EQ(o.exception, 0u) << t.s;
    EXPECT_EQ((LONG)out, t.x) << t.s;
  }
}

TEST_F(RuntimeCallTest, EntryAddresses) {
  // *out := address of own entry 2 (+ 0) or of another module's entry through its import slot.
  Frame g{4, 0};
  List body;
  body.add(Assign(veskDeref(g.param(0)), veskEntryAddress(1, 2, 0)));
  body.add(Return(0));
  Routine rt{.params = 4, .body = body.first};
  LONG at = generate(rt);
  ASSERT_GE(at, 0);
  bool own = false;
  for (VeskReloc* q = c.relocs; q; q = q->next)
    if (q->flags == 0x0E && q->module == 1 && q->ordinal == 2) own = true;
  EXPECT_TRUE(own);
  Linked m;
  m.ownEntries[2] = 0x40;
  m.link();
  Outcome o = run(m.at(at), {W(&out)});
  ASSERT_EQ(o.exception, 0u);
  EXPECT_EQ(out, W(m.code) + 0x40);
  // Another module's entry: the address held in its import slot.
  startModule();
  body = List();
  body.add(Assign(veskDeref(g.param(0)), veskEntryAddress(0, 21, 0)));
  body.add(Return(0));
  rt.body = body.first;
  at = generate(rt);
  ASSERT_GE(at, 0);
  Linked m2;
  m2.link();
  o = run(m2.at(at), {W(&out)});
  ASSERT_EQ(o.exception, 0u);
  EXPECT_EQ(out, W(ZqRtlLookupExport(21)));
}

}  // namespace
