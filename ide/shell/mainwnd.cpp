// The main window: its class, its procedure with the IDE's private messages, and the command
// dispatcher.
#include "ide.h"

#include <cstring>

#include "driver.h"
#include "modtable.h"
#include "project.h"
#include "services.h"

// The online help pages (placeholders until the product has its own pages).
#define IDE_URL_TUTORIAL "https://zoquel.invalid/tutorial"

namespace {

const int kBookmark = 16;      // the editor's bookmark mark
const UINT_PTR kQueryTimer = 1;  // retries the query module's unmapping
// The thread handle of an ended query whose module could not be unmapped yet; null while nothing
// waits. The timer tries again with it, and WM_DESTROY closes it if it is still waiting.
HANDLE gPendingQueryThread;


// The editor the bookmark and block commands act on; null without one.
EdiDoc* caretEditor() { return EdiGetLastEditorWithCaret(); }

void repaintEditors() {
  for (int i = 0; i < ideEditorCount(); i++)
    if (EdiDoc* d = ideEditorAt(i)) EdiRefreshWindow(d);
}

void openWithShell(HWND hwnd, LPCSTR target) {
  if (gIDEFlags & IdeFlagVerbose) MsgPrintf("\nOpen \"%s\"\n", target);
  // ShellExecuteA reports success by a value above 32; smaller ones are error codes, such as 2 for
  // a file not found.
  HINSTANCE r = ShellExecuteA(hwnd, "open", target, NULL, NULL, SW_SHOWNORMAL);
  if ((INT_PTR)r <= 32) ManAuxMsgBox(hwnd, MB_OK | MB_ICONERROR, "Failed to open\n    %s\n", target);
}

// The text of a toolbar button's tip: the file-naming captions of the compile commands, built
// afresh each time, else the string resource of the command, which the tooltip keeps.
void toolbarTip(NMTTDISPINFOA* info) {
  // For a toolbar button the tool's id is its command id, which serves both for the caption lookup
  // and as the string resource number.
  int id = (int)info->hdr.idFrom;
  if (ideCommandTipText(id, info->szText, sizeof info->szText)) {
    info->lpszText = info->szText;
    info->hinst = NULL;
    return;
  }
  info->lpszText = MAKEINTRESOURCEA(id);
  info->hinst = gIdeInstance;
  // This flag makes the tooltip store the text and not ask again. It must stay off the branch
  // above, whose captions change with the file they name.
  info->uFlags |= TTF_DI_SETITEM;
}

// Sorts notifications first by code, then by the window that sent them. The result goes back to
// the sender, so each return value has the meaning which that notification gives it.
LRESULT onNotify(HWND hwnd, NMHDR* h) {
  UINT code = h->code;
  if (code == RBN_HEIGHTCHANGE) {
    // A new toolbar height moves everything below it; a minimised window has no layout to redo.
    if (!IsIconic(hwnd)) ManUserResizeAll(1);
    return 0;
  }
  // For the query codes nonzero permits the step: with 0 here, buttons could be neither inserted
  // nor removed while customising.
  if (code == TBN_BEGINDRAG || code == TBN_ENDDRAG || code == TBN_QUERYINSERT || code == TBN_QUERYDELETE ||
      code == TBN_DRAGOUT || code == TBN_INITCUSTOMIZE)
    return 1;
  if (code == TBN_DROPDOWN) {
    const int item = *(const int*)(h + 1);  // NMTOOLBAR: the header, then the command
    // Posted, not called, so the toolbar finishes its own handling of the click before the menu
    // opens.
    PostMessageA(hwnd, WM_IDE_MENUDROPDOWN, (WPARAM)h->hwndFrom, (LPARAM)item);
    return 0;
  }
  // Custom drawing is passed on for the rebar alone; from other controls it ends at the final
  // return of 0, which asks for default drawing.
  if (code == TBN_TOOLBARCHANGE || code == TBN_GETBUTTONINFOA || code == TBN_RESET || code == TBN_BEGINADJUST ||
      code == TBN_ENDADJUST || (code == (UINT)NM_CUSTOMDRAW && ghwndRebar && h->hwndFrom == ghwndRebar))
    return toolbarNotify(h);
  if (ghwndFilesTab && h->hwndFrom == ghwndFilesTab) {
    // Sent while the old tab is still selected. It loses its image here, as -1 means none, and
    // returning 0 lets the change go ahead.
    if (code == TCN_SELCHANGING) {
      int cur = TabCtrl_GetCurSel(ghwndFilesTab);
      if (cur >= 0) {
        TCITEMA item;
        std::memset(&item, 0, sizeof item);
        item.mask = TCIF_IMAGE;
        item.iImage = -1;
        SendMessageA(ghwndFilesTab, TCM_SETITEMA, (WPARAM)cur, (LPARAM)&item);
      }
      return 0;
    }
    // By now the new tab is the current one. Each tab carries its editor's EdiDoc pointer in
    // lParam, and that editor is activated.
    if (code == TCN_SELCHANGE) {
      int cur = TabCtrl_GetCurSel(ghwndFilesTab);
      TCITEMA item;
      std::memset(&item, 0, sizeof item);
      item.mask = TCIF_PARAM;
      if (cur >= 0 && SendMessageA(ghwndFilesTab, TCM_GETITEMA, (WPARAM)cur, (LPARAM)&item))
        ideActivateEditor((EdiDoc*)item.lParam);
      return 0;
    }
  }
  if (code == TTN_GETDISPINFOA) {
    NMTTDISPINFOA* info = (NMTTDISPINFOA*)h;
    // The tab control owns its tooltip, so the sender is compared with the handle asked from the
    // control. Here idFrom is the tab's index, not a command id.
    if (ghwndFilesTab && h->hwndFrom == (HWND)SendMessageA(ghwndFilesTab, TCM_GETTOOLTIPS, 0, 0)) {
      TCITEMA item;
      std::memset(&item, 0, sizeof item);
      item.mask = TCIF_PARAM;
      // The empty text is set first, so a tab that cannot be read or has no document gives no tip.
      // Otherwise the tip points straight at the document's file name, without copying it into the
      // 80 characters of szText.
      info->lpszText = info->szText;
      info->szText[0] = 0;
      if (SendMessageA(ghwndFilesTab, TCM_GETITEMA, (WPARAM)h->idFrom, (LPARAM)&item) && item.lParam)
        info->lpszText = ((EdiDoc*)item.lParam)->fileName;
      return 0;
    }
    if (gIdeTooltip && h->hwndFrom == gIdeTooltip) {
      LPCSTR tip = debugTipText();
      info->lpszText = (LPSTR)(tip ? tip : "????");
      return 0;
    }
    // With TTF_IDISHWND set, idFrom holds a window handle, which would be meaningless as a command
    // id.
    if (!(info->uFlags & TTF_IDISHWND)) toolbarTip(info);
    return 0;
  }
  return 0;
}

// Runs on WM_IDE_QUERYENDED and again on each timer tick until ideUnmapQuery succeeds. Waiting by
// timer keeps the message loop running between tries.
void onQueryEnded(HWND hwnd, HANDLE thread) {
  if (ideUnmapQuery(thread)) {
    if (gPendingQueryThread == thread) gPendingQueryThread = NULL;
    KillTimer(hwnd, kQueryTimer);
    return;
  }
  gPendingQueryThread = thread;
  // Setting a timer whose id is already in use restarts it, so repeated failures do not pile up
  // timers.
  SetTimer(hwnd, kQueryTimer, 10, NULL);
}

}  // namespace

