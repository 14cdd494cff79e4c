// Golden files: every case in golden/ (a module ".zq", a query ".zqq", or a token list for names
// starting "tok_") runs through the entry points; its report (results, trees with node ids, and
// the Build pane's text line by line) must equal the ".out" file beside it exactly.
//
// SYNT_REGEN=1 rewrites the ".out" files from the current results; every rewritten file must be
// reviewed by hand before it is kept.
#include "synt_dump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> caseFiles() {
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(SYNT_GOLDEN_DIR)) {
    std::string ext = e.path().extension().string();
    if (ext == ".zq" || ext == ".zqq") files.push_back(e.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

class SyntGolden : public ::testing::TestWithParam<std::string> {};

TEST_P(SyntGolden, MatchesReport) {
  fs::path source = fs::path(SYNT_GOLDEN_DIR) / GetParam();
  fs::path expected = source;
  expected += ".out";
  std::string text = synt_test::readFile(source.string());
  std::string actual = synt_test::runText(text, GetParam(), synt_test::optionsFor(GetParam(), text));
  if (std::getenv("SYNT_REGEN")) synt_test::writeFile(expected.string(), actual);
  ASSERT_TRUE(fs::exists(expected)) << "no golden file " << expected << " (SYNT_REGEN=1 writes it)";
  EXPECT_EQ(synt_test::readFile(expected.string()), actual) << GetParam();
}

std::string caseName(const ::testing::TestParamInfo<std::string>& info) {
  std::string n = info.param;
  for (char& c : n) {
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return n;
}

INSTANTIATE_TEST_SUITE_P(Cases, SyntGolden, ::testing::ValuesIn(caseFiles()), caseName);

}  // namespace
