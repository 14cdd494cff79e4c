// Code-tree builders and the structural equality that lets the generator share case arms.
#include <stddef.h>
#include <string.h>

#include <utility>
#include <vector>

#include <syntax.h>
#include "veskint.h"

// State shared by the builders. term is the node built last, statements is the head of the current
// statement list with the newest first, and failLabel is the target that failing tests take when
// they are built.
VeskBuildState veskBuild;

namespace {

// The bytes a node takes after its kind and attribute (what veskNewCtree adds them to).
#define CT_BYTES(type) ((int)sizeof(type) - 4)

// Puts the statement at the front of the list through its link, so the list runs backwards until
// veskReverseStatements turns it round. A statement's link therefore belongs to the list, and its
// operands need fields of their own.
VeskCtree* pushStatement(VeskCtree* node) {
  node->link = (DWORD)(ULONG_PTR)veskBuild.statements;
  veskBuild.statements = node;
  return node;
}

}  // namespace

// bytes is what follows the 4 bytes of kind and attribute, so a node with nothing but a link
// passes 4 and takes 8. It returns null if the heap gives nothing, and the builders below pass
// that on.
VeskCtree* veskNewCtree(int kind, int bytes) {
  VeskCtree* n = (VeskCtree*)veskAllocHeap((DWORD)(4 + bytes));
  if (!n) return NULL;
  // Clearing gives fields that a builder leaves unset, such as a call's form and adjust, one
  // defined value, on which the comparison in sameNode depends.
  memset(n, 0, (size_t)(4 + bytes));
  n->kind = (WORD)kind;
  veskBuild.term = n;
  return n;
}

// The node is sized for its n arguments, which the caller fills in. The count is kept in attr,
// where sameNode finds it. The node is not pushed here, though the call flag is set already.
VeskCtree* veskCallNode(int module, int ordinal, int n) {
  // The 4 taken off is the part that veskNewCtree adds itself. For three arguments the node ends
  // 12 bytes after the start of args.
  VeskCtCall* c = (VeskCtCall*)veskNewCtree(VeskCtStmtCall, (int)offsetof(VeskCtCall, args) - 4 + 4 * n);
  if (!c) return NULL;
  c->h.attr = (WORD)n;
  c->module = (BYTE)module;
  c->ordinal = ordinal;
  sm.callFlags |= 1;
  return &c->h;
}

VeskCtree* veskEntryAddress(int module, int entry, DWORD target) {
  VeskCtEntry* e = (VeskCtEntry*)veskNewCtree(VeskCtEntryKind, CT_BYTES(VeskCtEntry));
  if (!e) return NULL;
  // Here link is a flag and not an operand: 1 if the entry belongs to the module being compiled.
  e->h.link = (DWORD)module == sm.moduleIndex ? 1 : 0;
  e->module = (DWORD)module;
  e->entry = entry;
  e->target = target;
  return &e->h;
}

// Builds the call and pushes it, so it runs after the statements pushed so far. What the arguments
// need computed must be pushed before this.
VeskCtree* veskCallStatement3(int module, int ordinal, VeskCtree* data, VeskCtree* arg2, VeskCtree* arg3) {
  VeskCtCall* c = (VeskCtCall*)veskCallNode(module, ordinal, 3);
  if (!c) return NULL;
  c->args[0] = data;
  c->args[1] = arg2;
  c->args[2] = arg3;
  return pushStatement(&c->h);
}

VeskCtree* veskCallStatement2(int module, int ordinal, VeskCtree* arg1, VeskCtree* arg2) {
  VeskCtCall* c = (VeskCtCall*)veskCallNode(module, ordinal, 2);
  if (!c) return NULL;
  c->args[0] = arg1;
  c->args[1] = arg2;
  return pushStatement(&c->h);
}

// Returns the assignment without pushing it, unlike veskBranch and the call statements. The caller
// has to push it, as addressOf in convert.cpp does.
VeskCtree* veskAssignNode(VeskCtree* destination, VeskCtree* source) {
  VeskCtAssign* a = (VeskCtAssign*)veskNewCtree(VeskCtStmtAssign, CT_BYTES(VeskCtAssign));
  if (!a) return NULL;
  a->destination = destination;
  a->source = source;
  return &a->h;
}

