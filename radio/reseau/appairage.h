// Pairing a new device with one already in the household, over UDP 48870.
//
// The inviting device shows a six-digit link number; the joining device,
// whose user types it, sends kind 1 (its SPAKE2 message). The inviting side
// answers kind 2: its own SPAKE2 message, nothing sealed yet. The joining
// side answers kind 3: its device name sealed with the joining key, which
// proves it holds the number. Only then does the inviting side send kind 4,
// the invitation payload sealed with the inviting key; a name that does not
// open is a wrong number, answered by kind 5. So an exchange gives a guess
// of the number only when it reaches kind 3, and only those are counted:
// a request that goes no further costs the invitation nothing.
//
// Kind 5, one byte after the header, says why no payload comes: a wrong
// number, or the invitation closed (used by one device, too many wrong
// numbers, past its time). Every datagram begins with the 21-byte header
// "ZQL", version 1, kind, the 16-byte pairing identifier the joining side
// drew for this attempt. Older inviting devices answered kind 1 with the
// payload itself in kind 2; the joining side still reads that form.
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
inline constexpr std::size_t taille_avis_appairage = taille_entete_appairage + 1;  // kind 5
// Wrong numbers an invitation takes before it closes.
inline constexpr unsigned tentatives_invitation = 5;
// Bounds on the work requests that never reach kind 3 can cause: exchanges
// started per second, in all and from one address (so that a flood from
// one sender leaves room for the others), and exchanges held at once (the
// oldest open one goes).
inline constexpr std::size_t echanges_par_seconde = 20;
inline constexpr std::size_t echanges_par_seconde_par_adresse = 5;
inline constexpr std::size_t echanges_ouverts_max = 32;
// The largest kind 3: a 64-character name of 4-byte characters, sealed.
inline constexpr std::size_t taille_nom_appairage_max = taille_entete_appairage + 4 * 64 + 16;
inline constexpr std::chrono::milliseconds duree_invitation{600'000};
inline constexpr std::chrono::milliseconds pause_invitation{50};

enum class GenreAppairage : std::uint8_t { demande = 1, reponse = 2, nom = 3, charge = 4, avis = 5 };
// Why kind 5 brings no payload.
enum class AvisAppairage : std::uint8_t { numero_incorrect = 1, utilisee = 2, epuisee = 3, expiree = 4 };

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
// An older inviting device's kind-2 answer (the payload sealed in it) to
// this attempt, opened; nothing for a datagram that is to be ignored: from
// a non-local address, not of this attempt, too short, or not opening (a
// wrong number on either side).
std::optional<ReponseAppairage> lire_reponse_appairage(const RejointAppairage& rejoint,
                                                       std::span<const std::uint8_t> datagramme,
                                                       const AdresseSocket& source);

// A kind-2 answer of 54 bytes to this attempt: the keys of the exchange,
// or nothing for a datagram to ignore (as above, or a SPAKE2 message that
// gives no key).
std::optional<ClesAppairage> lire_echange_appairage(const RejointAppairage& rejoint,
                                                    std::span<const std::uint8_t> datagramme,
                                                    const AdresseSocket& source);
// The payload of a kind 4 of this attempt sealed with `cle_invite`, or nothing.
std::optional<Octets> lire_charge_appairage(const IdentifiantAppairage& identifiant, const Cle32& cle_invite,
                                            std::span<const std::uint8_t> datagramme, const AdresseSocket& source);
// What a kind 5 of this attempt says, or nothing.
std::optional<AvisAppairage> lire_avis_appairage(const IdentifiantAppairage& identifiant,
                                                 std::span<const std::uint8_t> datagramme, const AdresseSocket& source);
// Kind 5: the header and the reason.
Octets avis_appairage(const IdentifiantAppairage& identifiant, AvisAppairage avis);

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
    // Called once, when the outcome is known, after it is stored and emitted.
    std::function<void(const IssueInvitation&)> conclure;
    HorlogeAppairage horloge = horloge_systeme();
    SourceAleatoire aleatoire;                        // none: the system's secure source
    std::chrono::milliseconds duree = duree_invitation;
};

// The inviting side: "liee" with the name once a kind 3 opens (the payload
// then goes to that device alone), "epuisee" at the fifth kind 3 that does
// not open, "expiree" when stopped or past its duration, "erreur" when a
// send fails. A repeated request or name costs nothing and gets the same
// answer. The outcome is stored in the shared state only while this run's
// stop flag is the current one, then "liaison-maj" is emitted. A closed
// invitation still answers, with kind 5 saying why, until it is stopped or
// for as long again as it lasted; then the socket closes.
IssueInvitation boucle_appairage(InvitationAppairage invitation);

}  // namespace tarvik::radio::reseau
