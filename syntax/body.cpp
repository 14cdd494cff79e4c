// Routine bodies: the routine parser, formulas, collectors, expressions and terms, the variable
// name table with its occurrence lists, and the scoping pass that gives every occurrence its
// scope and marks variables that may stay without a value on some branch.
#include "syntint.h"

#include <stdio.h>
#include <string.h>

#include <unordered_map>
#include <vector>

SyntNameEntry syntNameTable[SYNT_MAX_NAMES];

namespace {

// Where each name entry was added (its variable in a declaration list).
LONG gNameLine[SYNT_MAX_NAMES];
LONG gNameColumn[SYNT_MAX_NAMES];

// A hash index over the name table, so that a lookup does not compare the text with every entry.
// Entries 0 .. gIndexed-1 are chained in buckets by the hash of their name, newest first: the
// head of a bucket is always its highest index, so popping the table's top entries (a scope
// closed, a new parse) unchains them from the bucket heads.  The table's count is only ever
// lowered from outside, so the index catches up lazily before each use.
constexpr int kNameBuckets = 1024;  // a power of two, twice the table's entries
int gBucketHead[kNameBuckets];      // index + 1 of the bucket's newest entry, 0 for none
int gNameNext[SYNT_MAX_NAMES];      // index + 1 of the next older entry of the same bucket
DWORD gNameHash[SYNT_MAX_NAMES];
int gIndexed;

DWORD nameHash(const char* text) {
  DWORD h = 2166136261u;  // FNV-1a
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) h = (h ^ *p) * 16777619u;
  return h;
}

// Brings the index to the table's current entries.
void indexSync() {
  while (gIndexed > sy.nameCount) {
    int i = --gIndexed;
    gBucketHead[gNameHash[i] & (kNameBuckets - 1)] = gNameNext[i];
  }
  while (gIndexed < sy.nameCount) {
    int i = gIndexed++;
    DWORD h = nameHash(sy.names[i].name);
    int* head = &gBucketHead[h & (kNameBuckets - 1)];
    gNameHash[i] = h;
    gNameNext[i] = *head;
    *head = i + 1;
  }
}

// The oldest entry at or above from whose name is text, or -1.
int nameFindFrom(const char* text, int from) {
  indexSync();
  DWORD h = nameHash(text);
  int found = -1;
  for (int k = gBucketHead[h & (kNameBuckets - 1)]; k > from; k = gNameNext[k - 1]) {
    int i = k - 1;
    if (gNameHash[i] == h && strcmp(sy.names[i].name, text) == 0) found = i;
  }
  return found;
}

inline LONG tok() { return sy.token; }
inline void next() { syntNextToken(); }

// A three-field disjunction (the third field is the chain top; 0 in labels and types).
SyntNode* newOr(SyntNode* left, SyntNode* right) {
  SyntNode* n = syntNewNode(SYNT_OR, 12);
  syntAttach(n, 0, left);
  syntAttach(n, 1, right);
  return n;
}

inline bool isBranch(const SyntNode* n) { return n->kind == SYNT_IF || n->kind == SYNT_NOT || n->kind == SYNT_OR; }

// ---- terms ------------------------------------------------------------------------------------

// A big-integer node from the current token 83, whose value it takes and frees.
SyntNode* newBigNode() {
  static DWORD limbs[4200];
  BasBignum value = syntTakeBig();
  int count = 0;
  BasBignum rest = NULL, part = NULL;
  if (value && BasBignumAddH(&rest, value, 0)) {
    for (;;) {
      LONG small = 0;
      if (BasBignumToInt(rest, &small) && small == 0) break;
      DWORD limb = 0;
      for (int half = 0; half < 2; half++) {
        LONG piece = 0;
        BasBignumModH(&part, rest, 0x10000);
        BasBignumToInt(part, &piece);
        limb |= static_cast<DWORD>(piece) << (16 * half);
        BasBignumDivH(&rest, rest, 0x10000);
      }
      if (count < static_cast<int>(sizeof limbs / sizeof limbs[0])) limbs[count++] = limb;
    }
  }
  BasBignumFree(rest);
  BasBignumFree(part);
  BasBignumFree(value);
  SyntNode* n = syntNewNode(SYNT_BIGINT, 12 + 4 * static_cast<DWORD>(count));
  SyntBigNode* b = reinterpret_cast<SyntBigNode*>(n);
  b->limbCount = count;
  b->signedSize = count;
  b->limbs = b->limb;
  memcpy(b->limb, limbs, 4 * static_cast<size_t>(count));
  return n;
}

