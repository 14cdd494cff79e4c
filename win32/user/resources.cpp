// The user interface's resources: string tables, accelerator tables, bitmaps (with the 3D colours
// mapped to the system's), icons and cursors.  Menus and dialog templates are read where they are
// used (menu.cpp, dialog.cpp).
#include "user_internal.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace w32::ui {

// Converts UTF-16 to code page 1252, one byte for each unit, so the result has exactly n
// characters. 0x00-0x7F and 0xA0-0xFF have the same value in both. Anything else is looked up in
// k80, where the index gives the byte: 0x2122 is at index 25 and becomes 0x99. What isn't found
// becomes '?', so a surrogate pair gives two of them. The zeros in k80 can't match, since a zero
// unit has already been copied as it is.
std::string fromUtf16(const uint16_t* s, size_t n) {
  // Code page 1252's characters 0x80-0x9F; 0: not in it.
  static const uint16_t k80[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                   0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                   0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < n; i++) {
    uint16_t c = s[i];
    if (c < 0x80 || (c >= 0xA0 && c < 0x100)) {
      out += static_cast<char>(c);
      continue;
    }
    char m = '?';
    for (int j = 0; j < 32; j++)
      if (k80[j] == c) m = static_cast<char>(0x80 + j);
    out += m;
  }
  return out;
}

// Writes *size only once the resource is found, so callers set theirs to 0 first. size may be null
// when only the resource's presence matters. Callers read the bytes in place and don't free them.
const uint8_t* resourceBytes(HINSTANCE inst, LPCSTR name, LPCSTR type, DWORD* size) {
  HRSRC r = FindResourceA(inst, name, type);
  if (!r) return nullptr;
  if (size) *size = SizeofResource(inst, r);
  return static_cast<const uint8_t*>(LockResource(LoadResource(inst, r)));
}

}  // namespace w32::ui

using namespace w32;
using namespace w32::ui;

namespace {

// Little-endian reads, byte by byte, so p need not be aligned. The caller checks that the bytes
// are there.
uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t u32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// An HACCEL is the address of one of these. It is valid only while the address is in
// accelTables().
struct AccelTable {
  std::vector<ACCEL> keys;
};
// Guards the set and the tables in it. Hold it while using a pointer that accelOf returned,
// because DestroyAcceleratorTable deletes the table under the same lock.
std::mutex gAccelLock;
std::set<AccelTable*>& accelTables() {
  static std::set<AccelTable*> s;
  return s;
}
// Looks the address up without dereferencing it, so a stale or made-up handle gives null rather
// than a bad read. The caller holds gAccelLock.
AccelTable* accelOf(HACCEL h) {
  auto* t = reinterpret_cast<AccelTable*>(h);
  return accelTables().count(t) ? t : nullptr;
}

// The system colours a bitmap's greys stand for under LR_LOADMAP3DCOLORS.
COLORREF map3D(COLORREF c) {
  switch (c & 0xFFFFFF) {
    case RGB(128, 128, 128): return sysColor(COLOR_3DSHADOW);
    case RGB(192, 192, 192): return sysColor(COLOR_3DFACE);
    case RGB(223, 223, 223): return sysColor(COLOR_3DLIGHT);
    default: return c;
  }
}

// A bitmap from a packed DIB (BITMAPINFOHEADER, colour table, bits): 1, 4, 8, 24 and 32 bits a
// pixel, uncompressed, rows bottom up unless the height is negative.
HBITMAP bitmapFromDib(const uint8_t* p, DWORD size, UINT flags) {
  // The fields below are read from the first 40 bytes, so both the data and the header's own size
  // must reach that far. The 12-byte core header is refused here.
  if (size < 40 || u32(p) < 40) return nullptr;
  uint32_t hdr = u32(p);
  int w = static_cast<int>(u32(p + 4)), hRaw = static_cast<int>(u32(p + 8));
  int bpp = u16(p + 14);
  uint32_t compression = u32(p + 16), used = u32(p + 32);
  bool topDown = hRaw < 0;
  int h = topDown ? -hRaw : hRaw;
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384 || compression != 0) return nullptr;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return nullptr;
  // A count of 0 in the header means the full table for the depth, such as 16 colours at 4 bits a
  // pixel. Above 8 bits no table is expected.
  uint32_t colours = bpp <= 8 ? (used ? used : 1u << bpp) : 0;
  if (colours > 256) return nullptr;
  // Rows are padded to 4 bytes: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 = 8 words, 32
  // bytes. The 64-bit sums keep the size check below from wrapping.
  uint64_t stride = ((static_cast<uint64_t>(w) * bpp + 31) / 32) * 4;
  uint64_t bitsAt = hdr + 4ull * colours;
  if (bitsAt + stride * h > size) return nullptr;
  std::vector<COLORREF> table(colours);
  for (uint32_t i = 0; i < colours; i++) {
    const uint8_t* q = p + hdr + 4 * i;
    // Colour table entries are stored blue, green, red and a spare byte.
    table[i] = RGB(q[2], q[1], q[0]);
  }
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; y++) {
    const uint8_t* row = p + bitsAt + stride * (topDown ? y : h - 1 - y);
    for (int x = 0; x < w; x++) {
      COLORREF c;
      if (bpp == 24 || bpp == 32) {
        const uint8_t* q = row + x * (bpp / 8);
        c = RGB(q[2], q[1], q[0]);
      } else {
        // The leftmost pixel is in the high bits. At 4 bits, x = 3 is the low half of row[1]; at 1
        // bit, x = 10 is bit 5 of row[1].
        unsigned idx = bpp == 8 ? row[x] : bpp == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF : (row[x / 8] >> (7 - x % 8)) & 1;
        // The table may be shorter than the depth allows; an index past its end gives black.
        c = idx < colours ? table[idx] : 0;
      }
      px[static_cast<size_t>(y) * w + x] = c;
    }
  }
  if (flags & (LR_LOADMAP3DCOLORS | LR_LOADTRANSPARENT)) {
    // The top left pixel, since px is top down by now. It is a copy because the loop overwrites
    // px[0] itself. A pixel of this colour becomes the window colour and is not mapped by map3D as
    // well.
    COLORREF first = px[0];
    for (uint32_t& c : px) {
      if ((flags & LR_LOADTRANSPARENT) && c == first) c = sysColor(COLOR_WINDOW);
      else if (flags & LR_LOADMAP3DCOLORS) c = map3D(c);
    }
  }
  // CreateBitmap takes 0x00RRGGBB words for 32 bits a pixel, rows top down.
  for (uint32_t& c : px) c = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  return CreateBitmap(w, h, 1, 32, px.data());
}

