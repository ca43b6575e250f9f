// The map objects and household sheets the stations share: a header (id,
// revision, author node), a genre byte and the genre's body. They travel as
// the body of a kind-5 radio message and in the Wi-Fi frames' lists.
#pragma once

#include "radio/primitives.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarvik::radio {

enum class GenreObjet : std::uint8_t {
    retrait = 0,
    point = 1,
    zone = 2,
    trajet_partage = 3,
    point_date = 4,
    spot = 5,
    contribution = 6,
    fiche_foyer = 7,
};

// One vertex, in units of 10⁻⁷ degree.
struct Sommet {
    std::int32_t latitude = 0, longitude = 0;
    bool operator==(const Sommet&) const = default;
};

inline constexpr std::size_t sommets_max_zone = 1000;
inline constexpr std::size_t sommets_max_trajet = 25;
inline constexpr std::size_t attributs_max_spot = 6;
inline constexpr std::size_t membres_max_fiche = 16;
inline constexpr std::size_t ressources_max_fiche = 64;

// The object with this id is withdrawn.
struct Retrait {
    bool operator==(const Retrait&) const = default;
};

// A point, a dated point or a spot: which one goes on the air follows from
// the content (genre_du_point). Codes are the wire's: categorie 0-18, etat,
// gravite, fiabilite 0-3, acces 0-4; an empty text is an absent one.
struct PointPartage {
    GenreObjet genre = GenreObjet::point;  // as read; the encoder chooses its own
    std::uint8_t categorie = 0;
    std::int32_t latitude = 0, longitude = 0;
    std::string nom, notes;
    std::uint32_t minutes = 0;  // since the epoch, 0 when not given
    std::uint8_t etat = 0, gravite = 0, fiabilite = 0, acces = 0;
    std::string texte1, texte2, texte3;
    std::vector<std::string> attributs;

    bool operator==(const PointPartage&) const = default;
};

struct Zone {
    std::uint8_t categorie = 0;  // 0-7
    std::string nom;
    std::vector<Sommet> sommets;
    bool operator==(const Zone&) const = default;
};

struct TrajetPartage {
    std::string nom;
    std::vector<Sommet> sommets;
    std::vector<std::uint8_t> profils;  // one per segment, 0-3
    bool operator==(const TrajetPartage&) const = default;
};

// A confirmation, update, alert or closing of another object.
struct Contribution {
    std::uint64_t cible = 0;
    std::uint8_t nature = 0;  // 1 confirmation … 4 resolu, 0 none
    std::optional<std::uint8_t> etat, gravite;
    std::uint32_t minutes = 0;
    std::string commentaire;
    bool operator==(const Contribution&) const = default;
};

struct MembreFiche {
    std::string prenom;
    std::uint8_t categorie = 0;         // 0-3
    std::uint16_t annee_naissance = 0;  // 0 when not given
    bool operator==(const MembreFiche&) const = default;
};

struct RessourceFiche {
    std::uint8_t code = 0;  // 1-10
    std::uint32_t valeur = 0;
    bool operator==(const RessourceFiche&) const = default;
};

struct FicheFoyer {
    std::string nom;
    std::uint32_t minutes = 0;  // when made, 0 when not given
    std::optional<Sommet> position;
    std::vector<MembreFiche> membres;
    std::vector<RessourceFiche> ressources;
    bool operator==(const FicheFoyer&) const = default;
};

using CorpsObjet = std::variant<Retrait, PointPartage, Zone, TrajetPartage, Contribution, FicheFoyer>;

struct ObjetPartage {
    std::uint64_t id = 0;
    std::uint64_t revision = 0;
    std::uint32_t auteur = 0;  // node that published this revision
    CorpsObjet corps;
    bool operator==(const ObjetPartage&) const = default;
};

// The genre byte the encoder writes: for a point, Spot when it carries any
// detail, else PointDate when it has a time, else Point.
GenreObjet genre_du_point(const PointPartage& point);
GenreObjet genre_objet(const ObjetPartage& objet);

// Appends the whole object. Never fails; writes at most 6 spot attributes
// and 16 sheet members, and every resource.
void encoder_objet_partage(const ObjetPartage& objet, Octets& sortie);
// Reads one object at the reader's position and leaves the reader after it.
ObjetPartage decoder_objet_partage(LecteurOctets& lecteur);

void ecrire_sommets(Octets& sortie, const std::vector<Sommet>& sommets);
// "{n} sommets refusés" above `maximum`.
std::vector<Sommet> lire_sommets(LecteurOctets& lecteur, std::size_t maximum);
std::vector<std::uint8_t> lire_profils_trajet(LecteurOctets& lecteur, std::size_t segments);
// Bytes A and B onwards, into `point`.
void lire_attributs_spot(LecteurOctets& lecteur, PointPartage& point);
MembreFiche lire_membre_fiche(LecteurOctets& lecteur);
std::vector<MembreFiche> lire_membres_fiche(LecteurOctets& lecteur);

// The words of the code tables ("autre" for any code out of range).
const char* nom_categorie_point(std::uint8_t code);
const char* nom_categorie_zone(std::uint8_t code);

}  // namespace tarvik::radio
