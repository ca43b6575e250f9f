// The position commands, and the GPS reader as start-up, the settings
// save, the erasure and the exit drive it in the assembled core.
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/carte/gps.h"
#include "app/carte/position.h"
#include "app/commandes/langue.h"
#include "app/demarrage/arret.h"
#include "app/demarrage/assemblage.h"
#include "app/parametres/etat_parametres.h"
#include "moteur/foyer/ouverture.h"
#include "app/plateforme/trousseau_memoire.h"
#include "tests/app/commandes_kit.h"
#include "tests/kit/chemins.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"

namespace tarvik::app {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Follows a position from where it enters to the answer of etat_localisation. A fix arrives by a
// device report, by a direct module note or from a reader on a serial port, and lands in the
// positions held by Localisation, which the state command reads back. The first tests use a bench
// with hand-registered states, two of them with a clock that moves only on request; the later ones
// run an assembled core fed by pseudo-terminals, then the command-line program. The interface
// language is set through a free function and outlives a test, so a test that changes it must set
// French again.
constexpr std::int64_t instant_localisation = 1'700'000'000'000;

TEST(CommandesLocalisation, StateWithItsSevenKeysAndDeviceReports) {
    tarvik::test::DossierTemporaire dossier;
    tarvik::test::HorlogeFixe horloge(instant_localisation);
    test::BancCommandes banc;
    auto localisation = std::make_shared<Localisation>(horloge);
    Parametres parametres = Parametres::par_defaut();
    parametres.messagerie.latitude = 45.5;
    banc.etats.enregistrer(localisation);
    banc.etats.enregistrer(
        std::make_shared<EtatParametres>(dossier / "parametres.json", dossier / "parametres-personnels.json", parametres));

    // The raw text is compared rather than parsed JSON, which pins the order of the keys and the
    // explicit nulls.
    auto r = banc.appeler("etat_localisation");
    ASSERT_FALSE(r.erreur) << *r.erreur;
    EXPECT_EQ(r.texte, R"({"position":null,"gps_port":"","gps_actif":false,"gps_point":null,"gps_erreur":null,)"
                       R"("appareil_point":null,"module_point":null})")
        << "one fixed coordinate is no position";

    // The rows go in order to the same bench, and the clock stands still between them. False means
    // well-formed but refused; no value means the arguments themselves are rejected. The second
    // row is judged against the first: 0.01 degree of latitude is about 1.1 km covered in no time.
    const struct {
        json arguments;
        std::optional<bool> accepte;  // none: an argument error
    } signalements[] = {
        {{{"latitude", 48.85}, {"longitude", 2.35}, {"precisionM", 30}, {"capDeg", -90}, {"satellites", 6}}, true},
        {{{"latitude", 48.86}, {"longitude", 2.35}}, false},  // 1 km at once
        {{{"latitude", 91}, {"longitude", 2.35}}, false},
        {{{"latitude", 48.85}, {"longitude", 2.35}, {"precisionM", 500}}, false},
        {{{"longitude", 2.35}}, std::nullopt},
        {{{"latitude", "48.85"}, {"longitude", 2.35}}, std::nullopt},
        {{{"latitude", 48.85}, {"longitude", 2.35}, {"satellites", 256}}, std::nullopt},
    };
    for (const auto& s : signalements) {
        r = banc.appeler("signaler_position_appareil", s.arguments);
        // An error must be present exactly when the row expects none of the two answers, so a
        // refused fix may not come back as an error.
        ASSERT_EQ(r.erreur.has_value(), !s.accepte.has_value()) << s.arguments.dump() << r.erreur.value_or("");
        if (s.accepte) {
            EXPECT_EQ(r.resultat, json(*s.accepte)) << s.arguments.dump();
        }
    }

    // The module's fix lies far from the device's, so the answer shows plainly which source was
    // chosen.
    noter_position_module(*localisation->positions, 0, 10, 20, std::nullopt);
    // Both fixes are now equally old. The expected le_ms stays at 1700000000000, the instant of
    // the report and not that of the question.
    horloge.avancer_ms(3 * 60 * 1000);
    r = banc.appeler("etat_localisation");
    // The heading reported as -90 comes back as 270, that is -90 + 360. The latitude is still
    // 48.85: the refused reports left no trace.
    const std::string appareil = R"({"latitude":48.85,"longitude":2.35,"altitude_m":null,"le_ms":1700000000000,)"
                                 R"("source":"appareil","satellites":6,"precision_m":30.0,"vitesse_ms":null,)"
                                 R"("cap_deg":270.0})";
    const std::string module = R"({"latitude":10.0,"longitude":20.0,"altitude_m":null,"le_ms":1700000000000,)"
                               R"("source":"module","satellites":null,"precision_m":null,"vitesse_ms":null,)"
                               R"("cap_deg":null})";
    // The module's point appears twice, as the chosen position and under its own key, while the
    // device's point stays listed though it was not chosen.
    EXPECT_EQ(r.texte, R"({"position":)" + module + R"(,"gps_port":"","gps_actif":false,"gps_point":null,)" +
                           R"("gps_erreur":null,"appareil_point":)" + appareil + R"(,"module_point":)" + module + "}");
}

// The main home entered with its coordinates is the position of last
// resort, named as such; a second home is not, nor a locked household.
TEST(CommandesLocalisation, MainHomeIsTheLastSource) {
    tarvik::test::DossierTemporaire dossier;
    tarvik::test::HorlogeFixe horloge(instant_localisation);
    test::BancCommandes banc;
    auto localisation = std::make_shared<Localisation>(horloge);
    banc.etats.enregistrer(localisation);
    banc.etats.enregistrer(std::make_shared<EtatParametres>(dossier / "parametres.json", dossier / "parametres-personnels.json",
                                                            Parametres::par_defaut()));
    auto foyer = std::make_shared<foyer::EtatFoyer>(foyer::ouvrir_base_foyer());
    banc.etats.enregistrer(foyer);
    // An ordered parse keeps the keys as the command wrote them; plain json would sort them and
    // the dump compared below would no longer match. Each call asks the command again, so it shows
    // the state of that moment.
    const auto position = [&] { return nlohmann::ordered_json::parse(banc.appeler("etat_localisation").texte)["position"]; };
    const auto lieu = [](const char* nom, const char* role) {
        return json{{"habitation",
                     {{"nom", nom}, {"role", role}, {"commune", "Lyon"}, {"lat", 45.76}, {"lon", 4.83}, {"logement", "maison"}, {"etage", 0},
                      {"espace_refuge", false}, {"chauffage_combustion", false}, {"groupe_electrogene", false},
                      {"expositions", json::array()}, {"notes", ""}}}};
    };
    auto r = banc.appeler("enregistrer_habitation", lieu("Chalet", "secondaire"));
    ASSERT_TRUE(r.resultat) << r.erreur.value_or("");
    EXPECT_EQ(position(), nullptr) << "a second home is not where the device is";

    // The coordinates differ from the chalet's 45.76 and 4.83, so the answer proves which of the
    // two homes was used.
    auto principal = lieu("Maison", "principal");
    principal["habitation"]["lat"] = 48.85;
    principal["habitation"]["lon"] = 2.35;
    r = banc.appeler("enregistrer_habitation", principal);
    ASSERT_TRUE(r.resultat) << r.erreur.value_or("");
    EXPECT_EQ(position().dump(), R"({"latitude":48.85,"longitude":2.35,"altitude_m":null,"le_ms":0,"source":"lieu",)"
                                 R"("satellites":null,"precision_m":null,"vitesse_ms":null,"cap_deg":null})");

    // Any measured position comes first.
    ASSERT_EQ(banc.appeler("signaler_position_appareil", {{"latitude", 48.0}, {"longitude", 2.0}}).resultat, json(true));
    EXPECT_EQ(position()["source"], "appareil");
    // Sixteen minutes is past the age at which a device fix still counts, so the home becomes the
    // source again.
    horloge.avancer_ms(16 * 60 * 1000);
    EXPECT_EQ(position()["source"], "lieu");

    {
        // The household is changed under its own lock, and the block ends before the next command,
        // so that command runs without this thread holding the mutex.
        std::lock_guard v(foyer->verrou);
        foyer->installer_provisoire();
    }
    EXPECT_EQ(position(), nullptr) << "a locked household shows no place";
}

// The receiver's sentence follows the interface's language.
TEST(CommandesLocalisation, GpsSentenceInThePageLanguage) {
    tarvik::test::DossierTemporaire dossier;
    test::BancCommandes banc;
    auto localisation = std::make_shared<Localisation>();
    banc.etats.enregistrer(localisation);
    banc.etats.enregistrer(std::make_shared<EtatParametres>(dossier / "parametres.json", dossier / "parametres-personnels.json",
                                                            Parametres::par_defaut()));
    // The error is stored once and read in two languages, so the sentence has to be worded when
    // the state is asked for and not when the error is noted.
    localisation->positions->gps_erreur = erreur_gps_muet("/dev/ttyUSB0");
    const auto erreur = [&] { return (*banc.appeler("etat_localisation").resultat)["gps_erreur"]; };
    EXPECT_EQ(erreur(), "Aucune phrase NMEA reçue sur /dev/ttyUSB0 : est-ce bien un récepteur GPS ?");
    regler_langue_interface(Langue::anglais);
    // The English answer is kept and French set again before the comparison, so what follows
    // starts from the usual language.
    const auto anglais = erreur();
    regler_langue_interface(Langue::francais);
    EXPECT_EQ(anglais, "No NMEA sentence received on /dev/ttyUSB0: is it a GPS receiver?");
}

// A pseudo-terminal whose master a thread feeds with one GGA every 50 ms.
struct RecepteurPty {
    RecepteurPty() {
        char nom[256] = {};
        // Both ends stay open for the life of the object, so the port remains usable while readers
        // open and close it by name.
        if (::openpty(&maitre, &esclave, nom, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
        port = nom;
        // Started in the body, once all members are initialised, because the thread reads maitre
        // and fin through this.
        fil = std::thread([this] {
            // 4807.038,N means 48 degrees and 7.038 minutes, about 48.1173 degrees. The two digits
            // after the star are a checksum of the sentence, so a changed field needs a new one.
            const std::string gga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
            while (!fin) {
                [[maybe_unused]] auto n = ::write(maitre, gga.data(), gga.size());
                std::this_thread::sleep_for(50ms);
            }
        });
    }
    // The order matters: the flag ends the loop, the join waits for the last write, and only then
    // are the descriptors closed. Closing first could let the thread write to a closed or reused
    // descriptor.
    ~RecepteurPty() {
        fin = true;
        fil.join();
        ::close(esclave);
        ::close(maitre);
    }
    int maitre = -1, esclave = -1;
    std::string port;
    std::atomic<bool> fin{false};
    std::thread fil;
};

// Polls every 10 ms and gives up after about 5 s. The condition is tested before the deadline, so
// one that already holds returns at once.
bool attendre_localisation(const std::function<bool()>& condition) {
    const auto fin = std::chrono::steady_clock::now() + 5s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > fin) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

TEST(CommandesLocalisation, StartSaveEraseAndExitDriveTheReader) {
    // Declared first, hence destroyed last: the ports outlive the core and the reader that uses
    // them.
    RecepteurPty a, b;
    tarvik::test::DossierTemporaire racine;
    Parametres depart = Parametres::par_defaut();
    depart.messagerie.port_gps = a.port;
    // The file has to exist before the core is assembled, since the reader's port is taken from it
    // at start-up.
    racine.ecrire("donnees/parametres.json", parametres_en_json(depart).dump(2));
    auto noyau = assembler_noyau({racine.chemin(), racine / "donnees"}, std::make_shared<test::PontEnregistreur>(), "cle",
                                 std::make_shared<TrousseauMemoire>());
    const auto localisation = noyau->etats().obtenir<Localisation>("localisation", "test");
    // Posts a message as the page would and waits up to 60 s for the answer. The key is the one
    // given to assembler_noyau. The checks are EXPECT because the ASSERT macros cannot be used in
    // a function that returns a value.
    auto appeler = [&](const std::string& nom, const json& arguments) {
        auto r = std::make_shared<test::RepondeurEnregistreur>();
        noyau->poster({"cle", "interface://app/index.html", "main", test::appel_json(nom, arguments, r)});
        EXPECT_TRUE(r->attendre(std::chrono::seconds(60))) << nom;
        EXPECT_FALSE(r->erreur()) << r->erreur().value_or("");
        return r->texte();
    };
    // The reader works alongside the test, so the shared positions are read under their lock,
    // taken and released at each call.
    auto port = [&] {
        std::lock_guard v(localisation->positions->verrou);
        return localisation->positions->gps_port;
    };
    auto latitude = [&]() -> std::optional<double> {
        std::lock_guard v(localisation->positions->verrou);
        if (!localisation->positions->gps_point) return std::nullopt;
        return localisation->positions->gps_point->latitude;
    };

    EXPECT_EQ(port(), a.port) << "started from the settings";
    // The port is known at once, but a point exists only after a sentence has been read, hence the
    // wait.
    ASSERT_TRUE(attendre_localisation([&] { return latitude().has_value(); }));
    const json etat = json::parse(appeler("etat_localisation", json::object()));
    EXPECT_EQ(etat["position"]["source"], "gps");
    EXPECT_EQ(etat["gps_actif"], true);

    Parametres autre = depart;
    // The spaces around the port must be gone from the one the reader reports.
    autre.messagerie.port_gps = " " + b.port + " ";
    appeler("enregistrer_parametres", {{"valeur", parametres_en_json(autre)}});
    EXPECT_EQ(port(), b.port) << "the save restarts the reader on its port";
    EXPECT_TRUE(gps_actif(*localisation));
    ASSERT_TRUE(attendre_localisation([&] { return latitude().has_value(); }));

    appeler("effacer_donnees_personnelles", {{"confirmation", "EFFACER"}});
    // Checked without waiting: once the erasure has answered, the port, the reader and its last
    // point must already be gone.
    EXPECT_EQ(port(), "");
    EXPECT_FALSE(gps_actif(*localisation));
    EXPECT_FALSE(latitude());

    // The erasure stopped the reader, so one is started directly for the exit to find running.
    lancer_lecture_gps(*localisation, a.port);
    ASSERT_TRUE(gps_actif(*localisation));
    arreter_services(noyau->etats());
    EXPECT_FALSE(gps_actif(*localisation));
    // The reader's slot is read under its own lock. The guard is the last local, so it is released
    // before the core is destroyed.
    std::lock_guard v(localisation->verrou_lecteur);
    EXPECT_FALSE(localisation->lecteur) << "the exit takes the reader out and awaits it";
}

// Two device fixes 200 m apart pass the plausibility check only when time
// has passed between them (200 m in 2 s is 100 m/s): --pause makes it pass
// within one run.
TEST(CommandesLocalisation, PauseBetweenTwoCommandsOfOneRun) {
    tarvik::test::DossierTemporaire racine;
    // Ends with a space so that further commands can be appended. The single quotes keep the JSON
    // whole through the shell.
    const std::string debut = tarvik::test::programme_commande() + " --racine " +
                              tarvik::test::guillemets(racine.chemin().string()) +
                              R"( signaler_position_appareil '{"latitude":48.85,"longitude":2.35}' )";
    const std::string saut = R"(signaler_position_appareil '{"latitude":48.8518,"longitude":2.35}')";
    // Both commands share one run, so the second fix is judged against the first, and each prints
    // its answer on its own line.
    EXPECT_EQ(tarvik::test::lancer(debut + saut + " 2>/dev/null").texte, "true\nfalse\n");
    EXPECT_EQ(tarvik::test::lancer(debut + "--pause 2000 " + saut + " 2>/dev/null").texte, "true\ntrue\n");
    // A pause that is not a number ends the program with code 2.
    EXPECT_EQ(tarvik::test::lancer(debut + "--pause x " + saut + " 2>/dev/null").code, 2);
}

}  // namespace
}  // namespace tarvik::app
