// Setchoice, Fail, SetCP, the routine epilogues, the skeleton of nondeterministic routines and
// the search driver.  i386, position-independent: data is reached through the GOT, whose address
// LOAD_GOT computes into a scratch register.  See choice.h and skeleton.h.
#include "choice.h"
#include "skeleton.h"

// A routine's frame record, addressed by its EBP.
        .equ FRAME_CALLER, 0                // the caller's EBP
        .equ FRAME_RETURN, 4                // the return address
// The objective context (the solution collections' RtlSolutionContext): its cut choice point.
        .equ OBJECTIVE_CUT, 6

        .macro LOAD_GOT reg
        call 9f
9:      popl \reg
        addl $_GLOBAL_OFFSET_TABLE_+(.-9b), \reg
        .endm

// Undoes one trail of the choice point in EDI, newest entry first: a record stores its older
// record back into its linking word, a byte, word or double entry its old value into its
// address.  Clobbers EAX, ECX, EDX.
        .macro UNDO_TRAIL trail, kind
        movl \trail(%edi), %ecx
        testl %ecx, %ecx
        jz 2f
1:
        .ifc \kind, record
        movl RTL_RECORD_OLDER(%ecx), %eax
        movl RTL_RECORD_LINK(%ecx), %edx
        movl %eax, (%edx)
        .endif
        .ifc \kind, byte
        movb RTL_TRAIL_OLD(%ecx), %al
        movl RTL_TRAIL_ADDRESS(%ecx), %edx
        movb %al, (%edx)
        .endif
        .ifc \kind, word
        movl RTL_TRAIL_OLD(%ecx), %eax
        movl RTL_TRAIL_ADDRESS(%ecx), %edx
        movl %eax, (%edx)
        .endif
        .ifc \kind, double
        movl RTL_TRAIL_ADDRESS(%ecx), %edx
        movl RTL_TRAIL_OLD(%ecx), %eax
        movl %eax, (%edx)
        movl RTL_TRAIL_OLD_HIGH(%ecx), %eax
        movl %eax, 4(%edx)
        .endif
        movl RTL_TRAIL_NEXT(%ecx), %ecx
        testl %ecx, %ecx
        jnz 1b
2:
        .endm

// The end of a routine whose frame EBP addresses: when a choice point pushed since the routine
// was entered is still alive (CP below EBP), leaves the routine at once, back to its caller with
// the caller's EBP, and the frame and the choice points stay on the stack; otherwise goes on at
// `stay`.  Clobbers ECX and EDX.
        .macro LEAVE_IF_CHOICE_POINTS stay
        LOAD_GOT %edx
        movl CP@GOT(%edx), %ecx
        cmpl %ebp, (%ecx)
        jae \stay
        movl FRAME_RETURN(%ebp), %ecx
        movl FRAME_CALLER(%ebp), %ebp
        jmp *%ecx
        .endm

        .text

// A safe point for an abort of the query (rtlAbortPoint): taken when rtlAbortPending is set.
// Needs the GOT in \got; clobbers EAX, ECX, EDX and goes on at `go`.
        .hidden rtlAbortPoint
        .hidden rtlBacktrackFloor
        .hidden rtlAbortPending
        .macro ABORT_POINT got, go
        movl rtlAbortPending@GOT(\got), %eax
        cmpl $0, (%eax)
        je \go
        call rtlAbortPoint
        .endm

// Setchoice(n, &k), stdcall.  Clobbers EAX, ECX, EDX.
        .globl Setchoice
        .type Setchoice, @function
        .globl rtlSetchoiceLocal
        .hidden rtlSetchoiceLocal
        .p2align 4
Setchoice:
rtlSetchoiceLocal:
        LOAD_GOT %edx
        ABORT_POINT %edx, 3f
        LOAD_GOT %edx
3:      movl 4(%esp), %eax
        movl 8(%esp), %ecx
        movl %eax, (%ecx)
        testl %eax, %eax
        jz 1f
        pushl %ebp                          // saved frame pointer
        movl MNEXT@GOT(%edx), %ecx
        pushl (%ecx)                        // saved heap top
        pushl $0                            // double trail
        pushl $0                            // word trail
        pushl $0                            // byte trail
        pushl $0                            // record trail
        movl CP@GOT(%edx), %ecx
        pushl (%ecx)                        // previous
        movl %esp, (%ecx)
        movl rtlChoicePointCount@GOT(%edx), %ecx
        addl $1, (%ecx)
        adcl $0, 4(%ecx)
        jmp *RTL_CP_CONTINUATION(%esp)
1:      ret $8
        .size Setchoice, . - Setchoice