SyntNode* parsePostfix(SyntNode* base) {
  for (;;) {
    if (tok() == SYNT_LPAREN) {
      next();
      for (;;) {
        SyntNode* n = syntNewNode(SYNT_INDEX, 8);
        syntAttach(n, 0, base);
        syntAttach(n, 1, syntParseExpr());
        base = n;
        if (tok() != SYNT_COMMA) break;
        next();
      }
      if (tok() == SYNT_RPAREN)
        next();
      else
        syntError(302, "\")\" expected");
    } else if (tok() == SYNT_DOT) {
      SyntNode* n = syntNewNode(SYNT_DOT, 8);
      next();
      if (tok() != SYNT_VARIABLE) syntError(303, "illegal field name");
      syntAttach(n, 0, base);
      syntAttach(n, 1, syntNewText(SYNT_NAME));
      next();
      base = n;
    } else {
      return base;
    }
  }
}

SyntNode* parseList() {
  SyntNode* list = syntNewNode(SYNT_LISTVAL, 4);
  next();
  SyntNode* first = nullptr;
  SyntNode* last = nullptr;
  if (tok() != SYNT_RBRACKET) {
    for (;;) {
      SyntNode* cell = syntNewNode(SYNT_COMMA, 8);
      syntAttach(cell, 0, syntParseExpr());
      if (last)
        syntAttach(last, 1, cell);
      else
        first = cell;
      last = cell;
      if (tok() != SYNT_COMMA) break;
      next();
    }
  }
  if (tok() != SYNT_RBRACKET) {
    syntError(300, "right bracket \"]\" or comma \",\" expected");
    return nullptr;
  }
  SyntNode* end = syntNewNode(SYNT_TRUE, 0);
  next();
  if (last)
    syntAttach(last, 1, end);
  else
    first = end;
  syntAttach(list, 0, first);
  return list;
}

SyntNode* parseAddressOf() {
  SyntNode* n = syntNewNode(SYNT_ADDRESSOF, 4);
  next();
  if (tok() != SYNT_LPAREN) {
    syntError(320, "\"(\" expected");
    return nullptr;
  }
  next();
  if (tok() != SYNT_NAME) {
    syntError(317, "identifier expected");
    return nullptr;
  }
  syntAttach(n, 0, syntNewText(SYNT_NAME));
  next();
  if (tok() != SYNT_RPAREN) {
    syntError(302, "\")\" expected");
    return nullptr;
  }
  next();
  return n;
}

SyntNode* parsePrimary() {
  SyntNode* n;
  switch (tok()) {
    case SYNT_VARIABLE:
      return parsePostfix(syntVariable());
    case SYNT_NAME: {
      SyntNode* name = syntNewText(SYNT_NAME);
      next();
      if (tok() != SYNT_LPAREN) return parsePostfix(name);
      n = syntNewNode(SYNT_APPLY, 8);
      n->line = name->line;
      n->column = name->column;
      syntAttach(n, 0, name);
      SyntNode* args = syntNewNode(SYNT_NOARGS, 0);
      next();
      if (tok() == SYNT_RPAREN) {
        next();
      } else {
        args = syntParseFormula();
        if (tok() == SYNT_RPAREN)
          next();
        else
          syntError(302, "\")\" expected");
      }
      syntAttach(n, 1, args);
      return parsePostfix(n);
    }
    case SYNT_ADDRESSOF:
      return parseAddressOf();
    case SYNT_LBRACKET:
      return parseList();
    case SYNT_LPAREN:
      next();
      n = syntParseFormula();
      if (tok() == SYNT_RPAREN)
        next();
      else
        syntError(302, "\")\" expected");
      return n;
    case SYNT_ANON:
    case SYNT_PREDCONST:
    case SYNT_FILECONST:
    case SYNT_LINECONST:
      n = syntNewNode(tok(), 0);
      next();
      return n;
    case SYNT_STRING:
      n = syntNewText(SYNT_STRING);
      next();
      return n;
    case SYNT_INTEGER:
      n = syntNewNode(SYNT_INTEGER, 4);
      reinterpret_cast<SyntIntNode*>(n)->value = sy.value.integer;
      next();
      return n;
    case SYNT_REAL:
      n = syntNewNode(SYNT_REAL, 8);
      memcpy(reinterpret_cast<BYTE*>(n) + sizeof(SyntNode), &sy.value.real, sizeof(double));
      next();
      return n;
    case SYNT_BIGINT:
      n = newBigNode();
      next();
      return n;
    case SYNT_EOD:
      syntError(SYNT_F301, "unexpected end of file");
      return nullptr;
    default:
      syntError(SYNT_F301, "unexpected symbol");
      return nullptr;
  }
}

