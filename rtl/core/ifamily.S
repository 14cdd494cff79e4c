// The nondeterministic exports of the I family: the routine skeleton over their C++ steps
// (ifamily.cpp).
#include "ifamily.h"
#include "skeleton.h"

        RTL_NONDET Zqpred_helim, rtlHElimStep, 4, RTL_I_STEP_STATE_BYTES
        RTL_NONDET Zqpred_hforce, rtlHForceStep, 4, RTL_I_STEP_STATE_BYTES
        RTL_NONDET Zqpred_hvtov, rtlHVtovStep, 8, RTL_I_STEP_STATE_BYTES

// Labelling a variable that is fixed already is the common case once a search has fixed the
// variables it depends on: rtlHLtovFixed (cdecl, returns 1 with the value stored) settles it
// without the skeleton's frame, an ordinary return that pops the arguments, as the skeleton's
// own return is when the step succeeds without choice points.  Otherwise the stack is as it was
// at the call, and the routine is the skeleton over rtlHLtovStep.
        .hidden rtlHLtovFixed
        .text
        .globl Zqpred_hltov
        .type Zqpred_hltov, @function
        .p2align 4
Zqpred_hltov:
        pushl %ebp
        movl %esp, %ebp
        andl $-16, %esp
        subl $8, %esp
        pushl 12(%ebp)                      // out
        pushl 8(%ebp)                       // cell
        call rtlHLtovFixed
        movl %ebp, %esp
        popl %ebp
        testl %eax, %eax
        jz 1f
        ret $8                              // EAX = 1, the routine's result
1:      call rtlNondetEnterLocal
        .long rtlHLtovStep - .
        .long 8
        .long RTL_I_STEP_STATE_BYTES
        .size Zqpred_hltov, . - Zqpred_hltov

        .section .note.GNU-stack,"",@progbits
