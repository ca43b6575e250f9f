#include "app/execution/execution.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tarvik::app {
namespace {

using namespace std::chrono_literals;

TEST(Execution, TimersFireInOrderAndPoolResultsCarryTheirExceptions) {
    Execution execution(2);
    std::mutex m;
    std::vector<int> ordre;
    std::atomic<int> faits{0};
    for (int d : {30, 10, 20})
        execution.apres(std::chrono::milliseconds(d), [&, d] {
            std::lock_guard v(m);
            ordre.push_back(d);
            ++faits;
        });
    auto bon = execution.bloquant_avec_resultat([] { return 6 * 7; });
    auto mauvais = execution.bloquant_avec_resultat([]() -> int { throw std::runtime_error("échec"); });
    EXPECT_EQ(bon.get(), 42);
    EXPECT_THROW(mauvais.get(), std::runtime_error);
    for (int i = 0; i < 200 && faits < 3; ++i) std::this_thread::sleep_for(5ms);
    std::lock_guard v(m);
    EXPECT_EQ(ordre, (std::vector<int>{10, 20, 30}));
}

TEST(Execution, AFailingTaskOrThreadIsReportedAndEndsOnlyItself) {
    Execution execution(1);
    std::atomic<bool> suite{false};
    testing::internal::CaptureStderr();
    execution.bloquant([] { throw std::runtime_error("tâche en échec"); });
    execution.bloquant([&] { suite = true; });  // the pool thread survived
    std::atomic<bool> fil_fini{false};
    ASSERT_TRUE(lancer_fil("synchro du foyer", [&] {
        fil_fini = true;
        throw std::runtime_error("connexion perdue");
    }));
    for (int i = 0; i < 400 && !(suite && fil_fini); ++i) std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(20ms);
    const std::string sortie = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(suite);
    EXPECT_NE(sortie.find("tâche : tâche en échec"), std::string::npos) << sortie;
    EXPECT_NE(sortie.find("synchro du foyer : connexion perdue"), std::string::npos) << sortie;
}

}  // namespace
}  // namespace tarvik::app
