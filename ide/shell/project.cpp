// The open project: its tree of files, the project file, project.ini, and the lookups the build
// and the rest of the IDE use.  The project's files live in the list below in tree order (sorted
// by label); the tree window shows them, and every change is written into the build's store
// (project.h) under its lock, so that build threads never need the window.
#include "ide.h"
#include "services.h"

#include <commdlg.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "modtable.h"

// May be null. The list of entries is then kept without a window, and the code tests this handle
// before sending to it.
HWND ghwndProjectTree;

namespace {

struct Entry {
  // Owned by the list and freed with infoFreeTreeItem. The tree window has the same pointer as its
  // item's lParam, so the item has to go, or get another pointer, before the record is freed.
  InfoTreeItem* record;
  HTREEITEM item;  // the tree's item, or a handle of our own without a tree window
};

std::vector<Entry> gEntries;
// True from the moment the root exists until clearTree. Reading, writing and adding files do
// nothing without it.
bool gOpen;
HTREEITEM gRoot;
InfoTreeItem* gRootRecord;
ULONG_PTR gNextOwnHandle = 0x100;
char gProjectFile[MAX_PATH];
char gProjectName[MAX_PATH];
// The console window and log settings of the open project: filled from project.ini, handed over
// with SetModuleState and fetched again by projectSave before they are written.
RtlModuleStateRecord gModuleState;
std::string gDebuggerSections;  // [BreakPoints], [Addresses], [View] of project.ini, kept as read

// Bounds of what the readers take from a file: a larger or longer one is damaged.
const DWORD kMaxProjectFileSize = 16u << 20;
const int kMaxProjectFiles = 4096;
const int kMaxIniFiles = 1024;
const int kMaxText = 1023;  // a pre- or post-build text, its NUL not counted
const int kValueBuffer = 4097;

// Looks for the last dot in the file name alone, so a dot in a folder's name does not count. The
// case of the extension is ignored.
bool hasExtension(LPCSTR path, LPCSTR ext) {
  if (!path) return false;
  LPCSTR name = projectFileNameOf(path);
  LPCSTR dot = std::strrchr(name, '.');
  return dot && lstrcmpiA(dot, ext) == 0;
}

bool isAbsolute(LPCSTR path) { return projectIsSeparator(path[0]) || (path[0] && path[1] == ':'); }

// The full path of a project file name: relative names are taken from the project folder (never
// from the current folder, which open dialogs move); "" when it does not fit.
std::string resolve(LPCSTR path) {
  // A leading ".\" is dropped before the folder is put in front: with the project in "C:\P\", both
  // "src\a.zq" and ".\src\a.zq" become "C:\P\src\a.zq". This relies on gProjectDir ending in a
  // separator.
  std::string p = path;
  if (p.size() >= 2 && p[0] == '.' && projectIsSeparator(p[1])) p = p.substr(2);
  if (!isAbsolute(p.c_str())) p = std::string(gProjectDir) + p;
  char full[MAX_PATH];
  DWORD n = GetFullPathNameA(p.c_str(), MAX_PATH, full, NULL);
  // GetFullPathNameA gives 0 when it fails, and the size it would need when the buffer is too
  // small.
  if (n == 0 || n >= MAX_PATH) return std::string();
  return full;
}

// Unlike resolve this takes a relative name from the current folder, and a path that does not fit
// comes back as it was given. Null gives "".
std::string fullOf(LPCSTR path) {
  char full[MAX_PATH];
  DWORD n = path ? GetFullPathNameA(path, MAX_PATH, full, NULL) : 0;
  return n && n < MAX_PATH ? std::string(full) : std::string(path ? path : "");
}

// Compares full paths without regard to case. The pointer leads into gEntries, so it is good just
// until an entry is added or removed.
Entry* entryOfPath(LPCSTR path) {
  if (!path || !*path) return nullptr;
  std::string full = fullOf(path);
  for (Entry& e : gEntries)
    if (lstrcmpiA(e.record->path, full.c_str()) == 0) return &e;
  return nullptr;
}

int indexOfHandle(HTREEITEM item) {
  for (size_t i = 0; i < gEntries.size(); i++)
    if (gEntries[i].item == item) return (int)i;
  return -1;
}

// ANSI text to UTF-8 and back; false when it cannot be converted.
bool convert(const std::string& in, UINT from, UINT to, std::string& out) {
  // Goes through UTF-16 and measures before each conversion. MB_ERR_INVALID_CHARS makes malformed
  // input fail instead of being replaced in silence.
  out.clear();
  if (in.empty()) return true;
  int wide = MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, in.data(), (int)in.size(), NULL, 0);
  if (wide <= 0) return false;
  std::basic_string<WCHAR> w(wide, WCHAR());
  if (MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, in.data(), (int)in.size(), &w[0], wide) != wide) return false;
  BOOL lost = FALSE;
  // WideCharToMultiByte fails for UTF-8 if it is asked about replaced characters, so the question
  // is put just for other code pages. There a character without an equivalent sets lost, and the
  // text is refused.
  BOOL* lostOut = to == CP_UTF8 ? NULL : &lost;
  int bytes = WideCharToMultiByte(to, 0, w.data(), wide, NULL, 0, NULL, lostOut);
  if (bytes <= 0 || lost) return false;
  out.assign(bytes, '\0');
  return WideCharToMultiByte(to, 0, w.data(), wide, &out[0], bytes, NULL, lostOut) == bytes && !lost;
}

void settingsOf(const InfoTreeItem* r, ProjectFileSettings* s) {
  std::memset(s, 0, sizeof *s);
  if (r->preBuild) lstrcpynA(s->preBuild, r->preBuild, sizeof s->preBuild);
  if (r->postBuild) lstrcpynA(s->postBuild, r->postBuild, sizeof s->postBuild);
  s->codeflags = r->codeflags;
  s->veskflags = r->veskflags;
  s->syntflags = r->syntflags;
  s->bldflags = r->bldflags;
}

// The store follows the list: same files, same order, same settings, replaced at once (a build
// thread never sees a project half written).
void syncStore() {
  // Sized before the loop, because each file entry points at its element here and a growing vector
  // would move them.
  std::vector<ProjectFileSettings> settings(gEntries.size());
  std::vector<ProjectFileEntry> files(gEntries.size());
  LPCSTR query = nullptr;
  for (size_t i = 0; i < gEntries.size(); i++) {
    const InfoTreeItem* r = gEntries[i].record;
    settingsOf(r, &settings[i]);
    files[i] = ProjectFileEntry{r->path, r->kind, &settings[i]};
    // The first query in the list is the one the build gets; projectAddFileItem sees to it that
    // there is no second.
    if (!query && (r->kind & INFO_KIND_QUERY)) query = r->path;
  }
  projectReplaceFiles(files.data(), (int)files.size(), query);
}

void setItemBold(const Entry& e) {
  if (!ghwndProjectTree) return;
  TVITEMA item;
  std::memset(&item, 0, sizeof item);
  item.mask = TVIF_STATE | TVIF_HANDLE;
  item.hItem = e.item;
  item.state = (e.record->kind & INFO_KIND_ACTIVE) ? TVIS_BOLD : 0;
  item.stateMask = TVIS_BOLD;
  SendMessageA(ghwndProjectTree, TVM_SETITEMA, 0, (LPARAM)&item);
}

// The project tree's image of a record: the project and files on disk 0, a missing file 1, the
// query file 2.
int imageOf(const InfoTreeItem* r) {
  if (r->kind & INFO_KIND_QUERY) return 2;
  if (!(r->kind & INFO_KIND_MODULE)) return 0;
  return GetFileAttributesA(r->path) == INVALID_FILE_ATTRIBUTES ? 1 : 0;
}

HTREEITEM insertItem(HTREEITEM parent, InfoTreeItem* record, UINT state) {
  // Without a window the handles are made up: 0x1000 first, then 0x1010 and so on. They are never
  // null here and differ from one another, which is all that indexOfHandle and the iterators need.
  if (!ghwndProjectTree) return (HTREEITEM)(gNextOwnHandle++ * 16);
  TVINSERTSTRUCTA is;
  std::memset(&is, 0, sizeof is);
  is.hParent = parent;
  // TVI_SORT places the item by its label, as projectAddFileItem does in the list, so window and
  // list show one order.
  is.hInsertAfter = parent == TVI_ROOT ? TVI_LAST : TVI_SORT;
  is.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  is.item.pszText = record->label;
  is.item.lParam = (LPARAM)record;
  is.item.state = state;
  is.item.stateMask = TVIS_BOLD | TVIS_EXPANDED;
  is.item.iImage = is.item.iSelectedImage = imageOf(record);
  return (HTREEITEM)SendMessageA(ghwndProjectTree, TVM_INSERTITEMA, 0, (LPARAM)&is);
}

// The window's items go before the records they point to. Afterwards no project counts as open,
// but the folder and file names are untouched; projectClose clears those itself.
void clearTree() {
  if (ghwndProjectTree) SendMessageA(ghwndProjectTree, TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT);
  for (Entry& e : gEntries) infoFreeTreeItem(e.record);
  gEntries.clear();
  infoFreeTreeItem(gRootRecord);
  gRootRecord = nullptr;
  gRoot = NULL;
  gOpen = false;
}

