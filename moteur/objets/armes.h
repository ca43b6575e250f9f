// Weapons and ammunition among the stock articles: their details (legal
// category, type, storage, loaded or not, deactivated) and the storage
// review that compares them with the French storage rules, whatever the
// territory. The details are sensitive: nothing here logs them. The caller
// holds the household lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/base/sqlite.h"
#include "moteur/objets/articles_stock.h"
#include "moteur/objets/recommandation.h"

namespace tarvik::objets {

struct DetailsArme {
    std::int64_t article_id = 0;
    std::string classement;    // "A" to "D", or empty
    std::string type_arme;     // "epaule", "poing", "autre" or empty
    std::string conservation;  // a storage value of the article's category, or empty
    std::optional<bool> dechargee;  // none: not stated
    bool neutralisee = false;
};

struct BilanArmes {
    double armes = 0;
    std::uint64_t munitions = 0;
    bool coffre_place = false;
    std::vector<DetailsArme> details;
    std::vector<Recommandation> recommandations;
};

nlohmann::ordered_json details_arme_en_json(const DetailsArme& d);
nlohmann::ordered_json bilan_armes_en_json(const BilanArmes& bilan);

// Refuses an article that is neither a weapon nor ammunition and any value
// outside its lists; ammunition keeps no type, loaded state or
// deactivation. Replaces the article's previous row.
void ecrire_details_arme(base::Connexion& connexion, DetailsArme details);

// Totals, the recorded details and the findings in rule order.
BilanArmes verifier_rangement_armes(base::Connexion& connexion);
// The same findings; every rule looks at weapon or ammunition articles in
// stock, so a household without any among `articles` (the stock as the
// caller loaded it) skips the rest of the review.
std::vector<Recommandation> recommandations_rangement_armes(base::Connexion& connexion,
                                                            const std::vector<ArticleStock>& articles);

}  // namespace tarvik::objets
