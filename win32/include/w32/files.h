// Files, directories and paths (ANSI entry points: code page 1252 text, UTF-8 names on disk).
#pragma once
#include "types.h"

// Declares the file API as constants, records and functions that share one handle-based flow:
// CreateFile yields a HANDLE that the read, write, seek, size, time and lock calls take. Calls
// that work on names (delete, move, copy, attributes) need no open handle, and a folder listing
// has its own handle, from FindFirstFile through FindNextFile to FindClose. 64-bit sizes and
// offsets often travel as two DWORD halves, so callers have to join them. The unsuffixed names at
// the end are macros for the ANSI forms.
#define GENERIC_READ    0x80000000UL
#define GENERIC_WRITE   0x40000000UL
#define GENERIC_EXECUTE 0x20000000UL
#define GENERIC_ALL     0x10000000UL
// These are specific rights in the low bits, while the GENERIC_ values sit in the top four, so
// both kinds can be combined in one dwDesiredAccess.
#define FILE_READ_DATA       0x0001
#define FILE_WRITE_DATA      0x0002
#define FILE_APPEND_DATA     0x0004
#define FILE_READ_ATTRIBUTES 0x0080
#define DELETE               0x00010000L
#define FILE_SHARE_READ   0x00000001
#define FILE_SHARE_WRITE  0x00000002
#define FILE_SHARE_DELETE 0x00000004
// The dispositions are alternatives, not bits: CREATE_NEW | CREATE_ALWAYS would be 3, which is
// OPEN_EXISTING.
#define CREATE_NEW        1
#define CREATE_ALWAYS     2
#define OPEN_EXISTING     3
#define OPEN_ALWAYS       4
#define TRUNCATE_EXISTING 5
#define FILE_ATTRIBUTE_READONLY  0x00000001
#define FILE_ATTRIBUTE_HIDDEN    0x00000002
#define FILE_ATTRIBUTE_SYSTEM    0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE   0x00000020
#define FILE_ATTRIBUTE_NORMAL    0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
// A symbolic link (the entry itself, not what it names); IO_REPARSE_TAG_SYMLINK in the find
// data's dwReserved0.
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400
#define IO_REPARSE_TAG_SYMLINK       0xA000000CL
// The FILE_FLAG_ values share dwFlagsAndAttributes with the attributes above and use only the top
// byte, so the two sets never collide: FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE is
// 0x04000080.
#define FILE_FLAG_WRITE_THROUGH      0x80000000UL
#define FILE_FLAG_OVERLAPPED         0x40000000UL
#define FILE_FLAG_NO_BUFFERING       0x20000000UL
#define FILE_FLAG_RANDOM_ACCESS      0x10000000UL
#define FILE_FLAG_SEQUENTIAL_SCAN    0x08000000UL
#define FILE_FLAG_DELETE_ON_CLOSE    0x04000000UL
#define FILE_FLAG_BACKUP_SEMANTICS   0x02000000UL
// All bits are set, so compare with this value before testing single attributes; otherwise a
// failed query looks like a read-only, hidden directory.
#define INVALID_FILE_ATTRIBUTES  ((DWORD)-1)
// This is also a possible low half of a real size, for example of a file of 0xFFFFFFFF bytes, so a
// caller of GetFileSize has to consult GetLastError to tell the two apart.
#define INVALID_FILE_SIZE        ((DWORD)0xFFFFFFFF)
#define INVALID_SET_FILE_POINTER ((DWORD)-1)
#define FILE_BEGIN   0
#define FILE_CURRENT 1
#define FILE_END     2
// File types are values to compare for equality: FILE_TYPE_PIPE (3) has the bits of both
// FILE_TYPE_DISK and FILE_TYPE_CHAR.
#define FILE_TYPE_UNKNOWN 0x0000
#define FILE_TYPE_DISK    0x0001
#define FILE_TYPE_CHAR    0x0002
#define FILE_TYPE_PIPE    0x0003
#define MOVEFILE_REPLACE_EXISTING   0x00000001
#define MOVEFILE_COPY_ALLOWED       0x00000002
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x00000004
#define MOVEFILE_WRITE_THROUGH      0x00000008
#define REPLACEFILE_WRITE_THROUGH       0x00000001
#define REPLACEFILE_IGNORE_MERGE_ERRORS 0x00000002
#define REPLACEFILE_IGNORE_ACL_ERRORS   0x00000004
#define ERROR_UNABLE_TO_REMOVE_REPLACED   1175L
#define ERROR_UNABLE_TO_MOVE_REPLACEMENT  1176L
#define ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 1177L

