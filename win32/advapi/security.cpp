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
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace w32;

namespace {

// -1 leaves the answer to the effective user id; 0 or 1, set through w32SetAdministrator, forces
// it. Group membership and elevation both read it by way of isAdministrator, so the two agree. It
// is atomic since one thread may set it while another asks.
std::atomic<int> gAdminMode{-1};

// A token object behind a handle (CloseHandle ends it).
struct Token : Object {
  // Kind::Other does not mark the object as a token, which is why isToken goes by the dynamic
  // type.
  Token() : Object(Kind::Other) {}
};

constexpr BYTE kMaxSubAuthorities = 8;  // what AllocateAndInitializeSid can make

// A null pointer counts as invalid, so callers pass theirs on unchecked. This has to come before
// sidLength is used to read or compare a SID, as the length follows from the count tested here.
bool validSid(const SID* s) {
  return s && s->Revision == SID_REVISION && s->SubAuthorityCount <= SID_MAX_SUB_AUTHORITIES;
}

// Revision, count and authority take 8 bytes, each sub-authority 4 more: S-1-1-0 has one and takes
// 12 bytes, S-1-5-32-544 has two and takes 16.
DWORD sidLength(const SID* s) { return 8 + 4u * s->SubAuthorityCount; }

// The authority is six bytes, highest first, so a small one such as 5 is five zero bytes and then
// a 5. Comparing the counts first keeps the loop within the SID's own sub-authorities.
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

// One entry of an access list being made: its type, flags, mask and SID.
struct AceEntry {
  BYTE type;
  BYTE flags;
  ACCESS_MASK mask;
  // Points into the caller's SID or list and is no copy, so an entry is usable only as long as
  // that memory stays in place.
  const SID* sid;
};

// The entries of a sound list, in order; false when the list is damaged.
bool readAcl(const ACL* acl, std::vector<AceEntry>* out) {
  // AclSize bounds every read below, so a list that claims less than its own header is refused
  // first.
  if (acl->AclRevision < ACL_REVISION || acl->AclSize < sizeof(ACL)) return false;
  const BYTE* base = reinterpret_cast<const BYTE*>(acl);
  DWORD at = sizeof(ACL);
  for (WORD i = 0; i < acl->AceCount; i++) {
    // The entry's header must lie inside the list before its AceSize can be read.
    if (at + sizeof(ACE_HEADER) > acl->AclSize) return false;
    const ACE_HEADER* h = reinterpret_cast<const ACE_HEADER*>(base + at);
    // The smallest entry is 16 bytes: 8 of header and mask, and 8 for a SID without
    // sub-authorities. This also rules out a size of 0, with which the walk would not advance.
    if (h->AceSize < sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + 8 || at + h->AceSize > acl->AclSize) return false;
    const ACCESS_ALLOWED_ACE* a = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(h);
    const SID* sid = reinterpret_cast<const SID*>(&a->SidStart);
    DWORD sidRoom = h->AceSize - (sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD));
    // The SID's own count has to agree with the room its entry leaves. An entry of 20 bytes leaves
    // 12, enough for one sub-authority; a count of 2 would need 16 and makes the list damaged.
    if (sid->SubAuthorityCount > SID_MAX_SUB_AUTHORITIES || sidLength(sid) > sidRoom) return false;
    out->push_back({h->AceType, h->AceFlags, a->Mask, sid});
    at += h->AceSize;
  }
  return true;
}

// Equal lengths are required first, so memcmp cannot run past the shorter SID. Both must have had
// their counts checked, by validSid or readAcl.
bool sameSid(const SID* a, const SID* b) { return sidLength(a) == sidLength(b) && std::memcmp(a, b, sidLength(a)) == 0; }

bool isToken(HANDLE h) {
  Object* o = fromHandle(h);
  if (!o) return false;
  // The type is read before unref, which may let go of the last reference.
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

// Any negative mode goes back to asking the system, any other non-zero one means administrator: -7
// is stored as -1, 5 as 1.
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
  // Pairs with the calloc in AllocateAndInitializeSid; free accepts null.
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
  // FALSE stands both for different SIDs and for an invalid one; clearing the last error lets the
  // caller tell them apart.
  SetLastError(ERROR_SUCCESS);
  return sidLength(x) == sidLength(y) && std::memcmp(x, y, sidLength(x)) == 0;
}