// Clears the tree and makes its root, labelled with the project's name.
bool createTree(LPCSTR path, LPCSTR label) {
  clearTree();
  gRootRecord = infoNewTreeItem(0, path);
  if (!gRootRecord) return false;
  infoSetTreeItemText(&gRootRecord->label, label);
  gRoot = insertItem(TVI_ROOT, gRootRecord, TVIS_EXPANDED);
  if (!gRoot) {
    infoFreeTreeItem(gRootRecord);
    gRootRecord = nullptr;
    return false;
  }
  gOpen = true;
  return true;
}

// The whole of a project file or project.ini as bytes (at most 16 MB of it); "" when missing.
// false (with a message) when it cannot be read.
bool readBytes(LPCSTR path, std::string& bytes, bool* cut) {
  bytes.clear();
  *cut = false;
  DWORD a = GetFileAttributesA(path);
  // A missing file is no error but an empty text: a project without a project.ini then opens with
  // the default settings.
  if (a == INVALID_FILE_ATTRIBUTES) return true;
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE) {
    MsgPrintf("\nERROR: Failed to read \"%s\"\n", path);
    return false;
  }
  DWORD high = 0, size = GetFileSize(h, &high);
  if (high || size > kMaxProjectFileSize) {
    size = kMaxProjectFileSize;
    *cut = true;
  }
  bytes.assign(size, '\0');
  // ReadFile may deliver less than was asked for, so the loop goes on until the size is reached,
  // the file ends or a read fails. The text is then cut to what really arrived.
  DWORD got = 0, total = 0;
  while (total < size && ReadFile(h, &bytes[total], size - total, &got, NULL) && got) total += got;
  CloseHandle(h);
  bytes.resize(total);
  return true;
}

// The rules of the two files: their sections and keys.
bool isFileSection(const std::string& name) {
  // "file" and one to nine digits without leading zeros: "file0" and "file12" are sections of
  // files, "file" and "file01" are not.
  if (name.size() < 5 || name.size() > 13 || name.compare(0, 4, "file") != 0) return false;
  for (size_t i = 4; i < name.size(); i++)
    if (name[i] < '0' || name[i] > '9') return false;
  return name.size() == 5 || name[4] != '0';
}

bool projectFileSection(const std::string& name) { return isFileSection(name) || name == "EXE" || name == "Installer"; }

// Any section other than EXE and Installer is judged by the keys of a file, which fits because
// projectFileSection lets no others through.
bool projectFileKey(const std::string& section, const std::string& key) {
  static const char* const kFile[] = {"name", "0buildname", "0prebuildlen", "0prebuild", "0postbuildlen",
                                      "0postbuild", "0codeflags", "0veskflags", "0syntflags", "0bldflags", "0tppt"};
  static const char* const kInstaller[] = {"script", "appname", "appdir", "toolsdir", "flags"};
  if (section == "EXE") return key == "name";
  if (section == "Installer") {
    for (const char* k : kInstaller)
      if (key == k) return true;
    return false;
  }
  for (const char* k : kFile)
    if (key == k) return true;
  return false;
}

// "<prefix><n>" with n a decimal number without leading zeros.
bool isNumbered(const std::string& key, const char* prefix) {
  size_t n = std::strlen(prefix);
  // At most nine digits, so the number after the prefix fits an int when projectReadIni turns it
  // into one. "file0" passes for the prefix "file", "file007" does not.
  if (key.size() <= n || key.size() > n + 9 || key.compare(0, n, prefix) != 0) return false;
  for (size_t i = n; i < key.size(); i++)
    if (key[i] < '0' || key[i] > '9') return false;
  return key.size() == n + 1 || key[n] != '0';
}

const char* const kDebuggerSections[] = {"BreakPoints", "Addresses", "View"};

bool iniSection(const std::string& name) {
  static const char* const kOwn[] = {"RTL", "Files", "Modules", "TTY"};
  for (const char* s : kOwn)
    if (name == s) return true;
  for (const char* s : kDebuggerSections)
    if (name == s) return true;
  return false;
}

bool iniKey(const std::string& section, const std::string& key) {
  static const char* const kRtl[] = {"LogFileName", "flags",      "wl",       "wt",       "wr", "wb",
                                     "show",        "TTYcolumns", "TTYlines", "TTYflags", "bg", "fg"};
  if (section == "RTL") {
    for (const char* k : kRtl)
      if (key == k) return true;
    return false;
  }
  if (section == "Files") return key == "top" || isNumbered(key, "file");
  if (section == "Modules") return isNumbered(key, "module");
  if (section == "TTY") return key == "Font";
  return true;  // the debugger's sections are the debugger's business
}

// One file being read: its sound text, and what it says of its damage.
struct Reading {
  LPCSTR path;
  IniText ini;

  void damage(const IniKey* k, const std::string& what) { iniAddDamage(ini, k ? k->line : 0, what); }
  static std::string shown(const std::string& v) { return v.size() > 40 ? v.substr(0, 40) + "..." : v; }
  // A number as the IDE writes them: a sign and decimal digits, in 32 bits (signed, or unsigned
  // as the flags words are); the default (and a word of damage) for anything else.
  int number(LPCSTR section, LPCSTR key, int def) {
    const IniKey* k = iniFindKey(ini, section, key);
    if (!k) return def;
    const std::string& v = k->value;
    size_t i = 0, n = v.size();
    while (i < n && (v[i] == ' ' || v[i] == '\t')) i++;
    while (n > i && (v[n - 1] == ' ' || v[n - 1] == '\t')) n--;
    bool negative = i < n && v[i] == '-';
    if (i < n && (v[i] == '-' || v[i] == '+')) i++;
    long long x = 0;
    bool digits = i < n;
    for (; i < n && digits; i++) {
      // The test against 32 bits comes before the multiplication, so x stays far below the limits
      // of a long long however many digits follow.
      if (v[i] < '0' || v[i] > '9' || x > 0xFFFFFFFFLL) digits = false;
      else x = x * 10 + (v[i] - '0');
    }
    if (negative) x = -x;
    if (!digits || x < -0x80000000LL || x > 0xFFFFFFFFLL) {
      damage(k, "\"" + k->key + "=" + shown(v) + "\" is not a number of 32 bits; " + std::to_string(def) +
                    " was taken");
      return def;
    }
    // Values above 0x7FFFFFFF keep their bits: "4294967295" comes out as -1, and a caller that
    // casts it to DWORD has 0xFFFFFFFF again.
    return (int)(unsigned)(long long)x;
  }
  // A string value in the ANSI code page; false (with a word of damage) when it cannot be one or
  // is longer than limit.  A missing key gives the default.
  bool text(LPCSTR section, LPCSTR key, LPCSTR def, std::string& out, size_t limit) {
    const IniKey* k = iniFindKey(ini, section, key);
    out = def ? def : "";
    if (!k) return true;
    std::string ansi;
    if (!convert(k->value, CP_UTF8, CP_ACP, ansi)) {
      damage(k, "the text of \"" + k->key + "\" cannot be shown in the ANSI code page");
      out.clear();
      return false;
    }
    if (ansi.size() > limit) {
      damage(k, "the text of \"" + k->key + "\" is too long (" + std::to_string(ansi.size()) + " characters, at most " +
                    std::to_string(limit) + ")");
      out.clear();
      return false;
    }
    out = ansi;
    return true;
  }
  // Reads the file with the rules; a file with damage is kept beside it at once.
  bool read(const IniRules& rules) {
    std::string bytes;
    bool cut = false;
    if (!readBytes(path, bytes, &cut)) return false;
    iniParse(bytes, rules, &ini);
    if (cut) iniAddDamage(ini, 0, "the file is larger than 16 MB; only its first 16 MB were read");
    return true;
  }
  // Called when all values have been taken, so that damage found while reading them is in the
  // report too. The damaged file is copied before the report is made, and the report is given the
  // copy's result.
  void report(LPCSTR kind) {
    if (!ini.damage.empty()) iniReportDamage(kind, path, ini, iniKeepDamagedCopy(path));
  }
};

// A pre- or post-build text of the project file: "<key>len" bytes of the blob "<key>", UTF-8 with
// its NUL.  false when it is there but cannot be restored.
bool readCommands(Reading& r, LPCSTR section, LPCSTR key, std::string& out) {
  out.clear();
  std::string lenKey = std::string(key) + "len";
  // The length counts the NUL: the text "abc" is stored as 4 and the bytes 61 62 63 00. A length
  // of 0 or a missing key means that there is no text, which is no damage.
  int len = r.number(section, lenKey.c_str(), 0);
  if (len == 0) return true;
  const IniKey* blob = iniFindKey(r.ini, section, key);
  bool ok = len >= 1 && len <= kMaxText + 1;
  std::vector<BYTE> bytes(ok ? len : 0);
  // The vector has exactly len bytes, and the last must be 0, so the string made from it below
  // ends inside it.
  ok = ok && iniReadHex(section, key, bytes.data(), len, r.ini.text.c_str()) && bytes[len - 1] == 0;
  std::string utf8(ok ? (const char*)bytes.data() : "");
  // Measured once more after the conversion, because what has to fit the settings is the ANSI text
  // and not the UTF-8 bytes.
  ok = ok && convert(utf8, CP_UTF8, CP_ACP, out) && (int)out.size() <= kMaxText;
  if (!ok) {
    r.damage(blob ? blob : iniFindKey(r.ini, section, lenKey.c_str()), std::string("the ") + key + " text of [" +
                                                                          section + "] cannot be restored");
    out.clear();
  }
  return ok;
}

