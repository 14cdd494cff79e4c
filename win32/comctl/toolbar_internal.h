// What the toolbar and its customise dialog share.
#pragma once
#include <windows.h>
#include <commctrl.h>

namespace w32::ui {

// The window the toolbar tells (its parent, or the one TB_SETPARENT named).
HWND toolbarNotifyWindow(HWND tb);
// Sends a toolbar notification (NMTOOLBAR or any record that starts with NMHDR) to that window.
LRESULT toolbarNotify(HWND tb, UINT code, NMHDR* nm);
// The modal "Customize Toolbar" dialog for the toolbar (TB_CUSTOMIZE, a double click on an
// adjustable toolbar).
void toolbarCustomize(HWND tb);

}  // namespace w32::ui
