// The debugger's reading of information files and of the calls it steps over.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "symbols.h"

namespace {

using zqdbg::ModuleSymbols;

// The low byte goes first, so 0x1234 is stored as 34 12, and bits above the low sixteen are
// dropped.
void put16(std::vector<BYTE>& b, unsigned v) {
  b.push_back((BYTE)v);
  b.push_back((BYTE)(v >> 8));
}
void put32(std::vector<BYTE>& b, unsigned v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
// A record opens with its kind and then its whole length, these four bytes included. Here that is
// 12 fixed bytes, the path and a closing zero, so "/p/m.zq" with 7 characters gives 20. The
// offsets patched in DamagedFiles rely on that size.
void source(std::vector<BYTE>& b, const std::string& path) {
  put16(b, 4);
  put16(b, (unsigned)path.size() + 13);
  put16(b, 0);
  put16(b, 0);
  put32(b, 0);
  b.insert(b.end(), path.begin(), path.end());
  b.push_back(0);
}
// A line record has a fixed length of 16 bytes. The offset counts from the module's codeStart, so
// with codeStart 0x10001000 an offset of 0x16 is expected back as address 0x10001016.
void line(std::vector<BYTE>& b, int l, int c, unsigned offset) {
  put16(b, 3);
  put16(b, 16);
  put16(b, (unsigned)l);
  put16(b, (unsigned)c);
  put32(b, offset);
  put32(b, 32);
}
// The fixed part is 24 bytes and the name's closing zero makes 25. The routine covers start up to
// but not including start + size: A in twoRoutines runs from 0x10 to 0x4F.
void routine(std::vector<BYTE>& b, const std::string& name, unsigned start, unsigned size, unsigned frame,
             unsigned headLine = 1) {
  put16(b, 1);
  put16(b, (unsigned)name.size() + 25);
  put16(b, headLine);
  put16(b, 0);
  put32(b, start);
  put32(b, 0);
  put32(b, size);
  put16(b, 8);
  put16(b, frame);
  b.insert(b.end(), name.begin(), name.end());
  b.push_back(0);
}

// Two routines in the order the code generator writes them: lines, then the routine.
std::vector<BYTE> twoRoutines() {
  std::vector<BYTE> b;
  source(b, "/p/m.zq");
  line(b, 3, 4, 0x16);
  line(b, 4, 2, 0x30);
  line(b, 3, 10, 0x40);
  routine(b, "A", 0x10, 0x40, 0x10);
  // B's two records share one position and are written with the higher offset first. The parser
  // therefore cannot rely on file order: lookup by address must still find 0x66, and resolving 8:2
  // must give 0x66 and not 0x70.
  line(b, 8, 2, 0x70);
  line(b, 8, 2, 0x66);
  routine(b, "B", 0x60, 0x20, 0x14);
  return b;
}

TEST(Records, AddressesLinesAndResolution) {
  ModuleSymbols m;
  m.base = 0x10000000;
  m.size = 0x10000;
  m.codeStart = 0x10001000;
  ASSERT_TRUE(zqdbg::parseRecords(twoRoutines(), &m));
  EXPECT_EQ(m.source, "/p/m.zq");
  ASSERT_EQ(m.routines.size(), 2u);
  EXPECT_EQ(m.routines[1].frameBytes, 0x14);
  EXPECT_EQ(m.routineAt(0x10001010)->name, "A");
  EXPECT_EQ(m.routineAt(0x1000105F), nullptr) << "between the routines";
  // This is the last byte of B, since 0x60 + 0x20 ends the routine at 0x80.
  EXPECT_EQ(m.routineAt(0x1000107F)->name, "B");
  EXPECT_EQ(m.lineAt(0x10001012), nullptr) << "the prologue, before the first line";
  // A record holds until the next one in address order: 0x3F is still under the record at 0x30,
  // one byte before the record at 0x40 takes over.
  EXPECT_EQ(m.lineAt(0x1000103F)->line, 4);
  EXPECT_EQ(m.lineAt(0x10001068)->line, 8) << "a line of B, not the last of A";
  EXPECT_TRUE(m.isLineAddress(0x10001066));
  EXPECT_FALSE(m.isLineAddress(0x10001067));
  // The first code is the start of the lowest routine, 0x10, not its first line record at 0x16.
  EXPECT_EQ(m.firstCode(), 0x10001010u);
  struct Case {
    int line, column;
    DWORD address;  // 0: none
    int resolvedLine, resolvedColumn;
  } cases[] = {
      {3, 0, 0x10001016, 3, 4},  {3, 5, 0x10001040, 3, 10}, {3, 11, 0x10001030, 4, 2}, {0, 0, 0x10001016, 3, 4},
      {5, 0, 0x10001066, 8, 2},  {8, 2, 0x10001066, 8, 2},  {9, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.line) + ":" + std::to_string(c.column));
    const zqdbg::LineRecord* r = m.resolve(c.line, c.column);
    if (!c.address) {
      EXPECT_EQ(r, nullptr);
      continue;
    }
    // The assertion leaves the test before the null pointer would be read below.
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->address, c.address) << "the first record at or after, the lowest address of it";
    EXPECT_EQ(r->line, c.resolvedLine);
    EXPECT_EQ(r->column, c.resolvedColumn);
  }
}

