// What stands outside routine bodies: the module's declarations, routine heads, type
// definitions and type expressions, typed constants, the `use` list, the DLL and routine names
// of `external` routines, and the query text.
#include "syntint.h"

#include <stdio.h>
#include <string.h>

namespace {

// Recursive-descent parsing over the shared scanner state `sy`: a parser starts with its
// construct's first token current and, when the syntax is right, leaves the first token after it
// current. syntParseDeclarations drives a module, handing each declaration to the definition,
// routine or `use` parser and chaining the resulting nodes through field 0. Routine bodies get
// only a syntax check there, so an ordinary routine leaves with its head filled in and a null
// body. syntParseQuery is a separate entry that does build its formula. Both depend on the name
// table in `sy`, which is emptied before each routine head and each named definition.
inline LONG tok() { return sy.token; }
inline void next() { syntNextToken(); }

// A diagnostic at another position than the current token's; the token's position is kept.
void errorAt(LONG line, LONG column, DWORD code, const char* text) {
  LONG l = sy.line, c = sy.column;
  syntSetPos(line, column);
  syntError(code, text);
  syntSetPos(l, c);
}

// For nodes whose kind or size is known only after further tokens were read: callers save the
// construct's starting line and column first and pass them here.
SyntNode* nodeAt(int kind, DWORD bytes, LONG line, LONG column) {
  SyntNode* n = syntNewNode(kind, bytes);
  n->line = line;
  n->column = column;
  return n;
}

SyntNode* parseFieldList();
SyntNode* parseTypeList();

// Field: var `:` Type, as an 88 node {name as a string node, type}.
SyntNode* parseField() {
  // Without a variable the token is not consumed, so the colon test below looks at that same
  // token, and child 0 is not set here.
  SyntNode* field = syntNewNode(SYNT_INDEX, 8);
  if (tok() == SYNT_VARIABLE) {
    syntAttach(field, 0, syntNewText(SYNT_STRING));
    next();
  } else {
    syntError(303, "illegal field name");
  }
  if (tok() == SYNT_COLON)
    next();
  else
    syntError(310, "\":\" expected");
  syntAttach(field, 1, syntParseType());
  return field;
}

// A right-nested chain of comma cells over fields or types; one element stands alone.
SyntNode* parseFieldList() {
  // Recurses once per element: `x:A, y:B, z:C` becomes cell(x, cell(y, z)), so a reader follows
  // child 1 until it meets something that is not a comma cell.
  SyntNode* head = parseField();
  if (tok() != SYNT_COMMA) return head;
  SyntNode* cell = syntNewNode(SYNT_COMMA, 8);
  next();
  syntAttach(cell, 0, head);
  syntAttach(cell, 1, parseFieldList());
  return cell;
}

SyntNode* parseTypeList() {
  SyntNode* head = syntParseType();
  if (tok() != SYNT_COMMA) return head;
  SyntNode* cell = syntNewNode(SYNT_COMMA, 8);
  next();
  syntAttach(cell, 0, head);
  syntAttach(cell, 1, parseTypeList());
  return cell;
}

// The first element decides: a variable starts a field list.
SyntNode* parseMembers() { return tok() == SYNT_VARIABLE ? parseFieldList() : parseTypeList(); }

SyntNode* parseKey() {
  if (tok() == SYNT_ANON) {
    SyntNode* n = syntNewNode(SYNT_ANON, 0);
    next();
    return n;
  }
  if (tok() != SYNT_VARIABLE) {
    syntError(303, "invalid index");
    return nullptr;
  }
  SyntNode* key = syntNewText(SYNT_STRING);
  next();
  while (tok() == SYNT_DOT) {
    SyntNode* d = syntNewNode(SYNT_DOT, 8);
    next();
    // The parts after a dot must be variable tokens too. If one is missing, the new dot node is
    // dropped and the key built so far is returned.
    if (tok() != SYNT_VARIABLE) {
      syntError(303, "invalid index");
      break;
    }
    syntAttach(d, 0, key);
    syntAttach(d, 1, syntNewText(SYNT_NAME));
    next();
    key = d;
  }
  return key;
}

SyntNode* parseKeyList() {
  SyntNode* head = parseKey();
  if (tok() != SYNT_COMMA) return head;
  SyntNode* cell = syntNewNode(SYNT_COMMA, 8);
  next();
  syntAttach(cell, 0, head);
  syntAttach(cell, 1, parseKeyList());
  return cell;
}

// After a name (or none) at line, column, the current token `[`: an indexed type Name[keys] or a
// range.
SyntNode* parseBracket(SyntNode* name, LONG line, LONG column) {
  next();
  // The first token alone decides between the two forms, so a range cannot begin with a variable.
  if (tok() == SYNT_VARIABLE || tok() == SYNT_ANON) {
    SyntNode* n = nodeAt(SYNT_KEYS, 8, line, column);
    syntAttach(n, 0, name);
    syntAttach(n, 1, parseKeyList());
    if (tok() == SYNT_RBRACKET)
      next();
    else
      syntError(300, "\"]\" expected");
    return n;
  }
  // Three 4-byte children: name, lower bound, upper bound. Either bound may be omitted: `[..9]`
  // sets only child 2 and `[1..]` only child 1.
  SyntNode* n = nodeAt(SYNT_DOTDOT, 12, line, column);
  syntAttach(n, 0, name);
  if (tok() == SYNT_DOTDOT) {
    next();
  } else {
    // Saved because the bound is already consumed when a missing `..` is noticed; the error then
    // points at the start of the bound.
    LONG bl = sy.line, bc = sy.column;
    syntAttach(n, 1, syntParseExpr());
    if (tok() == SYNT_DOTDOT)
      next();
    else
      errorAt(bl, bc, 312, "range expected");
  }
  if (tok() == SYNT_RBRACKET) {
    next();
  } else if (tok() == SYNT_VARIABLE) {
    syntError(344, "a variable not allowed in range type definition");
  } else {
    SyntNode* upper = syntParseExpr();
    if (tok() == SYNT_RBRACKET) {
      next();
      // The upper bound is linked only once the closing bracket is found; on the error path child
      // 2 is not set.
      syntAttach(n, 2, upper);
    } else {
      syntError(300, "right bracket \"]\" expected");
    }
  }
  return n;
}

// ASCII comparison without regard to case.
bool sameText(const char* a, const char* b) {
  for (;; a++, b++) {
    // Only A to Z are folded, by adding 32 ('D' 68 becomes 'd' 100); other bytes must match
    // exactly. Strings of different length differ at the shorter one's terminating zero.
    int x = *a >= 'A' && *a <= 'Z' ? *a + 32 : *a;
    int y = *b >= 'A' && *b <= 'Z' ? *b + 32 : *b;
    if (x != y) return false;
    if (!x) return true;
  }
}

// The file-name part of a path (no folder), and where its extension starts (or its end).
const char* fileNamePart(const char* path) {
  // The result points into the argument. `C:\lib\math.dll` gives `math.dll`, `C:math.dll` gives
  // the same because the colon counts as a separator, and a path ending in a separator gives an
  // empty string.
  const char* p = path;
  for (const char* s = path; *s; s++) {
    if (*s == '\\' || *s == '/' || *s == ':') p = s + 1;
  }
  return p;
}
const char* extensionOf(const char* name) {
  // Takes the last dot, so `a.b.dll` gives `.dll`. With no dot it points at the terminating zero,
  // which lets callers subtract to get the base length and test `*ext` for presence. The folder
  // must be stripped first, or a dot in a folder name would be found.
  const char* dot = strrchr(name, '.');
  return dot ? dot : name + strlen(name);
}

// Writes the current module's file name without folder and extension. The document's parameter,
// when not zero, is a pointer to another document whose file name takes precedence; the document's
// own name is the fallback, then an empty string. Longer names are cut to size - 1 characters, so
// size must be at least 1.
void moduleBaseName(char* out, size_t size) {
  EdiDoc* user = reinterpret_cast<EdiDoc*>(static_cast<ULONG_PTR>(EdiGetParam(sy.document)));
  LPCSTR path = user ? EdiGetFileName(user) : nullptr;
  if (!path) path = EdiGetFileName(sy.document);
  if (!path) path = "";
  const char* name = fileNamePart(path);
  size_t n = static_cast<size_t>(extensionOf(name) - name);
  if (n >= size) n = size - 1;
  memcpy(out, name, n);
  out[n] = 0;
}

void parseRoutineDeclaration(int local, SyntNode** list) {
  // Position and kind are taken before the head parser moves past the keyword. Any token other
  // than proc or subr counts as pred, the same choice syntParseRoutineHead makes.
  LONG line = sy.line, column = sy.column;
  bool isPred = tok() == SYNT_PRED || !(tok() == SYNT_PROC || tok() == SYNT_SUBR);
  SyntNode* head = syntParseRoutineHead();
  SyntRoutineNode* r = reinterpret_cast<SyntRoutineNode*>(head);
  if (local) r->flags |= SYNT_HEAD_LOCAL;
  r->body = nullptr;
  if (tok() == SYNT_EXTERNAL) {
    if (isPred) errorAt(line, column, 315, "external cannot be a \"pred\"");
    r->flags |= SYNT_HEAD_EXTERNAL;
    syntParseExternal(head);
  } else {
    syntCheckBody();
  }
  // Declarations are put in front, so the list runs backwards until syntParseDeclarations reverses
  // it at the end of the document.
  r->next = *list;
  *list = head;
}

}  // namespace

