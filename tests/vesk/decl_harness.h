// The declarations-pass harness shared by the analyser's tests (defined in test_decl.cpp): runs
// SyntDecl and VeskDecl on source text the way the build driver does, and reads the module's
// symbols and its data image back.
#pragma once
#include <string>
#include <vector>

#include "vesk_test.h"

namespace vtest {

using vant::closeText;
using vant::initPanes;
using vant::openText;
using vant::takeMessages;

// The compile: the run-time library in entry 0, the used modules, the module itself last.
extern ModuleTableEntry gRtl, gSelf;
extern std::vector<ModuleTableEntry*> gModules;
extern EdiDoc* gDoc;

struct Result {
  int result;    // VeskDecl's result; -1 when the parse failed; the code of a jump otherwise
  int restarts;  // restarts through CompileRestartBuf (414, 431, 453)
  std::string messages;
};

// A copy of the data image relocated as the loader would: 0x21 words get the copy's address of
// their target, 0x05 words the address of an import slot holding the export.
struct Image {
  std::vector<DWORD> words;  // the copy, 4-aligned
  std::vector<const void*> slots;
  BYTE* base() { return (BYTE*)words.data(); }
  // The copy's address of a pointer into the image.
  const BYTE* at(const void* original) { return base() + ((const BYTE*)original - sm.dataBase); }
};

// VeskInit with fresh tables, then bound to the module itself.
void init(const std::vector<ModuleTableEntry*>& used = {});
// Runs SyntDecl and VeskDecl on text; a grown table restarts the unit from the parse.  The
// document stays open until the next call (symbols name its nodes' texts).
Result declare(const std::string& text, int errorLimit = 100);
VeskSymbNode* symbol(const char* name);
const void* payloadWord(const VeskSymbNode* s, int i);
void relocate(Image& img);
// Every word of the image that holds an address inside the image without a relocation.
std::string unrelocatedWords();

}  // namespace vtest
