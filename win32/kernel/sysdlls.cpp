// The system's own DLLs, as the layer stands in for them.
//
// A PE image that imports from KERNEL32, USER32 or GDI32 (a compiled module's `external`
// routines, a DLL built for Windows) binds to the layer's own function of that name.  The lists
// below name, per DLL, the functions the layer provides under that DLL's name; the loader
// (loader.cpp) lays each DLL out as a small PE image in memory whose exports jump to the thunks
// made here.  A function added to the layer's headers goes into its DLL's list as well (the
// loader's tests check that every one is there).
//
// Callers through an import keep only 4-byte stack alignment (generated code, code built for
// Windows), while the layer is compiled for 16 with SSE: every thunk realigns the stack and calls
// the function with the same arguments.  A thunk has its function's own type, so the standard
// convention holds through it: the callee removes the arguments, and EBX, ESI, EDI and EBP are
// kept as for any function.
#include "loader_internal.h"
#include "paths.h"
#include <commctrl.h>
#include <ole2.h>

#include <cstdarg>

extern "C" {

// The tone is not played; the call is synchronous, as with a sound device, so the time it
// takes stays what the program asked for.
BOOL WINAPI Beep(DWORD dwFreq, DWORD dwDuration) {
  (void)dwFreq;
  // The duration is in milliseconds, the unit Sleep also takes, so it passes through unchanged:
  // Beep(440, 250) holds the calling thread for about a quarter of a second.
  Sleep(dwDuration);
  // The frequency plays no part in the result: a call with 0 succeeds just as one with 440 does.
  return TRUE;
}

}  // extern "C"