// Parses from the keyword through `iff`, leaving the body or `external` as the current token. The
// first token is consumed whatever it is; the caller that assumes a missing "pred" relies on this
// to move forward.
SyntNode* syntParseRoutineHead(void) {
  int kind = tok() == SYNT_PROC || tok() == SYNT_SUBR ? static_cast<int>(tok()) : static_cast<int>(SYNT_PRED);
  LONG line = sy.line, column = sy.column;
  // Each routine has its own variables, so parameters are entered into an empty table.
  sy.nameCount = 0;
  next();
  SyntNode* name = nullptr;
  if (tok() == SYNT_NAME) {
    name = syntNewText(SYNT_NAME);
    next();
  } else {
    syntError(317, "predicate identifier expected");
  }
  if (tok() != SYNT_LPAREN) syntError(320, "'(' expected");
  next();
  SyntNode* params[SYNT_MAX_PARAMS];
  int count = 0;
  if (tok() == SYNT_RPAREN) {
    next();
  } else {
    for (;;) {
      // Checked before anything is stored, because params has exactly SYNT_MAX_PARAMS slots.
      if (count == SYNT_MAX_PARAMS) syntError(SYNT_F322, "Maximum number of parameters exceeded");
      LONG vl = sy.line, vc = sy.column;
      // Used to detect duplicates: a new name makes the table grow. In `p(A:<T, A:<T)` the count
      // goes from 0 to 1 at the first A and is still 1 after the second, which raises error 329.
      // The repeated parameter is kept in the list all the same.
      int before = sy.nameCount;
      SyntNode* var;
      if (tok() == SYNT_VARIABLE) {
        var = syntVariable();
      } else {
        syntError(303, "argument (variable) expected");
        int i = syntNameFind("dummy");
        if (i < 0) i = syntNameAdd("dummy");
        var = syntNewOccurrence(i);
        // The stand-in takes the token's place, unless the token belongs to the list's frame.
        LONG t = tok();
        if (!syntIsMode(t) && t != SYNT_COMMA && t != SYNT_RPAREN && t != SYNT_IFF && t != SYNT_EOD) next();
      }
      if (syntIsMode(tok())) {
        SyntNode* mode = nodeAt(tok(), 8, vl, vc);
        next();
        syntAttach(mode, 0, var);
        syntAttach(mode, 1, syntParseType());
        if (sy.nameCount == before) errorAt(vl, vc, 329, "argument of the same name already exists");
        params[count++] = mode;
      } else {
        // An argument without a mode is not stored, so paramCount covers only arguments that had
        // one.
        syntError(321, "argument mode declaration expected");
      }
      if (tok() == SYNT_COMMA) {
        next();
        continue;
      }
      if (tok() == SYNT_RPAREN) {
        next();
        break;
      }
      syntError(302, "')' expected");
      break;
    }
  }
  if (tok() == SYNT_IFF)
    next();
  else
    syntError(323, "missing \"iff\"");
  // Created last because its size depends on the parameter count: six fixed 4-byte fields, then
  // one per parameter. Three parameters make 24 + 12 = 36 bytes, with the parameters in fields 6,
  // 7 and 8.
  SyntNode* head = nodeAt(kind, 24 + 4 * static_cast<DWORD>(count), line, column);
  SyntRoutineNode* r = reinterpret_cast<SyntRoutineNode*>(head);
  syntAttach(head, 1, name);
  r->paramCount = count;
  for (int i = 0; i < count; i++) syntAttach(head, 6 + i, params[i]);
  return head;
}

