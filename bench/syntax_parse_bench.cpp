// Benchmark of the syntax library: parses a generated module of over 100 000 lines, first the
// declaration pass (SyntDecl, which checks every body), then every routine body (SyntPred, as the
// build driver calls it), and prints lines per second.  Prints its figures; not a test.
#include <windows.h>

#include <orbin.h>
#include <syntax.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Reads the clock at the moment of the call, so each pass must call this right after its work and
// before any printing.
double seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// One routine of 12 lines per iteration, with types and constants between them.
std::string generate(int routines, int* lines) {
  // The suffix k keeps the declared names distinct, so iteration 2 declares T2, C2 and P2. The
  // text only has to parse: Q2 and R are called, though no generated line declares them.
  std::string s = "use 'Base'\n";
  int n = 1;
  for (int i = 0; i < routines; i++) {
    std::string k = std::to_string(i);
    s += "{ routine " + k + " }\n";
    s += "T" + k + " = x : I, y : R, tag : S\n";
    s += "C" + k + " :< I = " + k + " * 2 + 1\n";
    s += "pred P" + k + "(a::I, b:<T" + k + ", c:>list I) iff\n";
    s += "  a > 0 & a <= C" + k + " &\n";
    s += "  if b.x = a then c = [a, b.x, " + k + "]\n";
    s += "  elsif b.y > 1.5 then one v Q" + k + "(v, a) end & c = [v]\n";
    s += "  else\n";
    s += "    case a mod 3 of 0 => c = []; 1 | 2 => c = [a]; else c = [-a] end\n";
    s += "  end &\n";
    s += "  all w in l R(w, 'text', 0x1F) end & Length(l) < 100 |\n";
    s += "  ~(a = 7) & c = [a * a - 1]  // a trailing comment\n";
    // Must equal the newlines appended above, since the lines-per-second figures divide by this
    // count. It starts at 1 for the use line, so 8500 routines give 1 + 8500 * 12 = 102001 lines.
    n += 12;
  }
  *lines = n;
  return s;
}

}  // namespace

int main() {
  HelpInit(NULL);
  int lines = 0;
  std::string text = generate(8500, &lines);
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  std::string path = std::string(dir) + "syntax_bench_module.zq";
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE) {
    std::printf("cannot write %s\n", path.c_str());
    return 1;
  }
  DWORD written = 0;
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, NULL);
  CloseHandle(h);
  EdiDoc* doc = EdiReadFileIn(path.c_str(), NULL, EDI_OPEN_MODULE);
  // Deleted before the null check, so the temporary file goes away on the failure path too.
  DeleteFileA(path.c_str());
  if (!doc) {
    std::printf("cannot read the module back\n");
    return 1;
  }
  sy.document = doc;
  sy.errorLimit = 1;
  sy.errorCount = 0;

  auto t0 = std::chrono::steady_clock::now();
  int ok = SyntDecl();
  double decl = seconds(t0);
  struct Row {
    LONG line, column;
  };
  // Positions are copied out first because SyntPred leaves its own tree in sy.result, replacing
  // the declaration list walked here.
  std::vector<Row> rows;
  for (SyntNode* n = sy.result; n; n = SyntNodeField(n, 0)) {
    if (n->kind == SYNT_PRED || n->kind == SYNT_PROC || n->kind == SYNT_SUBR) rows.push_back({n->line, n->column});
  }
  // Restarted here so that collecting the rows counts towards neither pass.
  t0 = std::chrono::steady_clock::now();
  int bodies = 0;
  for (const Row& r : rows) {
    // SyntPred takes its starting point from sy, so the routine's position has to be set before
    // each call.
    sy.line = r.line;
    sy.column = r.column;
    int external = 0;
    bodies += SyntPred(&external);
  }
  double pred = seconds(t0);
  std::printf("module: %d lines, %d routines, SyntDecl %s, %d bodies parsed, errors %ld\n", lines,
              static_cast<int>(rows.size()), ok ? "ok" : "FAILED", bodies, static_cast<long>(sy.errorCount));
  std::printf("SyntDecl (declarations, bodies checked): %.3f s, %.0f lines/s\n", decl, lines / decl);
  std::printf("SyntPred (every body into a tree):       %.3f s, %.0f lines/s\n", pred, lines / pred);
  // The module's lines count once over the summed time: passes of 1 s each would give about 51000
  // lines/s.
  std::printf("both passes:                             %.0f lines/s\n", lines / (decl + pred));
  SyntTerminate();
  EdiFileClose(doc);
  // Exits with 0 only if the declaration pass succeeded and the SyntPred results add up to one per
  // routine found.
  return ok && bodies == static_cast<int>(rows.size()) ? 0 : 1;
}
