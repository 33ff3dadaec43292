// A small phone plug-in on the framework's plug base, for the host tests:
// one family ("TestFamily", plug id "TestPlug") with the AT device
// information and the AT phonebooks of the SIM (with the all-ASCII GSM
// rule on its terminal) and of the phone.
#include <new>

#include "kivo/kivo_conn.h"
#include "kivo_plug_base.h"
#include "other/oth_info_3.h"
#include "other/oth_pb_3.h"

namespace {

const char kQt100DevProf[] =
    "[Lcd]\r\nWidth=128\r\nHeight=160\r\n\r\n[Tone]\r\nPoly=16\r\n";

const PlugProfile kModels[] = {
    {"Quintel", "QT-100", "", kQt100DevProf, ""},
    {"Quintel", "Misc", "NoInfo", nullptr, ""},
};

const PlugFamily kFamily = {"TestFamily", "TestPlug", kModels, sizeof kModels / sizeof kModels[0]};

class TestPlug : public KivoPlugBase {
public:
    TestPlug(KivoConn *c, void *reserved) : KivoPlugBase(c, reserved, kFamily) {}
    static const PlugFamily &family() { return kFamily; }

    int init() override {
        AtTe *at = KivoConn_getAt(conn);
        if (!at) return -7;
        if (!hasFeature(PLUG_FEATURE_NO_INFO)) {
            slots.info = new (std::nothrow) OthInfo3(itfMng, at);
            if (!slots.info) return -2;
        }
        if (!hasFeature(PLUG_FEATURE_NO_PB_SM)) {
            OthPb3 *sm = new (std::nothrow) OthPb3(itfMng, at, 1);
            if (!sm) return -2;
            slots.pbSm = sm;
            PbTe3_setAsciiGsm(sm->getTe(), 1);
        }
        if (!hasFeature(PLUG_FEATURE_NO_PB_ME)) {
            slots.pbMe = new (std::nothrow) OthPb3(itfMng, at, 2);
            if (!slots.pbMe) return -2;
        }
        return 0;
    }
};

}  // namespace

KIVO_PLUG_EXPORTS(TestPlug)
