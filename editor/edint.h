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

// ---- process-wide options, colours and font (options.cpp) ---------------------------------
#define EDI_OPT_EXPAND_TABS 0x1  // the Tab key inserts blanks
#define EDI_OPT_WHITE_CHARS 0x2  // blanks and tabs drawn as glyphs
#define EDI_OPT_BRIEF       0x4  // Brief-style keys and mouse
#define EDI_OPT_LINE_NUMBERS 0x8 // line numbers in the gutter
DWORD ediOptions(void);
inline bool ediOption(DWORD bit) { return (ediOptions() & bit) != 0; }
// The colours the painter and the tokenizers use, by index.
enum EdiColour {
  EDI_COL_TEXT, EDI_COL_COMMENT, EDI_COL_KEYWORD, EDI_COL_STRING, EDI_COL_NUMBER, EDI_COL_DISASM,
  EDI_COL_CONSTANT, EDI_COL_BOOKMARK, EDI_COL_MARKLINE, EDI_COL_FLASH, EDI_COL_COUNT
};
COLORREF ediColour(int which);
// Brushes of the bookmark and mark-line colours (made on first use, replaced when they change).
HBRUSH ediBookmarkBrush(void);
HBRUSH ediMarkLineBrush(void);
int ediAsmCommentChar(void);
// The shared font (made from the stored description on first use) and its metrics: line height
// (text height + external leading) and character width (average width), never below 1.
HFONT ediFont(void);
int ediLineHeight(void);
int ediCharWidth(void);
// Measures the font in dc (the shared memory context once it exists) and keeps the metrics.
void ediMeasureFont(HDC dc);

// ---- editor windows, scrolling and caret (window.cpp) -------------------------------------
// The main window given to EdiInitEditor, and the editor library's own module (its resources).
HWND ediMainWindow(void);
HMODULE ediModule(void);
// The document of a frame or text window (its user data), null for any other.
EdiDoc* ediDocOfWindow(HWND window);
// Status bar fields: 0 line and column, 1 access, 2 state, 3 kind.  Sent on the document's own
// thread; ediPostStatus posts (for a literal text: lock changes come from build threads).
void ediShowStatus(EdiDoc* doc, int field, LPCSTR text);
void ediPostStatus(EdiDoc* doc, int field, LPCSTR text);
// Places the caret (and reports it: status field 0, onCursorMove); the callback's result.
int ediPlaceCaret(EdiDoc* doc);
// The vertical scroll code that carries a signed amount of lines.
#define EDI_SB_LINES 522
void ediScrollV(HWND text, int code, int amount);
void ediScrollH(HWND text, int code, int position);
void ediScrollLeft(EdiDoc* doc, int n);
void ediScrollRight(EdiDoc* doc, int n);
void ediScrollUp(EdiDoc* doc, int n);
void ediScrollDown(EdiDoc* doc, int n);
void ediSetScrollRange(EdiDoc* doc);
// While the text window's redraw is off (WM_SETREDRAW FALSE) the view is kept as numbers only:
// no scrolling of pixels, no scroll bar, caret or repaint. Turning redraw back on brings them up to date.
bool ediViewHeld(EdiDoc* doc);
// Whole lines the text window shows (client height / line height).
int ediVisibleLines(EdiDoc* doc);
// Caret to (curLine, caretCol) scrolled into view: EdiSetLineCol of the caret.
void ediScrollCaretIntoView(EdiDoc* doc);