// A routine whose body is calls only has no line records: its head is its place with code, after
// its prologue, and a position in its body comes to the head; a routine with records keeps them.
TEST(Records, ARoutineOfCallsHasItsHead) {
  std::vector<BYTE> b;
  source(b, "/p/m.zq");
  routine(b, "Calls", 0x10, 0x30, 0x8, 2);  // lines 2-4
  line(b, 7, 2, 0x50);
  routine(b, "Tests", 0x40, 0x20, 0x10, 6);  // lines 6-8
  routine(b, "Unread", 0x60, 0x10, 0, 10);  // its bytes cannot be read: the head is its start
  ModuleSymbols m;
  m.codeStart = 0x10001000;
  ASSERT_TRUE(zqdbg::parseRecords(b, &m));
  // The callback stands in for reading the debugged process. It serves only the start of Calls,
  // whose prologue is push (1 byte), sub (3) and mov (2), so the head lands at 0x10 + 6 = 0x16.
  // Every other address fails, which puts the head of Unread at its bare start, 0x60.
  zqdbg::addRoutineHeads(
      &m,
      [](DWORD at, void* buf, DWORD n, void*) {
        static const BYTE prologue[16] = {0x55, 0x83, 0xEC, 0x08, 0x8B, 0xEC, 0xE8};
        if (at != 0x10001010 || n > sizeof prologue) return false;
        std::memcpy(buf, prologue, n);
        return true;
      },
      nullptr);
  // One record was read from the file, for Tests, and two heads were added, for Calls and Unread.
  ASSERT_EQ(m.lines.size(), 3u) << "a head for each routine without records";
  EXPECT_EQ(m.lineAt(0x10001012), nullptr) << "inside the prologue";
  ASSERT_NE(m.lineAt(0x10001020), nullptr);
  EXPECT_EQ(m.lineAt(0x10001020)->line, 2);
  EXPECT_TRUE(m.isLineAddress(0x10001016));
  EXPECT_TRUE(m.isLineAddress(0x10001060));
  // Past the last record of a routine that has records the next code follows, as before.
  struct Case {
    int line, column;
    DWORD address;
    int resolvedLine;
  } cases[] = {
      {0, 0, 0x10001016, 2}, {2, 0, 0x10001016, 2}, {3, 4, 0x10001016, 2},   {5, 0, 0x10001016, 2},
      {6, 0, 0x10001050, 7}, {8, 0, 0x10001060, 10}, {12, 0, 0x10001060, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.line) + ":" + std::to_string(c.column));
    const zqdbg::LineRecord* r = m.resolve(c.line, c.column);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->address, c.address);
    EXPECT_EQ(r->line, c.resolvedLine);
  }
}

// A damaged file keeps what came before the damage.
TEST(Records, DamagedFiles) {
  std::vector<BYTE> whole = twoRoutines();
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    size_t routines, lines;
  } cases[] = {
      {"cut inside the last routine record", std::vector<BYTE>(whole.begin(), whole.end() - 3), 1, 5},
      {"a length of 0", [&] {
         std::vector<BYTE> b = whole;
         // A reader that advances by the stated length would never get past a record of length 0,
         // so it has to be refused.
         b[2 + 20] = 0;  // the source record's 20 bytes, then the first line record's length
         b[3 + 20] = 0;
         return b;
       }(), 0, 0},
      {"a routine name without its end", [&] {
         std::vector<BYTE> b;
         source(b, "/p/m.zq");
         routine(b, "A", 0x10, 0x50, 0x10);
         // The last byte is the name's closing zero. Overwriting it leaves the record's length
         // right but the name without an end inside it.
         b.back() = 'x';
         return b;
       }(), 0, 0},
      {"a line record too short", [&] {
         std::vector<BYTE> b;
         line(b, 1, 1, 0);
         // The stated length and the bytes present agree at 8, so the refusal has to come from the
         // record being shorter than the 16 bytes a line needs, not from a cut file.
         b[2] = 8;
         b.resize(8);
         return b;
       }(), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModuleSymbols m;
    // Parsing reports failure even when it has kept records, so the counts are checked as well as
    // the result.
    EXPECT_FALSE(zqdbg::parseRecords(c.bytes, &m));
    EXPECT_EQ(m.routines.size(), c.routines);
    EXPECT_EQ(m.lines.size(), c.lines);
  }
}

