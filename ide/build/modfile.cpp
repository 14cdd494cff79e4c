// The module file writer: headers, sections, imports, exports, base relocations and resources of
// a compiled module, all written here (no outside linker).  See modfile.h.
#include "modfile.h"

#include <imagehlp.h>
#include <durel.h>
#include <orbin.h>
#include <vesk_shared.h>
#include <vesk_symtab.h>
#include <zqguard.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <string>
#include <vector>

#include "services.h"

// Writes a compiled module as a 32-bit PE file and reads such files back. linkModule loads the
// process-wide L and runs linkWriteModule, which opens the file, runs writeBody under a fault
// guard, closes the file, stamps its checksum and deletes it after a failure. writeBody resolves
// outside DLLs, sorts the relocations, fixes the section addresses, builds the import map and
// patches the images, then writes the sections and, last, the headers. These steps hand their
// results on through L, so their order matters and only one write can run at a time. The reading
// functions leave L alone and work on a PeFile of their own.
LinkServices linkServices = {};

namespace {
// Null means the system clock. A clock set here supplies the time stamp of every file written
// afterwards.
LONGLONG (*gClock)(void) = nullptr;
}  // namespace

LONGLONG linkSecondsNow(void) { return gClock ? gClock() : (LONGLONG)std::time(nullptr); }
void linkSetClock(LONGLONG (*clock)(void)) { gClock = clock; }

// The program resource tree of a standalone program (made by windres from program.rc at build
// time); its data entries' offsets are relative to the section.
extern "C" const BYTE linkProgramResource[];
extern "C" const DWORD linkProgramResourceSize;

