// The folder browser: id lists of special folders and their paths; SHBrowseForFolderA run on a
// thread of its own and driven from the test's thread through the test interface: the
// callback's messages, a selection made by path, OK with the selection or a typed name, Cancel,
// validation of a typed name, "Make New Folder", a root of the caller's, the tree filled as
// folders open.
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>
#include <shlobj.h>
#include <w32/testhooks.h>
#include <gtest/gtest.h>
#include <zqtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

std::string pathOf(PCIDLIST_ABSOLUTE pidl) {
  char buf[MAX_PATH] = "?";
  return SHGetPathFromIDListA(pidl, buf) ? std::string(buf) : std::string("(none)");
}

TEST(FolderIds, SpecialFoldersAndTheirPaths) {
  PIDLIST_ABSOLUTE pidl = nullptr;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &pidl), S_OK);
  EXPECT_EQ(pathOf(pidl), "/");
  // One item holding the path, then the zero cb.
  EXPECT_EQ(pidl->mkid.cb, sizeof(USHORT) + 2);
  USHORT end;
  std::memcpy(&end, reinterpret_cast<BYTE*>(pidl) + pidl->mkid.cb, sizeof end);
  EXPECT_EQ(end, 0);
  ILFree(pidl);
  char want[MAX_PATH];
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, want), S_OK);
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_APPDATA, &pidl), S_OK);
  EXPECT_EQ(pathOf(pidl), want);
  CoTaskMemFree(pidl);
  pidl = reinterpret_cast<PIDLIST_ABSOLUTE>(1);
  EXPECT_TRUE(FAILED(SHGetSpecialFolderLocation(nullptr, 0x7777, &pidl)));
  EXPECT_EQ(pidl, nullptr);
  EXPECT_EQ(pathOf(nullptr), "(none)");
  USHORT empty = 0;  // the empty list: the desktop
  EXPECT_EQ(pathOf(reinterpret_cast<PCIDLIST_ABSOLUTE>(&empty)), "/");
}

// What the callback heard: "init", "sel:<path>", "invalid:<text>".
struct Heard {
  std::vector<std::string> events;
  int keepOnInvalid = 1;
};

int CALLBACK browseCallback(HWND dlg, UINT msg, LPARAM lp, LPARAM data) {
  auto* h = reinterpret_cast<Heard*>(data);
  if (msg == BFFM_INITIALIZED) {
    h->events.push_back("init");
    SendMessageA(dlg, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>("status here"));
  } else if (msg == BFFM_SELCHANGED) {
    h->events.push_back("sel:" + pathOf(reinterpret_cast<PCIDLIST_ABSOLUTE>(lp)));
  } else if (msg == BFFM_VALIDATEFAILEDA) {
    h->events.push_back(std::string("invalid:") + reinterpret_cast<const char*>(lp));
    return h->keepOnInvalid;
  }
  return 0;
}

using Step = std::function<void(const W32FolderBrowser&)>;

