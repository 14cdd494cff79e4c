// Files: a file of records and an index file filled by a setup query, then read by membership
// (in a query, into outputs and logical variables of a pred, as a test in a proc, negated, and as
// a call of the file's name), by the file routines (DbGet, DbSkip, DbRewind, DbEof, the DbSeek
// family) and by loops that read until a file routine fails; a text file read line by line; and
// the places where file arguments are refused.  The expected records are the ones written.
#include "table.h"

namespace {

using table::Cell;
using table::Row;

const std::vector<std::pair<int, int>> kRecords = {{1, 3}, {2, 2}, {3, 1}};

const char* kHead =
    "Rec = (a : I, b : I)\n"
    "Rows = file Rec\n"
    "Keyed = file Rec[a]\n"
    "F :< Rows = 'rows.db' : Rows\n"
    "G :< Keyed = 'keyed.db' : Keyed\n"
    "Tx :< Ascii = 'lines.txt' : Ascii\n"
    "Sr = (s : S, r : R)\n"
    "Srows = file Sr\n"
    "H :< Srows = 'srows.db' : Srows\n"
    "Pr = (u : I, v : I)\n"
    "Pq = (u : R, v : I)\n"
    "Two = [0..1] -> I\n"
    "subr Fill(f :. Rows) iff DbPut(f, 1, 3) & DbPut(f, 2, 2) & p = (3, 1) : Rec & DbPut(f, p)\n"
    "subr FillKeyed(f :. Keyed) iff DbPut(f, 3, 1) & DbPut(f, 1, 3) & DbPut(f, 2, 2)\n"
    "subr FillS(f :. Srows) iff DbPut(f, 'x', 1.5) & DbPut(f, 'yy', 2.0)\n";

std::vector<Cell> cells() {
  std::vector<Cell> all;
  auto cell = [&](const char* name, const std::string& part, const std::string& query, std::vector<Row> want) {
    Cell c;
    c.name = name;
    c.group = "files";
    c.head = kHead;
    c.part = part;
    c.query = query;
    c.want = want;
    c.files = {{"rows.db", ""}, {"keyed.db", ""}, {"srows.db", ""}, {"lines.txt", "ab\ncd\nefg\n"}};
    c.setup = "Fill(F) & FillKeyed(G) & FillS(H)";
    all.push_back(c);
    return &all.back();
  };
  std::vector<Row> records, absent;
  for (auto& r : kRecords) records.push_back({"x = " + std::to_string(r.first), "y = " + std::to_string(r.second)});
  table::each2(4, 4, [&](int x, int y) {
    if (!std::count(kRecords.begin(), kRecords.end(), std::make_pair(x, y)))
      absent.push_back({"x = " + std::to_string(x), "y = " + std::to_string(y)});
  });
  std::string xy = "all x, y x :< [0..3] & y :< [0..3] & @(x, y)";
  cell("member_query", "", "all x, y (x, y) in F", records);
  cell("member_call_of_file", "", "all x, y F(x, y)", records);
  cell("member_outputs", "pred @(x :> I, y :> I) iff (x, y) in F\n", "all x, y @(x, y)", records);
  cell("member_logical", "pred @(x :: [0..9], y :: [0..9]) iff (x, y) in F\n", "all x, y @(x, y)", records);
  cell("member_test", "proc @(x :< I, y :< I) iff (x, y) in F\n", xy, records);
  cell("member_not", "proc @(x :< I, y :< I) iff ~ (x, y) in F\n", xy, absent);
  cell("member_value_pred", "pred @(x :< I, y :< I) iff (x, y) in F\n", xy, records);
  cell("member_record_value", "proc @(x :< I, y :< I) iff p = (x, y) : Rec & p in F\n", xy, records);
  cell("member_keyed", "", "all x, y (x, y) in G", records);
  std::vector<Row> lines = {{"s = ab"}, {"s = cd"}, {"s = efg"}};
  cell("member_text_lines", "", "all s s in Tx", lines);
  // The file routines.
  cell("get_skip_rewind", "subr @(f :. Rows, a :> I, b :> I) iff DbRewind(f) & DbSkip(f, 1) & DbGet(f, a, b)\n",
       "@(F, x, y)", {{"x = 2", "y = 2"}});
  cell("get_record", "subr @(f :. Rows, p :> Rec) iff DbRewind(f) & DbGet(f, p)\n", "@(F, p)", {{"p = 1,3"}});
  cell("get_past_end_fails", "subr @(f :. Rows, a :> I) iff DbRewind(f) & DbSkip(f, 3) & DbGet(f, a, b)\n", "@(F, x)", {});
  cell("seek_key", "subr @(f :. Keyed, a :> I, b :> I) iff DbSeek(f, 2) & DbGet(f, a, b)\n", "@(G, x, y)", {{"x = 2", "y = 2"}});
  cell("seek_first_next", "subr @(f :. Keyed, a :> I, b :> I) iff DbSeekFirst(f) & DbSeekNext(f) & DbGet(f, a, b)\n",
       "@(G, x, y)", {{"x = 2", "y = 2"}});
  cell("seek_last", "subr @(f :. Keyed, a :> I, b :> I) iff DbSeekLast(f) & DbGet(f, a, b)\n", "@(G, x, y)", {{"x = 3", "y = 1"}});
  // DbGet's fields matched as outputs: compared when they hold a value (a local, a constant, a
  // field or element of a value, an i/o value), given their first value when not (an i/o variable
  // not yet assigned), ignored as `_`; one variable for the whole record, of the record's type or
  // of another tuple of the same fields.
  std::vector<Row> b3 = {{"b = 3"}};
  std::string fb = "@(F, b)";
  cell("get_into_local", "subr @(f :. Rows, b :> I) iff DbRewind(f) & a = 1 & DbGet(f, a, b)\n", fb, b3);
  cell("get_into_local_differs", "subr @(f :. Rows, b :> I) iff DbRewind(f) & a = 2 & DbGet(f, a, b)\n", fb, {});
  cell("get_into_constant", "subr @(f :. Rows, b :> I) iff DbRewind(f) & DbGet(f, 1, b)\n", fb, b3);
  cell("get_into_field", "subr @(f :. Rows, b :> I) iff DbRewind(f) & p = (1, 0) : Rec & DbGet(f, p.a, b)\n", fb, b3);
  cell("get_into_field_differs", "subr @(f :. Rows, b :> I) iff DbRewind(f) & p = (0, 0) : Rec & DbGet(f, p.a, b)\n", fb, {});
  cell("get_into_element", "subr @(f :. Rows, b :> I) iff DbRewind(f) & x = [1, 0] : Two & DbGet(f, x(0), b)\n", fb, b3);
  cell("get_into_io_value", "subr @(f :. Rows, b :> I) iff DbRewind(f) & z :. I & z := 1 & DbGet(f, z, b)\n", fb, b3);
  cell("get_into_io_unset", "subr @(f :. Rows, b :> I) iff DbRewind(f) & z :. I & DbGet(f, _, z) & b = z\n", fb, b3);
  cell("get_anonymous", "subr @(f :. Rows, b :> I) iff DbRewind(f) & DbGet(f, _, b)\n", fb, b3);
  cell("get_record_local", "subr @(f :. Rows, b :> I) iff DbRewind(f) & DbGet(f, p) & b = p.b\n", fb, b3);
  cell("get_record_compared", "subr @(f :. Rows, b :> I) iff DbRewind(f) & q = (1, 3) : Rec & DbGet(f, q) & b = q.b\n", fb, b3);
  cell("get_record_differs", "subr @(f :. Rows, b :> I) iff DbRewind(f) & q = (1, 2) : Rec & DbGet(f, q) & b = 3\n", fb, {});
  cell("get_record_other_tuple", "subr @(f :. Rows, p :> Pr) iff DbRewind(f) & DbGet(f, p)\n", "@(F, p)", {{"p = 1,3"}});
  cell("get_record_io_unset", "subr @(f :. Rows, b :> I) iff DbRewind(f) & z :. Rec & DbGet(f, z) & b = z.b\n", fb, b3);
  cell("get_string_real", "subr @(f :. Srows, s :> S, r :> R) iff DbRewind(f) & DbSkip(f, 1) & DbGet(f, s, r)\n", "@(H, s, r)",
       {{"s = yy", "r = 2."}});
  cell("get_string_real_compared", "subr @(f :. Srows, s :> S) iff DbRewind(f) & DbGet(f, s, 1.5)\n", "@(H, s)", {{"s = x"}});
  cell("access", "subr @(f :. Rows, b :> I) iff DbRewind(f) & DbAccess(f, a, b) & a = 1\n", fb, b3);
  // DbPut and the collectors into a file: one structure for the whole record gives its own fields,
  // converted to the record's (an R field into an I one).
  std::string ab = "@(F, a, b)";
  std::string again = " & DbRewind(f) & DbSkip(f, 1) & DbGet(f, a, b)\n";
  cell("put_record_of_other_layout",
       "subr @(f :. Rows, a :> I, b :> I) iff DbRewind(f) & DbTruncate(f) & p = (2.0, 5) : Pq & DbPut(f, p) & DbRewind(f) & DbGet(f, a, b)\n",
       ab, {{"a = 2", "b = 5"}});
  cell("collect_into_file", "subr @(f :. Rows, a :> I, b :> I) iff DbRewind(f) & DbTruncate(f) & all x, y in f i :< [1..2] & x = i & y = i * 10 end" + again,
       ab, {{"a = 2", "b = 20"}});
  cell("collect_record_into_file",
       "subr @(f :. Rows, a :> I, b :> I) iff DbRewind(f) & DbTruncate(f) & all p in f i :< [1..2] & p = (i, i * 10) : Rec end" + again, ab,
       {{"a = 2", "b = 20"}});
  cell("collect_other_layout_into_file",
       "subr @(f :. Rows, a :> I, b :> I) iff DbRewind(f) & DbTruncate(f) & all p in f i :< [1..2] & p = (i * 2.0, i) : Pq end" + again, ab,
       {{"a = 4", "b = 2"}});
  // Reading until the end: DbEof as a condition, a file routine as a condition.
  int sum = 0;
  for (auto& r : kRecords) sum += r.first * r.second;
  cell("walk_to_eof", "subr @(f :. Rows, c :< I, n :> I) iff if DbEof(f) then n = c else DbGet(f, k, v) & @(f, c + 1, n) end\n",
       "@(F, 0, n)", {{"n = 3"}});
  cell("read_until_get_fails", "subr @(f :. Rows, s :< I, t :> I) iff if DbGet(f, a, b) then @(f, s + a * b, t) else t = s end\n",
       "@(F, 0, t)", {{"t = " + std::to_string(sum)}});
  cell("text_lines_until_get_fails",
       "subr @(f :. Ascii, c :< I, n :> I) iff if DbGet(f, s) then @(f, c + Len(s), n) else n = c end\n", "@(Tx, 0, n)",
       {{"n = 7"}});
  cell("named_file_argument", "subr Cnt(f :. Rows, n :> I) iff DbRewind(f) & DbSkip(f, 2) & DbGet(f, n, m)\nsubr @(n :> I) iff Cnt('rows.db' : Rows, n)\n",
       "@(n)", {{"n = 3"}});
  // Refusals.
  auto refused = [&](const char* name, const std::string& part, int error, const std::string& text) {
    Cell* c = cell(name, part, "@(F)", {});
    c->error = error;
    c->text = text;
    c->setup.clear();
  };
  refused("file_in_pred", "pred @(f :. Rows) iff DbRewind(f)\n", 433, "i/o file arguments not allowed in predicates");
  refused("named_file_in_proc", "proc @(f :. Rows) iff DbRewind('x.db' : Rows)\n", 450,
          "file type input/output argument allowed in \"subr\" only");
  refused("seek_undeclared_index", "subr @(f :. Keyed) iff DbSeek(f.b, 2)\n", 449, "invalid index");
  refused("eof_as_function", "subr @(f :. Rows) iff e = DbEof(f) & e = 1\n", 419, "invalid function call");
  refused("file_field", "subr @(f :. Rows) iff x = f.a & x = 1\n", 404, "unsupported use of index file");
  refused("put_record_of_other_fields", "Ss = (s : S, t : S)\nsubr @(f :. Rows) iff p = ('q', 'r') : Ss & DbPut(f, p)\n", 412,
          "incompatible type, structure expected");
  refused("get_record_of_other_fields", "Ss = (s : S, t : S)\nsubr @(f :. Rows) iff DbRewind(f) & p = ('q', 'r') : Ss & DbGet(f, p)\n", 412,
          "incompatible type, structure expected");
  refused("put_too_many", "subr @(f :. Rows) iff DbPut(f, 1, 2, 3)\n", 410, "too many arguments");
  refused("get_too_few", "subr @(f :. Rows) iff DbGet(f)\n", 409, "argument(s) missing");
  // A file of records with an L field and an enumeration field, read into outputs, a logical L
  // and with the enumeration given; a record with an L32 field cannot be stored (run-time error
  // 2001).
  {
    const std::string head = "Col = Red | Green | Blue\nRe = (a : L, b : Col)\nErows = file Re\nE :< Erows = 'erows.db' : Erows\n"
                             "subr FillE(f :. Erows) iff DbPut(f, 100000000000000000000 : L, Green) & DbPut(f, -3 : L, Blue)\n"
                             "R3 = (a : L32, b : I)\nR3rows = file R3\nE3 :< R3rows = 'r3.db' : R3rows\n"
                             "subr Fill3(f :. R3rows) iff DbPut(f, 5 : L32, 1)\n";
    const std::vector<std::pair<std::string, std::string>> rows = {{"100000000000000000000", "Green"}, {"-3", "Blue"}};
    auto ecell = [&](const char* name, const std::string& part, const std::string& query, std::vector<Row> want) {
      Cell* c = cell(name, part, query, want);
      c->group = "files_L_enumeration";
      c->head = head;
      c->files = {{"erows.db", ""}, {"r3.db", ""}};
      c->setup = "FillE(E)";
      return c;
    };
    std::vector<Row> every, small, blue;
    for (auto& r : rows) {
      every.push_back({"x = " + r.first, "y = " + r.second});
      if (r.first.size() < 3) small.push_back({"x = " + r.first, "y = " + r.second});
      if (r.second == "Blue") blue.push_back({"x = " + r.first});
    }
    ecell("member_L_enumeration_outputs", "pred @(x :> L, y :> Col) iff (x, y) in E\n", "all x, y @(x, y)", every);
    ecell("member_L_logical", "pred @(x :: L[-5..5], y :> Col) iff (x, y) in E\n", "all x, y @(x, y)", small);
    ecell("member_enumeration_given", "pred @(x :> L, y :< Col) iff (x, y) in E\n", "all x @(x, Blue)", blue);
    ecell("member_enumeration_logical", "pred @(x :> L, y :: Col) iff (x, y) in E & y <> Green\n", "all x, y @(x, y)",
          {{"x = -3", "y = Blue"}});
    Cell* c = ecell("record_with_L32_not_stored", "", "Fill3(E3)", {});
    c->setup = "";
    c->raised = 2001;
  }
  return table::finish(all, {
                            });
}

class Files : public ::testing::TestWithParam<Cell> {};
TEST_P(Files, Cell) { table::check(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, Files, ::testing::ValuesIn(cells()), table::nameOf);

}  // namespace
