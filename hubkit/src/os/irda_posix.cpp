// IrDA on POSIX systems: the kernels this library runs on have no IrDA
// sockets, so every connect fails cleanly with a link error.
#include "hubkit/hk_result.h"
#include "os/port_os.h"

namespace hk::os {

int irdaOpen(const char *, uint32_t, int, IrdaLink **out) {
    if (out) *out = nullptr;
    return HK_ERR_LINK_CLOSED;
}
void irdaClose(IrdaLink *) {}
int irdaRead(IrdaLink *, void *, int, uint64_t) { return 0; }
int irdaWrite(IrdaLink *, const void *, int) { return HK_ERR_TIMEOUT; }

}  // namespace hk::os
