// The family's device information: the AT device information, except that
// the serial number and the battery state are answered from caches while
// the phone link is in OBEX mode, and are asked in AT mode (switching the
// link back first) without a turn from the interface manager.
#pragma once

#include "other/oth_info_3.h"
#include "phone_link.h"

enum { VELO900_IMEI_CACHE = 23 };

class Velo900Info final : public OthInfo3 {
public:
    Velo900Info(ItfMng *mng, PhoneLink *link);
    ~Velo900Info() override = default;

    int getImei(char *buf, int size) override;
    int getBattery(int *level, int *status) override;

private:
    PhoneLink *link;
    int batteryCached = 0;
    int cachedLevel = 0;
    int cachedStatus = 0;
    int imeiCached = 0;
    char cachedImei[VELO900_IMEI_CACHE] = {};
    int cachedImeiLen = 0;
};
