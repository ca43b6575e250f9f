// Address search: the typed text becomes quoted FTS5 phrases (so that no
// text can be read as FTS syntax), the streets come from the full-text
// index by rank, and only the first ten are read in full.
#include "moteur/carte/adresses.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <set>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "moteur/carte/bases_carte.h"
#include "moteur/commun/texte.h"
#include "moteur/juridiction/codes_postaux_uk.h"

namespace tarvik::carte {

namespace fs = std::filesystem;

namespace {

struct Abreviation {
    std::string_view abreviation;
    std::string_view mot;
};

// Keys are lower case, without a full stop, and compared with whole words: "bd" becomes
// "boulevard", while "bdx" stays as typed.
constexpr std::array<Abreviation, 15> ABREVIATIONS_VOIES{{
    {"av", "avenue"}, {"ave", "avenue"}, {"bd", "boulevard"}, {"bld", "boulevard"}, {"bvd", "boulevard"},
    {"ch", "chemin"}, {"chem", "chemin"}, {"fbg", "faubourg"}, {"fg", "faubourg"}, {"imp", "impasse"},
    {"pl", "place"}, {"rte", "route"}, {"sq", "square"}, {"st", "saint"}, {"ste", "sainte"},
}};

// "d" and "l" are listed because the word rule splits at the apostrophe: "l'église" gives "l" and
// "église".
constexpr std::array<std::string_view, 13> MOTS_VIDES{"a",  "d",  "l",  "au",  "de",  "du", "en",
                                                      "et", "la", "le", "aux", "des", "les"};

constexpr std::array<std::string_view, 4> SUFFIXES_NUMERO{"bis", "ter", "quater", "quinquies"};

template <std::size_t N>
bool parmi(const std::array<std::string_view, N>& liste, std::string_view mot) {
    return std::find(liste.begin(), liste.end(), mot) != liste.end();
}

// The returned view points into the constant table, so it outlives the call.
std::optional<std::string_view> mot_complet(std::string_view mot) {
    for (const auto& a : ABREVIATIONS_VOIES)
        if (a.abreviation == mot) return a.mot;
    return std::nullopt;
}

bool est_chiffre_ascii(char c) { return c >= '0' && c <= '9'; }

// What the street query asks: the phrases in parentheses, then the postcode
// prefix as a column filter.
std::string requete_filtree(const std::string& fts, std::string_view prefixe) {
    // The parentheses keep the street phrases together as one operand of AND. For "rue volt" and
    // prefix 75 the query is ("rue" "volt"*) AND code_postal : "75"*. The prefix comes from
    // prefixe_postal, which lets through only ASCII letters and digits, so it cannot close the
    // quotation.
    return "(" + fts + ") AND code_postal : \"" + std::string(prefixe) + "\"*";
}

// A département zone: ASCII letters and digits beginning with a digit.
std::optional<std::string> prefixe_postal(const std::optional<std::string>& zone) {
    // Demanding a leading digit keeps this apart from code_etat, which demands two letters: no
    // zone satisfies both, so voies_candidates applies at most one of the two rules.
    if (!zone || zone->empty() || !est_chiffre_ascii((*zone)[0])) return std::nullopt;
    for (char c : *zone)
        if (!est_chiffre_ascii(c) && !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return std::nullopt;
    // Corsican postcodes begin with 20, whichever of the two départements they belong to.
    if (*zone == "2A" || *zone == "2a" || *zone == "2B" || *zone == "2b") return std::string("20");
    return *zone;
}

// Exactly two ASCII letters, raised to capitals: "ca" gives "CA", while "2A" is refused for its
// digit. The capitals match what departement_du_code returns.
std::optional<std::string> code_etat(const std::optional<std::string>& zone) {
    if (!zone || zone->size() != 2) return std::nullopt;
    std::string code;
    for (char c : *zone) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z') return std::nullopt;
        code += c;
    }
    return code;
}

// `rang` is the FTS5 rank, where a smaller value is a better match, so ascending order puts the
// best street first.
struct Candidat {
    std::int64_t voie = 0;
    double rang = 0;
};

std::vector<Candidat> voies_trouvees(base::Connexion& connexion, const std::string& requete) {
    // The limit bounds the work when a common word matches a great many streets. The query has no
    // ORDER BY, so the sort below ranks only the rows returned.
    auto r = connexion.preparer("SELECT rowid, rank FROM voies_fts WHERE voies_fts MATCH ?1 LIMIT ?2");
    r.lier(1, requete).lier(2, std::int64_t{500});
    std::vector<Candidat> voies;
    while (r.pas()) voies.push_back({r.entier(0), r.reel(1)});
    // Ranks as totally ordered doubles: a NaN from a broken index still sorts.
    std::stable_sort(voies.begin(), voies.end(),
                     [](const Candidat& a, const Candidat& b) { return std::strong_order(a.rang, b.rang) < 0; });
    return voies;
}

// `lon` and `lat` are whole millionths of a degree; chercher_adresses divides them by 1e6.
struct Voie {
    std::string nom, code_postal, commune, insee;
    std::int64_t lon = 0, lat = 0;
};

Voie lire_voie(base::Connexion& connexion, std::int64_t id) {
    auto r = connexion.preparer(
        "SELECT v.nom, v.code_postal, c.nom, c.insee, v.lon, v.lat FROM voies v JOIN communes c ON c.id = v.commune "
        "WHERE v.id = ?1");
    r.lier(1, id);
    // The join is an inner one, so this also fires when the street exists but its commune row does
    // not.
    if (!r.pas())
        throw message_bilingue("voie " + std::to_string(id) + " absente de la base des adresses",
                               "street " + std::to_string(id) + " missing from the address database");
    return {r.texte(0), r.texte(1), r.texte(2), r.texte(3), r.entier(4), r.entier(5)};
}

// C++ division truncates towards zero, which would merge the cells on either side of zero into one
// of double width. Here -1 / 5000 gives -1 instead of 0, and -12000 / 5000 gives -3 instead of -2.
std::int64_t division_plancher(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Whole millionths, halves away from zero; far outside the globe the value
// is clamped so that the cell arithmetic cannot overflow.
std::int64_t millioniemes(double degres) {
    // The negated test also catches NaN, which then takes the negative bound because NaN > 0 is
    // false. At the bound, 1e15 / 5000 * 100000 is 2e16, well within 64 bits.
    if (!(std::fabs(degres) < 1e9)) return degres > 0 ? std::int64_t{1'000'000'000'000'000} : -std::int64_t{1'000'000'000'000'000};
    return static_cast<std::int64_t>(std::llround(degres * 1e6));
}

}  // namespace

// A word is an unbroken run of kept characters; everything else separates and is dropped.
// Ill-formed bytes separate too, since U8_NEXT gives them a negative value.
std::vector<std::string> decouper_mots(std::string_view texte, bool en_minuscules) {
    std::vector<std::string> mots;
    std::string courant;
    const auto* o = reinterpret_cast<const std::uint8_t*>(texte.data());
    // ICU's macros index with 32-bit integers, so anything past INT32_MAX bytes is ignored.
    const auto taille = static_cast<std::int32_t>(std::min<std::size_t>(texte.size(), INT32_MAX));
    const auto finir = [&] {
        if (courant.empty()) return;
        mots.push_back(en_minuscules ? minuscules(courant) : courant);
        courant.clear();
    };
    for (std::int32_t i = 0; i < taille;) {
        const std::int32_t debut = i;
        UChar32 c = 0;
        U8_NEXT(o, i, taille, c);
        // Below U+00AA only ASCII letters and digits are kept, so quotation marks and other
        // punctuation never enter a word. analyser_adresse relies on this when it puts words
        // between quotation marks.
        const bool garde = c >= 0 && (c < 0xAA ? (c < 0x80 && est_alphanumerique(static_cast<char32_t>(c)))
                                               : est_alphanumerique(static_cast<char32_t>(c)));
        if (garde)
            courant.append(texte.data() + debut, static_cast<std::size_t>(i - debut));
        else
            finir();
    }
    // The last word has no separator after it to close it.
    finir();
    return mots;
}

// Splits the text into a house number, its suffix and the words to search. "12 bis rue Voltaire"
// gives number 12, suffix "bis" and the words "rue" and "voltaire"; "12b" gives 12 and "b".
RequeteAdresse analyser_adresse(std::string_view texte) {
    RequeteAdresse req;
    auto mots = decouper_mots(texte);
    if (!mots.empty()) {
        const std::string& premier = mots.front();
        std::size_t n = 0;
        while (n < premier.size() && est_chiffre_ascii(premier[n])) ++n;
        const std::string reste = premier.substr(n);
        // At most four digits, so the five of a postcode such as 75011 remain a search word. What
        // follows the digits must be empty, a single character or a listed suffix: "12th" is left
        // as a word.
        if (n >= 1 && n <= 4 && (reste.empty() || nombre_caracteres(reste) == 1 || parmi(SUFFIXES_NUMERO, reste))) {
            req.numero = std::stoll(premier.substr(0, n));
            req.suffixe = reste;
            mots.erase(mots.begin());
            // Only a listed suffix is taken from the second word; in "12 b" the "b" stays among
            // the search words.
            if (reste.empty() && !mots.empty() && parmi(SUFFIXES_NUMERO, mots.front())) {
                req.suffixe = mots.front();
                mots.erase(mots.begin());
            }
        }
    }
    req.nombre_mots = mots.size();
    if (mots.empty()) return req;

    // Each kept word remembers its place among all the words, which later tells whether it was the
    // last one typed.
    for (std::size_t i = 0; i < mots.size(); ++i)
        if (!parmi(MOTS_VIDES, mots[i])) req.mots.push_back({mots[i], i});
    // A text made only of small words, such as "de la", is searched with them rather than with
    // nothing.
    if (req.mots.empty())
        for (std::size_t i = 0; i < mots.size(); ++i) req.mots.push_back({mots[i], i});

    // A one-character last word is most often the start of a word being typed.
    if (req.mots.size() >= 2 && req.mots.back().position + 1 == mots.size() &&
        nombre_caracteres(req.mots.back().mot) == 1)
        req.mots.pop_back();
    // A single one-character word is too broad to search. `fts` stays empty, for which
    // voies_candidates returns no street.
    if (req.mots.size() == 1 && nombre_caracteres(req.mots.front().mot) == 1) {
        req.mots.clear();
        return req;
    }

    // Phrases separated by a space must all match in FTS5.
    for (const auto& m : req.mots) {
        if (!req.fts.empty()) req.fts += ' ';
        if (const auto complet = mot_complet(m.mot)) {
            req.fts += "\"" + std::string(*complet) + "\"";
        } else {
            // Words hold no quotation mark: the word rule split them off.
            req.fts += "\"" + m.mot + "\"";
            // Only the last word typed may be unfinished, so it alone is searched as a prefix:
            // "rue volt" gives "rue" "volt"*. In "rue voltaire p" the "p" was dropped above, and
            // "voltaire", no longer in last place, is matched whole. An expanded abbreviation gets
            // no star.
            if (m.position + 1 == mots.size()) req.fts += '*';
        }
    }
    return req;
}

// Cells measure 5000 millionths, or 0.005 degree. The offsets bring -90 and -180 degrees to 0, so
// no index is negative on the globe. Latitude 48.8566 gives 9771 + 18000 = 27771, and longitude
// 2.3522 gives 470 + 36000 = 36470.
LigneColonne ligne_colonne_cellule(double lat, double lon) {
    return {division_plancher(millioniemes(lat), 5000) + 18000, division_plancher(millioniemes(lon), 5000) + 36000};
}

std::int64_t numero_cellule(double lat, double lon) {
    const auto lc = ligne_colonne_cellule(lat, lon);
    // On the globe a column is at most 72000, below the factor 100000, so two cells cannot share a
    // number. Row 27771 and column 36470 give 2777136470.
    return lc.ligne * 100000 + lc.colonne;
}

// Codes beginning with 97 or 98 keep three characters, the others two: "97411" gives "974",
// "75056" gives "75". Letters are raised, so "2a004" gives "2A".
std::string departement_du_code(std::string_view code) {
    const std::size_t n = (code.starts_with("97") || code.starts_with("98")) ? 3 : 2;
    std::string d = debut_caracteres(code, n);
    for (char& c : d)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return d;
}

nlohmann::ordered_json adresse_en_json(const Adresse& a) {
    nlohmann::ordered_json j;
    j["ligne"] = a.ligne;
    j["code_postal"] = a.code_postal;
    j["commune"] = a.commune;
    j["insee"] = a.insee;
    j["departement"] = a.departement;
    j["lat"] = a.lat;
    j["lon"] = a.lon;
    // A missing distance is written as null, so the key is present either way.
    j["distance_m"] = a.distance_m ? nlohmann::ordered_json(*a.distance_m) : nlohmann::ordered_json(nullptr);
    return j;
}

// "12", "bis" and "rue Voltaire" give "12 bis rue Voltaire". Without a number the suffix is
// ignored.
std::string libelle_adresse(std::optional<std::int64_t> numero, std::string_view suffixe, std::string_view voie) {
    if (!numero) return std::string(voie);
    std::string ligne = std::to_string(*numero) + " ";
    if (!suffixe.empty()) ligne += std::string(suffixe) + " ";
    return ligne + std::string(voie);
}

base::Connexion ouvrir_base_adresses(const fs::path& chemin) {
    auto connexion = ouvrir_base_carte(chemin);
    // This query can only be prepared if the `cellules` table exists, so a file without it fails
    // here, while bases_adresses can still skip it, and not in the middle of a search.
    connexion.preparer("SELECT count(*) FROM cellules LIMIT 1").pas();
    return connexion;
}

std::vector<fs::path> fichiers_adresses(const fs::path& donnees, foyer::Territoire territoire) {
    auto fichiers = lister_bases_carte(donnees, "adresses");
    const auto nom = [](const fs::path& p) { return p.filename().string(); };
    switch (territoire) {
        case foyer::Territoire::france:
            // Compares the whole name, so other files listed for addresses are left out in France.
            std::erase_if(fichiers, [&](const fs::path& p) { return nom(p) != "adresses.sqlite"; });
            break;
        case foyer::Territoire::etats_unis: {
            std::erase_if(fichiers, [&](const fs::path& p) { return !nom(p).starts_with("adresses-us-"); });
            const bool autre = std::any_of(fichiers.begin(), fichiers.end(),
                                           [&](const fs::path& p) { return !nom(p).starts_with("adresses-us-essai-"); });
            // Test databases serve only while no real state file is installed.
            if (autre)
                std::erase_if(fichiers, [&](const fs::path& p) { return nom(p).starts_with("adresses-us-essai-"); });
            break;
        }
        case foyer::Territoire::royaume_uni:
            // No address file serves the United Kingdom: rechercher_adresses answers from the
            // pack's postcodes, and bases_adresses would throw for this territory.
            fichiers.clear();
            break;
    }
    return fichiers;
}

// Builds the error without throwing it; the callers throw.
Erreur base_adresses_absente() {
    return message_bilingue("Base des adresses absente : installez la base Tarvik.",
                            "Address database missing: install the Tarvik base pack.");
}

std::vector<base::Connexion> bases_adresses(const fs::path& donnees, foyer::Territoire territoire) {
    std::vector<base::Connexion> bases;
    for (const auto& chemin : fichiers_adresses(donnees, territoire)) {
        try {
            bases.push_back(ouvrir_base_adresses(chemin));
        } catch (const Erreur&) {
            // A broken or half-installed file is passed over while another serves.
        }
    }
    // The result is never empty, which lets rechercher_adresses treat "one base" and "several" as
    // the only two cases.
    if (bases.empty()) throw base_adresses_absente();
    return bases;
}

std::vector<std::int64_t> voies_candidates(base::Connexion& connexion, const RequeteAdresse& req,
                                           const std::optional<std::string>& zone) {
    if (req.fts.empty()) return {};
    std::vector<Candidat> candidats;
    if (const auto prefixe = prefixe_postal(zone)) {
        candidats = voies_trouvees(connexion, requete_filtree(req.fts, *prefixe));
        // Ten is the number of streets chercher_adresses reads. When the postcode area gives
        // fewer, the unfiltered search fills up the list: with three local streets, those three
        // stay in front and the rest follow by rank, `deja` keeping out repeats.
        if (candidats.size() < 10) {
            std::unordered_set<std::int64_t> deja;
            for (const auto& c : candidats) deja.insert(c.voie);
            for (const auto& c : voies_trouvees(connexion, req.fts))
                if (deja.insert(c.voie).second) candidats.push_back(c);
        }
    } else {
        candidats = voies_trouvees(connexion, req.fts);
    }
    std::vector<std::int64_t> voies;
    for (const auto& c : candidats) voies.push_back(c.voie);

    // The state only reorders: its streets come first, the others follow, and each group keeps its
    // rank order.
    if (const auto etat = code_etat(zone)) {
        auto r = connexion.preparer("SELECT c.insee FROM voies v JOIN communes c ON c.id = v.commune WHERE v.id = ?1");
        std::vector<std::int64_t> dedans, dehors;
        for (const auto voie : voies) {
            // SQLite refuses to bind a statement that has been stepped and not reset, so the reset
            // must come before the binding.
            r.reinitialiser();
            r.lier(1, voie);
            const bool de_l_etat = r.pas() && departement_du_code(r.texte(0)) == *etat;
            (de_l_etat ? dedans : dehors).push_back(voie);
        }
        voies = std::move(dedans);
        voies.insert(voies.end(), dehors.begin(), dehors.end());
    }
    return voies;
}

std::vector<Adresse> chercher_adresses(base::Connexion& connexion, std::string_view texte,
                                       const std::optional<std::string>& zone) {
    const auto req = analyser_adresse(texte);
    const auto candidats = voies_candidates(connexion, req, zone);
    struct Trouvee {
        Adresse adresse;
        bool sans_numero = false;
    };
    std::vector<Trouvee> trouvees;
    for (std::size_t i = 0; i < candidats.size() && i < 10; ++i) {
        const Voie voie = lire_voie(connexion, candidats[i]);
        Trouvee t;
        t.adresse.code_postal = voie.code_postal;
        t.adresse.commune = voie.commune;
        t.adresse.insee = voie.insee;
        t.adresse.departement = departement_du_code(voie.insee);
        std::int64_t lon = voie.lon, lat = voie.lat;
        t.adresse.ligne = voie.nom;
        if (req.numero) {
            // `suffixe <> ?3` is 0 for the suffix asked and 1 for others, so the exact one comes
            // first, then the others alphabetically. Asking 12 bis where only 12 ter exists yields
            // 12 ter, and the label uses the suffix found.
            auto r = connexion.preparer(
                "SELECT suffixe, lon, lat FROM adresses WHERE voie = ?1 AND numero = ?2 ORDER BY suffixe <> ?3, suffixe "
                "LIMIT 1");
            r.lier(1, candidats[i]).lier(2, *req.numero).lier(3, req.suffixe);
            if (r.pas()) {
                t.adresse.ligne = libelle_adresse(req.numero, r.texte(0), voie.nom);
                lon = r.entier(1);
                lat = r.entier(2);
            } else {
                // The street is still returned, with its bare name and its own position, but is
                // marked to go after those that have the number.
                t.sans_numero = true;
            }
        }
        t.adresse.lon = static_cast<double>(lon) / 1e6;
        t.adresse.lat = static_cast<double>(lat) / 1e6;
        trouvees.push_back(std::move(t));
    }
    // The partition is stable, so rank order holds within both groups. When no number was typed
    // nothing is marked and the order does not change.
    std::stable_partition(trouvees.begin(), trouvees.end(), [](const Trouvee& t) { return !t.sans_numero; });
    std::vector<Adresse> adresses;
    for (auto& t : trouvees) adresses.push_back(std::move(t.adresse));
    return adresses;
}

std::vector<Adresse> rechercher_adresses(const fs::path& donnees, foyer::Territoire territoire,
                                         const std::optional<std::string>& zone, std::string_view texte) {
    if (territoire == foyer::Territoire::royaume_uni) {
        auto pack = juridiction::ouvrir_base_pack(donnees);
        if (!pack) throw base_adresses_absente();
        std::vector<Adresse> adresses;
        for (const auto& cp : juridiction::chercher_codes_postaux_uk(*pack, texte)) {
            Adresse a;
            a.code_postal = cp.code;
            if (cp.conseil) {
                a.commune = cp.conseil->nom;
                a.insee = cp.conseil->code;
                a.departement = cp.conseil->nation;
            }
            a.lat = cp.lat;
            a.lon = cp.lon;
            adresses.push_back(std::move(a));
        }
        // Without a zone the test is false for each postcode and the order stays as found.
        std::stable_partition(adresses.begin(), adresses.end(),
                              [&](const Adresse& a) { return zone && a.departement == *zone; });
        return adresses;
    }

    auto bases = bases_adresses(donnees, territoire);
    // A single base already yields at most ten addresses, so the merge below is not needed.
    if (bases.size() == 1) return chercher_adresses(bases.front(), texte, zone);
    std::vector<Adresse> toutes;
    for (auto& base : bases) {
        auto a = chercher_adresses(base, texte, zone);
        std::move(a.begin(), a.end(), std::back_inserter(toutes));
    }
    // Results are joined base after base. Those of the zone must move forward before the cut to
    // ten, or an earlier base could fill the list on its own.
    if (zone)
        std::stable_partition(toutes.begin(), toutes.end(), [&](const Adresse& a) { return a.departement == *zone; });
    std::vector<Adresse> retenues;
    std::set<std::tuple<std::string, std::string, std::string>> vues;
    for (auto& a : toutes) {
        if (retenues.size() == 10) break;
        // Line, postcode and commune together identify an address. emplace copies the three
        // strings, so `a` is still whole when it is moved.
        if (vues.emplace(a.ligne, a.code_postal, a.commune).second) retenues.push_back(std::move(a));
    }
    return retenues;
}

// Great-circle distance in metres from coordinates in degrees. One degree of latitude gives about
// 111195 m.
double distance_haversine_m(double lat1, double lon1, double lat2, double lon2) {
    constexpr double rad = 0.017453292519943295;
    const double dlat = (lat2 - lat1) * rad, dlon = (lon2 - lon1) * rad;
    const double h = std::sin(dlat / 2) * std::sin(dlat / 2) +
                     std::cos(lat1 * rad) * std::cos(lat2 * rad) * std::sin(dlon / 2) * std::sin(dlon / 2);
    // Rounding can push the root slightly above 1 for opposite points, and asin would then give
    // NaN; hence the cap. The factor is twice the sphere's radius of 6371008.8 m.
    return 12742017.6 * std::asin(std::min(1.0, std::sqrt(h)));
}

}  // namespace tarvik::carte
