// The About box, the host description and the bug report in the test's own process: the processor
// and system lines over tables of identifications and version records, the form file (its fields
// and their escaping), and both dialogs with their buttons.  The processor identification and the
// clock rate are injected, so that no case waits on the one-second measurement.
#include "shelltest.h"

#include <w32/testhooks.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// ---- the processor line -----------------------------------------------------------------------

HostCpuId cpu(const char* vendor, DWORD signature, int brandIndex, const char* brand = "", DWORD leaf2a = 0,
              DWORD leaf2b = 0) {
  // Builds an identification as if the processor had answered. The signature packs stepping,
  // model, family and type from the low digit up: 0x673 is family 6, model 7, stepping 3, and
  // 0x2543 is type 2, family 5, model 4.
  HostCpuId id;
  // Clearing first leaves the last two leaf 2 registers zero, so a row's cache size comes from
  // leaf2a and leaf2b alone.
  std::memset(&id, 0, sizeof id);
  id.hasCpuid = 1;
  std::snprintf(id.vendor, sizeof id.vendor, "%s", vendor);
  id.signature = signature;
  id.brandIndex = brandIndex;
  std::snprintf(id.brand, sizeof id.brand, "%s", brand);
  id.leaf2[0] = leaf2a;
  id.leaf2[1] = leaf2b;
  return id;
}

// Leaf 2 register values: the low byte 01 says that one read is enough, the next byte is the cache
// descriptor, 0x41, 0x43 or 0x44 for 128, 512 or 1024 kB.
const DWORD kL2_128 = 0x00004101, kL2_512 = 0x00004301, kL2_1024 = 0x00004401;

// The rows pin the order of choice: brand string, then vendor and model for brand index 0, then
// the brand table. With index 0 the cache size can pick the name as well: 0x652 is a Celeron
// without L2, a Pentium II with 512 kB and a Pentium II Xeon with 1024 kB. In the brand table the
// signature can change the name of one index: index 8 gives a Pentium 4 for 0xF12 but Genuine CPU
// for 0xF13.
TEST(HostCpu, NamesFromBrandStringTableAndModel) {
  const struct {
    HostCpuId id;
    const char* name;
  } cases[] = {
      // The brand string wins, its leading blanks removed.
      {cpu("GenuineIntel", 0x306A9, 3, "   Intel(R) Core(TM) i5 CPU"), "Intel(R) Core(TM) i5 CPU"},
      {cpu("AuthenticAMD", 0xF48, 0, "AMD Athlon(tm) 64"), "AMD Athlon(tm) 64"},
      // Brand index 0: vendor and model name; family 6 adds the L2 cache.
      {cpu("GenuineIntel", 0x673, 0, "", kL2_512), "GenuineIntel Pentium III/512kB L2 Cache"},
      {cpu("GenuineIntel", 0x673, 0, "", kL2_1024), "GenuineIntel Pentium III Xeon/1024kB L2 Cache"},
      {cpu("GenuineIntel", 0x652, 0, ""), "GenuineIntel Celeron/0kB L2 Cache"},
      {cpu("GenuineIntel", 0x652, 0, "", kL2_512), "GenuineIntel Pentium II/512kB L2 Cache"},
      {cpu("GenuineIntel", 0x652, 0, "", kL2_1024), "GenuineIntel Pentium II Xeon/1024kB L2 Cache"},
      {cpu("GenuineIntel", 0x6F6, 0, "", kL2_128), "GenuineIntel Core2 Duo/128kB L2 Cache"},
      {cpu("GenuineIntel", 0x692, 0, ""), "GenuineIntel Unknown Intel CPU/0kB L2 Cache"},
      {cpu("GenuineIntel", 0x543, 0, ""), "GenuineIntel Pentium"},
      {cpu("GenuineIntel", 0xF29, 0, ""), "GenuineIntel Pentium 4"},
      {cpu("GenuineIntel", 0x1480, 0, ""), "GenuineIntel OverDrive  '486 "},
      {cpu("GenuineIntel", 0x2543, 0, ""), "GenuineIntel Dual  Pentium"},
      {cpu("GenuineIntel", 0x300, 0, ""), "GenuineIntel Unknown Intel CPU"},
      // The brand table and its exceptions.
      {cpu("GenuineIntel", 0x686, 2), "Intel\xAE Pentium\xAE III"},
      {cpu("GenuineIntel", 0x6B1, 3), "Intel\xAE Celeron\xAE"},
      {cpu("GenuineIntel", 0x6B4, 3), "Intel\xAE Pentium\xAE III Xeon"},
      {cpu("GenuineIntel", 0xF12, 8), "Intel\xAE Pentium\xAE 4"},
      {cpu("GenuineIntel", 0xF13, 8), "Intel\xAE Genuine CPU"},
      {cpu("GenuineIntel", 0xF12, 11), "Intel\xAE Xeon(TM) MP"},
      {cpu("GenuineIntel", 0xF13, 11), "Intel\xAE Xeon(TM)"},
      {cpu("GenuineIntel", 0xF12, 14), "Intel\xAE Xeon(TM)"},
      {cpu("GenuineIntel", 0xF13, 14), "Mobile Intel\xAE Pentium\xAE 4"},
      {cpu("GenuineIntel", 0x6D8, 22), "Pentium M (Centrino)"},
      {cpu("GenuineIntel", 0x6D8, 5), "Unknown CPU"},
      {cpu("GenuineIntel", 0x6D8, 16), "Unknown CPU"},
      // Another vendor without a brand string: the vendor alone.
      {cpu("AuthenticAMD", 0x673, 0), "AuthenticAMD"},
      {cpu("AuthenticAMD", 0x673, 2), "AuthenticAMD"},
  };
  // EXPECT keeps going after a bad row, and the signature and index in the message tell which row
  // it was, both in hex.
  for (const auto& c : cases) EXPECT_EQ(hostCpuName(c.id), c.name) << std::hex << c.id.signature << " " << c.id.brandIndex;
}

