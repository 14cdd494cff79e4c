// Text formatting: the conversion engine that wsprintf (user/wsprintf.cpp) and FormatMessage
// share, FormatMessage with the system's English message texts, MulDiv and OutputDebugString.
#include "format.h"
#include "object.h"
#include "debug_internal.h"
#include "paths.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Wide text goes through the code-page service when it is present.
extern "C" int WINAPI WideCharToMultiByte(UINT, DWORD, LPCWSTR, int, LPSTR, int, LPCSTR, LPBOOL) __attribute__((weak));

namespace w32 {
namespace {

// Formatting for wsprintfW: the default text width is wide and the result is UTF-8.
thread_local bool tWideCall = false;

// ---- one conversion -------------------------------------------------------------------------

enum class Size { Default, Short, Long, LongLong };

// Filled in by two parsers, wsprintfFormat and parseInsert, and read by the put functions. Only
// parseInsert sets plus, space, wide and Size::LongLong. It also stores width -1 and prec -2 for a
// '*', and putInsert must replace both with real numbers before a put function sees them.
struct Conversion {
  bool left = false, zero = false, alt = false, plus = false, space = false;
  int width = 0;
  int prec = -1;  // -1: none
  Size size = Size::Default;
  bool wide = false;  // 'w' prefix
  char type = 0;
};

// A zero or negative n adds nothing, so callers can pass a computed fill without testing it.
void pad(std::string& out, int n, char c) {
  if (n > 0) out.append(static_cast<size_t>(n), c);
}

// Places a converted field (prefix + zeros + body) within the width.
// UTF-16 units of UTF-8 text (for wsprintfW's widths).
int wideUnits(const std::string& t) {
  // Counts the bytes that start a character, skipping continuation bytes (10xxxxxx), and adds one
  // more for a four-byte character, which takes a surrogate pair in UTF-16. A two-byte "é" counts
  // 1, a four-byte emoji counts 2.
  int n = 0;
  for (unsigned char c : t) {
    if ((c & 0xC0) != 0x80) n++;
    if (c >= 0xF0) n++;  // a pair
  }
  return n;
}

// The prefix is kept apart from the body so that zero padding goes between them: width 6 with the
// zero flag, prefix "-" and body "42" gives len 3, fill 3 and "-00042". The left flag wins over
// the zero flag, and a field longer than the width is never cut.
void putField(std::string& out, const Conversion& s, const std::string& prefix, const std::string& body, bool zeroPadOk) {
  // In a wide call the text is UTF-8 but the width counts UTF-16 units, so byte sizes would give
  // too little padding for non-ASCII text.
  int len = tWideCall ? wideUnits(prefix) + wideUnits(body) : static_cast<int>(prefix.size() + body.size());
  int fill = s.width > len ? s.width - len : 0;
  if (s.left) {
    out += prefix;
    out += body;
    pad(out, fill, ' ');
  } else if (s.zero && zeroPadOk) {
    out += prefix;
    pad(out, fill, '0');
    out += body;
  } else {
    pad(out, fill, ' ');
    out += prefix;
    out += body;
  }
}

// An integer conversion (d i u o x X p).  minDigitsOne: wsprintf prints at least one digit even
// with precision 0.
void putInteger(std::string& out, const Conversion& s, uint64_t magnitude, bool negative, bool minDigitsOne) {
  unsigned base = 10;
  const char* digits = "0123456789abcdef";
  if (s.type == 'x' || s.type == 'X' || s.type == 'p') base = 16;
  if (s.type == 'o') base = 8;
  if (s.type == 'X' || s.type == 'p') digits = "0123456789ABCDEF";
  std::string body;
  // Builds the digits from the lowest up, inserting each at the front. Zero yields an empty body
  // here; the precision step below supplies its "0".
  for (uint64_t v = magnitude; v; v /= base) body.insert(body.begin(), digits[v % base]);
  int prec = s.prec;
  // A pointer gets at least eight digits whatever precision was written. Only the local copy
  // changes, so the zero-padding test at the end still looks at the precision from the format.
  if (s.type == 'p') prec = 8;
  // With minDigitsOne false, an explicit precision of 0 stays 0, and the value 0 then prints no
  // digits at all.
  if (prec < 0 || (minDigitsOne && prec == 0)) prec = 1;
  if (static_cast<int>(body.size()) < prec) body.insert(0, static_cast<size_t>(prec) - body.size(), '0');
  std::string prefix;
  if (negative) prefix = "-";
  else if (s.plus && (s.type == 'd' || s.type == 'i')) prefix = "+";
  else if (s.space && (s.type == 'd' || s.type == 'i')) prefix = " ";
  // Zero gets no 0x. For octal the extra '0' is part of the body and is added only when the
  // precision has not already put one in front: 8 gives "10" and then "010".
  if (s.alt && magnitude != 0) {
    if (s.type == 'x') prefix += "0x";
    else if (s.type == 'X') prefix += "0X";
    else if (s.type == 'o' && body[0] != '0') body.insert(body.begin(), '0');
  }
  // With minDigitsOne the zero flag works even beside a precision; otherwise a precision turns it
  // off. For the value 5, flag 0, width 8 and precision 3, the body is "005": wsprintf gives
  // "00000005", FormatMessage gives five spaces and "005".
  putField(out, s, prefix, body, s.prec < 0 || minDigitsOne);
}

// str need not end in a NUL, since len alone bounds it. Zero padding is allowed for text too, so
// "%05s" of "ab" gives "000ab".
void putString(std::string& out, const Conversion& s, const char* str, size_t len) {
  // wsprintfW's precision was applied to the text's characters before it became UTF-8.
  if (!tWideCall && s.prec >= 0 && len > static_cast<size_t>(s.prec)) len = static_cast<size_t>(s.prec);
  putField(out, s, std::string(), std::string(str, len), true);
}

// Narrow text of wide text: at most maxChars characters, stopping at a NUL.
std::string narrow(const WCHAR* w, int maxChars) {
  // The limit is tested before w[n] is read, so text without a terminator is fine as long as
  // maxChars covers only readable characters.
  size_t n = 0;
  while ((maxChars < 0 || n < static_cast<size_t>(maxChars)) && w[n]) n++;
  std::string r;
  if (n == 0) return r;
  if (tWideCall) return utf16ToUtf8(reinterpret_cast<const char16_t*>(w), n);
  // The symbol is weak, so its address is null when nothing in the program defines it. In that
  // case, or when the conversion reports no bytes, the loop below keeps ASCII and turns every
  // other unit into '?'.
  if (WideCharToMultiByte) {
    // The first call only measures. The length n is passed explicitly, so no terminator is counted
    // and the string gets exactly the text's bytes.
    int need = WideCharToMultiByte(CP_ACP, 0, w, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    if (need > 0) {
      r.resize(static_cast<size_t>(need));
      WideCharToMultiByte(CP_ACP, 0, w, static_cast<int>(n), &r[0], need, nullptr, nullptr);
      return r;
    }
  }
  for (size_t i = 0; i < n; i++) r += w[i] < 0x80 ? static_cast<char>(w[i]) : '?';
  return r;
}

// Measures the text up to its NUL or the precision, whichever comes first, and does not read past
// the precision. A null pointer prints "(null)", which the precision also shortens: "%.3s" gives
// "(nu".
void putNarrowString(std::string& out, const Conversion& s, const char* str) {
  if (!str) str = "(null)";
  size_t len = 0;
  while ((s.prec < 0 || len < static_cast<size_t>(s.prec)) && str[len]) len++;
  if (tWideCall) {
    // The precision counted ANSI bytes and has been applied through len. It is cleared in a copy
    // because the UTF-8 text can have more bytes than that.
    Conversion whole = s;
    whole.prec = -1;
    std::string u = ansiToUtf8(std::string_view(str, len));
    putString(out, whole, u.data(), u.size());
    return;
  }
  putString(out, s, str, len);
}

void putWideString(std::string& out, const Conversion& s, const WCHAR* str) {
  if (!str) {
    putNarrowString(out, s, nullptr);
    return;
  }
  // Here the precision counts wide characters. Outside a wide call putString applies the same
  // number again, this time to the converted bytes.
  std::string n = narrow(str, s.prec);
  putString(out, s, n.data(), n.size());
}

// A zero value returns before putField, so even the padding of a given width is left out.
void putChar(std::string& out, const Conversion& s, bool wide, unsigned value) {
  // A character of value zero prints nothing.
  if (value == 0) return;
  if (wide) {
    // The second element is a terminator, though the limit of 1 already stops narrow after the
    // first.
    WCHAR w[2] = {static_cast<WCHAR>(value), 0};
    std::string n = narrow(w, 1);
    putField(out, s, std::string(), n, true);
  } else if (tWideCall) {
    putField(out, s, std::string(), ansiToUtf8(std::string(1, static_cast<char>(value))), true);
  } else {
    putField(out, s, std::string(), std::string(1, static_cast<char>(value)), true);
  }
}

// Is the conversion wide text?  For the ANSI functions c and s are narrow, C and S wide; h and l
// (and w) force narrow and wide.
bool isWide(const Conversion& s) {
  if (s.size == Size::Short) return false;
  if (s.size == Size::Long || s.wide) return true;
  return tWideCall ? s.type == 'c' || s.type == 's' : s.type == 'C' || s.type == 'S';
}

// ---- wsprintf -------------------------------------------------------------------------------

}  // namespace

// Walks the format once, taking arguments from ap in order. Each conversion is read as flags,
// width, precision, an optional h or l, then the type. The result may be longer than a wsprintf
// buffer holds; storeWsprintf does the cutting.
std::string wsprintfFormat(const char* f, va_list ap) {
  std::string out;
  while (*f) {
    if (*f != '%') {
      out += *f++;
      continue;
    }
    f++;
    Conversion s;
    for (;; f++) {
      if (*f == '-') s.left = true;
      else if (*f == '#') s.alt = true;
      else if (*f == '0') s.zero = true;
      else break;
    }
    while (*f >= '0' && *f <= '9') s.width = s.width * 10 + (*f++ - '0');
    // Bounds the padding a single conversion can add to the output.
    if (s.width > static_cast<int>(kWsprintfMax)) s.width = kWsprintfMax;
    if (*f == '.') {
      f++;
      // A '.' with no digits after it means precision 0, not "none".
      s.prec = 0;
      while (*f >= '0' && *f <= '9') s.prec = s.prec * 10 + (*f++ - '0');
    }
    // Only one size letter is taken. In "%lld" the second l becomes the type, so it falls to the
    // default case: the output is "ld" and no argument is consumed.
    if (*f == 'h') {
      s.size = Size::Short;
      f++;
    } else if (*f == 'l') {
      s.size = Size::Long;
      f++;
    }
    s.type = *f;
    // The format ended inside a conversion. Leaving here, before f moves on, keeps the loop from
    // stepping past the terminator.
    if (!s.type) break;
    f++;
    switch (s.type) {
      case 'd':
      case 'i': {
        int v = va_arg(ap, int);
        if (s.size == Size::Short) v = static_cast<short>(v);
        bool neg = v < 0;
        // Widening to 64 bits before negating gives the lowest int its true magnitude, 2147483648,
        // which does not fit in an int.
        putInteger(out, s, neg ? 0ull - static_cast<int64_t>(v) : static_cast<uint64_t>(v), neg, true);
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        unsigned v = va_arg(ap, unsigned);
        if (s.size == Size::Short) v = static_cast<unsigned short>(v);
        putInteger(out, s, v, false, true);
        break;
      }
      case 'p':
        putInteger(out, s, reinterpret_cast<uintptr_t>(va_arg(ap, void*)), false, true);
        break;
      case 'c':
      case 'C':
        putChar(out, s, isWide(s), va_arg(ap, unsigned));
        break;
      case 's':
      case 'S':
        if (isWide(s)) putWideString(out, s, va_arg(ap, const WCHAR*));
        else putNarrowString(out, s, va_arg(ap, const char*));
        break;
      default:
        // No meaning as a conversion: the character itself ("%%" gives "%").
        out += s.type;
        break;
    }
    // Stops formatting once the output is full. Literal characters skip this test through the
    // continue above, so the size is checked only after a conversion. The wide limit is larger
    // because it counts UTF-8 bytes, and one UTF-16 unit can take up to three of them.
    if (out.size() >= (tWideCall ? 4 * kWsprintfMax : kWsprintfMax)) break;
  }
  return out;
}

std::string wsprintfFormatWide(const char* f, va_list ap) {
  // The flag changes how the helpers above measure, convert and pad, and it is thread-local, so
  // other threads' calls are unaffected. It must be cleared again before any narrow formatting on
  // this thread.
  tWideCall = true;
  va_list copy;
  // Formatting uses up the copy, so the caller's ap stays where it was.
  va_copy(copy, ap);
  std::string s = wsprintfFormat(f, copy);
  va_end(copy);
  tWideCall = false;
  return s;
}

// Writes at most kWsprintfMax bytes, terminator included, so out must have room for that many
// unless the text is known to be shorter. Returns the length without the terminator.
int storeWsprintf(LPSTR out, const std::string& s) {
  size_t n = s.size() < kWsprintfMax - 1 ? s.size() : kWsprintfMax - 1;
  memcpy(out, s.data(), n);
  out[n] = 0;
  return static_cast<int>(n);
}

namespace {

// ---- system message texts -------------------------------------------------------------------

struct Message {
  DWORD id;
  const char* text;  // without the line break every system message ends with
};

// Searched from the top, so the order of entries does not affect the result, but an id listed
// twice would only give its first text. A text may hold inserts, as 193 and 317 do; FormatMessageA
// then needs arguments or FORMAT_MESSAGE_IGNORE_INSERTS.
const Message kMessages[] = {
    {0, "The operation completed successfully."},
    {1, "Incorrect function."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {4, "The system cannot open the file."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {7, "The storage control blocks were destroyed."},
    {8, "Not enough memory resources are available to process this command."},
    {9, "The storage control block address is invalid."},
    {10, "The environment is incorrect."},
    {11, "An attempt was made to load a program with an incorrect format."},
    {12, "The access code is invalid."},
    {13, "The data is invalid."},
    {14, "Not enough storage is available to complete this operation."},
    {15, "The system cannot find the drive specified."},
    {16, "The directory cannot be removed."},
    {17, "The system cannot move the file to a different disk drive."},
    {18, "There are no more files."},
    {19, "The media is write protected."},
    {21, "The device is not ready."},
    {23, "Data error (cyclic redundancy check)."},
    {24, "The program issued a command but the command length is incorrect."},
    {25, "The drive cannot locate a specific area or track on the disk."},
    {29, "The system cannot write to the specified device."},
    {30, "The system cannot read from the specified device."},
    {31, "A device attached to the system is not functioning."},
    {32, "The process cannot access the file because it is being used by another process."},
    {33, "The process cannot access the file because another process has locked a portion of the file."},
    {38, "Reached the end of the file."},
    {39, "The disk is full."},
    {50, "The request is not supported."},
    {53, "The network path was not found."},
    {80, "The file exists."},
    {87, "The parameter is incorrect."},
    {109, "The pipe has been ended."},
    {111, "The file name is too long."},
    {112, "There is not enough space on the disk."},
    {114, "The target internal file identifier is incorrect."},
    {120, "This function is not supported on this system."},
    {121, "The semaphore timeout period has expired."},
    {122, "The data area passed to a system call is too small."},
    {123, "The filename, directory name, or volume label syntax is incorrect."},
    {126, "The specified module could not be found."},
    {127, "The specified procedure could not be found."},
    {128, "There are no child processes to wait for."},
    {131, "An attempt was made to move the file pointer before the beginning of the file."},
    {145, "The directory is not empty."},
    {156, "The recipient process has refused the signal."},
    {157, "The segment is already discarded and cannot be locked."},
    {158, "The segment is already unlocked."},
    {160, "One or more arguments are not correct."},
    {161, "The specified path is invalid."},
    {167, "Unable to lock a region of a file."},
    {170, "The requested resource is in use."},
    {183, "Cannot create a file when that file already exists."},
    {193, "%1 is not a valid Win32 application."},
    {203, "The system could not find the environment option that was entered."},
    {206, "The filename or extension is too long."},
    {230, "The pipe state is invalid."},
    {231, "All pipe instances are busy."},
    {232, "The pipe is being closed."},
    {233, "No process is on the other end of the pipe."},
    {234, "More data is available."},
    {258, "The wait operation timed out."},
    {259, "No more data is available."},
    {267, "The directory name is invalid."},
    {288, "Attempt to release mutex not owned by caller."},
    {298, "Too many posts were made to a semaphore."},
    {299, "Only part of a ReadProcessMemory or WriteProcessMemory request was completed."},
    {303, "The file cannot be opened because it is in the process of being deleted."},
    {317, "The system cannot find message text for message number 0x%1 in the message file for %2."},
    {487, "Attempt to access invalid address."},
    {534, "Arithmetic result exceeded 32 bits."},
    {535, "There is a process on other end of the pipe."},
    {536, "Waiting for a process to open the other end of the pipe."},
    {995, "The I/O operation has been aborted because of either a thread exit or an application request."},
    {996, "Overlapped I/O event is not in a signaled state."},
    {997, "Overlapped I/O operation is in progress."},
    {998, "Invalid access to memory location."},
    {1001, "Recursion too deep; the stack overflowed."},
    {1004, "Invalid flags."},
    {1006, "The volume for a file has been externally altered so that the opened file is no longer valid."},
    {1113, "No mapping for the Unicode character exists in the target multi-byte code page."},
    {1114, "A dynamic link library (DLL) initialization routine failed."},
    {1154, "One of the library files needed to run this application is damaged."},
    {1168, "Element not found."},
    {1223, "The operation was canceled by the user."},
    {1235, "The request was aborted."},
    {1314, "A required privilege is not held by the client."},
    {1392, "The file or directory is corrupted and unreadable."},
    {1400, "Invalid window handle."},
    {1410, "Class already exists."},
    {1438, "Invalid message box style."},
    {1444, "Invalid thread identifier."},
    {1450, "Insufficient system resources exist to complete the requested service."},
    {1455, "The paging file is too small for this operation to complete."},
    {1460, "This operation returned because the timeout period expired."},
    {1784, "The supplied user buffer is not valid for the requested operation."},
    {1816, "Not enough quota is available to process this command."},
    {1921, "The name of the file cannot be resolved by the system."},
};

// Returns null for an id that is not in the table, which FormatMessageA reports as
// ERROR_MR_MID_NOT_FOUND.
const char* systemMessage(DWORD id) {
  for (const Message& m : kMessages)
    if (m.id == id) return m.text;
  return nullptr;
}

// ---- FormatMessage --------------------------------------------------------------------------

// An insert "%n" or "%n!format!".
struct Insert {
  int number = 0;
  Conversion conv;
  int stars = 0;
  bool is64 = false;
  const char* end = nullptr;  // just past the insert
};

// Parses an insert; p points at its first digit.
void parseInsert(const char* p, Insert* ins) {
  // Reads one or two digits, so "%123" is insert 12 followed by a literal 3.
  ins->number = *p++ - '0';
  if (*p >= '0' && *p <= '9') ins->number = ins->number * 10 + (*p++ - '0');
  ins->conv = Conversion();
  // An insert without a format prints as a string. The same holds when the closing '!' is missing:
  // end then stays just after the number, and the '!' is printed as ordinary text.
  ins->conv.type = 's';
  ins->stars = 0;
  ins->is64 = false;
  ins->end = p;
  if (*p != '!') return;
  const char* close = strchr(p + 1, '!');
  if (!close) return;
  ins->end = close + 1;
  Conversion& s = ins->conv;
  const char* f = p + 1;
  for (;; f++) {
    if (*f == '-') s.left = true;
    else if (*f == '+') s.plus = true;
    else if (*f == ' ') s.space = true;
    else if (*f == '#') s.alt = true;
    else if (*f == '0') s.zero = true;
    else break;
  }
  if (*f == '*') {
    // Marks a width to be taken from the arguments. A written width is never negative, because '-'
    // is read as a flag.
    s.width = -1;
    ins->stars++;
    f++;
  } else {
    while (*f >= '0' && *f <= '9') s.width = s.width * 10 + (*f++ - '0');
  }
  if (*f == '.') {
    f++;
    s.prec = 0;
    if (*f == '*') {
      // Uses -2 because -1 already means that no precision was given.
      s.prec = -2;
      ins->stars++;
      f++;
    } else {
      while (*f >= '0' && *f <= '9') s.prec = s.prec * 10 + (*f++ - '0');
    }
  }
  if (f[0] == 'I' && f[1] == '6' && f[2] == '4') {
    s.size = Size::LongLong;
    f += 3;
  } else if (f[0] == 'I' && f[1] == '3' && f[2] == '2') {
    f += 3;
  } else if (f[0] == 'l' && f[1] == 'l') {
    s.size = Size::LongLong;
    f += 2;
  } else if (*f == 'h') {
    s.size = Size::Short;
    f++;
  } else if (*f == 'l') {
    s.size = Size::Long;
    f++;
  } else if (*f == 'w') {
    s.wide = true;
    f++;
  } else if (*f == 'I') {
    f++;
  }
  // A format that ends without a type letter, such as "!-8!", is a string conversion.
  s.type = f < close ? *f : 's';
  // Only integer types take two slots; a 64-bit prefix on any other type still uses one.
  ins->is64 = s.size == Size::LongLong && strchr("diouxX", s.type);
}

// The number of argument slots the inserts of a message use.
size_t slotsNeeded(const char* t) {
  size_t need = 0;
  Insert ins;
  while (*t) {
    if (*t++ != '%') continue;
    if (*t >= '1' && *t <= '9') {
      parseInsert(t, &ins);
      size_t last = static_cast<size_t>(ins.number - 1 + ins.stars + (ins.is64 ? 2 : 1));
      if (last > need) need = last;
      t = ins.end;
    } else if (*t) {
      // Steps over the escaped character, so the second '%' of "%%1" does not start an insert.
      t++;
    }
  }
  return need;
}

// Slots must hold at least as many entries as slotsNeeded counted. Insert n starts at slots[n -
// 1]: the width comes first if it is a '*', then the precision, then the value.
void putInsert(std::string& out, const Insert& ins, const DWORD_PTR* slots) {
  Conversion s = ins.conv;
  size_t i = static_cast<size_t>(ins.number - 1);
  if (s.width == -1) {
    int w = static_cast<int>(slots[i++]);
    // A negative width from an argument means left alignment within its absolute value, so -8 acts
    // like "-8" written in the format.
    if (w < 0) {
      s.left = true;
      w = -w;
    }
    s.width = w;
  }
  if (s.prec == -2) {
    int p = static_cast<int>(slots[i++]);
    // A negative precision from an argument counts as no precision.
    s.prec = p < 0 ? -1 : p;
  }
  DWORD_PTR v = slots[i];
  switch (s.type) {
    case 'd':
    case 'i': {
      // A 64-bit value lies in two slots, low half first. Other sizes are cut to 16 or 32 bits
      // with their sign, so h with 0xFFFF gives -1.
      int64_t x = ins.is64 ? static_cast<int64_t>((static_cast<uint64_t>(slots[i + 1]) << 32) | v)
                           : s.size == Size::Short ? static_cast<short>(v) : static_cast<int32_t>(v);
      putInteger(out, s, x < 0 ? 0ull - static_cast<uint64_t>(x) : static_cast<uint64_t>(x), x < 0, false);
      break;
    }
    case 'u':
    case 'o':
    case 'x':
    case 'X': {
      uint64_t x = ins.is64 ? (static_cast<uint64_t>(slots[i + 1]) << 32) | v
                            : s.size == Size::Short ? static_cast<unsigned short>(v) : static_cast<uint32_t>(v);
      putInteger(out, s, x, false, false);
      break;
    }
    case 'p':
      putInteger(out, s, v, false, false);
      break;
    case 'c':
    case 'C':
      putChar(out, s, isWide(s), static_cast<unsigned>(v));
      break;
    case 's':
    case 'S':
      if (isWide(s)) putWideString(out, s, reinterpret_cast<const WCHAR*>(v));
      else putNarrowString(out, s, reinterpret_cast<const char*>(v));
      break;
    default:
      // Floating point and unknown conversions are not supported.
      break;
  }
}

// Expands the escapes and inserts of a message.  breaksAsSpaces: the line breaks of the text
// itself become spaces (a line width was asked for); %n still breaks the line.
std::string expand(const char* t, const DWORD_PTR* slots, bool ignoreInserts, bool breaksAsSpaces) {
  std::string out;
  while (*t) {
    char c = *t++;
    if (c != '%') {
      if (breaksAsSpaces && (c == '\r' || c == '\n')) {
        // A CR LF pair becomes one space, not two.
        if (c == '\r' && *t == '\n') t++;
        out += ' ';
      } else {
        out += c;
      }
      continue;
    }
    c = *t;
    // A single '%' at the very end is dropped.
    if (!c) break;
    if (c == '0') break;  // ends the message, without a line break
    if (c >= '1' && c <= '9') {
      Insert ins;
      parseInsert(t, &ins);
      // Copies the insert unchanged, from its '%' up to and including any closing '!'. The other
      // escapes are still expanded in this mode.
      if (ignoreInserts) out.append(t - 1, ins.end);
      else putInsert(out, ins, slots);
      t = ins.end;
      continue;
    }
    t++;
    switch (c) {
      case 'n': out += "\r\n"; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      default: out += c; break;  // "%%", "% ", "%.", "%!" and the rest give the character
    }
  }
  return out;
}

// Breaks the lines of a text at spaces so that none is longer than width where possible.
std::string wrap(const std::string& text, size_t width) {
  std::string out;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t nl = text.find("\r\n", pos);
    std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    while (line.size() > width) {
      // The search includes index width itself, so a line may be exactly width long: "aaa bbb ccc"
      // with width 7 cuts at index 7 into "aaa bbb" and "ccc".
      size_t cut = line.rfind(' ', width);
      // No usable space within the width, so the line runs on to the next space; if there is none
      // it stays whole. A space at index 0 is passed over because cutting there would give an
      // empty line.
      if (cut == std::string::npos || cut == 0) cut = line.find(' ', width);
      if (cut == std::string::npos) break;
      out.append(line, 0, cut);
      out += "\r\n";
      // The space at the cut is removed as well, because the line break replaces it.
      line.erase(0, cut + 1);
    }
    out += line;
    if (nl == std::string::npos) break;
    out += "\r\n";
    pos = nl + 2;
  }
  return out;
}

}  // namespace
}  // namespace w32

using namespace w32;

extern "C" {

// Picks the template, gathers the arguments its inserts need, expands and wraps it, then stores
// the result. Returns the length without the terminator, or 0 with the last error set.
// FORMAT_MESSAGE_FROM_STRING wins over the other sources, and dwLanguageId has no effect.
DWORD WINAPI FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                            LPSTR lpBuffer, DWORD nSize, va_list* Arguments) {
  if (!lpBuffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string tmpl;
  if (dwFlags & FORMAT_MESSAGE_FROM_STRING) {
    if (!lpSource) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    tmpl = static_cast<const char*>(lpSource);
  } else if (dwFlags & (FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_FROM_HMODULE)) {
    // Modules of this system carry no message tables: only the system's texts are found.
    const char* text = (dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) ? systemMessage(dwMessageId) : nullptr;
    if (!text) {
      SetLastError(ERROR_MR_MID_NOT_FOUND);
      return 0;
    }
    tmpl = text;
    // Added before expansion, so it is treated like any break in the text: when a line width is
    // given it turns into one space.
    tmpl += "\r\n";
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }

  bool ignoreInserts = (dwFlags & FORMAT_MESSAGE_IGNORE_INSERTS) != 0;
  std::vector<DWORD_PTR> fromList;
  const DWORD_PTR* slots = nullptr;
  if (!ignoreInserts) {
    // Arguments are required only if the template really has inserts, so a null pointer is fine
    // for plain text.
    size_t need = slotsNeeded(tmpl.c_str());
    if (need) {
      if (!Arguments) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      if (dwFlags & FORMAT_MESSAGE_ARGUMENT_ARRAY) {
        // With this flag Arguments is not a va_list pointer but the address of the first slot.
        slots = reinterpret_cast<const DWORD_PTR*>(Arguments);
      } else {
        va_list ap;
        va_copy(ap, *Arguments);
        // Inserts can refer to arguments in any order and more than once, while a va_list can only
        // be read forwards, so the values are collected first. The pointer is taken after the loop
        // because push_back may move the storage.
        for (size_t i = 0; i < need; i++) fromList.push_back(va_arg(ap, DWORD_PTR));
        va_end(ap);
        slots = fromList.data();
      }
    }
  }

  DWORD width = dwFlags & FORMAT_MESSAGE_MAX_WIDTH_MASK;
  std::string out = expand(tmpl.c_str(), slots, ignoreInserts, width != 0);
  // The full mask value means "no breaks but those written as %n", so the text's own breaks have
  // become spaces and no wrapping follows.
  if (width != 0 && width != FORMAT_MESSAGE_MAX_WIDTH_MASK) out = wrap(out, width);

  DWORD len = static_cast<DWORD>(out.size());
  if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // Here nSize is the smallest allocation wanted, not a limit. The block goes to the caller, who
    // frees it with LocalFree; lpBuffer is really the address of the pointer that receives it.
    SIZE_T bytes = len + 1 > nSize ? len + 1 : nSize;
    char* p = static_cast<char*>(LocalAlloc(LMEM_FIXED, bytes));
    if (!p) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    memcpy(p, out.c_str(), len + 1);
    *reinterpret_cast<LPSTR*>(lpBuffer) = p;
    return len;
  }
  // The terminator must fit too. A buffer that is too small is left untouched rather than given a
  // shortened text.
  if (len + 1 > nSize) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  memcpy(lpBuffer, out.c_str(), len + 1);
  return len;
}

// Returns -1 for a zero denominator or a result that does not fit in an int. A true result of -1
// looks the same to the caller.
int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator) {
  if (nDenominator == 0) return -1;
  // The product of two 32-bit values fits in 64 bits, so only the final quotient can be out of
  // range.
  int64_t product = static_cast<int64_t>(nNumber) * nNumerator;
  bool negative = (product < 0) != (nDenominator < 0) && product != 0;
  // Works on magnitudes so that rounding is the same for both signs: 5 * 1 / 2 gives (5 + 1) / 2 =
  // 3, and -5 * 1 / 2 gives -3.
  uint64_t q = product < 0 ? 0ull - static_cast<uint64_t>(product) : static_cast<uint64_t>(product);
  uint64_t d = nDenominator < 0 ? 0ull - static_cast<uint64_t>(static_cast<int64_t>(nDenominator))
                                : static_cast<uint64_t>(nDenominator);
  uint64_t r = (q + d / 2) / d;  // rounded half away from zero
  // The negative side reaches one further than the positive, so a magnitude of 0x80000000 is still
  // a valid result.
  if (negative) return r > 0x80000000ull ? -1 : static_cast<int>(-static_cast<int64_t>(r));
  return r > 0x7FFFFFFFull ? -1 : static_cast<int>(r);
}

void WINAPI OutputDebugStringA(LPCSTR lpOutputString) {
  // The tests run in this order: null is dropped first, then debugOutputString gets the text, and
  // only if it returns false does the environment variable decide whether the text goes to
  // standard error.
  if (!lpOutputString || w32::debugOutputString(lpOutputString) || getenv("ZQ_QUIET_DEBUG_OUTPUT")) return;
  size_t n = strlen(lpOutputString);
  while (n > 0) {
    // A write may take only part of the text, so the loop goes on from where it stopped. An error
    // or a zero count drops the rest without telling the caller.
    ssize_t w = write(2, lpOutputString, n);
    if (w <= 0) break;
    lpOutputString += w;
    n -= static_cast<size_t>(w);
  }
}

}  // extern "C"
