// The About box, the description of the host (processor, system, memory) and the bug report: its
// dialog, the clipboard copy and the HTML form that mails a report.
#include "ide.h"

#include <cpuid.h>
#include <x86intrin.h>

#include <cstdio>
#include <cstring>

namespace {

// ---- the processor -----------------------------------------------------------------------------

struct BrandName {
  // The brand index that CPUID leaf 1 returns in the low byte of EBX. Indexes absent from the
  // table end as "Unknown CPU" in brandTableName.
  int index;
  LPCSTR name;
};
// "\xAE" is the registered sign of the ANSI code page.
const BrandName kBrands[] = {
    {1, "Intel\xAE Celeron\xAE"},         {2, "Intel\xAE Pentium\xAE III"},
    {3, "Intel\xAE Pentium\xAE III Xeon"}, {4, "Intel\xAE Pentium\xAE III"},
    {6, "Mobile Intel\xAE Pentium\xAE III"}, {7, "Mobile Intel\xAE Celeron\xAE"},
    {8, "Intel\xAE Pentium\xAE 4"},       {9, "Intel\xAE Pentium\xAE 4"},
    {10, "Intel\xAE Celeron\xAE"},        {11, "Intel\xAE Xeon(TM)"},
    {12, "Intel\xAE Xeon(TM) MP"},        {14, "Mobile Intel\xAE Pentium\xAE 4"},
    {15, "Mobile Intel\xAE Celeron\xAE"}, {17, "Mobile Genuine Intel"},
    {18, "Intel Celeron M"},              {19, "Mobile Intel Celeron"},
    {20, "Intel Celeron"},                {22, "Pentium M (Centrino)"},
    {23, "Mobile Intel Celeron"},
};

// Names a processor from its brand index. Some indexes mean different processors depending on the
// signature, so those cases are tested before the table, which holds only the usual name. Index 11
// with signature 0xF12 gives the Xeon MP name, while 0xF13 falls through to the table's plain
// Xeon.
std::string brandTableName(int index, DWORD signature) {
  if (index == 3 && signature == 0x6B1) return "Intel\xAE Celeron\xAE";
  if (index == 8 && signature >= 0xF13) return "Intel\xAE Genuine CPU";
  if (index == 11 && signature < 0xF13) return "Intel\xAE Xeon(TM) MP";
  if (index == 14 && signature < 0xF13) return "Intel\xAE Xeon(TM)";
  for (const BrandName& b : kBrands)
    if (b.index == index) return b.name;
  return "Unknown CPU";
}

// Builds a name from the CPUID signature for Intel processors that give neither a brand string nor
// a brand index. Every piece starts with a space because hostCpuName puts the vendor text directly
// in front. For 0x673 with 512 KB of cache the result is " Pentium III/512kB L2 Cache".
std::string modelName(const HostCpuId& id) {
  // The signature packs stepping, model, family and type from the lowest bits up. 0x673 splits
  // into type 0, family 6, model 7; the stepping 3 is not used.
  int type = (id.signature >> 12) & 3, family = (id.signature >> 8) & 0xF, model = (id.signature >> 4) & 0xF;
  std::string s;
  if (type == 1) s += " OverDrive ";
  if (type == 2) s += " Dual ";
  if (family == 4) return s + " '486 ";
  if (family == 5) return s + " Pentium";
  if (family == 15) return s + " Pentium 4";
  if (family != 6) return s + " Unknown Intel CPU";
  // Only family 6 gets this far. There the cache size both separates models that share a number
  // and becomes the suffix of the name. It is 0 when no known descriptor was found.
  int l2 = hostL2CacheKB(id.leaf2);
  switch (model) {
    case 1: s += " Pentium Pro"; break;
    case 3: s += " Pentium II"; break;
    // Model 5 covers three products that differ in cache: none is a Celeron, less than 1024 KB a
    // Pentium II, and 1024 KB or more a Xeon.
    case 5: s += l2 == 0 ? " Celeron" : l2 < 1024 ? " Pentium II" : " Pentium II Xeon"; break;
    case 6: s += " Celeron"; break;
    case 7: s += l2 < 1024 ? " Pentium III" : " Pentium III Xeon"; break;
    case 14: s += " Core2"; break;
    case 15: s += " Core2 Duo"; break;
    default: s += " Unknown Intel CPU"; break;
  }
  char cache[32];
  std::snprintf(cache, sizeof cache, "/%dkB L2 Cache", l2);
  return s + cache;
}

// Returns the one lock that serialises clock measurements. The initialiser of a function-local
// static runs once, even when several threads arrive together, so the critical section is set up
// before a caller can enter it.
CRITICAL_SECTION* clockLock() {
  static CRITICAL_SECTION lock;
  static bool ready = [] {
    InitializeCriticalSection(&lock);
    return true;
  }();
  (void)ready;
  return &lock;
}

// ---- the system -----------------------------------------------------------------------------

LPCSTR editionName(DWORD type) {
  // The numbers are the product types that GetProductInfo reports. A value not listed,
  // PRODUCT_UNDEFINED included, gives an empty string, so hostOsLine can append the result without
  // testing it.
  switch (type) {
    case 1: return "Ultimate Edition";
    case 2: return "Home Basic Edition";
    case 3: return "Home Premium Edition";
    case 4:
    case 10: return "Enterprise Edition";
    case 6: return "Business Edition";
    case 7: return "Standard Edition";
    case 8: return "Datacenter Edition";
    case 9: return "Small Business Server";
    case 11: return "Starter Edition";
    case 12: return "Datacenter Edition (core installation)";
    case 13: return "Standard Edition (core installation)";
    case 14: return "Enterprise Edition (core installation)";
    case 15: return "Enterprise Edition for Itanium-based Systems";
    case 17: return "Web Server Edition";
    case 18: return "Cluster Server Edition";
    case 25: return "Small Business Server Premium Edition";
    case 48: return "Professional";
    default: return "";
  }
}

// Copies as much of the text as fits and terminates it whenever there is a buffer of at least one
// byte. With size 5, "Pentium" becomes "Pent". A null buffer or a size of 0 or less leaves
// everything untouched.
void copyTruncated(const std::string& text, LPSTR out, int size) {
  if (!out || size <= 0) return;
  // The test above guarantees size is at least 1, so size - 1 cannot go negative before the cast
  // to an unsigned type.
  size_t n = text.size() < (size_t)(size - 1) ? text.size() : (size_t)(size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

// ---- the dialogs ------------------------------------------------------------------------------

enum : int {
  // Control identifiers; they must match the dialog templates. The kAbout group belongs to the
  // dialog of ideShowAbout, the kBug group to that of ideShowBugReport.
  kAboutVersion = 1036,
  kAboutLink = 1026,
  kAboutCpu = 1061,
  kAboutGmp = 1065,
  kAboutAnsi = 1463,
  kBugComponents = 1448,
  kBugMail = 1449,
  kBugCopy = 1450,
  kBugWeb = 1451,
  kBugHost = 1454,
};

HFONT gAboutFont;      // the bold font of "ANSI Version" while the About box is open
HWND gBugTooltip;      // the bug-report dialog's tooltip while it is open

void openInBrowser(HWND owner, LPCSTR target) { ShellExecuteA(owner, "open", target, NULL, NULL, SW_SHOWNORMAL); }

// Fills the About box while WM_INITDIALOG is handled. The processor line comes first because
// measuring the clock blocks this thread, so the wait cursor and the progress bar are put up
// before it and taken down right after it.
void aboutOpen(HWND dialog) {
  HCURSOR previous = SetCursor(LoadCursorA(NULL, IDC_WAIT));
  HANDLE busy = IDEMsgBarberPoleStart("Detecting CPU...");  // the clock takes about a second
  char cpu[IDE_HOST_LINE];
  hostDescribeCpu(cpu);
  SetDlgItemTextA(dialog, kAboutCpu, cpu);
  SetCursor(previous);
  IDEMsgBarberPoleStop(busy, "");
  HelpCenterWindow(dialog, gIdeMainWindow);
  SetDlgItemTextA(dialog, kAboutVersion, IDE_BUILD_VERSION);
  LPCSTR gmp = BasGetGMPVersionA();
  SetDlgItemTextA(dialog, kAboutGmp, gmp ? gmp : "");
  HFONT font = (HFONT)SendMessageA(dialog, WM_GETFONT, 0, 0);
  LOGFONTA lf;
  // WM_GETFONT returns NULL when the dialog uses the system font, so the stock GUI font then
  // serves as the model for the bold one.
  if (!font || !GetObjectA(font, sizeof lf, &lf)) GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
  // Makes the font a quarter larger. It works for either sign of lfHeight: a character height of
  // -12 becomes -15, which is also larger.
  lf.lfHeight += lf.lfHeight / 4;
  lf.lfWeight = FW_BOLD;
  gAboutFont = CreateFontIndirectA(&lf);
  SendDlgItemMessageA(dialog, kAboutAnsi, WM_SETFONT, (WPARAM)gAboutFont, FALSE);
  SetDlgItemTextA(dialog, kAboutAnsi, "ANSI Version");
  SetDlgItemTextA(dialog, kAboutLink, IDE_URL_PRODUCT);
  // Paired with the detach in aboutProc, which runs when the box is closed by OK or Cancel.
  ideHyperlinkAttach(GetDlgItem(dialog, kAboutLink));
}

INT_PTR CALLBACK aboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      aboutOpen(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kAboutLink:
          // A static control sends other notifications under the same identifier, so the code in
          // the high word is checked and only a click opens the page.
          if (HIWORD(wParam) == STN_CLICKED) openInBrowser(dialog, IDE_URL_PRODUCT);
          return TRUE;
        case IDOK:
        case IDCANCEL:
          // The link is detached while its control still exists; EndDialog then lets the modal
          // loop finish and the dialog be destroyed.
          ideHyperlinkDetach(GetDlgItem(dialog, kAboutLink));
          EndDialog(dialog, LOWORD(wParam));
          return TRUE;
      }
      break;
    case WM_DESTROY:
      // The label keeps the font until it is destroyed with the dialog.
      if (gAboutFont) DeleteObject(gAboutFont);
      gAboutFont = nullptr;
      break;
  }
  return FALSE;
}

// Callback handed to ideAnswerDialogTip: maps a control identifier to its tip text. The strings
// are literals, so the pointer stays valid after the return; a control without a tip gives
// nullptr.
LPCSTR bugTip(int id) {
  switch (id) {
    case kBugMail: return "Submit a bug report via e-mail. This assumes e-mail client is installed.";
    case kBugCopy: return "Copy the information to the clipboard so it can be pasted into a bug report.";
    case kBugWeb: return "Submit a bug report by filling a form on Zoquel compiler support web page.";
    default: return nullptr;
  }
}

// Fills the two text fields, which bugCopy later reads back from the controls. The host
// description includes a clock measurement, so the dialog takes about a second to open.
void bugOpen(HWND dialog) {
  HelpCenterWindow(dialog, gIdeMainWindow);
  SendDlgItemMessageA(dialog, kBugComponents, WM_SETFONT, (WPARAM)GetStockObject(ANSI_FIXED_FONT), FALSE);
  LPCSTR gmp = BasGetGMPVersionA();
  char components[512];
  // The text ends in a blank line because bugCopy joins it directly to the host text. Multiline
  // edit controls need "\r\n" to break a line.
  std::snprintf(components, sizeof components, "Compiler: %s\r\n\r\nGMP: %s\r\n\r\n", IDE_BUILD_VERSION, gmp ? gmp : "");
  SetDlgItemTextA(dialog, kBugComponents, components);
  char host[IDE_HOST_TEXT];
  hostDescribeHost(host);
  SetDlgItemTextA(dialog, kBugHost, host);
  gBugTooltip = ideCreateDialogTooltips(dialog);
}

// The two texts on the clipboard; nothing without a clipboard or memory.
void bugCopy(HWND dialog) {
  char components[512], host[512];
  GetDlgItemTextA(dialog, kBugComponents, components, sizeof components);
  GetDlgItemTextA(dialog, kBugHost, host, sizeof host);
  std::string text = std::string(components) + host;
  // The text is complete before the clipboard is opened, so other programs are locked out only for
  // the transfer itself. Each path after this point must reach CloseClipboard.
  if (!OpenClipboard(dialog)) return;
  EmptyClipboard();
  // Clipboard memory has to be a movable global block. The extra byte holds the terminating NUL
  // that CF_TEXT requires.
  if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
    if (LPSTR p = (LPSTR)GlobalLock(block)) {
      std::memcpy(p, text.c_str(), text.size() + 1);
      GlobalUnlock(block);
      // On success the system owns the block and it must not be freed here; on failure it still
      // belongs to this function.
      if (!SetClipboardData(CF_TEXT, block)) GlobalFree(block);
    } else {
      GlobalFree(block);
    }
  }
  CloseClipboard();
}

