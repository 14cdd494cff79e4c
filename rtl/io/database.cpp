// Index-file databases: the data file's chain of pages with its header and allocation bitmaps,
// the record encoding, the type signature, and the B-tree indexes kept in step with the records.
//
// Everything read from a file is outside input: page links, used-word counts, string lengths,
// limb counts, list markers, union alternatives and enumeration values are checked, and every
// walk is bounded, so a damaged file raises 2002, 2006 or 2007 and never crashes or loops.
//
// Crash safety.  Word 4 of the data file's page 1 is 0 in a file that is consistent on the disk.
// The first change after opening (or after a DbFlush) starts the journal N.jnl beside the data
// file N: a header with the sizes of the data and index files, forced to the disk; then the
// mark 1 goes into page 1.  From then on every page of these files that existed at that point
// has its old image appended to the journal, and the journal forced to the disk, before the
// page is first overwritten.  A commit (closing the writer's handle, or DbFlush) writes every
// page, each index root into its page 1, and forces every file to the disk; closing then puts
// the 0 back and deletes the journal, DbFlush starts the journal again from the new sizes.
// Opening a file whose mark is 1 (its writer died or failed) recovers it: the old images of a
// valid journal are put back and the files cut to their sizes at the last commit (when the
// journal is missing or empty the files are taken as they are), the data chain and every
// record are checked before anything is written (a file that fails is refused with 2006, as
// damaged, and left as it is), each index is checked against the data chain and rebuilt from
// it when it does not agree, and only when all of it is forced to the disk the mark goes back
// to 0, then the journal is deleted: a recovery that is killed leaves the mark and the journal,
// and the next opening makes it again.  While a writer has the file marked it holds a lock on
// it, so that another program never takes its file for a dead one.
#include <windows.h>

#include <gmp.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <string>
#include <utility>
#include <vector>

#include <zqguard.h>

#include "bigint.h"
#include "console.h"
#include "fileio.h"
#include "heap.h"
#include "rtl_errors.h"

struct RtlJournal {
  struct File {
    RtlPageFile* pf = nullptr;
    unsigned long long baseBytes = 0;  // the file's size at the last commit
    DWORD basePages = 0;
    std::unordered_set<DWORD> saved;   // pages whose old image is in the journal
  };
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD generation = 0;
  unsigned long long end = 0;  // where the next image goes
  bool unsynced = false;       // images written and not yet forced to the disk
  std::vector<File> files;
};

struct RtlDbFile {
  const void* type;
  const RtlFieldListHead* fields;
  std::vector<BYTE> sig;
  DWORD sigPages;  // S: header pages 1..S
  int changing;    // the in-change mark is on the disk (and the journal open)
  int locked;      // the writer's lock is held
  RtlJournal journal;
};

namespace {

typedef std::vector<DWORD> Words;

const DWORD kHead = 1;
const DWORD kDataUsedMax = RTL_PAGE_WORDS;

// ---- readers of encoded words ----------------------------------------------------------------
struct Reader {
  virtual DWORD next() = 0;
  virtual ~Reader() {}
};

struct VecReader final : Reader {
  const DWORD* w;
  size_t n, i = 0;
  int error;
  VecReader(const DWORD* words, size_t count, int err) : w(words), n(count), error(err) {}
  DWORD next() override {
    if (i >= n) rtlRaise(error);
    return w[i++];
  }
};

// ---- types ---------------------------------------------------------------------------------
const void* fieldType(const RtlFieldListHead* list, int i) { return rtlFieldType(rtlFieldAt(list, i)); }

void checkStorable(unsigned kind) {
  if (kind == RtlKindL32 || kind == RtlKindWide || kind == RtlKindReserved6 || kind >= RtlKindRelation)
    rtlRaise(RTL_FILE_ERR_UNSUPPORTED);
}

const unsigned kMaxCount = 1u << 24;  // no stored count is larger: a larger one is damage

// Walks one encoded value of type t, copying its words to out (when given) and building the
// value at slot (when given) on the run-time heap.
// R is the reader's own type, so that its next() is called directly.
template <class R>
void walkFields(const RtlFieldListHead* list, R& r, Words* out, BYTE* storage, int depth);

template <class R>
inline DWORD take(R& r, Words* out) {
  DWORD w = r.next();
  if (out) out->push_back(w);
  return w;
}

// A word of four bytes none of which is 0.
inline bool noZeroByte(DWORD w) { return ((w - 0x01010101u) & ~w & 0x80808080u) == 0; }

template <class R>
void walkType(const void* t, R& r, Words* out, BYTE* slot, int depth) {
  if (depth > 64) rtlRaise(RTL_FILE_ERR_INVALID);
  unsigned kind = rtlTypeKindOf(t);
  checkStorable(kind);
  switch (kind) {
    case RtlKindI: {
      int v = (int)take(r, out);
      const RtlTypeDescI* d = (const RtlTypeDescI*)t;
      if (d->names && (v < d->low || v > d->high)) rtlRaise(RTL_FILE_ERR_INVALID);
      if (slot) *(int*)slot = v;
      return;
    }
    case RtlKindL: {
      int size = (int)take(r, out);
      unsigned n = size < 0 ? 0u - (unsigned)size : (unsigned)size;
      if (n > kMaxCount) rtlRaise(RTL_FILE_ERR_INVALID);
      RtlBig* b = nullptr;
      if (slot) b = rtlBigNewSized((int)n);
      for (unsigned i = 0; i < n; i++) {
        DWORD limb = take(r, out);
        if (b) b->limbs[i] = limb;
        if (i + 1 == n && limb == 0) rtlRaise(RTL_FILE_ERR_INVALID);  // GMP's top limb is never 0
      }
      if (b) {
        b->size = size;
        *(RtlBig**)slot = b;
      }
      return;
    }
    case RtlKindR: {
      DWORD lo = take(r, out), hi = take(r, out);
      if (slot) {
        memcpy(slot, &lo, 4);
        memcpy(slot + 4, &hi, 4);
      }
      return;
    }
    case RtlKindS: {
      DWORD len = take(r, out);
      if (len == 0 || len > kMaxCount) rtlRaise(RTL_FILE_ERR_INVALID);
      DWORD words = (len + 3) / 4;
      char* s = slot ? (char*)(ULONG_PTR)rtlHeapAlloc(words * 4) : nullptr;
      // The string's one NUL is its last byte, whether it is read or only walked over: a length
      // that takes in the words of the next record meets their NULs.
      for (DWORD i = 0; i < words; i++) {
        DWORD w = take(r, out);
        if (4 * i + 4 < len) {  // a word before the NUL's: no byte of it is 0
          if (!noZeroByte(w)) rtlRaise(RTL_FILE_ERR_INVALID);
        } else {
          BYTE b[4];
          memcpy(b, &w, 4);
          for (DWORD k = 0; k < 4 && 4 * i + k < len; k++)
            if ((b[k] == 0) != (4 * i + k == len - 1)) rtlRaise(RTL_FILE_ERR_INVALID);
        }
        if (s) memcpy(s + 4 * i, &w, 4);
      }
      if (s) *(char**)slot = s;
      return;
    }
    case RtlKindUnion: {
      DWORD alt = take(r, out);
      if (alt >= (DWORD)rtlUnionCount(t)) rtlRaise(RTL_FILE_ERR_INVALID);
      const RtlFieldListHead* payload = rtlUnionAlternativeAt(t, (int)alt)->payload;
      BYTE* u = nullptr;
      if (slot) {
        u = (BYTE*)(ULONG_PTR)rtlHeapAlloc(4 + (payload ? payload->size : 0));
        *(int*)u = (int)alt;
        *(BYTE**)slot = u;
      }
      if (payload) walkFields(payload, r, out, u ? u + 4 : nullptr, depth + 1);
      return;
    }
    case RtlKindList: {
      const RtlFieldListHead* elem = rtlTypeFields(t);
      BYTE** link = slot ? (BYTE**)slot : nullptr;
      for (unsigned count = 0;; count++) {
        DWORD marker = take(r, out);
        if (marker == 0) break;
        if (marker != 1 || count > kMaxCount) rtlRaise(RTL_FILE_ERR_INVALID);
        BYTE* cell = nullptr;
        if (link) {
          cell = (BYTE*)(ULONG_PTR)rtlHeapAlloc(4 + elem->size);
          *(DWORD*)cell = 0;
          *link = cell;
          link = (BYTE**)cell;
        }
        walkFields(elem, r, out, cell ? cell + 4 : nullptr, depth + 1);
      }
      if (link) *link = nullptr;
      return;
    }
    case RtlKindTuple: {
      const RtlFieldListHead* f = rtlTypeFields(t);
      BYTE* st = nullptr;
      if (slot) {
        st = (BYTE*)(ULONG_PTR)rtlHeapAlloc(f->size);
        *(BYTE**)slot = st;
      }
      walkFields(f, r, out, st, depth + 1);
      return;
    }
    case RtlKindArray:
    case RtlKindInjArray: {
      DWORD count = take(r, out);
      if (count > kMaxCount) rtlRaise(RTL_FILE_ERR_INVALID);
      const void* et = rtlArrayElemType(t);
      checkStorable(rtlTypeKindOf(et));
      DWORD width = rtlValueWidth(et);
      BYTE* a = nullptr;
      if (slot) {
        a = (BYTE*)(ULONG_PTR)rtlHeapAlloc(4 + count * width);
        *(int*)a = (int)count;
        *(BYTE**)slot = a;
      }
      for (DWORD i = 0; i < count; i++) walkType(et, r, out, a ? a + 4 + i * width : nullptr, depth + 1);
      return;
    }
  }
  rtlRaise(RTL_FILE_ERR_UNSUPPORTED);
}

template <class R>
void walkFields(const RtlFieldListHead* list, R& r, Words* out, BYTE* storage, int depth) {
  unsigned off = 0;
  for (int i = 0; i < list->count; i++) {
    const void* t = fieldType(list, i);
    walkType(t, r, out, storage ? storage + off : nullptr, depth);
    off += rtlValueWidth(t);
  }
}

// ---- encoding --------------------------------------------------------------------------------
void encodeFields(const RtlFieldListHead* list, const BYTE* storage, Words& out, int depth);

void encodeType(const void* t, const BYTE* slot, Words& out, int depth) {
  if (depth > 64) rtlRaise(RTL_FILE_ERR_UNSUPPORTED);
  unsigned kind = rtlTypeKindOf(t);
  checkStorable(kind);
  switch (kind) {
    case RtlKindI: out.push_back(*(const DWORD*)slot); return;
    case RtlKindL: {
      const RtlBig* b = *(const RtlBig* const*)slot;
      int size = b ? b->size : 0;
      out.push_back((DWORD)size);
      unsigned n = size < 0 ? 0u - (unsigned)size : (unsigned)size;
      for (unsigned i = 0; i < n; i++) out.push_back(b->limbs[i]);
      return;
    }
    case RtlKindR: {
      DWORD w[2];
      memcpy(w, slot, 8);
      out.push_back(w[0]);
      out.push_back(w[1]);
      return;
    }
    case RtlKindS: {
      const char* s = *(const char* const*)slot;
      if (!s) s = "";
      DWORD len = (DWORD)strlen(s) + 1;
      out.push_back(len);
      size_t at = out.size();
      out.resize(at + (len + 3) / 4, 0);
      memcpy(&out[at], s, len);
      return;
    }
    case RtlKindUnion: {
      const BYTE* u = *(const BYTE* const*)slot;
      int alt = *(const int*)u;
      if (alt < 0 || alt >= rtlUnionCount(t)) rtlRaise(RTL_FILE_ERR_UNSUPPORTED);
      out.push_back((DWORD)alt);
      const RtlFieldListHead* payload = rtlUnionAlternativeAt(t, alt)->payload;
      if (payload) encodeFields(payload, u + 4, out, depth + 1);
      return;
    }
    case RtlKindList: {
      const RtlFieldListHead* elem = rtlTypeFields(t);
      for (const BYTE* cell = *(const BYTE* const*)slot; cell; cell = *(const BYTE* const*)cell) {
        out.push_back(1);
        encodeFields(elem, cell + 4, out, depth + 1);
      }
      out.push_back(0);
      return;
    }
    case RtlKindTuple: encodeFields(rtlTypeFields(t), *(const BYTE* const*)slot, out, depth + 1); return;
    case RtlKindArray:
    case RtlKindInjArray: {
      const BYTE* a = *(const BYTE* const*)slot;
      int count = a ? *(const int*)a : 0;
      out.push_back((DWORD)count);
      const void* et = rtlArrayElemType(t);
      DWORD width = rtlValueWidth(et);
      for (int i = 0; i < count; i++) encodeType(et, a + 4 + i * width, out, depth + 1);
      return;
    }
  }
  rtlRaise(RTL_FILE_ERR_UNSUPPORTED);
}

void encodeFields(const RtlFieldListHead* list, const BYTE* storage, Words& out, int depth) {
  unsigned off = 0;
  for (int i = 0; i < list->count; i++) {
    const void* t = fieldType(list, i);
    encodeType(t, storage + off, out, depth);
    off += rtlValueWidth(t);
  }
}

// ---- comparing encoded values ------------------------------------------------------------------
int cmpFields(const RtlFieldListHead* list, VecReader& a, VecReader& b);

int sgn(long long d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }

int cmpType(const void* t, VecReader& a, VecReader& b) {
  unsigned kind = rtlTypeKindOf(t);
  checkStorable(kind);
  switch (kind) {
    case RtlKindI: {
      int x = (int)a.next(), y = (int)b.next();
      return x < y ? -1 : x > y;
    }
    case RtlKindL: {
      int sx = (int)a.next(), sy = (int)b.next();
      unsigned nx = sx < 0 ? 0u - (unsigned)sx : (unsigned)sx, ny = sy < 0 ? 0u - (unsigned)sy : (unsigned)sy;
      if (nx > a.n - a.i || ny > b.n - b.i) rtlRaise(a.error);
      __mpz_struct zx = {(int)nx, sx, (mp_limb_t*)(a.w + a.i)};
      __mpz_struct zy = {(int)ny, sy, (mp_limb_t*)(b.w + b.i)};
      a.i += nx;
      b.i += ny;
      int c = mpz_cmp(&zx, &zy);
      return c < 0 ? -1 : c > 0;
    }
    case RtlKindR: {
      DWORD x[2] = {a.next(), a.next()}, y[2] = {b.next(), b.next()};
      double dx, dy;
      memcpy(&dx, x, 8);
      memcpy(&dy, y, 8);
      return dx < dy ? -1 : dx > dy ? 1 : 0;
    }
    case RtlKindS: {
      DWORD lx = a.next(), ly = b.next();
      DWORD wx = (lx + 3) / 4, wy = (ly + 3) / 4;
      if (lx == 0 || ly == 0 || wx > a.n - a.i || wy > b.n - b.i) rtlRaise(a.error);
      const BYTE* px = (const BYTE*)(a.w + a.i);
      const BYTE* py = (const BYTE*)(b.w + b.i);
      a.i += wx;
      b.i += wy;
      DWORD n = std::min(lx, ly);
      for (DWORD i = 0; i < n; i++) {
        if (px[i] != py[i]) return px[i] < py[i] ? -1 : 1;
        if (px[i] == 0) return 0;
      }
      return sgn((long long)lx - (long long)ly);
    }
    case RtlKindUnion: {
      DWORD x = a.next(), y = b.next();
      if (x != y) return x < y ? -1 : 1;
      if (x >= (DWORD)rtlUnionCount(t)) rtlRaise(a.error);
      const RtlFieldListHead* payload = rtlUnionAlternativeAt(t, (int)x)->payload;
      return payload ? cmpFields(payload, a, b) : 0;
    }
    case RtlKindList: {
      const RtlFieldListHead* elem = rtlTypeFields(t);
      for (;;) {
        DWORD x = a.next(), y = b.next();
        if (x != y) return x < y ? -1 : 1;  // the shorter list first
        if (x == 0) return 0;
        int c = cmpFields(elem, a, b);
        if (c) return c;
      }
    }
    case RtlKindTuple: return cmpFields(rtlTypeFields(t), a, b);
    case RtlKindArray:
    case RtlKindInjArray: {
      DWORD x = a.next(), y = b.next();
      if (x != y) return x < y ? -1 : 1;
      const void* et = rtlArrayElemType(t);
      for (DWORD i = 0; i < x; i++) {
        int c = cmpType(et, a, b);
        if (c) return c;
      }
      return 0;
    }
  }
  rtlRaise(RTL_FILE_ERR_UNSUPPORTED);
}

int cmpFields(const RtlFieldListHead* list, VecReader& a, VecReader& b) {
  for (int i = 0; i < list->count; i++) {
    int c = cmpType(fieldType(list, i), a, b);
    if (c) return c;
  }
  return 0;
}

// The key of a record: field number k in depth-first order (a tuple counting before its own
// fields), or the whole record for -1.  keyType/keyFields describe it.
struct KeySpec {
  const void* type = nullptr;              // a field's type
  const RtlFieldListHead* fields = nullptr;  // the whole record
  int words = 0;  // a key of I fields only (tuples of them included): its word count, else 0
};

// The word count of a value made of I fields only, or 0.
int iWordsOfFields(const RtlFieldListHead* list, int depth);
int iWordsOf(const void* t, int depth) {
  if (depth > 64) return 0;
  switch (rtlTypeKindOf(t)) {
    case RtlKindI: return 1;
    case RtlKindTuple: return iWordsOfFields(rtlTypeFields(t), depth + 1);
    default: return 0;
  }
}
int iWordsOfFields(const RtlFieldListHead* list, int depth) {
  int n = 0;
  for (int i = 0; i < list->count; i++) {
    int w = iWordsOf(fieldType(list, i), depth);
    if (!w) return 0;
    n += w;
  }
  return n;
}

bool findKeyField(const RtlFieldListHead* list, int& k, const void** type, std::vector<int>* route) {
  for (int i = 0; i < list->count; i++) {
    const void* t = fieldType(list, i);
    if (route) route->push_back(i);
    if (k == 0) {
      *type = t;
      return true;
    }
    k--;
    if (rtlTypeKindOf(t) == RtlKindTuple && findKeyField(rtlTypeFields(t), k, type, route)) return true;
    if (route) route->pop_back();
  }
  return false;
}

// Extracts the key words of field k (depth-first number) from a record's encoded words.
bool extractField(const RtlFieldListHead* list, VecReader& r, int& k, Words& out) {
  for (int i = 0; i < list->count; i++) {
    const void* t = fieldType(list, i);
    if (k == 0) {
      size_t start = r.i;
      walkType(t, r, nullptr, nullptr, 0);
      out.assign(r.w + start, r.w + r.i);
      return true;
    }
    k--;
    if (rtlTypeKindOf(t) == RtlKindTuple) {
      if (extractField(rtlTypeFields(t), r, k, out)) return true;
    } else {
      walkType(t, r, nullptr, nullptr, 0);
    }
  }
  return false;
}

// ---- the type signature ------------------------------------------------------------------------
struct SigWriter {
  std::vector<BYTE> b;
  std::vector<std::pair<const void*, DWORD>> once;
  void word(DWORD w) {
    BYTE x[4];
    memcpy(x, &w, 4);
    b.insert(b.end(), x, x + 4);
  }
  void setWord(size_t at, DWORD w) { memcpy(&b[at], &w, 4); }
  DWORD type(const void* t, int depth);
  void fieldList(const RtlFieldListHead* list, int depth) {
    std::vector<DWORD> offs;
    for (int i = 0; i < list->count; i++) offs.push_back(type(fieldType(list, i), depth + 1));
    word((DWORD)list->count);
    for (DWORD o : offs) word(o);
  }
};

DWORD SigWriter::type(const void* t, int depth) {
  if (depth > 64) rtlRaise(RTL_FILE_ERR_UNSUPPORTED);
  unsigned kind = rtlTypeKindOf(t), flags = rtlTypeFlagsOf(t);
  if (flags & RtlTypeRecursive) {
    for (auto& o : once)
      if (o.first == t) return o.second;
  }
  // The nested types are written first, then this type: its offset is where its kind byte lies.
  std::vector<BYTE> saved;
  switch (kind) {
    case RtlKindI: {
      DWORD at = (DWORD)b.size();
      b.push_back((BYTE)kind);
      b.push_back((BYTE)flags);
      word((DWORD)((const RtlTypeDescI*)t)->low);
      word((DWORD)((const RtlTypeDescI*)t)->high);
      return at;
    }
    case RtlKindL:
    case RtlKindR:
    case RtlKindS: {
      DWORD at = (DWORD)b.size();
      b.push_back((BYTE)kind);
      b.push_back((BYTE)flags);
      return at;
    }
    case RtlKindUnion: {
      DWORD at = (DWORD)b.size();
      if (flags & RtlTypeRecursive) {
        if (once.size() >= 10) rtlRaise(RTL_FILE_ERR_UNSUPPORTED);
        once.push_back({t, at});
      }
      b.push_back((BYTE)kind);
      b.push_back((BYTE)flags);
      int n = rtlUnionCount(t);
      word((DWORD)n);
      for (int i = 0; i < n; i++) {
        const RtlUnionAlternative* a = rtlUnionAlternativeAt(t, i);
        const char* name = a->name ? a->name : "";
        b.insert(b.end(), name, name + strlen(name) + 1);
        if (a->payload) fieldList(a->payload, depth);
        else word(0);
      }
      return at;
    }
    case RtlKindList:
    case RtlKindTuple:
    case RtlKindRelation: {
      DWORD at = (DWORD)b.size();
      if (flags & RtlTypeRecursive) {
        if (once.size() >= 10) rtlRaise(RTL_FILE_ERR_UNSUPPORTED);
        once.push_back({t, at});
      }
      b.push_back((BYTE)kind);
      b.push_back((BYTE)flags);
      fieldList(rtlTypeFields(t), depth);
      return at;
    }
    case RtlKindArray:
    case RtlKindInjArray: {
      DWORD it = type(rtlArrayIndexType(t), depth + 1);
      DWORD et = type(rtlArrayElemType(t), depth + 1);
      DWORD at = (DWORD)b.size();
      b.push_back((BYTE)kind);
      b.push_back((BYTE)flags);
      word((DWORD)((const RtlTypeDescArray*)t)->length);
      word(it);
      word(et);
      return at;
    }
    case RtlKindFile: {
      DWORD at = (DWORD)b.size();
      b.push_back((BYTE)kind);
      b.push_back((BYTE)flags);
      word((DWORD)((const int*)t)[1]);
      fieldList(rtlTypeFields(t), depth);
      return at;
    }
  }
  rtlRaise(RTL_FILE_ERR_UNSUPPORTED);
}

}  // namespace

