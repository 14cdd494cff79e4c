// The disassembler of the listings: the instruction texts of hand-made byte sequences and of every
// form the code generator's encoder emits (checked against objdump as well), export names for
// calls, the argument notes, and the listing files of a built module's routine and data export,
// of a range that runs into unreadable memory and of a data dump.
#include "shelltest.h"

#include "codeint.h"
#include "hosttool.h"
#include "modtable.h"
#include "x86dis.h"

#include "../build_pane.h"
#include "driver.h"

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#ifndef ZQ_OBJDUMP
#define ZQ_OBJDUMP ""
#endif

namespace {

using Bytes = std::vector<BYTE>;

// One listed line. The offset counts from the first byte decoded, and the length is the number of
// bytes the line stands for, so consecutive lines cover the input without gaps. The objdump
// comparison checks both against the other tool's lines.
struct Line {
  DWORD offset;
  int length;
  std::string text;
};

// Decodes the bytes as a listing does (an undecodable byte is a "db" line), addresses from 0.
std::vector<Line> decode(const Bytes& code, X86Dis* state = nullptr) {
  // Callers that need the decoder's state after the last instruction pass their own object, as
  // ArgumentNotes does for the frame size. Either object is set up by x86Init below, so it may
  // come in uninitialised.
  X86Dis local;
  X86Dis* d = state ? state : &local;
  // The last argument is added to a pointer to get the printed address. With the negated buffer
  // address the first byte becomes 0, so branch targets read as offsets: in 90 EB FD the jump ends
  // at 3, and 3 - 3 gives 00000000h.
  x86Init(d, code.data(), (uint32_t)code.size(), -(int32_t)(uintptr_t)code.data());
  std::vector<Line> lines;
  while (d->pos < d->end) {
    // Kept because decoding moves pos; the offset, the length and the byte of a "db" line are all
    // taken from this start.
    const uint8_t* at = d->pos;
    int r = x86Decode(d);
    char db[16];
    // Zero or less covers both an undefined opcode and an instruction cut by the end of the range.
    // Either way one byte is listed and decoding resumes at the very next one, so 62 90 gives "db
    // 62h" and then a proper nop.
    if (r <= 0) {
      std::snprintf(db, sizeof db, "db     %02Xh", *at);
      // Sets the position outright, wherever the failed decode left it. This also guarantees
      // progress; without it the loop could meet the same byte forever.
      d->pos = at + 1;
    }
    lines.push_back({(DWORD)(at - code.data()), (int)(d->pos - at), r > 0 ? std::string(d->text) : db});
  }
  return lines;
}

// Drops offsets and lengths for the tests that compare only the wording.
std::vector<std::string> texts(const Bytes& code) {
  std::vector<std::string> out;
  for (const Line& l : decode(code)) out.push_back(l.text);
  return out;
}

// ---- the Part's cases and the prefix forms --------------------------------------------------------
struct ByteCase {
  const char* what;
  Bytes bytes;
  // One entry per decoded step, not per instruction. An operand size prefix 66 is a step of its
  // own with an empty text, and a mnemonic without operands keeps its padding blanks, as in "nop
  // ".
  std::vector<std::string> texts;
};

// Each case is decoded as one run because much of what is tested is state carried between steps:
// the 66 prefix must change the following instruction and no later one. So 66 B8 34 12 takes a
// two-byte immediate, and the B8 after it takes four bytes again.
TEST(Disasm, InstructionTexts) {
  const ByteCase cases[] = {
      {"prologue", {0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x0C}, {"push   ebp", "mov    ebp,esp", "sub    esp,0Ch"}},
      {"operand size: imm16 after the prefix line", {0x66, 0xB8, 0x34, 0x12, 0xB8, 0x34, 0x12, 0x00, 0x00},
       {"", "mov    eax,1234h", "mov    eax,00001234h"}},
      {"operand size: conversions and strings", {0x66, 0x99, 0x99, 0x66, 0x98, 0x98, 0x66, 0xA5, 0xA5, 0x66, 0xAB},
       {"", "cwd    ", "cdq    ", "", "cbw    ", "cwde   ", "", "movsw  ", "movsd  ", "", "stosw  "}},
      {"operand size: C7 and 81 take imm16, registers are 16-bit",
       {0x66, 0xC7, 0x45, 0xFC, 0x05, 0x00, 0x66, 0x81, 0xC1, 0x00, 0x01, 0x66, 0x89, 0xC8, 0x90},
       {"", "mov    word ptr [ebp-04h],0005h", "", "add    cx,0100h", "", "mov    ax,cx", "nop    "}},
      {"the prefix lasts one instruction", {0x66, 0x05, 0x01, 0x00, 0x05, 0x01, 0x00, 0x00, 0x00},
       {"", "add    ax,0001h", "add    eax,00000001h"}},
      {"undefined opcode", {0x62, 0x90}, {"db     62h", "nop    "}},
      {"unsupported two-byte opcode", {0x0F, 0x0F, 0xC3}, {"db     0Fh", "db     0Fh", "retn   "}},
      {"empty group entry", {0xF7, 0xC8, 0xFE, 0xD0}, {"db     F7h", "db     C8h", "db     FEh", "db     D0h"}},
      {"prefixes on lines of their own", {0xF3, 0xA4, 0xF0, 0x64, 0xA1, 0x00, 0x00, 0x00, 0x00, 0x2E, 0x90},
       {"rep    ", "movsb  ", "lock   ", "fs:", "mov    eax,[00000000h]", "cs:", "nop    "}},
      {"two-byte forms",
       {0x0F, 0xB6, 0xC1, 0x0F, 0xBF, 0x45, 0x08, 0x0F, 0x94, 0xC0, 0x0F, 0xA4, 0xC8, 0x04, 0x0F, 0xBA, 0xE0, 0x03,
        0x0F, 0xC9, 0x0F, 0xA0, 0x0F, 0x0B},
       {"movzx  eax,cl", "movsx  eax,word ptr [ebp+08h]", "sete   al", "shld   eax,ecx,04h", "bt     eax,03h", "bswap  ecx",
        "push   fs", "ud2    "}},
      {"x87", {0xD8, 0xC1, 0xD9, 0xCB, 0xD9, 0xE0, 0xD9, 0xE8, 0xDF, 0xEA, 0xDF, 0xE0, 0xDD, 0x45, 0x08, 0xD9, 0xD8},
       {"fadd   st(0),st(1)", "fxch   st(0),st(3)", "fchs   ", "fld1   ", "fucomip st(0),st(2)", "fstsw  ax",
        "fld    qword ptr [ebp+08h]", "db     D9h", "db     D8h"}},
      {"SIB forms", {0x8B, 0x44, 0x24, 0x08, 0x8B, 0x04, 0x8D, 0x10, 0x00, 0x00, 0x00, 0x8B, 0x44, 0x4A, 0xF0},
       {"mov    eax,[esp+08h]", "mov    eax,[00000010h+4*ecx]", "mov    eax,[edx+2*ecx-10h]"}},
      {"unary group operands", {0xF6, 0xC1, 0x07, 0xF7, 0xE1, 0xF7, 0xD0, 0xFE, 0xC0},
       {"test   cl,07h", "mul    ecx,eax", "not    eax", "inc    al"}},
      {"short jump target", {0x90, 0xEB, 0xFD}, {"nop    ", "jmp    short 00000000h"}},
  };
  for (const ByteCase& c : cases) EXPECT_EQ(texts(c.bytes), c.texts) << c.what;
}

// An instruction cut by the end of the range needs more bytes: the listing shows its bytes one
// by one.
TEST(Disasm, AnInstructionCutByTheEndIsNotReadPast) {
  // E8 is a call that needs four displacement bytes, and only one is left.
  Bytes code = {0x90, 0xE8, 0x01};
  X86Dis d;
  // An address adjustment of 0 will do, since neither decode here prints an address.
  x86Init(&d, code.data(), 3, 0);
  EXPECT_EQ(x86Decode(&d), 1);
  // -1 is the answer for "more bytes needed". A caller can tell it from a decoded instruction by
  // its sign, which is what the helper above relies on.
  EXPECT_EQ(x86Decode(&d), -1);
  EXPECT_EQ(d.pos, code.data() + 1) << "the pointer stays at the opcode";
  // After E8 is given up, 01 is tried as an opcode of its own. It needs an operand byte that is
  // not there either, so it becomes a second "db" line.
  EXPECT_EQ(texts(code), (std::vector<std::string>{"nop    ", "db     E8h", "db     01h"}));
}

// The frame size comes from "sub esp"; a displacement reaches an argument above the return
// address, the saved frame pointer and, where the frame pointer was set after it, the frame.
TEST(Disasm, ArgumentNotes) {
  struct Case {
    const char* what;
    Bytes bytes;
    // Bytes the prologue subtracts from esp: 12 for 83 EC 0C, and 256 for 81 EC 00 01 00 00.
    int frame;
    // Distance from the stack pointer, as it stands before the frame is reserved, up to the first
    // argument: 4 for the return address alone, 8 when ebp was pushed as well.
    int argBase;
    // Counts from 1, and 0 means the operand is no argument. With ebp set after a 12-byte frame,
    // [ebp+14h] is 20 - 12 - 8 = 0 bytes into the arguments, so number 1. With esp alone,
    // [esp+10h] is 16 - 8 - 4 = 4 bytes in, so number 2.
    int arg;  // of the last instruction
  };
  const Case cases[] = {
      {"ebp set before the frame", {0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x0C, 0x8B, 0x45, 0x08}, 12, 8, 1},
      {"ebp set before the frame, second", {0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x0C, 0x8B, 0x45, 0x0C}, 12, 8, 2},
      {"a local below", {0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x0C, 0x8B, 0x45, 0x04}, 12, 8, 0},
      {"ebp set after the frame", {0x55, 0x83, 0xEC, 0x0C, 0x8B, 0xEC, 0x8B, 0x45, 0x14}, 12, 8, 1},
      {"ebp set after the frame, a local", {0x55, 0x83, 0xEC, 0x0C, 0x8B, 0xEC, 0x8B, 0x45, 0x08}, 12, 8, 0},
      {"esp with no frame pointer", {0x83, 0xEC, 0x08, 0x8B, 0x44, 0x24, 0x10}, 8, 4, 2},
      {"frame size of a 32-bit immediate", {0x55, 0x8B, 0xEC, 0x81, 0xEC, 0x00, 0x01, 0x00, 0x00, 0x8B, 0x45, 0x08},
       256, 8, 1},
  };
  for (const Case& c : cases) {
    X86Dis d;
    // The lines are thrown away; what counts is the state left in d, which holds the frame size
    // found on the way and the displacement of the last instruction. The operand under test must
    // therefore come last in the bytes.
    decode(c.bytes, &d);
    EXPECT_EQ(d.frameSize, c.frame) << c.what;
    EXPECT_EQ(x86ArgNumber(&d, c.argBase), c.arg) << c.what;
  }
}

// ---- every form of the code generator's encoder ----------------------------------------------------
struct Form {
  const char* what;
  // Calls the encoder, which writes to the shared code buffer. It must be run through emitted(),
  // which resets that buffer and collects the bytes.
  std::function<void()> emit;
  std::vector<std::string> texts;
};

// Runs one form on a fresh routine and returns a copy of its bytes. The code buffer must have been
// reserved first, which the EncoderForms fixture does. The result is empty if the encoder bails
// out.
Bytes emitted(const std::function<void()>& f) {
  // Starting again at offset 0 makes each form overwrite the one before, so the bytes must be
  // copied out before the next call.
  c.routineOffset = 0;
  c.routineSize = 0;
  c.pushDepth = 0;
  c.relocs = nullptr;
  // Operands and calls that name module 1 thus refer to the module being generated. That is why
  // eCallExport(1, ...) becomes a direct call while eCallExport(0, ...) goes through an import
  // slot.
  c.moduleIndex = 1;
  // Static storage keeps the pointer out of the locals that a longjmp back to this function may
  // leave with indeterminate values. It also means the function must not be nested in itself.
  static const std::function<void()>* body;
  body = &f;
  // A longjmp to codeJump_ during the emit comes back here with a nonzero value. The empty result
  // then fails the caller's check for empty bytes and is not compared as a listing.
  if (setjmp(codeJump_) != 0) return {};
  (*body)();
  return Bytes(c.codeBase, c.codeBase + c.routineSize);
}

// Builds base + index * scale + disp on a register operand, where a small displacement may take
// one byte: indexed(EDX, EAX, 4, 0x10) lists as [edx+4*eax+10h].
CodeOperand indexed(int base, int index, int scale, LONG disp) {
  CodeOperand o = codeReg(base, disp);
  o.index = index;
  o.scale = scale;
  return o;
}
// The same shape built on an absolute address. Its displacement stays 32 bits wide even when
// small, as 8 on ecx lists as [ecx+00000008h]. CodeNoReg leaves out the base or the index, and
// scale is 0 where there is no index.
CodeOperand absoluteBased(int base, int index, int scale, LONG disp) {
  CodeOperand o = codeAbsolute(1, -1, disp);
  o.base = base;
  o.index = index;
  o.scale = scale;
  return o;
}

// Each row pins the encoding the encoder picks as well as its text. The values sit around the size
// limits: 100 fits a signed byte and lists as 64h, 128 does not and lists as 00000080h, and a push
// of -127 is short while -128 takes four bytes. Comparing with 0 turns into a test, and loading 0
// into an xor.
std::vector<Form> encoderForms() {
  // The lambdas below capture these by value. They run after this function has returned, so a
  // capture by reference would dangle.
  CodeOperand ebp8 = codeReg(EBP, 8), ebpM8 = codeReg(EBP, -8), ebp12 = codeReg(EBP, 12);
  // Branch texts are offsets from the start of the form's own bytes: the end of the instruction
  // plus its distance. A near jump of 5 bytes with distance 10h lists 00000015h. A conditional
  // jump to an import is the opposite condition hopping over a 6-byte indirect jump, so its je
  // goes to 2 + 6 = 8.
  return {
      {"add eax imm32", [] { eGroup1(AluAdd, EAX, 100); }, {"add    eax,00000064h"}},
      {"add r imm8", [] { eGroup1(AluAdd, ECX, 100); }, {"add    ecx,64h"}},
      {"sub r imm32", [] { eGroup1(AluSub, EBX, 128); }, {"sub    ebx,00000080h"}},
      {"sbb r -1", [] { eGroup1(AluSbb, EDX, -1); }, {"sbb    edx,FFh"}},
      {"and eax", [] { eGroup1(AluAnd, EAX, 255); }, {"and    eax,000000FFh"}},
      {"or r", [] { eGroup1(AluOr, ESI, 1); }, {"or     esi,01h"}},
      {"adc r", [] { eGroup1(AluAdc, EDI, 0); }, {"adc    edi,00h"}},
      {"xor r", [] { eGroup1(AluXor, EBP, 2000); }, {"xor    ebp,000007D0h"}},
      {"cmp r imm32", [] { eCmpImm(EDI, -1000); }, {"cmp    edi,FFFFFC18h"}},
      {"cmp eax imm32", [] { eCmpImm(EAX, 1000); }, {"cmp    eax,000003E8h"}},
      {"cmp r imm8", [] { eCmpImm(EAX, 5); }, {"cmp    eax,05h"}},
      {"cmp 0", [] { eCmpImm(ECX, 0); }, {"test   ecx,ecx"}},
      {"mov 0", [] { eMovImm(EDX, 0); }, {"xor    edx,edx"}},
      {"mov imm", [] { eMovImm(EBX, 1); }, {"mov    ebx,00000001h"}},
      {"mov imm relocated", [] { CodeOperand a = codeAbsolute(1, -1, 0x30); eMovImmReloc(ESI, &a); },
       {"mov    esi,00000030h"}},
      {"mov r r", [] { eMovRR(EAX, ECX); }, {"mov    eax,ecx"}},
      {"mov r [ebp+d8]", [=] { eMovRM(EAX, &ebp8); }, {"mov    eax,[ebp+08h]"}},
      {"mov r [r-d8]", [] { CodeOperand m = codeReg(ECX, -4); eMovRM(ECX, &m); }, {"mov    ecx,[ecx-04h]"}},
      {"mov r [r+d32]", [] { CodeOperand m = codeReg(ESI, 1000); eMovRM(EDX, &m); }, {"mov    edx,[esi+000003E8h]"}},
      {"mov r [r-d32]", [] { CodeOperand m = codeReg(EAX, -300); eMovRM(EDX, &m); }, {"mov    edx,[eax-0000012Ch]"}},
      {"mov r [esp]", [] { CodeOperand m = codeReg(ESP, 0); eMovRM(EAX, &m); }, {"mov    eax,[esp]"}},
      {"mov r [ebp+0]", [] { CodeOperand m = codeReg(EBP, 0); eMovRM(EAX, &m); }, {"mov    eax,[ebp+00h]"}},
      {"mov r [r]", [] { CodeOperand m = codeReg(EBX, 0); eMovRM(EDI, &m); }, {"mov    edi,[ebx]"}},
      {"mov [esp+d8] r", [] { CodeOperand m = codeReg(ESP, 8); eMovMR(&m, EBX); }, {"mov    [esp+08h],ebx"}},
      {"mov [esp+d32] r", [] { CodeOperand m = codeReg(ESP, 400); eMovMR(&m, EBX); },
       {"mov    [esp+00000190h],ebx"}},
      {"mov SIB d8", [] { CodeOperand m = indexed(EDX, EAX, 4, 0x10); eMovRM(EAX, &m); },
       {"mov    eax,[edx+4*eax+10h]"}},
      {"mov SIB no disp", [] { CodeOperand m = indexed(EAX, ECX, 1, 0); eMovRM(EAX, &m); }, {"mov    eax,[eax+1*ecx]"}},
      {"mov SIB d32", [] { CodeOperand m = indexed(EDI, EDX, 2, -300); eMovMR(&m, ECX); },
       {"mov    [edi+2*edx+FFFFFED4h],ecx"}},
      {"mov SIB ebp base", [] { CodeOperand m = indexed(EBP, ESI, 8, 0); eMovRM(EAX, &m); },
       {"mov    eax,[ebp+8*esi+00h]"}},
      {"mov absolute", [] { CodeOperand m = codeAbsolute(1, -1, 0x40); eMovRM(EAX, &m); }, {"mov    eax,[00000040h]"}},
      {"mov absolute indexed", [] { CodeOperand m = absoluteBased(CodeNoReg, EAX, 4, 0x40); eMovRM(EAX, &m); },
       {"mov    eax,[00000040h+4*eax]"}},
      {"mov absolute based", [] { CodeOperand m = absoluteBased(ECX, CodeNoReg, 0, 8); eMovMR(&m, EAX); },
       {"mov    [ecx+00000008h],eax"}},
      {"mov absolute based indexed", [] { CodeOperand m = absoluteBased(EDI, EDX, 2, 0x40); eMovRM(EBX, &m); },
       {"mov    ebx,[edi+2*edx+00000040h]"}},
      {"lea", [=] { eLea(EAX, &ebpM8); }, {"lea    eax,[ebp-08h]"}},
      {"alu r m", [=] { eAluRM(AluAdd, EAX, &ebp12); }, {"add    eax,[ebp+0Ch]"}},
      {"alu cmp r m", [=] { eAluRM(AluCmp, EDX, &ebp8); }, {"cmp    edx,[ebp+08h]"}},
      {"alu r r", [] { eAluRR(AluSub, EAX, ECX); }, {"sub    eax,ecx"}},
      {"cmp esp ebp", [] { eAluRR(AluCmp, ESP, EBP); }, {"cmp    esp,ebp"}},
      {"imul r r", [] { eImulRR(EAX, ECX); }, {"imul   eax,ecx"}},
      {"imul r m, into", [=] { eImulRM(EAX, &ebp8); }, {"imul   eax,[ebp+08h]", "into   "}},
      {"imul one", [] { eImul1(ECX); }, {"imul   ecx,eax"}},
      {"neg", [] { eNeg(EAX); }, {"neg    eax"}},
      {"test", [] { eTest(EAX, EDX); }, {"test   edx,eax"}},
      {"xor", [] { eXor(EBX, EBX); }, {"xor    ebx,ebx"}},
      {"shl imm", [] { eShift(ShiftShl, ECX, 3); }, {"shl    ecx,03h"}},
      {"shr imm", [] { eShift(ShiftShr, EDX, 5); }, {"shr    edx,05h"}},
      {"rol imm", [] { eShift(ShiftRol, EAX, 8); }, {"rol    eax,08h"}},
      {"ror imm", [] { eShift(ShiftRor, EAX, 8); }, {"ror    eax,08h"}},
      {"sar imm", [] { eShift(ShiftSar, ESI, 31); }, {"sar    esi,1Fh"}},
      {"sar 1", [] { eShift(ShiftSar, EAX, 1); }, {"sar    eax,1"}},
      {"cdq", [] { eCdq(); }, {"cdq    "}},
      {"into", [] { eInto(); }, {"into   "}},
      {"mov m imm", [] { CodeOperand m = codeReg(EBP, -4); eMovMImm(&m, 5); }, {"mov    [ebp-04h],00000005h"}},
      {"push pop", [] { ePush(EBX), ePop(ESI); }, {"push   ebx", "pop    esi"}},
      {"push imm8", [] { ePushImm(5), ePushImm(-127); }, {"push   05h", "push   81h"}},
      {"push imm32", [] { ePushImm(1000), ePushImm(-128); }, {"push   000003E8h", "push   FFFFFF80h"}},
      {"push imm relocated", [] { CodeOperand a = codeAbsolute(1, -1, 0x20); ePushImmReloc(&a); },
       {"push   00000020h"}},
      {"push m", [=] { ePushM(&ebp8); }, {"push   [ebp+08h]"}},
      {"push absolute", [] { CodeOperand m = codeAbsolute(1, -1, 0x40); ePushM(&m); }, {"push   [00000040h]"}},
      {"jmp m", [] { CodeOperand m = codeReg(EBX, 4); eJmpM(&m); }, {"jmp    [ebx+04h]"}},
      {"ret", [] { eRet(0); }, {"retn   "}},
      {"ret n", [] { eRet(8); }, {"retn   0008h"}},
      {"jmp short", [] { eJmpShort(CondAlways, 2); }, {"jmp    short 00000004h"}},
      {"jcc short", [] { eJmpShort(CondE, -2), eJmpShort(CondL, 0), eJmpShort(CondAE, 1); },
       {"je     00000000h", "jl     00000004h", "jae    00000007h"}},
      {"jcc short, all conditions",
       [] {
         // Each jump is two bytes long with distance 0 and so targets the instruction after it.
         // The expected targets run 2, 4, 6 and on to 14h for the tenth.
         for (int cond = 1; cond <= 10; cond++) eJmpShort(cond, 0);
       },
       {"jae    00000002h", "ja     00000004h", "jbe    00000006h", "jb     00000008h", "jge    0000000Ah",
        "jg     0000000Ch", "jle    0000000Eh", "jl     00000010h", "je     00000012h", "jne    00000014h"}},
      {"jmp near", [] { eJmpNear(CondAlways, 0x10); }, {"jmp    00000015h"}},
      {"jcc near", [] { eJmpNear(CondL, 0x100), eJmpNear(CondNE, -12); }, {"jl     00000106h", "jne    00000000h"}},
      {"call own export", [] { eCallExport(1, 3, 0); }, {"call   00000005h"}},
      {"call import slot", [] { eCallExport(0, RtlOrd_Init, 1); }, {"call   [00000000h]"}},
      {"jump own export", [] { eJumpExport(CondAlways, 1, 3); }, {"jmp    00000005h"}},
      {"jump import conditional", [] { eJumpExport(CondNE, 0, RtlOrd_Init); }, {"je     00000008h", "jmp    [00000000h]"}},
      {"divide", [] { eDivide(EBX, ECX, nullptr, 0, 0); },
       {"push   eax", "mov    eax,ebx", "cdq    ", "idiv   ecx,eax", "mov    ebx,eax", "pop    eax"}},
      {"divide memory, remainder", [=] { eDivide(EAX, -1, &ebp8, 1, 1); },
       {"push   edx", "cdq    ", "idiv   [ebp+08h],eax", "mov    eax,edx", "pop    edx"}},
      {"fild", [=] { eFpuMem(FpuFild32, &ebp8); }, {"fild   dword ptr [ebp+08h]", "fwait  "}},
      {"fld qword", [=] { eFpuMem(FpuFld64, &ebpM8); }, {"fld    qword ptr [ebp-08h]", "fwait  "}},
      {"fstp qword", [] { CodeOperand m = codeAbsolute(1, -1, 0x80); eFpuMem(FpuFstp64, &m); },
       {"fstp   qword ptr [00000080h]", "fwait  "}},
      {"fpu constants", [] { eFpu(FpuFldz), eFpu(FpuFld1), eFpu(FpuFchs); },
       {"fldz   ", "fwait  ", "fld1   ", "fwait  ", "fchs   ", "fwait  "}},
      {"fpu pops", [] { eFpu(FpuFaddp), eFpu(FpuFmulp), eFpu(FpuFsubp), eFpu(FpuFdivp), eFpu(FpuFcompp); },
       {"faddp  st(1),st(0)", "fwait  ", "fmulp  st(1),st(0)", "fwait  ", "fsubp  st(1),st(0)", "fwait  ",
        "fdivp  st(1),st(0)", "fwait  ", "fcompp ", "fwait  "}},
      {"status to flags", [] { eStatusToFlags(); }, {"fstsw  ax", "sahf   "}},
      // Written as raw bytes by the statement translator and the module stub.
      {"lea ebx frame d8, mov ebp [ebx], jmp [ebx+4]", [] { eBytes3(0x8D, 0x5D, 0x10), eBytes2(0x8B, 0x2B),
                                                           eBytes3(0xFF, 0x63, 0x04); },
       {"lea    ebx,[ebp+10h]", "mov    ebp,[ebx]", "jmp    [ebx+04h]"}},
      {"lea ebx frame d32", [] { eBytes2(0x8D, 0x9D), eLong(200); }, {"lea    ebx,[ebp+000000C8h]"}},
      {"module stub",
       [] {
         eBytes3(0x55, 0x8B, 0xEC), eByteLong(0xB8, 1), eByte(0x5D), eByteWord(0xC2, 12), eByte(0x90);
       },
       {"push   ebp", "mov    ebp,esp", "mov    eax,00000001h", "pop    ebp", "retn   000Ch", "nop    "}},
  };
}

// Provides the code buffer that emitted() writes to and reads back from; tests that run the
// encoder need this fixture.
class EncoderForms : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(codeReserve(), 1); }
};

