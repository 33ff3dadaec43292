// The vCard codec: any input reads soundly, and the records of a card that
// reads come back the same when written (plain and 8-bit) and read again,
// the written card one whole object to the stream splitter.
#include "fuzz_target.h"
#include "vcard_check.h"

QT_FUZZ_TARGET(vcard) {
    if (size > 20000) return 0;
    const std::string decode = vcard_test::checkDecode(data, size);
    QT_FUZZ_CHECK("vcard", decode.empty(), decode);
    const std::string trip = vcard_test::checkRoundTrips(data, size);
    QT_FUZZ_CHECK("vcard", trip.empty(), trip);
    return 0;
}
