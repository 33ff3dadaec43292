/* OBEX client (IrOBEX 1.2) over a Sock: CONNECT with a Target, DISCONNECT,
 * SETPATH, GET and PUT whole or in parts, ABORT, and request packets built
 * header by header with their response read header by header.
 *
 * Sizes: ObxClt_new takes the largest packet the client receives (announced
 * to the server at CONNECT as its maximum packet length) and the largest
 * packet it sends; both are raised to 255 (the size every OBEX side
 * accepts) and cut to 65535; 0 gives 65535. Until a CONNECT is answered the
 * client sends packets of at most 255 bytes; afterwards the smaller of its
 * own send size and the server's maximum packet length.
 *
 * Connection-Id: when the CONNECT response carries one, it is the first
 * header of the first packet of every later request; continuation packets
 * of a request carry none.
 *
 * The connect flag of ObxClt_connExt: nonzero asks for a directed
 * connection that the server confirms: the response must carry a
 * Connection-Id and, when a Target was sent, a Who header with the same
 * bytes; otherwise the CONNECT fails with -92 (the client sends DISCONNECT
 * and stays unconnected). 0 accepts any successful response.
 *
 * Waiting: the client waits inside the Sock's receive, so it uses no
 * processor time while the link is silent. Every response packet must be
 * complete within the Sock's receive time-out (option 0x1006; 3000 ms when
 * it cannot be read) counted from the start of the packet, else -12: on
 * the base library's transports (and others registered for the direct
 * time-out) each receive waits at most the time left; on any other Sock a
 * late packet is given up when the receive under way ends.
 *
 * Results: 0 or a positive count on success, else a negative code:
 *   -7 not connected; -23 wrong state (no request open, data after the end
 *   of the body, no GET in progress, a request while a GET answer is still
 *   coming); -51 no memory for a packet; -81 bad argument, a header larger
 *   than an empty packet; -92 a malformed response (length below 3, a
 *   header running past the packet, a CONNECT response without its fields)
 *   or one longer than the receive size (the rest is not read); -71 link
 *   closed (the client is reset and must be connected again); -12 time-out
 *   or failed send; failure responses as ObxPkt_rspToErr.
 * After a failure response the client is idle: a new request may start. */
#ifndef HUBKIT_OBX_CLT_H
#define HUBKIT_OBX_CLT_H

#include <stdint.h>

#include "abs_file.h"
#include "hk_api.h"
#include "mem_buf.h"
#include "obx_pkt.h"
#include "sk_buf.h"
#include "sock.h"

HK_BEGIN_DECLS

/* Client states. */
enum {
    OBXCLT_DOWN = 0,      /* not connected */
    OBXCLT_IDLE = 1,      /* connected, no request */
    OBXCLT_REQ_OPEN = 2,  /* a request is open and takes headers */
    OBXCLT_RSP = 3        /* the final packet was sent; its response is read */
};

/* The client's state; code that extends the client's requests may read
 * these fields and change them as the functions below do. */
typedef struct ObxClt {
    Sock *sock;
    int state;
    int rxSize;         /* largest packet received (announced at CONNECT) */
    int txSize;         /* largest packet sent now */
    int txMax;          /* the send size given to ObxClt_new */
    SkBuf *connIdHdr;   /* the 5-byte Connection-Id header, or null */
    SkBuf *reqPkt;      /* the request packet being filled, or null */
    int reqOpcode;      /* opcode of the open request, final bit clear */
    int lastHdr;        /* offset in reqPkt of the last header added, or -1 */
    int bodyStarted;    /* a Body header was added to this request */
    int bodyEnded;      /* the End-of-Body header was added */
    int putNoBody;      /* the PUT was begun without a length (delete) */
    int pktSent;        /* packets of this request sent */
    SkBuf *rspPkt;      /* the last response packet */
    int rspCode;        /* its code without the final bit */
    int rspPos;         /* offset in rspPkt of the next header to read */
    MemBuf *getBody;    /* body bytes of the GET in progress */
} ObxClt;