TEST(Records, SourceFiles) {
  // Letter case, the kind of slash and doubled slashes make no difference. A recorded bare name
  // matches a file of that name in any directory, while a recorded path must match its directories
  // too. An empty or null request matches nothing.
  struct Case {
    const char* recorded;
    const char* asked;
    bool same;
  } cases[] = {
      {"/p/Src/M.zq", "/p/src/m.ZQ", true},  {"/p/src/m.zq", "\\p\\src\\m.zq", true}, {"C:\\p\\m.zq", "c:/p//m.zq", true},
      {"m.zq", "/elsewhere/M.zq", true},      {"/p/m.zq", "/q/m.zq", false},           {"/p/m.zq", "", false},
      {"/p/m.zq", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.recorded) + " / " + (c.asked ? c.asked : "null"));
    EXPECT_EQ(zqdbg::sameSourceFile(c.recorded, c.asked), c.same);
  }
}

// Only three addresses can be read: the import slot, ebp + 0x10, and ebx + ecx*4 + 4, which is
// 0x3000 + 32 + 4 = 0x3024. A wrongly computed address therefore fails to read instead of giving a
// plausible target.
bool readFixed(DWORD at, DWORD* v, void*) {
  if (at != 0x68003048 && at != 0x2000 + 0x10 && at != 0x3000 + 8 * 4 + 4) return false;
  *v = at == 0x68003048 ? 0x77000000 : 0x66000000;
  return true;
}

// The calls a step runs over: their length and, where registers and memory tell, the callee.
TEST(Calls, LengthsAndTargets) {
  zqdbg::Registers r{};
  r.eip = 0x1000;
  r.eax = 0x4000;
  r.ebp = 0x2000;
  r.ecx = 8;
  r.ebx = 0x3000;
  // A relative target counts from the end of the call: 0x1000 + 5 + 0x10 = 0x1015, and with -0x10
  // it is 0xFF5. Where the pointer cannot be read the target is 0 but the length still holds, so
  // the call can be stepped over. A length of 0 means the instruction is no call.
  struct Case {
    const char* what;
    std::vector<BYTE> code;
    int length;
    DWORD target;
  } cases[] = {
      {"call rel32", {0xE8, 0x10, 0x00, 0x00, 0x00}, 5, 0x1015},
      {"call rel32 back", {0xE8, 0xF0, 0xFF, 0xFF, 0xFF}, 5, 0xFF5},
      {"call [disp32] (an import)", {0xFF, 0x15, 0x48, 0x30, 0x00, 0x68}, 6, 0x77000000},
      {"call eax", {0xFF, 0xD0}, 2, 0x4000},
      {"call [ebp+0x10]", {0xFF, 0x55, 0x10}, 3, 0x66000000},
      {"call [ebx+ecx*4+4]", {0xFF, 0x54, 0x8B, 0x04}, 4, 0x66000000},
      {"call [eax] unreadable", {0xFF, 0x10}, 2, 0},
      {"call [disp32+ecx*4] (SIB, no base)", {0xFF, 0x14, 0x8D, 0x00, 0x10, 0x00, 0x00}, 7, 0},
      {"jmp [disp32]: not a call", {0xFF, 0x25, 0x4C, 0x30, 0x00, 0x68}, 0, 0},
      {"push ebp", {0x55}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BYTE code[16];
    // The decoder gets no length, so the short sequences are padded with zeros to a full 16-byte
    // buffer.
    std::memset(code, 0, sizeof code);
    std::memcpy(code, c.code.data(), c.code.size());
    zqdbg::CallInfo call = zqdbg::decodeCall(code, r, readFixed, nullptr);
    EXPECT_EQ(call.length, c.length);
    EXPECT_EQ(call.target, c.target);
  }
}

TEST(Calls, Prologues) {
  // The numbers are offsets just after each instruction. Without a sub, afterSub equals afterPush,
  // as in 1, 1, 3. If the sequence does not start with the push or lacks the mov, all three are 0,
  // even when the push and sub were there.
  struct Case {
    std::vector<BYTE> code;
    DWORD push, sub, mov;
  } cases[] = {
      {{0x55, 0x83, 0xEC, 0x10, 0x8B, 0xEC}, 1, 4, 6},
      {{0x55, 0x81, 0xEC, 0x00, 0x01, 0x00, 0x00, 0x8B, 0xEC}, 1, 7, 9},
      {{0x55, 0x8B, 0xEC}, 1, 1, 3},
      {{0x90, 0x55, 0x8B, 0xEC}, 0, 0, 0},
      {{0x55, 0x83, 0xEC, 0x10, 0x90}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    BYTE code[16];
    std::memset(code, 0, sizeof code);
    std::memcpy(code, c.code.data(), c.code.size());
    zqdbg::Prologue p = zqdbg::decodePrologue(code);
    EXPECT_EQ(p.afterPush, c.push);
    EXPECT_EQ(p.afterSub, c.sub);
    EXPECT_EQ(p.afterMov, c.mov);
  }
}

}  // namespace
