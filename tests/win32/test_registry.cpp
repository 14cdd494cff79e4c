// The registry (keys, values of every kind, enumeration, deletion, the classes root, the rights
// of a standard user on the machine's keys) kept in files that other processes share, and the
// security calls that tell an administrator.
//
// Every test points XDG_CONFIG_HOME at a folder of its own, so the registry starts empty and the
// user's own is never touched.  The program is its own child: started with "--child MODE ...",
// it does what MODE says instead of running the tests.
#include <windows.h>
#include <w32/testhooks.h>
#include <gtest/gtest.h>
#include <zqtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kKey[] = "Software\\Zq Registry Test";

std::string queryString(HKEY root, const char* sub, const char* name, LONG* error = nullptr) {
  HKEY k;
  LONG r = RegOpenKeyExA(root, sub, 0, KEY_QUERY_VALUE, &k);
  std::string out;
  if (r == ERROR_SUCCESS) {
    char buf[512];
    DWORD n = sizeof buf, type;
    r = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &n);
    if (r == ERROR_SUCCESS) out.assign(buf, n && buf[n - 1] == 0 ? n - 1 : n);
    RegCloseKey(k);
  }
  if (error) *error = r;
  return out;
}

LONG setString(HKEY root, const char* sub, const char* name, const std::string& value) {
  HKEY k;
  LONG r = RegCreateKeyExA(root, sub, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr);
  if (r != ERROR_SUCCESS) return r;
  r = RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>(value.size() + 1));
  RegCloseKey(k);
  return r;
}

// ---- the child ------------------------------------------------------------------------------

int childMain(int argc, char** argv) {
  std::string mode = argv[2];
  if (mode == "read" && argc == 5) {  // prints the string value NAME of KEY (under HKCU)
    LONG r;
    std::string v = queryString(HKEY_CURRENT_USER, argv[3], argv[4], &r);
    std::string out = r == ERROR_SUCCESS ? v : "<error " + std::to_string(r) + ">";
    DWORD n;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), out.data(), static_cast<DWORD>(out.size()), &n, nullptr);
    return 0;
  }
  if (mode == "dump" && argc == 4) {  // every value of KEY: name, type and data in hex, a line each
    HKEY k;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, argv[3], 0, KEY_READ, &k) != ERROR_SUCCESS) return 1;
    std::string out;
    for (DWORD i = 0;; i++) {
      char name[256];
      BYTE data[256];
      DWORD n = sizeof name, size = sizeof data, type;
      if (RegEnumValueA(k, i, name, &n, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
      out += std::string(name, n) + "\t" + std::to_string(type) + "\t" + zqtest::hex(data, size) + "\n";
    }
    RegCloseKey(k);
    DWORD n;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), out.data(), static_cast<DWORD>(out.size()), &n, nullptr);
    return 0;
  }
  if (mode == "write" && argc == 6) {  // sets the string value NAME of KEY to VALUE
    return setString(HKEY_CURRENT_USER, argv[3], argv[4], argv[5]) == ERROR_SUCCESS ? 0 : 1;
  }
  if (mode == "writemany" && argc == 5) {  // ME OTHER: "ME.ready", waits for "OTHER.ready", then 40 values
    std::string me = argv[3], other = argv[4];
    if (setString(HKEY_CURRENT_USER, kKey, (me + ".ready").c_str(), "1") != ERROR_SUCCESS) return 1;
    for (DWORD start = GetTickCount();;) {  // both write at the same time from here on
      LONG r;
      queryString(HKEY_CURRENT_USER, kKey, (other + ".ready").c_str(), &r);
      if (r == ERROR_SUCCESS) break;
      if (GetTickCount() - start > 120000) return 2;
      Sleep(1);
    }
    for (int i = 0; i < 40; i++)
      if (setString(HKEY_CURRENT_USER, kKey, (me + "." + std::to_string(i)).c_str(), std::to_string(i * 7)) !=
          ERROR_SUCCESS)
        return 3;
    return 0;
  }
  return 99;
}

std::string self() {
  char buf[MAX_PATH];
  return std::string(buf, GetModuleFileNameA(nullptr, buf, sizeof buf));
}

