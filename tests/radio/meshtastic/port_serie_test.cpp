// The serial port against a module on the far end of a real line: a
// pseudo-terminal pair whose master side is held by the Node fake
// (tests/fakes/module-meshtastic/serie.mjs, over Meshtastic's published
// classes) and whose slave side the port opens through a link, as it would
// a module's device. Closing the master is the cable pulled out.
#include "radio/meshtastic/port_serie.h"
#include "radio/meshtastic/port_serie_essai.h"

#include "radio/meshtastic/client.h"
#include "radio/meshtastic/trames.h"
#include "tests/kit/chemins.h"
#include "tests/kit/kit.h"
#include "tests/radio/octets_essai.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace tarvik::radio::meshtastic {
namespace {

using essai::operator+;
using nlohmann::json;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr std::uint32_t noeud_module = 0x0A1B2C3D;

void brut(int fd) {
    termios t{};
    ASSERT_EQ(::tcgetattr(fd, &t), 0);
    ::cfmakeraw(&t);
    ASSERT_EQ(::tcsetattr(fd, TCSANOW, &t), 0);
}

// The fake module on the master of a fresh pty pair, its commands on its
// standard input and its reports read back from its standard output.
class ModuleSurPty {
public:
    ModuleSurPty() {
        int maitre = -1;
        if (::openpty(&maitre, &esclave_, nullptr, nullptr, nullptr) != 0) {
            ADD_FAILURE() << "openpty";
            return;
        }
        // Raw on both ends, or the line would echo the station's own bytes.
        brut(maitre);
        brut(esclave_);
        ::fcntl(maitre, F_SETFD, FD_CLOEXEC);
        ::fcntl(esclave_, F_SETFD, FD_CLOEXEC);
        std::filesystem::create_symlink(::ptsname(maitre), lien());

        int vers_enfant[2];
        int depuis_enfant[2];
        if (::pipe2(vers_enfant, O_CLOEXEC) != 0 || ::pipe2(depuis_enfant, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe2";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, vers_enfant[0], 0);
        posix_spawn_file_actions_adddup2(&actions, depuis_enfant[1], 1);
        posix_spawn_file_actions_adddup2(&actions, maitre, 3);
        const std::string node = test::programme_node();
        const std::string script = test::faux_module_meshtastic() + "/serie.mjs";
        const std::string numero = std::to_string(noeud_module);
        std::vector<char*> argv{const_cast<char*>(node.c_str()), const_cast<char*>(script.c_str()),
                                const_cast<char*>(numero.c_str()), nullptr};
        const int r = ::posix_spawn(&pid_, node.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(vers_enfant[0]);
        ::close(depuis_enfant[1]);
        // The child alone holds the master now: its end is the unplug.
        ::close(maitre);
        entree_ = vers_enfant[1];
        sortie_ = depuis_enfant[0];
        if (r != 0) {
            pid_ = -1;
            ADD_FAILURE() << "node could not start";
            return;
        }
        EXPECT_TRUE(attendre([](const json& j) { return j.contains("pret"); }))
            << "the fake module did not start (node_modules missing? run scripts/installer)";
    }

    ~ModuleSurPty() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        for (int fd : {esclave_, entree_, sortie_})
            if (fd >= 0) ::close(fd);
    }

    std::string lien() const { return (dossier_ / "module").string(); }

    // Sends one command and waits until the fake has taken it.
    void commande(const std::string& ligne) {
        envoyer(ligne);
        const std::string mot = ligne.substr(0, ligne.find(' '));
        EXPECT_TRUE(attendre([&](const json& j) { return j.value("fait", "") == mot; })) << ligne;
    }

    // The fake's next report that `voulu` accepts, the others on the way
    // kept in `vus`; nothing after 5 s.
    std::optional<json> attendre(const std::function<bool(const json&)>& voulu) {
        const auto fin = steady_clock::now() + milliseconds(5000);
        for (;;) {
            for (std::size_t nl; (nl = lu_.find('\n')) != std::string::npos;) {
                json j = json::parse(lu_.substr(0, nl), nullptr, false);
                lu_.erase(0, nl + 1);
                if (voulu(j)) return j;
                vus.push_back(std::move(j));
            }
            const auto reste = std::chrono::duration_cast<milliseconds>(fin - steady_clock::now()).count();
            if (reste <= 0) return std::nullopt;
            pollfd p{sortie_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(reste)) <= 0) return std::nullopt;
            char bloc[4096];
            const ssize_t n = ::read(sortie_, bloc, sizeof bloc);
            if (n <= 0) return std::nullopt;
            lu_.append(bloc, static_cast<std::size_t>(n));
        }
    }

    // The cable pulled out: the fake closes the master and ends.
    void debrancher() {
        envoyer("debrancher");
        int statut = -1;
        ASSERT_EQ(::waitpid(pid_, &statut, 0), pid_);
        pid_ = -1;
        EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0);
    }

