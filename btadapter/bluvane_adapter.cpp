#include "bluvane_adapter.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "bluvane_lib.h"
#include "bv_os.h"
#include "hubkit/dax_vos.h"
#include "hubkit/hk_result.h"
#include "hubkit/ira_util.h"
#include "hubkit/mem_buf.h"
#include "hubkit/stdout.h"
#include "hubkit/str_util.h"

namespace {

const int kInquiryWaitMs = 9000;
const int kDiscoveryWaitMs = 12000;
const int kConnectWaitMs = 15000;
const int kPollMs = 100;
const int kRxStepMs = 10;
const int kAfterConnectMs = 1000;
const int kAfterDisconnectMs = 3000;
const int kMaxRecords = 8;
const uint16_t kMtu = 127;
const int kDumpPiece = 511;

const char kChooserLib[] = "Pairpick.dll";
const char kChooserEntry[] = "Pairpick_dlg";
typedef int (*PairpickDlgFn)(void *parent, const char *deviceList, char *address, int size);

bool serviceUuid16(int type, uint16_t *uuid16) {
    switch (type) {
    case 1: *uuid16 = 0x1101; return true;  // Serial Port
    case 2: *uuid16 = 0x1106; return true;  // OBEX File Transfer
    case 3: *uuid16 = 0x1104; return true;  // IrMC Sync
    case 4: *uuid16 = 0x1105; return true;  // OBEX Object Push
    default: return false;
    }
}

bool sameAddr(const BtAddr &a, const BtAddr &b) { return std::memcmp(a.b, b.b, 6) == 0; }

// ---- the Sock words ----------------------------------------------------------

void sDestroy(Sock *s) { BluvaneAdapter::fromSock(s)->destroy(); }
int sW3(Sock *) { return 0; }
int sConnect(Sock *s, int, int, int) { return BluvaneAdapter::fromSock(s)->connect(); }
int sDisconnect(Sock *s, int, int) { return BluvaneAdapter::fromSock(s)->disconnect(); }
int sSend(Sock *s, const void *buf, int len, int) {
    return BluvaneAdapter::fromSock(s)->send(buf, len);
}
int sRecv(Sock *s, void *buf, int max, int) { return BluvaneAdapter::fromSock(s)->recv(buf, max); }
int sGetOpt(Sock *s, int level, int opt, int *value, int) {
    return BluvaneAdapter::fromSock(s)->getsockopt(level, opt, value);
}
int sSetOpt(Sock *s, int level, int opt, int *value, int) {
    return BluvaneAdapter::fromSock(s)->setsockopt(level, opt, value);
}

}  // namespace

BluvaneAdapter *BluvaneAdapter::create(int serviceType, const char *filter) {
    uint16_t uuid16 = 0;
    if (!serviceUuid16(serviceType, &uuid16)) return nullptr;
    BluvaneAdapter *a = new (std::nothrow) BluvaneAdapter;
    if (!a) return nullptr;
    a->mutex = DaxMutex_new();
    a->rxQueue = OctetRingQueue_new(kRxQueueSize);
    if (!a->mutex || !a->rxQueue) {
        DaxMutex *m = a->mutex;
        OctetRingQueue_delete(a->rxQueue);
        delete a;
        DaxMutex_delete(m);
        return nullptr;
    }
    // An adapter beyond the table's slots works but is not known to the
    // library unload.
    BluvaneLib_enter(a);
    Stdout_printf("WidCom(%d): new metex=%d\n", __LINE__,
                  static_cast<int>(reinterpret_cast<intptr_t>(a->mutex)));
    std::memset(a->deviceTable, 0, sizeof a->deviceTable);
    a->clearSelection();
    a->serviceName[0] = '\0';
    a->scn = 0;
    a->deviceCount = a->inquiryPending = a->discoveryPending = 0;
    a->state = Idle;
    a->traceRx = 0;
    a->rxTimeout = kDefaultRxTimeout;
    a->serviceClass = BtUuid_fromUuid16(uuid16);
    if (filter && *filter) StrUtil_strxfrm(a->nameFilter, filter, sizeof a->nameFilter);
    std::memset(&a->sockTable, 0, sizeof a->sockTable);
    a->sockTable.obj = a;
    a->sockTable.destroy = sDestroy;
    a->sockTable.w3 = sW3;
    a->sockTable.connect = sConnect;
    a->sockTable.disconnect = sDisconnect;
    a->sockTable.send = sSend;
    a->sockTable.recv = sRecv;
    a->sockTable.getsockopt = sGetOpt;
    a->sockTable.setsockopt = sSetOpt;
    return a;
}

