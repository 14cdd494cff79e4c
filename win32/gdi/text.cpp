// Fonts and text.  A LOGFONT's face is mapped to an installed family (the faces programs name
// go to the metric-compatible Liberation families; an unknown face goes by its pitch), matched
// by fontconfig and drawn through FreeType and cairo.  Glyphs sit on whole pixels and advance by
// whole pixels, and every cell of a fixed-pitch font is equally wide, so a fixed-pitch line of n
// characters is exactly n x tmAveCharWidth wide.
//
// Loading fontconfig's configuration costs a process more than all the rest of its font work.  So
// what a request came to (the match, its glyphs and metrics) is also kept in a file under the
// user's cache folder, for later processes: a request found there takes no fontconfig at all,
// and its face is made only when something is drawn in it.  The file holds what its answers
// depend on (fontconfig's configuration files and folders, the font folders, fontconfig's own
// cache folders and the matched font files, as the file system stamps them, and the environment
// that steers fontconfig); when any of it changed, the file is not used and is written again.
// The font files' folder is listed with readdir, which needs 64-bit offsets on today's file systems
// (ext4 hands out hash positions beyond 32 bits, and a 32-bit readdir ends at once).
#define _FILE_OFFSET_BITS 64
#include "gdi_internal.h"
#include "shell_internal.h"
#include "w32/testhooks.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace w32::gdi {

// What a request comes to: the matched font (fontconfig's answer, as text), the em it is drawn
// at, its glyphs and the metrics that follow.  The cairo face is made when it is first drawn.
struct Shape {
  std::string family, file, pattern;
  bool fixed = false;
  BYTE quality = 0;
  double em = 0;
  TEXTMETRICA tm{};
  unsigned long glyph[256] = {};
  int advance[256] = {};
  cairo_font_face_t* face = nullptr;
  cairo_scaled_font_t* scaled = nullptr;
  bool faceFailed = false;
};

// A font: its shape (shared by the fonts that come to the same match) and its own metrics.
struct FontData {
  Shape* shape = nullptr;
  TEXTMETRICA tm{};
  bool underline = false, strike = false;
};

namespace {

std::mutex gFontLock;

struct Alias {
  const char* face;
  const char* family;
  bool fixed;
};
// Faces programs ask for and the installed families that stand in for them.
const Alias kAliases[] = {
    {"courier new", "Liberation Mono", true},       {"courier", "Liberation Mono", true},
    {"fixedsys", "Liberation Mono", true},          {"terminal", "Liberation Mono", true},
    {"lucida console", "Liberation Mono", true},    {"consolas", "Liberation Mono", true},
    {"system", "Liberation Sans", false},           {"arial", "Liberation Sans", false},
    {"ms sans serif", "Liberation Sans", false},    {"microsoft sans serif", "Liberation Sans", false},
    {"ms shell dlg", "Liberation Sans", false},     {"ms shell dlg 2", "Liberation Sans", false},
    {"tahoma", "Liberation Sans", false},           {"segoe ui", "Liberation Sans", false},
    {"verdana", "Liberation Sans", false},          {"helv", "Liberation Sans", false},
    {"times new roman", "Liberation Serif", false}, {"times", "Liberation Serif", false},
    {"ms serif", "Liberation Serif", false},
};

std::string lower(const char* s) {
  std::string r;
  for (; *s; s++) r += static_cast<char>(std::tolower(static_cast<unsigned char>(*s)));
  return r;
}

// Code page 1252 0x80..0x9F in Unicode (0: not assigned).
const uint16_t k1252[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                            0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013,
                            0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

unsigned unicodeOf(unsigned char c) { return c >= 0x80 && c < 0xA0 ? k1252[c - 0x80] : c; }

std::map<std::string, FontData*>& cache() {
  static auto* m = new std::map<std::string, FontData*>;
  return *m;
}

cairo_scaled_font_t* makeScaled(cairo_font_face_t* face, double size, BYTE quality) {
  cairo_matrix_t m, ctm;
  cairo_matrix_init_scale(&m, size, size);
  cairo_matrix_init_identity(&ctm);
  cairo_font_options_t* o = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_ON);
  cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_FULL);
  cairo_font_options_set_antialias(o, quality == NONANTIALIASED_QUALITY ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
  cairo_scaled_font_t* sf = cairo_scaled_font_create(face, &m, &ctm, o);
  cairo_font_options_destroy(o);
  return sf;
}

// Whether fontconfig has a family of that name (as the font dialog lists them), and whether it is
// fixed pitch.
bool installedFamily(const char* name, bool* mono) {
  if (!name || !*name) return false;
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(name));
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_SPACING, nullptr);
  FcFontSet* set = FcFontList(nullptr, pat, os);
  bool found = set && set->nfont > 0;
  int spacing = FC_PROPORTIONAL;
  if (found) FcPatternGetInteger(set->fonts[0], FC_SPACING, 0, &spacing);
  *mono = found && spacing == FC_MONO;
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(os);
  FcPatternDestroy(pat);
  return found;
}

