#include "phone_link.h"
#include "hubkit/hk_result.h"

#include <new>

PhoneLink::PhoneLink(KivoConn *c) : conn(c) {
    atLink_ = new (std::nothrow) Velo900AtLink(c);
    obxLink_ = new (std::nothrow) Velo900ObxLink(c);
    if (atLink_) atLink_->drain();
    if (obxLink_) mcInfo_ = new (std::nothrow) Velo900McInfo(c->itfMng, obxLink_->getSocket(), 1);
}

PhoneLink::~PhoneLink() {
    delete atLink_;
    atLink_ = nullptr;
    delete obxLink_;
    obxLink_ = nullptr;
    delete mcInfo_;
    mcInfo_ = nullptr;
    conn->irttpUsed = 0;
    conn->obxProbe = nullptr;
}

int PhoneLink::toObex() {
    if (linkMode == PHONE_LINK_OBEX) return 0;
    if (!atLink_ || !obxLink_) return HK_ERR_NO_MEMORY;
    atLink_->disconnect();
    linkMode = PHONE_LINK_SWITCHING;
    const int r = obxLink_->connect();
    if (r < 0) return r;
    linkMode = PHONE_LINK_OBEX;
    conn->irttpUsed = 1;
    conn->obxProbe = mcInfo_;
    return 0;
}

int PhoneLink::toAt() {
    if (linkMode == PHONE_LINK_AT) return 0;
    if (!atLink_ || !obxLink_) return HK_ERR_NO_MEMORY;
    obxLink_->disconnect();
    linkMode = PHONE_LINK_SWITCHING;
    const int r = atLink_->connect();
    if (r < 0) return r;
    linkMode = PHONE_LINK_AT;
    atLink_->drain();
    conn->irttpUsed = 0;
    conn->obxProbe = nullptr;
    return 0;
}

void PhoneLink::setModelType(int type) { modelType = type; }

int PhoneLink::getModelType() { return modelType; }

int PhoneLink::getMode() { return linkMode; }
