// editor: the source editor library.  Text documents (the line store of `EdiDoc`), reading and
// writing files, and the exports through which the IDE, the compiler's libraries and the message
// panes use them.
//
// The `EdiDoc` record is read and written directly by `syntax`, `orbin` and the IDE, so its layout
// is fixed here for every library (see the static_asserts at the end of the record).
//
// Every export uses the Windows calling convention (WINAPI) and C linkage.  Getters return 0 for a
// null document.  Lines and columns are 0-based.
#ifndef EDITOR_H
#define EDITOR_H
#include <windows.h>
#include <stddef.h>

#if defined(_WIN32)
#if defined(EDITOR_BUILD)
#define EDI_API __declspec(dllexport)
#else
#define EDI_API __declspec(dllimport)
#endif
#else
#define EDI_API __attribute__((visibility("default")))
#endif

// Longest line of a document, in bytes.
#define EDI_MAX_LINE 512

// ---- state word of a document (EdiDoc.state) ----------------------------------------------
#define EDI_STATE_READONLY     0x00000010UL  // the file was read-only on disk when it was read
#define EDI_STATE_NEWFILE      0x00000020UL  // new file, not yet saved (EdiFileNew)
#define EDI_STATE_VSCROLL_UP   0x00000040UL  // vertical auto-scroll timer up (timer 2)
#define EDI_STATE_VSCROLL_DOWN 0x00000080UL  // vertical auto-scroll timer down (timer 1)
#define EDI_STATE_HSCROLL_R    0x00000100UL  // horizontal auto-scroll timer right (timer 3)
#define EDI_STATE_HSCROLL_L    0x00000200UL  // horizontal auto-scroll timer left (timer 4)
#define EDI_STATE_BINARY       0x00000400UL  // binary document shown as a hex view
#define EDI_STATE_NOEDIT       0x00000800UL  // every change is refused with a warning beep
#define EDI_STATE_SEL_COLUMN   0x00001000UL  // selection kinds
#define EDI_STATE_SEL_LINE     0x00002000UL
#define EDI_STATE_SEL_STREAM   0x00004000UL
#define EDI_STATE_SEL_FIND     0x00008000UL  // the selection was made by a find
#define EDI_STATE_SELECTION    0x00010000UL  // a selection exists
#define EDI_STATE_DRAG         0x00020000UL  // mouse drag in progress
#define EDI_STATE_MODIFIED     0x00100000UL  // modified since read or saved
#define EDI_STATE_INSERT       0x00200000UL  // insert mode (always on)
#define EDI_STATE_LOCKED       0x00400000UL  // locked (EdiLockFile)
#define EDI_STATE_WAS_NOEDIT   0x00800000UL  // no-edit was already on when the lock was taken
#define EDI_STATE_NSIS         0x04000000UL
#define EDI_STATE_LANGUAGE     0x08000000UL  // language source (module or query)
#define EDI_STATE_ASM          0x10000000UL  // GNU assembler source
#define EDI_STATE_LISTING      0x20000000UL  // disassembly listing
#define EDI_STATE_C            0x40000000UL
#define EDI_STATE_CPP          0x80000000UL

// ---- open flags (EdiReadFileIn, EdiDoc.openFlags) -----------------------------------------
#define EDI_OPEN_C        0x0001
#define EDI_OPEN_CPP      0x0002
#define EDI_OPEN_LISTING  0x0004
#define EDI_OPEN_ASM      0x0008
#define EDI_OPEN_MODULE   0x0010
#define EDI_OPEN_QUERY    0x0020
#define EDI_OPEN_NSIS     0x0040
#define EDI_OPEN_BINARY   0x0100  // show as a hex view; the file-type bits are then ignored
#define EDI_OPEN_NOEDIT   0x0400

// ---- encodings (EdiDoc.encoding); only ASCII and BINARY open -----------------------------
#define EDI_ENC_ASCII    0
#define EDI_ENC_UTF8     1
#define EDI_ENC_UTF16LE  2
#define EDI_ENC_UTF16BE  3
#define EDI_ENC_UTF32LE  4
#define EDI_ENC_UTF32BE  5
#define EDI_ENC_BINARY   6

// ---- line-break styles seen (EdiDoc.lineEnds) ---------------------------------------------
#define EDI_EOL_CRLF  0x00000001UL
#define EDI_EOL_LF    0x00000002UL
#define EDI_EOL_LFCR  0x00000004UL
#define EDI_EOL_CRCR  0x80000000UL

