// The routing server through zone_atteignable, against the stand-in
// valhalla_service of tests/fakes: what it is started with, when it is
// started again, how its answers and refusals read.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

#include "moteur/carte/itineraires.h"
#include "moteur/commun/pid.h"
#include "tests/app/commandes_kit.h"
#include "tests/kit/chemins.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

using nlohmann::json;
using namespace tarvik::app::test;
namespace fs = std::filesystem;

// A port no one listens on now, from the system.
std::uint16_t port_libre_itineraires() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t l = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &l);
    ::close(s);
    return ntohs(a.sin_port);
}

std::vector<json> lignes_json(const fs::path& chemin) {
    std::vector<json> lignes;
    std::ifstream f(chemin);
    for (std::string l; std::getline(f, l);) lignes.push_back(json::parse(l));
    return lignes;
}

const json zone_polygone = {
    {"type", "FeatureCollection"},
    {"features",
     json::array({{{"type", "Feature"},
                   {"properties", {{"contour", 15}}},
                   {"geometry", {{"type", "Polygon"}, {"coordinates", json::parse("[[[6,45],[6.25,45.125],[6,45]]]")}}}}})}};

class Itineraires : public ::testing::Test {
protected:
    tarvik::test::DossierTemporaire d;
    fs::path racine = d / "racine";
    fs::path donnees = racine / "donnees";
    fs::path tuiles = donnees / "carte/itineraires/reseau/tuiles";
    fs::path travail = d / "travail";
    fs::path enregistrement = d / "enregistrement.jsonl";
    fs::path scenario = d / "scenario.json";
    fs::path journal = donnees / "index/journaux/valhalla.log";
    BancCommandes banc;
    std::shared_ptr<carte::EtatItineraires> etat;

    explicit Itineraires(std::uint16_t port = port_libre_itineraires()) {
        fs::create_directories(tuiles);
        d.ecrire("racine/donnees/carte/itineraires/reseau/valhalla.json", graphe().dump(4));
        fs::create_directories(racine / "outils/valhalla/bin");
        fs::copy_file(tarvik::test::programme_faux_valhalla(), racine / "outils/valhalla/bin/valhalla_service");
        carte::ReglagesItineraires r;
        r.port = port;
        r.dossier_travail = travail;
        etat = std::make_shared<carte::EtatItineraires>(racine, donnees, r);
        banc.etats.enregistrer(etat);
        jouer({{"isochrone", {{"json", zone_polygone}}}});
    }
    ~Itineraires() override { carte::arreter_service_itineraires(*etat); }

    json graphe() const {
        return {{"faux", {{"enregistrement", enregistrement.string()}, {"scenario", scenario.string()}}},
                {"mjolnir", {{"tile_dir", "/ailleurs"}, {"concurrency", 2}, {"logging", {{"color", true}}}}},
                {"additional_data", {{"elevation", "/srtm/"}}},
                {"thor", "pas un objet"}};
    }
    void jouer(const json& s) const { d.ecrire("scenario.json", s.dump()); }

    test::Reponse zone(const json& autres = json::object()) {
        json a = {{"point", {6.0, 45.0}}, {"profil", "pied"}, {"minutes", 15}, {"eviter", json::array()}};
        a.update(autres);
        return banc.appeler("zone_atteignable", a);
    }
    std::vector<json> departs() const {
        std::vector<json> v;
        for (auto& l : lignes_json(enregistrement))
            if (l.contains("argv")) v.push_back(l);
        return v;
    }
    std::vector<std::string> corps() const {
        std::vector<std::string> v;
        for (auto& l : lignes_json(enregistrement))
            if (l.contains("corps")) v.push_back(l["corps"]);
        return v;
    }
    std::optional<std::pair<std::uint32_t, std::uint32_t>> fichier_pid() const {
        return lire_fichier_pid(chemin_fichier_pid(journal));
    }
};

