// Runs the command-line compiler zqc as its own process in a test folder.
#pragma once
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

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

// zqc running in the folder (its own process group, with the programs it starts), its standard
// output on a pipe the test reads as it comes, its standard error kept as stderr.txt.  Every wait
// has a ceiling; a run still going at the end is killed.
class RunningZqc {
 public:
  RunningZqc(const TempFolder& dir, const std::string& args) {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::string cmd = "cd '" + dir.path().string() + "' && exec '" ZQ_ZQC "' " + args + " 2>stderr.txt";
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      execl("/bin/sh", "sh", "-c", cmd.c_str(), (char*)nullptr);
      _exit(127);
    }
    close(fds[1]);
    out_ = fds[0];
    if (pid_ > 0) setpgid(pid_, pid_);
  }
  ~RunningZqc() {
    if (pid_ > 0 && code_ == kRunning) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  RunningZqc(const RunningZqc&) = delete;
  RunningZqc& operator=(const RunningZqc&) = delete;

  // Reads standard output until it holds what, or until it ends or ceilingMs have passed; true
  // when it holds it.
  bool readUntil(const std::string& what, int ceilingMs) {
    long long end = nowMs() + ceilingMs;
    while (out.find(what) == std::string::npos) {
      long long left = end - nowMs();
      if (left <= 0 || !readSome((int)left)) return false;
    }
    return true;
  }
  // The exit code once it has ended (the rest of standard output read), -1 when it was still
  // running after ceilingMs.
  int wait(int ceilingMs) {
    long long end = nowMs() + ceilingMs;
    while (readSome((int)std::max(0LL, end - nowMs())) && nowMs() < end) {
    }
    while (code_ == kRunning) {
      int status = 0;
      pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (r < 0 || nowMs() >= end) return -1;
      struct timespec t = {0, 20 * 1000 * 1000};
      nanosleep(&t, nullptr);
    }
    return code_;
  }
  std::string out;  // standard output so far

 private:
  static const int kRunning = -2;
  static long long nowMs() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
  }
  // Waits up to ms for bytes; false at the end of the output or when none came in time.
  bool readSome(int ms) {
    if (out_ < 0) return false;
    struct pollfd p = {out_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    char buf[4096];
    ssize_t n = read(out_, buf, sizeof buf);
    if (n <= 0) {
      close(out_);
      out_ = -1;
      return false;
    }
    out.append(buf, (size_t)n);
    return true;
  }
  pid_t pid_ = -1;
  int out_ = -1;
  int code_ = kRunning;
};

}  // namespace zqtest
