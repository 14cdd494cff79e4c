// The settings file "Zq.ini": its readers and writers, the table of integer settings, the
// corrections applied after reading, and the whole file written back on close.
//
// The file is text: "[section]" lines, then "key=value" lines; lines end in CR LF on disk (LF
// alone is read as well).  It is read once into gIdeSettingsText; each area reads its own keys
// from that text.  It is always rewritten whole, into a new file beside it that then replaces
// the old one, so a failed write leaves the old file as it was.
#include "ide.h"
#include "services.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Keeps the IDE's settings in a static table of integers plus a few globals, and carries them
// between memory and a text file. settingsRead cleans the file's bytes with iniParse and fills the
// table, the build name, the editor font and the kept copies of the owned sections from the
// cleaned text. settingsApplyDefaults must follow it, since it copies table values out to globals
// and moves window rectangles onto a monitor. On the way back settingsSave collects the live
// window state into the table, settingsText turns table, globals and owned sections into text, and
// writeWhole puts it on disk. The ini readers, writers and parser take their text or output as
// parameters and can serve other files of the same form.
std::string gIdeSettingsText;
char gIdeBuildName[IDE_BUILD_NAME_SIZE] = "Release";
ProjectFileSettings gIdeDefaultFileSettings;
char gIdeDefaultBuildName[IDE_BUILD_NAME_SIZE] = "Release";
LOGFONTA gIdeEditorFont;
// Nonzero once settingsRead has taken a whole font record into gIdeEditorFont. While it is zero
// that record must not be used, and settingsText asks the editor for its font instead.
int gIdeEditorFontValid;

