// SMS store service.
#include "other/oth_sms_3.h"

#include <cstring>

#include "hubkit/hk_result.h"
#include "hubkit/stdout.h"
#include "hubkit/vmsg.h"
#include "sms.h"

namespace {

const char kSource[] = "other/oth_sms_3.cpp";

enum { TPDU_SIZE = 512 };

int failed(int line, int rc) {
    Stdout_printf("Trace: %s, %d\n", kSource, line);
    return rc;
}

int writeText(AbsFile *f, const char *text) {
    return f->write(f, text, static_cast<int>(std::strlen(text)));
}

}  // namespace

OthSms3::OthSms3(ItfMng *mng, AtTe *atTe, int storageCode)
    : ItfMngItem(mng), AbsPim(), at(atTe), te(new SmsTe3(atTe)), owned(1), storage(storageCode), listing(0) {}

OthSms3::OthSms3(ItfMng *mng, AtTe *atTe, SmsTe3 *smsTe, int storageCode)
    : ItfMngItem(mng), AbsPim(), at(atTe), te(smsTe), owned(0), storage(storageCode), listing(0) {}

OthSms3::~OthSms3() {
    if (owned) delete te;
    te = nullptr;
}

int OthSms3::activate() {
    int rc = te->init();
    if (rc < 0) return rc;
    rc = te->selectStorage(storage, nullptr, nullptr);
    if (rc < 0) return failed(43, rc);
    ItfMngItem::activate();
    return 0;
}

// ---- conversions -----------------------------------------------------------

int OthSms3::pduToVmsg(const unsigned char *tpdu, int len, int status, AbsFile *out) {
    SmsRecord rec;
    int type = 0;
    int rc = Sms_decode(&type, &rec, tpdu, len);
    if (rc < 0) return failed(54, rc);
    rc = Vmsg_enc(out, &rec, type, VMSG_BOX_AUTO, status);
    if (rc < 0) return failed(56, rc);
    return 0;
}

int OthSms3::vmsgToPdu(AbsFile *in, unsigned char *out, int size) {
    SmsRecord rec;
    int type = 0;
    if (in && in->seek) in->seek(in, 0, ABSFILE_SEEK_SET);
    int rc = Vmsg_dec(in, &rec, &type);
    if (rc < 0) return failed(65, rc);
    rc = Sms_encode(type, &rec, out, size);
    if (rc < 0) return failed(67, rc);
    return rc;
}

// ---- host operations -------------------------------------------------------

int OthSms3::listById(int *index, AbsFile *rec, int first) {
    int rc = exec();
    if (rc < 0) return failed(75, rc);
    if (!index || !rec) return failed(76, HK_ERR_BAD_ARG);
    unsigned char tpdu[TPDU_SIZE];
    int len = 0, status = 0;
    if (first)
        rc = te->listFirst(tpdu, sizeof tpdu, &len, index, &status, SMS_STAT_ALL);
    else
        rc = te->listNext(tpdu, sizeof tpdu, &len, index, &status);
    listing = rc == 1 ? 1 : 0;
    if (rc < 0) return failed(84, rc);
    if (rc == 0) return 0;
    if (pduToVmsg(tpdu, len, status, rec) < 0) return failed(86, SMS_STORE_ERR_TO_VMSG);
    return 1;
}

int OthSms3::readById(int index, AbsFile *rec) {
    int rc = exec();
    if (rc < 0) return failed(92, rc);
    if (!rec) return failed(93, HK_ERR_BAD_ARG);
    unsigned char tpdu[TPDU_SIZE];
    int len = 0, status = 0;
    rc = te->read(index, tpdu, sizeof tpdu, &len, &status);
    if (rc <= 0) return failed(97, rc);
    if (pduToVmsg(tpdu, len, status, rec) < 0) return failed(98, SMS_STORE_ERR_TO_VMSG);
    AbsFile_dbgOut(rec);
    return 1;
}

int OthSms3::insertById(int *index, AbsFile *src) {
    int rc = exec();
    if (rc < 0) return failed(105, rc);
    unsigned char tpdu[TPDU_SIZE];
    int len = vmsgToPdu(src, tpdu, sizeof tpdu);
    if (len < 0) return failed(108, SMS_STORE_ERR_TO_PDU);
    int idx = -1;
    rc = te->write(tpdu, len, nullptr, SMS_STAT_STO_UNSENT, &idx);
    if (index) *index = idx;
    if (rc < 0) return failed(112, rc);
    return 0;
}

int OthSms3::removeById(int index) {
    int rc = exec();
    if (rc < 0) return failed(118, rc);
    return te->remove(index);
}

int OthSms3::getProf(AbsFile *prof) {
    if (!prof || !prof->write) return failed(123, HK_ERR_BAD_ARG);
    writeText(prof, "[Base]\r\n");
    writeText(prof, "OpSupp=listById,readById,insertById,removeById\r\n");
    writeText(prof, "\r\n");
    writeText(prof, "\r\n");
    return 0;
}

int OthSms3::getInfo(void *, int *capacity, int *used, int *free_, int *i4, int *i5, int *i6) {
    int rc = exec();
    if (rc < 0) return failed(133, rc);
    int code = 0, u = -1, total = -1;
    rc = te->getStorage(&code, &u, &total);
    if (rc < 0) return failed(136, rc);
    if (capacity) *capacity = total;
    if (used) *used = u;
    if (free_) *free_ = total - u;
    if (i4) *i4 = 1;
    if (i5) *i5 = total;
    if (i6) *i6 = -1;
    return 0;
}

int OthSms3::setOpt(int opt, void *arg, void *arg3) {
    if (opt != SMS_STORE_OPT_ABORT) return failed(147, HK_ERR_NOT_SUPPORTED);
    (void)arg;
    (void)arg3;
    te->setOpt(SMS_TE_OPT_ABORT, 0, 0);
    if (listing) return failed(151, HK_ERR_WRONG_STATE);
    return 0;
}