// ---- the class ----------------------------------------------------------------------------------
ATOM ideRegisterMainClass(HINSTANCE instance) {
  WNDCLASSEXA wc;
  std::memset(&wc, 0, sizeof wc);
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &ideMainWndProc;
  wc.cbWndExtra = 30;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(101));
  wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  // Windows of this class start with the menu; ideStartup takes it off again when the menu band
  // stands in for it.
  wc.lpszMenuName = MAKEINTRESOURCEA(101);
  wc.lpszClassName = IDE_CLASS;
  ATOM atom = RegisterClassExA(&wc);
  // Registering the class a second time is not a failure: the lookup gives a nonzero result for
  // the known class, and ideInitialize tests only for that.
  if (!atom && GetLastError() == ERROR_CLASS_ALREADY_EXISTS) {
    WNDCLASSEXA known;
    known.cbSize = sizeof known;
    atom = (ATOM)GetClassInfoExA(instance, IDE_CLASS, &known);
  }
  return atom;
}

// Returns 1 when the caller may go on. During a build it tells the user and returns 0, and the
// caller must then stop, as WM_CLOSE does.
int ideCheckNotCompiling(void) {
  if (!buildIsRunning()) return 1;
  ManAuxMsgBox(gIdeMainWindow, MB_OK | MB_ICONERROR, "Cannot proceed. Compilation in progress.");
  return 0;
}