INT_PTR CALLBACK bugProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      bugOpen(dialog);
      return TRUE;
    case WM_NOTIFY: {
      NMHDR* header = (NMHDR*)lParam;
      // Notifications from other controls are ignored. The comparison also fails while no tooltip
      // exists, since gBugTooltip is then null and a sender is a real window.
      if (header->hwndFrom == gBugTooltip) ideAnswerDialogTip(header, &bugTip);
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kBugMail:
          ideOpenBugForm();
          return TRUE;
        case kBugCopy:
          bugCopy(dialog);
          return TRUE;
        case kBugWeb:
          openInBrowser(dialog, IDE_URL_SUPPORT);
          return TRUE;
        case IDCANCEL:
          // The handle is cleared together with the window, so a later notification cannot match a
          // destroyed tooltip.
          if (gBugTooltip) DestroyWindow(gBugTooltip);
          gBugTooltip = nullptr;
          EndDialog(dialog, IDCANCEL);
          return TRUE;
      }
      break;
  }
  return FALSE;
}

// ---- the form ---------------------------------------------------------------------------------

const char kFormHead[] =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\n"
    "<HTML>\n<HEAD>\n"
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
    "<TITLE>Zoquel Bug Report Form</TITLE>\n"
    "<SCRIPT LANGUAGE=\"JavaScript\">\n"
    "function SendMail() {\n"
    "  var data = document.dataForm;\n"
    "  var body = document.title + \"\\n\";\n"
    "  body += data.versionIDE.value + \"\\n\";\n"
    "  body += data.versionGMP.value + \"\\n\";\n"
    "  body += data.cpu.value + \"\\n\";\n"
    "  body += data.os.value + \"\\n\\n\";\n"
    "  body += data.body.value;\n"
    "  var subject = \"[\" + data.product.value + \"] \" + data.subject.value;\n"
    "  document.mailForm.mailBody.value = body;\n"
    "  document.mailForm.action = \"mailto:" IDE_BUG_MAILBOX "?subject=\" + escape(subject) + \"&body=\" + escape(body);\n"
    "  return true;\n"
    "}\n"
    "</SCRIPT>\n"
    "</HEAD>\n<BODY>\n"
    "<CENTER><H2>Zoquel Bug Report Form</H2></CENTER>\n"
    "<FORM NAME=\"dataForm\">\n"
    "<INPUT TYPE=\"hidden\" NAME=\"product\" VALUE=\"ZOQUEL\">\n"
    "<TABLE>\n";

