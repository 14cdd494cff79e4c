// The Memory window: 4096 bytes of the debugged program's memory from the address asked for
// (rounded down to 2048) as bytes, words or doublewords in hexadecimal, signed or unsigned
// decimal, with an ASCII column; values changed at the last refresh are red, unreadable ones
// question marks.  The address comes from a history of ten kept in the workspace; a double click
// edits a value, and a tooltip shows the address and value under the mouse.
//
// The view is read as two halves of 2048 bytes (the library reads a block whole or not at all).
// A state byte per byte says unchanged, changed at the last refresh or unreadable; a unit's state
// is that of its bytes, so the states stay right when the unit changes.
#include "dbgwindow.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The section name serves both the column widths and the window's rectangle, so the two share one
// settings section. The property name is where the list keeps its original window procedure while
// listProc stands in for it.
const char kClass[] = "MEMORYClass";
const char kSection[] = "Memory";
const char kPropWndProc[] = "PROP_WNDPROC";
const int kDialog = 176, kEditDialog = 197, kMenu = 206;
const int kAddressText = 1215, kCombo = 1203, kList = 1214;
const int kEdit = 1250, kRadioDecimal = 1251, kRadioHex = 1252, kRadioUnsigned = 1253;
const int kDwords = 40226, kBytes = 40224, kWords = 40225;
const int kHexFormat = 40221, kSignedFormat = 40222, kUnsignedFormat = 40223;
// kHalf has to stay a power of two, because viewBase masks with kHalf - 1, and kViewBytes has to
// stay twice kHalf, because readView reads exactly two halves into arrays of kViewBytes.
const int kViewBytes = 4096, kHalf = 2048, kHistory = 10;
const UINT_PTR kHideTimer = 1;
const UINT kHideMs = 1000;
// The first is the address shown before one has been chosen; the second is the one
// memLoadWorkspace falls back to when a workspace lists no usable address.
const DWORD kStartAddress = 0x1000, kNoAddresses = 0x123456;

// The order of the values matters: unitState takes the highest one among a unit's bytes, so
// unreadable outranks changed and changed outranks unchanged.
enum : BYTE { kUnchanged = 0, kChanged = 1, kUnreadable = 2 };

// The one view behind the window. The handles are cleared when the window is destroyed, while
// address, unit, format and history stay for the next time it opens.
struct MemoryView {
  HWND window = NULL, combo = NULL, list = NULL, tip = NULL;
  DWORD address = kStartAddress;  // memAddress
  int unit = 4;                   // memUnit
  int format = MEM_FORMAT_HEX;    // memFormat
  BYTE data[kViewBytes];
  // Where a byte is kUnreadable, data still holds whatever an earlier read left there, so the
  // state has to be looked at before the byte is used.
  BYTE state[kViewBytes];
  // Per half: data holds bytes read at the present base, fit to be compared with the next read.
  // While false, the next read marks nothing as changed.
  bool valid[2] = {false, false};
  std::vector<DWORD> history = {kStartAddress};  // newest first
  int tipRow = -1, tipColumn = -1;                // the last cell under the mouse
  // Above zero while fillCombo rewrites the combo box, so that windowProc does not take a
  // selection change from that for a choice by the user.
  int fillingCombo = 0;
};
MemoryView gMem;

// The debugger's keys (F10, F11, F5, ...) are accelerators of the main window, but the message
// loop gives this window's messages to its dialog handling first, which hands every key to the
// focused control.  A message filter of the thread, which that handling asks first, translates
// the keys of the Debug menu's commands while the message is this window's.
HHOOK gKeysFilter;
// Returning 1 tells the dialog handling that the message is used up. Other messages go on to the
// next hook, including those of menus and message boxes that belong to other windows.
LRESULT CALLBACK keysFilter(int code, WPARAM wParam, LPARAM lParam) {
  MSG* m = reinterpret_cast<MSG*>(lParam);
  if (code == MSGF_DIALOGBOX && m && gMem.window && (m->hwnd == gMem.window || IsChild(gMem.window, m->hwnd)) &&
      gIdeDebugAccel && gIdeMainWindow && TranslateAcceleratorA(gIdeMainWindow, gIdeDebugAccel, m))
    return 1;
  return CallNextHookEx(gKeysFilter, code, wParam, lParam);
}

// The address of data[0] and state[0]; offsets into both arrays count from here. 0x1234 gives
// 0x1000 and 0x1A00 gives 0x1800, so the address asked for lies in the first half and more than
// 2048 bytes follow it in the view.
DWORD viewBase() { return gMem.address & ~(DWORD)(kHalf - 1); }
// Rows hold 8 bytes, 8 words or 4 doublewords, which is 8, 16 or 16 bytes, so rowCount gives 512,
// 256 or 256. Both row sizes divide a half evenly, so no row straddles the two halves.
int perRow(int unit) { return unit == 4 ? 4 : 8; }
int rowBytes(int unit) { return perRow(unit) * unit; }
int rowCount(int unit) { return kViewBytes / rowBytes(unit); }
DWORD maskOf(int unit) { return unit == 1 ? 0xFFu : unit == 2 ? 0xFFFFu : 0xFFFFFFFFu; }
// The values of a row plus the address column before them and the ASCII column after them. Value
// columns are therefore numbered 1 to perRow(unit).
int columnCount(int unit) { return perRow(unit) + 2; }
char widthPrefix(int unit) { return unit == 1 ? 'b' : unit == 2 ? 'h' : 'w'; }