namespace {

// ---- the integer settings, in the order they are read and written -----------------------------
struct IniInt {
  const char* section;
  const char* key;
  int def;
  // Starts equal to def, so the table gives usable numbers even before settingsRead has run. def
  // stays as it is, because settingsRectIsDefault compares against it.
  int value;
};

// One rectangle becomes four rows, and each number is used twice, as def and as value.
// RECT_ROWS("MSG", -4, 371, 747, 494) starts with {"MSG", "w2l", -4, -4}.
#define RECT_ROWS(s, l, t, r, b) {s, "w2l", l, l}, {s, "w2t", t, t}, {s, "w2r", r, r}, {s, "w2b", b, b}

// Rows of one section must stay next to each other, because settingsText starts a new header
// whenever the section name changes. "Default" must stay first and "Customize" last: settingsText
// writes the build name ahead of the first row and the font after the last one, relying on those
// sections being open.
IniInt gInts[] = {
    {"Default", "bldflags", 266, 266}, {"Default", "veskflags", 0, 0},
    {"Default", "syntflags", 0, 0}, {"Default", "codeflags", 0, 0},
    RECT_ROWS("Zq", 55, 60, 806, 596), {"Zq", "show", 3, 3},
    RECT_ROWS("MSG", -4, 371, 747, 494),
    RECT_ROWS("Tree", 0, 28, 256, 371),
    {"Debugger", "flags", 0, 0},
    {"RTL", "flags", 0, 0}, {"RTL", "wl", 100, 100}, {"RTL", "wt", 100, 100},
    {"RTL", "wr", 560, 560}, {"RTL", "wb", 400, 400}, {"RTL", "show", 1, 1},
    {"RTL", "TTYcolumns", 132, 132}, {"RTL", "TTYlines", 512, 512}, {"RTL", "TTYflags", 0, 0},
    {"RTL", "bg", 0, 0}, {"RTL", "fg", 16777215, 16777215}, {"RTL", "tab", 8, 8},
    {"IDE", "flags", 1638400, 1638400},
    {"IDE", "LCP0", 0, 0}, {"IDE", "LCP1", 1, 1}, {"IDE", "LCP2", 2, 2}, {"IDE", "LCP3", 3, 3},
    {"IDE", "LCW0", 120, 120}, {"IDE", "LCW1", 100, 100}, {"IDE", "LCW2", 80, 80},
    {"IDE", "LCW3", 160, 160}, {"IDE", "top", 0, 0},
    RECT_ROWS("FindReplace", 0, 0, 0, 0),
    RECT_ROWS("Dlls", 0, 0, 0, 0),
    {"Dlls", "LCP0", 0, 0}, {"Dlls", "LCP1", 1, 1}, {"Dlls", "LCP2", 2, 2},
    {"Dlls", "LCW0", 120, 120}, {"Dlls", "LCW1", 320, 320}, {"Dlls", "LCW2", 90, 90},
    RECT_ROWS("More", 0, 0, 0, 0),
    RECT_ROWS("Regs", 26, 24, 215, 308),
    RECT_ROWS("Breakpoints", 26, 111, 609, 425),
    RECT_ROWS("Stack", 26, 55, 609, 365),
    {"Stack", "col0", 40, 40}, {"Stack", "col1", 80, 80}, {"Stack", "col2", 180, 180},
    {"Stack", "col3", 280, 280}, {"Stack", "alpha", 255, 255},  // the Call Stack window's translucency
    RECT_ROWS("Memory", 26, 83, 609, 385),
    {"Memory", "bcol0", 86, 86}, {"Memory", "bcol1", 30, 30}, {"Memory", "bcol2", 30, 30},
    {"Memory", "bcol3", 30, 30}, {"Memory", "bcol4", 30, 30}, {"Memory", "bcol5", 30, 30},
    {"Memory", "bcol6", 30, 30}, {"Memory", "bcol7", 30, 30}, {"Memory", "bcol8", 30, 30},
    {"Memory", "bcol9", 80, 80},
    {"Memory", "hcol0", 88, 88}, {"Memory", "hcol1", 45, 45}, {"Memory", "hcol2", 45, 45},
    {"Memory", "hcol3", 45, 45}, {"Memory", "hcol4", 45, 45}, {"Memory", "hcol5", 45, 45},
    {"Memory", "hcol6", 45, 45}, {"Memory", "hcol7", 45, 45}, {"Memory", "hcol8", 45, 45},
    {"Memory", "hcol9", 145, 145},
    {"Memory", "wcol0", 88, 88}, {"Memory", "wcol1", 80, 80}, {"Memory", "wcol2", 80, 80},
    {"Memory", "wcol3", 80, 80}, {"Memory", "wcol4", 80, 80}, {"Memory", "wcol5", 145, 145},
    {"Customize", "colorbookmark", 16776960, 16776960},
    {"Customize", "colormarkline", 16711935, 16711935},
    {"Customize", "colorcomment", 32512, 32512},
    {"Customize", "colorkeyword", 16711680, 16711680},
    {"Customize", "colortext", 0, 0},
    {"Customize", "colordisass", 127, 127},
    {"Customize", "colorstring", 255, 255},
    {"Customize", "colornumbers", 16512, 16512},
    {"Customize", "colorcnstants", 128, 128},
    {"Customize", "colorhottrack", 15851424, 15851424},
    {"Customize", "colortreeview", 15851424, 15851424},
    {"Customize", "colorlistview", 16644575, 16644575},
    {"Customize", "tabsize", 4, 4},
};
#undef RECT_ROWS
// A row added or removed has to be matched here, which catches a line lost by accident when the
// table is edited.
static_assert(sizeof gInts / sizeof gInts[0] == 118, "the integer settings table has 118 rows");

// The sections that later areas read and write themselves, in the order of the file.  Until an
// area registers its writer, its sections are written back as they were read.
struct OwnedSection {
  const char* name;
  // Null until settingsRegisterWriter sets it. Once set, it replaces the kept text, so the writer
  // has to put out its own header line too.
  IniSectionWriter writer;
  std::string kept;  // the section as read: its header line and its lines, CR LF ended
  // Tells a section that was present but empty, which is written back as a bare header, from one
  // that was absent and is not written.
  bool found;
};
OwnedSection gOwned[] = {
    {"Recent Projects", nullptr, {}, false}, {"Recent Files", nullptr, {}, false},
    {"EDITOR", nullptr, {}, false},          {"Search", nullptr, {}, false},
    {"Keys", nullptr, {}, false},            {"Menu", nullptr, {}, false},
    {"File", nullptr, {}, false},            {"Edit", nullptr, {}, false},
    {"Build", nullptr, {}, false},           {"View", nullptr, {}, false},
    {"Debug", nullptr, {}, false},
};

const int kMaxValue = 4095;  // characters of a string value that are used
const int kFontBytes = (int)sizeof(LOGFONTA);
static_assert(sizeof(LOGFONTA) == 60, "the editor font is a 60-byte record");

// The next line of text from p: [start, end) without its line end; the result is the start of
// the following line (or the end of the text).
LPCSTR nextLine(LPCSTR p, LPCSTR* end) {
  // CR LF, a lone LF and a lone CR each count as one line end. At the end of the text the result
  // points at the terminating zero, which is what stops the callers' loops.
  LPCSTR e = p;
  while (*e && *e != '\n' && *e != '\r') e++;
  *end = e;
  if (*e == '\r') e++;
  if (*e == '\n') e++;
  return e;
}

// The first line after the section's header line, or null when the text has no such section.
LPCSTR findSection(LPCSTR section, LPCSTR text) {
  if (!text || !section) return nullptr;
  size_t n = std::strlen(section);
  for (LPCSTR p = text; *p;) {
    LPCSTR end;
    LPCSTR next = nextLine(p, &end);
    // The length test comes first so that p[n + 1] lies inside the line. For "Default" n is 7, so
    // the line needs at least 9 characters and the ']' must be at index 8; "[Default2]" fails
    // there. Text after the ']' is ignored.
    if (*p == '[' && (size_t)(end - p) >= n + 2 && std::strncmp(p + 1, section, n) == 0 && p[n + 1] == ']')
      return next;
    p = next;
  }
  return nullptr;
}

// The value of the key inside the section (the text after "key="), or null.  The key is
// matched with its case at the start of a line and must be followed by '=' at once.
LPCSTR findValue(LPCSTR section, LPCSTR key, LPCSTR text) {
  LPCSTR p = findSection(section, text);
  if (!p || !key) return nullptr;
  size_t n = std::strlen(key);
  // A line that starts with '[' ends the search, so a key of the same name in a later section is
  // not found. Where a key stands twice, the first one wins.
  while (*p && *p != '[') {
    LPCSTR end;
    LPCSTR next = nextLine(p, &end);
    // Requiring '=' right after the key keeps a shorter key from matching a longer one: "LCW1"
    // does not match the line "LCW10=5", as the character at index 4 is '0'.
    if ((size_t)(end - p) > n && std::strncmp(p, key, n) == 0 && p[n] == '=') return p + n + 1;
    p = next;
  }
  return nullptr;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

IniInt* findInt(LPCSTR section, LPCSTR key) {
  for (IniInt& i : gInts)
    if (std::strcmp(i.section, section) == 0 && std::strcmp(i.key, key) == 0) return &i;
  return nullptr;
}

// Gives a reference into the table, so it serves for both reading and assigning. Names not in the
// table share one scratch int: access stays valid, but what is stored there never reaches the
// file, so section and key must be spelt exactly as in gInts.
int& intOf(LPCSTR section, LPCSTR key) {
  static int none;
  IniInt* i = findInt(section, key);
  return i ? i->value : none;
}

void putLine(std::string& out, const std::string& line) {
  out += line;
  out += "\r\n";
}

// The whole text of each owned section as it was read, line ends made CR LF.
void keepOwnedSections(LPCSTR text) {
  for (OwnedSection& s : gOwned) {
    // Both fields are reset first, so a second reading does not write back a section that the new
    // text no longer has.
    s.kept.clear();
    s.found = false;
    LPCSTR p = findSection(s.name, text);
    if (!p) continue;
    s.found = true;
    s.kept = std::string("[") + s.name + "]\r\n";
    while (*p && *p != '[') {
      LPCSTR end;
      LPCSTR next = nextLine(p, &end);
      putLine(s.kept, std::string(p, end));
      p = next;
    }
  }
}

RECT rectOf(LPCSTR section, LPCSTR l, LPCSTR t, LPCSTR r, LPCSTR b) {
  RECT rc = {intOf(section, l), intOf(section, t), intOf(section, r), intOf(section, b)};
  return rc;
}

void setRect(LPCSTR section, LPCSTR l, LPCSTR t, LPCSTR r, LPCSTR b, const RECT& rc) {
  intOf(section, l) = rc.left;
  intOf(section, t) = rc.top;
  intOf(section, r) = rc.right;
  intOf(section, b) = rc.bottom;
}

// Writes the new file beside the old one and moves it over it; the system error, 0 on success.
DWORD writeWhole(LPCSTR path, const std::string& text, std::string* failed) {
  // The new file is made in the same folder as the old one, so the final move is a rename within
  // one volume and not a copy.
  std::string temp = std::string(path) + ".new";
  HANDLE f = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (f == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (failed) *failed = "Failed to open file \"" + temp + "\"\n(" + ideErrorText(error) + ")";
    return error;
  }
  DWORD error = 0, written = 0;
  if (!WriteFile(f, text.data(), (DWORD)text.size(), &written, NULL))
    error = GetLastError();
  else if (written != text.size())
    error = ERROR_DISK_FULL;
  else if (!FlushFileBuffers(f))
    error = GetLastError();
  // The file was opened without sharing, so it has to be closed before MoveFileExA can rename it.
  // An earlier error is kept in preference to one from closing.
  if (!CloseHandle(f) && !error) error = GetLastError();
  if (error && failed) *failed = "Failed to write file \"" + temp + "\"\n(" + ideErrorText(error) + ")";
  if (!error && !MoveFileExA(temp.c_str(), path, MOVEFILE_REPLACE_EXISTING)) {
    error = GetLastError();
    if (failed)
      *failed = "Failed to replace \"" + std::string(path) + "\" with \"" + temp + "\"\n(" + ideErrorText(error) + ")";
  }
  // Removes the partial or unmoved new file after a failure. The old file has not been touched at
  // that point.
  if (error) DeleteFileA(temp.c_str());
  return error;
}

// Lines longer than this are never written by the IDE (the longest string value, 4095 characters
// of up to three bytes each in UTF-8, and its key).
const size_t kLongestLine = 16384;

bool isUtf8(const std::string& s) {
  const unsigned char* p = (const unsigned char*)s.data();
  size_t n = s.size();
  for (size_t i = 0; i < n;) {
    unsigned c = p[i];
    if (c < 0x80) {
      i++;
      continue;
    }
    // The lead byte gives the number of bytes that follow: C3 needs 1, E2 needs 2, F0 needs 3. A
    // stray continuation byte, C0, C1 and anything above F4 give 0 and are refused.
    size_t more = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 0;
    // A sequence that would run more than one byte past the end is refused here. One that is short
    // by exactly one byte reaches the string's terminating zero in the loop below, which is not a
    // continuation byte, so it is refused as well.
    if (!more || i + more >= n + 1) return false;
    for (size_t k = 1; k <= more; k++)
      if ((p[i + k] & 0xC0) != 0x80) return false;
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    if (c == 0xE0 && p[i + 1] < 0xA0) return false;
    // ED A0 80 would decode to U+D800, the first surrogate, so after ED the second byte may be at
    // most 9F. The two tests that follow bound F0 from below (U+10000) and F4 from above
    // (U+10FFFF) in the same way.
    if (c == 0xED && p[i + 1] > 0x9F) return false;
    if (c == 0xF0 && p[i + 1] < 0x90) return false;
    if (c == 0xF4 && p[i + 1] > 0x8F) return false;
    i += more + 1;
  }
  return true;
}

// "[name]" (blanks after it allowed); false for anything else that starts with '['.
bool soundHeader(const std::string& line, std::string* name) {
  size_t close = line.find(']');
  // With close below 2 the name would be empty, as in "[]". Callers have already checked that the
  // line starts with '['.
  if (close == std::string::npos || close < 2) return false;
  for (size_t i = close + 1; i < line.size(); i++)
    if (line[i] != ' ' && line[i] != '\t') return false;
  *name = line.substr(1, close - 1);
  // The search stops at the first ']', so "[Me[Keys]" gives the name "Me[Keys"; such a run of two
  // headers is refused.
  return name->find('[') == std::string::npos;
}

IniSection* sectionNamed(IniText* ini, const std::string& name) {
  for (IniSection& s : ini->sections)
    if (s.name == name) return &s;
  return nullptr;
}

}  // namespace

DWORD iniWriteWholeFile(LPCSTR path, const std::string& text, std::string* failed) {
  return writeWhole(path, text, failed);
}

// ---- reading as far as the text is sound -------------------------------------------------------
void iniAddDamage(IniText& ini, int line, const std::string& what) { ini.damage.push_back(IniDamage{line, what}); }

// Splits the bytes into lines and puts each through the checks in turn; a line that fails is
// recorded with its number and dropped, and reading goes on. Binary lines, bad headers and
// repeated keys are dropped in either mode. The strict rules add tests for length, encoding, form
// and known keys, where lenient reading keeps lines without '=' as bare entries.
void iniParse(const std::string& bytes, const IniRules& rules, IniText* out) {
  out->sections.clear();
  out->damage.clear();
  out->text.clear();
  IniSection* current = nullptr;
  bool passingOver = false;  // inside a section that is not read
  size_t at = 0, size = bytes.size();
  for (int number = 1; at < size; number++) {
    size_t end = at;
    while (end < size && bytes[end] != '\n' && bytes[end] != '\r') end++;
    bool ended = end < size;
    size_t next = end;
    if (next < size && bytes[next] == '\r') next++;
    if (next < size && bytes[next] == '\n') next++;
    std::string line = bytes.substr(at, end - at);
    // The position moves on before the checks, because each of them may continue straight to the
    // next line. Doing it later would read a refused line for ever.
    at = next;
    bool binary = false;
    for (char c : line)
      if ((unsigned char)c < 0x20 && c != '\t') binary = true;
    if (binary) {
      iniAddDamage(*out, number, "binary data in the line");
      continue;
    }
    // In strict reading a last line without a line end counts as cut off, since its value may be
    // incomplete. Lenient reading accepts it.
    if (rules.strict && !ended) {
      iniAddDamage(*out, number, "the file ends inside this line");
      continue;
    }
    if (rules.strict && line.size() > kLongestLine) {
      iniAddDamage(*out, number, "a line of " + std::to_string(line.size()) + " bytes, longer than any the IDE writes");
      continue;
    }
    if (rules.strict && !isUtf8(line)) {
      iniAddDamage(*out, number, "text that is not UTF-8");
      continue;
    }
    if (line.empty()) {
      // An empty line of a section is kept where the file is read leniently (it is written back
      // as it stood).
      if (!rules.strict && current) current->keys.push_back(IniKey{std::string(), std::string(), number, true});
      continue;
    }
    if (line[0] == '[') {
      std::string name;
      if (!soundHeader(line, &name) || (rules.knownSection && !rules.knownSection(name))) {
        std::string shown = line.size() > 40 ? line.substr(0, 40) + "..." : line;
        iniAddDamage(*out, number,
                     std::string(soundHeader(line, &name) ? "an unknown section header " : "a damaged section header ") +
                         shown + "; the lines up to the next section were not read");
        // With no current section, the lines below a refused header are skipped instead of being
        // added to the section before it. passingOver keeps strict reading from reporting every
        // one of them as standing outside a section.
        current = nullptr;
        passingOver = true;
        continue;
      }
      // A header seen before reopens its section, so the keys under both headers are collected in
      // one place.
      current = sectionNamed(out, name);
      if (!current) {
        out->sections.push_back(IniSection{name, number, {}});
        // push_back may move the sections in memory, so the pointer is taken afresh from the
        // vector after it.
        current = &out->sections.back();
      }
      passingOver = false;
      continue;
    }
    if (!current) {
      if (rules.strict && !passingOver) iniAddDamage(*out, number, "a line outside any section");
      continue;
    }
    size_t eq = line.find('=');
    if (rules.strict && (eq == std::string::npos || eq == 0)) {
      iniAddDamage(*out, number, "a line that is not \"key=value\" in [" + current->name + "]");
      continue;
    }
    // Only the first '=' divides the line: "a=b=c" gives the key "a" and the value "b=c". Without
    // any '=' the whole line becomes the key of a bare entry with an empty value.
    std::string key = eq == std::string::npos ? line : line.substr(0, eq);
    std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
    if (rules.strict && rules.knownKey && !rules.knownKey(current->name, key)) {
      iniAddDamage(*out, number, "an unknown key \"" + (key.size() > 40 ? key.substr(0, 40) + "..." : key) + "\" in [" +
                                     current->name + "]");
      continue;
    }
    if (eq != std::string::npos) {
      bool twice = false;
      // Bare entries are left out of the comparison, so blank lines and lines without '=' may
      // repeat freely.
      for (const IniKey& k : current->keys) twice = twice || (!k.bare && k.key == key);
      if (twice) {
        iniAddDamage(*out, number, "keys that [" + current->name + "] has already (the header of a section above them "
                                   "is missing?); the first of each was read");
        continue;
      }
    }
    current->keys.push_back(IniKey{key, value, number, eq == std::string::npos});
  }
  // The sound sections as text: each line as it stood, the sections of one name together.
  out->text = "\r\n";
  // Joining the parts matters because findSection stops at the first header of a name. From [A]
  // x=1, [B] y=2, [A] z=3 the text becomes [A] x=1 z=3, then [B] y=2, and z can be found.
  for (const IniSection& s : out->sections) {
    out->text += "[" + s.name + "]\r\n";
    for (const IniKey& k : s.keys) out->text += k.key + (k.bare ? "" : "=") + k.value + "\r\n";
  }
}

const IniSection* iniFindSection(const IniText& ini, LPCSTR section) {
  for (const IniSection& s : ini.sections)
    if (section && s.name == section) return &s;
  return nullptr;
}

// The result points into ini and is valid only while ini is alive and unchanged. Null means that
// the section or the key is absent, or that the key stands there only as a bare line.
const IniKey* iniFindKey(const IniText& ini, LPCSTR section, LPCSTR key) {
  const IniSection* s = iniFindSection(ini, section);
  if (!s || !key) return nullptr;
  for (const IniKey& k : s->keys)
    if (!k.bare && k.key == key) return &k;
  return nullptr;
}

// Tries ".damaged", then ".damaged2" up to ".damaged999". CopyFileA is told to fail on an existing
// file, so earlier copies are never overwritten; any error other than a name already taken ends
// the search. An empty result means no copy was made.
std::string iniKeepDamagedCopy(LPCSTR path) {
  for (int i = 1; i < 1000; i++) {
    std::string copy = std::string(path) + ".damaged" + (i > 1 ? std::to_string(i) : std::string());
    if (CopyFileA(path, copy.c_str(), TRUE)) return copy;
    DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  return std::string();
}

void iniReportDamage(LPCSTR kind, LPCSTR path, const IniText& ini, const std::string& copy) {
  if (ini.damage.empty()) return;
  std::vector<IniDamage> damage = ini.damage;
  // Damage need not be added in line order, since iniAddDamage can be called after parsing. The
  // stable sort keeps several entries for one line in the order they were added.
  std::stable_sort(damage.begin(), damage.end(), [](const IniDamage& a, const IniDamage& b) { return a.line < b.line; });
  std::string text = std::string("\nERROR: ") + kind + " \"" + path + "\" is damaged; what was passed over:";
  const size_t kShown = 12;
  size_t groups = 0, i = 0;
  for (; i < damage.size() && groups < kShown; groups++) {
    // Lines in a row with the same damage are one entry.
    size_t j = i;
    while (j + 1 < damage.size() && damage[j + 1].what == damage[i].what && damage[j + 1].line == damage[j].line + 1) j++;
    if (damage[i].line == 0)
      text += "\n  " + damage[i].what;
    else if (j == i)
      text += "\n  line " + std::to_string(damage[i].line) + ": " + damage[i].what;
    else
      text += "\n  lines " + std::to_string(damage[i].line) + " to " + std::to_string(damage[j].line) + ": " +
              damage[i].what;
    i = j + 1;
  }
  // At most 12 entries are shown, but what is left is counted in lines and not in entries, because
  // i indexes the damage list itself.
  if (i < damage.size()) text += "\n  and " + std::to_string(damage.size() - i) + " more damaged lines";
  if (!copy.empty())
    text += "\nThe file as it was read is kept as \"" + copy + "\".";
  else
    text += "\nNo copy of the file as it was read could be made.";
  text += "\n";
  // The text goes to the build pane when that has an editor, and otherwise to a message box, where
  // the leading line break is skipped.
  if (IDEMsgGetEditor(MSG_PANE_BUILD))
    MsgPrintString(MSG_PANE_BUILD, text.c_str());
  else
    ManAuxMsgBox(gIdeMainWindow, MB_OK | MB_ICONWARNING, "%s", text.c_str() + 1);
}

// ---- readers ------------------------------------------------------------------------------------
int iniReadInt(LPCSTR section, LPCSTR key, int def, LPCSTR text) {
  LPCSTR p = findValue(section, key, text);
  if (!p) return def;
  while (*p == ' ' || *p == '\t') p++;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') p++;
  long long v = 0;
  // Accumulation stops once v has passed 0x80000000, so a long run of digits cannot overflow 64
  // bits, while the rest of the digits are still stepped over. "99999999999" stops at 9999999999
  // and is then limited to 2147483647. A value with no digits gives 0, not def.
  for (; *p >= '0' && *p <= '9'; p++)
    if (v <= 0x80000000LL) v = v * 10 + (*p - '0');
  if (negative) v = -v;
  if (v > 0x7FFFFFFFLL) v = 0x7FFFFFFFLL;
  if (v < -0x80000000LL) v = -0x80000000LL;
  return (int)v;
}

void iniReadString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, int outSize, LPCSTR text) {
  if (!out || outSize <= 0) return;
  *out = 0;
  LPCSTR p = findValue(section, key, text);
  if (!p) {
    if (def) lstrcpynA(out, def, outSize);
    return;
  }
  int n = 0;
  while (n < kMaxValue && p[n] && p[n] != '\r' && p[n] != '\n') n++;
  // A key that is present with nothing after '=' gives an empty string; def is used only when the
  // key is missing.
  if (n == 0) return;
  // Cut at 4095 bytes: a UTF-8 sequence cut in two is dropped rather than read as invalid.
  if (n == kMaxValue && (p[n] & 0xC0) == 0x80) {
    // Steps back over continuation bytes to the lead byte and ends the value before it. If a
    // three-byte character starts at index 4093, its last byte lies at 4095, k stops at 4094 and n
    // becomes 4093.
    int k = n;
    while (k > 0 && (p[k - 1] & 0xC0) == 0x80) k--;
    if (k > 0 && (p[k - 1] & 0xC0) == 0xC0) n = k - 1;
  }
  int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, p, n, NULL, 0);
  std::basic_string<WCHAR> w(wide > 0 ? wide : 0, WCHAR());
  BOOL lost = FALSE;
  int bytes = 0;
  std::string ansi;
  if (wide > 0 && MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, p, n, &w[0], wide) == wide) {
    bytes = WideCharToMultiByte(CP_ACP, 0, w.data(), wide, NULL, 0, NULL, &lost);
    if (bytes > 0 && !lost) {
      ansi.assign(bytes, '\0');
      bytes = WideCharToMultiByte(CP_ACP, 0, w.data(), wide, &ansi[0], bytes, NULL, &lost);
    }
  }
  // A character that the ANSI code page lacks, or bytes that are not valid UTF-8, leave out empty.
  // The user is told, and no altered string is passed on.
  if (bytes <= 0 || lost) {
    ManAuxMsgBox(gIdeMainWindow, MB_OK | MB_ICONWARNING, "Failed to restore a non-ANSI string\n");
    return;
  }
  lstrcpynA(out, ansi.c_str(), outSize);
}

