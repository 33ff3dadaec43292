#include "moravix_plug.h"

#include "hubkit/at_info.h"
#include "hubkit/hk_result.h"
#include "other/oth_pb_3.h"
#include "other/oth_sms_3.h"

namespace {

const char kTk40DevProf[] =
    "[Lcd]\r\nWidth=120\r\nHeight=160\r\nColored=1\r\nColor=16\r\n"
    "[Logo]\r\nFolder=/ml/im\r\nExtName=jpg,png,bmp,gif\r\n"
    "[Tone]\r\nFolder=/ml/ri\r\nExtName=edit,mmf\r\n"
    "[photo]\r\nFolder=/ml/ci\r\nExtName=jpg,png,bmp,gif\r\n";

// No row carries feature switches.
const PlugProfile kModels[] = {
    {"Tolvek", "TK40", "", kTk40DevProf, ""},
    {"Tolvek", "TK48", "", nullptr, ""},
    {"Varnel", "VR3120", "", nullptr, ""},
    {"PXQ7R2D915B08N4", "GSM Mobile Station", "", nullptr, ""},
    {"PXQ7R2D915B08N4", "Mobile", "", nullptr, ""},
    {"PXQ7R2D", "Mobile", "", nullptr, ""},
};

const PlugFamily kFamily = {"Other", "Moravix", kModels, sizeof kModels / sizeof kModels[0]};

// The SMS store's own terminal: it reads every index instead of "+CMGL".
void listByIndex(OthSms3 *store) {
    if (store) SmsTe3_setUseList(store->smsTe(), 0);
}

}  // namespace

MoravixPlug::MoravixPlug(KivoConn *c, void *reserved) : OthPlugBase(c, reserved, kFamily) {}

MoravixPlug::~MoravixPlug() = default;

const PlugFamily &MoravixPlug::family() { return kFamily; }

int MoravixPlug::init() {
    const int rc = OthPlugBase::init();
    if (rc < 0) return rc;
    listByIndex(smsStore(MEM_SM));
    listByIndex(smsStore(MEM_ME));
    if (OthPb3 *pb = phonebook(MEM_SM)) PbTe3_setAsciiGsm(pb->getTe(), 1);
    return HK_OK;
}

int MoravixPlug::exit() { return KivoPlugBase::exit(); }
