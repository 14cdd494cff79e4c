// The Registers window (the sixteen x86 registers of the stopped thread, changed ones in red,
// editable), the Call Stack window (the frames the debugger library reports, runs of frames at
// one code address folded into counted rows) and the Variables window (empty for now).
#include "dbgwindow.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#ifndef LWA_ALPHA
#define LWA_ALPHA 0x00000002
#endif

namespace {

const char kPropTranslucency[] = "PROP_TRANSLUCENCY";
const int kListId = 100;

// ---- Registers -------------------------------------------------------------------------------
const char kRegsClass[] = "REGSClass";
const char kRegsSection[] = "Regs";
const int kRegsDialog = 169, kRegsEditDialog = 196;
const int kEdit = 1250, kRadioDecimal = 1251, kRadioHex = 1252;
const int kRegisters = 16;
const int kRowsShown = 16, kExtraHeight = 17;

// One line of the Registers list. The field offset lets a single loop read or write registers of
// different names without a switch.
struct RegisterRow {
  const char* name;
  size_t field;  // offset in CONTEXT
};
// The order here is the row order everywhere: the list items, gRegValue, gRegColour and the row
// argument of regWrite share this index. Row 6 is EIP in all of them, so a reordering needs no
// other change.
const RegisterRow kRows[kRegisters] = {
    {"EAX", offsetof(CONTEXT, Eax)},     {"EBX", offsetof(CONTEXT, Ebx)},   {"ECX", offsetof(CONTEXT, Ecx)},
    {"EDX", offsetof(CONTEXT, Edx)},     {"ESI", offsetof(CONTEXT, Esi)},   {"EDI", offsetof(CONTEXT, Edi)},
    {"EIP", offsetof(CONTEXT, Eip)},     {"ESP", offsetof(CONTEXT, Esp)},   {"EBP", offsetof(CONTEXT, Ebp)},
    {"EFL", offsetof(CONTEXT, EFlags)},  {"CS", offsetof(CONTEXT, SegCs)},  {"DS", offsetof(CONTEXT, SegDs)},
    {"ES", offsetof(CONTEXT, SegEs)},    {"SS", offsetof(CONTEXT, SegSs)},  {"FS", offsetof(CONTEXT, SegFs)},
    {"GS", offsetof(CONTEXT, SegGs)},
};

// Returns a reference into the caller's CONTEXT, so the same helper serves for reading in
// regRefresh and for storing in regWrite. Nothing checks row here; callers keep it within 0 to
// kRegisters - 1.
DWORD& fieldOf(CONTEXT& c, int row) { return *(DWORD*)((BYTE*)&c + kRows[row].field); }

HWND gRegs, gRegsList;
// The values of the last successful read. They outlive the window and are what the next read is
// compared with; as they start at zero, the very first read shows each non-zero register in red.
DWORD gRegValue[kRegisters];
COLORREF gRegColour[kRegisters];

void regsCreateList(HWND window) {
  RECT c;
  GetClientRect(window, &c);
  gRegsList = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "Registers",
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_NOSORTHEADER | LVS_SINGLESEL |
                                  LVS_SHOWSELALWAYS,
                              0, 0, c.right, c.bottom, window, (HMENU)(INT_PTR)kListId, gIdeInstance, NULL);
  if (!gRegsList) return;
  ListView_SetExtendedListViewStyle(gRegsList,
                                    LVS_EX_FULLROWSELECT | LVS_EX_TWOCLICKACTIVATE | LVS_EX_HEADERDRAGDROP);
  SendMessageA(gRegsList, WM_SETFONT, (WPARAM)GetStockObject(ANSI_FIXED_FONT), FALSE);
  static const char* const titles[] = {"Register", "Contents"};
  static const int widths[] = {60, 116};
  for (int c = 0; c < 2; c++) {
    LVCOLUMNA col;
    std::memset(&col, 0, sizeof col);
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    col.pszText = (LPSTR)titles[c];
    col.cx = widths[c];
    col.iSubItem = c;
    ListView_InsertColumn(gRegsList, c, &col);
  }
  for (int r = 0; r < kRegisters; r++) {
    LVITEMA item;
    std::memset(&item, 0, sizeof item);
    item.mask = LVIF_TEXT;
    item.iItem = r;
    item.pszText = (LPSTR) "0";
    ListView_InsertItem(gRegsList, &item);
    ListView_SetItemText(gRegsList, r, 0, (LPSTR)kRows[r].name);
    ListView_SetItemText(gRegsList, r, 1, (LPSTR) "0");
  }
}

