// A stand-in for the debugger library behind the debug windows: a breakpoint list whose records
// are freed (and poisoned first) when removed, memory readable in one range, and a thread
// context; every call is recorded.  The session's event handlers are played by the stand-in as
// the library's events would reach them (a removal drops the row before the record is freed).
#pragma once
#include <debug.h>

#include <w32/testhooks.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "shelltest.h"

namespace fakedbg {

// Holds everything a test arranges and later checks; the bound functions below reach it through
// current(). The records in bps belong to this struct, but there is no destructor for them, so
// clear() has to run before it goes away.
struct Library {
  std::vector<Breakpoint*> bps;           // the list in its order
  std::vector<std::string> texts;         // owners of the records' texts
  std::vector<std::pair<int, Breakpoint*>> modified;  // BreakpointModify calls
  struct ByFile {
    int operation;
    std::string file;
    int line, column;
  };
  std::vector<ByFile> byFile;
  // A refused call is still entered in modified before 0 is returned, so a test can count attempts
  // that changed nothing.
  bool refuseModify = false;
  // Memory: readable in [readLow, readHigh); a byte's value is its address's low byte unless set.
  DWORD readLow = 0, readHigh = 0;
  // Only bytes that differ from the address pattern are held. writeMemory stores here too, so a
  // later read sees what was written.
  std::map<DWORD, BYTE> bytes;
  std::vector<std::pair<DWORD, std::vector<BYTE>>> writes;
  int reads = 0;
  CONTEXT context;
  bool registersFail = false;
  bool keepSegments = false;     // WriteRegisters leaves the segment registers as they are
  std::vector<CONTEXT> written;  // WriteRegisters calls
  DWORD lastReadFlags = 0;
  std::vector<int> stackWalks;