BluvaneAdapter::~BluvaneAdapter() {
    // No handler may run into a half-destroyed object: the stack forgets the
    // port and the device manager and lets running handlers end first.
    StopInquiry();
    Close();
    DetachPort();
    DetachManager();
}

void BluvaneAdapter::lock() { DaxMutex_lock(mutex, -1); }

void BluvaneAdapter::unlock() { DaxMutex_unlock(mutex); }

void BluvaneAdapter::pause(int ms) {
    unlock();
    DaxVos_delay(ms);
    lock();
}

void BluvaneAdapter::clearSelection() {
    std::memset(&selAddress, 0, sizeof selAddress);
    selName[0] = '\0';
}

// ---- Sock operations -----------------------------------------------------------

void BluvaneAdapter::destroy() {
    lock();
    if (state == Connected) disconnect();
    OctetRingQueue_delete(rxQueue);
    rxQueue = nullptr;
    BluvaneLib_remove(this);
    DaxMutex *m = mutex;
    // The mutex is let go before the object is freed, so that a handler
    // that waits for it on a stack thread can end (it finds the link idle)
    // before the stack forgets the object.
    unlock();
    delete this;
    Stdout_printf("WidCom(%d): delete metex=%d\n", __LINE__,
                  static_cast<int>(reinterpret_cast<intptr_t>(m)));
    DaxMutex_delete(m);
}

int BluvaneAdapter::disconnect() {
    lock();
    if (state != Idle) {
        Stdout_printf("WidCom(%d): disc, thread-id=%d\n", __LINE__,
                      static_cast<int>(BvOs_get()->threadId()));
        Close();
        state = Idle;
        pause(kAfterDisconnectMs);
    }
    unlock();
    return 0;
}

int BluvaneAdapter::send(const void *bytes, int count) {
    lock();
    int r = 0;
    if (state == Connected && bytes && count > 0) {
        uint16_t written = 0;
        if (Write(bytes, static_cast<uint16_t>(count), &written) != SUCCESS)
            r = HK_ERR_TIMEOUT;
        else
            r = written;
    }
    unlock();
    return r;
}

int BluvaneAdapter::recv(void *buf, int max) {
    lock();
    if (state != Connected || !buf || max <= 0) {
        unlock();
        return 0;
    }
    char *out = static_cast<char *>(buf);
    int n = OctetRingQueue_get(rxQueue, out, max);
    if (n > 0) {
        dumpRx(out, n);
        unlock();
        return n;
    }
    const uint64_t deadline = DaxVos_now() + static_cast<uint64_t>(rxTimeout);
    if (DaxVos_now() >= deadline) {
        unlock();
        return HK_ERR_TIMEOUT;
    }
    for (;;) {
        pause(kRxStepMs);
        n = OctetRingQueue_get(rxQueue, out, max);
        if (n > 0) {
            dumpRx(out, n);
            unlock();
            return n;
        }
        if (state != Connected) {
            unlock();
            return 0;
        }
        if (DaxVos_now() >= deadline) {
            unlock();
            return HK_ERR_TIMEOUT;
        }
    }
}