// Arrows group to the right, and the arrow token itself becomes the node kind: `A -> B -> C` is
// arrow(A, arrow(B, C)).
SyntNode* syntParseType(void) {
  SyntNode* base = syntParseBaseType();
  if (tok() != SYNT_ARROW && tok() != SYNT_ARROW2) return base;
  SyntNode* n = syntNewNode(tok(), 8);
  next();
  syntAttach(n, 0, base);
  syntAttach(n, 1, syntParseType());
  return n;
}

static SyntNode* parseBaseType();

// Types within types: one level of nesting each.
SyntNode* syntParseBaseType(void) {
  // The parsing sits in a separate function with many returns, so that the nesting count is
  // lowered again after each of them.
  syntNestIn();
  SyntNode* n = parseBaseType();
  syntNestOut();
  return n;
}

static SyntNode* parseBaseType() {
  switch (tok()) {
    case SYNT_FILE:
    case SYNT_REL:
    case SYNT_LIST: {
      // The operand is a base type, not a full type, so these prefixes bind tighter than an arrow:
      // `list A -> B` is arrow(list A, B).
      SyntNode* n = syntNewNode(tok(), 4);
      next();
      syntAttach(n, 0, syntParseBaseType());
      return n;
    }
    case SYNT_LPAREN: {
      // Parentheses leave no node of their own: `(T)` returns T itself, and `(A, B)` returns the
      // comma chain.
      next();
      SyntNode* list = parseMembers();
      if (tok() == SYNT_RPAREN)
        next();
      else
        syntError(302, "\")\" expected");
      return list;
    }
    case SYNT_NAME: {
      LONG line = sy.line, column = sy.column;
      SyntNode* name = syntNewText(SYNT_NAME);
      next();
      if (tok() == SYNT_LPAREN) {
        SyntNode* n = nodeAt(SYNT_APPLY, 8, line, column);
        next();
        syntAttach(n, 0, name);
        syntAttach(n, 1, parseMembers());
        if (tok() == SYNT_RPAREN)
          next();
        else
          syntError(302, "\")\" expected");
        return n;
      }
      if (tok() == SYNT_LBRACKET) return parseBracket(name, line, column);
      return name;
    }
    case SYNT_LBRACKET:
      return parseBracket(nullptr, sy.line, sy.column);
    default:
      syntError(311, "type declaration expected");
      return nullptr;
  }
}

