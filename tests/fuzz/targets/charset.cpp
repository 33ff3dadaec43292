// The character-set converters (UTF-8 and UCS-2, hexadecimal text, the GSM
// alphabet, packed septets, address fields): results within the room
// given, outputs terminated, and lossless round trips where the forms
// allow them.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "hubkit/cs_util.h"
#include "hubkit/gsm_util.h"
#include "hubkit/ira_util.h"
#include "smsalph.h"

QT_FUZZ_TARGET(charset) {
    if (size < 2 || size > 2048) return 0;
    const int room = 1 + data[0] % 64;  // a small room finds the edges
    const int mode = data[1] % 6;
    const uint8_t *in = data + 2;
    const int len = static_cast<int>(size - 2);
    std::vector<unsigned char> out(static_cast<size_t>(room) * 4 + 4, 0xA5);
    switch (mode) {
    case 0: {  // UTF-8 to UCS-2 and back
        int units = CsUtil_utf8ToUcs2(reinterpret_cast<const char *>(in), len, out.data(), room);
        QT_FUZZ_CHECK("charset", units >= 0 && units <= room - 1, std::to_string(units));
        QT_FUZZ_CHECK("charset", out[2 * units] == 0 && out[2 * units + 1] == 0, "no end unit");
        std::vector<char> back(static_cast<size_t>(units) * 3 + 1);
        int n = CsUtil_ucs2ToUtf8(out.data(), units, back.data(), static_cast<int>(back.size()));
        QT_FUZZ_CHECK("charset", n >= 0 && n < static_cast<int>(back.size()) && back[n] == 0, std::to_string(n));
        std::vector<unsigned char> again(2 * (static_cast<size_t>(units) + 1));
        int u2 = CsUtil_utf8ToUcs2(back.data(), n, again.data(), units + 1);
        QT_FUZZ_CHECK("charset", u2 == units && std::memcmp(again.data(), out.data(), 2u * units) == 0,
                      "UCS-2 does not survive UTF-8");
        break;
    }
    case 1: {  // UCS-2 to UTF-8
        int n = CsUtil_ucs2ToUtf8(in, len / 2, reinterpret_cast<char *>(out.data()), room);
        QT_FUZZ_CHECK("charset", n >= 0 && n <= room - 1 && out[n] == 0, std::to_string(n));
        break;
    }
    case 2: {  // bytes as hexadecimal text and back
        std::vector<char> hex(static_cast<size_t>(len) * 2 + 1);
        int n = IraUtil_bufToIra(in, len, hex.data(), static_cast<int>(hex.size()));
        QT_FUZZ_CHECK("charset", n == 2 * len, std::to_string(n));
        std::vector<unsigned char> back(static_cast<size_t>(len) + 1);
        int m = IraUtil_iraToBuf(hex.data(), back.data(), len);
        QT_FUZZ_CHECK("charset", m == len && std::memcmp(back.data(), in, static_cast<size_t>(len)) == 0,
                      "hex round trip");
        std::string text(reinterpret_cast<const char *>(in), static_cast<size_t>(len));
        int k = IraUtil_iraToBuf(text.c_str(), out.data(), room);
        QT_FUZZ_CHECK("charset", k == -92 || (k >= 0 && k <= room), std::to_string(k));
        break;
    }
    case 3: {  // UCS-2 to the GSM alphabet and back
        int septets = -1;
        int gsm = SmsAlph_isGsm(in, len / 2, &septets);
        int n = SmsAlph_fromUcs2(in, len / 2, out.data(), room);
        QT_FUZZ_CHECK("charset", n >= 0 && n <= room - 1 && out[n] == 0, std::to_string(n));
        if (gsm == 1 && septets < room) {
            QT_FUZZ_CHECK("charset", n == septets, std::to_string(n) + " vs " + std::to_string(septets));
            std::vector<unsigned char> back(static_cast<size_t>(len) + 2);
            int u = SmsAlph_toUcs2(out.data(), n, back.data(), len / 2 + 1);
            QT_FUZZ_CHECK("charset", u >= 0 && u <= len / 2, std::to_string(u));
        }
        break;
    }
    case 4: {  // GSM alphabet codes to UCS-2, packed septets
        int u = SmsAlph_toUcs2(in, len, out.data(), room);
        QT_FUZZ_CHECK("charset", u >= 0 && u <= room - 1 && out[2 * u] == 0 && out[2 * u + 1] == 0,
                      std::to_string(u));
        const int fill = len > 0 ? in[0] % 7 : 0;
        int s = GsmUtil_dec7BitStr(in, len, out.data(), room, fill);
        QT_FUZZ_CHECK("charset", s >= 0 && s <= room - 1 && out[s] == 0, std::to_string(s));
        std::vector<unsigned char> packed(static_cast<size_t>(s) + 2);
        int p = GsmUtil_enc7BitStr(out.data(), s, packed.data(), static_cast<int>(packed.size()), fill);
        QT_FUZZ_CHECK("charset", p >= 0 && p <= static_cast<int>(packed.size()), std::to_string(p));
        break;
    }
    default: {  // address fields
        const int m = len > 0 ? in[0] % 2 : 0;
        int n = GsmUtil_decNo(in, len, m, reinterpret_cast<char *>(out.data()), room);
        if (n >= 0) {
            QT_FUZZ_CHECK("charset", n <= len, std::to_string(n));
            QT_FUZZ_CHECK("charset", std::memchr(out.data(), 0, static_cast<size_t>(room)) != nullptr,
                          "number not terminated");
            QT_FUZZ_CHECK("charset", GsmUtil_getNoPduLen(in, len, m) == n, "field length");
        } else {
            QT_FUZZ_CHECK("charset", n == -81, std::to_string(n));
        }
        break;
    }
    }
    return 0;
}