// Reads count bytes as pairs of hex digits, then one more pair that must equal their sum modulo
// 256. The bytes 10 FF sum to 10F, so "10FF0F" is accepted. On failure out may already be partly
// filled, so callers should read into a scratch buffer and look at the result first.
int iniReadHex(LPCSTR section, LPCSTR key, BYTE* out, int count, LPCSTR text) {
  LPCSTR p = findValue(section, key, text);
  if (!p || count < 0) return 0;
  unsigned sum = 0;
  for (int i = 0; i < count; i++, p += 2) {
    int hi = hexDigit(p[0]);
    // The second digit is looked at only when the first was valid, so a value that is too short
    // never leads to a read past the terminating zero.
    int lo = hi < 0 ? -1 : hexDigit(p[1]);
    if (hi < 0 || lo < 0) return 0;
    out[i] = (BYTE)(hi * 16 + lo);
    sum += out[i];
  }
  int hi = hexDigit(p[0]);
  int lo = hi < 0 ? -1 : hexDigit(p[1]);
  return hi >= 0 && lo >= 0 && (unsigned)(hi * 16 + lo) == (sum & 0xFF);
}

// ---- writers ------------------------------------------------------------------------------------
int iniWriteSection(std::string& out, LPCSTR section) {
  putLine(out, std::string("[") + section + "]");
  return 1;
}

