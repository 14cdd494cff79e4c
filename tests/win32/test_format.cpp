// wsprintf, FormatMessage and MulDiv.
#include <windows.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>

namespace {

// Builds the string from the returned length, so a failed call, which returns 0, gives an empty
// string and not whatever buf holds. The argument pointer is NULL, so a message with inserts needs
// FORMAT_MESSAGE_IGNORE_INSERTS in extraFlags.
std::string sys(DWORD id, DWORD extraFlags = 0) {
  char buf[512];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | extraFlags, NULL, id, 0, buf, sizeof buf, NULL);
  return std::string(buf, n);
}

// args holds one pointer-sized slot per argument. FORMAT_MESSAGE_ARGUMENT_ARRAY is what makes the
// cast to va_list* valid. It may be nullptr when the template has no inserts or the flags leave
// them alone.
std::string fromArray(const char* tmpl, const DWORD_PTR* args, DWORD flags = 0) {
  char buf[512];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY | flags, tmpl, 0, 0, buf,
                           sizeof buf, (va_list*)args);
  // The returned count leaves out the terminating NUL.
  EXPECT_EQ(n, strlen(buf));
  return std::string(buf, n);
}

// The same template syntax fed from a real va_list: without the array flag, FormatMessageA takes
// the address of ap and reads the values through it.
std::string fromList(const char* tmpl, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, tmpl);
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_STRING, tmpl, 0, 0, buf, sizeof buf, &ap);
  va_end(ap);
  return std::string(buf, n);
}

// Passes its arguments on to wvsprintfA, so one row of the conversion table covers the va_list
// entry point as well.
int viaVa(char* out, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = wvsprintfA(out, fmt, ap);
  va_end(ap);
  return n;
}

}  // namespace

// The argument lists differ in number and type, so each row wraps its own call in a lambda that
// takes only the buffer.
TEST(Wsprintf, Conversions) {
  struct Case {
    const char* expected;
    std::function<int(char*)> run;
  };
  // Some results differ from the C library's printf: %.0d of 0 still prints 0, %p gives eight
  // digits without a prefix, and a zero passed to %c adds nothing, so the closing bracket still
  // follows. The h size keeps the low 16 bits: 65535 becomes -1 and 65541 - 65536 = 5. An unknown
  // %f takes no argument, which leaves the 5 for %d. Wide strings have 16-bit units, hence the u
  // prefix.
  const Case cases[] = {
      {"-42", [](char* b) { return wsprintfA(b, "%d", -42); }},
      {"17", [](char* b) { return wsprintfA(b, "%i", 17); }},
      {"4294967295", [](char* b) { return wsprintfA(b, "%u", -1); }},
      {"ff FF", [](char* b) { return wsprintfA(b, "%x %X", 255, 255); }},
      {"0xff 0XFF", [](char* b) { return wsprintfA(b, "%#x %#X", 255, 255); }},
      {"deadbeef", [](char* b) { return wsprintfA(b, "%lx", 0xDEADBEEFul); }},
      {"-2147483648 2147483647", [](char* b) { return wsprintfA(b, "%ld %li", LONG_MIN, LONG_MAX); }},
      {"-1 5", [](char* b) { return wsprintfA(b, "%hd %hu", 65535, 65541); }},
      {"000042|-0042", [](char* b) { return wsprintfA(b, "%06d|%05d", 42, -42); }},
      {"   42|42   |", [](char* b) { return wsprintfA(b, "%5d|%-5d|", 42, 42); }},
      {"007|-005|0", [](char* b) { return wsprintfA(b, "%.3d|%.3d|%.0d", 7, -5, 0); }},
      {"0000BEEF", [](char* b) { return wsprintfA(b, "%08X", 0xBEEF); }},
      {"00001234", [](char* b) { return wsprintfA(b, "%p", (void*)0x1234); }},
      {"ab[]", [](char* b) { return wsprintfA(b, "%c%c[%c]", 'a', 'b', 0); }},
      {"WV", [](char* b) { return wsprintfA(b, "%C%lc", L'W', L'V'); }},
      {"text", [](char* b) { return wsprintfA(b, "%s", "text"); }},
      {"wide|wide|narrow", [](char* b) { return wsprintfA(b, "%S|%ls|%hS", u"wide", u"wide", "narrow"); }},
      {"(null)", [](char* b) { return wsprintfA(b, "%s", (const char*)NULL); }},
      {"  abc|ab    |", [](char* b) { return wsprintfA(b, "%5.3s|%-6s|", "abcdef", "ab"); }},
      {"wi", [](char* b) { return wsprintfA(b, "%.2S", u"wide"); }},
      {"100%", [](char* b) { return wsprintfA(b, "100%%"); }},
      {"f|5", [](char* b) { return wsprintfA(b, "%f|%d", 5); }},  // no such conversion: the letter
      {"50", [](char* b) { return wsprintfA(b, "50%"); }},
      {"x=3 y=abc", [](char* b) { return viaVa(b, "x=%d y=%s", 3, "abc"); }},
  };
  for (const Case& c : cases) {
    char buf[1024];
    // With the buffer filled first, a missing terminator shows up as trailing # characters in the
    // comparison.
    memset(buf, '#', sizeof buf);
    int n = c.run(buf);
    EXPECT_STREQ(buf, c.expected);
    EXPECT_EQ(n, (int)strlen(c.expected)) << c.expected;
  }
}

