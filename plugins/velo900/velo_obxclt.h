// The Veloran Lumo family's OBEX requests, on the base library's OBEX
// client object (the same ObxClt the ObxClt_* functions work on):
//   - only the first packet of a request carries the Connection-Id header;
//     every later packet of the request (the continuation GETs of a long
//     answer, the later packets of a long PUT) goes without it;
//   - request bodies are packed to the last byte of each packet: the last
//     Body header is extended instead of a new one being added, and the
//     final packet ends with an End-of-Body header.
//
// Request body through the packet builder, one continuation flag (an int,
// 0 at the start) per request:
//   ObxClt_txReqBeg, ObxClt_txReqHdr (leading headers),
//   VeloObxClt_putBody (each piece of body), VeloObxClt_finish,
//   then ObxClt_rxRspHdr for the response headers.
//
// Results: 0 or a count, else -7 not connected; -23 wrong state (no
// request open, body after End-of-Body, no GET in progress); -51 no packet
// or a header that cannot be put; -81 a header larger than an empty
// packet; -92 a response longer than the receive buffer or a Continue
// whose headers run past its end; -71 link closed (the client is reset);
// failure responses as VeloObxClt_rspToErr. A time-out, a failed send or a
// malformed answer marks the session broken in the base client
// (ObxClt_markBroken), whose next use renews it.
#pragma once

#include <cstdint>

#include "hubkit/mem_buf.h"
#include "hubkit/obx_clt.h"

// Body of the GET begun with ObxClt_getBeg: bytes given, 0 at the end of
// the object (later calls -23).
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
// whole) to the open request, sending full packets as non-final ones.
int VeloObxClt_putBody(ObxClt *c, int hi, const void *bytes, int count, int *cont);
// Ends the body and sends the final packet; the response headers are then
// read with ObxClt_rxRspHdr.
int VeloObxClt_finish(ObxClt *c, int *cont);
// Sets the client's Connection-Id header aside, so that the packets the
// client builds meanwhile carry none, and puts it back when done, unless
// the link closed meanwhile (the client is then unconnected and keeps no
// Connection-Id).
class VeloConnIdAside {
public:
    explicit VeloConnIdAside(ObxClt *c) : c_(c), saved_(c->connIdHdr) { c->connIdHdr = nullptr; }
    ~VeloConnIdAside() { restore(); }
    VeloConnIdAside(const VeloConnIdAside &) = delete;
    VeloConnIdAside &operator=(const VeloConnIdAside &) = delete;
    void restore() {
        if (!c_) return;
        if (c_->state != OBXCLT_DOWN && !c_->connIdHdr) c_->connIdHdr = saved_;
        else SkBuf_delete(saved_);
        c_ = nullptr;
    }

private:
    ObxClt *c_;
    SkBuf *saved_;
};

// Takes the Connection-Id header out of the request packet, when it has
// one right after its head.
void VeloObxClt_dropConnId(ObxClt *c);
// One whole header; a full packet is sent first.
int VeloObxClt_putHdr(ObxClt *c, int hi, const void *bytes, int count);
// Sends the request packet (final: with the final bit), begins the next
// one and reads the response: 0 for Continue and Success.
int VeloObxClt_flush(ObxClt *c, int final);
// One response packet into pkt.
int VeloObxClt_recvPkt(ObxClt *c, SkBuf *pkt);
// The bytes of pkt onto the link: the send result.
int VeloObxClt_sendPkt(ObxClt *c, SkBuf *pkt);
// A new request packet of the open request's opcode, with the extra bytes
// (may be null) and the Connection-Id header when the client has one.
int VeloObxClt_newReqPkt(ObxClt *c, const uint8_t *extra, int count);
// A new empty response buffer of the receive size.
SkBuf *VeloObxClt_newRspBuf(ObxClt *c);
// Forgets the connection and every request: no Connection-Id, sends of at
// most 255 bytes.
void VeloObxClt_reset(ObxClt *c);
// The result of a response code (final bit ignored): Continue and Success
// 0; Unauthorized -55, Not Found -25, Request Time-out -12, Conflict -232,
// Gone -15, Internal Server Error -57, Database Full -201, any other -9.
int VeloObxClt_rspToErr(int code);
