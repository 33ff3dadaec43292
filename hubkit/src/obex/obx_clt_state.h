// The OBEX client's state, private to the base library's OBEX layer.
#pragma once

#include "hubkit/obx_clt.h"

struct ObxClt {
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
    int laterAsFirst;   /* later packets keep room for the Connection-Id */
    int leftOpen;       /* the last request ended here on a refusal of one
                           of its earlier packets: the server may still
                           hold it open */
    SkBuf *rspPkt;      /* the last response packet */
    int rspCode;        /* its code without the final bit */
    int rspPos;         /* offset in rspPkt of the next header to read */
    MemBuf *getBody;    /* body bytes of the GET in progress */
    int broken;         /* the session cannot be trusted (obx_clt.h) */
    int sessionNo;      /* counts the successful CONNECTs, renewals too */
    SkBuf *connHdrs;    /* the headers of the last CONNECT, or null */
    int connFlags;      /* its flags byte and connect flag */
    int connConfirm;
};
