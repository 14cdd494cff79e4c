// The conversion engine of wsprintf, shared by the kernel's and the user half's formatters.
#pragma once
#include <windows.h>

#include <cstdarg>
#include <string>

namespace w32 {

// Largest wsprintf result in bytes, the terminating NUL included.
constexpr size_t kWsprintfMax = 1024;

// Formats as wsprintf does (no floating point), stopping at kWsprintfMax bytes.
std::string wsprintfFormat(const char* f, va_list ap);
// Stores a formatted result cut to kWsprintfMax - 1 characters; returns the length stored.
int storeWsprintf(LPSTR out, const std::string& s);

}  // namespace w32
