// The nondeterministic exports of the I family: the routine skeleton over their C++ steps
// (ifamily.cpp).
#include "skeleton.h"

        RTL_NONDET Zqpred_helim, rtlHElimStep, 4, 16
        RTL_NONDET Zqpred_hforce, rtlHForceStep, 4, 16
        RTL_NONDET Zqpred_hltov, rtlHLtovStep, 8, 16
        RTL_NONDET Zqpred_hvtov, rtlHVtovStep, 8, 16

        .section .note.GNU-stack,"",@progbits
