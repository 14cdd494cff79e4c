// Runs the command-line compiler zqc as its own process in a test folder.
#pragma once
#include <cstdlib>
#include <string>
#include <sys/wait.h>

#include "../support/zqtest.h"

namespace zqtest {

struct Outcome {
  int exitCode = -1;
  std::string out, err;
};

// Runs zqc in the folder with the arguments (file names relative to the folder); its standard
// output and error are kept in the folder as stdout.txt and stderr.txt.
inline Outcome zqc(const TempFolder& dir, const std::string& args) {
  std::string cmd = "cd '" + dir.path().string() + "' && '" ZQ_ZQC "' -t 120 " + args + " >stdout.txt 2>stderr.txt";
  Outcome r;
  int status = std::system(cmd.c_str());
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = dir.read("stdout.txt");
  r.err = dir.read("stderr.txt");
  return r;
}

}  // namespace zqtest
