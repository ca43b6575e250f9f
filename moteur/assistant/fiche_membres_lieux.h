// The head lines of the household sheet: who lives in the household, its
// places, and how long its water and food last. Pure text builders over
// records the caller read under the household lock; only the
// self-sufficiency line computes anything, and throws what that computation throws.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "moteur/assistant/fiche_papiers_carnet.h"
#include "moteur/calculs/besoins.h"
#include "moteur/foyer/habitations.h"
#include "moteur/foyer/membres.h"
#include "moteur/preparation/profils.h"

namespace tarvik::assistant {

// One line per member, in order: kind, year of birth and age, and, only
// when the question is about health (`sante`), weight and treatments;
// allergies and notes always.
std::vector<std::string> lignes_membres(const std::vector<foyer::Membre>& membres, const ContexteFiche& contexte,
                                        bool sante);

// "- « name » (role): address or town; dwelling; features; heating;
// boiler; declared risks; prepared scenarios; notes." Risks are shown by
// the label `expositions` pairs with their key, scenarios by their title.
std::string ligne_lieu(foyer::Territoire territoire, bool anglais, const foyer::Habitation& lieu,
                       std::span<const preparation::ExpositionTerritoire> expositions,
                       const std::vector<std::string>& scenarios, bool avec_adresse);

// "chaudière au gaz" / "gas boiler" for the four boiler kinds; empty for any other.
std::string libelle_chaudiere(bool anglais, const std::string& chaudiere);

// "12 rue des Lilas, 75011 Paris": street, then postcode and town, each
// trimmed; empty when the place has none of them.
std::string adresse_lieu(const foyer::Habitation& lieu);

// "« name » (role, town)".
std::string libelle_lieu(const foyer::Habitation& lieu, bool anglais);

// " (lieu{separator}{name})": the place of the running crisis.
std::string precision_lieu(bool anglais, std::string_view separateur, std::string_view nom_lieu);

// Water and food in stock and the days they last the household, counting
// expiry dates; or the sentence that nothing is entered.
std::string ligne_autonomie(foyer::Territoire territoire, bool anglais, const std::vector<foyer::Membre>& membres,
                            const std::vector<calculs::Ressource>& ressources, std::int64_t aujourd_hui);

}  // namespace tarvik::assistant