void writeCommands(std::string& out, LPCSTR key, LPCSTR text) {
  std::string utf8;
  // A text that cannot be converted is written as an empty one. Length and bytes both include the
  // NUL, so an empty text has the length 1 and one zero byte.
  if (!convert(text ? text : "", CP_ACP, CP_UTF8, utf8)) utf8.clear();
  iniWriteInt(out, (std::string(key) + "len").c_str(), (int)utf8.size() + 1);
  iniWriteHex(out, key, (const BYTE*)utf8.c_str(), (int)utf8.size() + 1);
}

// Keeps a query file's one priority bit (Normal when it has none or several); a module has none.
DWORD normaliseBldflags(DWORD bld, bool query) {
  const DWORD priorities = 0x40000 | 0x80000 | 0x100000 | 0x200000;
  bld &= ~(0x600u | 0xF0000000u);
  DWORD p = bld & priorities;
  bld &= ~priorities;
  // p & (p - 1) is zero when a single bit is set. 0x80000 alone is kept; 0x80000 with 0x40000
  // leaves 0x80000 in the test, so 0x40000 is taken, as it is when no bit is set.
  if (query) bld |= (p && !(p & (p - 1))) ? p : 0x40000;
  return bld;
}

std::string relative(LPCSTR path) {
  char out[MAX_PATH];
  projectMakeRelativePath(path, out);
  return out;
}

std::string releaseDir() { return std::string(gProjectDir) + "Release"; }
std::string iniPath() { return releaseDir() + ideHostSeparator() + "project.ini"; }

// The debugger's sections as read, their numbered keys ("bp0", "address0", ...) numbered again
// in the order of the file: the debugger reads each list up to its first gap, and a damaged line
// that was passed over would otherwise end it there.
std::string debuggerSections(const IniText& ini) {
  std::string kept;
  for (const char* name : kDebuggerSections) {
    const IniSection* s = iniFindSection(ini, name);
    if (!s) continue;
    kept += std::string("[") + name + "]\r\n";
    // Each prefix counts for itself: the keys bp0, bp2, address0 and bp5 become bp0, bp1, address0
    // and bp2.
    std::vector<std::pair<std::string, int>> counts;  // a prefix and its next number
    for (const IniKey& k : s->keys) {
      std::string key = k.key;
      size_t digits = key.size();
      while (digits > 0 && key[digits - 1] >= '0' && key[digits - 1] <= '9') digits--;
      // A line without "=", a key without digits at its end and a key of digits alone have no
      // prefix to count by and are kept as read.
      if (!k.bare && digits > 0 && digits < key.size()) {
        std::string prefix = key.substr(0, digits);
        size_t i = 0;
        while (i < counts.size() && counts[i].first != prefix) i++;
        if (i == counts.size()) counts.push_back({prefix, 0});
        key = prefix + std::to_string(counts[i].second++);
      }
      kept += key + (k.bare ? "" : "=") + k.value + "\r\n";
    }
  }
  return kept;
}

// "path,line,column,ideflags,openflags": the four numbers are taken from the end, so a comma in the
// path does no harm.
bool parseFileLine(const std::string& value, std::string& path, int numbers[4]) {
  size_t end = value.size();
  // From "a,b.zq,10,4,0,32" the loop takes 32, 0, 4 and 10, in that order, and leaves "a,b.zq" as
  // the path.
  for (int i = 3; i >= 0; i--) {
    size_t comma = value.rfind(',', end ? end - 1 : 0);
    // The second test is for an end of 0, where the search still looks at the first character and
    // could find the same comma again.
    if (comma == std::string::npos || comma >= end) return false;
    std::string digits = value.substr(comma + 1, end - comma - 1);
    size_t k = 0;
    if (k < digits.size() && digits[k] == '-') k++;
    // Eleven characters are enough for "-2147483648", and with that limit std::atoll cannot
    // overflow before the range is tested.
    if (k == digits.size() || digits.size() > 11) return false;
    for (size_t j = k; j < digits.size(); j++)
      if (digits[j] < '0' || digits[j] > '9') return false;
    long long v = std::atoll(digits.c_str());
    if (v < -0x80000000LL || v > 0xFFFFFFFFLL) return false;
    numbers[i] = (int)(unsigned)(long long)v;
    end = comma;
  }
  path = value.substr(0, end);
  return !path.empty() && path.size() < MAX_PATH;
}

void defaultModuleState(RtlModuleStateRecord* r) {
  // Comes first, as it fills the whole record from the IDE's settings; the lines below then
  // replace the window's place, size and colours. The same numbers are the defaults of
  // projectReadIni, so change both together.
  settingsModuleState(r);
  r->flags = 0;
  r->left = 100;
  r->top = 100;
  r->right = 450;
  r->bottom = 240;
  r->showCommand = 1;
  r->width = 132;
  r->height = 512;
  r->noWrap = 0;
  r->background = 0;
  r->text = 16777215;
}

// True means that the user has been told and the caller has to stop.
bool isBusyRefused() {
  if (!projectIsBusy()) return false;
  ideNotApplicable();
  return true;
}

}  // namespace

// ---- the tree -----------------------------------------------------------------------------------
HTREEITEM projectAddFileItem(LPCSTR path, DWORD kind, const ProjectFileSettings* settings) {
  if (!gOpen || !path || !*path) return NULL;
  std::string full = resolve(path);
  if (full.empty()) {
    MsgPrintf("\nERROR: The path \"%s\" is too long.\n", path);
    return NULL;
  }
  if (entryOfPath(full.c_str())) {
    ManAuxMsgBox(gIdeMainWindow, MB_OK | MB_ICONERROR, "The file\n\n\"%s\"\n\nis already part of the project\n",
                 full.c_str());
    return NULL;
  }
  // The extension wins over the kind passed in: a query file's name makes it the query whatever
  // the caller said.
  if (projectIsQueryFileName(full.c_str())) kind = (kind & ~0x18u) | INFO_KIND_QUERY;
  if (kind & INFO_KIND_QUERY) {
    for (Entry& e : gEntries) {
      if (!(e.record->kind & INFO_KIND_QUERY)) continue;
      // A project has one query file. Anything but Yes leaves the list as it was.
      if (ManAuxMsgBox(gIdeMainWindow, MB_YESNO | MB_ICONQUESTION,
                       "Do you want to replace the existing query file\n\n\"%s\"\n\nwith \n\n\"%s\"?", e.record->path,
                       full.c_str()) != IDYES)
        return NULL;
      projectRemoveItem(e.record);
      // The removal has taken an element out of the vector this loop walks through, so the loop
      // must end here.
      break;
    }
  }
  const ProjectFileSettings* s = settings ? settings : &gIdeDefaultFileSettings;
  InfoTreeItem* r = infoNewTreeItem(kind, full.c_str());
  if (!r) return NULL;
  infoSetTreeItemText(&r->label, projectFileNameOf(full.c_str()));
  infoSetTreeItemText(&r->buildName, gIdeDefaultBuildName[0] ? gIdeDefaultBuildName : "Release");
  // The settings are arrays of fixed size that may be full to the last byte. strnlen stops before
  // that byte, so the copy ends even without a NUL.
  std::string pre(s->preBuild, strnlen(s->preBuild, sizeof s->preBuild - 1));
  std::string post(s->postBuild, strnlen(s->postBuild, sizeof s->postBuild - 1));
  infoSetTreeItemText(&r->preBuild, pre.c_str());
  infoSetTreeItemText(&r->postBuild, post.c_str());
  r->codeflags = s->codeflags;
  r->veskflags = s->veskflags;
  r->syntflags = s->syntflags;
  // As a file read from the project file: a query with one thread priority, a module with none.
  r->bldflags = normaliseBldflags(s->bldflags, (kind & INFO_KIND_QUERY) != 0);
  // A text that could not be allocated shows as a null pointer. The record is given up before it
  // gets into the list, where other code uses its texts without a test.
  if (!r->label || !r->buildName || !r->preBuild || !r->postBuild) {
    infoFreeTreeItem(r);
    return NULL;
  }
  HTREEITEM item = insertItem(gRoot, r, (kind & INFO_KIND_ACTIVE) ? TVIS_BOLD : 0);
  if (!item) {
    infoFreeTreeItem(r);
    return NULL;
  }
  // Finds the first label greater than the new one, so a file goes behind others of the same name.
  // Case is ignored, and "b.zq" lands between "A.zq" and "C.zq".
  size_t at = 0;
  while (at < gEntries.size() && lstrcmpiA(gEntries[at].record->label, r->label) <= 0) at++;
  gEntries.insert(gEntries.begin() + at, Entry{r, item});
  if (ghwndProjectTree) SendMessageA(ghwndProjectTree, TVM_EXPAND, TVE_EXPAND, (LPARAM)gRoot);
  syncStore();
  return item;
}