namespace {

const DWORD kSectionAlign = 0x1000;
const DWORD kFileAlign = 0x200;
// The headers end well inside this: the section table starts at 376, and eight rows of 40 bytes
// end at 696, below 1024.
const DWORD kHeadersSize = 0x400;
// 0x80 for the DOS part, 24 for the signature and COFF header and 224 for the optional header make
// 376. writeHeaders fails when its fields do not end exactly here.
const DWORD kSectionTable = 376;
// Marks an unused slot of the import map, so no ordinal or name index may have this value.
const DWORD kFreeKey = 0xFFFFFFFF;

// The step a has to be a power of two. 0x1234 rounded to 0x1000 gives 0x2000; 0 and exact
// multiples stay as they are.
DWORD alignUp(DWORD v, DWORD a) { return (v + a - 1) & ~(a - 1); }

void put16(std::vector<BYTE>& b, DWORD v) {
  b.push_back((BYTE)v);
  b.push_back((BYTE)(v >> 8));
}
void put32(std::vector<BYTE>& b, DWORD v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
// Overwrites four bytes that have to exist already; nothing here checks or grows the vector.
void set32(std::vector<BYTE>& b, DWORD at, DWORD v) { memcpy(&b[at], &v, 4); }
void putText(std::vector<BYTE>& b, const char* s) { b.insert(b.end(), s, s + strlen(s) + 1); }

// The result points into the argument and lives only as long as that text does.
const char* baseName(const char* path) {
  const char* p = path;
  for (const char* q = path; *q; q++)
    if (*q == '\\' || *q == '/' || *q == ':') p = q + 1;
  return p;
}

// The name has no terminator when it fills all eight bytes. virtualSize is the count of bytes in
// use, rawSize the same count rounded up to the file alignment.
struct Section {
  char name[8];
  DWORD characteristics;
  DWORD rva, virtualSize, rawSize, rawPointer;
};

// One outside DLL that `external` routines name.
struct LinkDll {
  std::string base;              // file name without folder, as declared
  // Handed over by readDllExports and freed by linkWriteModule at the end of the write, so names
  // taken from the rows must not be kept longer.
  VeskEntry* rows = nullptr;     // its exports (linkServices.readDllExports)
  LONG count = 0;
  // names, decorated and found run in parallel: one index means the same routine in all three, and
  // that index is also the routine's key in the import map.
  std::vector<std::string> names;      // as declared
  std::vector<std::string> decorated;  // "_name@bytes" for an undecorated declaration, else ""
  std::vector<std::string> found;      // the name the DLL exports it under
};

// The key is an ordinal in the row of a used module and an index into LinkDll::names in the row of
// an outside DLL. The offset counts bytes from the start of the lookup table and is equally valid
// in the address table.
struct Slot {
  DWORD key, offset;
};

// The process-wide tables of the write in progress (one build at a time).
struct Link {
  ModuleTableEntry* entry;
  const char* path;
  bool exe, embed;
  char sourcePath[MAX_PATH];
  std::vector<BYTE> code, data;
  // Both lists stay the caller's nodes: sortRelocs relinks them and applyList changes their flags.
  VeskReloc* codeRelocs;
  VeskReloc* dataRelocs;
  BasOutFile out;
  BYTE buffer[BAS_OUTBUF_SIZE];
  // Just enough for what writeBody makes: seven sections, and .zqsrc as the eighth when the source
  // is embedded.
  Section sec[8];
  int sections;
  DWORD rvaText, rvaData, rvaIdata, iatRva, iatSize, descriptors, lookupSize;
  DWORD rowCount;  // import map rows in use: module count + DLLs
  std::vector<LinkDll> dlls;
  // The rows below the module count belong to the used modules, in their order; the outside DLLs
  // follow, so DLL d has row moduleCount() + d.
  Slot map[LINK_MAP_ROWS][LINK_MAP_SLOTS];
  bool hasDescriptor[LINK_MAP_ROWS];
  DWORD rowStart[LINK_MAP_ROWS];  // offset of the row's first lookup entry
  DWORD timeStamp;
  DWORD exportRva, exportSize, importSize, resourceRva, resourceSize, relocRva, relocSize;
};
Link L;

int moduleCount() { return L.entry->moduleCount; }

// ---- sorting ---------------------------------------------------------------------------------
// Bottom-up merge sort of a relocation list by site, equal sites keeping their order.
VeskReloc* sortRelocs(VeskReloc* list) {
  if (!list) return list;
  // Each pass merges neighbouring runs of width nodes, and a pass with at most one merge leaves
  // the list sorted. Five nodes take three passes, with 3, 2 and 1 merges.
  for (DWORD width = 1;; width *= 2) {
    VeskReloc* head = nullptr;
    VeskReloc** tail = &head;
    VeskReloc* p = list;
    DWORD merges = 0;
    while (p) {
      merges++;
      VeskReloc* q = p;
      DWORD pn = 0;
      // Moves q to the start of the second run. pn ends below width when the list runs out, and q
      // is then null.
      while (q && pn < width) {
        q = q->next;
        pn++;
      }
      DWORD qn = width;
      while (pn > 0 || (qn > 0 && q)) {
        VeskReloc* e;
        if (pn == 0) {
          e = q, q = q->next, qn--;
        } else if (qn == 0 || !q || p->site <= q->site) {
          // Equal sites are taken from the first run, which is what keeps their order.
          e = p, p = p->next, pn--;
        } else {
          e = q, q = q->next, qn--;
        }
        *tail = e;
        tail = &e->next;
      }
      p = q;
    }
    *tail = nullptr;
    list = head;
    if (merges <= 1) return list;
  }
}

// ---- entry rows ------------------------------------------------------------------------------
VeskEntry* ownRow(DWORD ordinal) {
  // A search by ordinal, because the rows stand in the order of their names, as writeExports
  // demands.
  for (LONG i = 0; i < L.entry->entryCount; i++)
    if (L.entry->entries[i].ordinal == ordinal) return &L.entry->entries[i];
  return nullptr;
}

// The outside DLL and name index a forwarded own row goes through; false when not found.
bool findForward(const VeskEntry* row, DWORD* dll, DWORD* index) {
  if (!row->forward || !row->forward->dll || !row->forward->routine) return false;
  for (DWORD d = 0; d < L.dlls.size(); d++) {
    // The forward names its DLL without an extension, so "user32.dll" is cut to "user32" for the
    // comparison. DLL names match in any case, routine names only exactly.
    std::string base = L.dlls[d].base;
    size_t dot = base.rfind('.');
    if (dot != std::string::npos) base.resize(dot);
    if (lstrcmpiA(base.c_str(), row->forward->dll) != 0) continue;
    for (DWORD n = 0; n < L.dlls[d].names.size(); n++)
      if (L.dlls[d].names[n] == row->forward->routine) {
        *dll = d;
        *index = n;
        return true;
      }
  }
  return false;
}

// ---- outside DLLs ----------------------------------------------------------------------------
// Reads the exports of every DLL that `external` routines name and checks each routine's name
// (plain first, then decorated) and argument bytes against them.
bool resolveDllExternals() {
  L.dlls.clear();
  bool ok = true;
  for (VeskSymbNode* s = L.entry->symbols; s; s = s->next) {
    if (!VESK_SYMB_IS_ROUTINE(s->kind) || !(s->flags & VeskSymbExternal)) continue;
    // Payload: convention, count, count {mode, type}, DLL file, routine name in the DLL.
    const BYTE* payload = (const BYTE*)s + sizeof(VeskSymbNode);
    // The parameter list puts the two pointers at an offset that depends on count: with two
    // parameters the DLL file is at 24 and the routine name at 28. Both are read as 4-byte
    // pointers.
    DWORD count;
    memcpy(&count, payload + 4, 4);
    const char* dllFile;
    const char* routine;
    memcpy(&dllFile, payload + 8 + 8 * count, 4);
    memcpy(&routine, payload + 12 + 8 * count, 4);
    if (!dllFile) continue;
    if (!routine) routine = s->name;
    const char* base = baseName(dllFile);
    // DLLs are told apart by file name alone, in any case. Two declarations with different folders
    // share one entry, and the exports are read from the path met first.
    DWORD d = 0;
    while (d < L.dlls.size() && lstrcmpiA(L.dlls[d].base.c_str(), base) != 0) d++;
    if (d == L.dlls.size()) {
      if (d == LINK_MAX_DLLS) {
        MsgPrintf("\nError: Internal tables exceeded. (Too many external DLLs)");
        return false;
      }
      L.dlls.emplace_back();
      L.dlls[d].base = base;
      // A DLL that cannot be read stays in the list with no exports. Each of its routines is then
      // reported below and the loop goes on, so one run shows all the names that fail.
      if (!linkServices.readDllExports ||
          !linkServices.readDllExports(&L.dlls[d].rows, &L.dlls[d].count, dllFile)) {
        MsgPrintf("\nError processing DLL \"%s\"", dllFile);
        L.dlls[d].rows = nullptr;
        L.dlls[d].count = 0;
      }
    }
    LinkDll& dll = L.dlls[d];
    DWORD n = 0;
    while (n < dll.names.size() && dll.names[n] != routine) n++;
    if (n == dll.names.size()) {
      if (n == LINK_MAX_DLL_NAMES) {
        MsgPrintf("\nError: Internal tables exceeded. (Too many externals in \"%s\")", base);
        return false;
      }
      dll.names.push_back(routine);
      std::string dec;
      // A routine "Sum" with 8 bytes of parameters gets "_Sum@8" as its second name to try. A name
      // that already holds "@" is tried only as it stands.
      if (!strchr(routine, '@')) {
        // The standard convention's decoration, whatever the routine's own convention.
        char t[600];
        snprintf(t, sizeof t, "_%s@%d", routine, VeskSymbCalcParamLength(s));
        dec = t;
      }
      dll.decorated.push_back(dec);
      dll.found.push_back("");
    }
    if (!dll.count) {
      MsgPrintf("\nERROR: No entry found for symbol \"%s\" in \"%s\"", routine, dllFile);
      ok = false;
      continue;
    }
    const char* hit = nullptr;
    // The decorated name is looked for only when the plain one is missing, so a plain export wins
    // when the DLL has both.
    for (int pass = 0; pass < 2 && !hit; pass++) {
      const std::string& want = pass == 0 ? dll.names[n] : dll.decorated[n];
      if (want.empty()) continue;
      for (LONG r = 0; r < dll.count; r++)
        if (dll.rows[r].exportName && want == dll.rows[r].exportName) hit = dll.rows[r].exportName;
    }
    if (!hit) {
      MsgPrintf("\nERROR: Failed to find \"%hs\" in \"%s\"", routine, dllFile);
      ok = false;
      continue;
    }
    // The import table and the export forwarders both use this name rather than the declared one,
    // since the loader has to find it in the DLL.
    dll.found[n] = hit;
    char plain[600];
    DWORD bytes;
    // Only a decorated export name tells its argument bytes, so a routine found under a plain name
    // passes without this check.
    if (linkSplitDecoratedName(hit, plain, sizeof plain, &bytes) && bytes != (DWORD)VeskSymbCalcParamLength(s)) {
      MsgPrintf("\nERROR: Incorrect number of arguments for %s", s->name);
      ok = false;
    }
  }
  return ok;
}

// ---- import map ------------------------------------------------------------------------------
bool mapEnter(DWORD row, DWORD key) {
  // The used slots of a row stand at its front without gaps, so the first free one ends the
  // search. A key entered twice keeps a single slot.
  for (DWORD i = 0; i < LINK_MAP_SLOTS; i++) {
    if (L.map[row][i].key == key) return true;
    if (L.map[row][i].key == kFreeKey) {
      L.map[row][i].key = key;
      return true;
    }
  }
  MsgPrintf("\nError: Internal tables exceeded. (Too many imports from one module)");
  return false;
}

const Slot* mapFind(DWORD row, DWORD key) {
  // A row past the ones in use gives null like a missing key, and the callers report that as a
  // missing import slot.
  if (row >= L.rowCount) return nullptr;
  for (DWORD i = 0; i < LINK_MAP_SLOTS && L.map[row][i].key != kFreeKey; i++)
    if (L.map[row][i].key == key) return &L.map[row][i];
  return nullptr;
}

bool mapList(VeskReloc* r) {
  DWORD self = (DWORD)moduleCount();
  for (; r; r = r->next) {
    if (!(r->flags & VeskRelocExport)) continue;
    // An index equal to the module count means the module itself. Its own routines need no import,
    // except a forwarded one, which is imported straight from the outside DLL.
    if (r->module == self) {
      const VeskEntry* row = ownRow(r->ordinal);
      if (row && (row->flags & VeskEntryExternal)) {
        DWORD d, n;
        if (!findForward(row, &d, &n)) {
          MsgPrintf("\nError: Internal tables exceeded. (Too many forwarded externals)");
          return false;
        }
        if (!mapEnter(self + d, n)) return false;
      }
    } else if (r->module < self) {
      if (!mapEnter(r->module, r->ordinal)) return false;
    } else {
      MsgPrintf("\nERROR: relocation at %x names module %d, which the module does not use", r->site, r->module);
      return false;
    }
  }
  return true;
}

bool buildImportMap() {
  L.rowCount = (DWORD)moduleCount() + (DWORD)L.dlls.size();
  if (L.rowCount > LINK_MAP_ROWS) {
    MsgPrintf("\nError: Internal tables exceeded.");
    return false;
  }
  for (DWORD r = 0; r < LINK_MAP_ROWS; r++)
    for (DWORD i = 0; i < LINK_MAP_SLOTS; i++) L.map[r][i] = {kFreeKey, 0};
  if (!mapList(L.codeRelocs) || !mapList(L.dataRelocs)) return false;
  DWORD offset = 0;
  L.descriptors = 0;
  for (DWORD r = 0; r < L.rowCount; r++) {
    // A used module gets a descriptor even when nothing is imported from it, so the file still
    // names it as a dependency. An outside DLL gets one only when a slot is taken.
    bool any = L.map[r][0].key != kFreeKey;
    L.hasDescriptor[r] = r < (DWORD)moduleCount() || any;
    if (!L.hasDescriptor[r]) continue;
    L.rowStart[r] = offset;
    // Offsets run through all rows, with one zero entry after each. Rows of two and one imports
    // get offsets 0, 4 and 12, with terminators at 8 and 16, which makes a lookup table of 20
    // bytes.
    for (DWORD i = 0; i < LINK_MAP_SLOTS && L.map[r][i].key != kFreeKey; i++, offset += 4) L.map[r][i].offset = offset;
    offset += 4;
    L.descriptors++;
  }
  L.lookupSize = offset;
  // The address table follows the descriptors, with one more as terminator, and the lookup table.
  // For two descriptors and 20 bytes of lookup it starts 80 bytes into the section.
  L.iatRva = L.rvaIdata + 20 * (L.descriptors + 1) + L.lookupSize;
  L.iatSize = L.lookupSize;
  return true;
}

// ---- relocations -----------------------------------------------------------------------------
bool applyList(VeskReloc* r, bool codeList) {
  DWORD self = (DWORD)moduleCount();
  for (; r; r = r->next) {
    // The relative flag is a result of this function, not an input. It is cleared first and set
    // again below only for calls inside the module.
    DWORD f = r->flags & ~(DWORD)VeskRelocRelative;
    r->flags = f;
    bool siteCode = (f & VeskRelocSiteCode) != 0;
    // A code relocation sits in the code, a data relocation in the data image: the base
    // relocations are made from the lists on this understanding.
    if (siteCode == ((f & VeskRelocSiteData) != 0) || siteCode != codeList) {
      MsgPrintf("\nDATA ??? flags = %x", f);
      return false;
    }
    std::vector<BYTE>& image = siteCode ? L.code : L.data;
    // Subtracting after the first test avoids the overflow that site + 4 could have. In an image
    // of 10 bytes, site 6 is the last that fits.
    if (r->site > image.size() || image.size() - r->site < 4) {
      MsgPrintf("\nERROR: relocation site %x outside the %s", r->site, siteCode ? "code" : "data");
      return false;
    }
    DWORD value;
    if (!(f & VeskRelocExport)) {
      bool toCode = (f & VeskRelocTargetCode) != 0;
      // Exactly one of the two target flags has to be set; equal answers mean both or neither.
      if (toCode == ((f & VeskRelocTargetData) != 0) || (f & VeskRelocOwnExport)) {
        MsgPrintf("\nDATA ??? flags = %x", f);
        return false;
      }
      DWORD size = toCode ? (DWORD)L.code.size() : (DWORD)L.data.size();
      // A target equal to the size passes: it is the address just past the last byte.
      if (r->target > size) {
        MsgPrintf("\nERROR: relocation target %x outside the %s", r->target, toCode ? "code" : "data");
        return false;
      }
      value = LINK_IMAGE_BASE + r->target + (toCode ? L.rvaText : L.rvaData);
    } else if (r->module != self) {
      if (f != VeskRelocCodeToExport && f != VeskRelocCodeToDataExport && f != VeskRelocDataToExport) {
        MsgPrintf("\nDATA ??? flags = %x", f);
        return false;
      }
      const Slot* s = mapFind(r->module, r->ordinal);
      if (!s) {
        MsgPrintf("\nERROR: no import slot for module %d ordinal %d", r->module, r->ordinal);
        return false;
      }
      // The value is the address of the slot, not of the routine: the loader fills the slot, and
      // the code has to go through it.
      value = LINK_IMAGE_BASE + L.iatRva + s->offset;
    } else {
      const VeskEntry* row = ownRow(r->ordinal);
      if (!row || (f != VeskRelocCodeToExport && f != VeskRelocCodeToOwnEntry)) {
        if (!row)
          MsgPrintf("\nERROR: relocation at %x names ordinal %d, which the module does not export", r->site, r->ordinal);
        else
          MsgPrintf("\nDATA ??? flags = %x", f);
        return false;
      }
      if (f == VeskRelocCodeToExport && (row->flags & VeskEntryExternal)) {
        DWORD d, n;
        const Slot* s = findForward(row, &d, &n) ? mapFind(self + d, n) : nullptr;
        if (!s) {
          MsgPrintf("\nERROR: no import slot for the forwarded routine %s", row->exportName);
          return false;
        }
        value = LINK_IMAGE_BASE + L.iatRva + s->offset + r->target;
      } else if (f == VeskRelocCodeToExport) {
        if ((row->flags & VeskEntryData) || row->address > L.code.size()) {
          MsgPrintf("\nERROR: call at %x to %s, which is not a routine of the module", r->site, row->exportName);
          return false;
        }
        // The target is an offset into the routine (past its outside entry, or 0).
        value = row->address + r->target - r->site - 4;
        // A call is relative to the end of its 4-byte field: address 0x200 called from site 0x100
        // gives 0xFC, and a backward call wraps round as the processor expects. The value stays
        // right when the image moves, so the flag keeps the site out of the base relocations.
        r->flags |= VeskRelocRelative;
      } else {
        if (row->flags & VeskEntryExternal) {
          MsgPrintf("\nERROR: address of the forwarded routine %s", row->exportName);
          return false;
        }
        value = LINK_IMAGE_BASE + r->target + row->address + ((row->flags & VeskEntryData) ? L.rvaData : L.rvaText);
      }
    }
    // Replaces the four bytes; whatever the compiler left at the site is not added in.
    memcpy(&image[r->site], &value, 4);
  }
  return true;
}

// ---- file output -----------------------------------------------------------------------------
bool ok(DWORD rc) { return rc == 0; }

// Starts the next section at a multiple of 0x200 of the file and 0x1000 of the image.
Section* beginSection(const char* name, DWORD characteristics) {
  Section* s = &L.sec[L.sections];
  memset(s, 0, sizeof *s);
  strncpy(s->name, name, 8);
  s->characteristics = characteristics;
  // The address depends on the virtual size of the section before, so endSection has to have run
  // for that one.
  s->rva = L.sections == 0 ? 0x1000 : L.sec[L.sections - 1].rva + alignUp(L.sec[L.sections - 1].virtualSize, kSectionAlign);
  s->rawPointer = alignUp(BasGetFilePosition(&L.out), kFileAlign);
  L.sections++;
  return s;
}

// Ends the section that began last: its size, then zero bytes up to its raw size.
bool endSection(Section* s) {
  if (!ok(BasFlushf(&L.out))) return false;
  // The size is whatever was written since the raw pointer. For 0x234 bytes the raw size is 0x400,
  // and 0x1CC zero bytes follow.
  s->virtualSize = BasGetFilePosition(&L.out) - s->rawPointer;
  s->rawSize = alignUp(s->virtualSize, kFileAlign);
  for (DWORD n = s->virtualSize; n < s->rawSize; n++)
    if (!ok(BasPutByte(&L.out, 0))) return false;
  return true;
}

bool writeSection(const char* name, DWORD characteristics, const std::vector<BYTE>& bytes, DWORD expectRva) {
  Section* s = beginSection(name, characteristics);
  // applyList has already patched addresses into the images on the strength of the planned layout.
  // A section that would land elsewhere fails the write instead of leaving those addresses wrong.
  if (s->rva != expectRva) return false;
  if (!ok(BasSetFilePosition(&L.out, s->rawPointer))) return false;
  if (!bytes.empty() && !ok(BasPutBytes(&L.out, bytes.data(), (DWORD)bytes.size()))) return false;
  return endSection(s);
}

DWORD nextRva() {
  // Valid only after a section has been written and ended.
  const Section& p = L.sec[L.sections - 1];
  return p.rva + alignUp(p.virtualSize, kSectionAlign);
}

// The name under which a used module exports an ordinal.
const char* usedExportName(ModuleTableEntry* m, DWORD ordinal) {
  // A null module finds nothing, the same result as an ordinal without a name.
  for (LONG i = 0; m && i < m->entryCount; i++)
    if (m->entries[i].ordinal == ordinal && m->entries[i].exportName) return m->entries[i].exportName;
  return nullptr;
}

bool writeImports() {
  const DWORD rva = L.rvaIdata;
  const DWORD descBytes = 20 * (L.descriptors + 1);
  // The section holds the descriptors, the lookup table, the address table and then the names. The
  // first three have a known size and are filled in by offset while names are appended.
  const DWORD hintStart = descBytes + 2 * L.lookupSize;
  std::vector<BYTE> b(hintStart, 0);
  DWORD desc = 0;
  for (DWORD r = 0; r < L.rowCount; r++) {
    if (!L.hasDescriptor[r]) continue;
    bool isModule = r < (DWORD)moduleCount();
    ModuleTableEntry* m = isModule ? L.entry->modules[r] : nullptr;
    const char* dllName;
    if (isModule) {
      if (!m || !m->path) {
        MsgPrintf("\nERROR: used module %d has no file", r);
        return false;
      }
      dllName = baseName(m->path);
    } else {
      dllName = L.dlls[r - moduleCount()].base.c_str();
    }
    DWORD first = L.rowStart[r];
    for (DWORD i = 0; i < LINK_MAP_SLOTS && L.map[r][i].key != kFreeKey; i++) {
      const Slot& s = L.map[r][i];
      DWORD hint;
      const char* name;
      if (isModule) {
        // The hint only tells the loader where to look first in the exporter's name table; the
        // name decides. A used module gets the ordinal here, an outside DLL the position among its
        // export rows.
        hint = s.key;
        name = usedExportName(m, s.key);
        if (!name) {
          MsgPrintf("\nERROR: module %s: Failed to find import: %d", m->path, s.key);
          return false;
        }
      } else {
        LinkDll& dll = L.dlls[r - moduleCount()];
        name = dll.found[s.key].c_str();
        hint = s.key;
        for (LONG k = 0; k < dll.count; k++)
          if (dll.rows[k].exportName && dll.found[s.key] == dll.rows[k].exportName) hint = (DWORD)k;
        if (!*name) {
          MsgPrintf("\nERROR: module %s: Failed to find import: %d", dll.base.c_str(), s.key);
          return false;
        }
      }
      DWORD at = (DWORD)b.size();
      put16(b, hint);
      putText(b, name);
      // Keeps the next entry on an even offset. A name of 4 characters takes 2 + 5 bytes, so one
      // more is added.
      if (strlen(name) % 2 == 0) b.push_back(0);
      // Both tables point to the same hint and name. The loader overwrites the address table with
      // real addresses, while the lookup table keeps the names.
      set32(b, descBytes + s.offset, rva + at);
      set32(b, descBytes + L.lookupSize + s.offset, rva + at);
    }
    if (L.map[r][0].key == kFreeKey && isModule && r != 0 && !(L.entry->flags & ModuleQuerySlot))
      MsgPrintf("\nWarning: creating empty import section, module %s never referenced.", dllName);
    DWORD nameAt = (DWORD)b.size();
    putText(b, dllName);
    if (strlen(dllName) % 2 == 0) b.push_back(0);
    // Counted apart from r, because a DLL row without imports has no descriptor and must leave no
    // gap: a zero descriptor would end the table early.
    DWORD d = 20 * desc++;
    set32(b, d + 0, rva + descBytes + first);
    set32(b, d + 4, 0);
    set32(b, d + 8, 0xFFFFFFFF);
    set32(b, d + 12, rva + nameAt);
    set32(b, d + 16, L.iatRva + first);
  }
  set32(b, 20 * desc + 8, 0xFFFFFFFF);
  L.importSize = descBytes;
  return writeSection(".idata", 0xC0000040, b, rva);
}

bool writeExports() {
  const DWORD rva = nextRva();
  const DWORD n = (DWORD)L.entry->entryCount;
  VeskEntry* rows = L.entry->entries;
  std::vector<const VeskEntry*> byOrdinal(n, nullptr);
  for (DWORD i = 0; i < n; i++) {
    // n rows with different ordinals below n fill every place of byOrdinal, so the loops below
    // need no null test. A gap or a duplicate is refused here.
    if (!rows[i].exportName || rows[i].ordinal >= n || byOrdinal[rows[i].ordinal]) {
      MsgPrintf("\nError creating entry table.\n");
      return false;
    }
    byOrdinal[rows[i].ordinal] = &rows[i];
    // The loader finds names by binary search: the rows must be in strict byte order.
    if (i > 0 && strcmp(rows[i - 1].exportName, rows[i].exportName) >= 0) {
      MsgPrintf("\nError creating entry table.\n");
      return false;
    }
  }
  // The directory is followed by addresses, name ordinals and name pointers. With three entries
  // they start at 40, 52 and 58, and the strings at 70.
  std::vector<BYTE> b(40 + 10 * n, 0);
  DWORD strings = 40 + 10 * n;
  const char* modName = baseName(L.path);
  putText(b, modName);
  std::vector<DWORD> nameAt(n);
  for (DWORD i = 0; i < n; i++) {
    nameAt[i] = rva + (DWORD)b.size();
    putText(b, rows[i].exportName);
  }
  for (DWORD o = 0; o < n; o++) {
    const VeskEntry* row = byOrdinal[o];
    DWORD value;
    if (row->flags & VeskEntryExternal) {
      DWORD d, k;
      if (!findForward(row, &d, &k)) {
        MsgPrintf("\nERROR: No entry found for symbol \"%s\"", row->exportName);
        return false;
      }
      // An address inside the export directory's own range is taken by the loader as a forwarder
      // text "dll.routine", so the text goes into this section and the entry points to it.
      value = rva + (DWORD)b.size();
      std::string dll = row->forward->dll;
      std::string text = dll + "." + L.dlls[d].found[k];
      putText(b, text.c_str());
    } else if (row->flags & VeskEntryData) {
      value = row->address + L.rvaData;
    } else {
      value = row->address + L.rvaText;
    }
    set32(b, 40 + 4 * o, value);
  }
  // Row i of the ordinal table belongs to row i of the name table, and its value picks the entry
  // in the address table. The ordinals count from 0, as the base field below says.
  for (DWORD i = 0; i < n; i++) {
    b[40 + 4 * n + 2 * i] = (BYTE)rows[i].ordinal;
    b[40 + 4 * n + 2 * i + 1] = (BYTE)(rows[i].ordinal >> 8);
    set32(b, 40 + 6 * n + 4 * i, nameAt[i]);
  }
  set32(b, 4, L.timeStamp);
  b[8] = 1;  // major version 1, minor 0
  set32(b, 12, rva + strings);
  set32(b, 16, 0);
  set32(b, 20, n);
  set32(b, 24, n);
  set32(b, 28, rva + 40);
  set32(b, 32, rva + 40 + 6 * n);
  set32(b, 36, rva + 40 + 4 * n);
  L.exportRva = rva;
  // The size covers the strings as well. Forwarder texts outside it would be taken for code
  // addresses.
  L.exportSize = (DWORD)b.size();
  return writeSection(".rdata", 0x40000040, b, rva);
}

bool writeSymtab() {
  // The length of the symbols is known only once they are written, so this section has no planned
  // address, and the ones after it take theirs from nextRva.
  Section* s = beginSection(".symtab", 0x42000040);
  if (!ok(BasSetFilePosition(&L.out, s->rawPointer))) return false;
  // The module count goes into the upper 16 bits and the lower ones stay: flags 0x12 with three
  // modules become 0x00030012. This changes the caller's entry, not only the file.
  L.entry->flags = (L.entry->flags & 0xFFFF) | ((DWORD)moduleCount() << 16);
  sm.module = L.entry;
  if (!VeskSymbWriteSymbols(&L.out, L.entry->symbols)) {
    MsgPrintf("\nERROR: Failed to write the symbol table.");
    return false;
  }
  return endSection(s);
}

void relocPages(std::vector<BYTE>& b, VeskReloc* r, DWORD size, DWORD rva, DWORD skip) {
  // A size of 0 gives no pages. Otherwise each page gets a block, even one without entries.
  DWORD pages = (size + 4095) / 4096;
  for (DWORD p = 0; p < pages; p++) {
    std::vector<WORD> entries;
    // r is never set back, so each page takes up where the last one stopped. This works only on a
    // list sorted by site.
    while (r && r->site < (p + 1) * 4096) {
      // The upper four bits are type 3, a full 32-bit address, and the rest is the offset in the
      // page: site 0x1234 is entry 0x3234 of page 1.
      if (!(r->flags & skip) && r->site >= p * 4096) entries.push_back((WORD)(0x3000 | (r->site & 0xFFF)));
      r = r->next;
    }
    // The padding entry has type 0, which the loader ignores. It keeps each block a multiple of
    // four bytes, so three entries make a block of 8 + 8 = 16.
    if (entries.size() % 2) entries.push_back(0);
    put32(b, rva + p * 4096);
    put32(b, 8 + 2 * (DWORD)entries.size());
    for (WORD e : entries) put16(b, e);
  }
}

bool writeBaseRelocs() {
  std::vector<BYTE> b;
  // Has to run after applyList, which marks the relative sites that are left out here.
  relocPages(b, L.codeRelocs, (DWORD)L.code.size(), L.rvaText, VeskRelocSiteData | VeskRelocRelative);
  relocPages(b, L.dataRelocs, (DWORD)L.data.size(), L.rvaData, VeskRelocSiteCode | VeskRelocRelative);
  L.relocRva = nextRva();
  L.relocSize = (DWORD)b.size();
  return writeSection(".reloc", 0x42000040, b, L.relocRva);
}

// Adds delta to the OffsetToData of every data entry under the directory at dir.
bool relocateResources(std::vector<BYTE>& b, DWORD dir, DWORD delta, int depth) {
  // The depth limit ends the walk even if a directory points back to itself.
  if (depth > 3 || dir + 16 > b.size()) return false;
  // Named entries and numbered entries are counted in separate fields but stand in one run.
  DWORD entries = (DWORD)(b[dir + 12] | b[dir + 13] << 8) + (DWORD)(b[dir + 14] | b[dir + 15] << 8);
  for (DWORD i = 0; i < entries; i++) {
    DWORD e = dir + 16 + 8 * i, target;
    if (e + 8 > b.size()) return false;
    memcpy(&target, &b[e + 4], 4);
    // The high bit marks a subdirectory; without it the value is the offset of a 16-byte data
    // entry, whose first field has to become an image address.
    if (target & 0x80000000) {
      if (!relocateResources(b, target & 0x7FFFFFFF, delta, depth + 1)) return false;
    } else {
      if (target + 16 > b.size()) return false;
      DWORD off;
      memcpy(&off, &b[target], 4);
      set32(b, target, off + delta);
    }
  }
  return true;
}

bool writeResources() {
  std::vector<BYTE> b;
  L.resourceRva = nextRva();
  if (L.exe) {
    // Works on a copy, because the offsets added depend on where this module's resource section
    // lies.
    b.assign(linkProgramResource, linkProgramResource + linkProgramResourceSize);
    if (!relocateResources(b, 0, L.resourceRva, 0)) return false;
  } else {
    // Sixteen zero bytes are a resource directory without entries.
    b.assign(16, 0);
  }
  L.resourceSize = (DWORD)b.size();
  return writeSection(".rsrc", 0x40000040, b, L.resourceRva);
}

bool writeSource() {
  DWORD size = 0;
  LPSTR text = nullptr;
  if (BasReadFileIn(L.sourcePath, &size, &text) != 0) {
    MsgPrintf("\nERROR: Failed to read \"%s\"", L.sourcePath);
    return false;
  }
  std::vector<BYTE> b;
  // The section holds the number 1, the file name with its terminator and the source text without
  // one, so the end of the text comes from the section size.
  put32(b, 1);
  putText(b, baseName(L.sourcePath));
  b.insert(b.end(), text, text + size);
  BasFree(text);
  return writeSection(".zqsrc", 0x42000040, b, nextRva());
}

bool writeHeaders() {
  std::vector<BYTE> h(kHeadersSize, 0);
  // DOS header and the real-mode stub that prints its message and exits.
  static const BYTE stub[] = {0x0E, 0x1F, 0xBA, 0x0E, 0x00, 0xB4, 0x09, 0xCD, 0x21, 0xB8, 0x01, 0x4C, 0xCD, 0x21};
  static const char stubText[] = "This program cannot be run in DOS mode.\r\r\n$";
  h[0] = 'M', h[1] = 'Z';
  const WORD dos[] = {0x90, 3, 0, 4, 0, 0xFFFF, 0, 0xB8, 0, 0, 0, 0x40};
  for (int i = 0; i < 12; i++) h[2 + 2 * i] = (BYTE)dos[i], h[3 + 2 * i] = (BYTE)(dos[i] >> 8);
  set32(h, 0x3C, 0x80);
  memcpy(&h[0x40], stub, sizeof stub);
  memcpy(&h[0x40 + sizeof stub], stubText, sizeof stubText - 1);
  // Signature and COFF header.
  h[0x80] = 'P', h[0x81] = 'E';
  DWORD at = 0x84;
  // Both helpers write at the running position and move it on, so the order of the calls below is
  // the layout of the headers.
  auto w16 = [&](DWORD v) { h[at] = (BYTE)v, h[at + 1] = (BYTE)(v >> 8), at += 2; };
  auto w32 = [&](DWORD v) { set32(h, at, v), at += 4; };
  w16(0x14C);
  w16((DWORD)L.sections);
  w32(L.timeStamp);
  w32(0);
  w32(0);
  // The size of the optional header: 96 bytes of fields and 16 directories of 8 bytes.
  w16(224);
  w16(L.exe ? 0x010E : 0x210E);
  // Optional header.
  DWORD initialized = 0, image = 0x1000;
  for (int i = 0; i < L.sections; i++) {
    // The 0x40 bit marks a section with initialized data. The image size, in contrast, counts
    // every section, rounded to pages, on top of one page for the headers.
    if (L.sec[i].characteristics & 0x40) initialized += L.sec[i].rawSize;
    image += alignUp(L.sec[i].virtualSize, kSectionAlign);
  }
  w16(0x10B);
  h[at++] = 5, h[at++] = 2;
  w32(L.sec[0].rawSize);
  w32(initialized);
  w32(0);
  w32(L.sec[0].rva);  // entry point: the start of the code
  w32(0x1000);
  // Rows 0 and 1 are taken to be .text and .data, so writeBody has to write these two first.
  w32(L.sec[1].rva);
  w32(LINK_IMAGE_BASE);
  w32(kSectionAlign);
  w32(kFileAlign);
  w16(3), w16(1);  // operating system 3.1
  w16(0), w16(0);  // image version
  w16(4), w16(0);  // subsystem 4.0
  w32(0);
  w32(image);
  w32(kHeadersSize);
  w32(0);  // the checksum, filled in when the whole file is written (stampChecksum)
  w16(2);  // GUI
  w16(0);
  w32(0x100000), w32(0x1000), w32(0x100000), w32(0x1000);
  w32(0);
  w32(16);
  DWORD dirs[16][2] = {};
  // The places are fixed by the PE format: 0 exports, 1 imports, 2 resources, 5 base relocations,
  // 12 the import address table. The others stay zero.
  dirs[0][0] = L.exportRva, dirs[0][1] = L.exportSize;
  dirs[1][0] = L.rvaIdata, dirs[1][1] = L.importSize;
  dirs[2][0] = L.resourceRva, dirs[2][1] = L.resourceSize;
  dirs[5][0] = L.relocRva, dirs[5][1] = L.relocSize;
  dirs[12][0] = L.iatRva, dirs[12][1] = L.iatSize;
  for (auto& d : dirs) w32(d[0]), w32(d[1]);
  if (at != kSectionTable) return false;
  for (int i = 0; i < L.sections; i++) {
    memcpy(&h[at], L.sec[i].name, 8);
    at += 8;
    w32(L.sec[i].virtualSize);
    w32(L.sec[i].rva);
    w32(L.sec[i].rawSize);
    w32(L.sec[i].rawPointer);
    w32(0), w32(0), w16(0), w16(0);
    w32(L.sec[i].characteristics);
  }
  // Goes into the space writeBody left free at the start of the file. The headers come last
  // because they need the final size and place of every section.
  return ok(BasWriteAt(&L.out, 0, h.data(), kHeadersSize));
}

// Steps 5 to 16 of a write, with the file open.
DWORD writeBody(void*) {
  ModuleTableEntry* e = L.entry;
  if (!e->entries || e->entryCount < 1 || !VeskSymbCreateEntryTables(e, (DWORD)e->moduleCount, e->modules)) {
    MsgPrintf("\nError creating entry table.\n");
    return 0;
  }
  if (e->entryCount > LINK_MAX_ENTRIES) {
    MsgPrintf("\nInternal table overflow. Split the module.\n");
    return 0;
  }
  if (!resolveDllExternals()) return 0;
  if (L.code.empty()) {
    // The entry point is the start of the code: a module always has its entry stub.
    MsgPrintf("\nERROR: The module has no code.");
    return 0;
  }
  // relocPages needs the lists in the order of their sites.
  L.codeRelocs = sortRelocs(L.codeRelocs);
  L.dataRelocs = sortRelocs(L.dataRelocs);
  // Without this byte an empty data image would take no address space, and .data and .idata would
  // be planned at the same address.
  if (L.data.empty()) L.data.push_back(0);
  L.sections = 0;
  // Read once, so the file header and the export directory carry the same stamp.
  L.timeStamp = (DWORD)linkSecondsNow();
  L.rvaText = 0x1000;
  // The plan has to agree with what beginSection works out later. For 0x1234 bytes of code, .data
  // starts at 0x3000.
  L.rvaData = 0x1000 + alignUp((DWORD)L.code.size(), kSectionAlign);
  L.rvaIdata = L.rvaData + alignUp((DWORD)L.data.size(), kSectionAlign);
  // Needs the address of .idata and the list of DLLs from resolveDllExternals; it settles the slot
  // addresses that applyList writes into the code and data.
  if (!buildImportMap()) return 0;
  if (!applyList(L.codeRelocs, true) || !applyList(L.dataRelocs, false)) return 0;
  if (!ok(BasSetFilePosition(&L.out, kHeadersSize))) return 0;
  if (!writeSection(".text", 0x60000020, L.code, L.rvaText)) return 0;
  if (!writeSection(".data", 0xC0000040, L.data, L.rvaData)) return 0;
  // The order is part of the layout: from the exports on, each section's address follows from the
  // size of the one before.
  if (!writeImports() || !writeExports() || !writeSymtab() || !writeBaseRelocs() || !writeResources()) return 0;
  if (L.embed && !writeSource()) return 0;
  if (!writeHeaders()) return 0;
  return 1;
}

// Fills the CheckSum field of the file just written with the checksum of its bytes.
bool stampChecksum(const char* path) {
  DWORD size = 0, header = 0, sum = 0;
  LPSTR block = nullptr;
  // Reads the finished file back, so it has to be closed and complete by now; any later change to
  // it would make the checksum wrong.
  if (BasReadFileIn(path, &size, &block) != 0 || !block) return false;
  // The headers begin at 0x80 (e_lfanew): the field lies 4 + 20 + 64 bytes on.
  bool ours = CheckSumMappedFile(block, size, &header, &sum) == (PIMAGE_NT_HEADERS)(block + 0x80);
  BasFree(block);
  if (!ours) return false;
  HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE) return false;
  BYTE bytes[4] = {(BYTE)sum, (BYTE)(sum >> 8), (BYTE)(sum >> 16), (BYTE)(sum >> 24)};
  DWORD wrote = 0;
  bool done = SetFilePointer(h, LINK_CHECKSUM_OFFSET, NULL, FILE_BEGIN) == LINK_CHECKSUM_OFFSET &&
              WriteFile(h, bytes, 4, &wrote, NULL) && wrote == 4;
  // CloseHandle stands first so that the handle is closed even when the write failed.
  return CloseHandle(h) && done;
}

// Why the module file could not be created: a file another process holds is "in use".
const char* createFailure(DWORD error) {
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return "File may be in use";
  if (error == ERROR_ACCESS_DENIED) return "Access denied: the file or its folder cannot be written";
  return ideErrorText(error);
}

LONG onFault(EXCEPTION_POINTERS* ep, void*) {
  // Only an access violation is turned into a failed write; other exceptions go on to the handlers
  // further out.
  DWORD code = ep->ExceptionRecord->ExceptionCode;
  return code == EXCEPTION_ACCESS_VIOLATION ? EXCEPTION_EXECUTE_HANDLER : EXCEPTION_CONTINUE_SEARCH;
}

int linkWriteModule() {
  ModuleTableEntry* e = L.entry;
  L.embed = false;
  DWORD bldflags = 0;
  // The call also fills L.sourcePath, which writeSource reads later, so the source is embedded
  // only when it was found and its flag is set.
  if (linkServices.findSource && linkServices.findSource(e, L.sourcePath, &bldflags))
    L.embed = (bldflags & LINK_BLD_EMBED_SOURCE) != 0;
  L.path = L.exe ? (linkServices.exePath ? linkServices.exePath() : nullptr) : e->path;
  if (!L.path || !*L.path) {
    MsgPrintf("\n\nERROR: Failed to create \"%s\". (File may be in use)", L.path ? L.path : "");
    return 0;
  }
  // A service that is not set is skipped, while one that fails ends the write before any file is
  // touched. Unmapping comes before opening, because Windows does not let a mapped image be
  // overwritten.
  if (linkServices.ensureReleaseDir && !linkServices.ensureReleaseDir(L.path)) return 0;
  if (linkServices.unmapModule && !linkServices.unmapModule(e)) return 0;
  if (gIDEFlags & 0x4000) MsgPrintf("\nWriting out file \"%s\"...", L.path);
  memset(&L.out, 0, sizeof L.out);
  if (DWORD error = BasOpenf(&L.out, L.path, L.buffer, BAS_OPEN_WRITE)) {
    MsgPrintf("\n\nERROR: Failed to create \"%s\". (%s)", L.path, createFailure(error));
    return 0;
  }
  DWORD result = 0;
  EXCEPTION_RECORD record;
  // Guarded on its own, so that after a fault in the body the file is still closed, the tables are
  // freed and the unfinished file is deleted below.
  if (ZqGuardedCall(writeBody, nullptr, onFault, nullptr, &result, &record) != 0) {
    MsgPrintf("\nERROR: Unexpected error creating the file.\n");
    result = 0;
  }
  // A write that failed (a full disk) keeps its error in the record, and closing reports it.
  if (DWORD error = BasClosef(&L.out)) {
    MsgPrintf("\n\nERROR: Failed to write \"%s\". (%s)", L.path, ideErrorText(error));
    result = 0;
  } else if (result && !stampChecksum(L.path)) {
    MsgPrintf("\nERROR: Failed to write the checksum of \"%s\" [%d]", L.path, (int)GetLastError());
    result = 0;
  }
  // Reached after success and failure alike, which is why the steps above set result instead of
  // returning.
  VeskSymbDestroyEntryTables(e);
  for (LinkDll& d : L.dlls) BasFree(d.rows);
  L.dlls.clear();
  if (result) {
    MsgPrintf("\nCreated %s", L.path);
  } else {
    // An incomplete file must never be taken for a module.
    DeleteFileA(L.path);
  }
  return (int)result;
}

}  // namespace

