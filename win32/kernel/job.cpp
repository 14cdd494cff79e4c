// Job objects.
//
// A job is a set of process groups here: a process assigned to a job leads a group of its own
// (made so at assignment when it has not started its program yet, that is when it was created
// suspended, or before when it was created with CREATE_NEW_PROCESS_GROUP), and every process it
// starts is born into that group.  TerminateJobObject ends each assigned process (it reports the
// code given) and kills every group at once, so a whole tree ends, the grandchildren included.  A
// process that runs in its creator's group when it is assigned is ended alone; what it started
// stays.  A child that moves itself into another group (setsid, a shell's job control) leaves the
// job.  Closing the last handle of a job leaves its processes running; jobs have no names, limits
// or accounting.
#include "object.h"
#include "process_internal.h"

#include <mutex>
#include <vector>

namespace w32 {
namespace {

struct Member {
  Object* process;  // a reference of the job's
  pid_t group;      // 0: the process alone
};

struct JobObj : Object {
  JobObj() : Object(Kind::Job) {}
  ~JobObj() override {
    for (Member& m : members) m.process->unref();
  }
  std::mutex lock;
  std::vector<Member> members;
};

}  // namespace
}  // namespace w32

using namespace w32;

extern "C" {

HANDLE WINAPI CreateJobObjectA(LPSECURITY_ATTRIBUTES sa, LPCSTR name) {
  if (name && *name) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return NULL;
  }
  JobObj* j = new JobObj;
  if (sa && sa->bInheritHandle) j->handleFlags = HANDLE_FLAG_INHERIT;
  HANDLE h = newHandle(j);
  j->unref();
  SetLastError(ERROR_SUCCESS);
  return h;
}

// A process that has ended cannot be assigned (ERROR_ACCESS_DENIED), nor the calling process
// itself (ERROR_NOT_SUPPORTED).
BOOL WINAPI AssignProcessToJobObject(HANDLE hJob, HANDLE hProcess) {
  Ref<JobObj> j(fromHandle(hJob, Kind::Job));
  if (!j) return FALSE;
  Ref<Object> p(fromHandle(hProcess, Kind::Process));
  if (!p) return FALSE;
  if (hProcess == GetCurrentProcess() || GetProcessId(hProcess) == GetCurrentProcessId()) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(j->lock);
  for (const Member& m : j->members)
    if (m.process == p.p) return TRUE;
  Member m{p.p, 0};
  if (!childJoinJob(p.p, &m.group)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  p->ref();
  j->members.push_back(m);
  return TRUE;
}

BOOL WINAPI TerminateJobObject(HANDLE hJob, UINT code) {
  Ref<JobObj> j(fromHandle(hJob, Kind::Job));
  if (!j) return FALSE;
  std::lock_guard<std::mutex> g(j->lock);
  for (const Member& m : j->members) terminateChild(m.process, m.group, code);
  return TRUE;
}

}  // extern "C"
