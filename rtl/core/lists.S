// The nondeterministic routines of list variables and of field lists: the routine skeleton over
// their C++ steps (lists.cpp).
#include "lists.h"
#include "skeleton.h"

        RTL_NONDET Zqpred_memberl, rtlMemberlStep, 12, RTL_LIST_STEP_STATE_BYTES
        RTL_NONDET Zqpred_nmemberl, rtlNmemberlStep, 12, RTL_LIST_STEP_STATE_BYTES
        RTL_NONDET Zqpred_llenl, rtlLlenlStep, 12, RTL_LIST_STEP_STATE_BYTES
        RTL_NONDET Zqpred_appendl, rtlAppendlStep, 16, RTL_LIST_STEP_STATE_BYTES
        RTL_NONDET Zqpred_lforce, rtlLforceStep, 8, RTL_LIST_STEP_STATE_BYTES
        RTL_NONDET Zqpred_lelim, rtlLelimStep, 8, RTL_LIST_STEP_STATE_BYTES
        RTL_NONDET rtlListLtov, rtlListLtovStep, 12, RTL_LIST_STEP_STATE_BYTES
        RTL_NONDET rtlFieldsForce, rtlFieldsForceStep, 8, RTL_LIST_STEP_STATE_BYTES
        RTL_NONDET rtlFieldsElim, rtlFieldsElimStep, 8, RTL_LIST_STEP_STATE_BYTES
        RTL_NONDET rtlFieldsDiffer, rtlFieldsDifferStep, 12, RTL_LIST_STEP_STATE_BYTES
        .hidden rtlListSettle
        .hidden rtlListDiffer
        RTL_NONDET rtlListSettle, rtlListSettleStep, 12, RTL_LIST_STEP_STATE_BYTES
        RTL_NONDET rtlListDiffer, rtlListDifferStep, 12, RTL_LIST_STEP_STATE_BYTES

        .section .note.GNU-stack,"",@progbits
