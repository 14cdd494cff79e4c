// Shared pieces of the database tests: record types with their file descriptors, file values,
// a scratch folder, and an in-memory model of a file with its indexes.
#pragma once
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fileio.h"
#include "rtl_test_code.h"

namespace dbtest {

namespace fs = std::filesystem;

// A file descriptor with n record fields and k key words.
template <int N, int K>
struct FileDesc {
  RtlTypeDesc head;
  int keys;
  RtlFieldListHead list;
  RtlField fields[N];
  int keyWords[K > 0 ? K : 1];
};

// The people file: {id: I, name: S} with indexes on id (0), on name (1) and on the whole record.
struct Person {
  int id;
  const char* name;
};
inline const FileDesc<2, 3>& peopleType() {
  static FileDesc<2, 3> d = {{RtlKindFile, 0, 0, 0}, 3, {8, 2},
                             {{"id", &T_H, 0}, {"name", &T_S, 0}}, {0, 1, -1}};
  return d;
}
inline const FileDesc<2, 0>& plainPeopleType() {
  static FileDesc<2, 0> d = {{RtlKindFile, 0, 0, 0}, 0, {8, 2}, {{"id", &T_H, 0}, {"name", &T_S, 0}}, {0}};
  return d;
}

// A file value {descriptor, name}, as generated code builds it (kept until the process ends).
inline const DWORD* fileValue(const void* type, const std::string& name) {
  return new DWORD[2]{(DWORD)(ULONG_PTR)type, (DWORD)(ULONG_PTR)strdup(name.c_str())};
}

inline fs::path scratch(const std::string& what) {
  fs::path p = fs::temp_directory_path() / ("zq_db_" + std::to_string(GetCurrentProcessId()) + "_" + what);
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

// A test with a scratch folder of its own, named after the test; every file is closed and the
// folder removed at the end.
class FileTest : public rtltest::RtlTest {
 protected:
  void SetUp() override {
    RtlTest::SetUp();
    dir_ = scratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override {
    rtlCloseAllFiles();
    fs::remove_all(dir_);
    RtlTest::TearDown();
  }
  std::string path(const std::string& n) { return (dir_ / n).string(); }
  fs::path dir_;
};

inline std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
inline void writeAll(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// The model: records in file order, each with the sequence number of its put (equal keys keep
// their insertion order in an index).
struct Row {
  int id;
  std::string name;
  long seq;
  bool operator==(const Row& o) const { return id == o.id && name == o.name; }
};

inline int cmpName(const std::string& a, const std::string& b) {
  int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  if (c) return c < 0 ? -1 : 1;
  return a.size() < b.size() ? -1 : a.size() > b.size();
}
// Key order of index k (0 id, 1 name, -1 the whole record).
inline int cmpKey(int k, const Row& a, const Row& b) {
  if (k == 0) return a.id < b.id ? -1 : a.id > b.id;
  if (k == 1) return cmpName(a.name, b.name);
  int c = a.id < b.id ? -1 : a.id > b.id;
  return c ? c : cmpName(a.name, b.name);
}
inline std::vector<Row> indexOrder(const std::vector<Row>& rows, int k) {
  std::vector<Row> s = rows;
  std::stable_sort(s.begin(), s.end(), [k](const Row& a, const Row& b) {
    int c = cmpKey(k, a, b);
    return c ? c < 0 : a.seq < b.seq;
  });
  return s;
}

inline bool readPerson(RtlFileHandle* h, Row* out) {
  Person p = {0, nullptr};
  if (!dbget(h, &p)) return false;
  out->id = p.id;
  out->name = p.name;
  return true;
}

// The records in file order; a data chain that runs round in a circle (a damaged file) fails the
// test instead of filling the memory.
inline std::vector<Row> fileOrder(RtlFileHandle* h) {
  const size_t kMostRecords = 1 << 17;
  std::vector<Row> out;
  dbrewind(h);
  DWORD top = rtlHeapGetTop();
  Row r;
  while (readPerson(h, &r)) {
    out.push_back(r);
    if (out.size() > kMostRecords) {
      ADD_FAILURE() << "the data chain gives more than " << kMostRecords << " records";
      break;
    }
  }
  rtlHeapSetTop(top);
  return out;
}

// The records in the order of index k, walked with DbSeekFirst and DbSeekNext.
inline std::vector<Row> indexWalk(RtlFileHandle* h, int k) {
  std::vector<Row> out;
  DWORD top = rtlHeapGetTop();
  dbindex(h, k, 123, nullptr);
  while (!dbeof(h)) {
    Row r;
    Person p = {0, nullptr};
    if (!dbaccess(h, &p)) break;
    r.id = p.id;
    r.name = p.name;
    out.push_back(r);
    dbindex(h, k, 125, nullptr);
  }
  rtlHeapSetTop(top);
  return out;
}

}  // namespace dbtest
