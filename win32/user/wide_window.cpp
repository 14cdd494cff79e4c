// The wide-character (W) functions of windows, messages, resources and the controls' texts:
// UTF-16 made into UTF-8 and handed to the A functions under Utf8Names, so that the text the layer
// keeps (UTF-8) holds every character.  Texts coming back are turned into UTF-16 again, cut to
// the caller's buffer as the W functions of Windows cut them.
#include "format.h"
#include "paths.h"
#include "user_internal.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

using namespace w32;

namespace {

// A null pointer gives an empty string, so a caller that must tell null from empty tests the
// original pointer itself, as CreateWindowExW does with its title.
std::string u8(LPCWSTR s) { return s ? utf16ToUtf8(reinterpret_cast<const char16_t*>(s)) : std::string(); }

// A name that may be an atom or a resource number (MAKEINTRESOURCE) stays as it is.
struct Name {
  std::string text;
  // Points either at text or at the untouched atom or number. It holds only while this Name lives
  // and must not be carried over by a copy, so callers keep the Name as a local until the A call
  // has returned.
  LPCSTR p = nullptr;
  explicit Name(LPCWSTR w) {
    // Null counts as a number here (its high bits are zero), so a null name comes out as a null p
    // and is never read as text.
    if (IS_INTRESOURCE(w)) {
      p = reinterpret_cast<LPCSTR>(w);
    } else {
      text = u8(w);
      p = text.c_str();
    }
  }
};

// Copies UTF-8 text as UTF-16 into buf of n units, cut to n - 1 (without splitting a pair);
// returns the units stored without the NUL.
int putWide(const std::string& utf8, LPWSTR buf, int n) {
  // Nothing is written in this case, not even a NUL.
  if (!buf || n <= 0) return 0;
  std::u16string w = utf8ToUtf16(utf8);
  // With n = 5 and seven units of text, k is 4, which leaves room for the NUL; with n = 1 only the
  // NUL is stored.
  size_t k = w.size() < static_cast<size_t>(n - 1) ? w.size() : static_cast<size_t>(n - 1);
  // If the last unit kept is the first half of a surrogate pair, it is dropped too: a pair at
  // units 3 and 4 with n = 5 brings k from 4 to 3. Text that fits whole is left alone.
  if (k > 0 && k < w.size() && w[k - 1] >= 0xD800 && w[k - 1] < 0xDC00) k--;
  std::memcpy(buf, w.data(), k * sizeof(WCHAR));
  buf[k] = 0;
  return static_cast<int>(k);
}

// Counts UTF-16 units, neither bytes nor characters: an e with an acute accent is two bytes but
// one unit, and a character beyond U+FFFF is four bytes and two units.
int wideLength(const std::string& utf8) { return static_cast<int>(utf8ToUtf16(utf8).size()); }

// A buffer for the UTF-8 form of at most n UTF-16 units.
std::vector<char> utf8Buffer(int n) { return std::vector<char>(static_cast<size_t>(n > 0 ? n : 0) * 3 + 1, 0); }

// The item returned points into *text, so the caller's string must stay alive and unchanged until
// the message has been sent.
LVITEMA narrowItem(const LVITEMW* w, std::string* text) {
  LVITEMA a;
  // The two structures differ only in the type of their text pointer, so a bitwise copy carries
  // every other field over. A null pszText stays null.
  std::memcpy(&a, w, sizeof a);
  if ((w->mask & LVIF_TEXT) && w->pszText && w->pszText != LPSTR_TEXTCALLBACKW) {
    *text = u8(w->pszText);
    a.pszText = &(*text)[0];
  } else if ((w->mask & LVIF_TEXT) && w->pszText == LPSTR_TEXTCALLBACKW) {
    // The callback marker is a special pointer value, not an address to read, so it is swapped for
    // the A marker and not converted.
    a.pszText = LPSTR_TEXTCALLBACKA;
  }
  return a;
}

// Text going in is converted before the send and its string outlives the call; text coming out is
// fetched whole and then converted. Each Utf8Names covers the A sends that carry text. Messages
// without a case go through unchanged.
LRESULT sendWide(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SETTEXT: {
      std::string t = u8(reinterpret_cast<LPCWSTR>(lp));
      Utf8Names u;
      // A null lp is passed on as null, not as the empty string that u8 made of it.
      return SendMessageA(h, msg, wp, lp ? reinterpret_cast<LPARAM>(t.c_str()) : 0);
    }
    case WM_GETTEXT: {
      int n = static_cast<int>(wp);
      if (!lp || n <= 0) return 0;
      std::string t;
      {
        Utf8Names u;
        // The window is asked for its full length first, because n counts UTF-16 units while the A
        // text is in bytes. Three accented letters can take six bytes yet fit a caller's buffer of
        // four units; fetching only n bytes would lose some of them.
        int len = static_cast<int>(SendMessageA(h, WM_GETTEXTLENGTH, 0, 0));
        // One byte more for the NUL. The zero fill keeps the buffer terminated even if the window
        // writes nothing.
        std::vector<char> buf(static_cast<size_t>(len > 0 ? len : 0) + 1, 0);
        SendMessageA(h, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()));
        t = buf.data();
      }
      return putWide(t, reinterpret_cast<LPWSTR>(lp), n);
    }
    // A byte length cannot be turned into a unit count by itself, so the text is fetched and
    // measured. The window therefore sees WM_GETTEXT as well.
    case WM_GETTEXTLENGTH: {
      Utf8Names u;
      int len = static_cast<int>(SendMessageA(h, WM_GETTEXTLENGTH, 0, 0));
      std::vector<char> buf(static_cast<size_t>(len > 0 ? len : 0) + 1, 0);
      SendMessageA(h, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()));
      return wideLength(buf.data());
    }
    case LVM_INSERTITEMW:
    case LVM_SETITEMW:
    case LVM_SETITEMTEXTW: {
      if (!lp) return SendMessageA(h, msg, wp, lp);
      std::string t;
      LVITEMA a = narrowItem(reinterpret_cast<const LVITEMW*>(lp), &t);
      if (msg == LVM_SETITEMTEXTW) {  // the mask is not read: the text is
        LPCWSTR s = reinterpret_cast<const LVITEMW*>(lp)->pszText;
        if (s == LPSTR_TEXTCALLBACKW) a.pszText = LPSTR_TEXTCALLBACKA;
        else if (s) t = u8(s), a.pszText = &t[0];
        else a.pszText = nullptr;
      }
      // The structure is in its A form by now, so the message number must change with it.
      UINT am = msg == LVM_INSERTITEMW ? LVM_INSERTITEMA : msg == LVM_SETITEMW ? LVM_SETITEMA : LVM_SETITEMTEXTA;
      Utf8Names u;
      return SendMessageA(h, am, wp, reinterpret_cast<LPARAM>(&a));
    }
    case LVM_GETITEMW:
    case LVM_GETITEMTEXTW: {
      LVITEMW* w = reinterpret_cast<LVITEMW*>(lp);
      if (!w) return SendMessageA(h, msg == LVM_GETITEMW ? LVM_GETITEMA : LVM_GETITEMTEXTA, wp, lp);
      bool wantText = msg == LVM_GETITEMTEXTW || (w->mask & LVIF_TEXT);
      LVITEMA a;
      std::memcpy(&a, w, sizeof a);
      // A UTF-16 unit needs at most three UTF-8 bytes (a pair needs four for two units), so
      // cchTextMax = 10 gives 31 bytes with the NUL. The cut to the caller's size comes later, in
      // putWide.
      std::vector<char> buf = utf8Buffer(w->cchTextMax);
      if (wantText) {
        a.pszText = buf.data();
        a.cchTextMax = static_cast<int>(buf.size());
      }
      LRESULT r;
      {
        Utf8Names u;
        r = SendMessageA(h, msg == LVM_GETITEMW ? LVM_GETITEMA : LVM_GETITEMTEXTA, wp, reinterpret_cast<LPARAM>(&a));
      }
      // The caller's pointer and size are saved because the copy back brings in those of the A
      // item, which may point at the local buffer. The other fields keep what the control filled
      // in.
      LPWSTR out = w->pszText;
      int cch = w->cchTextMax;
      std::memcpy(w, &a, sizeof a);
      w->pszText = out;
      w->cchTextMax = cch;
      if (wantText && out && cch > 0) {
        // The control may answer with a pointer of its own (a callback's text).
        int k = putWide(a.pszText ? std::string(a.pszText) : std::string(), out, cch);
        // This message answers with the text's length, so the byte count gives way to the units
        // stored. LVM_GETITEMW keeps the control's own result.
        if (msg == LVM_GETITEMTEXTW) r = k;
      }
      return r;
    }
    case LVM_INSERTCOLUMNW:
    case LVM_SETCOLUMNW: {
      const LVCOLUMNW* w = reinterpret_cast<const LVCOLUMNW*>(lp);
      if (!w) return SendMessageA(h, msg == LVM_INSERTCOLUMNW ? LVM_INSERTCOLUMNA : LVM_SETCOLUMNA, wp, lp);
      LVCOLUMNA a;
      std::memcpy(&a, w, sizeof a);
      std::string t;
      if ((w->mask & LVCF_TEXT) && w->pszText) {
        t = u8(w->pszText);
        a.pszText = &t[0];
      }
      Utf8Names u;
      return SendMessageA(h, msg == LVM_INSERTCOLUMNW ? LVM_INSERTCOLUMNA : LVM_SETCOLUMNA, wp, reinterpret_cast<LPARAM>(&a));
    }
    case LVM_GETCOLUMNW: {
      LVCOLUMNW* w = reinterpret_cast<LVCOLUMNW*>(lp);
      if (!w) return SendMessageA(h, LVM_GETCOLUMNA, wp, lp);
      LVCOLUMNA a;
      std::memcpy(&a, w, sizeof a);
      std::vector<char> buf = utf8Buffer(w->cchTextMax);
      // All three conditions are needed before the text is redirected to the local buffer, and the
      // same flag later decides whether anything is converted back.
      bool wantText = (w->mask & LVCF_TEXT) && w->pszText && w->cchTextMax > 0;
      if (wantText) {
        a.pszText = buf.data();
        a.cchTextMax = static_cast<int>(buf.size());
      }
      LRESULT r;
      {
        Utf8Names u;
        r = SendMessageA(h, LVM_GETCOLUMNA, wp, reinterpret_cast<LPARAM>(&a));
      }
      // As with items, the caller's text pointer and size are put back after the copy, so the
      // local buffer's address does not leak out.
      LPWSTR out = w->pszText;
      int cch = w->cchTextMax;
      std::memcpy(w, &a, sizeof a);
      w->pszText = out;
      w->cchTextMax = cch;
      if (wantText) putWide(a.pszText ? std::string(a.pszText) : std::string(), out, cch);
      return r;
    }
    case SB_SETTEXTW: {
      // An owner-drawn part's lParam is the owner's data, not text.
      if ((wp & SBT_OWNERDRAW) || !lp) return SendMessageA(h, SB_SETTEXTA, wp, lp);
      std::string t = u8(reinterpret_cast<LPCWSTR>(lp));
      Utf8Names u;
      return SendMessageA(h, SB_SETTEXTA, wp, reinterpret_cast<LPARAM>(t.c_str()));
    }
    case SB_GETTEXTW:
    case SB_GETTEXTLENGTHW: {
      std::string t;
      LRESULT r;
      {
        Utf8Names u;
        // The low word of the answer is the length in bytes and the high word the part's drawing
        // type. Both messages fetch the text, as even the length has to be counted again in units.
        r = SendMessageA(h, SB_GETTEXTLENGTHA, wp, 0);
        std::vector<char> buf(LOWORD(r) + 1u, 0);
        r = SendMessageA(h, SB_GETTEXTA, wp, reinterpret_cast<LPARAM>(buf.data()));
        t = buf.data();
      }
      WORD len = static_cast<WORD>(wideLength(t));
      if (msg == SB_GETTEXTW && lp) {
        // The caller's buffer is taken to be large enough, as SB_GETTEXT's is.
        std::u16string w = utf8ToUtf16(t);
        // The extra unit copies the terminating NUL.
        std::memcpy(reinterpret_cast<LPWSTR>(lp), w.c_str(), (w.size() + 1) * sizeof(WCHAR));
      }
      // Only the length is replaced; the drawing type from the A answer is kept.
      return MAKELRESULT(len, HIWORD(r));
    }
    case BFFM_SETSELECTIONW: {
      // With wp zero, lp is an item identifier list and not a path, so it must not be read as a
      // string.
      if (!wp || !lp) return SendMessageA(h, BFFM_SETSELECTIONA, wp, lp);
      std::string t = u8(reinterpret_cast<LPCWSTR>(lp));
      Utf8Names u;
      return SendMessageA(h, BFFM_SETSELECTIONA, wp, reinterpret_cast<LPARAM>(t.c_str()));
    }
    default: return SendMessageA(h, msg, wp, lp);
  }
}

}  // namespace

