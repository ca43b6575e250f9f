// mesure.json: the switch read and written by the device commands.
#include "app/mesure/mesure.h"

#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/json_strict.h"

namespace tarvik::app {

Mesure lire_mesure(const fs::path& chemin) {
    try {
        const auto contenu = lire_fichier_si_present(chemin);
        if (!contenu) return {};
        auto objet =
            lire_json_strict_ordonne(std::string_view(reinterpret_cast<const char*>(contenu->data()), contenu->size()));
        if (!objet.is_object()) return {};
        Mesure m;
        if (auto it = objet.find("active"); it != objet.end()) {
            if (!it->is_boolean()) return {};
            m.active = it->get<bool>();
            objet.erase(it);
        }
        m.autres = std::move(objet);
        return m;
    } catch (const std::exception&) {
        return {};
    }
}

void ecrire_mesure(EtatMesure& etat, const Mesure& mesure) {
    nlohmann::ordered_json objet;
    objet["active"] = mesure.active;
    for (const auto& [cle, valeur] : mesure.autres.items()) objet[cle] = valeur;
    ecrire_fichier_atomique(etat.chemin, octets_de(objet.dump(2)), ModeFichier::par_defaut);
}

void noter_etape_parcours(EtatMesure& etat, const std::string& etape, bool premiere) {
    std::lock_guard garde(etat.mutex);
    (void)etape;
    (void)premiere;
}

}  // namespace tarvik::app