// ---- flags of a line (EdiLine.flags) ------------------------------------------------------
#define EDI_LINE_COLOR_STATE 0x00FF  // colouring state at the start of the line
#define EDI_LINE_MARKS       0x0F00  // the four line marks (exports name them 1, 2, 8, 16)
#define EDI_LINE_FLASH       0x1000  // target of a running line flash
#define EDI_LINE_HILITE      0x2000  // highlighted (painted in the flash colour)
#define EDI_LINE_IN_COMMENT  0x4000  // the whole line lies inside a comment
// The file has no line break after this line: a line of the file longer than EDI_MAX_LINE bytes
// is held as pieces of EDI_MAX_LINE bytes, each but the last with this bit, and written back whole.
#define EDI_LINE_JOINED      0x8000

#pragma pack(push, 4)

// One line of a document: valid until the document changes.  The text (capacity bytes from
// `text`) is not NUL-ended and holds no line breaks.  A null prev marks a dead node.
typedef struct EdiLine {
  struct EdiLine* next;
  struct EdiLine* prev;
  WORD flags;
  WORD length;
  WORD capacity;
  CHAR text[1];  // capacity bytes
} EdiLine;

// The list head inside the record: the link fields and the flags word of a line node.
typedef struct EdiLineHead {
  EdiLine* next;  // the first line
  EdiLine* prev;  // unused (always null)
  WORD flags;     // always 0: what the first line inherits when a line is put before it
  WORD reserved;
} EdiLineHead;

typedef struct EdiDoc EdiDoc;
struct EdiUndoRecord;
struct BasOutFile;

typedef int(WINAPI* EdiDblClkCallback)(EdiDoc* doc);
typedef int(WINAPI* EdiCursorMoveCallback)(EdiDoc* doc, int line, int column);
typedef int(WINAPI* EdiMouseMoveCallback)(EdiDoc* doc, LPARAM position);
typedef int(WINAPI* EdiScreenUpdatedCallback)(EdiDoc* doc, int firstLine, int endLine);
typedef int(WINAPI* EdiSetCursorCallback)(EdiDoc* doc, int line, int column);

// The per-document record.  Allocated zero-filled; owns its line arena and its undo list.
struct EdiDoc {
  HWND hwndText;    // the text window ("EditorTextClass")
  HWND hwndScroll;  // the horizontal scroll bar
  HWND hwndStatus;  // the status bar; null when the creator supplied a scroll bar
  HWND hwndFrame;   // the frame window ("EditorClass")
  LONG firstLine;   // first visible line
  LONG lastLine;    // last visible line
  LONG firstCol;    // first visible display column
  LONG lastCol;     // last visible display column
  LONG lineCount;   // number of lines, at least 1
  LONG caretCol;    // caret display column (tabs expanded); syntax's scan position
  LONG curLine;     // index of the current line (the caret's line)
  LONG clientWidth, clientHeight;
  LONG shownLine;   // line shown by EdiShowLine, -1 for none
  LONG anchorCol, anchorLine;
  LONG selStartCol, selStartLine, selEndCol, selEndLine;
  CHAR fileName[MAX_PATH];
  LPBYTE arena;     // base of the line arena
  DWORD arenaUsed;  // bytes of the arena handed out
  DWORD arenaSize;  // usable capacity of the arena
  DWORD state;      // EDI_STATE_* bits
  DWORD lineEnds;   // EDI_EOL_* bits
  DWORD ideFlags;   // owner's word (EdiSetFlags/EdiGetFlags)
  DWORD param;      // owner's word (EdiSetParam/EdiGetParam)
  EdiLineHead head; // head.next is the first line; never a line itself
  EdiLine* curNode; // the current line's node
  LONG homeCount, endCount;
  struct EdiUndoRecord* undo;  // newest undo record
  EdiDblClkCallback onDblClk;
  EdiCursorMoveCallback onCursorMove;
  EdiMouseMoveCallback onMouseMove;
  EdiScreenUpdatedCallback onScreenUpdated;
  EdiSetCursorCallback onSetCursor;
  LONGLONG fileTime;  // last-write time of the file when read or saved, seconds since 1970
  DWORD fileMode;     // permission word of the file when read
  DWORD openFlags;    // the EDI_OPEN_* word given to EdiReadFileIn
  HANDLE typeHandle;  // when not null, typed characters go to this handle
  LONG scrollStep;    // lines per tick of vertical auto-scroll while dragging
  LONG encoding;      // EDI_ENC_* found when the file was read
};

