// A writer killed at random moments: a child process runs sessions on the people file (open, 40
// puts, ordered inserts and deletes, close; with DbFlush after every ten operations in the
// second test) and reports each operation and each commit on its standard error.  The parent
// kills it (SIGKILL) when it has read a random number of reports, opens the file as the next
// reader does, and finds in it, through the data chain and through each index, the records of
// the last commit the child reported or of the next one (made but not reported yet); then the
// next child goes on from that file.  Fixed seeds; the parent waits on the reports, never on time.
//
// A recovery killed at random moments: a child opens a dead writer's file and stops before the
// n-th call that changes one of its files (a write, a force, a cut, a deletion; n drawn from a
// fixed seed), the parent kills it there, and the next opening must give what a recovery left
// alone gives.
#include <w32/testhooks.h>

#include <random>

#include "rtl_test_console.h"
#include "test_db_support.h"

using namespace rtltest;
using namespace dbtest;

namespace {

const int kOps = 40;
const int kBatch = 10;  // with DbFlush: a flush after every ten operations but the last ones

// One operation: 0 put at position at, 1 insert in record order, 2 delete at position at.
struct Op {
  int kind;
  size_t at;
  Row row;
};

// The draws do not depend on the file, so that the child and the model draw alike.
Op drawOp(std::mt19937& rng, size_t size) {
  unsigned r = rng() % 10, at = rng(), id = rng() % 50, len = 1 + rng() % 300, c = rng() % 26;
  Op o;
  o.kind = size == 0 || r < 4 ? 0 : r < 6 ? 1 : 2;
  o.at = o.kind == 0 ? at % (size + 1) : size ? at % size : 0;
  o.row = {(int)id, std::string(len, (char)('a' + c)), 0};
  return o;
}

void applyModel(std::vector<Row>& rows, const Op& o) {
  if (o.kind == 0) {
    rows.insert(rows.begin() + (long)o.at, o.row);
  } else if (o.kind == 1) {
    size_t i = 0;
    for (; i < rows.size(); i++) {
      int c = cmpKey(-1, o.row, rows[i]);
      if (c == 0) return;
      if (c < 0) break;
    }
    rows.insert(rows.begin() + (long)i, o.row);
  } else {
    rows.erase(rows.begin() + (long)o.at);
  }
}

std::mt19937 sessionRng(int k) { return std::mt19937(7919u * (unsigned)k + 17u); }

void report(const std::string& line) {
  std::string s = "@" + line + "\n";
  DWORD put = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), s.data(), (DWORD)s.size(), &put, NULL);
}

std::string env(const char* name) {
  char v[MAX_PATH];
  DWORD n = GetEnvironmentVariableA(name, v, sizeof v);
  return n && n < sizeof v ? std::string(v, n) : std::string();
}

// The writer: sessions from ZQ_DB_KILL_FIRST on, until it is killed.
TEST(DbKillChild, Writer) {
  std::string dir = env("ZQ_DB_KILL_DIR");
  if (dir.empty()) GTEST_SKIP() << "run by the kill tests";
  bool flush = env("ZQ_DB_KILL_FLUSH") == "1";
  ASSERT_EQ(rtlHeapInit(4096), 1);
  std::string file = dir + "/kill";
  for (int k = std::stoi(env("ZQ_DB_KILL_FIRST"));; k++) {
    RtlFileHandle* h = nullptr;
    dbopen(fileValue(&peopleType(), file), 0, 0, &h);
    std::vector<Row> rows = fileOrder(h);
    std::mt19937 rng = sessionRng(k);
    for (int i = 0; i < kOps; i++) {
      Op o = drawOp(rng, rows.size());
      Person p{o.row.id, o.row.name.c_str()};
      if (o.kind == 1) {
        dbinsert(h, &p);
      } else {
        dbrewind(h);
        dbskip(h, (int)o.at);
        if (o.kind == 0) dbput(h, &p);
        else dbdelete(h);
      }
      applyModel(rows, o);
      report("O");
      if (flush && (i + 1) % kBatch == 0 && i + 1 < kOps) {
        dbindex(h, 0, RTL_DB_FLUSH_OP, nullptr);
        report("F");
      }
    }
    dbclose(h);
    report("C");
  }
}

DWORD markOf(const std::string& file) {
  std::string b = readAll(file);
  DWORD w = 0xFFFFFFFFu;
  if (b.size() >= 4096 + 20) memcpy(&w, &b[4096 + 16], 4);
  return w;
}
void patchMark(const std::string& file, DWORD mark) {
  std::string b = readAll(file);
  memcpy(&b[4096 + 16], &mark, 4);
  writeAll(file, b);
}

