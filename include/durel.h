// durel: the base library of the system.  Memory blocks from one process-wide heap, whole-file
// reading, buffered output files, big integers over GMP, and number and text conversions.
//
// Every entry point uses the Windows calling convention (WINAPI) and C linkage.  Blocks returned
// by any entry point come from the process heap and are released with BasFree (or
// BasFreePointer) by whichever library holds them.  Failing entry points set the thread's last
// error (GetLastError) to a Windows error number.
#ifndef DUREL_H
#define DUREL_H
#include <windows.h>

#if defined(_WIN32)
#if defined(DUREL_BUILD)
#define BAS_API __declspec(dllexport)
#else
#define BAS_API __declspec(dllimport)
#endif
#else
#define BAS_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// ---- memory ---------------------------------------------------------------------------------
// All blocks live in the process heap (HeapAlloc on GetProcessHeap()), so a block allocated by
// one library may be freed by another.

// A new block of size bytes (contents undefined); NULL when memory runs out.
BAS_API LPVOID WINAPI BasAlloc(DWORD size);
// A new block of size bytes, all zero when zeroed is non-zero (otherwise as BasAlloc).
BAS_API LPVOID WINAPI BasClearAlloc(DWORD size, BOOL zeroed);
// Resizes block (which may move; the contents up to the smaller size are kept).  A NULL block
// allocates a new one.  On failure the result is NULL and block is still valid and unchanged.
BAS_API LPVOID WINAPI BasRealloc(LPVOID block, DWORD size);
// Frees a block; NULL is ignored.
BAS_API void WINAPI BasFree(LPVOID block);
// pointerAddress is the address of a pointer variable (any pointer type): frees the block it
// points to (if any) and sets the variable to NULL.
BAS_API void WINAPI BasFreePointer(LPVOID pointerAddress);
// A copy of the zero-terminated text in a new block; NULL when text is NULL or memory runs out.
BAS_API LPSTR WINAPI BasAllocAsciiString(LPCSTR text);

// ---- reading a whole file -------------------------------------------------------------------
// Reads the whole file at path into a new block of *size + 1 bytes whose last byte is zero (so
// text readers may scan up to it).  Returns 0 on success and sets *size and *block; any other
// result is the Windows error number of the failure and leaves *size and *block unchanged.
BAS_API DWORD WINAPI BasReadFileIn(LPCSTR path, LPDWORD size, LPSTR* block);

// ---- buffered output files ------------------------------------------------------------------
// The caller provides a cleared record and a buffer of at least BAS_OUTBUF_SIZE bytes.
//
// The buffer holds one window of the file: the BAS_OUTBUF_SIZE bytes starting at file offset
// blocks * bufferSize.  Bytes [dirty, count) of the window are written but not yet in the file;
// count is also where the next byte goes.  So at every moment (and in particular after
// BasGetFilePosition, BasWriteAt and BasSetFilePosition) the current file position is
//     word[3] * word[2] + word[5]   (blocks * bufferSize + count).
// When a write to the file fails, the record keeps the Windows error number in the high half of
// word 4; from then on every call on the record fails with that number, BasClosef included (it
// still closes the file), so no byte is ever lost without a report.
#define BAS_OUTBUF_SIZE 4096
#define BAS_OPEN_WRITE 1   // BasOpenf mode: create the file, or truncate it when it exists

typedef struct BasOutFile {
  HANDLE file;       // word 0: the open file (NULL when not open)
  LPBYTE buffer;     // word 1: the caller's buffer
  DWORD bufferSize;  // word 2: BAS_OUTBUF_SIZE
  DWORD blocks;      // word 3: the buffer's window starts at file offset blocks * bufferSize
  DWORD dirty;       // word 4: bits 0-15 first unwritten byte of the window; bits 16-31 error
  DWORD count;       // word 5: bytes of the window up to the current position
} BasOutFile;
#ifdef __cplusplus
static_assert(sizeof(BasOutFile) == 6 * 4, "the output record is six 32-bit words");
static_assert(BAS_OUTBUF_SIZE <= 0x8000, "window offsets fit the low half of word 4");
#else
_Static_assert(sizeof(BasOutFile) == 6 * 4, "the output record is six 32-bit words");
#endif

