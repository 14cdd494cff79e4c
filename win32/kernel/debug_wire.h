// The messages between a debugger (debug.cpp) and the agent in its debuggee (debug_agent.cpp),
// over a stream socket pair.  Both ends are this layer on i386: records go as they lie in memory.
//
// Each message is a Header and `size` bytes.  The agent sends events (one at a time: the next
// only after the debugger continued the last) and the reply to each request; the debugger sends
// one request at a time and waits for its reply, except kContinue, kBreak and kKillOnExit, which
// have none.
#pragma once
#include <windows.h>

#include <errno.h>
#include <sys/socket.h>
#include <unistd.h>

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
  kDetach = 16,     // a uint32_t: hold (w32HoldDebugDetach); reply: nothing.  The agent lets the
                    // process go and stops reporting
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

// The whole of n bytes sent or read on the socket (interrupted calls taken again); false when the
// other end has gone.
inline bool writeAll(int fd, const void* p, size_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  while (n > 0) {
    ssize_t w = send(fd, b, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    b += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

inline bool readAll(int fd, void* p, size_t n) {
  uint8_t* b = static_cast<uint8_t*>(p);
  while (n > 0) {
    ssize_t r = read(fd, b, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    b += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

}  // namespace wire
}  // namespace w32
