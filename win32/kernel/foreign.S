// A call into code the layer did not compile (a module's routine handed over as a window
// procedure, a timer or enumeration callback, a thread's start routine).  Such code need not keep
// EBX, ESI and EDI as the compiler assumes (generated code uses all six general registers), nor
// remove its arguments as the standard convention says: this call keeps the caller's registers and
// stack whatever the callee does, calls it with the stack 16-byte aligned, clears the direction flag
// before and after, and returns EAX.
//
// DWORD w32_call_foreign(const void* fn, const DWORD* args, DWORD count)
// 32-bit x86, position independent.

        .text
        .globl  w32_call_foreign
        .hidden w32_call_foreign
        .type   w32_call_foreign, @function
w32_call_foreign:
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
        movl    16(%ebp), %ecx          // count
        movl    12(%ebp), %edx          // args
        andl    $-16, %esp              // the arguments end 16-byte aligned, as compiled code
        leal    (,%ecx,4), %eax         // expects it
        negl    %eax
        andl    $15, %eax
        subl    %eax, %esp
1:      testl   %ecx, %ecx
        jz      2f
        decl    %ecx
        pushl   (%edx,%ecx,4)           // the last argument first
        jmp     1b
2:      movl    8(%ebp), %eax
        cld
        call    *%eax
        cld
        leal    -12(%ebp), %esp         // arguments removed or not
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        .cfi_def_cfa %esp, 4
        ret
        .cfi_endproc
        .size   w32_call_foreign, .-w32_call_foreign

        .section .note.GNU-stack,"",@progbits
