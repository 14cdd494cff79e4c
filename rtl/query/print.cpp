// Printing of values and logical variables.  See print.h.  Text goes out piece by piece (no
// objects with destructors are alive while a run-time error may leave a printer).
#include "print.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bigint.h"
#include "compound.h"
#include "console.h"
#include "fileio.h"
#include "heap.h"
#include "ifamily.h"
#include "lfamily.h"
#include "rtl_errors.h"
#include "rtl_types.h"
#include "rtl_values.h"
#include "runner.h"
#include "sfamily.h"

namespace {

void out(const char* s) { rtlConsolePrint(s); }

void outInt(long long v) {
  char b[24];
  out(rtlDecimalText(v, b + sizeof b - 1));
}

void outBig(const RtlBig* b) {
  char* text = rtlBigToDecimal(b);
  rtlConsolePrint(text);  // a write error raises with the block still held: it is small
  rtlFree(text);
}

void outReal(double x) {
  char b[48];
  rtlFormatReal(x, b, sizeof b);
  out(b);
}

void outAnonymous(const DWORD* cell) {
  char b[16];
  std::snprintf(b, sizeof b, "_%08x", (unsigned)(ULONG_PTR)cell);
  out(b);
}

inline const char* enumName(const void* type, int v) {
  const RtlTypeDescI* t = (const RtlTypeDescI*)type;
  return t->names ? t->names[v] : nullptr;
}

void outI(const void* type, int v) {
  if (const char* n = enumName(type, v))
    out(n);
  else
    outInt(v);
}

void printValue(const void* type, DWORD v, bool inside);

// The fields of a run of storage, as a tuple (the flag: parenthesised when there are several).
void printFields(const RtlFieldListHead* fields, const BYTE* storage, bool inside) {
  bool paren = inside && fields->count > 1;
  if (paren) out("(");
  unsigned off = 0;
  for (int i = 0; i < fields->count; i++) {
    if (i) out(",");
    const void* ft = rtlFieldType(rtlFieldAt(fields, i));
    unsigned k = rtlTypeKindOf(ft);
    if (k == RtlKindR) {
      double d;
      std::memcpy(&d, storage + off, 8);
      outReal(d);
    } else {
      DWORD w;
      std::memcpy(&w, storage + off, 4);
      printValue(ft, w, k == RtlKindS || k == RtlKindList || k == RtlKindTuple);
    }
    off += rtlValueWidth(ft);
  }
  if (paren) out(")");
}

// " {name} " before array element i when the index type is an enumeration.
void printIndexName(const void* arrayType, int i) {
  const void* it = rtlArrayIndexType(arrayType);
  if (rtlTypeKindOf(it) != RtlKindI) return;
  const RtlTypeDescI* t = (const RtlTypeDescI*)it;
  if (!t->names) return;
  out(" {");
  out(t->names[t->low + i]);
  out("} ");
}

void printValue(const void* type, DWORD v, bool inside) {
  switch (rtlTypeKindOf(type)) {
    case RtlKindI: outI(type, (int)v); return;
    case RtlKindL32: outInt((int)v); return;
    case RtlKindL: outBig((const RtlBig*)(ULONG_PTR)v); return;
    case RtlKindS:
      if (inside) out("'");
      out((const char*)(ULONG_PTR)v);
      if (inside) out("'");
      return;
    case RtlKindUnion: {
      const RtlUnionValue* u = (const RtlUnionValue*)(ULONG_PTR)v;
      if (u->alternative < 0 || u->alternative >= rtlUnionCount(type)) rtlRaise(RTL_ERR_TYPE_CHECK);
      const RtlUnionAlternative* a = rtlUnionAlternativeAt(type, u->alternative);
      out(a->name);
      if (a->payload && a->payload->count > 0) {
        out("(");
        printFields(a->payload, (const BYTE*)(u + 1), false);
        out(")");
      }
      return;
    }
    case RtlKindList: {
      const RtlListCell* c = (const RtlListCell*)(ULONG_PTR)v;
      if (!c) {
        out("Nil");
        return;
      }
      if (inside) out("(");
      for (; c; c = c->next) {
        printFields(rtlTypeFields(type), (const BYTE*)(c + 1), true);
        out(",");
      }
      out("Nil");
      if (inside) out(")");
      return;
    }
    case RtlKindTuple: printFields(rtlTypeFields(type), (const BYTE*)(ULONG_PTR)v, inside); return;
    case RtlKindArray:
    case RtlKindInjArray: {
      const RtlArrayValue* a = (const RtlArrayValue*)(ULONG_PTR)v;
      const void* et = rtlArrayElemType(type);
      unsigned k = rtlTypeKindOf(et);
      const BYTE* e = (const BYTE*)(a + 1);
      out("[");
      for (int i = 0; i < a->count; i++) {
        if (i) out(",");
        printIndexName(type, i);
        if (k == RtlKindR) {
          double d;
          std::memcpy(&d, e, 8);
          outReal(d);
        } else {
          DWORD w;
          std::memcpy(&w, e, 4);
          printValue(et, w, k == RtlKindList || k == RtlKindTuple);
        }
        e += rtlValueWidth(et);
      }
      out("]");
      return;
    }
    case RtlKindFile: out(rtlFileAlias((RtlFileHandle*)(ULONG_PTR)v)); return;
    default: rtlRaise(RTL_ERR_TYPE_CHECK);
  }
}

void printLogical(const void* type, DWORD* cell, bool inside);

// A run of cells as a tuple of logical variables.
void printFieldCells(const RtlFieldListHead* fields, DWORD* cells, bool inside) {
  bool paren = inside && fields->count > 1;
  if (paren) out("(");
  for (int i = 0; i < fields->count; i++) {
    if (i) out(",");
    const void* ft = rtlFieldType(rtlFieldAt(fields, i));
    unsigned k = rtlTypeKindOf(ft);
    printLogical(ft, &cells[i], k == RtlKindS || k == RtlKindList || k == RtlKindTuple);
  }
  if (paren) out(")");
}

void printLogicalI(const void* type, DWORD* cell) {
  long long sum = 0;
  DWORD* root = rtlResolveI(cell, &sum);
  if (!root)
    outI(type, (int)sum);
  else if (root != cell && sum == 0)
    outAnonymous(root);
  else
    outAnonymous(cell);
}

void printLogicalR(DWORD* cell) {
  double sum = 0;
  for (DWORD* c = cell; c;) {
    const RtlRRecord* r = (const RtlRRecord*)(ULONG_PTR)*c;
    if (!r || (r->tag & 0xFF) != RtlTagRealAlias) break;
    sum += r->offset;
    if (!r->other) {
      outReal(sum);
      return;
    }
    c = r->other;
  }
  outAnonymous(cell);
}

inline RtlConstraintRecord* newest(const DWORD* cell) { return (RtlConstraintRecord*)(ULONG_PTR)*cell; }
inline unsigned tagOf(const RtlConstraintRecord* r) { return r->tag & 0xFF; }

// A union variable: an alias prints the variable it is equal to; a bound one its alternative's
// name and payload cells.
void printLogicalUnion(const void* type, DWORD* cell) {
  for (;;) {
    RtlConstraintRecord* r = newest(cell);
    if (r && tagOf(r) == RtlTagUnionAlias) {
      cell = (DWORD*)(ULONG_PTR)r->datum;
      continue;
    }
    if (!r || tagOf(r) != RtlTagUnionBound) {
      outAnonymous(cell);
      return;
    }
    int i = (int)((r->tag >> 8) & 0xFF);
    if (i >= rtlUnionCount(type)) rtlRaise(RTL_ERR_TYPE_CHECK);
    const RtlUnionAlternative* a = rtlUnionAlternativeAt(type, i);
    out(a->name);
    if (a->payload && a->payload->count > 0) {
      out("(");
      printFieldCells(a->payload, &r->datum, false);
      out(")");
    }
    return;
  }
}

// A list variable, cell by cell: Nil ends it, an alias continues with the other variable, and an
// open tail prints as anonymous.
void printLogicalList(const void* type, DWORD* cell, bool inside) {
  const RtlFieldListHead* f = rtlTypeFields(type);
  if (inside) out("(");
  for (;;) {
    RtlConstraintRecord* r = newest(cell);
    unsigned t = r ? tagOf(r) : 0;
    if (t == RtlTagListNil) {
      out("Nil");
      break;
    }
    if (t == RtlTagListAlias) {
      cell = (DWORD*)(ULONG_PTR)r->datum;
      continue;
    }
    if (t != RtlTagListCell) {
      outAnonymous(cell);
      break;
    }
    printFieldCells(f, &r->datum, true);
    out(",");
    cell = &r->datum + f->count;
  }
  if (inside) out(")");
}

// A relation variable: its element records, "~" before those known not to be in it.
void printLogicalRelation(const void* type, DWORD* cell) {
  const RtlFieldListHead* f = rtlTypeFields(type);
  out("{");
  bool first = true;
  for (RtlConstraintRecord* r = newest(cell); r; r = (RtlConstraintRecord*)(ULONG_PTR)r->older) {
    unsigned t = tagOf(r);
    if (t != RtlTagRelIn && t != RtlTagRelNotIn) continue;
    if (!first) out(",");
    first = false;
    if (t == RtlTagRelNotIn) out("~");
    printFieldCells(f, &r->datum, true);
  }
  out("}");
}

void printLogical(const void* type, DWORD* cell, bool inside) {
  unsigned k = rtlTypeKindOf(type);
  switch (k) {
    case RtlKindI: printLogicalI(type, cell); return;
    case RtlKindR: printLogicalR(cell); return;
    case RtlKindTuple: {
      RtlConstraintRecord* r = rtlHeadRecord(cell);
      if (!r || (r->tag & 0xFF) != RtlTagTupleFields) {
        outAnonymous(cell);
        return;
      }
      printFieldCells(rtlTypeFields(type), rtlTupleCells(r), inside);
      return;
    }
    case RtlKindArray:
    case RtlKindInjArray: {
      RtlConstraintRecord* r = rtlHeadRecord(cell);
      if (!r || (r->tag & 0xFF) != RtlTagArrayElements) {
        outAnonymous(cell);
        return;
      }
      const void* at = rtlArrayRecordType(r);
      int n = rtlArrayRecordLength(r);
      const void* et = rtlArrayElemType(at);
      unsigned ek = rtlTypeKindOf(et);
      DWORD* cells = rtlArrayRecordCells(r);
      out("[");
      for (int i = 0; i < n; i++) {
        if (i) out(",");
        printIndexName(at, i);
        printLogical(et, &cells[i], ek == RtlKindList || ek == RtlKindTuple);
      }
      out("]");
      return;
    }
    case RtlKindL32: case RtlKindL: {
      char* text = *cell ? rtlLinearText(rtlTypeKindOf(type) == RtlKindL, cell) : nullptr;
      if (!text) {
        outAnonymous(cell);
        return;
      }
      out(text);
      rtlFree(text);
      return;
    }
    case RtlKindS: {
      const char* text;
      DWORD* end = rtlStrPrintTarget(cell, &text);
      text ? printValue(type, (DWORD)(ULONG_PTR)text, inside) : outAnonymous(end);
      return;
    }
    case RtlKindUnion: printLogicalUnion(type, cell); return;
    case RtlKindList: printLogicalList(type, cell, inside); return;
    case RtlKindRelation: printLogicalRelation(type, cell); return;
    default: rtlRaise(RTL_ERR_TYPE_CHECK);
  }
}

// The digits of v, with its sign, ending at end (which gets the terminating zero); their first.
inline char* decimal32(int v, char* end) {
  unsigned u = v < 0 ? 0U - (unsigned)v : (unsigned)v;
  *end = 0;
  do *--end = (char)('0' + u % 10);
  while (u /= 10);
  if (v < 0) *--end = '-';
  return end;
}

// A result's line, "\n" NAME " = " VALUE, with an I or L32 value v, or the value's text (an
// enumeration name, a linear variable's printed form) when there is one, put out by one write:
// the pieces would go out one after the other as the same characters.  False, with nothing
// printed, when it does not fit its buffer (a long name or text), for the caller to print the
// line piece by piece.  (Nothing in it needs a destructor: a print may raise.)
__attribute__((always_inline)) inline bool valueLine(LPCSTR name, const char* word, int v) {
  char text[128];
  char* at = text;
  *at++ = '\n';
  for (const char* p = name; *p;) {
    if (at == text + 64) return false;
    *at++ = *p++;
  }
  *at++ = ' ';
  *at++ = '=';
  *at++ = ' ';
  if (word) {
    size_t n = std::strlen(word);
    if (n > (size_t)(text + sizeof text - 1 - at)) return false;
    std::memcpy(at, word, n + 1);
    at += n;
  } else if (v >= 0 && v < 100) {  // most values of a search: one or two digits in place
    if (v >= 10) *at++ = (char)('0' + v / 10);
    *at++ = (char)('0' + v % 10);
    *at = 0;
  } else {
    char digits[12];
    for (const char* d = decimal32(v, digits + sizeof digits - 1); *d;) *at++ = *d++;
    *at = 0;
  }
  rtlConsoleHold(text, (DWORD)(at - text));
  return true;
}

// A result's line up to its value, which the caller prints after it.
class ResultLine {
 public:
  explicit ResultLine(LPCSTR name) : name_(name), length_(std::strlen(name) + 5) {
    if (length_ + 24 > sizeof text_) return;  // a long name goes out piece by piece
    text_[0] = '\n';
    std::memcpy(text_ + 1, name, length_ - 5);
    std::memcpy(text_ + length_ - 4, " = ", 4);
  }
  void prefix() {
    if (length_ + 24 <= sizeof text_) {
      rtlConsoleWrite(text_, (DWORD)(length_ - 1));
      return;
    }
    rtlConsoleNewLine();
    out(name_);
    out(" = ");
  }

