// The ".symtab" section: the bytes written for each kind of symbol and reference, the round trip
// through a file and back into a loaded module's record, the interface comparison of two builds,
// and the module that fails instead of writing a reference that reads back wrong.
#include <gtest/gtest.h>
#include <orbin.h>
#include <syntax.h>
#include <vesk_symtab.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "../../vesk/analyser.h"
#include "../support/zqtest.h"

namespace {

// Payloads are made of 32-bit words, so addresses are stored through this cast; it loses nothing
// as long as pointers are 32 bits wide.
DWORD W(const void* p) { return (DWORD)(ULONG_PTR)p; }
int WINAPI onDblClk(EdiDoc*) { return 0; }

// Symbol nodes built by hand, with their payload and name copy, kept for the test's life.
class Symbols {
 public:
  // Lays out the node in 30 bytes, then the payload words, then the name. Unlike the used modules'
  // lists, this one grows at its end, so the order of the calls is the order of the records. The
  // zero-filled buffer ends the list with a null next and leaves line and column at 0 unless a
  // case sets them.
  VeskSymbNode* add(BYTE kind, const char* name, DWORD value, BYTE flags, const std::vector<DWORD>& payload) {
    std::vector<BYTE>& b = store_.emplace_back(30 + 4 * payload.size() + strlen(name) + 1);
    VeskSymbNode* s = (VeskSymbNode*)b.data();
    memcpy(b.data() + 30, payload.data(), 4 * payload.size());
    char* copy = (char*)b.data() + 30 + 4 * payload.size();
    strcpy(copy, name);
    s->name = copy;
    s->kind = kind;
    s->value = value;
    s->flags = flags;
    s->length = 0;
    *link_ = s;
    link_ = &s->next;
    return s;
  }
  VeskSymbNode* first() { return first_; }
  // Starts a new list but keeps the old nodes in store_, so pointers to them stay valid.
  void clear() {
    first_ = nullptr;
    link_ = &first_;
  }

 private:
  std::deque<std::vector<BYTE>> store_;
  VeskSymbNode* first_ = nullptr;
  // Address of the pointer that the next node is hung on: first_ while the list is empty, then the
  // last node's next. As it can point into this object, a copy would still append to the original.
  VeskSymbNode** link_ = &first_;
};

class SymtabTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    HelpInit(NULL);
    IDEMsgInitPanes(onDblClk, 0);
  }
  // [run-time library, A, the module itself]; A exports a row at 8 (ordinal 7).
  std::vector<DWORD> aData = std::vector<DWORD>(16);
  VeskEntry aRows[1] = {};
  ModuleTableEntry rtl{}, a{}, self{};
  ModuleTableEntry* modules[3] = {&rtl, &a, &self};
  zqtest::TempFolder folder{"vesk_symtab"};
  Symbols syms;

  // Emptying the tables makes the first allocation of a test land at offset 0 of its own data
  // image, which the expected bytes rely on. The limit of 100 lets an error be counted and
  // returned normally; a test that wants the jump lowers it to 1.
  void SetUp() override {
    ASSERT_EQ(veskTablesEnsure(), 1);
    veskTablesEmpty();
    a.dataStart = (BYTE*)aData.data();
    a.dataEnd = a.dataStart + 64;
    aRows[0] = VeskEntry{W(a.dataStart + 8), (char*)"Shape", (char*)"Shape", 5, 7, 0, nullptr};
    a.entries = aRows;
    a.entryCount = 1;
    self.stampLow = 0x12345678;
    self.flags = 0x00020004;
    sm.module = &self;
    sm.moduleIndex = 2;
    sm.usedModules = (void**)modules;
    sm.symbolUsed = 0;
    sy.errorCount = 0;
    sy.errorLimit = 100;
    sy.document = nullptr;
  }
  // The array is a member of the fixture and goes away with it, so the global must not keep
  // pointing there.
  void TearDown() override { sm.usedModules = nullptr; }

  // The section written for a list ("" when the writer refused).
  std::string write(VeskSymbNode* list, int expect = 1) {
    std::string path = folder / "m.symtab";
    BasOutFile out{};
    std::vector<BYTE> buffer(BAS_OUTBUF_SIZE);
    EXPECT_EQ(BasOpenf(&out, path.c_str(), buffer.data(), BAS_OPEN_WRITE), 0u);
    EXPECT_EQ(VeskSymbWriteSymbols(&out, list), expect);
    BasClosef(&out);
    return folder.read("m.symtab");
  }
  // Allocates in the module's own data image rather than on the heap, so that the writer can
  // express the address as module 2 plus an offset.
  RtlTypeDescI* rangeI(int low, int high) {
    RtlTypeDescI* t = (RtlTypeDescI*)veskAllocData(sizeof(RtlTypeDescI));
    *t = RtlTypeDescI{{RtlKindI, 0, 0, 0}, low, high, nullptr};
    return t;
  }
  // Drops the 14 header bytes. The section must be at least that long, since the subtraction is
  // unsigned.
  static std::string body(const std::string& section) { return zqtest::hex((const BYTE*)section.data() + 14, section.size() - 14); }
};

