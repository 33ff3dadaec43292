/* Time services of the base library.
 *
 * Every pause and every time-out of the system reads one clock. By default it
 * is the system's monotonic clock; a test installs a clock of its own (see
 * DaxVos_setClock) so that pauses cost no real time and can be observed. */
#ifndef HUBKIT_DAX_VOS_H
#define HUBKIT_DAX_VOS_H

#include <stdint.h>
#include "hk_api.h"

HK_BEGIN_DECLS

typedef struct DaxClock {
    /* Milliseconds since an arbitrary origin; never goes backwards. */
    uint64_t (*now)(void *ctx);
    /* Waits the given number of milliseconds (a virtual clock advances). */
    void (*sleep)(void *ctx, uint32_t ms);
    void *ctx;
} DaxClock;

/* Installs a clock for the whole process; NULL restores the system clock.
 * The table must stay valid while installed. */
HK_API void DaxVos_setClock(const DaxClock *clock);
/* Nonzero while a clock other than the system clock is installed. */
HK_API int DaxVos_isVirtualClock(void);

/* Current time of the installed clock in milliseconds. */
HK_API uint64_t DaxVos_now(void);
/* Pauses for ms milliseconds on the installed clock (ms <= 0: no pause). */
HK_API void DaxVos_delay(int ms);

/* Milliseconds left until deadline (0 when passed). */
HK_API uint32_t DaxVos_remaining(uint64_t deadline);

HK_END_DECLS

#endif