// The face, its glyphs and the metrics that follow from them, for one family, pitch, weight,
// slant, height and antialiasing: LOGFONTs that differ only in what fontconfig and cairo never see
// (a face name standing for the same family, a weight on the same side of bold, the pitch and
// family bits of a face whose pitch is known) share the fontconfig match and the measuring.
std::map<std::string, Shape*>& shapes() {
  static auto* m = new std::map<std::string, Shape*>;
  return *m;
}

BYTE qualityOf(const LOGFONTA& lf) {
  return lf.lfQuality == NONANTIALIASED_QUALITY ? NONANTIALIASED_QUALITY : DEFAULT_QUALITY;
}

// What of a LOGFONT the match and the measuring see besides the family and pitch.
std::string styleKey(const LOGFONTA& lf) {
  return std::string(1, lf.lfWeight >= 600 ? 'b' : 'r') + (lf.lfItalic ? 'i' : 'n') +
         (lf.lfQuality == NONANTIALIASED_QUALITY ? 'a' : 'g') + std::to_string(lf.lfHeight);
}

Shape* shape(const char* family, bool fixed, const LOGFONTA& lf) {
  std::string key = std::string(family) + '\0' + (fixed ? 'f' : 'v') + styleKey(lf);
  auto it = shapes().find(key);
  if (it != shapes().end()) return it->second;
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  if (fixed) FcPatternAddInteger(pat, FC_SPACING, FC_MONO);
  FcPatternAddInteger(pat, FC_WEIGHT, lf.lfWeight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, lf.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res;
  FcPattern* match = FcFontMatch(nullptr, pat, &res);
  FcPatternDestroy(pat);
  if (!match) return nullptr;
  Shape* d = new Shape;
  d->fixed = fixed;
  d->quality = qualityOf(lf);
  FcChar8* str = nullptr;
  if (FcPatternGetString(match, FC_FAMILY, 0, &str) == FcResultMatch) d->family = reinterpret_cast<char*>(str);
  if (FcPatternGetString(match, FC_FILE, 0, &str) == FcResultMatch) d->file = reinterpret_cast<char*>(str);
  // The match as text, for the file: without the character coverage and languages, which are most
  // of it and which the face drawn from it never reads.
  if (FcPattern* kept = FcPatternDuplicate(match)) {
    FcPatternDel(kept, FC_CHARSET);
    FcPatternDel(kept, FC_LANG);
    FcPatternDel(kept, FC_CAPABILITY);
    if (FcChar8* text = FcNameUnparse(kept)) {
      d->pattern = reinterpret_cast<char*>(text);
      std::free(text);
    }
    FcPatternDestroy(kept);
  }
  d->face = cairo_ft_font_face_create_for_pattern(match);
  FcPatternDestroy(match);

  // A negative height is the em, a positive one the cell (ascent + descent).
  double em = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight == 0 ? 16 : lf.lfHeight;
  d->scaled = makeScaled(d->face, em, lf.lfQuality);
  cairo_font_extents_t fe;
  cairo_scaled_font_extents(d->scaled, &fe);
  if (lf.lfHeight > 0 && fe.ascent + fe.descent > 0) {
    em = em * em / (fe.ascent + fe.descent);
    cairo_scaled_font_destroy(d->scaled);
    d->scaled = makeScaled(d->face, em, lf.lfQuality);
    cairo_scaled_font_extents(d->scaled, &fe);
  }
  d->em = em;
  int ascent = static_cast<int>(std::lround(fe.ascent));
  int descent = static_cast<int>(std::lround(fe.descent));
  FT_Face ft = cairo_ft_scaled_font_lock_face(d->scaled);
  for (int c = 0; c < 256; c++) {
    unsigned u = unicodeOf(static_cast<unsigned char>(c));
    d->glyph[c] = ft ? FT_Get_Char_Index(ft, u >= 0x20 ? u : 0x20) : 0;
  }
  if (ft) cairo_ft_scaled_font_unlock_face(d->scaled);
  // Every cell of a fixed-pitch font is as wide as its 'x': only that glyph is measured (the
  // hinted loads of the other 255 cost more than all else the font's set-up does but fontconfig's).
  auto advanceOf = [d](int c) {
    cairo_glyph_t g = {d->glyph[c], 0, 0};
    cairo_text_extents_t te;
    cairo_scaled_font_glyph_extents(d->scaled, &g, 1, &te);
    return static_cast<int>(std::lround(te.x_advance));
  };
  int maxAdv = 0;
  if (fixed) {
    int cell = advanceOf(static_cast<unsigned char>('x'));
    for (int& a : d->advance) a = cell;
    maxAdv = cell;
  } else {
    for (int c = 0; c < 256; c++) {
      d->advance[c] = advanceOf(c);
      if (c >= 0x20) maxAdv = std::max(maxAdv, d->advance[c]);
    }
  }
  TEXTMETRICA& tm = d->tm;
  tm.tmAscent = ascent;
  tm.tmDescent = descent;
  tm.tmHeight = ascent + descent;
  tm.tmInternalLeading = std::max(0L, tm.tmHeight - static_cast<LONG>(std::lround(em)));
  tm.tmExternalLeading = std::max(0L, static_cast<LONG>(std::lround(fe.height)) - tm.tmHeight);
  tm.tmAveCharWidth = d->advance[static_cast<unsigned char>('x')];
  tm.tmMaxCharWidth = maxAdv;
  shapes()[key] = d;
  return d;
}

// ---- the answers kept for later processes -----------------------------------------------------

// How the file system stamps a file or folder, or that it is missing; one that cannot be looked
// at (exists 2) is like no other.
struct Stamp {
  std::string path;
  int exists = 0;
  unsigned long long dev = 0, ino = 0, size = 0;
  long long mtime = 0, mtimeNs = 0, ctime = 0, ctimeNs = 0;
  bool operator==(const Stamp& o) const {
    return exists != 2 && path == o.path && exists == o.exists && dev == o.dev && ino == o.ino &&
           size == o.size && mtime == o.mtime && mtimeNs == o.mtimeNs && ctime == o.ctime && ctimeNs == o.ctimeNs;
  }
};

Stamp stampOf(const std::string& path) {
  Stamp s;
  s.path = path;
  struct stat64 st;  // 64-bit inode numbers and sizes
  if (stat64(path.c_str(), &st) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) s.exists = 2;
    return s;
  }
  s.exists = 1;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = static_cast<unsigned long long>(st.st_size);
  s.mtime = st.st_mtim.tv_sec;
  s.mtimeNs = st.st_mtim.tv_nsec;
  s.ctime = st.st_ctim.tv_sec;
  s.ctimeNs = st.st_ctim.tv_nsec;
  return s;
}

