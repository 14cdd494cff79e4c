// Device-independent bitmaps: DIB sections (bitmaps whose pixels the program reaches through a
// pointer) and the copies between bitmaps and DIB bits (GetDIBits, SetDIBits).
//
// A DIB's format: 1, 4 or 8 bits a pixel through a colour table, 16 (5-5-5, or BI_BITFIELDS
// masks), 24 (blue, green, red) or 32 (BI_RGB: blue, green, red, alpha; or BI_BITFIELDS masks);
// rows padded to 4 bytes, bottom up unless the height is negative.
#include "gdi_internal.h"
#include "user_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER keeps its 32-bit layout");
static_assert(sizeof(DIBSECTION) == 84, "DIBSECTION keeps its 32-bit layout");

namespace w32::gdi {
namespace {

// The layout of DIB bits and how a pixel's value becomes a colour.
struct DibFormat {
  int w = 0, h = 0;  // h > 0
  bool topDown = false;
  int bpp = 0;
  int stride = 0;                 // bytes a row
  std::vector<uint32_t> table;    // 0x00RRGGBB, for up to 8 bits a pixel
  uint32_t masks[3] = {0, 0, 0};  // red, green, blue, for 16 and 32 bits a pixel
  int shift[3] = {0, 0, 0}, width[3] = {0, 0, 0};

  // Row y of the picture (0 at the top) in bits.
  size_t rowOffset(int y) const { return static_cast<size_t>(topDown ? y : h - 1 - y) * stride; }

