/* AT query functions and answer parsers shared by every module that talks
 * AT commands to the phone (the connection base and the phone services):
 * identity, character sets, own number, battery, signal, clock, storage
 * probes, the storage names of the phone's memories and three parsers of
 * answer texts. They keep no state.
 *
 * Every query sends one command with the error prefix "+CME" and passes the
 * terminal's result on: a negative code is either a refusal by the phone or
 * a link fault; callers tell them apart with NetUtil_isFaultErr.
 *
 * The answer parsers (AtInfo_parse*) are pure functions over the answer
 * text after its prefix; the queries call them. */
#ifndef HUBKIT_AT_INFO_H
#define HUBKIT_AT_INFO_H

#include <stdint.h>

#include "abs_file.h"
#include "at_te.h"
#include "hk_api.h"
#include "hk_result.h"
#include "iso8601.h" /* DateRec */

HK_BEGIN_DECLS

/* Result for an answer that does not have the expected shape. */
enum { AT_INFO_BAD_ANSWER = HK_ERR_MALFORMED };

/* ---- identity and settings (result: the answer's length or negative) ---- */
HK_API int AtInfo_getManu(AtTe *at, char *buf, int size);      /* +CGMI, first word */
HK_API int AtInfo_getModel(AtTe *at, char *buf, int size);     /* +CGMM, trimmed */
HK_API int AtInfo_getRevision(AtTe *at, char *buf, int size);  /* +CGMR, first word */
/* +CGSN, first word; a leading "IMEI" (any case) is removed. */
HK_API int AtInfo_getImei(AtTe *at, char *buf, int size);
HK_API int AtInfo_getImsi(AtTe *at, char *buf, int size);      /* +CIMI, first word */
/* +CSCS=? trimmed (e.g. ("GSM","IRA","UCS2")), copied bounded by size. */
HK_API int AtInfo_getCharsets(AtTe *at, char *buf, int size);
/* +CSCS="name"; a name of more than 24 characters gives HK_ERR_BAD_ARG,
 * nothing sent. */
HK_API int AtInfo_setCharset(AtTe *at, const char *name);

/* ---- values ------------------------------------------------------------- */
/* +CNUM: the number (second field) copied into buf bounded by size; the
 * copied length (0 with a null buf); HK_ERR_MALFORMED for another shape. */
HK_API int AtInfo_getOwnNumber(AtTe *at, char *buf, int size);
/* +CBC: status (connection status) and level (charge in percent); 0 or
 * HK_ERR_MALFORMED. */
HK_API int AtInfo_getBattery(AtTe *at, int *level, int *status);
/* +CSQ: percent = rssi * 100 / 31, -1 for 99 or outside 0..31; 0 or
 * HK_ERR_MALFORMED. */
HK_API int AtInfo_getSignal(AtTe *at, int *percent);
/* +CCLK?: the record (zeroed first); 0 or HK_ERR_MALFORMED. */
HK_API int AtInfo_getClock(AtTe *at, DateRec *rec);
/* +CCLK="yy/MM/dd,hh:mm:ss+zz" from the record. */
HK_API int AtInfo_setClock(AtTe *at, const DateRec *rec);

/* ---- storage probes ----------------------------------------------------- */
/* Selects the SIM store (when simOk is given) and then the phone store
 * (when phoneOk is given); each flag becomes 1 when the phone accepted, 0
 * when it refused. 0, or the first link fault (later flags untouched). */
HK_API int AtInfo_probePbStores(AtTe *at, int *simOk, int *phoneOk);   /* +CPBS */
HK_API int AtInfo_probeSmsStores(AtTe *at, int *simOk, int *phoneOk);  /* +CPMS */

/* ---- storage names ------------------------------------------------------ */
enum { MEM_CUR = 0, MEM_SM = 1, MEM_ME = 2, MEM_OTHER = 3 };
/* "CUR", "SM", "ME", "OTHER"; "UNKNOWN" outside 0..3. */
HK_API const char *memName(int code);
/* The code of a name (ignoring case); 0 for a name not in the table. */
HK_API int memCode(const char *name);

/* ---- answer text parsers (over a memory file) --------------------------- */
/* One field of a split answer. */
typedef struct AtField {
    int32_t kind;  /* 0 empty field, 256 quoted text, 257 word */
    char text[80]; /* terminated, at most 79 characters */
} AtField;

/* "(first-last)" or "first-last": 0 with range[0] first and range[1] last (a
 * last value below the first makes the first the last), or HK_ERR_BAD_RANGE. */
HK_API int parseRange(AbsFile *file, int range[2]);
/* "(0,1,3-5)": map[v] = 0xFF for every offered value below len, 0 for the
 * others. 0, or HK_ERR_BAD_LIST (the list does not begin with "(" or does not
 * end with ")"; marks made so far stay). */
HK_API int parseValueList(AbsFile *file, unsigned char *map, int len);
/* Comma-separated fields, at most count: the number of fields filled
 * (empty ones included), or a link fault code. */
HK_API int splitFields(AbsFile *file, AtField *fields, int count);

/* ---- pure answer parsers used by the queries ---------------------------- */
HK_API int AtInfo_parseOwnNumber(const char *answer, char *buf, int size);
HK_API int AtInfo_parseBattery(const char *answer, int *level, int *status);
HK_API int AtInfo_parseSignal(const char *answer, int *percent);
HK_API int AtInfo_parseClock(const char *answer, DateRec *rec);
/* Builds the +CCLK set command (without "AT") into cmd; its length, or
 * HK_ERR_BAD_ARG when it does not fit. */
HK_API int AtInfo_formatClock(const DateRec *rec, char *cmd, int size);

HK_END_DECLS

#endif