// A writer that keeps its change open: one put, a report, then it waits for its standard input
// to end before it closes the file.
TEST(DbKillChild, Holder) {
  std::string dir = env("ZQ_DB_HOLD_DIR");
  if (dir.empty()) GTEST_SKIP() << "run by the kill tests";
  ASSERT_EQ(rtlHeapInit(4096), 1);
  RtlFileHandle* h = nullptr;
  dbopen(fileValue(&peopleType(), dir + "/held"), 0, 0, &h);
  Person p{2, "held"};
  dbput(h, &p);
  report("H");
  char c;
  DWORD got = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &c, 1, &got, NULL) && got) {
  }
  dbclose(h);
  report("C");
}

// The calls that change the files of one database (its data file, indexes and journal: the
// names stem and stem.*), counted by the layer's hook; before call number stopAt the hook
// reports and waits to be killed.
namespace changes {
std::string stem;
long calls = 0, stopAt = 0;
void onChange(DWORD, LPCSTR path) {
  const char* base = strrchr(path, '/');
  base = base ? base + 1 : path;
  if (strncmp(base, stem.c_str(), stem.size()) != 0 || (base[stem.size()] && base[stem.size()] != '.')) return;
  if (++calls != stopAt) return;
  report("K");
  WaitForSingleObject(CreateEventA(NULL, TRUE, FALSE, NULL), INFINITE);
}
void count(const std::string& file, long stop) {
  stem = fs::path(file).filename().string();
  calls = 0;
  stopAt = stop;
  w32SetFileChangeHook(&changes::onChange);
}
}  // namespace changes

// A reader that opens a dead writer's file, and so recovers it, stopping at ZQ_DB_RECOVER_AT.
TEST(DbKillChild, Recoverer) {
  std::string file = env("ZQ_DB_RECOVER_FILE");
  if (file.empty()) GTEST_SKIP() << "run by the kill tests";
  ASSERT_EQ(rtlHeapInit(4096), 1);
  changes::count(file, std::stol(env("ZQ_DB_RECOVER_AT")));
  RtlFileHandle* h = nullptr;
  dbopen(fileValue(&peopleType(), file), 0, 1, &h);
  report("D");
  dbclose(h);
}

class DbKillTest : public FileTest {
 protected:
  // The states of the file at the child's commits, from the state it starts with.
  struct Replay {
    std::vector<Row> rows;
    int session;
    int done = 0;  // operations of the session done
    bool flush;
    std::mt19937 rng;
    Replay(std::vector<Row> start, int first, bool f) : rows(std::move(start)), session(first), flush(f), rng(sessionRng(first)) {}
    // Runs on to the next commit.
    void next() {
      for (;;) {
        applyModel(rows, drawOp(rng, rows.size()));
        done++;
        if (done == kOps) {
          session++;
          done = 0;
          rng = sessionRng(session);
          return;
        }
        if (flush && done % kBatch == 0) return;
      }
    }
  };

  // The file as a reader finds it; false (with a failure) when an index disagrees with the chain.
  std::vector<Row> readBack(const std::string& file, DWORD* error) {
    std::vector<Row> got;
    *error = raisedBy([&] {
      RtlFileHandle* h = nullptr;
      dbopen(fileValue(&peopleType(), file), 0, 0, &h);
      got = fileOrder(h);
      auto full = [](std::vector<Row> v) {
        std::sort(v.begin(), v.end(), [](const Row& a, const Row& b) { return cmpKey(-1, a, b) < 0; });
        return v;
      };
      for (int k : {0, 1, -1}) {
        std::vector<Row> walk = indexWalk(h, k);
        bool ordered = std::is_sorted(walk.begin(), walk.end(), [k](const Row& a, const Row& b) { return cmpKey(k, a, b) < 0; });
        EXPECT_TRUE(ordered) << "index " << k;
        EXPECT_EQ(full(walk), full(got)) << "index " << k;
      }
      dbclose(h);
    });
    rtlCloseAllFiles();
    return got;
  }