// Closes the table that kFormHead opens, so whatever ideWriteBugForm puts between the two must be
// table rows. The visible fields sit in dataForm; the buttons sit in mailForm, whose submit
// handler runs SendMail to gather those fields into the mail address before the form is sent.
const char kFormTail[] =
    "\t<TR><TD>Problem</TD></TR>\n"
    "\t<TR><TD><INPUT NAME=\"subject\" SIZE=80></TD></TR>\n"
    "\t<TR><TD>Details</TD></TR>\n"
    "\t<TR><TD><TEXTAREA NAME=\"body\" COLS=80 ROWS=10></TEXTAREA></TD></TR>\n"
    "</TABLE>\n"
    "</FORM>\n"
    "<FORM NAME=\"mailForm\" METHOD=\"post\" ENCTYPE=\"text/plain\" ACTION=\"mailto:" IDE_BUG_MAILBOX
    "\" onSubmit=\"return SendMail()\">\n"
    "<INPUT TYPE=\"hidden\" NAME=\"mailBody\">\n"
    "<INPUT TYPE=\"reset\" VALUE=\"RESET\">\n"
    "<INPUT TYPE=\"submit\" VALUE=\"Send Message Now\">\n"
    "</FORM>\n"
    "</BODY>\n</HTML>\n";

}  // namespace

