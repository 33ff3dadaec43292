// The Bluetooth SDK layer that the adapter is built on: the API object, the
// device manager (inquiry, service discovery, service records), the RFCOMM
// interface (server channel and security registration) and the RFCOMM
// client port (one connection with data and event handlers). All of it
// goes to the stack installed in Widstack (wid_stack.h); the handlers run
// on the stack's threads.
#pragma once

#include <cstdint>
#include <mutex>

#include "hubkit/hk_thread.h"

#include "wid_stack.h"

// Opens and closes the driver interface: 0, or negative without a stack.
int WidSdk_init();
void WidSdk_close();

// The service-class UUID of a 16-bit Bluetooth UUID on the base UUID
// 0000xxxx-0000-1000-8000-00805F9B34FB.
BtUuid BtUuid_fromUuid16(uint16_t uuid16);

// The API object: the connection to the stack's API server.
class CWBtAPI {
public:
    bool ConnectToServer();
    bool BtmDeviceIsReady();
    bool connected() const { return connected_; }

private:
    bool connected_ = false;
};

// One service record of a discovery.
class BtServiceRecord {
public:
    BtServiceRecord();
    // The service name, NUL-terminated.
    char m_service_name[128];
    // The RFCOMM server channel; false when the record has none.
    bool FindRfcommScn(uint8_t *scn) const;

private:
    friend class BtDeviceManager;
    int scn_ = -1;
};

class BtDeviceManager {
public:
    BtDeviceManager();
    virtual ~BtDeviceManager();
    BtDeviceManager(const BtDeviceManager &) = delete;
    BtDeviceManager &operator=(const BtDeviceManager &) = delete;

    // Connects the API object when needed, registers the inquiry handlers,
    // waits until the local device is ready (asked once a second, at most
    // 20 times) and starts the inquiry; false when that fails.
    bool StartInquiry();
    // Removes the inquiry handlers and stops the inquiry.
    void StopInquiry();
    // Registers the discovery handler and starts a discovery for the class
    // (null: all services); false when it cannot start.
    bool StartDiscovery(const BtAddr &addr, const BtUuid *cls);
    // The result of the last discovery event (0 success); writes the
    // address that the event named into addr.
    uint16_t GetLastDiscoveryResult(BtAddr *addr, uint16_t *result);
    // At most max records of the class from the last discovery on addr.
    int ReadDiscoveryRecords(const BtAddr &addr, int max, BtServiceRecord *records,
                             const BtUuid *cls);

protected:
    // Forgets the handlers at the stack and waits until none of them runs;
    // a derived object calls it first in its destructor.
    void DetachManager();

    virtual void OnDeviceFound(const BtAddr &addr, const char *name) {}
    virtual void OnInquiryDone() {}
    virtual void OnDiscoveryDone() {}

private:
    class Sink final : public WidStackSink {
    public:
        explicit Sink(BtDeviceManager *owner) : owner_(owner) {}
        void deviceFound(const BtAddr &addr, const char *name) override;
        void inquiryDone() override;
        void discoveryDone(const BtAddr &addr, uint16_t result) override;

    private:
        BtDeviceManager *owner_;
    };

    Sink sink_;
    CWBtAPI *api_ = nullptr;
    hk::Mutex resultLock_;  // the last discovery event, written by the stack
    BtAddr lastAddr_{};
    uint16_t lastResult_ = 0xFFFF;
};

class BtRfcommIf {
public:
    bool AssignScnValue(const BtUuid &cls, uint8_t scn);
    bool SetSecurityLevel(const char *serviceName, uint8_t level, bool isServer);
};

class BtRfcommPort {
public:
    enum PortResult { SUCCESS = 0, ALREADY_OPENED = 1, NOT_OPENED = 2, FAILED = 3 };

    BtRfcommPort();
    virtual ~BtRfcommPort();
    BtRfcommPort(const BtRfcommPort &) = delete;
    BtRfcommPort &operator=(const BtRfcommPort &) = delete;

    // Starts a client connection; its outcome arrives as port events.
    PortResult OpenClient(uint8_t scn, const BtAddr &addr, uint16_t mtu);
    PortResult Close();
    PortResult Write(const void *bytes, uint16_t count, uint16_t *written);

protected:
    // Forgets the handlers at the stack and waits until none of them runs;
    // a derived object calls it first in its destructor.
    void DetachPort();

    virtual void OnDataArrived(const void *bytes, uint16_t count) {}
    virtual void OnEventReceived(uint32_t bits) {}

private:
    class Sink final : public WidStackSink {
    public:
        explicit Sink(BtRfcommPort *owner) : owner_(owner) {}
        void portData(const void *bytes, int count) override;
        void portEvent(uint32_t bits) override;

    private:
        BtRfcommPort *owner_;
    };

    Sink sink_;
    hk::Mutex portLock_;
    int port_ = 0;  // the stack's port number, 0 when closed
};
