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
    const bool verrouille = (verrou.enregistrement.code.has_value() || verrou.endommage) && !verrou.session_ouverte;
    if (!verrouille) return std::nullopt;
    return "Données personnelles verrouillées : déverrouillez Tarvik.";
}

void fermer_session(Verrou& verrou) {
    std::lock_guard garde(verrou.mutex);
    if (verrou.enregistrement.code || verrou.endommage) verrou.session_ouverte = false;
}

}  // namespace tarvik::app