extern "C" {

ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* wc) {
  if (!wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WNDCLASSEXA a;
  std::memcpy(&a, wc, sizeof a);
  // The size is set here, whatever the caller put in its own structure.
  a.cbSize = sizeof a;
  // Either may be a number or an atom in place of text. Both locals must last until
  // RegisterClassExA returns, since the structure points into them.
  Name menu(wc->lpszMenuName), cls(wc->lpszClassName);
  a.lpszMenuName = wc->lpszMenuName ? menu.p : nullptr;
  a.lpszClassName = cls.p;
  Utf8Names u;
  return RegisterClassExA(&a);
}

BOOL WINAPI UnregisterClassW(LPCWSTR name, HINSTANCE inst) {
  Name n(name);
  Utf8Names u;
  return UnregisterClassA(n.p, inst);
}

HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR cls, LPCWSTR title, DWORD style, int x, int y, int w, int h, HWND parent,
                            HMENU menu, HINSTANCE inst, LPVOID param) {
  Name c(cls);
  std::string t = u8(title);
  Utf8Names u;
  // A null title stays null, and param is handed over as it is: any text it leads to is not
  // converted.
  return CreateWindowExA(exStyle, c.p, title ? t.c_str() : nullptr, style, x, y, w, h, parent, menu, inst, param);
}

