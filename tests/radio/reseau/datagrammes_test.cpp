// Draining a UDP socket once per turn: the per-call limit, the cut of long
// datagrams, an empty socket, and a sender of another family. Loopback
// sockets on ports the system chooses.
#include "radio/reseau/datagrammes.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

namespace tarvik::radio::reseau {
namespace {

// The receiver and sender each get a loopback port of their own, and `envoyer` sends `taille`
// copies of one byte to the receiver. `vers` is read back from the bound receiver, so it must stay
// declared after `recepteur`.
struct Paire {
    Socket recepteur = ouvrir_port_udp(*AdresseSocket::lire("127.0.0.1:0"));
    Socket emetteur = ouvrir_port_udp(*AdresseSocket::lire("127.0.0.1:0"));
    AdresseSocket vers = adresse_liee(recepteur.fd());
    void envoyer(std::size_t taille, std::uint8_t octet) {
        const Octets o(taille, octet);
        envoyer_datagramme(emetteur.fd(), vers, o);
    }
};

TEST(RecevoirDatagramme, AFloodIsReadAtMost256AtATimeInOrderWithItsSender) {
    Paire p;
    // All 300 datagrams are queued before the first read, and UDP drops what does not fit, so a
    // larger receive buffer is asked for.
    const int grand = 1 << 20;
    ::setsockopt(p.recepteur.fd(), SOL_SOCKET, SO_RCVBUF, &grand, sizeof grand);
    // The byte wraps past 255: datagram 299 carries 43, and the casts in the checks wrap the same
    // way.
    for (int i = 0; i < 300; ++i) p.envoyer(3, static_cast<std::uint8_t>(i));
    const auto premiers = recevoir_datagramme(p.recepteur.fd());
    ASSERT_EQ(premiers.size(), 256u);
    for (std::size_t i = 0; i < premiers.size(); ++i) ASSERT_EQ(premiers[i].octets, Octets(3, static_cast<std::uint8_t>(i)));
    EXPECT_EQ(premiers[0].source.texte(), adresse_liee(p.emetteur.fd()).texte());
    const auto reste = recevoir_datagramme(p.recepteur.fd());
    // The first call stopped at its limit and left 300 - 256 = 44 datagrams in the socket.
    ASSERT_EQ(reste.size(), 44u);
    EXPECT_EQ(reste.back().octets, Octets(3, static_cast<std::uint8_t>(299)));
    EXPECT_TRUE(recevoir_datagramme(p.recepteur.fd()).empty()) << "nothing waiting is no error";
}

TEST(RecevoirDatagramme, ALongDatagramComesCutTo2048Bytes) {
    Paire p;
    p.envoyer(3000, 7);
    // A datagram of exactly the limit follows the long one, which shows that the 952 bytes cut off
    // are dropped and not handed out as a datagram of their own.
    p.envoyer(2048, 8);
    const auto recus = recevoir_datagramme(p.recepteur.fd());
    ASSERT_EQ(recus.size(), 2u);
    EXPECT_EQ(recus[0].octets, Octets(2048, 7));
    EXPECT_EQ(recus[1].octets, Octets(2048, 8));
}

TEST(RecevoirDatagramme, ASenderThatIsNeitherIpv4NorIpv6FailsTheCallAsAnInvalidArgument) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM, 0, fds), 0);
    ASSERT_EQ(::write(fds[1], "x", 1), 1);
    try {
        recevoir_datagramme(fds[0]);
        // This records a failure without leaving the test, so both descriptors are still closed
        // below.
        ADD_FAILURE() << "a Unix sender was accepted";
    } catch (const Erreur& e) {
        EXPECT_STREQ(e.what(), std::strerror(EINVAL));
    }
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(RecevoirDatagramme, AnyOtherFailureIsReturned) {
    EXPECT_THROW(recevoir_datagramme(-1), Erreur);
}

}  // namespace
}  // namespace tarvik::radio::reseau