int linkModule(ModuleTableEntry* entry, const BYTE* code, DWORD codeSize, VeskReloc* codeRelocs, const BYTE* data,
               DWORD dataSize, VeskReloc* dataRelocs, int exe) {
  L.entry = entry;
  L.exe = exe != 0;
  // The code and data are copied, so patching leaves the caller's bytes alone. The relocation
  // lists are not: they come back reordered and with changed flags.
  L.code.assign(code, code + codeSize);
  L.data.assign(data, data + dataSize);
  L.codeRelocs = codeRelocs;
  L.dataRelocs = dataRelocs;
  // A fault outside the body's own guard (its set-up, the clean-up) ends the write as well.
  DWORD r = 0;
  EXCEPTION_RECORD record;
  if (ZqGuardedCall([](void*) -> DWORD { return (DWORD)linkWriteModule(); }, nullptr, onFault, nullptr, &r, &record) != 0) {
    MsgPrintf("\nERROR: Unexpected error creating \"%s\".\nPlease retry the operation. If the problem persists, please "
              "file a bug report\n",
              entry && entry->path ? entry->path : "");
    r = 0;
  }
  L.code.clear();
  L.data.clear();
  return (int)r;
}

// ---- splitting names and reading written files ---------------------------------------------------
int linkSplitDecoratedName(LPCSTR name, LPSTR out, DWORD outSize, DWORD* argBytes) {
  *argBytes = 0;
  const char* at = strchr(name, '@');
  if (!at) {
    snprintf(out, outSize, "%s", name);
    return 0;
  }
  // The underscore is dropped only from a decorated name: "_Sum@8" gives "Sum" and 8, while "_Sum"
  // without "@" is copied whole. Text longer than the buffer is cut.
  const char* from = name[0] == '_' ? name + 1 : name;
  snprintf(out, outSize, "%.*s", (int)(at - from), from);
  *argBytes = (DWORD)strtoul(at + 1, nullptr, 10);
  return 1;
}

