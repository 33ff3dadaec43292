// A phone of the Veloran Lumo family on the simulator: AT commands on the
// connection's port and, on the same one link, OBEX (folder browsing and
// IrMC) through the IrDA class "OBEX" that a TinyTP transport opens. Only
// one of the two is connected at a time: a connect of either side while the
// other is connected is refused (-8), as the phone has one link.
//
// The IrMC side serves the device information "telecom/devinfo.txt", made
// from the AT side's state (manufacturer, model, revision, serial number)
// until setDevInfo replaces it, and the phonebook's "telecom/pb/info.log".
// A test hands the two sides to the transports with
//     qt_sim::SimTransports seam(phone.at().sock(), nullptr, phone.obexLink().sock());
#pragma once

#include <string>

#include "obex_phone.h"
#include "phone_sim.h"

namespace qt_sim {

class LumoPhone {
public:
    LumoPhone();
    ~LumoPhone();
    LumoPhone(const LumoPhone &) = delete;
    LumoPhone &operator=(const LumoPhone &) = delete;

    PhoneSim &at() { return at_; }
    PhoneSim &obexLink() { return obexLink_; }
    ObexPhone &obex() { return obex_; }

    // The device information as the phone gives it (a text of
    // "KEY:value" lines); rebuilt from the AT state by refreshDevInfo.
    void setDevInfo(const std::string &text);
    void refreshDevInfo();
    static std::string devInfoOf(const PhoneState &s);

    // The phone without IrDA OBEX: every connect of the OBEX side fails.
    void setObexMissing(bool on) { obexMissing_ = on; }

private:
    PhoneSim at_;
    PhoneSim obexLink_;
    ObexPhone obex_;
    bool obexMissing_ = false;
};

}  // namespace qt_sim
