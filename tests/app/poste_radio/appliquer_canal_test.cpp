// Applying the private channel to the module: the command's own checks in
// their order, then a station on a thread of its own that takes the order
// and answers, refuses, drops the reply or keeps silent, on an injected
// monotonic clock; one silent station through the command on the real one,
// and the simulated module taking the channel through the real station.
#include "app/poste_radio/appliquer_canal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "app/notifications/systeme.h"
#include "app/parametres/etat_parametres.h"
#include "app/poste_radio/connexion_poste.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/reglages.h"
#include "radio/poste/ordres.h"
#include "tests/app/commandes_kit.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

namespace mt = radio::meshtastic;
namespace rp = radio::poste;
using namespace std::chrono_literals;
using std::chrono::steady_clock;

// What the station does with an apply order.
enum class Conduite { repond, refuse, lache, se_tait, repond_a_4900_ms };

// Serves both as the error the station gives and as the one expected from the command, so the
// sentence has to come through unchanged.
const char* const pas_presente = "Le module ne s'est pas encore présenté : réessayez dans quelques secondes.";

// A monotonic clock that only the station's thread moves; it keeps what
// each reading gave.
struct MontreEssai {
    // Guards the time and the readings: the command reads on the test's thread while the station
    // moves the clock on its own.
    std::mutex verrou;
    std::int64_t ms = 0;
    std::vector<std::int64_t> lectures;
    steady_clock::time_point lire() {
        std::lock_guard g(verrou);
        lectures.push_back(ms);
        return steady_clock::time_point(std::chrono::milliseconds(ms));
    }
    void avancer(std::int64_t delta) {
        std::lock_guard g(verrou);
        ms += delta;
    }
    // Once the command has read the clock after sending: that reading + delta.
    void regler_apres_premiere_lecture(std::int64_t delta) {
        // The command reads the clock on another thread, so this polls until a first reading
        // exists. The lock is released before each sleep; held through it, it would keep lire
        // waiting.
        for (;;) {
            {
                std::lock_guard g(verrou);
                if (!lectures.empty()) {
                    // Set from the first reading and not from the current time, so the distance to
                    // the order is exactly delta.
                    ms = lectures.front() + delta;
                    return;
                }
            }
            std::this_thread::sleep_for(1ms);
        }
    }
};

// A running station: its thread takes the orders until Arreter.
struct StationEssai {
    // Guards recus, which the station's thread fills and the test's thread counts.
    std::mutex verrou;
    std::vector<rp::ReglageModule> recus;