int iniWriteInt(std::string& out, LPCSTR key, int value) {
  char line[64];
  std::snprintf(line, sizeof line, "=%d", value);
  putLine(out, std::string(key) + line);
  return 1;
}

// Converts from the ANSI code page to UTF-8, the reverse of iniReadString. A null value or a
// failed conversion still writes the key, with nothing after '='.
int iniWriteString(std::string& out, LPCSTR key, LPCSTR value) {
  std::string utf8;
  int n = value ? lstrlenA(value) : 0;
  if (n > kMaxValue) n = kMaxValue;
  if (n > 0) {
    int wide = MultiByteToWideChar(CP_ACP, 0, value, n, NULL, 0);
    std::basic_string<WCHAR> w(wide > 0 ? wide : 0, WCHAR());
    if (wide > 0 && MultiByteToWideChar(CP_ACP, 0, value, n, &w[0], wide) == wide) {
      int bytes = WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, NULL, 0, NULL, NULL);
      if (bytes > 0) {
        utf8.assign(bytes, '\0');
        WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, &utf8[0], bytes, NULL, NULL);
      }
    }
  }
  // A line end inside the value would end it early and start a line of its own.
  for (char& c : utf8)
    if (c == '\r' || c == '\n') c = ' ';
  putLine(out, std::string(key) + "=" + utf8);
  return 1;
}

