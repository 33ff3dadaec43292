/* Host tables of the phone plug-in services.
 *
 * The host reaches one service only through its ItfTable, which
 * KivoPlug_getItf hands out: a table of words, word 0 the implementing object
 * (self), word 1 release, then the entries of the interface kind, each called
 * with the table first and answering int. An entry that a service does not
 * implement answers HK_ERR_NOT_SUPPORTED; null words are marked below.
 *
 * Words are pointer-sized: 4 bytes on the 32-bit Windows build (the host's
 * layout), 8 bytes on a 64-bit build. The kind is told by the 32-bit tag that
 * lies in the 4 bytes just before word 0 (ItfTable_tag). On a 64-bit build
 * those 4 bytes are the upper half (higher address) of one 8-byte word before
 * the table whose lower half is zero, so a host reads the tag the same way on
 * both builds.
 *
 * The message-transport table is followed by one more word: the listener that
 * its setListener entry stores. */
#ifndef KIVO_ITF_TABLE_H
#define KIVO_ITF_TABLE_H

#include <stdint.h>

#include "hubkit/abs_file.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Base-library objects that the entries take (Hubkit: mem_buf.h,
 * str_buf.h). */
typedef struct MemBuf MemBuf;
typedef struct StrBuf StrBuf;

/* Tags (ItfTag) of the interface kinds, and of a plug object. */
#define ITF_TAG_FLD 0xDDE274A7u  /* folder */
#define ITF_TAG_MSG 0xB9EB72A6u  /* message transport */
#define ITF_TAG_PIM 0x99EB7BA2u  /* record store */
#define ITF_TAG_INFO 0xBD3B7BA6u /* device information */
#define ITF_TAG_PLUG 0xB71DF0E9u /* a plug object (KivoPlug) */

/* Interface ids (ItfId) of KivoPlug_getItf. */
enum {
    ITF_ID_SMS_SM = 111,   /* record store: SMS store on the SIM */
    ITF_ID_SMS_ME = 112,   /* record store: SMS store in the phone */
    ITF_ID_PB_SM = 113,    /* record store: SIM phonebook */
    ITF_ID_PB_ME = 114,    /* record store: phone phonebook over AT commands */
    ITF_ID_PIM_115 = 115,  /* record store (no service) */
    ITF_ID_PB_MC = 121,    /* record store: phone phonebook through IrMC */
    ITF_ID_PIM_122 = 122,  /* record store (no service) */
    ITF_ID_MSG_126 = 126,  /* message transport (no service) */
    ITF_ID_MSG_127 = 127,  /* message transport (no service) */
    ITF_ID_INFO = 131,     /* device information */
    ITF_ID_FLD = 141,      /* folder: the phone's file folders */
    ITF_ID_SMS_XPT = 161,  /* message transport: SMS sending and reception */
    ITF_ID_171 = 171,      /* no interface kind defined */
    ITF_ID_181 = 181       /* no interface kind defined */
};

/* Word counts of the tables (the message transport's listener word not
 * counted). */
enum { FLD_ITF_WORDS = 16, MSG_ITF_WORDS = 11, PIM_ITF_WORDS = 23, INFO_ITF_WORDS = 21 };

/* The host's progress object of a file transfer: words 0 to 3 are not used;
 * either function may be null. */
typedef struct XferProgress XferProgress;
struct XferProgress {
    void *unused[4];
    void (*onProgress)(XferProgress *self, int bytes); /* 4: after each chunk */
    int (*isAborted)(XferProgress *self);              /* 5: nonzero stops */
};

/* The host's listener of received messages: words 0 to 5 are not used;
 * either function may be null; their results are ignored. */
typedef struct SmsRxListener SmsRxListener;
struct SmsRxListener {
    void *unused[6];
    int (*onMessage)(SmsRxListener *self, AbsFile *vmsg);                                       /* 6 */
    int (*onIndication)(SmsRxListener *self, const char *mem, const char *index, const char *kind); /* 7 */
};

typedef struct FldItfTable FldItfTable;
struct FldItfTable {
    void *self;                                                                 /* 0 */
    void (*release)(FldItfTable *t);                                            /* 1 */
    int (*dir)(FldItfTable *t, const char *path, MemBuf **listing);             /* 2 */
    int (*md)(FldItfTable *t, const char *path);                                /* 3 */
    int (*del)(FldItfTable *t, const char *path);                               /* 4 */
    int (*op5)(FldItfTable *t, void *a, void *b);                               /* 5 */
    int (*op6)(FldItfTable *t, void *a);                                        /* 6 */
    int (*op7)(FldItfTable *t, void *a);                                        /* 7 */
    int (*op8)(FldItfTable *t, void *a);                                        /* 8 */
    void *null9;                                                                /* 9 */
    void *null10;                                                               /* 10 */
    int (*putFile)(FldItfTable *t, const char *path, AbsFile *src, XferProgress *prog); /* 11 */
    int (*getFile)(FldItfTable *t, const char *path, AbsFile *dst, XferProgress *prog); /* 12 */
    int (*getProf)(FldItfTable *t, AbsFile *prof);                              /* 13 */
    int (*op14)(FldItfTable *t, void *a, void *b, void *c);                     /* 14 */
    int (*setOpt)(FldItfTable *t, int opt, void *arg, void *arg3);              /* 15 */
};

