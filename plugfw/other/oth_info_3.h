// Device information over AT commands: the phone's manufacturer, model,
// revision, serial number, subscriber identity, own number, clock, battery
// and signal, each read with one AT query. Every entry takes the link turn
// first; the entries the phone cannot answer give HK_ERR_NOT_SUPPORTED.
#pragma once

#include "absinfo.h"
#include "hubkit/at_te.h"
#include "itf_mng_item.h"

class OthInfo3 : public ItfMngItem, public AbsInfo {
public:
    OthInfo3(ItfMng *mng, AtTe *at);
    ~OthInfo3() override;

    int getManu(char *buf, int size) override;
    int getModel1(char *buf, int size) override;
    int getModel2(char *buf, int size) override;
    int getVersion1(char *buf, int size) override;
    int getImei(char *buf, int size) override;
    int getImsi(char *buf, int size) override;
    int getOwnNumber(char *buf, int size) override;
    int getClock(char *buf, int size) override;
    int setClock(const char *iso8601) override;
    int getHomeNetwork(char *buf, int size) override;
    int getBattery(int *level, int *status) override;
    int getSignal(int *percent) override;

protected:
    AtTe *at;
};
