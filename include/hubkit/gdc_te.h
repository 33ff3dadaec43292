/* Generic device commands over the AT terminal. */
#ifndef HUBKIT_GDC_TE_H
#define HUBKIT_GDC_TE_H

#include "hk_api.h"
#include "at_te.h"

HK_BEGIN_DECLS

/* Reads the phone's model text into buf (bounded, terminated): the trimmed
 * answer to the V.250 command "+GMM" (answer prefix "+GMM:" optional);
 * when the phone refuses it, the answer to "+CGMM" (prefix "+CGMM:"
 * optional). The text's length; a link fault at once; the refusal code
 * (HK_ERR_REFUSED) when both are refused (buf then empty). */
HK_API int GdcTe_getModel(AtTe *at, char *buf, int size);

HK_END_DECLS

#endif
