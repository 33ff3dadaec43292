#include <gtest/gtest.h>

#include "hubkit/dax_vos.h"
#include "hubkit/stdout.h"
#include "virtual_clock.h"
#include "trace_capture.h"

using qt_test::TraceCapture;
using qt_test::VirtualClock;

TEST(DaxVos, VirtualClockRecordsPausesWithoutWaiting) {
    VirtualClock clock(5000);
    ASSERT_TRUE(DaxVos_isVirtualClock());
    DaxVos_delay(3000);
    DaxVos_delay(0);    // no pause
    DaxVos_delay(-5);   // no pause
    DaxVos_delay(500);
    EXPECT_EQ(clock.now(), 8500u);
    EXPECT_EQ(DaxVos_now(), 8500u);
    EXPECT_EQ(clock.sleeps(), (std::vector<uint32_t>{3000, 500}));
}

TEST(DaxVos, RemainingCountsDownToZero) {
    VirtualClock clock(100);
    uint64_t deadline = DaxVos_now() + 250;
    EXPECT_EQ(DaxVos_remaining(deadline), 250u);
    clock.advance(200);
    EXPECT_EQ(DaxVos_remaining(deadline), 50u);
    clock.advance(100);
    EXPECT_EQ(DaxVos_remaining(deadline), 0u);
}

TEST(DaxVos, SystemClockIsBackAfterTheVirtualOne) {
    { VirtualClock clock(1); }
    EXPECT_FALSE(DaxVos_isVirtualClock());
    uint64_t a = DaxVos_now();
    DaxVos_delay(20);
    uint64_t b = DaxVos_now();
    EXPECT_GE(b - a, 15u);  // the system clock's granularity may round a little
}

TEST(Stdout, SinkReceivesFormattedAndLongLines) {
    TraceCapture trace;
    Stdout_printf("Trace: %s, %d\n", "VeloBase", 42);
    std::string big(2000, 'x');
    Stdout_printf("%s|\n", big.c_str());
    EXPECT_TRUE(trace.contains("Trace: VeloBase, 42\n"));
    EXPECT_TRUE(trace.contains(big + "|\n"));
}

TEST(Stdout, DumpWritesSixteenBytesALine) {
    TraceCapture trace;
    unsigned char bytes[18];
    for (int i = 0; i < 18; ++i) bytes[i] = static_cast<unsigned char>(0xF0 + i);
    Stdout_dump(bytes, 18);
    EXPECT_EQ(trace.text(),
              "F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF\n"
              "00 01\n");
}
