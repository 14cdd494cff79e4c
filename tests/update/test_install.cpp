// Downloads and installs against the local test server: what arrives, what is installed, and
// that every failure leaves the installation as it was.
#include <gtest/gtest.h>

#include "update_fixture.h"

namespace {

std::string hex(DWORD v) {
  char b[16];
  std::snprintf(b, sizeof b, "%08x", (unsigned)v);
  return b;
}

DWORD crcOf(const std::string& s) { return updateCrcUpdate(s.data(), s.size(), kUpdCrcStart); }

// An installation, the release on the server (two changed files, one new file in a new
// sub-folder and one whose name holds "%" and "#"), a trusted certificate and the server.
struct Release : ::testing::Test {
  TempDir dir;
  std::string root = dir / "install";
  std::string site = dir / "site";
  TestCert trusted{dir, "trusted"};
  RecordingUi ui;
  UpdateConfig cfg;
  std::string list;

  void SetUp() override {
    writeFile(root + "/bin/Zoquel.exe", makePe("old code", "data", 1));
    writeFile(root + "/bin/lib.dll", makePe("lib", "data", 1));
    writeFile(root + "/doc/readme.txt", "old readme");
    writeFile(root + "/same.txt", "unchanged");
    chmod((root + "/bin/Zoquel.exe").c_str(), 0755);
    std::map<std::string, std::string> release = {
        {"bin/Zoquel.exe", makePe("new code", "data", 2)},
        {"bin/lib.dll", makePe("lib", "data", 2)},  // re-linked only: not fetched
        {"doc/readme.txt", "new readme"},
        {"doc/more/added.html", "<p>new</p>"},
        {"same.txt", "unchanged"},
        {"doc/50% #1.txt", "a name that is no address"},
    };
    list = "\xEF\xBB\xBF";
    for (auto& [path, data] : release) {
      writeFile(site + "/upd/" + path, data);
      std::string win = path;
      for (char& c : win)
        if (c == '/') c = '\\';
      DWORD crc = (path.find(".exe") != std::string::npos || path.find(".dll") != std::string::npos)
                      ? crcOfPe(data)
                      : crcOf(data);
      list += hex(crc) + " " + std::to_string(data.size()) + " 0 \"" + win + "\" \r\n";
    }
    writeFile(site + "/upd/update_incr.txt", list);
    setenv("SSL_CERT_FILE", trusted.cert.c_str(), 1);
    cfg.root = W(root);
    cfg.webdir = W("upd");
    cfg.silent = false;
  }
  void TearDown() override { unsetenv("SSL_CERT_FILE"); }

  DWORD crcOfPe(const std::string& image) {
    writeFile(dir / "probe.exe", image);
    DWORD c = 0;
    updateFileCrc(W(dir / "probe.exe"), &c, ui);
    return c;
  }

