// PSAPI: the processes of the machine, and the program each one runs.
#pragma once
#include "types.h"

W32_API BOOL WINAPI EnumProcesses(DWORD* lpidProcess, DWORD cb, LPDWORD lpcbNeeded);
// The program file of a process (hModule NULL only).  A program that runs under the emulator
// (qemu-i386) is named, not the emulator.
W32_API DWORD WINAPI GetModuleFileNameExW(HANDLE hProcess, HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
