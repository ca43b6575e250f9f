// What the radio map's sharing reads from the interface before anything
// reaches the station: the word tables of points, zones, details,
// contributions and household sheets, the identifier of an object, the
// limits of texts, coordinates in 10⁻⁷ degree and minute times. Nothing
// here touches a shared state, so the fuzz build takes this file alone.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "radio/objets_partages.h"

namespace tarvik::app {

// Limits in characters (code points); a longer text keeps that many and "…".
inline constexpr std::size_t nom_partage_max = 60;
inline constexpr std::size_t notes_partage_max = 160;
inline constexpr std::size_t texte_detail_max = 40;
inline constexpr std::size_t attribut_max = 24;
inline constexpr std::size_t attributs_gardes = 6;
inline constexpr std::size_t texte_contribution_max = 160;
inline constexpr std::size_t prenom_fiche_max = 24;

// Word → code. The categories and the contribution's genre match exactly;
// an unknown word gives 0 ("autre", or no genre). The four detail words
// are matched after trimming, and any other text, empty included, gives 0.
std::uint8_t code_categorie_point(std::string_view texte);
std::uint8_t code_categorie_zone(std::string_view texte);
std::uint8_t code_etat_detail(std::string_view texte);      // partiel 1, incertain 2, resolu 3
std::uint8_t code_gravite_detail(std::string_view texte);   // modere or moderee 1, eleve or elevee 2, critique 3
std::uint8_t code_fiabilite_detail(std::string_view texte); // rapporte 1, incertain 2
std::uint8_t code_acces_detail(std::string_view texte);     // pied 1, velo 2, voiture 3, bloque 4
std::uint8_t code_genre_contribution(std::string_view texte);  // confirmation 1 … resolu 4

// The member category and resource words of a household sheet ("" for a
// code out of the table), as the received-sheet list shows them.
const char* nom_categorie_membre(std::uint8_t code);
const char* nom_ressource_foyer(std::uint8_t code);

// A shared object's identifier written by the interface: decimal digits,
// one leading "+" allowed, no other sign, no blank, at most 2⁶⁴ − 1.
// Anything else: "Identifiant invalide : {texte}".
std::uint64_t lire_identifiant_objet(std::string_view texte);

// Trimmed, then cut to `n` characters with "…" when longer.
std::string texte_limite(std::string_view texte, std::size_t n);

// Degrees to units of 10⁻⁷ degree, rounded half away from zero; the caller
// has checked the range (±180 fits).
std::int32_t en_unites_air(double degres);
// Minutes since 1970 of a wall-clock reading: 0 before 1970, 4294967295
// when the count does not fit in 32 bits.
std::uint32_t minutes_depuis_1970(std::int64_t maintenant_ms);
// A number as the refusal sentences show it: shortest form, no exponent;
// "NaN", "inf" and "-inf" for the others.
std::string nombre_pour_message(double valeur);

// A point's details from the interface, fields in this order.
struct InfosSpotVue {
    std::string etat, gravite, fiabilite, acces, quantite, horaires, contact;
    std::vector<std::string> attributs;
};

// An object's members by name: a missing member (or null) reads as empty,
// an unknown one is ignored. A value of another type is refused with
// "infos du point : « {membre} » doit être un texte" (a list of texts for
// `attributs`), and a value that is not an object with "infos du point :
// objet attendu".
InfosSpotVue lire_infos_spot(const nlohmann::json& valeur);

// The detail part of a point built from `infos`: the four codes, the three
// 40-character texts and at most six non-blank attributes of at most 24
// characters. Only these members of `point` are set.
void appliquer_infos_spot(const InfosSpotVue& infos, radio::PointPartage& point);

struct MembreFoyerVue {
    std::string prenom;
    std::string categorie;
    std::optional<std::uint16_t> annee_naissance;
};

struct RessourceFoyerVue {
    std::string code;
    std::uint32_t valeur = 0;
};

// The first name trimmed and cut to 24 characters, the category of an exact
// word (adulte 0, enfant 1, bebe 2, animal 3), the year as given (0 when
// none). Another category: "catégorie de membre inconnue : {categorie}".
radio::MembreFiche categorie_membre(const MembreFoyerVue& membre);
// The code of an exact word (eau 1 … puits 10) and the value as given.
// Another word: "ressource inconnue : {code}".
radio::RessourceFiche ressource_foyer(const RessourceFoyerVue& ressource);

// A route segment's profile: pied 0, velo 1, voiture 2, hors-piste 3
// (exact); another text: "profil inconnu : {profil}".
std::uint8_t profil_de_troncon(std::string_view profil);
// A JSON array whose first two elements are numbers, read in order as
// (latitude, longitude). Anything else: "coordonnée invalide : {valeur}",
// the value written as JSON.
std::array<double, 2> lire_coordonnee(const nlohmann::json& valeur);

}  // namespace tarvik::app
