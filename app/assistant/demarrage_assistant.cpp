/*
 * Checks the files on disk, opens the library index, starts the servers and gathers them into one
 * engine value. Users of the engine come in through moteur_pret, which keeps a living engine or
 * has demarrer_assistant build another and installer_moteur put it in the state. Nothing here
 * takes the engine lock: the caller already holds it. The index, the search model and the vectors
 * are checked before the first launch, so a lack of one of them starts no child process.
 */
#include "app/assistant/demarrage_assistant.h"

#include <system_error>

#include "app/mises_a_jour/paquets_installes.h"
#include "moteur/bibliotheque/lecture.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"
#include "moteur/juridiction/lois.h"

namespace tarvik::app {

namespace as = assistant;

namespace {

// The error code keeps a path that cannot be examined from throwing: it counts as absent.
bool fichier_present(const fs::path& chemin) {
    std::error_code ec;
    return fs::exists(chemin, ec);
}

// The pack installs its chat model under one of the fixed candidate names:
// the name its manifest gives the file says which model answers.
std::string nom_modele(const fs::path& donnees, const fs::path& modele) {
    // Without an installed name, the file name less its last extension serves:
    // "Qwen3.5-9B-Q4_K_M.gguf" gives "Qwen3.5-9B-Q4_K_M".
    if (auto nom = nom_modele_installe(donnees, modele)) return std::move(*nom);
    return utf8_avec_remplacement(modele.stem().native());
}

}  // namespace

as::MoteurAssistant demarrer_assistant(EtatAssistant& etat, foyer::Territoire pays) {
    const bool francais = pays == foyer::Territoire::france;
    const auto texte = [francais](const char* fr, const char* en) { return Erreur(francais ? fr : en); };
    const auto non_indexee = [&] {
        return texte("La bibliothèque n'est pas encore indexée.", "The library is not indexed yet.");
    };
    const fs::path& donnees = etat.donnees;

    if (!fichier_present(donnees / "index/pelmun.sqlite")) throw non_indexee();
    const ChoixPalier choix = choisir_palier(etat);
    const as::OptionsServeur options = as::options_palier(choix.palier);
    const fs::path modele_vecteurs = donnees / "modeles/bge-m3-Q8_0.gguf";
    if (!fichier_present(modele_vecteurs))
        throw texte("Aucun modèle de recherche dans donnees/modeles : installez le pack Assistant IA.",
                    "No search model in donnees/modeles: install the AI Assistant pack.");
    // Read-only, the personal base attached when the folder is open.
    base::Connexion index = bibliotheque::ouvrir_index_bibliotheque(donnees);
    auto vecteurs = bibliotheque::lire_vecteurs(index);
    // An index that holds no vector is told like a missing one.
    if (vecteurs.empty()) throw non_indexee();

    const fs::path journaux = donnees / "index/journaux";
    as::ServeurLlama serveur_vecteurs = as::lancer_llama_server(
        modele_vecteurs, as::port_vecteurs, as::ModeServeur::Vecteurs, options, journaux / "app-vecteurs.log");
    std::optional<as::ServeurLlama> reclassement;
    const fs::path modele_reclassement = donnees / "modeles/bge-reranker-v2-m3-Q8_0.gguf";
    // Reranking is optional: in a lower tier, or without its file, the slot stays empty and the
    // start goes on.
    if (choix.palier == as::Palier::complet && fichier_present(modele_reclassement))
        reclassement = as::lancer_llama_server(modele_reclassement, as::port_reclassement,
                                               as::ModeServeur::Reclassement, options,
                                               journaux / "app-reclassement.log");
    std::optional<as::ServeurLlama> discussion;
    if (choix.modele)
        discussion = as::lancer_llama_server(*choix.modele, as::port_discussion, as::ModeServeur::Discussion,
                                             options, journaux / "app-discussion.log");

    // Built once per process; the answers' law references read it.
    if (pays == foyer::Territoire::etats_unis) (void)juridiction::lois_us();
    if (pays == foyer::Territoire::royaume_uni) (void)juridiction::lois_uk();

    // The values go by position, in the order of the engine's fields. The medicine files and
    // archives are read with the servers already running, so a throw here ends those too.
    as::MoteurAssistant moteur{std::move(index), std::move(vecteurs), std::move(serveur_vecteurs),
                               std::move(reclassement), std::move(discussion), doses::charger_bdpm(donnees),
                               as::ouvrir_wikipedias_assistant(donnees),
                               choix.modele ? nom_modele(donnees, *choix.modele) : std::string(),
                               choix.palier};
    return moteur;
}

// The reference points into the state's slot: it holds only as long as the caller keeps the lock,
// since retirer_moteur empties that slot.
as::MoteurAssistant& moteur_pret(EtatAssistant& etat, foyer::Territoire pays, const as::EnvoiMessage& envoi) {
    // One dead child drops them all: the engine is started again whole.
    if (etat.moteur && !as::serveurs_en_vie(*etat.moteur)) retirer_moteur(etat).reset();
    // Also reached when a dead engine was just dropped; its servers had to go first, as the new
    // ones take the same ports.
    if (!etat.moteur) {
        envoi(as::Chargement{});
        installer_moteur(etat, demarrer_assistant(etat, pays));
    }
    return *etat.moteur;
}

}  // namespace tarvik::app
