// Security identifiers and access tokens, answered for the one user everything here runs as.
//
// The token of every process and thread is that user's.  It holds the groups Everyone (S-1-1-0),
// Authenticated Users (S-1-5-11) and Users (S-1-5-32-545); the built-in Administrators group
// (S-1-5-32-544) only when the process is an administrator - the effective user is root - which
// is also what an elevated token means (there is no elevation to ask for).
#include "advapi_internal.h"
#include "object.h"

#include <w32/testhooks.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

using namespace w32;

namespace {

std::atomic<int> gAdminMode{-1};

// A token object behind a handle (CloseHandle ends it).
struct Token : Object {
  Token() : Object(Kind::Other) {}
};

constexpr BYTE kMaxSubAuthorities = 8;  // what AllocateAndInitializeSid can make

bool validSid(const SID* s) {
  return s && s->Revision == SID_REVISION && s->SubAuthorityCount <= SID_MAX_SUB_AUTHORITIES;
}

DWORD sidLength(const SID* s) { return 8 + 4u * s->SubAuthorityCount; }

bool sidIs(const SID* s, BYTE authority, std::initializer_list<DWORD> rids) {
  static const BYTE zero[5] = {};
  if (s->SubAuthorityCount != rids.size() || std::memcmp(s->IdentifierAuthority.Value, zero, 5) != 0 ||
      s->IdentifierAuthority.Value[5] != authority)
    return false;
  size_t i = 0;
  for (DWORD r : rids)
    if (s->SubAuthority[i++] != r) return false;
  return true;
}

// Whether the user's token holds the SID as a group (or as the user: no SID names it here).
bool tokenHolds(const SID* s) {
  if (sidIs(s, 1, {SECURITY_WORLD_RID})) return true;
  if (sidIs(s, 5, {SECURITY_AUTHENTICATED_USER_RID})) return true;
  if (sidIs(s, 5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS})) return true;
  if (sidIs(s, 5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS})) return advapi::isAdministrator();
  return false;
}

bool isToken(HANDLE h) {
  Object* o = fromHandle(h);
  if (!o) return false;
  bool token = dynamic_cast<Token*>(o) != nullptr;
  o->unref();
  if (!token) SetLastError(ERROR_INVALID_HANDLE);
  return token;
}

}  // namespace

bool w32::advapi::isAdministrator() {
  int mode = gAdminMode.load();
  return mode < 0 ? geteuid() == 0 : mode != 0;
}

extern "C" {

void w32SetAdministrator(int mode) { gAdminMode.store(mode < 0 ? -1 : mode != 0); }

BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD r0, DWORD r1, DWORD r2,
                                     DWORD r3, DWORD r4, DWORD r5, DWORD r6, DWORD r7, PSID* out) {
  if (!authority || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *out = nullptr;
  if (count > kMaxSubAuthorities) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  // At least the size of the record, so that its fields can be read whatever the count.
  SID* s = static_cast<SID*>(std::calloc(1, 8 + 4 * static_cast<size_t>(count < 1 ? 1 : count)));
  if (!s) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  s->Revision = SID_REVISION;
  s->SubAuthorityCount = count;
  s->IdentifierAuthority = *authority;
  const DWORD rids[kMaxSubAuthorities] = {r0, r1, r2, r3, r4, r5, r6, r7};
  for (BYTE i = 0; i < count; i++) s->SubAuthority[i] = rids[i];
  *out = s;
  return TRUE;
}

PVOID WINAPI FreeSid(PSID sid) {
  std::free(sid);
  return nullptr;
}

BOOL WINAPI IsValidSid(PSID sid) { return validSid(static_cast<const SID*>(sid)); }

BOOL WINAPI EqualSid(PSID a, PSID b) {
  const SID* x = static_cast<const SID*>(a);
  const SID* y = static_cast<const SID*>(b);
  if (!validSid(x) || !validSid(y)) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return sidLength(x) == sidLength(y) && std::memcmp(x, y, sidLength(x)) == 0;
}

BOOL WINAPI CheckTokenMembership(HANDLE token, PSID sid, PBOOL member) {
  if (!member) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *member = FALSE;
  if (token) {
    if (!isToken(token)) return FALSE;
    SetLastError(ERROR_NO_IMPERSONATION_TOKEN);  // a process's token is a primary one
    return FALSE;
  }
  const SID* s = static_cast<const SID*>(sid);
  if (!validSid(s)) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  *member = tokenHolds(s) ? TRUE : FALSE;
  return TRUE;
}

BOOL WINAPI OpenProcessToken(HANDLE process, DWORD, PHANDLE out) {
  if (!out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *out = nullptr;
  Object* p = fromHandle(process, Kind::Process);
  if (!p) return FALSE;
  p->unref();
  Token* t = new Token;
  *out = newHandle(t);
  t->unref();
  return *out != nullptr;
}

BOOL WINAPI GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS what, LPVOID info, DWORD size, PDWORD needed) {
  if (!isToken(token)) return FALSE;
  if (what != TokenElevation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (needed) *needed = sizeof(TOKEN_ELEVATION);
  if (!info || size < sizeof(TOKEN_ELEVATION)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  static_cast<TOKEN_ELEVATION*>(info)->TokenIsElevated = advapi::isAdministrator() ? 1 : 0;
  return TRUE;
}

}  // extern "C"
