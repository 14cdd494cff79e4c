// Internal operations of the editor library, shared by its source files (and by its unit tests,
// which reach them through the library's internal archive).
#pragma once
#include <durel.h>
#include <editor.h>

#include <atomic>

// ---- line store (doc.cpp) -----------------------------------------------------------------
// First block of the line arena, and the step by which it grows.
const DWORD kEdiArenaStep = 131072;

// The allocator behind arena growth (BasRealloc); tests replace it by one that always moves.
typedef LPVOID(WINAPI* EdiReallocFn)(LPVOID block, DWORD size);
extern EdiReallocFn ediArenaRealloc;

// Bytes of the arena taken by a node with room for c text bytes.
inline DWORD ediNodeSize(DWORD c) { return (c + 19) & ~3UL; }
// The list head as a node (only its link fields and flags are ever used).
inline EdiLine* ediHead(EdiDoc* doc) { return reinterpret_cast<EdiLine*>(&doc->head); }

// What the library notes of a document's file beyond the public record, whose time is in whole
// seconds: the full last-write time (100 ns units) and the size, so that a change within the
// second is seen too; and the fileTime they go with, so that a time the owner stores itself
// (an outside change it chose to ignore) is noticed.
struct EdiFileStamp {
  ULONGLONG written;
  ULONGLONG size;
  LONGLONG seconds;
};
// A document's allocation: the public record, then the library's own part.
struct EdiDocBlock {
  EdiDoc doc;
  EdiFileStamp stamp;
};
inline EdiFileStamp* ediStamp(EdiDoc* doc) { return &reinterpret_cast<EdiDocBlock*>(doc)->stamp; }

EdiDoc* ediNewDocument(void);
void ediFreeDocument(EdiDoc* doc);
// Makes the text one empty line after the head (no line may be linked): line 0 current.
int ediResetText(EdiDoc* doc);
int ediInsertLine(EdiDoc* doc, int length, LPCSTR text);
int ediReplaceLine(EdiDoc* doc, int length, LPCSTR text);
int ediDeleteLines(EdiDoc* doc, int n);
// Grows the arena by n bytes, keeping *carry (a node or the head) valid; 0 after a warning beep
// when the memory cannot be had (the arena is then unchanged).
int ediArenaGrow(EdiDoc* doc, DWORD n, EdiLine** carry);
void ediArenaCompact(EdiDoc* doc, EdiLine** carry);
int ediColumnOfIndex(EdiDoc* doc, int index);
int ediIndexOfColumn(EdiDoc* doc, int column, int* remainder);

// The state word is also changed from build threads (EdiLockFile on the user's document while
// the main thread edits it), so every change of it is one atomic read-modify-write.
DWORD ediStateSet(EdiDoc* doc, DWORD bits);    // returns the word before
DWORD ediStateClear(EdiDoc* doc, DWORD bits);  // returns the word before
inline std::atomic_ref<DWORD> ediState(EdiDoc* doc) { return std::atomic_ref<DWORD>(doc->state); }
inline bool ediHas(EdiDoc* doc, DWORD bits) { return (ediState(doc).load() & bits) != 0; }

// A refused edit: a warning beep and no message.
void ediBeep(void);

// ---- windows, status bar and repaint ------------------------------------------------------
// Status bar fields: 0 line and column, 1 access, 2 state, 3 kind.  Documents without windows have
// no status bar and nothing to repaint; these keep the places where the windows take part.
void ediShowStatus(EdiDoc* doc, int field, LPCSTR text);
void ediRepaintLines(EdiDoc* doc, int from, int to);
void ediPlaceCaret(EdiDoc* doc);

// ---- files (file.cpp, detect.cpp, hexview.cpp) --------------------------------------------
void ediMarkModified(EdiDoc* doc);
void ediShowModified(EdiDoc* doc);
int ediLoadFile(EdiDoc* doc);
// Writes the document to path; own tells whether path is the document's own file (only then is
// the document saved: modified bit, undo list, file time and mode).
int ediWriteFile(EdiDoc* doc, LPCSTR path, bool own);

// The encoding of a file image (EDI_ENC_*), decided as the platform's text-encoding detector
// would over the first MB: byte-order marks, UTF-8, UTF-16 without mark, single-byte text, else
// binary.
int ediDetectEncoding(const BYTE* data, DWORD size);

// One hex-view line (76 characters) for the count (1..16) bytes at data, whose first byte lies
// at file offset offset; returns the length written to out (at least 76 bytes of room).
int ediHexLine(char* out, DWORD offset, const BYTE* data, int count);
// The character shown for a byte in the hex view's character column.
inline char ediHexChar(BYTE b) { return (b > 0x20 && b < 0x7F) ? static_cast<char>(b) : '.'; }
// The value of a hexadecimal digit, -1 for any other character.
inline int ediHexValue(char c) {
  return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}
// Display column of the first digit of byte i (0..15) of a hex-view line.
inline int ediHexDigitCol(int i) { return i < 8 ? 10 + 3 * i : 11 + 3 * i; }
// A typed character in a hex view (routed here by the keys when the binary bit is set): 1 when
// it replaced a digit, 0 after a warning beep.
int ediHexTypeChar(EdiDoc* doc, char ch);

// ---- undo (undo.cpp) ----------------------------------------------------------------------
// The caret and selection snapshot kept by an undo record.
struct EdiCaretState {
  LONG caretCol, curLine, anchorCol, anchorLine;
  LONG selStartCol, selStartLine, selEndCol, selEndLine;
  DWORD state;
  LONG homeCount, endCount;
};

// A line operation inside a list record (kind 14).
struct EdiUndoLineOp {
  EdiUndoLineOp* next;
  int kind;  // 1 replaced, 2 inserted, 3 deleted, 4 temporary line
  int line;
  LPSTR text;  // copy or null
  int length;
};

#define EDI_UNDO_HEXDIGIT 13
#define EDI_UNDO_LINELIST 14

struct EdiUndoRecord {
  EdiUndoRecord* next;
  EdiCaretState snap;
  BYTE kind;
  union {
    struct {
      LONG line, digitCol, charCol;
      CHAR oldDigit, oldChar;
    } hex;                    // kind 13
    EdiUndoLineOp* lineOps;   // kind 14, newest first
  } u;
};

void ediTakeSnapshot(EdiDoc* doc, EdiCaretState* snap);
// Pushes a hex-digit record (kind 13); a record that cannot be allocated is not pushed.
void ediPushHexDigit(EdiDoc* doc, int line, int digitCol, char oldDigit, int charCol, char oldChar);
// Frees every record, with the line operations of list records.
void ediFreeUndo(EdiDoc* doc);
