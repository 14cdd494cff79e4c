// The machine-level parts of threads and structured exceptions: RaiseException (capturing its
// caller's registers), resuming a CONTEXT, the entry of the exception dispatcher after a fault,
// capturing the current registers, and the call of a thread's start routine that ExitThread
// returns from.  32-bit x86, position independent (every call below is to a hidden symbol).

// Offsets in CONTEXT (w32/kernel.h checks the layout).
#define CTX_FLAGS   0
#define CTX_FLOAT   28
#define CTX_GS      140
#define CTX_FS      144
#define CTX_ES      148
#define CTX_DS      152
#define CTX_EDI     156
#define CTX_ESI     160
#define CTX_EBX     164
#define CTX_EDX     168
#define CTX_ECX     172
#define CTX_EAX     176
#define CTX_EBP     180
#define CTX_EIP     184
#define CTX_CS      188
#define CTX_EFLAGS  192
#define CTX_ESP     196
#define CTX_SS      200
#define CTX_EXT     204
#define CTX_SIZE    716

// CONTEXT_CONTROL | CONTEXT_INTEGER | CONTEXT_SEGMENTS | CONTEXT_FLOATING_POINT
#define CTX_FULL_FP       0x1000F
// ... | CONTEXT_EXTENDED_REGISTERS
#define CTX_FULL_FP_EXT   0x1002F
#define CTX_HAS_FP        0x08
#define CTX_HAS_EXT       0x20

        .text

// void WINAPI RaiseException(DWORD code, DWORD flags, DWORD n, const ULONG_PTR* args)
//
// Captures the caller's registers as they will be when the call returns (Eip: the return
// address, Esp: above the four arguments), then w32_raise(ctx, code, flags, n, args) dispatches
// the exception and resumes that context; it does not come back here.
        .globl  RaiseException
        .type   RaiseException, @function
        .p2align 4
RaiseException:
        .cfi_startproc
        pushl   %ebp
        .cfi_def_cfa_offset 8
        .cfi_offset %ebp, -8
        movl    %esp, %ebp
        .cfi_def_cfa_register %ebp
        pushfl
        subl    $(CTX_SIZE + 64), %esp
        andl    $-16, %esp
        // The CONTEXT is at esp+36, so that its fxsave area is 16-byte aligned; the five
        // arguments of w32_raise are below it.
#define C(f) 36+f(%esp)
        movl    %eax, C(CTX_EAX)
        movl    %ecx, C(CTX_ECX)
        movl    %edx, C(CTX_EDX)
        movl    %ebx, C(CTX_EBX)
        movl    %esi, C(CTX_ESI)
        movl    %edi, C(CTX_EDI)
        movl    (%ebp), %eax
        movl    %eax, C(CTX_EBP)
        movl    4(%ebp), %eax
        movl    %eax, C(CTX_EIP)
        movl    -4(%ebp), %eax
        movl    %eax, C(CTX_EFLAGS)
        leal    24(%ebp), %eax
        movl    %eax, C(CTX_ESP)
        xorl    %eax, %eax
        movw    %cs, %ax
        movl    %eax, C(CTX_CS)
        movw    %ss, %ax
        movl    %eax, C(CTX_SS)
        movw    %ds, %ax
        movl    %eax, C(CTX_DS)
        movw    %es, %ax
        movl    %eax, C(CTX_ES)
        movw    %fs, %ax
        movl    %eax, C(CTX_FS)
        movw    %gs, %ax
        movl    %eax, C(CTX_GS)
        fnsave  C(CTX_FLOAT)
        frstor  C(CTX_FLOAT)
        fxsave  C(CTX_EXT)
        movl    $CTX_FULL_FP_EXT, C(CTX_FLAGS)
#undef C
        leal    36(%esp), %eax
        movl    %eax, 0(%esp)
        movl    8(%ebp), %eax
        movl    %eax, 4(%esp)
        movl    12(%ebp), %eax
        movl    %eax, 8(%esp)
        movl    16(%ebp), %eax
        movl    %eax, 12(%esp)
        movl    20(%ebp), %eax
        movl    %eax, 16(%esp)
        call    w32_raise
        ud2
        .cfi_endproc
        .size   RaiseException, .-RaiseException

