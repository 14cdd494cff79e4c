// Editor windows: the frame, the text window and the status bar; scrolling, the caret and the
// callbacks through which the owner follows an editor.
#include "edint.h"

#include <ole2.h>

#include <algorithm>
#include <vector>

namespace {

const char kFrameClass[] = "EditorClass";
const char kTextClass[] = "EditorTextClass";

// Resources of the library (editor.rc).
const WORD kStatusBarDialog = 191;
const WORD kGutterCursor = 170;
// Controls of the status bar: the fields 0-3, then the horizontal scroll bar.
const int kFieldControls[4] = {1135, 1136, 1137, 1138};
const int kStateControl = 1137;
const int kScrollControl = 1000;
const UINT kSetField = WM_USER + 1;

// The largest first display column: the view never starts so far right that no column is left.
const int kColumnRoom = 514;

// Process-wide state; windows and their state belong to the main thread.
struct Editors {
  HWND mainWindow = nullptr;
  ATOM frameAtom = 0;
  EdiDoc* lastWithCaret = nullptr;
  HWND lastActivated = nullptr;  // the text window last activated: by a click or by the focus
  bool drawingMade = false;
  std::vector<EdiDoc*> held;  // documents whose text window has redraw off
} g;

bool isClass(HWND window, LPCSTR name) {
  char cls[32];
  return window && GetClassNameA(window, cls, sizeof cls) > 0 && lstrcmpA(cls, name) == 0;
}

EdiDoc* userData(HWND window) { return reinterpret_cast<EdiDoc*>(GetWindowLongA(window, GWL_USERDATA)); }

// The font's metrics, which no division may ever see as 0.
int lineHeight() { return std::max(ediLineHeight(), 1); }
int charWidth() { return std::max(ediCharWidth(), 1); }

// lastLine and lastCol from the client size (never a negative text width).
void layOut(EdiDoc* doc) {
  // The room of a vertical scroll bar is kept free (its width, whether the bar shows or not).
  int width = static_cast<int>(doc->clientWidth) - GetSystemMetrics(SM_CXVSCROLL) - ediGutterWidth(doc);
  doc->lastLine = doc->firstLine + doc->clientHeight / lineHeight();
  doc->lastCol = doc->firstCol + std::max(width, 0) / charWidth() - 1;
}

// The document's text window when it has one.
HWND textOf(EdiDoc* doc) { return doc ? doc->hwndText : nullptr; }

// The thumb position of a scroll message, which carries only its low 16 bits: while the thumb
// of the bar is dragged, the bar's 32-bit track position (a message sent by a program with
// another position keeps the message's).
int thumbPosition(HWND window, int bar, WPARAM wp) {
  SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
  if (LOWORD(wp) == SB_THUMBTRACK && window && GetScrollInfo(window, bar, &si) && LOWORD(si.nTrackPos) == HIWORD(wp))
    return si.nTrackPos;
  return HIWORD(wp);
}

// Makes the caret of the focused text window (the line height, the default width) and shows it.
void makeCaret(HWND text) {
  CreateCaret(text, nullptr, 0, lineHeight());
  ShowCaret(text);
}

LRESULT CALLBACK frameProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  EdiDoc* doc = userData(h);
  switch (msg) {
    case WM_SIZE: {
      if (!doc) break;
      int cx = LOWORD(lp), cy = HIWORD(lp);
      int textHeight = cy;
      if (doc->hwndStatus) {
        RECT bar;
        GetWindowRect(doc->hwndStatus, &bar);
        int barHeight = bar.bottom - bar.top;
        textHeight = std::max(cy - barHeight, 0);
        MoveWindow(doc->hwndStatus, 0, cy - barHeight, cx, barHeight, TRUE);
        if (doc->hwndScroll) {
          RECT sb;
          GetWindowRect(doc->hwndScroll, &sb);
          MapWindowPoints(nullptr, doc->hwndStatus, reinterpret_cast<POINT*>(&sb), 2);
          MoveWindow(doc->hwndScroll, sb.left, sb.top, std::max(cx - static_cast<int>(sb.left), 0),
                   std::max(barHeight - 4, 0), TRUE);
        }
      }
      if (doc->hwndText) MoveWindow(doc->hwndText, 0, 0, cx, textHeight, TRUE);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

INT_PTR CALLBACK statusProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: return FALSE;  // the focus stays where it is
    case kSetField:
      if (wp < 4) SetDlgItemTextA(h, kFieldControls[wp], reinterpret_cast<LPCSTR>(lp));
      return TRUE;
    case WM_CTLCOLORSTATIC:
      if (GetDlgCtrlID(reinterpret_cast<HWND>(lp)) == kStateControl) {
        HDC dc = reinterpret_cast<HDC>(wp);
        SetTextColor(dc, RGB(255, 0, 0));
        SetBkColor(dc, GetSysColor(COLOR_3DFACE));
        return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_3DFACE));
      }
      return FALSE;
    case WM_HSCROLL:
      if (EdiDoc* doc = userData(GetParent(h))) SendMessageA(doc->hwndText, WM_HSCROLL, wp, lp);
      return TRUE;
  }
  return FALSE;
}

