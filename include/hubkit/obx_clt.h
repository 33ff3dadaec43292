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
 * bytes; otherwise the CONNECT fails with HK_ERR_MALFORMED (the client sends
 * DISCONNECT and stays unconnected). 0 accepts any successful response.
 *
 * Waiting: the client waits inside the Sock's receive, so it uses no
 * processor time while the link is silent. Every response packet must be
 * complete within the Sock's receive time-out (option 0x1006; 3000 ms when
 * it cannot be read) counted from the start of the packet, else HK_ERR_TIMEOUT:
 * on the base library's transports (and others registered for the direct
 * time-out) each receive waits at most the time left; on any other Sock a
 * late packet is given up when the receive under way ends.
 *
 * Results: 0 or a positive count on success, else a negative code:
 *   HK_ERR_NOT_CONNECTED not connected; HK_ERR_WRONG_STATE wrong state (no
 * request open, data after the end of the body, no GET in progress, a request
 * while a GET answer is still coming); HK_ERR_FAILED no memory for a packet;
 * HK_ERR_BAD_ARG bad argument, a header larger than an empty packet;
 * HK_ERR_MALFORMED a malformed response (length below 3, a header running past
 * the packet, a CONNECT response without its fields) or one longer than the
 * receive size (the rest is not read); HK_ERR_LINK_CLOSED link closed (the
 * client is reset and must be connected again); HK_ERR_TIMEOUT time-out or
 * failed send; failure responses as ObxPkt_rspToErr. After a failure response
 * the client is idle: a new request may start.
 *
 * Broken session: OBEX answers carry nothing that ties them to their
 * request, so after a request that ended by time-out (also an ABORT that is
 * never answered), a failed send or a malformed answer the client marks its
 * session broken: the operation is over on this side (the client is idle),
 * but what the server still sends cannot be trusted. The next use of the
 * client (a request, SETPATH, ABORT, CONNECT or DISCONNECT) first makes the
 * link usable again: it drops what is pending on the link, disconnects the
 * transport and connects it again (which ends whatever the server had in
 * flight) and, when the session was open, sends the CONNECT again with the
 * headers and flags of the last one (the same Target). A DISCONNECT of a
 * broken session sends nothing and leaves the transport connected and
 * clean. */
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

/* The client; its state is its own. */
typedef struct ObxClt ObxClt;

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
 * is over and further calls answer HK_ERR_WRONG_STATE). */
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
 * client idle; a refusal leaves the operation as it was. Without an answer
 * the result is HK_ERR_TIMEOUT and the session is broken: the operation is over
 * here, and the next use renews the session. On a broken session nothing is
 * left to abort: the session is renewed and the result is 0 or the renewal's
 * failure. */
HK_API int ObxClt_abort(ObxClt *c, const SkBuf *hdrs);
/* Gives up the operation in progress (a GET whose rest is not wanted, a PUT
 * whose source failed) so that no later request meets it still open: an
 * ABORT, unless its response is complete. A request that ended here on a
 * refusal of one of its earlier packets counts as in progress until the
 * next request, SETPATH or ABORT: the server has those packets and may
 * still hold it open (a Success to such a packet breaks the session). When the server refuses the
 * ABORT of an operation it has part of, or does not answer it, the session
 * is marked broken (the operation stays open over there, and its answers
 * must not be taken for a later request's): the next use renews it.
 * Afterwards the client is never mid-operation. 0 when the operation is
 * over on both sides (nothing was in progress, its response was complete,
 * or the ABORT was accepted), else the ABORT's failure. */
HK_API int ObxClt_abandon(ObxClt *c);

/* Makes a broken session usable again, as described above: 0 when the
 * session was sound (nothing is done), 1 when it was renewed, 0 when there
 * was no session to renew (the transport is clean, the client
 * unconnected), else the failure of the transport's connect or of the
 * CONNECT (the client is then unconnected and stays broken, so that the
 * next use tries again). An owner that keeps folder or stream state on the
 * session compares ObxClt_sessionNo before and after to see a renewal. */
HK_API int ObxClt_recover(ObxClt *c);
/* Marks the session broken after a failure rc of an exchange that code
 * extending the client's requests made itself (a time-out, a malformed
 * answer, a failed send); a closed link (HK_ERR_LINK_CLOSED) resets the client
 * instead. */
HK_API void ObxClt_markBroken(ObxClt *c, int rc);
/* The owner has disconnected the transport itself (which ends everything
 * in flight): the client becomes unconnected and its session is no longer
 * broken. */
HK_API void ObxClt_linkReset(ObxClt *c);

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

/* ---- reads and switches for code that extends the client's requests ---- */

/* The state (OBXCLT_*); OBXCLT_DOWN for a null client. */
HK_API int ObxClt_state(const ObxClt *c);
/* The Sock the client works on (the link in use); null for a null client. */
HK_API Sock *ObxClt_getSock(const ObxClt *c);
/* The largest packet the client receives, and the largest it sends now. */
HK_API int ObxClt_rxSize(const ObxClt *c);
HK_API int ObxClt_txSize(const ObxClt *c);
/* The 5-byte Connection-Id header of the session, or null. */
HK_API const uint8_t *ObxClt_connId(const ObxClt *c);
/* 1 while the session is broken (see above), else 0. */
HK_API int ObxClt_isBroken(const ObxClt *c);
/* Counts the successful CONNECTs, renewals too: an owner that keeps folder
 * or stream state on the session compares it before and after. */
HK_API int ObxClt_sessionNo(const ObxClt *c);
/* 1 while a GET begun with ObxClt_getBeg has body to give, else 0. */
HK_API int ObxClt_getOpen(const ObxClt *c);
/* Packets of the open request sent so far. */
HK_API int ObxClt_reqPackets(const ObxClt *c);
/* The later packets of the open request are sized as if they kept the
 * Connection-Id of its first packet: they carry 5 bytes less than the send
 * size allows (the last packet included). The switch holds until the
 * request ends. 0, or HK_ERR_NOT_CONNECTED / HK_ERR_WRONG_STATE as
 * ObxClt_txReqHdr. */
HK_API int ObxClt_sizeLaterAsFirst(ObxClt *c);
/* Sends the packet filled so far as a non-final one (the server must
 * answer Continue) and begins the next. 0 or the failure, which ends the
 * request here (ObxClt_abandon then gives it up on the server). */
HK_API int ObxClt_txReqFlush(ObxClt *c);
/* Ends the open request without sending anything more, or leaves the rest
 * of a response unread: the client is idle. Nothing is done on an idle or
 * unconnected client. */
HK_API void ObxClt_endRequest(ObxClt *c);

HK_END_DECLS

#endif
