// The open project as the build needs it (see project.h).  Every entry point takes the store's
// lock: the IDE's main thread writes while build threads read.
#include "project.h"

#include <orbin.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "services.h"

namespace {

// Holds the open project in one process-wide store behind a critical section and derives output
// paths from it. File paths are made full before they are stored, and findFile does the same
// before comparing without regard to case. Results leave as copies, either in the caller's buffer
// or in a thread_local string, so no reader holds a pointer into the store once the lock is
// released. projectSetFolder comes first when a project opens, because it clears the files, query,
// EXE path and installer fields.
struct ProjectFile {
  std::string path;
  DWORD kind;
  ProjectFileSettings settings;
};

struct Store {
  CRITICAL_SECTION lock;
  std::string folder;
  std::string exe;
  std::string query;
  std::vector<ProjectFile> files;
  std::string installer[4];
  // 14 is 0x2 + 0x4 + 0x8: multilanguage, desktop and Start-menu shortcuts on, custom script (0x1)
  // off.
  DWORD installerFlags = 14;
  Store() { InitializeCriticalSection(&lock); }
};

// Built on first use, so the critical section is initialised before the first Locked enters it.
Store& store() {
  static Store s;
  return s;
}

// Releases the lock on every return path. A critical section may be entered again by the thread
// that owns it, so entry points can call each other while holding it.
struct Locked {
  Locked() { EnterCriticalSection(&store().lock); }
  ~Locked() { LeaveCriticalSection(&store().lock); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

std::string fullPath(LPCSTR path) {
  char out[MAX_PATH];
  DWORD n = GetFullPathNameA(path, MAX_PATH, out, nullptr);
  // GetFullPathNameA gives 0 on failure and the size needed when the buffer is too small; in both
  // cases the path is kept as given.
  return n && n < MAX_PATH ? std::string(out) : std::string(path);
}

bool endsWithNoCase(const std::string& s, LPCSTR tail) {
  size_t m = std::strlen(tail);
  // The size test keeps the offset from going below zero. "main.ZQQ" with ".zqq" compares from
  // offset 8 - 4 = 4 and matches.
  return s.size() >= m && lstrcmpiA(s.c_str() + s.size() - m, tail) == 0;
}

void copyOut(const std::string& s, LPSTR out) {
  if (out) lstrcpynA(out, s.c_str(), MAX_PATH);
}

// Called with the lock held.
ProjectFile* findFile(LPCSTR path) {
  // The pointer returned goes into the vector, so it holds only until files are added, removed or
  // swapped, and only under the lock.
  std::string full = fullPath(path);
  for (ProjectFile& f : store().files)
    if (lstrcmpiA(f.path.c_str(), full.c_str()) == 0) return &f;
  return nullptr;
}

}  // namespace

bool projectIsSeparator(char c) { return c == '\\' || c == '/'; }

LPCSTR projectFileNameOf(LPCSTR path) {
  LPCSTR name = path;
  for (LPCSTR p = path; *p; p++)
    if (projectIsSeparator(*p) || *p == ':') name = p + 1;
  return name;
}

std::string projectBaseStem(LPCSTR path) {
  std::string s = projectFileNameOf(path);
  size_t dot = s.rfind('.');
  // The dot > 0 test keeps a name such as ".zqq" whole; "a.b.zq" gives "a.b".
  if (dot != std::string::npos && dot > 0) s.resize(dot);
  return s;
}

LPCSTR projectFolder(void) {
  thread_local std::string copy;
  Locked lock;
  copy = store().folder;
  return copy.c_str();
}

void projectGetFolder(LPSTR out) {
  Locked lock;
  copyOut(store().folder, out);
}

void projectSetFolder(LPCSTR folder) {
  Locked lock;
  Store& s = store();
  s.folder = folder && *folder ? fullPath(folder) : std::string();
  // An empty folder stays empty here, which is how the other functions recognise that no project
  // is open.
  s.folder = ideWithSeparator(s.folder);
  s.files.clear();
  s.exe.clear();
  s.query.clear();
  for (std::string& t : s.installer) t.clear();
  s.installerFlags = 14;
}

void projectSetFile(LPCSTR path, DWORD kind, const ProjectFileSettings* settings) {
  if (!path || !*path) return;
  Locked lock;
  ProjectFile* f = findFile(path);
  if (!f) {
    store().files.push_back(ProjectFile{fullPath(path), kind, ProjectFileSettings{}});
    // Taken after push_back, which may move the whole vector.
    f = &store().files.back();
  }
  f->kind = kind;
  if (settings)
    f->settings = *settings;
  else
    std::memset(&f->settings, 0, sizeof f->settings);
  // The caller's buffers may be full without a NUL; ending them here lets readers treat both as C
  // strings.
  f->settings.preBuild[sizeof f->settings.preBuild - 1] = 0;
  f->settings.postBuild[sizeof f->settings.postBuild - 1] = 0;
}

void projectSetFileSettings(LPCSTR path, const ProjectFileSettings* settings) {
  if (!path || !*path) return;
  Locked lock;
  ProjectFile* f = findFile(path);
  // A file already in the project keeps its kind; the extension decides only for a new one.
  DWORD kind = f ? f->kind : endsWithNoCase(path, ".zqq") ? PROJECT_KIND_QUERY : PROJECT_KIND_MODULE;
  projectSetFile(path, kind, settings);  // the lock is taken again by the same thread
}

void projectSetFileKind(LPCSTR path, DWORD kind) {
  if (!path) return;
  Locked lock;
  if (ProjectFile* f = findFile(path)) f->kind = kind;
}

int projectRemoveFile(LPCSTR path) {
  if (!path) return 0;
  Locked lock;
  ProjectFile* f = findFile(path);
  if (!f) return 0;
  store().files.erase(store().files.begin() + (f - store().files.data()));
  return 1;
}

void projectClearFiles(void) {
  Locked lock;
  store().files.clear();
}

void projectReplaceFiles(const ProjectFileEntry* files, int count, LPCSTR queryFile) {
  // The new list is built before the lock is taken, so readers wait only for two swaps. The old
  // contents end up in these locals, which are freed after the lock is released because it was
  // declared last.
  std::vector<ProjectFile> list;
  for (int i = 0; i < count; i++) {
    if (!files[i].path || !*files[i].path) continue;
    ProjectFile f{fullPath(files[i].path), files[i].kind, ProjectFileSettings{}};
    if (files[i].settings) f.settings = *files[i].settings;
    f.settings.preBuild[sizeof f.settings.preBuild - 1] = 0;
    f.settings.postBuild[sizeof f.settings.postBuild - 1] = 0;
    list.push_back(f);
  }
  std::string query = queryFile && *queryFile ? fullPath(queryFile) : std::string();
  Locked lock;
  store().files.swap(list);
  store().query.swap(query);
}

int projectGetFileSettings(LPCSTR path, ProjectFileSettings* settings) {
  Locked lock;
  ProjectFile* f = path ? findFile(path) : nullptr;
  if (!f) {
    std::memset(settings, 0, sizeof *settings);
    return 0;
  }
  *settings = f->settings;
  return 1;
}

int projectFileCount(void) {
  Locked lock;
  return (int)store().files.size();
}

int projectFileAt(int index, LPSTR path, DWORD* kind, ProjectFileSettings* settings) {
  Locked lock;
  if (index < 0 || index >= (int)store().files.size()) return 0;
  const ProjectFile& f = store().files[index];
  copyOut(f.path, path);
  if (kind) *kind = f.kind;
  if (settings) *settings = f.settings;
  return 1;
}

int projectModuleDllPath(LPCSTR path, LPSTR out) {
  Locked lock;
  // snprintf returns the length the whole text needs, so n >= MAX_PATH means it was cut. With
  // folder "C:\p\", "C:\p\src\a.zq" gives "C:\p\Release\a.dll"; the source's own folder plays no
  // part.
  int n = path ? std::snprintf(out, MAX_PATH, "%sRelease%c%s.dll", store().folder.c_str(), ideHostSeparator(),
                                projectBaseStem(path).c_str())
               : -1;
  if (n >= 0 && n < MAX_PATH) return 1;
  out[0] = 0;  // a cut path would name another file
  return 0;
}

void projectSetExePath(LPCSTR path) {
  Locked lock;
  Store& s = store();
  // Cleared before the test, so a null or empty path brings back the default name.
  s.exe.clear();
  if (!path || !*path) return;
  std::string name = path;
  if (!endsWithNoCase(name, ".exe")) name += ".exe";
  // projectFileNameOf returns its argument unchanged when there is no separator or colon, so equal
  // pointers mean a bare name. With folder "C:\p\", "tool" becomes "C:\p\Release\tool.exe".
  bool bare = projectFileNameOf(path) == path;
  s.exe = bare && !s.folder.empty() ? s.folder + "Release" + ideHostSeparator() + name : fullPath(name.c_str());
}

LPCSTR projectExePath(void) {
  thread_local std::string made;
  Locked lock;
  const Store& s = store();
  if (!s.exe.empty()) {
    made = s.exe;
  } else if (!s.query.empty()) {
    // Worked out on each call, so the default follows a later change of query file or folder.
    made = s.folder + "Release" + ideHostSeparator() + projectBaseStem(s.query.c_str()) + ".exe";
  } else if (!s.folder.empty()) {
    made = s.folder + "Release" + ideHostSeparator() + "Query.exe";
  } else {
    return nullptr;
  }
  return made.c_str();
}

void projectGetExePathSet(LPSTR out) {
  Locked lock;
  copyOut(store().exe, out);
}

void projectSetQueryFile(LPCSTR path) {
  Locked lock;
  store().query = path && *path ? fullPath(path) : std::string();
}

LPCSTR projectQueryFile(void) {
  thread_local std::string copy;
  Locked lock;
  if (store().query.empty()) return nullptr;
  copy = store().query;
  return copy.c_str();
}

int projectEnsureReleaseDir(LPCSTR outputPath) {
  std::string dir = outputPath ? outputPath : "";
  size_t cut = dir.find_last_of("\\/");
  // A bare name, or one directly under the root ("\x.dll" leaves an empty folder), needs nothing
  // made.
  if (cut == std::string::npos) return 1;
  dir.resize(cut);
  if (dir.empty()) return 1;
  DWORD a = GetFileAttributesA(dir.c_str());
  if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) return 1;
  if (a != INVALID_FILE_ATTRIBUTES) {
    MsgPrintf("\n\nERROR: Failed to create the folder \"%s\". (A file of that name is in the way)", dir.c_str());
    return 0;
  }
  // Creates the last level only; the parent folder must exist already.
  if (CreateDirectoryA(dir.c_str(), nullptr)) return 1;
  DWORD error = GetLastError();
  MsgPrintf("\n\nERROR: Failed to create the folder \"%s\". (%s)", dir.c_str(), ideErrorText(error));
  return 0;
}

int projectFindSourceOfDll(LPCSTR dllPath, LPSTR source, DWORD* bldflags) {
  char dll[MAX_PATH];
  Locked lock;
  for (const ProjectFile& f : store().files) {
    // Each DLL path is derived again and compared. Files whose base names agree share one DLL
    // path, and the first in project order is then returned.
    projectModuleDllPath(f.path.c_str(), dll);
    if (lstrcmpiA(dll, dllPath) != 0) continue;
    std::snprintf(source, MAX_PATH, "%s", f.path.c_str());
    *bldflags = f.settings.bldflags;
    return 1;
  }
  return 0;
}

void projectGetInstallerText(int field, LPSTR out) {
  Locked lock;
  copyOut(field >= 0 && field < 4 ? store().installer[field] : std::string(), out);
}

void projectSetInstallerText(int field, LPCSTR text) {
  if (field < 0 || field >= 4) return;
  Locked lock;
  store().installer[field] = text ? text : "";
  // Leaves room for the NUL, so copyOut returns the stored text whole: 300 characters are kept as
  // 259.
  if (store().installer[field].size() >= MAX_PATH) store().installer[field].resize(MAX_PATH - 1);
}

DWORD projectGetInstallerFlags(void) {
  Locked lock;
  return store().installerFlags;
}

void projectSetInstallerFlags(DWORD flags) {
  Locked lock;
  store().installerFlags = flags;
}
