// The connection base's 21 entry points as a host binds them by name.
#pragma once

#include <string>

#include "host_loader.h"
#include "kivo/kivo_conn.h"

namespace qt_host {

struct ConnApi {
    KivoConnGetVerFn getVer = nullptr;
    KivoConnGetProfFn getProf = nullptr;
    KivoConnNewFn create = nullptr;  // KivoConn_new
    KivoConnDeleteFn destroy = nullptr;  // KivoConn_delete
    KivoConnConnFn conn = nullptr;
    KivoConnIntFn disc = nullptr;
    KivoConnIntFn isConn = nullptr;
    KivoConnIntFn alived = nullptr;
    KivoConnVoidFn markDead = nullptr;
    KivoConnGetAtFn getAt = nullptr;
    KivoConnGetItfMngFn getItfMng = nullptr;
    KivoConnTextFn getManu = nullptr;
    KivoConnTextFn getModel1 = nullptr;
    KivoConnTextFn getModel2 = nullptr;
    KivoConnTextFn getUiManu = nullptr;
    KivoConnTextFn getUiModel1 = nullptr;
    KivoConnTextFn getUiModel2 = nullptr;
    KivoConnTextFn getCommType = nullptr;
    KivoConnTextFn getCommPort = nullptr;
    KivoConnTextFn getCommBaud = nullptr;
    KivoConnIntFn isIrttpUsed = nullptr;

    // Binds all 21; false when any is missing (their names in *missing).
    bool bind(const DynLib &lib, std::string *missing);
};

// The connection base's file name.
extern const char kConnBaseFile[];

}  // namespace qt_host
