// The Veloran Lumo phone folder: the folder service on the family's shared
// phone link. Its activation switches the link to OBEX and enters the
// phone's folder "User Data", which the host sees as its root "/". Bodies
// go through the family's OBEX requests (only a request's first packet
// carries the Connection-Id); a file is deleted before it is written anew;
// on the model type 2 files under "Photo/tui" are not read.
#pragma once

#include "obx_fld_te_3.h"
#include "phone_link.h"

enum {
    VELO900_FLD_RX_SIZE = 2048,
    VELO900_FLD_TX_SIZE = 208
};

class Velo900Fld : public ObxFldTe3 {
public:
    // phoneLink is borrowed: it must outlive the folder.
    Velo900Fld(ItfMng *mng, PhoneLink *phoneLink);

    int activate() override;
    // ObxFldTe3's, except that an OBEX connection whose link was switched
    // back to AT mode meanwhile (by the device information's serial number
    // or battery entries, which take no turn) is only forgotten: the phone
    // has dropped it with the link.
    int deactivate() override;
    int putFile(const char *path, AbsFile *src, XferProgress *prog) override;
    int getFile(const char *path, AbsFile *dst, XferProgress *prog) override;
    int getProf(AbsFile *prof) override;

protected:
    // A renewed session enters "User Data" again.
    int sessionRenewed() override;
    int fetchListing(MemBuf *buf) override;
    int deleteObject(const char *name) override;
    int sendChunk(const void *data, int count) override;
    int recvChunk(void *buf, int max) override;

private:
    PhoneLink *phoneLink;
};
