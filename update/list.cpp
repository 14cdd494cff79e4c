// The update list "update_incr.txt", the file CRC, and the list generator's scan and save.
#include "update.h"

#include <cstring>

namespace {

// Compares a release list with an installation folder, and builds such a list from a folder.
// Reading decodes the downloaded text line by line, parses it, checks that the path stays below
// the root, then compares the local file's CRC with the listed one; what is missing or differs
// goes to the caller. The generator walks a folder into rows, and the save writes the checked ones
// in the format the parser reads. Both directions take their CRCs from the same function, so a
// change to how a file is summed invalidates lists already published. Failures are shown through
// the UpdateUi passed in and returned as false.
struct CrcTable {
  DWORD t[256];
  CrcTable() {
    // Each entry is the effect of eight shifts of one byte, low bit first. For i = 128 seven
    // shifts bring c to 1, and the eighth finds the low bit set, so t[128] is 0xEDB88320.
    for (DWORD i = 0; i < 256; i++) {
      DWORD c = i;
      for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
  }
};
// Filled during static initialisation, so a static initialiser in another source file cannot count
// on it being ready.
const CrcTable kCrc;

const WCHAR kCaption[] = TEXT("Zoquel Software Update");

// Reads a little-endian WORD or DWORD at off of an image of size n; false past its end.
bool get16(const BYTE* p, ULONGLONG n, ULONGLONG off, DWORD* v) {
  // The sum is 64-bit, so an offset taken from a DWORD in the file cannot wrap round and pass the
  // test.
  if (off + 2 > n) return false;
  *v = p[off] | (p[off + 1] << 8);
  return true;
}
bool get32(const BYTE* p, ULONGLONG n, ULONGLONG off, DWORD* v) {
  // With n = 0x40 a read at 0x3C just fits: 0x40 > 0x40 is false. The top byte is widened to DWORD
  // before its shift, which would otherwise reach the sign bit of an int.
  if (off + 4 > n) return false;
  *v = p[off] | (p[off + 1] << 8) | (p[off + 2] << 16) | (static_cast<DWORD>(p[off + 3]) << 24);
  return true;
}

// The CRC chained over the raw data of every section of a PE image, every offset checked
// against the image: a file that is not a PE image or whose tables run past its end has none.
bool sectionsCrc(const BYTE* p, ULONGLONG n, DWORD* crc) {
  DWORD pe, sig, count, optSize;
  // 0x40 is the size of the DOS header, whose last field, at 0x3C, holds the offset of the PE
  // signature.
  if (n < 0x40 || p[0] != 'M' || p[1] != 'Z') return false;
  if (!get32(p, n, 0x3C, &pe) || !get32(p, n, pe, &sig) || sig != 0x00004550) return false;
  if (!get16(p, n, pe + 6ull, &count) || !get16(p, n, pe + 20ull, &optSize)) return false;
  // The section table follows the 4-byte signature, the 20-byte file header and the optional
  // header, whose size varies between images.
  ULONGLONG table = pe + 24ull + optSize;
  // One test covers the whole table of 40-byte headers, which is why the results of the two reads
  // in the loop can be ignored.
  if (table + 40ull * count > n) return false;
  DWORD r = kUpdCrcStart;
  for (DWORD i = 0; i < count; i++) {
    DWORD rawSize = 0, rawOff = 0;
    get32(p, n, table + 40ull * i + 16, &rawSize);
    get32(p, n, table + 40ull * i + 20, &rawOff);
    if (static_cast<ULONGLONG>(rawOff) + rawSize > n) return false;
    // The returned value is already inverted and goes in again as it is, so the result differs
    // from one CRC over the joined sections. Headers and data outside the sections do not count.
    // Lists depend on this exact chaining.
    r = updateCrcUpdate(p + rawOff, rawSize, r);
  }
  *crc = r;
  return true;
}

bool peFileCrc(const WString& path, DWORD* crc, UpdateUi& ui) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, NULL);
  if (f == INVALID_HANDLE_VALUE) {
    ui.box(TEXT("Error opening file ") + path, MB_OKCANCEL | MB_ICONERROR);
    return false;
  }
  LARGE_INTEGER size;
  // A file of length zero cannot be mapped, so it fails here, without a box.
  if (!GetFileSizeEx(f, &size) || size.QuadPart == 0) {
    CloseHandle(f);
    return false;
  }
  HANDLE m = CreateFileMappingW(f, NULL, PAGE_READONLY, 0, 0, NULL);
  if (!m) {
    CloseHandle(f);
    ui.box(TEXT("Error mapping file ") + path, MB_OKCANCEL | MB_ICONERROR);
    return false;
  }
  const BYTE* view = static_cast<const BYTE*>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0));
  bool ok = false;
  if (!view) {
    ui.box(TEXT("Error MapViewOfFile ") + path, MB_OKCANCEL | MB_ICONERROR);
  } else {
    // The CRC is written on success alone; after a failure the caller's variable keeps its old
    // value.
    ok = sectionsCrc(view, static_cast<ULONGLONG>(size.QuadPart), crc);
    if (!ok) ui.box(TEXT("\nupdateCrcDllChecksumFile: Exception\n"), MB_OKCANCEL | MB_ICONERROR);
    UnmapViewOfFile(view);
  }
  CloseHandle(m);
  CloseHandle(f);
  return ok;
}

