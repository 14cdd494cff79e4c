// Case statements over L (a sparse table of big-integer keys), over unions (a dense table over
// the tag word, patterns binding the payload) and over lists (Nil and head, tail).
#include <cstring>

#include "analyser.h"
#include "veskint.h"

namespace {

// The type pointer sits at byte offset 30 of the node, which is not a multiple of four, so it is
// copied out bytewise instead of being read through a cast pointer.
const RtlTypeDesc* symbolType(const VeskSymbNode* s) {
  const RtlTypeDesc* t;
  std::memcpy(&t, (const BYTE*)s + 30, sizeof t);
  return t;
}

// The big-integer record of an L constant label (pooled in the module data), or 0.
const void* bigLabel(const SyntNode* n) {
  // A null result means that the label is no L constant, and veskCaseL reports it. veskUnfilledArm
  // means that the error has been reported here already.
  if (!n) return nullptr;
  switch (n->kind) {
    case SYNT_BIGINT: {
      const SyntBigNode* b = (const SyntBigNode*)n;
      return veskPoolBig(b->signedSize, b->limb);
    }
    case SYNT_INTEGER: {
      LONG v = SyntNodeWord(n, 0);
      // Widening before the negation keeps the most negative LONG correct: -2147483648 gives the
      // magnitude 2147483648, which fits the unsigned limb but not a LONG.
      DWORD limb = v < 0 ? (DWORD)(-(long long)v) : (DWORD)v;
      // The size carries the sign: -1, 0 or 1 limbs. Zero is passed with size 0.
      return veskPoolBig(v < 0 ? -1 : v > 0 ? 1 : 0, &limb);
    }
    case SYNT_NEGATE: {
      const SyntNode* o = SyntNodeField(n, 0);
      if (o && o->kind == SYNT_BIGINT) {
        const SyntBigNode* b = (const SyntBigNode*)o;
        // Negating a big literal flips the sign of its size; the limbs hold the magnitude and are
        // passed unchanged.
        return veskPoolBig(-b->signedSize, b->limb);
      }
      if (o && o->kind == SYNT_INTEGER) {
        long long v = -(long long)SyntNodeWord(o, 0);
        DWORD limb = (DWORD)(v < 0 ? -v : v);
        return veskPoolBig(v < 0 ? -1 : v > 0 ? 1 : 0, &limb);
      }
      return nullptr;
    }
    case SYNT_NAME: {
      VeskSymbNode* s = veskLookup(n);
      if (!s) {
        veskError(415, n, veskFormat("unknown identifier \"%s\"", SyntNodeText(n)));
        // A sentinel distinct from null, so that the caller does not add error 467 to the 415 just
        // reported.
        return veskUnfilledArm;
      }
      if (s->kind == VeskSymbIntConst) {
        LONG v = (LONG)s->value;
        DWORD limb = v < 0 ? (DWORD)(-(long long)v) : (DWORD)v;
        return veskPoolBig(v < 0 ? -1 : v > 0 ? 1 : 0, &limb);
      }
      if (s->kind == VeskSymbTypedConst && veskKind(symbolType(s)) == RtlKindL) {
        const void* p;
        // The constant's record already exists, so its address, stored at byte offset 34, is
        // returned without pooling a new one.
        std::memcpy(&p, (const BYTE*)s + 34, sizeof p);
        return p;
      }
      return nullptr;
    }
    default: return nullptr;
  }
}

// The number of values of an L range type, when it has both bounds and fits 32 bits (else -1).
long long lRangeSize(const RtlTypeDesc* t) {
  const RtlTypeDescL* l = (const RtlTypeDescL*)t;
  // An open bound gives -1, which makes veskCaseL insist on an "else".
  if (!l->low || !l->high) return -1;
  long long v[2];
  const void* b[2] = {l->low, l->high};
  for (int i = 0; i < 2; i++) {
    const LONG* rec = (const LONG*)b[i];  // {limb count, signed size, limbs pointer, limbs}
    LONG size = rec[1];
    // Bounds of at most one limb keep the subtraction below well inside long long.
    if (size > 1 || size < -1) return -1;
    const DWORD* limbs = (const DWORD*)(rec + 3);
    long long m = size == 0 ? 0 : (long long)limbs[0];
    v[i] = size < 0 ? -m : m;
  }
  long long n = v[1] - v[0] + 1;
  // Both bounds count: -2 to 5 gives 5 + 2 + 1 = 8. A range whose high bound lies below its low
  // one gives -1 as well.
  return n > 0 && n <= 0xFFFFFFFFLL ? n : -1;
}

BOOL isNil(const SyntNode* n) {
  return n && n->kind == SYNT_NAME && std::strcmp(SyntNodeText(n), "Nil") == 0;
}

}  // namespace