// Starts the program as a child with standard output to a pipe.
struct Child {
  PROCESS_INFORMATION pi{};
  HANDLE out = nullptr;
  bool started = false;
  explicit Child(const std::string& args) {
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE wr;
    if (!CreatePipe(&out, &wr, &sa, 0)) return;
    SetHandleInformation(out, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = wr;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::string cl = "\"" + self() + "\" --child " + args;
    started = CreateProcessA(nullptr, &cl[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi) != FALSE;
    CloseHandle(wr);
  }
  // Its output to the end, and its exit code.
  std::string finish(DWORD* code) {
    std::string s;
    char buf[256];
    DWORD n;
    while (ReadFile(out, buf, sizeof buf, &n, nullptr) && n > 0) s.append(buf, n);
    *code = 1000;
    if (started) {
      EXPECT_EQ(WaitForSingleObject(pi.hProcess, 120000), WAIT_OBJECT_0);
      GetExitCodeProcess(pi.hProcess, code);
      CloseHandle(pi.hProcess);
      CloseHandle(pi.hThread);
    }
    CloseHandle(out);
    return s;
  }
};

std::string runChild(const std::string& args, DWORD* code) { return Child(args).finish(code); }

// ---- the fixture ----------------------------------------------------------------------------

class Registry : public ::testing::Test {
 protected:
  zqtest::TempFolder home_{"w32reg"};
  std::string storeFile(const char* hive) const { return (home_.path() / "zqw32" / "registry" / hive).string(); }
  void SetUp() override {
    ASSERT_TRUE(SetEnvironmentVariableA("XDG_CONFIG_HOME", home_.path().string().c_str()));
  }
  void TearDown() override {
    SetEnvironmentVariableA("XDG_CONFIG_HOME", nullptr);
    w32SetAdministrator(-1);
  }
  HKEY create(HKEY root, const char* sub, REGSAM sam = KEY_ALL_ACCESS, DWORD* disposition = nullptr) {
    HKEY k = nullptr;
    EXPECT_EQ(RegCreateKeyExA(root, sub, 0, nullptr, 0, sam, nullptr, &k, disposition), ERROR_SUCCESS) << sub;
    return k;
  }
};

std::string bytes(const char* s, size_t n) { return std::string(s, n); }

// Every kind of value, under names that need escaping in the file, comes back byte for byte -
// from this process and from another one that reads the file.
TEST_F(Registry, ValuesOfEveryKindRoundTrip) {
  struct Case {
    const char* name;
    DWORD type;
    std::string data;
  } cases[] = {
      {"text", REG_SZ, bytes("C:\\Zoquel IDE\\\0", 15)},
      {"", REG_SZ, bytes("the default value\0", 18)},
      {"expand", REG_EXPAND_SZ, bytes("%HOME%\\work\0", 12)},
      {"multi", REG_MULTI_SZ, bytes("one\0two words\0\0", 15)},
      {"number", REG_DWORD, bytes("\x2a\x00\x00\x80", 4)},
      {"binary", REG_BINARY, bytes("\x00\x01%@ \n\r\x7f\xff=", 10)},
      {"none", REG_NONE, std::string()},
      {"unterminated", REG_SZ, "no NUL"},
      {"with space and @", REG_DWORD, bytes("\x01\x00\x00\x00", 4)},
      {"%41 caf\xe9", REG_SZ, bytes("caf\xe9\0", 5)},
      {"@", REG_BINARY, "@"},
  };
  HKEY k = create(HKEY_CURRENT_USER, kKey);
  for (const Case& c : cases)
    ASSERT_EQ(RegSetValueExA(k, c.name, 0, c.type, reinterpret_cast<const BYTE*>(c.data.data()),
                             static_cast<DWORD>(c.data.size())),
              ERROR_SUCCESS)
        << c.name;
  for (const Case& c : cases) {
    char buf[64];
    DWORD type = 99, n = sizeof buf;
    ASSERT_EQ(RegQueryValueExA(k, c.name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &n), ERROR_SUCCESS) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
    EXPECT_EQ(std::string(buf, n), c.data) << c.name;
  }
  // The default value answers to NULL as well as to "".
  char buf[64];
  DWORD n = sizeof buf;
  EXPECT_EQ(RegQueryValueExA(k, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &n), ERROR_SUCCESS);
  EXPECT_STREQ(buf, "the default value");
  // Value names do not depend on case.
  n = sizeof buf;
  EXPECT_EQ(RegQueryValueExA(k, "TEXT", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &n), ERROR_SUCCESS);
  RegCloseKey(k);

  std::string expect;
  for (const Case& c : cases)
    expect += std::string(c.name) + "\t" + std::to_string(c.type) + "\t" +
              zqtest::hex(reinterpret_cast<const BYTE*>(c.data.data()), c.data.size()) + "\n";
  DWORD code;
  EXPECT_EQ(runChild(std::string("dump \"") + kKey + "\"", &code), expect) << "as another process reads them";
  EXPECT_EQ(code, 0u);
  std::string file = home_.read("zqw32/registry/user.reg");
  EXPECT_EQ(file.substr(0, 17), "zqw32-registry 1\n");
}

// The size protocol of the query: no buffer gives the size, a short one ERROR_MORE_DATA with
// the size needed (and the type), a buffer without a size is refused.
TEST_F(Registry, QueryTellsTheSizeItNeeds) {
  HKEY k = create(HKEY_CURRENT_USER, kKey);
  const char text[] = "twelve bytes";
  ASSERT_EQ(RegSetValueExA(k, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), ERROR_SUCCESS);
  DWORD type = 0, n = 0;
  EXPECT_EQ(RegQueryValueExA(k, "v", nullptr, &type, nullptr, &n), ERROR_SUCCESS);
  EXPECT_EQ(n, sizeof text);
  EXPECT_EQ(type, (DWORD)REG_SZ);
  char small[4] = {'x', 'x', 'x', 'x'};
  n = sizeof small;
  type = 0;
  EXPECT_EQ(RegQueryValueExA(k, "v", nullptr, &type, reinterpret_cast<BYTE*>(small), &n), ERROR_MORE_DATA);
  EXPECT_EQ(n, sizeof text);
  EXPECT_EQ(type, (DWORD)REG_SZ);
  n = sizeof text;
  char exact[sizeof text];
  EXPECT_EQ(RegQueryValueExA(k, "v", nullptr, nullptr, reinterpret_cast<BYTE*>(exact), &n), ERROR_SUCCESS);
  EXPECT_STREQ(exact, text);
  EXPECT_EQ(RegQueryValueExA(k, "v", nullptr, nullptr, reinterpret_cast<BYTE*>(exact), nullptr),
            ERROR_INVALID_PARAMETER);
  n = sizeof exact;
  EXPECT_EQ(RegQueryValueExA(k, "missing", nullptr, nullptr, reinterpret_cast<BYTE*>(exact), &n),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValueExA(k, nullptr, nullptr, nullptr, nullptr, &n), ERROR_FILE_NOT_FOUND) << "no default value";
  EXPECT_EQ(RegSetValueExA(k, "v", 0, REG_SZ, nullptr, 4), ERROR_NOACCESS);
  RegCloseKey(k);
}

// Keys: creation tells new from existing and makes the keys on the way; names do not depend on
// case and keep theirs; bad paths, missing keys, closed handles and rights are refused.
TEST_F(Registry, KeysOpenAndCreateAsWindowsDoes) {
  DWORD disposition = 0;
  HKEY a = create(HKEY_CURRENT_USER, "Software\\Zq\\Deep\\Key", KEY_ALL_ACCESS, &disposition);
  EXPECT_EQ(disposition, (DWORD)REG_CREATED_NEW_KEY);
  RegCloseKey(a);
  a = create(HKEY_CURRENT_USER, "SOFTWARE\\zq\\deep\\KEY\\", KEY_ALL_ACCESS, &disposition);
  EXPECT_EQ(disposition, (DWORD)REG_OPENED_EXISTING_KEY);
  RegCloseKey(a);

  HKEY k = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\ZQ", 0, KEY_READ, &k), ERROR_SUCCESS);
  char name[16];
  DWORD n = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(k, 0, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "Deep") << "the case it was made with";
  EXPECT_EQ(n, 4u);
  // A handle opened for reading cannot write.
  DWORD v = 1;
  EXPECT_EQ(RegSetValueExA(k, "x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_ACCESS_DENIED);
  // A subkey opened from an open key.
  HKEY sub = nullptr;
  EXPECT_EQ(RegOpenKeyExA(k, "deep\\key", 0, KEY_READ, &sub), ERROR_SUCCESS);
  RegCloseKey(sub);
  RegCloseKey(k);

  struct Bad {
    const char* path;
    LONG error;
  } bad[] = {
      {"Software\\Nothing", ERROR_FILE_NOT_FOUND},
      {"\\Software", ERROR_BAD_PATHNAME},
      {"Software\\\\Zq", ERROR_BAD_PATHNAME},
  };
  for (const Bad& b : bad) {
    k = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, b.path, 0, KEY_READ, &k), b.error) << b.path;
    EXPECT_EQ(k, nullptr) << b.path;
  }
  EXPECT_EQ(RegCloseKey(k = create(HKEY_CURRENT_USER, "Software\\Zq")), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE) << "closed twice";
  EXPECT_EQ(RegQueryValueExA(k, "x", nullptr, nullptr, nullptr, &n), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
  // A predefined key opened with no subkey is itself.
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, nullptr, 0, KEY_READ, &k), ERROR_SUCCESS);
  EXPECT_EQ(k, HKEY_CURRENT_USER);
}

// Subkeys come in the order Windows keeps them (without regard to case, letters as capitals),
// values in the order first set; past the end ERROR_NO_MORE_ITEMS; a short name buffer gives
// ERROR_MORE_DATA.  RegQueryInfoKey counts them and their longest names.
TEST_F(Registry, EnumerationOrder) {
  HKEY k = create(HKEY_CURRENT_USER, kKey);
  for (const char* s : {"gamma", "a_b", "beta", "AZb", "Alpha"}) RegCloseKey(create(k, s));
  for (const char* v : {"zeta", "alpha", "mid", "ALPHA"})
    ASSERT_EQ(RegSetValueExA(k, v, 0, REG_SZ, reinterpret_cast<const BYTE*>(v), static_cast<DWORD>(strlen(v) + 1)),
              ERROR_SUCCESS);

  std::vector<std::string> keys, values;
  char name[32];
  DWORD n;
  for (DWORD i = 0;; i++) {
    n = sizeof name;
    LONG r = RegEnumKeyExA(k, i, name, &n, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(r, ERROR_SUCCESS);
    keys.push_back(name);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "AZb", "a_b", "beta", "gamma"}));
  for (DWORD i = 0;; i++) {
    n = sizeof name;
    char data[16];
    DWORD size = sizeof data, type = 0;
    LONG r = RegEnumValueA(k, i, name, &n, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    if (r == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(r, ERROR_SUCCESS);
    values.push_back(std::string(name) + "=" + data);
    EXPECT_EQ(n, strlen(name));
  }
  EXPECT_EQ(values, (std::vector<std::string>{"zeta=zeta", "alpha=ALPHA", "mid=mid"}))
      << "setting a value again keeps its place and its name";

  n = 3;
  EXPECT_EQ(RegEnumKeyExA(k, 0, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  n = 4;
  EXPECT_EQ(RegEnumValueA(k, 0, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA) << "zeta needs 5";
  n = sizeof name;
  DWORD size = 1;
  char data[1];
  EXPECT_EQ(RegEnumValueA(k, 0, name, &n, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 5u) << "the size the data needs";

  DWORD subkeys = 0, maxSub = 0, nValues = 0, maxName = 0, maxData = 0;
  FILETIME ft{};
  EXPECT_EQ(RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, &subkeys, &maxSub, nullptr, &nValues, &maxName, &maxData,
                             nullptr, &ft),
            ERROR_SUCCESS);
  EXPECT_EQ(subkeys, 5u);
  EXPECT_EQ(maxSub, 5u);
  EXPECT_EQ(nValues, 3u);
  EXPECT_EQ(maxName, 5u);
  EXPECT_EQ(maxData, 6u);
  EXPECT_NE(ft.dwHighDateTime, 0u);
  RegCloseKey(k);
}

// RegDeleteKey deletes only keys without subkeys; RegDeleteTree a whole tree, or everything in
// a key when no subkey is named; a handle to a deleted key says so.
TEST_F(Registry, DeletingKeysValuesAndTrees) {
  HKEY k = create(HKEY_CURRENT_USER, kKey);
  HKEY leaf = create(k, "Tree\\Branch\\Leaf");
  DWORD v = 7;
  ASSERT_EQ(RegSetValueExA(leaf, "x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
  RegCloseKey(create(k, "Tree\\Other"));

  EXPECT_EQ(RegDeleteKeyA(k, "Tree\\Branch"), ERROR_ACCESS_DENIED) << "it has a subkey";
  EXPECT_EQ(RegDeleteKeyA(k, "Tree\\Nothing"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValueA(leaf, "missing"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValueA(leaf, "X"), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExA(leaf, "x", nullptr, nullptr, nullptr, &v), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyA(k, "tree\\branch\\leaf"), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExA(leaf, "x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_KEY_DELETED);
  EXPECT_EQ(RegQueryValueExA(leaf, "x", nullptr, nullptr, nullptr, &v), ERROR_KEY_DELETED);
  RegCloseKey(leaf);

  HKEY deep = create(k, "Tree\\Branch\\A\\B");
  ASSERT_EQ(RegSetValueExA(deep, "x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
  RegCloseKey(deep);
  EXPECT_EQ(RegDeleteTreeA(k, "Tree\\Branch"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteTreeA(k, "Tree\\Branch"), ERROR_FILE_NOT_FOUND);
  HKEY t = nullptr;
  EXPECT_EQ(RegOpenKeyExA(k, "Tree\\Branch", 0, KEY_READ, &t), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyExA(k, "Tree\\Other", 0, KEY_READ, &t), ERROR_SUCCESS) << "its sibling stays";
  RegCloseKey(t);

  // With no subkey named, the key is emptied and stays.
  ASSERT_EQ(RegSetValueExA(k, "y", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteTreeA(k, nullptr), ERROR_SUCCESS);
  DWORD subkeys = 9, values = 9;
  EXPECT_EQ(RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subkeys + values, 0u);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED) << "a root is not deleted";
  RegCloseKey(k);
}

// HKEY_CLASSES_ROOT shows HKCU\Software\Classes over HKLM\Software\Classes, and writes go to the
// user's.
TEST_F(Registry, ClassesRootIsAViewOfTheUsersAndTheMachinesClasses) {
  w32SetAdministrator(1);
  ASSERT_EQ(setString(HKEY_LOCAL_MACHINE, "Software\\Classes\\.zq", nullptr, "Machine.Zq"), ERROR_SUCCESS);
  ASSERT_EQ(setString(HKEY_LOCAL_MACHINE, "Software\\Classes\\.zq", "Content Type", "text/plain"), ERROR_SUCCESS);
  ASSERT_EQ(setString(HKEY_LOCAL_MACHINE, "Software\\Classes\\.zqm", nullptr, "Machine.Zqm"), ERROR_SUCCESS);
  EXPECT_EQ(queryString(HKEY_CLASSES_ROOT, ".zq", nullptr), "Machine.Zq") << "the machine's when the user has none";
  ASSERT_EQ(setString(HKEY_CURRENT_USER, "Software\\Classes\\.zq", nullptr, "Zoquel.Zq"), ERROR_SUCCESS);
  EXPECT_EQ(queryString(HKEY_CLASSES_ROOT, ".zq", nullptr), "Zoquel.Zq") << "the user's first";
  EXPECT_EQ(queryString(HKEY_CLASSES_ROOT, ".ZQM", nullptr), "Machine.Zqm");

  ASSERT_EQ(setString(HKEY_CLASSES_ROOT, "Zoquel.Zq\\shell\\open\\command", nullptr, "\"zoquel\" \"%1\""),
            ERROR_SUCCESS);
  EXPECT_EQ(queryString(HKEY_CURRENT_USER, "Software\\Classes\\Zoquel.Zq\\shell\\open\\command", nullptr),
            "\"zoquel\" \"%1\"");
  LONG r;
  queryString(HKEY_LOCAL_MACHINE, "Software\\Classes\\Zoquel.Zq\\shell\\open\\command", nullptr, &r);
  EXPECT_EQ(r, ERROR_FILE_NOT_FOUND) << "nothing written to the machine";

  std::vector<std::string> keys;
  char name[32];
  DWORD n = sizeof name;
  for (DWORD i = 0; RegEnumKeyExA(HKEY_CLASSES_ROOT, i, name, &n, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
       i++, n = sizeof name)
    keys.push_back(name);
  EXPECT_EQ(keys, (std::vector<std::string>{".zq", ".zqm", "Zoquel.Zq"}));
  HKEY zq;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, ".zq", 0, KEY_READ, &zq), ERROR_SUCCESS);
  DWORD values = 0;
  EXPECT_EQ(RegQueryInfoKeyA(zq, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(values, 2u) << "the user's default value hides the machine's; the content type shows through";
  RegCloseKey(zq);

  // Deleting through the view deletes the user's key: the machine's shows again.
  EXPECT_EQ(RegDeleteTreeA(HKEY_CLASSES_ROOT, ".zq"), ERROR_SUCCESS);
  EXPECT_EQ(queryString(HKEY_CLASSES_ROOT, ".zq", nullptr), "Machine.Zq");
}

// A process that is no administrator reads the machine's keys but may not write them, as a
// standard user on Windows; an administrator may.
TEST_F(Registry, OnlyAnAdministratorWritesTheMachinesKeys) {
  w32SetAdministrator(1);
  ASSERT_EQ(setString(HKEY_LOCAL_MACHINE, "Software\\Zq Compiler IDE", nullptr, "/opt/zoquel"), ERROR_SUCCESS);
  w32SetAdministrator(0);
  EXPECT_EQ(queryString(HKEY_LOCAL_MACHINE, "Software\\Zq Compiler IDE", nullptr), "/opt/zoquel");
  HKEY k = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Zq Compiler IDE", 0, KEY_ALL_ACCESS, &k),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Zq Compiler IDE", 0, nullptr, 0, KEY_READ, nullptr, &k,
                            nullptr),
            ERROR_SUCCESS)
      << "an existing key opens for reading";
  RegCloseKey(k);
  EXPECT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\New", &k), ERROR_ACCESS_DENIED);
  const char v[] = "x";
  EXPECT_EQ(RegSetValueExA(HKEY_LOCAL_MACHINE, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>(v), 2),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Zq Compiler IDE"), ERROR_ACCESS_DENIED);
  // The old call opens with what the caller may have: reading.
  ASSERT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, "Software\\Zq Compiler IDE", &k), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExA(k, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>(v), 2), ERROR_ACCESS_DENIED);
  RegCloseKey(k);
  EXPECT_EQ(queryString(HKEY_LOCAL_MACHINE, "Software\\Zq Compiler IDE", nullptr), "/opt/zoquel");
  EXPECT_EQ(setString(HKEY_CURRENT_USER, "Software\\Zq Compiler IDE", nullptr, "mine"), ERROR_SUCCESS)
      << "the user's own keys stay writable";
}

// The calls of 16-bit Windows: the default value of a subkey, as a string.
TEST_F(Registry, OldFormsReadAndWriteTheDefaultValue) {
  EXPECT_EQ(RegSetValueA(HKEY_CURRENT_USER, "Software\\Old\\Sub", REG_SZ, "some text", 0), ERROR_SUCCESS);
  char buf[32];
  LONG n = sizeof buf;
  EXPECT_EQ(RegQueryValueA(HKEY_CURRENT_USER, "Software\\Old\\Sub", buf, &n), ERROR_SUCCESS);
  EXPECT_STREQ(buf, "some text");
  EXPECT_EQ(n, 10);
  n = 4;
  EXPECT_EQ(RegQueryValueA(HKEY_CURRENT_USER, "Software\\Old\\Sub", buf, &n), ERROR_MORE_DATA);
  EXPECT_EQ(n, 10);
  n = sizeof buf;
  EXPECT_EQ(RegQueryValueA(HKEY_CURRENT_USER, "Software\\Old", buf, &n), ERROR_SUCCESS) << "no default value";
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(n, 1);
  EXPECT_EQ(RegQueryValueA(HKEY_CURRENT_USER, "Software\\None", buf, &n), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegSetValueA(HKEY_CURRENT_USER, "Software\\Old", REG_DWORD, "x", 0), ERROR_INVALID_PARAMETER);
  HKEY k;
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Old", &k), ERROR_SUCCESS);
  HKEY same;
  EXPECT_EQ(RegOpenKeyA(k, nullptr, &same), ERROR_SUCCESS);
  EXPECT_EQ(same, k) << "the old call gives the same handle back";
  RegCloseKey(k);
}

// Another process sees what this one wrote, and this one what the other wrote after it had read
// the key itself.
TEST_F(Registry, AnotherProcessSeesTheChanges) {
  ASSERT_EQ(setString(HKEY_CURRENT_USER, kKey, "from parent", "hello child"), ERROR_SUCCESS);
  DWORD code;
  EXPECT_EQ(runChild(std::string("read \"") + kKey + "\" \"from parent\"", &code), "hello child");
  EXPECT_EQ(queryString(HKEY_CURRENT_USER, kKey, "from parent"), "hello child");
  runChild(std::string("write \"") + kKey + "\" \"from parent\" \"changed by the child\"", &code);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(queryString(HKEY_CURRENT_USER, kKey, "from parent"), "changed by the child");
}

// Two processes writing values of the same key at the same time keep all of them.
TEST_F(Registry, TwoProcessesWritingAtOnceKeepEachOthersValues) {
  Child a("writemany a b"), b("writemany b a");
  ASSERT_TRUE(a.started && b.started);
  DWORD ca, cb;
  a.finish(&ca);
  b.finish(&cb);
  ASSERT_EQ(ca, 0u);
  ASSERT_EQ(cb, 0u);
  for (const char* who : {"a", "b"})
    for (int i = 0; i < 40; i++) {
      std::string name = std::string(who) + "." + std::to_string(i);
      LONG r;
      EXPECT_EQ(queryString(HKEY_CURRENT_USER, kKey, name.c_str(), &r), std::to_string(i * 7)) << name;
    }
}

// A damaged store is read as far as it is sound; the next change keeps the damaged file beside
// a sound new one.
TEST_F(Registry, ADamagedStoreIsReadAsFarAsItIsSound) {
  const std::string head = "zqw32-registry 1\nK 01D0000000000000 \nK 01D0000000000000 Software%5CZq\n"
                           "V 1 first one%00\n";
  struct Case {
    const char* what;
    std::string text;
    bool firstSurvives;
  } cases[] = {
      {"cut in the middle of a line", head + "V 1 second tw", true},
      {"no end line", head, true},
      {"a bad escape", head + "V 1 second tw%G0\nend\n", true},
      {"a value without a name", head + "V 1 two%00\nend\n", true},
      {"an unknown record", head + "X what\nV 1 second two%00\nend\n", true},
      {"an empty key name", head + "K 01D0000000000000 Software%5C%5CZq\nend\n", true},
      {"a number too long", head + "V 1000000000000 second two%00\nend\n", true},
      {"binary garbage", std::string("\x7f" "ELF\x01\x01\x00\x00\xff\xfe\n\n", 12), false},
      {"a newer format", "zqw32-registry 2\nK 0 \nV 1 first one%00\nend\n", false},
  };
  std::string dir = (home_.path() / "zqw32" / "registry").string();
  CreateDirectoryA((home_.path() / "zqw32").string().c_str(), nullptr);
  CreateDirectoryA(dir.c_str(), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    home_.write("zqw32/registry/user.reg", c.text);
    LONG r;
    std::string first = queryString(HKEY_CURRENT_USER, "Software\\Zq", "first", &r);
    EXPECT_EQ(r, c.firstSurvives ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    if (c.firstSurvives) {
      EXPECT_EQ(first, "one");
    }
    queryString(HKEY_CURRENT_USER, "Software\\Zq", "second", &r);
    EXPECT_EQ(r, ERROR_FILE_NOT_FOUND) << "nothing after the damage";

    ASSERT_EQ(setString(HKEY_CURRENT_USER, "Software\\Zq", "third", "three"), ERROR_SUCCESS);
    EXPECT_EQ(home_.read("zqw32/registry/user.reg.damaged"), c.text) << "the damaged file is kept";
    EXPECT_EQ(queryString(HKEY_CURRENT_USER, "Software\\Zq", "third"), "three");
    DWORD code;
    std::string expect = c.firstSurvives ? "first\t1\t6F 6E 65 00\n" : "";
    EXPECT_EQ(runChild("dump Software\\Zq", &code), expect + "third\t1\t74 68 72 65 65 00\n")
        << "the new file is sound";
  }
}

// ---- security -------------------------------------------------------------------------------

// The built-in Administrators group holds the process exactly when it is an administrator; the
// groups of every user always hold it; the token says elevated in the same case.
TEST(Security, AdministratorsGroupAndElevation) {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY, world = SECURITY_WORLD_SID_AUTHORITY;
  PSID admins = nullptr, users = nullptr, everyone = nullptr, other = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                       &admins));
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS, 0, 0, 0, 0, 0, 0,
                                       &users));
  ASSERT_TRUE(AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, 0x227, 0, 0, 0, 0, 0, 0, &other));
  EXPECT_TRUE(IsValidSid(admins));
  EXPECT_FALSE(EqualSid(admins, users));
  PSID again = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                       &again));
  EXPECT_TRUE(EqualSid(admins, again));
  PSID tooLong = reinterpret_cast<PSID>(1);
  EXPECT_FALSE(AllocateAndInitializeSid(&nt, 9, 1, 2, 3, 4, 5, 6, 7, 8, &tooLong));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_SID);

  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  for (int admin : {1, 0}) {
    SCOPED_TRACE(admin ? "administrator" : "standard user");
    w32SetAdministrator(admin);
    struct Case {
      PSID sid;
      BOOL member;
    } cases[] = {{admins, admin}, {users, TRUE}, {everyone, TRUE}, {other, FALSE}};
    for (const Case& c : cases) {
      BOOL member = 2;
      EXPECT_TRUE(CheckTokenMembership(nullptr, c.sid, &member));
      EXPECT_EQ(member, c.member);
    }
    TOKEN_ELEVATION e{};
    DWORD n = 0;
    EXPECT_TRUE(GetTokenInformation(token, TokenElevation, &e, sizeof e, &n));
    EXPECT_EQ(n, sizeof e);
    EXPECT_EQ(e.TokenIsElevated, (DWORD)admin);
  }
  w32SetAdministrator(-1);
  // A primary token is refused, as Windows refuses it; so is a short buffer.
  BOOL member = 2;
  EXPECT_FALSE(CheckTokenMembership(token, admins, &member));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_IMPERSONATION_TOKEN);
  EXPECT_EQ(member, FALSE);
  DWORD n = 0, small = 0;
  EXPECT_FALSE(GetTokenInformation(token, TokenElevation, &small, 2, &n));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(n, sizeof(TOKEN_ELEVATION));
  EXPECT_FALSE(GetTokenInformation(GetCurrentProcess(), TokenElevation, &small, 4, &n)) << "no token";
  EXPECT_TRUE(CloseHandle(token));
  for (PSID s : {admins, users, everyone, other, again}) EXPECT_EQ(FreeSid(s), nullptr);
}

// An access list read back as "type:mask:S-1-a-r-r..." per entry.
std::string aclText(PACL acl) {
  std::string out;
  for (DWORD i = 0; i < acl->AceCount; i++) {
    ACCESS_ALLOWED_ACE* ace = nullptr;
    if (!GetAce(acl, i, reinterpret_cast<LPVOID*>(&ace))) return out + "<bad>";
    const SID* sid = reinterpret_cast<const SID*>(&ace->SidStart);
    char t[64];
    std::snprintf(t, sizeof t, "%s%d:%lX:S-1-%d", out.empty() ? "" : " ", ace->Header.AceType,
                  (unsigned long)ace->Mask, sid->IdentifierAuthority.Value[5]);
    out += t;
    for (BYTE k = 0; k < sid->SubAuthorityCount; k++) out += "-" + std::to_string(sid->SubAuthority[k]);
  }
  return out;
}

TEST(Security, AccessListsAndDescriptorsKeepWhatTheyAreGiven) {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY, world = SECURITY_WORLD_SID_AUTHORITY;
  PSID users = nullptr, everyone = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS, 0, 0, 0, 0, 0, 0,
                                       &users));
  ASSERT_TRUE(AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
  auto entry = [](DWORD mask, ACCESS_MODE mode, PSID sid) {
    EXPLICIT_ACCESS e;
    std::memset(&e, 0, sizeof e);
    e.grfAccessPermissions = mask;
    e.grfAccessMode = mode;
    e.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    e.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    e.Trustee.ptstrName = static_cast<LPSTR>(sid);
    return e;
  };
  // The first list: a grant to everyone and a grant to the users.
  EXPLICIT_ACCESS first[] = {entry(0x1F0003, GRANT_ACCESS, everyone), entry(0x2, GRANT_ACCESS, users)};
  PACL base = nullptr;
  ASSERT_EQ(SetEntriesInAcl(2, first, nullptr, &base), (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(base->AclRevision, ACL_REVISION);
  EXPECT_EQ(base->AclSize, sizeof(ACL) + (8 + 12) + (8 + 16));
  EXPECT_EQ(aclText(base), "0:1F0003:S-1-1-0 0:2:S-1-5-32-545");
  struct Case {
    const char* name;
    EXPLICIT_ACCESS change;
    const char* result;
  } cases[] = {
      {"a grant comes before the old entries", entry(0x1, GRANT_ACCESS, users),
       "0:1:S-1-5-32-545 0:1F0003:S-1-1-0 0:2:S-1-5-32-545"},
      {"set replaces the trustee's old entries", entry(0x1, SET_ACCESS, users), "0:1:S-1-5-32-545 0:1F0003:S-1-1-0"},
      {"revoke drops them", entry(0, REVOKE_ACCESS, everyone), "0:2:S-1-5-32-545"},
      {"a denial comes first", entry(0x2, DENY_ACCESS, everyone), "1:2:S-1-1-0 0:1F0003:S-1-1-0 0:2:S-1-5-32-545"},
  };
  for (Case& c : cases) {
    PACL changed = nullptr;
    ASSERT_EQ(SetEntriesInAcl(1, &c.change, base, &changed), (DWORD)ERROR_SUCCESS) << c.name;
    EXPECT_EQ(aclText(changed), c.result) << c.name;
    EXPECT_EQ(LocalFree(changed), nullptr) << c.name;
  }
  // Names are not looked up; a damaged old list is refused.
  EXPLICIT_ACCESS named = entry(1, GRANT_ACCESS, everyone);
  named.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
  PACL none = reinterpret_cast<PACL>(1);
  EXPECT_EQ(SetEntriesInAcl(1, &named, nullptr, &none), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(none, nullptr);
  ACL damaged = *base;
  damaged.AclSize = sizeof(ACL) + 4;  // the entries no longer fit
  EXPECT_EQ(SetEntriesInAcl(0, nullptr, &damaged, &none), (DWORD)ERROR_INVALID_ACL);

  // A descriptor keeps the list by address, with its flags.
  SECURITY_DESCRIPTOR sd;
  std::memset(&sd, 0xCC, sizeof sd);
  EXPECT_FALSE(InitializeSecurityDescriptor(&sd, 2));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_UNKNOWN_REVISION);
  ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
  BOOL present = 2, defaulted = 2;
  PACL got = reinterpret_cast<PACL>(1);
  ASSERT_TRUE(GetSecurityDescriptorDacl(&sd, &present, &got, &defaulted));
  EXPECT_EQ(present, FALSE);
  EXPECT_EQ(got, nullptr);
  ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, base, FALSE));
  ASSERT_TRUE(GetSecurityDescriptorDacl(&sd, &present, &got, &defaulted));
  EXPECT_EQ(present, TRUE);
  EXPECT_EQ(got, base);
  EXPECT_EQ(defaulted, FALSE);
  EXPECT_EQ(sd.Control, SE_DACL_PRESENT);
  // Events take it (it is not enforced: the names are the user's own).
  SECURITY_ATTRIBUTES sa = {sizeof sa, &sd, TRUE};
  HANDLE ev = CreateEventA(&sa, FALSE, FALSE, NULL);
  EXPECT_NE(ev, nullptr);
  CloseHandle(ev);
  ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, FALSE, base, FALSE));
  ASSERT_TRUE(GetSecurityDescriptorDacl(&sd, &present, &got, &defaulted));
  EXPECT_EQ(present, FALSE);
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(LocalFree(base), nullptr);
  FreeSid(users);
  FreeSid(everyone);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--child") return childMain(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
