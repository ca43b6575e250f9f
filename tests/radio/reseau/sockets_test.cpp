// The household network's socket rules: which peers are local, how
// session sockets and UDP ports are set up, and how a listener stops. Every
// socket here is on 127.0.0.1 with a port the system chooses, or inside a
// network namespace of the test's own.
#include "radio/reseau/sockets.h"

#include "radio/reseau/session_foyer.h"
#include "radio/reseau/transfert.h"
#include "tests/radio/reseau/espace_reseau.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>

namespace tarvik::radio::reseau {
namespace {

AdresseSocket adresse(const char* texte) {
    const auto a = AdresseSocket::lire(texte);
    EXPECT_TRUE(a) << texte;
    return a.value_or(AdresseSocket{});
}

TEST(AdresseLocale, PrivateLoopbackAndLinkLocalRangesOnly) {
    const struct {
        const char* adresse;
        bool locale;
    } cas[] = {
        {"10.0.0.0", true},           {"10.255.255.255", true},      {"11.0.0.1", false},
        {"172.16.0.0", true},         {"172.31.255.255", true},      {"172.15.255.255", false},
        {"172.32.0.1", false},        {"192.168.0.1", true},         {"192.169.0.1", false},
        {"127.0.0.1", true},          {"127.255.255.254", true},     {"169.254.1.1", true},
        {"169.255.0.1", false},       {"8.8.8.8", false},            {"0.0.0.0", false},
        {"255.255.255.255", false},   {"::1", true},                 {"::", false},
        {"fc00::1", true},            {"fd00::1", true},             {"fe00::1", false},
        {"fe80::1", true},            {"febf:ffff::1", true},        {"fec0::1", false},
        {"2001:db8::1", false},       {"::ffff:192.168.1.1", false}, {"::ffff:127.0.0.1", false},
        {"::ffff:10.0.0.1", false},   {"192.168.1.2:48871", true},   {"[fe80::1]:48871", true},
        {"[2001:db8::1]:1", false},
    };
    for (const auto& c : cas) EXPECT_EQ(adresse_locale(adresse(c.adresse)), c.locale) << c.adresse;
}

TEST(AdresseLocale, SocketAddressesReadAndWriteBack) {
    EXPECT_EQ(adresse("192.168.1.2:48871").texte(), "192.168.1.2:48871");
    EXPECT_EQ(adresse("[fe80::1]:48871").texte(), "[fe80::1]:48871");
    EXPECT_EQ(adresse("fd00::2").texte(), "[fd00::2]:0");
    for (const char* illisible : {"", "192.168.1", "192.168.1.2:", "192.168.1.2:65536", "[::1", "[::1]x", "machine:1"})
        EXPECT_FALSE(AdresseSocket::lire(illisible)) << illisible;
}

int option_entiere(int fd, int niveau, int nom) {
    int valeur = -1;
    socklen_t taille = sizeof valeur;
    EXPECT_EQ(::getsockopt(fd, niveau, nom, &valeur, &taille), 0);
    return valeur;
}

long delai_ms(int fd, int nom) {
    timeval tv{};
    socklen_t taille = sizeof tv;
    EXPECT_EQ(::getsockopt(fd, SOL_SOCKET, nom, &tv, &taille), 0);
    return tv.tv_sec * 1000 + tv.tv_usec / 1000;
}

TEST(SocketsFoyer, SessionSocketIsBlockingWithoutNagleTtlOneAndBothTimeOuts) {
    std::atomic<int> accepte{-1};
    EcouteTcp ecoute = ecouter_tcp(adresse("127.0.0.1:0"), [&](Socket s, const AdresseSocket&) { accepte = s.relacher(); });
    Socket client = connecter_tcp(ecoute.adresse(), std::chrono::seconds(3));
    ::fcntl(client.fd(), F_SETFL, ::fcntl(client.fd(), F_GETFL) | O_NONBLOCK);

    preparer_session_tcp(client.fd(), std::chrono::milliseconds(20'000));
    EXPECT_EQ(::fcntl(client.fd(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(option_entiere(client.fd(), IPPROTO_TCP, TCP_NODELAY), 1);
    EXPECT_EQ(option_entiere(client.fd(), IPPROTO_IP, IP_TTL), 1);
    EXPECT_EQ(delai_ms(client.fd(), SO_RCVTIMEO), 20'000);
    EXPECT_EQ(delai_ms(client.fd(), SO_SNDTIMEO), 20'000);

    arreter_ecoute_tcp(ecoute);
    if (accepte >= 0) ::close(accepte);
    // A closed descriptor: the first step fails with the system's error.
    const int ferme = client.relacher();
    ::close(ferme);
    try {
        preparer_session_tcp(ferme, std::chrono::seconds(1));
        ADD_FAILURE() << "a closed socket was prepared";
    } catch (const Erreur& e) {
        EXPECT_STREQ(e.what(), std::strerror(EBADF));
    }
}

// This process's listening socket bound to `ici`, found among its open
// descriptors: the listeners keep theirs on their own threads.
int ecouteur_de(const AdresseSocket& ici) {
    for (const auto& entree : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entree.path().filename().string());
        int ecoute = 0;
        socklen_t taille = sizeof ecoute;
        if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &ecoute, &taille) != 0 || !ecoute) continue;
        if (adresse_liee(fd).texte() == ici.texte()) return fd;
    }
    return -1;
}

// The SYN-ACK leaves with the listener's time-to-live, and an accepted
// socket starts with it: every household listener keeps its packets on
// the local link, the sync service's as the transfer server's.
TEST(SocketsFoyer, EveryListenerAndWhatItAcceptsSendWithTtlOne) {
    std::atomic<int> ttl_accepte{-1};
    auto contexte_foyer = std::make_shared<ContexteServeurFoyer>();
    auto contexte_transfert = std::make_shared<ContexteServeurTransfert>();
    contexte_transfert->cle_groupe = OctetsSecrets(std::vector<std::uint8_t>(32, 7));
    const struct {
        const char* nom;
        std::function<EcouteTcp()> ecouter;
    } ecoutes[] = {
        {"ecouter_tcp",
         [&] {
             return ecouter_tcp(adresse("127.0.0.1:0"), [&](Socket s, const AdresseSocket&) {
                 ttl_accepte = option_entiere(s.fd(), IPPROTO_IP, IP_TTL);
             });
         }},
        {"household sessions", [&] { return ecouter_sessions_foyer(adresse("127.0.0.1:0"), contexte_foyer); }},
        {"transfers", [&] { return ecouter_transferts(adresse("127.0.0.1:0"), contexte_transfert); }},
    };
    for (const auto& e : ecoutes) {
        EcouteTcp ecoute = e.ecouter();
        const int fd = ecouteur_de(ecoute.adresse());
        ASSERT_GE(fd, 0) << e.nom;
        EXPECT_EQ(option_entiere(fd, IPPROTO_IP, IP_TTL), 1) << e.nom;
        arreter_ecoute_tcp(ecoute);
    }

    EcouteTcp ecoute = ecoutes[0].ecouter();
    Socket client = connecter_tcp(ecoute.adresse(), std::chrono::seconds(3));
    for (int i = 0; i < 200 && ttl_accepte < 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ttl_accepte, 1) << "the accepted socket, before any preparation";
    arreter_ecoute_tcp(ecoute);
}

TEST(SocketsFoyer, TheSameUdpPortTwiceNamesThePortAndTheSystemsCause) {
    Socket premier = ouvrir_port_udp(adresse("127.0.0.1:0"));
    const std::uint16_t port = adresse_liee(premier.fd()).port();
    try {
        ouvrir_port_udp(adresse("127.0.0.1:0").avec_port(port));
        ADD_FAILURE() << "the port was opened twice";
    } catch (const Erreur& e) {
        ASSERT_EQ(e.messages().size(), 2u);
        EXPECT_EQ(e.messages()[0].francais,
                  "Port UDP " + std::to_string(port) + " déjà pris : une autre copie de Tarvik tourne-t-elle ?");
        EXPECT_EQ(e.messages()[1].francais, std::strerror(EADDRINUSE));
    }
}

TEST(SocketsFoyer, DatagramsLeaveWithTtlOneFromANonBlockingPort) {
    Socket emetteur = ouvrir_port_udp(adresse("127.0.0.1:0"));
    Socket recepteur = ouvrir_port_udp(adresse("127.0.0.1:0"));
    EXPECT_EQ(option_entiere(emetteur.fd(), IPPROTO_IP, IP_TTL), 1);
    EXPECT_EQ(option_entiere(emetteur.fd(), SOL_SOCKET, SO_BROADCAST), 1);
    std::uint8_t tampon[64];
    // Nothing waiting: a non-blocking port answers at once.
    EXPECT_EQ(::recv(recepteur.fd(), tampon, sizeof tampon, 0), -1);
    EXPECT_EQ(errno, EAGAIN);

    const std::uint8_t octets[] = {1, 2, 3, 0xFF};
    envoyer_datagramme(emetteur.fd(), adresse_liee(recepteur.fd()), octets);
    pollfd p{recepteur.fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 2000), 1);
    ASSERT_EQ(::recv(recepteur.fd(), tampon, sizeof tampon, 0), 4);
    EXPECT_EQ(std::memcmp(tampon, octets, 4), 0);

    // An IPv6 destination from an IPv4 port: the system's refusal, under the context.
    try {
        envoyer_datagramme(emetteur.fd(), adresse("[::1]:9"), octets);
        ADD_FAILURE() << "sent across families";
    } catch (const Erreur& e) {
        EXPECT_EQ(e.messages()[0].francais, "envoi Wi-Fi vers [::1]:9");
    }
}

TEST(ArretEcoute, ALoopbackListenerStopsOnceAndTheSecondStopDoesNothing) {
    std::atomic<int> connexions{0};
    EcouteTcp ecoute = ecouter_tcp(adresse("127.0.0.1:0"), [&](Socket, const AdresseSocket& pair) {
        if (adresse_locale(pair)) ++connexions;
    });
    const AdresseSocket ici = ecoute.adresse();
    ASSERT_NE(ici.port(), 0);
    connecter_tcp(ici, std::chrono::seconds(3));
    for (int i = 0; i < 200 && connexions == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(connexions, 1);

    const auto debut = std::chrono::steady_clock::now();
    arreter_ecoute_tcp(ecoute);
    arreter_ecoute_tcp(ecoute);
    EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(2));
    // The waking connection is not handed on, and the thread closed the listener.
    EXPECT_EQ(connexions, 1);
    EXPECT_THROW(connecter_tcp(ici, std::chrono::seconds(1)), Erreur);
}

TEST(ArretEcoute, AWildcardListenerIsWokenThroughLoopbackInItsOwnNamespace) {
    if (!essai::dans_espace_reseau()) return;
    std::atomic<int> connexions{0};
    EcouteTcp ecoute = ecouter_tcp(adresse("0.0.0.0:0"), [&](Socket, const AdresseSocket&) { ++connexions; });
    ASSERT_TRUE(ecoute.adresse().non_specifiee());
    const AdresseSocket boucle = adresse("127.0.0.1:0").avec_port(ecoute.adresse().port());
    const auto debut = std::chrono::steady_clock::now();
    arreter_ecoute_tcp(ecoute);
    EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(2));
    EXPECT_EQ(connexions, 0);
    EXPECT_THROW(connecter_tcp(boucle, std::chrono::seconds(1)), Erreur);
}

// A served connection that the listener's side closed first waits on its
// port for a minute: a listener started again at once (sync switched off
// and on) still binds that port.
TEST(ArretEcoute, AStoppedListenerPortIsBoundAgainAtOnceAfterAServedConnection) {
    std::atomic<int> connexions{0};
    auto servir = [&](Socket, const AdresseSocket&) { ++connexions; };  // closes its side first
    EcouteTcp ecoute = ecouter_tcp(adresse("127.0.0.1:0"), servir);
    const AdresseSocket ici = ecoute.adresse();
    Socket client = connecter_tcp(ici, std::chrono::seconds(3));
    char octet = 0;
    EXPECT_EQ(::read(client.fd(), &octet, 1), 0);  // the server's close reached the client
    client.fermer();
    EXPECT_EQ(connexions, 1);
    arreter_ecoute_tcp(ecoute);

    EcouteTcp encore;
    ASSERT_NO_THROW(encore = ecouter_tcp(ici, servir));
    EXPECT_EQ(encore.adresse().port(), ici.port());
    // One listener at a time still: the port is refused while it listens.
    EXPECT_THROW(ecouter_tcp(ici, servir), Erreur);
}

TEST(OctetsAleatoires, TwoDrawsDiffer) { EXPECT_NE(octets_aleatoires(), octets_aleatoires()); }

}  // namespace
}  // namespace tarvik::radio::reseau
