// The radio-listening commands: inputs, state, start and stop, and the log.
#include "app/commandes/toutes.h"
#include "app/ecoute/ecoute.h"
#include "app/ecoute/journal_radio.h"
#include "app/parametres/etat_parametres.h"

namespace tarvik::app {

// Registers the listening commands in the registry it is given. Each handler fetches the shared
// state it needs from the context by name, calls the listening or log function behind it and wraps
// the outcome as JSON, with null when there is nothing to return. Starting and stopping are
// registered asynchronous: the first waits for the input to open, the second for the capture
// thread to end.
void enregistrer_commandes_ecoute(RegistreCommandes& registre) {
    registre.enregistrer("entrees_audio", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        return Resultat(nlohmann::json(entrees_audio(*c.etat<Audio>("audio"))));
    });
    registre.enregistrer("etat_ecoute", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        return Resultat(etat_ecoute(*c.etat<EtatEcoute>("ecoute")));
    });
    registre.enregistrer("commencer_ecoute", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        // Taken by value, so a running session keeps the settings it started with; a later change
        // counts from the next start.
        const Transcription reglages = parametres_courants(*c.etat<EtatParametres>("parametres")).transcription;
        commencer_ecoute(*c.etat<EtatEcoute>("ecoute"), reglages, c.etat<Audio>("audio"), c.pont);
        return Resultat(nlohmann::json(nullptr));
    });
    registre.enregistrer("arreter_ecoute", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        arreter_ecoute_en_cours(*c.etat<EtatEcoute>("ecoute"));
        return Resultat(nlohmann::json(nullptr));
    });
    registre.enregistrer("journal_radio", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto limite = c.arguments.requis<std::uint64_t>("limite");
        nlohmann::ordered_json liste = nlohmann::ordered_json::array();
        // Newest first, at most `limite` entries; an absent or unreadable log gives an empty
        // array, not an error.
        for (const Transmission& t : journal_radio(c.etat<EtatEcoute>("ecoute")->donnees, limite))
            liste.push_back(transmission_en_json(t));
        return Resultat(std::move(liste));
    });
    registre.enregistrer("effacer_journal_radio", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        effacer_journal_radio(c.etat<EtatEcoute>("ecoute")->donnees);
        return Resultat(nlohmann::json(nullptr));
    });
}

}  // namespace tarvik::app