// Puts the bytes together with the lowest address as the lowest byte: 78 56 34 12 gives
// 0x12345678. The caller keeps offset + unit within the view and checks unitState first where
// unreadable bytes matter.
DWORD unitValue(int offset, int unit) {
  DWORD v = 0;
  for (int i = unit - 1; i >= 0; i--) v = (v << 8) | gMem.data[offset + i];
  return v;
}

// The highest state among the unit's bytes: a doubleword with one changed byte counts as changed
// as a whole.
int unitState(int offset, int unit) {
  int s = kUnchanged;
  for (int i = 0; i < unit; i++)
    if (gMem.state[offset + i] > s) s = gMem.state[offset + i];
  return s;
}

// Narrowing to the unit's signed type before widening carries the sign over: byte 0xFF gives -1
// and word 0x8000 gives -32768, where a plain cast would give 255 and 32768.
LONG signExtended(DWORD v, int unit) {
  if (unit == 1) return (LONG)(signed char)(BYTE)v;
  if (unit == 2) return (LONG)(short)(WORD)v;
  return (LONG)v;
}

// A value as the view shows it; the value dialog's hexadecimal has "0x" before the digits.
std::string formatValue(DWORD v, int format, int unit, bool prefix = false) {
  char text[32];
  // Dropping the bits above the unit keeps the hexadecimal form at two digits per byte. Byte 0xFF
  // comes out as "FF", "-1" or "255" depending on the format.
  v &= maskOf(unit);
  if (format == MEM_FORMAT_SIGNED)
    std::snprintf(text, sizeof text, "%ld", (long)signExtended(v, unit));
  else if (format == MEM_FORMAT_UNSIGNED)
    std::snprintf(text, sizeof text, "%lu", (unsigned long)v);
  else
    std::snprintf(text, sizeof text, unit == 1 ? "%s%02lX" : unit == 2 ? "%s%04lX" : "%s%08lX", prefix ? "0x" : "",
                  (unsigned long)v);
  return text;
}

// ---- reading ---------------------------------------------------------------------------------
void readHalf(int half) {
  BYTE buffer[kHalf];
  DWORD count = 0;
  int offset = half * kHalf;
  // A library without the entry point counts as a failed read, so the half is shown as unreadable.
  int ok = gDebug.lib.ReadMemory ? gDebug.lib.ReadMemory(viewBase() + (DWORD)offset, buffer, kHalf, &count) : 0;
  // A short read is treated like a failed one. Clearing valid keeps the first successful read
  // after it from showing red against bytes from before the gap.
  if (!ok || count != (DWORD)kHalf) {
    std::memset(gMem.state + offset, kUnreadable, kHalf);
    gMem.valid[half] = false;
    return;
  }
  // The comparison has to come before the copy below, which overwrites the old bytes. A byte read
  // the same twice in a row goes back to unchanged, so red lasts for one refresh.
  for (int i = 0; i < kHalf; i++)
    gMem.state[offset + i] = gMem.valid[half] && buffer[i] != gMem.data[offset + i] ? kChanged : kUnchanged;
  std::memcpy(gMem.data + offset, buffer, kHalf);
  gMem.valid[half] = true;
}

void tipFollowsValue();
void hideTip();

// Each call moves the point of comparison: what was red turns black unless it has changed again.
// Invalidating is enough to update the list, since getDispInfo and customDraw fetch text and
// colour from the new data as cells are drawn.
void readView() {
  readHalf(0);
  readHalf(1);
  if (gMem.list) InvalidateRect(gMem.list, NULL, FALSE);
  tipFollowsValue();
}

void showAddressRow() {
  if (!gMem.list) return;
  // For address 0x1234 and doublewords the base is 0x1000, and 0x234 / 16 gives row 35; with
  // bytes, at 8 to a row, it is row 70.
  int row = (int)((gMem.address - viewBase()) / (DWORD)rowBytes(gMem.unit));
  ListView_EnsureVisible(gMem.list, row, FALSE);
}

// ---- the columns --------------------------------------------------------------------------------
int* widthSetting(int unit, int column) {
  char key[16];
  // The keys look like "bcol0", "hcol3" or "wcol5", so each unit keeps a set of widths of its own.
  // Callers allow for a null pointer.
  std::snprintf(key, sizeof key, "%ccol%d", widthPrefix(unit), column);
  return settingsInt(kSection, key);
}

// Has to run while the list still shows the columns of gMem.unit: before the unit is changed and
// before the handles are cleared. Otherwise the widths would go under another unit's keys or be
// lost.
void saveWidths() {
  if (!gMem.list) return;
  for (int c = 0; c < columnCount(gMem.unit); c++)
    if (int* w = widthSetting(gMem.unit, c)) *w = ListView_GetColumnWidth(gMem.list, c);
}

