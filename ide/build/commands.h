// External commands: a file's pre- and post-build commands, the installer compiler and programs
// started elevated.
//
// A command line goes through the command processor (COMSPEC, run as "COMSPEC /c LINE") when its
// first word is one of the processor's built-ins, names a batch file (".bat", ".cmd"), or is no
// program named with ".exe" (`cp a b`, `sleep 30`, `./post.sh`: on this system such a line is a
// shell command too).  Such a command runs hidden in a job of its own with its output copied to
// the Build pane and the pane's typed characters sent to its input, and the build waits for it;
// its exit code does not fail the build.  A line naming a ".exe" program starts that program and
// the build goes on at once.
//
// One command runs at a time.  Commands run on the thread of the build or compile that asks for
// them; cmdKillJob may come from any thread (Abort on the main thread) and only ends the running
// command's job, under a lock of its own that nothing holds while it waits for anything else.
#pragma once
#include <windows.h>

// Runs a command list: each line ended by "\n" (leading blanks skipped, blank lines and the text
// after the last "\n" ignored) through cmdRunLine; the first failure stops the list.  1 when every
// command succeeded (also for NULL or empty text), else 0.  A line longer than 1023 characters is
// not run and fails the list.
int cmdRunList(LPCSTR commands);
int cmdRunLine(LPCSTR line);
// 1 when the first word (up to a blank or tab) is a built-in of the command processor, or has at
// least 5 characters and ends in ".bat" or ".cmd" (without regard to case).
int cmdIsShellCommand(LPCSTR line);
// 1 when the line runs through the command processor: a shell command, or a line whose first word
// (a quoted first word without its quotes) does not end in ".exe".
int cmdUsesCommandProcessor(LPCSTR line);
// Runs the command line hidden in a job with its output copied to the Build pane until it has
// ended; 1 when the process was created.  Its handles stay for the caller (see commands.cpp).
int cmdRunPiped(LPCSTR commandLine);
// cmdRunPiped for the installer compiler: *exitCode is the process's exit code, -1 when it is
// still active or cannot be read; 1 when the process was created.
int cmdRunWaited(LPCSTR commandLine, int* exitCode);
// Starts a program (the line as its command line) and does not wait; 1 when it was started.
int cmdStartProcess(LPCSTR commandLine);
// Opens the file with the verb "runas" (parameters as its command line), owned by the foreground
// window; 1 when it was started.  This system has no administrator's rights to give: the program
// runs with the IDE's own (win32/shell/exec.cpp).
int cmdRunElevated(LPCSTR parameters, LPCSTR file);
// Ends the running command's job, its whole process tree at once (exit code 0xBEDEAD); 1 when no
// command runs or the job was ended, 0 (with a message) when it could not be.
int cmdKillJob(void);
// Prints "ERROR: WHAT: the system's text of the last error".
void cmdPrintLastError(LPCSTR what);

// Called on the command's thread with every piece of a command's output as it is copied to the
// Build pane (for the tests: they learn that a command runs without reading the pane).  NULL: none.
typedef void (*CmdOutputHook)(LPCSTR text);
void cmdSetOutputHook(CmdOutputHook hook);