bool plainFileCrc(const WString& path, DWORD* crc, UpdateUi& ui) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, NULL);
  if (f == INVALID_HANDLE_VALUE) {
    ui.box(TEXT("Error opening file ") + path, MB_OKCANCEL | MB_ICONERROR);
    return false;
  }
  LARGE_INTEGER size;
  // With an unknown size, the comparison after the loop fails as soon as anything has been read.
  if (!GetFileSizeEx(f, &size)) size.QuadPart = 0;
  std::vector<BYTE> buf(1 << 16);
  // The CRC of the whole file, read in pieces: each piece continues from the inverted result of
  // the one before, which is where one pass over the whole would stand.
  DWORD r = kUpdCrcStart;
  bool first = true;
  ULONGLONG total = 0;
  bool ok = true;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(f, buf.data(), static_cast<DWORD>(buf.size()), &got, NULL)) {
      ok = false;
      break;
    }
    if (got == 0) break;
    r = updateCrcUpdate(buf.data(), got, first ? r : ~r);
    first = false;
    total += got;
  }
  // An empty file never enters the update in the loop, so this gives it the inverted start value,
  // as a single pass over no bytes would.
  if (first) r = updateCrcUpdate(buf.data(), 0, kUpdCrcStart);
  CloseHandle(f);
  // Comparing the totals also catches a file that grew or shrank while it was being read.
  if (!ok || total != static_cast<ULONGLONG>(size.QuadPart)) {
    ui.box(TEXT("\nError reading file :") + path + TEXT(" [") + updateDec(size.QuadPart) + TEXT(" : ") +
               updateDec(total) + TEXT("]"),
           MB_OKCANCEL | MB_ICONERROR);
    return false;
  }
  *crc = r;
  return true;
}

// Lines are split at LF, so a CR LF ending leaves its CR on the line. Counting CR as blank lets an
// empty line of that kind be skipped.
bool isBlank(WCHAR c) { return c == ' ' || c == '\t' || c == '\r'; }
bool isSpace(WCHAR c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

int hexDigit(WCHAR c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A number as scanf reads one ("%x" or "%I64d"): blanks, a sign, for hexadecimal an optional
// 0x, then digits.  Wraps as scanf does.
bool scanNumber(const WString& s, size_t* i, bool hex, ULONGLONG* out) {
  while (*i < s.size() && isSpace(s[*i])) ++*i;
  bool neg = false;
  if (*i < s.size() && (s[*i] == '-' || s[*i] == '+')) neg = s[(*i)++] == '-';
  // The prefix is taken only when a hexadecimal digit follows; otherwise "0xg" reads as 0 and
  // stops at the x.
  if (hex && *i + 1 < s.size() && s[*i] == '0' && (s[*i + 1] == 'x' || s[*i + 1] == 'X') && *i + 2 < s.size() &&
      hexDigit(s[*i + 2]) >= 0)
    *i += 2;
  ULONGLONG v = 0;
  size_t start = *i;
  for (; *i < s.size(); ++*i) {
    int d = hexDigit(s[*i]);
    if (d < 0 || (!hex && d > 9)) break;
    v = v * (hex ? 16 : 10) + d;
  }
  // Without a digit the call fails, though *i may already have moved past blanks and a sign.
  if (*i == start) return false;
  *out = neg ? (0 - v) : v;
  return true;
}

bool badNameChar(WCHAR c) {
  return c < 32 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' || c == '*';
}

}  // namespace

// The first conversion call measures, the second fills. The length is explicit, so s needs no
// terminator. A length of zero is answered beforehand because the API treats it as an error; a
// failed conversion gives an empty string.
WString updateFromUtf8(const char* s, size_t n) {
  if (n == 0) return WString();
  int w = MultiByteToWideChar(CP_UTF8, 0, s, static_cast<int>(n), NULL, 0);
  WString out(w > 0 ? w : 0, WCHAR());
  if (w > 0) MultiByteToWideChar(CP_UTF8, 0, s, static_cast<int>(n), &out[0], w);
  return out;
}

std::string updateToUtf8(const WString& w) {
  if (w.empty()) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), NULL, 0, NULL, NULL);
  std::string out(n > 0 ? n : 0, '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), &out[0], n, NULL, NULL);
  return out;
}

