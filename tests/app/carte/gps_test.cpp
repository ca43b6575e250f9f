// The GPS reader against a pseudo-terminal pair made here: the reader opens
// the slave as it would a USB receiver, the test writes NMEA to the master
// and reads back from it the line settings the reader chose.
#include "app/carte/gps.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"

namespace tarvik::app {
namespace {

using namespace std::chrono_literals;

const std::string gga_munich = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";

std::string avec_somme(const std::string& corps) {
    unsigned somme = 0;
    for (const char c : corps) somme ^= static_cast<unsigned char>(c);
    char fin[8];
    std::snprintf(fin, sizeof fin, "*%02X", somme);
    return "$" + corps + fin;
}

class PaireGps {
public:
    PaireGps() {
        char nom[256] = {};
        if (::openpty(&maitre_, &esclave_, nom, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
        nom_ = nom;
        // A receiver never waits on its reader: a full queue drops bytes.
        ::fcntl(maitre_, F_SETFL, ::fcntl(maitre_, F_GETFL) | O_NONBLOCK);
    }
    ~PaireGps() {
        fermer_esclave();
        fermer_maitre();
    }
    const std::string& port() const { return nom_; }
    void ecrire(const std::string& octets) const {
        if (maitre_ >= 0) [[maybe_unused]] auto n = ::write(maitre_, octets.data(), octets.size());
    }
    // The speed the reader set, once it has put the line in raw mode; 0 before.
    unsigned bauds() const {
        termios t{};
        if (maitre_ < 0 || ::tcgetattr(maitre_, &t) != 0 || (t.c_lflag & ICANON)) return 0;
        const speed_t v = ::cfgetispeed(&t);
        return v == B9600 ? 9600 : v == B4800 ? 4800 : 1;
    }
    void fermer_maitre() {
        if (maitre_ >= 0) ::close(maitre_);
        maitre_ = -1;
    }
    void fermer_esclave() {
        if (esclave_ >= 0) ::close(esclave_);
        esclave_ = -1;
    }

private:
    int maitre_ = -1, esclave_ = -1;
    std::string nom_;
};

bool attendre_que(const std::function<bool()>& condition, std::chrono::milliseconds delai = 3s) {
    const auto fin = std::chrono::steady_clock::now() + delai;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > fin) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// The error in French, and in English apart.
struct VueGps {
    std::optional<PositionRelevee> point;
    std::optional<std::string> erreur, anglais;
    std::string port;
};

VueGps vue_gps(Localisation& l) {
    std::lock_guard v(l.positions->verrou);
    const auto& e = l.positions->gps_erreur;
    return {l.positions->gps_point, e ? std::optional(e->texte(Langue::francais)) : std::nullopt,
            e ? std::optional(e->texte(Langue::anglais)) : std::nullopt, l.positions->gps_port};
}

// Writes `ligne` every 50 ms until destroyed, as a receiver repeats itself.
class EmetteurGps {
public:
    EmetteurGps(const PaireGps& paire, std::string ligne) : fil_([&paire, ligne, this] {
        while (!fin_) {
            paire.ecrire(ligne);
            std::this_thread::sleep_for(50ms);
        }
    }) {}
    ~EmetteurGps() {
        fin_ = true;
        fil_.join();
    }

private:
    std::atomic<bool> fin_{false};
    std::thread fil_;
};

TEST(LecteurGps, FixesFromTheReceiverWithinOneMeasurement) {
    PaireGps paire;
    tarvik::test::HorlogeFixe horloge(1'700'000'000'000);
    Localisation localisation(horloge);
    lancer_lecture_gps(localisation, "  " + paire.port() + "\n");
    EXPECT_EQ(vue_gps(localisation).port, paire.port()) << "the port is trimmed";
    ASSERT_TRUE(attendre_que([&] { return paire.bauds() == 9600; })) << "raw line at 9600 baud first";
    EXPECT_TRUE(gps_actif(localisation));

    auto attendre_point = [&](double latitude) {
        return attendre_que([&] {
            const auto p = vue_gps(localisation).point;
            return p && std::abs(p->latitude - latitude) < 1e-9;
        });
    };
    paire.ecrire(gga_munich + "\r\n");
    ASSERT_TRUE(attendre_point(48.1173));
    auto p = *vue_gps(localisation).point;
    EXPECT_NEAR(p.longitude, 11.516666666666667, 1e-12);
    EXPECT_EQ(p.altitude, 545.4);
    EXPECT_EQ(p.satellites, 8);
    EXPECT_EQ(p.le_ms, 1'700'000'000'000);
    EXPECT_EQ(p.source, SourcePosition::gps);
    EXPECT_FALSE(p.precision || p.vitesse || p.cap);

    // Same UTC time: the RMC keeps the GGA's altitude and satellites.
    horloge.avancer_ms(1000);
    paire.ecrire(avec_somme("GPRMC,123519,A,4807.000,N,01131.000,E,022.4,084.4,230394,003.1,W") + "\n");
    ASSERT_TRUE(attendre_point(48.116666666666667));
    p = *vue_gps(localisation).point;
    EXPECT_NEAR(*p.vitesse, 11.5235456, 1e-12);
    EXPECT_EQ(p.cap, 84.4);
    EXPECT_EQ(p.altitude, 545.4);
    EXPECT_EQ(p.satellites, 8);
    EXPECT_EQ(p.le_ms, 1'700'000'001'000);

    // A GGA of the same second keeps the RMC's speed and course.
    paire.ecrire(avec_somme("GNGGA,123519,4806.000,N,01131.000,E,1,05,0.9,540.0,M,46.9,M,,") + "\n");
    ASSERT_TRUE(attendre_point(48.1));
    p = *vue_gps(localisation).point;
    EXPECT_EQ(p.satellites, 5);
    EXPECT_NEAR(*p.vitesse, 11.5235456, 1e-12);
    EXPECT_EQ(p.cap, 84.4);

    // The next second's RMC carries nothing over from the previous second.
    paire.ecrire(avec_somme("GLRMC,123520,A,4805.000,N,01131.000,E,,") + "\n");
    ASSERT_TRUE(attendre_point(48.083333333333333));
    p = *vue_gps(localisation).point;
    EXPECT_FALSE(p.altitude || p.satellites || p.vitesse || p.cap);

    // A 600-byte partial line is dropped: the sentence after it stands alone.
    paire.ecrire("$GPGGA," + std::string(593, '9'));
    std::this_thread::sleep_for(400ms);
    paire.ecrire(gga_munich + "\n");
    EXPECT_TRUE(attendre_point(48.1173));

    // Sentences that give no fix leave the last one as it was.
    for (const std::string& ligne : std::vector<std::string>{
             avec_somme("GPGGA,123521,4804.000,N,01131.000,E,0,08,0.9,545.4,M,46.9,M,,"),
          avec_somme("GPRMC,123521,V,4804.000,N,01131.000,E,,"), avec_somme("GPRMC,123521,A,4804.000,s,01131.000,E,,"),
          "$GPGGA,123521,4804.000,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*00"})
        paire.ecrire(ligne + "\r\n");
    paire.ecrire(avec_somme("GPGGA,123522,4803.000,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") + "\r\n");
    EXPECT_TRUE(attendre_point(48.05));
    EXPECT_FALSE(vue_gps(localisation).erreur);
}

TEST(LecteurGps, GarbageAlternatesTheSpeedEveryFourSeconds) {
    PaireGps paire;
    Localisation localisation;
    const std::string muet = "Aucune phrase NMEA reçue sur " + paire.port() + " : est-ce bien un récepteur GPS ?";
    std::optional<EmetteurGps> bruit;
    bruit.emplace(paire, "$GPGGA,bruit*00\r\n\xff\xfe garbage\n");
    lancer_lecture_gps(localisation, paire.port());
    ASSERT_TRUE(attendre_que([&] { return paire.bauds() == 9600; }));
    auto debut = std::chrono::steady_clock::now();
    // The error follows each attempt at 4800 baud, never the first at 9600.
    const struct {
        unsigned bauds;
        std::optional<std::string> erreur;
    } etapes[] = {{4800, std::nullopt}, {9600, muet}, {4800, muet}};
    for (const auto& e : etapes) {
        ASSERT_TRUE(attendre_que([&] { return paire.bauds() == e.bauds; }, 6s)) << e.bauds;
        const auto ecoule = std::chrono::steady_clock::now() - debut;
        EXPECT_GE(ecoule, 3500ms) << e.bauds;
        EXPECT_LE(ecoule, 5500ms) << e.bauds;
        debut = std::chrono::steady_clock::now();
        EXPECT_EQ(vue_gps(localisation).erreur, e.erreur) << e.bauds;
    }
    EXPECT_EQ(vue_gps(localisation).anglais, "No NMEA sentence received on " + paire.port() + ": is it a GPS receiver?");
    // A GGA without a fix still shows a GPS: the error goes, and the speed stays.
    bruit.emplace(paire, avec_somme("GPGGA,1,,,,,0,00,,,M,,M,,") + "\r\n");
    ASSERT_TRUE(attendre_que([&] { return !vue_gps(localisation).erreur; }));
    std::this_thread::sleep_for(4500ms);
    EXPECT_EQ(paire.bauds(), 4800u);
    EXPECT_FALSE(vue_gps(localisation).erreur);
    EXPECT_FALSE(vue_gps(localisation).point);
}

TEST(LecteurGps, UnpluggedReceiverThenAPortThatCannotOpen) {
    // The reader opens a link the test owns, as a stable device name would
    // be: a pseudo-terminal's number may go to another test once closed.
    tarvik::test::DossierTemporaire dossier;
    const std::string lien = (dossier / "gps").string();
    std::optional<PaireGps> paire(std::in_place);
    std::filesystem::create_symlink(paire->port(), lien);
    Localisation localisation;
    lancer_lecture_gps(localisation, lien);
    ASSERT_TRUE(attendre_que([&] { return paire->bauds() == 9600; }));
    paire->ecrire(gga_munich + "\n");
    ASSERT_TRUE(attendre_que([&] { return vue_gps(localisation).point.has_value(); }));
    std::filesystem::remove(lien);
    paire.reset();
    ASSERT_TRUE(attendre_que([&] { return vue_gps(localisation).erreur.has_value(); }));
    EXPECT_EQ(vue_gps(localisation).erreur, "Récepteur GPS débranché de " + lien + ".");
    EXPECT_EQ(vue_gps(localisation).anglais, "GPS receiver unplugged from " + lien + ".");
    const std::string introuvable = "Impossible d'ouvrir le récepteur GPS sur " + lien +
                                    " : ce port n'existe pas. Le récepteur est-il branché ?";
    ASSERT_TRUE(attendre_que([&] { return vue_gps(localisation).erreur == introuvable; }, 5s))
        << vue_gps(localisation).erreur.value_or("");
    EXPECT_TRUE(vue_gps(localisation).point) << "the last fix stays";
    EXPECT_TRUE(gps_actif(localisation));

    // Plugged in again: the next attempt opens it and the error goes.
    paire.emplace();
    std::filesystem::create_symlink(paire->port(), lien);
    ASSERT_TRUE(attendre_que([&] { return paire->bauds() == 9600; }, 5s));
    paire->ecrire(avec_somme("GPGGA,123600,4500.000,N,00500.000,E,1,08,0.9,200.0,M,46.9,M,,") + "\n");
    EXPECT_TRUE(attendre_que([&] {
        const auto vue = vue_gps(localisation);
        return !vue.erreur && vue.point && vue.point->latitude == 45.0;
    }));

    // The reason in the page's words; the system's own text stays out of both.
    const struct {
        std::string port, anglais;
    } cas[] = {{(dossier / "absent").string(), ": there is no such port. Is the receiver plugged in?"},
               {dossier.ecrire("fichier", "$GPGGA\n").string(), ": this is not a serial port."}};
    for (const auto& c : cas) {
        lancer_lecture_gps(localisation, c.port);
        EXPECT_TRUE(attendre_que([&] {
            return vue_gps(localisation).anglais == "Cannot open the GPS receiver on " + c.port + c.anglais;
        })) << vue_gps(localisation).anglais.value_or("");
        const auto francais = vue_gps(localisation).erreur.value_or("");
        EXPECT_EQ(francais.rfind("Impossible d'ouvrir le récepteur GPS sur " + c.port + " : ", 0), 0u) << francais;
        EXPECT_EQ(francais.find("No such file"), std::string::npos) << francais;
        EXPECT_EQ(francais.find("ioctl"), std::string::npos) << francais;
    }
}

// A read that fails with a system error. A pseudo-terminal gives one at
// will: read by a background process of the session it controls, with
// SIGTTIN ignored, it answers EIO. The session is a child's of its own.
TEST(LecteurGps, AReadErrorIsToldAndTheReaderTriesAgain) {
    PaireGps paire;
    const pid_t enfant = ::fork();
    ASSERT_GE(enfant, 0);
    if (enfant == 0) {
        int code = 10;
        if (::setsid() < 0) ::_exit(code);
        const int terminal = ::open(paire.port().c_str(), O_RDWR);
        if (terminal < 0 || ::ioctl(terminal, TIOCSCTTY, 0) != 0) ::_exit(code + 1);
        // Another process group of the session holds the foreground.
        const pid_t premier_plan = ::fork();
        if (premier_plan == 0) {
            ::setpgid(0, 0);
            ::pause();
            ::_exit(0);
        }
        ::setpgid(premier_plan, premier_plan);
        ::signal(SIGTTOU, SIG_IGN);
        ::signal(SIGTTIN, SIG_IGN);
        if (::tcsetpgrp(terminal, premier_plan) != 0) code = 12;
        Localisation localisation;
        if (code == 10) {
            lancer_lecture_gps(localisation, paire.port());
            // The system's cause goes to the log, not into the sentence.
            const std::string attendu = "Récepteur GPS débranché de " + paire.port() + ".";
            // Bytes waiting make the poll answer, then the read fails.
            const bool vu = attendre_que([&] {
                paire.ecrire(gga_munich + "\n");
                return vue_gps(localisation).erreur == attendu;
            }, 5s);
            // The reader keeps its thread and comes back after its pause.
            code = !vu ? 13 : !gps_actif(localisation) ? 14 : !vue_gps(localisation).point ? 0 : 15;
            arreter_lecture_gps(localisation);
        }
        ::kill(premier_plan, SIGKILL);
        ::waitpid(premier_plan, nullptr, 0);
        ::_exit(code);
    }
    int statut = 0;
    ASSERT_EQ(::waitpid(enfant, &statut, 0), enfant);
    ASSERT_TRUE(WIFEXITED(statut));
    // 13: no sentence; 14: the reader ended; 15: a fix
    // came in although every read failed.
    EXPECT_EQ(WEXITSTATUS(statut), 0);
}

TEST(LecteurGps, RestartOnTheSamePortChangesNothingOnAnotherClears) {
    PaireGps a, b;
    Localisation localisation;
    lancer_lecture_gps(localisation, a.port());
    ASSERT_TRUE(attendre_que([&] { return a.bauds() == 9600; }));
    a.ecrire(gga_munich + "\n");
    ASSERT_TRUE(attendre_que([&] { return vue_gps(localisation).point.has_value(); }));

    lancer_lecture_gps(localisation, " " + a.port());
    EXPECT_TRUE(vue_gps(localisation).point) << "same port: the fix stays";
    EXPECT_TRUE(gps_actif(localisation));

    lancer_lecture_gps(localisation, b.port());
    auto vue = vue_gps(localisation);
    EXPECT_EQ(vue.port, b.port());
    EXPECT_FALSE(vue.point || vue.erreur);
    ASSERT_TRUE(attendre_que([&] { return b.bauds() == 9600; }));

    // A reader whose thread has ended is not active, even still in its slot,
    // and a start on its port replaces it.
    b.ecrire(gga_munich + "\n");
    ASSERT_TRUE(attendre_que([&] { return vue_gps(localisation).point.has_value(); }));
    {
        std::lock_guard v(localisation.verrou_lecteur);
        localisation.lecteur->arret->store(true);
    }
    ASSERT_TRUE(attendre_que([&] { return !gps_actif(localisation); }));
    {
        std::lock_guard v(localisation.verrou_lecteur);
        EXPECT_TRUE(localisation.lecteur.has_value());
    }
    lancer_lecture_gps(localisation, b.port());
    EXPECT_TRUE(gps_actif(localisation));
    EXPECT_FALSE(vue_gps(localisation).point);

    // The same port with an error keeps the error.
    tarvik::test::DossierTemporaire dossier;
    const std::string absent = (dossier / "absent").string();
    lancer_lecture_gps(localisation, absent);
    ASSERT_TRUE(attendre_que([&] { return vue_gps(localisation).erreur.has_value(); }));
    const auto erreur = vue_gps(localisation).erreur;
    lancer_lecture_gps(localisation, absent);
    EXPECT_EQ(vue_gps(localisation).erreur, erreur);

    lancer_lecture_gps(localisation, "");
    vue = vue_gps(localisation);
    EXPECT_FALSE(gps_actif(localisation));
    EXPECT_EQ(vue.port, "");
    EXPECT_FALSE(vue.point || vue.erreur);
}

// Positions gpsdecode reads from a log gpsbabel wrote: our reader, fed the
// same log epoch by epoch, must come to the same fix after each one.
TEST(LecteurGps, GpsbabelLogReadAsGpsdecodeReadsIt) {
    tarvik::test::DossierTemporaire dossier;
    const auto gpx = dossier.ecrire("trace.gpx", R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.0" creator="essai" xmlns="http://www.topografix.com/GPX/1/0"><trk><trkseg>
<trkpt lat="48.1173" lon="11.516666"><ele>545.4</ele><time>2024-05-01T10:00:00Z</time><course>84.4</course><speed>11.5235456</speed><fix>3d</fix><sat>8</sat></trkpt>
<trkpt lat="48.1183" lon="11.518666"><ele>547.0</ele><time>2024-05-01T10:00:05Z</time><course>359.9</course><speed>3.2</speed><fix>3d</fix><sat>7</sat></trkpt>
<trkpt lat="-33.8688" lon="-151.2093"><ele>12.5</ele><time>2024-05-01T10:00:10Z</time><course>180</course><speed>0.5</speed><fix>2d</fix><sat>4</sat></trkpt>
<trkpt lat="-33.8698" lon="-151.2103"><time>2024-05-01T10:00:15Z</time></trkpt>
<trkpt lat="-33.8708" lon="-151.2113"><ele>-14</ele><time>2024-05-01T10:00:20Z</time><course>10</course><speed>1</speed><fix>3d</fix><sat>6</sat></trkpt>
<trkpt lat="0.000001" lon="-0.000001"><ele>0</ele><time>2024-05-01T10:00:25Z</time><course>270.5</course><speed>40</speed><fix>3d</fix><sat>12</sat></trkpt>
</trkseg></trk></gpx>
)");
    const auto log = dossier / "trace.nmea";
    using tarvik::test::guillemets;
    ASSERT_EQ(tarvik::test::lancer("gpsbabel -t -i gpx -f " + guillemets(gpx.string()) + " -o nmea -F " +
                                   guillemets(log.string()))
                  .code,
              0)
        << "gpsbabel missing: run scripts/installer";
    const auto decode = tarvik::test::lancer("gpsdecode -j < " + guillemets(log.string()));
    ASSERT_EQ(decode.code, 0) << "gpsdecode (gpsd-clients) missing: run scripts/installer";
    std::map<std::string, nlohmann::json> attendus;  // by NMEA time, "100005.000"
    std::istringstream sortie(decode.texte);
    for (std::string ligne; std::getline(sortie, ligne);) {
        const auto tpv = nlohmann::json::parse(ligne);
        if (tpv.value("class", "") != "TPV" || !tpv.contains("lat")) continue;
        std::string heure = tpv["time"].get<std::string>().substr(11, 12);
        std::erase(heure, ':');
        attendus[heure] = tpv;
    }
    ASSERT_GE(attendus.size(), 3u) << decode.texte;

    std::vector<std::pair<std::string, std::string>> epoques;  // time, lines
    std::ifstream flux(log);
    for (std::string ligne; std::getline(flux, ligne);) {
        if (ligne.starts_with("$GPRMC")) epoques.emplace_back(ligne.substr(7, 10), "");
        ASSERT_FALSE(epoques.empty()) << ligne;
        epoques.back().second += ligne + "\r\n";
    }

    PaireGps paire;
    Localisation localisation;
    lancer_lecture_gps(localisation, paire.port());
    ASSERT_TRUE(attendre_que([&] { return paire.bauds() == 9600; }));
    std::size_t comparees = 0;
    for (const auto& [heure, lignes] : epoques) {
        paire.ecrire(lignes);
        const auto tpv = attendus.find(heure);
        if (tpv == attendus.end()) {
            std::this_thread::sleep_for(300ms);
            continue;
        }
        const nlohmann::json& t = tpv->second;
        auto egal = [&](const std::optional<PositionRelevee>& p) {
            return p && std::abs(p->latitude - t["lat"].get<double>()) < 1e-9 &&
                   std::abs(p->longitude - t["lon"].get<double>()) < 1e-9 && p->altitude &&
                   std::abs(*p->altitude - t["altMSL"].get<double>()) < 1e-3 && p->vitesse &&
                   std::abs(*p->vitesse - t["speed"].get<double>()) < 1e-3 && p->cap &&
                   std::abs(*p->cap - t["track"].get<double>()) < 1e-3;
        };
        EXPECT_TRUE(attendre_que([&] { return egal(vue_gps(localisation).point); }))
            << heure << ": gpsdecode " << t.dump() << ", ours "
            << position_json(vue_gps(localisation).point).dump();
        ++comparees;
    }
    EXPECT_EQ(comparees, attendus.size());
}

}  // namespace
}  // namespace tarvik::app