SyntNode* parseFactor() {
  SyntNode* term = parsePrimary();
  while (tok() == SYNT_COLON) {
    SyntNode* n = syntNewNode(SYNT_COLON, 8);
    next();
    syntAttach(n, 0, term);
    syntAttach(n, 1, syntParseType());
    term = n;
  }
  return term;
}

SyntNode* parseTerm() {
  SyntNode* left = parseFactor();
  while (tok() == SYNT_STAR || tok() == SYNT_SLASH || tok() == SYNT_MOD) {
    SyntNode* n = syntNewNode(tok(), 8);
    next();
    syntAttach(n, 0, left);
    syntAttach(n, 1, parseFactor());
    left = n;
  }
  return left;
}

// ---- formulas ---------------------------------------------------------------------------------

SyntNode* parseAtom();
SyntNode* parseConj();

SyntNode* parseCollector() {
  int kind = tok();
  LONG keyLine = sy.line, keyColumn = sy.column;
  int from = sy.nameCount;
  next();
  int n = syntDeclareVariables(from);
  int destEntry = -1;
  int resolved = -1;
  SyntVarNode* resolvedHead = nullptr;
  if (kind == SYNT_ALL) {
    if (tok() == SYNT_IN)
      next();
    else
      syntError(327, "\"in\" expected");
    if (tok() == SYNT_VARIABLE) {
      // The name the body's occurrences of the destination would resolve to, and its newest
      // occurrence before the body.
      destEntry = sy.nameCount;
      LPSTR name = static_cast<LPSTR>(syntArenaAlloc(static_cast<DWORD>(sy.tokenLength) + 1));
      memcpy(name, sy.tokenBuffer, static_cast<size_t>(sy.tokenLength) + 1);
      int count = syntDeclareVariables(destEntry);
      if (count != 1) syntError(SYNT_F301, "\"in\" destination: single variable expected");
      resolved = syntNameFind(name);
      resolvedHead = sy.names[resolved].occurrences;
    } else {
      syntError(SYNT_F301, "\"in\" destination: single variable expected");
    }
  }
  SyntNode* body = syntParseFormula();
  if (tok() != SYNT_END) syntError(326, "\"end\" expected");
  next();
  LONG afterLine = sy.line, afterColumn = sy.column;
  LONG saveLine = sy.line, saveColumn = sy.column;
  syntSetPos(keyLine, keyColumn);
  SyntNode* node = syntNewNode(kind, 24 + 4 * static_cast<DWORD>(n));
  syntSetPos(saveLine, saveColumn);
  SyntCollectorNode* c = reinterpret_cast<SyntCollectorNode*>(node);
  c->flags = 1;
  syntAttach(node, 4, body);
  c->count = n;
  for (int i = 0; i < n; i++) {
    SyntVarNode* o = sy.names[from + i].occurrences;
    if (!o) {
      syntNamePosition(from + i, &sy.line, &sy.column);
      syntError(330, "assignment missing");
      syntSetPos(saveLine, saveColumn);
    }
    while (o && o->prev) o = o->prev;
    c->vars[i] = o ? &o->h : nullptr;
  }
  if (kind == SYNT_ALL && resolved >= 0 && sy.names[resolved].occurrences != resolvedHead) {
    syntSetPos(keyLine, keyColumn);
    syntFatal(328, "the destination of \"all\" occurs in its own body");
  }
  syntCollectedUse(node, from, n);
  syntCloseScope(from);
  // The destination occurrences belong to the enclosing scope: scan the list again.
  syntSetPosition(keyLine, keyColumn);
  next();
  if (kind == SYNT_ALL) {
    while (tok() == SYNT_VARIABLE) {
      next();
      if (tok() != SYNT_COMMA) break;
      next();
    }
    if (tok() == SYNT_IN) next();
    if (tok() == SYNT_VARIABLE) syntAttach(node, 1, syntVariable());
  } else {
    SyntNode* last = nullptr;
    for (int i = 0; i < n && tok() == SYNT_VARIABLE; i++) {
      SyntNode* o = syntVariable();
      if (tok() == SYNT_COMMA) next();
      if (i + 1 < n) {
        SyntNode* cell = syntNewNode(SYNT_COMMA, 8);
        cell->line = o->line;
        cell->column = o->column;
        syntAttach(cell, 0, o);
        if (last)
          syntAttach(last, 1, cell);
        else
          syntAttach(node, 1, cell);
        last = cell;
      } else if (last) {
        syntAttach(last, 1, o);
      } else {
        syntAttach(node, 1, o);
      }
    }
  }
  syntSetPosition(afterLine, afterColumn);
  return node;
}

