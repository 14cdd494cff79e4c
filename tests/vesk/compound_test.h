// A compact outline of a routine's statement list for the compound-term and collector tests:
// scopes as {depth: ...} (the routine's own scope is -1), tests as ?(condition)>label, calls by ordinal (module 0) or as
// m<module>:<entry>, labels as L<n>, jumps as J<n>; source positions are left out.
#pragma once
#include <string>

#include "vesk_test.h"

namespace vant {

inline std::string outlineCondition(const VeskCtree* c) {
  if (!c) return "-";
  if (c->kind == VeskCtStmtCall) {
    const VeskCtCall* k = (const VeskCtCall*)c;
    return k->module == 0 ? "c" + std::to_string(k->ordinal)
                          : "m" + std::to_string(k->module) + ":" + std::to_string(k->ordinal);
  }
  if (c->kind >= VeskCtIntCmpLt && c->kind <= VeskCtIntCmpEq) {
    static const char* kOps[] = {"<", ">", "<=", ">=", "<>", "="};
    return std::string("cmp") + kOps[c->kind - VeskCtIntCmpLt];
  }
  return "k" + std::to_string(c->kind);
}

inline std::string outline(const VeskCtree* s) {
  std::string out;
  for (; s; s = next(s)) {
    std::string item;
    switch (s->kind) {
      case VeskCtStmtPosition: continue;
      case VeskCtStmtScope:
        item = "{" + std::to_string((short)s->attr) + ": " + outline(((const VeskCtScope*)s)->list) + "}";
        break;
      case VeskCtStmtBranch: {
        const VeskCtBranch* b = (const VeskCtBranch*)s;
        item = std::string(b->sense ? "!" : "?") + "(" + outlineCondition(b->condition) + ")>" + std::to_string(b->label);
        break;
      }
      case VeskCtStmtCall: item = outlineCondition(s); break;
      case VeskCtStmtAssign: item = "set"; break;
      case VeskCtStmtJump: item = "J" + std::to_string(((const VeskCtLabel*)s)->label); break;
      case VeskCtStmtLabel: item = "L" + std::to_string(((const VeskCtLabel*)s)->label); break;
      case VeskCtStmtJumpBack: item = "B" + std::to_string(((const VeskCtLabel*)s)->label); break;
      case VeskCtStmtNoChoice: item = "nochoice[" + outline(((const VeskCtBlock*)s)->list) + "]"; break;
      case VeskCtStmtTable: {
        const VeskCtTable* t = (const VeskCtTable*)s;
        item = "table[";
        for (int i = 0; i < t->h.attr; i++) item += (i ? " | " : "") + outline(t->arms[i]);
        item += "]";
        break;
      }
      case VeskCtStmtReturn: item = "ret"; break;
      case VeskCtStmtPredReturn: item = "pret"; break;
      default: item = "s" + std::to_string(s->kind); break;
    }
    if (!out.empty()) out += " ";
    out += item;
  }
  return out;
}

}  // namespace vant
