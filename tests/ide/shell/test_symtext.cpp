// Declarations as text: a module compiled with the real compiler declaring every type kind and
// constant kind prints the exact texts; routine heads with and without the listing margin; the
// run-time library's fixed texts; the cut of a full buffer; damaged symbol nodes and descriptors
// give an empty text without a fault; and the hover tip of a compiled project file's editor.
#include "shelltest.h"

#include "driver.h"
#include "modtable.h"

#include <rtl_types.h>
#include <w32/testhooks.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The same text is written to decls.zq for the compiler and searched by lineOf for the hover
// tests, so line starts and columns matter as well as the grammar. Respacing "proc Area(s:<Shape"
// would move the words that the tests hover over by fixed column. Each declaration keeps to one
// line.
const char kDecls[] =
    "Color = Red | Green | Blue\n"
    "Shape = Circle(r : R) | Square(s : R) | None\n"
    "Pt = x : I, y : I\n"
    "Pr = x : I, y : R\n"
    "Pts = list Pr\n"
    "Names = list S\n"
    "Small = [0..9]\n"
    "Nat = [0..]\n"
    "Full = [..]\n"
    "Upto = L32[..10]\n"
    "W = L32[1..7]\n"
    "Big = L[-5..100000000000000000000]\n"
    "Lo = L[0..]\n"
    "A3 = [0..2] -> I\n"
    "Inj = Color ->> S\n"
    "Open = [0..] -> Pt\n"
    "Rec = a : I, b : (c : I, d : S), e : R\n"
    "Db = file Rec[b.d, a, _]\n"
    "Plain = file S\n"
    "Tree = Leaf | Node(l : Tree, v : I, r : Tree)\n"
    "Tup = (I, S)\n"
    "Nested = l : list I, n : I\n"
    "K :< I = 12\n"
    "Kc :< Color = Green\n"
    "K32 :< L32 = 7\n"
    "KR :< R = 1.5\n"
    "KS :< S = 'hello'\n"
    "KL :< L = 100000000000000000000\n"
    "T1 :< Pt = 1, 2\n"
    "A1 :< A3 = [4, 5, 6]\n"
    "Aw :< Inj = ['r', 'g', 'b']\n"
    "L1 :< list I = 1, 2, Nil\n"
    "L2 :< Pts = (1, 1.5), (2, 2.5), Nil\n"
    "N1 :< Nested = (1, 2, Nil), 5\n"
    "U1 :< U = R(1.5)\n"
    "S1 :< Shape = Circle(2.0)\n"
    "S2 :< Shape = None\n"
    "F1 :< Ascii = 'out.txt' : Ascii\n"
    "local Hidden :< I = 3\n"
    "proc Area(s:<Shape, a:>R) iff a = 1.0\n"
    "pred Same(x::Small, y::Small) iff x = y\n"
    "proc Move(c:<Color, p:<Pt, q:>Pt, d:<Color) iff q = p\n"
    "local proc Twice(x:<I, y:>I) iff y = x + x\n";

// Answers every box at once, so a question raised while building or closing cannot hold up the
// test.
int answerBox(HWND, LPCSTR, LPCSTR, UINT) { return IDOK; }

// Every test gets a freshly compiled and loaded module in its own folder, since SetUp builds it
// and TearDown unloads it. The helpers print one symbol of that module, each through a new
// SymTextBuf.
class SymText : public ::testing::Test {
 protected:
  zqtest::TempFolder dir{"symtext"};
  // Entry of the compiled DLL in the module table. The table owns it, and it is of use only until
  // TearDown unloads the modules.
  ModuleTableEntry* mod = nullptr;
  std::string source;