// Each of these returns 0 on success, otherwise a (non-zero) Windows error number.
// Opens path for writing with the record (mode BAS_OPEN_WRITE: create or truncate).  On failure
// the record is left closed (BasClosef on it returns non-zero and does nothing).
BAS_API DWORD WINAPI BasOpenf(BasOutFile* record, LPCSTR path, LPVOID buffer, DWORD mode);
// Append 1, 2 or 4 bytes, least significant first.
BAS_API DWORD WINAPI BasPutByte(BasOutFile* record, DWORD value);
BAS_API DWORD WINAPI BasPutShort(BasOutFile* record, DWORD value);
BAS_API DWORD WINAPI BasPutLong(BasOutFile* record, DWORD value);
// Appends the text and its terminating zero byte.
BAS_API DWORD WINAPI BasPutAsciiString(BasOutFile* record, LPCSTR text);
// Appends length bytes.
BAS_API DWORD WINAPI BasPutBytes(BasOutFile* record, LPCVOID data, DWORD length);
// Writes length bytes at file offset offset (before, inside or after what is written so far)
// without moving the current position.
BAS_API DWORD WINAPI BasWriteAt(BasOutFile* record, DWORD offset, LPCVOID data, DWORD length);
// Moves the current position to offset (later bytes overwrite what is there; beyond the end the
// file grows, with zero bytes in any gap).
BAS_API DWORD WINAPI BasSetFilePosition(BasOutFile* record, DWORD offset);
// The current position (also word[3] * word[2] + word[5] of the record).
BAS_API DWORD WINAPI BasGetFilePosition(BasOutFile* record);
// Writes the buffered bytes to the file.
BAS_API DWORD WINAPI BasFlushf(BasOutFile* record);
// Writes the buffered bytes and closes the file (always closes it, even when writing failed).
BAS_API DWORD WINAPI BasClosef(BasOutFile* record);

// ---- errors ---------------------------------------------------------------------------------
// A message box with the system's text for the calling thread's last error (GetLastError()).
BAS_API void WINAPI BasShowLastError(void);

// ---- big integers ---------------------------------------------------------------------------
// A big integer is one handle; BasBignumFree releases it.  Out parameters (BasBignum*) must hold
// NULL or a live bignum: a live one is reused (its value replaced), NULL receives a new bignum.
// An out parameter may be the same bignum as an operand.  Entry points returning BOOL return
// non-zero on success; on failure (NULL operand, bad text, division by zero) they leave *out as it
// was and set the last error (ERROR_INVALID_PARAMETER, ERROR_INVALID_DATA).
typedef struct BasBignum_* BasBignum;

// Checks that the GMP library matches the one durel was built for (non-zero when it does).
// Nothing else needs it first; calling it more than once is harmless.
BAS_API BOOL WINAPI BasBignumInit(void);
BAS_API void WINAPI BasBignumFree(BasBignum a);

BAS_API BOOL WINAPI BasIntToBignum(LONG value, BasBignum* out);
// Truncates toward zero (an integral double converts exactly); fails for NaN and infinities.
BAS_API BOOL WINAPI BasDoubleToBignum(double value, BasBignum* out);
// Text: optional white space (space, tab, CR, LF, VT, FF), an optional sign '+' or '-', one or
// more digits of the radix (2..36; letters of either case for digits above 9), optional white
// space, then the end of the text.  Nothing else is accepted (no radix prefixes, no white space
// or separators between the digits).
BAS_API BOOL WINAPI BasAsciiStringToBignum(LPCSTR text, DWORD radix, BasBignum* out);

