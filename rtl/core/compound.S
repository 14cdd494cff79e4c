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

        .section .note.GNU-stack,"",@progbits