  uint32_t channel(uint32_t v, int i) const {
    if (!masks[i]) return 0;
    uint32_t c = (v & masks[i]) >> shift[i];
    int n = width[i];
    if (n >= 8) return (c >> (n - 8)) & 0xFF;
    // Fewer than 8 bits: the top bits repeated into the low ones (31 becomes 255).
    uint32_t out = 0;
    for (int have = 0; have < 8; have += n) out = (out << n) | c;
    return (out >> (((8 + n - 1) / n) * n - 8)) & 0xFF;
  }
  uint32_t pack(uint32_t rgb) const {
    uint32_t v = 0;
    const uint32_t c[3] = {(rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF};
    for (int i = 0; i < 3; i++) {
      if (!masks[i]) continue;
      int n = width[i];
      uint32_t part = n >= 8 ? c[i] << (n - 8) : c[i] >> (8 - n);
      v |= (part << shift[i]) & masks[i];
    }
    return v;
  }

  // A row of DIB bits to 0x00RRGGBB words (the alpha byte kept at 32 bits a pixel with BI_RGB).
  void readRow(const uint8_t* row, uint32_t* out) const {
    switch (bpp) {
      case 1:
      case 4:
      case 8:
        for (int x = 0; x < w; x++) {
          unsigned idx = bpp == 8 ? row[x] : bpp == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF
                                                      : (row[x / 8] >> (7 - x % 8)) & 1;
          out[x] = idx < table.size() ? table[idx] : 0;
        }
        break;
      case 16:
        for (int x = 0; x < w; x++) {
          uint32_t v = row[2 * x] | row[2 * x + 1] << 8;
          out[x] = channel(v, 0) << 16 | channel(v, 1) << 8 | channel(v, 2);
        }
        break;
      case 24:
        for (int x = 0; x < w; x++) out[x] = row[3 * x + 2] << 16 | row[3 * x + 1] << 8 | row[3 * x];
        break;
      case 32:
        for (int x = 0; x < w; x++) {
          uint32_t v;
          memcpy(&v, row + 4 * x, 4);
          out[x] = standardMasks() ? v : (channel(v, 0) << 16 | channel(v, 1) << 8 | channel(v, 2));
        }
        break;
    }
  }

  // 0x00RRGGBB words to a row of DIB bits; a colour the table lacks becomes its nearest entry.
  void writeRow(const uint32_t* in, uint8_t* row, std::unordered_map<uint32_t, uint8_t>& nearest) const {
    auto index = [&](uint32_t c) -> unsigned {
      auto it = nearest.find(c);
      if (it != nearest.end()) return it->second;
      unsigned best = 0;
      long bestD = -1;
      for (size_t i = 0; i < table.size(); i++) {
        long dr = static_cast<long>((table[i] >> 16) & 0xFF) - ((c >> 16) & 0xFF);
        long dg = static_cast<long>((table[i] >> 8) & 0xFF) - ((c >> 8) & 0xFF);
        long db = static_cast<long>(table[i] & 0xFF) - (c & 0xFF);
        long d = dr * dr + dg * dg + db * db;
        if (bestD < 0 || d < bestD) {
          bestD = d;
          best = static_cast<unsigned>(i);
        }
      }
      nearest.emplace(c, static_cast<uint8_t>(best));
      return best;
    };
    switch (bpp) {
      case 1:
      case 4:
        memset(row, 0, stride);
        for (int x = 0; x < w; x++) {
          unsigned idx = index(in[x] & 0xFFFFFF);
          if (bpp == 4) row[x / 2] |= static_cast<uint8_t>(idx << (x % 2 ? 0 : 4));
          else row[x / 8] |= static_cast<uint8_t>((idx & 1) << (7 - x % 8));
        }
        break;
      case 8:
        for (int x = 0; x < w; x++) row[x] = static_cast<uint8_t>(index(in[x] & 0xFFFFFF));
        break;
      case 16:
        for (int x = 0; x < w; x++) {
          uint32_t v = pack(in[x]);
          row[2 * x] = static_cast<uint8_t>(v);
          row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
        }
        break;
      case 24:
        for (int x = 0; x < w; x++) {
          row[3 * x] = static_cast<uint8_t>(in[x]);
          row[3 * x + 1] = static_cast<uint8_t>(in[x] >> 8);
          row[3 * x + 2] = static_cast<uint8_t>(in[x] >> 16);
        }
        break;
      case 32:
        for (int x = 0; x < w; x++) {
          uint32_t v = standardMasks() ? in[x] & 0xFFFFFF : pack(in[x]);
          memcpy(row + 4 * x, &v, 4);
        }
        break;
    }
  }

  bool standardMasks() const { return masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF; }
};

// Reads the format a BITMAPINFO describes (DIB_RGB_COLORS); false when the layer does not read it.
bool parseFormat(const BITMAPINFO* bi, int* rawHeight, DibFormat* f) {
  if (!bi || bi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) return false;
  const BITMAPINFOHEADER& h = bi->bmiHeader;
  int bpp = h.biBitCount;
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  bool fields = h.biCompression == BI_BITFIELDS;
  if (h.biCompression != BI_RGB && !(fields && (bpp == 16 || bpp == 32))) return false;
  int64_t ht = h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
  int64_t stride = ((static_cast<int64_t>(h.biWidth) * bpp + 31) / 32) * 4;
  if (h.biWidth > 32767 || ht > 32767 || stride * ht > (int64_t{1} << 28)) return false;
  f->w = h.biWidth;
  f->h = static_cast<int>(ht);
  f->topDown = h.biHeight < 0;
  f->bpp = bpp;
  f->stride = static_cast<int>(stride);
  const uint8_t* after = reinterpret_cast<const uint8_t*>(bi) + sizeof(BITMAPINFOHEADER);
  if (bpp <= 8) {
    uint32_t n = h.biClrUsed && h.biClrUsed < (1u << bpp) ? h.biClrUsed : 1u << bpp;
    const uint8_t* q = reinterpret_cast<const uint8_t*>(bi) + h.biSize;
    f->table.resize(n);
    for (uint32_t i = 0; i < n; i++) f->table[i] = q[4 * i + 2] << 16 | q[4 * i + 1] << 8 | q[4 * i];
  } else {
    // The masks follow a BITMAPINFOHEADER, and lie at the same place inside the longer headers.
    if (fields) memcpy(f->masks, after, sizeof f->masks);
    else if (bpp == 16) f->masks[0] = 0x7C00, f->masks[1] = 0x03E0, f->masks[2] = 0x001F;
    else f->masks[0] = 0xFF0000, f->masks[1] = 0xFF00, f->masks[2] = 0xFF;
    for (int i = 0; i < 3; i++) {
      uint32_t m = f->masks[i];
      if (!m) continue;
      while (!(m & 1)) {
        m >>= 1;
        f->shift[i]++;
      }
      while (m & 1) {
        m >>= 1;
        f->width[i]++;
      }
    }
  }
  if (rawHeight) *rawHeight = h.biHeight;
  return true;
}

}  // namespace

struct Dib {
  DibFormat f;
  uint8_t* bits = nullptr;
  bool shared = false;  // the surface is made over bits
  DIBSECTION ds{};
};

void dibSync(Surface* s, bool toMemory) {
  Dib* d = s->dib;
  if (d->shared) {
    if (toMemory) cairo_surface_flush(s->img);
    else cairo_surface_mark_dirty(s->img);
    return;
  }
  auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s->img));
  ptrdiff_t stride = cairo_image_surface_get_stride(s->img) / 4;
  if (toMemory) {
    cairo_surface_flush(s->img);
    std::unordered_map<uint32_t, uint8_t> nearest;
    for (int y = 0; y < d->f.h; y++) d->f.writeRow(px + y * stride, d->bits + d->f.rowOffset(y), nearest);
  } else {
    for (int y = 0; y < d->f.h; y++) d->f.readRow(d->bits + d->f.rowOffset(y), px + y * stride);
    cairo_surface_mark_dirty(s->img);
  }
}