typedef struct MsgItfTable MsgItfTable;
struct MsgItfTable {
    void *self;                                                                 /* 0 */
    void (*release)(MsgItfTable *t);                                            /* 1 */
    int (*sendByObj)(MsgItfTable *t, AbsFile *vmsg, StrBuf *ref);               /* 2 */
    int (*sendById)(MsgItfTable *t, const char *mem, const char *index, StrBuf *ref); /* 3 */
    int (*setSvr)(MsgItfTable *t, const char *number);                          /* 4 */
    int (*getSvr)(MsgItfTable *t, StrBuf *number);                              /* 5 */
    int (*getProf)(MsgItfTable *t, AbsFile *prof);                              /* 6 */
    int (*setListener)(MsgItfTable *t, SmsRxListener *listener);                /* 7 */
    void *null8;                                                                /* 8 */
    int (*op9)(MsgItfTable *t, void *a, void *b, void *c);                      /* 9 */
    int (*setOpt)(MsgItfTable *t, int opt, void *arg, void *arg3);              /* 10 */
};

typedef struct PimItfTable PimItfTable;
struct PimItfTable {
    void *self;                                                                 /* 0 */
    void (*release)(PimItfTable *t);                                            /* 1 */
    int (*list)(PimItfTable *t, StrBuf *luid, AbsFile *rec, int first);         /* 2 */
    int (*read)(PimItfTable *t, const char *luid, AbsFile *rec);                /* 3 */
    int (*insert)(PimItfTable *t, AbsFile *src, StrBuf *luid, StrBuf *cc);      /* 4 */
    int (*write)(PimItfTable *t, const char *luid, const char *cc, AbsFile *src, StrBuf *result); /* 5 */
    int (*remove)(PimItfTable *t, const char *luid, const char *cc, StrBuf *result); /* 6 */
    int (*getChgLog)(PimItfTable *t, const char *cc, MemBuf **log);             /* 7 */
    int (*getNewCc)(PimItfTable *t, int *cc);                                   /* 8 */
    int (*listById)(PimItfTable *t, int *index, AbsFile *rec, int first);       /* 9 */
    int (*readById)(PimItfTable *t, int index, AbsFile *rec);                   /* 10 */
    int (*writeById)(PimItfTable *t, int index, AbsFile *src);                  /* 11 */
    int (*insertById)(PimItfTable *t, int *index, AbsFile *src);                /* 12 */
    int (*removeById)(PimItfTable *t, int index);                               /* 13 */
    int (*clear)(PimItfTable *t);                                               /* 14 */
    int (*getProf)(PimItfTable *t, AbsFile *prof);                              /* 15 */
    int (*getInfo)(PimItfTable *t, void *unused, int *capacity, int *used, int *free_, int *i4, int *i5,
                   int *i6);                                                    /* 16 */
    void *null17;                                                               /* 17 */
    void *null18;                                                               /* 18 */
    int (*op19)(PimItfTable *t);                                                /* 19 */
    int (*op20)(PimItfTable *t);                                                /* 20 */
    int (*op21)(PimItfTable *t, void *a, void *b, void *c);                     /* 21 */
    int (*setOpt)(PimItfTable *t, int opt, void *arg, void *arg3);              /* 22 */
};

typedef struct InfoItfTable InfoItfTable;
struct InfoItfTable {
    void *self;                                                                 /* 0 */
    void (*release)(InfoItfTable *t);                                           /* 1 */
    int (*getManu)(InfoItfTable *t, char *buf, int size);                       /* 2 */
    int (*getModel1)(InfoItfTable *t, char *buf, int size);                     /* 3 */
    int (*getModel2)(InfoItfTable *t, char *buf, int size);                     /* 4 */
    int (*getOem)(InfoItfTable *t, char *buf, int size);                        /* 5 */
    int (*getVersion1)(InfoItfTable *t, char *buf, int size);                   /* 6 */
    int (*getDate1)(InfoItfTable *t, char *buf, int size);                      /* 7 */
    int (*getVersion2)(InfoItfTable *t, char *buf, int size);                   /* 8 */
    int (*getDate2)(InfoItfTable *t, char *buf, int size);                      /* 9 */
    int (*getVersion3)(InfoItfTable *t, char *buf, int size);                   /* 10 */
    int (*getDate3)(InfoItfTable *t, char *buf, int size);                      /* 11 */
    int (*getImei)(InfoItfTable *t, char *buf, int size);                       /* 12 */
    int (*getImsi)(InfoItfTable *t, char *buf, int size);                       /* 13 */
    int (*getOwnNumber)(InfoItfTable *t, char *buf, int size);                  /* 14 */
    int (*getClock)(InfoItfTable *t, char *buf, int size);                      /* 15 */
    int (*setClock)(InfoItfTable *t, const char *iso8601);                      /* 16 */
    int (*getHomeNetwork)(InfoItfTable *t, char *buf, int size);                /* 17 */
    int (*op18)(InfoItfTable *t, void *a, void *b);                             /* 18 */
    int (*getBattery)(InfoItfTable *t, int *level, int *status);                /* 19 */
    int (*getSignal)(InfoItfTable *t, int *percent);                            /* 20 */
};

/* The kind tag of a table that KivoPlug_getItf handed out. */
static inline uint32_t ItfTable_tag(const void *table) {
    return ((const uint32_t *)table)[-1];
}

#ifdef __cplusplus
}  /* extern "C" */
static_assert(sizeof(FldItfTable) == FLD_ITF_WORDS * sizeof(void *), "folder table words");
static_assert(sizeof(MsgItfTable) == MSG_ITF_WORDS * sizeof(void *), "message transport table words");
static_assert(sizeof(PimItfTable) == PIM_ITF_WORDS * sizeof(void *), "record store table words");
static_assert(sizeof(InfoItfTable) == INFO_ITF_WORDS * sizeof(void *), "device information table words");
#endif

#endif
