// The declarations pass from source text: the harness that runs SyntDecl and VeskDecl the way the
// build driver does (restarting on a grown table), the diagnostics of declarations with their
// texts and positions, routine heads, and outputs that must not depend on the tables' first sizes.
#include <gtest/gtest.h>
#include <orbin.h>
#include <syntax.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "decl_harness.h"

// ---- the harness (decl_harness.h) ------------------------------------------------------------
namespace vtest {

// The module list points at these two entries. Binding wipes gSelf each time but leaves gRtl as it
// is.
ModuleTableEntry gRtl, gSelf;
std::vector<ModuleTableEntry*> gModules;
// Stays open after a compile, since the parser and the messages refer to it, and is closed when
// the next text is opened.
EdiDoc* gDoc;

void bind(const std::vector<ModuleTableEntry*>& used) {
  initPanes();
  gModules.clear();
  gModules.push_back(&gRtl);
  for (ModuleTableEntry* m : used) gModules.push_back(m);
  // Clearing the entry drops the symbols and flags of the last compile. The symbol index is reset
  // along with it, since it would otherwise still describe the dropped symbols.
  std::memset(&gSelf, 0, sizeof gSelf);
  gSelf.path = (char*)"C:\\p\\Release\\m.dll";
  gModules.push_back(&gSelf);
  veskSymbolIndexReset();
}

// Binding comes first because VeskInit is given the module list that bind builds. Any change of
// table sizes has to be made before this call.
void init(const std::vector<ModuleTableEntry*>& used) {
  bind(used);
  ASSERT_EQ(VeskInit(0, gModules.data()), 1);
}

Result declare(const std::string& text, int errorLimit) {
  closeText(gDoc);
  gDoc = openText(text, "m.zq");
  // Throws away what earlier work left in the pane, so the messages returned belong to this
  // compile alone.
  takeMessages();
  // After a longjmp, automatic variables changed since setjmp have undefined values. A static
  // object keeps the restart count. It is reset before setjmp, so a restart does not clear it, and
  // the result is returned by copy.
  static Result r;
  r = Result{0, 0, ""};
  sm.module = &gSelf;
  // The compiled module stands last in the list. With the run-time library and one used module its
  // index is 2.
  sm.moduleIndex = (DWORD)gModules.size() - 1;
  sm.usedModules = (void**)gModules.data();
  sm.routineFlags = 0;
  sm.routineSymbol = nullptr;
  sm.abortWord = 0;
  sy.abortWord = 0;
  // The first pass comes through here with 0. A table that grew jumps back with one of the three
  // growth codes and the compile runs again from here, while other codes end the call.
  int code = setjmp(CompileRestartBuf);
  if (code == SymbolTableGrown || code == DataTableGrown || code == HeapTableGrown) {
    r.restarts++;
    // Bounds the loop: a table that reports growth without gaining enough room would otherwise
    // restart for ever.
    if (r.restarts > 200) {
      r.result = code;
      r.messages = takeMessages();
      return r;
    }
  } else if (code != 0) {
    r.result = code;
    r.messages = takeMessages();
    return r;
  }
  // From here on everything runs again after a restart, so errors counted in the abandoned pass do
  // not add up. The pane is not cleared, which is why the growth messages of each pass appear in
  // the final text.
  sy.document = gDoc;
  sy.errorCount = 0;
  sy.warningCount = 0;
  sy.errorLimit = errorLimit;
  // The source is parsed again on each pass, so the analysis does not start from a tree of the
  // pass before. A failed parse returns -1, which keeps it apart from the 0 of VeskDecl.
  if (!SyntDecl()) {
    r.result = -1;
    r.messages = takeMessages();
    return r;
  }
  sm.input = sy.result;
  r.result = VeskDecl();
  r.messages = takeMessages();
  return r;
}

// Walks the module's chain and returns the first symbol with exactly this name, or null. The node
// lies in the symbol table, so the pointer is good only until the next compile.
VeskSymbNode* symbol(const char* name) {
  for (VeskSymbNode* s = gSelf.symbols; s; s = s->next)
    if (std::strcmp(s->name, name) == 0) return s;
  return nullptr;
}

// The payload begins at byte 30 of a node, so word 1 is at byte 34. Such an address is not
// 4-aligned, hence the copy. The caller has to know how many words the kind has, since no bound is
// checked.
const void* payloadWord(const VeskSymbNode* s, int i) {
  const void* p;
  std::memcpy(&p, (const BYTE*)s + 30 + 4 * i, sizeof p);
  return p;
}

// Meaningful only for addresses that inImage accepts.
DWORD offsetOf(const void* p) { return (DWORD)((const BYTE*)p - sm.dataBase); }
bool inImage(const void* p) {
  return (const BYTE*)p >= sm.dataBase && (const BYTE*)p < sm.dataBase + sm.dataSize;
}

// The run-time library's exported descriptors by ordinal, for 0x05 relocations.
const void* rtlExport(DWORD ordinal) {
  // These are the ordinals the tests meet. An unlisted one gives null, which relocate would then
  // put into the import slot.
  switch (ordinal) {
    case 1: return &T_H;
    case 2: return &T_L;
    case 3: return &T_S;
    case 4: return &T_R;
    case 5: return &T_U;
    case 9: return &T_STARR;
    case 15: return &T_FILEBIN;
    case 16: return &T_FILEASCII;
    case 30: return &T_HBIN;
    case 38: return &T_FILEUTF8;
    case 330: return &T_L32;
    default: return nullptr;
  }
}

void relocate(Image& img) {
  // Rounds down to whole words and adds two, so an odd tail still fits: 17 bytes give 6 words, or
  // 24 bytes.
  img.words.assign(sm.dataSize / 4 + 2, 0);
  std::memcpy(img.words.data(), sm.dataBase, sm.dataSize);
  // Sized once before the loop, because the sites receive addresses of individual slots and a
  // vector that grew would move them.
  img.slots.assign(1024, nullptr);
  size_t used = 0;
  for (VeskReloc* r = sm.dataRelocs; r; r = r->next) {
    DWORD* site = (DWORD*)(img.base() + r->site);
    if (r->flags == VeskRelocDataToData) {
      *site = (DWORD)(ULONG_PTR)(img.base() + r->target);
    } else if (r->flags == VeskRelocDataToExport && r->module == 0 && used < img.slots.size()) {
      // An exported type is reached in two steps, as in a loaded module: the site gets the slot's
      // address, and the slot holds the descriptor's. Only module 0 is handled, and other sites
      // keep their word from the live image.
      img.slots[used] = rtlExport(r->ordinal);
      *site = (DWORD)(ULONG_PTR)&img.slots[used++];
    }
  }
}

// Lists the offsets of words that look like image addresses but have no relocation. Such a word
// would be wrong as soon as the image is loaded elsewhere, so an empty string is the passing
// result. Only 4-aligned offsets are reported, although the loop steps by one byte.
std::string unrelocatedWords() {
  std::map<DWORD, bool> sites;
  for (VeskReloc* r = sm.dataRelocs; r; r = r->next) sites[r->site] = true;
  std::string out;
  for (DWORD off = 0; off + 4 <= sm.dataSize; off++) {
    DWORD w;
    std::memcpy(&w, sm.dataBase + off, 4);
    if (inImage((const void*)(ULONG_PTR)w) && !sites.count(off) && off % 4 == 0)
      out += std::to_string(off) + " ";
  }
  return out;
}

// The module's symbols, data and relocations as text with every address made relative, so two
// compiles compare byte for byte.
std::string pointerText(const void* p) {
  // The checks run from null through image and exports to the symbol table. Whatever is left,
  // including plain numbers in a payload, becomes "?", so no raw address gets into text that is
  // compared between runs.
  if (!p) return "0";
  if (inImage(p)) return "D+" + std::to_string(offsetOf(p));
  for (DWORD o : {1u, 2u, 3u, 4u, 5u, 9u, 15u, 16u, 30u, 38u, 330u})
    if (rtlExport(o) == p) return "RTL#" + std::to_string(o);
  if ((const BYTE*)p >= sm.symbolBase && (const BYTE*)p < sm.symbolBase + sm.symbolUsed)
    return "SYM+" + std::to_string((const BYTE*)p - sm.symbolBase);
  return "?";
}

std::string dumpModule() {
  std::string out;
  char line[256];
  for (VeskSymbNode* s = gSelf.symbols; s; s = s->next) {
    std::snprintf(line, sizeof line, "%s kind=%u flags=%02X value=%u length=%u at=%u:%u payload", s->name, s->kind,
                  s->flags, s->value, s->length, s->line, s->column);
    out += line;
    // The name is stored right behind the payload, so its address minus the node's gives the
    // length, less the 30 bytes in front.
    DWORD payloadBytes = (DWORD)(s->name - (const char*)s) - 30;
    for (DWORD i = 0; i + 4 <= payloadBytes; i += 4) out += " " + pointerText(payloadWord(s, (int)(i / 4)));
    out += "\n";
  }
  // Works on a copy, since the relocated words are zeroed below and the live image must stay as it
  // is.
  std::vector<BYTE> image(sm.dataBase, sm.dataBase + sm.dataSize);
  std::vector<std::string> relocs;
  for (VeskReloc* r = sm.dataRelocs; r; r = r->next) {
    std::snprintf(line, sizeof line, "reloc %02X site=%u module=%u ordinal=%u target=%u", (unsigned)r->flags,
                  (unsigned)r->site, (unsigned)r->module, (unsigned)r->ordinal, (unsigned)r->target);
    relocs.push_back(line);
    DWORD zero = 0;
    // A relocated word holds an absolute address, which may differ between two compiles. Its
    // target is already in the relocation line, so nothing is lost by zeroing it.
    if (r->site + 4 <= image.size()) std::memcpy(&image[r->site], &zero, 4);
  }
  // Sorting takes the order of the relocation chain out of the comparison, so only the set of
  // relocations counts.
  std::sort(relocs.begin(), relocs.end());
  for (auto& r : relocs) out += r + "\n";
  out += "data";
  for (BYTE b : image) {
    std::snprintf(line, sizeof line, " %02X", b);
    out += line;
  }
  return out + "\n";
}

}  // namespace vtest

