// The IDE's interface: the communication record and the console's settings record.  See
// ideinfo.h.  The settings apply to the results console when it is created; this file keeps the
// record and says what it means.
#include "ideinfo.h"

#include <cstddef>
#include <cstring>

#include "console.h"
#include "consolewnd.h"
#include "heap.h"

static_assert(sizeof(RtlCommInfo) == RTL_COMM_INFO_SIZE, "CommInfo is 12 bytes");
static_assert(sizeof(LOGFONTA) == 60, "the console font is a 60-byte logical font");
static_assert(sizeof(RtlModuleStateRecord) == RTL_MODULE_STATE_SIZE, "the console record is 404 bytes");
static_assert(offsetof(RtlModuleStateRecord, flags) == 20, "flags");
static_assert(offsetof(RtlModuleStateRecord, noWrap) == 36, "no wrap");
static_assert(offsetof(RtlModuleStateRecord, text) == 44, "text colour");
static_assert(offsetof(RtlModuleStateRecord, logPath) == 48, "log path");
static_assert(offsetof(RtlModuleStateRecord, font) == 308, "font");
static_assert(offsetof(RtlModuleStateRecord, tabSize) == 368, "tab size");
static_assert(offsetof(RtlModuleStateRecord, reserved) == 372, "reserved");

namespace {

RtlCommInfo* commInfo = nullptr;

RtlModuleStateRecord defaultRecord() {
  RtlModuleStateRecord r;
  rtlModuleStateDefaults(&r);
  return r;
}
// Written on the console's thread (or before the console exists), read by the query thread for
// its flags.
RtlModuleStateRecord state = defaultRecord();
bool fromHost = false;

void WINAPI releaseBlock(void* block) { rtlFree(block); }

}  // namespace

extern "C" {

void rtlModuleStateDefaults(RtlModuleStateRecord* s) {
  std::memset(s, 0, sizeof *s);
  s->size = RTL_MODULE_STATE_SIZE;
  s->left = 100;
  s->top = 100;
  s->right = 640;
  s->bottom = 400;
  s->flags = RtlConsoleHidden;
  s->height = 512;
  s->width = 132;
  s->background = 0x800000;
  s->text = 0xFFFFFF;
  s->tabSize = 8;
}

void rtlConsoleSettingsOf(const RtlModuleStateRecord* s, RtlConsoleSettings* out) {
  std::memset(out, 0, sizeof *out);
  out->frame = RECT{s->left, s->top, s->right, s->bottom};
  out->flags = s->flags;
  out->showCommand = s->showCommand;
  out->height = s->height > 0 ? s->height : 512;
  out->width = s->width > 0 ? s->width : 132;
  out->tabSize = s->tabSize >= 1 && s->tabSize <= 32 ? s->tabSize : 8;
  out->noWrap = s->noWrap == 1;
  out->background = s->background;
  out->text = s->text;
  if (s->text == s->background) {
    out->background = 0x000000;
    out->text = 0xFFFFFF;
  }
  // The texts come from settings files: never trust their terminators.
  size_t n = strnlen(s->logPath, RTL_LOG_PATH_SIZE - 1);
  if (n == 0) std::strcpy(out->logPath, "RESULTS.LOG");
  else std::memcpy(out->logPath, s->logPath, n);
  out->font = s->font;
  out->font.lfFaceName[LF_FACESIZE - 1] = 0;
  out->defaultFont = out->font.lfFaceName[0] == 0;
}

const RtlModuleStateRecord* rtlModuleState(void) { return &state; }
RtlModuleStateRecord* rtlModuleStateEdit(void) { return &state; }
BOOL rtlModuleStateFromHost(void) { return fromHost; }

void rtlModuleStateSet(const RtlModuleStateRecord* s, BOOL given) {
  rtlConsoleLock();
  if (s) std::memmove(&state, s, sizeof state);  // s may be the record itself
  else rtlModuleStateDefaults(&state);
  fromHost = given != FALSE;
  rtlConsoleUnlock();
}
const RtlCommInfo* rtlCommInfo(void) { return commInfo; }

int WINAPI SetCommInfo(RtlCommInfo* info) {
  if (!info || info->size != RTL_COMM_INFO_SIZE) return 0;
  commInfo = info;
  info->release = &releaseBlock;
  return 1;
}

// The results console takes the record over: an open console applies it at once (on its own
// thread), else the console is created from it on this thread.  NULL closes the console (which
// saves its placement first).
int WINAPI SetModuleState(const RtlModuleStateRecord* s) {
  if (!s) {
    if (HWND f = rtlConsoleFrame()) SendMessageA(f, WM_CLOSE, 0, 0);
    return 1;
  }
  if (s->size != RTL_MODULE_STATE_SIZE) return 0;
  rtlConsoleTakeState(s);
  return 1;
}

int WINAPI GetModuleState(RtlModuleStateRecord* s) {
  if (!s || s->size != RTL_MODULE_STATE_SIZE) return 0;
  rtlConsoleSaveState();
  rtlConsoleLock();
  std::memcpy(s, &state, sizeof *s);
  rtlConsoleUnlock();
  return 1;
}

}  // extern "C"
