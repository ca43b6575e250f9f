// The assistant's commands: `demander` asks a question and streams its
// progress on the call's channel; `arreter_assistant` stops the servers;
// `programme_assistant` tells whether their program can be started.
#include <iostream>
#include <mutex>

#include "app/assistant/arret_serveurs.h"
#include "app/assistant/traitement_question.h"
#include "app/commandes/toutes.h"
#include "moteur/assistant/fiche_foyer.h"
#include "moteur/assistant/fiche_textes.h"
#include "moteur/assistant/serveurs_llama.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/ouverture.h"

namespace tarvik::app {

namespace as = assistant;

namespace {

// Twice in the prompt, beside the system prompt, the excerpts and the
// answer's tokens: longer, it would crowd the excerpts out of the smaller
// tiers' contexts.
constexpr std::size_t max_question = 1000;

void verifier_longueur_question(const std::string& question) {
    const std::size_t n = nombre_caracteres(question);
    if (n > max_question)
        throw Erreur("Question trop longue (" + std::to_string(n) + " caractères, " + std::to_string(max_question) +
                         " au plus) : raccourcissez-la.",
                     "Question too long (" + std::to_string(n) + " characters, " + std::to_string(max_question) +
                         " at most): shorten it.");
}

}  // namespace

void enregistrer_commandes_assistant(RegistreCommandes& registre) {
    registre.enregistrer("demander", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto question = c.arguments.requis<std::string>("question");
        verifier_longueur_question(question);
        const bool wikipedia = c.arguments.requis<bool>("wikipedia");
        const Canal au_fil = c.canal("auFil");
        const auto assistant = c.etat<EtatAssistant>("assistant");
        const auto foyer = c.etat<foyer::EtatFoyer>("foyer");

        as::Territoire territoire;
        std::optional<as::FicheFoyer> fiche;
        {
            const std::lock_guard verrou(foyer->verrou);
            territoire = as::territoire_du_foyer(foyer->connexion);
            // The loaded engine's tier is read under its own small lock: a
            // running answer holds the engine lock for minutes, and the
            // household's lock is held here.
            const auto charge = serveurs_charges(*assistant);
            const as::Palier palier = charge ? charge->palier : choisir_palier(*assistant).palier;
            // A sheet that cannot be built is told on standard error; the
            // question goes on without it.
            fiche = as::fiche_pour_question(foyer->connexion, question, palier, std::cerr);
        }

        // A closed channel only loses the progress: the answer still comes.
        const as::EnvoiMessage envoi = [au_fil](const as::MessageAuFil& message) {
            try {
                (void)au_fil.envoyer(nlohmann::json(as::en_json(message)));
            } catch (const std::exception&) {
            }
        };
        return as::en_json(traiter_question(*assistant, question, territoire, wikipedia, fiche, envoi));
    });

    // Ends a running answer at its next message and waits for it: run as
    // a task, so that no thread that delivers commands waits with it.
    registre.enregistrer("arreter_assistant", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        arreter_serveur_modele(*c.etat<EtatAssistant>("assistant"));
        return nlohmann::json(nullptr);
    });

    // Found in outils/, named by PELMUN_LLAMA_SERVER or along PATH, and
    // executable: the page says before the first question when it is not.
    registre.enregistrer("programme_assistant", Mode::synchrone, [](const ContexteCommande&) -> Resultat {
        return nlohmann::json(as::llama_server_disponible());
    });
}

}  // namespace tarvik::app