// The width is a minimum: 0x1F with width 8 gives "0000001f", while a longer number is not cut.
// Testing at the end of the loop makes zero give one digit.
WString updateHex(DWORD v, int width) {
  WString s;
  do {
    s.insert(s.begin(), static_cast<WCHAR>("0123456789abcdef"[v & 15]));
    v >>= 4;
  } while (v);
  while (static_cast<int>(s.size()) < width) s.insert(s.begin(), WCHAR('0'));
  return s;
}

WString updateDec(ULONGLONG v) {
  WString s;
  do {
    s.insert(s.begin(), static_cast<WCHAR>('0' + v % 10));
    v /= 10;
  } while (v);
  return s;
}

// Takes the running register and returns it inverted. Start with kUpdCrcStart; to carry on over
// the same stream, pass the inverse of the last result, as plainFileCrc does. A length of zero
// just inverts r.
DWORD updateCrcUpdate(const void* data, size_t length, DWORD r) {
  const BYTE* p = static_cast<const BYTE*>(data);
  for (size_t i = 0; i < length; i++) r = (r >> 8) ^ kCrc.t[(r ^ p[i]) & 0xFF];
  return ~r;
}

// Compares the end of the name without regard to case; ext includes its dot.
bool updateHasExtension(const WString& name, const WCHAR* ext) {
  size_t n = lstrlenW(ext);
  return name.size() >= n && lstrcmpiW(name.c_str() + name.size() - n, ext) == 0;
}

// The name, not the content, picks the method: a .dll or .exe that is not a PE image fails and
// does not fall back to the plain CRC.
bool updateFileCrc(const WString& path, DWORD* crc, UpdateUi& ui) {
  if (updateHasExtension(path, TEXT(".dll")) || updateHasExtension(path, TEXT(".exe"))) return peFileCrc(path, crc, ui);
  return plainFileCrc(path, crc, ui);
}

const WCHAR kUpdBackupName[] = TEXT("__$$tmpZqupdateBackup");

bool updatePathAcceptable(const WString& root, const WString& path) {
  if (path.empty() || path.size() > kUpdMaxPath) return false;
  // Leaves room for the separator and the terminating null: a root of 20 characters allows a path
  // of 238 (259 in all), and 239 is refused.
  if (root.size() + 1 + path.size() >= MAX_PATH) return false;
  // The backup folder is the update's own: a file written there would overwrite the copy the
  // rollback restores from.
  size_t first = path.find_first_of(TEXT("\\/"));
  if (lstrcmpiW(path.substr(0, first).c_str(), kUpdBackupName) == 0) return false;
  size_t start = 0;
  // Runs one step past the end so that the last component is checked like the others. A trailing
  // separator therefore leaves an empty component and is refused.
  for (size_t i = 0; i <= path.size(); i++) {
    if (i < path.size() && path[i] != '\\' && path[i] != '/') {
      if (badNameChar(path[i])) return false;  // ':' also rules out drives and streams
      continue;
    }
    WString part = path.substr(start, i - start);
    if (part.empty() || part == TEXT(".") || part == TEXT("..")) return false;  // also "\rooted", "\\server"
    // Windows drops trailing dots and blanks: "..." or ".. " would name the parent too.
    size_t k = part.find_last_not_of(TEXT(". "));
    if (k == WString::npos) return false;
    start = i + 1;
  }
  return true;
}