// Each register holds up to four descriptor bytes, but the low byte of the first is the read
// count. So 0x00850001 gives byte 0x85, 2048 kB, while 0x00004302 gives 0 although it holds 0x43,
// because its count is 2. In the row with 0x80000042 the 0x42 is passed over and 0x7C in the third
// register decides, 1024 kB.
TEST(HostCpu, L2CacheFromTheFirstMatchingDescriptor) {
  const struct {
    DWORD regs[4];
    int kb;
  } cases[] = {
      {{0x00000001, 0, 0, 0}, 0},
      {{0x00007A01, 0, 0, 0}, 256},
      {{0x00850001, 0, 0, 0}, 2048},
      {{0x00004302, 0, 0, 0}, 0},                     // leaf 2 must be read once
      {{0x43000001, 0x00000044, 0, 0}, 512},          // the first match wins
      {{0x00000001, 0x80000042, 0x7C000000, 0}, 1024},  // a register with its top bit set is no descriptor
      {{0x00000001, 0, 0, 0x45000000}, 2048},
  };
  for (const auto& c : cases) EXPECT_EQ(hostL2CacheKB(c.regs), c.kb) << std::hex << c.regs[0] << " " << c.regs[1];
}

TEST(HostCpu, LineFormat) {
  // The signature is printed in hex with an h after it, the clock rate in decimal.
  EXPECT_EQ(hostCpuLine(cpu("GenuineIntel", 0x673, 0, "", kL2_512), 500),
            "CPUID 673h [GenuineIntel Pentium III/512kB L2 Cache] @ 500 MHz");
  HostCpuId none = cpu("", 0, 0);
  // Without the CPUID instruction the line is a fixed text, and the 500 MHz passed in does not
  // show.
  none.hasCpuid = 0;
  EXPECT_EQ(hostCpuLine(none, 500), "Obsolete pre-Pentium CPU");
  // The processor this runs on: something is read (qemu emulates the counter: no rate asserted).
  HostCpuId here;
  // The record is not cleared beforehand, so hostReadCpuId itself has to set hasCpuid and end the
  // vendor text with a NUL for the checks below to mean anything.
  hostReadCpuId(&here);
  if (here.hasCpuid) {
    // CPUID returns the vendor in three registers of four bytes, hence twelve characters whatever
    // the make.
    EXPECT_EQ(std::strlen(here.vendor), 12u);
    EXPECT_EQ(hostCpuLine(here, 1).find("CPUID "), 0u);
  }
}

// ---- the system line ---------------------------------------------------------------------------

