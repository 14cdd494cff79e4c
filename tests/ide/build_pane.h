// The Build pane as the tests of the build driver read it.
#pragma once
#include <orbin.h>

#include <string>

namespace zqtest {

inline int WINAPI ignoreDoubleClick(EdiDoc*) { return 0; }

// The Build pane's text since the last call, a line break after every line; the pane is emptied.
inline std::string takePane() {
  MsgPrintQueued();
  EdiDoc* pane = IDEMsgGetEditor(MSG_PANE_BUILD);
  std::string s;
  for (EdiLine* n = pane ? pane->head.next : nullptr; n; n = n->next) s.append(n->text, n->length).append("\n");
  IDEMsgClearWindow(MSG_PANE_BUILD);
  return s;
}

}  // namespace zqtest
