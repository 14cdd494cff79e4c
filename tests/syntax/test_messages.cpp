// Diagnostics of the body parser and the body checker that the golden cases do not reach: each
// message's code, exact text and position (line, tab-expanded column), and the entry point's
// result.  A query reaches the body parser directly; a module's bodies go through the checker.
#include "synt_dump.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  const char* name;
  bool query;        // SyntQuery, else SyntDecl
  const char* text;
  const char* messages;  // the Build pane's text
};

const char kFatalTail[] = "\n\nFatal error, compilation aborted.\n";

const Case kCases[] = {
    {"list without closing bracket", true, "P([1 2])\n",
     "\nm.zqq:1:6: error 012C: right bracket \"]\" or comma \",\" expected"
     "\nm.zqq:1:6: error 012E: \")\" expected"
     "\nm.zqq:1:6: error 014B: unexpected character"},
    {"list cut by the end", true, "P(x) & [1, 2\n",
     "\nm.zqq:1:13: error 012C: right bracket \"]\" or comma \",\" expected"},
    {"operand missing at the end", true, "P(x) &\n", "\nm.zqq:1:7: error 8000012D: unexpected end of file"},
    {"collector destination not a variable", true, "Q(l) & all y in 5 P(y) end\n",
     "\nm.zqq:1:17: error 8000012D: \"in\" destination: single variable expected"},
    {"field access by a name", true, "P(x.Y)\n", "\nm.zqq:1:5: error 012F: illegal field name"},
    {"case without of", true, "case n 1 => a end\n", "\nm.zqq:1:8: error 0144: \"of\" expected"},
    {"if without then", true, "if a b end\n", "\nm.zqq:1:6: error 0145: \"then\" expected"},
    {"address of without parentheses", true, "P(_addressof Q)\n",
     "\nm.zqq:1:14: error 0140: \"(\" expected"
     "\nm.zqq:1:14: error 012E: \")\" expected"
     "\nm.zqq:1:14: error 014B: unexpected character"},
    {"checker: address of a variable", false, "pred P() iff Q(_addressof(x))\npred R() iff true\n",
     "\nm.zq:1:27: error 013D: identifier expected"},
    {"checker: if without then", false, "pred P() iff if a do b end\n",
     "\nm.zq:1:19: error 0145: \"then\" expected"},
    {"checker: all with two destinations", false, "pred P() iff all x in l, m Q(x) end\n",
     "\nm.zq:1:24: error 8000012D: \"in\" destination: single variable expected"},
    // Every non-variable of a collector's list is reported on its own, and the body after the
    // list is checked from its start (no spurious "end" expected).
    {"checker: collector list with a number", false, "pred P() iff one x, 5, y Q(x, y) end\n",
     "\nm.zq:1:21: error 012F: a variable expected"},
    {"checker: collector list with two non-variables", false,
     "pred P() iff min 'a', x, B Q(x) end & R()\npred S() iff true\n",
     "\nm.zq:1:18: error 012F: a variable expected"
     "\nm.zq:1:26: error 012F: a variable expected"},
    {"checker: all list with a non-variable", false, "pred P() iff all 1, x in l Q(x) end\n",
     "\nm.zq:1:18: error 012F: a variable expected"},
    {"checker: tab before the error", false, "pred P() iff\n\tx = [1 2]\n",
     "\nm.zq:2:12: error 012C: \"]\" expected"},
};

TEST(SyntMessages, CodesTextsAndPositions) {
  synt_test::initPanes();
  for (const Case& c : kCases) {
    EdiDoc* doc = synt_test::openText(c.text, c.query ? "m.zqq" : "m.zq");
    ASSERT_NE(doc, nullptr) << c.name;
    synt_test::takeMessages();
    sy.document = doc;
    sy.errorCount = 0;
    sy.warningCount = 0;
    sy.errorLimit = 100;
    sy.abortWord = 0;
    int result = c.query ? SyntQuery() : SyntDecl();
    std::string expected = c.messages;
    bool fatal = expected.find("error 8") != std::string::npos;
    if (fatal) expected += kFatalTail;
    EXPECT_EQ(synt_test::takeMessages(), expected) << c.name;
    EXPECT_EQ(result, 0) << c.name;
    synt_test::closeText(doc);
  }
}

}  // namespace
