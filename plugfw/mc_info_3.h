// Device information over IrMC: the phone's device-information object,
// read once through the base library's IrMC client, answers the
// manufacturer, model, a third identification text, the serial number,
// three version texts and three dates. The service opens its own IrMC
// connection when the interface manager gives it the link (and, unless
// another object manages the link, connects the socket itself).
#pragma once

#include "absinfo.h"
#include "hubkit/mc_clt.h"
#include "hubkit/sock.h"
#include "itf_mng_item.h"

enum { MC_INFO_3_OBX_SIZE = 1011 };

class McInfo3 : public ItfMngItem, public AbsInfo {
public:
    // linkManaged 1: another object connects and disconnects sock.
    McInfo3(ItfMng *mng, Sock *sock, int linkManaged);
    ~McInfo3() override;

    int activate() override;
    int deactivate() override;

    int getManu(char *buf, int size) override;
    int getModel1(char *buf, int size) override;
    int getModel2(char *buf, int size) override;
    int getOem(char *buf, int size) override;
    int getImei(char *buf, int size) override;
    int getVersion1(char *buf, int size) override;
    int getVersion2(char *buf, int size) override;
    int getVersion3(char *buf, int size) override;
    int getDate1(char *buf, int size) override;
    int getDate2(char *buf, int size) override;
    int getDate3(char *buf, int size) override;

    bool isConnected() const { return connected != 0; }

protected:
    // Reads the record once (with the link turn); 0 or the failure.
    int loadDevInfo();
    int text(const char *field, char *buf, int size);
    int date(const DateRec &rec, char *buf, int size);

    Sock *sock;
    McClt *clt;
    int linkManaged;
    int connected = 0;
    McDevInfo devInfo{};
    int loaded = 0;
};
