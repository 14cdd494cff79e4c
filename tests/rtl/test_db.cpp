// The index-file database: records put, inserted and deleted at the cursor with every index kept
// in step, checked against an in-memory model after random operations and reopening; the nine
// seek operations against the model; the file format's edge cases; the rules for opening.
#include <random>

#include "test_db_support.h"

using namespace rtltest;
using namespace dbtest;

namespace {

class DbTest : public FileTest {
 protected:
  RtlFileHandle* open(const DWORD* fv, int access = 0) {
    RtlFileHandle* h = nullptr;
    EXPECT_EQ(dbopen(fv, 0, access, &h), 1);
    return h;
  }
};

// Random operations on a file with an I, a string and a whole-record index.
class RandomRun {
 public:
  // fast: positions are found through the whole-record index instead of skipping from the start,
  // and record-order inserts (a scan from the start) are rare.
  RandomRun(const std::string& file, unsigned seed, int longEvery, bool fast = false)
      : rng_(seed), longEvery_(longEvery), fast_(fast) {
    fv_ = fileValue(&peopleType(), file);
    reopen();
  }
  ~RandomRun() { dbclose(h_); }
  void reopen() {
    if (h_) dbclose(h_);
    h_ = nullptr;
    dbopen(fv_, 0, 0, &h_);
  }
  std::string randomName() {
    int n = (longEvery_ && rng_() % longEvery_ == 0) ? 300 + (int)(rng_() % 2700) : 1 + (int)(rng_() % 12);
    std::string s;
    for (int i = 0; i < n; i++) s += (rng_() % 9 == 0) ? '\xe4' : (char)('a' + rng_() % 4);
    return s;
  }
  // Puts the data cursor on row `at` (the first of the rows equal to it in the model).
  int position(int at) {
    if (!fast_ || at >= (int)rows_.size()) {
      dbrewind(h_);
      dbskip(h_, at);
      return at;
    }
    const Row& r = rows_[at];
    int first = at;
    for (int i = 0; i < (int)rows_.size(); i++)
      if (rows_[i] == r && rows_[i].seq < rows_[first].seq) first = i;
    Person key{r.id, r.name.c_str()};
    dbindex(h_, -1, 120, &key);
    return first;
  }
  void step(bool allowReopen) {
    int size = (int)rows_.size();
    int op = (int)(rng_() % 100);
    if (fast_ && op >= 50 && op < 65 && rng_() % 20) op = 30;
    Row r{(int)(rng_() % 50) - 10, randomName(), ++seq_};
    Person p{r.id, r.name.c_str()};
    DWORD top = rtlHeapGetTop();
    if (op < 30) {  // append
      dbeofset(h_);
      ASSERT_EQ(dbput(h_, &p), 1);
      rows_.push_back(r);
    } else if (op < 50) {  // put in the middle
      int at = position(size ? (int)(rng_() % (size + 1)) : 0);
      ASSERT_EQ(dbput(h_, &p), 1);
      rows_.insert(rows_.begin() + at, r);
    } else if (op < 65) {  // insert in record order
      size_t at = 0;
      bool dup = false;
      for (; at < rows_.size(); at++) {
        int c = cmpKey(-1, r, rows_[at]);
        if (c == 0) dup = true;
        if (c <= 0) break;
      }
      ASSERT_EQ(dbinsert(h_, &p), 1);
      if (!dup) rows_.insert(rows_.begin() + (long)at, r);
    } else if (op < 98) {  // delete
      if (!size) {
        dbrewind(h_);
        EXPECT_EQ(dbdelete(h_), 0);
      } else {
        int at = position((int)(rng_() % size));
        ASSERT_EQ(dbdelete(h_), 1);
        rows_.erase(rows_.begin() + at);
      }
    } else if (allowReopen) {
      reopen();
    }
    rtlHeapSetTop(top);
  }
  void check(const std::string& where) {
    ASSERT_EQ(fileOrder(h_), rows_) << where;
    for (int k : {0, 1, -1}) ASSERT_EQ(indexWalk(h_, k), indexOrder(rows_, k)) << where << " index " << k;
  }
  void append(int id, const char* name) {
    Person p{id, name};
    dbeofset(h_);
    ASSERT_EQ(dbput(h_, &p), 1);
    rows_.push_back(Row{id, name, ++seq_});
  }
  std::vector<Row> rows_;
  RtlFileHandle* h_ = nullptr;

