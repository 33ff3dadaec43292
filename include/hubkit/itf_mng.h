/* Interface manager: decides which registered user holds the shared phone
 * link.
 *
 * Each user registers with an activate and a deactivate callback (either may
 * be null: a null callback succeeds without doing anything). ItfMng_exec asks
 * for the link:
 *   - the caller already holds it: nothing runs, the answer is 0;
 *   - otherwise the holder's deactivate runs first (when there is a holder),
 *     then the caller's activate; the caller becomes the holder, answer 0.
 * Failures:
 *   - the holder's deactivate answers negative: the caller is not activated,
 *     the holder keeps the link (it did not give it up, so the next request
 *     of another user asks it again) and the code is returned;
 *   - the caller's activate answers negative: the previous holder has already
 *     given the link up, so afterwards nobody holds it; the code is returned
 *     and the next request of any user only runs that user's activate.
 * Unregistering the holder leaves the link without a holder and runs no
 * callback (the user has already released what it had); the next request
 * only runs the requester's activate.
 *
 * Codes: HK_ERR_BAD_ARG null manager, an id that is not registered (never
 * registered, already unregistered, or negative); HK_ERR_NO_ROOM no free
 * place or no memory; HK_ERR_BUSY a request from inside a callback (below).
 * Ids are 0 or more and stay valid until unregistered; the place of an
 * unregistered id may be given to a later registration.
 *
 * Calls come on one thread at a time (the manager serialises users of the
 * link, not threads). A request for the link made from inside a callback of
 * the same manager answers HK_ERR_BUSY without running anything (unless it
 * comes from the holder, which answers 0); a callback may unregister items
 * but must not delete the manager. */
#ifndef HUBKIT_ITF_MNG_H
#define HUBKIT_ITF_MNG_H

#include "hk_api.h"

HK_BEGIN_DECLS

typedef struct ItfMng ItfMng;
/* Called with the item given at registration; negative is a failure. */
typedef int (*ItfMngFn)(void *item);

/* A manager with room for capacity registrations; null when capacity is
 * below 1 or memory runs out. */
HK_API ItfMng *ItfMng_new(int capacity);
/* Frees the manager; runs no callback. Null is ignored. */
HK_API void ItfMng_delete(ItfMng *mng);
/* Registers item (handed to its callbacks; may be null); returns its id
 * (0 or more) or a negative code. */
HK_API int ItfMng_reg(ItfMng *mng, void *item, ItfMngFn activate, ItfMngFn deactivate);
/* Ends a registration: 0, or HK_ERR_BAD_ARG for an unknown id. */
HK_API int ItfMng_unreg(ItfMng *mng, int id);
/* Gives the link to registration id (see above): 0 or a negative code. */
HK_API int ItfMng_exec(ItfMng *mng, int id);

HK_END_DECLS

#endif
