// The source and disassembly view of a debug session: breakpoint and execution glyphs drawn into
// source editors after every paint, breakpoint marks in the "Machine_Code" listing, the stop
// position shown, the caret turned into a code address, the mouse cursor over code, data tips,
// and the small cache of the program's memory that listings are made from.
#include "debug.h"

#include <cstdio>
#include <cstring>

#include "ide.h"

int(WINAPI* gDebugDrawGlyph)(EdiDoc* editor, int line, int column, int type) = &EdiDrawSrcBreakpoint;

namespace {

const char kListingName[] = "Machine_Code";
const int kAddressColumns = 11;  // " %08Xh "
const int kBytesField = 22;      // the instruction's bytes, padded with blanks to this width
const DWORD kMarkEnabled = 1, kMarkDisabled = 2;
const int kGlyphEnabled = 1, kGlyphDisabled = 2, kGlyphExecution = 4;
const int kCodeCursor = 106;

// The breakpoint whose removal is being handled: the library may still list it meanwhile.
const Breakpoint* gRemoving;

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// One listing line: its address, and the instruction's length from its bytes (0 when their
// digits do not pair up).  The bytes are counted within their field only, so that a mnemonic
// written straight after a full field ("add", "dec") does not count.
int parseLine(const char* text, int length, DWORD* address, DWORD* bytes) {
  if (length <= 10 || text[0] != ' ' || text[9] != 'h' || text[10] != ' ') return 0;
  DWORD a = 0;
  for (int i = 1; i <= 8; i++) {
    int v = hexValue(text[i]);
    if (v < 0) return 0;
    a = (a << 4) | (DWORD)v;
  }
  int digits = 0;
  for (int i = kAddressColumns; i < length && i < kAddressColumns + kBytesField && hexValue(text[i]) >= 0; i++) digits++;
  if (address) *address = a;
  if (bytes) *bytes = (digits % 2) ? 0 : (DWORD)(digits / 2);
  return 1;
}

bool sameFile(LPCSTR a, LPCSTR b) { return a && b && *a && *b && (!lstrcmpiA(a, b) || ideSamePath(a, b)); }

EdiLine* lineAt(EdiDoc* doc, int index) {
  int i = 0;
  for (EdiLine* n = doc ? doc->head.next : nullptr; n; n = n->next, i++)
    if (i == index) return n;
  return nullptr;
}

// Listed breakpoints, in the library's order (its own stepping ones left out).
template <typename F>
void eachBreakpoint(F f) {
  if (!debugIsAvailable() || !gDebug.lib.GetBreakpointsList) return;
  for (Breakpoint* bp = gDebug.lib.GetBreakpointsList(); bp; bp = bp->next)
    if (bp != gRemoving && !(bp->flags & ZQDBG_BP_UNLISTED)) f(bp);
}

void markListingLine(EdiDoc* listing, const Breakpoint* bp, int removed) {
  if (!listing || !bp->address) return;
  int line = debugListingLine(listing, bp->address);
  if (line < 0) return;
  if (removed) {
    EdiClearLine(listing, line, kMarkEnabled | kMarkDisabled);
  } else if (bp->flags & ZQDBG_BP_ENABLED) {
    EdiClearLine(listing, line, kMarkDisabled);
    EdiMarkLine(listing, line, kMarkEnabled);
  } else {
    EdiClearLine(listing, line, kMarkEnabled);
    EdiMarkLine(listing, line, kMarkDisabled);
  }
}

// ---- editor callbacks ---------------------------------------------------------------------------
int WINAPI paintGlyphs(EdiDoc* doc, int firstLine, int endLine) {
  if (!doc || !doc->fileName[0]) return 0;
  eachBreakpoint([&](Breakpoint* bp) {
    if (bp->line >= firstLine && bp->line < endLine && sameFile(bp->file, doc->fileName))
      gDebugDrawGlyph(doc, bp->line, bp->column, (bp->flags & ZQDBG_BP_ENABLED) ? kGlyphEnabled : kGlyphDisabled);
  });
  if (gDebug.stopHasFile && gDebug.stopLine >= firstLine && gDebug.stopLine < endLine &&
      sameFile(gDebug.stopFile, doc->fileName))
    gDebugDrawGlyph(doc, gDebug.stopLine, gDebug.stopColumn, kGlyphExecution);
  return 1;
}

int WINAPI cursorMoved(EdiDoc* doc, int line, int column) {
  debugUpdateEnableCommand(doc, line, column);
  return 0;
}

int WINAPI sessionCursor(EdiDoc* doc, int line, int column) {
  if (!debugIsSessionActive() || !doc->fileName[0]) return 0;
  DWORD address = 0;
  if (gDebug.lib.SymbolsQueryAddressByFileLineCol(doc->fileName, line, column, &address) != 1) return 0;
  HCURSOR cursor = LoadCursorA(gIdeInstance, MAKEINTRESOURCEA(kCodeCursor));
  if (!cursor) return 0;
  SetCursor(cursor);
  return 1;
}

// The cache entry that serves the address, read when none does; NULL when it cannot be read.
DebugCacheEntry* cacheEntryFor(DWORD a) {
  for (DebugCacheEntry& e : gDebug.cache)
    if (e.buffer && e.valid && a >= e.base && a - e.base < e.valid) return &e;
  DebugCacheEntry* oldest = nullptr;
  for (DebugCacheEntry& e : gDebug.cache)
    if (e.buffer && (!oldest || e.age < oldest->age)) oldest = &e;
  if (!oldest) return nullptr;
  oldest->base = 0;
  oldest->valid = 0;
  oldest->age = 0;
  std::memset(oldest->buffer, 0xCC, DBG_CACHE_BYTES);
  DWORD count = 0;
  // A read is whole or nothing: near the end of the program's memory the bytes up to the end of
  // the address's page are read instead.
  if (!gDebug.lib.ReadMemory(a, oldest->buffer, DBG_CACHE_BYTES, &count) || !count) {
    DWORD toPageEnd = 0x1000 - (a & 0xFFF);
    count = 0;
    if (toPageEnd >= DBG_CACHE_BYTES || !gDebug.lib.ReadMemory(a, oldest->buffer, toPageEnd, &count) || !count)
      return nullptr;
  }
  if (count > DBG_CACHE_BYTES) count = DBG_CACHE_BYTES;
  oldest->base = a;
  oldest->valid = count;
  for (DebugCacheEntry& e : gDebug.cache)
    if (&e != oldest && e.valid && e.base < a + count && a < e.base + e.valid) e.base = e.valid = e.age = 0;
  return oldest;
}

}  // namespace

