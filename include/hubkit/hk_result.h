/* Result codes shared by the base library, the connection base, the phone
 * service framework and the plug-ins.
 *
 * Functions return int: 0 or a positive count on success, one of the
 * negative codes below on failure. Where one value carries several meanings,
 * each meaning has its own name with the same value: pick the name that says
 * why the call failed; callers compare values, so either name matches.
 *
 * NetUtil_isFaultErr tells the link faults (which callers pass on at once)
 * from refusals by the phone and bad input. */
#ifndef HUBKIT_HK_RESULT_H
#define HUBKIT_HK_RESULT_H

#include "hk_api.h"

enum {
    HK_OK = 0,

    /* -1: an index range of "+CPBR=?" that does not parse; a list of
     * offered values that does not begin with "(" or end with ")" */
    HK_ERR_BAD_RANGE = -1,
    HK_ERR_BAD_LIST = -1,

    /* -2: memory ran out; or a fixed store has no free place or no room
     * for what is written */
    HK_ERR_NO_MEMORY = -2,
    HK_ERR_NO_ROOM = -2,

    /* -5: aborted by the caller */
    HK_ERR_ABORTED = -5,

    /* -7: not connected (a link fault) */
    HK_ERR_NOT_CONNECTED = -7,

    /* -8: the connection was refused, or the phone does not answer */
    HK_ERR_CONN_REFUSED = -8,
    HK_ERR_NO_ANSWER = -8,

    /* -9: the phone refused (a final failure result: ERROR, +CME ERROR,
     * +CMS ERROR); cancelled by the user; no device chosen; an OBEX failure
     * response without a code of its own; a phonebook entry without a
     * telephone number */
    HK_ERR_REFUSED = -9,
    HK_ERR_CANCELLED = -9,
    HK_ERR_NO_DEVICE = -9,
    HK_ERR_OBEX_FAILED = -9,
    HK_ERR_NO_NUMBER = -9,

    /* -12: time-out or failed write on the link (a link fault); nothing
     * found; OBEX response 0x48 (request time-out) */
    HK_ERR_TIMEOUT = -12,
    HK_ERR_NOTHING_FOUND = -12,

    /* -15: OBEX response 0x4A (gone) */
    HK_ERR_OBEX_GONE = -15,

    /* -23: wrong state (an abort with no listing running, an abort while an
     * AT store's listing runs, OBEX body data outside an open request, a
     * write to a read-only file, a mutex unlocked by a thread that does not
     * hold it); the interface manager's turn is already taken */
    HK_ERR_WRONG_STATE = -23,
    HK_ERR_BUSY = -23,

    /* -25: not found; OBEX response 0x44 (not found) */
    HK_ERR_NOT_FOUND = -25,

    /* -51: general failure; a file read or write that failed or came short;
     * an object that cannot be converted (a message into a vMessage) */
    HK_ERR_FAILED = -51,
    HK_ERR_IO = -51,
    HK_ERR_CONVERT = -51,

    /* -55: OBEX response 0x41 (unauthorised) */
    HK_ERR_OBEX_UNAUTHORIZED = -55,

    /* -57: OBEX response 0x50 (internal server error) */
    HK_ERR_OBEX_SERVER = -57,

    /* -71: link closed (a link fault) */
    HK_ERR_LINK_CLOSED = -71,

    /* -81: invalid argument; invalid link type */
    HK_ERR_BAD_ARG = -81,
    HK_ERR_BAD_LINK_TYPE = -81,

    /* -92: malformed device response: an AT answer or a listed record that
     * does not parse; a vCard that does not (no BEGIN:VCARD, no END:VCARD,
     * an object beyond the splitter's room) */
    HK_ERR_MALFORMED = -92,

    /* -94: not supported by the device; an unrecognised option, level or
     * id */
    HK_ERR_DEVICE_UNSUPPORTED = -94,
    HK_ERR_UNKNOWN_OPTION = -94,

    /* -95: operation not supported by this implementation */
    HK_ERR_NOT_SUPPORTED = -95,

    /* -201: OBEX response 0x60 (database full) */
    HK_ERR_OBEX_DB_FULL = -201,

    /* -202: link closed, seen by the AT terminal's inner reader (a link
     * fault) */
    HK_ERR_READER_CLOSED = -202,

    /* -221: what the SMS handlers of unsolicited result codes return to
     * the AT terminal; an unreadable "+CNMI=?" answer */
    HK_ERR_RX_HANDLED = -221,
    HK_ERR_BAD_CNMI = -221,

    /* -232: OBEX response 0x49 (conflict) */
    HK_ERR_OBEX_CONFLICT = -232,

    /* -251: a message that cannot be turned into a PDU for storing; a
     * text-mode SMS header that does not parse */
    HK_ERR_NOT_STORABLE = -251,
    HK_ERR_BAD_TEXT_HEADER = -251,

    /* -300: sending failed: the phone reported +CMS error 330 (no
     * service-centre address) */
    HK_ERR_NO_SCA = -300
};

HK_BEGIN_DECLS

/* Nonzero when code is a link fault that callers pass on at once:
 * HK_ERR_TIMEOUT, HK_ERR_LINK_CLOSED, HK_ERR_READER_CLOSED,
 * HK_ERR_NOT_CONNECTED. Zero for success and for refusals by the phone or
 * bad input (HK_ERR_REFUSED, HK_ERR_MALFORMED, HK_ERR_UNKNOWN_OPTION,
 * HK_ERR_BAD_ARG, HK_ERR_BAD_RANGE ...). */
HK_API int NetUtil_isFaultErr(int code);

HK_END_DECLS

#endif
