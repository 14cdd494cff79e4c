// Statements and formulas: the dispatch on the formula's kind, scopes and their arms, labels,
// conjunction, the ordered disjunction of deterministic code, negation and the if chain.
#include <cstring>
#include <vector>

#include "analyser.h"
#include "veskint.h"

namespace {

// The node's link is left for veskPush to set; jumps and labels share this layout and differ only
// in kind.
VeskCtree* labelNode(int kind, LONG value) {
  VeskCtLabel* l = (VeskCtLabel*)veskNewCtree(kind, (int)sizeof(VeskCtLabel) - 4);
  l->label = value;
  return &l->h;
}

// The alternatives of a disjunction chain (right-nested, each cell naming the chain's top).
int orAlternatives(const SyntNode* node, const SyntNode** alts, int most) {
  // Field 2 tells a cell of this chain from a disjunction in parentheses, which names another top
  // and so stays a single alternative. For a, b and c the loop stores a and b, and the last cell's
  // right side, c, is stored after it: n is 3.
  int n = 0;
  const SyntNode* cell = node;
  while (cell && cell->kind == SYNT_OR && SyntNodeField(cell, 2) == node && n < most - 1) {
    alts[n++] = SyntNodeField(cell, 0);
    cell = SyntNodeField(cell, 1);
  }
  alts[n++] = cell;
  return n;
}

// Each alternative but the last fails to a label just in front of the next one; the last fails to
// where the whole disjunction would. With three plain alternatives opening a proc, next is 3, end
// is 4 and the second alternative gets 5: the first fails to 3, the second to 5, the third to 0.
void orderedOr(const SyntNode* node) {
  const SyntNode* alts[256];
  int m = orAlternatives(node, alts, 256);
  DWORD flags = sm.routineFlags;
  // While 0x20 is set, nested disjunctions are translated by orderedOr too, and declarations of
  // logical variables are refused, even inside a pred.
  sm.routineFlags |= 0x20;
  LONG saved = veskBuild.failLabel;
  LONG next = veskNewLabel();
  LONG end = veskNewLabel();
  VeskScope s;
  veskScopeOpen(&s, node);
  int depth = veskRoutine.conditionDepth;
  veskRoutine.conditionDepth = s.depth;
  for (int i = 0; i < m - 1; i++) {
    LONG here = i == 0 ? next : veskNewLabel();
    veskBuild.failLabel = here;
    veskScopedStatement(alts[i]);
    // Success skips the remaining alternatives. The label must follow this jump, or a success
    // would run into the next alternative.
    veskLabelStatement(VeskCtStmtJump, end);
    veskLabelStatement(VeskCtStmtLabel, here);
  }
  veskBuild.failLabel = saved;
  veskScopedStatement(alts[m - 1]);
  veskLabelStatement(VeskCtStmtLabel, end);
  veskRoutine.conditionDepth = depth;
  veskScopeClose(veskBuild.statements);
  sm.routineFlags = flags;
}

// The two outcomes are swapped: an operand that fails lands on n and goes on, while one that
// succeeds reaches the jump to the enclosing fail label.
void negation(const SyntNode* node, const SyntNode* operand) {
  DWORD flags = sm.routineFlags;
  LONG saved = veskBuild.failLabel;
  sm.routineFlags |= 0x20;
  LONG n = veskNewLabel();
  veskBuild.failLabel = n;
  VeskScope s;
  veskScopeOpen(&s, node);
  int depth = veskRoutine.conditionDepth;
  veskRoutine.conditionDepth = s.depth;
  veskScopedStatement(operand);
  veskRoutine.conditionDepth = depth;
  veskScopeClose(veskBuild.statements);
  veskBuild.failLabel = saved;
  sm.routineFlags = flags;
  // Pushed after the scope is closed and the fail label is restored, so both statements stand in
  // the surrounding list, behind the scope node.
  veskLabelStatement(VeskCtStmtJump, saved);
  veskLabelStatement(VeskCtStmtLabel, n);
}

// Warnings of an if chain: a condition, or a then/else part, equal to an earlier one.
void repeatedParts(const SyntNode* node) {
  // Bounds the pairwise comparison: once 64 conditions or parts are stored, later ones are neither
  // stored nor compared.
  const int kMost = 64;
  const SyntNode* conditions[kMost];
  const SyntNode* parts[kMost];
  int nc = 0, np = 0;
  const SyntNode* arm = node;
  for (; arm && arm->kind == SYNT_IF && SyntNodeField(arm, 2) == node; arm = SyntNodeField(arm, 1)) {
    const SyntNode* guard = SyntNodeField(arm, 0);
    const SyntNode* condition = guard && guard->kind == SYNT_AND ? SyntNodeField(guard, 0) : guard;
    const SyntNode* then = guard && guard->kind == SYNT_AND ? SyntNodeField(guard, 1) : nullptr;
    if (nc < kMost && condition) {
      for (int i = 0; i < nc; i++)
        if (veskSameSynt(conditions[i], condition)) {
          // The later occurrence is reported, and only once, however many earlier ones it equals.
          veskWarning(551, condition, "identical if/elsif part(s) exists");
          break;
        }
      conditions[nc++] = condition;
    }
    if (np < kMost && then) {
      for (int i = 0; i < np; i++)
        if (veskSameSynt(parts[i], then)) {
          veskWarning(552, then, "identical then/else part(s) exists");
          break;
        }
      parts[np++] = then;
    }
  }
  // What ends the chain is the else part; SYNT_TRUE stands for an absent one, so it is not
  // compared.
  if (arm && arm->kind != SYNT_TRUE && np < kMost)
    for (int i = 0; i < np; i++)
      if (veskSameSynt(parts[i], arm)) {
        veskWarning(552, arm, "identical then/else part(s) exists");
        break;
      }
}

// For two plain arms and an else at the start of a proc, end is 3. The first condition fails to 4,
// the second to 5, where the else part begins; each then part is followed by a jump to 3.
void ifChain(const SyntNode* node) {
  LONG end = veskNewLabel();
  VeskScope s;
  veskScopeOpen(&s, node);
  const SyntNode* arm = node;
  while (arm && arm->kind == SYNT_IF && SyntNodeField(arm, 2) == node) {
    veskPosition(arm, arm->kind);
    // The condition and its then part share one arm, so what either adds to the init, end or wake
    // list is placed around both.
    veskArmOpen(veskBuild.statements);
    const SyntNode* guard = SyntNodeField(arm, 0);
    const SyntNode* condition = guard && guard->kind == SYNT_AND ? SyntNodeField(guard, 0) : guard;
    const SyntNode* then = guard && guard->kind == SYNT_AND ? SyntNodeField(guard, 1) : nullptr;
    LONG n = veskNewLabel();
    DWORD flags = sm.routineFlags;
    LONG saved = veskBuild.failLabel;
    sm.routineFlags |= 0x20;
    veskBuild.failLabel = n;
    int depth = veskRoutine.conditionDepth;
    veskRoutine.conditionDepth = s.depth;
    veskStatement(condition);
    veskRoutine.conditionDepth = depth;
    // The then part is translated with the enclosing flags and fail label: its failure fails the
    // whole if and does not try the next arm, and in a pred it may still leave choices.
    sm.routineFlags = flags;
    veskBuild.failLabel = saved;
    if (then) veskStatement(then);
    veskBuild.statements = veskArmClose(1);
    const SyntNode* rest = SyntNodeField(arm, 1);
    // Without an else part the end label directly follows label n after the last arm, so no jump
    // is needed.
    if (!rest || rest->kind != SYNT_TRUE) veskLabelStatement(VeskCtStmtJump, end);
    veskLabelStatement(VeskCtStmtLabel, n);
    arm = rest;
  }
  if (arm && arm->kind != SYNT_TRUE) veskScopedStatement(arm);
  veskLabelStatement(VeskCtStmtLabel, end);
  veskScopeClose(veskBuild.statements);
  repeatedParts(node);
}

// A conjunction, in source order.  The parser builds a chain of & to the left, as long as the
// source has conjuncts: the chain is walked down once and its conjuncts are translated in a loop
// (only a conjunct in parentheses, one level of nesting, recurses).
void conjunction(const SyntNode* node) {
  // Nested calls share this vector. Each works only above its own base and leaves the size as it
  // found it, so the outer chain's conjuncts stay in place.
  static std::vector<const SyntNode*> pending;  // the right conjuncts of the chains being walked
  size_t base = pending.size();
  const SyntNode* n = node;
  // For (a & b) & c this pushes c, then b, and stops at a; popping then gives b before c, which is
  // source order.
  for (; n && n->kind == SYNT_AND; n = SyntNodeField(n, 0)) pending.push_back(SyntNodeField(n, 1));
  veskStatement(n);
  while (pending.size() > base) {
    const SyntNode* next = pending.back();
    pending.pop_back();
    veskStatement(next);
  }
}

// The & node nearest above a node, or the routine head.
const SyntNode* enclosingAnd(const SyntNode* node) {
  // A query has no routine head among these kinds, so its search can run out of parents and fall
  // back to the collector node.
  for (const SyntNode* p = node ? node->parent : nullptr; p; p = p->parent)
    if (p->kind == SYNT_AND || p->kind == SYNT_PRED || p->kind == SYNT_PROC || p->kind == SYNT_SUBR) return p;
  return veskRoutine.head;
}

}  // namespace

