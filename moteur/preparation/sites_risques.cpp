// Loading and merging the hazard-site layers. Every unreadable source only
// removes itself from the answer: a bad row discards its database's list,
// a feature without usable coordinates is skipped alone.
#include "moteur/preparation/sites_risques.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <mutex>
#include <system_error>

#include <nlohmann/json.hpp>

#include "moteur/base/sqlite.h"
#include "moteur/carte/lieux.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"

namespace tarvik::preparation {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Age at which the kept answer is loaded again. An answer that found no source is kept for just as
// long.
constexpr auto duree_cache = std::chrono::seconds(300);

// `reponse` and `instant` mean something only while `charge` is true. Each field is read and
// written under `verrou`, the clock included, since it can be replaced while the program runs.
struct Cache {
    std::mutex verrou;
    bool charge = false;
    CoucheRisques reponse;
    std::chrono::steady_clock::time_point instant;
    HorlogeMonotone horloge = [] { return std::chrono::steady_clock::now(); };
};

// Built at the first call, which C++ makes once even when several threads arrive together. It
// starts with `charge` false, so the first request loads the layers.
Cache& cache() {
    static Cache c;
    return c;
}

// The document of one layer file under the data folder; none when it is
// missing, unreadable or not JSON. A file above the cap is judged by its
// size alone, never read, and its name goes to `refuses`.
std::optional<json> lire_json_carte(const fs::path& donnees, const std::string& nom, std::vector<std::string>& refuses) {
    // Set by the size check before it throws, so that the handler below can tell an oversized file
    // from other failures.
    bool trop_grand = false;
    try {
        const auto octets = lire_fichier_controle(
            donnees / nom,
            [&](const struct stat& info) {
                if (!S_ISREG(info.st_mode)) throw Erreur("ce n'est pas un fichier ordinaire");
                // The cap itself is accepted: 67,108,864 bytes pass, one more byte is refused.
                trop_grand = static_cast<std::uint64_t>(info.st_size) > taille_max_couche_risques;
                if (trop_grand) throw Erreur("fichier trop grand");
            },
            {}, taille_max_couche_risques);
        // With exceptions turned off, bad JSON comes back as a discarded value, which is tested
        // next.
        auto document = json::parse(octets.begin(), octets.end(), nullptr, false);
        if (document.is_discarded()) return std::nullopt;
        return document;
    } catch (const std::exception&) {
        // A missing, irregular or malformed file leaves the flag false and gives none without
        // being named.
        if (trop_grand) refuses.push_back(nom);
        return std::nullopt;
    }
}

// Integers and decimals both convert. A number written as a JSON string gives none, which is why
// the nuclear radius has its own reading through `nombre_texte`.
std::optional<double> nombre(const json& v) {
    if (v.is_number()) return v.get<double>();
    return std::nullopt;
}

// The whole text as a decimal number, leading blanks and a "+" allowed, in
// C's form whatever LC_NUMERIC says.
std::optional<double> nombre_texte(std::string_view texte) {
    while (!texte.empty() && std::isspace(static_cast<unsigned char>(texte.front()))) texte.remove_prefix(1);
    // `from_chars` takes a "-" but no "+", so the "+" is removed by hand: "+5000" gives 5000. It
    // stays in front of a "-", otherwise "+-5" would be read as -5.
    if (texte.starts_with('+') && !texte.substr(1).starts_with('-')) texte.remove_prefix(1);
    double x = 0;
    const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), x);
    // The number must reach the end of the text: "5000 m" stops at the blank and gives none, as
    // does an empty text.
    if (erreur != std::errc() || fin != texte.data() + texte.size()) return std::nullopt;
    return x;
}

