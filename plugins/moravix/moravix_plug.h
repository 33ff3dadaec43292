// Moravix.plug, the phone plug-in of the "Other" family: its plug object,
// its six built-in model rows and the settings of the AT terminal objects
// that its services use.
#pragma once

#include "oth_plug_base.h"

class MoravixPlug : public OthPlugBase {
public:
    MoravixPlug(KivoConn *conn, void *reserved);
    ~MoravixPlug() override;

    // Class name "Other", plug id "Moravix", the built-in model table.
    static const PlugFamily &family();

    // The base init; then the SMS stores are listed by reading index after
    // index, and the SIM phonebook writes all-ASCII entries with the GSM
    // character set.
    int init() override;
    int exit() override;
};
