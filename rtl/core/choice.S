// Setchoice, Fail, SetCP, the routine epilogues, the skeleton of nondeterministic routines and
// the search driver.  i386, position-independent: data is reached through the GOT, whose address
// LOAD_GOT computes into a scratch register.  See choice.h and skeleton.h.
#include "skeleton.h"

#define RTL_ERR_CHOICE_POINT 1010

        .macro LOAD_GOT reg
        call 9f
9:      popl \reg
        addl $_GLOBAL_OFFSET_TABLE_+(.-9b), \reg
        .endm

        .text

// Setchoice(n, &k), stdcall.  Clobbers EAX, ECX, EDX.
        .globl Setchoice
        .type Setchoice, @function
        .globl rtlSetchoiceLocal
        .hidden rtlSetchoiceLocal
        .p2align 4
Setchoice:
rtlSetchoiceLocal:
        movl 4(%esp), %eax
        movl 8(%esp), %ecx
        movl %eax, (%ecx)
        testl %eax, %eax
        jz 1f
        LOAD_GOT %edx
        pushl %ebp                          // +24 saved frame pointer
        movl MNEXT@GOT(%edx), %ecx
        pushl (%ecx)                        // +20 saved heap top
        pushl $0                            // +16 double trail
        pushl $0                            // +12 word trail
        pushl $0                            // +8  byte trail
        pushl $0                            // +4  record trail
        movl CP@GOT(%edx), %ecx
        pushl (%ecx)                        // +0  previous
        movl %esp, (%ecx)
        movl rtlChoicePointCount@GOT(%edx), %ecx
        addl $1, (%ecx)
        adcl $0, 4(%ecx)
        jmp *28(%esp)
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
        movl CP@GOT(%ebx), %esi
        movl (%esi), %edi                   // f
        cmpl $-4, %edi
        je .Lno_choice_point
        movl 24(%edi), %ebp
        // Records: store each record's older record back into its linking word.
        movl 4(%edi), %ecx
        testl %ecx, %ecx
        jz 2f
1:      movl 4(%ecx), %eax
        movl 8(%ecx), %edx
        movl %eax, (%edx)
        movl (%ecx), %ecx
        testl %ecx, %ecx
        jnz 1b
2:      movl 8(%edi), %ecx                  // bytes
        testl %ecx, %ecx
        jz 2f
1:      movb 8(%ecx), %al
        movl 4(%ecx), %edx
        movb %al, (%edx)
        movl (%ecx), %ecx
        testl %ecx, %ecx
        jnz 1b
2:      movl 12(%edi), %ecx                 // words
        testl %ecx, %ecx
        jz 2f
1:      movl 8(%ecx), %eax
        movl 4(%ecx), %edx
        movl %eax, (%edx)
        movl (%ecx), %ecx
        testl %ecx, %ecx
        jnz 1b
2:      movl 16(%edi), %ecx                 // doubles
        testl %ecx, %ecx
        jz 2f
1:      movl 4(%ecx), %edx
        movl 8(%ecx), %eax
        movl %eax, (%edx)
        movl 12(%ecx), %eax
        movl %eax, 4(%edx)
        movl (%ecx), %ecx
        testl %ecx, %ecx
        jnz 1b
2:      xorl %eax, %eax
        movl %eax, 4(%edi)
        movl %eax, 8(%edi)
        movl %eax, 12(%edi)
        movl %eax, 16(%edi)
        movl 20(%edi), %eax
        movl MNEXT@GOT(%ebx), %edx
        movl %eax, (%edx)
        movl rtlBacktrackCount@GOT(%ebx), %edx
        addl $1, (%edx)
        adcl $0, 4(%edx)
        movl 28(%edi), %ecx                 // continuation
        movl 32(%edi), %eax
        decl %eax                           // k
        movl 36(%edi), %edx
        movl %eax, (%edx)
        jz .Llast_alternative
        movl %eax, 32(%edi)
        movl %edi, %esp
        movl rtlObjectiveContext@GOT(%ebx), %edx
        movl (%edx), %eax
        testl %eax, %eax
        jnz .Lpost_bound
        jmp *%ecx
.Llast_alternative:
        movl (%edi), %eax
        movl %eax, (%esi)                   // pop f
        leal 40(%edi), %esp
        movl rtlObjectiveContext@GOT(%ebx), %edx
        movl (%edx), %eax
        testl %eax, %eax
        jnz 1f
        jmp *%ecx
1:      cmpl 6(%eax), %edi                  // popped the collection's own cut choice point?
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
        LOAD_GOT %edx
        movl CP@GOT(%edx), %ecx
        cmpl %ebp, (%ecx)
        jae 1f
        movl 4(%ebp), %ecx
        movl (%ebp), %ebp
        jmp *%ecx
1:      ret
        .size rtlLeaveRoutine, . - rtlLeaveRoutine

        .globl rtlLeaveRoutineResult
        .type rtlLeaveRoutineResult, @function
        .p2align 4
rtlLeaveRoutineResult:
        movl 4(%esp), %eax
        LOAD_GOT %edx
        movl CP@GOT(%edx), %ecx
        cmpl %ebp, (%ecx)
        jae 1f
        movl 4(%ebp), %ecx
        movl (%ebp), %ebp
        jmp *%ecx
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
        rep stosl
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
        testl %eax, %eax
        jz rtlFailLocal
        movl -12(%ebp), %eax                // the result
        LOAD_GOT %edx
        movl CP@GOT(%edx), %ecx
        cmpl %ebp, (%ecx)
        jae 1f
        movl 4(%ebp), %ecx                  // choice points of ours are alive: jump out
        movl (%ebp), %ebp
        jmp *%ecx
1:      movl 4(%ebp), %ecx
        movl -4(%ebp), %edx
        movl 4(%edx), %edx
        leal 8(%ebp,%edx), %edx
        movl (%ebp), %ebp
        movl %edx, %esp
        jmp *%ecx
.Lnondet_choice:
        leal -8(%ebp), %eax
        pushl %eax
        pushl -16(%ebp)
        call rtlSetchoiceLocal
        jmp .Lnondet_step
        .size rtlNondetEnter, . - rtlNondetEnter

// rtlRunSearch(search), cdecl.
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
        call rtlSetchoiceLocal              // the bottom choice point sits at EBP-60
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
        leal -60(%ebp), %eax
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