// The largest icon side asked for or read.
constexpr int kMaxIconSide = 1024;

// An icon's picture from an RT_ICON resource: a DIB twice as high as the icon (1, 4, 8, 24 or 32
// bits a pixel, uncompressed, rows bottom up), its colours followed by the 1-bit AND mask.  PNG
// images are not read.
bool pictureFromIconDib(const uint8_t* p, DWORD size, IconPicture* out) {
  // Every check comes before the first write to *out, so a refused image leaves it as it was.
  if (size < 40 || u32(p) < 40 || u32(p) > size) return false;
  uint32_t hdr = u32(p);
  int w = static_cast<int>(u32(p + 4)), h2 = static_cast<int>(u32(p + 8));
  int bpp = u16(p + 14);
  uint32_t compression = u32(p + 16), used = u32(p + 32);
  if (w <= 0 || w > kMaxIconSide || h2 <= 0 || h2 > 2 * kMaxIconSide || h2 % 2 || compression != 0) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
  int h = h2 / 2;
  uint32_t colours = bpp <= 8 ? (used ? used : 1u << bpp) : 0;
  if (colours > 256) return false;
  // Colour and mask rows are each padded to 4 bytes. For 32 x 32 at 4 bits with a 40-byte header:
  // 16 colours put the bits at 104, 32 rows of 16 bytes put the mask at 616, and 32 rows of 4
  // bytes end at 744.
  uint64_t stride = ((static_cast<uint64_t>(w) * bpp + 31) / 32) * 4, maskStride = ((w + 31) / 32) * 4;
  uint64_t bitsAt = hdr + 4ull * colours, maskAt = bitsAt + stride * h;
  if (maskAt + maskStride * h > size) return false;
  out->w = w;
  out->h = h;
  out->colour.assign(static_cast<size_t>(w) * h, 0);
  out->mask.assign(out->colour.size(), 0);
  out->alpha.clear();
  bool anyAlpha = false;
  std::vector<uint8_t> alpha(bpp == 32 ? out->colour.size() : 0);
  for (int y = 0; y < h; y++) {
    const uint8_t* row = p + bitsAt + stride * (h - 1 - y);
    const uint8_t* mrow = p + maskAt + maskStride * (h - 1 - y);
    for (int x = 0; x < w; x++) {
      size_t k = static_cast<size_t>(y) * w + x;
      uint32_t c;
      if (bpp == 24 || bpp == 32) {
        const uint8_t* q = row + x * (bpp / 8);
        // Colours here are 0x00RRGGBB words, not COLORREFs as in bitmapFromDib.
        c = static_cast<uint32_t>(q[2]) << 16 | q[1] << 8 | q[0];
        if (bpp == 32) {
          alpha[k] = q[3];
          anyAlpha |= q[3] != 0;
        }
      } else {
        unsigned idx = bpp == 8 ? row[x] : bpp == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF : (row[x / 8] >> (7 - x % 8)) & 1;
        const uint8_t* q = p + hdr + 4 * idx;
        c = idx < colours ? (static_cast<uint32_t>(q[2]) << 16 | q[1] << 8 | q[0]) : 0;
      }
      out->colour[k] = c;
      out->mask[k] = (mrow[x / 8] >> (7 - x % 8)) & 1;
    }
  }
  // A 32-bit image whose fourth bytes are all zero carries no alpha. Taken as alpha it would make
  // the whole icon invisible, so alpha stays empty and the mask remains.
  if (anyAlpha) out->alpha = std::move(alpha);
  return true;
}

