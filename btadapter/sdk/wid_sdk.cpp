#include "wid_sdk.h"

#include <cstring>

#include "hubkit/dax_vos.h"

namespace {
const uint8_t kBaseUuid[16] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                               0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB};
const int kReadyTries = 20;
const int kReadyPauseMs = 1000;
}  // namespace

int WidSdk_init() { return WidStack_get()->open(); }

void WidSdk_close() { WidStack_get()->close(); }

BtUuid BtUuid_fromUuid16(uint16_t uuid16) {
    BtUuid u;
    std::memcpy(u.b, kBaseUuid, sizeof u.b);
    u.b[2] = static_cast<uint8_t>(uuid16 >> 8);
    u.b[3] = static_cast<uint8_t>(uuid16);
    return u;
}

bool CWBtAPI::ConnectToServer() {
    if (!connected_) connected_ = WidStack_get()->connectServer();
    return connected_;
}

bool CWBtAPI::BtmDeviceIsReady() { return connected_ && WidStack_get()->deviceReady(); }

BtServiceRecord::BtServiceRecord() { m_service_name[0] = '\0'; }

bool BtServiceRecord::FindRfcommScn(uint8_t *scn) const {
    if (scn_ < 0 || scn_ > 255) return false;
    if (scn) *scn = static_cast<uint8_t>(scn_);
    return true;
}

// ---- device manager ---------------------------------------------------------

void BtDeviceManager::Sink::deviceFound(const BtAddr &addr, const char *name) {
    owner_->OnDeviceFound(addr, name);
}

void BtDeviceManager::Sink::inquiryDone() { owner_->OnInquiryDone(); }

void BtDeviceManager::Sink::discoveryDone(const BtAddr &addr, uint16_t result) {
    {
        std::lock_guard<hk::Mutex> g(owner_->resultLock_);
        owner_->lastAddr_ = addr;
        owner_->lastResult_ = result;
    }
    owner_->OnDiscoveryDone();
}

BtDeviceManager::BtDeviceManager() : sink_(this) {}

BtDeviceManager::~BtDeviceManager() {
    DetachManager();
    delete api_;
}

void BtDeviceManager::DetachManager() {
    WidStack *stack = WidStack_get();
    stack->stopInquiry(&sink_);
    stack->detach(&sink_);
}

bool BtDeviceManager::StartInquiry() {
    if (!api_) api_ = new CWBtAPI;
    if (!api_->ConnectToServer()) return false;
    bool ready = false;
    for (int i = 0; i < kReadyTries; ++i) {
        if (api_->BtmDeviceIsReady()) {
            ready = true;
            break;
        }
        DaxVos_delay(kReadyPauseMs);
    }
    if (!ready) return false;
    return WidStack_get()->startInquiry(&sink_);
}

void BtDeviceManager::StopInquiry() { WidStack_get()->stopInquiry(&sink_); }

bool BtDeviceManager::StartDiscovery(const BtAddr &addr, const BtUuid *cls) {
    {
        std::lock_guard<hk::Mutex> g(resultLock_);
        lastResult_ = 0xFFFF;
    }
    return WidStack_get()->startDiscovery(&sink_, addr, cls);
}

uint16_t BtDeviceManager::GetLastDiscoveryResult(BtAddr *addr, uint16_t *result) {
    std::lock_guard<hk::Mutex> g(resultLock_);
    if (addr) *addr = lastAddr_;
    if (result) *result = lastResult_;
    return lastResult_;
}

int BtDeviceManager::ReadDiscoveryRecords(const BtAddr &addr, int max, BtServiceRecord *records,
                                          const BtUuid *cls) {
    if (!records || max <= 0) return 0;
    WidRecordInfo info[16];
    if (max > 16) max = 16;
    int n = WidStack_get()->readRecords(addr, cls, info, max);
    if (n < 0) return 0;
    if (n > max) n = max;
    for (int i = 0; i < n; ++i) {
        std::memcpy(records[i].m_service_name, info[i].name, sizeof records[i].m_service_name);
        records[i].m_service_name[sizeof records[i].m_service_name - 1] = '\0';
        records[i].scn_ = info[i].scn;
    }
    return n;
}

// ---- RFCOMM interface --------------------------------------------------------

bool BtRfcommIf::AssignScnValue(const BtUuid &cls, uint8_t scn) {
    return WidStack_get()->assignScn(cls, scn);
}

bool BtRfcommIf::SetSecurityLevel(const char *serviceName, uint8_t, bool) {
    return WidStack_get()->registerSecurity(serviceName ? serviceName : "");
}

// ---- RFCOMM port -------------------------------------------------------------

void BtRfcommPort::Sink::portData(const void *bytes, int count) {
    owner_->OnDataArrived(bytes, static_cast<uint16_t>(count));
}

void BtRfcommPort::Sink::portEvent(uint32_t bits) { owner_->OnEventReceived(bits); }

BtRfcommPort::BtRfcommPort() : sink_(this) {}

BtRfcommPort::~BtRfcommPort() { DetachPort(); }

void BtRfcommPort::DetachPort() {
    Close();
    WidStack_get()->detach(&sink_);
}

BtRfcommPort::PortResult BtRfcommPort::OpenClient(uint8_t scn, const BtAddr &addr, uint16_t mtu) {
    std::lock_guard<hk::Mutex> g(portLock_);
    if (port_ > 0) return ALREADY_OPENED;
    const int port = WidStack_get()->openPort(&sink_, scn, addr, mtu);
    if (port <= 0) return FAILED;
    port_ = port;
    return SUCCESS;
}

BtRfcommPort::PortResult BtRfcommPort::Close() {
    int port;
    {
        std::lock_guard<hk::Mutex> g(portLock_);
        port = port_;
        port_ = 0;
    }
    if (port <= 0) return NOT_OPENED;
    WidStack_get()->closePort(port);
    return SUCCESS;
}

BtRfcommPort::PortResult BtRfcommPort::Write(const void *bytes, uint16_t count,
                                             uint16_t *written) {
    if (written) *written = 0;
    int port;
    {
        std::lock_guard<hk::Mutex> g(portLock_);
        port = port_;
    }
    if (port <= 0) return NOT_OPENED;
    return WidStack_get()->write(port, bytes, count, written) == 0 ? SUCCESS : FAILED;
}
