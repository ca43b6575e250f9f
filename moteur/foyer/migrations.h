// Brings a household file written by any earlier version to the current
// shape. There are no numbered versions: each step tests what it finds (a
// column, a stored definition, old values, or a key in migrations_locales)
// and so runs at every opening without changing a file already migrated.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "moteur/base/sqlite.h"

namespace tarvik::foyer {

using MigrationDonnees = std::function<void(base::Connexion&)>;

// The data migrations the inventory model owns, run inside these steps.
struct MigrationsDonnees {
    std::vector<MigrationDonnees> sacs;    // after the go-bag columns (M4)
    std::vector<MigrationDonnees> objets;  // object kinds, journal suspended (M8)
};

// Runs `corps` once per file: a no-op when `cle` is in migrations_locales,
// otherwise `corps` and the key's record in one transaction.
void migration_unique(base::Connexion& connexion, std::string_view cle, const std::function<void()>& corps);

// Each step is one transaction: a failure leaves the file as it was before the step.
void migrer_colonnes_habitations(base::Connexion& connexion);                                 // M1
void migrer_colonnes_elements_carte(base::Connexion& connexion);                              // M2
void migrer_colonnes_membres(base::Connexion& connexion);                                     // M3
void migrer_colonnes_sac_articles(base::Connexion& connexion, const MigrationsDonnees& extra);  // M4
void migrer_colonne_ajoute_le_stock(base::Connexion& connexion);                              // M5
void reconstruire_plan_rendez_vous(base::Connexion& connexion);                               // M6
void migrer_colonne_type_mime(base::Connexion& connexion);                                    // M7
void migrer_colonnes_objets(base::Connexion& connexion, const MigrationsDonnees& extra);        // M8
void migrer_bouteilles_a_l_unite(base::Connexion& connexion);                                 // M9
void dater_ajouts_anciens(base::Connexion& connexion);                                        // M10
void migrer_colonnes_objets_acces(base::Connexion& connexion);                                // M11

}  // namespace tarvik::foyer
