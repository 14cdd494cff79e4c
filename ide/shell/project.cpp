// The open project: its tree of files, the project file, project.ini, and the lookups the build
// and the rest of the IDE use.
#include "ide.h"

#include <cstring>
#include <string>

HWND ghwndProjectTree;

int projectOpen(LPCSTR path, int addToRecent) {
  gIdeLaterCalls.push_back(std::string("projectOpen ") + path + (addToRecent ? " +recent" : ""));
  return 0;
}
int projectSave(void) { return 1; }
int projectIsOpen(void) { return 0; }
InfoTreeItem* infoNewTreeItem(DWORD, LPCSTR) { return nullptr; }
void infoFreeTreeItem(InfoTreeItem*) {}
HTREEITEM projectAddFileItem(LPCSTR, DWORD, const ProjectFileSettings*) { return nullptr; }
LPCSTR projectNextFilePath(HTREEITEM*) { return nullptr; }
InfoTreeItem* projectNextItem(HTREEITEM*, LPSTR, int) { return nullptr; }
int projectContainsFile(LPCSTR) { return 0; }
InfoTreeItem* projectFindFile(LPCSTR) { return nullptr; }
int projectGetActiveFile(LPSTR, int, InfoTreeItem**) { return 0; }
int projectGetActiveFilePath(LPSTR buffer, int size) {
  if (buffer && size > 0) buffer[0] = 0;
  return 0;
}
void projectSetActiveFile(LPCSTR) {}
LPCSTR projectGetQueryFile(void) { return nullptr; }
int projectOpenQueryFile(void) { return 0; }
EdiDoc* ideOpenQueryFile(LPCSTR) { return nullptr; }
int projectFindFileOfDllName(LPCSTR, LPSTR out) {
  if (out) out[0] = 0;
  return 0;
}
void projectGetDir(LPSTR out) { lstrcpynA(out, projectFolder(), MAX_PATH); }
void projectGetReleaseDir(LPSTR out) { out[0] = 0; }
int projectIsProjectFileName(LPCSTR) { return 0; }
int projectIsQueryFileName(LPCSTR) { return 0; }
int projectIsModuleFileName(LPCSTR) { return 0; }
int projectIsCompilableFile(LPCSTR) { return 0; }
int projectWriteFile(void) { return 0; }
int projectReadFile(LPCSTR) { return 0; }
int projectWriteIni(void) { return 0; }
int projectReadIni(void) { return 0; }
int projectClose(void) { return 1; }
