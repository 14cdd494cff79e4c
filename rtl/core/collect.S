// Zqpred_allsols: the routine skeleton over its C++ step (collect.cpp).
#include "collect.h"
#include "skeleton.h"

        RTL_NONDET Zqpred_allsols, rtlAllsolsStep, 20, RTL_COLLECT_STEP_STATE_BYTES

        .section .note.GNU-stack,"",@progbits
