// What every decoding must give, whatever the PDU: 0 with a sound record,
// or HK_ERR_BAD_ARG. Shared by the malformed-PDU tests and the fuzz targets.
#pragma once
#include <cstring>
#include <string>

#include "hubkit/hk_result.h"
#include "sms.h"

namespace sms_test {

// Decodes pdu and checks the result. Returns "" when sound, else what is wrong.
inline std::string checkDecode(const unsigned char *pdu, int len, int *resultOut = nullptr) {
    SmsRecord rec;
    memset(&rec, 0xA5, sizeof rec);
    int type = -1;
    int r = Sms_decode(&type, &rec, pdu, len);
    if (resultOut) *resultOut = r;
    if (r == HK_ERR_BAD_ARG) return "";
    if (r != 0) return "result " + std::to_string(r);
    if (type < 0 || type > 2) return "type " + std::to_string(type);
    if (!memchr(rec.address, 0, 42)) return "address not terminated within 41 characters";
    if (rec.udhLength > sizeof rec.udh) return "udhLength " + std::to_string(rec.udhLength);
    if (rec.textLength > sizeof rec.text) return "textLength " + std::to_string(rec.textLength);
    if (!rec.isBinary) {
        const void *end = memchr(rec.text, 0, sizeof rec.text);
        if (!end) return "text not terminated";
        if (static_cast<const char *>(end) - rec.text != rec.textLength) return "textLength differs from the text";
    }
    if (rec.hasUdh != 0 && rec.hasUdh != 1) return "hasUdh";
    if (rec.isBinary != 0 && rec.isBinary != 1) return "isBinary";
    // Whatever decoded must encode again without harm.
    unsigned char out[400];
    if (rec.hasUdh && rec.udhLength) {
        memmove(rec.udh, rec.udh + 1, rec.udhLength - 1);
        --rec.udhLength;
    }
    if (type == SMS_SUBMIT) rec.validity = 0;
    int n = Sms_encode(type, &rec, out, sizeof out);
    if (n != HK_ERR_BAD_ARG && (n < 1 || n > static_cast<int>(sizeof out))) return "encode gave " + std::to_string(n);
    return "";
}

}  // namespace sms_test
