// Figures for the disassembler of the listings: a code section of 1 MB (or the size given in KB)
// made of the instruction forms compiled modules contain (prologues, moves through frame slots
// and indexed data, arithmetic with immediates, calls through import slots, jumps, the x87
// forms) is decoded into listing texts; instructions and megabytes per second, best of three.
// Not a test.
//
//   disasm_bench [kilobytes]
#include "x86dis.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Instruction templates: bytes, and which of them take a varied value (0xFF: any byte, 0xFE: a
// register in the ModR/M reg and rm fields, 0xFD: a register in the low three bits).
struct Form {
  int n;
  unsigned char b[8];
};
const Form kForms[] = {
    {1, {0x55}},                                  // push ebp
    {3, {0x83, 0xEC, 0xFF}},                      // sub esp, imm8
    {2, {0x8B, 0xEC}},                            // mov ebp, esp
    {3, {0x8B, 0x45, 0xFF}},                      // mov eax, [ebp+d8]
    {3, {0x89, 0x45, 0xFF}},                      // mov [ebp+d8], eax
    {6, {0x8B, 0x85, 0xFF, 0xFF, 0x00, 0x00}},    // mov eax, [ebp+d32]
    {2, {0x8B, 0xFE}},                            // mov r, r
    {2, {0x33, 0xFE}},                            // xor r, r
    {2, {0x03, 0xFE}},                            // add r, r
    {2, {0x85, 0xFE}},                            // test r, r
    {5, {0xB8, 0xFF, 0xFF, 0x00, 0x00}},          // mov eax, imm32
    {5, {0x05, 0xFF, 0x00, 0x00, 0x00}},          // add eax, imm32
    {3, {0x83, 0xC1, 0xFF}},                      // add ecx, imm8
    {6, {0x81, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},    // group 1 with imm32
    {4, {0x8B, 0x04, 0x8A, 0xFF}},                // mov eax, [edx+4*ecx] + d8 (SIB)
    {7, {0x8B, 0x04, 0x85, 0xFF, 0xFF, 0x40, 0x00}},  // mov eax, [abs+4*eax]
    {4, {0x8D, 0x44, 0x24, 0xFF}},                // lea eax, [esp+d8]
    {6, {0xFF, 0x15, 0xFF, 0xFF, 0x40, 0x00}},    // call [import slot]
    {5, {0xE8, 0xFF, 0xFF, 0x00, 0x00}},          // call rel32
    {2, {0x74, 0xFF}},                            // je short
    {6, {0x0F, 0x85, 0xFF, 0x00, 0x00, 0x00}},    // jne rel32
    {2, {0xEB, 0xFF}},                            // jmp short
    {1, {0xFD}},                                  // push r / (pop r below)
    {2, {0x6A, 0xFF}},                            // push imm8
    {5, {0x68, 0xFF, 0xFF, 0x00, 0x00}},          // push imm32
    {3, {0xC1, 0xE0, 0xFF}},                      // shl eax, imm8
    {2, {0xF7, 0xF9}},                            // idiv ecx
    {1, {0x99}},                                  // cdq
    {3, {0x0F, 0xAF, 0xC1}},                      // imul eax, ecx
    {7, {0xC7, 0x45, 0xFF, 0xFF, 0x00, 0x00, 0x00}},  // mov [ebp+d8], imm32
    {3, {0xDD, 0x45, 0xFF}},                      // fld qword [ebp+d8]
    {3, {0xDD, 0x5D, 0xFF}},                      // fstp qword [ebp+d8]
    {2, {0xDE, 0xC1}},                            // faddp
    {2, {0xDF, 0xE0}},                            // fstsw ax
    {1, {0x9E}},                                  // sahf
    {3, {0xC2, 0x08, 0x00}},                      // retn 8
    {1, {0xC3}},                                  // retn
};

std::vector<unsigned char> section(size_t bytes) {
  std::vector<unsigned char> code;
  code.reserve(bytes + 16);
  unsigned state = 12345;
  auto next = [&state] { return state = state * 1103515245u + 12345u, (state >> 16) & 0x7FFF; };
  const int forms = (int)(sizeof kForms / sizeof kForms[0]);
  while (code.size() < bytes) {
    const Form& f = kForms[next() % forms];
    for (int i = 0; i < f.n; i++) {
      unsigned char b = f.b[i];
      if (b == 0xFF) b = (unsigned char)next();
      else if (b == 0xFE) b = (unsigned char)(0xC0 | (next() & 0x3F));
      else if (b == 0xFD) b = (unsigned char)(((next() & 1) ? 0x50 : 0x58) | (next() & 7));
      code.push_back(b);
    }
  }
  code.resize(bytes);
  return code;
}

// Names no address: the listing of a module's code asks for names of call targets only.
int noName(void*, uint32_t, int, char*, int) { return 0; }

}  // namespace

int main(int argc, char** argv) {
  size_t kb = argc > 1 ? (size_t)std::strtoul(argv[1], nullptr, 10) : 1024;
  if (kb == 0) kb = 1024;
  std::vector<unsigned char> code = section(kb * 1024);
  double best = 0;
  long instructions = 0, invalid = 0;
  size_t textBytes = 0;
  for (int round = 0; round < 3; round++) {
    X86Dis d;
    x86Init(&d, code.data(), (uint32_t)code.size(), 0x10000000);
    d.lookup = &noName;
    instructions = invalid = 0;
    textBytes = 0;
    auto t0 = std::chrono::steady_clock::now();
    while (d.pos < d.end) {
      int r = x86Decode(&d);
      if (r <= 0) {
        d.pos++;
        invalid++;
      }
      instructions++;
      textBytes += (size_t)d.length;
    }
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    double rate = s > 0 ? instructions / s : 0;
    if (rate > best) best = rate;
  }
  std::printf("code section: %zu KB, %ld instructions (%ld undecodable bytes), %zu text bytes\n", kb, instructions,
              invalid, textBytes);
  std::printf("decoded: %.0f instructions/s, %.1f MB/s (best of 3)\n", best,
              best * ((double)code.size() / (double)instructions) / 1e6);
  return 0;
}