TEST_F(SymtabTest, ModuleWithoutSymbolsIsHeaderAndEndByte) {
  std::string s = write(nullptr);
  // The format number D4 07, the stamp 0x12345678 and the flags 0x00020004, each with its low byte
  // first, then four zero bytes, make up the 14-byte header; the 15th byte ends the list.
  EXPECT_EQ(zqtest::hex((const BYTE*)s.data(), s.size()), "D4 07 78 56 34 12 04 00 02 00 00 00 00 00 00");
  EXPECT_EQ(VeskSymbGetNumberOfUses("m.dll", s.data()), 2);
}

TEST_F(SymtabTest, RecordBytes) {
  RtlTypeDescI* own = rangeI(1, 9);  // at offset 0 of the own image
  double half = 2.5;
  DWORD real[2];
  // 2.5 is 0x4004000000000000 as a double, so real[0] is 0 and real[1] is 0x40040000; the record
  // ends its value with 04 40.
  memcpy(real, &half, 8);
  struct {
    const char* what;
    std::function<void()> build;
    const char* bytes;
  } cases[] = {
      {"type in A's data, not a row: (1, 0, 24)", [&] { syms.add('p', "T", 0, 1, {W(a.dataStart + 24)}); },
       "70 01 00 00 00 00 00 00 01 00 00 00 00 00 18 00 00 00 54 00 00"},
      {"A's row: (1, 7, 0)", [&] { syms.add('p', "T", 0, 1, {W(a.dataStart + 8)}); },
       "70 01 00 00 00 00 00 00 01 00 07 00 00 00 00 00 00 00 54 00 00"},
      {"T_S: (0, 3, 0)", [&] { syms.add('p', "T", 0, 1, {W(&T_S)}); },
       "70 01 00 00 00 00 00 00 00 00 03 00 00 00 00 00 00 00 54 00 00"},
      {"own data with a position: (2, 0, 0)", [&] {
         VeskSymbNode* s = syms.add('p', "T", 0, 3, {W(own)});
         s->line = 4;
         s->column = 5;
       },
       "70 03 00 00 00 00 00 00 04 00 00 00 05 00 00 00 02 00 00 00 00 00 00 00 00 00 54 00 00"},
      {"typed constant with no value: 0xFFFF", [&] { syms.add('q', "Q", 0, 1, {W(&T_S), 0}); },
       "71 01 00 00 00 00 00 00 00 00 03 00 00 00 00 00 00 00 FF FF 51 00 00"},
      {"I constant of 16 bits", [&] { syms.add('R', "K", 65535, 1, {W(&T_H)}); },
       "52 01 FF FF 00 00 00 00 00 00 01 00 00 00 00 00 00 00 4B 00 00"},
      {"I constant 70000 carries its high half", [&] { syms.add('R', "K", 70000, 1, {W(&T_H)}); },
       "52 09 70 11 01 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 4B 00 00"},
      {"I constant -1", [&] { syms.add('R', "K", 0xFFFFFFFF, 1, {W(&T_H)}); },
       "52 09 FF FF FF FF 00 00 00 00 00 00 01 00 00 00 00 00 00 00 4B 00 00"},
      {"L32 constant", [&] { syms.add('`', "K", 0, 1, {0x11223344}); },
       "60 01 00 00 00 00 00 00 44 33 22 11 4B 00 00"},
      {"R constant", [&] { syms.add('U', "K", 0, 1, {real[0], real[1]}); },
       "55 01 00 00 00 00 00 00 00 00 00 00 00 00 04 40 4B 00 00"},
      {"routine: count, convention, mode and type; the DLL pair is not written", [&] {
         syms.add(11, "P", 1, 5, {1, 1, VeskModeIn, W(&T_R), W("lib\\x.dll"), W("x")});
       },
       "0B 05 01 00 00 00 00 00 01 01 00 00 00 33 00 00 04 00 00 00 00 00 00 00 50 00 00"},
  };
  for (auto& t : cases) {
    // The cases are functions so that each adds its symbol after the clearing; every section then
    // holds a single record.
    syms.clear();
    t.build();
    EXPECT_EQ(body(write(syms.first())), t.bytes) << t.what;
  }
}

