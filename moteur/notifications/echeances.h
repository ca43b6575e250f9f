// Everything in the household's stocks and go-bags that has a date to
// watch, most urgent first: stock and go-bag articles by their expiry
// (their own or estimated) and go-bag articles whose batteries are due to
// be changed or recharged. The caller holds EtatFoyer's lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/base/sqlite.h"
#include "moteur/commun/horloge.h"
#include "moteur/objets/articles_stock.h"

namespace tarvik::notifications {

struct EcheanceFoyer {
    std::optional<std::int64_t> membre_id;  // the bag's carrier; not exchanged
    std::string origine;                    // "Stock", "Sac de Léa", "Sac léger de Léa"
    std::string nom;
    std::string peremption;
    std::string article;
    std::optional<std::string> porteur;
    std::string lieu;  // "stock" or "sac"
    std::int64_t jours_restants = 0;
    std::optional<std::string> energie;  // "piles" or "batterie"
    bool sac_leger = false;
    bool estimee = false;
};

// The entries due within `horizon` days (past ones included), stable by
// days left: stock before go-bags, each in load order, on equal days. A
// failed load throws; a date that does not read drops its entry only.
std::vector<EcheanceFoyer> echeances_foyer(base::Connexion& connexion, std::int64_t horizon,
                                           const Horloge& horloge = horloge_systeme());
// The same from stock articles the caller already loaded (in the stock
// loader's order); the go-bags are still read.
std::vector<EcheanceFoyer> echeances_foyer(base::Connexion& connexion, const std::vector<objets::ArticleStock>& articles,
                                           std::int64_t horizon, const Horloge& horloge = horloge_systeme());

// The ten exchanged keys in order (the member id is not one of them).
nlohmann::ordered_json echeance_foyer_en_json(const EcheanceFoyer& echeance);

}  // namespace tarvik::notifications