// Replaces the columns and the row count to suit gMem.unit, taking the widths from the settings.
// Callers that change the unit of an open window save the old widths first.
void buildColumns() {
  HWND list = gMem.list;
  if (!list) return;
  // Drawing is held back while the columns go and come, and is switched on again before the final
  // invalidation, which repaints the list once.
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  // Deletes the first column until the call fails because none is left, so the number of old
  // columns need not be known.
  while (ListView_DeleteColumn(list, 0)) {
  }
  static const char* const byteHeaders[] = {"0", "1", "2", "3", "4", "5", "6", "7"};
  static const char* const wordHeaders[] = {"0", "2", "4", "6", "8", "A", "C", "E"};
  static const char* const dwordHeaders[] = {"0", "4", "8", "C"};
  // A header is the value's offset within its row in hexadecimal, which is why words count in twos
  // and doublewords in fours. It is indexed by column - 1, as column 0 is the address.
  const char* const* headers = gMem.unit == 1 ? byteHeaders : gMem.unit == 2 ? wordHeaders : dwordHeaders;
  int n = columnCount(gMem.unit);
  for (int c = 0; c < n; c++) {
    LVCOLUMNA col;
    std::memset(&col, 0, sizeof col);
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    col.pszText = (LPSTR)(c == 0 ? "Address" : c == n - 1 ? "ASCII" : headers[c - 1]);
    int* w = widthSetting(gMem.unit, c);
    col.cx = w ? *w : 80;
    col.iSubItem = c;
    ListView_InsertColumn(list, c, &col);
  }
  // The row count depends on the unit as well: 512 rows for bytes, 256 for words and doublewords.
  ListView_SetItemCountEx(list, rowCount(gMem.unit), 0);
  SendMessageA(list, WM_SETFONT, (WPARAM)GetStockObject(ANSI_FIXED_FONT), FALSE);
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, NULL, TRUE);
}

// Nothing is read again, since data and state are kept per byte and suit each unit. The widths are
// saved under the old unit before it is replaced.
void setUnit(int unit) {
  if (unit == gMem.unit) return;
  saveWidths();
  gMem.unit = unit;
  buildColumns();
}

// The values are formatted as they are drawn, so a repaint suffices; the red marks stay because no
// memory is read.
void setFormat(int format) {
  gMem.format = format;
  if (gMem.list) InvalidateRect(gMem.list, NULL, FALSE);
}

// ---- the cells -------------------------------------------------------------------------------------
std::string cellText(int row, int column) {
  int unit = gMem.unit, n = columnCount(unit);
  int first = row * rowBytes(unit);
  char text[64];
  if (column == 0) {
    std::snprintf(text, sizeof text, "0x%08lX", (unsigned long)(viewBase() + (DWORD)first));
    return text;
  }
  if (column == n - 1) {
    // Looking at the row's first unit is enough: a half becomes unreadable as a whole, and a row
    // lies within one half.
    if (unitState(first, unit) == kUnreadable) return std::string();
    std::string ascii;
    for (int i = 0; i < rowBytes(unit); i++) {
      BYTE b = gMem.data[first + i];
      // A zero byte would end the text early when getDispInfo copies it as a C string. It and the
      // bytes from 0x80 up are shown as dots, which also keeps one character per byte.
      ascii += b == 0 || b >= 0x80 ? '.' : (char)b;
    }
    return ascii;
  }
  int offset = first + (column - 1) * unit;
  if (unitState(offset, unit) == kUnreadable) return std::string((size_t)unit * 2, '?');
  return formatValue(unitValue(offset, unit), gMem.format, unit);
}

void getDispInfo(NMLVDISPINFOA* info) {
  LVITEMA& item = info->item;
  if (!(item.mask & LVIF_TEXT) || !item.pszText || item.cchTextMax <= 0) return;
  // A row outside the view gets an empty text, which keeps cellText from indexing past data and
  // state.
  std::string t = item.iItem >= 0 && item.iItem < rowCount(gMem.unit) ? cellText(item.iItem, item.iSubItem) : "";
  lstrcpynA(item.pszText, t.c_str(), item.cchTextMax);
}

// The list asks in stages: the answer to the first brings the call for an item, and the answer to
// that brings the calls for its sub-items, where the colours per column are set. Without those two
// answers the third case would not be reached.
LRESULT customDraw(NMLVCUSTOMDRAW* cd) {
  switch (cd->nmcd.dwDrawStage) {
    case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
      cd->clrTextBk = dbgRowColour((int)cd->nmcd.dwItemSpec);
      cd->clrText = DBG_TEXT_BLACK;
      return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
      int row = (int)cd->nmcd.dwItemSpec, column = cd->iSubItem, unit = gMem.unit;
      cd->clrTextBk = dbgRowColour(row);
      if (column == 0) {
        cd->clrText = DBG_TEXT_GREEN;
      } else if (column == columnCount(unit) - 1) {
        cd->clrText = DBG_TEXT_BLUE;
      } else if (row >= 0 && row < rowCount(unit)) {
        // The same offset as in cellText, so the colour belongs to the value shown. For
        // doublewords, row 2 and column 3 give 2 * 16 + 2 * 4 = 40.
        int s = unitState(row * rowBytes(unit) + (column - 1) * unit, unit);
        cd->clrText = s == kChanged ? DBG_TEXT_RED : s == kUnreadable ? DBG_TEXT_GREY : DBG_TEXT_BLACK;
      }
      return CDRF_DODEFAULT;
    }
  }
  return CDRF_DODEFAULT;
}

