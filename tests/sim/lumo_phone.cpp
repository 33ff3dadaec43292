#include "lumo_phone.h"

namespace qt_sim {

namespace {
constexpr int kLinkBusy = -8;
}

LumoPhone::LumoPhone() : obex_(obexLink_) {
    at_.state().manufacturer = "Veloran";
    at_.state().model = "LUMO";
    at_.state().ati = "Veloran LUMO";
    at_.setConnectGate([this] { return obexLink_.connected() ? kLinkBusy : 0; });
    obexLink_.setConnectGate([this] {
        if (obexMissing_) return -71;
        return at_.connected() ? kLinkBusy : 0;
    });
    obex_.addFolder("/telecom/pb");
    obex_.addFile("/telecom/pb/info.log",
                  "Total-Records:3\r\nMaximum-Records:500\r\nIEL:0x0A\r\nHD:YES\r\nSAT:YES\r\n"
                  "X-IRMC-FIELDS:\r\nN:20;20\r\nTEL;CELL:40\r\nTEL;HOME:40\r\nEMAIL:60\r\n");
    refreshDevInfo();
}

LumoPhone::~LumoPhone() {
    at_.setConnectGate(nullptr);
    obexLink_.setConnectGate(nullptr);
}

std::string LumoPhone::devInfoOf(const PhoneState &s) {
    return "MANU:" + s.manufacturer + "\r\nMOD:" + s.model + "\r\nSN:" + s.imei +
           "\r\nFW-VERSION:" + s.revision + "\r\nFW-DATE:20041015T120000\r\nIRMC-VERSION:1.1\r\n"
           "PB-TYPE-TX:VCARD2.1\r\n";
}

void LumoPhone::setDevInfo(const std::string &text) { obex_.addFile("/telecom/devinfo.txt", text); }

void LumoPhone::refreshDevInfo() { setDevInfo(devInfoOf(at_.state())); }

}  // namespace qt_sim
