// A simulated Bluetooth stack behind the SDK layer, installed through the
// stack interface (WidStack_install): devices in range with their service
// records, a remote end on each RFCOMM link, events delivered from two
// threads of its own (the API thread for inquiry and discovery, the port
// thread for port events and data), and faults on demand.
//
// Time is the virtual clock's: an event is due at a virtual time, and a
// pause of any thread on the clock returns only when every event that fell
// due meanwhile has been handed over (so waits of the system see the events
// at their virtual times and cost no real time).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include "hubkit/hk_thread.h"
#include <vector>

#include "virtual_clock.h"
#include "wid_stack.h"

namespace qt_sim {

class PhoneSim;

// The far end of an RFCOMM link.
class SimPeer {
public:
    virtual ~SimPeer() = default;
    // Bytes the host wrote.
    virtual void fromHost(const std::string &bytes) = 0;
    // Up to max bytes the peer sends now (empty: nothing).
    virtual std::string toHost(size_t max) = 0;
};

// The phone simulator as the far end (its line is up from the start).
class PhonePeer : public SimPeer {
public:
    explicit PhonePeer(PhoneSim &phone);
    void fromHost(const std::string &bytes) override;
    std::string toHost(size_t max) override;

private:
    PhoneSim &phone_;
};

struct SimRecord {
    std::string name;
    int scn = 1;              // -1: the record has no RFCOMM channel
    uint16_t uuid16 = 0x1101;  // service class
};

struct SimDevice {
    enum Answer { Accept, Refuse, Silent };
    BtAddr address{};
    std::string name;
    bool named = true;         // false: reported without a name
    std::vector<SimRecord> records;
    Answer answer = Accept;    // to an RFCOMM connection attempt
    uint32_t connectMs = 200;  // until the answer
    std::vector<std::string> alsoReportedAs;  // further reports of the inquiry
    std::string greeting;      // sent just before the connected event
    SimPeer *peer = nullptr;   // the far end of its links
};

BtAddr btAddr(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t e, uint8_t f);

class SimBtStack final : public WidStack {
public:
    // Installs itself as the process's stack and hooks the clock's pauses.
    explicit SimBtStack(qt_test::VirtualClock &clock);
    ~SimBtStack();
    SimBtStack(const SimBtStack &) = delete;
    SimBtStack &operator=(const SimBtStack &) = delete;

    void addDevice(const SimDevice &d);
    void clearDevices();

    // ---- faults and timing (set before the operation) -----------------------
    bool absent = false;             // no driver, no API server
    int notReadyAsks = 0;            // the device answers "not ready" so often
    bool inquiryStartFails = false;
    bool inquiryNeverEnds = false;
    uint32_t inquiryMs = 2000;       // until the inquiry-complete event
    uint32_t foundStepMs = 200;      // between device reports
    bool discoveryStartFails = false;
    bool discoveryNeverEnds = false;
    uint16_t discoveryResult = 0;
    uint32_t discoveryMs = 500;
    bool assignScnFails = false;
    bool securityFails = false;
    bool openPortFails = false;
    bool writeFails = false;

    // Events on the open ports after ms on the clock.
    void portEventAfter(uint32_t ms, uint32_t bits);
    // Bytes to the host on the open ports after ms.
    void dataAfter(uint32_t ms, const std::string &bytes);
    // The far end drops the link after ms (event 0x8000).
    void dropLinkAfter(uint32_t ms) { portEventAfter(ms, WID_PORT_EV_CONNECT_ERR); }

    // ---- observation ---------------------------------------------------------
    int opens() const;
    int closes() const;
    int inquiries() const;
    int inquiryStops() const;
    int discoveries() const;
    int portOpens() const;
    int portCloses() const;
    int openPortCount() const;
    uint8_t lastScn() const;
    uint16_t lastMtu() const;
    BtAddr lastPortAddress() const;
    uint16_t lastDiscoveryClass() const;  // 16-bit class of the last discovery
    std::vector<std::string> securityNames() const;
    std::string written() const;          // all bytes the host wrote
    // Threads that delivered events (never the caller's).
    std::set<unsigned long> eventThreads() const;

    // WidStack
    int open() override;
    void close() override;
    bool connectServer() override;
    bool deviceReady() override;
    bool startInquiry(WidStackSink *sink) override;
    void stopInquiry(WidStackSink *sink) override;
    bool startDiscovery(WidStackSink *sink, const BtAddr &addr, const BtUuid *cls) override;
    int readRecords(const BtAddr &addr, const BtUuid *cls, WidRecordInfo *out, int max) override;
    bool assignScn(const BtUuid &cls, uint8_t scn) override;
    bool registerSecurity(const char *serviceName) override;
    int openPort(WidStackSink *sink, uint8_t scn, const BtAddr &addr, uint16_t mtu) override;
    void closePort(int port) override;
    int write(int port, const void *bytes, int count, uint16_t *written) override;
    void detach(WidStackSink *sink) override;

private:
    enum Lane { Api = 0, Port = 1 };
    struct Item {
        uint64_t due;
        uint64_t seq;
        WidStackSink *sink;
        int port;       // 0: not a port event
        bool inquiry;   // an inquiry event (dropped by stopInquiry)
        bool connects;  // the port's connected event
        std::function<void(WidStackSink *)> call;
    };
    struct OpenPort {
        WidStackSink *sink;
        BtAddr address;
        bool connected = false;
    };

    void schedule(Lane lane, uint32_t afterMs, WidStackSink *sink, int port, bool inquiry,
                  std::function<void(WidStackSink *)> call, bool connects = false);
    void run(Lane lane);
    // Takes the next due item of a lane; false when none.
    bool takeDue(Lane lane, Item *out);
    // Queues what the far ends of the connected ports send now.
    void pollPeersLocked();
    bool hasDueLocked(Lane lane);
    void afterSleep();
    const SimDevice *deviceLocked(const BtAddr &addr) const;
    void dropPortItemsLocked(int port);

    qt_test::VirtualClock &clock_;
    mutable hk::Mutex m_;
    hk::CondVar cv_;
    bool stopping_ = false;
    std::deque<Item> lanes_[2];
    WidStackSink *busy_[2] = {nullptr, nullptr};
    uint64_t passRequested_[2] = {0, 0};
    uint64_t passDone_[2] = {0, 0};
    uint64_t seq_ = 0;
    std::vector<SimDevice> devices_;
    std::map<int, OpenPort> ports_;
    int nextPort_ = 1;
    hk::Thread threads_[2];

    int opens_ = 0, closes_ = 0, inquiries_ = 0, inquiryStops_ = 0, discoveries_ = 0;
    int portOpens_ = 0, portCloses_ = 0;
    uint8_t lastScn_ = 0;
    uint16_t lastMtu_ = 0;
    BtAddr lastPortAddress_{};
    uint16_t lastDiscoveryClass_ = 0;
    std::vector<std::string> securityNames_;
    std::string written_;
    std::set<unsigned long> eventThreads_;
};

}  // namespace qt_sim
