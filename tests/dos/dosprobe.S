// dosprobe.S -- DOSPROBE.COM, the DOS tests' eye inside DOSBox and FreeDOS. One letter on its
// command line:
//   F  writes FONT.BIN: the 4,096 bytes of the 8x16 font that video BIOS function 1130h/06h gives,
//      and FONT8.BIN: the 1,024 bytes of the 8x8 font of codes 0 to 127 (1130h/03h)
//   S  writes SCREEN.BIN: 8 bytes (video mode, columns, rows, cursor row, cursor column, the
//      BIOS keyboard buffer's waiting words, the BIOS keyboard flags at 0417h and 0496h), then the text memory of page 0 (columns x
//      rows cells, from B000h in mode 7) or, in mode 13h, the 64,000 bytes at A000h
//   B  stays resident over interrupt 9 and turns Ctrl+Scroll Lock into a keyboard break as a PC
//      BIOS makes one: the key buffer emptied, the word 0000h put in it, the break bit of 0471h
//      set, interrupt 1Bh called. DOSBox 0.74's keyboard BIOS never raises a break itself.
//   T  loads the ROM 8x8 font into the text mode (1112h): 50 rows on a VGA
//   X  sets the text mode 3 (video BIOS function 00h): the screen cleared, 80x25
//   M  writes MEMORY.BIN: the paragraphs DOS gave this program at load, PSP included (2 bytes):
//      what any .COM started next in its place would get
//   V  writes VECTORS.BIN: the interrupt vectors 1Bh and 23h as the table holds them (8 bytes)
//   N  sets the BIOS tick count to 36 ticks (two seconds) before midnight and stays resident over
//      interrupt 8 to put it back to 0 at midnight, as a PC BIOS does: at 1800B0h ticks, with the
//      day's flag at 0470h set. DOSBox 0.74's timer BIOS counts on past midnight.
// Exit status 0, or 1 when the letter is unknown or a file cannot be written.

    .code16
    .text
    .globl  start
start:
    cld
    mov     $0x81, %si
1:  lodsb
    cmp     $' ', %al
    je      1b
    and     $0xDF, %al
    cmp     $'F', %al
    je      font
    cmp     $'S', %al
    je      screen
    cmp     $'M', %al
    je      memory
    cmp     $'B', %al
    je      breaker_install
    cmp     $'T', %al
    je      tall
    cmp     $'X', %al
    je      text_mode
    cmp     $'V', %al
    je      vectors
    cmp     $'N', %al
    je      midnight_install
    jmp     fail

font:
    mov     $font_name, %dx
    mov     $0x0600, %bx
    mov     $4096, %cx
    call    save_font
    mov     $font8_name, %dx
    mov     $0x0300, %bx
    mov     $1024, %cx
    call    save_font
    mov     $0x4C00, %ax
    int     $0x21

// Writes CX bytes of the BIOS font BH (function 1130h) to the file named at DS:DX.
save_font:
    push    %cx
    push    %bx
    call    create
    pop     %bx
    push    %bp
    push    %es
    mov     $0x1130, %ax
    int     $0x10
    mov     %bp, %dx
    mov     %es, %ax
    pop     %es
    pop     %bp
    pop     %cx
    call    write_far
    mov     handle, %bx
    mov     $0x3E, %ah
    int     $0x21
    ret

screen:
    mov     $screen_name, %dx
    call    create
    mov     $0x0F, %ah
    int     $0x10
    mov     %al, header
    mov     %ah, header + 1
    push    %es
    mov     $0x40, %ax
    mov     %ax, %es
    mov     %es:0x84, %al           // the last row; 0 before the EGA, which had 25 rows
    test    %al, %al
    jnz     4f
    mov     $24, %al
4:  inc     %al
    mov     %al, header + 2
    mov     %es:0x1C, %ax          // tail - head of the key ring, in bytes
    sub     %es:0x1A, %ax
    jns     2f
    add     $32, %ax
2:  shr     $1, %ax
    mov     %al, header + 5
    mov     %es:0x17, %al
    mov     %al, header + 6
    mov     %es:0x96, %al
    mov     %al, header + 7
    pop     %es
    mov     $0x03, %ah
    xor     %bh, %bh
    int     $0x10
    mov     %dh, header + 3
    mov     %dl, header + 4
    mov     %ds, %ax
    mov     $header, %dx
    mov     $8, %cx
    call    write_far
    cmpb    $0x13, header
    je      3f
    mov     header + 1, %al         // columns x rows x 2 bytes from B800h
    mulb    header + 2
    shl     $1, %ax
    mov     %ax, %cx
    mov     $0xB800, %ax
    cmpb    $7, header              // monochrome: text memory at B000h
    jne     5f
    mov     $0xB000, %ax