  // Fetches and reads the list from the server, as the list thread does.
  bool needed(std::vector<UpdateEntry>* out) {
    std::vector<BYTE> body;
    if (!updateDownload(cfg, TEXT("ZQUPDATE"), cfg.webdir + TEXT("/update_incr.txt"), kUpdMaxList, &body, ui)) return false;
    return updateReadList(std::string(body.begin(), body.end()), cfg.root, out, ui);
  }
};

TEST_F(Release, NothingDiffersNothingInstalled) {
  TestServer server(site, trusted.cert, trusted.key);
  cfg.base = W("https://127.0.0.1:" + std::to_string(server.port));
  // The installation is the release already.
  std::system(("rm -rf '" + root + "' && cp -r '" + site + "/upd' '" + root + "' && rm '" + root + "/update_incr.txt'").c_str());
  std::vector<UpdateEntry> list;
  ASSERT_TRUE(needed(&list));
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(Release, ChangedAndNewFilesAreInstalled) {
  TestServer server(site, trusted.cert, trusted.key);
  cfg.base = W("https://127.0.0.1:" + std::to_string(server.port));
  std::vector<UpdateEntry> list;
  ASSERT_TRUE(needed(&list));
  ASSERT_EQ(list.size(), 4u);  // Zoquel.exe, readme.txt, added.html, 50% #1.txt; lib.dll only re-linked
  UpdateInstall inst(cfg, list, ui);
  ASSERT_TRUE(inst.run());
  EXPECT_EQ(readFile(root + "/bin/Zoquel.exe"), readFile(site + "/upd/bin/Zoquel.exe"));
  EXPECT_EQ(readFile(root + "/doc/readme.txt"), "new readme");
  EXPECT_EQ(readFile(root + "/doc/more/added.html"), "<p>new</p>");
  EXPECT_EQ(readFile(root + "/doc/50% #1.txt"), "a name that is no address");  // escaped in the address
  EXPECT_EQ(readFile(root + "/bin/lib.dll"), makePe("lib", "data", 1));  // kept
  struct stat st;
  ASSERT_EQ(stat((root + "/bin/Zoquel.exe").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);  // a replaced program stays executable
  EXPECT_EQ(access((root + "/__$$tmpZqupdateBackup").c_str(), F_OK), -1);  // the backup is gone
  for (size_t i = 0; i < list.size(); i++) EXPECT_EQ(ui.rows[i], "Downloaded") << i;
  // Every step ended with its success mark: backup, download, validation, removal of the backup.
  ASSERT_EQ(ui.lines.size(), 4u);
  for (auto& l : ui.lines) EXPECT_EQ(l.second, kMarkDone) << l.first;
  EXPECT_TRUE(ui.boxes.empty());
  // Read again, the list finds nothing more to do.
  ASSERT_TRUE(needed(&list));
  EXPECT_TRUE(list.empty());
}

TEST_F(Release, TheBackupLeavesItselfOut) {
  writeFile(root + "/__$$tmpZqupdateBackup/stale.txt", "left by an earlier crash");
  std::vector<UpdateEntry> list;
  UpdateInstall inst(cfg, list, ui);
  ASSERT_TRUE(inst.backup());
  auto snap = snapshot(root + "/__$$tmpZqupdateBackup");
  EXPECT_EQ(snap.count("__$$tmpZqupdateBackup"), 0u);
  EXPECT_EQ(snap["bin/Zoquel.exe"], readFile(root + "/bin/Zoquel.exe") + "|mode 493");  // 0755 kept
  ASSERT_TRUE(inst.removeBackup());
  EXPECT_EQ(access((root + "/__$$tmpZqupdateBackup").c_str(), F_OK), -1);
}

// Each failure rolls back: every byte and mode as before, added files and folders gone.  The
// rules hit the last file of the list, after the other three (one of them in a folder the download
// had to make) are written.  The box names the file, the address asked and why it failed.
struct Failure {
  const char* what;
  const char* rule;
  bool badCert;
  bool serverGone;
  size_t failedRow;
  const char* file;     // the one whose download failed, as the box names it
  const char* address;  // where it was asked for, after the server's address
  const char* reason;   // the box's last line
};
const Failure kFailures[] = {
    {"NotFound", "upd/bin/Zoquel.exe 404", false, false, 3, "bin\\Zoquel.exe", "upd/bin/Zoquel.exe",
     "the server answered with the status 404 instead of the file."},
    {"BodyShorterThanContentLength", "upd/bin/Zoquel.exe short", false, false, 3, "bin\\Zoquel.exe", "upd/bin/Zoquel.exe",
     "the file is larger than 1036 bytes."},  // the length announced is above the list's
    {"NoContentLength", "upd/bin/Zoquel.exe nolength", false, false, 3, "bin\\Zoquel.exe", "upd/bin/Zoquel.exe",
     "the server did not say how long the file is."},
    {"ContentLengthAboveTheListsSize", "upd/bin/Zoquel.exe huge", false, false, 3, "bin\\Zoquel.exe", "upd/bin/Zoquel.exe",
     "the file is larger than 1036 bytes."},
    {"CertificateDoesNotVerify", "", true, false, 0, "doc\\readme.txt", "upd/doc/readme.txt", "the server's certificate is not trusted."},
    {"ServerWentAway", "", false, true, 0, "doc\\readme.txt", "upd/doc/readme.txt", "the server refused the connection or could not be reached."},
};

void PrintTo(const Failure& f, std::ostream* os) { *os << f.what; }

struct ReleaseFailure : Release, ::testing::WithParamInterface<Failure> {};

TEST_P(ReleaseFailure, LeavesTheInstallationAsItWas) {
  const Failure& c = GetParam();
  std::vector<UpdateEntry> list;
  {
    TestServer server(site, trusted.cert, trusted.key);
    cfg.base = W("https://127.0.0.1:" + std::to_string(server.port));
    ASSERT_TRUE(needed(&list));
  }
  ASSERT_EQ(list.size(), 4u);
  writeFile(site + "/_rules.txt", c.rule);
  auto before = snapshot(root);
  RecordingUi failing;
  {
    TestCert untrusted(dir, "untrusted");
    TestServer server(site, c.badCert ? untrusted.cert : trusted.cert, c.badCert ? untrusted.key : trusted.key);
    cfg.base = W("https://127.0.0.1:" + std::to_string(server.port));
    if (c.serverGone) server.stop();
    UpdateInstall inst(cfg, list, failing);
    EXPECT_FALSE(inst.run());
  }
  EXPECT_TRUE(snapshot(root) == before);
  for (size_t i = 0; i < c.failedRow; i++) EXPECT_EQ(failing.rows[i], "Downloaded") << i;
  EXPECT_EQ(failing.rows[c.failedRow], "ERROR");
  EXPECT_EQ(failing.rows.size(), c.failedRow + 1);
  ASSERT_FALSE(failing.boxes.empty());
  std::string url = U(cfg.base) + "/" + c.address;
  EXPECT_EQ(failing.boxes[0], "Unable to download \"upd/" + std::string(c.file) + "\"\nfrom " + url + ":\n" + c.reason + "\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, ReleaseFailure, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<Failure>& i) { return std::string(i.param.what); });

// A symbolic link inside the installation to a folder outside it: the backup does not copy what
// it names, and an update whose list names a file behind it is refused with the file named and
// rolled back; nothing outside changes, the link stays.
TEST_F(Release, NothingIsWrittenThroughALink) {
  std::string outside = dir / "outside";
  writeFile(outside + "/o.txt", "outside");
  writeFile(outside + "/big/tree.txt", "not the installation's");
  ASSERT_EQ(symlink(outside.c_str(), (root + "/linkdir").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/o.txt").c_str(), (root + "/doc/linked.txt").c_str()), 0);
  for (const char* rel : {"linkdir/o.txt", "doc/linked.txt"}) {
    SCOPED_TRACE(rel);
    std::string win = rel;
    for (char& c : win)
      if (c == '/') c = '\\';
    writeFile(site + "/upd/" + rel, "replaced");
    // The file's line comes first; the needed files run in reverse, so the others are written first.
    writeFile(site + "/upd/update_incr.txt", list.substr(0, 3) + hex(crcOf("replaced")) + " 8 0 \"" + win + "\" \r\n" + list.substr(3));
    TestServer server(site, trusted.cert, trusted.key);
    cfg.base = W("https://127.0.0.1:" + std::to_string(server.port));
    std::vector<UpdateEntry> needed;
    ASSERT_TRUE(this->needed(&needed));
    ASSERT_EQ(needed.size(), 5u);
    auto before = snapshot(root);
    RecordingUi failing;
    UpdateInstall inst(cfg, needed, failing);
    ASSERT_TRUE(inst.backup());
    auto copied = snapshot(root + "/__$$tmpZqupdateBackup");
    EXPECT_EQ(copied.count("linkdir/o.txt"), 0u);
    EXPECT_EQ(copied.count("linkdir/big/tree.txt"), 0u);
    EXPECT_EQ(copied.count("doc/linked.txt"), 0u);
    EXPECT_EQ(copied.count("doc/readme.txt"), 1u);
    ASSERT_TRUE(inst.removeBackup());
    EXPECT_FALSE(inst.run());
    EXPECT_EQ(readFile(outside + "/o.txt"), "outside");
    EXPECT_EQ(readFile(outside + "/big/tree.txt"), "not the installation's");
    EXPECT_TRUE(snapshot(root) == before);
    EXPECT_EQ(failing.rows.rbegin()->second, "Write error");
    EXPECT_EQ(failing.rows.size(), 5u);
    ASSERT_FALSE(failing.boxes.empty());
    EXPECT_NE(failing.boxes[0].find(root + "\\" + win), std::string::npos) << failing.boxes[0];
    EXPECT_NE(failing.boxes[0].find("symbolic link"), std::string::npos) << failing.boxes[0];
    struct stat st;
    ASSERT_EQ(lstat((root + "/linkdir").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
  }
}

TEST_F(Release, OnlyHttpsOrThisMachine) {
  struct Case { const char* base; bool ok; } cases[] = {
      {"https://update.example.org", true},  {"https://127.0.0.1:8443/x", true}, {"http://127.0.0.1:8080", true},
      {"http://localhost:8080", true},       {"http://[::1]:8080", true},       {"http://update.example.org", false},
      {"http://127.0.0.1.example.org", false}, {"http://user@127.0.0.1", false}, {"ftp://127.0.0.1", false},
      {"file:///etc", false},                {"https://", false},
  };
  for (const Case& c : cases) EXPECT_EQ(updateBaseAcceptable(W(c.base)), c.ok) << c.base;
  // Refused before any connection is tried.
  cfg.base = W("http://update.example.org");
  std::vector<BYTE> body;
  EXPECT_FALSE(updateDownload(cfg, TEXT("ZQUPDATE"), W("upd/update_incr.txt"), kUpdMaxList, &body, ui));
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0],
            "Unable to download \"upd/update_incr.txt\"\nfrom http://update.example.org/upd/update_incr.txt:\n"
            "only a secure (https) address, or this computer's own server, is used.\n");
  // Silent: no box.
  cfg.silent = true;
  EXPECT_FALSE(updateDownload(cfg, TEXT("ZQUPDATE"), W("upd/update_incr.txt"), kUpdMaxList, &body, ui));
  EXPECT_EQ(ui.boxes.size(), 1u);
  // The local switch names plain HTTP on this machine.
  EXPECT_EQ(U(updateServerBase(true)), "http://127.0.0.1:8080");
  setenv("ZQUPDATE_SERVER", "https://mirror.example.org/zq/", 1);
  EXPECT_EQ(U(updateServerBase(false)), "https://mirror.example.org/zq");
  unsetenv("ZQUPDATE_SERVER");
}

TEST_F(Release, PlainHttpOnThisMachine) {
  TestServer server(site);
  cfg.base = W("http://127.0.0.1:" + std::to_string(server.port));
  std::vector<UpdateEntry> list;
  ASSERT_TRUE(needed(&list));
  EXPECT_EQ(list.size(), 4u);
}

// A body larger than what the client holds back unread arrives whole, through the pauses; one
// byte over the limit is refused.
TEST_F(Release, ALargeBodyArrivesWhole) {
  std::string big;
  for (int i = 0; i < 1500000; i++) big += static_cast<char>((i * 131) >> 3);
  writeFile(site + "/upd/big.bin", big);
  TestServer server(site, trusted.cert, trusted.key);
  cfg.base = W("https://127.0.0.1:" + std::to_string(server.port));
  std::vector<BYTE> body;
  ASSERT_TRUE(updateDownload(cfg, TEXT("ZQUPDATE"), W("upd/big.bin"), big.size(), &body, ui));
  EXPECT_TRUE(std::string(body.begin(), body.end()) == big);
  EXPECT_FALSE(updateDownload(cfg, TEXT("ZQUPDATE"), W("upd/big.bin"), big.size() - 1, &body, ui));
  EXPECT_TRUE(body.empty());
}

TEST_F(Release, DiskSpaceMustExceedTheNeed) {
  std::vector<UpdateEntry> list;
  UpdateInstall inst(cfg, list, ui);
  EXPECT_TRUE(inst.checkDiskSpace(0));
  EXPECT_FALSE(inst.checkDiskSpace(~0ull));
  EXPECT_EQ(updateFolderSize(cfg.root, W("__$$tmpZqupdateBackup")),
            readFile(root + "/bin/Zoquel.exe").size() + readFile(root + "/bin/lib.dll").size() + 10 + 9);
}

}  // namespace
