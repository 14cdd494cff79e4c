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

}  // namespace ct
