// The export interface of the run-time library: every export's ordinal, name and calling
// convention, in one list.  The loader's name/ordinal table (exports.cpp) and the Windows module
// definition file (tools/gen_def.py writes rtl/ZqRTL.def) are made from it.
//
// ZQ_EXPORT(ordinal, name, convention, argument bytes, built):
//   DATA   a data export;
//   STD    the callee removes its argument bytes (stdcall);
//   CDECL  the caller removes the arguments (66, and the variadic 300 and 301);
//   REG    operands in registers (302, 303);
//   MATH   stdcall exported under the decorated name "_name@bytes".
//   built  Y when the library implements it, N when the export is present but raises run-time
//          error 1007 ("Attempt to execute an unimplemented feature") with its stack balanced;
//          data exports not yet built are left out of the table.
// Ordinals are part of the binary interface of every compiled module: never reuse or renumber.
#pragma once

// Visibility of the library's functions and data: on Windows the module definition file names
// the exports; elsewhere they are the symbols of default visibility.
#ifndef ZQRTL_API
#ifdef _WIN32
#define ZQRTL_API
#else
#define ZQRTL_API __attribute__((visibility("default")))
#endif
#endif

#define ZQRTL_EXPORTS(ZQ_EXPORT) \
  ZQ_EXPORT(1, T_H, DATA, 0, Y) \
  ZQ_EXPORT(2, T_L, DATA, 0, Y) \
  ZQ_EXPORT(3, T_S, DATA, 0, Y) \
  ZQ_EXPORT(4, T_R, DATA, 0, Y) \
  ZQ_EXPORT(5, T_U, DATA, 0, Y) \
  ZQ_EXPORT(6, MNEXT, DATA, 0, Y) \
  ZQ_EXPORT(7, CP, DATA, 0, Y) \
  ZQ_EXPORT(8, STW, DATA, 0, Y) \
  ZQ_EXPORT(9, T_STARR, DATA, 0, Y) \
  ZQ_EXPORT(10, dupl, STD, 16, Y) \
  ZQ_EXPORT(11, Abs, MATH, 12, Y) \
  ZQ_EXPORT(12, Acos, MATH, 12, Y) \
  ZQ_EXPORT(13, Asin, MATH, 12, Y) \
  ZQ_EXPORT(14, Pause, STD, 4, Y) \
  ZQ_EXPORT(15, T_FILEBIN, DATA, 0, Y) \
  ZQ_EXPORT(16, T_FILEASCII, DATA, 0, Y) \
  ZQ_EXPORT(17, SortAscending, STD, 12, Y) \
  ZQ_EXPORT(18, SortDescending, STD, 12, Y) \
  ZQ_EXPORT(19, RTLReverseT, STD, 12, Y) \
  ZQ_EXPORT(20, Setchoice, STD, 8, Y) \
  ZQ_EXPORT(21, Fail, STD, 0, Y) \
  ZQ_EXPORT(22, Init, STD, 8, Y) \
  ZQ_EXPORT(23, Success, STD, 0, Y) \
  ZQ_EXPORT(24, Terminate, STD, 0, Y) \
  ZQ_EXPORT(25, Zqpred_allsols, STD, 20, Y) \
  ZQ_EXPORT(26, tprintl, STD, 8, Y) \
  ZQ_EXPORT(27, TprintV, STD, 8, Y) \
  ZQ_EXPORT(28, TpriresL, STD, 12, Y) \
  ZQ_EXPORT(29, TpriresV, STD, 12, Y) \
  ZQ_EXPORT(30, T_HBIN, DATA, 0, Y) \
  ZQ_EXPORT(31, printrv, STD, 8, Y) \
  ZQ_EXPORT(32, Atan2, MATH, 20, Y) \
  ZQ_EXPORT(33, priresrv, STD, 12, Y) \
  ZQ_EXPORT(34, onesol, STD, 8, Y) \
  ZQ_EXPORT(35, Atan, MATH, 12, Y) \
  ZQ_EXPORT(36, Zqpred_ForceParams, STD, 4, Y) \
  ZQ_EXPORT(37, resredir, STD, 4, Y) \
  ZQ_EXPORT(38, T_FILEUTF8, DATA, 0, Y) \
  ZQ_EXPORT(39, printl64v, STD, 8, Y) \
  ZQ_EXPORT(40, iovarass, STD, 16, Y) \
  ZQ_EXPORT(41, sltll, STD, 8, Y) \
  ZQ_EXPORT(42, sgtll, STD, 8, Y) \
  ZQ_EXPORT(43, sltell, STD, 8, Y) \
  ZQ_EXPORT(44, sgtell, STD, 8, Y) \
  ZQ_EXPORT(45, snell, STD, 8, Y) \
  ZQ_EXPORT(46, seqll, STD, 8, Y) \
  ZQ_EXPORT(47, Ceil, MATH, 12, Y) \
  ZQ_EXPORT(48, Cos, MATH, 12, Y) \
  ZQ_EXPORT(49, Cosh, MATH, 12, Y) \
  ZQ_EXPORT(50, Exp, MATH, 12, Y) \
  ZQ_EXPORT(51, ZqRTLGetBuildNumber, STD, 0, Y) \
  ZQ_EXPORT(52, seqlv, STD, 8, Y) \
  ZQ_EXPORT(53, sltvv, STD, 8, Y) \
  ZQ_EXPORT(54, sgtvv, STD, 8, Y) \
  ZQ_EXPORT(55, sltevv, STD, 8, Y) \
  ZQ_EXPORT(56, sgtevv, STD, 8, Y) \
  ZQ_EXPORT(57, snevv, STD, 8, Y) \
  ZQ_EXPORT(58, seqvv, STD, 8, Y) \
  ZQ_EXPORT(59, ZqRTLSymbols, DATA, 0, Y) \
  ZQ_EXPORT(60, teqvv, STD, 12, Y) \
  ZQ_EXPORT(61, teqll, STD, 12, Y) \
  ZQ_EXPORT(62, tnell, STD, 12, Y) \
  ZQ_EXPORT(63, Zqpred_tltov, STD, 12, Y) \
  ZQ_EXPORT(64, Zqpred_tvtov, STD, 8, Y) \
  ZQ_EXPORT(65, teqlv, STD, 12, Y) \
  ZQ_EXPORT(66, ZqRtlAllocHeap, CDECL, 4, Y) \
  ZQ_EXPORT(67, tinitl, STD, 8, Y) \
  ZQ_EXPORT(68, Zqpred_telim, STD, 8, Y) \
  ZQ_EXPORT(69, Zqpred_tforce, STD, 8, Y) \
  ZQ_EXPORT(70, tkwakes, STD, 8, Y) \
  ZQ_EXPORT(71, bigkwakes, STD, 4, Y) \
  ZQ_EXPORT(72, Zqpred_ielim, STD, 4, Y) \
  ZQ_EXPORT(73, Zqpred_iforce, STD, 4, Y) \
  ZQ_EXPORT(74, Zqpred_aelim, STD, 4, Y) \
  ZQ_EXPORT(75, Zqpred_aforce, STD, 4, Y) \
  ZQ_EXPORT(76, akwakes, STD, 4, Y) \
  ZQ_EXPORT(77, Zqpred_celim, STD, 8, Y) \
  ZQ_EXPORT(78, Zqpred_cforce, STD, 8, Y) \
  ZQ_EXPORT(79, ckwakes, STD, 8, Y) \
  ZQ_EXPORT(80, reql, STD, 16, Y) \
  ZQ_EXPORT(81, rnel, STD, 16, Y) \
  ZQ_EXPORT(82, rltel, STD, 16, Y) \
  ZQ_EXPORT(83, rltl, STD, 16, Y) \
  ZQ_EXPORT(84, Zqpred_iforce_asc, STD, 4, Y) \
  ZQ_EXPORT(85, Zqpred_filelo, STD, 8, Y) \
  ZQ_EXPORT(86, filevi, STD, 8, Y) \
  ZQ_EXPORT(87, Floor, MATH, 12, Y) \
  ZQ_EXPORT(88, Zqpred_aelim_h, STD, 4, Y) \
  ZQ_EXPORT(89, Zqpred_aforce_h, STD, 4, Y) \
  ZQ_EXPORT(90, dbopen, STD, 16, Y) \
  ZQ_EXPORT(91, dbclose, STD, 4, Y) \
  ZQ_EXPORT(92, dbput, STD, 8, Y) \
  ZQ_EXPORT(93, dbget, STD, 8, Y) \
  ZQ_EXPORT(94, dbdelete, STD, 4, Y) \
  ZQ_EXPORT(95, dbrewind, STD, 4, Y) \
  ZQ_EXPORT(96, dbeof, STD, 4, Y) \
  ZQ_EXPORT(97, dbskip, STD, 8, Y) \
  ZQ_EXPORT(98, dbreset, STD, 4, Y) \
  ZQ_EXPORT(99, dbaccess, STD, 8, Y) \
  ZQ_EXPORT(100, dbeofset, STD, 4, Y) \
  ZQ_EXPORT(101, dbinsert, STD, 8, Y) \
  ZQ_EXPORT(102, dbmax, STD, 8, Y) \
  ZQ_EXPORT(103, dbmin, STD, 8, Y) \
  ZQ_EXPORT(104, GetModuleState, STD, 4, Y) \
  ZQ_EXPORT(105, dbindex, STD, 16, Y) \
  ZQ_EXPORT(106, Log10, MATH, 12, Y) \
  ZQ_EXPORT(107, Zqpred_lelim, STD, 8, Y) \
  ZQ_EXPORT(108, Zqpred_lforce, STD, 8, Y) \
  ZQ_EXPORT(109, lkwakes, STD, 8, Y) \
  ZQ_EXPORT(110, dball, STD, 8, Y) \
  ZQ_EXPORT(111, sindexv, STD, 12, Y) \
  ZQ_EXPORT(112, newindex, STD, 8, Y) \
  ZQ_EXPORT(113, cinitv, STD, 8, Y) \
  ZQ_EXPORT(114, uinitv, STD, 12, Y) \
  ZQ_EXPORT(115, utestl, STD, 16, Y) \
  ZQ_EXPORT(116, ltestl, STD, 12, Y) \
  ZQ_EXPORT(117, ainitv, STD, 12, Y) \
  ZQ_EXPORT(118, linitv, STD, 8, Y) \
  ZQ_EXPORT(119, atestinject, STD, 8, Y) \
  ZQ_EXPORT(120, RtoH, STD, 12, Y) \
  ZQ_EXPORT(121, membvi, STD, 12, Y) \
  ZQ_EXPORT(122, Zqpred_membvo, STD, 12, Y) \
  ZQ_EXPORT(123, Zqpred_memberl, STD, 12, Y) \
  ZQ_EXPORT(124, Zqpred_nmemberl, STD, 12, Y) \
  ZQ_EXPORT(125, newrelt, STD, 12, Y) \
  ZQ_EXPORT(126, newrelf, STD, 12, Y) \
  ZQ_EXPORT(127, scontv, STD, 8, Y) \
  ZQ_EXPORT(128, sconttl, STD, 8, Y) \
  ZQ_EXPORT(129, scontfl, STD, 8, Y) \
  ZQ_EXPORT(130, llenv, STD, 8, Y) \
  ZQ_EXPORT(131, Zqpred_llenl, STD, 12, Y) \
  ZQ_EXPORT(132, slenv, STD, 8, Y) \
  ZQ_EXPORT(133, flen, STD, 8, Y) \
  ZQ_EXPORT(134, sappendv, STD, 12, Y) \
  ZQ_EXPORT(135, appendv, STD, 16, Y) \
  ZQ_EXPORT(136, Zqpred_appendl, STD, 16, Y) \
  ZQ_EXPORT(137, cnvtype, STD, 16, Y) \
  ZQ_EXPORT(138, Zqpred_newindeces, STD, 8, Y) \
  ZQ_EXPORT(139, Zqpred_aixvtov, STD, 8, Y) \
  ZQ_EXPORT(140, acontv, STD, 12, Y) \
  ZQ_EXPORT(141, acontll, STD, 8, Y) \
  ZQ_EXPORT(142, ancontll, STD, 8, Y) \
  ZQ_EXPORT(143, acontvr, STD, 12, Y) \
  ZQ_EXPORT(144, ancontlv, STD, 8, Y) \
  ZQ_EXPORT(145, ancontlvr, STD, 12, Y) \
  ZQ_EXPORT(146, tltvv, STD, 12, Y) \
  ZQ_EXPORT(147, tltevv, STD, 12, Y) \
  ZQ_EXPORT(148, tgtvv, STD, 12, Y) \
  ZQ_EXPORT(149, tgtevv, STD, 12, Y) \
  ZQ_EXPORT(150, Zqpred_uelim, STD, 8, Y) \
  ZQ_EXPORT(151, Zqpred_uforce, STD, 8, Y) \
  ZQ_EXPORT(152, ukwakes, STD, 8, Y) \
  ZQ_EXPORT(153, selim, STD, 4, Y) \
  ZQ_EXPORT(154, sforce, STD, 4, Y) \
  ZQ_EXPORT(155, lnotinav, STD, 12, Y) \
  ZQ_EXPORT(156, talldifferent, STD, 12, Y) \
  ZQ_EXPORT(157, halldifferent, STD, 8, Y) \
  ZQ_EXPORT(158, ialldifferent, STD, 8, Y) \
  ZQ_EXPORT(159, Log, MATH, 12, Y) \
  ZQ_EXPORT(160, hallascending, STD, 8, Y) \
  ZQ_EXPORT(161, iallascending, STD, 8, Y) \
  ZQ_EXPORT(162, Mod, MATH, 20, Y) \
  ZQ_EXPORT(163, halldescending, STD, 8, Y) \
  ZQ_EXPORT(164, ialldescending, STD, 8, Y) \
  ZQ_EXPORT(165, Pow, MATH, 20, Y) \
  ZQ_EXPORT(166, hascending, STD, 8, Y) \
  ZQ_EXPORT(167, iascending, STD, 8, Y) \
  ZQ_EXPORT(168, RegisterQueryDoneCallback, STD, 4, Y) \
  ZQ_EXPORT(169, hdescending, STD, 8, Y) \
  ZQ_EXPORT(170, idescending, STD, 8, Y) \
  ZQ_EXPORT(171, aallascending, STD, 4, Y) \
  ZQ_EXPORT(172, aalldescending, STD, 4, Y) \
  ZQ_EXPORT(173, aascending, STD, 4, Y) \
  ZQ_EXPORT(174, adescending, STD, 4, Y) \
  ZQ_EXPORT(175, ieqll, STD, 4, Y) \
  ZQ_EXPORT(176, inell, STD, 4, Y) \
  ZQ_EXPORT(177, iltell, STD, 4, Y) \
  ZQ_EXPORT(178, ralldifferent, STD, 8, Y) \
  ZQ_EXPORT(179, rallascending, STD, 8, Y) \
  ZQ_EXPORT(180, ralldescending, STD, 8, Y) \
  ZQ_EXPORT(181, rascending, STD, 8, Y) \
  ZQ_EXPORT(182, rdescending, STD, 8, Y) \
  ZQ_EXPORT(183, salldifferent, STD, 8, Y) \
  ZQ_EXPORT(184, sallascending, STD, 8, Y) \
  ZQ_EXPORT(185, salldescending, STD, 8, Y) \
  ZQ_EXPORT(186, sascending, STD, 8, Y) \
  ZQ_EXPORT(187, sdescending, STD, 8, Y) \
  ZQ_EXPORT(188, l32alldifferent, STD, 8, Y) \
  ZQ_EXPORT(189, l32allascending, STD, 8, Y) \
  ZQ_EXPORT(190, l32alldescending, STD, 8, Y) \
  ZQ_EXPORT(191, l32ascending, STD, 8, Y) \
  ZQ_EXPORT(192, l32descending, STD, 8, Y) \
  ZQ_EXPORT(193, aalldifferent, STD, 4, Y) \
  ZQ_EXPORT(194, Round, MATH, 12, Y) \
  ZQ_EXPORT(195, SetCommInfo, STD, 4, Y) \
  ZQ_EXPORT(196, heven, STD, 4, Y) \
  ZQ_EXPORT(197, bigeven, STD, 4, Y) \
  ZQ_EXPORT(198, hodd, STD, 4, Y) \
  ZQ_EXPORT(199, bigodd, STD, 4, Y) \
  ZQ_EXPORT(200, SetModuleState, STD, 4, Y) \
  ZQ_EXPORT(201, isqrt, STD, 8, Y) \
  ZQ_EXPORT(202, bigsqrt, STD, 8, Y) \
  ZQ_EXPORT(203, rsqrt, STD, 12, Y) \
  ZQ_EXPORT(204, Sin, MATH, 12, Y) \
  ZQ_EXPORT(205, Sinh, MATH, 12, Y) \
  ZQ_EXPORT(206, Sqrt, MATH, 12, Y) \
  ZQ_EXPORT(207, Tan, MATH, 12, Y) \
  ZQ_EXPORT(208, Tanh, MATH, 12, Y) \
  ZQ_EXPORT(209, Trunc, MATH, 12, Y) \
  ZQ_EXPORT(249, ltestl_ex, STD, 16, Y) \
  ZQ_EXPORT(250, acontvh, STD, 8, Y) \
  ZQ_EXPORT(270, heql, STD, 12, Y) \
  ZQ_EXPORT(271, hnel, STD, 12, Y) \
  ZQ_EXPORT(272, hltel, STD, 12, Y) \
  ZQ_EXPORT(273, hinitl, STD, 8, Y) \
  ZQ_EXPORT(274, Zqpred_helim, STD, 4, Y) \
  ZQ_EXPORT(275, Zqpred_hforce, STD, 4, Y) \
  ZQ_EXPORT(276, hkwakes, STD, 4, Y) \
  ZQ_EXPORT(277, Zqpred_hltov, STD, 8, Y) \
  ZQ_EXPORT(278, Zqpred_hvtov, STD, 8, Y) \
  ZQ_EXPORT(279, heqlabs, STD, 8, Y) \
  ZQ_EXPORT(280, hnelabs, STD, 8, Y) \
  ZQ_EXPORT(281, hltelabs, STD, 8, Y) \
  ZQ_EXPORT(290, htrailio, STD, 8, Y) \
  ZQ_EXPORT(292, rtrailio, STD, 12, Y) \
  ZQ_EXPORT(293, ptrailio, STD, 12, Y) \
  ZQ_EXPORT(300, HeapRecalc, CDECL, 0, Y) \
  ZQ_EXPORT(301, HeapRecalcSimple, CDECL, 0, Y) \
  ZQ_EXPORT(302, casestrcompare, REG, 0, Y) \
  ZQ_EXPORT(303, casebigcompare, REG, 0, Y) \
  ZQ_EXPORT(330, T_L32, DATA, 0, Y) \
  ZQ_EXPORT(340, ieqll32, STD, 4, Y) \
  ZQ_EXPORT(341, inell32, STD, 4, Y) \
  ZQ_EXPORT(342, iltell32, STD, 4, Y) \
  ZQ_EXPORT(343, Zqpred_l32force, STD, 4, Y) \
  ZQ_EXPORT(344, Zqpred_l32elim, STD, 4, Y) \
  ZQ_EXPORT(345, Zqpred_l32force_asc, STD, 4, Y) \
  ZQ_EXPORT(346, l32kwakes, STD, 4, Y) \
  ZQ_EXPORT(347, L32toH, STD, 8, Y) \
  ZQ_EXPORT(350, System, STD, 4, Y) \
  ZQ_EXPORT(351, KeyGet, STD, 4, Y) \
  ZQ_EXPORT(352, KeyWait, STD, 0, Y) \
  ZQ_EXPORT(353, KeyHit, STD, 0, Y) \
  ZQ_EXPORT(354, SetTitleBarText, STD, 4, Y) \
  ZQ_EXPORT(355, LtoS, STD, 8, Y) \
  ZQ_EXPORT(356, StoL, STD, 8, Y) \
  ZQ_EXPORT(357, LtoSx, STD, 12, Y) \
  ZQ_EXPORT(358, StoLx, STD, 12, Y) \
  ZQ_EXPORT(359, StoUpper, STD, 8, Y) \
  ZQ_EXPORT(360, StoLower, STD, 8, Y) \
  ZQ_EXPORT(361, GetCP, STD, 4, Y) \
  ZQ_EXPORT(362, SetCP, STD, 4, Y) \
  ZQ_EXPORT(363, TTYHide, STD, 0, Y) \
  ZQ_EXPORT(364, TTYShow, STD, 0, Y) \
  ZQ_EXPORT(365, GetCmdLine, STD, 4, Y) \
  ZQ_EXPORT(366, GetCmdArgs, STD, 4, Y) \
  ZQ_EXPORT(367, GetString, STD, 4, Y) \
  ZQ_EXPORT(368, ParseString, STD, 12, Y) \
  ZQ_EXPORT(369, TrimSolutions, STD, 4, Y) \
  ZQ_EXPORT(370, KeysFlush, STD, 0, Y) \
  ZQ_EXPORT(371, QueryExceptionHandler, STD, 0, Y) \
  ZQ_EXPORT(372, IsPowerOf2, STD, 4, Y) \
  ZQ_EXPORT(373, GetPerfectSquareRoot, STD, 8, Y) \
  ZQ_EXPORT(374, RtlGetRtlBuildNumber, STD, 4, Y) \
  ZQ_EXPORT(375, RtlIsRtlUnicode, STD, 0, Y) \
  ZQ_EXPORT(400, BigIntToBig, STD, 8, Y) \
  ZQ_EXPORT(401, BigCopy, STD, 8, Y) \
  ZQ_EXPORT(402, BigBigToInt, STD, 8, Y) \
  ZQ_EXPORT(403, BigToR, STD, 4, Y) \
  ZQ_EXPORT(404, RtoBig, STD, 12, Y) \
  ZQ_EXPORT(405, BigNegB, STD, 8, Y) \
  ZQ_EXPORT(410, BigAddBB, STD, 12, Y) \
  ZQ_EXPORT(411, BigSubBB, STD, 12, Y) \
  ZQ_EXPORT(412, BigMulBB, STD, 12, Y) \
  ZQ_EXPORT(413, BigDivBB, STD, 12, Y) \
  ZQ_EXPORT(414, BigModBB, STD, 12, Y) \
  ZQ_EXPORT(415, BigCompareBB, STD, 8, Y) \
  ZQ_EXPORT(420, BigAddBH, STD, 12, Y) \
  ZQ_EXPORT(421, BigSubBH, STD, 12, Y) \
  ZQ_EXPORT(422, BigMulBH, STD, 12, Y) \
  ZQ_EXPORT(423, BigDivBH, STD, 12, Y) \
  ZQ_EXPORT(424, BigModBH, STD, 12, Y) \
  ZQ_EXPORT(425, BigCompareBH, STD, 8, Y) \
  ZQ_EXPORT(430, BigAddHB, STD, 12, Y) \
  ZQ_EXPORT(431, BigSubHB, STD, 12, Y) \
  ZQ_EXPORT(432, BigMulHB, STD, 12, Y) \
  ZQ_EXPORT(433, BigDivHB, STD, 12, Y) \
  ZQ_EXPORT(434, BigModHB, STD, 12, Y) \
  ZQ_EXPORT(435, BigCompareHB, STD, 8, Y) \
  ZQ_EXPORT(440, BigAddBR, STD, 12, Y) \
  ZQ_EXPORT(441, BigSubBR, STD, 12, Y) \
  ZQ_EXPORT(442, BigMulBR, STD, 12, Y) \
  ZQ_EXPORT(443, BigDivBR, STD, 12, Y) \
  ZQ_EXPORT(445, BigCompareBR, STD, 12, Y) \
  ZQ_EXPORT(450, BigAddRB, STD, 12, Y) \
  ZQ_EXPORT(451, BigSubRB, STD, 12, Y) \
  ZQ_EXPORT(452, BigMulRB, STD, 12, Y) \
  ZQ_EXPORT(453, BigDivRB, STD, 12, Y) \
  ZQ_EXPORT(455, BigCompareRB, STD, 12, Y) \
  ZQ_EXPORT(460, ZqRtlInit, STD, 0, Y) \
  ZQ_EXPORT(461, ZqRtlHeapSave, STD, 0, Y) \
  ZQ_EXPORT(462, ZqRtlHeapRestore, STD, 4, Y) \
  ZQ_EXPORT(463, ZqRtlHeapAllocate, STD, 4, Y)