// Frees the record, so the caller's pointer is dead when this gives 1. An unknown record gives 0
// and changes nothing.
int projectRemoveItem(InfoTreeItem* record) {
  for (size_t i = 0; i < gEntries.size(); i++) {
    if (gEntries[i].record != record) continue;
    // The file's module goes with it.
    std::string dll = projectBaseStem(record->path) + ".dll";
    if (ModuleTableEntry* e = moduleFindByFileName(dll.c_str())) {
      // Slot 0 of the module table is never unloaded with a file; projectWriteIni starts its list
      // at slot 1 in the same way.
      if (e != &moduleTable[0]) {
        moduleUnload(e);
        infoRefreshModulesIde();
      }
    }
    // Window first, then the list, then the record, so that neither is left with a pointer to
    // freed memory. The store follows at the end and sees the shorter list.
    if (ghwndProjectTree) SendMessageA(ghwndProjectTree, TVM_DELETEITEM, 0, (LPARAM)gEntries[i].item);
    gEntries.erase(gEntries.begin() + i);
    infoFreeTreeItem(record);
    syncStore();
    return 1;
  }
  return 0;
}

void projectFollowFileName(LPCSTR path) {
  Entry* e = entryOfPath(path);
  if (!e) return;
  std::string disk = fullOf(e->record->path);
  // Only a name that differs in case: the same length, in place.
  if (disk == e->record->path || disk.size() != std::strlen(e->record->path) ||
      lstrcmpiA(disk.c_str(), e->record->path) != 0)
    return;
  std::memcpy(e->record->path, disk.c_str(), disk.size());
  infoSetTreeItemText(&e->record->label, projectFileNameOf(disk.c_str()));
  if (ghwndProjectTree) {
    TVITEMA item;
    std::memset(&item, 0, sizeof item);
    item.mask = TVIF_TEXT;
    item.hItem = e->item;
    item.pszText = e->record->label;
    SendMessageA(ghwndProjectTree, TVM_SETITEMA, 0, (LPARAM)&item);
  }
  syncStore();
}

// To be called after a record's fields were changed from outside: it shows the active state again
// and brings the store into line.
void projectUpdateItem(InfoTreeItem* record) {
  for (Entry& e : gEntries)
    if (e.record == record) setItemBold(e);
  syncStore();
}

// ---- lookups ------------------------------------------------------------------------------------
int projectIsOpen(void) { return gOpen ? 1 : 0; }

// The iterator holds the handle of the next item, and null starts from the beginning. With two
// files the first call gives A and stores B, the second gives B and stores PROJECT_ITER_END, the
// third gives null. If the stored item has been removed in between, the walk ends.
InfoTreeItem* projectNextItem(HTREEITEM* iterator, LPSTR label, int size) {
  if (label && size > 0) label[0] = 0;
  if (!iterator || *iterator == PROJECT_ITER_END) return nullptr;
  int i = *iterator ? indexOfHandle(*iterator) : 0;
  if (i < 0 || i >= (int)gEntries.size()) {
    *iterator = PROJECT_ITER_END;
    return nullptr;
  }
  *iterator = i + 1 < (int)gEntries.size() ? gEntries[i + 1].item : PROJECT_ITER_END;
  if (label && size > 0) lstrcpynA(label, gEntries[i].record->label, size);
  return gEntries[i].record;
}

LPCSTR projectNextFilePath(HTREEITEM* item) {
  InfoTreeItem* r = projectNextItem(item, nullptr, 0);
  return r ? r->path : nullptr;
}

int projectContainsFile(LPCSTR path) { return gOpen && entryOfPath(path) ? 1 : 0; }

InfoTreeItem* projectFindFile(LPCSTR path) {
  Entry* e = entryOfPath(path);
  return e ? e->record : nullptr;
}

int projectGetActiveFile(LPSTR label, int size, InfoTreeItem** record) {
  if (label && size > 0) label[0] = 0;
  if (record) *record = nullptr;
  for (Entry& e : gEntries) {
    if (!(e.record->kind & INFO_KIND_ACTIVE)) continue;
    if (label && size > 0) lstrcpynA(label, e.record->label, size);
    if (record) *record = e.record;
    return 1;
  }
  return 0;
}

int projectGetActiveFilePath(LPSTR buffer, int size) {
  InfoTreeItem* r = nullptr;
  if (buffer && size > 0) buffer[0] = 0;
  if (!projectGetActiveFile(nullptr, 0, &r)) return 0;
  if (buffer && size > 0) lstrcpynA(buffer, r->path, size);
  return 1;
}

// Just a module of this project can become active; other paths are ignored and the old choice
// stays. The loop clears the mark everywhere else, so at most one file has it.
void projectSetActiveFile(LPCSTR path) {
  if (!projectIsModuleFileName(path)) return;
  Entry* active = entryOfPath(path);
  if (!active) return;
  for (Entry& e : gEntries) {
    DWORD was = e.record->kind;
    if (&e == active)
      e.record->kind |= INFO_KIND_ACTIVE;
    else
      e.record->kind &= ~INFO_KIND_ACTIVE;
    // The window is asked to repaint just the items whose state changed, as a rule the old active
    // file and the new one.
    if (e.record->kind != was) setItemBold(e);
  }
  syncStore();
  ideUpdateProjectFileCommands(1);
}

LPCSTR projectGetQueryFile(void) {
  for (Entry& e : gEntries)
    if (e.record->kind & INFO_KIND_QUERY) return e.record->path;
  return nullptr;
}

EdiDoc* ideOpenQueryFile(LPCSTR path) {
  if (!path || !*path || !ideEnsureFileExists(path)) return nullptr;
  EdiDoc* doc = ideOpenFile(path, 0, 0);
  if (!doc) return nullptr;
  EdiSetFlags(doc, IDE_EDITOR_QUERY_FILE);  // the word is replaced: a query file is no plain tab
  moduleSetQuerySlot(doc);
  return doc;
}

int projectOpenQueryFile(void) {
  LPCSTR query = projectGetQueryFile();
  return query && ideOpenQueryFile(query) ? 1 : 0;
}

// Works out where each file's DLL would be and compares the bare file names. A buffer passed as
// out must hold MAX_PATH characters.
int projectFindFileOfDllName(LPCSTR dllName, LPSTR out) {
  if (out) out[0] = 0;
  char dll[MAX_PATH];
  for (Entry& e : gEntries) {
    if (!projectModuleDllPath(e.record->path, dll)) continue;
    if (dllName && lstrcmpiA(projectFileNameOf(dll), dllName) == 0) {
      if (out) lstrcpynA(out, dll, MAX_PATH);
      return 1;
    }
  }
  return 0;
}

void projectGetDir(LPSTR out) { lstrcpynA(out, gProjectDir, MAX_PATH); }

void projectGetReleaseDir(LPSTR out) {
  out[0] = 0;
  if (gProjectDir[0]) lstrcpynA(out, releaseDir().c_str(), MAX_PATH);
}

void projectGetExePath(LPSTR out) {
  LPCSTR exe = projectExePath();
  lstrcpynA(out, exe ? exe : "", MAX_PATH);
}

LPCSTR projectGetFilePath(void) { return gOpen ? gProjectFile : ""; }

// Succeeds when the folder is there already. A plain file of that name is reported and left alone.
int projectMakeReleaseDir(void) {
  if (!gProjectDir[0]) return 0;
  std::string dir = releaseDir();
  DWORD a = GetFileAttributesA(dir.c_str());
  if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) return 1;
  if (a != INVALID_FILE_ATTRIBUTES) {
    ManAuxMsgBox(gIdeMainWindow, MB_OK | MB_ICONERROR, "Cannot create directory \n\"%s\"", dir.c_str());
    return 0;
  }
  if (!CreateDirectoryA(dir.c_str(), NULL)) {
    ManAuxMsgBox(gIdeMainWindow, MB_OK | MB_ICONERROR, "Error creating directory \n\"%s\"", dir.c_str());
    return 0;
  }
  return 1;
}

int projectIsProjectFileName(LPCSTR path) { return hasExtension(path, ".zqp") ? 1 : 0; }
int projectIsQueryFileName(LPCSTR path) { return hasExtension(path, ".zqq") ? 1 : 0; }
int projectIsModuleFileName(LPCSTR path) { return hasExtension(path, ".zq") ? 1 : 0; }

int projectIsCompilableFile(LPCSTR path) {
  return projectContainsFile(path) && (projectIsModuleFileName(path) || projectIsQueryFileName(path));
}

LPCSTR projectGetPreBuildText(LPCSTR path) {
  InfoTreeItem* r = projectFindFile(path);
  return r ? r->preBuild : nullptr;
}
LPCSTR projectGetPostBuildText(LPCSTR path) {
  InfoTreeItem* r = projectFindFile(path);
  return r ? r->postBuild : nullptr;
}
DWORD projectGetCodeFlags(LPCSTR path) {
  InfoTreeItem* r = projectFindFile(path);
  return r ? r->codeflags : 0;
}
DWORD projectGetVeskFlags(LPCSTR path) {
  InfoTreeItem* r = projectFindFile(path);
  return r ? r->veskflags : 0;
}
DWORD projectGetSyntFlags(LPCSTR path) {
  InfoTreeItem* r = projectFindFile(path);
  return r ? r->syntflags : 0;
}
int projectGetErrorLimit(LPCSTR path) {
  InfoTreeItem* r = projectFindFile(path);
  int limit = r ? (int)(r->bldflags & PROJECT_BLD_ERROR_LIMIT) : 0;
  // A limit of 0, or a path outside the project, counts as 1.
  return limit ? limit : 1;
}
int projectGetWarningsAsErrors(LPCSTR path) {
  InfoTreeItem* r = projectFindFile(path);
  return r && (r->bldflags & PROJECT_BLD_WARNINGS_AS_ERRORS) ? 1 : 0;
}
DWORD projectGetOptionBits(LPCSTR path) {
  InfoTreeItem* r = projectFindFile(path);
  return r ? r->bldflags & PROJECT_BLD_OPTION_MASK : 0;
}

