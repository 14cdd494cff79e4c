// The example programs of tests/corpus (modules and queries) parse without any diagnostic: the
// declarations, then every routine body as the build driver parses it, or the query.
#include "synt_dump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> corpusFiles() {
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(SYNT_CORPUS_DIR)) {
    std::string ext = e.path().extension().string();
    if (ext == ".zq" || ext == ".zqq") files.push_back(e.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

class SyntCorpus : public ::testing::TestWithParam<std::string> {};

TEST_P(SyntCorpus, ParsesWithoutDiagnostics) {
  fs::path source = fs::path(SYNT_CORPUS_DIR) / GetParam();
  std::string text = synt_test::readFile(source.string());
  synt_test::Options o = synt_test::optionsFor(GetParam(), text);
  std::string report = synt_test::runText(text, GetParam(), o);
  EXPECT_EQ(report.find("-- messages"), std::string::npos) << report;
  EXPECT_EQ(report.find(": 0 ("), std::string::npos) << report;
  if (o.mode == synt_test::Mode::Module) {
    // Every routine had its body parsed.
    EXPECT_NE(report.find("== SyntPred"), std::string::npos) << report;
  }
}

TEST(SyntCorpusSet, HasModulesAndQueries) {
  std::vector<std::string> files = corpusFiles();
  EXPECT_GE(std::count_if(files.begin(), files.end(), [](const std::string& f) { return f.ends_with(".zq"); }), 4);
  EXPECT_GE(std::count_if(files.begin(), files.end(), [](const std::string& f) { return f.ends_with(".zqq"); }), 2);
}

std::string caseName(const ::testing::TestParamInfo<std::string>& info) {
  std::string n = info.param;
  for (char& c : n) {
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return n;
}

INSTANTIATE_TEST_SUITE_P(Files, SyntCorpus, ::testing::ValuesIn(corpusFiles()), caseName);

}  // namespace
