// Local-network sockets on POSIX calls.
#include "radio/reseau/sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <vector>

namespace tarvik::radio::reseau {

namespace {

// Both views read the stored bytes as the structure of one family, so famille() has to be tested
// first, as the callers below do.
const sockaddr_in& v4(const sockaddr* a) { return *reinterpret_cast<const sockaddr_in*>(a); }
const sockaddr_in6& v6(const sockaddr* a) { return *reinterpret_cast<const sockaddr_in6*>(a); }

bool dans(std::uint32_t adresse, std::uint32_t reseau, int bits) {
    const std::uint32_t masque = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
    return (adresse & masque) == reseau;
}

void option(int fd, int niveau, int nom, int valeur) {
    if (::setsockopt(fd, niveau, nom, &valeur, sizeof valeur) != 0) throw erreur_systeme(errno);
}

void delai_option(int fd, int nom, std::chrono::milliseconds delai) {
    timeval tv{};
    // The microseconds must stay below one million, hence the split: 2500 ms gives 2 s and 500,000
    // µs. A delay of zero means no time-out at all to the kernel.
    tv.tv_sec = static_cast<time_t>(delai.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>(delai.count() % 1000 * 1000);
    if (::setsockopt(fd, SOL_SOCKET, nom, &tv, sizeof tv) != 0) throw erreur_systeme(errno);
}

void bloquant(int fd, bool oui) {
    // The flags are read first so that the others survive the change.
    const int drapeaux = ::fcntl(fd, F_GETFL);
    if (drapeaux < 0) throw erreur_systeme(errno);
    const int voulus = oui ? drapeaux & ~O_NONBLOCK : drapeaux | O_NONBLOCK;
    if (voulus != drapeaux && ::fcntl(fd, F_SETFL, voulus) != 0) throw erreur_systeme(errno);
}

// The time-to-live of unicast (and, for UDP, broadcast) packets.
void duree_vie_1(int fd, int famille) {
    // Each family has its own option. At 1, the first router drops the packet, which keeps the
    // traffic on the local link.
    if (famille == AF_INET6)
        option(fd, IPPROTO_IPV6, IPV6_UNICAST_HOPS, 1);
    else
        option(fd, IPPROTO_IP, IP_TTL, 1);
}

}  // namespace

AdresseSocket::AdresseSocket(const sockaddr* adresse, socklen_t taille) {
    // The length given may exceed the storage, since the kernel can report an address longer than
    // the buffer it filled; the copy is cut to what fits.
    taille_ = std::min<socklen_t>(taille, sizeof stockage_);
    std::memcpy(&stockage_, adresse, taille_);
}

std::optional<AdresseSocket> AdresseSocket::lire(std::string_view texte) {
    std::string hote(texte);
    std::uint16_t port = 0;
    const auto lire_port = [&](std::string_view p) {
        // The number must use up the whole text: "80a", an empty port and 70000, which overflows
        // 16 bits, all fail.
        const auto [fin, ec] = std::from_chars(p.data(), p.data() + p.size(), port);
        return !p.empty() && ec == std::errc() && fin == p.data() + p.size();
    };
    if (!texte.empty() && texte.front() == '[') {
        const auto fin = texte.find(']');
        if (fin == std::string_view::npos) return std::nullopt;
        hote = std::string(texte.substr(1, fin - 1));
        const std::string_view reste = texte.substr(fin + 1);
        if (!reste.empty() && (reste.front() != ':' || !lire_port(reste.substr(1)))) return std::nullopt;
    } else if (const auto deux = texte.find(':'); deux != std::string_view::npos && texte.find(':', deux + 1) == std::string_view::npos) {
        // Exactly one colon separates a host from a port. With two or more, as in "fe80::1", the
        // text is a bare IPv6 address and stays whole.
        hote = std::string(texte.substr(0, deux));
        if (!lire_port(texte.substr(deux + 1))) return std::nullopt;
    }
    sockaddr_in a4{};
    if (::inet_pton(AF_INET, hote.c_str(), &a4.sin_addr) == 1) {
        a4.sin_family = AF_INET;
        a4.sin_port = htons(port);
        return AdresseSocket(reinterpret_cast<const sockaddr*>(&a4), sizeof a4);
    }
    sockaddr_in6 a6{};
    if (::inet_pton(AF_INET6, hote.c_str(), &a6.sin6_addr) == 1) {
        a6.sin6_family = AF_INET6;
        a6.sin6_port = htons(port);
        return AdresseSocket(reinterpret_cast<const sockaddr*>(&a6), sizeof a6);
    }
    return std::nullopt;
}

std::uint16_t AdresseSocket::port() const {
    if (famille() == AF_INET) return ntohs(v4(sockaddr_()).sin_port);
    if (famille() == AF_INET6) return ntohs(v6(sockaddr_()).sin6_port);
    return 0;
}

// Works on a copy, so the original keeps its port; an address of another family comes back
// unchanged.
AdresseSocket AdresseSocket::avec_port(std::uint16_t port) const {
    AdresseSocket a = *this;
    if (famille() == AF_INET) reinterpret_cast<sockaddr_in*>(&a.stockage_)->sin_port = htons(port);
    if (famille() == AF_INET6) reinterpret_cast<sockaddr_in6*>(&a.stockage_)->sin6_port = htons(port);
    return a;
}

bool AdresseSocket::non_specifiee() const {
    if (famille() == AF_INET) return v4(sockaddr_()).sin_addr.s_addr == htonl(INADDR_ANY);
    if (famille() == AF_INET6) return IN6_IS_ADDR_UNSPECIFIED(&v6(sockaddr_()).sin6_addr);
    return false;
}

std::string AdresseSocket::ip() const {
    // Zeroed, so a family other than the two below gives an empty string.
    char tampon[INET6_ADDRSTRLEN] = {};
    if (famille() == AF_INET) ::inet_ntop(AF_INET, &v4(sockaddr_()).sin_addr, tampon, sizeof tampon);
    if (famille() == AF_INET6) ::inet_ntop(AF_INET6, &v6(sockaddr_()).sin6_addr, tampon, sizeof tampon);
    return tampon;
}

std::string AdresseSocket::texte() const {
    // IPv6 gets brackets so that its own colons cannot be taken for the port's, which lets lire
    // read the result back: "[::1]:80".
    const std::string port_texte = ":" + std::to_string(port());
    return famille() == AF_INET6 ? "[" + ip() + "]" + port_texte : ip() + port_texte;
}

bool adresse_locale(const AdresseSocket& adresse) {
    if (adresse.famille() == AF_INET) {
        // dans compares in host order, while the structure holds network order. The ranges are the
        // three private ones, loopback (127/8) and link-local (169.254/16).
        const std::uint32_t a = ntohl(v4(adresse.sockaddr_()).sin_addr.s_addr);
        return dans(a, 0x0A000000, 8) || dans(a, 0xAC100000, 12) || dans(a, 0xC0A80000, 16) ||
               dans(a, 0x7F000000, 8) || dans(a, 0xA9FE0000, 16);
    }
    if (adresse.famille() == AF_INET6) {
        // Besides loopback, the masks accept fc00::/7, where 0xFE covers both fc and fd, and
        // fe80::/10, where 0xC0 lets febf through but not fec0.
        const in6_addr& a = v6(adresse.sockaddr_()).sin6_addr;
        // The mapped forms ::ffff:a.b.c.d fall through every test below.
        return IN6_IS_ADDR_LOOPBACK(&a) || (a.s6_addr[0] & 0xFE) == 0xFC ||
               (a.s6_addr[0] == 0xFE && (a.s6_addr[1] & 0xC0) == 0x80);
    }
    return false;
}

// Returns the error instead of throwing it, so that a caller can add its context first.
Erreur erreur_systeme(int numero) {
    char tampon[256] = {};
    // The GNU strerror_r may answer a static string instead of filling the buffer.
    return Erreur(::strerror_r(numero, tampon, sizeof tampon));
}

Socket& Socket::operator=(Socket&& autre) noexcept {
    // Without this test, assigning a socket to itself would close its descriptor and lose it.
    if (this != &autre) {
        fermer();
        fd_ = autre.relacher();
    }
    return *this;
}

// Ownership passes to the caller, who must now close the descriptor.
int Socket::relacher() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void Socket::fermer() {
    if (fd_ >= 0) ::close(fd_);
    // Forgetting the number makes a second call harmless: the system may already have given it to
    // another descriptor.
    fd_ = -1;
}

void preparer_session_tcp(int fd, std::chrono::milliseconds delai) {
    // The time-outs set below act only on blocking calls. They bound each single send or receive,
    // not the exchange as a whole.
    bloquant(fd, true);
    // Small writes leave at once instead of waiting for earlier data to be acknowledged.
    option(fd, IPPROTO_TCP, TCP_NODELAY, 1);
    sockaddr_storage local{};
    socklen_t taille = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &taille) != 0) throw erreur_systeme(errno);
    duree_vie_1(fd, local.ss_family);
    delai_option(fd, SO_RCVTIMEO, delai);
    delai_option(fd, SO_SNDTIMEO, delai);
}