class Browse : public testing::Test {
 protected:
  void SetUp() override {
    char tmp[MAX_PATH];
    ASSERT_GT(GetTempPathA(sizeof tmp, tmp), 0u);
    base = std::string(tmp);
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    base += "/zq_browse_" + std::to_string(GetCurrentProcessId());
    for (const char* d : {"", "/alpha", "/alpha/beta", "/alpha/beta/gamma", "/alpha/delta", "/.hidden"})
      CreateDirectoryA((base + d).c_str(), nullptr);
    HANDLE f = CreateFileA((base + "/file.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(f);
  }
  void TearDown() override {
    for (const char* d : {"/alpha/beta/gamma", "/alpha/beta/New Folder", "/alpha/beta", "/alpha/delta", "/alpha",
                          "/.hidden"})
      RemoveDirectoryA((base + d).c_str());
    DeleteFileA((base + "/file.txt").c_str());
    RemoveDirectoryA(base.c_str());
  }
  // Runs the browser while the steps run one per tick of the thread, each once the browser is
  // the active window; the chosen folder's path ("(null)" when none came back).
  std::string browse(BROWSEINFOA bi, std::vector<Step> steps) {
    bi.pszDisplayName = name;
    bi.lpfn = browseCallback;
    bi.lParam = reinterpret_cast<LPARAM>(&heard);
    size_t next = 0;
    zqtest::ModalDriver driver([&](HWND active) {
      W32FolderBrowser ui{};
      if (!active || !w32GetFolderBrowser(GetCurrentThreadId(), &ui) || ui.hDlg != active) return false;
      if (next < steps.size()) steps[next++](ui);
      return false;
    });
    PIDLIST_ABSOLUTE pidl = SHBrowseForFolderA(&bi);
    EXPECT_FALSE(driver.timedOut()) << "the browser stayed open after the last step";
    EXPECT_EQ(next, steps.size()) << "the browser ended before every step ran";
    std::string got = pidl ? pathOf(pidl) : "(null)";
    CoTaskMemFree(pidl);
    return got;
  }
  static LRESULT selectPath(const W32FolderBrowser& ui, const std::string& p) {
    return SendMessageA(ui.hDlg, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(p.c_str()));
  }
  static std::string text(HWND w) {
    char buf[MAX_PATH] = "";
    GetWindowTextA(w, buf, sizeof buf);
    return buf;
  }
  std::string base;
  char name[MAX_PATH] = "";
  Heard heard;
};

// OK, Cancel and the edit box over a table: what comes back, the display name, what the callback
// heard.
TEST_F(Browse, ChosenFolderComesBackAsAnIdList) {
  struct Case {
    const char* what;
    UINT flags;
    const char* select;  // under base
    const char* typed;   // into the edit box (nullptr: left as it is; '@': under base)
    int press;
    const char* result;  // under base; nullptr: cancelled
    const char* name;
  } cases[] = {
      {"ok", BIF_RETURNONLYFSDIRS, "/alpha/beta", nullptr, IDOK, "/alpha/beta", "beta"},
      {"cancel", 0, "/alpha/beta", nullptr, IDCANCEL, nullptr, ""},
      {"typed a subfolder", BIF_EDITBOX, "/alpha/beta", "gamma", IDOK, "/alpha/beta/gamma", "gamma"},
      {"typed a full path", BIF_EDITBOX, "/alpha/beta", "@/alpha/delta", IDOK, "/alpha/delta", "delta"},
      {"typed nothing that exists, no validation", BIF_EDITBOX, "/alpha", "nosuch", IDOK, "/alpha", "alpha"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    heard.events.clear();
    name[0] = 0;
    BROWSEINFOA bi{};
    bi.lpszTitle = "Pick a folder";
    bi.ulFlags = c.flags | BIF_STATUSTEXT;
    std::string got = browse(bi, {[&](const W32FolderBrowser& ui) {
      EXPECT_EQ(text(GetDlgItem(ui.hDlg, 0x3742)), "Pick a folder");
      ASSERT_NE(ui.hStatus, nullptr);
      EXPECT_EQ(text(ui.hStatus), "status here");
      EXPECT_EQ(ui.hEdit != nullptr, (c.flags & BIF_EDITBOX) != 0);
      EXPECT_TRUE(selectPath(ui, base + c.select));
      if (ui.hEdit) {
        EXPECT_EQ(text(ui.hEdit), std::string(std::strrchr(c.select, '/') + 1));
      }
      if (c.typed) SetWindowTextA(ui.hEdit, (c.typed[0] == '@' ? base + (c.typed + 1) : std::string(c.typed)).c_str());
      EXPECT_TRUE(w32PressDialogButton(ui.hDlg, c.press));
    }});
    EXPECT_EQ(got, c.result ? base + c.result : std::string("(null)"));
    EXPECT_STREQ(name, c.name);
    ASSERT_GE(heard.events.size(), 3u);
    EXPECT_EQ(heard.events[0], "init");
    EXPECT_EQ(heard.events[1], "sel:/") << "the first selection: the root";
    EXPECT_EQ(heard.events.back(), "sel:" + base + c.select);
  }
}

// With BIF_VALIDATE a typed name that is no folder goes to the callback: non-zero keeps the
// dialog up, zero ends it as cancelled.
TEST_F(Browse, TypedNameThatIsNoFolderIsValidated) {
  for (int keep : {1, 0}) {
    SCOPED_TRACE(keep);
    heard.events.clear();
    heard.keepOnInvalid = keep;
    BROWSEINFOA bi{};
    bi.ulFlags = BIF_EDITBOX | BIF_VALIDATE;
    std::vector<Step> steps = {[&](const W32FolderBrowser& ui) {
      EXPECT_TRUE(selectPath(ui, base + "/alpha"));
      SetWindowTextA(ui.hEdit, "nosuch");
      EXPECT_TRUE(w32PressDialogButton(ui.hDlg, IDOK));
    }};
    if (keep) steps.push_back([&](const W32FolderBrowser& ui) { EXPECT_TRUE(w32PressDialogButton(ui.hDlg, IDCANCEL)); });
    EXPECT_EQ(browse(bi, steps), "(null)");
    ASSERT_FALSE(heard.events.empty());
    EXPECT_EQ(heard.events.back(), "invalid:nosuch");
  }
}

// The tree: filled only as far as folders were opened; hidden folders (until a selection names
// one) and files are not in it; a selection outside the caller's root is refused.
TEST_F(Browse, TreeIsFilledAsFoldersOpenAndKeepsToItsRoot) {
  // An id list of base, as the browser hands them out.
  size_t n = base.size() + 1;
  std::vector<BYTE> root(sizeof(USHORT) + n + sizeof(USHORT), 0);
  USHORT cb = static_cast<USHORT>(sizeof(USHORT) + n);
  std::memcpy(root.data(), &cb, sizeof cb);
  std::memcpy(root.data() + sizeof cb, base.c_str(), n);
  BROWSEINFOA bi{};
  bi.pidlRoot = reinterpret_cast<PCIDLIST_ABSOLUTE>(root.data());
  std::string got = browse(bi, {[&](const W32FolderBrowser& ui) {
    // The root and its one shown folder ("alpha"): nothing deeper yet.
    EXPECT_EQ(SendMessageA(ui.hTree, TVM_GETCOUNT, 0, 0), 2);
    HTREEITEM alpha = TreeView_GetChild(ui.hTree, TreeView_GetRoot(ui.hTree));
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(TreeView_GetNextSibling(ui.hTree, alpha), nullptr) << "no hidden folder, no file";
    EXPECT_TRUE(selectPath(ui, base + "/alpha/beta/gamma"));
    EXPECT_EQ(SendMessageA(ui.hTree, TVM_GETCOUNT, 0, 0), 5) << "alpha's two, beta's one";
    EXPECT_TRUE(selectPath(ui, base + "/.hidden")) << "shown once asked for";
    EXPECT_TRUE(selectPath(ui, base + "/alpha/beta/gamma"));
    EXPECT_FALSE(selectPath(ui, "/"));
    EXPECT_FALSE(selectPath(ui, base + "/nosuch"));
    EXPECT_TRUE(w32PressDialogButton(ui.hDlg, IDOK));
  }});
  EXPECT_EQ(got, base + "/alpha/beta/gamma");
  EXPECT_EQ(heard.events.at(1), "sel:" + base);
}

// The new style: "Make New Folder" makes "New Folder" in the selection and selects it; without
// the button with BIF_NONEWFOLDERBUTTON, and the older style never has it.
TEST_F(Browse, MakeNewFolder) {
  struct Case {
    UINT flags;
    bool button;
  } cases[] = {{BIF_NEWDIALOGSTYLE, true}, {BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON, false}, {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    BROWSEINFOA bi{};
    bi.ulFlags = c.flags;
    std::string got = browse(bi, {[&](const W32FolderBrowser& ui) {
                                    EXPECT_EQ((GetWindowLongA(ui.hDlg, GWL_STYLE) & WS_THICKFRAME) != 0,
                                              (c.flags & BIF_NEWDIALOGSTYLE) != 0);
                                    EXPECT_TRUE(selectPath(ui, base + "/alpha/beta"));
                                    EXPECT_EQ(w32PressDialogButton(ui.hDlg, 0x3746) != FALSE, c.button);
                                  },
                                  [&](const W32FolderBrowser& ui) { EXPECT_TRUE(w32PressDialogButton(ui.hDlg, IDOK)); }});
    EXPECT_EQ(got, base + (c.button ? "/alpha/beta/New Folder" : "/alpha/beta"));
    EXPECT_EQ(GetFileAttributesA((base + "/alpha/beta/New Folder").c_str()) != INVALID_FILE_ATTRIBUTES, c.button);
    RemoveDirectoryA((base + "/alpha/beta/New Folder").c_str());
  }
}

}  // namespace
