// The Find and Replace dialogs (modeless), the find-next commands and the Go to Line dialog, with
// the histories and flags kept in the [EDITOR] section.
#include "ide.h"

#include <cstdio>
#include <string>

// Runs one dialog procedure for both modeless dialogs, which differ only in the 0 or 1 that
// initDialog stores in DWLP_USER. Each control writes its setting to gIdeFindFlags at once, so the
// buttons, the find-next commands and the settings writer all work from that one word. The buttons
// read the texts from the controls, push them onto the histories and then call the editor;
// find-next takes its text from the head of the find history, without a dialog.
// findReadEditorSettings fills flags and histories and registers the writer that saves them again.
DWORD gIdeFindFlags;

namespace {

// The texts searched for and the replacements, newest first.
IdeHistory* gFindHistory;
// The list owns its nodes, which freeHistory releases. Order matters: writeHistory numbers the
// texts from the head.
IdeHistory* gReplaceHistory;

const int kKeptTexts = 15;   // written to the settings file, per list
// The closing NUL is not counted, so the read buffer is one byte larger.
const int kTextBytes = 1024;  // at most, per text read back
// Window property on the search box's edit that holds its previous window procedure while
// searchEditProc is installed.
const char kEditProcProp[] = "ZqFindEditProc";

// The two modeless dialogs: resource, command and the window while it is open.
struct FindDialogKind {
  int resource;
  int command;
  // Points to the global holding the handle, so one table serves both dialogs. The global is set
  // by findOpenDialog and set back to NULL on WM_DESTROY.
  HWND* window;
};
// The index is the replace flag: 0 is Find, 1 is Replace. DWLP_USER and findOpenDialog use the
// same numbering, so the order must not change.
const FindDialogKind kKinds[2] = {{132, 40102, &gIdeFindDialog}, {206, 40107, &gIdeReplaceDialog}};

// Unlinks each node before freeing it, so the head is null at the end and the list can be filled
// again.
void freeHistory(IdeHistory** list) {
  while (IdeHistory* node = *list) {
    *list = node->next;
    BasFree(node);
  }
}

// Valid only after initDialog has stored the kind; before that DWLP_USER is 0 and each dialog
// would pass for Find.
const FindDialogKind& kindOf(HWND dialog) { return kKinds[GetWindowLongPtrA(dialog, DWLP_USER) ? 1 : 0]; }
bool isReplace(HWND dialog) { return GetWindowLongPtrA(dialog, DWLP_USER) != 0; }

std::string controlText(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  int n = control ? GetWindowTextLengthA(control) : 0;
  if (n <= 0) return std::string();
  // GetWindowTextA needs room for the closing NUL: "abc" has length 3 and takes a buffer of 4. The
  // length asked for beforehand may be larger than the text, so the count really copied sets the
  // final size.
  std::string text(n + 1, '\0');
  n = GetWindowTextA(control, &text[0], n + 1);
  text.resize(n > 0 ? n : 0);
  return text;
}

void setStatus(HWND dialog, LPCSTR text) { SetDlgItemTextA(dialog, IDE_FIND_STATUS, text); }

// The text put at the head of its history (and its combo box).  An empty text is not kept: it
// would end the list when the settings are read back.
void pushText(HWND dialog, int id, IdeHistory** list, const std::string& text) {
  if (!text.empty()) ideHistoryPushFront(GetDlgItem(dialog, id), list, text.c_str());
}

void showFlags(HWND dialog) {
  CheckDlgButton(dialog, IDE_FIND_MATCHCASE, (gIdeFindFlags & EDI_FIND_MATCHCASE) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDE_FIND_WHOLEWORD, (gIdeFindFlags & EDI_FIND_WORD) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDE_FIND_WRAP, (gIdeFindFlags & EDI_FIND_WRAP) ? BST_CHECKED : BST_UNCHECKED);
  CheckRadioButton(dialog, IDE_FIND_UP, IDE_FIND_DOWN,
                   (gIdeFindFlags & EDI_FIND_FORWARD) ? IDE_FIND_DOWN : IDE_FIND_UP);
}

// The flags of the check boxes and the direction, as the controls show them now.
void takeFlags(HWND dialog) {
  // Only the four bits shown by these controls are cleared; others, such as EDI_FIND_INSEL, keep
  // their value.
  DWORD f = gIdeFindFlags & ~(EDI_FIND_MATCHCASE | EDI_FIND_WORD | EDI_FIND_WRAP | EDI_FIND_FORWARD);
  if (IsDlgButtonChecked(dialog, IDE_FIND_MATCHCASE) == BST_CHECKED) f |= EDI_FIND_MATCHCASE;
  if (IsDlgButtonChecked(dialog, IDE_FIND_WHOLEWORD) == BST_CHECKED) f |= EDI_FIND_WORD;
  if (IsDlgButtonChecked(dialog, IDE_FIND_WRAP) == BST_CHECKED) f |= EDI_FIND_WRAP;
  // Forward is the fallback: it is set unless Up is checked.
  if (IsDlgButtonChecked(dialog, IDE_FIND_UP) != BST_CHECKED) f |= EDI_FIND_FORWARD;
  gIdeFindFlags = f;
}

// Replace in: Selection (flag 0x10; no Find Next and no Replace) or Whole file.
void setInSelection(HWND dialog, bool inSelection) {
  if (inSelection)
    gIdeFindFlags |= EDI_FIND_INSEL;
  else
    gIdeFindFlags &= ~EDI_FIND_INSEL;
  CheckRadioButton(dialog, IDE_FIND_INSELECTION, IDE_FIND_WHOLEFILE,
                   inSelection ? IDE_FIND_INSELECTION : IDE_FIND_WHOLEFILE);
  // With false both buttons are enabled, whether or not a match has been found; initDialog
  // therefore disables Replace after calling this.
  EnableWindow(GetDlgItem(dialog, IDE_FIND_NEXT), !inSelection);
  EnableWindow(GetDlgItem(dialog, IDE_FIND_REPLACE), !inSelection);
}

// A button pressed from the keyboard: only while it is enabled.
void press(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  // Sent as a normal click, so findDialogProc handles key and mouse alike. The call is
  // synchronous: for IDCANCEL the dialog is already destroyed when it returns.
  if (button && IsWindowEnabled(button)) SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)button);
}

