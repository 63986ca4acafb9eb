/* md4c's HTML renderer over FILE (standard input where there is none), for the whole-process
   comparison of scripts/bench: so that it starts as the converter does, without a shell. */
#include <md4c-html.h>
#include <stdio.h>
#include <stdlib.h>

static void write_out(const MD_CHAR* text, MD_SIZE size, void* unused) {
    (void)unused;
    fwrite(text, 1, size, stdout);
}

int main(int argc, char** argv) {
    FILE* in = argc > 1 ? fopen(argv[1], "rb") : stdin;
    if (in == NULL) return 2;
    size_t used = 0, capacity = 1 << 20;
    char* input = malloc(capacity);
    size_t got;
    while (input != NULL && (got = fread(input + used, 1, capacity - used, in)) > 0) {
        used += got;
        if (used == capacity) input = realloc(input, capacity *= 2);
    }
    if (input == NULL) return 1;
    return md_html(input, (MD_SIZE)used, write_out, NULL, MD_DIALECT_COMMONMARK, 0) == 0 ? 0 : 1;
}