// ---- the processor -------------------------------------------------------------------------------

void (*gHostReadCpuId)(HostCpuId*) = &hostReadCpuId;
// hostDescribeCpu calls the reader and the clock through these two pointers, so replacing them
// changes the processor line in both dialogs and in the form. A replacement must keep the
// contract: the reader fills the whole structure, the clock returns megahertz.
DWORD (*gHostMeasureClock)(void) = &hostMeasureClockMHz;

// Reads each CPUID leaf only if the processor reports that it exists. What is not read stays zero,
// and the other functions take that as absent: an empty brand, brand index 0, no cache
// descriptors.
void hostReadCpuId(HostCpuId* id) {
  // The zeros also terminate the vendor text, since only its 12 characters are written below.
  std::memset(id, 0, sizeof *id);
  // 0 when the identification flag of the flags register cannot be toggled.
  unsigned top = __get_cpuid_max(0, nullptr);
  if (top == 0) return;
  id->hasCpuid = 1;
  unsigned a, b, c, d;
  __cpuid(0, a, b, c, d);
  // The vendor text lies in EBX, EDX, ECX, in that order and not alphabetically: "Genu", "ineI",
  // "ntel".
  std::memcpy(id->vendor, &b, 4);
  std::memcpy(id->vendor + 4, &d, 4);
  std::memcpy(id->vendor + 8, &c, 4);
  if (top >= 1) {
    __cpuid(1, a, b, c, d);
    id->signature = a;
    id->brandIndex = (int)(b & 0xFF);
  }
  if (top >= 2) {
    __cpuid(2, a, b, c, d);
    id->leaf2[0] = a;
    id->leaf2[1] = b;
    id->leaf2[2] = c;
    id->leaf2[3] = d;
  }
  // The brand string takes the three extended leaves up to 0x80000004, so the highest extended
  // leaf must reach at least that far.
  if (__get_cpuid_max(0x80000000, nullptr) >= 0x80000004) {
    unsigned regs[12];
    // Each leaf yields four registers of 4 bytes; three leaves fill the 12 entries, which are the
    // 48 characters of the brand string in order.
    for (unsigned i = 0; i < 3; i++) __cpuid(0x80000002 + i, regs[4 * i], regs[4 * i + 1], regs[4 * i + 2], regs[4 * i + 3]);
    std::memcpy(id->brand, regs, 48);
    id->brand[48] = 0;
  }
}