bool isDialogKey(WPARAM key) {
  // GetKeyState is negative while Shift is down, so Shift+Tab is not taken and keeps its usual
  // backward move.
  return key == VK_RETURN || key == VK_ESCAPE || (key == VK_TAB && GetKeyState(VK_SHIFT) >= 0);
}

// The search box's edit: Enter presses Find Next, Escape Cancel, Tab goes to "Replace with:"
// (while the list is not dropped down, where the keys are the list's).
LRESULT CALLBACK searchEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  // Read before anything is handled, because the property is removed on WM_NCDESTROY while the old
  // procedure must still be called afterwards.
  WNDPROC old = reinterpret_cast<WNDPROC>(GetPropA(edit, kEditProcProp));
  HWND combo = GetParent(edit);
  HWND dialog = GetParent(combo);
  // The combo box is not asked during WM_NCDESTROY, when it is itself being torn down.
  bool dropped = message != WM_NCDESTROY && SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) != 0;
  switch (message) {
    case WM_GETDLGCODE: {
      const MSG* m = reinterpret_cast<const MSG*>(lParam);
      LRESULT code = CallWindowProcA(old, edit, message, wParam, lParam);
      // Without DLGC_WANTMESSAGE the dialog's keyboard handling would take Enter, Escape and Tab
      // before the edit sees them. lParam is null when the query is not about a particular
      // message, hence the test of m.
      if (!dropped && m && (m->message == WM_KEYDOWN || m->message == WM_CHAR) && isDialogKey(m->wParam))
        code |= DLGC_WANTMESSAGE;
      return code;
    }
    case WM_KEYDOWN:
      if (dropped || !isDialogKey(wParam)) break;
      if (wParam == VK_RETURN)
        press(dialog, IDE_FIND_NEXT);
      else if (wParam == VK_ESCAPE)
        press(dialog, IDCANCEL);
      else
        SetFocus(GetDlgItem(dialog, IDE_FIND_REPLACETEXT));
      return 0;  // the dialog may be gone now
    case WM_CHAR:
      if (!dropped && isDialogKey(wParam)) return 0;  // '\r', Escape and '\t' are the keys' codes
      break;
    case WM_NCDESTROY:
      RemovePropA(edit, kEditProcProp);
      // The old procedure is put back and then, through the break, still receives this last
      // message for its own cleanup.
      SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
      break;
    default: break;
  }
  return CallWindowProcA(old, edit, message, wParam, lParam);
}