// ---- painting (paint.cpp) ------------------------------------------------------------------
int ediGutterWidth(EdiDoc* doc);
// The line's text as displayed: tabs expanded to blanks (or to the glyph codes 0xB9 ... 0xBB when
// white characters are shown), never beyond column EDI_MAX_LINE; NUL-ended, returns the length.
int ediExpandLine(const EdiLine* line, char* out, bool white);
// WM_PAINT of a text window.
void ediPaint(EdiDoc* doc);
// The shared drawing resources, made with the first editor (the font selected in the memory
// context, the metrics measured).
void ediCreateDrawingResources(HWND text);
// Repaints, each invalidating the smallest rectangle without erasing and updating at once:
// rows of lines first..last (last -1: to the bottom of the view); from a line's row down; the
// current line from a display column; columns of the current line; the current line's whole row
// (gutter included); the whole window.
void ediRepaintLines(EdiDoc* doc, int first, int last);
void ediRepaintFrom(EdiDoc* doc, int line);
void ediRepaintCaretLine(EdiDoc* doc, int column);
void ediRepaintColumns(EdiDoc* doc, int first, int last);
void ediRepaintRow(EdiDoc* doc);
void ediRepaintAll(EdiDoc* doc);
// Copies margin-bitmap cell `cell` (16 pixels wide, one line high; cell n lies at x 16 n) with a
// bitwise AND onto the text window at (x, y), outside WM_PAINT.
void ediDrawMarginCell(EdiDoc* doc, int cell, int x, int y);
// The shared memory drawing context (the margin bitmap and the font selected), null before the
// first editor made the drawing resources.
HDC ediMemoryDC(void);
// A document being closed: a line flash running in it stops (EdiFileClose calls it first).
void ediPaintForget(EdiDoc* doc);

// ---- syntax colouring (colour.cpp) ---------------------------------------------------------
// The state pass: each line's starting state (low byte of its flags) and its whole-comment bit
// (EDI_LINE_IN_COMMENT), for the document's type; every other flag bit is kept (marks, flash,
// highlight, EDI_LINE_JOINED).  Run after reading and after any edit that can change those
// states.  Documents of no colouring type (and hex views, listings) are left alone.
void ediComputeStates(EdiDoc* doc);
// The same pass for an edit that changed the text of lines line .. line + count - 1 only (new
// numbering: those lines may be new, and lines may have been removed right after them; every other
// line kept its text).  It starts at the line before them and stops at the first later line whose
// recomputed state and whole-comment bit equal the stored ones, so a keystroke costs the lines
// whose states really change.  It relies on the states being right before the edit (every
// earlier edit ran a pass); ediComputeStates makes them right whatever came before.
// Typing or deleting within one line: (line, 1); Enter splitting line L: (L, 2); a join of L with
// the line after it: (L, 1).
void ediComputeStatesFrom(EdiDoc* doc, int line, int count);

// Painting a row's colours.  The painter, for the rows it paints from top to bottom:
//
//   int carried = 0;                   // state the previous row ended with
//   const EdiLine* previous = nullptr; // the previous row's line
//   for each row (line: its node; the first row's line is the current line, doc->curNode):
//     int state = ediRowState(doc, line, row == first painted row, carried, previous);
//     int n, colour;
//     for (int pos = 0; (n = ediNextToken(doc, &state, text, pos, &colour)) > 0; pos += n)
//       draw text[pos, pos + n) (the part of it that is visible) in ediColour(colour);
//     carried = state;
//     previous = line;
//
// text is the row's line expanded by ediExpandLine (with white set exactly when white characters
// are drawn).  Every row is tokenized to its end, even when none of it is visible, because the
// state it ends with goes into the next row.  Tokens come from byte 0 and cover the text without
// gaps; none reaches past its end.
//
// The state is the colouring's own: its low byte is the tokenizer's state (a brace depth in a
// language source; in C and C++ 0 line start, 1 normal, 2 block comment, 3 rest of a directive,
// 4 double-quoted string, 5 (from the continuation walk) as 1, 6 after #if and #elif; 0, 1 and
// 2 in assembler files; 0, 1, 4 and 5 (single-quoted) in NSIS scripts); the bits above it are
// the row's: EDI_TOKEN_WHOLE_COMMENT (the line lies wholly inside a comment: one token, the
// whole line in the comment colour) and EDI_TOKEN_WHITE (white characters are shown: leading
// white space is a token of its own).  So the painter needs no colouring rules of its own beyond
// the hex view: a listing's rows come back whole in EDI_COL_DISASM, a whole-comment line in
// EDI_COL_COMMENT, a document of no colouring type in EDI_COL_TEXT.
#define EDI_TOKEN_WHOLE_COMMENT 0x100
#define EDI_TOKEN_WHITE 0x200
// The length of the next token of an expanded line (text, NUL-ended) from byte pos, 0 at its end
// (the state is then unchanged); the token's colour (EDI_COL_*) in *colour; *state carries the
// tokenizer's state along the line.  The tokenizer is chosen by the document's type bits.
int ediNextToken(EdiDoc* doc, int* state, const char* text, int pos, int* colour);
// The state a painted row starts with.  line: the row's line node.  first: this is the first
// painted row (line is then the current line); carried and previous are not used: the state comes
// from the line's stored state and, in C, C++ and NSIS documents, from the walk over the lines
// before it that end with a backslash (a string they leave open continues).  Later rows: carried
// is the state ediNextToken left after the previous row's last token and previous that row's
// line; in C, C++ and NSIS documents carried goes on when previous ends with a backslash, else
// the row starts afresh.  Every row of a language source or assembler file, and every C or C++
// line stored as starting inside a block comment, starts from its stored state alone.  White
// characters count as shown when the option is on and the document has a status bar.
int ediRowState(EdiDoc* doc, const EdiLine* line, bool first, int carried, const EdiLine* previous);
// Whether the document is coloured at all: a language source, C, C++, assembler, NSIS or
// listing document that is not a hex view.
bool ediIsColoured(EdiDoc* doc);