// Lists are built newest first and turned round when an arm or scope closes. The link is
// overwritten, so a node can be in one list only.
VeskCtree* veskPush(VeskCtree* statement) {
  if (!statement) return nullptr;
  statement->link = (DWORD)(ULONG_PTR)veskBuild.statements;
  veskBuild.statements = statement;
  return statement;
}

// Collected newest first in a list of its own, apart from the current arm's statements.
void veskPushAfterCall(VeskCtree* statement) {
  if (!statement) return;
  statement->link = (DWORD)(ULONG_PTR)veskRoutine.afterCall;
  veskRoutine.afterCall = statement;
}

// Numbers are unique within a routine. A proc or subr starts at 3, or 2 for a leaf, because the
// return and the prologue use the lower ones; a pred starts at 0.
LONG veskNewLabel(void) { return (LONG)sm.labelCount++; }

void veskLabelStatement(int kind, LONG value) { veskPush(labelNode(kind, value)); }

// The record belongs to the caller and is linked into veskRoutine.scope, so it must outlive the
// matching veskScopeClose, and scopes must close in reverse order of opening.
void veskScopeOpen(VeskScope* record, const SyntNode* node) {
  std::memset(record, 0, sizeof *record);
  record->outer = veskRoutine.scope;
  record->depth = (record->outer ? record->outer->depth : -1) + 1;
  record->node = node;
  // Holds the greatest depth, not a number of scopes: depths 0, 1 and 2 leave 2 here.
  if ((DWORD)record->depth > sm.scopeCount) sm.scopeCount = (DWORD)record->depth;
  record->saved = veskBuild.statements;
  veskBuild.statements = nullptr;
  veskRoutine.scope = record;
}