namespace {

// A module file in memory, read as a file (not mapped): section lookup and RVA translation.
struct PeFile {
  std::vector<BYTE> bytes;
  DWORD sections = 0, table = 0;
  bool mapped = false;  // an image mapped by the loader: RVA = offset

  // Written as a subtraction, so that a large offset or size from a damaged file cannot wrap round
  // and seem to fit.
  bool fits(DWORD at, DWORD n) const { return at <= bytes.size() && bytes.size() - at >= n; }
  DWORD u32(DWORD at) const {
    DWORD v = 0;
    // A field outside the bytes reads as 0, which the callers treat as absent.
    if (fits(at, 4)) memcpy(&v, &bytes[at], 4);
    return v;
  }
  bool parse() {
    if (!fits(0, 64) || bytes[0] != 'M' || bytes[1] != 'Z') return false;
    DWORD pe = u32(0x3C);
    if (!fits(pe, 24) || memcmp(&bytes[pe], "PE\0\0", 4) != 0) return false;
    sections = (DWORD)(bytes[pe + 6] | bytes[pe + 7] << 8);
    // The section table starts after the optional header, whose size the COFF header gives. In a
    // file written here that is 0x80 + 24 + 224 = 376.
    table = pe + 24 + (DWORD)(bytes[pe + 20] | bytes[pe + 21] << 8);
    // Once this holds, the loops over the sections can index their rows without further tests.
    return fits(table, 40 * sections);
  }
  DWORD timeStamp() const { return u32(u32(0x3C) + 8); }
  // The section of that name: its file offset and VirtualSize; false when there is none.
  bool find(const char* name, DWORD* offset, DWORD* size, DWORD* raw = nullptr) const {
    for (DWORD i = 0; i < sections; i++) {
      DWORD s = table + 40 * i;
      // Compares at most eight characters, since a name that fills the field has no terminator.
      if (strncmp((const char*)&bytes[s], name, 8) != 0) continue;
      *size = u32(s + 8);
      *offset = mapped ? u32(s + 12) : u32(s + 20);
      if (raw) *raw = u32(s + 16);
      // Only the bytes present in the file are checked. The size handed back is still the virtual
      // one, so a caller that reads all of it has to test that range itself.
      return fits(*offset, mapped ? *size : std::min(*size, u32(s + 16)));
    }
    return false;
  }
  // File offset of an RVA (0 when no section holds it).
  DWORD at(DWORD rva) const {
    if (mapped) return rva;
    for (DWORD i = 0; i < sections; i++) {
      DWORD s = table + 40 * i, va = u32(s + 12), vs = u32(s + 8);
      // With a section at address 0x3000 and raw pointer 0x1A00, address 0x3010 is found at file
      // offset 0x1A10.
      if (rva >= va && rva < va + vs) return rva - va + u32(s + 20);
    }
    return 0;
  }
};

bool readFile(LPCSTR path, PeFile* f) {
  DWORD size = 0;
  LPSTR block = nullptr;
  if (BasReadFileIn(path, &size, &block) != 0) return false;
  f->bytes.assign((BYTE*)block, (BYTE*)block + size);
  BasFree(block);
  return f->parse();
}

LPSTR importNames(const PeFile& f, DWORD* count) {
  *count = 0;
  DWORD pe = f.u32(0x3C);
  // Directory 1, the imports: 24 bytes of signature and COFF header, 96 of optional header fields
  // and 8 for directory 0 lie before it.
  DWORD dir = f.at(f.u32(pe + 24 + 96 + 8));
  if (!dir) return nullptr;
  std::string all;
  // The walk ends at the terminator: a descriptor whose Name or FirstThunk is 0.
  for (DWORD d = dir; f.fits(d, 20) && f.u32(d + 12) && f.u32(d + 16); d += 20) {
    DWORD name = f.at(f.u32(d + 12));
    if (!name) return nullptr;
    for (DWORD i = name; i < f.bytes.size() && f.bytes[i]; i++) all += (char)f.bytes[i];
    all += '\0';
    ++*count;
  }
  // The result is one block, each name with its terminator and one more zero at the end, as in
  // "a.dll", 0, "b.dll", 0, 0. It passes to the caller.
  LPSTR out = (LPSTR)BasAlloc((DWORD)all.size() + 1);
  if (!out) return nullptr;
  memcpy(out, all.data(), all.size());
  out[all.size()] = 0;
  return out;
}

}  // namespace

