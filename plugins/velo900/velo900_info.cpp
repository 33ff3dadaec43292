#include "velo900_info.h"

#include "hubkit/at_info.h"
#include "hubkit/stdout.h"
#include "hubkit/str_util.h"

Velo900Info::Velo900Info(ItfMng *mng, PhoneLink *l) : OthInfo3(mng, l ? l->at() : nullptr), link(l) {}

int Velo900Info::getBattery(int *level, int *status) {
    const bool obex = link->getMode() == PHONE_LINK_OBEX;
    if (batteryCached && obex) {
        if (level) *level = cachedLevel;
        if (status) *status = cachedStatus;
        return 0;
    }
    if (obex) {
        const int r = link->toAt();
        if (r < 0) return r;
    }
    int lv = 0, st = 0;
    const int r = AtInfo_getBattery(at, &lv, &st);
    if (r >= 0) {
        cachedLevel = lv;
        cachedStatus = st;
        batteryCached = 1;
        if (level) *level = lv;
        if (status) *status = st;
    }
    return r;
}

int Velo900Info::getImei(char *buf, int size) {
    const bool obex = link->getMode() == PHONE_LINK_OBEX;
    if (imeiCached && obex) {
        StrUtil_strxfrm(buf, cachedImei, size);
        return cachedImeiLen;
    }
    if (obex) {
        const int r = link->toAt();
        if (r < 0) return r;
    }
    link->atLink()->drain();
    const int r = AtTe_getAnyWordExt(at, "+CGSN", AT_FLAG_PREFIX_OPTIONAL, "+CGSN:", "+CME", buf, size, nullptr);
    if (r >= 0) {
        Stdout_printf("Velo IMEI: %s\n", buf);
        // A longer answer is kept in the cache as far as it holds it.
        cachedImeiLen = StrUtil_strxfrm(cachedImei, buf, sizeof cachedImei);
        imeiCached = 1;
    }
    return r;
}