// One alternative: a field list (only where fields are allowed) or a type list.
static SyntNode* parseAlternative(bool fields) {
  if (tok() == SYNT_VARIABLE && fields) return parseFieldList();
  return parseTypeList();
}

// Alternatives nest to the left: `A or B or C` becomes or(or(A, B), C).
SyntNode* syntParseAlternatives(void) {
  SyntNode* left = parseAlternative(true);
  while (tok() == SYNT_OR) {
    SyntNode* n = syntNewNode(SYNT_OR, 12);
    next();
    // Fields may stand only in the first alternative: `x:A or B` is accepted, while `A or x:B` is
    // a fatal error.
    if (tok() == SYNT_VARIABLE) syntFatal(311, "type expected");
    syntAttach(n, 0, left);
    syntAttach(n, 1, parseAlternative(false));
    left = n;
  }
  return left;
}

// Field 0 of the node is left for the declaration list's link, which the caller sets. If neither
// form follows the name, the result is null, but the name is already consumed, so the caller's
// loop still advances.
SyntNode* syntParseDefinition(int local) {
  LONG line = sy.line, column = sy.column;
  SyntNode* name = syntNewText(SYNT_NAME);
  next();
  if (tok() == SYNT_EQ) {
    SyntNode* n = nodeAt(SYNT_TYPEDEF, 16, line, column);
    next();
    syntAttach(n, 1, name);
    reinterpret_cast<SyntDefNode*>(n)->localFlag = local ? 1 : 0;
    syntAttach(n, 3, syntParseAlternatives());
    return n;
  }
  // A typed constant adds field 4 for its values, hence 20 bytes where a type definition has 16.
  if (tok() == SYNT_MODE_IN) {
    SyntNode* n = nodeAt(SYNT_CONSTDEF, 20, line, column);
    next();
    syntAttach(n, 1, name);
    reinterpret_cast<SyntDefNode*>(n)->localFlag = local ? 1 : 0;
    syntAttach(n, 3, syntParseType());
    if (tok() == SYNT_EQ)
      next();
    else
      syntError(319, "missing \"=\"");
    syntAttach(n, 4, syntParseExprList());
    return n;
  }
  errorAt(line, column, 318, "\"&\" or \"=\" or \":<\" expected");
  return nullptr;
}