void veskCaseL(const SyntNode* node, VeskTerm subject, const SyntNode* arms) {
  const int kMost = 1024;
  const void* keys[kMost];
  VeskCtree* lists[kMost];
  int rows = 0;
  BOOL valid = TRUE;
  VeskCtree* elseList = nullptr;
  BOOL hadElse = FALSE;
  for (const SyntNode* arm = arms; arm && arm->kind == SYNT_IF; arm = SyntNodeField(arm, 1)) {
    const SyntNode* guard = SyntNodeField(arm, 0);
    const SyntNode* label = SyntNodeField(guard, 0);
    // The arm is translated before its labels are looked at, so errors in its statements are
    // reported even when no label is usable.
    VeskCtree* list = veskArmList(SyntNodeField(guard, 1));
    if (label && label->kind == SYNT_ELSE) {
      hadElse = TRUE;
      elseList = list;
      continue;
    }
    const SyntNode* labels[256];
    int m = veskCaseLabels(label, labels, 256);
    for (int j = 0; j < m; j++) {
      const void* key = bigLabel(labels[j]);
      if (key == veskUnfilledArm) {
        valid = FALSE;
        continue;
      }
      if (!key) {
        veskError(467, labels[j], "constant L number or L number identifier expected");
        valid = FALSE;
        continue;
      }
      BOOL dup = FALSE;
      // Keys are compared as records, not by address, so a literal and a named constant of equal
      // value count as duplicates. The first arm keeps the value.
      for (int i = 0; i < rows && !dup; i++) dup = veskCompareBigRecords(keys[i], key) == 0;
      if (dup) {
        veskError(465, labels[j], "case alternative already exists");
        continue;
      }
      if (rows == kMost) {
        veskError(405, labels[j], "too many case alternatives");
        continue;
      }
      keys[rows] = key;
      // Alternatives joined by | share one statement list; their rows point to the same tree.
      lists[rows++] = list;
    }
  }
  long long size = lRangeSize(subject.type);
  if (size >= 0 && rows >= size && valid) {
    if (hadElse && rows == size) veskWarning(554, node, "\"else\" never reached");
  } else if (!hadElse) {
    veskError(447, node, "Not all case values are specified, \"else\" missing");
  }
  VeskCtCase* c = veskSparseTable(VeskCaseKeyBig, subject.tree, elseList, rows);
  for (int i = 0; i < rows; i++) {
    // The row stores the address of the pooled or constant record, so that record must outlive the
    // table.
    c->arms[i].key = (DWORD)(ULONG_PTR)keys[i];
    c->arms[i].list = lists[i];
  }
  veskPush(&c->h);
}

void veskCaseUnion(const SyntNode* node, VeskTerm subject, const SyntNode* arms) {
  const RtlTypeDesc* type = subject.type;
  int n = rtlUnionCount(type);
  int mode = veskMirror(subject.mode == VeskModeFile ? VeskModeIn : subject.mode);
  VeskCtTable* t = veskDenseTable(veskLoadValue(subject.tree, veskTypeI), n);
  // The marker differs from null, which veskCaseTableEnd stores in entries that no arm has filled.
  for (int i = 0; i < n; i++) t->arms[i] = veskUnfilledArm;
  BOOL hadElse = FALSE;
  for (const SyntNode* arm = arms; arm && arm->kind == SYNT_IF; arm = SyntNodeField(arm, 1)) {
    const SyntNode* guard = SyntNodeField(arm, 0);
    const SyntNode* label = SyntNodeField(guard, 0);
    const SyntNode* formula = SyntNodeField(guard, 1);
    // "else" takes the entries still open at this point. With three alternatives and arms for 0
    // and 2 before it, it fills entry 1; a later arm for 1 then gets error 446.
    if (label && label->kind == SYNT_ELSE) {
      hadElse = TRUE;
      VeskCtree* list = veskArmList(formula);
      BOOL any = FALSE;
      for (int i = 0; i < n; i++)
        if (t->arms[i] == veskUnfilledArm) {
          t->arms[i] = list;
          any = TRUE;
        }
      if (!any) veskWarning(554, label, "\"else\" statement never reached");
      continue;
    }
    // The arm is opened by hand instead of through veskArmList because the pattern's bindings must
    // come before the formula in the same list. Each exit below that breaks out of the loop closes
    // it first.
    veskArmOpen(nullptr);
    const SyntNode* name = label && label->kind == SYNT_APPLY ? SyntNodeField(label, 0) : label;
    const SyntNode* args = label && label->kind == SYNT_APPLY ? SyntNodeField(label, 1) : nullptr;
    if (!name || name->kind != SYNT_NAME) {
      veskError(430, label ? label : node, "valid union tag expected");
      veskArmClose(0);
      break;
    }
    VeskSymbNode* tag = veskLookup(name);
    if (!tag) {
      veskError(415, name, veskFormat("undefined symbol \"%s\"", SyntNodeText(name)));
      veskArmClose(0);
      break;
    }
    int index;
    const RtlTypeDesc* owner;
    if (tag->kind == VeskSymbTag) {
      index = (int)tag->value;
      // A type name works as a tag when it has arguments: veskTypeR selects alternative 0 of
      // veskTypeU and veskTypeS alternative 1.
      owner = symbolType(tag);
    } else if (args && tag->kind == VeskSymbType && (symbolType(tag) == veskTypeR || symbolType(tag) == veskTypeS)) {
      index = symbolType(tag) == veskTypeR ? 0 : 1;
      owner = veskTypeU;
    } else {
      veskError(430, name, veskFormat("\"%s\" : not a union tag", SyntNodeText(name)));
      veskArmClose(0);
      break;
    }
    // Types are compared by address. This must precede the lookup below, since index has a meaning
    // only within the owner's own alternatives.
    if (owner != type) {
      veskError(412, name, "invalid type");
      veskArmClose(0);
      break;
    }
    const RtlFieldListHead* payload = rtlUnionAlternativeAt(type, index)->payload;
    if (!args && payload) {
      veskError(409, name, "incomplete union tag");
      veskArmClose(0);
      break;
    }
    if (args && !payload) veskFatal(430, name, "tag argument(s) not expected");
    // An empty argument list is accepted for an alternative with a payload and binds nothing.
    if (args && args->kind != SYNT_NOARGS) {
      // The pattern's variables receive the payload's fields.
      DWORD flags = sm.routineFlags;
      sm.routineFlags |= 0x20;
      // The payload starts at offset 4, behind the tag word that the table selects on.
      veskMatchRecord(payload, subject.tree, 4, mode, args, label);
      sm.routineFlags = flags;
    }
    veskStatement(formula);
    VeskCtree* list = veskArmClose(0);
    if (t->arms[index] != veskUnfilledArm) veskError(446, name, "case variant already exists");
    t->arms[index] = list;
  }
  veskCaseTableEnd(t, hadElse, node);
}