// void w32_continue(const CONTEXT* c)
//
// Like NtContinue: loads the state of c and runs on at c->Eip.  The last four values (edx, ecx,
// EFLAGS, eip) go through the 16 bytes below c->Esp, which are free in any resumable state (20
// with the trap flag set, see below).
        .globl  w32_continue
        .hidden w32_continue
        .type   w32_continue, @function
        .p2align 4
w32_continue:
        movl    4(%esp), %ecx
        testl   $CTX_HAS_EXT, CTX_FLAGS(%ecx)
        jz      1f
        // fxrstor wants a 16-byte aligned image: copy it below the stack first.
        subl    $528, %esp
        andl    $-16, %esp
        movl    %ecx, %edx
        leal    CTX_EXT(%ecx), %esi
        movl    %esp, %edi
        movl    $128, %ecx
        cld
        rep movsl
        movl    %edx, %ecx
        fxrstor (%esp)
1:      testl   $CTX_HAS_FP, CTX_FLAGS(%ecx)
        jz      2f
        frstor  CTX_FLOAT(%ecx)
2:      // Copy what is needed to this stack first, in case c lies where the target's stack goes.
        subl    $40, %esp
        movl    CTX_EDI(%ecx), %eax
        movl    %eax, 0(%esp)
        movl    CTX_ESI(%ecx), %eax
        movl    %eax, 4(%esp)
        movl    CTX_EBX(%ecx), %eax
        movl    %eax, 8(%esp)
        movl    CTX_EDX(%ecx), %eax
        movl    %eax, 12(%esp)
        movl    CTX_ECX(%ecx), %eax
        movl    %eax, 16(%esp)
        movl    CTX_EAX(%ecx), %eax
        movl    %eax, 20(%esp)
        movl    CTX_EBP(%ecx), %eax
        movl    %eax, 24(%esp)
        movl    CTX_EIP(%ecx), %eax
        movl    %eax, 28(%esp)
        movl    CTX_EFLAGS(%ecx), %eax
        movl    %eax, 32(%esp)
        movl    CTX_ESP(%ecx), %eax
        movl    %eax, 36(%esp)
        movl    %esp, %ecx
        testl   $0x100, 32(%ecx)
        jnz     3f
        movl    36(%ecx), %edx
        subl    $16, %edx
        movl    12(%ecx), %eax
        movl    %eax, 0(%edx)
        movl    16(%ecx), %eax
        movl    %eax, 4(%edx)
        movl    32(%ecx), %eax
        movl    %eax, 8(%edx)
        movl    28(%ecx), %eax
        movl    %eax, 12(%edx)
        movl    0(%ecx), %edi
        movl    4(%ecx), %esi
        movl    8(%ecx), %ebx
        movl    20(%ecx), %eax
        movl    24(%ecx), %ebp
        movl    %edx, %esp
        popl    %edx
        popl    %ecx
        popfl
        ret
        // With the trap flag set the state is entered through iret, which sets the flag and
        // jumps in one instruction: the first single-step trap then follows the first
        // instruction at Eip (after popfl it would follow the ret, before that instruction).
        // Eip, CS and EFLAGS go through the 20 bytes below c->Esp, with edx and ecx.
3:      movl    36(%ecx), %edx
        subl    $20, %edx
        movl    12(%ecx), %eax
        movl    %eax, 0(%edx)
        movl    16(%ecx), %eax
        movl    %eax, 4(%edx)
        movl    28(%ecx), %eax
        movl    %eax, 8(%edx)
        xorl    %eax, %eax
        movw    %cs, %ax
        movl    %eax, 12(%edx)
        movl    32(%ecx), %eax
        movl    %eax, 16(%edx)
        movl    0(%ecx), %edi
        movl    4(%ecx), %esi
        movl    8(%ecx), %ebx
        movl    20(%ecx), %eax
        movl    24(%ecx), %ebp
        movl    %edx, %esp
        popl    %edx
        popl    %ecx
        iretl
        .size   w32_continue, .-w32_continue

