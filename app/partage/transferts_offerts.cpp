// The transfers a terminal's catalogue gives: kept apart from the offers'
// other readers (packages, storage) so that the fuzz build takes it alone.
#include <algorithm>
#include <limits>

#include "app/partage/offres_reseau.h"
#include "radio/reseau/noms_fichier.h"

namespace tarvik::app {

using radio::reseau::GenreOffre;
using radio::reseau::Offre;

bool ajouter_transferts_offerts(EtatPartage& etat, const TerminalEnPortee& terminal, const std::vector<Offre>& offres,
                                std::uint32_t noeud_propre, const ReglagesPartage& reglages,
                                std::uint64_t maintenant_ms) {
    // A limit too large to count in bytes is no limit.
    const std::uint64_t limite = reglages.limite_mo > std::numeric_limits<std::uint64_t>::max() / 1'000'000
                                     ? std::numeric_limits<std::uint64_t>::max()
                                     : reglages.limite_mo * 1'000'000;
    bool ajoute = false;
    for (const Offre& o : offres) {
        if (o.genre != GenreOffre::fichier || (o.pour != pour_tous && o.pour != noeud_propre)) continue;
        const std::string id = identifiant_transfert_pack(terminal.noeud, o.id);
        if (std::any_of(etat.transferts.begin(), etat.transferts.end(),
                        [&](const radio::Transfert& t) { return t.id == id; }))
            continue;
        radio::Transfert t;
        t.id = id;
        t.source = terminal.noeud;
        t.indicatif = terminal.indicatif;
        t.genre = "fichier";
        t.offre = o.id;
        t.nom = radio::reseau::nom_de_fichier_sur(o.nom);
        t.version = o.version;
        t.octets = o.octets;
        t.sha256 = o.sha256;
        t.pour = o.pour;
        t.etat = reglages.reception_auto && o.octets <= limite ? "en-attente" : "propose";
        t.le_ms = maintenant_ms;
        etat.transferts.push_back(std::move(t));
        ajoute = true;
    }
    return ajoute;
}

}  // namespace tarvik::app
