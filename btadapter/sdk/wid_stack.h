// The Bluetooth stack behind the SDK layer: the one interface through which
// the SDK classes reach the local Bluetooth device (inquiry, service
// discovery, RFCOMM client ports). The stack delivers its events on threads
// of its own through the receiver (WidStackSink) that an operation names.
//
// The interface object in use lives in the shared library Widstack, so the
// adapter library and any other module of the process see the same one. By
// default it is a stack that is absent: the driver interface does not open
// and every operation fails.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#  if defined(WIDSTACK_BUILD)
#    define WIDSTACK_API __declspec(dllexport)
#  else
#    define WIDSTACK_API __declspec(dllimport)
#  endif
#else
#  define WIDSTACK_API __attribute__((visibility("default")))
#endif

// A Bluetooth device address.
struct BtAddr {
    uint8_t b[6];
};

inline bool BtAddr_isZero(const BtAddr &a) {
    for (uint8_t b : a.b)
        if (b) return false;
    return true;
}

// A 128-bit service-class UUID, bytes in network order.
struct BtUuid {
    uint8_t b[16];
};

// A service record as the stack reports it.
struct WidRecordInfo {
    char name[128];  // service name, NUL-terminated
    int scn;         // RFCOMM server channel, or -1 when the record has none
};

// Port events (event bits of a port).
enum : uint32_t {
    WID_PORT_EV_CONNECTED = 0x200,
    WID_PORT_EV_CONNECT_ERR = 0x8000,  // connection failed or lost
};

// Receiver of the stack's events. Every call comes on a thread of the stack.
class WidStackSink {
public:
    virtual void deviceFound(const BtAddr &addr, const char *name) {}
    virtual void inquiryDone() {}
    virtual void discoveryDone(const BtAddr &addr, uint16_t result) {}
    virtual void portData(const void *bytes, int count) {}
    virtual void portEvent(uint32_t bits) {}

protected:
    ~WidStackSink() = default;
};

class WidStack {
public:
    // Driver interface: 0 when it opened, negative when there is no stack.
    virtual int open() = 0;
    virtual void close() = 0;
    // The API server (ConnectToServer of the API object): false when absent.
    virtual bool connectServer() = 0;
    // The local Bluetooth device is ready.
    virtual bool deviceReady() = 0;
    // Starts an inquiry whose results go to sink; false when it cannot start.
    virtual bool startInquiry(WidStackSink *sink) = 0;
    // Stops the inquiry of sink; no further inquiry event reaches it.
    virtual void stopInquiry(WidStackSink *sink) = 0;
    // Starts a discovery on the device for the class (null: all services).
    virtual bool startDiscovery(WidStackSink *sink, const BtAddr &addr, const BtUuid *cls) = 0;
    // The records of the last discovery on the device of that class (null:
    // all), at most max; their number.
    virtual int readRecords(const BtAddr &addr, const BtUuid *cls, WidRecordInfo *out,
                            int max) = 0;
    // RFCOMM interface registration of a server channel for a class.
    virtual bool assignScn(const BtUuid &cls, uint8_t scn) = 0;
    virtual bool registerSecurity(const char *serviceName) = 0;
    // Opens a client port; its events and data go to sink. The port's
    // number (above 0), or negative when the attempt cannot start.
    virtual int openPort(WidStackSink *sink, uint8_t scn, const BtAddr &addr, uint16_t mtu) = 0;
    // Closes the port; no further event of it starts. May be called from
    // within one of the port's own events.
    virtual void closePort(int port) = 0;
    // Writes to the port: 0 with *written set, or negative.
    virtual int write(int port, const void *bytes, int count, uint16_t *written) = 0;
    // Forgets sink everywhere and returns only when no call into it is
    // running any more; never called from within a call into sink.
    virtual void detach(WidStackSink *sink) = 0;

protected:
    ~WidStack() = default;
};

extern "C" {
// The stack in use (never null).
WIDSTACK_API WidStack *WidStack_get(void);
// Installs a stack for the whole process (null: the absent stack again).
// The object must stay valid while installed.
WIDSTACK_API void WidStack_install(WidStack *stack);
}
