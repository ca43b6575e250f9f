// Tests that need more than 127.0.0.1 (a wildcard listener, a peer with a
// public address) run in a network namespace of their own: the test re-runs
// itself under `unshare -rn`, whose only interface is a private loopback, so
// nothing reaches the host's network.
#pragma once

#include "tests/kit/outils_externes.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace tarvik::radio::reseau::essai {

// Inside the namespace: brings its loopback up and answers true. Outside:
// runs the current test again inside one, checks that it passed there, and
// answers false.
inline bool dans_espace_reseau() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string nom = std::string(info->test_suite_name()) + "." + info->name();
    if (!std::getenv("TARVIK_ESPACE_RESEAU")) {
        const std::string soi = std::filesystem::read_symlink("/proc/self/exe");
        const auto sortie = test::lancer("TARVIK_ESPACE_RESEAU=1 unshare -rn " + test::guillemets(soi) +
                                         " --gtest_filter=" + nom + " 2>&1");
        EXPECT_EQ(sortie.code, 0) << sortie.texte;
        EXPECT_NE(sortie.texte.find("[  PASSED  ] 1 test"), std::string::npos) << sortie.texte;
        return false;
    }
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    ifreq ifr{};
    std::strcpy(ifr.ifr_name, "lo");
    const bool leve = ::ioctl(s, SIOCGIFFLAGS, &ifr) == 0 && (ifr.ifr_flags |= IFF_UP, ::ioctl(s, SIOCSIFFLAGS, &ifr) == 0);
    ::close(s);
    EXPECT_TRUE(leve) << "the namespace's loopback stays down";
    return leve;
}

// Gives the namespace's loopback one more IPv4 address.
inline bool ajouter_adresse(const char* ip) {
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    ifreq ifr{};
    std::strcpy(ifr.ifr_name, "lo:1");
    auto* a = reinterpret_cast<sockaddr_in*>(&ifr.ifr_addr);
    a->sin_family = AF_INET;
    ::inet_pton(AF_INET, ip, &a->sin_addr);
    const bool fait = ::ioctl(s, SIOCSIFADDR, &ifr) == 0;
    ::close(s);
    return fait;
}

}  // namespace tarvik::radio::reseau::essai