int BluvaneAdapter::getsockopt(int level, int option, int *value) {
    if (level != SOCK_SOL) return HK_ERR_UNKNOWN_OPTION;
    lock();
    int r = 0;
    switch (option) {
    case SOCK_OPT_TRACE_RX:
        if (value) *value = traceRx;
        break;
    case SOCK_OPT_IGNORED:
        if (value) *value = 0;
        break;
    case SOCK_OPT_RX_TIMEOUT:
        if (value) *value = rxTimeout;
        break;
    default:
        r = HK_ERR_UNKNOWN_OPTION;
    }
    unlock();
    return r;
}

int BluvaneAdapter::setsockopt(int level, int option, const int *value) {
    if (level != SOCK_SOL) return HK_ERR_UNKNOWN_OPTION;
    if (option != SOCK_OPT_TRACE_RX && option != SOCK_OPT_IGNORED && option != SOCK_OPT_RX_TIMEOUT)
        return HK_ERR_UNKNOWN_OPTION;
    if (!value) return option == SOCK_OPT_IGNORED ? 0 : HK_ERR_UNKNOWN_OPTION;
    lock();
    if (option == SOCK_OPT_TRACE_RX)
        traceRx = *value != 0;
    else if (option == SOCK_OPT_RX_TIMEOUT)
        rxTimeout = *value < SOCK_MIN_RX_TIMEOUT ? SOCK_MIN_RX_TIMEOUT : *value;
    unlock();
    return 0;
}

void BluvaneAdapter::dumpRx(const char *bytes, int count) {
    if (!traceRx) return;
    char piece[kDumpPiece + 1];
    for (int at = 0; at < count; at += kDumpPiece) {
        const int n = count - at < kDumpPiece ? count - at : kDumpPiece;
        std::memcpy(piece, bytes + at, static_cast<size_t>(n));
        piece[n] = '\0';
        Stdout_printf("%s", piece);
    }
}

// ---- connect -----------------------------------------------------------------

int BluvaneAdapter::connect() {
    lock();
    if (state == Connected) {
        unlock();
        return 0;
    }
    if (!BtAddr_isZero(selAddress)) {
        Stdout_printf("WidBt(%d): retry prev dev conn (%s, %s, %d)...", __LINE__, selName,
                      serviceName, scn);
        if (connectRfcomm() == 0) {
            Stdout_printf("WidCom(%d): conn succ\n", __LINE__);
            unlock();
            return 0;
        }
    }
    clearSelection();
    int r = selectDevice();
    if (r == 0) r = discoverService();
    if (r == 0) r = connectRfcomm();
    if (r != 0) {
        BluvaneLib_forgetLatest(selAddress, selName);
        clearSelection();
        unlock();
        return r;
    }
    BluvaneLib_storeLatest(selAddress, selName);
    unlock();
    return 0;
}

int BluvaneAdapter::selectDevice() {
    if (BluvaneLib_readLatest(&selAddress, selName) == 0) {
        Stdout_printf("WidBt(%d): Use latest-dev: %s: ", __LINE__, selName);
        Stdout_dump(selAddress.b, 6);
        return 0;
    }
    Stdout_printf("WidBt(%d): Inquiring...\n", __LINE__);
    std::memset(deviceTable, 0, sizeof deviceTable);
    deviceCount = 0;
    if (!StartInquiry()) {
        Stdout_printf("WidCom(%d): StartInQuiry fail, maybe no bt-dev\n", __LINE__);
        return HK_ERR_FAILED;
    }
    inquiryPending = 1;
    const uint64_t deadline = DaxVos_now() + kInquiryWaitMs;
    while (inquiryPending && DaxVos_now() < deadline) pause(kPollMs);
    if (inquiryPending) {
        inquiryPending = 0;
        StopInquiry();
    }
    if (deviceCount == 0) return HK_ERR_NOTHING_FOUND;
    if (deviceCount == 1) {
        selAddress = deviceTable[0].address;
        StrUtil_strxfrm(selName, deviceTable[0].name, sizeof selName);
    } else {
        const int r = chooseDevice();
        if (r != 0) return r;
    }
    Stdout_printf("WidBt(%d): Dev selected: %s: ", __LINE__, selName);
    Stdout_dump(selAddress.b, 6);
    return 0;
}