LRESULT CALLBACK textProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  EdiDoc* doc = userData(h);
  if (!doc) return DefWindowProcA(h, msg, wp, lp);
  switch (msg) {
    case WM_SIZE: {
      doc->clientWidth = LOWORD(lp);
      doc->clientHeight = HIWORD(lp);
      // A window that grew has a smaller largest first line: a view below it comes down to it,
      // so that the scroll bar always reaches the lines above the view.
      LONG top = std::max<LONG>(doc->lineCount - static_cast<LONG>(doc->clientHeight) / lineHeight() + 2, 0);
      bool moved = doc->firstLine > top;
      if (moved) doc->firstLine = top;
      layOut(doc);
      ediSetScrollRange(doc);
      if (moved) {
        InvalidateRect(h, nullptr, FALSE);
        ediPlaceCaret(doc);
      }
      return 0;
    }
    case WM_SETFOCUS:
      // A text window the program gave the focus (a tab chosen, a dialog closed over it) is the
      // one activated: its first click is the user's, not an activation.
      g.lastActivated = h;
      EdiSetFocus(doc);
      return 0;
    case WM_KILLFOCUS: DestroyCaret(); return 0;
    case WM_PAINT:
      ediPaint(doc);
      ValidateRect(h, nullptr);  // whatever the painter left is done: no endless repaint
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETCURSOR: {
      if (reinterpret_cast<HWND>(wp) != h || LOWORD(lp) != HTCLIENT) break;
      POINT pt;
      GetCursorPos(&pt);
      ScreenToClient(h, &pt);
      int gutter = ediGutterWidth(doc);
      if (pt.x < gutter) {
        SetCursor(LoadCursorA(ediModule(), MAKEINTRESOURCEA(kGutterCursor)));
        return TRUE;
      }
      if (doc->onSetCursor) {
        int line = doc->firstLine + pt.y / lineHeight();
        int col = doc->firstCol + (pt.x - gutter) / charWidth();
        if (doc->onSetCursor(doc, line, col)) return TRUE;
      }
      break;
    }
    case WM_MOUSEACTIVATE:
      // The first click into another editor only activates it.
      if (h == g.lastActivated) return 0;
      g.lastActivated = h;
      SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      SetFocus(h);  // activates its top-level window as well
      return MA_NOACTIVATEANDEAT;
    case WM_KEYDOWN: ediKeyDown(doc, static_cast<UINT>(wp), true); return 0;
    case WM_CHAR: ediChar(doc, static_cast<UINT>(wp), true); return 0;
    case WM_TIMER:
      if (wp >= 1 && wp <= 4) {
        ediDragTimer(doc, static_cast<UINT>(wp));
        return 0;
      }
      break;
    case WM_HSCROLL:
      ediScrollH(h, LOWORD(wp), thumbPosition(reinterpret_cast<HWND>(lp), SB_CTL, wp));
      return 0;
    case WM_VSCROLL:
      ediScrollV(h, LOWORD(wp), lp ? thumbPosition(reinterpret_cast<HWND>(lp), SB_CTL, wp) : thumbPosition(h, SB_VERT, wp));
      return 0;
    case WM_CAPTURECHANGED: ediCaptureLost(doc); return 0;
    case WM_SETREDRAW: {
      LRESULT r = DefWindowProcA(h, msg, wp, lp);
      bool was = ediViewHeld(doc);
      if (!wp) {
        if (!was) g.held.push_back(doc);
      } else if (was) {
        g.held.erase(std::find(g.held.begin(), g.held.end(), doc));
        ediSetScrollRange(doc);
        InvalidateRect(h, nullptr, FALSE);
        ediPlaceCaret(doc);
      }
      return r;
    }
    default:
      if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST && ediMouse(doc, msg, wp, lp)) return 0;
      break;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