// ---- line marks and breakpoint glyphs (marks.cpp) -------------------------------------------
// Line flags of the export mark bits 1, 2, 8 and 16 (other bits dropped), and back.
WORD ediMarkFlags(DWORD marks);
DWORD ediMarkBits(WORD flags);

// ---- keys, typing and mouse (keys.cpp) ----------------------------------------------------
// The key and character handlers; record asks for undo records (window messages set it).
void ediKeyDown(EdiDoc* doc, UINT vk, bool record);
void ediChar(EdiDoc* doc, UINT ch, bool record);
// Mouse messages of the text window (client coordinates, the message's key state); each returns
// true when the message is handled (else the default procedure runs).
bool ediMouse(EdiDoc* doc, UINT msg, WPARAM wParam, LPARAM lParam);
// Drag auto-scroll timers 1-4.
void ediDragTimer(EdiDoc* doc, UINT id);
void ediCaptureLost(EdiDoc* doc);
// Writes typed bytes to a running program's input (typeHandle) without ever blocking the caller.
void ediTypeToHandle(EdiDoc* doc, char ch);
// Lines per tick of the vertical drag auto-scroll for a point `distance` pixels outside the window.
int ediDragSpeed(int distance, int lineHeight);
// The wheel: adds a message's delta to *accumulated (negated) and returns the lines to scroll
// (wheelLines per whole notch, cut to visible - 1 and at least 1), keeping the remainder.
int ediWheelStep(int* accumulated, int delta, int wheelLines, int visible);

// ---- selection, clipboard and block edits (select.cpp) ------------------------------------
#define EDI_STATE_SEL_KINDS (EDI_STATE_SEL_COLUMN | EDI_STATE_SEL_LINE | EDI_STATE_SEL_STREAM)
#define EDI_STATE_SEL_ALL (EDI_STATE_SEL_KINDS | EDI_STATE_SEL_FIND | EDI_STATE_SELECTION)
void ediExtendSelection(EdiDoc* doc);
void ediRemoveSelection(EdiDoc* doc);
// Whether display column col of line `line` lies inside the selection.
bool ediInSelection(EdiDoc* doc, int line, int col);
// The bytes of the current line that display columns first..last (inclusive) cover, cut to the
// line: [*from, *to).  A first column inside a tab's span starts after the tab, a last column
// inside it takes the tab; a last column of INT_MAX reaches the line's end.
void ediColumnBytes(EdiDoc* doc, int first, int last, int* from, int* to);
// Letters, digits and '_': the bytes of an identifier.
inline bool ediIsWordByte(char c) {
  unsigned char b = static_cast<unsigned char>(c);
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_';
}
// A text edit refused in a no-edit document or a hex view: true after a warning beep.
bool ediEditRefused(EdiDoc* doc);

