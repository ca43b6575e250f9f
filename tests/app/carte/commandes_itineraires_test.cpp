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
#include <cmath>
#include <fstream>
#include <mutex>
#include <thread>

#include "moteur/carte/itineraires.h"
#include "moteur/carte/relief.h"
#include "moteur/commun/pid.h"
#include "tests/app/commandes_kit.h"
#include "tests/kit/chemins.h"
#include "tests/kit/kit.h"
#include "tests/kit/relief.h"

namespace tarvik::app {
namespace {

using nlohmann::json;
using namespace tarvik::app::test;
namespace fs = std::filesystem;

// A port no one listens on now, from the system.
std::uint16_t port_libre_itineraires() {
    // The port field stays zero from the empty initialiser, so bind lets the system choose a port
    // and getsockname reads the choice back. The socket neither listens nor connects, so once
    // closed it leaves nothing behind that would keep the server from binding the same port.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t l = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &l);
    ::close(s);
    // The socket address holds the port in network byte order; it is turned back before being
    // handed out as a plain number.
    return ntohs(a.sin_port);
}

// Reads one JSON document per line. A file that does not exist yields an empty list, because the
// first getline fails at once, so a test can count starts before any server has run. A line that
// is not JSON throws and fails the test.
std::vector<json> lignes_json(const fs::path& chemin) {
    std::vector<json> lignes;
    std::ifstream f(chemin);
    for (std::string l; std::getline(f, l);) lignes.push_back(json::parse(l));
    return lignes;
}

// The coordinates are parsed from text so that 6 stays an integer and 6.25 a float. The isochrone
// tests compare the returned geometry as text, where 6 and 6.0 differ.
const json zone_polygone = {
    {"type", "FeatureCollection"},
    {"features",
     json::array({{{"type", "Feature"},
                   {"properties", {{"contour", 15}}},
                   {"geometry", {{"type", "Polygon"}, {"coordinates", json::parse("[[[6,45],[6.25,45.125],[6,45]]]")}}}}})}};

// Gives each test its own installation under a temporary folder, with a pack configuration, a copy
// of the fake server and a service state registered with the command bench. The fields are
// initialised in declaration order, each path being built from those above it, so d must come
// first; it is also destroyed last.
class Itineraires : public ::testing::Test {
protected:
    tarvik::test::DossierTemporaire d;
    fs::path racine = d / "racine";
    fs::path donnees = racine / "donnees";
    fs::path tuiles = donnees / "carte/itineraires/reseau/tuiles";
    fs::path travail = d / "travail";
    // Written by the fake server, one line per event: a start carries "argv" and "configuration",
    // a request carries "corps". While no server has started the file does not exist, which the
    // refusal tests rely on.
    fs::path enregistrement = d / "enregistrement.jsonl";
    fs::path scenario = d / "scenario.json";
    fs::path journal = donnees / "index/journaux/valhalla.log";
    BancCommandes banc;
    std::shared_ptr<carte::EtatItineraires> etat;

    // Without an argument the port is picked at run time, so these tests do not compete for one
    // fixed number. The fake program goes where the state looks for valhalla_service, and a
    // scenario with a valid zone is in place before the first call.
    explicit Itineraires(std::uint16_t port = port_libre_itineraires()) {
        fs::create_directories(tuiles);
        d.ecrire("racine/donnees/carte/itineraires/reseau/valhalla.json", graphe().dump(4));
        // copy_file does not create parent folders, so the destination folder has to exist first.
        fs::create_directories(racine / "outils/valhalla/bin");
        fs::copy_file(tarvik::test::programme_faux_valhalla(), racine / "outils/valhalla/bin/valhalla_service");
        carte::ReglagesItineraires r;
        r.port = port;
        r.dossier_travail = travail;
        etat = std::make_shared<carte::EtatItineraires>(racine, donnees, r);
        banc.etats.enregistrer(etat);
        jouer({{"isochrone", {{"json", zone_polygone}}}});
    }
    // The destructor body runs before the members are destroyed, so the child is stopped while its
    // folders still exist. Without it, a test that leaves a server running would leave a process
    // behind, still holding its port.
    ~Itineraires() override { carte::arreter_service_itineraires(*etat); }

    // The pack's own configuration, with one value for each way of merging: "/ailleurs" must be
    // overwritten by the real tiles folder, "concurrency" and "color" must survive, and the string
    // under "thor" must give way to an object. The "faux" section has to pass through untouched,
    // since it tells the fake where to record and which scenario to play.
    json graphe() const {
        return {{"faux", {{"enregistrement", enregistrement.string()}, {"scenario", scenario.string()}}},
                {"mjolnir", {{"tile_dir", "/ailleurs"}, {"concurrency", 2}, {"logging", {{"color", true}}}}},
                {"additional_data", {{"elevation", "/srtm/"}}},
                {"thor", "pas un objet"}};
    }
    // Replaces the whole scenario, so whatever an earlier call set is gone. The fake takes up the
    // new text without a restart, which lets one running server give a different answer to each
    // request of a test.
    void jouer(const json& s) const { d.ecrire("scenario.json", s.dump()); }

