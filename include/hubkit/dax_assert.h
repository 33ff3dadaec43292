/* Assertions of the base library.
 *
 * A failed assertion is reported on the trace and the program goes on: no
 * build aborts on it. The caller decides what the code does next. */
#ifndef HUBKIT_DAX_ASSERT_H
#define HUBKIT_DAX_ASSERT_H

#include "hk_api.h"

HK_BEGIN_DECLS

/* Writes "Assert: <expr>, <file>, <line>\n" through Stdout_printf. Null
 * texts are written as "?". Never aborts. */
HK_API void _dax_assert(const char *expr, const char *file, int line);

HK_END_DECLS

/* DAX_ASSERT(cond): reports cond with its source file and line when false. */
#define DAX_ASSERT(cond) ((cond) ? (void)0 : _dax_assert(#cond, __FILE__, __LINE__))

#endif
