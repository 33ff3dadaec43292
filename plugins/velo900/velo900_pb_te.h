// The family's phonebook AT terminal: the framework's phonebook terminal on
// the AT terminal of the family's one phone link, with the all-ASCII GSM
// rule on (an entry whose texts are all ASCII is written in the GSM set).
// Its set-up first brings the link back to AT mode, so every activation of
// a phonebook store on it ends an OBEX connection that a folder or IrMC
// service left open before any phonebook command is sent.
#pragma once

#include "phone_link.h"
#include "te/pb_te_3.h"

class Velo900PbTe final : public PbTe3 {
public:
    // link is borrowed.
    explicit Velo900PbTe(PhoneLink *link);

    // The link's switch to AT mode (its error is returned), then the
    // character-set choice.
    int init() override;

    PhoneLink *phoneLink() const { return link_; }

private:
    PhoneLink *link_;
};