    std::vector<json> vus;

private:
    void envoyer(const std::string& ligne) {
        const std::string l = ligne + "\n";
        ASSERT_EQ(::write(entree_, l.data(), l.size()), static_cast<ssize_t>(l.size()));
    }

    test::DossierTemporaire dossier_;
    int esclave_ = -1;  // kept open so the line stays up until the master goes
    pid_t pid_ = -1;
    int entree_ = -1;
    int sortie_ = -1;
    std::string lu_;
};

// What the station reads from the port until `fin` accepts a message, or
// 5 s have passed.
std::vector<DepuisRadio> lire_jusqu_a(PortSerie& port, const std::function<bool(const DepuisRadio&)>& fin) {
    std::vector<DepuisRadio> recus;
    Octets tampon;
    std::uint8_t bloc[lecture_port_max];
    const auto limite = steady_clock::now() + milliseconds(5000);
    while (steady_clock::now() < limite) {
        const std::size_t n = port.lire(bloc);
        tampon.insert(tampon.end(), bloc, bloc + n);
        for (const Octets& charge : couper_trames(tampon)) {
            recus.push_back(decoder_depuis_radio(charge));
            if (fin(recus.back())) return recus;
        }
    }
    ADD_FAILURE() << "nothing ended the read after " << recus.size() << " messages";
    return recus;
}

template <typename T>
bool est(const DepuisRadio& d) {
    return std::holds_alternative<T>(d);
}

template <typename T>
std::function<bool(const DepuisRadio&)> premier() {
    return [](const DepuisRadio& d) { return est<T>(d); };
}

// The port opened on the fake, woken, and configured under `id`.
std::unique_ptr<PortSerie> configure(ModuleSurPty& module, std::uint32_t id) {
    auto port = ouvrir_port_serie(module.lien());
    reveiller_module(*port, id);
    lire_jusqu_a(*port, premier<ConfigFinie>());
    return port;
}

TEST(PortSerieModule, LeModuleRéveilléDonneSaConfiguration) {
    for (const bool licencie : {false, true}) {
        SCOPED_TRACE(licencie);
        ModuleSurPty module;
        module.commande(licencie ? "licencie true" : "licencie false");
        auto port = ouvrir_port_serie(module.lien());
        reveiller_module(*port, 0xC0FFEE42);

        ASSERT_TRUE(module.attendre([](const json& j) { return j.contains("reveil"); }));
        const auto demande = module.attendre([](const json& j) { return j.contains("toRadio"); });
        ASSERT_TRUE(demande);
        EXPECT_EQ((*demande)["toRadio"], json::parse(R"({"wantConfigId":3237998146})"));

        const auto recus = lire_jusqu_a(*port, premier<ConfigFinie>());
        ASSERT_EQ(recus.size(), 5u);
        EXPECT_EQ(std::get<MonNoeud>(recus[0]).noeud, noeud_module);
        const auto& info = std::get<InfoNoeud>(recus[1]);
        EXPECT_EQ(info.noeud, noeud_module);
        EXPECT_EQ(info.nom, "Module d'essai");
        EXPECT_EQ(info.licencie, licencie);
        const auto& canal = std::get<Canal>(recus[2]);
        EXPECT_TRUE(canal.primaire);
        EXPECT_EQ(canal.index, 0u);
        EXPECT_EQ(canal.reglages.cle, Octets{1});
        EXPECT_FALSE(std::get<ConfigLora>(recus[3]).lora.empty());
        EXPECT_EQ(std::get<ConfigFinie>(recus[4]).id, 0xC0FFEE42u);
    }
}

TEST(PortSerieModule, RéponsesDeRoutageCléDeSessionEtAnnoncesDuModule) {
    ModuleSurPty module;
    auto port = configure(module, 1);

    // One packet per routing error the test chooses; the module answers each by its id.
    const std::uint32_t autre = 0x11223344;
    for (const std::uint32_t erreur : {0u, 3u}) {
        module.commande("erreur_routage " + std::to_string(erreur));
        const std::uint32_t id = 70 + erreur;
        ecrire_trame_module(*port, encoder_vers_radio({.to = autre, .id = id, .portnum = port_prive, .payload = {1, 2},
                                                       .hop_limit = 3, .want_ack = true}));
        const auto r = lire_jusqu_a(*port, premier<Routage>());
        EXPECT_EQ(std::get<Routage>(r.back()).request_id, id);
        EXPECT_EQ(std::get<Routage>(r.back()).erreur, erreur);
    }
    const auto ecrit = module.attendre([](const json& j) { return j.contains("toRadio") && j["toRadio"].contains("packet"); });
    ASSERT_TRUE(ecrit);
    EXPECT_EQ((*ecrit)["toRadio"]["packet"]["to"], autre);

    ecrire_trame_module(*port, encoder_vers_radio({.to = noeud_module, .id = 90, .portnum = port_admin,
                                                   .payload = demander_cle_session(), .want_response = true}));
    const auto admin = lire_jusqu_a(*port, premier<PaquetRadio>());
    const auto& reponse = std::get<PaquetRadio>(admin.back());
    EXPECT_EQ(reponse.portnum, port_admin);
    EXPECT_EQ(reponse.request_id, 90u);
    EXPECT_EQ(extraire_cle_session(reponse.payload), (Octets{1, 2, 3, 4, 5, 6, 7, 8}));

    module.commande("redemarrer");
    lire_jusqu_a(*port, premier<Redemarrage>());

    module.commande(R"(telemetrie 4660 {"time":1700000000,"deviceMetrics":{"batteryLevel":80,"voltage":3.9}})");
    const auto t = std::get<PaquetRadio>(lire_jusqu_a(*port, premier<PaquetRadio>()).back());
    EXPECT_EQ(t.portnum, port_telemetrie);
    EXPECT_EQ(t.from, 4660u);
    const auto mesures = decoder_telemetrie(t.payload);
    EXPECT_EQ(mesures.temps, 1700000000u);
    ASSERT_TRUE(mesures.batterie);
    EXPECT_EQ(mesures.batterie->niveau, 80);

    module.commande(R"(position 4660 {"latitudeI":481234567,"longitudeI":23456789,"altitude":35,"time":1700000000})");
    const auto p = std::get<PaquetRadio>(lire_jusqu_a(*port, premier<PaquetRadio>()).back());
    EXPECT_EQ(p.portnum, port_position);
    EXPECT_EQ(decoder_position(p.payload), (PositionNoeud{481234567, 23456789, 35, 1700000000}));
    for (const json& j : module.vus) EXPECT_FALSE(j.contains("erreur")) << j;
}

TEST(PortSerieModule, LeCâbleDébranchéSeVoitDèsLaLecture) {
    ModuleSurPty module;
    auto port = configure(module, 2);
    module.debrancher();
    // A pulled-out device reads 0 bytes at once, as a quiet one does after
    // 20 ms: taken for quiet, it would have its reader spin.
    std::uint8_t bloc[lecture_port_max];
    EXPECT_EQ(test::message_de([&] { port->lire(bloc); }), liaison_serie_perdue);
    EXPECT_EQ(test::message_de([&] { port->lire(bloc); }), liaison_serie_perdue);
    EXPECT_EQ(test::message_de([&] { ecrire_trame_module(*port, encoder_battement()); }), liaison_serie_perdue);
}

double secondes_processeur() {
    rusage u{};
    ::getrusage(RUSAGE_THREAD, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

TEST(PortSerieModule, UnPortSilencieuxAttendVingtMillisecondesParLecture) {
    ModuleSurPty module;
    auto port = configure(module, 3);
    std::uint8_t bloc[lecture_port_max];
    const double cpu = secondes_processeur();
    const auto debut = steady_clock::now();
    for (int i = 0; i < 50; ++i) EXPECT_EQ(port->lire(bloc), 0u);
    const double duree = std::chrono::duration<double>(steady_clock::now() - debut).count();
    EXPECT_GE(duree, 50 * 0.020 * 0.95);
    EXPECT_LT(duree, 50 * 0.020 * 2.0);
    EXPECT_LT((secondes_processeur() - cpu) / duree, 0.01);
}

TEST(PortSerie, OuvertureRefusée) {
    test::DossierTemporaire dossier;
    const std::string absent = (dossier / "absent").string();
    const std::string fichier = dossier.ecrire("fichier", "x").string();
    struct Cas {
        std::string chemin;
        std::string debut;
    };
    for (const Cas& c : {Cas{absent, "ouverture de " + absent + ": "}, Cas{fichier, "réglage de " + fichier + ": "}})
        EXPECT_EQ(test::message_de([&] { ouvrir_port_serie(c.chemin); }).rfind(c.debut, 0), 0u) << c.chemin;
}

TEST(PortSerie, LeRéveilPuisLaDemandeDeConfiguration) {
    PortSerieEssai port;
    reveiller_module(port, 300);
    EXPECT_EQ(port.ecrits, (Octets(32, 0xC3) + Octets{0x94, 0xC3, 0x00, 0x03} + demander_config_module(300)));
    EXPECT_EQ(port.vidages, 1u);

    // A failing write is the attempt's own error, word for word.
    PortSerieEssai debranche;
    debranche.debranche = true;
    EXPECT_EQ(test::message_de([&] { reveiller_module(debranche, 1); }), liaison_serie_perdue);
    PortSerieEssai refuse;
    refuse.echec_ecriture = "écriture sur /dev/ttyUSB0: Broken pipe";
    EXPECT_EQ(test::message_de([&] { reveiller_module(refuse, 1); }), *refuse.echec_ecriture);
}

}  // namespace
}  // namespace tarvik::radio::meshtastic
