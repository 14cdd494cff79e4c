// Create New Project: the dialog that asks for the project's name and parent folder, makes the
// project folder and, when asked, a first query and module that print a greeting.
#include "ide.h"
#include "services.h"

#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Controls of dialog 178.
enum : int {
  kName = 1111,
  kDirectory = 1101,
  kBrowse = 1110,
  kCreateFiles = 1464,
};

// The longest project folder, its separator included (the longest a folder may be made with).
constexpr size_t kMaxFolder = 248;
constexpr int kTextSize = 2 * MAX_PATH;

// The query calls the procedure that the module template defines, so the two texts must keep the
// same name.
const char kQueryTemplate[] = "\n\nMyProjectProc()\n\n\n";
const char kModuleTemplate[] = "\n\nproc MyProjectProc() iff\n\tPrint('Hello world!')\n\n\n";

bool endsWithSeparator(const std::string& s) { return !s.empty() && projectIsSeparator(s.back()); }

std::string withSeparator(LPCSTR folder) {
  std::string s = folder ? folder : "";
  return ideWithSeparator(s);
}

// "X:\..." or a path from the root.
bool isAbsolutePath(const std::string& p) {
  if (!p.empty() && projectIsSeparator(p[0])) return true;
  return p.size() >= 3 && ((p[0] | 0x20) >= 'a' && (p[0] | 0x20) <= 'z') && p[1] == ':' && projectIsSeparator(p[2]);
}

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string dialogText(HWND dialog, int id) {
  std::vector<char> text(kTextSize + 1, 0);
  GetDlgItemTextA(dialog, id, text.data(), kTextSize + 1);
  return text.data();
}

// The folder is worked out before the name, since projectDefaultName looks into it for names
// already taken. Without a documents folder the field stays empty and the plain default name is
// offered.
void initDialog(HWND dialog) {
  char documents[MAX_PATH] = "";
  std::string folder;
  if (SUCCEEDED(SHGetFolderPathA(NULL, CSIDL_PERSONAL, NULL, 0, documents)) && documents[0])
    folder = withSeparator(documents) + "Zoquel Projects";
  SendDlgItemMessageA(dialog, kName, EM_LIMITTEXT, MAX_PATH - 1, 0);
  SendDlgItemMessageA(dialog, kDirectory, EM_LIMITTEXT, MAX_PATH - 1, 0);
  SetDlgItemTextA(dialog, kDirectory, folder.c_str());
  char name[MAX_PATH];
  projectDefaultName(name, folder.c_str());
  SetDlgItemTextA(dialog, kName, name);
  CheckDlgButton(dialog, kCreateFiles, BST_CHECKED);
  ideCreateDialogTooltips(dialog);
  HelpCenterWindow(dialog, gIdeMainWindow);
}

void browse(HWND dialog) {
  char path[MAX_PATH];
  std::string start = dialogText(dialog, kDirectory);
  if (ideBrowseForFolder(dialog, "Select Folder for the Project", start.c_str(), path))
    SetDlgItemTextA(dialog, kDirectory, path);
}

// OK: false (after a box) while the dialog is to stay open.
bool onOk(HWND dialog) {
  std::string directory = dialogText(dialog, kDirectory);
  std::string name = dialogText(dialog, kName);
  if (directory.empty()) {
    ManAuxMsgBox(dialog, MB_OK | MB_ICONERROR, "No directory specified!   ");
    return false;
  }
  if (name.empty()) {
    ManAuxMsgBox(dialog, MB_OK | MB_ICONERROR, "No project name specified!    ");
    return false;
  }
  // The checks below run on the joined path, so a name typed with an absolute parent folder is
  // judged as the folder that will really be made.
  std::string folder = withSeparator(directory.c_str()) + name;
  if (!isAbsolutePath(folder)) {
    ManAuxMsgBox(dialog, MB_OK | MB_ICONERROR, "Invalid directory name!\nAbsolute path expected.     ");
    return false;
  }
  if (exists(folder)) {
    ManAuxMsgBox(dialog, MB_OK | MB_ICONERROR, "Project of the same name already exists!\n\"%s\"", folder.c_str());
    return false;
  }
  // The lengths are checked before anything is made, so that a refused name leaves no folder
  // behind (which the next try would take for an existing project).  The longest file name is
  // the query file's, which repeats the name.
  if (folder.size() + 1 > kMaxFolder || folder.size() + 1 + name.size() + std::strlen("Query.ZqQ") >= MAX_PATH) {
    ManAuxMsgBox(dialog, MB_OK | MB_ICONERROR, "Resulting file name exceeding MAX_PATH.\nRemedy: Use shorter names.\n");
    return false;
  }
  if (!ideCreateDirectoryPath(folder.c_str())) {
    ManAuxMsgBox(dialog, MB_OK | MB_ICONERROR, "Error creating directory \n\"%s\"", folder.c_str());
    return false;
  }
  folder = ideWithSeparator(folder);
  int createFiles = IsDlgButtonChecked(dialog, kCreateFiles) == BST_CHECKED;
  // The dialog closes whatever projectCreate answers. The folder exists by now, so a second OK
  // with the same name would stop at the check for an existing project.
  if (projectCreate(name.c_str(), folder.c_str(), createFiles))
    MsgPrintf("\nCreated new project \"%s\" in the folder \"%s\"", name.c_str(), folder.c_str());
  return true;
}

