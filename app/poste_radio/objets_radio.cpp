/*
 * Turns the station's stored objects into a sorted list of plain records, and those records into
 * JSON. lister_objets_radio holds the station lock while it groups the contributions by target,
 * describes each point, zone or route, and attaches its group. While attaching, it works out
 * whether the object is confirmed and when it was last active, which decides the final order. The
 * JSON functions read only the finished records and need no lock.
 */
#include "app/poste_radio/objets_radio.h"

#include <algorithm>
#include <map>
#include <span>
#include <variant>

namespace tarvik::app {

namespace {

using nlohmann::ordered_json;

// In this table and those below, a word's position is its code in the packets, so reordering or
// inserting words changes the meaning of stored and received objects. Code 3 reads "danger"; code
// 19, one past the end, reads "autre".
constexpr const char* categories_point[] = {
    "autre",     "eau",      "abri",     "danger",     "cache",   "rendez-vous", "soins",
    "ressource", "obstacle", "observation", "passage", "accident", "barrage",     "incendie",
    "inondation", "hostile", "carburant", "hors-service", "detruit"};
constexpr const char* categories_zone[] = {"autre", "repli", "danger", "chasse", "peche", "cueillette", "ressources",
                                           "contaminee"};
constexpr const char* profils_trajet[] = {"pied", "velo", "voiture", "hors-piste"};
// The numbering of the details must agree with code_etat_detail and its siblings on the sending
// side: "incertain" leaves as state 2 and is read back here from position 2. Contributions use the
// state and severity tables too.
constexpr const char* etats[] = {"actif", "partiel", "incertain", "resolu"};
constexpr const char* gravites[] = {"normale", "moderee", "elevee", "critique"};
constexpr const char* fiabilites[] = {"constate", "rapporte", "incertain"};
constexpr const char* acces[] = {"", "pied", "velo", "voiture", "bloque"};
constexpr const char* genres_contribution[] = {"observation", "confirmation", "mise-a-jour", "alerte", "resolu"};

// The numbers come from other stations' packets: one the vocabulary does
// not know reads as its first word rather than reaching past the table.
template <std::size_t N>
std::string mot(const char* const (&vocabulaire)[N], std::uint8_t valeur) {
    return vocabulaire[valeur < N ? valeur : 0];
}

// Latitude comes first, here and in the JSON: 488566000 units give 48.8566 degrees.
std::array<double, 2> degres(const radio::Sommet& s) {
    return {s.latitude / 10'000'000.0, s.longitude / 10'000'000.0};
}

std::vector<std::array<double, 2>> en_degres(std::span<const radio::Sommet> sommets) {
    std::vector<std::array<double, 2>> v;
    v.reserve(sommets.size());
    for (const auto& s : sommets) v.push_back(degres(s));
    return v;
}

// The spot's three free texts are its quantity, hours and contact, in the
// order the sending side fills them.
bool infos_vides(const radio::PointPartage& p) {
    // Raw codes are tested, not words: a state of 9 is unknown and reads "actif", yet it still
    // makes the details non-empty.
    return p.acces == 0 && p.etat == 0 && p.gravite == 0 && p.fiabilite == 0 && p.texte1.empty() &&
           p.texte2.empty() && p.texte3.empty() && p.attributs.empty();
}

ordered_json infos_en_json(const radio::PointPartage& p) {
    ordered_json j;
    j["etat"] = mot(etats, p.etat);
    j["gravite"] = mot(gravites, p.gravite);
    j["fiabilite"] = mot(fiabilites, p.fiabilite);
    j["acces"] = mot(acces, p.acces);
    j["quantite"] = p.texte1;
    j["horaires"] = p.texte2;
    j["contact"] = p.texte3;
    j["attributs"] = p.attributs;
    return j;
}

ordered_json ou_nul(const std::optional<std::string>& v) { return v ? ordered_json(*v) : ordered_json(nullptr); }

// Returns a copy, default-filled when the register has no entry for the object. The caller holds
// the station lock.
ReceptionObjet reception(const EtatRadio& etat, std::uint64_t id) {
    const auto it = etat.statut.registre.find(id);
    return it == etat.statut.registre.end() ? ReceptionObjet{} : it->second;
}

// One pass over the store, keyed by target, so that the list need not search all objects again for
// each one it shows. The caller holds the station lock. A group whose target is not listed is
// simply never picked up.
std::map<std::uint64_t, std::vector<ContributionVue>> contributions_par_cible(const EtatRadio& etat) {
    std::map<std::uint64_t, std::vector<ContributionVue>> groupes;
    for (const auto& [id, objet] : etat.statut.objets.objets()) {
        const auto* c = std::get_if<radio::Contribution>(&objet.corps);
        if (!c) continue;
        const ReceptionObjet r = reception(etat, id);
        ContributionVue v;
        v.id = std::to_string(id);
        v.cible = std::to_string(c->cible);
        v.genre = mot(genres_contribution, c->nature);
        // An absent state stays absent and becomes null in the JSON; code 0 is a real choice and
        // reads "actif".
        if (c->etat) v.etat = mot(etats, *c->etat);
        if (c->gravite) v.gravite = mot(gravites, *c->gravite);
        v.texte = c->commentaire;
        v.de = r.de;
        v.en_attente = r.a_diffuser;
        // The sender's own time is preferred, and 0 minutes means it gave none. The count is
        // widened to 64 bits first: 29000000 minutes make 1740000000000 ms, far beyond 32 bits.
        v.le_ms = c->minutes ? std::uint64_t{c->minutes} * 60'000 : r.le_ms;
        groupes[c->cible].push_back(std::move(v));
    }
    for (auto& [cible, groupe] : groupes)
        std::stable_sort(groupe.begin(), groupe.end(), [](const ContributionVue& a, const ContributionVue& b) {
            if (a.le_ms != b.le_ms) return a.le_ms < b.le_ms;
            // Equal times fall back on the identifier's text, which fixes the order without making
            // it numeric: "10" comes before "9".
            return a.id < b.id;
        });
    return groupes;
}

// The shape, category, name, note and coordinates of a point, zone or
// route; false for the kinds the list does not show.
bool decrire(const radio::CorpsObjet& corps, ObjetRadioVue& v) {
    // A kind that matches no branch leaves `v` untouched, and the caller drops it.
    if (const auto* p = std::get_if<radio::PointPartage>(&corps)) {
        v.forme = "point";
        v.categorie = mot(categories_point, p->categorie);
        v.nom = p->nom;
        v.note = p->notes;
        v.coordonnees = {degres({p->latitude, p->longitude})};
        if (p->minutes) v.signale_le_ms = std::uint64_t{p->minutes} * 60'000;
        // Details left at their defaults stay absent, so the JSON shows null rather than an object
        // of default words.
        if (!infos_vides(*p)) v.infos = infos_en_json(*p);
    } else if (const auto* z = std::get_if<radio::Zone>(&corps)) {
        v.forme = "zone";
        v.categorie = mot(categories_zone, z->categorie);
        v.nom = z->nom;
        v.coordonnees = en_degres(z->sommets);
    } else if (const auto* t = std::get_if<radio::TrajetPartage>(&corps)) {
        v.forme = "trajet";
        // A route carries no category of its own, so it gets this fixed word.
        v.categorie = "itineraire";
        v.nom = t->nom;
        v.coordonnees = en_degres(t->sommets);
        for (std::uint8_t profil : t->profils) v.profils.push_back(mot(profils_trajet, profil));
    } else {
        return false;
    }
    return true;
}

}  // namespace

std::vector<ObjetRadioVue> lister_objets_radio(EtatRadio& etat) {
    std::lock_guard verrou(etat.verrou);
    // Built under the same lock as the list, so objects and contributions show one state of the
    // store.
    auto groupes = contributions_par_cible(etat);
    std::vector<ObjetRadioVue> liste;
    for (const auto& [id, objet] : etat.statut.objets.objets()) {
        ObjetRadioVue v;
        if (!decrire(objet.corps, v)) continue;
        // The node that published the stored revision.
        const std::uint32_t emetteur = objet.auteur;
        // As text the identifier stays exact for readers that hold numbers as doubles, which lose
        // integers past 2⁵³.
        v.id = std::to_string(id);
        const ReceptionObjet r = reception(etat, id);
        v.de = r.de;
        v.le_ms = r.le_ms;
        v.en_attente = r.a_diffuser;
        if (auto it = groupes.find(id); it != groupes.end()) v.contributions = std::move(it->second);

        // The upper half of the identifier is the creating node: 0x0000000700000001 was created by
        // node 7.
        const auto createur = static_cast<std::uint32_t>(id >> 32);
        // A stored revision published by another node already counts as a confirmation; the loop
        // below can only turn this on, never off.
        v.confirme = emetteur != createur;
        v.derniere_activite_ms = v.le_ms;
        for (const ContributionVue& c : v.contributions) {
            // Every contribution counts as activity, whatever its genre and the object's shape.
            // Only confirmations of a point go further.
            v.derniere_activite_ms = std::max(v.derniere_activite_ms, c.le_ms);
            if (v.forme != "point" || c.genre != "confirmation") continue;
            // The station stores its own items as from node 0.
            const auto de = c.de != 0 ? std::optional<std::uint32_t>(c.de) : etat.statut.noeud;
            // The creator confirming its own point proves nothing new, and neither does a local
            // confirmation while the station's node is unknown.
            if (de && *de != createur) v.confirme = true;
            // The report time moves forward for any confirmation, the creator's included, and
            // never goes back.
            v.signale_le_ms = std::max(v.signale_le_ms.value_or(0), c.le_ms);
        }
        liste.push_back(std::move(v));
    }
    // Objects with the same last activity keep the order of the store.
    std::stable_sort(liste.begin(), liste.end(), [](const ObjetRadioVue& a, const ObjetRadioVue& b) {
        return a.derniere_activite_ms > b.derniere_activite_ms;
    });
    return liste;
}

ordered_json objet_radio_en_json(const ObjetRadioVue& o) {
    ordered_json j;
    j["id"] = o.id;
    j["forme"] = o.forme;
    j["categorie"] = o.categorie;
    j["nom"] = o.nom;
    j["note"] = o.note;
    // Made an array before the loop, since a value that received no element would otherwise be
    // written as null instead of [].
    j["coordonnees"] = ordered_json::array();
    for (const auto& [lat, lon] : o.coordonnees) j["coordonnees"].push_back({lat, lon});
    j["de"] = o.de;
    j["le_ms"] = o.le_ms;
    j["en_attente"] = o.en_attente;
    j["profils"] = o.profils;
    j["signale_le_ms"] = o.signale_le_ms ? ordered_json(*o.signale_le_ms) : ordered_json(nullptr);
    j["confirme"] = o.confirme;
    j["infos"] = o.infos ? *o.infos : ordered_json(nullptr);
    j["contributions"] = ordered_json::array();
    for (const ContributionVue& c : o.contributions) {
        ordered_json k;
        k["id"] = c.id;
        k["cible"] = c.cible;
        k["genre"] = c.genre;
        k["etat"] = ou_nul(c.etat);
        k["gravite"] = ou_nul(c.gravite);
        k["texte"] = c.texte;
        k["de"] = c.de;
        k["le_ms"] = c.le_ms;
        k["en_attente"] = c.en_attente;
        j["contributions"].push_back(std::move(k));
    }
    j["derniere_activite_ms"] = o.derniere_activite_ms;
    return j;
}

ordered_json objets_radio_en_json(const std::vector<ObjetRadioVue>& objets) {
    auto liste = ordered_json::array();
    for (const auto& o : objets) liste.push_back(objet_radio_en_json(o));
    return liste;
}

}  // namespace tarvik::app
