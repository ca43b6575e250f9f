/*
 * Adds up a place's objects and the articles present in the go-bags into one list of lines, each
 * identified by kind and name, then sorts it and notes which recommended kinds have no line.
 * Objects and bag articles meet in ligne_de, which finds or creates the line to add to. The alerts
 * take a separate path: the upkeep plan is computed once and its deadlines are then counted place
 * by place. The JSON functions only convert these results, and the database is only read.
 */
#include "moteur/objets/inventaire_lieu.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "moteur/foyer/habitations.h"
#include "moteur/objets/bilan_equipement.h"
#include "moteur/objets/catalogue.h"
#include "moteur/objets/champs_json.h"
#include "moteur/objets/colonnes.h"
#include "moteur/objets/stockage.h"

namespace tarvik::objets {

namespace {

using Json = nlohmann::ordered_json;

// The reference lasts until the next call that adds a line, since push_back may move the whole
// vector; take it, use it, and do not keep it.
LigneInventaire& ligne_de(std::vector<LigneInventaire>& lignes, const std::string& genre, const std::string& nom) {
    for (auto& l : lignes)
        if (l.genre == genre && l.nom == nom) return l;
    lignes.push_back({genre, nom, 0, {}, 0, {}, std::nullopt});
    return lignes.back();
}

}  // namespace

void date_la_plus_proche(std::optional<std::string>& date, const std::optional<std::string>& nouvelle) {
    // Comparing as text gives date order for year-first dates of equal width: "2025-03-01" comes
    // before "2025-11-30".
    if (nouvelle && !nouvelle->empty() && (!date || *nouvelle < *date)) date = nouvelle;
}

// `litres` is the volume of the whole quantity, not of one unit: two bottles of 1.5 litres arrive
// as quantite 2 and litres 3.
void ajouter_article_sac(std::vector<LigneInventaire>& lignes, const std::string& genre, std::int64_t membre_id,
                         const std::string& prenom, bool litres_connus, const std::optional<std::string>& date,
                         double quantite, double litres) {
    auto& l = ligne_de(lignes, genre, "");
    l.dans_sacs += quantite;
    auto sac = std::find_if(l.sacs.begin(), l.sacs.end(), [&](const QuantiteSac& s) { return s.membre_id == membre_id; });
    if (sac == l.sacs.end()) {
        l.sacs.push_back({membre_id, prenom, quantite, litres_connus ? std::optional(litres) : std::nullopt});
    } else {
        sac->quantite += quantite;
        // A bag entry has no volume until a first known one arrives; from then on the sum covers
        // the known volumes only.
        if (litres_connus) sac->litres = sac->litres.value_or(0) + litres;
    }
    date_la_plus_proche(l.peremption, date);
}

InventaireLieu inventaire_par_genre(base::Connexion& connexion, std::int64_t habitation_id) {
    InventaireLieu inventaire;
    auto& lignes = inventaire.lignes;
    for (const auto& o : charger_objets(connexion, habitation_id, false)) {
        // Free objects get one line per name; objects of any other kind share a line whatever they
        // are called.
        auto& l = ligne_de(lignes, o.genre, o.genre == "libre" ? o.nom : std::string());
        l.dans_pieces += o.quantite;
        auto piece = std::find_if(l.pieces.begin(), l.pieces.end(), [&](const auto& p) { return p.piece_uid == o.piece_uid; });
        // insert returns the new element's position, which keeps `piece` valid if the vector was
        // moved.
        if (piece == l.pieces.end()) piece = l.pieces.insert(l.pieces.end(), {o.piece_uid, 0});
        piece->quantite += o.quantite;
        date_la_plus_proche(l.peremption, o.peremption);
    }

    // No filter on the place, hence the same bag quantities for every place. The order by member
    // makes each line's `sacs` come out by member id, as entries are appended when first met.
    auto r = connexion.preparer(
        "SELECT a.membre_id, m.prenom, a.nom, a.quantite, a.litres, a.peremption, a.pile_format, a.piles_par_jeu,"
        " a.piles_rechange FROM sac_articles a JOIN membres m ON m.id = a.membre_id"
        " WHERE a.present = 1 ORDER BY a.membre_id, a.id");
    while (r.pas()) {
        const auto membre = r.entier(0);
        const auto prenom = r.texte(1);
        const double quantite = r.reel(3);
        const auto litres = r.reel_ou_rien(4);
        // An article whose name gives no kind is not counted itself, but its batteries still are,
        // below.
        if (const auto genre = genre_depuis_nom(r.texte(2), litres.has_value()))
            ajouter_article_sac(lignes, *genre, membre, prenom, litres.has_value(), r.texte_ou_rien(5), quantite,
                                litres.value_or(0) * quantite);
        const auto format = r.texte_ou_rien(6);
        const auto par_jeu = r.entier_ou_rien(7).value_or(0);
        if (format && *format != "dynamo" && par_jeu > 0) {
            // Two lamps with 3 batteries per set and 4 spares give 2 * 3 + 4 = 10; the spares
            // count once per article, not per set. A quantity that rounds to 0 still counts as one
            // set.
            const double jeux = std::max(1.0, std::round(quantite));
            const double piles = jeux * static_cast<double>(par_jeu) + static_cast<double>(r.entier_ou_rien(8).value_or(0));
            // No date is passed, because the expiry read belongs to the article and not to its
            // batteries.
            ajouter_article_sac(lignes, "piles", membre, prenom, false, std::nullopt, piles, 0);
        }
    }

    // Kinds outside the catalogue share one rank: their keys break the tie.
    std::sort(lignes.begin(), lignes.end(), [](const LigneInventaire& a, const LigneInventaire& b) {
        const auto ra = rang_catalogue(a.genre), rb = rang_catalogue(b.genre);
        if (ra != rb) return ra < rb;
        return a.nom != b.nom ? a.nom < b.nom : a.genre < b.genre;
    });
    for (const auto& c : classes_genres()) {
        if (!c.fiche || est_installation_fixe(c.genre, c.famille)) continue;
        // A line is enough, whatever its quantity and whether it comes from a room or a bag, so a
        // kind found only in a go-bag is not listed as lacking.
        const bool tenu = std::any_of(lignes.begin(), lignes.end(), [&](const auto& l) { return l.genre == c.genre; });
        if (!tenu) inventaire.a_prevoir.emplace_back(c.genre);
    }
    return inventaire;
}

Json inventaire_en_json(const InventaireLieu& inventaire) {
    using champs::en_json;
    Json lignes = Json::array();
    for (const auto& l : inventaire.lignes) {
        Json pieces = Json::array();
        for (const auto& p : l.pieces) pieces.push_back({{"piece_uid", p.piece_uid}, {"quantite", en_json(p.quantite)}});
        Json sacs = Json::array();
        for (const auto& s : l.sacs)
            sacs.push_back({{"membre_id", s.membre_id},
                            {"prenom", s.prenom},
                            {"quantite", en_json(s.quantite)},
                            {"litres", en_json(s.litres)}});
        lignes.push_back({{"genre", l.genre},
                          {"nom", l.nom},
                          {"dans_pieces", en_json(l.dans_pieces)},
                          {"pieces", std::move(pieces)},
                          {"dans_sacs", en_json(l.dans_sacs)},
                          {"sacs", std::move(sacs)},
                          {"peremption", en_json(l.peremption)}});
    }
    Json a_prevoir = Json::array();
    for (const auto& g : inventaire.a_prevoir) a_prevoir.push_back(g);
    return {{"lignes", std::move(lignes)}, {"a_prevoir", std::move(a_prevoir)}};
}

CompteEcheances compter_echeances(const std::vector<EcheanceEntretien>& echeances,
                                  std::optional<std::int64_t> habitation_id) {
    CompteEcheances compte;
    for (const auto& e : echeances) {
        // Without a place given, the deadlines of all places count. The test on `jours` also
        // protects the reads below: -1 is overdue, 0 and 30 are due soon, 31 is neither.
        if ((habitation_id && e.habitation_id != *habitation_id) || !e.jours) continue;
        if (*e.jours < 0) ++compte.retards;
        else if (*e.jours <= 30) ++compte.proches;
    }
    return compte;
}

std::vector<AlerteSite> alertes_sites(base::Connexion& connexion, const Horloge& horloge) {
    // Computed once for all places, then filtered by id in the loop, rather than once per place.
    const auto echeances = calculer_plan_entretien(connexion, std::nullopt, horloge);
    std::vector<AlerteSite> alertes;
    // A place without an id is skipped, as no deadline could be matched to it.
    for (const auto& lieu : foyer::charger_habitations(connexion))
        if (lieu.id) alertes.push_back({*lieu.id, compter_echeances(echeances, *lieu.id)});
    return alertes;
}

Json alertes_en_json(const std::vector<AlerteSite>& alertes) {
    Json liste = Json::array();
    for (const auto& a : alertes)
        liste.push_back({{"habitation_id", a.habitation_id}, {"retards", a.echeances.retards}, {"proches", a.echeances.proches}});
    return liste;
}

}  // namespace tarvik::objets
