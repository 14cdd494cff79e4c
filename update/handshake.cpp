// The events through which the stages and the IDE talk, waiting for the IDE to end, and starting
// it again.
#include "update.h"

#include <aclapi.h>
#include <psapi.h>

namespace {

// Connects processes through named events whose names carry a process id: the caller's events are
// opened, a stage's own are created. Opening and creating are all or nothing, and closing sets the
// handles to NULL. The wait for the caller asks it through an event to end and turns to the user
// when it does not; the restart starts the program again and signals success. Both show a progress
// line that begins as busy and ends as done or failed.
enum { kStrRestarting = 143, kStrWaiting = 148 };

WString fullPath(const WString& p) {
  WCHAR buf[MAX_PATH];
  DWORD n = GetFullPathNameW(p.c_str(), MAX_PATH, buf, NULL);
  // A path that cannot be expanded, or whose full form does not fit, is returned unchanged.
  return (n > 0 && n < MAX_PATH) ? WString(buf, n) : p;
}

}  // namespace

// Both sides must build the same name, so kind and the number's format are part of the protocol:
// kind "Done" with process 500 gives "ZqUpdateDone" followed by 500 in hexadecimal.
WString updateEventName(const WCHAR* kind, DWORD pid) { return WString(TEXT("ZqUpdate")) + kind + updateHex(pid); }

bool updateOpenCallerEvents(DWORD pid, CallerEvents* ev) {
  // EVENT_MODIFY_STATE is enough to set an event but not to wait for it; these handles only signal
  // the caller.
  ev->appTerminate = OpenEventW(EVENT_MODIFY_STATE, FALSE, updateEventName(TEXT("AppTerminate"), pid).c_str());
  ev->failed = OpenEventW(EVENT_MODIFY_STATE, FALSE, updateEventName(TEXT("Failed"), pid).c_str());
  ev->busy = OpenEventW(EVENT_MODIFY_STATE, FALSE, updateEventName(TEXT("Busy"), pid).c_str());
  ev->none = OpenEventW(EVENT_MODIFY_STATE, FALSE, updateEventName(TEXT("None"), pid).c_str());
  if (ev->appTerminate && ev->failed && ev->busy && ev->none) return true;
  // One missing event makes the set useless, so those already opened are closed again.
  updateCloseEvents(ev);
  return false;
}

bool updateIsAdministrator() {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = NULL;
  BOOL member = FALSE;
  if (AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &admins)) {
    // With a NULL token the check uses the calling thread's effective rights. An administrator
    // whose process runs without elevation holds the group for denial only and does not count as a
    // member.
    if (!CheckTokenMembership(NULL, admins, &member)) member = FALSE;
    FreeSid(admins);
  }
  return member != FALSE;
}

// Fills sa for CreateEventW. On success the result goes to updateFreeEventSecurity; on failure the
// descriptor is left NULL and there is nothing to free.
bool updateMakeEventSecurity(bool administrator, SECURITY_ATTRIBUTES* sa) {
  sa->nLength = sizeof *sa;
  sa->lpSecurityDescriptor = NULL;
  // Handles made with sa can be inherited by child processes that are started with inheritance on.
  sa->bInheritHandle = TRUE;
  // A NULL descriptor gives the event the default access of the creator's token.
  if (administrator) return true;
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = NULL;
  if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone)) return false;
  EXPLICIT_ACCESS_A access = {};
  access.grfAccessPermissions = EVENT_ALL_ACCESS;  // 0x1F0003
  access.grfAccessMode = SET_ACCESS;
  access.grfInheritance = NO_INHERITANCE;
  access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
  access.Trustee.ptstrName = static_cast<LPSTR>(everyone);
  PACL acl = NULL;
  DWORD error = SetEntriesInAclA(1, &access, NULL, &acl);
  FreeSid(everyone);  // the list holds its own copy
  if (error != ERROR_SUCCESS) return false;
  PSECURITY_DESCRIPTOR sd = static_cast<PSECURITY_DESCRIPTOR>(LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH));
  if (!sd || !InitializeSecurityDescriptor(sd, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorDacl(sd, TRUE, acl, FALSE)) {
    if (sd) LocalFree(sd);
    LocalFree(acl);
    return false;
  }
  sa->lpSecurityDescriptor = sd;
  return true;
}

void updateFreeEventSecurity(SECURITY_ATTRIBUTES* sa) {
  PSECURITY_DESCRIPTOR sd = sa ? sa->lpSecurityDescriptor : NULL;
  if (!sd) return;
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = NULL;
  // The list can be found only through the descriptor, so it is freed first. Setting the field to
  // NULL afterwards makes a second call harmless.
  if (GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted) && present && dacl) LocalFree(dacl);
  LocalFree(sd);
  sa->lpSecurityDescriptor = NULL;
}

