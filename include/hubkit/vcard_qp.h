/* vCard codec: the quoted-printable lines of one property, as the writer
 * writes them (vcard_write.h).
 *
 * The value follows the head with =XX escapes for the bytes outside
 * printable ASCII, for "=" and for a blank or tab at its end, in lines of
 * at most 76 characters with soft line breaks ("=" CR LF); a line after a
 * soft line break that would begin like a property (a name, with a group,
 * followed by ":" or ";", as "END:VCARD" or "TEL:") has its first
 * character escaped. The last line ends with CR LF. */
#ifndef HUBKIT_VCARD_QP_H
#define HUBKIT_VCARD_QP_H

#include "vcard_types.h"

HK_BEGIN_DECLS

/* The lines of the property whose head (the name with its parameters and
 * the closing ":", written as it is) is followed by the len bytes of value
 * (len -1: up to its zero). The text, with a terminating zero, goes to out
 * only when it fits its size bytes whole; out may be null with size 0 to
 * learn the length. The length of the text (without the zero), or
 * VCARD_ERR_ARG. */
HK_API int Vcard_qpLines(const char *head, const char *value, int len, char *out, int size);

HK_END_DECLS

#endif
