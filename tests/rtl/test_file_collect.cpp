// `all` into files the program opened: each solution stored with dball goes to a text file as a
// line, to a database once (an equal record already there is not stored again), with every
// index kept in step.
#include "collect.h"
#include "runner.h"
#include "test_db_support.h"

using namespace rtltest;
using namespace dbtest;

namespace {

class FileCollectTest : public FileTest {};

DWORD H(RtlFileHandle* h) { return (DWORD)(ULONG_PTR)h; }

TEST_F(FileCollectTest, SolutionsGoToATextFileAsLines) {
  RtlFileHandle* h = nullptr;
  ASSERT_EQ(dbopen(fileValue(&T_FILEASCII, path("out.txt")), 1, 0, &h), 1);
  for (const char* s : {"b", "a", "b"}) {
    const char* rec = s;
    EXPECT_EQ(dball(H(h), (const DWORD*)&rec), 1);
  }
  dbrewind(h);  // the cursor may be anywhere: solutions are appended at the end
  const char* more = "c";
  dball(H(h), (const DWORD*)&more);
  dbclose(h);
  EXPECT_EQ(readAll(path("out.txt")), "b\r\na\r\nb\r\nc\r\n");
}

// The records collected, in the order of the puts, and what the files must hold after.
TEST_F(FileCollectTest, ADatabaseStoresEachDistinctSolutionOnce) {
  struct Case {
    const char* what;
    const void* type;
  } cases[] = {
      {"without indexes (kept in record order)", &plainPeopleType()},
      {"with indexes (the first on a field with equal keys)", &peopleType()},
  };
  const Person puts[] = {{3, "c"}, {1, "a"}, {3, "d"}, {1, "a"}, {3, "c"}, {2, "b"}};
  int n = 0;
  for (auto& c : cases) {
    RtlFileHandle* h = nullptr;
    ASSERT_EQ(dbopen(fileValue(c.type, path("db" + std::to_string(n++))), 0, 0, &h), 1);
    std::vector<Row> model;
    long seq = 0;
    for (const Person& p : puts) {
      Row r{p.id, p.name, ++seq};
      bool dup = std::find(model.begin(), model.end(), r) != model.end();
      EXPECT_EQ(dball(H(h), (const DWORD*)&p), 1);
      if (!dup) model.push_back(r);
    }
    std::vector<Row> got = fileOrder(h);
    if (c.type == &plainPeopleType()) {
      EXPECT_EQ(got, indexOrder(model, -1)) << c.what;
    } else {
      EXPECT_EQ(got, model) << c.what;
      for (int k : {0, 1, -1}) EXPECT_EQ(indexWalk(h, k), indexOrder(model, k)) << c.what << " index " << k;
    }
    dbclose(h);
  }
}

// `all` into an open file, as generated code runs it: Zqpred_allsols without a collection type
// takes the handle from the file variable and empties the file; each solution is stored with
// dball and failed over; the collection ends when its choice point is reached again.
struct FileCollection {
  DWORD slot = 0;  // the file variable: the handle
  DWORD result = 0;
  std::vector<const void*> solutions;  // the records, in the order the sub-goal finds them
  int passes = 0;
};
struct CollectorState {
  RtlStepCall call;
};
int collectorStep(RtlStep* s, void* state) {
  CollectorState* st = (CollectorState*)state;
  FileCollection* c = (FileCollection*)(ULONG_PTR)rtlStepArgs(s)[0];
  if (s->alt == -1) {
    st->call = RtlStepCall{(const void*)&Zqpred_allsols, 5, {0, (DWORD)(ULONG_PTR)&c->slot, 0,
                                                              (DWORD)(ULONG_PTR)&c->result, 0}};
    return rtlStepSetCall(s, &st->call);
  }
  c->passes++;
  if (s->result == 1) {  // the sub-goal: its solutions, then its end
    for (const void* r : c->solutions) dball(c->slot, (const DWORD*)r);
    Fail();
  }
  s->result = 1;
  return RTL_STEP_SUCCEED;
}
int oneSolution(void*, DWORD) { return 1; }
void runCollection(FileCollection& c) {
  static Code code;
  static void* routine = code.nondet(&collectorStep, 4, sizeof(CollectorState));
  DWORD arg = (DWORD)(ULONG_PTR)&c;
  RtlSearch s{routine, 1, &arg, 0, &oneSolution, nullptr};
  rtlRunSearch(&s);
}

TEST_F(FileCollectTest, AllIntoAnOpenFileEmptiesItFirst) {
  RtlFileHandle* t = nullptr;
  ASSERT_EQ(dbopen(fileValue(&T_FILEASCII, path("lines.txt")), 1, 0, &t), 1);
  const char* stale = "stale";
  dbput(t, &stale);
  FileCollection text;
  text.slot = H(t);
  const char* lines[] = {"x", "y"};  // a text file's record is its one string
  text.solutions = {&lines[0], &lines[1]};
  runCollection(text);
  EXPECT_EQ(text.passes, 2);
  EXPECT_EQ(text.result, 0u);  // no result list: the solutions are in the file
  dbclose(t);
  EXPECT_EQ(readAll(path("lines.txt")), "x\r\ny\r\n");

  RtlFileHandle* h = nullptr;
  ASSERT_EQ(dbopen(fileValue(&peopleType(), path("people")), 0, 0, &h), 1);
  Person old{9, "old"};
  dbput(h, &old);
  FileCollection db;
  db.slot = H(h);
  const Person found[] = {{2, "b"}, {1, "a"}, {2, "b"}, {2, "c"}};
  for (const Person& p : found) db.solutions.push_back(&p);
  runCollection(db);
  Person first{0, nullptr};
  ASSERT_EQ(dbget(h, &first), 1);  // the collection leaves the file rewound
  EXPECT_EQ(first.id, 2);
  EXPECT_STREQ(first.name, "b");
  std::vector<Row> want = {{2, "b", 1}, {1, "a", 2}, {2, "c", 3}};
  EXPECT_EQ(fileOrder(h), want);
  for (int k : {0, 1, -1}) EXPECT_EQ(indexWalk(h, k), indexOrder(want, k)) << "index " << k;
  dbclose(h);
}

TEST_F(FileCollectTest, AReadOnlyFileRefusesSolutions) {
  const DWORD* fv = fileValue(&plainPeopleType(), path("ro"));
  RtlFileHandle* h = nullptr;
  ASSERT_EQ(dbopen(fv, 0, 0, &h), 1);
  dbclose(h);
  ASSERT_EQ(dbopen(fv, 0, 1, &h), 1);
  Person p{1, "x"};
  EXPECT_EQ(raisedBy([&] { dball(H(h), (const DWORD*)&p); }), errorCode(2000));
}

}  // namespace
