// The user's folders (SHGetFolderPath): where the desktop's variables put them, the home folder
// without them, creation on request, and the results for folders that are missing or unknown.
#include <windows.h>
#include <shlobj.h>
#include <gtest/gtest.h>
#include <zqtest.h>

#include <string>

namespace {

// Sets (or with NULL unsets) environment variables for the life of a scope.
class Env {
 public:
  Env(std::initializer_list<std::pair<const char*, const char*>> vars) {
    for (auto& [name, value] : vars) {
      char buf[MAX_PATH * 2];
      DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
      saved_.push_back({name, n ? std::string(buf, n) : std::string(), n != 0});
      SetEnvironmentVariableA(name, value);
    }
  }
  ~Env() {
    for (auto& s : saved_) SetEnvironmentVariableA(s.name.c_str(), s.set ? s.value.c_str() : nullptr);
  }

 private:
  struct Saved {
    std::string name, value;
    bool set;
  };
  std::vector<Saved> saved_;
};

std::string folder(int csidl, HRESULT* hr) {
  char buf[MAX_PATH] = "unchanged";
  *hr = SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buf);
  return buf;
}

bool isFolder(const std::string& p) {
  DWORD a = GetFileAttributesA(p.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Each folder with its variables set, and with them unset (under the home folder); paths as the
// layer gives them, without a trailing separator.
TEST(ShellFolders, FoldersFollowTheDesktopsVariables) {
  zqtest::TempFolder tmp("w32folders");
  std::string home = tmp / "home", config = tmp / "cfg", data = tmp / "data", docs = tmp / "Documents";
  for (const std::string& d : {home, config, data, docs, home + "/.config", home + "/.local"})
    CreateDirectoryA(d.c_str(), nullptr);
  CreateDirectoryA((home + "/.local/share").c_str(), nullptr);
  struct Case {
    const char* what;
    int csidl;
    const char* variable;
    std::string value;  // of the variable; "" unset
    std::string expect;
  } cases[] = {
      {"application data", CSIDL_APPDATA, "XDG_CONFIG_HOME", config + "/", config},
      {"application data by default", CSIDL_APPDATA, "XDG_CONFIG_HOME", "", home + "/.config"},
      {"a relative XDG_CONFIG_HOME is ignored", CSIDL_APPDATA, "XDG_CONFIG_HOME", "rel/cfg", home + "/.config"},
      {"local application data", CSIDL_LOCAL_APPDATA, "XDG_DATA_HOME", data, data},
      {"local application data by default", CSIDL_LOCAL_APPDATA, "XDG_DATA_HOME", "", home + "/.local/share"},
      {"documents", CSIDL_PERSONAL, "XDG_DOCUMENTS_DIR", docs, docs},
      {"documents as user-dirs writes them", CSIDL_PERSONAL, "XDG_DOCUMENTS_DIR", "$HOME/../Documents", docs},
      {"documents by default", CSIDL_PERSONAL, "XDG_DOCUMENTS_DIR", "", home},
  };
  Env base({{"HOME", home.c_str()}, {"XDG_CONFIG_HOME", nullptr}, {"XDG_DATA_HOME", nullptr},
            {"XDG_DOCUMENTS_DIR", nullptr}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Env e({{c.variable, c.value.empty() ? nullptr : c.value.c_str()}});
    HRESULT hr;
    std::string got = folder(c.csidl, &hr);
    EXPECT_EQ(hr, S_OK);
    char full[MAX_PATH];
    GetFullPathNameA(c.expect.c_str(), sizeof full, full, nullptr);
    EXPECT_EQ(got, full);
  }
  // The machine's folders exist somewhere absolute.
  for (int csidl : {CSIDL_COMMON_APPDATA, CSIDL_PROGRAM_FILES}) {
    HRESULT hr;
    std::string got = folder(csidl | CSIDL_FLAG_DONT_VERIFY, &hr);
    EXPECT_TRUE(SUCCEEDED(hr)) << csidl;
    EXPECT_EQ(got.substr(0, 1), "/") << csidl;
  }
}

// A folder that is missing is made (with the folders above it) when asked to; without the flag
// the path comes with S_FALSE, as the ANSI call of Windows answers.
TEST(ShellFolders, CreateMakesTheMissingFolders) {
  zqtest::TempFolder tmp("w32folders");
  std::string config = tmp / "deep/er/config";
  Env e({{"XDG_CONFIG_HOME", config.c_str()}});
  HRESULT hr;
  EXPECT_EQ(folder(CSIDL_APPDATA, &hr), config);
  EXPECT_EQ(hr, S_FALSE);
  EXPECT_FALSE(isFolder(config));
  EXPECT_EQ(folder(CSIDL_APPDATA | CSIDL_FLAG_CREATE, &hr), config);
  EXPECT_EQ(hr, S_OK);
  EXPECT_TRUE(isFolder(config));
  EXPECT_EQ(folder(CSIDL_APPDATA | CSIDL_FLAG_CREATE, &hr), config) << "and again when it exists";
  EXPECT_EQ(hr, S_OK);

  // A file where the folder should be cannot become one.
  std::string blocked = tmp.write("file", "x") + "/sub";
  Env f({{"XDG_CONFIG_HOME", blocked.c_str()}});
  EXPECT_EQ(folder(CSIDL_APPDATA | CSIDL_FLAG_CREATE, &hr), "");
  EXPECT_EQ(hr, E_FAIL);
}

TEST(ShellFolders, UnknownFoldersAndNoBuffer) {
  HRESULT hr;
  EXPECT_EQ(folder(0x0007 /* CSIDL_STARTUP */, &hr), "");
  EXPECT_EQ(hr, E_INVALIDARG);
  EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, nullptr), E_INVALIDARG);
  // No home to be found from the environment: the user database has one.
  Env e({{"HOME", nullptr}, {"XDG_CONFIG_HOME", nullptr}});
  std::string got = folder(CSIDL_APPDATA, &hr);
  EXPECT_TRUE(SUCCEEDED(hr));
  EXPECT_EQ(got.substr(0, 1), "/");
  EXPECT_EQ(got.substr(got.size() - 8), "/.config");
}

}  // namespace