5:  xor     %dx, %dx
    call    write_far
    jmp     finish
3:  mov     $64000, %cx
    mov     $0xA000, %ax
    xor     %dx, %dx
    call    write_far
    jmp     finish

memory:
    mov     $memory_name, %dx
    call    create
    mov     0x02, %ax               // the PSP's end-of-allocation segment
    mov     %cs, %bx
    sub     %bx, %ax
    mov     %ax, header
    mov     %ds, %ax
    mov     $header, %dx
    mov     $2, %cx
    call    write_far
    jmp     finish

vectors:
    mov     $vectors_name, %dx
    call    create
    xor     %ax, %ax
    mov     $0x1B * 4, %dx
    mov     $4, %cx
    call    write_far
    xor     %ax, %ax
    mov     $0x23 * 4, %dx
    mov     $4, %cx
    call    write_far
    jmp     finish

tall:
    mov     $0x1112, %ax
    xor     %bl, %bl
    int     $0x10
    mov     $0x4C00, %ax
    int     $0x21

text_mode:
    mov     $0x0003, %ax
    int     $0x10
    mov     $0x4C00, %ax
    int     $0x21

breaker_install:
    mov     $0x3509, %ax
    int     $0x21
    mov     %bx, old_int9
    mov     %es, old_int9 + 2
    push    %ds
    pop     %es
    mov     $0x2509, %ax
    mov     $breaker, %dx
    int     $0x21
    mov     $(resident_end - start + 0x100 + 15) / 16, %dx
    mov     $0x3100, %ax
    int     $0x21

breaker:
    push    %ax
    in      $0x60, %al
    mov     %al, %cs:last_scan
    pop     %ax
    pushf
    lcall   *%cs:old_int9
    cmpb    $0x46, %cs:last_scan
    jne     2f
    push    %ds
    push    %ax
    push    %bx
    mov     $0x40, %ax
    mov     %ax, %ds
    testb   $0x04, 0x17             // Ctrl held
    jz      1f
    mov     0x1A, %bx               // empty the ring, then put 0000h at its head
    movw    $0, (%bx)
    add     $2, %bx
    cmp     0x82, %bx
    jb      3f
    mov     0x80, %bx
3:  mov     %bx, 0x1C
    orb     $0x80, 0x71
    int     $0x1B
1:  pop     %bx
    pop     %ax
    pop     %ds
2:  iret

midnight_install:
    mov     $0x0100, %ax            // the tick count CX:DX
    mov     $0x0018, %cx
    mov     $0x00B0 - 36, %dx
    int     $0x1A
    mov     $0x3508, %ax
    int     $0x21
    mov     %bx, old_int8
    mov     %es, old_int8 + 2
    mov     $0x2508, %ax
    mov     $midnight, %dx
    int     $0x21
    mov     $(resident_end - start + 0x100 + 15) / 16, %dx
    mov     $0x3100, %ax
    int     $0x21

midnight:
    pushf
    lcall   *%cs:old_int8
    push    %ds
    push    %ax
    mov     $0x40, %ax
    mov     %ax, %ds
    cmpw    $0x18, 0x6E
    jb      1f
    cmpw    $0xB0, 0x6C
    jb      1f
    movw    $0, 0x6C
    movw    $0, 0x6E
    movb    $1, 0x70
1:  pop     %ax
    pop     %ds
    iret

// Creates the file named at DS:DX; its handle in handle.
create:
    mov     $0x3C, %ah
    xor     %cx, %cx
    int     $0x21
    jc      fail
    mov     %ax, handle
    ret

// Writes CX bytes from AX:DX to the file.
write_far:
    push    %ds
    mov     handle, %bx
    mov     %ax, %ds
    mov     $0x40, %ah
    int     $0x21
    pop     %ds
    jc      fail
    cmp     %ax, %cx
    jne     fail
    ret

finish:
    mov     handle, %bx
    mov     $0x3E, %ah
    int     $0x21
    mov     $0x4C00, %ax
    int     $0x21
fail:
    mov     $0x4C01, %ax
    int     $0x21

font_name:   .asciz "FONT.BIN"
font8_name:  .asciz "FONT8.BIN"
screen_name: .asciz "SCREEN.BIN"
memory_name: .asciz "MEMORY.BIN"
vectors_name: .asciz "VECTORS.BIN"
handle:      .word 0
header:      .byte 0, 0, 0, 0, 0, 0, 0, 0
old_int9:    .word 0, 0
old_int8:    .word 0, 0
last_scan:   .byte 0
resident_end:

    .section .note.GNU-stack, "", @progbits
