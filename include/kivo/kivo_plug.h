/* Entry points of a phone plug-in (VeloranLumo.plug, Moravix.plug).
 *
 * Each plug-in exports these eight plain functions by their undecorated
 * names. The host binds them by name after loading the plug-in, and calls:
 * KivoPlug_getVer and KivoPlug_getProf at any time; after a successful
 * KivoConn_conn on a connection, KivoPlug_new, KivoPlug_init,
 * KivoPlug_getDevProf and KivoPlug_getItf as often as needed, KivoPlug_exit,
 * KivoPlug_delete; then KivoConn_disc and KivoConn_delete. A plug object
 * serves one connect-disconnect period of one connection.
 *
 * KivoPlug_getItf hands out the table of one service (see itf_table.h) for
 * an interface id; an id without a service gives HK_ERR_UNKNOWN_OPTION and a
 * null table. The tables stay owned by the plug object and are gone after
 * KivoPlug_exit. */
#ifndef KIVO_KIVO_PLUG_H
#define KIVO_KIVO_PLUG_H

#include "hubkit/abs_file.h"
#include "hubkit/hk_api.h"
#include "kivo/itf_table.h"

HK_BEGIN_DECLS

typedef struct KivoConn KivoConn;

/* The plug object, opaque to the host. */
typedef void *KivoPlugHandle;

/* Exported by each plug-in (the definitions come from KIVO_PLUG_EXPORTS of
 * the framework's plug base). */
HK_EXPORT int KivoPlug_getVer(int *out, const char **version);
HK_EXPORT int KivoPlug_getProf(int *out, AbsFile *file);
HK_EXPORT KivoPlugHandle KivoPlug_new(KivoConn *conn, void *reserved);
HK_EXPORT int KivoPlug_init(KivoPlugHandle plug);
HK_EXPORT int KivoPlug_getDevProf(KivoPlugHandle plug, AbsFile *file);
HK_EXPORT int KivoPlug_getItf(KivoPlugHandle plug, int id, void **table);
HK_EXPORT int KivoPlug_exit(KivoPlugHandle plug);
HK_EXPORT void KivoPlug_delete(KivoPlugHandle plug);

/* The same entry points as the host binds them by name. */
typedef int (*KivoPlugGetVerFn)(int *out, const char **version);
typedef int (*KivoPlugGetProfFn)(int *out, AbsFile *file);
typedef KivoPlugHandle (*KivoPlugNewFn)(KivoConn *conn, void *reserved);
typedef int (*KivoPlugInitFn)(KivoPlugHandle plug);
typedef int (*KivoPlugGetDevProfFn)(KivoPlugHandle plug, AbsFile *file);
typedef int (*KivoPlugGetItfFn)(KivoPlugHandle plug, int id, void **table);
typedef int (*KivoPlugExitFn)(KivoPlugHandle plug);
typedef void (*KivoPlugDeleteFn)(KivoPlugHandle plug);

HK_END_DECLS

#endif