void subclassSearchEdit(HWND dialog) {
  // The edit is the child window inside the combo box. A combo box without one is left alone.
  HWND edit = GetWindow(GetDlgItem(dialog, IDE_FIND_TEXT), GW_CHILD);
  if (!edit) return;
  LONG_PTR old = GetWindowLongPtrA(edit, GWLP_WNDPROC);
  // The property has to be there before the procedure is swapped, since searchEditProc looks it up
  // for every message.
  SetPropA(edit, kEditProcProp, reinterpret_cast<HANDLE>(old));
  SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&searchEditProc));
}

void initDialog(HWND dialog, bool replace) {
  // Comes first because kindOf and isReplace depend on it. The window global cannot serve here: it
  // is assigned only after CreateDialogParamA has returned.
  SetWindowLongPtrA(dialog, DWLP_USER, replace ? 1 : 0);
  showFlags(dialog);
  EdiDoc* doc = EdiGetLastEditorWithCaret();
  char word[EDI_MAX_LINE + 1];
  EdiGetCurrentWord(doc, word, sizeof word);
  ideHistoryFillCombo(GetDlgItem(dialog, IDE_FIND_TEXT), gFindHistory, word);
  ideHistoryFillCombo(GetDlgItem(dialog, IDE_FIND_REPLACETEXT), gReplaceHistory, nullptr);
  // In the Replace dialog the current selection decides, overriding the bit loaded from the
  // settings. The Find dialog leaves the bit as it is.
  if (replace) setInSelection(dialog, doc && EdiIsSelection(doc));
  // Must follow setInSelection, which may have enabled the button. Replace waits for a successful
  // Find Next.
  EnableWindow(GetDlgItem(dialog, IDE_FIND_REPLACE), FALSE);
  subclassSearchEdit(dialog);
  ideDialogPlace(dialog, "FindReplace");
  ideSetCommandState(kindOf(dialog).command, 0);
  HWND box = GetDlgItem(dialog, IDE_FIND_TEXT);
  SetFocus(box);
  // The range 0 to -1 selects the whole text, so typing replaces the suggested word.
  SendMessageA(box, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
}

// Cancel: the rectangle kept, the command enabled again while a file tab is open.
void closeDialog(HWND dialog) {
  // Has to run while the window still exists. Both dialogs use the same name, so one opens where
  // the other was closed.
  ideDialogStoreRect(dialog, "FindReplace");
  ideSetCommandState(kindOf(dialog).command, ideEditorCount() > 0 ? 4 : 0);
  // Sends WM_DESTROY before returning, so the window global is already NULL when the caller goes
  // on.
  DestroyWindow(dialog);
}

void findNext(HWND dialog) {
  std::string text = controlText(dialog, IDE_FIND_TEXT);
  pushText(dialog, IDE_FIND_TEXT, &gFindHistory, text);
  EdiDoc* doc = EdiGetLastEditorWithCaret();
  // With no editor or an empty text EdiFind is not called and the search counts as failed.
  bool found = doc && !text.empty() && EdiFind(doc, text.c_str(), gIdeFindFlags);
  setStatus(dialog, found ? "" : "Find failed.");
  EnableWindow(GetDlgItem(dialog, IDE_FIND_REPLACE), found);
}

void replaceOne(HWND dialog) {
  std::string text = controlText(dialog, IDE_FIND_TEXT), with = controlText(dialog, IDE_FIND_REPLACETEXT);
  pushText(dialog, IDE_FIND_TEXT, &gFindHistory, text);
  pushText(dialog, IDE_FIND_REPLACETEXT, &gReplaceHistory, with);
  if (EdiDoc* doc = EdiGetLastEditorWithCaret()) EdiReplace(doc, with.c_str());
  // One replacement per match found: the button stays off until findNext succeeds again.
  EnableWindow(GetDlgItem(dialog, IDE_FIND_REPLACE), FALSE);
}

void replaceAll(HWND dialog) {
  std::string text = controlText(dialog, IDE_FIND_TEXT), with = controlText(dialog, IDE_FIND_REPLACETEXT);
  pushText(dialog, IDE_FIND_TEXT, &gFindHistory, text);
  pushText(dialog, IDE_FIND_REPLACETEXT, &gReplaceHistory, with);
  EdiDoc* doc = EdiGetLastEditorWithCaret();
  // The Find dialog has no "Replace in:": it replaces in the whole file.
  DWORD flags = isReplace(dialog) ? gIdeFindFlags : gIdeFindFlags & ~EDI_FIND_INSEL;
  // Checked again at the click, because the dialog is modeless and the selection may have gone
  // since the option was chosen.
  if ((flags & EDI_FIND_INSEL) && !(doc && EdiIsSelection(doc))) {
    setStatus(dialog, "No selection");
    return;
  }
  int count = doc ? EdiReplaceAll(doc, text.c_str(), with.c_str(), flags) : 0;
  char status[64];
  std::snprintf(status, sizeof status, "Replaced %d occurences", count);
  setStatus(dialog, status);
}

void bookmarkAll(HWND dialog) {
  std::string text = controlText(dialog, IDE_FIND_TEXT);
  EdiDoc* doc = EdiGetLastEditorWithCaret();
  int count = doc ? EdiFindAndMarkAll(doc, text.c_str(), gIdeFindFlags, EDI_MARK_BOOKMARK) : 0;
  char status[64];
  std::snprintf(status, sizeof status, "Found %d occurences", count);
  setStatus(dialog, status);
  if (doc) ideUpdateBookmarkCommands(doc);
}

INT_PTR CALLBACK findDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // lParam is the last argument of CreateDialogParamA: 1 for Replace, 0 for Find.
      initDialog(dialog, lParam != 0);
      return FALSE;  // the focus is in the search box
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      // Combo box notifications such as a changed selection or edited text end here; nothing is
      // searched while typing.
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;
      switch (id) {
        case IDE_FIND_NEXT: findNext(dialog); break;
        case IDE_FIND_REPLACE: replaceOne(dialog); break;
        case IDE_FIND_REPLACEALL: replaceAll(dialog); break;
        case IDE_FIND_BOOKMARKALL:
          if (!isReplace(dialog)) bookmarkAll(dialog);
          break;
        case IDE_FIND_MATCHCASE:
        case IDE_FIND_WHOLEWORD:
        case IDE_FIND_WRAP:
        case IDE_FIND_UP:
        case IDE_FIND_DOWN: takeFlags(dialog); break;
        case IDE_FIND_INSELECTION:
        case IDE_FIND_WHOLEFILE:
          if (isReplace(dialog)) setInSelection(dialog, id == IDE_FIND_INSELECTION);
          break;
        case IDCANCEL: closeDialog(dialog); break;
        default: return FALSE;
      }
      return TRUE;
    }
    case WM_CLOSE:
      closeDialog(dialog);
      return TRUE;
    case WM_DESTROY:
      // The comparison matters: a dialog whose handle was never stored clears nothing, and the
      // other dialog's entry stays.
      for (const FindDialogKind& k : kKinds)
        if (*k.window == dialog) *k.window = NULL;
      return FALSE;
    default: return FALSE;
  }
}

