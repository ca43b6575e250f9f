// Street addresses found by free text in the address packs under `carte/`
// (France: adresses.sqlite; United States: the adresses-us-*.sqlite files),
// and for a United Kingdom household the postcodes in their place. The
// search runs at every keystroke, so the last word is read as a prefix.
// Pack databases are opened read-only for one call and never written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/base/sqlite.h"
#include "moteur/commun/erreur.h"
#include "moteur/foyer/reglages.h"

namespace tarvik::carte {

// The words of a text: maximal runs of ASCII letters and digits and of the
// characters from U+00AA on that Unicode calls alphabetic or numeric;
// everything else, invalid UTF-8 included, separates. Each word is
// lower-cased with full Unicode rules unless `en_minuscules` is false;
// accents stay.
std::vector<std::string> decouper_mots(std::string_view texte, bool en_minuscules = true);

struct MotRetenu {
    std::string mot;
    std::size_t position = 0;  // in the word list once the house number is out
};

// What the search makes of a typed address.
struct RequeteAdresse {
    std::optional<std::int64_t> numero;
    std::string suffixe;  // empty when none
    std::vector<MotRetenu> mots;
    std::size_t nombre_mots = 0;  // the word list once the house number is out
    // The full-text query: quoted phrases, abbreviations written out, `*`
    // after the last word of the list; empty when nothing is to be searched.
    std::string fts;
};

RequeteAdresse analyser_adresse(std::string_view texte);

// The grid cell of a point, 0.005 degree square: rows and columns offset so
// that every number is positive.
std::int64_t numero_cellule(double lat, double lon);
// Row and column of the same grid.
struct LigneColonne {
    std::int64_t ligne = 0;
    std::int64_t colonne = 0;
};
LigneColonne ligne_colonne_cellule(double lat, double lon);

// The département of a commune code ("97" and "98" codes keep three
// characters), upper-cased.
std::string departement_du_code(std::string_view code);

struct Adresse {
    std::string ligne;
    std::string code_postal;
    std::string commune;
    std::string insee;
    std::string departement;
    double lat = 0;
    double lon = 0;
    std::optional<double> distance_m;
};

nlohmann::ordered_json adresse_en_json(const Adresse& adresse);

// "12 bis Rue X", "12 Rue X", or the street name alone without a number.
std::string libelle_adresse(std::optional<std::int64_t> numero, std::string_view suffixe, std::string_view voie);

// Read-only, proved by counting its cells.
base::Connexion ouvrir_base_adresses(const std::filesystem::path& chemin);

// The open address databases of the territory; files that fail to open are
// skipped. Refused in both languages when none is left.
std::vector<base::Connexion> bases_adresses(const std::filesystem::path& donnees, foyer::Territoire territoire);
// The files `bases_adresses` tries, in order.
std::vector<std::filesystem::path> fichiers_adresses(const std::filesystem::path& donnees, foyer::Territoire territoire);

Erreur base_adresses_absente();

// The candidate streets of an analysed query, best first: the full-text
// hits by rank (500 at most per query), the département's postcodes first
// with the rest of the country after them under 10 hits, or the state's
// streets moved first.
std::vector<std::int64_t> voies_candidates(base::Connexion& connexion, const RequeteAdresse& requete,
                                           const std::optional<std::string>& zone);

// At most 10 addresses for `texte`. `zone` is the household's département
// (filters on the postcode, falling back to the whole country under 10
// streets) or state (moves that state's streets first). SQLite errors are
// thrown: no partial list.
std::vector<Adresse> chercher_adresses(base::Connexion& connexion, std::string_view texte,
                                       const std::optional<std::string>& zone);

// The whole search of a household: postcodes in the United Kingdom, else
// every address database of the territory merged, the zone's first.
std::vector<Adresse> rechercher_adresses(const std::filesystem::path& donnees, foyer::Territoire territoire,
                                         const std::optional<std::string>& zone, std::string_view texte);

// Great-circle distance in metres (haversine, mean Earth radius).
double distance_haversine_m(double lat1, double lon1, double lat2, double lon2);

}  // namespace tarvik::carte
