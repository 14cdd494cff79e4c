// Expressions: random I/L32 trees and R trees run against a reference evaluator, overflow traps,
// division (registers, constants), and the x87 stack limits.
#include <cmath>
#include <random>
#include "code_test.h"

using namespace ct;

namespace {

// The Windows exception codes for integer overflow and for integer division by zero. The quotient
// of the smallest integer and -1, which does not fit, is reported as the overflow.
const DWORD kOverflow = 0xC0000095, kDivZero = 0xC0000094;

using zqtest::hex;

bool contains(const std::vector<BYTE>& hay, std::initializer_list<BYTE> needle) {
  std::vector<BYTE> n(needle);
  return std::search(hay.begin(), hay.end(), n.begin(), n.end()) != hay.end();
}

// ---- integer reference ------------------------------------------------------------------------
struct Val {
  // When trap is set, v is just 0 and says nothing about the result, so callers test trap first.
  bool trap = false;
  LONG v = 0;
};

// A tree node that names its children by index in the shared vector. Indexes stay valid when the
// vector grows, which pointers would not. For a constant v is the value, for a parameter its
// number from 0 to 2.
struct Node {
  int op;  // 0 const, 1 param, 47 + 48 * 49 - 50 / 51 mod 53 neg; L32 twins by flag
  LONG v = 0;
  int a = -1, b = -1;
  bool l32 = false;
  bool heavy = false;  // marked as needing saving (weight 4)
};

// Builds random trees from a seed. The sequence of mt19937 is fixed by the C++ standard, so a seed
// gives the same trees on each run; adding, dropping or reordering one pick changes the trees that
// follow.
struct Gen {
  std::mt19937 rng;
  std::vector<Node> nodes;
  explicit Gen(unsigned seed) : rng(seed) {}
  int pick(int n) { return (int)(rng() % (unsigned)n); }
  // Half of the constants come from the list of powers of two, small values and integer limits,
  // where multiplication and division by a constant have special cases. The rest lie between -1000
  // and 1000.
  LONG constant() {
    static const LONG special[] = {0, 1, 2, 4, 8, 16, 64, -1, -2, 3, 7, 10, 0x7FFFFFFF, (LONG)0x80000000, 1000, -1000};
    if (pick(2)) return special[pick(16)];
    return (LONG)(rng() % 2001) - 1000;
  }
  // Appends a tree in postorder and returns the index of its root. The node is kept in a local
  // until its children exist, because the recursive calls may reallocate the vector. Depth 0
  // forces a leaf, which ends the recursion, and one node in five becomes a leaf earlier.
  int make(int depth) {
    Node n;
    n.l32 = pick(3) == 0;
    n.heavy = pick(10) == 0;
    if (depth == 0 || pick(5) == 0) {
      n.op = pick(2) ? 0 : 1;
      n.v = n.op == 0 ? constant() : pick(3);
    } else {
      // Addition and subtraction are listed twice, so each is drawn in a quarter of the cases and
      // the others in an eighth.
      static const int ops[] = {47, 47, 48, 49, 49, 50, 51, 53};
      n.op = ops[pick(8)];
      n.a = make(depth - 1);
      if (n.op != 53) n.b = make(depth - 1);
    }
    nodes.push_back(n);
    return (int)nodes.size() - 1;
  }
};

// Computes in 64 bits, where the sum, difference or product of two 32-bit values cannot overflow,
// and checks the range afterwards. Both operands are evaluated first, so a trap in either one
// makes the whole tree trap.
Val eval(const std::vector<Node>& ns, int i, const LONG* p) {
  const Node& n = ns[i];
  if (n.op == 0) return {false, n.v};
  if (n.op == 1) return {false, p[n.v]};
  Val a = eval(ns, n.a, p);
  Val b = n.b >= 0 ? eval(ns, n.b, p) : Val{};
  if (a.trap || b.trap) return {true, 0};
  long long x = a.v, y = b.v, r = 0;
  switch (n.op) {
    case 47: r = x + y; break;
    case 48: r = x * y; break;
    case 49: r = x - y; break;
    case 53: r = -x; break;
    case 50:
    case 51:
      // The remainder of the smallest integer by -1 would be 0 in arithmetic, but idiv faults
      // because the quotient does not fit. The reference therefore traps for both operators.
      if (y == 0 || (x == INT32_MIN && y == -1)) return {true, 0};
      r = n.op == 50 ? x / y : x % y;
      break;
  }
  if (r < INT32_MIN || r > INT32_MAX) return {true, 0};
  return {false, (LONG)r};
}

// Turns the reference node into the tree given to the generator, so both sides work on the same
// expression. Whatever is added here must leave the value alone or be matched in eval.
VeskCtree* build(const std::vector<Node>& ns, int i, const Frame& f) {
  const Node& n = ns[i];
  VeskCtree* t;
  if (n.op == 0) {
    t = K(n.v, n.l32 ? VeskCtL32Const : VeskCtIntConst);
  } else if (n.op == 1) {
    t = Load(f.param((int)n.v), n.l32 ? VeskCtL32Load : VeskCtIntLoad);
  } else if (n.op == 53) {
    t = Un(n.l32 ? VeskCtL32Neg : VeskCtIntNeg, build(ns, n.a, f));
  } else {
    int kind = n.op;
    if (n.l32) kind = n.op == 47 ? 667 : n.op == 48 ? 668 : n.op == 49 ? 669 : n.op == 50 ? 670 : 672;
    t = Bin(kind, build(ns, n.a, f), build(ns, n.b, f));
  }
  if (n.heavy) t->attr = 4;
  // Some L32 operations get a conversion on top, which changes no value and needs no case in eval.
  // The choice hangs on the node index, not on a draw, and the wrapper takes over the weight of
  // its operand.
  if (n.l32 && n.op >= 47 && (i % 4) == 0) t = Un(VeskCtIntToL32, t, t->attr);
  return t;
}

class ExprTest : public CodeTest {
 protected:
  // The cell that the integer routines write to. Its address goes in as an argument, so a test
  // sets a marker here before a run where a missing store must show.
  DWORD out = 0;
};

// For each flag combination, compiles 60 trees into one module, links it once and then runs each
// routine with six input triples. Each tree is stored through the fourth parameter, so value,
// result and exception can be compared separately.
TEST_F(ExprTest, RandomIntegerTreesAgreeWithTheReference) {
  const DWORD variants[] = {0, CODE_OPTIMIZE, CODE_OMIT_FRAME, CODE_OPTIMIZE | CODE_OMIT_FRAME};
  int runs = 0, traps = 0, fails = 0;
  for (DWORD flags : variants) {
    SCOPED_TRACE(flags);
    startModule();
    Gen g(1234 + flags);
    Frame f{16, 0};
    struct Tree {
      int root;
      LONG at;
      DWORD high, low;
    };
    std::vector<Tree> trees;
    for (int k = 0; k < 60; k++) {
      int root = g.make(1 + k % 5);
      VeskCtree* e = build(g.nodes, root, f);
      // Without a range check the limits are the largest and smallest integer, held as DWORD and
      // compared as LONG, so inRange holds for each value and one code path serves both kinds of
      // tree.
      DWORD high = 0x7FFFFFFF, low = 0x80000000;
      if (k % 3 == 0) {  // a range check at the root: failure returns 0
        // The upper limit lies between -500 and 1499 and the lower one at most 2999 below it. The
        // range is never empty, but it is narrow enough for many values to fail.
        high = (DWORD)(g.pick(2000) - 500);
        low = (DWORD)((LONG)high - g.pick(3000));
        e = Range(g.pick(2) ? VeskCtIntRange : VeskCtL32Range, e, high, low, 0);
      }
      List body;
      body.add(Assign(veskDeref(f.param(3)), e));
      body.add(Return(0));
      Routine r{.params = 16, .codeflags = flags, .body = body.first};
      LONG at = generate(r);
      ASSERT_GE(at, 0) << "tree " << k << " error " << codeLastError;
      trees.push_back({root, at, high, low});
    }
    Linked m;
    m.link();
    std::mt19937 in(99);
    // Mixes small values, values up to 100000 in size, arbitrary ones and values within 2 of
    // either integer limit. Small inputs keep deep products in range, and the limits provoke
    // overflow.
    auto input = [&]() -> LONG {
      switch (in() % 4) {
        case 0: return (LONG)(in() % 21) - 10;
        case 1: return (LONG)(in() % 200001) - 100000;
        case 2: return (LONG)in();
        default: return in() % 2 ? 0x7FFFFFFF - (LONG)(in() % 3) : (LONG)0x80000000 + (LONG)(in() % 3);
      }
    };
    for (size_t k = 0; k < trees.size(); k++) {
      for (int rep = 0; rep < 6; rep++) {
        // The elements of a braced list are evaluated from left to right, so the same triple is
        // drawn on each run.
        LONG p[3] = {input(), input(), input()};
        Val want = eval(g.nodes, trees[k].root, p);
        bool inRange = (LONG)trees[k].low <= want.v && want.v <= (LONG)trees[k].high;
        out = 0xDEADBEEF;
        Outcome o = run(m.at(trees[k].at), {(DWORD)p[0], (DWORD)p[1], (DWORD)p[2], W(&out)});
        runs++;
        std::string where = "tree " + std::to_string(k) + " inputs " + std::to_string(p[0]) + "," +
                            std::to_string(p[1]) + "," + std::to_string(p[2]);
        if (want.trap) {
          traps++;
          // Either exception will do. The reference notes that something traps but not which
          // operation does so first, and a tree can hold both an overflow and a zero divisor.
          EXPECT_TRUE(o.exception == kOverflow || o.exception == kDivZero) << where << " got " << std::hex << o.exception;
          continue;
        }
        ASSERT_EQ(o.exception, 0u) << where;
        ASSERT_EQ(o.results.size(), 1u) << where;
        // A failed range check ends the routine with a result of 0, where a completed one gives 1.
        // The cell is not compared in this case.
        if (!inRange) {
          fails++;
          EXPECT_EQ(o.results[0], 0u) << where;
          continue;
        }
        EXPECT_EQ(o.results[0], 1u) << where;
        EXPECT_EQ((LONG)out, want.v) << where;
      }
    }
  }
  // The mix must cover all three outcomes.
  EXPECT_GT(traps, runs / 20);
  // Four variants, 60 trees and six inputs make 1440 runs, so more than 28 failed checks are
  // needed here and more than 72 traps above. A change to the generator that starves one outcome
  // is caught this way.
  EXPECT_GT(fails, runs / 50);
}

// Pins down the boundary cases that random trees may miss. Where a value is expected it shows
// truncation toward zero: -7 / 2 is -3 with remainder -1, whereas a bare arithmetic shift would
// give -4.
TEST_F(ExprTest, OverflowTrapsAndDivisionFaults) {
  Frame f{12, 0};
  struct {
    const char* what;
    // A function and not a finished tree, so each case builds new nodes after startModule, once
    // for each value of flags.
    std::function<VeskCtree*()> e;
    LONG a, b;
    DWORD exception;
    LONG value;
  } cases[] = {
      {"INT_MAX + 1", [&] { return Bin(47, Load(f.param(0)), K(1)); }, 0x7FFFFFFF, 0, kOverflow, 0},
      {"INT_MIN - 1", [&] { return Bin(49, Load(f.param(0)), K(1)); }, (LONG)0x80000000, 0, kOverflow, 0},
      {"a - b overflow", [&] { return Bin(49, Load(f.param(0)), Load(f.param(1))); }, -2, 0x7FFFFFFF, kOverflow, 0},
      {"-INT_MIN", [&] { return Un(53, Load(f.param(0))); }, (LONG)0x80000000, 0, kOverflow, 0},
      {"a * b overflow", [&] { return Bin(48, Load(f.param(0)), Load(f.param(1))); }, 65536, 65536, kOverflow, 0},
      {"a * 2 overflow", [&] { return Bin(48, Load(f.param(0)), K(2)); }, 0x40000000, 0, kOverflow, 0},
      {"a * 4 overflow", [&] { return Bin(48, Load(f.param(0)), K(4)); }, 0x20000000, 0, kOverflow, 0},
      // A shift by three would lose the overflow of 0x30000000 * 8 (the top bits differ).
      {"a * 8 overflow", [&] { return Bin(48, Load(f.param(0)), K(8)); }, 0x30000000, 0, kOverflow, 0},
      {"a * 64 overflow", [&] { return Bin(48, Load(f.param(0)), K(64)); }, 0x02000001, 0, kOverflow, 0},
      {"a * 64", [&] { return Bin(48, Load(f.param(0)), K(64)); }, -0x01FFFFFF, 0, 0, -0x7FFFFFC0},
      {"a * 1", [&] { return Bin(48, K(1), Load(f.param(0))); }, 0x7FFFFFFF, 0, 0, 0x7FFFFFFF},
      {"L32 a * b overflow", [&] { return Bin(668, Load(f.param(0), 686), Load(f.param(1), 686)); }, -65536, 65537,
       kOverflow, 0},
      {"a / 0", [&] { return Bin(50, Load(f.param(0)), Load(f.param(1))); }, 5, 0, kDivZero, 0},
      {"a mod 0", [&] { return Bin(51, Load(f.param(0)), Load(f.param(1))); }, 5, 0, kDivZero, 0},
      {"INT_MIN / -1", [&] { return Bin(50, Load(f.param(0)), Load(f.param(1))); }, (LONG)0x80000000, -1, kOverflow, 0},
      {"INT_MIN / const -1", [&] { return Bin(50, Load(f.param(0)), K(-1)); }, (LONG)0x80000000, 0, kOverflow, 0},
      {"INT_MIN mod -1", [&] { return Bin(51, Load(f.param(0)), K(-1)); }, (LONG)0x80000000, 0, kOverflow, 0},
      {"-7 / 2", [&] { return Bin(50, Load(f.param(0)), K(2)); }, -7, 0, 0, -3},
      {"-7 mod 2", [&] { return Bin(51, Load(f.param(0)), K(2)); }, -7, 0, 0, -1},
  };
  for (DWORD flags : {0u, 1u}) {
    for (auto& t : cases) {
      startModule();
      List body;
      body.add(Assign(veskDeref(f.param(2)), t.e()));
      body.add(Return(0));
      Routine r{.params = 12, .codeflags = flags, .body = body.first};
      LONG at = generate(r);
      ASSERT_GE(at, 0) << t.what;
      Linked m;
      m.link();
      Outcome o = run(m.at(at), {(DWORD)t.a, (DWORD)t.b, W(&out)});
      EXPECT_EQ(o.exception, t.exception) << t.what << " flags " << flags;
      // After a trap the store has not happened and out may still hold the result of an earlier
      // case, so it is compared just for rows without an exception.
      if (!t.exception) {
        EXPECT_EQ((LONG)out, t.value) << t.what;
      }
    }
  }
}

// Divisions whose divisor lands in EDX or EAX, or whose dividend lies above live registers.
TEST_F(ExprTest, DivisionKeepsItsOperandsInEveryRegister) {
  Frame f{24, 0};
  auto p = [&](int i) { return Load(f.param(i)); };
  struct {
    const char* what;
    std::function<VeskCtree*()> e;
    // The expected value is computed by C++ itself, whose / and % truncate toward zero as idiv
    // does.
    std::function<LONG(const LONG*)> ref;
  } cases[] = {
      {"a - b / c", [&] { return Bin(49, p(0), Bin(50, p(1), p(2))); }, [](const LONG* v) { return v[0] - v[1] / v[2]; }},
      {"a - b mod c", [&] { return Bin(49, p(0), Bin(51, p(1), p(2))); }, [](const LONG* v) { return v[0] - v[1] % v[2]; }},
      {"a - b / 3", [&] { return Bin(49, p(0), Bin(50, p(1), K(3))); }, [](const LONG* v) { return v[0] - v[1] / 3; }},
      {"a - (b - c / d)", [&] { return Bin(49, p(0), Bin(49, p(1), Bin(50, p(2), p(3)))); },
       [](const LONG* v) { return v[0] - (v[1] - v[2] / v[3]); }},
      {"a - (b - c mod d): the remainder in EDX", [&] { return Bin(49, p(0), Bin(49, p(1), Bin(51, p(2), p(3)))); },
       [](const LONG* v) { return v[0] - (v[1] - v[2] % v[3]); }},
      {"a - (b - (c - d mod e))", [&] { return Bin(49, p(0), Bin(49, p(1), Bin(49, p(2), Bin(51, p(3), p(4))))); },
       [](const LONG* v) { return v[0] - (v[1] - (v[2] - v[3] % v[4])); }},
      {"a - (b - (c - (d - e / 7)))",
       [&] { return Bin(49, p(0), Bin(49, p(1), Bin(49, p(2), Bin(49, p(3), Bin(50, p(4), K(7)))))); },
       [](const LONG* v) { return v[0] - (v[1] - (v[2] - (v[3] - v[4] / 7))); }},
      {"(a / b) / (c mod d)", [&] { return Bin(50, Bin(50, p(0), p(1)), Bin(51, p(2), p(3))); },
       [](const LONG* v) { return (v[0] / v[1]) / (v[2] % v[3]); }},
      {"a / (b / c)", [&] { return Bin(50, p(0), Bin(50, p(1), p(2))); }, [](const LONG* v) { return v[0] / (v[1] / v[2]); }},
  };
  // Computed divisors must stay nonzero as well as the plain ones. In the first row b / c is 77 /
  // 5 = 15 and c mod d is 5 mod 3 = 2, so (a / b) / (c mod d) gives 12 / 2 = 6. Making c a
  // multiple of d would fault.
  const LONG inputs[][5] = {{1000, 77, 5, 3, 2}, {-1000, -77, 6, -4, 3}, {123456, 999, -7, 5, -9}};
  for (DWORD flags : {0u, 1u}) {
    for (auto& t : cases) {
      startModule();
      List body;
      body.add(Assign(veskDeref(f.param(5)), t.e()));
      body.add(Return(0));
      Routine r{.params = 24, .codeflags = flags, .body = body.first};
      LONG at = generate(r);
      ASSERT_GE(at, 0) << t.what;
      Linked m;
      m.link();
      for (auto& v : inputs) {
        out = 0;
        Outcome o = run(m.at(at), {(DWORD)v[0], (DWORD)v[1], (DWORD)v[2], (DWORD)v[3], (DWORD)v[4], W(&out)});
        ASSERT_EQ(o.exception, 0u) << t.what;
        EXPECT_EQ((LONG)out, t.ref(v)) << t.what << " flags " << flags << " a=" << v[0];
      }
    }
  }
}

// m[i][j] of a matrix {count, row pointers} whose rows are {count, elements}, both indexes
// checked, evaluated ever deeper inside i - (... * j): each level moves the element address and
// both checks to higher registers (and onto the stack), with every frame and optimisation form.
TEST_F(ExprTest, NestedCheckedIndexesUnderRegisterPressure) {
  // The counts come first, so element j of a row is at position 1 + j. The two rows differ in
  // length, which shows whether the second check uses the count of the selected row: j = 2 must
  // fail in row 0 and pass in row 1.
  DWORD r0[] = {2, 10, 11}, r1[] = {3, 20, 21, 22};
  DWORD mat[] = {2, W(r0), W(r1)};
  for (DWORD flags : std::vector<DWORD>{0, CODE_OPTIMIZE, CODE_OMIT_FRAME, CODE_OPTIMIZE | CODE_OMIT_FRAME}) {
    for (int depth = 0; depth < 3; depth++) {
      startModule();
      Frame f{16, 0};
      veskBuild.failLabel = 0;
      // The offset of 4 steps over the count to the first row pointer. The row address is then
      // loaded through this checked element, and the same pattern is applied again for j.
      VeskCtree* row = veskIndex(veskOffset(veskDeref(f.param(0)), 4), Load(f.param(1)), 4, 1);
      VeskCtree* e = Load(veskIndex(veskOffset(veskDeref(row), 4), Load(f.param(2)), 4, 1));
      // Each level wraps the element as i - e * j, with i loaded first and so held while e is
      // computed. For m[1][2] = 22, depth 1 gives 1 - 44 = -43 and depth 2 gives 1 + 86 = 87.
      for (int d = 0; d < depth; d++) e = Bin(49, Load(f.param(1)), Bin(48, e, Load(f.param(2))));
      List body;
      body.add(Assign(veskDeref(f.param(3)), e));
      body.add(Return(0));
      Routine r{.params = 16, .codeflags = flags, .body = body.first};
      LONG at = generate(r);
      ASSERT_GE(at, 0) << codeLastError;
      Linked m;
      m.link();
      // Both indexes run from one below the first element to one past the last, so each bound is
      // met from both sides.
      for (LONG i = -1; i <= 2; i++) {
        for (LONG j = -1; j <= 3; j++) {
          out = 0xDEAD;
          Outcome o = run(m.at(at), {W(mat), (DWORD)i, (DWORD)j, W(&out)});
          ASSERT_EQ(o.exception, 0u);
          ASSERT_EQ(o.results.size(), 1u);
          bool in = i >= 0 && i < 2 && j >= 0 && j < (i ? 3 : 2);
          std::string where = "flags " + std::to_string(flags) + " depth " + std::to_string(depth) + " m[" +
                              std::to_string(i) + "][" + std::to_string(j) + "]";
          EXPECT_EQ(o.results[0], in ? 1u : 0u) << where;
          if (!in) continue;
          LONG v = (LONG)(i ? r1 : r0)[1 + j];
          for (int d = 0; d < depth; d++) v = i - v * j;
          EXPECT_EQ((LONG)out, v) << where;
        }
      }
    }
  }
}

TEST_F(ExprTest, ConstantDivisionSequences) {
  Frame f{8, 0};
  // Compiles one routine that divides its first parameter by b, in a fresh module, and returns the
  // code from the routine's start. The first six bytes are push ebp, mov ebp, esp and the load of
  // the parameter, so the comparisons begin at offset 6.
  auto bytesOf = [&](int kind, LONG b) {
    startModule();
    List body;
    body.add(Assign(veskDeref(f.param(1)), Bin(kind, Load(f.param(0)), K(b))));
    body.add(Return(0));
    Routine r{.params = 8, .codeflags = CODE_OPTIMIZE, .body = body.first};
    LONG at = generate(r);
    EXPECT_GE(at, 0);
    return bytesFrom((DWORD)at);
  };
  // mov eax, [ebp+8]; then the sequence.
  EXPECT_EQ(hex(bytesOf(50, 2).data() + 6, 10), "3D 00 00 00 80 1D FF FF FF FF");
  // The shift that ends the division by 2. Before it, cmp sets carry for values that are not
  // negative, and sbb eax, -1 then adds 1 just to negative ones: -7 becomes -6, and the shift
  // gives -3 where -7 itself would give -4.
  EXPECT_EQ(hex(bytesOf(50, 2).data() + 16, 2), "D1 F8");
  // Multiplies by 0x55555556 and keeps the high half, which is rounded down, then adds the sign
  // bit of the dividend. For -7 the high half is -3 and the sign bit corrects it to -2.
  EXPECT_EQ(hex(bytesOf(50, 3).data() + 6, 17), "8B C8 B8 56 55 55 55 F7 E9 8B C1 C1 E8 1F 03 D0 8B");
  // The multiplier 0x92492493 is negative as a signed number, so the product is short by the
  // dividend times 2^32. Adding the dividend to the high half makes up for it before the shift.
  EXPECT_EQ(hex(bytesOf(50, 7).data() + 6, 20), "8B C8 B8 93 24 49 92 F7 E9 8B C1 03 D0 C1 FA 02 C1 E8 1F 03");
  // Here the multiplier is positive and no addition is needed. For 100 the high half is 40, and
  // shifting it by 2 gives 10.
  EXPECT_EQ(hex(bytesOf(50, 10).data() + 6, 18), "8B C8 B8 67 66 66 66 F7 E9 8B C1 C1 FA 02 C1 E8 1F 03");
  // A power of two adds the divisor minus one to negative dividends before shifting. cdq gives a
  // mask of the sign, and the and cuts it to 7: -7 + 7 is 0, and 0 shifted by 3 is 0.
  EXPECT_EQ(hex(bytesOf(50, 8).data() + 6, 9), "99 83 E2 07 03 C2 C1 F8 03");
  // The remainder divides (the multiply-high sequence gives the quotient only).
  std::vector<BYTE> mod3 = bytesOf(51, 3);
  EXPECT_FALSE(contains(mod3, {0x56, 0x55, 0x55, 0x55}));
  EXPECT_TRUE(contains(mod3, {0x99, 0xF7, 0xF9}));
}

// Checks by value what the byte test checks by form, over many divisors of both signs. All
// routines go into one module that is linked once, and at[i] belongs to divisors[i].
TEST_F(ExprTest, ConstantDivisionAgreesForSmallDivisors) {
  Frame f{8, 0};
  std::vector<LONG> divisors;
  for (LONG b = -64; b <= 64; b++)
    if (b) divisors.push_back(b);
  for (LONG b : {100L, 1000L, 65537L, 0x7FFFFFFFL, -0x7FFFFFFFL, 0x40000000L, (LONG)0x80000000, 641L, -641L})
    divisors.push_back(b);
  // Zero, the neighbours of 63 and 64 and the integer limits are where rounding corrections go
  // wrong first; the random values below fill in the rest.
  std::vector<LONG> xs = {0, 1, -1, 2, -2, 63, -63, 64, -64, 65, 0x7FFFFFFF, 0x7FFFFFFE, (LONG)0x80000000,
                          (LONG)0x80000001, 0x40000000, -0x40000000};
  std::mt19937 rng(7);
  for (int i = 0; i < 40; i++) xs.push_back((LONG)rng());
  for (int i = 0; i < 20; i++) xs.push_back((LONG)(rng() % 2001) - 1000);
  startModule();
  std::vector<LONG> at;
  for (LONG b : divisors) {
    List body;
    body.add(Assign(veskDeref(f.param(1)), Bin(50, Load(f.param(0)), K(b))));
    body.add(Return(0));
    Routine r{.params = 8, .codeflags = CODE_OPTIMIZE, .body = body.first};
    at.push_back(generate(r));
    ASSERT_GE(at.back(), 0);
  }
  Linked m;
  m.link();
  for (size_t i = 0; i < divisors.size(); i++) {
    LONG b = divisors[i];
    for (LONG x : xs) {
      // This one quotient does not fit in 32 bits and traps. The overflow test above covers it.
      if (b == -1 && x == (LONG)0x80000000) continue;
      Outcome o = run(m.at(at[i]), {(DWORD)x, W(&out)});
      ASSERT_EQ(o.exception, 0u);
      // The reference divides in 64 bits, so the expected value itself cannot overflow.
      ASSERT_EQ((LONG)out, (LONG)((long long)x / b)) << x << " / " << b;
    }
  }
}

// ---- R ------------------------------------------------------------------------------------------
struct RNode {
  // Child indexes carry the integer operands of mixed operations: -1 means no child, while -2, -3
  // and -4 stand for integer parameters 0, 1 and 2. For loads and for op 72, v holds a parameter
  // number instead of a real value.
  int op;  // 0 const, 1 R param, 2 I param, 67-70, 71, 72 (I to R of an I sum), 74-77, 84-87
  double v = 0;
  int a = -1, b = -1;
};

struct RGen {
  std::mt19937 rng;
  std::vector<RNode> nodes;
  explicit RGen(unsigned s) : rng(s) {}
  int pick(int n) { return (int)(rng() % (unsigned)n); }
  // Builds in postorder like the integer generator. Ops 74 to 77 get their integer on the left and
  // 84 to 87 on the right, which must match the operand order expected by those tree kinds.
  int real(int depth) {
    RNode n;
    if (depth == 0 || pick(4) == 0) {
      n.op = pick(3) ? 1 : 0;
      static const double ks[] = {0.0, 1.0, 2.5, -3.25, 1e10, 0.1};
      n.v = n.op == 0 ? ks[pick(6)] : pick(3);
    } else {
      static const int ops[] = {67, 68, 69, 70, 71, 72, 74, 75, 76, 77, 84, 85, 86, 87};
      n.op = ops[pick(14)];
      if (n.op == 71) {
        n.a = real(depth - 1);
      } else if (n.op == 72) {
        n.v = pick(3);
      } else if (n.op >= 74 && n.op <= 77) {
        n.a = -2 - pick(3);
        n.b = real(depth - 1);
      } else if (n.op >= 84) {
        n.a = real(depth - 1);
        n.b = -2 - pick(3);
      } else {
        n.a = real(depth - 1);
        n.b = real(depth - 1);
      }
    }
    nodes.push_back(n);
    return (int)nodes.size() - 1;
  }
};

// Evaluates in doubles, turning an integer operand into a double when it is fetched. A division by
// zero follows the floating-point rules and gives an infinity or a NaN, so this reference has no
// trap state.
double reval(const std::vector<RNode>& ns, int i, const double* r, const LONG* n) {
  const RNode& x = ns[i];
  auto operand = [&](int j) { return j <= -2 ? (double)n[-2 - j] : reval(ns, j, r, n); };
  switch (x.op) {
    case 0: return x.v;
    case 1: return r[(int)x.v];
    case 67: return operand(x.a) + operand(x.b);
    case 68: return operand(x.a) * operand(x.b);
    case 69: return operand(x.a) - operand(x.b);
    case 70: return operand(x.a) / operand(x.b);
    case 71: return -operand(x.a);
    case 72: return (double)(n[(int)x.v] + 1);
  }
  // Both mixed groups list the operators as * + - /, whereas the pure real group begins with + and
  // then *. The two orders must not be merged.
  int k = x.op >= 84 ? x.op - 84 : x.op - 74;  // * + - /
  double a = operand(x.a), b = operand(x.b);
  switch (k) {
    case 0: return a * b;
    case 1: return a + b;
    case 2: return a - b;
  }
  return a / b;
}

// R parameters are passed as pointers to doubles (params 0-2), I parameters by value (3-5).
VeskCtree* rbuild(const std::vector<RNode>& ns, int i, const Frame& f) {
  // Uses the same coding of negative indexes as reval, shifted by 3 because the integers follow
  // the three pointers: index -3 is integer parameter 1 and so f.param(4).
  auto operand = [&](int j) { return j <= -2 ? Load(f.param(3 + (-2 - j))) : rbuild(ns, j, f); };
  const RNode& x = ns[i];
  switch (x.op) {
    case 0: return RK(x.v);
    case 1: return Load(veskDeref(f.param((int)x.v)), VeskCtRealLoad);
    case 71: return Un(71, operand(x.a));
    case 72: return Un(72, Bin(47, Load(f.param(3 + (int)x.v)), K(1)));
  }
  return Bin(x.op, operand(x.a), operand(x.b));
}

// Compares bit patterns, so 0.0 and -0.0 differ although == would call them equal. NaNs count as
// equal whatever their bits, since the reference need not produce the same one.
bool sameDouble(double a, double b) {
  if (std::isnan(a) && std::isnan(b)) return true;
  return memcmp(&a, &b, 8) == 0;
}

TEST_F(ExprTest, RandomRealTreesAgreeWithTheReference) {
  RGen g(4321);
  // Seven parameters of four bytes: three pointers to reals, three integers and the address of the
  // result.
  Frame f{28, 0};
  std::vector<std::pair<int, LONG>> trees;
  for (int k = 0; k < 80; k++) {
    int root = g.real(1 + k % 4);
    List body;
    body.add(Assign(veskDeref(f.param(6)), rbuild(g.nodes, root, f)));
    body.add(Return(0));
    Routine r{.params = 28, .codeflags = k % 2 ? CODE_OPTIMIZE : 0u, .body = body.first};
    LONG at = generate(r);
    ASSERT_GE(at, 0) << k << " error " << codeLastError;
    trees.push_back({root, at});
  }
  Linked m;
  m.link();
  const double rs[][3] = {{1.5, -2.25, 1e-3}, {0.0, 3.0, -7.5}, {1e300, 1e-300, 2.0}};
  // Op 72 adds 1 in integers before converting, so the inputs stay below the largest integer.
  // 0x7FFFFFF0 leaves room, while 0x7FFFFFFF would trap in the routine and overflow in the
  // reference.
  const LONG ns[][3] = {{3, -4, 100000}, {0, 1, -1}, {7, 0x7FFFFFF0, -5}};
  for (auto& t : trees) {
    for (int i = 0; i < 3; i++) {
      double result = 0;
      Outcome o = run(m.at(t.second), {W(&rs[i][0]), W(&rs[i][1]), W(&rs[i][2]), (DWORD)ns[i][0], (DWORD)ns[i][1],
                                       (DWORD)ns[i][2], W(&result)});
      ASSERT_EQ(o.exception, 0u);
      double want = reval(g.nodes, t.first, rs[i], ns[i]);
      EXPECT_TRUE(sameDouble(result, want)) << "tree at " << t.second << " input " << i << ": " << result << " vs "
                                            << want;
    }
  }
}

TEST_F(ExprTest, RealComparisonsJump) {
  // *out := 0; if not cond goto 1; *out := 1; 1: return
  Frame f{16, 0};
  auto rl = [&](int i) { return Load(veskDeref(f.param(i)), VeskCtRealLoad); };
  auto il = [&](int i) { return Load(f.param(i)); };
  struct {
    int kind;
    int shape;  // 0 R R, 1 I R, 2 R I
  } kinds[] = {{60, 0}, {61, 0}, {62, 0}, {63, 0}, {64, 0}, {65, 0}, {78, 1}, {79, 1}, {80, 1},
               {81, 1}, {82, 1}, {83, 1}, {88, 2}, {89, 2}, {90, 2}, {91, 2}, {92, 2}, {93, 2}};
  const double pairs[][2] = {{1, 2}, {2, 1}, {3, 3}, {-5, 4}};
  for (auto& k : kinds) {
    startModule();
    // The operand nodes are built once for each kind and go into the routines of both senses, so
    // generating the first must leave them usable for the second.
    VeskCtree* l = k.shape == 1 ? il(2) : rl(0);
    VeskCtree* r = k.shape == 2 ? il(2) : rl(1);
    // Both senses have to leave 1 exactly when the comparison holds. With sense 0 the cell starts
    // at 0 and a false comparison jumps over the store of 1; with sense 1 it starts at 1 and a
    // true comparison jumps over the store of 0.
    for (int sense = 0; sense < 2; sense++) {
      List body;
      body.add(Assign(veskDeref(f.param(3)), K(sense ? 1 : 0)));
      body.add(Branch(Bin(k.kind, l, r), sense, 1));
      body.add(Assign(veskDeref(f.param(3)), K(sense ? 0 : 1)));
      body.add(LabelStmt(VeskCtStmtLabel, 1));
      body.add(Return(0));
      Routine rt{.params = 16, .labels = 2, .body = body.first};
      LONG at = generate(rt);
      ASSERT_GE(at, 0) << k.kind;
      Linked m;
      m.link();
      for (auto& pr : pairs) {
        double a = pr[0], b = pr[1];
        // The integer operand takes the place of a or b. The pairs hold whole numbers, so the
        // conversion loses nothing.
        LONG i = k.shape == 1 ? (LONG)a : (LONG)b;
        double x = k.shape == 1 ? (double)i : a, y = k.shape == 2 ? (double)i : b;
        bool want = false;
        // The three groups list their six comparisons in the same order, so subtracting the first
        // kind of each group leads to one shared switch.
        switch (k.kind < 66 ? k.kind - 60 : k.kind <= 83 ? k.kind - 78 : k.kind - 88) {
          case 0: want = x < y; break;
          case 1: want = x > y; break;
          case 2: want = x <= y; break;
          case 3: want = x >= y; break;
          case 4: want = x != y; break;
          case 5: want = x == y; break;
        }
        out = 99;
        Outcome o = run(m.at(at), {W(&a), W(&b), (DWORD)i, W(&out)});
        ASSERT_EQ(o.exception, 0u);
        EXPECT_EQ(out, want ? 1u : 0u) << "kind " << k.kind << " sense " << sense << " " << x << " ? " << y;
      }
    }
  }
}

// The x87 stack holds eight values; integer operands deep inside never take ESP, EBP or EDI.
TEST_F(ExprTest, X87DepthLimitAndIntegerOperandsDeepInside) {
  Frame f{12, 0};
  for (int depth = 5; depth <= 7; depth++) {
    startModule();
    // 1 + (1 + (... + (i + 1 to R)...)) nested to the right: the innermost operand at x87 depth n
    VeskCtree* e = Un(72, Bin(47, Load(f.param(1)), K(1)));
    // Nesting to the right makes each 1.0 wait on the x87 stack while its right operand is
    // computed, so every level takes one more of the eight registers.
    for (int i = 0; i < depth; i++) e = Bin(67, RK(1.0), e);
    // and an I op R at the top, whose integer is computed with the stack partly full
    e = Bin(75, Bin(49, Load(f.param(1)), K(3)), e);
    List body;
    body.add(Assign(veskDeref(f.param(0)), e));
    body.add(Return(0));
    Routine r{.params = 12, .body = body.first};
    LONG at = generate(r);
    if (depth == 7) {  // with the I value below: eight values pending
      EXPECT_EQ(at, -1);
      EXPECT_EQ(codeLastError, 708);
      continue;
    }
    ASSERT_GE(at, 0) << depth;
    Linked m;
    m.link();
    double result = 0;
    Outcome o = run(m.at(at), {W(&result), 40});
    ASSERT_EQ(o.exception, 0u);
    // With 40 as input the innermost value is 41, each level adds 1 and the outer integer is 37.
    // Depth 5 therefore gives 83.
    EXPECT_EQ(result, (40 - 3) + depth + 41.0) << depth;
  }
  // A deep chain of R op I with computed integers: each at a deeper x87 register.
  startModule();
  VeskCtree* e = RK(0.5);
  // Kind 75 has the integer on the left, and kind 85 below has it on the right. The integers are
  // sums and products, so each needs a general register while real values are pending.
  for (int i = 0; i < 7; i++) e = Bin(75, Bin(47, Load(f.param(1)), K(i)), e);
  VeskCtree* g = RK(2.0);
  for (int i = 0; i < 6; i++) g = Bin(67, RK(1.0), g);
  g = Bin(85, g, Bin(48, Load(f.param(1)), K(3)));
  List body;
  body.add(Assign(veskDeref(f.param(0)), Bin(67, e, g)));
  body.add(Return(0));
  Routine r{.params = 12, .body = body.first};
  LONG at = generate(r);
  ASSERT_GE(at, 0);
  Linked m;
  m.link();
  double result = 0;
  Outcome o = run(m.at(at), {W(&result), 10});
  ASSERT_EQ(o.exception, 0u);
  // The expected sum is built in the order the tree adds. With 10 as input the chain gives 0.5 +
  // 91 = 91.5 and the second operand 8 + 30 = 38, so the result is 129.5, which a double holds
  // exactly.
  double want = 0.5;
  for (int i = 0; i < 7; i++) want = (10 + i) + want;
  EXPECT_EQ(result, want + (6 + 2.0 + 30));
}

// Covers the ways a real value can be supplied, since constants such as 0.0 and 1.0 have x87
// instructions of their own. The row for -0.0 makes sure that it is not loaded as plain zero,
// which a comparison with == would miss.
TEST_F(ExprTest, RealArgumentsAndConstants) {
  // *out := r; with r a constant, a load, or a sum: through 200 and as pushed call arguments
  // (rtrailio(address, value) stores the double).
  Frame f{8, 0};
  auto rl = [&] { return Load(veskDeref(f.param(1)), VeskCtRealLoad); };
  struct {
    const char* what;
    std::function<VeskCtree*()> e;
    double want;
  } cases[] = {
      {"0.0", [] { return RK(0.0); }, 0.0},       {"1.0", [] { return RK(1.0); }, 1.0},
      {"-0.0", [] { return RK(-0.0); }, -0.0},    {"2.75", [] { return RK(2.75); }, 2.75},
      {"load", rl, 6.5},                         {"sum", [&] { return Bin(67, rl(), RK(0.25)); }, 6.75},
      {"I 7 to R", [] { return Un(72, K(7)); }, 7.0},
      {"I 0 to R", [] { return Un(72, K(0)); }, 0.0},
  };
  for (auto& t : cases) {
    for (int viaCall = 0; viaCall < 2; viaCall++) {
      startModule();
      // The marker 99 is none of the expected values, so a routine that stores nothing is noticed.
      double cell = 99, source = 6.5;
      List body;
      if (viaCall) body.add(Call(0, 292, {Load(f.param(0)), t.e()}, 1));
      else body.add(Assign(veskDeref(f.param(0)), t.e()));
      body.add(Return(0));
      Routine r{.params = 8, .callFlags = (DWORD)viaCall, .body = body.first};
      LONG at = generate(r);
      ASSERT_GE(at, 0) << t.what;
      Linked m;
      m.link();
      double seen = 0;
      // A callback that copies the cell at the moment the search reports a result, so the test
      // does not depend on the cell keeping its value until rtlRunSearch returns. The context
      // pointer is the address of peek, which must outlive the search.
      struct Peek {
        static int on(void* ctx, DWORD) {
          Peek* p = (Peek*)ctx;
          *p->to = *p->from;
          return 1;
        }
        double* from;
        double* to;
      } peek{&cell, &seen};
      // The arguments are kept in a named vector because the search gets just a pointer to them.
      std::vector<DWORD> args = {W(&cell), W(&source)};
      RtlSearch s{m.at(at), 2, args.data(), 0, &Peek::on, &peek};
      // This test starts the search itself instead of going through run, so it sets the x87 state
      // first.
      setX87();
      rtlRunSearch(&s);
      EXPECT_TRUE(sameDouble(seen, t.want)) << t.what << " via call " << viaCall << ": " << seen;
    }
  }
}

}  // namespace
