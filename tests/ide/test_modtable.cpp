// The module table: modules compiled by the build driver are loaded with the modules they use,
// unloaded with everything that depends on them (the table staying contiguous and every module
// array pointing at the moved entries), checked for compatibility, and damaged module files are
// refused without harm.
#include <gtest/gtest.h>
#include <orbin.h>
#include <vesk_shared.h>
#include <vesk_symtab.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../support/zqtest.h"
#include "driver.h"
#include "modtable.h"
#include "project.h"

namespace {

int WINAPI onDblClk(EdiDoc*) { return 0; }

std::string takePane() {
  MsgPrintQueued();
  EdiDoc* pane = IDEMsgGetEditor(MSG_PANE_BUILD);
  std::string s;
  for (EdiLine* n = pane ? pane->head.next : nullptr; n; n = n->next) s.append(n->text, n->length).append("\n");
  IDEMsgClearWindow(MSG_PANE_BUILD);
  return s;
}

class ModTableTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    HelpInit(NULL);
    IDEMsgInitPanes(onDblClk, 0);
  }
  zqtest::TempFolder dir{"modtable"};

  void SetUp() override {
    ASSERT_EQ(moduleLoadRuntime(nullptr), 1);
    moduleUnloadAll();
    projectSetFolder(dir.path().string().c_str());
    takePane();
  }
  void TearDown() override { moduleUnloadAll(); }

  // Writes the source and compiles it with the build driver; the module is then loaded.
  void build(const std::string& name, const std::string& text) { ASSERT_EQ(compile(name, text, 20), 1) << takePane(); }
  int compile(const std::string& name, const std::string& text, DWORD bldflags) {
    std::string path = dir.write(name + ".zq", text);
    ProjectFileSettings s;
    std::memset(&s, 0, sizeof s);
    s.bldflags = bldflags;
    projectSetFileSettings(path.c_str(), &s);
    EdiDoc* copy = ideOpenCompileCopy(path.c_str());
    return copy ? buildModuleFile(copy) : -1;
  }
  std::string dll(const std::string& name) { return dir / ("Release/" + name + ".dll"); }
  ModuleTableEntry* entry(const std::string& name) { return moduleFindByName(dll(name).c_str()); }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (int i = 1; i < moduleTableCount(); i++) {
      std::string p = moduleTable[i].path;
      p = p.substr(p.find_last_of("\\/") + 1);
      out.push_back(p.substr(0, p.rfind('.')));
    }
    return out;
  }
  // Every module array holds the run-time library first and the entry itself last, and every
  // used module is an entry in use.
  void expectArraysValid() {
    for (int i = 0; i < moduleTableCount(); i++) {
      ModuleTableEntry* e = &moduleTable[i];
      ASSERT_NE(e->modules, nullptr) << i;
      EXPECT_EQ(e->modules[0], &moduleTable[0]) << e->path;
      EXPECT_EQ(e->modules[e->moduleCount], e) << e->path;
      for (LONG k = 1; k < e->moduleCount; k++) {
        EXPECT_GE(e->modules[k], &moduleTable[1]) << e->path;
        EXPECT_LT(e->modules[k], &moduleTable[moduleTableCount()]) << e->path;
      }
    }
  }
};

TEST_F(ModTableTest, RuntimeEntryNamesTheLibraryAndItsExports) {
  ModuleTableEntry* rtl = &moduleTable[0];
  ASSERT_NE(rtl->path, nullptr);
  std::string path = rtl->path;
  ASSERT_GE(path.size(), 9u);
  EXPECT_EQ(path.substr(path.size() - 9), "ZqRTL.dll");
  EXPECT_EQ(rtl->flags, (DWORD)ModuleRuntime);
  EXPECT_EQ(rtl->state, (LONG)ModuleLoaded);
  bool init = false, sin = false, data = false;
  for (LONG i = 0; i < rtl->entryCount; i++) {
    const VeskEntry& r = rtl->entries[i];
    if (r.ordinal == 22) init = std::strcmp(r.exportName, "Init") == 0;
    if (std::strcmp(r.exportName, "_Sin@12") == 0) sin = true;
    if (r.ordinal == 3) data = (r.flags & VeskEntryData) != 0;  // T_S
  }
  EXPECT_TRUE(init);
  EXPECT_TRUE(sin) << "math exports carry their decorated names";
  EXPECT_TRUE(data);
}

