#include "velo900_obx_link.h"
#include "hubkit/hk_result.h"

#include "hubkit/obx_pkt.h"
#include "hubkit/sk_buf.h"

namespace {

// OBEX Folder-Browsing target F9EC7BC4-953C-11D2-984E-525400DC9E09.
const uint8_t kFolderBrowsing[16] = {0xF9, 0xEC, 0x7B, 0xC4, 0x95, 0x3C, 0x11, 0xD2,
                                     0x98, 0x4E, 0x52, 0x54, 0x00, 0xDC, 0x9E, 0x09};
constexpr int kHdrListSize = 80;

}  // namespace

Velo900ObxLink::Velo900ObxLink(KivoConn *c)
    : ObxLinkClt(c, VELO900_OBX_RX_SIZE, VELO900_OBX_TX_SIZE),
      ttp(DaxTtp_new(0, VELO900_TTP_BUF, VELO900_TTP_BUF)) {
    DaxTtp_setClassName(ttp, "OBEX");
    setSocket(DaxTtp_toSock(ttp));
    // The OBEX client belongs on the TinyTP link, not on the record's.
    remakeObex(sock, obxSize1, obxSize2);
    setLinkType(ABS_CLT_LINK_OBEX);
}

Velo900ObxLink::~Velo900ObxLink() {
    dropObex();
    DaxTtp_delete(ttp);
}

int Velo900ObxLink::testLink(int timeoutMs, int) {
    int prev = 0;
    const bool changed = setRxTimeout(timeoutMs, &prev) >= 0;
    int r = HK_ERR_FAILED;
    SkBuf *hdrs = SkBuf_new(kHdrListSize);
    if (hdrs) {
        r = ObxHdrList_put(hdrs, OBX_HDR_TARGET, kFolderBrowsing, sizeof kFolderBrowsing);
        if (r >= 0) r = ObxClt_connExt(obex(), 0, hdrs, 1);
        SkBuf_delete(hdrs);
    }
    if (changed) setRxTimeout(prev);
    if (r < 0) {
        // The link client disconnects the transport after a failed test,
        // which ends whatever the phone still had to say.
        ObxClt_linkReset(obex());
        return r;
    }
    ObxClt_disc(obex(), nullptr);
    return 0;
}
