// The built-in routines (Len, Dupl, the sorts, RtlReverse, Append, the ordering constraints,
// _IsEven/_IsOdd, _Sqrt, Print) in statement and function form over the types each takes, with
// values, i/o values and logical arguments, and the conversions written with ':'.  Expected
// answers are computed here (sorting, counting, enumerating the small domains).
#include <cmath>

#include "table.h"

namespace {

using table::Cell;
using table::Row;

std::string num(long long i) { return std::to_string(i); }

// Declarations put before the code of a cell unless it sets its own head. Xs must keep the same
// numbers as the loop that builds the _Sqrt rows, and Xr straddles both ends of Rg, [5..8], for
// the range conversion. LI's element domain, 0 to 9, is the one lists() enumerates.
const char* kHead =
    "LI = list [0..9]\nLL = list I\nproc Xs(l :> LL) iff l = 0, 1, 15, 16, 1000000, Nil\nproc Xr(l :> LL) iff l = 4, 5, 8, 9, Nil\nIA = [0..] -> I\nAr = [0..2] -> I\nSA = [0..] -> S\nRA = [0..] -> R\nD3 = [0..2]\nAd = [0..2] -> D3\n"
    "Col = Red | Green | Blue\nRg = [5..8]\n";

// Filled by add() and handed to table::finish at the end of cells(). It grows by push_back, so a
// Cell* into it can dangle as soon as another cell is added.
std::vector<Cell> all;

// Appends one cell with the shared head and returns a pointer for setting further fields, such as
// error, printed or raised. Use that pointer before the next add(), because growth of the vector
// may move the cells. Cells of one group carry the same head throughout this table; a cell with a
// changed head is given another group name.
Cell* add(const std::string& name, const std::string& part, const std::string& query, std::vector<Row> want,
          const std::string& group = "builtins") {
  Cell c;
  c.name = name;
  c.group = group;
  c.head = kHead;
  c.part = part;
  c.query = query;
  c.want = want;
  all.push_back(c);
  return &all.back();
}
// For code that must be rejected: no rows are expected, only an error number and a message text.
// The default query prints r, so a part whose result has another name or that takes further
// arguments must pass its own query.
void refused(const std::string& name, const std::string& part, int error, const std::string& text, const std::string& query = "all r @(r)") {
  Cell* c = add(name, part, query, {});
  c->error = error;
  c->text = text;
}
// One solution, holding one "name = value" string for each variable the query prints.
Row one(std::initializer_list<std::string> lines) { return Row(lines); }

// Every list of [0..9] of length n, printed.
void lists(int n, std::string prefix, std::vector<std::string>& out) {
  // The recursion ends here with a finished list. Called with n = 1 and an empty prefix it yields
  // ten texts, "0,Nil" to "9,Nil"; with n = 0 it yields just "Nil".
  if (n == 0) return out.push_back(prefix + "Nil");
  for (int v = 0; v <= 9; v++) lists(n - 1, prefix + num(v) + ",", out);
}

// Builds the whole table in order and returns it as the parameter list of the suite. The shared
// vector is cleared first, so a repeated call rebuilds the cells instead of adding a second copy
// of them.
std::vector<Cell> cells() {
  all.clear();
  // Len: strings, value lists, arrays; statement and function forms; an i/o string.
  add("len_string", "proc @(s :< S, n :> I) iff Len(s, n)\n", "all n @('abcd', n)", {one({"n = 4"})});
  add("len_string_function", "proc @(s :< S, n :> I) iff n = Len(s)\n", "all n @('abcd', n)", {one({"n = 4"})});
  add("len_string_constant", "proc @(n :> I) iff n = Len('abc')\n", "all n @(n)", {one({"n = 3"})});
  // The length has to come from the current value of s: 2 characters from the first assignment, 5
  // after the second.
  add("len_string_io", "proc @(n :> I) iff s :. S & s := 'ab' & s := s + 'cde' & Len(s, n)\n", "all n @(n)", {one({"n = 5"})});
  add("len_list", "proc @(n :> I) iff l = (1, 2, 3, Nil) : LI & Len(l, n)\n", "all n @(n)", {one({"n = 3"})});
  add("len_list_function", "proc @(n :> I) iff l = (4, 5, Nil) : LI & n = Len(l)\n", "all n @(n)", {one({"n = 2"})});
  // The tail of a one-element list is Nil, which makes this the zero-length case.
  add("len_nil", "proc @(n :> I) iff l = (1, Nil) : LI & Len(l.t, n)\n", "all n @(n)", {one({"n = 0"})});
  add("len_array_fixed", "proc @(n :> I) iff a = [1, 2, 3] : Ar & Len(a, n)\n", "all n @(n)", {one({"n = 3"})});
  add("len_array_open", "proc @(n :> I) iff a = [1, 2, 3, 4] : IA & n = Len(a)\n", "all n @(n)", {one({"n = 4"})});
  // With a constant as second argument Len acts as a test and binds nothing; n = 1 appears only if
  // the test held.
  add("len_test", "proc @(n :> I) iff l = (1, 2, Nil) : LI & Len(l, 2) & n = 1\n", "all n @(n)", {one({"n = 1"})});
  // Logical lists and arrays.
  {
    // one1 gets the 10 lists of length 1, upTo2 the 1 + 10 + 100 = 111 lists of length 0 to 2.
    std::vector<std::string> one1, upTo2;
    lists(1, "", one1);
    for (int n = 0; n <= 2; n++) lists(n, "", upTo2);
    std::vector<Row> w1, w2;
    for (auto& l : one1) w1.push_back({"a = " + l});
    for (auto& l : upTo2) {
      // A printed list has a comma after each element, so commas count elements: "3,4,Nil" has two
      // and its length is 2.
      int len = l == "Nil" ? 0 : (int)std::count(l.begin(), l.end(), ',');
      w2.push_back({"a = " + l, "n = " + num(len)});
    }
    add("len_logical_list_fixed", "pred @(a :: LI) iff Len(a, 1)\n", "all a @(a)", w1);
    // The domain [0..2] of n bounds the length, and that keeps the enumeration of a finite: 111
    // rows.
    add("len_logical_list_logical", "pred @(a :: LI, n :: [0..2]) iff Len(a, n)\n", "all a, n @(a, n)", w2);
  }
  add("len_logical_list_bound", "pred @(l :: LI, n :> I) iff l = (1, 2, 3, Nil) : LI & Len(l, n)\n", "all n @(l, n)",
      {one({"n = 3"})});
  add("len_logical_array_open", "pred @(a :: IA, n :> I) iff a = [4, 5] & Len(a, n)\n", "all n @(a, n)", {one({"n = 2"})});
  // Len runs here as a constraint on an array of open size: it fixes two elements, and the two
  // equations then give their values.
  add("len_logical_array_fixes", "pred @(a :: [0..] -> D3) iff Len(a, 2) & a(0) = 1 & a(1) = 2\n", "all a @(a)",
      {one({"a = [1,2]"})});
  // Added through add() and not refused(), since it names a message that must not appear instead
  // of one that must.
  Cell* lf = add("len_function_logical_list", "pred @(a :: LI, n :> I) iff a = 1, Nil & Len(a) = n\n", "all n @(a, n)", {});
  lf->error = 419, lf->notSaid = "error 01A3: Fatal error.";  // refused, with its reason
  refused("len_of_I", "proc @(r :> I) iff Len(5, r)\n", 412, "invalid type of \"Len\" argument");
  refused("len_missing", "proc @(r :> I) iff r = 1 & Len()\n", 409, "missing arguments for \"Len\" ");

  // Dupl.
  add("dupl_I", "proc @(a :> IA) iff Dupl(3, 7, a)\n", "all a @(a)", {one({"a = [7,7,7]"})});
  // The count comes first and the value second, so two copies of 'x' give [x,x].
  add("dupl_S_function", "proc @(a :> SA) iff a = Dupl(2, 'x')\n", "all a @(a)", {one({"a = [x,x]"})});
  add("dupl_R", "proc @(a :> RA) iff Dupl(2, 1.5, a)\n", "all a @(a)", {one({"a = [1.5,1.5]"})});
  add("dupl_logical", "pred @(a :> IA) iff x :: D3 & x = 2 & Dupl(2, x, a)\n", "all a @(a)", {one({"a = [2,2]"})});

  // Sorting and reversing strings, lists and arrays, from values, i/o values and logical lists.
  struct Sorted {
    // Type name as written in the language; it is used both for the result parameter and for the
    // i/o variable x.
    const char* type;
    const char* value;
    // The same items as in value, in the same order, with characters as their codes. The expected
    // answers are computed from these, so the two fields must be changed together.
    std::vector<int> elems;
    const char* shape;  // how the result prints: "list", "array" or "string"
  };
  // Renders numbers the way a result of the given shape prints: {1, 2} becomes "1,2,Nil" as a list
  // and "[1,2]" as an array, while a string turns each number into a character.
  auto print = [](std::vector<int> v, const std::string& shape) {
    std::string s;
    if (shape == "string") {
      for (int c : v) s += char(c);
      return s;
    }
    for (size_t i = 0; i < v.size(); i++) s += (i ? "," : "") + num(v[i]);
    // An empty list prints as plain "Nil" without a leading comma. The Append splits below depend
    // on this for their first and last rows.
    return shape == "list" ? s + (v.empty() ? "Nil" : ",Nil") : "[" + s + "]";
  };
  // The order 3, 1, 2 differs from all three results (1,2,3 and 3,2,1 and 2,1,3), so a routine
  // that did nothing, or did the work of another, would give a wrong row.
  const Sorted sorts[] = {{"S", "'cab'", {'c', 'a', 'b'}, "string"},
                          {"LI", "(3, 1, 2, Nil) : LI", {3, 1, 2}, "list"},
                          {"IA", "[3, 1, 2] : IA", {3, 1, 2}, "array"}};
  for (const Sorted& s : sorts) {
    std::string id = s.shape;
    std::vector<int> up = s.elems, down = s.elems, rev(s.elems.rbegin(), s.elems.rend());
    std::sort(up.begin(), up.end());
    // Sorting through reverse iterators puts the smallest element at the back, which leaves the
    // vector in descending order.
    std::sort(down.rbegin(), down.rend());
    std::string T = s.type;
    for (auto [word, routine, result] : {std::tuple<const char*, const char*, std::vector<int>>{"ascending", "RtlSortAscending", up},
                                         {"descending", "RtlSortDescending", down},
                                         {"reverse", "RtlReverse", rev}}) {
      std::string want = "r = " + print(result, s.shape);
      add(id + "_" + word, "proc @(r :> " + T + ") iff x = " + s.value + " & " + routine + "(x, r)\n", "all r @(r)", {{want}});
      add(id + "_" + word + "_function", "proc @(r :> " + T + ") iff x = " + s.value + " & r = " + routine + "(x)\n", "all r @(r)",
          {{want}});
      // Same call with x as an i/o variable, assigned with := before use, so the routine reads its
      // current value.
      add(id + "_" + word + "_io", "proc @(r :> " + T + ") iff x :. " + T + " & x := " + s.value + " & " + routine + "(x, r)\n",
          "all r @(r)", {{want}});
      if (id == "list")
        add(id + "_" + word + "_logical", "pred @(r :> " + T + ") iff x :: " + T + " & x = " + s.value + " & " + routine + "(x, r)\n",
            "all r @(r)", {{want}});
    }
  }
  // Sorting and reversing lists and arrays of each scalar type: the values are given in ascending
  // order, and the container holds them shuffled.
  for (const table::Scalar& t : table::scalars()) {
    // Holds indexes into t.src and t.shown, not values. As the values are listed in ascending
    // order, sorting the indexes sorts the values for any scalar type.
    std::vector<int> held;
    // Since n - 1 and n share no factor, this visits each index exactly once: for n = 4 it gives
    // 1, 0, 3, 2. A multiplier sharing a factor with n would repeat some indexes and drop others.
    for (int i = 0; i < t.n(); i++) held.push_back((i * (t.n() - 1) + 1) % t.n());
    std::vector<int> up(held), down(held), rev(held.rbegin(), held.rend());
    std::sort(up.begin(), up.end());
    std::sort(down.rbegin(), down.rend());
    std::string items;
    for (int i : held) items += (items.empty() ? "" : ", ") + t.src[i];
    auto shown = [&](const std::vector<int>& v, bool list) {
      std::string r;
      // Strings print in quotes inside a list but bare inside an array, so the quotes depend on
      // both the type and the container.
      for (int i : v) r += (r.empty() ? "" : ",") + (list && t.id == "S" ? "'" + t.shown[i] + "'" : t.shown[i]);
      return list ? r + ",Nil" : "[" + r + "]";
    };
    for (bool list : {true, false}) {
      // The literal is converted to Lx or Ax, the two types declared in the head set below.
      std::string value = list ? "(" + items + ", Nil) : Lx" : "[" + items + "] : Ax";
      for (auto [word, routine, order] : {std::tuple<const char*, const char*, const std::vector<int>*>{"ascending", "RtlSortAscending", &up},
                                          {"descending", "RtlSortDescending", &down},
                                          {"reverse", "RtlReverse", &rev}}) {
        Cell* c = add(table::nameFrom({list ? "list" : "array", t.id, word}),
                      "proc @(r :> " + (list ? std::string("Lx") : std::string("Ax")) + ") iff " + routine + "(" + value + ", r)\n",
                      "all r @(r)", {{"r = " + shown(*order, list)}}, "sort_" + t.id);
        // Replaces the shared head, so LI, IA and the rest cannot be used in these cells. The
        // declarations of the scalar type go first because Lx and Ax are built on it.
        c->head = t.decl + "Lx = list " + t.type + "\nAx = [0..] -> " + t.type + "\n";
      }
    }
  }
  // Expects the general name "Sort" in the message, not the routine's own name; the refusal of
  // RtlReverse below does expect the routine's name.
  refused("sort_of_I", "proc @(r :> I) iff RtlSortAscending(5, r)\n", 412, "incorrect argument type for \"Sort\"");
  refused("reverse_of_I", "proc @(r :> I) iff RtlReverse(5, r)\n", 412, "incorrect argument type for \"RtlReverse\"");

  // Append: value lists and strings, both forms; + on lists; logical lists enumerate the splits.
  add("append_lists", "proc @(r :> LI) iff a = (1, 2, Nil) : LI & b = (3, Nil) : LI & Append(a, b, r)\n", "all r @(r)", {{"r = 1,2,3,Nil"}});
  add("append_lists_function", "proc @(r :> LI) iff a = (1, Nil) : LI & b = (2, 3, Nil) : LI & r = Append(a, b)\n", "all r @(r)", {{"r = 1,2,3,Nil"}});
  add("append_lists_plus", "proc @(r :> LI) iff a = (1, Nil) : LI & b = (2, Nil) : LI & r = a + b\n", "all r @(r)", {{"r = 1,2,Nil"}});
  add("append_strings", "proc @(r :> S) iff Append('ab', 'cd', r)\n", "all r @(r)", {{"r = abcd"}});
  add("append_strings_function", "proc @(r :> S) iff a = 'x' & r = Append(a, 'yz')\n", "all r @(r)", {{"r = xyz"}});
  add("append_logical", "pred @(r :: LI) iff a :: LI & b :: LI & a = 1, Nil & b = 2, Nil & Append(a, b, r)\n", "all r @(r)",
      {{"r = 1,2,Nil"}});
  {
    std::vector<int> c = {1, 2};
    std::vector<Row> splits;
    // k is the number of elements that go to a, and both ends are included. For 1, 2 the rows are
    // Nil with 1,2,Nil, then 1,Nil with 2,Nil, then 1,2,Nil with Nil.
    for (size_t k = 0; k <= c.size(); k++) {
      std::vector<int> a(c.begin(), c.begin() + k), b(c.begin() + k, c.end());
      splits.push_back({"a = " + print(a, "list"), "b = " + print(b, "list")});
    }
    add("append_splits_of_value", "pred @(a :: LI, b :: LI) iff c = (1, 2, Nil) : LI & Append(a, b, c)\n", "all a, b @(a, b)", splits);
    // Same three rows with c a logical argument. The query prints only a and b, so c does not
    // appear in them.
    add("append_splits_of_logical", "pred @(a :: LI, b :: LI, c :: LI) iff c = (1, 2, Nil) & Append(a, b, c)\n",
        "all a, b @(a, b, c)", splits);
  }
  // The function form is refused for logical arguments, although the statement form above accepts
  // them; the message points to that form.
  refused("append_function_logical", "pred @(r :> LI) iff a :: LI & a = 1, Nil & r = Append(a, a)\n", 419,
          "unsupported feature, please use syntax \"Append(x1,x2,y)\" instead of \"y = Append(x1,x2)\"");
  refused("append_of_I", "proc @(r :> I) iff Append(1, 2, r)\n", 412, "incorrect argument type for \"Append\"");

  // The ordering constraints over each kind of logical variable, and over a logical array.
  struct Order {
    const char* routine;
    // Whether the constraint accepts two neighbouring elements, given as positions 0 to 2 in the
    // domain. The lambdas below capture nothing, which lets them convert to this plain function
    // pointer.
    bool (*holds)(int, int);
  };
  const Order orders[] = {{"_AllDifferent", [](int a, int b) { return a != b; }},
                          {"_AllAscending", [](int a, int b) { return a < b; }},
                          {"_AllDescending", [](int a, int b) { return a > b; }},
                          {"_Ascending", [](int a, int b) { return a <= b; }},
                          {"_Descending", [](int a, int b) { return a >= b; }}};
  struct Kind {
    const char* id;
    const char* dom;
    // Printed text of the domain's values by position. There must be three, in the domain's order,
    // because the loops below use 0, 1 and 2 both to compare and to look up the text.
    std::vector<std::string> shown;
  };
  const Kind kinds[] = {{"I", "D3", {"0", "1", "2"}},
                        {"L32", "L32[0..2]", {"0", "1", "2"}},
                        {"L", "L[0..2]", {"0", "1", "2"}},
                        {"En", "Col", {"Red", "Green", "Blue"}}};
  for (const Order& o : orders) {
    // Drops the leading underscore, so _AllAscending gives cell names that start with
    // AllAscending.
    std::string word = std::string(o.routine).substr(1);
    for (const Kind& k : kinds) {
      std::vector<Row> want, arrays;
      for (int x = 0; x < 3; x++)
        for (int y = 0; y < 3; y++)
          for (int z = 0; z < 3; z++) {
            // For the four ordering relations it is enough to test neighbours, because they are
            // transitive. Inequality is not: 0, 1, 0 passes both neighbour tests, so _AllDifferent
            // needs x against z as well. That leaves 6 rows for _AllDifferent, 1 for _AllAscending
            // and 10 for _Ascending.
            bool ok = o.holds(x, y) && o.holds(y, z) && (std::string(o.routine) != "_AllDifferent" || o.holds(x, z));
            if (!ok) continue;
            want.push_back({"x = " + k.shown[x], "y = " + k.shown[y], "z = " + k.shown[z]});
            // The same solution printed as one array. It uses the bare positions, which is right
            // only because the array cell is added for kind I, whose values equal their positions.
            arrays.push_back({"a = [" + num(x) + "," + num(y) + "," + num(z) + "]"});
          }
      std::string D = k.dom;
      add(word + "_" + k.id, "pred @(x :: " + D + ", y :: " + D + ", z :: " + D + ") iff " + o.routine + "(x, y, z)\n",
          "all x, y, z @(x, y, z)", want);
      if (std::string(k.id) == "I")
        add(word + "_array", std::string("pred @(a :: Ad) iff ") + o.routine + "(a)\n", "all a @(a)", arrays);
    }
  }
  refused("alldifferent_constant", "pred @(r :: D3) iff _AllDifferent(r, 3)\n", 476, "logical variable expected in \"_AllDifferent\" ");
  refused("alldifferent_mixed", "pred @(r :: D3) iff s :: S & _AllDifferent(r, s)\n", 477, "variables of different types in \"_AllDifferent\" ");
  refused("alldifferent_one", "pred @(r :: D3) iff _AllDifferent(r)\n", 409, "missing arguments for \"_AllDifferent\" ");
  refused("ascending_tuple", "Pt = (x : I, y : I)\npred @(r :: Pt) iff s :: Pt & _AllAscending(r, s)\n", 478,
          "unsupported variable type in \"_AllAscending\" ");

  // _IsEven and _IsOdd over values of I, L32 and L, and a logical I.
  for (auto [type, values] : {std::pair<const char*, std::vector<long long>>{"I", {-3, 0, 7, 10}},
                              {"L32", {-3, 0, 7, 10}},
                              {"L", {-3, 0, 7, 10}}}) {
    for (bool even : {true, false}) {
      // The rows report the index i and not the value, so the same expected rows serve I, L32 and
      // L.
      std::string query = "all i i :< [0..3] & Vv(i, x) & @(x)";
      std::vector<Row> want;
      // Comparing the remainder with 0 matters for negative values: -3 % 2 is -1 in C++, so a test
      // for 1 would miss it. Even gives i = 1 and 3, odd gives i = 0 and 2.
      for (int i = 0; i < 4; i++)
        if ((values[i] % 2 == 0) == even) want.push_back({"i = " + num(i)});
      // Feeds the values to the query by index. The case branches repeat the list in the loop
      // header by hand, so a change to one needs the same change in the other.
      std::string vv = std::string("proc Vv(i :< [0..3], v :> ") + type + ") iff case i of 0 => v = -3; 1 => v = 0; 2 => v = 7; 3 => v = 10 end\n";
      Cell* c = add(std::string(even ? "even_" : "odd_") + type,
                    std::string("proc @(x :< ") + type + ") iff " + (even ? "_IsEven" : "_IsOdd") + "(x)\n", query, want,
                    std::string("parity_") + type);
      // The text of Vv depends on the type, so the head differs between types; the even and odd
      // cells of one type add identical text and can share a group.
      c->head += vv;
    }
  }
  {
    std::vector<Row> want;
    for (int x = 0; x <= 2; x++)
      if (x % 2 == 0) want.push_back({"x = " + num(x)});
    add("even_logical", "pred @(x :: D3) iff _IsEven(x)\n", "all x @(x)", want);
  }
  // The message expected here says "_Even" although the routine called is _IsEven.
  refused("even_R", "proc @(r :> I) iff _IsEven(2.5) & r = 1\n", 478, "unsupported variable type in \"_Even\" ");
  refused("even_two", "proc @(r :> I) iff _IsEven(2, 4) & r = 1\n", 410, "too many arguments");

  // _Sqrt of I, L and R, statement and function forms.
  {
    std::vector<Row> w;
    // Roots are rounded down: 15 gives 3 and 16 gives 4. The 1e-9 protects against a root that
    // comes out a hair below a whole number, and is far too small to lift 3.87 to 4. The numbers
    // must match those in Xs.
    for (int x : {0, 1, 15, 16, 1000000}) w.push_back({"x = " + num(x), "y = " + num((long long)std::floor(std::sqrt((double)x) + 1e-9))});
    add("sqrt_I", "proc @(x :< I, y :> I) iff _Sqrt(x, y)\n", "all x, y Xs(l) & x in l & @(x, y)", w);
    add("sqrt_I_function", "proc @(x :< I, y :> I) iff y = _Sqrt(x)\n",
        "all x, y Xs(l) & x in l & @(x, y)", w);
  }
  // Both the argument and its root are too large for 64 bits, so the result must come from
  // arithmetic on big integers.
  add("sqrt_L", "proc @(y :> L) iff x = 10000000000000000000000000000000000000000 : L & _Sqrt(x, y)\n", "all y @(y)",
      {{"y = 100000000000000000000"}});
  add("sqrt_R", "proc @(x :< R, y :> R) iff y = _Sqrt(x)\n", "all y @(2.25, y)", {{"y = " + table::real(1.5)}});
  refused("sqrt_S", "proc @(r :> I) iff _Sqrt('a', r)\n", 412, "numeric argument expected for \"_Sqrt\"");
  // As with Append, the function form is refused when the argument is logical.
  refused("sqrt_function_logical", "pred @(r :> I) iff x :: D3 & x = 1 & r = _Sqrt(x)\n", 419,
          "unsupported feature, please use syntax \"_Sqrt(x,y)\" instead of \"y = _Sqrt(x)\"");

  // Print writes each value as the results console prints it.
  Cell* p = add("print", "proc @(r :> I) iff Print(12, 'ab', 2.5) & r = 1\n", "all r @(r)", {{"r = 1"}});
  // The arguments are written one after another with nothing between them; the row r = 1 shows
  // that Print also succeeded as a condition.
  p->printed = "12ab2.5";
  Cell* pl = add("print_logical", "pred @(r :> I) iff x :: D3 & x = 2 & Print(x) & r = 1\n", "all r @(r)", {{"r = 1"}});
  pl->printed = "2";
  // A logical sum (not a variable's cell) is printed through a variable equal to it.
  for (auto [id, dom, term, shown] : {std::tuple<const char*, const char*, const char*, const char*>{"I", "D3", "x + 40", "41"},
                                      {"L32", "L32[0..2]", "x * 3 + 40", "43"},
                                      {"L", "L[0..2]", "x * 3 + 100000000000000000000", "100000000000000000003"},
                                      {"R", "R", "x + 40.25", "41.25"}}) {
    // R needs a literal with a decimal point. With x equal to 1 the four terms give 1 + 40 = 41, 3
    // + 40 = 43, 3 added to the large constant, and 1 + 40.25 = 41.25.
    std::string fix = std::string(id) == "R" ? "x = 1.0" : "x = 1";
    Cell* c = add(std::string("print_logical_sum_") + id,
                  std::string("pred @(r :> I) iff x :: ") + dom + " & " + fix + " & Print('<', " + term + ", '>') & r = 1\n", "all r @(r)",
                  {{"r = 1"}});
    // The angle brackets are printed by the same call, so stray output before or after the number
    // would show up between them.
    c->printed = std::string("<") + shown + ">";
  }

  // Conversions with ':'.
  add("convert_I_to_R", "proc @(i :< I, r :> R) iff r = i : R\n", "all r @(3, r)", {{"r = 3."}});
  // The product is 3000000000000000, far past 32 bits, so i has to become L before the
  // multiplication.
  add("convert_I_to_L", "proc @(i :< I, r :> L) iff r = i : L * 10000000000\n", "all r @(300000, r)", {{"r = 3000000000000000"}});
  add("convert_L_to_I", "proc @(x :< L, r :> I) iff r = x : I\n", "all r @(123, r)", {{"r = 123"}});
  add("convert_R_to_I", "proc @(x :< R, r :> I) iff r = x : I\n", "all r @(-4.0, r)", {{"r = -4"}});
  add("convert_I_to_L32", "proc @(x :< I, r :> L32) iff r = x : L32\n", "all r @(-5, r)", {{"r = -5"}});
  add("convert_L32_to_I", "proc @(x :< L32, r :> I) iff r = x : I\n", "all r @(6, r)", {{"r = 6"}});
  // Of the inputs 4, 5, 8 and 9 only the two ends of [5..8] remain. A value outside the range
  // simply gives no solution here, unlike the conversions between numeric kinds further down,
  // which end the run.
  add("convert_to_range", "proc @(x :< I, r :> Rg) iff r = x : Rg\n", "all x, r Xr(l) & x in l & @(x, r)",
      {{"x = 5", "r = 5"}, {"x = 8", "r = 8"}});
  // Enumeration values count from 0, so 1 is Green, the second name.
  add("convert_to_enumeration", "proc @(x :< I, r :> Col) iff r = x : Col\n", "all r @(1, r)", {{"r = Green"}});
  add("convert_to_U", "proc @(x :< R, u :> U) iff u = x : U\n", "all u @(1.5, u)", {{"u = R(1.5)"}});
  // A string becomes U through the run-time conversion: its characters as a chain of pairs.
  add("convert_S_to_U", "proc @(x :< S, u :> U) iff u = x : U\n", "all u @('ab', u)", {{"u = P(R(97.),P(R(98.),R(0.)))"}});
  add("convert_from_U", "proc @(x :< R, r :> R) iff u = x : U & r = u : R\n", "all r @(2.5, r)", {{"r = 2.5"}});
  // A string turns into a chain of pairs, not a single number, so converting it back to R fails:
  // no rows and no error.
  add("convert_from_U_fails", "proc @(x :< S, r :> R) iff u = x : U & r = u : R\n", "all r @('ab', r)", {});
  // The elements are character codes, with 'a' as 97.
  add("convert_string_input_to_array", "proc @(s :< S, a :> IA) iff a = s : IA\n", "all a @('abc', a)", {{"a = [97,98,99]"}});
  add("convert_string_input_to_list", "proc @(s :< S, a :> list I) iff a = s : list I\n", "all a @('abc', a)", {{"a = 97,98,99,Nil"}});
  add("convert_string_constant_to_array", "proc @(a :> IA) iff a = 'abc' : IA\n", "all a @(a)", {{"a = [97,98,99]"}});
  add("convert_string_constant_to_list", "proc @(a :> list I) iff a = 'abc' : list I\n", "all a @(a)", {{"a = 97,98,99,Nil"}});
  // A subr is called directly, so the query has no "all" and still prints a.
  add("convert_string_constant_subr", "subr @(a :> list I) iff a = 'abc' : list I\n", "@(a)", {{"a = 97,98,99,Nil"}});
  add("convert_list_literal", "proc @(a :> LI) iff a = (1, 2, Nil) : LI\n", "all a @(a)", {{"a = 1,2,Nil"}});
  // Arrays are indexed from 0, so a(1) is the second element, 2.
  add("convert_array_literal", "proc @(n :> I) iff a = [1, 2] : IA & n = a(1)\n", "all n @(n)", {{"n = 2"}});
  refused("convert_logical", "pred @(r :> R) iff x :: D3 & x = 1 & r = x : R\n", 432, "type conversion of logical variables not allowed");
  // A constant with a fraction is refused with 432 before anything runs; the same value arriving
  // as an input raises 1013 at run time, as the table below expects.
  refused("convert_R_constant_fraction", "proc @(r :> I) iff r = 2.5 : I\n", 432, "conversion R->I not possible");

  // Every numeric conversion between I, L32, L and R of an input with ':': the value kept, a
  // value outside the target's range ending the run with error 1002, a fraction going to an integer
  // kind with 1013; L32 to R is not defined (470).
  {
    const char* kinds[] = {"I", "L32", "L", "R"};
    // arg is the text put into the query and v the same number for the computations; they must
    // agree. The values take in both limits of a signed 32-bit integer, one number past them, and
    // a fraction of either sign.
    struct Source { const char* arg; double v; } values[] = {
        {"7", 7}, {"-3", -3}, {"2147483647", 2147483647.0}, {"-2147483648", -2147483648.0}, {"3000000000", 3e9}, {"2.5", 2.5}, {"-2.5", -2.5}};
    for (const char* f : kinds) {
      for (const char* t : kinds) {
        std::string F = f, T = t;
        if (F == T) continue;
        std::string part = "proc @(x :< " + F + ", r :> " + T + ") iff r = x : " + T + "\n";
        // This pair is rejected whatever the input, so it gets one cell and skips the loop over
        // values.
        if (F == "L32" && T == "R") {
          refused("convert_L32_to_R", part, 470, "type mismatch", "all r @(6, r)");
          continue;
        }
        for (auto& v : values) {
          // The round trip through long long drops any fraction, so it matches only for whole
          // numbers; all values listed fit in long long. fitsI is the signed 32-bit range, limits
          // included.
          bool integral = v.v == (double)(long long)v.v, fitsI = v.v >= -2147483648.0 && v.v <= 2147483647.0;
          if (F != "R" && !integral) continue;       // an integer kind holds no fraction
          if (F != "R" && F != "L" && !fitsI) continue;  // nor I and L32 a value past 32 bits
          if (T == "R" && std::abs(v.v) > 10) continue;   // R printed only for short values
          // An R argument must be written with a decimal point: 7 becomes 7.0, while 2.5 is
          // already right.
          std::string arg = F == "R" ? (integral ? std::string(v.arg) + ".0" : std::string(v.arg)) : std::string(v.arg);
          std::string name = "convert_" + F + "_to_" + T + "_" + (v.v < 0 ? "minus_" : "") + (v.arg[0] == '-' ? v.arg + 1 : v.arg);
          for (char& ch : name) if (ch == '.') ch = '_';
          std::string q = "all r @(" + arg + ", r)";
          if (T == "R") {
            // Whole numbers of type R print with a bare trailing point, so 7 is expected as "7.".
            add(name, part, q, {{"r = " + num((long long)v.v) + "."}});
          } else if (!integral) {
            // Tested before the range, so a fraction gives 1013 for each integer target, L
            // included.
            add(name, part, q, {})->raised = 1013;
          } else if (T != "L" && !fitsI) {
            add(name, part, q, {})->raised = 1002;
          } else {
            add(name, part, q, {{"r = " + num((long long)v.v)}});
          }
        }
      }
    }
  }

  // The run-time library's routines with parameter lists: conversions between L and S, letter
  // case, splitting, square roots of L; statement and function forms, from values, i/o values,
  // logical variables (labelled) and constants.  The expected texts are computed here.
  {
    auto lower = [](std::string t) {
      // The cast to unsigned char is required: std::tolower has undefined behaviour for a negative
      // char.
      for (char& ch : t) ch = (char)std::tolower((unsigned char)ch);
      return t;
    };
    auto upper = [](std::string t) {
      for (char& ch : t) ch = (char)std::toupper((unsigned char)ch);
      return t;
    };
    // Expected digits in base b, up to 36: -255 gives "-11111111" in base 2, "-ff" in base 16 and
    // "-73" in base 36, since 255 = 7 * 36 + 3.
    auto radix = [](long long v, int b) {
      std::string t;
      bool neg = v < 0;
      // Negating as unsigned avoids the overflow that -v would have for the smallest long long.
      unsigned long long u = neg ? 0ull - (unsigned long long)v : (unsigned long long)v;
      // The do loop runs at least once, so 0 gives "0" and not an empty string.
      do t.insert(t.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[u % b]), u /= b; while (u);
      return (neg ? "-" : "") + t;
    };
    add("ltos", "proc @(x :< L, s :> S) iff RtlLtoS(x, s)\n", "all s @(-100000000000000000000, s)", {{"s = -100000000000000000000"}});
    add("ltos_function", "proc @(x :< L, s :> S) iff s = RtlLtoS(x) + '!'\n", "all s @(12, s)", {{"s = 12!"}});
    for (int b : {2, 16, 36})
      add("ltosx_" + num(b), "proc @(x :< L, s :> S) iff RtlLtoSx(x, " + num(b) + ", s)\n", "all s @(-255, s)", {{"s = " + radix(-255, b)}});
    // The radix is a constant, so it is checked before the run and refused with 436. The result is
    // named s, hence the explicit query.
    refused("ltosx_radix_out_of_range", "proc @(s :> S) iff RtlLtoSx(5 : L, 40, s)\n", 436, "Index or value out of range", "all s @(s)");
    add("stol", "proc @(s :< S, x :> L) iff RtlStoL(s, x)\n", "all x @('123456789012345678901', x)", {{"x = 123456789012345678901"}});
    add("stol_function", "proc @(s :< S, x :> L) iff x = RtlStoL(s) * 2\n", "all x @('-7', x)", {{"x = -14"}});
    // Text that is not a number gives no solution; it is not an error.
    add("stol_not_a_number", "proc @(s :< S, x :> L) iff RtlStoL(s, x)\n", "all x @('12a', x)", {});
    add("stolx", "proc @(s :< S, x :> L) iff RtlStoLx(s, 16, x)\n", "all x @('ff', x)", {{"x = 255"}});
    // Calls the routine straight from the query, with no procedure around it.
    add("stol_query", "", "all x RtlStoL('42', x)", {{"x = 42"}});
    add("upper", "proc @(s :< S, t :> S) iff RtlToUpperString(s, t)\n", "all t @('aBc1', t)", {{"t = " + upper("aBc1")}});
    add("lower_function", "proc @(s :< S, t :> S) iff t = RtlToLowerString(s)\n", "all t @('aBc1', t)", {{"t = " + lower("aBc1")}});
    add("upper_literal", "proc @(t :> S) iff RtlToUpperString('ab', t)\n", "all t @(t)", {{"t = AB"}});
    add("upper_constant", "K@ :< S = 'ab'\nproc @(t :> S) iff t = RtlToUpperString(K@)\n", "all t @(t)", {{"t = AB"}});
    // z changes after the call: w is 'AB', then z becomes 'AB' + 'ab'. The call must have read z
    // before that assignment.
    add("upper_io", "proc @(t :> S) iff z :. S & z := 'ab' & RtlToUpperString(z, w) & z := w + z & t = z\n", "all t @(t)", {{"t = ABab"}});
    add("upper_in_condition", "proc @(s :< S, r :> I) iff if RtlToUpperString(s) = s then r = 1 else r = 0 end\n",
        "all r, t @('AB', r) & @('Ab', t)", {{"r = 1", "t = 0"}});
    // i = 0 satisfies both alternatives and i = 1 only the second, hence three rows; the call has
    // to run again for each value of t.
    add("upper_pred", "pred @(i :< [0..1], s :> S) iff (i = 0 & t = 'ab' | t = 'cd') & RtlToUpperString(t, s)\n",
        "all i, s i :< [0..1] & @(i, s)", {{"i = 0", "s = AB"}, {"i = 0", "s = CD"}, {"i = 1", "s = CD"}});
    {
      std::vector<Row> w;
      // x has no value when the routine is called, so it must be enumerated over 0 to 3, with one
      // row for each value.
      for (int x = 0; x <= 3; x++) w.push_back({"x = " + num(x), "s = " + num(x)});
      add("ltos_of_logical", "pred @(x :: L[0..3], s :> S) iff RtlLtoS(x, s)\n", "all x, s @(x, s)", w);
    }
    // Tokens between separators (a run of separators is one).
    add("parse", "proc @(s :< S, a :> [0..] -> S) iff RtlParseString(s, ',', a)\n", "all a @('a,bc,,d', a)", {{"a = [a,bc,d]"}});
    // Blanks at the start, at the end and doubled in the middle give no empty tokens, which leaves
    // x, y and z.
    add("parse_count", "K@ :< S = ' x y  z '\nproc @(n :> I) iff RtlParseString(K@, ' ', a) & Len(a, n)\n", "all n @(n)", {{"n = 3"}});
    {
      std::vector<Row> w;
      for (int x = 0; x <= 17; x++) {
        // Rounds to the nearest integer and squares it again, so the test is exact in integers.
        // The rows are the perfect squares 0, 1, 4, 9 and 16; 2 and 8 are not expected to pass.
        int r = (int)std::lround(std::sqrt((double)x));
        if (r * r == x) w.push_back({"x = " + num(x)});
      }
      add("is_square", "proc @(x :< L) iff RtlIsPowerOf2(x)\n", "all x x :< [0..17] & @(x)", w);
    }
    add("square_root", "proc @(x :< L, y :> L) iff RtlSquareRoot(x, y)\n", "all y @(144, y)", {{"y = 12"}});
    // Only exact roots count: 144 gives 12 and 145 gives nothing, unlike _Sqrt, which rounds down.
    add("square_root_none", "proc @(x :< L, y :> L) iff RtlSquareRoot(x, y)\n", "all y @(145, y)", {});
    // Of the six values 0 to 5 only the first two solutions are kept, and the list collects them.
    add("trim_solutions", "proc @(l :> list I) iff all x in l x :< [0..5] & RtlTrimSolutions(2) end\n", "all l @(l)", {{"l = 0,1,Nil"}});
  }

  // Constants and the analysis of constant terms.
  auto constant = [&](const std::string& name, const std::string& head, const std::string& part, const std::string& query,
                      std::vector<Row> want) {
    // The group name is built from the cell name because these cells replace the shared head with
    // one of their own.
    Cell* c = add(name, part, query, want, "constants_" + name);
    c->head = head;
    c->alone = true;
    return c;
  };
  constant("string_constant_join", "K :< S = 'a' + 'b'\n", "proc @(r :> S) iff r = K\n", "all r @(r)", {{"r = ab"}});
  constant("string_constant_join_named", "KS :< S = 'xy'\nK2 :< S = KS + 'z'\n", "proc @(r :> S) iff r = K2\n", "all r @(r)",
           {{"r = xyz"}});
  // K uses T before T is declared. The order of the two lines in the head is the whole point of
  // the cell.
  Cell* fw = constant("forward_type", "K :< T = 5\nT = [1..9]\n", "proc @(r :> I) iff r = K\n", "all r @(r)", {});
  fw->error = 400, fw->text = "invalid type identifier or unsupported forward reference";
  // Bytes compare signed at run time: the folding of a constant comparison agrees with the test.
  bool less = (signed char)'a' < (signed char)'\xE9';
  Cell* sc = constant("string_constant_compare", "", "proc @(r :> I) iff if 'a' < '\xE9' then r = 1 else r = 2 end\n", "all r @(r)",
                      {{less ? "r = 1" : "r = 2"}});
  // Names the warning that would contradict the run: as the comparison is false, a claim that it
  // is always true must not appear.
  sc->notSaid = less ? "expression is always false" : "expression is always true";
  // Long chains of one operator.
  for (int n : {5000, 20000}) {
    std::string sum = "1", conj = "x = 1";
    // Starts at 1 because both strings already hold one term, so the sum has n ones and its value
    // is n.
    for (int i = 1; i < n; i++) sum += " + 1", conj += " & x = 1";
    constant("sum_of_" + std::to_string(n), "", "proc @(r :> I) iff r = " + sum + "\n", "all r @(r)", {{"r = " + std::to_string(n)}});
    constant("conjunction_of_" + std::to_string(n), "", "proc @(r :> I) iff x = 1 & " + conj + " & r = x\n", "all r @(r)", {{"r = 1"}});
  }
  // A string's characters by index (from 0; past the end fails), as signed bytes.
  {
    std::vector<Row> w;
    std::string text = "ab\xE9";
    // i = 3 is queried but has no row, as it lies one past the end. The other rows are 97, 98 and
    // -23.
    for (int i = 0; i <= 3; i++)
      if (i < 3) w.push_back({"i = " + num(i), "c = " + num((signed char)text[i])});
    // A C++ hex escape takes as many hex digits as follow it, so \xE9 must be followed by
    // something else, here the closing quote.
    add("string_index", "proc @(s :< S, i :< I, c :> I) iff c = s(i)\n", "all i, c i :< [0..3] & @('ab\xE9', i, c)", w);
    // The string a named constant, its index a value and a constant; an i/o string.
    add("string_index_of_constant", "K@ :< S = 'ab\xE9'\nproc @(i :< I, c :> I) iff c = K@(i)\n", "all i, c i :< [0..3] & @(i, c)", w);
    add("string_index_of_constant_by_constant", "K@ :< S = 'ab\xE9'\nproc @(c :> I) iff c = K@(1)\n", "all c @(c)", {{"c = 98"}});
    // Assignment builds the same three characters, so the same rows apply to an i/o string.
    add("string_index_of_io", "proc @(i :< I, c :> I) iff z :. S & z := 'ab' & z := z + '\xE9' & c = z(i)\n",
        "all i, c i :< [0..3] & @(i, c)", w);
  }
  return table::finish(all, {
                            });
}

// Runs one test for each cell returned by cells(); table::check does the comparison. The names
// come from table::nameOf, and googletest needs them to be unique within the suite.
class Builtins : public ::testing::TestWithParam<Cell> {};
TEST_P(Builtins, Cell) { table::check(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, Builtins, ::testing::ValuesIn(cells()), table::nameOf);

}  // namespace
