// Helpers of the code generator's tests: code trees built with the analyser's builders, routines
// generated into the code image, linked in memory against the real run-time library (import
// slots filled with its exports' addresses) and run the way generated code runs.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <zqguard.h>
#include <zqtest.h>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <code.h>
#include <rtl_exports.h>
#include <vesk_shared.h>
#include "choice.h"
#include "codeint.h"
#include "heap.h"
#include "skeleton.h"

// casestrcompare's register contract as a stand-in (defined in test_runtime_calls.cpp): selector in
// EAX (a string), row at EBX ({key, address}), EAX, EBX and ECX kept, zero flag set on a match.
extern "C" void testCaseStrCompare(void);

namespace ct {

inline VeskCtree* P(DWORD v) { return (VeskCtree*)(ULONG_PTR)v; }
inline DWORD W(const void* p) { return (DWORD)(ULONG_PTR)p; }

// ---- trees --------------------------------------------------------------------------------------
inline VeskCtree* K(LONG v, int kind = VeskCtIntConst) {
  VeskCtree* t = veskNewCtree(kind, 4);
  t->link = (DWORD)v;
  return t;
}
inline VeskCtree* RK(double v) {
  VeskCtReal* t = (VeskCtReal*)veskNewCtree(VeskCtRealConst, 8);
  t->value = v;
  return (VeskCtree*)t;
}
inline VeskCtree* Slot(LONG offset, int scope = 0) {
  VeskCtSlot* s = (VeskCtSlot*)veskNewCtree(VeskCtSlotKind, 8);
  s->h.link = (DWORD)offset;
  s->scope = (DWORD)scope;
  return &s->h;
}
// Frame geometry of the routine under test: parameter i and the local at EBP + x.
struct Frame {
  DWORD params = 0, frame = 0;
  VeskCtree* param(int i) const { return Slot((LONG)params - 4 - 4 * i); }
  VeskCtree* local(int x) const { return Slot((LONG)(frame + params + 4) - x); }
};
inline VeskCtree* Un(int kind, VeskCtree* op, int weight = -1) {
  VeskCtree* t = veskNewCtree(kind, 4);
  t->link = W(op);
  t->attr = (WORD)(weight >= 0 ? weight : (op->attr ? op->attr : 1));
  return t;
}
inline VeskCtree* Load(VeskCtree* operand, int kind = VeskCtIntLoad) { return Un(kind, operand, 1); }
inline VeskCtree* Bin(int kind, VeskCtree* l, VeskCtree* r) {
  VeskCtBinary* b = (VeskCtBinary*)veskNewCtree(kind, 8);
  b->h.link = W(l);
  b->right = r;
  int wl = l->attr, wr = r->attr;
  int w = wl == wr ? wl + 1 : (wl > wr ? wl : wr);
  if (w > 3) w = 3;
  if (wl == 4 || wr == 4) w = 4;
  b->h.attr = (WORD)w;
  return &b->h;
}
inline VeskCtree* Range(int kind, VeskCtree* e, DWORD high, DWORD low, LONG label) {
  VeskCtRange* r = (VeskCtRange*)veskNewCtree(kind, 16);
  r->h.link = W(e);
  r->h.attr = e->attr ? e->attr : 1;
  r->high = high;
  r->low = low;
  r->label = label;
  return &r->h;
}

// Statement lists in source order.
struct List {
  VeskCtree* first = nullptr;
  VeskCtree* last = nullptr;
  List& add(VeskCtree* s) {
    s->link = 0;
    if (last) last->link = W(s);
    else first = s;
    last = s;
    return *this;
  }
};
inline VeskCtree* Assign(VeskCtree* dst, VeskCtree* src) { return veskAssignNode(dst, src); }
inline VeskCtree* Call(int module, int ordinal, std::vector<VeskCtree*> args, int form = 0, LONG adjust = 0) {
  VeskCtCall* k = (VeskCtCall*)veskCallNode(module, ordinal, (int)args.size());
  for (size_t i = 0; i < args.size(); i++) k->args[i] = args[i];
  k->form = (BYTE)form;
  k->adjust = adjust;
  return &k->h;
}
inline VeskCtree* Branch(VeskCtree* cond, int sense, LONG label) {
  VeskCtBranch* b = (VeskCtBranch*)veskNewCtree(VeskCtStmtBranch, 16);
  b->sense = (DWORD)sense;
  b->condition = cond;
  b->label = label;
  return &b->h;
}
inline VeskCtree* LabelStmt(int kind, LONG label) {
  VeskCtLabel* l = (VeskCtLabel*)veskNewCtree(kind, 8);
  l->label = label;
  return &l->h;
}
inline VeskCtree* Return(LONG label = 0, VeskCtree* mark = nullptr) {
  VeskCtReturn* r = (VeskCtReturn*)veskNewCtree(VeskCtStmtReturn, 12);
  r->label = label;
  r->heapMark = mark;
  return &r->h;
}
inline VeskCtree* PredReturn() { return veskNewCtree(VeskCtStmtPredReturn, 4); }
inline VeskCtree* Position(DWORD line, DWORD column, DWORD kind) {
  VeskCtPosition* p = (VeskCtPosition*)veskNewCtree(VeskCtStmtPosition, 16);
  p->line = line;
  p->column = column;
  p->syntKind = kind;
  return &p->h;
}
inline VeskCtree* Dense(VeskCtree* selector, std::vector<VeskCtree*> arms) {
  VeskCtTable* t = (VeskCtTable*)veskNewCtree(VeskCtStmtTable, 8 + 4 * (int)arms.size());
  t->h.attr = (WORD)arms.size();
  t->selector = selector;
  for (size_t i = 0; i < arms.size(); i++) t->arms[i] = arms[i];
  return &t->h;
}
inline VeskCtree* Sparse(int keyKind, VeskCtree* selector, VeskCtree* dflt, std::vector<std::pair<DWORD, VeskCtree*>> arms) {
  VeskCtCase* t = (VeskCtCase*)veskNewCtree(VeskCtStmtCase, 20 + 8 * (int)arms.size());
  t->h.attr = (WORD)keyKind;
  t->selector = selector;
  t->defaultList = dflt;
  t->count = (DWORD)arms.size();
  t->dataBase = W(sm.dataBase);
  for (size_t i = 0; i < arms.size(); i++) {
    t->arms[i].key = arms[i].first;
    t->arms[i].list = arms[i].second;
  }
  return &t->h;
}

// ---- generation -----------------------------------------------------------------------------------
struct Routine {
  DWORD params = 0, frame = 0, labels = 1, scopes = 0, flags = 0x01, callFlags = 0, codeflags = 0;
  const char* name = "R";
  VeskCtree* body = nullptr;
};

// Starts a module (no stub unless asked), as the build driver does.
inline void startModule(int stub = 0, DWORD codeflags = 0) {
  ASSERT_EQ(veskTablesEnsure(), 1);
  veskTablesEmpty();
  sm.moduleIndex = 1;
  c.moduleIndex = 1;
  c.codeflags = codeflags;
  ASSERT_EQ(CodeInit(!stub, "m.zq"), 1);
  c.routineOffset += c.routineSize;
  c.routineSize = 0;
}

// Generates one routine; returns its module offset (-1 when generation failed).
inline LONG generate(const Routine& r) {
  c.paramBytes = r.params;
  c.frameBytes = r.frame;
  c.labelCount = r.labels;
  c.scopeCount = r.scopes;
  c.routineFlags = r.flags;
  c.callFlags = r.callFlags;
  c.codeflags = r.codeflags;
  c.statements = r.body;
  c.routineName = r.name;
  LONG at = (LONG)c.routineOffset;
  if (!CodeGenerate()) return -1;
  c.routineOffset += c.routineSize;
  c.routineSize = 0;
  return at;
}

// The bytes of one generated routine without its alignment padding is hard to know from
// outside; this gives all bytes from offset to the end of the image.
inline std::vector<BYTE> bytesFrom(DWORD offset) {
  return std::vector<BYTE>(c.codeBase + offset, c.codeBase + c.routineOffset + c.routineSize);
}

// The module linked in memory: code and data copied, relocations applied, import slots of
// module 0 holding the run-time library's export addresses.
class Linked {
 public:
  std::map<int, DWORD> overrides;   // run-time ordinal -> address, for exports not built yet
  std::map<int, DWORD> ownEntries;  // own export ordinal -> code offset
  BYTE* code = nullptr;
  BYTE* data = nullptr;
  DWORD slots[512] = {};
  Linked() {}
  Linked(const Linked&) = delete;
  ~Linked() {
    if (code) VirtualFree(code, 0, MEM_RELEASE);
    delete[] data;
  }
  void link() {
    DWORD size = c.routineOffset + c.routineSize;
    code = (BYTE*)VirtualAlloc(NULL, size + 16, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE);
    ASSERT_NE(code, nullptr);
    memcpy(code, c.codeBase, size);
    data = new BYTE[sm.dataSize + 16];
    memcpy(data, sm.dataBase, sm.dataSize);
    for (int i = 1; i < 512; i++) slots[i] = W(ZqRtlLookupExport((unsigned)i));
    for (auto& o : overrides) slots[o.first] = o.second;
    for (VeskReloc* r = c.relocs; r; r = r->next) apply(r, code + r->site);
    for (VeskReloc* r = sm.dataRelocs; r; r = r->next) apply(r, data + r->site);
  }
  void* at(LONG offset) const { return code + offset; }