// The messages a W procedure hands on are in the layer's A form already.
LRESULT WINAPI DefWindowProcW(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcA(h, msg, wp, lp); }
LRESULT WINAPI DefDlgProcW(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefDlgProcA(h, msg, wp, lp); }
LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return CallWindowProcA(proc, h, msg, wp, lp);
}

BOOL WINAPI SetWindowTextW(HWND h, LPCWSTR s) {
  // Checked here so that a bad handle sets the last error before any message is sent.
  if (!IsWindow(h)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return sendWide(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s)) != 0;
}

int WINAPI GetWindowTextW(HWND h, LPWSTR buf, int n) {
  if (!buf || n <= 0) return 0;
  buf[0] = 0;
  return static_cast<int>(sendWide(h, WM_GETTEXT, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(buf)));
}

int WINAPI GetWindowTextLengthW(HWND h) { return static_cast<int>(sendWide(h, WM_GETTEXTLENGTH, 0, 0)); }

LONG WINAPI GetWindowLongW(HWND h, int index) { return GetWindowLongA(h, index); }
LONG WINAPI SetWindowLongW(HWND h, int index, LONG v) { return SetWindowLongA(h, index, v); }

HWND WINAPI FindWindowW(LPCWSTR cls, LPCWSTR title) {
  Name c(cls);
  std::string t = u8(title);
  Utf8Names u;
  // Null means any class or any title, so it must not turn into an empty string, which would match
  // only windows without a title.
  return FindWindowA(cls ? c.p : nullptr, title ? t.c_str() : nullptr);
}

