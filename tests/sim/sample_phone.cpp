#include "sample_phone.h"

namespace qt_sim {

const char kSamplePduHowAreYou[] =
    "07911326040000F0040B911346610089F60000208062917314080CC8F71D14969741F977FD07";
const char kSamplePduHelloHello[] = "07917283010010F5040BC87238880900F10000993092516195800AE8329BFD4697D9EC37";

SamplePhone::SamplePhone(PhoneSim &sim) : pb(sim), sms(sim), sim_(sim) {
    PbStorage &sm = pb.storage("SM");
    sm.entries[1] = pbRecord("+491701111111", "Anna");
    sm.entries[2] = pbRecord("+491702222222", "Bernd");
    sm.entries[3] = pbRecord("0301234567", "Office");
    PbStorage &me = pb.storage("ME");
    me.entries[1] = pbRecord("+491703333333", "Carla", "carla@example.org");
    me.entries[2] = pbRecord("+491704444444", "Dieter", "dieter@example.org");

    SmsMessage m;
    m.stat = 1;
    m.pdu = kSamplePduHowAreYou;
    sms.put("SM", 1, m);
    m.stat = 0;
    m.pdu = kSamplePduHelloHello;
    sms.put("SM", 2, m);
    m.stat = 1;
    m.pdu = kSamplePduHowAreYou;
    sms.put("ME", 1, m);
}

void SamplePhone::arriveDuringListing(const std::string &pduLine) {
    pending_ = pduLine;
    sim_.setInterceptor([this](PhoneSim &p, const AtCommand &c, Reply &) {
        if (pending_.empty() || (c.key() != "+CMGR=" && c.key() != "+CMGL=")) return false;
        int index = sms.firstIndex;
        while (sms.has("SM", index)) ++index;
        SmsMessage m;
        m.stat = 0;
        m.pdu = pending_;
        sms.put("SM", index, m);
        pending_.clear();
        arrived_ = index;
        p.queueUnsolicited("+CMTI: \"SM\"," + std::to_string(index));
        return false;
    });
}

}  // namespace qt_sim
