/* vCard codec: the result codes and limits shared by its parts, and the
 * property record (VcardProp) that the reader fills and the writer takes.
 *
 * Property records name a property by a short code:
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
#ifndef HUBKIT_VCARD_TYPES_H
#define HUBKIT_VCARD_TYPES_H

#include "abs_file.h"
#include "hk_api.h"
#include "hk_result.h"

HK_BEGIN_DECLS

enum {
    VCARD_ERR_ARG = HK_ERR_BAD_ARG,        /* null argument, or a file without read/seek */
    VCARD_ERR_FORMAT = HK_ERR_MALFORMED,   /* no vCard, or one that ends before END:VCARD */
    VCARD_ERR_MEM = HK_ERR_NO_MEMORY,

    VCARD_ENC_8BIT = 1,      /* Vcard_encx flag: 8-bit UTF-8 values */

    VCARD_PROP_VALUE = 512,  /* room of a record's value */
    VCARD_MAX_PROPS = 60,    /* records of one vCard that callers keep */
    VCARD_MAX_LINE = 4096    /* value bytes of one property read */
};

/* One property as a record: 532 bytes. */
typedef struct VcardProp {
    char name[8];                    /* code, zero-terminated (above) */
    int reserved1;                   /* 0 */
    char value[VCARD_PROP_VALUE];    /* UTF-8, zero-terminated */
    int reserved2;                   /* 0 */
    int flag;                        /* 1: preferred */
} VcardProp;

HK_END_DECLS

#ifdef __cplusplus
static_assert(sizeof(VcardProp) == 532, "VcardProp is 532 bytes");
#endif

#endif
