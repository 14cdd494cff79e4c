// Fonts and text.  A LOGFONT's face is mapped to an installed family (the faces programs name
// go to the metric-compatible Liberation families; an unknown face goes by its pitch), matched
// by fontconfig and drawn through FreeType and cairo.  Glyphs sit on whole pixels and advance by
// whole pixels, and every cell of a fixed-pitch font is equally wide, so a fixed-pitch line of n
// characters is exactly n x tmAveCharWidth wide.
#include "gdi_internal.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace w32::gdi {

struct FontData {
  cairo_font_face_t* face = nullptr;
  cairo_scaled_font_t* scaled = nullptr;
  TEXTMETRICA tm{};
  std::string family;
  unsigned long glyph[256] = {};
  int advance[256] = {};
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
std::map<std::string, FontData*>& shapes() {
  static auto* m = new std::map<std::string, FontData*>;
  return *m;
}

const FontData* shape(const char* family, bool fixed, const LOGFONTA& lf) {
  std::string key = std::string(family) + '\0' + (fixed ? 'f' : 'v') + (lf.lfWeight >= 600 ? 'b' : 'r') +
                    (lf.lfItalic ? 'i' : 'n') + (lf.lfQuality == NONANTIALIASED_QUALITY ? 'a' : 'g') +
                    std::to_string(lf.lfHeight);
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
  FontData* d = new FontData;
  FcChar8* fam = nullptr;
  if (FcPatternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch) d->family = reinterpret_cast<char*>(fam);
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

FontData* build(const LOGFONTA& lf) {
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
  const FontData* shaped = shape(family, fixed, lf);
  if (!shaped) return nullptr;
  FontData* d = new FontData(*shaped);
  cairo_font_face_reference(d->face);
  cairo_scaled_font_reference(d->scaled);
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
  for (int i = 0; i < n; i++) w += dx ? dx[i] : d->advance[s[i]];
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
int charAdvance(FontData* d, unsigned char c) { return d->advance[c]; }

}  // namespace w32::gdi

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
  for (UINT c = first; c <= last; c++) widths[c - first] = d->advance[c];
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
  if (n > 0) {
    std::vector<cairo_glyph_t> glyphs(n);
    double pos = left + ox, base = top + oy + d->tm.tmAscent;
    for (int i = 0; i < n; i++) {
      glyphs[i] = {d->glyph[s[i]], pos, base};
      pos += dx ? dx[i] : d->advance[s[i]];
    }
    source(dc->text);
    cairo_set_scaled_font(cr, d->scaled);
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
