// libFuzzer entry for the OBEX client's response reading and the folder
// listing's re-escaping (clang builds only):
//   obex_libfuzzer -max_total_time=60 [corpus-dir]
// The first input byte chooses: even, the rest is the byte stream of a
// server's answers to a CONNECT and a GET; odd, the rest is a listing.
#include <cstdint>
#include <cstring>
#include <vector>

#include "hubkit/mem_buf.h"
#include "hubkit/obx_clt.h"
#include "obx_fld_te_3.h"

namespace {

// A link that takes every request and answers from the input; at its end
// the link is closed.
struct Feed {
    Sock sock{};
    const uint8_t *data = nullptr;
    size_t left = 0;

    Feed() {
        sock.obj = this;
        sock.send = [](Sock *, const void *, int len, int) { return len; };
        sock.recv = [](Sock *s, void *buf, int max, int) {
            Feed *f = static_cast<Feed *>(s->obj);
            size_t n = f->left < static_cast<size_t>(max) ? f->left : static_cast<size_t>(max);
            std::memcpy(buf, f->data, n);
            f->data += n;
            f->left -= n;
            return static_cast<int>(n);
        };
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 70000) return 0;
    if ((data[0] & 1) == 0) {
        Feed feed;
        feed.data = data + 1;
        feed.left = size - 1;
        ObxClt *c = ObxClt_new(&feed.sock, 255 + data[0], 255);
        if (ObxClt_connExt(c, 0, nullptr, 0) == 0) {
            MemBuf *mb = MemBuf_new(64, 0);
            ObxClt_get(c, "x-obex/folder-listing", "a", MemBuf_file(mb));
            MemBuf_delete(mb);
        }
        ObxClt_delete(c);
    } else {
        std::vector<char> text(data + 1, data + size);
        text.push_back('\0');
        MemBuf *mb = MemBuf_new(64, 0);
        ObxFldTe3::reEscapeListing(text.data(), MemBuf_file(mb));
        MemBuf_delete(mb);
    }
    return 0;
}
