#include "app/verrou/garde.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace tarvik::app {

bool permise_verrouille(std::string_view commande) {
    static constexpr std::array<std::string_view, 10> permises{
        "deverrouiller", "deverrouiller_biometrie", "definir_langue", "etat_biometrie", "etat_chiffrement",
        "etat_verrou",   "lire_appareil",           "rapports_actifs", "signaler_economie", "statut"};
    return std::find(permises.begin(), permises.end(), commande) != permises.end();
}

std::optional<std::string> refus_verrouille(Verrou& verrou, std::string_view commande) {
    if (permise_verrouille(commande)) return std::nullopt;
    std::lock_guard garde(verrou.mutex);
    if (!verrou.code_exige() || verrou.session_ouverte) return std::nullopt;
    // With no code left to check, the erasure is the way out (a backup is restored after it).
    if (verrou.garant == Garant::aucun && commande == "effacer_donnees_personnelles") return std::nullopt;
    return "Données personnelles verrouillées : déverrouillez Tarvik.";
}

void fermer_session(Verrou& verrou) {
    std::lock_guard garde(verrou.mutex);
    if (verrou.code_exige()) verrou.session_ouverte = false;
}

}  // namespace tarvik::app
