// The export interface: the name/ordinal table, the predefined type descriptors and the built-in
// symbol list ZqRTLSymbols.  (The module definition file made from the same list is checked by
// tools/gen_def.py --check.)
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "rtl_errors.h"
#include "rtl_exports.h"
#include <w32/hostlib.h>
#include "rtl_types.h"
#include "vesk_symbols.h"

// Compares the library's export table, its lookups and its loader bindings with lists written out
// by hand, so a renumbered, renamed or missing export fails here. interfaceList() and table()
// produce the expected and the actual side of the first tests. The later tests read type
// descriptors and symbol nodes as raw 32-bit words at fixed offsets, which pins their memory
// layout and relies on addresses that fit in a DWORD. The expectations are constants or locals, so
// the tests need no order among themselves.
extern "C" int WINAPI ZqRTLGetBuildNumber(void);
extern "C" void WINAPI Setchoice(int n, int* alternative);

namespace {

// The exports as the interface lists them: name=ordinal.
const char kInterface[] =
    "T_H=1 T_L=2 T_S=3 T_R=4 T_U=5 MNEXT=6 CP=7 STW=8 T_STARR=9 T_FILEBIN=15 T_FILEASCII=16 T_HBIN=30 "
    "T_FILEUTF8=38 ZqRTLSymbols=59 T_L32=330 Pause=14 Setchoice=20 Fail=21 Init=22 Success=23 "
    "Terminate=24 ZqRTLGetBuildNumber=51 GetModuleState=104 RegisterQueryDoneCallback=168 SetCommInfo=195 "
    "SetModuleState=200 GetCP=361 SetCP=362 QueryExceptionHandler=371 ZqRtlInit=460 dupl=10 iovarass=40 "
    "ZqRtlAllocHeap=66 htrailio=290 rtrailio=292 ptrailio=293 HeapRecalc=300 HeapRecalcSimple=301 "
    "ZqRtlHeapSave=461 ZqRtlHeapRestore=462 ZqRtlHeapAllocate=463 Zqpred_allsols=25 onesol=34 dbmax=102 "
    "dbmin=103 dball=110 TrimSolutions=369 tprintl=26 TprintV=27 TpriresL=28 TpriresV=29 printrv=31 "
    "priresrv=33 resredir=37 printl64v=39 Zqpred_filelo=85 filevi=86 dbopen=90 dbclose=91 dbput=92 "
    "dbget=93 dbdelete=94 dbrewind=95 dbeof=96 dbskip=97 dbreset=98 dbaccess=99 dbeofset=100 dbinsert=101 "
    "dbindex=105 teqvv=60 teqll=61 tnell=62 Zqpred_tltov=63 Zqpred_tvtov=64 teqlv=65 tinitl=67 "
    "Zqpred_telim=68 Zqpred_tforce=69 tkwakes=70 cnvtype=137 tltvv=146 tltevv=147 tgtvv=148 tgtevv=149 "
    "talldifferent=156 halldifferent=157 hallascending=160 halldescending=163 hascending=166 "
    "hdescending=169 heven=196 hodd=198 isqrt=201 heql=270 hnel=271 hltel=272 hinitl=273 Zqpred_helim=274 "
    "Zqpred_hforce=275 hkwakes=276 Zqpred_hltov=277 Zqpred_hvtov=278 heqlabs=279 hnelabs=280 hltelabs=281 "
    "Zqpred_ForceParams=36 bigkwakes=71 Zqpred_ielim=72 Zqpred_iforce=73 Zqpred_iforce_asc=84 "
    "ialldifferent=158 iallascending=161 ialldescending=164 iascending=167 idescending=170 ieqll=175 "
    "inell=176 iltell=177 bigeven=197 bigodd=199 bigsqrt=202 l32alldifferent=188 l32allascending=189 "
    "l32alldescending=190 l32ascending=191 l32descending=192 ieqll32=340 inell32=341 iltell32=342 "
    "Zqpred_l32force=343 Zqpred_l32elim=344 Zqpred_l32force_asc=345 l32kwakes=346 reql=80 rnel=81 "
    "rltel=82 rltl=83 ralldifferent=178 rallascending=179 ralldescending=180 rascending=181 "
    "rdescending=182 rsqrt=203 sltll=41 sgtll=42 sltell=43 sgtell=44 snell=45 seqll=46 seqlv=52 sltvv=53 "
    "sgtvv=54 sltevv=55 sgtevv=56 snevv=57 seqvv=58 sindexv=111 scontv=127 sconttl=128 scontfl=129 "
    "slenv=132 sappendv=134 selim=153 sforce=154 salldifferent=183 sallascending=184 salldescending=185 "
    "sascending=186 sdescending=187 SortAscending=17 SortDescending=18 RTLReverseT=19 Zqpred_lelim=107 "
    "Zqpred_lforce=108 lkwakes=109 ltestl=116 linitv=118 membvi=121 Zqpred_membvo=122 Zqpred_memberl=123 "
    "Zqpred_nmemberl=124 llenv=130 Zqpred_llenl=131 appendv=135 Zqpred_appendl=136 ltestl_ex=249 "
    "Zqpred_aelim=74 Zqpred_aforce=75 akwakes=76 Zqpred_aelim_h=88 Zqpred_aforce_h=89 newindex=112 "
    "ainitv=117 atestinject=119 flen=133 Zqpred_newindeces=138 Zqpred_aixvtov=139 acontv=140 acontll=141 "
    "ancontll=142 acontvr=143 ancontlv=144 ancontlvr=145 lnotinav=155 aallascending=171 "
    "aalldescending=172 aascending=173 adescending=174 aalldifferent=193 acontvh=250 Zqpred_celim=77 "
    "Zqpred_cforce=78 ckwakes=79 cinitv=113 uinitv=114 utestl=115 Zqpred_uelim=150 Zqpred_uforce=151 "
    "ukwakes=152 newrelt=125 newrelf=126 RtoH=120 L32toH=347 BigIntToBig=400 BigCopy=401 BigBigToInt=402 "
    "BigToR=403 RtoBig=404 BigNegB=405 BigAddBB=410 BigSubBB=411 BigMulBB=412 BigDivBB=413 BigModBB=414 "
    "BigCompareBB=415 BigAddBH=420 BigSubBH=421 BigMulBH=422 BigDivBH=423 BigModBH=424 BigCompareBH=425 "
    "BigAddHB=430 BigSubHB=431 BigMulHB=432 BigDivHB=433 BigModHB=434 BigCompareHB=435 BigAddBR=440 "
    "BigSubBR=441 BigMulBR=442 BigDivBR=443 BigCompareBR=445 BigAddRB=450 BigSubRB=451 BigMulRB=452 "
    "BigDivRB=453 BigCompareRB=455 System=350 KeyGet=351 KeyWait=352 KeyHit=353 SetTitleBarText=354 "
    "LtoS=355 StoL=356 LtoSx=357 StoLx=358 StoUpper=359 StoLower=360 TTYHide=363 TTYShow=364 "
    "GetCmdLine=365 GetCmdArgs=366 GetString=367 ParseString=368 KeysFlush=370 IsPowerOf2=372 "
    "GetPerfectSquareRoot=373 RtlGetRtlBuildNumber=374 RtlIsRtlUnicode=375 _Abs@12=11 _Acos@12=12 "
    "_Asin@12=13 _Atan2@20=32 _Atan@12=35 _Ceil@12=47 _Cos@12=48 _Cosh@12=49 _Exp@12=50 _Floor@12=87 "
    "_Log10@12=106 _Log@12=159 _Mod@20=162 _Pow@20=165 _Round@12=194 _Sin@12=204 _Sinh@12=205 "
    "_Sqrt@12=206 _Tan@12=207 _Tanh@12=208 _Trunc@12=209 casestrcompare=302 casebigcompare=303 "
    ;

// Splits the list at white space and keys it by ordinal. Two entries with one ordinal would
// collapse into the later one, which the caller notices because the map then holds fewer entries
// than expected.
std::map<unsigned, std::string> interfaceList() {
  std::map<unsigned, std::string> m;
  std::istringstream in(kInterface);
  std::string item;
  while (in >> item) {
    // The ordinal follows the last equals sign and everything before it is the name, decoration
    // included: "_Abs@12=11" gives ordinal 11 and name "_Abs@12".
    size_t eq = item.rfind('=');
    m[std::stoul(item.substr(eq + 1))] = item.substr(0, eq);
  }
  return m;
}

// Copies the table out through the count that ZqRtlExportTable stores in n, so the tests can walk
// it with ordinary iterators. The name and address pointers in the copies still refer to the
// library's own data.
std::vector<RtlExport> table() {
  unsigned n = 0;
  const RtlExport* t = ZqRtlExportTable(&n);
  return std::vector<RtlExport>(t, t + n);
}

// Equal sizes, strictly rising ordinals and a matching name for each row together make the list
// and the table correspond one to one, so neither side can hold an entry the other lacks.
TEST(Exports, EveryOrdinalResolvesToItsNamedExport) {
  std::map<unsigned, std::string> listed = interfaceList();
  ASSERT_EQ(listed.size(), 303u);
  std::vector<RtlExport> t = table();
  // The sizes are asserted, not just expected, since the row by row comparison says little once
  // the two sides differ in length.
  ASSERT_EQ(t.size(), 303u);
  for (size_t i = 0; i < t.size(); ++i) {
    const RtlExport& e = t[i];
    SCOPED_TRACE(e.name);
    if (i) {
      // Strictly less, so this rejects a repeated ordinal as well as a row out of order. The first
      // row has no predecessor and is skipped.
      EXPECT_LT(t[i - 1].ordinal, e.ordinal);
    }
    // For an ordinal that is not listed, the map's operator[] yields an empty string, so the
    // comparison with the row's name fails.
    EXPECT_EQ(listed[e.ordinal], e.name);
    EXPECT_EQ(ZqRtlLookupExport(e.ordinal), e.address);
    EXPECT_EQ(ZqRtlLookupExportByName(e.name), e.address);
    EXPECT_NE(e.address, nullptr);  // every data export exists by now; functions always do
  }
  // Starts at 0 and runs well past 463, the highest listed ordinal, so both the gaps inside the
  // numbering and the range beyond its end must give null.
  for (unsigned o = 0; o < 2000; ++o) {
    if (!listed.count(o)) {
      EXPECT_EQ(ZqRtlLookupExport(o), nullptr) << o;
    }
  }
  // Near misses that must not match: wrong case, a missing decoration or underscore, a wrong byte
  // count after the @, and a library function that is not in the list itself. The name lookup has
  // to be exact.
  for (const char* name : {"", "init", "_Sin", "Sin", "_Sin@8", "T_I", "ZqRtlLookupExport"})
    EXPECT_EQ(ZqRtlLookupExportByName(name), nullptr) << name;
}

TEST(Exports, CallingConventions) {
  // Collects ordinals by calling convention, so the whole membership of the two rare kinds is
  // compared at the end. A row wrongly given one of these kinds fails just as a row that lost it
  // does.
  std::set<unsigned> callerPops, registers;
  for (const RtlExport& e : table()) {
    SCOPED_TRACE(e.name);
    if (e.kind == RtlExportCdecl) callerPops.insert(e.ordinal);
    if (e.kind == RtlExportReg) registers.insert(e.ordinal);
    // Needs both the leading underscore and the @. The equality below then works in both
    // directions: a decorated name must be of the math kind, and a math export must be decorated.
    bool decorated = e.name[0] == '_' && std::strchr(e.name, '@');
    EXPECT_EQ(decorated, e.kind == RtlExportMath);
    if (decorated) {
      // The digits after the @ are the size of the arguments in bytes, so "_Atan2@20" must have
      // argBytes 20.
      EXPECT_EQ(std::string(std::strchr(e.name, '@') + 1), std::to_string(e.argBytes));
    }
    EXPECT_EQ(e.argBytes % 4, 0);
  }
  // ZqRtlAllocHeap, HeapRecalc and HeapRecalcSimple. A change of convention here changes who
  // removes the arguments, and callers built for the old one would be left with a wrong stack
  // pointer.
  EXPECT_EQ(callerPops, (std::set<unsigned>{66, 300, 301}));
  // casestrcompare and casebigcompare.
  EXPECT_EQ(registers, (std::set<unsigned>{302, 303}));
}

// The loader of the Windows layer binds compiled modules' imports through the library's own
// binding: by name with the ordinal as hint (a wrong hint still finds the name), or by ordinal.
TEST(Exports, HostBindingByNameAndHintOrByOrdinal) {
  EXPECT_EQ(w32HostBindByName("Setchoice", 20), (const void*)&Setchoice);
  // Ordinal 21 belongs to Fail, so this shows that the name wins over a hint that is valid for a
  // different export. The next line does the same with a hint outside the table.
  EXPECT_EQ(w32HostBindByName("Setchoice", 21), (const void*)&Setchoice);
  EXPECT_EQ(w32HostBindByName("Setchoice", 0xFFFFFFFFu), (const void*)&Setchoice);
  EXPECT_EQ(w32HostBindByName("_Sin@12", 204), (const void*)ZqRtlLookupExport(204));
  // An unknown name gives null although hint 20 is a real ordinal: the hint is not a fallback. The
  // same holds for a null name.
  EXPECT_EQ(w32HostBindByName("NoSuchExport", 20), nullptr);
  EXPECT_EQ(w32HostBindByName(nullptr, 20), nullptr);
  EXPECT_EQ(w32HostBindByOrdinal(330), (const void*)&T_L32);
  EXPECT_EQ(w32HostBindByOrdinal(0), nullptr);
}

// A program that carries the library linked into it (as this test does, and the standalone
// programs' host) binds compiled modules' imports of ZqRTL to its own copy: the loader takes the
// library that named itself, never loading libZqRTL.so beside it (a second heap, second handle
// tables).
TEST(Exports, AProgramCarryingTheLibraryBindsToItsOwnCopy) {
  // With a null name this returns the handle of the running program, which is what loading the
  // library by name has to give back.
  HMODULE self = GetModuleHandleA(nullptr);
  // The module name is matched without regard to case, and the extension may be left out.
  for (const char* name : {"ZqRTL.dll", "zqrtl.DLL", "ZqRTL"}) {
    SCOPED_TRACE(name);
    HMODULE h = LoadLibraryA(name);
    ASSERT_NE(h, nullptr) << GetLastError();
    EXPECT_EQ(h, self);
    EXPECT_EQ(GetModuleHandleA(name), self);
    EXPECT_EQ((const void*)GetProcAddress(h, "ZqRTLGetBuildNumber"), (const void*)&ZqRTLGetBuildNumber);
    EXPECT_EQ((const void*)GetProcAddress(h, "Setchoice"), (const void*)&Setchoice);
    // MAKEINTRESOURCEA passes the ordinal in place of a name pointer, so this takes the by-ordinal
    // path of GetProcAddress and must reach the same T_L32 that this program links to.
    EXPECT_EQ((const void*)GetProcAddress(h, MAKEINTRESOURCEA(330)), (const void*)&T_L32);
    // Pairs with the LoadLibraryA of this pass. The next pass expects the same handle again, so
    // releasing it must not unload the program's own copy.
    EXPECT_TRUE(FreeLibrary(h));
  }
  EXPECT_EQ(GetModuleHandleA("libZqRTL.so"), nullptr) << "a second copy was loaded";
}

// For a data export the table holds the address of the variable itself, not of a pointer to it;
// for a function it holds the entry point.
TEST(Exports, AddressesAreTheLibrarysSymbols) {
  EXPECT_EQ(ZqRtlLookupExport(1), &T_H);
  EXPECT_EQ(ZqRtlLookupExport(330), &T_L32);
  EXPECT_EQ(ZqRtlLookupExport(59), &ZqRTLSymbols);
  EXPECT_EQ(ZqRtlLookupExport(51), (const void*)&ZqRTLGetBuildNumber);
  EXPECT_EQ(ZqRtlLookupExportByName("Setchoice"), (const void*)&Setchoice);
}

// ---- type descriptors -------------------------------------------------------------------

std::vector<DWORD> words(const void* p, size_t bytes) {
  const DWORD* w = (const DWORD*)p;
  return std::vector<DWORD>(w, w + bytes / 4);
}
// Narrows an address to the 32-bit form in which descriptors store pointers to each other, so that
// it can be compared with a word read by words().
DWORD A(const void* p) { return (DWORD)(ULONG_PTR)p; }

TEST(TypeDescriptors, ByteForByte) {
  struct Case {
    const char* name;
    const void* desc;
    std::vector<DWORD> words;
  } cases[] = {
      {"T_H", &T_H, {0x00000000, 0x80000000, 0x7FFFFFFF, 0}},
      {"T_L", &T_L, {0x00002403, 0, 0}},
      {"T_S", &T_S, {0x0000A405}},
      {"T_R", &T_R, {0x0000A004}},
      {"T_HBIN", &T_HBIN, {0x00000000, 0, 255, 0}},
      {"T_L32", &T_L32, {0x00002001, 0x80000000, 0x7FFFFFFF}},
      {"T_STARR", &T_STARR, {0x0000A00A, 0xFFFFFFFF, A(&rtlTypeIndex), A(&T_S)}},
      {"T_FILEBIN", &T_FILEBIN, {0x0000E00D, 0, 4, 1, 0, A(&T_HBIN), 0}},
      {"T_FILEASCII", &T_FILEASCII, {0x0000E00D, 0, 4, 1, 0, A(&T_S), 0}},
      {"T_FILEUTF8", &T_FILEUTF8, {0x0000E00D, 0, 4, 1, 0, A(&T_S), 0}},
      {"radix", &rtlTypeRadix, {0, 2, 36, 0}},
      {"index", &rtlTypeIndex, {0, 0, 2147483647, 0}},
      {"positive", &rtlTypePositive, {0, 1, 2147483647, 0}},
  };
  // The number of words compared comes from the expected list, not from the descriptor: a word
  // added at the end of a descriptor is noticed only if the list here grows too.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(words(c.desc, c.words.size() * 4), c.words);
  }
  EXPECT_NE((const void*)&T_FILEUTF8, (const void*)&T_FILEASCII);  // told apart by identity
}

