// Declarations of compiled symbols as source-like text: the bounded text buffer, types, constant
// values, declarations and routine heads, and the fixed signatures of the run-time library's
// polymorphic routines.
//
// Symbol nodes, descriptors, field lists, names and values all live in mapped module images and
// symbol blocks that a damaged or stale module may leave pointing anywhere.  Every read goes
// through a Reader that checks the bytes first (an IdeMemCache, whose regions are remembered
// for the one printing); a read that fails marks the printing damaged, the printers unwind, and
// the text is emptied.
#include "ide.h"

#include <rtl_types.h>
#include <rtl_values.h>

#include "modtable.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Zeroing the record leaves symbol null and overflow clear, so the first printing looks the symbol
// up by name. The scope, name and text pointers are stored as given, so they must outlive the
// buffer's use. A null text or a zero capacity is allowed: symPrintf then drops what it is given,
// which suits callers that want just a lookup.
void symInitBuffer(SymTextBuf* b, ModuleTableEntry* scope, const char* name, char* text, int capacity, int argBase) {
  std::memset(b, 0, sizeof *b);
  b->scope = scope;
  b->name = name;
  b->argBase = argBase;
  b->lastDisp = -1;
  b->text = text;
  b->capacity = capacity;
  if (text && capacity > 0) text[0] = 0;
}

// Appends one formatted piece at the terminating NUL of the text, so the text must be terminated
// on entry. A single piece is cut to 2048 characters, while a piece that does not fit the buffer
// is dropped whole and closes the buffer to further output.
void symPrintf(SymTextBuf* b, const char* format, ...) {
  if (!b || b->overflow || !b->text || b->capacity <= 0) return;
  char piece[2049];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(piece, sizeof piece, format, args);
  va_end(args);
  if (n < 0) return;
  if (n > 2048) n = 2048;
  size_t len = std::strlen(b->text);
  // Ten bytes are held back for the cut mark. With a capacity of 100 and 80 characters present, a
  // piece of 9 gives 89 and is appended; a piece of 10 gives 90, is dropped, and the mark goes in
  // its place.
  if ((LONG)(len + n) < b->capacity - 10) {
    std::memcpy(b->text + len, piece, (size_t)n);
    b->text[len + n] = 0;
  } else {
    // The five bytes are the newline, three dots and the NUL. A buffer too small to hold them
    // keeps its text unmarked, but overflow is set all the same.
    if ((LONG)len + 5 <= b->capacity) std::memcpy(b->text + len, "\n...", 5);
    b->overflow = 1;
  }
}

namespace {

const int kMaxName = 4096;          // longest name or string constant read
const int kMaxFields = 4096;        // more fields, alternatives or arguments: a damaged record
const int kMaxDepth = 48;           // types nested deeper: a damaged (cyclic) descriptor
const int kMaxListNodes = 1 << 20;  // symbols of one module, cells of one list value

// Checked reads for one printing.
class Reader {
 public:
  // Sticky: once set, ok and str refuse further reads for this printing. Callers can therefore
  // chain several reads and test the flag once at the end.
  bool bad = false;

  // 1 when [p, p + n) is readable; a failure marks the printing damaged.
  bool ok(const void* p, DWORD n) {
    if (bad) return false;
    return cache_.readable(p, n) || fail();
  }
  // Copies the bytes out instead of dereferencing, because a symbol's payload starts at offset 30
  // and its words are not aligned. On failure out keeps the value it had, so callers initialise it
  // first.
  template <class T>
  bool get(const void* p, T& out) {
    if (!ok(p, sizeof(T))) return false;
    std::memcpy(&out, p, sizeof(T));
    return true;
  }
  // Yields zero or null on failure, the same as a stored zero. Where the difference matters, the
  // caller has to look at bad as well.
  template <class T>
  T word(const void* p) {
    T out{};
    get(p, out);
    return out;
  }
  // A readable NUL-terminated text, else NULL (and damaged).
  const char* str(const char* s) {
    // On success the text is returned in place, not copied, so the pointer is good for as long as
    // the module image or symbol block stays mapped.
    if (bad || cache_.strLen(s, kMaxName) < 0) {
      fail();
      return nullptr;
    }
    return s;
  }
  bool fail() {
    bad = true;
    return false;
  }

 private:
  IdeMemCache cache_;
};

// The field list of a list, tuple, relation or file descriptor, read and checked.
struct Fields {
  // The head carries the field count at offset 4 and 12-byte entries from offset 8: name, type
  // reference, and a word telling whether the reference is indirect. Entry 2 thus starts at 8 + 24
  // = 32.
  const BYTE* at = nullptr;  // the head
  int count = 0;
};

// One printing: the buffer and the reads made for it.
struct Printer {
  SymTextBuf* b;
  Reader r;
  // Nesting level shared by keyPath, type and value. The exits taken at the limit do not lower it
  // again, which does no harm because they also mark the printing damaged and so end it.
  int depth = 0;

  explicit Printer(SymTextBuf* buffer) : b(buffer) {}

  // Damage and a full buffer are treated alike: the loops test this so that a long list or a wide
  // type is abandoned as soon as no more text can be kept.
  bool stop() const { return r.bad || b->overflow; }
  void text(const char* s) {
    if (!stop()) symPrintf(b, "%s", s);
  }