 private:
  void put(BYTE* p, DWORD v) { memcpy(p, &v, 4); }
  void apply(VeskReloc* r, BYTE* site) {
    switch (r->flags) {
      case VeskRelocCodeToData:
      case VeskRelocDataToData: put(site, W(data) + r->target); return;
      case VeskRelocCodeToCode:
      case VeskRelocDataToCode: put(site, W(code) + r->target); return;
      case VeskRelocCodeToDataExport:
      case VeskRelocDataToExport: ASSERT_EQ(r->module, 0); put(site, W(&slots[r->ordinal])); return;
      case VeskRelocCodeToExport:
        if (r->module == c.moduleIndex) {
          ASSERT_TRUE(ownEntries.count(r->ordinal)) << r->ordinal;
          put(site, ownEntries[r->ordinal] + r->target - (DWORD)(site - code) - 4);
        } else {
          ASSERT_EQ(r->module, 0);
          put(site, W(&slots[r->ordinal]));
        }
        return;
      case VeskRelocCodeToOwnEntry: put(site, W(code) + ownEntries[r->ordinal] + r->target); return;
    }
    ADD_FAILURE() << "relocation flags " << std::hex << r->flags;
  }
};

// ---- running ---------------------------------------------------------------------------------------
struct Outcome {
  DWORD exception = 0;               // 0: the search ran
  std::vector<DWORD> results;        // EAX of each solution
  std::vector<std::vector<DWORD>> seen;  // the watched words at each solution
};

struct Watch {
  Outcome* out;
  std::vector<const DWORD*> words;
};

inline int onSolution(void* ctx, DWORD result) {
  Watch* w = (Watch*)ctx;
  w->out->results.push_back(result);
  std::vector<DWORD> row;
  for (const DWORD* p : w->words) row.push_back(*p);
  w->out->seen.push_back(row);
  return 1;
}

inline void setX87(void) {
  unsigned short cw = 0x027F;
  __asm__ __volatile__("fninit\n\tfldcw %0" : : "m"(cw));
}

// Runs routine (stdcall, args first first) the way the query thread runs a goal, under a guard.
inline Outcome run(const void* routine, std::vector<DWORD> args, std::vector<const DWORD*> watch = {}) {
  Outcome out;
  Watch w{&out, watch};
  struct Box {
    RtlSearch s;
    static DWORD go(void* p) { return (DWORD)rtlRunSearch(&((Box*)p)->s); }
  } box{{routine, (int)args.size(), args.data(), 0, &onSolution, &w}};
  setX87();
  EXCEPTION_RECORD rec;
  DWORD result = 0;
  if (ZqGuardedCall(&Box::go, &box, NULL, NULL, &result, &rec)) {
    out.exception = rec.ExceptionCode;
    rtlChoiceReset();
  }
  return out;
}

class CodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(rtlHeapInit(4096), 1);
    rtlChoiceReset();
    memset(&veskBuild, 0, sizeof veskBuild);
    sm.callFlags = 0;
    c.debug.file = NULL;
    startModule();
  }
  void TearDown() override { rtlChoiceReset(); }
};

}  // namespace ct
