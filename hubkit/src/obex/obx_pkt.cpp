// OBEX header encoding and decoding.
#include "hubkit/obx_pkt.h"

#include <cstring>

#include "hubkit/byte_order.h"
#include "hubkit/hk_result.h"

extern "C" int ObxHdr_size(int hi, int len) {
    if (hi < 0 || hi > 0xFF || len < 0) return HK_ERR_BAD_ARG;
    switch (hi & OBX_HDR_KIND_MASK) {
    case OBX_HDR_KIND_TEXT:
        if (len & 1) return HK_ERR_BAD_ARG;
        if (len == 0) return 3;
        return len + 2 > OBX_MAX_PACKET - 3 ? HK_ERR_BAD_ARG : 3 + len + 2;
    case OBX_HDR_KIND_BYTES:
        return len > OBX_MAX_PACKET - 3 ? HK_ERR_BAD_ARG : 3 + len;
    case OBX_HDR_KIND_BYTE1:
        return len == 1 ? 2 : HK_ERR_BAD_ARG;
    default:
        return len == 4 ? 5 : HK_ERR_BAD_ARG;
    }
}

extern "C" int ObxHdrList_put(SkBuf *list, int hi, const void *value, int len) {
    int size = ObxHdr_size(hi, len);
    if (!list || size < 0 || (len > 0 && !value)) return HK_ERR_BAD_ARG;
    if (SkBuf_tailroom(list) < size) return HK_ERR_FAILED;
    uint8_t *p = SkBuf_put(list, size);
    p[0] = static_cast<uint8_t>(hi);
    switch (hi & OBX_HDR_KIND_MASK) {
    case OBX_HDR_KIND_TEXT:
        uint16_put(p + 1, static_cast<uint16_t>(size));
        if (len > 0) {
            std::memcpy(p + 3, value, static_cast<size_t>(len));
            p[3 + len] = 0;
            p[4 + len] = 0;
        }
        break;
    case OBX_HDR_KIND_BYTES:
        uint16_put(p + 1, static_cast<uint16_t>(size));
        if (len > 0) std::memcpy(p + 3, value, static_cast<size_t>(len));
        break;
    case OBX_HDR_KIND_BYTE1:
        p[1] = *static_cast<const uint8_t *>(value);
        break;
    default: {
        uint32_t v;
        std::memcpy(&v, value, 4);
        uint32_put(p + 1, v);
        break;
    }
    }
    return 0;
}

extern "C" int ObxHdr_parse(const uint8_t *p, int avail, int *hi, const uint8_t **value, int *len) {
    if (!p || avail < 1) return HK_ERR_MALFORMED;
    int id = p[0];
    int size;
    const uint8_t *v;
    switch (id & OBX_HDR_KIND_MASK) {
    case OBX_HDR_KIND_TEXT:
    case OBX_HDR_KIND_BYTES:
        if (avail < 3) return HK_ERR_MALFORMED;
        size = uint16_get(p + 1);
        if (size < 3 || size > avail) return HK_ERR_MALFORMED;
        v = p + 3;
        break;
    case OBX_HDR_KIND_BYTE1:
        size = 2;
        v = p + 1;
        break;
    default:
        size = 5;
        v = p + 1;
        break;
    }
    if (size > avail) return HK_ERR_MALFORMED;
    if (hi) *hi = id;
    if (value) *value = v;
    if (len) *len = size - static_cast<int>(v - p);
    return size;
}

extern "C" int ObxApp_put(AbsFile *buf, int tag, const void *value, int len) {
    if (!buf || !buf->write || tag < 0 || tag > 0xFF || len < 0 || len > 0xFF || (len > 0 && !value))
        return HK_ERR_BAD_ARG;
    uint8_t entry[2 + 255];
    entry[0] = static_cast<uint8_t>(tag);
    entry[1] = static_cast<uint8_t>(len);
    if (len > 0) std::memcpy(entry + 2, value, static_cast<size_t>(len));
    int rc = buf->write(buf, entry, len + 2);
    return rc < 0 ? rc : 0;
}

extern "C" int ObxPkt_rspToErr(int code) {
    switch (code & 0x7F) {
    case OBX_RSP_CONTINUE:
    case OBX_RSP_SUCCESS: return 0;
    case OBX_RSP_UNAUTHORIZED: return HK_ERR_OBEX_UNAUTHORIZED;
    case OBX_RSP_NOT_FOUND: return HK_ERR_NOT_FOUND;
    case OBX_RSP_REQ_TIMEOUT: return HK_ERR_TIMEOUT;
    case OBX_RSP_CONFLICT: return HK_ERR_OBEX_CONFLICT;
    case OBX_RSP_GONE: return HK_ERR_OBEX_GONE;
    case OBX_RSP_INTERNAL_ERROR: return HK_ERR_OBEX_SERVER;
    case OBX_RSP_DATABASE_FULL: return HK_ERR_OBEX_DB_FULL;
    default: return HK_ERR_OBEX_FAILED;
    }
}