// Where the fault handler makes a signal return to.  [esp] is the EXCEPTION_RECORD, [esp+4] the
// CONTEXT (its fxsave area 16-byte aligned); the signal's return has restored the interrupted
// x87 and SSE state, which is saved here.  Unwinding stops at this frame.
        .globl  w32_dispatch_entry
        .hidden w32_dispatch_entry
        .type   w32_dispatch_entry, @function
        .p2align 4
w32_dispatch_entry:
        .cfi_startproc
        .cfi_undefined %eip
        movl    4(%esp), %eax
        fxsave  CTX_EXT(%eax)
        movl    (%esp), %edx
        andl    $-16, %esp
        subl    $8, %esp
        pushl   %eax
        pushl   %edx
        call    w32_dispatch
        ud2
        .cfi_endproc
        .size   w32_dispatch_entry, .-w32_dispatch_entry

// void w32_capture_context(CONTEXT* c): the caller's registers as they are when this returns.
// The fxsave area is left alone (c need not be aligned).
        .globl  w32_capture_context
        .hidden w32_capture_context
        .type   w32_capture_context, @function
        .p2align 4
w32_capture_context:
        pushfl
        pushl   %eax
        movl    12(%esp), %eax
        movl    %ecx, CTX_ECX(%eax)
        movl    %edx, CTX_EDX(%eax)
        movl    %ebx, CTX_EBX(%eax)
        movl    %esi, CTX_ESI(%eax)
        movl    %edi, CTX_EDI(%eax)
        movl    %ebp, CTX_EBP(%eax)
        popl    %ecx
        movl    %ecx, CTX_EAX(%eax)
        popl    %ecx
        movl    %ecx, CTX_EFLAGS(%eax)
        movl    (%esp), %ecx
        movl    %ecx, CTX_EIP(%eax)
        leal    4(%esp), %ecx
        movl    %ecx, CTX_ESP(%eax)
        xorl    %ecx, %ecx
        movw    %cs, %cx
        movl    %ecx, CTX_CS(%eax)
        movw    %ss, %cx
        movl    %ecx, CTX_SS(%eax)
        movw    %ds, %cx
        movl    %ecx, CTX_DS(%eax)
        movw    %es, %cx
        movl    %ecx, CTX_ES(%eax)
        movw    %fs, %cx
        movl    %ecx, CTX_FS(%eax)
        movw    %gs, %cx
        movl    %ecx, CTX_GS(%eax)
        fnsave  CTX_FLOAT(%eax)
        frstor  CTX_FLOAT(%eax)
        movl    $CTX_FULL_FP, CTX_FLAGS(%eax)
        movl    CTX_ECX(%eax), %ecx
        ret
        .size   w32_capture_context, .-w32_capture_context

// DWORD w32_call_start(LPTHREAD_START_ROUTINE fn, void* arg, Landing* l)
//
// Landing: esp, ebp, ebx, esi, edi, eip.  Resuming a CONTEXT made of l with a value in Eax makes
// this call return that value, whatever fn has left on the stack.
        .globl  w32_call_start
        .hidden w32_call_start
        .type   w32_call_start, @function
        .p2align 4
w32_call_start:
        .cfi_startproc
        pushl   %ebp
        .cfi_def_cfa_offset 8
        .cfi_offset %ebp, -8
        movl    %esp, %ebp
        .cfi_def_cfa_register %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        .cfi_offset %ebx, -12
        .cfi_offset %esi, -16
        .cfi_offset %edi, -20
        movl    16(%ebp), %eax
        movl    %esp, 0(%eax)
        movl    %ebp, 4(%eax)
        movl    %ebx, 8(%eax)
        movl    %esi, 12(%eax)
        movl    %edi, 16(%eax)
        call    1f
1:      popl    %ecx
        addl    $(2f - 1b), %ecx
        movl    %ecx, 20(%eax)
        andl    $-16, %esp
        subl    $12, %esp
        pushl   12(%ebp)
        call    *8(%ebp)
2:      leal    -12(%ebp), %esp
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        .cfi_def_cfa %esp, 4
        ret
        .cfi_endproc
        .size   w32_call_start, .-w32_call_start

        .section .note.GNU-stack, "", @progbits
