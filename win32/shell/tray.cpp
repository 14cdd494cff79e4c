// The notification area: a table of icons, one per (owner window, identifier), with their tips,
// states and last balloons.  The X11 client (tray_x11.cpp) shows them in the desktop's tray when
// there is one; headless the table is all there is, and Shell_NotifyIcon works the same.
//
// An icon's mouse messages reach its owner as its callback message, posted to the owner's queue
// (so the owner's thread handles it).  Icons whose owner window is gone are dropped before every
// look at the table.
#include "shell_internal.h"
#include "object.h"

#include <w32/testhooks.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>

using namespace w32;

static_assert(sizeof(NOTIFYICONDATAA) == 508 && offsetof(NOTIFYICONDATAA, guidItem) == NOTIFYICONDATAA_V2_SIZE &&
              offsetof(NOTIFYICONDATAA, hBalloonIcon) == NOTIFYICONDATAA_V3_SIZE &&
              offsetof(NOTIFYICONDATAA, szTip) + 64 == NOTIFYICONDATAA_V1_SIZE);
static_assert(sizeof(W32TrayIcon) == 480);

namespace {

struct Icon {
  HWND h = nullptr;
  UINT id = 0;
  UINT callback = 0;
  HICON icon = nullptr;
  DWORD state = 0;
  UINT version = 0;
  std::string tip, infoTitle, info;
  DWORD infoFlags = 0;
  bool docked = false;
  RECT rect{};
};

std::mutex& trayLock() {
  static std::mutex m;
  return m;
}
std::vector<Icon>& icons() {
  static std::vector<Icon> v;
  return v;
}

std::vector<Icon>::iterator findIcon(HWND h, UINT id) {
  auto& v = icons();
  return std::find_if(v.begin(), v.end(), [&](const Icon& i) { return i.h == h && i.id == id; });
}

// Drops the icons of windows that no longer exist.  The owners are looked up outside the
// table's lock (IsWindow takes the window manager's); an icon added meanwhile is kept.
bool pruneDead() {
  std::vector<HWND> owners;
  {
    LayerLock g(trayLock());
    for (const Icon& i : icons()) owners.push_back(i.h);
  }
  std::vector<HWND> dead;
  for (HWND h : owners)
    if (!IsWindow(h)) dead.push_back(h);
  if (dead.empty()) return false;
  LayerLock g(trayLock());
  auto& v = icons();
  v.erase(std::remove_if(v.begin(), v.end(),
                         [&](const Icon& i) { return std::find(dead.begin(), dead.end(), i.h) != dead.end(); }),
          v.end());
  return true;
}

// A string field of the caller's record, never read past its size; the last byte is always the
// terminator's, as for Windows.
std::string field(const CHAR* s, size_t size) { return std::string(s, strnlen(s, size - 1)); }

void copyOut(const std::string& s, CHAR* out, size_t size) {
  size_t n = std::min(s.size(), size - 1);
  memcpy(out, s.data(), n);
  out[n] = 0;
}

// The fields uFlags names, as far as the caller's record reaches (a first-version record has a
// tip of 64 characters and nothing after it).
void apply(Icon& i, const NOTIFYICONDATAA& n, DWORD size) {
  bool full = size >= NOTIFYICONDATAA_V2_SIZE;
  if (n.uFlags & NIF_MESSAGE) i.callback = n.uCallbackMessage;
  if (n.uFlags & NIF_ICON) i.icon = n.hIcon;
  if (n.uFlags & NIF_TIP) i.tip = field(n.szTip, full ? sizeof n.szTip : 64);
  if (!full) return;
  if (n.uFlags & NIF_STATE) {
    DWORD mask = n.dwStateMask & (NIS_HIDDEN | NIS_SHAREDICON);
    i.state = (i.state & ~mask) | (n.dwState & mask);
  }
  if (n.uFlags & NIF_INFO) {
    i.info = field(n.szInfo, sizeof n.szInfo);
    i.infoTitle = field(n.szInfoTitle, sizeof n.szInfoTitle);
    i.infoFlags = n.dwInfoFlags;
  }
}

void fill(const Icon& i, W32TrayIcon* out) {
  memset(out, 0, sizeof *out);
  out->hWnd = i.h;
  out->uID = i.id;
  out->uCallbackMessage = i.callback;
  out->hIcon = i.icon;
  out->dwState = i.state;
  out->uVersion = i.version;
  out->dwInfoFlags = i.infoFlags;
  out->docked = i.docked;
  copyOut(i.tip, out->szTip, sizeof out->szTip);
  copyOut(i.infoTitle, out->szInfoTitle, sizeof out->szInfoTitle);
  copyOut(i.info, out->szInfo, sizeof out->szInfo);
}

}  // namespace