std::vector<BYTE> rtlTypeSignature(const void* type) {
  SigWriter w;
  w.type(type, 0);
  return w.b;
}

namespace {

// ---- bitmaps -----------------------------------------------------------------------------------
// The data file's bitmap bits lie at byte 0 (its size, link and magic at 4084, 4088, 4092); an
// index file's at byte 12 (size, link and magic at 0, 4, 8).
struct BitmapLayout {
  int bits, sizeWord, linkWord, magicWord;
};
const BitmapLayout kDataBitmap = {0, 1021, 1022, 1023};
const BitmapLayout kIndexBitmap = {12, 0, 1, 2};

struct BitmapAccess {
  virtual DWORD* load(DWORD page) = 0;  // valid until the next load
  virtual void store(DWORD page) = 0;
  virtual DWORD* fresh(DWORD page) = 0;
  virtual ~BitmapAccess() {}
};

DWORD allocateIn(BitmapAccess& acc, const BitmapLayout& lay, RtlPageFile* pf, DWORD sigPages) {
  DWORD bm = 0;
  DWORD limit = pf->pages / RTL_BITMAP_SPAN + 2;
  for (DWORD step = 0;; step++) {
    if (step > limit) rtlRaise(RTL_FILE_ERR_INVALID);
    DWORD* w = acc.load(bm);
    BYTE* bits = (BYTE*)w + lay.bits;
    for (int i = 0; i < 4084; i++) {
      if (bits[i] == 0xFF) continue;
      int bit = 0;
      while (bits[i] & (0x80 >> bit)) bit++;
      DWORD page = bm + (DWORD)i * 8 + (DWORD)bit;
      if (page <= bm + (bm == 0 ? sigPages : 0)) rtlRaise(RTL_FILE_ERR_INVALID);  // header or bitmap page free
      bits[i] |= (BYTE)(0x80 >> bit);
      acc.store(bm);
      if (page >= pf->pages) pf->pages = page + 1;
      return page;
    }
    DWORD next = w[lay.linkWord];
    if (next) {
      if (next != bm + RTL_BITMAP_SPAN) rtlRaise(RTL_FILE_ERR_INVALID);
      bm = next;
      continue;
    }
    next = bm + RTL_BITMAP_SPAN;
    w[lay.linkWord] = next;
    acc.store(bm);
    DWORD* nw = acc.fresh(next);
    memset(nw, 0, RTL_PAGE_BYTES);
    nw[lay.sizeWord] = RTL_PAGE_BYTES;
    nw[lay.magicWord] = RTL_DB_MAGIC;
    ((BYTE*)nw + lay.bits)[0] = 0x80;
    acc.store(next);
    if (next >= pf->pages) pf->pages = next + 1;
    bm = next;
  }
}

void freeIn(BitmapAccess& acc, const BitmapLayout& lay, DWORD page) {
  DWORD bm = page / RTL_BITMAP_SPAN * RTL_BITMAP_SPAN, p = page % RTL_BITMAP_SPAN;
  DWORD* w = acc.load(bm);
  ((BYTE*)w + lay.bits)[p / 8] &= (BYTE)~(0x80 >> (p % 8));
  acc.store(bm);
}

// The last page in use: the highest set bit of the last bitmap page of the chain.
DWORD lastUsedPage(BitmapAccess& acc, const BitmapLayout& lay, RtlPageFile* pf) {
  DWORD bm = 0;
  DWORD limit = pf->pages / RTL_BITMAP_SPAN + 2;
  for (DWORD step = 0;; step++) {
    if (step > limit) rtlRaise(RTL_FILE_ERR_INVALID);
    DWORD* w = acc.load(bm);
    DWORD next = w[lay.linkWord];
    if (next && next == bm + RTL_BITMAP_SPAN) {
      bm = next;
      continue;
    }
    BYTE* bits = (BYTE*)w + lay.bits;
    for (int i = 4083; i >= 0; i--)
      if (bits[i])
        for (int bit = 7; bit >= 0; bit--)
          if (bits[i] & (0x80 >> bit)) return bm + (DWORD)i * 8 + (DWORD)bit;
    return bm;
  }
}

struct DataBitmap : BitmapAccess {
  RtlPageFile* pf;
  explicit DataBitmap(RtlPageFile* f) : pf(f) {}
  RtlCacheEntry* e = nullptr;
  DWORD* load(DWORD page) override {
    e = rtlPageGet(pf, page);
    return e->data;
  }
  void store(DWORD page) override {
    RtlCacheEntry* x = rtlPageGet(pf, page);
    x->dirty = 1;
  }
  DWORD* fresh(DWORD page) override { return load(page); }
};

struct IndexBitmap : BitmapAccess {
  RtlPageFile* pf;
  DWORD buf[1024];
  DWORD held = 0xFFFFFFFFu;
  explicit IndexBitmap(RtlPageFile* f) : pf(f) {}
  DWORD* load(DWORD page) override {
    if (held != page) rtlPageRead(pf, page, buf, RTL_PAGE_BYTES);
    held = page;
    return buf;
  }
  void store(DWORD page) override { rtlPageWrite(pf, page, buf, RTL_PAGE_BYTES); }
  DWORD* fresh(DWORD page) override {
    held = page;
    return buf;
  }
};

// ---- files ---------------------------------------------------------------------------------------
void forceToDisk(RtlPageFile* pf) {
  if (!FlushFileBuffers(pf->handle)) rtlRaise(RTL_FILE_ERR_WRITE);
}

void cutAfter(RtlPageFile* pf, DWORD lastPage) {
  LARGE_INTEGER li;
  li.QuadPart = (LONGLONG)(lastPage + 1) * RTL_PAGE_BYTES;
  if (!SetFilePointerEx(pf->handle, li, NULL, FILE_BEGIN)) rtlRaise(RTL_FILE_ERR_SEEK);
  if (!SetEndOfFile(pf->handle)) rtlRaise(RTL_FILE_ERR_WRITE);
  pf->pages = lastPage + 1;
}

DWORD pagesOf(HANDLE h) {
  LARGE_INTEGER li;
  if (!GetFileSizeEx(h, &li)) rtlRaise(RTL_FILE_ERR_READ);
  unsigned long long n = ((unsigned long long)li.QuadPart + RTL_PAGE_BYTES - 1) / RTL_PAGE_BYTES;
  if (n > 0x7FFFFFFF) rtlRaise(RTL_FILE_ERR_INVALID);
  return (DWORD)n;
}

DWORD sigPagesFor(size_t len) { return (DWORD)((len + 24) / RTL_PAGE_BYTES + 1); }

// Writes the first pages of a new data or index file: bitmap page 0, the header pages with the
// signature, and the first data page or the empty root.
void writeFirstPages(RtlPageFile* pf, const std::vector<BYTE>& sig, bool index) {
  DWORD S = sigPagesFor(sig.size());
  std::vector<DWORD> page(1024, 0);
  const BitmapLayout& lay = index ? kIndexBitmap : kDataBitmap;
  page[lay.sizeWord] = RTL_PAGE_BYTES;
  page[lay.magicWord] = RTL_DB_MAGIC;
  BYTE* bits = (BYTE*)page.data() + lay.bits;
  for (DWORD p = 0; p <= S + 1; p++) bits[p / 8] |= (BYTE)(0x80 >> (p % 8));
  rtlPageWrite(pf, 0, page.data(), RTL_PAGE_BYTES);
  std::vector<BYTE> head((size_t)S * RTL_PAGE_BYTES, 0);
  DWORD words[6] = {S + 1, S + 1, RTL_PAGE_WORDS, RTL_DB_MAGIC, index ? S + 1 : 0u, (DWORD)sig.size()};
  memcpy(head.data(), words, sizeof words);
  if (!sig.empty()) memcpy(head.data() + 24, sig.data(), sig.size());
  for (DWORD p = 1; p <= S; p++) rtlPageWrite(pf, p, head.data() + (size_t)(p - 1) * RTL_PAGE_BYTES, RTL_PAGE_BYTES);
  std::fill(page.begin(), page.end(), 0);
  if (index) {
    page[1] = S + 1;
  } else {
    page[0] = kHead;
    page[1] = kHead;
  }
  rtlPageWrite(pf, S + 1, page.data(), RTL_PAGE_BYTES);
}

typedef std::function<void(DWORD, DWORD*)> PageReader;  // page number, 1024 words out

// Checks the header pages of a data or index file against the signature; the root (index) or 0.
// A data file's in-change mark (0 or 1; anything else is damage) goes to *mark.
DWORD checkHeaderWith(const PageReader& read, DWORD pages, const std::vector<BYTE>& sig, bool index, DWORD* mark) {
  std::vector<DWORD> page(1024);
  read(0, page.data());
  const BitmapLayout& lay = index ? kIndexBitmap : kDataBitmap;
  DWORD magic = page[lay.magicWord];
  if (page[lay.sizeWord] != RTL_PAGE_BYTES ||
      !(magic == RTL_DB_MAGIC || (!index && magic == RTL_DB_MAGIC_OLD)))
    rtlRaise(RTL_FILE_ERR_INVALID);
  DWORD S = sigPagesFor(sig.size());
  BYTE* bits = (BYTE*)page.data() + lay.bits;
  for (DWORD p = 0; p <= S && p < 32; p++)
    if (!(bits[p / 8] & (0x80 >> (p % 8)))) rtlRaise(RTL_FILE_ERR_INVALID);
  read(1, page.data());
  if (page[3] != RTL_DB_MAGIC) rtlRaise(RTL_FILE_ERR_INVALID);
  if (page[5] != sig.size()) rtlRaise(RTL_FILE_ERR_TYPE);
  if (pages < S + 2) rtlRaise(RTL_FILE_ERR_INVALID);
  std::vector<BYTE> head((size_t)S * RTL_PAGE_BYTES);
  for (DWORD p = 1; p <= S; p++) read(p, (DWORD*)(head.data() + (size_t)(p - 1) * RTL_PAGE_BYTES));
  if (!sig.empty() && memcmp(head.data() + 24, sig.data(), sig.size()) != 0) rtlRaise(RTL_FILE_ERR_TYPE);
  DWORD w[6];
  memcpy(w, head.data(), sizeof w);
  if (index) {
    DWORD root = w[4];
    if (root <= S || root >= pages || root % RTL_BITMAP_SPAN == 0) rtlRaise(RTL_FILE_ERR_INVALID);
    return root;
  }
  if (w[4] > 1) rtlRaise(RTL_FILE_ERR_INVALID);
  if (mark) *mark = w[4];
  return 0;
}

DWORD checkHeader(RtlPageFile* pf, const std::vector<BYTE>& sig, bool index, DWORD* mark = nullptr) {
  return checkHeaderWith([pf](DWORD p, DWORD* out) { rtlPageRead(pf, p, out, RTL_PAGE_BYTES); }, pf->pages, sig, index,
                         mark);
}

}  // namespace