// Finds the second-level cache size in the one-byte descriptors of CPUID leaf 2. Returns 0 when
// the leaf was not read or no byte is a size known here; the first match in register order wins.
int hostL2CacheKB(const DWORD leaf2[4]) {
  // The lowest byte of EAX is a count of how often the leaf must be executed, not a descriptor.
  // Only a count of 1 matches the single read made in hostReadCpuId, and the loop starts at byte 1
  // to step over it.
  if ((leaf2[0] & 0xFF) != 1) return 0;
  for (int i = 1; i < 16; i++) {
    // A register whose top bit is set holds no descriptors.
    if (leaf2[i / 4] & 0x80000000u) continue;
    // Byte i lives in register i / 4 at bit 8 * (i % 4). For i = 9 that is ECX, bits 8 to 15; a
    // value of 0x43 there gives 512.
    switch ((leaf2[i / 4] >> (8 * (i % 4))) & 0xFF) {
      case 0x41: case 0x79: return 128;
      case 0x42: case 0x7A: case 0x82: return 256;
      case 0x43: case 0x7B: case 0x83: return 512;
      case 0x44: case 0x7C: case 0x84: return 1024;
      case 0x45: case 0x85: return 2048;
    }
  }
  return 0;
}

// Picks the best name available: the processor's own brand string, then for Intel the brand table,
// then a name derived from the signature. Other vendors without a brand string are shown by vendor
// text alone.
std::string hostCpuName(const HostCpuId& id) {
  const char* brand = id.brand;
  while (*brand == ' ') brand++;
  // A brand made up only of spaces ends here as empty and falls through to the other sources.
  if (*brand) return brand;
  if (!std::strcmp(id.vendor, "GenuineIntel")) {
    if (id.brandIndex) return brandTableName(id.brandIndex, id.signature);
    return id.vendor + modelName(id);
  }
  return id.vendor;
}

