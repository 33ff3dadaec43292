// Device information over AT commands.
#include "other/oth_info_3.h"

#include "hubkit/at_info.h"
#include "hubkit/gdc_te.h"
#include "hubkit/hk_result.h"
#include "hubkit/iso8601.h"
#include "hubkit/stdout.h"

namespace {

// Answers the host's questions about the phone by AT commands. An entry first takes the link with
// exec and, if that fails, returns the failure without sending a command; otherwise the AT layer
// fills the caller's buffer and its result is passed on. Only the clock and the home network are
// converted here.
const char kSource[] = "other/oth_info_3.cpp";

int failed(int line, int rc) {
    Stdout_printf("Trace: %s, %d\n", kSource, line);
    return rc;
}

}  // namespace

// The link turn of an entry: a negative answer ends the entry with it.
#define TAKE_LINK(line)                      \
    do {                                     \
        int turn_ = exec();                  \
        if (turn_ < 0) return failed(line, turn_); \
    } while (0)

// The AT terminal is only borrowed: the destructor does not release it, so it must outlive this
// object.
OthInfo3::OthInfo3(ItfMng *mng, AtTe *atTe) : ItfMngItem(mng), AbsInfo(), at(atTe) {}

OthInfo3::~OthInfo3() = default;

int OthInfo3::getManu(char *buf, int size) {
    TAKE_LINK(33);
    return AtInfo_getManu(at, buf, size);
}

int OthInfo3::getModel1(char *buf, int size) {
    TAKE_LINK(38);
    return AtInfo_getModel(at, buf, size);
}

int OthInfo3::getModel2(char *buf, int size) {
    TAKE_LINK(43);
    return GdcTe_getModel(at, buf, size);
}

int OthInfo3::getVersion1(char *buf, int size) {
    TAKE_LINK(48);
    return AtInfo_getRevision(at, buf, size);
}

int OthInfo3::getImei(char *buf, int size) {
    TAKE_LINK(53);
    return AtInfo_getImei(at, buf, size);
}

int OthInfo3::getImsi(char *buf, int size) {
    TAKE_LINK(58);
    return AtInfo_getImsi(at, buf, size);
}

int OthInfo3::getOwnNumber(char *buf, int size) {
    TAKE_LINK(63);
    return AtInfo_getOwnNumber(at, buf, size);
}

int OthInfo3::getClock(char *buf, int size) {
    TAKE_LINK(68);
    DateRec rec{};
    int rc = AtInfo_getClock(at, &rec);
    if (rc < 0) return failed(71, rc);
    return Iso8601Date_enc(&rec, buf, size, 1);
}

int OthInfo3::setClock(const char *iso8601) {
    TAKE_LINK(76);
    DateRec rec{};
    // The decoder's own code is replaced, so the caller sees a bad argument for any text that is
    // not a readable date.
    if (Iso8601Date_dec(&rec, iso8601) < 0) return failed(78, HK_ERR_BAD_ARG);
    return AtInfo_setClock(at, &rec);
}

int OthInfo3::getHomeNetwork(char *buf, int size) {
    TAKE_LINK(83);
    // Through the virtual getImsi, so a subclass's IMSI takes part.
    int rc = getImsi(buf, size);
    if (rc < 0) return rc;
    // rc is taken as the length of the IMSI. Its first five digits are the country code and two
    // digits of the network code: "262011234567890" becomes "26201". A third network digit is not
    // included.
    if (rc < 5) return HK_ERR_MALFORMED;
    buf[5] = '\0';
    return 5;
}

int OthInfo3::getBattery(int *level, int *status) {
    TAKE_LINK(93);
    return AtInfo_getBattery(at, level, status);
}

int OthInfo3::getSignal(int *percent) {
    TAKE_LINK(98);
    return AtInfo_getSignal(at, percent);
}
