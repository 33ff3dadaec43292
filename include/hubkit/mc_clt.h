/* IrMC client: an OBEX session with the IrMC target "IRMC-SYNC" on a Sock,
 * through which the phone's IrMC objects are read and written (IrMC 1.1):
 * the device information "telecom/devinfo.txt" and, for each store, its
 * information-exchange levels:
 *
 *   level 2  the whole store "telecom/pb.vcf" at once (read as a stream of
 *            objects, one per McClt_read2 call; a PUT without body empties
 *            the store);
 *   level 3  records by index "telecom/pb/<index>.vcf" (a PUT to
 *            "telecom/pb/new.vcf" inserts and the phone answers the index
 *            as a decimal Body);
 *   level 4  records by LUID "telecom/pb/luid/<LUID>.vcf" (an empty LUID
 *            inserts), with the info log "telecom/pb/info.log", the current
 *            change counter "telecom/pb/luid/cc.log" and the change log
 *            since a counter "telecom/pb/luid/<counter>.log".
 * The store names and extensions: 1 "pb" "vcf" (phonebook), 2 "cal" "vcs"
 * (calendar), 3 "msg" "vmg" (messages), 4 "nt" "vnt" (notes).
 *
 * Level-4 writes send the maximum expected change counter (unless 0) as the
 * application parameter 0x11 ("%lu"); the phone answers the LUID (tag 1),
 * the new change counter (tag 2, decimal) and a time stamp (tag 3) in the
 * application parameters of the response.
 *
 * Results: 0 or more on success, else a negative code of the OBEX client
 * (obx_clt.h) or: HK_ERR_BAD_ARG bad argument or store; HK_ERR_MALFORMED a
 * device-information object without any "KEY:value" line, an application
 * parameter that runs past its header, an index answer that is not a number. */
#ifndef HUBKIT_MC_CLT_H
#define HUBKIT_MC_CLT_H

#include <stdint.h>

#include "hk_api.h"
#include "hk_result.h"
#include "abs_file_mem.h"
#include "iso8601.h"
#include "mem_buf.h"
#include "obx_clt.h"
#include "sock.h"
#include "str_buf.h"
#include "vcard.h"

HK_BEGIN_DECLS

enum {
    MCCLT_CHUNK = 1024,
    /* A read of a whole-store stream that was cut before its end (its GET
     * failed, was aborted, or its session renewed): the listing was
     * aborted. */
    MCCLT_STREAM_CUT = HK_ERR_ABORTED
};

/* The client; its state is its own. */
typedef struct McClt McClt;

enum {
    MC_STORE_PB = 1,
    MC_STORE_CAL = 2,
    MC_STORE_MSG = 3,
    MC_STORE_NOTE = 4,

    MC_DEVINFO_TEXT = 64,
    MC_DEVINFO_VERSION = 16
};

/* The phone's device information, from the lines of "telecom/devinfo.txt"
 * (keys compared ignoring case, blanks around the value dropped, values cut
 * to their field, unknown keys skipped, dates in ISO 8601; a date that does
 * not read stays zero). 540 bytes. */
typedef struct McDevInfo {
    char manu[MC_DEVINFO_TEXT];   /* MANU */
    char model[MC_DEVINFO_TEXT];  /* MOD */
    char oem[MC_DEVINFO_TEXT];    /* OEM */
    char serial[MC_DEVINFO_TEXT]; /* SN */
    char version1[MC_DEVINFO_VERSION]; /* FW-VERSION */
    char version2[MC_DEVINFO_VERSION]; /* SW-VERSION */
    char version3[MC_DEVINFO_VERSION]; /* HW-VERSION */
    char version4[MC_DEVINFO_VERSION]; /* IRMC-VERSION */
    DateRec date1;                /* FW-DATE */
    DateRec date2;                /* SW-DATE */
    DateRec date3;                /* HW-DATE */
    uint8_t further[136];
} McDevInfo;

/* A client on sock (not owned) whose OBEX client receives packets of up to
 * rxSize bytes and sends up to txSize; null for a null sock or without
 * memory. */
