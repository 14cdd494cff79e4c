// Hooks for tests of code that talks to the user.  Not part of the Windows API: only tests
// include this header.
#pragma once
#include "types.h"

// Called instead of showing a message box; returns the button pressed.  NULL restores the default
// (headless: the box is printed to standard error and its default button is returned).
typedef int (*W32MessageBoxHook)(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
W32_API W32MessageBoxHook w32SetMessageBoxHook(W32MessageBoxHook hook);