TEST_F(Itineraires, TheServerGetsItsConfigurationAndCommandLine) {
    const auto r = zone();
    ASSERT_FALSE(r.erreur) << *r.erreur;
    const std::string t = tuiles.string(), w = travail.string(), port = std::to_string(etat->reglages.port);
    // Keys sorted at every level, two-space indent, no final line break;
    // the pack's other values kept, a value in the way of an object replaced.
    const std::string attendu = "{\n"
                                "  \"additional_data\": {\n"
                                "    \"elevation\": \"/srtm/\"\n"
                                "  },\n"
                                "  \"faux\": {\n"
                                "    \"enregistrement\": \"" + enregistrement.string() + "\",\n"
                                "    \"scenario\": \"" + scenario.string() + "\"\n"
                                "  },\n"
                                "  \"httpd\": {\n"
                                "    \"service\": {\n"
                                "      \"interrupt\": \"ipc://" + w + "/interrupt\",\n"
                                "      \"listen\": \"tcp://127.0.0.1:" + port + "\",\n"
                                "      \"loopback\": \"ipc://" + w + "/loopback\"\n"
                                "    }\n"
                                "  },\n"
                                "  \"loki\": {\n"
                                "    \"service\": {\n"
                                "      \"proxy\": \"ipc://" + w + "/loki\"\n"
                                "    }\n"
                                "  },\n"
                                "  \"mjolnir\": {\n"
                                "    \"concurrency\": 2,\n"
                                "    \"logging\": {\n"
                                "      \"color\": true,\n"
                                "      \"type\": \"std_out\"\n"
                                "    },\n"
                                "    \"tile_dir\": \"" + t + "\",\n"
                                "    \"tile_extract\": \"" + t + ".tar\",\n"
                                "    \"traffic_extract\": \"\"\n"
                                "  },\n"
                                "  \"odin\": {\n"
                                "    \"service\": {\n"
                                "      \"proxy\": \"ipc://" + w + "/odin\"\n"
                                "    }\n"
                                "  },\n"
                                "  \"thor\": {\n"
                                "    \"service\": {\n"
                                "      \"proxy\": \"ipc://" + w + "/thor\"\n"
                                "    }\n"
                                "  }\n"
                                "}";
    EXPECT_EQ(tarvik::test::lire_texte(travail / "valhalla.json"), attendu);
    const auto d0 = departs();
    ASSERT_EQ(d0.size(), 1u);
    EXPECT_EQ(d0[0]["argv"], json::array({(racine / "outils/valhalla/bin/valhalla_service").string(),
                                          (travail / "valhalla.json").string(), "2"}));
    EXPECT_EQ(d0[0]["configuration"], attendu) << "the server reads what was written";
    struct stat st{};
    ASSERT_EQ(::stat(travail.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the sockets' folder is the user's alone";
    ASSERT_EQ(::stat(journal.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the log may hold the household's positions";
}

TEST_F(Itineraires, OneServerServesTwoRequestsAndANewOneFollowsItsEnd) {
    jouer({{"isochrone", {{"json", zone_polygone}}}, {"sortie_apres", 2}});
    ASSERT_FALSE(zone().erreur);
    const auto premier = fichier_pid();
    ASSERT_TRUE(premier);
    EXPECT_EQ(premier->second, static_cast<std::uint32_t>(::getpid())) << "the child, then the program itself";
    EXPECT_EQ(static_cast<pid_t>(premier->first), etat->processus->pid);
    fs::remove(travail / "valhalla.json");
    ASSERT_FALSE(zone().erreur);
    EXPECT_EQ(departs().size(), 1u);
    EXPECT_FALSE(fs::exists(travail / "valhalla.json")) << "a running server: no new configuration";

    // The fake exits after its second answer; the next call notices and starts another.
    // Waited for without reaping it: the state must see its end itself.
    for (int i = 0; i < 200; ++i) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(premier->first), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::ofstream(journal) << "ancien";
    ASSERT_FALSE(zone().erreur);
    EXPECT_EQ(departs().size(), 2u);
    EXPECT_TRUE(fs::exists(travail / "valhalla.json"));
    EXPECT_EQ(tarvik::test::lire_texte(journal), "") << "the log is emptied at each start";
    const auto second = fichier_pid();
    ASSERT_TRUE(second);
    EXPECT_NE(second->first, premier->first);
    EXPECT_EQ(corps().size(), 3u);

    carte::arreter_service_itineraires(*etat);
    EXPECT_FALSE(fs::exists(chemin_fichier_pid(journal))) << "removed with its child";
    EXPECT_FALSE(etat->processus);
    EXPECT_FALSE(etat->derniere_utilisation);
}

TEST_F(Itineraires, AServerNeverReadyIsKilledAtTheDeadlineAndTheNextCallStartsOver) {
    // The clock moves only by the pauses between probes: 60 s of them.
    std::mutex verrou;
    carte::Instant maintenant{};
    int pauses = 0;
    etat->reglages.maintenant = [&] {
        std::lock_guard g(verrou);
        return maintenant;
    };
    etat->reglages.attendre = [&](std::chrono::milliseconds duree) {
        std::lock_guard g(verrou);
        maintenant += duree;
        ++pauses;
    };
    jouer({{"jamais_pret", true}, {"isochrone", {{"json", zone_polygone}}}});
    const auto r = zone();
    EXPECT_EQ(r.erreur, "Valhalla n'a pas démarré (voir donnees/index/journaux/valhalla.log).");
    EXPECT_EQ(pauses, 300) << "a probe every 200 ms for 60 s";
    EXPECT_FALSE(etat->processus);
    EXPECT_FALSE(fs::exists(chemin_fichier_pid(journal)));
    ASSERT_EQ(departs().size(), 1u);

    jouer({{"isochrone", {{"json", zone_polygone}}}});
    const auto suite = zone();
    ASSERT_FALSE(suite.erreur) << *suite.erreur;
    EXPECT_EQ(departs().size(), 2u);
}

TEST_F(Itineraires, AServerThatExitsAtOnceFailsWithoutWaiting) {
    jouer({{"sortie", 3}});
    const auto debut = std::chrono::steady_clock::now();
    const auto r = zone();
    EXPECT_EQ(r.erreur, "Valhalla n'a pas démarré (voir donnees/index/journaux/valhalla.log).");
    EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(10)) << "not the whole 60 s";
    EXPECT_FALSE(etat->processus);
    EXPECT_FALSE(fs::exists(chemin_fichier_pid(journal)));
}

TEST_F(Itineraires, RefusalsBeforeAnyStart) {
    EXPECT_EQ(zone({{"profil", "hors-piste"}}).erreur, "profil inconnu : hors-piste");
    EXPECT_EQ(zone({{"profil", "Pied"}}).erreur, "profil inconnu : Pied");
    EXPECT_FALSE(fs::exists(enregistrement)) << "nothing started";

    // Two stale zones, named by their packs in the order of the zone ids.
    d.ecrire("racine/donnees/carte/itineraires/reseau/zones/alpes", "Construction du graphe : europe 2026-01-01\n");
    d.ecrire("racine/donnees/carte/itineraires/reseau/zones/bretagne", "Construction du graphe : europe 2026-01-02\n");
    d.ecrire("racine/donnees/carte/itineraires/reseau/zones/corse", "Construction du graphe : europe 2026-03-01\n");
    etat->nom_pack = [](std::string_view temoin) -> std::optional<std::string> {
        if (temoin == "carte/itineraires/reseau/zones/alpes") return "Itinéraires Alpes";
        if (temoin == "carte/itineraires/reseau/zones/bretagne") return "Itinéraires Bretagne";
        return std::nullopt;
    };
    EXPECT_EQ(zone().erreur,
              "Les itinéraires installés viennent de deux versions du réseau routier, qui ne se raccordent plus "
              "entre elles. Retéléchargez « Itinéraires Alpes », « Itinéraires Bretagne » depuis la page Packs "
              "pour calculer de nouveau des trajets.");
    EXPECT_FALSE(fs::exists(enregistrement));
    fs::remove_all(donnees / "carte/itineraires/reseau/zones");

    fs::remove(racine / "outils/valhalla/bin/valhalla_service");
    EXPECT_EQ(zone().erreur, "Valhalla n'est pas installé dans outils/valhalla.");
    fs::remove(donnees / "carte/itineraires/reseau/valhalla.json");
    EXPECT_EQ(zone().erreur, "Le graphe des itinéraires n'est pas encore construit.");
}

TEST_F(Itineraires, AGraphConfigurationThatIsNotJsonGivesTheParsersText) {
    d.ecrire("racine/donnees/carte/itineraires/reseau/valhalla.json", "{\"mjolnir\": ");
    const auto r = zone();
    ASSERT_TRUE(r.erreur);
    EXPECT_NE(r.erreur->find("JSON"), std::string::npos) << *r.erreur;
    EXPECT_FALSE(fs::exists(enregistrement));
}

TEST_F(Itineraires, TheIsochroneRequestAsSent) {
    ASSERT_FALSE(zone({{"eviter", json::parse("[[[1,2],[3,4]]]")}}).erreur);
    ASSERT_FALSE(zone({{"profil", "voiture"}, {"minutes", 4294967295u},
                       {"eviter", json::parse("[[[1,2],[3,4],[5,6.5]],[[0,0],[1,0],[1,1],[0,0]]]")}})
                     .erreur);
    const auto c = corps();
    ASSERT_EQ(c.size(), 2u);
    // A polygon of two points is left out; 15 minutes are written 15, not 15.0.
    EXPECT_EQ(c[0], R"({"contours":[{"time":15}],"costing":"pedestrian","denoise":0.5,"exclude_polygons":[],)"
                    R"("generalize":50,"locations":[{"lat":45.0,"lon":6.0}],"polygons":true})");
    EXPECT_EQ(json::parse(c[1])["exclude_polygons"], json::parse("[[[1,2],[3,4],[5,6.5],[1,2]],[[0,0],[1,0],[1,1],[0,0]]]"))
        << "every ring closed, once";
    EXPECT_EQ(json::parse(c[1])["costing"], "auto");
    EXPECT_NE(c[1].find(R"("time":4294967295)"), std::string::npos);
}

TEST_F(Itineraires, AnswersAndRefusalsAsTheyRead) {
    const json multi = {{"features", json::array({{{"geometry", json::parse(
                                                                   R"({"type":"MultiPolygon","coordinates":[[[[6,45],[6.5,45.25],[6,45]]],[[[7.0,46],[7.1,46.1e0],[7,46]]]]})")}}})}};
    struct Cas {
        json reponse;
        std::optional<std::string> resultat, erreur;
    };
    const std::vector<Cas> cas = {
        {{{"json", zone_polygone}}, R"({"coordinates":[[[6,45],[6.25,45.125],[6,45]]],"type":"Polygon"})", {}},
        {{{"json", multi}},
         R"({"coordinates":[[[[6,45],[6.5,45.25],[6,45]]],[[[7.0,46],[7.1,46.1],[7,46]]]],"type":"MultiPolygon"})", {}},
        {{{"json", {{"features", json::array()}}}}, {}, "Aucune zone calculée depuis ce point."},
        {{{"json", {{"features", json::array({{{"geometry", nullptr}}})}}}}, {}, "Aucune zone calculée depuis ce point."},
        {{{"json", json::object()}}, {}, "Aucune zone calculée depuis ce point."},
        {{{"statut", 400}, {"json", {{"error", "No suitable edges near location"}, {"error_code", 171}}}},
         {},
         "No suitable edges near location"},
        {{{"statut", 400}, {"brut", ""}}, {}, "calcul impossible"},
        {{{"statut", 500}, {"json", {{"error", 171}}}}, {}, "calcul impossible"},
        {{{"statut", 400}, {"brut", "<html>"}}, {}, "calcul impossible"},
    };
    for (const Cas& c : cas) {
        jouer({{"isochrone", c.reponse}});
        const auto r = zone();
        if (c.resultat) {
            ASSERT_FALSE(r.erreur) << *r.erreur;
            EXPECT_EQ(r.resultat, json(*c.resultat)) << "a JSON string holding the geometry";
        } else {
            EXPECT_EQ(r.erreur, c.erreur) << c.reponse;
        }
    }
    jouer({{"isochrone", {{"brut", "pas du JSON"}}}});
    const auto r = zone();
    ASSERT_TRUE(r.erreur);
    EXPECT_NE(r.erreur->find("JSON"), std::string::npos) << "the parser's text: " << *r.erreur;
    EXPECT_EQ(departs().size(), 1u) << "refusals leave the server running";
}

// On the program's own port: one test at a time, as the other fixed ports.
class PortsFixesItineraires : public Itineraires {
protected:
    PortsFixesItineraires() : Itineraires(8095) {}
};

TEST_F(PortsFixesItineraires, AListenerAlreadyOnThePortIsRefusedAndReceivesNothing) {
    EXPECT_EQ(etat->reglages.port, 8095) << "the default";
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    const int oui = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &oui, sizeof oui);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(8095);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << "8095 already taken on this machine";
    ASSERT_EQ(::listen(s, 8), 0);
    const auto r = zone();
    EXPECT_EQ(r.erreur, "Le port 127.0.0.1:8095 du calcul d'itinéraires est déjà pris par un autre programme : "
                        "Valhalla n'est pas lancé.");
    EXPECT_LT(::accept(s, nullptr, nullptr), 0) << "no connection reached the listener";
    EXPECT_EQ(errno, EAGAIN);
    EXPECT_FALSE(fs::exists(enregistrement)) << "no server started";
    ::close(s);
    ASSERT_FALSE(zone().erreur) << "the port freed, the server starts";
}

}  // namespace
}  // namespace tarvik::app
