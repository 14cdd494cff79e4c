// The debugger's view of a module's code: the routine, line and source-file records of its
// information file ("%s.zqdbg" beside the module file), with their code offsets made addresses,
// and the few x86 facts the steps and the stack walk need.
#ifndef ZQDEBUGGER_SYMBOLS_H
#define ZQDEBUGGER_SYMBOLS_H
#include <windows.h>

#include <string>
#include <vector>

namespace zqdbg {

// Record kinds of an information file.
enum : WORD { kRecordRoutine = 1, kRecordLine = 3, kRecordSource = 4 };

struct LineRecord {
  DWORD address;
  int line;    // 0-based
  int column;  // 0-based
  bool head = false;  // a routine's head, made for a routine without line records of its own
};

struct RoutineRecord {
  DWORD start;
  DWORD size;
  std::string name;
  int line, column;
  WORD paramBytes, frameBytes;
};

// One module of the debugged program.
struct ModuleSymbols {
  DWORD base = 0, size = 0;  // the image
  DWORD codeStart = 0;       // the code section: record offsets count from here
  std::string path;          // the module file
  std::string name;          // its file name
  std::string source;        // the source file the records name ("" without records)
  std::vector<RoutineRecord> routines;  // by start
  std::vector<LineRecord> lines;        // by address

  bool contains(DWORD a) const { return a >= base && a - base < size; }
  const RoutineRecord* routineAt(DWORD a) const;
  // The line record that a lies in: the last at or below a within a's routine; NULL when none.
  const LineRecord* lineAt(DWORD a) const;
  bool isLineAddress(DWORD a) const;
  // The first line record at or after (line, column) in source order (the lowest address among
  // those of that position); a position inside a routine that has only its head (the routine
  // whose head is the last at or before it) is that head; NULL when the file has no code there
  // or after.
  const LineRecord* resolve(int line, int column) const;
  DWORD firstCode() const;  // the lowest routine start, 0 without routines
};

// Reads the records of an information file into m (whose codeStart is set); false when the
// bytes end inside a record or a record is malformed (what came before it is kept).
bool parseRecords(const std::vector<BYTE>& bytes, ModuleSymbols* m);

// A routine whose code has no line record (a body of calls only) still has a place with code: its
// head, at the routine's entry once its frame is made (after the prologue, so that stepping over
// a call to it does not stop there). Each such routine gets a head record; `read` gives the
// program's bytes.
typedef bool (*ReadBytesFn)(DWORD address, void* buffer, DWORD size, void* context);
void addRoutineHeads(ModuleSymbols* m, ReadBytesFn read, void* context);

// A source file named by the IDE and a file the records name are the same: full paths compared
// without regard to case or to the kind of slash; only the file names when either has no folder.
bool sameSourceFile(const std::string& recorded, const char* asked);
std::string fileNameOf(const std::string& path);

// A call instruction at `code` (the bytes of the program as it is, at least 16): its length, and
// the callee when it can be told from the registers and memory (0 otherwise).  length 0: not a
// call.
struct CallInfo {
  int length = 0;
  DWORD target = 0;
};
struct Registers {
  DWORD eax, ecx, edx, ebx, esp, ebp, esi, edi, eip;
};
typedef bool (*ReadWordFn)(DWORD address, DWORD* value, void* context);
CallInfo decodeCall(const BYTE* code, const Registers& r, ReadWordFn read, void* context);

// The prologue of a generated routine: push ebp; sub esp, frame; mov ebp, esp.  The offsets at
// which each step has been done (after the push, after the sub, after the mov); 0s when the
// bytes are not such a prologue.
struct Prologue {
  DWORD afterPush = 0, afterSub = 0, afterMov = 0;
};
Prologue decodePrologue(const BYTE* code);

}  // namespace zqdbg
#endif
