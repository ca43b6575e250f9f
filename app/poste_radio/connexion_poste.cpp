/*
 * Starts, stops and feeds the single radio station, which runs on a thread of its own.
 * connecter_poste_radio gathers the settings, builds the station's context, starts the thread and
 * waits for its startup report before publishing it in `poste`; from then on confier_message_poste
 * can hand it orders. `verrou_connexion` makes connections and stops follow one another,
 * `verrou_poste` guards the published station and `verrou` its status, and they are taken in that
 * order. `arret_demande` lets a stop cut short a connection still waiting.
 * reprendre_poste_au_demarrage retries the connection in the background while `maintenu` asks for
 * it.
 */
#include "app/poste_radio/connexion_poste.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <system_error>

#include "app/appareil/appareil.h"
#include "app/assistant/etat_assistant.h"
#include "app/carte/position.h"
#include "app/chemins/chemins.h"
#include "app/commandes/etats.h"
#include "app/execution/execution.h"
#include "app/notifications/veille_radio.h"
#include "app/parametres/etat_parametres.h"
#include "app/poste_radio/appliquer_canal.h"
#include "app/poste_radio/canal_prive.h"
#include "app/poste_radio/questions_base.h"
#include "moteur/assistant/fiche_textes.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/horloge.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/reglages.h"
#include "moteur/foyer/territoire.h"
#include "radio/poste/fichiers_poste.h"
#include "radio/poste/instances_poste.h"
#include "radio/poste/lanceur.h"
#include "radio/poste/tenue_poste.h"
#include "radio/temps_antenne.h"
#include "radio/wifi/liaison_locale.h"

namespace tarvik::app {

namespace rp = radio::poste;
namespace rw = radio::wifi;

namespace {

// Given in two cases: a stop arrived during startup, or the station's thread ended without any
// report.
const char* const arrete_au_demarrage = "Le poste radio s'est arrêté au démarrage.";

// For the states a connection cannot do without; the optional ones (private channel, location,
// Bluetooth) are looked up with `chercher` and tested where they are used.
template <class T>
std::shared_ptr<T> etat_requis(const Etats& etats) {
    auto e = etats.chercher<T>();
    if (!e) throw Erreur("poste radio : état de l'application absent");
    return e;
}

// The simulated module in radio-amateur mode, for trying that road by hand.
bool simulation_radioamateur() {
    const char* v = std::getenv("TARVIK_SIMULATION_RADIOAMATEUR");
    return v && std::string_view(v) == "1";
}

// What the thread of one station owns for its whole life.
struct Station {
    // Keeps the status and its lock alive as long as the thread runs, even after a detach, since
    // the station context refers to both.
    std::shared_ptr<EtatRadio> radio;
    rp::RecepteurPoste ordres;
    rp::EmetteurRapport rapport;
    std::string port;
    rp::ContextePoste poste;
    // Shared with the PosteEnMarche record: the thread sets it as its last act, and others read it
    // to tell a finished station from a running one.
    std::shared_ptr<std::atomic<bool>> fini;
    std::shared_ptr<rp::ConnecteurBle> ble;  // none without Bluetooth