// For signature 0x6B1 with brand index 3, no brand string and 1200 MHz, the bracketed name is the
// Celeron one and the line reads "CPUID 6B1h [...] @ 1200 MHz". The clock value is ignored when
// there is no CPUID. Text longer than the buffer is cut by snprintf.
std::string hostCpuLine(const HostCpuId& id, DWORD mhz) {
  if (!id.hasCpuid) return "Obsolete pre-Pentium CPU";
  char line[IDE_HOST_LINE];
  std::snprintf(line, sizeof line, "CPUID %Xh [%s] @ %d MHz", (unsigned)id.signature, hostCpuName(id).c_str(), (int)mhz);
  return line;
}

// The time-stamp counter over one second of the millisecond timer, started on a fresh tick.
DWORD hostMeasureClockMHz(void) {
  // A second thread waits here for the first to finish and then makes its own measurement, so two
  // busy loops do not compete for the processor.
  EnterCriticalSection(clockLock());
  DWORD start = GetTickCount();
  // Spins until the tick count has moved, so that the interval begins just after an update rather
  // than somewhere between two. The unsigned subtraction stays correct when the tick count wraps
  // to 0.
  while (GetTickCount() - start < 2) {
  }
  start = GetTickCount();
  unsigned long long first = __rdtsc();
  while (GetTickCount() - start < 1000) {
  }
  unsigned long long last = __rdtsc();
  LeaveCriticalSection(clockLock());
  // Cycles in about one second divided by a million are megahertz: a difference of 3,000,000,000
  // gives 3000.
  return (DWORD)((last - first) / 1000000ull);
}

// Writes the processor line into a buffer that must hold IDE_HOST_LINE bytes. Nothing is cached,
// so every call with a CPUID-capable processor spends the measuring time again.
void hostDescribeCpu(LPSTR out) {
  HostCpuId id;
  gHostReadCpuId(&id);
  // The clock is measured only when CPUID exists; hostCpuLine does not use the value otherwise,
  // and the time-stamp counter is not tried on such an old processor.
  copyTruncated(hostCpuLine(id, id.hasCpuid ? gHostMeasureClock() : 0), out, IDE_HOST_LINE);
}

// ---- the system -------------------------------------------------------------------------------

