// The shell: icons in the notification area (the tray) and opening documents and folders with
// the desktop's own programs.  Declared as on 32-bit Windows (ANSI entry points).
#pragma once
#include "types.h"
#include "user.h"

#ifndef GUID_DEFINED
#define GUID_DEFINED
typedef struct _GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
} GUID;
#endif

// ---- notification-area icons --------------------------------------------------------------
typedef struct _NOTIFYICONDATAA {
  DWORD cbSize;
  HWND hWnd;
  UINT uID;
  UINT uFlags;
  UINT uCallbackMessage;
  HICON hIcon;
  CHAR szTip[128];
  DWORD dwState;
  DWORD dwStateMask;
  CHAR szInfo[256];
  union {
    UINT uTimeout;
    UINT uVersion;
  };
  CHAR szInfoTitle[64];
  DWORD dwInfoFlags;
  GUID guidItem;
  HICON hBalloonIcon;
} NOTIFYICONDATAA, *PNOTIFYICONDATAA;
typedef NOTIFYICONDATAA NOTIFYICONDATA;
typedef PNOTIFYICONDATAA PNOTIFYICONDATA;

// The sizes earlier versions of the record had; a cbSize of any of them is accepted, and the
// fields past it are not read.
#define NOTIFYICONDATAA_V1_SIZE 88
#define NOTIFYICONDATAA_V2_SIZE 488
#define NOTIFYICONDATAA_V3_SIZE 504

#define NIM_ADD        0x00000000
#define NIM_MODIFY     0x00000001
#define NIM_DELETE     0x00000002
#define NIM_SETFOCUS   0x00000003
#define NIM_SETVERSION 0x00000004

#define NOTIFYICON_VERSION   3
#define NOTIFYICON_VERSION_4 4

#define NIF_MESSAGE  0x00000001
#define NIF_ICON     0x00000002
#define NIF_TIP      0x00000004
#define NIF_STATE    0x00000008
#define NIF_INFO     0x00000010
#define NIF_GUID     0x00000020
#define NIF_REALTIME 0x00000040
#define NIF_SHOWTIP  0x00000080

#define NIS_HIDDEN      0x00000001
#define NIS_SHAREDICON  0x00000002

#define NIIF_NONE               0x00000000
#define NIIF_INFO               0x00000001
#define NIIF_WARNING            0x00000002
#define NIIF_ERROR              0x00000003
#define NIIF_USER               0x00000004
#define NIIF_ICON_MASK          0x0000000F
#define NIIF_NOSOUND            0x00000010
#define NIIF_LARGE_ICON         0x00000020
#define NIIF_RESPECT_QUIET_TIME 0x00000080

// Callback messages (lParam) besides the mouse messages, from version 3 of the icon protocol.
#define NIN_SELECT           (WM_USER + 0)
#define NINF_KEY             0x1
#define NIN_KEYSELECT        (NIN_SELECT | NINF_KEY)
#define NIN_BALLOONSHOW      (WM_USER + 2)
#define NIN_BALLOONHIDE      (WM_USER + 3)
#define NIN_BALLOONTIMEOUT   (WM_USER + 4)
#define NIN_BALLOONUSERCLICK (WM_USER + 5)

// Adds, changes or removes the icon (hWnd, uID) of the notification area.  The owner window
// gets uCallbackMessage with wParam = uID and lParam = the mouse message (WM_MOUSEMOVE,
// WM_LBUTTONDOWN, WM_RBUTTONUP, ...) on its own thread.  Adding an icon that exists, or changing
// or removing one that does not, fails; an owner window destroyed takes its icons with it.
W32_API BOOL WINAPI Shell_NotifyIconA(DWORD dwMessage, PNOTIFYICONDATAA lpData);
#define Shell_NotifyIcon Shell_NotifyIconA