int iniWriteHex(std::string& out, LPCSTR key, const BYTE* bytes, int count) {
  static const char digits[] = "0123456789ABCDEF";
  std::string line = std::string(key) + "=";
  unsigned sum = 0;
  for (int i = 0; i < count; i++) {
    line += digits[bytes[i] >> 4];
    line += digits[bytes[i] & 15];
    sum += bytes[i];
  }
  line += digits[(sum >> 4) & 15];
  line += digits[sum & 15];
  putLine(out, line);
  return 1;
}

// ---- the table ----------------------------------------------------------------------------------
int* settingsInt(LPCSTR section, LPCSTR key) {
  IniInt* i = section && key ? findInt(section, key) : nullptr;
  return i ? &i->value : nullptr;
}

int settingsRectIsDefault(LPCSTR section) {
  static const char* const keys[] = {"w2l", "w2t", "w2r", "w2b"};
  IniInt* side[4];
  // All four w2 keys must exist, so a section without them, such as "RTL" with its wl to wb, gives
  // 0.
  for (int k = 0; k < 4; k++)
    if (!(side[k] = section ? findInt(section, keys[k]) : nullptr)) return 0;
  RECT def = {side[0]->def, side[1]->def, side[2]->def, side[3]->def};
  RECT now = {side[0]->value, side[1]->value, side[2]->value, side[3]->value};
  if (EqualRect(&now, &def)) return 1;
  settingsClipRect(&def, 2);  // as the defaults were kept on the work area at start-up
  return EqualRect(&now, &def) ? 1 : 0;
}