TEST(TypeDescriptors, UniversalUnion) {
  // Eight words: a tag, the number of alternatives, then a pair for each of the three
  // alternatives, 2 + 3 * 2 = 8.
  std::vector<DWORD> w = words(&T_U, 32);
  EXPECT_EQ(w[0], 0x00009407u);
  EXPECT_EQ(w[1], 3u);
  const char* names[] = {"R", "S", "P"};
  // The name pointer of alternative a is word 2 + 2a and its payload pointer the word after it.
  // For "P", a is 2, so they are words 6 and 7.
  for (int a = 0; a < 3; ++a) EXPECT_STREQ((const char*)(ULONG_PTR)w[2 + 2 * a], names[a]);
  // payloads: {8, 1, "r" T_R}, {4, 1, "s" T_S}, {8, 2, "h" T_U, "t" T_U} (linked at load)
  struct Payload {
    unsigned size;
    std::vector<std::pair<const char*, const void*>> fields;
  } payloads[] = {{8, {{"r", &T_R}}}, {4, {{"s", &T_S}}}, {8, {{"h", &T_U}, {"t", &T_U}}}};
  for (int a = 0; a < 3; ++a) {
    SCOPED_TRACE(names[a]);
    const DWORD* p = (const DWORD*)(ULONG_PTR)w[3 + 2 * a];
    // Asserted because the lines below read through the pointer.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], payloads[a].size);
    // Asserted because the count bounds the loop below. It must equal the number of expected
    // fields, or the reads could run past the payload.
    ASSERT_EQ(p[1], payloads[a].fields.size());
    for (size_t f = 0; f < payloads[a].fields.size(); ++f) {
      // Each field takes three words after the two-word head: name, type and a zero. The second
      // field of "P" therefore occupies words 5, 6 and 7, and its type leads back to T_U, which
      // makes the union recursive.
      EXPECT_STREQ((const char*)(ULONG_PTR)p[2 + 3 * f], payloads[a].fields[f].first);
      EXPECT_EQ(p[3 + 3 * f], A(payloads[a].fields[f].second));
      EXPECT_EQ(p[4 + 3 * f], 0u);
    }
  }
}

