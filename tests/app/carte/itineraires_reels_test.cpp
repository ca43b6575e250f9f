// Routes and reachable areas from the real valhalla_service (scripts/valhalla)
// on the test network's graph (scripts/graphe-itineraires-essai, written by
// tests/donnees/carte/reseau_essai.py), started by our own server code.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <thread>

#include "app/packs/catalogue.h"
#include "app/packs/etat_packs.h"
#include "app/packs/vue_catalogue.h"
#include "moteur/carte/itineraires.h"
#include "moteur/carte/relief.h"
#include "moteur/foyer/ouverture.h"
#include "tests/app/commandes_kit.h"
#include "tests/app/packs/parametres_packs.h"
#include "tests/app/packs/serveurs_essai.h"
#include "tests/kit/chemins.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"
#include "tests/kit/ports.h"
#include "tests/kit/relief.h"

namespace tarvik::app {
namespace {

using nlohmann::json;
using namespace tarvik::app::test;
namespace fs = std::filesystem;

// What a cache script printed: its folder.
std::optional<fs::path> dossier_du_script(const std::string& script) {
    // A script that fails gives nullopt, which the tests turn into a message naming the script to
    // run. The newlines ending its output are removed, since they would otherwise become part of
    // the path.
    const auto s = tarvik::test::lancer(tarvik::test::dossier_scripts() + "/" + script);
    if (s.code != 0) return std::nullopt;
    std::string t = s.texte;
    while (!t.empty() && t.back() == '\n') t.pop_back();
    return fs::path(t);
}

// Great-circle distance by the haversine formula, on points written longitude first. `r` turns
// degrees into radians, and the last factor is the sphere's diameter in metres, since the formula
// needs twice the radius.
double distance_reelle_m(const json& a, const json& b) {
    const double r = 0.017453292519943295;
    const double lon1 = a[0], lat1 = a[1], lon2 = b[0], lat2 = b[1];
    const double h = std::pow(std::sin((lat2 - lat1) * r / 2), 2) +
                     std::cos(lat1 * r) * std::cos(lat2 * r) * std::pow(std::sin((lon2 - lon1) * r / 2), 2);
    return 12742017.6 * std::asin(std::sqrt(h));
}

// Even-odd rule over the outer ring.
bool dans_polygone(const json& anneau, double lon, double lat) {
    // `j` trails `i` by one and starts on the last vertex, so the closing edge is counted whether
    // or not the ring repeats its first point. An empty ring never enters the loop and contains
    // nothing.
    bool dedans = false;
    for (std::size_t i = 0, j = anneau.size() - 1; i < anneau.size(); j = i++) {
        const double xi = anneau[i][0], yi = anneau[i][1], xj = anneau[j][0], yj = anneau[j][1];
        // An edge counts only when its ends lie on different sides of the latitude. That also
        // keeps the division sound: a horizontal edge, or the zero-length one of a ring that
        // repeats its first point, has yi equal to yj and is ruled out before dividing.
        if ((yi > lat) != (yj > lat) && lon < (xj - xi) * (lat - yi) / (yj - yi) + xi) dedans = !dedans;
    }
    return dedans;
}

// Street names in the order travelled, repeats included. A step whose street is absent or null is
// skipped, and a route without steps gives an empty list, so a failed request ends in a failed
// expectation and not in an exception.
std::vector<std::string> voies(const json& itineraire) {
    std::vector<std::string> v;
    for (const auto& e : itineraire.value("etapes", json::array()))
        if (e.value("voie", json()).is_string()) v.push_back(e["voie"]);
    return v;
}

// Whole names are compared: "Avenue de la Paix" does not count as "Rue de la Paix".
bool contient(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// The address packs' own: 12 Avenue de la Paix and 10 Rue de la Paix.
const json douze_avenue_de_la_paix = {2.31, 48.87};
// Longitude comes first, as in the other points of these tests. The two addresses are about 1.5 km
// apart, nearly due east and west.
const json dix_rue_de_la_paix = {2.331, 48.869};

// The two scripts run once for the suite, and their folders are shared by its tests. Each test
// then builds its own installation tree around them, with its own port, working folder and server
// state, so a server killed or a zone file written in one test cannot affect the next.
class ItinerairesReels : public ::testing::Test {
protected:
    // Left empty when the script failed; SetUp then fails each test with the command to run.
    static inline std::optional<fs::path> moteur, graphe;
    static void SetUpTestSuite() {
        moteur = dossier_du_script("valhalla");
        graphe = dossier_du_script("graphe-itineraires-essai");
    }

    // Declared first because the paths below are built from it and because it must be destroyed
    // last, after the states that point into the folder.
    tarvik::test::DossierTemporaire d;
    fs::path racine = d / "racine";
    fs::path donnees = racine / "donnees";
    BancCommandes banc;
    std::shared_ptr<carte::EtatItineraires> etat;

    void SetUp() override {
        ASSERT_TRUE(moteur) << "no routing engine (run scripts/valhalla)";
        ASSERT_TRUE(graphe) << "no test graph (run scripts/graphe-itineraires-essai)";
        // The engine and the tiles are linked where an installation would have them, which spares
        // copying them for each test. The configuration is a real copy, so a write to it could not
        // reach the script's own folder.
        fs::create_directories(racine / "outils");
        fs::create_directory_symlink(*moteur, racine / "outils/valhalla");
        fs::create_directories(donnees / "carte/itineraires/reseau");
        fs::create_directory_symlink(*graphe / "tuiles", donnees / "carte/itineraires/reseau/tuiles");
        fs::copy_file(*graphe / "valhalla.json", donnees / "carte/itineraires/reseau/valhalla.json");
        carte::ReglagesItineraires r;
        r.port = tarvik::test::port_libre();
        r.dossier_travail = d / "travail";
        // Kept here as well as registered: the tests read the server's process from it, and
        // TearDown needs it to stop that server.
        etat = std::make_shared<carte::EtatItineraires>(racine, donnees, r);
        banc.etats.enregistrer(etat);
        // No relief tile exists at this point. Only the climb test writes one, later, in this same
        // folder.
        banc.etats.enregistrer(std::make_shared<carte::Relief>(donnees / "carte/relief"));
    }
    void TearDown() override {
        // googletest calls TearDown even when an assertion stopped SetUp, in which case no state
        // was made.
        if (etat) carte::arreter_service_itineraires(*etat);
    }

    // `autres` adds optional arguments such as the zones to avoid or the language, and replaces an
    // argument of the same name.
    test::Reponse route(const json& points, const json& profils, const json& autres = json::object()) {
        json a = {{"points", points}, {"profils", profils}};
        a.update(autres);
        return banc.appeler("calculer_itineraire", a);
    }
    // A refusal is recorded as a failure without ending the test, and an empty object is returned.
    // Callers keep that object non-const: a lookup of an absent key then gives null, whereas on a
    // const one it would be undefined.
    json route_ok(const json& points, const json& profils, const json& autres = json::object()) {
        const auto r = route(points, profils, autres);
        if (r.erreur) ADD_FAILURE() << *r.erreur << " for " << points << " " << profils;
        return r.resultat.value_or(json::object());
    }
    // Zero stands for no server running, so a test can tell it from a real process before sending
    // signals to it.
    pid_t pid_serveur() const { return etat->processus ? etat->processus->pid : 0; }
};

TEST_F(ItinerairesReels, ARouteThroughTwoStopsBetweenTheTestAddresses) {
    const json arret = {2.331, 48.864};
    // Three points make two legs, and the profiles are given one for each leg.
    json o = route_ok({douze_avenue_de_la_paix, dix_rue_de_la_paix, arret}, {"pied", "pied"});
    ASSERT_EQ(o["troncons"].size(), 2u);
    // One list of points serves the whole route; legs and steps refer to it by index.
    const auto& c = o["coordonnees"];
    EXPECT_LT(distance_reelle_m(c.front(), douze_avenue_de_la_paix), 30);
    EXPECT_LT(distance_reelle_m(c.back(), arret), 30);
    // The second leg starts where the first ended, on the stop.
    const json joint = c[o["troncons"][1]["debut"].get<std::size_t>()];
    EXPECT_LT(distance_reelle_m(joint, dix_rue_de_la_paix), 30) << joint;
    // The stop ends one leg and begins the next, but must appear once in the merged list. Were it
    // written twice, the indices of the second leg would also be shifted by one.
    for (std::size_t i = 1; i < c.size(); ++i) EXPECT_NE(c[i], c[i - 1]) << "a joint point written twice at " << i;
    // Along the avenue to Rue de la Paix (1.5 km), then down it (0.1 and 0.5 km).
    EXPECT_NEAR(o["troncons"][0]["longueur_km"].get<double>(), 1.6, 0.15);
    EXPECT_NEAR(o["troncons"][1]["longueur_km"].get<double>(), 0.55, 0.1);
    // The total is the plain sum of the legs as returned, with no rounding of its own in between.
    EXPECT_DOUBLE_EQ(o["longueur_km"].get<double>(),
                     o["troncons"][0]["longueur_km"].get<double>() + o["troncons"][1]["longueur_km"].get<double>());
    EXPECT_EQ(voies(o)[0], "Avenue de la Paix");
    EXPECT_TRUE(contient(voies(o), "Rue de la Paix"));
    EXPECT_EQ(o["ferry"], false);
    for (const auto& e : o["etapes"]) {
        // The end index is inclusive, hence strictly below the number of points. It may equal the
        // start, for a step that covers no distance.
        EXPECT_LE(e["debut_indice"].get<std::size_t>(), e["fin_indice"].get<std::size_t>());
        EXPECT_LT(e["fin_indice"].get<std::size_t>(), c.size());
    }
}

TEST_F(ItinerairesReels, EachProfileTakesTheWaysOpenToIt) {
    // A null street means nothing to check by name, and the length bounds then have to tell the
    // routes apart. For the car going north past Rue des Roses, the ends are about 0.9 km apart,
    // so a route of at least 4.5 km can only be the way round.
    struct Cas {
        const char* profil;
        json de, a;
        const char* par;       // a street the route must take, or none
        const char* jamais;    // a street it must not take, or none
        double min_km, max_km;
    };
    // Each pair shares one longitude and differs by 0.008 degree of latitude, about 0.89 km: this
    // is where the bounds of 0.8 to 1.0 km for a direct route come from.
    const json nord_docteur = {2.345, 48.869}, sud_docteur = {2.345, 48.861};
    const json sud_roses = {2.360, 48.861}, nord_roses = {2.360, 48.869};
    const json rue_de_paris = {2.345, 48.860}, bief = {2.345, 48.8505};
    const std::vector<Cas> cas = {
        // Rue du Docteur Paix is closed to cars, not to walkers or cyclists.
        {"pied", nord_docteur, sud_docteur, "Rue du Docteur Paix", nullptr, 0.8, 1.0},
        {"velo", nord_docteur, sud_docteur, "Rue du Docteur Paix", nullptr, 0.8, 1.0},
        {"voiture", nord_docteur, sud_docteur, nullptr, "Rue du Docteur Paix", 2.5, 6.5},
        // Rue des Roses is one way, north to south, for cars alone.
        {"pied", sud_roses, nord_roses, "Rue des Roses", nullptr, 0.8, 1.0},
        {"voiture", nord_roses, sud_roses, "Rue des Roses", nullptr, 0.8, 1.0},
        {"voiture", sud_roses, nord_roses, nullptr, nullptr, 4.5, 6.5},
        // Bief: a footpath on foot, the long road by car.
        {"pied", rue_de_paris, bief, "Sentier du Bief", "Route du Bief", 1.0, 1.3},
        {"voiture", rue_de_paris, bief, "Route du Bief", "Sentier du Bief", 6.5, 8.5},
    };
    for (const Cas& c : cas) {
        json o = route_ok({c.de, c.a}, {c.profil});
        const auto v = voies(o);
        // A refused route has no length and reads as 0, which falls below each minimum.
        const double km = o.value("longueur_km", 0.0);
        const std::string quoi = std::string(c.profil) + " " + c.de.dump() + " -> " + c.a.dump() + ": " + o.dump();
        if (c.par) EXPECT_TRUE(contient(v, c.par)) << quoi;
        if (c.jamais) EXPECT_FALSE(contient(v, c.jamais)) << quoi;
        EXPECT_GE(km, c.min_km) << quoi;
        EXPECT_LE(km, c.max_km) << quoi;
        EXPECT_EQ(o["troncons"][0]["profil"], c.profil);
    }
    // The same street by bicycle is faster than on foot and slower than by car.
    const double pied = route_ok({douze_avenue_de_la_paix, {2.345, 48.8702}}, {"pied"})["duree_s"];
    // The ends are the same for the three profiles, so the comparison is between speeds and not
    // between places.
    const double velo = route_ok({douze_avenue_de_la_paix, {2.345, 48.8702}}, {"velo"})["duree_s"];
    const double voiture = route_ok({douze_avenue_de_la_paix, {2.345, 48.8702}}, {"voiture"})["duree_s"];
    EXPECT_GT(pied, velo);
    EXPECT_GT(velo, voiture);
}

TEST_F(ItinerairesReels, ADangerZoneIsWalkedAroundOrNamedWhenItCannotBe) {
    // From the avenue to Rue de Paris, straight down Rue de la Paix: 2 km.
    const json de = {2.325, 48.870}, a = {2.337, 48.860};
    // Measured first without a zone, to show that the direct way is the one normally chosen.
    // Without this the longer route below would prove nothing about the zone.
    json droit = route_ok({de, a}, {"pied"});
    EXPECT_LT(droit["longueur_km"].get<double>(), 2.3);
    // Across the middle of Rue de la Paix.
    const json zone = json::parse("[[[2.328,48.863],[2.334,48.863],[2.334,48.867],[2.328,48.867]]]");
    // The zones are a list of rings, and this ring does not repeat its first point. It covers
    // longitudes 2.328 to 2.334, on both sides of the street at 2.331. The bounds, under 2.3 km
    // and over 2.8 km, leave a gap so that small changes of length cannot blur the two cases.
    json autour = route_ok({de, a}, {"pied"}, {{"eviter", zone}});
    EXPECT_GT(autour["longueur_km"].get<double>(), 2.8) << "round by another street";
    EXPECT_FALSE(contient(voies(autour), "Rue de la Paix"));
    // Only the vertices of the route are tested here; the street name above covers a crossing
    // between two of them.
    for (const auto& p : autour["coordonnees"])
        EXPECT_FALSE(dans_polygone(zone[0], p[0], p[1])) << "a point in the danger zone: " << p;

    // The whole island is in danger: no way reaches its village.
    const json ile = json::parse("[[[2.350,48.840],[2.370,48.840],[2.370,48.8475],[2.350,48.8475]]]");
    // The start, at longitude 2.346, is outside the zone and the village, at 2.364, is inside it.
    // Only the beginning of the message is fixed; what follows it is left free.
    const auto r = route({{2.346, 48.850}, {2.364, 48.845}}, {"pied"}, {{"eviter", ile}});
    ASSERT_TRUE(r.erreur);
    EXPECT_TRUE(r.erreur->starts_with("aucun trajet ne contourne les zones de danger: ")) << *r.erreur;
}

TEST_F(ItinerairesReels, AFerryLegCarriesItsWarningOnce) {
    // The leading space belongs to the expected text: the warning is added after the engine's own
    // instruction, as a sentence of its own, in the language asked for.
    for (const auto& [langue, avertissement] :
         std::vector<std::pair<const char*, const char*>>{{"fr", " Traversée en ferry : service non garanti en crise."},
                                                          {"en", " Ferry crossing: service not guaranteed in an emergency."}}) {
        json o = route_ok({{2.346, 48.850}, {2.364, 48.845}}, {"pied"}, {{"langue", langue}});
        EXPECT_EQ(o["ferry"], true);
        // Counted apart because several steps may be flagged as ferry, while the warning must be
        // read only once.
        int averties = 0, en_ferry = 0;
        for (const auto& e : o["etapes"]) {
            const std::string t = e["instruction"];
            if (t.ends_with(avertissement)) ++averties;
            if (e["ferry"] == true) ++en_ferry;
        }
        EXPECT_EQ(averties, 1) << o["etapes"];
        EXPECT_GE(en_ferry, 1);
    }
    // A route that stays on land says false outright; the field is not simply left out.
    EXPECT_EQ(route_ok({dix_rue_de_la_paix, {2.331, 48.861}}, {"pied"})["ferry"], false);
}

TEST_F(ItinerairesReels, ClimbAndDescentComeFromTheRelief) {
    // A slope of 40 m from Avenue de la Paix (100 m) down to Rue de Paris (60 m).
    tarvik::test::tuile_gdal_de(donnees / "carte/relief", 48, 2, 1201, [](int r, int) -> std::int16_t {
        // Row 0 is the tile's northern edge, latitude 49, and 1201 rows leave 1200 intervals over
        // one degree. Row 156 is thus latitude 48.87 and gets 100 m, row 162 is 48.865 and gets 80
        // m, row 168 is 48.86 and gets 60 m.
        const double lat = 49.0 - r / 1200.0;
        // The clamp keeps the ground flat at 60 m south of the slope and at 100 m north of it, so
        // a route that strays a little past either end gains no extra climb.
        return static_cast<std::int16_t>(std::lround(60 + 40 * std::clamp((lat - 48.860) / 0.010, 0.0, 1.0)));
    });
    // The same two ends are used in both directions, so climb and descent must change places
    // exactly.
    const json haut = {2.331, 48.8699}, bas = {2.331, 48.8601};
    json descente = route_ok({haut, bas}, {"pied"});
    EXPECT_NEAR(descente["denivele_negatif_m"].get<double>(), 40, 3);
    EXPECT_EQ(descente["denivele_positif_m"], 0);
    EXPECT_EQ(descente["duree_relief_s"], nullptr) << "going down adds no time";
    json montee = route_ok({bas, haut}, {"pied"});
    // The climb as returned, not the nominal 40 m, goes into the expected time below. For a climb
    // of 40 m that adds 240 s to the engine's duration, which is itself left unchanged.
    const double m = montee["denivele_positif_m"];
    EXPECT_NEAR(m, 40, 3);
    EXPECT_EQ(montee["denivele_negatif_m"], 0);
    EXPECT_EQ(montee["duree_relief_s"], std::round(montee["duree_s"].get<double>() + m * 6)) << "6 s a metre on foot";
    // By the formula above, the ends stand near 60.4 m and 99.6 m, and the profile is expected to
    // show 60 and 100. The second value of each entry is the altitude, and the first entry is the
    // departure.
    EXPECT_EQ(montee["profil_altitude"].front()[1], 60);
    EXPECT_EQ(montee["profil_altitude"].back()[1], 100);
}

TEST_F(ItinerairesReels, AReachableAreaOfFifteenMinutes) {
    const json depart = {2.345, 48.862};
    const auto zone = [&](const char* profil) {
        const auto r = banc.appeler("zone_atteignable", {{"point", depart}, {"profil", profil}, {"minutes", 15}});
        if (r.erreur) ADD_FAILURE() << *r.erreur;
        // The command answers with a string that holds GeoJSON, so it has to be parsed once more.
        // The fallback is likewise a string, "{}", which lets a refusal end in the type check
        // below and not in an exception here.
        return json::parse(r.resultat.value_or(json("{}")).get<std::string>());
    };
    json pied = zone("pied");
    ASSERT_EQ(pied["type"], "Polygon") << pied;
    // Only the outer ring is looked at. At about 5 km/h, fifteen minutes on foot is some 1.25 km:
    // the points at 600 m and 800 m are well within it and the one at 4 km well beyond, so the
    // exact outline does not matter.
    const json anneau = pied["coordinates"][0];
    EXPECT_TRUE(dans_polygone(anneau, 2.345, 48.856)) << "600 m down the footpath";
    EXPECT_TRUE(dans_polygone(anneau, 2.345, 48.869)) << "800 m up Rue du Docteur Paix";
    EXPECT_FALSE(dans_polygone(anneau, 2.300, 48.855)) << "4 km away by the road";
    json voiture = zone("voiture");
    ASSERT_EQ(voiture["type"], "Polygon") << voiture;
    EXPECT_TRUE(dans_polygone(voiture["coordinates"][0], 2.300, 48.855)) << "by car, the whole network";
}

TEST_F(ItinerairesReels, AStaleZoneStopsRoutesUntilItIsReplaced) {
    const json points = {dix_rue_de_la_paix, {2.331, 48.861}};
    // With no zone file yet, the route is accepted. This also starts the server whose process is
    // compared at the end.
    route_ok(points, {"pied"});
    const pid_t serveur = pid_serveur();
    ASSERT_GT(serveur, 0);
    // Each installed zone leaves a file telling which build of the road network it comes from. The
    // two texts differ, with Île-de-France the older.
    d.ecrire("racine/donnees/carte/itineraires/reseau/zones/ile-de-france", "Construction du graphe : europe 2026-01-01\n");
    d.ecrire("racine/donnees/carte/itineraires/reseau/zones/normandie", "Construction du graphe : europe 2026-03-01\n");
    // Turns a zone's file into the name of its pack as the reader knows it. Only the older zone
    // has an answer here, and it is the one the message must name.
    etat->nom_pack = [](std::string_view temoin) -> std::optional<std::string> {
        if (temoin == "carte/itineraires/reseau/zones/ile-de-france") return "Itinéraires Île-de-France";
        return std::nullopt;
    };
    EXPECT_EQ(route(points, {"pied"}).erreur,
              "Les itinéraires installés viennent de deux versions du réseau routier, qui ne se raccordent plus "
              "entre elles. Retéléchargez « Itinéraires Île-de-France » depuis la page Packs pour calculer de "
              "nouveau des trajets.");
    // Both zones now tell of the same build, as they would after the download the message asks
    // for.
    d.ecrire("racine/donnees/carte/itineraires/reseau/zones/ile-de-france", "Construction du graphe : europe 2026-03-01\n");
    route_ok(points, {"pied"});
    // The zones are compared again at each request, so both the refusal and the recovery take
    // effect without a restart.
    EXPECT_EQ(pid_serveur(), serveur) << "the same server all along";
}

TEST_F(ItinerairesReels, AServerThatDiesMidRequestIsStartedAgain) {
    const json points = {dix_rue_de_la_paix, {2.331, 48.861}};
    route_ok(points, {"pied"});
    const pid_t premier = pid_serveur();
    ASSERT_GT(premier, 0);
    // Stopped, it takes the connection but never answers; killed, it drops it.
    ASSERT_EQ(::kill(premier, SIGSTOP), 0);
    // Sent from another thread, because the call blocks for as long as the stopped server stays
    // silent.
    auto enCours = std::async(std::launch::async, [&] { return route(points, {"pied"}); });
    // Leaves the request time to reach the server. The zero wait that follows then shows that it
    // is still pending, so the kill really falls in the middle of it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(enCours.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    ASSERT_EQ(::kill(premier, SIGKILL), 0);
    // The interrupted request ends in an error; it is not quietly sent again to a new server.
    // Starting one is left to the next request.
    const auto coupee = enCours.get();
    ASSERT_TRUE(coupee.erreur) << "an answer from a killed server";
    EXPECT_FALSE(coupee.erreur->empty());

    // The default of 9 km makes an answer without a length fail the bound. The ends are about 0.9
    // km apart.
    json o = route_ok(points, {"pied"});
    EXPECT_LT(o.value("longueur_km", 9.0), 1.0);
    // The state must have let go of the dead process and hold a new, live one.
    EXPECT_NE(pid_serveur(), premier);
    EXPECT_GT(pid_serveur(), 0);
}

// A household's own routing pack: built by scripts/pack-itineraires from the
// test network's extract, signed with the test build's publisher key, served
// by nginx as a pack server and installed by the Packs page's command.
TEST(PackItineraires, BuiltByTheScriptAndInstalledItRoutesBetweenTwoAddresses) {
    const auto graphe = dossier_du_script("graphe-itineraires-essai");
    ASSERT_TRUE(graphe) << "no test graph (run scripts/graphe-itineraires-essai)";
    tarvik::test::DossierTemporaire d;
    const fs::path racine = d / "racine", donnees = racine / "donnees";
    // Only an empty data folder is made: unlike the fixture above, nothing of the engine or the
    // graph is in place before the pack is installed.
    fs::create_directories(donnees);
    const auto construit = tarvik::test::lancer(
        tarvik::test::dossier_scripts() + "/pack-itineraires " + tarvik::test::guillemets((*graphe / "essai.osm.pbf").string()) +
        " --cle " + tarvik::test::guillemets(tarvik::test::donnees_test() + "/paquets/editeur-essai.pem") + " --sortie " +
        tarvik::test::guillemets((d / "www").string()));
    ASSERT_EQ(construit.code, 0);
    // The script prints the pack's folder and nothing else, so its output can be used directly as
    // a path.
    EXPECT_EQ(construit.texte, (d / "www/itineraires-france").string() + "\n");
    tarvik::test::ServeurNginx nginx(d / "www", d / "nginx");

    BancCommandes banc;
    const auto packs = std::make_shared<EtatPacks>(Chemins{racine, donnees}, lire_catalogue_integre());
    banc.etats.enregistrer(packs);
    banc.etats.enregistrer(std::make_shared<foyer::EtatFoyer>());
    // The settings send the download to the local nginx, which serves the folder the script has
    // just written.
    banc.etats.enregistrer(test::parametres_serveur_packs(donnees, nginx.adresse()));
    carte::ReglagesItineraires r;
    r.port = tarvik::test::port_libre();
    r.dossier_travail = d / "travail";
    const auto itineraires = std::make_shared<carte::EtatItineraires>(racine, donnees, r);
    banc.etats.enregistrer(itineraires);
    banc.etats.enregistrer(std::make_shared<carte::Relief>(donnees / "carte/relief"));
    // Stops the server on each way out of the test, including an assertion that returns early.
    // Declared after the states and the folder, it is destroyed before them, while what the server
    // uses still exists.
    struct Fin {
        carte::EtatItineraires& e;
        ~Fin() { carte::arreter_service_itineraires(e); }
    } fin{*itineraires};

    // The same request is made before and after the installation, so the installation alone
    // explains the change of answer.
    const json trajet = {{"points", {douze_avenue_de_la_paix, dix_rue_de_la_paix}}, {"profils", {"voiture"}}};
    EXPECT_EQ(banc.appeler("calculer_itineraire", trajet).erreur, "Le graphe des itinéraires n'est pas encore construit.");
    // A reference into the catalogue held by `packs`, used again after the download to ask about
    // the same entry.
    const Pack& pack = trouver_pack(packs->catalogue.packs, "itineraires-france");
    EXPECT_FALSE(pack_installe(*packs, pack));

    const auto installe = banc.appeler("telecharger_pack", {{"id", "itineraires-france"}});
    ASSERT_FALSE(installe.erreur) << *installe.erreur;
    EXPECT_TRUE(pack_installe(*packs, pack)) << "its zone is the catalogue's witness";
    // The pack brings the engine along with the graph. The server must be a real file, not a link
    // to somewhere on the machine that built the pack, and its owner must be able to execute it or
    // no route could be computed.
    const fs::path serveur = racine / "outils/valhalla/bin/valhalla_service";
    EXPECT_FALSE(fs::is_symlink(serveur));
    EXPECT_NE(fs::status(serveur).permissions() & fs::perms::owner_exec, fs::perms::none);

    // The routing state was created before the installation and is not made again: it has to
    // notice the new graph by itself.
    const auto route = banc.appeler("calculer_itineraire", trajet);
    ASSERT_FALSE(route.erreur) << *route.erreur;
    EXPECT_NEAR((*route.resultat)["longueur_km"].get<double>(), 1.6, 0.2) << route.texte;
    EXPECT_TRUE(contient(voies(*route.resultat), "Rue de la Paix"));
}

}  // namespace
}  // namespace tarvik::app
