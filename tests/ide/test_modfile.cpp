// The module file writer: a unit built by hand (code with relocations of every flag combination,
// a data image with its relocations, routines, a type, an outside routine, imports from the
// run-time library, from a used module and from an outside DLL) is written and read back: the
// relocated words, the sections and directories as MinGW's objdump shows them, and the units
// that must be refused, which leave no file behind.
#include <gtest/gtest.h>
#include <imagehlp.h>
#include <orbin.h>
#include <rtl_exports.h>
#include <rtl_types.h>
#include <syntax.h>
#include <vesk_shared.h>
#include <vesk_symtab.h>
#include <zqtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "modfile.h"

namespace {

DWORD W(const void* p) { return (DWORD)(ULONG_PTR)p; }
int WINAPI onDblClk(EdiDoc*) { return 0; }

// The outside DLL the unit's external routine lives in.
const char* const kWinmmExports[] = {"PlaySoundA", "_timeGetTime@0", "sndPlaySoundA"};
int readFakeDll(VeskEntry** rows, LONG* count, LPCSTR dll) {
  if (lstrcmpiA(dll, "lib\\winmm.dll") != 0) return 0;
  *rows = (VeskEntry*)BasClearAlloc(sizeof(VeskEntry) * 3, TRUE);
  for (int i = 0; i < 3; i++) {
    (*rows)[i].exportName = (char*)kWinmmExports[i];
    (*rows)[i].ordinal = (DWORD)i + 1;
  }
  *count = 3;
  return 1;
}

std::string run(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// A written module file read back: sections by name, words at RVAs.
struct Pe {
  std::string b;
  DWORD u32(DWORD at) const { return at + 4 <= b.size() ? *(const DWORD*)&b[at] : 0xDEADBEEF; }
  WORD u16(DWORD at) const { return at + 2 <= b.size() ? *(const WORD*)&b[at] : 0xDEAD; }
  DWORD sections() const { return u16(0x86); }
  DWORD sec(const char* name, int field) const {  // field: 0 VS, 1 RVA, 2 raw size, 3 raw pointer
    for (DWORD i = 0; i < sections(); i++)
      if (strncmp(&b[376 + 40 * i], name, 8) == 0) return u32(376 + 40 * i + 8 + 4 * field);
    return 0xFFFFFFFF;
  }
  DWORD at(const char* name, DWORD off) const { return u32(sec(name, 3) + off); }
  DWORD dir(int i, int field) const { return u32(0x80 + 24 + 96 + 8 * i + 4 * field); }
};

class ModFileTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    HelpInit(NULL);
    IDEMsgInitPanes(onDblClk, 0);
  }
  zqtest::TempFolder dir{"modfile"};
  ModuleTableEntry rtl{}, modb{}, modc{}, self{};
  ModuleTableEntry* modules[4] = {&rtl, &modb, &modc, &self};
  std::vector<VeskEntry> rtlRows, bRows, rows;
  std::deque<std::vector<BYTE>> store;
  std::deque<VeskReloc> relocs;
  VeskSymbNode** link = &self.symbols;
  std::string rtlPath, bPath, cPath, path;
  std::vector<BYTE> code;
  VeskReloc* codeRelocs = nullptr;
  DWORD tOffset = 0;  // the type T in the data image

