// A phone with something in it: the simulator with its phonebook and SMS
// models filled with a few entries and messages, as a demonstration or an
// end-to-end session finds a real phone. Optionally a new message arrives
// while the host reads a message listing: at the first +CMGR or +CMGL the
// phone stores it and announces it with +CMTI ahead of its answer.
#pragma once

#include <string>

#include "pb_phone.h"
#include "phone_sim.h"
#include "sms_phone.h"

namespace qt_sim {

// SMS-DELIVER PDU lines (with their service-centre field) of real phones.
extern const char kSamplePduHowAreYou[];   // from +31641600986: "How are you?"
extern const char kSamplePduHelloHello[];  // from 27838890001: "hellohello"

class SamplePhone {
public:
    // Installs the phonebook and SMS models on sim and fills them:
    // SIM phonebook 3 entries (1-3), phone phonebook 2 entries with e-mail
    // (1-2), SIM messages at 1 and 2, one phone message at 1.
    explicit SamplePhone(PhoneSim &sim);
    SamplePhone(const SamplePhone &) = delete;
    SamplePhone &operator=(const SamplePhone &) = delete;

    // The next listing (+CMGR or +CMGL) brings a new message (pduLine, REC
    // UNREAD) into the SIM store at its first free index, announced by
    // "+CMTI: "SM",<index>" before the listing's answer. Once.
    void arriveDuringListing(const std::string &pduLine = kSamplePduHelloHello);
    // The index that the arriving message took (0 until it arrived).
    int arrivedIndex() const { return arrived_; }

    PbPhone pb;
    SmsPhone sms;

private:
    PhoneSim &sim_;
    std::string pending_;
    int arrived_ = 0;
};

}  // namespace qt_sim