// Unloading a module unloads what uses it, directly or through others, and nothing else; the
// entries after it move down and every array follows them.
TEST_F(ModTableTest, UnloadTakesDependantsAndKeepsTheTableContiguous) {
  build("base", "proc One(x:>I) iff x = 1\n");
  build("mid", "use 'base'\nproc Two(x:>I) iff One(y) & x = y + y\n");
  build("other", "proc Three(x:>I) iff x = 3\n");
  build("top", "use 'mid'\nproc Four(x:>I) iff Two(y) & x = y + y\n");
  ASSERT_EQ(names(), (std::vector<std::string>{"base", "mid", "other", "top"}));
  expectArraysValid();
  ModuleTableEntry* top = entry("top");
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->state, (LONG)ModuleLoaded);
  EXPECT_EQ(top->modules[1], entry("mid"));
  EXPECT_EQ(moduleUsesPath(top, dll("base").c_str()), 1);
  EXPECT_EQ(moduleUsesPath(entry("other"), dll("base").c_str()), 0);

  ASSERT_EQ(moduleUnload(entry("mid")), 1);
  EXPECT_EQ(names(), (std::vector<std::string>{"base", "other"}));
  expectArraysValid();
  EXPECT_EQ(GetModuleHandleA(dll("mid").c_str()), nullptr) << "unmapped";
  EXPECT_EQ(GetModuleHandleA(dll("top").c_str()), nullptr) << "unmapped";
  EXPECT_NE(GetModuleHandleA(dll("other").c_str()), nullptr);

  // Loading the top module brings the middle one back with it.
  ModuleTableEntry* again = moduleLoad(dll("top").c_str());
  ASSERT_NE(again, nullptr) << takePane();
  EXPECT_EQ(again->state, (LONG)ModuleLoaded);
  EXPECT_EQ(names(), (std::vector<std::string>{"base", "other", "mid", "top"}));
  expectArraysValid();
  ASSERT_EQ(moduleUnload(entry("base")), 1);
  EXPECT_EQ(names(), (std::vector<std::string>{"other"}));
  expectArraysValid();
}

// The compiled module's hidden constants against the run-time library's (16 and 0 stand for a
// constant a list does not have).
TEST_F(ModTableTest, CompatibilityComparesTheHiddenConstants) {
  build("m", "proc One(x:>I) iff x = 1\n");
  ModuleTableEntry* m = entry("m");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(moduleIsCompatible(m), 1);
  int rtlValue = 0;
  ASSERT_EQ(VeskSymbGetHiddenSymbolConst(moduleTable[0].symbols, "___QVCONSTR", &rtlValue), 1);
  EXPECT_EQ(rtlValue, 20);
  ModuleTableEntry bare{};
  EXPECT_EQ(moduleIsCompatible(&bare), 0) << "a module without the constant counts as 16";
}

// Damaged module files are refused without a fault and leave the table as it was.
TEST_F(ModTableTest, DamagedModuleFilesAreNotLoaded) {
  build("good", "proc One(x:>I) iff x = 1\n");
  std::ifstream in(dll("good"), std::ios::binary);
  std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(file.size(), 0x800u);
  moduleUnloadAll();
  auto symtabName = file.find(".symtab");
  ASSERT_NE(symtabName, std::string::npos);
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"not a PE file", std::string(0x600, 'x')},
      {"truncated in the headers", file.substr(0, 0x100)},
      {"truncated in the sections", file.substr(0, 0x700)},
      {"no .symtab", [&] { std::string b = file; b[symtabName + 1] = 'X'; return b; }()},
      {"section table beyond the file", [&] { std::string b = file; b[0x80 + 6] = (char)0x60; return b; }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(dll("bad"), std::ios::binary | std::ios::trunc) << c.bytes;
    int before = moduleTableCount();
    EXPECT_EQ(moduleLoad(dll("bad").c_str()), nullptr);
    EXPECT_EQ(moduleTableCount(), before);
    EXPECT_EQ(GetModuleHandleA(dll("bad").c_str()), nullptr);
    takePane();
  }
}

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The file with its two times of writing (COFF header, export directory) cleared.
std::string withoutWriteTimes(std::string b) {
  if (b.size() < 0x400) return b;
  std::memset(&b[0x80 + 8], 0, 4);
  unsigned table = 0x80 + 24 + 224;
  for (unsigned i = 0; i < 8 && table + 40 * i + 40 <= b.size(); i++)
    if (std::strncmp(&b[table + 40 * i], ".rdata", 8) == 0) {
      unsigned raw = *(const unsigned*)&b[table + 40 * i + 20];
      if (raw + 8 <= b.size()) std::memset(&b[raw + 4], 0, 4);
    }
  return b;
}