// ---- the B-tree ------------------------------------------------------------------------------------
namespace {
// An entry on its own: one being inserted, or one moving to another page.
struct Entry {
  Words key;
  DWORD left = 0, right = 0, dpage = 0, dword = 0;
};
// An entry as its page holds it: the key's words stay in the page.
struct EntryRef {
  const DWORD* key;
  size_t keyWords;
  DWORD left, right, dpage, dword;
  Words words() const { return Words(key, key + keyWords); }
};

// A decoded index page: the entry words as the page holds them (each entry its key's words,
// then its left child, right child, data page and data word) and where each entry begins, so
// that an insertion moves words instead of entries.
struct IPage {
  DWORD no = 0;
  Words w;
  std::vector<DWORD> at;
  int count() const { return (int)at.size(); }
  bool empty() const { return at.empty(); }
  size_t used() const { return w.size(); }
  size_t end(int i) const { return i + 1 < count() ? at[i + 1] : w.size(); }
  size_t tail(int i) const { return end(i) - 4; }  // entry i's four words after its key
  DWORD& left(int i) { return w[tail(i)]; }
  DWORD& right(int i) { return w[tail(i) + 1]; }
  DWORD& dpage(int i) { return w[tail(i) + 2]; }
  DWORD& dword(int i) { return w[tail(i) + 3]; }
  DWORD left(int i) const { return w[tail(i)]; }
  DWORD right(int i) const { return w[tail(i) + 1]; }
  EntryRef ref(int i) const {
    size_t t = tail(i);
    return EntryRef{w.data() + at[i], t - at[i], w[t], w[t + 1], w[t + 2], w[t + 3]};
  }
  Entry entry(int i) const {
    EntryRef r = ref(i);
    Entry e;
    e.key = r.words();
    e.left = r.left;
    e.right = r.right;
    e.dpage = r.dpage;
    e.dword = r.dword;
    return e;
  }
  void insert(int i, const Entry& e) {
    size_t pos = i < count() ? at[i] : w.size();
    size_t n = e.key.size() + 4;
    w.insert(w.begin() + (std::ptrdiff_t)pos, n, 0);
    if (!e.key.empty()) memcpy(&w[pos], e.key.data(), e.key.size() * 4);
    DWORD* t = &w[pos + e.key.size()];
    t[0] = e.left;
    t[1] = e.right;
    t[2] = e.dpage;
    t[3] = e.dword;
    at.insert(at.begin() + i, (DWORD)pos);
    for (int j = i + 1; j < count(); j++) at[j] += (DWORD)n;
  }
  void erase(int i) {
    size_t pos = at[i], n = end(i) - pos;
    w.erase(w.begin() + (std::ptrdiff_t)pos, w.begin() + (std::ptrdiff_t)(pos + n));
    at.erase(at.begin() + i);
    for (int j = i; j < count(); j++) at[j] -= (DWORD)n;
  }
  // The entries [a, b) of another page.
  void assign(const IPage& from, int a, int b) {
    size_t s = a < b ? from.at[a] : 0, t = a < b ? from.end(b - 1) : 0;
    w.assign(from.w.begin() + (std::ptrdiff_t)s, from.w.begin() + (std::ptrdiff_t)t);
    at.clear();
    for (int j = a; j < b; j++) at.push_back(from.at[j] - (DWORD)s);
  }
};
}  // namespace

struct RtlIndexContext {
  // Decoded pages as last read or written (every write also goes to the file at once).  Pages
  // are only dropped between operations, so a reference stays valid during one.
  std::unordered_map<DWORD, IPage> pages;
  int keyNo;
  KeySpec key;
  RtlPageFile pf;
  DWORD root;
  DWORD sigPages;
  int positioned;
  DWORD curPage;
  int curIdx;
  std::vector<std::pair<DWORD, int>> path;  // (page, child slot) from the root down
  char name[MAX_PATH];
  std::unordered_set<DWORD> dirty;  // decoded pages changed and not written yet
};