// Clears the windows' user data and destroys them (the frame takes its children along).
void destroyWindows(EdiDoc* doc) {
  if (!doc->hwndFrame) return;
  if (doc->hwndText && GetFocus() == doc->hwndText) DestroyCaret();
  if (g.lastActivated == doc->hwndText) g.lastActivated = nullptr;
  g.held.erase(std::remove(g.held.begin(), g.held.end(), doc), g.held.end());
  if (doc->hwndText) SetWindowLongA(doc->hwndText, GWL_USERDATA, 0);
  SetWindowLongA(doc->hwndFrame, GWL_USERDATA, 0);
  DestroyWindow(doc->hwndFrame);
  doc->hwndFrame = doc->hwndText = doc->hwndStatus = doc->hwndScroll = nullptr;
}

}  // namespace

HWND ediMainWindow(void) { return g.mainWindow; }

HMODULE ediModule(void) {
  static HMODULE module = [] {
    HMODULE m = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&ediModule), &m);
    return m;
  }();
  return module;
}

EdiDoc* ediDocOfWindow(HWND window) {
  return isClass(window, kTextClass) || isClass(window, kFrameClass) ? userData(window) : nullptr;
}

void ediShowStatus(EdiDoc* doc, int field, LPCSTR text) {
  if (doc && doc->hwndStatus) SendMessageA(doc->hwndStatus, kSetField, static_cast<WPARAM>(field), reinterpret_cast<LPARAM>(text));
}

void ediPostStatus(EdiDoc* doc, int field, LPCSTR text) {
  if (doc && doc->hwndStatus) PostMessageA(doc->hwndStatus, kSetField, static_cast<WPARAM>(field), reinterpret_cast<LPARAM>(text));
}

int ediVisibleLines(EdiDoc* doc) { return static_cast<int>(doc->clientHeight) / lineHeight(); }

bool ediViewHeld(EdiDoc* doc) { return !g.held.empty() && std::find(g.held.begin(), g.held.end(), doc) != g.held.end(); }

int ediPlaceCaret(EdiDoc* doc) {
  HWND text = textOf(doc);
  if (!text || ediViewHeld(doc)) return 0;
  bool focused = GetFocus() == text;
  if (doc->curLine < doc->firstLine || doc->curLine > doc->lastLine || doc->caretCol < doc->firstCol) {
    if (focused) SetCaretPos(-100, -100);
    return 0;
  }
  if (focused)
    SetCaretPos(ediGutterWidth(doc) + (doc->caretCol - doc->firstCol) * charWidth(),
                (doc->curLine - doc->firstLine) * lineHeight());
  char status[48];
  wsprintfA(status, "Line: %4d, Col: %4d", doc->curLine + 1, doc->caretCol + 1);
  ediShowStatus(doc, 0, status);
  return doc->onCursorMove ? doc->onCursorMove(doc, doc->curLine, doc->caretCol) : 0;
}

void ediSetScrollRange(EdiDoc* doc) {
  HWND text = textOf(doc);
  if (!text || ediViewHeld(doc)) return;
  int top = std::max(static_cast<int>(doc->lineCount) - ediVisibleLines(doc) + 2, 0);
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_POS, 0, top, 1, std::min(static_cast<int>(doc->firstLine), top), 0};
  if (top > 1) si.fMask |= SIF_PAGE;
  SetScrollInfo(text, SB_VERT, &si, TRUE);
}

