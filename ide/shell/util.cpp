// The IDE's utility routines: file names, folders, whole files, number fields, histories,
// window geometry, hyperlinks, owner-drawn tabs, dropped files, transparency, the administrator
// check.
#include "ide.h"

int ideIsValidFileName(LPCSTR) { return 0; }
int ideIsCppExtension(LPCSTR) { return 0; }
int ideHasDirectoryPart(LPCSTR) { return 0; }
void projectMakeRelativePath(LPCSTR path, LPSTR out) { lstrcpyA(out, path); }
LPCSTR ideStrStr(LPCSTR, LPCSTR) { return nullptr; }
int ideCreateDirectoryPath(LPCSTR) { return 0; }
int ideDeleteFolderTree(LPCSTR) { return 0; }
int ideEmptyFolder(LPCSTR) { return 0; }
int ideEnsureFileExists(LPCSTR) { return 0; }
LPSTR ideReadWholeFile(LPCSTR, DWORD*) { return nullptr; }
int ideGetDlgItemNumber(HWND, int, DWORD*) { return 0; }
void ideHistoryAppend(IdeHistory**, LPCSTR) {}
int ideHistoryPushFront(HWND, IdeHistory**, LPCSTR) { return 0; }
void ideHistoryFillCombo(HWND, IdeHistory*, LPCSTR) {}
int ideGetWindowPlacement(HWND, RECT*) { return 0; }
void ideUpdateMainTitle(void) {}
void ideShowProperties(LPCSTR) {}
int ideIsVistaOrLater(void) { return 0; }
HWND ideCreateSizeGrip(HWND) { return nullptr; }
void ideHyperlinkAttach(HWND) {}
void ideHyperlinkDetach(HWND) {}
void ideDrawTab(const DRAWITEMSTRUCT*) {}
void ideDropFiles(HDROP) {}
HWND ideShowTransparencyDialog(HWND) { return nullptr; }
int ideIsUserAdmin(void) { return 0; }