TEST_F(SymtabTest, RoundTripReadsBackAndComparesEqual) {
  RtlTypeDescI* t = rangeI(1, 9);
  DWORD* value = (DWORD*)veskAllocData(8);
  value[0] = 3;
  value[1] = W(veskPoolString("hi"));
  // One block for the descriptor (4 bytes), the field list head (8) and two fields of 12 bytes
  // each, because the fields are reached by stepping past the head.
  RtlTypeDesc* pair = (RtlTypeDesc*)veskAllocData(4 + 8 + 24);
  pair->kind = RtlKindTuple;
  RtlFieldListHead* fields = (RtlFieldListHead*)(pair + 1);
  *fields = RtlFieldListHead{8, 2};
  RtlField* f = (RtlField*)(fields + 1);
  f[0] = RtlField{veskPoolString("a"), t, 0};
  f[1] = RtlField{veskPoolString("b"), &T_S, 0};
  // The order matters: the reader keeps it, and the checks below address the symbols by position,
  // from got[0] for T to got[7] for Plain.
  syms.add('p', "T", 0, 3, {W(t)});
  syms.add('p', "Pair", 0, 1, {W(pair)});
  syms.add('q', "Q", 0, 1, {W(pair), W(value)});
  syms.add('q', "InA", 0, 1, {W(&T_S), W(a.dataStart + 24)});
  syms.add('R', "Big", 70000, 1, {W(&T_H)});
  syms.add('R', "Minus", 0xFFFFFFFF, 1, {W(&T_H)});
  syms.add(12, "Go", 1, 3, {0, 2, VeskModeIn, W(t), VeskModeOut, W(pair)});
  syms.add('P', "Plain", 0, 0, {});
  self.symbols = syms.first();
  std::string section = write(syms.first());
  ASSERT_FALSE(section.empty());

  // The module as the loader maps it: its data section is a copy of the image elsewhere.
  std::vector<BYTE> mapped(sm.dataBase, sm.dataBase + sm.dataSize);
  ModuleTableEntry loaded{};
  loaded.dataStart = mapped.data();
  loaded.dataEnd = mapped.data() + mapped.size();
  ModuleTableEntry* array[3] = {&rtl, &a, &loaded};
  ASSERT_EQ(VeskSymbReadSymbols(section.data(), (DWORD)section.size(), 2, array), 1);
  EXPECT_EQ(loaded.stampLow, 0x12345678u);
  EXPECT_EQ(loaded.flags, 0x00020004u);
  std::vector<VeskSymbNode*> got;
  for (VeskSymbNode* s = loaded.symbols; s; s = s->next) got.push_back(s);
  ASSERT_EQ(got.size(), 8u);
  // The payload starts at offset 30; T's single word must point into the copy, at the offset t has
  // in the original.
  EXPECT_EQ(*(BYTE**)((BYTE*)got[0] + 30), mapped.data() + ((BYTE*)t - sm.dataBase)) << "own data: mapped start + offset";
  // InA has two words, its type and its value; the second must come back as an address in A's
  // data.
  EXPECT_EQ(((const void**)((BYTE*)got[3] + 30))[1], a.dataStart + 24) << "A's data start + 24";
  EXPECT_EQ(got[4]->value, 70000u);
  EXPECT_EQ(got[5]->value, 0xFFFFFFFFu);
  EXPECT_EQ(got[0]->line, 0u);
  EXPECT_EQ(got[6]->flags, 3);
  EXPECT_STREQ(got[7]->name, "Plain");
  for (VeskSymbNode* s : got) EXPECT_EQ((W(s) & 3), 0u) << "nodes start on 4-byte boundaries";

  sm.usedModules = (void**)modules;
  sm.moduleIndex = 2;
  EXPECT_EQ(VeskSymbCompareSymbols(&self, &loaded), 1);

  // Changes to the interface.
  struct {
    const char* what;
    // Some changes edit the compiled side and others the loaded one; undo restores the edited side
    // so that each case differs in one point only. The code length is no part of the interface, so
    // its change is left in place and the final comparison must still give 1.
    std::function<void()> change, undo;
    int equal;
  } cases[] = {
      {"a routine's code length", [&] { syms.first()->next->next->next->next->next->next->length = 99; }, [] {}, 1},
      {"a parameter's mode",
       [&] { ((DWORD*)((BYTE*)got[6] + 38))[0] = VeskModeOut; },
       [&] { ((DWORD*)((BYTE*)got[6] + 38))[0] = VeskModeIn; }, 0},
      {"an I constant's high bits", [&] { got[4]->value = 70000 - 65536; }, [&] { got[4]->value = 70000; }, 0},
      {"a type's bound", [&] { t->high = 10; }, [&] { t->high = 9; }, 0},
      {"a field name", [&] { f[0].name = "z"; }, [&] { f[0].name = veskPoolString("a"); }, 0},
      {"a constant's value", [&] { value[0] = 4; }, [&] { value[0] = 3; }, 0},
      {"the public flag", [&] { got[7]->flags = 1; }, [&] { got[7]->flags = 0; }, 0},
      {"a name", [&] { ((char*)got[7]->name)[0] = 'Q'; }, [&] { ((char*)got[7]->name)[0] = 'P'; }, 0},
      {"a symbol fewer", [&] { got[6]->next = nullptr; }, [&] { got[6]->next = got[7]; }, 0},
  };
  for (auto& c : cases) {
    c.change();
    EXPECT_EQ(VeskSymbCompareSymbols(&self, &loaded), c.equal) << c.what;
    c.undo();
  }
  EXPECT_EQ(VeskSymbCompareSymbols(&self, &loaded), 1);
  VeskSymbFreeSymbols(&loaded);
  EXPECT_EQ(loaded.symbolBlock, nullptr);
  EXPECT_EQ(loaded.symbols, nullptr);
}