struct Store {
  bool loaded = false;               // the file was read (or there was none to read)
  std::string env;                   // the environment then
  bool chosen = false;               // a test chose the file (path; empty: none)
  std::string chosenPath;
  std::map<std::string, Shape*> byRequest;  // the requests answered, from the file or here
  std::vector<std::string> order;    // their keys as they came, the file's first
  W32FontCacheCounts counts{};
};

Store& store() {
  static auto* s = new Store;
  return *s;
}

const size_t kMaxStored = 200;

// The program's name as fontconfig's configuration sees it: its invocation name after the last '/'.
std::string programName() {
  const char* n = program_invocation_name ? program_invocation_name : "";
  const char* slash = std::strrchr(n, '/');
  return slash ? slash + 1 : n;
}

// What else steers fontconfig's answers: the variables it reads and the program's name, which
// its configuration may test.
std::string environmentText() {
  static const char* const kVars[] = {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "FC_LANG",
                                      "LC_ALL", "LC_CTYPE", "LANG", "HOME", "XDG_CONFIG_HOME",
                                      "XDG_DATA_HOME", "XDG_CACHE_HOME"};
  std::string t;
  for (const char* v : kVars) {
    const char* x = getenv(v);
    t += std::string(v) + (x ? "=" + std::string(x) : std::string(" unset")) + '\n';
  }
  t += "program=" + programName() + '\n';
  return t;
}

std::string hexOf(const std::string& s) {
  static const char kDigits[] = "0123456789abcdef";
  std::string r;
  r.reserve(s.size() * 2 + 1);
  for (unsigned char c : s) {
    r += kDigits[c >> 4];
    r += kDigits[c & 15];
  }
  return r.empty() ? "-" : r;
}

bool unhex(const std::string& h, std::string* out) {
  out->clear();
  if (h == "-") return true;
  if (h.size() % 2) return false;
  auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
  for (size_t i = 0; i < h.size(); i += 2) {
    int a = digit(h[i]), b = digit(h[i + 1]);
    if (a < 0 || b < 0) return false;
    *out += static_cast<char>(a * 16 + b);
  }
  return true;
}

bool number(const std::string& t, long long* v) {
  if (t.empty()) return false;
  errno = 0;
  char* end = nullptr;
  *v = std::strtoll(t.c_str(), &end, 10);
  return errno == 0 && end && *end == 0;
}

