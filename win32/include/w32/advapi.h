// The registry and the security calls (ADVAPI32).  The registry is a store of the layer's own,
// kept in files per user and per machine; declared as on 32-bit Windows (ANSI entry points).
//
// Where it lives: $XDG_CONFIG_HOME/zqw32/registry/ (XDG_CONFIG_HOME unset or empty: ~/.config),
// user.reg for HKEY_CURRENT_USER and machine.reg for HKEY_LOCAL_MACHINE.  HKEY_CLASSES_ROOT is
// a view of HKCU\Software\Classes that falls back to HKLM\Software\Classes on reads; it writes
// to HKCU.  HKEY_LOCAL_MACHINE is written by administrators only (the effective user root):
// other processes get ERROR_ACCESS_DENIED when they ask for write access there, as a standard
// user does on Windows.  Every change is written through at once (the whole file rewritten and
// renamed over the old one, under a lock), so other processes see it and none loses another's.
// HKEY_USERS and the other predefined keys are not kept: they answer ERROR_INVALID_HANDLE.
#pragma once
#include "types.h"
#include "kernel.h"

#define HKEY_CLASSES_ROOT   ((HKEY)(ULONG_PTR)((LONG)0x80000000))
#define HKEY_CURRENT_USER   ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE  ((HKEY)(ULONG_PTR)((LONG)0x80000002))
#define HKEY_USERS          ((HKEY)(ULONG_PTR)((LONG)0x80000003))

typedef DWORD ACCESS_MASK;
typedef ACCESS_MASK REGSAM;
typedef HKEY* PHKEY;

#define REG_NONE      0
#define REG_SZ        1
#define REG_EXPAND_SZ 2
#define REG_BINARY    3
#define REG_DWORD     4
#define REG_MULTI_SZ  7

// Access rights.
#define DELETE                 0x00010000L
#define READ_CONTROL           0x00020000L
#define WRITE_DAC              0x00040000L
#define WRITE_OWNER            0x00080000L
#define MAXIMUM_ALLOWED        0x02000000L
#define KEY_QUERY_VALUE        0x0001
#define KEY_SET_VALUE          0x0002
#define KEY_CREATE_SUB_KEY     0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY             0x0010
#define KEY_CREATE_LINK        0x0020
#define KEY_WOW64_64KEY        0x0100
#define KEY_WOW64_32KEY        0x0200
#define KEY_READ               0x20019
#define KEY_WRITE              0x20006
#define KEY_EXECUTE            0x20019
#define KEY_ALL_ACCESS         0xF003F

#define REG_OPTION_NON_VOLATILE 0x00000000
#define REG_CREATED_NEW_KEY     0x00000001
#define REG_OPENED_EXISTING_KEY 0x00000002

// The registry's own errors.
#define ERROR_BADDB            1009L
#define ERROR_BADKEY           1010L
#define ERROR_CANTOPEN         1011L
#define ERROR_CANTREAD         1012L
#define ERROR_CANTWRITE        1013L
#define ERROR_KEY_DELETED      1018L

