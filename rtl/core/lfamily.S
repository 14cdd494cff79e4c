// The nondeterministic exports of the L and L32 families: the routine skeleton over their C++
// steps (lfamily.cpp).
#include "lfamily.h"
#include "skeleton.h"

        RTL_NONDET Zqpred_l32force, rtlL32ForceStep, 4, RTL_L_STEP_STATE_BYTES
        RTL_NONDET Zqpred_l32force_asc, rtlL32ForceAscStep, 4, RTL_L_STEP_STATE_BYTES
        RTL_NONDET Zqpred_l32elim, rtlL32ElimStep, 4, RTL_L_STEP_STATE_BYTES
        RTL_NONDET rtlL32ValueOf, rtlL32ValueStep, 8, RTL_L_STEP_STATE_BYTES
        RTL_NONDET rtlL32DomainForce, rtlL32DomainStep, 8, RTL_L_STEP_STATE_BYTES
        RTL_NONDET Zqpred_iforce, rtlLForceStep, 4, RTL_L_STEP_STATE_BYTES
        RTL_NONDET Zqpred_iforce_asc, rtlLForceAscStep, 4, RTL_L_STEP_STATE_BYTES
        RTL_NONDET Zqpred_ielim, rtlLElimStep, 4, RTL_L_STEP_STATE_BYTES
        RTL_NONDET rtlLValueOf, rtlLValueStep, 8, RTL_L_STEP_STATE_BYTES
        RTL_NONDET rtlLDomainForce, rtlLDomainStep, 8, RTL_L_STEP_STATE_BYTES
        RTL_NONDET rtlL32ForceSolved, rtlL32ForceSolvedStep, 4, RTL_L_STEP_STATE_BYTES
        RTL_NONDET rtlLForceSolved, rtlLForceSolvedStep, 4, RTL_L_STEP_STATE_BYTES
        RTL_NONDET rtlL32Enumerate, rtlL32EnumerateStep, 4, RTL_L_STEP_STATE_BYTES
        RTL_NONDET rtlLEnumerate, rtlLEnumerateStep, 4, RTL_L_STEP_STATE_BYTES
        RTL_NONDET Zqpred_ForceParams, rtlForceParamsStep, 4, RTL_L_STEP_STATE_BYTES

        .section .note.GNU-stack,"",@progbits
