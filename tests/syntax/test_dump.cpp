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
  const int depth = 1500;
  std::string text = "pred P(x::I) iff\n";
  for (int i = 0; i < depth; i++) text += i % 400 == 399 ? "~\n" : "~";
  text += "x = 1\n";
  EdiDoc* doc = synt_test::openText(text, "deep.zq");
  ASSERT_NE(doc, nullptr);
  sy.document = doc;
  sy.errorCount = 0;
  sy.errorLimit = 100;
  sy.line = 0;
  sy.column = 0;
  int external = 0;
  ASSERT_EQ(SyntPred(&external), 1);
  // 1500 nested negations, each listed one level below the last: a recursive listing needs some
  // hundreds of bytes of stack per level, far beyond this thread's 128 KB.
  DumpJob job = {sy.result, ""};
  HANDLE thread = CreateThread(NULL, 128 * 1024, dumpOnThread, &job, STACK_SIZE_PARAM_IS_A_RESERVATION, NULL);
  ASSERT_NE(thread, static_cast<HANDLE>(NULL));
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  // Head, name, parameter with its variable and type, then per negation its line and its
  // alternative, then the relation and its two sides.
  size_t lines = 0, negations = 0;
  for (size_t at = 0; (at = job.text.find('\n', at)) != std::string::npos; at++) lines++;
  for (size_t at = 0; (at = job.text.find(" ~@", at)) != std::string::npos; at++) negations++;
  EXPECT_EQ(negations, static_cast<size_t>(depth));
  EXPECT_EQ(lines, 5 + 2 * static_cast<size_t>(depth) + 3);
  // The innermost relation: the body's operand chain ends depth + 1 levels below the head.
  std::string relation = "\n" + std::string(2 * (depth + 1), ' ') + "operand: #";
  EXPECT_NE(job.text.find(relation), std::string::npos);
  EXPECT_EQ(job.text.find(relation + "x"), std::string::npos);
  EXPECT_EQ(synt_test::takeMessages(), "");
  synt_test::closeText(doc);
  SyntTerminate();
}

}  // namespace