 private:
  std::mt19937 rng_;
  int longEvery_;
  bool fast_;
  long seq_ = 0;
  const DWORD* fv_;
};

TEST_F(DbTest, EveryIndexFollowsEveryStepOfARandomRun) {
  RandomRun run(path("people"), 11, 8);
  for (int i = 0; i < 400; i++) {
    run.step(true);
    run.check("step " + std::to_string(i));
    if (HasFatalFailure()) return;
  }
}

// Ten thousand records (long runs of equal keys in every index, records over a page among them)
// grown by random operations, reopened and checked on the way.  The growth runs in three stages
// side by side: from an empty file, and from files of 5 000 and 7 500 appended records.
struct GrowthStage {
  const char* name;
  unsigned seed;
  size_t from, to;  // records appended first, records grown to
};
void PrintTo(const GrowthStage& g, std::ostream* os) { *os << g.name; }

class DbGrowth : public DbTest, public ::testing::WithParamInterface<GrowthStage> {};

TEST_P(DbGrowth, TenThousandRecordsGrowThroughRandomOperationsAndReopening) {
  const GrowthStage& g = GetParam();
  RandomRun run(path("big"), g.seed, 40, true);
  for (size_t i = 0; run.rows_.size() < g.from; i++)
    run.append((int)(i % 97), i % 2 ? "grow" : run.randomName().c_str());
  if (g.from) run.reopen();
  int steps = 0;
  while (run.rows_.size() < g.to) {
    run.step(true);
    run.append((int)(run.rows_.size() % 97), "grow");
    if (++steps % 2000 == 0) {
      run.reopen();
      run.check("growing, step " + std::to_string(steps));
      if (HasFatalFailure()) return;
    }
  }
  run.reopen();
  run.check("grown");
}

INSTANTIATE_TEST_SUITE_P(Stages, DbGrowth,
                         ::testing::Values(GrowthStage{"FromEmpty", 2027, 0, 5000},
                                           GrowthStage{"From5000", 2029, 5000, 7500},
                                           GrowthStage{"From7500", 2031, 7500, 10000}),
                         [](const ::testing::TestParamInfo<GrowthStage>& i) { return std::string(i.param.name); });

TEST_F(DbTest, TenThousandRecordsSurviveRandomOperationsAndReopening) {
  RandomRun run(path("big"), 2028, 40, true);
  for (int i = 0; run.rows_.size() < 10000; i++)
    run.append(i % 97, i % 2 ? "grow" : run.randomName().c_str());
  run.reopen();
  for (int i = 0; i < 3000; i++) run.step(true);
  run.reopen();
  run.check("after reopening");
}

}  // namespace

