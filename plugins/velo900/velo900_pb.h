// The family's SIM phonebook store: the framework's AT phonebook store through
// a Velo900PbTe. It refuses an entry without a number (HK_ERR_NO_NUMBER,
// nothing sent to the phone) and describes the phone's field lengths in its own
// profile: the name two characters shorter than the phone's text length, the
// number at most 20 digits, no e-mail field.
#pragma once

#include "other/oth_pb_3.h"
#include "phone_link.h"
#include "velo900_pb_te.h"

enum { VELO900_PB_MAX_NUMBER = 20 };

class Velo900Pb final : public OthPb3 {
public:
    // storage: 1 SIM ("SM"). link and te are borrowed.
    Velo900Pb(ItfMng *mng, PhoneLink *link, Velo900PbTe *te, int storage);

    int writeById(int index, AbsFile *src) override;
    int insertById(int *index, AbsFile *src) override;
    int getProf(AbsFile *prof) override;

    PhoneLink *phoneLink() const { return link_; }

private:
    PhoneLink *link_;
};
