// The data image: where pointers resolve, the relocations made when pointers, type references and
// values are stored, copies of other modules' descriptors and values, the string and big-integer
// pools, and error 459 for what the module cannot reach.
#include <gtest/gtest.h>
#include <orbin.h>
#include <syntax.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../vesk/analyser.h"

namespace {

DWORD W(const void* p) { return (DWORD)(ULONG_PTR)p; }

// A do-nothing handler, there because setting up the message panes takes a double-click callback.
int WINAPI onDblClk(EdiDoc*) { return 0; }

// The Build pane's text, lines joined with '\n'.
std::string buildPane() {
  // Queued messages have to be printed first, or the pane would lack the latest ones. Each line is
  // then taken by its stored length, and a pane without an editor gives an empty string.
  MsgPrintQueued();
  std::string out;
  EdiDoc* doc = IDEMsgGetEditor(MSG_PANE_BUILD);
  for (EdiLine* n = doc ? doc->head.next : nullptr; n; n = n->next) out += std::string(n->text, n->length) + "\n";
  return out;
}

// A used module as the loader leaves it: a data section (4-aligned words) and entry rows whose
// addresses are absolute.
struct FakeModule {
  // The entry e holds raw pointers into the vectors and the path beside it. A copied object would
  // point into the original, and a vector that reallocates needs its pointer in e set again.
  ModuleTableEntry e{};
  std::vector<DWORD> data;
  std::vector<VeskEntry> rows;
  std::vector<ModuleTableEntry*> uses;
  std::string path;
  FakeModule(const char* file, DWORD bytes) : data(bytes / 4), path(std::string("C:\\proj\\Release\\") + file) {
    e.dataStart = (BYTE*)data.data();
    e.dataEnd = e.dataStart + bytes;
    e.path = (char*)path.c_str();
  }
  BYTE* at(DWORD offset) { return e.dataStart + offset; }
  void addRow(const char* name, DWORD ordinal, DWORD offset) {
    // The row keeps the name pointer as given, so callers pass string literals. Pushing can move
    // the rows, hence the entries pointer is set again after each push.
    rows.push_back(VeskEntry{W(at(offset)), (char*)name, (char*)name, VeskEntryData | VeskEntryPublic, ordinal, 0, nullptr});
    e.entries = rows.data();
    e.entryCount = (LONG)rows.size();
  }
  void setUses(std::vector<ModuleTableEntry*> u) {
    uses = u;
    // The module itself is appended after the ones it uses, but moduleCount leaves it out: with
    // two used modules the array has three pointers and the count is 2.
    uses.push_back(&e);
    e.modules = uses.data();
    e.moduleCount = (LONG)u.size();
  }
};

class DataTest : public ::testing::Test {
 protected:
  // The panes are created once for the whole suite, and each SetUp only clears the Build pane.
  static void SetUpTestSuite() {
    HelpInit(NULL);
    IDEMsgInitPanes(onDblClk, 0);
  }
  // The compiled module is index 2 of [run-time library, A, itself]; A uses X, which the compiled
  // module does not use.
  FakeModule rtl{"ZqRTL.dll", 0}, x{"X.dll", 64}, a{"A.dll", 64};
  ModuleTableEntry self{};
  // Positions in this array are the module numbers the tests expect: 0 for the run-time library, 1
  // for A, 2 for the compiled module. X is left out on purpose, so that pointers into it cannot be
  // reached.
  ModuleTableEntry* modules[3] = {&rtl.e, &a.e, &self};

