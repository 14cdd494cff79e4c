// The messages between a debugger (debug.cpp) and the agent in its debuggee (debug_agent.cpp),
// over a stream socket pair.  Both ends are this layer on i386: records go as they lie in memory.
//
// Each message is a Header and `size` bytes.  The agent sends events (one at a time: the next
// only after the debugger continued the last) and the reply to each request; the debugger sends
// one request at a time and waits for its reply, except kContinue, kBreak and kKillOnExit, which
// have none.
#pragma once
#include <windows.h>
#include <cstdint>

namespace w32 {
namespace wire {

enum Kind : uint32_t {
  kEvent = 1,       // agent: an Event, then the image's path (no NUL) for process and DLL events
  kReply = 2,       // agent: the reply to the request before
  kRead = 10,       // MemoryRequest; reply: MemoryReply, then the bytes read
  kWrite = 11,      // MemoryRequest, then the bytes; reply: MemoryReply
  kGetContext = 12, // ContextMessage (ctx.ContextFlags: the groups wanted); reply: ContextMessage
  kSetContext = 13, // ContextMessage; reply: ContextMessage (ok)
  kContinue = 14,   // ContinueRequest
  kBreak = 15,      // nothing: stop the process with a breakpoint event
  kDetach = 16,     // nothing; reply: nothing.  The agent lets the process go and stops reporting
  kKillOnExit = 17, // a uint32_t: whether the process ends when the debugger goes away (default 1)
};

struct Header {
  uint32_t kind;
  uint32_t size;
};

constexpr uint32_t kMaxData = 65536;  // the most bytes one memory request moves
constexpr uint32_t kMaxPath = 4096;

struct Event {
  uint32_t code;        // *_DEBUG_EVENT
  uint32_t tid;
  uint32_t base;        // image (process, DLL events)
  uint32_t start;       // entry (process) or start routine (thread)
  uint32_t imageName;   // debuggee address of a pointer to the image's name, or 0
  uint32_t exitCode;    // EXIT_THREAD
  uint32_t firstChance;
  uint32_t stringAddress, stringLength;  // OUTPUT_DEBUG_STRING: address, length with the NUL
  EXCEPTION_RECORD record;
};

struct MemoryRequest {
  uint32_t address, size;
};
struct MemoryReply {
  uint32_t done;
};
struct ContextMessage {
  uint32_t tid;
  uint32_t ok;
  CONTEXT ctx;
};
struct ContinueRequest {
  uint32_t tid, status;
};

}  // namespace wire
}  // namespace w32