// ---- the address history -----------------------------------------------------------------------
void fillCombo(LPCSTR text) {
  if (!gMem.combo) return;
  // A counter set around the whole refill; windowProc ignores selection changes until it is back
  // at zero.
  gMem.fillingCombo++;
  SendMessageA(gMem.combo, CB_RESETCONTENT, 0, 0);
  // The entries are added in the history's order, because chooseHistory uses the selected index
  // directly as an index into the history.
  for (DWORD a : gMem.history) {
    char t[16];
    std::snprintf(t, sizeof t, "0x%lX", (unsigned long)a);
    SendMessageA(gMem.combo, CB_ADDSTRING, 0, (LPARAM)t);
  }
  // Set last, because resetting the combo box empties its edit field too.
  SetWindowTextA(gMem.combo, text);
  gMem.fillingCombo--;
}

// Moves an address already listed to the front instead of adding it twice: {0x1000, 0x2000} with
// 0x2000 becomes {0x2000, 0x1000}. A new one beyond ten pushes out the oldest.
void pushHistory(DWORD address) {
  for (size_t i = 0; i < gMem.history.size(); i++)
    if (gMem.history[i] == address) {
      gMem.history.erase(gMem.history.begin() + (long)i);
      break;
    }
  gMem.history.insert(gMem.history.begin(), address);
  if (gMem.history.size() > (size_t)kHistory) gMem.history.resize(kHistory);
}

void newAddress(DWORD address) {
  gMem.address = address;
  // The bytes held belong to the old base. Without this the next read would compare two different
  // places and mark the differences red.
  gMem.valid[0] = gMem.valid[1] = false;
  readView();
  showAddressRow();
}

// Enter in the address field.
void enterAddress() {
  DWORD value = 0;
  // An entry that cannot be read as a number leaves address, history and view as they were.
  if (!ideGetDlgItemNumber(gMem.window, kCombo, &value)) {
    ManAuxMsgBox(gMem.window, MB_OK | MB_ICONERROR, "Invalid value for 'address'");
    return;
  }
  char text[40] = "";
  // The typed text is fetched before fillCombo empties the field, then put back as it was typed
  // rather than in the list's form.
  GetWindowTextA(gMem.combo, text, sizeof text);
  pushHistory(value);
  fillCombo(text);
  newAddress(value);
}

// Picking an entry does not reorder the history, so the list in the combo box and the vector keep
// matching. With no selection the index is -1 and nothing happens.
void chooseHistory() {
  int index = (int)SendMessageA(gMem.combo, CB_GETCURSEL, 0, 0);
  if (index < 0 || index >= (int)gMem.history.size()) return;
  newAddress(gMem.history[(size_t)index]);
}

// ---- the value dialog ----------------------------------------------------------------------------
struct EditValue {
  // Filled by editCell and lent to editProc by pointer; it outlives the dialog because the dialog
  // is modal.
  DWORD address;
  int unit;
  // How the text now in the edit field is to be read. It starts as hexadecimal and follows the
  // radio buttons, independently of the view's own format.
  int format;
};

int formatOfButton(int id) {
  return id == kRadioDecimal ? MEM_FORMAT_SIGNED : id == kRadioUnsigned ? MEM_FORMAT_UNSIGNED : MEM_FORMAT_HEX;
}

INT_PTR CALLBACK editProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the pointer, which is why WM_COMMAND tests it.
  EditValue* e = (EditValue*)GetWindowLongPtrA(dialog, DWLP_USER);
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      e = (EditValue*)lParam;
      char title[64];
      std::snprintf(title, sizeof title, "Modify value at address 0x%08lx", (unsigned long)e->address);
      SetWindowTextA(dialog, title);
      // The value comes from the bytes the view holds, not from a new read, so the dialog starts
      // with what the user double-clicked.
      DWORD v = unitValue((int)(e->address - viewBase()), e->unit);
      SetDlgItemTextA(dialog, kEdit, formatValue(v, MEM_FORMAT_HEX, e->unit, true).c_str());
      CheckRadioButton(dialog, kRadioDecimal, kRadioUnsigned, kRadioHex);
      HelpCenterWindow(dialog, GetParent(dialog));
      return TRUE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      if (!e) break;
      if ((id == kRadioHex || id == kRadioDecimal || id == kRadioUnsigned) && HIWORD(wParam) == BN_CLICKED) {
        int to = formatOfButton(id);
        if (to == e->format) return TRUE;
        char text[40] = "";
        GetDlgItemTextA(dialog, kEdit, text, sizeof text);
        DWORD v = 0;
        // The text is read in the old format and written in the new one: for a byte, "0xFF"
        // becomes "-1" and then "255". Text that does not parse stays as typed, and from then on
        // is read in the new format.
        if (memParseValue(text, e->format, e->unit, &v))
          SetDlgItemTextA(dialog, kEdit, formatValue(v, to, e->unit, true).c_str());
        e->format = to;
        return TRUE;
      }
      if (id == IDOK) {
        char text[40] = "";
        GetDlgItemTextA(dialog, kEdit, text, sizeof text);
        DWORD v = 0;
        // The length is checked because the buffer takes at most 39 characters: a longer entry
        // would be cut, and the part left might parse as a valid value.
        if (GetWindowTextLengthA(GetDlgItem(dialog, kEdit)) >= (int)sizeof text ||
            !memParseValue(text, e->format, e->unit, &v)) {
          ManAuxMsgBox(dialog, MB_OK | MB_ICONERROR, "ERROR:Invalid value entered!");
          return TRUE;
        }
        // Lowest byte first, the reverse of unitValue, so that the first unit bytes are the ones
        // to write: word 0x1234 goes out as 34 12.
        BYTE bytes[4] = {(BYTE)v, (BYTE)(v >> 8), (BYTE)(v >> 16), (BYTE)(v >> 24)};
        DWORD count = 0;
        if (gDebug.lib.WriteMemory) gDebug.lib.WriteMemory(e->address, bytes, (DWORD)e->unit, &count);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
    }
  }
  return FALSE;
}

