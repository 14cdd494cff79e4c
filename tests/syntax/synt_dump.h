// Test support for the syntax library: runs source text through the entry points the way the
// build driver does, and prints tokens, trees (with node ids, so that chain tops, scopes and
// occurrence chains can be checked) and the Build pane's diagnostics as text.
#pragma once
#include "syntint.h"

#include <string>

namespace synt_test {

enum class Mode {
  Module,  // SyntDecl, then SyntPred for every routine when the declarations parsed cleanly
  Query,   // SyntQuery
  Tokens,  // every token of the text, then SyntDecl
};

struct Options {
  Mode mode = Mode::Module;
  int errorLimit = 100;
};

// Makes the message panes (once) on the calling thread, which becomes the main thread.
void initPanes();
// The Build pane's text (lines joined by line feeds), and the pane emptied.
std::string takeMessages();

// A hidden document holding text, read from a file written to the temp folder.  Its parameter
// word names a second document called displayName, whose name diagnostics print.
EdiDoc* openText(const std::string& text, const std::string& displayName);
void closeText(EdiDoc* doc);

// The report of a run: the results and trees of every call, each followed by its messages.
std::string run(EdiDoc* doc, const Options& options);
std::string runText(const std::string& text, const std::string& displayName, const Options& options);
// Mode and error limit from a case file: a first line "// limit: N" sets the limit; a name
// beginning "tok_" selects Tokens, the extension ".zqq" Query.
Options optionsFor(const std::string& fileName, const std::string& text);

// One token per line: line:column, code, and its text or value.
std::string dumpTokens(EdiDoc* doc);
// A tree: one node per line, children indented under their field's label.  query: the root is a
// query node.
std::string dumpTree(SyntNode* root, bool query);
// A declaration list (roots linked through their next fields) and the use list.
std::string dumpDeclarations(SyntNode* list, SyntUse* uses);

// Reads and writes a whole file.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);

}  // namespace synt_test
