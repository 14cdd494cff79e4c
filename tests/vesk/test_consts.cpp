// Typed constants: the symbols they define and the values written into the data image in the
// run-time library's value layout (read from a relocated copy), folding of constant terms.
#include <gtest/gtest.h>
#include <orbin.h>
#include <rtl_values.h>
#include <syntax.h>

#include <cstring>
#include <string>
#include <vector>

#include "decl_harness.h"


namespace {

const char kConsts[] =
    "Color = Red | Green | Blue\n"
    "Shape = Circle(r : R) | Square(s : R) | None\n"
    "Pt = x : I, y : I\n"
    "Pr = x : I, y : R\n"
    "Pts = list Pr\n"
    "A3 = [0..2] -> I\n"
    "Ws = [0..1] -> S\n"
    "K :< I = 3 * 4 - (10 mod 3)\n"
    "Kneg :< I = (0 - 7) mod 3\n"
    "K2 :< I = K + 1\n"
    "Kc :< Color = Green\n"
    "K32 :< L32 = 7 mod 3\n"
    "KR :< R = 1.5 * 2 + K\n"
    "KS :< S = 'hello'\n"
    "KL :< L = 100000000000000000000 * 3 - 1\n"
    "T1 :< Pt = 1, 2\n"
    "T2 :< Pt = T1\n"
    "A1 :< A3 = [4, 5, K]\n"
    "Aw :< Ws = ['a', KS]\n"
    "L1 :< list I = 1, 2, Nil\n"
    "L2 :< Pts = (1, 1.5), (2, 2.5), Nil\n"
    "L3 :< list I = 0, L1\n"
    "U1 :< U = R(1.5)\n"
    "U2 :< U = S('u')\n"
    "S1 :< Shape = Circle(2.0)\n"
    "S2 :< Shape = None\n"
    "F1 :< Ascii = 'out.txt' : Ascii\n"
    "Short :< A3 = [1, 2]\n";

class ConstsTest : public ::testing::Test {
 protected:
  vtest::Image img;
  std::string messages;
  // The order matters: init binds a clean module, declare fills the data image, and relocate then
  // copies that image. The result is still 1 although Short is reported, because a non-fatal error
  // lets the pass finish.
  void SetUp() override {
    vtest::init();
    vtest::Result r = vtest::declare(kConsts);
    messages = r.messages;
    ASSERT_EQ(r.result, 1) << r.messages;
    vtest::relocate(img);
  }
  VeskSymbNode* sym(const char* name) {
    VeskSymbNode* s = vtest::symbol(name);
    // A gtest ASSERT needs a function returning void, so a missing name is recorded with EXPECT
    // here.
    EXPECT_NE(s, nullptr) << name;
    return s;
  }
  // The relocated copy of a 'q' constant's value.
  const BYTE* value(const char* name) {
    VeskSymbNode* s = sym(name);
    EXPECT_EQ(s->kind, VeskSymbTypedConst) << name;
    // Payload word 1 holds the address of the value in the live image, and word 0 is the type. A
    // null value, such as an empty list, is passed on as null instead of being looked up in the
    // copy.
    const void* v = vtest::payloadWord(s, 1);
    return v ? img.at(v) : nullptr;
  }
};

TEST_F(ConstsTest, OnlyTheShortArrayIsReported) {
  EXPECT_EQ(messages, "\nm.zq:28:15: error 019C: number of elements mismatch, expected 3, found 2");
  EXPECT_EQ(vtest::unrelocatedWords(), "");
}

TEST_F(ConstsTest, ScalarConstantsCarryTheirValues) {
  // K is 12 - 1 = 11. Kneg is -7 mod 3 = -1, so the remainder takes the sign of the dividend.
  // Green is the second alternative of Color, counted from 0, hence 1.
  struct Case {
    const char* name;
    BYTE kind;
    DWORD value;
  } cases[] = {
      {"K", VeskSymbIntConst, 11}, {"Kneg", VeskSymbIntConst, (DWORD)-1}, {"K2", VeskSymbIntConst, 12},
      {"Kc", VeskSymbIntConst, 1},
  };
  for (const Case& c : cases) {
    VeskSymbNode* s = sym(c.name);
    EXPECT_EQ(s->kind, c.kind) << c.name;
    EXPECT_EQ(s->value, c.value) << c.name;
  }
  EXPECT_EQ(vtest::payloadWord(sym("K"), 0), (const void*)&T_H);
  // Kc points at the very descriptor of the symbol Color, not at an equal one.
  EXPECT_EQ(vtest::payloadWord(sym("Kc"), 0), vtest::payloadWord(sym("Color"), 0));
  VeskSymbNode* k32 = sym("K32");
  EXPECT_EQ(k32->kind, VeskSymbL32Const);
  EXPECT_EQ((DWORD)(ULONG_PTR)vtest::payloadWord(k32, 0), 1u);
  VeskSymbNode* kr = sym("KR");
  EXPECT_EQ(kr->kind, VeskSymbRealConst);
  double d;
  // The double starts at byte 30 of the node, which is not 8-aligned, so it is copied out. The
  // value is 1.5 * 2 + 11 = 14.
  std::memcpy(&d, (const BYTE*)kr + 30, 8);
  EXPECT_EQ(d, 14.0);
}

TEST_F(ConstsTest, StringsBigIntegersAndFiles) {
  EXPECT_STREQ((const char*)value("KS"), "hello");
  const RtlBig* big = (const RtlBig*)value("KL");
  // 3 * 10^20 - 1 = 0x10_43561A88_292FFFFF
  ASSERT_EQ(big->size, 3);
  // Limbs run from the least significant upwards, so the low 32 bits come first.
  EXPECT_EQ(big->limbs[0], 0x292FFFFFu);
  EXPECT_EQ(big->limbs[1], 0x43561A88u);
  EXPECT_EQ(big->limbs[2], 0x10u);
  VeskSymbNode* f = sym("F1");
  EXPECT_EQ(f->kind, VeskSymbNamedConst);
  EXPECT_EQ(vtest::payloadWord(f, 0), (const void*)&T_FILEASCII);
  EXPECT_STREQ((const char*)img.at(vtest::payloadWord(f, 1)), "out.txt");
  EXPECT_EQ(f->length, 8u);
}

TEST_F(ConstsTest, CompoundValues) {
  // A tuple of two I fields: 8 bytes, and the 'q' symbol's length is 8.
  const int* t1 = (const int*)value("T1");
  EXPECT_EQ(t1[0], 1);
  EXPECT_EQ(t1[1], 2);
  EXPECT_EQ(sym("T1")->length, 8u);
  const int* t2 = (const int*)value("T2");
  EXPECT_EQ(t2[0], 1);
  EXPECT_EQ(t2[1], 2);

  const int* a1 = (const int*)value("A1");
  // An array value starts with its element count, so element i is word i + 1: a1[3] is element 2,
  // the folded K.
  EXPECT_EQ(a1[0], 3);
  EXPECT_EQ(a1[1], 4);
  EXPECT_EQ(a1[3], 11);
  const BYTE* aw = value("Aw");
  EXPECT_EQ(*(const int*)aw, 2);
  EXPECT_STREQ(*(const char* const*)(aw + 4), "a");
  EXPECT_STREQ(*(const char* const*)(aw + 8), "hello");
  // Two elements for a length of 3: reported, and both are still written.
  const int* shortArray = (const int*)value("Short");
  // The leading count is the number of elements found, 2, not the declared 3.
  EXPECT_EQ(shortArray[0], 2);
  EXPECT_EQ(shortArray[2], 2);

  // Lists: one cell per element, the last with next 0.
  const RtlListCell* l1 = (const RtlListCell*)value("L1");
  ASSERT_NE(l1, nullptr);
  EXPECT_EQ(((const int*)l1)[1], 1);
  const RtlListCell* second = l1->next;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(((const int*)second)[1], 2);
  EXPECT_EQ(second->next, nullptr);
  const RtlListCell* l2 = (const RtlListCell*)value("L2");
  double y;
  // In a list cell the next pointer comes first, then the fields: x at byte 4 and y at byte 8.
  std::memcpy(&y, (const BYTE*)l2->next + 8, 8);
  EXPECT_EQ(((const int*)l2->next)[1], 2);
  EXPECT_EQ(y, 2.5);
  // A list whose rest is another list constant shares its cells.
  const RtlListCell* l3 = (const RtlListCell*)value("L3");
  EXPECT_EQ(l3->next, l1);

  // Unions: {alternative, payload}.
  const BYTE* u1 = value("U1");
  EXPECT_EQ(*(const int*)u1, 0);
  std::memcpy(&y, u1 + 4, 8);
  EXPECT_EQ(y, 1.5);
  const BYTE* u2 = value("U2");
  EXPECT_EQ(*(const int*)u2, 1);
  EXPECT_STREQ(*(const char* const*)(u2 + 4), "u");
  const BYTE* s1 = value("S1");
  EXPECT_EQ(*(const int*)s1, 0);
  std::memcpy(&y, s1 + 4, 8);
  EXPECT_EQ(y, 2.0);
  // None is the third alternative and has no payload, so its value is the 4-byte index alone.
  EXPECT_EQ(*(const int*)value("S2"), 2);
  EXPECT_EQ(sym("S2")->length, 4u);
}

}  // namespace