  // ---- descriptors --------------------------------------------------------------------------
  int kindOf(const void* t) {
    BYTE k = 0;
    if (!r.get(t, k)) return -1;
    if (k > RtlKindLast) {
      r.fail();
      return -1;
    }
    return k;
  }
  BYTE flagsOf(const void* t) { return r.word<BYTE>((const BYTE*)t + 1); }
  // A type reference: the descriptor's address, or the word it points to when indirect.
  const void* deref(const void* ref, bool indirect) {
    if (!indirect) return ref;
    return r.word<const void*>(ref);
  }
  // The count is bounded before the size is computed from it, so 8 + 12 * count stays at or below
  // 49160 and cannot wrap. The output is filled in on success alone, and the whole entry table has
  // then been checked.
  bool fieldList(const void* head, Fields& f) {
    int count = 0;
    if (!r.get((const BYTE*)head + 4, count)) return false;
    if (count < 0 || count > kMaxFields || !r.ok(head, 8 + 12 * (DWORD)count)) return r.fail();
    f.at = (const BYTE*)head;
    f.count = count;
    return true;
  }
  bool typeFields(const void* t, Fields& f) {
    int k = kindOf(t);
    if (k < 0) return false;
    // A file descriptor keeps its key count at offset 4, which pushes its field list to offset 8;
    // the other kinds with fields have the list at 4.
    return fieldList((const BYTE*)t + (k == RtlKindFile ? 8 : 4), f);
  }
  // Null means either an unnamed field or a damaged read; r.bad tells them apart.
  const char* fieldName(const Fields& f, int i) {
    const char* name = r.word<const char*>(f.at + 8 + 12 * i);
    return name ? r.str(name) : nullptr;
  }
  const void* fieldType(const Fields& f, int i) {
    const BYTE* e = f.at + 8 + 12 * i;
    const void* ref = r.word<const void*>(e + 4);
    DWORD indirect = r.word<DWORD>(e + 8);
    const void* t = deref(ref, indirect != 0);
    // A field without a type counts as damage, so callers that test stop() or r.bad afterwards can
    // use the result without a null check of their own.
    if (!t) r.fail();
    return t;
  }
  const void* arrayIndex(const void* t) {
    const void* ref = r.word<const void*>((const BYTE*)t + 8);
    return deref(ref, (flagsOf(t) & RtlTypeIndirectIndex) != 0);
  }
  const void* arrayElem(const void* t) {
    const void* ref = r.word<const void*>((const BYTE*)t + 12);
    return deref(ref, (flagsOf(t) & RtlTypeIndirectElem) != 0);
  }
  // Bytes a value takes in a record or array: 8 for the two wide kinds, 4 for the rest, where the
  // slot holds a small number or a pointer to the data. This must agree with how value reads a
  // slot.
  unsigned widthOf(const void* t) {
    int k = kindOf(t);
    return (k == RtlKindWide || k == RtlKindR) ? 8u : 4u;
  }

  // ---- symbols --------------------------------------------------------------------------------
  BYTE kindOfSymbol(const VeskSymbNode* s) { return r.word<BYTE>((const BYTE*)s + 29); }
  BYTE flagsOfSymbol(const VeskSymbNode* s) { return r.word<BYTE>((const BYTE*)s + 28); }
  const BYTE* payload(const VeskSymbNode* s) { return (const BYTE*)s + 30; }
  const char* symbolName(const VeskSymbNode* s) { return r.str(r.word<const char*>((const BYTE*)s + 4)); }

  // The modules of a scope, from the module itself (last) to the run-time library (first).
  bool scopeModules(ModuleTableEntry* scope, std::vector<ModuleTableEntry*>& out) {
    if (!scope) return false;
    LONG count = 0;
    ModuleTableEntry** modules = nullptr;
    if (!r.get(&scope->moduleCount, count) || !r.get(&scope->modules, modules)) return false;
    if (count < 0 || count > MODULE_TABLE_SIZE + 1 || !modules) return r.fail();
    // The table holds count + 1 entries, with the module itself at index count. For a count of 2,
    // entries 2, 1 and 0 are pushed in that order, so a search meets the module's own symbols
    // before those of the library.
    if (!r.ok(modules, sizeof(ModuleTableEntry*) * (DWORD)(count + 1))) return false;
    for (LONG k = count; k >= 0; k--) out.push_back(modules[k]);
    return true;
  }
  VeskSymbNode* symbolsOf(ModuleTableEntry* m) {
    VeskSymbNode* first = nullptr;
    if (m) r.get(&m->symbols, first);
    return first;
  }

  // Calls visit for each symbol of the list in order until it returns true; false at the end or
  // on damage.
  template <class Visit>
  bool eachSymbol(VeskSymbNode* s, Visit visit) {
    for (int n = 0; s && !r.bad; n++) {
      // The node limit ends a walk over a list that loops back on itself. The 34 bytes cover the
      // header and the first payload word; a visitor that needs more of the payload must check it
      // separately.
      if (n >= kMaxListNodes || !r.ok(s, 34)) return r.fail();
      if (visit(s)) return true;
      s = r.word<VeskSymbNode*>(s);
    }
    return false;
  }

