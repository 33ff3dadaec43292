// The Veloran Lumo family's OBEX requests, thin calls over the base
// library's OBEX client (the same ObxClt the ObxClt_* functions work on):
//   - only the first packet of a request carries the Connection-Id header;
//     every later packet of the request (the continuation GETs of a long
//     answer, the later packets of a long PUT) goes without it;
//   - request bodies are packed to the last byte of each packet: the last
//     Body header is extended instead of a new one being added, and the
//     final packet ends with an End-of-Body header;
//   - the later packets of a request built through VeloObxClt_putBody are
//     sized as if they kept the Connection-Id: 5 bytes less body.
//
// Request body through the packet builder, one continuation flag (an int,
// 0 at the start) per request:
//   ObxClt_txReqBeg, ObxClt_txReqHdr (leading headers),
//   VeloObxClt_putBody (each piece of body), VeloObxClt_finish,
//   then ObxClt_rxRspHdr for the response headers.
//
// Results: 0 or a count, else HK_ERR_NOT_CONNECTED not connected;
// HK_ERR_WRONG_STATE wrong state (no request open, body after End-of-Body, no
// GET in progress); HK_ERR_FAILED no packet or a header that cannot be put;
// HK_ERR_BAD_ARG a header larger than an empty packet; HK_ERR_MALFORMED a
// response longer than the receive buffer, a Continue whose headers run past
// its end, or a Success before the final packet; HK_ERR_LINK_CLOSED link closed
// (the client is reset); failure responses as VeloObxClt_rspToErr. A time-out,
// a failed send or a malformed answer marks the session broken in the base
// client, whose next use renews it.
#pragma once

#include <cstdint>

#include "hubkit/mem_buf.h"
#include "hubkit/obx_clt.h"

// Body of the GET begun with ObxClt_getBeg: bytes given, 0 at the end of
// the object (later calls HK_ERR_WRONG_STATE).
int VeloObxClt_getData(ObxClt *c, void *buf, int max);
// One Body header of the open PUT: count, or the failure.
int VeloObxClt_putData(ObxClt *c, const void *bytes, int count);
// A whole GET (type and name may be null) appended to dst: 0 when the
// response ended, or the failure.
int VeloObxClt_get(ObxClt *c, const char *type, const char *name, MemBuf *dst);
// A whole PUT of src from its position (type must be 0); without src a PUT
// without body, which deletes the named object.
int VeloObxClt_put(ObxClt *c, const char *type, const char *name, AbsFile *src);

// Adds body bytes (hi Body or End-of-Body; any other header is added
// whole) to the open request, sending full packets as non-final ones; the
// later packets of the request are sized as if they kept the
// Connection-Id. *cont becomes 1 once a packet of the request went out.
int VeloObxClt_putBody(ObxClt *c, int hi, const void *bytes, int count, int *cont);
// Ends the body and sends the final packet; the response headers are then
// read with ObxClt_rxRspHdr.
int VeloObxClt_finish(ObxClt *c, int *cont);
// One whole header; a full packet is sent first.
int VeloObxClt_putHdr(ObxClt *c, int hi, const void *bytes, int count);
// Sends the request packet (final: with the final bit, its response then
// read with ObxClt_rxRspHdr; else the server must answer Continue and the
// next packet is begun): 0, or HK_ERR_FAILED without an open request.
int VeloObxClt_flush(ObxClt *c, int final);
// The result of a response code (final bit ignored): Continue and Success
// 0; Unauthorized HK_ERR_OBEX_UNAUTHORIZED, Not Found HK_ERR_NOT_FOUND, Request
// Time-out HK_ERR_TIMEOUT, Conflict HK_ERR_OBEX_CONFLICT, Gone
// HK_ERR_OBEX_GONE, Internal Server Error HK_ERR_OBEX_SERVER, Database Full
// HK_ERR_OBEX_DB_FULL, any other HK_ERR_OBEX_FAILED.
int VeloObxClt_rspToErr(int code);
