// Symbol nodes of the analyser's symbol lists (module 0's list is the run-time library's
// ZqRTLSymbols, in the same layout).
#pragma once
#include <windows.h>
#include <vesk_api.h>

#ifdef __cplusplus
extern "C" {
#endif

// A symbol, packed: the payload starts at byte 30, unaligned; the name copy follows the payload.
#pragma pack(push, 1)
typedef struct VeskSymbNode {
  struct VeskSymbNode* next;
  const char* name;
  unsigned int module;  // index in the used-module array where lookup last found it
  unsigned int value;   // routine number, constant, alternative index; module 0: ordinal or id
  unsigned int length;  // code size of a routine, data bytes of a type or constant
  unsigned int line;    // 0-based
  unsigned int column;  // 0-based
  unsigned char flags;  // VeskSymbFlags
  unsigned char kind;   // VeskSymbKind
} VeskSymbNode;

// One parameter of a routine's payload.
typedef struct VeskSymbParam {
  unsigned int mode;  // VeskSymbMode
  const void* type;   // type descriptor
} VeskSymbParam;
#pragma pack(pop)

enum VeskSymbFlags {
  VeskSymbPublic = 0x01,
  VeskSymbHasPosition = 0x02,
  VeskSymbExternal = 0x04,
  VeskSymbPlaceholder = 0x08,  // stands for an unknown routine name after its error
  VeskSymbReferenced = 0x80
};

enum VeskSymbKind {
  VeskSymbPred = 11,        // payload: convention, count, count parameters
  VeskSymbProc = 12,
  VeskSymbSubr = 13,
  VeskSymbTag = 31,         // union alternative: the union's descriptor; value = alternative index
  VeskSymbFunction = 'L',   // a proc usable as a function: as 12
  VeskSymbPlain = 'P',      // no payload
  VeskSymbIntConst = 'R',   // type descriptor; the value is in the value field
  VeskSymbRealConst = 'U',  // the double
  VeskSymbL32Const = '`',   // the 32-bit value
  VeskSymbType = 'p',       // type descriptor
  VeskSymbTypedConst = 'q', // type descriptor, address of the value in the data image
  VeskSymbNamedConst = 'r'  // type descriptor, pooled string
};

// Routine tests use the kind's low six bits.
#define VESK_SYMB_IS_ROUTINE(kind) (((kind) & 0x3F) >= VeskSymbPred && ((kind) & 0x3F) <= VeskSymbSubr)

enum VeskSymbMode { VeskModeLogical = 50, VeskModeIn = 51, VeskModeOut = 52, VeskModeFile = 53 };

enum VeskSymbConvention { VeskConvNone = 0, VeskConvCdecl = 1, VeskConvStdcall = 2 };

// ---- exported queries on symbol lists (plain names, caller-cleans) ---------------------------
// The symbol of a name in module index of the array (all its symbols), else in the modules below
// it down to 0 (public symbols only); 0 when there is none or the lists cannot be read.
VESK_API struct VeskSymbNode* __cdecl VeskSymbLocateSymbol(const char* name, void* moduleArray, int index);
// The first 'R' symbol of the name in the list: its value and 1; else value 0 and 0.
VESK_API int __cdecl VeskSymbGetHiddenSymbolConst(struct VeskSymbNode* list, const char* name, int* value);
// Adds a non-public I constant to the module being compiled (sm's module record; list unused);
// called after a compilation, it never leaves through a jump buffer.  1, or 0 without room.
VESK_API int __cdecl VeskSymbAddHiddenSymbolConst(struct VeskSymbNode* list, const char* name, int value);
// The length field of the routine, type or typed constant of the name (its public bit to
// *isPublic when given); 0 when there is none.
VESK_API unsigned int __cdecl VeskSymbGetLength(struct VeskSymbNode* list, const char* name, int* isPublic);
// Stores a routine's code size; 1, or 0 when the list has no routine of the name.
VESK_API int __cdecl VeskSymbSetPredLength(struct VeskSymbNode* list, const char* name, unsigned int length);
// Warning 555 for every symbol that is neither public nor referenced (an enumeration's names
// excepted).
VESK_API void __cdecl VeskSymbCheckUsedSymbols(struct VeskSymbNode* list);
// Reverses the list in place; returns the new head.
VESK_API struct VeskSymbNode* __cdecl VeskSymbReverseSymbols(struct VeskSymbNode* list);

#ifdef __cplusplus
}
#endif

#if defined(__i386__) || defined(_M_IX86)
static_assert(sizeof(VeskSymbNode) == 30, "the payload starts at byte 30");
static_assert(__builtin_offsetof(VeskSymbNode, value) == 12 && __builtin_offsetof(VeskSymbNode, column) == 24 &&
                  __builtin_offsetof(VeskSymbNode, flags) == 28 && __builtin_offsetof(VeskSymbNode, kind) == 29,
              "VeskSymbNode layout");
static_assert(sizeof(VeskSymbParam) == 8, "VeskSymbParam");
#endif
