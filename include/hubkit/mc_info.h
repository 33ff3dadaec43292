/* IrMC info log: the text a phone gives for a store ("telecom/pb/info.log")
 * with its sizes, the information-exchange levels, the sync anchor and the
 * fields with their lengths, one "KEY:value" line each; after the line
 * "X-IRMC-FIELDS:" every line is a field description "NAME;PARAM...:len;len".
 *
 *   Total-Records      used records          (used)
 *   Maximum-Records    capacity              (total)
 *   Free-Records       free records (when absent: capacity less used)
 *   IEL                levels, hexadecimal "0x0A" or decimal: 2 level 2,
 *                      4 level 3, 8 level 4 (other bits are dropped)
 *   SAT                "YES": change counters (anchor bit 1); "NO": time
 *                      stamps (anchor bit 2)
 * Keys compare ignoring case; blanks around values are dropped; unknown
 * keys are skipped. Field names (type codes): N 3, BDAY 4, TEL 5, EMAIL 6,
 * URL 7, ADR 8, FN 9, ORG 10, TITLE 11, NOTE 12; other names are kept with
 * type 0. Parameters (attribute bits): HOME 1, WORK 2, CELL 0x100, PAGER
 * 0x200, FAX 0x400, MSG 0x2000, others none. Lengths are decimal, up to
 * eight separated by ";"; a missing or unreadable length is -1. */
#ifndef HUBKIT_MC_INFO_H
#define HUBKIT_MC_INFO_H

#include "hk_api.h"
#include "mem_buf.h"

HK_BEGIN_DECLS

enum {
    MC_LEVEL_2 = 2,
    MC_LEVEL_3 = 4,
    MC_LEVEL_4 = 8,
    MC_ANCHOR_CC = 1,
    MC_ANCHOR_TS = 2,
    MC_FIELD_LENGTHS = 8
};

typedef struct McInfoField {
    int type;
    int attrs;
    int len[MC_FIELD_LENGTHS];
    int further;
} McInfoField;

typedef struct McInfoLog {
    int total;   /* capacity */
    int used;
    int free;
    int levels;  /* MC_LEVEL_* bits */
    int anchor;  /* MC_ANCHOR_* bits */
    int fieldCount;
    int fieldMax;
    McInfoField *fields;
} McInfoLog;

/* A table with room for maxFields field descriptions (at least 1); null
 * without memory. */
HK_API McInfoLog *McInfo_new(int maxFields);
HK_API void McInfo_delete(McInfoLog *log);
/* Decodes the text of buf (its whole content) into log, which is emptied
 * first; fields beyond its room are dropped. 0; HK_ERR_MALFORMED when the text
 * has no "KEY:value" line at all; HK_ERR_BAD_ARG null arguments. */
HK_API int McInfo_dec(McInfoLog *log, MemBuf *buf);
/* The value of key (before "X-IRMC-FIELDS:") copied into value (size bytes,
 * terminated, blanks around it dropped): its length; HK_ERR_NOT_FOUND when the
 * key is absent; HK_ERR_BAD_ARG null arguments. */
HK_API int McInfo_find(MemBuf *buf, const char *key, char *value, int size);

HK_END_DECLS

#endif
