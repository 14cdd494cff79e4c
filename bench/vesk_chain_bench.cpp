// Compile time of long operator chains: one routine whose body is a chain of n operands (a sum of
// a parameter, a product, a sum of constants that folds, a conjunction of tests, a linear sum of
// logical L variables) is read (SyntDecl: the declaration pass lexes and checks every token),
// parsed (SyntPred), analysed (VeskPred) and generated (CodeGenerate), for growing n.  Prints the
// milliseconds of each step and the whole compile as a multiple of the read: a chain compiles in
// time linear in its length, a few times the time to read it.  The code image is reserved larger
// than the generator's 1 MB default.
//
//   vesk_chain_bench [rounds]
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

extern "C" int codeLastError;
extern "C" void codeSetImageLimit(DWORD bytes);

namespace {

int WINAPI onDblClk(EdiDoc*) { return 0; }

struct Shape {
  const char* name;
  const char* head;     // the routine up to its chain
  const char* operand;  // each operand
  const char* op;       // between operands
  const char* tail;     // after the chain
};

const Shape kShapes[] = {
    {"sum of a parameter", "proc F(a:<I, y:>I) iff y = ", "a", " + ", ""},
    {"product and quotient", "proc F(a:<I, y:>I) iff y = ", "a", " * ", ""},
    {"sum of constants", "proc F(y:>I) iff y = ", "1", " - ", ""},
    {"conjunction of tests", "proc F(a:<I, y:>I) iff ", "a = a", " & ", " & y = a"},
    {"linear sum of L", "pred F(x::L, y::L) iff ", "x + y", " + ", " = 10"},
};

std::string text(const Shape& s, int n) {
  std::string t = s.head;
  t += s.operand;
  for (int i = 1; i < n; i++) {
    if (i % 20 == 0) t += "\n  ";
    t += s.op;
    t += s.operand;
  }
  return t + s.tail + "\n";
}

ModuleTableEntry gRtl, gSelf;
ModuleTableEntry* gModules[2];
double gRead, gParse, gAnalyse, gGenerate;

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// One compile of the document's one routine; 1 when it analysed and generated without an error.
int compileOnce(EdiDoc* doc) {
  int code = setjmp(CompileRestartBuf);
  if (code != 0 && code != SymbolTableGrown && code != DataTableGrown && code != HeapTableGrown) return 0;
  sy.document = doc;
  sy.errorCount = 0;
  sy.warningCount = 0;
  sy.errorLimit = 100;
  sm.module = &gSelf;
  sm.moduleIndex = 1;
  sm.usedModules = (void**)gModules;
  sm.routineFlags = 0;
  sm.routineSymbol = nullptr;
  gRead = gParse = gAnalyse = gGenerate = 0;
  auto t = Clock::now();
  if (!SyntDecl()) return 0;
  gRead = since(t);
  sm.input = sy.result;
  if (!VeskDecl() || sy.errorCount) return 0;
  SyntNode* d = (SyntNode*)sm.input;
  while (d && d->kind != SYNT_PRED && d->kind != SYNT_PROC && d->kind != SYNT_SUBR) d = SyntNodeField(d, 0);
  if (!d) return 0;
  VeskSymbNode* head = (VeskSymbNode*)((SyntRoutineNode*)d)->name;
  c.moduleIndex = 1;
  if (!CodeInit(1, "bench.zq")) return 0;
  c.routineOffset += c.routineSize;
  c.routineSize = 0;
  sy.line = d->line;
  sy.column = d->column;
  int external = 0;
  t = Clock::now();
  if (!SyntPred(&external) || external) return 0;
  gParse = since(t);
  sm.input = sy.result;
  sm.routineSymbol = head;
  sm.routineNumber = 1;
  t = Clock::now();
  if (!VeskPred() || sy.errorCount) return 0;
  gAnalyse = since(t);
  t = Clock::now();
  c.paramBytes = sm.paramBytes;
  c.frameBytes = sm.frameBytes;
  c.labelCount = sm.labelCount;
  c.scopeCount = sm.scopeCount;
  c.routineFlags = sm.routineFlags;
  c.callFlags = sm.callFlags;
  c.statements = sm.statements;
  c.routineName = head->name;
  c.codeflags = 0;
  if (!CodeGenerate()) return 0;
  gGenerate = since(t);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
  HelpInit(NULL);
  IDEMsgInitPanes(onDblClk, 0);
  codeSetImageLimit(256u << 20);
  gModules[0] = &gRtl;
  gModules[1] = &gSelf;
  if (!VeskInit(0, gModules)) {
    std::printf("VeskInit failed\n");
    return 1;
  }
  std::printf("%-22s %8s %9s %9s %9s %9s %9s\n", "chain", "operands", "read ms", "parse ms", "analyse", "generate",
              "x read");
  for (const Shape& s : kShapes) {
    for (int n : {25000, 100000, 400000}) {
      std::filesystem::path file = std::filesystem::temp_directory_path() /
                                   ("vesk_chain_bench_" + std::to_string(GetCurrentProcessId()) + ".zq");
      std::ofstream(file, std::ios::binary) << text(s, n);
      EdiDoc* doc = EdiReadFileIn(file.string().c_str(), NULL, EDI_OPEN_MODULE);
      std::filesystem::remove(file);
      if (!doc) {
        std::printf("cannot open the generated module\n");
        return 1;
      }
      // A first compile grows the tables; the best of the rounds after it is shown.
      if (!compileOnce(doc)) {
        MsgPrintQueued();
        std::printf("%s of %d: the compile failed (%ld errors, generator error %d)\n", s.name, n, (long)sy.errorCount,
                    codeLastError);
        return 1;
      }
      double best = 1e30, read = 0, parse = 0, analyse = 0, generate = 0;
      for (int r = 0; r < rounds; r++) {
        if (!compileOnce(doc)) return 1;
        double total = gRead + gParse + gAnalyse + gGenerate;
        if (total < best) best = total, read = gRead, parse = gParse, analyse = gAnalyse, generate = gGenerate;
      }
      std::printf("%-22s %8d %9.1f %9.1f %9.1f %9.1f %9.1f\n", s.name, n, read * 1e3, parse * 1e3, analyse * 1e3,
                  generate * 1e3, best / read);
    }
  }
  VeskTerminateHeap();
  return 0;
}