int BluvaneAdapter::chooseDevice() {
    MemBuf *list = MemBuf_new(10240, 512);
    if (!list) return HK_ERR_FAILED;
    AbsFile *f = MemBuf_file(list);
    for (int i = 0; i < deviceCount; ++i) {
        char hex[14];
        IraUtil_bufToIra(deviceTable[i].address.b, 6, hex, sizeof hex);
        f->printf(f, "%s;%s  (", hex, deviceTable[i].name);
        for (int k = 0; k < 6; ++k) f->printf(f, "%s%02x", k ? ":" : "", deviceTable[i].address.b[k]);
        f->printf(f, ")\r\n");
    }
    unlock();

    char chosen[14] = {};
    int r = HK_ERR_FAILED;
    const BvOs *os = BvOs_get();
    void *lib = os->loadLibrary(kChooserLib);
    if (lib) {
        auto dlg = reinterpret_cast<PairpickDlgFn>(os->getProc(lib, kChooserEntry));
        if (dlg) {
            const int answer = dlg(nullptr, MemBuf_buf(list), chosen, sizeof chosen);
            r = answer == -1 ? HK_ERR_CANCELLED : answer < 0 ? HK_ERR_FAILED : HK_OK;
        }
    }
    MemBuf_delete(list);
    if (lib) os->freeLibrary(lib);
    lock();
    if (r != 0) return r;

    chosen[sizeof chosen - 1] = '\0';
    uint8_t bytes[8] = {};
    if (IraUtil_iraToBuf(chosen, bytes, sizeof bytes) < 6) return HK_ERR_NO_DEVICE;
    for (int i = 0; i < deviceCount; ++i) {
        if (std::memcmp(deviceTable[i].address.b, bytes, 6) == 0) {
            selAddress = deviceTable[i].address;
            StrUtil_strxfrm(selName, deviceTable[i].name, sizeof selName);
            return 0;
        }
    }
    return HK_ERR_NO_DEVICE;
}

int BluvaneAdapter::discoverService() {
    Stdout_printf("WidBt(%d): Discovering...\n", __LINE__);
    if (!StartDiscovery(selAddress, &serviceClass)) return HK_ERR_FAILED;
    discoveryPending = 1;
    const uint64_t deadline = DaxVos_now() + kDiscoveryWaitMs;
    while (discoveryPending && DaxVos_now() < deadline) pause(kPollMs);
    if (discoveryPending) {
        Stdout_printf("WidBt(%d): Discovery fail\n", __LINE__);
        discoveryPending = 0;
        return HK_ERR_NOT_FOUND;
    }
    uint16_t result = 0;
    GetLastDiscoveryResult(&selAddress, &result);
    if (result != 0) {
        Stdout_printf("WidBt(%d): Discovery err result: %d\n", __LINE__, result);
        return HK_ERR_NOT_FOUND;
    }
    Stdout_printf("WidBt(%d): Find best result...\n", __LINE__);
    BtServiceRecord records[kMaxRecords];
    const int n = ReadDiscoveryRecords(selAddress, kMaxRecords, records, &serviceClass);
    if (n <= 0) {
        Stdout_printf("WidBt(%d): Found none\n", __LINE__);
        return HK_ERR_NOT_FOUND;
    }
    for (int i = 0; i < n; ++i)
        Stdout_printf("WidBt(%d): %d: Svc(%s)\n", __LINE__, i, records[i].m_service_name);
    int pick = -1;
    for (int i = 0; i < n && pick < 0; ++i) {
        if (!nameFilter[0] || StrUtil_stristr(records[i].m_service_name, nameFilter)) pick = i;
    }
    if (pick < 0) {
        Stdout_printf("WidBt(%d): Found none\n", __LINE__);
        return HK_ERR_NOT_FOUND;
    }
    StrUtil_strxfrm(serviceName, records[pick].m_service_name, sizeof serviceName);
    if (!records[pick].FindRfcommScn(&scn)) {
        Stdout_printf("WidBt(%d): Get SCN in discovery result fail\n", __LINE__);
        return HK_ERR_FAILED;
    }
    Stdout_printf("WidBt(%d): Select: SVC(%s), SCN(%d)\n", __LINE__, serviceName, scn);
    return 0;
}