  // Finds a type symbol whose payload is this very descriptor address; an equal but separate
  // descriptor does not match. The nearest module wins. Null means no scope, no name or damage, so
  // callers test r.bad before falling back to the type's structure.
  const char* typeName(ModuleTableEntry* scope, const void* type) {
    if (!type) return nullptr;
    if (type == &T_FILEASCII) return "Ascii";
    if (type == &T_FILEBIN) return "Bin";
    std::vector<ModuleTableEntry*> modules;
    if (!scopeModules(scope, modules)) return nullptr;
    for (ModuleTableEntry* m : modules) {
      const char* found = nullptr;
      eachSymbol(symbolsOf(m), [&](VeskSymbNode* s) {
        if (kindOfSymbol(s) != VeskSymbType || r.word<const void*>(payload(s)) != type) return false;
        found = symbolName(s);
        return true;
      });
      if (found || r.bad) return found;
    }
    return nullptr;
  }
  const char* nameOf(const void* type) { return typeName(b->scope, type); }

  // The own type symbol that names an element or record: its descriptor is the single field's
  // type, or a tuple with the same field types and names in the same order.  Never in a query.
  const char* ownName(const Fields& f) {
    ModuleTableEntry* scope = b->scope;
    DWORD flags = 0;
    if (!scope || scope == &moduleQuerySlot || !r.get(&scope->flags, flags) || (flags & ModuleQuerySlot)) return nullptr;
    const void* single = f.count == 1 ? fieldType(f, 0) : nullptr;
    const char* found = nullptr;
    eachSymbol(symbolsOf(scope), [&](VeskSymbNode* s) {
      if (kindOfSymbol(s) != VeskSymbType) return false;
      const void* t = r.word<const void*>(payload(s));
      if (!t) return false;
      if (single && t == single) {
        found = symbolName(s);
        return true;
      }
      Fields g;
      if (kindOf(t) != RtlKindTuple || !typeFields(t, g) || g.count != f.count) return false;
      for (int i = 0; i < f.count && !r.bad; i++) {
        // Field types are compared by descriptor address, so two fields with separately built but
        // identical types are taken as different.
        if (fieldType(f, i) != fieldType(g, i)) return false;
        const char *x = fieldName(f, i), *y = fieldName(g, i);
        if ((x == nullptr) != (y == nullptr) || (x && std::strcmp(x, y) != 0)) return false;
      }
      // The loop above also ends when a read fails, and without this test a half-compared tuple
      // would pass as a match.
      if (r.bad) return false;
      found = symbolName(s);
      return true;
    });
    return r.bad ? nullptr : found;
  }