void editCell(int row, int column) {
  int unit = gMem.unit;
  // Leaves out the ASCII column, whose number is perRow(unit) + 1, and clicks outside the rows.
  if (row < 0 || row >= rowCount(unit) || column > perRow(unit)) return;
  if (column == 0) column = 1;  // the address column edits the row's first value
  int offset = row * rowBytes(unit) + (column - 1) * unit;
  if (unitState(offset, unit) == kUnreadable) return;
  EditValue e = {viewBase() + (DWORD)offset, unit, MEM_FORMAT_HEX};
  hideTip();  // not over the dialog, nor with the value it had before
  // After OK the view is read again and shows what memory then holds, not merely what was typed.
  // After Cancel it is not, since a second read would turn the red values of the last refresh
  // black.
  if (DialogBoxParamA(gIdeInstance, MAKEINTRESOURCEA(kEditDialog), gMem.window, editProc, (LPARAM)&e) == IDOK)
    readView();
}

// ---- the tooltip ----------------------------------------------------------------------------------
void hideTip() {
  // Forgetting the cell lets the next mouse move over the same cell show the tooltip again;
  // mouseOver otherwise returns early for a cell it already knows.
  gMem.tipRow = gMem.tipColumn = -1;
  if (!gMem.tip) return;
  TOOLINFOA ti;
  std::memset(&ti, 0, sizeof ti);
  ti.cbSize = sizeof ti;
  ti.hwnd = gMem.window;
  ti.uId = 1;
  SendMessageA(gMem.tip, TTM_TRACKACTIVATE, FALSE, (LPARAM)&ti);
}

// Gives, for example, "[0x00001002]=0xFFFE (-2)" for a word: address, value in hexadecimal, signed
// value. The hexadecimal and signed parts do not depend on the view's format. The caller passes a
// value column, 1 to perRow(unit).
std::string tipText(int row, int column) {
  int unit = gMem.unit;
  int offset = row * rowBytes(unit) + (column - 1) * unit;
  if (unitState(offset, unit) == kUnreadable) return "Memory not available";
  DWORD v = unitValue(offset, unit) & maskOf(unit);
  char text[80];
  std::snprintf(text, sizeof text,
                unit == 4 ? "[0x%08lX]=0x%08lX (%ld)" : unit == 2 ? "[0x%08lX]=0x%04lX (%ld)" : "[0x%08lX]=0x%02lX (%ld)",
                (unsigned long)(viewBase() + (DWORD)offset), (unsigned long)v, (long)signExtended(v, unit));
  return text;
}

// The tooltip's text for the cell it shows, as the view holds it now.
void setTipText(int row, int column) {
  std::string text = tipText(row, column);
  TOOLINFOA ti;
  std::memset(&ti, 0, sizeof ti);
  ti.cbSize = sizeof ti;
  ti.hwnd = gMem.window;
  // The window and this id together name the tool; they have to match what createTip registered.
  ti.uId = 1;
  ti.lpszText = (LPSTR)text.c_str();
  SendMessageA(gMem.tip, TTM_UPDATETIPTEXTA, 0, (LPARAM)&ti);
}

// The view was read again (a stop, a value written): a tooltip showing tells the value now there.
void tipFollowsValue() {
  if (!gMem.tip || gMem.tipRow < 0 || gMem.tipColumn < 1) return;
  // The unit may have changed since the cell was noted: row 300 or column 7 exists with bytes but
  // not with doublewords.
  if (gMem.tipRow >= rowCount(gMem.unit) || gMem.tipColumn > perRow(gMem.unit)) {
    hideTip();
    return;
  }
  setTipText(gMem.tipRow, gMem.tipColumn);
}

void mouseOver(POINT p) {
  LVHITTESTINFO hit;
  std::memset(&hit, 0, sizeof hit);
  hit.pt = p;
  int row = ListView_SubItemHitTest(gMem.list, &hit);
  int column = hit.iSubItem;
  if (row < 0 || row >= rowCount(gMem.unit) || column < 1 || column > perRow(gMem.unit)) {
    hideTip();
    return;
  }
  // Moves within one cell leave the tooltip alone, so it is not placed and shown anew for each
  // mouse message.
  if (row == gMem.tipRow && column == gMem.tipColumn) return;
  gMem.tipRow = row;
  gMem.tipColumn = column;
  if (!gMem.tip) return;
  RECT cell;
  if (!ListView_GetSubItemRect(gMem.list, row, column, LVIR_BOUNDS, &cell)) return;
  // 16 pixels in from the cell's corner, converted to screen coordinates because a tracking
  // tooltip is positioned in those.
  POINT at = {cell.left + 16, cell.top + 16};
  ClientToScreen(gMem.list, &at);
  setTipText(row, column);
  TOOLINFOA ti;
  std::memset(&ti, 0, sizeof ti);
  ti.cbSize = sizeof ti;
  ti.hwnd = gMem.window;
  ti.uId = 1;
  SendMessageA(gMem.tip, TTM_TRACKPOSITION, 0, MAKELPARAM(at.x, at.y));
  SendMessageA(gMem.tip, TTM_TRACKACTIVATE, TRUE, (LPARAM)&ti);
  // Setting a timer with the same id restarts it, so moving from cell to cell leaves one timer
  // running.
  SetTimer(gMem.window, kHideTimer, kHideMs, NULL);
}