typedef struct _OVERLAPPED {
  ULONG_PTR Internal;
  ULONG_PTR InternalHigh;
  // Offset and OffsetHigh form one 64-bit file position; Pointer overlays the same storage, so
  // setting one overwrites the other.
  union { struct { DWORD Offset; DWORD OffsetHigh; }; PVOID Pointer; };
  HANDLE hEvent;
} OVERLAPPED, *LPOVERLAPPED;

// The fields before the names take 4 + 3 * 8 + 4 * 4 = 44 bytes; with 260 and 14 for the names
// that makes 318, padded to the 320 asserted below.
typedef struct _WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  // The high half comes first, so the pair can't be read as one little-endian 64-bit number. Join
  // them as ((ULONGLONG)high << 32) | low: a file of 5 GiB has high 1 and low 0x40000000.
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  // MAX_PATH counts the closing zero, and the field holds the entry's name without its folder, so
  // the caller has to prepend the searched path.
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
} WIN32_FIND_DATAA, *PWIN32_FIND_DATAA, *LPWIN32_FIND_DATAA;
// The fields match the ANSI record up to cFileName; from there the offsets differ because each
// character takes two bytes, so the two records can't be cast to each other.
typedef struct _WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
} WIN32_FIND_DATAW, *PWIN32_FIND_DATAW, *LPWIN32_FIND_DATAW;
typedef WIN32_FIND_DATAA WIN32_FIND_DATA;
typedef LPWIN32_FIND_DATAA LPWIN32_FIND_DATA;

// GetFileExMaxInfoLevel only marks the end of the range; GetFileExInfoStandard (0) is the one
// level that names a record, the one below.
typedef enum _GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard, GetFileExMaxInfoLevel } GET_FILEEX_INFO_LEVELS;
// These 36 bytes have the order of the first fields of the find data, without the reserved fields
// and names.
typedef struct _WIN32_FILE_ATTRIBUTE_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
} WIN32_FILE_ATTRIBUTE_DATA, *LPWIN32_FILE_ATTRIBUTE_DATA;

// Failure is reported as INVALID_HANDLE_VALUE, not NULL, so a plain null test misses it.
W32_API HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                  LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                                  DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
// On a disk file, success with zero bytes read means the end of the file, so a read loop has to
// check the count as well as the result.
W32_API BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                             LPOVERLAPPED lpOverlapped);
W32_API BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
                              LPOVERLAPPED lpOverlapped);
// The distance is signed. With lpDistanceToMoveHigh NULL it is a 32-bit move; otherwise the
// pointed-to LONG supplies the high half and receives the high half of the new position.
W32_API DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod);
W32_API BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                                     DWORD dwMoveMethod);
W32_API DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
W32_API BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize);
W32_API DWORD WINAPI GetFileType(HANDLE hFile);
W32_API BOOL WINAPI SetEndOfFile(HANDLE hFile);
W32_API BOOL WINAPI FlushFileBuffers(HANDLE hFile);
W32_API BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime, LPFILETIME lpLastWriteTime);
W32_API BOOL WINAPI SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime, const FILETIME* lpLastAccessTime,
                                const FILETIME* lpLastWriteTime);
// Offset and length are each 64 bits in two halves, low half first. UnlockFile has to name exactly
// a range that was locked, not a part of it.
W32_API BOOL WINAPI LockFile(HANDLE hFile, DWORD dwFileOffsetLow, DWORD dwFileOffsetHigh,
                             DWORD nNumberOfBytesToLockLow, DWORD nNumberOfBytesToLockHigh);
W32_API BOOL WINAPI UnlockFile(HANDLE hFile, DWORD dwFileOffsetLow, DWORD dwFileOffsetHigh,
                               DWORD nNumberOfBytesToUnlockLow, DWORD nNumberOfBytesToUnlockHigh);
