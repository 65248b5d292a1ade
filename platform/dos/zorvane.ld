/* zorvane.ld -- a DOS .COM image: one 64 KiB segment, loaded at offset 100h after the PSP. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
    . = 0x100;
    .text : { *(.start) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
    _image_end = .;
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        __bss_end = .;
    }
    . = ALIGN(16);
    . += 2048;
    _stack_top = .;
    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}

ASSERT(SIZEOF(.init_array) == 0, "the DOS program has no static constructors to run")
ASSERT(_stack_top <= 0x10000, "code, data and stack must fit in the 64 KiB segment")
ASSERT(_image_end - 0x100 < 16384, "ZORVANE.COM must stay under 16 KiB")
