// What the parts of the shell share: the table of notification-area icons (tray.cpp) and the
// X11 tray client that shows them (tray_x11.cpp).
#pragma once
#include <windows.h>

#include <string>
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

// ---- the user's folders (folders.cpp) -------------------------------------------------------
namespace w32::shell {

// The user's home folder and the XDG base folders (XDG_CONFIG_HOME, XDG_DATA_HOME,
// XDG_CACHE_HOME; unset, empty or relative: ~/.config, ~/.local/share and ~/.cache), as host paths
// (UTF-8, absolute, no trailing '/'). "" when there is no home folder to be found.
std::string homeFolder();
std::string configHome();
std::string dataHome();
std::string cacheHome();
// Creates a folder and every missing folder above it (mode 0700, as the XDG folders want); true
// when it exists as a folder afterwards.
bool makeFolders(const std::string& hostPath);
// Writes all of s to the open host file fd (interrupted writes taken again); false when it could
// not.
bool writeAll(int fd, const std::string& s);

}  // namespace w32::shell

// ---- dropped files (drop.cpp) -------------------------------------------------------------
namespace w32::shell {

// The window a drop at a screen point goes to: the window under the point when it accepts files
// (DragAcceptFiles), else its nearest ancestor that does; NULL when none does.
HWND dropTarget(POINT screen);
// Drops files (host paths, UTF-8) at a screen point: WM_DROPFILES is posted to dropTarget(screen)
// with a new drop handle.  False when no window takes them.
bool dropFiles(POINT screen, const std::vector<std::string>& paths);

}  // namespace w32::shell