OSVERSIONINFOEXA version(DWORD major, DWORD minor, DWORD build, BYTE type, WORD suite, const char* sp = "",
                         DWORD platform = VER_PLATFORM_WIN32_NT) {
  OSVERSIONINFOEXA v;
  std::memset(&v, 0, sizeof v);
  // Windows version calls want the structure's size in this field, so the record looks like one
  // that the system filled.
  v.dwOSVersionInfoSize = sizeof v;
  v.dwMajorVersion = major;
  v.dwMinorVersion = minor;
  v.dwBuildNumber = build;
  v.dwPlatformId = platform;
  // Copying at most one byte less than the array leaves the last byte at the zero from the memset,
  // so the text stays terminated even if sp fills the field.
  std::strncpy(v.szCSDVersion, sp, sizeof v.szCSDVersion - 1);
  v.wProductType = type;
  v.wSuiteMask = suite;
  return v;
}

// hostOsLine takes all it needs as arguments, so systems other than the one running can be
// checked. In the 6.x rows the edition comes from the product number, in the 5.x rows from the
// suite mask, product type and architecture. The product type also splits equal version numbers:
// 6.0 is Vista for a workstation and Server 2008 for a server.
TEST(HostOs, LinesOverVersionsEditionsAndArchitectures) {
  const WORD x86 = PROCESSOR_ARCHITECTURE_INTEL, x64 = PROCESSOR_ARCHITECTURE_AMD64, ia64 = PROCESSOR_ARCHITECTURE_IA64;
  const BYTE ws = VER_NT_WORKSTATION, srv = VER_NT_SERVER;
  const struct {
    OSVERSIONINFOEXA v;
    // Product number as GetProductInfo reports it, such as 1 for Ultimate; the rows before version
    // 6 pass 0.
    DWORD product;
    // In the 6.x rows this adds 32-bit or 64-bit at the end, but nothing for ia64; in the 5.2 rows
    // it changes the edition's wording instead.
    WORD arch;
    // Nonzero turns Server 2003 into Server 2003 R2. The R2 of Server 2008 comes from version 6.1
    // instead: that row passes 0 here.
    int r2;
    const char* line;
  } cases[] = {
      {version(6, 1, 7601, ws, 0, "Service Pack 1"), 1, x86, 0,
       "Microsoft Windows 7 Ultimate Edition Service Pack 1 (build 7601), 32-bit"},
      {version(6, 1, 7600, srv, 0), 10, x64, 0, "Microsoft Windows Server 2008 R2 Enterprise Edition (build 7600), 64-bit"},
      {version(6, 0, 6002, ws, 0, "Service Pack 2"), 3, x64, 0,
       "Microsoft Windows Vista Home Premium Edition Service Pack 2 (build 6002), 64-bit"},
      {version(6, 0, 6001, srv, 0), 12, x86, 0,
       "Microsoft Windows Server 2008 Datacenter Edition (core installation) (build 6001), 32-bit"},
      {version(6, 0, 6001, ws, 0), 99, ia64, 0, "Microsoft Windows Vista  (build 6001)"},
      // A 6.x minor version this does not know: still "Microsoft ", the edition, build, bitness.
      {version(6, 2, 9200, ws, 0), 48, x64, 0, "Microsoft Professional (build 9200), 64-bit"},
      {version(6, 3, 9600, ws, 0), 4, x86, 0, "Microsoft Enterprise Edition (build 9600), 32-bit"},
      {version(5, 2, 3790, srv, VER_SUITE_ENTERPRISE, "Service Pack 2"), 0, x86, 1,
       "Microsoft Windows Server 2003 R2, Enterprise Edition Service Pack 2 (build 3790)"},
      {version(5, 2, 3790, srv, VER_SUITE_STORAGE_SERVER), 0, x86, 0, "Microsoft Windows Storage Server 2003Standard Edition (build 3790)"},
      {version(5, 2, 3790, srv, VER_SUITE_WH_SERVER), 0, x86, 0, "Microsoft Windows Home ServerStandard Edition (build 3790)"},
      {version(5, 2, 3790, ws, 0), 0, x64, 0, "Microsoft Windows XP Professional x64 Edition (build 3790)"},
      {version(5, 2, 3790, srv, VER_SUITE_DATACENTER), 0, x64, 0, "Microsoft Windows Server 2003, Datacenter x64 Edition (build 3790)"},
      {version(5, 2, 3790, srv, 0), 0, x64, 0, "Microsoft Windows Server 2003, Standard x64 Edition (build 3790)"},
      {version(5, 2, 3790, srv, VER_SUITE_ENTERPRISE), 0, ia64, 0,
       "Microsoft Windows Server 2003, Enterprise Edition for Itanium-based Systems (build 3790)"},
      {version(5, 2, 3790, srv, VER_SUITE_COMPUTE_SERVER), 0, x86, 0, "Microsoft Windows Server 2003, Compute Cluster Edition (build 3790)"},
      {version(5, 2, 3790, srv, VER_SUITE_BLADE), 0, x86, 0, "Microsoft Windows Server 2003, Web Edition (build 3790)"},
      {version(5, 1, 2600, ws, VER_SUITE_PERSONAL, "Service Pack 3"), 0, x86, 0,
       "Microsoft Windows XP Home Edition Service Pack 3 (build 2600)"},
      {version(5, 1, 2600, ws, 0), 0, x86, 0, "Microsoft Windows XP Professional (build 2600)"},
      {version(5, 0, 2195, ws, 0), 0, x86, 0, "Microsoft Windows 2000 Professional (build 2195)"},
      {version(5, 0, 2195, srv, VER_SUITE_DATACENTER), 0, x86, 0, "Microsoft Windows 2000 Datacenter Server (build 2195)"},
      {version(5, 0, 2195, srv, VER_SUITE_ENTERPRISE), 0, x86, 0, "Microsoft Windows 2000 Advanced Server (build 2195)"},
      {version(5, 0, 2195, srv, 0), 0, x86, 0, "Microsoft Windows 2000 Server (build 2195)"},
      // No line: an NT before 5, or not the NT platform.
      {version(4, 0, 1381, ws, 0), 0, x86, 0, ""},
      {version(5, 1, 2600, ws, 0, "", 1), 0, x86, 0, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(hostOsLine(c.v, c.product, c.arch, c.r2), c.line) << c.v.dwMajorVersion << "." << c.v.dwMinorVersion;
}

// The layer presents itself as Windows 7, build 7601, 32-bit, so parts of the line can be checked
// for fixed text.
TEST(HostOs, TheLayersSystemAndATruncatedLine) {
  char line[IDE_HOST_LINE];
  ASSERT_EQ(hostDescribeOs(line, sizeof line), 1);
  EXPECT_EQ(std::string(line).find("Microsoft Windows 7 "), 0u) << line;
  EXPECT_NE(std::string(line).find("(build 7601), 32-bit"), std::string::npos) << line;
  // Twelve bytes hold eleven characters and the NUL, so the line is cut after "Microsoft W". The
  // call still returns 1: a cut line does not count as a failure.
  char small[12];
  ASSERT_EQ(hostDescribeOs(small, sizeof small), 1);
  EXPECT_STREQ(small, "Microsoft W");
}

// ---- the IDE: the host text, the form and the dialogs --------------------------------------------

HostCpuId gFakeCpu;
// The hook is a plain function and cannot capture, so it reads a global. It copies the record at
// each call, which lets a case change gFakeCpu after SetUp and still be heard.
void fakeCpu(HostCpuId* id) { *id = gFakeCpu; }
// The texts of every window of the main window's tree (the panes' status text among them).
void collectTexts(HWND parent, std::vector<std::string>* out) {
  // Depth first: each child's text goes in before those of its own children, and texts over 127
  // characters are cut. The vector is only appended to, so the caller clears it.
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char text[128] = "";
    GetWindowTextA(c, text, sizeof text);
    out->push_back(text);
    collectTexts(c, out);
  }
}
std::vector<std::string> gShownWhileMeasuring;
// Stands in for the clock measurement and notes what the main window shows at that moment, the one
// time the progress text can be seen from inside a blocking command. Each call replaces the former
// list, so the last measurement counts.
DWORD fakeClock() {
  gShownWhileMeasuring.clear();
  if (gIdeMainWindow) collectTexts(gIdeMainWindow, &gShownWhileMeasuring);
  // This rate is the 777 MHz in the expected processor lines.
  return 777;
}

struct ShellCall {
  std::string verb, file;
};
std::vector<ShellCall> gShellCalls;
// Records the call and starts nothing, so no browser or mail program opens during the tests.
HINSTANCE WINAPI shellHook(LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR, INT) {
  gShellCalls.push_back({verb ? verb : "", file ? file : ""});
  // ShellExecute reports success by a value above 32; 42 makes the caller believe that the file
  // was opened.
  return (HINSTANCE)42;
}
std::vector<std::string> gBoxes;
// Answers OK at once and keeps the text, so a message box cannot block the test and its wording
// can be checked.
int boxHook(HWND, LPCSTR text, LPCSTR, UINT) {
  gBoxes.push_back(text ? text : "");
  return IDOK;
}

std::string itemText(HWND dialog, int id) {
  char t[1100] = "";
  GetDlgItemTextA(dialog, id, t, sizeof t);
  return t;
}
std::string caption(HWND w) {
  char t[200] = "";
  GetWindowTextA(w, t, sizeof t);
  return t;
}
// Looks for the tooltip owned by the first window of the pair; stops when found.
BOOL CALLBACK findTooltip(HWND w, LPARAM p) {
  // The second member must be null at the start: the callback goes on only while it is, so a stale
  // handle would end the search at the first window.
  auto* s = (std::pair<HWND, HWND>*)p;
  char cls[64] = "";
  GetClassNameA(w, cls, sizeof cls);
  if (!lstrcmpiA(cls, TOOLTIPS_CLASSA) && GetWindow(w, GW_OWNER) == s->first) s->second = w;
  return !s->second;
}
void click(HWND dialog, int id) {
  // Sends what a pressed button sends its parent. SendMessageA returns after the dialog has
  // handled it, so the effects can be checked on the next line.
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dialog, id));
}

