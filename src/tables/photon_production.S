// Embeds the photon-production image (float64 numbers, little-endian) in
// read-only data. TOLVANE_PRODUCTION_IMAGE is the quoted path of the unpacked
// image (photon_production.cmake).
#ifndef TOLVANE_PRODUCTION_IMAGE
#error "TOLVANE_PRODUCTION_IMAGE must name the unpacked photon-production image"
#endif

    .section .rodata.tolvane_production_image, "a", @progbits
    .balign 64
    .globl tolvane_production_image
    .hidden tolvane_production_image
    .type tolvane_production_image, @object
tolvane_production_image:
    .incbin TOLVANE_PRODUCTION_IMAGE
    .globl tolvane_production_image_end
    .hidden tolvane_production_image_end
tolvane_production_image_end:
    .size tolvane_production_image, tolvane_production_image_end - tolvane_production_image

    .section .note.GNU-stack, "", @progbits
