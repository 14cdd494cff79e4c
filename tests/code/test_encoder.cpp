// The instruction encoder, byte for byte: every form with its deliberate (non-minimal) choices.
#include <functional>
#include "code_test.h"

using namespace ct;

namespace {

// The outcome of one emission. After an encoder error just error is set, and the bytes, depth and
// relocations keep their empty defaults, so a test must look at error before it trusts an empty
// result.
struct Emitted {
  std::vector<BYTE> bytes;
  int error = 0;
  DWORD pushDepth = 0;
  std::vector<VeskReloc> relocs;
};

// Runs one encoder call sequence as if it were a whole routine. Offset, size, push depth and
// relocation list are reset first, so the bytes start at c.codeBase and each relocation site
// counts from the first byte emitted. Module 1 becomes the current one, which makes
// codeAbsolute(1, ...) the module's own data and module 0 a foreign one.
Emitted emit(const std::function<void()>& f) {
  Emitted e;
  c.routineOffset = 0;
  c.routineSize = 0;
  c.pushDepth = 0;
  c.relocs = nullptr;
  c.moduleIndex = 1;
  static std::function<void()> body;
  body = f;
  // setjmp gives 0 on the first pass, and an encoder error comes back here with its nonzero code.
  // The callable is stored before this point and e is written only after body has returned or
  // jumped, so no local is left indeterminate by the jump.
  int code = setjmp(codeJump_);
  if (code == 0) {
    body();
  } else {
    e.error = code;
    return e;
  }
  e.bytes.assign(c.codeBase, c.codeBase + c.routineSize);
  e.pushDepth = c.pushDepth;
  // The records are copied in list order, so they can still be compared after a later emission has
  // reset c.relocs. The next pointers in the copies still lead into the old list and are not
  // followed.
  for (VeskReloc* r = c.relocs; r; r = r->next) e.relocs.push_back(*r);
  return e;
}

using zqtest::hex;

// One row of the byte table. The expected text must match the output of zqtest::hex exactly, with
// upper-case pairs and single spaces, and an empty string means that the call emits nothing, as
// for a move of a register to itself.
struct Case {
  const char* what;
  std::function<void()> f;
  const char* bytes;
};

class EncoderTest : public CodeTest {};

TEST_F(EncoderTest, FormsGiveTheirExactBytes) {
  // Bases and displacements that hit the special cases of x86 addressing. EBP without displacement
  // still needs a zero byte (45 00), because that ModRM form without one means a bare address; ESP
  // needs a SIB byte (04 24); 8 and -4 fit one byte, while 1000 takes four.
  CodeOperand ebp0 = codeReg(EBP, 0), esp0 = codeReg(ESP, 0), ebx8 = codeReg(EBX, 8), esi1000 = codeReg(ESI, 1000),
              ecxm4 = codeReg(ECX, -4);
  // The scale is given as the factor itself. Index EAX times 4 on base EDX becomes SIB byte 82:
  // scale bits 10, index 000, base 010.
  CodeOperand sib = codeReg(EDX, 0x10);
  sib.index = EAX;
  sib.scale = 4;
  // Operands in the module's own data. Their offset stands in the code as a four-byte field that a
  // relocation refers to, so the one based on ECX keeps a 32-bit displacement although 8 would fit
  // a byte.
  CodeOperand own = codeAbsolute(1, -1, 0x40);
  CodeOperand ownIndexed = codeAbsolute(1, -1, 0x40);
  ownIndexed.index = EAX;
  ownIndexed.scale = 4;
  CodeOperand ownBased = codeAbsolute(1, -1, 8);
  ownBased.base = ECX;
  // The immediate limits differ by instruction. Group 1 on a register other than EAX uses one
  // sign-extended byte where the value fits, so 100 is short and 128 is long; cmp eax, 5 is short
  // too, unlike add eax, 100. push takes its short form for -127 but the long one for -128. Note
  // also that mov edx, 0 becomes an xor and cmp eax, 0 a test, so the first changes the flags
  // where a real mov would not.
  const Case cases[] = {
      // group 1 with the accumulator's short form always taking imm32
      {"add eax, 100", [] { eGroup1(AluAdd, EAX, 100); }, "05 64 00 00 00"},
      {"add ecx, 100", [] { eGroup1(AluAdd, ECX, 100); }, "83 C1 64"},
      {"add ecx, 1000", [] { eGroup1(AluAdd, ECX, 1000); }, "81 C1 E8 03 00 00"},
      {"sbb eax, -1", [] { eGroup1(AluSbb, EAX, -1); }, "1D FF FF FF FF"},
      {"sbb edx, -1", [] { eGroup1(AluSbb, EDX, -1); }, "83 DA FF"},
      {"and edx, 7", [] { eGroup1(AluAnd, EDX, 7); }, "83 E2 07"},
      {"and eax, 255", [] { eGroup1(AluAnd, EAX, 255); }, "25 FF 00 00 00"},
      {"sub esp, 8", [] { eGroup1(AluSub, ESP, 8); }, "83 EC 08"},
      {"sub eax, -128", [] { eGroup1(AluSub, EAX, -128); }, "2D 80 FF FF FF"},
      {"sub ebx, 128", [] { eGroup1(AluSub, EBX, 128); }, "81 EB 80 00 00 00"},
      // cmp
      {"cmp eax, 1000", [] { eCmpImm(EAX, 1000); }, "3D E8 03 00 00"},
      {"cmp eax, 0", [] { eCmpImm(EAX, 0); }, "85 C0"},
      {"cmp eax, 5", [] { eCmpImm(EAX, 5); }, "83 F8 05"},
      {"cmp edi, -1000", [] { eCmpImm(EDI, -1000); }, "81 FF 18 FC FF FF"},
      {"cmp ecx, 0x80000000", [] { eCmpImm(ECX, (LONG)0x80000000); }, "81 F9 00 00 00 80"},
      // mov
      {"mov edx, 0", [] { eMovImm(EDX, 0); }, "33 D2"},
      {"mov ebx, 1", [] { eMovImm(EBX, 1); }, "BB 01 00 00 00"},
      {"mov esi, esi", [] { eMovRR(ESI, ESI); }, ""},
      {"mov ecx, eax", [] { eMovRR(ECX, EAX); }, "8B C8"},
      {"mov eax, [ebp]", [&] { eMovRM(EAX, &ebp0); }, "8B 45 00"},
      {"mov eax, [esp]", [&] { eMovRM(EAX, &esp0); }, "8B 04 24"},
      {"mov [ebx+8], edx", [&] { eMovMR(&ebx8, EDX); }, "89 53 08"},
      {"lea edi, [esi+1000]", [&] { eLea(EDI, &esi1000); }, "8D BE E8 03 00 00"},
      {"lea eax, [edx+eax*4+16]", [&] { eLea(EAX, &sib); }, "8D 44 82 10"},
      {"mov eax, [own data]", [&] { eMovRM(EAX, &own); }, "8B 05 40 00 00 00"},
      {"mov ecx, [ecx+own data] (disp32)", [&] { eMovRM(ECX, &ownBased); }, "8B 89 08 00 00 00"},
      {"jmp [eax*4+table]", [&] { eJmpM(&ownIndexed); }, "FF 24 85 40 00 00 00"},
      {"mov eax, own data address", [&] { eMovImmReloc(EAX, &own); }, "B8 40 00 00 00"},
      {"mov dword [ecx-4], 7", [&] { eMovMImm(&ecxm4, 7); }, "C7 41 FC 07 00 00 00"},
      // arithmetic
      {"add ecx, [ebx+8]", [&] { eAluRM(AluAdd, ECX, &ebx8); }, "03 4B 08"},
      {"sub eax, [ebp]", [&] { eAluRM(AluSub, EAX, &ebp0); }, "2B 45 00"},
      {"cmp edx, [esp]", [&] { eAluRM(AluCmp, EDX, &esp0); }, "3B 14 24"},
      {"add eax, ecx", [] { eAluRR(AluAdd, EAX, ECX); }, "03 C1"},
      {"sub esi, edi", [] { eAluRR(AluSub, ESI, EDI); }, "2B F7"},
      {"cmp esp, ebp", [] { eAluRR(AluCmp, ESP, EBP); }, "3B E5"},
      {"imul eax, ecx", [] { eImulRR(EAX, ECX); }, "0F AF C1"},
      {"imul edx, [ebx+8]; into", [&] { eImulRM(EDX, &ebx8); }, "0F AF 53 08 CE"},
      {"imul ecx (one operand)", [] { eImul1(ECX); }, "F7 E9"},
      {"neg ebx", [] { eNeg(EBX); }, "F7 DB"},
      {"test eax, eax", [] { eTest(EAX, EAX); }, "85 C0"},
      {"xor eax, eax", [] { eXor(EAX, EAX); }, "33 C0"},
      {"shl ecx, 3", [] { eShift(ShiftShl, ECX, 3); }, "C1 E1 03"},
      {"shr eax, 31", [] { eShift(ShiftShr, EAX, 31); }, "C1 E8 1F"},
      {"sar edx, 2", [] { eShift(ShiftSar, EDX, 2); }, "C1 FA 02"},
      {"sar ecx, 1", [] { eShift(ShiftSar, ECX, 1); }, "D1 F9"},
      {"cdq; into", [] { eCdq(); eInto(); }, "99 CE"},
      // stack
      {"push ebp; pop ebp", [] { ePush(EBP); ePop(EBP); }, "55 5D"},
      {"push 127", [] { ePushImm(127); }, "6A 7F"},
      {"push -127", [] { ePushImm(-127); }, "6A 81"},
      {"push -128", [] { ePushImm(-128); }, "68 80 FF FF FF"},
      {"push 128", [] { ePushImm(128); }, "68 80 00 00 00"},
      {"push [ebp]", [&] { ePushM(&ebp0); }, "FF 75 00"},
      {"push own data address", [&] { ePushImmReloc(&own); }, "68 40 00 00 00"},
      {"ret", [] { eRet(0); }, "C3"},
      {"ret 12", [] { eRet(12); }, "C2 0C 00"},
      // jumps
      {"jmp short", [] { eJmpShort(CondAlways, 5); }, "EB 05"},
      {"je short", [] { eJmpShort(CondE, -2); }, "74 FE"},
      {"jae short", [] { eJmpShort(CondAE, 6); }, "73 06"},
      {"jge short", [] { eJmpShort(CondGE, 1); }, "7D 01"},
      {"jle jg", [] { eJmpShort(CondLE, 1); eJmpShort(CondG, 1); }, "7E 01 7F 01"},
      {"jmp near", [] { eJmpNear(CondAlways, 0x100); }, "E9 00 01 00 00"},
      {"near conditions",
       [] {
         // Relies on the condition constants from CondAE to CondNE being consecutive. The expected
         // text lists them in that order: ae, a, be, b, ge, g, le, l, e, ne, six bytes each.
         for (int cc = CondAE; cc <= CondNE; cc++) eJmpNear(cc, 0);
       },
       "0F 83 00 00 00 00 0F 87 00 00 00 00 0F 86 00 00 00 00 0F 82 00 00 00 00 0F 8D 00 00 00 00 "
       "0F 8F 00 00 00 00 0F 8E 00 00 00 00 0F 8C 00 00 00 00 0F 84 00 00 00 00 0F 85 00 00 00 00"},
      // x87
      {"fild dword [ebp]", [&] { eFpuMem(FpuFild32, &ebp0); }, "DB 45 00 9B"},
      {"fld qword [ebx+8]", [&] { eFpuMem(FpuFld64, &ebx8); }, "DD 43 08 9B"},
      {"fstp qword [esp]", [&] { eFpuMem(FpuFstp64, &esp0); }, "DD 1C 24 9B"},
      {"register forms",
       [] {
         // Each x87 operation is followed by 9B (fwait), which lets a pending floating-point
         // exception surface right there and not at some later x87 instruction. The status
         // transfer in the next row has none.
         eFpu(FpuFcompp);
         eFpu(FpuFchs);
         eFpu(FpuFldz);
         eFpu(FpuFld1);
         eFpu(FpuFmulp);
         eFpu(FpuFaddp);
         eFpu(FpuFdivp);
         eFpu(FpuFsubp);
       },
       "DE D9 9B D9 E0 9B D9 EE 9B D9 E8 9B DE C9 9B DE C1 9B DE F9 9B DE E9 9B"},
      {"fnstsw ax; sahf", [] { eStatusToFlags(); }, "DF E0 9E"},
  };
  for (const Case& t : cases) {
    Emitted e = emit(t.f);
    // Checked apart from the bytes, because a failed emission also has no bytes and would
    // otherwise pass for the row that expects none.
    EXPECT_EQ(e.error, 0) << t.what;
    EXPECT_EQ(hex(e.bytes), t.bytes) << t.what;
  }
}

// The push depth counts bytes of stack, not bytes of code: push 1 takes two code bytes and push
// 1000 takes five, yet each adds 4, giving 8. A pop takes 4 off again, and a plain move leaves the
// depth alone.
TEST_F(EncoderTest, PushAndPopKeepThePushDepth) {
  CodeOperand ebp0 = codeReg(EBP, 0);
  CodeOperand own = codeAbsolute(1, -1, 0);
  struct {
    std::function<void()> f;
    DWORD depth;
  } cases[] = {
      {[] { ePush(EAX); }, 4},
      {[] { ePush(EAX); ePop(ECX); }, 0},
      {[] { ePushImm(1); ePushImm(1000); }, 8},
      {[&] { ePushM(&ebp0); }, 4},
      {[&] { ePushImmReloc(&own); }, 4},
      {[] { eMovImm(EAX, 3); }, 0},
  };
  for (auto& t : cases) EXPECT_EQ(emit(t.f).pushDepth, t.depth);
}

// The site is the offset of the four-byte field inside the instruction, so it follows from the
// opcode length: 1 after B8, 68, E8 or E9, 2 after an opcode with ModRM or a near conditional
// jump, and 4 when a two-byte short jump stands before the indirect jump. For mov dword [own], 5
// it names the address and not the immediate behind it.
TEST_F(EncoderTest, AbsoluteOperandsRecordTheirRelocations) {
  CodeOperand own = codeAbsolute(1, -1, 0x40);
  CodeOperand foreign = codeAbsolute(0, 8, 0);
  struct {
    const char* what;
    std::function<void()> f;
    DWORD flags, site, module, ordinal, target;
  } cases[] = {
      {"mov eax, [own]", [&] { eMovRM(EAX, &own); }, 0x28, 2, 0, 0, 0x40},
      {"mov ecx, [STW slot]", [&] { eMovRM(ECX, &foreign); }, 0x2C, 2, 0, 8, 0},
      {"mov edx, own address", [&] { eMovImmReloc(EDX, &own); }, 0x28, 1, 0, 0, 0x40},
      {"push own address", [&] { ePushImmReloc(&own); }, 0x28, 1, 0, 0, 0x40},
      {"mov dword [own], 5", [&] { eMovMImm(&own, 5); }, 0x28, 2, 0, 0, 0x40},
      {"call [Fail slot]", [] { eCallExport(0, 21, 0); }, 0x1C, 2, 0, 21, 0},
      {"call own entry", [] { eCallExport(1, 3, 0); }, 0x1C, 1, 1, 3, 0},
      {"call own entry through its slot", [] { eCallExport(1, 3, 1); }, 0x1C, 2, 1, 3, 0},
      {"jmp own entry", [] { eJumpExport(CondAlways, 1, 3); }, 0x1C, 1, 1, 3, 0},
      {"jge own entry", [] { eJumpExport(CondGE, 1, 3); }, 0x1C, 2, 1, 3, 0},
      {"jmp [Fail slot]", [] { eJumpExport(CondAlways, 0, 21); }, 0x1C, 2, 0, 21, 0},
      {"jge [Fail slot]", [] { eJumpExport(CondGE, 0, 21); }, 0x1C, 4, 0, 21, 0},
  };
  for (auto& t : cases) {
    Emitted e = emit(t.f);
    // Exactly one record is expected, and the test stops here otherwise, since the lines below
    // index the first one.
    ASSERT_EQ(e.relocs.size(), 1u) << t.what;
    EXPECT_EQ(e.relocs[0].flags, t.flags) << t.what;
    EXPECT_EQ(e.relocs[0].site, t.site) << t.what;
    EXPECT_EQ(e.relocs[0].target, t.target) << t.what;
    // Module and ordinal are compared just for records with bit 4 set, as in 0x2C and 0x1C. Rows
    // with 0x28 refer to own data by target alone, and the zeros in their two columns are fillers.
    if (t.flags & 4) {
      EXPECT_EQ(e.relocs[0].module, t.module) << t.what;
      EXPECT_EQ(e.relocs[0].ordinal, t.ordinal) << t.what;
    }
  }
}

// A conditional jump to an export of another module goes through its import slot, which holds an
// absolute address: the inverted short jump over an indirect jump, for every condition.
TEST_F(EncoderTest, ConditionalJumpsToForeignExportsAreIndirect) {
  struct {
    int cond;
    const char* bytes;
  } cases[] = {
      {CondE, "75 06 FF 25 00 00 00 00"},  {CondNE, "74 06 FF 25 00 00 00 00"},
      {CondGE, "7C 06 FF 25 00 00 00 00"}, {CondG, "7E 06 FF 25 00 00 00 00"},
      {CondLE, "7F 06 FF 25 00 00 00 00"}, {CondL, "7D 06 FF 25 00 00 00 00"},
      {CondAE, "72 06 FF 25 00 00 00 00"}, {CondA, "76 06 FF 25 00 00 00 00"},
      {CondBE, "77 06 FF 25 00 00 00 00"}, {CondB, "73 06 FF 25 00 00 00 00"},
      {CondAlways, "FF 25 00 00 00 00"},
  };
  // The 06 is the length of FF 25 with its four address bytes, so the inverted jump lands just
  // behind the indirect one: je turns into jne over six bytes. CondAlways has nothing to invert
  // and gives those six bytes alone.
  for (auto& t : cases) {
    Emitted e = emit([&] { eJumpExport(t.cond, 0, 21); });
    EXPECT_EQ(hex(e.bytes), t.bytes) << t.cond;
  }
}

// idiv divides EDX:EAX and leaves the quotient in EAX and the remainder in EDX, so other registers
// have to be moved in and out. The arguments are the dividend register, which also receives the
// result, the divisor register or -1 with a memory operand, a flag for the remainder and a flag
// that EDX is live. The result is moved out before the pops, which would overwrite it.
TEST_F(EncoderTest, DivisionKeepsDivisorAndLiveRegisters) {
  CodeOperand edxMem = codeReg(EDX, 4), ebx8 = codeReg(EBX, 8), esp4 = codeReg(ESP, 4);
  // The stack offset of a saved divisor depends on what was pushed after it. In ebx / eax with EDX
  // live, EAX goes first and EDX second, so the divisor is read from [esp+4]; without the push of
  // EDX it would be at [esp].
  struct {
    const char* what;
    std::function<void()> f;
    const char* bytes;
  } cases[] = {
      {"eax / ecx", [] { eDivide(EAX, ECX, nullptr, 0, 0); }, "99 F7 F9"},
      {"eax mod ecx", [] { eDivide(EAX, ECX, nullptr, 1, 0); }, "99 F7 F9 8B C2"},
      {"ecx / ebx: the plain sequence", [] { eDivide(ECX, EBX, nullptr, 0, 0); }, "50 8B C1 99 F7 FB 8B C8 58"},
      // The divisor in EDX would be destroyed by cdq: it is divided from its saved copy.
      {"ecx / edx", [] { eDivide(ECX, EDX, nullptr, 0, 0); }, "50 52 8B C1 99 F7 3C 24 8B C8 5A 58"},
      {"ecx mod edx", [] { eDivide(ECX, EDX, nullptr, 1, 0); }, "50 52 8B C1 99 F7 3C 24 8B CA 5A 58"},
      // The divisor in EAX would be destroyed by the move of the dividend.
      {"edx / eax", [] { eDivide(EDX, EAX, nullptr, 0, 0); }, "50 8B C2 99 F7 3C 24 8B D0 58"},
      {"ebx / eax with edx live", [] { eDivide(EBX, EAX, nullptr, 0, 1); }, "50 52 8B C3 99 F7 7C 24 04 8B D8 5A 58"},
      {"ebx mod esi with edx live", [] { eDivide(EBX, ESI, nullptr, 1, 1); }, "50 52 8B C3 99 F7 FE 8B DA 5A 58"},
      {"eax / [ebx+8]", [&] { eDivide(EAX, -1, &ebx8, 0, 0); }, "99 F7 7B 08"},
      // A memory divisor addressed through EDX (or ESP) is copied first.
      {"ecx / [edx+4]", [&] { eDivide(ECX, -1, &edxMem, 0, 0); },
       "FF 72 04 50 8B C1 99 F7 7C 24 04 8B C8 58 83 C4 04"},
      {"eax / [esp+4]", [&] { eDivide(EAX, -1, &esp4, 0, 0); }, "FF 74 24 04 99 F7 3C 24 83 C4 04"},
  };
  for (auto& t : cases) {
    Emitted e = emit(t.f);
    EXPECT_EQ(hex(e.bytes), t.bytes) << t.what;
    // Dropping the copied divisor with add esp, 4 must lower the recorded depth just as a pop
    // does.
    EXPECT_EQ(e.pushDepth, 0u) << t.what;
  }
}

// ESP is refused as the base of an absolute operand, while ECX is accepted in the byte table
// above. The error leaves the encoder by the jump that emit catches, so it arrives here as a plain
// value.
TEST_F(EncoderTest, AnAbsoluteOperandCannotUseEspAsBase) {
  CodeOperand bad = codeAbsolute(1, -1, 0);
  bad.base = ESP;
  EXPECT_EQ(emit([&] { eMovRM(EAX, &bad); }).error, CodeErrTree);
}

}  // namespace
