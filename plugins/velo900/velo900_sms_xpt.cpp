#include "velo900_sms_xpt.h"

#include <cstring>

#include "hubkit/stdout.h"
#include "hubkit/vmsg.h"
#include "sms.h"

namespace {

const char kSource[] = "velo900_sms_xpt";

enum { TPDU_SIZE = 512 };

// This family's phones send the codes with their colon.
const char *const kRxPrefixes[SMS_XPT_RX_CODES] = {"+CMTI:", "+CMT:", "+CDSI:", "+CDS:"};

int traced(int line, int rc) {
    Stdout_printf("Trace: %s, %d\n", kSource, line);
    return rc;
}

int writeText(AbsFile *f, const char *text) {
    return f->write(f, text, static_cast<int>(std::strlen(text)));
}

}  // namespace

Velo900SmsXpt::Velo900SmsXpt(ItfMng *mng, PhoneLink *link, Velo900SmsTe *smsTe)
    : OthSmsXpt3(mng, link->at(), smsTe), link_(link) {
    rxPrefixes = kRxPrefixes;
}

int Velo900SmsXpt::activate() {
    traced(60, 0);
    return OthSmsXpt3::activate();
}

int Velo900SmsXpt::enableAsyncRx(const CnmiSupport support) {
    traced(72, 0);
    return OthSmsXpt3::enableAsyncRx(support);
}

int Velo900SmsXpt::sendByObj(AbsFile *vmsg, StrBuf *ref) {
    int rc = exec();
    if (rc < 0) return traced(144, rc);
    SmsRecord rec;
    int type = 0;
    if (vmsg && vmsg->seek) vmsg->seek(vmsg, 0, ABSFILE_SEEK_SET);
    rc = Vmsg_dec(vmsg, &rec, &type);
    if (rc < 0) return traced(150, rc);
    Stdout_printf("Body:\n%s\n", rec.text);
    unsigned char tpdu[TPDU_SIZE];
    const int len = Sms_encode(type, &rec, tpdu, sizeof tpdu);
    if (len < 0) return traced(155, len);
    rc = te->send(tpdu, len, nullptr);
    if (rc < 0) rc = te->send(tpdu, len, nullptr);
    if (rc < 0) return traced(162, rc);
    if (ref) StrBuf_appendUint32(ref, static_cast<uint32_t>(rc));
    return rc;
}

int Velo900SmsXpt::getProf(AbsFile *prof) {
    if (!prof || !prof->write) return HK_ERR_BAD_ARG;
    writeText(prof, "[Base]\r\n");
    writeText(prof, "OpSupp=sendByObj,sendById,setSvr,getSvr,newMsgById\r\n");
    return 0;
}

int Velo900SmsXpt::setOpt(int opt, void *arg, void *arg3) {
    Stdout_printf("\n  smsXpt::setOpt \n");
    // The reception setting waits for the link to come back to AT mode by
    // itself: switching it here would end the OBEX connection in use.
    if (link_->getMode() == PHONE_LINK_OBEX) return 0;
    return OthSmsXpt3::setOpt(opt, arg, arg3);
}
