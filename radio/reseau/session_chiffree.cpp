// Streams, sealed blocks and the limited listener of the household network.
#include "radio/reseau/session_chiffree.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <limits>
#include <thread>

#include "moteur/commun/erreur.h"

namespace tarvik::radio::reseau {

// Runs only under a deadline: `echeance_` is dereferenced unchecked, so both callers test it
// first. An interrupted poll or one that ran out goes round again, and the time left is computed
// afresh, so signals cannot stretch the wait. Rounding up turns 0.4 ms left into a 1 ms poll
// instead of a spin on zero.
void FluxSocket::attendre(short evenement) const {
    using Horloge = std::chrono::steady_clock;
    for (;;) {
        const auto reste = std::chrono::ceil<std::chrono::milliseconds>(*echeance_ - Horloge::now()).count();
        if (reste <= 0) throw erreur_systeme(ETIMEDOUT);
        pollfd p{socket_.fd(), evenement, 0};
        // poll takes an int: a deadline further off than INT_MAX ms is waited for in several
        // rounds.
        const int n = ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(reste, INT_MAX)));
        if (n > 0) return;  // ready, closed or failed: the call that follows tells
        if (n < 0 && errno != EINTR) throw erreur_systeme(errno);
    }
}

std::size_t FluxSocket::lire(std::span<std::uint8_t> tampon) {
    for (;;) {
        if (echeance_) attendre(POLLIN);
        // Readiness can be gone by the time recv runs, so under a deadline the call must not
        // block: EAGAIN then leads back to `attendre`. Without a deadline recv blocks, and EAGAIN
        // means that the socket's own time-out ran out, so it is thrown.
        const ssize_t n = ::recv(socket_.fd(), tampon.data(), tampon.size(), echeance_ ? MSG_DONTWAIT : 0);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR || (echeance_ && (errno == EAGAIN || errno == EWOULDBLOCK))) continue;
        throw erreur_systeme(errno);
    }
}

void FluxSocket::ecrire(std::span<const std::uint8_t> octets) {
    std::size_t ecrits = 0;
    while (ecrits < octets.size()) {
        // Under a deadline, only what the socket takes at once: a peer that
        // reads nothing cannot hold the write past it.
        if (echeance_) attendre(POLLOUT);
        const ssize_t n = ::send(socket_.fd(), octets.data() + ecrits, octets.size() - ecrits,
                                 MSG_NOSIGNAL | (echeance_ ? MSG_DONTWAIT : 0));
        // A short send is normal: the next round resumes at `ecrits`.
        if (n > 0) {
            ecrits += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR && !(echeance_ && (errno == EAGAIN || errno == EWOULDBLOCK))) {
            throw erreur_systeme(errno);
        }
    }
}

std::size_t FluxMemoire::lire(std::span<std::uint8_t> tampon) {
    // Gives 0 once everything is read, which callers take as the end of the stream.
    const std::size_t n = std::min(tampon.size(), entree_.size() - lus_);
    std::copy_n(entree_.begin() + static_cast<std::ptrdiff_t>(lus_), n, tampon.begin());
    lus_ += n;
    return n;
}

