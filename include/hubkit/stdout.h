/* Trace output of the base library.
 *
 * Tracing is off unless the environment variable HUBKIT_TRACE names a sink:
 * "stderr", or a file path (appended to). While off, a trace call costs one
 * test of a flag. Tests may install a sink function of their own. */
#ifndef HUBKIT_STDOUT_H
#define HUBKIT_STDOUT_H

#include <stddef.h>
#include "hk_api.h"

HK_BEGIN_DECLS

#if defined(__GNUC__)
#  define HK_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#  define HK_PRINTF(f, a)
#endif

HK_API void Stdout_printf(const char *fmt, ...) HK_PRINTF(1, 2);
/* Writes a hexadecimal dump of len bytes (16 a line) to the trace. */
HK_API void Stdout_dump(const void *data, int len);

/* A sink receives each formatted piece of trace text. */
typedef void (*StdoutSink)(void *ctx, const char *text, size_t len);
/* Installs a sink (NULL: back to the HUBKIT_TRACE setting). */
HK_API void Stdout_setSink(StdoutSink sink, void *ctx);
/* Nonzero when trace text goes anywhere. */
HK_API int Stdout_isOn(void);

HK_END_DECLS

#endif