// The condition of a `case` arm: expression lists joined by `|`, a left-nested chain.
SyntNode* parseLabel() {
  SyntNode* left = syntParseExprList();
  while (tok() == SYNT_OR) {
    SyntNode* n = syntNewNode(SYNT_OR, 12);
    next();
    syntAttach(n, 0, left);
    syntAttach(n, 1, syntParseExprList());
    left = n;
  }
  return left;
}

// Arms of `if` (isCase false) and `case`; the current token starts the first condition.  Returns
// the first arm.
SyntNode* parseArms(bool isCase, LONG firstLine, LONG firstColumn) {
  int thenToken = isCase ? SYNT_IMPLIES : SYNT_THEN;
  int separator = isCase ? SYNT_SEMICOLON : SYNT_ELSIF;
  SyntNode* first = nullptr;
  SyntNode* last = nullptr;
  bool elsePart = false;
  for (;;) {
    SyntNode* arm = syntNewNode(SYNT_IF, 12);
    if (!first) {
      arm->line = firstLine;
      arm->column = firstColumn;
    }
    SyntNode* guard = syntNewNode(SYNT_AND, 8);
    guard->line = arm->line;
    guard->column = arm->column;
    syntAttach(arm, 0, guard);
    if (!first) first = arm;
    SyntNodeSetField(arm, 2, first);
    if (last) syntAttach(last, 1, arm);
    last = arm;
    syntAttach(guard, 0, isCase ? parseLabel() : syntParseFormula());
    if (tok() == thenToken)
      next();
    else
      syntError(325, "\"then\" expected");
    syntAttach(guard, 1, syntParseFormula());
    if (tok() == separator) {
      next();
      if (!isCase) continue;
      if (tok() == SYNT_ELSE) {
        elsePart = true;
        break;
      }
      if (tok() == SYNT_END) break;
      continue;
    }
    elsePart = tok() == SYNT_ELSE;
    break;
  }
  if (!elsePart) {
    syntAttach(last, 1, syntNewNode(isCase ? SYNT_FALSE : SYNT_TRUE, 0));
  } else if (!isCase) {
    next();
    SyntNode* rest = syntParseFormula();
    syntAttach(last, 1, rest);
    // An `if` chain as the else formula joins the outer chain.
    if (rest && rest->kind == SYNT_IF) {
      SyntNode* inner = rest;
      for (SyntNode* a = rest; a && a->kind == SYNT_IF && SyntNodeField(a, 2) == inner; a = SyntNodeField(a, 1))
        SyntNodeSetField(a, 2, first);
    }
  } else {
    SyntNode* arm = syntNewNode(SYNT_IF, 12);
    SyntNode* guard = syntNewNode(SYNT_AND, 8);
    syntAttach(guard, 0, syntNewNode(SYNT_ELSE, 0));
    next();
    syntAttach(guard, 1, syntParseFormula());
    syntAttach(arm, 0, guard);
    syntAttach(arm, 1, syntNewNode(SYNT_FALSE, 0));
    SyntNodeSetField(arm, 2, first);
    syntAttach(last, 1, arm);
  }
  if (tok() == SYNT_END)
    next();
  else
    syntError(326, "\"end\" expected");
  return first;
}

