// A reusable generator of integer difference systems for labelling benchmarks: the system alone
// (variables with their ranges, relations, labelling order), independent of any solver, so that
// the same problem can be handed to other constraint systems and the counts compared.
//
// The system: `pivots` free variables over 0..domain-1 that are pairwise different; every other
// variable is tied to one pivot by an offset (x = p + c, c in -3..3) and has the range -3 ..
// domain+2; a number of order relations x <= y + c between variables of different pivots prune
// the search.  All relations are differences, so every solver of difference constraints takes
// it; the solutions are the assignments of the pivots (a pruned permutation problem) with every
// tied variable following its pivot.
#pragma once
#include <cstdint>
#include <vector>

namespace zqbench {

struct DiffRelation {
  enum Kind { Eq, Ne, Le } kind;  // x = y + c, x != y + c, x <= y + c
  int x, y;                       // variable indexes
  int c;
};

struct DiffProblem {
  int n = 0;
  std::vector<int> low, high;       // per variable, inclusive
  std::vector<DiffRelation> relations;
  std::vector<int> labelOrder;      // every variable once
};

// A small deterministic generator (xorshift), so that every system reproduces the same problem.
class DiffRandom {
 public:
  explicit DiffRandom(uint32_t seed) : s_(seed ? seed : 1) {}
  uint32_t next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
  }
  int below(int n) { return (int)(next() % (uint32_t)n); }

 private:
  uint32_t s_;
};

inline DiffProblem makeDiffProblem(int n = 300, int pivots = 9, int domain = 9, int orders = 6, uint32_t seed = 2026) {
  DiffRandom rng(seed);
  DiffProblem p;
  p.n = n;
  p.low.assign(n, 0);
  p.high.assign(n, 0);
  std::vector<int> pivotOf(n), offset(n);
  for (int i = 0; i < n; i++) {
    pivotOf[i] = i < pivots ? i : rng.below(pivots);
    offset[i] = i < pivots ? 0 : rng.below(7) - 3;
    p.low[i] = i < pivots ? 0 : -3;
    p.high[i] = i < pivots ? domain - 1 : domain + 2;
  }
  for (int i = pivots; i < n; i++) p.relations.push_back({DiffRelation::Eq, i, pivotOf[i], offset[i]});
  // Pairwise different pivots, stated between variables tied to them.
  std::vector<std::vector<int>> members(pivots);
  for (int i = 0; i < n; i++) members[pivotOf[i]].push_back(i);
  for (int a = 0; a < pivots; a++)
    for (int b = a + 1; b < pivots; b++) {
      int x = members[a][rng.below((int)members[a].size())];
      int y = members[b][rng.below((int)members[b].size())];
      p.relations.push_back({DiffRelation::Ne, x, y, offset[x] - offset[y]});
    }
  // Orders between pivots, stated between tied variables: pivot a <= pivot b + 1.
  for (int k = 0; k < orders; k++) {
    int a = rng.below(pivots), b = rng.below(pivots);
    if (a == b) continue;
    int x = members[a][rng.below((int)members[a].size())];
    int y = members[b][rng.below((int)members[b].size())];
    p.relations.push_back({DiffRelation::Le, x, y, offset[x] - offset[y] + 1});
  }
  // Label tied variables and pivots mixed: a tied variable's labelling fixes its pivot.
  for (int i = 0; i < n; i++) p.labelOrder.push_back(i);
  for (int i = n - 1; i > 0; i--) {
    int j = rng.below(i + 1);
    int t = p.labelOrder[i];
    p.labelOrder[i] = p.labelOrder[j];
    p.labelOrder[j] = t;
  }
  return p;
}

// Whether an assignment satisfies the problem (for checking a solver's solutions).
inline bool diffSatisfied(const DiffProblem& p, const std::vector<int>& v) {
  for (int i = 0; i < p.n; i++)
    if (v[i] < p.low[i] || v[i] > p.high[i]) return false;
  for (const DiffRelation& r : p.relations) {
    long long l = v[r.x], rhs = (long long)v[r.y] + r.c;
    if (r.kind == DiffRelation::Eq ? l != rhs : r.kind == DiffRelation::Ne ? l == rhs : l > rhs) return false;
  }
  return true;
}

}  // namespace zqbench