void projectGetInstaller(int field, LPSTR out) {
  projectGetInstallerText(field, out);
  // A text that was set is given as it is. An empty script stays empty; the other fields get a
  // default, the tools folder from the IDE's own folder, the name and install folder from the
  // EXE's path without its extension.
  if (out[0] || field == PROJECT_INSTALLER_SCRIPT) return;
  if (field == PROJECT_INSTALLER_TOOLSDIR) {
    std::string dir = ideWithSeparator(gIdeInstallDir);
    lstrcpynA(out, (dir + "NSIS").c_str(), MAX_PATH);
    return;
  }
  char exe[MAX_PATH];
  projectGetExePath(exe);
  lstrcpynA(out, exe[0] ? projectBaseStem(exe).c_str() : "", MAX_PATH);
}

void projectSetInstaller(int field, LPCSTR text) { projectSetInstallerText(field, text); }

RtlModuleStateRecord* projectModuleState(void) { return &gModuleState; }

// ---- the project file ---------------------------------------------------------------------------
int projectWriteFile(void) {
  if (!gOpen) return 0;
  std::string out = "\r\n";
  char key[32];
  int n = 0;
  for (const Entry& e : gEntries) {
    const InfoTreeItem* r = e.record;
    std::snprintf(key, sizeof key, "file%d", n++);
    iniWriteSection(out, key);
    // Written relative to the project where that is possible, so that the folder can be moved with
    // its files.
    iniWriteString(out, "name", relative(r->path).c_str());
    writeCommands(out, "0prebuild", r->preBuild);
    writeCommands(out, "0postbuild", r->postBuild);
    iniWriteInt(out, "0codeflags", (int)r->codeflags);
    iniWriteInt(out, "0veskflags", (int)r->veskflags);
    iniWriteInt(out, "0syntflags", (int)r->syntflags);
    iniWriteInt(out, "0bldflags", (int)r->bldflags);
    iniWriteInt(out, "0tppt", (int)r->kind);
  }
  char exe[MAX_PATH];
  projectGetExePathSet(exe);
  if (exe[0]) {
    iniWriteSection(out, "EXE");
    // A program in the Release folder itself is named by its file name (either separator).
    std::string inRelease = releaseDir();
    size_t n = inRelease.size();
    // With "C:\P\Release", 12 characters, "C:\P\Release\a.exe" is written as "a.exe".
    // "C:\P\Release\sub\a.exe" has another separator after that and is written in full, as is a
    // program in "C:\P\Release2".
    bool there = lstrlenA(exe) > (int)n + 1 && lstrcmpiA(std::string(exe, n).c_str(), inRelease.c_str()) == 0 &&
                 projectIsSeparator(exe[n]) && !std::strpbrk(exe + n + 1, "\\/");
    iniWriteString(out, "name", there ? projectFileNameOf(exe) : exe);
  }
  iniWriteSection(out, "Installer");
  static const struct {
    int field;
    const char* key;
  } kTexts[] = {{PROJECT_INSTALLER_SCRIPT, "script"},
                {PROJECT_INSTALLER_APPNAME, "appname"},
                {PROJECT_INSTALLER_APPDIR, "appdir"},
                {PROJECT_INSTALLER_TOOLSDIR, "toolsdir"}};
  char text[MAX_PATH];
  for (const auto& t : kTexts) {
    projectGetInstallerText(t.field, text);
    if (text[0]) iniWriteString(out, t.key, text);
  }
  iniWriteInt(out, "flags", (int)projectGetInstallerFlags());
  std::string failed;
  if (iniWriteWholeFile(gProjectFile, out, &failed) != 0) {
    ManAuxMsgBox(gIdeMainWindow, MB_OK | MB_ICONERROR, "%s", failed.c_str());
    return 0;
  }
  return 1;
}

// Gives the number of files added, so 0 stands for a failure as well as for a project without
// files. createTree must have run, because the files go under its root, and the project folder
// must be set, because their names are relative to it.
int projectReadFile(LPCSTR path) {
  if (!gOpen || !path) return 0;
  Reading r{path, {}};
  if (!r.read(IniRules{&projectFileSection, &projectFileKey, true})) return 0;
  std::string value;
  r.text("EXE", "name", "", value, MAX_PATH - 1);
  projectSetExePath(value.c_str());
  static const struct {
    int field;
    const char* key;
  } kTexts[] = {{PROJECT_INSTALLER_APPNAME, "appname"},
                {PROJECT_INSTALLER_APPDIR, "appdir"},
                {PROJECT_INSTALLER_TOOLSDIR, "toolsdir"},
                {PROJECT_INSTALLER_SCRIPT, "script"}};
  for (const auto& t : kTexts) {
    r.text("Installer", t.key, "", value, MAX_PATH - 1);
    projectSetInstallerText(t.field, value.c_str());
  }
  projectSetInstallerFlags((DWORD)r.number("Installer", "flags", 14));

  // Every [fileN] section in the order of the file: one that cannot be read costs only itself.
  int count = 0;
  // Kept as a copy of the path and applied after the loop, when all the files are in. If several
  // sections carry the mark, the last one read wins.
  std::string active;
  for (const IniSection& f : r.ini.sections) {
    if (!isFileSection(f.name)) continue;
    LPCSTR section = f.name.c_str();
    std::string name;
    const IniKey* nameKey = iniFindKey(r.ini, section, "name");
    if (!nameKey) {
      iniAddDamage(r.ini, f.line, "[" + f.name + "] names no file; the section was not read");
      continue;
    }
    if (!r.text(section, "name", "", name, MAX_PATH - 1)) continue;
    if (name.empty()) {
      r.damage(nameKey, "[" + f.name + "] names no file; the section was not read");
      continue;
    }
    // Counts the files really added, so damaged sections do not use up the limit.
    if (count == kMaxProjectFiles) {
      iniAddDamage(r.ini, f.line, "more than " + std::to_string(kMaxProjectFiles) + " files; the rest were not read");
      break;
    }
    std::string full = resolve(name.c_str());
    if (full.empty()) {
      r.damage(nameKey, "the path of \"" + name + "\" is too long; the section was not read");
      continue;
    }
    // projectAddFileItem would find the duplicate too, but with a message box for each. Here it
    // becomes a line in the report.
    if (entryOfPath(full.c_str())) {
      r.damage(nameKey, "\"" + name + "\" is already part of the project; [" + f.name + "] was not read");
      continue;
    }
    std::string buildName;
    r.text(section, "0buildname", "Release", buildName, IDE_BUILD_NAME_SIZE - 1);
    if (buildName.empty()) buildName = "Release";
    ProjectFileSettings s;
    std::memset(&s, 0, sizeof s);
    std::string commands;
    if (readCommands(r, section, "0postbuild", commands))
      lstrcpynA(s.postBuild, commands.c_str(), sizeof s.postBuild);
    else
      ManAuxMsgBox(gIdeMainWindow, MB_OK | MB_ICONERROR, "Failed to restore postbuild commands for file\n \"%s\"\n",
                   name.c_str());
    // A text that cannot be restored is announced and stays empty, but the file itself still joins
    // the project.
    if (readCommands(r, section, "0prebuild", commands))
      lstrcpynA(s.preBuild, commands.c_str(), sizeof s.preBuild);
    else
      ManAuxMsgBox(gIdeMainWindow, MB_OK | MB_ICONERROR, "Failed to restore prebuild commands for file\n \"%s\"\n",
                   name.c_str());
    s.codeflags = (DWORD)r.number(section, "0codeflags", 0);
    s.veskflags = (DWORD)r.number(section, "0veskflags", 0);
    s.syntflags = (DWORD)r.number(section, "0syntflags", 0);
    s.bldflags = (DWORD)r.number(section, "0bldflags", 0);
    DWORD kind = (DWORD)r.number(section, "0tppt", 0);
    // A missing kind, or one written as 0, means a module.
    if (kind == 0) kind = INFO_KIND_MODULE;
    bool query = (kind & INFO_KIND_QUERY) || projectIsQueryFileName(name.c_str());
    s.bldflags = normaliseBldflags(s.bldflags, query);
    // The active mark is held back, since projectSetActiveFile is what keeps it to a single file.
    HTREEITEM item = projectAddFileItem(full.c_str(), kind & ~INFO_KIND_ACTIVE, &s);
    if (!item) {
      iniAddDamage(r.ini, f.line, "\"" + name + "\" could not be added to the project");
      continue;
    }
    count++;
    // The new entry is at its sorted place, not at the end, so it is looked up by its handle.
    int at = indexOfHandle(item);
    if (at >= 0) infoSetTreeItemText(&gEntries[at].record->buildName, buildName.c_str());
    if ((kind & INFO_KIND_ACTIVE) && at >= 0) active = gEntries[at].record->path;
  }
  if (!active.empty()) projectSetActiveFile(active.c_str());
  r.report("The project file");
  return count;
}