// ---- ZqRTLSymbols -----------------------------------------------------------------------

struct Expected {
  const char* name;
  int kind;
  unsigned value;
};
// The chain in order: types, the P alternative, Nil, file types, built-in routines, the hidden
// constants, and the last two routines.
const Expected kChain[] = {
    {"I", 0x70, 0}, {"L32", 0x70, 0}, {"L", 0x70, 0}, {"S", 0x70, 0}, {"R", 0x70, 0}, {"U", 0x70, 0},
    {"P", 0x1F, 2}, {"Nil", 0x50, 0}, {"Ascii", 0x70, 0}, {"Bin", 0x70, 0},
    {"Print", 12, 13}, {"_IsEven", 12, 194}, {"_IsOdd", 12, 195}, {"_AllDifferent", 12, 156},
    {"_AllAscending", 12, 159}, {"_AllDescending", 12, 162}, {"_Ascending", 12, 165}, {"_Descending", 12, 168},
    {"_Sqrt", 12, 200}, {"Len", 12, 11}, {"Dupl", 12, 10}, {"Append", 12, 135}, {"Pause", 12, 14},
    {"DbSeekLt", 12, 122}, {"DbSeekGt", 12, 121}, {"DbSeekLast", 12, 124}, {"DbSeekFirst", 12, 123},
    {"DbSeekPrevEq", 12, 128}, {"DbSeekNextEq", 12, 127}, {"DbSeekPrev", 12, 126}, {"DbSeekNext", 12, 125},
    {"DbSeek", 12, 120}, {"DbInsert", 12, 101}, {"DbGet", 12, 93}, {"DbPut", 12, 92}, {"DbDelete", 12, 94},
    {"DbSkip", 12, 97}, {"DbAccess", 12, 99}, {"DbRewind", 12, 95}, {"DbEof", 12, 96}, {"DbFlush", 12, 104},
    {"DbTruncate", 12, 98}, {"DbEofSet", 12, 100}, {"RtlIsRtlUnicode", 12, 375}, {"RtlGetRtlBuildNumber", 12, 374},
    {"TTYKeyHit", 12, 353}, {"TTYKeyWait", 12, 352}, {"TTYKeyGet", 13, 351}, {"TTYKeysFlush", 12, 370},
    {"TTYGetString", 13, 367}, {"TTYSetTitleBarText", 12, 354}, {"TTYHide", 12, 363}, {"TTYShow", 12, 364},
    {"RtlSystem", 13, 350}, {"RtlLtoS", 0x4C, 355}, {"RtlLtoSx", 0x4C, 357}, {"RtlStoL", 0x4C, 356},
    {"RtlStoLx", 0x4C, 358}, {"RtlReverse", 12, 19}, {"RtlSortAscending", 12, 17}, {"RtlSortDescending", 12, 18},
    {"RtlToUpperString", 0x4C, 359}, {"RtlToLowerString", 0x4C, 360}, {"RtlParseString", 0x4C, 368},
    {"RtlGetCutPoint", 0x4C, 361}, {"RtlSetCutPoint", 12, 362}, {"RtlGetCommandLine", 0x4C, 365},
    {"RtlGetCommandArguments", 0x4C, 366}, {"RtlTrimSolutions", 12, 369}, {"___QVCONSTR", 0x52, 20},
    {"___BIGWSUPPORT", 0x52, 0}, {"RtlIsPowerOf2", 12, 372}, {"RtlSquareRoot", 0x4C, 373},
};

