#include "moteur/notifications/faits_foyer.h"

#include <algorithm>

#include "moteur/calculs/besoins.h"
#include "moteur/foyer/reglages.h"
#include "moteur/foyer/schema.h"
#include "moteur/calculs/hypotheses.h"
#include "moteur/calculs/ressources_foyer.h"
#include "moteur/objets/aides.h"
#include "moteur/objets/equipements_lieu.h"
#include "moteur/objets/stockage.h"

namespace tarvik::notifications {

std::string_view hypothese_eau_territoire(foyer::Territoire territoire) {
    switch (territoire) {
        case foyer::Territoire::etats_unis:
            return "Tarvik Preparedness Guides (Guide 3): at least 1 gallon (about 3.8 liters) of water per person per "
                   "day.";
        case foyer::Territoire::royaume_uni:
            return "Tarvik Preparedness Guides (UK), Guide 3: 3 litres of drinking water per person per day.";
        case foyer::Territoire::france:
            break;
    }
    return "Tarvik, fiches de préparation (fiche 3) : 6 litres par personne pour 72 heures.";
}

AutonomieFoyer calculer_autonomie_foyer(base::Connexion& connexion, const Horloge& horloge) {
    const auto membres = foyer::charger_membres(connexion);
    const auto ressources = calculs::besoins_du_foyer(connexion);
    return calculer_autonomie_foyer(foyer::territoire_du_foyer(connexion), membres, ressources,
                                    objets::jours_depuis_epoque(horloge));
}

AutonomieFoyer calculer_autonomie_foyer(foyer::Territoire territoire, const std::vector<foyer::Membre>& membres,
                                        const std::vector<objets::ArticleStock>& ressources, std::int64_t aujourdhui) {
    // The covered days do not depend on the horizon; one day is enough.
    const auto besoins = calculs::besoins_par_personne(territoire, membres, ressources, aujourdhui, 1);

    AutonomieFoyer a;
    for (const auto& r : ressources) {
        if (r.categorie == "eau") a.litres_eau += r.quantite * r.litres_par_unite.value_or(r.unite == "L" ? 1.0 : 0.0);
        else if (r.categorie == "nourriture") a.kcal += r.quantite * r.kcal_par_unite.value_or(0);
    }
    for (const auto& m : membres)
        if (m.categorie != "animal") ++a.personnes;
    a.hypothese_eau = hypothese_eau_territoire(territoire);
    a.litres_eau_par_jour = besoins.eau.par_jour;
    a.kcal_par_jour = besoins.nourriture.par_jour;
    if (besoins.eau.par_jour > 0) a.jours_eau = besoins.eau.autonomie_jours;
    if (besoins.nourriture.par_jour > 0) a.jours_nourriture = besoins.nourriture.autonomie_jours;
    a.articles_sans_kcal = besoins.articles_sans_kcal;
    return a;
}

namespace {

// `objets_lus`: the household's objects as `objets_des_regles_gardes` gives
// them, when the caller already read them.
FaitsFoyer lire_faits(base::Connexion& connexion, const std::vector<foyer::Habitation>& habitations,
                      std::vector<foyer::Membre> membres, const Horloge& horloge, ObjetsDesFaits lus,
                      std::shared_ptr<const std::vector<objets::Objet>> objets_lus) {
    const auto territoire = foyer::territoire_du_foyer(connexion);
    FaitsFoyer f;
    f.membres = std::move(membres);
    f.articles = objets::charger_articles_stock(connexion);
    if (lus == ObjetsDesFaits::tous) {
        f.objets = objets_lus ? std::move(objets_lus) : objets::objets_des_regles_gardes(connexion);
        f.ressources = calculs::besoins_du_foyer(f.articles, habitations, *f.objets, territoire);
    } else {
        // Each main place's objects in id order: the resources come out as
        // from the whole list, which they filter by place.
        std::vector<objets::Objet> des_principaux;
        for (const auto& lieu : habitations)
            if (lieu.id && lieu.role == "principal")
                for (auto& o : objets::charger_objets_des_revues(connexion, *lieu.id))
                    des_principaux.push_back(std::move(o));
        f.ressources = calculs::besoins_du_foyer(f.articles, habitations, des_principaux, territoire);
    }
    f.autonomie = calculer_autonomie_foyer(territoire, f.membres, f.ressources, objets::jours_depuis_epoque(horloge));
    f.echeances = echeances_foyer(connexion, f.articles, 30, horloge);
    return f;
}

}  // namespace

FaitsFoyer lire_faits_foyer(base::Connexion& connexion, const std::vector<foyer::Habitation>& habitations,
                            std::vector<foyer::Membre> membres, const Horloge& horloge, ObjetsDesFaits lus) {
    return lire_faits(connexion, habitations, std::move(membres), horloge, lus, nullptr);
}

const std::vector<std::pair<std::int64_t, std::size_t>>& peremptions_du_lieu(const FaitsFoyer& faits,
                                                                             std::int64_t habitation_id) {
    auto& par_lieu = faits.derives->peremptions_par_lieu;
    if (!par_lieu) {
        par_lieu.emplace();
        const auto& tous = *faits.objets;
        for (std::size_t i = 0; i < tous.size(); ++i)
            if (tous[i].peremption)
                if (const auto jour = foyer::lire_date_iso(*tous[i].peremption))
                    (*par_lieu)[tous[i].habitation_id].emplace_back(*jour, i);
    }
    static const std::vector<std::pair<std::int64_t, std::size_t>> aucun;
    const auto it = par_lieu->find(habitation_id);
    return it == par_lieu->end() ? aucun : it->second;
}

namespace {

struct CleFaits {
    base::Connexion::EtatLu base;
    std::int64_t jour = 0;  // the caller's clock
    bool operator==(const CleFaits&) const = default;
};

struct FaitsGardes {
    const foyer::ServicesObjetsLieu* objets_lieu = nullptr;
    bool avec_habitations = false;
    ObjetsDesFaits lus = ObjetsDesFaits::tous;
    CleFaits cle;
    std::shared_ptr<const FaitsFoyer> faits;
};

struct MemoireFaits {
    std::vector<FaitsGardes> variantes;
    std::uint64_t generation = 0;
};

}  // namespace

std::shared_ptr<const FaitsFoyer> faits_foyer_memorises(base::Connexion& connexion,
                                                        const foyer::ServicesObjetsLieu* objets_lieu,
                                                        bool avec_habitations, const Horloge& horloge,
                                                        ObjetsDesFaits lus) {
    const auto hors_faits = foyer::schema::tables_hors_faits();
    CleFaits cle{connexion.etat_lu(hors_faits), objets::jours_depuis_epoque(horloge)};

    auto& memoire = connexion.memoire<MemoireFaits>();
    auto place = std::find_if(memoire.variantes.begin(), memoire.variantes.end(), [&](const FaitsGardes& g) {
        return g.objets_lieu == objets_lieu && g.avec_habitations == avec_habitations && g.lus == lus;
    });
    if (place != memoire.variantes.end() && place->cle == cle) return place->faits;
    // Stale facts let go of the objects they read, which can then be
    // brought up to date where they are rather than copied.
    for (auto& g : memoire.variantes)
        if (g.cle != cle) g.faits.reset();

    std::vector<foyer::Habitation> lieux;
    std::shared_ptr<const std::vector<objets::Objet>> objets_lus;
    if (lus == ObjetsDesFaits::tous && objets_lieu && objets_lieu->reconstruire_plans) {
        // The places' rooms come from the very objects the facts read (the
        // inventory's own rebuild, the one that offers all places at once),
        // rather than from a second pass over the table. Only the reviews
        // read these facts: what only the notification rules read is left.
        objets_lus = objets::objets_des_revues_et_plans_gardes(connexion);
        auto depuis_les_objets = *objets_lieu;
        depuis_les_objets.reconstruire_plans = [&](base::Connexion&, const std::vector<foyer::Habitation*>& a_rebatir) {
            objets::rafraichir_equipements_lieux(a_rebatir, *objets_lus);
        };
        depuis_les_objets.reconstruire_plan = [&](base::Connexion&, foyer::Habitation& lieu) {
            objets::rafraichir_equipements_lieux({&lieu}, *objets_lus);
        };
        lieux = foyer::charger_habitations(connexion, &depuis_les_objets);
    } else {
        lieux = foyer::charger_habitations(connexion, objets_lieu);
    }
    auto faits = std::make_shared<FaitsFoyer>(
        lire_faits(connexion, lieux, foyer::charger_membres(connexion), horloge, lus, std::move(objets_lus)));
    if (avec_habitations) faits->habitations = std::move(lieux);
    // Facts read inside a transaction may be undone with it, unseen by the
    // counts; facts read while another connection committed may mix two
    // states: they are used, not kept.
    if (connexion.en_transaction() || connexion.etat_lu(hors_faits) != cle.base) return faits;
    faits->generation = ++memoire.generation;
    if (place == memoire.variantes.end()) place = memoire.variantes.insert(memoire.variantes.end(), FaitsGardes{});
    *place = FaitsGardes{objets_lieu, avec_habitations, lus, std::move(cle), faits};
    return faits;
}

nlohmann::ordered_json autonomie_foyer_en_json(const AutonomieFoyer& a) {
    nlohmann::ordered_json j;
    j["personnes"] = a.personnes;
    j["litres_eau"] = calculs::nombre_json(a.litres_eau);
    j["jours_eau"] = calculs::nombre_json(a.jours_eau);
    j["hypothese_eau"] = a.hypothese_eau;
    j["litres_eau_par_jour"] = calculs::nombre_json(a.litres_eau_par_jour);
    j["kcal"] = calculs::nombre_json(a.kcal);
    j["jours_nourriture"] = calculs::nombre_json(a.jours_nourriture);
    j["kcal_par_jour"] = calculs::nombre_json(a.kcal_par_jour);
    j["articles_sans_kcal"] = a.articles_sans_kcal;
    return j;
}

}  // namespace tarvik::notifications