// Lives on the stack of regsNotify. The dialog keeps only a pointer to it, which works because
// DialogBoxParamA returns after the dialog has closed.
struct EditRegister {
  int row;
  int hex;  // the format of the edit's text
};

// Returns false for text that does not parse and takes the format from the caller, not from the
// text. In decimal the signed reading is tried first, and the unsigned one only when that fails.
bool parseRegister(LPCSTR text, int hex, DWORD* value) {
  if (hex) return memParseValue(text, MEM_FORMAT_HEX, 4, value) != 0;
  // Decimal: a signed or an unsigned 32-bit value.
  return memParseValue(text, MEM_FORMAT_SIGNED, 4, value) || memParseValue(text, MEM_FORMAT_UNSIGNED, 4, value);
}

// The decimal form is signed: 0xFFFFFFFF gives "-1", and 0x00000010 gives "16". The hex form is
// padded to eight digits.
std::string registerText(DWORD v, int hex) {
  char text[32];
  if (hex)
    std::snprintf(text, sizeof text, "0x%08lX", (unsigned long)v);
  else
    std::snprintf(text, sizeof text, "%ld", (long)(LONG)v);
  return text;
}

INT_PTR CALLBACK regEditProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // NULL until WM_INITDIALOG has stored the pointer, hence the test of e in WM_COMMAND, which
  // controls can send earlier.
  EditRegister* e = (EditRegister*)GetWindowLongPtrA(dialog, DWLP_USER);
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      e = (EditRegister*)lParam;
      char title[64];
      std::snprintf(title, sizeof title, "Modify register %s", kRows[e->row].name);
      SetWindowTextA(dialog, title);
      // The text, the radio button and the hex = 1 set by regsNotify must agree at the start,
      // because e->hex decides how the text is parsed later.
      SetDlgItemTextA(dialog, kEdit, registerText(gRegValue[e->row], 1).c_str());
      CheckRadioButton(dialog, kRadioDecimal, kRadioHex, kRadioHex);
      HelpCenterWindow(dialog, GetParent(dialog));
      return TRUE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      if (!e) break;
      if ((id == kRadioHex || id == kRadioDecimal) && HIWORD(wParam) == BN_CLICKED) {
        int hex = id == kRadioHex;
        // A click on the format already chosen leaves the text as it was typed.
        if (hex == e->hex) return TRUE;
        char text[40] = "";
        GetDlgItemTextA(dialog, kEdit, text, sizeof text);
        DWORD v = 0;
        // The text is parsed in the old format and written in the new one, so "0x00000010" becomes
        // "16". Text that does not parse stays, and from then on is read in the new format.
        if (parseRegister(text, e->hex, &v)) SetDlgItemTextA(dialog, kEdit, registerText(v, hex).c_str());
        e->hex = hex;
        return TRUE;
      }
      if (id == IDOK) {
        char text[40] = "";
        GetDlgItemTextA(dialog, kEdit, text, sizeof text);
        DWORD v = 0;
        // GetDlgItemTextA cuts the text to 39 characters plus the terminator. The length is tested
        // separately, so that a longer entry is refused instead of its first part being parsed.
        // After an error the dialog stays open.
        if (GetWindowTextLengthA(GetDlgItem(dialog, kEdit)) >= (int)sizeof text || !parseRegister(text, e->hex, &v)) {
          ManAuxMsgBox(dialog, MB_OK | MB_ICONERROR, "ERROR:Invalid value entered!");
          return TRUE;
        }
        // Unlike an invalid entry, a failed write still closes the dialog, after the message.
        if (!regWrite(e->row, v))
          ManAuxMsgBox(dialog, MB_OK | MB_ICONERROR, "ERROR: Register %s could not be changed.", kRows[e->row].name);
        regRefresh();  // a register that kept its value shows it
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

LRESULT regsCustomDraw(NMLVCUSTOMDRAW* cd) {
  switch (cd->nmcd.dwDrawStage) {
    // Without this answer the list would not send the per-row stage in which the colours are set.
    case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT: {
      int row = (int)cd->nmcd.dwItemSpec;
      cd->clrTextBk = dbgRowColour(row);
      cd->clrText = row >= 0 && row < kRegisters ? gRegColour[row] : DBG_TEXT_BLACK;
      return CDRF_DODEFAULT;
    }
  }
  return CDRF_DODEFAULT;
}

LRESULT regsNotify(NMHDR* h) {
  if (h->hwndFrom != gRegsList) return 0;
  switch (h->code) {
    case NM_CUSTOMDRAW: return regsCustomDraw((NMLVCUSTOMDRAW*)h);
    case NM_DBLCLK: {
      int row = ((NMITEMACTIVATE*)h)->iItem;
      // Row -1 means the double-click hit no item. A grey row is one whose last read failed, so
      // gRegValue holds an older value that must not be offered for editing.
      if (row < 0 || row >= kRegisters || gRegColour[row] == DBG_TEXT_GREY) return 0;
      EditRegister e = {row, 1};
      DialogBoxParamA(gIdeInstance, MAKEINTRESOURCEA(kRegsEditDialog), gRegs, regEditProc, (LPARAM)&e);
      return 0;
    }
  }
  return 0;
}

// Window procedure of a private dialog class, not a dialog procedure: it returns results directly
// and passes the rest to DefDlgProcA.
LRESULT CALLBACK regsProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      gRegs = hwnd;
      regsCreateList(hwnd);
      return FALSE;
    case WM_SIZE:
      if (gRegsList) MoveWindow(gRegsList, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_GETMINMAXINFO:
      // This message also arrives while the window is being created, before there is a list to
      // measure; the default limits apply then.
      if (gRegsList && hwnd == gRegs) {
        MINMAXINFO* m = (MINMAXINFO*)lParam;
        m->ptMaxTrackSize.x = dbgMaxWindowWidth(hwnd, gRegsList);
        RECT row = {0, 0, 0, 0}, header = {0, 0, 0, 0}, w, c;
        ListView_GetItemRect(gRegsList, 0, &row, LVIR_BOUNDS);
        if (HWND h = ListView_GetHeader(gRegsList)) GetWindowRect(h, &header);
        GetWindowRect(hwnd, &w);
        GetClientRect(hwnd, &c);
        int frame = (w.bottom - w.top) - c.bottom;  // the caption and the frame borders
        // The tallest useful window: the header, the frame, sixteen rows and a fixed margin. With
        // a header of 20, a frame of 30 and rows of 14 pixels this is 20 + 30 + 16 * 14 + 17 =
        // 291.
        m->ptMaxTrackSize.y = (header.bottom - header.top) + frame + kRowsShown * (row.bottom - row.top) + kExtraHeight;
        return 0;
      }
      break;
    case WM_NOTIFY: return regsNotify((NMHDR*)lParam);
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) {
        DestroyWindow(hwnd);
        return 0;
      }
      break;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_DESTROY:
      if (hwnd == gRegs) {
        // The rectangle has to be stored while the window still exists. Clearing the handles
        // afterwards makes regRefresh return at once until the window is opened again.
        ideDialogStoreRect(hwnd, kRegsSection);
        gRegs = gRegsList = NULL;
        gDebug.debugFlags &= ~DBG_FLAG_REGISTERS;
      }
      return 0;
  }
  return DefDlgProcA(hwnd, message, wParam, lParam);
}

