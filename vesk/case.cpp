// Case statements over I and strings, and the disjunction of a pred: selection tables whose
// arms are finished statement lists.
#include <cstring>

#include "analyser.h"
#include "veskint.h"

namespace {

// An I constant term of a label: 429 when it is none.
BOOL labelValue(const SyntNode* label, LONG* v) {
  VeskTerm t = veskTerm(label);
  if (t.tree && veskIsConstI(t.tree, v) && veskKind(t.type) == RtlKindI) return TRUE;
  if (t.tree) veskError(429, label, "I constant expected");
  return FALSE;
}

void caseInt(const SyntNode* node, VeskTerm subject, const SyntNode* arms) {
  const RtlTypeDescI* type = (const RtlTypeDescI*)subject.type;
  long long low = type->low, high = type->high;
  long long size = high - low + 1;
  if (size < 256 && size > 0) {
    int n = (int)size;
    VeskTerm sel = subject;
    if (low != 0) {
      VeskTerm lo = {veskCtConstI((LONG)low), veskTypeI, VeskModeIn};
      sel = veskArith(SYNT_MINUS, subject, lo, node);
      if (!sel.tree) return;
    }
    VeskCtTable* t = veskDenseTable(sel.tree, n);
    for (int i = 0; i < n; i++) t->arms[i] = veskUnfilledArm;
    BOOL hadElse = FALSE;
    for (const SyntNode* arm = arms; arm && arm->kind == SYNT_IF; arm = SyntNodeField(arm, 1)) {
      const SyntNode* guard = SyntNodeField(arm, 0);
      const SyntNode* label = SyntNodeField(guard, 0);
      const SyntNode* formula = SyntNodeField(guard, 1);
      VeskCtree* list = veskArmList(formula);
      if (label && label->kind == SYNT_ELSE) {
        hadElse = TRUE;
        BOOL any = FALSE;
        for (int i = 0; i < n; i++)
          if (t->arms[i] == veskUnfilledArm) {
            t->arms[i] = list;
            any = TRUE;
          }
        if (!any) veskWarning(554, label, "\"else\" statement never reached");
        continue;
      }
      const SyntNode* labels[256];
      int m = veskCaseLabels(label, labels, 256);
      for (int j = 0; j < m; j++) {
        LONG v;
        if (!labelValue(labels[j], &v)) continue;
        long long e = (long long)v - low;
        if (e < 0 || e >= n) {
          veskError(436, labels[j], "Case out of range");
          continue;
        }
        if (t->arms[e] != veskUnfilledArm) veskError(446, labels[j], "Case already defined");
        t->arms[e] = list;
      }
    }
    veskCaseTableEnd(t, hadElse, node);
    return;
  }
  // Sparse: the labels in source order.
  // On the stack: an arm's statements may hold a case statement of their own.
  const int kMost = 1024;
  LONG keys[kMost];
  VeskCtree* lists[kMost];
  int rows = 0;
  VeskCtree* elseList = nullptr;
  BOOL hadElse = FALSE;
  for (const SyntNode* arm = arms; arm && arm->kind == SYNT_IF; arm = SyntNodeField(arm, 1)) {
    const SyntNode* guard = SyntNodeField(arm, 0);
    const SyntNode* label = SyntNodeField(guard, 0);
    VeskCtree* list = veskArmList(SyntNodeField(guard, 1));
    if (label && label->kind == SYNT_ELSE) {
      hadElse = TRUE;
      elseList = list;
      continue;
    }
    const SyntNode* labels[256];
    int m = veskCaseLabels(label, labels, 256);
    for (int j = 0; j < m; j++) {
      LONG v;
      if (!labelValue(labels[j], &v)) continue;
      BOOL dup = FALSE;
      for (int i = 0; i < rows; i++) dup = dup || keys[i] == v;
      if (dup) {
        veskError(465, labels[j], "case alternative already exists");
        continue;
      }
      if (rows == kMost) {
        veskError(405, labels[j], "too many case alternatives");
        continue;
      }
      keys[rows] = v;
      lists[rows++] = list;
    }
  }
  if (!hadElse && rows < size) veskError(447, node, "Not all case values are specified, \"else\" missing");
  if (hadElse && rows == size) veskWarning(554, node, "\"else\" never reached");
  VeskCtCase* c = veskSparseTable(VeskCaseKeyInt, subject.tree, elseList, rows);
  for (int i = 0; i < rows; i++) {
    c->arms[i].key = (DWORD)(ULONG_PTR)veskCtConstI(keys[i]);
    c->arms[i].list = lists[i];
  }
  veskPush(&c->h);
}

void caseString(const SyntNode* node, VeskTerm subject, const SyntNode* arms) {
  // On the stack: an arm's statements may hold a case statement of their own.
  const int kMost = 1024;
  const char* keys[kMost];
  VeskCtree* lists[kMost];
  int rows = 0;
  VeskCtree* elseList = nullptr;
  BOOL hadElse = FALSE;
  for (const SyntNode* arm = arms; arm && arm->kind == SYNT_IF; arm = SyntNodeField(arm, 1)) {
    const SyntNode* guard = SyntNodeField(arm, 0);
    const SyntNode* label = SyntNodeField(guard, 0);
    VeskCtree* list = veskArmList(SyntNodeField(guard, 1));
    if (label && label->kind == SYNT_ELSE) {
      hadElse = TRUE;
      elseList = list;
      continue;
    }
    const SyntNode* labels[256];
    int m = veskCaseLabels(label, labels, 256);
    for (int j = 0; j < m; j++) {
      VeskTerm t = veskTerm(labels[j]);
      if (!t.tree || t.tree->kind != VeskCtString) {
        veskError(466, labels[j], "string or string identifier expected");
        continue;
      }
      const char* text = (const char*)(ULONG_PTR)t.tree->link;
      BOOL dup = FALSE;
      for (int i = 0; i < rows; i++) dup = dup || std::strcmp(keys[i], text) == 0;
      if (dup) {
        veskError(465, labels[j], "case alternative already exists");
        continue;
      }
      if (rows == kMost) {
        veskError(405, labels[j], "too many case alternatives");
        continue;
      }
      keys[rows] = text;
      lists[rows++] = list;
    }
  }
  if (!hadElse) veskError(447, node, "\"else\" missing");
  VeskCtree* selector = subject.tree;
  selector = veskStringData(selector);
  VeskCtCase* c = veskSparseTable(VeskCaseKeyString, selector, elseList, rows);
  for (int i = 0; i < rows; i++) {
    c->arms[i].key = (DWORD)(ULONG_PTR)keys[i];
    c->arms[i].list = lists[i];
  }
  veskPush(&c->h);
}

}  // namespace