// Reads the type pointer of a node that has one. The payload begins 30 bytes into the node, so a
// change to the fields before it moves this offset and the others like it below.
const void* typePayload(const VeskSymbNode* n) { return *(const void* const*)((const char*)n + 30); }

TEST(Symbols, ChainOf73NodesInOrder) {
  EXPECT_EQ(ZqRTLSymbols.words[0], 12u);
  EXPECT_EQ(ZqRTLSymbols.words[1], 0u);
  EXPECT_EQ(ZqRTLSymbols.words[2], 1u);
  // The nodes whose payload is a single type pointer. Being listed here also selects the 4-byte
  // payload size below. P refers to the union it belongs to, and both hidden constants are typed
  // as T_H.
  std::map<std::string, const void*> types = {{"I", &T_H},         {"L32", &T_L32}, {"L", &T_L},
                                              {"S", &T_S},         {"R", &T_R},     {"U", &T_U},
                                              {"P", &T_U},         {"Ascii", &T_FILEASCII},
                                              {"Bin", &T_FILEBIN}, {"___QVCONSTR", &T_H},
                                              {"___BIGWSUPPORT", &T_H}};
  const VeskSymbNode* n = ZqRTLSymbols.first;
  size_t i = 0;
  // Stops at the end of the chain or of the expected table, whichever comes first. A short chain
  // leaves i below 73 and a long one leaves n non-null, so the two checks after the loop tell
  // these cases apart.
  for (; n && i < sizeof kChain / sizeof kChain[0]; n = n->next, ++i) {
    const Expected& e = kChain[i];
    SCOPED_TRACE(e.name);
    EXPECT_STREQ(n->name, e.name);
    EXPECT_EQ(n->kind, e.kind);
    EXPECT_EQ(n->value, e.value);
    EXPECT_EQ(n->module, 0u);
    EXPECT_EQ(n->length, 0u);
    EXPECT_EQ(n->line, 0u);
    EXPECT_EQ(n->column, 0u);
    EXPECT_EQ(n->flags, e.kind == 0x52 ? 0 : 1);  // the hidden constants are not public
    // The payload, then the name copy right behind it.
    size_t payload = 0;
    // A node that is neither in the type map nor a routine, such as Nil, keeps payload 0, and its
    // name starts directly at offset 30.
    if (types.count(e.name)) {
      EXPECT_EQ(typePayload(n), types[e.name]);
      payload = 4;
    } else if (VESK_SYMB_IS_ROUTINE(n->kind)) {
      const unsigned* r = (const unsigned*)((const char*)n + 30);
      EXPECT_EQ(r[0], 0u);  // no calling convention given
      // Two words of head, the second being the parameter count, then 8 bytes for each parameter.
      // RtlLtoS has two parameters, so its payload is 8 + 16 = 24 bytes and its name starts at
      // offset 54.
      payload = 8 + 8 * r[1];
    }
    // Compares addresses, not text: the name pointer must lead into the node itself, which also
    // confirms the payload size worked out above.
    EXPECT_EQ(n->name, (const char*)n + 30 + payload);
  }
  EXPECT_EQ(i, 73u);
  EXPECT_EQ(n, nullptr);  // the chain ends with a null link
}