// Tables that must grow during the compile (each growth compiles the module again) give the same
// module file byte for byte.
TEST_F(ModTableTest, TableGrowthDuringABuildGivesTheSameFile) {
  const std::string text =
      "Limit :< I = 1000\n"
      "Name :< S = 'a constant text of some length to fill the data table'\n"
      "proc Fact(n:<I, f:>L) iff if n <= 1 then f = 1 else Fact(n - 1, g) & f = g * n end\n"
      "proc Pick(n:<I, r:>I) iff case n of 1 => r = 10; 2 | 3 => r = 20; else r = Limit end\n"
      "pred Choose(x:>I) iff x = 1 | x = 2 | x = 3\n";
  build("grow", text);
  std::string normal = fileBytes(dll("grow"));
  ASSERT_GT(normal.size(), 0x400u);
  moduleUnloadAll();
  VeskTerminateHeap();
  veskSetTableSizes(64, 64);
  veskSetSymbolTableSize(256);
  gIDEFlags |= IdeFlagVerbose;
  int result = compile("grow", text, 20);
  gIDEFlags &= ~(DWORD)IdeFlagVerbose;
  veskSetTableSizes(0, 0);
  veskSetSymbolTableSize(0);
  std::string pane = takePane();
  ASSERT_EQ(result, 1) << pane;
  EXPECT_NE(pane.find("Compilation restarted..."), std::string::npos) << pane;
  EXPECT_EQ(withoutWriteTimes(fileBytes(dll("grow"))), withoutWriteTimes(normal));
  VeskTerminateHeap();
}

// The error limit: 0 in the settings means 1, and its text is printed once whichever library
// reached it.
TEST_F(ModTableTest, ErrorLimitStopsTheRoutinesAndIsReportedOnce) {
  struct Case {
    const char* name;
    const char* text;
    DWORD limit;
    int errors;
  } cases[] = {
      {"analyser errors, limit 0", "proc A(x:>I) iff x = Missing\nproc B(x:>I) iff x = Absent\n", 0, 1},
      {"analyser errors, limit 1", "proc A(x:>I) iff x = Missing\nproc B(x:>I) iff x = Absent\n", 1, 1},
      {"analyser errors, limit 5", "proc A(x:>I) iff x = Missing\nproc B(x:>I) iff x = Absent\n", 5, 2},
      {"parser error, limit 1", "proc A(x:>I) iff x = (1 +\nproc B(x:>I) iff x = Absent\n", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(compile("lim", c.text, c.limit), 0);
    std::string pane = takePane();
    int shown = 0;
    for (size_t at = pane.find(": error "); at != std::string::npos; at = pane.find(": error ", at + 1)) shown++;
    EXPECT_EQ(shown, c.errors) << pane;
    size_t first = pane.find("Error count reached or exceeded");
    if (c.errors == (int)(c.limit ? c.limit : 1)) {
      EXPECT_NE(first, std::string::npos) << pane;
      EXPECT_EQ(pane.find("Error count reached or exceeded", first + 1), std::string::npos) << pane;
    }
    EXPECT_FALSE(std::filesystem::exists(dll("lim")));
  }
}

}  // namespace
