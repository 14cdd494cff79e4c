// The test support's tree listing on deep trees: it keeps its own stacks, so a tree far deeper
// than a small thread stack would hold in recursive calls is listed in full.
#include "synt_dump.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct DumpJob {
  SyntNode* root;
  std::string text;
};

DWORD WINAPI dumpOnThread(LPVOID p) {
  DumpJob* job = static_cast<DumpJob*>(p);
  job->text = synt_test::dumpTree(job->root, false);
  return 0;
}

TEST(SyntDump, DeepTreeOnASmallStack) {
  synt_test::initPanes();
  // A chain of 1500 conjuncts is a left-nested tree 1500 levels deep (nesting is limited, a
  // chain is not).
  const int depth = 1500;
  std::string text = "pred P(x::I) iff\nA";
  for (int i = 1; i < depth; i++) text += i % 40 == 0 ? " &\nA" : " & A";
  text += "\n";
  EdiDoc* doc = synt_test::openText(text, "deep.zq");
  ASSERT_NE(doc, nullptr);
  sy.document = doc;
  sy.errorCount = 0;
  sy.errorLimit = 100;
  sy.line = 0;
  sy.column = 0;
  int external = 0;
  ASSERT_EQ(SyntPred(&external), 1);
  // 1499 conjunctions, each listed one level below the last: a recursive listing needs some
  // hundreds of bytes of stack per level, far beyond this thread's 128 KB.
  DumpJob job = {sy.result, ""};
  HANDLE thread = CreateThread(NULL, 128 * 1024, dumpOnThread, &job, STACK_SIZE_PARAM_IS_A_RESERVATION, NULL);
  ASSERT_NE(thread, static_cast<HANDLE>(NULL));
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  // Head, name, parameter with its variable and type, then per conjunction its line and its
  // right side, then the first conjunct.
  const size_t ands = depth - 1;
  size_t lines = 0, found = 0;
  for (size_t at = 0; (at = job.text.find('\n', at)) != std::string::npos; at++) lines++;
  for (size_t at = 0; (at = job.text.find(" &@", at)) != std::string::npos; at++) found++;
  EXPECT_EQ(found, ands);
  EXPECT_EQ(lines, 5 + 2 * ands + 1);
  // The first conjunct: the left spine ends ands + 1 levels below the head.
  std::string first = "\n" + std::string(2 * (ands + 1), ' ') + "left: #";
  EXPECT_NE(job.text.find(first), std::string::npos);
  EXPECT_EQ(job.text.find("\n" + std::string(2 * (ands + 2), ' ') + "left: #"), std::string::npos);
  EXPECT_EQ(synt_test::takeMessages(), "");
  synt_test::closeText(doc);
  SyntTerminate();
}

}  // namespace