// Every export's ordinal by its name (RtlOrd_heql, RtlOrd_T_S, ...), for the compiler's libraries
// that emit calls and references by ordinal.
#ifdef __cplusplus
#define ZQ_RTL_ORDINAL_(ordinal, name, convention, argBytes, built) RtlOrd_##name = ordinal,
enum RtlOrdinal { ZQRTL_EXPORTS(ZQ_RTL_ORDINAL_) };
#undef ZQ_RTL_ORDINAL_
#endif

#define ZQRTL_EXPORT_COUNT 303

#ifdef __cplusplus
extern "C" {
#endif

// Conventions of the table below.
enum RtlExportKind { RtlExportData, RtlExportStd, RtlExportCdecl, RtlExportReg, RtlExportMath };

typedef struct RtlExport {
  unsigned ordinal;
  const char* name;  // as exported ("_Sin@12" for the math exports)
  const void* address;
  unsigned char kind;      // RtlExportKind
  unsigned char argBytes;  // removed by the callee (STD, MATH), pushed by the caller (CDECL 66)
  unsigned char built;     // 0: the address raises run-time error 1007 (functions) or is 0 (data)
} RtlExport;

// The table sorted by ordinal, for the module loader; *count receives its length.
ZQRTL_API const RtlExport* __attribute__((__stdcall__)) ZqRtlExportTable(unsigned* count);
// The address of the export with that ordinal or name, or 0 (none, or a data export not built).
ZQRTL_API const void* __attribute__((__stdcall__)) ZqRtlLookupExport(unsigned ordinal);
ZQRTL_API const void* __attribute__((__stdcall__)) ZqRtlLookupExportByName(const char* name);

#ifdef __cplusplus
}
#endif