bool number(const std::string& t, unsigned long long* v) {
  if (t.empty() || t[0] == '-') return false;
  errno = 0;
  char* end = nullptr;
  *v = std::strtoull(t.c_str(), &end, 10);
  return errno == 0 && end && *end == 0;
}

std::string storePath() {
  Store& st = store();
  if (st.chosen) return st.chosenPath;
  std::string dir = shell::cacheHome();
  if (dir.empty()) return dir;
  // One file for each program, whose name fontconfig's configuration may test: programs keep
  // theirs, however many run at once.  (The environment is checked inside: a program started
  // with another one matches again and writes the file anew.)  A program started from a Windows
  // path is named by its file name.
  std::string program = programName(), name;
  size_t back = program.find_last_of('\\');
  if (back != std::string::npos) program.erase(0, back + 1);
  for (char c : program) {
    if (name.size() == 64) break;
    name += std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' ? c : '_';
  }
  return dir + "/zqw32/fonts-" + (name.empty() ? std::string("_") : name);
}

const size_t kMaxFiles = 32;

// At most kMaxFiles files in the folder (programs come and go): the ones written longest ago go,
// and so do files left half written by a process that ended meanwhile (an hour old).
void pruneFolder(const std::string& path) {
  size_t cut = path.find_last_of('/');
  std::string dir = path.substr(0, cut), own = path.substr(cut + 1);
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  std::vector<std::pair<long long, std::string>> files;
  long long now = static_cast<long long>(time(nullptr));
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n.compare(0, 6, "fonts-") != 0 || n == own) continue;
    struct stat64 st;
    if (stat64((dir + '/' + n).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (n.find(".new.") != std::string::npos) {
      if (now - st.st_mtim.tv_sec > 3600) unlink((dir + '/' + n).c_str());
      continue;
    }
    files.push_back({static_cast<long long>(st.st_mtim.tv_sec), n});
  }
  closedir(d);
  if (files.size() < kMaxFiles) return;
  std::sort(files.begin(), files.end());
  for (size_t i = 0; i + kMaxFiles <= files.size(); i++) unlink((dir + '/' + files[i].second).c_str());
}

// The request as the file keys it: everything of the LOGFONT that the answer depends on.
std::string requestKey(const LOGFONTA& lf) {
  return lower(lf.lfFaceName) + '\0' + std::to_string(lf.lfPitchAndFamily) + styleKey(lf);
}

std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> r;
  size_t i = 0;
  while (i < line.size()) {
    size_t j = line.find(' ', i);
    if (j == std::string::npos) j = line.size();
    r.push_back(line.substr(i, j - i));
    i = j + 1;
  }
  return r;
}

const char kMagic[] = "zqw32 fonts 1";

