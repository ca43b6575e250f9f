// The radio map over a store in memory: elements turned into routes and
// zones within the radio's limits, the commands' checks and argument
// orders, and an element shared and unshared with its spot.
#include <gtest/gtest.h>

#include <cmath>

#include "app/carte/carte_radio.h"
#include "app/commandes/toutes.h"
#include "moteur/foyer/ouverture.h"
#include "tests/app/carte/poste_carte_double.h"
#include "tests/app/commandes_kit.h"
#include "tests/moteur/foyer/aide_foyer.h"

namespace tarvik::app {
namespace {

using nlohmann::json;

// Base for the tests that go through the commands. Default member initialisers run before the
// constructor body, so both pointers are already set when they are registered.
struct BancCarteRadio : test::BancCommandes {
    BancCarteRadio() {
        etats.enregistrer(foyer_);
        // The template argument names the interface PosteCarte rather than the concrete test type,
        // because the commands know the interface.
        etats.enregistrer<PosteCarte>(poste);
    }
    std::shared_ptr<foyer::EtatFoyer> foyer_ = std::make_shared<foyer::EtatFoyer>(foyer::ouvrir_base_foyer());
    // The bench keeps its own shared pointer to the store, so a test can read the recorded calls
    // and the objects held after a command has run.
    std::shared_ptr<test::PosteEnMemoire> poste = std::make_shared<test::PosteEnMemoire>();
};

// Builds an element whose genre stays "trace" even when a test passes a Polygon or a Point: the
// conversion goes by the type written in the geometry. With no trajet, the route comes from the
// geometry itself.
foyer::ElementCarte element(std::string geometrie, std::optional<std::string> trajet = std::nullopt) {
    foyer::ElementCarte e;
    e.genre = "trace";
    e.nom = "Vers le puits";
    e.geometrie = std::move(geometrie);
    e.trajet = std::move(trajet);
    return e;
}

// Points in GeoJSON order, longitude first. The first is exactly [2.0, 48.0] because sin(0) is 0;
// with the default step, point 299 has longitude 2.299.
json ligne(std::size_t n, double pas = 0.001) {
    json c = json::array();
    // A sine along the way: every point of it counts for the shape.
    for (std::size_t k = 0; k < n; ++k) c.push_back({2.0 + pas * k, 48.0 + 0.01 * std::sin(k * 0.05)});
    return c;
}

// A ring around [2.0, 48.0] whose width swells and shrinks seven times per turn, so a large n
// gives an outline that thinning has to work on. With ferme the array holds n + 1 points, the last
// equal to the first, as GeoJSON closes its rings.
json anneau(std::size_t n, bool ferme) {
    json c = json::array();
    for (std::size_t k = 0; k < n; ++k) {
        const double a = 2 * M_PI * k / n;
        c.push_back({2.0 + 0.01 * std::cos(a) * (1 + 0.2 * std::sin(7 * a)), 48.0 + 0.01 * std::sin(a)});
    }
    if (ferme) c.push_back(c[0]);
    return c;
}

// An element carries its geometry as JSON text, hence the dump instead of the object.
std::string geometrie(const char* type, const json& coordonnees) {
    return json{{"type", type}, {"coordinates", coordonnees}}.dump();
}

// Turns a refusal into its message so that it can be compared as a string. When nothing is thrown
// the returned marker makes the comparison fail with a readable text; an exception of another type
// passes through and fails the test.
std::string echec(const std::function<void()>& f) {
    try {
        f();
    } catch (const Erreur& e) {
        return e.what();
    }
    return "(aucune erreur)";
}

// A drawn line of 300 points has to fit in a route of at most 25. Thinning may drop what lies
// between, but both ends must survive exactly and the shape must keep at least one inner point.
TEST(CarteRadio, TraceMainLevee300PointsEnAuPlus25) {
    test::PosteEnMemoire poste;
    const json points = ligne(300);
    const auto id = objet_radio_depuis_element(poste, element(geometrie("LineString", points)));
    const auto& t = std::get<radio::TrajetPartage>(poste.objet(id)->corps);
    // Fatal on failure: front(), back() and size() - 1 below need a route that is not empty.
    ASSERT_LE(t.sommets.size(), 25u);
    ASSERT_GE(t.sommets.size(), 3u);
    // On the air the latitude comes first, in ten-millionths of a degree: [2.0, 48.0] becomes
    // {480'000'000, 20'000'000}.
    EXPECT_EQ(t.sommets.front(), (radio::Sommet{480'000'000, 20'000'000}));
    // The last point has no round value, so the expectation goes through en_unites_air to get the
    // same rounding; index 1 is the latitude.
    EXPECT_EQ(t.sommets.back(), (radio::Sommet{en_unites_air(points[299][1].get<double>()),
                                               en_unites_air(points[299][0].get<double>())}));
    // Profiles belong to the legs, not to the points: 25 points would give 24 entries. A line
    // drawn without a trajet gets the same value, 3, on each leg.
    EXPECT_EQ(t.profils, std::vector<std::uint8_t>(t.sommets.size() - 1, 3));
    EXPECT_EQ(t.nom, "Vers le puits");
}

// The geometry given in the refused cases is a valid line of 3 points, so the refusal can come
// from nowhere but the trajet.
TEST(CarteRadio, LimitesDesTrajets) {
    const auto profils = [](std::size_t n) { return json(std::vector<std::string>(n, "pied")); };
    // The first row has 25 profiles for 26 points, so the count of legs is right and the limit on
    // points is what refuses it. The second has 5 points, hence 4 legs, but 3 profiles. In the row
    // with latitude 91 the input is [2, 91] and the message reads "91, 2": latitude first, as in
    // the other messages about coordinates.
    struct Cas {
        std::string trajet;
        std::string attendu;
    } cas[] = {
        {json{{"points", ligne(26)}, {"profils", profils(25)}}.dump(),
         "Trop de points de passage pour la radio : 25 au plus."},
        {json{{"points", ligne(5)}, {"profils", profils(3)}}.dump(), "Il faut un profil par tronçon."},
        {json{{"points", ligne(1)}, {"profils", profils(0)}}.dump(), "Un trajet partagé compte de 2 à 25 points de passage."},
        {json{{"points", ligne(3)}, {"profils", {"pied", "trottinette"}}}.dump(), "profil inconnu : trottinette"},
        {json{{"points", {{2, 91}, {2, 48}}}, {"profils", profils(1)}}.dump(), "Coordonnées hors limites : 91, 2"},
        {"{\"points\":[]}", "trajet illisible"},
        {"pas du JSON", "trajet illisible"},
    };
    for (const auto& [trajet, attendu] : cas) {
        // A fresh store for each case, so the check that no call was made cannot be disturbed by
        // the case before.
        test::PosteEnMemoire poste;
        // The init-capture copies trajet because a structured binding cannot be captured by a
        // lambda before C++20.
        EXPECT_EQ(echec([&, trajet = trajet] { objet_radio_depuis_element(poste, element(geometrie("LineString", ligne(3)), trajet)); }),
                  attendu)
            << trajet;
        // The checks come before the store is touched: a refused route leaves no call behind.
        EXPECT_TRUE(poste.appels.empty());
    }
    // The array form, extra members ignored; the geometry's own points are not used.
    test::PosteEnMemoire poste;
    const auto id = objet_radio_depuis_element(
        poste, element(geometrie("LineString", ligne(300)), json{ligne(2), {"velo"}, "en plus"}.dump()));
    // Two points make one leg, hence a single profile, here the value for "velo". Had the 300
    // points of the geometry been used, there would be more than one leg.
    EXPECT_EQ(std::get<radio::TrajetPartage>(poste.objet(id)->corps).profils, std::vector<std::uint8_t>{1});
}

// Rings are stored open: a closing point equal to the first is dropped before the vertices are
// counted, and this decides both what is accepted and what is thinned.
TEST(CarteRadio, ZonesDessinees) {
    const auto sommets = [](const test::PosteEnMemoire& p, std::uint64_t id) {
        return std::get<radio::Zone>(p.objet(id)->corps).sommets.size();
    };
    test::PosteEnMemoire poste;
    // Four points in the array, three distinct ones: the zone must come out with 3 vertices.
    auto e = element(geometrie("Polygon", json::array({anneau(3, true)})));
    e.categorie = "repli";
    const auto id = objet_radio_depuis_element(poste, e);
    EXPECT_EQ(sommets(poste, id), 3u);
    EXPECT_EQ(std::get<radio::Zone>(poste.objet(id)->corps).categorie, 1);
    // 501 points with the closing one. A drawn ring is reduced to at most 40 vertices, well under
    // the 200 that the refusal message gives as the limit for a zone.
    const auto grand = objet_radio_depuis_element(poste, element(geometrie("Polygon", json::array({anneau(500, true)}))));
    EXPECT_LE(sommets(poste, grand), 40u);
    EXPECT_GE(sommets(poste, grand), 3u);
    // 40 as drawn are kept as they are.
    EXPECT_EQ(sommets(poste, objet_radio_depuis_element(poste, element(geometrie("Polygon", json::array({anneau(40, false)}))))), 40u);
    // Three points in the array, but two once the closing one is gone, which is below the minimum
    // of 3.
    EXPECT_EQ(echec([&] { objet_radio_depuis_element(poste, element(geometrie("Polygon", json::array({anneau(2, true)})))); }),
              "Une zone partagée compte de 3 à 200 sommets.");
}

// Each refusal is compared word for word, since these messages quote the faulty part of the input.
// Text that does not parse, a type that cannot be shared, a missing type and a bad coordinate each
// have their own wording.
TEST(CarteRadio, GeometriesRefusees) {
    // In the last row the quoted part is cut at 40 characters: the bracket, the quote and 38 times
    // x, then the ellipsis. Without the cut, the 2'300 characters would all land in the message.
    struct Cas {
        std::string geometrie;
        std::string attendu;
    } cas[] = {
        {"{\"type\":", "géométrie illisible"},
        {R"({"type":"MultiPoint","coordinates":[]})", "Cet élément ne peut pas être partagé : géométrie MultiPoint."},
        {R"({"coordinates":[]})", "Cet élément ne peut pas être partagé : géométrie sans type."},
        {R"({"type":"Point"})", "coordonnée invalide : null"},
        {R"({"type":"Point","coordinates":["2",48]})", R"(coordonnée invalide : ["2",48])"},
        {R"({"type":"LineString","coordinates":[[2,48],[3]]})", "coordonnée invalide : [3]"},
        {R"({"type":"LineString","coordinates":{}})", "liste de coordonnées attendue"},
        {R"({"type":"Polygon","coordinates":[]})", "liste de coordonnées attendue"},
        // A long coordinate is quoted by its start only, on one line.
        {R"({"type":"LineString","coordinates":[[2,48],[")" + std::string(2'300, 'x') + "\"]]}",
         "coordonnée invalide : [\"" + std::string(38, 'x') + "…"},
    };
    for (const auto& [g, attendu] : cas) {
        test::PosteEnMemoire poste;
        EXPECT_EQ(echec([&, g = g] { objet_radio_depuis_element(poste, element(g)); }), attendu) << g;
    }
}

// Unreadable details do not keep a point off the air; a bad objet_radio
// replaces nothing; a good one is the copy to replace.
TEST(CarteRadio, PointDUnElement) {
    test::PosteEnMemoire poste;
    // A third number after longitude and latitude is accepted and does not disturb the other two.
    auto e = element(R"({"type":"Point","coordinates":[2.35,48.85,35]})");
    e.infos = "{pas du JSON";
    e.objet_radio = "dix-sept";
    objet_radio_depuis_element(poste, e);
    // One call means that neither the broken infos nor the unusable objet_radio stopped the point.
    // It is fatal on failure because the lines below index the vector.
    ASSERT_EQ(poste.appels.size(), 1u);
    EXPECT_FALSE(poste.appels[0].point->attributs);
    // "dix-sept" does not read as a number, so the point goes out as a new one, where the retirer
    // command would answer an invalid identifier with an error.
    EXPECT_FALSE(poste.appels[0].id);
    EXPECT_EQ(poste.appels[0].point->latitude, 48.85);
    e.infos = R"({"attributs":["a","b"],"inconnu":1,"etat":"partiel"})";
    // A leading plus is accepted when the identifier is read, so "+17" asks the store to replace
    // object 17.
    e.objet_radio = "+17";
    objet_radio_depuis_element(poste, e);
    EXPECT_EQ(poste.appels[1].id, 17u);
    // The unknown member "inconnu" in infos is skipped, and does not cost the point its other
    // details.
    EXPECT_EQ(poste.appels[1].point->attributs->attributs, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(poste.appels[1].point->attributs->etat, "partiel");
    // The array form, in member order.
    e.infos = R"(["incertain","elevee","","","2 bidons"])";
    objet_radio_depuis_element(poste, e);
    // The place in the array gives the meaning: the second entry is gravite and the fifth is
    // quantite. Reordering the members would silently misread details written in this form.
    EXPECT_EQ(poste.appels[2].point->attributs->gravite, "elevee");
    EXPECT_EQ(poste.appels[2].point->attributs->quantite, "2 bidons");
}

// The second argument is the largest number of points allowed, not a number to reach.
TEST(CarteRadio, SimplificationGardeLeSommetLePlusLoin) {
    // Under the tolerance everything between the ends goes; the first of
    // two equal farthest points is the one kept.
    const std::vector<PointPlan> plat{{0, 0}, {1, 0.000001}, {2, 0}, {3, 0}};
    // Three points are allowed, yet two remain: the bump of 0.000001 is too small to be worth a
    // point.
    EXPECT_EQ(simplifier_trace(plat, 3), (std::vector<PointPlan>{{0, 0}, {3, 0}}));
    // Both peaks, {1, 1} and {3, 1}, lie at distance 1 from the chord between {0, 0} and {4, 0}.
    // With room for one inner point, the tie goes to {1, 1}.
    const std::vector<PointPlan> bosses{{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}};
    EXPECT_EQ(simplifier_trace(bosses, 3), (std::vector<PointPlan>{{0, 0}, {1, 1}, {4, 0}}));
    // A limit equal to the number of points returns the line unchanged.
    EXPECT_EQ(simplifier_trace(bosses, 5), bosses);
}

// Follows identifiers and coordinates from the command's JSON arguments to the store, counting the
// store's calls to show which refusals happen before it is asked.
TEST(CarteRadio, PointsPartagesCoordonneesEtIdentifiants) {
    BancCarteRadio banc;
    // A null remplace asks for a new point; a string names the object to replace.
    const auto partager = [&](double lat, double lon, json remplace = nullptr) {
        return banc.appeler("partager_point_radio", {{"nom", " Puits "}, {"note", ""}, {"categorie", "eau"},
                                                     {"latitude", lat}, {"longitude", lon}, {"infos", nullptr},
                                                     {"remplace", remplace}});
    };
    // The bounds themselves are valid: 90 and 180 pass with either sign. The first element spells
    // out std::pair to give the list its type, so the second can be plain braces.
    for (const auto& [lat, lon] : {std::pair{90.0, 180.0}, {-90.0, -180.0}}) {
        const auto r = partager(lat, lon);
        ASSERT_TRUE(r.resultat) << *r.erreur;
        // Identifiers travel as strings: they are 64-bit, and a JSON number read as a double is
        // exact only up to 2^53.
        EXPECT_TRUE(r.resultat->is_string());
    }
    // Past the limit by one ten-millionth of a degree, the unit used on the air. The message must
    // show all the digits, or it would claim that 90 is out of range.
    const auto hors = partager(90.0000001, 2);
    ASSERT_TRUE(hors.erreur);
    EXPECT_EQ(*hors.erreur, "Coordonnées hors limites : 90.0000001, 2");
    // remplace is read before the coordinates are checked.
    EXPECT_EQ(partager(91, 2, "x").erreur, "Identifiant invalide : x");
    // A replacement the store does not hold: a new item.
    const auto nouveau = partager(1, 2, "+42");
    ASSERT_TRUE(nouveau.resultat);
    // The store does receive 42, the number read from "+42"; it is the store's answer that gives
    // the point another identifier.
    EXPECT_EQ(banc.poste->appels.back().id, 42u);
    EXPECT_NE(*nouveau.resultat, "42");
    EXPECT_EQ(banc.appeler("partager_point_radio", {{"nom", "  "}, {"note", ""}, {"categorie", ""}, {"latitude", 1},
                                                    {"longitude", 1}, {"infos", nullptr}, {"remplace", nullptr}})
                  .erreur,
              "Donnez un nom au point ou à la zone.");
    // The two corners and the replacement of 42 make three. The latitude past 90, the identifier
    // "x" and the blank name were all refused earlier.
    EXPECT_EQ(banc.poste->nombre("confier_point"), 3u);

    // "+42" is 42; the others are refused before the store is asked.
    EXPECT_EQ(banc.appeler("retirer_objet_radio", {{"id", "+42"}}).erreur, "Point ou zone introuvable.");
    // The call was recorded although it ended in an error: 42 is well formed, so only the store
    // can tell that it holds no such object.
    EXPECT_EQ(banc.poste->appels.back().id, 42u);
    // The last value is 2^64, one more than a 64-bit unsigned integer can hold; it must be
    // refused, not wrapped round to 0.
    for (const char* mauvais : {"-42", "+", "-", "4 2", "", "18446744073709551616"}) {
        for (const char* commande : {"retirer_objet_radio", "confirmer_objet_radio"})
            EXPECT_EQ(banc.appeler(commande, {{"id", mauvais}}).erreur, "Identifiant invalide : " + std::string(mauvais));
        EXPECT_EQ(banc.appeler("contribuer_objet_radio", {{"id", mauvais}, {"genre", "resolu"}, {"etat", nullptr},
                                                          {"gravite", nullptr}, {"texte", ""}})
                      .erreur,
                  "Identifiant invalide : " + std::string(mauvais));
    }
    // Of the 19 calls made here, the 18 with a bad identifier never reach the store; the one
    // counted is the withdrawal of "+42".
    EXPECT_EQ(banc.poste->nombre("retirer") + banc.poste->nombre("confirmer") + banc.poste->nombre("contribuer"), 1u);
}

// Zones sent by the command, with vertices given directly instead of a drawn geometry.
TEST(CarteRadio, ZonesPartageesEtNoms) {
    BancCarteRadio banc;
    // Here a vertex is [latitude, longitude], the reverse of the GeoJSON order used by ligne and
    // anneau.
    const auto sommets = json{{48, 2}, {48.1, 2}, {48.1, 2.1}};
    const auto partager = [&](const std::string& nom, json s) {
        return banc.appeler("partager_zone_radio", {{"nom", nom}, {"categorie", "Danger"}, {"sommets", s}, {"remplace", nullptr}});
    };
    const std::string soixante(60, 'z');
    // A name of 60 characters is kept whole; a 61st is replaced by an ellipsis. Outer spaces are
    // removed before the length is measured, so 62 characters with a space at each end give 60 and
    // no ellipsis.
    for (const auto& [nom, attendu] : {std::pair{soixante, soixante}, {soixante + "é", soixante + "…"},
                                       {" " + soixante + " ", soixante}}) {
        const auto r = partager(nom, sommets);
        ASSERT_TRUE(r.resultat) << *r.erreur;
        const auto& z = std::get<radio::Zone>(banc.poste->objet(std::stoull(r.resultat->get<std::string>()))->corps);
        EXPECT_EQ(z.nom, attendu);
        EXPECT_EQ(z.categorie, 0);  // another case is "autre"
    }
    // A vertex must be exactly two numbers: one number, three numbers, a string in place of a
    // number and a plain string for the whole list are all refused.
    for (const json& mauvais : {json{{48, 2}, {48.1, 2}, {48.1}}, json{{48, 2, 0}, {48.1, 2}, {48.1, 2.1}},
                                json{{48, "2"}, {48.1, 2}, {48.1, 2.1}}, json("48,2")}) {
        const auto r = partager("Z", mauvais);
        ASSERT_TRUE(r.erreur);
        // The test asks for the argument's name in the message, not for its exact wording.
        EXPECT_NE(r.erreur->find("sommets"), std::string::npos) << *r.erreur;
    }
    EXPECT_EQ(partager("Z", {{48, 2}, {48.1, 2}}).erreur, "Une zone partagée compte de 3 à 200 sommets.");
    // Two vertices are out of range; the message names the first one met, [48.1, 181], and not the
    // later [91, 2].
    EXPECT_EQ(partager("Z", {{48, 2}, {48.1, 181}, {91, 2}}).erreur, "Coordonnées hors limites : 48.1, 181");
    EXPECT_EQ(partager("   ", sommets).erreur, "Donnez un nom au point ou à la zone.");
}

// One point and one zone go through contributions, confirmation and withdrawal, in that order: the
// calls after the withdrawal rely on the point being gone.
TEST(CarteRadio, ContributionsConfirmationsEtRetraits) {
    BancCarteRadio banc;
    const auto point = banc.appeler("partager_point_radio", {{"nom", "P"}, {"note", ""}, {"categorie", "eau"}, {"latitude", 1},
                                                             {"longitude", 1}, {"infos", nullptr}, {"remplace", nullptr}});
    const auto zone = banc.appeler("partager_zone_radio", {{"nom", "Z"}, {"categorie", "repli"},
                                                           {"sommets", {{1, 1}, {1, 2}, {2, 2}}}, {"remplace", nullptr}});
    const std::string p = point.resultat->get<std::string>(), z = zone.resultat->get<std::string>();
    // By default a contribution carries neither a state nor a text, which is what the cases below
    // vary.
    const auto contribuer = [&](const std::string& id, const char* genre, json etat = nullptr, const char* texte = "") {
        return banc.appeler("contribuer_objet_radio",
                            {{"id", id}, {"genre", genre}, {"etat", etat}, {"gravite", nullptr}, {"texte", texte}});
    };
    // "resolu" says enough by itself, and so does "confirmation", whose outer spaces are removed.
    // An "alerte" needs a text or a state.
    EXPECT_TRUE(contribuer(p, "resolu").resultat);
    EXPECT_TRUE(contribuer(p, " confirmation ").resultat);
    EXPECT_TRUE(contribuer(z, "alerte", nullptr, "gaz").resultat);  // a zone takes contributions
    EXPECT_TRUE(contribuer(z, "alerte", "partiel").resultat);
    // Blanks count as nothing, in the state as in the text, so this alert is empty and never
    // reaches the store; the count of 4 below shows it.
    const auto vide = contribuer(p, "alerte", "  ", "  ");
    EXPECT_EQ(vide.erreur, "Ajoutez un commentaire ou précisez un changement d'état.");
    EXPECT_EQ(banc.poste->nombre("contribuer"), 4u);

    EXPECT_EQ(banc.appeler("confirmer_objet_radio", {{"id", p}}).resultat, json(nullptr));
    // The zone exists, but only a point can be confirmed; the answer is the same as for an unknown
    // identifier.
    EXPECT_EQ(banc.appeler("confirmer_objet_radio", {{"id", z}}).erreur, "Point ou zone introuvable.");

    // Asks the store anew at each call, since a withdrawal gives the object a new revision.
    const auto revision = [&] { return banc.poste->objet(std::stoull(p))->revision; };
    EXPECT_EQ(banc.appeler("retirer_objet_radio", {{"id", p}}).resultat, json(nullptr));
    const auto premiere = revision();
    // Withdrawing twice succeeds: the store keeps the withdrawn object and can issue its
    // withdrawal again, unlike contributions and confirmations, which are refused from then on.
    EXPECT_EQ(banc.appeler("retirer_objet_radio", {{"id", p}}).resultat, json(nullptr));
    EXPECT_GT(revision(), premiere);  // one more withdrawn version
    EXPECT_EQ(contribuer(p, "resolu").erreur, "Point ou zone introuvable.");
    EXPECT_EQ(banc.appeler("confirmer_objet_radio", {{"id", p}}).erreur, "Point ou zone introuvable.");

    const auto liste = banc.appeler("objets_radio");
    ASSERT_TRUE(liste.resultat) << *liste.erreur;
    ASSERT_EQ(liste.resultat->size(), 1u);  // the withdrawn point is not listed
    EXPECT_EQ((*liste.resultat)[0]["id"], z);
    // Both alerts made on the zone come back with it in the list.
    EXPECT_EQ((*liste.resultat)[0]["contributions"].size(), 2u);
}

// A spot is followed under a key made from the element: "local:" and the row id while it is
// private, "radio:" and the shared identifier once it is on the air. Sharing and unsharing must
// rename that key in both spot tables.
TEST(CarteRadio, ElementPartagePuisRetireAvecSonSpot) {
    BancCarteRadio banc;
    auto& c = banc.foyer_->connexion;
    c.executer(R"(INSERT INTO elements_carte (genre, nom, notes, couleur, geometrie, categorie)
                  VALUES ('point', 'Abri', '', '#000', '{"type":"Point","coordinates":[2.35,48.85]}', 'abri'))");
    const auto id = c.dernier_id();
    const std::string local = "local:" + std::to_string(id);
    // One row in each spot table, so that a rename done in only one of them shows.
    c.executer("INSERT INTO spot_abonnements (cle_spot, nom, categorie, abonne_le_ms, vu_le_ms) VALUES ('" + local +
               "', 'Abri', 'abri', 5, 6)");
    c.executer("INSERT INTO spot_contributions (cle_spot, texte, le_ms) VALUES ('" + local + "', 'sec', 7)");
    // UNION ALL keeps duplicates: both rows have the same key, and a plain UNION would merge them
    // and hide a missing one.
    const auto cles = [&] {
        return foyer::test::lignes(c, "SELECT cle_spot FROM spot_abonnements UNION ALL SELECT cle_spot FROM spot_contributions");
    };

    const auto r = banc.appeler("partager_element_carte", {{"id", id}});
    ASSERT_TRUE(r.resultat) << *r.erreur;
    const std::string n = r.resultat->get<std::string>();
    // The identifier returned to the caller is also the one written on the element, which later
    // calls use to find the copy.
    EXPECT_EQ(foyer::test::texte(c, "SELECT objet_radio FROM elements_carte"), n);
    EXPECT_EQ(cles(), foyer::test::lignes(c, "SELECT 'radio:" + n + "' UNION ALL SELECT 'radio:" + n + "'"));
    // Shared again: the same copy takes a new version.
    EXPECT_EQ(banc.appeler("partager_element_carte", {{"id", id}}).resultat, *r.resultat);
    // The second sharing passes the identifier already held, so the store replaces its copy
    // instead of adding one.
    EXPECT_EQ(banc.poste->appels.back().id, std::stoull(n));

    EXPECT_EQ(banc.appeler("retirer_partage_element_carte", {{"id", id}}).resultat, json(nullptr));
    EXPECT_EQ(foyer::test::entier(c, "SELECT objet_radio IS NULL FROM elements_carte"), 1);
    EXPECT_EQ(cles(), foyer::test::lignes(c, "SELECT '" + local + "' UNION ALL SELECT '" + local + "'"));
    // The store does not forget the object: its content becomes a withdrawal.
    EXPECT_TRUE(std::holds_alternative<radio::Retrait>(banc.poste->objet(std::stoull(n))->corps));
    // Unshared already: only objet_radio is cleared, nothing asked of the store.
    const auto appels = banc.poste->appels.size();
    EXPECT_EQ(banc.appeler("retirer_partage_element_carte", {{"id", id}}).resultat, json(nullptr));
    EXPECT_EQ(banc.poste->appels.size(), appels);
    EXPECT_EQ(banc.appeler("partager_element_carte", {{"id", 999}}).erreur, "élément de carte 999 introuvable");
}

// When the element cannot take its new identifier, the copy just stored
// leaves the air again: a retry does not put a second one there.
TEST(CarteRadio, CopieRetireeQuandLElementNePeutLaNommer) {
    BancCarteRadio banc;
    auto& c = banc.foyer_->connexion;
    // The ring is closed and has three distinct vertices, so the zone is valid and does get stored
    // before the failure.
    c.executer(R"(INSERT INTO elements_carte (genre, nom, notes, couleur, geometrie, categorie)
                  VALUES ('zone', 'Repli', '', '#000', '{"type":"Polygon","coordinates":[[[2,48],[2.1,48],[2.1,48.1],[2,48]]]}', 'repli'))");
    const auto id = c.dernier_id();
    // The trigger fires only on an update of objet_radio. The element can still be read, and the
    // failure comes exactly when the new identifier is written, after the store has accepted the
    // copy.
    c.executer("CREATE TRIGGER refus BEFORE UPDATE OF objet_radio ON elements_carte BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
    const auto r = banc.appeler("partager_element_carte", {{"id", id}});
    ASSERT_TRUE(r.erreur);
    // The cause given by the database must reach the caller, even though a withdrawal ran in
    // between.
    EXPECT_NE(r.erreur->find("disque plein"), std::string::npos) << *r.erreur;
    ASSERT_EQ(banc.poste->nombre("retirer"), 1u);
    // The object just stored has been withdrawn, so it is no longer listed.
    EXPECT_TRUE(banc.poste->lister().empty());
    EXPECT_EQ(foyer::test::entier(c, "SELECT objet_radio IS NULL FROM elements_carte"), 1);
}

}  // namespace
}  // namespace tarvik::app
