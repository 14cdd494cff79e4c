// The open project as the build needs it: its folder (modules are written to its "Release"
// folder), the query file, the standalone program's path and each file's build settings.  The
// project file, its tree and its dialog come later; until then a host (the command-line
// compiler, tests) sets the folder and the settings of the files it builds.
#pragma once
#include <windows.h>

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

// The project folder, ending in a separator ("" when no project is open).
LPCSTR projectFolder(void);
// Opens a project in that folder (a separator is added); the settings of every file are cleared.
void projectSetFolder(LPCSTR folder);
// Adds a file to the project (or replaces its settings); files are known by full path.
void projectSetFileSettings(LPCSTR path, const ProjectFileSettings* settings);
// The settings of a project file; 0 (and all-zero settings) when the file is not in the project.
int projectGetFileSettings(LPCSTR path, ProjectFileSettings* settings);
// The project's file at index (0 first, in the order the files were added); 0 (and an empty
// path) past the last one.
int projectFileAt(int index, LPSTR path /* MAX_PATH */);

// "<project folder>Release\<base name of path>.dll"; 0 (and an empty out) when that path does not
// fit in MAX_PATH characters.
int projectModuleDllPath(LPCSTR path, LPSTR out /* MAX_PATH */);
// The standalone program: the path set, else "<project folder>Release\<query base name>.exe".
void projectSetExePath(LPCSTR path);
LPCSTR projectExePath(void);
// The query file of the project (for the EXE's default name); NULL when none.
void projectSetQueryFile(LPCSTR path);
LPCSTR projectQueryFile(void);
// Makes the folder of outputPath (the Release folder); 0 when it cannot be made, with a message
// that says why.
int projectEnsureReleaseDir(LPCSTR outputPath);
// The project file whose module DLL is dllPath, with its bldflags; 0 when there is none.
int projectFindSourceOfDll(LPCSTR dllPath, LPSTR source /* MAX_PATH */, DWORD* bldflags);
