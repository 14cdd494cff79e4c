// Analysed routines through the code generator: the generator's record of an analysed routine,
// and a whole analysed unit generated into the image and entered in the links.
#pragma once
#include <map>
#include <string>

#include "../vesk/vesk_test.h"
#include "code_test.h"

namespace ct {

inline Routine routineOf(const vant::Routine& r) {
  Routine g;
  g.params = r.paramBytes;
  g.frame = r.frameBytes;
  g.labels = r.labelCount;
  g.scopes = r.scopeCount;
  g.flags = r.routineFlags;
  g.callFlags = r.callFlags;
  g.name = r.name.c_str();
  g.body = r.statements;
  return g;
}

// Generates every routine of the unit (each must have translated) and enters its offset in the
// links and under its name in `at`.
inline void generateUnit(const vant::Unit& unit, Linked& into, std::map<std::string, LONG>& at) {
  for (const vant::Routine& r : unit.routines) {
    ASSERT_EQ(r.result, 1) << r.name;
    LONG offset = generate(routineOf(r));
    ASSERT_GE(offset, 0) << r.name << " " << codeLastError;
    at[r.name] = offset;
    into.ownEntries[(int)r.number] = (DWORD)offset;
  }
}

// A test of analysed modules run under the run-time library: the module is analysed, every
// routine generated into the image and the links made.
class AnalysedUnitTest : public CodeTest {
 protected:
  vant::Compile compile;
  vant::Unit unit;
  Linked linked;
  std::map<std::string, LONG> at;

  // messages: the Build pane's text ("": nothing is said), or nullptr when only errors are
  // refused.  into: the links to make (the test's own by default).
  void build(const std::string& text, const char* messages = "") { buildInto(text, linked, messages); }
  void buildInto(const std::string& text, Linked& into, const char* messages = "") {
    unit = compile.module(text);
    ASSERT_EQ(unit.declared, 1) << unit.messages;
    if (messages) {
      ASSERT_EQ(unit.messages, messages) << text;
    } else {
      ASSERT_EQ(unit.messages.find("error"), std::string::npos) << unit.messages;
    }
    generateUnit(unit, into, at);
    if (HasFatalFailure()) return;
    into.link();
  }
  const void* entry(const char* name) { return linked.at(at.at(name)); }
};

}  // namespace ct