TEST_F(SymtabTest, UnreachableReferenceFailsTheModule) {
  // Lies in no module's data, so no module, ordinal and offset can name it. T before it is valid,
  // which shows that one bad reference also holds back the good records.
  DWORD elsewhere[4] = {};
  syms.add('p', "T", 0, 1, {W(&T_S)});
  syms.add('q', "Q", 0, 1, {W(&T_S), W(elsewhere)});
  EXPECT_EQ(write(syms.first(), 0), "") << "nothing written, so no (0, 0, 0) reference";
  EXPECT_EQ(sy.errorCount, 1) << "error 459 below the limit";
  sy.errorCount = 0;
  // Now the first error reaches the limit. The jump has to end inside the writer, since write()
  // still expects a 0 from it and then closes the file.
  sy.errorLimit = 1;
  EXPECT_EQ(write(syms.first(), 0), "") << "at the limit: back through the jump buffer";
}

TEST_F(SymtabTest, ReadingFails) {
  syms.add('p', "T", 0, 1, {W(a.dataStart + 8)});
  std::string section = write(syms.first());
  ModuleTableEntry loaded{};
  ModuleTableEntry* array[3] = {&rtl, &a, &loaded};
  a.entryCount = 0;  // A no longer exports ordinal 7
  EXPECT_EQ(VeskSymbReadSymbols(section.data(), (DWORD)section.size(), 2, array), 0);
  EXPECT_EQ(loaded.symbols, nullptr);
  // Restored so that the next read can fail on the format number alone.
  a.entryCount = 1;
  section[0] = 0;
  EXPECT_EQ(VeskSymbReadSymbols(section.data(), (DWORD)section.size(), 2, array), 0) << "format number";
  EXPECT_EQ(VeskSymbGetNumberOfUses("m.dll", section.data()), 0);
}

