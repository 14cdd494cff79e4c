// Collectors: the scopes and calls of all, one, min and max, their destinations, and their
// diagnostics as Build-pane lines.
#include <gtest/gtest.h>

#include "compound_test.h"

namespace {

const char kPreds[] =
    "pred Gen(x:>I) iff x = 1 | x = 2\n"
    "pred Dom(x::I) iff x = 1\n"
    "Pair = (a : I, b : I)\n"
    "pred Two(p:>Pair) iff p = 1, 2\n";

std::string outlineOf(const vant::Unit& u, const char* name) {
  const vant::Routine* r = u.find(name);
  return r ? vant::outline(r->statements) : "(no routine)";
}

// The collector's slot and continuation label live in a scope of their own around the body's
// scope, so the statements after a collector stay in the routine's scope (depth 0); the body's
// end-of-scope work runs before the solution is stored.
TEST(Collectors, ScopesCallsAndTheCopyOfTheFoundRecord) {
  struct Case {
    const char* body;
    const char* outline;
  } cases[] = {
      // all: allsols as a test on K (3), the body, ForceParams, dball, back into the body.
      {"proc Tst(l:>list I, y:>I) iff all x in l Gen(x) end & y = 1",
       "{0: L1 L2 {1: {2: ?(c25)>3 m1:1 c36 c110 J-1} L3} set} ret"},
      // min over a logical variable: it is labelled at the end of the body, then stored; after the
      // collection the record must exist (else the proc fails, label 0) and is copied out.
      {"proc Tst(y:>I) iff min x Dom(x) end & y = x",
       "{0: set L1 L2 {1: {2: ?(c25)>3 set m1:2 c275 c36 c277 c103 J-1} L3} ?(cmp<>)>0 set set} ret"},
      {"proc Tst(y:>I) iff max x Gen(x) end & y = x",
       "{0: set L1 L2 {1: {2: ?(c25)>3 m1:1 c36 c102 J-1} L3} ?(cmp<>)>0 set set} ret"},
      {"proc Tst(y:>I) iff one p Two(p) end & y = p.a",
       "{0: set L1 L2 {1: {2: ?(c25)>3 m1:3 c36 c34 J-1} L3} ?(cmp<>)>0 set set} ret"},
      // Two collectors in a row, the second inside an if arm.
      {"proc Tst(c:<I, l:>list I, y:>I) iff all x in l Gen(x) end & if c = 1 then one z Gen(z) end & y = z else y = 0 end",
       "{0: L1 L2 {1: {2: ?(c25)>3 m1:1 c36 c110 J-1} L3} {1: ?(cmp=)>5 {2: {3: ?(c25)>6 m1:1 c36 c34 J-1} L6} ?(cmp<>)>0 set set J4 L5 set L4}} ret"},
  };
  vant::Compile compile;
  for (const Case& c : cases) {
    vant::Unit u = compile.module(std::string(kPreds) + c.body);
    EXPECT_EQ(u.messages, "") << c.body;
    EXPECT_EQ(outlineOf(u, "Tst"), c.outline) << c.body;
  }
}

// The five operands of Zqpred_allsols and the storing call's operands and byte count.
TEST(Collectors, OperandsOfTheCollectionAndTheStore) {
  vant::Compile compile;
  vant::Unit u = compile.module(std::string(kPreds) +
                                "proc MinL(y:>I) iff min x Dom(x) end & y = x\n"
                                "proc MaxG(y:>I) iff max x Gen(x) end & y = x\n"
                                "proc AllP(l:>list Pair) iff all p in l Two(p) end\n"
                                "proc AllXY(l:>list Pair) iff all u, v in l Gen(u) & Gen(v) end\n");
  ASSERT_EQ(u.messages, "");
  struct Case {
    const char* name;
    int objective;  // VeskCtSlotKind when the objective is a variable, else the constant
    LONG direction;
    bool listDestination;  // the destination is the output parameter (else a slot of its own)
    int storeArgs;
    LONG storeBytes;
  } cases[] = {
      {"MinL", -1, 0, false, 3, 4},
      {"MaxG", 0, 1, false, 3, 4},
      {"AllP", 0, 0, true, 4, 8},  // the tuple's two fields are stored
      {"AllXY", 0, 0, true, 4, 8},
  };
  for (const Case& c : cases) {
    const vant::Routine* r = u.find(c.name);
    ASSERT_TRUE(r) << c.name;
    std::vector<const VeskCtCall*> calls;
    vant::collectCalls(r->statements, calls);
    const VeskCtCall* open = nullptr;
    const VeskCtCall* store = nullptr;
    for (const VeskCtCall* k : calls) {
      if (k->module != 0) continue;
      if (k->ordinal == RtlOrd_Zqpred_allsols) open = k;
      if (k->ordinal == RtlOrd_dball || k->ordinal == RtlOrd_dbmin || k->ordinal == RtlOrd_dbmax) store = k;
    }
    ASSERT_TRUE(open && store) << c.name;
    ASSERT_EQ(open->h.attr, 5) << c.name;
    EXPECT_TRUE(open->args[0]->kind == VeskCtDataKind || open->args[0]->kind == VeskCtOffsetKind) << c.name;  // its type
    EXPECT_EQ(open->args[1]->kind, VeskCtSlotKind) << c.name;  // the handle's slot
    if (c.objective < 0) {
      EXPECT_EQ(open->args[2]->kind, VeskCtSlotKind) << c.name;
    } else {
      EXPECT_EQ(open->args[2]->kind, VeskCtIntConst) << c.name;
    }
    EXPECT_EQ(open->args[3]->kind, c.listDestination ? VeskCtDerefKind : VeskCtSlotKind) << c.name;
    ASSERT_EQ(open->args[4]->kind, VeskCtIntConst) << c.name;
    EXPECT_EQ((LONG)open->args[4]->link, c.direction) << c.name;
    // The store: the handle's value, the record behind an empty operand, popped by the caller.
    ASSERT_EQ(store->h.attr, c.storeArgs) << c.name;
    EXPECT_EQ(store->args[0]->kind, VeskCtIntLoad) << c.name;
    EXPECT_EQ(store->args[1]->kind, VeskCtStackKind) << c.name;
    EXPECT_EQ(store->adjust, c.storeBytes) << c.name;
    const VeskCtSlot* handle = (const VeskCtSlot*)open->args[1];
    EXPECT_EQ(((const VeskCtree*)(ULONG_PTR)store->args[0]->link)->link, handle->h.link) << c.name;
  }
}

// An undeclared destination of all is declared as a list of the collected variables.
TEST(Collectors, AnUndeclaredDestinationIsDeclaredWithTheBuiltListType) {
  vant::Compile compile;
  vant::Unit u = compile.module(std::string(kPreds) + "proc Tst(y:>I) iff all u, v in l Gen(u) & Gen(v) end & y = 1\n");
  ASSERT_EQ(u.messages, "");
  const vant::Routine* r = u.find("Tst");
  ASSERT_TRUE(r);
  const VeskParamInfo* l = nullptr;
  for (const VeskParamInfo* p = r->params; p; p = p->next)
    if (std::string(p->name) == "l") l = p;
  ASSERT_TRUE(l);
  const RtlTypeDesc* t = (const RtlTypeDesc*)l->type;
  ASSERT_EQ(t->kind, RtlKindList);
  const RtlFieldListHead* f = rtlTypeFields(t);
  ASSERT_EQ(f->count, 2);
  EXPECT_STREQ(rtlFieldAt(f, 0)->name, "u");
  EXPECT_STREQ(rtlFieldAt(f, 1)->name, "v");
}

TEST(Collectors, DiagnosticsAsBuildPaneLines) {
  struct Snippet {
    const char* text;
    const char* expected;
  } snippets[] = {
      {"pred Tst(y:>I) iff y = 1 & one x x = 1 end",
       "\nm.zq:1:28: error 01BA: \"min\", \"max\", \"all\", \"one\" constructs cannot be used in \"pred\""},
      {"proc Tst(l:>list I, y:>I) iff all x in l x = 1 & y = 2 end",
       "\nm.zq:1:50: error 01A8: assignment outside of \"all\" statement"},
      {"proc Tst(l:>list I) iff all x, y in l x = 1 & y = 2 end",
       "\nm.zq:1:25: error 019C: list of results/results type mismatch (collecting too many variables)"},
      {"Triple = (a : I, b : I, c : I)\nproc Tst(l:>list Triple) iff all x, y in l x = 1 & y = 2 end",
       "\nm.zq:2:30: error 0199: list of results/results type mismatch (collecting too few variables)"},
      {"Pair = (a : I, b : I)\nproc Tst(l:>list Pair) iff all x in l x = 1 end",
       "\nm.zq:2:39: error 019C: incompatible type"},
      {"proc Tst(l:<list I, y:>I) iff all x in l x = 1 end & y = 1",
       "\nm.zq:1:40: error 01B7: multiple definition of the variable \"l\""},
      {"proc Tst(l:>I) iff all x in l x = 1 end",
       "\nm.zq:1:29: error 019C: incompatible type, expected \"list\", \"rel\" or file ID"},
      {"Pairs = rel (a : I, b : I)\nproc Tst(l:>Pairs) iff all x, y in l x = 1 & y = 2 end",
       "\nm.zq:2:36: error 01A5: feature not implemented: redirection of results of type \"rel\""},
      // The collected variables and the body's own may be assigned; a value of the routine read.
      {"proc Tst(a:<I, l:>list I) iff all x in l z = a & x = z + 1 end", ""},
  };
  vant::Compile compile;
  for (const Snippet& s : snippets) {
    vant::Unit u = compile.module(s.text);
    EXPECT_EQ(u.messages, s.expected) << s.text;
  }
}

}  // namespace