// The limit counts the NUL, so at most 1023 characters come out, whether they arrive through %s or
// stand in the format itself.
TEST(Wsprintf, OutputIsCutAt1024BytesWithTheNul) {
  std::string big(2000, 'y');
  // The buffer could hold the whole 2000 characters, so an overrun would land inside it and change
  // an x that the test looks at.
  char buf[2048];
  memset(buf, 'x', sizeof buf);
  EXPECT_EQ(wsprintfA(buf, "%s", big.c_str()), 1023);
  EXPECT_EQ(strlen(buf), 1023u);
  EXPECT_EQ(buf[1024], 'x') << "nothing written past 1024 bytes";

  std::string literal(1500, 'z');
  memset(buf, 'x', sizeof buf);
  EXPECT_EQ(wsprintfA(buf, literal.c_str()), 1023);
  EXPECT_EQ(buf[1023], 0);
  EXPECT_EQ(buf[1024], 'x');
}

TEST(FormatMessages, SystemTexts) {
  struct Case {
    DWORD id;
    const char* text;
  };
  const Case cases[] = {
      {ERROR_SUCCESS, "The operation completed successfully.\r\n"},
      {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
      {ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
      {ERROR_SHARING_VIOLATION, "The process cannot access the file because it is being used by another process.\r\n"},
      {ERROR_INVALID_PARAMETER, "The parameter is incorrect.\r\n"},
      {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists.\r\n"},
      {WAIT_TIMEOUT, "The wait operation timed out.\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(sys(c.id), c.text) << c.id;
  // This text contains %1. With inserts ignored it stays as written; without the flag the call
  // fails, as BuffersAndErrors checks.
  EXPECT_EQ(sys(ERROR_BAD_EXE_FORMAT, FORMAT_MESSAGE_IGNORE_INSERTS), "%1 is not a valid Win32 application.\r\n");
}

// Every error number of the layer's errors.h has a message.
TEST(FormatMessages, EveryDeclaredErrorHasAText) {
  // The header is located from the path of this source as compiled, so the source tree must be
  // there when the test runs.
  auto header = std::filesystem::path(__FILE__).parent_path() / "../../win32/include/w32/errors.h";
  std::ifstream in(header);
  ASSERT_TRUE(in) << header;
  // Matches a decimal value with an optional L and nothing but white space after it. A define with
  // a hexadecimal value, an expression or a trailing comment is passed over without a failure.
  std::regex define(R"(^#define\s+(ERROR_\w+|NO_ERROR)\s+(\d+)L?\s*$)");
  int seen = 0;
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, define)) continue;
    seen++;
    DWORD id = std::stoul(m[2]);
    std::string text = sys(id, FORMAT_MESSAGE_IGNORE_INSERTS);
    // A bare line break is two characters, so a real text must be longer.
    EXPECT_GT(text.size(), 2u) << m[1] << " (" << id << ") has no text";
    // For a text under two characters the start is 0, because size() - 2 would wrap around and
    // substr would throw.
    EXPECT_EQ(text.substr(text.size() < 2 ? 0 : text.size() - 2), "\r\n") << m[1];
  }
  // If the pattern stopped matching, the loop would check nothing and pass; this lower bound
  // catches that.
  EXPECT_GT(seen, 40);
}

TEST(FormatMessages, Inserts) {
  const DWORD_PTR ab[] = {(DWORD_PTR) "a", (DWORD_PTR) "b"};
  EXPECT_EQ(fromArray("%1 and %2", ab), "a and b");
  EXPECT_EQ(fromArray("%2 %1 %2", ab), "b a b");
  const DWORD_PTR nums[] = {(DWORD_PTR)-5, 255};
  EXPECT_EQ(fromArray("%1!d! items, %2!04X!", nums), "-5 items, 00FF");
  // Width and precision from the arguments: each star takes the next one.
  const DWORD_PTR stars[] = {4, 2, (DWORD_PTR) "Bill", (DWORD_PTR) "Bob", 6, (DWORD_PTR) "Bill"};
  // Insert numbers count slots, not inserts. %1 uses slots 1 to 3: width 4, precision 2 and Bill
  // give two spaces and Bi. The next slot is therefore %4, Bob, and %5 takes width 6 and the last
  // Bill.
  EXPECT_EQ(fromArray("%1!*.*s! %4 %5!*s!", stars), "  Bi Bob   Bill");
  // A 64-bit insert takes two arguments.
  const DWORD_PTR wide[] = {0, 1, (DWORD_PTR) "x"};
  // The low half comes first: 0 + 1 * 2^32 = 4294967296. It fills slots 1 and 2, so the string is
  // %3.
  EXPECT_EQ(fromArray("%1!I64u! then %3", wide), "4294967296 then x");
  const DWORD_PTR mixed[] = {(DWORD_PTR) "ab", 'Z', 4000000000u};
  EXPECT_EQ(fromArray("%1!-5s!|%2!c!%3!lu!", mixed), "ab   |Z4000000000");
  EXPECT_EQ(fromList("%1 is %2!d!", "x", 7), "x is 7");
  // The text names the second argument first, but the list can only be read in the order it was
  // passed.
  EXPECT_EQ(fromList("%2!s!-%1!u!", 10u, "s"), "s-10");
}

TEST(FormatMessages, Escapes) {
  EXPECT_EQ(fromArray("100%% sure%n", nullptr), "100% sure\r\n");
  EXPECT_EQ(fromArray("a%.b%!c% d%te%rf", nullptr), "a.b!c d\te\rf");
  // %0 ends the message at once, without a line break, and the rest of the template is dropped.
  EXPECT_EQ(fromArray("stop%0here", nullptr), "stop");
  const DWORD_PTR one[] = {(DWORD_PTR) "x"};
  // The second exclamation mark closes the format, so the third is plain text.
  EXPECT_EQ(fromArray("%1!s!!", one), "x!");
  EXPECT_EQ(fromArray("keep %1 and %2!d!", nullptr, FORMAT_MESSAGE_IGNORE_INSERTS), "keep %1 and %2!d!");
}

TEST(FormatMessages, LineWidth) {
  // MAX_WIDTH_MASK: the text's own line breaks become spaces, %n still breaks.
  EXPECT_EQ(sys(ERROR_FILE_NOT_FOUND, FORMAT_MESSAGE_MAX_WIDTH_MASK), "The system cannot find the file specified. ");
  char buf[256];
  // The low byte of the flags holds the line width, and the mask sets that whole byte, which means
  // no limit on the line length.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_MAX_WIDTH_MASK, "one\r\ntwo%nthree", 0, 0, buf,
                           sizeof buf, NULL);
  EXPECT_EQ(std::string(buf, n), "one two\r\nthree");

  const char* text = "The quick brown fox jumps over the lazy dog";
  n = FormatMessageA(FORMAT_MESSAGE_FROM_STRING | 10, text, 0, 0, buf, sizeof buf, NULL);
  std::string out(buf, n), joined;
  size_t pos = 0;
  // Puts the lines together again with one space per break. The result equals the text only if
  // each break replaced exactly one space and none follows the last word.
  for (;;) {
    size_t nl = out.find("\r\n", pos);
    std::string line = out.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    EXPECT_LE(line.size(), 10u) << line;
    joined += line;
    if (nl == std::string::npos) break;
    joined += ' ';
    pos = nl + 2;
  }
  EXPECT_EQ(joined, text);
  EXPECT_NE(out.find("\r\n"), std::string::npos);
}

TEST(FormatMessages, BuffersAndErrors) {
  char buf[64];
  const char* msg = "Access is denied.\r\n";
  DWORD len = (DWORD)strlen(msg);
  SetLastError(0);
  // len leaves out the NUL, so this buffer is one byte short; len + 1 below is the exact fit.
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, NULL, ERROR_ACCESS_DENIED, 0, buf, len, NULL), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, NULL, ERROR_ACCESS_DENIED, 0, buf, len + 1, NULL), len);
  EXPECT_STREQ(buf, msg);

  LPSTR allocated = NULL;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is the address of a pointer that
  // receives the memory, and the size is only a minimum. The caller owns the memory and frees it
  // with LocalFree, which returns NULL on success.
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, NULL, ERROR_ACCESS_DENIED,
                           MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), (LPSTR)&allocated, 0, NULL),
            len);
  ASSERT_NE(allocated, nullptr);
  EXPECT_STREQ(allocated, msg);
  EXPECT_EQ(LocalFree(allocated), (HLOCAL)NULL);

  struct Case {
    const char* what;
    DWORD flags;
    const void* source;
    DWORD id;
    DWORD error;
  };
  const Case cases[] = {
      {"unknown number", FORMAT_MESSAGE_FROM_SYSTEM, NULL, 0xDEAD, ERROR_MR_MID_NOT_FOUND},
      {"inserts without arguments", FORMAT_MESSAGE_FROM_SYSTEM, NULL, ERROR_BAD_EXE_FORMAT, ERROR_INVALID_PARAMETER},
      {"no string", FORMAT_MESSAGE_FROM_STRING, NULL, 0, ERROR_INVALID_PARAMETER},
      {"no source", 0, NULL, 2, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    // Cleared for each row, so an error left by the row before can't satisfy the check.
    SetLastError(0);
    EXPECT_EQ(FormatMessageA(c.flags, c.source, c.id, 0, buf, sizeof buf, NULL), 0u) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
}

// The quotient is rounded on its magnitude and then takes its sign: 5 * -1 / 2 = -2.5 gives -3. A
// result of -1 also reports overflow or a zero denominator, so a caller can't tell these from a
// true -1.
TEST(MulDiv, RoundsHalfAwayFromZero) {
  struct Case {
    int a, b, c, expected;
  };
  const Case cases[] = {
      {10, 3, 2, 15},
      {5, 1, 2, 3},    // 2.5
      {-5, 1, 2, -3},  // -2.5
      {5, -1, 2, -3},
      {5, 1, -2, -3},
      {-5, -1, -2, -3},
      {1, -1, -2, 1},  // 0.5
      {7, 1, 3, 2},    // 2.33
      {8, 1, 3, 3},    // 2.67
      {-8, 1, 3, -3},
      {0, 5, 7, 0},
      {0, 5, -7, 0},
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX},  // the product needs 64 bits
      {INT_MAX, 2, 1, -1},                   // overflow
      {INT_MIN, 2, 1, -1},
      {INT_MIN, 1, 1, INT_MIN},
      {1, 1, 0, -1},                         // no denominator
      {0, 0, 0, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

// Letter case: a string changed in place, or one character passed in the pointer's low word.
TEST(CharCase, StringsInPlaceAndSingleCharacters) {
  // An array and not a pointer to the literal, because the calls write into it.
  char s[] = "Mixed &Case 42_z";
  EXPECT_EQ(CharUpperA(s), s);
  EXPECT_STREQ(s, "MIXED &CASE 42_Z");
  EXPECT_EQ(CharLowerA(s), s);
  EXPECT_STREQ(s, "mixed &case 42_z");
  struct Char {
    char in, upper, lower;
  } chars[] = {{'f', 'F', 'f'}, {'F', 'F', 'f'}, {'&', '&', '&'}, {'7', '7', '7'}};
  for (const Char& c : chars) {
    // A value with nothing above the low word is taken as a character. The BYTE cast keeps a char
    // of 0x80 or more from being sign-extended into what looks like a pointer. The result is
    // compared as a number and never dereferenced.
    EXPECT_EQ((ULONG_PTR)CharUpperA((LPSTR)(ULONG_PTR)(BYTE)c.in), (ULONG_PTR)(BYTE)c.upper) << c.in;
    EXPECT_EQ((ULONG_PTR)CharLowerA((LPSTR)(ULONG_PTR)(BYTE)c.in), (ULONG_PTR)(BYTE)c.lower) << c.in;
  }
}