/* A client on sock (not owned); null for a null sock or without memory. */
HK_API ObxClt *ObxClt_new(Sock *sock, int rxSize, int txSize);
HK_API void ObxClt_delete(ObxClt *c);

/* CONNECT: flags is the request's flags byte (0), hdrs a header list
 * (normally one Target header) or null, connFlag as above. */
HK_API int ObxClt_connExt(ObxClt *c, int flags, const SkBuf *hdrs, int connFlag);
/* DISCONNECT with the Connection-Id and the headers of hdrs (may be null).
 * The client is unconnected afterwards whatever the answer. */
HK_API int ObxClt_disc(ObxClt *c, const SkBuf *hdrs);
/* 1 while connected, else 0. */
HK_API int ObxClt_isConn(const ObxClt *c);

/* SETPATH with flags (OBX_SETPATH_*) and a folder name in UTF-8: null sends
 * no Name header (the way up with flags 3), "" an empty one (the root). */
HK_API int ObxClt_setPath(ObxClt *c, int flags, const char *name);

/* GET: type (ASCII, sent with its ending 0 byte) and name (UTF-8) may be
 * null. ObxClt_get writes the whole body to dst and answers 0. */
HK_API int ObxClt_get(ObxClt *c, const char *type, const char *name, AbsFile *dst);
/* Sends the GET request; the body is then read with ObxClt_getData, which
 * answers the bytes given, 0 at the end of the object (after which the GET
 * is over and further calls answer -23). */
HK_API int ObxClt_getBeg(ObxClt *c, const char *type, const char *name);
HK_API int ObxClt_getData(ObxClt *c, void *buf, int max);

/* PUT of src from its position to its end (null: a PUT without body, which
 * deletes the named object); answers the result of ObxClt_putEnd. */
HK_API int ObxClt_put(ObxClt *c, const char *type, const char *name, AbsFile *src);
/* Opens a PUT with a Type (may be null), a Name and, when length is 0 or
 * more, a Length header. A PUT begun with a negative length and given no
 * data ends without body (the delete); otherwise the body ends with an
 * End-of-Body header (empty for an object of 0 bytes). */
HK_API int ObxClt_putBeg(ObxClt *c, const char *type, const char *name, long length);
/* Adds count body bytes, sending full packets as they fill; the count. */
HK_API int ObxClt_putData(ObxClt *c, const void *data, int count);
/* Ends the body, sends the final packet and reads the whole response. */
HK_API int ObxClt_putEnd(ObxClt *c);

/* ABORT of the operation in progress (hdrs may be null). Success leaves the
 * client idle; a refusal leaves the operation as it was. */
HK_API int ObxClt_abort(ObxClt *c, const SkBuf *hdrs);

/* Request packets: begin a request of opcode (final bit clear: 2 PUT,
 * 3 GET), add headers (ObxHdrList_put encodings; Body and End-of-Body
 * values of any length are spread over packets, every other header must
 * fit an empty packet), end it: the final packet is sent and the first
 * response packet read. */
HK_API int ObxClt_txReqBeg(ObxClt *c, int opcode);
HK_API int ObxClt_txReqHdr(ObxClt *c, int hi, const void *value, int len);
HK_API int ObxClt_txReqEnd(ObxClt *c);
/* Next header of the response: its id (above 0) with its value and length
 * (as ObxHdr_parse); 0 when the response has ended with Success. When the
 * headers of a Continue response are used up, the next request packet (no
 * headers, final bit set) is sent and its response read. */
HK_API int ObxClt_rxRspHdr(ObxClt *c, const uint8_t **value, int *len);
/* Reads the response to its end, skipping every header: 0 or failure. */
HK_API int ObxClt_rxRspWhole(ObxClt *c);

HK_END_DECLS

#endif
