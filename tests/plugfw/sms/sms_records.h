// Good PDUs of the SMS suites (TPDUs without the service-centre address):
// examples of 3GPP TS 23.040 and messages that real phones and networks
// produced, with every field their decoding must give.
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "sms.h"

namespace sms_test {

struct GoodPdu {
    const char *name;
    const char *tpdu;        // hexadecimal
    int type;
    int fixedLength;         // octets up to and including TP-UDL (TP-ST of a status report)
    // Fields every type has.
    const char *address;
    int pid;
    int rdOrMms, replyPath, srrOrSri;
    int hasUdh;
    const char *udh;         // hexadecimal, the decoder's form (from the UDHL octet on)
    int dcsFive, dcsBits, isBinary;
    const char *text;        // UTF-8, or hexadecimal 8-bit data when isBinary
    // SMS-SUBMIT.
    int messageRef;
    unsigned validity;
    // SMS-DELIVER and SMS-STATUS-REPORT.
    GsmObsTime scTime;
    GsmObsTime dischargeTime;
    int status, hasParams;
    // Re-encoding: the record gets these before Sms_encode.
    unsigned validityMinutes;  // SUBMIT: minutes that give the same TP-VP octet
    int encodeDcsBits;         // DCS bits beyond the alphabet
    const char *reencoded;     // hexadecimal; "" when the same as tpdu
};

inline void PrintTo(const GoodPdu &g, std::ostream *os) { *os << g.name; }

// The text of the Russian concatenated message below (its first part).
extern const char kAssemblyText1[];

extern const GoodPdu kGoodPdus[];
extern const int kGoodPduCount;

}  // namespace sms_test
