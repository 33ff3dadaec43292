// The family's link object: one phone link, used either for AT commands
// (over the connection's port) or for OBEX (over an IrDA TinyTP link of its
// own to the phone's class "OBEX"). toObex closes the AT link and opens the
// OBEX link; toAt closes the OBEX link, opens the AT link again and drains
// what the phone sent meanwhile. Each switch waits until the phone answers
// on the new link. While in OBEX mode the connection record is marked
// (irttpUsed) and borrows the IrMC device information as its link probe.
#pragma once

#include "kivo/kivo_conn.h"
#include "velo900_at_link.h"
#include "velo900_mc_info.h"
#include "velo900_obx_link.h"

enum {
    PHONE_LINK_SWITCHING = 0,  // while switching and after a failed switch
    PHONE_LINK_AT = 1,
    PHONE_LINK_OBEX = 2,

    PHONE_MODEL_ORDINARY = 1,
    PHONE_MODEL_420 = 2
};

class PhoneLink final {
public:
    explicit PhoneLink(KivoConn *conn);
    ~PhoneLink();
    PhoneLink(const PhoneLink &) = delete;
    PhoneLink &operator=(const PhoneLink &) = delete;

    // 0, or the OBEX link's connect failure (HK_ERR_NOT_CONNECTED,
    // HK_ERR_NO_ANSWER).
    virtual int toObex();
    // 0, or the AT link's connect failure.
    virtual int toAt();
    virtual void setModelType(int type);
    virtual int getModelType();
    virtual int getMode();

    Velo900AtLink *atLink() const { return atLink_; }
    Velo900ObxLink *obxLink() const { return obxLink_; }
    Velo900McInfo *mcInfo() const { return mcInfo_; }
    // The connection's AT terminal.
    AtTe *at() const { return atLink_ ? atLink_->terminal() : nullptr; }

private:
    Velo900ObxLink *obxLink_ = nullptr;
    Velo900AtLink *atLink_ = nullptr;
    int modelType = PHONE_MODEL_ORDINARY;
    int linkMode = PHONE_LINK_AT;
    Velo900McInfo *mcInfo_ = nullptr;
    KivoConn *conn;
};