void dibFree(Surface* s) {
  std::free(s->dib->bits);
  delete s->dib;
  s->dib = nullptr;
}

int dibGetObject(Surface* s, int c, void* pv) {
  const DIBSECTION& ds = s->dib->ds;
  int size = c >= static_cast<int>(sizeof(DIBSECTION)) || !pv ? sizeof(DIBSECTION) : sizeof(BITMAP);
  if (!pv) return size;
  if (c < static_cast<int>(sizeof(BITMAP))) return 0;
  memcpy(pv, &ds, size);
  return size;
}

bool bitmapArgb(HBITMAP h, int* w, int* ht, std::vector<uint32_t>* out, bool* alpha) {
  if (!h || GetObjectType(h) != OBJ_BITMAP) return false;
  Surface* s = static_cast<Bitmap*>(reinterpret_cast<Obj*>(h))->s;
  LayerLock g(s->lock);
  dibPull(s);
  cairo_surface_flush(s->img);
  bool own = s->dib && s->dib->shared;  // the alpha bytes are the program's
  const auto* px = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s->img));
  ptrdiff_t stride = cairo_image_surface_get_stride(s->img) / 4;
  *w = s->w;
  *ht = s->h;
  out->resize(static_cast<size_t>(s->w) * s->h);
  for (int y = 0; y < s->h; y++)
    for (int x = 0; x < s->w; x++) {
      uint32_t v = px[y * stride + x];
      (*out)[static_cast<size_t>(y) * s->w + x] = own ? v : v & 0xFFFFFF;
    }
  if (alpha) *alpha = own;
  return true;
}

}  // namespace w32::gdi

using namespace w32;
using namespace w32::gdi;

namespace {

Bitmap* bitmapOf(HBITMAP h) {
  if (!h || GetObjectType(h) != OBJ_BITMAP) return nullptr;
  return static_cast<Bitmap*>(reinterpret_cast<Obj*>(h));
}

// Copies scan lines start .. start + lines - 1 of DIB bits from a bitmap (getBits) or into it
// (setBits); the number copied.
int copyRows(HBITMAP hbm, UINT start, UINT lines, const BITMAPINFO* bi, uint8_t* getBits, const uint8_t* setBits) {
  Bitmap* b = bitmapOf(hbm);
  DibFormat f;
  if (!b || !parseFormat(bi, nullptr, &f)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Surface* s = b->s;
  LayerLock g(s->lock);
  dibPull(s);
  cairo_surface_flush(s->img);
  auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s->img));
  ptrdiff_t stride = cairo_image_surface_get_stride(s->img) / 4;
  std::vector<uint32_t> row(f.w);
  std::unordered_map<uint32_t, uint8_t> nearest;
  int done = 0;
  for (UINT i = 0; i < lines; i++) {
    // Scan line start + i counts from the DIB's first row in memory.
    int64_t memRow = static_cast<int64_t>(start) + i;
    if (memRow >= f.h) break;
    int y = f.topDown ? static_cast<int>(memRow) : f.h - 1 - static_cast<int>(memRow);  // in the picture
    uint8_t* drow = getBits ? getBits + static_cast<size_t>(i) * f.stride : nullptr;
    const uint8_t* srow = setBits ? setBits + static_cast<size_t>(i) * f.stride : nullptr;
    if (y >= s->h) {
      if (drow) memset(drow, 0, f.stride);
      continue;
    }
    int n = std::min(f.w, s->w);
    uint32_t* line = px + y * stride;
    if (drow) {
      std::fill(row.begin(), row.end(), 0);
      for (int x = 0; x < n; x++) row[x] = line[x] & 0xFFFFFF;
      f.writeRow(row.data(), drow, nearest);
    } else {
      f.readRow(srow, row.data());
      for (int x = 0; x < n; x++) line[x] = row[x] & 0xFFFFFF;
    }
    done++;
  }
  if (setBits) {
    cairo_surface_mark_dirty(s->img);
    dibPush(s);
    s->touched();
  }
  return done;
}

}  // namespace

