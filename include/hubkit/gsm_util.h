/* GSM field codecs of the base library: address fields, 7-bit packing and
 * service-centre time stamps of SMS PDUs (3GPP TS 23.040), and the names of
 * the phone's character sets.
 *
 * Every function works on caller-supplied buffers with their sizes, never
 * reads or writes outside them, and returns a negative code (HK_ERR_BAD_ARG)
 * for input that does not fit or does not parse. */
#ifndef HUBKIT_GSM_UTIL_H
#define HUBKIT_GSM_UTIL_H

#include "hk_api.h"

HK_BEGIN_DECLS

/* Address-field forms (the mode argument). */
enum {
    /* The service-centre address in front of a TPDU (TS 24.011): length
     * octet = octets that follow it (type of address and digits); a
     * length of 0 means "no number". */
    GSMUTIL_NO_SCA = 0,
    /* The TP address of a TPDU (TP-OA, TP-DA, TP-RA): length octet = the
     * number of useful semi-octets, then type of address and digits. */
    GSMUTIL_NO_TP = 1
};

/* Types of address written by GsmUtil_encNo. */
enum {
    GSMUTIL_TOA_UNKNOWN = 0x81,       /* national or unknown number */
    GSMUTIL_TOA_INTERNATIONAL = 0x91, /* number text began with "+" */
    GSMUTIL_TOA_ALPHANUMERIC = 0xD0   /* name in the GSM 7-bit alphabet */
};

/* Builds an address field from a number text into out (size bytes).
 * A text made of an optional leading "+" and the digits 0-9, "*", "#",
 * "a", "b", "c" (visual separators " -.()" are skipped) is a number:
 * type 0x91 with "+", else 0x81, digits as semi-octets with an F filler.
 * Any other text is an alphanumeric address (type 0xD0): the GSM 7-bit
 * default alphabet, packed; unrepresentable characters become "?".
 * An empty number gives the octets 00 81 (mode 1) or the single octet 00
 * (mode 0). A null number counts as empty.
 * Returns the octets written, or HK_ERR_BAD_ARG for a bad mode or when the
 * field does not fit. */
HK_API int GsmUtil_encNo(const char *number, int mode, unsigned char *out, int size);

/* Reads the address field at field (len octets available) into out, a
 * zero-terminated text of at most size - 1 bytes (a longer number is cut;
 * an alphanumeric name is UTF-8 and never cut inside a character).
 * Type of number 001 (international) puts "+" in front; semi-octets A to E
 * read as "*", "#", "a", "b", "c"; F fillers are skipped.
 * Returns the octets of the field, or HK_ERR_BAD_ARG when the field is longer
 * than len, len is too short for its fixed octets, or the mode is bad. */
HK_API int GsmUtil_decNo(const unsigned char *field, int len, int mode, char *out, int size);

/* Octets of the address field at field, from its length octet alone (the
 * result may exceed len: callers check it against their data).
 * Returns HK_ERR_BAD_ARG when len < 1, field is null or the mode is bad. */
HK_API int GsmUtil_getNoPduLen(const unsigned char *field, int len, int mode);

/* Packs 7-bit codes (values 0x00-0x7F; bit 7 is dropped) into out
 * (size bytes), least significant bit first, after fillBits (0-6) zero
 * bits. Packs as many whole codes as fit. The octets written are
 * ceil((7 x codes packed + fillBits) / 8).
 * Returns the octets written (0 when nothing fits or on bad arguments). */
HK_API int GsmUtil_enc7BitStr(const unsigned char *codes, int count, unsigned char *out, int size,
                              int fillBits);

/* Unpacks the septets of len packed octets at in, skipping fillBits (0-6)
 * leading bits: (8 x len - fillBits) / 7 septets, at most size - 1 of
 * them, written one per byte into out and ended by a 0 byte.
 * Returns the septets written, the 0 byte not counted. */
HK_API int GsmUtil_dec7BitStr(const unsigned char *in, int len, unsigned char *out, int size,
                              int fillBits);

/* A TS 23.040 time stamp (TP-SCTS, TP-DT): year as the full year (2000 +
 * the two digits), month, day, hour, minute, second, and the time zone in
 * signed quarters of an hour from GMT. */
typedef struct GsmObsTime {
    int year;
    int month;
    int day;
    int hour;
    int minute;
    int second;
    int timeZone;
} GsmObsTime;

/* Writes the 7 semi-octet octets of t into out. The year is taken modulo
 * 100; values outside 0-99 are clamped; a time zone beyond +-79 quarters
 * is clamped. Returns 7, or HK_ERR_BAD_ARG when size < 7 or an argument is
 * null. */
HK_API int GsmUtil_encObsTime(const GsmObsTime *t, unsigned char *out, int size);

/* Reads the 7 octets of a time stamp into t. Returns 7, or HK_ERR_BAD_ARG
 * when len < 7 or an argument is null. */
HK_API int GsmUtil_decObsTime(const unsigned char *in, int len, GsmObsTime *t);

/* The +CSCS name of a character-set code: 0 "GSM", 1 "UCS2", 2 "UTF-8";
 * "" for any other code. */
HK_API const char *GsmUtil_csToStr(int cs);

HK_END_DECLS

#endif