TEST_F(EncoderForms, DecodeToTheirTexts) {
  for (const Form& f : encoderForms()) {
    Bytes b = emitted(f.emit);
    // Stops at the first form the encoder refused; an empty listing would only show up as a
    // confusing text difference.
    ASSERT_FALSE(b.empty()) << f.what;
    EXPECT_EQ(texts(b), f.texts) << f.what << ": " << zqtest::hex(b);
  }
}

// ---- against objdump ---------------------------------------------------------------------------------
// Both texts in one spelling: lower case, single blanks, no size words or "short", numbers as
// 32-bit values (a two-digit immediate of ours sign-extended, as the processor reads it), memory
// operands as base + index * scale + signed displacement, and the few names that differ.
std::string number(uint32_t v) {
  // Writes no leading zeros, so our 00000040h and objdump's 0x40 end up as the same string.
  char b[16];
  std::snprintf(b, sizeof b, "0x%x", v);
  return b;
}

// Reads a whole term as a hexadecimal number, in our spelling (digits and a final h) or objdump's
// (0x and digits). The text must already be lower case. It returns false and leaves the outputs
// alone for anything else, which is how register names are told from numbers. The digit count lets
// the caller recognise our one-byte immediates.
bool parseNumber(const std::string& t, bool ours, uint32_t* v, int* digits) {
  if (t.empty()) return false;
  if (!ours) {
    if (t.size() < 3 || t[0] != '0' || t[1] != 'x') return false;
    *v = (uint32_t)std::strtoul(t.c_str() + 2, nullptr, 16);
    *digits = (int)t.size() - 2;
    return true;
  }
  if (t.back() != 'h' || t.size() < 2) return false;
  // A final h is not enough: everything before it must be a hexadecimal digit.
  for (size_t i = 0; i + 1 < t.size(); i++)
    if (!std::isxdigit((unsigned char)t[i])) return false;
  *v = (uint32_t)std::strtoul(t.substr(0, t.size() - 1).c_str(), nullptr, 16);
  *digits = (int)t.size() - 1;
  return true;
}