// ---- Call Stack ------------------------------------------------------------------------------
const char kStackClass[] = "STACKClass";
const char kStackSection[] = "Stack";
const int kStackDialog = 171;
const int kStackColumns = 4;
const int kUnfoldedIcon = 196, kFoldedIcon = 198;
const int kImageSize = 12;

// A copy of one library frame, so the list does not depend on the library's chain after stackFill
// returns. The name pointers lead into gNames and are valid until freeFrames; line and column
// count from zero.
struct Frame {
  int index;
  DWORD address;
  DWORD words[4];
  const char* routine;  // interned, or NULL
  const char* module;
  DWORD offset;
  const char* file;
  int line, column;
};
// The rows cover gFrames in order without gaps: a row's first plus its count is the first of the
// next row. Folding and unfolding only move these borders; gFrames itself stays unchanged.
struct StackRow {
  int first;  // the frame the row shows
  int count;  // the frames it stands for
};

HWND gStack, gStackList;
HIMAGELIST gStackImages;
std::vector<Frame> gFrames;
std::vector<StackRow> gStackRows;  // in the list's order
// A set is used because its nodes do not move when others are added, so the pointers handed out by
// intern stay valid while it grows. In a vector of strings they could dangle.
std::set<std::string> gNames;      // one copy of each routine, module and file name

