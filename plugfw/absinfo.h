// Device-information adapter: the second base of a device-information
// service. It keeps the host's InfoItfTable inside the service object and
// turns each entry into a virtual operation that answers HK_ERR_NOT_SUPPORTED
// until the service overrides it.
#pragma once

#include "itf_tag.h"
#include "kivo/itf_table.h"

class AbsInfo {
public:
    AbsInfo();
    AbsInfo(const AbsInfo &) = delete;
    AbsInfo &operator=(const AbsInfo &) = delete;

    // The table the host receives: the address of word 0 (self).
    InfoItfTable *toItfTable() { return &table; }
    uint32_t itfTag() const { return tagWord.tag; }

    virtual int getManu(char *buf, int size);
    virtual int getModel1(char *buf, int size);
    virtual int getModel2(char *buf, int size);
    virtual int getOem(char *buf, int size);
    virtual int getVersion1(char *buf, int size);
    virtual int getDate1(char *buf, int size);
    virtual int getVersion2(char *buf, int size);
    virtual int getDate2(char *buf, int size);
    virtual int getVersion3(char *buf, int size);
    virtual int getDate3(char *buf, int size);
    virtual int getImei(char *buf, int size);
    virtual int getImsi(char *buf, int size);
    virtual int getOwnNumber(char *buf, int size);
    virtual int getClock(char *buf, int size);
    virtual int setClock(const char *iso8601);
    virtual int getHomeNetwork(char *buf, int size);
    virtual int op18(void *a, void *b);
    virtual int getBattery(int *level, int *status);
    virtual int getSignal(int *percent);
    virtual ~AbsInfo();

    // Word 1 of the table: destroys and frees the whole service object.
    static void release(InfoItfTable *t);

private:
    ItfTagWord tagWord;
    InfoItfTable table;
};
