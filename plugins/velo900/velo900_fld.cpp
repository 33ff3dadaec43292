// The Veloran Lumo phone folder.
#include "velo900_fld.h"

#include <cstring>

#include "hubkit/hk_result.h"
#include "hubkit/stdout.h"
#include "hubkit/str_util.h"
#include "velo_obxclt.h"

namespace {

const char kSource[] = "velo900_fld.cpp";
const char kRootFolder[] = "User Data";
const char kListingType[] = "x-obex/folder-listing";

int failed(int line, int rc) {
    Stdout_printf("Trace: %s, %d\n", kSource, line);
    return rc;
}

Sock *obexSocket(PhoneLink *link) {
    return link && link->obxLink() ? link->obxLink()->getSocket() : nullptr;
}

}  // namespace

Velo900Fld::Velo900Fld(ItfMng *mng, PhoneLink *link)
    : ObxFldTe3(mng, obexSocket(link), 1, VELO900_FLD_RX_SIZE, VELO900_FLD_TX_SIZE, 1, nullptr, 0),
      phoneLink(link) {
    setTraceName("Velo900Fld");
}

int Velo900Fld::deactivate() {
    if (isConnected() && phoneLink && phoneLink->getMode() != PHONE_LINK_OBEX) {
        forgetConnection();
        return 0;
    }
    return ObxFldTe3::deactivate();
}

int Velo900Fld::activate() {
    if (isConnected()) return 0;
    standInRoot();
    if (!phoneLink) return failed(45, HK_ERR_NOT_CONNECTED);
    int rc = phoneLink->toObex();
    if (rc < 0) return failed(47, rc);
    rc = ObxFldTe3::activate();
    if (rc < 0) return failed(49, rc);
    // From here "/" stands for the phone's "User Data"; a failed SETPATH
    // leaves the OBEX connection open and marked connected.
    rc = ObxClt_setPath(client(), OBX_SETPATH_NO_CREATE, kRootFolder);
    if (rc < 0) return failed(53, rc);
    return rc;
}

int Velo900Fld::sessionRenewed() {
    Stdout_printf("%s[%d]: cd %s\n", traceLabel(), 58, kRootFolder);
    int rc = ObxClt_setPath(client(), OBX_SETPATH_NO_CREATE, kRootFolder);
    return rc < 0 ? failed(60, rc) : 0;
}

int Velo900Fld::putFile(const char *path, AbsFile *src, XferProgress *prog) {
    // The phone does not overwrite: the old file goes first; a file that
    // does not exist yet is no failure.
    if (src) del(path);
    return ObxFldTe3::putFile(path, src, prog);
}

int Velo900Fld::getFile(const char *path, AbsFile *dst, XferProgress *prog) {
    int rc = exec();
    if (rc < 0) return failed(72, rc);
    if (phoneLink && phoneLink->getModelType() == PHONE_MODEL_420 && path && StrUtil_stristr(path, "Photo/tui"))
        return failed(74, HK_ERR_DEVICE_UNSUPPORTED);
    return ObxFldTe3::getFile(path, dst, prog);
}

int Velo900Fld::getProf(AbsFile *prof) {
    if (!prof || !prof->printf) return failed(79, HK_ERR_BAD_ARG);
    prof->printf(prof, "%s\r\n", "[Base]");
    prof->printf(prof, "OpSupp=dir,putFile,del,getFile,md,installJava\r\n");
    prof->printf(prof, "MoveSupp=%s\r\n", "false");
    prof->printf(prof, "PathSeparator=%s\r\n", "/");
    return 0;
}

int Velo900Fld::fetchListing(MemBuf *buf) { return VeloObxClt_get(client(), kListingType, nullptr, buf); }
int Velo900Fld::deleteObject(const char *name) { return VeloObxClt_put(client(), nullptr, name, nullptr); }
int Velo900Fld::sendChunk(const void *data, int count) { return VeloObxClt_putData(client(), data, count); }
int Velo900Fld::recvChunk(void *buf, int max) { return VeloObxClt_getData(client(), buf, max); }