bool updateCreateStageEvents(DWORD pid, StageEvents* ev) {
  // The elevated stage (another user's rights) opens a standard user's events: they grant full
  // access to every user.
  SECURITY_ATTRIBUTES sa;
  if (!updateMakeEventSecurity(updateIsAdministrator(), &sa)) return false;
  // slots and kinds belong together by index; a new event needs an entry at the same place in both
  // and a higher count in the loop.
  HANDLE* slots[] = {&ev->done, &ev->failed, &ev->busy, &ev->requestRestart, &ev->restartOk};
  const WCHAR* kinds[] = {TEXT("Done"), TEXT("Failed"), TEXT("Busy"), TEXT("RequestRestart"), TEXT("RestartOk")};
  bool made = true;
  for (int i = 0; i < 5 && made; i++) {
    *slots[i] = CreateEventW(&sa, FALSE, FALSE, updateEventName(kinds[i], pid).c_str());
    made = *slots[i] != NULL;
  }
  // The events no longer need sa once they exist, so it goes whether or not all were made.
  updateFreeEventSecurity(&sa);
  // Closes each handle that is not NULL, so the fields of ev must be NULL on entry: a failure
  // leaves the later ones as they were.
  if (!made) updateCloseEvents(ev);
  return made;
}

void updateCloseEvents(CallerEvents* ev) {
  for (HANDLE* h : {&ev->appTerminate, &ev->failed, &ev->busy, &ev->none})
    if (*h) CloseHandle(*h), *h = NULL;
}

void updateCloseEvents(StageEvents* ev) {
  for (HANDLE* h : {&ev->done, &ev->failed, &ev->busy, &ev->requestRestart, &ev->restartOk})
    if (*h) CloseHandle(*h), *h = NULL;
}

bool updateProgramRunning(const WString& path) {
  WString want = fullPath(path);
  std::vector<DWORD> ids(4096);
  DWORD got = 0;
  for (;;) {
    if (!EnumProcesses(ids.data(), static_cast<DWORD>(ids.size() * sizeof(DWORD)), &got)) return false;
    // EnumProcesses does not say when ids were left out. A completely filled buffer is therefore
    // taken as too small and doubled, from 4096 ids to 8192 and so on.
    if (got < ids.size() * sizeof(DWORD)) break;
    ids.resize(ids.size() * 2);
  }
  ids.resize(got / sizeof(DWORD));
  for (DWORD id : ids) {
    if (id == GetCurrentProcessId()) continue;
    HANDLE h = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id);
    if (!h) continue;
    WCHAR buf[MAX_PATH];
    DWORD n = GetModuleFileNameExW(h, NULL, buf, MAX_PATH);
    bool same = n > 0 && n < MAX_PATH && WaitForSingleObject(h, 0) == WAIT_TIMEOUT &&
                lstrcmpiW(fullPath(WString(buf, n)).c_str(), want.c_str()) == 0;
    CloseHandle(h);
    if (same) return true;
  }
  return false;
}

bool updateWaitForCaller(const UpdateArgs& a, HANDLE appTerminate, UpdateUi& ui, bool* cancelled) {
  int row = ui.line(kStrWaiting, kMarkBusy, -1);
  // Opened once, ahead of the loop: the handle keeps naming this process even if its id is later
  // given to another.
  HANDLE ide = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, a.pid);
  const bool opened = ide != NULL;
  bool ok = opened;
  while (ok) {
    // Set again on each round, so that RETRY also repeats the request to the caller.
    SetEvent(appTerminate);
    // A second for the IDE to close, then three more, ended as soon as it has.
    if (WaitForSingleObject(ide, 4000) == WAIT_OBJECT_0) break;
    ok = ui.box(TEXT("The calling application is still active!\nIn order to proceed with the update, please terminate "
                     "the application and click on RETRY.\nAlternatively, select Cancel to abort the update process."),
                MB_RETRYCANCEL | MB_ICONERROR) == IDRETRY;
  }
  if (ide) CloseHandle(ide);
  while (ok && updateProgramRunning(a.restart)) {
    ok = ui.box(TEXT("In order to proceed with the update, please terminate the application\n\n") + a.restart +
                    TEXT("\n\n and click on RETRY.\nAlternatively, select Cancel to abort the update process."),
                MB_RETRYCANCEL | MB_ICONERROR) == IDRETRY;
  }
  ui.line(0, ok ? kMarkDone : kMarkFailed, row);
  // Once the caller could be waited for, only the user ends a wait that does not succeed.
  if (cancelled) *cancelled = opened && !ok;
  return ok;
}

// Returns whether the process could be started. A failing SetEvent is shown to the user but does
// not change the result.
bool updateRestartCaller(const UpdateArgs& a, HANDLE restartOk, UpdateUi& ui) {
  int row = ui.line(kStrRestarting, kMarkBusy, -1);
  WString line = updateRestartLine(a);
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION pi = {};
  // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
  // constant. With no application name given, the program is the quoted first part of the line.
  // TRUE lets it inherit the inheritable handles.
  bool ok = CreateProcessW(NULL, &line[0], NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi) != FALSE;
  if (ok) {
    // Closing the handles does not end the new process; it only gives up this one's hold on it.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    if (!SetEvent(restartOk))
      ui.box(TEXT("SetEvent failed: ") + updateSystemError(GetLastError()), MB_OKCANCEL | MB_ICONERROR);
  }
  ui.line(0, ok ? kMarkDone : kMarkFailed, row);
  return ok;
}
