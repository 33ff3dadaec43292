// The IrMC client's state, private to the base library's IrMC layer.
#pragma once

#include "hubkit/mc_clt.h"

struct McClt {
    ObxClt *obx;          /* first word: the OBEX client */
    VpiStrmDec *strm;     /* splitter of the whole-store stream */
    AbsFileMem *piece;    /* memory file over the last piece of the stream */
    int objCount;         /* objects delivered by the stream read */
    int streamOpen;       /* the whole-store GET is under way */
    int streamEnded;      /* its last piece has come */
    int streamCut;        /* it failed or was ended before its end: reads
                             without first answer MCCLT_STREAM_CUT */
    unsigned char chunk[MCCLT_CHUNK];
};
