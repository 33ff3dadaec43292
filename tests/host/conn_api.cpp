#include "conn_api.h"

namespace qt_host {

const char kConnBaseFile[] = "VeloranLumo.base";

bool ConnApi::bind(const DynLib &lib, std::string *missing) {
    bool ok = true;
    ok &= bindEntry(lib, "KivoConn_getVer", &getVer, missing);
    ok &= bindEntry(lib, "KivoConn_getProf", &getProf, missing);
    ok &= bindEntry(lib, "KivoConn_new", &create, missing);
    ok &= bindEntry(lib, "KivoConn_delete", &destroy, missing);
    ok &= bindEntry(lib, "KivoConn_conn", &conn, missing);
    ok &= bindEntry(lib, "KivoConn_disc", &disc, missing);
    ok &= bindEntry(lib, "KivoConn_isConn", &isConn, missing);
    ok &= bindEntry(lib, "KivoConn_alived", &alived, missing);
    ok &= bindEntry(lib, "KivoConn_markDead", &markDead, missing);
    ok &= bindEntry(lib, "KivoConn_getAt", &getAt, missing);
    ok &= bindEntry(lib, "KivoConn_getItfMng", &getItfMng, missing);
    ok &= bindEntry(lib, "KivoConn_getManu", &getManu, missing);
    ok &= bindEntry(lib, "KivoConn_getModel1", &getModel1, missing);
    ok &= bindEntry(lib, "KivoConn_getModel2", &getModel2, missing);
    ok &= bindEntry(lib, "KivoConn_getUiManu", &getUiManu, missing);
    ok &= bindEntry(lib, "KivoConn_getUiModel1", &getUiModel1, missing);
    ok &= bindEntry(lib, "KivoConn_getUiModel2", &getUiModel2, missing);
    ok &= bindEntry(lib, "KivoConn_getCommType", &getCommType, missing);
    ok &= bindEntry(lib, "KivoConn_getCommPort", &getCommPort, missing);
    ok &= bindEntry(lib, "KivoConn_getCommBaud", &getCommBaud, missing);
    ok &= bindEntry(lib, "KivoConn_isIrttpUsed", &isIrttpUsed, missing);
    return ok;
}

}  // namespace qt_host
