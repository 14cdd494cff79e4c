// Queries whose results go somewhere, end to end through the command-line compiler zqc: an `all`
// query collecting into a file constant of a used module (a database file, or a text file), and a
// routine's collector into its file parameter, read back by a second query; the diagnostics of a destination that names no file; and an L value
// reaching an I output of a query's routine.
#include <windows.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "zqc_run.h"

namespace {

using zqtest::Outcome;
using zqtest::zqc;

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

const char kModule[] =
    "Pair = (a : I, b : I)\n"
    "Pairs = file Pair\n"
    "Out :< Pairs = 'out.db' : Pairs\n"
    "Txt :< Ascii = 'out.txt' : Ascii\n"
    "pred Two(x:>I, y:>I) iff x = 1 & y = 2 | x = 3 & y = 40\n"
    "pred Word(w:>S) iff w = 'ab' | w = 'cd'\n"
    "pred None(x:>I, y:>I) iff x = 1 & y = 2 & x = 2\n"
    "subr Fill(f:.Pairs) iff all x, y in f Two(x, y) end\n";

// Each group runs in a folder of its own; the cases of a group run one after another in it.
struct DestinationCase {
  const char* query;
  int records;  // the solutions of reading the file back
};
struct DestinationGroup {
  const char* name;
  std::vector<DestinationCase> cases;
};

void PrintTo(const DestinationGroup& g, std::ostream* os) { *os << g.name; }

class ZqcDestinationFile : public ::testing::TestWithParam<DestinationGroup> {};

TEST_P(ZqcDestinationFile, AllQueryCollectsIntoAFileConstant) {
  zqtest::TempFolder dir("zqcdest");
  dir.write("m.zq", kModule);
  dir.write("read.zqq", "all x, y Out(x, y)\n");
  for (const DestinationCase& c : GetParam().cases) {
    SCOPED_TRACE(c.query);
    dir.write("fill.zqq", c.query);
    Outcome r = zqc(dir, "m.zq fill.zqq");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_FALSE(has(r.err, ": error ")) << r.err;
    // The results went to the file, not to the console.
    EXPECT_FALSE(has(r.out, "x = ")) << r.out;
    r = zqc(dir, "m.zq read.zqq");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_TRUE(has(r.out, "Number of solutions: " + std::to_string(c.records))) << r.out;
    if (c.records) {
      EXPECT_TRUE(has(r.out, "x = 1\ny = 2\n")) << r.out;
      EXPECT_TRUE(has(r.out, "x = 3\ny = 40\n")) << r.out;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Groups, ZqcDestinationFile,
    ::testing::Values(
        // Again: the file is emptied first, not appended to.
        DestinationGroup{"Twice", {{"all x, y in Out Two(x, y)\n", 2}, {"all x, y in Out Two(x, y)\n", 2}}},
        // No solution empties a file that held records.
        DestinationGroup{"NoSolution", {{"all x, y in Out Two(x, y)\n", 2}, {"all x, y in Out None(x, y)\n", 0}}},
        // A collector of a routine into its file parameter.
        DestinationGroup{"RoutineParameter", {{"Fill(Out)\n", 2}}}),
    [](const ::testing::TestParamInfo<DestinationGroup>& i) { return std::string(i.param.name); });

TEST(ZqcDestination, AllQueryWritesATextFileConstant) {
  zqtest::TempFolder dir("zqcdest");
  dir.write("m.zq", kModule);
  dir.write("fill.zqq", "all w in Txt Word(w)\n");
  Outcome r = zqc(dir, "m.zq fill.zqq");
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_EQ(dir.read("out.txt"), "ab\r\ncd\r\n");
}

TEST(ZqcDestination, NameThatIsNoFileConstantIsReported) {
  zqtest::TempFolder dir("zqcdest");
  dir.write("m.zq", kModule);
  struct Case {
    const char* query;
    const char* message;
  } cases[] = {
      {"all x, y in Nowhere Two(x, y)\n", "q.zqq:1:13: error 019F: undefined symbol \"Nowhere\""},
      {"all x, y in Pair Two(x, y)\n", "q.zqq:1:13: error 019B: file type expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    dir.write("q.zqq", c.query);
    Outcome r = zqc(dir, "m.zq q.zqq");
    EXPECT_EQ(r.exitCode, 1) << r.err << r.out;
    EXPECT_TRUE(has(r.err, c.message)) << r.err;
  }
}

// The query prints the I output that a labelled L logical variable gave (not the big integer's
// address); a value beyond 32 bits ends the query with the overflow.
TEST(ZqcDestination, LogicalLValueReachesAnIOutput) {
  zqtest::TempFolder dir("zqcdest");
  dir.write("m.zq",
            "D = L[0..9]\n"
            "pred Q(v:>I) iff y::D & y = 3 & v = y\n"
            "pred Big(v:>I) iff y::L & y = 0x100000000 + 5 & v = y\n");
  dir.write("q.zqq", "all v Q(v)\n");
  Outcome r = zqc(dir, "m.zq q.zqq");
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_TRUE(has(r.out, "v = 3\n")) << r.out;
  EXPECT_TRUE(has(r.err, "m.zq:2:37: warning 0229: operation may result in loss of precision")) << r.err;
  dir.write("q.zqq", "all v Big(v)\n");
  r = zqc(dir, "m.zq q.zqq");
  EXPECT_EQ(r.exitCode, 2) << r.err << r.out;
  EXPECT_TRUE(has(r.err + r.out, "Integer Overflow")) << r.err << r.out;
}

}  // namespace
