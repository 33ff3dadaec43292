#include "velo900_pb.h"

#include <cstdio>

#include "hubkit/net_util.h"
#include "hubkit/stdout.h"

namespace {

const char kSource[] = "velo900_pb";

int failed(int line, int rc) {
    Stdout_printf("Trace: %s, %d\n", kSource, line);
    return rc;
}

}  // namespace

Velo900Pb::Velo900Pb(ItfMng *mng, PhoneLink *link, Velo900PbTe *pbTe, int storageCode)
    : OthPb3(mng, link->at(), pbTe, storageCode), link_(link) {}

int Velo900Pb::insertById(int *index, AbsFile *src) {
    int rc = exec();
    if (rc < 0) return failed(27, rc);
    PbEntry entry;
    vcardToEntry(src, &entry);
    // The SIM keeps no entry without a number.
    if (!entry.number[0]) return HK_ERR_NO_NUMBER;
    rc = te->insert(&entry);
    if (rc < 0) failed(32, rc);
    if (index) *index = -1;
    return rc;
}

int Velo900Pb::writeById(int index, AbsFile *src) {
    int rc = exec();
    if (rc < 0) return failed(40, rc);
    PbEntry entry;
    vcardToEntry(src, &entry);
    if (!entry.number[0]) return HK_ERR_NO_NUMBER;
    rc = te->write(index, &entry);
    if (rc < 0) return failed(55, rc);
    return rc;
}

int Velo900Pb::getProf(AbsFile *prof) {
    int rc = exec();
    if (rc < 0) return rc;
    if (!prof || !prof->write) return HK_ERR_BAD_ARG;
    int numberLength = 0, textLength = 0;
    rc = te->queryRange(nullptr, nullptr, &numberLength, &textLength, nullptr);
    if (rc < 0) {
        if (NetUtil_isFaultErr(rc)) return failed(73, rc);
        numberLength = textLength = 0;
    }
    if (numberLength > VELO900_PB_MAX_NUMBER) numberLength = VELO900_PB_MAX_NUMBER;
    if ((rc = writeProfileHead(prof)) < 0) return rc;
    char line[64];
    std::snprintf(line, sizeof line, "(N)(%d)(GSM)=\r\n", textLength - 2 < 0 ? 0 : textLength - 2);
    if ((rc = writeProfileText(prof, line)) < 0) return rc;
    std::snprintf(line, sizeof line, "(TPV)(%d)(ansi)=\r\n", numberLength < 0 ? 0 : numberLength);
    if ((rc = writeProfileText(prof, line)) < 0) return rc;
    return 0;
}