    // Starts the thread and puts it in radio.poste with the sending end and the end flag, as the
    // command expects to find a station. The thread uses this object and montre by reference, so
    // both must outlive it.
    void lancer(EtatRadio& radio, Conduite conduite, MontreEssai& montre) {
        auto [emetteur, recepteur] = rp::canal_ordres<rp::OrdrePoste>();
        auto fini = std::make_shared<std::atomic<bool>>(false);
        std::thread fil([this, conduite, &montre, fini, r = std::move(recepteur)]() mutable {
            // Holds the promises of a silent station. A promise destroyed without an answer wakes
            // the one waiting with an error; kept here, it leaves the command waiting until its
            // own time limit.
            std::vector<std::shared_ptr<std::promise<void>>> gardees;
            for (;;) {
                // A silent station lets time run, 100 ms a turn.
                if (!gardees.empty()) montre.avancer(100);
                // The wait is short so that the loop keeps turning without orders, which is what
                // moves a silent station's clock: 50 turns of 100 ms make 5 s for the command in
                // about half a second of real time.
                auto ordre = r.recevoir_pendant(10ms);
                if (!ordre) continue;
                if (std::holds_alternative<rp::Arreter>(*ordre)) break;
                auto* o = std::get_if<rp::Reconfigurer>(&*ordre);
                if (!o) continue;
                {
                    // Noted before any reply is given, so a command that has its answer cannot
                    // return before the order is counted.
                    std::lock_guard g(verrou);
                    recus.push_back(o->reglage);
                }
                switch (conduite) {
                    case Conduite::repond: o->reponse->set_value(); break;
                    case Conduite::refuse: o->reponse->set_exception(std::make_exception_ptr(Erreur(pas_presente))); break;
                    // Nothing is kept, so the order and its promise go at the end of this turn;
                    // the command sees a broken promise at once instead of running into its time
                    // limit.
                    case Conduite::lache: break;
                    case Conduite::se_tait: gardees.push_back(o->reponse); break;
                    case Conduite::repond_a_4900_ms:
                        // Puts the clock 100 ms short of the five-second limit before answering,
                        // to show that a late answer still counts.
                        montre.regler_apres_premiere_lecture(4'900);
                        o->reponse->set_value();
                        break;
                }
            }
            *fini = true;
        });
        radio.poste.emplace(PosteEnMarche{std::move(emetteur), std::move(fil), std::move(fini)});
    }
    // Takes the lock because the station's thread may still be running when the test counts.
    std::size_t ordres() {
        std::lock_guard g(verrou);
        return recus.size();
    }
};

// The station as the command finds it: absent, running, with its thread ended but its entry still
// in place, or looking alive with nobody left to receive.
enum class Poste { aucun, en_marche, termine, sourd };

// The two channels differ in region, preset and key length (32 and 16 bytes), so the comparison at
// the end of the table test covers both sizes.
const mt::CanalPrive europeen{"Foyer", radio::Octets(32, 0x42), mt::preset_medium_fast, false};
const mt::CanalPrive americain{"Foyer", radio::Octets(16, 0x24), mt::preset_long_slow, true};

// Builds the sentence for a band mismatch. The channel's region comes first and the territory's
// second; swapped, they describe the opposite mistake.
std::string bandes(const char* canal, const char* territoire) {
    return std::string("Ce canal règle les modules pour ") + canal + ", mais le territoire du foyer demande " +
           territoire +
           " : un module ne doit émettre que dans la bande du pays où il se trouve. Créez un canal pour ce "
           "territoire, ou changez de territoire dans Paramètres.";
}
const char* const europe = "l'Europe (868 MHz)";
const char* const etats_unis = "les États-Unis (915 MHz)";

TEST(AppliquerCanalPrive, ChecksInOrderThenTheStationsAnswer) {
    const std::optional<mt::CanalPrive> aucun;
    // Taken from the function that makes the error, so the test follows its wording.
    const std::string radioamateur = rp::erreur_mode_radioamateur().what();
    // Besides the error, each row says how far the command got. Without a channel it stops before
    // reading the territory; a wrong band or licensed mode stops it after that reading but before
    // the station receives an order. An unset territory counts as Europe: the European channel
    // passes and the US one is refused.
    const struct {
        const char* nom;
        std::optional<mt::CanalPrive> canal;
        bool territoire_us;
        ModeLicencie licencie;
        Poste poste;
        Conduite conduite;
        std::optional<std::string> erreur;  // none: applied
        bool territoire_lu, station_demandee;
    } cas[] = {
        {"no channel", aucun, false, ModeLicencie::non, Poste::en_marche, Conduite::repond,
         "Créez ou rejoignez d'abord un canal privé.", false, false},
        {"a European channel, territory unset", europeen, false, ModeLicencie::non, Poste::en_marche,
         Conduite::repond, std::nullopt, true, true},
        {"a US channel, territory unset", americain, false, ModeLicencie::non, Poste::en_marche, Conduite::repond,
         bandes(etats_unis, europe), true, false},
        {"a European channel in the United States", europeen, true, ModeLicencie::non, Poste::en_marche,
         Conduite::repond, bandes(europe, etats_unis), true, false},
        {"a US channel in the United States", americain, true, ModeLicencie::non, Poste::en_marche, Conduite::repond,
         std::nullopt, true, true},
        {"licensed mode: the station is not asked", europeen, false, ModeLicencie::oui, Poste::en_marche,
         Conduite::repond, radioamateur, true, false},
        {"licensed mode not reported yet", europeen, false, ModeLicencie::inconnu, Poste::en_marche,
         Conduite::repond, std::nullopt, true, true},
        {"no station", europeen, false, ModeLicencie::non, Poste::aucun, Conduite::repond,
         "Connectez d'abord le poste radio.", true, false},
        {"the station's thread has ended", europeen, false, ModeLicencie::non, Poste::termine, Conduite::repond,
         "Connectez d'abord le poste radio.", true, false},
        {"the order cannot be delivered", europeen, false, ModeLicencie::non, Poste::sourd, Conduite::repond,
         "Le poste radio ne répond plus.", true, false},
        {"the station refuses with its own sentence", europeen, false, ModeLicencie::non, Poste::en_marche,
         Conduite::refuse, pas_presente, true, true},
        {"the station drops the reply", europeen, false, ModeLicencie::non, Poste::en_marche, Conduite::lache,
         "Le poste radio ne répond plus.", true, true},
        {"the station takes the order and never answers", europeen, false, ModeLicencie::non, Poste::en_marche,
         Conduite::se_tait, "Le poste radio ne répond plus.", true, true},
        {"an answer 4.9 s after the order is in time", europeen, false, ModeLicencie::non, Poste::en_marche,
         Conduite::repond_a_4900_ms, std::nullopt, true, true},
    };
    for (const auto& c : cas) {
        // Each row gets its own folder and states, so no channel or station carries over from the
        // row before.
        tarvik::test::DossierTemporaire dossier;
        const auto canal = charger_etat_canal_prive(dossier.chemin());
        if (c.canal) memoriser_lien_canal(*canal, c.canal);
        // The station's thread uses these two until the state's end joins it.
        MontreEssai montre;
        StationEssai station;
        EtatRadio radio;
        radio.statut.mode_licencie = c.licencie;
        switch (c.poste) {
            case Poste::aucun: break;
            case Poste::en_marche: station.lancer(radio, c.conduite, montre); break;
            case Poste::termine:
                station.lancer(radio, c.conduite, montre);
                // The thread is stopped and joined, but radio.poste stays filled: the command has
                // to notice that the station has ended, not merely that an entry exists.
                radio.poste->ordres.envoyer(rp::Arreter{});
                radio.poste->fil.join();
                break;
            case Poste::sourd: {
                // The receiving end moves into a local that dies at its own closing brace, so
                // sending fails from then on. The entry built afterwards has an empty thread and
                // an end flag still false, which makes the station look as if it were running.
                auto [emetteur, recepteur] = rp::canal_ordres<rp::OrdrePoste>();
                { auto parti = std::move(recepteur); }
                radio.poste.emplace(PosteEnMarche{std::move(emetteur), std::thread(),
                                                  std::make_shared<std::atomic<bool>>(false)});
                break;
            }
        }
        // Counts how often the command asks for the territory; the expected count is one at most,
        // even when the command goes on to the station.
        int lectures = 0;
        std::optional<std::string> erreur;
        try {
            appliquer_canal_prive(
                *canal, [&] { ++lectures; return c.territoire_us; }, radio, [&] { return montre.lire(); });
        } catch (const Erreur& e) {
            erreur = e.what();
        }
        EXPECT_EQ(erreur, c.erreur) << c.nom;
        EXPECT_EQ(lectures, c.territoire_lu ? 1 : 0) << c.nom;
        EXPECT_EQ(station.ordres(), c.station_demandee ? 1u : 0u) << c.nom;
        // Only a silent station makes the command read the clock up to its limit, so the readings
        // are examined for that row alone.
        if (c.conduite == Conduite::se_tait && c.poste == Poste::en_marche) {
            // Given up at the first reading 5 s after the order, not before.
            std::lock_guard g(montre.verrou);
            const auto& l = montre.lectures;
            // There must be a first reading, at least one that was still within the limit, and the
            // one that ended the wait.
            ASSERT_GE(l.size(), 3u) << c.nom;
            EXPECT_GE(l.back() - l.front(), 5'000) << c.nom;
            // The last reading but one must still be under the limit. With steps of 100 ms,
            // readings that start at 0 may end with 4900 and then 5000: the wait goes on at the
            // former and stops at the latter.
            EXPECT_LT(l[l.size() - 2] - l.front(), 5'000) << c.nom;
        }

        // The count is tested again because the expectation above does not stop the test, and the
        // first entry must exist before it is read.
        if (c.station_demandee && station.ordres() == 1) {
            // The order must carry the stored channel whole: its name, its key, its preset and its
            // region.
            const rp::ReglageModule& r = station.recus[0];
            ASSERT_TRUE(r.canal) << c.nom;
            EXPECT_EQ(r.canal->nom, c.canal->nom) << c.nom;
            EXPECT_EQ(r.canal->cle, c.canal->cle) << c.nom;
            EXPECT_EQ(r.preset, c.canal->preset) << c.nom;
            EXPECT_EQ(r.us, c.canal->region_us) << c.nom;
        }
    }
}

// Goes through the registered command with no clock injected, so the last call really lasts five
// seconds.
TEST(AppliquerCanalPrive, ASilentStationFailsTheCommandAfterFiveSeconds) {
    tarvik::test::DossierTemporaire dossier;
    auto foyer = std::make_shared<foyer::EtatFoyer>(foyer::ouvrir_base_foyer());
    auto canal = charger_etat_canal_prive(dossier.chemin());
    auto radio = std::make_shared<EtatRadio>();
    test::BancCommandes banc;
    // The same objects are registered and kept here, so what the test changes directly is what the
    // command sees at its next call.
    banc.etats.enregistrer(foyer);
    banc.etats.enregistrer(canal);
    banc.etats.enregistrer(radio);

    EXPECT_EQ(banc.appeler("appliquer_canal_prive").erreur, "Créez ou rejoignez d'abord un canal privé.");
    memoriser_lien_canal(*canal, europeen);
    // With the channel stored, the next obstacle shows: the territory, not yet set, agrees with
    // the European channel, and no station is there.
    EXPECT_EQ(banc.appeler("appliquer_canal_prive").erreur, "Connectez d'abord le poste radio.");
    foyer::ecrire_reglage(foyer->connexion, "territoire", "us");
    // There is still no station, yet the band sentence comes back: the territory is compared
    // before the station is looked for.
    EXPECT_EQ(banc.appeler("appliquer_canal_prive").erreur, bandes(europe, etats_unis));
    foyer::ecrire_reglage(foyer->connexion, "territoire", "fr");

    // lancer needs a clock to move, but this command reads the real one, so nothing depends on
    // this object's time.
    MontreEssai inutile;
    StationEssai repond;
    repond.lancer(*radio, Conduite::repond, inutile);
    const auto r = banc.appeler("appliquer_canal_prive");
    ASSERT_TRUE(r.resultat) << *r.erreur;
    EXPECT_TRUE(r.resultat->is_null());
    // The first station is stopped before the second takes its place in the same radio state.
    arreter_poste_radio(*radio);

    StationEssai muette;
    muette.lancer(*radio, Conduite::se_tait, inutile);
    const auto debut = steady_clock::now();
    EXPECT_EQ(banc.appeler("appliquer_canal_prive").erreur, "Le poste radio ne répond plus.");
    const auto duree = steady_clock::now() - debut;
    // The lower bound shows that the command waited its full time; the upper one leaves a second
    // for scheduling delays.
    EXPECT_GE(duree, 5'000ms);
    EXPECT_LT(duree, 6'000ms);
    EXPECT_EQ(muette.ordres(), 1u);
    // radio is declared before the silent station and its clock, so it outlives them; the station
    // is stopped here, while what its thread uses still exists.
    arreter_poste_radio(*radio);
}

// Uses the real station code with the simulated module, from connection to display, so the states
// other than the module are the program's own.
TEST(AppliquerCanalPrive, TheSimulatedModuleTakesTheChannelAndTheViewShowsIt) {
    tarvik::test::DossierTemporaire dossier;
    auto foyer = std::make_shared<foyer::EtatFoyer>(foyer::ouvrir_base_foyer());
    auto parametres = std::make_shared<EtatParametres>(
        dossier.chemin() / "parametres.json", dossier.chemin() / "parametres-personnels.json", Parametres::par_defaut());
    auto canal = charger_etat_canal_prive(dossier.chemin());
    auto radio = std::make_shared<EtatRadio>();
    // Kept under the temporary folder, like the settings and the channel, so that each run starts
    // from nothing.
    radio->dossier_radio = dossier.chemin() / "radio";
    test::BancCommandes banc;
    banc.etats.enregistrer(foyer);
    banc.etats.enregistrer(parametres);
    banc.etats.enregistrer(canal);
    banc.etats.enregistrer(radio);
    banc.etats.enregistrer(std::make_shared<EtatNotificationsSysteme>());
    Parametres p = parametres_courants(*parametres);
    // This port name selects the simulated module. It is saved before the connection is asked for,
    // because the connection takes its port from the registered settings.
    p.messagerie.port = "simulation";
    enregistrer_reglages(*parametres, p);

    // Tries the condition every 20 ms for up to 15 s and returns whether it came true, which
    // leaves the caller to choose between stopping the test and noting a failure.
    const auto attendre = [&](auto&& condition) {
        const auto fin = steady_clock::now() + 15s;
        while (steady_clock::now() < fin) {
            if (condition()) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    };
    ASSERT_EQ(connecter_poste_radio(banc.etats, banc.pont), std::nullopt);
    // The module has presented itself and the station's own setting-up is done.
    ASSERT_TRUE(attendre([&] {
        // The station's thread writes the status, so each try takes the lock; it is released when
        // the try ends, before the sleep, and the station can move on.
        std::lock_guard g(radio->verrou);
        return radio->statut.canal_module && radio->statut.config_lora_module &&
               radio->statut.mode_licencie == ModeLicencie::non;
    }));
    ASSERT_TRUE(banc.appeler("creer_canal_prive", {{"nom", "Foyer"}, {"prereglage", "medium-fast"}}).resultat);
    // Asks the command again at each call and keeps the part about the module, so every use sees
    // the current state.
    const auto module = [&] { return (*banc.appeler("canal_prive").resultat)["module"]; };
    // The mismatch is checked first: without it, the agreement found below could have been there
    // before the channel was applied.
    EXPECT_EQ(module()["canal_conforme"], false);

    const auto r = banc.appeler("appliquer_canal_prive");
    ASSERT_TRUE(r.resultat) << *r.erreur;
    EXPECT_TRUE(r.resultat->is_null());
    // The view is polled rather than read once, as it may show the module's new settings only some
    // time after the command has answered.
    EXPECT_TRUE(attendre([&] {
        const auto m = module();
        return m["canal_conforme"] == true && m["preset_conforme"] == true && m["region_conforme"] == true;
    })) << module().dump();
    arreter_poste_radio(*radio);
}

}  // namespace
}  // namespace tarvik::app
