// Helpers of the constraint families' tests: a pred assembled in the shape of generated code
// that calls exports through import slots, a trial that runs a posting inside a choice point,
// and snapshots of logical cells with their record chains.
#pragma once
#include <deque>
#include <functional>
#include <vector>
#include "rtl_test_code.h"
#include "rtl_values.h"

namespace rtltest {

// An import slot holding fn's address; slots live as long as the program.
inline DWORD* slotOf(const void* fn) {
  static std::deque<DWORD> slots;
  slots.push_back((DWORD)(ULONG_PTR)fn);
  return &slots.back();
}

inline DWORD A(const void* p) { return (DWORD)(ULONG_PTR)p; }

// pred body() with no frame bytes and no parameters: a list of stdcall calls, then the pred
// return through its frame record, exactly as generated.
class Pred {
 public:
  explicit Pred(Code& c) : c_(c) {
    entry_ = c_.here();
    c_.b({0x55, 0x8B, 0xEC});  // push ebp; mov ebp, esp
  }
  // fn(args...) with the arguments pushed last first.
  Pred& call(const void* fn, std::initializer_list<DWORD> args) {
    std::vector<DWORD> a(args);
    for (size_t i = a.size(); i-- > 0;) c_.pushImm(a[i]);
    c_.callSlot(slotOf(fn));
    return *this;
  }
  void* end() {
    c_.b({0x3B, 0xE5, 0x73, 0x08, 0x8D, 0x5D, 0x00, 0x8B, 0x2B, 0xFF, 0x63, 0x04, 0x5D, 0xC3});
    return entry_;
  }

 private:
  Code& c_;
  void* entry_;
};

// A double pushed as two words: low word first in memory, so pushed high first.
inline DWORD lowWord(double d) {
  DWORD w[2];
  memcpy(w, &d, 8);
  return w[0];
}
inline DWORD highWord(double d) {
  DWORD w[2];
  memcpy(w, &d, 8);
  return w[1];
}

// What a set of cells holds: each cell's word, and along its chain every record's address,
// older link, family word and tag word (watchers of the I family included).
struct CellState {
  std::vector<std::vector<DWORD>> chains;
  bool operator==(const CellState& o) const { return chains == o.chains; }
};

inline CellState snapshot(const std::vector<DWORD*>& cells) {
  CellState s;
  for (DWORD* c : cells) {
    std::vector<DWORD> chain{*c};
    int guard = 0;
    for (DWORD r = *c; r && guard < 10000; r = ((const RtlConstraintRecord*)(ULONG_PTR)r)->older, ++guard) {
      const RtlConstraintRecord* rec = (const RtlConstraintRecord*)(ULONG_PTR)r;
      chain.insert(chain.end(), {r, rec->older, rec->family, rec->tag});
      unsigned tag = rec->tag & 0xFF;
      if (tag >= RtlTagAlias && tag <= RtlTagDiffGe) {
        for (DWORD w = rec->family; w && guard < 10000; w = ((const RtlDependent*)(ULONG_PTR)w)->previous, ++guard)
          chain.insert(chain.end(), {w, ((const RtlDependent*)(ULONG_PTR)w)->tag});
      }
    }
    s.chains.push_back(chain);
  }
  return s;
}

// Runs body inside a choice point of its own; inspect runs when body succeeded, before the
// choice point is failed into.  Returns whether body succeeded.  Afterwards every change body
// made is undone.
inline bool trial(std::function<void()> body, std::function<void()> inspect = nullptr) {
  struct Ctx {
    std::function<void()>* body;
    std::function<void()>* inspect;
    bool ok = false;
  };
  static Ctx* current;
  Ctx ctx{&body, &inspect};
  Ctx* outer = current;
  current = &ctx;
  struct Step {
    static int run(RtlStep* s, void*) {
      if (s->alt < 0) {
        s->choices = 1;
        return RTL_STEP_CHOICE;
      }
      if (s->alt == 1) (*current->body)();
      s->result = (DWORD)s->alt;
      return RTL_STEP_SUCCEED;
    }
    static int solution(void* c, DWORD result) {
      Ctx* x = (Ctx*)c;
      if (result == 1) {
        x->ok = true;
        if (*x->inspect) (*x->inspect)();
      }
      return 1;
    }
  };
  static Code* code = nullptr;
  static void* routine = nullptr;
  if (!code) {
    code = new Code;
    routine = code->nondet(&Step::run, 0, 0);
  }
  RtlSearch s{routine, 0, nullptr, 0, &Step::solution, &ctx};
  rtlRunSearch(&s);
  current = outer;
  return ctx.ok;
}

}  // namespace rtltest
