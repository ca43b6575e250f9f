// The household's water and food resources as the autonomy reads them from
// the database: the stock articles with their expiry completed, then the
// objects of the principal dwelling; one place's resources; and the count
// of extinguishers or detectors in working order. The caller holds the
// household lock.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "moteur/base/sqlite.h"
#include "moteur/calculs/besoins.h"
#include "moteur/foyer/habitations.h"
#include "moteur/objets/articles_stock.h"
#include "moteur/objets/objet.h"

namespace tarvik::calculs {

// The stock articles, an article with no date of its own taking its estimate.
std::vector<Ressource> articles_stock_evalues(base::Connexion& connexion);
// The stock articles, then the principal dwelling's objects in service.
std::vector<Ressource> besoins_du_foyer(base::Connexion& connexion);
// The same from what the caller already loaded: the stock articles as the
// stock loader gives them, the places, and every object in service.
std::vector<Ressource> besoins_du_foyer(const std::vector<objets::ArticleStock>& articles,
                                        const std::vector<foyer::Habitation>& habitations,
                                        const std::vector<objets::Objet>& objets_en_service, Territoire territoire);
// "Lieu introuvable." / "Place not found." for an id that names no place.
foyer::Habitation trouver_habitation(base::Connexion& connexion, std::int64_t habitation_id);
std::vector<Ressource> ressources_lieu(base::Connexion& connexion, std::int64_t habitation_id);

struct CompteEquipements {
    double total = 0;
    double en_etat = 0;
};

// Quantities of the objects of `genres`; those with an overdue upkeep item
// (`objet_id`, `jours` below 0) are not in working order.
template <class Echeances>
CompteEquipements compter_equipements(const std::vector<objets::Objet>& objets,
                                      std::initializer_list<std::string_view> genres, const Echeances& echeances) {
    CompteEquipements compte;
    for (const auto& o : objets) {
        bool compte_ici = false;
        for (auto g : genres) compte_ici = compte_ici || o.genre == g;
        if (!compte_ici) continue;
        compte.total += o.quantite;
        bool en_retard = false;
        for (const auto& e : echeances) en_retard = en_retard || (e.objet_id == o.id && e.jours && *e.jours < 0);
        if (!en_retard) compte.en_etat += o.quantite;
    }
    return compte;
}

}  // namespace tarvik::calculs