    // update replaces top-level keys, so a test names just the arguments that differ. For example,
    // {"profil": "voiture"} keeps the point, the 15 minutes and the empty list of zones to avoid.
    test::Reponse zone(const json& autres = json::object()) {
        json a = {{"point", {6.0, 45.0}}, {"profil", "pied"}, {"minutes", 15}, {"eviter", json::array()}};
        a.update(autres);
        return banc.appeler("zone_atteignable", a);
    }
    // One entry per process started: the size of this list is how the tests tell a reused server
    // from a new one.
    std::vector<json> departs() const {
        std::vector<json> v;
        for (auto& l : lignes_json(enregistrement))
            if (l.contains("argv")) v.push_back(l);
        return v;
    }
    // The request bodies in the order received, kept as raw text so that a test can check how a
    // number is written and not just its value.
    std::vector<std::string> corps() const {
        std::vector<std::string> v;
        for (auto& l : lignes_json(enregistrement))
            if (l.contains("corps")) v.push_back(l["corps"]);
        return v;
    }
    // The first number is the server's process id, the second that of the program which started
    // it.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> fichier_pid() const {
        return lire_fichier_pid(chemin_fichier_pid(journal));
    }
};

// Compares the written configuration as exact text, so a change of key order, indentation or
// merging shows up here. The pack's "/ailleurs" must have become the installed tiles folder, and
// "logging" must gain a type beside the colour setting it already had.
TEST_F(Itineraires, TheServerGetsItsConfigurationAndCommandLine) {
    const auto r = zone();
    ASSERT_FALSE(r.erreur) << *r.erreur;
    // The port was chosen in the constructor, so the expected text takes it from the state's
    // settings.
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
    // The mask 0777 keeps the permission bits and drops the file type, which st_mode also holds.
    struct stat st{};
    ASSERT_EQ(::stat(travail.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the sockets' folder is the user's alone";
    ASSERT_EQ(::stat(journal.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the log may hold the household's positions";
}

// Follows one server through its life: started by the first call, reused by the second, ended by
// itself, replaced on the third and stopped by hand. The checks depend on this order, as each
// count includes the earlier calls.
TEST_F(Itineraires, OneServerServesTwoRequestsAndANewOneFollowsItsEnd) {
    jouer({{"isochrone", {{"json", zone_polygone}}}, {"sortie_apres", 2}});
    ASSERT_FALSE(zone().erreur);
    const auto premier = fichier_pid();
    ASSERT_TRUE(premier);
    EXPECT_EQ(premier->second, static_cast<std::uint32_t>(::getpid())) << "the child, then the program itself";
    EXPECT_EQ(static_cast<pid_t>(premier->first), etat->processus->pid);
    // A start writes this file. With it removed, its absence after the next call shows that the
    // running server was reused.
    fs::remove(travail / "valhalla.json");
    ASSERT_FALSE(zone().erreur);
    EXPECT_EQ(departs().size(), 1u);
    EXPECT_FALSE(fs::exists(travail / "valhalla.json")) << "a running server: no new configuration";

    // The fake exits after its second answer; the next call notices and starts another.
    // Waited for without reaping it: the state must see its end itself.
    for (int i = 0; i < 200; ++i) {
        // With WNOHANG, waitid also returns 0 when the child is still running and leaves si_pid at
        // zero, hence the cleared structure and the second test. WNOWAIT leaves the ended child
        // waitable; a plain wait would consume its status before the state could read it. The loop
        // gives up after 200 pauses of 20 ms, about 4 s.
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(premier->first), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Puts known text in the log, so that finding it empty after the restart shows it was
    // truncated and not merely unused. The temporary stream closes at the end of the statement,
    // before the next call.
    std::ofstream(journal) << "ancien";
    ASSERT_FALSE(zone().erreur);
    EXPECT_EQ(departs().size(), 2u);
    EXPECT_TRUE(fs::exists(travail / "valhalla.json"));
    EXPECT_EQ(tarvik::test::lire_texte(journal), "") << "the log is emptied at each start";
    const auto second = fichier_pid();
    ASSERT_TRUE(second);
    EXPECT_NE(second->first, premier->first);
    // Three calls, three bodies: the request that found the server gone reached the new one, once.
    EXPECT_EQ(corps().size(), 3u);

    // The fixture's destructor calls this again, so stopping has to accept a state that no longer
    // holds a child.
    carte::arreter_service_itineraires(*etat);
    EXPECT_FALSE(fs::exists(chemin_fichier_pid(journal))) << "removed with its child";
    EXPECT_FALSE(etat->processus);
    EXPECT_FALSE(etat->derniere_utilisation);
}

// Replaces the clock and the pauses, so the one-minute deadline is reached without a minute of
// real waiting. The failed start must leave nothing that would hinder the next call.
TEST_F(Itineraires, AServerNeverReadyIsKilledAtTheDeadlineAndTheNextCallStartsOver) {
    // The clock moves only by the pauses between probes: 60 s of them.
    std::mutex verrou;
    carte::Instant maintenant{};
    int pauses = 0;
    // Time stands still between pauses: however long a probe really takes, it does not count
    // against the deadline.
    etat->reglages.maintenant = [&] {
        std::lock_guard g(verrou);
        return maintenant;
    };
    // Moves the clock forward instead of sleeping. After n pauses of 200 ms it reads n × 200 ms,
    // so the 300th brings it to 60,000 ms, the deadline.
    etat->reglages.attendre = [&](std::chrono::milliseconds duree) {
        std::lock_guard g(verrou);
        maintenant += duree;
        ++pauses;
    };
    jouer({{"jamais_pret", true}, {"isochrone", {{"json", zone_polygone}}}});
    const auto r = zone();
    EXPECT_EQ(r.erreur, "Valhalla n'a pas démarré (voir donnees/index/journaux/valhalla.log).");
    EXPECT_EQ(pauses, 300) << "a probe every 200 ms for 60 s";
    // The killed child is forgotten and its pid file removed; otherwise the next call could take
    // the dead server for a running one.
    EXPECT_FALSE(etat->processus);
    EXPECT_FALSE(fs::exists(chemin_fichier_pid(journal)));
    // A single start is recorded: the failing call does not try a second time by itself.
    ASSERT_EQ(departs().size(), 1u);

    jouer({{"isochrone", {{"json", zone_polygone}}}});
    const auto suite = zone();
    ASSERT_FALSE(suite.erreur) << *suite.erreur;
    EXPECT_EQ(departs().size(), 2u);
}

// Keeps the real clock, unlike the deadline test. The message is the same in both cases, so the
// time elapsed is what shows that the child's early end was noticed.
TEST_F(Itineraires, AServerThatExitsAtOnceFailsWithoutWaiting) {
    jouer({{"sortie", 3}});
    const auto debut = std::chrono::steady_clock::now();
    const auto r = zone();
    EXPECT_EQ(r.erreur, "Valhalla n'a pas démarré (voir donnees/index/journaux/valhalla.log).");
    EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(10)) << "not the whole 60 s";
    EXPECT_FALSE(etat->processus);
    EXPECT_FALSE(fs::exists(chemin_fichier_pid(journal)));
}

// Goes through the refusals in the order they are checked, clearing one obstacle to reach the
// next. The fake writes its record as it starts, so the missing file shows that no process was
// launched.
TEST_F(Itineraires, RefusalsBeforeAnyStart) {
    EXPECT_EQ(zone({{"profil", "hors-piste"}}).erreur, "profil inconnu : hors-piste");
    // Profile names are matched with their case.
    EXPECT_EQ(zone({{"profil", "Pied"}}).erreur, "profil inconnu : Pied");
    EXPECT_FALSE(fs::exists(enregistrement)) << "nothing started";

    // Two stale zones, named by their packs in the order of the zone ids.
    d.ecrire("racine/donnees/carte/itineraires/reseau/zones/alpes", "Construction du graphe : europe 2026-01-01\n");
    d.ecrire("racine/donnees/carte/itineraires/reseau/zones/bretagne", "Construction du graphe : europe 2026-01-02\n");
    d.ecrire("racine/donnees/carte/itineraires/reseau/zones/corse", "Construction du graphe : europe 2026-03-01\n");
    // Receives the path of a zone's file relative to the data folder and gives the name of its
    // pack. The zone "corse" has the latest date, so it is not stale and the message does not name
    // it; it has no name here either.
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
    // The version refusal comes before the check for the program, so the zones must go before the
    // next message can appear.
    fs::remove_all(donnees / "carte/itineraires/reseau/zones");

    fs::remove(racine / "outils/valhalla/bin/valhalla_service");
    EXPECT_EQ(zone().erreur, "Valhalla n'est pas installé dans outils/valhalla.");
    // The program is still missing at this point, so the graph's message shows that the graph is
    // checked before the program.
    fs::remove(donnees / "carte/itineraires/reseau/valhalla.json");
    EXPECT_EQ(zone().erreur, "Le graphe des itinéraires n'est pas encore construit.");
}

// The text stops in the middle of an object. Just the word "JSON" is looked for, since the rest of
// the message belongs to the parser. The configuration is read before the launch, so no server is
// started.
TEST_F(Itineraires, AGraphConfigurationThatIsNotJsonGivesTheParsersText) {
    d.ecrire("racine/donnees/carte/itineraires/reseau/valhalla.json", "{\"mjolnir\": ");
    const auto r = zone();
    ASSERT_TRUE(r.erreur);
    EXPECT_NE(r.erreur->find("JSON"), std::string::npos) << *r.erreur;
    EXPECT_FALSE(fs::exists(enregistrement));
}

TEST_F(Itineraires, TheIsochroneRequestAsSent) {
    ASSERT_FALSE(zone({{"eviter", json::parse("[[[1,2],[3,4]]]")}}).erreur);
    // 4294967295 is the largest 32-bit unsigned value and must reach the server unchanged. Of the
    // two rings, the first is open and the second already ends on its first point.
    ASSERT_FALSE(zone({{"profil", "voiture"}, {"minutes", 4294967295u},
                       {"eviter", json::parse("[[[1,2],[3,4],[5,6.5]],[[0,0],[1,0],[1,1],[0,0]]]")}})
                     .erreur);
    const auto c = corps();
    ASSERT_EQ(c.size(), 2u);
    // A polygon of two points is left out; 15 minutes are written 15, not 15.0.
    EXPECT_EQ(c[0], R"({"contours":[{"time":15}],"costing":"pedestrian","denoise":0.5,"exclude_polygons":[],)"
                    R"("generalize":50,"locations":[{"lat":45.0,"lon":6.0}],"polygons":true})");
    // The open ring ended on [5,6.5], so its first point [1,2] is added at the end; the closed one
    // must not receive a second [0,0]. Comparing parsed values lets 1 and 1.0 count as equal.
    EXPECT_EQ(json::parse(c[1])["exclude_polygons"], json::parse("[[[1,2],[3,4],[5,6.5],[1,2]],[[0,0],[1,0],[1,1],[0,0]]]"))
        << "every ring closed, once";
    EXPECT_EQ(json::parse(c[1])["costing"], "auto");
    // Searches the raw text, because a parsed comparison would also accept the number written as a
    // float.
    EXPECT_NE(c[1].find(R"("time":4294967295)"), std::string::npos);
}

// Plays each answer against the same server, changing the scenario between calls, and checks the
// geometry or the message that comes out.
TEST_F(Itineraires, AnswersAndRefusalsAsTheyRead) {
    // Mixes 7.0 and 7 in one ring: the geometry is returned as text, so each number must keep its
    // kind, and 46.1e0 comes out as 46.1.
    const json multi = {{"features", json::array({{{"geometry", json::parse(
                                                                   R"({"type":"MultiPolygon","coordinates":[[[[6,45],[6.5,45.25],[6,45]]],[[[7.0,46],[7.1,46.1e0],[7,46]]]]})")}}})}};
    // Each case fills either resultat or erreur, and the loop picks its checks by whether resultat
    // is set.
    struct Cas {
        json reponse;
        std::optional<std::string> resultat, erreur;
    };
    // An empty list, a null geometry and a missing "features" all read as no zone. On a refusal
    // the server's "error" is used when it is a string with something in it, its blanks folded:
    // "No path\nfound " becomes "No path found". An empty body, HTML, a number or mere blanks fall
    // back to "calcul impossible".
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
        {{{"statut", 400}, {"json", {{"error", "No path\nfound "}}}}, {}, "No path found"},
        {{{"statut", 400}, {"json", {{"error", " \n"}}}}, {}, "calcul impossible"},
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
    // A server that sends without end is cut off long before the deadline.
    etat->reglages.delai_requete = std::chrono::seconds(20);
    jouer({{"isochrone", {{"sans_fin", true}}}});
    const auto debut = std::chrono::steady_clock::now();
    EXPECT_EQ(zone().erreur, "Réponse du calcul d'itinéraires trop longue (16 Mo au plus).");
    // The request is allowed 20 s here, so an end in under 10 s can be put down to the size limit
    // and not to the timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(10));
    // No status is given, so this counts as a successful answer, and text that is not JSON yields
    // the parser's message. The same kind of body under status 400 gives "calcul impossible"
    // above.
    jouer({{"isochrone", {{"brut", "pas du JSON"}}}});
    const auto r = zone();
    ASSERT_TRUE(r.erreur);
    EXPECT_NE(r.erreur->find("JSON"), std::string::npos) << "the parser's text: " << *r.erreur;
    EXPECT_EQ(departs().size(), 1u) << "refusals leave the server running";
}

// Great-circle distance in metres from degrees, worked out apart from the engine. The off-trail
// test compares serialised numbers, so the constants and the order of the operations must match
// the engine's down to the last digit.
double haversine_m(double lon1, double lat1, double lon2, double lat2) {
    const double r = 0.017453292519943295;
    const double a = std::pow(std::sin((lat2 - lat1) * r / 2), 2) +
                     std::cos(lat1 * r) * std::cos(lat2 * r) * std::pow(std::sin((lon2 - lon1) * r / 2), 2);
    return 12742017.6 * std::asin(std::sqrt(a));
}

// Shapes encoded by python3-polyline at precision 6.
const char* const forme_p0_p1 = "_sqytA_wemJg^g^g^g^";  // (6, 45), (6.0005, 45.0005), (6.001, 45.001)
const char* const forme_courte = "_sqytA_wemJo}@o}@";    // (6, 45), (6.001, 45.001)
// Starts on the point where forme_courte ends, so the two can serve as consecutive legs and their
// shared point arrives twice from the server.
const char* const forme_suite = "oqsytAougmJo}@_|B";     // (6.001, 45.001), (6.003, 45.002)

// Adds what the route command needs to the fixture: the relief state beside the routing one, and
// requests read back as JSON.
class Routes : public Itineraires {
protected:
    // The folder holds no tile at this point. The relief test writes one later, so the relief must
    // look there when asked and not when built.
    Routes() { banc.etats.enregistrer(std::make_shared<carte::Relief>(donnees / "carte/relief")); }
    test::Reponse route(const json& arguments) { return banc.appeler("calculer_itineraire", arguments); }
    // Bodies in the order received, so back() is the request of the latest call.
    std::vector<json> requetes() const {
        std::vector<json> v;
        for (const auto& c : corps()) v.push_back(json::parse(c));
        return v;
    }
};

// Removes the graph, the tiles and the program altogether: a route made of off-trail legs alone
// must succeed without them.
TEST_F(Routes, OffTrailNeedsNoServerNorGraph) {
    fs::remove_all(donnees / "carte");
    fs::remove_all(racine / "outils");
    const auto r = route({{"points", {{6.0, 45.0}, {6.01, 45.01}}}, {"profils", {"hors-piste"}}});
    ASSERT_FALSE(r.erreur) << *r.erreur;
    // Off trail is counted at 3 km/h. These points are about 1.36 km apart, which gives about
    // 1,634 s.
    const double km = haversine_m(6.0, 45.0, 6.01, 45.01) / 1000, s = km / 3 * 3600;
    // The ordered type keeps the keys as they stand in the text; plain json would sort them and
    // hide a change of order.
    const auto o = nlohmann::ordered_json::parse(r.texte);
    std::vector<std::string> cles;
    for (const auto& [cle, v] : o.items()) cles.push_back(cle);
    EXPECT_EQ(cles, (std::vector<std::string>{"longueur_km", "duree_s", "coordonnees", "etapes", "troncons", "ferry",
                                              "denivele_positif_m", "denivele_negatif_m", "profil_altitude",
                                              "duree_relief_s"}));
    EXPECT_DOUBLE_EQ(o["longueur_km"].get<double>(), km);
    EXPECT_DOUBLE_EQ(o["duree_s"].get<double>(), s);
    EXPECT_EQ(o["coordonnees"].dump(), json::parse("[[6.0,45.0],[6.01,45.01]]").dump());
    const auto& e = o["etapes"][0];
    // Compared as text, so the order of the fields, the nulls and the exact digits of both numbers
    // all count.
    EXPECT_EQ(e.dump(), nlohmann::ordered_json({{"instruction", "Hors piste, en ligne droite jusqu'au point suivant."},
                                                {"longueur_km", km}, {"duree_s", s}, {"type_manoeuvre", 0},
                                                {"debut_indice", 0}, {"fin_indice", 1}, {"voie", nullptr},
                                                {"sortie_rond_point", nullptr}, {"ferry", false}, {"hors_piste", true}})
                            .dump());
    EXPECT_EQ(o["troncons"].dump(), nlohmann::ordered_json::array({{{"profil", "hors-piste"}, {"longueur_km", km},
                                                                    {"duree_s", s}, {"debut", 0}}})
                                        .dump());
    EXPECT_EQ(o["etapes"].size(), 1u);
    // The searched text ends with the closing brace, so it also fixes these fields as the last
    // ones. With no tile installed, the climb and the adjusted duration are null while the
    // altitude profile is an empty list.
    EXPECT_NE(r.texte.find(R"("ferry":false,"denivele_positif_m":null,"denivele_negatif_m":null,"profil_altitude":[],"duree_relief_s":null})"),
              std::string::npos)
        << "nulls written, never left out";
    EXPECT_FALSE(fs::exists(enregistrement));
}

// Profile i covers the leg from point i to point i + 1. Neighbouring legs with the same profile
// share one request, and the pieces are then joined into one line whose indices run from start to
// end.
TEST_F(Routes, RunsOfEqualProfilesAndTheJoinsOfTheirLegs) {
    // "pied" then "hors-piste": one request of two locations, then the
    // straight leg from the point the routed one ended on.
    jouer({{"route", {{"json", {{"trip", {{"legs", json::array({{{"shape", forme_p0_p1},
                                                               {"maneuvers", json::parse(R"([{"type":1,"instruction":"Partez.","length":0.15,"time":100,"begin_shape_index":0,"end_shape_index":2}])")},
                                                               {"summary", {{"length", 0.15}, {"time", 100}}}}})}}}}}}}});
    auto r = route({{"points", {{6.0, 45.0}, {6.001, 45.001}, {6.002, 45.001}}}, {"profils", {"pied", "hors-piste"}}});
    ASSERT_FALSE(r.erreur) << *r.erreur;
    auto q = requetes();
    ASSERT_EQ(q.size(), 1u);
    // The third point belongs to the off-trail leg and must not be sent to the server.
    EXPECT_EQ(q[0]["locations"], json::parse(R"([{"lon":6.0,"lat":45.0},{"lon":6.001,"lat":45.001}])"));
    EXPECT_EQ(q[0]["costing"], "pedestrian");
    EXPECT_EQ(q[0]["units"], "kilometers");
    auto& o = *r.resultat;
    // The routed shape ends on [6.001,45.001], where the straight leg begins; that point appears
    // once.
    EXPECT_EQ(o["coordonnees"], json::parse("[[6.0,45.0],[6.0005,45.0005],[6.001,45.001],[6.002,45.001]]"));
    ASSERT_EQ(o["troncons"].size(), 2u);
    EXPECT_EQ(o["troncons"][0]["profil"], "pied");
    EXPECT_EQ(o["troncons"][1]["profil"], "hors-piste");
    // The routed part fills indices 0 to 2, so the straight leg starts at 2, the shared point, and
    // ends at 3.
    EXPECT_EQ(o["troncons"][1]["debut"], 2);
    EXPECT_EQ(o["etapes"][1]["debut_indice"], 2);
    EXPECT_EQ(o["etapes"][1]["fin_indice"], 3);
    EXPECT_DOUBLE_EQ(o["longueur_km"].get<double>(), 0.15 + haversine_m(6.001, 45.001, 6.002, 45.001) / 1000);

    // "voiture", "voiture": one request of three locations, two legs.
    jouer({{"route", {{"json", {{"trip", {{"legs", json::array({
        {{"shape", forme_courte}, {"maneuvers", json::parse(R"([{"type":1,"begin_shape_index":0,"end_shape_index":1}])")},
         {"summary", {{"length", 1.5}, {"time", 90}}}},
        {{"shape", forme_suite}, {"maneuvers", json::parse(R"([{"type":266,"begin_shape_index":0,"end_shape_index":1,"street_names":["D 1075","N 85"],"roundabout_exit_count":258}])")},
         {"summary", {{"length", 2.5}, {"time", 150}}}}})}}}}}}}});
    r = route({{"points", {{6.0, 45.0}, {6.001, 45.001}, {6.003, 45.002}}}, {"profils", {"voiture", "voiture"}}});
    ASSERT_FALSE(r.erreur) << *r.erreur;
    q = requetes();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[1]["locations"].size(), 3u);
    EXPECT_EQ(q[1]["costing"], "auto");
    EXPECT_EQ(r.resultat->at("coordonnees"), json::parse("[[6.0,45.0],[6.001,45.001],[6.003,45.002]]"))
        << "the joint point once";
    // A single request still gives one section per leg, each with its own length and duration.
    EXPECT_EQ(r.resultat->at("troncons"),
              json::parse(R"([{"profil":"voiture","longueur_km":1.5,"duree_s":90,"debut":0},{"profil":"voiture","longueur_km":2.5,"duree_s":150,"debut":1}])"));
    const auto& e = r.resultat->at("etapes")[1];
    // The server numbers each leg's points from 0. The second leg starts at index 1 of the joined
    // line, so its 0 and 1 become 1 and 2.
    EXPECT_EQ(e["debut_indice"], 1);
    EXPECT_EQ(e["fin_indice"], 2);
    // The manoeuvre has two street names; the first is kept.
    EXPECT_EQ(e["voie"], "D 1075");
    // 258 is 256 + 2, so 2 remains.
    EXPECT_EQ(e["sortie_rond_point"], 2) << "the low 8 bits";
    // Cut to its low byte like the exit count: 266 is 256 + 10.
    EXPECT_EQ(e["type_manoeuvre"], 10);
    EXPECT_DOUBLE_EQ(r.resultat->at("longueur_km").get<double>(), 4.0);
    EXPECT_DOUBLE_EQ(r.resultat->at("duree_s").get<double>(), 240);
}

// The arguments are checked as a whole before anything is sent. A single point with one profile
// gets the message about start and arrival, not the one about counts, so that check comes first.
// In the last case the unknown profile is the second one: the valid leg before it must not start a
// server.
TEST_F(Routes, RefusedBeforeAnyRequest) {
    const std::vector<std::pair<json, std::string>> cas = {
        {{{"points", {{6, 45}, {6.1, 45}, {6.2, 45}, {6.3, 45}}}, {"profils", {"pied", "velo"}}},
         "Il faut un profil par tronçon : 3 tronçons, 2 profils."},
        {{{"points", {{6, 45}}}, {"profils", {"pied"}}}, "Il faut un départ et une arrivée."},
        {{{"points", {{6, 45}, {6.1, 45}, {6.2, 45}}}, {"profils", {"pied", "avion"}}}, "profil inconnu : avion"},
    };
    for (const auto& [arguments, erreur] : cas) EXPECT_EQ(route(arguments).erreur, erreur) << arguments;
    EXPECT_FALSE(fs::exists(enregistrement));
}

TEST_F(Routes, ZonesToAvoidAndTheContextOfARefusal) {
    jouer({{"route", {{"statut", 400}, {"json", {{"error", "No path could be found for input"}}}}}});
    const json points = {{6.0, 45.0}, {6.001, 45.001}};
    // The added context depends on the caller having given zones, even though the two-point
    // polygon is dropped and the request carries an empty list.
    EXPECT_EQ(route({{"points", points}, {"profils", {"pied"}}, {"eviter", json::parse("[[[1,2],[3,4]]]")}}).erreur,
              "aucun trajet ne contourne les zones de danger: No path could be found for input");
    EXPECT_EQ(requetes().back()["exclude_polygons"], json::array()) << "a two-point polygon is left out";
    EXPECT_EQ(route({{"points", points}, {"profils", {"pied"}}}).erreur, "No path could be found for input");
}

// The answer has no legs, which is accepted; what matters here is the body sent.
TEST_F(Routes, CostingOptionsByFlag) {
    jouer({{"route", {{"json", {{"trip", {{"legs", json::array()}}}}}}}});
    const json points = {{6.0, 45.0}, {6.001, 45.001}};
    struct Cas {
        const char* profil;
        bool ferries, axes;
        const char* options;
    };
    // Each flag acts through the options of the profile's own costing, and without flags the
    // object is sent empty. The expected texts include the closing braces, so an extra option
    // would make the search fail.
    const std::vector<Cas> cas = {
        {"pied", true, false, R"("costing_options":{"pedestrian":{"use_ferry":0.0}})"},
        {"pied", false, false, R"("costing_options":{})"},
        {"pied", false, true, R"("costing_options":{"pedestrian":{"use_tracks":1.0,"walkway_factor":0.7}})"},
        {"velo", false, true, R"("costing_options":{"bicycle":{"use_roads":0.1}})"},
        {"voiture", false, true, R"("costing_options":{"auto":{"use_highways":0.0}})"},
        {"voiture", true, true, R"("costing_options":{"auto":{"use_ferry":0.0,"use_highways":0.0}})"},
    };
    for (const Cas& c : cas) {
        ASSERT_FALSE(route({{"points", points}, {"profils", {c.profil}}, {"eviterFerries", c.ferries},
                            {"eviterGrandsAxes", c.axes}})
                         .erreur);
        EXPECT_NE(corps().back().find(c.options), std::string::npos) << c.profil << " " << corps().back();
    }
    ASSERT_FALSE(route({{"points", points}, {"profils", {"pied"}}, {"eviterFerries", nullptr}}).erreur);
    EXPECT_NE(corps().back().find(R"("costing_options":{})"), std::string::npos) << "null counts as false";
}

// One ferry crossing told in several steps, played for each language. The step of type 29 carries
// no travel type, yet it must count as part of the crossing.
TEST_F(Routes, AFerryWarnedOnceClampedIndicesAndTheLanguage) {
    jouer({{"route", {{"json", {{"trip", {{"legs", json::array({{{"shape", forme_p0_p1},
        {"maneuvers", json::parse(R"([{"type":1,"instruction":"Partez.","begin_shape_index":0,"end_shape_index":1},
            {"type":28,"instruction":"Embarquez.","begin_shape_index":1,"end_shape_index":1,"travel_type":"ferry"},
            {"type":2,"instruction":"Naviguez.","travel_type":"ferry","begin_shape_index":1,"end_shape_index":2},
            {"type":29,"instruction":"Débarquez.","begin_shape_index":2,"end_shape_index":2},
            {"type":4,"instruction":"Arrivée.","begin_shape_index":2,"end_shape_index":50}])")},
        {"summary", {{"length", 1}, {"time", 2}}}}})}}}}}}}});
    const json points = {{6.0, 45.0}, {6.001, 45.001}};
    struct Cas {
        std::optional<std::string> langue;
        const char* language;
        const char* avertissement;
    };
    // The English variants all become en-US; another language, or none given, becomes fr-FR. The
    // server's own instruction is kept and the warning follows it in the chosen language.
    const std::vector<Cas> cas = {
        {"en-GB", "en-US", "Embarquez. Ferry crossing: service not guaranteed in an emergency."},
        {"en-US", "en-US", "Embarquez. Ferry crossing: service not guaranteed in an emergency."},
        {"en", "en-US", "Embarquez. Ferry crossing: service not guaranteed in an emergency."},
        {"de", "fr-FR", "Embarquez. Traversée en ferry : service non garanti en crise."},
        {"fr", "fr-FR", "Embarquez. Traversée en ferry : service non garanti en crise."},
        {std::nullopt, "fr-FR", "Embarquez. Traversée en ferry : service non garanti en crise."},
    };
    for (const Cas& c : cas) {
        json a = {{"points", points}, {"profils", {"pied"}}};
        // Without a language the key is left out altogether, not sent as null.
        if (c.langue) a["langue"] = *c.langue;
        const auto r = route(a);
        ASSERT_FALSE(r.erreur) << *r.erreur;
        EXPECT_EQ(requetes().back()["language"], c.language);
        const auto& e = r.resultat->at("etapes");
        EXPECT_EQ(e[1]["instruction"], c.avertissement);
        EXPECT_EQ(e[2]["instruction"], "Naviguez.") << "only the first step of a crossing";
        EXPECT_EQ(e[3]["instruction"], "Débarquez.");
        EXPECT_EQ(e[2]["ferry"], true);
        EXPECT_EQ(e[3]["ferry"], true);
        EXPECT_EQ(e[4]["ferry"], false);
        // One ferry step is enough to mark the whole route.
        EXPECT_EQ(r.resultat->at("ferry"), true);
        EXPECT_EQ(e[4]["debut_indice"], 2);
        // The shape has three points, so the 50 sent by the server becomes 2. An index past the
        // line would point a reader of the result outside the coordinates.
        EXPECT_EQ(e[4]["fin_indice"], 2) << "clamped to the line's last index";
    }
    // This instruction is written by the program and not by the server, so it has to follow the
    // language on its own.
    const auto hors = route({{"points", points}, {"profils", {"hors-piste"}}, {"langue", "en-GB"}});
    EXPECT_EQ(hors.resultat->at("etapes")[0]["instruction"], "Off trail, in a straight line to the next waypoint.");
}

TEST_F(Routes, TheRouteTaskAddsTheReliefItCrosses) {
    // 80 m west of column 840 (6.7°), 130 m east of it.
    tarvik::test::tuile_gdal_de(donnees / "carte/relief", 45, 6, 1201,
                                [](int, int c) -> std::int16_t { return c < 840 ? 80 : 130; });
    // Runs due east across the step. A tile of 1201 columns spans one degree, so 6.7° falls on
    // column 0.7 × 1200 = 840, midway between the two points.
    const auto r = route({{"points", {{6.69, 45.5}, {6.71, 45.5}}}, {"profils", {"hors-piste"}}});
    ASSERT_FALSE(r.erreur) << *r.erreur;
    const auto& o = *r.resultat;
    const double montee = o["denivele_positif_m"].get<double>();
    // The ground rises by 130 − 80 = 50 m; the measured climb may fall a little short of that but
    // must not exceed it.
    EXPECT_GE(montee, 45);
    EXPECT_LE(montee, 50);
    EXPECT_EQ(o["denivele_negatif_m"], 0);
    // 33 points make 32 intervals, or about 49 m each over 1.56 km.
    EXPECT_EQ(o["profil_altitude"].size(), 33u) << "1.56 km: its two ends and 31 points between";
    EXPECT_EQ(o["profil_altitude"].front(), json::parse("[0.0,80.0]"));
    EXPECT_EQ(o["profil_altitude"].back()[1], 130);
    // A climb of 50 m would add 300 s to the flat duration; the sum is rounded to whole seconds.
    EXPECT_EQ(o["duree_relief_s"], std::round(o["duree_s"].get<double>() + montee * 6)) << "6 s per metre off trail";
}

// On the program's own port: one test at a time, as the other fixed ports.
class PortsFixesItineraires : public Itineraires {
protected:
    PortsFixesItineraires() : Itineraires(8095) {}
};

TEST_F(PortsFixesItineraires, AListenerAlreadyOnThePortIsRefusedAndReceivesNothing) {
    EXPECT_EQ(etat->reglages.port, 8095) << "the default";
    // Non-blocking, so that the accept below returns at once when no connection is waiting instead
    // of hanging the test.
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    // Lets bind succeed even if connections from an earlier test on this port are still in their
    // closing delay.
    const int oui = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &oui, sizeof oui);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(8095);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << "8095 already taken on this machine";
    // Once the socket listens, the system completes incoming connections by itself and queues
    // them. Even a brief connection made to test the port would therefore show up in accept.
    ASSERT_EQ(::listen(s, 8), 0);
    const auto r = zone();
    EXPECT_EQ(r.erreur, "Le port 127.0.0.1:8095 du calcul d'itinéraires est déjà pris par un autre programme : "
                        "Valhalla n'est pas lancé.");
    EXPECT_LT(::accept(s, nullptr, nullptr), 0) << "no connection reached the listener";
    // EAGAIN means that the queue was empty, which tells this apart from a failure of accept
    // itself.
    EXPECT_EQ(errno, EAGAIN);
    EXPECT_FALSE(fs::exists(enregistrement)) << "no server started";
    ::close(s);
    // Uses the same state as the refused call, so the refusal must not have left anything that
    // blocks a later start.
    ASSERT_FALSE(zone().erreur) << "the port freed, the server starts";
}

}  // namespace
}  // namespace tarvik::app