// The parser chains a label's alternatives to the left ((a | b) | c); either nesting is read in
// source order.
namespace {

// The labels of a `|` chain that are numbers lo to hi - 1 in source order, placed at out[0],
// out[1], ...; at is the number of the chain's first label.  Returns how many labels the chain
// has.  The chain is left-nested, newest label on top: its spine is walked in loops (a long chain
// is no deep recursion), once to count, once to place from the end.
int placeLabels(const SyntNode* label, const SyntNode** out, int lo, int hi, int at) {
  if (!label) return 0;
  if (label->kind != SYNT_OR) {
    if (at >= lo && at < hi) out[at - lo] = label;
    return 1;
  }
  int total = 0;
  const SyntNode* l = label;
  for (; l && l->kind == SYNT_OR; l = SyntNodeField(l, 0)) total += placeLabels(SyntNodeField(l, 1), out, 0, 0, 0);
  total += placeLabels(l, out, 0, 0, 0);
  int end = at + total;
  for (l = label; l && l->kind == SYNT_OR; l = SyntNodeField(l, 0)) {
    end -= placeLabels(SyntNodeField(l, 1), out, 0, 0, 0);
    if (end < hi) placeLabels(SyntNodeField(l, 1), out, lo, hi, end);
  }
  placeLabels(l, out, lo, hi, at);
  return total;
}

}  // namespace

int veskCaseLabels(const SyntNode* label, const SyntNode** out, int most) {
  int n = placeLabels(label, out, 0, most, 0);
  if (n <= most) return n;
  const SyntNode* over = nullptr;
  placeLabels(label, &over, most, most + 1, 0);
  veskError(405, over, "too many case alternatives");
  return most;
}

VeskCtree* veskArmList(const SyntNode* formula) {
  veskArmOpen(nullptr);
  veskStatement(formula);
  return veskArmClose(0);
}

