// What the debugging services share with the thread, exception, loader and process services.
//
// Two halves: the debugger's (debug.cpp: the process that called CreateProcess with a debug flag)
// and the debuggee's agent (debug_agent.cpp: in the debugged process, a service thread that
// reports its events over the channel the debugger gave it and serves the debugger's requests).
#pragma once
#include "object.h"

#include <string>
#include <sys/types.h>

namespace w32 {

// ---- the debuggee's side (debug_agent.cpp) ----------------------------------------------------

// Starts the agent when the environment names a debugger's channel; called once when the layer
// loads, on the thread that loads it.
void debugAgentStart();
// True while a debugger listens to this process.
bool debuggee();
// Reports an exception to the debugger: DBG_CONTINUE (resume with ctx, which the debugger may
// have changed) or DBG_EXCEPTION_NOT_HANDLED (go on dispatching; ctx holds what the debugger
// changed).  fault: raised by the processor (a breakpoint's context then stands after the int3,
// as the debugger expects); without a debugger, DBG_EXCEPTION_NOT_HANDLED.
DWORD debugException(EXCEPTION_RECORD* rec, CONTEXT* ctx, bool firstChance, bool fault);
// A module the loader mapped (relocated, its imports not yet bound): the first program image is
// the process's (CREATE_PROCESS), every other one a DLL (LOAD_DLL).  base: where the image lies;
// entry: the program's entry (0 for a DLL); path: the host path.  Once per base until unloaded.
void debugModuleLoaded(const void* base, const void* entry, bool program, const std::string& path);
void debugModuleUnloaded(const void* base);
// The program's image is ready to run: the loader's breakpoint.
void debugProgramReady();
// A thread CreateThread started begins to run / is ending.
void debugThreadStarted(LPTHREAD_START_ROUTINE start);
void debugThreadExiting(DWORD code);
// OutputDebugString: true when a debugger took the text.
bool debugOutputString(const char* text);

// ---- what the agent needs of the thread services (thread.cpp) ----------------------------------

// The layer's threads (those with a thread record) stopped by the agent, each with a reference.
struct StoppedThreads {
  static constexpr int kMax = 512;
  Object* threads[kMax];
  DWORD tids[kMax];
  int count = 0;
};
// Stops every live thread with a record except the one with tid `except` (0: none), as
// SuspendThread would (raising its suspend count), and lists them in *s.  Allocates nothing.
void stopThreadsFor(DWORD except, StoppedThreads* s);
// Lets the threads stopThreadsFor stopped go again (their counts lowered) and drops the list.
void resumeThreadsFor(StoppedThreads* s);
// The registers of a stopped thread of the list (set: its registers written from c, the groups
// of c->ContextFlags, as SetThreadContext).  False when tid is not in the list.
bool stoppedThreadContext(StoppedThreads* s, DWORD tid, CONTEXT* c, bool set);
// The id of a live thread with a record, the earliest made first; 0 when none.
DWORD firstThreadId();

// ---- what the agent needs of the memory services (memory.cpp) --------------------------------

// The protection (PROT_*) of a page of a VirtualAlloc reservation, without waiting for the table:
// 1 with *prot set, 0 when no reservation holds the page, -1 when the table is busy.
int reservedPageProtection(uintptr_t addr, int* prot);

// ---- what the debugger's side needs of the process services (process.cpp) --------------------

// The process id of a child's primary thread object (the hThread of CreateProcess); 0 when the
// object is none.
pid_t primaryThreadProcess(Object* o);
// The debugger's side: a new session for a child about to be started.  *childFd is the channel's
// end the child inherits (its number goes into the child's environment as ZQ_DEBUG_CHANNEL);
// programHosted: the child is a PE program's host (the process is reported once the program's
// image is mapped).  NULL when no channel can be made.
struct DebugSession;
DebugSession* debugSessionPrepare(int* childFd);
// The child started (process: its object, with a reference the session keeps) or could not be
// started (process NULL: the session is dropped).
void debugSessionStarted(DebugSession* s, Object* process, pid_t pid, const std::string& imagePath);
// The environment entry that names the channel to the child.
std::string debugChannelVariable(int childFd, bool programHosted);
// Thread contexts of a debuggee's thread objects (a thread handle from an event, OpenThread or
// the hThread of CreateProcess).  False, with the error set, when the object is none of those.
bool debuggeeThreadContext(Object* thread, CONTEXT* c, bool set);

}  // namespace w32