namespace w32 {
namespace {

// Declared but left without a body on purpose of the language: just the specialization below can
// be instantiated. A listed function whose type does not fit it, such as one with a variable
// argument list, therefore stops the build instead of getting a thunk that handles the stack
// wrongly.
template <auto F, class T>
struct Thunk;
// Takes the function's pointer type apart into result and parameters; for Sleep, R is void and A
// is the single DWORD. F is a template argument, not stored data, so each listed function gets a
// thunk of its own with the target built into its code.
template <auto F, class R, class... A>
struct Thunk<F, R(WINAPI*)(A...)> {
  // Static, so there is no hidden object argument and the signature is exactly that of F. The
  // arguments are passed on as a second copy in the realigned frame: F removes that copy, and this
  // function removes the caller's, which has the same size because the types are the same.
  // Returning the call's value also works when R is void.
  W32_REALIGN static R WINAPI call(A... a) { return F(a...); }
};
// Gives the address to put in an export list for F. Naming the thunk here is what instantiates it,
// so adding a name to a list is enough to have its code generated.
template <auto F>
constexpr const void* thunkOf() {
  // The cast drops the signature, which lets functions of unlike types share one array. Nothing
  // can check the type after this point; it is the importing program's own declaration that has to
  // agree with the function.
  return reinterpret_cast<const void*>(&Thunk<F, decltype(F)>::call);
}

// The one function of the lists with a variable argument list (the caller removes it).
W32_REALIGN int WINAPIV wsprintfThunk(LPSTR out, LPCSTR format, ...) {
  // The number and types of the extra arguments are known only from the format string, so they
  // cannot be passed on one by one as Thunk does. They go as a va_list to the function that
  // accepts one.
  va_list args;
  // The starting point has to be format, the last named parameter; the variable arguments follow
  // it.
  va_start(args, format);
  // No buffer size is passed along, so out must already have room for the whole text and its
  // terminator.
  int n = wvsprintfA(out, format, args);
  // The list has to be closed before the function returns, which is why the result waits in n.
  va_end(args);
  return n;
}
// The wide twin needs its own body because both the format and the output consist of WCHARs and
// the work goes to wvsprintfW. The room needed in out is counted in WCHARs, not bytes.
W32_REALIGN int WINAPIV wsprintfWThunk(LPWSTR out, LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  int n = wvsprintfW(out, format, args);
  va_end(args);
  return n;
}

// Each X(name) stays plain text until the arrays below expand the list, so X need not exist yet.
// Names are grouped roughly by subject, not sorted; code that needs them in order, as a PE export
// name table does, has to sort them. Each line but the last must end in a backslash, and a //
// comment inside the list would swallow the lines joined after it.
#define KERNEL32_EXPORTS \
  X(GetLastError) X(SetLastError) X(FormatMessageA) X(VirtualAlloc) X(VirtualFree) X(VirtualProtect) \
  X(VirtualQuery) X(GetSystemInfo) X(GetNativeSystemInfo) X(GlobalMemoryStatusEx) X(GetProcessHeap) X(HeapCreate) X(HeapDestroy) X(HeapAlloc) X(HeapReAlloc) \
  X(HeapFree) X(HeapSize) X(GlobalAlloc) X(GlobalReAlloc) X(GlobalLock) X(GlobalUnlock) X(GlobalSize) \
  X(GlobalFree) X(LocalAlloc) X(LocalFree) X(CloseHandle) X(DuplicateHandle) X(WaitForSingleObject) \
  X(WaitForMultipleObjects) X(Sleep) X(SwitchToThread) X(InitializeCriticalSection) \
  X(InitializeCriticalSectionAndSpinCount) X(EnterCriticalSection) X(TryEnterCriticalSection) \
  X(LeaveCriticalSection) X(DeleteCriticalSection) X(CreateEventA) X(OpenEventA) X(SetEvent) X(ResetEvent) \
  X(CreateMutexA) X(ReleaseMutex) X(CreateSemaphoreA) X(ReleaseSemaphore) X(CreateThread) X(ResumeThread) \
  X(SuspendThread) X(ExitThread) X(GetExitCodeThread) X(GetCurrentThread) X(GetCurrentThreadId) X(GetThreadId) \
  X(SetThreadPriority) X(GetThreadPriority) X(TlsAlloc) X(TlsFree) X(TlsGetValue) X(TlsSetValue) \
  X(GetThreadContext) X(SetThreadContext) X(RaiseException) X(AddVectoredExceptionHandler) \
  X(RemoveVectoredExceptionHandler) X(SetUnhandledExceptionFilter) X(UnhandledExceptionFilter) X(GetTickCount) \
  X(GetTickCount64) X(QueryPerformanceCounter) X(QueryPerformanceFrequency) X(GetSystemTime) X(GetLocalTime) \
  X(GetSystemTimeAsFileTime) X(FileTimeToSystemTime) X(SystemTimeToFileTime) X(FileTimeToLocalFileTime) \
  X(LocalFileTimeToFileTime) X(CompareFileTime) X(GetEnvironmentVariableA) X(SetEnvironmentVariableA) \
  X(GetCommandLineA) X(GetModuleFileNameA) X(GetModuleHandleA) X(GetCurrentProcess) X(GetCurrentProcessId) \
  X(ExitProcess) X(OutputDebugStringA) X(CreateProcessA) X(GetExitCodeProcess) X(TerminateProcess) \
  X(GetProcessId) X(GetStdHandle) X(CreatePipe) X(PeekNamedPipe) X(SetHandleInformation) X(CreateJobObjectA) \
  X(AssignProcessToJobObject) X(TerminateJobObject) X(MulDiv) X(lstrlenA) X(lstrcpyA) \
  X(WaitForDebugEvent) X(ContinueDebugEvent) X(DebugActiveProcessStop) X(DebugSetProcessKillOnExit) \
  X(DebugBreakProcess) X(ReadProcessMemory) X(WriteProcessMemory) X(FlushInstructionCache) X(OpenThread) \
  X(IsDebuggerPresent) X(DebugBreak) \
  X(lstrcpynA) X(lstrcatA) X(lstrcmpA) X(lstrcmpiA) X(MultiByteToWideChar) X(WideCharToMultiByte) X(GetACP) \
  X(CreateFileA) X(ReadFile) X(WriteFile) X(SetFilePointer) X(SetFilePointerEx) X(GetFileSize) X(GetFileSizeEx) \
  X(GetFileType) X(SetEndOfFile) X(FlushFileBuffers) X(GetFileTime) X(SetFileTime) X(LockFile) X(UnlockFile) \
  X(DeleteFileA) X(MoveFileA) X(MoveFileExA) X(ReplaceFileA) X(CopyFileA) X(CreateDirectoryA) \
  X(RemoveDirectoryA) X(FindFirstFileA) X(FindNextFileA) X(FindClose) X(GetFileAttributesA) \
  X(SetFileAttributesA) X(GetFileAttributesExA) X(GetFullPathNameA) X(GetCurrentDirectoryA) \
  X(SetCurrentDirectoryA) X(GetTempPathA) X(GetTempFileNameA) X(LoadLibraryA) X(LoadLibraryExA) \
  X(GetProcAddress) X(FreeLibrary) X(CreateFileMappingA) X(MapViewOfFile) X(UnmapViewOfFile) X(FindResourceA) \
  X(FindResourceExA) X(LoadResource) X(LockResource) X(SizeofResource) X(FreeResource) X(GetModuleHandleExA) \
  X(Beep) X(CreateFileW) X(DeleteFileW) X(CopyFileW) X(MoveFileExW) X(CreateDirectoryW) X(RemoveDirectoryW) \
  X(GetFileAttributesW) X(SetFileAttributesW) X(FindFirstFileW) X(FindNextFileW) X(GetFullPathNameW) \
  X(GetCurrentDirectoryW) X(GetDiskFreeSpaceExA) X(GetDiskFreeSpaceExW) X(CreateEventW) X(OpenEventW) \
  X(GetEnvironmentVariableW) X(GetCommandLineW) X(GetModuleFileNameW) X(lstrlenW) X(lstrcpyW) X(lstrcpynW) \
  X(lstrcatW) X(lstrcmpW) X(lstrcmpiW) X(CreateFileMappingW) X(OpenProcess) X(CreateProcessW) \
  X(SetCurrentDirectoryW) X(FormatMessageW) X(GetModuleHandleW)

// wvsprintfA can stand here because its va_list is one ordinary parameter. wsprintfA and wsprintfW
// cannot, as their types do not fit Thunk; they are added by hand where the array is built. The
// list closes with USER32_EXPORTS_WIDE, which may be defined further down since it is looked up
// only when the list is expanded.
#define USER32_EXPORTS \
  X(MessageBoxA) X(MessageBoxW) X(MessageBeep) X(wvsprintfA) X(CharUpperA) X(CharLowerA) X(RegisterClassA) X(RegisterClassExA) X(UnregisterClassA) \
  X(GetClassInfoExA) X(GetClassLongA) X(SetClassLongA) X(GetClassNameA) X(CreateWindowExA) X(DestroyWindow) \
  X(IsWindow) X(IsWindowVisible) X(IsWindowEnabled) X(EnableWindow) X(ShowWindow) X(IsIconic) X(IsZoomed) \
  X(IsChild) X(GetParent) X(SetParent) X(GetAncestor) X(GetWindow) X(GetTopWindow) X(GetDesktopWindow) \
  X(GetDlgItem) X(GetDlgCtrlID) X(GetWindowThreadProcessId) X(GetWindowLongA) X(SetWindowLongA) \
  X(SetWindowTextA) X(GetWindowTextA) X(GetWindowTextLengthA) X(SetPropA) X(GetPropA) X(RemovePropA) \
  X(CallWindowProcA) X(DefWindowProcA) X(SetWindowPos) X(MoveWindow) X(BringWindowToTop) X(GetWindowRect) \
  X(GetClientRect) X(ClientToScreen) X(ScreenToClient) X(MapWindowPoints) X(GetWindowPlacement) \
  X(SetWindowPlacement) X(AdjustWindowRectEx) X(AdjustWindowRect) X(WindowFromPoint) X(ChildWindowFromPoint) \
  X(EnumChildWindows) X(EnumWindows) X(EnumThreadWindows) X(FindWindowA) X(FindWindowExA) X(MonitorFromRect) \
  X(MonitorFromWindow) X(MonitorFromPoint) X(GetMonitorInfoA) X(RegisterWindowMessageA) X(GetProcessWindowStation) \
  X(GetUserObjectInformationA) X(GetMessageA) \
  X(PeekMessageA) X(PostMessageA) X(PostThreadMessageA) X(PostQuitMessage) X(SendMessageA) \
  X(SendMessageTimeoutA) X(IsHungAppWindow) X(SendNotifyMessageA) X(SendMessageCallbackA) X(ReplyMessage) X(InSendMessage) \
  X(InSendMessageEx) X(TranslateMessage) X(DispatchMessageA) X(WaitMessage) X(GetQueueStatus) \
  X(MsgWaitForMultipleObjects) X(MsgWaitForMultipleObjectsEx) X(GetMessageTime) X(GetMessagePos) X(SetTimer) \
  X(KillTimer) X(SetWindowsHookExA) X(UnhookWindowsHookEx) X(CallNextHookEx) X(CallMsgFilterA) X(SetFocus) \
  X(GetFocus) X(SetActiveWindow) X(GetActiveWindow) X(SetForegroundWindow) X(GetForegroundWindow) X(SetCapture) \
  X(FlashWindow) X(FlashWindowEx) \
  X(ReleaseCapture) X(GetCapture) X(GetKeyState) X(GetAsyncKeyState) X(MapVirtualKeyA) X(GetKeyNameTextA) \
  X(VkKeyScanA) X(GetDoubleClickTime) X(SetDoubleClickTime) X(CreateCaret) X(DestroyCaret) X(ShowCaret) X(HideCaret) X(SetCaretPos) \
  X(GetCaretPos) X(GetCaretBlinkTime) X(SetCaretBlinkTime) X(LoadCursorA) X(LoadIconA) X(SetCursor) X(GetCursor) \
  X(GetCursorPos) X(SetCursorPos) X(ShowCursor) X(OpenClipboard) X(CloseClipboard) X(EmptyClipboard) X(SetClipboardData) \
  X(GetClipboardData) X(IsClipboardFormatAvailable) X(BeginPaint) X(EndPaint) X(InvalidateRect) \
  X(InvalidateRgn) X(ValidateRect) X(UpdateWindow) X(RedrawWindow) X(GetUpdateRect) X(LockWindowUpdate) \
  X(ScrollWindowEx) X(GetDC) X(GetDCEx) X(GetWindowDC) X(ReleaseDC) X(WindowFromDC) X(FillRect) X(FrameRect) \
  X(InvertRect) X(DrawTextA) X(DrawEdge) X(DrawFrameControl) X(DrawFocusRect) X(DrawStateA) X(GetSystemMetrics) \
  X(GetSysColor) X(GetSysColorBrush) X(SystemParametersInfoA) X(SetScrollInfo) X(GetScrollInfo) X(SetScrollPos) \
  X(GetScrollPos) X(SetScrollRange) X(GetScrollRange) X(ShowScrollBar) X(EnableScrollBar) X(LoadStringA) \
  X(LoadAcceleratorsA) X(CreateAcceleratorTableA) X(DestroyAcceleratorTable) X(CopyAcceleratorTableA) \
  X(TranslateAcceleratorA) X(LoadBitmapA) X(LoadImageA) X(DestroyIcon) X(DestroyCursor) X(CreateIconIndirect) \
  X(GetIconInfo) X(CopyIcon) X(CopyImage) X(DrawIcon) X(DrawIconEx) X(CreateMenu) \
  X(CreatePopupMenu) X(DestroyMenu) X(IsMenu) X(AppendMenuA) X(InsertMenuA) X(ModifyMenuA) X(InsertMenuItemA) \
  X(GetMenuItemInfoA) X(SetMenuItemInfoA) X(RemoveMenu) X(DeleteMenu) X(GetMenuItemCount) X(GetMenuItemID) \
  X(GetSubMenu) X(GetMenuState) X(GetMenuStringA) X(CheckMenuItem) X(EnableMenuItem) X(CheckMenuRadioItem) \
  X(SetMenuDefaultItem) X(GetMenu) X(SetMenu) X(DrawMenuBar) X(GetSystemMenu) X(LoadMenuA) X(LoadMenuIndirectA) \
  X(TrackPopupMenu) X(TrackPopupMenuEx) X(EndMenu) X(GetMenuItemRect) X(CreateDialogParamA) \
  X(CreateDialogIndirectParamA) X(DialogBoxParamA) X(DialogBoxIndirectParamA) X(EndDialog) X(DefDlgProcA) \
  X(IsDialogMessageA) X(MapDialogRect) X(GetDialogBaseUnits) X(GetNextDlgTabItem) X(GetNextDlgGroupItem) \
  X(SendDlgItemMessageA) X(SetDlgItemTextA) X(GetDlgItemTextA) X(SetDlgItemInt) X(GetDlgItemInt) \
  X(CheckDlgButton) X(IsDlgButtonChecked) X(CheckRadioButton) X(SetRect) X(SetRectEmpty) X(CopyRect) \
  X(InflateRect) X(OffsetRect) X(IsRectEmpty) X(PtInRect) X(IntersectRect) X(UnionRect) X(EqualRect) \
  USER32_EXPORTS_WIDE
// The wide-character windows, messages, dialogs and resources.
#define USER32_EXPORTS_WIDE \
  X(RegisterClassExW) X(UnregisterClassW) X(CreateWindowExW) X(DefWindowProcW) X(CallWindowProcW) \
  X(SetWindowTextW) X(GetWindowTextW) X(GetWindowTextLengthW) X(GetWindowLongW) X(SetWindowLongW) X(FindWindowW) \
  X(GetClassNameW) X(SendMessageW) X(PostMessageW) X(GetMessageW) X(PeekMessageW) X(DispatchMessageW) X(LoadIconW) \
  X(LoadCursorW) X(LoadImageW) X(LoadStringW) X(wvsprintfW) X(CreateDialogParamW) X(DialogBoxParamW) X(DefDlgProcW) \
  X(IsDialogMessageW) X(SendDlgItemMessageW) X(SetDlgItemTextW) X(GetDlgItemTextW)

// A name belongs in one list of its DLL only. Repeating it, here or in GDI32_DIB_EXPORTS, would
// still compile and give the array two entries with the same name.
#define GDI32_EXPORTS \
  X(GetStockObject) X(SelectObject) X(DeleteObject) X(GetObjectA) X(GetObjectType) X(GetCurrentObject) \
  X(CreateCompatibleDC) X(DeleteDC) X(SaveDC) X(RestoreDC) X(GetDeviceCaps) X(CreatePen) X(CreatePenIndirect) \
  X(CreateSolidBrush) X(CreateBrushIndirect) X(CreatePatternBrush) X(CreateFontIndirectA) X(CreateFontA) \
  X(CreateCompatibleBitmap) X(CreateBitmap) X(SetTextColor) X(GetTextColor) X(SetBkColor) X(GetBkColor) \
  X(SetBkMode) X(GetBkMode) X(SetROP2) X(SetTextAlign) X(GetTextAlign) X(SetDCBrushColor) X(SetDCPenColor) \
  X(GetTextMetricsA) X(GetTextFaceA) X(GetTextExtentPoint32A) X(GetCharWidth32A) X(TextOutA) X(ExtTextOutA) \
  X(MoveToEx) X(LineTo) X(Polyline) X(Rectangle) X(Ellipse) X(Polygon) X(SetPixel) X(GetPixel) X(PatBlt) \
  X(BitBlt) X(StretchBlt) X(SetViewportOrgEx) X(GetViewportOrgEx) X(OffsetViewportOrgEx) X(CreateRectRgn) \
  X(CreateRectRgnIndirect) X(CombineRgn) X(SetRectRgn) X(OffsetRgn) X(GetRgnBox) X(PtInRegion) X(RectInRegion) \
  X(EqualRgn) X(FillRgn) X(SelectClipRgn) X(ExtSelectClipRgn) X(IntersectClipRect) X(ExcludeClipRect) \
  X(GetClipBox) X(GetClipRgn) X(GdiFlush)

// DIB sections and image lists.
#define GDI32_DIB_EXPORTS X(CreateDIBSection) X(GetDIBits) X(SetDIBits)
// These names reach comctl32.dll because its array names this list beside two others. A new list
// macro has no effect until an array, or a list already in use, mentions it.
#define COMCTL32_IMAGELIST_EXPORTS \
  X(ImageList_Create) X(ImageList_Destroy) X(ImageList_GetImageCount) X(ImageList_SetImageCount) X(ImageList_Add) \
  X(ImageList_AddMasked) X(ImageList_ReplaceIcon) X(ImageList_Replace) X(ImageList_Remove) X(ImageList_Draw) \
  X(ImageList_DrawEx) X(ImageList_GetIconSize) X(ImageList_SetIconSize) X(ImageList_GetIcon) \
  X(ImageList_SetBkColor) X(ImageList_GetBkColor) X(ImageList_GetImageInfo) X(ImageList_Duplicate) \
  X(ImageList_LoadImageA)

// The error function belongs with the dialogs: a dialog returns zero both when the user cancels
// and when it fails, and a program tells the two apart by asking CommDlgExtendedError, which gives
// zero for a cancel.
#define COMDLG32_EXPORTS \
  X(GetOpenFileNameA) X(GetSaveFileNameA) X(ChooseColorA) X(ChooseFontA) X(CommDlgExtendedError)

// SHELL32_EXPORTS_FILES is already pulled in at the end, so the array must name only this list;
// naming both would enter the file functions twice.
#define SHELL32_EXPORTS \
  X(Shell_NotifyIconA) X(ShellExecuteA) X(ShellExecuteExA) X(SHChangeNotify) SHELL32_EXPORTS_FILES

// The shell's dropped files and folders; the registry and the security calls; the version.
#define SHELL32_EXPORTS_FILES X(DragAcceptFiles) X(DragQueryFileA) X(DragQueryPoint) X(DragFinish) X(SHGetFolderPathA) X(SHGetFolderPathW) \
  X(SHBrowseForFolderA) X(SHGetPathFromIDListA) X(SHGetSpecialFolderLocation) X(ILFree) X(ShellExecuteExW) \
  X(SHBrowseForFolderW) X(SHGetPathFromIDListW)
// Some of these calls rely on another DLL's list: the ACL that SetEntriesInAclA hands back is
// released by the program with LocalFree, which is exported from kernel32.dll.
#define ADVAPI32_EXPORTS \
  X(RegOpenKeyExA) X(RegCreateKeyExA) X(RegQueryValueExA) X(RegSetValueExA) X(RegCloseKey) X(RegDeleteKeyA) \
  X(RegDeleteValueA) X(RegDeleteTreeA) X(RegEnumKeyExA) X(RegEnumValueA) X(RegQueryInfoKeyA) X(RegOpenKeyA) \
  X(RegCreateKeyA) X(RegQueryValueA) X(RegSetValueA) X(RegFlushKey) X(AllocateAndInitializeSid) X(FreeSid) \
  X(EqualSid) X(IsValidSid) X(CheckTokenMembership) X(OpenProcessToken) X(GetTokenInformation) \
  X(InitializeSecurityDescriptor) X(SetSecurityDescriptorDacl) X(GetSecurityDescriptorDacl) X(SetEntriesInAclA) X(GetAce)
// Although it stands among the ADVAPI32 names, this list goes into the kernel32.dll array.
#define KERNEL32_EXPORTS_VERSION X(GetVersionExA) X(GetProductInfo)

#define COMCTL32_EXPORTS X(InitCommonControls) X(InitCommonControlsEx)
// The status bar's (comctl_status.h).
#define COMCTL32_STATUS_EXPORTS X(CreateStatusWindowA) X(DrawStatusTextA) X(CreateToolbarEx)

// Programs use CoTaskMemFree also for memory they did not allocate themselves, such as the item
// list returned by SHBrowseForFolderA, so it is needed even by a program that never calls
// CoTaskMemAlloc.
#define OLE32_EXPORTS X(CoInitialize) X(CoInitializeEx) X(CoUninitialize) X(OleInitialize) X(OleUninitialize) X(CoTaskMemFree) X(CoTaskMemAlloc)

// Turns a listed name into one array element: X(Sleep) becomes {"Sleep", thunkOf<&Sleep>()} and a
// comma. The string is the name exactly as written in the list, while the address follows macros,
// so an entry must be spelled with its A or W suffix to be exported under the right name. The
// closing comma lets lists stand side by side without a separator.
#define X(name) {#name, thunkOf<&name>()},
// The names are looked up from inside namespace w32, so a function of the same name declared there
// would be taken before the global one. The arrays are static, and pointers to their elements hold
// for the life of the program.
const SysExport kKernel32[] = {KERNEL32_EXPORTS KERNEL32_EXPORTS_VERSION};
// The list already ends in a comma, so the two handwritten entries follow it directly. They bypass
// thunkOf and are realigned by the W32_REALIGN on the functions themselves; the exported names are
// given as strings because the functions are called something else.
const SysExport kUser32[] = {USER32_EXPORTS {"wsprintfA", reinterpret_cast<const void*>(&wsprintfThunk)},
                             {"wsprintfW", reinterpret_cast<const void*>(&wsprintfWThunk)}};
const SysExport kGdi32[] = {GDI32_EXPORTS GDI32_DIB_EXPORTS};
const SysExport kComdlg32[] = {COMDLG32_EXPORTS};
// Three lists make up this one DLL; their split is only for the reader and leaves no trace in the
// array.
const SysExport kComctl32[] = {COMCTL32_EXPORTS COMCTL32_IMAGELIST_EXPORTS COMCTL32_STATUS_EXPORTS};
const SysExport kShell32[] = {SHELL32_EXPORTS};
const SysExport kOle32[] = {OLE32_EXPORTS};
const SysExport kAdvapi32[] = {ADVAPI32_EXPORTS};
#undef X

// Taking the array by reference lets the compiler deduce N, so the count follows the lists without
// upkeep: kComdlg32, with its five names, gives N = 5.
template <size_t N>
constexpr SysDll dll(const char* fileName, const SysExport (&exports)[N]) {
  return SysDll{fileName, exports, N};
}
// A DLL is known to the layer only through its row here; an array without a row would compile and
// never be found. The names are bare file names with their extension, the form findSystemDll
// compares against.
const SysDll kSystemDlls[] = {
    dll("kernel32.dll", kKernel32),
    dll("user32.dll", kUser32),
    dll("gdi32.dll", kGdi32),
    dll("comdlg32.dll", kComdlg32),
    dll("comctl32.dll", kComctl32),
    dll("shell32.dll", kShell32),
    dll("ole32.dll", kOle32),
    dll("advapi32.dll", kAdvapi32),
};

}  // namespace

// The result points into the static table: the caller does not own it, and repeated lookups of one
// DLL give the same pointer.
const SysDll* findSystemDll(std::string_view fileName) {
  // The whole name has to match apart from case: "KERNEL32.DLL" finds the first row, while
  // "kernel32" or a name with a directory in front finds none. The loop variable must stay a
  // reference, since the address of a copy would be dead on return.
  for (const SysDll& d : kSystemDlls)
    if (equalNoCase(fileName, d.fileName)) return &d;
  // Null means the name is not one of the table's DLLs, so callers have to test the result before
  // using it.
  return nullptr;
}

}  // namespace w32