// A scope can have several arms in turn but not nested ones: opening another before veskArmClose
// would lose the first one's lists and what stood before it.
void veskArmOpen(VeskCtree* before) {
  VeskScope* s = veskRoutine.scope;
  s->before = before;
  s->init = s->end = s->wake = nullptr;
  veskBuild.statements = nullptr;
}

// Chained, the result is newest first and includes what stood before the arm; otherwise it is in
// running order without that. With two entries in each list, the running order is before, init 1,
// 2, body 1, 2, end 2, 1, wake 1, 2.
VeskCtree* veskArmClose(int chained) {
  VeskScope* s = veskRoutine.scope;
  VeskCtree* body = veskBuild.statements;  // newest first
  VeskCtree* wake = s->wake;
  // In a pred that is not a query, the wake calls are wrapped in a single block whose inner list
  // is already in running order.
  if (wake && veskRoutine.kind == SYNT_PRED && !(sm.routineFlags & 0x04)) {
    VeskCtBlock* b = (VeskCtBlock*)veskNewCtree(VeskCtStmtNoChoice, (int)sizeof(VeskCtBlock) - 4);
    b->list = veskListReverse(wake, nullptr);
    wake = &b->h;
    // veskListAppend follows links to the end, so the block has to be a list of one.
    wake->link = 0;
  }
  // Newest first: the wake list on top, then the end list in reverse (it runs newest first),
  // the body, the initialisation list, and what stood before the arm.
  VeskCtree* r = chained ? s->before : nullptr;
  r = veskListAppend(s->init, r);         // newest first: the oldest runs first
  r = veskListAppend(body, r);
  r = veskListReverse(s->end, r);         // newest first runs first
  r = veskListAppend(wake, r);             // wake was pushed newest first: it runs oldest first
  s->init = s->end = s->wake = nullptr;
  s->before = nullptr;
  veskBuild.statements = nullptr;
  return chained ? r : veskListReverse(r, nullptr);
}

