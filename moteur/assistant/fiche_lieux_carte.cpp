// Places, map elements and meeting points of the household sheet.
#include "moteur/assistant/fiche_lieux_carte.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include <nlohmann/json.hpp>

#include "moteur/assistant/fiche_membres_lieux.h"
#include "moteur/assistant/fiche_papiers_carnet.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/reglages.h"
#include "moteur/foyer/taches.h"
#include "moteur/preparation/profils.h"
#include "moteur/preparation/verifications_points.h"

namespace tarvik::assistant {

namespace {

// Renders the places part of the sheet as finished text lines, in French or English. section_lieux
// drives the work: it writes the main home's address, the other places, then the map elements,
// then the family plan's meeting points and schools. Each map element goes through element_trie,
// which yields the text and the distance together so that trier_par_distance can order them before
// the text is moved into the section. The line builders share one pattern: non-blank fragments
// gather in a vector, are joined by liaison_fiche and closed with a full stop. Stored keys become
// labels through the Libelle tables.
struct Libelle {
    std::string_view cle, francais, anglais;
};

// `cle` must match the stored category exactly, accents and case included, because traduire
// compares whole strings. A new category without a row here still prints, but as its raw key in
// both languages.
constexpr Libelle categories_carte[] = {
    {"rendez-vous", "rendez-vous", "meeting point"},
    {"abri", "abri", "shelter"},
    {"danger", "danger", "danger"},
    {"obstacle", "obstacle", "obstacle"},
    {"accident", "accident", "accident"},
    {"incendie", "incendie", "fire"},
    {"eau", "point d'eau", "water point"},
    {"soins", "soins", "medical care"},
    {"repli", "repli", "fallback"},
    {"carburant", "carburant", "fuel"},
    {"hostile", "présence hostile", "hostile presence"},
    {"barrage", "barrage routier", "roadblock"},
    {"inondation", "inondation", "flood"},
};

// French only accents "resolu"; the other two read the same in French.
constexpr Libelle etats[] = {{"resolu", "résolu", "resolved"}, {"incertain", "incertain", "uncertain"},
                             {"partiel", "partiel", "partial"}};
constexpr Libelle acces[] = {
    {"voiture", "en voiture", "by car"},
    {"pied", "à pied", "on foot"},
    {"velo", "à vélo", "by bike"},
    {"bloque", "bloqué", "blocked"},
};

// The label of `cle` in `table`; a key the table lacks is shown as it is.
std::string traduire(std::span<const Libelle> table, bool anglais, const std::string& cle) {
    // Exact match, first row wins. The label is copied into a new string, so the result does not
    // depend on the table.
    for (const auto& l : table)
        if (l.cle == cle) return std::string(anglais ? l.anglais : l.francais);
    return cle;
}

// The value of `cle` when it is a string with more than white space.
std::optional<std::string> texte_infos(const nlohmann::json& infos, const char* cle) {
    const auto it = infos.find(cle);
    // A missing key and a value of another type are treated alike: "quantite": "3" is kept,
    // "quantite": 3 is ignored. Testing the type first matters because get<std::string>() throws
    // on anything but a string.
    if (it == infos.end() || !it->is_string()) return std::nullopt;
    auto texte = it->get<std::string>();
    if (est_blanc(texte)) return std::nullopt;
    return texte;
}

// The element's attributes stored as a JSON object; anything else gives none.
void ajouter_attributs(std::vector<std::string>& parties, const std::optional<std::string>& texte, bool anglais) {
    if (!texte) return;
    // The `false` turns off exceptions: malformed text gives a discarded value, which fails the
    // is_object test below. One bad row therefore costs its own attributes and not the whole
    // section.
    const auto infos = nlohmann::json::parse(*texte, nullptr, false);
    if (!infos.is_object()) return;
    const std::string separateur(separateur_fiche(anglais));
    // "actif" is the ordinary state and is left unsaid; other states are printed, translated when
    // `etats` knows them.
    if (const auto etat = texte_infos(infos, "etat"); etat && *etat != "actif")
        parties.push_back((anglais ? "status" : "état") + separateur + traduire(etats, anglais, *etat));
    if (const auto a = texte_infos(infos, "acces"))
        parties.push_back((anglais ? "access" : "accès") + separateur + traduire(acces, anglais, *a));
    // Free text typed by the user has no translation table: only the label changes with the
    // language, and texte_court is applied to the value. The order of the rows is the order in the
    // line.
    const struct {
        const char *cle, *francais, *anglais;
    } libres[] = {{"quantite", "quantité", "quantity"}, {"horaires", "horaires", "hours"}, {"contact", "contact", "contact"}};
    for (const auto& l : libres)
        if (const auto v = texte_infos(infos, l.cle))
            parties.push_back((anglais ? l.anglais : l.francais) + separateur + texte_court(*v));
    // Only the strings of the array are kept, joined as a single unlabelled fragment: ["a", 3,
    // "b"] gives "a, b". An array without strings adds nothing, which avoids an empty fragment
    // between two separators.
    if (const auto it = infos.find("attributs"); it != infos.end() && it->is_array()) {
        std::vector<std::string> mots;
        for (const auto& item : *it)
            if (item.is_string()) mots.push_back(item.get<std::string>());
        if (!mots.empty()) parties.push_back(joindre(mots, ", "));
    }
}

// Opens the line, hence the capital letter. Any genre other than "zone" and "trace" is called a
// point.
std::string libelle_genre(bool anglais, const std::string& genre) {
    if (genre == "zone") return anglais ? "Area" : "Zone";
    if (genre == "trace") return anglais ? "Track" : "Tracé";
    return "Point";
}

// Only English is translated here, from the level's key. French, and an English level that matches
// none of the four keys, fall through to the label already carried by `r`.
std::string libelle_niveau(const preparation::RendezVousDetaille& r, bool anglais) {
    if (anglais) {
        const auto& n = r.rendez_vous.niveau;
        if (n == "domicile") return "near home";
        if (n == "quartier") return "outside the neighbourhood";
        if (n == "commune") return "outside the town";
        if (n == "base-arriere") return "fallback base outside the exposed area";
    }
    return r.libelle_niveau;
}

}  // namespace

const foyer::Habitation* lieu_principal(const std::vector<foyer::Habitation>& lieux) {
    if (lieux.empty()) return nullptr;
    const auto it = std::find_if(lieux.begin(), lieux.end(), [](const foyer::Habitation& h) { return h.role == "principal"; });
    return it != lieux.end() ? &*it : &lieux.front();
}

ElementTrie element_trie(const foyer::ElementCarte& element, bool anglais, const std::optional<PointDomicile>& domicile) {
    ElementTrie trie;
    std::string& ligne = trie.ligne;
    ligne = "- " + libelle_genre(anglais, element.genre) + " « " + element.nom + " »";
    if (!element.categorie.empty()) ligne += " (" + traduire(categories_carte, anglais, element.categorie) + ")";
    if (domicile)
        if (const auto centre = foyer::centre_geometrie(element.geometrie)) {
            // The centre is read longitude first, and the function takes longitude before
            // latitude, while PointDomicile declares `lat` first. All four arguments are doubles,
            // so a swapped pair would compile and give wrong distances silently.
            const double d = preparation::distance_haversine_km(domicile->lon, domicile->lat, (*centre)[0], (*centre)[1]);
            // Coordinates far outside the globe give no distance to print.
            if (std::isfinite(d)) {
                // Set only for a finite value, which also protects the sort: a NaN key would break
                // the ordering std::stable_sort requires. The distance is kept unformatted here;
                // nombre_court shapes only the printed text.
                trie.distance_km = d;
                ligne += (anglais ? ", " : ", à ") + nombre_court(anglais, d) + (anglais ? " km from « " : " km de « ") +
                         domicile->nom + " »";
            }
        }
    std::vector<std::string> parties;
    if (!est_blanc(element.notes)) parties.push_back(texte_court(element.notes));
    ajouter_attributs(parties, element.infos, anglais);
    if (element.lieu) parties.emplace_back(anglais ? "marks a map place as out of service" : "signale un lieu de la carte hors service");
    if (element.trajet) parties.emplace_back(anglais ? "calculated route" : "itinéraire calculé");
    // With no fragment the separator is left out too, so a bare element ends right after its name,
    // category or distance.
    if (!parties.empty()) ligne += std::string(separateur_fiche(anglais)) + joindre(parties, liaison_fiche(anglais));
    ligne += ".";
    return trie;
}

void trier_par_distance(std::vector<ElementTrie>& elements) {
    std::stable_sort(elements.begin(), elements.end(), [](const ElementTrie& a, const ElementTrie& b) {
        // A missing distance counts as infinity, and infinity is not less than itself, so such
        // elements tie and stay in reading order: 3.2, none, 0.5, none becomes 0.5, 3.2, none,
        // none.
        constexpr double infini = std::numeric_limits<double>::infinity();
        return a.distance_km.value_or(infini) < b.distance_km.value_or(infini);
    });
}

std::string ligne_rendez_vous(const preparation::RendezVousDetaille& r, bool anglais) {
    const std::string separateur(separateur_fiche(anglais));
    const auto& v = r.rendez_vous;
    std::vector<std::string> parties;
    if (!est_blanc(v.adresse)) parties.push_back(texte_court(v.adresse));
    if (r.element) parties.push_back((anglais ? "map point « " : "point de la carte « ") + r.element->nom + " »");
    if (r.habitation) parties.push_back((anglais ? "place « " : "lieu « ") + *r.habitation + " »");
    if (r.accueil) parties.push_back((anglais ? "hosted by" : "accueil") + separateur + *r.accueil);
    // One of the two route fragments is always added, so `parties` is never empty and the
    // separator in the returned line always has text after it.
    if (v.trajet_fait_le)
        parties.push_back((anglais ? "route already walked on " : "trajet déjà fait le ") + *v.trajet_fait_le);
    else
        parties.emplace_back(anglais ? "route never walked" : "trajet jamais fait");
    if (!est_blanc(v.notes)) parties.push_back("notes" + separateur + texte_court(v.notes));
    return std::string(anglais ? "- Meeting point (" : "- Rendez-vous (") + libelle_niveau(r, anglais) + ") « " + v.nom +
           " »" + separateur + joindre(parties, liaison_fiche(anglais)) + ".";
}

std::string ligne_etablissement(const preparation::EtablissementDetaille& e, bool anglais) {
    const auto& et = e.etablissement;
    std::vector<std::string> details;
    // Address, phone and notes are told without labels, in this order. All three may be blank,
    // which is why the separator further down is conditional, unlike in ligne_rendez_vous.
    for (const auto* champ : {&et.adresse, &et.telephone, &et.notes})
        if (!est_blanc(*champ)) details.push_back(texte_court(*champ));
    std::string ligne = std::string(anglais ? "- School or childcare « " : "- Établissement « ") + et.nom + " »";
    if (e.enfant) ligne += " (" + *e.enfant + ")";
    if (!details.empty()) ligne += std::string(separateur_fiche(anglais)) + joindre(details, liaison_fiche(anglais));
    return ligne + ".";
}

SectionFiche section_lieux(base::Connexion& connexion, foyer::Territoire territoire, bool anglais,
                           const std::vector<foyer::Habitation>& lieux, const foyer::Habitation* principal) {
    SectionFiche section{anglais ? "Household places:" : "Lieux du foyer :", {}};
    // The list of exposures follows the stored setting, with France when it is absent or not
    // recognised. The `territoire` argument is used separately, passed on to ligne_lieu.
    const auto reglage = foyer::lire_reglage(connexion, "territoire");
    const auto pays = reglage ? foyer::territoire_depuis_texte(*reglage) : std::nullopt;
    const auto expositions = preparation::expositions_du_territoire(pays.value_or(foyer::Territoire::france));

    for (const auto& lieu : lieux) {
        // Compares addresses, not contents: `principal` must point into this very vector. A copy
        // of the main home would never match, and the home would get a full line like the other
        // places.
        if (&lieu == principal) {
            if (!est_blanc(lieu.adresse) || !est_blanc(lieu.code_postal))
                section.lignes.push_back(std::string(anglais ? "- Address of « " : "- Adresse de « ") + lieu.nom + " »" +
                                         std::string(separateur_fiche(anglais)) + adresse_lieu(lieu) + ".");
            continue;
        }
        // A place without an id has no key to look scenarios up with, so it gets an empty list.
        const auto scenarios = lieu.id ? foyer::scenarios_habitation(connexion, *lieu.id) : std::vector<std::string>{};
        section.lignes.push_back(ligne_lieu(territoire, anglais, lieu, expositions, scenarios, true));
    }

    std::optional<PointDomicile> domicile;
    // Both coordinates must be present. The test is on presence, not on value, so a latitude or
    // longitude of 0 still counts.
    if (principal && principal->lat && principal->lon) domicile = PointDomicile{principal->nom, *principal->lat, *principal->lon};
    std::vector<ElementTrie> elements;
    for (const auto& e : foyer::lire_elements_carte(connexion)) elements.push_back(element_trie(e, anglais, domicile));
    // The heading is added only when there is at least one element, so it never stands alone.
    if (!elements.empty()) {
        trier_par_distance(elements);
        section.lignes.emplace_back(anglais ? "Map points, areas and tracks, nearest first:"
                                            : "Points, zones et tracés de la carte, du plus proche au plus lointain :");
        // The text is moved out, so `elements` must not be read for its lines after this loop.
        for (auto& e : elements) section.lignes.push_back(std::move(e.ligne));
    }

    const auto plan = preparation::lire_plan_familial(connexion);
    for (const auto& r : plan.rendez_vous) section.lignes.push_back(ligne_rendez_vous(r, anglais));
    for (const auto& e : plan.etablissements) section.lignes.push_back(ligne_etablissement(e, anglais));
    return section;
}

}  // namespace tarvik::assistant
