/* vCard codec: the stream splitter.
 *
 * Cuts a byte stream of vCard objects (a phonebook read as one object, which
 * arrives in pieces) into single objects. An object runs from a line that
 * begins with "BEGIN:VCARD" to the line that begins with the matching
 * "END:VCARD" (any case; a vCard nested in it, as an AGENT value, is part
 * of it); bytes outside objects are passed over. An object is handed out as
 * its bytes as they came, from the B of BEGIN to the D of END, followed by
 * CR LF, whatever line end follows in the stream, so the result does not
 * depend on where the pieces are cut. */
#ifndef HUBKIT_VCARD_SPLIT_H
#define HUBKIT_VCARD_SPLIT_H

#include "vcard_types.h"

HK_BEGIN_DECLS

enum { VPISTRM_MAX_OBJECT = 256 * 1024 };  /* bytes of one object kept */

typedef struct VpiStrmDec VpiStrmDec;

/* A splitter in its start state; null when memory runs out. */
HK_API VpiStrmDec *VpiStrmDec_new(void);
HK_API void VpiStrmDec_delete(VpiStrmDec *dec);
/* Back to the start state: a partly received object is dropped. */
HK_API void VpiStrmDec_reset(VpiStrmDec *dec);
/* Reads in (it needs its read word) from its position on. When an object
 * completes, writes it to out in one write and returns 1; the bytes of in
 * after the object are left unread (given back with its seek word, or read
 * one byte at a time when in has none). When in ends first, keeps what it
 * has of the object for the next call and returns 0. Otherwise negative:
 * VCARD_ERR_ARG, the read or write failure of a file (the object is then
 * lost), or VCARD_ERR_FORMAT for an object beyond VPISTRM_MAX_OBJECT bytes,
 * which is dropped; the splitter then looks for the next object. */
HK_API int VpiStrmDec_do(VpiStrmDec *dec, AbsFile *in, AbsFile *out);

HK_END_DECLS

#endif