// The mouse has left the list: the tooltip goes.
void hideTimer() {
  // The list gets no more mouse moves once the pointer is outside it, so the position is polled
  // once a second. While the pointer is inside, the timer keeps running.
  POINT p;
  RECT r;
  GetCursorPos(&p);
  GetWindowRect(gMem.list, &r);
  if (PtInRect(&r, p)) return;
  hideTip();
  KillTimer(gMem.window, kHideTimer);
}

// Stands in front of the list's own procedure and passes the messages on to it after dealing with
// the tooltip.
LRESULT CALLBACK listProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Fetched before the branch for WM_NCDESTROY removes the property, so that this last message
  // still reaches the original procedure.
  WNDPROC old = (WNDPROC)GetPropA(hwnd, kPropWndProc);
  if (message == WM_MOUSEMOVE && hwnd == gMem.list) {
    // The casts to short keep the sign of coordinates, which can be negative.
    POINT p = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
    mouseOver(p);
  } else if (hwnd == gMem.list && (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN ||
                                   message == WM_LBUTTONDBLCLK || message == WM_MOUSEWHEEL ||
                                   message == WM_VSCROLL || message == WM_KEYDOWN)) {
    // A click, a scroll or a key: the tooltip goes (the next move shows it again), as a tooltip
    // goes when its tool is used.
    hideTip();
  } else if (message == WM_NCDESTROY) {
    RemovePropA(hwnd, kPropWndProc);
    if (old) SetWindowLongPtrA(hwnd, GWLP_WNDPROC, (LONG_PTR)old);
  }
  return old ? CallWindowProcA(old, hwnd, message, wParam, lParam) : DefWindowProcA(hwnd, message, wParam, lParam);
}

void createTip() {
  gMem.tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, NULL, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, gMem.window, NULL,
                             gIdeInstance, NULL);
  if (!gMem.tip) return;
  TOOLINFOA ti;
  std::memset(&ti, 0, sizeof ti);
  ti.cbSize = sizeof ti;
  // Tracking means the tooltip appears, moves and goes only on request, by mouseOver and hideTip;
  // absolute means it is placed exactly at the position given.
  ti.uFlags = TTF_TRACK | TTF_ABSOLUTE;
  ti.hwnd = gMem.window;
  ti.uId = 1;
  ti.lpszText = (LPSTR) "";
  SendMessageA(gMem.tip, TTM_ADDTOOLA, 0, (LPARAM)&ti);
}

// ---- the window ---------------------------------------------------------------------------------
void showContextMenu(POINT at) {
  // Loaded anew for each showing, so the check marks match the current unit and format. The chosen
  // item arrives in windowProc as WM_COMMAND.
  HMENU menu = memContextMenu();
  if (!menu) return;
  TrackPopupMenu(GetSubMenu(menu, 0), TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, gMem.window, NULL);
  DestroyMenu(menu);
}

LRESULT onNotify(NMHDR* h) {
  if (h->hwndFrom != gMem.list) return 0;
  switch (h->code) {
    case LVN_GETDISPINFOA: getDispInfo((NMLVDISPINFOA*)h); return 0;
    case NM_CUSTOMDRAW: return customDraw((NMLVCUSTOMDRAW*)h);
    case NM_DBLCLK: {
      LVHITTESTINFO hit;
      std::memset(&hit, 0, sizeof hit);
      hit.pt = ((NMITEMACTIVATE*)h)->ptAction;
      int row = ListView_SubItemHitTest(gMem.list, &hit);
      if (row >= 0) editCell(row, hit.iSubItem);
      return 0;
    }
    case NM_RCLICK: {
      POINT at;
      GetCursorPos(&at);
      showContextMenu(at);
      // A nonzero result tells the list that the click is dealt with, so it does not go on to its
      // default handling.
      return 1;
    }
  }
  return 0;
}

// Runs during WM_INITDIALOG, before the creating call in dbgOpenWindow returns, so gMem.window is
// already set for the messages that come during creation.
void setUp(HWND hwnd) {
  gMem.window = hwnd;
  gIdeMemoryWindow = hwnd;
  gMem.combo = GetDlgItem(hwnd, kCombo);
  gMem.list = GetDlgItem(hwnd, kList);
  gMem.valid[0] = gMem.valid[1] = false;
  gMem.tipRow = gMem.tipColumn = -1;
  if (gMem.list) {
    ListView_SetExtendedListViewStyle(gMem.list, LVS_EX_FULLROWSELECT);
    // The original procedure has to be stored before listProc is installed, as listProc looks it
    // up for each message.
    SetPropA(gMem.list, kPropWndProc, (HANDLE)GetWindowLongPtrA(gMem.list, GWLP_WNDPROC));
    SetWindowLongPtrA(gMem.list, GWLP_WNDPROC, (LONG_PTR)listProc);
    buildColumns();
  }
  char text[16];
  std::snprintf(text, sizeof text, "0x%lX", (unsigned long)gMem.address);
  fillCombo(text);
  createTip();
  // One hook for this thread, taken out again in WM_DESTROY; the test keeps a second one from
  // being installed over it.
  if (!gKeysFilter) gKeysFilter = SetWindowsHookExA(WH_MSGFILTER, &keysFilter, NULL, GetCurrentThreadId());
}