  void killRounds(bool flush, int rounds, unsigned seed) {
    char exe[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(NULL, exe, sizeof exe), 0u);
    std::string file = path("kill");
    std::mt19937 rng(seed);
    std::vector<Row> state;  // the file's content as last found
    int first = 1, inSession = 0, recovered = 0;
    for (int round = 0; round < rounds; round++) {
      SetEnvironmentVariableA("ZQ_DB_KILL_DIR", dir_.string().c_str());
      SetEnvironmentVariableA("ZQ_DB_KILL_FLUSH", flush ? "1" : "0");
      SetEnvironmentVariableA("ZQ_DB_KILL_FIRST", std::to_string(first).c_str());
      SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
      HANDLE rd, wr;
      ASSERT_TRUE(CreatePipe(&rd, &wr, &sa, 0));
      SetHandleInformation(rd, HANDLE_FLAG_INHERIT, 0);
      STARTUPINFOA si = {};
      si.cb = sizeof si;
      si.dwFlags = STARTF_USESTDHANDLES;
      si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
      si.hStdError = wr;
      std::string cl = std::string("\"") + exe + "\" --gtest_filter=DbKillChild.Writer";
      PROCESS_INFORMATION pi;
      ASSERT_TRUE(CreateProcessA(NULL, &cl[0], NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi));
      CloseHandle(wr);
      for (const char* v : {"ZQ_DB_KILL_DIR", "ZQ_DB_KILL_FLUSH", "ZQ_DB_KILL_FIRST"}) SetEnvironmentVariableA(v, NULL);
      // Up to two sessions of reports; the kill lands wherever the child is by then.
      int target = 1 + (int)(rng() % (2 * kOps + 8)), seen = 0, commits = 0;
      std::string pending;
      bool killed = false;
      for (;;) {
        char buf[512];
        DWORD got = 0;
        if (!ReadFile(rd, buf, sizeof buf, &got, NULL) || got == 0) break;
        pending.append(buf, got);
        for (size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1)) {
          std::string line = pending.substr(0, nl);
          if (line.empty() || line[0] != '@') continue;
          seen++;
          if (line != "@O") commits++;
        }
        if (!killed && seen >= target) {
          TerminateProcess(pi.hProcess, 9);
          killed = true;
        }
      }
      WaitForSingleObject(pi.hProcess, INFINITE);
      CloseHandle(pi.hProcess);
      CloseHandle(pi.hThread);
      CloseHandle(rd);
      ASSERT_TRUE(killed) << "round " << round << ": the writer ended by itself after " << seen << " reports";
      // The commits reported, and the one after them that may have been made unreported.
      Replay r(state, first, flush);
      for (int c = 0; c < commits; c++) r.next();
      std::vector<Row> reported = r.rows;
      int done = r.done;
      r.next();
      recovered += markOf(file) == 1;
      DWORD e = 0;
      std::vector<Row> got = readBack(file, &e);
      ASSERT_EQ(e, 0u) << "round " << round << " after " << commits << " commits";
      bool atReported = got == reported;
      if (!atReported) {
        ASSERT_EQ(got, r.rows) << "round " << round << ": the file holds neither of the two last commits";
      }
      inSession += (atReported ? done : r.done) > 0;
      // The next child starts a session of its own from what the file holds.
      first = r.session + 1;
      state = got;
    }
    std::printf("%d kills: %d files recovered, %d found at a flush inside a session; %zu records at the end\n", rounds,
                recovered, inSession, state.size());
    EXPECT_GT(recovered, rounds / 2) << "most kills should find the file in a session";
  }
};

// The files of a database, data file first.
const char* const kPeopleFiles[] = {"", ".000", ".001", ".ix0"};

void copySet(const std::string& from, const std::string& to, bool journal) {
  for (const char* x : kPeopleFiles) fs::copy_file(from + x, to + x);
  if (journal) fs::copy_file(from + ".jnl", to + ".jnl");
}

// Page p and every later page of a file zeroed, or the file cut after page p - 1.
void zeroFrom(const std::string& file, size_t p, bool cut) {
  std::string b = readAll(file);
  if (cut) b.resize(p * 4096);
  else if (b.size() > p * 4096) std::fill(b.begin() + (long)(p * 4096), b.end(), '\0');
  writeAll(file, b);
}