SyntNode* parseNestedAtom();

// Conditions, negations and collectors hold formulas: each is one level of nesting.
SyntNode* parseAtom() {
  if (!syntOpensNesting(tok())) return parseNestedAtom();
  syntNestIn();
  SyntNode* n = parseNestedAtom();
  syntNestOut();
  return n;
}

SyntNode* parseNestedAtom() {
  SyntNode* n;
  switch (tok()) {
    case SYNT_TRUE:
    case SYNT_FALSE:
      n = syntNewNode(tok(), 0);
      next();
      return n;
    case SYNT_NOT: {
      n = syntNewNode(SYNT_NOT, 12);
      next();
      syntAttach(n, 0, parseAtom());
      syntAttach(n, 1, syntNewNode(SYNT_FALSE, 0));
      SyntNodeSetField(n, 2, n);
      return n;
    }
    case SYNT_IF: {
      LONG line = sy.line, column = sy.column;
      next();
      return parseArms(false, line, column);
    }
    case SYNT_CASE: {
      n = syntNewNode(SYNT_CASE, 8);
      next();
      syntAttach(n, 0, syntParseExprList());
      if (tok() != SYNT_OF) syntFatal(324, "\"of\" expected");
      next();
      syntAttach(n, 1, parseArms(true, sy.line, sy.column));
      return n;
    }
    case SYNT_ALL:
    case SYNT_ONE:
    case SYNT_MIN:
    case SYNT_MAX:
      return parseCollector();
    default:
      break;
  }
  SyntNode* left = syntParseExprList();
  if (syntIsRelation(tok())) {
    n = syntNewNode(tok(), 8);
    next();
    syntAttach(n, 0, left);
    syntAttach(n, 1, syntParseExprList());
    return n;
  }
  if (syntIsMode(tok())) {
    n = syntNewNode(tok(), 8);
    next();
    syntAttach(n, 0, left);
    syntAttach(n, 1, syntParseType());
    return n;
  }
  return left;
}

SyntNode* parseConj() {
  SyntNode* left = parseAtom();
  while (tok() == SYNT_AND) {
    SyntNode* n = syntNewNode(SYNT_AND, 8);
    next();
    syntAttach(n, 0, left);
    syntAttach(n, 1, parseAtom());
    left = n;
  }
  return left;
}

// ---- the scoping pass -------------------------------------------------------------------------

// No mark: every node outside the pass, and every node again when the pass is done.
constexpr BYTE kUnmarked = 0;

// The mark of a node while the pass works on it (SYNT_MARK_PLAIN, SYNT_MARK_BRANCH or kUnmarked).
inline BYTE& mark(SyntNode* n) { return n->pad[0]; }

// The nearest marked ancestor of an occurrence.  Occurrences in one chain (a sum, a conjunction)
// share their way up: every unmarked node walked is noted with the ancestor found, so that no
// node is walked twice while the marks stay (known is emptied whenever they change).
SyntNode* nearestMarked(SyntNode* o, std::unordered_map<SyntNode*, SyntNode*>& known) {
  static std::vector<SyntNode*> way;
  way.clear();
  SyntNode* a = o->parent;
  while (a && mark(a) == kUnmarked) {
    auto k = known.find(a);
    if (k != known.end()) {
      a = k->second;
      break;
    }
    way.push_back(a);
    a = a->parent;
  }
  for (SyntNode* n : way) known.emplace(n, a);
  return a;
}

bool inside(const SyntNode* n, const SyntNode* x) {
  for (; n; n = n->parent) {
    if (n == x) return true;
  }
  return false;
}