namespace {

using vtest::declare;
using vtest::symbol;

class DeclTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gIDEFlags &= ~(DWORD)IdeFlagVerbose;
    vtest::init();
  }
  // The sizes and the verbose flag are global. They are put back here and not in the tests, so
  // that it also happens when an ASSERT ends a test early.
  void TearDown() override {
    veskSetTableSizes(0, 0);
    veskSetSymbolTableSize(0);
    gIDEFlags &= ~(DWORD)IdeFlagVerbose;
  }
};

// A module that touches every declaration form.
const char kModule[] =
    "Color = Red | Green | Blue\n"
    "Shape = Circle(r : R) | Square(s : R) | None\n"
    "Pt = x : I, y : R\n"
    "Small = [0..9]\n"
    "Warm = Color[Red..Green]\n"
    "Big = L[-5..100000000000000000000]\n"
    "W32 = L32[1..7]\n"
    "Arr = Small -> I\n"
    "Inj = [0..2] ->> S\n"
    "Open = [0..] -> Pt\n"
    "Pts = list Pt\n"
    "Rel = rel (a : I, b : S)\n"
    "Rec = a : I, b : (c : I, d : S), e : R\n"
    "Db = file Rec[b.d, a, _]\n"
    "Tree = Leaf | Node(l : Tree, v : I, r : Tree)\n"
    "K :< I = 3 * 4 - (10 mod 3)\n"
    "K32 :< L32 = 7\n"
    "KR :< R = 1.5 * 2\n"
    "KS :< S = 'hello'\n"
    "KL :< L = 100000000000000000000 * 3\n"
    "T1 :< Pt = 1, 2.5\n"
    "A1 :< Arr = [1, 2, 3, 4, 5, 6, 7, 8, 9, K]\n"
    "L1 :< Pts = (1, 1.0), (2, 2.0), Nil\n"
    "U1 :< U = R(1.5)\n"
    "S1 :< Shape = Circle(2.0)\n"
    "F1 :< Ascii = 'out.txt' : Ascii\n"
    "local proc Fn(x :< I, y :> S) iff y = 'a'\n"
    "pred Pr(x :: Color, t :< Tree) iff x = Red\n"
    "subr Ex(x :< I, r :< R) iff external _stdcall 'lib\\\\winmm.dll':'timeBeginPeriod'\n"
    "proc Cd(x :< I) iff external _cdecl 'msvcrt.dll'\n";