int WINAPI GetClassNameW(HWND h, LPWSTR buf, int n) {
  // Room for 256 units at three bytes each, and the NUL.
  char a[256 * 3 + 1];
  int k;
  {
    Utf8Names u;
    k = GetClassNameA(h, a, sizeof a);
  }
  if (k <= 0) {
    if (buf && n > 0) buf[0] = 0;
    return 0;
  }
  // k counts bytes; the value returned counts the units that fitted into buf.
  return putWide(std::string(a, k), buf, n);
}

LRESULT WINAPI SendMessageW(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return sendWide(h, msg, wp, lp); }

LRESULT WINAPI SendDlgItemMessageW(HWND dlg, int id, UINT msg, WPARAM wp, LPARAM lp) {
  HWND c = GetDlgItem(dlg, id);
  return c ? sendWide(c, msg, wp, lp) : 0;
}

BOOL WINAPI SetDlgItemTextW(HWND dlg, int id, LPCWSTR s) {
  HWND c = GetDlgItem(dlg, id);
  return c ? SetWindowTextW(c, s) : FALSE;
}

UINT WINAPI GetDlgItemTextW(HWND dlg, int id, LPWSTR buf, int n) {
  HWND c = GetDlgItem(dlg, id);
  if (!c) {
    // Leaves the caller an empty string when the dialog has no such control.
    if (buf && n > 0) buf[0] = 0;
    return 0;
  }
  return static_cast<UINT>(GetWindowTextW(c, buf, n));
}

