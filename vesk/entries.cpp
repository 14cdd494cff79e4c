// The entry table of a compiled module: one row per routine (decorated names), one per type or
// typed constant whose data lies in the module, and "_ModuleDataStart"; the module writer makes
// the export directory from it.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <durel.h>

#include <algorithm>

#include <vesk_symtab.h>

#include "analyser.h"
#include "veskint.h"

namespace {

// Builds a module's export rows in two passes over its symbol list, both run by createBody: one
// only counts, the other fills the array the caller has put in module->entries. The data start
// takes row 0, routines follow in list order, then data rows, and a final sort by export name
// mixes them. The entry points set sm.moduleIndex first, because createBody uses it to tell the
// module's own data from another's. Ownership flags in each row tell VeskSymbDestroyEntryTables
// which strings to free.
const char kDataStartName[] = "_ModuleDataStart";

DWORD routineCount(const VeskSymbNode* s) { return *(const DWORD*)((const BYTE*)s + 34); }
DWORD routineConvention(const VeskSymbNode* s) { return *(const DWORD*)((const BYTE*)s + 30); }
const VeskSymbParam* routineParams(const VeskSymbNode* s) { return (const VeskSymbParam*)((const BYTE*)s + 38); }

// The forward pair of an outside routine: the DLL file name without folder and extension in
// capitals, and the routine's name.
VeskEntryForward* newForward(const VeskSymbNode* s) {
  // The DLL and routine names sit in one more parameter-shaped slot just past the last real
  // parameter, with mode and type reused as string pointers.
  const VeskSymbParam* external = routineParams(s) + routineCount(s);
  const char* dll = (const char*)(ULONG_PTR)external->mode;
  const char* routine = (const char*)external->type;
  if (!dll) dll = "";
  const char* file = dll;
  for (const char* p = dll; *p; p++)
    if (*p == '\\' || *p == '/' || *p == ':') file = p + 1;
  // The search starts at the file name, so a dot in a folder does not count: "C:\lib.v2\gfx.dll"
  // gives n = 3 and "GFX".
  const char* dot = strrchr(file, '.');
  size_t n = dot ? (size_t)(dot - file) : strlen(file);
  VeskEntryForward* f = (VeskEntryForward*)BasClearAlloc(sizeof(VeskEntryForward), TRUE);
  f->dll = (char*)BasAlloc((DWORD)n + 1);
  for (size_t i = 0; i < n; i++) {
    char c = file[i];
    f->dll[i] = (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
  }
  f->dll[n] = 0;
  f->routine = BasAllocAsciiString(routine ? routine : "");
  return f;
}

LPSTR decorate(const VeskSymbNode* s, LPCSTR name) {
  if (!name) name = "";
  // The 40 spare bytes cover "_", "@", the digits of the length and the terminating zero.
  DWORD bytes = (DWORD)strlen(name) + 40;
  LPSTR out = (LPSTR)BasAlloc(bytes);
  if (!out) return NULL;
  if (routineConvention(s) & VeskConvCdecl)
    snprintf(out, bytes, "%s", name);
  else
    snprintf(out, bytes, "_%s@%d", name, VeskSymbCalcParamLength(const_cast<VeskSymbNode*>(s)));
  return out;
}

struct CreateJob {
  ModuleTableEntry* module;
  bool countOnly;  // only count the rows (into rows)
  LONG rows;
};

// Makes the rows of the module's entry table, or with countOnly only counts them: the count a
// build checks before it compiles is the count the table gets.
int createBody(void* arg) {
  CreateJob* job = (CreateJob*)arg;
  ModuleTableEntry* m = job->module;
  VeskEntry* rows = job->countOnly ? NULL : m->entries;
  BOOL resolved = TRUE;
  LONG routines = 0;
  for (VeskSymbNode* s = m->symbols; s; s = s->next)
    if (VESK_SYMB_IS_ROUTINE(s->kind)) routines++;
  LONG routine = 0;
  // Data rows start after the last routine, wherever the symbols stand in the list: with 3
  // routines, rows 1 to 3 are theirs and the first data row is 4.
  LONG count = 1 + routines;
  if (!rows) {
    for (VeskSymbNode* s = m->symbols; s; s = s->next) {
      const void* data = NULL;
      if (s->kind == VeskSymbType)
        data = *(const void* const*)veskPayload(s);
      else if (s->kind == VeskSymbTypedConst)
        data = ((const void* const*)veskPayload(s))[1];
      DWORD module, ordinal, offset;
      // This must accept the same symbols as the fill loop below, or the count would not match the
      // rows written.
      if (data && veskResolvePointer(data, &module, &ordinal, &offset, FALSE) && module == sm.moduleIndex && !ordinal)
        count++;
    }
    job->rows = count;
    return 1;
  }
  memset(&rows[0], 0, sizeof rows[0]);
  // Both names point to the static text, so neither ownership flag is set and the destroy loop
  // leaves them alone.
  rows[0].exportName = const_cast<char*>(kDataStartName);
  rows[0].name = const_cast<char*>(kDataStartName);
  rows[0].flags = VeskEntryData;
  for (VeskSymbNode* s = m->symbols; s; s = s->next) {
    if (VESK_SYMB_IS_ROUTINE(s->kind)) {
      VeskEntry* r = &rows[++routine];
      r->flags = VeskEntryOwnsName | VeskEntryOwnsExportName;
      if (s->flags & VeskSymbPublic) r->flags |= VeskEntryPublic;
      r->name = decorate(s, s->name);
      r->exportName = BasAllocAsciiString(r->name);
      r->ordinal = (DWORD)routine;
      r->forward = NULL;
      if (s->flags & VeskSymbExternal) {
        r->flags |= VeskEntryExternal;
        r->forward = newForward(s);
      }
      continue;
    }
    const void* data = NULL;
    if (s->kind == VeskSymbType)
      data = *(const void* const*)veskPayload(s);
    else if (s->kind == VeskSymbTypedConst)
      data = ((const void* const*)veskPayload(s))[1];
    if (!data) continue;
    DWORD module, ordinal, offset;
    if (!veskResolvePointer(data, &module, &ordinal, &offset, TRUE)) {
      // One unresolved pointer makes the result 0, but the loop goes on, so the other rows are
      // still filled, sorted and counted in entryCount.
      resolved = FALSE;
      continue;
    }
    if (module != sm.moduleIndex || ordinal) continue;  // another module's data: no row
    VeskEntry* r = &rows[count];
    r->address = offset;
    // The name is borrowed from the symbol and must not be freed with the row; only the export
    // name is a copy.
    r->name = const_cast<char*>(s->name);
    r->exportName = BasAllocAsciiString(s->name);
    r->flags = VeskEntryData | VeskEntryOwnsExportName;
    if (s->flags & VeskSymbPublic) r->flags |= VeskEntryPublic;
    // The ordinal is the row's position before sorting, so afterwards it need not match the index.
    r->ordinal = (DWORD)count;
    r->forward = NULL;
    count++;
  }
  // Capitals sort before "_" and small letters after it, so a cdecl routine "Add" moves ahead of
  // "_ModuleDataStart", which then leaves row 0.
  std::stable_sort(rows, rows + count, [](const VeskEntry& a, const VeskEntry& b) {
    return strcmp(a.exportName, b.exportName) < 0;  // strcmp compares as unsigned bytes
  });
  m->entryCount = count;
  return resolved ? 1 : 0;
}

}  // namespace

// Gives an upper bound without resolving pointers: every type and typed constant counts, even one
// whose data lies elsewhere. A null module gives 1.
int __cdecl VeskSymbCalcEntryTableLength(ModuleTableEntry* module) {
  int n = 1;
  for (VeskSymbNode* s = module ? module->symbols : NULL; s; s = s->next)
    if (VESK_SYMB_IS_ROUTINE(s->kind) || s->kind == VeskSymbType || s->kind == VeskSymbTypedConst) n++;
  return n;
}

int __cdecl VeskSymbCreateEntryTables(ModuleTableEntry* module, DWORD index, ModuleTableEntry** modules) {
  if (!module || !module->entries) return 0;
  sm.module = module;
  sm.moduleIndex = index;
  sm.usedModules = (void**)modules;
  CreateJob job = {module, false, 0};
  return veskRunArmed(&createBody, &job);
}

int __cdecl VeskSymbCountEntryRows(ModuleTableEntry* module, DWORD index, ModuleTableEntry** modules) {
  if (!module) return 0;
  sm.module = module;
  sm.moduleIndex = index;
  sm.usedModules = (void**)modules;
  CreateJob job = {module, true, 0};
  // A successful count is at least 1 for the data start row, so 0 can only mean failure.
  return veskRunArmed(&createBody, &job) ? (int)job.rows : 0;
}

void __cdecl VeskSymbDestroyEntryTables(ModuleTableEntry* module) {
  if (!module || !module->entries) return;
  for (LONG i = 0; i < module->entryCount; i++) {
    VeskEntry* r = &module->entries[i];
    if (r->flags & VeskEntryOwnsName) BasFreePointer(&r->name);
    if (r->flags & VeskEntryOwnsExportName) BasFreePointer(&r->exportName);
    // With the flags cleared, a second call does not free the names again. The entries array and
    // entryCount are left as they are.
    r->flags &= ~(DWORD)(VeskEntryOwnsName | VeskEntryOwnsExportName);
    if (r->forward) {
      BasFreePointer(&r->forward->dll);
      BasFreePointer(&r->forward->routine);
      BasFreePointer(&r->forward);
    }
  }
}

int __cdecl VeskSymbCalcParamLength(VeskSymbNode* routine) {
  int bytes = 0;
  DWORD n = routineCount(routine);
  for (DWORD i = 0; i < n; i++) {
    const VeskSymbParam* p = routineParams(routine) + i;
    bool realInput = p->mode == VeskModeIn && p->type && rtlTypeKindOf(p->type) == RtlKindR;
    bytes += realInput ? 8 : 4;
  }
  return bytes;
}

// The caller owns the returned string. The name comes from the argument, while convention and
// length come from the routine.
LPSTR __cdecl VeskSymbCreateDecoratedName(VeskSymbNode* routine, LPCSTR name) { return decorate(routine, name); }

LPSTR __cdecl VeskSymbCreateDecoratedNameA(VeskSymbNode* routine, LPCSTR name) { return decorate(routine, name); }
