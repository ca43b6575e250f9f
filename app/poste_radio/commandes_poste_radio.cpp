// The interface's commands over the radio station: connecting, the quick
// statuses, the snapshot, the message list, erasing, marking read, a
// question to a base station and the household Wi-Fi switch. Each change
// of the messages is made and saved under the status lock, so the station
// loop never sees half of it.
#include <map>

#include "app/commandes/toutes.h"
#include "app/parametres/etat_parametres.h"
#include "app/poste_radio/connexion_poste.h"
#include "app/poste_radio/etat_radio.h"
#include "app/poste_radio/messages_radio.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/horloge.h"
#include "moteur/commun/texte.h"
#include "radio/poste/fichiers_poste.h"
#include "radio/poste/ordres.h"
#include "radio/poste/tenue_poste.h"

namespace tarvik::app {

namespace {

using nlohmann::ordered_json;
// The address that stands for the whole group: a message sent to it belongs to the group thread,
// any other to a one-to-one thread.
constexpr std::uint32_t tout_le_groupe = 0xFFFFFFFF;
// Compared with nombre_caracteres, not with the size in bytes, so an accented letter does not
// count double.
constexpr std::size_t question_max_caracteres = 200;
// The largest number of message numbers put in one read receipt; marquer_lus_radio splits longer
// lists.
constexpr std::size_t numeros_par_accuse = 32;

std::shared_ptr<EtatRadio> radio_de(const ContexteCommande& c) { return c.etat<EtatRadio>("radio"); }

// The peer of a one-to-one message: its sender when received, else its addressee.
std::uint32_t interlocuteur(const MessageRadio& m) { return m.etat == "recu" ? m.de : m.vers; }

// None stands for the group thread, whether `avec` is absent or null. The value is first read as
// plain JSON so that null can be told apart, then read again as a number, which gives the usual
// error for a wrong type.
std::optional<std::uint32_t> avec_de(const ContexteCommande& c) {
    const auto avec = c.arguments.optionnel<nlohmann::json>("avec");
    if (!avec || avec->is_null()) return std::nullopt;
    return c.arguments.requis<std::uint32_t>("avec");
}

std::uint64_t maintenant_ms() { return static_cast<std::uint64_t>(horloge_systeme().maintenant_ms()); }

}  // namespace

void enregistrer_commandes_poste_radio(RegistreCommandes& registre) {
    registre.enregistrer("connecter_radio", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        // A refusal is the command's error sentence, not an answer.
        if (const auto erreur = connecter_poste_radio(c.etats, c.pont)) throw Erreur(*erreur);
        return nlohmann::json(nullptr);
    });

