// Gathering the household's go-bags.
#include "moteur/calculs/sacs.h"

#include <optional>
#include <set>

#include "moteur/foyer/membres.h"

namespace tarvik::calculs {

namespace {

// The members named by the household's choice, or none when it made none.
std::optional<std::set<std::int64_t>> choix_sacs_conserves(base::Connexion& connexion) {
    auto table = connexion.preparer("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'sacs_conserves'");
    if (!table.pas()) return std::nullopt;
    std::set<std::int64_t> membres;
    auto r = connexion.preparer("SELECT membre_id FROM sacs_conserves WHERE membre_id IS NOT NULL");
    while (r.pas()) membres.insert(r.entier(0));
    if (membres.empty()) return std::nullopt;
    return membres;
}

}  // namespace

std::vector<SacDuFoyer> sacs_des_membres(base::Connexion& connexion, const foyer::ServicesGenresSac* genres) {
    const auto choix = choix_sacs_conserves(connexion);
    std::vector<SacDuFoyer> sacs;
    for (const auto& m : foyer::charger_membres(connexion)) {
        if (!m.id) continue;
        const bool compris = !choix || choix->contains(*m.id);
        if (auto complet = foyer::lire_sac_membre(connexion, *m.id, false, genres))
            sacs.push_back({std::move(*complet), compris});
        if (auto leger = foyer::lire_sac_membre(connexion, *m.id, true, genres);
            leger && (!leger->articles.empty() || leger->volume_l))
            sacs.push_back({std::move(*leger), compris});
    }
    return sacs;
}

bool sac_conserve_du_membre(base::Connexion& connexion, std::int64_t membre_id) {
    const auto choix = choix_sacs_conserves(connexion);
    return !choix || choix->contains(membre_id);
}

nlohmann::ordered_json sac_du_foyer_en_json(const SacDuFoyer& s, Langue langue) {
    auto j = foyer::sac_membre_en_json(s.sac, langue);
    j["compris"] = s.compris;
    return j;
}

}  // namespace tarvik::calculs
