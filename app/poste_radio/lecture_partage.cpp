/*
 * Turns the words, texts and JSON that come from the interface into the small codes and bounded
 * strings of the radio records. Word tables give the codes: a word's position is its code, and one
 * search function serves them all. Optional details fall back to code 0 when a word is unknown,
 * whereas member categories, resources and route profiles throw. Point details pass through two
 * steps, a strict JSON reading and then a copy into the point that trims, shortens and encodes.
 */
#include "app/poste_radio/lecture_partage.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/elements_carte.h"

namespace tarvik::app {

namespace {

// The position is the code, so inserting or reordering words would change the meaning of codes
// already in use; "abri" is 2. An unknown category gets 0, which is "autre".
constexpr const char* mots_categorie_point[] = {
    "autre",     "eau",      "abri",        "danger",  "cache",    "rendez-vous", "soins",
    "ressource", "obstacle", "observation", "passage", "accident", "barrage",     "incendie",
    "inondation", "hostile", "carburant",   "hors-service", "detruit"};
// Same rule as the point categories: 0 is "autre" and also the answer for an unknown word.
constexpr const char* mots_categorie_zone[] = {"autre",      "repli",      "danger",    "chasse",
                                               "peche",      "cueillette", "ressources", "contaminee"};
// Position 0 is "no word": a detail or genre that matches nothing.
constexpr const char* mots_etat[] = {nullptr, "partiel", "incertain", "resolu"};
// Must stay aligned with mots_gravite_listes below, so that both spellings of a severity give the
// same code.
constexpr const char* mots_gravite[] = {nullptr, "modere", "eleve", "critique"};
// The radio map lists severities as "moderee" and "elevee", and the interface sends back what it lists.
constexpr const char* mots_gravite_listes[] = {nullptr, "moderee", "elevee", "critique"};
constexpr const char* mots_fiabilite[] = {nullptr, "rapporte", "incertain"};
constexpr const char* mots_acces[] = {nullptr, "pied", "velo", "voiture", "bloque"};
constexpr const char* mots_genre[] = {nullptr, "confirmation", "mise-a-jour", "alerte", "resolu"};
// Position 0 is a real word here, so a failed search must not be turned into 0: it would make an
// unknown member an adult.
constexpr const char* mots_membre[] = {"adulte", "enfant", "bebe", "animal"};
constexpr const char* mots_ressource[] = {nullptr,   "eau",      "nourriture", "medicaments",      "hygiene",
                                          "energie", "outillage", "semences",  "batterie-solaire", "groupe-electrogene",
                                          "puits"};
// Position 0 is a real profile too, which is why profil_de_troncon throws on an unknown word.
constexpr const char* mots_profil[] = {"pied", "velo", "voiture", "hors-piste"};

// Returns nothing rather than 0 when no word matches, so callers can tell a failure from the first
// entry. Null entries are skipped, so a null placeholder's position is not returned. The code is
// one byte, which limits a table to 256 entries.
template <std::size_t N>
std::optional<std::uint8_t> chercher(const char* const (&mots)[N], std::string_view texte) {
    for (std::size_t i = 0; i < N; ++i)
        if (mots[i] && texte == mots[i]) return static_cast<std::uint8_t>(i);
    return std::nullopt;
}

template <std::size_t N>
std::uint8_t code_ou_zero(const char* const (&mots)[N], std::string_view texte) {
    return chercher(mots, texte).value_or(0);
}

// An absent member and a null one both count as empty text; any other non-text value throws with
// the member's name in the sentence.
std::string texte_membre(const nlohmann::json& objet, const char* cle) {
    const auto it = objet.find(cle);
    if (it == objet.end() || it->is_null()) return {};
    if (!it->is_string()) throw Erreur(std::string("infos du point : « ") + cle + " » doit être un texte");
    return it->get<std::string>();
}

}  // namespace

std::uint8_t code_categorie_point(std::string_view t) { return code_ou_zero(mots_categorie_point, t); }
std::uint8_t code_categorie_zone(std::string_view t) { return code_ou_zero(mots_categorie_zone, t); }
// Detail words are trimmed before the search, unlike the categories above, which must match
// exactly.
std::uint8_t code_etat_detail(std::string_view t) { return code_ou_zero(mots_etat, rogner_blancs_vue(t)); }
std::uint8_t code_gravite_detail(std::string_view t) {
    const auto mot = rogner_blancs_vue(t);
    // The first table is tried, then the listed spellings: "elevee" is missing from the first and
    // found at 2 in the second, the same code as "eleve". A word in neither gives 0.
    return chercher(mots_gravite, mot).value_or(code_ou_zero(mots_gravite_listes, mot));
}
std::uint8_t code_fiabilite_detail(std::string_view t) { return code_ou_zero(mots_fiabilite, rogner_blancs_vue(t)); }
std::uint8_t code_acces_detail(std::string_view t) { return code_ou_zero(mots_acces, rogner_blancs_vue(t)); }
std::uint8_t code_genre_contribution(std::string_view t) { return code_ou_zero(mots_genre, t); }

const char* nom_categorie_membre(std::uint8_t code) { return code < std::size(mots_membre) ? mots_membre[code] : ""; }
const char* nom_ressource_foyer(std::uint8_t code) {
    // Code 0 holds a null pointer in the table, so it is excluded along with codes past the end;
    // both give an empty string, which callers can use as text.
    return code >= 1 && code < std::size(mots_ressource) ? mots_ressource[code] : "";
}

std::uint64_t lire_identifiant_objet(std::string_view texte) {
    return *foyer::verifier_identifiant_element(std::string(texte));
}

std::string texte_limite(std::string_view texte, std::size_t n) {
    // Trimmed before shortening, so surrounding blanks do not use up the limit.
    return tronquer_avec_points(rogner_blancs_vue(texte), n);
}

// Ten-millionths of a degree, rounded to nearest: 48.8566 gives 488566000. A longitude of 180
// gives 1800000000, which still fits; values beyond about 214.7 degrees would not.
std::int32_t en_unites_air(double degres) { return static_cast<std::int32_t>(std::llround(degres * 10'000'000.0)); }

std::uint32_t minutes_depuis_1970(std::int64_t maintenant_ms) {
    // A clock set before 1970 gives 0 instead of wrapping to a huge unsigned value.
    if (maintenant_ms < 0) return 0;
    // Whole minutes, rounded down: 119999 ms gives 1. The result is capped at the 32-bit maximum.
    const std::int64_t minutes = maintenant_ms / 60'000;
    return minutes > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                                : static_cast<std::uint32_t>(minutes);
}

std::string nombre_pour_message(double valeur) {
    if (std::isnan(valeur)) return "NaN";
    if (std::isinf(valeur)) return valeur < 0 ? "-inf" : "inf";
    // Fixed notation writes every zero out, so very large or very small doubles need over 300
    // characters; 400 holds the longest.
    char tampon[400];
    // Without a precision, to_chars writes the shortest digits that read back as the same double:
    // 0.1 gives "0.1" and 48.0 gives "48".
    const auto [fin, ec] = std::to_chars(tampon, tampon + sizeof tampon, valeur, std::chars_format::fixed);
    if (ec != std::errc()) return "?";
    return std::string(tampon, fin);
}

// Checks types only and fills a separate value, so a throw leaves no point half changed. Words and
// lengths are dealt with in appliquer_infos_spot.
InfosSpotVue lire_infos_spot(const nlohmann::json& valeur) {
    if (!valeur.is_object()) throw Erreur("infos du point : objet attendu");
    InfosSpotVue infos;
    infos.etat = texte_membre(valeur, "etat");
    infos.gravite = texte_membre(valeur, "gravite");
    infos.fiabilite = texte_membre(valeur, "fiabilite");
    infos.acces = texte_membre(valeur, "acces");
    infos.quantite = texte_membre(valeur, "quantite");
    infos.horaires = texte_membre(valeur, "horaires");
    infos.contact = texte_membre(valeur, "contact");
    if (const auto it = valeur.find("attributs"); it != valeur.end() && !it->is_null()) {
        if (!it->is_array()) throw Erreur("infos du point : « attributs » doit être une liste de textes");
        for (const auto& a : *it) {
            if (!a.is_string()) throw Erreur("infos du point : « attributs » doit être une liste de textes");
            infos.attributs.push_back(a.get<std::string>());
        }
    }
    return infos;
}

// Replaces every detail of the point rather than merging: a detail missing from the infos resets
// its code to 0 or its text to empty.
void appliquer_infos_spot(const InfosSpotVue& infos, radio::PointPartage& point) {
    point.etat = code_etat_detail(infos.etat);
    point.gravite = code_gravite_detail(infos.gravite);
    point.fiabilite = code_fiabilite_detail(infos.fiabilite);
    point.acces = code_acces_detail(infos.acces);
    point.texte1 = texte_limite(infos.quantite, texte_detail_max);
    point.texte2 = texte_limite(infos.horaires, texte_detail_max);
    point.texte3 = texte_limite(infos.contact, texte_detail_max);
    point.attributs.clear();
    for (const std::string& a : infos.attributs) {
        // Counts the attributes kept, not those read, so blank entries dropped below do not take a
        // place.
        if (point.attributs.size() == attributs_gardes) break;
        std::string garde = texte_limite(a, attribut_max);
        if (!garde.empty()) point.attributs.push_back(std::move(garde));
    }
}

radio::MembreFiche categorie_membre(const MembreFoyerVue& membre) {
    const auto code = chercher(mots_membre, membre.categorie);
    if (!code) throw Erreur("catégorie de membre inconnue : " + extrait_pour_message(membre.categorie));
    // A missing birth year is stored as 0.
    return {texte_limite(membre.prenom, prenom_fiche_max), *code, membre.annee_naissance.value_or(0)};
}

radio::RessourceFiche ressource_foyer(const RessourceFoyerVue& ressource) {
    // Position 0 has no word in this table, so a code found here is at least 1.
    const auto code = chercher(mots_ressource, ressource.code);
    if (!code) throw Erreur("ressource inconnue : " + extrait_pour_message(ressource.code));
    return {*code, ressource.valeur};
}

std::uint8_t profil_de_troncon(std::string_view profil) {
    const auto code = chercher(mots_profil, profil);
    if (!code) throw Erreur("profil inconnu : " + extrait_pour_message(profil));
    return *code;
}

std::array<double, 2> lire_coordonnee(const nlohmann::json& valeur) {
    // The size is tested before the elements are read. Elements after the second are ignored, so
    // [2.35, 48.85, 35] gives 2.35 and 48.85, in the order of the array.
    if (!valeur.is_array() || valeur.size() < 2 || !valeur[0].is_number() || !valeur[1].is_number())
        throw Erreur("coordonnée invalide : " + extrait_pour_message(valeur.dump()));
    return {valeur[0].get<double>(), valeur[1].get<double>()};
}

}  // namespace tarvik::app