  void SetUp() override {
    // The main window of an earlier test in this process posted its WM_QUIT.
    MSG quit;
    while (PeekMessageA(&quit, NULL, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    w32SetMessageBoxHook(&answerBox);
    SetCurrentDirectoryA(dir.path().string().c_str());
    ASSERT_NO_FATAL_FAILURE(shelltest::makeMainWindow(dir / "cfg", 640, 480, true));
    HWND main = gIdeMainWindow;
    gIdeTooltip = ideCreateTooltipWindow(main);
    ASSERT_TRUE(gIdeTooltip);
    moduleSetMainWindow(main);
    ShowWindow(main, SW_SHOW);
    // The run-time library has to be loaded before the compiled module, because the tests take
    // moduleTable[0] to be the library.
    ASSERT_EQ(moduleLoadRuntime(nullptr), 1);
    source = dir.write("decls.zq", kDecls);
    dir.write("Q.zqq", "Area(S1, a).\n");
    // The project lists the module and the query file by bare name, next to P.zqp. The hover tests
    // depend on both entries: tips are for files of the project, and projectOpenQueryFile needs a
    // query file to open.
    dir.write("P.zqp", "\r\n[file0]\r\nname=decls.zq\r\n0bldflags=20\r\n0tppt=8\r\n"
                       "[file1]\r\nname=Q.zqq\r\n0tppt=16\r\n");
    ASSERT_EQ(projectOpen((dir / "P.zqp").c_str(), 0), 1);
    EdiDoc* copy = ideOpenCompileCopy(source.c_str());
    ASSERT_NE(copy, nullptr);
    // The build also has to leave the DLL loaded, as nothing below loads it before
    // moduleFindByName looks for it. On failure the lines of the Build pane are shown, which carry
    // the compiler's own messages.
    ASSERT_EQ(buildModuleFile(copy), 1) << shelltest::joined(shelltest::paneLines(MSG_PANE_BUILD));
    char dll[MAX_PATH];
    // The DLL's path is derived from the source by the project code instead of being spelled out
    // here, so the lookup uses the name the build used.
    projectModuleDllPath(source.c_str(), dll);
    mod = moduleFindByName(dll);
    ASSERT_NE(mod, nullptr);
    w32RunUntilIdle();
  }
  // Runs even when an ASSERT ended SetUp early, hence the check of the window. Editors, project
  // and modules go while the main window still exists, and the box hook is removed last so that
  // questions asked during closing are still answered.
  void TearDown() override {
    ideCloseAllEditors(0);
    projectClose();
    moduleUnloadAll();
    if (gIdeMainWindow) DestroyWindow(gIdeMainWindow);
    w32RunUntilIdle();
    w32SetMessageBoxHook(nullptr);
  }

  // The symbol's declaration (algorithm of constants and types) or routine text.
  std::string declaration(const char* name, int capacity = 1024) {
    // Filled with 'x' so that an empty result proves a terminator was written; zeroed memory would
    // look empty by itself.
    std::vector<char> text((size_t)capacity, 'x');
    SymTextBuf b;
    symInitBuffer(&b, mod, name, text.data(), capacity, 8);
    symPrintDeclaration(&b);
    return text.data();
  }
  std::string routine(const char* name, int listing) {
    char text[1024];
    SymTextBuf b;
    symInitBuffer(&b, mod, name, text, sizeof text, 8);
    // A listing of 1 puts the comment margin in front of each line; 0 gives the bare lines. Both
    // print the declarations of the argument types before the head.
    symPrintRoutine(&b, listing);
    return text;
  }
  std::string head(const char* name) {
    char text[1024];
    SymTextBuf b;
    symInitBuffer(&b, mod, name, text, sizeof text, 8);
    // Prints the head alone, without the lines for the argument types that symPrintRoutine adds.
    symPrintRoutineHead(&b);
    return text;
  }
  VeskSymbNode* symbol(const char* name) {
    // Walks the module's linked list and takes the first exact, case-sensitive match. The node
    // returned belongs to the module and is not a copy.
    for (VeskSymbNode* s = mod->symbols; s; s = s->next)
      if (std::strcmp(s->name, name) == 0) return s;
    return nullptr;
  }
};

// The text is rebuilt from the compiled records, so it can differ from the source. [..] comes back
// as I, and the file key [b.d, a, _] comes back reversed as [_, a, b.d]. An enumeration constant
// prints as its index, so Kc = Green gives I = 1, counting Red as 0. The real 2.0 prints as 2, and
// elements of an array indexed by Color get the index name in braces.
TEST_F(SymText, EveryTypeKindAndConstantKindPrintsItsDeclaration) {
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {
      {"Color", "Color = Red | Green | Blue"},
      {"Shape", "Shape = Circle(r:R) | Square(s:R) | None"},
      {"Pt", "Pt = x:I,y:I"},
      {"Pts", "Pts = list Pr"},
      {"Names", "Names = list S"},
      {"Small", "Small = [0..9]"},
      {"Nat", "Nat = [0..]"},
      {"Full", "Full = I"},
      {"Upto", "Upto = L32[..10]"},
      {"W", "W = L32[1..7]"},
      {"Big", "Big = L[-5..100000000000000000000]"},
      {"Lo", "Lo = L[0..]"},
      {"A3", "A3 = [0..2]->I"},
      {"Inj", "Inj = Color->>S"},
      {"Open", "Open = [0..]->Pt"},
      {"Rec", "Rec = a:I,b:(c:I,d:S),e:R"},
      {"Db", "Db = file Rec[_, a, b.d]"},
      {"Plain", "Plain = file S"},
      {"Tree", "Tree = Leaf | Node(l:Tree,v:I,r:Tree)"},
      {"Tup", "Tup = I,S"},
      {"K", "K :< I = 12"},
      {"Red", "Red :< I = 0"},
      {"Kc", "Kc :< I = 1"},
      {"K32", "K32 :< L32 = 7"},
      {"KR", "KR :< R = 1.5"},
      {"KS", "KS :< S = 'hello'"},
      {"KL", "KL :< L = 100000000000000000000"},
      {"T1", "T1 :< Pt = 1, 2"},
      {"A1", "A1 :< A3 = [4, 5, 6]"},
      {"Aw", "Aw :< Inj = [ {Red}'r',  {Green}'g',  {Blue}'b']"},
      {"L1", "L1 :< list I = 1, 2, Nil"},
      {"L2", "L2 :< Pts = (1, 1.5), (2, 2.5), Nil"},
      {"N1", "N1 :< Nested = (1, 2, Nil), 5"},
      {"U1", "U1 :< U = R(1.5)"},
      {"S1", "S1 :< Shape = Circle(2)"},
      {"S2", "S2 :< Shape = None"},
      {"F1", "F1 :< Ascii = 'out.txt':Ascii"},
      {"Hidden", "local Hidden :< I = 3"},
      {"Circle", "Circle :<  = 31"},
  };
  // EXPECT and not ASSERT, so one wrong text does not hide the results of the remaining cases.
  for (const Case& c : cases) EXPECT_EQ(declaration(c.name), c.text) << c.name;
  EXPECT_EQ(declaration("Nothing"), "") << "a name that is not found prints nothing";
}

TEST_F(SymText, TypeNamesComeFromTheScopeAndTheFixedFileNames) {
  EXPECT_STREQ(symFindTypeName(mod, &T_FILEASCII), "Ascii");
  EXPECT_STREQ(symFindTypeName(mod, &T_FILEBIN), "Bin");
  EXPECT_STREQ(symFindTypeName(mod, &T_S), "S");
  VeskSymbNode* small = symbol("Small");
  ASSERT_NE(small, nullptr);
  const void* type;
  // A type's node holds its descriptor pointer at byte 30. That offset is not a multiple of four,
  // so the pointer is copied out bytewise instead of being read through a cast.
  std::memcpy(&type, (const BYTE*)small + 30, sizeof type);
  EXPECT_STREQ(symFindTypeName(mod, type), "Small");
  EXPECT_EQ(symFindTypeName(&moduleTable[0], type), nullptr) << "the library does not see the module's types";

  // A type printed on its own, nested or not.
  VeskSymbNode* rec = symbol("Pt");
  ASSERT_NE(rec, nullptr);
  std::memcpy(&type, (const BYTE*)rec + 30, sizeof type);
  // Only the nested form puts brackets around a tuple, as needed where it is a member of another
  // type: compare b:(c:I,d:S) in Rec.
  for (int nested : {0, 1}) {
    char text[64];
    SymTextBuf b;
    // With no symbol name the buffer only supplies the scope in which type names are looked up.
    symInitBuffer(&b, mod, nullptr, text, sizeof text, 8);
    symPrintType(&b, type, nested);
    EXPECT_STREQ(text, nested ? "(x:I,y:I)" : "x:I,y:I");
  }
}

// Argument names of the source do not appear: s and a of Area print as arg1 and arg2, while the
// flow signs :<, :> and :: are kept.
TEST_F(SymText, RoutineHeadsWithTheirTypesWithAndWithoutTheListingMargin) {
  EXPECT_EQ(head("Area"), "proc Area (arg1:<Shape, arg2:>R)");
  EXPECT_EQ(head("Twice"), "local proc Twice (arg1:<I, arg2:>I)");
  EXPECT_EQ(head("Color"), "") << "not a routine: nothing after the exported flag";
  EXPECT_EQ(routine("Area", 0), "Shape = Circle(r:R) | Square(s:R) | None\nproc Area (arg1:<Shape, arg2:>R)");
  // Same has two arguments of type Small but gets one line for it. With a single type line the
  // head follows directly; Move, with two, has an empty line before its head.
  EXPECT_EQ(routine("Same", 0), "Small = [0..9]\npred Same (arg1::Small, arg2::Small)") << "each type once";
  EXPECT_EQ(routine("Move", 0),
            "Color = Red | Green | Blue\nPt = x:I,y:I\n\nproc Move (arg1:<Color, arg2:<Pt, arg3:>Pt, arg4:<Color)");
  EXPECT_EQ(routine("Twice", 0), "local proc Twice (arg1:<I, arg2:>I)") << "predefined types have no line";
  EXPECT_EQ(routine("Area", 1),
            "           ;\n"
            "           ;Shape = Circle(r:R) | Square(s:R) | None\n"
            "           ;proc Area (arg1:<Shape, arg2:>R)\n"
            "           ;\n");
  // A name that is not found still gives a listing its margin and the name with a colon, whereas
  // the plain form gives nothing.
  EXPECT_EQ(routine("Missing", 1), "           ;\n           ; Missing:\n           ;\n");
  EXPECT_EQ(routine("Missing", 0), "");
  EXPECT_EQ(routine("K", 0), "") << "a constant has no routine head";
}

TEST_F(SymText, DescribeFindsTheModuleByFileNameAndTheLibraryGivesFixedTexts) {
  char out[512];
  // Neither the folder nor the letter case counts: this path does not exist, and the module was
  // built as decls.dll.
  EXPECT_EQ(symDescribe("C:\\elsewhere\\DECLS.DLL", "Area", out, sizeof out, 1), 1);
  EXPECT_STREQ(out, "proc Area (arg1:<Shape, arg2:>R)");
  EXPECT_EQ(symDescribe("decls.dll", "KS", out, sizeof out, 1), 1);
  EXPECT_STREQ(out, "KS :< S = 'hello'");
  // The output still holds the text of KS at this point, so the empty string checked next shows
  // that a failed lookup clears it.
  EXPECT_EQ(symDescribe("decls.dll", "Missing", out, sizeof out, 1), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(symDescribe("ZqRTL.dll", "Len", out, sizeof out, 1), 0) << "skip: the library is not searched";

  // Every routine of the library with a fixed text gets it; the multi-line ones whole.
  int fixed = 0;
  for (VeskSymbNode* s = moduleTable[0].symbols; s; s = s->next) {
    if (!VESK_SYMB_IS_ROUTINE(s->kind)) continue;
    // The last argument is 0 here, which lets the library be searched; the calls above pass 1 and
    // skip it.
    ASSERT_EQ(symDescribe("zqrtl.dll", s->name, out, sizeof out, 0), 1) << s->name;
    std::string text = out;
    if (s->value == 11) {
      EXPECT_EQ(text.find("proc Len (a :< [0..n]->T, len :> I) \npred Len (a :: [0..n]->T, len :> I) \n"), 0u) << text;
      // The last line is 33 bytes long including its newline, so finding it at size() - 33 means
      // that the text ends with it.
      EXPECT_EQ(text.rfind("pred Len (l :: list T, len :: I)\n"), text.size() - 33) << text;
      fixed++;
    } else if (s->value == 19) {
      EXPECT_EQ(text.back(), '\n');
      fixed++;
    } else if (s->value == 14) {
      // The leading word follows the symbol's kind, and the symbol's own name is put in, so
      // routines sharing this value get different heads.
      EXPECT_EQ(text, std::string(s->kind == VeskSymbPred ? "pred " : s->kind == VeskSymbSubr ? "subr " : "proc ") +
                          s->name + " (seconds:<I)");
      fixed++;
    }
  }
  // Without this count the loop would pass even if none of the three values occurred in the
  // library.
  EXPECT_GE(fixed, 1) << "the library lists routines with fixed texts";
  // A short output takes the start of a multi-line text.
  for (VeskSymbNode* s = moduleTable[0].symbols; s; s = s->next)
    if (VESK_SYMB_IS_ROUTINE(s->kind) && s->value == 11) {
      // Ten bytes hold nine characters and the terminator. The cut is plain here, without the dots
      // that symPrintf adds.
      char small[10];
      ASSERT_EQ(symDescribe("ZqRTL.dll", s->name, small, sizeof small, 0), 1);
      EXPECT_STREQ(small, "proc Len ");
    }
}

// A text that would reach the last ten bytes ends in "\n..." and takes nothing more; long values
// stop at the cut.
TEST_F(SymText, AFullBufferEndsInDotsAndTakesNothingMore) {
  char text[30];
  SymTextBuf b;
  symInitBuffer(&b, mod, nullptr, text, sizeof text, 8);
  symPrintf(&b, "%s", "0123456789");
  EXPECT_STREQ(text, "0123456789");
  symPrintf(&b, "%s", "abcdefghi");
  EXPECT_STREQ(text, "0123456789abcdefghi") << "19 bytes stay below 30 - 10";
  // One more byte would make 20, which reaches the limit of 30 - 10, so "j" is dropped whole and
  // the dots take its place.
  symPrintf(&b, "%s", "j");
  EXPECT_STREQ(text, "0123456789abcdefghi\n...");
  EXPECT_EQ(b.overflow, 1);
  symPrintf(&b, "%s", "k");
  EXPECT_STREQ(text, "0123456789abcdefghi\n...");

  // The limit is 20 - 10 = 10. "Color = " takes 8 bytes and "Red" would make 11, so the cut falls
  // before the first name.
  EXPECT_EQ(declaration("Color", 20), "Color = \n...");
  // The limit is 32 - 10 = 22. The text up to the first element is 20 bytes, and the separator ",
  // " would bring it to 22, so the second element is not begun.
  std::string cut = declaration("L2", 32);
  EXPECT_EQ(cut, "L2 :< Pts = (1, 1.5)\n...") << "the list stops at the cut";
}

// Damaged records: a node, descriptor, name or value that points at memory that is not mapped
// empties the text; nothing faults.
TEST_F(SymText, ADamagedSymbolOrDescriptorGivesAnEmptyText) {
  // Reserved but never committed, so any read in it faults, and nothing else can be mapped at
  // these addresses while the test holds them.
  BYTE* hole = (BYTE*)VirtualAlloc(NULL, 65536, MEM_RESERVE, PAGE_NOACCESS);
  ASSERT_NE(hole, nullptr);
  ASSERT_EQ(ideMemReadable(hole, 1), 0);
  // Copies of real nodes and descriptors, one pointer each replaced by the hole.
  struct Fake {
    BYTE node[64];
    BYTE desc[64];
  };
  // Returns nothing because ASSERT_NE needs a void function. A failure there leaves only this
  // lambda, not the test.
  auto copyOf = [&](const char* name, Fake& f) {
    VeskSymbNode* s = symbol(name);
    ASSERT_NE(s, nullptr) << name;
    std::memcpy(f.node, s, sizeof f.node);
    const BYTE* type;
    std::memcpy(&type, (const BYTE*)s + 30, 4);
    // A routine's node has argument records from byte 30 on instead of a descriptor pointer, so
    // there is no descriptor to copy.
    if (!VESK_SYMB_IS_ROUTINE(s->kind)) std::memcpy(f.desc, type, 16);  // what the cases change
  };
  struct Case {
    const char* what;
    const char* symbol;
    void (*damage)(Fake& f, BYTE* hole);
  } cases[] = {
      {"name", "K", [](Fake& f, BYTE* hole) { std::memcpy(f.node + 4, &hole, 4); }},
      {"descriptor", "Small", [](Fake& f, BYTE* hole) { std::memcpy(f.node + 30, &hole, 4); }},
      {"names array", "Color",
       [](Fake& f, BYTE* hole) {
         // The node is first pointed at the copied descriptor. The damage then lands in the copy,
         // and the loaded module keeps its own descriptor intact for the next case.
         BYTE* d = f.desc;
         std::memcpy(f.node + 30, &d, 4);
         std::memcpy(f.desc + 12, &hole, 4);
       }},
      {"array element type", "A3",
       [](Fake& f, BYTE* hole) {
         BYTE* d = f.desc;
         std::memcpy(f.node + 30, &d, 4);
         f.desc[1] &= (BYTE)~RtlTypeIndirectElem;
         std::memcpy(f.desc + 12, &hole, 4);
       }},
      {"kind byte", "Small",
       [](Fake& f, BYTE*) {
         BYTE* d = f.desc;
         std::memcpy(f.node + 30, &d, 4);
         // No pointer is bad in this case: the descriptor is readable but has a kind the printer
         // must refuse.
         f.desc[0] = 77;
       }},
      {"constant's value", "KS", [](Fake& f, BYTE* hole) { std::memcpy(f.node + 34, &hole, 4); }},
      {"list cell", "L1", [](Fake& f, BYTE* hole) { std::memcpy(f.node + 34, &hole, 4); }},
      {"routine argument type", "Area", [](Fake& f, BYTE* hole) { std::memcpy(f.node + 30 + 8 + 4, &hole, 4); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fake f;
    copyOf(c.symbol, f);
    c.damage(f, hole);
    bool isRoutine = VESK_SYMB_IS_ROUTINE(symbol(c.symbol)->kind);
    // Constants and types go through printer 0 only; routines go through 1 and 2, the plain and
    // the listing form.
    for (int printer = isRoutine ? 1 : 0; printer < (isRoutine ? 3 : 1); printer++) {
      char text[256];
      SymTextBuf b;
      symInitBuffer(&b, mod, c.symbol, text, sizeof text, 8);
      // Set after symInitBuffer, as b holds nothing defined before it. If the name were looked up
      // again, the intact node would be printed and the text would not be empty.
      b.symbol = (VeskSymbNode*)f.node;
      if (printer == 0) symPrintDeclaration(&b);
      else if (printer == 1) symPrintRoutine(&b, 0);
      else symPrintRoutine(&b, 1);
      // This holds for the listing form too: a damaged routine leaves no margin lines, unlike a
      // name that is merely not found.
      EXPECT_STREQ(text, "") << c.what << " printer " << printer;
    }
  }
  // The node itself in the hole.
  char text[256];
  SymTextBuf b;
  symInitBuffer(&b, mod, "K", text, sizeof text, 8);
  b.symbol = (VeskSymbNode*)hole;
  symPrintDeclaration(&b);
  EXPECT_STREQ(text, "");
  symPrintRoutineHead(&b);
  EXPECT_STREQ(text, "");
  // A scope whose module array is in the hole finds no name and no symbol.
  ModuleTableEntry scope;
  // Everything but the module array and its count is zero, so that array is the only place left to
  // search.
  std::memset(&scope, 0, sizeof scope);
  scope.modules = (ModuleTableEntry**)hole;
  scope.moduleCount = 1;
  EXPECT_EQ(symFindTypeName(&scope, &T_H), nullptr);
  symInitBuffer(&b, &scope, "K", text, sizeof text, 8);
  EXPECT_EQ(symLocate(&b), 0);
  VirtualFree(hole, 0, MEM_RELEASE);
}

// ---- hover tips ---------------------------------------------------------------------------------
// A point inside the character at (line, column) of the document's text window, scrolled there.
bool pointOf(EdiDoc* doc, int line, int column, int* x, int* y) {
  // Placing the caret scrolls the line into view, and the idle run lets the window settle before
  // its pixels are probed.
  EdiSetLineCol(doc, line, column);
  w32RunUntilIdle();
  int l = -1, c = -1;
  // The y scan stops at the line's first pixel row, the x scan at the first pixel of column + 1.
  // Stepping 2 left and 1 down then lands inside the wanted character: for column 5, the scan ends
  // where column 6 begins.
  for (*y = 0; *y < doc->clientHeight; (*y)++)
    if (EdiGetLineColAtPoint(doc, doc->clientWidth - 1, *y, &l, &c) && l == line) break;
  // Left of the first pixel of the next column (the gutter counts as column 0 too).
  for (*x = 0; *x < doc->clientWidth; (*x)++)
    if (EdiGetLineColAtPoint(doc, *x, *y, &l, &c) && l == line && c == column + 1) break;
  *x -= 2;
  *y += 1;
  // Checks the point once more, since a scan that found nothing has run on to the edge of the
  // window.
  return EdiGetLineColAtPoint(doc, *x, *y, &l, &c) && l == line && c == column;
}

// The line of the source that starts with the text.
int lineOf(const char* text, const std::string& start) {
  // Lines count from 0, as the editor's do. The first line with the prefix wins, so the prefix has
  // to be long enough: "K :<" passes over Kc and K32, which "K" alone would not tell apart.
  int line = 0;
  for (const char* p = text; *p; line++) {
    if (std::strncmp(p, start.c_str(), start.size()) == 0) return line;
    p = std::strchr(p, '\n');
    if (!p) break;
    p++;
  }
  return -1;
}

struct Tip {
  bool shown;
  std::string text;
};

Tip tipOf(EdiDoc* doc) {
  TOOLINFOA ti;
  std::memset(&ti, 0, sizeof ti);
  ti.cbSize = sizeof ti;
  ti.hwnd = gIdeMainWindow;
  // A tool is identified by its owner window together with this id, here the document's text
  // window.
  ti.uId = (UINT_PTR)doc->hwndText;
  char text[600] = "";
  ti.lpszText = text;
  SendMessageA(gIdeTooltip, TTM_GETTEXTA, sizeof text, (LPARAM)&ti);
  TOOLINFOA cur;
  std::memset(&cur, 0, sizeof cur);
  cur.cbSize = sizeof cur;
  // Asks whether the tooltip has any current tool, not whether it is this document's, so the text
  // is checked separately.
  bool shown = SendMessageA(gIdeTooltip, TTM_GETCURRENTTOOLA, 0, (LPARAM)&cur) != 0;
  return {shown, text};
}

// The mouse resting at (line, column): the editor's move, as the text window gets it.
void hover(EdiDoc* doc, int line, int column) {
  int x, y;
  // A failure here returns from hover only; the calling test goes on and reports its own mismatch.
  ASSERT_TRUE(pointOf(doc, line, column, &x, &y)) << line << ":" << column;
  POINT at = {x, y};
  ClientToScreen(doc->hwndText, &at);
  // The cursor is really moved, in screen coordinates, besides sending the message in client
  // coordinates, because the tip's timer goes by where the cursor is.
  SetCursorPos(at.x, at.y);
  SendMessageA(doc->hwndText, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
  w32RunUntilIdle();
}

TEST_F(SymText, HoverOverAWordOfACompiledProjectFileShowsItsDeclaration) {
  EdiDoc* doc = ideOpenFile(source.c_str(), 0, 0);
  ASSERT_NE(doc, nullptr);
  w32RunUntilIdle();
  int area = lineOf(kDecls, "proc Area");
  ASSERT_GE(area, 0);
  hover(doc, area, 5);  // "Area"
  Tip t = tipOf(doc);
  EXPECT_TRUE(t.shown);
  EXPECT_EQ(t.text, "Shape = Circle(r:R) | Square(s:R) | None\nproc Area (arg1:<Shape, arg2:>R)");
  // The timer keeps the tip while the mouse stays over the text window, and hides it after.
  w32FireTimers(0);
  w32RunUntilIdle();
  EXPECT_TRUE(tipOf(doc).shown);
  RECT frame;
  GetWindowRect(gIdeMainWindow, &frame);
  // Past the corner of the main window, and with no mouse message sent, so only the timer can hide
  // the tip.
  SetCursorPos(frame.right + 50, frame.bottom + 50);
  w32FireTimers(0);
  w32RunUntilIdle();
  EXPECT_FALSE(tipOf(doc).shown);

  // Shape covers columns 13 to 17 of this line, so 15 is in the middle of the word. A type's name
  // shows its own declaration only.
  hover(doc, area, 15);  // "Shape"
  t = tipOf(doc);
  EXPECT_TRUE(t.shown);
  EXPECT_EQ(t.text, "Shape = Circle(r:R) | Square(s:R) | None");

  // A lower-case word hides the tip.
  hover(doc, area, 0);  // "proc"
  EXPECT_FALSE(tipOf(doc).shown);
  hover(doc, lineOf(kDecls, "K :<"), 0);  // "K", a constant
  t = tipOf(doc);
  EXPECT_TRUE(t.shown);
  EXPECT_EQ(t.text, "K :< I = 12");

  // A word of a message pane: no tip, whatever the word.
  hover(doc, area, 0);
  // Both words have tips in the source editor, so a missing tip is due to the pane and not to the
  // words. The tip was hidden just before, so none is left over either.
  MsgPrintf("\nArea Shape");
  MsgPrintQueued();
  EdiDoc* pane = IDEMsgGetEditor(MSG_PANE_BUILD);
  ASSERT_NE(pane, nullptr);
  SendMessageA(gIdeMainWindow, WM_IDE_EDITORHOVER, (WPARAM)pane, MAKELPARAM(pane->clientWidth / 4, 2));
  w32RunUntilIdle();
  EXPECT_FALSE(tipOf(doc).shown);
}

// The query file resolves names in every loaded module; closing a tab in the background leaves
// the active editor its tips.
TEST_F(SymText, TheQueryFileHasTipsAndKeepsThemWhenAnotherTabCloses) {
  EdiDoc* decls = ideOpenFile(source.c_str(), 0, 0);
  ASSERT_NE(decls, nullptr);
  // Opened after the module's source, which makes the query file the active editor and leaves
  // decls as the background tab to be closed below.
  ASSERT_EQ(projectOpenQueryFile(), 1);
  EdiDoc* query = ideGetActiveEditor();
  ASSERT_NE(query, nullptr);
  ASSERT_NE(query, decls);
  ASSERT_TRUE(EdiGetFlags(query) & IDE_EDITOR_QUERY_FILE);
  w32RunUntilIdle();
  hover(query, 0, 0);  // "Area"
  Tip t = tipOf(query);
  EXPECT_TRUE(t.shown);
  EXPECT_EQ(t.text, "Shape = Circle(r:R) | Square(s:R) | None\nproc Area (arg1:<Shape, arg2:>R)");

  ASSERT_EQ(ideCloseEditor(decls, 0), 1);
  w32RunUntilIdle();
  // Going to "Area" first makes the tip change from one word to the next, so S1's text cannot be
  // left from before the close.
  hover(query, 0, 0);
  hover(query, 0, 5);  // "S1"
  t = tipOf(query);
  EXPECT_TRUE(t.shown) << "the query editor is still hooked";
  EXPECT_EQ(t.text, "S1 :< Shape = Circle(2)");
}

}  // namespace
