// The calendar date of a clock.
#include "moteur/commun/horloge.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "tests/kit/kit.h"

namespace tarvik {
namespace {

TEST(DateDuJour, TheUtcCalendarDateWithA1970Floor) {
    EXPECT_EQ(date_du_jour_utc(test::HorlogeFixe(0)), "1970-01-01");
    EXPECT_EQ(date_du_jour_utc(test::HorlogeFixe(-86'400'000)), "1970-01-01");
    EXPECT_EQ(date_du_jour_utc(test::HorlogeFixe(1'795'478'399'999)), "2026-11-23");  // 23:59:59.999 UTC
    EXPECT_EQ(date_du_jour_utc(test::HorlogeFixe(1'795'478'400'000)), "2026-11-24");
}

// Detached threads (the measurement, support and sharing loops) still read
// the system clock while the process runs its exit handlers.
TEST(HorlogeSysteme, OutlivesTheExitOfTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::thread([] {
                for (;;) (void)horloge_systeme().maintenant_ms();
            }).detach();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tarvik
