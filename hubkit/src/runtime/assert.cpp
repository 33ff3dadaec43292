#include "hubkit/dax_assert.h"

#include "hubkit/stdout.h"

void _dax_assert(const char *expr, const char *file, int line) {
    Stdout_printf("Assert: %s, %s, %d\n", expr ? expr : "?", file ? file : "?", line);
}