// ---- editors ------------------------------------------------------------------------------------
void debugHookEditor(EdiDoc* editor) {
  if (!editor || !debugIsAvailable()) return;
  EdiRegisterScreenUpdatedCallback(editor, &paintGlyphs);
  EdiRegisterCursorMoveCallback(editor, &cursorMoved);
  if (debugIsSessionActive()) {
    EdiRegisterSetCursorCallback(editor, &sessionCursor);
    DWORD address = 0;
    int code = editor->fileName[0] &&
               gDebug.lib.SymbolsQueryAddressByFileLineCol(editor->fileName, 0, 0, &address) == 1;
    ideSetCommandState(IDC_DBG_DISASSEMBLY, code ? IDE_STATE_ENABLED : 0);
  } else {
    EdiRegisterSetCursorCallback(editor, nullptr);
  }
}

void debugUpdateEnableCommand(EdiDoc* editor, int line, int column) {
  if (!editor || !debugIsAvailable()) return;
  bool on = false;
  if (editor == debugListingEditor()) {
    DWORD marks = 0;
    on = EdiGetMarksCurrentLine(editor, &marks) && (marks & (kMarkEnabled | kMarkDisabled));
  } else if (editor->fileName[0]) {
    eachBreakpoint([&](Breakpoint* bp) {
      if (bp->line == line && bp->column == column && sameFile(bp->file, editor->fileName)) on = true;
    });
  }
  ideSetCommandState(IDC_DBG_BPENABLE, on ? IDE_STATE_ENABLED : 0);
}