// Handles of keys are the layer's own (RegCloseKey closes them, CloseHandle does not); a key
// deleted while a handle to it is open makes that handle answer ERROR_KEY_DELETED.  Subkeys
// enumerate in the order Windows keeps them (names compared without regard to case), values in
// the order they were first set.  Key names are compared without regard to case and keep the
// case they were created with; a name part holds at most 255 characters, a value name at most
// 16383.  The options of RegCreateKeyEx and the security attributes are not kept.
W32_API LONG WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
W32_API LONG WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                                    REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                                    LPDWORD lpdwDisposition);
W32_API LONG WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                                     LPDWORD lpcbData);
W32_API LONG WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                                   DWORD cbData);
W32_API LONG WINAPI RegCloseKey(HKEY hKey);
W32_API LONG WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey);
W32_API LONG WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);
W32_API LONG WINAPI RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey);
W32_API LONG WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                                  LPSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime);
W32_API LONG WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                                  LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
W32_API LONG WINAPI RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                                     LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                                     LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                                     LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime);
// The forms of 16-bit Windows: the key opened or created with every right the caller may have;
// RegQueryValueA and RegSetValueA read and write the default value (a string) of a subkey.
W32_API LONG WINAPI RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);
W32_API LONG WINAPI RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);
W32_API LONG WINAPI RegQueryValueA(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, PLONG lpcbData);
W32_API LONG WINAPI RegSetValueA(HKEY hKey, LPCSTR lpSubKey, DWORD dwType, LPCSTR lpData, DWORD cbData);
// Every change is on disk when its call returns: nothing to flush.
W32_API LONG WINAPI RegFlushKey(HKEY hKey);
#define RegOpenKeyEx RegOpenKeyExA
#define RegCreateKeyEx RegCreateKeyExA
#define RegQueryValueEx RegQueryValueExA
#define RegSetValueEx RegSetValueExA
#define RegDeleteKey RegDeleteKeyA
#define RegDeleteValue RegDeleteValueA
#define RegDeleteTree RegDeleteTreeA
#define RegEnumKeyEx RegEnumKeyExA
#define RegEnumValue RegEnumValueA
#define RegQueryInfoKey RegQueryInfoKeyA
#define RegOpenKey RegOpenKeyA
#define RegCreateKey RegCreateKeyA
#define RegQueryValue RegQueryValueA
#define RegSetValue RegSetValueA

// ---- security identifiers and tokens -------------------------------------------------------
// One user runs everything: its token holds the groups Everyone, Users and Authenticated Users,
// and the built-in Administrators group exactly when the effective user is root, which is then
// also what an elevated token means.
typedef PVOID PSID;
typedef struct _SID_IDENTIFIER_AUTHORITY {
  BYTE Value[6];
} SID_IDENTIFIER_AUTHORITY, *PSID_IDENTIFIER_AUTHORITY;
typedef struct _SID {
  BYTE Revision;
  BYTE SubAuthorityCount;
  SID_IDENTIFIER_AUTHORITY IdentifierAuthority;
  DWORD SubAuthority[1];
} SID, *PISID;
#define SID_REVISION            1
#define SID_MAX_SUB_AUTHORITIES 15
#define SECURITY_NULL_SID_AUTHORITY  {0, 0, 0, 0, 0, 0}
#define SECURITY_WORLD_SID_AUTHORITY {0, 0, 0, 0, 0, 1}
#define SECURITY_NT_AUTHORITY        {0, 0, 0, 0, 0, 5}
#define SECURITY_WORLD_RID               0x00000000L
#define SECURITY_AUTHENTICATED_USER_RID  0x0000000BL
#define SECURITY_BUILTIN_DOMAIN_RID      0x00000020L
#define DOMAIN_ALIAS_RID_ADMINS          0x00000220L
#define DOMAIN_ALIAS_RID_USERS           0x00000221L

#define ERROR_NO_TOKEN                1008L
#define ERROR_NO_IMPERSONATION_TOKEN  1309L
#define ERROR_INVALID_SID             1337L

#define TOKEN_DUPLICATE  0x0002
#define TOKEN_IMPERSONATE 0x0004
#define TOKEN_QUERY      0x0008
#define TOKEN_READ       0x00020008L
#define TOKEN_ALL_ACCESS 0x000F01FFL

typedef enum _TOKEN_INFORMATION_CLASS {
  TokenUser = 1,
  TokenGroups,
  TokenPrivileges,
  TokenOwner,
  TokenPrimaryGroup,
  TokenDefaultDacl,
  TokenSource,
  TokenType,
  TokenImpersonationLevel,
  TokenStatistics,
  TokenRestrictedSids,
  TokenSessionId,
  TokenGroupsAndPrivileges,
  TokenSessionReference,
  TokenSandBoxInert,
  TokenAuditPolicy,
  TokenOrigin,
  TokenElevationType,
  TokenLinkedToken,
  TokenElevation,
} TOKEN_INFORMATION_CLASS, *PTOKEN_INFORMATION_CLASS;
typedef struct _TOKEN_ELEVATION {
  DWORD TokenIsElevated;
} TOKEN_ELEVATION, *PTOKEN_ELEVATION;