  // ---- types ----------------------------------------------------------------------------------
  void bounds(const char* prefix, LONG low, LONG high) {
    symPrintf(b, "%s[", prefix);
    if (low != (LONG)0x80000000) symPrintf(b, "%ld", (long)low);
    text("..");
    if (high != 0x7FFFFFFF) symPrintf(b, "%ld", (long)high);
    text("]");
  }
  // A name of the type, else its text.
  void nameOrType(const void* t, int nested) {
    if (stop()) return;
    // A null name may come from a failed read, hence the test for damage before the structure is
    // printed instead.
    if (const char* name = nameOf(t)) text(name);
    else if (!r.bad) type(t, nested);
  }
  static bool compound(int kind) { return kind == RtlKindTuple || kind == RtlKindList; }
  void fields(const Fields& f, int nested) {
    bool paren = nested && f.count > 1;
    if (paren) text("(");
    for (int i = 0; i < f.count && !stop(); i++) {
      if (i) text(",");
      if (const char* name = fieldName(f, i)) symPrintf(b, "%s:", name);
      const void* t = fieldType(f, i);
      if (stop()) return;
      if (const char* name = nameOf(t)) text(name);
      else if (!r.bad) type(t, compound(kindOf(t)) ? 1 : 0);
    }
    if (paren) text(")");
  }
  // The dotted path of the field at a key position: positions count the fields depth first, a
  // field and then the fields of a tuple inside it (a recursive tuple is not entered).
  bool keyPath(const Fields& f, int want, int& position, std::string& path) {
    if (++depth > kMaxDepth) return r.fail();
    bool found = false;
    for (int i = 0; i < f.count && !found && !r.bad; i++) {
      const char* name = fieldName(f, i);
      std::string here = path.empty() ? std::string(name ? name : "_") : path + "." + (name ? name : "_");
      const void* t = fieldType(f, i);
      if (position++ == want) {
        path = here;
        found = true;
        break;
      }
      Fields inner;
      if (t && kindOf(t) == RtlKindTuple && !(flagsOf(t) & RtlTypeRecursive) && typeFields(t, inner)) {
        // The inner call gets its own copy of the path, so a tuple searched in vain leaves the
        // caller's path untouched for the next field.
        std::string sub = here;
        if (keyPath(inner, want, position, sub)) {
          path = sub;
          found = true;
        }
      }
    }
    depth--;
    return found;
  }
  // A list element or file record: an own type's name, else the fields.
  void element(const Fields& f) {
    if (const char* name = ownName(f)) text(name);
    else if (!r.bad) fields(f, 1);
  }
  // Prints the structure of t without looking up a name for t itself, so that a declaration does
  // not come out as a name equal to itself. Fields do go through nameOf first, which lets a
  // recursive type end at its own name; recursion through unnamed types is stopped by the depth
  // limit.
  void type(const void* t, int nested) {
    if (stop()) return;
    if (++depth > kMaxDepth) {
      r.fail();
      return;
    }
    int k = kindOf(t);
    switch (k) {
      case RtlKindI: {
        RtlTypeDescI d;
        if (!r.get(t, d)) break;
        // An enumeration: names holds one string for each value from 0 to high, printed as "a | b
        // | c" for a high of 2. The range of high is tested first so that the size of the table
        // cannot overflow.
        if (d.names) {
          if (d.high < 0 || d.high >= 1 << 20 || !r.ok(d.names, 4 * ((DWORD)d.high + 1))) {
            r.fail();
            break;
          }
          for (LONG v = 0; v <= d.high && !stop(); v++) {
            const char* name = r.str(d.names[v]);
            if (!name) break;
            symPrintf(b, v ? " | %s" : "%s", name);
          }
        } else if (d.low == (LONG)0x80000000 && d.high == 0x7FFFFFFF) {
          text("I");
        } else {
          bounds("", d.low, d.high);
        }
        break;
      }
      case RtlKindL32: {
        RtlTypeDescL32 d;
        if (!r.get(t, d)) break;
        if (d.low == (LONG)0x80000000 && d.high == 0x7FFFFFFF) text("L32");
        else bounds("L32", d.low, d.high);
        break;
      }
      case RtlKindL: {
        RtlTypeDescL d;
        if (!r.get(t, d)) break;
        // The bounds are pointers to big integers here, and a null pointer stands for an open end.
        // With both null the brackets are left out as well.
        if (!d.low && !d.high) {
          text("L");
          break;
        }
        text("L[");
        if (d.low) big(d.low);
        text("..");
        if (d.high) big(d.high);
        text("]");
        break;
      }
      case RtlKindR: text("R"); break;
      case RtlKindS: text("S"); break;
      case RtlKindUnion: {
        if (flagsOf(t) & RtlTypeUniversal) {
          text("U");
          break;
        }
        int count = r.word<int>((const BYTE*)t + 4);
        if (count < 0 || count > kMaxFields || !r.ok(t, 8 + 8 * (DWORD)count)) {
          r.fail();
          break;
        }
        // Alternatives are 8-byte pairs of a name and a payload field list. A null payload prints
        // the bare name. The parentheses are written here, so fields is called as not nested to
        // avoid doubling them.
        const RtlUnionAlternative* alt = (const RtlUnionAlternative*)((const BYTE*)t + 8);
        for (int a = 0; a < count && !stop(); a++) {
          if (a) text(" | ");
          const char* name = r.str(alt[a].name);
          if (!name) break;
          text(name);
          Fields f;
          if (alt[a].payload && fieldList(alt[a].payload, f)) {
            text("(");
            fields(f, 0);
            text(")");
          }
        }
        break;
      }
      case RtlKindList:
      case RtlKindRelation: {
        Fields f;
        if (!typeFields(t, f)) break;
        text(k == RtlKindList ? "list " : "rel ");
        element(f);
        break;
      }
      case RtlKindTuple: {
        Fields f;
        if (typeFields(t, f)) fields(f, nested);
        break;
      }
      case RtlKindArray:
      case RtlKindInjArray: {
        if (!r.ok(t, 16)) break;
        const void* index = arrayIndex(t);
        const void* elem = arrayElem(t);
        if (!index || !elem) {
          r.fail();
          break;
        }
        // The element is printed as nested and the index is not, so an unnamed tuple with several
        // fields is parenthesised to the right of the arrow.
        nameOrType(index, 0);
        text(k == RtlKindArray ? "->" : "->>");
        nameOrType(elem, 1);
        break;
      }
      case RtlKindFile: {
        Fields f;
        int keys = r.word<int>((const BYTE*)t + 4);
        if (!typeFields(t, f)) break;
        text("file ");
        element(f);
        if (keys <= 0 || stop()) break;
        // The key positions follow directly after the last field entry. They are the depth-first
        // numbers that keyPath counts, so the search restarts from position 0 for each key; a
        // negative or unknown position prints as "_".
        const int* key = (const int*)(f.at + 8 + 12 * f.count);
        if (keys > kMaxFields || !r.ok(key, 4 * (DWORD)keys)) {
          r.fail();
          break;
        }
        text("[");
        for (int i = 0; i < keys && !stop(); i++) {
          if (i) text(", ");
          std::string path;
          int position = 0;
          text(key[i] >= 0 && keyPath(f, key[i], position, path) ? path.c_str() : "_");
        }
        text("]");
        break;
      }
      default: break;  // the reserved kinds print nothing
    }
    depth--;
  }

