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
#include <thread>
#include <vector>

#include "../../rtl/query/console.h"
#include "../../rtl/query/runner.h"
#include "../support/zqtest.h"
#include "build_pane.h"
#include "driver.h"
#include "modfile.h"
#include "modtable.h"
#include "project.h"

namespace {

using zqtest::takePane;
const auto onDblClk = zqtest::ignoreDoubleClick;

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

// Damaged module files are refused without a fault, named in the message, and leave the table
// as it was.  A file whose checksum does not match is refused before anything else of it is read;
// the same damages in a file without a checksum (as earlier builds wrote them) are caught by the
// checks of every header, section and symbol-table field.
TEST_F(ModTableTest, DamagedModuleFilesAreNotLoaded) {
  build("good", "Limit :< I = 7\nproc One(x:>I) iff x = Limit\n");
  std::ifstream in(dll("good"), std::ios::binary);
  std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(file.size(), 0x800u);
  moduleUnloadAll();
  auto symtabName = file.find(".symtab");
  ASSERT_NE(symtabName, std::string::npos);
  const size_t symtabRaw = *(const unsigned*)&file[symtabName + 20];
  const size_t symtabSize = *(const unsigned*)&file[symtabName + 8];
  auto unsummed = [](std::string b) {
    std::memset(&b[0xD8], 0, 4);
    return b;
  };
  auto patched = [&](size_t at, const std::string& bytes) {
    std::string b = file;
    b.replace(at, bytes.size(), bytes);
    return b;
  };
  struct Case {
    const char* name;
    std::string bytes;
    const char* says;  // "" nothing in particular
  } cases[] = {
      {"empty", "", ""},
      {"not a PE file", std::string(0x600, 'x'), "[1392]: the file is damaged"},
      {"truncated in the headers", file.substr(0, 0x100), "[1392]"},
      {"truncated in the sections", file.substr(0, 0x700), "[1392]"},
      {"one bit of .symtab", patched(symtabRaw + 20, std::string(1, (char)(file[symtabRaw + 20] ^ 2))), "[1392]"},
      {"no .symtab", patched(symtabName + 1, "X"), "[1392]"},
      {"no .symtab, no checksum", unsummed(patched(symtabName + 1, "X")),
       "is not a module file of this system: it has no symbol table"},
      {"section table beyond the file", unsummed(patched(0x80 + 6, "\x60")), "[193]"},
      {"symbol table cut short", unsummed(patched(symtabName + 8, std::string("\x10\0\0\0", 4))), "symbol table"},
      {"symbol table records overwritten", unsummed(patched(symtabRaw + 14, std::string(symtabSize - 14, '\xFF'))),
       "symbol table"},
      {"optional header zeroed, no checksum", unsummed(patched(0x98, std::string(0xD8 - 0x98, '\0'))), "[193]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(dll("bad"), std::ios::binary | std::ios::trunc) << c.bytes;
    int before = moduleTableCount();
    EXPECT_EQ(moduleLoad(dll("bad").c_str()), nullptr);
    EXPECT_EQ(moduleTableCount(), before);
    EXPECT_EQ(GetModuleHandleA(dll("bad").c_str()), nullptr);
    std::string pane = takePane();
    if (*c.says) {
      EXPECT_NE(pane.find("Release/bad.dll"), std::string::npos) << pane;
      EXPECT_NE(pane.find(c.says), std::string::npos) << pane;
    }
  }
  // The good file, and the same without its checksum, load.
  for (const std::string& b : {file, unsummed(file)}) {
    std::ofstream(dll("good"), std::ios::binary | std::ios::trunc) << b;
    ModuleTableEntry* e = moduleLoad(dll("good").c_str());
    ASSERT_NE(e, nullptr) << takePane();
    EXPECT_EQ(e->state, (LONG)ModuleLoaded);
    moduleUnloadAll();
  }
}

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The file with its two times of writing (COFF header, export directory) and the checksum that
// covers them cleared.
std::string withoutWriteTimes(std::string b) {
  if (b.size() < 0x400) return b;
  std::memset(&b[0x80 + 8], 0, 4);
  std::memset(&b[0xD8], 0, 4);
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

// A used module whose interface changed after the module that uses it was written makes that
// module stale (state 0, recompile); a change of its body alone leaves it current.  The driver
// reloads the dependant after each build of the used module.
TEST_F(ModTableTest, DependantIsStaleOnlyAfterAnInterfaceChange) {
  struct Case {
    const char* name;
    const char* lower;
    LONG upperState;
  } cases[] = {
      {"body changed", "proc One(x:>I) iff x = 2 - 1\n", (LONG)ModuleLoaded},
      {"interface changed", "proc One(x:>I) iff x = 1\nproc Two(x:>I) iff x = 2\n", (LONG)ModuleNotUsable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    moduleUnloadAll();
    build("lower", "proc One(x:>I) iff x = 1\n");
    build("upper", "use 'lower'\nproc Uses(x:>I) iff One(x)\n");
    ASSERT_EQ(entry("upper")->state, (LONG)ModuleLoaded);
    build("lower", c.lower);
    ModuleTableEntry* upper = entry("upper");
    ASSERT_NE(upper, nullptr) << "loaded again after the build: " << takePane();
    EXPECT_EQ(upper->state, c.upperState);
    EXPECT_EQ(upper->modules[1], entry("lower"));
    // Loaded afresh, the file says the same.
    moduleUnloadAll();
    ModuleTableEntry* again = moduleLoad(dll("upper").c_str());
    ASSERT_NE(again, nullptr) << takePane();
    EXPECT_EQ(again->state, c.upperState);
    takePane();
  }
}

// A clock that stands still in one second.  Read again and again, as by a wait for the next
// second, it lets that second come after a while (so that the wait ends) and notes the wait.
LONGLONG gStillSecond = 0;
int gReadsInTheSecond = 0;
bool gWaitedForTheClock = false;
LONGLONG stillClock() {
  if (++gReadsInTheSecond > 20) {
    gWaitedForTheClock = true;
    gStillSecond++;
    gReadsInTheSecond = 0;
  }
  return gStillSecond;
}
struct StillClock {
  explicit StillClock(LONGLONG second) {
    gStillSecond = second;
    gReadsInTheSecond = 0;
    gWaitedForTheClock = false;
    linkSetClock(stillClock);
  }
  ~StillClock() { linkSetClock(nullptr); }
};

// Builds in one second of the clock: a module built after the interface change of a module it
// uses is current at once (no build waits for the clock to pass the change); one built before the
// change in that same second is stale, and only then does the build of the change wait for the
// next second, so that the module built again after it is current.
TEST_F(ModTableTest, BuildsInOneSecondTellTheInterfaceChangeWithoutWaiting) {
  const char* one = "proc One(x:>I) iff x = 1\n";
  const char* two = "proc One(x:>I) iff x = 1\nproc Two(x:>I) iff x = 2\n";
  const char* upper = "use 'lower'\nproc Uses(x:>I) iff One(x)\n";
  struct Step {
    const char* name;
    const char* text;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    LONG upperState;
    bool waited;
  } cases[] = {
      {"built after the change", {{"lower", one}, {"upper", upper}}, (LONG)ModuleLoaded, false},
      {"built before the change", {{"lower", one}, {"upper", upper}, {"lower", two}}, (LONG)ModuleNotUsable, true},
      {"built again after the change", {{"lower", one}, {"upper", upper}, {"lower", two}, {"upper", upper}},
       (LONG)ModuleLoaded, true},
  };
  LONGLONG second = 1900000000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    moduleUnloadAll();
    std::filesystem::remove(dll("lower"));
    std::filesystem::remove(dll("upper"));
    StillClock clock(second += 100);
    for (const Step& s : c.steps) build(s.name, s.text);
    EXPECT_EQ(gWaitedForTheClock, c.waited);
    ModuleTableEntry* e = entry("upper");
    ASSERT_NE(e, nullptr) << takePane();
    EXPECT_EQ(e->state, c.upperState);
    ULONGLONG written = 0;
    ASSERT_GT(linkReadModuleUses(dll("upper").c_str(), nullptr, nullptr, &written), 0);
    if (!c.waited) EXPECT_EQ((LONGLONG)written, second) << "written in the clock's one second";
    // Loaded afresh, the files say the same.
    moduleUnloadAll();
    ModuleTableEntry* again = moduleLoad(dll("upper").c_str());
    ASSERT_NE(again, nullptr) << takePane();
    EXPECT_EQ(again->state, c.upperState);
    takePane();
  }
}

// A module compiled against a run-time library with another ___QVCONSTR loads with state 0 and
// says it must be recompiled.
TEST_F(ModTableTest, IncompatibleModuleLoadsUnusable) {
  build("m", "proc One(x:>I) iff x = 1\n");
  moduleUnloadAll();
  VeskSymbNode* constant = nullptr;
  for (VeskSymbNode* s = moduleTable[0].symbols; s; s = s->next)
    if (s->kind == VeskSymbIntConst && s->name && std::strcmp(s->name, "___QVCONSTR") == 0) constant = s;
  ASSERT_NE(constant, nullptr);
  unsigned keep = constant->value;
  constant->value = keep + 1;
  ModuleTableEntry* m = moduleLoad(dll("m").c_str());
  constant->value = keep;
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->state, (LONG)ModuleNotUsable);
  std::string pane = takePane();
  EXPECT_NE(pane.find(std::string("ERROR: Incompatible module ") + m->path + ". Module must be recompiled."), std::string::npos)
      << pane;
}

// 63 compiled modules and the run-time library fill the table; one more is refused.
TEST_F(ModTableTest, SixtyFourthModuleFillsTheTable) {
  build("m0", "proc One(x:>I) iff x = 1\n");
  moduleUnloadAll();
  std::string bytes = fileBytes(dll("m0"));
  for (int i = 1; i <= MODULE_TABLE_SIZE; i++) dir.write("Release/m" + std::to_string(i) + ".dll", bytes);
  for (int i = 1; i < MODULE_TABLE_SIZE; i++)
    ASSERT_NE(moduleLoad(dll("m" + std::to_string(i)).c_str()), nullptr) << i << takePane();
  EXPECT_EQ(moduleTableCount(), MODULE_TABLE_SIZE);
  takePane();
  EXPECT_EQ(moduleLoad(dll("m" + std::to_string(MODULE_TABLE_SIZE)).c_str()), nullptr);
  EXPECT_EQ(takePane(), "\nError: Too many loaded modules.\n");
  EXPECT_EQ(moduleTableCount(), MODULE_TABLE_SIZE);
  // A module already loaded is still found when the table is full.
  EXPECT_EQ(moduleLoad(dll("m5").c_str()), entry("m5"));
}

// The exports of an outside DLL are read without running any of its code.  One row per name (ordinal + base), data exports flagged, lengths up to the
// next export.
TEST_F(ModTableTest, OutsideDllExportsAreReadAsData) {
#ifndef ZQ_PE_FIXTURES
  GTEST_SKIP() << "no MinGW compiler: no fixture DLLs";
#else
  std::string path = std::string(ZQ_PE_FIXTURES) + "/pe_a.dll";
  VeskEntry* rows = nullptr;
  LONG count = 0;
  ASSERT_EQ(moduleReadDllExports(&rows, &count, path.c_str()), 1) << takePane();
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(count, 9) << "the export by ordinal only has no name";
  const VeskEntry *add = nullptr, *sub = nullptr, *table = nullptr, *attach = nullptr;
  for (LONG i = 0; i < count; i++) {
    std::string n = rows[i].exportName;
    EXPECT_STREQ(rows[i].name, rows[i].exportName);
    if (n == "AddStd") add = &rows[i];
    if (n == "SubC") sub = &rows[i];
    if (n == "table") table = &rows[i];
    if (n == "attachCount") attach = &rows[i];
  }
  ASSERT_TRUE(add && sub && table && attach);
  EXPECT_EQ(add->ordinal, 1u);
  EXPECT_EQ(sub->ordinal, 2u);
  EXPECT_EQ(table->ordinal, 10u);
  EXPECT_EQ(add->flags & VeskEntryData, 0u);
  EXPECT_NE(table->flags & VeskEntryData, 0u);
  EXPECT_EQ(attach->flags & VeskEntryData, 0u) << "zero-filled: in .bss, not .data";
  EXPECT_GT(add->length, 0u);
  EXPECT_LT(add->length, 0x1000u);
  BasFree(rows);
  EXPECT_EQ(GetModuleHandleA(path.c_str()), nullptr) << "released";
  // A DLL whose entry point refuses to attach cannot be loaded, but its exports can be read.
  std::string refusing = std::string(ZQ_PE_FIXTURES) + "/pe_initfail.dll";
  EXPECT_EQ(LoadLibraryA(refusing.c_str()), nullptr);
  ASSERT_EQ(moduleReadDllExports(&rows, &count, refusing.c_str()), 1) << takePane();
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(rows[0].exportName, "Never");
  BasFree(rows);
  // Missing and damaged DLLs are refused.
  EXPECT_EQ(moduleReadDllExports(&rows, &count, (dir / "none.dll").c_str()), 0);
  std::string notPe = dir.write("text.dll", std::string(0x400, 'x'));
  EXPECT_EQ(moduleReadDllExports(&rows, &count, notPe.c_str()), 0);
  EXPECT_EQ(rows, nullptr);
  EXPECT_EQ(count, 0);
#endif
}

volatile LONG gAbortStop, gAbortStarted;
DWORD WINAPI abortWhileCompiling(LPVOID) {
  gAbortStarted = 1;
  while (!gAbortStop)
    if (buildCompiling) sy.abortWord = 1, sm.abortWord = 1;
  return 0;
}

// The Abort command during a compile: the compile ends with "Compilation aborted.", no module
// file is left (an older one is deleted too), and the next compile runs as usual.
TEST_F(ModTableTest, AbortedCompileLeavesNoModuleFile) {
  // Big enough that the compile outlasts the other thread's start by far.
  std::string text;
  for (int i = 0; i < 200; i++) {
    text += "proc P" + std::to_string(i) + "(a:<I, b:>I) iff\n  if a > 1000 then b = 0\n";
    for (int k = 0; k < 40; k++) text += "  elsif a > " + std::to_string(k) + " then b = a * " + std::to_string(k) + " + 1\n";
    text += "  else b = a - 3 end\n";
  }
  build("big", text);
  ASSERT_TRUE(std::filesystem::exists(dll("big")));
  moduleUnloadAll();
  // The Abort command sets both abort words from another thread while the compile runs.
  gAbortStop = gAbortStarted = 0;
  HANDLE abortLater = CreateThread(NULL, 0, abortWhileCompiling, NULL, 0, NULL);
  ASSERT_NE(abortLater, nullptr);
  while (!gAbortStarted) Sleep(0);
  takePane();
  int result = compile("big", text, 20);
  gAbortStop = 1;
  WaitForSingleObject(abortLater, INFINITE);
  CloseHandle(abortLater);
  std::string pane = takePane();
  EXPECT_EQ(result, 0) << pane.substr(pane.size() > 400 ? pane.size() - 400 : 0);
  EXPECT_NE(pane.find("\n\nCompilation aborted.\n"), std::string::npos);
  EXPECT_EQ(pane.find("Created"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dll("big")));
  EXPECT_EQ(entry("big"), nullptr);
  build("big", text);
  EXPECT_TRUE(std::filesystem::exists(dll("big")));
}

// A module whose declarations do not parse leaves no file: an older one would still load, with
// the old interface, for the modules that use it.
TEST_F(ModTableTest, DeclarationErrorDeletesTheOlderFile) {
  build("decl", "proc One(x:>I) iff x = 1\n");
  ASSERT_TRUE(std::filesystem::exists(dll("decl")));
  EXPECT_EQ(compile("decl", "proc One(x:>I iff x = 1\n", 20), 0);
  std::string pane = takePane();
  EXPECT_NE(pane.find("Total errors:   1"), std::string::npos) << pane;
  EXPECT_FALSE(std::filesystem::exists(dll("decl")));
  EXPECT_EQ(entry("decl"), nullptr);
}

// A query run by the driver: pause and abort reach its query thread; after an abort the next
// query compiles and runs.  (The run-time library's own tests abort queries while they print.)
TEST_F(ModTableTest, QueryPausesAbortsAndTheNextOneRuns) {
  build("loop",
        "pred Count(x:>I) iff x = 1 | Count(y) & x = y + 1\n"
        "pred Never(x:>I) iff Count(x) & x < 0\n");
  std::string logPath = dir / "console.log";
  HANDLE log = CreateFileA(logPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_ALWAYS, 0, NULL);
  ASSERT_NE(log, INVALID_HANDLE_VALUE);
  rtlConsoleSetLogFile(log);
  buildRegisterQueryDone();
  buildRunAfter = 1;
  // A search that never ends and prints nothing while it runs.
  std::string endless = dir.write("endless.zqq", "all x Never(x)\n");
  ASSERT_EQ(buildCompileQuery(endless.c_str(), 0), 1) << takePane();
  ASSERT_NE(rtlQueryThread(), nullptr);
  ASSERT_EQ(rtlTogglePause(), 1);
  EXPECT_EQ(rtlRunShown(), (int)RTL_SHOWN_PAUSED);
  ASSERT_EQ(rtlTogglePause(), 1);
  EXPECT_EQ(rtlRunShown(), (int)RTL_SHOWN_RUNNING);
  ASSERT_EQ(rtlAbortQuery(), 1);
  ASSERT_EQ(buildWaitQuery(60000), 1);
  std::string once = dir.write("once.zqq", "one x Count(x)\n");
  ASSERT_EQ(buildCompileQuery(once.c_str(), 0), 1) << takePane();
  ASSERT_EQ(buildWaitQuery(60000), 1);
  buildRunAfter = 0;
  rtlConsoleSetLogFile(INVALID_HANDLE_VALUE);
  CloseHandle(log);
  std::string shown = fileBytes(logPath);
  size_t aborted = shown.find("Task aborted by user request.");
  EXPECT_NE(aborted, std::string::npos) << shown.substr(shown.size() > 2000 ? shown.size() - 2000 : 0);
  EXPECT_NE(shown.find("x = 1", aborted), std::string::npos) << "the next query ran";
  EXPECT_NE(shown.find("Success", aborted), std::string::npos);
  takePane();
}

// ---- unloading asked on a build thread ------------------------------------------------------------
// Unloading touches the IDE's windows, so a build thread sends WM_IDE_UNLOADMODULE to the main
// window, and never with the module-table lock held: the main window takes that lock.
LONG gUnloadsSent;
LRESULT CALLBACK mainWindowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_IDE_UNLOADMODULE) {
    InterlockedIncrement(&gUnloadsSent);
    return moduleOnUnloadMessage(wp, lp);
  }
  return DefWindowProcA(w, msg, wp, lp);
}