int BluvaneAdapter::connectRfcomm() {
    if (!rfcommIf.AssignScnValue(serviceClass, scn)) return HK_ERR_FAILED;
    if (!rfcommIf.SetSecurityLevel(serviceName, 0, false)) return HK_ERR_FAILED;
    Stdout_printf("WidBt(%d): conn, thread-id=%d\n", __LINE__,
                  static_cast<int>(BvOs_get()->threadId()));
    if (OpenClient(scn, selAddress, kMtu) != SUCCESS) return HK_ERR_FAILED;
    state = Connecting;
    const uint64_t deadline = DaxVos_now() + kConnectWaitMs;
    while (state == Connecting && DaxVos_now() < deadline) pause(kPollMs);
    if (state == Idle) return HK_ERR_CONN_REFUSED;
    if (state == Connecting) {
        state = Idle;
        Close();
        return HK_ERR_TIMEOUT;
    }
    pause(kAfterConnectMs);
    return 0;
}

// ---- handlers (stack threads) ------------------------------------------------

void BluvaneAdapter::OnDeviceFound(const BtAddr &addr, const char *name) {
    lock();
    if (deviceCount >= kMaxDevices) {
        Stdout_printf("WidCom(%d): too much bluetooth device found\n", __LINE__);
        unlock();
        return;
    }
    char entryName[256];
    StrUtil_strxfrm(entryName, name ? name : "unknown", sizeof entryName);
    for (int i = 0; i < deviceCount; ++i) {
        if (sameAddr(deviceTable[i].address, addr) && std::strcmp(deviceTable[i].name, entryName) == 0) {
            Stdout_printf("WidCom(%d): dev(%s) repeat, ignored\n", __LINE__, entryName);
            unlock();
            return;
        }
    }
    BtDeviceEntry &e = deviceTable[deviceCount];
    e.address = addr;
    std::memcpy(e.name, entryName, sizeof e.name);
    Stdout_printf("WidBt(%d): Found dev: %s: ", __LINE__, e.name);
    Stdout_dump(e.address.b, 6);
    ++deviceCount;
    unlock();
}

void BluvaneAdapter::OnInquiryDone() {
    lock();
    inquiryPending = 0;
    unlock();
}

void BluvaneAdapter::OnDiscoveryDone() {
    lock();
    discoveryPending = 0;
    unlock();
}

void BluvaneAdapter::OnDataArrived(const void *bytes, uint16_t count) {
    lock();
    if (state == Connected && rxQueue)
        OctetRingQueue_put(rxQueue, bytes, count);
    else
        Stdout_printf("WidBt(%d): rx data on err status\n", __LINE__);
    unlock();
}

void BluvaneAdapter::OnEventReceived(uint32_t bits) {
    lock();
    if (bits & WID_PORT_EV_CONNECTED) {
        if (state == Connecting)
            state = Connected;
        else
            Stdout_printf("WidBt(%d): conn-cnf on err status\n", __LINE__);
    } else if (bits & WID_PORT_EV_CONNECT_ERR) {
        if (state != Idle) {
            Stdout_printf("WidBt(%d): disc-ind (SCN=%d)\n", __LINE__, scn);
            state = Idle;
            Close();
        } else {
            Stdout_printf("WidBt(%d): disc-ind, but already in IDLE\n", __LINE__);
        }
    } else {
        Stdout_printf("WidBt(%d): OnEventReceived(%08x), but not care\n", __LINE__,
                      static_cast<unsigned>(bits));
    }
    unlock();
}