namespace {

// The index position of the model: -1 when not positioned.
struct SeekModel {
  std::vector<Row> order;
  int pos = -1;
  // The entry the data cursor goes to, -1 for the end.
  int apply(int op, int key) {
    int n = (int)order.size();
    auto same = [&](int a, int b) { return order[a].id == order[b].id; };
    switch (op) {
      case 120:
        for (int i = 0; i < n; i++)
          if (order[i].id == key) return pos = i;
        pos = -1;
        return -1;
      case 123: return n ? (pos = 0) : (pos = -1, -1);
      case 124: return n ? (pos = n - 1) : (pos = -1, -1);
      case 125:
        if (pos < 0) return n ? (pos = 0) : -1;
        if (pos + 1 < n) return ++pos;
        return -1;
      case 126:
        if (pos < 0) return n ? (pos = n - 1) : -1;
        if (pos > 0) return --pos;
        return -1;
      case 121:
      case 122: {
        if (pos < 0) return -1;
        int d = op == 121 ? 1 : -1, start = pos;
        for (int i = pos + d; i >= 0 && i < n; i += d) {
          pos = i;
          if (!same(i, start)) return i;
        }
        return -1;
      }
      case 127:
      case 128: {
        if (pos < 0) return -1;
        int i = pos + (op == 127 ? 1 : -1);
        if (i < 0 || i >= n) return -1;
        bool eq = same(i, pos);
        pos = i;
        return eq ? i : -1;
      }
    }
    return -1;
  }
};

TEST_F(DbTest, TheNineSeeksAgreeWithTheModel) {
  const DWORD* fv = fileValue(&peopleType(), path("seek"));
  RtlFileHandle* h = open(fv);
  std::mt19937 rng(5);
  std::vector<Row> rows;
  for (int i = 0; i < 300; i++) {
    Row r{(int)(rng() % 6), "n" + std::to_string(i), i};
    Person p{r.id, r.name.c_str()};
    dbeofset(h);
    dbput(h, &p);
    rows.push_back(r);
  }
  SeekModel m;
  m.order = indexOrder(rows, 0);
  const int ops[] = {120, 121, 122, 123, 124, 125, 126, 127, 128};
  for (int i = 0; i < 3000; i++) {
    int op = ops[rng() % 9];
    int key = (int)(rng() % 8) - 1;  // -1 and 6 are missing
    int want = m.apply(op, key);
    ASSERT_EQ(dbindex(h, 0, op, &key), 1);
    ASSERT_EQ(dbeof(h), want < 0 ? 1 : 0) << "step " << i << " op " << op << " key " << key;
    if (want >= 0) {
      Person p{0, nullptr};
      ASSERT_EQ(dbaccess(h, &p), 1);
      ASSERT_EQ(std::string(p.name), m.order[want].name) << "step " << i << " op " << op << " key " << key;
    }
  }
  dbclose(h);
}

TEST_F(DbTest, SeeksOnTheStringAndWholeRecordIndexesTakeTheKeyByAddress) {
  const DWORD* fv = fileValue(&peopleType(), path("keys"));
  RtlFileHandle* h = open(fv);
  const char* names[] = {"b", "a", "c", "a"};
  for (int i = 0; i < 4; i++) {
    Person p{i, names[i]};
    dbput(h, &p);
  }
  const char* a = "a";
  dbindex(h, 1, 120, &a);
  Person p{0, nullptr};
  ASSERT_EQ(dbaccess(h, &p), 1);
  EXPECT_EQ(p.id, 1);  // equal keys in the order of their puts
  dbindex(h, 1, 127, nullptr);
  ASSERT_EQ(dbaccess(h, &p), 1);
  EXPECT_EQ(p.id, 3);
  dbindex(h, 1, 127, nullptr);
  EXPECT_EQ(dbeof(h), 1);
  Person key{2, "c"};
  dbindex(h, -1, 120, &key);
  ASSERT_EQ(dbaccess(h, &p), 1);
  EXPECT_EQ(p.id, 2);
  Person missing{2, "a"};
  dbindex(h, -1, 120, &missing);
  EXPECT_EQ(dbeof(h), 1);
  EXPECT_EQ(raisedBy([&] { dbindex(h, 1, 119, nullptr); }), errorCode(2001));
  EXPECT_EQ(raisedBy([&] { dbindex(h, 7, 123, nullptr); }), errorCode(2001));
  dbclose(h);
}

TEST_F(DbTest, LayoutOfANewFileAndItsEdgeCases) {
  // One string field, no indexes: pages 0 to 2, 3 pages after closing.
  static FileDesc<1, 0> oneString = {{RtlKindFile, 0, 0, 0}, 0, {4, 1}, {{"s", &T_S, 0}}, {0}};
  const DWORD* fv = fileValue(&oneString, path("one"));
  RtlFileHandle* h = open(fv);
  EXPECT_EQ(dbeof(h), 1);
  dbclose(h);
  EXPECT_EQ(fs::file_size(path("one")), 3u * 4096);
  // A record longer than a page is written across pages and read back whole.
  h = open(fv);
  std::string longText(9000, 'z');
  const char* s = longText.c_str();
  dbput(h, &s);
  const char* small = "after";
  dbput(h, &small);
  dbclose(h);
  h = open(fv);
  const char* got = nullptr;
  ASSERT_EQ(dbget(h, &got), 1);
  EXPECT_EQ(std::string(got), longText);
  ASSERT_EQ(dbget(h, &got), 1);
  EXPECT_STREQ(got, "after");
  EXPECT_EQ(dbget(h, &got), 0);
  // dbinsert of an equal record changes nothing; delete at the end answers 0.
  EXPECT_EQ(dbinsert(h, &s), 1);
  dbeofset(h);
  EXPECT_EQ(dbdelete(h), 0);
  dbclose(h);
  h = open(fv, 1);
  int n = 0;
  while (dbget(h, &got)) n++;
  EXPECT_EQ(n, 2);
  EXPECT_EQ(raisedBy([&] { dbput(h, &small); }), errorCode(2000));
  EXPECT_EQ(raisedBy([&] { dbindex(h, 0, 123, nullptr); }), errorCode(2001));
  dbclose(h);
  // The file type decides: another field type is a mismatch, another field name is not.
  static FileDesc<1, 0> renamed = {{RtlKindFile, 0, 0, 0}, 0, {4, 1}, {{"t", &T_S, 0}}, {0}};
  static FileDesc<1, 0> retyped = {{RtlKindFile, 0, 0, 0}, 0, {4, 1}, {{"s", &T_H, 0}}, {0}};
  RtlFileHandle* r = nullptr;
  EXPECT_EQ(dbopen(fileValue(&renamed, path("one")), 0, 0, &r), 1);
  dbclose(r);
  EXPECT_EQ(raisedBy([&] { dbopen(fileValue(&retyped, path("one")), 0, 0, &r); }), errorCode(2015));
}

TEST_F(DbTest, ResetAndDeleteKeepIndexesInStep) {
  const DWORD* fv = fileValue(&peopleType(), path("reset"));
  RtlFileHandle* h = open(fv);
  for (int i = 0; i < 50; i++) {
    Person p{i, "x"};
    dbput(h, &p);
  }
  dbrewind(h);
  dbskip(h, 10);
  EXPECT_EQ(dbreset(h), 0);  // with indexes only at the beginning
  EXPECT_EQ(fileOrder(h).size(), 50u);
  dbrewind(h);
  EXPECT_EQ(dbreset(h), 1);
  EXPECT_EQ(fileOrder(h).size(), 0u);
  EXPECT_TRUE(indexWalk(h, 0).empty());
  Person p{1, "only"};
  dbput(h, &p);
  dbrewind(h);
  EXPECT_EQ(dbdelete(h), 1);
  dbrewind(h);
  EXPECT_EQ(dbeof(h), 1);
  dbindex(h, 0, 123, nullptr);
  EXPECT_EQ(dbeof(h), 1);
  dbclose(h);
  // A plain file truncates anywhere.
  const DWORD* plain = fileValue(&plainPeopleType(), path("plain"));
  h = open(plain);
  for (int i = 0; i < 5; i++) {
    Person q{i, "p"};
    dbput(h, &q);
  }
  dbrewind(h);
  dbskip(h, 3);
  EXPECT_EQ(dbreset(h), 1);
  EXPECT_EQ(fileOrder(h).size(), 3u);
  dbclose(h);
}

TEST_F(DbTest, OpeningRules) {
  const DWORD* fv = fileValue(&peopleType(), path("rules"));
  RtlFileHandle* h = open(fv);
  Person p{1, "kept"};
  dbput(h, &p);
  // The same database through another file value is refused while a writer holds it.
  RtlFileHandle* h2 = nullptr;
  EXPECT_EQ(raisedBy([&] { dbopen(fileValue(&peopleType(), path("rules")), 0, 0, &h2); }), errorCode(2004));
  dbclose(h);
  auto size = fs::file_size(path("rules"));
  // A database that exists but cannot be opened is never recreated.
  HANDLE lock = CreateFileA(path("rules").c_str(), GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  EXPECT_EQ(raisedBy([&] { dbopen(fv, 0, 0, &h2); }), errorCode(2005));
  CloseHandle(lock);
  EXPECT_EQ(fs::file_size(path("rules")), size);
  h = open(fv);
  EXPECT_EQ(fileOrder(h).size(), 1u);
  dbclose(h);
  // A missing index file is an open error.
  fs::remove(path("rules") + ".001");
  EXPECT_EQ(raisedBy([&] { dbopen(fv, 0, 0, &h2); }), errorCode(2005));
}

TEST_F(DbTest, KeysInAscendingOrderSplitTheRoot) {
  static FileDesc<1, 1> longKeys = {{RtlKindFile, 0, 0, 0}, 1, {4, 1}, {{"s", &T_S, 0}}, {0}};
  const DWORD* fv = fileValue(&longKeys, path("asc"));
  RtlFileHandle* h = open(fv);
  // Keys of about 1015 words: two fill a page, so every split has the middle as the last entry.
  std::vector<std::string> keys;
  for (int i = 0; i < 40; i++) {
    std::string k(4050, 'a');
    k[0] = (char)('A' + i % 26);
    k[1] = (char)('A' + i / 26);
    keys.push_back(k);
    const char* s = keys.back().c_str();
    dbeofset(h);
    dbput(h, &s);
  }
  std::vector<std::string> sorted = keys;
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::string> walked;
  DWORD top = rtlHeapGetTop();
  for (dbindex(h, 0, 123, nullptr); !dbeof(h); dbindex(h, 0, 125, nullptr)) {
    const char* s = nullptr;
    ASSERT_EQ(dbaccess(h, &s), 1);
    walked.push_back(s);
  }
  rtlHeapSetTop(top);
  EXPECT_EQ(walked, sorted);
  std::string tooLong(4070, 'q');
  const char* s = tooLong.c_str();
  EXPECT_EQ(raisedBy([&] { dbput(h, &s); }), errorCode(2011));
  dbclose(h);
}

// A split whose best-balanced middle would leave one side over a page: the middle is chosen
// among the entries whose both sides fit.  Entry sizes in words (a key of n words is a string
// of 4 * (n - 1) - 1 characters; each entry adds 4 words); the last key inserted splits the page.
TEST_F(DbTest, ASplitNeverLeavesASideOverAPage) {
  static FileDesc<1, 1> strings = {{RtlKindFile, 0, 0, 0}, 1, {4, 1}, {{"s", &T_S, 0}}, {0}};
  struct Key {
    char first;
    int entryWords;
  };
  struct Case {
    const char* what;
    std::vector<Key> keys;  // in the order of their puts
  } cases[] = {
      {"a big entry right of the balanced middle",
       {{'a', 980}, {'b', 6}, {'d', 6}, {'e', 6}, {'f', 6}, {'g', 6}, {'h', 6}, {'c', 1000}}},
      {"a big entry left of the balanced middle",
       {{'a', 6}, {'b', 6}, {'c', 6}, {'d', 6}, {'e', 6}, {'g', 6}, {'h', 980}, {'f', 1000}}},
  };
  int n = 0;
  for (auto& c : cases) {
    const DWORD* fv = fileValue(&strings, path("split" + std::to_string(n++)));
    RtlFileHandle* h = open(fv);
    std::vector<std::string> keys;
    for (auto& k : c.keys) {
      std::string s((size_t)(4 * (k.entryWords - 5) - 1), 'k');
      s[0] = k.first;
      keys.push_back(s);
    }
    for (auto& k : keys) {
      const char* s = k.c_str();
      dbeofset(h);
      int put = 0;
      ASSERT_EQ(raisedBy([&] { put = dbput(h, &s); }), 0u) << c.what;
      ASSERT_EQ(put, 1) << c.what;
    }
    std::sort(keys.begin(), keys.end());
    for (int round = 0; round < 2; round++) {
      std::vector<std::string> walked;
      DWORD top = rtlHeapGetTop();
      for (dbindex(h, 0, 123, nullptr); !dbeof(h); dbindex(h, 0, 125, nullptr)) {
        const char* s = nullptr;
        ASSERT_EQ(dbaccess(h, &s), 1);
        walked.push_back(s);
      }
      rtlHeapSetTop(top);
      EXPECT_EQ(walked, keys) << c.what << (round ? ", reopened" : "");
      dbclose(h);
      h = open(fv);
    }
    dbclose(h);
  }
}

// Closing everything (the end of a query): a file whose close fails is given up, the others are
// still written and closed, and the first failure is raised at the end.  The database given up
// keeps its in-change mark and its journal: it opens again as it was at its last commit (here
// empty), never with part of the changes that failed.
TEST_F(DbTest, ClosingEverythingSurvivesAFailedClose) {
  const DWORD* fv = fileValue(&peopleType(), path("lost"));
  RtlFileHandle* db = open(fv);
  Person p{1, "one"};
  dbput(db, &p);
  RtlFileHandle* text = nullptr;
  ASSERT_EQ(dbopen(fileValue(&T_FILEASCII, path("kept.txt")), 1, 0, &text), 1);
  const char* line = "kept";
  dbput(text, &line);
  CloseHandle(db->file->pf.handle);  // the data file's writes fail from here on
  DWORD e = raisedBy([&] { rtlCloseAllFiles(); });
  EXPECT_TRUE(e == errorCode(2012) || e == errorCode(2013) || e == errorCode(2014)) << std::hex << e;
  EXPECT_EQ(rtlOpenHandleCount(), 0);
  EXPECT_EQ(readAll(path("kept.txt")), "kept\r\n");
  RtlFileHandle* again = nullptr;
  ASSERT_EQ(raisedBy([&] { dbopen(fv, 0, 0, &again); }), 0u);
  EXPECT_TRUE(fileOrder(again).empty());
  for (int k : {0, 1, -1}) EXPECT_TRUE(indexWalk(again, k).empty()) << "index " << k;
}

TEST(DbPages, APageBeyondTheEndReadsAsZeros) {
  fs::path dir = scratch("pages");
  writeAll(dir / "f", std::string(5000, 'x'));
  HANDLE fh = CreateFileA((dir / "f").string().c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  RtlPageFile pf{};
  pf.handle = fh;
  pf.pageSize = 4096;
  pf.pages = 2;
  std::vector<BYTE> buf(4096, 0xAA);
  rtlPageRead(&pf, 1, buf.data(), 4096);
  EXPECT_EQ(buf[903], 'x');
  EXPECT_EQ(buf[904], 0);
  EXPECT_EQ(buf[4095], 0);
  std::fill(buf.begin(), buf.end(), 0xAA);
  rtlPageRead(&pf, 7, buf.data(), 4096);
  EXPECT_EQ(std::count(buf.begin(), buf.end(), 0), 4096);
  CloseHandle(fh);
  fs::remove_all(dir);
}

}  // namespace
