// A file value without a name opens a memory-resident table: its records come back in order and
// each once, and the cursor operations of files work on it (rewind, skip, read with and without
// moving, the end, truncating at the cursor); the rules for opening and closing hold as for a
// database, and the table goes with its last handle.
#include <functional>
#include <string>
#include <vector>

#include "collect.h"
#include "test_db_support.h"

using namespace rtltest;
using namespace dbtest;

namespace {

class MemTableFile : public FileTest {
 protected:
  RtlFileHandle* open(const DWORD* fv, int access = 0) {
    RtlFileHandle* h = nullptr;
    EXPECT_EQ(dbopen(fv, 0, access, &h), 1);
    return h;
  }
  // Every record from the cursor on, as "id:name".
  static std::vector<std::string> rest(RtlFileHandle* h) {
    std::vector<std::string> out;
    Person p{};
    while (dbget(h, &p)) out.push_back(std::to_string(p.id) + ":" + p.name);
    return out;
  }
  static void put(RtlFileHandle* h, int id, const char* name) {
    Person p{id, name};
    EXPECT_EQ(dbput(h, &p), 1);
  }
};

TEST_F(MemTableFile, RecordsComeBackInOrderOnceAndTheCursorOperationsWork) {
  const DWORD* fv = fileValue(&plainPeopleType(), "");
  RtlFileHandle* h = open(fv);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(dbeof(h), 1) << "empty after opening";
  put(h, 3, "c");
  put(h, 1, "a");
  put(h, 2, "b");
  put(h, 1, "a");  // already there
  Person dup{2, "b"};
  EXPECT_EQ(dbinsert(h, &dup), 0) << "an insert of a record that is there is refused";
  Person fresh{4, "d"};
  EXPECT_EQ(dbinsert(h, &fresh), 1);
  EXPECT_EQ(rtlFileAlias(h), std::string("_FILE"));

  dbrewind(h);
  EXPECT_EQ(rest(h), (std::vector<std::string>{"1:a", "2:b", "3:c", "4:d"}));
  EXPECT_EQ(dbeof(h), 1);

  struct Step {
    const char* what;
    std::function<void(RtlFileHandle*)> move;
    std::vector<std::string> after;
  } steps[] = {
      {"rewind", [](RtlFileHandle* f) { dbrewind(f); }, {"1:a", "2:b", "3:c", "4:d"}},
      {"skip 2", [](RtlFileHandle* f) {
         dbrewind(f);
         EXPECT_EQ(dbskip(f, 2), 1);
       }, {"3:c", "4:d"}},
      {"skip past the end", [](RtlFileHandle* f) {
         dbrewind(f);
         EXPECT_EQ(dbskip(f, 9), 1);
       }, {}},
      {"skip backwards", [](RtlFileHandle* f) {
         dbrewind(f);
         EXPECT_EQ(dbskip(f, -1), 0);
       }, {"1:a", "2:b", "3:c", "4:d"}},
      {"access does not move",
       [](RtlFileHandle* f) {
         dbrewind(f);
         dbskip(f, 1);
         Person p{};
         EXPECT_EQ(dbaccess(f, &p), 1);
         EXPECT_EQ(p.id, 2);
         EXPECT_EQ(dbaccess(f, &p), 1);
         EXPECT_EQ(p.id, 2);
       },
       {"2:b", "3:c", "4:d"}},
      {"to the end", [](RtlFileHandle* f) {
         dbrewind(f);
         dbeofset(f);
         EXPECT_EQ(dbeof(f), 1);
       }, {}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.move(h);
    EXPECT_EQ(rest(h), s.after);
  }

  // Truncating at the cursor drops the records from there on; they can be stored again.
  dbrewind(h);
  dbskip(h, 2);
  EXPECT_EQ(dbreset(h), 1);
  dbrewind(h);
  EXPECT_EQ(rest(h), (std::vector<std::string>{"1:a", "2:b"}));
  put(h, 3, "c");
  dbrewind(h);
  EXPECT_EQ(rest(h), (std::vector<std::string>{"1:a", "2:b", "3:c"}));
  EXPECT_EQ(rtlDbClear(h), 1);
  EXPECT_EQ(dbeof(h), 1);
  dbrewind(h);
  EXPECT_EQ(rest(h), std::vector<std::string>{});

  // Index operations and deleting have nothing to work on.
  EXPECT_EQ(raisedBy([&] { dbdelete(h); }), errorCode(2001));
  EXPECT_EQ(raisedBy([&] { dbindex(h, 0, 120, &dup); }), errorCode(2001));
  EXPECT_EQ(dbclose(h), 1);
}

TEST_F(MemTableFile, OpeningAndClosingFollowTheRulesOfFiles) {
  const DWORD* fv = fileValue(&plainPeopleType(), "");
  const DWORD* other = fileValue(&plainPeopleType(), "");
  int tables = rtlCollectOpenTables();
  // A reader first, then a writer of the same file value: one table, a cursor each.
  RtlFileHandle* r = open(fv, 1);
  RtlFileHandle* w = open(fv);
  put(w, 7, "g");
  EXPECT_EQ(raisedBy([&] { RtlFileHandle* again = nullptr; dbopen(fv, 0, 1, &again); }), errorCode(2004))
      << "the file value is held by a writer";
  // Another file value without a name has a table of its own.
  RtlFileHandle* o = open(other);
  EXPECT_EQ(dbeof(o), 1);
  EXPECT_EQ(rest(r), std::vector<std::string>{"7:g"});
  EXPECT_EQ(rest(w), std::vector<std::string>{"7:g"}) << "the writer's cursor is its own";
  Person p{8, "h"};
  EXPECT_EQ(raisedBy([&] { dbput(r, &p); }), errorCode(2000));
  EXPECT_EQ(rtlCollectOpenTables(), tables + 2);
  EXPECT_EQ(dbclose(w), 1);
  EXPECT_EQ(dbclose(r), 1);
  EXPECT_EQ(rtlCollectOpenTables(), tables + 1) << "the table goes with its last handle";
  w = open(fv);
  EXPECT_EQ(dbeof(w), 1) << "opened again, the table is new";
  rtlCloseAllFiles();
  EXPECT_EQ(rtlCollectOpenTables(), tables);
  EXPECT_EQ(rtlOpenHandleCount(), 0);
}

// A table grown past its first slot array keeps its records in arrival order and looks for equal
// ones by a hash: records cut off by truncating must not count as present afterwards.
TEST_F(MemTableFile, ALargeTableTruncatedTakesTheDroppedRecordsAgain) {
  const DWORD* fv = fileValue(&plainPeopleType(), "");
  RtlFileHandle* h = open(fv);
  // The first slot array's worth stays sorted; from then on records are kept as they come.
  for (int i = 1; i <= 20000; i++) put(h, i, "x");
  put(h, 17000, "x");            // a duplicate, refused through the hash
  EXPECT_EQ(dbskip(h, 100), 1);  // 1 to 100 stay
  EXPECT_EQ(dbreset(h), 1);
  put(h, 16500, "x");  // was dropped: stored again
  put(h, 50, "x");     // still there
  dbrewind(h);
  std::vector<std::string> all = rest(h);
  ASSERT_EQ(all.size(), 101u);
  EXPECT_EQ(all[99], "100:x");
  EXPECT_EQ(all.back(), "16500:x");
  dbclose(h);
}

}  // namespace
