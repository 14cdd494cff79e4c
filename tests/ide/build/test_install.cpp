// The installer script of a standalone program: its text for a program of two modules in each
// variant of the settings (and the installer compiler takes every variant), names holding what
// the compiler would read as its own (a "$", "${NAME}", "$%VAR%", quotes of the inner texts)
// installed and shown exactly as typed, the refusal of names a quoted text cannot hold, and the
// setup program's name read back from a script.
#include <install.h>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

#include "../../support/zqtest.h"

namespace {

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The lines that begin with prefix, in their order.
std::vector<std::string> linesStarting(const std::string& text, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& l : linesOf(text))
    if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
  return out;
}

int countOf(const std::string& text, const std::string& line) {
  std::vector<std::string> all = linesOf(text);
  return (int)std::count(all.begin(), all.end(), line);
}

bool hasCompiler() { return ZQ_HAVE_MAKENSIS; }

// Runs a shell command; its exit code, and its standard output and error in *output.
int run(const std::string& command, std::string* output) {
  std::string cmd = command + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  output->clear();
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) output->append(buf, n);
  int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A word for the shell, quoted whatever it holds.
std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The installer compiler as the IDE starts it (the build's MAKENSIS.EXE) on a script; its exit
// code and output.
int compile(const std::string& script, std::string* output, const std::string& options = "") {
  return run(quoted(std::string(ZQ_NSIS_DIR) + "/MAKENSIS.EXE") + " " + options + " " + quoted(script), output);
}

// The names of the files an NSIS setup program holds, as the archive lister shows them.
std::set<std::string> archivedNames(const std::string& setup) {
  std::string out;
  std::set<std::string> names;
  if (run(std::string(ZQ_7Z) + " l -ba " + quoted(setup), &out) != 0) return names;
  for (const std::string& l : linesOf(out)) {
    if (l.size() < 54) continue;
    std::string name = l.substr(53);
    size_t cut = name.find_last_of("/\\");
    names.insert(cut == std::string::npos ? name : name.substr(cut + 1));
  }
  return names;
}

// A program of two modules (the program uses twice.dll, which uses bigfact.dll) as the IDE lists
// its files: the run-time library's three files from the IDE's folder, the modules, the program.
class Script : public ::testing::Test {
 protected:
  void SetUp() override {
    ide = dir / "ide folder";
    release = dir / "project/Release";
    std::filesystem::create_directories(ide);
    std::filesystem::create_directories(release);
    s.brandingText = "https://maker.invalid/";
    s.website = "https://maker.invalid/product";
    s.appName = "Twice";
    s.installDir = "Twice";
    s.exePath = release + "\\query.exe";
    s.ideFolder = ide + "/";
    s.flags = 0;
    s.files = {ide + "\\lgpl-3.0.txt", ide + "\\libgmp-10.dll", ide + "\\ZqRTL.DLL", release + "\\bigfact.dll",
               release + "\\twice.dll", s.exePath};
    for (const std::string& f : s.files) writeHostFile(f, "contents of " + f);
    s.estimatedSizeKB = 6;
  }
  // A file named with a backslash path, written where the layer finds it.
  static void writeHostFile(std::string path, const std::string& bytes) {
    std::replace(path.begin(), path.end(), '\\', '/');
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::string writeScript(const InstallScript& script) {
    std::string path = release + "/query.nsi";
    writeHostFile(path, installScriptText(script));
    return path;
  }
  zqtest::TempFolder dir{"ide_install"};
  std::string ide, release;
  InstallScript s;
};

// The lines every variant has: the program's names, the files installed in their order, the same
// names deleted by the uninstaller, the size and the single-instance check.
TEST_F(Script, ATwoModuleProgramInstallsAndRemovesItsFilesInOrder) {
  std::string text = installScriptText(s);
  std::vector<std::string> lines = linesOf(text);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "BrandingText \"https://maker.invalid/\"");
  EXPECT_EQ(lines[2], "!define WEBSITE \"https://maker.invalid/product\"");
  for (const char* line : {
           "!include \"MUI2.nsh\"",
           "!define MUI_PAGE_HEADER_SUBTEXT \"This program uses GMP library libgmp-10.dll, distributed under LPGL "
           "license. Please review the license before installing Twice.\"",
           "Name \"Twice\"", "!define APPNAME \"Twice\"", "OutFile \"querySetup.exe\"",
           "  InstallDir \"$PROGRAMFILES\\Twice\"", "  RequestExecutionLevel admin",
           "  !define MUI_FINISHPAGE_RUN \"$INSTDIR\\query.exe\"",
           "    System::Call 'kernel32::CreateMutexA(i 0, i 0, t \"query.exe\") i .r1 ?e'",
           "    WriteRegDWORD HKLM \"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${APPNAME}\" "
           "\"EstimatedSize\" \"0x6\"",
       })
    EXPECT_EQ(countOf(text, line), 1) << line;
  // The licence's path in the one style its folder is written with.
  EXPECT_EQ(countOf(text, "  !insertmacro MUI_PAGE_LICENSE \"" + ide + "/lgpl-3.0.txt\""), 1) << text;
  EXPECT_EQ(countOf(text, "    WriteRegStr HKLM \"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${APPNAME}\" "
                          "\"URLInfoAbout\" \"${WEBSITE}\""),
            2);

  std::vector<std::string> files = linesStarting(text, "    File ");
  std::vector<std::string> expected;
  for (const std::string& f : s.files) expected.push_back("    File \"" + f + "\"");
  EXPECT_EQ(files, expected);
  std::vector<std::string> deleted = linesStarting(text, "    Delete \"$INSTDIR\\");
  EXPECT_EQ(deleted, (std::vector<std::string>{
                         "    Delete \"$INSTDIR\\lgpl-3.0.txt\"", "    Delete \"$INSTDIR\\libgmp-10.dll\"",
                         "    Delete \"$INSTDIR\\ZqRTL.DLL\"", "    Delete \"$INSTDIR\\bigfact.dll\"",
                         "    Delete \"$INSTDIR\\twice.dll\"", "    Delete \"$INSTDIR\\query.exe\"",
                         "    Delete \"$INSTDIR\\Uninstall.exe\""}));
}

// Each option adds its lines and nothing else; the compiler takes the scripts and the setup
// program holds the six files.
TEST_F(Script, TheOptionsAddTheirLinesAndTheCompilerTakesTheScripts) {
  const std::string kStartMenuLink = "    CreateShortCut  \"$SMPROGRAMS\\${APPNAME}\\${APPNAME}.lnk\" \"$INSTDIR\\query.exe\"";
  const std::string kDesktopLink = "    CreateShortCut  \"$DESKTOP\\${APPNAME}.lnk\" \"$INSTDIR\\query.exe\"";
  struct Case {
    DWORD flags;
    int languages;       // MUI_LANGUAGE lines
    int languageMacros;  // MUI_LANGDLL_DISPLAY and MUI_UNGETLANGUAGE
    int desktop, startMenu;  // the shortcut's creation lines
    int contexts;        // SetShellVarContext lines
    int deletions;       // lines deleting a shortcut or its folder
  } cases[] = {
      {0, 1, 0, 0, 0, 0, 0},
      {INSTALL_MULTILANGUAGE, 55, 2, 0, 0, 0, 0},
      {INSTALL_DESKTOP_SHORTCUT, 1, 0, 1, 0, 2, 2},
      {INSTALL_STARTMENU_SHORTCUT, 1, 0, 0, 1, 2, 6},
      {14, 55, 2, 1, 1, 2, 8},  // the project's default
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("flags " + std::to_string(c.flags));
    s.flags = c.flags;
    std::string text = installScriptText(s);
    EXPECT_EQ((int)linesStarting(text, "  !insertmacro MUI_LANGUAGE \"").size(), c.languages);
    EXPECT_EQ(countOf(text, "  !insertmacro MUI_LANGUAGE \"Uzbek\""), c.languages > 1 ? 1 : 0);
    EXPECT_EQ(countOf(text, "    !insertmacro MUI_LANGDLL_DISPLAY") + countOf(text, "    !insertmacro MUI_UNGETLANGUAGE"),
              c.languageMacros);
    EXPECT_EQ(countOf(text, "  !define MUI_LANGDLL_REGISTRY_VALUENAME \"Installer Language\""), c.languages > 1 ? 1 : 0);
    EXPECT_EQ(countOf(text, kDesktopLink), c.desktop);
    EXPECT_EQ(countOf(text, kStartMenuLink), c.startMenu);
    EXPECT_EQ(countOf(text, "    SetShellVarContext current") + countOf(text, "    SetShellVarContext all"), c.contexts);
    int deletions = (int)linesStarting(text, "    Delete \"$DESKTOP").size() +
                    (int)linesStarting(text, "    Delete \"$SMPROGRAMS").size() +
                    (int)linesStarting(text, "    RMDir \"$SMPROGRAMS").size();
    EXPECT_EQ(deletions, c.deletions);
    // The compiler takes the plainest script and the one with every option (each option's lines
    // are in it).
    if (!hasCompiler() || (c.flags != 0 && c.flags != 14)) continue;
    std::string out;
    std::filesystem::remove(release + "/querySetup.exe");
    ASSERT_EQ(compile(writeScript(s), &out), 0) << out;
    std::set<std::string> names = archivedNames(release + "/querySetup.exe");
    for (const char* f : {"lgpl-3.0.txt", "libgmp-10.dll", "ZqRTL.DLL", "bigfact.dll", "twice.dll", "query.exe"})
      EXPECT_TRUE(names.count(f)) << f << " is not in the setup program";
  }
  if (!hasCompiler()) GTEST_SKIP() << "no makensis: the scripts were not compiled";
}

// Names with what the compiler would read as its own are installed and named as typed: the
// setup holds the files under their own names, and the texts it uses when it runs are the typed
// ones (the compiler shows them with each "$" doubled, its form of a plain "$"), also where a
// define carries them.
TEST_F(Script, DollarsBracesAndQuotesInNamesChangeNothing) {
  if (!hasCompiler()) GTEST_SKIP() << "no makensis";
  const std::string kApp = "Pay$$ $INSTDIR $R0 it's `q`";
  const std::string kDir = "Dir ${WEBSITE} $%HOME% $R0";
  s.appName = kApp;
  s.installDir = kDir;
  std::string odd = release + "\\m$x ${APPNAME} $%HOME%.dll";
  std::string program = release + "\\it's $R0.exe";
  s.files[3] = odd;
  s.files[5] = program;
  s.exePath = program;
  for (const std::string& f : {odd, program}) writeHostFile(f, "bytes");
  std::string out;
  std::string script = writeScript(s);
  ASSERT_EQ(compile(script, &out, "-V4"), 0) << out << installScriptText(s);
  auto doubled = [](std::string t) {
    for (size_t at = t.find('$'); at != std::string::npos; at = t.find('$', at + 2)) t.insert(at, "$");
    return t;
  };
  for (const std::string& shown : {
           "Name: \"" + doubled(kApp) + "\"",
           "WriteRegStr: HKCU\\Software\\" + doubled(kApp) + "\\=$INSTDIR",
           "InstallDir: \"$PROGRAMFILES\\" + doubled(kDir) + "\"",
           "Delete: \"$INSTDIR\\" + doubled("m$x ${APPNAME} $%HOME%.dll") + "\"",
           "t \"" + doubled("it's $R0.exe") + "\"",
       })
    EXPECT_NE(out.find(shown), std::string::npos) << shown << "\n" << out;
  EXPECT_EQ(out.find("unknown variable/constant"), std::string::npos) << out;
  // OutFile names the setup program by the program's own base name; reading it back gives it.
  std::string setup = release + "/it's $R0Setup.exe";
  EXPECT_TRUE(std::filesystem::exists(setup)) << out;
  std::set<std::string> names = archivedNames(setup);
  EXPECT_TRUE(names.count("m$x ${APPNAME} $%HOME%.dll")) << out;
  EXPECT_TRUE(names.count("it's $R0.exe")) << out;
  char name[MAX_PATH];
  ASSERT_EQ(installReadOutFile(name, MAX_PATH, script.c_str()), 1);
  EXPECT_STREQ(name, "it's $R0Setup.exe");
}

// A name that no quoted text can hold is refused before anything is written, with the text and
// the reason; a "$" is refused only in the IDE's folder (the licence page's macro expands it).
TEST_F(Script, NamesAQuotedTextCannotHoldAreRefused) {
  struct Case {
    const char* what;
    std::function<void(InstallScript&)> spoil;
    std::string text, why;
  } cases[] = {
      {"quote in the name", [](InstallScript& t) { t.appName = "The \"Best\""; }, "The \"Best\"", "a double quote"},
      {"line break in the folder", [](InstallScript& t) { t.installDir = "a\nb"; }, "a\nb", "a line break"},
      {"return in a module's path", [](InstallScript& t) { t.files[3] = "C:\\p\\a\r.dll"; }, "C:\\p\\a\r.dll",
       "a line break"},
      {"tab in the program's path", [](InstallScript& t) { t.exePath = "C:\\p\\q\t.exe"; }, "C:\\p\\q\t.exe",
       "a control character"},
      {"dollar in the IDE's folder", [](InstallScript& t) { t.ideFolder = "C:\\$ide\\"; }, "C:\\$ide\\",
       "a dollar sign"},
      {"a define in the name", [](InstallScript& t) { t.appName = "a${WEBSITE}"; }, "a${WEBSITE}",
       "\"${\" or \"$%\""},
      {"a variable of the compiler in the program's name", [](InstallScript& t) { t.exePath = "C:\\p\\x$%HOME%.exe"; },
       "x$%HOME%.exe", "\"${\" or \"$%\""},
  };
  std::string what, why;
  EXPECT_EQ(installCheckScript(s, &what, &why), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InstallScript t = s;
    c.spoil(t);
    ASSERT_EQ(installCheckScript(t, &what, &why), 0);
    EXPECT_EQ(what, c.text);
    EXPECT_EQ(why, c.why);
    EXPECT_NE(installRefusalText(what, why).find("holds " + c.why + ", which an NSIS script cannot take."),
              std::string::npos);
  }
}

// The setup program's name from the first piece of a line (at most 255 characters) that holds
// "OutFile".
TEST(InstallOutFile, TheFirstOutFileLineNamesTheSetupProgram) {
  zqtest::TempFolder dir("ide_install_outfile");
  std::string pad(260, 'x');
  struct Case {
    const char* what;
    std::string script;
    int found;
    const char* name;
  } cases[] = {
      {"plain", "Name \"A\"\nOutFile \"ASetup.exe\"\n", 1, "ASetup.exe"},
      {"blanks and tabs", "  OutFile \t  \t\"a b.exe\" ; comment\r\n", 1, "a b.exe"},
      {"the first line decides", "; OutFile is below\nOutFile \"x.exe\"\n", 0, ""},
      {"no quote", "OutFile x.exe\n", 0, ""},
      {"the quote right after the word is skipped", "OutFile\"x.exe\"\n", 0, ""},
      {"no closing quote", "OutFile \"x.exe\n", 0, ""},
      {"empty name", "OutFile \"\"\n", 0, ""},
      {"none", "Name \"A\"\n", 0, ""},
      {"a dollar written for the compiler", "OutFile \"p${U+24}qSetup.exe\"\n", 1, "p$qSetup.exe"},
      {"in the second piece of a long line", pad + "OutFile \"long.exe\"\n", 1, "long.exe"},
      {"cut by the end of the first piece", std::string(251, 'y') + "OutFile \"cut.exe\"\n", 0, ""},
      {"last line without a line end", "Name \"A\"\nOutFile \"end.exe\"", 1, "end.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = dir.write("s.nsi", c.script);
    char name[MAX_PATH] = "junk";
    EXPECT_EQ(installReadOutFile(name, MAX_PATH, path.c_str()), c.found);
    EXPECT_STREQ(name, c.name);
  }
  char name[MAX_PATH] = "junk";
  EXPECT_EQ(installReadOutFile(name, MAX_PATH, (dir / "missing.nsi").c_str()), 0);
  EXPECT_STREQ(name, "");
}

}  // namespace