// NULL stays NULL, which setRowTexts relies on to tell a missing name from an empty one. Equal
// names share one stored string.
const char* intern(const char* text) {
  if (!text) return nullptr;
  return gNames.insert(text).first->c_str();
}

// The three go together: rows hold indexes into gFrames, and frames hold pointers into gNames.
void freeFrames() {
  gFrames.clear();
  gStackRows.clear();
  gNames.clear();
}

void setRowTexts(int row) {
  const StackRow& r = gStackRows[(size_t)row];
  const Frame& f = gFrames[(size_t)r.first];
  char count[16] = "", address[16] = "", function[600], position[MAX_PATH + 32] = "";
  if (r.count >= 2) std::snprintf(count, sizeof count, "%d", r.count);
  if (f.address) std::snprintf(address, sizeof address, "%08lXh", (unsigned long)f.address);
  if (f.routine)
    std::snprintf(function, sizeof function, "%s.%s+%08lXh", f.module ? f.module : "", f.routine,
                  (unsigned long)f.offset);
  else
    std::snprintf(function, sizeof function, "%s.???", f.module ? f.module : "");
  if (f.file) std::snprintf(position, sizeof position, "%s:%d:%d", f.file, f.line + 1, f.column + 1);
  ListView_SetItemText(gStackList, row, 0, count);
  ListView_SetItemText(gStackList, row, 1, address);
  ListView_SetItemText(gStackList, row, 2, function);
  ListView_SetItemText(gStackList, row, 3, position);
}

// The first frame is enough, as the frames of a row share one address.
DWORD rowAddress(int row) { return gFrames[(size_t)gStackRows[(size_t)row].first].address; }

// The state image of every row: folded group (2), the first row of an unfolded group (1), none.
void setStateImages() {
  // Every row is redone because a row's image depends on the row after it. Three frames at one
  // address start as one row with image 2; a click gives images 1 and 2, and a click on the second
  // row gives 1, 1 and none.
  int n = (int)gStackRows.size();
  for (int row = 0; row < n; row++) {
    int image = 0;
    if (gStackRows[(size_t)row].count >= 2)
      image = 2;
    else if (row + 1 < n && rowAddress(row + 1) == rowAddress(row))
      image = 1;
    ListView_SetItemState(gStackList, row, INDEXTOSTATEIMAGEMASK(image), LVIS_STATEIMAGEMASK);
  }
}

// The routines' names and then the files' paths whole, as far as the window has room for them
// (every column stays in sight); a window made wider gives them more.
void stackFitColumns() {
  if (!gStackList || gStackRows.empty()) return;
  for (int column : {2, 3}) dbgFitColumn(gStackList, column, true);
}

void insertRow(int row, StackRow r) {
  // gStackRows must have the row before setRowTexts reads it. Vector and list are changed at the
  // same position, so that an item number is always an index into gStackRows.
  gStackRows.insert(gStackRows.begin() + row, r);
  LVITEMA item;
  std::memset(&item, 0, sizeof item);
  item.mask = LVIF_TEXT;
  item.iItem = row;
  item.pszText = (LPSTR) "";
  ListView_InsertItem(gStackList, &item);
  setRowTexts(row);
}

