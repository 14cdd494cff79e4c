// The open project as the build needs it: its folder (modules are written to its "Release"
// folder), the query file, the standalone program's path, each file's kind and build settings in
// the project's order, and the installer fields.  The IDE's project tree is its view; every
// change of the tree's files or settings is written here, and the build threads read here (under
// the store's lock, never through the tree's window).  The command-line compiler and tests set
// the folder and the settings of the files they build directly.
#pragma once
#include <windows.h>

#include <string>

// Build settings of one project file.
typedef struct ProjectFileSettings {
  char preBuild[1024];   // commands run before the compile, one per line
  char postBuild[1024];  // commands run after a successful compile
  DWORD codeflags;
  DWORD veskflags;
  DWORD syntflags;
  DWORD bldflags;        // error limit in the low byte, PROJECT_BLD_* bits
} ProjectFileSettings;

#define PROJECT_BLD_ERROR_LIMIT 0x000000FFu
#define PROJECT_BLD_WARNINGS_AS_ERRORS 0x00000100u
#define PROJECT_BLD_OPTION_MASK 0x0FFFF800u
#define PROJECT_BLD_EMBED_SOURCE 0x00001000u
#define PROJECT_BLD_STANDALONE 0x00002000u
#define PROJECT_BLD_WRITE_DEF 0x04000000u
#define PROJECT_BLD_WRITE_HEADER 0x08000000u

// The kind word of a project file (the tree records' kind): a module source, the query file.
#define PROJECT_KIND_MODULE 0x00000008u
#define PROJECT_KIND_QUERY 0x00000010u

// The project folder, ending in a separator ("" when no project is open).  The text belongs to
// the calling thread until its next call.
LPCSTR projectFolder(void);
void projectGetFolder(LPSTR out /* MAX_PATH */);
// Opens a project in that folder (a separator is added); the files, the EXE path, the query file
// and the installer fields are cleared.
void projectSetFolder(LPCSTR folder);
// Adds a file to the project (at the end) or replaces its settings; files are known by full path.
// A file added this way is a module, or the query file by its ".zqq" extension.
void projectSetFileSettings(LPCSTR path, const ProjectFileSettings* settings);
// Adds a file with its kind (at the end) or replaces its kind and settings.
void projectSetFile(LPCSTR path, DWORD kind, const ProjectFileSettings* settings);
void projectSetFileKind(LPCSTR path, DWORD kind);
// Removes one file; 0 when it was not in the project.
int projectRemoveFile(LPCSTR path);
// Removes every file (the folder and the other fields stay).
void projectClearFiles(void);
// Replaces every file and the query file at once: a reader sees the old list or the new one.
typedef struct ProjectFileEntry {
  LPCSTR path;
  DWORD kind;
  const ProjectFileSettings* settings;
} ProjectFileEntry;
void projectReplaceFiles(const ProjectFileEntry* files, int count, LPCSTR queryFile);
// The settings of a project file; 0 (and all-zero settings) when the file is not in the project.
int projectGetFileSettings(LPCSTR path, ProjectFileSettings* settings);
// The files in the project's order: their number, and one file's path, kind and settings (any
// out may be null); 0 past the last.
int projectFileCount(void);
int projectFileAt(int index, LPSTR path /* MAX_PATH */, DWORD* kind, ProjectFileSettings* settings);

// "<project folder>Release\<base name of path>.dll"; 0 (and an empty out) when that path does not
// fit in MAX_PATH characters.
int projectModuleDllPath(LPCSTR path, LPSTR out /* MAX_PATH */);
// The standalone program's path.  A bare file name means a file in the Release folder, ".exe" is
// appended to a name with another extension; NULL or "" returns to the default.
void projectSetExePath(LPCSTR path);
// The path set, else "<project folder>Release\<query base name>.exe" ("Query.exe" without a query
// file); NULL when there is neither a path, a project folder nor a query file.  The text belongs
// to the calling thread until its next call.
LPCSTR projectExePath(void);
// The path as set (empty for the default).
void projectGetExePathSet(LPSTR out /* MAX_PATH */);
// The query file of the project (for the EXE's default name); NULL when none.  The text belongs
// to the calling thread until its next call.
void projectSetQueryFile(LPCSTR path);
LPCSTR projectQueryFile(void);
// Makes the folder of outputPath (the Release folder); 0 when it cannot be made, with a message
// that says why.
int projectEnsureReleaseDir(LPCSTR outputPath);
// The project file whose module DLL is dllPath, with its bldflags; 0 when there is none.
int projectFindSourceOfDll(LPCSTR dllPath, LPSTR source /* MAX_PATH */, DWORD* bldflags);

// The installer fields as stored (empty when not set; the defaults are the IDE's business).
#define PROJECT_INSTALLER_SCRIPT 0
#define PROJECT_INSTALLER_APPNAME 1
#define PROJECT_INSTALLER_APPDIR 2
#define PROJECT_INSTALLER_TOOLSDIR 3
void projectGetInstallerText(int field, LPSTR out /* MAX_PATH */);
void projectSetInstallerText(int field, LPCSTR text);
// 0x1 custom script, 0x2 multilanguage, 0x4 desktop shortcut, 0x8 Start-menu shortcut; 14 by
// default.
DWORD projectGetInstallerFlags(void);
void projectSetInstallerFlags(DWORD flags);

// Path pieces: '\\' and '/' both separate folders; the file name starts after the last separator
// or drive colon; the base stem is the file name without its last extension.
bool projectIsSeparator(char c);
LPCSTR projectFileNameOf(LPCSTR path);
std::string projectBaseStem(LPCSTR path);
