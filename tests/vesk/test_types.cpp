// Type descriptors of user types, read back through the run-time library's own readers
// (rtl_types.h) from a copy of the data image relocated as the loader would; forward and
// recursive references; the compatibility verdict.
#include <gtest/gtest.h>
#include <orbin.h>
#include <rtl_values.h>
#include <syntax.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "decl_harness.h"


namespace {

const char kTypes[] =
    "Color = Red | Green | Blue\n"
    "Shape = Circle(r : R) | Square(s : R) | None\n"
    "Pt = x : I, y : R\n"
    "Small = [0..9]\n"
    "Warm = Color[Red..Green]\n"
    "Swapped = [5..1]\n"
    "Big = L[-5..100000000000000000000]\n"
    "W32 = L32[1..7]\n"
    "Arr = Small -> I\n"
    "Inj = [0..2] ->> S\n"
    "Open = [0..] -> Pt\n"
    "Pts = list Pt\n"
    "Rel = rel (a : I, b : S)\n"
    "Rec = a : I, b : (c : I, d : S), e : R\n"
    "Db = file Rec[b.d, a, _]\n"
    "Plain = file S\n"
    "Tree = Leaf | Node(l : Tree, v : I, r : Tree)\n"
    "Ring = list (v : I, n : Chain)\n"
    "Chain = (c : I, r : Ring)\n"
    "Tup = (I, S)\n";

class TypesTest : public ::testing::Test {
 protected:
  // Filled by compile(). The pointers desc() returns lead into this copy, so they are good only
  // while the fixture lives.
  vtest::Image img;
  void SetUp() override { vtest::init(); }
  // The relocated copy of a type symbol's descriptor.
  const void* desc(const char* name) {
    // Payload word 0 of a type symbol is the address of its descriptor as compiled, and img.at
    // turns it into the matching place in the relocated copy. compile() must therefore have run
    // first. The check is an EXPECT because gtest's ASSERT macros cannot be used in a function
    // that returns a value.
    VeskSymbNode* s = vtest::symbol(name);
    EXPECT_NE(s, nullptr) << name;
    return s ? img.at(vtest::payloadWord(s, 0)) : nullptr;
  }
  void compile() {
    vtest::Result r = vtest::declare(kTypes);
    // The result is 1 even though an error is reported: a reversed range is repaired and does not
    // fail the declarations.
    ASSERT_EQ(r.result, 1) << r.messages;
    // [5..1] is reported and swapped.
    EXPECT_EQ(r.messages, "\nm.zq:6:11: error 0192: Invalid range (low > high)");
    // Copies the image only now, when all declarations have written their data and forward
    // references have been patched.
    vtest::relocate(img);
  }
};

// Renders a field list as "size: name@offset/kKind", so one string comparison covers the whole
// layout. For Pt it gives "12: x@0/k0 y@4/k4", and a nameless field prints as "-". It needs
// relocated data, since rtlFieldType follows import slots.
std::string fieldText(const RtlFieldListHead* list) {
  std::string s = std::to_string(list->size) + ":";
  for (int i = 0; i < list->count; i++) {
    const RtlField* f = rtlFieldAt(list, i);
    s += std::string(" ") + (f->name ? f->name : "-") + "@" + std::to_string(rtlFieldOffset(list, i)) + "/k" +
         std::to_string(rtlTypeKindOf(rtlFieldType(f)));
  }
  return s;
}

TEST_F(TypesTest, EveryPointerOfTheImageIsRelocated) {
  compile();
  // Comparing with an empty string rather than testing a flag makes a failure print whatever text
  // was returned.
  EXPECT_EQ(vtest::unrelocatedWords(), "");
}

TEST_F(TypesTest, RangesAndEnumerations) {
  compile();
  // Warm is the subtle row: its bounds shrink to 0..1, yet it keeps all three names of Color, so
  // the length of the name table cannot be derived from high. Swapped shows the repaired bounds 1
  // and 5.
  struct Case {
    const char* name;
    unsigned kind, flags;
    int low, high;
    std::vector<std::string> names;
  } cases[] = {
      {"Color", RtlKindI, 0, 0, 2, {"Red", "Green", "Blue"}},
      {"Small", RtlKindI, 0, 0, 9, {}},
      {"Warm", RtlKindI, 0, 0, 1, {"Red", "Green", "Blue"}},
      {"Swapped", RtlKindI, 0, 1, 5, {}},
      {"W32", RtlKindL32, RtlTypeNoWake, 1, 7, {}},
  };
  for (const Case& c : cases) {
    const RtlTypeDescI* d = (const RtlTypeDescI*)desc(c.name);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(rtlTypeKindOf(d), c.kind) << c.name;
    EXPECT_EQ(rtlTypeFlagsOf(d), c.flags) << c.name;
    EXPECT_EQ(d->low, c.low) << c.name;
    EXPECT_EQ(d->high, c.high) << c.name;
    if (c.kind != RtlKindI) continue;
    if (c.names.empty()) {
      EXPECT_EQ(d->names, nullptr) << c.name;
    } else {
      ASSERT_NE(d->names, nullptr) << c.name;
      for (size_t i = 0; i < c.names.size(); i++) EXPECT_STREQ(d->names[i], c.names[i].c_str()) << c.name;
    }
  }
  // The enumeration's names are I constants of its type.
  const char* names[] = {"Red", "Green", "Blue"};
  // Each name's value is its position in the declaration: Red 0, Green 1, Blue 2.
  for (DWORD i = 0; i < 3; i++) {
    VeskSymbNode* s = vtest::symbol(names[i]);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, VeskSymbIntConst);
    EXPECT_EQ(s->value, i);
    // Both sides are raw payload words, so equality means the constant points at Color's own
    // descriptor and not at a copy. No relocation is needed for that.
    EXPECT_EQ(vtest::payloadWord(s, 0), vtest::payloadWord(vtest::symbol("Color"), 0));
  }
}

