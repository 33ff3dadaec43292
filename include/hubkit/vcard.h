/* vCard 2.1 codec: a writer of vCard objects, a property reader, and the
 * conversion between a vCard and an array of property records.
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
 * "TEL:", a name followed by ":" or ";") has its first character escaped.
 * With VCARD_ENC_8BIT, a value without control characters is written
 * ";CHARSET=UTF-8;ENCODING=8BIT:" as its UTF-8 bytes instead, unless it ends
 * with a backslash (which would read as continued, below).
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
 * an N value, X520Addr_dec an ADR value, X520Org_dec an ORG value, and
 * VpiCardName_enc and X520Addr_enc join parts into such a value. Inside a
 * part, ";" and "\" travel as "\;" and "\\"; a backslash before another
 * character is kept as it is.
 *
 * Property records (VcardProp) name a property by a short code:
 *   "N" N, "O" ORG, "L" TITLE, "B" BDAY, "M" NOTE,
 *   "T" place kind: TEL, place P (none), H (HOME) or W (WORK); kind V
 *       (VOICE or none), C (CELL), F (FAX), P (PAGER), M (MSG);
 *       "TPV" is written "TEL:", "THV" "TEL;HOME;VOICE:", "TPC"
 *       "TEL;CELL:", "TPM" "TEL;MSG:", "TWF" "TEL;WORK;FAX:";
 *       reading, FAX goes before CELL, PAGER, MSG; WORK before HOME;
 *   "E" place: EMAIL;INTERNET with HOME or WORK;
 *   "A" place: ADR with HOME or WORK.
 * A record's flag is 1 for a preferred property (PREF), read and written
 * for every code: "TPC" with flag 1 is written "TEL;PREF;CELL:", "N" with
 * flag 1 "N;PREF:". The two reserved words are written 0 and
 * not read. Properties without a code (FN, VERSION, X-...) are not turned
 * into records. */
#ifndef HUBKIT_VCARD_H
#define HUBKIT_VCARD_H

#include "abs_file.h"
#include "hk_api.h"

HK_BEGIN_DECLS

enum {
    VCARD_ERR_ARG = -81,     /* null argument, or a file without read/seek */
    VCARD_ERR_FORMAT = -92,  /* no vCard, or one that ends before END:VCARD */
    VCARD_ERR_MEM = -2,

    VCARD_ENC_8BIT = 1,      /* Vcard_encx flag: 8-bit UTF-8 values */

    VCARD_PROP_VALUE = 512,  /* room of a record's value */
    VCARD_MAX_PROPS = 60,    /* records of one vCard that callers keep */
    VCARD_MAX_LINE = 4096    /* value bytes of one property read */
};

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

/* One property as a record: 532 bytes. */
typedef struct VcardProp {
    char name[8];                    /* code, zero-terminated (above) */
    int reserved1;                   /* 0 */
    char value[VCARD_PROP_VALUE];    /* UTF-8, zero-terminated */
    int reserved2;                   /* 0 */
    int flag;                        /* 1: preferred */
} VcardProp;

/* A structured name, the parts of N in their order. */
typedef struct VcardName {
    char family[256];
    char given[256];
    char middle[256];
    char prefix[32];
    char suffix[32];
} VcardName;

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
 * written, VCARD_ERR_ARG, or the file's failure (-51 for a short write). */
HK_API int Vcard_end(Vcard *vc);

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
/* Writes one vCard of count records at the file's position (records with
 * an empty value or an unknown code are left out); flags: VCARD_ENC_8BIT or
 * 0. The bytes written, VCARD_ERR_ARG, or the file's failure. */
HK_API int Vcard_encx(AbsFile *file, const VcardProp *props, int count, int flags);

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

/* A postal address, the seven parts of ADR in their order: 1152 bytes. */
typedef struct X520Addr {
    char postOffice[128];
    char extended[128];
    char street[384];
    char locality[128];
    char region[128];
    char postalCode[128];
    char country[128];
} X520Addr;

/* Splits an ADR value into addr (zeroed first), each part cut to its room
 * between characters; parts beyond the seventh are dropped. 0, or
 * VCARD_ERR_ARG for a null addr (a null value gives empty parts). */
HK_API int X520Addr_dec(X520Addr *addr, const char *value);
/* Joins the seven parts into an ADR value, all seven written, empty ones
 * too (";;Main St 1;Town;;12345;DE"); cut as VpiCardName_enc. The length,
 * or VCARD_ERR_ARG. */
HK_API int X520Addr_enc(const X520Addr *addr, char *out, int size);

enum { X520_ORG_PARTS = 8 };

/* An organisation: its name and the units below it, the parts of ORG in
 * their order. */
typedef struct X520Org {
    int count;                                   /* parts filled */
    char parts[X520_ORG_PARTS][VCARD_PROP_VALUE];
} X520Org;

/* Splits an ORG value into org (zeroed first), each part cut to its room
 * between characters. A value of more than X520_ORG_PARTS parts keeps the
 * rest in the last part, joined by ";". An empty value gives no part.
 * 0, or VCARD_ERR_ARG for a null org. */
HK_API int X520Org_dec(X520Org *org, const char *value);
/* Joins the parts into one display text with sep (null: none) between
 * them; with skipEmpty 1 the empty parts are left out. Cut to size bytes
 * between characters. The length, or VCARD_ERR_ARG. */
HK_API int X520Org_toStr(const X520Org *org, const char *sep, int skipEmpty, char *out, int size);

/* ---- the stream splitter ---------------------------------------------------
 *
 * Cuts a byte stream of vCard objects (a phonebook read as one object, which
 * arrives in pieces) into single objects. An object runs from a line that
 * begins with "BEGIN:VCARD" to the line that begins with the matching
 * "END:VCARD" (any case; a vCard nested in it, as an AGENT value, is part
 * of it); bytes outside objects are passed over. An object is handed out as
 * its bytes as they came, from the B of BEGIN to the D of END, followed by
 * CR LF, whatever line end follows in the stream, so the result does not
 * depend on where the pieces are cut. */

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

#ifdef __cplusplus
static_assert(sizeof(VcardProp) == 532, "VcardProp is 532 bytes");
static_assert(sizeof(VcardName) == 832, "VcardName is 832 bytes");
static_assert(sizeof(X520Addr) == 1152, "X520Addr is 1152 bytes");
#endif

#endif
