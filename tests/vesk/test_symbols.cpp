// Symbols: definition clashes against the run-time library and used modules, lookup across the
// used modules (highest index wins; a query sees ambiguity), hiding, references and warning 555,
// the name index, and the exported queries on symbol lists.
#include <gtest/gtest.h>
#include <orbin.h>
#include <syntax.h>

#include <cstring>
#include <string>
#include <vector>

#include "decl_harness.h"


namespace {

// A used module's symbol list as the reader leaves it: nodes with their names behind a payload of
// one word, newest first.
struct FakeModule {
  ModuleTableEntry e{};
  std::vector<std::vector<BYTE>> nodes;
  // The word is the pointer's own four bytes, so a type's address has to fit in 32 bits. It goes
  // in at offset 30, right behind the node, and the name starts at 34. The buffer is zero-filled,
  // so a field not set here, such as the value, stays 0.
  void add(const char* name, BYTE kind, BYTE flags, const void* word = nullptr) {
    std::vector<BYTE> n(30 + 4 + std::strlen(name) + 1, 0);
    VeskSymbNode* s = (VeskSymbNode*)n.data();
    std::memcpy(n.data() + 30, &word, 4);
    std::strcpy((char*)n.data() + 34, name);
    s->flags = flags;
    s->kind = kind;
    nodes.push_back(std::move(n));
    relink();
  }
  // Walks from the oldest node to the newest and points each at the one added before it: after T,
  // OnlyA and Hidden the list reads Hidden, OnlyA, T. Growing the outer vector moves the inner
  // ones but leaves their buffers where they are, so a node address taken earlier remains valid.
  void relink() {
    VeskSymbNode* next = nullptr;
    for (auto& n : nodes) {
      VeskSymbNode* s = (VeskSymbNode*)n.data();
      s->name = (const char*)n.data() + 34;
      s->next = next;
      next = s;
    }
    e.symbols = next;
  }
};

// A name node as the parser makes it.
struct NameNode {
  // A lookup is given just the address of h, so the text must stay directly behind it. A name can
  // have at most 63 characters.
  SyntNode h{};
  char text[64];
  explicit NameNode(const char* t, LONG line = 0, LONG column = 0) {
    h.kind = SYNT_NAME;
    h.line = line;
    h.column = column;
    std::strcpy(text, t);
  }
  const SyntNode* node() const { return &h; }
};

// The order given to init fixes the indices: a is module 1, b is module 2, the run-time library
// sits at 0 and the module being declared comes last, at 3. T is public in both a and b, which is
// what lets the tests provoke hiding, clashes and ambiguity.
class SymbolsTest : public ::testing::Test {
 protected:
  FakeModule a, b;
  void SetUp() override {
    a.add("T", VeskSymbType, VeskSymbPublic, &T_H);
    a.add("OnlyA", VeskSymbType, VeskSymbPublic, &T_S);
    a.add("Hidden", VeskSymbType, 0, &T_S);
    b.add("T", VeskSymbType, VeskSymbPublic, &T_R);
    vtest::init({&a.e, &b.e});
  }
};

TEST_F(SymbolsTest, DefinitionClashes) {
  struct Case {
    const char* what;
    const char* text;
    int result;
    const char* messages;
  } cases[] = {
      {"a local definition hides a used module's public type", "local T = [0..1]\n", 1, ""},
      {"a public one clashes", "T = [0..1]\n", 0,
       "\nm.zq:1:1: error 8000019D: Identifier \"T\" already defined\n\nFatal error, compilation aborted.\n"},
      {"a used module's non-public name is free", "Hidden = [0..1]\n", 1, ""},
      {"a local routine may hide a plain run-time routine", "local proc RtlSystem(x :< S) iff x = 'a'\n", 1, ""},
      {"a local type named like a basic type", "local L32 = [0..1]\n", 0,
       "\nm.zq:1:7: error 8000019D: Identifier \"L32\" reserved for basic type\n\nFatal error, compilation aborted.\n"},
      {"a local name of the run-time library's other symbols", "local Nil = [0..1]\n", 0,
       "\nm.zq:1:7: error 8000019D: Identifier \"Nil\" reserved for built-in polymorphic routine\n\nFatal error, "
       "compilation aborted.\n"},
      {"twice in the module, even local", "local A = [0..1]\nlocal A = [0..2]\n", 0,
       "\nm.zq:2:7: error 8000019D: Identifier \"A\" already defined\n\nFatal error, compilation aborted.\n"},
  };
  for (const Case& c : cases) {
    // Set up again for each case, so that a name declared by one, such as the local T of the
    // first, cannot clash with the next.
    vtest::init({&a.e, &b.e});
    a.e.referenced = b.e.referenced = 0;
    vtest::Result r = vtest::declare(c.text);
    EXPECT_EQ(r.result, c.result) << c.what;
    EXPECT_EQ(r.messages, c.messages) << c.what;
  }
}

TEST_F(SymbolsTest, ShadowingLocalDefinitionLeavesTheShadowedModuleUnused) {
  a.e.referenced = b.e.referenced = 0;
  vtest::Result r = vtest::declare("local T = [0..1]\n");
  ASSERT_EQ(r.result, 1) << r.messages;
  EXPECT_EQ(a.e.referenced, 0);
  EXPECT_EQ(b.e.referenced, 0);
  // T is the one node of b, so the head of its list is the very symbol that the local T hides.
  EXPECT_EQ(b.e.symbols->flags & VeskSymbReferenced, 0);
  // A real use marks it.
  r = vtest::declare("A = list OnlyA\n");
  ASSERT_EQ(r.result, 1) << r.messages;
  EXPECT_EQ(a.e.referenced, 1);
}

TEST_F(SymbolsTest, LookupAcrossUsedModules) {
  vtest::Result r = vtest::declare("local Own = [0..1]\n");
  ASSERT_EQ(r.result, 1);
  struct Case {
    const char* name;
    // With 0x02 the lookup is a query: T still resolves to b, the highest index, but the second T
    // in a is reported as an error. OnlyA exists once and gives no message.
    DWORD flags;  // routine flags
    const void* owner;  // the list the symbol comes from
    DWORD module;
    const char* messages;
  } cases[] = {
      {"T", 0, &b, 2, ""},  // the highest index wins
      {"OnlyA", 0, &a, 1, ""},
      {"Own", 0, &vtest::gSelf, 3, ""},
      {"I", 0, nullptr, 0, ""},
      {"Hidden", 0, nullptr, 0, ""},  // not public: not found
      {"T", 0x02, &b, 2, "\nm.zq:1:1: error 01CC: multiple definition of the identifier \"T\""},
      {"OnlyA", 0x02, &a, 1, ""},
  };
  for (const Case& c : cases) {
    sm.routineFlags = c.flags;
    sy.errorCount = 0;
    // T and OnlyA are looked up twice, so the marks are cleared first; otherwise the checks below
    // could pass on the mark of an earlier case.
    a.e.referenced = b.e.referenced = 0;
    NameNode n(c.name);
    VeskSymbNode* s = veskLookup(n.node());
    // Reset before the checks, because a failing ASSERT leaves the test at once and would carry
    // the query flag into later tests.
    sm.routineFlags = 0;
    EXPECT_EQ(vtest::takeMessages(), c.messages) << c.name;
    // A null owner stands for two outcomes, told apart by the name: "I" has to be found with
    // module index 0, while Hidden must give no symbol.
    if (c.owner == nullptr && std::strcmp(c.name, "I") != 0) {
      EXPECT_EQ(s, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(s, nullptr) << c.name;
    EXPECT_EQ(s->module, c.module) << c.name;
    EXPECT_NE(s->flags & VeskSymbReferenced, 0) << c.name;
    if (c.owner == &b) {
      EXPECT_EQ(b.e.referenced, 1) << c.name;
    }
    if (c.owner == &a) {
      EXPECT_EQ(a.e.referenced, 1) << c.name;
    }
  }
}

TEST_F(SymbolsTest, UnusedLocalSymbolsAndSelfReference) {
  vtest::Result r = vtest::declare(
      "local Color = Red | Green\n"
      "local Used = [0..1]\n"
      "local proc Self(x :< Used) iff x = 1\n"
      "Pub = [0..2]\n");
  ASSERT_EQ(r.result, 1) << r.messages;
  // The routine refers to itself: that does not count.
  VeskSymbNode* self = vtest::symbol("Self");
  // Stands in for compiling the body of Self: while its own symbol is the current routine, a
  // lookup still returns it but leaves the referenced flag clear. A routine that only calls itself
  // therefore still counts as unused.
  sm.routineSymbol = self;
  NameNode n("Self");
  EXPECT_EQ(veskLookup(n.node()), self);
  sm.routineSymbol = nullptr;
  EXPECT_EQ(self->flags & VeskSymbReferenced, 0);
  sy.warningCount = 0;
  VeskSymbCheckUsedSymbols(vtest::gSelf.symbols);
  // Newest first; the enumeration's names never warn.
  EXPECT_EQ(vtest::takeMessages(),
            "\nm.zq:3:12: warning 022B: unused local symbol \"Self\""
            "\nm.zq:1:7: warning 022B: unused local symbol \"Color\"");
  EXPECT_EQ(sy.warningCount, 2);
}

TEST_F(SymbolsTest, ExportedQueries) {
  vtest::Result r = vtest::declare(
      "Tx = x : I, y : S\nC :< Tx = 1, 'a'\nlocal proc Pr(x :< I) iff x = 1\npred Q(x :: I) iff x = 1\n");
  ASSERT_EQ(r.result, 1) << r.messages;
  VeskSymbNode* list = vtest::gSelf.symbols;
  int isPublic = -1;
  EXPECT_EQ(VeskSymbGetLength(list, "Tx", &isPublic), vtest::symbol("Tx")->length);
  EXPECT_EQ(isPublic, 1);
  EXPECT_NE(VeskSymbGetLength(list, "C", nullptr), 0u);
  // Returns 1 when the name is a routine, and the new length is then what the length query
  // reports. For the type Tx below it returns 0.
  EXPECT_EQ(VeskSymbSetPredLength(list, "Pr", 77), 1);
  EXPECT_EQ(VeskSymbGetLength(list, "Pr", &isPublic), 77u);
  EXPECT_EQ(isPublic, 0);
  EXPECT_EQ(VeskSymbSetPredLength(list, "Tx", 5), 0);  // not a routine
  EXPECT_EQ(VeskSymbGetLength(list, "Nope", nullptr), 0u);

  int value = -1;
  EXPECT_EQ(VeskSymbGetHiddenSymbolConst(ZqRTLSymbols.first, "___QVCONSTR", &value), 1);
  EXPECT_EQ(value, 20);
  // A failed query also writes its result: value goes from 20 to 0 instead of keeping what the
  // last call left.
  EXPECT_EQ(VeskSymbGetHiddenSymbolConst(list, "___QVCONSTR", &value), 0);
  EXPECT_EQ(value, 0);
  // With a null list the constant goes into the module being compiled, as the query on gSelf's
  // symbols shows. The variable list still holds the old head, so the list has to be fetched again
  // from gSelf.
  EXPECT_EQ(VeskSymbAddHiddenSymbolConst(nullptr, "___QVCONSTR", 20), 1);
  EXPECT_EQ(VeskSymbAddHiddenSymbolConst(nullptr, "___BIGWSUPPORT", 0), 1);
  EXPECT_EQ(VeskSymbGetHiddenSymbolConst(vtest::gSelf.symbols, "___QVCONSTR", &value), 1);
  EXPECT_EQ(value, 20);
  // New symbols go in front, so the head is the constant added last.
  VeskSymbNode* hidden = vtest::gSelf.symbols;
  EXPECT_STREQ(hidden->name, "___BIGWSUPPORT");
  EXPECT_EQ(hidden->flags & VeskSymbPublic, 0);
  EXPECT_EQ(hidden->kind, VeskSymbIntConst);

  // Reversing gives source order.
  std::vector<std::string> names;
  VeskSymbNode* reversed = VeskSymbReverseSymbols(vtest::gSelf.symbols);
  for (VeskSymbNode* s = reversed; s; s = s->next) names.push_back(s->name);
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(names[0], "Tx");
  EXPECT_EQ(names[1], "C");
  EXPECT_EQ(names.back(), "___BIGWSUPPORT");
  // Reverses a second time, from the new head, so that gSelf is back in newest-first order.
  vtest::gSelf.symbols = VeskSymbReverseSymbols(reversed);
}

TEST_F(SymbolsTest, LocateSymbol) {
  vtest::Result r = vtest::declare("local Own = [0..1]\n");
  ASSERT_EQ(r.result, 1);
  // Slot 0 is the run-time library's entry, taken from the table that init filled. The last
  // argument of the calls below is the index where the search starts, going down to 0: from 2, T
  // is found in b, and from 3, L32 is still found in the run-time library.
  ModuleTableEntry* modules[] = {(ModuleTableEntry*)sm.usedModules[0], &a.e, &b.e, &vtest::gSelf};
  EXPECT_EQ(VeskSymbLocateSymbol("T", modules, 2), b.e.symbols);
  EXPECT_EQ(VeskSymbLocateSymbol("T", modules, 1)->value, a.e.symbols->next->next->value);
  EXPECT_NE(VeskSymbLocateSymbol("Hidden", modules, 1), nullptr);  // all symbols of module 1 itself
  EXPECT_EQ(VeskSymbLocateSymbol("Hidden", modules, 2), nullptr);  // public ones below
  EXPECT_NE(VeskSymbLocateSymbol("Own", modules, 3), nullptr);
  EXPECT_NE(VeskSymbLocateSymbol("L32", modules, 3), nullptr);
  EXPECT_EQ(VeskSymbLocateSymbol("Nope", modules, 3), nullptr);
  // A module array that cannot be read gives 0.
  ModuleTableEntry* broken[] = {(ModuleTableEntry*)16};
  // Address 16 lies in the low range that Windows keeps unmapped to catch null pointers, so
  // reading the entry faults and the function has to turn that into a null result.
  EXPECT_EQ(VeskSymbLocateSymbol("T", broken, 0), nullptr);
}

TEST_F(SymbolsTest, IndexFollowsListsThatGrowOrChange) {
  FakeModule big;
  for (int i = 0; i < 5000; i++) big.add(("N" + std::to_string(i)).c_str(), VeskSymbType, VeskSymbPublic, &T_H);
  vtest::init({&big.e});
  ASSERT_EQ(vtest::declare("local Mine = [0..1]\n").result, 1);
  // Steps of 499 probe 11 names from N0 to N4990, so both the oldest node and ones close to the
  // head are covered.
  for (int i = 0; i < 5000; i += 499) {
    std::string name = "N" + std::to_string(i);
    NameNode n(name.c_str());
    VeskSymbNode* s = veskLookup(n.node());
    ASSERT_NE(s, nullptr) << name;
    EXPECT_STREQ(s->name, name.c_str());
  }
  // A node pushed in front extends the index; a replaced list rebuilds it.
  big.add("Later", VeskSymbType, VeskSymbPublic, &T_S);
  NameNode later("Later");
  EXPECT_NE(veskLookup(later.node()), nullptr);
  FakeModule other;
  other.add("Else", VeskSymbType, VeskSymbPublic, &T_S);
  // The entry now borrows the nodes of other, which has to outlive the lookups. The stamp changes
  // together with the list. Afterwards N0 must be gone, which shows that no entry of the old index
  // survives.
  big.e.symbols = other.e.symbols;
  big.e.stampLow++;
  NameNode n0("N0"), other0("Else");
  EXPECT_EQ(veskLookup(n0.node()), nullptr);
  EXPECT_NE(veskLookup(other0.node()), nullptr);
}

}  // namespace