// The answers of the file, when it is sound and nothing it depends on has changed since.
void loadStore() {
  Store& st = store();
  if (st.loaded) return;
  st.loaded = true;
  st.env = environmentText();
  std::string path = storePath();
  if (path.empty()) return;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  std::string text;
  char buf[65536];
  const size_t kMaxFile = 8u << 20;
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
    if (text.size() > kMaxFile) break;
  }
  close(fd);
  if (text.size() > kMaxFile) return;
  std::vector<std::string> lines;
  for (size_t i = 0; i < text.size();) {
    size_t j = text.find('\n', i);
    if (j == std::string::npos) return;  // cut short
    lines.push_back(text.substr(i, j - i));
    i = j + 1;
  }
  if (lines.size() < 2 || lines[0] != kMagic) return;
  std::vector<std::string> f = split(lines[1]);
  std::string env;
  if (f.size() != 2 || f[0] != "env" || !unhex(f[1], &env) || env != st.env) return;
  std::vector<std::pair<std::string, Shape*>> got;
  auto drop = [&got] {
    for (auto& e : got) delete e.second;
  };
  size_t i = 2;
  for (; i < lines.size(); i++) {
    f = split(lines[i]);
    if (f.empty() || f[0] != "dep") break;
    long long e = 0;
    Stamp s;
    if (f.size() != 10 || !unhex(f[1], &s.path) || !number(f[2], &e) || !number(f[3], &s.dev) ||
        !number(f[4], &s.ino) || !number(f[5], &s.size) || !number(f[6], &s.mtime) || !number(f[7], &s.mtimeNs) ||
        !number(f[8], &s.ctime) || !number(f[9], &s.ctimeNs))
      return;
    s.exists = e == 1 ? 1 : e == 0 ? 0 : 2;
    if (!(stampOf(s.path) == s)) return;  // changed since: every answer may be stale
  }
  for (; i + 4 <= lines.size(); i += 4) {
    f = split(lines[i]);
    std::vector<std::string> g = split(lines[i + 1]), a = split(lines[i + 2]), p = split(lines[i + 3]);
    std::string key;
    long long v[10];
    Shape* s = new Shape;
    got.push_back({std::string(), s});
    if (f.size() != 14 || f[0] != "font" || !unhex(f[1], &key) || !unhex(f[2], &s->family) ||
        !unhex(f[3], &s->file) || g.size() != 257 || g[0] != "glyphs" || a.size() != 257 || a[0] != "advances" ||
        p.size() != 2 || p[0] != "pattern" || !unhex(p[1], &s->pattern) || s->pattern.empty()) {
      drop();
      return;
    }
    for (int k = 0; k < 10; k++)
      if (!number(f[4 + k], &v[k])) {
        drop();
        return;
      }
    s->fixed = v[0] != 0;
    s->quality = v[1] == NONANTIALIASED_QUALITY ? NONANTIALIASED_QUALITY : DEFAULT_QUALITY;
    uint64_t bits = static_cast<uint64_t>(v[2]);
    std::memcpy(&s->em, &bits, sizeof s->em);
    s->tm.tmAscent = static_cast<LONG>(v[3]);
    s->tm.tmDescent = static_cast<LONG>(v[4]);
    s->tm.tmHeight = static_cast<LONG>(v[5]);
    s->tm.tmInternalLeading = static_cast<LONG>(v[6]);
    s->tm.tmExternalLeading = static_cast<LONG>(v[7]);
    s->tm.tmAveCharWidth = static_cast<LONG>(v[8]);
    s->tm.tmMaxCharWidth = static_cast<LONG>(v[9]);
    if (!(s->em > 0 && s->em < 1e6)) {
      drop();
      return;
    }
    for (int c = 0; c < 256; c++) {
      long long gv, av;
      if (!number(g[1 + c], &gv) || !number(a[1 + c], &av) || gv < 0 || gv > 0xFFFFFFFFll || av < -32768 ||
          av > 32767) {
        drop();
        return;
      }
      s->glyph[c] = static_cast<unsigned long>(gv);
      s->advance[c] = static_cast<int>(av);
    }
    got.back().first = key;
  }
  if (i != lines.size()) {
    drop();
    return;
  }
  for (auto& e : got) {
    if (st.byRequest.count(e.first)) {
      delete e.second;
      continue;
    }
    st.byRequest[e.first] = e.second;
    st.order.push_back(e.first);
  }
}

// fontconfig's list of paths, as stamps.
void addStamps(FcStrList* list, std::vector<Stamp>* out, std::map<std::string, bool>* seen) {
  if (!list) return;
  while (FcChar8* s = FcStrListNext(list)) {
    std::string p = reinterpret_cast<const char*>(s);
    if (seen->emplace(p, true).second) out->push_back(stampOf(p));
  }
  FcStrListDone(list);
}

