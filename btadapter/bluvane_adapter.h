// The Bluetooth adapter object: one RFCOMM phone link through the Bluetooth
// stack, handed out as a Sock. The caller's thread runs the Sock operations;
// the stack's threads run the handlers. Every member is guarded by the
// object's recursive mutex, which the Sock operations hold for their whole
// body and release only while they wait.
#pragma once

#include <cstdint>

#include "hubkit/dax_mutex.h"
#include "hubkit/octet_ring_queue.h"
#include "hubkit/sock.h"
#include "wid_sdk.h"

struct BtDeviceEntry {
    BtAddr address;
    char name[256];
};

class BluvaneAdapter : public BtRfcommPort, public BtDeviceManager {
public:
    enum { kMaxDevices = 128, kRxQueueSize = 10240, kDefaultRxTimeout = 30000 };
    enum State { Idle = 0, Connecting = 1, Connected = 3 };

    // A new adapter for a service type (1 to 4) and a name filter; null when
    // memory runs out or the type is unknown.
    static BluvaneAdapter *create(int serviceType, const char *nameFilter);
    static BluvaneAdapter *fromSock(Sock *s) { return static_cast<BluvaneAdapter *>(s->obj); }

    Sock *sock() { return &sockTable; }

    // The Sock operations.
    void destroy();
    int connect();
    int disconnect();
    int send(const void *bytes, int count);
    int recv(void *buf, int max);
    int getsockopt(int level, int option, int *value);
    int setsockopt(int level, int option, const int *value);

    // For the library unload trace.
    const char *selectedName() const { return selName; }
    int linkState() const { return state; }
    int channel() const { return scn; }

protected:
    void OnDataArrived(const void *bytes, uint16_t count) override;
    void OnEventReceived(uint32_t bits) override;
    void OnDeviceFound(const BtAddr &addr, const char *name) override;
    void OnInquiryDone() override;
    void OnDiscoveryDone() override;

private:
    BluvaneAdapter() = default;
    ~BluvaneAdapter() override;

    void lock();
    void unlock();
    void pause(int ms);  // with the mutex released
    void clearSelection();
    int selectDevice();
    int chooseDevice();
    int discoverService();
    int connectRfcomm();
    void dumpRx(const char *bytes, int count);

    BtRfcommIf rfcommIf;

    BtDeviceEntry deviceTable[kMaxDevices];
    int deviceCount = 0;
    int inquiryPending = 0;
    int discoveryPending = 0;
    BtAddr selAddress{};
    char selName[256] = {};
    char serviceName[256] = {};
    uint8_t scn = 0;
    char nameFilter[64] = {};
    BtUuid serviceClass{};
    Sock sockTable{};
    int state = Idle;
    OctetRingQueue *rxQueue = nullptr;
    int rxTimeout = kDefaultRxTimeout;
    int traceRx = 0;
    DaxMutex *mutex = nullptr;
};
