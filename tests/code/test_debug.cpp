// The debug-information stream, byte for byte.
#include <fstream>
#include <sstream>
#include "code_test.h"

using namespace ct;

namespace {

struct Bytes {
  std::vector<BYTE> b;
  Bytes& u16(DWORD v) {
    b.push_back((BYTE)v);
    b.push_back((BYTE)(v >> 8));
    return *this;
  }
  Bytes& u32(DWORD v) { return u16(v & 0xFFFF).u16(v >> 16); }
  Bytes& str(const char* s) {
    for (; *s; s++) b.push_back((BYTE)*s);
    b.push_back(0);
    return *this;
  }
};

std::vector<BYTE> fileBytes(const char* path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  std::string t = s.str();
  return std::vector<BYTE>(t.begin(), t.end());
}

class DebugTest : public CodeTest {
 protected:
  void TearDown() override {
    if (c.debug.file) BasClosef(&c.debug);
    memset(&c.debug, 0, sizeof c.debug);
    CodeTest::TearDown();
  }
};

TEST_F(DebugTest, RecordsOfAModule) {
  const char* path = "code_debug.zqdbg";
  memset(&c.debug, 0, sizeof c.debug);
  ASSERT_EQ(BasOpenf(&c.debug, path, c.debugBuffer, BAS_OPEN_WRITE), 0u);
  c.codeflags = 0;
  ASSERT_EQ(CodeInit(0, "C:\\work\\m.zq"), 1);  // with the 16-byte stub
  c.routineOffset += c.routineSize;
  c.routineSize = 0;

  // Go(x): positions at line 70000 (kept as its low 16 bits) and 5, around one assignment.
  List body;
  body.add(Position(70000, 3, 0x21));
  body.add(Assign(Slot(0), K(5)));
  body.add(Position(5, 0, 0x22));
  body.add(Return(0));
  Routine go{.params = 4, .name = "Go", .body = body.first};
  c.routineLine = 69999;
  c.routineColumn = 1;
  ASSERT_EQ(generate(go), 16);
  // The query, whatever name it is given, is recorded as QueryEntryPoint.
  Routine q{.flags = CODE_ROUTINE_QUERY, .name = "Query", .body = Return(0)};
  c.routineLine = 0;
  c.routineColumn = 0;
  ASSERT_EQ(generate(q), 48);
  // P without positions: only its 26-byte routine record.
  Routine p{.frame = 8, .name = "P", .body = Return(0)};
  c.routineLine = 2;
  c.routineColumn = 4;
  ASSERT_EQ(generate(p), 80);
  ASSERT_EQ(BasClosef(&c.debug), 0u);
  memset(&c.debug, 0, sizeof c.debug);

  Bytes want;
  want.u16(4).u16(12 + 13).u16(0).u16(0).u32(0).str("C:\\work\\m.zq");
  want.u16(3).u16(16).u16(70000 & 0xFFFF).u16(3).u32(16 + 3).u32(0x21);  // after push ebp; mov ebp, esp
  want.u16(3).u16(16).u16(5).u16(0).u32(16 + 3 + 8).u32(0x22);          // after mov eax, 5; mov [ebp+8], eax
  want.u16(1).u16(2 + 25).u16(69999).u16(1).u32(16).u32(0).u32(20).u16(4).u16(0).str("Go");
  want.u16(1).u16(15 + 25).u16(0).u16(0).u32(48).u32(0).u32(15 + 3 + 7).u16(0).u16(0).str("QueryEntryPoint");  // push 0 takes 2 bytes
  want.u16(1).u16(1 + 25).u16(2).u16(4).u32(80).u32(0).u32(6 + 10).u16(0).u16(8).str("P");
  EXPECT_EQ(fileBytes(path), want.b);
}

TEST_F(DebugTest, NoStreamNoRecords) {
  memset(&c.debug, 0, sizeof c.debug);
  ASSERT_EQ(CodeInit(1, "m.zq"), 1);
  List body;
  body.add(Position(1, 2, 3));
  body.add(Return(0));
  Routine r;
  r.body = body.first;
  ASSERT_GE(generate(r), 0);
  EXPECT_EQ(c.debug.file, nullptr);
  EXPECT_EQ(c.debug.count, 0u);
}

}  // namespace