    // Body of the station's thread. `fini` is set whether the launcher returns or throws an
    // ordinary exception, which is caught here because one leaving a std::thread would end the
    // whole program.
    void operator()() {
        rp::ContexteLanceur lanceur{port, poste, ordres, rapport, radio->maintenu, {}, ble.get(), {}, simulation_radioamateur()};
        // The simulated station is not given this callback, just as connecter_poste_radio does not
        // announce it.
        if (port != "simulation") lanceur.en_marche = radio->en_marche;
        try {
            rp::lancer_poste_radio(lanceur);
        } catch (const std::exception& e) {
            // The launcher reports its own failures; this is the last guard of the thread.
            (void)rapport.envoyer({std::string(e.what())});
        }
        *fini = true;
    }
};

}  // namespace

// The record stays in place after a station ends by itself, until a stop or the next connection,
// so its presence alone does not mean that it runs.
bool poste_en_marche(EtatRadio& etat) {
    std::lock_guard verrou(etat.verrou_poste);
    return etat.poste && !*etat.poste->fini;
}

// Records whether the station should stay connected, in memory for the resume thread and as an
// empty marker file in the radio folder. The file part is best effort: a failure there is not
// reported and the flag in memory still holds.
void poste_maintenu(EtatRadio& etat, bool oui) {
    etat.maintenu = oui;
    const fs::path marque = etat.dossier_radio / "poste-maintenu";
    std::error_code erreur;
    if (oui) {
        try {
            creer_dossiers_prives(etat.dossier_radio);
        } catch (const Erreur&) {
            return;
        }
        // Only the file's existence matters: nothing is written, an existing marker is left as it
        // is, and a new one is readable by its owner alone.
        const int fd = ::open(marque.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
    } else {
        // The error is ignored, so removing a marker that is not there is fine.
        fs::remove(marque, erreur);
    }
}

// Returns none once the station has reported a good start, otherwise the sentence to show.
// Failures met along the way come back as that sentence too, through the catch at the end.
std::optional<std::string> connecter_poste_radio(const Etats& etats, std::shared_ptr<PontInterface> pont) {
    // Looked up outside the try: a program without a radio state gets an exception here, not a
    // returned sentence.
    const auto radio = etat_requis<EtatRadio>(etats);
    try {
        const auto parametres = etat_requis<EtatParametres>(etats);
        const auto foyer = etat_requis<foyer::EtatFoyer>(etats);
        assistant::Territoire juridiction;
        {
            std::lock_guard verrou(foyer->verrou);
            const auto t = foyer::lire_reglage(foyer->connexion, "territoire");
            // A missing territory setting counts as outside the United States.
            radio->etats_unis = t && foyer::territoire_depuis_texte(*t) == foyer::Territoire::etats_unis;
        }
        const Parametres reglages = parametres_courants(*parametres);
        {
            std::lock_guard verrou(foyer->verrou);
            juridiction = assistant::territoire_du_foyer(foyer->connexion);
        }
        const VeilleRadio veille(pont, parametres, radio, etat_requis<EtatNotificationsSysteme>(etats));
        RepondeurRadio repondeur;
        // An empty responder means "not a base station": the status flag and the question callback
        // below both follow from it.
        if (reglages.messagerie.station_de_base)
            repondeur = repondeur_radio(etat_requis<EtatAssistant>(etats), etat_requis<Chemins>(etats)->donnees,
                                        juridiction);

        // Held to the end of the connection, startup wait included, so two calls cannot both pass
        // the next test and start two stations.
        std::lock_guard connexion(radio->verrou_connexion);
        if (poste_en_marche(*radio)) return "Le poste radio est déjà connecté.";
        // A blank port means no module: with household Wi-Fi on, the station runs on "wifi" alone;
        // with it off, there is nothing to connect to and the call is refused.
        std::string port = rogner_blancs(reglages.messagerie.port);
        if (port.empty()) {
            if (!reglages.messagerie.wifi_local) return "Choisissez d'abord le port du module dans Paramètres, Messagerie.";
            port = "wifi";
            radio->wifi = true;
        } else {
            radio->wifi = reglages.messagerie.wifi_local;
        }
        (void)radio::parametres_prereglage(reglages.messagerie.prereglage);  // refuses an unknown preset
        creer_dossiers_prives(radio->dossier_radio);
        {
            // Clears what the previous connection learnt, so that the interface does not compare
            // the household's channel with a module that is no longer there.
            std::lock_guard verrou(radio->verrou);
            StatutPoste& s = radio->statut;
            s.port = port;
            s.station_de_base = static_cast<bool>(repondeur);
            s.erreur.reset();
            s.canal_module.reset();
            s.config_lora_module.reset();
            s.mode_licencie = ModeLicencie::inconnu;
            s.batterie_module.reset();
            s.wifi = {};
        }

        // Two channels in opposite directions: orders go to the station's thread, and its startup
        // report comes back.
        auto [ordres, recepteur] = rp::canal_ordres<rp::OrdrePoste>();
        auto [rapport, rapports] = rp::canal_ordres<rp::RapportDemarrage>();
        const auto notifier = [veille](const std::optional<MessageRadio>& m) { veille(m); };
        // The lock and the status are those of EtatRadio, so the commands and the station loop
        // work on the same data. Callbacks left empty here are filled in below only when the state
        // they need exists.
        rp::ContextePoste poste{.dossier_radio = radio->dossier_radio,
                                .indicatif = reglages.messagerie.indicatif,
                                .partage_position = reglages.messagerie.partager_position,
                                .intervalle_position_min = reglages.messagerie.intervalle_position_min,
                                .prereglage = reglages.messagerie.prereglage,
                                .us = radio->etats_unis.load(),
                                .canal_prive = {},
                                .repondeur = {},
                                .verrou = radio->verrou,
                                .statut = radio->statut,
                                .notifier = notifier,
                                .economie = economie_active,
                                .position_du_poste = {},
                                .noter_position_module = {},
                                .signaler_demarrage = {},
                                .preparer_liaison = {},
                                .attendre_ordre = {}};
        // Reads the channel at each call instead of copying it now, so a channel created or
        // forgotten while the station runs is seen.
        if (const auto canal = etats.chercher<EtatCanalPrive>())
            poste.canal_prive = [canal]() -> std::optional<rp::ReglageModule> {
                const auto c = canal_courant(*canal);
                if (!c) return std::nullopt;
                return rp::ReglageModule{radio::meshtastic::ReglagesCanal{c->nom, c->cle}, c->preset, c->region_us};
            };
        // The household Wi-Fi group link, keyed by the private channel.
        poste.preparer_liaison = [radio, canal = etats.chercher<EtatCanalPrive>(),
                                  reseau = etats.chercher<radio::reseau::ConfigReseau>()](bool module, std::uint64_t graine)
            -> std::unique_ptr<rp::LiaisonWifiPoste> {
            rw::LienWifi lien;
            lien.avec_module = module;
            // Asked again by the link, so regler_wifi_local can switch it on a running station.
            lien.interrupteur = [radio] { return radio->wifi.load(); };
            // No channel state, no channel or an empty key all give none, so the link is never
            // handed an empty key to work from.
            lien.source_cle = [canal]() -> std::optional<radio::Octets> {
                if (!canal) return std::nullopt;
                auto c = canal_courant(*canal);
                if (!c || c->cle.empty()) return std::nullopt;
                return std::move(c->cle);
            };
            lien.dossier_radio = radio->dossier_radio;
            if (reseau) lien.reseau = *reseau;
            return std::make_unique<rw::LiaisonWifiLocale>(std::move(lien), graine);
        };
        // The callback keeps its own sender of orders, which lets an answer prepared later go back
        // to the station as an order.
        if (repondeur)
            poste.repondeur = [contexte = ContexteReponses{radio, ordres, notifier}, repondeur](
                                  std::uint32_t de, std::uint16_t numero, const std::string& texte) {
                lancer_reponse_question(contexte, repondeur, de, numero, texte);
            };
        if (const auto lieu = etats.chercher<Localisation>()) {
            const PositionFixe fixe = position_fixe(reglages);
            // The fixed position is the one read at connection, while the shared positions are
            // read at each call: a new GPS fix counts at once, a changed fixed position from the
            // next connection.
            poste.position_du_poste = [positions = lieu->positions, fixe]() -> std::optional<rp::PositionPoste> {
                const auto p = position_du_poste(*positions, fixe);
                if (!p) return std::nullopt;
                return rp::PositionPoste{p->latitude, p->longitude, p->altitude};
            };
            poste.noter_position_module = [positions = lieu->positions](std::uint32_t t, double lat, double lon,
                                                                        std::int32_t alt) {
                noter_position_module(*positions, t, lat, lon, static_cast<double>(alt));
            };
        }

        auto fini = std::make_shared<std::atomic<bool>>(false);
        std::thread fil;
        // std::thread throws this when the system has no thread to give. Nothing has been
        // published yet, so returning is enough.
        try {
            fil = std::thread(Station{radio, std::move(recepteur), std::move(rapport), port, std::move(poste), fini,
                                      etats.chercher<rp::ConnecteurBle>()});
        } catch (const std::system_error&) {
            return "Le poste radio n'a pas pu démarrer : le système refuse un fil de plus.";
        }
        // Publishes the station. An earlier one that ended by itself still has a thread to join,
        // and replacing a joinable std::thread would end the program; the join is short because
        // that station was already finished when tested above.
        const auto garder = [&, &ordres = ordres] {
            std::lock_guard verrou(radio->verrou_poste);
            if (radio->poste && radio->poste->fil.joinable()) radio->poste->fil.join();  // a finished one
            radio->poste.emplace(PosteEnMarche{ordres, std::move(fil), fini});
        };
        // Each turn looks at the stop flag, waits up to 50 ms for a report, then checks whether
        // the channel closed. The short wait is what bounds how long a stop is kept waiting for
        // the connection lock.
        while (true) {
            if (*radio->arret_demande) {
                // A stop waits for this lock: the station is told to end and left to do so.
                (void)ordres.envoyer(rp::Arreter{});
                // The local thread object must be joined or detached before it is destroyed, or
                // the program ends; joining here would make the stop wait for the whole startup.
                fil.detach();
                return arrete_au_demarrage;
            }
            const auto r = rapports.recevoir_pendant(std::chrono::milliseconds(50));
            if (r) {
                // A report without an error means that the station has started, and leaves the
                // loop.
                if (r->erreur) {
                    // An error is the station's last word: its thread only tidies up now.
                    fil.join();
                    return *r->erreur;
                }
                break;
            }
            // The thread closed its side without a report, so no answer will come.
            if (rapports.ferme()) {
                fil.join();
                return arrete_au_demarrage;
            }
        }
        // Until this point confier_message_poste refuses messages as not connected, so no order
        // reaches a station that may still fail to start.
        garder();
        // A simulated station is not remembered as one to keep connected, so it is not resumed at
        // the next start.
        if (port != "simulation") {
            poste_maintenu(*radio, true);
            if (radio->en_marche) radio->en_marche(true);
        }
        return std::nullopt;
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
}

// The flag is raised before asking for the lock: a connection in its startup loop holds that lock,
// sees the flag within about 50 ms and gives way. It is lowered again at the end, still under the
// lock, so that the next connection does not stop at once.
void arreter_poste_radio(EtatRadio& etat) {
    *etat.arret_demande = true;
    {
        std::lock_guard connexion(etat.verrou_connexion);
        std::optional<PosteEnMarche> poste;
        {
            std::lock_guard verrou(etat.verrou_poste);
            poste = std::move(etat.poste);
            // Moving from an optional leaves it holding a moved-from value, so without this reset
            // the state would still seem to have a station.
            etat.poste.reset();
            if (poste) {
                (void)poste->ordres.envoyer(rp::Arreter{});
                // The thread must be joined before the local record is destroyed. A station that
                // already ended by itself is joined here too, and its order simply goes
                // unanswered.
                if (poste->fil.joinable()) poste->fil.join();
            }
        }
        *etat.arret_demande = false;
    }
}

// Records a message in the list, hands it to the station and saves, or throws and leaves no trace
// in the list. Callers must hold neither of the two locks taken here.
void confier_message_poste(EtatRadio& etat, std::uint32_t destination, const radio::MessageAir& message) {
    // The order channel's lock, then the status lock, both held to the end:
    // records, orders and saved files follow the order of the calls.
    std::lock_guard slot(etat.verrou_poste);
    if (!etat.poste || *etat.poste->fini) throw Erreur("Le poste radio n'est pas connecté.");
    std::lock_guard verrou(etat.verrou);
    StatutPoste& s = etat.statut;
    // Only statuses and SOS count as priority.
    const bool prioritaire =
        std::holds_alternative<radio::Statut>(message) || std::holds_alternative<radio::Sos>(message);
    // With a module in licensed mode and no household Wi-Fi, a text or a question has no road to
    // go out by and is refused before it is recorded; a status or an SOS still passes. With Wi-Fi
    // on, all are accepted.
    if (s.mode_licencie == ModeLicencie::oui && !etat.wifi && !prioritaire)
        throw Erreur(rp::message_radioamateur_non_emis);
    // The sender is written as 0 while the station does not yet know its own node number.
    const auto record = rp::consigner_message_poste(s, s.noeud.value_or(0), destination, message, "en-attente",
                                                    std::nullopt,
                                                    static_cast<std::uint64_t>(horloge_systeme().maintenant_ms()));
    // A recorded message carries its list id, so that its progress can be followed; one that
    // leaves no record goes as a plain order with id 0.
    const bool remis = record ? etat.poste->ordres.envoyer(rp::EnvoyerSuivi{record->id, destination, message})
                              : etat.poste->ordres.envoyer(rp::Envoyer{0, destination, message});
    if (!remis) {
        // Nothing will ever send it: the list gives it up, so that it and
        // the files (not rewritten) keep telling the same story.
        if (record)
            std::erase_if(s.messages, [&](const MessageRadio& m) { return m.id == record->id; });
        // The channel's own cause is for the log; the user reads the sentence.
        std::cerr << "poste radio : ordre non remis, sending on a closed channel\n";
        throw Erreur(poste_ne_repond_plus);
    }
    // Saved once the order has been accepted, so the files never hold a waiting message that the
    // station did not receive.
    radio::enregistrer_etat_radio(etat.dossier_radio, s);
}

// Starts the resume thread if the radio state and the permanent threads both exist, and returns at
// once. `etats` is captured by reference, so it must outlive that thread.
void reprendre_poste_au_demarrage(const Etats& etats, std::shared_ptr<PontInterface> pont,
                                  std::function<bool()> cle_chargee) {
    const auto radio = etats.chercher<EtatRadio>();
    const auto fils = etats.chercher<FilsPermanents>();
    if (!radio || !fils) return;
    fils->lancer("reprise du poste radio", [&etats, radio, pont, cle_chargee](std::stop_token arret) {
        using std::chrono::milliseconds;
        // A first pause of 2 s before trying. Like the others below, it ends early on a stop
        // request and then leaves the thread.
        if (attendre_ou_arret(arret, milliseconds(2'000))) return;
        unsigned echecs = 0;
        bool verrouille_avant = false;
        // Besides a stop, the loop ends when the user disconnects, which clears `maintenu`, or
        // when a station is already running, for instance one connected by hand during a pause.
        while (!arret.stop_requested() && radio->maintenu && !poste_en_marche(*radio)) {
            // While the key is not loaded no connection is tried and no failure is counted: the
            // wait is 2 s the first time, then 3 s.
            if (!cle_chargee()) {
                if (attendre_ou_arret(arret, milliseconds(verrouille_avant ? 3'000 : 2'000))) return;
                verrouille_avant = true;
                continue;
            }
            // None means connected, so the negation is the success case and the thread's work is
            // done.
            if (!connecter_poste_radio(etats, pont)) return;
            ++echecs;
            // The first four failures are each followed by 15 s, the fifth and later ones by 30 s.
            if (attendre_ou_arret(arret, milliseconds(echecs <= 4 ? 15'000 : 30'000))) return;
        }
    });
}

}  // namespace tarvik::app