// ---- opening documents and folders ----------------------------------------------------------
typedef struct _SHELLEXECUTEINFOA {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCSTR lpVerb;
  LPCSTR lpFile;
  LPCSTR lpParameters;
  LPCSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;
  void* lpIDList;
  LPCSTR lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  union {
    HANDLE hIcon;
    HANDLE hMonitor;
  };
  HANDLE hProcess;
} SHELLEXECUTEINFOA, *LPSHELLEXECUTEINFOA;
typedef SHELLEXECUTEINFOA SHELLEXECUTEINFO;
typedef LPSHELLEXECUTEINFOA LPSHELLEXECUTEINFO;
typedef struct _SHELLEXECUTEINFOW {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCWSTR lpVerb;
  LPCWSTR lpFile;
  LPCWSTR lpParameters;
  LPCWSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;
  void* lpIDList;
  LPCWSTR lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  union {
    HANDLE hIcon;
    HANDLE hMonitor;
  };
  HANDLE hProcess;
} SHELLEXECUTEINFOW, *LPSHELLEXECUTEINFOW;

#define SEE_MASK_DEFAULT         0x00000000
#define SEE_MASK_CLASSNAME       0x00000001
#define SEE_MASK_CLASSKEY        0x00000003
#define SEE_MASK_IDLIST          0x00000004
#define SEE_MASK_INVOKEIDLIST    0x0000000c
#define SEE_MASK_HOTKEY          0x00000020
#define SEE_MASK_NOCLOSEPROCESS  0x00000040
#define SEE_MASK_CONNECTNETDRV   0x00000080
#define SEE_MASK_NOASYNC         0x00000100
#define SEE_MASK_FLAG_DDEWAIT    0x00000100
#define SEE_MASK_DOENVSUBST      0x00000200
#define SEE_MASK_FLAG_NO_UI      0x00000400
#define SEE_MASK_UNICODE         0x00004000
#define SEE_MASK_NO_CONSOLE      0x00008000
#define SEE_MASK_ASYNCOK         0x00100000
#define SEE_MASK_HMONITOR        0x00200000
#define SEE_MASK_NOZONECHECKS    0x00800000
#define SEE_MASK_WAITFORINPUTIDLE 0x02000000
#define SEE_MASK_FLAG_LOG_USAGE  0x04000000

// The results of ShellExecute: a value over 32 means success.
#define SE_ERR_FNF             2
#define SE_ERR_PNF             3
#define SE_ERR_ACCESSDENIED    5
#define SE_ERR_OOM             8
#define SE_ERR_DLLNOTFOUND     32
#define SE_ERR_SHARE           26
#define SE_ERR_ASSOCINCOMPLETE 27
#define SE_ERR_DDETIMEOUT      28
#define SE_ERR_DDEFAIL         29
#define SE_ERR_DDEBUSY         30
#define SE_ERR_NOASSOC         31

#define ERROR_NO_ASSOCIATION   1155L

// Opens lpFile (a document or a folder) with the desktop's opener, or starts it when it is a
// program (with lpParameters as its command line, in lpDirectory): the verb NULL or "open"; see
// the implementation for the others.  Returns a value over 32 on success, otherwise one of the
// SE_ERR_ codes (or ERROR_BAD_FORMAT for a damaged program); what was started is never waited for.
W32_API HINSTANCE WINAPI ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters,
                                       LPCSTR lpDirectory, INT nShowCmd);
W32_API BOOL WINAPI ShellExecuteExA(SHELLEXECUTEINFOA* pExecInfo);
// The W form: the texts go on as UTF-8 ("runas" too starts the program with the caller's rights).
W32_API BOOL WINAPI ShellExecuteExW(SHELLEXECUTEINFOW* pExecInfo);
#define ShellExecute ShellExecuteA
#define ShellExecuteEx ShellExecuteExA