INT_PTR CALLBACK goToLineProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      HelpCenterWindow(dialog, gIdeMainWindow);
      SetFocus(GetDlgItem(dialog, IDE_FIND_LINENUMBER));
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        // Lines count from 1: 0, like a line past the editor's last, is no line to go to.
        DWORD line = 0;
        INT_PTR result = 0;
        EdiDoc* doc = ideGetActiveEditor();
        // The number is compared only once it has been read. A valid entry of 12 becomes line
        // index 11, column 0; an unusable one still closes the dialog, with result 0.
        if (doc && ideGetDlgItemNumber(dialog, IDE_FIND_LINENUMBER, &line) && line >= 1 &&
            line <= (DWORD)doc->lineCount)
          result = EdiSetLineCol(doc, (int)(line - 1), 0);
        EndDialog(dialog, result);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      EndDialog(dialog, 0);
      return TRUE;
    default: return FALSE;
  }
}

int findWith(EdiDoc* doc, DWORD direction) {
  if (!doc || !gFindHistory) return 0;
  // The stored EDI_FIND_FORWARD is left out on purpose: direction 0 means backward, and the
  // dialog's own setting would turn Find Previous around. gIdeFindFlags itself is not changed.
  DWORD flags = (gIdeFindFlags & (EDI_FIND_MATCHCASE | EDI_FIND_WRAP | EDI_FIND_WORD | EDI_FIND_INSEL)) | direction;
  return EdiFind(doc, gFindHistory->text, flags);
}

