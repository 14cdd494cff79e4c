// The parse driver and its exits: the build number, arena growth (the same tree from a chain of
// small blocks), the fault guard, the abort request, fatal errors and the error limit leaving the
// library usable for the next call, NUL bytes in lines, the length limits, the name table's limit,
// and diagnostics of text that a parser scans twice.
#include "synt_dump.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using synt_test::Mode;
using synt_test::Options;

class SyntFrame : public ::testing::Test {
 protected:
  void SetUp() override { synt_test::initPanes(); }
  void TearDown() override {
    syntArenaChunkSize = 0x800000;
    SyntTerminate();
  }
};

// A module large enough to fill many small arena blocks.
std::string bigModule(int routines) {
  std::string s = "use 'Lib'\nPoint = x : R, y : R\n";
  for (int i = 0; i < routines; i++) {
    std::string n = std::to_string(i);
    s += "pred P" + n + "(a::I, b:>list I) iff if a = " + n + " then b = [a, " + n +
         "] else one c Q(c, a) end & b = [c] end | all k in b R(k, 'text " + n + "') end\n";
  }
  return s;
}

TEST_F(SyntFrame, BuildNumber) { EXPECT_EQ(SyntaxGetBuildNumber(), 40); }

TEST_F(SyntFrame, GrowingArenaGivesTheSameTrees) {
  std::string text = bigModule(60);
  // A name longer than a small block: its node needs a block of its own size.
  std::string longName(500, 'N');
  text += "Q" + longName + " = I\n";
  Options o;
  std::string reference = synt_test::runText(text, "grow.zq", o);
  ASSERT_NE(reference.find("== SyntDecl: 1"), std::string::npos) << reference.substr(0, 400);
  EXPECT_EQ(syntArenaChunksUsed(), 1);
  SyntTerminate();
  syntArenaChunkSize = 64;
  std::string grown = synt_test::runText(text, "grow.zq", o);
  EXPECT_EQ(reference, grown);
  // The declaration pass alone spreads over hundreds of blocks.
  EdiDoc* doc = synt_test::openText(text, "grow.zq");
  ASSERT_NE(doc, nullptr);
  sy.document = doc;
  sy.errorCount = 0;
  EXPECT_EQ(SyntDecl(), 1);
  EXPECT_GT(syntArenaChunksUsed(), 300);
  synt_test::closeText(doc);
  // The blocks are kept: a second parse over them gives the same again.
  EXPECT_EQ(reference, synt_test::runText(text, "grow.zq", o));
}

TEST_F(SyntFrame, FaultInsideParseIsReportedAndLeavesLibraryUsable) {
  EdiDoc* good = synt_test::openText("pred P() iff true\n", "fault.zq");
  ASSERT_NE(good, nullptr);
  synt_test::takeMessages();
  sy.errorCount = 0;
  sy.errorLimit = 10;
  // A document pointer that points nowhere: the reader faults on its first access.
  sy.document = reinterpret_cast<EdiDoc*>(static_cast<ULONG_PTR>(0x40));
  sy.result = reinterpret_cast<SyntNode*>(static_cast<ULONG_PTR>(1));
  EXPECT_EQ(SyntDecl(), 0);
  EXPECT_EQ(sy.errorCount, 1);
  EXPECT_EQ(sy.result, nullptr);
  sy.document = good;
  EXPECT_EQ(synt_test::takeMessages(), "\n\nFatal syntax error, compilation aborted.\n");
  std::string after = synt_test::run(good, Options());
  EXPECT_NE(after.find("== SyntDecl: 1 (errors 0"), std::string::npos) << after;
  synt_test::closeText(good);
}

int abortedDecl(int* code) {
  *code = setjmp(CompileRestartBuf);
  if (*code != 0) return -1;
  return SyntDecl();
}

TEST_F(SyntFrame, AbortLeavesThroughTheBuildDriversBuffer) {
  std::string text = bigModule(3);
  EdiDoc* doc = synt_test::openText(text, "abort.zq");
  ASSERT_NE(doc, nullptr);
  std::string clean = synt_test::run(doc, Options());
  sy.document = doc;
  sy.errorCount = 0;
  sy.errorLimit = 10;
  sy.abortWord = 1;
  int code = 0;
  EXPECT_EQ(abortedDecl(&code), -1);
  EXPECT_EQ(code, CompileAborted);
  EXPECT_EQ(sy.errorCount, 0);
  sy.abortWord = 0;
  // The next compilation runs as if nothing had happened.
  EXPECT_EQ(synt_test::run(doc, Options()), clean);
  synt_test::closeText(doc);
}