// Gives each case a main window of its own with processor, clock, message boxes and shell
// replaced. The replacements are process-wide pointers, so TearDown has to put the real ones back
// for the tests that follow.
class AboutAndBugReport : public ::testing::Test {
 protected:
  void SetUp() override {
    gShellCalls.clear();
    gBoxes.clear();
    // Set anew for every case, because one of them writes a brand string into this record.
    gFakeCpu = cpu("GenuineIntel", 0x673, 0, "", kL2_512);
    gHostReadCpuId = &fakeCpu;
    gHostMeasureClock = &fakeClock;
    w32SetMessageBoxHook(&boxHook);
    w32SetShellExecuteHook(&shellHook);
    SetCurrentDirectoryA(dir.path().string().c_str());
    // An ASSERT inside the helper leaves only the helper; the wrapper makes such a failure end
    // SetUp too, before the window is used.
    ASSERT_NO_FATAL_FAILURE(shelltest::makeMainWindow(dir / "cfg", 640, 480, true));
    ShowWindow(gIdeMainWindow, SW_SHOW);
    w32RunUntilIdle();
  }
  void TearDown() override {
    // The window goes first, while the hooks are still in place, so a box or shell call made
    // during its closing would be caught as well. The test for null matters because TearDown also
    // runs after a failed SetUp.
    if (gIdeMainWindow) DestroyWindow(gIdeMainWindow);
    w32RunUntilIdle();
    w32SetMessageBoxHook(nullptr);
    w32SetShellExecuteHook(nullptr);
    gHostReadCpuId = &hostReadCpuId;
    gHostMeasureClock = &hostMeasureClockMHz;
  }
  // Runs a command of the main window whose modal dialog the step drives (and ends).
  void run(int command, std::function<void(HWND)> step) {
    // The command below blocks until its dialog has closed, so the driver must exist before the
    // message is sent. The step has to end the dialog, or the send would not return.
    bool ran = false;
    zqtest::ModalDriver driver([&](HWND d) {
      // Passes over calls without a dialog and the main window itself. The flag is set before the
      // step runs, so a further call during the step does not start it again.
      if (!d || d == gIdeMainWindow || ran) return false;
      ran = true;
      step(d);
      return true;
    });
    SendMessageA(gIdeMainWindow, WM_COMMAND, command, 0);
    EXPECT_FALSE(driver.timedOut());
    // Catches a command that opened no dialog, where the step's own checks would be skipped
    // without a sound.
    EXPECT_TRUE(ran);
  }
  std::string formPath() {
    char temp[MAX_PATH];
    ideGetTempDir(temp);
    return std::string(temp) + "\\" + IDE_BUG_FORM_NAME;
  }
  // A member is built before SetUp and destroyed after TearDown, so the folder outlives the window
  // that keeps its settings there.
  zqtest::TempFolder dir{"ide_about"};
};

