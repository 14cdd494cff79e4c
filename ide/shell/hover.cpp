// Hover tips: the declaration of the word under the mouse in a source editor.  One tracking tool
// of the general tooltip serves the hooked editor; the editor's mouse moves only post
// WM_IDE_EDITORHOVER, and the main window's answer looks the word up and shows the tip.
#include "ide.h"

#include "modtable.h"

#include <cstring>
#include <vector>

namespace {

const UINT_PTR kHoverTimer = 0x7134;  // the main window's timer that hides a tip left behind
const UINT kHoverTimeout = 1000;
const int kTipBytes = 512;

EdiDoc* gHooked;     // the document whose text window has the tool
RECT gWordRect;      // the word of the tip shown
bool gHaveRect;

void toolOf(HWND text, TOOLINFOA* ti, LPSTR tipText) {
  std::memset(ti, 0, sizeof *ti);
  ti->cbSize = sizeof *ti;
  ti->uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE;
  ti->hwnd = gIdeMainWindow;
  ti->uId = (UINT_PTR)text;
  ti->lpszText = tipText;
}

void hideTip() {
  if (gHooked && gIdeTooltip) {
    TOOLINFOA ti;
    toolOf(gHooked->hwndText, &ti, nullptr);
    SendMessageA(gIdeTooltip, TTM_TRACKACTIVATE, FALSE, (LPARAM)&ti);
  }
  if (gIdeMainWindow) KillTimer(gIdeMainWindow, kHoverTimer);
  gHaveRect = false;
}

void CALLBACK onHoverTimer(HWND, UINT, UINT_PTR, DWORD) {
  POINT at;
  if (!gHooked || !GetCursorPos(&at) || WindowFromPoint(at) != gHooked->hwndText) hideTip();
}

int WINAPI onMouseMove(EdiDoc* doc, LPARAM position) {
  PostMessageA(gIdeMainWindow, WM_IDE_EDITORHOVER, (WPARAM)doc, position);
  return 0;
}

// The declaration of the word in the document's scope into text; 0 when there is none.
int tipOf(EdiDoc* doc, LPCSTR word, LPSTR text) {
  text[0] = 0;
  moduleTableLock();
  ModuleTableEntry* scope = nullptr;
  ModuleTableEntry query;  // a query file: every loaded module, the last one counting as the query
  std::vector<ModuleTableEntry*> loaded;
  if (EdiGetFlags(doc) & IDE_EDITOR_QUERY_FILE) {
    for (int i = 0; i < moduleTableCount(); i++)
      if (moduleTable[i].state != 0) loaded.push_back(&moduleTable[i]);
    if (!loaded.empty()) {
      std::memset(&query, 0, sizeof query);
      query.flags = ModuleQuerySlot;
      query.modules = loaded.data();
      query.moduleCount = (LONG)loaded.size() - 1;
      query.symbols = loaded.back()->symbols;
      scope = &query;
    }
  } else {
    char dll[MAX_PATH];
    projectModuleDllPath(EdiGetFileName(doc), dll);
    scope = moduleFindByName(dll);
  }
  if (scope) {
    SymTextBuf b;
    symInitBuffer(&b, scope, word, text, kTipBytes, 8);
    if (symLocate(&b)) {
      if (ideMemReadable(b.symbol, sizeof *b.symbol) && VESK_SYMB_IS_ROUTINE(b.symbol->kind)) symPrintRoutine(&b, 0);
      else symPrintDeclaration(&b);
    }
  }
  moduleTableUnlock();
  return text[0] != 0;
}

}  // namespace

int ideHoverTipsHook(EdiDoc* doc, int on) {
  if (gHooked) {
    hideTip();
    if (gIdeTooltip) {
      TOOLINFOA ti;
      toolOf(gHooked->hwndText, &ti, nullptr);
      SendMessageA(gIdeTooltip, TTM_DELTOOLA, 0, (LPARAM)&ti);
    }
    EdiRegisterMouseMoveCallback(gHooked, nullptr);
    gHooked = nullptr;
  }
  if (!on) return 1;
  if (!doc || !doc->hwndText || !gIdeTooltip) return 0;
  TOOLINFOA ti;
  char empty[1] = "";
  toolOf(doc->hwndText, &ti, empty);
  if (!SendMessageA(gIdeTooltip, TTM_ADDTOOLA, 0, (LPARAM)&ti)) return 0;
  EdiRegisterMouseMoveCallback(doc, &onMouseMove);
  gHooked = doc;
  return 1;
}

void ideHoverTipsRelease(EdiDoc* doc) {
  if (doc && doc == gHooked) ideHoverTipsHook(nullptr, 0);
}

void ideSourceTipUpdate(WPARAM wParam, LPARAM lParam) {
  // A move posted for a document no longer hooked (switched or closed since) is dropped.
  EdiDoc* doc = (EdiDoc*)wParam;
  if (!doc || doc != gHooked || !gIdeTooltip) return;
  int x = (short)LOWORD(lParam), y = (short)HIWORD(lParam);
  char text[kTipBytes];
  text[0] = 0;
  RECT rect = {x, y, x, y};
  if (!buildIsRunning()) {
    // The program's value of the word under the mouse first, while a debugged program is stopped.
    if (!debugGetDataTip(doc, x, y, text, sizeof text) && (EdiGetFlags(doc) & 0x3u)) {
      char word[256];
      if (EdiGetWordAtPoint(doc, x, y, word, sizeof word, &rect) && word[0] >= 'A' && word[0] <= 'Z')
        tipOf(doc, word, text);
    }
  }
  if (!text[0]) {
    hideTip();
    return;
  }
  if (gHaveRect && EqualRect(&rect, &gWordRect)) return;
  gWordRect = rect;
  gHaveRect = true;
  POINT at = {rect.left, rect.top};
  ClientToScreen(doc->hwndText, &at);
  TOOLINFOA ti;
  toolOf(doc->hwndText, &ti, text);
  SendMessageA(gIdeTooltip, TTM_UPDATETIPTEXTA, 0, (LPARAM)&ti);
  SendMessageA(gIdeTooltip, TTM_TRACKPOSITION, 0, MAKELPARAM(at.x, at.y));
  SendMessageA(gIdeTooltip, TTM_TRACKACTIVATE, TRUE, (LPARAM)&ti);
  SetTimer(gIdeMainWindow, kHoverTimer, kHoverTimeout, &onHoverTimer);
}
