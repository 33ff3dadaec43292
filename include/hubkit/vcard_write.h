/* vCard codec: the writer of vCard 2.1 objects, property by property
 * (Vcard) or from an array of property records (Vcard_encx).
 *
 * Written form (every line ends with CR LF; lines are never folded):
 *
 *   BEGIN:VCARD
 *   VERSION:2.1
 *   N:Family;Given;Middle;Prefix;Suffix      trailing empty parts left out
 *   TEL;PREF;CELL:+491701234567
 *   EMAIL;INTERNET:a@example.com
 *   END:VCARD
 *
 * A value of printable ASCII is written as it is. A value with other bytes
 * (non-ASCII UTF-8, control characters such as a line break) is written
 * ";CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:" with =XX escapes and soft
 * line breaks ("=" CR LF) that keep each line within 76 characters; a line
 * after a soft line break that would begin like a property ("END:VCARD",
 * "TEL:", a name followed by ":" or ";") has its first character escaped
 * (Vcard_qpLines, vcard_qp.h, writes these lines).
 * With VCARD_ENC_8BIT, a value without control characters is written
 * ";CHARSET=UTF-8;ENCODING=8BIT:" as its UTF-8 bytes instead, unless it ends
 * with a backslash (which the reader would take as continued, vcard_read.h). */
#ifndef HUBKIT_VCARD_WRITE_H
#define HUBKIT_VCARD_WRITE_H

#include "vcard_name.h"
#include "vcard_types.h"

HK_BEGIN_DECLS

/* Types of Vcard_addTel and Vcard_addMail: 0 is a plain property; the others
 * may be combined. */
enum {
    VCARD_TYPE_PREF = 1,
    VCARD_TYPE_HOME = 2,
    VCARD_TYPE_WORK = 4,
    VCARD_TYPE_CELL = 8,
    VCARD_TYPE_FAX = 16,
    VCARD_TYPE_PAGER = 32,
    VCARD_TYPE_MSG = 64,
    VCARD_TYPE_VOICE = 128
};

typedef struct Vcard Vcard;

/* A writer of one vCard to file (kept, not owned); null when memory runs
 * out or file is null. The text is collected and written by Vcard_end. */
HK_API Vcard *Vcard_new(AbsFile *file);
HK_API void Vcard_delete(Vcard *vc);
/* BEGIN:VCARD and VERSION:2.1. 0 or VCARD_ERR_ARG. */
HK_API int Vcard_begin(Vcard *vc);
/* An N property from the parts (null: all empty). 0 or VCARD_ERR_ARG. */
HK_API int Vcard_addName(Vcard *vc, const VcardName *name);
/* A TEL property of the types (VCARD_TYPE_*), also with an empty number. */
HK_API int Vcard_addTel(Vcard *vc, int types, const char *number);
/* An EMAIL;INTERNET property of the types (PREF, HOME, WORK). */
HK_API int Vcard_addMail(Vcard *vc, int types, const char *address);
/* END:VCARD, then the whole text in one write to the file: the bytes
 * written, VCARD_ERR_ARG, or the file's failure (HK_ERR_IO for a short
 * write). */
HK_API int Vcard_end(Vcard *vc);

/* Writes one vCard of count records at the file's position (records with
 * an empty value or an unknown code are left out); flags: VCARD_ENC_8BIT or
 * 0. The bytes written, VCARD_ERR_ARG, or the file's failure. */
HK_API int Vcard_encx(AbsFile *file, const VcardProp *props, int count, int flags);

HK_END_DECLS

#endif