  // ---- values ---------------------------------------------------------------------------------
  // The decimal text of a big integer (its limbs read through the checks).
  void big(const void* p) {
    RtlBig v;
    if (!r.get(p, v)) return;
    int limbs = v.size < 0 ? -v.size : v.size;
    if (limbs > 1 << 16 || (limbs && !r.ok(v.limbs, 4 * (DWORD)limbs))) {
      r.fail();
      return;
    }
    std::string hex = v.size < 0 ? "-" : "";
    if (!limbs) hex += "0";
    for (int i = limbs - 1; i >= 0; i--) {
      char piece[9];
      // Lower limbs must keep their leading zeros. Limbs 1 and 2 (low, high) give "2" and then
      // "00000001", that is hex 200000001 or 8589934593; without the padding it would read as hex
      // 21.
      std::snprintf(piece, sizeof piece, i == limbs - 1 ? "%x" : "%08x", v.limbs[i]);
      hex += piece;
    }
    BasBignum n = nullptr;
    LPSTR decimal = BasAsciiStringToBignum(hex.c_str(), 16, &n) ? BasBignumToAsciiString(n) : nullptr;
    if (decimal) text(decimal);
    BasFree(decimal);
    BasBignumFree(n);
  }
  void real(double d) {
    LPSTR s = BasDoubleToAsciiString(d);
    if (s) text(s);
    BasFree(s);
  }
  // The value in the slot at p (a field, element or constant's slot); inner: a field or
  // element, where the numbers of kinds 1 and 4 print too.
  void value(const void* t, const void* slot, int nested, bool inner) {
    if (stop()) return;
    if (++depth > kMaxDepth) {
      r.fail();
      return;
    }
    int k = kindOf(t);
    switch (k) {
      case RtlKindI: {
        LONG v = 0;
        const char* const* names = r.word<const char* const*>((const BYTE*)t + 12);
        LONG high = r.word<LONG>((const BYTE*)t + 8);
        if (!r.get(slot, v)) break;
        // A value within the enumeration prints as its name; one outside 0 to high prints as a
        // plain number and is not taken as damage.
        if (names && v >= 0 && v <= high) {
          if (const char* name = r.str(r.word<const char*>(names + v))) text(name);
        } else {
          symPrintf(b, "%ld", (long)v);
        }
        break;
      }
      case RtlKindL32:
        if (inner) symPrintf(b, "%ld", (long)r.word<LONG>(slot));
        break;
      case RtlKindR: {
        double d = 0;
        if (inner && r.get(slot, d)) real(d);
        break;
      }
      case RtlKindL: {
        const void* p = r.word<const void*>(slot);
        // A null pointer is no valid big integer, unlike a null list, which means empty; it marks
        // the printing damaged.
        if (p) big(p);
        else if (!r.bad) r.fail();
        break;
      }
      case RtlKindS: {
        const char* s = r.str(r.word<const char*>(slot));
        if (s) symPrintf(b, "'%s'", s);
        break;
      }
      case RtlKindUnion: {
        const BYTE* rec = r.word<const BYTE*>(slot);
        int count = r.word<int>((const BYTE*)t + 4);
        // The slot points to a record with the alternative's number at 0 and its fields from
        // offset 4. A null record becomes -1 here, so the range test below rejects it together
        // with bad numbers.
        int a = rec ? r.word<int>(rec) : -1;
        if (r.bad || a < 0 || a >= count || count > kMaxFields || !r.ok(t, 8 + 8 * (DWORD)count)) {
          r.fail();
          break;
        }
        const RtlUnionAlternative* alt = (const RtlUnionAlternative*)((const BYTE*)t + 8) + a;
        const char* name = r.str(alt->name);
        if (!name) break;
        text(name);
        Fields f;
        if (alt->payload && fieldList(alt->payload, f)) {
          text("(");
          fieldValues(f, rec + 4, 0);
          text(")");
        }
        break;
      }
      case RtlKindList:
      case RtlKindRelation: {
        Fields f;
        if (!typeFields(t, f)) break;
        // A list is a chain of cells, each with its link at 0 and its fields from offset 4; a null
        // slot is the empty list. The numbers 1 and 2 print as "1, 2, Nil", and as "(1, 2, Nil)"
        // when nested.
        const BYTE* cell = r.word<const BYTE*>(slot);
        if (r.bad) break;
        if (!cell) {
          text("Nil");
          break;
        }
        if (nested) text("(");
        for (int n = 0; cell && !stop(); n++) {
          // Bounds the walk when a damaged chain of cells loops, in case the buffer has not filled
          // first.
          if (n >= kMaxListNodes) {
            r.fail();
            break;
          }
          fieldValues(f, cell + 4, 1);
          text(", ");
          cell = r.word<const BYTE*>(cell);
        }
        text("Nil");
        if (nested) text(")");
        break;
      }
      case RtlKindTuple: {
        Fields f;
        const BYTE* storage = r.word<const BYTE*>(slot);
        if (!r.bad && typeFields(t, f)) fieldValues(f, storage, nested);
        break;
      }
      case RtlKindArray:
      case RtlKindInjArray: {
        if (!r.ok(t, 16)) break;
        const void* index = arrayIndex(t);
        const void* elem = arrayElem(t);
        const BYTE* arr = r.word<const BYTE*>(slot);
        // An array value starts with its element count, followed from offset 4 by the elements
        // packed at the width of their type.
        int count = arr ? r.word<int>(arr) : -1;
        if (r.bad || !index || !elem || count < 0) {
          r.fail();
          break;
        }
        const char* const* names = nullptr;
        LONG high = -1;
        // When the index type is an enumeration its names label the elements: values 5 and 7
        // indexed by red and green print as "[ {red}5,  {green}7]". Elements past the last name go
        // unlabelled.
        if (kindOf(index) == RtlKindI) {
          names = r.word<const char* const*>((const BYTE*)index + 12);
          high = r.word<LONG>((const BYTE*)index + 8);
        }
        unsigned w = widthOf(elem);
        int nest = compound(kindOf(elem)) ? 1 : 0;
        text("[");
        for (int i = 0; i < count && !stop(); i++) {
          if (i) text(", ");
          if (names && i <= high)
            if (const char* name = r.str(r.word<const char*>(names + i))) symPrintf(b, " {%s}", name);
          value(elem, arr + 4 + (size_t)w * i, nest, true);
        }
        text("]");
        break;
      }
      default: break;
    }
    depth--;
  }
  // The values of fields laid out from at; enclosed when nested and more than one field.
  void fieldValues(const Fields& f, const BYTE* at, int nested) {
    bool paren = nested && f.count > 1;
    if (paren) text("(");
    for (int i = 0; i < f.count && !stop(); i++) {
      if (i) text(", ");
      const void* t = fieldType(f, i);
      if (stop()) return;
      value(t, at, compound(kindOf(t)) ? 1 : 0, true);
      at += widthOf(t);
    }
    if (paren) text(")");
  }

