// IrMC record store: one IrMC store of the phone (1 phonebook, 2 calendar,
// 3 messages, 4 notes) through the base library's IrMC client. The store's
// info log tells which levels the phone offers (2 the whole store, 3 by
// index, 4 by LUID with the change counter and the change log); each
// operation needs its levels and answers HK_ERR_DEVICE_UNSUPPORTED without
// them. Every operation but setOpt first takes the phone link (exec).
//
// Results: 0 or more on success, negative failures: the IrMC client's
// codes, HK_ERR_DEVICE_UNSUPPORTED a level the phone does not offer (or an
// unknown option, or a profile without a sync anchor), HK_ERR_MALFORMED a
// listed record without X-IRMC-LUID or a change counter that is not a number,
// HK_ERR_WRONG_STATE an abort without a listing running, HK_ERR_OBEX_FAILED the
// phone refused the abort.
#pragma once

#include "abspim.h"
#include "hubkit/mc_clt.h"
#include "hubkit/mc_info.h"
#include "hubkit/mem_buf.h"
#include "hubkit/sock.h"
#include "itf_mng_item.h"

enum {
    MC_PIM_3_OPT_ABORT = 20001,
    MC_PIM_3_INFO_SIZE = 4096,
    MC_PIM_3_FIELDS = 64,
    MC_PIM_3_DEF_FIELD_LEN = 20
};

class McPim3 : public ItfMngItem, public AbsPim {
public:
    // linkManaged 1: another object connects and disconnects sock. A size
    // whose low 16 bits are 0 becomes 192 (rx) or 208 (tx).
    McPim3(ItfMng *mng, Sock *sock, int linkManaged, int rxSize, int txSize, int store);
    ~McPim3() override;

    int activate() override;
    int deactivate() override;
    // Reads and decodes the info log (again when force is set).
    virtual int loadInfoLog(int force);

    int list(StrBuf *luid, AbsFile *rec, int first) override;
    int read(const char *luid, AbsFile *rec) override;
    int insert(AbsFile *src, StrBuf *luid, StrBuf *cc) override;
    int write(const char *luid, const char *cc, AbsFile *src, StrBuf *result) override;
    int remove(const char *luid, const char *cc, StrBuf *result) override;
    int getChgLog(const char *cc, MemBuf **log) override;
    int getNewCc(int *cc) override;
    int listById(int *index, AbsFile *rec, int first) override;
    int readById(int index, AbsFile *rec) override;
    int writeById(int index, AbsFile *src) override;
    int insertById(int *index, AbsFile *src) override;
    int removeById(int index) override;
    int clear() override;
    int getProf(AbsFile *prof) override;
    int getInfo(void *unused, int *capacity, int *used, int *free_, int *i4, int *i5, int *i6) override;
    int setOpt(int opt, void *arg, void *arg3) override;

    bool isConnected() const { return connected != 0; }
    bool isListing() const { return listing != 0; }
    const McInfoLog *info() const { return infoLog; }

protected:
    // exec, with its failure traced, then resync.
    int turn();
    // Makes a broken IrMC session usable again through the OBEX client
    // (its transport cleaned and the IrMC target connected anew); a renewed
    // session has no listing under way. 0, or the failure (traced; the
    // store is then closed, and the next operation opens it again).
    int resync();
    // The levels bits all present in the info log.
    bool hasLevels(int bits) const;
    // The value of the first property name of rec (rewound first), at most
    // size bytes with its zero; only properties of kind (-1: any). 1, or
    // HK_ERR_NOT_FOUND when there is none.
    static int findVcardProp(AbsFile *rec, const char *name, char *value, int size, int kind);
    // The counter text as an unsigned decimal number; 0 for null or "".
    static unsigned long counterOf(const char *cc);
    // The new counter appended to out when the request left it empty.
    static void appendCounter(StrBuf *out, int cc);
    // After a read of the info log into infoBuf: decode, "L3WI", default
    // field lengths. decodeLine is the trace line of a decode failure.
    int decodeInfoLog(int decodeLine);
    using ChgLogFetch = int (*)(McClt *, int, const char *, MemBuf *);
    using CcFetch = int (*)(McClt *, int, MemBuf *);
    // The change log since cc into a new buffer handed out through log
    // (null after a failure, traced with the two lines given).
    int fetchChgLog(const char *cc, MemBuf **log, ChgLogFetch fetch, int failLine, int traceLine);
    // The current change counter's first word as a number into cc;
    // HK_ERR_MALFORMED when it is not a word.
    int fetchNewCc(int *cc, CcFetch fetch);
    // Writes "Trace: <source>, <line>" and gives rc back.
    int trace(int line, int rc) const;

    // The source name in the trace lines.
    void setSource(const char *name) { source = name; }
    // The link under the IrMC connection is gone (the phone dropped it):
    // the store is unconnected.
    void forgetConnection() { connected = 0; }
    // Empties the info log and its text before they are read again.
    void clearInfoLog();
    // The listing goes on in the OBEX client's current session (one renewed
    // inside the read is the one the listing runs on).
    void noteListingSession();
    // Whether a listing is under way.
    void setListing(bool on) { listing = on ? 1 : 0; }

    McClt *irmc() const { return mcClt; }
    int storeNo() const { return store; }
    MemBuf *infoText() const { return infoBuf; }
    bool infoIsLoaded() const { return infoLoaded != 0; }

private:
    Sock *sock;
    McClt *mcClt;
    int linkManaged;
    int store;
    int connected = 0;
    MemBuf *infoBuf;
    McInfoLog *infoLog;
    int infoLoaded = 0;
    int noInsertById = 1;
    int listing = 0;
    int sessionSeen = 0;  // the OBEX client's session number at the last look
    int defFieldLen = MC_PIM_3_DEF_FIELD_LEN;
    const char *source = "mc_pim_3";
};