EdiDoc* debugListingEditor(void) {
  for (int i = 0; i < ideEditorCount(); i++) {
    EdiDoc* d = ideEditorAt(i);
    if (d && (EdiGetFlags(d) & IDE_EDITOR_LISTING) && !lstrcmpiA(ideBaseName(d->fileName), kListingName)) return d;
  }
  return nullptr;
}

// ---- the listing ----------------------------------------------------------------------------------
int debugListingLineAddress(EdiDoc* listing, int line, DWORD* address, DWORD* length) {
  EdiLine* n = lineAt(listing, line);
  if (!n) return 0;
  DWORD a = 0, bytes = 0;
  if (!parseLine(n->text, n->length, &a, &bytes)) return 0;
  if (address) *address = a;
  if (length) *length = bytes;
  return 1;
}

int debugListingAddress(EdiDoc* listing, DWORD* address, DWORD* length) {
  if (!listing) return 0;
  int n = 0;
  LPCSTR text = EdiGetLine(listing, &n, nullptr);
  if (!text) return 0;
  DWORD a = 0, bytes = 0;
  if (!parseLine(text, n, &a, &bytes)) return 0;
  if (address) *address = a;
  if (length) *length = bytes;
  return 1;
}

int debugListingLine(EdiDoc* listing, DWORD address) {
  if (!listing) return -1;
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, " %08lXh ", (unsigned long)address);
  int i = 0;
  for (EdiLine* n = listing->head.next; n; n = n->next, i++)
    if (n->length >= kAddressColumns && !std::memcmp(n->text, prefix, kAddressColumns)) return i;
  return -1;
}

EdiDoc* debugShowAddress(DWORD address) {
  if (!debugIsAvailable()) return nullptr;
  EdiDoc* listing = debugListingEditor();
  if (listing && debugListingLine(listing, address) >= 0) {
    ideActivateEditor(listing);
    return listing;
  }
  DebugCacheEntry* e = cacheEntryFor(address);
  if (!e) return nullptr;
  e->age = ++gDebug.cacheAge;
  DWORD offset = address - e->base;
  LONG bias = (LONG)(e->base - (DWORD)(ULONG_PTR)e->buffer);
  listing = disasmWriteListing(nullptr, kListingName, e->buffer + offset, e->valid - offset, 0, bias);
  if (!listing) return nullptr;
  eachBreakpoint([&](Breakpoint* bp) { markListingLine(listing, bp, 0); });
  return listing;
}

DWORD debugCaretAddress(void) {
  if (!debugIsAvailable()) return 0;
  EdiDoc* active = ideGetActiveEditor();
  if (!active) return 0;
  DWORD address = 0;
  if (active == debugListingEditor()) return debugListingAddress(active, &address, nullptr) ? address : 0;
  if (!active->fileName[0]) return 0;
  int line = 0, column = 0;
  EdiGetLineCol(active, &line, &column);
  if (gDebug.lib.SymbolsQueryAddressByFileLineCol(active->fileName, line, column, &address) != 1) return 0;
  return address;
}

DWORD debugNextInstruction(void) {
  EdiDoc* active = ideGetActiveEditor();
  if (!active || active != debugListingEditor()) return 0;
  DWORD address = 0, length = 0;
  if (!debugListingAddress(active, &address, &length) || !length) return 0;
  return address + length;
}