// Rebuilds the inside of a bracket in a fixed order. Ours, "edi+2*edx+fffffed4h", and objdump's,
// "edi+edx*2-0x12c", both become "[edi+edx*2-0x12c]".
std::string memoryOperand(const std::string& inside, bool ours) {
  std::string base, index;
  int scale = 0;
  uint32_t disp = 0;
  size_t i = 0;
  while (i < inside.size()) {
    int sign = 1;
    // The sign belongs to the term after it and is consumed here, so the search for the term's end
    // does not stop on it.
    if (inside[i] == '+' || inside[i] == '-') sign = inside[i++] == '-' ? -1 : 1;
    size_t j = inside.find_first_of("+-", i);
    std::string term = inside.substr(i, j == std::string::npos ? std::string::npos : j - i);
    i = j == std::string::npos ? inside.size() : j;
    size_t star = term.find('*');
    uint32_t v;
    int digits;
    if (star != std::string::npos) {
      std::string l = term.substr(0, star), r = term.substr(star + 1);
      // We write the scale before the register and objdump after it. Whichever side starts with a
      // digit is the scale.
      if (std::isdigit((unsigned char)l[0])) std::swap(l, r);
      index = l;
      scale = std::atoi(r.c_str());
    } else if (parseNumber(term, ours, &v, &digits)) {
      // Unsigned arithmetic wraps at 32 bits, so adding FFFFFED4h and subtracting 12Ch give the
      // same displacement. No sign extension of two-digit numbers is needed here, as our short
      // displacements carry a written sign, like [ebp-04h].
      disp += sign > 0 ? v : 0u - v;
    } else {
      base = term;
    }
  }
  std::string s = base;
  if (!index.empty()) s += (s.empty() ? "" : "+") + index + "*" + std::to_string(scale);
  // A zero displacement is dropped, so [ebp+00h] and [ebp] compare equal. With the top bit set it
  // is written as a subtraction.
  if (disp && !s.empty()) s += ((int32_t)disp < 0 ? "-" : "+") + number((int32_t)disp < 0 ? 0u - disp : disp);
  else if (disp) s = number(disp);
  return "[" + s + "]";
}

