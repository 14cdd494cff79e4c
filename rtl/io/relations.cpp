// Files as relations: whether a record is in a file (filevi), and the file's records one
// solution at a time (Zqpred_filelo).
//
// Zqpred_filelo holds no open file between its solutions: each alternative opens the file, goes
// to the position after the record delivered last, reads the next record and closes the file
// again.  A cut that discards its choice point (a collection's limit, SetCP, `one`) therefore
// cannot leave a handle open behind it.
#include <windows.h>

#include <string.h>

#include "choice.h"
#include "dispatch.h"
#include "fileio.h"
#include "generic.h"
#include "heap.h"
#include "rfamily.h"
#include "rtl_errors.h"
#include "skeleton.h"

namespace {

const unsigned kMaxRecordBytes = 320;

int modeOf(const void* type) {
  if (type == &T_FILEASCII) return 1;
  if (type == &T_FILEBIN) return 2;
  return 0;
}

const RtlFieldListHead* recordFields(const DWORD* fileValue) {
  const void* type = (const void*)(ULONG_PTR)fileValue[0];
  const RtlFieldListHead* f = rtlTypeFields(type);
  if (f->size > kMaxRecordBytes) rtlRaise(RTL_FILE_ERR_UNSUPPORTED);
  return f;
}

struct FileloState {
  DWORD position[3];
  int started;
  DWORD spare;
  BYTE record[kMaxRecordBytes];
};
static_assert(sizeof(FileloState) <= 344, "the skeleton's state bytes");

}  // namespace

extern "C" {

ZQRTL_API int WINAPI filevi(const DWORD* fileValue, const void* record) {
  const RtlFieldListHead* fields = recordFields(fileValue);
  RtlFileHandle* h = nullptr;
  dbopen(fileValue, modeOf((const void*)(ULONG_PTR)fileValue[0]), 1, &h);
  BYTE buf[kMaxRecordBytes];
  DWORD top = rtlHeapGetTop();
  int found = 0;
  while (!found && rtlDbGetTuple(h, buf)) {
    found = 1;
    unsigned off = 0;
    for (int i = 0; i < fields->count && found; i++) {
      const void* t = rtlFieldType(rtlFieldAt(fields, i));
      const BYTE* a = buf + off;
      const BYTE* b = (const BYTE*)record + off;
      if (rtlTypeKindOf(t) == RtlKindR) {
        double x, y;
        memcpy(&x, a, 8);
        memcpy(&y, b, 8);
        found = x == y;  // NaN never matches
      } else {
        found = teqvv(t, *(const DWORD*)a, *(const DWORD*)b) ? 1 : 0;
      }
      off += rtlValueWidth(t);
    }
    rtlHeapSetTop(top);
  }
  dbclose(h);
  return found;
}

__attribute__((visibility("hidden"))) int rtlFileloStep(RtlStep* s, void* state) {
  FileloState* st = (FileloState*)state;
  const DWORD* fileValue = (const DWORD*)(ULONG_PTR)rtlStepArgs(s)[0];
  DWORD** outs = (DWORD**)(ULONG_PTR)rtlStepArgs(s)[1];
  if (s->alt == -1) {
    recordFields(fileValue);
    s->choices = 2;
    return RTL_STEP_CHOICE;
  }
  if (s->alt == 0) return RTL_STEP_FAIL;
  const RtlFieldListHead* fields = recordFields(fileValue);
  RtlFileHandle* h = nullptr;
  dbopen(fileValue, modeOf((const void*)(ULONG_PTR)fileValue[0]), 1, &h);
  if (st->started) rtlFileSetPosition(h, st->position);
  int got = rtlDbGetTuple(h, st->record);
  rtlFileGetPosition(h, st->position);
  st->started = 1;
  dbclose(h);
  RtlChoicePoint* cp = (RtlChoicePoint*)(ULONG_PTR)CP;
  if (!got) {
    cp->remaining = 1;  // resumed once more with nothing left, it is dropped
    return RTL_STEP_FAIL;
  }
  cp->remaining = 2;  // the choice point lasts as long as records come
  unsigned off = 0;
  for (int i = 0; i < fields->count; i++) {
    const void* t = rtlFieldType(rtlFieldAt(fields, i));
    const BYTE* v = st->record + off;
    unsigned kind = rtlTypeKindOf(t);
    if (kind == RtlKindR) {
      double x;
      memcpy(&x, v, 8);
      reql(outs[i], x, nullptr);
    } else if (kind <= RtlKindS) {
      teqlv(t, outs[i], *(const DWORD*)v);
    } else {
      *outs[i] = *(const DWORD*)v;
    }
    off += rtlValueWidth(t);
  }
  s->result = 1;
  return RTL_STEP_SUCCEED;
}

}  // extern "C"
