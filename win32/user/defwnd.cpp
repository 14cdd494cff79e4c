// DefWindowProc and the non-client area, which the layer draws itself in the classic look:
// borders and sizing frames, the caption with its buttons, window scroll bars and the size grip;
// the hit test that goes with them.
#include "user_internal.h"
#include "gdi_internal.h"

#include <algorithm>
#include <cstring>

namespace w32::ui {

// Defined near the end of the file, outside the anonymous namespaces. frameOf calls it with the
// user lock already held.
bool GetActiveWindow_unlocked(Wnd* w);

namespace {

// A copy of what drawing and hit testing need from a window. frameOf fills it under the user lock,
// and its users then work from the copy, so they can draw and send messages without holding the
// lock.
struct Frame {
  DWORD style, exStyle;
  UINT clsStyle;
  RECT win;     // the window rectangle at (0, 0)
  RECT client;  // the client rectangle in window coordinates
  bool active, toolWindow, caption, vscroll, hscroll, menu;
  std::string text;
  // Index 0 is the horizontal bar and 1 the vertical one, the values of SB_HORZ and SB_VERT, so a
  // vert flag serves directly as the index.
  Wnd::Bar bars[2];
};

// Where the thumb of a window scroll bar lies along the bar (offsets from the bar's start).
struct Thumb {
  int arrow;       // the length of each arrow button
  int start, end;  // the thumb; start == end: none
};

// Scales page and position from the scroll range to the track between the arrows. With 16-pixel
// arrows, length 200, range 0..99, page 10 and position 45: the track is 168, the thumb 168 * 10 /
// 100 = 16, and its offset 45 * (168 - 16) / 90 = 76, so it lies at 92..108.
Thumb thumbOf(const Wnd::Bar& b, int length) {
  Thumb t{std::min(GetSystemMetrics(SM_CXVSCROLL), length / 2), 0, 0};
  int track = length - 2 * t.arrow;
  int range = b.max - b.min + 1;
  // There is no thumb when nothing can scroll, when the page covers the whole range, when the
  // track is shorter than the smallest thumb (8 pixels), or when both arrows are disabled. The
  // arrow length is still set in that case, and callers rely on it.
  if (b.max <= b.min || track < 8 || (b.page && static_cast<int>(b.page) >= range) || b.disabled == ESB_DISABLE_BOTH) return t;
  // A page of 0 means no page size was given, so the thumb gets a fixed length. Otherwise it is
  // proportional to the page, but at least 8 pixels so that it can still be grabbed.
  int th = b.page ? std::max(8, track * static_cast<int>(b.page) / range) : GetSystemMetrics(SM_CXVSCROLL);
  if (th >= track) return t;
  // The number of steps between the first and the last reachable position. A page of 0 counts as 1
  // here, which agrees with the highest position that SetScrollInfo allows.
  int span = range - std::max(static_cast<int>(b.page), 1);
  // During a drag the thumb lies at the dragged position, because the window may leave pos
  // unchanged until the thumb is let go.
  int p = span > 0 ? ((b.tracking ? b.track : b.pos) - b.min) * (track - th) / span : 0;
  t.start = t.arrow + p;
  t.end = t.start + th;
  return t;
}

// The colour of a scroll bar's track: the classic look's dither of highlight and face, as one
// colour.
COLORREF trackColor() {
  // Each channel is the mean of the two system colours, so the track follows a change of either.
  COLORREF a = GetSysColor(COLOR_BTNHIGHLIGHT), b = GetSysColor(COLOR_SCROLLBAR);
  return RGB((GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2, (GetBValue(a) + GetBValue(b)) / 2);
}

// Returns false and leaves f untouched when the handle names no window. The lock is held just for
// the copying.
bool frameOf(HWND h, Frame* f) {
  LayerLock g(userLock());
  Wnd* w = find(h);
  if (!w) return false;
  f->style = w->style;
  f->exStyle = w->exStyle;
  f->clsStyle = w->cls->style;
  f->win = {0, 0, w->wr.right - w->wr.left, w->wr.bottom - w->wr.top};
  f->client = w->cr;
  f->active = GetActiveWindow_unlocked(w);
  f->toolWindow = (w->exStyle & WS_EX_TOOLWINDOW) != 0;
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together. Both must be set: testing for
  // either one would give a caption to a window that merely has a border.
  f->caption = (w->style & WS_CAPTION) == WS_CAPTION;
  f->vscroll = (w->style & WS_VSCROLL) != 0;
  f->hscroll = (w->style & WS_HSCROLL) != 0;
  // A window with a parent gets no menu bar. The WM_NCCALCSIZE case below applies the same test,
  // and the two must agree or the bar would be drawn where no room was left for it.
  f->menu = !w->parent && w->menu;
  f->text = w->text;
  f->bars[0] = w->bars[0];
  f->bars[1] = w->bars[1];
  return true;
}

// Where a screen point lies along a window's own scroll bar, and the bar's length.
bool alongBar(HWND h, bool vert, POINT pt, Frame* f, int* along, int* length) {
  RECT wr;
  // Fills f afresh at each call, so a caller that repeats it sees the bar as the window has
  // changed it since. The offset may come out negative or past the length once the pointer has
  // left the bar.
  if (!frameOf(h, f) || !GetWindowRect(h, &wr)) return false;
  *along = vert ? pt.y - wr.top - f->client.top : pt.x - wr.left - f->client.left;
  *length = vert ? f->client.bottom - f->client.top : f->client.right - f->client.left;
  return true;
}

// The part of a scroll bar at a point along it: SB_LINEUP/DOWN (arrows), SB_PAGEUP/DOWN (the
// track before and after the thumb), SB_THUMBTRACK (the thumb), -1 (a track without a thumb).
int barPart(const Thumb& t, int along, int length) {
  // Just the distance along the bar counts, not whether the point is beside it. Offsets before the
  // bar fall to the first arrow and offsets past its end to the last. SB_LINEUP and the others
  // have the same values as their left and right counterparts, so the codes fit both directions.
  return along < t.arrow ? SB_LINEUP : along >= length - t.arrow ? SB_LINEDOWN
       : t.end <= t.start ? -1 : along < t.start ? SB_PAGEUP : along >= t.end ? SB_PAGEDOWN : SB_THUMBTRACK;
}

// Shows a window's bar as it now is (drawn with the frame).
void barChanged(HWND h, bool vert, bool tracking, int track) {
  {
    // The block ends the lock before wake() is called.
    LayerLock g(userLock());
    Wnd* w = find(h);
    if (!w) return;
    w->bars[vert].tracking = tracking;
    w->bars[vert].track = track;
    w->ncDirty = true;
    updatePending(w);
  }
  wake();
}

// The loop of a press on a window's own scroll bar, until the button comes up.  An arrow or the
// track sends its code at once and again while the button stays down on that part (after a
// delay, then at the repeat rate; a page stops where the thumb reaches the pointer).  The thumb
// follows the pointer: SB_THUMBTRACK at each new position (nTrackPos of GetScrollInfo is that
// position meanwhile), SB_THUMBPOSITION where it is let go.  Then SB_ENDSCROLL.
void scrollBarLoop(HWND h, bool vert, POINT start) {
  const UINT_PTR kRepeat = 0xFFF0;  // the loop's timer
  UINT msg = vert ? WM_VSCROLL : WM_HSCROLL;
  Frame f;
  int along, length;
  if (!alongBar(h, vert, start, &f, &along, &length)) return;
  // The bar as it was at the press. A drag converts pixels to positions with this copy, so the
  // scale stays the same if the window changes its range or page meanwhile.
  const Wnd::Bar b = f.bars[vert];
  if (b.max <= b.min) return;
  Thumb t = thumbOf(b, length);
  int part = barPart(t, along, length);
  if (part < 0) return;
  // Subtracted again at each move, so the thumb keeps the same point under the pointer instead of
  // jumping to start there.
  int grab = along - t.start;  // where the thumb was taken, from its start
  int track = b.pos;
  // The capture keeps mouse messages coming to h when the pointer leaves the window. Losing it is
  // also the signal that ends the loop.
  SetCapture(h);
  if (part == SB_THUMBTRACK) {
    // The tracking state is set before the message is sent, since a handler may ask GetScrollInfo
    // for nTrackPos. It needs that for large ranges, because the message carries just the low 16
    // bits of the position.
    barChanged(h, vert, true, track);
    SendMessageA(h, msg, MAKEWPARAM(SB_THUMBTRACK, track), 0);
  } else {
    SendMessageA(h, msg, static_cast<WPARAM>(part), 0);
    // 400 ms pass before the first repeat, so a short click scrolls once.
    SetTimer(h, kRepeat, 400, nullptr);
  }
  // Timer messages are checked against the last known pointer position, which a resting mouse does
  // not report again.
  POINT pointer = start;
  for (;;) {
    MSG m;
    if (!GetMessageA(&m, nullptr, 0, 0)) {
      // WM_QUIT was taken by this inner loop, so it is posted again for the program's own message
      // loop, which would otherwise go on running.
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    // Another window, or the handler of the scroll message, may have taken the capture. The press
    // is then over, though no button message arrives here.
    if (GetCapture() != h) break;
    if (m.message == WM_TIMER && m.hwnd == h && m.wParam == kRepeat) {
      // Setting a timer with the same window and id replaces it, which turns the first delay of
      // 400 ms into a repeat each 50 ms.
      SetTimer(h, kRepeat, 50, nullptr);
      Frame now;
      // The thumb is worked out from the bar's present values, since the last scroll code may have
      // moved it. Once a paging thumb lies under the pointer, barPart gives SB_THUMBTRACK instead
      // of the page code and the repeats stop. They resume if the pointer returns to the pressed
      // part.
      if (alongBar(h, vert, pointer, &now, &along, &length) && barPart(thumbOf(now.bars[vert], length), along, length) == part)
        SendMessageA(h, msg, static_cast<WPARAM>(part), 0);
      continue;
    }
    // The release is handled as a last move first, so the place where the button comes up counts
    // for the final position.
    if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP) {
      pointer = m.pt;
      if (part == SB_THUMBTRACK && alongBar(h, vert, pointer, &f, &along, &length)) {
        // The thumb's start along the track, made a position in the range.
        Thumb now = thumbOf(b, length);
        // room is the number of pixels the thumb can travel, the track less the thumb's own
        // length.
        int th = now.end - now.start, room = length - 2 * now.arrow - th;
        // The last page starts here: for 0..99 with a page of 10 it is 90, not 99.
        int last = b.max - std::max(b.page - 1, 0);
        int span = last - b.min;
        int at = std::max(0, std::min(along - grab - now.arrow, room));
        // The inverse of thumbOf, rounded to the nearest position. With a span of 90 and room 152,
        // a thumb at offset 76 gives (76 * 90 + 76) / 152 = 45. Room of 0 leaves the position as
        // it was.
        int pos = room > 0 ? b.min + (at * span + room / 2) / room : b.pos;
        // Several pixels can map to one position, so moves that change nothing send no message.
        if (pos != track) {
          track = pos;
          barChanged(h, vert, true, track);
          SendMessageA(h, msg, MAKEWPARAM(SB_THUMBTRACK, track), 0);
        }
      }
      if (m.message == WM_LBUTTONUP) break;
      continue;
    }
    // Other mouse and key input is dropped while the button is down. What is left, such as
    // painting and the program's own timers, is dispatched below so that the window can show the
    // scrolling.
    if ((m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) || m.message == WM_KEYDOWN || m.message == WM_KEYUP)
      continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  // All exits from the loop come through here, including a lost capture and WM_QUIT. After a thumb
  // drag no timer was set, and the call then has nothing to remove.
  KillTimer(h, kRepeat);
  // Released just when h still holds it, so that a capture taken by another window in the meantime
  // is left alone.
  if (GetCapture() == h) ReleaseCapture();
  if (part == SB_THUMBTRACK) {
    // Sent while tracking is still on, so that nTrackPos still gives the full final position.
    // Tracking ends after it, and the thumb then shows whatever pos the window has set, which may
    // be the old one.
    SendMessageA(h, msg, MAKEWPARAM(SB_THUMBPOSITION, track), 0);
    barChanged(h, vert, false, 0);
  }
  SendMessageA(h, msg, SB_ENDSCROLL, 0);
}

// The rectangle inside the borders (window coordinates).
RECT insideBorders(const Frame& f) {
  // The caption bits, the client edges and the menu are left out of the question, because this
  // rectangle has to lie outside all of them: the caption and the menu bar are placed in it.
  RECT in = frameInsets((f.style & WS_CAPTION) == WS_CAPTION ? f.style & ~WS_CAPTION : f.style, f.exStyle & ~(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE), false);
  // Clearing WS_CAPTION above also took the dialog frame bits away, so a captioned window without
  // a sizing frame is measured again as a dialog frame.
  if (!(f.style & WS_THICKFRAME) && (f.style & WS_CAPTION) == WS_CAPTION)
    in = frameInsets(WS_DLGFRAME, 0, false);
  // The left inset serves for all four sides, so the borders count as equally thick all round.
  return {in.left, in.left, f.win.right - in.left, f.win.bottom - in.left};
}

// One row shorter than the caption metric. The remaining row is the line drawn below the caption,
// so what follows starts at bottom + 1. With a top of 3 and a metric of 19 the caption is rows
// 3..20, the line row 21, and the next part starts at row 22.
RECT captionRect(const Frame& f) {
  RECT b = insideBorders(f);
  int h = f.toolWindow ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
  return {b.left, b.top, b.right, b.top + h - 1};
}

// The caption buttons from the right: close, maximise, minimise.
int captionButtons(const Frame& f, RECT* out) {
  // The out array must have room for three rectangles. The count returned is 0, 1 or 3.
  if (!f.caption || !(f.style & WS_SYSMENU)) return 0;
  RECT c = captionRect(f);
  int bw = f.toolWindow ? GetSystemMetrics(SM_CXSMSIZE) : GetSystemMetrics(SM_CXSIZE) - 2;
  int bh = c.bottom - c.top - 4;
  int x = c.right - 2;
  int n = 0;
  // With the caption ending at 200 and buttons 16 wide, close takes 182..198, maximise 164..180
  // and minimise 148..164. A gap of 2 sets close apart, while the other two touch.
  out[n++] = {x - bw, c.top + 2, x, c.top + 2 + bh};
  x -= bw + 2;
  // One of the two styles is enough to bring both buttons. drawNonClient shows the one whose style
  // is absent as inactive.
  if (!f.toolWindow && (f.style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX))) {
    out[n++] = {x - bw, c.top + 2, x, c.top + 2 + bh};
    x -= bw;
    out[n++] = {x - bw, c.top + 2, x, c.top + 2 + bh};
  }
  return n;
}

}  // namespace

void drawNonClient(HWND h) {
  {
    LayerLock g(userLock());
    Wnd* w = find(h);
    if (!w) return;
    // Cleared before the painting, so that a change made while the frame is being drawn marks it
    // again and is not lost.
    w->ncDirty = false;
    updatePending(w);
  }
  Frame f;
  if (!frameOf(h, &f)) return;
  HDC dc = GetWindowDC(h);
  if (!dc) return;
  // The window DC covers the client area too. Excluding it keeps the fills below from painting
  // over the window's contents.
  ExcludeClipRect(dc, f.client.left, f.client.top, f.client.right, f.client.bottom);
  // r shrinks inwards as each layer is drawn: border, caption, menu bar, client edges. The order
  // therefore decides where each part lands.
  RECT r = f.win;
  if (f.style & WS_THICKFRAME) {
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    RECT in = r;
    // The raised edge has already taken 2 pixels of the frame's thickness, so the coloured band
    // gets the rest.
    InflateRect(&in, -(GetSystemMetrics(SM_CXFRAME) - 2), -(GetSystemMetrics(SM_CYFRAME) - 2));
    HRGN outer = CreateRectRgnIndirect(&r), inner = CreateRectRgnIndirect(&in);
    // Outer less inner leaves a ring, so the fill colours the band and nothing within it.
    CombineRgn(outer, outer, inner, RGN_DIFF);
    FillRgn(dc, outer, GetSysColorBrush(f.active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER));
    DeleteObject(outer);
    DeleteObject(inner);
    r = in;
  } else if ((f.style & WS_DLGFRAME) || (f.exStyle & WS_EX_DLGMODALFRAME)) {
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    InflateRect(&r, -1, -1);
  } else if (f.style & WS_BORDER) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  if (f.caption) {
    RECT c = captionRect(f);
    FillRect(dc, &c, GetSysColorBrush(f.active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    RECT line = {c.left, c.bottom, c.right, c.bottom + 1};
    FillRect(dc, &line, GetSysColorBrush(COLOR_BTNFACE));
    RECT b[3];
    int n = captionButtons(f, b);
    LOGFONTA lf{};
    // A negative height asks for the height of the characters, without the font's internal
    // leading.
    lf.lfHeight = f.toolWindow ? -9 : -11;
    lf.lfWeight = FW_BOLD;
    strcpy(lf.lfFaceName, "Tahoma");
    HFONT font = CreateFontIndirectA(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(f.active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    // The title ends 2 pixels before the leftmost button, which is the last one in the array, or
    // before the caption's right end when there are no buttons.
    RECT t = {c.left + 4, c.top, (n ? b[n - 1].left : c.right) - 2, c.bottom};
    // DT_NOPREFIX shows an ampersand in the title as it is instead of underlining the next letter.
    DrawTextA(dc, f.text.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
    // The font has to leave the DC before it is deleted, since a selected object must not be
    // destroyed.
    SelectObject(dc, old);
    DeleteObject(font);
    for (int i = 0; i < n; i++) {
      // The index follows the order of captionButtons. A maximised window gets the restore picture
      // in the middle place.
      UINT kind = i == 0 ? DFCS_CAPTIONCLOSE : i == 1 ? ((f.style & WS_MAXIMIZE) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX) : DFCS_CAPTIONMIN;
      bool off = (i == 0 && (f.clsStyle & CS_NOCLOSE)) || (i == 1 && !(f.style & WS_MAXIMIZEBOX)) ||
                 (i == 2 && !(f.style & WS_MINIMIZEBOX));
      DrawFrameControl(dc, &b[i], DFC_CAPTION, kind | (off ? DFCS_INACTIVE : 0));
    }
    r.top = c.bottom + 1;
  }
  if (f.menu) {
    RECT bar = {r.left, r.top, r.right, r.top + GetSystemMetrics(SM_CYMENU)};
    drawMenuBar(h, dc, bar);
    r.top = bar.bottom;
  }
  // Drawn after the caption and the menu bar have moved r.top down, so the sunken edge surrounds
  // the client area and its scroll bars but not those two.
  if (f.exStyle & WS_EX_CLIENTEDGE) DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  if (f.exStyle & WS_EX_STATICEDGE) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  // Scroll bars: two arrows and the track between them.
  int sb = GetSystemMetrics(SM_CXVSCROLL);
  HBRUSH trackBrush = CreateSolidBrush(trackColor());
  for (int vert = 0; vert < 2; vert++) {
    if (!(vert ? f.vscroll : f.hscroll)) continue;
    // The bars lie just outside the client rectangle, along its right and bottom sides. hitTest
    // uses the same strips, so a change here must be made there as well.
    RECT bar = vert ? RECT{f.client.right, f.client.top, f.client.right + sb, f.client.bottom}
                    : RECT{f.client.left, f.client.bottom, f.client.right, f.client.bottom + sb};
    const Wnd::Bar& b = f.bars[vert];
    int length = vert ? bar.bottom - bar.top : bar.right - bar.left;
    Thumb t = thumbOf(b, length);
    // Turns a stretch along the bar into a rectangle, so the code below is the same for both
    // directions.
    auto part = [&](int from, int to) {
      return vert ? RECT{bar.left, bar.top + from, bar.right, bar.top + to} : RECT{bar.left + from, bar.top, bar.left + to, bar.bottom};
    };
    RECT first = part(0, t.arrow), last = part(length - t.arrow, length), track = part(t.arrow, length - t.arrow);
    FillRect(dc, &track, trackBrush);
    bool off = b.max <= b.min || b.disabled == ESB_DISABLE_BOTH;
    // Bit 1 of disabled stands for the up or left arrow and bit 2 for the down or right one, as in
    // the ESB_DISABLE values.
    DrawFrameControl(dc, &first, DFC_SCROLL, (vert ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | (off || (b.disabled & 1) ? DFCS_INACTIVE : 0));
    DrawFrameControl(dc, &last, DFC_SCROLL, (vert ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | (off || (b.disabled & 2) ? DFCS_INACTIVE : 0));
    if (t.end > t.start) {
      RECT th = part(t.start, t.end);
      DrawEdge(dc, &th, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    }
  }
  DeleteObject(trackBrush);
  if (f.vscroll && f.hscroll) {
    RECT corner = {f.client.right, f.client.bottom, f.client.right + sb, f.client.bottom + sb};
    if (f.style & WS_THICKFRAME) DrawFrameControl(dc, &corner, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
    else FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
  }
  ReleaseDC(h, dc);
}

// The tests run from the inside out, and the first match wins: client area, scroll bars, their
// corner, sizing edges, caption and menu bar. What is left inside the window counts as border.
static LRESULT hitTest(HWND h, POINT screen) {
  Frame f;
  if (!frameOf(h, &f)) return HTNOWHERE;
  RECT wr;
  GetWindowRect(h, &wr);
  POINT p = {screen.x - wr.left, screen.y - wr.top};
  if (!PtInRect(&f.win, p)) return HTNOWHERE;
  if (PtInRect(&f.client, p)) return HTCLIENT;
  int sb = GetSystemMetrics(SM_CXVSCROLL);
  if (f.vscroll && p.x >= f.client.right && p.x < f.client.right + sb && p.y >= f.client.top && p.y < f.client.bottom)
    return HTVSCROLL;
  if (f.hscroll && p.y >= f.client.bottom && p.y < f.client.bottom + sb && p.x >= f.client.left && p.x < f.client.right)
    return HTHSCROLL;
  // The corner between two bars sizes the window where it has a sizing frame, matching the grip
  // that drawNonClient puts there.
  if (f.vscroll && f.hscroll && p.x >= f.client.right && p.y >= f.client.bottom && p.x < f.client.right + sb &&
      p.y < f.client.bottom + sb)
    return (f.style & WS_THICKFRAME) ? HTBOTTOMRIGHT : HTSIZE;
  // A maximised window offers no edges to size by, so its frame falls through to the later tests.
  if ((f.style & WS_THICKFRAME) && !(f.style & WS_MAXIMIZE)) {
    // Corners reach further along an edge than the frame is thick, which makes them easier to hit.
    // With a frame of 4 and a caption of 19 the reach is 23, so the points (20, 2) and (2, 20)
    // both give HTTOPLEFT.
    int fr = GetSystemMetrics(SM_CXFRAME), corner = GetSystemMetrics(SM_CYCAPTION) + fr;
    bool left = p.x < fr, right = p.x >= f.win.right - fr, top = p.y < fr, bottom = p.y >= f.win.bottom - fr;
    if (top || bottom || left || right) {
      bool nearLeft = p.x < corner, nearRight = p.x >= f.win.right - corner;
      bool nearTop = p.y < corner, nearBottom = p.y >= f.win.bottom - corner;
      if (top) return nearLeft ? HTTOPLEFT : nearRight ? HTTOPRIGHT : HTTOP;
      if (bottom) return nearLeft ? HTBOTTOMLEFT : nearRight ? HTBOTTOMRIGHT : HTBOTTOM;
      if (left) return nearTop ? HTTOPLEFT : nearBottom ? HTBOTTOMLEFT : HTLEFT;
      return nearTop ? HTTOPRIGHT : nearBottom ? HTBOTTOMRIGHT : HTRIGHT;
    }
  }
  if (f.caption) {
    RECT c = captionRect(f);
    if (PtInRect(&c, p)) {
      RECT b[3];
      int n = captionButtons(f, b);
      // In the order in which captionButtons fills its array.
      static const LRESULT kinds[3] = {HTCLOSE, HTMAXBUTTON, HTMINBUTTON};
      for (int i = 0; i < n; i++)
        if (PtInRect(&b[i], p)) return kinds[i];
      return HTCAPTION;
    }
  }
  if (f.menu) {
    RECT b = insideBorders(f);
    // The same top as in drawNonClient: below the caption and its line, or directly inside the
    // borders when there is no caption.
    int top = f.caption ? captionRect(f).bottom + 1 : b.top;
    if (p.y >= top && p.y < top + GetSystemMetrics(SM_CYMENU) && p.x >= b.left && p.x < b.right) return HTMENU;
  }
  return HTBORDER;
}

LRESULT defaultHitTest(HWND h, POINT screen) { return hitTest(h, screen); }

// Sets handled to true for the messages it deals with and to false for the rest, which
// DefWindowProcA then takes over. The return value means something just when handled is true.
LRESULT nonClientDefault(HWND h, UINT msg, WPARAM wp, LPARAM lp, bool* handled) {
  *handled = true;
  switch (msg) {
    // The coordinates are read as signed values, since they are negative on a screen to the left
    // of or above the main one.
    case WM_NCHITTEST: return hitTest(h, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
    case WM_NCPAINT: drawNonClient(h); return 0;
    case WM_NCACTIVATE: {
      LayerLock g(userLock());
      if (Wnd* w = find(h)) {
        // The active state is not stored here. frameOf reads it when the frame is drawn, so
        // marking the frame is enough to change the caption's colours.
        w->ncDirty = true;
        updatePending(w);
      }
      return TRUE;
    }
    case WM_NCCALCSIZE: {
      // lp points to a RECT in both forms of the message, because NCCALCSIZE_PARAMS begins with
      // the proposed window rectangle. It is shrunk in place to the client rectangle.
      RECT* r = reinterpret_cast<RECT*>(lp);
      DWORD style, ex;
      bool menu;
      {
        LayerLock g(userLock());
        Wnd* w = find(h);
        if (!w) return 0;
        style = w->style;
        ex = w->exStyle;
        menu = !w->parent && w->menu;
      }
      RECT in = frameInsets(style, ex, menu);
      r->left += in.left;
      r->top += in.top;
      r->right -= in.right;
      r->bottom -= in.bottom;
      if (style & WS_VSCROLL) r->right -= GetSystemMetrics(SM_CXVSCROLL);
      if (style & WS_HSCROLL) r->bottom -= GetSystemMetrics(SM_CYHSCROLL);
      // A window smaller than its own frame gets an empty client area and not an inverted one.
      if (r->right < r->left) r->right = r->left;
      if (r->bottom < r->top) r->bottom = r->top;
      return 0;
    }
    case WM_NCLBUTTONDOWN:
      if (wp == HTVSCROLL || wp == HTHSCROLL) {
        scrollBarLoop(h, wp == HTVSCROLL, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        return 0;
      }
      if (wp == HTCAPTION || (wp >= HTLEFT && wp <= HTBOTTOMRIGHT)) {
        // SC_SIZE carries the edge as WMSZ_* (HTLEFT..HTBOTTOMRIGHT minus 9).
        WPARAM cmd = wp == HTCAPTION ? SC_MOVE + HTCAPTION : SC_SIZE + (wp - HTLEFT + WMSZ_LEFT);
        SendMessageA(h, WM_SYSCOMMAND, cmd, lp);
        return 0;
      }
      switch (wp) {
        case HTMENU: menuBarLoop(h, 0, menuBarItemAt(h, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)})); return 0;
        // The buttons act on the press. Their commands are posted, so they run after this message
        // has returned.
        case HTCLOSE: PostMessageA(h, WM_SYSCOMMAND, SC_CLOSE, lp); return 0;
        case HTMAXBUTTON: PostMessageA(h, WM_SYSCOMMAND, IsZoomed(h) ? SC_RESTORE : SC_MAXIMIZE, lp); return 0;
        case HTMINBUTTON: PostMessageA(h, WM_SYSCOMMAND, SC_MINIMIZE, lp); return 0;
        default: return 0;
      }
    case WM_NCLBUTTONDBLCLK:
      if (wp == HTCAPTION && (GetWindowLongA(h, GWL_STYLE) & WS_MAXIMIZEBOX))
        PostMessageA(h, WM_SYSCOMMAND, IsZoomed(h) ? SC_RESTORE : SC_MAXIMIZE, lp);
      return 0;
    // Non-client messages carry screen coordinates already, which is what WM_CONTEXTMENU wants.
    // WM_RBUTTONUP below has to convert its own.
    case WM_NCRBUTTONUP: SendMessageA(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), lp); return 0;
    case WM_NCMOUSEMOVE:
    case WM_NCLBUTTONUP:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONDBLCLK:
    case WM_NCCREATE:
    // Creation goes on just when WM_NCCREATE returns nonzero. The other messages here return 0.
    case WM_NCDESTROY: return msg == WM_NCCREATE;
    default: *handled = false; return 0;
  }
}

}  // namespace w32::ui

using namespace w32;
using namespace w32::ui;

namespace {

// The moving and sizing loop: the mouse moves the window (edge 0) or the given edge (WMSZ_*)
// until the button comes up; Escape puts the window back.  The window hears WM_ENTERSIZEMOVE,
// WM_MOVING or WM_SIZING with the proposed rectangle, which it may change, and WM_EXITSIZEMOVE;
// WM_GETMINMAXINFO bounds the size.
void moveSizeLoop(HWND h, int edge, LPARAM start) {
  if (IsZoomed(h)) return;
  POINT from = {GET_X_LPARAM(start), GET_Y_LPARAM(start)};
  RECT orig;
  GetWindowRect(h, &orig);
  HWND parent = (GetWindowLongA(h, GWL_STYLE) & WS_CHILD) ? GetParent(h) : nullptr;
  MINMAXINFO mm{};
  mm.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  mm.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
  if (parent) mm.ptMinTrackSize = {0, 0};
  // Asked once before the loop, so the limits stay fixed while the mouse moves. The window can
  // change the defaults filled in above.
  SendMessageA(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
  SetCapture(h);
  SendMessageA(h, WM_ENTERSIZEMOVE, 0, 0);
  auto place = [&](RECT r) {
    // The loop works in screen coordinates, but SetWindowPos places a child relative to its
    // parent's client area.
    POINT o = {r.left, r.top};
    if (parent) ScreenToClient(parent, &o);
    SetWindowPos(h, nullptr, o.x, o.y, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  };
  for (;;) {
    MSG m;
    if (!GetMessageA(&m, nullptr, 0, 0)) {
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    if (GetCapture() != h) break;
    if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) {
      place(orig);
      break;
    }
    if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP) {
      int dx = m.pt.x - from.x, dy = m.pt.y - from.y;
      // Each step starts again from the original rectangle and the whole distance moved. Thus
      // neither clamping nor a window's changes to the proposed rectangle add up from one move to
      // the next.
      RECT r = orig;
      if (edge == 0) {
        OffsetRect(&r, dx, dy);
      } else {
        bool left = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
        bool right = edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT;
        bool top = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
        bool bottom = edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT;
        // The dragged edge stops where the smallest size is reached, and the opposite edge stays
        // put. With left 100, right 300, a minimum of 112 and dx 150, left becomes min(250, 188) =
        // 188.
        if (left) r.left = std::min(r.left + dx, r.right - mm.ptMinTrackSize.x);
        if (right) r.right = std::max(r.right + dx, r.left + mm.ptMinTrackSize.x);
        if (top) r.top = std::min(r.top + dy, r.bottom - mm.ptMinTrackSize.y);
        if (bottom) r.bottom = std::max(r.bottom + dy, r.top + mm.ptMinTrackSize.y);
        // When the size is too large it is again the dragged edge that gives way.
        if (r.right - r.left > mm.ptMaxTrackSize.x) {
          if (left) r.left = r.right - mm.ptMaxTrackSize.x;
          else r.right = r.left + mm.ptMaxTrackSize.x;
        }
        if (r.bottom - r.top > mm.ptMaxTrackSize.y) {
          if (top) r.top = r.bottom - mm.ptMaxTrackSize.y;
          else r.bottom = r.top + mm.ptMaxTrackSize.y;
        }
      }
      // The window may alter r before it is applied. The result is used as it comes back, without
      // another check against the limits.
      SendMessageA(h, edge ? WM_SIZING : WM_MOVING, static_cast<WPARAM>(edge), reinterpret_cast<LPARAM>(&r));
      place(r);
      if (m.message == WM_LBUTTONUP) break;
      continue;
    }
    if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  // Reached however the loop ended, so WM_EXITSIZEMOVE follows WM_ENTERSIZEMOVE in each case.
  if (GetCapture() == h) ReleaseCapture();
  SendMessageA(h, WM_EXITSIZEMOVE, 0, 0);
}

}  // namespace

bool w32::ui::GetActiveWindow_unlocked(Wnd* w) {
  // A child counts as active when its top-level window is the active one. The caller must hold the
  // user lock.
  return activeWindowUnlocked() == topLevelOf(w)->h;
}

extern "C" LRESULT WINAPI DefWindowProcA(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  bool handled;
  LRESULT r = nonClientDefault(h, msg, wp, lp, &handled);
  // The window's first text is stored here, so a window procedure that does not pass WM_NCCREATE
  // on leaves it unset by this path.
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
    // The name can be a resource number in place of a pointer, and such a value must not be read
    // as a string.
    if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
      LayerLock g(userLock());
      if (Wnd* w = find(h)) w->text = cs->lpszName;
    }
    return TRUE;
  }
  if (handled) return r;
  switch (msg) {
    case WM_SETTEXT: {
      LayerLock g(userLock());
      Wnd* w = find(h);
      if (!w) return FALSE;
      w->text = lp ? reinterpret_cast<const char*>(lp) : "";
      // The text is visible in the frame just when there is a caption, so other windows need no
      // repaint of it.
      if ((w->style & WS_CAPTION) == WS_CAPTION) {
        w->ncDirty = true;
        updatePending(w);
      }
      return TRUE;
    }
    case WM_GETTEXT: {
      LayerLock g(userLock());
      Wnd* w = find(h);
      char* buf = reinterpret_cast<char*>(lp);
      if (!w || !buf || wp == 0) return 0;
      // One byte is kept for the closing zero, and wp is known not to be 0 here, so the
      // subtraction cannot wrap. For the text "Hello" and wp 4, three characters and the zero are
      // written and 3 is returned.
      size_t n = std::min(w->text.size(), static_cast<size_t>(wp) - 1);
      memcpy(buf, w->text.data(), n);
      buf[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
      LayerLock g(userLock());
      Wnd* w = find(h);
      return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Nothing is drawn, but BeginPaint validates the update region. Without that, WM_PAINT would
      // be generated again and again.
      BeginPaint(h, &ps);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH br;
      {
        LayerLock g(userLock());
        Wnd* w = find(h);
        if (!w) return 0;
        br = w->cls->background;
      }
      // Returning 0 tells the caller that the background was not erased, which leaves it to the
      // window's own painting.
      if (!br) return 0;
      RECT c;
      GetClientRect(h, &c);
      FillRect(reinterpret_cast<HDC>(wp), &c, br);
      return 1;
    }
    case WM_CLOSE: DestroyWindow(h); return 0;
    // WM_MOVE and WM_SIZE come from here, so a window that handles this message without passing it
    // on does not get them from this procedure.
    case WM_WINDOWPOSCHANGED: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
      RECT c;
      GetClientRect(h, &c);
      if (!(pos->flags & SWP_NOMOVE)) {
        // WM_MOVE carries the corner of the client area, in screen coordinates for a top-level
        // window and in the parent's client coordinates for a child.
        POINT o = {0, 0};
        ClientToScreen(h, &o);
        HWND parent = (GetWindowLongA(h, GWL_STYLE) & WS_CHILD) ? GetParent(h) : nullptr;
        if (parent) ScreenToClient(parent, &o);
        SendMessageA(h, WM_MOVE, 0, MAKELPARAM(o.x, o.y));
      }
      // A changed frame can alter the client area while the window keeps its size, so it is
      // reported too.
      if (!(pos->flags & SWP_NOSIZE) || (pos->flags & SWP_FRAMECHANGED)) {
        WPARAM kind = IsZoomed(h) ? SIZE_MAXIMIZED : IsIconic(h) ? SIZE_MINIMIZED : SIZE_RESTORED;
        SendMessageA(h, WM_SIZE, kind, MAKELPARAM(c.right, c.bottom));
      }
      return 0;
    }
    case WM_SETCURSOR: {
      HWND parent = (GetWindowLongA(h, GWL_STYLE) & WS_CHILD) ? GetParent(h) : nullptr;
      // The parent may set the cursor first. If it has this default as well, the question climbs
      // on to its own parent, and a nonzero answer stops it at each level.
      if (parent && SendMessageA(parent, WM_SETCURSOR, wp, lp)) return TRUE;
      // The cursor of the window under the mouse (wp): a parent asked first by its child does
      // not put its own class cursor over the child.
      if (LOWORD(lp) == HTCLIENT) {
        HWND under = wp ? reinterpret_cast<HWND>(wp) : h;
        HCURSOR c = reinterpret_cast<HCURSOR>(GetClassLongA(IsWindow(under) ? under : h, GCL_HCURSOR));
        if (c) SetCursor(c);
        return c != nullptr;
      }
      SetCursor(LoadCursorA(nullptr, IDC_ARROW));
      // A press on a disabled window (the owner of a modal dialog) is refused with a beep, and
      // the window that keeps it disabled comes up: the enabled window it owns.
      if (static_cast<short>(LOWORD(lp)) == HTERROR && !parent &&
          (HIWORD(lp) == WM_LBUTTONDOWN || HIWORD(lp) == WM_RBUTTONDOWN || HIWORD(lp) == WM_MBUTTONDOWN)) {
        MessageBeep(0);
        if (HWND popup = GetWindow(h, GW_ENABLEDPOPUP); popup && popup != h) SetActiveWindow(popup);
      }
      return FALSE;
    }
    case WM_MOUSEACTIVATE: {
      HWND parent = (GetWindowLongA(h, GWL_STYLE) & WS_CHILD) ? GetParent(h) : nullptr;
      if (parent) {
        LRESULT pr = SendMessageA(parent, WM_MOUSEACTIVATE, wp, lp);
        // A nonzero answer from the parent decides. Otherwise the window is activated and the
        // click is kept.
        if (pr) return pr;
      }
      return MA_ACTIVATE;
    }
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE && !IsIconic(h)) {
        HWND f = GetFocus();
        // Focus that is already on the window or one of its children stays there, so activation
        // does not take it from a control.
        if (f != h && !IsChild(h, f)) SetFocus(h);
      }
      return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wp);
      bool white = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(white ? COLOR_WINDOW : COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(white ? COLOR_WINDOW : COLOR_BTNFACE));
    }
    case WM_SETREDRAW: {
      LayerLock g(userLock());
      // This just records the flag and repaints nothing.
      if (Wnd* w = find(h)) w->redraw = wp != 0;
      return 0;
    }
    case WM_RBUTTONUP: {
      POINT p = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      ClientToScreen(h, &p);
      SendMessageA(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), MAKELPARAM(p.x, p.y));
      return 0;
    }
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL: {
      HWND parent = (GetWindowLongA(h, GWL_STYLE) & WS_CHILD) ? GetParent(h) : nullptr;
      // Passed up one level at a time through each parent's window procedure, so any of them can
      // handle it. It ends at a window that is not a child.
      if (parent) return SendMessageA(parent, msg, wp, lp);
      return 0;
    }
    case WM_SYSCOMMAND:
      // The low four bits of a system command carry extra data, such as the edge for SC_SIZE, and
      // must be masked off before comparing.
      switch (wp & 0xFFF0) {
        case SC_CLOSE:
          if (!(GetClassLongA(h, GCL_STYLE) & CS_NOCLOSE)) SendMessageA(h, WM_CLOSE, 0, 0);
          return 0;
        case SC_MOVE:
        // The low bits hold the edge for sizing. A press on HTBOTTOMRIGHT (17) was sent as SC_SIZE
        // + 17 - 10 + 1, so 8 arrives here, which is WMSZ_BOTTOMRIGHT. For a move they are ignored
        // and edge 0 is passed.
        case SC_SIZE: moveSizeLoop(h, (wp & 0xFFF0) == SC_MOVE ? 0 : static_cast<int>(wp & 0xF), lp); return 0;
        case SC_MINIMIZE: ShowWindow(h, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(h, SW_MAXIMIZE); return 0;
        case SC_RESTORE: ShowWindow(h, SW_RESTORE); return 0;
        case SC_KEYMENU:
          // A space stands for the system menu and does not open the menu bar.
          if (lp != ' ' && GetMenu(h)) menuBarLoop(h, static_cast<char>(lp), -1);
          return 0;
        default: return 0;
      }
    // Sent to the root window, since the menu bar belongs to it while the key goes to the focused
    // child.
    case WM_SYSCHAR:
      // Alt and a letter opens the menu bar's item with that mnemonic.
      if (wp != VK_RETURN && wp != VK_ESCAPE && wp != VK_TAB)
        SendMessageA(GetAncestor(h, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wp));
      return 0;
    case WM_SYSKEYDOWN:
      if (wp == VK_F4 && (HIWORD(lp) & KF_ALTDOWN)) PostMessageA(GetAncestor(h, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SETICON: {
      LayerLock g(userLock());
      Wnd* w = find(h);
      // wp is the index into icons, 0 for the small icon and 1 for the big one, so larger values
      // are refused before the array is touched.
      if (!w || wp > 1) return 0;
      HICON old = w->icons[wp];
      w->icons[wp] = reinterpret_cast<HICON>(lp);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON: {
      LayerLock g(userLock());
      Wnd* w = find(h);
      return w && wp <= 1 ? reinterpret_cast<LRESULT>(w->icons[wp]) : 0;
    }
    case WM_QUERYENDSESSION: return TRUE;
    default: return 0;
  }
}

namespace {

// The result points into the window itself, so it may be used just while the user lock is held. It
// is null for an unknown window or for a bar other than SB_HORZ and SB_VERT.
Wnd::Bar* barOf(Wnd* w, int bar) { return w && (bar == SB_HORZ || bar == SB_VERT) ? &w->bars[bar] : nullptr; }

// The caller must hold the user lock.
void frameChanged(Wnd* w) {
  w->ncDirty = true;
  updatePending(w);
}

}  // namespace

extern "C" {

// Returns the position after clamping, which may differ from the one asked for, or 0 when there is
// no such bar.
int WINAPI SetScrollInfo(HWND h, int bar, LPCSCROLLINFO si, BOOL redraw) {
  if (!si) return 0;
  // A scroll bar control keeps its own values.
  if (bar == SB_CTL) return static_cast<int>(SendMessageA(h, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(si)));
  // show is -1 to leave the bar's visibility alone, 1 to show it and 0 to remove it.
  int pos, show = -1;
  {
    LayerLock g(userLock());
    Wnd* w = find(h);
    Wnd::Bar* b = barOf(w, bar);
    if (!b) return 0;
    if (si->fMask & SIF_RANGE) {
      b->min = si->nMin;
      b->max = si->nMax;
    }
    // Cut down to the size of the range, so the new range has to be stored before this line.
    if (si->fMask & SIF_PAGE) b->page = static_cast<int>(std::min<UINT>(si->nPage, static_cast<UINT>(std::max(b->max - b->min + 1, 0))));
    if (si->fMask & SIF_POS) b->pos = si->nPos;
    int top = b->max - std::max(b->page - 1, 0);
    // Clamped at each call, even when no position was given, because a new range or page can leave
    // the old one outside. For 0..99 with a page of 10, position 95 becomes 90.
    b->pos = std::max(b->min, std::min(b->pos, top));
    pos = b->pos;
    // A new range or page shows the bar when there is something to scroll and removes it when
    // there is not, or with SIF_DISABLENOSCROLL keeps it, disabled while there is nothing.
    if (si->fMask & (SIF_RANGE | SIF_PAGE)) {
      // A page as large as the range leaves nothing to scroll: 0..9 with a page of 10 needs no
      // bar, with a page of 9 it does.
      bool needed = b->max > b->min && (b->page == 0 || b->max - b->min + 1 > b->page);
      bool shown = (w->style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) != 0;
      if (si->fMask & SIF_DISABLENOSCROLL) {
        b->disabled = needed ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH;
        if (!shown) show = 1;
      } else if (needed != shown) {
        show = needed ? 1 : 0;
      }
    }
    if (redraw) frameChanged(w);
  }
  // Called after the lock is released, because showing or removing a bar changes the frame and so
  // sends messages to the window.
  if (show >= 0) ShowScrollBar(h, bar, show);
  wake();
  return pos;
}

// Fills in just the fields that fMask asks for and leaves the others as they were.
BOOL WINAPI GetScrollInfo(HWND h, int bar, LPSCROLLINFO si) {
  if (!si) return FALSE;
  if (bar == SB_CTL) return SendMessageA(h, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(si)) != 0;
  LayerLock g(userLock());
  Wnd::Bar* b = barOf(find(h), bar);
  if (!b) return FALSE;
  if (si->fMask & SIF_RANGE) {
    si->nMin = b->min;
    si->nMax = b->max;
  }
  if (si->fMask & SIF_PAGE) si->nPage = static_cast<UINT>(b->page);
  if (si->fMask & SIF_POS) si->nPos = b->pos;
  // Outside a drag the track position equals the normal one.
  if (si->fMask & SIF_TRACKPOS) si->nTrackPos = b->tracking ? b->track : b->pos;
  return TRUE;
}

int WINAPI SetScrollPos(HWND h, int bar, int pos, BOOL redraw) {
  // Read before the change, as the old position is the return value.
  int old = GetScrollPos(h, bar);
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, pos, 0};
  SetScrollInfo(h, bar, &si, redraw);
  return old;
}

int WINAPI GetScrollPos(HWND h, int bar) {
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
  // 0 is returned on failure as well, so it cannot be told from a real position of 0.
  return GetScrollInfo(h, bar, &si) ? si.nPos : 0;
}

BOOL WINAPI SetScrollRange(HWND h, int bar, int lo, int hi, BOOL redraw) {
  SCROLLINFO si{sizeof si, SIF_RANGE, lo, hi, 0, 0, 0};
  // The page and position are not given, but SetScrollInfo still fits the position to the new
  // range and shows or removes the bar.
  SetScrollInfo(h, bar, &si, redraw);
  return IsWindow(h);
}

BOOL WINAPI GetScrollRange(HWND h, int bar, int* lo, int* hi) {
  SCROLLINFO si{sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
  if (!GetScrollInfo(h, bar, &si)) return FALSE;
  if (lo) *lo = si.nMin;
  if (hi) *hi = si.nMax;
  return TRUE;
}

BOOL WINAPI ShowScrollBar(HWND h, int bar, BOOL show) {
  // SB_CTL and unknown values give no style bits and are refused.
  DWORD bits = bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : bar == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL) : 0;
  if (!bits) return FALSE;
  DWORD style = static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE));
  DWORD now = show ? (style | bits) : (style & ~bits);
  // Without this test each call would recalculate the frame, even when the bar is already in the
  // wanted state.
  if (now != style) {
    SetWindowLongA(h, GWL_STYLE, static_cast<LONG>(now));
    // Nothing is moved or resized. SWP_FRAMECHANGED has the client area recalculated, so that room
    // for the bar is made or given back.
    SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  return TRUE;
}

BOOL WINAPI EnableScrollBar(HWND h, UINT bar, UINT arrows) {
  LayerLock g(userLock());
  Wnd* w = find(h);
  if (!w) return FALSE;
  // The loop index equals SB_HORZ and then SB_VERT, so SB_BOTH sets the two and a single value
  // just its own bar. With ESB_DISABLE_BOTH, thumbOf leaves the thumb out as well.
  for (int b = 0; b < 2; b++)
    if (bar == SB_BOTH || static_cast<int>(bar) == b) w->bars[b].disabled = arrows;
  frameChanged(w);
  return TRUE;
}

}  // extern "C"
