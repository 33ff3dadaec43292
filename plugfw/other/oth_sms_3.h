// SMS store: the messages of one storage of the phone (the SIM "SM" or the
// phone memory "ME") as a record store of vMessage objects indexed by the
// phone's storage index: listing across host calls, reading, inserting,
// deleting, capacity and filling, a profile text and the abort of a running
// listing. Messages cross the phone link as PDUs; every operation but the
// profile and the options takes the link turn first.
#pragma once

#include "abspim.h"
#include "hubkit/at_te.h"
#include "hubkit/hk_result.h"
#include "itf_mng_item.h"
#include "te/sms_te_3.h"

enum {
    SMS_STORE_OPT_ABORT = 20001,  // setOpt: abort the running listing
    SMS_STORE_ERR_TO_VMSG = HK_ERR_CONVERT,  // a message that cannot become a vMessage
    SMS_STORE_ERR_TO_PDU = HK_ERR_NOT_STORABLE   // a vMessage that cannot become a PDU
};

class OthSms3 : public ItfMngItem, public AbsPim {
public:
    // storage: 1 SIM ("SM"), 2 phone memory ("ME"). Makes its own SmsTe3.
    OthSms3(ItfMng *mng, AtTe *at, int storage);
    // Uses te, which the caller owns.
    OthSms3(ItfMng *mng, AtTe *at, SmsTe3 *te, int storage);
    ~OthSms3() override;

    // Link turn: the message service is set up again and the store's
    // storage selected for reading and writing.
    int activate() override;

    // TPDU and status into a vMessage at the file's position; 0 or the
    // codecs' error.
    virtual int pduToVmsg(const unsigned char *tpdu, int len, int status, AbsFile *out);
    // A vMessage into a TPDU: its length, or the codecs' error.
    virtual int vmsgToPdu(AbsFile *in, unsigned char *out, int size);

    int listById(int *index, AbsFile *rec, int first) override;
    int readById(int index, AbsFile *rec) override;
    int insertById(int *index, AbsFile *src) override;
    int removeById(int index) override;
    int getProf(AbsFile *prof) override;
    int getInfo(void *unused, int *capacity, int *used, int *free_, int *i4, int *i5, int *i6) override;
    int setOpt(int opt, void *arg, void *arg3) override;

    SmsTe3 *smsTe() const { return te; }
    int storageCode() const { return storage; }
    int isListing() const { return listing; }

protected:
    AtTe *at;
    SmsTe3 *te;
    int owned;
    int storage;
    int listing;
};