bool canSucceed(SyntNode* n) {
  while (n) {
    switch (n->kind) {
      case SYNT_FALSE:
        return false;
      case SYNT_AND:
        if (!canSucceed(SyntNodeField(n, 1))) return false;
        n = SyntNodeField(n, 0);
        continue;
      case SYNT_IF:
      case SYNT_NOT:
      case SYNT_OR:
        if (canSucceed(SyntNodeField(n, 0))) return true;
        n = SyntNodeField(n, 1);
        continue;
      default:
        return true;
    }
  }
  return true;
}

// The may-stay-unassigned test of occurrence group[at] below node m.  The climb takes in m
// itself: when m is the other branch of an outer test and is itself a branching node (a joined
// disjunction or `elsif` chain), its own alternatives are part of it.  (At the outer level m is
// a plain node or the occurrence, so taking it in changes nothing there.)
bool mayStayUnassigned(SyntVarNode** group, int size, int at, SyntNode* m) {
  SyntVarNode* o = group[at];
  o->flagB |= SYNT_VAR_TESTED;
  SyntNode* child = &o->h;
  for (SyntNode* a = child->parent; a && child != m; child = a, a = a->parent) {
    if (!isBranch(a)) {
      if (a == m) break;
      continue;
    }
    SyntNode* x = SyntNodeField(a, 0) == child ? SyntNodeField(a, 1) : SyntNodeField(a, 0);
    int found = -1;
    for (int j = at; j < size; j++) {
      if (x && inside(&group[j]->h, x)) {
        found = j;
        break;
      }
      if (!inside(&group[j]->h, a)) break;
    }
    bool result = found >= 0 ? mayStayUnassigned(group, size, found, x) : canSucceed(x);
    if (result) return true;
  }
  return false;
}

// Fields of the nodes the pass reads.
constexpr int kChainTopField = 2;     // 7, 30 and 31 nodes: the first arm, the negation itself,
                                      // the first node of the disjunction chain
constexpr int kModeSubjectField = 0;  // 50 to 53 nodes: the variable or left side
// Index into a group of the occurrence that must give the variable its value: the first
// occurrence, or the second when the first is an output (`:>`) or i/o (`:.`) parameter, which
// receives no value itself.
constexpr int kFirstOccurrence = 0;
constexpr int kAfterOutputParameter = 1;
constexpr int kNoAssigningOccurrence = -1;  // an output parameter that never occurs again

// The scoping pass for one name: splits the entry's occurrence list (newest first) into groups,
// each the occurrences that meet below a plain (non-branching) node.  Every occurrence of a group
// gets the group's scope: the node that delimits the variable's life (the chain top of the
// nearest enclosing branching node, or the root); the group is relinked oldest first through
// prev.  The group's first occurrence gets SYNT_VAR_UNASSIGNED when the variable may stay without
// a value on some path (tested occurrences get SYNT_VAR_TESTED).  The ancestors of the newest
// occurrence are marked (SYNT_MARK_*) while its group is formed, and unmarked after.  Empties
// the entry's list.
void closeEntry(SyntNameEntry* entry) {
  SyntVarNode* list = entry->occurrences;
  std::unordered_map<SyntNode*, SyntNode*> known;
  while (list) {
    known.clear();
    SyntVarNode* h = list;
    for (SyntNode* a = h->h.parent; a; a = a->parent) mark(a) = isBranch(a) ? SYNT_MARK_BRANCH : SYNT_MARK_PLAIN;
    // m: the meeting node of h with the oldest occurrence g that meets it below a plain node.
    SyntNode* m = &h->h;
    SyntVarNode* g = h;
    int size = 0;
    for (SyntVarNode* o = list; o; o = o->prev) {
      SyntNode* a = nearestMarked(&o->h, known);
      if (a && mark(a) == SYNT_MARK_PLAIN) {
        m = a;
        g = o;
      }
    }
    for (SyntVarNode* o = list; o; o = o->prev) {
      size++;
      if (o == g) break;
    }
    // The scope.
    SyntNode* s = m;
    for (;;) {
      if (mark(s) != SYNT_MARK_PLAIN) {
        s = SyntNodeField(s, kChainTopField);
        break;
      }
      if (!s->parent) break;
      s = s->parent;
    }
    // The group in source order, linked oldest first.
    SyntVarNode** group = static_cast<SyntVarNode**>(syntArenaAlloc(sizeof(SyntVarNode*) * static_cast<DWORD>(size)));
    SyntVarNode* o = list;
    for (int i = size - 1; i >= 0; i--) {
      group[i] = o;
      o = o->prev;
    }
    list = o;
    // The collector's own use (the newest, after the body) has placed the group at the
    // collector's level; it is no occurrence of the tree and leaves the group.
    if (size > 1 && (group[size - 1]->flagB & SYNT_VAR_COLLECTED)) size--;
    for (int i = 0; i < size; i++) {
      group[i]->prev = i + 1 < size ? group[i + 1] : nullptr;
      group[i]->scope = s;
    }
    SyntVarNode* f = group[kFirstOccurrence];
    int b = kFirstOccurrence;
    SyntNode* parent = f->h.parent;
    if (parent && (parent->kind == SYNT_MODE_OUT || parent->kind == SYNT_MODE_IO) &&
        SyntNodeField(parent, kModeSubjectField) == &f->h)
      b = size > 1 ? kAfterOutputParameter : kNoAssigningOccurrence;
    if (b == kNoAssigningOccurrence || mayStayUnassigned(group, size, b, m)) f->flagB |= SYNT_VAR_UNASSIGNED;
    for (SyntNode* a = h->h.parent; a; a = a->parent) mark(a) = kUnmarked;
  }
  entry->occurrences = nullptr;
}

}  // namespace