Socket connecter_tcp(const AdresseSocket& adresse, std::chrono::milliseconds delai, std::chrono::milliseconds relance,
                     const std::optional<AdresseSocket>& depuis) {
    using Horloge = std::chrono::steady_clock;
    // One deadline covers all the attempts. With a delay of 1000 ms and a `relance` of 300, they
    // start at about 0, 300, 600 and 900 ms, and ETIMEDOUT is thrown at 1000. A delay of zero
    // fails before any attempt.
    const auto fin = Horloge::now() + delai;
    // The two vectors grow together: attentes[i] polls the descriptor that essais[i] owns. Moving
    // a Socket as the vector grows keeps its number, so the polled entries stay valid.
    std::vector<Socket> essais;
    std::vector<pollfd> attentes;
    auto prochain = Horloge::now();
    for (;;) {
        const auto maintenant = Horloge::now();
        if (maintenant >= fin) throw erreur_systeme(ETIMEDOUT);
        // A new attempt, its own SYN, every `relance` on a link that loses
        // packets; the first that connects wins.
        if (maintenant >= prochain && (essais.empty() || relance.count() > 0)) {
            // Non-blocking, so that connect returns at once and several attempts can be under way
            // together.
            Socket s(::socket(adresse.famille(), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
            if (!s.ouvert()) throw erreur_systeme(errno);
            // A port of 0 in `depuis` lets the system choose one for each attempt.
            if (depuis && ::bind(s.fd(), depuis->sockaddr_(), depuis->taille()) != 0) throw erreur_systeme(errno);
            if (::connect(s.fd(), adresse.sockaddr_(), adresse.taille()) == 0) {
                bloquant(s.fd(), true);
                return s;
            }
            // EINPROGRESS is the normal answer of a non-blocking connect; another error ends the
            // whole call, not just this attempt.
            if (errno != EINPROGRESS) throw erreur_systeme(errno);
            attentes.push_back({s.fd(), POLLOUT, 0});
            essais.push_back(std::move(s));
            // Without `relance` there is a single attempt, and the poll below waits for it until
            // the deadline.
            prochain = relance.count() > 0 ? maintenant + relance : fin;
        }
        const auto jusqua = std::min(prochain, fin);
        const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(jusqua - Horloge::now()).count();
        // The lower bound matters: poll takes a negative time-out as an endless wait, and `reste`
        // can fall below zero if the moment has just passed.
        const int n = ::poll(attentes.data(), attentes.size(), static_cast<int>(std::clamp<std::int64_t>(reste, 0, INT_MAX)));
        // After an interrupted wait n is -1, so the loop below is skipped and the next turn
        // computes the remaining time afresh.
        if (n < 0 && errno != EINTR) throw erreur_systeme(errno);
        for (std::size_t i = 0; n > 0 && i < attentes.size(); ++i) {
            if (attentes[i].revents == 0) continue;
            // poll reports the end of a connect, whether it succeeded or not; SO_ERROR tells
            // which. A refusal is thrown at once, even while other attempts are pending.
            int erreur = 0;
            socklen_t taille = sizeof erreur;
            if (::getsockopt(attentes[i].fd, SOL_SOCKET, SO_ERROR, &erreur, &taille) != 0) throw erreur_systeme(errno);
            if (erreur != 0) throw erreur_systeme(erreur);
            // The caller gets a blocking socket, as on the immediate success above.
            bloquant(essais[i].fd(), true);
            return std::move(essais[i]);
        }
    }
}

Socket ouvrir_port_udp(const AdresseSocket& adresse) {
    const auto pris = [&](int numero) {
        return erreur_systeme(numero).avec_contexte("Port UDP " + std::to_string(adresse.port()) +
                                                    " déjà pris : une autre copie de Tarvik tourne-t-elle ?");
    };
    Socket s(::socket(adresse.famille(), SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!s.ouvert()) throw erreur_systeme(errno);
    // SO_REUSEADDR is not set here, so a port that another socket holds is refused rather than
    // shared.
    if (::bind(s.fd(), adresse.sockaddr_(), adresse.taille()) != 0) throw pris(errno);
    // Without this option the system refuses to send to a broadcast address.
    option(s.fd(), SOL_SOCKET, SO_BROADCAST, 1);
    duree_vie_1(s.fd(), adresse.famille());
    // Multicast has a hop limit of its own, which the unicast option does not touch.
    if (adresse.famille() == AF_INET6) option(s.fd(), IPPROTO_IPV6, IPV6_MULTICAST_HOPS, 1);
    // A read with nothing waiting returns at once instead of blocking.
    bloquant(s.fd(), false);
    return s;
}

Socket ouvrir_ecoute_tcp(const AdresseSocket& adresse, int file_attente) {
    Socket s(::socket(adresse.famille(), SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!s.ouvert()) throw erreur_systeme(errno);
    // Must come before bind, which is where it takes effect.
    option(s.fd(), SOL_SOCKET, SO_REUSEADDR, 1);
    if (::bind(s.fd(), adresse.sockaddr_(), adresse.taille()) != 0 || ::listen(s.fd(), file_attente) != 0)
        throw erreur_systeme(errno).avec_contexte("Port TCP " + std::to_string(adresse.port()) +
                                                  " déjà pris : une autre copie de Tarvik tourne-t-elle ?");
    duree_vie_1(s.fd(), adresse.famille());
    return s;
}

void envoyer_datagramme(int fd, const AdresseSocket& destination, std::span<const std::uint8_t> octets) {
    const std::string contexte = "envoi Wi-Fi vers " + destination.texte();
    if (octets.size() > static_cast<std::size_t>(INT_MAX)) throw erreur_systeme(EMSGSIZE).avec_contexte(contexte);
    for (;;) {
        // A datagram goes whole or not at all, so there is no remainder to send; only an
        // interruption is retried. On a non-blocking socket a full send buffer is thrown like
        // other errors.
        const ssize_t n = ::sendto(fd, octets.data(), octets.size(), MSG_NOSIGNAL, destination.sockaddr_(),
                                   destination.taille());
        if (n >= 0) return;
        if (errno != EINTR) throw erreur_systeme(errno).avec_contexte(contexte);
    }
}

// Asks the system rather than the caller's address: after a bind to port 0, this gives the port
// really assigned.
AdresseSocket adresse_liee(int fd) {
    sockaddr_storage local{};
    socklen_t taille = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &taille) != 0) throw erreur_systeme(errno);
    return AdresseSocket(reinterpret_cast<const sockaddr*>(&local), taille);
}

EcouteTcp& EcouteTcp::operator=(EcouteTcp&& autre) {
    if (this != &autre) {
        // The running thread must be dealt with first, since assigning over a joinable std::thread
        // ends the program. Moving etat_ out leaves `autre` with nothing to stop when it is
        // destroyed.
        arreter_ecoute_tcp(*this);
        adresse_ = autre.adresse_;
        etat_ = std::move(autre.etat_);
        fil_ = std::move(autre.fil_);
    }
    return *this;
}

EcouteTcp::~EcouteTcp() { arreter_ecoute_tcp(*this); }

EcouteTcp ecouter_tcp(const AdresseSocket& adresse, std::function<void(Socket, const AdresseSocket&)> accepter) {
    const std::string contexte = "écoute TCP sur " + adresse.texte();
    Socket s(::socket(adresse.famille(), SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!s.ouvert()) throw erreur_systeme(errno).avec_contexte(contexte);
    // The connections served before a stop wait out their closing on this
    // port; a listener started again binds it all the same (a second one
    // while the first listens is still refused).
    option(s.fd(), SOL_SOCKET, SO_REUSEADDR, 1);
    if (::bind(s.fd(), adresse.sockaddr_(), adresse.taille()) != 0 || ::listen(s.fd(), 16) != 0)
        throw erreur_systeme(errno).avec_contexte(contexte);
    // The SYN-ACK and every accepted socket take it from the listener.
    duree_vie_1(s.fd(), adresse.famille());
    return accepter_tcp(std::move(s), std::move(accepter));
}

EcouteTcp accepter_tcp(Socket ecouteur, std::function<void(Socket, const AdresseSocket&)> accepter,
                       std::chrono::milliseconds pause) {
    EcouteTcp ecoute;
    // Read before the socket moves into the thread; arreter_ecoute_tcp needs this address to wake
    // accept.
    ecoute.adresse_ = adresse_liee(ecouteur.fd());
    ecoute.etat_ = std::make_shared<EcouteTcp::Etat>();
    // The thread owns the listening socket and shares the state, and captures nothing of `ecoute`
    // itself, so the returned object can be moved or destroyed while the thread still runs.
    ecoute.fil_ = std::thread([etat = ecoute.etat_, ecouteur = std::move(ecouteur), accepter = std::move(accepter), pause] {
        while (!etat->arret.load()) {
            sockaddr_storage pair{};
            socklen_t taille = sizeof pair;
            Socket connexion(::accept4(ecouteur.fd(), reinterpret_cast<sockaddr*>(&pair), &taille, SOCK_CLOEXEC));
            if (etat->arret.load()) break;  // the waking connection, or one that came with it
            if (!connexion.ouvert()) {
                // These errors concern the listening socket itself, so trying again would fail for
                // ever.
                if (errno == EBADF || errno == EINVAL || errno == ENOTSOCK) break;
                // Out of descriptors or a connection reset before accept: try again shortly.
                if (errno != EINTR && errno != ECONNABORTED) std::this_thread::sleep_for(pause);
                continue;
            }
            try {
                // Runs on the accepting thread: until it returns, new connections wait in the
                // system's queue, so long work belongs on another thread.
                accepter(std::move(connexion), AdresseSocket(reinterpret_cast<const sockaddr*>(&pair), taille));
            } catch (...) {
                // One connection's failure never ends the listener.
            }
        }
        etat->fini.store(true);
    });
    return ecoute;
}

void arreter_ecoute_tcp(EcouteTcp& ecoute) {
    // No state means never started or moved away; a thread no longer joinable means already
    // stopped. Repeated calls therefore do nothing.
    if (!ecoute.etat_) return;
    // Set before the waking connection: otherwise the thread could take that connection for a real
    // one, hand it to `accepter` and block in accept again.
    ecoute.etat_->arret.store(true);
    if (!ecoute.fil_.joinable()) return;
    std::thread fil = std::move(ecoute.fil_);
    AdresseSocket cible = ecoute.adresse_;
    if (cible.non_specifiee()) {
        cible = *AdresseSocket::lire(cible.famille() == AF_INET6 ? "::1" : "127.0.0.1");
        cible = cible.avec_port(ecoute.adresse_.port());
    }
    try {
        // The thread sleeps in accept and cannot see the flag; a connection, closed straight away,
        // makes accept return.
        connecter_tcp(cible, delai_connexion).fermer();
    } catch (const Erreur&) {
        // The wake failed. Unless the thread has already left its loop, join could wait for ever,
        // so it is detached; it keeps its own hold on the state and the socket.
        if (!ecoute.etat_->fini.load()) {
            fil.detach();
            return;
        }
    }
    // Waits for an `accepter` call in progress to return, so a stop must not be asked for from
    // inside `accepter`, which runs on this very thread.
    fil.join();
}

std::array<std::uint8_t, 32> octets_aleatoires() {
    std::array<std::uint8_t, 32> octets{};
    std::size_t fait = 0;
    while (fait < octets.size()) {
        // getrandom may give fewer bytes than asked or be interrupted; the loop asks for the rest
        // from `fait` on, and a real failure throws rather than return a partly filled array.
        const ssize_t n = ::getrandom(octets.data() + fait, octets.size() - fait, 0);
        if (n > 0) {
            fait += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            throw Erreur("Générateur aléatoire du système indisponible.");
        }
    }
    return octets;
}

}  // namespace tarvik::radio::reseau
