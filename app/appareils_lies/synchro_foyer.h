// The household sync service: announces this device on the local network,
// hears the other devices of the household, and brings the household
// databases in step, the device with the smaller number opening the
// session; it also serves the sessions the others open. One turn every
// 200 ms on a thread of its own, until its stop flag. Rows one side keeps
// aside leave two fingerprints apart for good: a session is not opened
// again from the two fingerprints the last one with that device began from.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/appareils_lies/etat_liaison.h"
#include "moteur/synchro_foyer/fusion.h"
#include "radio/reseau/adresses_foyer.h"
#include "radio/reseau/annonce_foyer.h"
#include "radio/reseau/datagrammes.h"
#include "moteur/synchro_foyer/plages.h"
#include "radio/reseau/session_foyer.h"

namespace tarvik::app {

inline constexpr auto tour_synchro = std::chrono::milliseconds(200);
inline constexpr auto delai_empreinte = std::chrono::seconds(2);
inline constexpr auto delai_annonce = std::chrono::milliseconds(5000);
inline constexpr auto attente_apres_succes = std::chrono::seconds(3);
inline constexpr auto attente_apres_echec = std::chrono::seconds(30);
inline constexpr auto attente_reprise = std::chrono::seconds(30);

// The four handlers of the sessions, on either side, over the household
// database of the state; each checks the stop flag first. One serves every
// session, through `pour`, which names the other device: what each session
// sent to a device is kept until the next completed one, so that a row sent
// again under the same stamp is known as one that device keeps aside.
class GestionnaireSynchro : public std::enable_shared_from_this<GestionnaireSynchro> {
public:
    GestionnaireSynchro(EtatLiaison& etat, std::shared_ptr<std::atomic<bool>> arret);

    // The handlers of one session with device `pair`.
    std::shared_ptr<radio::reseau::GestionnaireFoyer> pour(std::uint64_t pair);
    // After a completed session with `pair`: how many of the rows it sent
    // had gone there in the previous completed session, under the same stamp.
    std::uint64_t terminer(std::uint64_t pair);

    radio::Octets sommaire_propre();
    std::vector<radio::reseau::EntreeFoyer> entrees_pour(std::uint64_t pair, std::span<const std::uint8_t> sommaire_pair);
    // This device's log sorted for a reconciliation by ranges.
    std::shared_ptr<const synchro_foyer::IndexJournal> index_journal();
    // The uids chosen for `pair`, as the session's entries.
    std::vector<radio::reseau::EntreeFoyer> entrees_choisies(std::uint64_t pair, std::vector<std::string> uids);
    // Whether sessions by ranges are offered and taken.
    bool parle_plages() const;
    radio::reseau::LotFoyer encoder_lot(std::uint64_t pair, std::span<const radio::reseau::EntreeFoyer> restantes);
    // `recues`: the session's rows handled before this batch, then with it.
    std::uint64_t appliquer_lot(std::uint64_t pair, std::span<const std::uint8_t> lot, std::uint64_t& recues);
    // The rows received from `pair` in the session in progress; none: it ended.
    void noter_reception(std::uint64_t pair, std::optional<std::uint64_t> recues);

    // "table uid" of the rows no frame could carry, since the last call.
    std::vector<std::string> prendre_trop_longues();

private:
    void verifier();
    void noter_fin_pour_remplacees(std::uint64_t pair);
    struct Envois {
        std::unordered_set<std::size_t> precedents, courants;  // hashes of (uid, stamp)
        std::uint64_t repris = 0;
    };
    EtatLiaison& etat_;
    std::shared_ptr<std::atomic<bool>> arret_;
    std::mutex mutex_;  // the server's sessions share one handler
    std::vector<std::string> trop_longues_;
    std::map<std::uint64_t, Envois> envois_;
};

struct Candidat {
    radio::reseau::AdresseSocket adresse;  // the sender's IP with the announced port
    std::uint64_t appareil = 0;
    std::string nom;
    std::uint64_t empreinte = 0;
    std::uint64_t formes = 0;  // as announced
};

// The service of one household key. `installer` runs the set-up, `tour`
// one turn; boucle_synchro_foyer drives both on the service's thread.
class ServiceSynchroFoyer {
public:
    ServiceSynchroFoyer(EtatLiaison& etat, std::span<const std::uint8_t> cle, std::shared_ptr<std::atomic<bool>> arret,
                        std::shared_ptr<radio::reseau::SessionsEnCours> sessions);
    ~ServiceSynchroFoyer();

    // The device number, then the key, the session server and the UDP
    // socket; false with the error noted when a step fails (what was
    // started is stopped).
    bool installer();
    void tour();
    // Stops the session server and closes the UDP socket.
    void fermer();

    // For tests: the bound addresses and the wait list.
    radio::reseau::AdresseSocket adresse_annonces() const;
    radio::reseau::AdresseSocket adresse_sessions() const;
    std::optional<std::chrono::steady_clock::time_point> attente(std::uint64_t appareil) const;
    std::uint64_t appareil() const { return appareil_; }

private:
    std::vector<Candidat> recevoir();
    void annoncer(std::vector<Candidat>& candidats);
    void traiter(const Candidat& c);

    EtatLiaison& etat_;
    OctetsSecrets cle_recue_;
    Cle32 cle_;
    std::shared_ptr<std::atomic<bool>> arret_;
    std::shared_ptr<radio::reseau::SessionsEnCours> sessions_;
    std::shared_ptr<GestionnaireSynchro> gestionnaire_;
    // Shared with the session server: a replayed announcement is not
    // followed to the address it was sent from.
    std::shared_ptr<radio::reseau::AdressesAppareils> adresses_;
    std::uint64_t appareil_ = 0;
    radio::reseau::IdentifiantGroupe groupe_{};
    Cle32 cle_annonce_;
    std::optional<std::uint64_t> empreinte_;
    // The connection, its count of log changes and the other connections'
    // commits when the fingerprint was last computed.
    struct EtatJournal {
        const void* connexion = nullptr;
        std::uint64_t modifications = 0;
        std::int64_t version = 0;
        bool operator==(const EtatJournal&) const = default;
    };
    EtatJournal journal_vu_;
    std::optional<std::chrono::steady_clock::time_point> empreinte_le_;
    std::optional<std::chrono::steady_clock::time_point> annonce_le_;
    bool annonce_ = false;
    std::map<std::uint64_t, std::chrono::steady_clock::time_point> attentes_;
    // By device: this device's fingerprint and that device's when the last
    // session opened to it, that completed, began.
    std::map<std::uint64_t, std::pair<std::uint64_t, std::uint64_t>> depart_derniere_;
    radio::reseau::Socket udp_;
    radio::reseau::EcouteTcp serveur_;
    // Counted as a running network activity from a good set-up to the close.
    bool activite_ = false;
};

// Runs the service until `arret`: set-up, retried every 30 s, then turns.
// A key of another length than 32 bytes keeps it retrying, its error saying so.
void boucle_synchro_foyer(EtatLiaison& etat, std::span<const std::uint8_t> cle, std::shared_ptr<std::atomic<bool>> arret,
                          std::shared_ptr<radio::reseau::SessionsEnCours> sessions);

// After a session: the rows no frame could carry and the received rows
// this device refused go to `erreur`.
void rapporter_lignes_synchro(EtatLiaison& etat, const std::vector<std::string>& trop_longues);

}  // namespace tarvik::app
