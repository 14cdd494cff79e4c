// Relation logical variables.  See relations.h.
#include "relations.h"

#include <cstring>

#include "choice.h"
#include "compound.h"
#include "dispatch.h"
#include "heap.h"
#include "lists.h"
#include "skeleton.h"

namespace {

// Only the low byte of the tag word tells the kind of a record; the bits above it play no part in
// the comparisons here.
inline unsigned tagOf(const RtlConstraintRecord* r) { return r->tag & 0xFF; }
inline RtlConstraintRecord* recordAt(DWORD w) { return (RtlConstraintRecord*)(ULONG_PTR)w; }
inline DWORD A(const void* p) { return (DWORD)(ULONG_PTR)p; }
// An element's logical cells start at datum and run on past it, one per field.
inline DWORD* cellsOf(RtlConstraintRecord* r) { return (DWORD*)&r->datum; }
inline bool isElement(const RtlConstraintRecord* r) {
  return tagOf(r) == RtlTagRelIn || tagOf(r) == RtlTagRelNotIn;
}

// Pushes a tuple with fresh field cells and hands back its record through out. A one-field tuple
// is made different from each earlier tuple of the opposite truth value right away. Wider tuples
// wait for relationStep, because one differing field is enough for them and picking it takes a
// choice.
int newElement(const void* type, DWORD* cell, DWORD* out, unsigned tag) {
  const RtlFieldListHead* f = rtlTypeFields(type);
  RtlConstraintRecord* r = rtlPushCellRecord(cell, tag, (DWORD)f->count);
  rtlFieldsInit(f, cellsOf(r));
  *out = A(r);
  if (f->count == 1) {
    const void* ft = rtlFieldType(rtlFieldAt(f, 0));
    for (DWORD w = r->older; w; w = recordAt(w)->older) {
      RtlConstraintRecord* e = recordAt(w);
      if (isElement(e) && tagOf(e) != tag) tnell(ft, &cellsOf(r)[0], &cellsOf(e)[0]);
    }
  }
  return 1;
}

using CallList = RtlCallList;
// The state block has a fixed size set outside this struct, so a larger list must stop the build
// instead of writing past the block.
static_assert(sizeof(CallList) <= RTL_RELATION_STEP_STATE_BYTES, "the state relations.S gives each step");

// Elimination or labelling of every element, newest first.  With one field that is the field's
// own routine (its disequalities were posted as the elements came); with more, every pair of a
// true and a false element is decided first: equal fails, undecided is settled by a field that
// differs (one alternative per field).
int relationStep(RtlStep* s, void* state, bool force) {
  CallList* st = (CallList*)state;
  // The list is built once, on entry with alt -1; later entries go on with the calls kept in
  // state.
  if (s->alt != -1) return rtlRunCalls(s, st);
  const void* type = (const void*)(ULONG_PTR)rtlStepArgs(s)[0];
  DWORD* cell = (DWORD*)(ULONG_PTR)rtlStepArgs(s)[1];
  const RtlFieldListHead* f = rtlTypeFields(type);
  int elements = 0, in = 0;
  for (DWORD w = *cell; w; w = recordAt(w)->older)
    if (isElement(recordAt(w))) {
      elements++;
      if (tagOf(recordAt(w)) == RtlTagRelIn) in++;
    }
  // Upper limit for the list: 2 true and 3 false elements of several fields give 6 pairs and 5
  // elements, so 12 slots. Pairs that already differ leave slots unused, and the extra slot keeps
  // the request above zero bytes for an empty relation.
  int pairs = f->count == 1 ? 0 : in * (elements - in);
  st->calls = (RtlStepCall*)(ULONG_PTR)rtlHeapAllocExact((DWORD)(sizeof(RtlStepCall) * (pairs + elements + 1)));
  int k = 0;
  if (f->count != 1) {
    for (DWORD w = *cell; w; w = recordAt(w)->older) {
      RtlConstraintRecord* t = recordAt(w);
      if (tagOf(t) != RtlTagRelIn) continue;
      for (DWORD v = *cell; v; v = recordAt(v)->older) {
        RtlConstraintRecord* e = recordAt(v);
        if (tagOf(e) != RtlTagRelNotIn) continue;
        int status = rtlFieldsStatus(f, cellsOf(t), cellsOf(e));
        if (status == 1) return RTL_STEP_FAIL;
        if (status < 0)
          st->calls[k++] = RtlStepCall{(const void*)&rtlFieldsDiffer, 3,
                                       {A(f), A(cellsOf(t)), A(rtlCellAddresses(cellsOf(e), f->count))}};
      }
    }
  }
  // Elements go behind the pairs in the list, since fixing their fields first could make an
  // undecided pair equal.
  for (DWORD w = *cell; w; w = recordAt(w)->older) {
    RtlConstraintRecord* e = recordAt(w);
    if (!isElement(e)) continue;
    if (f->count == 1)
      st->calls[k++] = RtlStepCall{force ? (const void*)&Zqpred_tforce : (const void*)&Zqpred_telim, 2,
                                   {A(rtlFieldType(rtlFieldAt(f, 0))), A(&cellsOf(e)[0])}};
    else
      st->calls[k++] = RtlStepCall{force ? (const void*)&rtlFieldsForce : (const void*)&rtlFieldsElim, 2,
                                   {A(f), A(cellsOf(e))}};
  }
  st->count = k;
  return rtlRunCalls(s, st);
}

}  // namespace

extern "C" {

int WINAPI newrelt(const void* type, DWORD* cell, DWORD* out) { return newElement(type, cell, out, RtlTagRelIn); }
int WINAPI newrelf(const void* type, DWORD* cell, DWORD* out) { return newElement(type, cell, out, RtlTagRelNotIn); }

// Wakes elements of both truth values; an empty cell simply succeeds.
int WINAPI rtlRelationWake(const void* type, DWORD* cell) {
  const RtlFieldListHead* f = rtlTypeFields(type);
  for (DWORD w = *cell; w; w = recordAt(w)->older)
    if (isElement(recordAt(w))) rtlFieldsWake(f, cellsOf(recordAt(w)));
  return 1;
}

int rtlRelationElimStep(RtlStep* s, void* state) { return relationStep(s, state, false); }
int rtlRelationForceStep(RtlStep* s, void* state) { return relationStep(s, state, true); }

}  // extern "C"
