#include "app/demarrage/assemblage.h"

#include "app/appareil/appareil.h"
#include "app/chemins/chemins.h"
#include "app/coffre/coffre.h"
#include "app/coffre/foyer_coffre.h"
#include "app/masquage/masquage.h"
#include "app/mesure/mesure.h"
#include "app/packs/etat_packs.h"
#include "app/parametres/etat_parametres.h"
#include "app/rapports/rapports.h"
#include "app/stockage/stockage.h"
#include "app/verrou/garde.h"
#include "app/verrou/verrou.h"
#include "moteur/foyer/ouverture.h"

namespace tarvik::app {

namespace {

// verrou.json as the start-up reads it. A damaged file, or a missing one
// while the vault is sealed by a code, keeps the lock on: the code is then
// checked against the vault itself, with the longest waits.
std::shared_ptr<Verrou> charger_verrou(const fs::path& donnees) {
    LectureVerrou lu = lire_verrou(donnees / "verrou.json");
    bool endommage = lu.endommage;
    if (!lu.enregistrement.code) {
        try {
            if (auto e = lire_coffre(donnees); e && mode_code(e->scelle.protection)) endommage = true;
        } catch (const Erreur&) {
        }
    }
    if (endommage && !lu.enregistrement.code) lu.enregistrement.erreurs = std::max<std::uint32_t>(lu.enregistrement.erreurs, 9);
    auto verrou = std::make_shared<Verrou>(donnees / "verrou.json", lu.enregistrement);
    verrou->endommage = endommage && !lu.enregistrement.code;
    verrou->session_ouverte = !lu.enregistrement.code && !verrou->endommage;
    return verrou;
}

}  // namespace

std::unique_ptr<Noyau> assembler_noyau(const Emplacements& emplacements, std::shared_ptr<PontInterface> pont,
                                       std::string cle_invocation, std::shared_ptr<Trousseau> trousseau) {
    auto noyau = std::make_unique<Noyau>(std::move(pont), std::move(cle_invocation));
    Etats& etats = noyau->etats();
    const Chemins chemins{emplacements.racine, emplacements.donnees};
    std::error_code ec;
    rapports_desactives.store(fs::exists(chemins.rapports_arretes(), ec), std::memory_order_release);
    etats.enregistrer(std::make_shared<Chemins>(chemins));

    // The lock, then the vault where no code is needed, then the household
    // database with the vault's key (the in-memory stand-in without it).
    auto verrou = charger_verrou(chemins.donnees);
    etats.enregistrer(verrou);
    auto coffre = std::make_shared<Coffre>(chemins.donnees, chemins.base_foyer(), std::move(trousseau));
    ouvrir_coffre_au_demarrage(*coffre, lire_etat_verrou(*verrou).actif);
    etats.enregistrer(coffre);
    FoyerOuvert foyer = ouvrir_foyer_coffre(*coffre);
    auto etat_foyer = std::make_shared<foyer::EtatFoyer>(std::move(foyer.connexion));
    etat_foyer->provisoire = foyer.provisoire;
    etats.enregistrer(etat_foyer);

    etats.enregistrer(std::make_shared<EtatPacks>());
    etats.enregistrer(creer_etat_parametres(chemins.donnees));
    etats.enregistrer(creer_etat_appareil(chemins.donnees));
    etats.enregistrer(std::make_shared<EtatMesure>(chemins.donnees / "mesure.json"));
    etats.enregistrer(std::make_shared<Stockage>());

    noyau->definir_garde([verrou](std::string_view commande) { return refus_verrouille(*verrou, commande); });
    return noyau;
}

}  // namespace tarvik::app
