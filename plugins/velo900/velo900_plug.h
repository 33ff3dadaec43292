// The Veloran Lumo plug object. ModelPlugBase is the plug base with the
// family's model table; Velo900Plug builds the family's link object in its
// init, asks the phone for its model (a model text holding "420" is model
// type 2) and creates the family's services by the feature switches of the
// chosen model profile.
#pragma once

#include "kivo_plug_base.h"
#include "phone_link.h"
#include "velo900_pb_te.h"
#include "velo900_sms_te.h"

// The family constants: class name "Veloran(LUMO)", plug id "VeloranLumo",
// one built-in model row.
const PlugFamily &Velo900_family();

class ModelPlugBase : public KivoPlugBase {
public:
    // The plug base on the connection; then the model profile is chosen once
    // more from a second copy of the family's table, with the same outcome.
    ModelPlugBase(KivoConn *conn, void *reserved);
    ~ModelPlugBase() override = default;
};

class Velo900Plug final : public ModelPlugBase {
public:
    Velo900Plug(KivoConn *conn, void *reserved);
    // Releases the family's own objects (and the services, when exit was
    // not called) before the plug base goes.
    ~Velo900Plug() override;

    static const PlugFamily &family() { return Velo900_family(); }

    // 0; a link fault while reading the model; HK_ERR_NO_MEMORY without memory for the
    // link object. A second init while the services stand leaves everything
    // as it is; one after a link fault or an exit makes the services anew.
    int init() override;

    PhoneLink *phoneLink() const { return link; }

private:
    // All owned; made by init.
    PhoneLink *link = nullptr;
    Velo900SmsTe *smsTeSim = nullptr;  // for the SIM store
    Velo900SmsTe *smsTeMe = nullptr;   // for the phone store
    Velo900SmsTe *smsTeXpt = nullptr;  // for the transport
    Velo900PbTe *pbTe = nullptr;       // only with the SIM phonebook
};