#pragma pack(pop)

#ifdef __cplusplus
static_assert(offsetof(EdiLine, flags) == 8 && offsetof(EdiLine, length) == 10 &&
                  offsetof(EdiLine, capacity) == 12 && offsetof(EdiLine, text) == 14,
              "line node layout");
static_assert(sizeof(EdiLineHead) == 12, "list head layout");
static_assert(offsetof(EdiDoc, firstLine) == 16 && offsetof(EdiDoc, lineCount) == 32 &&
                  offsetof(EdiDoc, caretCol) == 36 && offsetof(EdiDoc, curLine) == 40 &&
                  offsetof(EdiDoc, shownLine) == 52 && offsetof(EdiDoc, selEndLine) == 76,
              "EdiDoc view and cursor fields");
static_assert(offsetof(EdiDoc, fileName) == 80 && offsetof(EdiDoc, arena) == 340 &&
                  offsetof(EdiDoc, state) == 352 && offsetof(EdiDoc, ideFlags) == 360 &&
                  offsetof(EdiDoc, param) == 364 && offsetof(EdiDoc, head) == 368 &&
                  offsetof(EdiDoc, curNode) == 380,
              "EdiDoc file and line-store fields");
static_assert(offsetof(EdiDoc, undo) == 392 && offsetof(EdiDoc, onSetCursor) == 412 &&
                  offsetof(EdiDoc, fileTime) == 416 && offsetof(EdiDoc, fileMode) == 424 &&
                  offsetof(EdiDoc, typeHandle) == 432 && offsetof(EdiDoc, encoding) == 440 &&
                  sizeof(EdiDoc) == 444,
              "EdiDoc tail fields (the 64-bit file time is 4-byte aligned)");
#endif