namespace w32::shell {

std::vector<TrayView> trayIcons() {
  pruneDead();
  LayerLock g(trayLock());
  std::vector<TrayView> out;
  for (const Icon& i : icons()) out.push_back({i.h, i.id, i.icon, (i.state & NIS_HIDDEN) != 0});
  return out;
}

void traySetDocked(HWND h, UINT id, bool docked, const RECT& rect) {
  LayerLock g(trayLock());
  auto it = findIcon(h, id);
  if (it == icons().end()) return;
  it->docked = docked;
  it->rect = docked ? rect : RECT{};
}

bool trayMouse(HWND h, UINT id, UINT msg, POINT pt) {
  if (!IsWindow(h)) return false;
  UINT callback, version;
  {
    LayerLock g(trayLock());
    auto it = findIcon(h, id);
    if (it == icons().end() || !it->callback) return false;
    callback = it->callback;
    version = it->version;
  }
  // Version 4 icons get the message and the identifier in lParam and the point in wParam.
  auto post = [&](UINT m) {
    if (version >= NOTIFYICON_VERSION_4)
      return PostMessageA(h, callback, MAKEWPARAM(pt.x, pt.y), MAKELPARAM(m, id)) != FALSE;
    return PostMessageA(h, callback, id, m) != FALSE;
  };
  if (!post(msg)) return false;
  // From version 3 a click also selects the icon, and a right click asks for its menu.
  if (version >= NOTIFYICON_VERSION && msg == WM_LBUTTONUP) post(NIN_SELECT);
  if (version >= NOTIFYICON_VERSION && msg == WM_RBUTTONUP) post(WM_CONTEXTMENU);
  return true;
}

}  // namespace w32::shell

extern "C" {

BOOL WINAPI Shell_NotifyIconA(DWORD message, PNOTIFYICONDATAA data) {
  if (!data || data->cbSize < NOTIFYICONDATAA_V1_SIZE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The caller's record, as far as it says it reaches; the rest stays zero.
  NOTIFYICONDATAA n;
  memset(&n, 0, sizeof n);
  DWORD size = data->cbSize;
  memcpy(&n, data, std::min<size_t>(size, sizeof n));
  bool removed = pruneDead();
  if (message == NIM_ADD && !IsWindow(n.hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  BOOL ok = TRUE;
  {
    LayerLock g(trayLock());
    auto it = findIcon(n.hWnd, n.uID);
    bool exists = it != icons().end();
    switch (message) {
      case NIM_ADD:
        if (exists) {
          SetLastError(ERROR_ALREADY_EXISTS);
          ok = FALSE;
          break;
        }
        icons().push_back(Icon{});
        icons().back().h = n.hWnd;
        icons().back().id = n.uID;
        apply(icons().back(), n, size);
        break;
      case NIM_MODIFY:
      case NIM_DELETE:
      case NIM_SETFOCUS:
      case NIM_SETVERSION:
        if (!exists) {
          SetLastError(ERROR_INVALID_PARAMETER);
          ok = FALSE;
        } else if (message == NIM_MODIFY) {
          apply(*it, n, size);
        } else if (message == NIM_DELETE) {
          icons().erase(it);
        } else if (message == NIM_SETVERSION) {
          // The version field comes with the second form of the record.
          if (size < NOTIFYICONDATAA_V2_SIZE ||
              (n.uVersion != 0 && n.uVersion != NOTIFYICON_VERSION && n.uVersion != NOTIFYICON_VERSION_4)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            ok = FALSE;
          } else {
            it->version = n.uVersion;
          }
        }
        break;
      default:
        SetLastError(ERROR_INVALID_PARAMETER);
        ok = FALSE;
        break;
    }
  }
  if (ok || removed) shell::trayChanged();
  return ok;
}

// ---- test hooks -----------------------------------------------------------------------------

int w32GetTrayIcons(W32TrayIcon* out, int n) {
  pruneDead();
  LayerLock g(trayLock());
  int k = 0;
  for (const Icon& i : icons()) {
    if (out && k < n) fill(i, &out[k]);
    k++;
  }
  return k;
}

BOOL w32GetTrayIcon(HWND h, UINT id, W32TrayIcon* out) {
  pruneDead();
  LayerLock g(trayLock());
  auto it = findIcon(h, id);
  if (it == icons().end()) return FALSE;
  if (out) fill(*it, out);
  return TRUE;
}

BOOL w32InjectTrayMouse(HWND h, UINT id, UINT msg) {
  POINT pt{};
  {
    LayerLock g(trayLock());
    auto it = findIcon(h, id);
    if (it != icons().end() && it->docked) pt = {(it->rect.left + it->rect.right) / 2, (it->rect.top + it->rect.bottom) / 2};
  }
  return shell::trayMouse(h, id, msg, pt);
}

BOOL w32X11GetTrayIconRect(HWND h, UINT id, LPRECT rect) {
  LayerLock g(trayLock());
  auto it = findIcon(h, id);
  if (it == icons().end() || !it->docked) return FALSE;
  if (rect) *rect = it->rect;
  return TRUE;
}

}  // extern "C"
