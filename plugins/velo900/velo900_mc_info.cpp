#include "velo900_mc_info.h"

#include "hubkit/dax_vos.h"

int Velo900McInfo::probe() {
    int r = McClt_conn(clt);
    if (r < 0) {
        DaxVos_delay(VELO900_PROBE_RETRY_MS);
        r = McClt_conn(clt);
        if (r < 0) return r;
    }
    return McClt_disc(clt);
}
