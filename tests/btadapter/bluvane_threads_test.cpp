// The adapter while the stack's threads deliver events and data: the caller
// sends and receives on one adapter while another adapter inquires and
// discovers on a second thread and the port gets events it does not care
// about; an adapter destroyed while its far end keeps sending. This suite
// also runs under ThreadSanitizer.
#include <atomic>
#include <string>
#include <thread>

#include "hubkit/hk_result.h"
#include "hubkit/hk_thread.h"

#include "bluvane_lib.h"
#include "hubkit/dax_vos.h"
#include "bv_fixture.h"

namespace bv_test {
namespace {

// A far end that never stops sending.
class FloodPeer : public qt_sim::SimPeer {
public:
    void fromHost(const std::string &) override {}
    std::string toHost(size_t max) override { return std::string(max < 64 ? max : 64, 'x'); }
};

TEST_F(BluvaneTest, CallerTrafficWhileStackThreadsDeliverEvents) {
    EchoPeer echo;
    qt_sim::SimDevice d = phone("Phone", 0x01);
    d.peer = &echo;
    stack.addDevice(d);
    Sock *a = newAdapter();
    ASSERT_EQ(connect(a), 0);
    int t = 45000;
    a->setsockopt(a, 0xFFFF, 0x1006, &t, 4);
    // An OBEX adapter finds the phone but not its service, again and again.
    Sock *b = newAdapter(2);

    std::atomic<unsigned long> otherId{0};
    hk::Thread other([&] {
        otherId = hk::thisThreadId();
        for (int i = 0; i < 8; ++i) EXPECT_EQ(connect(b), HK_ERR_NOT_FOUND);
    });
    hk::Thread noise([&] {
        for (int i = 0; i < 100; ++i) {
            stack.portEventAfter(0, 0x4);
            std::this_thread::yield();
        }
    });

    std::string got;
    std::string sent;
    for (int i = 0; i < 200; ++i) {
        const std::string msg = "AT+MSG=" + std::to_string(i) + "\r";
        sent += msg;
        ASSERT_EQ(a->send(a, msg.data(), static_cast<int>(msg.size()), 0), static_cast<int>(msg.size()));
        while (got.size() < sent.size()) {
            char buf[64];
            const int n = a->recv(a, buf, sizeof buf, 0);
            ASSERT_GT(n, 0) << "message " << i;
            got.append(buf, static_cast<size_t>(n));
        }
    }
    other.join();
    noise.join();
    DaxVos_delay(10);  // the stack hands over what is still due
    EXPECT_EQ(got, sent);
    // The first try of the OBEX adapter takes the latest device and forgets
    // it when the service is missing; the other seven inquire.
    EXPECT_EQ(stack.inquiries(), 1 + 7);
    const auto threads = stack.eventThreads();
    EXPECT_EQ(threads.size(), 2u);
    EXPECT_EQ(threads.count(hk::thisThreadId()), 0u);
    EXPECT_EQ(threads.count(otherId.load()), 0u);
    EXPECT_TRUE(trace.contains("): OnEventReceived(00000004), but not care\n"));
}

TEST_F(BluvaneTest, DestroyWhileTheFarEndKeepsSending) {
    FloodPeer flood;
    qt_sim::SimDevice d = phone("Phone", 0x01);
    d.peer = &flood;
    stack.addDevice(d);
    for (int round = 0; round < 5; ++round) {
        BluvaneLib_forgetLatest(d.address, "Phone");
        Sock *s = newAdapter();
        ASSERT_EQ(connect(s), 0);
        char buf[256];
        for (int i = 0; i < 10; ++i) ASSERT_GT(s->recv(s, buf, sizeof buf, 0), 0);
        destroy(s);
        EXPECT_EQ(stack.openPortCount(), 0);
    }
}

TEST_F(BluvaneTest, LinkLostWhileTheCallerWaitsOnAnotherThread) {
    Sock *s = connectedAdapter();
    ASSERT_NE(s, nullptr);
    std::atomic<int> result{1};
    stack.dropLinkAfter(2000);
    hk::Thread reader([&] {
        char buf[16];
        result.store(s->recv(s, buf, sizeof buf, 0));
    });
    reader.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(stack.openPortCount(), 0);
}

}  // namespace
}  // namespace bv_test