// Writes the answers, with what they depend on as it is now, through a file of its own moved
// over the old one: a process reading meanwhile sees the old file or the new one, whole.
void saveStore() {
  Store& st = store();
  // A process that changed fontconfig's environment since it read the file leaves it as it is:
  // its answers may be of either.
  if (environmentText() != st.env) return;
  std::string path = storePath();
  if (path.empty()) return;
  while (st.order.size() > kMaxStored) {
    st.byRequest.erase(st.order.front());
    st.order.erase(st.order.begin());
  }
  std::vector<Stamp> deps;
  std::map<std::string, bool> seen;
  addStamps(FcConfigGetConfigFiles(nullptr), &deps, &seen);
  addStamps(FcConfigGetConfigDirs(nullptr), &deps, &seen);
  addStamps(FcConfigGetFontDirs(nullptr), &deps, &seen);
  addStamps(FcConfigGetCacheDirs(nullptr), &deps, &seen);
  // The user's configuration, which the system's includes when it is there.
  std::vector<std::string> user;
  std::string config = shell::configHome(), home = shell::homeFolder();
  if (!config.empty()) {
    user.push_back(config + "/fontconfig/fonts.conf");
    user.push_back(config + "/fontconfig/conf.d");
  }
  if (!home.empty()) {
    user.push_back(home + "/.fonts.conf");
    user.push_back(home + "/.fonts.conf.d");
  }
  for (const std::string& u : user)
    if (seen.emplace(u, true).second) deps.push_back(stampOf(u));
  for (const std::string& k : st.order) {
    const std::string& file = st.byRequest[k]->file;
    if (!file.empty() && seen.emplace(file, true).second) deps.push_back(stampOf(file));
  }
  std::string out = std::string(kMagic) + "\nenv " + hexOf(st.env) + '\n';
  char line[256];
  for (const Stamp& s : deps) {
    if (s.exists == 2) return;  // a file that would never be found current
    std::snprintf(line, sizeof line, " %d %llu %llu %llu %lld %lld %lld %lld\n", s.exists, s.dev, s.ino,
                  s.size, s.mtime, s.mtimeNs, s.ctime, s.ctimeNs);
    out += "dep " + hexOf(s.path) + line;
  }
  for (const std::string& k : st.order) {
    const Shape* s = st.byRequest[k];
    uint64_t bits;
    std::memcpy(&bits, &s->em, sizeof bits);
    const TEXTMETRICA& tm = s->tm;
    std::snprintf(line, sizeof line, " %d %d %lld %ld %ld %ld %ld %ld %ld %ld\n", s->fixed ? 1 : 0, s->quality,
                  static_cast<long long>(bits), tm.tmAscent, tm.tmDescent, tm.tmHeight, tm.tmInternalLeading,
                  tm.tmExternalLeading, tm.tmAveCharWidth, tm.tmMaxCharWidth);
    out += "font " + hexOf(k) + ' ' + hexOf(s->family) + ' ' + hexOf(s->file) + line;
    out += "glyphs";
    for (unsigned long g : s->glyph) out += ' ' + std::to_string(g);
    out += "\nadvances";
    for (int a : s->advance) out += ' ' + std::to_string(a);
    out += "\npattern " + hexOf(s->pattern) + '\n';
  }
  // The folders on the way, made for this user alone.
  if (!shell::makeFolders(path.substr(0, path.find_last_of('/')))) return;
  static unsigned serial = 0;
  std::string temp = path + ".new." + std::to_string(getpid()) + '.' + std::to_string(++serial);
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return;
  bool ok = shell::writeAll(fd, out);
  if (close(fd) != 0) ok = false;
  if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
    unlink(temp.c_str());
    return;
  }
  st.counts.writes++;
  pruneFolder(path);
}

// The drawing face of a shape, made the first time it is drawn.
cairo_scaled_font_t* scaledFont(FontData* d) {
  LayerLock g(gFontLock);
  Shape* s = d->shape;
  if (s->scaled || s->faceFailed) return s->scaled;
  if (FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(s->pattern.c_str()))) {
    s->face = cairo_ft_font_face_create_for_pattern(p);
    FcPatternDestroy(p);
  }
  if (s->face && cairo_font_face_status(s->face) == CAIRO_STATUS_SUCCESS) {
    s->scaled = makeScaled(s->face, s->em, s->quality);
    if (cairo_scaled_font_status(s->scaled) != CAIRO_STATUS_SUCCESS) {
      cairo_scaled_font_destroy(s->scaled);
      s->scaled = nullptr;
    }
  }
  if (!s->scaled) s->faceFailed = true;
  return s->scaled;
}

FontData* build(const LOGFONTA& lf) {
  Store& st = store();
  loadStore();
  std::string request = requestKey(lf);
  Shape* shaped = nullptr;
  auto known = st.byRequest.find(request);
  if (known != st.byRequest.end()) {
    shaped = known->second;
    st.counts.hits++;
  } else {
    std::string face = lower(lf.lfFaceName);
    const char* family = nullptr;
    bool fixed = (lf.lfPitchAndFamily & 3) == FIXED_PITCH || (lf.lfPitchAndFamily & 0xF0) == FF_MODERN;
    for (const Alias& a : kAliases)
      if (face == a.face) {
        family = a.family;
        fixed = a.fixed;
      }
    bool mono = false;
    if (!family && installedFamily(lf.lfFaceName, &mono)) {
      family = lf.lfFaceName;
      fixed = mono;
    }
    if (!family) {
      if (fixed) family = "Liberation Mono";
      else if ((lf.lfPitchAndFamily & 0xF0) == FF_ROMAN) family = "Liberation Serif";
      else family = "Liberation Sans";
    }
    shaped = shape(family, fixed, lf);
    if (!shaped) return nullptr;
    st.counts.misses++;
    st.byRequest[request] = shaped;
    st.order.push_back(request);
    saveStore();
  }
  const bool fixed = shaped->fixed;
  FontData* d = new FontData;
  d->shape = shaped;
  d->tm = shaped->tm;
  TEXTMETRICA& tm = d->tm;
  tm.tmWeight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
  tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFF;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  tm.tmItalic = lf.lfItalic;
  tm.tmUnderlined = lf.lfUnderline;
  tm.tmStruckOut = lf.lfStrikeOut;
  // As on Windows, the low bit (TMPF_FIXED_PITCH) set means a variable pitch.
  BYTE fam2 = fixed ? FF_MODERN : (lf.lfPitchAndFamily & 0xF0) ? (lf.lfPitchAndFamily & 0xF0) : FF_SWISS;
  tm.tmPitchAndFamily = static_cast<BYTE>((fixed ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE | fam2);
  d->underline = lf.lfUnderline;
  d->strike = lf.lfStrikeOut;
  return d;
}

int textWidth(FontData* d, const unsigned char* s, int n, const INT* dx) {
  int w = 0;
  for (int i = 0; i < n; i++) w += dx ? dx[i] : d->shape->advance[s[i]];
  return w;
}

}  // namespace

