// Folder adapter: the second base of a folder service. It keeps the host's
// FldItfTable inside the service object and turns each entry into a virtual
// operation that answers HK_ERR_NOT_SUPPORTED until the service overrides it.
// Words 9 and 10 of the table are null.
#pragma once

#include "itf_tag.h"
#include "kivo/itf_table.h"

class AbsFld {
public:
    AbsFld();
    AbsFld(const AbsFld &) = delete;
    AbsFld &operator=(const AbsFld &) = delete;

    FldItfTable *toItfTable() { return &table; }
    uint32_t itfTag() const { return tagWord.tag; }

    virtual int dir(const char *path, MemBuf **listing);
    virtual int md(const char *path);
    virtual int del(const char *path);
    virtual int op5(void *a, void *b);
    virtual int op6(void *a);
    virtual int op7(void *a);
    virtual int op8(void *a);
    virtual int putFile(const char *path, AbsFile *src, XferProgress *prog);
    virtual int getFile(const char *path, AbsFile *dst, XferProgress *prog);
    virtual int getProf(AbsFile *prof);
    virtual int op14(void *a, void *b, void *c);
    virtual int setOpt(int opt, void *arg, void *arg3);
    virtual ~AbsFld();

    static void release(FldItfTable *t);

private:
    ItfTagWord tagWord;
    FldItfTable table;
};
