// The registry: a tree of keys with named values, kept in one file per hive (advapi.h says
// where), shared by every process of the user.
//
// Each process keeps a copy of a hive's tree and reads the file again whenever it changed on
// disk (another identity: device, inode, size or times) - and while the file is too new for its
// times to tell: a change made within the same tick of the file system's clock as the last one
// would not show in them.  A change is made under an exclusive
// lock (flock) of the hive's lock file: the file is read again, the change applied, and the
// whole tree written to a new file in the same folder that is then renamed over the old one; so
// a reader sees the old tree or the new one, never half of one, and two processes writing at
// once keep both their changes.
//
// The file is text, one record a line:
//   zqw32-registry 1                      the format and its version
//   K <time> <path>                       a key (path from the hive's root, '\' between names)
//   V <type> <name> <data>                a value of the last key named (@: the default value)
//   end                                   the whole tree was written
// time is the key's last write time (FILETIME, 16 hex digits), type the value's type in hex;
// path, name and data escape '%', '@', spaces, control bytes and bytes from 0x7F up as %XX, so a
// value's bytes are kept exactly as they were set.  A damaged file is read up to its first line
// that is not sound; before it is replaced, the damaged file is kept beside it (.damaged).
#define _FILE_OFFSET_BITS 64
#include "advapi_internal.h"
#include "object.h"
#include "paths.h"
#include "shell_internal.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

using namespace w32;

namespace {

constexpr size_t kMaxKeyName = 255;
constexpr size_t kMaxValueName = 16383;
constexpr off_t kMaxFile = 64 << 20;  // more is damage
const char kHeader[] = "zqw32-registry 1";

// ---- the tree -------------------------------------------------------------------------------

struct Value {
  std::string name;  // code page 1252, as set; "" the default value
  DWORD type = REG_NONE;
  std::string data;
};

struct Key {
  std::string name;  // as created
  uint64_t written = 0;  // last write time (FILETIME)
  std::vector<Value> values;  // in the order first set
  std::map<std::string, std::unique_ptr<Key>> subkeys;  // by orderOf(name)
};

// Subkeys are kept and enumerated in the order Windows keeps them: names compared without
// regard to case, letters as capitals.
std::string orderOf(std::string_view name) {
  std::string k;
  for (unsigned char c : name) {
    char32_t f = foldCase(cp1252ToUnicode(c));
    if (f >= 'a' && f <= 'z') f -= 'a' - 'A';
    appendUtf8(k, f);
  }
  return k;
}

uint64_t now() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

using Path = std::vector<std::string>;

Key* child(Key* k, const std::string& name) {
  auto it = k->subkeys.find(orderOf(name));
  return it == k->subkeys.end() ? nullptr : it->second.get();
}

Key* findKey(Key& root, const Path& path) {
  Key* k = &root;
  for (const std::string& n : path)
    if (!(k = child(k, n))) return nullptr;
  return k;
}

// Creates what is missing of the path; *created tells whether the last key is new.
Key* makeKey(Key& root, const Path& path, bool* created) {
  Key* k = &root;
  *created = false;
  for (const std::string& n : path) {
    Key* c = child(k, n);
    if (!c) {
      auto fresh = std::make_unique<Key>();
      fresh->name = n;
      fresh->written = now();
      c = fresh.get();
      k->subkeys[orderOf(n)] = std::move(fresh);
      k->written = c->written;
      *created = true;
    } else {
      *created = false;
    }
    k = c;
  }
  return k;
}

// Value names are compared without regard to case, as key names are.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (a[i] != b[i] && foldCase(cp1252ToUnicode(static_cast<unsigned char>(a[i]))) !=
                            foldCase(cp1252ToUnicode(static_cast<unsigned char>(b[i]))))
      return false;
  return true;
}

Value* findValue(Key* k, std::string_view name) {
  for (Value& v : k->values)
    if (sameName(v.name, name)) return &v;
  return nullptr;
}

// ---- the file -------------------------------------------------------------------------------

bool escapeByte(unsigned char c) { return c <= ' ' || c >= 0x7F || c == '%' || c == '@'; }