// What SetUp's fake processor and clock must yield: signature 0x673, no brand string, brand index
// 0, descriptor 0x43 for 512 kB, and fakeClock's 777.
const char kCpuLine[] = "CPUID 673h [GenuineIntel Pentium III/512kB L2 Cache] @ 777 MHz";

TEST_F(AboutAndBugReport, HostTextHasSystemProcessorAndMemoryLines) {
  char text[IDE_HOST_TEXT], os[IDE_HOST_LINE];
  hostDescribeHost(text);
  ASSERT_EQ(hostDescribeOs(os, sizeof os), 1);
  std::string s = text;
  // Start of the text with its CR LF line ends, as far as the first figure; the amount of memory
  // depends on the machine and is checked only for sense.
  std::string head = std::string(os) + "\r\n" + kCpuLine + "\r\nPhysical memory installed: ";
  ASSERT_EQ(s.compare(0, head.size(), head), 0) << s;
  long installed = std::atol(s.c_str() + head.size());
  EXPECT_GT(installed, 0);
  size_t avail = s.find("\r\nPhysical memory available: ");
  ASSERT_NE(avail, std::string::npos);
  // 29 is the length of the label searched for, its CR LF included, so atol starts at the digits
  // and stops at the blank before KB.
  EXPECT_LE(std::atol(s.c_str() + avail + 29), installed);
  EXPECT_EQ(s.substr(s.size() - 5), " KB\r\n");
}