BOOL WINAPI CheckTokenMembership(HANDLE token, PSID sid, PBOOL member) {
  if (!member) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *member = FALSE;
  // A null token asks about the user everything runs as, the one case that gets an answer. A real
  // token handle fails with its own error, a handle to something else with that of isToken.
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
  // The lookup only proves that the handle names a process. The token keeps nothing of it, so the
  // reference goes back at once.
  p->unref();
  Token* t = new Token;
  *out = newHandle(t);
  // Gives up the creator's reference, leaving the handle to keep the token alive.
  t->unref();
  return *out != nullptr;
}

BOOL WINAPI GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS what, LPVOID info, DWORD size, PDWORD needed) {
  if (!isToken(token)) return FALSE;
  if (what != TokenElevation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Written before the buffer is tested, so a caller can learn the size by passing a null buffer:
  // it gets FALSE, ERROR_INSUFFICIENT_BUFFER and the size.
  if (needed) *needed = sizeof(TOKEN_ELEVATION);
  if (!info || size < sizeof(TOKEN_ELEVATION)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  static_cast<TOKEN_ELEVATION*>(info)->TokenIsElevated = advapi::isAdministrator() ? 1 : 0;
  return TRUE;
}

BOOL WINAPI InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, DWORD revision) {
  if (!descriptor) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (revision != SECURITY_DESCRIPTOR_REVISION) {
    SetLastError(ERROR_UNKNOWN_REVISION);
    return FALSE;
  }
  // Zeroed control bits mean the absolute form with no DACL present. The two DACL calls below
  // check the revision set here, so this call has to come first.
  std::memset(descriptor, 0, sizeof(SECURITY_DESCRIPTOR));
  static_cast<SECURITY_DESCRIPTOR*>(descriptor)->Revision = SECURITY_DESCRIPTOR_REVISION;
  return TRUE;
}

BOOL WINAPI SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL present, PACL dacl, BOOL defaulted) {
  SECURITY_DESCRIPTOR* d = static_cast<SECURITY_DESCRIPTOR*>(descriptor);
  if (!d) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (d->Revision != SECURITY_DESCRIPTOR_REVISION) {
    SetLastError(ERROR_UNKNOWN_REVISION);
    return FALSE;
  }
  // A self-relative descriptor holds offsets where this form holds pointers, so a pointer cannot
  // be stored in it.
  if (d->Control & SE_SELF_RELATIVE) {
    SetLastError(ERROR_INVALID_SECURITY_DESCR);
    return FALSE;
  }
  // Both bits are cleared first, so that a defaulted mark from an earlier call does not outlive
  // its list.
  d->Control = static_cast<SECURITY_DESCRIPTOR_CONTROL>(d->Control & ~(SE_DACL_PRESENT | SE_DACL_DEFAULTED));
  if (present) {
    d->Control |= SE_DACL_PRESENT;
    if (defaulted) d->Control |= SE_DACL_DEFAULTED;
    // The pointer is stored and the list not copied: the caller must keep it as long as the
    // descriptor is used. A null list marked present differs from no list, and
    // GetSecurityDescriptorDacl reports the difference in its present flag.
    d->Dacl = dacl;
  } else {
    d->Dacl = nullptr;
  }
  return TRUE;
}

BOOL WINAPI GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, LPBOOL present, PACL* dacl, LPBOOL defaulted) {
  const SECURITY_DESCRIPTOR* d = static_cast<const SECURITY_DESCRIPTOR*>(descriptor);
  if (!d || !present || !dacl || !defaulted) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (d->Revision != SECURITY_DESCRIPTOR_REVISION || (d->Control & SE_SELF_RELATIVE)) {
    SetLastError(ERROR_INVALID_SECURITY_DESCR);
    return FALSE;
  }
  *present = (d->Control & SE_DACL_PRESENT) ? TRUE : FALSE;
  *dacl = *present ? d->Dacl : nullptr;
  *defaulted = (d->Control & SE_DACL_DEFAULTED) ? TRUE : FALSE;
  return TRUE;
}

