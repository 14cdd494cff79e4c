// The nondeterministic operations of the type-dispatching layer.  Each asks its resolver
// (dispatch.cpp) for the family's routine and jumps to it with the caller's arguments in place,
// so that the family's choice points are pushed under the caller exactly as if the caller had
// called the family's routine itself.  The resolver answers the routine in EAX and, in EDX, 1
// when the routine does not take the type: the return address then moves up over the type
// argument.  The resolver raises the run-time error of a kind without a routine.
#include "skeleton.h"

        .macro RTL_DISPATCH name, resolver
        .text
        .globl \name
        .type \name, @function
        .p2align 4
\name:
        pushl 4(%esp)
        call \resolver
        addl $4, %esp
        testl %edx, %edx
        jz 1f
        popl %ecx
        movl %ecx, (%esp)
1:      jmp *%eax
        .size \name, . - \name
        .endm

        RTL_DISPATCH Zqpred_tltov, rtlResolveTltov
        RTL_DISPATCH Zqpred_tvtov, rtlResolveTvtov
        RTL_DISPATCH Zqpred_telim, rtlResolveTelim
        RTL_DISPATCH Zqpred_tforce, rtlResolveTforce

// Every value of an L32 range and of an L range with both bounds.
        .hidden rtlL32Vtov
        .hidden rtlLVtov
        RTL_NONDET rtlL32Vtov, rtlL32VtovStep, 8, 8
        RTL_NONDET rtlLVtov, rtlLVtovStep, 8, 8

        .section .note.GNU-stack,"",@progbits