// Walks the chain and ticks off each expected list as its routine is found. Types are compared by
// address, so an equal descriptor at another address would not do.
TEST(Symbols, ParameterLists) {
  const void *I = &T_H, *S = &T_S, *L = &T_L, *SA = &T_STARR, *radix = &rtlTypeRadix, *pos = &rtlTypePositive;
  const unsigned in = 51, out = 52;
  std::map<std::string, std::vector<std::pair<unsigned, const void*>>> lists = {
      {"RtlGetRtlBuildNumber", {{out, I}}},
      {"TTYKeyGet", {{out, I}}},
      {"TTYGetString", {{out, S}}},
      {"RtlSystem", {{in, S}}},
      {"RtlLtoS", {{in, L}, {out, S}}},
      {"RtlLtoSx", {{in, L}, {in, radix}, {out, S}}},
      {"RtlStoL", {{in, S}, {out, L}}},
      {"RtlStoLx", {{in, S}, {in, radix}, {out, L}}},
      {"RtlToUpperString", {{in, S}, {out, S}}},
      {"RtlToLowerString", {{in, S}, {out, S}}},
      {"RtlParseString", {{in, S}, {in, S}, {out, SA}}},
      {"RtlGetCutPoint", {{out, I}}},
      {"RtlSetCutPoint", {{in, I}}},
      {"RtlGetCommandLine", {{out, S}}},
      {"RtlGetCommandArguments", {{out, SA}}},
      {"RtlTrimSolutions", {{in, pos}}},
      {"RtlIsPowerOf2", {{in, L}}},
      {"RtlSquareRoot", {{in, L}, {out, L}}},
  };
  int routines = 0;
  for (const VeskSymbNode* n = ZqRTLSymbols.first; n; n = n->next) {
    if (!VESK_SYMB_IS_ROUTINE(n->kind)) continue;
    ++routines;
    SCOPED_TRACE(n->name);
    const unsigned* r = (const unsigned*)((const char*)n + 30);
    auto it = lists.find(n->name);
    if (it == lists.end()) {
      // A routine without an entry in the map must carry no parameters, so giving one a parameter
      // list means adding it above.
      EXPECT_EQ(r[1], 0u);  // typed by the analyser itself
      continue;
    }
    ASSERT_EQ(r[1], it->second.size());
    // The parameter entries start right after the two head words, each with a mode and a type, in
    // declaration order.
    const VeskSymbParam* p = (const VeskSymbParam*)(r + 2);
    for (size_t k = 0; k < it->second.size(); ++k) {
      EXPECT_EQ(p[k].mode, it->second[k].first);
      EXPECT_EQ(p[k].type, it->second[k].second);
    }
    // Removing the entry makes the final emptiness check report a routine that never appeared. It
    // also makes a second node of the same name with parameters fail, since no list is left for
    // it.
    lists.erase(it);
  }
  EXPECT_TRUE(lists.empty());
  // Of the 73 nodes, 12 are not routines: eight types, P, Nil and the two hidden constants.
  EXPECT_EQ(routines, 61);
}

}  // namespace