TEST(BugForm, HtmlEscape) {
  EXPECT_EQ(ideHtmlEscape("a&b<c>\"d'e"), "a&amp;b&lt;c&gt;&quot;d&#39;e");
  // Byte 0xAE becomes its decimal number, 174. The form declares UTF-8, where that byte alone
  // would not be a valid character.
  EXPECT_EQ(ideHtmlEscape("Intel\xAE Celeron\xAE"), "Intel&#174; Celeron&#174;");
  EXPECT_EQ(ideHtmlEscape(""), "");
  EXPECT_EQ(ideHtmlEscape(nullptr), "");
}

TEST_F(AboutAndBugReport, FormFileHoldsTheEscapedFields) {
  // The brand string replaces the model name in the processor line and holds all five characters
  // that HTML needs escaped.
  std::strcpy(gFakeCpu.brand, "Evil \"CPU\" <b>&'x'");
  std::string path = (dir / "form.html");
  ASSERT_EQ(ideWriteBugForm(path.c_str()), 1);
  std::string file = shelltest::readFile(path), form;
  // Checks that each LF follows a CR and builds a copy without the CRs, so the expected texts
  // below can use plain \n. Testing i first avoids reading before the start when the file begins
  // with an LF.
  for (size_t i = 0; i < file.size(); i++) {
    if (file[i] == '\n') {
      EXPECT_TRUE(i && file[i - 1] == '\r') << "a text file's line ends in CR LF";
    }
    if (file[i] != '\r') form += file[i];
  }
  char os[IDE_HOST_LINE];
  ASSERT_EQ(hostDescribeOs(os, sizeof os), 1);
  const std::string fields[] = {
      std::string("\t<TR><TD><INPUT NAME=\"versionIDE\" SIZE=80 VALUE=\"Compiler ver. Release43Beta1-3-g5393\"></TD></TR>\n"),
      "\t<TR><TD><INPUT NAME=\"versionGMP\" SIZE=80 VALUE=\"GMP ver. " + ideHtmlEscape(BasGetGMPVersionA()) + "\"></TD></TR>\n",
      "\t<TR><TD><INPUT NAME=\"os\" SIZE=80 VALUE=\"" + ideHtmlEscape(os) + "\"></TD></TR>\n",
      "\t<TR><TD><INPUT NAME=\"cpu\" SIZE=80 VALUE=\"CPUID 673h [Evil &quot;CPU&quot; &lt;b&gt;&amp;&#39;x&#39;] @ 777 MHz\"></TD></TR>\n",
  };
  // Each search starts where the field before it ended, so the fields must be there and in this
  // order. After the loop this is the position just past the last one.
  size_t at = 0;
  for (const std::string& f : fields) {
    size_t p = form.find(f, at);
    ASSERT_NE(p, std::string::npos) << f << "\n" << form;
    at = p + f.size();
  }
  // The brand's tag must not be found unescaped anywhere in the file, not just in its own field.
  EXPECT_EQ(form.find("<b>"), std::string::npos);
  for (const char* part : {"<TITLE>Zoquel Bug Report Form</TITLE>", "charset=UTF-8", "function SendMail()",
                           "NAME=\"dataForm\"", "NAME=\"product\" VALUE=\"ZOQUEL\"", "mailto:" IDE_BUG_MAILBOX,
                           "NAME=\"subject\" SIZE=80", "NAME=\"body\" COLS=80 ROWS=10", "NAME=\"mailForm\"",
                           "NAME=\"mailBody\"", "TYPE=\"reset\"", "VALUE=\"Send Message Now\"", "</HTML>"})
    EXPECT_NE(form.find(part), std::string::npos) << part;
  // The head comes before the fields, the tail after them.
  EXPECT_LT(form.find("NAME=\"product\""), form.find("versionIDE\" SIZE"));
  // The subject field may start at this position or later. A missing one would give npos and pass
  // here, but the loop above has already looked for it.
  EXPECT_GT(form.find("NAME=\"subject\" SIZE"), at - 1);
}

