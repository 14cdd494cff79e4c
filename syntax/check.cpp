// The declaration pass's body checker: verifies the syntax of a routine body without building
// nodes or touching the variable name table, and recovers from an error by skipping to a point
// where checking can resume, so that one pass reports all of a module's syntax errors.
#include "syntint.h"

namespace {

jmp_buf gRecover;

inline LONG tok() { return sy.token; }
inline void next() { syntNextToken(); }

// Prints the error and leaves through the recovery buffer.
[[noreturn]] void fail(DWORD code, const char* text) {
  syntError(code, text);
  longjmp(gRecover, 1);
}

void checkAtom();
void checkFormula();
void checkExprList();
void checkTypeList();

bool startsPrimary(LONG t) {
  switch (t) {
    case SYNT_VARIABLE:
    case SYNT_NAME:
    case SYNT_ADDRESSOF:
    case SYNT_ANON:
    case SYNT_INTEGER:
    case SYNT_BIGINT:
    case SYNT_STRING:
    case SYNT_REAL:
    case SYNT_PREDCONST:
    case SYNT_FILECONST:
    case SYNT_LINECONST:
    case SYNT_LBRACKET:
    case SYNT_LPAREN:
      return true;
    default:
      return false;
  }
}

void checkParen() {
  next();
  if (tok() != SYNT_RPAREN) checkFormula();
  if (tok() != SYNT_RPAREN) fail(302, "\")\" expected");
  next();
}

void checkPrimary() {
  switch (tok()) {
    case SYNT_VARIABLE:
    case SYNT_NAME:
      next();
      for (;;) {
        if (tok() == SYNT_LPAREN) {
          checkParen();
        } else if (tok() == SYNT_DOT) {
          next();
          next();
        } else {
          break;
        }
      }
      break;
    case SYNT_ADDRESSOF:
      next();
      if (tok() != SYNT_LPAREN) fail(320, "\"(\" expected");
      next();
      if (tok() != SYNT_NAME) fail(317, "identifier expected");
      next();
      if (tok() != SYNT_RPAREN) fail(302, "\")\" expected");
      next();
      break;
    case SYNT_ANON:
    case SYNT_INTEGER:
    case SYNT_BIGINT:
    case SYNT_STRING:
    case SYNT_REAL:
    case SYNT_PREDCONST:
    case SYNT_FILECONST:
    case SYNT_LINECONST:
      next();
      break;
    case SYNT_LBRACKET:
      next();
      if (tok() != SYNT_RBRACKET) checkExprList();
      if (tok() != SYNT_RBRACKET) fail(300, "\"]\" expected");
      next();
      break;
    case SYNT_LPAREN:
      checkParen();
      break;
    default:
      syntError(SYNT_F301, "unexpected symbol");
      break;
  }
  while (tok() == SYNT_COLON) {
    next();
    checkTypeList();
  }
}

// Primaries joined by arithmetic operators.  An operator that no primary follows ends the
// expression here; the routine pass reports the missing operand.
void checkExpr() {
  syntNestIn();
  if (tok() == SYNT_MINUS) next();
  checkPrimary();
  while (tok() == SYNT_PLUS || tok() == SYNT_MINUS || tok() == SYNT_SLASH || tok() == SYNT_STAR ||
         tok() == SYNT_MOD) {
    next();
    if (!startsPrimary(tok())) break;
    checkPrimary();
  }
  syntNestOut();
}

void checkExprList() {
  checkExpr();
  while (tok() == SYNT_COMMA) {
    next();
    checkExpr();
  }
}

void checkMembers() {
  next();
  for (;;) {
    if (tok() == SYNT_VARIABLE) {
      next();
      if (tok() != SYNT_COLON) fail(310, "\":\" expected");
      next();
    }
    checkTypeList();
    if (tok() == SYNT_COMMA) {
      next();
      continue;
    }
    if (tok() == SYNT_RPAREN) {
      next();
      return;
    }
    fail(302, "\")\" expected");
  }
}

void checkBracket() {
  next();
  if (tok() == SYNT_DOTDOT) {
    next();
  } else {
    checkExprList();
    if (tok() != SYNT_DOTDOT) fail(312, "range expected");
    next();
  }
  if (tok() == SYNT_RBRACKET) {
    next();
    return;
  }
  checkExprList();
  if (tok() != SYNT_RBRACKET) fail(300, "\"]\" expected");
  next();
}

void checkNestedType();

void checkType() {
  syntNestIn();
  checkNestedType();
  syntNestOut();
}

void checkNestedType() {
  while (tok() == SYNT_REL || tok() == SYNT_FILE || tok() == SYNT_LIST) next();
  if (tok() == SYNT_LPAREN) {
    checkMembers();
  } else if (tok() == SYNT_NAME) {
    next();
    if (tok() == SYNT_LPAREN) checkMembers();
    if (tok() == SYNT_LBRACKET) checkBracket();
  } else if (tok() == SYNT_LBRACKET) {
    checkBracket();
  } else {
    fail(311, "type expected");
  }
}

void checkTypeList() {
  checkType();
  while (tok() == SYNT_ARROW || tok() == SYNT_ARROW2) {
    next();
    checkType();
  }
}

// Arms of `if` and `case`: the separators and the then-tokens are interchangeable here.
void checkArms(bool isCase) {
  for (;;) {
    if (isCase) {
      checkExprList();
      while (tok() == SYNT_OR) {
        next();
        checkExprList();
      }
    } else {
      checkFormula();
    }
    if (tok() != SYNT_THEN && tok() != SYNT_IMPLIES) syntError(325, "\"then\" expected");
    next();
    checkFormula();
    if (tok() == SYNT_ELSIF || tok() == SYNT_SEMICOLON) {
      next();
      if (tok() != SYNT_ELSE && tok() != SYNT_END) continue;
    }
    break;
  }
  if (tok() == SYNT_ELSE) {
    next();
    checkFormula();
  }
  if (tok() != SYNT_END) fail(326, "\"end\" expected");
  next();
}

void checkCollector() {
  bool all = tok() == SYNT_ALL;
  next();
  // The variable list: a non-variable in it is reported and passed over like a variable, so
  // that each one is reported once and the body after the list is checked from its start.
  for (;;) {
    if (tok() != SYNT_VARIABLE) syntError(303, "a variable expected");
    next();
    if (tok() != SYNT_COMMA) break;
    next();
  }
  if (all) {
    if (tok() != SYNT_IN) fail(327, "\"in\" expected");
    next();
    if (tok() != SYNT_VARIABLE) syntError(SYNT_F301, "\"in\" destination: single variable expected");
    next();
    if (tok() == SYNT_COMMA) syntError(SYNT_F301, "\"in\" destination: single variable expected");
  }
  checkFormula();
  if (tok() != SYNT_END) fail(326, "\"end\" expected");
  next();
}

void checkNestedAtom();

// Conditions, negations and collectors: one level of nesting each, as in the routine pass.
void checkAtom() {
  if (!syntOpensNesting(tok())) return checkNestedAtom();
  syntNestIn();
  checkNestedAtom();
  syntNestOut();
}

void checkNestedAtom() {
  switch (tok()) {
    case SYNT_TRUE:
    case SYNT_FALSE:
      next();
      return;
    case SYNT_NOT:
      next();
      checkAtom();
      return;
    case SYNT_CASE:
      next();
      checkExprList();
      if (tok() != SYNT_OF) fail(324, "\"of\" expected");
      next();
      checkArms(true);
      return;
    case SYNT_IF:
      next();
      checkArms(false);
      return;
    case SYNT_ALL:
    case SYNT_ONE:
    case SYNT_MIN:
    case SYNT_MAX:
      checkCollector();
      return;
    default:
      break;
  }
  checkExprList();
  if (syntIsRelation(tok())) {
    next();
    checkExprList();
  } else if (syntIsMode(tok())) {
    next();
    checkTypeList();
  }
}

void checkFormula() {
  checkAtom();
  while (tok() == SYNT_OR || tok() == SYNT_AND) {
    next();
    checkAtom();
  }
}

}  // namespace

void syntCheckBody(void) {
  static int depth;  // static: kept across the longjmp
  depth = syntNestDepth;
  if (setjmp(gRecover) != 0) {
    syntNestDepth = depth;
    // Recovery: at least one token goes, then up to a point where checking can resume.
    next();
    for (;;) {
      LONG t = tok();
      if (t == SYNT_OR) {
        next();
        checkAtom();
        break;
      }
      if (t == SYNT_AND) break;
      if (t == SYNT_LOCAL || t == SYNT_PRED || t == SYNT_PROC || t == SYNT_SUBR || t == SYNT_EOD) return;
      next();
    }
  } else {
    checkAtom();
  }
  while (tok() == SYNT_OR || tok() == SYNT_AND) {
    next();
    checkAtom();
  }
}