HK_API McClt *McClt_new(Sock *sock, int rxSize, int txSize);
HK_API void McClt_delete(McClt *clt);
/* OBEX CONNECT with the IrMC target; DISCONNECT. */
HK_API int McClt_conn(McClt *clt);
HK_API int McClt_disc(McClt *clt);
/* 0 for a store index 1 to 4, else HK_ERR_BAD_ARG. */
HK_API int McClt_checkType(int store);
/* The OBEX client under the IrMC client. */
HK_API ObxClt *McClt_getObx(McClt *clt);
/* Reads the device information into rec (zeroed first): 0 or negative. */
HK_API int McClt_getDevInfo(McClt *clt, McDevInfo *rec);
/* Decodes device-information text of len bytes into rec (zeroed first):
 * 0, HK_ERR_MALFORMED when no line has the "KEY:value" form, HK_ERR_BAD_ARG
 * null arguments. */
HK_API int McClt_decDevInfo(const char *text, int len, McDevInfo *rec);


/* The store's name ("pb") and object extension ("vcf"); null for a bad
 * store. */
HK_API const char *McClt_storeName(int store);
HK_API const char *McClt_storeExt(int store);

/* Whole objects of the store appended to buf: the info log, the current
 * change counter, the change log since the counter text cc. 0 or negative. */
HK_API int McClt_getInfoLog(McClt *clt, int store, MemBuf *buf);
HK_API int McClt_getCurCc(McClt *clt, int store, MemBuf *buf);
HK_API int McClt_getChgLog(McClt *clt, int store, const char *cc, MemBuf *buf);

/* Level 2: the next object of the whole store into rec (first 1 requests
 * the store anew, ending the GET of a stream still under way first): 1 with
 * an object (index, may be null, its number from 0), 0 when the store has
 * no more, negative failure. After a failure of the stream's GET (or of its
 * request) the stream is cut: every later read without first answers
 * MCCLT_STREAM_CUT, never the end, until first requests the store anew. A
 * record that cannot be written to rec fails that read only. */
HK_API int McClt_read2(McClt *clt, int store, int *index, AbsFile *rec, int first);
/* Level 2: requests the whole store anew and reads its first object (the
 * owner's card of a phonebook) into skipped, without counting it: the next
 * McClt_read2 (first 0) gives the object after it, with the index 0. 1, 0
 * when the store is empty, negative failure. */
HK_API int McClt_skip2(McClt *clt, int store, AbsFile *skipped);
/* The whole-store stream is no longer under way (aborted, or its session
 * renewed): one that had not been read to its end is cut (see
 * McClt_read2). */
HK_API void McClt_endStream(McClt *clt);
/* Level 2: empties the whole store. */
HK_API int McClt_clear2(McClt *clt, int store);

/* Level 3: by index. insert3 gives the new index. */
HK_API int McClt_read3(McClt *clt, int store, int index, AbsFile *rec);
HK_API int McClt_write3(McClt *clt, int store, int index, AbsFile *rec);
HK_API int McClt_insert3(McClt *clt, int store, int *index, AbsFile *rec);
HK_API int McClt_clear3(McClt *clt, int store, int index);

/* Level 4: by LUID. The outputs (each may be null) receive what the phone
 * answers: the new LUID, the new change counter, the time stamp. rec of
 * write4 and insert4 is sent from its position to its end. */
HK_API int McClt_read4(McClt *clt, int store, const char *luid, AbsFile *rec);
HK_API int McClt_write4(McClt *clt, int store, const char *luid, unsigned long maxExpCc, AbsFile *rec,
                        int *newCc, StrBuf *ts);
HK_API int McClt_insert4(McClt *clt, int store, AbsFile *rec, StrBuf *luid, int *newCc, StrBuf *ts);
/* hard is not read (the phone decides how it deletes). */
HK_API int McClt_clear4(McClt *clt, int store, const char *luid, unsigned long maxExpCc, int hard, int *newCc,
                        StrBuf *ts);

/* Decodes the application parameters of a response (tag, length, value
 * entries) into the outputs (each may be null): tag 1 the LUID and tag 3
 * the time stamp replace their texts, tag 2 is read as a decimal change
 * counter, other tags are skipped. 0, or HK_ERR_MALFORMED when an entry runs
 * past len (the outputs then hold what came before it). */
HK_API int McClt_decAppParams(const uint8_t *value, int len, StrBuf *luid, int *cc, StrBuf *ts);

HK_END_DECLS

#ifdef __cplusplus
static_assert(sizeof(McDevInfo) == 540, "McDevInfo is 540 bytes");
#endif

#endif