// ---- project.ini --------------------------------------------------------------------------------
int projectWriteIni(void) {
  if (!gOpen || !projectMakeReleaseDir()) return 0;
  std::string out = "\r\n";
  const RtlModuleStateRecord& m = gModuleState;
  iniWriteSection(out, "RTL");
  // The log path may fill its array without a NUL, so its length is bounded by the array.
  std::string log(m.logPath, strnlen(m.logPath, sizeof m.logPath));
  iniWriteString(out, "LogFileName", log.c_str());
  iniWriteInt(out, "flags", (int)m.flags);
  iniWriteInt(out, "wl", m.left);
  iniWriteInt(out, "wt", m.top);
  iniWriteInt(out, "wr", m.right);
  iniWriteInt(out, "wb", m.bottom);
  iniWriteInt(out, "show", (int)m.showCommand);
  iniWriteInt(out, "TTYcolumns", m.width);
  iniWriteInt(out, "TTYlines", m.height);
  iniWriteInt(out, "TTYflags", (int)m.noWrap);
  iniWriteInt(out, "bg", (int)m.background);
  iniWriteInt(out, "fg", (int)m.text);

  iniWriteSection(out, "Files");
  int written = 0, top = 0;
  EdiDoc* selected = ideGetActiveEditor();
  char key[32], value[MAX_PATH + 64];
  for (int i = 0; i < ideEditorCount(); i++) {
    EdiDoc* d = ideEditorAt(i);
    // Read-only listings and untitled files have no file to reopen.
    if (!d || (EdiGetFlags(d) & (IDE_EDITOR_LISTING | IDE_EDITOR_UNTITLED)) || !d->fileName[0]) continue;
    int line = 0, column = 0;
    EdiGetLineCol(d, &line, &column);
    // A file of the project is written relative to it, any other file with the path its editor
    // has.
    std::string path = projectContainsFile(d->fileName) ? relative(d->fileName) : std::string(d->fileName);
    std::snprintf(key, sizeof key, "file%d", written);
    std::snprintf(value, sizeof value, "%s,%d,%d,%d,%d", path.c_str(), line, column, (int)EdiGetFlags(d),
                  (int)d->openFlags);
    iniWriteString(out, key, value);
    // "top" is a number in the written list, not an editor's index. With a listing first, then
    // a.zq and b.zq, the active b.zq is file1 and top is 1.
    if (d == selected) top = written;
    written++;
  }
  if (written) iniWriteInt(out, "top", top);

  iniWriteSection(out, "Modules");
  // Held while the table is read, since a module unloaded meanwhile would take its path along.
  moduleTableLock();
  int n = 0;
  for (int i = 1; i < moduleTableCount() && i < MODULE_TABLE_SIZE; i++) {
    if (!moduleTable[i].path || !moduleTable[i].path[0]) continue;
    std::snprintf(key, sizeof key, "module%d", n++);
    iniWriteString(out, key, relative(moduleTable[i].path).c_str());
  }
  moduleTableUnlock();

  iniWriteSection(out, "TTY");
  iniWriteHex(out, "Font", (const BYTE*)&m.font, (int)sizeof m.font);
  // The debugger writes its own sections; without it they stay as they were read.
  if (debugIsAvailable()) {
    // The debugger writes to a FILE, so its sections go through a temporary one. If none can be
    // made, the sections read at the opening are written again and no breakpoints are lost from
    // the file.
    if (FILE* sections = std::tmpfile()) {
      debugSaveWorkspace(sections);
      std::fflush(sections);
      // Also required between writing to a stream and reading from it.
      std::rewind(sections);
      char piece[1024];
      size_t n;
      while ((n = std::fread(piece, 1, sizeof piece, sections)) > 0) out.append(piece, n);
      std::fclose(sections);
    } else {
      out += gDebuggerSections;
    }
  } else {
    out += gDebuggerSections;
  }
  return iniWriteWholeFile(iniPath().c_str(), out) == 0 ? 1 : 0;
}

// Expects defaultModuleState to have filled gModuleState and the project folder to be set. A
// missing file leaves the defaults in force; just a file that cannot be read gives 0.
int projectReadIni(void) {
  if (!gOpen) return 0;
  std::string path = iniPath();
  Reading r{path.c_str(), {}};
  if (!r.read(IniRules{&iniSection, &iniKey, true})) return 0;
  RtlModuleStateRecord& m = gModuleState;
  m.flags = (DWORD)r.number("RTL", "flags", 0);
  m.left = r.number("RTL", "wl", 100);
  m.top = r.number("RTL", "wt", 100);
  m.right = r.number("RTL", "wr", 450);
  m.bottom = r.number("RTL", "wb", 240);
  m.showCommand = (DWORD)r.number("RTL", "show", 1);
  m.width = r.number("RTL", "TTYcolumns", 132);
  m.height = r.number("RTL", "TTYlines", 512);
  m.noWrap = (DWORD)r.number("RTL", "TTYflags", 0);
  m.background = (COLORREF)r.number("RTL", "bg", 0);
  m.text = (COLORREF)r.number("RTL", "fg", 16777215);
  // The path from the settings is the default, so it stays when the key is missing or its text
  // cannot be used.
  std::string log(m.logPath, strnlen(m.logPath, sizeof m.logPath)), value;
  if (r.text("RTL", "LogFileName", log.c_str(), value, sizeof m.logPath - 1)) lstrcpynA(m.logPath, value.c_str(), sizeof m.logPath);

  // The lists in the order of the file; a line that cannot be read costs only itself.
  if (const IniSection* modules = iniFindSection(r.ini, "Modules")) {
    int loaded = 0;
    for (const IniKey& k : modules->keys) {
      if (k.bare || !isNumbered(k.key, "module")) continue;
      if (!r.text("Modules", k.key.c_str(), "", value, MAX_PATH - 1) || value.empty()) continue;
      std::string module = resolve(value.c_str());
      if (module.empty()) {
        r.damage(&k, "the path of module \"" + value + "\" is too long");
        continue;
      }
      // Counts the attempts and stops after as many as the table has slots, so a long damaged list
      // cannot keep the opening busy.
      if (loaded++ == MODULE_TABLE_SIZE) break;
      moduleLoad(module.c_str());
    }
  }

  std::vector<EdiDoc*> opened;
  int topAt = -1, top = r.number("Files", "top", 0);
  if (const IniSection* files = iniFindSection(r.ini, "Files")) {
    for (const IniKey& k : files->keys) {
      if (k.bare || !isNumbered(k.key, "file")) continue;
      if (opened.size() >= (size_t)kMaxIniFiles) break;
      std::string line, file;
      int numbers[4];
      // The limit is that of a line, not of a path; parseFileLine checks the path's length after
      // taking the numbers off.
      if (!r.text("Files", k.key.c_str(), "", line, kValueBuffer - 2) || line.empty()) continue;
      if (!parseFileLine(line, file, numbers)) {
        r.damage(&k, "\"" + k.key + "=" + Reading::shown(line) + "\" is not an open file's line; the file was not opened");
        continue;
      }
      std::string full = resolve(file.c_str());
      if (full.empty()) {
        r.damage(&k, "the path of the open file \"" + Reading::shown(file) + "\" is too long");
        continue;
      }
      DWORD ideFlags = (DWORD)numbers[2];
      // The query file goes through its own function, which also gives its editor the query slot.
      EdiDoc* doc = (ideFlags & IDE_EDITOR_QUERY_FILE) ? ideOpenQueryFile(full.c_str())
                                                       : ideOpenFile(full.c_str(), 0, (DWORD)numbers[3]);
      if (!doc) continue;
      // The saved flags replace those set at the opening. A line or column below 0 is taken as 0.
      EdiSetFlags(doc, ideFlags);
      EdiSetLineCol(doc, numbers[0] < 0 ? 0 : numbers[0], numbers[1] < 0 ? 0 : numbers[1]);
      // "top" counts the lines written, which are the lines read here.
      if (std::atoi(k.key.c_str() + 4) == top) topAt = (int)opened.size();
      opened.push_back(doc);
    }
  }
  if (!opened.empty()) {
    // When the file that was on top is not among the opened ones, the number is tried as a
    // position, so that some editor still comes to the front.
    if (topAt < 0 && top >= 0 && top < (int)opened.size()) topAt = top;
    if (topAt >= 0) ideActivateEditor(opened[topAt]);
  }

  LOGFONTA font;
  if (const IniKey* k = iniFindKey(r.ini, "TTY", "Font")) {
    if (iniReadHex("TTY", "Font", (BYTE*)&font, (int)sizeof font, r.ini.text.c_str())) {
      // The bytes come from a file, so the face name is given its end here before anything reads
      // it as a string. On a failed read the font from the settings stays.
      font.lfFaceName[LF_FACESIZE - 1] = 0;
      m.font = font;
    } else {
      r.damage(k, "the console font cannot be restored");
    }
  }
  // Kept besides being passed to the debugger, as projectWriteIni writes this text back when the
  // debugger is not available.
  gDebuggerSections = debuggerSections(r.ini);
  debugLoadWorkspace(gDebuggerSections.c_str());
  r.report("The project settings file");
  return 1;
}

