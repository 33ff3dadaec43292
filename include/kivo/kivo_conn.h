/* Connection base (VeloranLumo.base): one phone link per connection record.
 *
 * The phone-manager host loads the library by name and binds its 21 plain
 * entry points by their undecorated names. Its order of calls:
 *   KivoConn_new, KivoConn_conn, (the plug-in's life: KivoPlug_new ...
 *   KivoPlug_delete), KivoConn_disc, KivoConn_delete.
 * KivoConn_isConn, KivoConn_alived and KivoConn_markDead may come at any
 * time while connected. A record can be connected again after
 * KivoConn_disc.
 *
 * The record is opaque to the host. Its layout is shared with the phone
 * plug-ins: they read sock and itfMng, and the Veloran Lumo plug-in's link
 * object writes irttpUsed and obxProbe while it holds the phone link in
 * OBEX mode (both set together when it enters OBEX mode, both cleared when
 * it returns to AT mode and when it is destroyed).
 *
 * Results: 0 or more is success; failures are negative codes:
 *   HK_ERR_BAD_LINK_TYPE  KivoConn_conn with an unknown link type
 *   HK_ERR_FAILED         no usable port ("com..." required), the Bluetooth
 *                         adapter library or its factory missing, the
 *                         WIDCOMM stack not installed
 *   HK_ERR_NO_ANSWER      the phone did not answer the link check after
 *                         opening (or twice after switching new-message
 *                         indications off)
 *   other codes of the transport's connect, of the AT terminal (link faults
 *   during identification) and of the interface manager.
 */
#ifndef KIVO_KIVO_CONN_H
#define KIVO_KIVO_CONN_H

#include <stdint.h>

#include "hubkit/at_te.h"
#include "hubkit/hk_api.h"
#include "hubkit/itf_mng.h"
#include "hubkit/sock.h"

/* Export marker of the connection base: the library itself (and code
 * compiled into it) defines KIVO_CONN_BUILD; its users import. */
#if defined(_WIN32)
#  if defined(KIVO_CONN_BUILD)
#    define KIVO_CONN_API __declspec(dllexport)
#  else
#    define KIVO_CONN_API __declspec(dllimport)
#  endif
#else
#  define KIVO_CONN_API __attribute__((visibility("default")))
#endif

/* The link probe used while the phone link is in OBEX mode.
 *
 * The Veloran Lumo plug-in's IrMC device-information object derives from
 * this interface (besides its other bases) and lends itself to the record
 * by storing its address in obxProbe:
 *
 *     class Velo900McInfo : public McInfo3, public KivoConnProbe {
 *     public:
 *         int probe() override;   // 0 or more: the phone answered
 *     };
 *     conn->irttpUsed = 1; conn->obxProbe = mcInfo;   // implicit upcast
 *
 * KivoConn_isConn calls probe() (after taking the link turn from the
 * interface manager); a negative answer means the link is dead. The record
 * only borrows the object: the connection base never deletes it (the
 * destructor is protected for that reason). */
#ifdef __cplusplus
class KivoConnProbe {
public:
    virtual int probe() = 0;

protected:
    KivoConnProbe() = default;
    KivoConnProbe(const KivoConnProbe &) = default;
    KivoConnProbe &operator=(const KivoConnProbe &) = default;
    ~KivoConnProbe() = default;
};
#else
typedef struct KivoConnProbe KivoConnProbe;
#endif

HK_BEGIN_DECLS

#define KIVO_CONN_TAG 0x9698F850u

enum {
    KIVO_CONN_TYPE_SIZE = 64,
    KIVO_CONN_PORT_SIZE = 32,
    KIVO_CONN_BAUD_SIZE = 32,
    KIVO_CONN_MANU_SIZE = 80,
    KIVO_CONN_MODEL_SIZE = 256,
    KIVO_CONN_ITF_MNG_SIZE = 20 /* registrations of the interface manager */
};

/* The connection record. Texts are NUL-terminated and always written with
 * bounded copies. */
typedef struct KivoConn {
    uint32_t tag;          /* KIVO_CONN_TAG while the record exists */
    Sock *sock;            /* transport of the phone link; null when not
                              connected */
    AtTe *atTe;            /* AT terminal over sock; null when not connected */
    ItfMng *itfMng;        /* link arbitration, from new to delete */
    int32_t regId;         /* the base's own registration in itfMng */
    int32_t linkCheckCount; /* KivoConn_isConn calls since KivoConn_conn */
    int32_t dead;          /* the link was found dead */
    char commType[KIVO_CONN_TYPE_SIZE]; /* link type passed to KivoConn_conn */
    char commPort[KIVO_CONN_PORT_SIZE]; /* not recorded: stays empty */
    char commBaud[KIVO_CONN_BAUD_SIZE]; /* not recorded: stays empty */
    char manu[KIVO_CONN_MANU_SIZE];     /* identified manufacturer */
    char model1[KIVO_CONN_MODEL_SIZE];  /* identified model (+CGMM, else ATI) */
    char model2[KIVO_CONN_MODEL_SIZE];  /* second model text (+GMM) */
    char uiManu[KIVO_CONN_MANU_SIZE];   /* the host's display texts */
    char uiModel1[KIVO_CONN_MODEL_SIZE];
    char uiModel2[KIVO_CONN_MODEL_SIZE];
    int32_t irttpUsed;       /* 1 while the plug-in holds the link in OBEX
                                mode over IrDA TinyTP */
    KivoConnProbe *obxProbe; /* borrowed probe, set exactly while irttpUsed */
} KivoConn;

