// Message-transport adapter and its table entries.
#include "absmsg.h"

#include <cstdint>

#include "hubkit/hk_result.h"
#include "hubkit/stdout.h"

namespace {


AbsMsg *self(MsgItfTable *t) { return static_cast<AbsMsg *>(t->self); }

int eSendByObj(MsgItfTable *t, AbsFile *f, StrBuf *ref) { return self(t)->sendByObj(f, ref); }
int eSendById(MsgItfTable *t, const char *m, const char *i, StrBuf *ref) { return self(t)->sendById(m, i, ref); }
int eSetSvr(MsgItfTable *t, const char *n) { return self(t)->setSvr(n); }
int eGetSvr(MsgItfTable *t, StrBuf *n) { return self(t)->getSvr(n); }
int eGetProf(MsgItfTable *t, AbsFile *f) { return self(t)->getProf(f); }
int eOp9(MsgItfTable *t, void *a, void *b, void *c) { return self(t)->op9(a, b, c); }
int eSetOpt(MsgItfTable *t, int opt, void *arg, void *arg3) { return self(t)->setOpt(opt, arg, arg3); }

}  // namespace

AbsMsg::AbsMsg() : table{}, listener(nullptr) {
    tagWord.tag = ITF_TAG_MSG;
    table.self = this;
    table.release = &AbsMsg::release;
    table.sendByObj = eSendByObj;
    table.sendById = eSendById;
    table.setSvr = eSetSvr;
    table.getSvr = eGetSvr;
    table.getProf = eGetProf;
    table.setListener = &AbsMsg::setListener;
    table.op9 = eOp9;
    table.setOpt = eSetOpt;
}

AbsMsg::~AbsMsg() { ItfTag_clear(tagWord.tag); }

void AbsMsg::release(MsgItfTable *t) {
    Stdout_printf("Trace: %s, %d\n", "absmsg.cpp", 16);
    if (t && t->self) delete static_cast<AbsMsg *>(t->self);
}

int AbsMsg::setListener(MsgItfTable *t, SmsRxListener *l) {
    self(t)->listener = l;
    // The host reads the stored pointer back as the int result (a 32-bit
    // word on the host's build; cut to its low half on a wider one).
    return static_cast<int>(reinterpret_cast<intptr_t>(l));
}

int AbsMsg::sendByObj(AbsFile *, StrBuf *) { return HK_ERR_NOT_SUPPORTED; }
int AbsMsg::sendById(const char *, const char *, StrBuf *) { return HK_ERR_NOT_SUPPORTED; }
int AbsMsg::setSvr(const char *) { return HK_ERR_NOT_SUPPORTED; }
int AbsMsg::getSvr(StrBuf *) { return HK_ERR_NOT_SUPPORTED; }
int AbsMsg::getProf(AbsFile *) { return HK_ERR_NOT_SUPPORTED; }
int AbsMsg::op9(void *, void *, void *) { return HK_ERR_NOT_SUPPORTED; }
int AbsMsg::setOpt(int, void *, void *) { return HK_ERR_NOT_SUPPORTED; }