// The entry of an icon group nearest the size asked for (the larger of two as near, then the
// deeper colours), loaded; false when the group has no image the layer reads.
bool pictureFromGroup(HINSTANCE inst, LPCSTR name, int cx, int cy, IconPicture* out) {
  DWORD size = 0;
  const uint8_t* g = resourceBytes(inst, name, RT_GROUP_ICON, &size);
  // A 6-byte header: zero, the type (1 for icons) and the number of 14-byte entries that follow.
  if (!g || size < 6 || u16(g) != 0 || u16(g + 2) != 1) return false;
  int count = u16(g + 4);
  bool found = false;
  long bestDist = 0;
  int bestW = 0, bestBpp = 0;
  // Stops at the end of the data even if the header counts more entries.
  for (int i = 0; i < count && 6u + 14u * (i + 1) <= size; i++) {
    const uint8_t* e = g + 6 + 14 * i;
    // Sides are single bytes, so 256 is stored as 0.
    int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256, bpp = u16(e + 6);
    long dist = std::labs(w - cx) + std::labs(h - cy);
    // For 40 x 40, entries of 32 and 48 are both 16 away, and 48 wins whichever comes first.
    if (found && (dist > bestDist || (dist == bestDist && (w < bestW || (w == bestW && bpp <= bestBpp))))) continue;
    DWORD isize = 0;
    const uint8_t* img = resourceBytes(inst, MAKEINTRESOURCEA(u16(e + 12)), RT_ICON, &isize);
    IconPicture pic;
    // The best values change only after an image has been decoded, so a near entry that can't be
    // read, such as a PNG, doesn't shut out a farther one.
    if (!img || !pictureFromIconDib(img, isize, &pic)) continue;
    *out = std::move(pic);
    found = true;
    bestDist = dist;
    bestW = w;
    bestBpp = bpp;
  }
  return found;
}

// Icons loaded as shared, by module, name and size.
std::mutex gIconCacheLock;
// Allocated once and never deleted, so it outlives the destructors that run at exit.
std::map<std::tuple<HINSTANCE, std::string, int, int>, HICON>& iconCache() {
  static auto* m = new std::map<std::tuple<HINSTANCE, std::string, int, int>, HICON>;
  return *m;
}

