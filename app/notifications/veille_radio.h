// The radio station's update hook: the station loop calls it from its own
// thread, with each received message and after any change of its state.
// It may post a system notification (new message, SOS, low module battery)
// and tells the interface with `sos-radio` or `radio-maj`. It never posts
// on the station's thread and never fails towards its caller.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/interface/pont.h"
#include "app/notifications/systeme.h"
#include "app/parametres/etat_parametres.h"
#include "app/poste_radio/etat_radio.h"

namespace tarvik::app {

// The 5 % band of the module battery last notified; process-wide, so that
// a station restart does not repeat the notification.
struct MemoireBatterie {
    std::mutex mutex;
    bool deja_signalee = false;
    std::uint8_t bande_signalee = 0;
};
MemoireBatterie& memoire_batterie_module();

// Runs `travail` on a fresh detached thread with a 2 MiB stack; the work is
// dropped when no thread can be made.
void lancer_fil_detache(std::function<void()> travail);

// The estimated time left: "59 min", "1 h", "48 h", "2 jours" / "2 days".
std::string duree_restante(std::uint32_t minutes, bool anglais);

class VeilleRadio {
public:
    using Lanceur = std::function<void(std::function<void()>)>;

    VeilleRadio(std::shared_ptr<PontInterface> pont, std::shared_ptr<EtatParametres> parametres,
                std::shared_ptr<EtatRadio> radio, std::shared_ptr<EtatNotificationsSysteme> systeme,
                Lanceur lanceur = lancer_fil_detache, MemoireBatterie& memoire = memoire_batterie_module());

    // The station lock must not be held by the caller.
    void operator()(const std::optional<MessageRadio>& message) const;

private:
    void message_recu(const MessageRadio& message, const Notifications& reglages, bool anglais) const;
    void sos_recu(const MessageRadio& message, const Notifications& reglages) const;
    void batterie(const Notifications& reglages, bool anglais) const;
    void poster(std::string cle, PrioriteNotification priorite, std::string titre, std::string corps, bool discret,
                std::string canal) const;
    void emettre(std::string_view evenement, const nlohmann::ordered_json& charge) const;

    std::shared_ptr<PontInterface> pont_;
    std::shared_ptr<EtatParametres> parametres_;
    std::shared_ptr<EtatRadio> radio_;
    std::shared_ptr<EtatNotificationsSysteme> systeme_;
    Lanceur lanceur_;
    MemoireBatterie& memoire_;
};

}  // namespace tarvik::app