extern "C" {

HBITMAP WINAPI CreateDIBSection(HDC, const BITMAPINFO* bi, UINT usage, void** bits, HANDLE section, DWORD) {
  if (bits) *bits = nullptr;
  DibFormat f;
  int rawHeight = 0;
  if (usage != DIB_RGB_COLORS || section || !parseFormat(bi, &rawHeight, &f)) {
    // Palette indices and file-mapping sections are not made here.
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  size_t size = static_cast<size_t>(f.stride) * f.h;
  auto* mem = static_cast<uint8_t*>(std::calloc(size, 1));
  if (!mem) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* d = new Dib;
  d->f = f;
  d->bits = mem;
  d->shared = f.bpp == 32 && f.standardMasks();
  HBITMAP h = CreateBitmap(1, 1, 1, 32, nullptr);
  Bitmap* b = bitmapOf(h);
  if (!b) {
    std::free(mem);
    delete d;
    return nullptr;
  }
  Surface* s = new Surface;
  s->w = f.w;
  s->h = f.h;
  if (d->shared) {
    // Over the memory itself: rows bottom up are a negative stride from the last row.
    int rowBytes = f.stride;
    uint8_t* top = f.topDown ? mem : mem + static_cast<size_t>(f.h - 1) * rowBytes;
    s->img = cairo_image_surface_create_for_data(top, CAIRO_FORMAT_RGB24, f.w, f.h, f.topDown ? rowBytes : -rowBytes);
  } else {
    s->img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, f.w, f.h);
  }
  if (cairo_surface_status(s->img) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s->img);
    delete s;
    std::free(mem);
    delete d;
    DeleteObject(h);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  s->dib = d;
  DIBSECTION& ds = d->ds;
  ds.dsBm = BITMAP{0, f.w, f.h, f.stride, 1, static_cast<WORD>(f.bpp), mem};
  ds.dsBmih = bi->bmiHeader;
  ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
  ds.dsBmih.biHeight = rawHeight;
  ds.dsBmih.biSizeImage = static_cast<DWORD>(size);
  if (f.bpp == 16 || f.bpp == 32) memcpy(ds.dsBitfields, f.masks, sizeof ds.dsBitfields);
  {
    LayerLock g(s->lock);
    dibPull(s);
  }
  b->s->unref();
  b->s = s;
  b->bpp = f.bpp;
  if (bits) *bits = mem;
  return h;
}

int WINAPI GetDIBits(HDC, HBITMAP hbm, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO bi, UINT usage) {
  Bitmap* b = bitmapOf(hbm);
  if (!b || !bi || usage != DIB_RGB_COLORS || bi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  BITMAPINFOHEADER& h = bi->bmiHeader;
  if (!bits && h.biBitCount == 0) {
    // Only the bitmap's own format is asked for.
    h.biWidth = b->s->w;
    h.biHeight = b->s->h;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(b->bpp);
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(((b->s->w * b->bpp + 31) / 32) * 4 * b->s->h);
    h.biClrUsed = h.biClrImportant = 0;
    return 1;
  }
  if (h.biBitCount <= 8) {
    // The colour table is the answer's: a DIB section's own at its depth, black and white at 1 bit.
    Dib* d = b->s->dib;
    std::vector<uint32_t> table;
    if (d && d->f.bpp == h.biBitCount) table = d->f.table;
    else if (h.biBitCount == 1) table = {0, 0xFFFFFF};
    else {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    h.biClrUsed = static_cast<DWORD>(table.size());
    for (size_t i = 0; i < table.size(); i++)
      bi->bmiColors[i] = RGBQUAD{static_cast<BYTE>(table[i]), static_cast<BYTE>(table[i] >> 8),
                                 static_cast<BYTE>(table[i] >> 16), 0};
  }
  DibFormat f;
  if (!parseFormat(bi, nullptr, &f)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  h.biSizeImage = static_cast<DWORD>(static_cast<size_t>(f.stride) * f.h);
  if (!bits) return static_cast<int>(std::min<UINT>(lines, static_cast<UINT>(f.h)));
  return copyRows(hbm, start, lines, bi, static_cast<uint8_t*>(bits), nullptr);
}

int WINAPI SetDIBits(HDC, HBITMAP hbm, UINT start, UINT lines, const VOID* bits, const BITMAPINFO* bi, UINT usage) {
  if (!bits || usage != DIB_RGB_COLORS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return copyRows(hbm, start, lines, bi, nullptr, static_cast<const uint8_t*>(bits));
}

}  // extern "C"