// ---- open, save, close --------------------------------------------------------------------------
int projectOpen(LPCSTR path, int addToRecent) {
  IDEMsgClearWindow(MSG_PANE_BUILD);
  if (!path || !*path) return 0;
  if (!ideIsValidFileName(path)) return 0;
  char full[MAX_PATH];
  DWORD n = GetFullPathNameA(path, MAX_PATH, full, NULL);
  // The new file is looked for before the old project is closed, so a mistyped path costs the user
  // nothing.
  DWORD a = n && n < MAX_PATH ? GetFileAttributesA(full) : INVALID_FILE_ATTRIBUTES;
  if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY)) {
    MsgPrintf("\nProject file \"%s\" not found.\n", path);
    return 0;
  }
  if (!projectClose()) return 0;
  // Keeps the separator: "C:\P\a.zqp" gives "C:\P\". The folder is set before the files are read,
  // because resolve puts it in front of each relative name.
  std::string folder(full, projectFileNameOf(full) - full);
  SetCurrentDirectoryA(folder.c_str());
  lstrcpynA(gProjectDir, folder.c_str(), MAX_PATH);
  projectSetFolder(folder.c_str());
  lstrcpynA(gProjectFile, full, MAX_PATH);
  lstrcpynA(gProjectName, projectBaseStem(full).c_str(), MAX_PATH);

  HANDLE activity = IDEMsgBarberPoleStart("Restoring project settings...");
  gDebuggerSections.clear();
  // Before project.ini is read, so that nothing of the previous project is left where the new one
  // has no entry.
  defaultModuleState(&gModuleState);
  if (!createTree(full, gProjectName)) {
    IDEMsgBarberPoleStop(activity, NULL);
    MsgPrintf("\nERROR: Failed to create the project tree.\n");
    return 0;
  }
  projectReadFile(full);
  projectReadIni();
  SetModuleState(&gModuleState);
  char text[MAX_PATH];
  // Reads each field with its default and stores the result, so a default taken from the EXE is
  // from now on the project's own text. This has to wait for projectReadFile, which sets the EXE
  // path.
  for (int field : {PROJECT_INSTALLER_APPNAME, PROJECT_INSTALLER_APPDIR, PROJECT_INSTALLER_TOOLSDIR}) {
    projectGetInstaller(field, text);
    projectSetInstallerText(field, text);
  }
  infoRefreshModulesIde();
  if (EdiDoc* d = ideGetActiveEditor()) EdiSetFocus(d);
  IDEMsgBarberPoleStop(activity, NULL);

  if (addToRecent) ideRecentListPush(1, full, 0);
  MsgPrintf("\nLoaded project \"%s\"\n", gProjectName);
  ideSetCommandState(40049, IDE_STATE_ENABLED);
  // Build All and the commands of the active file follow the project just read (without an
  // active file Build All would otherwise stay disabled until some build had ended).
  ideUpdateBuildCommands(1);
  ideUpdateMainTitle();
  return 1;
}

// Gives 1 in any case, also without a project; projectWriteFile shows its own message when it
// fails.
int projectSave(void) {
  if (!gOpen) return 1;
  HANDLE activity = IDEMsgBarberPoleStart("Saving project settings...");
  projectWriteFile();
  RtlModuleStateRecord state;
  std::memset(&state, 0, sizeof state);
  state.size = RTL_MODULE_STATE_SIZE;
  // The console window may have been moved or resized since the opening, so its present state is
  // fetched before project.ini is written. If that fails, the last known state is saved.
  if (GetModuleState(&state)) {
    state.size = RTL_MODULE_STATE_SIZE;
    gModuleState = state;
  }
  projectWriteIni();
  IDEMsgBarberPoleStop(activity, NULL);
  return 1;
}

// Gives 0 while a build runs and nothing has been touched. Otherwise the project is gone when this
// returns, and the result is that of closing the editors.
int projectClose(void) {
  if (!ideCheckNotCompiling()) return 0;
  if (!gOpen) return 1;
  // Saving comes before everything else: the project file is made from the list that clearTree
  // empties, and project.ini from the editors and modules that are closed further down.
  ideSaveAllFiles();
  settingsSave();  // the project's files and project.ini too
  clearTree();
  projectSetFolder(NULL);
  infoClearTrees();
  moduleUnloadAll();
  int closed = ideCloseAllEditors(1);
  gProjectDir[0] = 0;
  gProjectFile[0] = 0;
  gProjectName[0] = 0;
  ideSetCommandState(40049, 0);
  ideUpdateMainTitle();
  return closed;
}

// The folder must exist already; newproject.cpp makes it. The arguments and path lengths are
// checked before the open project is closed.
int projectCreate(LPCSTR name, LPCSTR folder, int createFiles) {
  if (!name || !*name || !folder || !*folder) return 0;
  std::string dir = fullOf(folder);
  if (dir.empty()) return 0;
  dir = ideWithSeparator(dir);
  std::string file = dir + name + ".ZqP";
  std::string query = dir + name + "Query.ZqQ";
  // The query file has the longest name of those made here. Testing it first means no path is cut
  // when it is copied into a buffer of MAX_PATH.
  if (query.size() >= MAX_PATH || file.size() >= MAX_PATH) return 0;
  if (!projectClose()) return 0;
  SetCurrentDirectoryA(dir.c_str());
  lstrcpynA(gProjectDir, dir.c_str(), MAX_PATH);
  projectSetFolder(dir.c_str());
  lstrcpynA(gProjectFile, file.c_str(), MAX_PATH);
  lstrcpynA(gProjectName, name, MAX_PATH);
  gDebuggerSections.clear();
  defaultModuleState(&gModuleState);
  SetModuleState(&gModuleState);
  if (!createTree(gProjectFile, gProjectName)) {
    MsgPrintf("\nERROR: Failed to create the project tree.\n");
    return 0;
  }
  // The query file joins the list before it exists on disk; projectCreateTemplates writes it when
  // the user asked for files.
  projectAddFileItem(query.c_str(), INFO_KIND_QUERY, NULL);

  ideRecentListPush(IDE_RECENT_PROJECTS, gProjectFile, 0);
  // The EXE and installer fields as a project without settings has them (the EXE named after the
  // query file, the application name and install folder after the EXE).
  projectSetExePath(NULL);
  projectSetInstallerFlags(14);
  projectSetInstallerText(PROJECT_INSTALLER_SCRIPT, "");
  char text[MAX_PATH];
  for (int field : {PROJECT_INSTALLER_APPNAME, PROJECT_INSTALLER_APPDIR, PROJECT_INSTALLER_TOOLSDIR}) {
    // Emptied first, or projectGetInstaller would find the text of the project that was open
    // before and give that instead of the default.
    projectSetInstallerText(field, "");
    projectGetInstaller(field, text);
    projectSetInstallerText(field, text);
  }
  ideSetCommandState(40049, IDE_STATE_ENABLED);
  ideUpdateBuildCommands(1);
  ideUpdateMainTitle();
  return createFiles ? projectCreateTemplates(dir.c_str(), name) : 1;
}

// ---- commands -----------------------------------------------------------------------------------
int projectCommand(int id) {
  switch (id) {
    case 40007: {
      if (isBusyRefused()) return 1;
      char file[MAX_PATH];
      if (ideFileDialog(gIdeMainWindow, file, MAX_PATH, 3, "Open Project", NULL, "zqp", IDE_FD_OPEN | IDE_FD_CAPITALS,
                        NULL, NULL) &&
          !projectOpen(file, 1))
        MsgPrintf("\nERROR: Failed to open project %s\n", file);
      return 1;
    }
    case 40008:
      if (isBusyRefused()) return 1;
      if (gOpen) projectSave();
      return 1;
    case 40009:
      if (isBusyRefused()) return 1;
      if (!gOpen) {
        ideNotApplicable();
        return 1;
      }
      projectClose();
      return 1;
    case 40049:
      if (!gOpen) {
        ideNotApplicable();
        return 1;
      }
      if (!projectGetQueryFile()) {
        ManAuxMsgBox(gIdeMainWindow, MB_OK | MB_ICONERROR,
                     "Error opening query file.\nPlease use \"Add Files to Project...\"\nto include a query file in "
                     "this project.");
        return 1;
      }
      projectOpenQueryFile();
      return 1;
  }
  return 0;
}

// The root is not in the list of entries, so with the project's own line selected nothing is
// opened.
void projectOpenSelectedItem(void) {
  if (!ghwndProjectTree) return;
  HTREEITEM item = (HTREEITEM)SendMessageA(ghwndProjectTree, TVM_GETNEXTITEM, TVGN_CARET, 0);
  int i = item ? indexOfHandle(item) : -1;
  if (i < 0) return;
  InfoTreeItem* r = gEntries[i].record;
  if (r->kind & INFO_KIND_QUERY) {
    ideOpenQueryFile(r->path);
  } else if (ideEnsureFileExists(r->path)) {
    // The tab flag is added to the flags the editor has; a query file above gets its flags from
    // ideOpenQueryFile instead.
    if (EdiDoc* d = ideOpenFile(r->path, 1, 0)) EdiSetFlags(d, EdiGetFlags(d) | IDE_EDITOR_TAB);
  }
}

// ---- adding files -------------------------------------------------------------------------------
void infoRefreshProjectImages(void) {
  if (!ghwndProjectTree) return;
  for (Entry& e : gEntries) {
    TVITEMA item;
    std::memset(&item, 0, sizeof item);
    item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    item.hItem = e.item;
    item.iImage = item.iSelectedImage = imageOf(e.record);
    SendMessageA(ghwndProjectTree, TVM_SETITEMA, 0, (LPARAM)&item);
  }
}