void layOut(HWND hwnd) {
  // A WM_SIZE that comes before setUp has found the list is ignored.
  if (!gMem.list) return;
  RECT c, l;
  GetClientRect(hwnd, &c);
  GetWindowRect(gMem.list, &l);
  POINT at = {l.left, l.top};
  ScreenToClient(hwnd, &at);
  // The list keeps its top left corner and takes the client area less 8 pixels across and 48 down,
  // not below zero in a very small window.
  int cx = c.right - 8, cy = c.bottom - 48;
  MoveWindow(gMem.list, at.x, at.y, cx > 0 ? cx : 0, cy > 0 ? cy : 0, TRUE);
}

// The procedure of a window class of its own, not a dialog procedure: results are returned
// directly, and what is not handled goes to DefDlgProcA for the dialog behaviour.
LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: setUp(hwnd); return FALSE;
    case WM_SIZE: layOut(hwnd); return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE && hwnd == gMem.window) hideTip();  // not over other windows
      break;
    case WM_NOTIFY: return onNotify((NMHDR*)lParam);
    case WM_TIMER:
      if (wParam == kHideTimer && hwnd == gMem.window) {
        hideTimer();
        return 0;
      }
      break;
    case WM_CONTEXTMENU: {
      POINT at = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
      showContextMenu(at);
      return 0;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      switch (id) {
        // Enter in the dialog arrives as IDOK and takes over the typed address; Escape arrives as
        // IDCANCEL and closes the window.
        case IDOK: enterAddress(); return 0;
        case IDCANCEL: DestroyWindow(hwnd); return 0;
        case kBytes: setUnit(1); return 0;
        case kWords: setUnit(2); return 0;
        case kDwords: setUnit(4); return 0;
        case kHexFormat: setFormat(MEM_FORMAT_HEX); return 0;
        case kSignedFormat: setFormat(MEM_FORMAT_SIGNED); return 0;
        case kUnsignedFormat: setFormat(MEM_FORMAT_UNSIGNED); return 0;
        case kCombo:
          if (HIWORD(wParam) == CBN_SELCHANGE && !gMem.fillingCombo) chooseHistory();
          return 0;
      }
      break;
    }
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_DESTROY:
      if (hwnd == gMem.window) {
        // The child windows still exist during WM_DESTROY, so the widths can be read here. This
        // has to precede the clearing of gMem.list, without which saveWidths does nothing.
        saveWidths();
        ideDialogStoreRect(hwnd, kSection);
        KillTimer(hwnd, kHideTimer);
        if (gMem.tip) DestroyWindow(gMem.tip);
        gMem.tip = NULL;
        // With these null, later refreshes return early, listProc no longer touches the view, and
        // debugShowMemory can create the window again.
        gMem.window = gMem.combo = gMem.list = NULL;
        if (gIdeMemoryWindow == hwnd) gIdeMemoryWindow = NULL;
        gDebug.debugFlags &= ~DBG_FLAG_MEMORY;
        if (gKeysFilter) UnhookWindowsHookEx(gKeysFilter);
        gKeysFilter = NULL;
      }
      return 0;
  }
  return DefDlgProcA(hwnd, message, wParam, lParam);
}

// A hexadecimal number (with or without "0x") that fits 32 bits, blanks around it.
bool parseHex(LPCSTR s, unsigned long long* out) {
  while (*s == ' ' || *s == '\t') s++;
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s += 2;
  unsigned long long v = 0;
  int digits = 0;
  for (;; s++, digits++) {
    int d = *s >= '0' && *s <= '9' ? *s - '0' : *s >= 'a' && *s <= 'f' ? *s - 'a' + 10
                                              : *s >= 'A' && *s <= 'F' ? *s - 'A' + 10 : -1;
    if (d < 0) break;
    v = v * 16 + (unsigned)d;
    // Testing after each digit keeps the 64-bit sum from overflowing however long the text is,
    // while leading zeros do no harm.
    if (v > 0xFFFFFFFFull) return false;
  }
  while (*s == ' ' || *s == '\t') s++;
  *out = v;
  // At least one digit is needed and nothing but blanks may follow, so "", "0x" and "12G" are
  // refused.
  return digits > 0 && !*s;
}

}  // namespace

