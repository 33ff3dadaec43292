// The family's SMS transport: the framework's SMS transport on the
// family's one phone link. Its link turn switches the link back to AT mode
// (through its Velo900SmsTe); the host's reception option is left alone
// while the link is in OBEX mode; the phone's unsolicited codes are caught
// under their prefixes with the colon; a failed send is tried once more at
// once; the profile is a fixed text.
#pragma once

#include "other/oth_sms_xpt_3.h"
#include "phone_link.h"
#include "velo900_sms_te.h"

class Velo900SmsXpt final : public OthSmsXpt3 {
public:
    // link and te are borrowed (the plug object owns them).
    Velo900SmsXpt(ItfMng *mng, PhoneLink *link, Velo900SmsTe *te);

    int activate() override;
    int enableAsyncRx(const CnmiSupport support) override;
    int sendByObj(AbsFile *vmsg, StrBuf *ref) override;
    int getProf(AbsFile *prof) override;
    int setOpt(int opt, void *arg, void *arg3) override;

private:
    PhoneLink *link_;
};