// Adds with the default settings. A module becomes the active file and, if it is already open, its
// editor comes to the front; 0 means that the file did not join.
int projectAddFile(DWORD kind, LPCSTR path) {
  HTREEITEM item = projectAddFileItem(path, kind, NULL);
  int i = item ? indexOfHandle(item) : -1;
  if (i < 0) return 0;
  LPCSTR full = gEntries[i].record->path;
  if (projectIsModuleFileName(full)) {
    std::string copy = full;
    projectSetActiveFile(copy.c_str());
    if (EdiDoc* d = ideFindEditor(copy.c_str())) ideActivateEditor(d);
  }
  return 1;
}

namespace {

// What the dialog for a file outside the project folder is given and gives back. The path is
// borrowed from the caller, who must keep it until the dialog has closed; chosen counts just when
// the result is IDOK.
struct OutsideFile {
  LPCSTR path;
  std::string chosen;
};

INT_PTR CALLBACK outsideFileProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  OutsideFile* f = (OutsideFile*)GetWindowLongPtrA(dialog, DWL_USER);
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWL_USER, lParam);
      SetDlgItemTextA(dialog, 1046, ((OutsideFile*)lParam)->path);
      return TRUE;
    case WM_COMMAND:
      // Messages can arrive before WM_INITDIALOG has stored the pointer.
      if (!f) return FALSE;
      if (LOWORD(wParam) == 1045) {
        std::string copy = std::string(gProjectDir) + projectFileNameOf(f->path);
        // FALSE lets the copy replace a file of the same name in the project folder. A failed copy
        // ends the dialog like Cancel, so the file is not added.
        if (!CopyFileA(f->path, copy.c_str(), FALSE)) {
          MsgPrintf("\nERROR: Failed to copy file from \"%s\" to \"%s\"\n", f->path, copy.c_str());
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        }
        f->chosen = copy;
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == 1050) {
        f->chosen = f->path;
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

bool insideProjectFolder(LPCSTR path) {
  size_t n = std::strlen(gProjectDir);
  // The folder ends in a separator, so "C:\P2\a.zq" is not taken to be inside "C:\P\". Files in
  // its subfolders are.
  return n && std::strlen(path) > n && lstrcmpiA(std::string(path, n).c_str(), gProjectDir) == 0;
}

// The add check of a file about to join the project; false when it is refused.  *out the path to
// add (a copy in the project folder when the user chose one).
bool addCheck(LPCSTR path, std::string* out) {
  // The questions go from the certain refusal to the matters of choice: a folder is turned down at
  // once, a missing or binary file needs a Yes, and just then comes the question where an outside
  // file is to live.
  std::string full = fullOf(path);
  DWORD a = GetFileAttributesA(full.c_str());
  if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) {
    ManAuxMsgBox(gIdeMainWindow, MB_OK | MB_ICONERROR, "Inalid file name \"%s\"\nDirectory of the same name exists!",
                 full.c_str());
    return false;
  }
  if (a == INVALID_FILE_ATTRIBUTES) {
    if (ManAuxMsgBox(gIdeMainWindow, MB_YESNO | MB_ICONQUESTION,
                     "The file \"%s\" does not exist.\nDo you want to reference it anyway?", full.c_str()) != IDYES)
      return false;
  } else if (EdiDetectIsFileBinary(full.c_str()) &&
             ManAuxMsgBox(gIdeMainWindow, MB_YESNO | MB_ICONQUESTION,
                          "The file \n\n\"%s\"\n\ncontains non-ASCII characters.\nDo you want to include it anyway?",
                          full.c_str()) != IDYES) {
    return false;
  }
  *out = full;
  if (!insideProjectFolder(full.c_str())) {
    OutsideFile f{full.c_str(), std::string()};
    if (DialogBoxParamA(gIdeInstance, MAKEINTRESOURCEA(146), gIdeMainWindow, outsideFileProc, (LPARAM)&f) != IDOK)
      return false;
    *out = f.chosen;
  }
  return true;
}

}  // namespace

void projectAddFilesDialog(DWORD kind) {
  if (!gOpen || isBusyRefused()) return;
  std::vector<char> buffer(2600, 0);
  if (!ideFileDialog(gIdeMainWindow, buffer.data(), (int)buffer.size(), 2, "Add Files to Project", NULL, "", 0x421,
                     gProjectDir, NULL))
    return;
  // Sets the last character to NUL and adds one more, so the walk through the names ends inside
  // the buffer even if the dialog filled it completely.
  buffer.back() = 0;
  buffer.push_back(0);
  // "folder\0name\0name\0\0" for several files, one full path for one.
  std::vector<std::string> paths;
  const char* first = buffer.data();
  const char* next = first + std::strlen(first) + 1;
  // "C:\P\0a.zq\0b.zq\0\0" gives "C:\P\a.zq" and "C:\P\b.zq". With one file the first string is
  // the whole path and the next one is empty.
  if (*next) {
    for (const char* name = next; *name; name += std::strlen(name) + 1) {
      char path[MAX_PATH];
      int n = std::snprintf(path, sizeof path, "%s%s", ideWithSeparator(first).c_str(), name);
      // A joined path that does not fit is left out, not cut.
      if (n > 0 && n < (int)sizeof path) paths.push_back(path);
    }
  } else if (*first) {
    paths.push_back(first);
  }
  HTREEITEM selected =
      ghwndProjectTree ? (HTREEITEM)SendMessageA(ghwndProjectTree, TVM_GETNEXTITEM, TVGN_CARET, 0) : NULL;
  if (selected) SendMessageA(ghwndProjectTree, TVM_EXPAND, TVE_COLLAPSE, (LPARAM)selected);
  for (const std::string& p : paths) {
    std::string chosen;
    if (addCheck(p.c_str(), &chosen)) projectAddFile(kind, chosen.c_str());
  }
  if (selected) SendMessageA(ghwndProjectTree, TVM_EXPAND, TVE_EXPAND, (LPARAM)selected);
}

void projectDropFiles(HDROP drop) {
  std::vector<std::string> paths;
  UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; i++) {
    char path[MAX_PATH];
    UINT n = DragQueryFileA(drop, i, nullptr, 0);
    // The length was asked for first, so a name too long for the buffer is passed over instead of
    // being taken in part.
    if (n == 0 || n >= sizeof path || DragQueryFileA(drop, i, path, sizeof path) != n) continue;
    paths.push_back(path);
  }
  // The names have been copied, so the handle is released here, ahead of all the early returns
  // below.
  DragFinish(drop);
  if (projectIsBusy() || ideIsInstallerBusy()) {
    MsgPrintf("Cannot modify the current project at this time. Dropped files ignored.\n");
    return;
  }
  // A single project file is opened. Among several files, or while a project is being filled, it
  // is reported and skipped.
  if (paths.size() == 1 && projectIsProjectFileName(paths[0].c_str())) {
    projectOpen(paths[0].c_str(), 1);
    return;
  }
  if (!gOpen) return;
  for (const std::string& p : paths) {
    if (projectIsProjectFileName(p.c_str())) {
      MsgPrintf("Unexpected dropped project file: \n\n \"%s\"\n\nFile ignored.\n", p.c_str());
      continue;
    }
    std::string chosen;
    if (addCheck(p.c_str(), &chosen)) projectAddFile(INFO_KIND_MODULE, chosen.c_str());
  }
}

// On success the list owns newRecord and the old one is freed; on 0 both still belong to the
// caller. The place in the list does not change, so the new label should sort like the old one.
int projectReplaceItem(InfoTreeItem* oldRecord, InfoTreeItem* newRecord) {
  for (Entry& e : gEntries) {
    if (e.record != oldRecord) continue;
    if (ghwndProjectTree) {
      TVITEMA item;
      std::memset(&item, 0, sizeof item);
      item.mask = TVIF_PARAM | TVIF_HANDLE;
      item.hItem = e.item;
      // The window gets the new pointer before the old record is freed.
      item.lParam = (LPARAM)newRecord;
      SendMessageA(ghwndProjectTree, TVM_SETITEMA, 0, (LPARAM)&item);
    }
    e.record = newRecord;
    infoFreeTreeItem(oldRecord);
    syncStore();
    return 1;
  }
  return 0;
}

// Fills another tree with the files as a flat list without the root. Its items carry the project's
// own records, so they are good just as long as those files stay in the project.
int projectCopyTreeTo(HWND tree) {
  if (!tree) return 0;
  if (ghwndProjectTree) {
    SendMessageA(tree, TVM_SETIMAGELIST, TVSIL_NORMAL,
                 SendMessageA(ghwndProjectTree, TVM_GETIMAGELIST, TVSIL_NORMAL, 0));
    SendMessageA(tree, TVM_SETBKCOLOR, 0, SendMessageA(ghwndProjectTree, TVM_GETBKCOLOR, 0, 0));
  }
  for (Entry& e : gEntries) {
    TVINSERTSTRUCTA is;
    std::memset(&is, 0, sizeof is);
    is.hParent = TVI_ROOT;
    is.hInsertAfter = TVI_LAST;
    is.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    is.item.pszText = e.record->label;
    is.item.lParam = (LPARAM)e.record;
    is.item.iImage = is.item.iSelectedImage = imageOf(e.record);
    SendMessageA(tree, TVM_INSERTITEMA, 0, (LPARAM)&is);
  }
  return 1;
}