W32_API BOOL WINAPI DeleteFileA(LPCSTR lpFileName);
W32_API BOOL WINAPI MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName);
W32_API BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags);
// The replacement takes the replaced file's name and keeps its attributes: the permission bits
// (and, where the caller may give it, the owner) of the replaced file; a link as the replaced name
// replaces the file it names.  Both must exist on one file system.  Backup copies are not made
// here: a backup name fails with ERROR_INVALID_PARAMETER.
W32_API BOOL WINAPI ReplaceFileA(LPCSTR lpReplacedFileName, LPCSTR lpReplacementFileName, LPCSTR lpBackupFileName,
                                 DWORD dwReplaceFlags, LPVOID lpExclude, LPVOID lpReserved);
W32_API BOOL WINAPI CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists);
W32_API BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
W32_API BOOL WINAPI RemoveDirectoryA(LPCSTR lpPathName);
// The first match is already in the record on return, so a loop handles it before calling
// FindNextFile. Failure is INVALID_HANDLE_VALUE, and the handle is released with FindClose, not
// CloseHandle.
W32_API HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData);
W32_API BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData);
W32_API BOOL WINAPI FindClose(HANDLE hFindFile);
W32_API DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName);
W32_API BOOL WINAPI SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes);
// lpFileInformation is untyped because the level decides the record: for GetFileExInfoStandard it
// must point to a WIN32_FILE_ATTRIBUTE_DATA.
W32_API BOOL WINAPI GetFileAttributesExA(LPCSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId, LPVOID lpFileInformation);
// On success the result is the length without the closing zero; when the buffer is too small it is
// the size needed with it. A result of nBufferLength or more therefore means that the buffer holds
// no usable path.
W32_API DWORD WINAPI GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart);
W32_API DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer);
W32_API BOOL WINAPI SetCurrentDirectoryA(LPCSTR lpPathName);
W32_API DWORD WINAPI GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer);
// With uUnique 0 a free name is found and the file created, so the caller has to delete it; a
// nonzero value only forms the name. lpTempFileName has no length argument and needs room for
// MAX_PATH characters.
W32_API UINT WINAPI GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName);

// Wide forms: the same rules, the names in UTF-16.
W32_API HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                  LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                                  DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
W32_API BOOL WINAPI DeleteFileW(LPCWSTR lpFileName);
W32_API BOOL WINAPI CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists);
W32_API BOOL WINAPI MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags);
W32_API BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
W32_API BOOL WINAPI RemoveDirectoryW(LPCWSTR lpPathName);
W32_API DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName);
W32_API BOOL WINAPI SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes);
W32_API HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData);
W32_API BOOL WINAPI FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData);
W32_API DWORD WINAPI GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer, LPWSTR* lpFilePart);
W32_API DWORD WINAPI GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer);
W32_API BOOL WINAPI SetCurrentDirectoryW(LPCWSTR lpPathName);
// Free space of the file system that holds the folder: for the caller (what it may still write),
// in all, and free.
W32_API BOOL WINAPI GetDiskFreeSpaceExA(LPCSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                                        PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes);
W32_API BOOL WINAPI GetDiskFreeSpaceExW(LPCWSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                                        PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes);

// Plain macros, with no switch for UNICODE: wide forms must be called with their W suffix. They
// also rename any other identifier spelled this way, such as a class method called DeleteFile.
#define CreateFile CreateFileA
#define DeleteFile DeleteFileA
#define MoveFile MoveFileA
#define MoveFileEx MoveFileExA
#define CopyFile CopyFileA
#define ReplaceFile ReplaceFileA
#define CreateDirectory CreateDirectoryA
#define RemoveDirectory RemoveDirectoryA
#define FindFirstFile FindFirstFileA
#define FindNextFile FindNextFileA
#define GetFileAttributes GetFileAttributesA
#define SetFileAttributes SetFileAttributesA
#define GetFileAttributesEx GetFileAttributesExA
#define GetFullPathName GetFullPathNameA
#define GetCurrentDirectory GetCurrentDirectoryA
#define SetCurrentDirectory SetCurrentDirectoryA
#define GetTempPath GetTempPathA
#define GetTempFileName GetTempFileNameA
#define GetDiskFreeSpaceEx GetDiskFreeSpaceExA

#ifdef __cplusplus
// These hold only with 4-byte pointers and handles: a 64-bit build would make OVERLAPPED 32 bytes
// and stop here.
static_assert(sizeof(WIN32_FIND_DATAA) == 320, "WIN32_FIND_DATAA size");
static_assert(sizeof(OVERLAPPED) == 20, "OVERLAPPED size");
#endif