  // ---- declarations and routine heads -------------------------------------------------------
  void declaration(VeskSymbNode* s) {
    BYTE kind = kindOfSymbol(s), flags = flagsOfSymbol(s);
    const char* name = symbolName(s);
    if (!name) return;
    if (!(flags & VeskSymbPublic)) text("local ");
    const BYTE* p = payload(s);
    switch (kind) {
      case VeskSymbIntConst: symPrintf(b, "%s :< I = %ld", name, (long)r.word<LONG>(&s->value)); break;
      case VeskSymbRealConst: {
        double d = 0;
        if (!r.get(p, d)) break;
        symPrintf(b, "%s :< R = ", name);
        real(d);
        break;
      }
      case VeskSymbL32Const: {
        LONG v = 0;
        if (r.get(p, v)) symPrintf(b, "%s :< L32 = %ld", name, (long)v);
        break;
      }
      case VeskSymbType: {
        const void* t = r.word<const void*>(p);
        if (!t) {
          r.fail();
          break;
        }
        symPrintf(b, "%s = ", name);
        type(t, 0);
        break;
      }
      case VeskSymbTypedConst: {
        const void* t = r.word<const void*>(p);
        // The payload holds the type pointer and, at offset 4, the value's slot; both words must
        // be readable before value is handed the address of the second.
        if (!t || !r.ok(p, 8)) {
          r.fail();
          break;
        }
        if (const char* tn = nameOf(t)) {
          symPrintf(b, "%s :< %s = ", name, tn);
        } else {
          // Without this test a failed name lookup would be taken for an unnamed type and printing
          // would carry on over damaged records.
          if (r.bad) break;
          symPrintf(b, "%s :< ", name);
          type(t, 0);
          text(" = ");
        }
        value(t, p + 4, 0, false);
        break;
      }
      case VeskSymbNamedConst: {
        const void* t = r.word<const void*>(p);
        const char* str = r.str(r.word<const char*>(p + 4));
        if (!t || !str) {
          r.fail();
          break;
        }
        const char* tn = nameOf(t);
        // A constant whose type has no name in scope still prints, with both places for the type
        // name left empty.
        if (!tn) tn = "";
        symPrintf(b, "%s :< %s = '%s':%s", name, tn, str, tn);
        break;
      }
      default:
        symPrintf(b, "%s :< ", name);
        symPrintf(b, " = %d", (int)kind);
        break;
    }
  }
  // The routine's arguments: (mode, type) pairs behind the convention and the count.
  const VeskSymbParam* arguments(VeskSymbNode* s, int& count) {
    count = r.word<int>(payload(s) + 4);
    if (r.bad || count < 0 || count > kMaxFields || !r.ok(payload(s) + 8, 8 * (DWORD)count)) {
      r.fail();
      // The zero count keeps the callers' loops from touching the null pointer returned with it.
      count = 0;
      return nullptr;
    }
    return (const VeskSymbParam*)(payload(s) + 8);
  }
  void head(VeskSymbNode* s) {
    BYTE kind = kindOfSymbol(s), flags = flagsOfSymbol(s);
    const char* name = symbolName(s);
    if (!name) return;
    if (!(flags & VeskSymbPublic)) text("local ");
    switch (kind & 0x3F) {
      case VeskSymbPred: text("pred "); break;
      case VeskSymbProc: text("proc "); break;
      case VeskSymbSubr: text("subr "); break;
      default: return;
    }
    symPrintf(b, "%s (", name);
    int count = 0;
    const VeskSymbParam* args = arguments(s, count);
    for (int i = 0; i < count && !stop(); i++) {
      if (i) text(", ");
      const char* mode;
      switch (args[i].mode) {
        case VeskModeLogical: mode = ":"; break;
        case VeskModeIn: mode = "<"; break;
        case VeskModeOut: mode = ">"; break;
        case VeskModeFile: mode = "."; break;
        default: mode = "?"; break;
      }
      symPrintf(b, "arg%d:%s", i + 1, mode);
      if (!args[i].type) {
        r.fail();
        break;
      }
      nameOrType(args[i].type, 1);
    }
    text(")");
  }
  // Prints the definitions of the named types used by the arguments, then the head. In a listing
  // the margin makes each such line an assembler-style comment. A symbol that is not a routine has
  // no arguments here and goes straight to head.
  void routine(VeskSymbNode* s, int listing) {
    const char* margin = "           ;";
    if (listing) symPrintf(b, "%s\n", margin);
    int count = 0;
    const VeskSymbParam* args = VESK_SYMB_IS_ROUTINE(kindOfSymbol(s)) ? arguments(s, count) : nullptr;
    int lines = 0;
    for (int i = 0; i < count && !stop(); i++) {
      const void* t = args[i].type;
      // These basic descriptors are recognised by address and need no definition line.
      if (t == &T_H || t == &T_L || t == &T_S || t == &T_R || t == &T_U) continue;
      bool seen = false;
      // Several arguments may share a type; looking back over the earlier ones gives it a single
      // definition line.
      for (int k = 0; k < i && !seen; k++) seen = args[k].type == t;
      if (seen) continue;
      const char* name = t ? nameOf(t) : nullptr;
      // An unnamed type has nothing to define, since head writes its structure in place.
      if (!name) continue;
      if (listing) text(margin);
      symPrintf(b, "%s = ", name);
      type(t, 0);
      text("\n");
      lines++;
    }
    if (listing) text(margin);
    else if (lines > 1) text("\n");
    head(s);
    if (listing) symPrintf(b, "\n%s\n", margin);
  }
};

// Starts a printing that replaces the text.
void clearText(SymTextBuf* b) {
  if (b->text && b->capacity > 0) b->text[0] = 0;
  b->overflow = 0;
}

// The end of a printing: a damaged record empties the text.
void finish(Printer& p) {
  // The text is emptied from its start, so anything the buffer held before symPrintType or
  // symPrintValue appended to it is lost too when a record proves damaged.
  if (p.r.bad && p.b->text && p.b->capacity > 0) p.b->text[0] = 0;
}

// The buffer's symbol, looked up when not yet set.
VeskSymbNode* symbolOf(SymTextBuf* b) {
  if (!b->symbol && b->name) symLocate(b);
  return b->symbol;
}

}  // namespace