TEST_F(DeclTest, RoutineHeads) {
  vtest::Result r = declare(kModule);
  ASSERT_EQ(r.result, 1) << r.messages;
  EXPECT_EQ(r.messages, "");
  EXPECT_EQ(sm.routineCount, 4u);
  EXPECT_EQ(sm.routineNumber, -1);
  // Numbers follow the source order from 1. Fn is local and so lacks the public flag. Fn is
  // written as a proc but has an output parameter and is expected as a function, while Cd, with an
  // input only, stays a proc.
  struct Case {
    const char* name;
    BYTE kind;
    DWORD number;
    BYTE flags;
    DWORD convention;
    std::vector<DWORD> modes;
  } cases[] = {
      {"Fn", VeskSymbFunction, 1, VeskSymbHasPosition, 0, {VeskModeIn, VeskModeOut}},
      {"Pr", VeskSymbPred, 2, VeskSymbHasPosition | VeskSymbPublic, 0, {VeskModeLogical, VeskModeIn}},
      {"Ex", VeskSymbSubr, 3, VeskSymbHasPosition | VeskSymbPublic | VeskSymbExternal, VeskConvStdcall,
       {VeskModeIn, VeskModeIn}},
      {"Cd", VeskSymbProc, 4, VeskSymbHasPosition | VeskSymbPublic | VeskSymbExternal, VeskConvCdecl, {VeskModeIn}},
  };
  for (const Case& c : cases) {
    VeskSymbNode* s = symbol(c.name);
    ASSERT_NE(s, nullptr) << c.name;
    EXPECT_EQ(s->kind, c.kind) << c.name;
    EXPECT_EQ(s->value, c.number) << c.name;
    EXPECT_EQ(s->flags, c.flags) << c.name;
    EXPECT_EQ((DWORD)(ULONG_PTR)vtest::payloadWord(s, 0), c.convention) << c.name;
    // The payload is convention, parameter count, then a mode and a type for each parameter. Mode
    // i is at word 2 + 2i and its type one further. The count is asserted because the loop below
    // reads that many pairs.
    ASSERT_EQ((DWORD)(ULONG_PTR)vtest::payloadWord(s, 1), c.modes.size()) << c.name;
    for (size_t i = 0; i < c.modes.size(); i++)
      EXPECT_EQ((DWORD)(ULONG_PTR)vtest::payloadWord(s, 2 + 2 * (int)i), c.modes[i]) << c.name << " " << i;
  }
  // Parameter types: the symbols' descriptors.
  VeskSymbNode* pr = symbol("Pr");
  // The second word of each pair is the type, so the two types of Pr are words 3 and 5. They must
  // be the symbols' own descriptors, not copies.
  EXPECT_EQ(vtest::payloadWord(pr, 3), vtest::payloadWord(symbol("Color"), 0));
  EXPECT_EQ(vtest::payloadWord(pr, 5), vtest::payloadWord(symbol("Tree"), 0));
  EXPECT_EQ(vtest::payloadWord(symbol("Ex"), 5), (const void*)&T_R);
  EXPECT_NE(vtest::gSelf.flags & ModuleExternal, 0u);
}

