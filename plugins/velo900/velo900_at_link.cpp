#include "velo900_at_link.h"

#include "hubkit/dax_vos.h"

Velo900AtLink::Velo900AtLink(KivoConn *c) : AtLinkClt(c) { setLinkType(ABS_CLT_LINK_AT); }

int Velo900AtLink::testLink(int timeoutMs, int tries) {
    return AtTe_testLink(atTe, timeoutMs, tries);
}

int Velo900AtLink::drain(int) {
    saveResponse();
    int prev = 0;
    const bool changed = setRxTimeout(VELO900_DRAIN_MS, &prev) >= 0;
    int r;
    while ((r = readLine()) >= 0) DaxVos_delay(VELO900_DRAIN_LINE_PAUSE_MS);
    if (changed) setRxTimeout(prev);
    restoreResponse();
    return r;
}
