// Generic device commands: the model text.
#include "hubkit/gdc_te.h"

#include "hubkit/net_util.h"

extern "C" int GdcTe_getModel(AtTe *at, char *buf, int size) {
    if (!at || !buf || size < 1) return HK_ERR_BAD_ARG;
    buf[0] = '\0';
    int r = AtTe_getAnyTrimExt(at, "+GMM", AT_FLAG_PREFIX_OPTIONAL, "+GMM:", "+CME", buf,
                               size, nullptr);
    if (r >= 0 || NetUtil_isFaultErr(r)) return r;
    r = AtTe_getAnyTrimExt(at, "+CGMM", AT_FLAG_PREFIX_OPTIONAL, "+CGMM:", "+CME", buf,
                           size, nullptr);
    if (r < 0) buf[0] = '\0';
    return r;
}