std::vector<SiteRisque> sites_installations_nucleaires(const json& features) {
    std::vector<SiteRisque> sites;
    for (const auto& f : features) {
        if (!f.is_object()) continue;
        const auto geometrie = f.find("geometry");
        if (geometrie == f.end() || !geometrie->is_object()) continue;
        const auto coordonnees = geometrie->find("coordinates");
        // The size is tested before indexing, because reading past the end of a constant JSON
        // array is undefined.
        if (coordonnees == geometrie->end() || !coordonnees->is_array() || coordonnees->size() < 2) continue;
        // Longitude comes first in the pair, then latitude.
        const auto lon = nombre((*coordonnees)[0]), lat = nombre((*coordonnees)[1]);
        if (!lon || !lat) continue;
        SiteRisque site{.genre = "nucleaire", .lon = *lon, .lat = *lat};
        // Properties are optional: a feature without them is still listed, with an empty name, no
        // radius and no iodine mark.
        const auto p = f.find("properties");
        if (p != f.end() && p->is_object()) {
            const auto nom = p->find("site"), inst = p->find("nom_inst");
            // `nom_inst` serves when `site` is absent, empty or not a string.
            if (nom != p->end() && nom->is_string() && !nom->get_ref<const std::string&>().empty())
                site.nom = nom->get<std::string>();
            else if (inst != p->end() && inst->is_string())
                site.nom = inst->get<std::string>();
            if (const auto r = p->find("rayon_ppi"); r != p->end()) {
                const auto metres = r->is_string() ? nombre_texte(r->get<std::string>()) : nombre(*r);
                // Metres become kilometres: 10000 or "10000" gives 10. Zero, a negative number or
                // unreadable text leaves the radius unset rather than 0.
                if (metres && *metres / 1000 > 0) site.rayon_km = *metres / 1000;
            }
            const auto iode = p->find("risque_iode");
            site.iode = iode != p->end() && iode->is_string() && iode->get_ref<const std::string&>() == "t";
        }
        sites.push_back(std::move(site));
    }
    return sites;
}

// A document of another shape gives an empty list, not none, so the nuclear sites already read are
// kept.
std::vector<SiteRisque> sites_seveso(const json& document) {
    std::vector<SiteRisque> sites;
    if (!document.is_object()) return sites;
    const auto resultats = document.find("results");
    if (resultats == document.end() || !resultats->is_array()) return sites;
    for (const auto& e : *resultats) {
        if (!e.is_object()) continue;
        // The key is checked first, because `[]` on a constant JSON object requires it to exist.
        const auto lon = e.contains("longitude") ? nombre(e["longitude"]) : std::nullopt;
        const auto lat = e.contains("latitude") ? nombre(e["latitude"]) : std::nullopt;
        if (!lon || !lat) continue;
        std::string nom;
        if (const auto n = e.find("nom_ets"); n != e.end() && n->is_string()) nom = n->get<std::string>();
        // "Usine" in "Rouen" becomes "Usine (Rouen)". This full text is the name that `repete`
        // later compares.
        if (const auto c = e.find("commune"); c != e.end() && c->is_string() && !c->get_ref<const std::string&>().empty())
            nom += " (" + c->get<std::string>() + ")";
        sites.push_back({.nom = nom, .genre = "seveso", .lon = *lon, .lat = *lat});
    }
    return sites;
}

// SQLite types each value, not the column, so a whole coordinate may be stored as an integer and
// must be accepted too.
bool est_nombre(const base::Requete& r, int colonne) {
    const auto t = r.type(colonne);
    return t == base::Requete::Type::entier || t == base::Requete::Type::reel;
}

// One database's list; none when it fails to open, prepare or map a row.
std::optional<std::vector<SiteRisque>> sites_base(const fs::path& chemin, bool avec_rayon) {
    try {
        // The error code keeps this test from throwing a filesystem exception, which the handler
        // for `Erreur` below would not catch.
        std::error_code ec;
        if (!fs::is_regular_file(chemin, ec)) return std::nullopt;
        auto connexion = base::Connexion::ouvrir(chemin, base::Connexion::Acces::lecture_seule);
        // Column 4 exists only in the first query, so its reading stays under `avec_rayon`.
        auto requete = connexion.preparer(avec_rayon ? "SELECT nom, genre, lon, lat, rayon_km FROM risques"
                                                     : "SELECT nom, genre, lon, lat FROM risques");
        std::vector<SiteRisque> sites;
        while (requete.pas()) {
            if (requete.type(0) != base::Requete::Type::texte || requete.type(1) != base::Requete::Type::texte ||
                !est_nombre(requete, 2) || !est_nombre(requete, 3))
                return std::nullopt;
            SiteRisque site{.nom = requete.texte(0), .genre = requete.texte(1), .lon = requete.reel(2),
                            .lat = requete.reel(3)};
            if (avec_rayon) {
                // Renamed so that these sites carry the same key as those of the Seveso file.
                if (site.genre == "industriel") site.genre = "seveso";
                // A NULL radius is an ordinary site without one, while a radius of another
                // non-numeric type discards the whole list.
                if (!requete.est_nul(4)) {
                    if (!est_nombre(requete, 4)) return std::nullopt;
                    site.rayon_km = requete.reel(4);
                }
            }
            sites.push_back(std::move(site));
        }
        return sites;
    } catch (const Erreur&) {
        return std::nullopt;
    }
}

