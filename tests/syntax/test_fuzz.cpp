// Random token soup through the three parsing entry points: every input ends (with or without
// errors) without a fault, the scoping pass leaves no marks behind, and the library parses a
// clean module correctly afterwards.  A fixed seed keeps runs repeatable.
#include "synt_dump.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kVocabulary = {
    "case", "file", "end", "false", "all", "in", "local", "if", "iff", "mod", "of", "pred", "proc",
    "subr", "rel", "list", "external", "then", "else", "elsif", "true", "one", "min", "use", "max",
    "_cdecl", "_stdcall", "_addressof", "_pred", "_file", "_line", "_AllDifferent", "_Sqrt", "_bad",
    "_", "~", "|", "&", "<", ">", "<=", ">=", "<>", "=", ":=", "::", ":<", ":>", ":.", ":", ",",
    "+", "-", "/", "*", ".", "..", "->", "->>", "[", "]", "(", ")", ";", "=>", "x", "y", "z",
    "abc", "Name", "T", "I", "\\Mod", "0", "42", "0x1F", "0b101", "4294967296", "1.5", "2e10",
    "'str'", "'it''s'", "\"c\"", "{ note }", "// rest\n", "\n", "\t", "#", "'lib.dll'",
};

std::string soup(std::mt19937& rng) {
  std::uniform_int_distribution<size_t> pick(0, kVocabulary.size() - 1);
  std::uniform_int_distribution<int> length(1, 60);
  std::string s;
  int n = length(rng);
  int column = 0;
  for (int i = 0; i < n; i++) {
    const std::string& t = kVocabulary[pick(rng)];
    s += t;
    s += ' ';
    column += static_cast<int>(t.size()) + 1;
    if (column > 200) {
      s += '\n';
      column = 0;
    }
  }
  // Now and then an unterminated comment or string, or a line join.
  std::uniform_int_distribution<int> extra(0, 40);
  switch (extra(rng)) {
    case 0: s += "{ open"; break;
    case 1: s += "'open"; break;
    case 2: s += "\\\n"; break;
    default: break;
  }
  return s + "\n";
}

TEST(SyntFuzz, TokenSoupAlwaysEnds) {
  synt_test::initPanes();
  std::mt19937 rng(20261215);
  const int kInputs = 3000;
  int accepted = 0;
  for (int i = 0; i < kInputs; i++) {
    std::string text = soup(rng);
    EdiDoc* doc = synt_test::openText(text, "fuzz.zq");
    ASSERT_NE(doc, nullptr) << text;
    sy.document = doc;
    sy.abortWord = 0;
    sy.errorLimit = 1 + i % 40;
    for (int entry = 0; entry < 3; entry++) {
      sy.errorCount = 0;
      sy.warningCount = 0;
      sy.result = nullptr;
      sy.line = 0;
      sy.column = 0;
      int external = 0;
      int r = entry == 0 ? SyntDecl() : entry == 1 ? SyntQuery() : SyntPred(&external);
      ASSERT_TRUE(r == 0 || r == 1) << text;
      ASSERT_GE(sy.errorCount, 0);
      if (r) accepted++;
      if (entry > 0 && sy.result) {
        std::string tree = synt_test::dumpTree(sy.result, entry == 1);
        ASSERT_EQ(tree.find("!pad"), std::string::npos) << text << "\n" << tree;
        ASSERT_EQ(tree.find("!align"), std::string::npos) << text << "\n" << tree;
      }
    }
    synt_test::takeMessages();
    synt_test::closeText(doc);
  }
  RecordProperty("accepted", accepted);
  // Afterwards a clean module parses as it should.
  std::string report = synt_test::runText("pred P(x:>I) iff x = 1 | true\n", "after.zq", synt_test::Options());
  EXPECT_NE(report.find("== SyntPred P: 1 (errors 0, warnings 0)"), std::string::npos) << report;
  EXPECT_NE(report.find("\"x\" B=08"), std::string::npos) << report;
  SyntTerminate();
}

}  // namespace
