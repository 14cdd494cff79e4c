// The code generator library `code`: each routine's code tree becomes x86-32 machine code in one
// growing code image per module, with relocations, calls into the run-time library by ordinal
// and debug-information records.
//
// The build driver fills the inputs of the record `c`, calls CodeInit once per module and
// CodeGenerate once per routine, and reads the code image, sizes and relocations.
#pragma once
#include <windows.h>
#include <durel.h>
#include <vesk_ctree.h>

#ifndef CODE_API
#if defined(_WIN32)
#if defined(CODE_BUILD)
#define CODE_API __declspec(dllexport)
#else
#define CODE_API __declspec(dllimport)
#endif
#else
#define CODE_API __attribute__((visibility("default")))
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

// codeflags bits.
#define CODE_OPTIMIZE 0x01   // constant shortcuts, division by constants, 32-byte alignment
#define CODE_OMIT_FRAME 0x02 // omit the frame pointer where possible

// Routine flags bit of the query entry.
#define CODE_ROUTINE_QUERY 0x02
// Routine flags bit of a routine that begins with the register-keeping entry for outside callers
// (VESK_OUTSIDE_ENTRY_BYTES).
#define CODE_ROUTINE_OUTSIDE_ENTRY 0x80

// The code generator's internal errors: the one list of their numbers and meanings.  A routine
// whose generation raises one is not generated (CodeGenerate returns 0); the IDE's error dialog
// shows the number.
// CODE_ERROR(name, number, meaning)
#define CODE_ERRORS(CODE_ERROR) \
  CODE_ERROR(CodeErrTree, 702, "a statement, expression or operand kind the generator does not handle, or a tree or operand it cannot encode") \
  CODE_ERROR(CodeErrRealKind, 703, "an R operation or relation kind the generator does not handle") \
  CODE_ERROR(CodeErrCaseArms, 704, "a case table with more than 1023 arms") \
  CODE_ERROR(CodeErrX87Depth, 708, "an R expression deeper than the 8 x87 registers") \
  CODE_ERROR(CodeErrNoRoom, 709, "a page of the code image or the work arena could not be committed") \
  CODE_ERROR(CodeErrDataImage, 710, "the analyser's tables had no room for a jump table or its data relocation")

enum CodeError {
#define CODE_ERROR_ENUM_(name, number, meaning) name = number,
  CODE_ERRORS(CODE_ERROR_ENUM_)
#undef CODE_ERROR_ENUM_
};

typedef struct CodeShared {
  DWORD moduleIndex;     // the module's own index in its used-module array
  DWORD routineNumber;   // set by the IDE, not read
  DWORD routineFlags;    // the analyser's; 0x02 the query entry
  DWORD paramBytes;
  DWORD frameBytes;
  VeskCtree* statements;
  BYTE* codeBase;        // the code image
  DWORD routineSize;     // bytes emitted for the current routine (the stub for CodeInit)
  DWORD routineOffset;   // where the current routine starts in the code image
  DWORD committed;       // committed bytes of the code image
  DWORD labelCount;
  LONG* labels;          // per label: -1 no jump yet, the defined offset, or its fix-up chain head
  DWORD pushDepth;       // bytes pushed beyond the frame
  LONG* scopes;          // the frame offset of each open scope's block
  DWORD scopeCount;      // the deepest nesting; during generation the current depth
  VeskReloc* relocs;     // code relocations, newest first
  DWORD initFlags;       // of the query
  DWORD codeflags;       // CODE_OPTIMIZE, CODE_OMIT_FRAME
  DWORD callFlags;       // bit 0 the routine makes calls, bit 1 leaf pass
  BasOutFile debug;      // the debug stream; its first word is 0 when none is open
  BYTE debugBuffer[BAS_OUTBUF_SIZE];
  DWORD routineLine;
  DWORD routineColumn;
  const char* routineName;
  void* paramList;       // VeskParamInfo*, set by the IDE, not read here
} CodeShared;

CODE_API extern CodeShared c;

// The entry points take the caller-cleans convention under their plain names.

// Starts a module: offsets 0, work arena emptied, the source-file debug record, and the entry
// stub unless noStub is set.  1, or 0 when the memory could not be reserved.
CODE_API int __cdecl CodeInit(int noStub, const char* sourcePath);
// Generates the routine that c describes; 1, or 0 after an internal error or a fault.
CODE_API int __cdecl CodeGenerate(void);
CODE_API int __cdecl CodeGetBuildNumber(void);

#ifdef __cplusplus
}
#endif

#if defined(__i386__) || defined(_M_IX86)
#ifdef __cplusplus
static_assert(__builtin_offsetof(CodeShared, statements) == 20 && __builtin_offsetof(CodeShared, codeBase) == 24 &&
                  __builtin_offsetof(CodeShared, labels) == 44 && __builtin_offsetof(CodeShared, relocs) == 60 &&
                  __builtin_offsetof(CodeShared, callFlags) == 72 && __builtin_offsetof(CodeShared, debug) == 76 &&
                  __builtin_offsetof(CodeShared, debugBuffer) == 100,
              "CodeShared layout");
static_assert(__builtin_offsetof(CodeShared, routineLine) == 100 + BAS_OUTBUF_SIZE &&
                  sizeof(CodeShared) == 116 + BAS_OUTBUF_SIZE,
              "CodeShared tail");
#endif
#endif
