// Embeds the table image (float64 numbers, little-endian) in read-only data.
// TOLVANE_TABLE_IMAGE is the quoted path of the unpacked image (tables.cmake).
#ifndef TOLVANE_TABLE_IMAGE
#error "TOLVANE_TABLE_IMAGE must name the unpacked table image"
#endif

    .section .rodata.tolvane_table_image, "a", @progbits
    .balign 64
    .globl tolvane_table_image
    .hidden tolvane_table_image
    .type tolvane_table_image, @object
tolvane_table_image:
    .incbin TOLVANE_TABLE_IMAGE
    .globl tolvane_table_image_end
    .hidden tolvane_table_image_end
tolvane_table_image_end:
    .size tolvane_table_image, tolvane_table_image_end - tolvane_table_image

    .section .note.GNU-stack, "", @progbits
