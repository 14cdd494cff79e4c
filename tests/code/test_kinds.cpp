// Every code-tree kind of the analyser's kind list meets the generator: each is translated in the
// place the analyser puts it (comparisons as branch conditions, other expressions as assignment
// sources, operands as addresses or arguments), or rejected with internal error CodeErrTree when
// the generator is not meant to evaluate it.  A kind added to the list, or a family left out of
// a dispatch (the branch table, the R or L dispatch), fails here.
#include <algorithm>

#include "code_test.h"

using namespace ct;

namespace {

class KindTest : public CodeTest {
 protected:
  Frame f{.params = 0, .frame = 24};
  // Operands of the three value types: I and R values, and L operands, which are addresses.
  VeskCtree* value(char type) {
    switch (type) {
      case 'I': return Load(f.local(4));
      case 'R': return Load(f.local(16), VeskCtRealLoad);
      default: return f.local(24);
    }
  }
  VeskCtree* leaf(int kind) {
    switch (kind) {
      case VeskCtOffsetKind: return veskOffset(f.local(8), 4);
      case VeskCtDerefKind: return veskDeref(f.local(8));
      case VeskCtIndexKind: return veskIndex(f.local(24), value('I'), 4, 0);
      case VeskCtSlotKind: return f.local(8);
      default: return veskDataOperand(1, -1, 0);
    }
  }
  VeskCtree* nop() { return veskNewCtree(VeskCtStmtNop, 4); }
  VeskCtree* statement(int kind) {
    switch (kind) {
      case VeskCtStmtAssign: return Assign(f.local(4), K(1));
      case VeskCtStmtCall: return Call(1, 3, {});
      case VeskCtStmtTable: return Dense(value('I'), {nop()});
      case VeskCtStmtPredReturn: return PredReturn();
      case VeskCtStmtBranch: return Branch(Bin(VeskCtIntCmpLt, value('I'), value('I')), 0, 0);
      case VeskCtStmtReturn: return Return(0);
      case VeskCtStmtJump: return LabelStmt(kind, 0);
      case VeskCtStmtLabel:
      case VeskCtStmtJumpBack: return LabelStmt(kind, 1);
      case VeskCtStmtNoChoice: {
        VeskCtBlock* b = (VeskCtBlock*)veskNewCtree(kind, sizeof(VeskCtBlock) - 4);
        b->list = nop();
        return &b->h;
      }
      case VeskCtStmtScope: {
        VeskCtScope* s = (VeskCtScope*)veskNewCtree(kind, sizeof(VeskCtScope) - 4);
        s->h.attr = 1;
        s->list = nop();
        s->blockBytes = 4;
        return &s->h;
      }
      case VeskCtStmtCase: return Sparse(0, value('I'), nullptr, {});
      case VeskCtStmtPosition: return Position(1, 1, 0);
      case VeskCtStmtNop: return nop();
    }
    ADD_FAILURE() << "no statement of kind " << kind;
    return nop();
  }
};

bool isComparison(int k) {
  return veskCtIsIntCompare(k) || veskCtIsL32Compare(k) || veskCtIsBigCompare(k) || veskCtIsRealCompare(k) ||
         veskCtIsIntRealCompare(k) || veskCtIsRealIntCompare(k) || veskCtIsBigRealCompare(k) ||
         veskCtIsRealBigCompare(k);
}

// The operand types of a binary kind, left and right, by its family.
const char* binaryTypes(int k) {
  if (veskCtIn(k, VeskCtBigCmpLt, VeskCtBigCmpEq)) return "LL";
  if (veskCtIn(k, VeskCtBigIntCmpLt, VeskCtBigIntCmpEq)) return "LI";
  if (veskCtIn(k, VeskCtIntBigCmpLt, VeskCtIntBigCmpEq)) return "IL";
  if (veskCtIsRealCompare(k) || veskCtIn(k, VeskCtRealAdd, VeskCtRealDiv)) return "RR";
  if (veskCtIn(k, VeskCtIntRealMul, VeskCtIntRealCmpEq)) return "IR";
  if (veskCtIn(k, VeskCtRealIntMul, VeskCtRealIntCmpEq)) return "RI";
  if (veskCtIn(k, VeskCtBigRealMul, VeskCtBigRealCmpEq)) return "LR";
  if (veskCtIn(k, VeskCtRealBigMul, VeskCtRealBigCmpEq)) return "RL";
  return "II";  // I and L32
}

// The operand of a unary kind: 'A' an address, otherwise a value type.
char unaryType(int k) {
  switch (k) {
    case VeskCtIntLoad:
    case VeskCtL32Load:
    case VeskCtRealLoad: return 'A';
    case VeskCtRealNeg: return 'R';
    case VeskCtBigToReal:
    case VeskCtBigUnary: return 'L';
    default: return 'I';
  }
}

TEST_F(KindTest, EveryListedKindIsTranslatedOrRejected) {
  struct Kind {
    const char* name;
    int kind;
    char form;  // O operand, C constant, U unary, B binary, G range, S statement
  };
  static const Kind kinds[] = {
#define KIND_FORM_OPERAND 'O'
#define KIND_FORM_CONSTANT 'C'
#define KIND_FORM_UNARY 'U'
#define KIND_FORM_BINARY 'B'
#define KIND_FORM_RANGE 'G'
#define KIND_FORM_STMT 'S'
#define KIND_ROW(name, kind, form) {#name, kind, KIND_FORM_##form},
      VESK_CT_KINDS(KIND_ROW)
#undef KIND_ROW
  };
  // Kinds the generator never evaluates: L constants and strings live in the data image, and the
  // unary L kind is built by no translation.
  const int rejected[] = {VeskCtBigKind, VeskCtString, VeskCtBigUnary};
  for (const Kind& k : kinds) {
    startModule();
    memset(&veskBuild, 0, sizeof veskBuild);
    VeskCtree* node = nullptr;
    List body;
    switch (k.form) {
      case 'O':
        if (k.kind == VeskCtStackKind) body.add(Call(1, 3, {veskNewCtree(VeskCtStackKind, 4)}));
        else node = leaf(k.kind);
        break;
      case 'C':
        if (k.kind == VeskCtRealConst) node = RK(2.5);
        else if (k.kind == VeskCtEntryKind) node = veskEntryAddress(1, 3, 0);
        else node = K(7, k.kind);
        break;
      case 'U': {
        char t = unaryType(k.kind);
        node = Un(k.kind, t == 'A' ? f.local(4) : value(t));
        break;
      }
      case 'B': {
        const char* t = binaryTypes(k.kind);
        node = Bin(k.kind, value(t[0]), value(t[1]));
        break;
      }
      case 'G':  // no bounds (36: no big-integer records)
        if (k.kind == VeskCtBigRange) node = Range(k.kind, value('L'), 0, 0, 0);
        else node = Range(k.kind, value('I'), 0x7FFFFFFF, 0x80000000, 0);
        break;
      case 'S':
        if (k.kind == VeskCtStmtJumpBack) body.add(statement(VeskCtStmtLabel));
        body.add(statement(k.kind));
        break;
    }
    if (node) body.add(isComparison(k.kind) ? Branch(node, 0, 0) : Assign(f.local(12), node));
    body.add(Return(0));
    Routine r{.frame = f.frame, .labels = 2, .scopes = 1, .body = body.first};
    LONG at = generate(r);
    bool reject = std::find(std::begin(rejected), std::end(rejected), k.kind) != std::end(rejected);
    if (reject) {
      EXPECT_EQ(at, -1) << k.name;
      EXPECT_EQ(codeLastError, CodeErrTree) << k.name;
    } else {
      EXPECT_GE(at, 0) << k.name << " (" << k.kind << "): internal error " << codeLastError;
    }
  }
}

}  // namespace
