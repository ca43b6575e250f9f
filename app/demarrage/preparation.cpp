#include "app/demarrage/preparation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "app/appareil/appareil.h"
#include "app/assistant/etat_assistant.h"
#include "app/chemins/chemins.h"
#include "app/coffre/coffre.h"
#include "app/coffre/foyer_coffre.h"
#include "app/demarrage/serveurs_orphelins.h"
#include "app/entretien/entretien.h"
#include "app/execution/execution.h"
#include "app/masquage/masquage.h"
#include "app/mesure/mesure.h"
#include "app/packs/etat_packs.h"
#include "app/parametres/etat_parametres.h"
#include "app/partage_catalogue/partage_catalogue.h"
#include "app/rapports/rapports.h"
#include "app/stockage/stockage.h"
#include "app/verrou/garde.h"
#include "app/verrou/verrou.h"
#include "moteur/carte/itineraires.h"
#include "moteur/carte/relief.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/parole/dictee.h"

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
    endommage = endommage && !lu.enregistrement.code;
    if (endommage) lu.enregistrement.erreurs = std::max<std::uint32_t>(lu.enregistrement.erreurs, 9);
    auto verrou = std::make_shared<Verrou>(donnees / "verrou.json", lu.enregistrement);
    verrou->endommage = endommage;
    verrou->session_ouverte = !lu.enregistrement.code && !endommage;
    return verrou;
}

bool existe(const fs::path& p) {
    struct stat info {};
    return ::stat(p.c_str(), &info) == 0;  // follows links, as the marker's rule says
}

}  // namespace

std::optional<std::uint64_t> memoire_physique() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long taille = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || taille <= 0) return std::nullopt;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(taille);
}

void charger_etats_au_demarrage(Noyau& noyau, const Emplacements& emplacements,
                                std::shared_ptr<Trousseau> trousseau) {
    Etats& etats = noyau.etats();
    const Chemins chemins{emplacements.racine, emplacements.donnees};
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

    // Settings and state files, in their order; each gives its default when unreadable.
    etats.enregistrer(creer_etat_parametres(chemins.donnees));
    etats.enregistrer(std::make_shared<EtatPacks>());
    auto appareil = creer_etat_appareil(chemins.donnees);
    etats.enregistrer(appareil);
    etats.enregistrer(std::make_shared<EtatMesure>(chemins.donnees / "mesure.json"));
    etats.enregistrer(std::make_shared<Stockage>());
    etats.enregistrer(std::make_shared<EtatAssistant>(chemins.donnees, memoire_physique(), appareil));
    etats.enregistrer(std::make_shared<carte::EtatItineraires>(carte::EtatItineraires{chemins.racine, chemins.donnees}));
    etats.enregistrer(std::make_shared<carte::Relief>(carte::Relief{chemins.donnees / "carte/relief"}));
    etats.enregistrer(std::make_shared<parole::EtatDictee>(parole::EtatDictee{chemins.racine, chemins.donnees}));
    etats.enregistrer(std::make_shared<EtatPartageCatalogue>(chemins.donnees / "partage-catalogue.json", RecenserObjetsCrees(etats)));

    noyau.definir_garde([verrou](std::string_view commande) { return refus_verrouille(*verrou, commande); });

    // With a key loaded, personal data left in clear moves to its encrypted places.
    lancer_entretien_donnees(etats);
}

void preparer_application(Noyau& noyau, const Emplacements& emplacements, std::shared_ptr<Trousseau> trousseau,
                          std::shared_ptr<FenetresApplication> systeme) {
    const Chemins chemins{emplacements.racine, emplacements.donnees};
    rapports_desactives.store(existe(chemins.rapports_arretes()), std::memory_order_release);
    arreter_serveurs_orphelins(chemins.donnees);
    if (!lancer_fil("carte microSD", [chemins] { verifier_emplacement_packs(chemins); }))
        throw Erreur("création du fil de vérification du stockage impossible");

    charger_etats_au_demarrage(noyau, emplacements, std::move(trousseau));

    poser_poignee_systeme(std::move(systeme));
    const Etats& etats = noyau.etats();
    if (!lancer_fil("masquage de l'écran", [&etats] { appliquer_masquage_au_demarrage(etats); }))
        throw Erreur("création du fil de masquage impossible");
}

}  // namespace tarvik::app
