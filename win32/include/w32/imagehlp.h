// The image help library's checksum of a PE file (IMAGEHLP.DLL), declared as on 32-bit Windows.
// The checksum is what a linker puts into the optional header's CheckSum field: the file's 16-bit
// words added with their carries folded back in, the field itself counted as zero, plus the
// file's length (kernel/loader.cpp).
#pragma once
#include "types.h"

// The NT headers of a mapped file; this layer leaves the record opaque.
typedef struct _IMAGE_NT_HEADERS IMAGE_NT_HEADERS32, *PIMAGE_NT_HEADERS32;
typedef IMAGE_NT_HEADERS32 IMAGE_NT_HEADERS;
typedef PIMAGE_NT_HEADERS32 PIMAGE_NT_HEADERS;

// The checksum of FileLength bytes of a file read or mapped at BaseAddress: *CheckSum the sum
// computed, *HeaderSum the value the file's CheckSum field holds.  The result points at the
// file's NT headers ("PE\0\0"); NULL when the bytes hold none (*HeaderSum is then 0 and the sum
// is taken over every byte).
W32_API PIMAGE_NT_HEADERS WINAPI CheckSumMappedFile(PVOID BaseAddress, DWORD FileLength, PDWORD HeaderSum,
                                                   PDWORD CheckSum);