TEST_F(DeclTest, ExternalNamesAreCopiedOutOfTheParseTree) {
  vtest::Result r = declare(kModule);
  ASSERT_EQ(r.result, 1) << r.messages;
  VeskSymbNode* ex = symbol("Ex");
  VeskSymbNode* cd = symbol("Cd");
  // The names follow the parameters. Ex has two, so they start at word 2 + 2 * 2 = 6. Cd has one,
  // so its library is word 4 and its routine word 5.
  const char* dll = (const char*)vtest::payloadWord(ex, 6);
  const char* routine = (const char*)vtest::payloadWord(ex, 7);
  ASSERT_NE(dll, nullptr);
  // One backslash remains: the C++ literal has four, the source text therefore two, and the
  // language's own escape halves them again.
  EXPECT_STREQ(dll, "lib\\winmm.dll");
  EXPECT_STREQ(routine, "timeBeginPeriod");
  EXPECT_STREQ((const char*)vtest::payloadWord(cd, 5), "Cd");  // no ':' part: its own name
  // The texts live in the symbol table, not in the parser's arena (which the next parse reuses).
  for (const char* t : {dll, routine}) {
    EXPECT_TRUE((const BYTE*)t >= sm.symbolBase && (const BYTE*)t < sm.symbolBase + sm.symbolUsed) << t;
  }
  // The next parse overwrites the arena; the names stand.
  vtest::closeText(vtest::gDoc);
  // Must go into gDoc, since that is the document the next compile closes. Only the parser runs on
  // it, so the symbol table is left alone while the parser's memory is reused.
  vtest::gDoc = vtest::openText("Zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz = [0..1]\n", "n.zq");
  sy.document = vtest::gDoc;
  ASSERT_EQ(SyntDecl(), 1);
  EXPECT_STREQ(dll, "lib\\winmm.dll");
}

TEST_F(DeclTest, AModuleWithoutRoutinesHasNoExternalFlag) {
  // Set by hand after init, because declare does not clear the module entry. The flag can then be
  // gone at the end only if the pass itself cleared it.
  vtest::gSelf.flags = ModuleExternal;
  vtest::Result r = declare("T = [0..1]\n");
  ASSERT_EQ(r.result, 1);
  EXPECT_EQ(vtest::gSelf.flags & ModuleExternal, 0u);
  EXPECT_EQ(sm.routineCount, 0u);
}

