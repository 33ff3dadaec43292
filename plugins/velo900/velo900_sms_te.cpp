#include "velo900_sms_te.h"

#include "hubkit/dax_vos.h"

Velo900SmsTe::Velo900SmsTe(PhoneLink *link) : SmsTe3(link->at()), link_(link) {}

int Velo900SmsTe::init() {
    const int rc = link_->toAt();
    if (rc < 0) return rc;
    return SmsTe3::init();
}

int Velo900SmsTe::submitPdu(const unsigned char *tpdu, int len, const char *sca, int write,
                            int status, int *index) {
    // The submit steps write both hexadecimal texts in upper case already,
    // which is the form this family's phones take.
    int rc = sendSubmitPdu(tpdu, len, sca, write, status, index);
    if (rc < 0) return rc;
    char rsp[SMS_TE_SUBMIT_RSP_SIZE];
    rc = recvSubmitAnswer(rsp, sizeof rsp);
    if (rc < 0) return rc;
    if (!write) DaxVos_delay(VELO900_SMS_SEND_PAUSE_MS);
    return submitResult(rsp, write, index);
}