void veskCaseList(const SyntNode* node, VeskTerm subject, const SyntNode* arms) {
  const SyntNode* arm[3] = {nullptr, nullptr, nullptr};
  int count = 0;
  // Collection stops at the third arm, which is enough to give the error below its position.
  for (const SyntNode* a = arms; a && a->kind == SYNT_IF && count < 3; a = SyntNodeField(a, 1)) arm[count++] = a;
  if (count < 2) {
    veskError(445, node, "case alternatives missing");
    return;
  }
  if (count > 2) {
    veskError(445, arm[2], "too many case alternatives");
    return;
  }
  const SyntNode* firstLabel = SyntNodeField(SyntNodeField(arm[0], 0), 0);
  // Any first label other than Nil counts as the pair form here; the loop below reports it if it
  // is not a head, tail pattern.
  BOOL pairFirst = !isNil(firstLabel);
  int mode = veskMirror(subject.mode == VeskModeFile ? VeskModeIn : subject.mode);
  LONG end = veskNewLabel();
  LONG other = veskNewLabel();
  {
    LONG saved = veskBuild.failLabel;
    // Failure leads to the second arm during this test alone. The old target is restored before
    // the arms are translated, so a failure in their statements does not land in the other arm.
    veskBuild.failLabel = other;
    veskNilTest(subject.tree, pairFirst ? 1 : 0, node);
    veskBuild.failLabel = saved;
  }
  for (int i = 0; i < 2; i++) {
    const SyntNode* guard = SyntNodeField(arm[i], 0);
    const SyntNode* label = SyntNodeField(guard, 0);
    const SyntNode* formula = SyntNodeField(guard, 1);
    // The second arm must have the form the first lacks. With Nil first, pairFirst is false, so
    // arm 0 wants Nil and arm 1 the pair; two Nil arms give an error on the second.
    BOOL wantPair = (i == 0) == pairFirst;
    if (!wantPair) {
      if (!isNil(label)) veskError(445, label ? label : arm[i], "case alternative \"Nil =>\" expected");
      else veskScopedStatement(formula);
    } else if (!label || label->kind != SYNT_COMMA) {
      veskError(445, label ? label : arm[i], "case alternative \"head,tail\" variables expected");
    } else {
      // Unlike a table arm, this one opens on the current statements and its result becomes the
      // current list again, because the code runs in line between the labels.
      veskArmOpen(veskBuild.statements);
      DWORD flags = sm.routineFlags;
      sm.routineFlags |= 0x20;
      VeskTerm value = subject;
      value.mode = VeskModeIn;
      veskCompoundAs(subject.type, mode, &value, label);
      sm.routineFlags = flags;
      veskStatement(formula);
      veskBuild.statements = veskArmClose(1);
    }
    if (i == 0) {
      // The first arm jumps over the second, whose code starts at the label the test fails to.
      veskLabelStatement(VeskCtStmtJump, end);
      veskLabelStatement(VeskCtStmtLabel, other);
    }
  }
  veskLabelStatement(VeskCtStmtLabel, end);
}
