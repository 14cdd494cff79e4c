// Equality of stored constant values and the structural equality of type descriptors, possibly
// of two different modules (the interface check between two builds of a module).
#include <string.h>

#include "analyser.h"
#include "veskint.h"

namespace {

// Compares stored constants by content and type descriptors by structure, so that equal things
// held at different addresses still match. Value comparison takes the addresses of two slots:
// scalars are read in place, other kinds through the pointer in the slot, and records go back and
// forth between veskSameValue and veskSameFields. Type comparison recurses in the same way through
// veskSameType and sameFieldTypes. Both sides share the big-integer and text helpers, and a null
// matches only another null.
const BYTE* pointerIn(const void* slot) { return *(const BYTE* const*)slot; }

// Two big-integer records {limb count, signed size, limb pointer, limbs}; 0 is a missing bound.
bool sameBig(const DWORD* a, const DWORD* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  if (a[1] != b[1]) return false;
  // The sign of the size word is the sign of the number and its magnitude counts the limbs in use:
  // -2 compares two limbs, 8 bytes. The limb count in word 0 is left out, so it may differ between
  // equal numbers.
  LONG size = (LONG)a[1];
  DWORD used = (DWORD)(size < 0 ? -size : size);
  return used == 0 || memcmp((const void*)(ULONG_PTR)a[2], (const void*)(ULONG_PTR)b[2], used * 4) == 0;
}

bool sameText(const char* a, const char* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return strcmp(a, b) == 0;
}

const RtlTypeDesc* fieldType(const RtlFieldListHead* list, int i) {
  return (const RtlTypeDesc*)rtlFieldType(rtlFieldAt(list, i));
}

// Field lists: the same count, and field by field equal names and equal types.
bool sameFieldTypes(const RtlFieldListHead* a, const RtlFieldListHead* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  if (a->count != b->count) return false;
  for (int i = 0; i < a->count; i++) {
    if (!sameText(rtlFieldAt(a, i)->name, rtlFieldAt(b, i)->name)) return false;
    // FALSE marks a nested reference, which is what ends the recursion at a recursive type.
    if (!veskSameType(fieldType(a, i), fieldType(b, i), FALSE)) return false;
  }
  return true;
}

}  // namespace

// Fields lie one after another with no header, so callers must first step over any link or tag
// word.
BOOL veskSameFields(const RtlFieldListHead* fields, const void* a, const void* b) {
  DWORD at = 0;
  for (int i = 0; i < fields->count; i++) {
    const RtlTypeDesc* t = fieldType(fields, i);
    if (!veskSameValue(t, (const BYTE*)a + at, (const BYTE*)b + at)) return FALSE;
    at += t ? rtlValueWidth(t) : 4;
  }
  return TRUE;
}

BOOL veskSameValue(const RtlTypeDesc* type, const void* a, const void* b) {
  // Tested before the type, so one and the same slot is equal even when the type is null.
  if (a == b) return TRUE;
  if (!type || !a || !b) return FALSE;
  switch (type->kind) {
    case RtlKindI:
    case RtlKindL32:
      return *(const DWORD*)a == *(const DWORD*)b;
    case RtlKindR:
      // Numeric equality, not bitwise: 0.0 equals -0.0, and a NaN in two different slots is
      // unequal.
      return *(const double*)a == *(const double*)b;
    case RtlKindL:
      return sameBig((const DWORD*)pointerIn(a), (const DWORD*)pointerIn(b));
    case RtlKindS:
      return sameText((const char*)pointerIn(a), (const char*)pointerIn(b));
    case RtlKindUnion: {
      const BYTE* x = pointerIn(a);
      const BYTE* y = pointerIn(b);
      if (x == y) return TRUE;
      if (!x || !y) return FALSE;
      DWORD index = *(const DWORD*)x;
      if (index != *(const DWORD*)y) return FALSE;
      if ((LONG)index >= rtlUnionCount(type)) return FALSE;
      const RtlFieldListHead* payload = rtlUnionAlternativeAt(type, (int)index)->payload;
      // The payload starts behind the 4-byte index; an alternative without one is settled by the
      // index alone.
      return !payload || veskSameFields(payload, x + 4, y + 4);
    }
    case RtlKindList:
    case RtlKindRelation: {
      const RtlFieldListHead* fields = rtlTypeFields(type);
      const BYTE* x = pointerIn(a);
      const BYTE* y = pointerIn(b);
      for (; x && y; x = pointerIn(x), y = pointerIn(y))
        if (x != y && !veskSameFields(fields, x + 4, y + 4)) return FALSE;
      // Both ends must be reached together: with two cells against three, x is null while y is the
      // third cell, so the result is FALSE. Order counts, for relations too.
      return x == y;
    }
    case RtlKindTuple: {
      const BYTE* x = pointerIn(a);
      const BYTE* y = pointerIn(b);
      if (x == y) return TRUE;
      if (!x || !y) return FALSE;
      return veskSameFields(rtlTypeFields(type), x, y);
    }
    case RtlKindArray:
    case RtlKindInjArray: {
      const BYTE* x = pointerIn(a);
      const BYTE* y = pointerIn(b);
      if (x == y) return TRUE;
      if (!x || !y) return FALSE;
      DWORD count = *(const DWORD*)x;
      if (count != *(const DWORD*)y) return FALSE;
      const RtlTypeDesc* elem = (const RtlTypeDesc*)rtlArrayElemType(type);
      // Elements follow the 4-byte count, so with width 8 element 2 is at byte 4 + 2 * 8 = 20.
      DWORD width = elem ? rtlValueWidth(elem) : 4;
      for (DWORD i = 0; i < count; i++)
        if (!veskSameValue(elem, x + 4 + i * width, y + 4 + i * width)) return FALSE;
      return TRUE;
    }
    default:
      return pointerIn(a) == pointerIn(b);
  }
}