LPSTR linkReadImportNames(const BYTE* image, DWORD* count) {
  // The headers tell the size of the image.
  PeFile f;
  f.mapped = true;
  DWORD pe;
  memcpy(&pe, image + 0x3C, 4);
  DWORD sizeOfImage;
  memcpy(&sizeOfImage, image + pe + 24 + 56, 4);
  // Copies the whole image, so all of its SizeOfImage bytes have to be readable. The result does
  // not depend on the image staying loaded.
  f.bytes.assign(image, image + sizeOfImage);
  if (!f.parse()) {
    *count = 0;
    return nullptr;
  }
  return importNames(f, count);
}

int linkReadFileImportNames(LPCSTR path, LPSTR* names, DWORD* count) {
  *names = nullptr;
  *count = 0;
  PeFile f;
  if (!path || !readFile(path, &f)) return 0;
  *names = importNames(f, count);
  // importNames may have counted some names before it gave up, so the count is reset. The return
  // value is still 1: the file was readable as PE and only gave no names.
  if (!*names) *count = 0;
  return 1;
}

int linkReadStampAndImports(LPCSTR path, DWORD* timeStamp, LPSTR* names, DWORD* count) {
  *timeStamp = 0;
  *names = nullptr;
  *count = 0;
  PeFile f;
  if (!path || !readFile(path, &f)) return 0;
  *timeStamp = f.timeStamp();
  *names = importNames(f, count);
  if (!*names) *count = 0;
  return 1;
}

