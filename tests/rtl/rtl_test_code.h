// Helpers of the run-time library's tests: routines assembled at run time in the byte shapes of
// generated code, calling the library through import slots, and a guard for run-time errors.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <zqguard.h>
#include <initializer_list>
#include <vector>
#include "choice.h"
#include "heap.h"
#include "rtl_errors.h"
#include "runner.h"
#include "skeleton.h"

namespace rtltest {

// Import slots, as a module's import section holds them.
struct Slots {
  DWORD setchoice = (DWORD)(ULONG_PTR)&Setchoice;
  DWORD fail = (DWORD)(ULONG_PTR)&Fail;
  DWORD htrail = (DWORD)(ULONG_PTR)&htrailio;
  DWORD heapAllocate = (DWORD)(ULONG_PTR)&ZqRtlHeapAllocate;
  DWORD getcp = (DWORD)(ULONG_PTR)&GetCP;
  DWORD setcp = (DWORD)(ULONG_PTR)&SetCP;
};
inline Slots& slots() {
  static Slots s;
  return s;
}

class Code {
 public:
  Code() { base_ = (BYTE*)VirtualAlloc(NULL, 65536, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE); }
  ~Code() { VirtualFree(base_, 0, MEM_RELEASE); }
  Code(const Code&) = delete;
  Code& operator=(const Code&) = delete;
  void* here() const { return base_ + n_; }
  DWORD at() const { return (DWORD)(ULONG_PTR)(base_ + n_); }
  Code& b(std::initializer_list<int> bytes) {
    for (int x : bytes) base_[n_++] = (BYTE)x;
    return *this;
  }
  Code& d(DWORD v) {
    memcpy(base_ + n_, &v, 4);
    n_ += 4;
    return *this;
  }
  Code& callSlot(const DWORD* slot) { return b({0xFF, 0x15}).d((DWORD)(ULONG_PTR)slot); }  // call [slot]
  Code& jmpSlot(const DWORD* slot) { return b({0xFF, 0x25}).d((DWORD)(ULONG_PTR)slot); }   // jmp [slot]
  Code& pushImm(DWORD v) { return b({0x68}).d(v); }
  // A routine made by the skeleton: call rtlNondetEnter, then the descriptor.
  void* nondet(RtlStepFn step, DWORD argBytes, DWORD stateBytes) {
    void* entry = here();
    DWORD next = at() + 5;
    b({0xE8}).d((DWORD)(ULONG_PTR)&rtlNondetEnter - next);
    DWORD desc = at();
    d((DWORD)(ULONG_PTR)step - desc).d(argBytes).d(stateBytes);
    return entry;
  }

 private:
  BYTE* base_;
  size_t n_ = 0;
};

// Runs fn under a guard; returns the exception code (0 when fn returned).
template <class F>
DWORD raisedBy(F fn) {
  struct Box {
    F* f;
    static DWORD run(void* p) {
      (*((Box*)p)->f)();
      return 0;
    }
  } box{&fn};
  EXCEPTION_RECORD rec;
  DWORD result = 0;
  if (ZqGuardedCall(&Box::run, &box, NULL, NULL, &result, &rec)) return rec.ExceptionCode;
  return 0;
}

inline DWORD errorCode(int n) { return RTL_EXCEPTION_BASE | (DWORD)n; }

// Collects what each solution saw.
struct Seen {
  std::vector<std::vector<DWORD>> rows;
  std::vector<DWORD*> watch;
  int limit = -1;  // stop after this many solutions
};

inline int recordSolution(void* ctx, DWORD result) {
  Seen* s = (Seen*)ctx;
  std::vector<DWORD> row{result, CP, MNEXT};
  for (DWORD* w : s->watch) row.push_back(*w);
  s->rows.push_back(row);
  return s->limit < 0 || (int)s->rows.size() < s->limit;
}

inline int search(const void* routine, std::initializer_list<DWORD> args, Seen& seen, int failOnZero = 0) {
  std::vector<DWORD> argv(args);
  RtlSearch s{routine, (int)argv.size(), argv.data(), failOnZero, &recordSolution, &seen};
  return rtlRunSearch(&s);
}

// A fresh heap and no choice points for every test; the query flags a test sets end with it.
class RtlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedInitFlags = InitFlags;
    ASSERT_EQ(rtlHeapInit(4096), 1);
    rtlChoiceReset();
  }
  void TearDown() override {
    rtlChoiceReset();
    InitFlags = savedInitFlags;
  }
  DWORD savedInitFlags = 0;
};

}  // namespace rtltest
