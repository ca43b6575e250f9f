// Pairing a new device with one already in the household, over UDP 48870.
//
// The inviting device shows a six-digit link number; the joining device,
// whose user types it, sends kind 1 (its SPAKE2 message). The inviting side
// answers kind 2: its own SPAKE2 message and the invitation payload sealed
// with the inviting key. The joining side answers kind 3: its device name
// sealed with the joining key. Both keys come from the SPAKE2 key, so a
// wrong number leaves the payload closed. Every datagram begins with the
// 21-byte header "ZQL", version 1, kind, the 16-byte pairing identifier the
// joining side drew for this attempt.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "moteur/commun/secret.h"
#include "radio/primitives.h"
#include "radio/reseau/sockets.h"
#include "radio/reseau/datagrammes.h"
#include "radio/reseau/spake2.h"

namespace tarvik::radio::reseau {

inline constexpr std::size_t taille_entete_appairage = 21;
inline constexpr std::size_t taille_demande_appairage = taille_entete_appairage + taille_message_spake2;  // kind 1
inline constexpr std::size_t taille_etiquette_appairage = 16;
inline constexpr std::size_t caracteres_nom_appairage = 64;
inline constexpr std::size_t chiffres_numero_liaison = 6;
inline constexpr unsigned tentatives_invitation = 5;
inline constexpr std::chrono::milliseconds duree_invitation{600'000};
inline constexpr std::chrono::milliseconds pause_invitation{50};

enum class GenreAppairage : std::uint8_t { demande = 1, reponse = 2, nom = 3 };

using IdentifiantAppairage = std::array<std::uint8_t, 16>;
using EnteteAppairage = std::array<std::uint8_t, taille_entete_appairage>;
// The password's word followed by the six ASCII digits.
using MotDePasseLiaison = Cle<13>;

// Fills its span from a secure source, or throws.
using SourceAleatoire = std::function<void(std::span<std::uint8_t>)>;

// Six digits, leading zeros kept: 4 bytes of the system's secure source
// read little-endian, drawn again above 4 293 999 999 so that every number
// is as likely, modulo 1 000 000. Throws "Générateur aléatoire du système
// indisponible." when the source fails.
std::string tirer_numero_liaison();
std::string tirer_numero_liaison(const SourceAleatoire& source);

// Every Unicode white-space character removed, exactly six ASCII digits
// must remain, else "Le numéro de liaison compte 6 chiffres."; the answer
// is the password.
MotDePasseLiaison lire_numero_liaison(std::string_view texte);

EnteteAppairage datagramme_appairage(GenreAppairage genre, const IdentifiantAppairage& identifiant);

struct ClesAppairage {
    Cle32 invite;   // seals the invitation payload
    Cle32 rejoint;  // seals the joining device's name
};
// HKDF-SHA256 with the pairing identifier as salt, the link label followed
// by each side's identity as info.
ClesAppairage deriver_cles_appairage(const Cle32& cle_spake2, const IdentifiantAppairage& identifiant);

// `debut` followed by `clair` sealed with AES-256-GCM under a nonce of 12
// zero bytes (each key seals one message), `debut` as associated data, the
// tag last. Throws "chiffrement impossible".
Octets chiffrer_appairage(const Cle32& cle, std::span<const std::uint8_t> debut, std::span<const std::uint8_t> clair);
// The plaintext of `scelle` (ciphertext then tag), or nothing when it does
// not open under `cle` with `entete` as associated data.
std::optional<Octets> ouvrir_appairage(const Cle32& cle, std::span<const std::uint8_t> entete,
                                       std::span<const std::uint8_t> scelle);

// ---- The joining side ----

// Side A: 32 fresh random bytes expanded by HKDF-SHA256 (the link label as
// salt, the seed word as info) to 256 bytes, whose first 64 read
// little-endian and reduced are the secret scalar.
EtatSpake2 demarrer_appairage_rejoint(const MotDePasseLiaison& mot_de_passe, const std::array<std::uint8_t, 32>& aleatoire);

// One attempt of the joining side.
struct RejointAppairage {
    IdentifiantAppairage identifiant{};
    EtatSpake2 spake2;
};

// Kind 1: the header and the side's SPAKE2 message, 54 bytes.
Octets demande_appairage(const RejointAppairage& rejoint);

struct ReponseAppairage {
    Octets charge;
    Cle32 cle_rejoint;
};
// A kind-2 answer to this attempt, opened; nothing for a datagram that is
// to be ignored: from a non-local address, not of this attempt, too short,
// or not opening (a wrong number on either side).
std::optional<ReponseAppairage> lire_reponse_appairage(const RejointAppairage& rejoint,
                                                       std::span<const std::uint8_t> datagramme,
                                                       const AdresseSocket& source);

// Kind 3: the header and the device name, cut to its first 64 characters,
// sealed with the joining key.
Octets nom_appairage(const IdentifiantAppairage& identifiant, const Cle32& cle_rejoint, std::string_view nom);

// ---- The inviting side ----

enum class EtatInvitation { attente, liee, epuisee, expiree, erreur };
// "attente", "liee", "epuisee", "expiree", "erreur".
std::string_view nom_etat_invitation(EtatInvitation etat);

struct IssueInvitation {
    EtatInvitation etat = EtatInvitation::attente;
    std::string nom;      // liee: the joining device's name
    std::string message;  // erreur: the failure and its causes
};

// What the linked-devices service shares with the running invitation:
// under `verrou`, the current invitation's stop flag and its outcome.
struct EtatLiaison {
    std::mutex verrou;
    std::shared_ptr<std::atomic<bool>> arret;
    IssueInvitation issue;
    bool change = false;
};


// The socket of an invitation as the loop uses it.
struct VoieAppairage {
    std::function<std::vector<Datagramme>()> recevoir;
    // Throws an Erreur when the datagram cannot be sent.
    std::function<void(const AdresseSocket&, std::span<const std::uint8_t>)> envoyer;
};
// A voie that owns `socket` (opened with ouvrir_port_udp) and closes it
// when dropped.
VoieAppairage voie_udp(Socket socket);

struct HorlogeAppairage {
    std::function<std::chrono::steady_clock::time_point()> maintenant;
    std::function<void(std::chrono::milliseconds)> dormir;
};
// The system's monotonic clock and a real sleep.
HorlogeAppairage horloge_systeme();

struct InvitationAppairage {
    VoieAppairage voie;
    MotDePasseLiaison mot_de_passe;
    // The household key travels in it: wiped when the loop ends.
    OctetsSecrets charge;
    std::shared_ptr<std::atomic<bool>> arret = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<EtatLiaison> etat;                // none: the outcome is only returned
    std::function<void(std::string_view)> emettre;    // the interface event, "liaison-maj"
    HorlogeAppairage horloge = horloge_systeme();
    SourceAleatoire aleatoire;                        // none: the system's secure source
    std::chrono::milliseconds duree = duree_invitation;
};

// The inviting side until an outcome: at most 5 distinct pairing
// identifiers answered (a known one answered again at no cost, the sixth
// "epuisee"), "expiree" once stopped or past its duration, "erreur" when a
// send fails, "liee" with the name once a kind 3 opens. Stores the outcome
// in the shared state only while this run's stop flag is the current one,
// then emits "liaison-maj" and closes the socket.
IssueInvitation boucle_appairage(InvitationAppairage invitation);

}  // namespace tarvik::radio::reseau