// A new SID (freed with FreeSid) of up to 8 sub-authorities.
W32_API BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority, BYTE nSubAuthorityCount,
                                             DWORD nSubAuthority0, DWORD nSubAuthority1, DWORD nSubAuthority2,
                                             DWORD nSubAuthority3, DWORD nSubAuthority4, DWORD nSubAuthority5,
                                             DWORD nSubAuthority6, DWORD nSubAuthority7, PSID* pSid);
// NULL when freed, else the SID.
W32_API PVOID WINAPI FreeSid(PSID pSid);
W32_API BOOL WINAPI EqualSid(PSID pSid1, PSID pSid2);
W32_API BOOL WINAPI IsValidSid(PSID pSid);
// TokenHandle NULL: the calling thread's token.  A token from OpenProcessToken is a primary
// token, which Windows refuses here (ERROR_NO_IMPERSONATION_TOKEN); so does the layer.
W32_API BOOL WINAPI CheckTokenMembership(HANDLE TokenHandle, PSID SidToCheck, PBOOL IsMember);
// The token of the user the process runs as; closed with CloseHandle.
W32_API BOOL WINAPI OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle);
// TokenElevation only; other classes fail with ERROR_INVALID_PARAMETER.
W32_API BOOL WINAPI GetTokenInformation(HANDLE TokenHandle, TOKEN_INFORMATION_CLASS TokenInformationClass,
                                        LPVOID TokenInformation, DWORD TokenInformationLength, PDWORD ReturnLength);

// ---- security descriptors and access lists ----------------------------------------------------
// Kept as Windows lays them out (absolute descriptors, ACLs of ACEs each followed by its SID), so
// code may build and read them as it would there.  Nothing checks access against them here:
// named objects are the user's own (a per-user folder), so a descriptor given to CreateEvent and
// the like is taken and not enforced.
typedef PVOID PSECURITY_DESCRIPTOR;
typedef WORD SECURITY_DESCRIPTOR_CONTROL, *PSECURITY_DESCRIPTOR_CONTROL;
typedef struct _ACL {
  BYTE AclRevision;
  BYTE Sbz1;
  WORD AclSize;
  WORD AceCount;
  WORD Sbz2;
} ACL, *PACL;
typedef struct _ACE_HEADER {
  BYTE AceType;
  BYTE AceFlags;
  WORD AceSize;
} ACE_HEADER, *PACE_HEADER;
typedef struct _ACCESS_ALLOWED_ACE {
  ACE_HEADER Header;
  ACCESS_MASK Mask;
  DWORD SidStart;
} ACCESS_ALLOWED_ACE, *PACCESS_ALLOWED_ACE;
typedef struct _ACCESS_DENIED_ACE {
  ACE_HEADER Header;
  ACCESS_MASK Mask;
  DWORD SidStart;
} ACCESS_DENIED_ACE, *PACCESS_DENIED_ACE;
typedef struct _SECURITY_DESCRIPTOR {
  BYTE Revision;
  BYTE Sbz1;
  SECURITY_DESCRIPTOR_CONTROL Control;
  PSID Owner;
  PSID Group;
  PACL Sacl;
  PACL Dacl;
} SECURITY_DESCRIPTOR, *PISECURITY_DESCRIPTOR;
#define ACL_REVISION                   2
#define ACCESS_ALLOWED_ACE_TYPE        0x0
#define ACCESS_DENIED_ACE_TYPE         0x1
#define OBJECT_INHERIT_ACE             0x1
#define CONTAINER_INHERIT_ACE          0x2
#define NO_PROPAGATE_INHERIT_ACE       0x4
#define INHERIT_ONLY_ACE               0x8
#define VALID_INHERIT_FLAGS            0x1F
#define NO_INHERITANCE                 0x0
#define SECURITY_DESCRIPTOR_REVISION   1
#define SECURITY_DESCRIPTOR_MIN_LENGTH (sizeof(SECURITY_DESCRIPTOR))
#define SE_DACL_PRESENT                0x0004
#define SE_DACL_DEFAULTED              0x0008
#define SE_SELF_RELATIVE               0x8000
#define STANDARD_RIGHTS_REQUIRED       0x000F0000L
#define ERROR_UNKNOWN_REVISION         1305L
#define ERROR_INVALID_ACL              1336L
#define ERROR_INVALID_SECURITY_DESCR   1338L