// The kind and the radius are not compared. With equal names, longitudes 2.35000 and 2.35005 count
// as one site, 2.3500 and 2.3502 as two.
bool repete(const std::vector<SiteRisque>& reponse, const SiteRisque& site) {
    return std::any_of(reponse.begin(), reponse.end(), [&](const SiteRisque& s) {
        return s.nom == site.nom && std::abs(s.lon - site.lon) < 0.0001 && std::abs(s.lat - site.lat) < 0.0001;
    });
}

CoucheRisques charger(const fs::path& donnees) {
    const std::string risques = "carte/sources/risques/";
    std::vector<std::string> refuses;
    std::optional<std::vector<SiteRisque>> couche_json;
    // The Seveso file is opened only once the nuclear file has given a feature array. Without that
    // array `couche_json` stays unset, and `lieux.sqlite` is then read with the other databases.
    if (const auto nucleaire = lire_json_carte(donnees, risques + "installations_nucleaires.json", refuses);
        nucleaire && nucleaire->is_object() && nucleaire->contains("features") && (*nucleaire)["features"].is_array()) {
        couche_json = sites_installations_nucleaires((*nucleaire)["features"]);
        if (const auto seveso = lire_json_carte(donnees, risques + "seveso.json", refuses)) {
            auto s = sites_seveso(*seveso);
            couche_json->insert(couche_json->end(), s.begin(), s.end());
        }
    }

    std::vector<std::vector<SiteRisque>> listes;
    if (auto uk = sites_base(donnees / "carte" / "risques-uk.sqlite", true)) listes.push_back(std::move(*uk));
    for (const auto& chemin : carte::bases_lieux(donnees)) {
        if (couche_json && chemin.filename() == "lieux.sqlite") continue;
        if (auto l = sites_base(chemin, false)) listes.push_back(std::move(*l));
    }
    // A source that was read but lists nothing still counts: the answer is then an empty list, not
    // none.
    if (!couche_json && listes.empty()) return {std::nullopt, std::move(refuses)};

    auto reponse = couche_json.value_or(std::vector<SiteRisque>{});
    // The first site listed wins, so the order of the lists matters: a UK site with its radius is
    // kept over its repeat in a place database. Repeats inside one database are dropped as well,
    // but the JSON sites are not compared among themselves.
    for (const auto& liste : listes)
        for (const auto& site : liste)
            if (!repete(reponse, site)) reponse.push_back(site);
    return {std::move(reponse), std::move(refuses)};
}

}  // namespace

// Shares the cache of the full layer, and drops the names of the refused files.
std::optional<std::vector<SiteRisque>> charger_sites_risques(const fs::path& donnees) {
    return charger_couche_risques(donnees).sites;
}

CoucheRisques charger_couche_risques(const fs::path& donnees) {
    auto& c = cache();
    // Held during the load too: callers arriving together wait for one reading of the files, then
    // copy its answer before the lock is released.
    std::lock_guard verrou(c.verrou);
    // At 299 seconds the kept answer is returned, at 300 the files are read again.
    if (c.charge && c.horloge() - c.instant < duree_cache) return c.reponse;
    c.reponse = charger(donnees);
    // Taken after the load, so the time spent reading does not shorten the answer's life. If the
    // load throws, none of the three fields changes and the next call tries again.
    c.instant = c.horloge();
    c.charge = true;
    return c.reponse;
}

// The instant already stored came from the former clock. Empty the cache as well when the two
// clocks do not share a time base.
void regler_horloge_sites_risques(HorlogeMonotone horloge) {
    auto& c = cache();
    std::lock_guard verrou(c.verrou);
    c.horloge = std::move(horloge);
}

// The clock set by `regler_horloge_sites_risques` stays in place.
void vider_cache_sites_risques() {
    auto& c = cache();
    std::lock_guard verrou(c.verrou);
    c.charge = false;
    c.reponse = {};
}

}  // namespace tarvik::preparation