void ediScrollV(HWND text, int code, int amount) {
  EdiDoc* doc = ediDocOfWindow(text);
  if (!doc) return;
  int height = lineHeight();
  int page = std::max(ediVisibleLines(doc), 1);
  long long d;
  switch (code) {
    case SB_LINEUP: d = -1; break;
    case SB_LINEDOWN: d = 1; break;
    case SB_PAGEUP: d = -page; break;
    case SB_PAGEDOWN: d = page; break;
    case SB_THUMBTRACK: d = static_cast<long long>(amount) - doc->firstLine; break;
    case EDI_SB_LINES: d = amount; break;
    default: d = 0; break;
  }
  long long top = std::max(static_cast<long long>(doc->lineCount) - ediVisibleLines(doc) + 2, 0LL);
  long long first = std::clamp(doc->firstLine + d, 0LL, top);
  d = first - doc->firstLine;
  if (d != 0) {
    doc->firstLine += static_cast<LONG>(d);
    doc->lastLine += static_cast<LONG>(d);
    if (ediViewHeld(doc)) return;  // the pixels follow when redraw is back on
    // Scrolled by more than the view: everything is new (and the pixel distance stays small).
    long long dy = std::clamp(-d * height, -static_cast<long long>(doc->clientHeight) - height,
                              static_cast<long long>(doc->clientHeight) + height);
    ScrollWindowEx(text, 0, static_cast<int>(dy), nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
    SetScrollPos(text, SB_VERT, doc->firstLine, TRUE);
    UpdateWindow(text);
  }
  ediPlaceCaret(doc);
}

void ediScrollH(HWND text, int code, int position) {
  EdiDoc* doc = ediDocOfWindow(text);
  if (!doc) return;
  int width = charWidth();
  long long d;
  switch (code) {
    case SB_LINELEFT: d = -1; break;
    case SB_LINERIGHT: d = 1; break;
    case SB_PAGELEFT: d = -8; break;
    case SB_PAGERIGHT: d = 8; break;
    case SB_THUMBTRACK: d = static_cast<long long>(position) - doc->firstCol; break;
    default: d = 0; break;
  }
  int top = std::max(kColumnRoom - static_cast<int>(doc->clientWidth) / width, 0);
  long long first = std::clamp(doc->firstCol + d, 0LL, static_cast<long long>(top));
  d = first - doc->firstCol;
  if (d != 0) {
    doc->firstCol += static_cast<LONG>(d);
    doc->lastCol += static_cast<LONG>(d);
    RECT area = {ediGutterWidth(doc), 0, doc->clientWidth, doc->clientHeight};
    if (!ediViewHeld(doc))
      ScrollWindowEx(text, static_cast<int>(-d * width), 0, &area, &area, nullptr, nullptr, SW_INVALIDATE);
  }
  if (doc->hwndScroll) {
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_POS, 0, top, 0, doc->firstCol, 0};
    SetScrollInfo(doc->hwndScroll, SB_CTL, &si, TRUE);
  }
  if (!ediViewHeld(doc)) UpdateWindow(text);
  ediPlaceCaret(doc);
}

void ediScrollRight(EdiDoc* doc, int n) {
  if (!doc->hwndText || doc->lastCol >= EDI_MAX_LINE) return;
  n = std::min(n, EDI_MAX_LINE - static_cast<int>(doc->lastCol));
  if (n <= 0) return;
  if (n == 1) ediScrollH(doc->hwndText, SB_LINERIGHT, 0);
  else ediScrollH(doc->hwndText, SB_THUMBTRACK, doc->firstCol + n);
}

void ediScrollLeft(EdiDoc* doc, int n) {
  if (!doc->hwndText) return;
  n = std::min(n, static_cast<int>(doc->firstCol));
  if (n <= 0) return;
  if (n == 1) ediScrollH(doc->hwndText, SB_LINELEFT, 0);
  else ediScrollH(doc->hwndText, SB_THUMBTRACK, doc->firstCol - n);
}

void ediScrollDown(EdiDoc* doc, int n) {
  if (!doc->hwndText || doc->lineCount < doc->lastLine) return;
  ediScrollV(doc->hwndText, EDI_SB_LINES, std::min(n, static_cast<int>(doc->lineCount - doc->lastLine)));
}

