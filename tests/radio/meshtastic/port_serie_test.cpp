// The serial port against a module on the far end of a real line (a pty
// pair and the Node fake, module_sur_pty.h), and its double.
#include "radio/meshtastic/port_serie.h"
#include "radio/meshtastic/port_serie_essai.h"

#include "radio/meshtastic/client.h"
#include "radio/meshtastic/trames.h"
#include "tests/kit/kit.h"
#include "tests/radio/meshtastic/module_sur_pty.h"
#include "tests/radio/octets_essai.h"

#include <sys/resource.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tarvik::radio::meshtastic {
namespace {

using essai::ModuleSurPty;
using essai::operator+;
using nlohmann::json;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr std::uint32_t noeud_module = essai::noeud_module_pty;

// What the station reads from the port until `fin` accepts a message, or
// 5 s have passed.
std::vector<DepuisRadio> lire_jusqu_a(PortSerie& port, const std::function<bool(const DepuisRadio&)>& fin) {
    std::vector<DepuisRadio> recus;
    // Kept outside the loop so that a frame split between two reads is completed by the next one.
    // It is local to the call: whatever follows the accepted message in the same read is lost, so
    // the tests provoke one answer, read it, then provoke the next.
    Octets tampon;
    std::uint8_t bloc[lecture_port_max];
    const auto limite = steady_clock::now() + milliseconds(5000);
    while (steady_clock::now() < limite) {
        // A quiet port returns 0 after about 20 ms, which paces this loop without a sleep. A lost
        // line throws and ends the test.
        const std::size_t n = port.lire(bloc);
        tampon.insert(tampon.end(), bloc, bloc + n);
        for (const Octets& charge : couper_trames(tampon)) {
            recus.push_back(decoder_depuis_radio(charge));
            if (fin(recus.back())) return recus;
        }
    }
    // Running out of time fails the test but still returns what came.
    ADD_FAILURE() << "nothing ended the read after " << recus.size() << " messages";
    return recus;
}

template <typename T>
bool est(const DepuisRadio& d) {
    return std::holds_alternative<T>(d);
}

// Makes the stop condition for lire_jusqu_a. T cannot be deduced, so the caller names it, as in
// premier<ConfigFinie>().
template <typename T>
std::function<bool(const DepuisRadio&)> premier() {
    return [](const DepuisRadio& d) { return est<T>(d); };
}

// The port opened on the fake, woken, and configured under `id`.
std::unique_ptr<PortSerie> configure(ModuleSurPty& module, std::uint32_t id) {
    auto port = ouvrir_port_serie(module.lien());
    reveiller_module(*port, id);
    // Reads the whole configuration away, so that the next message a test reads answers its own
    // request.
    lire_jusqu_a(*port, premier<ConfigFinie>());
    return port;
}

TEST(PortSerieModule, LeModuleRéveilléDonneSaConfiguration) {
    for (const bool licencie : {false, true}) {
        SCOPED_TRACE(licencie);
        ModuleSurPty module;
        // Set before the port is opened, so that the configuration sent on waking already carries
        // it.
        module.commande(licencie ? "licencie true" : "licencie false");
        auto port = ouvrir_port_serie(module.lien());
        reveiller_module(*port, 0xC0FFEE42);

        // The wake report is awaited first because attendre moves the reports it passes over into
        // vus; asking for toRadio first would put this one out of reach.
        ASSERT_TRUE(module.attendre([](const json& j) { return j.contains("reveil"); }));
        const auto demande = module.attendre([](const json& j) { return j.contains("toRadio"); });
        ASSERT_TRUE(demande);
        // 3237998146 is 0xC0FFEE42. Its top bit is set, so an id handled as signed on the way
        // would come back negative.
        EXPECT_EQ((*demande)["toRadio"], json::parse(R"({"wantConfigId":3237998146})"));

        const auto recus = lire_jusqu_a(*port, premier<ConfigFinie>());
        // The count must hold before the fixed indexes below are used. std::get also throws if a
        // message is of another variant, so the order is checked too.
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
    // Error 0 is the success case and arrives as a Routage message just like a failure. The ids
    // are 70 and 73, so an answer left from the first pass cannot be taken for the second.
    for (const std::uint32_t erreur : {0u, 3u}) {
        module.commande("erreur_routage " + std::to_string(erreur));
        const std::uint32_t id = 70 + erreur;
        ecrire_trame_module(*port, encoder_vers_radio({.to = autre, .id = id, .portnum = port_prive, .payload = {1, 2},
                                                       .hop_limit = 3, .want_ack = true}));
        const auto r = lire_jusqu_a(*port, premier<Routage>());
        EXPECT_EQ(std::get<Routage>(r.back()).request_id, id);
        EXPECT_EQ(std::get<Routage>(r.back()).erreur, erreur);
    }
    // The second commande may already have moved the first packet's report into vus, so only the
    // destination, the same in both passes, is compared.
    const auto ecrit = module.attendre([](const json& j) { return j.contains("toRadio") && j["toRadio"].contains("packet"); });
    ASSERT_TRUE(ecrit);
    EXPECT_EQ((*ecrit)["toRadio"]["packet"]["to"], autre);

    // Addressed to the module's own number, with want_response set, to get the session key back in
    // an admin packet whose request_id is 90.
    ecrire_trame_module(*port, encoder_vers_radio({.to = noeud_module, .id = 90, .portnum = port_admin,
                                                   .payload = demander_cle_session(), .want_response = true}));
    const auto admin = lire_jusqu_a(*port, premier<PaquetRadio>());
    const auto& reponse = std::get<PaquetRadio>(admin.back());
    EXPECT_EQ(reponse.portnum, port_admin);
    EXPECT_EQ(reponse.request_id, 90u);
    EXPECT_EQ(extraire_cle_session(reponse.payload), (Octets{1, 2, 3, 4, 5, 6, 7, 8}));

    module.commande("redemarrer");
    lire_jusqu_a(*port, premier<Redemarrage>());

    // commande waits for the report naming the first word only, here "telemetrie"; the sender
    // number and the JSON after it are for the fake.
    module.commande(R"(telemetrie 4660 {"time":1700000000,"deviceMetrics":{"batteryLevel":80,"voltage":3.9}})");
    const auto t = std::get<PaquetRadio>(lire_jusqu_a(*port, premier<PaquetRadio>()).back());
    EXPECT_EQ(t.portnum, port_telemetrie);
    EXPECT_EQ(t.from, 4660u);
    const auto mesures = decoder_telemetrie(t.payload);
    EXPECT_EQ(mesures.temps, 1700000000u);
    // Stops here if there is no battery block, since the next line dereferences it.
    ASSERT_TRUE(mesures.batterie);
    EXPECT_EQ(mesures.batterie->niveau, 80);

    module.commande(R"(position 4660 {"latitudeI":481234567,"longitudeI":23456789,"altitude":35,"time":1700000000})");
    const auto p = std::get<PaquetRadio>(lire_jusqu_a(*port, premier<PaquetRadio>()).back());
    EXPECT_EQ(p.portnum, port_position);
    // Coordinates stay integers in units of 1e-7 degree: 481234567 is 48.1234567.
    EXPECT_EQ(decoder_position(p.payload), (PositionNoeud{481234567, 23456789, 35, 1700000000}));
    // Covers the reports passed over so far, which is where an error nobody waited for would have
    // gone.
    for (const json& j : module.vus) EXPECT_FALSE(j.contains("erreur")) << j;
}

TEST(PortSerieModule, LeCâbleDébranchéSeVoitDèsLaLectureEtRebranchéSeRouvre) {
    ModuleSurPty module;
    auto port = configure(module, 2);
    module.debrancher();
    // A pulled-out device reads 0 bytes at once, as a quiet one does after
    // 20 ms: taken for quiet, it would have its reader spin.
    std::uint8_t bloc[lecture_port_max];
    EXPECT_EQ(test::message_de([&] { port->lire(bloc); }), liaison_serie_perdue);
    // Read a second time because the loss must last: a reader that calls again must not see a
    // quiet port.
    EXPECT_EQ(test::message_de([&] { port->lire(bloc); }), liaison_serie_perdue);
    EXPECT_EQ(test::message_de([&] { ecrire_trame_module(*port, encoder_battement()); }), liaison_serie_perdue);

    // Plugged in again: the old port stays dead, the path opens the new line.
    module.brancher();
    EXPECT_EQ(test::message_de([&] { port->lire(bloc); }), liaison_serie_perdue);
    // The new port is opened and configured before the assignment destroys the old one, so the two
    // exist together for a moment.
    port = configure(module, 4);
    ecrire_trame_module(*port, encoder_vers_radio({.to = 5, .id = 6, .portnum = port_prive, .want_ack = true}));
    EXPECT_EQ(std::get<Routage>(lire_jusqu_a(*port, premier<Routage>()).back()).request_id, 6u);
}

TEST(PortSerieModule, UnModuleQuiNeLitPlusNeRetientPasLÉcriture) {
    ModuleSurPty module;
    auto port = configure(module, 5);
    module.commande("sourd");
    // Once the line's buffers are full a write waits for room, then gives up.
    const Octets charge(longueur_trame_max, 0x55);
    const auto debut = steady_clock::now();
    std::string erreur = test::sans_erreur;
    // The count only bounds the loop; the first error is what ends it. Without a bound, a port
    // that dropped bytes silently would keep the test going forever.
    for (int i = 0; i < 4096 && erreur == test::sans_erreur; ++i)
        erreur = test::message_de([&] { ecrire_trame_module(*port, charge); });
    EXPECT_EQ(erreur, liaison_serie_perdue);
    // Allows one full write delay, plus margin for the writes that filled the line.
    EXPECT_LT(steady_clock::now() - debut, milliseconds(3 * delai_ecriture_port_ms));
}

// User and system time of the calling thread alone, so work done by other threads does not count
// against the port.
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
    // Fifty reads of 20 ms should take about 1 s. The bounds below are 0.95 s, for timer rounding,
    // and 2 s, for a busy machine.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(port->lire(bloc), 0u);
    const double duree = std::chrono::duration<double>(steady_clock::now() - debut).count();
    EXPECT_GE(duree, 50 * 0.020 * 0.95);
    EXPECT_LT(duree, 50 * 0.020 * 2.0);
    // Elapsed time alone would not tell waiting from spinning for 20 ms; under 1 % of processor
    // time does.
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
    // The missing path fails at opening. The plain file opens but is not a terminal, so it fails
    // at the settings step. Only the start of the message is compared, as the rest is the system's
    // own wording.
    for (const Cas& c : {Cas{absent, "ouverture de " + absent + ": "}, Cas{fichier, "réglage de " + fichier + ": "}})
        EXPECT_EQ(test::message_de([&] { ouvrir_port_serie(c.chemin); }).rfind(c.debut, 0), 0u) << c.chemin;
}

TEST(PortSerie, LeRéveilPuisLaDemandeDeConfiguration) {
    PortSerieEssai port;
    reveiller_module(port, 300);
    // The wake bytes come first, then a single frame: 94 C3, length 00 03, and the three-byte
    // request for id 300 (18 AC 02).
    EXPECT_EQ(port.ecrits, (Octets(32, 0xC3) + Octets{0x94, 0xC3, 0x00, 0x03} + demander_config_module(300)));
    // One flush for the whole sequence, not one for each write.
    EXPECT_EQ(port.vidages, 1u);

    // A failing write is the attempt's own error, word for word.
    PortSerieEssai debranche;
    debranche.debranche = true;
    EXPECT_EQ(test::message_de([&] { reveiller_module(debranche, 1); }), liaison_serie_perdue);
    PortSerieEssai refuse;
    // A text unlike the lost-line message, to show that the port's error passes through unchanged
    // and is not replaced by liaison_serie_perdue.
    refuse.echec_ecriture = "écriture sur /dev/ttyUSB0: Broken pipe";
    EXPECT_EQ(test::message_de([&] { reveiller_module(refuse, 1); }), *refuse.echec_ecriture);
}

}  // namespace
}  // namespace tarvik::radio::meshtastic