// ---- the procedure ------------------------------------------------------------------------------
LRESULT CALLBACK ideMainWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      // Without this the window would not receive WM_DROPFILES.
      DragAcceptFiles(hwnd, TRUE);
      return 0;
    case WM_DESTROY:
      if (gPendingQueryThread) {
        CloseHandle(gPendingQueryThread);
        gPendingQueryThread = NULL;
      }
      // Cleared so that code testing gIdeMainWindow, such as the accelerator step in
      // ideTakeMessage, no longer uses a dead handle.
      if (gIdeMainWindow == hwnd) {
        gIdeMainWindow = NULL;
        moduleSetMainWindow(NULL);
      }
      // Makes GetMessageA return 0, which ends ideMessageLoop with exit code 0.
      PostQuitMessage(0);
      return 0;
    case WM_SIZE:
      // The rebar does not follow its parent's size by itself. It goes first because the layout
      // below depends on its height.
      if (ghwndRebar) SendMessageA(ghwndRebar, WM_SIZE, wParam, lParam);
      // A minimised window has an empty client area; laying out for it would squash the panes.
      if (wParam != SIZE_MINIMIZED) {
        // The panes keep their height along the new bottom, the info pane reaches down to them.
        ManUserCalcMsgPos();
        ManUserCalcInfoPos();
        ManUserResizeAll(1);
      }
      return 0;
    // The settings are written before the editors close, so they are saved even if
    // ideCloseAllEditors returns 0 and the window stays open.
    case WM_CLOSE:
      if (!ideCheckNotCompiling()) return 0;
      settingsSave();
      if (ideCloseAllEditors(1)) DestroyWindow(hwnd);
      return 0;
    case WM_ENDSESSION:
      // An lParam of 1 is ENDSESSION_CLOSEAPP. If wParam is zero the session goes on: the settings
      // may be saved, but editors and window stay.
      if (wParam || lParam == 1) settingsSave();
      if (wParam) {
        ideCloseAllEditors(0);
        DestroyWindow(hwnd);
      }
      return 0;
    case WM_ACTIVATEAPP:
      // Set when the IDE comes to the front; changes that other programs made to files in the
      // meantime are picked up then.
      if (wParam) {
        ideReloadChangedFiles();
        infoRefreshProjectImages();
      }
      return 0;
    case WM_DRAWITEM:
      if (wParam == 101) {
        ideDrawTab((const DRAWITEMSTRUCT*)lParam);
        return 1;
      }
      break;
    case WM_NOTIFY:
      return onNotify(hwnd, (NMHDR*)lParam);
    // Claims the background as already erased, so the white class brush is not painted first,
    // which would flicker.
    case WM_ERASEBKGND:
      return 1;
    case WM_CONTEXTMENU:
      ideContextMenu((HWND)wParam, hwnd);
      return 0;
    case WM_COMMAND:
      // A command that nobody takes goes on to DefWindowProcA.
      if (ideDispatchCommand(hwnd, LOWORD(wParam), HIWORD(wParam), (HWND)lParam)) return 0;
      break;
    case WM_SYSCOMMAND:
      // Alt and a letter while the menu band stands for the menu bar.
      if ((wParam & 0xFFF0) == SC_KEYMENU && lParam > ' ' && !GetMenu(hwnd) && toolbarMenuKey((int)lParam)) return 0;
      break;
    case WM_INITMENU:
      menuUpdateMainMenu();
      return 0;
    case WM_EXITSIZEMOVE:
      if (ghwndRebar) SetWindowPos(ghwndRebar, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      return 0;
    case WM_DROPFILES:
      ideDropFiles((HDROP)wParam);
      return 0;
    case WM_TIMER:
      if (wParam == kQueryTimer) {
        // A tick with nothing pending only stops the timer.
        if (gPendingQueryThread)
          onQueryEnded(hwnd, gPendingQueryThread);
        else
          KillTimer(hwnd, kQueryTimer);
        return 0;
      }
      break;
    case WM_IDE_PRINTPANE:
      // Printed as given (not formatted again, so a long text is not cut), then freed.
      MsgPrintQueued();
      // Text queued earlier has been printed just before, so the pane keeps the order in which
      // output was produced.
      MsgPrintPosted(wParam, lParam);
      return 0;
    case WM_IDE_PRINTRTL:
      // The message hands over ownership of the block: it is printed, then released here, so the
      // sender must not use it after posting.
      if (lParam) {
        MsgPrintString(MSG_PANE_FIND3, (LPCSTR)lParam);
        ideReleaseRtlBlock((void*)lParam);
      }
      return 0;
    case WM_IDE_REFRESHMODULES:
      infoRefreshModules();
      return 0;
    case WM_IDE_RUNQUERY:
      // Asked for by a compile that has ended; a build started since then goes first.
      if (!buildIsRunning()) buildCompileQuery(projectQueryFile(), 0);
      return 0;
    case WM_IDE_MENUDROPDOWN:
      toolbarMenuDropDown((HWND)wParam, (int)lParam);
      return 0;
    case WM_IDE_CHECKFILES:
      ideReloadChangedFiles();
      return 0;
    case WM_IDE_IGNORED:
      return 0;
    case WM_IDE_UNLOADMODULE:
      // The result is passed back because a sender using SendMessage receives it.
      return moduleOnUnloadMessage(wParam, lParam);
    case WM_IDE_EDITORHOVER:
      ideSourceTipUpdate(wParam, lParam);
      return 0;
    case WM_IDE_QUERYENDED:
      onQueryEnded(hwnd, (HANDLE)lParam);
      return 0;
    case WM_IDE_INSTALLERDONE:
      installOnDone(lParam);
      return 0;
    default:
      // The debugger's messages form a range, which a case label cannot express. Their result also
      // goes back to the sender.
      if (message >= WM_DBG_FIRST && message <= WM_DBG_LAST) return debugHandleEvent(hwnd, message, wParam, lParam);
      break;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// ---- the dispatcher -----------------------------------------------------------------------------
int ideDispatchCommand(HWND hwnd, int id, int, HWND) {
  if (cmdStateDispatch(id)) return 1;
  EdiDoc* active = ideGetActiveEditor();
  switch (id) {
    case 40006:
      // Leaving by the menu takes the same path as the close button, with its build check and
      // saving of settings.
      SendMessageA(hwnd, WM_CLOSE, 0, 0);
      return 1;
    // The project.
    case 40053:
      projectAddFilesDialog(INFO_KIND_MODULE);
      return 1;
    case 40010:
      projectNewDialog(hwnd);
      return 1;
    case 40054: {
      if (projectIsBusy() || ideIsInstallerBusy() || !projectIsOpen()) {
        ideNotApplicable();
        return 1;
      }
      char label[MAX_PATH];
      projectGetActiveFile(label, MAX_PATH, nullptr);
      projectSettingsDialog(hwnd, label);
      return 1;
    }
    case 40007:
    case 40008:
    case 40009:
    case 40049:
      return projectCommand(id);
    // The selected message pane.
    case 40044:
    case 40045:
    case 40046:
    case 40434: {
      // These four act on the selected message pane and not on the active source editor, even
      // where the operation is the same as an editor command's.
      EdiDoc* pane = IDEMsgGetSelectedEditor();
      if (!pane) return 1;
      if (id == 40044)
        EdiDeleteAll(pane);
      else if (id == 40045)
        EdiCopy(pane);
      else if (id == 40046)
        EdiSelectionOff(pane);
      else
        EdiSelectAll(pane);
      return 1;
    }
    // The panes shown or hidden.
    case 40047:
    case 40048: {
      // The flags record what is hidden, so a set bit gives state 4 and a clear one 5, the reverse
      // of command 40124, whose flag means shown. The layout is redone because the panes' space
      // changes.
      DWORD bit = id == 40047 ? IdeFlagInfoHidden : IdeFlagPanesHidden;
      gIDEFlags ^= bit;
      ideSetCommandState(id, (gIDEFlags & bit) ? 4 : 5);
      ManUserResizeAll(1);
      return 1;
    }
    // The editor commands.
    case 40101:
      if (active) EdiUndo(active);
      return 1;
    case 40103:
    case 40104:
    case 40105:
    case 40106: {
      // Commands on a line or block go to the editor that last had the caret, which is looked up
      // separately from the active editor.
      EdiDoc* d = caretEditor();
      if (!d) return 1;
      if (id == 40103)
        EdiDeleteRestOfCurrentLine(d);
      else if (id == 40104)
        EdiDeleteBlock(d);
      else if (id == 40105)
        EdiHiliteLine(d);
      else
        EdiHiliteColumn(d);
      return 1;
    }
    case 40108:
    case 40109:
    case 40110:
    case 40111:
      if (!active) return 1;
      if (id == 40108)
        EdiCut(active);
      else if (id == 40109)
        EdiCopy(active);
      else if (id == 40110)
        EdiPaste(active);
      else
        EdiSelectAll(active);
      return 1;
    case 40116:
    case 40117:
    case 40118:
      if (!active) return 1;
      if (id == 40116)
        EdiSelectionUntabify(active);
      else if (id == 40117)
        EdiSelectionToUpper(active);
      else
        EdiSelectionToLower(active);
      return 1;
    case 40120:
    case 40121:
    case 40122:
    case 40123: {
      EdiDoc* d = caretEditor();
      if (ideEditorCount() == 0 || !d) return 1;
      if (id == 40120) {
        EdiMarkToggleCurrentLine(d, kBookmark);
      } else if (id == 40123) {
        EdiMarkClearAllLines(d, kBookmark);
      } else {
        int found = id == 40121 ? EdiMarkFindNext(d, kBookmark) : EdiMarkFindPrev(d, kBookmark);
        // The flash shows where the search landed. Moving between bookmarks changes none, so this
        // branch returns before the bookmark commands are updated.
        if (found) EdiFlashCurrentLine(d, 3);
        return 1;
      }
      ideUpdateBookmarkCommands(d);
      return 1;
    }
    case 40124: {
      gIDEFlags ^= IdeFlagShowWhiteSpace;
      int on = (gIDEFlags & IdeFlagShowWhiteSpace) != 0;
      ideSetCommandState(40124, on ? 5 : 4);
      // The setting belongs to the editor library as a whole, so every open editor is repainted,
      // not just the active one.
      EdiShowWhiteChars(on);
      repaintEditors();
      return 1;
    }
    case 40125:
      if (active) EdiCmdScrollWindowDown(active, 1);
      return 1;
    case 40126:
      if (active) EdiCmdScrollWindowUp(active, 1);
      return 1;
    case 40127:
    case 40128:
    case 40129:
    case 40130: {
      if (!active) return 1;
      // Lines count from 0. With 10 lines the last is 9, so a lastLine of 12 is brought back to 9;
      // an empty document gives 0.
      int last = active->lineCount > 0 ? active->lineCount - 1 : 0;
      int line = id == 40127 ? active->firstLine : id == 40128 ? active->lastLine : id == 40129 ? 0 : last;
      if (line > last) line = last;
      if (line < 0) line = 0;
      EdiSetLineCol(active, line, 0);
      return 1;
    }
    case 40131:
      if (active) EdiHiliteCurrentWord(active);
      return 1;
    case 40132:
      // Repaints only when the call reports nonzero.
      if (active && EdiStripTrailingWhiteChars(active)) EdiRefreshWindow(active);
      return 1;
    case 40068:
      moduleLoadedDllsDialog(hwnd);
      return 1;
    // Customisation and searching.
    case 105:
      customizeDialog(hwnd);
      return 1;
    case 40102:
    case 40107:
      // One dialog call serves both commands; 40107 passes 1 and 40102 passes 0.
      findOpenDialog(id == 40107);
      return 1;
    case 40112:
      findGoToLineDialog(hwnd);
      return 1;
    case 40113:
    case 40114: {
      EdiDoc* d = caretEditor();
      if (!d) return 1;
      if (id == 40113)
        ideFindNext(d);
      else
        ideFindPrevious(d);
      return 1;
    }
    case 40115:
      findInFilesDialog(hwnd);
      return 1;
    // Help.
    case 40427:
      ideShowIconsLegend(hwnd);
      return 1;
    case 40430:
      openWithShell(hwnd, gIdeHelpPath);
      return 1;
    case 40435:
      openWithShell(hwnd, IDE_URL_TUTORIAL);
      return 1;
    case 40456:
      openWithShell(hwnd, IDE_URL_RTL);
      return 1;
    case 40428:
      ideShowBugReport();
      return 1;
    case 40429:
      updateCheck(0);
      return 1;
    case 40432:
      ideShowAbout();
      return 1;
    // The debugger.
    case 40206:
      // Needs a bound debugger, the command enabled, no build running and a query file that is
      // neither null nor empty; otherwise the user is told that it does not apply.
      if (!gIdeDebuggerBound || !(ideGetCommandState(40206) & IDE_STATE_ENABLED) || buildIsRunning() ||
          !projectQueryFile() || !projectQueryFile()[0]) {
        ideNotApplicable();
        return 1;
      }
      IDEMsgClearWindow(MSG_PANE_BUILD);
      IDEMsgShowWindow(MSG_PANE_BUILD);
      // The build commands are updated with 0 before the compile and with 1 after it, so keep the
      // pair around the call. The 1 given to buildCompileQuery sets this run apart from
      // WM_IDE_RUNQUERY, which passes 0.
      ideUpdateBuildCommandsIde(0);
      buildCompileQuery(projectQueryFile(), 1);
      ideUpdateBuildCommandsIde(1);
      return 1;
    default:
      if ((id >= IDC_DBG_STEPINTO && id <= IDC_DBG_BPENABLE) || id == IDC_DBG_BPTOGGLE || id == IDC_DBG_DISASSEMBLY) {
        int state = ideGetCommandState(id);
        // The sign is tested before the bit because a negative state such as -1 has every bit set
        // and would pass as enabled. debugCommand comes last, so it runs only when the other tests
        // hold, and its own refusal gives the same notice.
        if (!gIdeDebuggerBound || state <= 0 || !(state & IDE_STATE_ENABLED) || !debugCommand(id)) ideNotApplicable();
        return 1;
      }
      if (ideFilesCommand(id)) return 1;
      break;
  }
  if (buildDispatchCommand(id)) return 1;
  if (installDispatchCommand(id)) return 1;
  return 0;
}
