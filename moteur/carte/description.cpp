// Point description. The address search walks the same cell grid as the
// packs' `cellules` table, so that a point costs a few hundred rows at most.
#include "moteur/carte/description.h"

#include <cmath>
#include <unordered_set>

#include "moteur/carte/bases_carte.h"

namespace tarvik::carte {

namespace fs = std::filesystem;

// Walks the grid in growing squares around the point's cell and keeps the closest address met so
// far. Once the loop ends, the street and commune of that single winner are looked up, so the join
// runs once per call and not once per candidate.
std::optional<Adresse> adresse_la_plus_proche(base::Connexion& connexion, double lat, double lon) {
    auto cellules = connexion.preparer("SELECT voie FROM cellules WHERE cellule BETWEEN ?1 AND ?2");
    auto adresses = connexion.preparer("SELECT numero, suffixe, lon, lat FROM adresses WHERE voie = ?1");
    const auto centre = ligne_colonne_cellule(lat, lon);
    // Metres that one unit of r is worth in the stop test below. The long constant turns degrees
    // into radians; the cosine shrinks the east-west width away from the equator, so at 60 degrees
    // of latitude it is 278.3 instead of 556.6.
    const double largeur = 556.6 * std::cos(lat * 0.017453292519943295);

    struct Meilleure {
        std::int64_t voie, numero;
        std::string suffixe;
        std::int64_t lon, lat;
        double distance;
    };
    std::optional<Meilleure> meilleure;
    std::unordered_set<std::int64_t> examinees;
    for (std::int64_t r = 1;; r *= 2) {
        for (std::int64_t ligne = centre.ligne - r; ligne <= centre.ligne + r; ++ligne) {
            cellules.reinitialiser();
            // A cell's number is its row times 100000 plus its column, so the neighbouring columns
            // of one row form one unbroken range. With row 9800, column 450 and r = 2 the query
            // covers 980000448 to 980000452.
            cellules.lier(1, ligne * 100000 + centre.colonne - r).lier(2, ligne * 100000 + centre.colonne + r);
            while (cellules.pas()) {
                const std::int64_t voie = cellules.entier(0);
                // A street crosses several cells, and each wider square covers the smaller one
                // again; insert answers false for a street already read.
                if (!examinees.insert(voie).second) continue;
                adresses.reinitialiser();
                adresses.lier(1, voie);
                while (adresses.pas()) {
                    const std::int64_t alon = adresses.entier(2), alat = adresses.entier(3);
                    // Coordinates are stored as whole millionths of a degree: 48856600 is 48.8566.
                    const double d =
                        distance_haversine_m(lat, lon, static_cast<double>(alat) / 1e6, static_cast<double>(alon) / 1e6);
                    if (!meilleure || d < meilleure->distance)
                        meilleure = Meilleure{voie, adresses.entier(0), adresses.texte(1), alon, alat, d};
                }
            }
        }
        // An address farther than r cell widths may still be beaten by one outside the square, so
        // the search widens. Near the equator a best of 700 m fails at r = 1 (556.6) and passes at
        // r = 2 (1113.2). At r = 8 the best found is taken whatever its distance. This break needs
        // a filled meilleure, which the code after the loop dereferences.
        if (meilleure && (meilleure->distance <= static_cast<double>(r) * largeur || r == 8)) break;
        if (!meilleure && r == 8) return std::nullopt;
    }
    // The statements go back to the connection before the street is read.
    cellules.reinitialiser();
    adresses.reinitialiser();

    auto rue = connexion.preparer(
        "SELECT v.nom, v.code_postal, c.nom, c.insee, v.lon, v.lat FROM voies v JOIN communes c ON c.id = v.commune "
        "WHERE v.id = ?1");
    rue.lier(1, meilleure->voie);
    // The inner join gives no row either when the street exists but its commune does not, so this
    // refusal covers both cases.
    if (!rue.pas())
        throw message_bilingue("voie " + std::to_string(meilleure->voie) + " absente de la base des adresses",
                               "street " + std::to_string(meilleure->voie) + " missing from the address database");
    Adresse a;
    a.ligne = libelle_adresse(meilleure->numero, meilleure->suffixe, rue.texte(0));
    a.code_postal = rue.texte(1);
    a.commune = rue.texte(2);
    a.insee = rue.texte(3);
    a.departement = departement_du_code(a.insee);
    a.lat = static_cast<double>(meilleure->lat) / 1e6;
    a.lon = static_cast<double>(meilleure->lon) / 1e6;
    // decrire_position dereferences this distance to compare databases, so it must be set on each
    // address returned.
    a.distance_m = meilleure->distance;
    return a;
}

std::optional<Lieu> lieu_le_plus_proche(const fs::path& base, double lat, double lon) {
    try {
        auto connexion = ouvrir_base_carte(base);
        // The box is in degrees and spares measuring distant rows. Its east-west reach narrows
        // with latitude: 0.15 degree is about 16.7 km at the equator and 8.3 km at 60 degrees.
        auto r = connexion.preparer(
            "SELECT nom, genre, lon, lat FROM lieux WHERE genre IN ('city', 'town', 'village', 'hamlet')\n"
            "                 AND lat BETWEEN ?1 - 0.1 AND ?1 + 0.1 AND lon BETWEEN ?2 - 0.15 AND ?2 + 0.15");
        r.lier(1, lat).lier(2, lon);
        std::optional<Lieu> meilleur;
        std::optional<double> plus_pres;
        while (r.pas()) {
            const double dist = distance_haversine_m(lat, lon, r.reel(3), r.reel(2));
            if (plus_pres && !(dist < *plus_pres)) continue;
            plus_pres = dist;
            meilleur = Lieu{r.texte(0), r.texte(1), r.reel(2), r.reel(3)};
        }
        return meilleur;
    } catch (const Erreur&) {
        // An error midway through the rows also drops the best place found until then.
        return std::nullopt;
    }
}

// Fills each part on its own, with separate catches, so that a failure in one leaves the others as
// they are.
DescriptionPosition decrire_position(const fs::path& donnees, foyer::Territoire territoire, double lat, double lon) {
    DescriptionPosition d;
    try {
        for (auto& base : bases_adresses(donnees, territoire)) {
            try {
                auto a = adresse_la_plus_proche(base, lat, lon);
                // Several databases may answer; on equal distances the earlier one keeps its
                // place.
                if (a && (!d.adresse || *a->distance_m < *d.adresse->distance_m)) d.adresse = std::move(a);
            } catch (const Erreur&) {
                // A broken file describes nothing; the others still do.
            }
        }
    } catch (const Erreur&) {
        // No address database for the territory.
    }

    if (territoire == foyer::Territoire::royaume_uni) {
        try {
            if (auto pack = juridiction::ouvrir_base_pack(donnees)) {
                try {
                    d.code_postal_uk = juridiction::code_postal_uk_proche(*pack, lat, lon);
                } catch (const Erreur&) {
                }
                // The council recorded with the nearest postcode comes first. The search by area
                // runs only when there is no postcode or it names no council.
                if (d.code_postal_uk && d.code_postal_uk->code_postal.conseil) {
                    d.conseil_uk = d.code_postal_uk->code_postal.conseil;
                } else {
                    try {
                        // Longitude comes first here, while code_postal_uk_proche above takes
                        // latitude first.
                        d.conseil_uk = juridiction::conseil_contenant_point(*pack, lon, lat);
                    } catch (const Erreur&) {
                    }
                }
            }
        } catch (const Erreur&) {
            // The postcode pack does not open: both UK parts stay empty.
        }
    }

    std::optional<double> plus_pres;
    for (const auto& chemin : bases_lieux_du_territoire(donnees, territoire))
        if (auto lieu = lieu_le_plus_proche(chemin, lat, lon)) {
            // Lieu carries no distance, so it is measured again to compare the files. It must be
            // read before the move below.
            const double dist = distance_haversine_m(lat, lon, lieu->lat, lieu->lon);
            if (!plus_pres || dist < *plus_pres) {
                plus_pres = dist;
                d.lieu = std::move(lieu);
            }
        }
    return d;
}

// The four keys are written in every case, with null for an absent address, place or postcode, so
// a reader can tell "not found" from a missing key.
nlohmann::ordered_json description_en_json(const DescriptionPosition& d) {
    nlohmann::ordered_json j;
    j["adresse"] = d.adresse ? adresse_en_json(*d.adresse) : nlohmann::ordered_json(nullptr);
    j["lieu"] = d.lieu ? lieu_en_json(*d.lieu) : nlohmann::ordered_json(nullptr);
    if (d.code_postal_uk) {
        auto cp = juridiction::code_postal_uk_en_json(d.code_postal_uk->code_postal);
        cp["distance_m"] = d.code_postal_uk->distance_m;
        j["code_postal_uk"] = std::move(cp);
    } else {
        j["code_postal_uk"] = nullptr;
    }
    j["conseil_uk"] = juridiction::conseil_uk_en_json(d.conseil_uk);
    return j;
}

}  // namespace tarvik::carte
