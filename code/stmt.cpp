// Statement translation and the calling convention: prologue and epilogue, the query entry,
// assignments, calls with their arguments and stack adjustment, the two kinds of return,
// conditional jumps, labels, scope blocks and the two forms of case table.
//
// Conventions: EAX returns 1 (success) or 0; a pred fails by jumping to the run-time's Fail;
// arguments are pushed last first and the callee pops them; EBP points at the locals below the
// frame record {caller's EBP, return address}; a pred that leaves choice points returns through
// its frame record without popping its stack.
#include <string.h>
#include "codeint.h"

namespace {

const int kMaxArms = 1023;

// A list of pending rel32 sites (routine-relative) to patch to one place.
struct Patches {
  DWORD* sites;
  int count;
};

void patchTo(Patches& p, DWORD target) {
  for (int i = 0; i < p.count; i++) {
    DWORD site = p.sites[i];
    ePatchLong(codeAt(site), target - (site + 4));
  }
}

DWORD jumpForward(void) {
  eJmpNear(CondAlways, 0);
  return c.routineSize - 4;
}

int isLeaf(int kind) { return veskCtIsLeaf(kind); }

// ---- 200 ---------------------------------------------------------------------------------------
void assign(const VeskCtAssign* a) {
  const VeskCtree* src = a->source;
  const VeskCtree* dst = a->destination;
  CodeOperand d;
  if (!src || !dst) codeFail(CodeErrTree);
  if (codeIsRealKind(src->kind)) {
    codeReal(src, 0, ModeReal);
    codeAddress(dst, &d, 1);
    eFpuMem(FpuFstp64, &d);
    return;
  }
  if (isLeaf(src->kind)) {
    CodeOperand s;
    codeAddress(src, &s, 0);
    if (s.absolute) eMovImmReloc(EAX, &s);
    else if (s.disp != 0 || (s.scale != 0 && s.index != CodeNoReg) || s.base != EAX) eLea(EAX, &s);
  } else {
    codeExpr(src, 0, ModeLoad);
  }
  bool save = dst->attr >= 4;
  if (save) ePush(EAX);
  codeAddress(dst, &d, 1);
  if (save) {
    // The address may be ESP-based: the pop moves the stack.
    ePop(EAX);
    if (!d.absolute && d.base == ESP) d.disp -= 4;
  }
  eMovMR(&d, EAX);
}

// ---- 201 ---------------------------------------------------------------------------------------
void pushArgument(const VeskCtree* t) {
  CodeOperand o;
  switch (t->kind) {
    case VeskCtDerefKind:
      codeAddress(CT(t->link), &o, 0);
      ePushM(&o);
      return;
    case VeskCtOffsetKind:
    case VeskCtIndexKind:
    case VeskCtSlotKind:
    case VeskCtDataKind:
      codePushAddress(t);
      return;
    case VeskCtStackKind:
      eMovRR(EAX, ESP);
      if (t->link) eGroup1(AluAdd, EAX, (LONG)t->link);
      ePush(EAX);
      return;
    case VeskCtIntConst:
    case VeskCtL32Const:
      ePushImm((LONG)t->link);
      return;
    case VeskCtRealConst:
    case VeskCtRealLoad:
      codePushReal(t);
      return;
    case VeskCtIntLoad:
    case VeskCtL32Load:
      if (t->kind == VeskCtL32Load || t->attr == 0) {
        codeAddress(CT(t->link), &o, 0);
        ePushM(&o);
        return;
      }
      break;
  }
  if (codeIsRealKind(t->kind)) {
    codePushReal(t);
    return;
  }
  codeExpr(t, 0, ModeLoad);
  ePush(EAX);
}

void call(const VeskCtCall* k) {
  DWORD before = c.pushDepth;
  for (int i = k->h.attr - 1; i >= 0; i--) {
    if (!k->args[i]) codeFail(CodeErrTree);
    pushArgument(k->args[i]);
  }
  if (k->form == VeskCallPastEntry) eCallPastEntry(k->module, (int)k->ordinal);
  else eCallExport(k->module, (int)k->ordinal, k->form != VeskCallDirect);
  c.pushDepth = before;  // the callee removes its arguments
  LONG n = k->adjust;
  if (n > 0) {
    eGroup1(AluAdd, ESP, n);
  } else if (n < 0) {
    // Drop the bytes only when the callee left no choice point: then the stack pointer is at most
    // n bytes below where it was before the arguments; a callee that left choice points returns
    // with its frame and choice points still below that.
    CodeOperand t = codeReg(EBP, -(LONG)before + n);
    eLea(ECX, &t);
    eAluRR(AluCmp, ESP, ECX);
    eJmpShort(CondB, 0);
    DWORD patch = c.routineSize - 1;
    DWORD start = c.routineSize;
    eGroup1(AluAdd, ESP, -n);
    ePatchByte(codeAt(patch), (int)(c.routineSize - start));
  }
}

// ---- 202 ---------------------------------------------------------------------------------------
void denseTable(const VeskCtTable* t) {
  int n = t->h.attr;
  DWORD* table = (DWORD*)VeskAllocDataHeapExt((DWORD)n * 4 + (n == 0 ? 4 : 0));
  if (!table) codeFail(CodeErrDataImage);
  DWORD tableOffset = (DWORD)((BYTE*)table - sm.dataBase);
  codeExpr(t->selector, 0, ModeLoad);
  Patches ends;
  ends.sites = (DWORD*)codeAlloc((DWORD)(n + 1) * 4);
  ends.count = 0;
  // A selector outside 0 to n-1 runs no arm (the table has n rows only).
  eCmpImm(EAX, n);
  eJmpNear(CondAE, 0);
  ends.sites[ends.count++] = c.routineSize - 4;
  CodeOperand j = codeAbsolute((int)c.moduleIndex, -1, (LONG)tableOffset);
  j.index = EAX;
  j.scale = 4;
  eJmpM(&j);
  DWORD* armAt = (DWORD*)codeAlloc((DWORD)n * 4 + 4);
  int emitted = 0;
  int lastJump = -1;  // index in ends of the jump after the last emitted arm
  for (int i = 0; i < n; i++) {
    int same = -1;
    for (int k = 0; k < i && same < 0; k++)
      if (VeskSameCtree(t->arms[k], t->arms[i])) same = k;
    if (same >= 0) {
      armAt[i] = armAt[same];
    } else {
      if (++emitted > kMaxArms) codeFail(CodeErrCaseArms);
      armAt[i] = codeHere();
      c.pushDepth = 0;
      codeStatements(t->arms[i]);
      lastJump = ends.count;
      ends.sites[ends.count++] = jumpForward();
    }
    table[i] = armAt[i];
    codeDataReloc(VeskRelocTargetCode, tableOffset + (DWORD)i * 4, armAt[i]);
  }
  if (lastJump >= 0 && lastJump == ends.count - 1 && ends.sites[lastJump] + 4 == c.routineSize) {
    // The last emitted arm falls through to the end.
    c.routineSize -= 5;
    ends.count--;
  }
  patchTo(ends, c.routineSize);
}

// ---- 211 ---------------------------------------------------------------------------------------
void sparseTable(const VeskCtCase* t) {
  DWORD n = t->count;
  int keyKind = t->h.attr;
  if (n > (DWORD)kMaxArms) codeFail(CodeErrCaseArms);
  if (keyKind != VeskCaseKeyInt && keyKind != VeskCaseKeyBig && keyKind != VeskCaseKeyString) codeFail(CodeErrTree);
  DWORD* rows = (DWORD*)VeskAllocDataHeapExt(n * 8 + (n == 0 ? 4 : 0));
  if (!rows) codeFail(CodeErrDataImage);
  DWORD rowsOffset = (DWORD)((BYTE*)rows - sm.dataBase);
  const VeskCtree* sel = t->selector;
  if (!sel) codeFail(CodeErrTree);
  if (isLeaf(sel->kind)) {
    CodeOperand s;
    codeAddress(sel, &s, 0);
    if (s.absolute) eMovImmReloc(EAX, &s);
    else eLea(EAX, &s);
  } else {
    codeExpr(sel, 0, ModeLoad);
  }
  DWORD toDefault;
  if (n == 0) {
    toDefault = jumpForward();  // no rows: the loop would never end
  } else {
    eMovImm(ECX, (LONG)n);
    CodeOperand table = codeAbsolute((int)c.moduleIndex, -1, (LONG)rowsOffset);
    eMovImmReloc(EBX, &table);
    DWORD loop = c.routineSize;
    if (keyKind == VeskCaseKeyInt) {
      CodeOperand k = codeReg(EBX, 0);
      eAluRM(AluCmp, EAX, &k);
    } else {
      eCallExport(0, keyKind == VeskCaseKeyString ? RtlOrd_casestrcompare : RtlOrd_casebigcompare, 1);
    }
    eJmpShort(CondE, 0);
    DWORD toMatch = c.routineSize - 1;
    eGroup1(AluAdd, EBX, 8);
    eGroup1(AluSub, ECX, 1);
    LONG back = (LONG)loop - (LONG)(c.routineSize + 2);
    if (back >= -128) eJmpShort(CondNE, (int)back);
    else eJmpNear(CondNE, (LONG)loop - (LONG)(c.routineSize + 6));
    toDefault = jumpForward();
    ePatchByte(codeAt(toMatch), (int)(c.routineSize - (toMatch + 1)));
    CodeOperand m = codeReg(EBX, 4);
    eJmpM(&m);
  }
  Patches ends;
  ends.sites = (DWORD*)codeAlloc(n * 4 + 4);
  ends.count = 0;
  DWORD* armAt = (DWORD*)codeAlloc(n * 4 + 4);
  for (DWORD i = 0; i < n; i++) {
    const VeskCtCaseArm* a = &t->arms[i];
    if (keyKind == VeskCaseKeyInt) {
      const VeskCtree* key = CT(a->key);
      if (!key || (key->kind != VeskCtIntConst && key->kind != VeskCtL32Const)) codeFail(CodeErrTree);
      rows[2 * i] = key->link;
    } else {
      DWORD keyOffset = a->key - t->dataBase;
      rows[2 * i] = (DWORD)(ULONG_PTR)sm.dataBase + keyOffset;
      codeDataReloc(VeskRelocTargetData, rowsOffset + i * 8, keyOffset);
    }
    int same = -1;
    for (DWORD k = 0; k < i && same < 0; k++)
      if (VeskSameCtree(t->arms[k].list, a->list)) same = (int)k;
    if (same >= 0) {
      armAt[i] = armAt[same];
    } else {
      armAt[i] = codeHere();
      c.pushDepth = 0;
      codeStatements(a->list);
      ends.sites[ends.count++] = jumpForward();
    }
    rows[2 * i + 1] = armAt[i];
    codeDataReloc(VeskRelocTargetCode, rowsOffset + i * 8 + 4, armAt[i]);
  }
  ePatchLong(codeAt(toDefault), c.routineSize - (toDefault + 4));
  c.pushDepth = 0;
  codeStatements(t->defaultList);
  patchTo(ends, c.routineSize);
}

// ---- 203 and 205 -------------------------------------------------------------------------------
void predReturn(void) {
  eAluRR(AluCmp, ESP, EBP);
  eJmpShort(CondAE, 0);
  DWORD patch = c.routineSize - 1;
  DWORD start = c.routineSize;
  DWORD f = c.frameBytes;
  // lea EBX, [EBP + frame bytes]: 8D 5D ib, or 8D 9D id beyond 126.
  if (f <= 126) eBytes3(0x8D, 0x5D, (int)f);
  else eBytes2(0x8D, 0x9D), eLong(f);
  eBytes2(0x8B, 0x2B);        // mov EBP, [EBX]
  eBytes3(0xFF, 0x63, 0x04);  // jmp [EBX + 4]
  ePatchByte(codeAt(patch), (int)(c.routineSize - start));
  codeEpilogue();
}

void procReturn(const VeskCtReturn* r) {
  int label = r->label;
  bool used = label >= 0 && (DWORD)label < c.labelCount && codeLabelUsed(label);
  if ((c.codeflags & CODE_OPTIMIZE) && !r->heapMark) {
    if (!used) {
      eMovImm(EAX, 1);
      codeEpilogue();
      return;
    }
    if (c.frameBytes == 0) {
      eMovImm(EAX, 1);
      codeEpilogue();
      codeDefineLabel(label);
      eXor(EAX, EAX);
      codeEpilogue();
      return;
    }
  }
  eMovImm(EAX, 1);
  if (used) {
    eJmpShort(CondAlways, 2);
    codeDefineLabel(label);
    eXor(EAX, EAX);
  }
  if (r->heapMark) {
    CodeOperand m;
    codeAddress(r->heapMark, &m, 3);
    eMovRM(EBX, &m);
    codeLoadImport(ECX, 0, RtlOrd_MNEXT);
    CodeOperand top = codeReg(ECX, 0);
    eMovMR(&top, EBX);
  }
  codeEpilogue();
}

// ---- 204 ---------------------------------------------------------------------------------------
int branchCond(int kind, int sense) {
  // {kinds}, sense 0, sense not 0
  struct Row {
    short kinds[10];
    BYTE no, yes;
  };
  static const Row rows[] = {
      {{VeskCtStmtCall}, CondE, CondNE},
      // Signed results: the integer comparisons and the run-time library's comparisons.
      {{VeskCtIntCmpLt, VeskCtBigCmpLt, VeskCtBigIntCmpLt, VeskCtIntBigCmpLt, VeskCtBigRealCmpLt,
        VeskCtRealBigCmpLt, VeskCtL32CmpLt},
       CondGE, CondL},
      {{VeskCtIntCmpGt, VeskCtBigCmpGt, VeskCtBigIntCmpGt, VeskCtIntBigCmpGt, VeskCtBigRealCmpGt,
        VeskCtRealBigCmpGt, VeskCtL32CmpGt},
       CondLE, CondG},
      {{VeskCtIntCmpLe, VeskCtBigCmpLe, VeskCtBigIntCmpLe, VeskCtIntBigCmpLe, VeskCtBigRealCmpLe,
        VeskCtRealBigCmpLe, VeskCtL32CmpLe},
       CondG, CondLE},
      {{VeskCtIntCmpGe, VeskCtBigCmpGe, VeskCtBigIntCmpGe, VeskCtIntBigCmpGe, VeskCtBigRealCmpGe,
        VeskCtRealBigCmpGe, VeskCtL32CmpGe},
       CondL, CondGE},
      {{VeskCtIntCmpNe, VeskCtBigCmpNe, VeskCtBigIntCmpNe, VeskCtIntBigCmpNe, VeskCtRealCmpNe, VeskCtIntRealCmpNe,
        VeskCtRealIntCmpNe, VeskCtBigRealCmpNe, VeskCtRealBigCmpNe, VeskCtL32CmpNe},
       CondE, CondNE},
      {{VeskCtIntCmpEq, VeskCtBigCmpEq, VeskCtBigIntCmpEq, VeskCtIntBigCmpEq, VeskCtRealCmpEq, VeskCtIntRealCmpEq,
        VeskCtRealIntCmpEq, VeskCtBigRealCmpEq, VeskCtRealBigCmpEq, VeskCtL32CmpEq},
       CondNE, CondE},
      // The x87 flags: unsigned.
      {{VeskCtRealCmpLt, VeskCtIntRealCmpLt, VeskCtRealIntCmpLt}, CondAE, CondB},
      {{VeskCtRealCmpGt, VeskCtIntRealCmpGt, VeskCtRealIntCmpGt}, CondBE, CondA},
      {{VeskCtRealCmpLe, VeskCtIntRealCmpLe, VeskCtRealIntCmpLe}, CondA, CondBE},
      {{VeskCtRealCmpGe, VeskCtIntRealCmpGe, VeskCtRealIntCmpGe}, CondB, CondAE},
  };
  for (const Row& r : rows)
    for (short k : r.kinds)
      if (k && k == kind) return sense ? r.yes : r.no;
  codeFail(CodeErrRealKind);
}

void branch(const VeskCtBranch* b) {
  const VeskCtree* cond = b->condition;
  if (!cond) codeFail(CodeErrTree);
  int jcc = branchCond(cond->kind, (int)b->sense);
  if (cond->kind == VeskCtStmtCall) {
    call((const VeskCtCall*)cond);
    eTest(EAX, EAX);
  } else if (codeIsRealKind(cond->kind)) {
    codeRealCondition(cond);  // the x87 flags, or a run-time comparison of L against R
  } else {
    codeExpr(cond, 0, ModeCmp);
  }
  codeFailJump(jcc, b->label);
}

void scope(const VeskCtScope* s) {
  DWORD depth = c.scopeCount;
  if (depth + 1 >= codeScopeCapacity()) codeFail(CodeErrTree);
  c.scopes[depth + 1] = c.scopes[depth] - (LONG)s->blockBytes;
  c.scopeCount = depth + 1;
  codeStatements(s->list);
  c.scopeCount = depth;
  c.scopes[depth] -= s->adjustment;
}

}  // namespace

