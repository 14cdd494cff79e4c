// The predefined type descriptors.
#include "rtl_types.h"

namespace {

const unsigned char kStatic = 0;  // mark and reserved bytes of static data

RtlFieldList1 payloadR = {{8, 1}, {{"r", &T_R, 0}}};
RtlFieldList1 payloadS = {{4, 1}, {{"s", &T_S, 0}}};
RtlFieldList2 payloadP = {{8, 2}, {{"h", &T_U, 0}, {"t", &T_U, 0}}};

}  // namespace

extern "C" {

RtlTypeDescI T_H = {{RtlKindI, 0x00, kStatic, kStatic}, -2147483647 - 1, 2147483647, nullptr};
RtlTypeDescL T_L = {{RtlKindL, 0x24, kStatic, kStatic}, nullptr, nullptr};
RtlTypeDesc T_S = {RtlKindS, 0xA4, kStatic, kStatic};
RtlTypeDesc T_R = {RtlKindR, 0xA0, kStatic, kStatic};
// The "P" alternative's payload refers back to T_U; its address is stored when the library is
// loaded (below), the static image holds 0.
RtlTypeDescUnion3 T_U = {{RtlKindUnion, 0x94, kStatic, kStatic},
                         3,
                         {{"R", &payloadR.head}, {"S", &payloadS.head}, {"P", nullptr}}};
RtlTypeDescArray T_STARR = {{RtlKindArray, 0xA0, kStatic, kStatic}, -1, &rtlTypeIndex, &T_S};
RtlTypeDescFile1 T_FILEBIN = {{RtlKindFile, 0xE0, kStatic, kStatic}, 0, {{4, 1}, {{nullptr, &T_HBIN, 0}}}};
RtlTypeDescFile1 T_FILEASCII = {{RtlKindFile, 0xE0, kStatic, kStatic}, 0, {{4, 1}, {{nullptr, &T_S, 0}}}};
RtlTypeDescI T_HBIN = {{RtlKindI, 0x00, kStatic, kStatic}, 0, 255, nullptr};
RtlTypeDescFile1 T_FILEUTF8 = {{RtlKindFile, 0xE0, kStatic, kStatic}, 0, {{4, 1}, {{nullptr, &T_S, 0}}}};
RtlTypeDescL32 T_L32 = {{RtlKindL32, 0x20, kStatic, kStatic}, -2147483647 - 1, 2147483647};

RtlTypeDescI rtlTypeRadix = {{RtlKindI, 0, 0, 0}, 2, 36, nullptr};
RtlTypeDescI rtlTypeIndex = {{RtlKindI, 0, 0, 0}, 0, 2147483647, nullptr};
RtlTypeDescI rtlTypePositive = {{RtlKindI, 0, 0, 0}, 1, 2147483647, nullptr};

}  // extern "C"

namespace {

struct LinkUniversalUnion {
  LinkUniversalUnion() { T_U.alternatives[2].payload = &payloadP.head; }
} linkUniversalUnion;

}  // namespace
