// The encoder against real tools: every form x register x addressing mode is emitted, then
//   1. disassembled with objdump (Intel syntax) and compared instruction by instruction with the
//      text the form should read as, and
//   2. written as assembly source (with {load}/{disp32}/{disp8} where our form is not the one the
//      assembler would pick) and assembled with GNU as, whose bytes must equal ours.
// The tools are host programs started through the Windows layer; when they are missing the test
// fails.
#include <fstream>
#include <functional>
#include <sstream>
#include "code_test.h"
#include "hosttool.h"

using namespace ct;
using zqtest::ObjLine;
using zqtest::parseObjdump;
using zqtest::runTool;
using zqtest::slurp;

#ifndef ZQ_OBJDUMP
#define ZQ_OBJDUMP ""
#endif
#ifndef ZQ_GAS
#define ZQ_GAS ""
#endif

namespace {

// Indexed by the register number of the x86 encoding, so the order must not change: the sweeps
// count from 0 to 7 and use the same number for the encoder and for the name.
const char* kReg[8] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"};

// The value is taken as unsigned 32 bits, which is how objdump shows immediates: -1 gives
// 0xffffffff and -128 gives 0xffffff80.
std::string hx(DWORD v) {
  char b[16];
  snprintf(b, sizeof b, "0x%lx", (unsigned long)v);
  return b;
}

// The range of an immediate that x86 can store in one byte and sign-extend to 32 bits.
bool fits8(LONG v) { return v >= -128 && v <= 127; }

// The operand as objdump prints it (and as accepts it).
std::string memText(const CodeOperand& m) {
  // An index counts only when both the scale and the register are set; the moffs test in build()
  // relies on the same rule.
  bool idx = m.scale != 0 && m.index != CodeNoReg;
  std::string ix = idx ? std::string(kReg[m.index]) + "*" + std::to_string(m.scale) : "";
  if (m.absolute) {
    // An absolute operand shows its displacement even when it is 0, because the address field is
    // there in any case: ds:0x40 alone, [eax*4+0x40] indexed, [ecx+0x0] with a base.
    if (m.base == CodeNoReg) return idx ? "[" + ix + "+" + hx((DWORD)m.disp) + "]" : "ds:" + hx((DWORD)m.disp);
    std::string s = "[" + std::string(kReg[m.base]) + (idx ? "+" + ix : "");
    return s + "+" + hx((DWORD)m.disp) + "]";
  }
  std::string s = "[" + std::string(kReg[m.base]) + (idx ? "+" + ix : "");
  // A zero displacement disappears from the text except with EBP as base. The encoding that would
  // mean EBP without displacement is taken by the bare 32-bit address, so [ebp] carries a zero
  // byte and reads [ebp+0x0].
  bool noDisp = m.disp == 0 && m.base != EBP;
  // Displacements from a register are printed signed, unlike immediates: -128 reads -0x80 and -300
  // reads -0x12c.
  if (!noDisp) s += m.disp < 0 ? "-" + hx((DWORD)-m.disp) : "+" + hx((DWORD)m.disp);
  return s + "]";
}

// One form to check. The bytes stay empty until the test runs emit; a text starting with '@' is a
// jump whose target can be worked out only once the case has its place in the binary file.
struct SweepCase {
  std::function<void()> emit;
  std::vector<std::string> text;  // objdump's lines (mnemonic and operands, single spaced)
  std::string source;             // assembler lines (";"-separated), empty: not assembled
  std::vector<BYTE> bytes;
};

// build() only queues closures with their expected texts. Nothing is encoded until the test body
// walks the list, so a closure must own all that it uses.
class OracleTest : public CodeTest {
 protected:
  std::vector<SweepCase> cases;

  void add(std::function<void()> f, std::vector<std::string> text, std::string source) {
    cases.push_back({std::move(f), std::move(text), std::move(source), {}});
  }
  // For forms where the assembler, given objdump's text unchanged, has to arrive at our bytes
  // without a prefix.
  void same(std::function<void()> f, std::string text) { add(std::move(f), {text}, text); }