 private:
  LPCSTR name_;
  size_t length_;  // "\n", the name and " = ", with the terminating zero
  char text_[128];
};

}  // namespace

extern "C" {

char* rtlDecimalText(long long v, char* end) {
  if (v >= -2147483647LL - 1 && v <= 2147483647LL) return decimal32((int)v, end);
  unsigned long long u = v < 0 ? 0ULL - (unsigned long long)v : (unsigned long long)v;
  *end = 0;
  for (; u > 0xFFFFFFFFULL; u /= 10) *--end = (char)('0' + u % 10);
  unsigned w = (unsigned)u;
  do *--end = (char)('0' + w % 10);
  while (w /= 10);
  if (v < 0) *--end = '-';
  return end;
}

void rtlFormatReal(double x, char* buf, int size) {
  if (!std::isfinite(x)) {
    std::snprintf(buf, (size_t)size, "%g", x);
    return;
  }
  const char* sign = (std::signbit(x) && x != 0) ? "-" : "";
  // 16 significant digits, no trailing zeros, as 0.digits x 10^e.
  char digits[24];
  long exponent;
  rtlRealDigits(x, digits, sizeof digits, &exponent);
  int e = (int)exponent;
  int n = (int)std::strlen(digits);
  if (e < 0)
    std::snprintf(buf, (size_t)size, "%s0.%se%d", sign, digits, e);
  else if (e == 0)
    std::snprintf(buf, (size_t)size, "%s0.%s", sign, digits);
  else if (e < n)
    std::snprintf(buf, (size_t)size, "%s%.*s.%s", sign, e, digits, digits + e);
  else if (e - n > 3)
    std::snprintf(buf, (size_t)size, "%s%se%d", sign, digits, e - n);
  else
    std::snprintf(buf, (size_t)size, "%s%s%.*s.", sign, digits, e - n, "000");
}

int WINAPI TprintV(const void* type, DWORD value) {
  printValue(type, value, false);
  return 1;
}

int WINAPI tprintl(const void* type, DWORD* cell) {
  if (!(InitFlags & RTL_INIT_HIDE_VARS)) printLogical(type, cell, false);
  return 1;
}

int WINAPI TpriresV(const void* type, LPCSTR name, DWORD value) {
  unsigned k = rtlTypeKindOf(type);
  if (k == RtlKindI || k == RtlKindL32) {
    const char* n = k == RtlKindI ? enumName(type, (int)value) : nullptr;
    if (valueLine(name, n, (int)value)) return 1;
  }
  ResultLine line(name);
  line.prefix();
  return TprintV(type, value);
}

int WINAPI TpriresL(const void* type, LPCSTR name, DWORD* cell) {
  if (!(InitFlags & RTL_INIT_HIDE_VARS)) {
    unsigned k = rtlTypeKindOf(type);
    if (k == RtlKindI) {
      long long sum = 0;
      if (!rtlResolveI(cell, &sum) && valueLine(name, enumName(type, (int)sum), (int)sum)) return 1;
    } else if ((k == RtlKindL32 || k == RtlKindL) && *cell) {
      int v;
      if (k == RtlKindL32 && rtlLinearValue32(cell, &v) && valueLine(name, nullptr, v)) return 1;
      // A linear variable's printed form, its line put out whole where it fits.
      if (char* text = rtlLinearText(k == RtlKindL, cell)) {
        if (!valueLine(name, text, 0)) {
          ResultLine line(name);
          line.prefix();
          out(text);  // a write error raises with the block still held: it is small
        }
        rtlFree(text);
        return 1;
      }
    }
  }
  ResultLine line(name);
  line.prefix();
  return tprintl(type, cell);
}

int WINAPI printrv(double x) {
  outReal(x);
  return 1;
}

int WINAPI priresrv(LPCSTR name, double x) {
  rtlConsoleNewLine();
  out(name);
  out(" = ");
  outReal(x);
  return 1;
}

int WINAPI printl64v(long long v) {
  outInt(v);
  return 1;
}

int WINAPI resredir(LPCSTR fileName) {
  HANDLE h = CreateFileA(fileName, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, NULL);
  if (h == INVALID_HANDLE_VALUE) rtlRaise(RTL_ERR_REDIRECTION_CREATE);
  // A second redirection in one query replaces the first, whose file is written out and closed.
  BOOL written = rtlConsoleCloseRedirection();
  rtlConsoleSetRedirection(h);
  if (!written) rtlRaise(RTL_ERR_REDIRECTION_WRITE);
  return 1;
}

}  // extern "C"
