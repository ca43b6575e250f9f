// The equipment review: which pieces of emergency equipment the household
// should hold, from the catalogue kinds backed by a guide sheet, kinds that
// stand in for one another counting as one need, weighed by the conducts
// the household chose and tied to the risks of its territory; and which of
// them it holds, in a place, a go-bag or the stocks. Reads only; the caller
// holds the household lock.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/base/sqlite.h"
#include "moteur/foyer/membres.h"
#include "moteur/foyer/reglages.h"
#include "moteur/objets/articles_stock.h"
#include "moteur/objets/objet.h"

namespace tarvik::objets {

struct UtiliteBesoin {
    int maison = 0;
    int a_pied = 0;
    int voiture = 0;
};

struct BesoinEquipement {
    std::vector<std::string> genres;
    std::string famille;
    std::optional<int> fiche;
    int importance = 0;
    UtiliteBesoin utilite;
    std::vector<std::string> risques;
    std::vector<std::string> risques_retenus;
    std::optional<std::string> couvert_par;
    bool selon_les_personnes = false;
};

struct BilanEquipement {
    std::vector<std::string> conduites;
    bool conduites_choisies = false;
    int niveau = 0;
    std::uint64_t indispensables = 0;
    std::uint64_t indispensables_couverts = 0;
    std::vector<BesoinEquipement> besoins;
};

nlohmann::ordered_json bilan_equipement_en_json(const BilanEquipement& bilan);

// Fixed installations of the dwelling, never needs of the review.
bool est_installation_fixe(std::string_view genre, std::string_view famille);

// The conducts of the setting `conduites` ("rester", "vehicule", "a-pied"
// in that order), split at commas without trimming; none: not chosen.
std::vector<std::string> conduites_du_reglage(const std::optional<std::string>& reglage);

// The risks a group helps with in the territory: its own row, then every
// risk whose kinds meet the group, "socle" first.
std::vector<std::string> risques_du_groupe(const std::vector<std::string>& groupe, foyer::Territoire territoire);

// 0 with nothing covered, else 3 from nine tenths, 2 from half, 1 below.
int niveau_de_couverture(std::uint64_t couverts, std::uint64_t indispensables);

BilanEquipement evaluer_equipement(base::Connexion& connexion);
// The same from the members, the objects in service and the stock articles
// the caller already loaded.
BilanEquipement evaluer_equipement(base::Connexion& connexion, const std::vector<foyer::Membre>& membres,
                                   const std::vector<Objet>& objets_en_service,
                                   const std::vector<ArticleStock>& articles);

// The checklist tasks ("scenario.cle") the go-bags show done: tasks whose
// own text names the objects to put in the kit, with each named kind (or
// one standing in for it) in some member's bag, marked present.
std::vector<std::string> taches_vues_dans_les_sacs(base::Connexion& connexion, foyer::Territoire territoire);

}  // namespace tarvik::objets