// Loads an icon resource at cx x cy (0: the nearest entry to the system size, as large as it is).
HICON loadIcon(HINSTANCE inst, LPCSTR name, int cx, int cy, bool shared) {
  if (!name) return nullptr;
  // With no module only numbered system icons exist, and they are square: cy is not used.
  if (!inst) return IS_INTRESOURCE(name) ? systemIcon(LOWORD(reinterpret_cast<uintptr_t>(name)), cx ? cx : 32) : nullptr;
  std::string key;
  if (IS_INTRESOURCE(name)) {
    key = "#" + std::to_string(LOWORD(reinterpret_cast<uintptr_t>(name)));
  } else {
    // Resource names ignore case, so spellings that differ only in case must share one entry.
    for (const char* c = name; *c; c++) key += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  }
  auto k = std::make_tuple(inst, key, cx, cy);
  // The lock is dropped while the icon is read and scaled. Two threads can therefore both miss,
  // and the emplace below decides whose handle everyone gets.
  if (shared) {
    LayerLock g(gIconCacheLock);
    auto it = iconCache().find(k);
    if (it != iconCache().end()) return it->second;
  }
  IconPicture pic;
  int sys = GetSystemMetrics(SM_CXICON);
  if (!pictureFromGroup(inst, name, cx ? cx : sys, cy ? cy : sys, &pic)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  if (cx && cy) pic = scalePicture(pic, cx, cy);
  // The hot spot is the centre of the scaled picture, and it is taken before pic is moved from.
  POINT hot = {pic.w / 2, pic.h / 2};
  HICON h = newIcon(std::move(pic), true, hot, shared);
  if (shared && h) {
    LayerLock g(gIconCacheLock);
    auto [it, added] = iconCache().emplace(k, h);
    if (!added) return it->second;  // another thread was first; this one stays unused
  }
  return h;
}

}  // namespace

