// What the two layouts of the open and save dialogs share (filedlg.cpp: the record, the names
// typed and the answer; fileview.cpp: the explorer-style layout with its file view, its hook and
// the messages between them).
#pragma once
#include "comdlg_internal.h"

#include <commdlg.h>
#include <dlgs.h>

#include <string>
#include <vector>

namespace w32::cdlg {

struct Filter {
  std::string label;
  std::vector<std::string> patterns;
};

// A name of the list: a folder (entered by Enter or a double click) or a file.
enum : LPARAM { kFileItem = 0, kFolderItem = 1 };

struct FileDlg {
  OPENFILENAMEA* ofn = nullptr;
  bool save = false;
  bool explorer = false;  // OFN_EXPLORER: the layout of fileview.cpp
  bool multi = false;     // several files at once (explorer only)
  std::string folder;     // without a trailing separator, except the root "/"
  std::vector<Filter> filters;
  std::string typedFilter;  // a pattern typed into the name edit, in place of the combo's
  std::string start;        // the name the record came with
  std::string defExt;       // the default extension (CDM_SETDEFEXT changes it)
  // The hook's or the template's child dialog: its template (childCopy holds a resource's copy).
  LPCDLGTEMPLATEA childTemplate = nullptr;
  std::vector<BYTE> childCopy;
  bool ok = false;
  DWORD error = 0;  // why the dialog failed while it was up
  HWND dlg = nullptr;
  // The explorer layout's parts: the file view, its list view and the hook's child dialog.
  HWND view = nullptr, list = nullptr, hook = nullptr;
  bool filling = false;  // the list is being filled: its changes are not the user's
  std::string clicked;    // the item double-clicked, to be opened
  LPARAM clickedKind = kFileItem;
  // Sizing: the client size the controls were laid out for, and each control's first place.
  SIZE base{};
  SIZE minTrack{};
  std::vector<std::pair<HWND, RECT>> places;
};

// ---- filedlg.cpp --------------------------------------------------------------------------
std::string joinPath(const std::string& folder, const std::string& name);
std::string parentFolder(const std::string& path);
bool isFolderPath(const std::string& path);
// The names the edit holds: several when quoted ("a" "b"), else the one name.
std::vector<std::string> typedNames(const std::string& text);
// Folders first, then the files the current filter lets through, each sorted by name.
void listFolder(FileDlg* d, std::vector<std::string>* folders, std::vector<std::string>* files);
void goTo(FileDlg* d, const std::string& folder);
void onOk(FileDlg* d);

// ---- fileview.cpp -------------------------------------------------------------------------
// The explorer layout's template: the standard controls in dialog units.
void explorerTemplate(Template* t, const FileDlg* d);
// At WM_INITDIALOG: the file view, the hook's child dialog and the dialog's size; false (and
// d->error set) when the hook's template cannot be had.
bool explorerInit(FileDlg* d);
// The list view shows the names (folders and files) of d->folder.
void fillView(FileDlg* d, const std::vector<std::string>& folders, const std::vector<std::string>& files);
// The focused item of the list view when it is a folder (its name), else empty.
std::string focusedFolder(FileDlg* d);
// Tells the hook; its answer (nonzero at CDN_FILEOK: keep the dialog open).
LRESULT notifyHook(FileDlg* d, UINT code, LPSTR file = nullptr);
// The dialog procedure's share of the explorer layout: true when it took the message.
bool explorerMessage(FileDlg* d, UINT msg, WPARAM wp, LPARAM lp, INT_PTR* result);

}  // namespace w32::cdlg