TEST_F(SyntFrame, EveryExitLeavesTheLibraryUsable) {
  struct Case {
    const char* name;
    std::string text;
    int limit;
    const char* tail;  // the end of the messages
  } cases[] = {
      {"fatal lexer error", "pred P() iff x = 'open\n", 10, "\n\nFatal error, compilation aborted.\n"},
      {"fatal parser error", "T = A | x : I\n", 10, "error 0137: type expected"},
      {"error limit", "Foo\nBar\nBaz\n", 2, "\n\nError count reached or exceeded 2, compilation aborted.\n"},
      {"fatal in a body", "pred P() iff x = (\n", 10, "\n\nFatal error, compilation aborted.\n"},
  };
  std::string clean = synt_test::runText(bigModule(2), "usable.zq", Options());
  for (const Case& c : cases) {
    Options o;
    o.errorLimit = c.limit;
    std::string report = synt_test::runText(c.text, "usable.zq", o);
    EXPECT_NE(report.find("== SyntDecl: 0"), std::string::npos) << c.name << "\n" << report;
    std::string tail = c.tail;
    std::string messages = report.substr(report.find("-- messages"));
    std::string joined;
    for (size_t p = messages.find("\n|"); p != std::string::npos; p = messages.find("\n|", p + 1)) {
      size_t e = messages.find('\n', p + 1);
      joined += "\n" + messages.substr(p + 2, e - p - 2);
    }
    joined = joined.substr(1);  // the first "\n|" stands for the leading line feed
    EXPECT_EQ(joined.substr(joined.size() - tail.size()), tail) << c.name << "\n" << report;
    EXPECT_EQ(synt_test::runText(bigModule(2), "usable.zq", Options()), clean) << c.name;
  }
}

// A NUL byte in a line is a character like any other: it does not end the document.
TEST_F(SyntFrame, NulByteInLine) {
  struct Case {
    const char* name;
    std::string text;
    int line, index;  // where the NUL goes (replacing the '@')
    const char* messages;
    int routines;
  } cases[] = {
      {"between tokens", "pred P() iff true @\npred Q() iff true\n", 0, 18,
       "\nnul.zq:1:19: error 0133: unexpected character ' ' (0x0)", 2},
      {"inside a string", "pred P(s::S) iff s = 'a@b'\npred Q() iff true\n", 0, 23,
       "\nnul.zq:1:22: error 0133: unexpected character ' ' (0x0)", 2},
      {"inside a comment", "{ @ } pred P() iff true\npred Q() iff true\n", 0, 2, "", 2},
  };
  for (const Case& c : cases) {
    EdiDoc* doc = synt_test::openText(c.text, "nul.zq");
    ASSERT_NE(doc, nullptr) << c.name;
    EdiLine* line = doc->head.next;
    for (int i = 0; i < c.line; i++) line = line->next;
    ASSERT_EQ(line->text[c.index], '@') << c.name;
    line->text[c.index] = 0;
    synt_test::initPanes();
    synt_test::takeMessages();
    sy.document = doc;
    sy.errorCount = 0;
    sy.warningCount = 0;
    sy.errorLimit = 100;
    SyntDecl();
    int routines = 0;
    for (SyntNode* n = sy.result; n; n = SyntNodeField(n, 0)) routines++;
    EXPECT_EQ(routines, c.routines) << c.name;
    EXPECT_EQ(synt_test::takeMessages(), c.messages) << c.name;
    synt_test::closeText(doc);
  }
}

// Identifiers and digit runs reach their limits only across joined lines.
std::string joined(char c, int count) {
  std::string s;
  for (int i = 0; i < count; i++) {
    s += c;
    if (i % 400 == 399) s += "\\\n";
  }
  return s;
}

