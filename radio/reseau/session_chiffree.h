// What the household network's encrypted TCP protocols share: the byte
// stream under a session, the session's keys and counters, and the sealed
// block both household sessions and file transfers put on the wire (a
// 4-byte big-endian length L = plaintext + 16, the AES-256-GCM ciphertext
// and its tag; the length bytes are the associated data, the nonce four
// zero bytes and the direction's counter, increased before use).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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
};

// A connected TCP socket as a stream (send without SIGPIPE).
class FluxSocket : public FluxOctets {
public:
    explicit FluxSocket(Socket socket) : socket_(std::move(socket)) {}
    std::size_t lire(std::span<std::uint8_t> tampon) override;
    void ecrire(std::span<const std::uint8_t> octets) override;
    int fd() const { return socket_.fd(); }

private:
    Socket socket_;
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

// One open session; used by one thread only.
struct SessionChiffree {
    Cle32 cle_envoi;
    Cle32 cle_reception;
    std::uint64_t compteur_envoi = 0;
    std::uint64_t compteur_reception = 0;
    std::unique_ptr<FluxOctets> flux;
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
// are wiped and the answer is false.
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

// Accepts on `adresse`; a peer that is not local, or one beyond `maximum`
// connections open, is closed at once. The others go to `servir` on a
// thread of their own, `ouvertes` increased first: `servir` decreases it
// when it is done.
EcouteTcp ecouter_connexions(const AdresseSocket& adresse, std::shared_ptr<std::atomic<unsigned>> ouvertes,
                             unsigned maximum, std::function<void(Socket, const AdresseSocket&)> servir);

}  // namespace tarvik::radio::reseau