// A click on a row's state image: a folded row gives up one frame to a new row after it; a row of
// one frame takes the following rows of its address back.
void toggleFold(int row) {
  if (row < 0 || row >= (int)gStackRows.size()) return;
  StackRow& r = gStackRows[(size_t)row];
  if (r.count >= 2) {
    // A row {4, 3} becomes {4, 1} followed by {5, 2}. The rest is computed and r is last used
    // before insertRow, since inserting into the vector can invalidate the reference.
    StackRow rest = {r.first + 1, r.count - 1};
    r.count = 1;
    setRowTexts(row);
    insertRow(row + 1, rest);
  } else {
    DWORD address = rowAddress(row);
    // Each erase brings the next candidate to row + 1, so the index stays put. Rows {4, 1}, {5,
    // 1}, {6, 1} clicked at the first become {4, 3}; clicked at the second, the first stays apart
    // and the others become {5, 2}.
    while (row + 1 < (int)gStackRows.size() && rowAddress(row + 1) == address) {
      gStackRows[(size_t)row].count += gStackRows[(size_t)row + 1].count;
      gStackRows.erase(gStackRows.begin() + row + 1);
      ListView_DeleteItem(gStackList, row + 1);
    }
    setRowTexts(row);
  }
  setStateImages();
}

void openFrame(int row) {
  if (row < 0 || row >= (int)gStackRows.size()) return;
  char position[MAX_PATH + 32] = "";
  ListView_GetItemText(gStackList, row, 3, position, sizeof position);
  // The address is the fallback, both for a frame without a source position and for a position
  // that could not be opened.
  if (position[0] && debugOpenPosition(position)) return;
  debugShowAddress(rowAddress(row));
}

LRESULT stackCustomDraw(NMLVCUSTOMDRAW* cd) {
  switch (cd->nmcd.dwDrawStage) {
    case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
      cd->clrTextBk = dbgRowColour((int)cd->nmcd.dwItemSpec);
      cd->clrText = DBG_TEXT_BLACK;
      // Asks for a further call per cell, where the address turns green and the function blue.
      // Each cell sets its colours anew, so none carries over from the cell before.
      return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
      cd->clrTextBk = dbgRowColour((int)cd->nmcd.dwItemSpec);
      cd->clrText = cd->iSubItem == 1 ? DBG_TEXT_GREEN : cd->iSubItem == 2 ? DBG_TEXT_BLUE : DBG_TEXT_BLACK;
      return dbgColumnFont(cd, gStackList, 1);
    }
  }
  return CDRF_DODEFAULT;
}

LRESULT stackNotify(NMHDR* h) {
  if (h->hwndFrom != gStackList) return 0;
  switch (h->code) {
    case NM_CUSTOMDRAW: return stackCustomDraw((NMLVCUSTOMDRAW*)h);
    case NM_CLICK:
    case NM_DBLCLK: {
      NMITEMACTIVATE* nm = (NMITEMACTIVATE*)h;
      LVHITTESTINFO hit;
      std::memset(&hit, 0, sizeof hit);
      hit.pt = nm->ptAction;
      // The hit test works from the click position because the flags it fills in tell the fold
      // icon from the rest of the row.
      int row = ListView_SubItemHitTest(gStackList, &hit);
      if (row < 0) return 0;
      if (hit.flags & LVHT_ONITEMSTATEICON) {
        // The first press of a double-click already arrives as NM_CLICK. Ignoring NM_DBLCLK on the
        // icon keeps that notification from toggling the row again or opening the frame.
        if (h->code == NM_CLICK) toggleFold(row);
      } else if (h->code == NM_DBLCLK) {
        openFrame(row);
      }
      return 0;
    }
    case NM_RCLICK:
      ideShowTransparencyDialog(gStack);
      // A non-zero result stops the list's default handling of the right click.
      return 1;
  }
  return 0;
}

// Returns a pointer to the setting itself, so callers both read and store through it. They test it
// for NULL first.
int* stackSetting(LPCSTR key) { return settingsInt(kStackSection, key); }