TEST_F(SyntFrame, LengthLimits) {
  struct Case {
    const char* name;
    std::string text;
    const char* error;  // expected message text, or "" for none
    size_t tokenLength;
  } cases[] = {
      {"identifier of 16383", "a" + joined('b', 16382), "", 16383},
      {"identifier of 16384", "a" + joined('b', 16383), "syntax token too long, max. allowable length is 16384", 16383},
      {"digits of 16383", joined('7', 16383), "", 16383},
      {"digits of 16384", joined('7', 16384), "number too long, max. allowable length is 16384", 16383},
  };
  for (const Case& c : cases) {
    Options o;
    o.mode = Mode::Tokens;
    std::string report = synt_test::runText(c.text + "\n", "long.zq", o);
    if (*c.error) {
      EXPECT_NE(report.find(c.error), std::string::npos) << c.name;
      EXPECT_NE(report.find("long.zq:1:1: error"), std::string::npos) << c.name;
    } else {
      EXPECT_NE(report.find("-- no messages"), std::string::npos) << c.name;
    }
  }
  // The token text itself is cut to the limit.
  Options q;
  q.mode = Mode::Query;
  std::string report = synt_test::runText("P(" + joined('x', 16390) + ")\n", "long.zqq", q);
  EXPECT_NE(report.find("\"" + std::string(16383, 'x') + "\""), std::string::npos);
  EXPECT_NE(report.find("long.zqq:1:3: error 0151: syntax token too long"), std::string::npos);
}

TEST_F(SyntFrame, NameTableHolds512Names) {
  for (int names : {512, 513}) {
    std::string body;
    for (int i = 0; i < names; i++) body += (i ? " & v" : "v") + std::to_string(i) + " = 1";
    // Lines of at most 512 bytes: break after every conjunction.
    std::string text = "pred P() iff ";
    for (char ch : body) {
      text += ch;
      if (ch == '&') text += "\n";
    }
    text += "\n";
    std::string report = synt_test::runText(text, "names.zq", Options());
    bool fatal = report.find("error 80000135: internal variables name table exhausted. (Table entries: 512))") !=
                 std::string::npos;
    EXPECT_EQ(fatal, names == 513) << names;
    EXPECT_NE(report.find(names == 513 ? "== SyntPred P: 0" : "== SyntPred P: 1"), std::string::npos) << names;
  }
}

// Text that a parser scans a second time (query variable lists, collector variable lists, the
// token after a collector) reports its diagnostics once.
TEST_F(SyntFrame, RescannedTextReportsOnce) {
  struct Case {
    const char* name;
    std::string text;
    bool query;
    int errors, warnings;
  } cases[] = {
      {"query list before a relation", "_x = 1\n", true, 1, 0},
      {"query list with a destination", "all _x in 'f.txt' P(_x)\n", true, 2, 0},
      {"collector list", "pred P() iff one _y Q(_y) end & R(_y)\n", false, 3, 0},
      {"token after a collector", "pred P() iff one y Q(y) end 0.10000000000000000000001\n", false, 0, 1},
      {"destination list", "pred P() iff all x in _l Q(x) end\n", false, 1, 0},
  };
  for (const Case& c : cases) {
    EdiDoc* doc = synt_test::openText(c.text, "twice.zq");
    ASSERT_NE(doc, nullptr);
    sy.document = doc;
    sy.errorCount = 0;
    sy.warningCount = 0;
    sy.errorLimit = 100;
    sy.line = 0;
    sy.column = 0;
    int external = 0;
    if (c.query)
      SyntQuery();
    else
      SyntPred(&external);
    EXPECT_EQ(sy.errorCount, c.errors) << c.name;
    EXPECT_EQ(sy.warningCount, c.warnings) << c.name;
    synt_test::takeMessages();
    synt_test::closeText(doc);
  }
}

// depth levels of unit (an opening that closers close), around a formula, 400 levels a line (200 of a two-character unit).
std::string nested(int depth, const std::string& unit, const std::string& closer, bool closed) {
  std::string open, close;
  int perLine = unit.size() > 1 ? 200 : 400;
  for (int i = 0; i < depth; i++) {
    open += unit;
    close += closer;
    if (i % perLine == perLine - 1) {
      open += '\n';
      close += '\n';
    }
  }
  return "pred P(x::I) iff\n" + open + "\nx = 1\n" + (closed ? close : std::string()) + "\n";
}

