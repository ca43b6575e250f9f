// The lock status read under the lock's mutex.
#include "app/verrou/verrou.h"

#include <algorithm>

namespace tarvik::app {

EtatVerrou lire_etat_verrou(Verrou& verrou, const Horloge& horloge) {
    std::lock_guard garde(verrou.mutex);
    const EnregistrementVerrou& e = verrou.enregistrement;
    const std::int64_t lu = horloge.maintenant_ms();
    const std::uint64_t maintenant = lu < 0 ? 0 : static_cast<std::uint64_t>(lu);
    const std::uint64_t reste =
        std::min<std::uint64_t>(e.prochain_essai_ms > maintenant ? e.prochain_essai_ms - maintenant : 0, 3'600'000);
    return {e.code.has_value(), e.contrainte.has_value(), (reste + 999) / 1000};
}

}  // namespace tarvik::app
