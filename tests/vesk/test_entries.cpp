// Entry tables: the rows made from a module's symbols (routines, data, "_ModuleDataStart"), their
// order, decorated names, forward pairs of outside routines, freeing, and the module that fails
// on data it cannot reach.
#include <gtest/gtest.h>
#include <orbin.h>
#include <syntax.h>
#include <vesk_symtab.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "../../vesk/analyser.h"

namespace {

// Builds symbol lists by hand, turns them into entry rows and checks the rows, with no compilation
// involved. Symbols are appended to a module's list, a row array is sized from that list, and the
// table builder fills it. The list must be complete before the rows are sized, and the row array
// must stay in place until the table has been destroyed. Error counters and data tables are
// globals shared by the tests, so they are reset before each one.
DWORD W(const void* p) { return (DWORD)(ULONG_PTR)p; }
int WINAPI onDblClk(EdiDoc*) { return 0; }

class EntriesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    HelpInit(NULL);
    IDEMsgInitPanes(onDblClk, 0);
  }
  ModuleTableEntry rtl{}, self{};
  ModuleTableEntry* modules[2] = {&rtl, &self};
  // Empty means no table was built; TearDown relies on this to decide whether there is anything to
  // free.
  std::vector<VeskEntry> rows;
  std::deque<std::vector<BYTE>> store;
  // Points at the null pointer ending the list, so symbols are appended in declaration order,
  // which the expected ordinals follow.
  VeskSymbNode** link = &self.symbols;

  void SetUp() override {
    ASSERT_EQ(veskTablesEnsure(), 1);
    veskTablesEmpty();
    sy.errorCount = 0;
    sy.errorLimit = 100;
    sy.document = nullptr;
  }
  void TearDown() override {
    if (!rows.empty()) VeskSymbDestroyEntryTables(&self);
    // sm outlives the fixture, so a pointer left here to the fixture's modules would dangle.
    sm.usedModules = nullptr;
  }
  VeskSymbNode* add(BYTE kind, const char* name, BYTE flags, const std::vector<DWORD>& payload) {
    // One zero-filled block holds a 30-byte header, the DWORD payload and the name with its
    // terminator. The zeros also leave next null, which ends the list.
    std::vector<BYTE>& b = store.emplace_back(30 + 4 * payload.size() + strlen(name) + 1);
    VeskSymbNode* s = (VeskSymbNode*)b.data();
    memcpy(b.data() + 30, payload.data(), 4 * payload.size());
    s->name = strcpy((char*)b.data() + 30 + 4 * payload.size(), name);
    s->kind = kind;
    s->flags = flags;
    *link = s;
    link = &s->next;
    return s;
  }
  // A routine of the given convention and {mode, type} parameters.
  VeskSymbNode* routine(const char* name, DWORD convention, const std::vector<std::pair<DWORD, const void*>>& params,
                        BYTE flags = 3, const char* dll = nullptr, const char* dllName = nullptr) {
    std::vector<DWORD> payload = {convention, (DWORD)params.size()};
    for (auto& p : params) {
      payload.push_back(p.first);
      payload.push_back(W(p.second));
    }
    // The two DLL pointers follow the last parameter pair, so their offset depends on the
    // parameter count.
    if (dll) {
      payload.push_back(W(dll));
      payload.push_back(W(dllName));
    }
    return add(12, name, flags, payload);
  }
  int create() {
    rows.assign((size_t)VeskSymbCalcEntryTableLength(&self), VeskEntry{});
    self.entries = rows.data();
    return VeskSymbCreateEntryTables(&self, 1, modules);
  }
  std::vector<std::string> exportNames() {
    std::vector<std::string> out;
    for (LONG i = 0; i < self.entryCount; i++) out.push_back(rows[i].exportName);
    return out;
  }
};

