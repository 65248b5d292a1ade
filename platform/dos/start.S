// start.S -- ZORVANE.COM's entry, unreal mode, the Ctrl-Break handler and the compiler's helpers.
//
// The C++ is compiled by gcc -m16: 32-bit code in a 16-bit segment, calls push 32-bit return
// addresses (calll/retl) and arguments sit on the stack 4 bytes apart. The helpers below keep
// EBX, ESI, EDI and EBP as the compiler expects.

    .code16
    .section .start, "ax"
    .globl _start
_start:
    cld
    // A 386 or later: on an 8086 flag bits 12-15 stay set, on a 286 they stay clear. (In
    // virtual-8086 mode the IOPL bits may stay set too; console_startup refuses that mode.)
    pushf
    pop     %ax
    or      $0xF000, %ax
    push    %ax
    popf
    pushf
    pop     %ax
    test    $0xF000, %ax
    jz      no_386
    and     $0x0FFF, %ax
    push    %ax
    popf
    pushf
    pop     %ax
    and     $0xF000, %ax
    cmp     $0xF000, %ax
    je      no_386
    // A maths coprocessor: after fninit its status word reads 0.
    fninit
    movw    $0x5A5A, fpu_probe
    fnstsw  fpu_probe
    cmpw    $0, fpu_probe
    jne     no_386

    // Keep the memory from the PSP to the top of the stack; the rest goes back to DOS, where
    // allocate_block finds it.
    movl    $_stack_top + 15, %ebx
    shrl    $4, %ebx
    mov     $0x4A, %ah
    int     $0x21
    jc      too_little_memory
    movl    $_stack_top, %esp
    mov     $__bss_start, %di
    mov     $__bss_end, %cx
    sub     %di, %cx
    xor     %al, %al
    rep stosb
    calll   _Z15console_startupv        // console_startup()
    calll   _Z9run_introv               // run_intro(), which never returns

too_little_memory:
    // DOS gave less than the image and its stack; still on DOS's own stack, bss untouched.
    pushl   $203
    calll   _Z10fatal_stopt             // fatal_stop(uint16_t)

no_386:
    mov     $no_386_text, %dx
    mov     $0x09, %ah
    int     $0x21
    mov     $0x4C01, %ax
    int     $0x21

    .section .rodata
no_386_text:
    .ascii  "ZORVANE needs a 386 or later with a maths coprocessor.\r\n$"

    .data
fpu_probe:
    .word   0
    .globl  dos_break_flag
dos_break_flag:
    .byte   0
    .p2align 3
flat_gdt:
    .quad   0
    .quad   0x00CF92000000FFFF      // data, base 0, limit 4 GiB, writable
flat_gdtr:
    .word   15
    .long   0

    .text
// Interrupt 1Bh (Ctrl-Break): only marks the flag that the break check reads.
    .globl  dos_break_handler
dos_break_handler:
    movb    $1, %cs:dos_break_flag
    iret

// Interrupt 23h (DOS Ctrl-C): ignored, so DOS never ends the program behind its back.
    .globl  dos_ignore_handler
dos_ignore_handler:
    iret

// int dos_enter_unreal(): gives DS, ES, FS and GS 4 GiB limits, so that 32-bit offsets reach
// all memory from the program's segment. Returns 0, or 1 in virtual-8086 mode (EMM386, a
// Windows DOS box), where that is impossible and nothing was changed.
    .globl  dos_enter_unreal
dos_enter_unreal:
    smsw    %ax
    test    $1, %al
    jnz     1f
    pushl   %ebx
    xorl    %eax, %eax
    mov     %ds, %ax
    shll    $4, %eax
    addl    $flat_gdt, %eax
    movl    %eax, flat_gdtr + 2
    mov     %ds, %bx
    pushf
    cli
    lgdtl   flat_gdtr
    movl    %cr0, %eax
    orb     $1, %al
    movl    %eax, %cr0
    jmp     2f
2:  mov     $8, %cx
    mov     %cx, %ds
    mov     %cx, %es
    mov     %cx, %fs
    mov     %cx, %gs
    andb    $0xFE, %al
    movl    %eax, %cr0
    jmp     3f
3:  mov     %bx, %ds
    mov     %bx, %es
    mov     %bx, %fs
    mov     %bx, %gs
    popf
    popl    %ebx
    xorl    %eax, %eax
    retl
1:  movl    $1, %eax
    retl

// void* memcpy(void* destination, const void* source, size_t bytes)
    .globl  memcpy
memcpy:
    pushl   %esi
    pushl   %edi
    movl    12(%esp), %edi
    movl    16(%esp), %esi
    movl    20(%esp), %ecx
    movl    %edi, %eax
    movl    %ecx, %edx
    shrl    $2, %ecx
    addr32 rep movsl
    movl    %edx, %ecx
    andl    $3, %ecx
    addr32 rep movsb
    popl    %edi
    popl    %esi
    retl

// void* memset(void* destination, int value, size_t bytes)
    .globl  memset
memset:
    pushl   %edi
    movl    8(%esp), %edi
    movzbl  12(%esp), %eax
    movl    16(%esp), %ecx
    imull   $0x01010101, %eax, %eax
    movl    %ecx, %edx
    shrl    $2, %ecx
    addr32 rep stosl
    movl    %edx, %ecx
    andl    $3, %ecx
    addr32 rep stosb
    movl    8(%esp), %eax
    popl    %edi
    retl

// double sin(double), double cos(double), void sincos(double, double*, double*): the x87's own.
    .globl  sin
sin:
    fldl    4(%esp)
    fsin
    retl

    .globl  cos
cos:
    fldl    4(%esp)
    fcos
    retl

    .globl  sincos
sincos:
    fldl    4(%esp)
    fsincos
    movl    16(%esp), %eax
    fstpl   (%eax)
    movl    12(%esp), %eax
    fstpl   (%eax)
    retl

    .section .note.GNU-stack, "", @progbits
