#include "moteur/calculs/ressources_foyer.h"

#include "moteur/calculs/ressources.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/erreurs_partagees.h"
#include "moteur/foyer/reglages.h"
#include "moteur/objets/articles_stock.h"
#include "moteur/objets/stockage.h"

namespace tarvik::calculs {

namespace {

std::vector<Ressource> ressources_des_objets_du_lieu(base::Connexion& connexion, const foyer::Habitation& lieu,
                                                     Territoire territoire) {
    return ressources_des_objets(objets::charger_objets(connexion, *lieu.id, false), lieu, territoire);
}

}  // namespace

std::vector<Ressource> articles_stock_evalues(base::Connexion& connexion) {
    auto articles = objets::charger_articles_stock(connexion);
    for (auto& a : articles)
        if (!a.peremption) a.peremption = a.peremption_estimee;
    return articles;
}

std::vector<Ressource> besoins_du_foyer(const std::vector<objets::ArticleStock>& articles,
                                        const std::vector<foyer::Habitation>& habitations,
                                        const std::vector<objets::Objet>& objets_en_service, Territoire territoire) {
    std::vector<Ressource> ressources = articles;
    for (auto& a : ressources)
        if (!a.peremption) a.peremption = a.peremption_estimee;
    for (const auto& lieu : habitations) {
        if (!lieu.id || lieu.role != "principal") continue;
        for (const auto& o : objets_en_service)
            if (o.habitation_id == *lieu.id)
                if (auto r = ressource_depuis_objet(o, lieu, territoire)) ressources.push_back(std::move(*r));
    }
    return ressources;
}

std::vector<Ressource> besoins_du_foyer(base::Connexion& connexion) {
    const auto territoire = foyer::territoire_du_foyer(connexion);
    auto ressources = articles_stock_evalues(connexion);
    for (const auto& lieu : foyer::charger_habitations(connexion)) {
        if (!lieu.id || lieu.role != "principal") continue;
        for (auto& r : ressources_des_objets_du_lieu(connexion, lieu, territoire)) ressources.push_back(std::move(r));
    }
    return ressources;
}

foyer::Habitation trouver_habitation(base::Connexion& connexion, std::int64_t habitation_id) {
    for (auto& lieu : foyer::charger_habitations(connexion))
        if (lieu.id == habitation_id) return std::move(lieu);
    throw erreur_lieu_introuvable();
}

std::vector<Ressource> ressources_lieu(base::Connexion& connexion, std::int64_t habitation_id) {
    const auto lieu = trouver_habitation(connexion, habitation_id);
    return ressources_des_objets_du_lieu(connexion, lieu, foyer::territoire_du_foyer(connexion));
}

}  // namespace tarvik::calculs