// ---- the name table ---------------------------------------------------------------------------

int syntNameFind(const char* text) { return nameFindFrom(text, 0); }

int syntNameAdd(const char* text) {
  if (sy.nameCount >= SYNT_MAX_NAMES) {
    char message[96];
    snprintf(message, sizeof message, "internal variables name table exhausted. (Table entries: %d))", SYNT_MAX_NAMES);
    syntError(SYNT_F309, message);
  }
  size_t length = strlen(text);
  LPSTR copy = static_cast<LPSTR>(syntArenaAlloc(static_cast<DWORD>(length + 1)));
  memcpy(copy, text, length + 1);
  indexSync();
  int i = sy.nameCount++;
  sy.names[i].name = copy;
  sy.names[i].occurrences = nullptr;
  gNameLine[i] = sy.line;
  gNameColumn[i] = sy.column;
  indexSync();
  return i;
}

void syntNamePosition(int index, LONG* line, LONG* column) {
  *line = gNameLine[index];
  *column = gNameColumn[index];
}

SyntNode* syntNewOccurrence(int index) {
  SyntNode* n = syntNewNode(SYNT_VARIABLE, sizeof(SyntVarNode) - sizeof(SyntNode));
  SyntVarNode* v = reinterpret_cast<SyntVarNode*>(n);
  v->prev = sy.names[index].occurrences;
  v->name = sy.names[index].name;
  sy.names[index].occurrences = v;
  return n;
}

SyntNode* syntVariable(void) {
  int i = syntNameFind(sy.tokenBuffer);
  if (i < 0) i = syntNameAdd(sy.tokenBuffer);
  SyntNode* n = syntNewOccurrence(i);
  next();
  return n;
}

int syntDeclareVariables(int from) {
  int n = 0;
  while (tok() == SYNT_VARIABLE) {
    if (from >= 0) {
      if (nameFindFrom(sy.tokenBuffer, from) >= 0) syntError(329, "variable already defined");
      syntNameAdd(sy.tokenBuffer);
    }
    n++;
    next();
    if (tok() != SYNT_COMMA) break;
    next();
  }
  return n;
}

void syntCollectedUse(SyntNode* collector, int from, int n) {
  for (int i = from; i < from + n && i < sy.nameCount; i++) {
    if (!sy.names[i].occurrences) continue;
    SyntVarNode* use = reinterpret_cast<SyntVarNode*>(syntNewOccurrence(i));
    use->h.line = collector->line;
    use->h.column = collector->column;
    use->h.parent = collector;
    use->flagB = SYNT_VAR_COLLECTED;
  }
}

void syntCloseScope(int from) {
  for (int i = from < 0 ? 0 : from; i < sy.nameCount; i++) closeEntry(&sy.names[i]);
  sy.nameCount = from < 0 ? 0 : from;
}

