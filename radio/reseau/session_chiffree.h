// What the household network's encrypted TCP protocols share: the byte
// stream under a session, the session's keys and counters, and the sealed
// block both household sessions and file transfers put on the wire (a
// 4-byte big-endian length L = plaintext + 16, the AES-256-GCM ciphertext
// and its tag; the length bytes are the associated data, the nonce four
// zero bytes and the direction's counter, increased before use).
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "moteur/chiffrement/primitives.h"
#include "moteur/commun/secret.h"
#include "radio/primitives.h"
#include "radio/reseau/sockets.h"

namespace tarvik::radio::reseau {

// The byte stream under a session. `lire` answers how many bytes it read,
// 0 at the end of the stream, and throws the system's error on a failure;
// `ecrire` writes everything or throws the system's error.
class FluxOctets {
public:
    virtual ~FluxOctets() = default;
    virtual std::size_t lire(std::span<std::uint8_t> tampon) = 0;
    virtual void ecrire(std::span<const std::uint8_t> octets) = 0;
    // From now on `lire` and `ecrire` fail with ETIMEDOUT once `echeance`
    // has passed, however steadily the bytes come; none lifts it. Streams
    // that never wait ignore it.
    virtual void fixer_echeance(std::optional<std::chrono::steady_clock::time_point> echeance) { (void)echeance; }
};

// A connected TCP socket as a stream (send without SIGPIPE).
class FluxSocket : public FluxOctets {
public:
    explicit FluxSocket(Socket socket) : socket_(std::move(socket)) {}
    std::size_t lire(std::span<std::uint8_t> tampon) override;
    void ecrire(std::span<const std::uint8_t> octets) override;
    void fixer_echeance(std::optional<std::chrono::steady_clock::time_point> echeance) override { echeance_ = echeance; }
    int fd() const { return socket_.fd(); }

private:
    // Waits until the socket is ready for `evenement` or the deadline passes.
    void attendre(short evenement) const;
    Socket socket_;
    std::optional<std::chrono::steady_clock::time_point> echeance_;
};

// Reads from bytes given once, collects what is written: for tools and
// for reading captured frames.
class FluxMemoire : public FluxOctets {
public:
    explicit FluxMemoire(Octets entree = {}) : entree_(std::move(entree)) {}
    std::size_t lire(std::span<std::uint8_t> tampon) override;
    void ecrire(std::span<const std::uint8_t> octets) override { sortie.insert(sortie.end(), octets.begin(), octets.end()); }
    Octets sortie;

private:
    Octets entree_;
    std::size_t lus_ = 0;
};

// A peer has this long from connect or accept to the end of its hello,
// whatever it sends byte by byte, and this long for each frame until one
// of its frames has opened under the session's key; afterwards a frame
// takes the session's own time-out. Each frame also gets a second per MiB
// it holds, so that a large one passes on a slow link.
inline constexpr auto delai_bonjour = std::chrono::seconds(5);
inline constexpr auto delai_authentification = std::chrono::seconds(15);
inline constexpr std::uint64_t debit_min_trame = 1u << 20;  // bytes a second

// The time from connect or accept to the end of the peer's hello, for a
// session whose frames have `delai`.
std::chrono::milliseconds duree_bonjour(std::chrono::milliseconds delai);

// One open session; used by one thread only.
struct SessionChiffree {
    Cle32 cle_envoi;
    Cle32 cle_reception;
    std::uint64_t compteur_envoi = 0;
    std::uint64_t compteur_reception = 0;
    std::unique_ptr<FluxOctets> flux;
    // The time-out of one frame in either direction (see delai_bonjour);
    // zero: the stream's own time-outs alone.
    std::chrono::milliseconds delai{0};
    // Set once a frame from the peer has opened: it holds the key.
    bool authentifiee = false;
    // The largest frame taken before that; refused beyond, unread.
    std::uint32_t longueur_max_avant_authentification = std::numeric_limits<std::uint32_t>::max();
};

// The deadline of one frame of the session, from its creation; lifted
// when it dies. `etendre` gives it the time of the frame's length once
// the length is known.
class BorneTrame {
public:
    BorneTrame(SessionChiffree& session, std::size_t octets);
    BorneTrame(const BorneTrame&) = delete;
    BorneTrame& operator=(const BorneTrame&) = delete;
    ~BorneTrame();
    void etendre(std::size_t octets);

private:
    SessionChiffree& session_;
    std::chrono::steady_clock::time_point debut_;
};

// Four zero bytes, then the counter big-endian.
std::array<std::uint8_t, chiffrement::taille_nonce> nonce_de_compteur(std::uint64_t compteur);

// Exactly `tampon.size()` bytes; false when the stream ends first.
bool lire_exactement(FluxOctets& flux, std::span<std::uint8_t> tampon);

// `tampon` holds 4 bytes kept for the length, then the plaintext: writes
// the length, seals the plaintext in place under the next send counter
// and appends the tag, ready to be written at once. Throws an
// integer-conversion failure when the length does not fit in 32 bits, or
// "chiffrement impossible".
void sceller_bloc(SessionChiffree& session, Octets& tampon);

std::uint32_t longueur_du_bloc(std::span<const std::uint8_t, 4> entete);

// Opens `corps` (ciphertext then tag) in place under the next receive
// counter; the tag is compared in constant time. On a mismatch the bytes
// are wiped and the answer is false; on a match the session is
// authenticated.
bool ouvrir_bloc(SessionChiffree& session, std::span<const std::uint8_t, 4> entete, std::span<std::uint8_t> corps);

// Wipes a buffer that held plaintext, whatever the way out.
struct Effaceur {
    Octets& octets;
    ~Effaceur() { effacer_memoire(octets.data(), octets.size()); }
};

// A text as the debug forms of frames quote it: in double quotes, with
// quotes, backslashes and control characters escaped.
std::string texte_debug(std::string_view texte);

// The peer's address as the accept saw it; a v4 peer of a dual-stack
// listener comes as ::ffff:a.b.c.d and is judged by its IPv4 address.
AdresseSocket sans_correspondance(const AdresseSocket& pair);

// A listener's places by source address (its port aside), so that one
// peer, however many connections it opens, leaves the others room.
inline constexpr unsigned connexions_max_par_source = 2;

class PlacesParSource : public std::enable_shared_from_this<PlacesParSource> {
public:
    // Gives its place back when it dies.
    class Place {
    public:
        Place(Place&& autre) noexcept = default;
        Place& operator=(Place&&) = delete;
        ~Place();

