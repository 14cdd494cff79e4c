// The nondeterministic routines of union variables: the routine skeleton over their C++ steps
// (unions.cpp).
#include "unions.h"
#include "skeleton.h"

        RTL_NONDET Zqpred_uforce, rtlUforceStep, 8, RTL_UNION_STEP_STATE_BYTES
        RTL_NONDET Zqpred_uelim, rtlUelimStep, 8, RTL_UNION_STEP_STATE_BYTES
        RTL_NONDET rtlUnionLtov, rtlUnionLtovStep, 12, RTL_UNION_STEP_STATE_BYTES
        RTL_NONDET rtlUnionVtov, rtlUnionVtovStep, 8, RTL_UNION_STEP_STATE_BYTES
        .hidden rtlUnionSettle
        RTL_NONDET rtlUnionSettle, rtlUnionSettleStep, 12, RTL_UNION_STEP_STATE_BYTES

        .section .note.GNU-stack,"",@progbits
