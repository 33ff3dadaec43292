// Device-information adapter and its table entries.
#include "absinfo.h"

#include "hubkit/hk_result.h"
#include "hubkit/stdout.h"

namespace {


AbsInfo *self(InfoItfTable *t) { return static_cast<AbsInfo *>(t->self); }

int eGetManu(InfoItfTable *t, char *b, int n) { return self(t)->getManu(b, n); }
int eGetModel1(InfoItfTable *t, char *b, int n) { return self(t)->getModel1(b, n); }
int eGetModel2(InfoItfTable *t, char *b, int n) { return self(t)->getModel2(b, n); }
int eGetOem(InfoItfTable *t, char *b, int n) { return self(t)->getOem(b, n); }
int eGetVersion1(InfoItfTable *t, char *b, int n) { return self(t)->getVersion1(b, n); }
int eGetDate1(InfoItfTable *t, char *b, int n) { return self(t)->getDate1(b, n); }
int eGetVersion2(InfoItfTable *t, char *b, int n) { return self(t)->getVersion2(b, n); }
int eGetDate2(InfoItfTable *t, char *b, int n) { return self(t)->getDate2(b, n); }
int eGetVersion3(InfoItfTable *t, char *b, int n) { return self(t)->getVersion3(b, n); }
int eGetDate3(InfoItfTable *t, char *b, int n) { return self(t)->getDate3(b, n); }
int eGetImei(InfoItfTable *t, char *b, int n) { return self(t)->getImei(b, n); }
int eGetImsi(InfoItfTable *t, char *b, int n) { return self(t)->getImsi(b, n); }
int eGetOwnNumber(InfoItfTable *t, char *b, int n) { return self(t)->getOwnNumber(b, n); }
int eGetClock(InfoItfTable *t, char *b, int n) { return self(t)->getClock(b, n); }
int eSetClock(InfoItfTable *t, const char *text) { return self(t)->setClock(text); }
int eGetHomeNetwork(InfoItfTable *t, char *b, int n) { return self(t)->getHomeNetwork(b, n); }
int eOp18(InfoItfTable *t, void *a, void *b) { return self(t)->op18(a, b); }
int eGetBattery(InfoItfTable *t, int *level, int *status) { return self(t)->getBattery(level, status); }
int eGetSignal(InfoItfTable *t, int *percent) { return self(t)->getSignal(percent); }

}  // namespace

AbsInfo::AbsInfo() : table{} {
    tagWord.tag = ITF_TAG_INFO;
    table.self = this;
    table.release = &AbsInfo::release;
    table.getManu = eGetManu;
    table.getModel1 = eGetModel1;
    table.getModel2 = eGetModel2;
    table.getOem = eGetOem;
    table.getVersion1 = eGetVersion1;
    table.getDate1 = eGetDate1;
    table.getVersion2 = eGetVersion2;
    table.getDate2 = eGetDate2;
    table.getVersion3 = eGetVersion3;
    table.getDate3 = eGetDate3;
    table.getImei = eGetImei;
    table.getImsi = eGetImsi;
    table.getOwnNumber = eGetOwnNumber;
    table.getClock = eGetClock;
    table.setClock = eSetClock;
    table.getHomeNetwork = eGetHomeNetwork;
    table.op18 = eOp18;
    table.getBattery = eGetBattery;
    table.getSignal = eGetSignal;
}

AbsInfo::~AbsInfo() { ItfTag_clear(tagWord.tag); }

void AbsInfo::release(InfoItfTable *t) {
    Stdout_printf("Trace: %s, %d\n", "absinfo.cpp", 16);
    if (t && t->self) delete static_cast<AbsInfo *>(t->self);
}

int AbsInfo::getManu(char *, int) { return HK_ERR_NOT_SUPPORTED; }
int AbsInfo::getModel1(char *, int) { return HK_ERR_NOT_SUPPORTED; }
int AbsInfo::getModel2(char *, int) { return HK_ERR_NOT_SUPPORTED; }
int AbsInfo::getOem(char *, int) { return HK_ERR_NOT_SUPPORTED; }
int AbsInfo::getVersion1(char *, int) { return HK_ERR_NOT_SUPPORTED; }
int AbsInfo::getDate1(char *, int) { return HK_ERR_NOT_SUPPORTED; }
int AbsInfo::getVersion2(char *, int) { return HK_ERR_NOT_SUPPORTED; }
int AbsInfo::getDate2(char *, int) { return HK_ERR_NOT_SUPPORTED; }
int AbsInfo::getVersion3(char *, int) { return HK_ERR_NOT_SUPPORTED; }
int AbsInfo::getDate3(char *, int) { return HK_ERR_NOT_SUPPORTED; }
int AbsInfo::getImei(char *, int) { return HK_ERR_NOT_SUPPORTED; }
int AbsInfo::getImsi(char *, int) { return HK_ERR_NOT_SUPPORTED; }
int AbsInfo::getOwnNumber(char *, int) { return HK_ERR_NOT_SUPPORTED; }
int AbsInfo::getClock(char *, int) { return HK_ERR_NOT_SUPPORTED; }
int AbsInfo::setClock(const char *) { return HK_ERR_NOT_SUPPORTED; }
int AbsInfo::getHomeNetwork(char *, int) { return HK_ERR_NOT_SUPPORTED; }
int AbsInfo::op18(void *, void *) { return HK_ERR_NOT_SUPPORTED; }
int AbsInfo::getBattery(int *, int *) { return HK_ERR_NOT_SUPPORTED; }
int AbsInfo::getSignal(int *) { return HK_ERR_NOT_SUPPORTED; }
