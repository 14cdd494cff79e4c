// Declarations pass throughput: a generated module of 10 000 declarations (ranges, enumerations,
// tuples, lists, arrays, unions, typed constants and routine heads) that uses two modules with
// 5 000 public symbols each, parsed once per round and analysed by VeskDecl; prints declarations
// per second of VeskDecl alone.
#include <windows.h>
#include <orbin.h>
#include <rtl_types.h>
#include <syntax.h>
#include <vesk_module.h>
#include <vesk_shared.h>

#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

int WINAPI onDblClk(EdiDoc*) { return 0; }

// A used module whose symbol list has n public types named Prefix0 .. Prefix(n-1).
struct UsedModule {
  ModuleTableEntry e{};
  std::vector<std::vector<BYTE>> nodes;
  // Two passes build the list. The first fills one byte buffer per symbol, and the second links
  // them by pushing each on the front, so the list runs from Prefix(n-1) down to Prefix0. The
  // names and links point into buffers that `nodes` owns, so the object must outlive every compile
  // that walks `e.symbols`.
  UsedModule(const char* prefix, int n) {
    VeskSymbNode* next = nullptr;
    for (int i = 0; i < n; i++) {
      std::string name = prefix + std::to_string(i);
      // The type pointer sits at byte 30 and the name with its terminator from byte 34: "Am0"
      // takes 30 + 4 + 3 + 1 = 38 bytes. The zero fill leaves every field not set below at 0.
      std::vector<BYTE> node(30 + 4 + name.size() + 1, 0);
      VeskSymbNode* s = (VeskSymbNode*)node.data();
      const void* t = &T_H;
      // Offset 30 is not a multiple of four, so the pointer is copied as bytes; the 4 assumes
      // 32-bit pointers.
      std::memcpy(node.data() + 30, &t, 4);
      std::memcpy(node.data() + 34, name.c_str(), name.size() + 1);
      s->kind = VeskSymbType;
      s->flags = VeskSymbPublic;
      nodes.push_back(std::move(node));
    }
    for (auto& node : nodes) {
      VeskSymbNode* s = (VeskSymbNode*)node.data();
      s->name = (const char*)node.data() + 34;
      s->next = next;
      next = s;
    }
    e.symbols = next;
  }
};

// Each run of ten lines refers only to names declared earlier in the same run, so any count of
// declarations resolves. For i = 17 the line is "C17 :< T12 = 1, 2.5, 'text', 3", and T12 was
// written five lines before.
std::string generate(int declarations) {
  std::string text;
  char line[256];
  for (int i = 0; i < declarations; i++) {
    switch (i % 10) {
      case 0: std::snprintf(line, sizeof line, "R%d = [0..1]\n", i); break;
      case 1: std::snprintf(line, sizeof line, "E%d = A%da | B%da | C%da\n", i, i, i, i); break;
      // The modulus must not exceed the symbol count main gives the used modules: i = 5002 names
      // Am2.
      case 2: std::snprintf(line, sizeof line, "T%d = x : I, y : R, s : S, u : Am%d\n", i, i % 5000); break;
      case 3: std::snprintf(line, sizeof line, "L%d = list T%d\n", i, i - 1); break;
      case 4: std::snprintf(line, sizeof line, "Y%d = R%d -> Bm%d\n", i, i - 4, i % 5000); break;
      case 5: std::snprintf(line, sizeof line, "U%d = P%d(a : I) | Q%d(b : S, c : T%d) | N%d\n", i, i, i, i - 3, i); break;
      case 6: std::snprintf(line, sizeof line, "K%d :< I = %d * 3 + 1\n", i, i); break;
      case 7: std::snprintf(line, sizeof line, "C%d :< T%d = 1, 2.5, 'text', %d\n", i, i - 5, i % 7); break;
      case 8: std::snprintf(line, sizeof line, "V%d :< Y%d = [1, 2]\n", i, i - 4); break;
      default:
        std::snprintf(line, sizeof line, "proc H%d(a :< I, b :< T%d, c :> S) iff c = 'x'\n", i, i - 7);
        break;
    }
    text += line;
  }
  return text;
}

ModuleTableEntry gRtl, gSelf;
UsedModule* gA;
UsedModule* gB;
ModuleTableEntry* gModules[4];
EdiDoc* gDoc;
double gSeconds;
int gRestarts;

// One compile as the build driver runs it: a grown table restarts it from the parse.  1 when the
// declarations analysed cleanly.
int compileOnce() {
  // A longjmp to this buffer lands here with a nonzero code. For a grown table control falls
  // through and repeats the whole set-up and parse; any other code fails the compile.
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
  if (!SyntDecl()) return 0;
  sm.module = &gSelf;
  // The index must match the slot of gSelf in gModules, which main fills.
  sm.moduleIndex = 3;
  sm.usedModules = (void**)gModules;
  sm.input = sy.result;
  auto t0 = std::chrono::steady_clock::now();
  int ok = VeskDecl();
  auto t1 = std::chrono::steady_clock::now();
  // A restart that jumps out of VeskDecl skips this addition, so only passes that returned are
  // timed.
  gSeconds += std::chrono::duration<double>(t1 - t0).count();
  return ok && sy.errorCount == 0;
}

}  // namespace

int main(int argc, char** argv) {
  int declarations = argc > 1 ? std::atoi(argv[1]) : 10000;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 20;
  HelpInit(NULL);
  IDEMsgInitPanes(onDblClk, 0);

  std::filesystem::path file = std::filesystem::temp_directory_path() /
                               ("vesk_decl_bench_" + std::to_string(GetCurrentProcessId()) + ".zq");
  // The temporary stream closes at the end of this statement, so the text is on file before
  // EdiReadFileIn opens it.
  std::ofstream(file, std::ios::binary) << generate(declarations);
  EdiDoc* doc = EdiReadFileIn(file.string().c_str(), NULL, EDI_OPEN_MODULE);
  std::filesystem::remove(file);
  if (!doc) {
    std::printf("cannot open the generated module\n");
    return 1;
  }

  UsedModule a("Am", 5000), b("Bm", 5000);
  gA = &a;
  gB = &b;
  gModules[0] = &gRtl;
  gModules[1] = &a.e;
  gModules[2] = &b.e;
  gModules[3] = &gSelf;
  gDoc = doc;
  if (!VeskInit(0, gModules)) {
    std::printf("VeskInit failed\n");
    return 1;
  }
  // A first compile grows the tables to what the module needs; the rounds are timed after it.
  if (!compileOnce()) {
    MsgPrintQueued();
    std::printf("VeskDecl failed (%ld errors)\n", (long)sy.errorCount);
    return 1;
  }
  int warmRestarts = gRestarts;
  // Drops the time of the warm-up compile, leaving only the rounds in the rate.
  gSeconds = 0;
  for (int r = 0; r < rounds; r++) {
    if (!compileOnce()) {
      std::printf("VeskDecl failed\n");
      return 1;
    }
  }
  double seconds = gSeconds;
  std::printf("vesk_decl: restarts while the tables grew: %d\n", warmRestarts);
  std::printf("vesk_decl: %d declarations, %d rounds, data image %lu bytes, symbols %lu bytes\n", declarations,
              rounds, (unsigned long)sm.dataSize, (unsigned long)sm.symbolUsed);
  // With 10000 declarations and 20 rounds, 0.5 seconds in VeskDecl would give 400000 per second.
  std::printf("vesk_decl: %.0f declarations per second\n", declarations * rounds / seconds);
  VeskTerminateHeap();
  return 0;
}
