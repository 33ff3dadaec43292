// The SMS listing and reading parsers: PDU-mode and text-mode headers, PDU
// lines and text-mode bodies give their codes, fill their outputs within
// bounds and never read outside the line.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "sms_check.h"
#include "te/sms_te_3.h"

QT_FUZZ_TARGET(sms_list) {
    if (size < 1 || size > 2048) return 0;
    static SmsTe3 te(qt_fuzz::offlineTerminal());
    const int mode = data[0] % 5;
    const int charset = (data[0] >> 3) % 3;
    // The line as the terminal hands it over: its own buffer of its length.
    std::vector<char> line(data + 1, data + size);
    line.push_back('\0');
    const int len = static_cast<int>(size - 1);
    switch (mode) {
    case 0: {
        int index = -7, status = -7;
        int r = te.parseListHeader(line.data(), len, &index, &status);
        QT_FUZZ_CHECK("sms_list", r == 0 || r == -92, std::to_string(r));
        if (r != 0) QT_FUZZ_CHECK("sms_list", index == -1 && status == 4, "outputs of a bad header");
        break;
    }
    case 1:
    case 2: {
        SmsRecord rec;
        std::memset(&rec, 0xA5, sizeof rec);
        int type = -7, status = -7, index = -7;
        int r = te.parseTextHeader(line.data(), len, mode == 1 ? 1 : 0, &type, &rec, &status, &index);
        QT_FUZZ_CHECK("sms_list", r == 0 || r == SMS_TE_ERR_BAD_HEADER, std::to_string(r));
        if (r == 0) {
            QT_FUZZ_CHECK("sms_list", type >= 0 && type <= 3, std::to_string(type));
            QT_FUZZ_CHECK("sms_list", status >= 0 && status <= 4, std::to_string(status));
            QT_FUZZ_CHECK("sms_list", std::memchr(rec.address, 0, sizeof rec.address) != nullptr, "address");
            // The record then takes a body line and becomes a TPDU.
            unsigned char tpdu[200];
            int n = SmsTe3_textToTpdu(charset, type, &rec, line.data(), len, tpdu, sizeof tpdu);
            QT_FUZZ_CHECK("sms_list", n < 0 || n <= static_cast<int>(sizeof tpdu), std::to_string(n));
            if (n > 0) {
                std::string why = sms_test::checkDecode(tpdu, n);
                QT_FUZZ_CHECK("sms_list", why.empty(), why);
            }
        }
        break;
    }
    case 3: {
        int status = -7;
        int r = te.parseReadHeader(line.data(), len, &status);
        QT_FUZZ_CHECK("sms_list", r == 0 || r == -92, std::to_string(r));
        break;
    }
    default: {
        unsigned char tpdu[180];
        int n = te.pduLineToTpdu(line.data(), len, tpdu, sizeof tpdu);
        QT_FUZZ_CHECK("sms_list", n == -92 || (n >= 0 && n <= static_cast<int>(sizeof tpdu)), std::to_string(n));
        break;
    }
    }
    return 0;
}