int symLocate(SymTextBuf* b) {
  if (!b || !b->name || !b->scope || ideMemStrLen(b->name, kMaxName) < 0) return 0;
  // The library's lookup reads the lists as they are: every module record, node and name it can
  // meet is checked first.
  Printer p(b);
  std::vector<ModuleTableEntry*> modules;
  if (!p.scopeModules(b->scope, modules)) return 0;
  for (ModuleTableEntry* m : modules) {
    if (!p.r.ok(m, sizeof *m)) return 0;
    // The visitor returns true on a name that cannot be read, which ends the walk; reading the
    // names is its whole purpose. A full walk returns false as well, so the outcome is taken from
    // r.bad.
    p.eachSymbol(p.symbolsOf(m), [&](VeskSymbNode* s) { return !p.symbolName(s); });
    if (p.r.bad) return 0;
  }
  VeskSymbNode* s = VeskSymbLocateSymbol(b->name, b->scope->modules, b->scope->moduleCount);
  if (!s) return 0;
  b->symbol = s;
  return 1;
}

// The buffer has no text and just lends the Printer a scope. The result is a fixed string or a
// pointer into the module's own data, not a copy, so it must not be used after the module is
// unmapped.
const char* symFindTypeName(ModuleTableEntry* scope, const void* type) {
  SymTextBuf b;
  symInitBuffer(&b, scope, nullptr, nullptr, 0, 8);
  Printer p(&b);
  return p.typeName(scope, type);
}

// Appends to the text already in the buffer, unlike the symbol printings below, which clear it
// first.
void symPrintType(SymTextBuf* b, const void* type, int nested) {
  if (!b || !type) return;
  Printer p(b);
  p.type(type, nested);
  finish(p);
}

// The value argument is the address of the slot, not of the data it may point to. At this
// outermost level L32 and R values print nothing; they appear as fields or elements.
void symPrintValue(SymTextBuf* b, const void* type, const void* value, int nested) {
  if (!b || !type) return;
  Printer p(b);
  p.value(type, value, nested, false);
  finish(p);
}

void symPrintDeclaration(SymTextBuf* b) {
  if (!b) return;
  // Cleared before the lookup, so a symbol that cannot be found leaves an empty text and not the
  // previous one.
  clearText(b);
  VeskSymbNode* s = symbolOf(b);
  if (!s) return;
  Printer p(b);
  p.declaration(s);
  finish(p);
}

void symPrintRoutineHead(SymTextBuf* b) {
  if (!b) return;
  clearText(b);
  VeskSymbNode* s = symbolOf(b);
  if (!s) return;
  Printer p(b);
  p.head(s);
  finish(p);
}

void symPrintRoutine(SymTextBuf* b, int listing) {
  if (!b) return;
  clearText(b);
  VeskSymbNode* s = symbolOf(b);
  if (!s) {
    // A listing still gets a heading for an unknown symbol, made of its bare name, provided the
    // name can be read.
    if (listing && b->name && ideMemStrLen(b->name, kMaxName) >= 0)
      symPrintf(b, "           ;\n           ; %s:\n           ;\n", b->name);
    return;
  }
  Printer p(b);
  p.routine(s, listing);
  finish(p);
}