TEST_F(AboutAndBugReport, FormThatCannotBeCreatedIsReportedAndStillOpened) {
  // The folder "missing" is not created, so opening the file for writing fails.
  std::string path = dir / "missing/form.html";
  EXPECT_EQ(ideWriteBugForm(path.c_str()), 0);
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0], "Failed to create file \"" + path + "\"");
  // ideOpenBugForm asks the browser for the path either way.
  char temp[MAX_PATH];
  ideGetTempDir(temp);
  // An empty path would make the removal below meaningless, so the case stops here.
  ASSERT_TRUE(temp[0]);
  // Without its folder the form cannot be written, which leads ideOpenBugForm into the same
  // failure: a second box, and the shell call all the same.
  RemoveDirectoryA(temp);
  ideOpenBugForm();
  ASSERT_EQ(gBoxes.size(), 2u);
  ASSERT_EQ(gShellCalls.size(), 1u);
  EXPECT_EQ(gShellCalls[0].verb, "open");
  EXPECT_EQ(gShellCalls[0].file, formPath());
}

TEST_F(AboutAndBugReport, AboutBoxShowsVersionsProcessorAndLink) {
  // Drops what an earlier measurement noted, so that the progress text found below must come from
  // this command.
  gShownWhileMeasuring.clear();
  // By the time the dialog is up the clock has been measured, so the noted texts show the window
  // during the measurement and a fresh collection shows it afterwards.
  run(40432, [](HWND d) {
    // While the clock was measured the progress indicator said so; it has stopped since.
    auto shows = [](const std::vector<std::string>& texts) {
      return std::find(texts.begin(), texts.end(), "Detecting CPU...") != texts.end();
    };
    EXPECT_TRUE(shows(gShownWhileMeasuring));
    std::vector<std::string> now;
    collectTexts(gIdeMainWindow, &now);
    EXPECT_FALSE(shows(now));
    EXPECT_EQ(caption(d), "About Zoquel Compiler");
    // GetParent gives a window's owner only for some styles, so the owner is asked for directly
    // when it returns nothing.
    EXPECT_EQ(GetParent(d) ? GetParent(d) : GetWindow(d, GW_OWNER), gIdeMainWindow);
    EXPECT_EQ(itemText(d, 1036), IDE_BUILD_VERSION);
    EXPECT_EQ(itemText(d, 1065), BasGetGMPVersionA());
    EXPECT_EQ(itemText(d, 1061), kCpuLine);
    EXPECT_EQ(itemText(d, 1463), "ANSI Version");
    LOGFONTA dialogFont, ansiFont;
    ASSERT_TRUE(GetObjectA((HFONT)SendMessageA(d, WM_GETFONT, 0, 0), sizeof dialogFont, &dialogFont));
    ASSERT_TRUE(GetObjectA((HFONT)SendDlgItemMessageA(d, 1463, WM_GETFONT, 0, 0), sizeof ansiFont, &ansiFont));
    // The label's font is a quarter larger than the dialog's. Heights are often negative and the
    // division drops the fraction: -11 gives -11 - 2 = -13.
    EXPECT_EQ(ansiFont.lfHeight, dialogFont.lfHeight + dialogFont.lfHeight / 4);
    EXPECT_EQ(ansiFont.lfWeight, FW_BOLD);
    EXPECT_EQ(itemText(d, 1026), IDE_URL_PRODUCT);
    // The link is a static control, so its click arrives as STN_CLICKED, not as a button's
    // notification.
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(1026, STN_CLICKED), (LPARAM)GetDlgItem(d, 1026));
    ASSERT_EQ(gShellCalls.size(), 1u);
    EXPECT_EQ(gShellCalls[0].verb, "open");
    EXPECT_EQ(gShellCalls[0].file, IDE_URL_PRODUCT);
    click(d, IDOK);
  });
}

