// The installer script (see install.h).
#include "install.h"
#include "services.h"

#include <durel.h>

#include <cstdio>
#include <cstring>

namespace {

// Builds the NSIS script of a setup program as one string and reads the setup program's name back
// from such a script. installScriptText checks nothing itself, so the names have to pass
// installCheckScript first; installRefusalText words a refusal for the user. Names on their way
// into a quoted text go through installEscapeText when the running setup program uses them, and
// through installEscapePath when the script compiler does. The uninstall section is made from the
// same file list and flags as the install section, so both have to change together.
// installReadOutFile undoes only the path escape.
const char* const kRule = ";--------------------------------";
// ${APPNAME} is left for the script compiler to expand, so the APPNAME define has to stand in the
// script before the first line that uses this key.
const char* const kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${APPNAME}";

// The languages of a multilanguage setup program after English, in the order they are offered.
const char* const kLanguages[] = {
    "Afrikaans",    "Albanian",     "Arabic",        "Belarusian",   "Bosnian",
    "Breton",       "Bulgarian",    "Catalan",       "Croatian",     "Czech",
    "Danish",       "Dutch",        "Estonian",      "Farsi",        "Finnish",
    "French",       "Galician",     "German",        "Greek",        "Hebrew",
    "Hungarian",    "Icelandic",    "Indonesian",    "Irish",        "Italian",
    "Japanese",     "Korean",       "Kurdish",       "Lithuanian",   "Latvian",
    "Luxembourgish", "Malay",       "Mongolian",     "Macedonian",   "Norwegian",
    "NorwegianNynorsk", "Polish",   "Portuguese",    "PortugueseBR", "Romanian",
    "Russian",      "Serbian",      "SerbianLatin",  "SimpChinese",  "Slovak",
    "Slovenian",    "Spanish",      "SpanishInternational", "Swedish", "TradChinese",
    "Thai",         "Turkish",      "Ukrainian",     "Uzbek",
};

bool isSeparator(char c) { return c == '\\' || c == '/'; }

std::string fileNameOf(const std::string& path) {
  // The colon counts as a cut too, so "C:app.exe" gives "app.exe". A path that ends in a separator
  // gives an empty name.
  size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string stemOf(const std::string& path) {
  std::string name = fileNameOf(path);
  size_t dot = name.rfind('.');
  // Only the last extension goes: "app.v2.exe" gives "app.v2". A name whose only dot comes first,
  // such as ".config", is kept whole.
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The folder followed by "\\" and the name (one separator between them).
// A file of the folder, joined with the separator the folder is written with (the host's for a
// bare name).
std::string joined(const std::string& folder, const char* name) {
  // Repeated separators at the end shrink to one before the name is added. The size test keeps the
  // look at the last but one character inside the string.
  std::string f = folder;
  while (f.size() > 1 && isSeparator(f.back()) && isSeparator(f[f.size() - 2])) f.pop_back();
  return ideWithSeparator(f) + name;
}

// What in the text cannot go into a quoted text of a script; "" when nothing.
std::string unwritable(const std::string& text, bool dollar) {
  // Read as unsigned, because bytes of 0x80 and above would be negative in a signed char and be
  // taken for control characters by the test against 0x20.
  for (unsigned char c : text) {
    if (c == '"') return "a double quote";
    if (c == '\r' || c == '\n') return "a line break";
    if (c < 0x20 || c == 0x7F) return "a control character";
    if (dollar && c == '$') return "a dollar sign";
  }
  return std::string();
}

// Collects the script in order. Each call ends its line with "\n", so line("") makes an empty
// line.
struct Writer {
  std::string text;
  void line(const std::string& s) { text += s + "\n"; }
  void lines(std::initializer_list<const char*> all) {
    for (const char* s : all) line(s);
  }
};

// The deletions of the chosen shortcuts.
void shortcutDeletions(Writer& w, DWORD flags) {
  if (flags & INSTALL_DESKTOP_SHORTCUT) w.line("    Delete \"$DESKTOP\\${APPNAME}.lnk\"");
  // RMDir without /r removes only an empty folder, so both shortcuts have to be deleted before it.
  if (flags & INSTALL_STARTMENU_SHORTCUT)
    w.lines({"    Delete \"$SMPROGRAMS\\${APPNAME}\\${APPNAME}.lnk\"",
             "    Delete \"$SMPROGRAMS\\${APPNAME}\\Uninstall.lnk\"", "    RMDir \"$SMPROGRAMS\\${APPNAME}\""});
}

}  // namespace

std::string installEscapeText(const std::string& text) {
  std::string out;
  // The look back is at the source text, not at the output, where the "$" is already doubled.
  // "a${b" becomes "a$$${U+7B}b": "$$" for the dollar, then the constant for the brace that
  // follows it.
  for (size_t i = 0; i < text.size(); i++) {
    char c = text[i];
    if (c == '$')
      out += "$$";
    else if (c == '{' && i > 0 && text[i - 1] == '$')
      out += "${U+7B}";
    else if (c == '%' && i > 0 && text[i - 1] == '$')
      out += "${U+25}";
    else if (c == '\'')
      out += "$\\'";
    else if (c == '`')
      out += "$\\`";
    else
      out += c;
  }
  return out;
}

std::string installEscapePath(const std::string& path) {
  std::string out;
  // With no bare "$" left, a following "{" or "%" needs no care of its own: "a$b.txt" becomes
  // "a${U+24}b.txt".
  for (char c : path) {
    if (c == '$')
      out += "${U+24}";
    else
      out += c;
  }
  return out;
}

// Stops at the first text that cannot be written and reports only that one. Both what and why may
// be null.
int installCheckScript(const InstallScript& s, std::string* what, std::string* why) {
  // The list holds pointers into the settings, not copies. The bool asks for a "$" to be refused
  // as well, which is done for the IDE folder alone.
  std::vector<std::pair<const std::string*, bool>> texts = {
      {&s.appName, false}, {&s.installDir, false}, {&s.exePath, false}, {&s.ideFolder, true}};
  for (const std::string& f : s.files) texts.push_back({&f, false});
  // The application name and the program's name also go into defines, which the compiler expands
  // again wherever they are used: "${" and "$%" cannot be written there.
  const std::string exe = fileNameOf(s.exePath);
  // Only the file name of the program is tested here, since its folder never gets into a define.
  for (const std::string* t : {&s.appName, &exe}) {
    if (t->find("${") == std::string::npos && t->find("$%") == std::string::npos) continue;
    if (what) *what = *t;
    if (why) *why = "\"${\" or \"$%\"";
    return 0;
  }
  for (const auto& t : texts) {
    std::string reason = unwritable(*t.first, t.second);
    if (reason.empty()) continue;
    if (what) *what = *t.first;
    if (why) *why = reason;
    return 0;
  }
  return 1;
}

std::string installRefusalText(const std::string& what, const std::string& why) {
  return "Cannot write the installer script: the text\n\n" + what + "\n\nholds " + why +
         ", which an NSIS script cannot take.\n\nRemedy: Change the name in Project -> Settings -> Installer, or "
         "rename the file or folder.";
}

std::string installScriptText(const InstallScript& s) {
  const bool multi = (s.flags & INSTALL_MULTILANGUAGE) != 0;
  const bool desktop = (s.flags & INSTALL_DESKTOP_SHORTCUT) != 0;
  const bool startMenu = (s.flags & INSTALL_STARTMENU_SHORTCUT) != 0;
  const std::string app = installEscapeText(s.appName);
  const std::string dir = installEscapeText(s.installDir);
  // The program's name is needed in both forms. For "My$App.exe" the run-time form is
  // "My$$App.exe", while OutFile, read by the compiler, gets "My${U+24}AppSetup.exe".
  const std::string exe = installEscapeText(fileNameOf(s.exePath));
  const std::string base = installEscapePath(stemOf(s.exePath));
  const std::string uninstall = kUninstallKey;
  Writer w;

  w.line("");
  w.line("BrandingText \"" + installEscapeText(s.brandingText) + "\"");
  w.line("!define WEBSITE \"" + installEscapeText(s.website) + "\"");

  w.lines({kRule, ";Include Modern UI", "!include \"MUI2.nsh\""});
  w.line("!define MUI_PAGE_HEADER_SUBTEXT \"This program uses GMP library libgmp-10.dll, distributed under LPGL "
         "license. Please review the license before installing " + app + ".\"");

  w.lines({kRule, ";General"});
  w.line("Name \"" + app + "\"");
  // Has to come before the lines below that use ${APPNAME}, the registry keys and shortcuts among
  // them.
  w.line("!define APPNAME \"" + app + "\"");
  w.line("OutFile \"" + base + "Setup.exe\"");
  w.line("");

  w.line("  ;Default installation folder");
  w.line("  InstallDir \"$PROGRAMFILES\\" + dir + "\"");
  // This is the HKCU value the install section writes, so a later setup run proposes the folder
  // used last time.
  w.lines({"  ;Get installation folder from registry if available", "  InstallDirRegKey HKCU \"Software\\${APPNAME}\" \"\"",
           "  ;Request application privileges for Windows Vista/Win7...", "  RequestExecutionLevel admin"});

  w.lines({kRule, ";Interface Settings", "  !define MUI_ABORTWARNING"});

  // The interface macros read these settings when they are inserted, so the defines go before the
  // language macros and before .onInit.
  if (multi)
    w.lines({kRule, ";Language Selection Dialog Settings", "  ;Remember the installer language",
             "  !define MUI_LANGDLL_REGISTRY_ROOT \"HKCU\" ", "  !define MUI_LANGDLL_REGISTRY_KEY \"Software\\${APPNAME}\" ",
             "  !define MUI_LANGDLL_REGISTRY_VALUENAME \"Installer Language\""});

  w.line(kRule);
  w.line("  !insertmacro MUI_PAGE_LICENSE \"" + installEscapePath(joined(s.ideFolder, "lgpl-3.0.txt")) + "\"");
  w.lines({"  !insertmacro MUI_PAGE_DIRECTORY", "  !insertmacro MUI_PAGE_INSTFILES", "  !insertmacro MUI_UNPAGE_WELCOME",
           "  !insertmacro MUI_UNPAGE_CONFIRM", "  !insertmacro MUI_UNPAGE_INSTFILES", ""});
  // MUI_PAGE_FINISH reads this define, so it has to stand before that page is inserted. The page
  // macros also fix the order in which the pages appear.
  w.line("  !define MUI_FINISHPAGE_RUN \"$INSTDIR\\" + exe + "\"");
  w.lines({"  !define MUI_FINISHPAGE_NOAUTOCLOSE", "  !insertmacro MUI_PAGE_FINISH", "  !verbose push", "  !verbose 1"});

  w.lines({kRule, ";Languages", "  !insertmacro MUI_LANGUAGE \"English\" ;first language is the default language"});
  if (multi)
    for (const char* language : kLanguages) w.line(std::string("  !insertmacro MUI_LANGUAGE \"") + language + "\"");

  w.lines({"  !verbose pop", "  !insertmacro MUI_RESERVEFILE_LANGDLL", ""});

  w.lines({kRule, ";Installer Sections", "Section \"CopyFilesSection\"", "    SetOutPath \"$INSTDIR\""});
  // SetOutPath has set the target, so each file lands directly in $INSTDIR under its bare name,
  // whatever folder it came from. The uninstall section relies on that.
  for (const std::string& f : s.files) w.line("    File \"" + installEscapePath(f) + "\"");

  w.lines({"    ;Store installation folder", "    WriteRegStr HKCU \"Software\\${APPNAME}\" \"\" $INSTDIR",
           "    ;Create uninstaller", "    WriteUninstaller \"$INSTDIR\\Uninstall.exe\"",
           "    WriteRegStr HKLM \"Software\\${APPNAME}\" \"\" \"$INSTDIR\""});
  const std::string about = "    WriteRegStr HKLM \"" + uninstall + "\" \"URLInfoAbout\" \"${WEBSITE}\"";
  w.line("    WriteRegStr HKLM \"" + uninstall + "\" \"DisplayName\" \"${APPNAME}\"");
  w.line("    WriteRegStr HKLM \"" + uninstall + "\" \"UninstallString\" \"$INSTDIR\\uninstall.exe\"");
  w.line("    WriteRegStr HKLM \"" + uninstall + "\" \"InstallLocation\" \"$INSTDIR\"");
  w.line("    WriteRegStr HKLM \"" + uninstall + "\" \"DisplayIcon\" \"$INSTDIR\\${APPNAME}.exe\"");
  w.line(about);
  w.line("    WriteRegDWORD HKLM \"" + uninstall + "\" \"NoModify\" \"0x00000001\"");
  w.line("    WriteRegDWORD HKLM \"" + uninstall + "\" \"NoRepair\" \"0x00000001\"");
  char size[16];
  // Sixteen bytes are enough: "0x", at most eight digits and the terminator take eleven. A size of
  // 300 KB is written "0x12c".
  std::snprintf(size, sizeof size, "0x%x", (unsigned)s.estimatedSizeKB);
  w.line("    WriteRegDWORD HKLM \"" + uninstall + "\" \"EstimatedSize\" \"" + size + "\"");
  w.line(about);

  if (desktop) w.line("    CreateShortCut  \"$DESKTOP\\${APPNAME}.lnk\" \"$INSTDIR\\" + exe + "\"");
  if (startMenu) {
    w.line("    CreateDirectory \"$SMPROGRAMS\\${APPNAME}\"");
    w.line("    CreateShortCut  \"$SMPROGRAMS\\${APPNAME}\\${APPNAME}.lnk\" \"$INSTDIR\\" + exe + "\"");
    w.line("    CreateShortCut  \"$SMPROGRAMS\\${APPNAME}\\Uninstall.lnk\" \"$INSTDIR\\uninstall.exe\"");
  }

  w.lines({"SectionEnd", "", kRule, ";Installer Functions", "Function .onInit"});
  // The mutex is named after the program, and "?e" pushes the last error for the Pop that follows.
  // On 0 the "+3" jumps over the message box and the Abort, so exactly two instructions must stay
  // between the compare and the end of that block.
  w.line("    System::Call 'kernel32::CreateMutexA(i 0, i 0, t \"" + exe + "\") i .r1 ?e'");
  w.lines({"    Pop $R0", "    StrCmp $R0 0 +3", "    MessageBox MB_OK|MB_ICONEXCLAMATION \"The installer is already running.\"",
           "    Abort"});
  if (multi) w.line("    !insertmacro MUI_LANGDLL_DISPLAY");
  w.lines({"FunctionEnd", ""});

  w.lines({kRule, ";Uninstaller Section", "Section \"Uninstall\""});
  // Delete runs on the user's machine, so the name takes the text escape here, although the File
  // line for the same file took the path escape.
  for (const std::string& f : s.files) w.line("    Delete \"$INSTDIR\\" + installEscapeText(fileNameOf(f)) + "\"");
  // The uninstaller goes last of the files, and RMDir then removes the folder only if nothing else
  // is left in it.
  w.lines({"    Delete \"$INSTDIR\\Uninstall.exe\"", "    RMDir \"$INSTDIR\"",
           "    DeleteRegKey /ifempty HKCU \"Software\\${APPNAME}\""});
  w.line("    DeleteRegKey HKLM \"" + uninstall + "\"");
  if (desktop || startMenu) {
    // The shell context decides which desktop and start menu the variables name, so the deletions
    // are written twice, for the current user and for all users.
    w.line("    SetShellVarContext current");
    shortcutDeletions(w, s.flags);
    w.line("    SetShellVarContext all");
    shortcutDeletions(w, s.flags);
  }

  w.lines({"SectionEnd", "", kRule, ";Uninstaller Functions", "Function un.onInit"});
  if (multi) w.line("    !insertmacro MUI_UNGETLANGUAGE");
  w.lines({"FunctionEnd", ""});
  return w.text;
}

int installReadOutFile(LPSTR outName, int size, LPCSTR scriptPath) {
  if (!outName || size <= 0) return 0;
  outName[0] = 0;
  DWORD bytes = 0;
  LPSTR block = nullptr;
  if (!scriptPath || BasReadFileIn(scriptPath, &bytes, &block) != 0 || !block) return 0;
  // The length comes from the read, not from a terminator. The copy lets the block be freed before
  // the search starts.
  std::string text(block, bytes);
  BasFree(block);
  // The pieces a line reader of 255 characters gives: a line, or each 255 characters of a longer
  // one; the first piece that holds "OutFile" decides.
  const size_t kPiece = 255;
  // Every round moves at least one character on. A line of 600 characters with its line break is
  // read as pieces of 255, 255 and 90.
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    if (end - at > kPiece) end = at + kPiece;
    std::string piece = text.substr(at, end - at);
    at = end;
    size_t key = piece.find("OutFile");
    if (key == std::string::npos) continue;
    // For OutFile "AppSetup.exe" the key is at 0, p goes from 7 to 8, where the quote stands, and
    // the closing quote is at 21, which leaves the 12 characters between them.
    size_t p = key + 7;
    if (p < piece.size()) p++;
    while (p < piece.size() && (piece[p] == ' ' || piece[p] == '\t')) p++;
    if (p >= piece.size() || piece[p] != '"') return 0;
    size_t close = piece.find('"', p + 1);
    if (close == std::string::npos) return 0;
    std::string name = piece.substr(p + 1, close - p - 1);
    // The search goes on after the "$" just put in, so a replacement is never read again.
    // "A${U+24}B" becomes "A$B".
    for (size_t d = name.find("${U+24}"); d != std::string::npos; d = name.find("${U+24}", d + 1))
      name.replace(d, 7, "$");
    // One byte is kept for the terminator: a buffer of 13 takes a name of 12 characters. On
    // refusal outName stays empty.
    if (name.empty() || name.size() >= (size_t)size) return 0;
    std::memcpy(outName, name.c_str(), name.size() + 1);
    return 1;
  }
  return 0;
}
