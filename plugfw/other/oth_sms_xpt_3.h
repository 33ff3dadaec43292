// SMS transport: sends a message given as a vMessage or one already stored
// on the phone, sets and reads the service-centre number, describes itself
// in a profile text and, when the host switches reception on, announces
// newly arrived messages (+CMTI, +CMT, +CDSI, +CDS) to the listener that
// the host registered on its table. Every operation takes the link turn
// first; all AT work goes through one SmsTe3.
#pragma once

#include "absmsg.h"
#include "hubkit/at_te.h"
#include "hubkit/hk_result.h"
#include "hubkit/sms_record.h"
#include "itf_mng_item.h"
#include "te/sms_te_3.h"

enum {
    SMS_XPT_OPT_ASYNC_RX = 51,   // setOpt: reception on (int != 0) or off
    SMS_XPT_RX_HANDLED = HK_ERR_RX_HANDLED,   // what the unsolicited handlers answer
    SMS_XPT_CNMI_VALUES = 4,     // values 0..3 of each +CNMI parameter
    SMS_XPT_RX_CODES = 4         // unsolicited codes with a handler
};

// The answer to "+CNMI=?": one map per parameter (mode, mt, bm, ds, bfr),
// entry v nonzero when value v is offered.
typedef unsigned char CnmiSupport[5][SMS_XPT_CNMI_VALUES];

class OthSmsXpt3 : public ItfMngItem, public AbsMsg {
public:
    // Makes its own SmsTe3 on the terminal (deleted with this object).
    OthSmsXpt3(ItfMng *mng, AtTe *at);
    // Uses te, which the caller owns.
    OthSmsXpt3(ItfMng *mng, AtTe *at, SmsTe3 *te);
    ~OthSmsXpt3() override;

    // Link turn: the message service is set up again.
    int activate() override;

    virtual int setAsyncRx(int on);
    virtual int queryCnmi(CnmiSupport support);
    virtual int enableAsyncRx(const CnmiSupport support);
    virtual int disableAsyncRx(const CnmiSupport support);
    // An indication line (+CMTI / +CDSI) of kind "Deliver" or
    // "StatusReport"; a delivered message (+CMT / +CDS, PDU on the next
    // line). Both answer SMS_XPT_RX_HANDLED or a negative error.
    virtual int rxIndication(const char *line, const char *kind);
    virtual int rxMessage(const char *line);

    int sendByObj(AbsFile *vmsg, StrBuf *ref) override;
    int sendById(const char *mem, const char *index, StrBuf *ref) override;
    int setSvr(const char *number) override;
    int getSvr(StrBuf *number) override;
    int getProf(AbsFile *prof) override;
    int setOpt(int opt, void *arg, void *arg3) override;

    SmsTe3 *smsTe() const { return te; }

protected:
    AtTe *at;
    SmsTe3 *te;
    int owned;
    // The prefixes under which the four unsolicited handlers are
    // registered and removed again, in the order +CMTI, +CMT, +CDSI, +CDS
    // (each longer prefix before the shorter one that begins it). A family
    // transport whose phone sends the codes with their colon sets its own.
    const char *const *rxPrefixes;

private:
    static int onCmti(void *self, const char *line);
    static int onCmt(void *self, const char *line);
    static int onCdsi(void *self, const char *line);
    static int onCds(void *self, const char *line);
};
