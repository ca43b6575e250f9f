// Logbook rows of another device, as the household sync writes them: with
// the journal's capture lifted, straight into the table.
#pragma once

#include <string>

#include "moteur/base/sqlite.h"
#include "moteur/foyer/capture.h"

namespace tarvik::app::test {

// `valeurs`: the SQL values of le, categorie, texte, lat, lon, auteur,
// evenement_scenario and evenement_debut.
inline void ligne_distante(base::Connexion& connexion, const std::string& valeurs) {
    foyer::suspendre_journal(connexion, true);
    connexion.executer(
        "INSERT INTO carnet_de_bord (le, categorie, texte, lat, lon, auteur, evenement_scenario, evenement_debut) "
        "VALUES (" + valeurs + ")");
    foyer::suspendre_journal(connexion, false);
}

}  // namespace tarvik::app::test
