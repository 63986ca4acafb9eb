/* md4c's HTML renderer over standard input, for the whole-process comparison of scripts/bench. */
#include <md4c-html.h>
#include <stdio.h>
#include <stdlib.h>

static void write_out(const MD_CHAR* text, MD_SIZE size, void* unused) {
    (void)unused;
    fwrite(text, 1, size, stdout);
}

int main(void) {
    size_t used = 0, capacity = 1 << 20;
    char* input = malloc(capacity);
    size_t got;
    while (input != NULL && (got = fread(input + used, 1, capacity - used, stdin)) > 0) {
        used += got;
        if (used == capacity) input = realloc(input, capacity *= 2);
    }
    if (input == NULL) return 1;
    return md_html(input, (MD_SIZE)used, write_out, NULL, MD_DIALECT_COMMONMARK, 0) == 0 ? 0 : 1;
}
