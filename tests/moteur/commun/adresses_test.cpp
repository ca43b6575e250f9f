#include "moteur/commun/adresses.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

TEST(Adresses, OnlyThisMachineCountsAsTheLoopback) {
    for (const char* hote : {"localhost", "[::1]", "127.0.0.1", "127.1.2.3", "127.255.255.255"})
        EXPECT_TRUE(hote_bouclage(hote)) << hote;
    for (const char* hote : {"127.hote.invalid", "127.0.0.1.hote.invalid", "128.0.0.1", "10.0.0.1", "1.127.0.0",
                             "localhost.hote.invalid", "::1", "", "127.0.0.256"})
        EXPECT_FALSE(hote_bouclage(hote)) << hote;
}

}  // namespace
}  // namespace tarvik
