// The order in which labelling gives the solutions of an array of L32 or L elements: the element
// with the fewest values is labelled first (it varies slowest), the values its disequalities
// remove not counted.
#include "forms.h"

namespace {

TEST(Labelling, ArrayElementsWithFewestValuesFirst) {
  zqtest::TempFolder dir("zq_forms_labelling");
  // a(0) keeps 0 and 3 of 0..3, a(1) has 0..2: a(0) has fewer values though its bounds are wider.
  const char* want[] = {"a = [0,0]", "a = [0,1]", "a = [0,2]", "a = [3,0]", "a = [3,1]", "a = [3,2]"};
  // Over a range type the bounds come from the type; over the whole type (no range) from the
  // constraints, and a few values are still enumerated in ascending order.
  struct Case {
    const char* element;
    const char* body;
  } cases[] = {
      {"L32[0..3]", "a(0) <> 1 & a(0) <> 2 & a(1) <= 2"},
      {"L[0..3]", "a(0) <> 1 & a(0) <> 2 & a(1) <= 2"},
      {"L32", "a(0) >= 0 & a(0) <= 3 & a(0) <> 1 & a(0) <> 2 & a(1) >= 0 & a(1) <= 2"},
      {"L", "a(0) >= 0 & a(0) <= 3 & a(0) <> 1 & a(0) <> 2 & a(1) >= 0 & a(1) <= 2"},
  };
  for (const Case& c : cases)
    for (bool standalone : {false, true}) {
      SCOPED_TRACE(std::string(c.element) + (standalone ? " standalone" : " in-process"));
      forms::Run r = forms::run(dir,
                                std::string("A2 = [0..1] -> ") + c.element + "\n"
                                "pred Pa(a::A2) iff " + c.body + "\n",
                                "all a Pa(a)\n", standalone);
      ASSERT_EQ(r.exitCode, 0) << forms::show(r);
      std::vector<std::vector<std::string>> rows = r.rows();
      ASSERT_EQ(rows.size(), 6u) << forms::show(r);
      for (size_t i = 0; i < rows.size(); i++) EXPECT_EQ(rows[i], std::vector<std::string>{want[i]}) << i;
    }
}

}  // namespace