COLORREF settingsColour(LPCSTR key) {
  int* c = settingsInt("Customize", key);
  return c ? (COLORREF)*c : 0;
}

// Only names listed in gOwned take a writer; any other name is ignored. Registering again replaces
// the earlier writer.
void settingsRegisterWriter(LPCSTR section, IniSectionWriter writer) {
  for (OwnedSection& s : gOwned)
    if (std::strcmp(s.name, section) == 0) s.writer = writer;
}

void settingsRead(void) {
  gIdeSettingsText.clear();
  DWORD size = 0;
  LPSTR block = nullptr;
  if (gIdeSettingsPath[0] && BasReadFileIn(gIdeSettingsPath, &size, &block) == 0 && block) {
    // A line of binary data costs only itself, and a section whose header came twice is read
    // whole; a file read with such damage is kept before it is written again.
    IniText ini;
    iniParse(std::string(block, size), IniRules{nullptr, nullptr, false}, &ini);
    BasFree(block);
    gIdeSettingsText = ini.text;
    if (!ini.damage.empty())
      iniReportDamage("The settings file", gIdeSettingsPath, ini, iniKeepDamagedCopy(gIdeSettingsPath));
  }
  LPCSTR text = gIdeSettingsText.c_str();
  // Every row is assigned, so a key missing from the file returns to its default even if the table
  // held something else before.
  for (IniInt& i : gInts) i.value = iniReadInt(i.section, i.key, i.def, text);
  iniReadString("Default", "buildname", "Release", gIdeBuildName, sizeof gIdeBuildName, text);
  // Only a whole font record with a matching sum is taken: a damaged one leaves the editor's
  // default font.
  LOGFONTA font;
  std::memset(&font, 0, sizeof font);
  gIdeEditorFontValid = iniReadHex("Customize", "EditorFont", (BYTE*)&font, kFontBytes, text);
  if (gIdeEditorFontValid) {
    // The record comes from a file and its name field may lack a terminating zero, so one is
    // forced before the font is used as a string.
    font.lfFaceName[LF_FACESIZE - 1] = 0;
    gIdeEditorFont = font;
  }
  keepOwnedSections(text);
}