void ediScrollUp(EdiDoc* doc, int n) {
  n = std::min(n, static_cast<int>(doc->firstLine));
  if (doc->hwndText && n > 0) ediScrollV(doc->hwndText, EDI_SB_LINES, -n);
}

void ediScrollCaretIntoView(EdiDoc* doc) { EdiSetLineCol(doc, doc->curLine, doc->caretCol); }

namespace {
// The owner's callbacks: 1 when stored, 0 for a null document.
template <typename F>
int storeCallback(EdiDoc* doc, F EdiDoc::*field, F callback) {
  if (!doc) return 0;
  doc->*field = callback;
  return 1;
}
}  // namespace

extern "C" {

ATOM WINAPI EdiInitEditor(HWND mainWindow) {
  if (g.frameAtom) return g.frameAtom;
  g.mainWindow = mainWindow;
  if (FAILED(OleInitialize(nullptr))) return 0;
  WNDCLASSA wc{};
  wc.style = CS_OWNDC | CS_DBLCLKS;
  wc.lpfnWndProc = textProc;
  wc.hInstance = ediModule();
  wc.hCursor = LoadCursorA(nullptr, IDC_IBEAM);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kTextClass;
  if (!RegisterClassA(&wc)) return 0;
  wc.style = 0;
  wc.lpfnWndProc = frameProc;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kFrameClass;
  g.frameAtom = RegisterClassA(&wc);
  if (!g.frameAtom) UnregisterClassA(kTextClass, ediModule());
  return g.frameAtom;
}

EdiDoc* WINAPI EdiOpenWindow(LPCSTR name, HWND parent, HWND scrollBar) {
  if (!name) name = "";
  if (!parent) {  // a document without windows
    EdiDoc* doc = ediNewDocument();
    if (!doc) return nullptr;
    ediStateSet(doc, EDI_STATE_INSERT);
    doc->shownLine = -1;
    lstrcpynA(doc->fileName, name, MAX_PATH);
    return doc;
  }
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
  HWND frame = CreateWindowExA(0, kFrameClass, name, style, 0, 0, 0, 0, parent, nullptr, ediModule(), nullptr);
  if (!frame) return nullptr;
  HWND text = CreateWindowExA(0, kTextClass, "", style, 0, 0, 0, 0, frame, nullptr, ediModule(), nullptr);
  if (!text) {
    DestroyWindow(frame);
    return nullptr;
  }
  HWND status = nullptr;
  if (!scrollBar) {
    status = CreateDialogParamA(ediModule(), MAKEINTRESOURCEA(kStatusBarDialog), frame, statusProc, 0);
    if (status) scrollBar = GetDlgItem(status, kScrollControl);
    else MessageBoxA(frame, "Status Bar not created!", nullptr, MB_OK);
  }
  if (scrollBar) {
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 510, 1, 0, 0};
    SetScrollInfo(scrollBar, SB_CTL, &si, TRUE);
  }
  EdiDoc* doc = ediNewDocument();
  if (!doc) {
    DestroyWindow(frame);  // with the text window and the status bar
    return nullptr;
  }
  SetWindowLongA(frame, GWL_USERDATA, reinterpret_cast<LONG>(doc));
  SetWindowLongA(text, GWL_USERDATA, reinterpret_cast<LONG>(doc));
  ediStateSet(doc, EDI_STATE_INSERT);
  doc->shownLine = -1;
  doc->hwndFrame = frame;
  doc->hwndText = text;
  doc->hwndStatus = status;
  doc->hwndScroll = scrollBar;
  lstrcpynA(doc->fileName, name, MAX_PATH);
  if (!g.drawingMade) {
    ediCreateDrawingResources(text);
    g.drawingMade = true;
  }
  ediPlaceCaret(doc);
  return doc;
}

int WINAPI EdiFileClose(EdiDoc* doc) {
  if (!doc) return 1;
  if (g.lastWithCaret == doc) g.lastWithCaret = nullptr;
  ediPaintForget(doc);  // a line flash running in it stops
  destroyWindows(doc);
  ediFreeDocument(doc);
  return 1;
}

