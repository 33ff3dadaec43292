// Record-store adapter and its table entries.
#include "abspim.h"

#include "hubkit/hk_result.h"
#include "hubkit/stdout.h"

namespace {


AbsPim *self(PimItfTable *t) { return static_cast<AbsPim *>(t->self); }

int eList(PimItfTable *t, StrBuf *l, AbsFile *r, int first) { return self(t)->list(l, r, first); }
int eRead(PimItfTable *t, const char *l, AbsFile *r) { return self(t)->read(l, r); }
int eInsert(PimItfTable *t, AbsFile *s, StrBuf *l, StrBuf *cc) { return self(t)->insert(s, l, cc); }
int eWrite(PimItfTable *t, const char *l, const char *cc, AbsFile *s, StrBuf *res) {
    return self(t)->write(l, cc, s, res);
}
int eRemove(PimItfTable *t, const char *l, const char *cc, StrBuf *res) { return self(t)->remove(l, cc, res); }
int eGetChgLog(PimItfTable *t, const char *cc, MemBuf **log) { return self(t)->getChgLog(cc, log); }
int eGetNewCc(PimItfTable *t, int *cc) { return self(t)->getNewCc(cc); }
int eListById(PimItfTable *t, int *i, AbsFile *r, int first) { return self(t)->listById(i, r, first); }
int eReadById(PimItfTable *t, int i, AbsFile *r) { return self(t)->readById(i, r); }
int eWriteById(PimItfTable *t, int i, AbsFile *s) { return self(t)->writeById(i, s); }
int eInsertById(PimItfTable *t, int *i, AbsFile *s) { return self(t)->insertById(i, s); }
int eRemoveById(PimItfTable *t, int i) { return self(t)->removeById(i); }
int eClear(PimItfTable *t) { return self(t)->clear(); }
int eGetProf(PimItfTable *t, AbsFile *f) { return self(t)->getProf(f); }
int eGetInfo(PimItfTable *t, void *u, int *a, int *b, int *c, int *d, int *e, int *f) {
    return self(t)->getInfo(u, a, b, c, d, e, f);
}
int eOp19(PimItfTable *t) { return self(t)->op19(); }
int eOp20(PimItfTable *t) { return self(t)->op20(); }
int eOp21(PimItfTable *t, void *a, void *b, void *c) { return self(t)->op21(a, b, c); }
int eSetOpt(PimItfTable *t, int opt, void *arg, void *arg3) { return self(t)->setOpt(opt, arg, arg3); }

}  // namespace

AbsPim::AbsPim() : table{} {
    tagWord.tag = ITF_TAG_PIM;
    table.self = this;
    table.release = &AbsPim::release;
    table.list = eList;
    table.read = eRead;
    table.insert = eInsert;
    table.write = eWrite;
    table.remove = eRemove;
    table.getChgLog = eGetChgLog;
    table.getNewCc = eGetNewCc;
    table.listById = eListById;
    table.readById = eReadById;
    table.writeById = eWriteById;
    table.insertById = eInsertById;
    table.removeById = eRemoveById;
    table.clear = eClear;
    table.getProf = eGetProf;
    table.getInfo = eGetInfo;
    table.op19 = eOp19;
    table.op20 = eOp20;
    table.op21 = eOp21;
    table.setOpt = eSetOpt;
}

AbsPim::~AbsPim() { ItfTag_clear(tagWord.tag); }

void AbsPim::release(PimItfTable *t) {
    Stdout_printf("Trace: %s, %d\n", "abspim.cpp", 16);
    if (t && t->self) delete static_cast<AbsPim *>(t->self);
}

int AbsPim::list(StrBuf *, AbsFile *, int) { return HK_ERR_NOT_SUPPORTED; }
int AbsPim::read(const char *, AbsFile *) { return HK_ERR_NOT_SUPPORTED; }
int AbsPim::insert(AbsFile *, StrBuf *, StrBuf *) { return HK_ERR_NOT_SUPPORTED; }
int AbsPim::write(const char *, const char *, AbsFile *, StrBuf *) { return HK_ERR_NOT_SUPPORTED; }
int AbsPim::remove(const char *, const char *, StrBuf *) { return HK_ERR_NOT_SUPPORTED; }
int AbsPim::getChgLog(const char *, MemBuf **) { return HK_ERR_NOT_SUPPORTED; }
int AbsPim::getNewCc(int *) { return HK_ERR_NOT_SUPPORTED; }
int AbsPim::listById(int *, AbsFile *, int) { return HK_ERR_NOT_SUPPORTED; }
int AbsPim::readById(int, AbsFile *) { return HK_ERR_NOT_SUPPORTED; }
int AbsPim::writeById(int, AbsFile *) { return HK_ERR_NOT_SUPPORTED; }
int AbsPim::insertById(int *, AbsFile *) { return HK_ERR_NOT_SUPPORTED; }
int AbsPim::removeById(int) { return HK_ERR_NOT_SUPPORTED; }
int AbsPim::clear() { return HK_ERR_NOT_SUPPORTED; }
int AbsPim::getProf(AbsFile *) { return HK_ERR_NOT_SUPPORTED; }
int AbsPim::getInfo(void *, int *, int *, int *, int *, int *, int *) { return HK_ERR_NOT_SUPPORTED; }
int AbsPim::op19() { return HK_ERR_NOT_SUPPORTED; }
int AbsPim::op20() { return HK_ERR_NOT_SUPPORTED; }
int AbsPim::op21(void *, void *, void *) { return HK_ERR_NOT_SUPPORTED; }
int AbsPim::setOpt(int, void *, void *) { return HK_ERR_NOT_SUPPORTED; }
