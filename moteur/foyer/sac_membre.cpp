// Assembly of one member's go-bag view.
#include "moteur/foyer/sac_membre.h"

#include <cmath>

#include "moteur/foyer/composition.h"
#include "moteur/foyer/listes_sac.h"

namespace tarvik::foyer {

namespace {

using Json = nlohmann::ordered_json;

Json porteur_en_json(const Porteur& p) {
    Json j;
    j["id"] = p.id;
    j["prenom"] = p.prenom;
    return j;
}

// Whole days from `date` to today, by the database's calendar; none when
// the stored text is no date it can read.
std::optional<std::int64_t> jours_depuis(base::Connexion& connexion, const std::string& date, std::int64_t aujourdhui) {
    auto r = connexion.preparer("SELECT CAST(julianday(?2) - julianday(?1) AS INTEGER)");
    r.lier(1, date).lier(2, texte_du_jour(aujourdhui));
    if (!r.pas() || r.est_nul(0)) return std::nullopt;
    return r.entier(0);
}

// The water of one bag's own items, entrusted ones included, and whether it
// holds any item at all.
struct EauDuSac {
    double litres = 0;
    bool vide = true;
};

EauDuSac eau_du_sac(const std::vector<ArticleDuSac>& articles, std::int64_t membre_id, bool leger) {
    EauDuSac eau;
    for (const auto& a : articles) {
        if (a.membre_id != membre_id || a.leger != leger) continue;
        eau.litres += a.litres.value_or(0) * a.quantite;
        eau.vide = false;
    }
    return eau;
}

// An empty bag, or a list that puts no water in the bag, is never short.
bool manque_d_eau(const EauDuSac& eau, double conseilles) {
    return conseilles > 0 && !eau.vide && eau.litres < conseilles - 1e-9;
}

}  // namespace

Json sac_membre_en_json(const SacMembre& s, Langue langue) {
    Json j;
    j["membre"] = membre_en_json(s.membre);
    j["tranche"] = s.tranche;
    j["articles"] = Json::array();
    for (const auto& a : s.articles) j["articles"].push_back(article_du_sac_en_json(a, langue));
    j["poids_total_g"] = s.poids_total_g;
    j["part_du_poids"] = s.part_du_poids ? Json(*s.part_du_poids) : Json();
    j["verification_due"] = s.verification_due;
    j["litres_eau"] = s.litres_eau;
    j["energies_dues"] = s.energies_dues;
    j["piles_du_foyer"] = Json::array();
    for (const auto& p : s.piles_du_foyer) {
        Json e;
        e["format"] = p.format;
        e["chimie"] = p.chimie;
        e["appareils"] = p.appareils;
        e["dans_appareils"] = p.dans_appareils;
        e["rechange"] = p.rechange;
        j["piles_du_foyer"].push_back(e);
    }
    j["porteur"] = s.porteur ? porteur_en_json(*s.porteur) : Json();
    j["porteur_choisi"] = s.porteur_choisi;
    j["porteurs_possibles"] = Json::array();
    for (const auto& p : s.porteurs_possibles) j["porteurs_possibles"].push_back(porteur_en_json(p));
    j["poids_confie_g"] = s.poids_confie_g;
    j["affaires_portees"] = Json::array();
    for (const auto& a : s.affaires_portees) j["affaires_portees"].push_back(affaires_portees_en_json(a, langue));
    j["volume_l"] = s.volume_l ? Json(*s.volume_l) : Json();
    j["leger"] = s.leger;
    return j;
}

std::vector<PilesDuFoyer> piles_du_foyer(const std::vector<ArticleDuSac>& articles) {
    std::vector<PilesDuFoyer> groupes;
    for (const auto& a : articles) {
        if (!a.piles || a.piles->format == "dynamo" || a.piles->par_jeu <= 0) continue;
        const auto n = std::max<std::int64_t>(static_cast<std::int64_t>(std::llround(a.quantite)), 1);
        auto it = std::find_if(groupes.begin(), groupes.end(),
                               [&](const auto& g) { return g.format == a.piles->format && g.chimie == a.piles->chimie; });
        if (it == groupes.end()) it = groupes.insert(groupes.end(), {a.piles->format, a.piles->chimie, 0, 0, 0});
        it->appareils += n;
        it->dans_appareils += a.piles->par_jeu * n;
        it->rechange += a.piles->rechange;
    }
    return groupes;
}

std::optional<SacMembre> lire_sac_membre(base::Connexion& connexion, std::int64_t membre_id, bool leger,
                                         const ServicesGenresSac* genres, const Horloge& horloge) {
    // 1-3. The member, every band, and the light bag only for adults.
    const auto membres = membres_avec_tranches(charger_membres(connexion), annee_courante(connexion));
    const MembreTranche* moi = nullptr;
    for (const auto& m : membres)
        if (m.membre.id == membre_id) moi = &m;
    if (!moi || (leger && moi->tranche != "adulte")) return std::nullopt;

    // 4-7. Carriers, every item with its effective entrusted flag, context.
    const auto porte_par = lire_porte_par(connexion);
    const auto possibles = porteurs_possibles(membres);
    auto articles = lire_articles_sac(connexion, genres, horloge);
    for (auto& a : articles) {
        const MembreTranche* proprietaire = nullptr;
        for (const auto& m : membres)
            if (m.membre.id == a.membre_id) proprietaire = &m;
        a.confie = proprietaire && est_confie(proprietaire->tranche, a.confie);
    }
    const auto scenarios = lire_scenarios_foyer(connexion);
    const auto territoire = territoire_du_foyer(connexion);

    SacMembre s;
    s.membre = moi->membre;
    s.tranche = moi->tranche;
    s.leger = leger;
    // 8. The asked bag's items with their household needs.
    for (const auto& a : articles) {
        if (a.membre_id != membre_id || a.leger != leger) continue;
        auto vue = a;
        vue.foyer = besoin_foyer_article(a, membres, articles, territoire, scenarios);
        s.articles.push_back(std::move(vue));
    }
    // 9-10.
    s.piles_du_foyer = piles_du_foyer(articles);
    s.affaires_portees = affaires_portees_par(membre_id, leger, membres, porte_par, articles);
    // 11-12. What the member carries, and what a carrier takes for it.
    for (const auto& a : s.articles) {
        const double poids = a.poids_g.value_or(0) * a.quantite;
        if (a.confie) {
            s.poids_confie_g += poids;
        } else {
            s.poids_total_g += poids;
            s.litres_eau += a.litres.value_or(0) * a.quantite;
        }
        if (a.energie_due) ++s.energies_dues;
    }
    for (const auto& p : s.affaires_portees) {
        s.poids_total_g += p.poids_g;
        s.litres_eau += p.litres_eau;
    }
    // 13-14.
    const auto choix = choisir_porteur(membre_id, membres, porte_par, possibles);
    s.porteur = choix.porteur;
    s.porteur_choisi = choix.choisi;
    if (s.membre.poids_kg && *s.membre.poids_kg > 0) s.part_du_poids = s.poids_total_g / (*s.membre.poids_kg * 1000);
    // 15. A check date nobody can read is a check to do again.
    if (s.membre.sac_verifie_le) {
        const auto jours = jours_depuis(connexion, *s.membre.sac_verifie_le, jour_de(horloge));
        s.verification_due = !jours || *jours > jours_verification_sac;
    }
    // 16-17.
    auto v = connexion.preparer(leger ? "SELECT sac_leger_litres FROM membres WHERE id = ?1"
                                      : "SELECT sac_litres FROM membres WHERE id = ?1");
    v.lier(1, membre_id);
    if (v.pas() && !v.est_nul(0)) s.volume_l = v.reel(0);
    if (est_porte(s.tranche)) s.porteurs_possibles = possibles;
    return s;
}

std::set<std::int64_t> membres_eau_courte(base::Connexion& connexion, const Horloge& horloge) {
    // The members and items read once for every bag; an empty bag is never
    // short, so its list is not worked out.
    const auto membres = membres_avec_tranches(charger_membres(connexion), annee_courante(connexion));
    const auto articles = lire_articles_sac(connexion, nullptr, horloge);
    std::set<std::int64_t> courts;
    for (const auto& m : membres) {
        if (!m.membre.id) continue;
        for (const bool leger : {false, true}) {
            if (leger && m.tranche != "adulte") continue;
            const auto eau = eau_du_sac(articles, *m.membre.id, leger);
            if (!eau.vide && manque_d_eau(eau, eau_conseillee_sac(connexion, *m.membre.id, leger)))
                courts.insert(*m.membre.id);
        }
    }
    return courts;
}

}  // namespace tarvik::foyer