FontData* fontData(Font* f) {
  LayerLock g(gFontLock);
  if (f->data) return f->data;
  std::string k(reinterpret_cast<const char*>(&f->lf), offsetof(LOGFONTA, lfFaceName));
  k[offsetof(LOGFONTA, lfCharSet)] = 0;  // the character set does not change the face here
  k += lower(f->lf.lfFaceName);
  auto it = cache().find(k);
  if (it != cache().end()) {
    f->data = it->second;
  } else if (FontData* d = build(f->lf)) {
    cache()[k] = d;
    f->data = d;
  }
  return f->data;
}

const TEXTMETRICA& fontMetrics(FontData* d) { return d->tm; }
int charAdvance(FontData* d, unsigned char c) { return d->shape->advance[c]; }

}  // namespace w32::gdi

void w32UseFontCacheFile(LPCSTR path) {
  using namespace w32;
  using namespace w32::gdi;
  LayerLock g(gFontLock);
  // The fonts built so far stay with the font objects that have them; new requests start afresh.
  cache().clear();
  shapes().clear();
  Store& st = store();
  st.byRequest.clear();
  st.order.clear();
  st.loaded = false;
  st.chosen = path != nullptr;
  st.chosenPath = path ? path : "";
}

void w32GetFontCacheCounts(W32FontCacheCounts* counts) {
  using namespace w32;
  using namespace w32::gdi;
  LayerLock g(gFontLock);
  *counts = store().counts;
}

using namespace w32;
using namespace w32::gdi;

extern "C" {

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lf) {
  if (!lf) return nullptr;
  Font* f = new Font;
  f->type = OBJ_FONT;
  f->lf = *lf;
  f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return reinterpret_cast<HFONT>(trackFont(f));
}

HFONT WINAPI CreateFontA(int h, int w, int esc, int orient, int weight, DWORD italic, DWORD underline, DWORD strike,
                         DWORD charset, DWORD outPrec, DWORD clipPrec, DWORD quality, DWORD pitch, LPCSTR face) {
  LOGFONTA lf{};
  lf.lfHeight = h;
  lf.lfWidth = w;
  lf.lfEscapement = esc;
  lf.lfOrientation = orient;
  lf.lfWeight = weight;
  lf.lfItalic = static_cast<BYTE>(italic);
  lf.lfUnderline = static_cast<BYTE>(underline);
  lf.lfStrikeOut = static_cast<BYTE>(strike);
  lf.lfCharSet = static_cast<BYTE>(charset);
  lf.lfOutPrecision = static_cast<BYTE>(outPrec);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrec);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitch);
  if (face) strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA tm) {
  DC* dc = dcOf(hdc);
  if (!dc || !tm) return FALSE;
  FontData* d = fontData(currentFont(dc));
  if (!d) return FALSE;
  *tm = d->tm;
  tm->tmCharSet = currentFont(dc)->lf.lfCharSet;
  return TRUE;
}

int WINAPI GetTextFaceA(HDC hdc, int c, LPSTR name) {
  DC* dc = dcOf(hdc);
  if (!dc) return 0;
  const char* face = currentFont(dc)->lf.lfFaceName;
  int n = static_cast<int>(strlen(face));
  if (!name) return n + 1;
  if (c <= 0) return 0;
  int k = std::min(n, c - 1);
  memcpy(name, face, k);
  name[k] = 0;
  return k;
}

BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR s, int n, LPSIZE sz) {
  DC* dc = dcOf(hdc);
  if (!dc || !sz || n < 0 || (n > 0 && !s)) return FALSE;
  FontData* d = fontData(currentFont(dc));
  if (!d) return FALSE;
  sz->cx = textWidth(d, reinterpret_cast<const unsigned char*>(s), n, nullptr);
  sz->cy = d->tm.tmHeight;
  return TRUE;
}

BOOL WINAPI GetCharWidth32A(HDC hdc, UINT first, UINT last, LPINT widths) {
  DC* dc = dcOf(hdc);
  if (!dc || !widths || last < first || last > 255) return FALSE;
  FontData* d = fontData(currentFont(dc));
  if (!d) return FALSE;
  for (UINT c = first; c <= last; c++) widths[c - first] = d->shape->advance[c];
  return TRUE;
}

