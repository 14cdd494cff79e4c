// Random mutations of the example programs through the parser, the analyser and the code
// generator: whatever the parser accepts, the analyser either reports it or translates it into
// trees the generator compiles; never a fault, never an internal error.
//
// The run is fixed (seed 1, a bounded count); ZQ_FUZZ_COUNT and ZQ_FUZZ_SEED run it longer or
// elsewhere, e.g.  ZQ_FUZZ_COUNT=100000 ZQ_FUZZ_SEED=7 code_tests --gtest_filter='Fuzz*'
// A failing program is printed whole, so that it becomes a test of its own.
#include "../vesk/vesk_test.h"
#include "analysed_test.h"

#include <cstdlib>
#include <random>

using namespace ct;

namespace {

std::string corpusText(const char* name) {
  std::filesystem::path p = std::filesystem::path(__FILE__).parent_path() / ".." / "corpus" / name;
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Programs with the forms the corpus does not show: L32, L and R constraints, folding, tail
// self-calls, case tables, conversions.
const char kExtraModule[] =
    "Digit = L32[0..9]\n"
    "Small = [0..5]\n"
    "Top :< L32 = 2147483647\n"
    "pred Lin(x::Digit, y::Digit, r::R, l::L) iff 2 * x + 3 * y <= 10 & x <> y + 1 & r + 1.5 >= 2.0 &\n"
    "  l * 3 - 7 = 5 & l <> 100000000000000000000\n"
    "proc Count(n:<I, acc:<I, y:>I) iff if n = 0 then y = acc else Count(n - 1, (acc + n) mod 1000, y) end\n"
    "proc Swap(a:<I, b:<I, n:<I, y:>I) iff if n = 0 then y = a * 10 + b else Swap(b, a, n - 1, y) end\n"
    "proc Poly(a:<L32, b:<I, y:>L32) iff if a < b then y = a * b - 1 else y = -a + b mod 4 end\n"
    "proc Big(a:<L, y:>L) iff y = a * 100000000000000000000 + 7 mod 3 - (2 - 5)\n"
    "proc Dense(n:<Small, r:>I) iff case n of 1 => r = 10; 2 | 3 => r = 20; else r = 0 end\n"
    "proc Words(s:<S, r:>I) iff case s of 'a' => r = 1; 'bc' => r = 2; else r = 3 end\n"
    "proc Half(n:<I, r:>R) iff r = n / 2.0 & v := r & v := v * 2.0\n"
    "pred Alt(x:>I) iff x = 1 | x = 2 & ~ x = 3\n";

// Built-ins, collectors, concatenation, files, conversions through U and parts of i/o values.
const char kBuiltinModule[] =
    "Nums = list I\n"
    "Three :< Nums = 5, 3, 9, Nil\n"
    "Pair = (a : I, b : I)\n"
    "Rows = file Pair\n"
    "Keyed = file Pair[a]\n"
    "Small32 = L32[0..9]\n"
    "pred Gen(x:>I) iff x = 1 | x = 2 | x = 3\n"
    "proc Lens(s:<S, n:>I) iff Len(s, k) & n = k + Len('abc') + Len(Three)\n"
    "proc Join(a:<S, b:<S, n:>I) iff j = a + b & u = Append(Three, Three) & n = Len(j) + Len(u)\n"
    "proc Orders(n:>I) iff RtlSortAscending(Three, s) & RtlReverse(s, r) & n = s.h + r.h\n"
    "proc Roots(x:<I, r:>I) iff _Sqrt(x, r) & _IsEven(r) & a = Dupl(3, r) & Len(a, k) & k > 0\n"
    "proc Coll(l:>Nums, y:>I) iff all x in l Gen(x) end & min z Gen(z) end & y = z\n"
    "proc Via(a:<U, b:>U) iff b = a\n"
    "proc Back(n:<I, r:>Small32) iff Via(n, u) & m = u & r = m\n"
    "proc Part(x:<I, r:>I) iff p :. Pair & p := 1, 2 & p.b := x & r = p.a + _addressof(Part)\n"
    "subr Fill(f:.Rows, n:<I) iff DbPut(f, n, n) & DbRewind(f) & DbGet(f, a, b) & DbSkip(f, 1) & DbGet(f, p)\n"
    "subr Seek(f:.Keyed, n:<I) iff DbSeek(f.a, n) & DbSeekNext(f)\n"
    "subr Named(n:<I) iff Fill('rows.db' : Rows, n)\n";

struct Seed {
  std::string text;
  bool query;
};

std::vector<Seed> seeds() {
  std::vector<Seed> out;
  for (const char* m : {"bigfact.zq", "nqueens.zq", "puzzle.zq", "report.zq"}) out.push_back({corpusText(m), false});
  for (const char* q : {"fact.zqq", "money.zqq", "queens.zqq"}) out.push_back({corpusText(q), true});
  out.push_back({kExtraModule, false});
  out.push_back({kBuiltinModule, false});
  return out;
}

const char* const kTokens[] = {
    "&", "|", "~", "(", ")", "=", "<>", "<", ">=", ":=", "::", ":<", ":>", ":.", ":", ",", ";", "=>", "+", "-",
    "*", "/", "mod", "_", "[", "]", "[1..3]", "0", "1", "-1", "2147483647", "100000000000000000000", "2.5", "0.0",
    "'x'", "''", "x", "y", "z", "I", "L", "L32", "R", "S", "U", "Nil", "if", "then", "else", "elsif", "end",
    "case", "of", "true", "false", "all", "one", "min", "max", "in", "pred", "proc", "subr", "iff", "_line",
    "_pred", "_file", "Print", "Len", "_AllDifferent", "_IsEven", "_Sqrt", "Append", "Count", "Apart", "Queens",
    "Dupl", "RtlReverse", "DbPut", "DbGet", "DbSeek", "_addressof", "Three", "Pair", "Rows", ".",
    "Factorial", "list", "rel", "file",
};

bool wordChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

std::string mutate(std::string s, std::mt19937& rng) {
  auto pick = [&](size_t n) { return n ? (size_t)(rng() % n) : 0; };
  int steps = 1 + (int)pick(3);
  for (int k = 0; k < steps && !s.empty(); k++) {
    size_t at = pick(s.size());
    switch (pick(6)) {
      case 0: s.erase(at, 1 + pick(8)); break;  // a span goes
      case 1: s.insert(at, std::string(" ") + kTokens[pick(sizeof kTokens / sizeof *kTokens)] + " "); break;
      case 2: {  // a word becomes a token
        size_t b = at, e = at;
        while (b > 0 && wordChar(s[b - 1])) b--;
        while (e < s.size() && wordChar(s[e])) e++;
        s.replace(b, e - b, kTokens[pick(sizeof kTokens / sizeof *kTokens)]);
        break;
      }
      case 3: {  // a line is repeated
        size_t b = s.rfind('\n', at);
        b = b == std::string::npos ? 0 : b + 1;
        size_t e = s.find('\n', at);
        e = e == std::string::npos ? s.size() : e + 1;
        s.insert(e, s.substr(b, e - b));
        break;
      }
      case 4: {  // two characters change places
        size_t other = pick(s.size());
        std::swap(s[at], s[other]);
        break;
      }
      default: {  // a digit changes
        size_t d = s.find_first_of("0123456789", at);
        if (d != std::string::npos) s[d] = (char)('0' + pick(10));
        break;
      }
    }
  }
  return s;
}

unsigned long envNumber(const char* name, unsigned long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoul(v, nullptr, 10) : fallback;
}

// The programs are mutated in three shards of their own random streams, so that the shards run
// side by side; ZQ_FUZZ_COUNT is the count of each shard.
class Fuzz : public CodeTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(Fuzz, MutatedProgramsNeverFaultTheAnalyserOrTheGenerator) {
  const unsigned long count = envNumber("ZQ_FUZZ_COUNT", 500);
  const unsigned long seed = envNumber("ZQ_FUZZ_SEED", 1);
  std::vector<Seed> programs = seeds();
  for (const Seed& p : programs) ASSERT_FALSE(p.text.empty());
  std::seed_seq streams{(unsigned)seed, GetParam()};
  std::mt19937 rng(streams);
  vant::Compile compile;
  unsigned long parsed = 0, translated = 0, generated = 0;
  for (unsigned long i = 0; i < count; i++) {
    const Seed& from = programs[rng() % programs.size()];
    std::string text = mutate(from.text, rng);
    startModule();
    vant::Unit u = from.query ? compile.query(text) : compile.module(text);
    if (u.declared == -1) continue;  // the parser refused it
    parsed++;
    ASSERT_EQ(u.messages.find("Internal compiler error"), std::string::npos)
        << "program " << i << " (seed " << seed << ", shard " << GetParam() << "):\n" << text << "\n" << u.messages;
    // Only a unit without errors reaches the code generator.
    if (sy.errorCount != 0) continue;
    for (const vant::Routine& r : u.routines) {
      if (r.result != 1) continue;
      translated++;
      LONG offset = generate(routineOf(r));
      std::string after = vant::takeMessages();
      ASSERT_GE(offset, 0) << "program " << i << " (seed " << seed << ", shard " << GetParam() << "), routine " << r.name << ": error "
                           << codeLastError << "\n" << text << "\n" << after;
      generated++;
    }
  }
  // The mutations must leave enough programs for the run to mean something.
  RecordProperty("parsed", (int)parsed);
  RecordProperty("generated", (int)generated);
  EXPECT_GT(parsed, count / 10);
  EXPECT_GT(generated, count / 20);
  (void)translated;
}

INSTANTIATE_TEST_SUITE_P(Shards, Fuzz, ::testing::Values(0u, 1u, 2u));

}  // namespace
