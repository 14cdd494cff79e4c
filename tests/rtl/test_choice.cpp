// Choice points, trails, Fail, cuts: driven through routines in the byte shapes of generated code.
#include "rtl_test_code.h"

using namespace rtltest;

namespace {

DWORD cellG = 5, cellH = 6, outX = 0;

// pred p(x: output), 8 frame bytes (k at EBP+0, a heap block at EBP+4), 4 parameter bytes:
//   htrailio(&h, 7); Setchoice(n, &k); htrailio(&g, 100 + k); EBP+4 := ZqRtlHeapAllocate(16);
//   x := k; (k = failK: jmp Fail); the pred return through its frame record.
void* emitAlternatives(Code& c, int n, int failK) {
  Slots& s = slots();
  void* entry = c.here();
  c.b({0x55, 0x83, 0xEC, 0x08, 0x8B, 0xEC});  // push ebp; sub esp, 8; mov ebp, esp
  c.pushImm(7).pushImm((DWORD)(ULONG_PTR)&cellH).callSlot(&s.htrail);
  c.b({0x8D, 0x45, 0x00, 0x50, 0x6A, (BYTE)n}).callSlot(&s.setchoice);       // Setchoice(n, &k)
  c.b({0x8B, 0x45, 0x00, 0x83, 0xC0, 0x64, 0x50});                          // push k + 100
  c.pushImm((DWORD)(ULONG_PTR)&cellG).callSlot(&s.htrail);
  c.b({0x6A, 0x10}).callSlot(&s.heapAllocate).b({0x89, 0x45, 0x04});        // [ebp+4] := alloc 16
  c.b({0x8B, 0x45, 0x00, 0x8B, 0x4D, 0x10, 0x89, 0x01});                    // [x] := k
  if (failK >= 0) {
    c.b({0x83, 0x7D, 0x00, (BYTE)failK, 0x75, 0x06}).jmpSlot(&s.fail);      // k = failK: jmp [Fail]
  }
  // The pred return of 8 frame bytes and 4 parameter bytes, exactly as generated.
  c.b({0x3B, 0xE5, 0x73, 0x08, 0x8D, 0x5D, 0x08, 0x8B, 0x2B, 0xFF, 0x63, 0x04,
       0x83, 0xC4, 0x08, 0x5D, 0xC2, 0x04, 0x00});
  return entry;
}

class ChoiceTest : public RtlTest {
 protected:
  void SetUp() override {
    RtlTest::SetUp();
    cellG = 5;
    cellH = 6;
    outX = 0;
    seen.watch = {&outX, &cellG, &cellH};
  }
  Seen seen;
  Code code;
  enum { RESULT, CPV, TOP, X, G, H };
};

TEST_F(ChoiceTest, AlternativesRunTwoOneZeroAndUndoEachTime) {
  struct Case {
    int n, failK;
    std::vector<DWORD> xs;
  } cases[] = {
      {2, -1, {2, 1, 0}},
      {2, 1, {2, 0}},
      {1, 0, {1}},
      {0, -1, {0}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(testing::Message() << "n=" << t.n << " failK=" << t.failK);
    Code c;
    void* p = emitAlternatives(c, t.n, t.failK);
    seen.rows.clear();
    DWORD top = MNEXT;
    unsigned long long backtracks = rtlBacktrackCount;
    EXPECT_EQ(search(p, {(DWORD)(ULONG_PTR)&outX}, seen), 0);
    ASSERT_EQ(seen.rows.size(), t.xs.size());
    for (size_t i = 0; i < t.xs.size(); i++) {
      EXPECT_EQ(seen.rows[i][X], t.xs[i]);
      EXPECT_EQ(seen.rows[i][G], 100 + t.xs[i]);    // this alternative's own assignment
      EXPECT_EQ(seen.rows[i][H], 7u);               // made before the choice point: kept
      EXPECT_EQ(seen.rows[i][TOP], seen.rows[0][TOP]);  // the heap was reset between
    }
    // While alternatives remain the pred's choice point is current; the last one runs under the
    // older choice point.
    for (size_t i = 0; i + 1 < seen.rows.size(); i++) EXPECT_EQ(seen.rows[i][CPV], seen.rows[0][CPV]);
    DWORD bottomCP = seen.rows.back()[CPV];
    if (t.n > 0 && t.failK != 0) {
      EXPECT_LT(seen.rows[0][CPV], bottomCP);
    }
    // Everything is undone once the search has failed back through the driver's choice point.
    EXPECT_EQ(cellG, 5u);
    EXPECT_EQ(cellH, 6u);
    EXPECT_EQ(MNEXT, top);
    EXPECT_EQ(CP, RTL_NO_CHOICE_POINT);
    EXPECT_EQ(rtlBacktrackCount - backtracks, (unsigned long long)t.n + 1);
  }
}

TEST_F(ChoiceTest, SetchoiceZeroPushesNothing) {
  int k = 99;
  DWORD before = CP;
  Setchoice(0, &k);
  EXPECT_EQ(k, 0);
  EXPECT_EQ(CP, before);
}

TEST_F(ChoiceTest, StoppingTheSearchUndoesEverything) {
  void* p = emitAlternatives(code, 2, -1);
  seen.limit = 1;
  DWORD top = MNEXT;
  EXPECT_EQ(search(p, {(DWORD)(ULONG_PTR)&outX}, seen), 1);
  ASSERT_EQ(seen.rows.size(), 1u);
  EXPECT_EQ(seen.rows[0][G], 102u);
  EXPECT_EQ(cellG, 5u);
  EXPECT_EQ(cellH, 6u);
  EXPECT_EQ(MNEXT, top);
  EXPECT_EQ(CP, RTL_NO_CHOICE_POINT);
}

// pred q(x), 16 frame bytes (a, saved, b, c): Setchoice(1, &a); GetCP(&saved); Setchoice(1, &b);
// Setchoice(1, &c); when a = 1: htrailio(&g, 201), SetCP(saved); x := a; pred return.
void* emitCut(Code& c) {
  Slots& s = slots();
  void* entry = c.here();
  c.b({0x55, 0x83, 0xEC, 0x10, 0x8B, 0xEC});
  c.b({0x8D, 0x45, 0x00, 0x50, 0x6A, 0x01}).callSlot(&s.setchoice);
  c.b({0x8D, 0x45, 0x04, 0x50}).callSlot(&s.getcp);
  c.b({0x8D, 0x45, 0x08, 0x50, 0x6A, 0x01}).callSlot(&s.setchoice);
  c.b({0x8D, 0x45, 0x0C, 0x50, 0x6A, 0x01}).callSlot(&s.setchoice);
  c.b({0x83, 0x7D, 0x00, 0x01, 0x75, 0x19});  // cmp [ebp], 1; jne over the next 25 bytes
  c.pushImm(201).pushImm((DWORD)(ULONG_PTR)&cellG).callSlot(&s.htrail);  // 16 bytes
  c.b({0xFF, 0x75, 0x04}).callSlot(&s.setcp);                            // 9 bytes
  c.b({0x8B, 0x45, 0x00, 0x8B, 0x4D, 0x18, 0x89, 0x01});
  c.b({0x3B, 0xE5, 0x73, 0x08, 0x8D, 0x5D, 0x10, 0x8B, 0x2B, 0xFF, 0x63, 0x04,
       0x83, 0xC4, 0x10, 0x5D, 0xC2, 0x04, 0x00});
  return entry;
}

TEST_F(ChoiceTest, CutResumesTheSavedChoicePointAndRestoresCellsOfDiscardedOnes) {
  void* q = emitCut(code);
  EXPECT_EQ(search(q, {(DWORD)(ULONG_PTR)&outX}, seen), 0);
  // a = 1 never reaches a solution: the cut discards b and c and resumes a's choice point.  The
  // assignment trailed under c (a discarded choice point) is undone all the same.  With a = 0,
  // b and c give four solutions.
  ASSERT_EQ(seen.rows.size(), 4u);
  for (auto& row : seen.rows) {
    EXPECT_EQ(row[X], 0u);
    EXPECT_EQ(row[G], 5u);
  }
  EXPECT_EQ(cellG, 5u);
  EXPECT_EQ(CP, RTL_NO_CHOICE_POINT);
}

// rtlCutTo keeps the computation going; the trails of the discarded choice points move onto the
// kept one, so failing into it later restores every cell, newest change first.
TEST_F(ChoiceTest, CutSplicesTrailsIntoTheSurvivor) {
  static DWORD keep, w1, w2, w3;
  static double dbl;
  static BYTE byte;
  w1 = 1, w2 = 2, w3 = 3, dbl = 1.5, byte = 4;
  struct Step {
    // alt -1: choice point K; alt 1: trail w1, choice point D1 (trail w2 twice, the byte and the
    // double), choice point D2 (trail w3, w1 again); cut to K; succeed.  alt 0 of K: succeed.
    static int run(RtlStep* s, void* state) {
      int* phase = (int*)state;
      if (*phase == 0) {
        *phase = 1;
        s->choices = 1;
        return RTL_STEP_CHOICE;
      }
      if (*phase == 1 && s->alt == 1) {
        keep = CP;
        htrailio(&w1, 10);
        *phase = 2;
        s->choices = 1;
        return RTL_STEP_CHOICE;
      }
      if (*phase == 2) {
        htrailio(&w2, 20);
        htrailio(&w2, 21);
        rtlTrailByte(&byte, 40);
        rtrailio(&dbl, 2.5);
        *phase = 3;
        s->choices = 1;
        return RTL_STEP_CHOICE;
      }
      if (*phase == 3) {
        htrailio(&w3, 30);
        htrailio(&w1, 11);
        rtlCutTo(keep);
        *phase = 4;
        return RTL_STEP_SUCCEED;
      }
      return RTL_STEP_SUCCEED;  // K's last alternative
    }
  };
  void* r = code.nondet(&Step::run, 0, 4);
  seen.watch = {&w1, &w2, &w3, (DWORD*)&byte};
  EXPECT_EQ(search(r, {}, seen), 0);
  ASSERT_EQ(seen.rows.size(), 2u);
  EXPECT_EQ(seen.rows[0][3], 11u);
  EXPECT_EQ(seen.rows[0][4], 21u);
  EXPECT_EQ(seen.rows[0][5], 30u);
  // The second solution comes from K's last alternative: no choice point of the cut chain came
  // back, and every cell reads its value from before K.
  EXPECT_EQ(seen.rows[1][3], 1u);
  EXPECT_EQ(seen.rows[1][4], 2u);
  EXPECT_EQ(seen.rows[1][5], 3u);
  EXPECT_EQ(seen.rows[1][6] & 0xFF, 4u);
  EXPECT_EQ(dbl, 1.5);
}

TEST_F(ChoiceTest, FailWithoutChoicePointIsARunTimeError) {
  ASSERT_EQ(CP, RTL_NO_CHOICE_POINT);
  EXPECT_EQ(raisedBy([] { Fail(); }), errorCode(RTL_ERR_CHOICE_POINT));
  EXPECT_EQ(CP, RTL_NO_CHOICE_POINT);
}

TEST_F(ChoiceTest, SetCPWithAValueOffTheChainIsARunTimeError) {
  // A choice point that existed in an earlier search is stale in a later one.
  void* p = emitAlternatives(code, 2, -1);
  seen.limit = 1;
  search(p, {(DWORD)(ULONG_PTR)&outX}, seen);
  static DWORD stale;
  stale = seen.rows[0][CPV];
  static DWORD raised;
  raised = 0;
  struct Probe {
    static int solution(void*, DWORD) {
      raised = raisedBy([] { SetCP(stale); });
      return 0;
    }
  };
  Code c2;
  void* det = emitAlternatives(c2, 0, -1);
  std::vector<DWORD> argv{(DWORD)(ULONG_PTR)&outX};
  RtlSearch s{det, 1, argv.data(), 0, &Probe::solution, NULL};
  EXPECT_EQ(rtlRunSearch(&s), 1);
  EXPECT_EQ(raised, errorCode(RTL_ERR_CHOICE_POINT));
  EXPECT_EQ(CP, RTL_NO_CHOICE_POINT);
  DWORD local = 0;
  EXPECT_EQ(raisedBy([&] { SetCP((DWORD)(ULONG_PTR)&local); }), errorCode(RTL_ERR_CHOICE_POINT));
}

TEST_F(ChoiceTest, GetCPStoresCP) {
  DWORD where = 0;
  EXPECT_EQ(GetCP(&where), 1);
  EXPECT_EQ(where, RTL_NO_CHOICE_POINT);
}

TEST_F(ChoiceTest, NoObjectiveContextMeansFailPostsNothing) {
  ASSERT_EQ(rtlObjectiveContext, nullptr);
  void* p = emitAlternatives(code, 2, -1);
  EXPECT_EQ(search(p, {(DWORD)(ULONG_PTR)&outX}, seen), 0);
  EXPECT_EQ(seen.rows.size(), 3u);
}

TEST_F(ChoiceTest, TrailingWithoutChoicePointJustStores) {
  DWORD w = 1;
  double r = 1.0;
  DWORD top = MNEXT;
  htrailio(&w, 2);
  rtrailio(&r, 3.0);
  EXPECT_EQ(w, 2u);
  EXPECT_EQ(r, 3.0);
  EXPECT_EQ(MNEXT, top);
}

// A constraint record {trail link, older, linking word, family, tag, payload}: backtracking
// writes word 1 back into the word that word 2 names; an insert below the head leaves the head.
TEST_F(ChoiceTest, RecordTrailUndoesHeadAndInsertedRecords) {
  static DWORD cell, older[6], head[6], inserted[6];
  cell = (DWORD)(ULONG_PTR)older;
  struct Step {
    static int run(RtlStep* s, void*) {
      if (s->alt < 0) {
        s->choices = 1;
        return RTL_STEP_CHOICE;
      }
      if (s->alt == 1) {
        DWORD* h = head;
        h[1] = cell, h[2] = (DWORD)(ULONG_PTR)&cell, h[3] = 0, h[4] = 5, h[5] = 0;
        cell = (DWORD)(ULONG_PTR)h;
        rtlTrailRecord(h);
        DWORD* in = inserted;  // below the head
        in[1] = h[1], in[2] = (DWORD)(ULONG_PTR)&h[1], in[3] = 0, in[4] = 7, in[5] = 0;
        h[1] = (DWORD)(ULONG_PTR)in;
        rtlTrailRecord(in);
      }
      return RTL_STEP_SUCCEED;
    }
  };
  void* r = code.nondet(&Step::run, 0, 0);
  seen.watch = {&cell, &head[1]};
  EXPECT_EQ(search(r, {}, seen), 0);
  ASSERT_EQ(seen.rows.size(), 2u);
  EXPECT_EQ(seen.rows[0][3], (DWORD)(ULONG_PTR)head);
  EXPECT_EQ(seen.rows[0][4], (DWORD)(ULONG_PTR)inserted);
  EXPECT_EQ(seen.rows[1][3], (DWORD)(ULONG_PTR)older);
  EXPECT_EQ(cell, (DWORD)(ULONG_PTR)older);
}

// Age order: cells inside records hang on their owner through the record's linking word.
TEST_F(ChoiceTest, CellAgeOrder) {
  // Two records on the heap with sub-cells; owners are frame-like cells outside the heap.
  static DWORD ownerLow, ownerHigh;
  DWORD* r1 = (DWORD*)(ULONG_PTR)rtlHeapAlloc(8 * 4);
  DWORD* r2 = (DWORD*)(ULONG_PTR)rtlHeapAlloc(8 * 4);
  DWORD* lowOwner = &ownerLow < &ownerHigh ? &ownerLow : &ownerHigh;
  DWORD* highOwner = &ownerLow < &ownerHigh ? &ownerHigh : &ownerLow;
  for (DWORD* r : {r1, r2}) {
    r[0] = r[1] = r[3] = 0;
    r[4] = 79;  // tuple field variables
    r[5] = r[6] = r[7] = 0;
  }
  r1[2] = (DWORD)(ULONG_PTR)highOwner;
  r2[2] = (DWORD)(ULONG_PTR)lowOwner;
  DWORD a = (DWORD)(ULONG_PTR)&r1[5], a2 = (DWORD)(ULONG_PTR)&r1[7], b = (DWORD)(ULONG_PTR)&r2[6];
  // Different roots: the lower root orders first.
  EXPECT_EQ(rtlCellAgeOrder(b, a), 1);
  EXPECT_EQ(rtlCellAgeOrder(a, b), 0);
  // Same root, paths differ at the first container: 1 exactly when b's entry is lower.
  EXPECT_EQ(rtlCellAgeOrder(a2, a), 1);
  EXPECT_EQ(rtlCellAgeOrder(a, a2), 0);
  // Identical chains.
  EXPECT_EQ(rtlCellAgeOrder(a, a), -1);
  // The L family's list head as the root sorts before any other root.
  r2[2] = (DWORD)(ULONG_PTR)&rtlLListHead;
  EXPECT_EQ(rtlCellAgeOrder(b, a), 0);
  EXPECT_EQ(rtlCellAgeOrder(a, b), 1);
}

TEST_F(ChoiceTest, CellAgeOrderHasNoDepthLimit) {
  // A chain of 10 000 records, each the owner of the next (as the tails of a long list are),
  // rooted at a cell outside the heap: the deepest cell lies inside the first one, and a cell
  // under a lower root orders first.
  static DWORD roots[2];
  DWORD* prev = NULL;
  DWORD first = 0;
  for (int i = 0; i < 10000; i++) {
    DWORD* r = (DWORD*)(ULONG_PTR)rtlHeapAlloc(6 * 4);
    r[0] = r[1] = r[3] = r[5] = 0;
    r[4] = 79;
    r[2] = prev ? (DWORD)(ULONG_PTR)&prev[5] : (DWORD)(ULONG_PTR)&roots[1];
    prev = r;
    if (!first) first = (DWORD)(ULONG_PTR)&r[5];
  }
  DWORD deep = (DWORD)(ULONG_PTR)&prev[5];
  DWORD* other = (DWORD*)(ULONG_PTR)rtlHeapAlloc(6 * 4);
  other[0] = other[1] = other[3] = other[5] = 0;
  other[4] = 79;
  other[2] = (DWORD)(ULONG_PTR)&roots[0];
  DWORD low = (DWORD)(ULONG_PTR)&other[5];
  EXPECT_EQ(rtlCellAgeOrder(deep, first), -1);
  EXPECT_EQ(rtlCellAgeOrder(first, deep), -1);
  EXPECT_EQ(rtlCellAgeOrder(low, deep), 1);
  EXPECT_EQ(rtlCellAgeOrder(deep, low), 0);
}

}  // namespace