    private:
        friend class PlacesParSource;
        Place(std::shared_ptr<PlacesParSource> places, std::string ip) : places_(std::move(places)), ip_(std::move(ip)) {}
        std::shared_ptr<PlacesParSource> places_;
        std::string ip_;
    };
    // None when connexions_max_par_source from that address are open.
    std::optional<Place> prendre(const AdresseSocket& source);

private:
    void rendre(const std::string& ip);
    std::mutex mutex_;
    std::map<std::string, unsigned> par_ip_;
};

// Counts a connection from `source` in: one more in `ouvertes` and a place
// of its address, or nothing counted and no place when `maximum` are open
// or its address holds every place it may. The caller decreases `ouvertes`
// when the connection ends; the place goes back with the answer.
std::optional<PlacesParSource::Place> admettre_connexion(std::atomic<unsigned>& ouvertes, unsigned maximum,
                                                         PlacesParSource& places, const AdresseSocket& source);

// Accepts on `adresse`; a peer that is not local, one beyond `maximum`
// connections open, or one whose address has connexions_max_par_source
// open already, is closed at once. The others go to `servir` on a thread
// of their own, `ouvertes` increased first: `servir` decreases it when it
// is done.
EcouteTcp ecouter_connexions(const AdresseSocket& adresse, std::shared_ptr<std::atomic<unsigned>> ouvertes,
                             unsigned maximum, std::function<void(Socket, const AdresseSocket&)> servir);

}  // namespace tarvik::radio::reseau