LPCSTR tipText(int id) {
  switch (id) {
    case kName: return "The project's name: its folder and files are named after it";
    case kDirectory: return "The folder in which the project's folder is made";
    case kBrowse: return "Choose the folder";
    case kCreateFiles: return "Make a first module and query that print a greeting";
    case IDOK: return "Create the project";
    case IDCANCEL: return "Close without creating a project";
    default: return nullptr;
  }
}

INT_PTR CALLBACK newProjectProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      initDialog(dialog);
      return TRUE;
    case WM_NOTIFY: return ideAnswerDialogTip(reinterpret_cast<NMHDR*>(lParam), &tipText);
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kBrowse:
          if (HIWORD(wParam) == BN_CLICKED) browse(dialog);
          return TRUE;
        case IDOK:
          if (onOk(dialog)) EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

}  // namespace

// Gives 1 when the dialog was closed with OK, and 0 for Cancel, for a dialog that could not be
// shown and while the project is busy.
int projectNewDialog(HWND owner) {
  if (projectIsBusy()) {
    ideNotApplicable();
    return 0;
  }
  return DialogBoxParamA(gIdeInstance, MAKEINTRESOURCEA(178), owner, &newProjectProc, 0) == IDOK ? 1 : 0;
}

// Tries "MyNewProject", then "MyNewProject0", "MyNewProject1" and so on until a name is free in
// the folder. With an empty folder nothing is looked up. The caller's buffer must hold the name
// and its number.
void projectDefaultName(LPSTR name, LPCSTR folder) {
  lstrcpyA(name, "MyNewProject");
  std::string base = withSeparator(folder);
  if (base.empty() || !exists(base + name)) return;
  for (int n = 0;; n++) {
    wsprintfA(name, "MyNewProject%d", n);
    if (!exists(base + name)) return;
  }
}

// Called by projectCreate once the project is open, since the module is added to its list. Files
// that exist are kept: the tests skip them, and CREATE_NEW makes the writing fail rather than
// replace one that appeared in between.
int projectCreateTemplates(LPCSTR folder, LPCSTR name) {
  std::string base = withSeparator(folder) + name;
  std::string query = base + "Query.zqq";
  if (!exists(query)) {
    if (!ideWriteTextFile(query.c_str(), kQueryTemplate, CREATE_NEW)) {
      ManAuxMsgBox(gIdeMainWindow, MB_OK | MB_ICONERROR, "Error creating the file \"%s\"", query.c_str());
      return 0;
    }
    projectFollowFileName(query.c_str());
    ideOpenQueryFile(query.c_str());
  } else {
    projectFollowFileName(query.c_str());
  }
  std::string module = base + ".zq";
  // An existing module counts as success, but it is neither added to the project nor opened here.
  if (exists(module)) return 1;
  if (!ideWriteTextFile(module.c_str(), kModuleTemplate, CREATE_NEW)) {
    ManAuxMsgBox(gIdeMainWindow, MB_OK | MB_ICONERROR, "Error creating the file \"%s\"", module.c_str());
    return 0;
  }
  // Adding a module also makes it the active file, so a new project starts with one.
  projectAddFile(INFO_KIND_MODULE, module.c_str());
  ideOpenFile(module.c_str(), 0, 0);
  return 1;
}