// Brings one instruction text to the common spelling; both sides go through it and the results are
// compared as plain strings. The ours flag selects the number format and the adjustments that
// apply only to our texts.
std::string normalised(std::string t, bool ours) {
  for (char& ch : t) ch = (char)std::tolower((unsigned char)ch);
  // The order matters. "word ptr " is also the tail of "qword ptr " and "dword ptr ", so removing
  // it first would leave a stray q or d behind.
  for (const char* w : {"qword ptr ", "dword ptr ", "word ptr ", "byte ptr ", "short "}) {
    for (size_t at = t.find(w); at != std::string::npos; at = t.find(w)) t.erase(at, std::strlen(w));
  }
  // objdump's absolute operand "ds:0x40" is our "[00000040h]".
  for (size_t at = t.find("ds:"); at != std::string::npos; at = t.find("ds:")) {
    // The operand ends at a comma, a blank or the end of the text: "mov eax,ds:0x40" becomes "mov
    // eax,[0x40]". Each round removes one "ds:", so the loop ends.
    size_t end = t.find_first_of(", ", at);
    if (end == std::string::npos) end = t.size();
    t = t.substr(0, at) + "[" + t.substr(at + 3, end - at - 3) + "]" + t.substr(end);
  }
  // Splitting at white space and joining the rest removes both the padding after the mnemonic and
  // any blanks between operands.
  std::istringstream in(t);
  std::string mnemonic, rest, word;
  in >> mnemonic;
  while (in >> word) rest += word;
  if (mnemonic == "retn") mnemonic = "ret";
  // The two names differ by a wait byte in front of the instruction. We list that byte separately,
  // while objdump may fold it in and use the other name, so both map to one.
  if (mnemonic == "fstsw") mnemonic = "fnstsw";
  // Our one-operand multiply and divide name the accumulator as a second operand.
  if (ours && (mnemonic == "mul" || mnemonic == "imul" || mnemonic == "div" || mnemonic == "idiv")) {
    // The accumulator is removed only when it is the second of exactly two operands: "imul
    // ecx,eax" becomes "imul ecx", while "imul eax,ecx" stays as it is.
    for (const char* acc : {",eax", ",al"}) {
      size_t n = std::strlen(acc);
      if (rest.size() > n && rest.compare(rest.size() - n, n, acc) == 0 && rest.find(',') == rest.size() - n)
        rest.erase(rest.size() - n);
    }
  }
  std::vector<std::string> operands;
  size_t i = 0;
  // An instruction without operands skips the loop and compares by its mnemonic alone.
  while (i <= rest.size() && !rest.empty()) {
    size_t j = rest.find(',', i);
    operands.push_back(rest.substr(i, j == std::string::npos ? std::string::npos : j - i));
    if (j == std::string::npos) break;
    i = j + 1;
  }
  std::string out = mnemonic;
  for (size_t k = 0; k < operands.size(); k++) {
    std::string o = operands[k];
    uint32_t v;
    int digits;
    // The top of the x87 stack is plain "st" for objdump.
    if (o == "st") o = "st(0)";
    if (!o.empty() && o[0] == '[' && o.back() == ']') {
      o = memoryOperand(o.substr(1, o.size() - 2), ours);
    } else if (!o.empty() && o.find('[') == std::string::npos && parseNumber(o, ours, &v, &digits)) {
      // An absolute operand without brackets is objdump's "ds:0x40"; a number otherwise.
      if (ours && digits == 2) v = (uint32_t)(int32_t)(int8_t)v;
      // Our two-digit immediates are sign-extended by now: FFh in "sbb edx,FFh" has become
      // 0xffffffff.
      o = number(v);
    }
    out += (k ? "," : " ") + o;
  }
  return out;
}