extern "C" {

// Whether a statement list holds a statement that compares the stack with the frame pointer (a
// pred return or a no-choice-point block): such a routine keeps its frame pointer even when it
// makes no calls.
static int comparesWithFrame(const VeskCtree* s) {
  for (; s; s = CT(s->link)) {
    switch (s->kind) {
      case VeskCtStmtPredReturn:
      case VeskCtStmtNoChoice: return 1;
      case VeskCtStmtScope:
        if (comparesWithFrame(((const VeskCtScope*)s)->list)) return 1;
        break;
      case VeskCtStmtTable: {
        const VeskCtTable* t = (const VeskCtTable*)s;
        for (int i = 0; i < t->h.attr; i++)
          if (comparesWithFrame(t->arms[i])) return 1;
        break;
      }
      case VeskCtStmtCase: {
        const VeskCtCase* t = (const VeskCtCase*)s;
        if (comparesWithFrame(t->defaultList)) return 1;
        for (DWORD i = 0; i < t->count; i++)
          if (comparesWithFrame(t->arms[i].list)) return 1;
        break;
      }
    }
  }
  return 0;
}

static int gFramePointer;

void codeDecideFrame(void) {
  gFramePointer = !(c.codeflags & CODE_OMIT_FRAME) || (c.callFlags & 1) || comparesWithFrame(c.statements);
}

int codeUsesFramePointer(void) { return gFramePointer; }

void codePrologue(void) {
  if (codeUsesFramePointer()) ePush(EBP);
  if (c.frameBytes) eGroup1(AluSub, ESP, (LONG)c.frameBytes);
  if (codeUsesFramePointer()) eMovRR(EBP, ESP);
  c.pushDepth = 0;
}

void codeEpilogue(void) {
  if (c.frameBytes) eGroup1(AluAdd, ESP, (LONG)c.frameBytes);
  if (codeUsesFramePointer()) eByte(0x58 | EBP);
  eRet((int)c.paramBytes);
}

void codeQueryEntry(void) {
  // mov EAX, body; push EAX; push InitFlags; call [Init]; ret
  DWORD site = codeHere() + 1;
  eByteLong(0xB8, 0);
  DWORD bodyAt = codeHere();
  ePush(EAX);
  ePushImm((LONG)c.initFlags);
  eCallExport(0, RtlOrd_Init, 1);
  eByte(0xC3);
  bodyAt = codeHere();
  ePatchLong(c.codeBase + site, bodyAt);
  VeskReloc* r = codeReloc();
  r->flags = VeskRelocCodeToCode;
  r->site = site;
  r->module = 0;
  r->ordinal = 0;
  r->target = bodyAt;
  c.pushDepth = 0;
}

// The entry of a public proc or subr for callers outside the compiled modules, before its
// prologue: generated code keeps only EBP, where a C caller of the module's header expects EBX,
// ESI and EDI kept too.  The entry saves them, copies the arguments, calls the body behind it and
// restores them.  Its size is fixed, so that compiled callers can call the body directly.
void codeOutsideEntry(void) {
  DWORD n = c.paramBytes;
  BYTE b[VESK_OUTSIDE_ENTRY_BYTES] = {
      0x53, 0x56, 0x57,              // push ebx; push esi; push edi
      0x8D, 0x74, 0x24, 0x10,        // lea esi, [esp + 16]: the first argument
      0xB9, 0, 0, 0, 0,              // mov ecx, n / 4
      0x81, 0xEC, 0, 0, 0, 0,        // sub esp, n
      0x8B, 0xFC,                    // mov edi, esp
      0xFC,                          // cld
      0xF3, 0xA5,                    // rep movsd
      0xE8, 0x06, 0x00, 0x00, 0x00,  // call the body
      0x5F, 0x5E, 0x5B,              // pop edi; pop esi; pop ebx
      0xC2, 0, 0                     // ret n
  };
  static_assert(sizeof b == 34, "the outside entry's size is fixed");
  DWORD words = n / 4;
  memcpy(b + 8, &words, 4);
  memcpy(b + 14, &n, 4);
  b[32] = (BYTE)n;
  b[33] = (BYTE)(n >> 8);
  DWORD at = c.routineSize;
  codeRoom(sizeof b);
  memcpy(codeAt(at), b, sizeof b);
}

void codeStatements(const VeskCtree* s) {
  for (; s; s = CT(s->link)) {
    c.pushDepth = 0;
    switch (s->kind) {
      case VeskCtStmtAssign: assign((const VeskCtAssign*)s); break;
      case VeskCtStmtCall: call((const VeskCtCall*)s); break;
      case VeskCtStmtTable: denseTable((const VeskCtTable*)s); break;
      case VeskCtStmtPredReturn: predReturn(); break;
      case VeskCtStmtBranch: branch((const VeskCtBranch*)s); break;
      case VeskCtStmtReturn: procReturn((const VeskCtReturn*)s); break;
      case VeskCtStmtJump: codeJump(CondAlways, ((const VeskCtLabel*)s)->label); break;
      case VeskCtStmtLabel: codeDefineLabel(((const VeskCtLabel*)s)->label); break;
      case VeskCtStmtJumpBack: {
        int label = ((const VeskCtLabel*)s)->label;
        if (!codeLabelDefined(label)) codeFail(CodeErrTree);
        codeJump(CondAlways, label);
        break;
      }
      case VeskCtStmtNoChoice: {
        eAluRR(AluCmp, ESP, EBP);
        eJmpNear(CondB, 0);
        DWORD site = c.routineSize - 4;
        codeStatements(((const VeskCtBlock*)s)->list);
        ePatchLong(codeAt(site), c.routineSize - (site + 4));
        break;
      }
      case VeskCtStmtScope: scope((const VeskCtScope*)s); break;
      case VeskCtStmtCase: sparseTable((const VeskCtCase*)s); break;
      case VeskCtStmtPosition: codeDebugLine(s); break;
      case VeskCtStmtNop: break;
      default: codeFail(CodeErrTree);
    }
  }
}

}  // extern "C"
