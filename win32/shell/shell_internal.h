// What the parts of the shell share: the table of notification-area icons (tray.cpp) and the
// X11 tray client that shows them (tray_x11.cpp).
#pragma once
#include <windows.h>

#include <vector>

namespace w32::shell {

// An icon as the tray client needs it.
struct TrayView {
  HWND h;
  UINT id;
  HICON icon;
  bool hidden;  // NIS_HIDDEN
};

// The icons to show now (owners that are gone are dropped first).
std::vector<TrayView> trayIcons();
// The tray client's report: the icon is (or is no longer) docked, showing at rect (screen).
void traySetDocked(HWND h, UINT id, bool docked, const RECT& rect);
// A mouse message on an icon (screen coordinates): the owner gets the icon's callback message.
bool trayMouse(HWND h, UINT id, UINT msg, POINT screen);

// The table changed: the X11 client (when there is an X11 display) catches up.
void trayChanged();

}  // namespace w32::shell
