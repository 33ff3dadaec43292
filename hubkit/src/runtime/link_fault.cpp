// Link-fault classification of result codes.
#include "hubkit/net_util.h"

extern "C" int NetUtil_isFaultErr(int code) {
    switch (code) {
    case -12:   // time-out, failed write
    case -71:   // link closed
    case -202:  // link closed, as the terminal's inner reader reports it
    case -7:    // not connected
        return 1;
    default:
        return 0;
    }
}
