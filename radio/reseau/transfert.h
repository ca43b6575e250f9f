// File transfers between the terminals of one radio group on the local
// Wi-Fi: a clear 48-byte hello each way, two directional AES-256-GCM keys
// drawn from the group key and both hellos, then sealed blocks of at most
// 66,560 bytes, each holding one TrameTransfert. The requester asks for the
// catalogue of offers or for a file of an offer from a resume offset; the
// server answers with the offers, or with Debut, the data in pieces of at
// most 64 KiB and Fin. What is offered to whom, and which file an offer's
// path names, is the terminal server's (GestionnaireTransfert).
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "moteur/commun/erreur.h"
#include "moteur/commun/secret.h"
#include "radio/primitives.h"
#include "radio/reseau/cles_groupe.h"
#include "radio/reseau/session_chiffree.h"
#include "radio/reseau/sockets.h"

namespace tarvik::radio::reseau {

inline constexpr std::size_t taille_bonjour_transfert = 48;
inline constexpr std::uint32_t longueur_min_bloc = 16;
inline constexpr std::uint32_t longueur_max_bloc = 66'560;  // 65 KiB, tag included
inline constexpr std::size_t offres_max = 4096;
// File data travels in pieces of at most this many bytes, and a catalogue
// frame never exceeds it.
inline constexpr std::size_t taille_morceau = 65'536;
inline constexpr std::size_t taille_max_catalogue = 65'536;
inline constexpr std::size_t taille_lecture_empreinte = 1'048'576;
inline constexpr std::size_t cle_groupe_min_transfert = 16;
// A server serves this many connections at once and closes the next at once.
inline constexpr unsigned connexions_max_transfert = 8;

using BonjourTransfert = std::array<std::uint8_t, taille_bonjour_transfert>;

// "ZQT", version 1, the group, the session's random bytes, the node
// number little-endian.
BonjourTransfert ecrire_bonjour_transfert(const IdentifiantGroupe& groupe, const std::array<std::uint8_t, 32>& aleatoire,
                                          std::uint32_t noeud);
enum class AvisBonjour { du_groupe, mal_forme, autre_groupe };
// Magic and version first, then the group.
AvisBonjour juger_bonjour_transfert(const BonjourTransfert& bonjour, const IdentifiantGroupe& groupe);
std::uint32_t noeud_du_bonjour(const BonjourTransfert& bonjour);

struct ClesTransfert {
    Cle32 demandeur;  // the requester sends with it
    Cle32 serveur;    // the server sends with it
};
// Salt: SHA-256 of both hellos, the requester's first; info: the transfer
// label and the direction's word.
ClesTransfert deriver_cle_transfert(std::span<const std::uint8_t> cle_groupe, const BonjourTransfert& bonjour_demandeur,
                                    const BonjourTransfert& bonjour_serveur);

// How reading a block failed: the stream ended before the length
// ("connexion fermée par l'autre terminal"), a length out of bounds or a
// tag that does not match ("bloc altéré ou chiffré avec une autre clé :
// connexion coupée"), or the system's error.
class ErreurBloc : public Erreur {
public:
    enum class Genre { fermee, alteree, systeme };
    ErreurBloc(Genre genre, Erreur erreur) : Erreur(std::move(erreur)), genre_(genre) {}
    static ErreurBloc fermee();
    static ErreurBloc alteree();
    Genre genre() const { return genre_; }

private:
    Genre genre_;
};

// Seals `clair` under the send key and the next send counter and writes
// the block at once. The 66,560-byte bound is the caller's to keep.
void ecrire_bloc_chiffre(SessionChiffree& session, std::span<const std::uint8_t> clair);
// One block's plaintext; throws ErreurBloc. The length is checked before
// anything more is read.
Octets lire_bloc_chiffre(SessionChiffree& session);

enum class GenreOffre : std::uint8_t { pack = 1, fichier = 2 };

struct Offre {
    std::string id;  // the `offre` of a Lire
    GenreOffre genre = GenreOffre::fichier;
    std::string nom;
    std::string version;
    std::uint64_t octets = 0;
    std::string sha256;  // lower-case hexadecimal
    std::uint32_t pour = 0;  // node number the offer is meant for
    std::uint64_t le_ms = 0;
    bool operator==(const Offre&) const = default;
};

// The frames, by kind byte 1 to 7.
namespace trame {
struct Catalogue {
    bool operator==(const Catalogue&) const = default;
};
struct Lire {
    std::string offre;
    std::string chemin;
    std::uint64_t decalage = 0;
    bool operator==(const Lire&) const = default;
};
struct Offres {
    std::vector<Offre> offres;
    bool operator==(const Offres&) const = default;
};
struct Debut {
    std::uint64_t taille = 0;  // the whole file's size
    bool operator==(const Debut&) const = default;
};
struct Donnees {
    Octets octets;
    bool operator==(const Donnees&) const = default;
};
struct Fin {
    bool operator==(const Fin&) const = default;
};
struct Erreur {
    std::string texte;
    bool operator==(const Erreur&) const = default;
};
}  // namespace trame

using TrameTransfert = std::variant<trame::Catalogue, trame::Lire, trame::Offres, trame::Debut, trame::Donnees,
                                    trame::Fin, trame::Erreur>;

Octets encoder_trame_transfert(const TrameTransfert& trame);
// The encoding of a Donnees frame holding `octets`.
Octets trame_donnees(std::span<const std::uint8_t> octets);
// Bytes after the last field are ignored. Refuses "message tronqué",
// "catalogue de {n} offres refusé", "genre d'offre inconnu : {b}",
// "trame de transfert inconnue : {k}" and the field readers' failures.
TrameTransfert decoder_trame_transfert(std::span<const std::uint8_t> octets);
// The count and the offers of an Offres frame, after its kind byte.
std::vector<Offre> decoder_offres(LecteurOctets& lecteur);

// `Lire {offre: "a", chemin: "b", decalage: 0}`, `Donnees([1, 2])`,
// `Erreur("…")`, `Fin`… Beyond 16 bytes of Donnees or 4 offers of Offres,
// the first ones and then the total: `Donnees([1, …, 16, … 65 536 octets])`.
std::string forme_debug(const TrameTransfert& trame);

// The next block, decoded; an Erreur frame becomes a failure with the
// peer's text.
TrameTransfert recevoir_trame_transfert(SessionChiffree& session);

// A file to serve: a plain one, or one in the encrypted-file format under
// the folder key `cle`, served as its plain bytes.
struct FichierOffert {
    FichierOffert(std::filesystem::path c, std::optional<Cle32> k = std::nullopt)
        : chemin(std::move(c)), cle(std::move(k)) {}
    std::filesystem::path chemin;
    std::optional<Cle32> cle;
};

// Supplied by the terminal server; failures are thrown as Erreur.
class GestionnaireTransfert {
public:
    virtual ~GestionnaireTransfert() = default;
    // Whether this terminal may be served at all.
    virtual bool accepter_terminal(const AdresseSocket& adresse, std::uint32_t noeud) = 0;
    virtual std::vector<Offre> offres_pour(std::uint32_t noeud) = 0;
    // The file that (offre, chemin) names for this terminal.
    virtual FichierOffert chemin_offert(std::uint32_t noeud, std::string_view offre, std::string_view chemin,
                                        std::uint64_t decalage) = 0;
    // After each piece sent (and once before the first): false stops the sending.
    virtual bool progression(std::uint32_t noeud, std::string_view offre, std::string_view chemin,
                             std::uint64_t position, std::uint64_t taille) = 0;
};

// The server's counters, in this order: connections served (the first
// request passed the terminal check), hellos of another group, protocol
// errors (a bad hello, an altered block, an undecodable or unexpected frame,
// the session closed by the requester), sources outside the local network,
// and nodes that are not a terminal of this station.
struct StatistiquesTransfert {
    std::atomic<std::uint64_t> acceptees{0};
    std::atomic<std::uint64_t> autre_groupe{0};
    std::atomic<std::uint64_t> echanges_refuses{0};
    std::atomic<std::uint64_t> sources_refusees{0};
    std::atomic<std::uint64_t> terminaux_refuses{0};
};

// One per listening server, shared read-only by its connection threads.
struct ContexteServeurTransfert {
    OctetsSecrets cle_groupe;
    IdentifiantGroupe groupe{};
    std::uint32_t noeud = 0;  // this station's own
    std::shared_ptr<GestionnaireTransfert> gestionnaire;
    std::shared_ptr<StatistiquesTransfert> statistiques = std::make_shared<StatistiquesTransfert>();
    std::shared_ptr<std::atomic<bool>> arret = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<unsigned>> ouvertes = std::make_shared<std::atomic<unsigned>>(0);
    std::chrono::milliseconds delai = delai_transfert;
};

// Serves one accepted connection from the hello to the close, then
// decreases the open-connection counter, which its caller increased. The
// hello must be whole within duree_bonjour, each block within its deadline.
// A hello of another group gets no answer. Never throws.
void servir_transfert(Socket connexion, const AdresseSocket& pair, std::shared_ptr<const ContexteServeurTransfert> contexte);

// Sends the file (offre, chemin) from `decalage`: Debut, Donnees… and Fin,
// or one Erreur for a failure that concerns the request. Throws what ends
// the connection: a failure to seek, read or send.
void envoyer_fichier(SessionChiffree& session, const ContexteServeurTransfert& contexte, std::uint32_t noeud,
                     std::string_view offre, std::string_view chemin, std::uint64_t decalage);

// Accepts transfers on `adresse` (address reuse, a backlog of 128,
// time-to-live 1), each on a thread of its own, at most
// connexions_max_transfert at once and connexions_max_par_source from one
// address: a peer beyond the limits is closed without a word, one outside
// the local network is counted and closed; a failed accept waits 200 ms. Throws "Clé du groupe trop courte pour le
// transfert de fichiers." for a key under 16 bytes, and ouvrir_ecoute_tcp's
// "Port TCP {port} déjà pris…".
EcouteTcp ecouter_transferts(const AdresseSocket& adresse, std::shared_ptr<const ContexteServeurTransfert> contexte);

// The file's SHA-256 in lower-case hexadecimal, read 1 MiB at a time;
// failures under "lecture de {path}".
std::string empreinte_fichier(const std::filesystem::path& chemin);

}  // namespace tarvik::radio::reseau
