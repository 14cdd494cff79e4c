// Calls into code the layer did not compile.
#pragma once
#include <w32/types.h>

extern "C" {
// Calls fn with count 32-bit arguments (args[0] first) as code the layer did not compile: the
// caller's EBX, ESI, EDI, EBP and stack pointer come back whatever fn does; returns EAX.
__attribute__((visibility("hidden"))) DWORD w32_call_foreign(const void* fn, const DWORD* args, DWORD count);
}

namespace w32 {
// A callback handed to the layer (window, dialog, timer, hook and enumeration procedures, thread
// start routines), called so that it may use every register as generated code does.
template <class R, class... A, class... B>
R callForeign(R(WINAPI* fn)(A...), B... b) {
  static_assert(sizeof...(A) == sizeof...(B), "one value per parameter");
  const DWORD args[sizeof...(B) + 1] = {(DWORD)(b)...};
  return (R)w32_call_foreign(reinterpret_cast<const void*>(fn), args, sizeof...(B));
}
}  // namespace w32