void stackCreateList(HWND window) {
  RECT c;
  GetClientRect(window, &c);
  gStackList = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "Call Stack",
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_NOSORTHEADER |
                                   LVS_SHAREIMAGELISTS | LVS_SHOWSELALWAYS,
                               0, 0, c.right, c.bottom, window, (HMENU)(INT_PTR)kListId, gIdeInstance, NULL);
  if (!gStackList) return;
  ListView_SetExtendedListViewStyle(gStackList,
                                    LVS_EX_FULLROWSELECT | LVS_EX_TWOCLICKACTIVATE | LVS_EX_HEADERDRAGDROP);
  SendMessageA(gStackList, WM_SETFONT, SendMessageA(window, WM_GETFONT, 0, 0), FALSE);
  static const char* const titles[kStackColumns] = {"Count", "Address", "Function", "File:Line:Col"};
  for (int c = 0; c < kStackColumns; c++) {
    char key[8];
    // The keys run from "col0" to "col3" and must match those in stackTearDown, or the saved
    // widths would not be found again.
    std::snprintf(key, sizeof key, "col%d", c);
    int* w = stackSetting(key);
    LVCOLUMNA col;
    std::memset(&col, 0, sizeof col);
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    col.pszText = (LPSTR)titles[c];
    col.cx = w ? *w : 80;
    col.iSubItem = c;
    ListView_InsertColumn(gStackList, c, &col);
  }
  // The state images are shared (the list leaves them alone); the window frees them.
  if (!gStackImages) {
    // State images are numbered from one, zero meaning none. The unfolded icon is added first and
    // the folded one second, which gives the 1 and 2 used by setStateImages.
    gStackImages = ImageList_Create(kImageSize, kImageSize, ILC_COLOR32 | ILC_MASK, 2, 0);
    if (gStackImages)
      for (int icon : {kUnfoldedIcon, kFoldedIcon}) {
        HICON h = (HICON)LoadImageA(gIdeInstance, MAKEINTRESOURCEA(icon), IMAGE_ICON, kImageSize, kImageSize, 0);
        ImageList_AddIcon(gStackImages, h);
        // The image list keeps its own copy of the picture, so the icon handle can go at once.
        if (h) DestroyIcon(h);
      }
  }
  if (gStackImages) (void)ListView_SetImageList(gStackList, gStackImages, LVSIL_STATE);
}

void stackSetUp(HWND window) {
  gStack = window;
  stackCreateList(window);
  int* alpha = stackSetting("alpha");
  // A missing setting or one outside 0 to 255 counts as 255, fully opaque. This also keeps the
  // later cast to BYTE from wrapping: 256 would turn into 0, invisible.
  int a = alpha && *alpha >= 0 && *alpha <= 255 ? *alpha : 255;
  // The property holds the number itself in the handle, not a pointer. stackTearDown reads it
  // back, so whatever value it has at closing is the one stored.
  SetPropA(window, kPropTranslucency, (HANDLE)(INT_PTR)a);
  if (gIdeSetLayeredWindowAttributes) {
    typedef BOOL(WINAPI * SetLayered)(HWND, COLORREF, BYTE, DWORD);
    // The layered style must be set first, as the attributes call fails on a window without it.
    SetWindowLongA(window, GWL_EXSTYLE, GetWindowLongA(window, GWL_EXSTYLE) | WS_EX_LAYERED);
    ((SetLayered)(void*)gIdeSetLayeredWindowAttributes)(window, 0, (BYTE)a, LWA_ALPHA);
  }
}

void stackTearDown(HWND window) {
  // Rectangle, column widths and translucency are all read from live windows, so this comes first.
  // During the parent's WM_DESTROY its child list still exists.
  ideDialogStoreRect(window, kStackSection);
  if (gStackList)
    for (int c = 0; c < kStackColumns; c++) {
      char key[8];
      std::snprintf(key, sizeof key, "col%d", c);
      if (int* w = stackSetting(key)) *w = ListView_GetColumnWidth(gStackList, c);
    }
  if (int* alpha = stackSetting("alpha")) *alpha = (int)(INT_PTR)GetPropA(window, kPropTranslucency);
  RemovePropA(window, kPropTranslucency);
  freeFrames();
  gStack = gStackList = NULL;
  if (gStackImages) ImageList_Destroy(gStackImages);
  gStackImages = NULL;
  // No window wants frames any more: the library stops walking the stack at each stop (it keeps
  // the request across sessions otherwise).
  if (gDebug.debugFlags & DBG_FLAG_CALLSTACK) {
    gDebug.debugFlags &= ~DBG_FLAG_CALLSTACK;
    // The flag is cleared in either case, while the library is called only when it is available
    // and offers the function.
    if (debugIsAvailable() && gDebug.lib.StackWalk) gDebug.lib.StackWalk(0);
  }
}

