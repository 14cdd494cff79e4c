// Database files as outside input: a table of damaged files, each refused with its run-time
// error (never a crash or an endless walk) and left as it was; and files whose writer did not
// finish, which open again as they were at their writer's last commit, their indexes in step.
#include <w32/testhooks.h>

#include <functional>

#include "test_db_support.h"
#include "bigint.h"
#include "rtl_test_console.h"

using namespace rtltest;
using namespace dbtest;

namespace {

// A record with every storable kind: {id: I, name: S, big: L, tags: list of I, u: U, e: enum}.
const char* const kColours[] = {"red", "green", "blue"};
RtlTypeDescI colour = {{RtlKindI, 0, 0, 0}, 0, 2, kColours};
struct ListDesc {
  RtlTypeDesc head;
  RtlFieldList1 list;
};
ListDesc tagList = {{RtlKindList, 0, 0, 0}, {{4, 1}, {{nullptr, &T_H, 0}}}};
RtlFieldList1 payloadA = {{4, 1}, {{"x", &T_H, 0}}};
RtlFieldList1 payloadC = {{4, 1}, {{"s", &T_S, 0}}};
RtlTypeDescUnion3 unionU = {{RtlKindUnion, 0, 0, 0}, 3, {{"A", &payloadA.head}, {"B", nullptr}, {"C", &payloadC.head}}};
FileDesc<6, 1> richType = {{RtlKindFile, 0, 0, 0}, 1, {24, 6},
                           {{"id", &T_H, 0}, {"name", &T_S, 0}, {"big", &T_L, 0}, {"tags", &tagList, 0},
                            {"u", &unionU, 0}, {"e", &colour, 0}},
                           {0}};

struct Rich {
  int id;
  const char* name;
  RtlBig* big;
  RtlListCell* tags;
  RtlUnionValue* u;
  int e;
};

class DbDamageTest : public FileTest {};

// Writes one rich record {7, "abc", 5, [9], A(3), green}; its words on data page 2 are
//   0 id, 1 length, 2 "abc", 3 limb count, 4 limb, 5 marker, 6 tag, 7 end, 8 alternative,
//   9 payload, 10 enum.
void makeRich(const std::string& file) {
  RtlFileHandle* h = nullptr;
  dbopen(fileValue(&richType, file), 0, 0, &h);
  RtlListCell* cell = (RtlListCell*)(ULONG_PTR)rtlHeapAlloc(8);
  cell->next = nullptr;
  ((int*)(cell + 1))[0] = 9;
  RtlUnionValue* u = (RtlUnionValue*)(ULONG_PTR)rtlHeapAlloc(8);
  u->alternative = 0;
  ((int*)(u + 1))[0] = 3;
  Rich r = {7, "abc", rtlBigFromInt(5), cell, u, 1};
  dbput(h, &r);
  dbclose(h);
}

// Opens the file and uses every part of it; the run-time error raised, 0 for none.
DWORD useAll(const std::string& file) {
  return raisedBy([&] {
    RtlFileHandle* h = nullptr;
    dbopen(fileValue(&richType, file), 0, 0, &h);
    Rich r;
    while (dbget(h, &r)) {
    }
    for (dbindex(h, 0, 123, nullptr); !dbeof(h); dbindex(h, 0, 125, nullptr)) dbaccess(h, &r);
    int key = 7;
    dbindex(h, 0, 120, &key);
    dbrewind(h);
    dbdelete(h);
    dbclose(h);
  });
}

void patchWord(const std::string& file, size_t offset, DWORD value) {
  std::string b = readAll(file);
  ASSERT_LE(offset + 4, b.size());
  memcpy(&b[offset], &value, 4);
  writeAll(file, b);
}

TEST_F(DbDamageTest, EachDamagedFileIsRefusedWithItsError) {
  const size_t page = 4096, data = 2 * page + 12;  // the first data page's words
  struct Case {
    const char* what;
    const char* suffix;  // "" the data file, ".000" the index
    size_t offset;
    DWORD value;
    int error;
  } cases[] = {
      {"page size of bitmap page 0", "", 4084, 512, 2006},
      {"magic of page 0", "", 4092, 0x12345678, 2006},
      {"magic of page 1", "", page + 12, 0, 2006},
      {"signature length", "", page + 20, 3, 2015},
      {"signature byte", "", page + 24, 0x0B, 2015},
      {"in-change mark neither 0 nor 1", "", page + 16, 2, 2006},
      {"header pages free in the bitmap", "", 0, 0x20, 2006},
      {"first data page out of the file", "", page + 4, 4000, 2006},
      {"used words above 1021", "", 2 * page + 8, 5000, 2006},
      {"next link out of the file", "", 2 * page + 4, 777777, 2006},
      {"next link to a bitmap page", "", 2 * page + 4, 0, 2006},
      {"string length huge", "", data + 4 * 1, 0x7FFFFFF0, 2006},
      {"string without its NUL", "", data + 4 * 2, 0x64636261, 2006},
      {"limb count huge", "", data + 4 * 3, 0x40000000, 2006},
      {"top limb zero", "", data + 4 * 4, 0, 2006},
      {"list marker", "", data + 4 * 5, 7, 2006},
      {"union alternative", "", data + 4 * 8, 9, 2006},
      {"enumeration value", "", data + 4 * 10, 3, 2006},
      {"record past the last page", "", 2 * page + 8, 4, 2002},
      {"index page size", ".000", 0, 100, 2006},
      {"index root out of the file", ".000", page + 16, 99999, 2006},
      {"index page number word", ".000", 2 * page + 4, 5, 2007},
      {"index used words", ".000", 2 * page + 8, 2000, 2007},
      {"index entry count", ".000", 2 * page + 0, 9, 2007},
      {"index child link", ".000", 2 * page + 12 + 4, 0x7FFF, 2007},
  };
  std::string good = (dir_ / "good").string();
  makeRich(good);
  std::string spare = (dir_ / "spare").string();
  fs::copy_file(good, spare);
  fs::copy_file(good + ".000", spare + ".000");
  ASSERT_EQ(useAll(spare), 0u);  // useAll deletes the record: the cases start from the good file
  int n = 0;
  for (auto& c : cases) {
    std::string f = (dir_ / ("bad" + std::to_string(n++))).string();
    fs::copy_file(good, f);
    fs::copy_file(good + ".000", f + ".000");
    patchWord(f + c.suffix, c.offset, c.value);
    EXPECT_EQ(useAll(f), errorCode(c.error)) << c.what;
    rtlCloseAllFiles();
  }
}

// A data chain that comes back to a page it passed: every walk along it (reading record after
// record, skipping, looking at each record before skipping it, the search for an insertion's
// place) ends with "Invalid database file" once it has passed more pages than the file holds,
// and nothing is written.  Each record fills a page exactly, so the records read along the loop
// are whole and sound: only the walk's length tells the loop.
TEST_F(DbDamageTest, AChainThatLoopsEndsEveryWalkAsDamaged) {
  std::string made = (dir_ / "chain").string();
  RtlFileHandle* h = nullptr;
  dbopen(fileValue(&plainPeopleType(), made), 0, 0, &h);
  std::string pageName(4072, 'n');  // id, length and 1019 words of text: 1021 words
  for (int i = 0; i < 3; i++) {
    Person p{i, pageName.c_str()};
    dbput(h, &p);
  }
  dbclose(h);
  // The chain's pages, in order, from the header.
  std::string bytes = readAll(made);
  auto word = [&](size_t page, size_t w) {
    DWORD v;
    memcpy(&v, &bytes[page * 4096 + 4 * w], 4);
    return v;
  };
  std::vector<DWORD> chain;
  for (DWORD pg = word(1, 1); pg != 1 && chain.size() < 16; pg = word(pg, 1)) chain.push_back(pg);
  ASSERT_GE(chain.size(), 3u);
  for (DWORD pg : chain) ASSERT_TRUE(word(pg, 2) == 0 || word(pg, 2) == 1021) << pg;
  struct Loop {
    const char* what;
    DWORD from, to;
  } loops[] = {
      {"the last page back to the first", chain.back(), chain.front()},
      {"the second page back to the first", chain[1], chain.front()},
  };
  struct Walk {
    const char* what;
    std::function<void(RtlFileHandle*)> run;
  } walks[] = {
      {"DbGet record after record",
       [](RtlFileHandle* g) {
         Person p;
         for (int i = 0; i < 1000 && dbget(g, &p); i++) {
         }
       }},
      {"DbSkip to the end",
       [](RtlFileHandle* g) {
         for (int i = 0; i < 1000 && !dbeof(g); i++) dbskip(g, 1);
       }},
      {"DbAccess, then DbSkip",
       [](RtlFileHandle* g) {
         Person p;
         for (int i = 0; i < 1000 && !dbeof(g); i++) {
           dbaccess(g, &p);
           dbskip(g, 1);
         }
       }},
      {"DbInsert after every record",
       [](RtlFileHandle* g) {
         Person p{99, "last"};
         dbinsert(g, &p);
       }},
  };
  int n = 0;
  for (const Loop& l : loops)
    for (const Walk& w : walks) {
      SCOPED_TRACE(std::string(l.what) + ", " + w.what);
      std::string f = (dir_ / ("loop" + std::to_string(n++))).string();
      fs::copy_file(made, f);
      patchWord(f, l.from * 4096 + 4, l.to);
      std::string before = readAll(f);
      DWORD e = raisedBy([&] {
        RtlFileHandle* g = nullptr;
        dbopen(fileValue(&plainPeopleType(), f), 0, 0, &g);
        w.run(g);
      });
      rtlCloseAllFiles();
      EXPECT_EQ(e, errorCode(2006)) << std::hex << e;
      EXPECT_TRUE(readAll(f) == before) << "the file was written";
      EXPECT_FALSE(fs::exists(f + ".jnl"));
    }
}

TEST_F(DbDamageTest, AllKindsRoundTrip) {
  std::string f = (dir_ / "rich").string();
  makeRich(f);
  RtlFileHandle* h = nullptr;
  dbopen(fileValue(&richType, f), 0, 1, &h);
  Rich r;
  ASSERT_EQ(dbget(h, &r), 1);
  EXPECT_EQ(r.id, 7);
  EXPECT_STREQ(r.name, "abc");
  int v = 0;
  EXPECT_EQ(rtlBigToInt32(r.big, &v), 1);
  EXPECT_EQ(v, 5);
  ASSERT_NE(r.tags, nullptr);
  EXPECT_EQ(((int*)(r.tags + 1))[0], 9);
  EXPECT_EQ(r.tags->next, nullptr);
  EXPECT_EQ(r.u->alternative, 0);
  EXPECT_EQ(((int*)(r.u + 1))[0], 3);
  EXPECT_EQ(r.e, 1);
  EXPECT_EQ(dbget(h, &r), 0);
  dbclose(h);
}

// ---- a writer that did not finish ------------------------------------------------------------
// The people file with n records, closed.
std::vector<Row> makePeople(const std::string& file, int n) {
  RtlFileHandle* h = nullptr;
  dbopen(fileValue(&peopleType(), file), 0, 0, &h);
  for (int i = 0; i < n; i++) {
    std::string name(1 + (i * 37) % 700, (char)('a' + i % 26));
    Person p{(i * 7) % 13, name.c_str()};
    dbput(h, &p);
  }
  std::vector<Row> rows = fileOrder(h);
  dbclose(h);
  return rows;
}

const char* const kPeopleFiles[] = {"", ".000", ".001", ".ix0"};

// What a reader finds: the records in file order, and the check that each index walks them all
// in its key order.
std::vector<Row> readPeople(const std::string& file, DWORD* error) {
  std::vector<Row> got;
  *error = raisedBy([&] {
    RtlFileHandle* h = nullptr;
    dbopen(fileValue(&peopleType(), file), 0, 0, &h);
    got = fileOrder(h);
    for (int k : {0, 1, -1}) {
      std::vector<Row> walk = indexWalk(h, k), want = got;
      auto byKey = [k](const Row& a, const Row& b) { return cmpKey(k, a, b) < 0; };
      EXPECT_TRUE(std::is_sorted(walk.begin(), walk.end(), byKey)) << "index " << k;
      auto full = [](const Row& a, const Row& b) { return cmpKey(-1, a, b) < 0; };
      std::sort(walk.begin(), walk.end(), full);
      std::sort(want.begin(), want.end(), full);
      EXPECT_EQ(walk, want) << "index " << k;
    }
    dbclose(h);
  });
  rtlCloseAllFiles();
  return got;
}

DWORD markOf(const std::string& file) {
  std::string b = readAll(file);
  DWORD w = 0xFFFFFFFFu;
  if (b.size() >= 4096 + 20) memcpy(&w, &b[4096 + 16], 4);
  return w;
}

// The mark of a file whose writer died, alone or with damage that the writer's death leaves behind
// in the derived parts (indexes, bitmaps): the file opens with all its records, every index in
// step, the mark back to 0, and the console says once what was recovered.
TEST_F(DbDamageTest, AFileWhoseWriterDiedIsRecovered) {
  const size_t page = 4096;
  struct Case {
    const char* what;
    const char* suffix;
    size_t offset;
    DWORD value;
    const char* said;  // in the console's text
  } cases[] = {
      {"the mark alone", "", page + 16, 1, "indexes agree with the data"},
      {"an index root that is stale", ".000", page + 16, 5, "rebuilt from the data: "},
      {"an index entry naming another record", ".001", 2 * page + 12 + 8, 3, "rebuilt from the data: "},
      {"an index entry count", ".ix0", 2 * page + 0, 9, "rebuilt from the data: "},
      {"an index header", ".000", page + 12, 0, "rebuilt from the data: "},
      {"an index bitmap that leaves the root free", ".001", 12, 0x80, "rebuilt from the data: "},
      {"a data bitmap that leaves the chain's pages free", "", 0, 0xE0, "indexes agree with the data"},
  };
  ASSERT_TRUE(rtlConsoleSetup(400, 25, 8, FALSE));
  std::string good = path("good");
  std::vector<Row> rows = makePeople(good, 30);
  ASSERT_GT(fs::file_size(good), 4 * page);  // records on several data pages
  int n = 0;
  for (auto& c : cases) {
    std::string f = path("died" + std::to_string(n++));
    for (const char* x : kPeopleFiles) fs::copy_file(good + x, f + x);
    patchWord(f, page + 16, 1);
    if (*c.suffix || c.offset != page + 16) patchWord(f + c.suffix, c.offset, c.value);
    rtlConsoleClear();
    DWORD e = 0;
    EXPECT_EQ(readPeople(f, &e), rows) << c.what;
    EXPECT_EQ(e, 0u) << c.what;
    EXPECT_EQ(markOf(f), 0u) << c.what;
    EXPECT_TRUE(readAll(f).substr(0, page) == readAll(good).substr(0, page)) << c.what << ": the data bitmap";
    std::string said = consoleText();
    EXPECT_NE(said.find("was left open by a writer that did not finish"), std::string::npos) << c.what << ": " << said;
    EXPECT_NE(said.find("30 records"), std::string::npos) << c.what << ": " << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << c.what << ": " << said;
    // Recovered once: the next reader opens the file as any other.
    rtlConsoleClear();
    EXPECT_EQ(readPeople(f, &e), rows) << c.what;
    EXPECT_EQ(consoleText().find("did not finish"), std::string::npos) << c.what;
    // And the writer goes on.
    RtlFileHandle* h = nullptr;
    dbopen(fileValue(&peopleType(), f), 0, 0, &h);
    Person p{99, "more"};
    dbeofset(h);
    dbput(h, &p);
    dbclose(h);
    rtlCloseAllFiles();
    std::vector<Row> more = rows;
    more.push_back({99, "more", 0});
    EXPECT_EQ(readPeople(f, &e), more) << c.what;
  }
}

// A file whose writer died but whose data chain does not hold is damaged: refused with 2006,
// and none of its files is changed, nor the journal the writer left beside it.
TEST_F(DbDamageTest, ADamagedFileWithTheMarkIsRefusedAndLeftAsItIs) {
  const size_t page = 4096, data = 2 * page + 12;
  // The first records' words on data page 2: 0 id, 1 length 2, 2 "a"; 3 id, 4 length 39, 5-14
  // the string; 15 id, 16 length 76, 17-35 the string, its NUL the last byte of word 35.
  struct Case {
    const char* what;
    size_t offset;
    DWORD value;
  } cases[] = {
      {"first data page out of the file", page + 4, 4000},
      {"last data page not the chain's last", page + 0, 2},
      {"used words above 1021", 2 * page + 8, 5000},
      {"next link out of the file", 2 * page + 4, 777777},
      {"a record cut short", 2 * page + 8, 4},
      {"string length huge", data + 4, 0x7FFFFFF0},
      {"a string length that takes in the next record up to its NUL", data + 4 * 4, 124},
      {"magic of page 0", 4092, 0x12345678},
  };
  std::string good = path("good");
  makePeople(good, 30);
  // The same file as a writer leaves it that dies in its first change: the journal holds the
  // image of page 1 and the sizes.
  std::string died = path("died");
  for (const char* x : kPeopleFiles) fs::copy_file(good + x, died + x);
  RtlFileHandle* h = nullptr;
  dbopen(fileValue(&peopleType(), died), 0, 0, &h);
  Person more{99, "more"};
  dbeofset(h);
  dbput(h, &more);
  std::string journal = readAll(died + ".jnl");
  ASSERT_GT(journal.size(), 512u);
  rtlCloseAllFiles();
  int n = 0;
  for (auto& c : cases) {
    for (bool withJournal : {false, true}) {
      // The journal's image of page 1 would put back damage there.
      if (withJournal && c.offset >= page && c.offset < 2 * page) continue;
      std::string what = std::string(c.what) + (withJournal ? ", with the journal" : "");
      std::string f = path("bad" + std::to_string(n++));
      for (const char* x : kPeopleFiles) fs::copy_file(good + x, f + x);
      if (withJournal) writeAll(f + ".jnl", journal);
      patchWord(f, page + 16, 1);
      patchWord(f, c.offset, c.value);
      std::vector<std::string> before;
      for (const char* x : kPeopleFiles) before.push_back(readAll(f + x));
      DWORD e = 0;
      readPeople(f, &e);
      EXPECT_EQ(e, errorCode(2006)) << what;
      for (size_t i = 0; i < before.size(); i++) EXPECT_TRUE(readAll(f + kPeopleFiles[i]) == before[i]) << what << kPeopleFiles[i];
      if (withJournal) EXPECT_TRUE(fs::exists(f + ".jnl") && readAll(f + ".jnl") == journal) << what << ": the journal";
      else EXPECT_FALSE(fs::exists(f + ".jnl")) << what;
    }
  }
}

// The files of a writer as they are on the disk at one moment of its session (copied as a kill
// would leave them): they open as they were at the last DbFlush.
TEST_F(DbDamageTest, ACopyTakenInsideASessionOpensAsItsLastFlush) {
  std::string live = path("live");
  std::vector<Row> rows = makePeople(live, 200);
  RtlFileHandle* h = nullptr;
  dbopen(fileValue(&peopleType(), live), 0, 0, &h);
  for (int i = 0; i < 5; i++) {
    Person p{100 + i, "flushed"};
    dbrewind(h);
    dbskip(h, 17 * i);
    dbput(h, &p);
  }
  dbindex(h, 0, RTL_DB_FLUSH_OP, nullptr);
  std::vector<Row> flushed = fileOrder(h);
  // Enough changes after it that the cache writes data pages back and indexes split.
  std::string big(900, 'z');
  for (int i = 0; i < 300; i++) {
    Person p{i % 40, i % 3 ? big.c_str() : "small"};
    dbrewind(h);
    dbskip(h, (i * 31) % 150);
    if (i % 4 == 3) dbdelete(h);
    else dbput(h, &p);
  }
  std::string copy = path("copy");
  for (const char* x : kPeopleFiles) fs::copy_file(live + x, copy + x);
  ASSERT_TRUE(fs::exists(live + ".jnl"));
  fs::copy_file(live + ".jnl", copy + ".jnl");
  EXPECT_EQ(markOf(copy), 1u);
  dbclose(h);
  EXPECT_FALSE(fs::exists(live + ".jnl"));
  EXPECT_EQ(markOf(live), 0u);
  DWORD e = 0;
  std::vector<Row> got = readPeople(copy, &e);
  EXPECT_EQ(e, 0u);
  EXPECT_TRUE(got == flushed) << got.size() << " records, " << flushed.size() << " at the flush";
  EXPECT_EQ(markOf(copy), 0u);
  EXPECT_FALSE(fs::exists(copy + ".jnl"));
  (void)rows;
}

// The calls that change files, as the layer reports them.
std::vector<std::pair<DWORD, std::string>> changeCalls;
void noteChange(DWORD call, LPCSTR path) { changeCalls.push_back({call, path}); }

// The same folder, written with or without a closing separator.
bool sameFolder(std::string a, std::string b) {
  while (a.size() > 1 && a.back() == '/') a.pop_back();
  while (b.size() > 1 && b.back() == '/') b.pop_back();
  return a == b;
}

// A new database is made under a passing name and moved to its own: the opening forces the
// folder after the move, so that a crash after it (before any change) keeps the new file.
TEST_F(DbDamageTest, ANewFileIsInItsFolderOnTheDiskWhenItIsOpen) {
  std::string f = path("fresh");
  changeCalls.clear();
  w32SetFileChangeHook(&noteChange);
  RtlFileHandle* h = nullptr;
  dbopen(fileValue(&peopleType(), f), 0, 0, &h);
  w32SetFileChangeHook(nullptr);
  dbclose(h);
  size_t moved = SIZE_MAX, forced = SIZE_MAX;
  for (size_t i = 0; i < changeCalls.size(); i++) {
    const auto& c = changeCalls[i];
    if (c.first == W32_FILE_CHANGE_MOVE && c.second == f + ".new") moved = i;
    if (c.first == W32_FILE_CHANGE_FLUSH && sameFolder(c.second, dir_.string())) forced = i;
  }
  ASSERT_NE(moved, SIZE_MAX) << "the move into place";
  ASSERT_NE(forced, SIZE_MAX) << "a force of the folder";
  EXPECT_GT(forced, moved);
}

// The journal's name reaches the disk before the mark does: the folder is forced once, after the
// journal's header and before the data file's first write, and not again while the journal
// stays (a DbFlush starts it again in the same file).
TEST_F(DbDamageTest, TheFolderIsForcedOnceTheJournalIsMade) {
  std::string f = path("p");
  RtlFileHandle* h = nullptr;
  dbopen(fileValue(&peopleType(), f), 0, 0, &h);
  changeCalls.clear();
  w32SetFileChangeHook(&noteChange);
  Person p{1, "one"};
  dbput(h, &p);
  dbindex(h, 0, RTL_DB_FLUSH_OP, nullptr);
  dbput(h, &p);
  dbclose(h);
  w32SetFileChangeHook(nullptr);
  auto same = sameFolder;
  std::vector<size_t> folder;
  size_t journalForced = SIZE_MAX, dataWritten = SIZE_MAX;
  for (size_t i = 0; i < changeCalls.size(); i++) {
    const auto& c = changeCalls[i];
    if (c.first == W32_FILE_CHANGE_FLUSH && same(c.second, dir_.string())) folder.push_back(i);
    if (c.first == W32_FILE_CHANGE_FLUSH && c.second == f + ".jnl" && journalForced == SIZE_MAX) journalForced = i;
    if (c.first == W32_FILE_CHANGE_WRITE && c.second == f && dataWritten == SIZE_MAX) dataWritten = i;
  }
  ASSERT_EQ(folder.size(), 1u) << "forces of the folder";
  EXPECT_LT(journalForced, folder[0]);
  EXPECT_LT(folder[0], dataWritten);
}

// DbFlush answers 1 on a file of every kind; on a text file the lines are on the disk after it.
TEST_F(DbDamageTest, DbFlushWritesOutEveryKindOfFile) {
  RtlFileHandle* text = nullptr;
  ASSERT_EQ(dbopen(fileValue(&T_FILEASCII, path("t.txt")), 1, 0, &text), 1);
  const char* line = "first";
  dbput(text, &line);
  EXPECT_EQ(dbindex(text, 0, RTL_DB_FLUSH_OP, nullptr), 1);
  EXPECT_EQ(readAll(path("t.txt")), "first\r\n");
  RtlFileHandle* table = nullptr;
  ASSERT_EQ(dbopen(fileValue(&plainPeopleType(), ""), 0, 0, &table), 1);
  EXPECT_EQ(dbindex(table, 0, RTL_DB_FLUSH_OP, nullptr), 1);
  RtlFileHandle* db = nullptr;
  ASSERT_EQ(dbopen(fileValue(&peopleType(), path("p")), 0, 0, &db), 1);
  EXPECT_EQ(dbindex(db, 0, RTL_DB_FLUSH_OP, nullptr), 1);  // nothing changed yet
  Person p{1, "one"};
  dbput(db, &p);
  EXPECT_EQ(dbindex(db, 0, RTL_DB_FLUSH_OP, nullptr), 1);
  EXPECT_EQ(markOf(path("p")), 1u);  // still open for change, its journal empty again
  EXPECT_EQ(fs::file_size(path("p.jnl")), 512u);
}

}  // namespace
