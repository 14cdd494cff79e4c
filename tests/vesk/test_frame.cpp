// The analyser's frame: VeskInit and the basic types, the guarded entry run, diagnostics without a
// position, tables that grow in place, and the room kept for the hidden constants that the build
// driver adds after a compilation.
#include <gtest/gtest.h>
#include <orbin.h>
#include <syntax.h>

#include <cstring>
#include <string>
#include <vector>

#include "decl_harness.h"


namespace {

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override { vtest::init(); }
  void TearDown() override {
    veskSetTableSizes(0, 0);
    veskSetSymbolTableSize(0);
  }
};

TEST_F(FrameTest, BuildNumber) { EXPECT_EQ(VeskGetBuildNumber(), 84); }

TEST_F(FrameTest, InitTakesTheRuntimeSymbolsAndTheBasicTypes) {
  ModuleTableEntry rtl{};
  ModuleTableEntry* modules[] = {&rtl};
  ASSERT_EQ(VeskInit(0, modules), 1);
  EXPECT_EQ(rtl.symbols, ZqRTLSymbols.first);
  EXPECT_EQ(veskTypeI, &T_H.head);
  EXPECT_EQ(veskTypeL32, &T_L32.head);
  EXPECT_EQ(veskTypeL, &T_L.head);
  EXPECT_EQ(veskTypeS, &T_S);
  EXPECT_EQ(veskTypeR, &T_R);
  EXPECT_EQ(veskTypeU, &T_U.head);
  EXPECT_NE(sm.dataBase, nullptr);
  EXPECT_NE(sm.symbolBase, nullptr);
  // Without "L32" in the run-time library's list, VeskInit fails.
  VeskSymbNode* before = nullptr;
  for (VeskSymbNode* s = ZqRTLSymbols.first; s && s->next; s = s->next)
    if (std::strcmp(s->next->name, "L32") == 0) before = s;
  ASSERT_NE(before, nullptr);
  VeskSymbNode* l32 = before->next;
  before->next = l32->next;
  int withoutL32 = VeskInit(0, modules);
  before->next = l32;
  EXPECT_EQ(withoutL32, 0);
  EXPECT_EQ(VeskInit(0, modules), 1);
}

DWORD faultBody(void) {
  volatile int* p = nullptr;
  return (DWORD)*p;
}

int faulting(void) { return (int)faultBody(); }
int fatalWithoutPosition(void) { veskFatal(400, nullptr, "invalid type identifier or unsupported forward reference"); }
int errorAtWideColumn(void) {
  SyntNode n{};
  n.column = 512;
  veskError(402, &n, "Invalid array range");
  n.column = 3;
  n.line = 1000;
  veskWarning(555, &n, "unused local symbol \"X\"");
  n.line = 0;
  veskWarning(555, &n, "unused local symbol \"Y\"");
  return 7;
}

TEST_F(FrameTest, EntryRunsAndDiagnosticsWithoutPosition) {
  vtest::Result r = vtest::declare("T = [0..1]\n");  // a document named m.zq
  ASSERT_EQ(r.result, 1);
  sy.errorCount = 0;
  sy.errorLimit = 100;
  EXPECT_EQ(veskRunEntry(errorAtWideColumn, 0), 7);
  EXPECT_EQ(vtest::takeMessages(),
            "\nm.zq: error 0192: Invalid array range"
            "\nm.zq: warning 022B: unused local symbol \"X\""
            "\nm.zq:1:4: warning 022B: unused local symbol \"Y\"");
  void* input = sm.input;
  EXPECT_EQ(veskRunEntry(fatalWithoutPosition, 1), 0);
  EXPECT_EQ(vtest::takeMessages(), "\nm.zq: error 0190: invalid type identifier or unsupported forward reference\n\nFatal error, compilation aborted.\n");
  EXPECT_EQ(sm.input, input);
  sy.errorCount = 0;
  EXPECT_EQ(veskRunEntry(faulting, 1), 0);
  EXPECT_EQ(vtest::takeMessages(), "\n\nInternal compiler error, compilation aborted.\n");
  EXPECT_EQ(sy.errorCount, 1);
  EXPECT_EQ(veskJumpArmed, 0);
}

