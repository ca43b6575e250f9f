// The settings of a download test: the pack server's address set, as the
// Settings page's Data packs section stores it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "app/parametres/etat_parametres.h"

namespace tarvik::app::test {

inline std::shared_ptr<EtatParametres> parametres_serveur_packs(const std::filesystem::path& donnees,
                                                                const std::string& adresse) {
    const auto parametres = creer_etat_parametres(donnees);
    Parametres p = parametres_courants(*parametres);
    p.packs.adresse = adresse;
    enregistrer_reglages(*parametres, p);
    return parametres;
}

}  // namespace tarvik::app::test