  void SetUp() override {
    ASSERT_EQ(veskTablesEnsure(), 1);
    veskTablesEmpty();
    sm.module = &self;
    sm.moduleIndex = 2;
    sm.usedModules = (void**)modules;
    sm.veskflags = 0;
    sy.errorCount = 0;
    sy.errorLimit = 100;
    sy.document = nullptr;
    x.setUses({&rtl.e});
    a.setUses({&rtl.e, &x.e});
    // Gives A one exported row with ordinal 7 at offset 8. Other offsets in A have no row, which
    // is the difference between a reference by ordinal and a copied descriptor. gtest makes a new
    // fixture for each test, so the rows do not pile up.
    a.addRow("T", 7, 8);
    IDEMsgClearWindow(MSG_PANE_BUILD);
  }
  // The global must not keep pointing at the modules array, which goes away with the fixture.
  void TearDown() override { sm.usedModules = nullptr; }
  // A word of the own data image.
  void** slot() { return (void**)veskAllocData(4); }
  // Copies the chain in its own order, newest first, so index 0 is the relocation made last.
  std::vector<VeskReloc> relocs() {
    std::vector<VeskReloc> out;
    for (VeskReloc* r = sm.dataRelocs; r; r = r->next) out.push_back(*r);
    return out;
  }
};

TEST_F(DataTest, PointersResolveToModuleOrdinalAndOffset) {
  BYTE* own = (BYTE*)veskAllocData(32);
  struct {
    const char* what;
    const void* p;
    BOOL ok;
    DWORD module, ordinal, offset;
  } cases[] = {
      {"own data", own + 12, TRUE, 2, 0, 12},
      {"T_S", &T_S, TRUE, 0, 3, 0},
      {"T_L32", &T_L32, TRUE, 0, 330, 0},
      {"T_FILEUTF8", &T_FILEUTF8, TRUE, 0, 38, 0},
      {"a row of a used module", a.at(8), TRUE, 1, 7, 0},
      {"elsewhere in a used module", a.at(24), TRUE, 1, 0, 24},
      {"a module not used", x.at(4), FALSE, 0, 0, 0},
      {"nowhere", &self, FALSE, 0, 0, 0},
  };
  for (auto& t : cases) {
    // The 99s show that the outputs are written on failure too: an unresolved pointer must leave
    // zeros.
    DWORD m = 99, o = 99, off = 99;
    EXPECT_EQ(veskResolvePointer(t.p, &m, &o, &off, FALSE), t.ok) << t.what;
    EXPECT_EQ(m, t.module) << t.what;
    EXPECT_EQ(o, t.ordinal) << t.what;
    EXPECT_EQ(off, t.offset) << t.what;
  }
  EXPECT_EQ(a.e.referenced, 1) << "a module the pointer lies in is marked used";
  EXPECT_EQ(sy.errorCount, 0) << "nothing reported without the report flag";
}

TEST_F(DataTest, UnreachablePointersReport459NamingTheModule) {
  struct {
    const char* what;
    const void* p;
    const char* text;
  } cases[] = {
      {"data of a module only A uses", x.at(4),
       "error 01CB: module uses an indirect reference to a symbol defined in the module \"X.dll\""},
      {"no module at all", &self, "error 01CB: indirect reference to a module not used"},
  };
  for (auto& t : cases) {
    IDEMsgClearWindow(MSG_PANE_BUILD);
    LONG before = sy.errorCount;
    DWORD m, o, off;
    EXPECT_FALSE(veskResolvePointer(t.p, &m, &o, &off, TRUE)) << t.what;
    EXPECT_EQ(sy.errorCount, before + 1) << t.what;
    EXPECT_NE(buildPane().find(t.text), std::string::npos) << t.what << "\n" << buildPane();
  }
}

TEST_F(DataTest, IndirectReferenceToARowNamesTheSymbol) {
  // Offset 16 of X now has a row, so the message can name the symbol, where a bare offset in X
  // gives the module alone.
  x.addRow("Color", 3, 16);
  void** s = slot();
  EXPECT_EQ(veskStoreTypeRef(s, x.at(16)), 0);
  EXPECT_EQ(*s, nullptr) << "no reference that reads back as a wrong address";
  EXPECT_TRUE(relocs().empty());
  EXPECT_NE(buildPane().find("error 01CB: module uses an indirect reference to the symbol \"Color\" defined in the "
                             "module \"X.dll\""),
            std::string::npos)
      << buildPane();
}

TEST_F(DataTest, TypeReferencesGetTheirRelocations) {
  void** s1 = slot();
  EXPECT_EQ(veskStoreTypeRef(s1, &T_S), 1) << "through the import slot: the caller marks it indirect";
  BYTE* own = (BYTE*)veskAllocData(16);
  void** s2 = slot();
  // The result is 0 for the module's own data, because the word then holds the address directly.
  // For exports it is 1, since the word leads to an import slot.
  EXPECT_EQ(veskStoreTypeRef(s2, own), 0);
  void** s3 = slot();
  EXPECT_EQ(veskStoreTypeRef(s3, a.at(8)), 1) << "an exported type of a used module";
  std::vector<VeskReloc> r = relocs();
  // The size is asserted before indexing. With the newest first, r[2] belongs to s1 and r[0] to
  // s3.
  ASSERT_EQ(r.size(), 3u);
  // Newest first.
  EXPECT_EQ(r[2].flags, 0x05u);
  EXPECT_EQ(r[2].module, 0);
  EXPECT_EQ(r[2].ordinal, 3);
  // Site and target are offsets from the image base and not addresses, so they hold for any place
  // the image ends up at.
  EXPECT_EQ(r[2].site, W(s1) - W(sm.dataBase));
  EXPECT_EQ(r[1].flags, 0x21u);
  EXPECT_EQ(r[1].target, W(own) - W(sm.dataBase));
  EXPECT_EQ(r[0].flags, 0x05u);
  EXPECT_EQ(r[0].module, 1);
  EXPECT_EQ(r[0].ordinal, 7);
}

TEST_F(DataTest, ForeignDescriptorsWithoutRowAreCopied) {
  // In A's data: an I range at 24 and an array over it at 40 (neither exported).
  RtlTypeDescI* range = (RtlTypeDescI*)a.at(24);
  *range = RtlTypeDescI{{RtlKindI, 0, 0, 0}, 0, 9, nullptr};
  RtlTypeDescArray* array = (RtlTypeDescArray*)a.at(40);
  *array = RtlTypeDescArray{{RtlKindArray, 0, 0, 0}, 10, range, &T_R};

  void** s = slot();
  // The result is 0 although the source lies in another module: the reference goes to a copy in
  // the own image, so no import slot stands between.
  EXPECT_EQ(veskStoreTypeRef(s, array), 0);
  const void* copy = *s;
  DWORD m, o, off;
  ASSERT_TRUE(veskResolvePointer(copy, &m, &o, &off, FALSE));
  EXPECT_EQ(m, 2u) << "the copy lies in the own image";
  // Read back through the run-time library's readers.
  EXPECT_EQ(rtlTypeKindOf(copy), (unsigned)RtlKindArray);
  EXPECT_EQ(((const RtlTypeDescArray*)copy)->length, 10);
  EXPECT_EQ(rtlTypeFlagsOf(copy), (unsigned)RtlTypeIndirectElem) << "R through the import slot, the index copied";
  const RtlTypeDescI* index = (const RtlTypeDescI*)rtlArrayIndexType(copy);
  ASSERT_TRUE(veskResolvePointer(index, &m, &o, &off, FALSE));
  EXPECT_EQ(m, 2u);
  EXPECT_EQ(index->low, 0);
  EXPECT_EQ(index->high, 9);
  EXPECT_EQ(((const RtlTypeDescArray*)copy)->elemType, &T_R) << "the word itself; the writer makes it the slot";
  EXPECT_EQ(sy.errorCount, 0);
}

TEST_F(DataTest, ValuePointersIntoAnotherModuleAreCopiedOrRefused) {
  // A typed constant of A: a string at 32 and a tuple (I, S) at 48 pointing to it.
  strcpy((char*)a.at(32), "abc");
  DWORD* tuple = (DWORD*)a.at(48);
  tuple[0] = 70000;
  tuple[1] = W(a.at(32));
  RtlFieldList2 fields = {{8, 2}, {{nullptr, &T_H, 0}, {nullptr, &T_S, 0}}};

  // A bare pointer would become an import slot that values cannot follow.
  void** bare = slot();
  EXPECT_EQ(veskStorePointer(bare, a.at(48)), 0);
  EXPECT_EQ(*bare, nullptr);
  EXPECT_EQ(sy.errorCount, 1);
  EXPECT_TRUE(relocs().empty()) << "no 0x05 relocation for a value";

  // Stored as a value of its type it is copied, string included.
  BYTE* rec = (BYTE*)veskAllocData(8);
  // A local copy of the two words. The second still holds the string's address inside A, so
  // storing the record has to bring that string over.
  DWORD src[2] = {tuple[0], tuple[1]};
  veskStoreFields(rec, &fields.head, src);
  EXPECT_EQ(*(DWORD*)rec, 70000u);
  const char* s = *(const char**)(rec + 4);
  DWORD m, o, off;
  ASSERT_TRUE(veskResolvePointer(s, &m, &o, &off, FALSE));
  EXPECT_EQ(m, 2u);
  EXPECT_STREQ(s, "abc");
  for (const VeskReloc& r : relocs()) EXPECT_EQ(r.flags, 0x21u);
  // Still the one error from the bare pointer, so storing the typed record added none.
  EXPECT_EQ(sy.errorCount, 1);
}

TEST_F(DataTest, StringPool) {
  // Flag 0x04 turns on string pooling. "abc" with its NUL takes 4 bytes, so two requests use 4
  // bytes when pooled and 8 when each gets its own copy.
  struct {
    DWORD veskflags;
    DWORD bytes;
    bool same;
  } cases[] = {{0x04, 4, true}, {0, 8, false}};
  for (auto& t : cases) {
    veskTablesEmpty();
    sm.veskflags = t.veskflags;
    const char* one = veskPoolString("abc");
    const char* two = veskPoolString("abc");
    EXPECT_EQ(sm.dataSize, t.bytes) << t.veskflags;
    EXPECT_EQ(one == two, t.same) << t.veskflags;
    EXPECT_STREQ(two, "abc");
  }
  EXPECT_EQ(veskPoolString(nullptr), nullptr);
  veskTablesEmpty();
  veskPoolString("abcd");
  EXPECT_EQ(sm.dataSize, 8u) << "room for the NUL, rounded to 4";
}

TEST_F(DataTest, BigIntegerRecords) {
  // The limb count comes from the absolute size, so -2 stores two limbs, and 0 still stores one.
  // The record is 12 bytes plus the limbs: 20 for size -2.
  DWORD limbs[2] = {5, 1};
  struct {
    LONG size;
    DWORD count;
  } cases[] = {{0, 1}, {1, 1}, {-2, 2}};
  for (auto& t : cases) {
    veskTablesEmpty();
    DWORD* rec = (DWORD*)veskPoolBig(t.size, limbs);
    EXPECT_EQ(rec[0], t.count) << t.size;
    EXPECT_EQ((LONG)rec[1], t.size);
    EXPECT_EQ(rec[2], W(rec + 3)) << "limbs follow the record";
    EXPECT_EQ(sm.dataSize, 12 + 4 * t.count);
    std::vector<VeskReloc> r = relocs();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].flags, 0x21u);
    // The third word, at byte 8, is the one pointer of the record, and it leads to byte 12 where
    // the limbs begin.
    EXPECT_EQ(r[0].site, 8u);
    EXPECT_EQ(r[0].target, 12u);
    if (t.size) {
      EXPECT_EQ(rec[3], 5u);
    }
  }
  veskTablesEmpty();
  // Big integers are pooled under a flag of their own, 0x02, and both sign and limbs take part in
  // the match.
  sm.veskflags = 0x02;
  EXPECT_EQ(veskPoolBig(-2, limbs), veskPoolBig(-2, limbs)) << "pooled";
  EXPECT_NE(veskPoolBig(2, limbs), veskPoolBig(-2, limbs)) << "the sign counts";
  DWORD before = sm.dataSize;
  DWORD* heap = (DWORD*)veskHeapBig(0, limbs);
  EXPECT_EQ(sm.dataSize, before) << "a compile-time record stays out of the image";
  EXPECT_EQ(heap[0], 1u);
  EXPECT_EQ(heap[1], 0u);
}

TEST_F(DataTest, AddressOperands) {
  BYTE* own = (BYTE*)veskAllocData(16);
  VeskCtData* d = (VeskCtData*)veskAddressOperand(own);
  // The kind is asserted before the fields are read, because the cast above presumes a data node.
  ASSERT_EQ(d->h.kind, VeskCtDataKind);
  EXPECT_EQ(d->h.link, 2u);
  // Own data has no ordinal, so it is marked -1. For the row in A further down, module 1 and
  // ordinal 7 stand instead.
  EXPECT_EQ(d->ordinal, -1);
  VeskCtOffset* o = (VeskCtOffset*)veskAddressOperand(own + 8);
  ASSERT_EQ(o->h.kind, VeskCtOffsetKind);
  EXPECT_EQ(o->displacement, 8);
  d = (VeskCtData*)veskAddressOperand(a.at(8));
  EXPECT_EQ(d->h.link, 1u);
  EXPECT_EQ(d->ordinal, 7);
  EXPECT_EQ(veskAddressOperand(nullptr)->kind, VeskCtStackKind) << "the empty operand";
}

}  // namespace