TEST_F(FrameTest, DataTableGrowsInPlace) {
  veskSetTableSizes(64, 64);
  vtest::init();
  BYTE* base = sm.dataBase;
  BYTE* first = (BYTE*)VeskAllocDataHeapExt(60);
  ASSERT_EQ(first, base);
  std::memset(first, 0x5A, 60);
  BYTE* more = (BYTE*)VeskAllocDataHeapExt(4000);
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(more, base + 60);
  EXPECT_EQ(sm.dataBase, base);
  EXPECT_GE(veskDataCapacity(), 4060u);
  EXPECT_EQ(first[59], 0x5A);
  std::memset(more, 1, 4000);  // committed
}

TEST_F(FrameTest, ExhaustedReservationFailsTheRestart) {
  // A data table whose reservation cannot hold the module: reported, no restart.
  veskSetTableReserves(0, 0x10000, 0);
  veskSetTableSizes(0, 0x10000);
  veskSetSymbolTableSize(0x100000);
  vtest::init();
  std::string text;
  for (int i = 0; i < 5000; i++) text += "T" + std::to_string(i) + " = [0..1]\n";
  gIDEFlags |= IdeFlagVerbose;
  vtest::Result r = vtest::declare(text);
  gIDEFlags &= ~(DWORD)IdeFlagVerbose;
  veskSetTableReserves(0, 0, 0);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.restarts, 0);
  EXPECT_EQ(r.messages, "\nERROR: Maximum module data size exceeded.\nERROR: Failed to increase the internal data table.");
}

TEST_F(FrameTest, HiddenConstantsAlwaysFindRoomAfterTheCompilation) {
  // Whatever the symbol table's size, a compilation that succeeded leaves room for the two hidden
  // constants; adding them never leaves through a jump buffer (none is armed here).
  const char* text = "A = Red | Green | Blue\nB = x : I, y : S\nlocal proc Pf(x :< I) iff x = 1\n";
  for (DWORD size = 300; size < 1200; size += 4) {
    veskSetSymbolTableSize(size);
    vtest::init();
    vtest::Result r = vtest::declare(text);
    ASSERT_EQ(r.result, 1) << size << r.messages;
    ASSERT_EQ(veskJumpArmed, 0);
    EXPECT_EQ(VeskSymbAddHiddenSymbolConst(nullptr, "___QVCONSTR", 20), 1) << size;
    EXPECT_EQ(VeskSymbAddHiddenSymbolConst(nullptr, "___BIGWSUPPORT", 0), 1) << size;
    int v = -1;
    EXPECT_EQ(VeskSymbGetHiddenSymbolConst(vtest::gSelf.symbols, "___QVCONSTR", &v), 1);
    EXPECT_EQ(v, 20);
  }
}

}  // namespace

namespace {

TEST_F(FrameTest, EnsuredSymbolRoomSparesTheRestartsOfALargeModule) {
  std::string text;
  for (int i = 0; i < 6000; i++) text += "C" + std::to_string(i) + " :< I = " + std::to_string(i) + "\n";
  vtest::init();
  vtest::Result grown = vtest::declare(text);
  ASSERT_EQ(grown.result, 1) << grown.messages;
  EXPECT_GT(grown.restarts, 0);  // 128 KB does not hold it: grown by halves, compiled again

  // Room asked for before the unit: the table grows in place, and the unit runs once.
  veskSetSymbolTableSize(0);
  vtest::init();
  BYTE* base = sm.symbolBase;
  DWORD before = veskSymbolCapacity();
  ASSERT_TRUE(veskEnsureSymbolCapacity((DWORD)text.size() * 4));
  EXPECT_EQ(sm.symbolBase, base);
  EXPECT_GE(veskSymbolCapacity(), (DWORD)text.size() * 4);
  EXPECT_GT(veskSymbolCapacity(), before);
  vtest::Result once = vtest::declare(text);
  EXPECT_EQ(once.result, 1) << once.messages;
  EXPECT_EQ(once.restarts, 0);
  // A smaller request never shrinks it.
  DWORD now = veskSymbolCapacity();
  ASSERT_TRUE(veskEnsureSymbolCapacity(1024));
  EXPECT_EQ(veskSymbolCapacity(), now);
}

}  // namespace
