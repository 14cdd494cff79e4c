// The declarations pass: the module's types, typed constants and routine heads become symbols,
// descriptors and constant data.
#include <cstring>

#include "analyser.h"
#include "veskint.h"

namespace {

// A copy of a text in the symbol table (the parse tree does not outlive the next parse).
const char* keepText(const char* text) {
  DWORD len = (DWORD)std::strlen(text);
  char* copy = (char*)veskAllocSymbol(len + 1);
  std::memcpy(copy, text, len + 1);
  return copy;
}

void defineRoutine(SyntRoutineNode* head, DWORD number) {
  BYTE kind = head->h.kind;
  BOOL isPublic = (head->flags & SYNT_HEAD_LOCAL) ? FALSE : TRUE;
  bool external = (head->flags & SYNT_HEAD_EXTERNAL) != 0;
  LONG n = head->paramCount;
  if (n < 0) n = 0;
  // Parameter types first: they may build descriptors.
  VeskSymbParam params[SYNT_MAX_PARAMS + 1];
  // A proc becomes a function when its last parameter is an output and all before it are inputs:
  // in, in, out qualifies, but in, out, in and an empty list do not.
  bool function = kind == SYNT_PROC && n > 0;
  for (LONG i = 0; i < n && i <= SYNT_MAX_PARAMS; i++) {
    const SyntNode* mode = head->params[i];
    params[i].mode = mode ? (unsigned)mode->kind : (unsigned)VeskModeIn;
    params[i].type = mode ? veskBuildType(SyntNodeField(mode, 1), FALSE) : nullptr;
    if (params[i].mode == VeskModeLogical && kind != SYNT_PRED)
      veskError(458, mode, "Illegal use of logical variables (allowed in \"pred\" only)");
    if (params[i].mode != (i == n - 1 ? (DWORD)VeskModeOut : (DWORD)VeskModeIn)) function = false;
  }
  if (function) kind = VeskSymbFunction;
  DWORD convention = (head->flags & SYNT_HEAD_CDECL) ? VeskConvCdecl : (head->flags & SYNT_HEAD_STDCALL) ? VeskConvStdcall : VeskConvNone;
  // Convention and count take 8 bytes, a parameter 8, and an external routine 8 more for two text
  // pointers. Two parameters and external make 32 bytes, with the pointers at offset 24.
  DWORD payload = 8 + 8 * (DWORD)n + (external ? 8 : 0);
  VeskSymbNode* s = veskDefine(head->name, kind, number, isPublic, payload);
  BYTE* p = veskPayload(s);
  std::memcpy(p, &convention, 4);
  std::memcpy(p + 4, &n, 4);
  std::memcpy(p + 8, params, 8 * (size_t)n);
  if (external) {
    const SyntNode* where = head->body;
    // These defaults hold when the external clause or one of its fields is absent. The routine's
    // name must be read before head->name is replaced by the symbol below.
    const char* dll = "";
    const char* routine = SyntNodeText(head->name);
    if (where && where->kind == SYNT_EXTERNAL) {
      const SyntNode* d = SyntNodeField(where, 0);
      const SyntNode* r = SyntNodeField(where, 1);
      if (d) dll = SyntNodeText(d);
      if (r) routine = SyntNodeText(r);
    }
    const char* texts[2] = {keepText(dll), keepText(routine)};
    std::memcpy(p + 8 + 8 * n, texts, 8);
    s->flags |= VeskSymbExternal;
    veskOwnModule()->flags |= ModuleExternal;
  }
  head->name = (SyntNode*)s;
}

int declBody(void) {
  veskOwnModule()->flags &= ~(DWORD)ModuleExternal;
  sm.routineNumber = -1;
  veskTypesReset();
  DWORD routines = 0;
  SyntNode* run = (SyntNode*)sm.input;
  while (run) {
    // A run: type definitions and constants up to the routine head that ends it.
    SyntNode* end = run;
    while (end && (end->kind == SYNT_TYPEDEF || end->kind == SYNT_CONSTDEF)) end = SyntNodeField(end, 0);
    // All type names of the run are defined before any type is built, so a definition can refer to
    // a later one. def->name carries the symbol to the second loop.
    for (SyntNode* d = run; d != end; d = SyntNodeField(d, 0)) {
      if (d->kind != SYNT_TYPEDEF) continue;
      SyntDefNode* def = (SyntDefNode*)d;
      VeskSymbNode* s = veskDefine(def->name, VeskSymbType, 0, def->localFlag ? FALSE : TRUE, sizeof(void*));
      def->name = (SyntNode*)s;
    }
    for (SyntNode* d = run; d != end; d = SyntNodeField(d, 0)) {
      SyntDefNode* def = (SyntDefNode*)d;
      if (d->kind == SYNT_TYPEDEF) {
        VeskSymbNode* s = (VeskSymbNode*)def->name;
        // The growth of the data image during the call becomes the symbol's length, so it includes
        // everything the definition allocates there.
        DWORD before = sm.dataSize;
        veskDefineType(s, def->type);
        s->length = sm.dataSize - before;
      } else {
        veskDefineConstant(def->name, def->localFlag ? FALSE : TRUE, def->type, def->value);
      }
    }
    // The check comes once per run, so a forward reference cannot reach across a routine head.
    if (veskForwardsPending()) {
      // A name of the run that was used before its definition and never defined as a type.
      veskFatal(400, run, "invalid type identifier or unsupported forward reference");
    }
    // Without a head the input ended in definitions, which have been handled by now.
    if (!end) break;
    if (end->kind == SYNT_PRED || end->kind == SYNT_PROC || end->kind == SYNT_SUBR)
      defineRoutine((SyntRoutineNode*)end, ++routines);
    run = SyntNodeField(end, 0);
  }
  sm.routineCount = routines;
  return 1;
}

}  // namespace

int __cdecl VeskDecl(void) {
  if (!veskTablesEnsure()) return 0;
  veskTablesEmpty();
  // The old symbols and their index are dropped together, even if the call then returns 0 because
  // there is no table of used modules.
  if (sm.module) {
    veskOwnModule()->symbols = nullptr;
    veskSymbolIndexForget(sm.module);
  }
  if (!sm.module || !sm.usedModules) return 0;
  return veskRunEntry(declBody, 1);
}
