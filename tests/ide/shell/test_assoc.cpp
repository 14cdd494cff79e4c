// The file associations, written by this process and read back by a second one (regdump): the
// application entry and each type's extension and program identifier under the per-user classes
// (new systems) or the classes root (old ones); removing a type, or every one, leaves nothing of
// ours and nothing of another program's; the old systems' refresh of the shell icon size.
#include "shelltest.h"

#include <w32/testhooks.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Type {
  const char* name;
  int icon;
};
const Type kTypes[] = {{"Zq", 170}, {"ZqP", 171}, {"ZqQ", 172}};

class Assoc : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateDirectoryA((dir / "cfg").c_str(), NULL);
    SetEnvironmentVariableA("XDG_CONFIG_HOME", (dir / "cfg").c_str());
    setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
    char path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(NULL, path, MAX_PATH), 0u);
    exe = path;
  }

  // What a second process reads below root\key; "<none>" when the key is not there.
  static std::string dump(const char* root, const char* key) {
    std::string cmd = std::string("'" ZQ_REGDUMP "' ") + root + " '" + key + "'";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return "<popen failed>";
    std::string out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    int status = pclose(p);
    return status == 0 ? out : "<none>";
  }
  // The classes as a second process reads them, for either kind of system.
  static std::string classes(int newSystem) {
    return newSystem ? dump("HKCU", "Software\\Classes") : dump("HKCR", "");
  }

  std::string sz(const std::string& key, const std::string& name, const std::string& text) const {
    return key + " @" + name + "=" + text + " (" + std::to_string(text.size() + 1) + ")\n";
  }
  std::string command() const { return "\"" + exe + "\" \"%1\""; }

  // The listing that registering the application (when app) and the ticked types leaves after
  // an earlier registration.
  std::string expected(bool app, const std::vector<bool>& ticked) const {
    std::string s = "\n";
    for (size_t i = 0; i < 3; i++) {
      if (!ticked[i]) continue;
      std::string ext = std::string(".") + kTypes[i].name;
      s += ext + "\n" + sz(ext, "", std::string("Zoquel.") + kTypes[i].name) + ext + "\\OpenWithList\n" + ext +
           "\\OpenWithList\\Zoquel.exe\n";
    }
    s += "Applications\n";  // shared by every program: it stays
    if (app) {
      std::string a = "Applications\\Zoquel.exe\\shell\\open";
      s += "Applications\\Zoquel.exe\nApplications\\Zoquel.exe\\shell\n" + a + "\n" +
           sz(a, "FriendlyAppName", "Zoquel IDE") + a + "\\command\n" + sz(a + "\\command", "", command());
    }
    for (size_t i = 0; i < 3; i++) {
      if (!ticked[i]) continue;
      std::string id = std::string("Zoquel.") + kTypes[i].name;
      s += id + "\n" + id + "\\DefaultIcon\n" + sz(id + "\\DefaultIcon", "", exe + ",-" + std::to_string(kTypes[i].icon)) +
           id + "\\shell\n" + id + "\\shell\\open\n" + sz(id + "\\shell\\open", "FriendlyAppName", "Zoquel IDE") + id +
           "\\shell\\open\\command\n" + sz(id + "\\shell\\open\\command", "", command());
    }
    return s;
  }

  // What the Register button does with the three boxes, on either kind of system.
  static void registerBoxes(int newSystem, const std::vector<bool>& ticked) {
    EXPECT_EQ(assocRegisterApplication(newSystem, ticked[0] || ticked[1] || ticked[2]), 1);
    for (size_t i = 0; i < 3; i++)
      EXPECT_EQ(assocRegisterType(kTypes[i].name, newSystem, kTypes[i].icon, ticked[i]), 1) << kTypes[i].name;
  }

  static void setString(const char* key, const char* name, const char* text) {
    HKEY k;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, NULL, 0, KEY_WRITE, NULL, &k, NULL), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(k, name, 0, REG_SZ, (const BYTE*)text, (DWORD)std::strlen(text) + 1), ERROR_SUCCESS);
    RegCloseKey(k);
  }

  zqtest::TempFolder dir{"ide_assoc"};
  std::string exe;
};

// Registering all three types, then pressing Register again with fewer boxes: each unticked
// type loses its extension key and its program identifier, and with no box the application
// entry goes too; on both kinds of system.
TEST_F(Assoc, RegisteringAndRemovingTypesLeavesExactlyTheTickedOnes) {
  const std::vector<std::vector<bool>> later = {
      {true, true, true}, {true, false, true}, {false, true, false}, {false, false, false}};
  for (int newSystem : {1, 0}) {
    for (const std::vector<bool>& ticked : later) {
      SCOPED_TRACE(testing::Message() << "new system " << newSystem << ", boxes " << ticked[0] << ticked[1]
                                      << ticked[2]);
      registerBoxes(newSystem, {true, true, true});
      ASSERT_EQ(classes(newSystem), expected(true, {true, true, true}));
      registerBoxes(newSystem, ticked);
      EXPECT_EQ(classes(newSystem), expected(ticked[0] || ticked[1] || ticked[2], ticked));
    }
  }
}