// Pushes the branch itself. Sense 0 is the form the conversions use to leave for the fail label
// when a test yields 0.
VeskCtree* veskBranch(VeskCtree* condition, int sense, int label) {
  VeskCtBranch* b = (VeskCtBranch*)veskNewCtree(VeskCtStmtBranch, CT_BYTES(VeskCtBranch));
  if (!b) return NULL;
  b->sense = (DWORD)sense;
  b->condition = condition;
  b->label = label;
  return pushStatement(&b->h);
}

// Records the source place for the statements that follow. Without a syntax node nothing is pushed
// and the result is null.
VeskCtree* veskPosition(const void* syntNode, int kind) {
  if (!syntNode) return NULL;
  const SyntNode* s = (const SyntNode*)syntNode;
  VeskCtPosition* p = (VeskCtPosition*)veskNewCtree(VeskCtStmtPosition, CT_BYTES(VeskCtPosition));
  if (!p) return NULL;
  p->line = (DWORD)s->line;
  p->column = (DWORD)s->column;
  p->syntKind = (DWORD)kind;
  return pushStatement(&p->h);
}

VeskCtree* veskOffset(VeskCtree* operand, LONG displacement) {
  // No node is made for a zero displacement. term is set by hand because veskNewCtree, which would
  // otherwise do it, is not called.
  if (displacement == 0) {
    veskBuild.term = operand;
    return operand;
  }
  VeskCtOffset* o = (VeskCtOffset*)veskNewCtree(VeskCtOffsetKind, CT_BYTES(VeskCtOffset));
  if (!o) return NULL;
  o->h.link = (DWORD)(ULONG_PTR)operand;
  o->displacement = displacement;
  return &o->h;
}

// The result is the data node itself for offset 0 and an offset node around it otherwise, so
// callers must not assume its kind.
VeskCtree* veskDataOperand(int module, int ordinal, LONG offset) {
  VeskCtData* d = (VeskCtData*)veskNewCtree(VeskCtDataKind, CT_BYTES(VeskCtData));
  if (!d) return NULL;
  d->h.link = (DWORD)module;
  d->ordinal = ordinal;
  return veskOffset(&d->h, offset);
}

VeskCtree* veskDeref(VeskCtree* operand) {
  VeskCtree* d = veskNewCtree(VeskCtDerefKind, CT_BYTES(VeskCtDeref));
  if (!d) return NULL;
  d->link = (DWORD)(ULONG_PTR)operand;
  return d;
}

VeskCtree* veskIndex(VeskCtree* array, VeskCtree* index, int size, int check) {
  VeskCtIndex* x = (VeskCtIndex*)veskNewCtree(VeskCtIndexKind, CT_BYTES(VeskCtIndex));
  if (!x) return NULL;
  x->h.link = (DWORD)(ULONG_PTR)array;
  x->index = index;
  x->size = (BYTE)size;
  x->check = (BYTE)check;
  // Stored even if check is 0, which is why sameNode compares the labels only when a check is
  // made.
  x->label = veskBuild.failLabel;
  // The weight is one more than the heavier operand's, up to 4: operands of 1 and 2 give 3, and 4
  // stays 4. A missing operand counts as 0.
  int w = array ? array->attr : 0;
  if (index && index->attr > w) w = index->attr;
  x->h.attr = (WORD)(w + 1 > 4 ? 4 : w + 1);
  return &x->h;
}

// Turns the list round in place by redirecting the links, so no node is copied and the old head
// becomes the tail. The caller must keep the returned head. An empty list gives null.
VeskCtree* veskReverseStatements(VeskCtree* s) {
  VeskCtree* done = NULL;
  while (s) {
    VeskCtree* next = (VeskCtree*)(ULONG_PTR)s->link;
    s->link = (DWORD)(ULONG_PTR)done;
    done = s;
    s = next;
  }
  return done;
}

// ---- structural equality --------------------------------------------------------------------

