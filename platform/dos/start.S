// start.S -- ZORVANE.COM's entry, the Ctrl-Break handler and the compiler's helpers.
//
// The C++ is compiled by clang -m16: 32-bit code in a 16-bit segment, calls push 32-bit return
// addresses (calll/retl) and arguments sit on the stack 4 bytes apart. The helpers below keep
// EBX, ESI, EDI and EBP as the compiler expects. CS, DS, ES and SS hold the program's segment
// throughout; FS holds a frame's (frames.cpp), GS whatever far memory was read last (system.h).

    .code16
    .section .start, "ax"
    .globl _start
_start:
    cld
    // A 386 or later. On an 8086 flag bits 12-15 cannot be cleared. A machine in protected or
    // virtual-8086 mode (EMM386, a Windows DOS box: CR0's PE bit, which SMSW reads from the 286
    // on) is a 386 or later. In real mode, on a 286 flag bits 12-15 cannot be set.
    pushf
    pop     %ax
    and     $0x0FFF, %ax
    push    %ax
    popf
    pushf
    pop     %ax
    and     $0xF000, %ax
    cmp     $0xF000, %ax
    je      no_386
    smsw    %ax
    test    $1, %al
    jnz     is_386
    pushf
    pop     %ax
    or      $0xF000, %ax
    push    %ax
    popf
    pushf
    pop     %ax
    test    $0xF000, %ax
    jz      no_386
is_386:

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
    .ascii  "ZORVANE needs a 386 or later.\r\n$"

    .data
    .globl  dos_break_flag
dos_break_flag:
    .byte   0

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
    rep movsl (%esi), %es:(%edi)
    movl    %edx, %ecx
    andl    $3, %ecx
    rep movsb (%esi), %es:(%edi)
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
    rep stosl %eax, %es:(%edi)
    movl    %edx, %ecx
    andl    $3, %ecx
    rep stosb %al, %es:(%edi)
    movl    8(%esp), %eax
    popl    %edi
    retl

    .section .note.GNU-stack, "", @progbits