// Pass TRUE for typeSymbol to compare the contents of a recursive type itself; with FALSE such a
// type is judged by its flags alone.
BOOL veskSameType(const RtlTypeDesc* a, const RtlTypeDesc* b, BOOL typeSymbol) {
  if (a == b) return TRUE;
  if (!a || !b) return FALSE;
  if (a->kind != b->kind) return FALSE;
  // A recursive type is not followed into its own references: its flags decide.
  if (!typeSymbol && ((a->flags | b->flags) & RtlTypeRecursive)) return a->flags == b->flags;
  switch (a->kind) {
    case RtlKindI: {
      const RtlTypeDescI* x = (const RtlTypeDescI*)a;
      const RtlTypeDescI* y = (const RtlTypeDescI*)b;
      // Only the presence of names is compared, not the names themselves.
      return x->low == y->low && x->high == y->high && (x->names != NULL) == (y->names != NULL);
    }
    case RtlKindL32: {
      const RtlTypeDescL32* x = (const RtlTypeDescL32*)a;
      const RtlTypeDescL32* y = (const RtlTypeDescL32*)b;
      return x->low == y->low && x->high == y->high;
    }
    case RtlKindL: {
      const RtlTypeDescL* x = (const RtlTypeDescL*)a;
      const RtlTypeDescL* y = (const RtlTypeDescL*)b;
      return sameBig((const DWORD*)x->low, (const DWORD*)y->low) && sameBig((const DWORD*)x->high, (const DWORD*)y->high);
    }
    case RtlKindR:
    case RtlKindS:
      return TRUE;
    case RtlKindUnion: {
      int n = rtlUnionCount(a);
      if (n != rtlUnionCount(b)) return FALSE;
      // Alternatives are matched by position and only through their payloads.
      for (int i = 0; i < n; i++)
        if (!sameFieldTypes(rtlUnionAlternativeAt(a, i)->payload, rtlUnionAlternativeAt(b, i)->payload)) return FALSE;
      return TRUE;
    }
    case RtlKindList:
    case RtlKindTuple:
    case RtlKindRelation:
      return sameFieldTypes(rtlTypeFields(a), rtlTypeFields(b));
    case RtlKindArray:
    case RtlKindInjArray:
      return veskSameType((const RtlTypeDesc*)rtlArrayIndexType(a), (const RtlTypeDesc*)rtlArrayIndexType(b), FALSE) &&
             veskSameType((const RtlTypeDesc*)rtlArrayElemType(a), (const RtlTypeDesc*)rtlArrayElemType(b), FALSE);
    case RtlKindFile: {
      const RtlFieldListHead* x = rtlTypeFields(a);
      const RtlFieldListHead* y = rtlTypeFields(b);
      // The counts must agree before the memcmp below, which takes its length from a: a count of 3
      // compares 12 bytes of keys.
      if (((const int*)a)[1] != ((const int*)b)[1]) return FALSE;
      if (!sameFieldTypes(x, y)) return FALSE;
      return memcmp(rtlFileKeys(a), rtlFileKeys(b), 4 * (size_t)((const int*)a)[1]) == 0;
    }
    default:
      veskFatal(454, NULL, "unexpected argument");
  }
}
