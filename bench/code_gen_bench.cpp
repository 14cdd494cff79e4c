// Code generation throughput: routines and code-tree nodes generated per second.
//
// A module of routines is built once (loops with integer arithmetic, calls, branches, R
// arithmetic and case tables, about 60 nodes each); then CodeInit and CodeGenerate run over it
// again and again.  Prints routines/s, nodes/s and code bytes/s.
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>
#include <code.h>
#include <vesk_shared.h>

namespace {

// node() adds one itself, but trees from veskAssignNode and veskCallNode do not pass through it,
// so each such call in routine() needs its own gNodes++.
int gNodes;

VeskCtree* node(int kind, int bytes) {
  gNodes++;
  return veskNewCtree(kind, bytes);
}
// The value sits in link, the field that chains statements, so passing a bare constant to
// Chain::add would wipe it.
VeskCtree* konst(LONG v) {
  VeskCtree* t = node(VeskCtIntConst, 4);
  t->link = (DWORD)v;
  return t;
}
VeskCtree* slot(LONG off) {
  VeskCtSlot* s = (VeskCtSlot*)node(VeskCtSlotKind, 8);
  s->h.link = (DWORD)off;
  return &s->h;
}
// The operand's address is stored as a 32-bit DWORD, so nodes must lie where 32 bits reach them.
// attr holds the operand count, 1 here and 2 in bin().
VeskCtree* un(int kind, VeskCtree* a) {
  VeskCtree* t = node(kind, 4);
  t->link = (DWORD)(ULONG_PTR)a;
  t->attr = 1;
  return t;
}
VeskCtree* bin(int kind, VeskCtree* a, VeskCtree* b) {
  VeskCtBinary* t = (VeskCtBinary*)node(kind, 8);
  t->h.link = (DWORD)(ULONG_PTR)a;
  t->right = b;
  t->h.attr = 2;
  return &t->h;
}

struct Chain {
  VeskCtree* first = nullptr;
  VeskCtree* last = nullptr;
  void add(VeskCtree* s) {
    s->link = 0;
    if (last) last->link = (DWORD)(ULONG_PTR)s;
    else first = s;
    last = s;
  }
};

// Depth 0 gives a constant from 0 to 99 or a load of slot 4, 8, 12 or 16. At depth 3 with two
// operands throughout there are 7 inner nodes and 8 leaves of one or two nodes, 23 at most.
VeskCtree* expr(std::mt19937& g, int depth) {
  if (depth == 0) return g() % 2 ? konst((LONG)(g() % 100)) : un(VeskCtIntLoad, slot(4 + 4 * (LONG)(g() % 4)));
  static const int ops[] = {47, 48, 49, 50, 51, 53};
  int op = ops[g() % 6];
  if (op == 53) return un(op, expr(g, depth - 1));
  return bin(op, expr(g, depth - 1), expr(g, depth - 1));
}

VeskCtree* routine(std::mt19937& g) {
  Chain s;
  auto label = [&](int kind, LONG l) {
    VeskCtLabel* n = (VeskCtLabel*)node(kind, 8);
    n->label = l;
    s.add(&n->h);
  };
  s.add(veskAssignNode(slot(16), konst(0)));
  gNodes++;
  // Label 1 heads the loop and label 2 ends it; main's labelCount of 3 has to cover both.
  label(VeskCtStmtLabel, 1);
  VeskCtBranch* b = (VeskCtBranch*)node(VeskCtStmtBranch, 16);
  b->condition = bin(40, un(VeskCtIntLoad, slot(16)), un(VeskCtIntLoad, slot(20)));
  b->label = 2;
  s.add(&b->h);
  for (int i = 0; i < 3; i++) {
    // Stores go to slots 4, 8 and 12, leaving the loop counter in slot 16 alone.
    s.add(veskAssignNode(slot(4 + 4 * i), expr(g, 3)));
    gNodes++;
  }
  VeskCtCall* k = (VeskCtCall*)veskCallNode(0, 290, 2);
  gNodes++;
  k->form = 1;
  k->args[0] = slot(8);
  k->args[1] = expr(g, 2);
  s.add(&k->h);
  VeskCtReal* r = (VeskCtReal*)node(VeskCtRealConst, 8);
  r->value = 2.5;
  s.add(veskAssignNode(slot(24), bin(67, un(VeskCtRealLoad, slot(24)), (VeskCtree*)r)));
  gNodes++;
  // The size, attr and the loop below all stand for the same three arms; change them together.
  VeskCtTable* t = (VeskCtTable*)node(VeskCtStmtTable, 8 + 4 * 3);
  t->h.attr = 3;
  t->selector = un(VeskCtIntLoad, slot(4));
  for (int i = 0; i < 3; i++) {
    t->arms[i] = veskAssignNode(slot(12), konst(i % 2));
    gNodes++;
  }
  s.add(&t->h);
  s.add(veskAssignNode(slot(16), bin(47, un(VeskCtIntLoad, slot(16)), konst(1))));
  gNodes++;
  label(VeskCtStmtJumpBack, 1);
  label(VeskCtStmtLabel, 2);
  VeskCtReturn* ret = (VeskCtReturn*)node(VeskCtStmtReturn, 12);
  s.add(&ret->h);
  return s.first;
}

}  // namespace

