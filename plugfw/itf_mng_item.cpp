// Interface-manager participation of a service object.
#include "itf_mng_item.h"

ItfMngItem::ItfMngItem(ItfMng *mng) : itfMng(mng), regId(-1), active(0) {
    if (itfMng) regId = ItfMng_reg(itfMng, this, &ItfMngItem::activateCb, &ItfMngItem::deactivateCb);
}

ItfMngItem::~ItfMngItem() {
    if (itfMng && regId >= 0) ItfMng_unreg(itfMng, regId);
}

int ItfMngItem::activate() {
    active = 1;
    return 0;
}

int ItfMngItem::deactivate() {
    active = 0;
    return 0;
}

int ItfMngItem::exec() { return ItfMng_exec(itfMng, regId); }

int ItfMngItem::activateCb(void *item) { return static_cast<ItfMngItem *>(item)->activate(); }

int ItfMngItem::deactivateCb(void *item) { return static_cast<ItfMngItem *>(item)->deactivate(); }
