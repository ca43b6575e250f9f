// The resources simulation for a place.
#include "moteur/calculs/simulation.h"

#include <algorithm>

#include "moteur/calculs/ressources.h"
#include "moteur/calculs/ressources_foyer.h"
#include "moteur/calculs/rotation.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/erreurs_partagees.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/habitations.h"
#include "moteur/foyer/membres.h"
#include "moteur/foyer/reglages.h"
#include "moteur/objets/articles_stock.h"
#include "moteur/objets/stockage.h"

namespace tarvik::calculs {

namespace {

using Json = nlohmann::ordered_json;

const std::vector<EquipementEssentiel> equipements = {
    {"lampe", {"lampe", "frontale", "torch", "flashlight", "headlamp", "lantern"}},
    {"piles", {"pile", "battery"}},
    {"radio", {"radio"}},
    {"batterie_externe", {"batterie externe", "power bank", "powerbank", "station electrique", "power station"}},
    {"chaud",
     {"couverture", "vetement chaud", "polaire", "duvet", "sac de couchage", "blanket", "sleeping bag", "warm clothing",
      "fleece"}},
    {"calfeutrage", {"ruban adhesif", "adhesif", "scotch", "duct tape", "tape"}},
    {"masque", {"masque", "ffp2", "mask", "respirator"}},
    {"iode", {"iode", "iodure", "iodide"}},
    {"aliments_sans_cuisson",
     {"barre", "aliment", "ration", "biscuit", "conserve", "compote", "fruit sec", "lyophilise", "snack", "food", "bar",
      "meal"}},
    {"sifflet", {"sifflet", "whistle"}},
    {"desinfection_eau", {"pastille", "desinfection", "purification", "filtre", "filter", "purifier"}},
    {"rechaud", {"rechaud", "stove"}},
};

bool nomme(std::string_view nom, const EquipementEssentiel& e) {
    const std::string forme = forme_comparable(nom);
    return std::any_of(e.mots.begin(), e.mots.end(),
                       [&](std::string_view mot) { return forme.find(forme_comparable(mot)) != std::string::npos; });
}

struct LieuChoisi {
    const foyer::Habitation* lieu = nullptr;  // none: no place resources
    bool en_chemin = false;
};

LieuChoisi choisir_lieu(const std::vector<foyer::Habitation>& lieux, std::string_view lieu,
                        std::optional<std::int64_t> refuge_id) {
    if (lieu == "domicile") {
        for (const auto& l : lieux)
            if (l.role == "principal") return {l.id ? &l : nullptr, false};
        return {};
    }
    if (lieu == "chemin") return {nullptr, true};
    if (lieu == "refuge") {
        if (refuge_id)
            for (const auto& l : lieux)
                if (l.role != "principal" && l.id == refuge_id) return {&l, false};
        throw erreur_lieu_introuvable();
    }
    throw Erreur("Lieu inconnu : " + extrait_pour_message(lieu) + ".");
}

}  // namespace

std::span<const EquipementEssentiel> equipements_essentiels() { return equipements; }

std::vector<std::string> noms_objets_du_lieu(const std::vector<objets::Objet>& objets, Territoire territoire) {
    std::vector<std::string> noms;
    for (const auto& o : objets)
        if (o.quantite > 0) noms.push_back(nom_ressource_objet(o, territoire));
    return noms;
}

bool emplacement_dans_lieu(std::string_view emplacement, std::string_view lieu) {
    return forme_comparable(emplacement).find(forme_comparable(lieu)) != std::string::npos;
}

SimulationRessources ressources_simulation(base::Connexion& connexion, std::string_view lieu,
                                           std::optional<std::int64_t> refuge_id, double jours,
                                           std::int64_t aujourdhui, const foyer::ServicesGenresSac* genres) {
    const auto lieux = foyer::charger_habitations(connexion);
    const auto territoire = foyer::territoire_du_foyer(connexion);
    std::vector<std::string> autres;
    for (const auto& l : lieux)
        if (l.role != "principal" && !est_blanc(l.nom)) autres.push_back(l.nom);
    const auto choisi = choisir_lieu(lieux, lieu, refuge_id);

    std::vector<Ressource> du_lieu;
    std::vector<std::string> noms_objets;
    if (choisi.lieu) {
        du_lieu = ressources_lieu(connexion, *choisi.lieu->id);
        noms_objets = noms_objets_du_lieu(objets::charger_objets(connexion, *choisi.lieu->id, false), territoire);
    }
    const auto membres = foyer::charger_membres(connexion);
    const auto articles = objets::charger_articles_stock(connexion);
    const auto sacs = sacs_des_membres(connexion, genres);

    std::vector<Ressource> sur_place;
    if (!choisi.en_chemin) {
        const bool refuge = choisi.lieu && choisi.lieu->role != "principal";
        for (const auto& a : articles) {
            const bool ici =
                refuge ? !est_blanc(choisi.lieu->nom) && emplacement_dans_lieu(a.emplacement, choisi.lieu->nom)
                       : std::none_of(autres.begin(), autres.end(),
                                      [&](const std::string& autre) { return emplacement_dans_lieu(a.emplacement, autre); });
            if (ici) sur_place.push_back(a);
        }
    }
    for (auto& r : du_lieu) sur_place.push_back(std::move(r));

    SimulationRessources s;
    s.besoins = besoins_par_personne(territoire, membres, sur_place, aujourdhui, jours);
    const auto non_suivi = [&](std::int64_t membre_id) {
        return std::any_of(sacs.begin(), sacs.end(), [&](const SacDuFoyer& x) {
            return x.sac.membre.id == membre_id && !x.sac.leger && !x.compris;
        });
    };
    for (const auto& x : sacs) {
        if (!x.compris) continue;
        double litres = x.sac.litres_eau;
        for (const auto& p : x.sac.affaires_portees)
            if (non_suivi(p.membre_id)) litres -= p.litres_eau;
        s.eau_sacs += litres;
    }
    for (const auto& r : sur_place)
        if (r.quantite > 0) ++s.articles_sur_place;
    for (const auto& e : equipements) {
        EquipementSimule es{std::string(e.cle), false, false};
        es.dans_stock = std::any_of(sur_place.begin(), sur_place.end(),
                                    [&](const Ressource& r) { return r.quantite > 0 && nomme(r.nom, e); }) ||
                        std::any_of(noms_objets.begin(), noms_objets.end(), [&](const auto& n) { return nomme(n, e); });
        for (const auto& x : sacs)
            if (x.compris)
                for (const auto& a : x.sac.articles) es.dans_sac = es.dans_sac || (a.present && a.quantite > 0 && nomme(a.nom, e));
        s.equipements.push_back(std::move(es));
    }
    for (const auto& x : sacs)
        if (!x.sac.leger && !x.compris && x.sac.membre.id) s.sacs_non_suivis.push_back({*x.sac.membre.id, x.sac.membre.prenom});
    return s;
}

nlohmann::ordered_json simulation_en_json(const SimulationRessources& s) {
    Json j;
    j["besoins"] = autonomie_foyer_en_json(s.besoins);
    j["eau_sacs"] = nombre_json(s.eau_sacs);
    j["articles_sur_place"] = s.articles_sur_place;
    j["equipements"] = Json::array();
    for (const auto& e : s.equipements) {
        Json x;
        x["cle"] = e.cle;
        x["dans_stock"] = e.dans_stock;
        x["dans_sac"] = e.dans_sac;
        j["equipements"].push_back(std::move(x));
    }
    j["sacs_non_suivis"] = Json::array();
    for (const auto& n : s.sacs_non_suivis) {
        Json x;
        x["membre_id"] = n.membre_id;
        x["prenom"] = n.prenom;
        j["sacs_non_suivis"].push_back(std::move(x));
    }
    return j;
}

}  // namespace tarvik::calculs
