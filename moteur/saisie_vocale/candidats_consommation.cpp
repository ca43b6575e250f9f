// The household's candidates of a dictated consumption, read under the
// caller's lock; kept apart from the reading so that it needs no database.
#include <algorithm>

#include "moteur/calculs/ressources.h"
#include "moteur/calculs/ressources_foyer.h"
#include "moteur/foyer/reglages.h"
#include "moteur/objets/quantites.h"
#include "moteur/saisie_vocale/consommations_dictees.h"

namespace tarvik::saisie_vocale {

// Lists stock articles first, with an empty designation and no inventory link, then inventory
// lines, which carry both. The link is what later tells the two kinds apart.
std::vector<CandidatConsommation> charger_candidats_consommation(base::Connexion& connexion) {
    const foyer::Territoire territoire = foyer::territoire_du_foyer(connexion);
    std::vector<CandidatConsommation> candidats;
    for (auto& a : calculs::articles_stock_evalues(connexion)) {
        const double disponible = a.quantite;
        candidats.push_back({std::move(a), disponible, "", std::nullopt});
    }
    for (auto& l : objets::rythmes_consommation(connexion, 0)) {
        // Written as a negation so that a NaN quantity is dropped too, along with zero and
        // negative ones.
        if (!(l.article.quantite > 0)) continue;
        std::string designation = calculs::libelle_catalogue(territoire, l.genre);
        if (!l.format.empty()) {
            // Works on a copy: spaces let each part of the format match a spoken word, while the
            // link keeps the format unchanged.
            std::string format = l.format;
            std::replace(format.begin(), format.end(), '-', ' ');
            designation += " " + format;
        }
        // Read before the article is moved into the candidate.
        const double disponible = l.article.quantite;
        candidats.push_back({std::move(l.article), disponible, std::move(designation),
                             LienInventaire{l.habitation_id, l.genre, l.format}});
    }
    return candidats;
}

}  // namespace tarvik::saisie_vocale
