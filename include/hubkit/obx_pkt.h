/* OBEX packets and headers (IrOBEX 1.2), as the OBEX client builds and reads
 * them. All multi-byte numbers on the link are big-endian.
 *
 * Request packet:  opcode (bit 7 set on the final packet of a request),
 *                  2-byte packet length counting every byte, then the
 *                  opcode's fields (CONNECT: version, flags, 2-byte maximum
 *                  packet length; SETPATH: flags, constants), then headers.
 * Response packet: response code (bit 7 always set), 2-byte length, the
 *                  CONNECT fields in a CONNECT response, then headers.
 *
 * A header begins with its id, whose two high bits give its kind:
 *   0x00 text: 2-byte length (id and length counted), UCS-2 high byte
 *        first, ended by a 0x0000 unit; an empty text is the 3 bytes alone
 *   0x40 bytes: 2-byte length (id and length counted), the bytes
 *   0x80 one byte
 *   0xC0 four bytes (a 32-bit number)
 *
 * A header list is an SkBuf whose data are encoded headers, one after the
 * other; the client copies such a list into a request packet. */
#ifndef HUBKIT_OBX_PKT_H
#define HUBKIT_OBX_PKT_H

#include <stdint.h>

#include "abs_file.h"
#include "hk_api.h"
#include "sk_buf.h"

HK_BEGIN_DECLS

enum {
    OBX_OP_CONNECT = 0x80,
    OBX_OP_DISCONNECT = 0x81,
    OBX_OP_PUT = 0x02,
    OBX_OP_GET = 0x03,
    OBX_OP_SETPATH = 0x85,
    OBX_OP_ABORT = 0xFF,
    OBX_FINAL = 0x80
};

/* Response codes without the final bit. */
enum {
    OBX_RSP_CONTINUE = 0x10,
    OBX_RSP_SUCCESS = 0x20,
    OBX_RSP_BAD_REQUEST = 0x40,
    OBX_RSP_UNAUTHORIZED = 0x41,
    OBX_RSP_FORBIDDEN = 0x43,
    OBX_RSP_NOT_FOUND = 0x44,
    OBX_RSP_REQ_TIMEOUT = 0x48,
    OBX_RSP_CONFLICT = 0x49,
    OBX_RSP_GONE = 0x4A,
    OBX_RSP_INTERNAL_ERROR = 0x50,
    OBX_RSP_NOT_IMPLEMENTED = 0x51,
    OBX_RSP_UNAVAILABLE = 0x53,
    OBX_RSP_DATABASE_FULL = 0x60
};

enum {
    OBX_HDR_COUNT = 0xC0,
    OBX_HDR_NAME = 0x01,
    OBX_HDR_TYPE = 0x42,
    OBX_HDR_LENGTH = 0xC3,
    OBX_HDR_TIME = 0x44,
    OBX_HDR_DESCRIPTION = 0x05,
    OBX_HDR_TARGET = 0x46,
    OBX_HDR_HTTP = 0x47,
    OBX_HDR_BODY = 0x48,
    OBX_HDR_END_OF_BODY = 0x49,
    OBX_HDR_WHO = 0x4A,
    OBX_HDR_CONN_ID = 0xCB,
    OBX_HDR_APP_PARAMS = 0x4C,

    OBX_HDR_KIND_MASK = 0xC0,
    OBX_HDR_KIND_TEXT = 0x00,
    OBX_HDR_KIND_BYTES = 0x40,
    OBX_HDR_KIND_BYTE1 = 0x80,
    OBX_HDR_KIND_BYTE4 = 0xC0
};

enum {
    OBX_VERSION = 0x10,    /* OBEX 1.0 in the CONNECT version byte */
    OBX_MIN_PACKET = 255,  /* every side accepts packets of this size */
    OBX_MAX_PACKET = 65535,
    OBX_SETPATH_BACKUP = 1,     /* SETPATH flag: go up one level first */
    OBX_SETPATH_NO_CREATE = 2   /* SETPATH flag: do not create the folder */
};

/* Bytes that a header with a value of len bytes takes in a packet (text:
 * len bytes of UCS-2 without the ending unit); HK_ERR_BAD_ARG for a length that
 * the header's kind cannot carry. */
HK_API int ObxHdr_size(int hi, int len);

/* Appends one header to list.
 *   text kind:  value is UCS-2 (high byte first) of len bytes (even), the
 *               ending 0x0000 unit not included; it is added when len > 0;
 *   bytes kind: len bytes as given;
 *   one byte:   value points to one byte, len 1;
 *   four bytes: value points to a uint32_t in the processor's order, len 4.
 * Returns 0, HK_ERR_BAD_ARG for a bad id, length or value, HK_ERR_FAILED when
 * the list's tail room is too small (nothing is added then). */
HK_API int ObxHdrList_put(SkBuf *list, int hi, const void *value, int len);

/* Reads the header at p, of which avail bytes are present. On success
 * answers the bytes the header takes and gives its id, its value and the
 * value's length (text: the UCS-2 bytes with the ending unit; four bytes:
 * the 4 bytes as sent, big-endian); HK_ERR_MALFORMED when the header runs past
 * avail or its length field is below 3. */
HK_API int ObxHdr_parse(const uint8_t *p, int avail, int *hi, const uint8_t **value, int *len);

/* Appends one application parameter (tag byte, length byte, value) at the
 * file's position: 0, HK_ERR_BAD_ARG for a null file or value, a length outside
 * 0 to 255 or a tag outside 0 to 255, or the file's write failure. */
HK_API int ObxApp_put(AbsFile *buf, int tag, const void *value, int len);

/* The result code of an OBEX response code (its final bit is ignored):
 * Continue and Success give 0; Unauthorized HK_ERR_OBEX_UNAUTHORIZED, Not Found
 * HK_ERR_NOT_FOUND, Request Time-out HK_ERR_TIMEOUT, Conflict
 * HK_ERR_OBEX_CONFLICT, Gone HK_ERR_OBEX_GONE, Internal Server Error
 * HK_ERR_OBEX_SERVER, Database Full HK_ERR_OBEX_DB_FULL, any other
 * HK_ERR_OBEX_FAILED. */
HK_API int ObxPkt_rspToErr(int code);

HK_END_DECLS

#endif
