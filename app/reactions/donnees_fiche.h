// The reaction sheet step that the sheet command and the reactions writing
// aid share: the four sheet arguments read, the sheet built under the
// household lock.
#pragma once

#include "app/commandes/registre.h"
#include "moteur/preparation/reactions.h"

namespace tarvik::app {

// Reads habitationId, scenario, depart (one of the three decisions) and situation.
struct DemandeFiche {
    std::int64_t habitation_id = 0;
    std::string scenario;
    preparation::Depart depart = preparation::Depart::rester;
    std::string situation;
};
DemandeFiche lire_demande_fiche(const ContexteCommande& c);

preparation::FicheReaction donnees_fiche_reaction(const ContexteCommande& c, const DemandeFiche& demande);

}  // namespace tarvik::app