TEST_F(DeclTest, ForcedGrowthGivesTheSameModule) {
  vtest::Result fresh = declare(kModule);
  ASSERT_EQ(fresh.result, 1) << fresh.messages;
  ASSERT_EQ(fresh.restarts, 0);
  // The text has to be taken now, since the second compile reuses the same tables.
  std::string expected = vtest::dumpModule();
  // Tiny first sizes: every table overflows, the symbol and heap tables restart the unit.
  gIDEFlags |= IdeFlagVerbose;
  // Both sizes are set before init, so that the tables are set up small. 300 and 64 bytes are far
  // below what this module needs, which forces several restarts.
  veskSetSymbolTableSize(300);
  veskSetTableSizes(64, 64);
  vtest::init();
  // Read after init, so the comparison below covers growth during the compile and not the setup
  // itself.
  BYTE* dataBase = sm.dataBase;
  BYTE* symbolBase = sm.symbolBase;
  vtest::Result grown = declare(kModule);
  ASSERT_EQ(grown.result, 1) << grown.messages;
  EXPECT_GT(grown.restarts, 3);
  EXPECT_NE(grown.messages.find("\nERROR: Internal symbol table exhausted.\nInternal symbol table increased to "),
            std::string::npos);
  EXPECT_NE(grown.messages.find("\nERROR: Internal heap table exhausted.\nInternal heap table increased to "),
            std::string::npos);
  // The data image grew in place and no table moved.
  EXPECT_GT(veskDataCapacity(), 64u);
  EXPECT_EQ(sm.dataBase, dataBase);
  EXPECT_EQ(sm.symbolBase, symbolBase);
  // Restarts must leave no trace: nothing doubled from an abandoned pass, the same offsets and the
  // same relocations.
  EXPECT_EQ(vtest::dumpModule(), expected);
}

TEST_F(DeclTest, SymbolTableOfMoreThan128KBGrowsTo192AndCompilesAgain) {
  std::string text;
  char line[64];
  // A node is at least 30 bytes, a 4-byte type word and the 9 bytes of a name like "Type0000" with
  // its NUL. That makes 43 * 3500 = 150500 bytes, more than the 131072 of the first size, while
  // one step to 196608 has to be enough.
  for (int i = 0; i < 3500; i++) {
    std::snprintf(line, sizeof line, "Type%04d = [0..%d]\n", i, i);
    text += line;
  }
  gIDEFlags |= IdeFlagVerbose;
  vtest::init();
  EXPECT_EQ(veskSymbolCapacity(), 0x20000u);
  vtest::Result r = declare(text);
  ASSERT_EQ(r.result, 1);
  EXPECT_EQ(r.restarts, 1);
  EXPECT_EQ(r.messages, "\nERROR: Internal symbol table exhausted.\nInternal symbol table increased to 192kB.");
  // Growth is by 64 kB, from 0x20000 to 0x30000. The last type is looked up to show that the
  // second pass reached the end.
  EXPECT_EQ(veskSymbolCapacity(), 0x30000u);
  EXPECT_NE(symbol("Type3499"), nullptr);
}

// Arms the jump buffer itself instead of calling declare, which would clear the abort word before
// it starts.
TEST_F(DeclTest, AbortRequestLeavesWith201) {
  // The abort word is set before the analysis: the first allocation leaves.
  vtest::closeText(vtest::gDoc);
  vtest::gDoc = vtest::openText("T = [0..1]\n", "m.zq");
  sy.document = vtest::gDoc;
  sy.errorCount = 0;
  sy.errorLimit = 100;
  ASSERT_EQ(SyntDecl(), 1);
  sm.module = &vtest::gSelf;
  sm.moduleIndex = 1;
  sm.usedModules = (void**)vtest::gModules.data();
  sm.input = sy.result;
  // Set after the parse, so that it is the analysis and not the parser that meets it.
  sm.abortWord = 1;
  volatile int code = setjmp(CompileRestartBuf);
  if (code == 0) {
    VeskDecl();
    // Reached only if VeskDecl comes back normally. The expected way out is the jump, which
    // returns to setjmp with the abort code and skips this block.
    ADD_FAILURE() << "VeskDecl returned";
  }
  // Cleared before the check, so the request does not reach a later test that runs the analysis.
  sm.abortWord = 0;
  EXPECT_EQ(code, CompileAborted);
}

// ---- diagnostics ------------------------------------------------------------------------------

