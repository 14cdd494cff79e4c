// The common controls' initialisation.  Their classes are registered with the standard controls
// (on the first window the process creates), so these calls only make sure that has happened.
#include <windows.h>
#include <commctrl.h>

#include "controls.h"

extern "C" {

void WINAPI InitCommonControls(void) { w32::ui::registerSystemClasses(); }

BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* p) {
  if (!p || p->dwSize != sizeof *p) return FALSE;
  w32::ui::registerSystemClasses();
  return TRUE;
}

}  // extern "C"
