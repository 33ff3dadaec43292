// The SMS PDU decoder: any TPDU gives a sound record or -81, and what
// decodes encodes again.
#include "fuzz_target.h"
#include "sms_check.h"

QT_FUZZ_TARGET(sms_pdu) {
    if (size > 1000) return 0;
    std::string why = sms_test::checkDecode(data, static_cast<int>(size));
    QT_FUZZ_CHECK("sms_pdu", why.empty(), why);
    return 0;
}