std::array<std::uint8_t, chiffrement::taille_nonce> nonce_de_compteur(std::uint64_t compteur) {
    std::array<std::uint8_t, chiffrement::taille_nonce> nonce{};
    // Counter 258 (0x0102) gives byte 10 = 1 and byte 11 = 2, the others zero.
    for (int i = 0; i < 8; ++i) nonce[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(compteur >> (56 - 8 * i));
    return nonce;
}

std::chrono::milliseconds duree_bonjour(std::chrono::milliseconds delai) {
    // Frames allowed 30 s still leave the hello 5 s; frames allowed 2 s leave it 2 s.
    return std::min<std::chrono::milliseconds>(delai_bonjour, delai);
}

BorneTrame::BorneTrame(SessionChiffree& session, std::size_t octets)
    : session_(session), debut_(std::chrono::steady_clock::now()) {
    etendre(octets);
}

BorneTrame::~BorneTrame() {
    // Tests the same condition as `etendre`, so a session without a time-out never has its
    // stream's deadline touched. The session must outlive this object.
    if (session_.delai.count() > 0) session_.flux->fixer_echeance(std::nullopt);
}

// Counts from `debut_`, not from the call, so extending never restarts the clock, and a second
// call replaces the first allowance. With a 30 s time-out, 4 MiB must pass within 34 s of the
// start, or 19 s while the peer is not authenticated.
void BorneTrame::etendre(std::size_t octets) {
    if (session_.delai.count() <= 0) return;
    std::chrono::milliseconds base = session_.delai;
    if (!session_.authentifiee) base = std::min<std::chrono::milliseconds>(base, delai_authentification);
    const auto en_plus = std::chrono::milliseconds(static_cast<std::int64_t>(octets * 1000 / debit_min_trame));
    session_.flux->fixer_echeance(debut_ + base + en_plus);
}

bool lire_exactement(FluxOctets& flux, std::span<std::uint8_t> tampon) {
    std::size_t lus = 0;
    while (lus < tampon.size()) {
        const std::size_t n = flux.lire(tampon.subspan(lus));
        // The bytes read before the end stay in `tampon`, but nothing tells the caller how many.
        if (n == 0) return false;
        lus += n;
    }
    return true;
}

void sceller_bloc(SessionChiffree& session, Octets& tampon) {
    // `tampon` must hold at least its 4 reserved bytes, or this subtraction wraps. With 10 bytes
    // of plaintext, `tampon` comes in at 14 bytes, the length written is 26 (00 00 00 1A) and 30
    // bytes go out.
    const std::uint64_t clair = tampon.size() - 4;
    const std::uint64_t longueur = clair + chiffrement::taille_etiquette;
    if (longueur > std::numeric_limits<std::uint32_t>::max())
        throw Erreur("nombre hors limites : " + std::to_string(longueur));
    for (int i = 0; i < 4; ++i) tampon[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(longueur >> (24 - 8 * i));
    tampon.resize(tampon.size() + chiffrement::taille_etiquette);
    // The counter moves before use, so the first block has counter 1 and no nonce comes twice
    // under one key. Both ends count alone: every block sealed must reach the peer, in order.
    const auto nonce = nonce_de_compteur(++session.compteur_envoi);
    // Taken after the resize, which may move the buffer.
    const std::span<std::uint8_t> tout(tampon);
    chiffrement::sceller_aes_gcm(session.cle_envoi, nonce, tout.first(4), tout.subspan(4, clair),
                                 tout.last<chiffrement::taille_etiquette>());
}

std::uint32_t longueur_du_bloc(std::span<const std::uint8_t, 4> entete) {
    return std::uint32_t{entete[0]} << 24 | std::uint32_t{entete[1]} << 16 | std::uint32_t{entete[2]} << 8 | entete[3];
}

bool ouvrir_bloc(SessionChiffree& session, std::span<const std::uint8_t, 4> entete, std::span<std::uint8_t> corps) {
    // The counter advances even if the tag does not match. A block lost, repeated or out of order
    // meets the wrong nonce and fails to open. `corps` must be at least as long as the tag.
    const auto nonce = nonce_de_compteur(++session.compteur_reception);
    const std::size_t clair = corps.size() - chiffrement::taille_etiquette;
    const bool ouvert = chiffrement::ouvrir_aes_gcm(session.cle_reception, nonce, entete, corps.first(clair),
                                                    std::span<const std::uint8_t, chiffrement::taille_etiquette>(
                                                        corps.last<chiffrement::taille_etiquette>()));
    if (ouvert) session.authentifiee = true;
    return ouvert;
}

std::string texte_debug(std::string_view texte) {
    std::string s = "\"";
    for (const char c : texte) {
        if (c == '"' || c == '\\') {
            s += '\\';
            s += c;
        } else if (c == '\n') {
            s += "\\n";
        } else if (c == '\r') {
            s += "\\r";
        } else if (c == '\t') {
            s += "\\t";
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            char u[12];
            std::snprintf(u, sizeof u, "\\u{%x}", static_cast<unsigned>(static_cast<unsigned char>(c)));
            s += u;
        } else {
            s += c;
        }
    }
    return s + "\"";
}

AdresseSocket sans_correspondance(const AdresseSocket& pair) {
    if (pair.famille() != AF_INET6) return pair;
    const auto& a6 = *reinterpret_cast<const sockaddr_in6*>(pair.sockaddr_());
    if (!IN6_IS_ADDR_V4MAPPED(&a6.sin6_addr)) return pair;
    sockaddr_in a4{};
    a4.sin_family = AF_INET;
    a4.sin_port = a6.sin6_port;
    // The IPv4 address is the last 4 of the 16 bytes; it and the port are already in network
    // order.
    std::memcpy(&a4.sin_addr, &a6.sin6_addr.s6_addr[12], 4);
    return AdresseSocket(reinterpret_cast<const sockaddr*>(&a4), sizeof a4);
}

PlacesParSource::Place::~Place() {
    // A moved-from Place holds a null pointer and gives nothing back, so a place is returned once.
    if (places_) places_->rendre(ip_);
}

std::optional<PlacesParSource::Place> PlacesParSource::prendre(const AdresseSocket& source) {
    std::string ip = sans_correspondance(source).ip();
    const std::lock_guard verrou(mutex_);
    unsigned& n = par_ip_[ip];
    if (n >= connexions_max_par_source) return std::nullopt;
    ++n;
    // The Place shares ownership of the table, which therefore outlives the listener while a
    // connection lasts.
    return Place(shared_from_this(), std::move(ip));
}

void PlacesParSource::rendre(const std::string& ip) {
    const std::lock_guard verrou(mutex_);
    const auto i = par_ip_.find(ip);
    // Dropping the entry at zero keeps the map to addresses with an open connection.
    if (i != par_ip_.end() && --i->second == 0) par_ip_.erase(i);
}

std::optional<PlacesParSource::Place> admettre_connexion(std::atomic<unsigned>& ouvertes, unsigned maximum,
                                                         PlacesParSource& places, const AdresseSocket& source) {
    auto place = places.prendre(source);
    if (!place) return std::nullopt;
    unsigned n = ouvertes.load();
    // A failed exchange reloads `n`, so the limit is tested again on the fresh count and
    // simultaneous accepts cannot pass it. On refusal `place` dies and frees the address's place.
    do {
        if (n >= maximum) return std::nullopt;
    } while (!ouvertes.compare_exchange_weak(n, n + 1));
    return place;
}

EcouteTcp ecouter_connexions(const AdresseSocket& adresse, std::shared_ptr<std::atomic<unsigned>> ouvertes,
                             unsigned maximum, std::function<void(Socket, const AdresseSocket&)> servir) {
    auto places = std::make_shared<PlacesParSource>();
    return ecouter_tcp(adresse, [ouvertes, maximum, places, servir = std::move(servir)](Socket connexion,
                                                                                       const AdresseSocket& pair) {
        const AdresseSocket vu = sans_correspondance(pair);
        if (!adresse_locale(vu)) return;
        auto place = admettre_connexion(*ouvertes, maximum, *places, vu);
        if (!place) return;
        try {
            // The place lives in the thread's closure, so it is given back only after `servir` has
            // ended.
            std::thread([connexion = std::move(connexion), vu, servir, tenue = std::move(*place)]() mutable {
                servir(std::move(connexion), vu);
            }).detach();
        } catch (...) {
            // No thread started, so `servir` will not run to decrease the count; the place goes
            // with the closure.
            ouvertes->fetch_sub(1);
        }
    });
}

}  // namespace tarvik::radio::reseau
