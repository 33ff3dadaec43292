// Device information over IrMC.
#include "mc_info_3.h"
#include "hubkit/hk_result.h"

#include "hubkit/iso8601.h"
#include "hubkit/stdout.h"
#include "hubkit/str_util.h"

namespace {
const char kSource[] = "mc_info_3";
}

McInfo3::McInfo3(ItfMng *mng, Sock *s, int managed)
    : ItfMngItem(mng),
      AbsInfo(),
      sock(s),
      clt(McClt_new(s, MC_INFO_3_OBX_SIZE, MC_INFO_3_OBX_SIZE)),
      linkManaged(managed) {}

McInfo3::~McInfo3() { McClt_delete(clt); }

int McInfo3::activate() {
    if (connected) return 0;
    if (!clt) return HK_ERR_BAD_ARG;
    if (!linkManaged) {
        const int r = sock->connect(sock, 0, 0, 0);
        if (r < 0) return r;
    }
    const int r = McClt_conn(clt);
    if (r >= 0) {
        connected = 1;
        return 0;
    }
    McClt_disc(clt);
    if (!linkManaged) sock->disconnect(sock, 0, 0);
    return r;
}

int McInfo3::deactivate() {
    if (!connected) return 0;
    connected = 0;
    const int r = McClt_disc(clt);
    if (r < 0) return r;
    if (linkManaged) return r;
    return sock->disconnect(sock, 0, 0);
}

int McInfo3::loadDevInfo() {
    if (loaded) return 0;
    int r = exec();
    if (r < 0) {
        Stdout_printf("Trace: %s, %d\n", kSource, 175);
        return r;
    }
    loaded = 0;
    r = McClt_getDevInfo(clt, &devInfo);
    if (r < 0) return r;
    loaded = 1;
    return 0;
}

int McInfo3::text(const char *field, char *buf, int size) {
    const int r = loadDevInfo();
    if (r < 0) return r;
    return StrUtil_strxfrm(buf, field, size);
}

int McInfo3::date(const DateRec &rec, char *buf, int size) {
    const int r = loadDevInfo();
    if (r < 0) return r;
    return Iso8601Date_enc(&rec, buf, size, 1);
}

int McInfo3::getManu(char *buf, int size) { return text(devInfo.manu, buf, size); }
int McInfo3::getModel1(char *buf, int size) { return text(devInfo.model, buf, size); }
int McInfo3::getModel2(char *buf, int size) { return McInfo3::getModel1(buf, size); }
int McInfo3::getOem(char *buf, int size) { return text(devInfo.oem, buf, size); }
int McInfo3::getImei(char *buf, int size) { return text(devInfo.serial, buf, size); }
int McInfo3::getVersion1(char *buf, int size) { return text(devInfo.version1, buf, size); }
int McInfo3::getVersion2(char *buf, int size) { return text(devInfo.version2, buf, size); }
int McInfo3::getVersion3(char *buf, int size) { return text(devInfo.version3, buf, size); }
int McInfo3::getDate1(char *buf, int size) { return date(devInfo.date1, buf, size); }
int McInfo3::getDate2(char *buf, int size) { return date(devInfo.date2, buf, size); }
int McInfo3::getDate3(char *buf, int size) { return date(devInfo.date3, buf, size); }
