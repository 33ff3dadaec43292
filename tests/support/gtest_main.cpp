// Entry point of every test program. Unlike GoogleTest's own main it fails a
// run in which no test matched: ctest runs each case through a name filter,
// and a filter that matches nothing must not pass silently.
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const bool listing = GTEST_FLAG_GET(list_tests);
    int rc = RUN_ALL_TESTS();
    // The filter is applied by the run, so the count is read after it.
    if (!listing && ::testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
        std::printf("[  FAILED  ] no test matched the filter\n");
        std::fflush(stdout);
        return 1;
    }
    return rc;
}