// The Register button on this system (Windows 6.1): the per-user classes, then the shell told
// that associations changed.
TEST_F(Assoc, TheRegisterButtonWritesThePerUserClassesAndTellsTheShell) {
  int before = w32GetShellChanges(nullptr, 0);
  assocRegister(1, 0, 1);
  EXPECT_EQ(dump("HKCU", "Software\\Classes"), expected(true, {true, false, true}));
  std::vector<W32ShellChange> changes(before + 2);
  ASSERT_EQ(w32GetShellChanges(changes.data(), (int)changes.size()), before + 1);
  EXPECT_EQ(changes[before].wEventId, SHCNE_ASSOCCHANGED);
  EXPECT_EQ(changes[before].uFlags, (UINT)SHCNF_IDLIST);
}

// Removing what was never registered has nothing to delete: it is done.
TEST_F(Assoc, RemovingWhatIsNotThereIsDone) {
  EXPECT_EQ(assocRegisterApplication(1, 0), 1);
  for (const Type& t : kTypes) EXPECT_EQ(assocRegisterType(t.name, 1, t.icon, 0), 1) << t.name;
  EXPECT_EQ(dump("HKCU", "Software\\Classes"), "<none>");
}

// An extension that another program took over after ours was registered keeps its key, its
// default value and the other program's entries; only our identifier and our entry in its
// list of programs go.  An extension key without a default value is not ours either.
TEST_F(Assoc, RemovingATypeKeepsAnExtensionAnotherProgramOwns) {
  registerBoxes(1, {true, true, true});
  setString("Software\\Classes\\.ZqP", NULL, "Other.Project");
  setString("Software\\Classes\\.ZqP\\OpenWithList\\Other.exe", NULL, "");
  HKEY k;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Classes\\.ZqQ", 0, KEY_SET_VALUE, &k), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteValueA(k, NULL), ERROR_SUCCESS);
  RegCloseKey(k);

  registerBoxes(1, {true, false, false});
  std::string expect = expected(true, {true, false, false});
  std::string taken = ".ZqP\n" + sz(".ZqP", "", "Other.Project") + ".ZqP\\OpenWithList\n" +
                      ".ZqP\\OpenWithList\\Other.exe\n" + sz(".ZqP\\OpenWithList\\Other.exe", "", "") +
                      ".ZqQ\n.ZqQ\\OpenWithList\n";
  expect.insert(expect.find("Applications\n"), taken);
  EXPECT_EQ(dump("HKCU", "Software\\Classes"), expect);
}

// On old systems the shell hears of new icons through the icon size: it is set one larger, every
// top-level window told, set back and told again; a value that is not a string, or none,
// changes nothing and tells no one.
TEST_F(Assoc, OldSystemsRefreshTheShellThroughTheIconSize) {
  static std::vector<std::string> heard;
  struct Listener {
    static LRESULT CALLBACK proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
      if (msg == WM_WININICHANGE && lp) {
        char size[32] = "";
        HKEY k;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop\\WindowMetrics", 0, KEY_READ, &k) ==
            ERROR_SUCCESS) {
          DWORD type, n = sizeof size;
          RegQueryValueExA(k, "Shell Icon Size", NULL, &type, (LPBYTE)size, &n);
          RegCloseKey(k);
        }
        heard.push_back(std::string((const char*)lp) + " " + size);
      }
      return DefWindowProcA(h, msg, wp, lp);
    }
  };
  WNDCLASSA wc;
  std::memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = &Listener::proc;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.lpszClassName = "AssocListener";
  ASSERT_TRUE(RegisterClassA(&wc));
  HWND listener = CreateWindowExA(0, "AssocListener", "", WS_OVERLAPPED, 0, 0, 10, 10, NULL, NULL, wc.hInstance, NULL);
  ASSERT_TRUE(listener);
  const char* metrics = "Control Panel\\Desktop\\WindowMetrics";

  struct Case {
    const char* what;
    DWORD type;  // REG_NONE: no value
    const char* data;
    std::vector<std::string> heard;
    std::string after;
  };
  const std::vector<Case> cases = {
      {"a string", REG_SZ, "32", {"WindowMetrics 33", "WindowMetrics 32"}, " @Shell Icon Size=32 (3)\n"},
      {"not a string", REG_DWORD, "\x20\0\0", {}, " @Shell Icon Size=#20000000 (4)\n"},
      {"no value", REG_NONE, "", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    heard.clear();
    HKEY k;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, metrics, 0, NULL, 0, KEY_WRITE, NULL, &k, NULL), ERROR_SUCCESS);
    RegDeleteValueA(k, "Shell Icon Size");
    if (c.type == REG_SZ) RegSetValueExA(k, "Shell Icon Size", 0, REG_SZ, (const BYTE*)c.data, 3);
    if (c.type == REG_DWORD) RegSetValueExA(k, "Shell Icon Size", 0, REG_DWORD, (const BYTE*)c.data, 4);
    RegCloseKey(k);
    assocRefreshShell(0);
    EXPECT_EQ(heard, c.heard);
    EXPECT_EQ(dump("HKCU", metrics), "\n" + c.after);
  }
  // Without the key at all nothing happens either.
  heard.clear();
  ASSERT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "Control Panel"), ERROR_SUCCESS);
  assocRefreshShell(0);
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(dump("HKCU", metrics), "<none>");
  DestroyWindow(listener);
}

}  // namespace
