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
// The same for wsprintfW: the format is UTF-8, %s and %c wide and %S and %C narrow (code page
// 1252), and the result is UTF-8 of at most kWsprintfMax - 1 UTF-16 units' worth.
std::string wsprintfFormatWide(const char* f, va_list ap);
// Stores a formatted result cut to kWsprintfMax - 1 characters; returns the length stored.
int storeWsprintf(LPSTR out, const std::string& s);

}  // namespace w32
