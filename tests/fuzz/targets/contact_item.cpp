// The family contact item: a host card that decodes goes to the phone and,
// listed back, into a second item with the same fields (the notes too,
// when none was cut to its line); the phone text is one whole object to the
// stream splitter.
#include "contact_round_trip.h"
#include "fuzz_target.h"
#include "vcard_check.h"

QT_FUZZ_TARGET(contact_item) {
    if (size > 20000) return 0;
    std::string why;
    const contact_test::Trip t = contact_test::roundTrip(std::string(reinterpret_cast<const char *>(data), size), &why);
    QT_FUZZ_CHECK("contact_item", t.decoded == 0 || t.decoded == VCARD_ERR_FORMAT, std::to_string(t.decoded));
    if (t.decoded < 0 || t.written < 0) return 0;
    QT_FUZZ_CHECK("contact_item", why.empty(), why + "\n" + t.phone);
    int rc = 0;
    const std::vector<std::string> objects = vcard_test::feedStream({t.phone}, &rc);
    QT_FUZZ_CHECK("contact_item", rc == 0 && objects == std::vector<std::string>{t.phone}, t.phone);
    return 0;
}
