// A small driver for the syntax library's tests: runs a source file through the entry points the
// way the build driver does and prints the tokens or trees and the diagnostics.
//
//   syntdrv [--tokens | --query | --module] [--limit N] FILE
//
// Without a mode option the mode follows the file (a name starting "tok_" lists tokens, ".zqq"
// parses a query); the error limit defaults to 100 or a first line "// limit: N".
#include "synt_dump.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

int main(int argc, char** argv) {
  const char* path = nullptr;
  const char* mode = nullptr;
  int limit = -1;
  for (int i = 1; i < argc; i++) {
    if (!std::strcmp(argv[i], "--limit") && i + 1 < argc)
      limit = std::atoi(argv[++i]);
    else if (argv[i][0] == '-' && argv[i][1] == '-')
      mode = argv[i] + 2;
    else
      path = argv[i];
  }
  if (!path) {
    std::fprintf(stderr, "usage: syntdrv [--tokens | --query | --module] [--limit N] FILE\n");
    return 2;
  }
  std::string text = synt_test::readFile(path);
  synt_test::Options o = synt_test::optionsFor(path, text);
  if (mode && !std::strcmp(mode, "tokens")) o.mode = synt_test::Mode::Tokens;
  if (mode && !std::strcmp(mode, "query")) o.mode = synt_test::Mode::Query;
  if (mode && !std::strcmp(mode, "module")) o.mode = synt_test::Mode::Module;
  if (limit >= 0) o.errorLimit = limit;
  std::string name = std::filesystem::path(path).filename().string();
  std::fputs(synt_test::runText(text, name, o).c_str(), stdout);
  SyntTerminate();
  return 0;
}
