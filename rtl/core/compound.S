// The nondeterministic exports of tuples and arrays: the routine skeleton over their C++ steps
// (compound.cpp).
#include "compound.h"
#include "skeleton.h"

        RTL_NONDET Zqpred_cforce, rtlCForceStep, 8, RTL_COMPOUND_STEP_STATE_BYTES
        RTL_NONDET Zqpred_celim, rtlCElimStep, 8, RTL_COMPOUND_STEP_STATE_BYTES
        RTL_NONDET Zqpred_aforce, rtlAForceStep, 4, RTL_COMPOUND_STEP_STATE_BYTES
        RTL_NONDET Zqpred_aforce_h, rtlAForceHStep, 4, RTL_COMPOUND_STEP_STATE_BYTES
        RTL_NONDET Zqpred_aelim, rtlAElimStep, 4, RTL_COMPOUND_STEP_STATE_BYTES
        RTL_NONDET Zqpred_aelim_h, rtlAElimHStep, 4, RTL_COMPOUND_STEP_STATE_BYTES
        RTL_NONDET Zqpred_aixvtov, rtlAixvtovStep, 8, RTL_COMPOUND_STEP_STATE_BYTES
        RTL_NONDET rtlTupleLtov, rtlTupleLtovStep, 12, RTL_COMPOUND_STEP_STATE_BYTES
        RTL_NONDET rtlArrayLtov, rtlArrayLtovStep, 12, RTL_COMPOUND_STEP_STATE_BYTES
        RTL_NONDET rtlTupleVtov, rtlTupleVtovStep, 8, RTL_COMPOUND_STEP_STATE_BYTES
        RTL_NONDET rtlArrayVtov, rtlArrayVtovStep, 8, RTL_COMPOUND_STEP_STATE_BYTES
        RTL_NONDET rtlIndexLabel, rtlIndexLabelStep, 4, RTL_COMPOUND_STEP_STATE_BYTES

        .section .note.GNU-stack,"",@progbits
