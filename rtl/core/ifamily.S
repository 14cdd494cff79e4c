// The nondeterministic exports of the I family: the routine skeleton over their C++ steps
// (ifamily.cpp).
#include "ifamily.h"
#include "skeleton.h"

        RTL_NONDET Zqpred_helim, rtlHElimStep, 4, RTL_I_STEP_STATE_BYTES
        RTL_NONDET Zqpred_hforce, rtlHForceStep, 4, RTL_I_STEP_STATE_BYTES
        RTL_NONDET Zqpred_hltov, rtlHLtovStep, 8, RTL_I_STEP_STATE_BYTES
        RTL_NONDET Zqpred_hvtov, rtlHVtovStep, 8, RTL_I_STEP_STATE_BYTES

        .section .note.GNU-stack,"",@progbits