TEST_F(TypesTest, BigIntegerBounds) {
  compile();
  const RtlTypeDescL* d = (const RtlTypeDescL*)desc("Big");
  EXPECT_EQ(rtlTypeKindOf(d), (unsigned)RtlKindL);
  const RtlBig* low = (const RtlBig*)d->low;
  const RtlBig* high = (const RtlBig*)d->high;
  ASSERT_NE(low, nullptr);
  ASSERT_NE(high, nullptr);
  // The sign is carried by size: -1 means one limb and a negative value, while the limb holds the
  // magnitude 5.
  EXPECT_EQ(low->size, -1);
  EXPECT_EQ(low->limbs[0], 5u);
  // 10^20 = 0x5_6BC75E2D_63100000
  ASSERT_EQ(high->size, 3);
  // Only a lower limit is checked, because the allocation may be larger than the three limbs in
  // use.
  EXPECT_GE(high->alloc, 3);
  // Limbs run from least to most significant, so the value is 5 * 2^64 + 0x6BC75E2D * 2^32 +
  // 0x63100000.
  EXPECT_EQ(high->limbs[0], 0x63100000u);
  EXPECT_EQ(high->limbs[1], 0x6BC75E2Du);
  EXPECT_EQ(high->limbs[2], 5u);
}

TEST_F(TypesTest, ArraysUnionsAndFieldLists) {
  compile();
  const RtlTypeDescArray* arr = (const RtlTypeDescArray*)desc("Arr");
  EXPECT_EQ(rtlTypeKindOf(arr), (unsigned)RtlKindArray);
  // The length is high - low + 1, here 9 - 0 + 1 = 10.
  EXPECT_EQ(arr->length, 10);
  // The index type is the named type's descriptor itself, compared by address within the copy.
  EXPECT_EQ(rtlArrayIndexType(arr), desc("Small"));
  EXPECT_EQ(rtlArrayElemType(arr), (const void*)&T_H);  // through the import slot
  EXPECT_EQ(rtlTypeFlagsOf(arr), (unsigned)RtlTypeIndirectElem);

  const RtlTypeDescArray* inj = (const RtlTypeDescArray*)desc("Inj");
  EXPECT_EQ(rtlTypeKindOf(inj), (unsigned)RtlKindInjArray);
  EXPECT_EQ(inj->length, 3);
  EXPECT_EQ(rtlArrayElemType(inj), (const void*)&T_S);
  EXPECT_EQ(rtlTypeFlagsOf(inj), 0x85u);  // indirect element, S's 0x84

  const RtlTypeDescArray* open = (const RtlTypeDescArray*)desc("Open");
  // An index range with no upper bound has no length to compute, and -1 marks that.
  EXPECT_EQ(open->length, -1);
  EXPECT_EQ(rtlArrayElemType(open), desc("Pt"));
  // Pt lies in the same image, so the indirect-element bit is clear here, unlike in Arr and Inj.
  EXPECT_EQ(rtlTypeFlagsOf(open), 0x84u);

  // Offsets are packed: in Pt the eight-byte R starts at 4 and the size is 4 + 8 = 12. A list,
  // relation or file of a tuple type carries the tuple's own fields, as Pts does, while a file of
  // S gets one nameless field. The nested tuple b of Rec takes a single four-byte slot.
  struct Case {
    const char* name;
    unsigned kind, flags;
    std::string fields;
  } cases[] = {
      {"Pt", RtlKindTuple, 0x80, "12: x@0/k0 y@4/k4"},
      {"Pts", RtlKindList, 0x84, "12: x@0/k0 y@4/k4"},
      {"Rel", RtlKindRelation, 0xC4, "8: a@0/k0 b@4/k5"},
      {"Rec", RtlKindTuple, 0x84, "16: a@0/k0 b@4/k9 e@8/k4"},
      {"Tup", RtlKindTuple, 0x84, "8: -@0/k0 -@4/k5"},
      {"Plain", RtlKindFile, 0xE0, "4: -@0/k5"},
      {"Db", RtlKindFile, 0xE0, "16: a@0/k0 b@4/k9 e@8/k4"},
  };
  for (const Case& c : cases) {
    const void* d = desc(c.name);
    EXPECT_EQ(rtlTypeKindOf(d), c.kind) << c.name;
    EXPECT_EQ(rtlTypeFlagsOf(d), c.flags) << c.name;
    EXPECT_EQ(fieldText(rtlTypeFields(d)), c.fields) << c.name;
  }
  // Keys: positions count nested fields (a 0, b 1, b.c 2, b.d 3, e 4), sorted ascending.
  const void* db = desc("Db");
  // The second word of a file descriptor is its key count. The source order [b.d, a, _] would be
  // 3, 0, -1; the underscore is stored as -1 and so sorts first.
  ASSERT_EQ(((const int*)db)[1], 3);
  EXPECT_EQ(rtlFileKeys(db)[0], -1);
  EXPECT_EQ(rtlFileKeys(db)[1], 0);
  EXPECT_EQ(rtlFileKeys(db)[2], 3);
  // A file declared without a key list has a count of zero.
  EXPECT_EQ(((const int*)desc("Plain"))[1], 0);

  const void* shape = desc("Shape");
  EXPECT_EQ(rtlTypeKindOf(shape), (unsigned)RtlKindUnion);
  ASSERT_EQ(rtlUnionCount(shape), 3);
  const char* altNames[] = {"Circle", "Square", "None"};
  for (int a = 0; a < 3; a++) EXPECT_STREQ(rtlUnionAlternativeAt(shape, a)->name, altNames[a]);
  // Payload offsets start at 0 and the size is just the R's eight bytes, so the alternative's tag
  // is not part of the payload list.
  EXPECT_EQ(fieldText(rtlUnionAlternativeAt(shape, 0)->payload), "8: r@0/k4");
  EXPECT_EQ(fieldText(rtlUnionAlternativeAt(shape, 1)->payload), "8: s@0/k4");
  // An alternative without fields has a null payload, not an empty list, so readers must test it
  // before use.
  EXPECT_EQ(rtlUnionAlternativeAt(shape, 2)->payload, nullptr);
  // Each alternative's name also becomes a symbol, whose value is the alternative's index: Square
  // is the second, so 1.
  VeskSymbNode* tag = vtest::symbol("Square");
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->kind, VeskSymbTag);
  EXPECT_EQ(tag->value, 1u);
}