int linkReadModuleUses(LPCSTR path, LPSTR* names, DWORD* nameCount, ULONGLONG* timeStamp) {
  PeFile f;
  DWORD off, size;
  // The section has to be large enough for the symbol table header before VeskSymbGetNumberOfUses
  // is given a pointer to it.
  if (!readFile(path, &f) || !f.find(".symtab", &off, &size) || size < sizeof(VeskSymtabHeader) ||
      !f.fits(off, sizeof(VeskSymtabHeader)))
    return 0;
  int uses = VeskSymbGetNumberOfUses(path, &f.bytes[off]);
  // On this and the earlier failure the outputs are left untouched, so the caller may read them
  // only after a result above 0.
  if (uses <= 0) return 0;
  if (timeStamp) *timeStamp = f.timeStamp();
  if (names) {
    DWORD n = 0;
    *names = importNames(f, &n);
    if (nameCount) *nameCount = n;
  }
  return uses;
}

int linkIsModuleFile(LPCSTR path) {
  PeFile f;
  DWORD off, size;
  // The .symtab section is what tells a module from any other PE file; its contents are not looked
  // at.
  return path && readFile(path, &f) && f.find(".symtab", &off, &size) ? 1 : 0;
}

int linkIsPeFile(LPCSTR path) {
  PeFile f;
  return path && readFile(path, &f) ? 1 : 0;
}

LinkFileCheck linkCheckModuleFile(LPCSTR path) {
  DWORD size = 0, header = 0, sum = 0;
  LPSTR block = nullptr;
  if (!path || BasReadFileIn(path, &size, &block) != 0 || !block) return LinkFileMissing;
  bool pe = CheckSumMappedFile(block, size, &header, &sum) != NULL;
  BasFree(block);
  if (!pe) return LinkFileDamaged;
  // A zero field means that no checksum was ever written, which is reported apart from one that
  // does not match.
  if (header == 0) return LinkFileUnchecked;
  return header == sum ? LinkFileIntact : LinkFileDamaged;
}

BYTE* linkReadSourceSection(LPCSTR path, DWORD* size) {
  PeFile f;
  DWORD off, vs, raw;
  if (!readFile(path, &f) || !f.find(".zqsrc", &off, &vs, &raw) || !f.fits(off, vs)) return nullptr;
  // The block has the section's rounded raw size when that is larger, but only vs bytes are
  // copied, and *size gives that true length.
  BYTE* out = (BYTE*)BasClearAlloc(std::max(raw, vs), TRUE);
  if (!out) return nullptr;
  memcpy(out, &f.bytes[off], vs);
  *size = vs;
  return out;
}
