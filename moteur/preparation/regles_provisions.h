// The supply and go-bag rules of the preparation review (go-bags, weapons
// storage in France, stored water, missing supply categories, expired and
// soon-expiring articles), with the per-member go-bag summary and the word
// match that other rules share.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "moteur/base/sqlite.h"
#include "moteur/preparation/correspondance_mots.h"
#include "moteur/preparation/revue.h"

namespace tarvik::preparation {

struct EtatSacMembre {
    std::int64_t membre_id = 0;
    std::string prenom;
    std::int64_t articles = 0;
    std::int64_t manquants = 0;  // rows not marked present
    bool a_verifier = false;     // never verified, or more than 182 days ago
};
// One row per member, in id order.
std::vector<EtatSacMembre> etat_sacs_plan_crise(base::Connexion& connexion);

// Litres of water each person should keep: 6, 9, or 3 US gallons.
double litres_par_personne(foyer::Territoire territoire);

// Appends the findings; the bag summary, the weapons review and the
// due-date list may fail with the database's error.
void regles_provisions(const ContexteRevue& contexte, std::vector<Recommandation>& recommandations);

}  // namespace tarvik::preparation
