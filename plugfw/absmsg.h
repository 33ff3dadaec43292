// Message-transport adapter: the second base of an SMS transport service. It
// keeps the host's MsgItfTable inside the service object, followed by the
// listener word that the setListener entry fills, and turns each entry into a
// virtual operation that answers HK_ERR_NOT_SUPPORTED until the service
// overrides it. Word 8 of the table is null.
#pragma once

#include "itf_tag.h"
#include "kivo/itf_table.h"

class AbsMsg {
public:
    AbsMsg();
    AbsMsg(const AbsMsg &) = delete;
    AbsMsg &operator=(const AbsMsg &) = delete;

    MsgItfTable *toItfTable() { return &table; }
    uint32_t itfTag() const { return tagWord.tag; }
    // The host's listener of received messages, or null.
    SmsRxListener *rxListener() const { return listener; }

    virtual int sendByObj(AbsFile *vmsg, StrBuf *ref);
    virtual int sendById(const char *mem, const char *index, StrBuf *ref);
    virtual int setSvr(const char *number);
    virtual int getSvr(StrBuf *number);
    virtual int getProf(AbsFile *prof);
    virtual int op9(void *a, void *b, void *c);
    virtual int setOpt(int opt, void *arg, void *arg3);
    virtual ~AbsMsg();

    static void release(MsgItfTable *t);
    // Word 7: stores the listener; answers the pointer's value.
    static int setListener(MsgItfTable *t, SmsRxListener *l);

private:
    ItfTagWord tagWord;
    MsgItfTable table;
    SmsRxListener *listener;
};