// ---- find (find.cpp) -----------------------------------------------------------------------
int ediFindText(EdiDoc* doc, LPCSTR text, DWORD flags, bool record);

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
#define EDI_LINEOP_REPLACED 1
#define EDI_LINEOP_INSERTED 2
#define EDI_LINEOP_DELETED  3
#define EDI_LINEOP_TEMP     4
struct EdiUndoLineOp {
  EdiUndoLineOp* next;
  int kind;  // EDI_LINEOP_*
  int line;
  LPSTR text;  // copy or null
  int length;
  WORD flags;  // the line's flags (EDI_LINE_JOINED goes back with its text)
};

// Record kinds.
#define EDI_UNDO_CARET     1
#define EDI_UNDO_TYPED     4
#define EDI_UNDO_DELETEKEY 6
#define EDI_UNDO_DELLINE   7
#define EDI_UNDO_ENTER     8
#define EDI_UNDO_BACKSPACE 9
#define EDI_UNDO_RESTLINE  10
#define EDI_UNDO_REPLACE   11
#define EDI_UNDO_REPLGROUP 12
#define EDI_UNDO_HEXDIGIT  13
#define EDI_UNDO_LINELIST  14
#define EDI_UNDO_STRIPLINE 15
#define EDI_UNDO_STRIPGROUP 16

// Every record owns the text it restores (a copy made when it is pushed, never a pointer into a
// line).  The kind-specific part is the undo module's own (undo.cpp).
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
    struct {
      LONG line, col, index, count, extra;
    } typed;                  // kind 4
    struct {
      LONG line, index, length, count;  // line, byte index, replacement length, group count
      WORD flags;
      LPSTR text;             // saved bytes, NUL-ended (kinds 7, 8, 10, 11, 15)
      CHAR byte;              // kinds 6, 9
    } edit;
  } u;
};

void ediTakeSnapshot(EdiDoc* doc, EdiCaretState* snap);
// Restores current line, caret, selection, the selection, find and modified bits of the state
// word (never the lock, no-edit or timer bits), Home and End counts; then scrolls the caret into
// view and places it.
void ediRestoreSnapshot(EdiDoc* doc, const EdiCaretState* snap);
// Pushes: a record that cannot be allocated is not pushed (the edit still happens).
void ediPushCaret(EdiDoc* doc, const EdiCaretState* snap);                        // 1
void ediPushTyped(EdiDoc* doc, int line, int col, int index, int count);          // 4
// 6: byte 13 with index >= 0 is a join at that byte index (flags: the first line's, for its
// joined bit), with index -1 a removed empty line (flags: its own); any other byte was at index.
void ediPushDeleteKey(EdiDoc* doc, const EdiCaretState* snap, char byte, int index, WORD flags = 0);
void ediPushDeletedLine(EdiDoc* doc, const EdiCaretState* snap, LPCSTR text, int length, WORD flags);  // 7
void ediPushEnter(EdiDoc* doc, const EdiCaretState* snap, int line, LPCSTR text, int length, WORD flags);  // 8
void ediPushBackspace(EdiDoc* doc, const EdiCaretState* snap, char byte);         // 9
void ediPushRestOfLine(EdiDoc* doc, const EdiCaretState* snap, LPCSTR text, int length);  // 10
void ediPushReplace(EdiDoc* doc, const EdiCaretState* snap, int line, int index, int replLength, LPCSTR old, int oldLength);  // 11
void ediPushGroup(EdiDoc* doc, int kind, int count);                              // 12, 16
void ediPushHexDigit(EdiDoc* doc, int line, int digitCol, char oldDigit, int charCol, char oldChar);  // 13
void ediOpenLineList(EdiDoc* doc);                                                // 14
// Appends a line operation to the newest record when it is a list record (the current line's text
// and flags for kinds 1 and 3; none for 2 and 4); line is the index it applies to.
void ediRecordLine(EdiDoc* doc, int kind, int line, LPCSTR text, int length, WORD flags);
void ediPushStripped(EdiDoc* doc, int line, LPCSTR chars, int count);             // 15
// Frees every record, with the texts and line operations.
void ediFreeUndo(EdiDoc* doc);
// Frees the newest record without undoing it (an edit that failed after its record was pushed).
void ediDropNewestUndo(EdiDoc* doc);
