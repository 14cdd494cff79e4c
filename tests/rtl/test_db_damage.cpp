// Database files as outside input: a table of damaged files, each refused with its run-time
// error (never a crash or an endless walk), and a writer killed at random points, after which
// the file either holds every change of the last completed session or reports the damage.
#include <random>

#include "test_db_support.h"
#include "bigint.h"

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
      {"writer did not finish", "", page + 16, 1, 2006},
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

TEST_F(DbDamageTest, ACyclicChainEnds) {
  std::string f = (dir_ / "cycle").string();
  RtlFileHandle* h = nullptr;
  dbopen(fileValue(&plainPeopleType(), f), 0, 0, &h);
  std::string longName(3000, 'n');
  for (int i = 0; i < 6; i++) {
    Person p{i, longName.c_str()};
    dbput(h, &p);
  }
  dbclose(h);
  // Data pages 2, 3, ...: let page 4 point back to page 3.
  patchWord(f, 4 * 4096 + 4, 3);
  patchWord(f, 3 * 4096 + 0, 4);
  DWORD e = raisedBy([&] {
    RtlFileHandle* g = nullptr;
    dbopen(fileValue(&plainPeopleType(), f), 0, 0, &g);
    Person p;
    for (int i = 0; i < 1000 && dbget(g, &p); i++) {
    }
  });
  EXPECT_TRUE(e == errorCode(2006) || e == errorCode(2002)) << std::hex << e;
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

// ---- a writer killed at random points ----------------------------------------------------------
// The child runs sessions of random changes (session k: open, 30 operations from seed k, close)
// and after each closed session appends k to the log.  The parent kills it at a random moment and
// reopens: the file must hold the records of the last logged session or of the next one (killed
// after its close but before its log line), or the open must report the damage.

std::vector<Row> sessionModel(int sessions) {
  std::vector<Row> rows;
  long seq = 0;
  for (int k = 1; k <= sessions; k++) {
    std::mt19937 rng((unsigned)k);
    for (int i = 0; i < 30; i++) {
      // The draws in the writer's order (the arguments of one call have no order of their own).
      int op = (int)(rng() % 3), at = (int)(rng() % 1000);
      int id = (int)(rng() % 40);
      size_t len = 1 + rng() % 300;
      char c = (char)('a' + rng() % 26);
      Row r{id, std::string(len, c), ++seq};
      if (op < 2 || rows.empty()) {
        rows.insert(rows.begin() + (rows.empty() ? 0 : at % (rows.size() + 1)), r);
      } else {
        rows.erase(rows.begin() + at % rows.size());
      }
    }
  }
  return rows;
}

void runSession(const std::string& file, int k) {
  RtlFileHandle* h = nullptr;
  dbopen(fileValue(&peopleType(), file), 0, 0, &h);
  std::mt19937 rng((unsigned)k);
  int size = (int)fileOrder(h).size();
  for (int i = 0; i < 30; i++) {
    int op = (int)(rng() % 3), at = (int)(rng() % 1000);
    int id = (int)(rng() % 40);
    int len = 1 + (int)(rng() % 300);
    std::string name((size_t)len, (char)('a' + rng() % 26));
    Person p{id, name.c_str()};
    dbrewind(h);
    if (op < 2 || size == 0) {
      dbskip(h, size ? at % (size + 1) : 0);
      dbput(h, &p);
      size++;
    } else {
      dbskip(h, at % size);
      dbdelete(h);
      size--;
    }
  }
  dbclose(h);
}

TEST(DbCrashChild, Writer) {
  char dir[MAX_PATH];
  if (!GetEnvironmentVariableA("ZQ_DB_CRASH_DIR", dir, sizeof dir)) GTEST_SKIP() << "run by the crash test";
  ASSERT_EQ(rtlHeapInit(4096), 1);
  std::string file = std::string(dir) + "/crash";
  std::string log = std::string(dir) + "/log";
  for (int k = 1;; k++) {
    DWORD began = GetTickCount();
    runSession(file, k);
    DWORD took = GetTickCount() - began;
    HANDLE lh = CreateFileA(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_ALWAYS, 0, NULL);
    SetFilePointer(lh, 0, NULL, FILE_END);
    std::string line = std::to_string(k) + "\n";
    DWORD put = 0;
    WriteFile(lh, line.data(), (DWORD)line.size(), &put, NULL);
    CloseHandle(lh);
    // Closed twice as long as a session takes, however loaded the machine: about two kills in
    // three find the file closed.
    Sleep(2 * took + 10);
  }
}

TEST_F(DbDamageTest, AKilledWriterNeverLeavesAWrongFile) {
  char exe[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(NULL, exe, sizeof exe), 0u);
  std::mt19937 rng(99);
  int damaged = 0, agreed = 0;
  for (int round = 0; round < 6; round++) {
    fs::path d = dir_ / ("r" + std::to_string(round));
    fs::create_directories(d);
    SetEnvironmentVariableA("ZQ_DB_CRASH_DIR", d.string().c_str());
    std::string cl = std::string("\"") + exe + "\" --gtest_filter=DbCrashChild.Writer";
    STARTUPINFOA si;
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    ASSERT_TRUE(CreateProcessA(NULL, &cl[0], NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi));
    SetEnvironmentVariableA("ZQ_DB_CRASH_DIR", NULL);
    Sleep(400 + rng() % 1500);
    TerminateProcess(pi.hProcess, 9);
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    std::string log = readAll(d / "log");
    int committed = 0;
    for (size_t at = 0; at < log.size();) {
      size_t nl = log.find('\n', at);
      if (nl == std::string::npos) break;
      committed = std::stoi(log.substr(at, nl - at));
      at = nl + 1;
    }
    std::string file = (d / "crash").string();
    std::vector<Row> got;
    DWORD e = raisedBy([&] {
      RtlFileHandle* h = nullptr;
      dbopen(fileValue(&peopleType(), file), 0, 0, &h);
      got = fileOrder(h);
      for (int k : {0, 1, -1}) {
        std::vector<Row> walk = indexWalk(h, k);
        std::vector<Row> sorted = indexOrder(got, k);
        // Equal keys: compare as sets of rows within equal-key runs by sorting both fully.
        auto full = [](std::vector<Row> v) {
          std::sort(v.begin(), v.end(), [](const Row& a, const Row& b) {
            int c = cmpKey(-1, a, b);
            return c < 0;
          });
          return v;
        };
        EXPECT_EQ(full(walk), full(sorted)) << "index " << k;
      }
      dbclose(h);
    });
    rtlCloseAllFiles();
    if (!fs::exists(file)) continue;  // killed before the first page
    if (e) {
      EXPECT_EQ(e, errorCode(2006)) << "round " << round;
      damaged++;
      continue;
    }
    bool sameAsCommitted = got == sessionModel(committed);
    bool sameAsNext = got == sessionModel(committed + 1);
    EXPECT_TRUE(sameAsCommitted || sameAsNext) << "round " << round << " after session " << committed;
    agreed++;
  }
  std::printf("killed writers: %d files agreed with the log, %d reported damage\n", agreed, damaged);
  EXPECT_GT(agreed, 0) << "no kill found the file closed: the agreement was never checked";
}

}  // namespace