TEST_F(EntriesTest, RowsSortByExportName) {
  routine("A", 0, {{VeskModeIn, &T_H}, {VeskModeIn, &T_H}});
  routine("B", 0, {{VeskModeOut, &T_H}});
  RtlTypeDescI* t = (RtlTypeDescI*)veskAllocData(16);
  add('p', "T", 3, {W(t)});
  add('p', "Local", 2, {W(&T_S)});  // the run-time library's data: no row
  // The length is an upper bound here: five rows are reserved but four are filled, since Local
  // gets none.
  ASSERT_EQ(VeskSymbCalcEntryTableLength(&self), 5);
  ASSERT_EQ(create(), 1);
  // Plain character order: 'T' (0x54) sorts before '_' (0x5F).
  EXPECT_EQ(exportNames(), (std::vector<std::string>{"T", "_A@8", "_B@4", "_ModuleDataStart"}));
  // Ordinals keep declaration order (A 1, B 2, T 3) whatever the sorted position; _ModuleDataStart
  // has 0.
  struct {
    DWORD flags, ordinal, address;
  } want[] = {{0x15, 3, 0}, {0x1C, 1, 0}, {0x1C, 2, 0}, {0x01, 0, 0}};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(rows[i].flags, want[i].flags) << rows[i].exportName;
    EXPECT_EQ(rows[i].ordinal, want[i].ordinal) << rows[i].exportName;
    EXPECT_EQ(rows[i].forward, nullptr);
  }
  EXPECT_STREQ(rows[0].name, "T");
  EXPECT_STREQ(rows[1].name, "_A@8");
}

TEST_F(EntriesTest, DecoratedNames) {
  // By value, T_R takes 8 bytes and T_H 4, so the stdcall case gives 8 + 4 = 12. Out and logical
  // parameters take 4 each whatever their type, hence 4 + 4 = 8.
  struct {
    DWORD convention;
    std::vector<std::pair<DWORD, const void*>> params;
    const char* name;
    int bytes;
  } cases[] = {
      {VeskConvCdecl, {{VeskModeIn, &T_H}}, "F", 4},
      {VeskConvNone, {}, "_F@0", 0},
      {VeskConvStdcall, {{VeskModeIn, &T_R}, {VeskModeIn, &T_H}}, "_F@12", 12},
      {VeskConvNone, {{VeskModeOut, &T_R}, {VeskModeLogical, &T_R}}, "_F@8", 8},
  };
  for (auto& t : cases) {
    VeskSymbNode* s = routine("F", t.convention, t.params);
    EXPECT_EQ(VeskSymbCalcParamLength(s), t.bytes) << t.name;
    // Both functions must agree, and each returns a string that the caller releases with BasFree.
    for (LPSTR n : {VeskSymbCreateDecoratedName(s, "F"), VeskSymbCreateDecoratedNameA(s, "F")}) {
      EXPECT_STREQ(n, t.name);
      BasFree(n);
    }
  }
}

TEST_F(EntriesTest, OutsideRoutineForwardsToItsDll) {
  routine("PlaySound", VeskConvStdcall, {{VeskModeIn, &T_H}}, 7, "lib\\winmm.dll", "PlaySoundA");
  ASSERT_EQ(create(), 1);
  // _ModuleDataStart has a row too, so the routine is found by its ordinal rather than its sorted
  // place.
  VeskEntry* r = rows[0].ordinal == 1 ? &rows[0] : &rows[1];
  EXPECT_STREQ(r->exportName, "_PlaySound@4");
  EXPECT_EQ(r->flags, 0x1Eu);
  ASSERT_NE(r->forward, nullptr);
  // The folder and extension are dropped and the rest is upper-cased.
  EXPECT_STREQ(r->forward->dll, "WINMM");
  EXPECT_STREQ(r->forward->routine, "PlaySoundA");
}

TEST_F(EntriesTest, DestroyingTwiceFreesNothingTheSecondTime) {
  routine("PlaySound", VeskConvStdcall, {}, 7, "winmm.dll", "PlaySoundA");
  add('p', "T", 1, {W(veskAllocData(16))});
  ASSERT_EQ(create(), 1);
  VeskSymbDestroyEntryTables(&self);
  for (LONG i = 0; i < self.entryCount; i++) {
    EXPECT_EQ(rows[i].flags & 0x18, 0u);
    EXPECT_EQ(rows[i].forward, nullptr);
    // The row with ordinal 0 is exempt: its export name need not be cleared.
    if (rows[i].ordinal) {
      EXPECT_EQ(rows[i].exportName, nullptr);
    }
  }
  VeskSymbDestroyEntryTables(&self);  // would free the same blocks again
  // Keeps TearDown from destroying the table a third time.
  rows.clear();
}

TEST_F(EntriesTest, DataNobodyReachesFailsTheTable) {
  DWORD elsewhere[4] = {};
  // The second payload value is the address of a stack array, which lies outside the module's
  // data.
  add('q', "Q", 1, {W(&T_S), W(elsewhere)});
  EXPECT_EQ(create(), 0);
  EXPECT_EQ(sy.errorCount, 1) << "error 459, below the limit";
}

}  // namespace
