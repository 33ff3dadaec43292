/* ISO 8601 date and time converters of the base library.
 *
 * DateRec is the date record that the phone clock commands and the device
 * information services exchange: seven 32-bit integers. The year is kept as
 * the phone gives it (two digits, 5 for 2005); a year of 100 or more is a
 * full year. The time zone is signed and counted in quarters of an hour, as
 * the AT clock command gives it (+08 is UTC+2). */
#ifndef HUBKIT_ISO8601_H
#define HUBKIT_ISO8601_H

#include <stdint.h>
#include "hk_api.h"

HK_BEGIN_DECLS

#ifndef HK_DATEREC_DEFINED
#define HK_DATEREC_DEFINED
typedef struct DateRec {
    int32_t year;   /* 0..99: years since 2000; 100 or more: the full year */
    int32_t month;  /* 1..12 */
    int32_t day;    /* 1..31 */
    int32_t hour;   /* 0..23 */
    int32_t minute; /* 0..59 */
    int32_t second; /* 0..59 */
    int32_t zone;   /* offset from UTC in quarters of an hour */
} DateRec;
#endif

/* Writes the record as ISO 8601 text into buf (size bytes with the
 * terminating zero). extended nonzero: "2005-08-30T10:11:53+02:00";
 * zero: the basic form "20050830T101153+0200". Returns the text length,
 * or HK_ERR_BAD_ARG for a null argument or a buffer too small (buf then holds
 * ""). */
HK_API int Iso8601Date_enc(const DateRec *rec, char *buf, int size, int extended);

/* Reads ISO 8601 text into the record: a calendar date in the extended
 * (YYYY-MM-DD) or basic (YYYYMMDD) form, optionally followed by "T" and a
 * time (hh:mm[:ss] or hhmm[ss], a decimal fraction of the second is
 * dropped) and a zone ("Z", "+hh", "+hh:mm", "+hhmm" or the same with "-";
 * the zone must be whole quarters of an hour, at most 14 hours). Years 2000
 * to 2099 are stored as two digits; years below 100 are refused (the
 * record keeps those numbers for 2000 to 2099). A date alone gives the time 00:00:00 in
 * zone 0. Returns 0, or HK_ERR_BAD_ARG when the text is no such date (the
 * record is then zeroed). */
HK_API int Iso8601Date_dec(DateRec *rec, const char *text);

HK_END_DECLS

#endif