// ---- files dropped on a window -------------------------------------------------------------
typedef struct HDROP__* HDROP;
W32_API void WINAPI DragAcceptFiles(HWND hWnd, BOOL fAccept);
// The file iFile of the drop (0xFFFFFFFF: how many files), copied into lpszFile (cch characters
// with the NUL); the length without the NUL.
W32_API UINT WINAPI DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch);
W32_API BOOL WINAPI DragQueryPoint(HDROP hDrop, POINT* ppt);
W32_API void WINAPI DragFinish(HDROP hDrop);
#define DragQueryFile DragQueryFileA

// ---- change notices -------------------------------------------------------------------------
// What a program tells the shell it changed (the associations of file types, files and folders).
// Nothing in the layer keeps views of folders that would follow; the notices are recorded for
// tests (w32GetShellChanges).
#define SHCNE_RENAMEITEM    0x00000001L
#define SHCNE_CREATE        0x00000002L
#define SHCNE_DELETE        0x00000004L
#define SHCNE_MKDIR         0x00000008L
#define SHCNE_RMDIR         0x00000010L
#define SHCNE_UPDATEDIR     0x00001000L
#define SHCNE_UPDATEITEM    0x00002000L
#define SHCNE_ASSOCCHANGED  0x08000000L
#define SHCNF_IDLIST        0x0000
#define SHCNF_PATHA         0x0001
#define SHCNF_PRINTERA      0x0002
#define SHCNF_DWORD         0x0003
#define SHCNF_PATH          SHCNF_PATHA
#define SHCNF_PRINTER       SHCNF_PRINTERA
#define SHCNF_TYPE          0x00FF
#define SHCNF_FLUSH         0x1000

W32_API void WINAPI SHChangeNotify(LONG wEventId, UINT uFlags, LPCVOID dwItem1, LPCVOID dwItem2);

// ---- the user's folders ---------------------------------------------------------------------
#define CSIDL_PERSONAL         0x0005
#define CSIDL_APPDATA          0x001a
#define CSIDL_LOCAL_APPDATA    0x001c
#define CSIDL_COMMON_APPDATA   0x0023
#define CSIDL_PROGRAM_FILES    0x0026
#define CSIDL_FLAG_DONT_VERIFY 0x4000
#define CSIDL_FLAG_CREATE      0x8000
#define CSIDL_FLAG_MASK        0xFF00
#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1
#ifndef S_OK
#define S_OK    ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#endif
#ifndef SUCCEEDED
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr)    (((HRESULT)(hr)) < 0)
#endif
#ifndef E_FAIL
#define E_FAIL       ((HRESULT)0x80004005L)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#endif
// The path of a folder of the user (or of every user) in pszPath (MAX_PATH characters); the
// folders and the results are described with the implementation (shell/folders.cpp).
W32_API HRESULT WINAPI SHGetFolderPathA(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPSTR pszPath);
W32_API HRESULT WINAPI SHGetFolderPathW(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath);
#define SHGetFolderPath SHGetFolderPathA

// ---- the folder browser ----------------------------------------------------------------------
// An item id list names a folder of the shell's name space; here every list is one item whose
// bytes are the folder's full path (NUL-terminated), ended by a zero cb.  Byte-packed.
#pragma pack(push, 1)
typedef struct _SHITEMID {
  USHORT cb;  // the size of this item, cb included
  BYTE abID[1];
} SHITEMID, *LPSHITEMID;
typedef const SHITEMID* LPCSHITEMID;
typedef struct _ITEMIDLIST {
  SHITEMID mkid;
} ITEMIDLIST, *LPITEMIDLIST;
#pragma pack(pop)
typedef const ITEMIDLIST* LPCITEMIDLIST;
typedef ITEMIDLIST* PIDLIST_ABSOLUTE;
typedef const ITEMIDLIST* PCIDLIST_ABSOLUTE;

#define CSIDL_DESKTOP 0x0000

typedef int(CALLBACK* BFFCALLBACK)(HWND hwnd, UINT uMsg, LPARAM lParam, LPARAM lpData);

