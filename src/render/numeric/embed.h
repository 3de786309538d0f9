// Embeds a file the build wrote as read-only data in the program: its bytes
// under the symbol name, 64-byte aligned, and their count under name_bytes.
// Mapped from the executable, such a table is neither computed nor zeroed by
// a fresh process, and pages in from the file cache.
#pragma once

#define KESTRUNE_EMBED(name, path)        \
    asm(".pushsection .rodata\n"          \
        ".balign 64\n"                    \
        ".globl " #name                   \
        "\n"                              \
        ".hidden " #name "\n" #name       \
        ":\n"                             \
        ".incbin \"" path                 \
        "\"\n"                            \
        "1:\n"                            \
        ".balign 8\n"                     \
        ".globl " #name                   \
        "_bytes\n"                        \
        ".hidden " #name "_bytes\n" #name \
        "_bytes:\n"                       \
        ".quad 1b - " #name               \
        "\n"                              \
        ".popsection\n")
