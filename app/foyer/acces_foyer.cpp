#include "app/foyer/acces_foyer.h"

#include <algorithm>
#include <array>

#include "app/coffre/coffre.h"
#include "moteur/foyer/reglages.h"
#include "moteur/foyer/territoire.h"

namespace tarvik::app {

bool commande_sans_foyer(std::string_view commande) {
    static constexpr std::array<std::string_view, 5> sans_foyer{"definir_langue", "etat_verrou", "lire_appareil",
                                                                "rapports_actifs", "signaler_economie"};
    return std::find(sans_foyer.begin(), sans_foyer.end(), commande) != sans_foyer.end();
}

void exiger_foyer_ouvert(const ContexteCommande& c, const foyer::EtatFoyer& etat) {
    if (!etat.provisoire) return;
    const auto contexte = [](const Erreur& cause) {
        return cause.avec_contexte("Données du foyer indisponibles", "Household data unavailable");
    };
    if (etat.echec) throw contexte(*etat.echec);
    if (auto coffre = c.etats.chercher<Coffre>()) {
        std::optional<std::string> erreur;
        {
            std::lock_guard v(coffre->mutex);
            erreur = coffre->erreur;
        }
        if (erreur) throw contexte(Erreur(*erreur));
    }
    foyer::exiger_base_ecrivable(etat);
}

bool foyer_aux_etats_unis(const ContexteCommande& c) {
    const auto reglage =
        sous_verrou_foyer(c, [](base::Connexion& cx) { return foyer::lire_reglage(cx, "territoire"); });
    return reglage && foyer::territoire_depuis_texte(*reglage) == foyer::Territoire::etats_unis;
}

}  // namespace tarvik::app
