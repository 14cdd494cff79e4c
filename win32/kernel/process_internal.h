// What the job objects (job.cpp) and the thread services need of the process objects.
#pragma once
#include "object.h"
#include <sys/types.h>
#include <string>
#include <vector>

namespace w32 {

// The program's own file as a host path, absolute (empty when the host does not say); taken as
// the process starts, so that later changes of the current folder do not change it.
const std::string& programPath();

// ResumeThread of a child's primary thread: the previous suspend count.  A child created
// suspended has not started its program yet; it does when the count drops to 0.  -1
// (ERROR_INVALID_HANDLE) when the object is no child's primary thread.
DWORD resumeChildThread(Object* thread);

// A child as a job sees it.  The process group the child leads: made so when the child leads none
// and has not started its program yet (created suspended), else 0 (the child runs in its parent's
// group, which a job cannot end as a whole).  FALSE when the object is no child or it has ended
// already.
bool childJoinJob(Object* process, pid_t* group);

// Ends the child as TerminateProcess does (it reports the code) unless it has ended already; with
// group set, every process in that group with it.
void terminateChild(Object* process, pid_t group, UINT code);

// Handles marked inheritable whose objects are files or pipes (for a child that inherits them).
std::vector<HANDLE> inheritableFileHandles();

}  // namespace w32