namespace {

#define PTR(x) ((const VeskCtree*)(ULONG_PTR)(x))

// A big-integer record: limb count, signed size, pointer to the limbs.
int sameBig(const DWORD* a, const DWORD* b) {
  if (a == b) return 1;
  if (!a || !b) return 0;
  LONG sa = (LONG)a[1], sb = (LONG)b[1];
  // The sign of the size is the sign of the number, so this one test covers both sign and length:
  // 2 and -2 are two limbs each but differ here.
  if (sa != sb) return 0;
  DWORD n = (DWORD)(sa < 0 ? -sa : sa);
  const DWORD* la = (const DWORD*)(ULONG_PTR)a[2];
  const DWORD* lb = (const DWORD*)(ULONG_PTR)b[2];
  return n == 0 || memcmp(la, lb, n * 4) == 0;
}

// The binary kinds compared by weight and both operands: the L comparisons, the I comparisons
// and arithmetic, the R comparisons and arithmetic.
bool sameAsBinary(int k) {
  return veskCtIsBigCompare(k) || veskCtIsIntCompare(k) || veskCtIn(k, VeskCtIntAdd, VeskCtIntMod) ||
         veskCtIsRealCompare(k) || veskCtIn(k, VeskCtRealAdd, VeskCtRealDiv);
}

// Operand pairs still to compare.
typedef std::vector<std::pair<const VeskCtree*, const VeskCtree*>> Pairs;

// Whether two nodes are alike but for their operands: -1 when they differ, 0 when nothing more is
// to compare (leaves, or the same node), 1 when their links (the first operands, or the next
// statements) are compared next.  Their other operands are pushed on later.
int sameNode(const VeskCtree* a, const VeskCtree* b, Pairs& later) {
  // Also true for two null links, which is how two lists that end together compare as equal. If
  // just one of them ends, the next line reports a difference.
  if (a == b) return 0;
  if (!a || !b || a->kind != b->kind) return -1;
  int k = a->kind;
  switch (k) {
    case VeskCtOffsetKind:
      if (((const VeskCtOffset*)a)->displacement != ((const VeskCtOffset*)b)->displacement || a->attr != b->attr)
        return -1;
      break;
    case VeskCtDerefKind:
    case VeskCtBigUnary:
    case VeskCtIntNeg:
    case VeskCtIntLoad:
    case VeskCtRealNeg:
    case VeskCtIntToReal:
    case VeskCtBigToReal:
    case VeskCtRealLoad:
      if (a->attr != b->attr) return -1;
      break;
    case VeskCtIndexKind: {
      const VeskCtIndex* x = (const VeskCtIndex*)a;
      const VeskCtIndex* y = (const VeskCtIndex*)b;
      // The array operand is the link and is followed by the caller; the index waits in later.
      if (x->size != y->size || a->attr != b->attr || x->check != y->check) return -1;
      if (x->check && x->label != y->label) return -1;
      later.emplace_back(x->index, y->index);
      break;
    }
    case VeskCtSlotKind:
      // link holds a number here and in the leaf cases below, not an operand, so it is compared
      // and must not be followed.
      return a->link == b->link && ((const VeskCtSlot*)a)->scope == ((const VeskCtSlot*)b)->scope ? 0 : -1;
    case VeskCtDataKind:
      return a->link == b->link && ((const VeskCtData*)a)->ordinal == ((const VeskCtData*)b)->ordinal ? 0 : -1;
    case VeskCtStackKind:
    case VeskCtIntConst:
      return a->link == b->link ? 0 : -1;
    case VeskCtBigKind:
      return sameBig((const DWORD*)(ULONG_PTR)a->link, (const DWORD*)(ULONG_PTR)b->link) ? 0 : -1;
    case VeskCtRealConst: {
      double x = ((const VeskCtReal*)a)->value, y = ((const VeskCtReal*)b)->value;
      // Compared bit by bit: 0.0 and -0.0 differ although == would call them equal, and two NaNs
      // with the same bits match.
      return memcmp(&x, &y, sizeof x) == 0 ? 0 : -1;
    }
    case VeskCtString: {
      const char* x = (const char*)(ULONG_PTR)a->link;
      const char* y = (const char*)(ULONG_PTR)b->link;
      return x == y || (x && y && strcmp(x, y) == 0) ? 0 : -1;
    }
    case VeskCtIntRange: {
      const VeskCtRange* x = (const VeskCtRange*)a;
      const VeskCtRange* y = (const VeskCtRange*)b;
      // The label belongs to the comparison because two range tests that fail to different places
      // do not act alike.
      if (a->attr != b->attr || x->high != y->high || x->low != y->low || x->label != y->label) return -1;
      break;
    }
    case VeskCtStmtAssign: {
      const VeskCtAssign* x = (const VeskCtAssign*)a;
      const VeskCtAssign* y = (const VeskCtAssign*)b;
      // Both operands wait in later because the link of a statement leads to the next statement.
      // Comparing two first statements thus compares the whole lists.
      later.emplace_back(x->destination, y->destination);
      later.emplace_back(x->source, y->source);
      break;
    }
    case VeskCtStmtCall: {
      const VeskCtCall* x = (const VeskCtCall*)a;
      const VeskCtCall* y = (const VeskCtCall*)b;
      // The form and the stack adjustment change the code as much as the target does.
      if (x->module != y->module || x->ordinal != y->ordinal || a->attr != b->attr || x->form != y->form ||
          x->adjust != y->adjust)
        return -1;
      // attr is known to be equal at this point, so the loop stays within the arguments of both
      // calls.
      for (int i = 0; i < a->attr; i++) later.emplace_back(x->args[i], y->args[i]);
      break;
    }
    case VeskCtStmtTable: {
      const VeskCtTable* x = (const VeskCtTable*)a;
      const VeskCtTable* y = (const VeskCtTable*)b;
      if (a->attr != b->attr) return -1;
      later.emplace_back(x->selector, y->selector);
      for (int i = 0; i < a->attr; i++) later.emplace_back(x->arms[i], y->arms[i]);
      break;
    }
    case VeskCtStmtBranch: {
      const VeskCtBranch* x = (const VeskCtBranch*)a;
      const VeskCtBranch* y = (const VeskCtBranch*)b;
      if (x->sense != y->sense) return -1;
      later.emplace_back(x->condition, y->condition);
      break;
    }
    case VeskCtStmtReturn: {
      const VeskCtReturn* x = (const VeskCtReturn*)a;
      const VeskCtReturn* y = (const VeskCtReturn*)b;
      if (x->label != y->label) return -1;
      later.emplace_back(x->heapMark, y->heapMark);
      break;
    }
    case VeskCtStmtJump:
    case VeskCtStmtLabel:
    case VeskCtStmtJumpBack:
    case VeskCtStmtPosition:
      break;
    case VeskCtStmtScope: {
      const VeskCtScope* x = (const VeskCtScope*)a;
      const VeskCtScope* y = (const VeskCtScope*)b;
      if (x->blockBytes != y->blockBytes || a->attr != b->attr || x->adjustment != y->adjustment) return -1;
      later.emplace_back(x->list, y->list);
      break;
    }
    default:
      // Kinds without a case count as different even if their contents agree. The cost of that is
      // a missed chance to share, while a wrong match would merge unlike code.
      if (sameAsBinary(k)) {
        if (a->attr != b->attr) return -1;
        later.emplace_back(((const VeskCtBinary*)a)->right, ((const VeskCtBinary*)b)->right);
        break;
      }
      return -1;  // among them 203, 209, 211, 213, 214, the mixed R kinds and the L32 kinds
  }
  return 1;
}

// Trees and statement lists of any length are compared in a loop: the links are followed, the
// other operands wait on a list.
int sameTree(const VeskCtree* a, const VeskCtree* b) {
  // The pending pairs live on the heap and not in recursive calls, so a long statement list or a
  // deep tree does not use up the stack.
  Pairs later;
  for (;;) {
    int next = sameNode(a, b, later);
    if (next < 0) return 0;
    // sameNode gives 1 only for two non-null nodes of the same kind, so both links can be read
    // here.
    if (next > 0) {
      a = PTR(a->link);
      b = PTR(b->link);
      continue;
    }
    // Nothing waits and no difference was found, so the trees are equal. The order in which
    // waiting pairs are taken does not matter, since one difference decides the result.
    if (later.empty()) return 1;
    a = later.back().first;
    b = later.back().second;
    later.pop_back();
  }
}

}  // namespace

// Returns 1 for equal trees or lists and 0 otherwise; two null pointers count as equal.
int __cdecl VeskSameCtree(const VeskCtree* a, const VeskCtree* b) { return sameTree(a, b); }