LRESULT CALLBACK stackProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: stackSetUp(hwnd); return FALSE;
    case WM_SIZE:
      if (gStackList) MoveWindow(gStackList, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      // Runs after the list has its new size, since the room for the columns depends on it.
      stackFitColumns();
      return 0;
    case WM_MOUSEWHEEL:
      // Wheel messages that reach the dialog instead of the list are handed on, so the frames
      // scroll in both cases.
      if (gStackList) return SendMessageA(gStackList, message, wParam, lParam);
      break;
    case WM_NOTIFY: return stackNotify((NMHDR*)lParam);
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) {
        DestroyWindow(hwnd);
        return 0;
      }
      break;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_DESTROY:
      if (hwnd == gStack) stackTearDown(hwnd);
      return 0;
  }
  return DefDlgProcA(hwnd, message, wParam, lParam);
}

// ---- Variables -------------------------------------------------------------------------------
const char kVarsClass[] = "VARIABLESClass";
const int kVarsDialog = 217;
HWND gVars;

LRESULT CALLBACK varsProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: gVars = hwnd; return FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) {
        DestroyWindow(hwnd);
        return 0;
      }
      break;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_DESTROY:
      // The flag and the handle are cleared together, so a closed window is not reported as open
      // by either.
      if (hwnd == gVars) {
        gVars = NULL;
        gDebug.debugFlags &= ~DBG_FLAG_VARIABLES;
      }
      return 0;
  }
  return DefDlgProcA(hwnd, message, wParam, lParam);
}

}  // namespace

HWND regWindow(void) { return gRegs; }
HWND stackWindow(void) { return gStack; }
HWND varWindow(void) { return gVars; }

int debugShowRegisters(void) {
  if (!(gDebug.debugFlags & DBG_FLAG_BOUND)) return 0;
  if (!dbgRegisterClass(kRegsClass, regsProc, COLOR_WINDOW)) return 0;
  if (!dbgOpenWindow(&gRegs, kRegsDialog, kRegsSection, 16, false)) return 0;  // every register
  gDebug.debugFlags |= DBG_FLAG_REGISTERS;
  // Fills the list at once, without waiting for the next stop. It has to follow the opening,
  // because regRefresh does nothing until the list exists.
  regRefresh();
  return 1;
}

// Returns 0 only when there is no list; a failed read still returns 1 and shows question marks in
// grey.
int regRefresh(void) {
  if (!gRegsList) return 0;
  CONTEXT context;
  std::memset(&context, 0, sizeof context);
  // The flags tell the reader which parts of the context to fill, so they are set after the
  // clearing and before the call.
  context.ContextFlags = ZQDBG_CONTEXT_FLAGS;
  int ok = gDebug.lib.ReadRegisters ? gDebug.lib.ReadRegisters(&context) : 0;
  for (int r = 0; r < kRegisters; r++) {
    if (!ok) {
      // gRegValue is left alone here, so the next good read is compared with the last known value
      // and not with a placeholder.
      gRegColour[r] = DBG_TEXT_GREY;
      ListView_SetItemText(gRegsList, r, 1, (LPSTR) "????????");
      continue;
    }
    DWORD v = fieldOf(context, r);
    // The comparison must precede the store. Red lasts for one refresh: if EAX goes from 1 to 2 it
    // turns red, and a second refresh with 2 turns it black.
    gRegColour[r] = v != gRegValue[r] ? DBG_TEXT_RED : DBG_TEXT_BLACK;
    gRegValue[r] = v;
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lx", (unsigned long)v);
    ListView_SetItemText(gRegsList, r, 1, text);
  }
  // The colours are kept in gRegColour, outside the list, so a repaint is requested to bring them
  // to the screen.
  InvalidateRect(gRegsList, NULL, FALSE);
  return 1;
}