// Fail(): never returns to its caller.  The undo runs in registers only: no stack memory is
// touched until the frame is restored.
        .globl Fail
        .type Fail, @function
        .globl rtlFailLocal
        .hidden rtlFailLocal
        .p2align 4
Fail:
rtlFailLocal:
        LOAD_GOT %ebx
        ABORT_POINT %ebx, 3f
3:      movl CP@GOT(%ebx), %esi
        movl (%esi), %edi                   // f
        cmpl $-4, %edi
        je .Lno_choice_point
        movl RTL_CP_SAVED_FRAME(%edi), %ebp
        UNDO_TRAIL RTL_CP_RECORD_TRAIL, record
        UNDO_TRAIL RTL_CP_BYTE_TRAIL, byte
        UNDO_TRAIL RTL_CP_WORD_TRAIL, word
        UNDO_TRAIL RTL_CP_DOUBLE_TRAIL, double
        xorl %eax, %eax
        movl %eax, RTL_CP_RECORD_TRAIL(%edi)
        movl %eax, RTL_CP_BYTE_TRAIL(%edi)
        movl %eax, RTL_CP_WORD_TRAIL(%edi)
        movl %eax, RTL_CP_DOUBLE_TRAIL(%edi)
        movl RTL_CP_SAVED_TOP(%edi), %eax
        movl MNEXT@GOT(%ebx), %edx
        movl %eax, (%edx)
        movl rtlBacktrackFloor@GOT(%ebx), %edx
        cmpl %eax, (%edx)
        jbe 4f
        movl %eax, (%edx)                   // the lowest top put back
4:
        movl rtlBacktrackCount@GOT(%ebx), %edx
        addl $1, (%edx)
        adcl $0, 4(%edx)
        movl RTL_CP_CONTINUATION(%edi), %ecx
        movl RTL_CP_REMAINING(%edi), %eax
        decl %eax                           // k
        movl RTL_CP_ALTERNATIVE(%edi), %edx
        movl %eax, (%edx)
        jz .Llast_alternative
        movl %eax, RTL_CP_REMAINING(%edi)
        movl %edi, %esp
        movl rtlObjectiveContext@GOT(%ebx), %edx
        movl (%edx), %eax
        testl %eax, %eax
        jnz .Lpost_bound
        jmp *%ecx
.Llast_alternative:
        movl RTL_CP_PREVIOUS(%edi), %eax
        movl %eax, (%esi)                   // pop f
        leal RTL_CP_BYTES(%edi), %esp
        movl rtlObjectiveContext@GOT(%ebx), %edx
        movl (%edx), %eax
        testl %eax, %eax
        jnz 1f
        jmp *%ecx
1:      cmpl OBJECTIVE_CUT(%eax), %edi                  // popped the collection's own cut choice point?
        jne .Lpost_bound
        jmp *%ecx
.Lpost_bound:
        pushl %ecx                          // the continuation, entered by the ret below
        pushl %eax
        call rtlPostObjectiveBound
        addl $4, %esp
        ret
.Lno_choice_point:
        call rtlNoChoicePoint
        .size Fail, . - Fail

// SetCP(p), stdcall: a cut to p (checked, trails moved onto p), then Fail.
        .globl SetCP
        .type SetCP, @function
        .p2align 4
SetCP:
        pushl 4(%esp)
        call rtlCutChain
        jmp rtlFailLocal
        .size SetCP, . - SetCP

// rtlLeaveRoutine(): keeps EAX.  rtlLeaveRoutineResult(v), stdcall: EAX = v.
        .globl rtlLeaveRoutine
        .type rtlLeaveRoutine, @function
        .p2align 4
rtlLeaveRoutine:
        LEAVE_IF_CHOICE_POINTS 1f
1:      ret
        .size rtlLeaveRoutine, . - rtlLeaveRoutine

        .globl rtlLeaveRoutineResult
        .type rtlLeaveRoutineResult, @function
        .p2align 4
rtlLeaveRoutineResult:
        movl 4(%esp), %eax
        LEAVE_IF_CHOICE_POINTS 1f
1:      ret $4
        .size rtlLeaveRoutineResult, . - rtlLeaveRoutineResult

// The shared entry of RTL_NONDET routines: the return address on top is the descriptor.
        .globl rtlNondetEnter
        .type rtlNondetEnter, @function
        .globl rtlNondetEnterLocal
        .hidden rtlNondetEnterLocal
        .p2align 4
