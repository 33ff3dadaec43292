// Record-store adapter: the second base of a record-store service (SMS
// stores, phonebooks, IrMC stores). It keeps the host's PimItfTable inside
// the service object and turns each entry into a virtual operation that
// answers HK_ERR_NOT_SUPPORTED until the service overrides it. Words 17 and
// 18 are null.
#pragma once

#include "itf_tag.h"
#include "kivo/itf_table.h"

class AbsPim {
public:
    AbsPim();
    AbsPim(const AbsPim &) = delete;
    AbsPim &operator=(const AbsPim &) = delete;

    PimItfTable *toItfTable() { return &table; }
    uint32_t itfTag() const { return tagWord.tag; }

    virtual int list(StrBuf *luid, AbsFile *rec, int first);
    virtual int read(const char *luid, AbsFile *rec);
    virtual int insert(AbsFile *src, StrBuf *luid, StrBuf *cc);
    virtual int write(const char *luid, const char *cc, AbsFile *src, StrBuf *result);
    virtual int remove(const char *luid, const char *cc, StrBuf *result);
    virtual int getChgLog(const char *cc, MemBuf **log);
    virtual int getNewCc(int *cc);
    virtual int listById(int *index, AbsFile *rec, int first);
    virtual int readById(int index, AbsFile *rec);
    virtual int writeById(int index, AbsFile *src);
    virtual int insertById(int *index, AbsFile *src);
    virtual int removeById(int index);
    virtual int clear();
    virtual int getProf(AbsFile *prof);
    virtual int getInfo(void *unused, int *capacity, int *used, int *free_, int *i4, int *i5, int *i6);
    virtual int op19();
    virtual int op20();
    virtual int op21(void *a, void *b, void *c);
    virtual int setOpt(int opt, void *arg, void *arg3);
    virtual ~AbsPim();

    static void release(PimItfTable *t);

private:
    ItfTagWord tagWord;
    PimItfTable table;
};
