// Compiling modules and queries from source text the way the build driver does: SyntDecl and
// VeskDecl, then SyntPred and VeskPred for every routine (restarting the unit when a table had
// to grow), or SyntQuery and VeskQuery; each routine's results are kept as the driver copies
// them from sm for the code generator.
#pragma once
#include <orbin.h>
#include <syntax.h>

#include <csetjmp>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../vesk/analyser.h"
#include "../../vesk/veskint.h"

namespace vant {

// The pane setup takes a double-click handler; this one does nothing.
inline int WINAPI onDblClk(EdiDoc*) { return 0; }

// Both takeMessages and bind call this, so whichever comes first does the setup. The static flag
// of an inline function is shared by all translation units, which keeps it to once per process.
inline void initPanes() {
  static bool done = false;
  if (done) return;
  HelpInit(NULL);
  IDEMsgInitPanes(onDblClk, 0);
  done = true;
}

// The Build pane's text since the last call, its lines joined by "\n".
inline std::string takeMessages() {
  initPanes();
  // Queued messages must be flushed into the pane first, or the loop below would miss them.
  MsgPrintQueued();
  EdiDoc* pane = IDEMsgGetEditor(MSG_PANE_BUILD);
  std::string s;
  bool first = true;
  for (EdiLine* n = pane ? pane->head.next : nullptr; n; n = n->next) {
    // The separator goes before every line but the first, so an empty first line followed by "x"
    // gives "\nx".
    if (!first) s += "\n";
    s.append(n->text, n->length);
    first = false;
  }
  // Clearing makes the next call start afresh, which also lets callers use this function just to
  // discard old text.
  IDEMsgClearWindow(MSG_PANE_BUILD);
  return s;
}

inline EdiDoc* openText(const std::string& text, const std::string& displayName) {
  static int serial = 0;
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "vesk_routines";
  std::filesystem::create_directories(dir);
  // The process id keeps parallel test processes apart, and the serial number keeps calls within
  // one process apart.
  std::filesystem::path file =
      dir / (std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++serial) + "_" + displayName);
  // Binary mode leaves line ends as the test wrote them. The temporary stream is destroyed at the
  // end of this statement, so the file is flushed and closed before it is read.
  std::ofstream(file, std::ios::binary) << text;
  EdiDoc* doc = EdiReadFileIn(file.string().c_str(), NULL, EDI_OPEN_MODULE);
  std::filesystem::remove(file);
  if (!doc) return nullptr;
  EdiDoc* user = EdiOpenWindow(displayName.c_str(), NULL, NULL);
  // The second document is remembered as the first one's parameter, where closeText finds it. The
  // pointer passes through a DWORD, which holds it whole only in a 32-bit process.
  EdiSetParam(doc, static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(user)));
  return doc;
}

inline void closeText(EdiDoc* doc) {
  if (!doc) return;
  // The companion goes first, because its address is stored in doc and cannot be read once doc is
  // closed.
  EdiFileClose(reinterpret_cast<EdiDoc*>(static_cast<ULONG_PTR>(EdiGetParam(doc))));
  EdiFileClose(doc);
}

// One analysed routine: what the driver copies from sm.
struct Routine {
  std::string name;
  // Counted from 1 over all routine heads; a query leaves it 0.
  LONG number = 0;
  int result = 0;
  // Borrowed from sm, as params is: only the pointer is kept, and nothing here frees it.
  VeskCtree* statements = nullptr;
  DWORD paramBytes = 0, frameBytes = 0, labelCount = 0, scopeCount = 0, routineFlags = 0, callFlags = 0;
  VeskParamInfo* params = nullptr;
};

struct Unit {
  int declared = 0;  // VeskDecl's result (-1: the declarations did not parse)
  std::vector<Routine> routines;
  std::string messages;
  // The pointer leads into routines, so it lasts only while this Unit exists and its vector is
  // unchanged. Null also covers routines that were external or did not parse, since neither is
  // recorded.
  const Routine* find(const char* name) const {
    for (const Routine& r : routines)
      if (r.name == name) return &r;
    return nullptr;
  }
};