// Returns the first component below root that is a reparse point, or an empty string when there is
// none. The root itself is not examined.
WString updateLinkOnPath(const WString& root, const WString& path) {
  WString at = root;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of(TEXT("\\/"), start);
    if (end == WString::npos) end = path.size();
    if (end > start) {
      at += TEXT("\\") + path.substr(start, end - start);
      WIN32_FIND_DATAW fd;
      // The find call describes the link itself rather than its target. It would expand wildcards,
      // so path should have passed updatePathAcceptable, which refuses * and ?.
      HANDLE h = FindFirstFileW(at.c_str(), &fd);
      if (h == INVALID_HANDLE_VALUE) return WString();  // nothing from here on exists yet
      FindClose(h);
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return at;
    }
    start = end + 1;
  }
  return WString();
}

// Returns 1 for an entry, 0 for a blank or comment line and -1 for a malformed one. For example,
// 1a2b3c4d 1234 0 "bin\a.dll" "note" gives crc 0x1A2B3C4D, size 1234, flags 0, the path and the
// comment. After -1, out may be partly filled.
int updateParseLine(const WString& line, UpdateLine* out) {
  size_t i = 0;
  while (i < line.size() && isBlank(line[i])) i++;
  if (i == line.size() || line[i] == ';') return 0;
  ULONGLONG crc, size, flags;
  if (!scanNumber(line, &i, true, &crc) || !scanNumber(line, &i, false, &size) || !scanNumber(line, &i, true, &flags))
    return -1;
  size_t q = line.find('"', i);
  if (q == WString::npos) return -1;
  size_t e = line.find('"', q + 1);
  if (e == WString::npos || e - q - 1 > kUpdMaxPath) return -1;
  out->crc = static_cast<DWORD>(crc);
  out->size = size;
  out->flags = static_cast<DWORD>(flags);
  out->path = line.substr(q + 1, e - q - 1);
  out->comment.clear();
  size_t c = line.find('"', e + 1);
  // The comment is optional, but once its opening quote is there the closing one must follow.
  if (c != WString::npos) {
    size_t ce = line.find('"', c + 1);
    if (ce == WString::npos || ce - c - 1 > kUpdMaxComment) return -1;
    out->comment = line.substr(c + 1, ce - c - 1);
  }
  return 1;
}

// True with an empty result means that everything is up to date. One bad line rejects the whole
// list, so the caller never gets part of one.
bool updateReadList(const std::string& text, const WString& root, std::vector<UpdateEntry>* needed, UpdateUi& ui) {
  needed->clear();
  // Skips the UTF-8 byte order mark, which the generator writes; left in, it would make the first
  // number unreadable.
  size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  bool valid = true;
  for (;;) {
    size_t lf = text.find('\n', pos);
    if (lf == std::string::npos) break;  // text after the last LF is not read
    WString line = updateFromUtf8(text.data() + pos, lf - pos);
    pos = lf + 1;
    if (line.size() > kUpdMaxLine) {
      valid = false;
      break;
    }
    UpdateLine l;
    int r = updateParseLine(line, &l);
    if (r == 0) continue;
    if (r < 0 || !updatePathAcceptable(root, l.path)) {
      valid = false;
      break;
    }
    UpdateEntry e;
    e.crc = l.crc;
    e.size = l.size;
    e.path = l.path;
    e.comment = l.comment;
    WString local = root + TEXT("\\") + l.path;
    DWORD attrs = GetFileAttributesW(local.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) {
      e.state = l.flags | kUpdAdditional;
    } else {
      DWORD crc;
      // A folder where a file should be, or a local file whose CRC cannot be had, invalidates the
      // list instead of counting as a new version.
      if ((attrs & FILE_ATTRIBUTE_DIRECTORY) || !updateFileCrc(local, &crc, ui)) {
        valid = false;
        break;
      }
      // The CRC alone decides; the listed size is not compared with the local file.
      if (crc == l.crc) continue;
      e.state = l.flags | kUpdNewVersion;
    }
    // Inserting at the front reverses the order: lines A, B, C come out as C, B, A.
    needed->insert(needed->begin(), e);
  }
  if (!valid) {
    ui.box(TEXT("Invalid update information.\n"), MB_OKCANCEL | MB_ICONERROR);
    needed->clear();
  }
  return valid;
}