void escape(std::string& out, std::string_view s) {
  static const char hex[] = "0123456789ABCDEF";
  for (unsigned char c : s) {
    if (escapeByte(c)) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool unescape(std::string_view s, std::string* out) {
  out->clear();
  for (size_t i = 0; i < s.size(); i++) {
    unsigned char c = s[i];
    if (c == '%') {
      if (i + 2 >= s.size()) return false;
      int h = hexDigit(s[i + 1]), l = hexDigit(s[i + 2]);
      if (h < 0 || l < 0) return false;
      *out += static_cast<char>(h * 16 + l);
      i += 2;
    } else if (escapeByte(c)) {
      return false;
    } else {
      *out += static_cast<char>(c);
    }
  }
  return true;
}

bool parseHex(std::string_view s, size_t maxDigits, uint64_t* v) {
  if (s.empty() || s.size() > maxDigits) return false;
  *v = 0;
  for (char c : s) {
    int d = hexDigit(c);
    if (d < 0) return false;
    *v = *v * 16 + static_cast<uint64_t>(d);
  }
  return true;
}

bool validKeyName(const std::string& n) {
  return !n.empty() && n.size() <= kMaxKeyName && n.find('\\') == std::string::npos;
}

void writeKey(std::string& out, const Key& k, std::string& path) {
  char t[24];
  std::snprintf(t, sizeof t, "K %016llX ", static_cast<unsigned long long>(k.written));
  out += t;
  escape(out, path);
  out += '\n';
  for (const Value& v : k.values) {
    std::snprintf(t, sizeof t, "V %lX ", static_cast<unsigned long>(v.type));
    out += t;
    if (v.name.empty()) out += '@';
    else escape(out, v.name);
    out += ' ';
    escape(out, v.data);
    out += '\n';
  }
  for (const auto& [order, sub] : k.subkeys) {
    size_t len = path.size();
    if (!path.empty()) path += '\\';
    path += sub->name;
    writeKey(out, *sub, path);
    path.resize(len);
  }
}

std::string serialize(const Key& root) {
  std::string out = kHeader;
  out += '\n';
  std::string path;
  writeKey(out, root, path);
  out += "end\n";
  return out;
}

// Reads the tree from the file's text as far as it is sound; false when it is not sound to the
// end (the tree then holds what came before the damage).
bool parse(std::string_view text, Key* root) {
  *root = Key();
  size_t nl = text.find('\n');
  if (nl == std::string_view::npos || text.substr(0, nl) != kHeader) return text.empty();
  size_t pos = nl + 1;
  Key* current = root;
  while (pos < text.size()) {
    nl = text.find('\n', pos);
    if (nl == std::string_view::npos) return false;  // cut short
    std::string_view line = text.substr(pos, nl - pos);
    pos = nl + 1;
    if (line == "end") return pos == text.size();
    if (line.size() < 2 || line[1] != ' ') return false;
    std::string_view rest = line.substr(2);
    size_t sp = rest.find(' ');
    if (sp == std::string_view::npos) return false;
    uint64_t number;
    if (!parseHex(rest.substr(0, sp), line[0] == 'K' ? 16 : 8, &number)) return false;
    rest = rest.substr(sp + 1);
    if (line[0] == 'K') {
      std::string path;
      if (!unescape(rest, &path)) return false;
      Path parts;
      for (size_t i = 0; !path.empty() && i <= path.size();) {
        size_t j = std::min(path.find('\\', i), path.size());
        parts.push_back(path.substr(i, j - i));
        if (!validKeyName(parts.back())) return false;
        i = j + 1;
      }
      bool created;
      current = makeKey(*root, parts, &created);
      current->written = number;
    } else if (line[0] == 'V') {
      sp = rest.find(' ');
      if (sp == std::string_view::npos) return false;
      Value v;
      v.type = static_cast<DWORD>(number);
      if (rest.substr(0, sp) != "@") {
        if (!unescape(rest.substr(0, sp), &v.name) || v.name.empty() || v.name.size() > kMaxValueName) return false;
      }
      if (!unescape(rest.substr(sp + 1), &v.data)) return false;
      if (Value* old = findValue(current, v.name)) *old = std::move(v);
      else current->values.push_back(std::move(v));
    } else {
      return false;
    }
  }
  return false;  // no end line: cut short
}

// ---- the hives ------------------------------------------------------------------------------

struct FileId {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  struct timespec mtime{}, ctime{};
  bool operator==(const FileId& o) const {
    return exists == o.exists && (!exists || (dev == o.dev && ino == o.ino && size == o.size &&
                                              mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
                                              ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec));
  }
};

FileId idOf(const struct stat& st) {
  FileId id;
  id.exists = true;
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  id.size = st.st_size;
  id.mtime = st.st_mtim;
  id.ctime = st.st_ctim;
  return id;
}

struct Hive {
  Hive(const char* f, mode_t m) : file(f), mode(m) {}
  const char* file;
  mode_t mode;
  std::string dir;  // the folder the tree below was read from
  bool loaded = false;
  FileId seen;      // the file the tree was read from
  struct timespec readAt{};  // when (the real-time clock)
  bool damaged = false;
  Key root;

  std::string path() const { return dir + "/" + file; }
};

std::mutex gLock;  // the hives and the handles
Hive gUser{"user.reg", 0600};
Hive gMachine{"machine.reg", 0644};

std::string registryFolder() {
  std::string base = shell::configHome();
  return base.empty() ? base : base + "/zqw32/registry";
}

// Reads the hive's file again.
void load(Hive& h) {
  h.root = Key();
  h.damaged = false;
  h.seen = FileId();
  h.loaded = true;
  clock_gettime(CLOCK_REALTIME, &h.readAt);
  int fd = open(h.path().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return;
  }
  h.seen = idOf(st);
  std::string text;
  off_t want = std::min<off_t>(st.st_size, kMaxFile);
  text.resize(static_cast<size_t>(want));
  size_t got = 0;
  while (got < text.size()) {
    ssize_t n = read(fd, &text[got], text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  text.resize(got);
  h.damaged = !parse(text, &h.root) || st.st_size > kMaxFile;
}

// The hive as the file has it now (under gLock).
Hive& current(Hive& h) {
  std::string dir = registryFolder();
  if (dir != h.dir) {
    h.dir = dir;
    h.loaded = false;
  }
  struct stat st;
  FileId id;
  if (!dir.empty() && stat(h.path().c_str(), &st) == 0) id = idOf(st);
  // The times tell a change apart only once the file is older than the reading by more than the
  // file system's clock step (a second is plenty).
  bool settled = !id.exists || h.readAt.tv_sec - id.mtime.tv_sec > 1;
  if (!h.loaded || !(id == h.seen) || !settled) load(h);
  return h;
}

// Makes a change to a hive (under gLock): change returns ERROR_SUCCESS when it changed the tree
// (which is then written), or the error to give back (nothing is written).
LONG commit(Hive& h, const std::function<LONG(Key& root)>& change) {
  current(h);
  if (h.dir.empty()) return ERROR_CANTWRITE;
  if (!shell::makeFolders(h.dir)) return ERROR_CANTWRITE;
  std::string lockName = h.path() + ".lock";
  int lock = open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0) return ERROR_CANTWRITE;
  while (flock(lock, LOCK_EX) != 0 && errno == EINTR) {
  }
  load(h);  // what the other processes wrote until now
  LONG r = change(h.root);
  if (r == ERROR_SUCCESS) {
    std::string text = serialize(h.root);
    std::string temp = h.dir + "/." + h.file + ".XXXXXX";
    int fd = mkostemp(&temp[0], O_CLOEXEC);
    struct stat st;
    bool ok = fd >= 0 && fchmod(fd, h.mode) == 0 && shell::writeAll(fd, text) && fsync(fd) == 0 && fstat(fd, &st) == 0;
    if (fd >= 0 && close(fd) != 0) ok = false;
    if (ok && h.damaged) {
      // The damaged file stays beside the new one for whoever wants to look at what was lost.
      std::string kept = h.path() + ".damaged";
      unlink(kept.c_str());
      [[maybe_unused]] int linked = link(h.path().c_str(), kept.c_str());
    }
    if (ok && rename(temp.c_str(), h.path().c_str()) == 0) {
      h.seen = idOf(st);
      clock_gettime(CLOCK_REALTIME, &h.readAt);
      h.damaged = false;
    } else {
      if (fd >= 0) unlink(temp.c_str());
      load(h);  // the change did not happen
      r = ERROR_CANTWRITE;
    }
  }
  close(lock);
  return r;
}

// ---- handles --------------------------------------------------------------------------------

enum class Root { User, Machine, Classes };

constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;
constexpr REGSAM kAllRights = KEY_ALL_ACCESS;

struct Open {
  Root root = Root::User;
  Path path;  // from the root (for Classes: below Software\Classes)
  REGSAM access = 0;
  bool predefined = false;
};

std::map<uintptr_t, Open> gHandles;
uintptr_t gNextHandle = 0x100;

// The rights the process may have on keys of a root.
REGSAM allowedOn(Root r) {
  return r == Root::Machine && !advapi::isAdministrator() ? KEY_READ : kAllRights;
}

// The open key behind a handle (under gLock); false when it is no handle.
bool handleOf(HKEY k, Open* out) {
  if (k == HKEY_CURRENT_USER || k == HKEY_LOCAL_MACHINE || k == HKEY_CLASSES_ROOT) {
    out->root = k == HKEY_CURRENT_USER ? Root::User : k == HKEY_LOCAL_MACHINE ? Root::Machine : Root::Classes;
    out->path.clear();
    out->access = allowedOn(out->root);
    out->predefined = true;
    return true;
  }
  auto it = gHandles.find(reinterpret_cast<uintptr_t>(k));
  if (it == gHandles.end()) return false;
  *out = it->second;
  return true;
}

HKEY newHandle(const Open& o) {
  for (;;) {
    gNextHandle += 4;
    if (gNextHandle >= 0x7FFF0000) gNextHandle = 0x104;
    if (!gHandles.count(gNextHandle)) break;
  }
  gHandles[gNextHandle] = o;
  return reinterpret_cast<HKEY>(gNextHandle);
}

const Path kClasses = {"Software", "Classes"};

Path join(const Path& a, const Path& b) {
  Path p = a;
  p.insert(p.end(), b.begin(), b.end());
  return p;
}

// Where a key lives: the hive and the path from its root.
struct Place {
  Hive* hive;
  Path path;
};

// The places a key is read from, the first one first; a key of the classes root is the user's
// when the user has it, and the machine's otherwise.
std::vector<Place> readPlaces(const Open& o) {
  switch (o.root) {
    case Root::User: return {{&gUser, o.path}};
    case Root::Machine: return {{&gMachine, o.path}};
    default: return {{&gUser, join(kClasses, o.path)}, {&gMachine, join(kClasses, o.path)}};
  }
}

// The place a change of the key goes to.
Place writePlace(const Open& o) {
  if (o.root == Root::Machine) return {&gMachine, o.path};
  return {&gUser, o.root == Root::Classes ? join(kClasses, o.path) : o.path};
}

// The keys of an open key as the files have them now (under gLock), in the order of readPlaces;
// none when the key is gone.
std::vector<Key*> keysOf(const Open& o) {
  std::vector<Key*> keys;
  for (Place& p : readPlaces(o))
    if (Key* k = findKey(current(*p.hive).root, p.path)) keys.push_back(k);
  return keys;
}

// The place where a deletion in an open key acts: the first place that has the key.
bool deletePlace(const Open& o, Place* out) {
  for (Place& p : readPlaces(o))
    if (findKey(current(*p.hive).root, p.path)) {
      *out = p;
      return true;
    }
  return false;
}

bool mayWrite(const Place& p) { return p.hive != &gMachine || advapi::isAdministrator(); }

// A subkey argument split into names; false (with the error) when it is not a key path.  NULL
// and "" give no names; one separator at the end is ignored.
LONG splitPath(LPCSTR sub, Path* out) {
  out->clear();
  if (!sub || !*sub) return ERROR_SUCCESS;
  std::string_view s(sub);
  if (s[0] == '\\') return ERROR_BAD_PATHNAME;
  if (s.back() == '\\') s.remove_suffix(1);
  size_t i = 0;
  while (i <= s.size()) {
    size_t j = std::min(s.find('\\', i), s.size());
    std::string n(s.substr(i, j - i));
    if (n.empty()) return ERROR_BAD_PATHNAME;
    if (n.size() > kMaxKeyName) return ERROR_INVALID_PARAMETER;
    out->push_back(std::move(n));
    i = j + 1;
  }
  return ERROR_SUCCESS;
}

// The rights a new handle gets, or 0 with the error.
LONG grant(Root root, REGSAM wanted, REGSAM* out) {
  REGSAM allowed = allowedOn(root);
  wanted &= ~(KEY_WOW64_64KEY | KEY_WOW64_32KEY);
  if (wanted & MAXIMUM_ALLOWED) {
    *out = allowed;
    return ERROR_SUCCESS;
  }
  if ((wanted & kWriteRights) & ~allowed) return ERROR_ACCESS_DENIED;
  *out = wanted & kAllRights;
  return ERROR_SUCCESS;
}

LONG openKey(HKEY parent, LPCSTR sub, REGSAM wanted, bool create, PHKEY result, LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  LayerLock g(gLock);
  Open o;
  if (!handleOf(parent, &o)) return ERROR_INVALID_HANDLE;
  Path rel;
  if (LONG r = splitPath(sub, &rel)) return create || r != ERROR_INVALID_PARAMETER ? r : ERROR_FILE_NOT_FOUND;
  if (keysOf(o).empty() && !o.predefined) return ERROR_KEY_DELETED;
  Open n;
  n.root = o.root;
  n.path = join(o.path, rel);
  bool exists = n.path.empty() || !keysOf(n).empty();
  if (!exists && !create) return ERROR_FILE_NOT_FOUND;
  if (LONG r = grant(n.root, wanted, &n.access)) return r;
  if (!exists) {
    Place p = writePlace(n);
    if (!(o.access & KEY_CREATE_SUB_KEY) || !mayWrite(p)) return ERROR_ACCESS_DENIED;
    bool created = false;
    LONG r = commit(*p.hive, [&](Key& root) {
      makeKey(root, p.path, &created);
      return created ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS;
    });
    if (r != ERROR_SUCCESS && r != ERROR_ALREADY_EXISTS) return r;
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  } else if (disposition) {
    *disposition = REG_OPENED_EXISTING_KEY;
  }
  *result = newHandle(n);
  return ERROR_SUCCESS;
}

// Runs a reading call on the key of a handle: read gets the key's places that have it (the
// first first) under gLock.
LONG readKey(HKEY k, REGSAM needs, const std::function<LONG(const std::vector<Key*>&)>& read) {
  LayerLock g(gLock);
  Open o;
  if (!handleOf(k, &o)) return ERROR_INVALID_HANDLE;
  if ((o.access & needs) != needs) return ERROR_ACCESS_DENIED;
  std::vector<Key*> keys = keysOf(o);
  Key empty;
  if (keys.empty()) {
    if (!o.predefined) return ERROR_KEY_DELETED;
    keys.push_back(&empty);  // a hive that has nothing yet
  }
  return read(keys);
}

// The values of a key as a reader sees them: those of the first place, then those of the others
// that the first lacks.
std::vector<const Value*> valuesOf(const std::vector<Key*>& keys) {
  std::vector<const Value*> out;
  for (size_t i = 0; i < keys.size(); i++)
    for (const Value& v : keys[i]->values) {
      bool hidden = false;
      for (size_t j = 0; j < i && !hidden; j++) hidden = findValue(keys[j], v.name) != nullptr;
      if (!hidden) out.push_back(&v);
    }
  return out;
}

// The subkey names of a key as a reader sees them, in order.
std::vector<const std::string*> subkeysOf(const std::vector<Key*>& keys) {
  std::map<std::string, const std::string*> all;
  for (Key* k : keys)
    for (const auto& [order, sub] : k->subkeys) all.emplace(order, &sub->name);
  std::vector<const std::string*> out;
  for (const auto& [order, name] : all) out.push_back(name);
  return out;
}

// Copies data to a caller's buffer as the query calls do.
LONG giveData(const std::string& data, LPBYTE buf, LPDWORD size) {
  if (!size) return buf ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  DWORD room = *size;
  *size = static_cast<DWORD>(data.size());
  if (!buf) return ERROR_SUCCESS;
  if (room < data.size()) return ERROR_MORE_DATA;
  std::memcpy(buf, data.data(), data.size());
  return ERROR_SUCCESS;
}

// A name to a caller's buffer of *chars characters with the NUL; *chars becomes its length.
LONG giveName(const std::string& name, LPSTR buf, LPDWORD chars) {
  if (*chars <= name.size()) return ERROR_MORE_DATA;
  std::memcpy(buf, name.c_str(), name.size() + 1);
  *chars = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

LONG setValue(HKEY k, LPCSTR name, DWORD type, const BYTE* data, DWORD size) {
  std::string n = name ? name : "";
  if (n.size() > kMaxValueName) return ERROR_INVALID_PARAMETER;
  if (!data && size) return ERROR_NOACCESS;
  LayerLock g(gLock);
  Open o;
  if (!handleOf(k, &o)) return ERROR_INVALID_HANDLE;
  if (!(o.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  if (keysOf(o).empty() && !o.predefined) return ERROR_KEY_DELETED;
  Place p = writePlace(o);
  if (!mayWrite(p)) return ERROR_ACCESS_DENIED;
  std::string bytes(reinterpret_cast<const char*>(data), data ? size : 0);
  return commit(*p.hive, [&](Key& root) {
    bool created;
    Key* key = makeKey(root, p.path, &created);
    if (Value* v = findValue(key, n)) {
      v->type = type;
      v->data = bytes;
    } else {
      key->values.push_back(Value{n, type, bytes});
    }
    key->written = now();
    return ERROR_SUCCESS;
  });
}

// Deletes a subkey (with everything under it when tree), or with an empty path the key itself;
// with tree and no subkey argument, everything in the key.
LONG deleteKey(HKEY k, LPCSTR sub, bool tree) {
  LayerLock g(gLock);
  Open o;
  if (!handleOf(k, &o)) return ERROR_INVALID_HANDLE;
  Path rel;
  if (LONG r = splitPath(sub, &rel)) return r == ERROR_INVALID_PARAMETER ? ERROR_FILE_NOT_FOUND : r;
  Open target = o;
  target.path = join(o.path, rel);
  bool contents = tree && !sub;  // RegDeleteTree(key, NULL): the key stays
  if (contents && !(o.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  if (!contents && target.path.empty()) return ERROR_ACCESS_DENIED;  // a root is not deleted
  Place p;
  if (!deletePlace(target, &p)) return !rel.empty() || o.predefined ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
  if (!mayWrite(p)) return ERROR_ACCESS_DENIED;
  return commit(*p.hive, [&](Key& root) -> LONG {
    Key* key = findKey(root, p.path);
    if (!key) return ERROR_FILE_NOT_FOUND;
    if (contents) {
      key->values.clear();
      key->subkeys.clear();
      key->written = now();
      return ERROR_SUCCESS;
    }
    if (!tree && !key->subkeys.empty()) return ERROR_ACCESS_DENIED;
    Path up(p.path.begin(), p.path.end() - 1);
    Key* parent = findKey(root, up);
    parent->subkeys.erase(orderOf(p.path.back()));
    parent->written = now();
    return ERROR_SUCCESS;
  });
}

}  // namespace

extern "C" {

LONG WINAPI RegOpenKeyExA(HKEY key, LPCSTR sub, DWORD, REGSAM wanted, PHKEY result) {
  if (result && (!sub || !*sub) &&
      (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE || key == HKEY_CLASSES_ROOT)) {
    *result = key;  // a predefined key opens as itself
    return ERROR_SUCCESS;
  }
  return openKey(key, sub, wanted, false, result, nullptr);
}

LONG WINAPI RegCreateKeyExA(HKEY key, LPCSTR sub, DWORD, LPSTR, DWORD, REGSAM wanted, LPSECURITY_ATTRIBUTES,
                            PHKEY result, LPDWORD disposition) {
  if (!sub) return ERROR_INVALID_PARAMETER;
  return openKey(key, sub, wanted, true, result, disposition);
}

LONG WINAPI RegOpenKeyA(HKEY key, LPCSTR sub, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  if (!sub || !*sub) {
    LayerLock g(gLock);
    Open o;
    if (!handleOf(key, &o)) return ERROR_INVALID_HANDLE;
    *result = key;  // the same handle, as the old call does
    return ERROR_SUCCESS;
  }
  return openKey(key, sub, MAXIMUM_ALLOWED, false, result, nullptr);
}

LONG WINAPI RegCreateKeyA(HKEY key, LPCSTR sub, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  if (!sub || !*sub) return RegOpenKeyA(key, sub, result);
  return openKey(key, sub, MAXIMUM_ALLOWED, true, result, nullptr);
}

LONG WINAPI RegCloseKey(HKEY key) {
  if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE || key == HKEY_CLASSES_ROOT) return ERROR_SUCCESS;
  LayerLock g(gLock);
  return gHandles.erase(reinterpret_cast<uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG WINAPI RegFlushKey(HKEY key) {
  LayerLock g(gLock);
  Open o;
  return handleOf(key, &o) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG WINAPI RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
  if (reserved || (data && !size)) return ERROR_INVALID_PARAMETER;
  std::string n = name ? name : "";
  return readKey(key, KEY_QUERY_VALUE, [&](const std::vector<Key*>& keys) -> LONG {
    for (Key* k : keys)
      if (const Value* v = findValue(k, n)) {
        if (type) *type = v->type;
        return giveData(v->data, data, size);
      }
    return ERROR_FILE_NOT_FOUND;
  });
}

LONG WINAPI RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  return setValue(key, name, type, data, size);
}

LONG WINAPI RegDeleteValueA(HKEY key, LPCSTR name) {
  std::string n = name ? name : "";
  LayerLock g(gLock);
  Open o;
  if (!handleOf(key, &o)) return ERROR_INVALID_HANDLE;
  if (!(o.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  for (Place& p : readPlaces(o)) {
    Key* k = findKey(current(*p.hive).root, p.path);
    if (!k || !findValue(k, n)) continue;
    if (!mayWrite(p)) return ERROR_ACCESS_DENIED;
    return commit(*p.hive, [&](Key& root) -> LONG {
      Key* k = findKey(root, p.path);
      Value* v = k ? findValue(k, n) : nullptr;
      if (!v) return ERROR_FILE_NOT_FOUND;
      k->values.erase(k->values.begin() + (v - k->values.data()));
      k->written = now();
      return ERROR_SUCCESS;
    });
  }
  return keysOf(o).empty() && !o.predefined ? ERROR_KEY_DELETED : ERROR_FILE_NOT_FOUND;
}

LONG WINAPI RegDeleteKeyA(HKEY key, LPCSTR sub) {
  if (!sub) return ERROR_INVALID_PARAMETER;
  return deleteKey(key, sub, false);
}

LONG WINAPI RegDeleteTreeA(HKEY key, LPCSTR sub) { return deleteKey(key, sub, true); }

LONG WINAPI RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD chars, LPDWORD reserved, LPSTR cls,
                          LPDWORD clsChars, PFILETIME written) {
  if (!name || !chars || reserved) return ERROR_INVALID_PARAMETER;
  return readKey(key, KEY_ENUMERATE_SUB_KEYS, [&](const std::vector<Key*>& keys) -> LONG {
    std::vector<const std::string*> subs = subkeysOf(keys);
    if (index >= subs.size()) return ERROR_NO_MORE_ITEMS;
    const std::string& n = *subs[index];
    if (LONG r = giveName(n, name, chars)) return r;
    if (cls && clsChars) {
      if (*clsChars == 0) return ERROR_MORE_DATA;
      *cls = 0;
      *clsChars = 0;
    }
    if (written) {
      uint64_t t = 0;
      for (Key* k : keys)
        if (Key* c = child(k, n)) {
          t = c->written;
          break;
        }
      written->dwLowDateTime = static_cast<DWORD>(t);
      written->dwHighDateTime = static_cast<DWORD>(t >> 32);
    }
    return ERROR_SUCCESS;
  });
}

LONG WINAPI RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD chars, LPDWORD reserved, LPDWORD type,
                          LPBYTE data, LPDWORD size) {
  if (!name || !chars || reserved || (data && !size)) return ERROR_INVALID_PARAMETER;
  return readKey(key, KEY_QUERY_VALUE, [&](const std::vector<Key*>& keys) -> LONG {
    std::vector<const Value*> values = valuesOf(keys);
    if (index >= values.size()) return ERROR_NO_MORE_ITEMS;
    const Value& v = *values[index];
    if (LONG r = giveName(v.name, name, chars)) return r;
    if (type) *type = v.type;
    return giveData(v.data, data, size);
  });
}

LONG WINAPI RegQueryInfoKeyA(HKEY key, LPSTR cls, LPDWORD clsChars, LPDWORD reserved, LPDWORD subkeys,
                             LPDWORD maxSubkey, LPDWORD maxClass, LPDWORD values, LPDWORD maxValueName,
                             LPDWORD maxValue, LPDWORD securitySize, PFILETIME written) {
  if (reserved) return ERROR_INVALID_PARAMETER;
  return readKey(key, KEY_QUERY_VALUE, [&](const std::vector<Key*>& keys) -> LONG {
    if (cls && clsChars) {
      if (*clsChars == 0) return ERROR_MORE_DATA;
      *cls = 0;
    }
    if (clsChars) *clsChars = 0;
    std::vector<const std::string*> subs = subkeysOf(keys);
    std::vector<const Value*> vals = valuesOf(keys);
    DWORD longestKey = 0, longestName = 0, longestData = 0;
    for (const std::string* s : subs) longestKey = std::max<DWORD>(longestKey, static_cast<DWORD>(s->size()));
    for (const Value* v : vals) {
      longestName = std::max<DWORD>(longestName, static_cast<DWORD>(v->name.size()));
      longestData = std::max<DWORD>(longestData, static_cast<DWORD>(v->data.size()));
    }
    if (subkeys) *subkeys = static_cast<DWORD>(subs.size());
    if (maxSubkey) *maxSubkey = longestKey;
    if (maxClass) *maxClass = 0;
    if (values) *values = static_cast<DWORD>(vals.size());
    if (maxValueName) *maxValueName = longestName;
    if (maxValue) *maxValue = longestData;
    if (securitySize) *securitySize = 0;
    if (written) {
      uint64_t t = 0;
      for (Key* k : keys) t = std::max(t, k->written);
      written->dwLowDateTime = static_cast<DWORD>(t);
      written->dwHighDateTime = static_cast<DWORD>(t >> 32);
    }
    return ERROR_SUCCESS;
  });
}

// The default value of a subkey, as a string; a key without one answers "".
LONG WINAPI RegQueryValueA(HKEY key, LPCSTR sub, LPSTR data, PLONG size) {
  if (data && !size) return ERROR_INVALID_PARAMETER;
  HKEY k;
  if (LONG r = RegOpenKeyExA(key, sub, 0, KEY_QUERY_VALUE, &k)) return r;
  DWORD type = REG_SZ, n = 0;
  LONG r = RegQueryValueExA(k, nullptr, nullptr, &type, nullptr, &n);
  std::string text;
  if (r == ERROR_SUCCESS) {
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
      r = ERROR_INVALID_DATA;
    } else {
      text.resize(n);
      r = RegQueryValueExA(k, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(&text[0]), &n);
      text.resize(std::min<size_t>(n, text.size()));
    }
  } else if (r == ERROR_FILE_NOT_FOUND) {
    r = ERROR_SUCCESS;
  }
  RegCloseKey(k);
  if (r != ERROR_SUCCESS) return r;
  text = text.substr(0, text.find('\0'));
  text += '\0';
  if (!size) return ERROR_SUCCESS;
  LONG room = *size;
  *size = static_cast<LONG>(text.size());
  if (!data) return ERROR_SUCCESS;
  if (room < static_cast<LONG>(text.size())) return ERROR_MORE_DATA;
  std::memcpy(data, text.data(), text.size());
  return ERROR_SUCCESS;
}

LONG WINAPI RegSetValueA(HKEY key, LPCSTR sub, DWORD type, LPCSTR data, DWORD) {
  if (type != REG_SZ || !data) return ERROR_INVALID_PARAMETER;
  HKEY k;
  if (sub && *sub) {
    if (LONG r = RegCreateKeyExA(key, sub, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr)) return r;
  } else {
    k = key;
  }
  LONG r = setValue(k, nullptr, REG_SZ, reinterpret_cast<const BYTE*>(data), static_cast<DWORD>(std::strlen(data) + 1));
  if (k != key) RegCloseKey(k);
  return r;
}

}  // extern "C"
