// Whole-compile throughput of routine bodies: a generated module of 100 000 lines (procs with
// tail self-calls, case tables, L32 and L arithmetic, preds with I and L32 constraints) is
// parsed (SyntDecl, SyntPred), analysed (VeskDecl, VeskPred) and generated (CodeGenerate), one
// routine after the other as the build driver does; prints lines per second of the three
// together and the share of each.  The code image is reserved larger than the generator's 1 MB
// default, which holds about 25 000 such lines.
//
//   vesk_body_bench [lines [rounds]]
#include <windows.h>
#include <code.h>
#include <orbin.h>
#include <syntax.h>
#include <vesk_module.h>
#include <vesk_shared.h>

#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// From the generator's own library: its last internal error, and the size of the code image's
// reservation (1 MB by default, less than a module of 100 000 lines needs).
extern "C" int codeLastError;
extern "C" void codeSetImageLimit(DWORD bytes);

namespace {

int WINAPI onDblClk(EdiDoc*) { return 0; }

// A group of routines; the text has as many lines as asked (the last group may be cut short at a
// routine boundary, never inside one).
std::string generate(int lines, int* routines) {
  std::string text =
      "Col = [1..8]\n"
      "Digit = L32[0..9]\n"
      "Small = [0..5]\n";
  int n = 3;
  *routines = 0;
  char buf[1024];
  for (int i = 0; n < lines; i++) {
    int used = 0;
    switch (i % 5) {
      case 0:
        std::snprintf(buf, sizeof buf,
                      "proc F%d(n:<I, acc:<I, y:>I) iff\n"
                      "  if n <= 1 then y = acc\n"
                      "  elsif n mod 2 = 0 then F%d(n - 1, acc * 2 mod 1000, y)\n"
                      "  else F%d(n - 1, acc + n, y)\n"
                      "  end\n",
                      i, i, i);
        used = 5;
        break;
      case 1:
        std::snprintf(buf, sizeof buf,
                      "pred Q%d(a::Col, b::Col, d:<I) iff\n"
                      "  a <> b + d & b <> a + d &\n"
                      "  a + 1 <= b\n",
                      i);
        used = 3;
        break;
      case 2:
        std::snprintf(buf, sizeof buf,
                      "proc S%d(s:<S, n:<Small, r:>I) iff\n"
                      "  case s of 'a' => r = 1; 'bc' => r = 2; else\n"
                      "    case n of 1 => r = 10; 2 | 3 => r = 20; else r = %d end\n"
                      "  end\n",
                      i, i % 1000);
        used = 4;
        break;
      case 3:
        std::snprintf(buf, sizeof buf,
                      "proc A%d(a:<L32, b:<I, c:<L, y:>L32, z:>L) iff\n"
                      "  y = a * b - 1 + a / 3 &\n"
                      "  z = c * 100000000000000000000 + %d\n",
                      i, i);
        used = 3;
        break;
      default:
        std::snprintf(buf, sizeof buf,
                      "pred P%d(x::Digit, y::Digit, z::Digit) iff\n"
                      "  2 * x + 3 * y - z <= 10 &\n"
                      "  x <> y + 1 & _AllDifferent(x, y, z)\n",
                      i);
        used = 3;
        break;
    }
    text += buf;
    n += used;
    ++*routines;
  }
  return text;
}

ModuleTableEntry gRtl, gSelf;
ModuleTableEntry* gModules[2];
EdiDoc* gDoc;
double gParse, gAnalyse, gGenerate;
int gRestarts;
const char* gFailed = "";  // the step and routine where the compile stopped

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// One compile of the module; 1 when every routine analysed and generated without an error.
int compileOnce() {
  static std::vector<VeskSymbNode*> heads;
  int code = setjmp(CompileRestartBuf);
  if (code == SymbolTableGrown || code == DataTableGrown || code == HeapTableGrown) {
    gRestarts++;
  } else if (code != 0) {
    return 0;
  }
  sy.document = gDoc;
  sy.errorCount = 0;
  sy.warningCount = 0;
  sy.errorLimit = 100;
  sm.module = &gSelf;
  sm.moduleIndex = 1;
  sm.usedModules = (void**)gModules;
  sm.routineFlags = 0;
  sm.routineSymbol = nullptr;
  auto t = Clock::now();
  if (!SyntDecl()) return 0;
  gParse += since(t);
  sm.input = sy.result;
  t = Clock::now();
  if (!VeskDecl() || sy.errorCount) return 0;
  gAnalyse += since(t);
  heads.clear();
  std::vector<std::pair<LONG, LONG>> at;
  for (SyntNode* d = (SyntNode*)sm.input; d; d = SyntNodeField(d, 0))
    if (d->kind == SYNT_PRED || d->kind == SYNT_PROC || d->kind == SYNT_SUBR) {
      heads.push_back((VeskSymbNode*)((SyntRoutineNode*)d)->name);
      at.push_back({d->line, d->column});
    }
  c.moduleIndex = 1;
  if (!CodeInit(1, "bench.zq")) return 0;
  c.routineOffset += c.routineSize;
  c.routineSize = 0;
  for (size_t i = 0; i < heads.size(); i++) {
    sy.line = at[i].first;
    sy.column = at[i].second;
    int external = 0;
    t = Clock::now();
    gFailed = heads[i]->name;
    if (!SyntPred(&external) || external) return 0;
    gParse += since(t);
    sm.input = sy.result;
    sm.routineSymbol = heads[i];
    sm.routineNumber = (LONG)i + 1;
    t = Clock::now();
    if (!VeskPred() || sy.errorCount) {
      gFailed = "VeskPred";
      return 0;
    }
    gAnalyse += since(t);
    t = Clock::now();
    c.paramBytes = sm.paramBytes;
    c.frameBytes = sm.frameBytes;
    c.labelCount = sm.labelCount;
    c.scopeCount = sm.scopeCount;
    c.routineFlags = sm.routineFlags;
    c.callFlags = sm.callFlags;
    c.statements = sm.statements;
    c.routineName = heads[i]->name;
    c.codeflags = 0;
    if (!CodeGenerate()) {
      gFailed = "CodeGenerate";
      return 0;
    }
    c.routineOffset += c.routineSize;
    c.routineSize = 0;
    gGenerate += since(t);
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  int lines = argc > 1 ? std::atoi(argv[1]) : 100000;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  HelpInit(NULL);
  IDEMsgInitPanes(onDblClk, 0);
  int routines = 0;
  std::string text = generate(lines, &routines);
  std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("vesk_body_bench_" + std::to_string(GetCurrentProcessId()) + ".zq");
  std::ofstream(file, std::ios::binary) << text;
  EdiDoc* doc = EdiReadFileIn(file.string().c_str(), NULL, EDI_OPEN_MODULE);
  std::filesystem::remove(file);
  if (!doc) {
    std::printf("cannot open the generated module\n");
    return 1;
  }
  codeSetImageLimit(64u << 20);
  gModules[0] = &gRtl;
  gModules[1] = &gSelf;
  gDoc = doc;
  if (!VeskInit(0, gModules)) {
    std::printf("VeskInit failed\n");
    return 1;
  }
  // A first compile grows the tables; the rounds are timed after it.
  if (!compileOnce()) {
    MsgPrintQueued();
    std::printf("the compile failed (%ld errors) at %s (generator error %d)\n", (long)sy.errorCount, gFailed,
                codeLastError);
    return 1;
  }
  int warmRestarts = gRestarts;
  double best = 1e30, bestParse = 0, bestAnalyse = 0, bestGenerate = 0;
  for (int r = 0; r < rounds; r++) {
    gParse = gAnalyse = gGenerate = 0;
    if (!compileOnce()) {
      std::printf("the compile failed\n");
      return 1;
    }
    double total = gParse + gAnalyse + gGenerate;
    if (total < best) {
      best = total;
      bestParse = gParse;
      bestAnalyse = gAnalyse;
      bestGenerate = gGenerate;
    }
  }
  std::printf("vesk_body: %d lines, %d routines, %lu code bytes, restarts while the tables grew: %d\n", lines,
              routines, (unsigned long)c.routineOffset, warmRestarts);
  std::printf("vesk_body: best of %d: %.3f s (parse %.3f, analyse %.3f, generate %.3f)\n", rounds, best, bestParse,
              bestAnalyse, bestGenerate);
  std::printf("vesk_body: %.0f lines per second\n", lines / best);
  VeskTerminateHeap();
  return 0;
}