std::string hostOsLine(const OSVERSIONINFOEXA& v, DWORD productType, WORD arch, int serverR2) {
  // Systems outside the NT line or before version 5 get an empty string, which hostDescribeOs
  // turns into a return of 0.
  if (v.dwPlatformId != VER_PLATFORM_WIN32_NT || v.dwMajorVersion < 5) return std::string();
  bool workstation = v.wProductType == VER_NT_WORKSTATION;
  WORD suite = v.wSuiteMask;
  std::string s = "Microsoft ";
  if (v.dwMajorVersion == 6) {
    if (v.dwMinorVersion == 0) s += workstation ? "Windows Vista " : "Windows Server 2008 ";
    if (v.dwMinorVersion == 1) s += workstation ? "Windows 7 " : "Windows Server 2008 R2 ";
    s += editionName(productType);
  } else if (v.dwMajorVersion == 5 && v.dwMinorVersion == 2) {
    // The first match wins, so the R2 metric takes precedence over the suite bits.
    if (serverR2)
      s += "Windows Server 2003 R2, ";
    else if (suite & VER_SUITE_STORAGE_SERVER)
      s += "Windows Storage Server 2003";
    else if (suite & VER_SUITE_WH_SERVER)
      s += "Windows Home Server";
    else if (workstation && arch == PROCESSOR_ARCHITECTURE_AMD64)
      s += "Windows XP Professional x64 Edition";
    else
      s += "Windows Server 2003, ";
    if (!workstation) {
      if (arch == PROCESSOR_ARCHITECTURE_IA64) {
        if (suite & VER_SUITE_DATACENTER)
          s += "Datacenter Edition for Itanium-based Systems";
        else if (suite & VER_SUITE_ENTERPRISE)
          s += "Enterprise Edition for Itanium-based Systems";
      } else if (arch == PROCESSOR_ARCHITECTURE_AMD64) {
        // Several suite bits may be set at once, so the order of the tests matters: with both
        // datacenter and enterprise set, the datacenter name is chosen.
        s += (suite & VER_SUITE_DATACENTER)   ? "Datacenter x64 Edition"
             : (suite & VER_SUITE_ENTERPRISE) ? "Enterprise x64 Edition"
                                              : "Standard x64 Edition";
      } else {
        s += (suite & VER_SUITE_COMPUTE_SERVER) ? "Compute Cluster Edition"
             : (suite & VER_SUITE_DATACENTER)   ? "Datacenter Edition"
             : (suite & VER_SUITE_ENTERPRISE)   ? "Enterprise Edition"
             : (suite & VER_SUITE_BLADE)        ? "Web Edition"
                                                : "Standard Edition";
      }
    }
  } else if (v.dwMajorVersion == 5 && v.dwMinorVersion == 1) {
    s += "Windows XP ";
    s += (suite & VER_SUITE_PERSONAL) ? "Home Edition" : "Professional";
  } else if (v.dwMajorVersion == 5 && v.dwMinorVersion == 0) {
    s += "Windows 2000 ";
    s += workstation                      ? "Professional"
         : (suite & VER_SUITE_DATACENTER) ? "Datacenter Server"
         : (suite & VER_SUITE_ENTERPRISE) ? "Advanced Server"
                                          : "Server";
  }
  // One byte longer than the source, so the text is terminated even if the service pack field is
  // filled to its last character.
  char csd[sizeof v.szCSDVersion + 1];
  std::memcpy(csd, v.szCSDVersion, sizeof v.szCSDVersion);
  csd[sizeof v.szCSDVersion] = 0;
  if (csd[0]) s += std::string(" ") + csd;
  char build[32];
  std::snprintf(build, sizeof build, " (build %d)", (int)v.dwBuildNumber);
  s += build;
  if (v.dwMajorVersion >= 6) {
    if (arch == PROCESSOR_ARCHITECTURE_AMD64)
      s += ", 64-bit";
    else if (arch == PROCESSOR_ARCHITECTURE_INTEL)
      s += ", 32-bit";
  }
  return s;
}

// Returns 1 with the line in the buffer, or 0 with the buffer left untouched, so a caller must
// either test the result or fill the buffer beforehand.
int hostDescribeOs(LPSTR out, int size) {
  OSVERSIONINFOEXA v;
  std::memset(&v, 0, sizeof v);
  // The size tells GetVersionExA that the extended structure is passed, which adds the suite mask
  // and product type that hostOsLine needs.
  v.dwOSVersionInfoSize = sizeof v;
  if (!GetVersionExA((LPOSVERSIONINFOA)&v)) return 0;
  SYSTEM_INFO si;
  std::memset(&si, 0, sizeof si);
  // The native call reports the real processor architecture even when this is a 32-bit process on
  // 64-bit Windows.
  GetNativeSystemInfo(&si);
  DWORD product = PRODUCT_UNDEFINED;
  // GetProductInfo is asked only from version 6 on. For older systems, or if it fails, the type
  // stays undefined and adds no edition text.
  if (v.dwMajorVersion >= 6 && !GetProductInfo(v.dwMajorVersion, v.dwMinorVersion, 0, 0, &product))
    product = PRODUCT_UNDEFINED;
  std::string line = hostOsLine(v, product, si.wProcessorArchitecture, GetSystemMetrics(SM_SERVERR2));
  if (line.empty()) return 0;
  copyTruncated(line, out, size < IDE_HOST_LINE ? size : IDE_HOST_LINE);
  return 1;
}