typedef struct _browseinfoA {
  HWND hwndOwner;
  PCIDLIST_ABSOLUTE pidlRoot;  // NULL: the desktop
  LPSTR pszDisplayName;        // MAX_PATH characters: the chosen folder's display name
  LPCSTR lpszTitle;
  UINT ulFlags;                // BIF_*
  BFFCALLBACK lpfn;
  LPARAM lParam;
  int iImage;
} BROWSEINFOA, *PBROWSEINFOA, *LPBROWSEINFOA;
typedef BROWSEINFOA BROWSEINFO;
typedef LPBROWSEINFOA LPBROWSEINFO;
typedef struct _browseinfoW {
  HWND hwndOwner;
  PCIDLIST_ABSOLUTE pidlRoot;
  LPWSTR pszDisplayName;
  LPCWSTR lpszTitle;
  UINT ulFlags;
  BFFCALLBACK lpfn;
  LPARAM lParam;
  int iImage;
} BROWSEINFOW, *PBROWSEINFOW, *LPBROWSEINFOW;

#define BIF_RETURNONLYFSDIRS   0x00000001
#define BIF_DONTGOBELOWDOMAIN  0x00000002
#define BIF_STATUSTEXT         0x00000004
#define BIF_RETURNFSANCESTORS  0x00000008
#define BIF_EDITBOX            0x00000010
#define BIF_VALIDATE           0x00000020
#define BIF_NEWDIALOGSTYLE     0x00000040
#define BIF_USENEWUI           (BIF_NEWDIALOGSTYLE | BIF_EDITBOX)
#define BIF_BROWSEINCLUDEURLS  0x00000080
#define BIF_UAHINT             0x00000100
#define BIF_NONEWFOLDERBUTTON  0x00000200
#define BIF_NOTRANSLATETARGETS 0x00000400
#define BIF_BROWSEFORCOMPUTER  0x00001000
#define BIF_BROWSEFORPRINTER   0x00002000
#define BIF_BROWSEINCLUDEFILES 0x00004000
#define BIF_SHAREABLE          0x00008000

// The callback's messages (uMsg) and what it may send to the dialog.
#define BFFM_INITIALIZED     1
#define BFFM_SELCHANGED      2  // lParam: the id list of the highlighted folder
#define BFFM_VALIDATEFAILEDA 3  // lParam: the edit box's text; non-zero keeps the dialog open
#define BFFM_SETSTATUSTEXTA  (WM_USER + 100)
#define BFFM_ENABLEOK        (WM_USER + 101)
#define BFFM_SETSELECTIONA   (WM_USER + 102)  // wParam TRUE: lParam is a path, else an id list
#define BFFM_SETSELECTIONW   (WM_USER + 103)
#define BFFM_SETOKTEXT       (WM_USER + 105)
#define BFFM_SETEXPANDED     (WM_USER + 106)
#define BFFM_SETSTATUSTEXT   BFFM_SETSTATUSTEXTA
#define BFFM_SETSELECTION    BFFM_SETSELECTIONA
#define BFFM_VALIDATEFAILED  BFFM_VALIDATEFAILEDA

// The modal folder picker: the chosen folder's id list (freed with CoTaskMemFree), NULL when
// the user cancelled.
W32_API PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderA(LPBROWSEINFOA lpbi);
// The file-system path of an id list into pszPath (MAX_PATH characters); FALSE when it has none.
W32_API BOOL WINAPI SHGetPathFromIDListA(PCIDLIST_ABSOLUTE pidl, LPSTR pszPath);
// The W forms; the callback's BFFM_VALIDATEFAILED text is the A one (UTF-8).
W32_API PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderW(LPBROWSEINFOW lpbi);
W32_API BOOL WINAPI SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR pszPath);
W32_API HRESULT WINAPI SHGetSpecialFolderLocation(HWND hwnd, int csidl, PIDLIST_ABSOLUTE* ppidl);
W32_API void WINAPI ILFree(PIDLIST_ABSOLUTE pidl);
#define SHBrowseForFolder SHBrowseForFolderA
#define SHGetPathFromIDList SHGetPathFromIDListA