struct BuildJob {
  std::string path;
  int result;
};
DWORD WINAPI buildOnThread(LPVOID p) {
  BuildJob* job = (BuildJob*)p;
  EdiDoc* copy = ideOpenCompileCopy(job->path.c_str());
  job->result = copy ? buildModuleFile(copy) : -1;
  return 0;
}

TEST_F(ModTableTest, BuildThreadUnloadsThroughTheMainWindow) {
  build("dep", "proc One(x:>I) iff x = 1\n");
  build("user", "use 'dep'\nproc Two(x:>I) iff One(y) & x = y + y\n");
  build("top", "use 'user'\nproc Four(x:>I) iff Two(y) & x = y + y\n");
  WNDCLASSA wc = {};
  wc.lpfnWndProc = mainWindowProc;
  wc.lpszClassName = "ModTableMain";
  RegisterClassA(&wc);
  HWND main = CreateWindowExA(0, "ModTableMain", "", 0, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
  ASSERT_NE(main, nullptr);
  moduleSetMainWindow(main);
  gUnloadsSent = 0;
  // The user module no longer uses dep: its previous entry is unloaded (with top) for a fresh one.
  BuildJob job{dir.write("user.zq", "proc Two(x:>I) iff x = 2\n"), 0};
  projectSetFileSettings(job.path.c_str(), [] {
    static ProjectFileSettings s{};
    s.bldflags = 20;
    return &s;
  }());
  HANDLE worker = CreateThread(NULL, 0, buildOnThread, &job, 0, NULL);
  ASSERT_NE(worker, nullptr);
  DWORD start = GetTickCount();
  while (WaitForSingleObject(worker, 0) == WAIT_TIMEOUT && GetTickCount() - start < 60000) {
    MsgWaitForMultipleObjects(1, &worker, FALSE, 100, QS_ALLINPUT);
    MSG m;
    while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
  ASSERT_EQ(WaitForSingleObject(worker, 0), WAIT_OBJECT_0) << "the build thread is stuck";
  CloseHandle(worker);
  moduleSetMainWindow(NULL);
  DestroyWindow(main);
  EXPECT_EQ(job.result, 1) << takePane();
  EXPECT_GT(gUnloadsSent, 0);
  ModuleTableEntry* user = entry("user");
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->moduleCount, 1) << "uses the run-time library only";
  EXPECT_EQ(user->state, (LONG)ModuleLoaded);
  expectArraysValid();
}

// A query whose tables must grow is compiled again from its first step ("Restarting
// compilation..." with the verbose option) and runs as it would have.
TEST_F(ModTableTest, QueryCompiledAgainAfterTableGrowthRuns) {
  build("pairs", "Digit = [0..9]\npred Pair(a::Digit, b::Digit) iff a + b = 9 & a < b\n");
  std::string results = dir / "pairs.txt";
  buildRegisterQueryDone();
  buildRunAfter = 1;
  std::string query = dir.write("ask.zqq", "all a, b in '" + results + "' Pair(a, b)\n");
  VeskTerminateHeap();
  veskSetTableSizes(64, 64);
  veskSetSymbolTableSize(256);
  gIDEFlags |= IdeFlagVerbose;
  int compiled = buildCompileQuery(query.c_str(), 0);
  gIDEFlags &= ~(DWORD)IdeFlagVerbose;
  veskSetTableSizes(0, 0);
  veskSetSymbolTableSize(0);
  std::string pane = takePane();
  ASSERT_EQ(compiled, 1) << pane;
  ASSERT_EQ(buildWaitQuery(60000), 1);
  buildRunAfter = 0;
  VeskTerminateHeap();
  EXPECT_NE(pane.find("\n\nRestarting compilation...\n"), std::string::npos) << pane;
  std::string shown = fileBytes(results);
  EXPECT_NE(shown.find("Number of solutions: 5 "), std::string::npos) << shown;
  EXPECT_NE(shown.find("a = 4\nb = 5\n"), std::string::npos) << shown;
}

}  // namespace
