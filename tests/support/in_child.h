// Runs a check in a child process of its own: a crash there (an object freed
// twice, say) fails that test alone and the suite goes on. The child's checks
// decide how it exits, and what they report shows in the test's failure.
#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace lqtest {

// Runs the check and writes what its checks report on the error output, the
// one stream of a child the parent shows (the child's own reporting is off).
// Answers the child's exit code: 1 when a check failed.
template <class Check>
int reportingChecks(Check&& check) {
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
        check();
    }
    bool failed = false;
    for (int i = 0; i < results.size(); ++i) {
        const ::testing::TestPartResult& r = results.GetTestPartResult(i);
        std::fprintf(stderr, "%s:%d: %s\n", r.file_name() ? r.file_name() : "?", r.line_number(), r.message());
        failed = failed || r.failed();
    }
    return failed ? 1 : 0;
}

}  // namespace lqtest

#define LQ_EXPECT_CLEAN_IN_CHILD(check)                                                             \
    do {                                                                                            \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                                             \
        EXPECT_EXIT(std::exit(::lqtest::reportingChecks(check)), ::testing::ExitedWithCode(0), ""); \
    } while (0)