  // With no entry in bytes, address 0x1234 yields 0x34. A test can therefore work out the contents
  // of any range without filling it first.
  BYTE byteAt(DWORD a) const {
    auto i = bytes.find(a);
    return i != bytes.end() ? i->second : (BYTE)a;
  }
  // Rebuilds the next links from the vector's order, ending in null. Needed after a record is
  // added or erased, because a reader that starts at getList()'s record follows the links and not
  // the vector.
  void relink() {
    for (size_t i = 0; i < bps.size(); i++) bps[i]->next = i + 1 < bps.size() ? bps[i + 1] : nullptr;
  }
  // Appends a record and returns it; the pointer stays good until release(). Texts are copied, so
  // the arguments may be temporaries, and a null text stays null. Line and column count from zero:
  // 11 and 3 are shown by the window as 12:4.
  Breakpoint* add(const char* file, int line, int column, DWORD address, DWORD flags, DWORD hits,
                  const char* location = nullptr, const char* dll = nullptr) {
    Breakpoint* bp = new Breakpoint;
    // Clears the fields that are not assigned below, so that none holds leftover heap contents.
    std::memset(bp, 0, sizeof *bp);
    bp->file = file ? dup(file) : nullptr;
    bp->location = location ? dup(location) : nullptr;
    bp->dll = dll ? dup(dll) : nullptr;
    bp->line = line;
    bp->column = column;
    bp->address = address;
    bp->flags = flags;
    bp->hits = hits;
    bps.push_back(bp);
    relink();
    return bp;
  }
  // Allocates with new[] to match the delete[] in release(), so a test that gives a record a text
  // later must also use this. The argument must not be null, which is why add() checks first.
  LPSTR dup(const char* s) {
    LPSTR p = new char[std::strlen(s) + 1];
    std::strcpy(p, s);
    return p;
  }
  // The texts go first, since the fill wipes the pointers to them. This does not touch bps: the
  // caller must take the record out of the list or, as clear() does, empty the list afterwards.
  static void release(Breakpoint* bp) {
    delete[] bp->file;
    delete[] bp->location;
    delete[] bp->dll;
    // Poisoned: a window that reads the record after this reads garbage and follows a bad link.
    std::memset(bp, 0xDD, sizeof *bp);
    bp->next = (Breakpoint*)(UINT_PTR)0xDEADBEEF;
    delete bp;
  }
  // Sends no removal event, so an open window keeps rows for freed records until it is refreshed
  // or destroyed.
  void clear() {
    for (Breakpoint* bp : bps) release(bp);
    bps.clear();
  }
};

// The library's entry points are plain function pointers with no room for an object, so they find
// the test's Library here. Returning a reference lets the fixture assign it.
inline Library*& current() {
  static Library* l = nullptr;
  return l;
}

// Answers null both for an empty list and when no Library is set. The other entry points
// dereference current(), so they may be called only while a test has it bound.
inline Breakpoint* WINAPI getList(void) {
  Library* l = current();
  return l && !l->bps.empty() ? l->bps[0] : nullptr;
}

// Records the call, then refuses if told to, then looks the pointer up by comparison alone. A
// stale record therefore fails the test without being read.
inline int WINAPI modify(int operation, Breakpoint* bp) {
  Library* l = current();
  l->modified.push_back({operation, bp});
  if (l->refuseModify) return 0;
  size_t i = 0;
  while (i < l->bps.size() && l->bps[i] != bp) i++;
  EXPECT_LT(i, l->bps.size()) << "a record that is not in the list";
  if (i == l->bps.size()) return 0;
  switch (operation) {
    case ZQDBG_MOD_REMOVE:
      // The order matters: the record leaves the list and the links are repaired before the window
      // hears of it, and it is freed only after the window has dropped its row. Returning here
      // also keeps the freed record away from the update below the switch.
      l->bps.erase(l->bps.begin() + (long)i);
      l->relink();
      bpWindowRemove(bp);  // WM_DBG_BPREMOVED, sent: freed once handled
      Library::release(bp);
      return 1;
    case ZQDBG_MOD_DISABLE: bp->flags &= ~ZQDBG_BP_ENABLED; break;
    case ZQDBG_MOD_ENABLE: bp->flags |= ZQDBG_BP_ENABLED; break;
    case ZQDBG_MOD_TOGGLE: bp->flags ^= ZQDBG_BP_ENABLED; break;
  }
  bpWindowUpdate(bp);  // WM_DBG_BPINSERTED2 or WM_DBG_BPDISABLED2
  return 1;
}

// A null file is stored as "(null)" because a std::string cannot be built from a null pointer. The
// call succeeds even while refuseModify is set.
inline int WINAPI byFileLineCol(int operation, LPCSTR file, int line, int column) {
  current()->byFile.push_back({operation, file ? file : "(null)", line, column});
  return 1;
}

// A read is all or nothing: with the range 0x1000 to 0x1800, 2048 bytes from 0x1000 succeed, while
// 2049 give 0 with a count of zero and an untouched buffer.
inline int WINAPI readMemory(DWORD address, void* buffer, DWORD size, DWORD* count) {
  Library* l = current();
  l->reads++;
  *count = 0;
  // The last test catches a sum that wraps: 0xFFFFF800 plus 0x800 is 0 in 32 bits, which would
  // otherwise pass the upper limit.
  if (address < l->readLow || address + size > l->readHigh || address + size < address) return 0;
  for (DWORD i = 0; i < size; i++) ((BYTE*)buffer)[i] = l->byteAt(address + i);
  *count = size;
  return 1;
}

// Does not look at the readable range and always succeeds; a test checks writes for both the
// address and the exact number of bytes.
inline int WINAPI writeMemory(DWORD address, void* buffer, DWORD size, DWORD* count) {
  Library* l = current();
  std::vector<BYTE> b((BYTE*)buffer, (BYTE*)buffer + size);
  l->writes.push_back({address, b});
  for (DWORD i = 0; i < size; i++) l->bytes[address + i] = b[i];
  *count = size;
  return 1;
}

// The requested flags are noted before the copy replaces them, and also when the read fails. A
// failed read leaves the caller's context as it was.
inline int WINAPI readRegisters(CONTEXT* context) {
  Library* l = current();
  l->lastReadFlags = context->ContextFlags;
  if (l->registersFail) return 0;
  *context = l->context;
  return 1;
}

// written keeps what the caller asked for, while context becomes what the next read returns. With
// keepSegments the two differ in the six segment registers.
inline int WINAPI writeRegisters(CONTEXT* context) {
  Library* l = current();
  l->written.push_back(*context);
  CONTEXT before = l->context;
  l->context = *context;
  if (l->keepSegments) {
    l->context.SegCs = before.SegCs;
    l->context.SegDs = before.SegDs;
    l->context.SegEs = before.SegEs;
    l->context.SegSs = before.SegSs;
    l->context.SegFs = before.SegFs;
    l->context.SegGs = before.SegGs;
  }
  return 1;
}

inline int WINAPI stackWalk(int send) {
  current()->stackWalks.push_back(send);
  return 1;
}

// A function-local static gives all users of this header one list, reachable from the hook, which
// carries no object.
inline std::vector<std::string>& boxes() {
  static std::vector<std::string> b;
  return b;
}
// Answers OK at once without showing anything, so a message box cannot hold up a test; only its
// text is kept.
inline int recordBox(HWND, LPCSTR text, LPCSTR, UINT) {
  boxes().push_back(text ? text : "");
  return IDOK;
}

// The IDE's main window and the stand-in library bound, per test.
class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    MSG quit;
    // A quit message still queued from an earlier test in this process could end a message loop of
    // the new one.
    while (PeekMessageA(&quit, NULL, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    boxes().clear();
    w32SetMessageBoxHook(&recordBox);
    SetCurrentDirectoryA(dir.path().string().c_str());
    // A fatal assertion inside a helper only leaves that helper; this wrapper stops SetUp as well,
    // before the missing window is used.
    ASSERT_NO_FATAL_FAILURE(shelltest::makeMainWindow(dir / "cfg", 800, 600, true));
    ShowWindow(gIdeMainWindow, SW_SHOW);
    current() = &lib;
    std::memset(&lib.context, 0, sizeof lib.context);
    // Entries that are not bound below stay null and keep nothing from an earlier test.
    std::memset(&gDebug.lib, 0, sizeof gDebug.lib);
    gDebug.lib.GetBreakpointsList = &getList;
    gDebug.lib.BreakpointModify = &modify;
    gDebug.lib.BreakpointByFileLineCol = &byFileLineCol;
    gDebug.lib.ReadMemory = &readMemory;
    gDebug.lib.WriteMemory = (ZqDbgMemoryFn)&writeMemory;
    gDebug.lib.ReadRegisters = &readRegisters;
    gDebug.lib.WriteRegisters = &writeRegisters;
    gDebug.lib.StackWalk = &stackWalk;
    // Assigned and not added, so flags left by an earlier test's windows are dropped. Without the
    // bound flag the debug windows refuse to open.
    gDebug.debugFlags = DBG_FLAG_BOUND;
    w32RunUntilIdle();
  }
  // The windows go first, while the library is bound and its records still exist. Pending messages
  // are then run, and only after that are the records freed and current() reset.
  void TearDown() override {
    ideCloseAllEditors(0);
    if (HWND w = bpWindow()) DestroyWindow(w);
    memDestroy();
    regStackDestroy();
    if (gIdeMainWindow) DestroyWindow(gIdeMainWindow);
    w32RunUntilIdle();
    lib.clear();
    current() = nullptr;
    gDebug.debugFlags = 0;
    w32SetMessageBoxHook(nullptr);
  }
  zqtest::TempFolder dir{"ide_dbgwin"};
  Library lib;
};

// ---- reading a list --------------------------------------------------------------------------
inline std::string text(HWND list, int row, int column) {
  char t[512] = "";
  ListView_GetItemText(list, row, column, t, sizeof t);
  return t;
}
inline std::vector<std::string> columnTexts(HWND list, int column) {
  std::vector<std::string> out;
  for (int r = 0; r < ListView_GetItemCount(list); r++) out.push_back(text(list, r, column));
  return out;
}
// Gives 0 when the row cannot be read. The Breakpoints window keeps the record's address here,
// which is how its tests match rows to records.
inline LPARAM param(HWND list, int row) {
  LVITEMA item;
  std::memset(&item, 0, sizeof item);
  item.mask = LVIF_PARAM;
  item.iItem = row;
  return ListView_GetItem(list, &item) ? item.lParam : 0;
}

// The colours a cell is drawn with: the window's answers to the list's custom-draw questions
// as the list asks them while painting.
struct Colours {
  COLORREF text, back;
};
// Plays the three painting stages in turn and goes on only if the window's answer asks for the
// next one. The same structure is passed throughout, so a colour set for the row holds for the
// cell unless the cell stage replaces it. CLR_DEFAULT in the result means the window set none.
inline Colours cellColours(HWND window, HWND list, int row, int column) {
  NMLVCUSTOMDRAW cd;
  std::memset(&cd, 0, sizeof cd);
  cd.nmcd.hdr.hwndFrom = list;
  cd.nmcd.hdr.idFrom = (UINT_PTR)GetDlgCtrlID(list);
  cd.nmcd.hdr.code = NM_CUSTOMDRAW;
  HDC dc = GetDC(list);
  cd.nmcd.hdc = dc;
  cd.nmcd.dwDrawStage = CDDS_PREPAINT;
  LRESULT r = SendMessageA(window, WM_NOTIFY, cd.nmcd.hdr.idFrom, (LPARAM)&cd);
  Colours c = {CLR_DEFAULT, CLR_DEFAULT};
  if (r & CDRF_NOTIFYITEMDRAW) {
    cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
    cd.nmcd.dwItemSpec = (DWORD_PTR)row;
    cd.nmcd.lItemlParam = param(list, row);
    cd.clrText = CLR_DEFAULT;
    cd.clrTextBk = CLR_DEFAULT;
    r = SendMessageA(window, WM_NOTIFY, cd.nmcd.hdr.idFrom, (LPARAM)&cd);
    if (r & CDRF_NOTIFYSUBITEMDRAW) {
      cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
      cd.iSubItem = column;
      SendMessageA(window, WM_NOTIFY, cd.nmcd.hdr.idFrom, (LPARAM)&cd);
    }
    c.text = cd.clrText;
    c.back = cd.clrTextBk;
  }
  ReleaseDC(list, dc);
  return c;
}

// A point of a row's cell (client coordinates of the list), and one on its state image.
inline POINT cellPoint(HWND list, int row, int column) {
  RECT r;
  ListView_GetSubItemRect(list, row, column, LVIR_BOUNDS, &r);
  POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  // For column 0 the bounds rectangle covers the whole row, so its middle would fall in some other
  // column. The label's left edge is used instead.
  if (column == 0) {
    RECT label;
    ListView_GetItemRect(list, row, &label, LVIR_LABEL);
    p.x = label.left + 4;
  }
  return p;
}
// Hit-tests pixel by pixel over the first 40 of the row at half its height, and returns false with
// out untouched if none is on the state image.
inline bool stateImagePoint(HWND list, int row, POINT* out) {
  RECT r;
  ListView_GetItemRect(list, row, &r, LVIR_BOUNDS);
  for (int x = r.left; x < r.left + 40; x++) {
    LVHITTESTINFO hit;
    std::memset(&hit, 0, sizeof hit);
    hit.pt = {x, (r.top + r.bottom) / 2};
    if (ListView_SubItemHitTest(list, &hit) == row && (hit.flags & LVHT_ONITEMSTATEICON)) {
      *out = hit.pt;
      return true;
    }
  }
  return false;
}
inline void click(HWND list, POINT p) {
  SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
}
// Follows the order in which Windows delivers a double click: down, up, double-click, up. The list
// thus also sees the first, single click.
inline void doubleClick(HWND list, POINT p) {
  click(list, p);
  SendMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
}

// The lines a stream was given.
inline std::string written(void (*save)(FILE*)) {
  FILE* f = std::tmpfile();
  if (!f) return std::string();
  save(f);
  std::fflush(f);
  // A stream must be flushed or repositioned between writing and reading.
  std::rewind(f);
  std::string s;
  // The character is kept as an int so that a 0xFF byte is not taken for the end of the file.
  for (int ch; (ch = std::fgetc(f)) != EOF;) s += (char)ch;
  std::fclose(f);
  return s;
}

// The folder may exist already, so the result is ignored. Running until idle lets pending painting
// finish before the picture is taken.
inline void capture(HWND window, const char* name) {
  CreateDirectoryA(ZQ_SCREENSHOTS, NULL);
  w32RunUntilIdle();
  w32CaptureWindowPng(window, FALSE, (std::string(ZQ_SCREENSHOTS) + "/" + name).c_str());
}

}  // namespace fakedbg