void veskScopeClose(VeskCtree* list) {
  VeskScope* s = veskRoutine.scope;
  VeskCtScope* node = (VeskCtScope*)veskNewCtree(VeskCtStmtScope, (int)sizeof(VeskCtScope) - 4);
  node->h.attr = (WORD)s->depth;
  node->list = veskListReverse(list, nullptr);
  // Every slot of the routine has its own place in the frame (blocks of no bytes).
  node->blockBytes = 0;
  node->adjustment = 0;
  // The surrounding list must be back before the push, so that the whole scope becomes one
  // statement in it.
  veskBuild.statements = s->saved;
  veskRoutine.scope = s->outer;
  veskPush(&node->h);
}

// Uses the current scope without adding a depth; the statements so far are handed over as the
// arm's predecessor and come back with the new code on top.
void veskScopedStatement(const SyntNode* node) {
  veskArmOpen(veskBuild.statements);
  veskStatement(node);
  veskBuild.statements = veskArmClose(1);
}

void veskStatement(const SyntNode* node) {
  if (!node) return;
  switch (node->kind) {
    case SYNT_CASE: veskCase(node); return;
    case SYNT_FALSE: veskLabelStatement(VeskCtStmtJump, veskBuild.failLabel); return;
    case SYNT_ALL:
    case SYNT_ONE:
    case SYNT_MIN:
    case SYNT_MAX: veskCollector(node); return;
    case SYNT_IN: veskIn(node, TRUE); return;
    case SYNT_IF: ifChain(node); return;
    case SYNT_TRUE: veskBuild.term = nullptr; return;
    case SYNT_NOT: {
      const SyntNode* operand = SyntNodeField(node, 0);
      if (operand && operand->kind == SYNT_IN) {
        veskIn(operand, FALSE);
        return;
      }
      // A false result means that the membership test was not translated there, and the general
      // negation takes over.
      if (operand && operand->kind == SYNT_APPLY && veskRelationMember(operand, FALSE)) return;
      negation(node, operand);
      return;
    }
    case SYNT_OR:
      veskPosition(node, node->kind);
      // 0x01 marks a proc or subr and 0x20 a condition or ordered disjunction; only a pred outside
      // those gets veskChoiceOr.
      if (sm.routineFlags & 0x21) orderedOr(node);
      else veskChoiceOr(node);
      return;
    case SYNT_AND: conjunction(node); return;
    case SYNT_LT:
    case SYNT_GT:
    case SYNT_LE:
    case SYNT_GE:
    case SYNT_NE:
    case SYNT_EQ:
      veskPosition(node->parent ? node->parent : node, (node->parent ? node->parent : node)->kind);
      veskRelation(node);
      return;
    case SYNT_ASSIGN: {
      const SyntNode* at = enclosingAnd(node);
      if (at) veskPosition(at, at->kind);
      veskAssign(node);
      return;
    }
    case SYNT_MODE_LOGICAL:
      if (sm.routineFlags & 0x21) {
        veskError(458, node, "illegal use of logical variables (allowed in \"pred\" only)");
        return;
      }
      veskDeclarationStatement(node);
      return;
    case SYNT_MODE_IN:
    case SYNT_MODE_OUT:
    case SYNT_MODE_IO: veskDeclarationStatement(node); return;
    case SYNT_APPLY: veskCallStatement(node); return;
    case SYNT_NAME: veskError(437, node, "Arguments (formula) expected"); return;
    default: veskError(437, node, "Formula expected"); return;
  }
}
