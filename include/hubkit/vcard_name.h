/* vCard codec: structured names, the parts of an N value.
 *
 * An N value is "Family;Given;Middle;Prefix;Suffix"; inside a part, ";" and
 * "\" travel as "\;" and "\\"; a backslash before another character is kept
 * as it is. */
#ifndef HUBKIT_VCARD_NAME_H
#define HUBKIT_VCARD_NAME_H

#include "vcard_types.h"

HK_BEGIN_DECLS

/* A structured name, the parts of N in their order. */
typedef struct VcardName {
    char family[256];
    char given[256];
    char middle[256];
    char prefix[32];
    char suffix[32];
} VcardName;

/* Splits an N value ("Family;Given;Middle;Prefix;Suffix", "\;" and "\\"
 * escapes) into name, each part cut to its room at a character boundary.
 * 0 or VCARD_ERR_ARG. */
HK_API int VcardName_dec(VcardName *name, const char *value);
/* Joins the parts into one display text: prefix, given, middle, family,
 * suffix, the non-empty ones separated by one blank, cut to size bytes at
 * a character boundary. The length, or VCARD_ERR_ARG. */
HK_API int VcardName_toStr(const VcardName *name, char *out, int size);

/* ---- structured values of the property records --------------------------- */

/* Splits the value of an "N" record into name, as VcardName_dec. */
HK_API int VpiCardName_dec(VcardName *name, const char *value);
/* Joins the parts of name into an "N" value, the form Vcard_addName writes:
 * the five parts escaped and separated by ";", trailing empty parts left
 * out. Cut to size bytes (with the terminating zero) between characters and
 * never inside an escape. The length, or VCARD_ERR_ARG. */
HK_API int VpiCardName_enc(const VcardName *name, char *out, int size);

HK_END_DECLS

#ifdef __cplusplus
static_assert(sizeof(VcardName) == 832, "VcardName is 832 bytes");
#endif

#endif
