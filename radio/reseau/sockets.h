// The socket rules every household-network protocol shares: which peers
// count as local, how a session socket is prepared, how a UDP port is opened
// and a datagram sent, how a listening thread is stopped, and where fresh
// random bytes come from. Failures are Erreur; a system call's failure
// carries the system's own text.
#pragma once

#include <sys/socket.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "moteur/commun/erreur.h"

namespace tarvik::radio::reseau {

// The household network's ports, for the services that open them.
inline constexpr std::uint16_t port_wifi = 48868;
inline constexpr std::uint16_t port_transferts = 48869;
inline constexpr std::uint16_t port_liaison = 48870;
inline constexpr std::uint16_t port_foyer = 48871;  // TCP sessions, and UDP presence

inline constexpr auto delai_session_foyer = std::chrono::seconds(60);
inline constexpr auto delai_transfert = std::chrono::seconds(20);
inline constexpr auto delai_connexion = std::chrono::seconds(3);

// An IPv4 or IPv6 address with a port.
class AdresseSocket {
public:
    AdresseSocket() = default;
    AdresseSocket(const sockaddr* adresse, socklen_t taille);

    // "192.168.1.2:48871", "[fe80::1]:48871", or an address alone (port 0).
    static std::optional<AdresseSocket> lire(std::string_view texte);

    const sockaddr* sockaddr_() const { return reinterpret_cast<const sockaddr*>(&stockage_); }
    socklen_t taille() const { return taille_; }
    int famille() const { return stockage_.ss_family; }
    std::uint16_t port() const;
    // The same address on another port.
    AdresseSocket avec_port(std::uint16_t port) const;
    // 0.0.0.0 or ::
    bool non_specifiee() const;
    // The address without the port, as the system writes it.
    std::string ip() const;
    // "a.b.c.d:port" or "[v6]:port".
    std::string texte() const;

private:
    sockaddr_storage stockage_{};
    socklen_t taille_ = 0;
};

// IPv4 10/8, 172.16/12, 192.168/16, 127/8, 169.254/16; IPv6 ::1, fc00::/7,
// fe80::/10. IPv4-mapped IPv6 forms are not local.
bool adresse_locale(const AdresseSocket& adresse);

// The system's text for an errno value, as an Erreur of its own.
Erreur erreur_systeme(int numero);

// An owned file descriptor, closed when it dies.
class Socket {
public:
    Socket() = default;
    explicit Socket(int fd) : fd_(fd) {}
    Socket(Socket&& autre) noexcept : fd_(autre.relacher()) {}
    Socket& operator=(Socket&& autre) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket() { fermer(); }

    int fd() const { return fd_; }
    bool ouvert() const { return fd_ >= 0; }
    int relacher();
    void fermer();

private:
    int fd_ = -1;
};

// Right after connect or accept: blocking mode, no Nagle, time-to-live 1,
// then the receive and the send time-outs. The first failing step throws
// the system's error.
void preparer_session_tcp(int fd, std::chrono::milliseconds delai);

// A TCP connection to `adresse` within `delai`, still in blocking mode;
// throws the system's error (ETIMEDOUT when the delay runs out). With
// `relance`, a further attempt starts every `relance` until one connects,
// so that a lost SYN does not cost the system's one-second retry. With
// `depuis`, from that address (its port of the system's choosing).
Socket connecter_tcp(const AdresseSocket& adresse, std::chrono::milliseconds delai,
                     std::chrono::milliseconds relance = std::chrono::milliseconds(0),
                     const std::optional<AdresseSocket>& depuis = std::nullopt);

// Between two attempts of a household session's connection.
inline constexpr auto relance_connexion = std::chrono::milliseconds(250);

// A bound, non-blocking UDP socket that may broadcast, time-to-live 1.
// Any binding failure is "Port UDP {port} déjà pris : une autre copie de
// Tarvik tourne-t-elle ?" with the system's error as cause.
Socket ouvrir_port_udp(const AdresseSocket& adresse);

// A listening TCP socket, address reuse on, time-to-live 1. A failure to
// bind or listen is "Port TCP {port} déjà pris : une autre copie de Tarvik
// tourne-t-elle ?" with the system's error as cause.
Socket ouvrir_ecoute_tcp(const AdresseSocket& adresse, int file_attente);

// One datagram; failures under "envoi Wi-Fi vers {address}".
void envoyer_datagramme(int fd, const AdresseSocket& destination, std::span<const std::uint8_t> octets);

// The local address a socket is bound to.
AdresseSocket adresse_liee(int fd);

// A listening thread blocked in accept, and what stopping it needs.
class EcouteTcp {
public:
    EcouteTcp() = default;
    EcouteTcp(EcouteTcp&&) = default;
    EcouteTcp& operator=(EcouteTcp&&);
    ~EcouteTcp();

    // The address the listener is bound to (with the port the system chose).
    const AdresseSocket& adresse() const { return adresse_; }

private:
    friend EcouteTcp accepter_tcp(Socket, std::function<void(Socket, const AdresseSocket&)>, std::chrono::milliseconds);
    friend void arreter_ecoute_tcp(EcouteTcp&);
    struct Etat {
        std::atomic<bool> arret{false};
        std::atomic<bool> fini{false};
    };
    AdresseSocket adresse_;
    std::shared_ptr<Etat> etat_;
    std::thread fil_;
};

// Binds and listens on `adresse` (time-to-live 1) and accepts on a thread of
// its own, handing each connection with its peer's address to `accepter` on
// that thread, until stopped. Binding failures throw under "écoute TCP sur
// {address}".
EcouteTcp ecouter_tcp(const AdresseSocket& adresse, std::function<void(Socket, const AdresseSocket&)> accepter);

// The same on a socket already bound and listening; a failed accept is
// followed by a pause of `pause` before the next.
EcouteTcp accepter_tcp(Socket ecouteur, std::function<void(Socket, const AdresseSocket&)> accepter,
                       std::chrono::milliseconds pause = std::chrono::milliseconds(50));

// Sets the stop flag and wakes the blocked accept by connecting to the
// listener (the loopback address for a wildcard one), then waits for the
// thread; a listener that cannot be woken is left to end on its own. A
// second call does nothing.
void arreter_ecoute_tcp(EcouteTcp& ecoute);

// 32 bytes from the system's secure source (getrandom); throws
// "Générateur aléatoire du système indisponible." when it fails.
std::array<std::uint8_t, 32> octets_aleatoires();

}  // namespace tarvik::radio::reseau