// ---- expressions and formulas -------------------------------------------------------------------

static SyntNode* parseExpr();

// Every parenthesis, bracket and argument list passes here: one level of nesting.
SyntNode* syntParseExpr(void) {
  syntNestIn();
  SyntNode* n = parseExpr();
  syntNestOut();
  return n;
}

static SyntNode* parseExpr() {
  SyntNode* left;
  if (tok() == SYNT_MINUS) {
    LONG line = sy.line, column = sy.column;
    next();
    SyntNode* term = parseTerm();
    if (term && (term->kind == SYNT_INTEGER || term->kind == SYNT_BIGINT || term->kind == SYNT_REAL)) {
      if (term->kind == SYNT_INTEGER) {
        SyntIntNode* i = reinterpret_cast<SyntIntNode*>(term);
        i->value = static_cast<LONG>(0u - static_cast<DWORD>(i->value));
      } else if (term->kind == SYNT_BIGINT) {
        SyntBigNode* b = reinterpret_cast<SyntBigNode*>(term);
        b->signedSize = -b->signedSize;
      } else {
        double d = -SyntNodeReal(term);
        memcpy(reinterpret_cast<BYTE*>(term) + sizeof(SyntNode), &d, sizeof d);
      }
      term->line = line;
      term->column = column;
      left = term;
    } else {
      LONG saveLine = sy.line, saveColumn = sy.column;
      syntSetPos(line, column);
      left = syntNewNode(SYNT_NEGATE, 4);
      syntSetPos(saveLine, saveColumn);
      syntAttach(left, 0, term);
    }
  } else {
    left = parseTerm();
  }
  while (tok() == SYNT_PLUS || tok() == SYNT_MINUS) {
    SyntNode* n = syntNewNode(tok(), 8);
    next();
    syntAttach(n, 0, left);
    syntAttach(n, 1, parseTerm());
    left = n;
  }
  return left;
}

// The right-nested chain of a comma list, built in a loop: a long list is no nesting.
SyntNode* syntParseExprList(void) {
  SyntNode* head = syntParseExpr();
  if (tok() != SYNT_COMMA) return head;
  SyntNode* first = nullptr;
  SyntNode* last = nullptr;
  while (tok() == SYNT_COMMA) {
    SyntNode* cell = syntNewNode(SYNT_COMMA, 8);
    next();
    syntAttach(cell, 0, head);
    if (last) syntAttach(last, 1, cell);
    else first = cell;
    last = cell;
    head = syntParseExpr();
  }
  syntAttach(last, 1, head);
  return first;
}

SyntNode* syntParseFormula(void) {
  SyntNode* first = parseConj();
  if (tok() != SYNT_OR) return first;
  SyntNode* top;
  SyntNode* last;
  if (first && first->kind == SYNT_OR && SyntNodeField(first, 2) == first) {
    // A parenthesised disjunction starts this one: the chain goes on from its last node.
    top = first;
    last = first;
    for (SyntNode* r = SyntNodeField(last, 1); r && r->kind == SYNT_OR && SyntNodeField(r, 2) == top;
         r = SyntNodeField(last, 1))
      last = r;
  } else {
    top = last = newOr(first, nullptr);
    SyntNodeSetField(top, 2, top);
    next();
    syntAttach(last, 1, parseConj());
  }
  while (tok() == SYNT_OR) {
    SyntNode* n = newOr(SyntNodeField(last, 1), nullptr);
    next();
    SyntNodeSetField(n, 2, top);
    syntAttach(n, 1, parseConj());
    syntAttach(last, 1, n);
    last = n;
  }
  return top;
}

// ---- the routine ------------------------------------------------------------------------------

SyntNode* syntParseRoutine(int* external) {
  SyntNode* head = syntParseRoutineHead();
  SyntRoutineNode* r = reinterpret_cast<SyntRoutineNode*>(head);
  r->next = nullptr;
  if (tok() == SYNT_EXTERNAL) {
    r->body = nullptr;
    *external = 1;
    return head;
  }
  syntAttach(head, 4, syntParseFormula());
  syntCloseScope(0);
  *external = 0;
  return head;
}