int main() {
  if (!veskTablesEnsure()) return 1;
  veskTablesEmpty();
  sm.moduleIndex = 1;
  c.moduleIndex = 1;
  std::mt19937 g(42);
  const int kRoutines = 1000;
  std::vector<VeskCtree*> bodies;
  for (int i = 0; i < kRoutines; i++) bodies.push_back(routine(g));
  int nodesPerModule = gNodes;
  // Each pass goes back to this size, so data added by one pass does not pile up in the next.
  DWORD dataStart = sm.dataSize;
  using clock = std::chrono::steady_clock;
  double best = 1e9;
  unsigned long long bytes = 0;
  int passes = 0;
  auto start = clock::now();
  // At least 3 passes and at least 2 seconds: passes of 0.1 s run about 20 times, passes of 1.5 s
  // run 3 times.
  while (passes < 3 || std::chrono::duration<double>(clock::now() - start).count() < 2.0) {
    sm.dataSize = dataStart;
    sm.dataRelocs = nullptr;
    auto t0 = clock::now();
    if (!CodeInit(0, "bench.zq")) return 1;
    // Moves past whatever size CodeInit left, so that the first routine starts behind it.
    c.routineOffset += c.routineSize;
    c.routineSize = 0;
    for (VeskCtree* body : bodies) {
      c.paramBytes = 8;
      c.frameBytes = 24;
      c.labelCount = 3;
      c.scopeCount = 0;
      c.routineFlags = 1;
      c.callFlags = 1;
      c.codeflags = CODE_OPTIMIZE;
      c.statements = body;
      c.routineName = "R";
      if (!CodeGenerate()) return 2;
      // The next routine begins where this one ended; after the last, routineOffset is taken as
      // the module's code bytes.
      c.routineOffset += c.routineSize;
      c.routineSize = 0;
    }
    double s = std::chrono::duration<double>(clock::now() - t0).count();
    if (s < best) best = s;
    bytes = c.routineOffset;
    passes++;
  }
  printf("code generation: %d routines, %d code-tree nodes, %llu code bytes per module\n", kRoutines,
         nodesPerModule, bytes);
  printf("best of %d passes: %.1f ms per module\n", passes, best * 1000);
  // Rates come from the fastest pass: a best of 0.05 s gives 1000 / 0.05 = 20000 routines/s.
  printf("%.0f routines/s, %.0f nodes/s, %.1f MB of code/s\n", kRoutines / best, nodesPerModule / best,
         bytes / best / 1e6);
  return 0;
}
