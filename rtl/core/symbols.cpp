// ZqRTLSymbols: the run-time library's built-in symbol list, module 0 of every symbol table, in
// the analyser's VeskSymbNode layout.  Each node is followed by its payload and then by its name,
// as the analyser lays out its own nodes.
#include "rtl_types.h"
#include "vesk_symbols.h"

namespace {

template <unsigned NameBytes>
struct __attribute__((packed)) PlainNode {
  VeskSymbNode head;
  char name[NameBytes];
};

template <unsigned NameBytes>
struct __attribute__((packed)) TypedNode {
  VeskSymbNode head;
  const void* type;
  char name[NameBytes];
};

// A routine: calling convention 0, the parameter count, the parameters.
template <unsigned Count, unsigned NameBytes>
struct __attribute__((packed)) RoutineNode {
  VeskSymbNode head;
  unsigned int convention;
  unsigned int count;
  VeskSymbParam params[Count];
  char name[NameBytes];
};

template <unsigned NameBytes>
struct __attribute__((packed)) UntypedRoutineNode {
  VeskSymbNode head;
  unsigned int convention;
  unsigned int count;
  char name[NameBytes];
};

#define HEAD(id, next, kind, value, flags) {next, id.name, 0, value, 0, 0, 0, flags, kind}
#define PLAIN_NODE(id, next, text, kind, value, flags) \
  PlainNode<sizeof(text)> id = {HEAD(id, next, kind, value, flags), text}
#define TYPED_NODE(id, next, text, kind, value, flags, type) \
  TypedNode<sizeof(text)> id = {HEAD(id, next, kind, value, flags), type, text}
#define UNTYPED_ROUTINE_NODE(id, next, text, kind, value) \
  UntypedRoutineNode<sizeof(text)> id = {HEAD(id, next, kind, value, VeskSymbPublic), 0, 0, text}
#define ROUTINE_NODE(id, next, text, kind, value, count, ...) \
  RoutineNode<count, sizeof(text)> id = {HEAD(id, next, kind, value, VeskSymbPublic), 0, count, {__VA_ARGS__}, text}

// Defined from the last node to the first, so that each links to one already defined.
ROUTINE_NODE(n72, nullptr, "RtlSquareRoot", VeskSymbFunction, 373, 2, {VeskModeIn, &T_L}, {VeskModeOut, &T_L});
ROUTINE_NODE(n71, &n72.head, "RtlIsPowerOf2", VeskSymbProc, 372, 1, {VeskModeIn, &T_L});
TYPED_NODE(n70, &n71.head, "___BIGWSUPPORT", VeskSymbIntConst, 0, 0, &T_H);
TYPED_NODE(n69, &n70.head, "___QVCONSTR", VeskSymbIntConst, 20, 0, &T_H);
ROUTINE_NODE(n68, &n69.head, "RtlTrimSolutions", VeskSymbProc, 369, 1, {VeskModeIn, &rtlTypePositive});
ROUTINE_NODE(n67, &n68.head, "RtlGetCommandArguments", VeskSymbFunction, 366, 1, {VeskModeOut, &T_STARR});
ROUTINE_NODE(n66, &n67.head, "RtlGetCommandLine", VeskSymbFunction, 365, 1, {VeskModeOut, &T_S});
ROUTINE_NODE(n65, &n66.head, "RtlSetCutPoint", VeskSymbProc, 362, 1, {VeskModeIn, &T_H});
ROUTINE_NODE(n64, &n65.head, "RtlGetCutPoint", VeskSymbFunction, 361, 1, {VeskModeOut, &T_H});
ROUTINE_NODE(n63, &n64.head, "RtlParseString", VeskSymbFunction, 368, 3, {VeskModeIn, &T_S}, {VeskModeIn, &T_S}, {VeskModeOut, &T_STARR});
ROUTINE_NODE(n62, &n63.head, "RtlToLowerString", VeskSymbFunction, 360, 2, {VeskModeIn, &T_S}, {VeskModeOut, &T_S});
ROUTINE_NODE(n61, &n62.head, "RtlToUpperString", VeskSymbFunction, 359, 2, {VeskModeIn, &T_S}, {VeskModeOut, &T_S});
UNTYPED_ROUTINE_NODE(n60, &n61.head, "RtlSortDescending", VeskSymbProc, 18);
UNTYPED_ROUTINE_NODE(n59, &n60.head, "RtlSortAscending", VeskSymbProc, 17);
UNTYPED_ROUTINE_NODE(n58, &n59.head, "RtlReverse", VeskSymbProc, 19);
ROUTINE_NODE(n57, &n58.head, "RtlStoLx", VeskSymbFunction, 358, 3, {VeskModeIn, &T_S}, {VeskModeIn, &rtlTypeRadix}, {VeskModeOut, &T_L});
ROUTINE_NODE(n56, &n57.head, "RtlStoL", VeskSymbFunction, 356, 2, {VeskModeIn, &T_S}, {VeskModeOut, &T_L});
ROUTINE_NODE(n55, &n56.head, "RtlLtoSx", VeskSymbFunction, 357, 3, {VeskModeIn, &T_L}, {VeskModeIn, &rtlTypeRadix}, {VeskModeOut, &T_S});
ROUTINE_NODE(n54, &n55.head, "RtlLtoS", VeskSymbFunction, 355, 2, {VeskModeIn, &T_L}, {VeskModeOut, &T_S});
ROUTINE_NODE(n53, &n54.head, "RtlSystem", VeskSymbSubr, 350, 1, {VeskModeIn, &T_S});
UNTYPED_ROUTINE_NODE(n52, &n53.head, "TTYShow", VeskSymbProc, 364);
UNTYPED_ROUTINE_NODE(n51, &n52.head, "TTYHide", VeskSymbProc, 363);
UNTYPED_ROUTINE_NODE(n50, &n51.head, "TTYSetTitleBarText", VeskSymbProc, 354);
ROUTINE_NODE(n49, &n50.head, "TTYGetString", VeskSymbSubr, 367, 1, {VeskModeOut, &T_S});
UNTYPED_ROUTINE_NODE(n48, &n49.head, "TTYKeysFlush", VeskSymbProc, 370);
ROUTINE_NODE(n47, &n48.head, "TTYKeyGet", VeskSymbSubr, 351, 1, {VeskModeOut, &T_H});
UNTYPED_ROUTINE_NODE(n46, &n47.head, "TTYKeyWait", VeskSymbProc, 352);
UNTYPED_ROUTINE_NODE(n45, &n46.head, "TTYKeyHit", VeskSymbProc, 353);
ROUTINE_NODE(n44, &n45.head, "RtlGetRtlBuildNumber", VeskSymbProc, 374, 1, {VeskModeOut, &T_H});
UNTYPED_ROUTINE_NODE(n43, &n44.head, "RtlIsRtlUnicode", VeskSymbProc, 375);
UNTYPED_ROUTINE_NODE(n42, &n43.head, "DbEofSet", VeskSymbProc, 100);
UNTYPED_ROUTINE_NODE(n41, &n42.head, "DbTruncate", VeskSymbProc, 98);
UNTYPED_ROUTINE_NODE(n40, &n41.head, "DbFlush", VeskSymbProc, 104);
UNTYPED_ROUTINE_NODE(n39, &n40.head, "DbEof", VeskSymbProc, 96);
UNTYPED_ROUTINE_NODE(n38, &n39.head, "DbRewind", VeskSymbProc, 95);
UNTYPED_ROUTINE_NODE(n37, &n38.head, "DbAccess", VeskSymbProc, 99);
UNTYPED_ROUTINE_NODE(n36, &n37.head, "DbSkip", VeskSymbProc, 97);
UNTYPED_ROUTINE_NODE(n35, &n36.head, "DbDelete", VeskSymbProc, 94);
UNTYPED_ROUTINE_NODE(n34, &n35.head, "DbPut", VeskSymbProc, 92);
UNTYPED_ROUTINE_NODE(n33, &n34.head, "DbGet", VeskSymbProc, 93);
UNTYPED_ROUTINE_NODE(n32, &n33.head, "DbInsert", VeskSymbProc, 101);
UNTYPED_ROUTINE_NODE(n31, &n32.head, "DbSeek", VeskSymbProc, 120);
UNTYPED_ROUTINE_NODE(n30, &n31.head, "DbSeekNext", VeskSymbProc, 125);
UNTYPED_ROUTINE_NODE(n29, &n30.head, "DbSeekPrev", VeskSymbProc, 126);
UNTYPED_ROUTINE_NODE(n28, &n29.head, "DbSeekNextEq", VeskSymbProc, 127);
UNTYPED_ROUTINE_NODE(n27, &n28.head, "DbSeekPrevEq", VeskSymbProc, 128);
UNTYPED_ROUTINE_NODE(n26, &n27.head, "DbSeekFirst", VeskSymbProc, 123);
UNTYPED_ROUTINE_NODE(n25, &n26.head, "DbSeekLast", VeskSymbProc, 124);
UNTYPED_ROUTINE_NODE(n24, &n25.head, "DbSeekGt", VeskSymbProc, 121);
UNTYPED_ROUTINE_NODE(n23, &n24.head, "DbSeekLt", VeskSymbProc, 122);
UNTYPED_ROUTINE_NODE(n22, &n23.head, "Pause", VeskSymbProc, 14);
UNTYPED_ROUTINE_NODE(n21, &n22.head, "Append", VeskSymbProc, 135);
UNTYPED_ROUTINE_NODE(n20, &n21.head, "Dupl", VeskSymbProc, 10);
UNTYPED_ROUTINE_NODE(n19, &n20.head, "Len", VeskSymbProc, 11);
UNTYPED_ROUTINE_NODE(n18, &n19.head, "_Sqrt", VeskSymbProc, 200);
UNTYPED_ROUTINE_NODE(n17, &n18.head, "_Descending", VeskSymbProc, 168);
UNTYPED_ROUTINE_NODE(n16, &n17.head, "_Ascending", VeskSymbProc, 165);
UNTYPED_ROUTINE_NODE(n15, &n16.head, "_AllDescending", VeskSymbProc, 162);
UNTYPED_ROUTINE_NODE(n14, &n15.head, "_AllAscending", VeskSymbProc, 159);
UNTYPED_ROUTINE_NODE(n13, &n14.head, "_AllDifferent", VeskSymbProc, 156);
UNTYPED_ROUTINE_NODE(n12, &n13.head, "_IsOdd", VeskSymbProc, 195);
UNTYPED_ROUTINE_NODE(n11, &n12.head, "_IsEven", VeskSymbProc, 194);
UNTYPED_ROUTINE_NODE(n10, &n11.head, "Print", VeskSymbProc, 13);
TYPED_NODE(n9, &n10.head, "Bin", VeskSymbType, 0, VeskSymbPublic, &T_FILEBIN);
TYPED_NODE(n8, &n9.head, "Ascii", VeskSymbType, 0, VeskSymbPublic, &T_FILEASCII);
PLAIN_NODE(n7, &n8.head, "Nil", VeskSymbPlain, 0, VeskSymbPublic);
TYPED_NODE(n6, &n7.head, "P", VeskSymbTag, 2, VeskSymbPublic, &T_U);
TYPED_NODE(n5, &n6.head, "U", VeskSymbType, 0, VeskSymbPublic, &T_U);
TYPED_NODE(n4, &n5.head, "R", VeskSymbType, 0, VeskSymbPublic, &T_R);
TYPED_NODE(n3, &n4.head, "S", VeskSymbType, 0, VeskSymbPublic, &T_S);
TYPED_NODE(n2, &n3.head, "L", VeskSymbType, 0, VeskSymbPublic, &T_L);
TYPED_NODE(n1, &n2.head, "L32", VeskSymbType, 0, VeskSymbPublic, &T_L32);
TYPED_NODE(n0, &n1.head, "I", VeskSymbType, 0, VeskSymbPublic, &T_H);

}  // namespace

extern "C" {

RtlSymbolList ZqRTLSymbols = {&n0.head, 12, 0, 1};

}  // extern "C"
