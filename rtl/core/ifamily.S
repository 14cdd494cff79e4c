// The nondeterministic exports of the I family: the routine skeleton over their C++ steps
// (ifamily.cpp).
#include "ifamily.h"
#include "skeleton.h"

        RTL_NONDET Zqpred_helim, rtlHElimStep, 4, RTL_I_STEP_STATE_BYTES
        RTL_NONDET Zqpred_hforce, rtlHForceStep, 4, RTL_I_STEP_STATE_BYTES
        RTL_NONDET Zqpred_hvtov, rtlHVtovStep, 8, RTL_I_STEP_STATE_BYTES

// Labelling a variable that is fixed already is the common case once a search has fixed the
// variables it depends on, and generated code labels each variable again after every backtrack
// to a choice point before it.  The commonest shapes are settled here without a call: x fixed
// (x = 0 + v), x an alias of a fixed variable, and x an alias of a variable whose remembered way
// (ifamily.cpp) ends at a fixed variable, with every record narrow and no sum beyond 32 bits.
// The way is read only while the table holds as it stands (the checks of memoSync that find
// nothing to do); everything else goes to rtlHLtovFixed (cdecl, returns 1 with the value stored),
// which settles the other fixed cases without the skeleton's frame, an ordinary return that pops
// the arguments, as the skeleton's own return is when the step succeeds without choice points.
// Otherwise the stack is as it was at the call, and the routine is the skeleton over
// rtlHLtovStep.
        .equ REC_TAG, RTL_I_RECORD_TAG
        .equ REC_OTHER, RTL_I_RECORD_OTHER
        .equ REC_OFFSET, RTL_I_RECORD_OFFSET
        .equ RtlTagAlias, RTL_I_TAG_ALIAS

        .macro LOAD_GOT reg
        call 9f
9:      popl \reg
        addl $_GLOBAL_OFFSET_TABLE_+(.-9b), \reg
        .endm

        .hidden rtlHLtovFixed
        .hidden rtlIMemo
        .hidden rtlIMemoState
        .hidden rtlHeapLowered
        .hidden rtlBacktrackFloor
        .text
        .globl Zqpred_hltov
        .type Zqpred_hltov, @function
        .p2align 4
Zqpred_hltov:
        movl 4(%esp), %eax                  // x
        movl (%eax), %edx                   // its newest record
        testl %edx, %edx
        jz 5f
        cmpl $RtlTagAlias, REC_TAG(%edx)    // a narrow alias
        jne 5f
        movl REC_OTHER(%edx), %ecx          // y
        movl REC_OFFSET(%edx), %eax         // the value so far
        testl %ecx, %ecx
        jz 3f                               // x fixed
        movl (%ecx), %edx                   // y's newest record
        testl %edx, %edx
        jz 5f
        cmpl $RtlTagAlias, REC_TAG(%edx)
        jne 5f                              // y a root: the labelling proper
        cmpl $0, REC_OTHER(%edx)
        jne 1f
        addl REC_OFFSET(%edx), %eax         // y fixed
        jo 5f
3:      movl 8(%esp), %edx                  // out
        testl %edx, %edx
        jz 4f
        movl %eax, (%edx)
4:      movl $1, %eax
        ret $8
1:      pushl %ebx                          // y's remembered way
        pushl %esi
        LOAD_GOT %ebx
        movl rtlIMemoState@GOTOFF+RTL_I_MEMO_STATE_EPOCH(%ebx), %edx
        cmpl rtlIMemoState@GOTOFF+RTL_I_MEMO_STATE_STORE_EPOCH(%ebx), %edx
        jne 6f
        movl rtlHeapLowered@GOTOFF(%ebx), %edx
        cmpl rtlIMemoState@GOTOFF+RTL_I_MEMO_STATE_LOWERED(%ebx), %edx
        jne 6f
        cmpl $0xFFFFFFFF, rtlBacktrackFloor@GOTOFF(%ebx)
        jne 6f
        movl CP@GOT(%ebx), %edx
        cmpl $RTL_I_NO_CHOICE_POINT, (%edx)
        setne %dl
        movzbl %dl, %edx
        cmpl rtlIMemoState@GOTOFF+RTL_I_MEMO_STATE_IN_SEARCH(%ebx), %edx
        jne 6f
        movl MNEXT@GOT(%ebx), %edx
        movl (%edx), %edx
        cmpl rtlIMemoState@GOTOFF+RTL_I_MEMO_STATE_TOP(%ebx), %edx
        jb 6f
        movl %edx, rtlIMemoState@GOTOFF+RTL_I_MEMO_STATE_TOP(%ebx)
        movl %ecx, %esi                     // y's entry
        shrl $2, %esi
        andl $RTL_I_MEMO_SLOTS-1, %esi
        shll $5, %esi
        leal rtlIMemo@GOTOFF(%ebx,%esi), %esi
        movl rtlIMemoState@GOTOFF+RTL_I_MEMO_STATE_GEN(%ebx), %edx
        cmpl RTL_I_MEMO_GEN(%esi), %edx
        jne 6f
        cmpl RTL_I_MEMO_CELL(%esi), %ecx
        jne 6f
        movl (%ecx), %edx
        cmpl RTL_I_MEMO_NEWEST(%esi), %edx
        jne 6f
        movl RTL_I_MEMO_END(%esi), %edx     // the end of the way
        testl %edx, %edx
        jz 6f
        movl (%edx), %edx
        testl %edx, %edx
        jz 6f
        cmpl $RtlTagAlias, REC_TAG(%edx)    // fixed, narrow
        jne 6f
        cmpl $0, REC_OTHER(%edx)
        jne 6f
        movl RTL_I_MEMO_SUM(%esi), %ecx     // the sum, when it is a 32-bit value
        movl %ecx, %ebx
        sarl $31, %ebx
        cmpl RTL_I_MEMO_SUM+4(%esi), %ebx
        jne 6f
        addl %ecx, %eax
        jo 6f
        addl REC_OFFSET(%edx), %eax
        jo 6f
        popl %esi
        popl %ebx
        jmp 3b
6:      popl %esi
        popl %ebx
5:      pushl %ebp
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
