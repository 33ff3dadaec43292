// The family's SMS AT terminal: the framework's SMS terminal on the AT
// terminal of the family's one phone link. Every message-service set-up
// first brings the link back to AT mode (closing an OBEX connection that a
// folder or IrMC service left open), and every send in PDU mode pauses
// 3000 ms after the phone accepted it before the message reference is
// taken from the answer.
#pragma once

#include "phone_link.h"
#include "te/sms_te_3.h"

enum { VELO900_SMS_SEND_PAUSE_MS = 3000 };

class Velo900SmsTe final : public SmsTe3 {
public:
    // link is borrowed; the terminal works on its AT terminal.
    explicit Velo900SmsTe(PhoneLink *link);

    // The link's switch to AT mode (its error is returned), then the
    // message-service set-up.
    int init() override;

    PhoneLink *phoneLink() const { return link_; }

protected:
    // "+CMGS=%d" or "+CMGW=%d,%d", the prompt, the service-centre field and
    // the TPDU in upper-case hexadecimal, Ctrl-Z and the final answer; a
    // send then waits 3000 ms before its reference is read.
    int submitPdu(const unsigned char *tpdu, int len, const char *sca, int write, int status,
                  int *index) override;

private:
    PhoneLink *link_;
};