TEST_F(TypesTest, RecursiveTypesArePatchedAndMarked) {
  compile();
  const void* tree = desc("Tree");
  EXPECT_NE(rtlTypeFlagsOf(tree) & RtlTypeRecursive, 0u);
  // Alternative 1 is Node; its fields 0 and 2 are l and r, which must lead back to the very
  // descriptor that contains them.
  const RtlFieldListHead* node = rtlUnionAlternativeAt(tree, 1)->payload;
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(rtlFieldType(rtlFieldAt(node, 0)), tree);
  EXPECT_EQ(rtlFieldType(rtlFieldAt(node, 2)), tree);
  // Ring names Chain before Chain is built: Chain is the recursive one, and Ring's field is
  // patched with it.
  const void* ring = desc("Ring");
  const void* chain = desc("Chain");
  EXPECT_NE(rtlTypeFlagsOf(chain) & RtlTypeRecursive, 0u);
  EXPECT_EQ(rtlFieldType(rtlFieldAt(rtlTypeFields(ring), 1)), chain);
  // By the time Chain is built Ring exists, so this direction closes the cycle by address as well.
  EXPECT_EQ(rtlFieldType(rtlFieldAt(rtlTypeFields(chain), 1)), ring);
}

TEST_F(TypesTest, TypeLengthIsTheDataItsDefinitionWrote) {
  vtest::Result r = vtest::declare("A = [0..9]\nB = x : I, y : R\n");
  ASSERT_EQ(r.result, 1) << r.messages;
  // A range descriptor is a 4-byte head, two bounds and a names pointer: 4 + 4 + 4 + 4 = 16. B is
  // declared after it to show that a length covers one type's data only.
  EXPECT_EQ(vtest::symbol("A")->length, 16u);
  // 4 head + 8 list head + 2 * 12 fields, and the pooled names "x" and "y" (4 bytes each).
  EXPECT_EQ(vtest::symbol("B")->length, 44u);
}