    registre.enregistrer("deconnecter_radio", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto radio = radio_de(c);
        // The wish to stay connected is withdrawn first: the resume thread loops while `maintenu`
        // is set and could otherwise reconnect the station just after it stopped.
        poste_maintenu(*radio, false);
        arreter_poste_radio(*radio);
        return nlohmann::json(nullptr);
    });

    registre.enregistrer("statuts_radio", Mode::synchrone, [](const ContexteCommande&) -> Resultat {
        ordered_json liste = ordered_json::array();
        for (std::uint8_t code = 1; code <= 10; ++code)
            liste.push_back(ordered_json{{"code", code}, {"libelle", radio::poste::libelle_statut(code)}});
        return liste;
    });

    registre.enregistrer("etat_radio", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        return apercu_en_json(apercu_poste_radio(*radio_de(c)));
    });

    registre.enregistrer("messages_radio", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto limite = c.arguments.requis<std::uint64_t>("limite");
        ordered_json liste = ordered_json::array();
        for (const MessageRadio& m : derniers_messages_radio(*radio_de(c), limite))
            liste.push_back(serialiser_message_radio(m));
        return liste;
    });

    registre.enregistrer("effacer_messages_radio", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto radio = radio_de(c);
        std::lock_guard verrou(radio->verrou);
        // Messages still waiting are kept, since the station has yet to send them. The removal,
        // the note and the save share one lock, so a message arriving meanwhile falls wholly
        // before or wholly after the erasure.
        std::erase_if(radio->statut.messages, [](const MessageRadio& m) { return m.etat != "en-attente"; });
        noter_effacement_radio(radio->dossier_radio, maintenant_ms());
        radio::enregistrer_etat_radio(radio->dossier_radio, radio->statut);
        return nlohmann::json(nullptr);
    });

    registre.enregistrer("effacer_conversation_radio", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto avec = avec_de(c);
        const auto radio = radio_de(c);
        std::lock_guard verrou(radio->verrou);
        // Without `avec` the group thread goes; with it, the messages exchanged with that peer in
        // both directions. For peer 7, a received message from 7 and a sent one to 7 both go,
        // while a group message from 7 stays.
        std::erase_if(radio->statut.messages, [&](const MessageRadio& m) {
            if (m.etat == "en-attente") return false;
            if (!avec) return m.vers == tout_le_groupe;
            return m.vers != tout_le_groupe && interlocuteur(m) == *avec;
        });
        // The erasure time is noted for the group thread only; erasing a one-to-one thread just
        // saves the shorter list.
        if (!avec) noter_effacement_radio(radio->dossier_radio, maintenant_ms());
        radio::enregistrer_etat_radio(radio->dossier_radio, radio->statut);
        return nlohmann::json(nullptr);
    });

    registre.enregistrer("marquer_lus_radio", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto avec = avec_de(c);
        const auto radio = radio_de(c);
        {
            // The order slot is locked before the status, the same order as in
            // confier_message_poste; the reverse order could deadlock with it. Holding the slot
            // also keeps the station from being stopped or replaced between the test and the
            // receipts.
            std::lock_guard slot(radio->verrou_poste);
            const bool en_marche = radio->poste && !*radio->poste->fini;
            std::lock_guard verrou(radio->verrou);
            bool change = false;
            for (MessageRadio& m : radio->statut.messages) {
                if (m.etat != "recu" || m.lu) continue;
                // A one-to-one thread matches on the sender, because only received messages get
                // this far; the group thread matches on the addressee.
                const bool du_fil = avec ? (m.vers != tout_le_groupe && m.de == *avec) : m.vers == tout_le_groupe;
                if (!du_fil) continue;
                m.lu = true;
                change = true;
            }
            // Without a running station the numbers stay on the messages, so a later call made
            // while one runs still sends those receipts.
            if (en_marche) {
                // Receipts owed: each number given up once, grouped by sender.
                std::map<std::uint32_t, std::vector<std::uint16_t>> dus;
                for (MessageRadio& m : radio->statut.messages) {
                    // This looks at every read message, not just the thread being marked, which is
                    // how receipts left over from an earlier call get out. Group messages are
                    // never acknowledged.
                    if (m.etat != "recu" || !m.lu || m.vers == tout_le_groupe || !m.numero) continue;
                    dus[m.de].push_back(*m.numero);
                    // Clearing the number is what prevents a second receipt for the same message
                    // at the next call.
                    m.numero.reset();
                    change = true;
                }
                for (const auto& [de, numeros] : dus)
                    for (std::size_t i = 0; i < numeros.size(); i += numeros_par_accuse) {
                        // The last slice may be shorter: 70 numbers give the ranges 0 to 32, 32 to
                        // 64 and 64 to 70, so three receipts.
                        const std::size_t fin = std::min(numeros.size(), i + numeros_par_accuse);
                        radio::AccuseLecture accuse{{numeros.begin() + static_cast<std::ptrdiff_t>(i),
                                                     numeros.begin() + static_cast<std::ptrdiff_t>(fin)}};
                        (void)radio->poste->ordres.envoyer(radio::poste::Envoyer{0, de, accuse});
                    }
            }
            // Nothing is written when nothing changed, so opening a thread already read costs no
            // disk access.
            if (change) radio::enregistrer_etat_radio(radio->dossier_radio, radio->statut);
        }
        // Notifications go through notify-send, which cannot withdraw one: nothing to take back.
        return nlohmann::json(nullptr);
    });

    registre.enregistrer("envoyer_question_radio", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        // Trimmed before the checks, so a question made of blanks is refused as empty and outer
        // blanks do not count towards the limit.
        const std::string question = rogner_blancs(c.arguments.requis<std::string>("texte"));
        const auto vers = c.arguments.requis<std::uint32_t>("vers");
        if (question.empty()) throw Erreur("La question est vide.");
        if (nombre_caracteres(question) > question_max_caracteres)
            throw Erreur("Question trop longue pour la radio : " + std::to_string(question_max_caracteres) +
                         " caractères au plus.");
        // A question needs one station to answer it, so the group address is refused.
        if (vers == tout_le_groupe) throw Erreur("Choisissez la station de base à interroger.");
        const auto radio = radio_de(c);
        std::uint16_t numero;
        {
            // Held for the counter alone. confier_message_poste takes the order slot and then this
            // same lock, so calling it from inside this block would block on itself.
            std::lock_guard verrou(radio->verrou);
            std::uint16_t& compteur = radio->statut.compteur_question;
            // Runs from 1 to 65535 and then back to 1, so 0 is never given: after 65534 comes
            // 65535, then 1.
            compteur = compteur == 65535 ? 1 : static_cast<std::uint16_t>(compteur + 1);
            numero = compteur;
        }
        confier_message_poste(*radio, vers, radio::Question{numero, question});
        return nlohmann::json(nullptr);
    });

    registre.enregistrer("regler_wifi_local", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const bool actif = c.arguments.requis<bool>("actif");
        const auto parametres = c.etat<EtatParametres>("parametres");
        Parametres p = parametres_courants(*parametres);
        p.messagerie.wifi_local = actif;
        // Saved before the live flag changes, so if saving throws, the running station keeps its
        // former setting.
        enregistrer_reglages(*parametres, std::move(p));
        // The running station's Wi-Fi link reads this flag through its switch, so the change takes
        // effect without reconnecting.
        radio_de(c)->wifi = actif;
        return nlohmann::json(nullptr);
    });
}

}  // namespace tarvik::app
