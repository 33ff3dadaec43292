// IrMC client: the OBEX session with the IrMC target and the device
// information.
#include "hubkit/mc_clt.h"
#include "hubkit/hk_result.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "hubkit/mem_buf.h"
#include "hubkit/sk_buf.h"
#include "irmc/irmc_lines.h"

struct McClt {
    ObxClt *obx;
};

namespace {

const char kTarget[] = "IRMC-SYNC";
const char kDevInfoName[] = "telecom/devinfo.txt";
constexpr int kHdrListSize = 64;
constexpr int kDevInfoInitial = 1024;

struct TextField {
    const char *key;
    size_t offset;
    int size;
};

const TextField kTexts[] = {
    {"MANU", offsetof(McDevInfo, manu), MC_DEVINFO_TEXT},
    {"MOD", offsetof(McDevInfo, model), MC_DEVINFO_TEXT},
    {"OEM", offsetof(McDevInfo, oem), MC_DEVINFO_TEXT},
    {"SN", offsetof(McDevInfo, serial), MC_DEVINFO_TEXT},
    {"FW-VERSION", offsetof(McDevInfo, version1), MC_DEVINFO_VERSION},
    {"SW-VERSION", offsetof(McDevInfo, version2), MC_DEVINFO_VERSION},
    {"HW-VERSION", offsetof(McDevInfo, version3), MC_DEVINFO_VERSION},
    {"IRMC-VERSION", offsetof(McDevInfo, version4), MC_DEVINFO_VERSION},
};

struct DateField {
    const char *key;
    size_t offset;
};

const DateField kDates[] = {
    {"FW-DATE", offsetof(McDevInfo, date1)},
    {"SW-DATE", offsetof(McDevInfo, date2)},
    {"HW-DATE", offsetof(McDevInfo, date3)},
};

}  // namespace

extern "C" {

McClt *McClt_new(Sock *sock, int rxSize, int txSize) {
    if (!sock) return nullptr;
    McClt *c = static_cast<McClt *>(std::calloc(1, sizeof(McClt)));
    if (!c) return nullptr;
    c->obx = ObxClt_new(sock, rxSize, txSize);
    if (!c->obx) {
        std::free(c);
        return nullptr;
    }
    return c;
}

void McClt_delete(McClt *c) {
    if (!c) return;
    ObxClt_delete(c->obx);
    std::free(c);
}

int McClt_conn(McClt *c) {
    if (!c) return HK_ERR_BAD_ARG;
    SkBuf *hdrs = SkBuf_new(kHdrListSize);
    if (!hdrs) return HK_ERR_FAILED;
    int r = ObxHdrList_put(hdrs, OBX_HDR_TARGET, kTarget, static_cast<int>(sizeof kTarget - 1));
    if (r >= 0) r = ObxClt_connExt(c->obx, 0, hdrs, 1);
    SkBuf_delete(hdrs);
    return r;
}

int McClt_disc(McClt *c) { return c ? ObxClt_disc(c->obx, nullptr) : HK_ERR_BAD_ARG; }

int McClt_checkType(int store) { return (store >= MC_STORE_PB && store <= MC_STORE_NOTE) ? 0 : HK_ERR_BAD_ARG; }

ObxClt *McClt_getObx(McClt *c) { return c ? c->obx : nullptr; }

int McClt_decDevInfo(const char *text, int len, McDevInfo *rec) {
    if (!text || !rec || len < 0) return HK_ERR_BAD_ARG;
    std::memset(rec, 0, sizeof *rec);
    bool any = false;
    char *base = reinterpret_cast<char *>(rec);
    hk::irmc::forEachLine(text, len, [&](const hk::irmc::Line &l) {
        if (!l.hasColon) return true;
        any = true;
        for (const TextField &f : kTexts) {
            if (hk::irmc::keyIs(l, f.key)) {
                hk::irmc::copyValue(base + f.offset, f.size, l.value, l.valueLen);
                return true;
            }
        }
        for (const DateField &f : kDates) {
            if (hk::irmc::keyIs(l, f.key)) {
                char date[40];
                if (l.valueLen < static_cast<int>(sizeof date)) {
                    hk::irmc::copyValue(date, sizeof date, l.value, l.valueLen);
                    Iso8601Date_dec(reinterpret_cast<DateRec *>(base + f.offset), date);
                }
                return true;
            }
        }
        return true;
    });
    return any ? 0 : HK_ERR_MALFORMED;
}

int McClt_getDevInfo(McClt *c, McDevInfo *rec) {
    if (!c || !rec) return HK_ERR_BAD_ARG;
    std::memset(rec, 0, sizeof *rec);
    MemBuf *buf = MemBuf_new(kDevInfoInitial, 0);
    if (!buf) return HK_ERR_FAILED;
    MemBuf_ctrlDoubleExpand(buf, 1);
    int r = ObxClt_get(c->obx, nullptr, kDevInfoName, MemBuf_file(buf));
    if (r >= 0) r = McClt_decDevInfo(MemBuf_buf(buf), MemBuf_len(buf), rec);
    MemBuf_delete(buf);
    return r;
}

}  // extern "C"