  // The short list has 31 operands (24 plain, 1 scaled, 6 absolute), the full one 248 (48 plain,
  // 192 scaled, 8 absolute).
  std::vector<CodeOperand> modes(bool all) {
    std::vector<CodeOperand> m;
    // The values sit on both sides of the one-byte displacement limits: -128 and 127 still fit,
    // -129 and 1000 need four bytes.
    const LONG disps[] = {0, 8, -128, 127, -129, 1000};
    const LONG few[] = {0, 8, -200};
    for (int b = 0; b < 8; b++)
      for (LONG d : all ? std::vector<LONG>(disps, disps + 6) : std::vector<LONG>(few, few + 3))
        m.push_back(codeReg(b, d));
    if (all) {
      // ESP and EBP are here because their encodings are special as bases: ESP needs a SIB byte
      // and EBP needs a displacement. ESP is missing from the index list since x86 cannot scale
      // it.
      const int bases[] = {EAX, ESP, EBP, EDI};
      const int idx[] = {ECX, EBP, ESI, EAX};
      const int scales[] = {1, 2, 4, 8};
      const LONG d3[] = {0, 16, -300};
      for (int b : bases)
        for (int i : idx)
          for (int s : scales)
            for (LONG d : d3) {
              CodeOperand o = codeReg(b, d);
              o.index = i;
              o.scale = s;
              m.push_back(o);
            }
    } else {
      CodeOperand o = codeReg(ESP, 4);
      o.index = EBX;
      o.scale = 8;
      m.push_back(o);
    }
    // Absolute data addresses: alone, with a base register, indexed.
    const LONG ad[] = {0x40, 0};
    for (LONG d : ad) {
      m.push_back(codeAbsolute(1, -1, d));
      CodeOperand b = codeAbsolute(1, -1, d);
      b.base = ECX;
      m.push_back(b);
      CodeOperand x = codeAbsolute(1, -1, d);
      x.index = EAX;
      x.scale = 4;
      m.push_back(x);
      if (all) {
        CodeOperand bx = codeAbsolute(1, -1, d);
        bx.base = EDI;
        bx.index = EDX;
        bx.scale = 2;
        m.push_back(bx);
      }
    }
    return m;
  }

  // With a base register the assembler would shorten [ecx+0x40] to a one-byte displacement, while
  // an absolute address must keep its full 32-bit field. Without a base the encoding has only the
  // 32-bit field, so no prefix is needed.
  static std::string pre(const CodeOperand& m) { return m.absolute && m.base != CodeNoReg ? "{disp32} " : ""; }