TEST_F(AboutAndBugReport, BugReportShowsTextsCopiesAndOpensTheFormAndThePage) {
  char temp[MAX_PATH];
  ideGetTempDir(temp);
  // The e-mail button writes the form into this folder. Were it absent, a box would report the
  // failure and the check for no boxes near the end would fail.
  ASSERT_TRUE(ideCreateDirectoryPath(temp));
  run(40428, [this](HWND d) {
    EXPECT_EQ(caption(d), "Zoquel Bug Report");
    std::string components = std::string("Compiler: " IDE_BUILD_VERSION "\r\n\r\nGMP: ") + BasGetGMPVersionA() + "\r\n\r\n";
    EXPECT_EQ(itemText(d, 1448), components);
    // A stock font has one shared handle, so comparing handles is enough here.
    EXPECT_EQ((HFONT)SendDlgItemMessageA(d, 1448, WM_GETFONT, 0, 0), (HFONT)GetStockObject(ANSI_FIXED_FONT));
    std::string host = itemText(d, 1454);
    EXPECT_NE(host.find("\r\n" + std::string(kCpuLine) + "\r\nPhysical memory installed: "), std::string::npos) << host;
    // The buttons' tips, as the tooltip asks for them.
    const struct {
      int id;
      const char* tip;
    } tips[] = {{1449, "Submit a bug report via e-mail. This assumes e-mail client is installed."},
                {1450, "Copy the information to the clipboard so it can be pasted into a bug report."},
                {1451, "Submit a bug report by filling a form on Zoquel compiler support web page."}};
    // A tooltip is a top-level window owned by the dialog, not a child of it, so it is searched
    // for among the thread's windows.
    std::pair<HWND, HWND> search{d, nullptr};  // the dialog, its tooltip
    EnumThreadWindows(GetCurrentThreadId(), &findTooltip, (LPARAM)&search);
    HWND tooltip = search.second;
    ASSERT_TRUE(tooltip);
    for (const auto& t : tips) {
      NMTTDISPINFOA info;
      // Clearing leaves lpszText null, so the check after the message shows whether the dialog
      // supplied a text at all.
      std::memset(&info, 0, sizeof info);
      info.hdr.hwndFrom = tooltip;
      // With TTF_IDISHWND the id is the button's window handle, not its control number.
      info.hdr.idFrom = (UINT_PTR)GetDlgItem(d, t.id);
      info.hdr.code = TTN_GETDISPINFOA;
      info.uFlags = TTF_IDISHWND;
      SendMessageA(d, WM_NOTIFY, t.id, (LPARAM)&info);
      ASSERT_TRUE(info.lpszText) << t.id;
      EXPECT_STREQ(info.lpszText, t.tip);
    }
    // Copy to Clipboard: both texts joined.
    click(d, 1450);
    ASSERT_TRUE(OpenClipboard(d));
    HANDLE data = GetClipboardData(CF_TEXT);
    ASSERT_TRUE(data);
    // The text is copied while the memory is locked. The handle belongs to the clipboard, so it is
    // unlocked but not freed.
    std::string copied = (LPCSTR)GlobalLock(data);
    GlobalUnlock(data);
    CloseClipboard();
    EXPECT_EQ(copied, components + host);
    // Submit by e-mail: the form written to the temp folder and opened; by web page: the page.
    click(d, 1449);
    click(d, 1451);
    ASSERT_EQ(gShellCalls.size(), 2u);
    EXPECT_EQ(gShellCalls[0].verb, "open");
    EXPECT_EQ(gShellCalls[0].file, formPath());
    // The processor line holds nothing that needs escaping, so it stands in the form just as the
    // dialog shows it.
    EXPECT_NE(shelltest::readFile(formPath()).find(std::string("VALUE=\"") + kCpuLine + "\""), std::string::npos);
    EXPECT_EQ(gShellCalls[1].verb, "open");
    EXPECT_EQ(gShellCalls[1].file, IDE_URL_SUPPORT);
    EXPECT_TRUE(gBoxes.empty());
    // Ends the modal dialog, which lets the command sent by run return.
    click(d, IDCANCEL);
  });
}

}  // namespace
