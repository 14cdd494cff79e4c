// The open project as the build needs it (see project.h).
#include "project.h"

#include <orbin.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "services.h"

namespace {

struct ProjectFile {
  std::string path;
  ProjectFileSettings settings;
};

std::string gFolder;
std::string gExe;
std::string gQuery;
std::vector<ProjectFile> gFiles;

std::string fullPath(LPCSTR path) {
  char out[MAX_PATH];
  DWORD n = GetFullPathNameA(path, MAX_PATH, out, nullptr);
  return n && n < MAX_PATH ? std::string(out) : std::string(path);
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// The file name without folder and without its last extension.
std::string baseStem(LPCSTR path) {
  const char* name = path;
  for (const char* p = path; *p; p++)
    if (isSeparator(*p) || *p == ':') name = p + 1;
  std::string s = name;
  size_t dot = s.rfind('.');
  if (dot != std::string::npos && dot > 0) s.resize(dot);
  return s;
}

ProjectFile* findFile(LPCSTR path) {
  std::string full = fullPath(path);
  for (ProjectFile& f : gFiles)
    if (lstrcmpiA(f.path.c_str(), full.c_str()) == 0) return &f;
  return nullptr;
}

}  // namespace

LPCSTR projectFolder(void) { return gFolder.c_str(); }

void projectSetFolder(LPCSTR folder) {
  gFolder = folder && *folder ? fullPath(folder) : std::string();
  if (!gFolder.empty() && !isSeparator(gFolder.back())) gFolder += '\\';
  gFiles.clear();
  gExe.clear();
  gQuery.clear();
}

void projectSetFileSettings(LPCSTR path, const ProjectFileSettings* settings) {
  ProjectFile* f = findFile(path);
  if (!f) {
    gFiles.push_back(ProjectFile{fullPath(path), ProjectFileSettings{}});
    f = &gFiles.back();
  }
  f->settings = *settings;
}

int projectGetFileSettings(LPCSTR path, ProjectFileSettings* settings) {
  ProjectFile* f = path ? findFile(path) : nullptr;
  if (!f) {
    std::memset(settings, 0, sizeof *settings);
    return 0;
  }
  *settings = f->settings;
  return 1;
}

int projectFileAt(int index, LPSTR path) {
  path[0] = 0;
  if (index < 0 || (size_t)index >= gFiles.size()) return 0;
  lstrcpynA(path, gFiles[(size_t)index].path.c_str(), MAX_PATH);
  return 1;
}

int projectModuleDllPath(LPCSTR path, LPSTR out) {
  int n = std::snprintf(out, MAX_PATH, "%sRelease\\%s.dll", gFolder.c_str(), baseStem(path).c_str());
  if (n >= 0 && n < MAX_PATH) return 1;
  out[0] = 0;  // a cut path would name another file
  return 0;
}

void projectSetExePath(LPCSTR path) { gExe = path && *path ? fullPath(path) : std::string(); }

LPCSTR projectExePath(void) {
  static std::string made;
  if (!gExe.empty()) return gExe.c_str();
  if (gQuery.empty()) return nullptr;
  made = gFolder + "Release\\" + baseStem(gQuery.c_str()) + ".exe";
  return made.c_str();
}

void projectSetQueryFile(LPCSTR path) { gQuery = path && *path ? fullPath(path) : std::string(); }

LPCSTR projectQueryFile(void) { return gQuery.empty() ? nullptr : gQuery.c_str(); }

int projectEnsureReleaseDir(LPCSTR outputPath) {
  std::string dir = outputPath ? outputPath : "";
  size_t cut = dir.find_last_of("\\/");
  if (cut == std::string::npos) return 1;
  dir.resize(cut);
  if (dir.empty()) return 1;
  DWORD a = GetFileAttributesA(dir.c_str());
  if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) return 1;
  if (a != INVALID_FILE_ATTRIBUTES) {
    MsgPrintf("\n\nERROR: Failed to create the folder \"%s\". (A file of that name is in the way)", dir.c_str());
    return 0;
  }
  if (CreateDirectoryA(dir.c_str(), nullptr)) return 1;
  DWORD error = GetLastError();
  MsgPrintf("\n\nERROR: Failed to create the folder \"%s\". (%s)", dir.c_str(), ideErrorText(error));
  return 0;
}

int projectFindSourceOfDll(LPCSTR dllPath, LPSTR source, DWORD* bldflags) {
  char dll[MAX_PATH];
  for (const ProjectFile& f : gFiles) {
    projectModuleDllPath(f.path.c_str(), dll);
    if (lstrcmpiA(dll, dllPath) != 0) continue;
    std::snprintf(source, MAX_PATH, "%s", f.path.c_str());
    *bldflags = f.settings.bldflags;
    return 1;
  }
  return 0;
}