  void build() {
    // register to register
    struct RR {
      const char* name;
      int opcode;
    } rrs[] = {{"add", AluAdd}, {"sub", AluSub}, {"cmp", AluCmp}, {"xor", AluXor}};
    for (int r = 0; r < 8; r++)
      for (int s = 0; s < 8; s++) {
        std::string a = kReg[r], b = kReg[s];
        for (auto& f : rrs) {
          int op = f.opcode;
          // Register-to-register arithmetic has two encodings with the same text. The assembler
          // takes the one that stores into r/m; {load} asks for the one whose destination is the
          // reg field.
          add([=] { eAluRR(op, r, s); }, {std::string(f.name) + " " + a + "," + b},
              "{load} " + std::string(f.name) + " " + a + "," + b);
        }
        if (r != s) add([=] { eMovRR(r, s); }, {"mov " + a + "," + b}, "{load} mov " + a + "," + b);
        // The operands are swapped in the text: the first argument goes to the reg field, which is
        // printed second.
        same([=] { eTest(r, s); }, "test " + b + "," + a);
        same([=] { eImulRR(r, s); }, "imul " + a + "," + b);
      }
    // register and immediate
    const LONG imms[] = {0, 1, -1, 127, -128, 128, -129, 1000, (LONG)0x80000000};
    // Indexed by the operation number in the ModRM byte of the immediate group; the blanks hold
    // the places of two operations that are not swept.
    const char* g1[] = {"add", "", "", "sbb", "and", "sub"};
    const int g1ops[] = {AluAdd, AluSbb, AluAnd, AluSub};
    for (int r = 0; r < 8; r++) {
      std::string a = kReg[r];
      for (LONG v : imms) {
        for (int op : g1ops) {
          std::string t = std::string(g1[op]) + " " + a + "," + hx((DWORD)v);
          // EAX has a short form with a 32-bit immediate, but for a value that fits a byte the
          // assembler prefers the sign-extended form. Those cases get no source and are checked by
          // objdump alone.
          add([=] { eGroup1(op, r, v); }, {t}, r == EAX && fits8(v) ? "" : t);
        }
        if (v == 0) {
          // Zero is a special case of both forms: the comparison must come out as test and the
          // move as xor, which, unlike mov, changes the flags.
          same([=] { eCmpImm(r, v); }, "test " + a + "," + a);
          add([=] { eMovImm(r, v); }, {"xor " + a + "," + a}, "{load} xor " + a + "," + a);
        } else {
          same([=] { eCmpImm(r, v); }, "cmp " + a + "," + hx((DWORD)v));
          same([=] { eMovImm(r, v); }, "mov " + a + "," + hx((DWORD)v));
        }
      }
      const int counts[] = {1, 3, 31};
      const char* sh[] = {"", "", "", "", "shl", "shr", "", "sar"};
      for (int sub : {ShiftShl, ShiftShr, ShiftSar})
        for (int n : counts) {
          // Only the arithmetic right shift by 1 is expected in the form without a count byte,
          // which objdump prints as 1. Shifts left and right by 1 keep the count byte, read 0x1,
          // and are not assembled because the assembler would drop it.
          bool d1 = sub == ShiftSar && n == 1;
          std::string t = std::string(sh[sub]) + " " + a + "," + (d1 ? "1" : hx((DWORD)n));
          add([=] { eShift(sub, r, n); }, {t}, n == 1 && !d1 ? "" : t);
        }
      same([=] { eNeg(r); }, "neg " + a);
      same([=] { eImul1(r); }, "imul " + a);
      same([=] { ePush(r); }, "push " + a);
      same([=] { ePop(r); }, "pop " + a);
    }
    for (LONG v : imms) {
      std::string t = "push " + hx((DWORD)v);
      add([=] { ePushImm(v); }, {t}, v == -128 ? "" : t);
    }
    // register and memory
    for (int pass = 0; pass < 2; pass++) {
      // The first pass combines 31 operands with all eight registers, the second 248 operands with
      // EDX alone. With 7 register forms and 6 others per operand this gives 31 * 62 + 248 * 13 =
      // 5146 cases instead of the full product.
      for (const CodeOperand& m : modes(pass == 1)) {
        std::string mt = memText(m), p = pre(m);
        for (int r = 0; r < 8; r++) {
          if (pass == 1 && r != EDX) continue;
          std::string a = kReg[r];
          // The closures capture this copy by value, so the &o inside them points into the closure
          // itself and is still valid when the test calls it after the loops have ended.
          CodeOperand o = m;
          // The assembler moves EAX to and from a bare address with A1/A3: not our form.
          bool moffs = r == EAX && m.absolute && m.base == CodeNoReg && (m.scale == 0 || m.index == CodeNoReg);
          add([=] { eMovRM(r, &o); }, {"mov " + a + ",DWORD PTR " + mt},
              moffs ? "" : p + "mov " + a + ",DWORD PTR " + mt);
          add([=] { eMovMR(&o, r); }, {"mov DWORD PTR " + mt + "," + a},
              moffs ? "" : p + "mov DWORD PTR " + mt + "," + a);
          add([=] { eLea(r, &o); }, {"lea " + a + "," + mt}, p + "lea " + a + "," + mt);
          const char* names[] = {"add", "sub", "cmp"};
          const int ops[] = {AluAdd, AluSub, AluCmp};
          for (int i = 0; i < 3; i++) {
            int op = ops[i];
            std::string t = std::string(names[i]) + " " + a + ",DWORD PTR " + mt;
            add([=] { eAluRM(op, r, &o); }, {t}, p + t);
          }
          std::string t = "imul " + a + ",DWORD PTR " + mt;
          // The memory form of the multiplication brings its own overflow trap, so two
          // instructions are expected; the register form above is expected without one.
          add([=] { eImulRM(r, &o); }, {t, "into"}, p + t + ";into");
        }
        CodeOperand o = m;
        std::string t;
        t = "push DWORD PTR " + mt;
        add([=] { ePushM(&o); }, {t}, p + t);
        t = "jmp DWORD PTR " + mt;
        add([=] { eJmpM(&o); }, {t}, p + t);
        t = "mov DWORD PTR " + mt + ",0x12345";
        add([=] { eMovMImm(&o, 0x12345); }, {t}, p + t);
        t = "fild DWORD PTR " + mt;
        // The x87 forms end in fwait, which makes a pending unmasked floating-point exception
        // surface there and not at some later instruction.
        add([=] { eFpuMem(FpuFild32, &o); }, {t, "fwait"}, p + t + ";fwait");
        t = "fld QWORD PTR " + mt;
        add([=] { eFpuMem(FpuFld64, &o); }, {t, "fwait"}, p + t + ";fwait");
        t = "fstp QWORD PTR " + mt;
        add([=] { eFpuMem(FpuFstp64, &o); }, {t, "fwait"}, p + t + ";fwait");
      }
    }
    // single forms
    same([] { eRet(0); }, "ret");
    same([] { eRet(12); }, "ret 0xc");
    same([] { eCdq(); }, "cdq");
    same([] { eInto(); }, "into");
    // The address field is still zero here, as no linking has taken place.
    same([] { eCallExport(0, RtlOrd_Fail, 1); }, "call DWORD PTR ds:0x0");
    struct X87 {
      int op;
      const char* text;
    } x87[] = {{FpuFcompp, "fcompp"},         {FpuFchs, "fchs"},           {FpuFldz, "fldz"},
               {FpuFld1, "fld1"},             {FpuFmulp, "fmulp st(1),st"}, {FpuFaddp, "faddp st(1),st"},
               {FpuFdivp, "fdivp st(1),st"}, {FpuFsubp, "fsubp st(1),st"}};
    for (auto& f : x87) {
      int op = f.op;
      add([=] { eFpu(op); }, {f.text, "fwait"}, std::string(f.text) + ";fwait");
    }
    add([] { eStatusToFlags(); }, {"fnstsw ax", "sahf"}, "fnstsw ax;sahf");
    // jumps: the text names the target, the source the distance from the instruction's start
    const char* cc[] = {"", "jae", "ja", "jbe", "jb", "jge", "jg", "jle", "jl", "je", "jne", "jmp"};
    // Condition 11 is the unconditional jump; entry 0 of the table is not used.
    for (int cond = 1; cond <= 11; cond++) {
      for (int rel : {0, 5, -2, 127, -128}) {
        // The encoder's distance counts from the end of the two-byte jump, the text and the source
        // count from its start: -2 becomes .+0, a jump to itself.
        cases.push_back({[=] { eJmpShort(cond, rel); }, {"@" + std::string(cc[cond]) + " " + std::to_string(2 + rel)},
                         "{disp8} " + std::string(cc[cond]) + " .+" + std::to_string(2 + rel), {}});
      }
      // A near conditional jump has a two-byte opcode before its 32-bit distance, the
      // unconditional one a single byte.
      int len = cond == 11 ? 5 : 6;
      for (LONG rel : {0L, 0x100L, -6L, 100000L}) {
        cases.push_back({[=] { eJmpNear(cond, rel); }, {"@" + std::string(cc[cond]) + " " + std::to_string(len + rel)},
                         "{disp32} " + std::string(cc[cond]) + " .+" + std::to_string(len + rel), {}});
      }
    }
  }
};

TEST_F(OracleTest, EveryFormAgreesWithObjdumpAndGnuAs) {
  ASSERT_STRNE(ZQ_OBJDUMP, "") << "objdump (binutils) is required by this test";
  ASSERT_STRNE(ZQ_GAS, "") << "GNU as (binutils) is required by this test";
  build();
  // Our bytes, case by case.
  for (SweepCase& k : cases) {
    // Each case starts again at the beginning of the code buffer, so that routineSize is the
    // length of this case alone.
    c.routineOffset = 0;
    c.routineSize = 0;
    c.pushDepth = 0;
    // The return point is set anew for every case; a longjmp to it during emit() comes back
    // nonzero and ends the test.
    ASSERT_EQ(setjmp(codeJump_), 0);
    k.emit();
    // Copied out at once, since the next case overwrites the buffer.
    k.bytes.assign(c.codeBase, c.codeBase + c.routineSize);
    ASSERT_FALSE(k.bytes.empty());
  }
  // 1. objdump: the cases one after the other, each followed by a nop.
  // The tools' files go to the temporary folder, whatever folder the test was started in.
  char tmp[MAX_PATH] = "";
  GetTempPathA(MAX_PATH, tmp);
  const std::string stem = std::string(tmp) + "code_oracle_" + std::to_string(GetCurrentProcessId());
  std::string bin = stem + ".bin", dis = stem + ".dis";
  {
    std::ofstream f(bin, std::ios::binary);
    for (const SweepCase& k : cases) {
      f.write((const char*)k.bytes.data(), (std::streamsize)k.bytes.size());
      f.put((char)0x90);
    }
  }
  // The width of 16 bytes keeps an instruction on one line. A store of an immediate with SIB byte
  // and 32-bit displacement takes 11 bytes, which objdump would otherwise wrap.
  ASSERT_EQ(runTool(ZQ_OBJDUMP, "-D -b binary -m i386 -M intel --insn-width=16 " + bin, dis), 0) << slurp(dis);
  std::vector<ObjLine> lines = parseObjdump(slurp(dis));
  size_t li = 0;
  DWORD at = 0;
  int bad = 0;
  for (const SweepCase& k : cases) {
    std::string want, got;
    DWORD end = at + (DWORD)k.bytes.size();
    for (std::string t : k.text) {
      if (t[0] == '@') {  // a jump: "@mnemonic distance" -> the absolute target
        size_t sp = t.find(' ');
        LONG dist = atol(t.c_str() + sp + 1);
        // For "@jae 7" in a case at offset 100 this gives "jae 0x6b"; the substring keeps the
        // space after the mnemonic.
        t = t.substr(1, sp) + hx((DWORD)((LONG)at + dist));
      }
      want += t + "; ";
    }
    while (li < lines.size() && lines[li].offset < end) {
      got += lines[li].text + "; ";
      li++;
    }
    // The nop must appear exactly where the case ends. If the bytes decode as a longer
    // instruction, it swallows the nop and the case fails even when the text looks right.
    bool boundary = li < lines.size() && lines[li].offset == end && lines[li].text == "nop";
    if (want != got || !boundary) {
      // Only the first 20 mismatches are printed, but all are counted.
      if (++bad <= 20) ADD_FAILURE() << "at " << at << ": want [" << want << "] objdump [" << got << "]";
    }
    li++;  // the nop
    at = end + 1;
  }
  EXPECT_EQ(bad, 0);
  // 2. GNU as: every case with a source, in order.
  std::string src = stem + ".s", obj = stem + ".o", log = stem + ".log";
  std::vector<BYTE> ours;
  // Where each assembled case begins in our bytes, to trace a difference back to its case. The
  // pointers hold because the list no longer grows after build().
  std::vector<std::pair<size_t, const SweepCase*>> starts;
  {
    std::ofstream f(src);
    f << ".intel_syntax noprefix\n.text\n";
    for (const SweepCase& k : cases) {
      if (k.source.empty()) continue;
      starts.push_back({ours.size(), &k});
      std::string s = k.source;
      size_t p;
      while ((p = s.find(';')) != std::string::npos) s[p] = '\n';
      f << s << "\n";
      ours.insert(ours.end(), k.bytes.begin(), k.bytes.end());
    }
  }
  // Guards against a sweep in which most cases have lost their assembler source and the byte
  // comparison proves little.
  ASSERT_GT(starts.size(), cases.size() / 2);
  ASSERT_EQ(runTool(ZQ_GAS, "--32 -o " + obj + " " + src, log), 0) << slurp(log);
  // The .text section of the object: find it through the section headers of the ELF file.
  std::string elf = slurp(obj);
  ASSERT_GT(elf.size(), 52u);
  auto u32 = [&](size_t o) { DWORD v; memcpy(&v, elf.data() + o, 4); return v; };
  auto u16 = [&](size_t o) { WORD v; memcpy(&v, elf.data() + o, 2); return (DWORD)v; };
  // Fields of the 52-byte ELF32 header: offset of the section table, size of an entry, number of
  // entries, and index of the section that holds the names.
  DWORD shoff = u32(32), shentsize = u16(46), shnum = u16(48), shstrndx = u16(50);
  DWORD strOff = u32(shoff + shstrndx * shentsize + 16);
  std::string text;
  for (DWORD i = 0; i < shnum; i++) {
    size_t h = shoff + i * shentsize;
    // In a section header the name's offset is at 0, the file offset at 16 and the size at 20.
    if (strcmp(elf.c_str() + strOff + u32(h), ".text") == 0) text = elf.substr(u32(h + 16), u32(h + 20));
  }
  std::vector<BYTE> theirs(text.begin(), text.end());
  if (theirs != ours) {
    // After the loop i is the first differing byte, or the shorter length when one side is a
    // prefix of the other. The last case starting at or before i is reported: with starts 0, 2, 5
    // and i = 3, the one at 2.
    size_t i = 0;
    while (i < ours.size() && i < theirs.size() && ours[i] == theirs[i]) i++;
    const SweepCase* k = starts[0].second;
    for (auto& s : starts)
      if (s.first <= i) k = s.second;
    ADD_FAILURE() << "as differs at byte " << i << " (ours " << ours.size() << " bytes, as " << theirs.size()
                  << "), in the case assembled from: " << k->source;
  }
  printf("sweep: %zu forms checked with objdump, %zu with as\n", cases.size(), starts.size());
  // Reached also after mismatches, which do not stop the test; a failed ASSERT returns earlier and
  // leaves the files behind for inspection.
  for (const std::string& f : {bin, dis, src, obj, log}) DeleteFileA(f.c_str());
}

}  // namespace
