/* IrMC client: an OBEX session with the IrMC target "IRMC-SYNC" on a Sock,
 * through which the phone's IrMC objects are read (the device information
 * "telecom/devinfo.txt").
 *
 * Stores (McClt_checkType): 1 phonebook, 2 calendar, 3 messages, 4 notes.
 *
 * Results: 0 or more on success, else a negative code of the OBEX client
 * (obx_clt.h) or: -81 bad argument or store; -92 a device-information
 * object without any "KEY:value" line. */
#ifndef HUBKIT_MC_CLT_H
#define HUBKIT_MC_CLT_H

#include <stdint.h>

#include "hk_api.h"
#include "iso8601.h"
#include "obx_clt.h"
#include "sock.h"

HK_BEGIN_DECLS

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
/* 0 for a store index 1 to 4, else -81. */
HK_API int McClt_checkType(int store);
/* The OBEX client under the IrMC client. */
HK_API ObxClt *McClt_getObx(McClt *clt);
/* Reads the device information into rec (zeroed first): 0 or negative. */
HK_API int McClt_getDevInfo(McClt *clt, McDevInfo *rec);
/* Decodes device-information text of len bytes into rec (zeroed first):
 * 0, -92 when no line has the "KEY:value" form, -81 null arguments. */
HK_API int McClt_decDevInfo(const char *text, int len, McDevInfo *rec);

HK_END_DECLS

#ifdef __cplusplus
static_assert(sizeof(McDevInfo) == 540, "McDevInfo is 540 bytes");
#endif

#endif