TEST_F(TypesTest, CompatibilityVerdicts) {
  vtest::Result r = vtest::declare(
      "Small = [0..9]\nTen = [0..10]\nColor = Red | Green\nW = L32[1..7]\nLb = L[0..10]\n"
      "A3 = [0..2] -> I\nA4 = [0..3] -> I\nAo = [0..] -> I\nJ3 = [0..2] ->> I\nAs = [0..2] -> Small\n"
      "Pq = x : I, y : S\nQq = a : Small, b : S\nF = file Pq\n");
  ASSERT_EQ(r.result, 1) << r.messages;
  // Returns the descriptor where the compiler left it, without relocation, because veskTypeCompat
  // is the compiler's own routine and works on that form.
  auto t = [](const char* n) { return (const RtlTypeDesc*)vtest::payloadWord(vtest::symbol(n), 0); };
  const RtlTypeDesc* I = &T_H.head;
  const RtlTypeDesc* L32 = &T_L32.head;
  const RtlTypeDesc* L = &T_L.head;
  const RtlTypeDesc* R = &T_R;
  const RtlTypeDesc* S = &T_S;
  const RtlTypeDesc* U = &T_U.head;
  struct Case {
    const char* what;
    const RtlTypeDesc* target;
    const RtlTypeDesc* source;
    DWORD verdict;
  } cases[] = {
      {"same", t("Small"), t("Small"), 0},
      {"to U", U, I, 18},
      {"from U", I, U, 17},
      {"I inside", t("Ten"), t("Small"), 0},
      {"I outside", t("Small"), t("Ten"), 4},
      {"I from full I", t("Small"), I, 4},
      {"enumeration", I, t("Color"), 0x100},
      {"I from L32", I, L32, 0x21},
      {"I from R", I, R, 0x21},
      {"I from S", I, S, 0x80},
      {"L32 from I", L32, I, 0x22},
      {"L32 range", t("W"), L32, 4},
      {"L32 from R", L32, R, 0x21},
      {"L from I", L, I, 0x22},
      {"L bounded from L", t("Lb"), L, 4},
      {"L from bounded L", L, t("Lb"), 0},
      {"L from R", L, R, 0x21},
      {"R from L", R, L, 0x22},
      {"S from S", S, S, 0},
      {"S from I", S, I, 0x80},
      {"array same length", t("A3"), t("J3"), 0},
      {"injective from plain", t("J3"), t("A3"), 0x40},
      {"open target", t("Ao"), t("A3"), 0},
      {"open source", t("A3"), t("Ao"), 8},
      {"other lengths", t("A3"), t("A4"), 0x80},
      {"element range drops", t("As"), t("A3"), 0},
      {"tuples field by field", t("Pq"), t("Qq"), 0},
      {"tuples the other way", t("Qq"), t("Pq"), 0x80},
      {"file from file", t("F"), t("F"), 0},
      {"file from ascii", t("F"), &T_FILEASCII.head, 0x80},
  };
  for (const Case& c : cases) EXPECT_EQ(veskTypeCompat(c.target, c.source), c.verdict) << c.what;
}

