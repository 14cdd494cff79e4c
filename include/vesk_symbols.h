// Symbol nodes of the analyser's symbol lists (module 0's list is the run-time library's
// ZqRTLSymbols, in the same layout).
#pragma once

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
