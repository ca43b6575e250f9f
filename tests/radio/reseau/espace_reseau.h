// Tests that need more than 127.0.0.1 (a wildcard listener, a peer with a
// public address) run in a network namespace of their own: the test re-runs
// itself under `unshare -rn`, whose only interface is a private loopback, so
// nothing reaches the host's network. Also peers of other loopback
// addresses, and one that drips what it sends.
#pragma once

#include "radio/reseau/sockets.h"
#include "tests/kit/outils_externes.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>

namespace tarvik::radio::reseau::essai {

// Inside the namespace: brings its loopback up and answers true. Outside:
// runs the current test again inside one, checks that it passed there, and
// answers false.
inline bool dans_espace_reseau() {
    if (!std::getenv("TARVIK_ESPACE_RESEAU")) {
        test::relancer_ce_cas("TARVIK_ESPACE_RESEAU=1 unshare -rn");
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

// A blocking TCP connection to `vers` from the address `source` (port of
// the system's choosing): any of 127/8 is this host's own on Linux, so
// peers of distinct addresses need no namespace.
inline Socket connecter_depuis(const char* source, const AdresseSocket& vers) {
    Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const AdresseSocket depuis = *AdresseSocket::lire(source);
    EXPECT_EQ(::bind(s.fd(), depuis.sockaddr_(), depuis.taille()), 0) << source << ": " << std::strerror(errno);
    EXPECT_EQ(::connect(s.fd(), vers.sockaddr_(), vers.taille()), 0) << vers.texte() << ": " << std::strerror(errno);
    return s;
}

// Writes `octets` one at a time, 100 ms apart, until the peer closes, for
// `au_plus` at most; answers how long the peer kept the connection (or
// `au_plus`) and whether it sent anything.
struct Goutte {
    std::chrono::milliseconds tenue;
    bool repondu = false;
};
inline Goutte goutte_a_goutte(int fd, std::span<const std::uint8_t> octets, std::chrono::milliseconds au_plus) {
    using Horloge = std::chrono::steady_clock;
    const auto debut = Horloge::now();
    Goutte g{au_plus};
    for (std::size_t i = 0; Horloge::now() - debut < au_plus; ++i) {
        if (i < octets.size() && ::send(fd, &octets[i], 1, MSG_NOSIGNAL) != 1) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
            std::uint8_t tampon[256];
            const ssize_t n = ::recv(fd, tampon, sizeof tampon, MSG_DONTWAIT);
            if (n <= 0) break;
            g.repondu = true;
        }
    }
    if (Horloge::now() - debut < au_plus)
        g.tenue = std::chrono::duration_cast<std::chrono::milliseconds>(Horloge::now() - debut);
    return g;
}

}  // namespace tarvik::radio::reseau::essai