// On failure *value is left untouched. Text and unit are checked first, since maskOf would treat
// an unknown unit as a doubleword.
int memParseValue(LPCSTR text, int format, int unit, DWORD* value) {
  if (!text || (unit != 1 && unit != 2 && unit != 4)) return 0;
  DWORD mask = maskOf(unit);
  if (format == MEM_FORMAT_HEX) {
    unsigned long long v = 0;
    if (!parseHex(text, &v) || v > mask) return 0;
    *value = (DWORD)v;
    return 1;
  }
  LPCSTR s = text;
  while (*s == ' ' || *s == '\t') s++;
  // A minus sign is taken only in the signed format; in unsigned it stops the digit loop at once
  // and the text is refused.
  bool negative = format == MEM_FORMAT_SIGNED && *s == '-';
  if (negative) s++;
  unsigned long long v = 0;
  int digits = 0;
  for (; *s >= '0' && *s <= '9'; s++, digits++) {
    v = v * 10 + (unsigned)(*s - '0');
    // Applies to the digits before the sign is considered, and keeps v small enough for the signed
    // arithmetic further down.
    if (v > 0xFFFFFFFFull) return 0;
  }
  while (*s == ' ' || *s == '\t') s++;
  if (!digits || *s) return 0;
  if (format == MEM_FORMAT_UNSIGNED) {
    if (v > mask) return 0;
    *value = (DWORD)v;
    return 1;
  }
  // Bytes and words: their signed range; a doubleword: any 32-bit value, negative or not.
  long long low = unit == 1 ? -128 : unit == 2 ? -32768 : -2147483648LL;
  // The doubleword's upper limit is the unsigned one, so "-1" and "4294967295" both give
  // 0xFFFFFFFF. For a byte, "127" passes and "200" is refused.
  long long high = unit == 1 ? 127 : unit == 2 ? 32767 : 4294967295LL;
  // A byte "-1" becomes n = -1, which the mask turns into 0xFF; "-129" fails the range test.
  long long n = negative ? -(long long)v : (long long)v;
  if (n < low || n > high) return 0;
  *value = (DWORD)(unsigned long long)n & mask;
  return 1;
}

HWND memWindow(void) { return gMem.window; }

HMENU memContextMenu(void) {
  HMENU menu = LoadMenuA(gIdeInstance, MAKEINTRESOURCEA(kMenu));
  if (!menu) return NULL;
  const struct {
    int id;
    bool checked;
  } items[] = {{kDwords, gMem.unit == 4},
               {kBytes, gMem.unit == 1},
               {kWords, gMem.unit == 2},
               {kHexFormat, gMem.format == MEM_FORMAT_HEX},
               {kSignedFormat, gMem.format == MEM_FORMAT_SIGNED},
               {kUnsignedFormat, gMem.format == MEM_FORMAT_UNSIGNED}};
  // The commands are found by id inside the submenu, and the items that do not apply are unchecked
  // explicitly, whatever state the resource gives them.
  for (const auto& i : items) CheckMenuItem(menu, (UINT)i.id, MF_BYCOMMAND | (i.checked ? MF_CHECKED : MF_UNCHECKED));
  return menu;
}

int debugShowMemory(void) {
  // Without a bound library there is nothing to read from, so the window is not opened.
  if (!(gDebug.debugFlags & DBG_FLAG_BOUND)) return 0;
  if (!dbgRegisterClass(kClass, windowProc, COLOR_BTNFACE)) return 0;
  if (!dbgOpenWindow(&gMem.window, kDialog, kSection, 12)) return 0;
  gDebug.debugFlags |= DBG_FLAG_MEMORY;
  // Also done when the window was already open, so asking for it again counts as a refresh and
  // works out the red marks anew.
  memRefresh();
  return 1;
}

int memRefresh(void) {
  if (!gMem.window) return 0;
  readView();
  return 1;
}

// The WM_DESTROY handler saves the settings and clears the handles, so calling this again does
// nothing.
void memDestroy(void) {
  if (gMem.window) DestroyWindow(gMem.window);
}

void memSaveWorkspace(FILE* stream) {
  if (!stream) return;
  std::fputs("[Addresses]\r\n", stream);
  // Newest first, as "address0=1000" and so on, in hexadecimal without "0x"; memLoadWorkspace
  // reads the keys in the same order and takes address0 as the one to show.
  for (size_t i = 0; i < gMem.history.size(); i++)
    std::fprintf(stream, "address%u=%lx\r\n", (unsigned)i, (unsigned long)gMem.history[i]);
}

int memLoadWorkspace(LPCSTR text) {
  if (!(gDebug.debugFlags & DBG_FLAG_BOUND)) return 0;
  // Passed as the default, it tells a key that is not there from one that is there with an empty
  // or unreadable value.
  static const char kMissing[] = "\x01";
  std::vector<DWORD> read;
  for (int n = 0;; n++) {
    char key[24], value[64];
    std::snprintf(key, sizeof key, "address%d", n);
    iniReadString("Addresses", key, kMissing, value, sizeof value, text);
    // The first missing number ends the list, so entries after a gap are not read. A value that
    // does not parse is skipped without ending it, and those beyond ten are dropped.
    if (std::strcmp(value, kMissing) == 0) break;
    unsigned long long v = 0;
    if (parseHex(value, &v) && read.size() < (size_t)kHistory) read.push_back((DWORD)v);
  }
  if (!read.empty()) {
    gMem.history = read;
    gMem.address = read[0];
  } else {
    gMem.address = kNoAddresses;
    // The newest entry of the history is kept, so the combo box is not left without one.
    if (gMem.history.size() > 1) gMem.history.resize(1);
  }
  // The widths belong to the unit still in force, so they are saved before it is reset to
  // doublewords.
  if (gMem.window) saveWidths();
  gMem.unit = 4;
  gMem.format = MEM_FORMAT_HEX;
  // Bytes from before the load must not serve as a comparison, even if the new address happens to
  // have the same base.
  gMem.valid[0] = gMem.valid[1] = false;
  // With no window open the new address, unit and format simply wait for setUp; an open one is
  // brought in line here.
  if (gMem.window) {
    buildColumns();
    char t[16];
    std::snprintf(t, sizeof t, "0x%lX", (unsigned long)gMem.address);
    fillCombo(t);
    readView();
  }
  return 1;
}