typedef enum _ACCESS_MODE {
  NOT_USED_ACCESS = 0,
  GRANT_ACCESS,
  SET_ACCESS,
  DENY_ACCESS,
  REVOKE_ACCESS,
  SET_AUDIT_SUCCESS,
  SET_AUDIT_FAILURE
} ACCESS_MODE;
typedef enum _MULTIPLE_TRUSTEE_OPERATION { NO_MULTIPLE_TRUSTEE, TRUSTEE_IS_IMPERSONATE } MULTIPLE_TRUSTEE_OPERATION;
typedef enum _TRUSTEE_FORM {
  TRUSTEE_IS_SID,
  TRUSTEE_IS_NAME,
  TRUSTEE_BAD_FORM,
  TRUSTEE_IS_OBJECTS_AND_SID,
  TRUSTEE_IS_OBJECTS_AND_NAME
} TRUSTEE_FORM;
typedef enum _TRUSTEE_TYPE {
  TRUSTEE_IS_UNKNOWN,
  TRUSTEE_IS_USER,
  TRUSTEE_IS_GROUP,
  TRUSTEE_IS_DOMAIN,
  TRUSTEE_IS_ALIAS,
  TRUSTEE_IS_WELL_KNOWN_GROUP,
  TRUSTEE_IS_DELETED,
  TRUSTEE_IS_INVALID,
  TRUSTEE_IS_COMPUTER
} TRUSTEE_TYPE;
typedef struct _TRUSTEE_A {
  struct _TRUSTEE_A* pMultipleTrustee;
  MULTIPLE_TRUSTEE_OPERATION MultipleTrusteeOperation;
  TRUSTEE_FORM TrusteeForm;
  TRUSTEE_TYPE TrusteeType;
  LPSTR ptstrName;  // TRUSTEE_IS_SID: the SID
} TRUSTEE_A, *PTRUSTEE_A;
typedef struct _EXPLICIT_ACCESS_A {
  DWORD grfAccessPermissions;
  ACCESS_MODE grfAccessMode;
  DWORD grfInheritance;
  TRUSTEE_A Trustee;
} EXPLICIT_ACCESS_A, *PEXPLICIT_ACCESS_A;
typedef TRUSTEE_A TRUSTEE;
typedef PTRUSTEE_A PTRUSTEE;
typedef EXPLICIT_ACCESS_A EXPLICIT_ACCESS;
typedef PEXPLICIT_ACCESS_A PEXPLICIT_ACCESS;

// An absolute descriptor of the revision given, with no owner, group or lists.
W32_API BOOL WINAPI InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD dwRevision);
// The descriptor's DACL: present or not, the list kept by address (the caller keeps it alive).
W32_API BOOL WINAPI SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL bDaclPresent, PACL pDacl,
                                              BOOL bDaclDefaulted);
W32_API BOOL WINAPI GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, LPBOOL lpbDaclPresent,
                                              PACL* pDacl, LPBOOL lpbDaclDefaulted);
// A new ACL (freed with LocalFree) of the entries (trustees given by SID) and, after them, the
// entries of the old list that remain: deny entries first, then grants; SET_ACCESS and
// REVOKE_ACCESS drop the old list's entries of their trustee.  ERROR_SUCCESS or the error.
W32_API DWORD WINAPI SetEntriesInAclA(ULONG cCountOfExplicitEntries, PEXPLICIT_ACCESS_A pListOfExplicitEntries,
                                      PACL OldAcl, PACL* NewAcl);
#define SetEntriesInAcl SetEntriesInAclA
W32_API BOOL WINAPI GetAce(PACL pAcl, DWORD dwAceIndex, LPVOID* pAce);
