// Constraint records with one payload word, on the run-time heap and the record trail.
#include "choice.h"
#include "heap.h"
#include "rtl_values.h"

extern "C" {

// Makes the record the newest on the cell: older keeps the word the cell held before, and link the
// address of the word that now points here.
ZQRTL_API RtlConstraintRecord* rtlRecordPush(RtlWord* cell, RtlWord tag, RtlWord datum) {
  RtlConstraintRecord* r = (RtlConstraintRecord*)(ULONG_PTR)rtlHeapAllocExact(sizeof(RtlConstraintRecord));
  r->older = *cell;
  r->link = cell;
  r->family = 0;
  r->tag = tag;
  r->datum = datum;
  *cell = (RtlWord)(ULONG_PTR)r;
  rtlTrailRecord((DWORD*)r);
  return r;
}

// Puts the record second, right behind the newest, so the cell itself keeps its value. The cell
// must already hold a record, as head is read at once.
ZQRTL_API RtlConstraintRecord* rtlRecordInsert(RtlWord* cell, RtlWord tag, RtlWord datum) {
  RtlConstraintRecord* head = (RtlConstraintRecord*)(ULONG_PTR)*cell;
  RtlConstraintRecord* r = (RtlConstraintRecord*)(ULONG_PTR)rtlHeapAllocExact(sizeof(RtlConstraintRecord));
  r->older = head->older;
  r->link = &head->older;
  r->family = 0;
  r->tag = tag;
  r->datum = datum;
  head->older = (RtlWord)(ULONG_PTR)r;
  rtlTrailRecord((DWORD*)r);
  return r;
}

}  // extern "C"