void syntParseExternal(SyntNode* head) {
  SyntRoutineNode* r = reinterpret_cast<SyntRoutineNode*>(head);
  SyntNode* ext = syntNewNode(SYNT_EXTERNAL, 8);
  // Attached before anything is checked, so the head has its external node even when the names
  // turn out to be wrong. Child 0 is the DLL name, child 1 the routine name.
  syntAttach(head, 4, ext);
  next();
  if (tok() == SYNT_CDECL) {
    r->flags |= SYNT_HEAD_CDECL;
    next();
  } else if (tok() == SYNT_STDCALL) {
    r->flags |= SYNT_HEAD_STDCALL;
    next();
  }
  if (tok() != SYNT_STRING) {
    syntError(316, "incorrect syntax, expected [_cdecl | _stdcall] 'dllname':'procname'");
    return;
  }
  syntAttach(ext, 0, syntNewText(SYNT_STRING));
  next();
  if (tok() == SYNT_COLON) {
    next();
    if (tok() == SYNT_STRING) {
      syntAttach(ext, 1, syntNewText(SYNT_STRING));
      next();
    } else {
      syntError(316, "external procedure name (string) expected");
    }
  } else {
    // The routine's own name node (its parent stays the head).
    SyntNodeSetField(ext, 1, r->name);
  }
}

void syntParseUse(void) {
  char own[MAX_PATH];
  // Worked out once, before the loop, for the test that a module does not name itself.
  moduleBaseName(own, sizeof own);
  next();
  for (;;) {
    if (tok() != SYNT_STRING) {
      syntError(316, "string argument(s) expected for \"use\"");
      next();
      return;
    }
    // name and ext point into the token buffer, so they are used only before the next token is
    // read.
    const char* name = fileNamePart(sy.tokenBuffer);
    const char* ext = extensionOf(name);
    char base[MAX_PATH];
    size_t n = static_cast<size_t>(ext - name);
    if (n >= sizeof base) n = sizeof base - 1;
    memcpy(base, name, n);
    base[n] = 0;
    // Compared without folder, extension or case: in module `math`, both `"lib\Math.dll"` and
    // `"MATH"` are refused. An error ends the whole list after skipping one token.
    if (sameText(base, own)) {
      syntError(334, "invalid \"use\" argument. Module cannot use self.");
      next();
      return;
    }
    // Either no extension or `.dll` in any case: `math` and `math.DLL` pass, while `math.exe` and
    // `math.` do not, since a lone dot is an extension too.
    if (*ext && !sameText(ext, ".dll")) {
      syntError(334, "invalid \"use\" argument. Invalid module extension.");
      next();
      return;
    }
    SyntUse* u = static_cast<SyntUse*>(syntArenaAlloc(sizeof(SyntUse)));
    // The full text is copied as written, folder and extension included; the extra byte holds the
    // terminating zero. Entries are put in front, so useList is in reverse source order.
    u->name = static_cast<LPSTR>(syntArenaAlloc(static_cast<DWORD>(sy.tokenLength) + 1));
    memcpy(u->name, sy.tokenBuffer, static_cast<size_t>(sy.tokenLength) + 1);
    u->line = sy.line;
    u->column = sy.column;
    u->next = sy.useList;
    sy.useList = u;
    next();
    if (tok() != SYNT_COMMA) return;
    next();
  }
}