BOOL WINAPI ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR str, UINT count, const INT* dx) {
  DC* dc = dcOf(hdc);
  if (!dc) return FALSE;
  FontData* d = fontData(currentFont(dc));
  if (!d) return FALSE;
  const unsigned char* s = reinterpret_cast<const unsigned char*>(str ? str : "");
  int n = str ? static_cast<int>(count) : 0;
  int width = textWidth(d, s, n, dx);
  if (dc->align & TA_UPDATECP) {
    x = dc->cur.x;
    y = dc->cur.y;
  }
  int left = x;
  if ((dc->align & TA_CENTER) == TA_CENTER) left = x - width / 2;
  else if (dc->align & TA_RIGHT) left = x - width;
  int top = y;
  if ((dc->align & TA_BASELINE) == TA_BASELINE) top = y - d->tm.tmAscent;
  else if (dc->align & TA_BOTTOM) top = y - d->tm.tmHeight;
  if (dc->align & TA_UPDATECP) dc->cur.x = (dc->align & TA_RIGHT) ? left : left + width;

  int ox = dc->origin.x + dc->vp.x, oy = dc->origin.y + dc->vp.y;
  cairo_scaled_font_t* scaled = n > 0 ? scaledFont(d) : nullptr;
  LayerLock g(dc->s->lock);
  dibPull(dc->s);
  cairo_t* cr = cairo_create(dc->s->img);
  cairo_region_t* clip = cairo_region_copy(dc->vis);
  if (dc->clip) {
    cairo_region_t* c = cairo_region_copy(dc->clip);
    cairo_region_translate(c, dc->origin.x, dc->origin.y);
    cairo_region_intersect(clip, c);
    cairo_region_destroy(c);
  }
  auto setClipTo = [&](cairo_region_t* r) {
    cairo_reset_clip(cr);
    cairo_new_path(cr);
    int k = cairo_region_num_rectangles(r);
    for (int i = 0; i < k; i++) {
      cairo_rectangle_int_t b;
      cairo_region_get_rectangle(r, i, &b);
      cairo_rectangle(cr, b.x, b.y, b.width, b.height);
    }
    cairo_clip(cr);
  };
  auto source = [&](COLORREF c) {
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
  };
  auto fill = [&](const RECT& r, COLORREF c) {
    source(c);
    cairo_rectangle(cr, r.left + ox, r.top + oy, r.right - r.left, r.bottom - r.top);
    cairo_fill(cr);
  };
  const bool clipped = rect && (options & ETO_CLIPPED);
  auto clipToRect = [&] {
    cairo_rectangle_int_t b = {rect->left + ox, rect->top + oy, rect->right - rect->left, rect->bottom - rect->top};
    cairo_region_intersect_rectangle(clip, &b);
  };
  if (rect && (options & ETO_OPAQUE)) {
    // The opaque fill lies inside the rectangle: one clip serves the fill and the text.
    if (clipped) clipToRect();
    setClipTo(clip);
    fill(*rect, dc->bk);
  } else {
    setClipTo(clip);
    if (clipped) {
      clipToRect();
      setClipTo(clip);
    }
  }
  if (dc->bkMode == OPAQUE && !(rect && (options & ETO_OPAQUE)))
    fill(RECT{left, top, left + width, top + d->tm.tmHeight}, dc->bk);
  if (n > 0 && scaled) {
    std::vector<cairo_glyph_t> glyphs(n);
    double pos = left + ox, base = top + oy + d->tm.tmAscent;
    for (int i = 0; i < n; i++) {
      glyphs[i] = {d->shape->glyph[s[i]], pos, base};
      pos += dx ? dx[i] : d->shape->advance[s[i]];
    }
    source(dc->text);
    cairo_set_scaled_font(cr, scaled);
    cairo_show_glyphs(cr, glyphs.data(), n);
    if (d->underline || d->strike) {
      int thick = std::max<int>(1, d->tm.tmAscent / 12);
      double ly = d->underline ? base + 1 : base - d->tm.tmAscent / 3;
      cairo_rectangle(cr, left + ox, std::floor(ly), width, thick);
      cairo_fill(cr);
    }
  }
  cairo_region_destroy(clip);
  cairo_destroy(cr);
  dibPush(dc->s);
  dc->s->touched();
  return TRUE;
}

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR s, int n) {
  return ExtTextOutA(hdc, x, y, 0, nullptr, s, n < 0 ? 0 : static_cast<UINT>(n), nullptr);
}

}  // extern "C"