struct Compile {
  ModuleTableEntry rtl{}, self{};
  std::vector<ModuleTableEntry*> modules;
  EdiDoc* doc = nullptr;
  DWORD veskflags = 0;

  Compile() {}
  // Copying is barred because the destructor closes doc, and two owners would close it twice.
  Compile(const Compile&) = delete;
  ~Compile() { closeText(doc); }

  void bind() {
    initPanes();
    // The order is tied to moduleIndex below: slot 0 is the run-time library and slot 1 the module
    // being compiled. sm keeps a pointer to this array, so it must not be resized during a
    // compile.
    modules.assign({&rtl, &self});
    std::memset(&self, 0, sizeof self);
    self.path = (char*)"C:\\p\\Release\\m.dll";
    veskSymbolIndexReset();
    VeskInit(0, modules.data());
    sm.module = &self;
    sm.moduleIndex = 1;
    sm.usedModules = (void**)modules.data();
    // A test that wants other flags sets the member before calling module() or query().
    sm.veskflags = veskflags;
    sm.abortWord = 0;
    sy.abortWord = 0;
  }

  // The module: declarations, then every routine.
  Unit module(const std::string& text, const char* file = "m.zq") {
    closeText(doc);
    doc = openText(text, file);
    // Drops earlier messages, so the unit reports only its own.
    takeMessages();
    bind();
    // Static because a longjmp back to setjmp leaves changed automatic variables indeterminate,
    // while static ones keep their values. The caller receives a copy.
    static Unit unit;
    static int restarts;
    unit = Unit();
    restarts = 0;
    int code = setjmp(CompileRestartBuf);
    // Only the three table-growth codes lead to another attempt. The counter rises for those
    // alone, so 50 restarts are allowed and the 51st gives up.
    if (code != 0 && ((code != SymbolTableGrown && code != DataTableGrown && code != HeapTableGrown) || ++restarts > 50)) {
      unit.messages = takeMessages();
      return unit;
    }
    // A restart repeats everything from the declarations on, so routines gathered by the abandoned
    // attempt would otherwise appear twice.
    unit.routines.clear();
    sy.document = doc;
    sy.errorCount = 0;
    sy.warningCount = 0;
    sy.errorLimit = 100;
    sm.routineFlags = 0;
    sm.routineSymbol = nullptr;
    if (!SyntDecl()) {
      unit.declared = -1;
      unit.messages = takeMessages();
      return unit;
    }
    sm.input = sy.result;
    unit.declared = VeskDecl();
    // Routines are analysed only against declarations that succeeded; otherwise the list stays
    // empty.
    if (unit.declared != 1) {
      unit.messages = takeMessages();
      return unit;
    }
    // The routine heads (the next parse reuses the arena).
    struct Head {
      VeskSymbNode* symbol;
      LONG line, column;
    };
    std::vector<Head> heads;
    for (SyntNode* d = (SyntNode*)sm.input; d; d = SyntNodeField(d, 0))
      if (d->kind == SYNT_PRED || d->kind == SYNT_PROC || d->kind == SYNT_SUBR)
        heads.push_back({(VeskSymbNode*)((SyntRoutineNode*)d)->name, d->line, d->column});
    LONG number = 0;
    for (const Head& h : heads) {
      // Counted before the external check, so skipped routines still use up a number: with the
      // second of three external, the others get 1 and 3.
      ++number;
      // Sends the parser back to the routine's head, which was noted during the declaration pass.
      sy.line = h.line;
      sy.column = h.column;
      int external = 0;
      // A routine that does not parse is skipped like an external one; its trace is in the
      // messages.
      if (!SyntPred(&external) || external) continue;
      sm.input = sy.result;
      sm.routineSymbol = h.symbol;
      sm.routineNumber = number;
      Routine r;
      r.name = h.symbol->name;
      r.number = number;
      r.result = VeskPred();
      // These fields must be copied now, since the next routine's analysis reuses sm.
      r.statements = sm.statements;
      r.paramBytes = sm.paramBytes;
      r.frameBytes = sm.frameBytes;
      r.labelCount = sm.labelCount;
      r.scopeCount = sm.scopeCount;
      r.routineFlags = sm.routineFlags;
      r.callFlags = sm.callFlags;
      r.params = (VeskParamInfo*)sm.paramList;
      unit.routines.push_back(r);
    }
    unit.messages = takeMessages();
    return unit;
  }

