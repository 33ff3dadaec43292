// Folder adapter and its table entries.
#include "absfld.h"

#include "hubkit/hk_result.h"
#include "hubkit/stdout.h"

namespace {


AbsFld *self(FldItfTable *t) { return static_cast<AbsFld *>(t->self); }

int eDir(FldItfTable *t, const char *p, MemBuf **out) { return self(t)->dir(p, out); }
int eMd(FldItfTable *t, const char *p) { return self(t)->md(p); }
int eDel(FldItfTable *t, const char *p) { return self(t)->del(p); }
int eOp5(FldItfTable *t, void *a, void *b) { return self(t)->op5(a, b); }
int eOp6(FldItfTable *t, void *a) { return self(t)->op6(a); }
int eOp7(FldItfTable *t, void *a) { return self(t)->op7(a); }
int eOp8(FldItfTable *t, void *a) { return self(t)->op8(a); }
int ePutFile(FldItfTable *t, const char *p, AbsFile *f, XferProgress *x) { return self(t)->putFile(p, f, x); }
int eGetFile(FldItfTable *t, const char *p, AbsFile *f, XferProgress *x) { return self(t)->getFile(p, f, x); }
int eGetProf(FldItfTable *t, AbsFile *f) { return self(t)->getProf(f); }
int eOp14(FldItfTable *t, void *a, void *b, void *c) { return self(t)->op14(a, b, c); }
int eSetOpt(FldItfTable *t, int opt, void *arg, void *arg3) { return self(t)->setOpt(opt, arg, arg3); }

}  // namespace

AbsFld::AbsFld() : table{} {
    tagWord.tag = ITF_TAG_FLD;
    table.self = this;
    table.release = &AbsFld::release;
    table.dir = eDir;
    table.md = eMd;
    table.del = eDel;
    table.op5 = eOp5;
    table.op6 = eOp6;
    table.op7 = eOp7;
    table.op8 = eOp8;
    table.putFile = ePutFile;
    table.getFile = eGetFile;
    table.getProf = eGetProf;
    table.op14 = eOp14;
    table.setOpt = eSetOpt;
}

AbsFld::~AbsFld() { ItfTag_clear(tagWord.tag); }

void AbsFld::release(FldItfTable *t) {
    Stdout_printf("Trace: %s, %d\n", "absfld.cpp", 16);
    if (t && t->self) delete static_cast<AbsFld *>(t->self);
}

int AbsFld::dir(const char *, MemBuf **) { return HK_ERR_NOT_SUPPORTED; }
int AbsFld::md(const char *) { return HK_ERR_NOT_SUPPORTED; }
int AbsFld::del(const char *) { return HK_ERR_NOT_SUPPORTED; }
int AbsFld::op5(void *, void *) { return HK_ERR_NOT_SUPPORTED; }
int AbsFld::op6(void *) { return HK_ERR_NOT_SUPPORTED; }
int AbsFld::op7(void *) { return HK_ERR_NOT_SUPPORTED; }
int AbsFld::op8(void *) { return HK_ERR_NOT_SUPPORTED; }
int AbsFld::putFile(const char *, AbsFile *, XferProgress *) { return HK_ERR_NOT_SUPPORTED; }
int AbsFld::getFile(const char *, AbsFile *, XferProgress *) { return HK_ERR_NOT_SUPPORTED; }
int AbsFld::getProf(AbsFile *) { return HK_ERR_NOT_SUPPORTED; }
int AbsFld::op14(void *, void *, void *) { return HK_ERR_NOT_SUPPORTED; }
int AbsFld::setOpt(int, void *, void *) { return HK_ERR_NOT_SUPPORTED; }