TEST_F(EncoderForms, AgreeWithObjdump) {
  std::string objdump = ZQ_OBJDUMP;
  if (objdump.empty() || GetFileAttributesA(objdump.c_str()) == INVALID_FILE_ATTRIBUTES)
    GTEST_SKIP() << "objdump is not installed";
  // All forms are joined into one file so that objdump runs once. Our side decodes the same joined
  // bytes, so branch targets are offsets into the file on both sides.
  Bytes all;
  for (const Form& f : encoderForms()) {
    Bytes b = emitted(f.emit);
    all.insert(all.end(), b.begin(), b.end());
  }
  // Jump targets agree as offsets into the file.
  zqtest::TempFolder dir{"disasm_objdump"};
  std::string bin = dir.write("forms.bin", std::string(all.begin(), all.end()));
  std::string out = (dir / "forms.txt");
  ASSERT_EQ(zqtest::runTool(objdump, "-D -b binary -m i386 -M intel \"" + bin + "\"", out), 0)
      << zqtest::slurp(out);
  std::vector<zqtest::ObjLine> theirs = zqtest::parseObjdump(zqtest::slurp(out));
  std::vector<Line> ours = decode(all);
  // Counts objdump's lines separately, because two of ours can match a single one of theirs.
  size_t j = 0;
  for (size_t i = 0; i < ours.size(); i++, j++) {
    ASSERT_LT(j, theirs.size()) << ours[i].text;
    Line mine = ours[i];
    // objdump reads an fwait before an x87 instruction as one instruction of both.
    if (mine.text == "fwait  " && theirs[j].length > 1 && i + 1 < ours.size()) {
      // The x87 line takes over the wait byte: it starts one byte earlier and is one byte longer,
      // to match the joined line. An fwait that objdump lists alone has length 1 and is compared
      // as it stands.
      mine = ours[++i];
      mine.offset--;
      mine.length++;
    }
    EXPECT_EQ(mine.offset, theirs[j].offset) << mine.text;
    EXPECT_EQ(mine.length, theirs[j].length) << mine.text << " / " << theirs[j].text;
    EXPECT_EQ(normalised(mine.text, true), normalised(theirs[j].text, false))
        << "at " << std::hex << mine.offset << ": " << mine.text << " / " << theirs[j].text;
  }
  // The loop ends with our lines, so this catches any that only objdump has.
  EXPECT_EQ(j, theirs.size());
}