// Drops the int result to give settingsRegisterWriter a function of the type it takes.
void writeEditorSection(std::string& out) { findWriteEditorSettings(out); }

// "find0" ... or "replace0" ... in file order, up to the first missing or empty key; 0 when a
// text could not be kept.
int readHistory(IdeHistory** list, LPCSTR prefix, LPCSTR text) {
  freeHistory(list);
  IdeHistory** tail = list;
  for (int i = 0; i < kKeptTexts; i++) {
    char key[32], value[kTextBytes + 1];
    std::snprintf(key, sizeof key, "%s%d", prefix, i);
    iniReadString("EDITOR", key, "", value, sizeof value, text);
    if (!value[0]) break;
    ideHistoryAppend(tail, value);
    // A null here means the node was not made, and the next step would go through it.
    if (!*tail) return 0;
    tail = &(*tail)->next;
  }
  return 1;
}

// Numbers run from 0 without a gap, as readHistory stops at the first one missing. Texts past the
// limit stay in the list but are not saved.
int writeHistory(std::string& out, const IdeHistory* list, LPCSTR prefix) {
  int i = 0;
  for (const IdeHistory* node = list; node && i < kKeptTexts; node = node->next, i++) {
    char key[32];
    std::snprintf(key, sizeof key, "%s%d", prefix, i);
    if (!iniWriteString(out, key, node->text)) return 0;
  }
  return 1;
}

}  // namespace

int ideFindNext(EdiDoc* doc) { return findWith(doc, EDI_FIND_FORWARD); }
int ideFindPrevious(EdiDoc* doc) { return findWith(doc, 0); }

HWND findOpenDialog(int replace) {
  if (ideEditorCount() <= 0) return NULL;
  const FindDialogKind& kind = kKinds[replace ? 1 : 0];
  const FindDialogKind& other = kKinds[replace ? 0 : 1];
  // At most one of the two is open: they share the flags, the histories and the stored position.
  // closeDialog also enables the other one's command again.
  if (*other.window && IsWindow(*other.window)) closeDialog(*other.window);
  // An open dialog is brought forward as it stands, with its texts and settings untouched.
  if (*kind.window && IsWindow(*kind.window)) {
    SetActiveWindow(*kind.window);
    SetFocus(GetDlgItem(*kind.window, IDE_FIND_TEXT));
    return *kind.window;
  }
  HWND dialog = CreateDialogParamA(gIdeInstance, MAKEINTRESOURCEA(kind.resource), gIdeMainWindow, &findDialogProc,
                                   replace ? 1 : 0);
  if (!dialog) return NULL;
  *kind.window = dialog;
  ShowWindow(dialog, SW_SHOW);
  return dialog;
}

INT_PTR findGoToLineDialog(HWND owner) {
  EdiDoc* doc = ideGetActiveEditor();
  if (!doc) return 0;
  INT_PTR result = DialogBoxParamA(gIdeInstance, MAKEINTRESOURCEA(193), owner, &goToLineProc, 0);
  // The modal dialog took the focus; it goes back to the editor after OK and Cancel alike.
  EdiSetFocus(doc);
  // DialogBoxParamA gives -1 when the dialog could not be made; callers see that as 0, like a
  // cancel.
  return result > 0 ? result : 0;
}

int findWriteEditorSettings(std::string& out) {
  // The section line goes first so that the keys after it belong to it. The chain stops at the
  // first write that fails and returns 0.
  return iniWriteSection(out, "EDITOR") && iniWriteInt(out, "flags", (int)gIdeFindFlags) &&
         writeHistory(out, gFindHistory, "find") && writeHistory(out, gReplaceHistory, "replace");
}

int findReadEditorSettings(LPCSTR settingsText) {
  LPCSTR text = settingsText ? settingsText : "";
  gIdeFindFlags = (DWORD)iniReadInt("EDITOR", "flags", 0, text);
  int ok = readHistory(&gFindHistory, "find", text) && readHistory(&gReplaceHistory, "replace", text);
  settingsRegisterWriter("EDITOR", &writeEditorSection);
  // findReadSettings stands before ok so that the Find in Files settings are read even when a
  // history above failed.
  return findReadSettings(text) && ok;
}