// A damaged section is refused and never read past its end or resolved outside the module it
// names: every cut of a good section (the bytes behind the cut are still there to be misread),
// and references patched to lie beyond a module's data or beside an exported row.
TEST_F(SymtabTest, DamagedSectionsAreRefused) {
  RtlTypeDescI* own = rangeI(1, 9);
  syms.add('p', "Own", 0, 3, {W(own)});
  syms.add('q', "InA", 0, 1, {W(&T_S), W(a.dataStart + 24)});
  syms.add('p', "Row", 0, 1, {W(a.dataStart + 8)});
  syms.add(12, "Go", 1, 1, {0, 1, VeskModeIn, W(own)});
  const std::string good = write(syms.first());
  ASSERT_FALSE(good.empty());
  std::vector<BYTE> mapped(sm.dataBase, sm.dataBase + sm.dataSize);
  ModuleTableEntry loaded{};
  loaded.dataStart = mapped.data();
  loaded.dataEnd = mapped.data() + mapped.size();
  ModuleTableEntry* array[3] = {&rtl, &a, &loaded};
  // Frees after failed reads too, so the record is empty again before the next one; freeing must
  // therefore cope with whatever a refused section leaves behind.
  auto read = [&](const std::string& b, DWORD size) {
    int r = VeskSymbReadSymbols(b.data(), size, 2, array);
    VeskSymbFreeSymbols(&loaded);
    return r;
  };
  ASSERT_EQ(read(good, (DWORD)good.size()), 1);
  // The size shrinks while the data stays whole. Even the last cut, which drops just the end byte,
  // must be refused.
  for (DWORD cut = 0; cut < good.size(); cut++) EXPECT_EQ(read(good, cut), 0) << "cut at " << cut;

  // Record offsets: header 14; "Own": kind, flags, value, length, line, column (8 + 8 bytes),
  // then its reference {module, ordinal, offset} at 30.
  const size_t ownRef = 14 + 16;
  const size_t inA = ownRef + 10 + 4;                   // "Own" and its NUL
  const size_t inAValue = inA + 8 + 10;                  // the constant's second reference
  const size_t row = inAValue + 10 + 4;                  // "InA" and its NUL
  // Finding the three names where the offsets predict them proves the arithmetic before anything
  // is patched; a change to the record layout stops the test here.
  ASSERT_EQ(good.substr(ownRef + 10, 4), std::string("Own\0", 4));
  ASSERT_EQ(good.substr(inAValue + 10, 4), std::string("InA\0", 4));
  ASSERT_EQ(good.substr(row + 8 + 10, 4), std::string("Row\0", 4));
  // Overwrites four bytes in a copy. At +6 of a reference that is the whole offset; at +0 it is
  // the module and the low half of the ordinal, which is 0 for Own anyway, so only the module
  // changes.
  auto patched = [&](size_t at, DWORD v) {
    std::string b = good;
    std::memcpy(&b[at], &v, 4);
    return b;
  };
  struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"own data offset beyond the data", patched(ownRef + 6, (DWORD)mapped.size())},
      {"own data offset far away", patched(ownRef + 6, 0x7FFFFFF0)},
      {"offset beyond A's data", patched(inAValue + 6, 64)},
      {"an exported row with an offset", patched(row + 8 + 6, 4)},
      {"a module index beyond the array", patched(ownRef, 3)},
  };
  // The limits are tested at their edge: A has 64 bytes of data, so offset 64 is the first one
  // outside, and index 3 is the first beyond the array of three. Row names ordinal 7, whose offset
  // must be 0, so 4 is refused although it would still lie within A's data.
  for (auto& c : cases) EXPECT_EQ(read(c.bytes, (DWORD)c.bytes.size()), 0) << c.what;
}

}  // namespace
