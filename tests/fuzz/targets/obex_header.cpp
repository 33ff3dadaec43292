// OBEX headers as the client reads them from a response packet, and the
// IrMC application parameters inside an App-Parameters header: a header
// that parses lies inside the bytes given and encodes back to the same id,
// value and size; one that does not parse is -92; the parameters decode to
// 0 or -92, and what they gave (LUID, change counter, time stamp) encodes
// and decodes to the same. Input: the headers of one packet.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "hubkit/hk_result.h"
#include "hubkit/mc_clt.h"
#include "hubkit/mem_buf.h"
#include "hubkit/obx_pkt.h"
#include "hubkit/sk_buf.h"
#include "hubkit/str_buf.h"

namespace {

struct Params {
    StrBuf *luid = StrBuf_new(16);
    StrBuf *ts = StrBuf_new(16);
    int cc = -7;
    ~Params() {
        StrBuf_delete(luid);
        StrBuf_delete(ts);
    }
    std::string luidText() const { return std::string(StrBuf_str(luid), static_cast<size_t>(StrBuf_len(luid))); }
    std::string tsText() const { return std::string(StrBuf_str(ts), static_cast<size_t>(StrBuf_len(ts))); }
};

void checkAppParams(const uint8_t *v, int n, size_t size) {
    Params first;
    const int r = McClt_decAppParams(v, n, first.luid, &first.cc, first.ts);
    QT_FUZZ_CHECK("obex_header", r == 0 || r == HK_ERR_MALFORMED, std::to_string(r));
    if (r != 0) return;
    // What was read, written as the phone would answer it, reads the same.
    MemBuf *mb = MemBuf_new(64, 0);
    MemBuf_ctrlDoubleExpand(mb, 1);
    AbsFile *f = MemBuf_file(mb);
    const std::string luid = first.luidText(), ts = first.tsText();
    const std::string cc = std::to_string(first.cc);
    if (StrBuf_len(first.luid) > 0) QT_FUZZ_CHECK("obex_header", ObxApp_put(f, 1, luid.data(), static_cast<int>(luid.size())) == 0, "LUID");
    if (first.cc != -7 && first.cc >= 0) QT_FUZZ_CHECK("obex_header", ObxApp_put(f, 2, cc.data(), static_cast<int>(cc.size())) == 0, "cc");
    if (StrBuf_len(first.ts) > 0) QT_FUZZ_CHECK("obex_header", ObxApp_put(f, 3, ts.data(), static_cast<int>(ts.size())) == 0, "ts");
    Params again;
    const int r2 = McClt_decAppParams(reinterpret_cast<const uint8_t *>(MemBuf_buf(mb)), MemBuf_len(mb), again.luid,
                                      &again.cc, again.ts);
    QT_FUZZ_CHECK("obex_header", r2 == 0, std::to_string(r2));
    QT_FUZZ_CHECK("obex_header", again.luidText() == luid, "LUID " + luid + " read as " + again.luidText());
    QT_FUZZ_CHECK("obex_header", again.tsText() == ts, "time stamp");
    if (first.cc >= 0) QT_FUZZ_CHECK("obex_header", again.cc == first.cc, cc + " read as " + std::to_string(again.cc));
    MemBuf_delete(mb);
}

}  // namespace

QT_FUZZ_TARGET(obex_header) {
    if (size > 65535) return 0;
    // The bytes as one application-parameter block, too.
    checkAppParams(data, static_cast<int>(size), size);
    const int avail = static_cast<int>(size);
    int pos = 0;
    while (pos < avail) {
        int hi = -1, len = -1;
        const uint8_t *value = nullptr;
        const int n = ObxHdr_parse(data + pos, avail - pos, &hi, &value, &len);
        if (n < 0) {
            QT_FUZZ_CHECK("obex_header", n == HK_ERR_MALFORMED, std::to_string(n));
            break;
        }
        QT_FUZZ_CHECK("obex_header", n >= 2 && n <= avail - pos, "size " + std::to_string(n));
        QT_FUZZ_CHECK("obex_header", hi == data[pos], "id");
        QT_FUZZ_CHECK("obex_header", value > data + pos && len >= 0 && value + len == data + pos + n,
                      "value outside the header");
        // Encode what was read and read it again.
        const int kind = hi & OBX_HDR_KIND_MASK;
        std::vector<uint8_t> plain(value, value + len);
        int putLen = len;
        bool encodable = true;
        if (kind == OBX_HDR_KIND_TEXT) {
            // A text carries its ending unit; an empty text is the header alone.
            encodable = len == 0 || (len >= 4 && len % 2 == 0 && value[len - 2] == 0 && value[len - 1] == 0);
            putLen = len == 0 ? 0 : len - 2;
        } else if (kind == OBX_HDR_KIND_BYTE4) {
            uint32_t v = static_cast<uint32_t>(value[0]) << 24 | static_cast<uint32_t>(value[1]) << 16 |
                         static_cast<uint32_t>(value[2]) << 8 | value[3];
            plain.assign(reinterpret_cast<const uint8_t *>(&v), reinterpret_cast<const uint8_t *>(&v) + 4);
        }
        if (encodable) {
            QT_FUZZ_CHECK("obex_header", ObxHdr_size(hi, putLen) == n, "size of id " + std::to_string(hi));
            SkBuf *list = SkBuf_new(n + 16);
            QT_FUZZ_CHECK("obex_header", list != nullptr, "no memory");
            const int pr = ObxHdrList_put(list, hi, plain.data(), putLen);
            QT_FUZZ_CHECK("obex_header", pr == 0, "put of id " + std::to_string(hi) + ": " + std::to_string(pr));
            QT_FUZZ_CHECK("obex_header", list->len == n && std::memcmp(list->data, data + pos, static_cast<size_t>(n)) == 0,
                          "id " + std::to_string(hi) + " encodes otherwise");
            SkBuf_delete(list);
        }
        if (hi == OBX_HDR_APP_PARAMS) checkAppParams(value, len, size);
        pos += n;
    }
    return 0;
}
