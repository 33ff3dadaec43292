// Link-fault classification of result codes.
#include "hubkit/net_util.h"

extern "C" int NetUtil_isFaultErr(int code) {
    switch (code) {
    case HK_ERR_TIMEOUT:        // time-out, failed write
    case HK_ERR_LINK_CLOSED:    // link closed
    case HK_ERR_READER_CLOSED:  // link closed, as the terminal's inner reader reports it
    case HK_ERR_NOT_CONNECTED:  // not connected
        return 1;
    default:
        return 0;
    }
}
