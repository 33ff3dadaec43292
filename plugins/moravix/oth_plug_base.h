// The plug object of the phones of the "Other" family: probes which
// phonebook and SMS storages the phone accepts and serves the phone with
// the framework's generic AT services (device information, the SIM and
// phone phonebooks, the SIM and phone SMS stores, the SMS transport), each
// switched off by its model's feature switch.
#pragma once

#include "hubkit/at_te.h"
#include "kivo_plug_base.h"

class OthPb3;
class OthSms3;

class OthPlugBase : public KivoPlugBase {
public:
    // Reads the connection's AT terminal once; every service works on it.
    OthPlugBase(KivoConn *conn, void *reserved, const PlugFamily &family);
    ~OthPlugBase() override;

    // Probes the storages and creates the services. 0, or the link fault of
    // a probe (no service is made then); HK_ERR_BAD_ARG when the connection has no AT
    // terminal (the plug object was made on a connection that is not
    // connected). A second init while the services exist is 0 and changes
    // nothing, so the tables the host holds stay valid.
    int init() override;

protected:
    // The phonebook and SMS store this object made for a storage (MEM_SM or
    // MEM_ME), by their own types; null when the slot holds none of them.
    OthPb3 *phonebook(int mem) const;
    OthSms3 *smsStore(int mem) const;

    AtTe *at;  // not owned

private:
    OthPb3 *pbSm = nullptr, *pbMe = nullptr;
    OthSms3 *smsSm = nullptr, *smsMe = nullptr;
};