  // A query over no module of its own.
  Unit query(const std::string& text) {
    closeText(doc);
    doc = openText(text, "q.zqq");
    takeMessages();
    bind();
    static Unit unit;
    unit = Unit();
    sy.document = doc;
    sy.errorCount = 0;
    sy.warningCount = 0;
    sy.errorLimit = 100;
    sm.routineFlags = 0;
    sm.routineSymbol = nullptr;
    if (!SyntQuery()) {
      unit.declared = -1;
      unit.messages = takeMessages();
      return unit;
    }
    sm.input = sy.result;
    Routine r;
    r.name = "QueryEntryPoint";
    r.result = VeskQuery();
    r.statements = sm.statements;
    r.paramBytes = sm.paramBytes;
    r.frameBytes = sm.frameBytes;
    r.labelCount = sm.labelCount;
    r.scopeCount = sm.scopeCount;
    r.routineFlags = sm.routineFlags;
    r.callFlags = sm.callFlags;
    // Recorded whatever the outcome. On this path declared stays 0, so a test reads success from
    // the routine's result.
    unit.routines.push_back(r);
    unit.messages = takeMessages();
    return unit;
  }
};

// Statement-list helpers for structural checks.
inline VeskCtree* next(const VeskCtree* s) { return (VeskCtree*)(ULONG_PTR)s->link; }

// Every call node reachable from a list (into scopes, tables, blocks and tests), in order.
inline void collectCalls(const VeskCtree* s, std::vector<const VeskCtCall*>& out) {
  // Recursion appends to the same vector, which keeps source order. A null list simply ends the
  // loop, so empty arms and a missing default need no test.
  for (; s; s = next(s)) {
    switch (s->kind) {
      case VeskCtStmtCall: out.push_back((const VeskCtCall*)s); break;
      case VeskCtStmtBranch: {
        const VeskCtree* c = ((const VeskCtBranch*)s)->condition;
        // The condition hangs off the branch and is not linked into the list, so it has to be
        // picked up here.
        if (c && c->kind == VeskCtStmtCall) out.push_back((const VeskCtCall*)c);
        break;
      }
      case VeskCtStmtScope: collectCalls(((const VeskCtScope*)s)->list, out); break;
      case VeskCtStmtNoChoice: collectCalls(((const VeskCtBlock*)s)->list, out); break;
      case VeskCtStmtTable: {
        const VeskCtTable* t = (const VeskCtTable*)s;
        // For a table node, attr holds the number of arms.
        for (int i = 0; i < t->h.attr; i++) collectCalls(t->arms[i], out);
        break;
      }
      case VeskCtStmtCase: {
        const VeskCtCase* t = (const VeskCtCase*)s;
        for (DWORD i = 0; i < t->count; i++) collectCalls(t->arms[i].list, out);
        collectCalls(t->defaultList, out);
        break;
      }
      default: break;
    }
  }
}

// Repeated calls stay in the result, in order. The default module 0 is the run-time library's slot
// from bind().
inline std::vector<LONG> callOrdinals(const VeskCtree* list, int module = 0) {
  std::vector<const VeskCtCall*> calls;
  collectCalls(list, calls);
  std::vector<LONG> out;
  for (const VeskCtCall* c : calls)
    if (c->module == module) out.push_back(c->ordinal);
  return out;
}

}  // namespace vant
