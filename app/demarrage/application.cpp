#include "app/demarrage/application.h"

#include <pthread.h>

#include <exception>
#include <system_error>

#include "app/chemins/chemins.h"
#include "app/demarrage/arret.h"
#include "app/demarrage/assemblage.h"
#include "app/demarrage/plugins_appareil.h"
#include "app/demarrage/preparation.h"
#include "app/masquage/masquage.h"
#include "app/ouvertures/ouvertures.h"
#include "app/schemas/pelmun.h"
#include "app/wikipedia/schema_wikipedia.h"
#include "app/versions/versions.h"
#include "moteur/carte/images_relief.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/processus.h"

namespace tarvik::app {

void effacer_dossier_ouvertures(const std::optional<std::string>& tmpdir) {
    const fs::path dossier = fs::path(tmpdir && !tmpdir->empty() ? *tmpdir : "/tmp") / "tarvik-ouvertures";
    std::error_code ec;
    fs::remove_all(dossier, ec);  // remove_all removes a link itself, not its target
}

void enregistrer_schemas(Noyau& n, const Emplacements& emplacements,
                         const std::function<void(std::string, GestionnaireSchema)>& enregistrer) {
    // File and archive reads stay off the window's thread.
    auto chemins = std::make_shared<Chemins>(Chemins{emplacements.racine, emplacements.donnees});
    enregistrer("pelmun", [chemins, &n](RequeteSchema requete, std::unique_ptr<RepondeurSchema> repondeur) {
        std::shared_ptr<RepondeurSchema> r(std::move(repondeur));
        n.execution().bloquant([chemins, requete = std::move(requete), r] {
            r->repondre(servir_schema_pelmun(chemins->carte(), requete.chemin, requete.entete("Range")));
        });
    });
    enregistrer("wikipedia", [&n](RequeteSchema requete, std::unique_ptr<RepondeurSchema> repondeur) {
        std::shared_ptr<RepondeurSchema> r(std::move(repondeur));
        n.execution().bloquant([&n, chemin = std::move(requete.chemin), r] {
            // The state exists once the start-up loading has run.
            const auto etat = n.etats().chercher<wikipedia::EtatWikipedia>();
            r->repondre(etat ? servir_wikipedia(*etat, chemin)
                             : ReponseSchema{404, {{"Access-Control-Allow-Origin", "*"}}, Octets{}});
        });
    });
    // One task of the pool per image: a map view's tiles are made side by
    // side, with no more threads than the pool has.
    enregistrer("relief", [&n](RequeteSchema requete, std::unique_ptr<RepondeurSchema> repondeur) {
        std::shared_ptr<RepondeurSchema> r(std::move(repondeur));
        auto relief = n.etats().chercher<carte::Relief>();
        n.execution().bloquant([relief = std::move(relief), chemin = std::move(requete.chemin), r] {
            auto reponse = relief ? carte::tuile_relief_png(chemin, *relief) : carte::reponse_relief_absente();
            r->repondre({reponse.statut, std::move(reponse.entetes), std::move(reponse.corps)});
        });
    });
}

std::unique_ptr<Noyau> assembler_application(const std::shared_ptr<Coquille>& coquille,
                                             const Emplacements& emplacements, std::string cle_invocation,
                                             std::shared_ptr<Trousseau> trousseau) {
    auto noyau = std::make_unique<Noyau>(coquille, std::move(cle_invocation));
    Noyau& n = *noyau;
    inscrire_etats_du_programme(n.etats());
    // No desktop here can keep a window's content from screen captures.
    preparer_plugins_appareil(
        n, {std::make_shared<FenetresSansProtection>([] { return std::vector<std::string>{"main"}; }),
            ouverture_du_systeme(), coquille});

    enregistrer_schemas(n, emplacements, [&coquille](std::string nom, GestionnaireSchema gestionnaire) {
        coquille->enregistrer_schema(std::move(nom), std::move(gestionnaire));
    });
    coquille->definir_commandes([&n](AppelPoste&& poste) { n.poster(std::move(poste)); });
    coquille->definir_preparation(
        [&n, emplacements, trousseau = std::move(trousseau)] { preparer_application(n, emplacements, trousseau); });
    return noyau;
}

void preparer_plugins(Noyau& noyau, const ContexteApplication& contexte, bool automatique,
                      std::function<void()> redemarrer) {
    ReglagesOrdinateur reglages = reglages_ordinateur(contexte);
    if (auto exe = chemin_executable()) reglages.executable = *exe;
    const Etats& etats = noyau.etats();
    preparer_plugin_versions(noyau, std::move(reglages), automatique, [&etats] { arreter_services(etats); },
                             std::move(redemarrer));
}

void traiter_evenement(Noyau& noyau, const EvenementExecution& evenement) {
    switch (evenement.nature) {
        case EvenementExecution::Nature::sortie:
            arreter_services(noyau.etats());
            break;
        case EvenementExecution::Nature::ouverture:
            recevoir_ouvertures(noyau.etats(), noyau.pont().get(), evenement.urls, domaine_liens());
            break;
    }
}

void executer_sur_grande_pile(const std::function<void()>& travail) {
    struct Tache {
        const std::function<void()>* travail;
        std::exception_ptr erreur;
    } tache{&travail, nullptr};
    pthread_attr_t attributs;
    if (pthread_attr_init(&attributs) != 0) throw Erreur("création du fil de démarrage impossible");
    pthread_attr_setstacksize(&attributs, 8u << 20);
    pthread_t fil;
    const int code = pthread_create(
        &fil, &attributs,
        [](void* d) -> void* {
            auto* t = static_cast<Tache*>(d);
            try {
                (*t->travail)();
            } catch (...) {
                t->erreur = std::current_exception();
            }
            return nullptr;
        },
        &tache);
    pthread_attr_destroy(&attributs);
    if (code != 0) throw Erreur::systeme("création du fil de démarrage", code);
    pthread_join(fil, nullptr);
    if (tache.erreur) std::rethrow_exception(tache.erreur);
}

}  // namespace tarvik::app
