/*
 * Turns an update of the radio station into a system notification, an event for the interface, or
 * both. The call operator reads the settings and the language, then sends a call without a message
 * to the battery check, an SOS to its own branch and other messages to the unread count. The
 * branches that decide to notify pass their text to one posting method, which hands the display to
 * the launcher. The battery branch also keeps, under a mutex, the last band it notified, so a
 * repeated update at the same level stays silent.
 */
#include "app/notifications/veille_radio.h"

#include <pthread.h>

#include "app/commandes/langue.h"
#include "moteur/commun/texte.h"

namespace tarvik::app {

namespace {

// The unread count looks no further back than this, so the number in a title cannot pass 200.
constexpr std::size_t messages_comptes = 200;
constexpr std::size_t longueur_corps = 120;

// All three switches must be on before a notification goes out; the branches add their own switch
// to this test.
bool reglages_operations(const Notifications& r) {
    return r.actives && r.notifications_systeme && r.operations.actives;
}

}  // namespace

// Built on the first call and kept until the process ends, so the reference held by a VeilleRadio
// stays valid.
MemoireBatterie& memoire_batterie_module() {
    static MemoireBatterie memoire;
    return memoire;
}

void lancer_fil_detache(std::function<void()> travail) {
    // The work moves to the heap because a pthread start function takes a single pointer. This
    // function owns it until the thread exists, hence the deletes on both failure paths.
    auto* tache = new std::function<void()>(std::move(travail));
    pthread_attr_t attributs;
    if (pthread_attr_init(&attributs) != 0) {
        delete tache;
        return;
    }
    pthread_attr_setstacksize(&attributs, 2u << 20);
    // No one joins this thread, so it must release its own resources when it ends.
    pthread_attr_setdetachstate(&attributs, PTHREAD_CREATE_DETACHED);
    pthread_t fil;
    const int code = pthread_create(
        &fil, &attributs,
        [](void* d) -> void* {
            // Ownership is taken before the work runs, so the task is freed even when it throws.
            std::unique_ptr<std::function<void()>> t(static_cast<std::function<void()>*>(d));
            try {
                (*t)();
            } catch (...) {
                // A notification that cannot be posted is dropped.
            }
            return nullptr;
        },
        tache);
    pthread_attr_destroy(&attributs);
    // The start function never ran, so the task still belongs to this function.
    if (code != 0) delete tache;
}

std::string duree_restante(std::uint32_t m, bool anglais) {
    if (m < 60) return std::to_string(m) + " min";
    // Rounds to the nearest hour: 89 gives 1 h, 90 gives 2 h, 2879 gives 48 h.
    if (m < 2880) return std::to_string((m + 30) / 60) + " h";
    // From 2880 minutes the result is at least 2, so the plural fits. 3599 gives 2 and 3600 gives
    // 3. The 64-bit sum keeps the added half day from wrapping near the top of the 32-bit range.
    return std::to_string((static_cast<std::uint64_t>(m) + 720) / 1440) + (anglais ? " days" : " jours");
}

VeilleRadio::VeilleRadio(std::shared_ptr<PontInterface> pont, std::shared_ptr<EtatParametres> parametres,
                         std::shared_ptr<EtatRadio> radio, std::shared_ptr<EtatNotificationsSysteme> systeme,
                         Lanceur lanceur, MemoireBatterie& memoire)
    : pont_(std::move(pont)),
      parametres_(std::move(parametres)),
      radio_(std::move(radio)),
      systeme_(std::move(systeme)),
      lanceur_(std::move(lanceur)),
      memoire_(memoire) {}

void VeilleRadio::operator()(const std::optional<MessageRadio>& message) const {
    try {
        // Read again at each call, so a changed setting applies from the next update.
        const Notifications reglages = parametres_courants(*parametres_).notifications;
        const bool anglais = langue_interface() == Langue::anglais;
        if (!message) batterie(reglages, anglais);
        else if (message->genre == "sos") sos_recu(*message, reglages);
        else message_recu(*message, reglages, anglais);
    } catch (...) {
        // The station loop is never told of a failure here.
    }
}

// Ordinary messages have no way past the quiet hours, and this branch emits no event to the
// interface.
void VeilleRadio::message_recu(const MessageRadio& message, const Notifications& reglages, bool anglais) const {
    if (!reglages_operations(reglages) || !reglages.operations.messages_radio) return;
    if (dans_heures_calmes(reglages, systeme_->minute_du_jour())) return;
    std::size_t n = 0;
    // SOS messages are left out since they have their own notification.
    for (const MessageRadio& m : derniers_messages_radio(*radio_, messages_comptes))
        if (m.etat == "recu" && !m.lu && m.genre != "sos") ++n;
    const std::string nom = nom_expediteur(apercu_poste_radio(*radio_).contacts, message.de);
    std::string titre;
    // Covers 0 as well as 1, for instance when the message is already marked read; from 2 the
    // title gives the count and names only the latest sender.
    if (n < 2) titre = (anglais ? "Radio message from " : "Message radio de ") + nom;
    else if (anglais) titre = std::to_string(n) + " unread radio messages (latest: " + nom + ")";
    else titre = std::to_string(n) + " messages radio non lus (dernier : " + nom + ")";
    const std::string rogne = rogner_blancs(message.texte);
    std::string corps = rogne.empty() ? (anglais ? "Open group messages." : "Ouvrez la messagerie du groupe.")
                                      : debut_caracteres(rogne, longueur_corps);
    // The message id in the key gives two messages distinct notifications.
    poster("radio-" + std::to_string(message.id), PrioriteNotification::attention, std::move(titre), std::move(corps),
           reglages.mode_discret, "tarvik_operations");
}

// The quiet hours are not consulted here: an SOS is notified at any time if its switches are on.
void VeilleRadio::sos_recu(const MessageRadio& message, const Notifications& reglages) const {
    if (reglages_operations(reglages) && reglages.operations.sos_prioritaire) {
        const std::string nom = nom_expediteur(apercu_poste_radio(*radio_).contacts, message.de);
        std::string corps = est_blanc(message.texte) ? "Signal de détresse reçu par radio." : message.texte;
        poster("sos-" + std::to_string(message.id), PrioriteNotification::critique, "SOS · " + nom, std::move(corps),
               reglages.mode_discret, "tarvik_critique");
    }
    // Outside the test above, so the interface learns of the SOS even when notifications are off.
    emettre("sos-radio", serialiser_message_radio(message));
}

void VeilleRadio::batterie(const Notifications& reglages, bool anglais) const {
    bool connecte;
    std::optional<BatterieModule> module;
    {
        // The two fields are copied together under the station lock, which is released before any
        // text is built or posted.
        std::lock_guard v(radio_->verrou);
        connecte = radio_->statut.connecte;
        module = radio_->statut.batterie_module;
    }
    const std::uint8_t seuil = reglages.operations.seuil_batterie_module;
    // A threshold of 0 turns the warning off. An unknown charge, a lost connection or `secteur`
    // set also counts as not low, which clears the memory further down.
    const bool faible = connecte && module && module->charge && seuil != 0 && *module->charge <= seuil &&
                        !module->secteur;
    // Needs the low state too: with a threshold of 5, a charge of 8 is neither low nor critical.
    const bool critique = faible && *module->charge <= 10;
    // At 10 % or below the quiet hours give way.
    const bool peut_poster = reglages_operations(reglages) &&
                             (critique || !dans_heures_calmes(reglages, systeme_->minute_du_jour()));
    bool a_poster = false;
    {
        // Test and update share one lock, so two concurrent calls cannot both announce the same
        // band.
        std::lock_guard v(memoire_.mutex);
        if (!faible) {
            // Integer division gives the band: with a threshold of 20, a charge of 19 is in band
            // 15 and notifies, 16 stays silent, 14 falls to band 10 and notifies again. A rise
            // within the low range does not notify.
            memoire_.deja_signalee = false;
        } else if (const std::uint8_t b = *module->charge / 5 * 5;
                   (!memoire_.deja_signalee || memoire_.bande_signalee > b) && peut_poster) {
            // The band counts as notified only once a notification went out:
            // a fall reached while notifications were held back is told later.
            memoire_.deja_signalee = true;
            memoire_.bande_signalee = b;
            a_poster = true;
        }
    }
    if (a_poster) {
        const std::uint8_t charge = *module->charge;
        std::string prefixe;
        if (module->autonomie_min) {
            const std::string duree = duree_restante(*module->autonomie_min, anglais);
            prefixe = anglais ? "About " + duree + " left at the current rate. "
                              : "Encore environ " + duree + " au rythme actuel. ";
        }
        std::string titre = anglais ? "Radio module battery: " + std::to_string(charge) + "%"
                                    : "Batterie du module radio : " + std::to_string(charge) + " %";
        std::string corps =
            prefixe + (anglais ? "Charge the LoRa module or swap its battery: once flat, it can no longer send "
                                 "messages or SOS."
                               : "Rechargez le module LoRa ou changez sa batterie : à plat, il ne transmet plus "
                                 "ni messages ni SOS.");
        poster("batterie-module", critique ? PrioriteNotification::critique : PrioriteNotification::attention,
               std::move(titre), std::move(corps), reglages.mode_discret,
               critique ? "tarvik_critique" : "tarvik_operations");
    }
    // Sent whether or not a notification went out, because this call reports a change of the
    // station's state.
    emettre("radio-maj", nullptr);
}

void VeilleRadio::poster(std::string cle, PrioriteNotification priorite, std::string titre, std::string corps,
                         bool discret, std::string canal) const {
    auto [t, b] = texte_notification_systeme(ModeNotification::operations, priorite, std::move(titre), std::move(corps),
                                             discret);
    NotificationSysteme notification{std::move(cle), std::move(t), std::move(b), std::string(nom_priorite(priorite)),
                                     std::move(canal), std::string("messagerie")};
    // The closure holds its own share of the system state and its own notification, so it can run
    // after this object is gone.
    lanceur_([systeme = systeme_, notification = std::move(notification)] {
        afficher_notification(*systeme, notification);
    });
}

void VeilleRadio::emettre(std::string_view evenement, const nlohmann::ordered_json& charge) const {
    if (!pont_) return;
    try {
        pont_->emettre(evenement, charge);
    } catch (...) {
        // An event the interface cannot take is dropped.
    }
}

}  // namespace tarvik::app