TEST_F(TypesTest, ResultTypesOfCollectedVariables) {
  vtest::Result r = vtest::declare("Pt = x : I, y : R\n");
  ASSERT_EQ(r.result, 1) << r.messages;
  const RtlTypeDesc* pt = (const RtlTypeDesc*)vtest::payloadWord(vtest::symbol("Pt"), 0);
  const char* one[] = {"p"};
  const RtlTypeDesc* oneType[] = {pt};
  // A single variable in a tuple result yields the variable's own type, the same pointer, with no
  // new descriptor around it.
  EXPECT_EQ(veskResultType(RtlKindTuple, 1, one, oneType, nullptr), pt);
  RtlTypeDesc* list = veskResultType(RtlKindList, 1, one, oneType, nullptr);
  EXPECT_EQ(list->kind, RtlKindList);
  // Before relocation an indirect field still holds the descriptor itself (veskFieldType).
  const RtlFieldListHead* lf = rtlTypeFields(list);
  // The list takes over Pt's fields x and y; a wrapped variable would have given one field named
  // p.
  ASSERT_EQ(lf->count, 2);
  EXPECT_EQ(lf->size, 12u);
  EXPECT_STREQ(rtlFieldAt(lf, 1)->name, "y");
  EXPECT_EQ(veskFieldType(rtlFieldAt(lf, 1)), &T_R);
  const char* two[] = {"a", "s"};
  // The null stands for a variable whose type could not be determined.
  const RtlTypeDesc* twoTypes[] = {&T_H.head, nullptr};
  // Counters are reset and old messages drained, so the comparison below sees only what
  // veskResultType reports.
  sy.errorCount = 0;
  sy.errorLimit = 100;
  vtest::takeMessages();
  RtlTypeDesc* rel = veskResultType(RtlKindRelation, 2, two, twoTypes, nullptr);
  EXPECT_EQ(vtest::takeMessages(), "\nm.zq: error 01A0: failed to determine type of \"s\"");
  EXPECT_EQ(rel->kind, RtlKindRelation);
  EXPECT_EQ(rel->flags, 0xC4);
  const RtlFieldListHead* f = rtlTypeFields(rel);
  EXPECT_EQ(f->count, 2);
  EXPECT_STREQ(rtlFieldAt(f, 1)->name, "s");
  // The untyped variable falls back to I, so a complete descriptor is returned despite the error.
  EXPECT_EQ(veskFieldType(rtlFieldAt(f, 1)), &T_H.head);
}

}  // namespace
