// The family's SMS store: the framework's SMS store on the family's one
// phone link, through a Velo900SmsTe, so that its link turn switches the
// link back to AT mode before the storage is selected.
#pragma once

#include "other/oth_sms_3.h"
#include "phone_link.h"
#include "velo900_sms_te.h"

class Velo900Sms final : public OthSms3 {
public:
    // storage: 1 SIM, 2 phone memory. link and te are borrowed; the store
    // works on the link's AT terminal.
    Velo900Sms(ItfMng *mng, PhoneLink *link, Velo900SmsTe *te, int storage);
};
