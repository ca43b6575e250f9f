// The household session: the encrypted TCP exchange through which two
// linked devices bring their household databases in step. A clear 52-byte
// hello each way, two directional AES-256-GCM keys drawn from the household
// key and both hellos, then frames of a 4-byte big-endian length followed by
// ciphertext and tag, in a fixed order of summaries and batches. What the
// summaries and batches mean is the sync service's (GestionnaireFoyer).
#pragma once

#include <any>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "moteur/commun/secret.h"
#include "radio/primitives.h"
#include "radio/reseau/adresses_foyer.h"
#include "radio/reseau/cles_groupe.h"
#include "radio/reseau/session_chiffree.h"
#include "radio/reseau/sockets.h"

namespace tarvik::radio::reseau {

inline constexpr std::size_t taille_bonjour_foyer = 52;
inline constexpr std::uint32_t longueur_min_trame_foyer = 16;
inline constexpr std::uint32_t longueur_max_trame_foyer = 50'331'648;  // 48 MiB, tag included
inline constexpr std::size_t clair_max_trame_foyer = longueur_max_trame_foyer - 16;
// A server serves this many connections at once and closes the next at once.
inline constexpr unsigned connexions_max_foyer = 8;
// The serving side's first frame, the peer's summary, arrives before the
// peer has shown it holds the key. Some 45 bytes a log entry: 1 MiB holds
// the summary of some 23,000 entries. A larger one is taken only from the
// address at which the device its hello names is known.
inline constexpr std::uint32_t longueur_max_premiere_trame = 1u << 20;

using Bonjour = std::array<std::uint8_t, taille_bonjour_foyer>;

// HKDF-SHA256 with the household label as salt and the group word as info.
IdentifiantGroupe identifiant_groupe_foyer(const Cle32& cle_foyer);

struct ClesFoyer {
    Cle32 client;   // the connecting side sends with it
    Cle32 serveur;  // the serving side sends with it
};
// Salt: SHA-256 of both hellos, the connecting side's first.
ClesFoyer deriver_cles_foyer(const Cle32& cle_foyer, const Bonjour& bonjour_client, const Bonjour& bonjour_serveur);

// "ZQF", version 1, the group, the session's random bytes, the device
// identifier little-endian.
Bonjour ecrire_bonjour_foyer(const IdentifiantGroupe& groupe, const std::array<std::uint8_t, 32>& aleatoire,
                             std::uint64_t appareil);
// True when the magic, the version and the group are those expected.
bool bonjour_du_foyer(const Bonjour& bonjour, const IdentifiantGroupe& groupe);
std::uint64_t appareil_du_bonjour(const Bonjour& bonjour);

enum class GenreTrameFoyer : std::uint8_t { sommaire = 1, lot = 2, fin = 3, erreur = 4, plages = 5 };

// Announced by devices that compare their logs by ranges (`Plages` frames)
// rather than by whole summaries; a device opens a session in that form
// only with a peer that announced it.
inline constexpr std::uint64_t forme_plages = 1;
// A session never needs more reconciliation messages than this.
inline constexpr unsigned messages_max_plages = 64;

// The plaintext of one frame: `octets` for a summary or a batch, `texte`
// for a failure.
struct TrameFoyer {
    GenreTrameFoyer genre = GenreTrameFoyer::fin;
    Octets octets;
    std::string texte;
    bool operator==(const TrameFoyer&) const = default;
};

// "Sommaire([1, 2])", "Lot([])", "Plages([128])", "Fin", "Erreur(\"…\")".
std::string forme_debug(const TrameFoyer& trame);

// Encrypts under the send key with the next send counter and writes the
// frame. Throws "trame du foyer de {L} octets, trop longue" beyond 48 MiB,
// "chiffrement impossible", or the system's error.
void ecrire_trame_foyer(SessionChiffree& session, const TrameFoyer& trame);
// Reads one frame of at most `longueur_max` bytes after its length (and of
// at most the session's longueur_max_avant_authentification until the peer
// has authenticated), within the session's deadline. Never answers an
// `Erreur` frame: it becomes the failure "l'autre appareil : {text}".
TrameFoyer lire_trame_foyer(SessionChiffree& session, std::uint32_t longueur_max = longueur_max_trame_foyer);

// The opaque items the sync service sends; only their number matters here.
using EntreeFoyer = std::any;

struct LotFoyer {
    Octets octets;
    std::size_t nombre = 0;  // how many of the entries given this batch covers
};

struct ReponsePlages {
    Octets octets;
    bool derniere = false;  // it closes the reconciliation: no answer follows
};

// Supplied by the sync service. Failures are thrown as Erreur.
class GestionnaireFoyer {
public:
    virtual ~GestionnaireFoyer() = default;
    virtual Octets sommaire_propre() = 0;
    virtual std::vector<EntreeFoyer> entrees_pour(std::span<const std::uint8_t> sommaire_pair) = 0;
    virtual LotFoyer encoder_lot(std::span<const EntreeFoyer> restantes) = 0;
    virtual std::uint64_t appliquer_lot(std::span<const std::uint8_t> lot) = 0;
    // The reconciliation by ranges, for a handler that speaks it: the
    // connecting side's first message; the answer to the peer's message,
    // none when that message closed it; then the entries the peer lacks.
    virtual bool parle_plages() const { return false; }
    virtual Octets ouvrir_plages();
    virtual std::optional<ReponsePlages> repondre_plages(std::span<const std::uint8_t> message);
    virtual std::vector<EntreeFoyer> entrees_apres_plages();
};

// `Lot` frames for the entries the peer lacks, then `Fin`. Answers how many
// entries the batches sent covered: an entry the encoder could not fit in a
// batch (a count of 0) is passed over and not counted.
std::uint64_t envoyer_entrees_foyer(SessionChiffree& session, GestionnaireFoyer& gestionnaire,
                                    std::span<const std::uint8_t> sommaire_pair);
std::uint64_t envoyer_lots_foyer(SessionChiffree& session, GestionnaireFoyer& gestionnaire,
                                 const std::vector<EntreeFoyer>& entrees);
// `Lot` frames until `Fin`; answers the rows applied.
std::uint64_t recevoir_entrees_foyer(SessionChiffree& session, GestionnaireFoyer& gestionnaire);
// The peer's summary bytes from the next frame.
Octets attendre_sommaire(SessionChiffree& session, std::uint32_t longueur_max = longueur_max_trame_foyer);

struct BilanFoyer {
    std::uint64_t envoyees = 0;   // entries sent
    std::uint64_t appliquees = 0;  // rows applied
};

// The serving side's exchange after the handshake, in the form of the
// client's first frame: a summary, or ranges when the handler speaks them.
BilanFoyer servir_echange_foyer(SessionChiffree& session, GestionnaireFoyer& gestionnaire);
// The connecting side's exchange after the handshake; by ranges when
// `plages` (the peer announced forme_plages), else by summaries.
BilanFoyer mener_echange_foyer(SessionChiffree& session, GestionnaireFoyer& gestionnaire, bool plages = false);

// The sockets of the sessions in progress, so that a stop ends them at once
// instead of waiting out their time-outs. Each holds a duplicate of its
// socket, so a closed one's number can never name another socket here.
class SessionsEnCours : public std::enable_shared_from_this<SessionsEnCours> {
public:
    // Removes its socket when it dies.
    class Suivi {
    public:
        Suivi() = default;
        Suivi(Suivi&& autre) noexcept : sessions_(std::move(autre.sessions_)), fd_(std::exchange(autre.fd_, -1)) {}
        Suivi& operator=(Suivi&& autre) noexcept;
        ~Suivi();

