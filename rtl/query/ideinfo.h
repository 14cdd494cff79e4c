// The interface through which the IDE configures the library: the communication record it hands
// over at start-up, and the results console's settings record exchanged by copy (the IDE keeps it
// in its settings and project files, so its layout is fixed).
#pragma once
#include <windows.h>
#include "rtl_exports.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void(WINAPI* RtlReleaseFn)(void* block);

// Built by the IDE and kept by the library for the life of the process.
typedef struct RtlCommInfo {
  DWORD size;            // 12
  HWND ideWindow;        // kept; nothing is sent through it
  RtlReleaseFn release;  // filled in by the library: frees a block the library allocated
} RtlCommInfo;

#define RTL_COMM_INFO_SIZE 12
#define RTL_MODULE_STATE_SIZE 404
#define RTL_LOG_PATH_SIZE 260

// The results console's settings, 404 bytes, little-endian.
typedef struct RtlModuleStateRecord {
  DWORD size;  // 404
  LONG left, top, right, bottom;  // the frame window's normal position
  DWORD flags;                    // RtlConsoleFlags
  DWORD showCommand;              // 0: shown normally
  LONG height;                    // buffer lines; 0 or less: 512
  LONG width;                     // buffer columns; 0 or less: 132
  DWORD noWrap;                   // 1: keep writing into the last column
  COLORREF background;
  COLORREF text;
  char logPath[RTL_LOG_PATH_SIZE];  // empty: "RESULTS.LOG" in the current folder
  LOGFONTA font;                    // an empty face name: the default font
  LONG tabSize;                     // 1..32, other values 8
  BYTE reserved[32];                // passed through unchanged
} RtlModuleStateRecord;

enum RtlConsoleFlags {
  RtlConsoleStampTime = 0x0001,
  RtlConsoleStampBacktracks = 0x0002,
  RtlConsolePauseEach = 0x0004,
  RtlConsoleBeepEach = 0x0008,
  RtlConsoleTopmost = 0x0010,
  RtlConsoleLog = 0x0020,
  RtlConsoleHidden = 0x0080,
  RtlConsolePriorityNormal = 0x0100,
  RtlConsolePriorityBelowNormal = 0x0200,
  RtlConsolePriorityAboveNormal = 0x0400,
  RtlConsolePriorityIdle = 0x0800,
  RtlConsoleTray = 0x1000,
  RtlConsoleStartPaused = 0x2000
};

// What a record means once its out-of-range fields are replaced by their defaults.
typedef struct RtlConsoleSettings {
  RECT frame;
  DWORD flags;
  DWORD showCommand;
  int width, height, tabSize;
  BOOL noWrap;
  COLORREF background, text;      // equal colours in the record: white on black
  char logPath[RTL_LOG_PATH_SIZE];  // never empty
  LOGFONTA font;
  BOOL defaultFont;
} RtlConsoleSettings;

ZQRTL_API int WINAPI SetCommInfo(RtlCommInfo* info);                     // 195
ZQRTL_API int WINAPI SetModuleState(const RtlModuleStateRecord* state);  // 200
ZQRTL_API int WINAPI GetModuleState(RtlModuleStateRecord* state);        // 104

// The zeroed record with the library's defaults (a standalone program's console, ZqRtlInit).
ZQRTL_API void rtlModuleStateDefaults(RtlModuleStateRecord* state);
// The settings a record gives the console.
ZQRTL_API void rtlConsoleSettingsOf(const RtlModuleStateRecord* state, RtlConsoleSettings* out);
// The record kept by the library (the defaults until SetModuleState copies one in), and the
// communication record (NULL until SetCommInfo kept one).
ZQRTL_API const RtlModuleStateRecord* rtlModuleState(void);
// The same record for the console to write into (placement, flags, settings; applies nothing).
ZQRTL_API RtlModuleStateRecord* rtlModuleStateEdit(void);
// Replaces the record (NULL: the library's defaults) under the console lock; given says whether
// it was handed to the library (by the host, or a standalone program's own flags) rather than
// being the library's defaults: only a given record's "create hidden" flag hides the console.
// Applies nothing.
ZQRTL_API void rtlModuleStateSet(const RtlModuleStateRecord* state, BOOL given);
// TRUE while the record was given (see rtlModuleStateSet).
ZQRTL_API BOOL rtlModuleStateFromHost(void);
ZQRTL_API const RtlCommInfo* rtlCommInfo(void);

#ifdef __cplusplus
}
#endif
