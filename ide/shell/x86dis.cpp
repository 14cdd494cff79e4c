// The x86 instruction decoder: a one-byte opcode table of {mnemonic, first operand, second
// operand}, a table of the two-byte opcodes 0F 80 to 0F CF, group tables chosen by the ModR/M reg
// field and the x87 escapes D8-DF.  Mnemonics are lower case and padded with blanks to seven
// characters; numbers are upper-case hexadecimal with an "h".
#include "x86dis.h"

#include <cstring>

namespace {

// ---- operand codes ------------------------------------------------------------------------------
// Without bit 15: a fixed register, its number in bits 0-2 and one class bit.
constexpr uint32_t R32 = 0x08;   // eax ...
// The class bit also keeps register 0 apart from code 0, which row() takes to mean no operand: al
// is 10h and eax is 08h.
constexpr uint32_t R8 = 0x10;    // al ...
constexpr uint32_t R16 = 0x20;   // ax ...
constexpr uint32_t SEG = 0x40;   // cs ds es ss fs gs (push and pop)
// This value includes the SEG bit, so operand() has to test for OVR before SEG, or an override
// would print without its colon.
constexpr uint32_t OVR = 0xC0;   // a segment override: the register and ":"
// With bit 15: an operand read from the instruction.
constexpr uint32_t Eb = 0x8000;   // ModR/M, byte size
constexpr uint32_t Ev = 0x8001;   // ModR/M, full size (16 bits after the operand-size prefix)
constexpr uint32_t Gb = 0x8002;   // the reg field as an 8-bit register
constexpr uint32_t Gv = 0x8003;   // the reg field as a full-size register
constexpr uint32_t Ib = 0x8004;   // imm8 "%02Xh"
constexpr uint32_t Iv = 0x8005;   // imm32 "%08Xh", imm16 "%04Xh" after the operand-size prefix
constexpr uint32_t Iw = 0x8006;   // imm16 "%04Xh"
constexpr uint32_t Ew = 0x8007;   // ModR/M, word size
constexpr uint32_t AL = 0x8008;
constexpr uint32_t EAX = 0x8009;
constexpr uint32_t Jb = 0x800A;   // rel8 target
constexpr uint32_t Jv = 0x800B;   // rel32 target, named when an export lies there
constexpr uint32_t ONE = 0x800C;  // "1"
constexpr uint32_t Ob = 0x800D;   // "BYTE PTR [%08Xh]"
constexpr uint32_t Ov = 0x800E;   // "[%08Xh]"
constexpr uint32_t GvEv = 0x800F; // "reg," then the ModR/M operand (three-operand imul)
constexpr uint32_t THREE = 0x8010;
constexpr uint32_t EvGv = 0x8011; // the ModR/M operand, then ",reg" (shld, shrd)
constexpr uint32_t Sw = 0x8013;   // the Sreg field
constexpr uint32_t GvMp = 0x8014; // "reg, " then "fword ptr " and the ModR/M operand (far pointers)
// Row flags kept in the first operand code.
constexpr uint32_t GArith = 0x100;
constexpr uint32_t GShift = 0x200;
constexpr uint32_t GUnary = 0x400;
constexpr uint32_t GIncDec = 0x800;
constexpr uint32_t GFF = 0x1000;
constexpr uint32_t SizeWord = 0x2000;  // a memory operand gets "byte ptr " or (16-bit) "word ptr "
constexpr uint32_t GBitTest = 0x4000;
constexpr uint32_t GOnly0 = 0x10000;   // the row's mnemonic with reg field 0 only
// The mask comes to 80FFh. The first operand of opcode 80 is Eb | GArith | SizeWord = A100h, and
// masking leaves 8000h, which is Eb again. GOnly0 lies above bit 15 and drops out by itself.
constexpr uint32_t OpMask = 0xFFFF & ~(GArith | GShift | GUnary | GIncDec | GFF | SizeWord | GBitTest);

// An empty mnemonic is not the same as NULL: it passes the validity test in decode(), and then
// either group() replaces it or, for a segment override, the operand is printed alone. The second
// operand is looked at only when the first is not 0.
struct Row {
  const char* mn;     // NULL: invalid
  const char* mn16;   // the name after the operand-size prefix (NULL: the same)
  uint32_t a, b;
};

#define X {nullptr, nullptr, 0, 0}
// Six consecutive rows, for the low opcode bits 0 to 5. The two rows written after each use fill 6
// and 7, so dropping or adding one would shift all later opcodes.
#define ALU(name)                                                                                              \
  {name, nullptr, Eb, Gb}, {name, nullptr, Ev, Gv}, {name, nullptr, Gb, Eb}, {name, nullptr, Gv, Ev},          \
      {name, nullptr, AL, Ib}, {name, nullptr, EAX, Iv}
// Eight consecutive rows in which the low three opcode bits are the register number. With R32
// opcode 53h, the fourth row of "push", gets code 0Bh and prints ebx.
#define REG8(name, cls, b) {name, nullptr, cls | 0, b}, {name, nullptr, cls | 1, b}, {name, nullptr, cls | 2, b}, \
      {name, nullptr, cls | 3, b}, {name, nullptr, cls | 4, b}, {name, nullptr, cls | 5, b},                    \
      {name, nullptr, cls | 6, b}, {name, nullptr, cls | 7, b}

// Indexed directly by the opcode byte, so the position of a row is its meaning. 0F and D8 to DF
// are X here because decode() branches off before it reads the table. The segment overrides, lock,
// repne and rep are ordinary rows: each is decoded as a line of its own, and the instruction
// behind it takes another call.
const Row kOne[256] = {
    // 00
    ALU("add"), {"push", nullptr, SEG | 2, 0}, {"pop", nullptr, SEG | 2, 0},
    ALU("or"), {"push", nullptr, SEG | 0, 0}, X,
    // 10
    ALU("adc"), {"push", nullptr, SEG | 3, 0}, {"pop", nullptr, SEG | 3, 0},
    ALU("sbb"), {"push", nullptr, SEG | 1, 0}, {"pop", nullptr, SEG | 1, 0},
    // 20
    ALU("and"), {"", nullptr, OVR | 2, 0}, {"daa", nullptr, 0, 0},
    ALU("sub"), {"", nullptr, OVR | 0, 0}, {"das", nullptr, 0, 0},
    // 30
    ALU("xor"), {"", nullptr, OVR | 3, 0}, {"aaa", nullptr, 0, 0},
    ALU("cmp"), {"", nullptr, OVR | 1, 0}, {"aas", nullptr, 0, 0},
    // 40
    REG8("inc", R32, 0), REG8("dec", R32, 0),
    // 50
    REG8("push", R32, 0), REG8("pop", R32, 0),
    // 60
    {"pushad", "pusha", 0, 0}, {"popad", "popa", 0, 0}, X, X, {"", nullptr, OVR | 4, 0}, {"", nullptr, OVR | 5, 0},
    X, X,  // 66 and 67 are taken before the table
    {"push", nullptr, Iv, 0}, {"imul", nullptr, GvEv, Iv}, {"push", nullptr, Ib, 0}, {"imul", nullptr, GvEv, Ib},
    {"insb", nullptr, 0, 0}, {"insd", "insw", 0, 0}, {"outsb", nullptr, 0, 0}, {"outsd", "outsw", 0, 0},
    // 70
    {"jo", nullptr, Jb, 0}, {"jno", nullptr, Jb, 0}, {"jb", nullptr, Jb, 0}, {"jae", nullptr, Jb, 0},
    {"je", nullptr, Jb, 0}, {"jne", nullptr, Jb, 0}, {"jbe", nullptr, Jb, 0}, {"ja", nullptr, Jb, 0},
    {"js", nullptr, Jb, 0}, {"jns", nullptr, Jb, 0}, {"jp", nullptr, Jb, 0}, {"jnp", nullptr, Jb, 0},
    {"jl", nullptr, Jb, 0}, {"jge", nullptr, Jb, 0}, {"jle", nullptr, Jb, 0}, {"jg", nullptr, Jb, 0},
    // 80
    {"", nullptr, Eb | GArith | SizeWord, Ib}, {"", nullptr, Ev | GArith | SizeWord, Iv},
    {"", nullptr, Eb | GArith | SizeWord, Ib}, {"", nullptr, Ev | GArith | SizeWord, Ib},
    {"test", nullptr, Eb, Gb}, {"test", nullptr, Ev, Gv}, {"xchg", nullptr, Eb, Gb}, {"xchg", nullptr, Ev, Gv},
    {"mov", nullptr, Eb, Gb}, {"mov", nullptr, Ev, Gv}, {"mov", nullptr, Gb, Eb}, {"mov", nullptr, Gv, Ev},
    {"mov", nullptr, Ew, Sw}, {"lea", nullptr, Gv, Ev}, {"mov", nullptr, Sw, Ew},
    {"pop", nullptr, Ev | GOnly0 | SizeWord, 0},
    // 90
    {"nop", nullptr, 0, 0}, {"xchg", nullptr, EAX, R32 | 1}, {"xchg", nullptr, EAX, R32 | 2},
    {"xchg", nullptr, EAX, R32 | 3}, {"xchg", nullptr, EAX, R32 | 4}, {"xchg", nullptr, EAX, R32 | 5},
    {"xchg", nullptr, EAX, R32 | 6}, {"xchg", nullptr, EAX, R32 | 7},
    {"cwde", "cbw", 0, 0}, {"cdq", "cwd", 0, 0}, X, {"fwait", nullptr, 0, 0},
    {"pushfd", "pushf", 0, 0}, {"popfd", "popf", 0, 0}, {"sahf", nullptr, 0, 0}, {"lahf", nullptr, 0, 0},
    // A0
    {"mov", nullptr, AL, Ob}, {"mov", nullptr, EAX, Ov}, {"mov", nullptr, Ob, AL}, {"mov", nullptr, Ov, EAX},
    {"movsb", nullptr, 0, 0}, {"movsd", "movsw", 0, 0}, {"cmpsb", nullptr, 0, 0}, {"cmpsd", "cmpsw", 0, 0},
    {"test", nullptr, AL, Ib}, {"test", nullptr, EAX, Iv}, {"stosb", nullptr, 0, 0}, {"stosd", "stosw", 0, 0},
    {"lodsb", nullptr, 0, 0}, {"lodsd", "lodsw", 0, 0}, {"scasb", nullptr, 0, 0}, {"scasd", "scasw", 0, 0},
    // B0
    REG8("mov", R8, Ib), REG8("mov", R32, Iv),
    // C0
    {"", nullptr, Eb | GShift | SizeWord, Ib}, {"", nullptr, Ev | GShift | SizeWord, Ib},
    {"retn", nullptr, Iw, 0}, {"retn", nullptr, 0, 0}, {"les", nullptr, GvMp, 0}, {"lds", nullptr, GvMp, 0},
    {"mov", nullptr, Eb | GOnly0 | SizeWord, Ib}, {"mov", nullptr, Ev | GOnly0 | SizeWord, Iv},
    {"enter", nullptr, Iw, Ib}, {"leave", nullptr, 0, 0}, {"retf", nullptr, Iw, 0}, {"retf", nullptr, 0, 0},
    {"int", nullptr, THREE, 0}, {"int", nullptr, Ib, 0}, {"into", nullptr, 0, 0}, {"iretd", "iret", 0, 0},
    // D0
    {"", nullptr, Eb | GShift | SizeWord, ONE}, {"", nullptr, Ev | GShift | SizeWord, ONE},
    {"", nullptr, Eb | GShift | SizeWord, R8 | 1}, {"", nullptr, Ev | GShift | SizeWord, R8 | 1},
    {"aam", nullptr, Ib, 0}, {"aad", nullptr, Ib, 0}, X, {"xlat", nullptr, 0, 0},
    X, X, X, X, X, X, X, X,  // x87, decoded apart
    // E0
    {"loopne", nullptr, Jb, 0}, {"loope", nullptr, Jb, 0}, {"loop", nullptr, Jb, 0}, {"jecxz", nullptr, Jb, 0},
    {"in", nullptr, AL, Ib}, {"in", nullptr, EAX, Ib}, {"out", nullptr, Ib, AL}, {"out", nullptr, Ib, EAX},
    {"call", nullptr, Jv, 0}, {"jmp", nullptr, Jv, 0}, X, {"jmp    short", nullptr, Jb, 0},
    {"in", nullptr, AL, R16 | 2}, {"in", nullptr, EAX, R16 | 2}, {"out", nullptr, R16 | 2, AL},
    {"out", nullptr, R16 | 2, EAX},
    // F0
    {"lock", nullptr, 0, 0}, X, {"repne", nullptr, 0, 0}, {"rep", nullptr, 0, 0},
    {"hlt", nullptr, 0, 0}, {"cmc", nullptr, 0, 0}, {"", nullptr, Eb | GUnary | SizeWord, 0},
    {"", nullptr, Ev | GUnary | SizeWord, 0}, {"clc", nullptr, 0, 0}, {"stc", nullptr, 0, 0},
    {"cli", nullptr, 0, 0}, {"sti", nullptr, 0, 0}, {"cld", nullptr, 0, 0}, {"std", nullptr, 0, 0},
    {"", nullptr, Eb | GIncDec | SizeWord, 0}, {"", nullptr, Ev | GFF | SizeWord, 0},
};
static_assert(sizeof kOne / sizeof kOne[0] == 256, "one row per opcode byte");

// Indexed by the low four opcode bits for both 0F 80-8F and 0F 90-9F. A name has at most two
// letters, which the small buffers in decode() rely on.
const char* const kCond[16] = {"o", "no", "b", "ae", "e", "ne", "be", "a", "s", "ns", "p", "np", "l", "ge", "le", "g"};

// 0F 80 to 0F CF (the jcc and setcc rows are made from kCond).
const Row kTwo[0x50] = {
    X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X,  // 80: jcc rel32
    X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X,  // 90: setcc
    // A0
    {"push", nullptr, SEG | 4, 0}, {"pop", nullptr, SEG | 4, 0}, X, {"bt", nullptr, Ev, Gv},
    {"shld", nullptr, EvGv, Ib}, X, X, X,
    {"push", nullptr, SEG | 5, 0}, {"pop", nullptr, SEG | 5, 0}, X, {"bts", nullptr, Ev, Gv},
    {"shrd", nullptr, EvGv, Ib}, X, X, {"imul", nullptr, Gv, Ev},
    // B0
    {"cmpxchg", nullptr, Eb, Gb}, {"cmpxchg", nullptr, Ev, Gv}, {"lss", nullptr, GvMp, 0}, {"btr", nullptr, Ev, Gv},
    {"lfs", nullptr, GvMp, 0}, {"lgs", nullptr, GvMp, 0}, {"movzx", nullptr, Gv, Eb}, {"movzx", nullptr, Gv, Ew},
    X, X, {"", nullptr, Ev | GBitTest | SizeWord, Ib}, {"btc", nullptr, Ev, Gv},
    {"bsf", nullptr, Gv, Ev}, {"bsr", nullptr, Gv, Ev}, {"movsx", nullptr, Gv, Eb}, {"movsx", nullptr, Gv, Ew},
    // C0
    {"xadd", nullptr, Eb, Gb}, {"xadd", nullptr, Ev, Gv}, X, X, X, X, X, X,
    REG8("bswap", R32, 0),
};
#undef X
#undef ALU
#undef REG8

const char* const kArith[8] = {"add", "or", "adc", "sbb", "and", "sub", "xor", "cmp"};
// Reg field 6 is an alias of 4, so "shl" stands twice.
const char* const kShift[8] = {"rol", "ror", "rcl", "rcr", "shl", "shr", "shl", "sar"};
// A NULL in the group tables makes group() fail, and the instruction is then reported as invalid.
const char* const kUnary[8] = {"test", nullptr, "not", "neg", "mul", "imul", "div", "idiv"};
const char* const kIncDec[8] = {"inc", "dec", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
// The far forms carry their size word inside the mnemonic, with the padding to seven characters
// already in place. Being longer than seven, they get one blank from mnemonic() before the
// operand.
const char* const kFF[8] = {"inc", "dec", "call", "call   fword ptr", "jmp", "jmp    fword ptr", "push", nullptr};
const char* const kBitTest[8] = {nullptr, nullptr, nullptr, nullptr, "bt", "bts", "btr", "btc"};

const char* const kReg32[8] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"};
const char* const kReg16[8] = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"};
const char* const kReg8[8] = {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"};
// This order is private to the SEG and OVR codes of the tables: 06h is "push es" and is written
// SEG | 2. It differs from kSreg, which follows the numbering of the instruction's Sreg field, so
// the two cannot be exchanged.
const char* const kSegPush[8] = {"cs", "ds", "es", "ss", "fs", "gs", "??", "??"};
const char* const kSreg[8] = {"es", "cs", "ss", "ds", "fs", "gs", "reserved", "reserved"};

// x87 memory forms by escape and reg field: mnemonic and size word.
struct FpuMem {
  const char* mn;
  // NULL where no size word is printed, as for fldenv or fnsave; x87() then writes the bare memory
  // operand.
  const char* size;
};
// The first index is the opcode minus D8h, the second the reg field. D9 45 08 picks [1][0] and
// gives "fld    dword ptr [ebp+08h]".
const FpuMem kFpuMem[8][8] = {
    {{"fadd", "dword"}, {"fmul", "dword"}, {"fcom", "dword"}, {"fcomp", "dword"},
     {"fsub", "dword"}, {"fsubr", "dword"}, {"fdiv", "dword"}, {"fdivr", "dword"}},
    {{"fld", "dword"}, {nullptr, nullptr}, {"fst", "dword"}, {"fstp", "dword"},
     {"fldenv", nullptr}, {"fldcw", "word"}, {"fnstenv", nullptr}, {"fnstcw", "word"}},
    {{"fiadd", "dword"}, {"fimul", "dword"}, {"ficom", "dword"}, {"ficomp", "dword"},
     {"fisub", "dword"}, {"fisubr", "dword"}, {"fidiv", "dword"}, {"fidivr", "dword"}},
    {{"fild", "dword"}, {"fisttp", "dword"}, {"fist", "dword"}, {"fistp", "dword"},
     {nullptr, nullptr}, {"fld", "tbyte"}, {nullptr, nullptr}, {"fstp", "tbyte"}},
    {{"fadd", "qword"}, {"fmul", "qword"}, {"fcom", "qword"}, {"fcomp", "qword"},
     {"fsub", "qword"}, {"fsubr", "qword"}, {"fdiv", "qword"}, {"fdivr", "qword"}},
    {{"fld", "qword"}, {"fisttp", "qword"}, {"fst", "qword"}, {"fstp", "qword"},
     {"frstor", nullptr}, {nullptr, nullptr}, {"fnsave", nullptr}, {"fnstsw", "word"}},
    {{"fiadd", "word"}, {"fimul", "word"}, {"ficom", "word"}, {"ficomp", "word"},
     {"fisub", "word"}, {"fisubr", "word"}, {"fidiv", "word"}, {"fidivr", "word"}},
    {{"fild", "word"}, {"fisttp", "word"}, {"fist", "word"}, {"fistp", "word"},
     {"fbld", "tbyte"}, {"fild", "qword"}, {"fbstp", "tbyte"}, {"fistp", "qword"}},
};

// x87 register forms: per escape and reg field, the mnemonic and how st(i) is written
// (Both0i "st(0),st(i)", Bothi0 "st(i),st(0)", One "st(i)"); Single rows name each rm apart.
enum FpuForm { None, Both0i, Bothi0, One, Single };
// With the form Single the mnemonic here stays NULL and the text comes from fpuSingle(); with None
// the encoding is invalid.
struct FpuReg {
  const char* mn;
  FpuForm form;
};
// In escapes 4 and 6 (DC and DE) reg field 4 is fsubr and 5 is fsub, and likewise 6 is fdivr and 7
// is fdiv. That is the reverse of the memory forms in kFpuMem and is how the register encodings
// are defined, so the two tables must not be made alike.
const FpuReg kFpuReg[8][8] = {
    {{"fadd", Both0i}, {"fmul", Both0i}, {"fcom", Both0i}, {"fcomp", Both0i},
     {"fsub", Both0i}, {"fsubr", Both0i}, {"fdiv", Both0i}, {"fdivr", Both0i}},
    {{"fld", One}, {"fxch", Both0i}, {nullptr, Single}, {nullptr, None},
     {nullptr, Single}, {nullptr, Single}, {nullptr, Single}, {nullptr, Single}},
    {{"fcmovb", Both0i}, {"fcmove", Both0i}, {"fcmovbe", Both0i}, {"fcmovu", Both0i},
     {nullptr, None}, {nullptr, Single}, {nullptr, None}, {nullptr, None}},
    {{"fcmovnb", Both0i}, {"fcmovne", Both0i}, {"fcmovnbe", Both0i}, {"fcmovnu", Both0i},
     {nullptr, Single}, {"fucomi", Both0i}, {"fcomi", Both0i}, {nullptr, None}},
    {{"fadd", Bothi0}, {"fmul", Bothi0}, {nullptr, None}, {nullptr, None},
     {"fsubr", Bothi0}, {"fsub", Bothi0}, {"fdivr", Bothi0}, {"fdiv", Bothi0}},
    {{"ffree", One}, {nullptr, None}, {"fst", One}, {"fstp", One},
     {"fucom", One}, {"fucomp", One}, {nullptr, None}, {nullptr, None}},
    {{"faddp", Bothi0}, {"fmulp", Bothi0}, {nullptr, None}, {nullptr, Single},
     {"fsubrp", Bothi0}, {"fsubp", Bothi0}, {"fdivrp", Bothi0}, {"fdivp", Bothi0}},
    {{nullptr, None}, {nullptr, None}, {nullptr, None}, {nullptr, None},
     {nullptr, Single}, {"fucomip", Both0i}, {"fcomip", Both0i}, {nullptr, None}},
};

// The texts of the Single rows, by escape and ModR/M byte.
const char* fpuSingle(int esc, int modrm) {
  // The entries stand for the ModR/M bytes E0 to FF in order; NULL marks an encoding without an
  // instruction.
  static const char* const d9e0[32] = {
      "fchs", "fabs", nullptr, nullptr, "ftst", "fxam", nullptr, nullptr,
      "fld1", "fldl2t", "fldl2e", "fldpi", "fldlg2", "fldln2", "fldz", nullptr,
      "f2xm1", "fyl2x", "fptan", "fpatan", "fxtract", "fprem1", "fdecstp", "fincstp",
      "fprem", "fyl2xp1", "fsqrt", "fsincos", "frndint", "fscale", "fsin", "fcos"};
  switch (esc) {
    case 1:
      if (modrm == 0xD0) return "fnop";
      // D1 to DF also come here from the Single rows, and the comparison keeps them from giving a
      // negative index. The highest byte, FF, gives 31, the last entry.
      return modrm >= 0xE0 ? d9e0[modrm - 0xE0] : nullptr;
    case 2: return modrm == 0xE9 ? "fucompp" : nullptr;
    case 3: return modrm == 0xE2 ? "fnclex" : modrm == 0xE3 ? "fninit" : nullptr;
    case 6: return modrm == 0xD9 ? "fcompp" : nullptr;
    case 7: return modrm == 0xE0 ? "fstsw  ax" : nullptr;
  }
  return nullptr;
}

// ---- the text ---------------------------------------------------------------------------------------
const char kHex[] = "0123456789ABCDEF";

// Appends to the text of the X86Dis it points to, with d->length as the write position. No
// terminator is kept while writing; x86Decode sets it at the end.
struct Out {
  X86Dis* d;
  void put(char c) {
    // Characters beyond the 191st are dropped, which leaves room for the terminating zero at
    // text[length].
    if (d->length < (int)sizeof d->text - 1) d->text[d->length++] = c;
  }
  void put(const char* s) {
    while (*s) put(*s++);
  }
  void hex(uint32_t v, int digits) {
    // Prints exactly the given number of digits, with leading zeros and from the highest down;
    // bits above them are cut off. The value 5 with two digits becomes "05h".
    for (int i = digits - 1; i >= 0; i--) put(kHex[(v >> (4 * i)) & 15]);
    put('h');
  }
  void dec(uint32_t v) {
    char b[12];
    int n = 0;
    // The digits come out lowest first and are then put in reverse. The loop runs at least once,
    // so 0 gives "0", and the ten digits of the largest 32-bit value fit in the buffer.
    do b[n++] = (char)('0' + v % 10), v /= 10;
    while (v);
    while (n) put(b[--n]);
  }
  // The mnemonic padded to seven characters (one blank after a longer one when text follows).
  void mnemonic(const char* m, bool more) {
    if (!*m) return;  // a segment override: its operand alone
    int n = 0;
    while (m[n]) put(m[n++]);
    // Short names are padded even when nothing follows. A name of exactly seven letters, such as
    // cmpxchg, takes the other branch, where the extra blank keeps it apart from its operand.
    if (n < 7) {
      while (n++ < 7) put(' ');
    } else if (more) {
      put(' ');
    }
  }
};

// ---- the decoder ---------------------------------------------------------------------------------------
struct Decoder {
  X86Dis* d;
  Out out;
  // A working copy of d->pos. x86Decode writes it back after a success only, so a failed decode
  // leaves pos at the opcode.
  const uint8_t* p;
  // The value -1 cannot be a byte, so it marks "not read yet" for rm().
  int modrm = -1;  // the ModR/M byte once read

  // The decoder takes its bytes through here. At the end of the buffer it sets needMore and hands
  // out 0 without advancing, so the callers need no checks of their own: they finish with made-up
  // zeros, and x86Decode then throws the text away and returns -1.
  uint8_t byte() {
    if (p >= d->end) {
      d->needMore = 1;
      return 0;
    }
    return *p++;
  }
  uint32_t word16() {
    // The low byte is read in a statement of its own because C++ does not fix the order in which
    // the two sides of "|" are evaluated; in one expression the bytes could change places. dword()
    // does the same.
    uint32_t lo = byte();
    return lo | (uint32_t)byte() << 8;
  }
  uint32_t dword() {
    uint32_t v = byte();
    v |= (uint32_t)byte() << 8;
    v |= (uint32_t)byte() << 16;
    return v | (uint32_t)byte() << 24;
  }
  // Reads the ModR/M byte on first use and returns the kept value afterwards. So group(), reg()
  // and modrmOperand() can ask for it in whatever order the operands are printed, and p still
  // moves past it once, ahead of the SIB byte, displacement and immediate.
  int rm() {
    if (modrm < 0) modrm = byte();
    return modrm;
  }
  int reg() { return (rm() >> 3) & 7; }
  // The listing address of the byte at p.
  uint32_t here() const { return (uint32_t)(uintptr_t)p + (uint32_t)d->bias; }

  // Keeps the displacement and its base register for x86ArgNumber, which the caller may ask after
  // the decode.
  void remember(int32_t disp, int base) {
    d->lastDisp = disp;
    d->lastDispBase = base;
  }
  void signedByte(int32_t v) {
    if (v < 0) {
      // The value is already widened to 32 bits, so even -128 can be negated: it prints as "-80h",
      // and -8 as "-08h".
      out.put('-');
      out.hex((uint32_t)-v, 2);
    } else {
      out.put('+');
      out.hex((uint32_t)v, 2);
    }
  }

  // An absolute address: named through the lookup when the buffer names them.
  void absolute(uint32_t address, int size) {
    if (size == 2) out.put("word ptr ");
    char name[128];
    // The lookup is asked with indirect set to 1, so what gets named is the value stored at the
    // address, such as an import slot. Address 0 and 16-bit operands stay numeric. The name has to
    // come back zero-terminated, since put() copies up to the zero.
    if (size != 2 && d->nameIndirect && address && d->lookup &&
        d->lookup(d->context, address, 1, name, (int)sizeof name)) {
      out.put('[');
      out.put(name);
      out.put(']');
      return;
    }
    out.put('[');
    out.hex(address, 8);
    out.put(']');
  }

  // The ModR/M operand of the size (1 byte, 2 word, 4 full); sizeWord: memory operands carry a
  // size word for byte and 16-bit operands.
  void modrmOperand(int size, bool sizeWord) {
    int m = rm();
    int mod = m >> 6, r = m & 7;
    if (mod == 3) {
      out.put(size == 1 ? kReg8[r] : size == 2 ? kReg16[r] : kReg32[r]);
      return;
    }
    // Full-size operands get no size word. The flag is set in rows such as "mov [eax],imm", where
    // no register operand shows the size.
    if (sizeWord && size == 1) out.put("byte ptr ");
    if (sizeWord && size == 2) out.put("word ptr ");
    // In the memory forms r = 4 does not mean esp but announces a SIB byte, so an operand based on
    // esp is handled in this branch.
    if (r == 4) {
      int sib = byte();
      // The SIB byte 8Dh splits into scale 4, index 1 (ecx) and base 5 (ebp); 24h is plain esp,
      // with index 4 standing for no index.
      int scale = 1 << (sib >> 6), index = (sib >> 3) & 7, base = sib & 7;
      // Base 5 with mod 0 is not ebp but a 32-bit address without a base register, printed like
      // "[00403000h+4*ecx]".
      if (mod == 0 && base == 5) {
        uint32_t a = dword();
        out.put('[');
        out.hex(a, 8);
        if (index != 4) {
          out.put('+');
          out.dec((uint32_t)scale);
          out.put('*');
          out.put(kReg32[index]);
        }
        out.put(']');
        return;
      }
      out.put('[');
      out.put(kReg32[base]);
      if (index != 4) {
        out.put('+');
        out.dec((uint32_t)scale);
        out.put('*');
        out.put(kReg32[index]);
      }
      if (mod == 1) {
        int32_t v = (int8_t)byte();
        signedByte(v);
        // With an index register the operand is not one fixed stack slot, so its displacement is
        // not kept. In 8B 44 24 08, "mov    eax,[esp+08h]", there is no index and 8 is remembered
        // with base 4.
        if (index == 4) remember(v, base);
      } else if (mod == 2) {
        uint32_t v = dword();
        // Here a 32-bit displacement prints unsigned after "+", so -8 reads "+FFFFFFF8h"; the form
        // without a SIB byte below prints a minus sign instead.
        out.put('+');
        out.hex(v, 8);
        if (index == 4) remember((int32_t)v, base);
      }
      out.put(']');
      return;
    }
    if (mod == 0 && r == 5) {
      // absolute() writes its own "word ptr " for size 2, so it gets 2 only when the size word has
      // not been printed above. The 0 passed otherwise also opens the way to the name lookup.
      absolute(dword(), size == 2 && !sizeWord ? 2 : 0);
      return;
    }
    out.put('[');
    out.put(kReg32[r]);
    if (mod == 1) {
      int32_t v = (int8_t)byte();
      signedByte(v);
      // Offsets below ebp belong to locals, so only zero or above is kept as a possible argument.
      if (r == 5 && v >= 0) remember(v, 5);
    } else if (mod == 2) {
      int32_t v = (int32_t)dword();
      if (v < 0) {
        out.put('-');
        out.hex((uint32_t)-v, 8);
      } else {
        out.put('+');
        out.hex((uint32_t)v, 8);
      }
    }
    out.put(']');
  }

  // Names the address itself (indirect 0), unlike absolute(). Short jumps pass named as false and
  // stay numeric; without a name the address prints as eight digits.
  void target(uint32_t address, bool named) {
    char name[128];
    if (named && d->lookup && d->lookup(d->context, address, 0, name, (int)sizeof name)) out.put(name);
    else out.hex(address, 8);
  }

  // One operand; false for an operand code that names none.
  bool operand(uint32_t code, bool sizeWord) {
    if (!(code & 0x8000)) {
      int n = code & 7;
      if ((code & OVR) == OVR) {
        out.put(kSegPush[n]);
        out.put(':');
      } else if (code & SEG) {
        out.put(kSegPush[n]);
      } else if (code & R8) {
        out.put(kReg8[n]);
      } else if (code & R16) {
        out.put(kReg16[n]);
      } else {
        out.put(kReg32[n]);
      }
      return true;
    }
    // opSize was set by the preceding x86Decode call, which consumed the prefix byte alone.
    bool wide = !d->opSize;
    switch (code & OpMask) {
      case Eb: modrmOperand(1, sizeWord); return true;
      case Ev: modrmOperand(wide ? 4 : 2, sizeWord); return true;
      case Gb: out.put(kReg8[reg()]); return true;
      case Gv: out.put(wide ? kReg32[reg()] : kReg16[reg()]); return true;
      case Ib: out.hex(byte(), 2); return true;
      case Iv:
        if (wide) out.hex(dword(), 8);
        else out.hex(word16(), 4);
        return true;
      case Iw: out.hex(word16(), 4); return true;
      case Ew: modrmOperand(2, true); return true;
      case AL: out.put("al"); return true;
      case EAX: out.put(wide ? "eax" : "ax"); return true;
      case Jb: {
        int32_t rel = (int8_t)byte();
        // The distance counts from the end of the instruction, so it must be read before here() is
        // called. For EB 05 at 00401000h, p then stands at 00401002h and the target is 00401007h;
        // the unsigned sum wraps, which makes backward jumps work too.
        target(here() + (uint32_t)rel, false);
        return true;
      }
      case Jv: {
        int32_t rel = wide ? (int32_t)dword() : (int16_t)word16();
        target(here() + (uint32_t)rel, true);
        return true;
      }
      case ONE: out.put('1'); return true;
      case Ob:
        out.put("BYTE PTR [");
        out.hex(dword(), 8);
        out.put(']');
        return true;
      case Ov:
        out.put('[');
        out.hex(dword(), 8);
        out.put(']');
        return true;
      case GvEv:
        // The register comes from the ModR/M byte, which is thereby read first; the memory operand
        // then takes its SIB byte and displacement, and the immediate in the row's second operand
        // is left for last, as the bytes lie.
        out.put(wide ? kReg32[reg()] : kReg16[reg()]);
        out.put(',');
        modrmOperand(wide ? 4 : 2, false);
        return true;
      case THREE: out.put('3'); return true;
      case EvGv:
        modrmOperand(wide ? 4 : 2, false);
        out.put(',');
        out.put(wide ? kReg32[reg()] : kReg16[reg()]);
        return true;
      case Sw: out.put(kSreg[reg()]); return true;
      case GvMp:
        // A far pointer can only come from memory, so the register form is invalid.
        if ((rm() >> 6) == 3) return false;
        out.put(kReg32[reg()]);
        out.put(", fword ptr ");
        modrmOperand(4, false);
        return true;
    }
    out.put("??? addr: ");
    char b[9];
    uint32_t a = here();
    for (int i = 7; i >= 0; i--) b[7 - i] = kHex[(a >> (4 * i)) & 15];
    b[8] = 0;
    const char* s = b;
    while (*s == '0' && s[1]) s++;
    out.put(s);
    out.put("h ???");
    return false;
  }

  // The row's mnemonic, operands and the frame size of "sub    esp,N".
  bool row(const char* mn, uint32_t a, uint32_t b) {
    bool sizeWord = (a & SizeWord) != 0;
    out.mnemonic(mn, a != 0);
    // A row without a first operand ends here, and the frame checks below are reached only by
    // instructions with two operands.
    if (a == 0) return true;
    if (!operand(a, sizeWord)) return false;
    if (b == 0) return true;
    out.put(',');
    if (!operand(b, sizeWord)) return false;
    static const char kSub[] = "sub    esp,";
    // The frame size is taken from the finished text, so a change to the padding or to the comma
    // would stop it from being found. 83 EC 10 prints "sub    esp,10h" and sets frameSize to 16;
    // the "h" ends the digits.
    if (d->length > (int)sizeof kSub - 1 && std::memcmp(d->text, kSub, sizeof kSub - 1) == 0) {
      uint32_t v = 0;
      int digits = 0;
      for (int i = (int)sizeof kSub - 1; i < d->length; i++) {
        char c = d->text[i];
        int x = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (x < 0) break;
        v = v << 4 | (uint32_t)x;
        digits++;
      }
      if (digits) d->frameSize = (int32_t)v;
    }
    static const char kFrame[] = "mov    ebp,esp";
    // Records how large the frame was when ebp was set. In "push ebp", "mov ebp,esp", "sub
    // esp,10h" ebpFrame becomes 0 and stays so while frameSize goes to 16. Both values last over
    // later calls until another such instruction or x86Init.
    if (d->length == (int)sizeof kFrame - 1 && std::memcmp(d->text, kFrame, sizeof kFrame - 1) == 0)
      d->ebpFrame = d->frameSize;
    return true;
  }

  bool x87(int esc) {
    int m = rm();
    // ModR/M bytes from C0 up have mod 3: they name stack registers or whole instructions, not
    // memory.
    if (m >= 0xC0) {
      const FpuReg& r = kFpuReg[esc][(m >> 3) & 7];
      int i = m & 7;
      if (r.form == Single) {
        const char* s = fpuSingle(esc, m);
        if (!s) return false;
        // "fstsw  ax" carries its operand already.
        out.mnemonic(s, false);
        return true;
      }
      if (r.form == None || !r.mn) return false;
      out.mnemonic(r.mn, true);
      char st[] = "st(0)";
      char sti[] = "st(i)";
      // Puts the register digit in place of the "i". D8 C1 gives "fadd   st(0),st(1)", while DC C1
      // gives "fadd   st(1),st(0)".
      sti[3] = (char)('0' + i);
      if (r.form == One) {
        out.put(sti);
      } else if (r.form == Both0i) {
        out.put(st);
        out.put(',');
        out.put(sti);
      } else {
        out.put(sti);
        out.put(',');
        out.put(st);
      }
      return true;
    }
    const FpuMem& f = kFpuMem[esc][(m >> 3) & 7];
    if (!f.mn) return false;
    out.mnemonic(f.mn, true);
    if (f.size) {
      out.put(f.size);
      out.put(" ptr ");
    }
    // The size word is already written, so the operand is asked for without one.
    modrmOperand(4, false);
    return true;
  }

  // Chooses the mnemonic by the reg field and, for F6 and F7, the second operand as well. The
  // tables set one group flag per row, so the order of the tests does not matter. False means that
  // the reg field has no instruction.
  bool group(uint32_t a, const char*& mn, uint32_t& b, int opcode) {
    int r = reg();
    if (a & GArith) mn = kArith[r];
    else if (a & GShift) mn = kShift[r];
    else if (a & GIncDec) mn = kIncDec[r];
    else if (a & GFF) mn = kFF[r];
    else if (a & GBitTest) mn = kBitTest[r];
    else if (a & GUnary) {
      mn = kUnary[r];
      bool bytes = opcode == 0xF6;
      // Reg field 0 is test, which carries an immediate; it must be consumed here or the next
      // instruction would start in the middle of this one. Fields 4 to 7 print the accumulator
      // second, so F7 F9 reads "idiv   ecx,eax"; not and neg have one operand.
      if (r == 0) b = bytes ? Ib : Iv;
      else if (r >= 4) b = bytes ? AL : EAX;
      else b = 0;
    } else if (a & GOnly0) {
      if (r != 0) mn = nullptr;
    }
    return mn != nullptr;
  }

  bool decode() {
    int op = byte();
    if (d->needMore) return false;
    if (op == 0x0F) {
      // If the second byte is missing, op2 is 0 and decode() returns false, but x86Decode looks at
      // needMore first and reports -1 instead of an invalid instruction.
      int op2 = byte();
      if (op2 == 0x0B) return row("ud2", 0, 0);
      if (op2 == 0x34) return row("sysenter", 0, 0);
      if (op2 == 0x35) return row("sysexit", 0, 0);
      if (op2 >= 0x80 && op2 <= 0x8F) {
        // The name is built in a local buffer, which is enough because row() copies it into the
        // text before returning. 0F 84 gives "j" and "e".
        char mn[8] = "j";
        std::strcpy(mn + 1, kCond[op2 - 0x80]);
        return row(mn, Jv, 0);
      }
      if (op2 >= 0x90 && op2 <= 0x9F) {
        char mn[8] = "set";
        std::strcpy(mn + 3, kCond[op2 - 0x90]);
        return row(mn, Eb, 0);
      }
      // Keeps the index into kTwo between 0 and 4Fh; the accepted opcodes below 80 have been dealt
      // with above.
      if (op2 < 0x80 || op2 > 0xCF) return false;
      const Row& t = kTwo[op2 - 0x80];
      const char* mn = t.mn;
      uint32_t b = t.b;
      if (!mn) return false;
      if ((t.a & (GBitTest)) && !group(t.a, mn, b, op2)) return false;
      return row(mn, t.a, b);
    }
    if (op >= 0xD8 && op <= 0xDF) return x87(op - 0xD8);
    const Row& t = kOne[op];
    // The second name counts only after the operand-size prefix and only where the row has one: A5
    // is movsd, and movsw after 66.
    const char* mn = d->opSize && t.mn16 ? t.mn16 : t.mn;
    if (!mn) return false;
    uint32_t b = t.b;
    if ((t.a & (GArith | GShift | GUnary | GIncDec | GFF | GOnly0)) && !group(t.a, mn, b, op)) return false;
    return row(mn, t.a, b);
  }
};

}  // namespace

// Clears everything, including lookup, context and nameIndirect, so the caller has to set those
// after this call. The buffer is not copied and must outlive the decoding.
void x86Init(X86Dis* d, const uint8_t* start, uint32_t length, int32_t bias) {
  std::memset(d, 0, sizeof *d);
  d->pos = start;
  d->end = start + length;
  d->bias = bias;
  d->lastDisp = -1;
  d->ebpFrame = -1;
}

int x86ArgNumber(const X86Dis* d, int32_t argBase) {
  if (d->lastDisp == -1) return 0;
  int32_t below;
  // An ebp operand is measured from the frame size at the time ebp was set; if that was not seen,
  // the current frame size stands in. Bases other than ebp and esp give no argument.
  if (d->lastDispBase == 5) below = d->ebpFrame >= 0 ? d->ebpFrame : d->frameSize;
  else if (d->lastDispBase == 4) below = d->frameSize;
  else return 0;
  // After "sub esp,10h", with argBase 4, [esp+14h] gives 20 - 4 - 16 = 0 and so argument 1, and
  // [esp+18h] gives argument 2. The division rounds down, so a byte inside a slot counts for that
  // slot.
  int32_t h = d->lastDisp - argBase - below;
  return h < 0 ? 0 : h / 4 + 1;
}

int x86Decode(X86Dis* d) {
  // Only the results of the last instruction are reset; the prefix flags and the two frame sizes
  // have to carry over from earlier calls.
  d->length = 0;
  d->text[0] = 0;
  d->needMore = 0;
  d->lastDisp = -1;
  d->lastDispBase = -1;
  if (d->pos >= d->end) {
    d->needMore = 1;
    return -1;
  }
  uint8_t first = *d->pos;
  // A prefix is a call of its own: it returns 1 with empty text, and its flag takes effect on the
  // next call.
  if (first == 0x66 || first == 0x67) {
    if (first == 0x66) d->opSize = 1;
    else d->adSize = 1;
    d->pos++;
    return 1;
  }
  // The braces fill the members in the order of their declaration; modrm is left out and keeps its
  // -1.
  Decoder dec{d, Out{d}, d->pos};
  bool ok = dec.decode();
  int result;
  // This test comes first because, with zeros in place of the missing bytes, the instruction may
  // have looked either valid or invalid.
  if (d->needMore) {
    result = -1;
  } else if (!ok) {
    result = 0;
  } else {
    d->pos = dec.p;
    result = 1;
  }
  // A failed decode may have left part of a line and a displacement behind; neither may reach the
  // caller or x86ArgNumber.
  if (result != 1) {
    d->length = 0;
    d->lastDisp = -1;
  }
  d->text[d->length] = 0;
  d->opSize = 0;
  d->adSize = 0;
  return result;
}