#ifdef __cplusplus
extern "C" {
#endif

// ---- editor windows ---------------------------------------------------------------------------
// Once per process, on the main thread, before any editor is made: remembers the main window,
// starts OLE and registers "EditorClass" and "EditorTextClass"; the frame class's atom, 0 on
// failure.
EDI_API ATOM WINAPI EdiInitEditor(HWND mainWindow);
// A new document named `name` with one empty line, shown in an editor frame under `parent`: with
// a status bar of its own when scrollBar is null, else (message panes) using that scroll bar.  For
// a null parent the document has no windows at all: such a document works entirely without a
// display (hidden compile copies, documents of tests).
EDI_API EdiDoc* WINAPI EdiOpenWindow(LPCSTR name, HWND parent, HWND scrollBar);
// Frees the document without saving or asking; 1 (also for null).
EDI_API int WINAPI EdiFileClose(EdiDoc* doc);
// The document of an editor frame ("EditorClass"), else null.
EDI_API EdiDoc* WINAPI EdiIsEditor(HWND window);
EDI_API HWND WINAPI EdiGetWindow(EdiDoc* doc);
// The editor that last took the focus; null after it was closed.
EDI_API EdiDoc* WINAPI EdiGetLastEditorWithCaret(void);
EDI_API int WINAPI EdiSetFocus(EdiDoc* doc);
// Caret to (line, display column), scrolled into view; 0 for a null document or a negative value,
// 0 after moving when the window has no size yet, else 1.
EDI_API int WINAPI EdiSetLineCol(EdiDoc* doc, int line, int column);
// Horizontal scroll of an editor window (frame or text) as for WM_HSCROLL; 1.
EDI_API int WINAPI EdiHscroll(HWND window, int code, int position);
// The view n lines toward the end of the text (Up) or toward its start (Down).
EDI_API void WINAPI EdiCmdScrollWindowUp(EdiDoc* doc, int n);
EDI_API void WINAPI EdiCmdScrollWindowDown(EdiDoc* doc, int n);
EDI_API void WINAPI EdiRefreshWindow(EdiDoc* doc);
// Re-lays the editor out after a font change; 0 for null.
EDI_API int WINAPI EdiNewFont(EdiDoc* doc);
EDI_API int WINAPI EdiRegisterDbclkCallback(EdiDoc* doc, EdiDblClkCallback callback);
EDI_API int WINAPI EdiRegisterCursorMoveCallback(EdiDoc* doc, EdiCursorMoveCallback callback);
EDI_API int WINAPI EdiRegisterMouseMoveCallback(EdiDoc* doc, EdiMouseMoveCallback callback);
EDI_API int WINAPI EdiRegisterScreenUpdatedCallback(EdiDoc* doc, EdiScreenUpdatedCallback callback);
EDI_API int WINAPI EdiRegisterSetCursorCallback(EdiDoc* doc, EdiSetCursorCallback callback);

// ---- painting -------------------------------------------------------------------------------
// Caret to column 0 of `line`, painted in the mark-line colour (the line shown before is plain
// again); 0 when the caret cannot be placed.
EDI_API int WINAPI EdiShowLine(EdiDoc* doc, int line);
EDI_API int WINAPI EdiUnShowLine(EdiDoc* doc);
// Flashes the current line n times (300 ms a toggle); ignored while a flash runs.
EDI_API void WINAPI EdiFlashCurrentLine(EdiDoc* doc, int n);

// ---- current line and lines -----------------------------------------------------------------
// Move the current line n lines up or down; 0 without moving when the target does not exist or
// n is negative, else 1.
EDI_API int WINAPI EdiGoUp(EdiDoc* doc, int n);
EDI_API int WINAPI EdiGoDown(EdiDoc* doc, int n);
// Makes line `line` current; 0 without moving when it does not exist.
EDI_API int WINAPI EdiGoLine(EdiDoc* doc, int line);
// The current line's text (not NUL-ended), its length in *length; with a buffer (room for
// EDI_MAX_LINE bytes) the bytes are also copied there, without a terminator.
EDI_API LPCSTR WINAPI EdiGetLine(EdiDoc* doc, int* length, LPSTR buffer);
// Display column (tabs expanded) of byte `index` of line `line` (the current line when that line
// does not exist); bytes past the end count one column each.
EDI_API int WINAPI EdiCalculateCursorCol(EdiDoc* doc, int line, int index);
// The position in the file of byte `index` of line `line`: the 0-based line of the file (a line
// held as joined pieces counts once) and its display column (tabs expanded over the whole line
// of the file).  1; 0 with the position unchanged when the line does not exist.
EDI_API int WINAPI EdiCalculateFilePosition(EdiDoc* doc, int line, int index, int* fileLine, int* fileColumn);
// The other way: the document line and its display column of display column fileColumn of the
// 0-based line fileLine of the file.  1; 0 with the position unchanged when there is no such line.
EDI_API int WINAPI EdiFindFilePosition(EdiDoc* doc, int fileLine, int fileColumn, int* line, int* column);
EDI_API int WINAPI EdiGetLineCol(EdiDoc* doc, int* line, int* column);
EDI_API LPSTR WINAPI EdiGetFileName(EdiDoc* doc);
EDI_API EdiDoc* WINAPI EdiSetFlags(EdiDoc* doc, DWORD flags);
EDI_API DWORD WINAPI EdiGetFlags(EdiDoc* doc);
EDI_API EdiDoc* WINAPI EdiSetParam(EdiDoc* doc, DWORD param);
EDI_API DWORD WINAPI EdiGetParam(EdiDoc* doc);
// Empties the text to one empty line: no selection, caret at 0,0, no undo.
EDI_API void WINAPI EdiDeleteAll(EdiDoc* doc);
// Message-pane appends: text onto the last line (kept within EDI_MAX_LINE bytes), and a new
// empty last line.
EDI_API void WINAPI EdiMsgLine(EdiDoc* doc, LPCSTR text);
EDI_API void WINAPI EdiMsgNewLine(EdiDoc* doc);

// ---- files ----------------------------------------------------------------------------------
// Reads the file at path into a new document; null when it cannot be read or when its encoding
// is not single-byte text or binary.  A text line longer than EDI_MAX_LINE bytes is held as
// pieces (EDI_LINE_JOINED) and saved whole.
EDI_API EdiDoc* WINAPI EdiReadFileIn(LPCSTR path, HWND parent, DWORD openFlags);
// An empty document for a new file (line breaks LF).
EDI_API EdiDoc* WINAPI EdiFileNew(HWND parent, LPCSTR fileName);
EDI_API int WINAPI EdiReloadFile(EdiDoc* doc);
EDI_API int WINAPI EdiFileSave(EdiDoc* doc);
// Writes the text to path; with rename set (and the document not locked) the document takes the
// path as its file.  Only a write of the document's own file counts as a save.  Saves write a new
// file beside the target that replaces it only when all of it is on the disk: a failed save
// leaves the old file (or, for a new one, none) and no other file behind.
EDI_API int WINAPI EdiFileSaveAs(EdiDoc* doc, LPCSTR path, int rename);
// Writes every line to an open output file of durel; 1, or 0 when a write failed.
EDI_API int WINAPI EdiDoWriteFileOut(struct BasOutFile* outFile, EdiDoc* doc);
EDI_API int WINAPI EdiDetectIsFileBinary(LPCSTR path);
EDI_API int WINAPI EdiIsFileReadOnly(LPCSTR path);
EDI_API LONGLONG WINAPI EdiGetFileMtime(EdiDoc* doc);
EDI_API DWORD WINAPI EdiGetFileMode(EdiDoc* doc);
// -1 when the file's time cannot be read, 1 when time and permission word are those recorded,
// else 0 (a changed permission word is recorded).  The file's full time and size are compared as
// well: a change within the recorded second answers 0 once and is then recorded.
EDI_API int WINAPI EdiIsFileInSync(EdiDoc* doc);
EDI_API int WINAPI EdiIsFileChanged(EdiDoc* doc);
EDI_API int WINAPI EdiIsFileBinary(EdiDoc* doc);
EDI_API int WINAPI EdiIsFileNoedit(EdiDoc* doc);
EDI_API int WINAPI EdiIsFileLocked(EdiDoc* doc);
EDI_API DWORD WINAPI EdiGetOpenFlags(EdiDoc* doc);
EDI_API DWORD WINAPI EdiGetFileFlags(EdiDoc* doc);
// 1 locks (the document becomes no-edit), 0 unlocks.  Safe from a thread other than the one
// that edits the document.
EDI_API void WINAPI EdiLockFile(EdiDoc* doc, int lock);

// ---- selection, clipboard and block edits ---------------------------------------------------
EDI_API int WINAPI EdiIsSelection(EdiDoc* doc);
EDI_API void WINAPI EdiSelectionOff(EdiDoc* doc);
EDI_API void WINAPI EdiSelectAll(EdiDoc* doc);
EDI_API void WINAPI EdiHiliteColumn(EdiDoc* doc);
EDI_API void WINAPI EdiHiliteLine(EdiDoc* doc);
EDI_API int WINAPI EdiHiliteCurrentWord(EdiDoc* doc);
EDI_API int WINAPI EdiClear(EdiDoc* doc);
EDI_API int WINAPI EdiCopy(EdiDoc* doc);
EDI_API int WINAPI EdiCut(EdiDoc* doc);
EDI_API int WINAPI EdiPaste(EdiDoc* doc);
EDI_API int WINAPI EdiDeleteBlock(EdiDoc* doc);
EDI_API int WINAPI EdiDeleteRestOfCurrentLine(EdiDoc* doc);
EDI_API int WINAPI EdiSelectionToLower(EdiDoc* doc);
EDI_API int WINAPI EdiSelectionToUpper(EdiDoc* doc);
EDI_API int WINAPI EdiSelectionUntabify(EdiDoc* doc);
EDI_API int WINAPI EdiStripTrailingWhiteChars(EdiDoc* doc);

// ---- find and replace -----------------------------------------------------------------------
#define EDI_FIND_MATCHCASE 0x01
#define EDI_FIND_FORWARD   0x02  // else backward
#define EDI_FIND_WRAP      0x04  // wrap once around the document
#define EDI_FIND_WORD      0x08  // whole word
#define EDI_FIND_INSEL     0x10  // EdiReplaceAll: only inside the selection
EDI_API int WINAPI EdiFind(EdiDoc* doc, LPCSTR text, DWORD flags);
EDI_API int WINAPI EdiReplace(EdiDoc* doc, LPCSTR text);
EDI_API int WINAPI EdiReplaceAll(EdiDoc* doc, LPCSTR text, LPCSTR replacement, DWORD flags);
EDI_API int WINAPI EdiFindAndMarkAll(EdiDoc* doc, LPCSTR text, DWORD flags, DWORD marks);
// At most size - 1 bytes and a NUL.
EDI_API int WINAPI EdiGetCurrentWord(EdiDoc* doc, LPSTR text, int size);
EDI_API int WINAPI EdiGetWordAtPoint(EdiDoc* doc, int x, int y, LPSTR text, int size, LPRECT rect);
EDI_API int WINAPI EdiGetLineColAtPoint(EdiDoc* doc, int x, int y, int* line, int* column);

// ---- undo -----------------------------------------------------------------------------------
EDI_API void WINAPI EdiUndo(EdiDoc* doc);

// ---- line marks and breakpoint glyphs -------------------------------------------------------
#define EDI_MARK_1        0x01  // margin glyph cell 0
#define EDI_MARK_2        0x02  // margin glyph cell 1
#define EDI_MARK_FOUND    0x08  // not shown
#define EDI_MARK_BOOKMARK 0x10  // gutter on the bookmark colour
EDI_API int WINAPI EdiMarkCurrentLine(EdiDoc* doc, DWORD marks);
EDI_API int WINAPI EdiMarkClearCurrentLine(EdiDoc* doc, DWORD marks);
EDI_API int WINAPI EdiMarkToggleCurrentLine(EdiDoc* doc, DWORD marks);
EDI_API int WINAPI EdiMarkLine(EdiDoc* doc, int line, DWORD marks);
EDI_API int WINAPI EdiClearLine(EdiDoc* doc, int line, DWORD marks);
EDI_API int WINAPI EdiMarkClearAllLines(EdiDoc* doc, DWORD marks);
EDI_API int WINAPI EdiMarkCount(EdiDoc* doc, DWORD marks);
EDI_API int WINAPI EdiMarkFindNext(EdiDoc* doc, DWORD marks);
EDI_API int WINAPI EdiMarkFindPrev(EdiDoc* doc, DWORD marks);
EDI_API int WINAPI EdiGetMarksCurrentLine(EdiDoc* doc, DWORD* marks);
// Breakpoint glyph types: 1 margin cell 0, 2 margin cell 1, 4 the cell at x 64; drawn in the
// line's gutter cell.  The erase repaints the line's row (its glyphs are drawn again by the
// owner's screen-updated callback).
EDI_API int WINAPI EdiDrawSrcBreakpoint(EdiDoc* doc, int line, int column, int type);
EDI_API int WINAPI EdiEraseSrcBreakpoint(EdiDoc* doc, int line, int column);

// ---- options, colours and font --------------------------------------------------------------
// Each returns the option's previous value (0 or 1).
EDI_API int WINAPI EdiExpandTabs(int on);
EDI_API int WINAPI EdiShowWhiteChars(int on);
EDI_API int WINAPI EdiShowLineNumbers(int on);
EDI_API void WINAPI EdiSetBriefMode(int on);
// Tab size of all editors (at least 1); returns the size now in force.
EDI_API int WINAPI EdiSetTabSize(int size);
EDI_API int WINAPI EdiGetTabSize(void);
EDI_API int WINAPI EdiSetAsmCommentChar(int ch);
EDI_API COLORREF WINAPI EdiSetColorText(COLORREF c);
EDI_API COLORREF WINAPI EdiSetColorComment(COLORREF c);
EDI_API COLORREF WINAPI EdiSetColorKeyword(COLORREF c);
EDI_API COLORREF WINAPI EdiSetColorString(COLORREF c);
EDI_API COLORREF WINAPI EdiSetColorNumbers(COLORREF c);
EDI_API COLORREF WINAPI EdiSetColorDisassembly(COLORREF c);
EDI_API COLORREF WINAPI EdiSetColorConstants(COLORREF c);
// These two return the new brush of the colour.
EDI_API HBRUSH WINAPI EdiSetColorBookmark(COLORREF c);
EDI_API HBRUSH WINAPI EdiSetColorMarkLine(COLORREF c);
EDI_API COLORREF WINAPI EdiGetColorText(void);
EDI_API COLORREF WINAPI EdiGetColorComment(void);
EDI_API COLORREF WINAPI EdiGetColorKeyword(void);
EDI_API COLORREF WINAPI EdiGetColorString(void);
EDI_API COLORREF WINAPI EdiGetColorNumbers(void);
EDI_API COLORREF WINAPI EdiGetColorDisassembly(void);
EDI_API COLORREF WINAPI EdiGetColorConstants(void);
EDI_API COLORREF WINAPI EdiGetColorBookmark(void);
EDI_API COLORREF WINAPI EdiGetColorMarkLine(void);
// 1 when the font was created, 0 for null or when it cannot be; an empty face name gives a
// 10-point "Courier New".
EDI_API int WINAPI EdiSetFont(const LOGFONTA* font);
EDI_API int WINAPI EdiGetFont(LOGFONTA* font);
EDI_API int WINAPI EdiGetBuildNumber(void);

#ifdef __cplusplus
}
#endif

#endif  // EDITOR_H