// Posted messages carry no converted text (a pointer would outlive its conversion).
BOOL WINAPI PostMessageW(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return PostMessageA(h, msg, wp, lp); }
BOOL WINAPI GetMessageW(LPMSG m, HWND h, UINT lo, UINT hi) { return GetMessageA(m, h, lo, hi); }
BOOL WINAPI PeekMessageW(LPMSG m, HWND h, UINT lo, UINT hi, UINT remove) { return PeekMessageA(m, h, lo, hi, remove); }
LRESULT WINAPI DispatchMessageW(const MSG* m) { return DispatchMessageA(m); }
BOOL WINAPI IsDialogMessageW(HWND dlg, LPMSG m) { return IsDialogMessageA(dlg, m); }

HICON WINAPI LoadIconW(HINSTANCE inst, LPCWSTR name) {
  Name n(name);
  Utf8Names u;
  return LoadIconA(inst, n.p);
}

HCURSOR WINAPI LoadCursorW(HINSTANCE inst, LPCWSTR name) {
  Name n(name);
  Utf8Names u;
  return LoadCursorA(inst, n.p);
}

HANDLE WINAPI LoadImageW(HINSTANCE inst, LPCWSTR name, UINT type, int cx, int cy, UINT load) {
  Name n(name);
  Utf8Names u;
  return LoadImageA(inst, n.p, type, cx, cy, load);
}

int WINAPI LoadStringW(HINSTANCE inst, UINT id, LPWSTR buf, int n) {
  if (!buf || n < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (n > 0) buf[0] = 0;
  DWORD size = 0;
  // Strings are stored in blocks of sixteen, numbered from 1: id 35 is in block 3 (35 / 16 + 1),
  // at index 3 (35 % 16).
  const uint8_t* p = ui::resourceBytes(inst, MAKEINTRESOURCEA(id / 16 + 1), RT_STRING, &size);
  if (!p) return 0;
  // Sixteen strings, each a length and that many UTF-16 units.
  DWORD at = 0;
  for (UINT i = 0; i < 16; i++) {
    // at never passes size, because each step is checked before it is taken, so this unsigned
    // subtraction cannot wrap.
    if (size - at < 2) return 0;
    WORD len = static_cast<WORD>(p[at] | (p[at + 1] << 8));
    at += 2;
    // Compared in units, so a length that runs past the end of the block ends the search with 0.
    if ((size - at) / 2 < len) return 0;
    if (i == id % 16) {
      // With n = 0, buf is really the address of a pointer, which is set to the string inside the
      // resource. That text has no NUL of its own, so the caller must go by the length returned.
      if (n == 0) {
        *reinterpret_cast<const uint8_t**>(buf) = p + at;
        return len;
      }
      int k = len < n - 1 ? len : n - 1;
      // Each unit is put together from two bytes, low byte first, so the resource data needs no
      // alignment.
      for (int j = 0; j < k; j++) buf[j] = static_cast<WCHAR>(p[at + 2 * j] | (p[at + 2 * j + 1] << 8));
      buf[k] = 0;
      return k;
    }
    at += 2u * len;
  }
  return 0;
}

int WINAPI wvsprintfW(LPWSTR out, LPCWSTR fmt, va_list ap) {
  if (!out || !fmt) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string f = u8(fmt);
  va_list copy;
  // The formatter works through a copy, which leaves the caller's argument list where it was.
  va_copy(copy, ap);
  std::string s = wsprintfFormatWide(f.c_str(), copy);
  va_end(copy);
  // The caller passes no size, so out is taken to hold kWsprintfMax units with the NUL; longer
  // results are cut to that.
  return putWide(s, out, static_cast<int>(kWsprintfMax));
}

int WINAPIV wsprintfW(LPWSTR out, LPCWSTR fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = wvsprintfW(out, fmt, ap);
  va_end(ap);
  return n;
}

}  // extern "C"
