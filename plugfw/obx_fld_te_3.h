// OBEX folder service: the phone's file system through OBEX with the
// Folder-Browsing target, reached through the host's folder table (dir,
// md, del, putFile, getFile, getProf, setOpt). It keeps one OBEX
// connection on the link socket and the folder that connection stands in
// (curDir), so that a path only costs the SETPATH steps needed to get
// there. Every host operation takes the link turn first.
#pragma once

#include <cstdint>

#include "absfld.h"
#include "hubkit/obx_clt.h"
#include "hubkit/sock.h"
#include "itf_mng_item.h"

enum {
    OBXFLD_CHUNK = 1024,          // bytes per transfer chunk
    OBXFLD_NAME_SIZE = 260,       // path parts and curDir, with the ending 0
    OBXFLD_TARGET_SIZE = 128,
    OBXFLD_OPT_INSTALL_JAVA = 51  // setOpt: install a Java application
};

class ObxFldTe3 : public ItfMngItem, public AbsFld {
public:
    // target null or beginning with 0: the Folder-Browsing UUID; otherwise
    // up to 128 of the given bytes.
    ObxFldTe3(ItfMng *mng, Sock *sock, int linkManaged, int rxSize, int txSize, int connFlag,
              const uint8_t *target, int targetLen);
    ~ObxFldTe3() override;

    int activate() override;
    int deactivate() override;
    // The text sent as the OBEX Name for a name: here the name itself.
    virtual const char *mapName(const char *name);
    virtual const char *mapName2(const char *name);
    // "dir,md,del,putFile,getFile"
    virtual const char *getOpSupp();
    // A JAD file name, optionally followed by a blank and a parameter.
    virtual int installJava(const char *text);

    int dir(const char *path, MemBuf **listing) override;
    int md(const char *path) override;
    int del(const char *path) override;
    int putFile(const char *path, AbsFile *src, XferProgress *prog) override;
    int getFile(const char *path, AbsFile *dst, XferProgress *prog) override;
    int getProf(AbsFile *prof) override;
    int setOpt(int opt, void *arg, void *arg3) override;

    // Writes text to out with every "&" inside folder and file elements
    // written "&amp;" and every apostrophe "&apos;"; the rest unchanged. An
    // "&" that begins a well-formed reference (one of the five predefined
    // entities, or a decimal or hexadecimal character reference) stays as
    // it is, so that the listing of a phone that escapes its names reaches
    // the host unchanged. 0 or the first write failure.
    static int reEscapeListing(const char *text, AbsFile *out);

    ObxClt *client() const { return obxClt; }
    const char *currentDir() const { return curDir; }
    int isConnected() const { return connected; }

protected:
    // Walks the OBEX connection to the folder of path and gives the last
    // part of path in name (OBXFLD_NAME_SIZE bytes): 0 or the failure.
    int walkPath(const char *path, char *name);
    // Makes a broken session usable again through the OBEX client (its
    // transport cleaned and the target connected anew); after a renewal the
    // connection stands in the root again: curDir "/" and sessionRenewed.
    // 0, or the failure (traced; the service is then closed, and the next
    // operation opens it again).
    int resync();
    // What a renewed session needs before the first path step: nothing
    // here (a CONNECT stands in the root). 0 or the failure.
    virtual int sessionRenewed();
    // The link turn, then the walk; a path without a last part (a name) is
    // refused with HK_ERR_BAD_ARG.
    int turnAndWalk(const char *path, char *name);
    // SETPATH into a folder below curDir (flags 2, or 0 to create it);
    // curDir follows on success.
    int enterFolder(const char *folder, int flags);
    // Asks the host's progress object whether to stop; when so, sends the
    // ABORT. 0: go on with the chunk (no stop asked, or the phone refused
    // the ABORT); else the result to return: HK_ERR_ABORTED, or the link fault.
    int checkAbort(XferProgress *prog, const char *op);

    // The OBEX requests of the operations, so that a derived folder can
    // send them its own way: the folder listing of the current folder into
    // buf, the PUT without body that deletes name, one chunk of the open
    // PUT, one chunk of the open GET (0 at the end of the object).
    virtual int fetchListing(MemBuf *buf);
    virtual int deleteObject(const char *name);
    virtual int sendChunk(const void *data, int count);
    virtual int recvChunk(void *buf, int max);

    // The class name in the trace lines.
    void setTraceName(const char *name) { traceName = name; }
    const char *traceLabel() const { return traceName; }
    // The connection stands in the root: curDir "/".
    void standInRoot();
    // The link under the connection is gone (the phone dropped the OBEX
    // connection with it): unconnected, curDir "/", and the OBEX client
    // forgets its session.
    void forgetConnection();

private:
    const char *traceName;  // class name in the trace lines
    ObxClt *obxClt;
    Sock *sock;
    int linkManaged;
    int connected;
    int connFlag;
    uint8_t target[OBXFLD_TARGET_SIZE];
    int targetLen;
    char curDir[OBXFLD_NAME_SIZE];
    int sessionSeen = 0;  // the OBEX client's session number curDir belongs to
};