    private:
        friend class SessionsEnCours;
        std::shared_ptr<SessionsEnCours> sessions_;
        int fd_ = -1;
    };
    // Follows `fd`; after couper_tout the socket is shut down at once.
    Suivi suivre(int fd);
    // Shuts every followed socket down, and every one followed afterwards.
    void couper_tout();

private:
    void oublier(int fd);
    std::mutex mutex_;
    std::set<int> fds_;
    bool coupees_ = false;
};

// What the serving side gets for each connection; shared read-only
// between the server's threads.
struct ContexteServeurFoyer {
    Cle32 cle_foyer;
    IdentifiantGroupe groupe{};
    std::uint64_t appareil = 0;
    std::shared_ptr<GestionnaireFoyer> gestionnaire;
    // When set, the handler of one session, given the device identifier of
    // the peer's hello; it stands for `gestionnaire`.
    std::function<std::shared_ptr<GestionnaireFoyer>(std::uint64_t)> gestionnaire_de;
    // The peer's device identifier, the entries sent and the rows applied.
    std::function<void(std::uint64_t, const BilanFoyer&)> fin;
    std::shared_ptr<std::atomic<unsigned>> ouvertes = std::make_shared<std::atomic<unsigned>>(0);
    std::chrono::milliseconds delai = delai_session_foyer;
    std::shared_ptr<SessionsEnCours> en_cours;  // none: sessions end by their time-outs only
    // The household's known addresses: a first frame above
    // longueur_max_premiere_trame is taken only from the known address of
    // the device the hello names, and a session that authenticates
    // confirms its peer's. None: never above it.
    std::shared_ptr<AdressesAppareils> adresses;
};

// Serves one accepted connection from `pair` from the hello to the close,
// then decreases the open-connection counter, which its caller increased.
// The hello must be whole within duree_bonjour, each frame within its
// deadline. A hello of another household gets no answer; a failure after
// the handshake is sent to the peer as one `Erreur` frame. Never throws.
void servir_session_foyer(Socket connexion, const AdresseSocket& pair, std::shared_ptr<const ContexteServeurFoyer> contexte);

// Accepts household sessions on `adresse`, each on a thread of its own,
// at most connexions_max_foyer at once and connexions_max_par_source from
// one address; a peer that is not local, or one beyond the limits, is
// closed at once.
EcouteTcp ecouter_sessions_foyer(const AdresseSocket& adresse, std::shared_ptr<const ContexteServeurFoyer> contexte);

struct SessionOuverte {
    SessionChiffree session;
    std::uint64_t appareil_pair = 0;
    SessionsEnCours::Suivi suivi;  // declared last: forgets the socket before it closes
};

// The connecting side's handshake with the device at `adresse`: the
// server's hello within duree_bonjour(delai) of the connection, then
// frames of time-out `delai` (the shorter delai_authentification until the
// server's first frame has opened). With `en_cours`, the socket is
// followed from the connection on. With `depuis`, the connection leaves
// from that address, where this device's announcements come from.
SessionOuverte ouvrir_session_foyer(const AdresseSocket& adresse, const Cle32& cle_foyer,
                                    const IdentifiantGroupe& groupe, std::uint64_t appareil,
                                    std::chrono::milliseconds delai = delai_session_foyer,
                                    std::shared_ptr<SessionsEnCours> en_cours = nullptr,
                                    const std::optional<AdresseSocket>& depuis = std::nullopt);

// The sync service's presence announcement, once opened.
struct PresenceAppareil {
    std::uint64_t appareil = 0;
    std::string nom;  // at most 64 characters
    std::uint64_t marqueur = 0;
    std::uint16_t port = 0;
    // Session forms beyond the summary (forme_plages), after the port:
    // earlier readers stop at the port and never see it.
    std::uint64_t formes = 0;
    bool operator==(const PresenceAppareil&) const = default;
};

inline constexpr std::size_t caracteres_max_nom_appareil = 64;

PresenceAppareil lire_presence_appareil(std::span<const std::uint8_t> octets);

}  // namespace tarvik::radio::reseau