// Nesting is limited: SYNT_NESTING_DEPTH levels parse; one more ends the call with a fatal
// diagnostic at the token that opens it (never a stack overflow), and the next call works.
TEST_F(SyntFrame, DeepNesting) {
  // The relation inside the parentheses is one level more.
  std::string deep = synt_test::runText(nested(SYNT_NESTING_DEPTH - 1, "(", ")", true), "deep.zq", Options());
  EXPECT_NE(deep.find("== SyntDecl: 1 (errors 0"), std::string::npos) << deep.substr(0, 300);
  EXPECT_NE(deep.find("== SyntPred P: 1 (errors 0"), std::string::npos) << deep.substr(0, 300);
  // Where level 257 opens: at the relation inside 256 parentheses, at the 257th of 300000.
  const struct {
    int depth, line, column;
    char opens;
  } cases[] = {{SYNT_NESTING_DEPTH, 3, 1, 'x'}, {300000, 2, SYNT_NESTING_DEPTH + 1, '('}};
  for (const auto& c : cases) {
    int depth = c.depth;
    SCOPED_TRACE(depth);
    std::string text = nested(depth, "(", ")", false);
    std::string overflow = synt_test::runText(text, "deep.zq", Options());
    const std::string head = "== SyntDecl: 0 (errors 1, warnings 0)\n-- messages\n|\n|deep.zq:";
    ASSERT_EQ(overflow.compare(0, head.size(), head), 0) << overflow.substr(0, 300);
    int line = 0, column = 0;
    char rest[64] = "";
    ASSERT_EQ(std::sscanf(overflow.c_str() + head.size(), "%d:%d: %63[^\n]", &line, &column, rest), 3)
        << overflow.substr(0, 300);
    EXPECT_STREQ(rest, "error 80000159: nesting too deep (more than 256 levels)");
    EXPECT_NE(overflow.find("levels)\n|\n|Fatal error, compilation aborted.\n"), std::string::npos)
        << overflow.substr(0, 300);
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(column, c.column);
    size_t at = 0;
    for (int i = 1; i < line; i++) at = text.find('\n', at) + 1;
    EXPECT_EQ(text[at + static_cast<size_t>(column) - 1], c.opens) << line << ":" << column;
  }
  std::string after = synt_test::runText(bigModule(2), "deep.zq", Options());
  EXPECT_EQ(after.find("-- messages"), std::string::npos) << after;
}

// A thread made with the parser's stack size takes the nesting depth it is sized for, in the
// declaration pass and the routine pass, for the constructs that cost the most stack per level.
struct NestingJob {
  EdiDoc* doc;
  int decl, pred;
};

DWORD WINAPI parseNested(LPVOID p) {
  NestingJob* job = static_cast<NestingJob*>(p);
  sy.document = job->doc;
  sy.errorCount = 0;
  sy.errorLimit = 100;
  sy.abortWord = 0;
  job->decl = SyntDecl();
  sy.line = 0;
  sy.column = 0;
  int external = 0;
  job->pred = SyntPred(&external);
  return 0;
}

TEST_F(SyntFrame, ThreadStackHoldsTheNestingDepth) {
  const struct {
    const char* unit;
    const char* closer;
  } kUnits[] = {{"(", ")"}, {"F(", ")"}};
  for (const auto& u : kUnits) {
    std::string text = nested(SYNT_NESTING_DEPTH - 1, u.unit, u.closer, true);  // the relation is one more
    EdiDoc* doc = synt_test::openText(text, "deep.zq");
    ASSERT_NE(doc, nullptr);
    NestingJob job = {doc, -1, -1};
    HANDLE thread = CreateThread(NULL, SYNT_THREAD_STACK_SIZE, parseNested, &job, STACK_SIZE_PARAM_IS_A_RESERVATION, NULL);
    ASSERT_NE(thread, static_cast<HANDLE>(NULL));
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    EXPECT_EQ(job.decl, 1) << u.unit;
    EXPECT_EQ(job.pred, 1) << u.unit;
    EXPECT_EQ(synt_test::takeMessages(), "") << u.unit;
    synt_test::closeText(doc);
  }
}

TEST_F(SyntFrame, SyntPredAcceptsNoExternalFlag) {
  EdiDoc* doc = synt_test::openText("proc F() iff external 'a.dll'\n", "ext.zq");
  ASSERT_NE(doc, nullptr);
  sy.document = doc;
  sy.errorCount = 0;
  sy.errorLimit = 10;
  sy.line = 0;
  sy.column = 0;
  EXPECT_EQ(SyntPred(nullptr), 1);
  sy.line = 0;
  sy.column = 0;
  int external = 7;
  EXPECT_EQ(SyntPred(&external), 1);
  EXPECT_EQ(external, 1);
  synt_test::takeMessages();
  synt_test::closeText(doc);
}

}  // namespace
