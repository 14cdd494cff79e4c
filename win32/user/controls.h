// The standard controls the layer provides (button, static, edit, list box, combo box, scroll
// bar) and the dialog class: registered once per process on first need, before any window is
// created.
#pragma once
#include <windows.h>

namespace w32::ui {

enum class ControlClass { None, Button, Static, Edit, ListBox, ComboBox, ScrollBar };

// Asks the control's parent (a combo box's list: its combo box) to draw an item: WM_DRAWITEM.
void sendDrawItem(HWND from, UINT type, UINT action, UINT item, UINT state, HDC dc, const RECT& r, ULONG_PTR data);
// Registers the classes of the standard controls and the dialog class (once).
void registerSystemClasses();
// Which standard control a window is (None for any other window).
ControlClass controlClassOf(HWND h);
// The common controls' classes (comctl/): registered with the standard ones, so that a dialog
// template can name them before any InitCommonControls call.
void registerCommonControlClasses();
// The tooltip class, "tooltips_class32" (comctl/tooltip.cpp).
void registerTooltipClass();
// The dialog class, "#32770" (dialog.cpp).
void registerDialogClass();
// The dialog manager knows the window as a dialog.
bool isDialogWindow(HWND h);

// The tab control (comctl/tab.cpp), the status bar (statusbar.cpp), the header control
// (header.cpp), the list view (listview.cpp), the tree view (treeview.cpp), the rebar (rebar.cpp).
void registerTabControlClass();
void registerStatusBarClass();
void registerHeaderClass();
void registerListViewClass();
void registerTreeViewClass();
void registerToolbarClass();  // comctl/toolbar.cpp
void registerRebarClass();

}  // namespace w32::ui