void veskCase(const SyntNode* node) {
  DWORD flags = sm.routineFlags;
  BOOL caseSubject = veskRoutine.caseSubject;
  // A logical subject is labelled, its values enumerated with choice points: that needs a place
  // outside every condition.
  veskRoutine.caseSubject = !veskInCondition();
  sm.routineFlags |= 0x20;
  VeskTerm subject = veskTerm(SyntNodeField(node, 0));
  sm.routineFlags = flags;
  veskRoutine.caseSubject = caseSubject;
  if (!subject.tree) return;
  if (subject.mode == VeskModeLogical) subject = veskLabel(subject, node);
  const SyntNode* arms = SyntNodeField(node, 1);
  // Every form translates its arms in the case's own scope: an arm opened in the enclosing one
  // would take the enclosing statements and end-of-scope work for its own.
  VeskScope s;
  veskScopeOpen(&s, node);
  switch (veskKind(subject.type)) {
    case RtlKindI: caseInt(node, subject, arms); break;
    case RtlKindS: caseString(node, subject, arms); break;
    case RtlKindL: veskCaseL(node, subject, arms); break;
    case RtlKindUnion: veskCaseUnion(node, subject, arms); break;
    case RtlKindList: veskCaseList(node, subject, arms); break;
    default: veskError(412, node, "Unsupported variable type for \"case\""); break;
  }
  veskScopeClose(veskBuild.statements);
}

void veskChoiceOr(const SyntNode* node) {
  // Every count of alternatives, two included, goes through the table over k: the ordered form
  // would keep k's choice point while the second alternative runs and refuses pred calls.
  // The alternatives are walked along the chain, twice (nothing here may own memory: the
  // translation of an arm can leave through the restart buffer).  A table holds at most
  // kMaxAlternatives arms, the code generator's limit.
  const int kMaxAlternatives = 1023;
  auto inChain = [node](const SyntNode* c) { return c && c->kind == SYNT_OR && SyntNodeField(c, 2) == node; };
  int m = 1;
  for (const SyntNode* c = node; inChain(c); c = SyntNodeField(c, 1)) {
    if (m == kMaxAlternatives) {  // c's second field starts the alternative after the last one
      const SyntNode* over = SyntNodeField(c, 1);
      veskError(405, inChain(over) ? SyntNodeField(over, 0) : over, "too many alternatives in OR (at most 1023)");
      return;
    }
    m++;
  }
  VeskCtree* k = veskNewSlot(4);
  VeskCtree* args[2] = {veskCtConstI(m - 1), k};
  veskPush(veskRtlCall(RtlOrd_Setchoice, 2, args));
  VeskScope s;
  veskScopeOpen(&s, node);
  VeskCtTable* t = veskDenseTable(veskLoadValue(k, veskTypeI), m);
  const SyntNode* cell = node;
  for (int i = 0; i < m; i++) {
    const SyntNode* alt = inChain(cell) ? SyntNodeField(cell, 0) : cell;
    if (inChain(cell)) cell = SyntNodeField(cell, 1);
    VeskCtree* list = veskArmList(alt);
    for (int j = 0; j < i; j++)
      if (VeskSameCtree(list, t->arms[m - 1 - j])) {
        veskWarning(550, alt, "identical alternative(s) in OR");
        break;
      }
    t->arms[m - 1 - i] = list;
  }
  veskPush(&t->h);
  veskScopeClose(veskBuild.statements);
}

void veskCaseTableEnd(VeskCtTable* t, BOOL hadElse, const SyntNode* node) {
  BOOL reported = FALSE;
  for (int i = 0; i < (int)t->h.attr; i++)
    if (t->arms[i] == veskUnfilledArm) {
      if (!hadElse && !reported) {
        veskError(447, node, "Not all case values are specified");
        reported = TRUE;
      }
      t->arms[i] = nullptr;
    }
  veskPush(&t->h);
}

VeskCtTable* veskDenseTable(VeskCtree* selector, int n) {
  VeskCtTable* t = (VeskCtTable*)veskNewCtree(VeskCtStmtTable, 8 + 4 * n);
  t->h.attr = (WORD)n;
  t->selector = selector;
  veskRoutine.tableRelocs += (DWORD)n;  // each entry's code address
  return t;
}

VeskCtCase* veskSparseTable(int keyKind, VeskCtree* selector, VeskCtree* elseList, int rows) {
  VeskCtCase* c = (VeskCtCase*)veskNewCtree(VeskCtStmtCase, 20 + 8 * rows);
  c->h.attr = (WORD)keyKind;
  c->selector = selector;
  c->defaultList = elseList;
  c->count = (DWORD)rows;
  c->dataBase = (DWORD)(ULONG_PTR)sm.dataBase;
  // Each row's code address, and the address of a key kept in the data image.
  veskRoutine.tableRelocs += (DWORD)rows * (keyKind == VeskCaseKeyInt ? 1 : 2);
  return c;
}
