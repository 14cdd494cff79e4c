// Resources of modules.  A resource tree is the .rsrc layout: directories of types, names and
// languages whose leaves are data entries.  A mapped PE image has one in its resource section (data
// entries give image RVAs); a host library or program gets one from the build, compiled by windres
// and added at load time (data entries relative to the tree).  Every offset is checked against the
// tree's bounds before it is followed.
#include "loader_internal.h"
#include "paths.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace w32 {
namespace {

struct Tree {
  HMODULE module = nullptr;
  const uint8_t* base = nullptr;  // data entries' offsets count from here
  uint32_t span = 0;              // bytes from base that data may occupy
  const uint8_t* root = nullptr;  // the root directory; directory offsets count from here
  uint32_t size = 0;              // bytes from root that directories may occupy
};

struct Found {
  HMODULE module;
  const uint8_t* data;
  DWORD size;
};

std::mutex gLock;
std::vector<Tree>& trees() {
  static std::vector<Tree> v;
  return v;
}
std::map<const uint8_t*, Found*>& found() {  // by data entry; kept for the process
  static std::map<const uint8_t*, Found*> m;
  return m;
}

uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t u32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// What a name argument asks for: an identifier, or a name (upper case, as windres stores them).
struct Key {
  bool isId;
  uint16_t id;
  std::string name;
};
Key keyOf(LPCSTR s) {
  if (IS_INTRESOURCE(s)) return {true, LOWORD(reinterpret_cast<uintptr_t>(s)), {}};
  if (s[0] == '#') return {true, static_cast<uint16_t>(std::strtoul(s + 1, nullptr, 10)), {}};
  std::string n;
  for (const char* p = s; *p; p++) n += (*p >= 'a' && *p <= 'z') ? static_cast<char>(*p - 32) : *p;
  return {false, 0, n};
}

// The entry of directory dirOff that matches k, the entry's second word, or ~0u when there is
// none.  With k NULL a language: lang when exact, else lang if present and the first otherwise.
uint32_t lookup(const Tree& t, uint32_t dirOff, const Key* k, WORD lang = 0, bool exact = false) {
  if (dirOff > t.size || t.size - dirOff < 16) return ~0u;
  const uint8_t* d = t.root + dirOff;
  uint32_t named = u16(d + 12), ids = u16(d + 14);
  uint64_t n = named + ids;
  if ((t.size - dirOff - 16) / 8 < n) return ~0u;
  const uint8_t* e = d + 16;
  uint32_t first = ~0u;
  for (uint32_t i = 0; i < n; i++, e += 8) {
    uint32_t name = u32(e), off = u32(e + 4);
    if (!k) {
      if (first == ~0u) first = off;
      if ((!lang && !exact) || (!(name & 0x80000000u) && name == lang)) return off;
      continue;
    }
    if (name & 0x80000000u) {
      if (k->isId) continue;
      uint32_t so = name & 0x7FFFFFFFu;
      if (so > t.size || t.size - so < 2) continue;
      uint32_t len = u16(t.root + so);
      if ((t.size - so - 2) / 2 < len || len != k->name.size()) continue;
      bool same = true;
      for (uint32_t j = 0; j < len && same; j++) {
        uint16_t c = u16(t.root + so + 2 + 2 * j);
        if (c >= 'a' && c <= 'z') c -= 32;
        same = c == static_cast<unsigned char>(k->name[j]);
      }
      if (same) return off;
    } else if (k->isId && name == k->id) {
      return off;
    }
  }
  return k || exact ? ~0u : first;
}

HMODULE moduleOf(HMODULE h) { return h ? h : GetModuleHandleA(nullptr); }

// The trees of module h (under gLock): the compiled-in ones, or a PE image's section.
std::vector<Tree> treesOf(HMODULE h) {
  std::vector<Tree> out;
  for (const Tree& t : trees())
    if (t.module == h) out.push_back(t);
  const uint8_t* image;
  uint32_t imageSize, rva, size;
  if (out.empty() && peModuleResources(h, &image, &imageSize, &rva, &size))
    out.push_back(Tree{h, image, imageSize, image + rva, size});
  return out;
}

// anyLang: the language asked for when it is there, else the first (FindResource); otherwise
// exactly lang (FindResourceEx).
HRSRC find(HMODULE h, LPCSTR type, LPCSTR name, WORD lang, bool anyLang) {
  h = moduleOf(h);
  if (!type || !name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Key kt = keyOf(type), kn = keyOf(name);
  std::lock_guard<std::mutex> g(gLock);
  std::vector<Tree> ts = treesOf(h);
  if (ts.empty()) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  DWORD err = ERROR_RESOURCE_TYPE_NOT_FOUND;
  for (const Tree& t : ts) {
    uint32_t o = lookup(t, 0, &kt);
    if (o == ~0u || !(o & 0x80000000u)) continue;
    err = ERROR_RESOURCE_NAME_NOT_FOUND;
    o = lookup(t, o & 0x7FFFFFFFu, &kn);
    if (o == ~0u || !(o & 0x80000000u)) continue;
    err = ERROR_RESOURCE_LANG_NOT_FOUND;
    o = lookup(t, o & 0x7FFFFFFFu, nullptr, lang, !anyLang);
    if (o == ~0u || (o & 0x80000000u) || o > t.size || t.size - o < 16) continue;
    const uint8_t* entry = t.root + o;
    uint32_t at = u32(entry), size = u32(entry + 4);
    if (at > t.span || t.span - at < size) {
      err = ERROR_RESOURCE_DATA_NOT_FOUND;
      continue;
    }
    Found*& f = found()[entry];
    if (!f) f = new Found{h, t.base + at, size};
    return reinterpret_cast<HRSRC>(f);
  }
  SetLastError(err);
  return nullptr;
}

}  // namespace
}  // namespace w32