namespace {

void skipKey(const KeySpec& k, VecReader& r) {
  if (k.fields) walkFields(k.fields, r, nullptr, nullptr, 0);
  else walkType(k.type, r, nullptr, nullptr, 0);
}

int cmpKeyWords(const KeySpec& k, const DWORD* a, size_t na, const DWORD* b, size_t nb) {
  if (k.words) {  // signed words, first to last
    if (na < (size_t)k.words || nb < (size_t)k.words) rtlRaise(RTL_FILE_ERR_INDEX);
    for (int i = 0; i < k.words; i++)
      if (a[i] != b[i]) return (int)a[i] < (int)b[i] ? -1 : 1;
    return 0;
  }
  VecReader ra(a, na, RTL_FILE_ERR_INDEX), rb(b, nb, RTL_FILE_ERR_INDEX);
  return k.fields ? cmpFields(k.fields, ra, rb) : cmpType(k.type, ra, rb);
}
int cmpKey(const KeySpec& k, const Words& a, const Words& b) { return cmpKeyWords(k, a.data(), a.size(), b.data(), b.size()); }
int cmpKey(const KeySpec& k, const Words& a, const EntryRef& b) { return cmpKeyWords(k, a.data(), a.size(), b.key, b.keyWords); }
int cmpKey(const KeySpec& k, const EntryRef& a, const Words& b) { return cmpKeyWords(k, a.key, a.keyWords, b.data(), b.size()); }
// The search key against entry i of a page.
inline int cmpKeyAt(const KeySpec& k, const Words& key, const IPage& p, int i) {
  size_t s = p.at[i], n = p.tail(i) - s;
  if (k.words == 1 && !key.empty() && n) {  // one signed word
    int x = (int)key[0], y = (int)p.w[s];
    return x < y ? -1 : x > y;
  }
  return cmpKeyWords(k, key.data(), key.size(), p.w.data() + s, n);
}

bool validIndexPage(RtlIndexContext* c, DWORD p) {
  return p > c->sigPages && p < c->pf.pages && p % RTL_BITMAP_SPAN != 0;
}

const IPage& readPage(RtlIndexContext* c, DWORD no) {
  if (!validIndexPage(c, no)) rtlRaise(RTL_FILE_ERR_INDEX);
  auto hit = c->pages.find(no);
  if (hit != c->pages.end()) return hit->second;
  DWORD w[1024];
  rtlPageRead(&c->pf, no, w, RTL_PAGE_BYTES);
  IPage p;
  p.no = no;
  DWORD count = w[0], used = w[2];
  if (w[1] != no || used > RTL_PAGE_WORDS || count > used / 4) rtlRaise(RTL_FILE_ERR_INDEX);
  VecReader r(w + 3, used, RTL_FILE_ERR_INDEX);
  p.at.resize(count);
  for (DWORD i = 0; i < count; i++) {
    p.at[i] = (DWORD)r.i;
    // Damaged keys are index damage: the walk's own content errors become 2007 by the bounds.
    skipKey(c->key, r);
    DWORD left = r.next(), right = r.next();
    r.next();
    r.next();
    if ((left && !validIndexPage(c, left)) || (right && !validIndexPage(c, right))) rtlRaise(RTL_FILE_ERR_INDEX);
  }
  if (r.i != used) rtlRaise(RTL_FILE_ERR_INDEX);
  p.w.assign(w + 3, w + 3 + used);
  return c->pages[no] = std::move(p);
}

// Writes the pages changed since they were last written: their old images to the journal
// first, with one force of the journal for all of them.
void flushIndexPages(RtlIndexContext* c) {
  if (c->dirty.empty()) return;
  for (DWORD no : c->dirty) rtlJournalSave(&c->pf, no);
  rtlJournalBeforeWrite(&c->pf, 0xFFFFFFFFu);
  DWORD w[1024];
  for (DWORD no : c->dirty) {
    const IPage& p = c->pages[no];
    memset(w, 0, sizeof w);
    w[0] = (DWORD)p.count();
    w[1] = p.no;
    w[2] = (DWORD)p.used();
    if (p.used()) memcpy(w + 3, p.w.data(), p.used() * 4);
    rtlPageWrite(&c->pf, p.no, w, RTL_PAGE_BYTES);
  }
  c->dirty.clear();
}

// Between operations: keeps the decoded pages within bounds (1024 pages of an index decode to
// 10 to 15 MB at most; fewer would drop the pages of a 100 000-record index long before random
// seeks come back to them, and every seek would read and decode its leaf again).
void trimPages(RtlIndexContext* c) {
  if (c->pages.size() <= 1024) return;
  flushIndexPages(c);
  c->pages.clear();
}

// A changed page: kept decoded, written by flushIndexPages.
void writePage(RtlIndexContext* c, const IPage& p) {
  if (p.used() > RTL_PAGE_WORDS) rtlRaise(RTL_FILE_ERR_INDEX);
  IPage& kept = c->pages[p.no];
  if (&kept != &p) kept = p;
  c->dirty.insert(p.no);
}

DWORD allocIndexPage(RtlIndexContext* c) {
  IndexBitmap acc(&c->pf);
  return allocateIn(acc, kIndexBitmap, &c->pf, c->sigPages);
}

void freeIndexPage(RtlIndexContext* c, DWORD p) {
  IndexBitmap acc(&c->pf);
  freeIn(acc, kIndexBitmap, p);
}

void pushPath(RtlIndexContext* c, DWORD page, int slot) {
  if ((int)c->path.size() >= RTL_MAX_PATH_DEPTH) rtlRaise(RTL_FILE_ERR_DEPTH);
  c->path.push_back({page, slot});
}

// Search: 1 when stopping at an equal key found one; else 0 with the insertion point current.
int indexSearch(RtlIndexContext* c, const Words& key, bool stopEqual) {
  c->path.clear();
  DWORD pg = c->root;
  for (;;) {
    const IPage& p = readPage(c, pg);
    int n = p.count();
    int i = 0;
    if (stopEqual) {
      for (; i < n; i++) {
        int cmp = cmpKeyAt(c->key, key, p, i);
        if (cmp == 0) {
          c->curPage = pg;
          c->curIdx = i;
          return 1;
        }
        if (cmp < 0) break;
      }
    } else {
      int hi = n;  // the first entry above key, by halves: the entries are in order
      while (i < hi) {
        int mid = i + (hi - i) / 2;
        if (cmpKeyAt(c->key, key, p, mid) < 0) hi = mid;
        else i = mid + 1;
      }
    }
    DWORD child = n == 0 ? 0 : i < n ? p.left(i) : p.right(n - 1);
    if (!child) {
      c->curPage = pg;
      c->curIdx = i;
      return 0;
    }
    pushPath(c, pg, i);
    pg = child;
  }
}

// Descends from page pg to its leftmost (or rightmost) entry.
void descend(RtlIndexContext* c, DWORD pg, bool leftmost) {
  for (;;) {
    const IPage& p = readPage(c, pg);
    int n = p.count();
    if (n == 0) rtlRaise(RTL_FILE_ERR_INDEX);  // only the root may be empty
    DWORD child = leftmost ? p.left(0) : p.right(n - 1);
    if (!child) {
      c->curPage = pg;
      c->curIdx = leftmost ? 0 : n - 1;
      return;
    }
    pushPath(c, pg, leftmost ? 0 : n);
    pg = child;
  }
}

int indexFirst(RtlIndexContext* c, bool first) {
  c->path.clear();
  if (readPage(c, c->root).empty()) {
    c->positioned = 0;
    return 0;
  }
  descend(c, c->root, first);
  c->positioned = 1;
  return 1;
}

// Stepping keeps the path and the current entry as they were when there is no next (previous)
// entry.
int indexNext(RtlIndexContext* c) {
  const IPage& p = readPage(c, c->curPage);
  if (c->curIdx >= p.count()) rtlRaise(RTL_FILE_ERR_INDEX);
  DWORD child = p.right(c->curIdx);
  if (child) {
    pushPath(c, p.no, c->curIdx + 1);
    descend(c, child, true);
    return 1;
  }
  if (c->curIdx + 1 < p.count()) {
    c->curIdx++;
    return 1;
  }
  for (size_t d = c->path.size(); d-- > 0;) {
    auto up = c->path[d];
    if (up.second < readPage(c, up.first).count()) {
      c->path.resize(d);
      c->curPage = up.first;
      c->curIdx = up.second;
      return 1;
    }
  }
  return 0;
}

int indexPrev(RtlIndexContext* c) {
  const IPage& p = readPage(c, c->curPage);
  if (c->curIdx >= p.count()) rtlRaise(RTL_FILE_ERR_INDEX);
  DWORD child = p.left(c->curIdx);
  if (child) {
    pushPath(c, p.no, c->curIdx);
    descend(c, child, false);
    return 1;
  }
  if (c->curIdx > 0) {
    c->curIdx--;
    return 1;
  }
  for (size_t d = c->path.size(); d-- > 0;) {
    auto up = c->path[d];
    if (up.second > 0) {
      c->path.resize(d);
      c->curPage = up.first;
      c->curIdx = up.second - 1;
      return 1;
    }
  }
  return 0;
}

// Positions the index on the first entry (in order) whose key is not below key: the first of
// the entries equal to it when there are any.  0 when every key is below it.
int indexLowerBound(RtlIndexContext* c, const Words& key) {
  c->path.clear();
  DWORD pg = c->root;
  for (;;) {
    const IPage& p = readPage(c, pg);
    int n = p.count();
    int i = 0, hi = n;  // the first entry not below key, by halves: the entries are in order
    while (i < hi) {
      int mid = i + (hi - i) / 2;
      if (cmpKeyAt(c->key, key, p, mid) > 0) i = mid + 1;
      else hi = mid;
    }
    DWORD child = n == 0 ? 0 : i < n ? p.left(i) : p.right(n - 1);
    if (!child) {
      c->curPage = pg;
      c->curIdx = i;
      if (i < n) return 1;
      for (size_t d = c->path.size(); d-- > 0;) {
        auto up = c->path[d];
        if (up.second < readPage(c, up.first).count()) {
          c->path.resize(d);
          c->curPage = up.first;
          c->curIdx = up.second;
          return 1;
        }
      }
      return 0;
    }
    pushPath(c, pg, i);
    pg = child;
  }
}

EntryRef currentEntry(RtlIndexContext* c) {
  const IPage& p = readPage(c, c->curPage);
  if (c->curIdx >= p.count()) rtlRaise(RTL_FILE_ERR_INDEX);
  return p.ref(c->curIdx);
}

// Inserts e at slot i of page pg (the path leads to pg), splitting upwards as needed.
void insertAt(RtlIndexContext* c, DWORD pg, int i, Entry e) {
  for (;;) {
    // The decoded page itself is changed (a page that is not written is one that failed).
    readPage(c, pg);
    IPage& p = c->pages[pg];
    if (i > p.count()) rtlRaise(RTL_FILE_ERR_INDEX);
    p.insert(i, e);
    if (i > 0) p.right(i - 1) = e.left;
    if (i + 1 < p.count()) p.left(i + 1) = e.right;
    if (p.used() <= RTL_PAGE_WORDS) {
      writePage(c, p);
      return;
    }
    // Split at the entry that best balances the words on its two sides, among the entries
    // whose both sides fit a page: the best balance alone can leave one side overfull (three
    // big entries, a small one, a big one, many small ones).  Such an entry always exists: the
    // last entry whose left side fits leaves less than a page to its right.
    int n = p.count();
    long long best = 2042;
    int mid = 0;
    for (int m = 1; m < n; m++) {
      long long leftW = (long long)p.at[m], rightW = (long long)(p.used() - p.end(m));
      if (leftW > RTL_PAGE_WORDS) break;
      if (rightW > RTL_PAGE_WORDS) continue;
      long long d = leftW > rightW ? leftW - rightW : rightW - leftW;
      if (d < best) {
        best = d;
        mid = m;
      }
    }
    if (mid == 0) rtlRaise(RTL_FILE_ERR_INDEX);  // entries larger than the page allows
    Entry middle = p.entry(mid);
    IPage leftPage;
    leftPage.no = pg;
    leftPage.assign(p, 0, mid);
    leftPage.right(mid - 1) = middle.left;
    if (mid + 1 < n) {
      IPage rightPage;
      rightPage.no = allocIndexPage(c);
      rightPage.assign(p, mid + 1, n);
      writePage(c, rightPage);
      middle.right = rightPage.no;
    }
    // With nothing to its right the middle entry keeps its own right subtree.
    middle.left = pg;
    writePage(c, leftPage);
    if (c->path.empty()) {
      IPage root;
      root.no = allocIndexPage(c);
      root.insert(0, middle);
      writePage(c, root);
      c->root = root.no;
      return;
    }
    auto up = c->path.back();
    c->path.pop_back();
    pg = up.first;
    i = up.second;
    e = std::move(middle);
  }
}

void indexInsert(RtlIndexContext* c, const Words& key, DWORD dpage, DWORD dword) {
  trimPages(c);
  if (key.size() > RTL_MAX_KEY_WORDS) rtlRaise(RTL_FILE_ERR_KEY_LONG);
  indexSearch(c, key, false);
  Entry e;
  e.key = key;
  e.dpage = dpage;
  e.dword = dword;
  insertAt(c, c->curPage, c->curIdx, std::move(e));
  c->positioned = 0;
}

// Positions the index on the entry of key that names the record at (dpage, dword); false when
// there is none.
bool findEntry(RtlIndexContext* c, const Words& key, DWORD dpage, DWORD dword, DWORD inPage = 0) {
  if (!indexLowerBound(c, key)) return false;
  for (;;) {
    EntryRef e = currentEntry(c);
    if (cmpKey(c->key, e, key) != 0) return false;
    if (e.dpage == dpage && e.dword == dword && (!inPage || c->curPage == inPage)) return true;
    if (!indexNext(c)) return false;
  }
}

void deleteCurrent(RtlIndexContext* c, int depth) {
  if (depth > RTL_MAX_PATH_DEPTH) rtlRaise(RTL_FILE_ERR_INDEX);
  IPage p = readPage(c, c->curPage);
  int i = c->curIdx;
  if (i >= p.count()) rtlRaise(RTL_FILE_ERR_INDEX);
  DWORD L = p.left(i);
  DWORD R = i + 1 < p.count() ? p.left(i + 1) : p.right(i);
  if (R == 0) {
    p.erase(i);
    if (L && !p.empty()) {
      if (i == p.count()) p.right(i - 1) = L;
      else p.left(i) = L;
    }
    bool isRoot = p.no == c->root;
    if (!p.empty() || isRoot) writePage(c, p);
    if (!p.empty()) return;
    if (isRoot) {
      if (L) {
        c->root = L;
        freeIndexPage(c, p.no);
      }
      return;
    }
    freeIndexPage(c, p.no);
    if (c->path.empty()) rtlRaise(RTL_FILE_ERR_INDEX);
    IPage parent = readPage(c, c->path.back().first);
    for (int k = 0; k < parent.count(); k++) {
      if (parent.left(k) == p.no) parent.left(k) = L;
      if (parent.right(k) == p.no) parent.right(k) = L;
    }
    writePage(c, parent);
    return;
  }
  // Replace the entry by its in-order successor, then delete the successor from its place.
  auto path = c->path;
  c->path.push_back({p.no, i + 1});
  descend(c, R, true);
  Entry succ = readPage(c, c->curPage).entry(c->curIdx);
  DWORD succPage = c->curPage;
  Entry copy = succ;
  copy.left = L;
  copy.right = R;
  c->path = path;
  p.erase(i);
  writePage(c, p);
  insertAt(c, p.no, i, std::move(copy));
  if (!findEntry(c, succ.key, succ.dpage, succ.dword, succPage)) rtlRaise(RTL_FILE_ERR_INDEX);
  deleteCurrent(c, depth + 1);
}

void indexDelete(RtlIndexContext* c, const Words& key, DWORD dpage, DWORD dword) {
  trimPages(c);
  if (!findEntry(c, key, dpage, dword)) rtlRaise(RTL_FILE_ERR_INDEX);
  deleteCurrent(c, 0);
  c->positioned = 0;
}

// Re-points the entries of records that moved, all of one key: one walk over the entries equal
// to the key (a run that can be thousands long) serves every record instead of one walk each.
// Each entry is looked at once, so a record's new position that is another's old one is never
// taken for it.  The pages changed are added to touched; the caller writes them.  False when
// some record has no entry.
bool indexMoveAll(RtlIndexContext* c, const Words& key, const std::map<std::pair<DWORD, DWORD>, std::pair<DWORD, DWORD>>& moves,
                  std::vector<DWORD>& touched) {
  if (!indexLowerBound(c, key)) return false;
  size_t found = 0;
  for (;;) {
    EntryRef e = currentEntry(c);
    bool sameWords = e.keyWords == key.size() && (key.empty() || memcmp(e.key, key.data(), key.size() * 4) == 0);
    if (!sameWords && cmpKey(c->key, e, key) != 0) break;  // the same words are the same key
    auto m = moves.find({e.dpage, e.dword});
    if (m != moves.end()) {
      IPage& pg = c->pages[c->curPage];
      pg.dpage(c->curIdx) = m->second.first;
      pg.dword(c->curIdx) = m->second.second;
      if (std::find(touched.begin(), touched.end(), c->curPage) == touched.end()) touched.push_back(c->curPage);
      if (++found == moves.size()) break;
    }
    if (!indexNext(c)) break;
  }
  return found == moves.size();
}

void emptyIndex(RtlIndexContext* c) {
  c->pages.clear();
  c->dirty.clear();
  DWORD S = c->sigPages;
  std::vector<DWORD> page(1024, 0);
  rtlPageRead(&c->pf, 0, page.data(), RTL_PAGE_BYTES);
  page[kIndexBitmap.linkWord] = 0;
  BYTE* bits = (BYTE*)page.data() + kIndexBitmap.bits;
  memset(bits, 0, 4084);
  for (DWORD p = 0; p <= S + 1; p++) bits[p / 8] |= (BYTE)(0x80 >> (p % 8));
  rtlPageWrite(&c->pf, 0, page.data(), RTL_PAGE_BYTES);
  c->root = S + 1;
  IPage root;
  root.no = S + 1;
  writePage(c, root);
  c->positioned = 0;
  c->path.clear();
}

// ---- data pages --------------------------------------------------------------------------------
bool validDataPage(RtlFileRecord* f, DWORD p) {
  return p > f->db->sigPages && p < f->pf.pages && p % RTL_BITMAP_SPAN != 0;
}

// A data page through the cache, its words checked.
DWORD* dataPage(RtlFileRecord* f, DWORD p) {
  if (!validDataPage(f, p)) rtlRaise(RTL_FILE_ERR_INVALID);
  RtlCacheEntry* e = rtlPageGet(&f->pf, p);
  DWORD* w = e->data;
  if (w[2] > kDataUsedMax || (w[0] != kHead && !validDataPage(f, w[0])) || (w[1] != kHead && !validDataPage(f, w[1])))
    rtlRaise(RTL_FILE_ERR_INVALID);
  return w;
}
void dirty(RtlFileRecord* f, DWORD p) { rtlPageGet(&f->pf, p)->dirty = 1; }

DWORD* headPage(RtlFileRecord* f) { return rtlPageGet(&f->pf, kHead)->data; }

// ---- the journal ---------------------------------------------------------------------------------
// N.jnl: a 512-byte header {magic, version 1, generation, file count n, n sizes in bytes (two
// words each, low first), checksum of the words before it}, then one record per saved page:
// {record magic, file (0 data, 1 + k index k), page, checksum} and the page's 4096 bytes.  The
// checksums include the generation, so records left behind by an earlier generation never pass.
const DWORD kJournalMagic = 0x4C4E4A5Au;  // "ZJNL"
const DWORD kJournalRecordMagic = 0x4345524Au;
const DWORD kJournalHeadBytes = 512;
const DWORD kJournalRecordBytes = 16 + RTL_PAGE_BYTES;
const DWORD kJournalMaxFiles = 33;  // the data file and at most 32 indexes
const DWORD kWriterLockHigh = 0x40000000u;  // the writer's lock: one byte at 2^62, far past any page

DWORD checksum(DWORD h, const void* p, size_t n) {
  const BYTE* b = (const BYTE*)p;
  for (size_t i = 0; i < n; i++) h = (h ^ b[i]) * 16777619u;
  return h;
}
DWORD recordChecksum(DWORD generation, const DWORD* rec) {
  DWORD h = checksum(2166136261u, &generation, 4);
  h = checksum(h, rec + 1, 8);
  return checksum(h, rec + 4, RTL_PAGE_BYTES);
}

bool putAt(HANDLE h, unsigned long long offset, const void* buf, DWORD bytes) {
  OVERLAPPED o = {};
  o.Offset = (DWORD)offset;
  o.OffsetHigh = (DWORD)(offset >> 32);
  DWORD put = 0;
  return WriteFile(h, buf, bytes, &put, &o) && put == bytes;
}
DWORD getAt(HANDLE h, unsigned long long offset, void* buf, DWORD bytes) {
  OVERLAPPED o = {};
  o.Offset = (DWORD)offset;
  o.OffsetHigh = (DWORD)(offset >> 32);
  DWORD got = 0;
  if (!ReadFile(h, buf, bytes, &got, &o)) return 0;
  return got;
}
unsigned long long bytesOf(HANDLE h) {
  LARGE_INTEGER li;
  if (!GetFileSizeEx(h, &li)) rtlRaise(RTL_FILE_ERR_READ);
  return (unsigned long long)li.QuadPart;
}
void cutAtBytes(HANDLE h, unsigned long long bytes) {
  LARGE_INTEGER li;
  li.QuadPart = (LONGLONG)bytes;
  if (!SetFilePointerEx(h, li, NULL, FILE_BEGIN)) rtlRaise(RTL_FILE_ERR_SEEK);
  if (!SetEndOfFile(h)) rtlRaise(RTL_FILE_ERR_WRITE);
}

std::string journalName(const RtlFileRecord* f) { return std::string(f->name) + ".jnl"; }

// The present sizes become the journal's base: a new generation's header, forced to the disk,
// and the records of the old one cut off.
void journalBase(RtlJournal& j) {
  j.generation = j.generation * 2654435761u + GetTickCount() + 1;
  DWORD head[kJournalHeadBytes / 4] = {};
  DWORD n = (DWORD)j.files.size();
  head[0] = kJournalMagic;
  head[1] = 1;
  head[2] = j.generation;
  head[3] = n;
  for (DWORD k = 0; k < n; k++) {
    RtlJournal::File& jf = j.files[k];
    jf.baseBytes = bytesOf(jf.pf->handle);
    jf.basePages = (DWORD)((jf.baseBytes + RTL_PAGE_BYTES - 1) / RTL_PAGE_BYTES);
    jf.saved.clear();
    head[4 + 2 * k] = (DWORD)jf.baseBytes;
    head[5 + 2 * k] = (DWORD)(jf.baseBytes >> 32);
  }
  head[4 + 2 * n] = checksum(2166136261u, head, (4 + 2 * n) * 4);
  if (!putAt(j.handle, 0, head, sizeof head) || !FlushFileBuffers(j.handle)) rtlRaise(RTL_FILE_ERR_WRITE);
  cutAtBytes(j.handle, kJournalHeadBytes);
  j.end = kJournalHeadBytes;
  j.unsynced = false;
}

// The journal detached from the files and closed; deleted when the files are consistent.
void journalClose(RtlFileRecord* f, bool remove) {
  RtlJournal& j = f->db->journal;
  for (auto& jf : j.files) {
    jf.pf->journal = nullptr;
    jf.pf->journalFile = 0;
  }
  j.files.clear();
  if (j.handle != INVALID_HANDLE_VALUE) CloseHandle(j.handle);
  j.handle = INVALID_HANDLE_VALUE;
  if (remove) DeleteFileA(journalName(f).c_str());
}

void takeWriterLock(RtlFileRecord* f) {
  if (f->db->locked) return;
  if (!LockFile(f->pf.handle, 0, kWriterLockHigh, 1, 0)) {
    rtlShowSupportMessage("Failed to open %s", f->name);  // another program is changing it
    rtlRaise(RTL_FILE_ERR_OPEN);
  }
  f->db->locked = 1;
}
void dropWriterLock(RtlFileRecord* f) {
  if (!f->db->locked) return;
  UnlockFile(f->pf.handle, 0, kWriterLockHigh, 1, 0);
  f->db->locked = 0;
}

// The folder of a file just made, forced to the disk, so that the file's name is there before
// anything that counts on it.  A file system that cannot force a folder keeps its entries as it
// does (the errors of the disk itself are those of the forces of the files).
void forceFolderOf(const std::string& file) {
  size_t cut = file.find_last_of("\\/");
  std::string folder = cut == std::string::npos ? std::string(".") : file.substr(0, cut);
  if (cut != std::string::npos && (folder.empty() || (folder.size() == 2 && folder[1] == ':'))) folder += file[cut];
  HANDLE h = CreateFileA(folder.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
  if (h == INVALID_HANDLE_VALUE) return;
  FlushFileBuffers(h);
  CloseHandle(h);
}

// Marks the file as being changed, on the disk, before the first change: the journal first (its
// header and its name in the folder), then the mark.
void beginChange(RtlFileHandle* h) {
  RtlFileRecord* f = h->file;
  RtlDbFile* db = f->db;
  if (db->changing) return;
  takeWriterLock(f);
  RtlJournal& j = db->journal;
  std::string jn = journalName(f);
  j.handle = CreateFileA(jn.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_ALWAYS, 0, NULL);
  if (j.handle == INVALID_HANDLE_VALUE) {
    rtlShowSupportMessage("Failed to create %s", jn.c_str());
    rtlRaise(RTL_FILE_ERR_OPEN);
  }
  j.files.clear();
  j.files.push_back(RtlJournal::File());
  j.files.back().pf = &f->pf;
  for (int i = 0; i < h->indexCount; i++) {
    j.files.push_back(RtlJournal::File());
    j.files.back().pf = &h->index[i]->pf;
  }
  journalBase(j);
  forceFolderOf(jn);
  for (DWORD k = 0; k < j.files.size(); k++) {
    j.files[k].pf->journal = &j;
    j.files[k].pf->journalFile = k;
  }
  RtlCacheEntry* e = rtlPageGet(&f->pf, kHead);
  e->data[4] = 1;
  rtlPageWriteBack(e);
  forceToDisk(&f->pf);
  db->changing = 1;
}

// Reads the words of the chain from (page, word).  The page in hand is looked up and checked
// once: nothing else goes to the cache while a reader walks one value.
struct ChainReader final : Reader {
  RtlFileRecord* f;
  DWORD page, idx, steps = 0;
  const DWORD* w = nullptr;  // page's words once looked up
  ChainReader(RtlFileRecord* file, DWORD p, DWORD i, const DWORD* words = nullptr) : f(file), page(p), idx(i), w(words) {}
  DWORD next() override {
    if (w && idx < w[2]) return w[3 + idx++];
    return nextPage();
  }
  DWORD nextPage() {
    for (;;) {
      if (!w) w = dataPage(f, page);
      if (idx < w[2]) return w[3 + idx++];
      if (w[1] == kHead) rtlRaise(RTL_FILE_ERR_FORMAT);  // a record runs past the last page
      if (++steps > f->pf.pages) rtlRaise(RTL_FILE_ERR_INVALID);
      page = w[1];
      idx = 0;
      w = nullptr;
    }
  }
};

// Moves (page, word) over used-up pages to the next record's start; false at the end.
// *words: the page's words (valid until the next lookup in the cache); *passed: the pages gone
// on over.
bool normalise(RtlFileRecord* f, DWORD& page, DWORD& word, const DWORD** words = nullptr, DWORD* passed = nullptr) {
  for (DWORD steps = 0;; steps++) {
    DWORD* w = dataPage(f, page);
    if (word < w[2]) {
      if (words) *words = w;
      if (passed) *passed = steps;
      return true;
    }
    if (w[1] == kHead) return false;
    if (steps > f->pf.pages) rtlRaise(RTL_FILE_ERR_INVALID);
    page = w[1];
    word = 0;
  }
}

// The words of the record at (page, word); the position behind it (and the pages gone on over to
// reach it).
Words recordWords(RtlFileRecord* f, DWORD page, DWORD word, DWORD* endPage, DWORD* endWord, DWORD* passed = nullptr) {
  ChainReader r(f, page, word);
  Words out;
  walkFields(f->db->fields, r, &out, nullptr, 0);
  *endPage = r.page;
  *endWord = r.idx;
  if (passed) *passed = r.steps;
  return out;
}

// The cursor went on over `pages` more pages of the chain.  Going on from wherever it was placed,
// a cursor on a sound chain reaches the chain's end before it has passed as many pages as the
// file has; one that passes more has come back to pages it passed (the chain loops), and the
// file is damaged.  Every placement that is not a step on (rewind, a seek, the end, a change)
// begins the count again.
void walkOn(RtlFileHandle* h, DWORD pages) {
  h->walked += pages;
  if (h->walked > h->file->pf.pages) rtlRaise(RTL_FILE_ERR_INVALID);
}

Words keyWords(const RtlDbFile* db, int keyNo, const Words& rec) {
  if (keyNo < 0) return rec;
  VecReader r(rec.data(), rec.size(), RTL_FILE_ERR_INVALID);
  int k = keyNo;
  Words key;
  if (!extractField(db->fields, r, k, key)) rtlRaise(RTL_FILE_ERR_UNSUPPORTED);
  return key;
}
Words keyOf(RtlIndexContext* c, RtlFileRecord* f, const Words& rec) { return keyWords(f->db, c->keyNo, rec); }

// A record that starts in words that move: its key words and old and new positions.
struct Moved {
  Words rec;
  DWORD oldPage = 0, oldWord = 0, newPage = 0, newWord = 0;
};

// The records that start in page p from word `from` on (from is a record start).
std::vector<Moved> recordsFrom(RtlFileRecord* f, DWORD p, DWORD from) {
  std::vector<Moved> out;
  DWORD word = from;
  for (;;) {
    DWORD* w = dataPage(f, p);
    if (word >= w[2]) break;
    Moved m;
    DWORD ep, ew;
    m.rec = recordWords(f, p, word, &ep, &ew);
    m.oldPage = p;
    m.oldWord = word;
    out.push_back(std::move(m));
    if (ep != p) break;
    word = ew;
  }
  return out;
}

// Every index follows the records that moved, one walk per index and key.
void repoint(RtlFileHandle* h, const std::vector<Moved>& moved) {
  for (int i = 0; i < h->indexCount; i++) {
    RtlIndexContext* c = h->index[i];
    // Keys are told apart as the index orders them: keys that compare equal share one walk.
    auto less = [c](const Words& a, const Words& b) { return cmpKey(c->key, a, b) < 0; };
    std::map<Words, std::map<std::pair<DWORD, DWORD>, std::pair<DWORD, DWORD>>, decltype(less)> byKey(less);
    for (auto& m : moved) byKey[keyOf(c, h->file, m.rec)][{m.oldPage, m.oldWord}] = {m.newPage, m.newWord};
    trimPages(c);
    std::vector<DWORD> touched;  // each written once, after every key's walk
    bool all = true;
    for (auto& k : byKey) all = indexMoveAll(c, k.first, k.second, touched) && all;
    for (DWORD pg : touched) writePage(c, c->pages[pg]);
    c->positioned = 0;
    if (!all) rtlRaise(RTL_FILE_ERR_INDEX);
  }
}

DWORD newPageAfter(RtlFileRecord* f, DWORD a) {
  DataBitmap acc(&f->pf);
  DWORD n = allocateIn(acc, kDataBitmap, &f->pf, f->db->sigPages);
  DWORD next = dataPage(f, a)[1];
  RtlCacheEntry* e = rtlPageGet(&f->pf, n);
  memset(e->data, 0, RTL_PAGE_BYTES);
  e->data[0] = a;
  e->data[1] = next;
  e->dirty = 1;
  if (next == kHead) {
    headPage(f)[0] = n;
    dirty(f, kHead);
  } else {
    dataPage(f, next)[0] = n;
    dirty(f, next);
  }
  dataPage(f, a)[1] = n;
  dirty(f, a);
  return n;
}

// Unlinks page b from the chain and frees it.
void unlinkPage(RtlFileRecord* f, DWORD b) {
  DWORD* w = dataPage(f, b);
  DWORD prev = w[0], next = w[1];
  if (prev == kHead) {
    headPage(f)[1] = next;
    dirty(f, kHead);
  } else {
    dataPage(f, prev)[1] = next;
    dirty(f, prev);
  }
  if (next == kHead) {
    headPage(f)[0] = prev;
    dirty(f, kHead);
  } else {
    dataPage(f, next)[0] = prev;
    dirty(f, next);
  }
  RtlCacheEntry* e = rtlPageGet(&f->pf, b);
  e->dirty = 0;
  e->owner = nullptr;
  e->page = 0xFFFFFFFFu;
  DataBitmap acc(&f->pf);
  freeIn(acc, kDataBitmap, b);
}

// Merges page b (the page after a) into a when their words fit; with indexes the records that
// start in b (b's word 0 must then be a record start) are re-pointed.
bool mergeInto(RtlFileHandle* h, DWORD a, DWORD b, bool withIndexes) {
  RtlFileRecord* f = h->file;
  DWORD ua = dataPage(f, a)[2];
  DWORD ub = dataPage(f, b)[2];
  if (ua + ub > kDataUsedMax) return false;
  std::vector<Moved> moved;
  if (withIndexes && h->indexCount) {
    moved = recordsFrom(f, b, 0);
    for (auto& m : moved) {
      m.newPage = a;
      m.newWord = ua + m.oldWord;
    }
  }
  Words tmp(dataPage(f, b) + 3, dataPage(f, b) + 3 + ub);
  DWORD* wa = dataPage(f, a);
  memcpy(wa + 3 + ua, tmp.data(), ub * 4);
  wa[2] = ua + ub;
  dirty(f, a);
  unlinkPage(f, b);
  if (!moved.empty()) repoint(h, moved);
  return true;
}

// The merges without indexes around the cursor's page.
void tidy(RtlFileHandle* h) {
  RtlFileRecord* f = h->file;
  for (DWORD steps = 0; steps <= f->pf.pages; steps++) {
    DWORD next = dataPage(f, h->page)[1];
    if (next == kHead || !mergeInto(h, h->page, next, false)) break;
  }
  for (DWORD steps = 0; steps <= f->pf.pages; steps++) {
    DWORD prev = dataPage(f, h->page)[0];
    if (prev == kHead) break;
    DWORD up = dataPage(f, prev)[2];
    if (!mergeInto(h, prev, h->page, false)) break;
    h->word += up;
    h->page = prev;
  }
}

// After a change: the indexes' positions are gone, and the cursor was placed anew.
void clearPositions(RtlFileHandle* h) {
  for (int i = 0; i < h->indexCount; i++) h->index[i]->positioned = 0;
  h->walked = 0;
}

RtlIndexContext* openIndex(RtlFileRecord* f, int keyNo) {
  RtlIndexContext* c = new RtlIndexContext();
  c->keyNo = keyNo;
  if (keyNo < 0) {
    c->key.fields = f->db->fields;
    c->key.words = iWordsOfFields(c->key.fields, 0);
  } else {
    int k = keyNo;
    const void* t = nullptr;
    if (!findKeyField(f->db->fields, k, &t, nullptr)) {
      delete c;
      rtlRaise(RTL_FILE_ERR_UNSUPPORTED);
    }
    c->key.type = t;
    c->key.words = iWordsOf(t, 0);
  }
  c->sigPages = f->db->sigPages;
  c->pf.pageSize = RTL_PAGE_BYTES;
  c->pf.lastPage = 0xFFFFFFFFu;
  return c;
}

std::string indexName(const char* dataName, int keyNo) {
  char suffix[16];
  if (keyNo < 0) strcpy(suffix, ".ix0");
  else wsprintfA(suffix, ".%03d", keyNo);
  return std::string(dataName) + suffix;
}

// The index of key keyNo beside the data file dataName, opened for reading and writing; a missing
// index file is shown as "Failed to open NAME" and raises 2005.
RtlIndexContext* openIndexFile(RtlFileRecord* f, const char* dataName, int keyNo) {
  RtlIndexContext* c = openIndex(f, keyNo);
  std::string in = indexName(dataName, keyNo);
  strncpy(c->name, in.c_str(), MAX_PATH - 1);
  HANDLE ih = CreateFileA(in.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  if (ih == INVALID_HANDLE_VALUE) {
    delete c;
    rtlShowSupportMessage("Failed to open %s", in.c_str());
    rtlRaise(RTL_FILE_ERR_OPEN);
  }
  c->pf.handle = ih;
  c->pf.pages = pagesOf(ih);
  return c;
}

}  // namespace

// ---- recovery ------------------------------------------------------------------------------------
namespace {

// A journal as the disk holds it: the sizes at the last commit and the old images, up to the first
// record that is not whole (its page was not overwritten yet).
struct JournalImages {
  bool valid = false;
  std::vector<unsigned long long> bytes;
  std::map<std::pair<DWORD, DWORD>, std::vector<DWORD>> pages;  // (file, page) -> image
};

JournalImages readJournal(const std::string& jn, DWORD files) {
  JournalImages r;
  HANDLE jh = CreateFileA(jn.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
  if (jh == INVALID_HANDLE_VALUE) return r;
  DWORD head[kJournalHeadBytes / 4];
  DWORD n = files;
  if (n <= kJournalMaxFiles && getAt(jh, 0, head, sizeof head) == sizeof head && head[0] == kJournalMagic &&
      head[1] == 1 && head[3] == n && head[4 + 2 * n] == checksum(2166136261u, head, (4 + 2 * n) * 4)) {
    r.valid = true;
    for (DWORD k = 0; k < n; k++) r.bytes.push_back(head[4 + 2 * k] | ((unsigned long long)head[5 + 2 * k] << 32));
    std::vector<DWORD> rec(kJournalRecordBytes / 4);
    for (unsigned long long at = kJournalHeadBytes;; at += kJournalRecordBytes) {
      if (getAt(jh, at, rec.data(), kJournalRecordBytes) != kJournalRecordBytes) break;
      if (rec[0] != kJournalRecordMagic || rec[1] >= n || rec[3] != recordChecksum(head[2], rec.data())) break;
      if ((unsigned long long)rec[2] * RTL_PAGE_BYTES >= r.bytes[rec[1]]) break;
      r.pages.emplace(std::make_pair(rec[1], rec[2]), std::vector<DWORD>(rec.begin() + 4, rec.end()));
    }
  }
  CloseHandle(jh);
  return r;
}

DWORD pagesForBytes(unsigned long long bytes) { return (DWORD)((bytes + RTL_PAGE_BYTES - 1) / RTL_PAGE_BYTES); }

// One file as it was at the last commit: the journal's images over the disk's pages, nothing
// past the size of then.
struct PageView {
  HANDLE handle;
  DWORD pages;
  DWORD file;
  const JournalImages* j;
  void read(DWORD p, DWORD* out) const {
    auto it = j->pages.find({file, p});
    if (it != j->pages.end()) {
      memcpy(out, it->second.data(), RTL_PAGE_BYTES);
    } else if (p < pages) {
      RtlPageFile t = {handle, 0xFFFFFFFFu, RTL_PAGE_BYTES, pages, nullptr, 0};
      rtlPageRead(&t, p, out, RTL_PAGE_BYTES);
    } else {
      memset(out, 0, RTL_PAGE_BYTES);
    }
  }
};

struct KeyAt {
  Words key;
  DWORD page, word;
};

// The data chain of a view, checked page by page and record by record (2006 for anything that
// does not hold), with every record's key for each index.
struct ChainScan {
  std::vector<DWORD> pages;
  size_t records = 0;
  std::vector<std::vector<KeyAt>> keys;
  std::vector<DWORD> unmarked;  // chain pages that their bitmap does not mark
};

struct ViewChainReader final : Reader {
  const PageView& v;
  const std::vector<DWORD>& chain;
  size_t ci = 0;
  DWORD idx = 0;
  std::vector<DWORD> w;
  ViewChainReader(const PageView& view, const std::vector<DWORD>& c) : v(view), chain(c), w(1024, 0) {
    if (!chain.empty()) v.read(chain[0], w.data());
  }
  bool atEnd() {
    while (idx >= w[2]) {
      if (ci + 1 >= chain.size()) return true;
      v.read(chain[++ci], w.data());
      idx = 0;
    }
    return false;
  }
  DWORD next() override {
    if (atEnd()) rtlRaise(RTL_FILE_ERR_INVALID);  // a record runs past the last page
    return w[3 + idx++];
  }
};

void scanChain(const PageView& v, const RtlDbFile* db, const std::vector<int>& keyNos, ChainScan& out) {
  DWORD S = db->sigPages;
  std::vector<DWORD> head(1024), w(1024), bm(1024);
  v.read(kHead, head.data());
  std::vector<bool> seen(v.pages, false);
  DWORD prev = kHead, p = head[1];
  while (p != kHead) {
    if (p <= S || p >= v.pages || p % RTL_BITMAP_SPAN == 0 || seen[p]) rtlRaise(RTL_FILE_ERR_INVALID);
    seen[p] = true;
    v.read(p, w.data());
    if (w[0] != prev || w[2] > kDataUsedMax) rtlRaise(RTL_FILE_ERR_INVALID);
    out.pages.push_back(p);
    prev = p;
    p = w[1];
  }
  if (out.pages.empty() || head[0] != prev) rtlRaise(RTL_FILE_ERR_INVALID);
  DWORD held = 0xFFFFFFFFu;
  for (DWORD q : out.pages) {
    DWORD b = q / RTL_BITMAP_SPAN * RTL_BITMAP_SPAN;
    if (b != held) {
      v.read(b, bm.data());
      if (bm[kDataBitmap.sizeWord] != RTL_PAGE_BYTES || bm[kDataBitmap.magicWord] != (b ? RTL_DB_MAGIC : bm[kDataBitmap.magicWord]))
        rtlRaise(RTL_FILE_ERR_INVALID);
      held = b;
    }
    DWORD at = q % RTL_BITMAP_SPAN;
    if (!(((const BYTE*)bm.data())[at / 8] & (0x80 >> (at % 8)))) out.unmarked.push_back(q);
  }
  out.keys.assign(keyNos.size(), std::vector<KeyAt>());
  ViewChainReader r(v, out.pages);
  while (!r.atEnd()) {
    DWORD sp = out.pages[r.ci], sw = r.idx;
    Words rec;
    walkFields(db->fields, r, &rec, nullptr, 0);
    out.records++;
    for (size_t k = 0; k < keyNos.size(); k++) out.keys[k].push_back({keyWords(db, keyNos[k], rec), sp, sw});
  }
}

struct IndexCheck {
  RtlIndexContext* c;
  const std::vector<BYTE>* sig;
  const std::vector<KeyAt>* expect;
};

DWORD checkIndexHeader(void* arg) {
  IndexCheck* x = (IndexCheck*)arg;
  x->c->root = checkHeader(&x->c->pf, *x->sig, true);
  return 1;
}

bool marked(IndexBitmap& acc, DWORD p) {
  DWORD* w = acc.load(p / RTL_BITMAP_SPAN * RTL_BITMAP_SPAN);
  DWORD at = p % RTL_BITMAP_SPAN;
  return (((const BYTE*)w + kIndexBitmap.bits)[at / 8] & (0x80 >> (at % 8))) != 0;
}

// 1 when the index holds exactly one entry for each record, with the record's key, in key order,
// on pages that its bitmap marks.
DWORD checkIndexEntries(void* arg) {
  IndexCheck* x = (IndexCheck*)arg;
  RtlIndexContext* c = x->c;
  std::vector<KeyAt> got;
  std::unordered_set<DWORD> pages{c->root};
  if (indexFirst(c, true)) {
    for (;;) {
      EntryRef e = currentEntry(c);
      if (!got.empty() && cmpKey(c->key, got.back().key, e) > 0) return 0;
      got.push_back({e.words(), e.dpage, e.dword});
      if (got.size() > x->expect->size()) return 0;
      pages.insert(c->curPage);
      if (!indexNext(c)) break;
    }
  }
  if (got.size() != x->expect->size()) return 0;
  IndexBitmap acc(&c->pf);
  for (DWORD p : pages)
    if (!marked(acc, p)) return 0;
  auto byPos = [](const KeyAt& a, const KeyAt& b) { return a.page != b.page ? a.page < b.page : a.word < b.word; };
  std::vector<KeyAt> want = *x->expect;
  std::sort(got.begin(), got.end(), byPos);
  std::sort(want.begin(), want.end(), byPos);
  for (size_t i = 0; i < got.size(); i++)
    if (got[i].page != want[i].page || got[i].word != want[i].word || got[i].key != want[i].key) return 0;
  return 1;
}

bool guarded(DWORD (*fn)(void*), void* arg) {
  DWORD result = 0;
  if (ZqGuardedCall(fn, arg, NULL, NULL, &result, NULL)) return false;
  return result == 1;
}

// The index made again from the records, in chain order (equal keys keep the file's order).
void rebuildIndex(RtlIndexContext* c, const std::vector<BYTE>& sig, const std::vector<KeyAt>& keys, bool headerSound) {
  c->pages.clear();
  c->dirty.clear();
  c->path.clear();
  if (headerSound) {
    emptyIndex(c);
  } else {
    cutAtBytes(c->pf.handle, 0);
    c->pf.pages = 0;
    writeFirstPages(&c->pf, sig, true);
    c->pf.pages = pagesOf(c->pf.handle);
    c->root = c->sigPages + 1;
  }
  for (auto& k : keys) indexInsert(c, k.key, k.page, k.word);
}

struct Recovery {
  RtlFileRecord* rec;
  const char* name;
  std::vector<RtlIndexContext*> ctx;  // closed by the caller when recovery fails
};

// A file whose writer did not finish, back to its last commit; nothing is written before the
// data chain of that state has been checked.
DWORD recoverFile(void* arg) {
  Recovery* R = (Recovery*)arg;
  RtlFileRecord* rec = R->rec;
  RtlDbFile* db = rec->db;
  takeWriterLock(rec);  // 2005 while another program is changing the file
  int n = ((const int*)db->type)[1];
  if (n < 0 || n > 32) rtlRaise(RTL_FILE_ERR_UNSUPPORTED);
  const int* keys = rtlFileKeys(db->type);
  std::vector<int> keyNos(keys, keys + n);
  JournalImages j = readJournal(journalName(rec), 1 + (DWORD)n);
  PageView dv = {rec->pf.handle, j.valid ? pagesForBytes(j.bytes[0]) : rec->pf.pages, 0, &j};
  checkHeaderWith([&dv](DWORD p, DWORD* o) { dv.read(p, o); }, dv.pages, db->sig, false, nullptr);
  ChainScan scan;
  scanChain(dv, db, keyNos, scan);
  for (int k = 0; k < n; k++) {
    R->ctx.push_back(openIndexFile(rec, R->name, keyNos[(size_t)k]));
  }
  // The state of the last commit: the old images back, the files cut to their sizes of then.
  // The recovery is a change like the writer's: until its last step the mark stays on the disk
  // (the image of page 1 from before the writer's first change has it at 0), so that a recovery
  // that does not finish is made again, from the same journal, by the next opening.
  for (auto& pg : j.pages) {
    RtlPageFile* pf = pg.first.first == 0 ? &rec->pf : &R->ctx[pg.first.first - 1]->pf;
    std::vector<DWORD>& image = pg.second;
    if (pg.first.first == 0 && pg.first.second == kHead) image[4] = 1;
    rtlPageWrite(pf, pg.first.second, image.data(), RTL_PAGE_BYTES);
  }
  if (j.valid) {
    cutAtBytes(rec->pf.handle, j.bytes[0]);
    for (int k = 0; k < n; k++) cutAtBytes(R->ctx[(size_t)k]->pf.handle, j.bytes[(size_t)k + 1]);
  }
  rec->pf.pages = pagesOf(rec->pf.handle);
  for (auto* c : R->ctx) c->pf.pages = pagesOf(c->pf.handle);
  // A page of the chain that its bitmap leaves free would be handed out again.
  for (DWORD q : scan.unmarked) {
    DWORD b = q / RTL_BITMAP_SPAN * RTL_BITMAP_SPAN, at = q % RTL_BITMAP_SPAN;
    DWORD page[1024];
    rtlPageRead(&rec->pf, b, page, RTL_PAGE_BYTES);
    ((BYTE*)page)[at / 8] |= (BYTE)(0x80 >> (at % 8));
    rtlPageWrite(&rec->pf, b, page, RTL_PAGE_BYTES);
  }
  std::string rebuilt;
  for (int k = 0; k < n; k++) {
    RtlIndexContext* c = R->ctx[(size_t)k];
    IndexCheck x = {c, &db->sig, &scan.keys[(size_t)k]};
    bool headerSound = guarded(&checkIndexHeader, &x);
    if (!headerSound || !guarded(&checkIndexEntries, &x)) {
      rebuildIndex(c, db->sig, scan.keys[(size_t)k], headerSound);
      rebuilt += rebuilt.empty() ? " " : ", ";
      rebuilt += c->name;
    }
    flushIndexPages(c);
    DWORD page[1024];
    rtlPageRead(&c->pf, 1, page, RTL_PAGE_BYTES);
    if (page[4] != c->root) {
      page[4] = c->root;
      rtlPageWrite(&c->pf, 1, page, RTL_PAGE_BYTES);
    }
    c->pages.clear();
    IndexBitmap ib(&c->pf);
    cutAfter(&c->pf, lastUsedPage(ib, kIndexBitmap, &c->pf));
    forceToDisk(&c->pf);
  }
  forceToDisk(&rec->pf);
  // Consistent on the disk, indexes and data: the mark goes, forced, and only then the journal.
  DWORD page[1024];
  rtlPageRead(&rec->pf, kHead, page, RTL_PAGE_BYTES);
  page[4] = 0;
  rtlPageWrite(&rec->pf, kHead, page, RTL_PAGE_BYTES);
  forceToDisk(&rec->pf);
  DeleteFileA(journalName(rec).c_str());
  for (auto* c : R->ctx) {
    CloseHandle(c->pf.handle);
    delete c;
  }
  R->ctx.clear();
  dropWriterLock(rec);
  std::string text = std::string("\nDatabase ") + R->name +
                     " was left open by a writer that did not finish: recovered as last closed or flushed (" +
                     std::to_string(scan.records) + " records, " + std::to_string(j.pages.size()) +
                     " pages of the unfinished change undone, " +
                     (n == 0                ? std::string("no indexes")
                      : rebuilt.empty()     ? std::string("indexes agree with the data")
                                            : "index files rebuilt from the data:" + rebuilt) +
                     ").\n";
  rtlConsolePrint(text.c_str());
  return 1;
}

struct Opening {
  RtlFileRecord* rec;
  const char* name;
};

// The header checked; a file whose writer did not finish recovered.
DWORD checkOrRecover(void* arg) {
  Opening* o = (Opening*)arg;
  RtlFileRecord* rec = o->rec;
  DWORD mark = 0;
  checkHeader(&rec->pf, rec->db->sig, false, &mark);
  if (mark == 1) {
    Recovery R = {rec, o->name, {}};
    EXCEPTION_RECORD why;
    if (ZqGuardedCall(&recoverFile, &R, NULL, NULL, NULL, &why)) {
      for (auto* c : R.ctx) {
        CloseHandle(c->pf.handle);
        delete c;
      }
      RaiseException(why.ExceptionCode, 0, why.NumberParameters, why.ExceptionInformation);
    }
  }
  return 1;
}

// A new database: the index files, then the data file under a passing name, moved to its own
// name once it is whole, so that a writer killed meanwhile leaves no data file behind.  Then the
// folder is forced, so that the new names (the data file's and the index files') are on the disk
// before anything is written to the file under its name.
void createDatabase(const void* fileType, const std::vector<BYTE>& sig, const char* name) {
  const int* keys = rtlFileKeys(fileType);
  for (int i = 0; i < ((const int*)fileType)[1]; i++) {
    std::string in = indexName(name, keys[i]);
    HANDLE ih = CreateFileA(in.c_str(), GENERIC_READ | GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (ih == INVALID_HANDLE_VALUE) {
      rtlShowSupportMessage("Failed to create %s", in.c_str());
      rtlRaise(RTL_FILE_ERR_OPEN);
    }
    RtlPageFile ipf = {ih, 0xFFFFFFFFu, RTL_PAGE_BYTES, 0, nullptr, 0};
    writeFirstPages(&ipf, sig, true);
    forceToDisk(&ipf);
    CloseHandle(ih);
  }
  std::string tmp = std::string(name) + ".new";
  HANDLE th = CreateFileA(tmp.c_str(), GENERIC_READ | GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  if (th == INVALID_HANDLE_VALUE) {
    rtlShowSupportMessage("Failed to create %s", name);
    rtlRaise(RTL_FILE_ERR_OPEN);
  }
  RtlPageFile tpf = {th, 0xFFFFFFFFu, RTL_PAGE_BYTES, 0, nullptr, 0};
  writeFirstPages(&tpf, sig, false);
  forceToDisk(&tpf);
  CloseHandle(th);
  if (!MoveFileExA(tmp.c_str(), name, 0)) DeleteFileA(tmp.c_str());  // made meanwhile: that one is opened
  forceFolderOf(name);
}

}  // namespace

// ---- opening and closing -----------------------------------------------------------------------
void rtlDbOpenFile(RtlFileRecord* rec, const void* fileType, const char* name) {
  if (rtlTypeKindOf(fileType) != RtlKindFile) rtlRaise(RTL_FILE_ERR_UNSUPPORTED);
  std::vector<BYTE> sig = rtlTypeSignature(fileType);
  RtlDbFile* db = new RtlDbFile();
  db->type = fileType;
  db->fields = rtlTypeFields(fileType);
  db->sig = sig;
  db->sigPages = sigPagesFor(sig.size());
  rec->db = db;
  rec->pf.pageSize = RTL_PAGE_BYTES;
  rec->pf.lastPage = 0xFFFFFFFFu;
  // Only a database that is not there is created: one that exists but cannot be opened (shared,
  // protected) is an error, never recreated.
  HANDLE fh = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  if (fh == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND) {
    createDatabase(fileType, sig, name);
    fh = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  }
  if (fh == INVALID_HANDLE_VALUE) {
    delete db;
    rec->db = nullptr;
    rtlShowSupportMessage("Failed to create %s", name);
    rtlRaise(RTL_FILE_ERR_OPEN);
  }
  rec->pf.handle = fh;
  rec->pf.pages = pagesOf(fh);
  // A file that is refused is closed again (and nothing was written to it).
  Opening o = {rec, name};
  EXCEPTION_RECORD why;
  if (ZqGuardedCall(&checkOrRecover, &o, NULL, NULL, NULL, &why)) {
    CloseHandle(fh);
    rec->pf.handle = INVALID_HANDLE_VALUE;
    delete db;
    rec->db = nullptr;
    RaiseException(why.ExceptionCode, 0, why.NumberParameters, why.ExceptionInformation);
  }
}

void rtlDbOpenIndexes(RtlFileHandle* h) {
  RtlFileRecord* f = h->file;
  const void* type = f->db->type;
  int n = ((const int*)type)[1];
  if (n < 0 || n > 32) rtlRaise(RTL_FILE_ERR_UNSUPPORTED);
  const int* keys = rtlFileKeys(type);
  const char* name = (const char*)(ULONG_PTR)f->fileValue[1];
  for (int i = 0; i < n; i++) {
    RtlIndexContext* c = openIndexFile(f, name, keys[i]);
    h->keys[h->indexCount] = keys[i];
    h->index[h->indexCount++] = c;
    c->root = checkHeader(&c->pf, f->db->sig, true);
  }
}

namespace {
// Writes everything changed since the last commit and forces it to the disk, with each index
// root in its page 1.  Closing then clears the mark, deletes the journal and shortens the files;
// otherwise the journal starts again from here.
void commit(RtlFileRecord* f, RtlFileHandle* h, bool closing) {
  RtlDbFile* db = f->db;
  if (!db->changing) return;
  for (int i = 0; i < h->indexCount; i++) {
    RtlIndexContext* c = h->index[i];
    flushIndexPages(c);
    DWORD page[1024];
    rtlPageRead(&c->pf, 1, page, RTL_PAGE_BYTES);
    if (page[4] != c->root) {
      page[4] = c->root;
      rtlPageWrite(&c->pf, 1, page, RTL_PAGE_BYTES);
    }
  }
  rtlFlushFile(&f->pf, 0);
  for (int i = 0; i < h->indexCount; i++) forceToDisk(&h->index[i]->pf);
  forceToDisk(&f->pf);
  if (!closing) {
    journalBase(db->journal);
    return;
  }
  RtlCacheEntry* e = rtlPageGet(&f->pf, kHead);
  e->data[4] = 0;
  rtlPageWriteBack(e);
  forceToDisk(&f->pf);
  db->changing = 0;
  journalClose(f, true);
  // The pages after the last one in use belong to no state the file can come back to.
  DataBitmap acc(&f->pf);
  cutAfter(&f->pf, lastUsedPage(acc, kDataBitmap, &f->pf));
  rtlFlushFile(&f->pf, 0);
  for (int i = 0; i < h->indexCount; i++) {
    RtlIndexContext* c = h->index[i];
    IndexBitmap ib(&c->pf);
    cutAfter(&c->pf, lastUsedPage(ib, kIndexBitmap, &c->pf));
  }
  dropWriterLock(f);
}
}  // namespace

void rtlDbCloseFile(RtlFileRecord* f, RtlFileHandle* h) {
  if (f->writer == h) {
    commit(f, h, true);
    for (int i = 0; i < h->indexCount; i++) {
      RtlIndexContext* c = h->index[i];
      CloseHandle(c->pf.handle);
      delete c;
      h->index[i] = nullptr;
    }
    h->indexCount = 0;
    f->writer = nullptr;
  }
  if (--f->openers <= 0) {
    rtlFlushFile(&f->pf, 1);
    CloseHandle(f->pf.handle);
    delete f->db;
    memset(f, 0, sizeof *f);
  }
}

int rtlDbFlush(RtlFileRecord* f) {
  if (f->writer) commit(f, f->writer, false);
  return 1;
}

void rtlDbAbandonIndexes(RtlFileHandle* h) {
  // The journal stays on the disk for the next opening to put the old images back.
  if (h->file && h->file->db && h->file->writer == h) journalClose(h->file, false);
  for (int i = 0; i < h->indexCount; i++) {
    RtlIndexContext* c = h->index[i];
    if (!c) continue;
    if (c->pf.handle && c->pf.handle != INVALID_HANDLE_VALUE) CloseHandle(c->pf.handle);
    delete c;
    h->index[i] = nullptr;
  }
  h->indexCount = 0;
}

void rtlDbFreeState(RtlFileRecord* f) {
  if (f->db) journalClose(f, false);
  delete f->db;
  f->db = nullptr;
}

void rtlJournalSave(RtlPageFile* pf, DWORD page) {
  RtlJournal* j = pf->journal;
  if (!j || page == 0xFFFFFFFFu || pf->journalFile >= j->files.size()) return;
  RtlJournal::File& jf = j->files[pf->journalFile];
  if (page >= jf.basePages || jf.saved.count(page)) return;
  static DWORD rec[4 + RTL_PAGE_BYTES / 4];
  RtlPageFile disk = *pf;  // the page as the disk holds it: unchanged since the last commit
  disk.journal = nullptr;
  rtlPageRead(&disk, page, rec + 4, RTL_PAGE_BYTES);
  rec[0] = kJournalRecordMagic;
  rec[1] = pf->journalFile;
  rec[2] = page;
  rec[3] = recordChecksum(j->generation, rec);
  if (!putAt(j->handle, j->end, rec, kJournalRecordBytes)) rtlRaise(RTL_FILE_ERR_WRITE);
  j->end += kJournalRecordBytes;
  jf.saved.insert(page);
  j->unsynced = true;
}

void rtlJournalBeforeWrite(RtlPageFile* pf, DWORD page) {
  rtlJournalSave(pf, page);
  RtlJournal* j = pf->journal;
  if (j && j->unsynced) {
    if (!FlushFileBuffers(j->handle)) rtlRaise(RTL_FILE_ERR_WRITE);
    j->unsynced = false;
  }
}

// ---- cursor operations -------------------------------------------------------------------------
void rtlDbRewindRecord(RtlFileHandle* h) {
  h->page = headPage(h->file)[1];
  h->word = 0;
  h->pending = 0;
  h->walked = 0;
  dataPage(h->file, h->page);
}

void rtlDbSetCursor(RtlFileHandle* h, DWORD page, DWORD word) {
  DWORD* w = dataPage(h->file, page);
  h->page = page;
  h->word = word < w[2] ? word : w[2];
  h->pending = 0;
  h->walked = 0;
}

void rtlDbEofSetRecord(RtlFileHandle* h) {
  h->page = headPage(h->file)[0];
  h->word = dataPage(h->file, h->page)[2];
  h->pending = 0;
  h->walked = 0;
}

int rtlDbEofRecord(RtlFileHandle* h) {
  if (h->pending) return 0;
  DWORD p = h->page, w = h->word;
  return normalise(h->file, p, w) ? 0 : 1;
}

int rtlDbGetRecord(RtlFileHandle* h, void* out, int move) {
  RtlFileRecord* f = h->file;
  DWORD p = h->page, w = h->word;
  const DWORD* words;
  DWORD passed = 0;
  if (!normalise(f, p, w, &words, &passed)) return 0;
  walkOn(h, passed);
  ChainReader r(f, p, w, words);
  walkFields(f->db->fields, r, nullptr, (BYTE*)out, 0);
  if (move) {
    walkOn(h, r.steps);
    h->page = r.page;
    h->word = r.idx;
    h->pending = 0;
  } else {
    h->page = p;
    h->word = w;
    h->pending = 1;
    h->pendingPage = r.page;
    h->pendingWord = r.idx;
    h->pendingPassed = r.steps;
  }
  return 1;
}

int rtlDbSkipRecords(RtlFileHandle* h, int n) {
  RtlFileRecord* f = h->file;
  if (h->pending) {
    walkOn(h, h->pendingPassed);
    h->page = h->pendingPage;
    h->word = h->pendingWord;
    h->pending = 0;
    n--;
  }
  while (n-- > 0) {
    DWORD p = h->page, w = h->word, passed = 0;
    if (!normalise(f, p, w, nullptr, &passed)) break;
    walkOn(h, passed);
    ChainReader r(f, p, w);
    walkFields(f->db->fields, r, nullptr, nullptr, 0);
    walkOn(h, r.steps);
    h->page = r.page;
    h->word = r.idx;
  }
  return 1;
}

int rtlDbPutRecord(RtlFileHandle* h, const void* record) {
  RtlFileRecord* f = h->file;
  Words enc;
  enc.reserve(64);
  encodeFields(f->db->fields, (const BYTE*)record, enc, 0);
  std::vector<Words> keys;
  keys.reserve((size_t)h->indexCount);
  for (int i = 0; i < h->indexCount; i++) {
    RtlIndexContext* c = h->index[i];
    keys.push_back(keyOf(c, f, enc));
    if (keys.back().size() > RTL_MAX_KEY_WORDS) rtlRaise(RTL_FILE_ERR_KEY_LONG);
  }
  beginChange(h);
  h->pending = 0;
  DWORD C = h->page, k = h->word;
  dataPage(f, C);
  bool split = false;
  DWORD splitPage = 0;
  // 1. Room at the cursor.
  if (k >= kDataUsedMax) {
    C = newPageAfter(f, C);
    k = 0;
  } else if (dataPage(f, C)[2] > k && dataPage(f, C)[2] + enc.size() <= kDataUsedMax) {
    // The record fits the cursor's page: the words behind the cursor move up in place (as a
    // split here and the merge of the split-off page after the record would leave them).
    DWORD used = dataPage(f, C)[2];
    DWORD len = (DWORD)enc.size();
    std::vector<Moved> moved;
    if (h->indexCount) moved = recordsFrom(f, C, k);
    DWORD* w = dataPage(f, C);
    memmove(w + 3 + k + len, w + 3 + k, (used - k) * 4);
    memcpy(w + 3 + k, enc.data(), len * 4);
    w[2] = used + len;
    dirty(f, C);
    for (auto& m : moved) {
      m.newPage = C;
      m.newWord = m.oldWord + len;
    }
    if (!moved.empty()) repoint(h, moved);
    h->page = C;
    h->word = k + len;
    for (int i = 0; i < h->indexCount; i++) indexInsert(h->index[i], keys[(size_t)i], C, k);
    if (!h->indexCount) tidy(h);
    clearPositions(h);
    return 1;
  } else if (dataPage(f, C)[2] > k) {
    DWORD used = dataPage(f, C)[2];
    std::vector<Moved> moved;
    if (h->indexCount) moved = recordsFrom(f, C, k);
    Words tail(dataPage(f, C) + 3 + k, dataPage(f, C) + 3 + used);
    DWORD N = newPageAfter(f, C);
    DWORD* wn = dataPage(f, N);
    memcpy(wn + 3, tail.data(), tail.size() * 4);
    wn[2] = (DWORD)tail.size();
    dirty(f, N);
    dataPage(f, C)[2] = k;
    dirty(f, C);
    for (auto& m : moved) {
      m.newPage = N;
      m.newWord = m.oldWord - k;
    }
    if (!moved.empty()) repoint(h, moved);
    split = true;
    splitPage = N;
  }
  // 2. The record's words, page after page.
  DWORD startPage = C, startWord = k;
  for (size_t done = 0; done < enc.size();) {
    if (k >= kDataUsedMax) {
      C = newPageAfter(f, C);
      k = 0;
    }
    DWORD n = (DWORD)std::min(enc.size() - done, (size_t)(kDataUsedMax - k));
    DWORD* w = dataPage(f, C);
    memcpy(w + 3 + k, enc.data() + done, n * 4);
    k += n;
    done += n;
    w[2] = k;
    dirty(f, C);
  }
  // 3., 4. Cursor behind it; an entry in every index.
  h->page = C;
  h->word = k;
  for (int i = 0; i < h->indexCount; i++) indexInsert(h->index[i], keys[(size_t)i], startPage, startWord);
  // 5. Tidy up.
  if (!h->indexCount) {
    tidy(h);
  } else if (split) {
    DWORD next = dataPage(f, C)[1];
    if (next == splitPage) mergeInto(h, C, next, true);
  }
  clearPositions(h);
  return 1;
}

namespace {
// dbinsert: 1 when the record was written, 0 when an equal one was there.
int insertInOrder(RtlFileHandle* h, const void* record) {
  RtlFileRecord* f = h->file;
  Words enc;
  encodeFields(f->db->fields, (const BYTE*)record, enc, 0);
  rtlDbRewindRecord(h);
  for (;;) {
    DWORD p = h->page, w = h->word, passed = 0;
    if (!normalise(f, p, w, nullptr, &passed)) break;
    walkOn(h, passed);
    DWORD ep, ew;
    Words rec = recordWords(f, p, w, &ep, &ew, &passed);
    walkOn(h, passed);
    VecReader a(enc.data(), enc.size(), RTL_FILE_ERR_INVALID), b(rec.data(), rec.size(), RTL_FILE_ERR_INVALID);
    int c = cmpFields(f->db->fields, a, b);
    if (c == 0) return 0;
    if (c < 0) {
      h->page = p;
      h->word = w;
      break;
    }
    h->page = ep;
    h->word = ew;
  }
  rtlDbPutRecord(h, record);
  return 1;
}
}  // namespace

int rtlDbInsertRecord(RtlFileHandle* h, const void* record) {
  insertInOrder(h, record);
  return 1;
}

int rtlDbCollectRecord(RtlFileHandle* h, const void* record) {
  if (!h->indexCount) return insertInOrder(h, record);
  // Through the first index: among the entries with the record's key, an equal record means
  // the solution is there already.
  RtlFileRecord* f = h->file;
  Words enc;
  encodeFields(f->db->fields, (const BYTE*)record, enc, 0);
  RtlIndexContext* c = h->index[0];
  trimPages(c);
  Words key = keyOf(c, f, enc);
  if (key.size() > RTL_MAX_KEY_WORDS) rtlRaise(RTL_FILE_ERR_KEY_LONG);
  if (indexLowerBound(c, key)) {
    for (;;) {
      EntryRef e = currentEntry(c);
      if (cmpKey(c->key, e, key) != 0) break;
      DWORD ep, ew;
      if (recordWords(f, e.dpage, e.dword, &ep, &ew) == enc) {
        c->positioned = 0;
        return 0;
      }
      if (!indexNext(c)) break;
    }
  }
  rtlDbEofSetRecord(h);
  rtlDbPutRecord(h, record);
  return 1;
}

int rtlDbDeleteRecord(RtlFileHandle* h) {
  RtlFileRecord* f = h->file;
  DWORD C = h->page, k = h->word;
  if (!normalise(f, C, k)) return 0;
  beginChange(h);
  h->pending = 0;
  DWORD E, e;
  Words rec = recordWords(f, C, k, &E, &e);
  for (int i = 0; i < h->indexCount; i++) {
    RtlIndexContext* c = h->index[i];
    indexDelete(c, keyOf(c, f, rec), C, k);
  }
  std::vector<Moved> moved;
  if (h->indexCount) moved = recordsFrom(f, E, e);
  if (E == C) {
    DWORD* w = dataPage(f, C);
    DWORD used = w[2];
    memmove(w + 3 + k, w + 3 + e, (used - e) * 4);
    w[2] = used - (e - k);
    dirty(f, C);
    for (auto& m : moved) {
      m.newPage = C;
      m.newWord = m.oldWord - (e - k);
    }
  } else {
    dataPage(f, C)[2] = k;
    dirty(f, C);
    for (DWORD guard = 0;; guard++) {
      if (guard > f->pf.pages) rtlRaise(RTL_FILE_ERR_INVALID);
      DWORD next = dataPage(f, C)[1];
      if (next == E || next == kHead) break;
      unlinkPage(f, next);
    }
    DWORD* w = dataPage(f, E);
    DWORD used = w[2];
    memmove(w + 3, w + 3 + e, (used - e) * 4);
    w[2] = used - e;
    dirty(f, E);
    for (auto& m : moved) {
      m.newPage = E;
      m.newWord = m.oldWord - e;
    }
  }
  if (!moved.empty()) repoint(h, moved);
  h->page = C;
  h->word = k;
  if (h->indexCount) {
    DWORD next = dataPage(f, C)[1];
    if (next != kHead && dataPage(f, next)[2] == 0) unlinkPage(f, next);
    DWORD prev = dataPage(f, C)[0];
    if (dataPage(f, C)[2] == 0 && prev != kHead) {
      DWORD up = dataPage(f, prev)[2];
      unlinkPage(f, C);
      h->page = prev;
      h->word = up;
    }
  } else {
    tidy(h);
  }
  clearPositions(h);
  return 1;
}

int rtlDbTruncate(RtlFileHandle* h) {
  RtlFileRecord* f = h->file;
  if (h->indexCount) {
    DWORD first = headPage(f)[1];
    if (h->page != first || h->word != 0) return 0;
  }
  beginChange(h);
  for (int i = 0; i < h->indexCount; i++) emptyIndex(h->index[i]);
  DWORD C = h->page;
  DWORD* w = dataPage(f, C);
  if (w[2] > h->word) {
    w[2] = h->word;
    dirty(f, C);
  }
  for (DWORD guard = 0;; guard++) {
    if (guard > f->pf.pages) rtlRaise(RTL_FILE_ERR_INVALID);
    DWORD next = dataPage(f, C)[1];
    if (next == kHead) break;
    unlinkPage(f, next);
  }
  clearPositions(h);
  return 1;
}

// ---- seeks -------------------------------------------------------------------------------------
int rtlDbIndexOp(RtlFileHandle* h, int index, int op, const void* key) {
  if (op < 120 || op > 128) rtlRaise(RTL_FILE_ERR_UNSUPPORTED);
  RtlIndexContext* c = nullptr;
  for (int i = 0; i < h->indexCount; i++)
    if (h->keys[i] == index) c = h->index[i];
  if (!c) rtlRaise(RTL_FILE_ERR_UNSUPPORTED);
  trimPages(c);
  RtlFileRecord* f = h->file;
  auto toRecord = [&]() {
    EntryRef e = currentEntry(c);
    h->page = e.dpage;
    h->word = e.dword;
    h->pending = 0;
    h->walked = 0;
    return 1;
  };
  auto toEnd = [&]() {
    rtlDbEofSetRecord(h);
    return 1;
  };
  switch (op) {
    case 120: {
      Words k;
      if (c->key.fields) encodeFields(c->key.fields, (const BYTE*)key, k, 0);
      else encodeType(c->key.type, (const BYTE*)key, k, 0);
      if (k.size() > RTL_MAX_KEY_WORDS) rtlRaise(RTL_FILE_ERR_KEY_LONG);
      if (!indexLowerBound(c, k) || cmpKey(c->key, currentEntry(c), k) != 0) {
        c->positioned = 0;
        return toEnd();
      }
      c->positioned = 1;
      return toRecord();
    }
    case 123:
    case 124: return indexFirst(c, op == 123) ? toRecord() : toEnd();
    case 125:
    case 126: {
      if (!c->positioned) return indexFirst(c, op == 125) ? toRecord() : toEnd();
      int moved = op == 125 ? indexNext(c) : indexPrev(c);
      return moved ? toRecord() : toEnd();
    }
    default: {
      if (!c->positioned) return toEnd();
      Words cur = currentEntry(c).words();
      bool forward = op == 121 || op == 127;
      bool wantEqual = op == 127 || op == 128;
      for (;;) {
        int moved = forward ? indexNext(c) : indexPrev(c);
        if (!moved) return toEnd();
        int same = cmpKey(c->key, currentEntry(c), cur) == 0;
        if (wantEqual) return same ? toRecord() : toEnd();
        if (!same) return toRecord();
      }
    }
  }
  (void)f;
}