// ---- the run-time library's polymorphic routines --------------------------------------------------
namespace {

const char* const kLen =
    "proc Len (a :< [0..n]->T, len :> I) \n"
    "pred Len (a :: [0..n]->T, len :> I) \n"
    "proc Len (a :< [0..]->T, len :> I) \n"
    "pred Len (a :: [0..]->T, len :> I) \n"
    "proc Len (s :< S, len :> I) \n"
    "proc Len (l :< list T, len :> I)\n"
    "pred Len (l :: list T, len :: I)\n";
const char* const kSortAscending =
    "proc RtlSortAscending(in:<S, out:>S)\n"
    "proc RtlSortAscending(in:<list T, out:>list T)\n"
    "proc RtlSortAscending(in:<[0..]->T, out:>[..]->T)";
const char* const kSortDescending =
    "proc RtlSortDescending(in:<S, out:>S)\n"
    "proc RtlSortDescending(in:<list T, out:>list T)\n"
    "proc RtlSortDescending(in:<[0..]->T, out:>[..]->T)";
const char* const kReverse =
    "proc RtlReverse(in:<S, out:>S)\n"
    "proc RtlReverse(in:<list T, out:>list T)\n"
    "proc RtlReverse(in:<[0..]->T, out:>[..]->T)\n";
const char* const kAppend =
    "proc Append(s1 :< S, s2 :< S, s_out :> S)\n"
    "proc Append(l1 :< list T, l2 :< list T, l_out :> list T)\n"
    "pred Append(l1 :: list T, l2 :: list T, l_out :: list T)";

// The text of a built-in routine's id: whole (multi-line) or a format of the kind word and the
// name ("%s %s"), or of the name alone (*nameOnly); NULL when the id has none.
const char* builtinText(DWORD id, bool* whole, bool* nameOnly) {
  *whole = *nameOnly = false;
  // The flags must agree with the format: two "%s" by default, a single one with nameOnly, and
  // none consumed when whole is set. A mismatch would make symPrintf take the wrong arguments.
  switch (id) {
    case 10: return "%s %s (n :< I, x :< T, array :> [0..]->T)";
    case 11: *whole = true; return kLen;
    case 13: return "%s %s (xl :< T1, ..., xn :< Tn)";
    case 14: return "%s %s (seconds:<I)";
    case 17: *whole = true; return kSortAscending;
    case 18: *whole = true; return kSortDescending;
    case 19: *whole = true; return kReverse;
    case 92: case 101: return "%s %s (f:.file T, rec:<T)";
    case 93: case 99: return "%s %s (f:.file T, rec:>T)";
    case 94: case 95: case 96: case 98: case 100: case 104: return "%s %s (f:.file T)";
    case 97: return "%s %s (f:.file T, skip:<I)";
    case 120: return "%s %s (f:.IndexFile,keyvalue:<T)";
    case 135: *whole = true; return kAppend;
    case 156: case 159: case 162: case 165: case 168: *nameOnly = true; return "pred %s(x1::T, x2::T, x3::T, ..., xn::T)";
    case 354: return "%s %s (title:<S)";
    default: break;
  }
  if (id >= 121 && id <= 128) return "%s %s(f:.IndexFile)";
  return nullptr;
}

// Returns the part after the last separator, as a pointer into path: "C:\lib\a.dll" gives "a.dll".
// A path ending in a separator gives an empty string.
const char* baseName(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; p++)
    if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
  return base;
}

}  // namespace

int symDescribe(LPCSTR moduleFile, LPCSTR name, LPSTR out, int capacity, int skipRuntime) {
  if (!out || capacity <= 0) return 0;
  out[0] = 0;
  if (!moduleFile || !name) return 0;
  // The lock is held until the text is complete, because the entry and its symbols are read
  // throughout. From here on there must be no early return; the argument checks above come before
  // the lock.
  moduleTableLock();
  ModuleTableEntry* entry = nullptr;
  const char* want = baseName(moduleFile);
  // Slot 0 is the run-time library, so skipping it means starting at 1. Modules are matched by
  // file name without directory and without regard to case, and the first match in table order is
  // taken.
  for (int i = skipRuntime ? 1 : 0; i < moduleTableCount() && !entry; i++)
    if (moduleTable[i].path && lstrcmpiA(baseName(moduleTable[i].path), want) == 0) entry = &moduleTable[i];
  SymTextBuf b;
  symInitBuffer(&b, entry, name, out, capacity, 8);
  int printed = 0;
  if (entry) {
    Printer p(&b);
    VeskSymbNode* found = nullptr;
    p.eachSymbol(p.symbolsOf(entry), [&](VeskSymbNode* s) {
      const char* n = p.symbolName(s);
      if (!n || std::strcmp(n, name) != 0) return false;
      found = s;
      return true;
    });
    if (found && !p.r.bad) {
      // With the symbol set, the printing functions below skip the lookup by name and describe
      // exactly the node found in this module.
      b.symbol = found;
      bool routine = VESK_SYMB_IS_ROUTINE(p.kindOfSymbol(found));
      bool whole = false, nameOnly = false;
      // The fixed texts apply to routines of slot 0 alone, where the symbol's value serves as the
      // routine's id. An id without a text gives null, and the routine is then printed from its
      // own record.
      const char* fixed = entry == &moduleTable[0] && routine ? builtinText(found->value, &whole, &nameOnly) : nullptr;
      if (fixed && whole) {
        // Copied directly, since the text is no format and needs no arguments. A text too long for
        // the buffer is cut at capacity - 1 characters, without the mark that symPrintf adds.
        lstrcpynA(out, fixed, capacity);
      } else if (fixed) {
        BYTE kind = p.kindOfSymbol(found) & 0x3F;
        const char* word = kind == VeskSymbPred ? "pred" : kind == VeskSymbSubr ? "subr" : "proc";
        if (nameOnly) symPrintf(&b, fixed, name);
        else symPrintf(&b, fixed, word, name);
      } else if (routine) {
        symPrintRoutineHead(&b);
      } else {
        symPrintDeclaration(&b);
      }
      // The printing functions use a Printer of their own, so damage they meet does not show in p.
      // It shows as an emptied text, which is reported as nothing printed.
      printed = out[0] != 0;
    }
  }
  moduleTableUnlock();
  return printed;
}