using namespace w32;

extern "C" {

void w32AddResourceTree(const void* tree, DWORD size) {
  Dl_info info;
  struct link_map* map = nullptr;
  if (!tree || !dladdr1(tree, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map) return;
  std::lock_guard<std::mutex> g(gLock);
  const uint8_t* p = static_cast<const uint8_t*>(tree);
  trees().push_back(Tree{reinterpret_cast<HMODULE>(map), p, size, p, size});
}

BOOL WINAPI GetModuleHandleExA(DWORD flags, LPCSTR name, HMODULE* out) {
  if (!out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *out = nullptr;
  if (!(flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS)) {
    *out = GetModuleHandleA(name);
    return *out != nullptr;
  }
  // The host library or program whose image holds the address (as the module handles of host
  // modules are, its link map).
  Dl_info info;
  struct link_map* map = nullptr;
  if (!name || !dladdr1(name, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  *out = (map->l_name && *map->l_name) ? reinterpret_cast<HMODULE>(map) : GetModuleHandleA(nullptr);
  return TRUE;
}

HRSRC WINAPI FindResourceA(HMODULE h, LPCSTR name, LPCSTR type) { return find(h, type, name, 0, true); }

// Language 0 (neutral) takes whichever language the resource has.
HRSRC WINAPI FindResourceExA(HMODULE h, LPCSTR type, LPCSTR name, WORD lang) { return find(h, type, name, lang, lang == 0); }

HGLOBAL WINAPI LoadResource(HMODULE, HRSRC r) {
  if (!r) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return const_cast<uint8_t*>(reinterpret_cast<Found*>(r)->data);
}

LPVOID WINAPI LockResource(HGLOBAL data) { return data; }

DWORD WINAPI SizeofResource(HMODULE, HRSRC r) {
  if (!r) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return reinterpret_cast<Found*>(r)->size;
}

BOOL WINAPI FreeResource(HGLOBAL) { return FALSE; }

}  // extern "C"