  void SetUp() override {
    ASSERT_EQ(veskTablesEnsure(), 1);
    veskTablesEmpty();
    sy.errorCount = 0;
    sy.errorLimit = 100;
    sy.document = nullptr;
    linkServices = {};
    linkServices.readDllExports = readFakeDll;
    rtlPath = dir / "ZqRTL.dll";
    bPath = dir / "modb.dll";
    cPath = dir / "modc.dll";
    path = dir / "moda.dll";
#define ZQ_ROW_(ordinal, name, conv, bytes, built) addRow(rtlRows, ordinal, rtlName(#name, #conv, bytes));
    ZQRTL_EXPORTS(ZQ_ROW_)
#undef ZQ_ROW_
    rtl.entries = rtlRows.data();
    rtl.entryCount = (LONG)rtlRows.size();
    rtl.flags = ModuleRuntime;
    rtl.path = (char*)rtlPath.c_str();
    addRow(bRows, 0, "_ModuleDataStart");
    addRow(bRows, 1, "_Bp@4");
    addRow(bRows, 2, "TB");
    modb.entries = bRows.data();
    modb.entryCount = 3;
    modb.path = (char*)bPath.c_str();
    modc.path = (char*)cPath.c_str();
    self.path = (char*)path.c_str();
    self.moduleCount = 3;
    self.modules = modules;
    self.flags = ModuleCompiling;
    sm.module = &self;
    sm.moduleIndex = 3;
    sm.usedModules = (void**)modules;
  }
  void TearDown() override {
    sm.usedModules = nullptr;
    sm.module = nullptr;
  }
  std::deque<std::string> names;
  const char* rtlName(const char* name, const char* conv, int bytes) {
    if (strcmp(conv, "MATH") == 0) return names.emplace_back("_" + std::string(name) + "@" + std::to_string(bytes)).c_str();
    return name;
  }
  void addRow(std::vector<VeskEntry>& v, DWORD ordinal, const char* name) {
    VeskEntry e{};
    e.ordinal = ordinal;
    e.exportName = e.name = (char*)name;
    v.push_back(e);
  }
  VeskSymbNode* add(BYTE kind, const char* name, BYTE flags, const std::vector<DWORD>& payload) {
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
  VeskSymbNode* routine(const char* name, int params, BYTE flags = 1, const char* dll = nullptr,
                        const char* dllName = nullptr) {
    std::vector<DWORD> payload = {VeskConvNone, (DWORD)params};
    for (int i = 0; i < params; i++) payload.push_back(VeskModeIn), payload.push_back(W(&T_H));
    if (dll) payload.push_back(W(dll)), payload.push_back(W(dllName));
    return add(12, name, flags, payload);
  }
  void codeReloc(DWORD flags, DWORD site, DWORD target, WORD module = 0, WORD ordinal = 0) {
    VeskReloc& r = relocs.emplace_back();
    r = {codeRelocs, flags, site, module, ordinal, target};
    codeRelocs = &r;
  }
  void dataReloc(DWORD flags, DWORD site, DWORD target, WORD module = 0, WORD ordinal = 0) {
    VeskReloc* r = VeskNewReloc();
    ASSERT_NE(r, nullptr);
    r->flags = flags, r->site = site, r->module = module, r->ordinal = ordinal, r->target = target;
  }
  // The routine rows as the build driver leaves them: code offsets by routine number.
  void entryTable(const std::vector<DWORD>& offsets) {
    rows.assign((size_t)VeskSymbCalcEntryTableLength(&self), VeskEntry{});
    for (size_t i = 0; i < offsets.size(); i++) rows[i + 1].address = offsets[i];
    self.entries = rows.data();
    self.entryCount = (LONG)offsets.size() + 1;
  }

  // The unit: routines A (0x10), Bq (0x40) and the outside PlaySound, a public type T in the
  // data image, three pages of code with one of each code relocation, data relocations 0x21,
  // 0x05 and 0x11.
  void buildUnit() {
    routine("A", 2);
    routine("Bq", 1);
    routine("PlaySound", 1, 5, "lib\\winmm.dll", "PlaySoundA");
    BYTE* words = (BYTE*)veskAllocData(32);
    BYTE* t = (BYTE*)veskAllocData(16);
    memcpy(t, &T_H, 16);
    tOffset = (DWORD)(t - sm.dataBase);
    (void)words;
    add('p', "T", 3, {W(t)});
    entryTable({0x10, 0x40, 0xFFFFFFFF});
    code.assign(0x2100, 0xCC);
    codeReloc(VeskRelocCodeToCode, 0x20, 0x40);
    codeReloc(VeskRelocCodeToData, 0x24, 8);
    codeReloc(VeskRelocCodeToExport, 0x11, 0, 3, 2);      // call Bq: relative
    codeReloc(VeskRelocCodeToExport, 0x2010, 0, 0, 21);   // Fail
    codeReloc(VeskRelocCodeToExport, 0x30, 0, 0, 22);     // Init, twice
    codeReloc(VeskRelocCodeToExport, 0x34, 0, 0, 22);
    codeReloc(VeskRelocCodeToDataExport, 0x38, 0, 1, 2);  // TB of modb
    codeReloc(VeskRelocCodeToOwnEntry, 0x3C, 4, 3, 4);    // &T + 4
    codeReloc(VeskRelocCodeToExport, 0x2014, 0, 3, 3);    // PlaySound: through winmm's slot
    codeReloc(VeskRelocCodeToExport, 0x2018, 0, 1, 1);    // _Bp@4 of modb
    dataReloc(VeskRelocDataToData, 0, 8);
    dataReloc(VeskRelocDataToExport, 4, 0, 0, 3);  // T_S
    dataReloc(VeskRelocDataToCode, 12, 0x40);
  }
  int write(int exe = 0) {
    return linkModule(&self, code.data(), (DWORD)code.size(), codeRelocs, sm.dataBase, sm.dataSize, sm.dataRelocs, exe);
  }
  Pe readBack(const std::string& p) {
    Pe pe;
    pe.b = dir.read(std::filesystem::path(p).filename().string());
    return pe;
  }
  std::string objdump(const std::string& p) {
    if (!*ZQ_MINGW_OBJDUMP) ADD_FAILURE() << "i686-w64-mingw32-objdump is missing (tools/bootstrap.sh installs it)";
    return run(std::string(ZQ_MINGW_OBJDUMP) + " -x -p '" + p + "' 2>&1");
  }
  // The IAT slot address of the n-th import of the descriptor whose DLL name is dll.
  DWORD slot(const Pe& pe, const char* dll, DWORD n) {
    DWORD idata = pe.sec(".idata", 1), raw = pe.sec(".idata", 3);
    for (DWORD d = 0;; d += 20) {
      DWORD name = pe.u32(raw + d + 12);
      if (!name) return 0;
      if (strcmp(&pe.b[raw + name - idata], dll) == 0) return LINK_IMAGE_BASE + pe.u32(raw + d + 16) + 4 * n;
    }
  }
};

TEST_F(ModFileTest, RelocatedWordsHoldTheirAddresses) {
  buildUnit();
  ASSERT_EQ(write(), 1);
  Pe pe = readBack(path);
  ASSERT_EQ(pe.sections(), 7u);
  const DWORD text = pe.sec(".text", 1), data = pe.sec(".data", 1);
  EXPECT_EQ(text, 0x1000u);
  EXPECT_EQ(data, 0x4000u);
  auto code = [&](DWORD site) { return pe.at(".text", site); };
  EXPECT_EQ(code(0x20), LINK_IMAGE_BASE + text + 0x40) << "0x18";
  EXPECT_EQ(code(0x24), LINK_IMAGE_BASE + data + 8) << "0x28";
  EXPECT_EQ(code(0x11), 0x40u - 0x11 - 4) << "0x1C to an own routine: rel32";
  EXPECT_EQ(code(0x30), slot(pe, "ZqRTL.dll", 0)) << "Init: first import of the run-time library";
  EXPECT_EQ(code(0x34), code(0x30)) << "one slot per ordinal";
  EXPECT_EQ(code(0x2010), slot(pe, "ZqRTL.dll", 1)) << "Fail";
  EXPECT_EQ(code(0x38), slot(pe, "modb.dll", 0)) << "0x2C";
  EXPECT_EQ(code(0x2018), slot(pe, "modb.dll", 1));
  EXPECT_EQ(code(0x3C), LINK_IMAGE_BASE + data + tOffset + 4) << "0x0E: the row's address plus the addend";
  EXPECT_EQ(code(0x2014), slot(pe, "winmm.dll", 0)) << "a forwarded own routine goes through its import slot";
  EXPECT_EQ(code(0x28), 0xCCCCCCCCu) << "bytes without relocations stay";
  EXPECT_EQ(pe.at(".data", 0), LINK_IMAGE_BASE + data + 8) << "0x21";
  EXPECT_EQ(pe.at(".data", 4), slot(pe, "ZqRTL.dll", 2)) << "0x05: T_S";
  EXPECT_EQ(pe.at(".data", 12), LINK_IMAGE_BASE + text + 0x40) << "0x11";
  // The caller's buffers are not changed.
  EXPECT_EQ(*(DWORD*)&this->code[0x20], 0xCCCCCCCCu);
  // Every section, the last one included, fills its raw size in the file.
  DWORD last = 0;
  for (const char* s : {".text", ".data", ".idata", ".rdata", ".symtab", ".reloc", ".rsrc"}) {
    EXPECT_EQ(pe.sec(s, 3) % 0x200, 0u) << s;
    EXPECT_EQ(pe.sec(s, 2), (pe.sec(s, 0) + 0x1FF) & ~0x1FFu) << s;
    last = std::max(last, pe.sec(s, 3) + pe.sec(s, 2));
  }
  EXPECT_EQ(pe.b.size(), last) << "the file ends with the last section's raw data";
  // The symbol table: format 2004 and the module count in the flags' high half.
  DWORD st = pe.sec(".symtab", 3);
  EXPECT_EQ(pe.u16(st), 2004);
  EXPECT_EQ(pe.u16(st + 8), 3);
}

TEST_F(ModFileTest, ObjdumpShowsSectionsExportsImportsAndRelocationBlocks) {
  buildUnit();
  ASSERT_EQ(write(), 1);
  std::string d = objdump(path);
  ASSERT_NE(d.find("file format pei-i386"), std::string::npos) << d;
  // Headers.
  for (const char* s : {"ImageBase\t\t68000000", "SectionAlignment\t00001000", "FileAlignment\t\t00000200",
                        "AddressOfEntryPoint\t00001000", "Subsystem\t\t00000002", "DLL"})
    EXPECT_NE(d.find(s), std::string::npos) << s << "\n" << d;
  // Sections in order.
  std::regex secs(R"(\.text[\s\S]*\.data[\s\S]*\.idata[\s\S]*\.rdata[\s\S]*\.symtab[\s\S]*\.reloc[\s\S]*\.rsrc)");
  EXPECT_TRUE(std::regex_search(d, secs)) << d;
  // Exports: base 0, sorted names, the forwarder.
  EXPECT_TRUE(std::regex_search(d, std::regex(R"(Ordinal Base\s+0\n)"))) << d;
  std::regex sorted(R"(\[\s*4\] T\n\s*\[\s*1\] _A@8\n\s*\[\s*2\] _Bq@4\n\s*\[\s*0\] _ModuleDataStart\n\s*\[\s*3\] _PlaySound@4)");
  EXPECT_TRUE(std::regex_search(d, sorted)) << d;
  EXPECT_NE(d.find("WINMM.PlaySoundA"), std::string::npos) << d;
  // Imports by name, hint = ordinal (the DLL's name index for an outside DLL); the module that
  // gives nothing keeps its descriptor.
  for (const char* s : {"DLL Name: ZqRTL.dll", "DLL Name: modb.dll", "DLL Name: modc.dll", "DLL Name: winmm.dll"})
    EXPECT_NE(d.find(s), std::string::npos) << s << "\n" << d;
  for (auto [hint, name] : std::vector<std::pair<int, const char*>>{{22, "Init"}, {21, "Fail"}, {3, "T_S"},
                                                                    {2, "TB"}, {1, "_Bp@4"}, {0, "PlaySoundA"}}) {
    std::regex line("\\s" + std::to_string(hint) + "\\s+" + std::regex_replace(name, std::regex("@"), "@") + "\n");
    EXPECT_TRUE(std::regex_search(d, line)) << hint << " " << name << "\n" << d;
  }
  // One relocation block per page: three code pages (the middle one empty), one data page.
  std::regex block(R"(Virtual Address: ([0-9a-f]{8}) Chunk size (\d+))");
  std::vector<std::pair<std::string, int>> blocks;
  for (std::sregex_iterator i(d.begin(), d.end(), block), e; i != e; ++i) blocks.push_back({(*i)[1], std::stoi((*i)[2])});
  std::vector<std::pair<std::string, int>> want = {
      {"00001000", 8 + 2 * 6}, {"00002000", 8}, {"00003000", 8 + 2 * 4}, {"00004000", 8 + 2 * 4}};
  EXPECT_EQ(blocks, want) << d;
  EXPECT_NE(d.find("offset   20 [1020] HIGHLOW"), std::string::npos) << d;
  EXPECT_EQ(d.find("[1011]"), std::string::npos) << "the relative call has no base relocation\n" << d;
  // The checksum field holds the PE image sum of the file as written.
  Pe pe = readBack(path);
  DWORD header = 0, sum = 0;
  ASSERT_NE(CheckSumMappedFile(pe.b.data(), (DWORD)pe.b.size(), &header, &sum), nullptr);
  EXPECT_NE(sum, 0u);
  EXPECT_EQ(header, sum);
  char field[32];
  std::snprintf(field, sizeof field, "CheckSum\t\t%08x", (unsigned)sum);
  EXPECT_NE(d.find(field), std::string::npos) << field << "\n" << d;
}

TEST_F(ModFileTest, ProgramHasItsResourceTreeAndDllsAnEmptyOne) {
  buildUnit();
  std::string exe = dir / "query.exe";
  linkServices.exePath = [] { return (LPCSTR)nullptr; };
  static std::string exePath;
  exePath = exe;
  linkServices.exePath = [] { return (LPCSTR)exePath.c_str(); };
  ASSERT_EQ(write(1), 1);
  Pe pe = readBack(exe);
  EXPECT_EQ(pe.u16(0x84 + 18), 0x010E);
  EXPECT_EQ(pe.sec(".rsrc", 0), 2072u);
  std::string d = objdump(exe);
  EXPECT_EQ(d.find("DLL\n"), std::string::npos);
  // objdump walks the tree: the icon (3), its group (14) and the manifest (24), whose leaves lie
  // inside the section at their RVAs.
  for (const char* s : {"Entry: ID: 0x000003", "Entry: ID: 0x00000e", "Entry: ID: 0x000018"})
    EXPECT_NE(d.find(s), std::string::npos) << s << "\n" << d;
  std::regex leaf(R"(Leaf: Addr: 0x([0-9a-f]+), Size: 0x([0-9a-f]+))");
  int leaves = 0;
  for (std::sregex_iterator i(d.begin(), d.end(), leaf), e; i != e; ++i, ++leaves) {
    DWORD addr = std::stoul((*i)[1], nullptr, 16), size = std::stoul((*i)[2], nullptr, 16);
    EXPECT_GE(addr, pe.sec(".rsrc", 1) + 0xE8);
    EXPECT_LE(addr + size, pe.sec(".rsrc", 1) + 2072);
  }
  EXPECT_EQ(leaves, 3) << d;
  std::string manifest = pe.b.substr(pe.sec(".rsrc", 3), 2072);
  EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
  // The stored template is unchanged for the next write: a second program is the same bytes.
  std::string first = pe.b.substr(pe.sec(".rsrc", 3), 2072);
  veskTablesEmpty();
  self.symbols = nullptr;
  link = &self.symbols;
  codeRelocs = nullptr;
  buildUnit();
  ASSERT_EQ(write(1), 1);
  EXPECT_EQ(readBack(exe).b.substr(readBack(exe).sec(".rsrc", 3), 2072), first);
  // A DLL: 16 zero bytes.
  veskTablesEmpty();
  self.symbols = nullptr;
  link = &self.symbols;
  codeRelocs = nullptr;
  buildUnit();
  ASSERT_EQ(write(0), 1);
  Pe dll = readBack(path);
  EXPECT_EQ(dll.sec(".rsrc", 0), 16u);
  EXPECT_EQ(dll.dir(2, 0), dll.sec(".rsrc", 1));
}

TEST_F(ModFileTest, EmptyModuleHasOneRowAndOneDataByte) {
  entryTable({});
  code.assign(8, 0xC3);
  ASSERT_EQ(write(), 1);
  Pe pe = readBack(path);
  EXPECT_EQ(pe.sec(".data", 0), 1u);
  EXPECT_EQ(pe.u32(pe.sec(".rdata", 3) + 20), 1u) << "NumberOfFunctions";
  std::string d = objdump(path);
  EXPECT_NE(d.find("[   0] _ModuleDataStart"), std::string::npos) << d;
}

TEST_F(ModFileTest, EmbeddedSourceAndReaders) {
  static std::string src;
  src = dir.write("moda.zq", "pred A(x:<I, y:<I)\n");
  linkServices.findSource = [](ModuleTableEntry*, char* p, DWORD* bld) {
    strcpy(p, src.c_str());
    *bld = LINK_BLD_EMBED_SOURCE;
    return 1;
  };
  buildUnit();
  ASSERT_EQ(write(), 1);
  DWORD size = 0;
  BYTE* s = linkReadSourceSection(path.c_str(), &size);
  ASSERT_NE(s, nullptr);
  std::string want = std::string("\1\0\0\0moda.zq\0", 12) + "pred A(x:<I, y:<I)\n";
  EXPECT_EQ(std::string((char*)s, size), want);
  BasFree(s);
  LPSTR names = nullptr;
  DWORD count = 0;
  ULONGLONG stamp = 0;
  EXPECT_EQ(linkReadModuleUses(path.c_str(), &names, &count, &stamp), 3);
  ASSERT_EQ(count, 4u);
  EXPECT_STREQ(names, "ZqRTL.dll");
  EXPECT_STREQ(names + 10, "modb.dll");
  EXPECT_EQ(stamp, readBack(path).u32(0x88));
  BasFree(names);
  DWORD bytes;
  char plain[64];
  EXPECT_EQ(linkSplitDecoratedName("_Sin@12", plain, sizeof plain, &bytes), 1);
  EXPECT_STREQ(plain, "Sin");
  EXPECT_EQ(bytes, 12u);
  EXPECT_EQ(linkSplitDecoratedName("Init", plain, sizeof plain, &bytes), 0);
  EXPECT_STREQ(plain, "Init");
}

// Units that must not become module files: each fails the write and leaves no file, also where
// an older file of the same name stood.
TEST_F(ModFileTest, RefusedUnitsLeaveNoFile) {
  struct Case {
    const char* what;
    std::function<void(ModFileTest*)> spoil;
  } cases[] = {
      {"unknown flag combination", [](ModFileTest* t) { t->codeReloc(0x0B, 0x50, 0); }},
      {"import from a module not in the array", [](ModFileTest* t) { t->codeReloc(VeskRelocCodeToExport, 0x50, 0, 7, 1); }},
      {"own ordinal without a row", [](ModFileTest* t) { t->codeReloc(VeskRelocCodeToExport, 0x50, 0, 3, 99); }},
      {"ordinal the used module does not export", [](ModFileTest* t) { t->codeReloc(VeskRelocCodeToExport, 0x50, 0, 1, 9); }},
      {"site beyond the code", [](ModFileTest* t) { t->codeReloc(VeskRelocCodeToCode, 0x20FE, 0); }},
      {"target beyond the data", [](ModFileTest* t) { t->codeReloc(VeskRelocCodeToData, 0x50, 0x10000); }},
      {"data relocation in the code list", [](ModFileTest* t) { t->codeReloc(VeskRelocDataToData, 0, 0); }},
      {"code relocation in the data list", [](ModFileTest* t) { t->dataReloc(VeskRelocCodeToData, 0x50, 0); }},
      {"257 imports from one module (no slot for the pair)",
       [](ModFileTest* t) {
         for (DWORD i = 0; i < 257; i++) t->codeReloc(VeskRelocCodeToExport, 0x100 + 4 * i, 0, 0, (WORD)t->rtlRows[i].ordinal);
       }},
      {"outside name the DLL lacks", [](ModFileTest* t) { t->routine("Beep", 1, 5, "lib\\winmm.dll", "Beep"); t->rows.push_back({}); t->rows.back().address = 0xFFFFFFFF; t->self.entries = t->rows.data(); t->self.entryCount++; }},
      {"outside DLL that cannot be read", [](ModFileTest* t) { t->routine("Beep", 1, 5, "kernel32.dll", "Beep"); t->rows.push_back({}); t->rows.back().address = 0xFFFFFFFF; t->self.entries = t->rows.data(); t->self.entryCount++; }},
      {"no code", [](ModFileTest* t) { t->code.clear(); t->codeRelocs = nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    veskTablesEmpty();
    self.symbols = nullptr;
    link = &self.symbols;
    codeRelocs = nullptr;
    relocs.clear();
    buildUnit();
    c.spoil(this);
    dir.write("moda.dll", "an older module");
    EXPECT_EQ(write(), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

TEST_F(ModFileTest, EntryTableOverflowSplitsTheModule) {
  static std::deque<std::string> routineNames;
  for (int n : {255, 256}) {
    SCOPED_TRACE(n);
    veskTablesEmpty();
    self.symbols = nullptr;
    link = &self.symbols;
    std::vector<DWORD> offsets;
    for (int i = 0; i < n; i++) {
      routine(routineNames.emplace_back("R" + std::to_string(i)).c_str(), 0);
      offsets.push_back(0);
    }
    entryTable(offsets);
    code.assign(16, 0xC3);
    codeRelocs = nullptr;
    EXPECT_EQ(write(), n == 255 ? 1 : 0);
    EXPECT_EQ(std::filesystem::exists(path), n == 255);
  }
}

}  // namespace

namespace {

// A written DLL that imports only from the run-time library is mapped by the Windows layer's
// loader (at another base than 0x68000000 when that is taken, so the base relocations count) and
// its exports run.
TEST_F(ModFileTest, WrittenDllLoadsAndItsExportsRun) {
  self.moduleCount = 1;
  modules[1] = &self;
  routine("Get", 0);
  routine("GetT", 0);
  veskAllocData(16);
  entryTable({0x10, 0x20});
  code.assign(0x30, 0xCC);
  const BYTE stub[] = {0xB8, 1, 0, 0, 0, 0xC2, 0x0C, 0x00};  // the entry: mov eax, 1; ret 12
  memcpy(&code[0], stub, sizeof stub);
  code[0x10] = 0xA1, code[0x15] = 0xC3;  // Get: mov eax, [data + 0]; ret
  code[0x20] = 0xA1, code[0x25] = 0xC3;  // GetT: mov eax, [import slot of T_S]; ret
  codeReloc(VeskRelocCodeToData, 0x11, 0);
  codeReloc(VeskRelocCodeToDataExport, 0x21, 0, 0, 3);
  dataReloc(VeskRelocDataToData, 0, 8);  // data word 0 holds the address of data + 8
  ASSERT_EQ(write(), 1);
  HMODULE h = LoadLibraryA(path.c_str());
  ASSERT_NE(h, nullptr) << GetLastError();
  auto get = (DWORD(WINAPI*)(void))GetProcAddress(h, "_Get@0");
  auto getT = (const void*(WINAPI*)(void))GetProcAddress(h, "_GetT@0");
  ASSERT_NE(get, nullptr);
  ASSERT_NE(getT, nullptr);
  EXPECT_EQ(get(), W(h) + 0x2000 + 8) << "the data section follows one page of code";
  EXPECT_EQ(getT(), (const void*)&T_S);
  EXPECT_TRUE(FreeLibrary(h));
}

}  // namespace