// Builds a new list from the requested entries and those of oldAcl, which is left unchanged.
// Errors come back as the return value, not through SetLastError. With no entries the result is a
// reordered copy of oldAcl, or an empty list if that is null.
DWORD WINAPI SetEntriesInAclA(ULONG count, PEXPLICIT_ACCESS_A entries, PACL oldAcl, PACL* newAcl) {
  if (!newAcl || (count && !entries)) return ERROR_INVALID_PARAMETER;
  *newAcl = nullptr;
  std::vector<AceEntry> deny, allow, kept;
  for (ULONG i = 0; i < count; i++) {
    const EXPLICIT_ACCESS_A& e = entries[i];
    if (e.Trustee.pMultipleTrustee || e.Trustee.MultipleTrusteeOperation != NO_MULTIPLE_TRUSTEE) return ERROR_INVALID_PARAMETER;
    if (e.Trustee.TrusteeForm != TRUSTEE_IS_SID) return ERROR_INVALID_PARAMETER;  // names are not looked up
    const SID* sid = reinterpret_cast<const SID*>(e.Trustee.ptstrName);
    if (!validSid(sid)) return ERROR_INVALID_SID;
    BYTE flags = static_cast<BYTE>(e.grfInheritance & 0xF);
    switch (e.grfAccessMode) {
      case GRANT_ACCESS:
      // Granting and setting add the same entry; they differ further down, where setting also
      // drops the old entries of that SID.
      case SET_ACCESS:
        allow.push_back({ACCESS_ALLOWED_ACE_TYPE, flags, e.grfAccessPermissions, sid});
        break;
      case DENY_ACCESS:
        deny.push_back({ACCESS_DENIED_ACE_TYPE, flags, e.grfAccessPermissions, sid});
        break;
      case REVOKE_ACCESS:
      // Nothing is added; a revoke takes effect when the old entries are filtered.
      case NOT_USED_ACCESS:
        break;
      default:
        return ERROR_INVALID_PARAMETER;  // audit entries belong to a SACL
    }
  }
  if (oldAcl) {
    std::vector<AceEntry> old;
    if (!readAcl(oldAcl, &old)) return ERROR_INVALID_ACL;
    for (const AceEntry& a : old) {
      bool dropped = false;
      for (ULONG i = 0; i < count && !dropped; i++) {
        ACCESS_MODE m = entries[i].grfAccessMode;
        // The first loop has found every trustee to be a valid SID, so they can be compared here
        // without another check.
        dropped = (m == SET_ACCESS || m == REVOKE_ACCESS) &&
                  sameSid(a.sid, reinterpret_cast<const SID*>(entries[i].Trustee.ptstrName));
      }
      if (!dropped) kept.push_back(a);
    }
  }
  // Denials go before the rest, and new entries before old ones within each half: new deny, old
  // deny, new allow, old others. Access checks read a list from the front, so a denial placed
  // after a grant could come too late.
  std::vector<AceEntry> all;
  all.insert(all.end(), deny.begin(), deny.end());
  for (const AceEntry& a : kept)
    if (a.type == ACCESS_DENIED_ACE_TYPE) all.push_back(a);
  all.insert(all.end(), allow.begin(), allow.end());
  for (const AceEntry& a : kept)
    if (a.type != ACCESS_DENIED_ACE_TYPE) all.push_back(a);
  DWORD size = sizeof(ACL);
  for (const AceEntry& a : all) size += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + sidLength(a.sid);
  // AclSize and AceCount are 16-bit fields, so a longer list could not be described. One entry for
  // Everyone makes 28 bytes: 8 for the list header, 8 for entry header and mask, 12 for the SID.
  if (size > 0xFFFF || all.size() > 0xFFFF) return ERROR_INVALID_ACL;
  // The caller releases the list with LocalFree. LPTR zeroes it, so the header fields not set
  // below are 0.
  BYTE* block = static_cast<BYTE*>(LocalAlloc(LPTR, size));
  if (!block) return ERROR_NOT_ENOUGH_MEMORY;
  ACL* acl = reinterpret_cast<ACL*>(block);
  acl->AclRevision = ACL_REVISION;
  acl->AclSize = static_cast<WORD>(size);
  acl->AceCount = static_cast<WORD>(all.size());
  DWORD at = sizeof(ACL);
  for (const AceEntry& a : all) {
    ACCESS_ALLOWED_ACE* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(block + at);
    DWORD aceSize = sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + sidLength(a.sid);
    ace->Header.AceType = a.type;
    ace->Header.AceFlags = a.flags;
    ace->Header.AceSize = static_cast<WORD>(aceSize);
    ace->Mask = a.mask;
    std::memcpy(&ace->SidStart, a.sid, sidLength(a.sid));
    at += aceSize;
  }
  *newAcl = acl;
  return ERROR_SUCCESS;
}

BOOL WINAPI GetAce(PACL acl, DWORD index, LPVOID* ace) {
  std::vector<AceEntry> list;
  if (!acl || !ace || !readAcl(acl, &list)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (index >= list.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // readAcl kept the address of the SID, so stepping back by its offset gives the start of the
  // entry. The result points into the caller's list and lasts as long as that does.
  BYTE* sid = reinterpret_cast<BYTE*>(const_cast<SID*>(list[index].sid));
  *ace = sid - offsetof(ACCESS_ALLOWED_ACE, SidStart);
  return TRUE;
}

}  // extern "C"