// ---- the generator -------------------------------------------------------------------------------

namespace {

void scanFolder(const WString& root, const WString& rel, std::vector<GeneratorRow>* rows, UpdateUi& ui, int depth) {
  if (depth > 64) return;  // a folder loop through links
  WString dir = rel.empty() ? root : root + TEXT("\\") + rel;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + TEXT("\\*.*")).c_str(), &fd);
  // A folder that cannot be listed adds no rows and raises no message.
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    WString name = fd.cFileName;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // A backup left by an update that did not finish is no part of the release.
      bool backup = rel.empty() && lstrcmpiW(name.c_str(), kUpdBackupName) == 0;
      if (name != TEXT(".") && name != TEXT("..") && !backup)
        scanFolder(root, rel.empty() ? name : rel + TEXT("\\") + name, rows, ui, depth + 1);
      // In a do-while loop, continue goes to the condition, so the search still advances to the
      // next entry.
      continue;
    }
    GeneratorRow row;
    row.component = name;
    row.folder = rel;
    row.optional = updateHasExtension(name, TEXT(".html"));
    WString full = dir + TEXT("\\") + name;
    if (!updateFileCrc(full, &row.crc, ui)) {
      ui.box(TEXT("Error: Failed to calculate CRC for file:\n") + full + TEXT("\n"), MB_OKCANCEL | MB_ICONERROR);
      // The row stays in the list with a CRC of 0, so one unreadable file does not end the scan.
      row.crc = 0;
    }
    rows->push_back(row);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
}

}  // namespace

void updateGenerateScan(const WString& root, std::vector<GeneratorRow>* rows, UpdateUi& ui) {
  rows->clear();
  scanFolder(root, WString(), rows, ui, 0);
}

bool updateGenerateSave(const WString& file, const WString& root, const std::vector<GeneratorRow>& rows, UpdateUi& ui) {
  // An existing list is truncated here, before any row is looked at.
  HANDLE f = CreateFileW(file.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (f == INVALID_HANDLE_VALUE) {
    ui.box(TEXT("Error opening file ") + file, MB_OKCANCEL | MB_ICONERROR);
    return false;
  }
  std::string out = "\xEF\xBB\xBF";
  bool ok = true;
  for (const GeneratorRow& r : rows) {
    if (!r.checked) continue;
    WString rel = r.folder.empty() ? r.component : r.folder + TEXT("\\") + r.component;
    WString full = root + TEXT("\\") + rel;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(full.c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) {
      // A checked file that has since vanished ends the loop; the lines gathered so far are still
      // written, but the result is false.
      ok = false;
      break;
    }
    FindClose(h);
    ULONGLONG size = (static_cast<ULONGLONG>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
    bool optional = updateHasExtension(r.component, TEXT(".html")) && !updateHasExtension(r.component, TEXT(".dll")) &&
                    !updateHasExtension(r.component, TEXT(".exe"));
    // Padded to eight columns for alignment, so 1234 gets four blanks in front, which the parser
    // skips. Longer sizes keep all their digits.
    WString sz = updateDec(size);
    while (sz.size() < 8) sz.insert(sz.begin(), WCHAR(' '));
    WString line = updateHex(r.crc, 8) + TEXT(" ") + sz + TEXT(" ") + (optional ? TEXT("1") : TEXT("0")) + TEXT(" \"") +
                   rel + TEXT("\" \r\n");
    std::string u = updateToUtf8(line);
    if (u.size() > 1200) continue;  // no line of the list is that long
    out += u;
  }
  DWORD put = 0;
  bool written = WriteFile(f, out.data(), static_cast<DWORD>(out.size()), &put, NULL) && put == out.size();
  CloseHandle(f);
  return ok && written;
}

// Keeps the trailing separator, so the folder and updateNameOf joined give back the path:
// "a\b.txt" splits into "a\" and "b.txt". Without a separator the folder is empty.
WString updateFolderOf(const WString& path) {
  size_t k = path.find_last_of(TEXT("\\/"));
  return k == WString::npos ? WString() : path.substr(0, k + 1);
}

WString updateNameOf(const WString& path) {
  size_t k = path.find_last_of(TEXT("\\/"));
  return k == WString::npos ? path : path.substr(k + 1);
}