// A recovery killed at any call that changes the files leaves them so that the next opening
// finds what a recovery left alone gives: the same data file, the same records through DbGet and
// through every index, no error; and the next opening after that is an ordinary one.
TEST_F(DbKillTest, ARecoveryKilledAtAnyMomentEndsAsOneLeftAlone) {
  char exe[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(NULL, exe, sizeof exe), 0u);
  ASSERT_TRUE(rtlConsoleSetup(400, 25, 8, FALSE));
  // A writer with 200 records at its DbFlush, then enough changes that the cache wrote pages back
  // and the indexes split: its files copied as they stand (flushed, with its journal), and as
  // they are after closing (closed); then a second session that changes as much without a
  // DbFlush (died, its journal holding the images of the session's start).
  std::string live = path("live"), flushed = path("flushed"), closed = path("closed"), died = path("died");
  RtlFileHandle* w = nullptr;
  dbopen(fileValue(&peopleType(), live), 0, 0, &w);
  for (int i = 0; i < 200; i++) {
    std::string name(1 + (size_t)(i * 37) % 700, (char)('a' + i % 26));
    Person p{(i * 7) % 13, name.c_str()};
    dbput(w, &p);
  }
  dbindex(w, 0, RTL_DB_FLUSH_OP, nullptr);
  std::string big(900, 'z');
  auto change = [&](int from) {
    for (int i = from; i < from + 300; i++) {
      Person p{i % 40, i % 3 ? big.c_str() : "small"};
      dbrewind(w);
      dbskip(w, (i * 31) % 150);
      if (i % 4 == 3) dbdelete(w);
      else dbput(w, &p);
    }
  };
  change(0);
  copySet(live, flushed, true);
  dbclose(w);
  copySet(live, closed, false);
  dbopen(fileValue(&peopleType(), live), 0, 0, &w);
  change(300);
  copySet(live, died, true);
  dbclose(w);
  for (const std::string* f : {&flushed, &died}) ASSERT_EQ(markOf(*f), 1u);
  ASSERT_EQ(markOf(closed), 0u);
  struct Case {
    const char* what;
    const std::string* from;
    const char* damaged;  // the index file damaged, nullptr none
    bool cut;             // cut to 3 pages, else zeroed from page 2
    const char* said;     // in the recovery's message
  } cases[] = {
      {"the journal of a session's start, the indexes in step", &died, nullptr, false, "indexes agree with the data"},
      {"the journal of a session's start and an index zeroed from page 2", &died, ".001", false, "rebuilt from the data"},
      {"the journal of a DbFlush and an index cut to 3 pages", &flushed, ".ix0", true, "rebuilt from the data"},
      {"no journal and an index zeroed from page 2", &closed, ".000", false, "rebuilt from the data"},
  };
  // A reading that fails part-way leaves what it decoded on the heap: each gives it back.
  auto readAt = [&](const std::string& f, DWORD* e) {
    DWORD top = rtlHeapGetTop();
    std::vector<Row> rows = readBack(f, e);
    rtlHeapSetTop(top);
    return rows;
  };
  const int kRounds = 12;
  std::mt19937 rng(6151);
  int n = 0, unfinished = 0;
  for (auto& c : cases) {
    std::string base = path("case" + std::to_string(n++));
    bool journal = c.from != &closed;
    copySet(*c.from, base, journal);
    if (!journal) patchMark(base, 1);
    if (c.damaged) zeroFrom(base + c.damaged, 2, c.cut);
    // The recovery left alone, its calls counted.
    std::string clean = base + "_clean";
    copySet(base, clean, journal);
    rtlConsoleClear();
    changes::count(clean, 0);
    DWORD e = 0;
    std::vector<Row> want = readAt(clean, &e);
    w32SetFileChangeHook(nullptr);
    long total = changes::calls;
    ASSERT_EQ(e, 0u) << c.what;
    std::string said = consoleText();
    ASSERT_NE(said.find(c.said), std::string::npos) << c.what << ": " << said;
    ASSERT_GT(total, 4) << c.what;
    std::string wantData = readAll(clean);
    for (int round = 0; round < kRounds; round++) {
      long at = 1 + (long)(rng() % (unsigned long)total);
      std::string f = base + "_k" + std::to_string(round);
      copySet(base, f, journal);
      SetEnvironmentVariableA("ZQ_DB_RECOVER_FILE", f.c_str());
      SetEnvironmentVariableA("ZQ_DB_RECOVER_AT", std::to_string(at).c_str());
      SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
      HANDLE rd, wr;
      ASSERT_TRUE(CreatePipe(&rd, &wr, &sa, 0));
      SetHandleInformation(rd, HANDLE_FLAG_INHERIT, 0);
      STARTUPINFOA si = {};
      si.cb = sizeof si;
      si.dwFlags = STARTF_USESTDHANDLES;
      si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
      si.hStdError = wr;
      std::string cl = std::string("\"") + exe + "\" --gtest_filter=DbKillChild.Recoverer";
      PROCESS_INFORMATION pi;
      ASSERT_TRUE(CreateProcessA(NULL, &cl[0], NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi));
      CloseHandle(wr);
      for (const char* v : {"ZQ_DB_RECOVER_FILE", "ZQ_DB_RECOVER_AT"}) SetEnvironmentVariableA(v, NULL);
      std::string got;
      bool killed = false;
      for (;;) {
        char buf[512];
        DWORD k = 0;
        if (!ReadFile(rd, buf, sizeof buf, &k, NULL) || k == 0) break;
        got.append(buf, k);
        if (!killed && got.find("@K\n") != std::string::npos) {
          TerminateProcess(pi.hProcess, 9);
          killed = true;
        }
      }
      WaitForSingleObject(pi.hProcess, INFINITE);
      CloseHandle(pi.hProcess);
      CloseHandle(pi.hThread);
      CloseHandle(rd);
      ASSERT_TRUE(killed) << c.what << ", round " << round << ": no stop before call " << at << " of " << total
                          << "; the child said: " << got;
      unfinished += markOf(f) == 1;
      std::vector<Row> rows = readAt(f, &e);
      EXPECT_EQ(e, 0u) << c.what << ": killed before call " << at << " of " << total;
      EXPECT_TRUE(rows == want) << c.what << ": killed before call " << at << " of " << total << ": " << rows.size()
                                << " records, " << want.size() << " after a whole recovery";
      EXPECT_TRUE(readAll(f) == wantData) << c.what << ": killed before call " << at << ": the data file";
      EXPECT_EQ(markOf(f), 0u) << c.what << ": killed before call " << at;
      rtlConsoleClear();
      readAt(f, &e);
      EXPECT_EQ(e, 0u) << c.what << ": killed before call " << at << ", opened again";
      EXPECT_EQ(consoleText().find("did not finish"), std::string::npos) << c.what << ": killed before call " << at;
    }
  }
  std::printf("%d recoveries killed, %d left the file to recover again\n", n * kRounds, unfinished);
}

