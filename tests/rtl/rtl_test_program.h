// A small search program for the families' tests: a list of steps run in order inside one
// query, each either a deterministic posting (which may fail) or a call of a nondeterministic
// routine (resumed after each of its returns); at every solution the program's reader renders
// the state as a text row.
#pragma once
#include <functional>
#include <string>
#include <vector>
#include "rtl_test_code.h"
#include "skeleton.h"

namespace rtltest {

struct ProgramStep {
  std::function<void()> post;  // set: a posting
  RtlStepCall call{};          // else: this call
};

inline ProgramStep post(std::function<void()> f) { return ProgramStep{std::move(f), {}}; }
inline ProgramStep call(const void* routine, std::initializer_list<DWORD> args) {
  ProgramStep s;
  s.call.routine = routine;
  s.call.argc = (int)args.size();
  int i = 0;
  for (DWORD a : args) s.call.args[i++] = a;
  return s;
}

struct Program {
  std::vector<ProgramStep> steps;
  std::function<std::string()> read;
  int limit;  // stop after this many solutions (-1: none)
  std::vector<std::string> rows;

  Program(std::vector<ProgramStep> s, std::function<std::string()> r = nullptr, int l = -1)
      : steps(std::move(s)), read(std::move(r)), limit(l) {}

  // Runs the program to its end (or its limit); the rows are the solutions in order.
  std::vector<std::string>& run() {
    struct State {
      int next;  // trailed
    };
    struct Routine {
      static Program*& current() {
        static Program* p = nullptr;
        return p;
      }
      static int step(RtlStep* s, void* state) {
        State* st = (State*)state;
        Program* p = current();
        if (s->alt == RTL_STEP_RETURNED) htrailio((DWORD*)&st->next, (DWORD)(st->next + 1));
        while (st->next < (int)p->steps.size()) {
          ProgramStep& ps = p->steps[st->next];
          if (!ps.post) return rtlStepSetCall(s, &ps.call);
          ps.post();
          htrailio((DWORD*)&st->next, (DWORD)(st->next + 1));
        }
        return RTL_STEP_SUCCEED;
      }
      static int solution(void* ctx, DWORD) {
        Program* p = (Program*)ctx;
        p->rows.push_back(p->read ? p->read() : std::string());
        return p->limit < 0 || (int)p->rows.size() < p->limit;
      }
    };
    static Code code;
    static void* routine = code.nondet(&Routine::step, 0, sizeof(State));
    Program* outer = Routine::current();
    Routine::current() = this;
    rows.clear();
    RtlSearch s{routine, 0, nullptr, 0, &Routine::solution, this};
    rtlRunSearch(&s);
    Routine::current() = outer;
    return rows;
  }
};

}  // namespace rtltest