// ---- listings --------------------------------------------------------------------------------------------
class Listing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A settings folder (and so a temp folder for the listing files) of this program's own.
    static zqtest::TempFolder config{"disasm_cfg"};
    ASSERT_NO_FATAL_FAILURE(shelltest::makeMainWindow(config.path().string(), 600, 400, false));
    char temp[MAX_PATH];
    ideGetTempDir(temp);  // made by the start-up
    // Listing files go to the temp folder, so this makes sure it lies inside the test's own
    // settings folder before any are written.
    ASSERT_NE(std::string(temp).find(config.path().string()), std::string::npos) << temp;
    ideCreateDirectoryPath(temp);
  }
  void SetUp() override {
    // The runtime library takes the first place in the module table, and the tests use
    // moduleTable[0] for it.
    ASSERT_EQ(moduleLoadRuntime(nullptr), 1);
    projectSetFolder(dir.path().string().c_str());
    // Discards messages left over so far, so a test sees only what it caused itself.
    zqtest::takePane();
  }
  void TearDown() override {
    // Editors and loaded modules are global to the process and would otherwise reach into the next
    // test.
    ideCloseAllEditors(0);
    moduleUnloadAll();
  }

  // Compiles the module source with the build driver; the module is then loaded.
  ModuleTableEntry* build(const std::string& name, const std::string& text) {
    std::string path = dir.write(name + ".zq", text);
    ProjectFileSettings s;
    std::memset(&s, 0, sizeof s);
    s.bldflags = 20;
    projectSetFileSettings(path.c_str(), &s);
    EdiDoc* copy = ideOpenCompileCopy(path.c_str());
    // A missing compile copy skips the build and fails the same check, with the build messages
    // shown. The check does not end the function, so callers must still test the returned module
    // for null.
    EXPECT_TRUE(copy && buildModuleFile(copy) == 1) << zqtest::takePane();
    return moduleFindByName((dir / ("Release/" + name + ".dll")).c_str());
  }
  // Finds the first export with exactly this name. A null module or an unknown name gives a null
  // pointer, which callers assert on.
  static VeskEntry* row(ModuleTableEntry* m, const std::string& exportName) {
    for (LONG i = 0; m && i < m->entryCount; i++)
      if (m->entries[i].exportName && exportName == m->entries[i].exportName) return &m->entries[i];
    return nullptr;
  }
  static std::vector<std::string> lines(EdiDoc* doc) {
    std::vector<std::string> out;
    // The document's head is an anchor and not a line, so the walk starts behind it. Each line's
    // text is taken by its stored length.
    for (EdiLine* n = doc ? doc->head.next : nullptr; n; n = n->next) out.emplace_back(n->text, n->length);
    return out;
  }
  // Always ten characters: a blank, eight digits and an h. The comparisons of the first 10
  // characters of a line depend on this.
  static std::string hexAddress(const void* p) {
    char b[16];
    std::snprintf(b, sizeof b, " %08lXh", (unsigned long)(ULONG_PTR)p);
    return b;
  }
  // The listing of the bytes with a buffer that names absolute operands (as an export's does).
  std::vector<std::string> listed(const BYTE* code, DWORD length, int isData = 0) {
    static char text[4096];
    static VeskEntry dummy = {};
    SymTextBuf b;
    symInitBuffer(&b, &moduleTable[0], nullptr, text, (int)sizeof text, 4);
    // A zero-filled row is enough, as these tests supply the code range themselves.
    b.exportRow = &dummy;
    EdiDoc* doc = disasmWriteListing(&b, "Machine_Code_test", code, length, isData, 0);
    EXPECT_NE(doc, nullptr);
    return lines(doc);
  }
  // A code line: address, the bytes in 22 characters, the text.
  static std::string codeLine(const void* at, const BYTE* b, int n, const std::string& text) {
    std::string s = hexAddress(at) + " ";
    for (int i = 0; i < n; i++) {
      char t[3];
      std::snprintf(t, sizeof t, "%02X", b[i]);
      s += t;
    }
    // The address and a blank take 11 characters and the byte column 22, so the text starts at
    // column 33. A 5-byte call fills 11 + 10 = 21 and gets 12 blanks.
    if (s.size() < 33) s.resize(33, ' ');
    return s + text;
  }
  // The text part of a code line (after the address and 22 characters of bytes).
  static std::string textOf(const std::string& line) { return line.size() > 33 ? line.substr(33) : ""; }

  // A member, so each test gets a fresh folder for its sources and built modules, unlike the
  // settings folder shared by the suite.
  zqtest::TempFolder dir{"disasm"};
};