int regWrite(int row, DWORD value) {
  if (row < 0 || row >= kRegisters || !gDebug.lib.ReadRegisters || !gDebug.lib.WriteRegisters) return 0;
  CONTEXT context;
  std::memset(&context, 0, sizeof context);
  context.ContextFlags = ZQDBG_CONTEXT_FLAGS;
  if (!gDebug.lib.ReadRegisters(&context)) return 0;
  // The whole context is read first and written back with one field replaced, so the other
  // registers keep their current values.
  fieldOf(context, row) = value;
  if (!gDebug.lib.WriteRegisters(&context)) return 0;
  // The system may keep a register as it was (the segment registers, where it cannot change
  // them): the change counts only when it reads back.
  CONTEXT now;
  std::memset(&now, 0, sizeof now);
  now.ContextFlags = ZQDBG_CONTEXT_FLAGS;
  return gDebug.lib.ReadRegisters(&now) && fieldOf(now, row) == value ? 1 : 0;
}

int debugShowCallStack(void) {
  if (!(gDebug.debugFlags & DBG_FLAG_BOUND)) return 0;
  if (!dbgRegisterClass(kStackClass, stackProc, COLOR_WINDOW)) return 0;
  if (!dbgOpenWindow(&gStack, kStackDialog, kStackSection, 8)) return 0;
  // Opening does not fill the list; the frames come through stackFill.
  gDebug.debugFlags |= DBG_FLAG_CALLSTACK;
  return 1;
}

// Replaces the whole content, so groups that were unfolded come back folded. A NULL chain empties
// the list and still returns 1; 0 means that there is no list.
int stackFill(const DebugStackFrame* first) {
  if (!gStackList) return 0;
  SendMessageA(gStackList, WM_SETREDRAW, FALSE, 0);
  freeFrames();
  ListView_DeleteAllItems(gStackList);
  std::vector<const DebugStackFrame*> frames;
  // The chain can only be followed forwards, so its pointers are gathered first and then walked
  // from the end.
  for (const DebugStackFrame* f = first; f; f = f->next) frames.push_back(f);
  // The library gives the innermost frame first; the list shows the outermost first.
  for (size_t i = frames.size(); i-- > 0;) {
    const DebugStackFrame* f = frames[i];
    Frame k;
    k.index = (int)gFrames.size();
    k.address = f->address;
    k.words[0] = f->frame;
    for (int w = 0; w < 3; w++) k.words[w + 1] = f->reserved[w];
    k.routine = intern(f->routine);
    k.module = intern(f->module);
    k.offset = f->offset;
    k.file = intern(f->file);
    k.line = f->line;
    k.column = f->column;
    gFrames.push_back(k);
  }
  // Only neighbours are joined. Addresses A, B, B, B, C give the rows {0, 1}, {1, 3} and {4, 1},
  // while A, B, A stays three rows.
  for (int i = 0; i < (int)gFrames.size();) {
    int n = 1;
    while (i + n < (int)gFrames.size() && gFrames[(size_t)(i + n)].address == gFrames[(size_t)i].address) n++;
    insertRow((int)gStackRows.size(), StackRow{i, n});
    i += n;
  }
  // Comes after all rows are in, since a row's image can depend on the address of the next one.
  setStateImages();
  stackFitColumns();
  SendMessageA(gStackList, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(gStackList, NULL, TRUE);
  return 1;
}

int debugShowVariables(void) {
  if (!(gDebug.debugFlags & DBG_FLAG_BOUND)) return 0;
  if (!dbgRegisterClass(kVarsClass, varsProc, COLOR_WINDOW)) return 0;
  if (!dbgOpenWindow(&gVars, kVarsDialog, nullptr)) return 0;
  gDebug.debugFlags |= DBG_FLAG_VARIABLES;
  return 1;
}

// DestroyWindow runs each window's WM_DESTROY before it returns, which stores the settings and
// clears the handle. A second call therefore finds nothing to do. The settings must still be
// writable when this is called.
void regStackDestroy(void) {
  if (gStack) DestroyWindow(gStack);
  if (gRegs) DestroyWindow(gRegs);
  if (gVars) DestroyWindow(gVars);
}