EdiDoc* WINAPI EdiIsEditor(HWND window) { return isClass(window, kFrameClass) ? userData(window) : nullptr; }
HWND WINAPI EdiGetWindow(EdiDoc* doc) { return doc ? doc->hwndFrame : nullptr; }
EdiDoc* WINAPI EdiGetLastEditorWithCaret(void) { return g.lastWithCaret; }

int WINAPI EdiSetFocus(EdiDoc* doc) {
  HWND text = textOf(doc);
  if (!text) return 0;
  if (GetFocus() != text) {
    SetFocus(text);  // its WM_SETFOCUS comes back here, with the focus taken
    return GetFocus() == text;
  }
  makeCaret(text);
  g.lastWithCaret = doc;
  ediPlaceCaret(doc);
  return 1;
}

int WINAPI EdiSetLineCol(EdiDoc* doc, int line, int column) {
  if (!doc || line < 0 || column < 0) return 0;
  EdiGoLine(doc, line);
  doc->caretCol = std::min(column, EDI_MAX_LINE - 1);  // the caret never stands further right
  if (!doc->hwndText || doc->clientWidth <= 0 || doc->clientHeight <= 0) return 0;
  if (doc->curLine < doc->firstLine) ediScrollUp(doc, doc->firstLine - doc->curLine + 1);
  else if (doc->curLine >= doc->lastLine) ediScrollDown(doc, doc->curLine - doc->lastLine + 1);
  if (doc->caretCol < doc->firstCol) ediScrollLeft(doc, doc->firstCol - doc->caretCol);
  else if (doc->caretCol >= doc->lastCol - 1) ediScrollRight(doc, doc->caretCol - doc->lastCol + 1);
  ediPlaceCaret(doc);
  return 1;
}

int WINAPI EdiHscroll(HWND window, int code, int position) {
  ediScrollH(textOf(ediDocOfWindow(window)), code, position);
  return 1;
}

void WINAPI EdiCmdScrollWindowUp(EdiDoc* doc, int n) {
  if (!doc || !doc->hwndText || n <= 0) return;
  ediScrollDown(doc, n);
  if (doc->curLine < doc->firstLine) EdiGoLine(doc, doc->firstLine);
  ediPlaceCaret(doc);
}

void WINAPI EdiCmdScrollWindowDown(EdiDoc* doc, int n) {
  if (!doc || !doc->hwndText || n <= 0) return;
  ediScrollUp(doc, n);
  // The last line whose row is whole (lastLine's row is cut off, or just below the view).
  LONG last = std::max(doc->lastLine - 1, doc->firstLine);
  if (doc->curLine > last) EdiGoLine(doc, std::min(last, doc->lineCount - 1));
  ediPlaceCaret(doc);
}

void WINAPI EdiRefreshWindow(EdiDoc* doc) {
  if (doc) ediRepaintAll(doc);
}

int WINAPI EdiNewFont(EdiDoc* doc) {
  if (!doc) return 0;
  if (!doc->hwndText) return 1;
  layOut(doc);
  ediSetScrollRange(doc);
  ediRepaintAll(doc);
  if (GetFocus() == doc->hwndText) makeCaret(doc->hwndText);  // of the new line height
  EdiSetLineCol(doc, doc->curLine, doc->caretCol);
  return 1;
}

int WINAPI EdiRegisterDbclkCallback(EdiDoc* doc, EdiDblClkCallback callback) {
  return storeCallback(doc, &EdiDoc::onDblClk, callback);
}
int WINAPI EdiRegisterCursorMoveCallback(EdiDoc* doc, EdiCursorMoveCallback callback) {
  return storeCallback(doc, &EdiDoc::onCursorMove, callback);
}
int WINAPI EdiRegisterMouseMoveCallback(EdiDoc* doc, EdiMouseMoveCallback callback) {
  return storeCallback(doc, &EdiDoc::onMouseMove, callback);
}
int WINAPI EdiRegisterScreenUpdatedCallback(EdiDoc* doc, EdiScreenUpdatedCallback callback) {
  return storeCallback(doc, &EdiDoc::onScreenUpdated, callback);
}
int WINAPI EdiRegisterSetCursorCallback(EdiDoc* doc, EdiSetCursorCallback callback) {
  return storeCallback(doc, &EdiDoc::onSetCursor, callback);
}

}  // extern "C"