// *out = a op b.  Division truncates toward zero; the remainder has the sign of the dividend
// (a == (a / b) * b + a % b).  Division or remainder by zero fails.
BAS_API BOOL WINAPI BasBignumAdd(BasBignum* out, BasBignum a, BasBignum b);
BAS_API BOOL WINAPI BasBignumSub(BasBignum* out, BasBignum a, BasBignum b);
BAS_API BOOL WINAPI BasBignumMul(BasBignum* out, BasBignum a, BasBignum b);
BAS_API BOOL WINAPI BasBignumDiv(BasBignum* out, BasBignum a, BasBignum b);
BAS_API BOOL WINAPI BasBignumMod(BasBignum* out, BasBignum a, BasBignum b);
// The same with a 32-bit signed second operand.
BAS_API BOOL WINAPI BasBignumAddH(BasBignum* out, BasBignum a, LONG b);
BAS_API BOOL WINAPI BasBignumSubH(BasBignum* out, BasBignum a, LONG b);
BAS_API BOOL WINAPI BasBignumMulH(BasBignum* out, BasBignum a, LONG b);
BAS_API BOOL WINAPI BasBignumDivH(BasBignum* out, BasBignum a, LONG b);
BAS_API BOOL WINAPI BasBignumModH(BasBignum* out, BasBignum a, LONG b);

// The sign of a - b: -1, 0 or 1.
BAS_API int WINAPI BasBignumCompare(BasBignum a, BasBignum b);
// Non-zero when a == b.
BAS_API BOOL WINAPI BasBignumSame(BasBignum a, BasBignum b);
// Non-zero when a fits 32 signed bits; only then is *out set.
BAS_API BOOL WINAPI BasBignumToInt(BasBignum a, LONG* out);
// *out receives the nearest double (ties to even; an infinity beyond the double range); the
// result is non-zero only when that double equals a exactly.
BAS_API BOOL WINAPI BasBignumToDouble(BasBignum a, double* out);
// The decimal text of a ('-' before negative numbers) in a new block; NULL for a NULL a.
BAS_API LPSTR WINAPI BasBignumToAsciiString(BasBignum a);

// ---- conversions ----------------------------------------------------------------------------
// Reads a double from text (C locale, '.' decimal point): optional white space (as above), an
// optional sign, a decimal number with optional fraction and exponent ("12", "-.5", "1e-3",
// "4.9E-324") or "inf", "infinity", "nan" (any case), optional white space, then the end of the
// text.  Numbers beyond the double range, and non-zero numbers so small that they would read as
// zero, fail.  Non-zero on success; *out is set only then.
BAS_API BOOL WINAPI BasAsciiStringToDouble(LPCSTR text, double* out);
// The shortest text that reads back (with BasAsciiStringToDouble) as the same double, in a new
// block: plain notation when it is no longer than the exponent form ("0.1", "100", "-0",
// "123456789012345680"), else the exponent form ("1e+100", "1e-07", "5e-324"); "inf", "-inf"
// and "nan" for the special values.
BAS_API LPSTR WINAPI BasDoubleToAsciiString(double value);
// Converts length bytes of UTF-8 at source (length < 0: up to and without the zero byte) to code
// page 1252 at destination (size bytes).  Characters that 1252 lacks become '?'.  Returns the
// number of bytes converted (one per character); a zero byte follows them when there is room for
// it (size greater than the result).  Returns BAS_UTF8_INVALID for malformed UTF-8 (truncated,
// overlong or stray sequences, surrogates, values above U+10FFFF) and BAS_UTF8_TOO_SMALL when
// the characters do not fit in size bytes; the destination contents are then unspecified.
#define BAS_UTF8_INVALID   (-1)
#define BAS_UTF8_TOO_SMALL (-2)
BAS_API int WINAPI BasCharsConvertUTF8toAscii(LPCSTR source, int length, LPSTR destination, int size);

// GMP's version text (gmp_version), e.g. "6.2.1".
BAS_API LPCSTR WINAPI BasGetGMPVersionA(void);

// The library's build number (the revision of its sources).
BAS_API DWORD WINAPI BasGetBuildNumber(void);
// The number that follows the colon of a revision text (" $Revision: 92 $" gives 92), as every
// library's GetBuildNumber returns it; 0 for NULL or a text without a colon or digits.
BAS_API DWORD WINAPI BasRevisionNumber(LPCSTR revision);

#ifdef __cplusplus
}
#endif

#endif  // DUREL_H