/* ---- the 21 entry points ---------------------------------------------- */

/* 0; *out = 0, *version = "5.0". No record needed. */
KIVO_CONN_API int KivoConn_getVer(int *out, const char **version);
/* 0; *out = 0, *profile = the base's profile text (static). */
KIVO_CONN_API int KivoConn_getProf(int *out, const char **profile);

/* A new zero-filled record with its interface manager; null without memory. */
KIVO_CONN_API KivoConn *KivoConn_new(void);
/* Frees the record and its interface manager; does not disconnect. */
KIVO_CONN_API void KivoConn_delete(KivoConn *conn);

/* Opens the link named by commType ("Cable", "IrDA",
 * "Bluetooth(Serial Port)", "Bluetooth(WIDCOMM)", compared ignoring case)
 * on port ("COMn") at baud, identifies the phone and returns 0; the three
 * buffers hold the host's display texts on entry and receive the
 * identified texts on success (bounded by their lengths). On failure the
 * record is not connected and the buffers are left as given. reserved is
 * ignored. */
KIVO_CONN_API int KivoConn_conn(KivoConn *conn, const char *commType,
                                const char *port, const char *baud,
                                char *manuBuf, int manuLen, char *model1Buf,
                                int model1Len, char *model2Buf, int model2Len,
                                void *reserved);
/* Closes the link; texts, flags and the interface manager stay. 0. */
KIVO_CONN_API int KivoConn_disc(KivoConn *conn);
/* 1 the link answers; 0 down (dead set); negative: manager failure or a
 * link fault while discarding pending input. */
KIVO_CONN_API int KivoConn_isConn(KivoConn *conn);
/* 1 unless the link was found or marked dead; no link traffic. */
KIVO_CONN_API int KivoConn_alived(KivoConn *conn);
KIVO_CONN_API void KivoConn_markDead(KivoConn *conn);

KIVO_CONN_API AtTe *KivoConn_getAt(KivoConn *conn);
KIVO_CONN_API ItfMng *KivoConn_getItfMng(KivoConn *conn);
KIVO_CONN_API const char *KivoConn_getManu(KivoConn *conn);
KIVO_CONN_API const char *KivoConn_getModel1(KivoConn *conn);
KIVO_CONN_API const char *KivoConn_getModel2(KivoConn *conn);
KIVO_CONN_API const char *KivoConn_getUiManu(KivoConn *conn);
KIVO_CONN_API const char *KivoConn_getUiModel1(KivoConn *conn);
KIVO_CONN_API const char *KivoConn_getUiModel2(KivoConn *conn);
KIVO_CONN_API const char *KivoConn_getCommType(KivoConn *conn);
KIVO_CONN_API const char *KivoConn_getCommPort(KivoConn *conn);
KIVO_CONN_API const char *KivoConn_getCommBaud(KivoConn *conn);
KIVO_CONN_API int KivoConn_isIrttpUsed(KivoConn *conn);

/* ---- the same entry points as a host binds them by name ---------------- */

typedef int (*KivoConnGetVerFn)(int *out, const char **version);
typedef int (*KivoConnGetProfFn)(int *out, const char **profile);
typedef KivoConn *(*KivoConnNewFn)(void);
typedef void (*KivoConnDeleteFn)(KivoConn *conn);
typedef int (*KivoConnConnFn)(KivoConn *conn, const char *commType,
                              const char *port, const char *baud,
                              char *manuBuf, int manuLen, char *model1Buf,
                              int model1Len, char *model2Buf, int model2Len,
                              void *reserved);
typedef int (*KivoConnIntFn)(KivoConn *conn);   /* disc, isConn, alived,
                                                   isIrttpUsed */
typedef void (*KivoConnVoidFn)(KivoConn *conn); /* markDead */
typedef AtTe *(*KivoConnGetAtFn)(KivoConn *conn);
typedef ItfMng *(*KivoConnGetItfMngFn)(KivoConn *conn);
typedef const char *(*KivoConnTextFn)(KivoConn *conn); /* the text getters */

HK_END_DECLS

#ifdef __cplusplus
static_assert(sizeof(int32_t) == 4, "32-bit fields");
#endif

#endif