// Writes the system, processor and memory lines, each ended by "\r\n", to a buffer of
// IDE_HOST_TEXT bytes. An unrecognised system merely drops its line.
void hostDescribeHost(LPSTR out) {
  std::string s;
  char line[IDE_HOST_LINE];
  if (hostDescribeOs(line, sizeof line)) s += std::string(line) + "\r\n";
  hostDescribeCpu(line);
  s += std::string(line) + "\r\n";
  MEMORYSTATUSEX m;
  std::memset(&m, 0, sizeof m);
  // GlobalMemoryStatusEx fails unless the length is set first. The structure is zeroed, so a
  // failure would show 0 KB rather than random numbers.
  m.dwLength = sizeof m;
  GlobalMemoryStatusEx(&m);
  char memory[128];
  std::snprintf(memory, sizeof memory, "Physical memory installed: %ld KB\r\nPhysical memory available: %ld KB\r\n",
                (long)(m.ullTotalPhys / 1024), (long)(m.ullAvailPhys / 1024));
  s += memory;
  copyTruncated(s, out, IDE_HOST_TEXT);
}

// ---- the dialogs and the form ---------------------------------------------------------------------

std::string ideHtmlEscape(LPCSTR text) {
  std::string out;
  if (!text || !*text) return out;
  // The ANSI text as characters, so that the form (UTF-8) names each one that is not ASCII.
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::basic_string<WCHAR> wide(n > 0 ? n : 0, WCHAR());
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], n);
  // n counts the terminating NUL, so the loop stops one short of it. If the conversion failed, n
  // is 0 and the result is empty.
  for (int i = 0; i + 1 < n; i++) {
    unsigned c = (unsigned)wide[i];
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default:
        if (c < 0x80) {
          out += (char)c;
        } else {
          // The output stays pure ASCII: on a Western system the registered sign, byte 0xAE,
          // becomes "&#174;".
          char ref[16];
          std::snprintf(ref, sizeof ref, "&#%u;", c);
          out += ref;
        }
    }
  }
  return out;
}

void ideShowAbout(void) { DialogBoxParamA(gIdeInstance, MAKEINTRESOURCEA(102), gIdeMainWindow, aboutProc, 0); }

void ideShowBugReport(void) { DialogBoxParamA(gIdeInstance, MAKEINTRESOURCEA(214), gIdeMainWindow, bugProc, 0); }

// Writes the report page with the host details filled in and returns 1, or tells the user and
// returns 0. The field names used here are the ones the SendMail script in kFormHead reads, so
// both must be changed together.
int ideWriteBugForm(LPCSTR path) {
  // The system text starts empty because hostDescribeOs writes nothing when it fails, and the
  // field is then simply blank.
  char os[IDE_HOST_LINE] = "", cpu[IDE_HOST_LINE];
  hostDescribeOs(os, sizeof os);
  hostDescribeCpu(cpu);
  LPCSTR gmp = BasGetGMPVersionA();
  std::string form = kFormHead;
  form += "\t<TR><TD><INPUT NAME=\"versionIDE\" SIZE=80 VALUE=\"Compiler ver. " + ideHtmlEscape(IDE_BUILD_VERSION) +
          "\"></TD></TR>\n";
  form += "\t<TR><TD><INPUT NAME=\"versionGMP\" SIZE=80 VALUE=\"GMP ver. " + ideHtmlEscape(gmp) + "\"></TD></TR>\n";
  form += "\t<TR><TD><INPUT NAME=\"os\" SIZE=80 VALUE=\"" + ideHtmlEscape(os) + "\"></TD></TR>\n";
  form += "\t<TR><TD><INPUT NAME=\"cpu\" SIZE=80 VALUE=\"" + ideHtmlEscape(cpu) + "\"></TD></TR>\n";
  form += kFormTail;
  if (!ideWriteTextFile(path, form.c_str(), CREATE_ALWAYS)) {
    ManAuxMsgBox(gIdeMainWindow, MB_OK | MB_ICONERROR, "Failed to create file \"%s\"", path);
    return 0;
  }
  return 1;
}

void ideOpenBugForm(void) {
  char path[MAX_PATH + 32];
  ideGetTempDir(path);
  size_t n = std::strlen(path);
  // Adds a separator only where one is missing. The length is tested first so that an empty
  // directory does not read before the start of the buffer.
  if (n && path[n - 1] != '\\' && path[n - 1] != '/') std::strcat(path, "\\");
  std::strcat(path, IDE_BUG_FORM_NAME);
  ideWriteBugForm(path);
  ShellExecuteA(gIdeMainWindow, "open", path, NULL, NULL, SW_SHOWNORMAL);
}