const char kFatalTail[] = "\n\nFatal error, compilation aborted.\n";

// One source text with the exact pane text it must give, so wording, position and error number are
// all pinned.
struct DiagCase {
  const char* what;
  const char* text;
  const char* messages;  // the Build pane; a fatal case ends with kFatalTail
  bool fatal;
};

// The number that opens each description is the decimal form of the hexadecimal one in the
// message: 400 is 0190 and 479 is 01DF. For 413 the message has the top bit set as well, 8000019D.
// Positions are line and column counted from 1, so the bracket in "A = [5..1]" is 1:5.
const DiagCase kDiagnostics[] = {
    {"400 forward reference to a simple type", "A = list (v : B)\nB = [1..5]\n", "\nm.zq:2:5: error 0190: invalid type identifier or unsupported forward reference", true},
    {"400 a constant of a type defined after it", "K :< T = 5\nT = [1..9]\n",
     "\nm.zq:1:6: error 0190: invalid type identifier or unsupported forward reference", false},
    {"401 a constant as a type", "C :< I = 1\nA = list C\n", "\nm.zq:2:10: error 0191: \"C\" is not a type identifier", false},
    {"401 an alternative that is no name", "A = B | [1..2]\n", "\nm.zq:1:9: error 0191: valid union tag expected", true},
    {"402 low above high", "A = [5..1]\n", "\nm.zq:1:5: error 0192: Invalid range (low > high)", false},
    {"402 a range of S", "A = S[1..2]\n", "\nm.zq:1:5: error 0192: type does not support range construct", false},
    {"402 an array from 1", "A = [1..9] -> I\n", "\nm.zq:1:5: error 0192: Invalid array range", false},
    {"403 a field twice", "A = x : I, x : S\n", "\nm.zq:1:12: error 0193: multiple definition of the field name \"x\"", false},
    {"403 a field in two alternatives", "A = Pa(x : I) | Qa(x : S)\n",
     "\nm.zq:1:17: error 0193: multiple definition of the field name \"x\"", false},
    {"404 a key that names no field", "Rec = a : I\nF = file Rec[b]\n",
     "\nm.zq:2:14: error 0194: field name \"b\" does not exist", false},
    {"406 a list element field named h", "A = list (h : I, b : S)\n",
     "\nm.zq:1:11: error 0196: Reserved field name:\"h\" and \"t\" are reserved for list (head and tail).", false},
    {"407 an injective array of files", "A = [0..3] ->> Ascii\n",
     "\nm.zq:1:12: error 0197: comparison not defined for given array element type", false},
    {"407 a relation of files", "A = rel Ascii\n", "\nm.zq:1:5: error 0197: illegal operation", true},
    {"408 a union alternative inside a list", "A = list Foo(x : I)\n", "\nm.zq:1:10: error 0198: invalid type", true},
    {"409 too few structure initializers", "P2 = x : I, y : I\nC :< P2 = 1\n",
     "\nm.zq:2:11: error 0199: missing structure initializers", false},
    {"409 a tag without its payload", "Sh = Ci(r : R) | No\nC :< Sh = Ci\n",
     "\nm.zq:2:11: error 0199: incomplete/incorrect initialization", false},
    {"412 a list without its end", "C :< list I = 1, 2\n", "\nm.zq:1:18: error 019C: \"Nil\" expected", false},
    {"412 an array without brackets", "C :< [0..2] -> I = 1\n", "\nm.zq:1:20: error 019C: Array constant expected", false},
    {"412 too few array elements", "C :< [0..2] -> I = [1, 2]\n",
     "\nm.zq:1:20: error 019C: number of elements mismatch, expected 3, found 2", false},
    {"412 equal elements of an injective array", "C :< [0..2] ->> I = [1, 2, 1]\n",
     "\nm.zq:1:28: error 019C: Identical array elements: index 0 and 2", false},
    {"412 a constant of another type", "P2 = x : I, y : I\nP3 = x : S, y : S\nC :< P2 = 1, 2\nD :< [0..0] -> P3 = [C]\n",
     "\nm.zq:4:22: error 019C: incompatible type", false},
    {"412 a tag of another union", "A = Pa(x : I) | Qa\nB = M(x : I) | N\nC :< A = M(1)\n",
     "\nm.zq:3:10: error 019C: incompatible types", false},
    {"412 a file constant of another file type", "Rec = a : I\nF = file Rec\nC :< F = 'x' : Ascii\n",
     "\nm.zq:3:16: error 019C: types \"Ascii\" and \"F\" are different", false},
    {"413 a public name twice", "A = [0..1]\nA = [0..2]\n", "\nm.zq:2:1: error 8000019D: Identifier \"A\" already defined", true},
    {"413 a basic type's name", "local I = [0..1]\n", "\nm.zq:1:7: error 8000019D: Identifier \"I\" reserved for basic type", true},
    {"413 a built-in routine's name", "local proc Print(x :< I) iff x = 1\n",
     "\nm.zq:1:12: error 8000019D: Identifier \"Print\" reserved for built-in polymorphic routine", true},
    {"413 a public run-time routine's name", "proc RtlSystem(x :< S) iff x = 'a'\n",
     "\nm.zq:1:6: error 8000019D: Identifier \"RtlSystem\" already defined", true},
    {"415 an unknown type", "A = list Nope\n", "\nm.zq:1:10: error 019F: undefined type \"Nope\", assuming \"I\"", false},
    {"415 an unknown constant", "C :< I = Nope + 1\n", "\nm.zq:1:10: error 019F: undefined symbol \"Nope\"", false},
    {"415 an unknown tag", "C :< U = Nope(1)\n", "\nm.zq:1:10: error 019F: unknown identifier", false},
    {"415 an unknown file type", "C :< Ascii = 'x' : Nope\n", "\nm.zq:1:20: error 019F: unknown identifier \"Nope\"", false},
    {"421 a real modulus", "C :< R = 2.5 mod 1.0\n", "\nm.zq:1:14: error 01A5: \"mod\" operation not supported", false},
    {"421 arithmetic on a string", "C :< I = 'a' * 1\n", "\nm.zq:1:14: error 01A5: unsupported type for arithmetic operations", false},
    {"474 a number joined to a string", "C :< S = 'a' + 1\n", "\nm.zq:1:16: error 01DA: string identifier expected", false},
    {"474 a string joined to a number", "C :< S = 2 + 'a'\n", "\nm.zq:1:10: error 01DA: string identifier expected", false},
    {"429 a string for I", "C :< I = 'abc'\n", "\nm.zq:1:10: error 01AD: I constant expected", false},
    {"429 a string for L32", "C :< L32 = 'abc'\n", "\nm.zq:1:12: error 01AD: L32 constant expected", false},
    {"429 a number for S", "C :< S = 5\n", "\nm.zq:1:10: error 01AD: string constant expected", false},
    {"429 a string for R", "C :< R = 'abc'\n", "\nm.zq:1:10: error 01AD: R constant expected", false},
    {"429 a string for L", "C :< L = 'abc'\n", "\nm.zq:1:10: error 01AD: L constant expected", false},
    {"429 a type as a constant", "C :< I = S\n", "\nm.zq:1:10: error 01AD: \"S\" : not a constant identifier", false},
    {"430 a number for a union", "A = Pa(x : I) | Qa\nC :< A = 5\n", "\nm.zq:2:10: error 01AE: invalid tag", false},
    {"430 a type as a tag", "A = Pa(x : I) | Qa\nC :< A = S(1)\n", "\nm.zq:2:10: error 01AE: \"S\" : not a union tag", false},
    {"430 arguments for a tag without payload", "A = Pa(x : I) | Qa\nC :< A = Qa(1)\n",
     "\nm.zq:2:10: error 01AE: tag argument(s) not expected", false},
    {"430 a tag of U other than R and S", "C :< U = I(1)\n", "\nm.zq:1:10: error 01AE: expected tag \"S\" or \"R\"", false},
    {"432 a fraction for I", "C :< I = 2.5\n", "\nm.zq:1:10: error 01B0: conversion R->I not possible", false},
    {"432 a fraction for L32", "C :< L32 = 0.5\n", "\nm.zq:1:12: error 01B0: conversion R->L32 not possible", false},
    {"436 a real beyond 32 bits", "C :< I = 3000000000.0\n", "\nm.zq:1:10: error 01B4: numerical value exceeds i32 range", false},
    {"436 an I sum beyond 32 bits", "C :< I = 2147483647 + 1\n",
     "\nm.zq:1:21: error 01B4: numerical value exceeds I (32 bit) range", false},
    {"436 an I product beyond 32 bits", "C :< L32 = 65536 * 65536\n",
     "\nm.zq:1:18: error 01B4: numerical value exceeds I (32 bit) range", false},
    {"436 a big integer for L32", "C :< L32 = 100000000000000000000\n",
     "\nm.zq:1:12: error 01B4: numerical value exceeds L32 range", false},
    {"436 a big integer for I", "C :< I = 100000000000000000000\n",
     "\nm.zq:1:10: error 01B4: numerical value exceeds I (32 bit) range", false},
    {"436 the least I divided by -1", "C :< I = (0 - 2147483647 - 1) / (0 - 1)\n",
     "\nm.zq:1:31: error 01B4: numerical value exceeds I (32 bit) range", false},
    {"436 outside the constant's range", "C :< [1..10] = 12\n", "\nm.zq:1:16: error 01B4: Index or value out of range", false},
    {"455 a zero divisor", "C :< I = 1 / 0\n", "\nm.zq:1:12: error 01C7: divide by zero", false},
    {"455 a zero modulus", "C :< L = 100000000000000000000 mod 0\n", "\nm.zq:1:32: error 01C7: divide by zero", false},
    {"458 a logical parameter of a proc", "proc Pl(x :: I) iff x = 1\n",
     "\nm.zq:1:9: error 01CA: Illegal use of logical variables (allowed in \"pred\" only)", false},
    {"461 a file constant without its type", "C :< Ascii = 'x'\n", "\nm.zq:1:14: error 01CD: colon \":\" expected", false},
    {"462 a file constant of a type that is no file", "C :< Ascii = 'x' : I\n", "\nm.zq:1:20: error 01CE: incompatible type", false},
    {"463 a file constant that is no string", "C :< Ascii = 5 : Ascii\n", "\nm.zq:1:14: error 01CF: string identifier expected", false},
    {"468 an index file over a file field", "Rec = a : I, f : Ascii\nF = file Rec[a]\n",
     "\nm.zq:2:10: error 01D4: one or more unsupported index file field types", false},
    {"468 a file of files", "F = file Ascii\n", "\nm.zq:1:10: error 01D4: unsupported file type", false},
    {"472 a big integer that no double holds", "C :< R = 9007199254740993\n",
     "\nm.zq:1:10: error 01D8: Precision loss converting to R", false},
    {"479 a key twice", "Rec = a : I, b : S\nF = file Rec[a, b, a]\n",
     "\nm.zq:2:20: error 01DF: Index \"a\" already specified", false},
    {"479 the whole record twice", "Rec = a : I, b : S\nF = file Rec[_, _]\n",
     "\nm.zq:2:17: error 01DF: Index \"_\" already specified", false},
};