// Calls name the runtime library's exports: directly by rel32, and through an import slot holding
// the export's address.
TEST_F(Listing, CallsNameExports) {
  VeskEntry* init = row(&moduleTable[0], "Init");
  ASSERT_NE(init, nullptr);
  // Plays the part of an import slot: a readable word that holds the address of the export.
  static DWORD slot;
  slot = init->address;
  BYTE* code = (BYTE*)VirtualAlloc(NULL, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE);
  ASSERT_NE(code, nullptr);
  // Three instructions of 5, 6 and 6 bytes. Their operands start at offsets 1, 7 and 13 and are
  // filled in below, once the addresses are known.
  BYTE bytes[] = {0xE8, 0, 0, 0, 0, 0xFF, 0x15, 0, 0, 0, 0, 0xFF, 0x15, 0, 0, 0, 0};
  // A relative call counts from the end of the instruction, hence the 5 added to its own address.
  DWORD rel = init->address - ((DWORD)(ULONG_PTR)code + 5);
  std::memcpy(bytes + 1, &rel, 4);
  DWORD slotAddress = (DWORD)(ULONG_PTR)&slot;
  std::memcpy(bytes + 7, &slotAddress, 4);
  DWORD unreadable = 0x10;  // the word there is not readable: no name, no fault
  std::memcpy(bytes + 13, &unreadable, 4);
  std::memcpy(code, bytes, sizeof bytes);
  std::vector<std::string> l = listed(code, sizeof bytes);
  VirtualFree(code, 0, MEM_RELEASE);
  ASSERT_GE(l.size(), 3u);
  // Counted from the end, so the test does not depend on how long the header is.
  size_t first = l.size() - 3;  // after the header and an empty line
  EXPECT_EQ(l[first], codeLine(code, bytes, 5, "call   Init"));
  EXPECT_EQ(textOf(l[first + 1]), "call   [Init]");
  EXPECT_EQ(textOf(l[first + 2]), "call   [00000010h]");
}

// A range that runs into memory that is not readable lists up to there and says so.
TEST_F(Listing, RunningIntoUnreadableMemoryEndsTheListing) {
  // Two pages are reserved and only the first is committed, so touching the first byte of the
  // second one faults.
  BYTE* block = (BYTE*)VirtualAlloc(NULL, 8192, MEM_RESERVE, PAGE_NOACCESS);
  ASSERT_NE(block, nullptr);
  ASSERT_NE(VirtualAlloc(block, 4096, MEM_COMMIT, PAGE_READWRITE), nullptr);
  // Leaves three readable bytes: a nop and the first two of a five-byte mov. The range is given as
  // 16 bytes, so the decoder has no reason to stop before the fault.
  BYTE* code = block + 4096 - 3;
  code[0] = 0x90;
  code[1] = 0xB8;  // mov eax, imm32 cut by the end of the page
  code[2] = 0x01;
  std::vector<std::string> l = listed(code, 16);
  std::string pane = zqtest::takePane();
  VirtualFree(block, 0, MEM_RELEASE);
  ASSERT_GE(l.size(), 2u);
  EXPECT_EQ(textOf(l.back()), "nop    ") << "what was written stays";
  EXPECT_NE(pane.find("Invalid instruction: Exception"), std::string::npos) << pane;

  // Nothing readable at all: only the message.
  block = (BYTE*)VirtualAlloc(NULL, 4096, MEM_RESERVE, PAGE_NOACCESS);
  l = listed(block, 16, 1);
  pane = zqtest::takePane();
  VirtualFree(block, 0, MEM_RELEASE);
  // The two empty lines that frame a dump are still there, with no data between them.
  EXPECT_EQ(l, (std::vector<std::string>{"", ""}));
  EXPECT_NE(pane.find("Invalid instruction: Exception"), std::string::npos) << pane;
}

