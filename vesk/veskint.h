// Internal declarations shared by the analyser's parts.
#pragma once
#ifndef VESK_BUILD
#define VESK_BUILD
#endif
#include <windows.h>
#include <setjmp.h>
#include <vesk_shared.h>

// The analyser's own jump buffer for fatal diagnostics and table growth; armed by the entry
// points (veskJumpArmed != 0 while one runs).
extern jmp_buf veskJumpBuf;
extern int veskJumpArmed;
