// IrDA on POSIX systems: the kernels this library runs on have no IrDA
// sockets, so every connect fails cleanly with a link error.
#include "os/port_os.h"

namespace hk::os {

int irdaOpen(const char *, uint32_t, int, IrdaLink **out) {
    if (out) *out = nullptr;
    return -71;
}
void irdaClose(IrdaLink *) {}
int irdaRead(IrdaLink *, void *, int, uint64_t) { return 0; }
int irdaWrite(IrdaLink *, const void *, int) { return -12; }

}  // namespace hk::os