// Bit 1 of mode centres the rectangle and bit 2 confines it to the work area instead of the whole
// monitor. The size is never changed, only the position. The monitor nearest to the rectangle is
// used, so one left on a display since removed comes back into view.
void settingsClipRect(RECT* rect, int mode) {
  if (!rect) return;
  HMONITOR monitor = MonitorFromRect(rect, MONITOR_DEFAULTTONEAREST);
  MONITORINFO info;
  std::memset(&info, 0, sizeof info);
  info.cbSize = sizeof info;
  RECT area;
  if (monitor && GetMonitorInfoA(monitor, &info)) {
    area = (mode & 2) ? info.rcWork : info.rcMonitor;
  } else {
    area.left = area.top = 0;
    area.right = GetSystemMetrics(SM_CXSCREEN);
    area.bottom = GetSystemMetrics(SM_CYSCREEN);
  }
  int width = rect->right - rect->left, height = rect->bottom - rect->top;
  if (mode & 1) {
    rect->left = area.left + (area.right - area.left - width) / 2;
    rect->top = area.top + (area.bottom - area.top - height) / 2;
  } else {
    // The right and bottom limits are applied first and the left and top ones last, so a rectangle
    // larger than the area keeps its top left corner visible. On an area from 0 to 1920, a width
    // of 751 and a left of 1500 give 1169.
    LONG left = rect->left < area.right - width ? rect->left : area.right - width;
    LONG top = rect->top < area.bottom - height ? rect->top : area.bottom - height;
    rect->left = left > area.left ? left : area.left;
    rect->top = top > area.top ? top : area.top;
  }
  rect->right = rect->left + width;
  rect->bottom = rect->top + height;
}

void settingsApplyDefaults(void) {
  ulDebugFlags = (DWORD)intOf("Debugger", "flags");
  gIDEFlags = (DWORD)intOf("IDE", "flags");
  std::memset(&gIdeDefaultFileSettings, 0, sizeof gIdeDefaultFileSettings);
  gIdeDefaultFileSettings.bldflags = (DWORD)intOf("Default", "bldflags");
  gIdeDefaultFileSettings.veskflags = (DWORD)intOf("Default", "veskflags");
  gIdeDefaultFileSettings.syntflags = (DWORD)intOf("Default", "syntflags");
  gIdeDefaultFileSettings.codeflags = (DWORD)intOf("Default", "codeflags");
  lstrcpyA(gIdeDefaultBuildName, "Release");
  // These two rectangles go to their globals as stored, without being moved onto a monitor as the
  // ones below are.
  gRectMsg = rectOf("MSG", "w2l", "w2t", "w2r", "w2b");
  gRectInfo = rectOf("Tree", "w2l", "w2t", "w2r", "w2b");
  static const char* const clipped[] = {"FindReplace", "More", "Zq", "Regs", "Memory", "Breakpoints", "Stack"};
  for (const char* s : clipped) {
    RECT rc = rectOf(s, "w2l", "w2t", "w2r", "w2b");
    settingsClipRect(&rc, 2);
    // The moved rectangle goes back into the table, so readers of the table see the corrected
    // position and the next save writes it.
    setRect(s, "w2l", "w2t", "w2r", "w2b", rc);
  }
  RECT rtl = rectOf("RTL", "wl", "wt", "wr", "wb");
  settingsClipRect(&rtl, 2);
  setRect("RTL", "wl", "wt", "wr", "wb", rtl);
  RECT dlls = rectOf("Dlls", "w2l", "w2t", "w2r", "w2b");
  settingsClipRect(&dlls, 2);
  setRect("Dlls", "w2l", "w2t", "w2r", "w2b", dlls);
  static const struct {
    const char* section;
    const char* key;
    int def;
  } widths[] = {{"Dlls", "LCW0", 120}, {"Dlls", "LCW1", 320}, {"Dlls", "LCW2", 90}, {"IDE", "LCW0", 120},
                {"IDE", "LCW1", 100},  {"IDE", "LCW2", 80},   {"IDE", "LCW3", 160}};
  for (const auto& w : widths)
    if (intOf(w.section, w.key) <= 0) intOf(w.section, w.key) = w.def;
  HDC screen = GetDC(NULL);
  if (screen) {
    int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    ReleaseDC(NULL, screen);
    // On screens with fewer than 16 bits per pixel these three colours replace whatever was read.
    // They replace the table values themselves, so a later save stores them.
    if (bits > 0 && bits < 16) {
      intOf("Customize", "colorhottrack") = 0xFFFF00;
      intOf("Customize", "colortreeview") = 0xFFFF00;
      intOf("Customize", "colorlistview") = 0xFFFFFF;
    }
  }
}