// A 20-byte data object: two dump lines, the second with four bytes and twelve fillers.
TEST_F(Listing, DataDumpLines) {
  static const BYTE data[20] = {'Z', 'o', 'q', '1', 0, 0xFF, '-', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i',
                                'J', 0x7F, '9', ' '};
  std::vector<std::string> l = listed(data, sizeof data, 1);
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[0], "");
  // Only letters and digits appear in the text column. The hyphen 2D is shown as a dot just like
  // 00 and FF, and so is the blank at the end of the next line.
  EXPECT_EQ(l[1], hexAddress(data) + ": 5A 6F 71 31 00 FF 2D 61 62 63 64 65 66 67 68 69 : Zoq1...abcdefghi");
  // Each missing byte takes three columns, so twelve of them need 36 blanks to keep the text
  // column aligned.
  EXPECT_EQ(l[2], hexAddress(data + 16) + ": 4A 7F 39 20" + std::string(36, ' ') + " : J.9.");
  EXPECT_EQ(l[3], "");
}

// A built module's routine opens as a read-only Machine_Code_ tab at the export's address, its
// argument loads noted; a type's descriptor opens as a Memory_Dump_ tab.
TEST_F(Listing, ExportsOfABuiltModule) {
  ModuleTableEntry* m = build("listed", "Pair = Two(I, I)\nproc Second(a:<I, b:<I, r:>I) iff r = b + a\n");
  ASSERT_NE(m, nullptr);
  VeskEntry* second = nullptr;
  for (LONG i = 0; i < m->entryCount; i++)
    if (std::strstr(m->entries[i].exportName, "Second")) second = &m->entries[i];
  ASSERT_NE(second, nullptr);
  EdiDoc* doc = disasmOpenExport(m, second);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(std::string(ideBaseName(doc->fileName)), "Machine_Code_Second");
  EXPECT_TRUE(EdiGetFlags(doc) & IDE_EDITOR_LISTING);
  EXPECT_EQ(ideGetActiveEditor(), doc);
  EXPECT_EQ(GetFileAttributesA(doc->fileName), INVALID_FILE_ATTRIBUTES) << "the file is deleted, the tab keeps it";
  std::vector<std::string> l = lines(doc);
  // Finds the first code line by its shape: a blank, a digit right after it and an h in column 9.
  // Everything before it is the header.
  size_t code = 0;
  while (code < l.size() && !(l[code].size() > 11 && l[code][0] == ' ' && l[code][1] != ' ' && l[code][9] == 'h')) code++;
  for (size_t i = 0; i < code; i++)
    EXPECT_TRUE(l[i].empty() || l[i].compare(0, 12, "           ;") == 0) << "header: " << l[i];
  std::string header = shelltest::joined(std::vector<std::string>(l.begin(), l.begin() + (long)code));
  // The header shows the parameters by position as arg1 to arg3 with their types, not by the names
  // a, b and r of the source. The notes in the code use the same numbers.
  EXPECT_NE(header.find("           ;proc Second (arg1:<I, arg2:<I, arg3:>I)\n"), std::string::npos) << header;
  ASSERT_LT(code, l.size());
  EXPECT_EQ(l[code].compare(0, 10, hexAddress((void*)(ULONG_PTR)second->address)), 0) << l[code];
  // A public proc: the entry for outside callers (fifteen instructions, no argument notes), then
  // the body with its frame.
  EXPECT_EQ(textOf(l[code]), "push   ebx");
  for (size_t i = code; i < code + 15 && i < l.size(); i++) EXPECT_EQ(l[i].find("; arg"), std::string::npos) << l[i];
  ASSERT_LT(code + 15, l.size());
  // The body must begin exactly VESK_OUTSIDE_ENTRY_BYTES after the export's address, so a change
  // to the outside entry has to keep this constant and the count of fifteen in step.
  EXPECT_EQ(l[code + 15].compare(0, 10, hexAddress((void*)(ULONG_PTR)(second->address + VESK_OUTSIDE_ENTRY_BYTES))), 0)
      << l[code + 15];
  EXPECT_EQ(textOf(l[code + 15]), "push   ebp");
  int args = 0;
  // Counts lines that carry a note, not different arguments; the searches below check arg1 and
  // arg2 by name.
  for (const std::string& s : l) args += s.find("; arg") != std::string::npos;
  std::string all = shelltest::joined(l);
  EXPECT_NE(all.find("; arg1"), std::string::npos) << all;
  EXPECT_NE(all.find("; arg2"), std::string::npos) << all;
  EXPECT_GE(args, 3) << all;

  // Listing it again replaces the tab.
  int tabs = ideEditorCount();
  EdiDoc* again = disasmOpenExport(m, second);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(ideEditorCount(), tabs);

  VeskEntry* pair = row(m, "Pair");
  ASSERT_NE(pair, nullptr);
  ASSERT_TRUE(pair->flags & VeskEntryData);
  EdiDoc* dump = disasmOpenExport(m, pair);
  ASSERT_NE(dump, nullptr);
  EXPECT_EQ(std::string(ideBaseName(dump->fileName)), "Memory_Dump_Pair");
  l = lines(dump);
  ASSERT_GE(l.size(), 3u);
  EXPECT_EQ(l[1].compare(0, 11, hexAddress((void*)(ULONG_PTR)pair->address) + ":"), 0) << l[1];
  // One line per 16 bytes, rounded up, plus the empty first and last lines: 20 bytes would give 2
  // + 2 = 4.
  EXPECT_EQ(l.size(), 2 + (pair->length + 15) / 16) << shelltest::joined(l);

  // A damaged row whose length runs past the module's code is listed up to the code's end.
  zqtest::takePane();
  // A copy, so the row in the loaded module keeps its true length.
  VeskEntry damaged = *second;
  damaged.length = 0x7FFFFFF0;
  EdiDoc* cut = disasmOpenExport(m, &damaged);
  ASSERT_NE(cut, nullptr);
  std::string pane = zqtest::takePane();
  EXPECT_NE(pane.find("runs past the end of its module's section"), std::string::npos) << pane;
  l = lines(cut);
  ASSERT_FALSE(l.empty());
  // Skips the leading blank; the conversion stops at the h after the digits.
  DWORD last = (DWORD)std::strtoul(l.back().c_str() + 1, nullptr, 16);
  EXPECT_LT(last, (DWORD)(ULONG_PTR)m->codeEnd);
  // An x86 instruction has at most 15 bytes, so if the listing reaches the end of the code its
  // last line must start fewer than 16 bytes before it.
  EXPECT_GE(last + 16, (DWORD)(ULONG_PTR)m->codeEnd) << l.back();
}

}  // namespace
