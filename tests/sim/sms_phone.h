// SMS service model of the phone simulator (3GPP TS 27.005): the message
// storages "SM" and "ME" with their indexes, PDU and text mode, storage
// selection, listing, reading, writing, sending, sending from storage,
// deleting and the service-centre number, with refusals and faults that
// tests switch on.
//
// A stored message carries both of its forms as the phone writes them: the
// PDU line (service-centre address field included) for PDU mode, and the
// text-mode fields after the status with the body line for text mode.
// Writes store the form of the mode they were made in. With the +CSCS set
// "UCS2" the string arguments of +CMGL and +CSCA= are read as hexadecimal
// UCS-2, as a phone reads every string argument in its set.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "phone_sim.h"

namespace qt_sim {

struct SmsMessage {
    int stat = 1;           // 0 REC UNREAD, 1 REC READ, 2 STO UNSENT, 3 STO SENT
    std::string pdu;        // hexadecimal, with the service-centre address field
    std::string textFields; // text mode: the fields after <stat>, e.g.
                            // "\"+4917012345\",,\"26/12/18,10:00:00+04\""
    std::string body;       // text mode: the body line
    bool hasBody = true;    // status reports have no body line
    std::string readHeader; // when not empty, the +CMGR header line exactly
                            // as given (the odd headers of some phones)
};

// The data phase of one +CMGS / +CMGW, as the phone received it.
struct SmsSubmission {
    std::string command;  // the command line, "AT+CMGS=23"
    std::string data;     // the bytes before Ctrl-Z
};

class SmsPhone {
public:
    // Installs the SMS handlers on sim (which must outlive this object's
    // use; the handlers refer to this object).
    explicit SmsPhone(PhoneSim &sim);
    SmsPhone(const SmsPhone &) = delete;
    SmsPhone &operator=(const SmsPhone &) = delete;

    // ---- storages --------------------------------------------------------
    void setCapacity(const std::string &mem, int total);
    int capacity(const std::string &mem) const;
    // Stores a message at index (1-based) of mem.
    void put(const std::string &mem, int index, const SmsMessage &m);
    bool has(const std::string &mem, int index) const;
    const SmsMessage &get(const std::string &mem, int index) const;
    int usedCount(const std::string &mem) const;
    void clear(const std::string &mem);

    // ---- phone settings and behaviour (tests change them freely) --------
    bool pduMode = true;          // +CMGF state (false: text mode)
    bool acceptPduMode = true;    // +CMGF=0 accepted
    bool acceptTextMode = true;   // +CMGF=1 accepted
    bool acceptCsms = true;       // +CSMS=0 accepted
    bool cmglSupported = true;    // +CMGL answered (false: +CMS ERROR: 302)
    int cmglFailAfter = -1;       // +CMGL ends with +CMS ERROR: 500 after n entries
    bool markRead = true;         // listing/reading turns REC UNREAD into REC READ
    // How +CMGR answers an empty index: "cms" (+CMS ERROR: 321), "ok" (a
    // plain OK), "header" (+CMGR: 0,,0 and OK).
    std::string emptyRead = "cms";
    bool cpmsSetWithNames = false;  // +CPMS= answer repeats the names
    int firstIndex = 1;           // first storage index (0 on phones that count from 0)
    std::string sca = "+491710760000";  // +CSCA; "" = none
    // +CSCA? gives the number in quotes (false: bare, as some phones do);
    // with the +CSCS set "UCS2" it travels as hexadecimal UCS-2.
    bool scaQuoted = true;
    int nextRef = 1;              // next message reference of +CMGS/+CMSS
    int sendError = 0;            // +CMS ERROR of every +CMGS/+CMSS (0: none)
    int writeError = 0;           // +CMS ERROR of every +CMGW (0: none)
    bool sendNoRef = false;       // +CMGS answered OK without "+CMGS:"
    bool sendSilent = false;      // no final answer after the data of +CMGS
    std::string readMem = "SM", writeMem = "SM", recvMem = "SM";

    // ---- observation -----------------------------------------------------
    std::vector<SmsSubmission> submissions;  // data phases, in order
    std::vector<std::string> sentPdus;       // TPDU hex (service centre removed) of +CMGS
    std::vector<std::string> sentTexts;      // text-mode bodies of +CMGS
    std::vector<int> sentStored;             // indexes of +CMSS
    // The TPDU part of a PDU line (its service-centre address field
    // removed); "" when the line is too short.
    static std::string tpduOf(const std::string &pduLine);
    // The TPDU length that a PDU line carries.
    static int tpduLength(const std::string &pduLine);

private:
    struct Store {
        int total = 20;
        std::map<int, SmsMessage> msgs;
    };
    Store &store(const std::string &mem);
    const Store *findStore(const std::string &mem) const;
    Reply listReply(int filter);
    Reply readReply(int index);
    Reply startSubmit(PhoneSim &p, const AtCommand &c, bool write);
    int freeIndex(const std::string &mem) const;

    std::map<std::string, Store> stores_;
};

}  // namespace qt_sim