// ---- the stop -----------------------------------------------------------------------------------
void debugShowStop(const DebugStopInfo* stop) {
  if (!stop) return;
  EdiDoc* active = ideGetActiveEditor();
  EdiDoc* source = nullptr;
  if (stop->file && stop->file[0] && !(active && active == debugListingEditor()))
    source = ideOpenFile(stop->file, 0, 0);
  if (!source) {
    // No source (or the listing is being worked in): the stop's line of the listing.
    EdiDoc* listing = debugShowAddress(stop->address);
    int line = listing ? debugListingLine(listing, stop->address) : -1;
    if (line >= 0) EdiShowLine(listing, line);
    return;
  }
  // The stopped line shows as the listing's does (on the mark-line colour), with the execution
  // glyph in its gutter.
  EdiShowLine(source, stop->line);
  gDebugDrawGlyph(source, stop->line, stop->column, kGlyphExecution);
  EdiSetLineCol(source, stop->line, stop->column);
  EdiFlashCurrentLine(source, 1);
}

void debugEraseStop(void) {
  if (!debugIsAvailable()) return;
  for (Breakpoint* bp = gDebug.lib.GetBreakpointsList(); bp; bp = bp->next) bp->flags &= ~ZQDBG_BP_CURRENT;
  // A stop shown in the listing is its shown line there: it goes with the stop.
  if (EdiDoc* listing = debugListingEditor()) EdiUnShowLine(listing);
  if (!gDebug.stopHasFile) return;
  // The stop is forgotten even when its file is not in front, so no later paint shows it.
  gDebug.stopHasFile = 0;
  if (EdiDoc* doc = ideFindEditor(gDebug.stopFile)) {
    if (doc->shownLine == gDebug.stopLine) EdiUnShowLine(doc);
    EdiEraseSrcBreakpoint(doc, gDebug.stopLine, gDebug.stopColumn);
  }
  gDebug.stopFile[0] = 0;
}

int debugOpenPosition(LPCSTR text) {
  if (!text || lstrlenA(text) <= 2) return 0;
  const char* colon = std::strchr(text + 2, ':');
  if (!colon || colon - text >= MAX_PATH) return 0;
  char file[MAX_PATH];
  std::memcpy(file, text, (size_t)(colon - text));
  file[colon - text] = 0;
  int line = 0, column = 0;
  if (std::sscanf(colon + 1, "%d:%d", &line, &column) != 2) return 0;
  EdiDoc* doc = ideOpenFile(file, 0, 0);
  if (!doc) return 0;
  EdiSetLineCol(doc, line > 0 ? line - 1 : 0, column > 0 ? column - 1 : 0);
  EdiFlashCurrentLine(doc, 1);
  return 1;
}

int debugGetDataTip(EdiDoc* editor, int x, int y, LPSTR text, int size) {
  if (!editor || !text || size <= 0 || !debugIsStopped() || !editor->fileName[0]) return 0;
  char word[513];
  RECT rect;
  if (!EdiGetWordAtPoint(editor, x, y, word, sizeof word - 1, &rect) || !word[0]) return 0;
  int line = 0, column = 0;
  if (!EdiGetLineColAtPoint(editor, x, y, &line, &column)) return 0;
  text[0] = 0;
  if (!gDebug.lib.SymbolsQueryVarByFileLineCol(word, editor->fileName, line, column, text, size)) {
    text[0] = 0;
    return 0;
  }
  text[size - 1] = 0;
  return text[0] != 0;
}

void debugCacheEmpty(void) {
  for (DebugCacheEntry& e : gDebug.cache) e.base = e.valid = e.age = 0;
  gDebug.cacheAge = 0;
}

void debugMarkBreakpoint(const Breakpoint* bp, const DebugSourcePos* old, int removed) {
  if (!bp || !debugIsAvailable()) return;
  const Breakpoint* before = gRemoving;
  if (removed) gRemoving = bp;
  markListingLine(debugListingEditor(), bp, removed);
  // Repainting the glyph's columns lets the painter draw what remains there.
  if (bp->file && bp->file[0])
    if (EdiDoc* doc = ideFindEditor(bp->file)) EdiEraseSrcBreakpoint(doc, bp->line, bp->column);
  if (old && old->file && old->file[0])
    if (EdiDoc* doc = ideFindEditor(old->file)) EdiEraseSrcBreakpoint(doc, old->line, old->column);
  gRemoving = before;
}
