// The Veloran Lumo plug object.
#include "velo900_plug.h"

#include <new>

#include "hubkit/at_info.h"
#include "hubkit/crc32.h"
#include "hubkit/net_util.h"
#include "hubkit/stdout.h"
#include "hubkit/str_util.h"
#include "velo900_fld.h"
#include "velo900_info.h"
#include "velo900_mc_pim.h"
#include "velo900_pb.h"
#include "velo900_sms.h"
#include "velo900_sms_xpt.h"

namespace {

const char kSource[] = "velo900.cpp";

const char kLumoDevProf[] =
    "[Lcd]\r\nWidth=128\r\nHeight=160\r\nColored=1\r\nColor=16\r\n[Show]\r\nFolder=true\r\nShortcut=false\r\n";

const PlugProfile kModels[] = {
    {"Veloran", "LUMO", "NoSmsMe", kLumoDevProf, ""},
};

// The same row once more, for the model plug base's second choice.
const PlugProfile kModelPlugModels[] = {
    {"Veloran", "LUMO", "NoSmsMe", kLumoDevProf, ""},
};

const PlugFamily kFamily = {"Veloran(LUMO)", "VeloranLumo", kModels, sizeof kModels / sizeof kModels[0]};

}  // namespace

const PlugFamily &Velo900_family() { return kFamily; }

ModelPlugBase::ModelPlugBase(KivoConn *c, void *reserved) : KivoPlugBase(c, reserved, kFamily) {
    PlugUtil_loadModelProf(&profile, KivoConn_getManu(conn), KivoConn_getModel1(conn), KivoConn_getModel2(conn),
                           kFamily.className, kFamily.plugId, kModelPlugModels,
                           sizeof kModelPlugModels / sizeof kModelPlugModels[0]);
}

Velo900Plug::Velo900Plug(KivoConn *c, void *reserved) : ModelPlugBase(c, reserved) { Crc32_init(); }

Velo900Plug::~Velo900Plug() {
    Crc32_cleanup();
    // The host exits before it deletes. When it did not, every service goes
    // now, while the terminals and the link object they use still stand,
    // and none stays registered with the connection's interface manager.
    if (slots.info || slots.smsSm || slots.smsMe || slots.smsXpt || slots.pbSm || slots.pbMc) exit();
    delete smsTeSim;
    delete smsTeMe;
    delete smsTeXpt;
    smsTeSim = smsTeMe = smsTeXpt = nullptr;
    delete slots.fld;
    slots.fld = nullptr;
    delete link;
    link = nullptr;
    delete pbTe;
    pbTe = nullptr;
}

int Velo900Plug::init() {
    // A second init while the services stand changes nothing; after a link
    // fault (no service made) or an exit it goes on with the same link
    // object and terminals.
    if (slots.fld) return 0;
    if (!link) link = new (std::nothrow) PhoneLink(conn);
    if (!link) {
        Stdout_printf("Trace: %s, %d\n", kSource, 180);
        return -2;
    }

    char model[128] = "";
    const int rc = AtInfo_getModel(link->at(), model, sizeof model);
    if (rc < 0) {
        if (NetUtil_isFaultErr(rc)) {
            Stdout_printf("Trace: %s, %d\n", kSource, 194);
            return rc;
        }
        model[0] = '\0';  // a refusal: an ordinary model
    }
    link->setModelType(StrUtil_stristr(model, "420") ? PHONE_MODEL_420 : PHONE_MODEL_ORDINARY);

    if (!smsTeSim) smsTeSim = new (std::nothrow) Velo900SmsTe(link);
    if (!smsTeMe) smsTeMe = new (std::nothrow) Velo900SmsTe(link);
    if (!smsTeXpt) smsTeXpt = new (std::nothrow) Velo900SmsTe(link);

    // In this order; a service that cannot be allocated stays absent, and
    // so does one whose terminal could not be.
    if (!hasFeature(PLUG_FEATURE_NO_INFO)) slots.info = new (std::nothrow) Velo900Info(itfMng, link);
    if (!hasFeature(PLUG_FEATURE_NO_PB_SM)) {
        if (!pbTe) pbTe = new (std::nothrow) Velo900PbTe(link);
        if (pbTe) slots.pbSm = new (std::nothrow) Velo900Pb(itfMng, link, pbTe, 1);
    }
    // The phone's own contacts through IrMC, not on the model type 2.
    if (!hasFeature(PLUG_FEATURE_NO_PB_ME) && link->getModelType() != PHONE_MODEL_420)
        slots.pbMc = new (std::nothrow) Velo900McPim(itfMng, link, 1);
    if (!hasFeature(PLUG_FEATURE_NO_SMS_SM) && smsTeSim)
        slots.smsSm = new (std::nothrow) Velo900Sms(itfMng, link, smsTeSim, 1);
    if (!hasFeature(PLUG_FEATURE_NO_SMS_ME) && smsTeMe)
        slots.smsMe = new (std::nothrow) Velo900Sms(itfMng, link, smsTeMe, 2);
    if (!hasFeature(PLUG_FEATURE_NO_SMS_XPT) && smsTeXpt)
        slots.smsXpt = new (std::nothrow) Velo900SmsXpt(itfMng, link, smsTeXpt);
    slots.fld = new (std::nothrow) Velo900Fld(itfMng, link);

    Stdout_printf("Veloran LM-K400 Plug::init END (OK)...\n");
    return 0;
}
