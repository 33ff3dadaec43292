/* vCard codec: the property reader (Vcard_get, Vcard_getk) and the reader
 * of one vCard into property records (Vcard_dec).
 *
 * Read form, what real phones and hosts write:
 * - names and parameters in any case; a group prefix ("item1.TEL") is
 *   dropped; parameters bare ("CELL", "QUOTED-PRINTABLE") or named
 *   ("TYPE=CELL,VOICE", "ENCODING=QUOTED-PRINTABLE");
 * - folded lines: a line that begins with a blank or a tab continues the
 *   one before (the line break goes, the blank stays, as vCard 2.1 folds at
 *   white space); empty lines are skipped, so are lines without ":";
 * - an 8-bit value ("ENCODING=8BIT", "8BIT") whose line ends with a
 *   backslash goes on on the next line, whatever that begins with: the
 *   backslash and the line end are one line break (CR LF) of the text, the
 *   phones' own form; an END:VCARD line is never taken into the value (the
 *   backslash then stays);
 * - in a card of VERSION:3.0 (Vcard_dec), folded lines lose the one blank
 *   or tab that begins them, the name and parameters fold too, and the
 *   escapes of a text are undone: "\n" ("\N") a line break (CR LF), "\,",
 *   "\;" and "\\" the character; the structured values (N, ADR, ORG)
 *   keep "\;" and "\\" for their parts. Vcard_get and Vcard_getk, which
 *   read one property and know no card, read by the 2.1 rules;
 * - quoted-printable values with soft line breaks; an escape that is cut
 *   or not hexadecimal is kept as its characters; base64 values
 *   ("ENCODING=BASE64", "BASE64", "ENCODING=B"), blanks of their folded
 *   lines passed over; one with other characters is kept as it came;
 * - CHARSET=UTF-8, ISO-8859-1 (also "LATIN1"), WINDOWS-1252 (also
 *   "CP1252"); a value without CHARSET, or with another one, is taken as
 *   UTF-8 when its bytes are valid UTF-8 and as Windows-1252 otherwise;
 *   so is a value marked UTF-8 whose bytes are not. Values come out as
 *   UTF-8, cut at a character boundary to the room given;
 * - a value beyond VCARD_MAX_LINE bytes is cut there; the rest of its
 *   line is read and dropped.
 * Structured values (N, ADR, ORG) keep their ";" separators and "\;"
 * escapes in the values handed out; VcardName_dec and VpiCardName_dec split
 * an N value (vcard_name.h), X520Addr_dec an ADR value, X520Org_dec an ORG
 * value (vcard_addr.h), and VpiCardName_enc and X520Addr_enc join parts into
 * such a value. */
#ifndef HUBKIT_VCARD_READ_H
#define HUBKIT_VCARD_READ_H

#include "vcard_types.h"

HK_BEGIN_DECLS

/* Reads the next property from the file's position (the file needs its
 * read, seek and position words) and leaves the position after it. name
 * receives the property name in upper case without group and parameters,
 * value the decoded UTF-8 value (both cut to their room, zero-terminated).
 * BEGIN:VCARD and VERSION lines are passed over. 1 with a property, 0 at
 * END:VCARD, VCARD_ERR_FORMAT when the file ends first, VCARD_ERR_ARG, or
 * the file's read failure. */
HK_API int Vcard_get(AbsFile *file, char *name, int nameSize, char *value, int valueSize);
/* Kinds of the properties the codec knows (the type codes of an IrMC info
 * log); every other property (X-..., VERSION-less extensions, PHOTO) is
 * VCARD_KIND_OTHER. */
enum {
    VCARD_KIND_OTHER = 0,
    VCARD_KIND_N = 3,
    VCARD_KIND_BDAY = 4,
    VCARD_KIND_TEL = 5,
    VCARD_KIND_EMAIL = 6,
    VCARD_KIND_URL = 7,
    VCARD_KIND_ADR = 8,
    VCARD_KIND_FN = 9,
    VCARD_KIND_ORG = 10,
    VCARD_KIND_TITLE = 11,
    VCARD_KIND_NOTE = 12
};
/* As Vcard_get; kind (may be null) receives the property's kind. */
HK_API int Vcard_getk(AbsFile *file, char *name, int nameSize, char *value, int valueSize, int *kind);

/* Reads one vCard from the file's position into at most max records (the
 * properties with a code, in their order; further ones are dropped). The
 * number of records, VCARD_ERR_FORMAT (no BEGIN:VCARD, or no END:VCARD),
 * VCARD_ERR_ARG, or the file's read failure. */
HK_API int Vcard_dec(AbsFile *file, VcardProp *props, int max);

HK_END_DECLS

#endif