extern "C" {

HICON WINAPI LoadIconA(HINSTANCE inst, LPCSTR name) {
  int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
  return loadIcon(inst, name, cx, cy, true);
}

int WINAPI LoadStringA(HINSTANCE inst, UINT id, LPSTR buf, int n) {
  if (!buf || n <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  buf[0] = 0;
  DWORD size = 0;
  // Strings are stored in blocks of sixteen, numbered from 1: id 35 is in block 35 / 16 + 1 = 3,
  // at place 35 % 16 = 3.
  const uint8_t* p = resourceBytes(inst, MAKEINTRESOURCEA(id / 16 + 1), RT_STRING, &size);
  if (!p) return 0;
  // Sixteen strings, each a length and that many UTF-16 units.
  DWORD at = 0;
  for (UINT i = 0; i < 16; i++) {
    // at never passes size, so the unsigned subtraction can't wrap. Lengths have to be walked in
    // order because the strings vary in size.
    if (size - at < 2) return 0;
    uint16_t len = u16(p + at);
    at += 2;
    if ((size - at) / 2 < len) return 0;
    if (i == id % 16) {
      std::vector<uint16_t> units(len);
      for (uint16_t j = 0; j < len; j++) units[j] = u16(p + at + 2 * j);
      std::string s = fromUtf16(units.data(), len);
      // Cuts the text to leave room for the terminator; the return value counts the characters
      // copied, without it.
      int k = std::min(static_cast<int>(s.size()), n - 1);
      memcpy(buf, s.data(), k);
      buf[k] = 0;
      return k;
    }
    at += 2u * len;
  }
  return 0;
}

HACCEL WINAPI CreateAcceleratorTableA(LPACCEL keys, int n) {
  if (!keys || n <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* t = new AccelTable;
  t->keys.assign(keys, keys + n);
  LayerLock g(gAccelLock);
  accelTables().insert(t);
  return reinterpret_cast<HACCEL>(t);
}

HACCEL WINAPI LoadAcceleratorsA(HINSTANCE inst, LPCSTR name) {
  DWORD size = 0;
  const uint8_t* p = resourceBytes(inst, name, RT_ACCELERATOR, &size);
  if (!p) return nullptr;
  // Eight bytes an entry: flags (0x80 on the last), key, command, padding.
  std::vector<ACCEL> keys;
  for (DWORD at = 0; at + 8 <= size; at += 8) {
    uint16_t flags = u16(p + at);
    // The end flag is stripped, leaving only the modifier flags in fVirt.
    keys.push_back(ACCEL{static_cast<BYTE>(flags & 0x7F), u16(p + at + 2), u16(p + at + 4)});
    if (flags & 0x80) break;
  }
  if (keys.empty()) return nullptr;
  return CreateAcceleratorTableA(keys.data(), static_cast<int>(keys.size()));
}

BOOL WINAPI DestroyAcceleratorTable(HACCEL h) {
  LayerLock g(gAccelLock);
  AccelTable* t = accelOf(h);
  if (!t) return FALSE;
  accelTables().erase(t);
  delete t;
  return TRUE;
}

int WINAPI CopyAcceleratorTableA(HACCEL h, LPACCEL out, int n) {
  LayerLock g(gAccelLock);
  AccelTable* t = accelOf(h);
  if (!t) return 0;
  int count = static_cast<int>(t->keys.size());
  // With no buffer, the answer is the number of entries, for the caller to size one.
  if (!out) return count;
  int k = std::min(count, n);
  std::copy(t->keys.begin(), t->keys.begin() + k, out);
  return k;
}

int WINAPI TranslateAcceleratorA(HWND h, HACCEL table, LPMSG m) {
  if (!m || !h) return 0;
  bool key = m->message == WM_KEYDOWN || m->message == WM_SYSKEYDOWN;
  bool chr = m->message == WM_CHAR || m->message == WM_SYSCHAR;
  if (!key && !chr) return 0;
  std::vector<ACCEL> keys;
  {
    LayerLock g(gAccelLock);
    AccelTable* t = accelOf(table);
    if (!t) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    // Works on a copy so the lock is free before SendMessageA. A window procedure may create or
    // destroy accelerator tables, which would block on a lock still held here.
    keys = t->keys;
  }
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  // Bit 29 of a key message's lParam is set while Alt is down.
  bool alt = (m->lParam & (1L << 29)) != 0;
  for (const ACCEL& a : keys) {
    if (a.fVirt & FVIRTKEY) {
      if (!key || a.key != m->wParam) continue;
      // Shift and Ctrl must match exactly: an entry for Ctrl+S doesn't fire on Ctrl+Shift+S.
      // Character entries skip this test, as the character already reflects those keys.
      if (((a.fVirt & FSHIFT) != 0) != shift || ((a.fVirt & FCONTROL) != 0) != ctrl) continue;
    } else {
      if (!chr || a.key != m->wParam) continue;
    }
    if (((a.fVirt & FALT) != 0) != alt) continue;
    // A command whose item in the window's menu is disabled is not sent.
    HMENU menu = GetMenu(h);
    if (menu) {
      // Lets the window bring its menu items up to date before their state is read.
      SendMessageA(h, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
      UINT st = GetMenuState(menu, a.cmd, MF_BYCOMMAND);
      // -1 means the menu has no such command, and it is still sent. For a disabled item the key
      // counts as handled, so 1 is returned without a command.
      if (st != static_cast<UINT>(-1) && (st & (MF_GRAYED | MF_DISABLED))) return 1;
    }
    // The 1 in the high word tells the window that the command came from an accelerator.
    SendMessageA(h, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
    return 1;
  }
  return 0;
}

HANDLE WINAPI LoadImageA(HINSTANCE inst, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
  if (flags & LR_LOADFROMFILE) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  switch (type) {
    case IMAGE_BITMAP: {
      DWORD size = 0;
      const uint8_t* p = resourceBytes(inst, name, RT_BITMAP, &size);
      if (!p) return nullptr;
      HBITMAP b = bitmapFromDib(p, size, flags);
      if (!b) SetLastError(ERROR_INVALID_DATA);
      return b;
    }
    case IMAGE_ICON:
      // Comes before the square rule, so a missing side takes the system size instead of the other
      // side. Without the flag, two zeros pass through and loadIcon keeps the entry's own size.
      if (flags & LR_DEFAULTSIZE) {
        if (!cx) cx = GetSystemMetrics(SM_CXICON);
        if (!cy) cy = GetSystemMetrics(SM_CYICON);
      }
      // One size given: a square icon.
      if (!cx) cx = cy;
      if (!cy) cy = cx;
      if (cx < 0 || cy < 0 || cx > kMaxIconSide || cy > kMaxIconSide) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      return loadIcon(inst, name, cx, cy, (flags & LR_SHARED) != 0);
    case IMAGE_CURSOR:
      // A module's cursor is looked for first, so a missing one gives null without reaching
      // LoadCursorA. Size and flags play no part for cursors.
      return inst ? (resourceBytes(inst, name, RT_GROUP_CURSOR, nullptr) ? LoadCursorA(inst, name) : nullptr)
                  : LoadCursorA(nullptr, name);
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

HBITMAP WINAPI LoadBitmapA(HINSTANCE inst, LPCSTR name) {
  return static_cast<HBITMAP>(LoadImageA(inst, name, IMAGE_BITMAP, 0, 0, 0));
}

BOOL WINAPI DestroyCursor(HCURSOR) { return TRUE; }

}  // extern "C"