TEST_F(DbKillTest, EveryFinishedSessionSurvivesAKilledWriter) { killRounds(false, 50, 2027); }

TEST_F(DbKillTest, EveryFlushSurvivesAKilledWriter) { killRounds(true, 50, 4099); }

// A file that another program is changing is not taken for a dead writer's: opening it meanwhile
// is refused (2005) and changes nothing; once that writer has closed it, it opens with its records.
TEST_F(DbKillTest, AFileBeingChangedByAnotherProgramIsNotRecovered) {
  char exe[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(NULL, exe, sizeof exe), 0u);
  std::string file = path("held");
  SetEnvironmentVariableA("ZQ_DB_HOLD_DIR", dir_.string().c_str());
  SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
  HANDLE inR, inW, outR, outW;
  ASSERT_TRUE(CreatePipe(&inR, &inW, &sa, 0));
  ASSERT_TRUE(CreatePipe(&outR, &outW, &sa, 0));
  SetHandleInformation(inW, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(outR, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = inR;
  si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = outW;
  std::string cl = std::string("\"") + exe + "\" --gtest_filter=DbKillChild.Holder";
  PROCESS_INFORMATION pi;
  ASSERT_TRUE(CreateProcessA(NULL, &cl[0], NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi));
  SetEnvironmentVariableA("ZQ_DB_HOLD_DIR", NULL);
  CloseHandle(inR);
  CloseHandle(outW);
  // Reports of the child, a line at a time, up to the one asked for; false at the end of them.
  std::string pending;
  auto waitFor = [&](const std::string& line) {
    for (;;) {
      for (size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
        std::string l = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        if (l == line) return true;
      }
      char buf[256];
      DWORD got = 0;
      if (!ReadFile(outR, buf, sizeof buf, &got, NULL) || got == 0) return false;
      pending.append(buf, got);
    }
  };
  ASSERT_TRUE(waitFor("@H"));
  ASSERT_EQ(markOf(file), 1u);
  std::vector<std::string> before;
  for (const char* x : {"", ".000", ".001", ".ix0", ".jnl"}) before.push_back(readAll(file + x));
  RtlFileHandle* h = nullptr;
  EXPECT_EQ(raisedBy([&] { dbopen(fileValue(&peopleType(), file), 0, 1, &h); }), errorCode(2005));
  rtlCloseAllFiles();
  int i = 0;
  for (const char* x : {"", ".000", ".001", ".ix0", ".jnl"}) EXPECT_TRUE(readAll(file + x) == before[(size_t)i++]) << x;
  CloseHandle(inW);
  EXPECT_TRUE(waitFor("@C"));
  WaitForSingleObject(pi.hProcess, INFINITE);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  CloseHandle(outR);
  DWORD e = 0;
  std::vector<Row> got = readBack(file, &e);
  EXPECT_EQ(e, 0u);
  EXPECT_EQ(got, (std::vector<Row>{{2, "held", 0}}));
}

}  // namespace
