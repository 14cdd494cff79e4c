// The x86 instruction decoder of the listings: one 32-bit instruction (or prefix) at a time into
// a line of text, every read bounded to [pos, end).  It knows no windows and no module table:
// names of addresses come through the caller's lookup.
#pragma once
#include <cstdint>

struct X86Dis {
  const uint8_t* pos;  // the next byte to decode
  const uint8_t* end;  // no byte at or after it is read
  int32_t bias;        // the address a listing shows minus the buffer address
  int opSize;          // an operand-size prefix (66) came before: kept up to the next instruction
  int adSize;          // likewise the address-size prefix (67)
  int32_t frameSize;   // set by "sub    esp,N"
  int32_t ebpFrame;    // the frame size when "mov    ebp,esp" was seen, -1 before
  int32_t lastDisp;    // the last remembered displacement of this instruction, -1 none
  int lastDispBase;    // its base register (4 esp, 5 ebp)
  // The name of an address, undecorated, into out; 0 when there is none.  indirect: the address
  // of a word (an import slot) whose value is to be named, which the lookup reads only when it
  // is readable.  NULL: nothing is named.
  int (*lookup)(void* context, uint32_t address, int indirect, char* out, int outSize);
  void* context;
  int nameIndirect;    // absolute memory operands are named through the lookup
  int needMore;        // the last decode stopped at `end`
  int length;          // of text
  char text[192];
};

// A decoder over [start, start + length).
void x86Init(X86Dis* d, const uint8_t* start, uint32_t length, int32_t bias);
// Decodes the instruction at pos into text and moves pos past it: 1.  0 for an invalid
// instruction and -1 for one that needs bytes at or after end; pos then stays at the opcode byte.
// The prefix flags are cleared after each instruction (a prefix alone sets its flag and gives 1).
int x86Decode(X86Dis* d);
// The argument the last instruction's remembered displacement reaches (1 the first), 0 none:
// above the return address and argBase - 4 more bytes (8 after a "push   ebp"), and above the
// frame when the base is esp, or ebp set after the frame was made.
int x86ArgNumber(const X86Dis* d, int32_t argBase);
