#include "velo900_sms.h"

Velo900Sms::Velo900Sms(ItfMng *mng, PhoneLink *link, Velo900SmsTe *smsTe, int storageCode)
    : OthSms3(mng, link->at(), smsTe, storageCode) {}
