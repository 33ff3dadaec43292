#include "velo900_pb_te.h"

Velo900PbTe::Velo900PbTe(PhoneLink *link) : PbTe3(link->at()), link_(link) {
    PbTe3_setAsciiGsm(this, 1);
}

int Velo900PbTe::init() {
    const int rc = link_->toAt();
    if (rc < 0) return rc;
    return PbTe3::init();
}