SyntNode* syntParseDeclarations(void) {
  SyntNode* list = nullptr;
  // `local` covers just the next declaration: each branch that handles one clears it again.
  int local = 0;
  // Tells how to treat an unknown token. Right after a routine it is taken as leftover body text
  // and skipped, one token at a time; elsewhere it is taken as the start of a routine lacking its
  // keyword.
  bool afterRoutine = false;
  for (;;) {
    switch (tok()) {
      case SYNT_LOCAL:
        local = 1;
        afterRoutine = false;
        next();
        continue;
      case SYNT_NAME: {
        // Module-level text has no variables of its own: the name table starts empty.
        sy.nameCount = 0;
        SyntNode* d = syntParseDefinition(local);
        if (d) {
          // This is a link between siblings, so the field is set directly instead of attaching the
          // list as a child.
          SyntNodeSetField(d, 0, list);
          list = d;
        }
        local = 0;
        afterRoutine = false;
        continue;
      }
      case SYNT_PRED:
      case SYNT_PROC:
      case SYNT_SUBR:
        parseRoutineDeclaration(local, &list);
        local = 0;
        afterRoutine = true;
        continue;
      case SYNT_USE:
        syntParseUse();
        local = 0;
        afterRoutine = false;
        continue;
      case SYNT_EOD: {
        // Turns the list round into source order: D3, D2, D1 becomes D1, D2, D3. The next link
        // must be read before field 0 is overwritten.
        SyntNode* ordered = nullptr;
        while (list) {
          SyntNode* nx = SyntNodeField(list, 0);
          SyntNodeSetField(list, 0, ordered);
          ordered = list;
          list = nx;
        }
        return ordered;
      }
      default:
        if (afterRoutine) {
          syntError(318, "unexpected symbol");
          next();
        } else {
          syntError(318, "definition expected (pred/proc/subr/local/use), assuming \"pred\"");
          parseRoutineDeclaration(local, &list);
          local = 0;
          afterRoutine = true;
        }
        continue;
    }
  }
}

// Builds one collector node for a whole query: optional `all` or `one`, optional variables with an
// `in` destination, then the formula. Without a keyword the kind is SYNT_SUBR.
SyntNode* syntParseQuery(void) {
  LONG line = sy.line, column = sy.column;
  int kind = SYNT_SUBR;
  if (tok() == SYNT_ALL || tok() == SYNT_ONE) {
    kind = tok();
    next();
  }
  // Marks where the variables start, because that text may have to be read twice: only the token
  // after them shows whether they were a declaration list or the beginning of the formula.
  LONG noteLine = sy.line, noteColumn = sy.column;
  int n = syntDeclareVariables(-1);
  bool hadIn = false;
  SyntNode* destination = nullptr;
  if (n > 0 && tok() == SYNT_IN) {
    hadIn = true;
    next();
    // A string is accepted for each kind of query, a name only for `all`.
    if (tok() == SYNT_STRING || (tok() == SYNT_NAME && kind == SYNT_ALL)) {
      destination = syntNewText(tok());
    } else {
      // The precision limits the quoted token to 120 characters, so the message needs at most 134
      // bytes with its zero.
      char text[160];
      snprintf(text, sizeof text, "unresolved \"%.120s\"", sy.tokenBuffer);
      syntError(314, text);
    }
    next();
  }
  bool every = n == 0;
  if (n > 0) {
    // In `X = 1` the variable belongs to the formula, so reading restarts at X and the variables
    // the formula enters are collected. In `X p(X)` no relation or mode follows, so X is declared
    // and only the n declared variables are collected.
    bool relation = !hadIn && (syntIsRelation(tok()) || syntIsMode(tok()));
    syntSetPosition(noteLine, noteColumn);
    if (relation) {
      every = true;
    } else {
      n = syntDeclareVariables(0);
      if (hadIn) {
        // The second reading has reached `in` again; these two steps pass it and the destination,
        // whose node was already made.
        next();
        next();
      }
    }
  }
  SyntNode* body = syntParseFormula();
  if (tok() == SYNT_END) next();
  // Taken after the formula is parsed, since parsing it can add names to the table.
  int count = every ? sy.nameCount : n;
  SyntNode* node = nodeAt(kind, 24 + 4 * static_cast<DWORD>(count), line, column);
  SyntCollectorNode* c = reinterpret_cast<SyntCollectorNode*>(node);
  c->flags = 1;
  syntAttach(node, 1, destination);
  syntAttach(node, 4, body);
  c->count = count;
  for (int i = 0; i < count; i++) {
    SyntVarNode* o = sy.names[i].occurrences;
    // A variable without an occurrence is reported at its own position, and its slot in the node
    // stays null.
    if (!o) {
      LONG l, col;
      syntNamePosition(i, &l, &col);
      errorAt(l, col, 330, "assignment missing");
    }
    while (o && o->prev) o = o->prev;
    // The loop above follows prev to the end of the chain, so the slot refers to the last node
    // reached that way, not to the one the table points at.
    c->vars[i] = o ? &o->h : nullptr;
  }
  syntCollectedUse(node, 0, count);
  syntCloseScope(0);
  // Text left after the formula and its optional `end` is reported, but the node is still
  // returned.
  if (tok() != SYNT_EOD) syntError(331, "unexpected character");
  return node;
}
