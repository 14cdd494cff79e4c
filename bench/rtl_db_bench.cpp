// Benchmark of the index-file database against SQLite doing the same work.  The records are
// {id: I, name: S} with one index on id; ids are a fixed pseudo-random permutation of 0..n-1 and
// names 8 to 40 characters.  Measured, each as records (or seeks) per second:
//   insert  n records appended with their index entries, then the file closed (written out);
//   seek    n seeks of random ids through the index, each reading the record found;
//   scan    one full read of the file in record order.
// SQLite (when built with it): one table with an index on id, the inserts in one transaction
// through a prepared statement, the seeks by "WHERE id = ?", the scan a plain SELECT.  Not a test.
//
//   rtl_db_bench [records] [folder]
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fileio.h"
#include "heap.h"
#ifdef ZQ_BENCH_SQLITE
#include <sqlite3.h>
#endif

namespace {

struct PeopleDesc {
  RtlTypeDesc head;
  int keys;
  RtlFieldListHead list;
  RtlField fields[2];
  int keyWords[1];
};
PeopleDesc people = {{RtlKindFile, 0, 0, 0}, 1, {8, 2}, {{"id", &T_H, 0}, {"name", &T_S, 0}}, {0}};

struct Person {
  int id;
  const char* name;
};

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void report(const char* who, const char* what, int n, double t) {
  std::printf("%-6s %-6s %7d in %7.3f s: %10.0f per second\n", who, what, n, t, t > 0 ? n / t : 0.0);
}

struct Data {
  std::vector<int> ids, seeks;
  std::vector<std::string> names;
};

Data makeData(int n) {
  Data d;
  unsigned seed = 2027;
  auto next = [&]() { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFFFF; };
  for (int i = 0; i < n; i++) d.ids.push_back(i);
  for (int i = n - 1; i > 0; i--) std::swap(d.ids[i], d.ids[next() % (unsigned)(i + 1)]);
  for (int i = 0; i < n; i++) {
    std::string s(8 + next() % 33, 'a');
    for (char& c : s) c = (char)('a' + next() % 26);
    d.names.push_back(s);
  }
  for (int i = 0; i < n; i++) d.seeks.push_back((int)(next() % (unsigned)n));
  return d;
}

// Returns false when a seek found the wrong record or the scan a wrong count.
bool ours(const Data& d, const std::string& folder) {
  int n = (int)d.ids.size();
  std::string file = folder + "/zq_db_bench";
  DeleteFileA(file.c_str());
  DeleteFileA((file + ".000").c_str());
  DWORD fv[2] = {(DWORD)(ULONG_PTR)&people, (DWORD)(ULONG_PTR)file.c_str()};
  RtlFileHandle* h = nullptr;
  auto t0 = std::chrono::steady_clock::now();
  dbopen(fv, 0, 0, &h);
  for (int i = 0; i < n; i++) {
    Person p{d.ids[(size_t)i], d.names[(size_t)i].c_str()};
    dbeofset(h);
    dbput(h, &p);
  }
  dbclose(h);
  report("zq", "insert", n, seconds(t0));

  dbopen(fv, 0, 0, &h);
  DWORD top = rtlHeapGetTop();
  bool right = true;
  t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; i++) {
    int key = d.seeks[(size_t)i];
    dbindex(h, 0, 120, &key);
    Person p{-1, nullptr};
    if (!dbget(h, &p) || p.id != key) right = false;
    rtlHeapSetTop(top);
  }
  report("zq", "seek", n, seconds(t0));

  t0 = std::chrono::steady_clock::now();
  int count = 0;
  dbrewind(h);
  for (Person p; dbget(h, &p); count++) rtlHeapSetTop(top);
  report("zq", "scan", count, seconds(t0));
  dbclose(h);
  DeleteFileA(file.c_str());
  DeleteFileA((file + ".000").c_str());
  return right && count == n;
}

#ifdef ZQ_BENCH_SQLITE
bool sqlite(const Data& d, const std::string& folder) {
  int n = (int)d.ids.size();
  std::string file = folder + "/zq_db_bench.sqlite";
  DeleteFileA(file.c_str());
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return false;
  auto t0 = std::chrono::steady_clock::now();
  sqlite3_exec(db, "CREATE TABLE people(id INTEGER, name TEXT); CREATE INDEX people_id ON people(id);", nullptr,
               nullptr, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO people VALUES(?, ?)", -1, &ins, nullptr);
  for (int i = 0; i < n; i++) {
    sqlite3_bind_int(ins, 1, d.ids[(size_t)i]);
    sqlite3_bind_text(ins, 2, d.names[(size_t)i].c_str(), -1, SQLITE_STATIC);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  report("sqlite", "insert", n, seconds(t0));

  bool right = true;
  sqlite3_stmt* sel = nullptr;
  sqlite3_prepare_v2(db, "SELECT id, name FROM people WHERE id = ?", -1, &sel, nullptr);
  t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; i++) {
    int key = d.seeks[(size_t)i];
    sqlite3_bind_int(sel, 1, key);
    if (sqlite3_step(sel) != SQLITE_ROW || sqlite3_column_int(sel, 0) != key || !sqlite3_column_text(sel, 1))
      right = false;
    sqlite3_reset(sel);
  }
  sqlite3_finalize(sel);
  report("sqlite", "seek", n, seconds(t0));

  sqlite3_stmt* all = nullptr;
  sqlite3_prepare_v2(db, "SELECT id, name FROM people", -1, &all, nullptr);
  t0 = std::chrono::steady_clock::now();
  int count = 0;
  while (sqlite3_step(all) == SQLITE_ROW) {
    if (sqlite3_column_text(all, 1)) count++;
  }
  sqlite3_finalize(all);
  report("sqlite", "scan", count, seconds(t0));
  sqlite3_close(db);
  DeleteFileA(file.c_str());
  return right && count == n;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  int n = argc > 1 ? atoi(argv[1]) : 100000;
  std::string folder = argc > 2 ? argv[2] : ".";
  if (n < 1) return 2;
  if (!rtlHeapInit(4096)) return 1;
  Data d = makeData(n);
  bool ok = ours(d, folder);
#ifdef ZQ_BENCH_SQLITE
  ok = sqlite(d, folder) && ok;
#else
  std::printf("sqlite: not built (no i386 sqlite3 library found)\n");
#endif
  if (!ok) std::printf("wrong result\n");
  return ok ? 0 : 1;
}
