// The installer script of a standalone program: the NSIS script text made from the project's
// installer settings and the files the setup program installs, the check that every name can go
// into the script, and the setup program's name read back from a script's "OutFile".
//
// Names and paths come from the user (application name, install folder, file and folder names),
// so none of them may change what the script does.  NSIS reads a quoted text in two ways:
// - a text the setup program uses when it runs (names, registry keys, the folders it installs
//   to, the files it deletes): "$" starts a variable there and is written "$$"; a "'" or "`"
//   would end a text quoted with it (the MUI finish page and the mutex call quote the program's
//   name once more) and is written "$\'" or "$\`";
// - a path the compiler itself reads (File, OutFile, the licence page): a "$" stays a "$" there,
//   but "${" and "$%" would still be expanded by the compiler, so every "$" is written as the
//   compiler's own character constant "${U+24}".
// In both, the compiler expands "${NAME}" and "$%VARIABLE%" everywhere on a line first, so a "{"
// or "%" after a "$" of a name is written "${U+7B}" or "${U+25}".  A double quote, a line break or any other control character cannot
// be written inside a quoted text at all: such a name is refused before the script is written.
// A define's value is expanded again where it is used, as often as defines and macros pass it on,
// so no escape holds there: the application name and the program's file name (both go into
// defines) must hold no "${" or "$%", and the licence file, named in a macro of the modern
// interface, must lie in a folder (the IDE's folder) without a "$".
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// The installer flags of the project (PROJECT_INSTALLER_* fields, projectGetInstallerFlags).
#define INSTALL_CUSTOM_SCRIPT 0x1u
#define INSTALL_MULTILANGUAGE 0x2u
#define INSTALL_DESKTOP_SHORTCUT 0x4u
#define INSTALL_STARTMENU_SHORTCUT 0x8u

// What the script is made of.
struct InstallScript {
  std::string brandingText; // the maker's web address ("BrandingText")
  std::string website;      // the maker's web page (WEBSITE, the uninstall entry's link)
  std::string appName;      // the application name, as typed
  std::string installDir;   // the install folder's name under the program files folder
  std::string exePath;      // the standalone program
  std::string ideFolder;    // holds lgpl-3.0.txt (a separator at the end or not)
  DWORD flags = 0;          // INSTALL_*
  std::vector<std::string> files;  // in the order they are installed, full paths
  DWORD estimatedSizeKB = 0;       // the files' sizes in KB, each rounded up
};

// A text the setup program uses when it runs, and a path the compiler reads, written for a quoted
// text of the script (see above).
std::string installEscapeText(const std::string& text);
std::string installEscapePath(const std::string& path);

// Whether the script can take every name: 1, or 0 with *what the text that cannot go in and *why
// ("a double quote", "a line break", "a control character", "a dollar sign", "\"${\" or \"$%\"").
int installCheckScript(const InstallScript& script, std::string* what, std::string* why);
// The box text of installCheckScript's refusal.
std::string installRefusalText(const std::string& what, const std::string& why);

// The script's text, lines ended by "\n".
std::string installScriptText(const InstallScript& script);

// The setup program's name from a script (size bytes in outName, which is emptied first): the
// quoted text after the first "OutFile" of the script's lines (read in pieces of at most 255
// characters) past one more character and any blanks and tabs, with "${U+24}" read as "$".  1
// when the script names its output file.
int installReadOutFile(LPSTR outName, int size, LPCSTR scriptPath);