rtlNondetEnter:
rtlNondetEnterLocal:
        popl %eax                           // descriptor
        pushl %ebp
        movl %esp, %ebp
        pushl %eax                          // EBP-4  descriptor
        pushl $-1                           // EBP-8  alternative word
        pushl $1                            // EBP-12 result
        pushl $0                            // EBP-16 choices
        movl 8(%eax), %ecx
        addl $3, %ecx
        shrl $2, %ecx
        leal (,%ecx,4), %edx
        subl %edx, %esp
        movl %esp, %edi
        xorl %eax, %eax
        cld
        testl %ecx, %ecx                    // a few words: a loop starts faster than rep stosl
        jz 2f
1:      movl %eax, (%edi)
        addl $4, %edi
        decl %ecx
        jnz 1b
2:
.Lnondet_step:
        movl -4(%ebp), %eax
        movl 8(%eax), %ecx
        addl $3, %ecx
        andl $-4, %ecx
        leal -16(%ebp), %edx                // s
        movl %edx, %esi
        subl %ecx, %esi                     // state
        andl $-16, %esp                     // ESP lies below the state (and any choice point)
        subl $8, %esp
        pushl %esi
        pushl %edx
        movl (%eax), %ecx
        addl %eax, %ecx
        call *%ecx
        cmpl $RTL_STEP_CHOICE, %eax
        je .Lnondet_choice
        cmpl $RTL_STEP_CALL, %eax
        je .Lnondet_call
        testl %eax, %eax
        jz rtlFailLocal
        movl -12(%ebp), %eax                // the result
        LEAVE_IF_CHOICE_POINTS 1f           // choice points of ours are alive: jump out
1:      movl FRAME_RETURN(%ebp), %ecx
        movl -4(%ebp), %edx
        movl 4(%edx), %edx
        leal 8(%ebp,%edx), %edx
        movl FRAME_CALLER(%ebp), %ebp
        movl %edx, %esp
        jmp *%ecx
.Lnondet_choice:
        leal -8(%ebp), %eax
        pushl %eax
        pushl -16(%ebp)
        call rtlSetchoiceLocal
        jmp .Lnondet_step
// RTL_STEP_CALL: EBP-16 holds the RtlStepCall.  The arguments are pushed so that the first lies
// on a 16-byte boundary; the routine returns here once per solution, with only EBP valid.
.Lnondet_call:
        movl -16(%ebp), %esi
        movl 4(%esi), %ecx                  // argc
        leal (,%ecx,4), %edx
        movl %esp, %eax
        subl %edx, %eax
        andl $-16, %eax
        addl %edx, %eax
        movl %eax, %esp
        testl %ecx, %ecx
        jz 2f
1:      pushl 4(%esi,%ecx,4)                // args[ecx - 1]
        decl %ecx
        jnz 1b
2:      call *(%esi)
        movl %eax, -12(%ebp)                // the result
        movl $RTL_STEP_RETURNED, -8(%ebp)
        jmp .Lnondet_step
        .size rtlNondetEnter, . - rtlNondetEnter

// rtlRunSearch(search), cdecl.  Its bottom choice point lies below the alternative word at EBP-20.
        .equ SEARCH_BOTTOM, -20 - RTL_CP_BYTES
        .globl rtlRunSearch
        .type rtlRunSearch, @function
        .p2align 4
rtlRunSearch:
        pushl %ebp
        movl %esp, %ebp
        pushl %ebx                          // EBP-4
        pushl %esi                          // EBP-8
        pushl %edi                          // EBP-12
        pushl $0                            // EBP-16 stopped
        pushl $0                            // EBP-20 alternative word
        leal -20(%ebp), %eax
        pushl %eax
        pushl $1
        call rtlSetchoiceLocal              // the bottom choice point: SEARCH_BOTTOM
        cmpl $0, -20(%ebp)
        je .Lsearch_done
        movl 8(%ebp), %esi
        movl 4(%esi), %ecx
        movl 8(%esi), %edx
        testl %ecx, %ecx
        jz 2f
1:      pushl -4(%edx,%ecx,4)
        decl %ecx
        jnz 1b
2:      call *(%esi)
        movl 8(%ebp), %esi
        cmpl $0, 12(%esi)
        je 1f
        testl %eax, %eax
        jz rtlFailLocal
1:      andl $-16, %esp
        subl $8, %esp
        pushl %eax
        pushl 20(%esi)
        call *16(%esi)
        testl %eax, %eax
        jnz rtlFailLocal
        movl $1, -16(%ebp)
        leal SEARCH_BOTTOM(%ebp), %eax
        pushl %eax
        call rtlCutChain
        jmp rtlFailLocal
.Lsearch_done:
        movl -16(%ebp), %eax
        movl -4(%ebp), %ebx
        movl -8(%ebp), %esi
        movl -12(%ebp), %edi
        movl %ebp, %esp
        popl %ebp
        ret
        .size rtlRunSearch, . - rtlRunSearch

        .section .note.GNU-stack,"",@progbits
