// Relation logical variables: elements known in and known out of the relation are kept
// different, at once for one-field relations and by elimination or labelling for wider ones,
// against brute force.
#include <set>
#include <string>
#include "compound.h"
#include "dispatch.h"
#include "ifamily.h"
#include "relations.h"
#include "rtl_test_program.h"

using namespace rtltest;

namespace {

// Handles, type descriptors and cell addresses travel through the program steps as 32-bit words,
// so the cast keeps the whole pointer only where pointers are 4 bytes wide.
inline DWORD A(const void* p) { return (DWORD)(ULONG_PTR)p; }

// The values run from 0 to 3, so a true element kept different from a false 3 has exactly 0, 1 and
// 2 left.
RtlTypeDescI digit = {{RtlKindI, 0, 0, 0}, 0, 3, nullptr};
RtlTypeDescI bit = {{RtlKindI, 0, 0, 0}, 0, 1, nullptr};
struct Relation1 {
  RtlTypeDesc head;
  RtlFieldList1 fields;
} ofDigits = {{RtlKindRelation, 0, 0, 0}, {{4, 1}, {{nullptr, &digit, 0}}}};
struct Relation2 {
  RtlTypeDesc head;
  RtlFieldList2 fields;
} ofPairs = {{RtlKindRelation, 0, 0, 0}, {{8, 2}, {{nullptr, &bit, 0}, {nullptr, &bit, 0}}}};

// Shared by the captureless step and row functions, which can name only variables of static
// storage. Each addIn or addOut overwrites `in` or `out` with the newest element, so a test that
// needs an earlier one must save it first.
DWORD rel;
RtlConstraintRecord* in;
RtlConstraintRecord* out;
// An element's fields are consecutive 32-bit words starting at datum: field(e, 1) lies 4 bytes
// past field(e, 0), within the 8 bytes that ofPairs declares.
inline DWORD* field(RtlConstraintRecord* e, int i) { return (DWORD*)&e->datum + i; }

// A field whose bounds do not meet gives "?", so a solution that was not fully labelled fails the
// comparison and does not pass as its lower bound.
std::string valueText(DWORD* cell) {
  int lo, hi;
  rtlBoundsI(cell, &lo, &hi);
  return lo == hi ? std::to_string(lo) : "?";
}

class RelationTest : public RtlTest {
 protected:
  void SetUp() override {
    RtlTest::SetUp();
    rel = 0;
    in = out = nullptr;
    InitFlags |= RTL_INIT_SOLVER;
  }
};

// The new element's address is written through a DWORD pointer straight into the pointer variable,
// which fills it completely only with 32-bit pointers.
void addIn(const void* type) { newrelt(type, &rel, (DWORD*)&in); }
void addOut(const void* type) { newrelf(type, &rel, (DWORD*)&out); }

TEST_F(RelationTest, OneFieldElementsDifferAtOnce) {
  struct Case {
    const char* name;
    std::function<void()> post;
    std::vector<std::string> want;  // the true element's field, labelled
  } cases[] = {
      {"false 3, then a true element fixed to 3 fails", [] {
         addOut(&ofDigits);
         heqlabs(field(out, 0), 3);
         addIn(&ofDigits);
         heqlabs(field(in, 0), 3);
       }, {}},
      {"false 3: the true element takes every other value", [] {
         addOut(&ofDigits);
         heqlabs(field(out, 0), 3);
         addIn(&ofDigits);
       }, {"0", "1", "2"}},
      {"elements of one truth value may be equal", [] {
         addIn(&ofDigits);
         heqlabs(field(in, 0), 1);
         RtlConstraintRecord* first = in;
         addIn(&ofDigits);
         heql(field(in, 0), field(first, 0), 0);
       }, {"1"}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    rel = 0;
    // The rows are compared as a vector, so the values must also come in ascending order; an empty
    // `want` means that the program has no solution.
    Program p{{post(c.post), call((const void*)&Zqpred_telim, {A(&ofDigits), A(&rel)}),
               call((const void*)&Zqpred_tforce, {A(&ofDigits), A(&rel)})},
              [] { return valueText(field(in, 0)); }};
    EXPECT_EQ(p.run(), c.want);
  }
}

TEST_F(RelationTest, WiderElementsDifferAfterEliminationOrLabelling) {
  // A true (a, b) and a false (c, d) over bits: every labelled solution has (a, b) != (c, d),
  // each such assignment comes, both through elimination and through labelling.
  for (bool elimFirst : {true, false}) {
    SCOPED_TRACE(elimFirst ? "eliminated, then labelled" : "labelled");
    rel = 0;
    std::vector<ProgramStep> steps{post([] {
      addIn(&ofPairs);
      addOut(&ofPairs);
    })};
    if (elimFirst) steps.push_back(call((const void*)&Zqpred_telim, {A(&ofPairs), A(&rel)}));
    steps.push_back(call((const void*)&Zqpred_tforce, {A(&ofPairs), A(&rel)}));
    Program p{steps, [] {
                return valueText(field(in, 0)) + valueText(field(in, 1)) + " " + valueText(field(out, 0)) +
                       valueText(field(out, 1));
              }};
    std::vector<std::string> rows = p.run();
    // Compared as sets, so neither the order of the solutions nor a repeated row matters.
    std::set<std::string> got(rows.begin(), rows.end()), want;
    // Each number packs two bits: a = 2 and b = 1 give "10 01". Leaving out a == b keeps 12 of the
    // 16 combinations.
    for (int a = 0; a < 4; a++)
      for (int b = 0; b < 4; b++)
        if (a != b) want.insert(std::to_string(a >> 1) + std::to_string(a & 1) + " " + std::to_string(b >> 1) + std::to_string(b & 1));
    EXPECT_EQ(got, want);
  }
  // Fixed equal elements fail; an element's value cannot be taken.
  rel = 0;
  // Both elements are (1, 0) with all four fields fixed, so elimination alone must find the clash;
  // no labelling step follows.
  Program equal{{post([] {
                   addIn(&ofPairs);
                   heqlabs(field(in, 0), 1);
                   heqlabs(field(in, 1), 0);
                   addOut(&ofPairs);
                   heqlabs(field(out, 0), 1);
                   heqlabs(field(out, 1), 0);
                 }),
                 call((const void*)&Zqpred_telim, {A(&ofPairs), A(&rel)})}};
  EXPECT_TRUE(equal.run().empty());
  rel = 0;
  DWORD value = 0;
  Program ltov{{post([] { addIn(&ofPairs); }), call((const void*)&Zqpred_tltov, {A(&ofPairs), A(&rel), A(&value)})}};
  EXPECT_EQ(raisedBy([&] { ltov.run(); }), errorCode(RTL_ERR_UNIMPLEMENTED));
  // The raise leaves run() before it completes, so the choice state is reset here for whatever
  // test runs next.
  rtlChoiceReset();
}

}  // namespace