TEST_F(DeclTest, Diagnostics) {
  for (const DiagCase& c : kDiagnostics) {
    // Each case starts from an empty module. The texts use names such as A and C again and again,
    // which would otherwise be reported as defined twice.
    vtest::init();
    vtest::Result r = declare(c.text);
    std::string expected = std::string(c.messages) + (c.fatal ? kFatalTail : "");
    EXPECT_EQ(r.messages, expected) << c.what;
    // Only fatal cases have their result checked. For the others the messages alone decide.
    if (c.fatal) {
      EXPECT_EQ(r.result, 0) << c.what;
    }
  }
}

TEST_F(DeclTest, TooManyAlternativesIsFatal) {
  std::string text = "A = N0";
  for (int i = 1; i < 256; i++) text += std::string(i % 10 ? "" : "\n") + " | N" + std::to_string(i);
  vtest::Result r = declare(text + "\n");
  EXPECT_EQ(r.result, 0);
  // Reported at the 256th alternative.
  EXPECT_EQ(r.messages, std::string("\nm.zq:26:39: error 0195: too many case alternatives") + kFatalTail);
  // 255 alternatives are allowed.
  text = "A = N0";
  // Stops at N254, which makes 255 names with N0.
  for (int i = 1; i < 255; i++) text += std::string(i % 10 ? "" : "\n") + " | N" + std::to_string(i);
  // Drops what the failed compile left behind, as both texts define A.
  vtest::init();
  r = declare(text + "\n");
  EXPECT_EQ(r.result, 1) << r.messages;
}

TEST_F(DeclTest, ErrorLimitEndsTheEntryWithoutText) {
  // Four declarations with one error each meet a limit of 3. The third error ends the pass, so D
  // is not reported, and the pane lacks the closing line that a fatal error adds.
  vtest::Result r = declare("A = [5..1]\nB = [5..1]\nC = [5..1]\nD = [5..1]\n", 3);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.messages,
            "\nm.zq:1:5: error 0192: Invalid range (low > high)"
            "\nm.zq:2:5: error 0192: Invalid range (low > high)"
            "\nm.zq:3:5: error 0192: Invalid range (low > high)");
  EXPECT_EQ(sy.errorCount, 3);
}

}  // namespace
