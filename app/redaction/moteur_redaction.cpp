// The writing aids' access to the assistant's engine.
#include "app/redaction/moteur_redaction.h"

#include <mutex>

#include "app/assistant/demarrage_assistant.h"
#include "app/foyer/acces_foyer.h"
#include "moteur/commun/erreurs_partagees.h"

namespace tarvik::app {

namespace {

Erreur aucun_modele(foyer::Territoire territoire) {
    return erreur_selon_langue(territoire != foyer::Territoire::france,
                               "Aucun modèle de rédaction ne tient sur cet appareil : installez le pack Assistant IA, ou "
                               "choisissez un palier d'assistant plus élevé dans les Paramètres.",
                               "No writing model fits this device: install the AI Assistant pack, or choose a higher "
                               "assistant level in Settings.");
}

Erreur arret_demande(foyer::Territoire territoire) {
    return erreur_selon_langue(territoire != foyer::Territoire::france, "Rédaction arrêtée à la demande.",
                               "Drafting stopped on request.");
}

}  // namespace

foyer::Territoire territoire_des_aides(const ContexteCommande& c) {
    try {
        return sous_verrou_foyer(c, foyer::territoire_du_foyer);
    } catch (const std::exception&) {
        // A closed or unreadable household reads as France, as a missing setting does.
        return foyer::Territoire::france;
    }
}

std::string moteur_redaction(EtatAssistant& etat, foyer::Territoire territoire,
                             const std::vector<redaction::MessageDiscussion>& messages, std::uint32_t budget,
                             const assistant::AuFil& au_fil, const Demarreur& demarrer) {
    // Read before the lock: a stop asked while this aid waited for it ends this aid too.
    const std::uint64_t arrets = etat.arrets.load();
    const auto sauf_arret = [&] {
        if (etat.arrets.load() != arrets) throw arret_demande(territoire);
    };
    const std::lock_guard verrou(etat.moteur_verrou);
    sauf_arret();
    // One child gone: the whole engine goes, its other children stopped with it.
    if (etat.moteur && !assistant::serveurs_en_vie(*etat.moteur)) retirer_moteur(etat);
    if (!etat.moteur) {
        if (choisir_palier(etat).palier == Palier::extraits_seuls) throw aucun_modele(territoire);
        installer_moteur(etat, demarrer(etat, territoire));
    }
    if (!etat.moteur->serveur_discussion) throw aucun_modele(territoire);
    sauf_arret();
    if (!assistant::tient_dans_contexte(*etat.moteur->serveur_discussion, messages, budget))
        throw tarvik::redaction::InviteTropLongue(territoire != foyer::Territoire::france);
    // Thrown from a piece, the stop ends the transfer; the caller's previews stay as they were.
    std::string texte = assistant::discuter_en_flux(*etat.moteur->serveur_discussion, messages,
                                                    assistant::jetons_de_generation(*etat.moteur, budget),
                                                    [&](const std::string& visible) {
                                                        sauf_arret();
                                                        au_fil(visible);
                                                    });
    noter_usage(etat, std::chrono::steady_clock::now());
    return texte;
}

redaction::Generation generation_assistant(EtatAssistant& etat, foyer::Territoire territoire, Demarreur demarrer) {
    if (!demarrer) demarrer = demarrer_assistant;
    return [&etat, territoire, demarrer = std::move(demarrer)](const std::vector<redaction::MessageDiscussion>& messages,
                                                                std::uint32_t budget, const assistant::AuFil& au_fil) {
        return moteur_redaction(etat, territoire, messages, budget, au_fil, demarrer);
    };
}

redaction::Apercu apercu_sur_canal(Canal canal) {
    return [canal = std::move(canal)](const std::string& texte) {
        try {
            canal.envoyer(nlohmann::json(texte));
        } catch (...) {
            // Dropped: the next preview carries the whole text again.
        }
    };
}

}  // namespace tarvik::app
