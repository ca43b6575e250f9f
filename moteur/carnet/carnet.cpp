// The crisis logbook's records, its folded filter, and its four operations.
#include "moteur/carnet/carnet.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/habitations.h"
#include "moteur/foyer/reglages.h"
#include "moteur/objets/champs_json.h"
#include "moteur/preparation/profils.h"

namespace tarvik::carnet {

namespace champs = objets::champs;

namespace {

// Reads an incident object whose three keys are all required. Its one caller, lire_entree_carnet,
// throws the result away and uses the call only to check the shape.
EvenementCarnet lire_evenement(const nlohmann::json& v) {
    if (!v.is_object()) throw champs::mauvais_type("evenement", v, "objet attendu", "object expected");
    EvenementCarnet e;
    champs::lire_champs(v, e, [](EvenementCarnet& r, auto&& f) {
        f("scenario", champs::Lecture::requis, r.scenario);
        f("titre", champs::Lecture::requis, r.titre);
        f("debut", champs::Lecture::requis, r.debut);
    });
    return e;
}

// Appends the code point `c` to `sortie` as UTF-8.
void ajouter(std::string& sortie, UChar32 c) {
    // One code point takes at most U8_MAX_LENGTH bytes. The UNSAFE macro checks neither room nor
    // validity, so `c` must be a real code point: plier_carnet swaps negative values for U+FFFD
    // before calling.
    char tampon[U8_MAX_LENGTH];
    int32_t n = 0;
    U8_APPEND_UNSAFE(tampon, n, c);
    sortie.append(tampon, static_cast<std::size_t>(n));
}

// The pieces of `texte` between Unicode White_Space characters, empty ones skipped.
std::vector<std::string> mots(std::string_view texte) {
    std::vector<std::string> sortie;
    std::string courant;
    const auto* s = reinterpret_cast<const uint8_t*>(texte.data());
    const auto n = static_cast<int32_t>(texte.size());
    for (int32_t i = 0; i < n;) {
        const int32_t debut = i;
        UChar32 c;
        // U8_NEXT moves `i` past the sequence and sets `c` negative on ill-formed bytes. The sign
        // is tested before the property lookup, so such bytes count as part of a word and are
        // copied as they stand.
        U8_NEXT(s, i, n, c);
        if (c >= 0 && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) {
            if (!courant.empty()) sortie.push_back(std::move(courant));
            // A moved-from string has an unspecified value, so it is emptied before the next word
            // starts.
            courant.clear();
        } else {
            courant.append(texte.substr(static_cast<std::size_t>(debut), static_cast<std::size_t>(i - debut)));
        }
    }
    if (!courant.empty()) sortie.push_back(std::move(courant));
    return sortie;
}

// Shortest decimal form that reads back the same, never with an exponent.
std::string nombre_court(double v) {
    // Fixed notation can run long: the largest double has 309 digits, and the tiniest need over
    // 320 characters after the point. 400 holds both, with the sign.
    char tampon[400];
    const auto r = std::to_chars(tampon, tampon + sizeof tampon, v, std::chars_format::fixed);
    return std::string(tampon, r.ptr);
}

// Takes the statement as an rvalue and reads its first column once. No row and NULL both give the
// empty string, which enregistrer_entree_carnet takes to mean that SQLite could not read the time.
std::string une_valeur(base::Requete&& requete) {
    if (!requete.pas() || requete.est_nul(0)) return {};
    return requete.texte(0);
}

}  // namespace

// `cherches`: the filter's folded words.
static bool passe(const EntreeCarnet& e, const FiltreCarnet& f, const std::vector<std::string>& cherches) {
    if (f.categorie && *f.categorie != e.categorie) return false;
    // The incident filter has three states: absent lets everything through, an empty string keeps
    // only entries tied to no incident, and any other text must equal the incident's `debut`
    // exactly. The start time, not the scenario, identifies an incident.
    if (f.evenement && (f.evenement->empty() ? e.evenement.has_value()
                                             : (!e.evenement || e.evenement->debut != *f.evenement)))
        return false;
    // Without search words the entry passes here, which spares folding its text.
    if (cherches.empty()) return true;
    // Each word may be found in the text or in the author, as a substring. The space stops a match
    // across the join: text "coupure" and author "Anne" fold to "coupure anne", so "ean" is not
    // found, as it would be in "coupureanne".
    const std::string texte = plier_carnet(e.texte + " " + e.auteur);
    return std::all_of(cherches.begin(), cherches.end(),
                       [&](const std::string& m) { return texte.find(m) != std::string::npos; });
}

FiltreCarnet lire_filtre_carnet(const nlohmann::json& valeur) {
    if (!valeur.is_object()) throw champs::mauvais_type("filtre", valeur, "objet attendu", "object expected");
    FiltreCarnet f;
    champs::lire_champs(valeur, f, [](FiltreCarnet& r, auto&& lire) {
        lire("categorie", champs::Lecture::lu, r.categorie);
        lire("recherche", champs::Lecture::lu, r.recherche);
        lire("evenement", champs::Lecture::lu, r.evenement);
    });
    return f;
}

// `evenement` stays unset in the result even when the JSON carries one, so a record read here and
// written by entree_en_json comes out without its incident.
EntreeCarnet lire_entree_carnet(const nlohmann::json& valeur) {
    if (!valeur.is_object()) throw champs::mauvais_type("entree", valeur, "objet attendu", "object expected");
    EntreeCarnet e;
    champs::lire_champs(valeur, e, [](EntreeCarnet& r, auto&& lire) {
        lire("id", champs::Lecture::lu, r.id);
        lire("le", champs::Lecture::lu, r.le);
        lire("categorie", champs::Lecture::requis, r.categorie);
        lire("texte", champs::Lecture::requis, r.texte);
        lire("lat", champs::Lecture::lu, r.lat);
        lire("lon", champs::Lecture::lu, r.lon);
        lire("auteur", champs::Lecture::lu, r.auteur);
    });
    // The tie is the save's own; a malformed incident still refuses the call.
    if (const auto it = valeur.find("evenement"); it != valeur.end() && !it->is_null()) lire_evenement(*it);
    return e;
}

nlohmann::ordered_json evenement_en_json(const EvenementCarnet& e) {
    return {{"scenario", e.scenario}, {"titre", e.titre}, {"debut", e.debut}};
}

// ordered_json keeps insertion order, so the order of these assignments is the order of the keys
// in the output.
nlohmann::ordered_json entree_en_json(const EntreeCarnet& e) {
    nlohmann::ordered_json j;
    j["id"] = champs::en_json(e.id);
    j["le"] = champs::en_json(e.le);
    j["categorie"] = e.categorie;
    j["texte"] = e.texte;
    j["lat"] = champs::en_json(e.lat);
    j["lon"] = champs::en_json(e.lon);
    j["auteur"] = e.auteur;
    // An untied entry carries an explicit null, so the key is present in both cases. Both arms
    // must be ordered_json for the conditional to compile.
    j["evenement"] = e.evenement ? evenement_en_json(*e.evenement) : nlohmann::ordered_json(nullptr);
    return j;
}

// Search words and entry texts both go through this function, so they compare alike. Lowering
// comes first, and the letter table is then consulted one code point at a time.
std::string plier_carnet(std::string_view texte) {
    const std::string bas = minuscules(texte);
    std::string sortie;
    sortie.reserve(bas.size());
    const auto* s = reinterpret_cast<const uint8_t*>(bas.data());
    const auto n = static_cast<int32_t>(bas.size());
    for (int32_t i = 0; i < n;) {
        UChar32 c;
        U8_NEXT(s, i, n, c);
        // The replacement is a string, so one letter may become several characters. Ill-formed
        // bytes that the table does not replace turn into U+FFFD, which keeps the output valid
        // UTF-8.
        if (const char* p = lettres_sans_accent(static_cast<char32_t>(c))) sortie += p;
        else ajouter(sortie, c < 0 ? 0xFFFD : c);
    }
    return sortie;
}

// Folds and splits the search text on each call. carnet_recent does that once before its loop and
// calls `passe` directly.
bool passe_filtre(const EntreeCarnet& e, const FiltreCarnet& f) { return passe(e, f, mots(plier_carnet(f.recherche))); }

// One row of the logbook query below, its incident titled in `territoire`:
// the one mapping of a stored entry. Kept here, beside the interface's
// reader of the same name, so that the command table still names that one
// without ambiguity.
static EntreeCarnet lire_entree_carnet(const base::Requete& ligne, foyer::Territoire territoire) {
    EntreeCarnet e;
    // The indexes 0 to 8 follow the column order of the SELECT in carnet_recent; the two must
    // change together.
    e.id = ligne.entier(0);
    e.le = ligne.texte_ou_rien(1);
    e.categorie = ligne.texte(2);
    e.texte = ligne.texte(3);
    e.lat = ligne.reel_ou_rien(4);
    e.lon = ligne.reel_ou_rien(5);
    e.auteur = ligne.texte(6);
    const auto scenario = ligne.texte_ou_rien(7);
    const auto debut = ligne.texte_ou_rien(8);
    // A row half tied (one incident column set) reads as no incident.
    if (scenario && debut) {
        const std::string_view defaut = territoire == foyer::Territoire::france ? "Évènement" : "Event";
        // The row stores only the scenario code and the start. The title is worked out at each
        // read, so it follows the household's current territory.
        e.evenement = EvenementCarnet{*scenario, preparation::decrire_scenario(territoire, *scenario, defaut), *debut};
    }
    return e;
}

// Reads the whole table and filters in C++, because the match depends on plier_carnet's folding.
// Sorting `le` as text is chronological because enregistrer_entree_carnet stores it as "YYYY-MM-DD
// HH:MM:SS"; `id` settles entries of the same second.
std::vector<EntreeCarnet> carnet_recent(base::Connexion& connexion, const FiltreCarnet& filtre) {
    const auto territoire = foyer::territoire_du_foyer(connexion);
    auto r = connexion.preparer(
        "SELECT id, le, categorie, texte, lat, lon, auteur, evenement_scenario, evenement_debut FROM carnet_de_bord "
        "ORDER BY le DESC, id DESC");
    const auto mots_cherches = mots(plier_carnet(filtre.recherche));
    std::vector<EntreeCarnet> sortie;
    while (r.pas()) {
        auto e = lire_entree_carnet(r, territoire);
        if (passe(e, filtre, mots_cherches)) sortie.push_back(std::move(e));
    }
    return sortie;
}

std::vector<EvenementCarnet> evenements_carnet(base::Connexion& connexion) {
    std::vector<EvenementCarnet> gardes;
    // The empty filter lets every entry through, newest first, so the first copy met of an
    // incident is the newest one. Copies are compared by `debut` alone: two scenarios with the
    // same start count as one incident, and the newer entry's is kept.
    for (auto& e : carnet_recent(connexion, {})) {
        if (!e.evenement) continue;
        const bool vu = std::any_of(gardes.begin(), gardes.end(),
                                    [&](const EvenementCarnet& g) { return g.debut == e.evenement->debut; });
        if (!vu) gardes.push_back(std::move(*e.evenement));
    }
    std::stable_sort(gardes.begin(), gardes.end(),
                     [](const EvenementCarnet& a, const EvenementCarnet& b) { return a.debut > b.debut; });
    return gardes;
}

// Every check on the fields comes before the write, so a refused entry leaves the table as it was.
// The trimmed text and author are what gets stored.
std::int64_t enregistrer_entree_carnet(base::Connexion& connexion, const EntreeCarnet& entree) {
    if (std::find(std::begin(categories_carnet), std::end(categories_carnet), entree.categorie) ==
        std::end(categories_carnet))
    {
        const std::string cite = extrait_pour_message(entree.categorie);
        throw message_bilingue("Catégorie inconnue : " + cite, "Unknown category: " + cite);
    }
    const std::string texte = rogner_blancs(entree.texte);
    if (texte.empty()) throw message_bilingue("L'entrée est vide.", "The entry is empty.");
    // Both coordinates or neither. The range check below tests only `lat` before dereferencing
    // `lon`, so it relies on this.
    if (entree.lat.has_value() != entree.lon.has_value())
        throw message_bilingue("Indiquez la latitude et la longitude.", "Enter both latitude and longitude.");
    // Written as a negation so that NaN is refused too: a comparison with NaN is false, and the
    // `!` turns that into a rejection. The limits themselves, such as 90 or -180, are accepted.
    if (entree.lat && !(std::fabs(*entree.lat) <= 90 && std::fabs(*entree.lon) <= 180)) {
        const std::string p = nombre_court(*entree.lat) + ", " + nombre_court(*entree.lon);
        throw message_bilingue("Position hors des limites : " + p, "Position out of range: " + p);
    }
    const std::string le_donne = entree.le ? rogner_blancs(*entree.le) : std::string();
    std::string le;
    // A missing or blank time means now, in UTC.
    if (le_donne.empty()) {
        le = une_valeur(connexion.preparer("SELECT datetime('now')"));
    } else {
        // datetime() both checks and normalises: "2024-05-01T14:30" becomes "2024-05-01 14:30:00",
        // and unreadable text gives NULL, read here as empty. The uniform shape is what lets
        // carnet_recent sort by text.
        le = une_valeur(std::move(connexion.preparer("SELECT datetime(?1)").lier(1, le_donne)));
        if (le.empty()) throw message_bilingue("Heure invalide : " + le_donne, "Invalid time: " + le_donne);
    }
    const std::string auteur = rogner_blancs(entree.auteur);
    // Parameters 1 to 6 have the same meaning in the UPDATE and the INSERT below; renumbering one
    // statement means renumbering the other.
    auto lier_valeurs = [&](base::Requete& r) {
        r.lier(1, le).lier(2, entree.categorie).lier(3, texte);
        if (entree.lat) r.lier(4, *entree.lat).lier(5, *entree.lon);
        else r.lier_nul(4).lier_nul(5);
        r.lier(6, auteur);
    };
    // The UPDATE leaves the two incident columns out, so editing an entry never moves it to
    // another incident.
    if (entree.id) {
        auto r = connexion.preparer(
            "UPDATE carnet_de_bord SET le = ?1, categorie = ?2, texte = ?3, lat = ?4, lon = ?5, auteur = ?6 "
            "WHERE id = ?7");
        lier_valeurs(r);
        r.lier(7, *entree.id);
        r.pas();
        // SQLite counts the rows matched by the WHERE clause, even when the new values equal the
        // old ones, so zero means that the number does not exist.
        if (connexion.changements() == 0) {
            const auto n = std::to_string(*entree.id);
            throw message_bilingue("Entrée introuvable : " + n, "Entry not found: " + n);
        }
        return *entree.id;
    }
    // The tie comes from the operation row alone; `entree.evenement` is not consulted. Without
    // that row both values stay unset and the columns are stored as NULL.
    std::optional<std::string> scenario, debut;
    {
        auto op = connexion.preparer("SELECT scenario, debut FROM operation WHERE id = 1");
        if (op.pas()) {
            scenario = op.texte(0);
            debut = op.texte(1);
        }
    }
    auto r = connexion.preparer(
        "INSERT INTO carnet_de_bord (le, categorie, texte, lat, lon, auteur, evenement_scenario, evenement_debut) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    lier_valeurs(r);
    // Both values are set together above, so testing `scenario` is enough to dereference `debut`.
    if (scenario) r.lier(7, *scenario).lier(8, *debut);
    else r.lier_nul(7).lier_nul(8);
    r.pas();
    return connexion.dernier_id();
}

// Deleting a number that no entry has changes nothing and raises no error, unlike an update,
// because the count of changed rows is not read.
void supprimer_entree_carnet(base::Connexion& connexion, std::int64_t id) {
    auto r = connexion.preparer("DELETE FROM carnet_de_bord WHERE id = ?1");
    r.lier(1, id);
    r.pas();
}

}  // namespace tarvik::carnet