// Fills the record that ideBindRuntime hands to the run-time library. The values come from the
// table as it stands, so settingsRead and settingsApplyDefaults have to run first for the stored
// and corrected window position to be passed on.
void settingsModuleState(RtlModuleStateRecord* record) {
  std::memset(record, 0, sizeof *record);
  record->size = RTL_MODULE_STATE_SIZE;
  record->flags = (DWORD)intOf("RTL", "flags");
  record->left = intOf("RTL", "wl");
  record->top = intOf("RTL", "wt");
  record->right = intOf("RTL", "wr");
  record->bottom = intOf("RTL", "wb");
  record->showCommand = (DWORD)intOf("RTL", "show");
  record->width = intOf("RTL", "TTYcolumns");
  record->height = intOf("RTL", "TTYlines");
  record->noWrap = (DWORD)intOf("RTL", "TTYflags");
  record->background = (COLORREF)intOf("RTL", "bg");
  record->text = (COLORREF)intOf("RTL", "fg");
  record->tabSize = intOf("RTL", "tab");
}

std::string settingsText(void) {
  std::string out = "\r\n";
  for (OwnedSection& s : gOwned) {
    if (s.writer)
      s.writer(out);
    else if (s.found)
      out += s.kept;
  }
  // While the IDE runs, the globals hold the current flags and pane rectangles. They are copied
  // back into the table before the rows are written, or the values from start-up would be saved
  // again.
  intOf("Debugger", "flags") = (int)ulDebugFlags;
  intOf("IDE", "flags") = (int)gIDEFlags;
  setRect("MSG", "w2l", "w2t", "w2r", "w2b", gRectMsg);
  setRect("Tree", "w2l", "w2t", "w2r", "w2b", gRectInfo);
  iniWriteSection(out, "Default");
  iniWriteString(out, "buildname", gIdeBuildName);
  // Starts as "Default" because that header has just been written; the loop adds a header only
  // when the name changes.
  const char* section = "Default";
  for (const IniInt& i : gInts) {
    if (std::strcmp(i.section, section) != 0) {
      section = i.section;
      iniWriteSection(out, section);
    }
    iniWriteInt(out, i.key, i.value);
  }
  LOGFONTA font = gIdeEditorFont;
  if (!gIdeEditorFontValid) {
    std::memset(&font, 0, sizeof font);
    EdiGetFont(&font);
  }
  // The last table row belongs to "Customize", so this line lands in that section, where
  // settingsRead looks for it.
  iniWriteHex(out, "EditorFont", (const BYTE*)&font, kFontBytes);
  return out;
}

void settingsSave(void) {
  HCURSOR old = SetCursor(LoadCursorA(NULL, IDC_WAIT));
  HANDLE activity = IDEMsgBarberPoleStart("Saving settings...");
  if (gIdeMainWindow) {
    WINDOWPLACEMENT wp;
    std::memset(&wp, 0, sizeof wp);
    wp.length = sizeof wp;
    if (GetWindowPlacement(gIdeMainWindow, &wp)) {
      // rcNormalPosition is the restored position even while the window is maximised, so the
      // normal size survives a close in that state; the state itself goes into "show".
      setRect("Zq", "w2l", "w2t", "w2r", "w2b", wp.rcNormalPosition);
      intOf("Zq", "show") = (int)wp.showCmd;
    }
  }
  int order[4], widths[4];
  if (infoGetListColumns(order, widths)) {
    static const char* const lcp[] = {"LCP0", "LCP1", "LCP2", "LCP3"};
    static const char* const lcw[] = {"LCW0", "LCW1", "LCW2", "LCW3"};
    for (int i = 0; i < 4; i++) {
      intOf("IDE", lcp[i]) = order[i];
      intOf("IDE", lcw[i]) = widths[i];
    }
  }
  if (ghwndInfoTab) {
    int top = TabCtrl_GetCurSel(ghwndInfoTab);
    // With no tab selected the control returns -1, and the stored tab is then kept.
    if (top >= 0) intOf("IDE", "top") = top;
  }
  projectSave();
  // Without a settings path nothing is written, though the project is still saved above.
  if (gIdeSettingsPath[0]) {
    std::string failed;
    DWORD error = writeWhole(gIdeSettingsPath, settingsText(), &failed);
    if (error)
      ManAuxMsgBox(gIdeMainWindow, MB_OK | MB_ICONERROR, "Failed to write .ini file, error = %xh\n%s", error, failed.c_str());
  }
  SetCursor(old);
  IDEMsgBarberPoleStop(activity, NULL);
}
