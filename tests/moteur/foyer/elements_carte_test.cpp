#include "moteur/foyer/elements_carte.h"

#include <gtest/gtest.h>

#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/spots.h"
#include "tests/moteur/foyer/aide_foyer.h"

namespace tarvik::foyer {
namespace {

using namespace test;

std::string refus(const std::function<void()>& f) {
    try {
        f();
    } catch (const Erreur& e) {
        return e.texte(Langue::francais) + " | " + e.texte(Langue::anglais);
    }
    return "<accepté>";
}

const nlohmann::json complet = {
    {"id", nullptr},          {"genre", "trace"},      {"nom", "Route de repli"},
    {"notes", "par le pont"}, {"couleur", "#1c7ed6"},  {"geometrie", R"({"type":"LineString","coordinates":[[0,0],[2,4]]})"},
    {"categorie", "itineraire"}, {"trajet", R"({"duree_min":12})"}, {"objet_radio", "77"},
    {"lieu", "Lyon"},         {"infos", "{}"}};

TEST(ElementsCarte, RecordRoundTripsWithEveryFieldAndWithOptionalsAbsent) {
    auto c = ouvrir_base_foyer();
    const auto id = ecrire_element_carte(c, element_carte_depuis_json(complet));
    auto attendu = complet;
    attendu["id"] = id;
    EXPECT_EQ(nlohmann::json(element_carte_json(lire_element_carte(c, id))), attendu);
    EXPECT_EQ(element_carte_json(lire_element_carte(c, id)).begin().key(), "id");  // column order

    const nlohmann::json minimal = {{"genre", "point"}, {"nom", " Puits "}, {"geometrie", R"({"coordinates":[2.35,48.85]})"}};
    const auto id2 = ecrire_element_carte(c, element_carte_depuis_json(minimal));
    const auto lu = element_carte_json(lire_element_carte(c, id2));
    EXPECT_EQ(lu["nom"], " Puits ");
    EXPECT_EQ(lu["couleur"], "#d9480f");
    EXPECT_EQ(lu["notes"], "");
    for (const char* k : {"trajet", "objet_radio", "lieu", "infos"}) EXPECT_TRUE(lu[k].is_null()) << k;
    EXPECT_EQ(entier(c, "SELECT count(*) FROM elements_carte WHERE objet_radio IS NULL AND trajet IS NULL"), 1);

    // Updating rewrites every field, and clearing the radio link stores NULL.
    auto modifie = element_carte_depuis_json(complet);
    modifie.id = id;
    modifie.nom = "Route B";
    modifie.objet_radio.reset();
    EXPECT_EQ(ecrire_element_carte(c, modifie), id);
    EXPECT_EQ(lignes(c, "SELECT nom, objet_radio IS NULL FROM elements_carte WHERE id = " + std::to_string(id)),
              "Route B|1\n");
    ASSERT_EQ(lire_elements_carte(c).size(), 2u);
    EXPECT_EQ(lire_elements_carte(c)[0].id, id);
}

TEST(ElementsCarte, TextsAreStoredAsTheyComeWhateverTheyHold) {
    auto c = ouvrir_base_foyer();
    struct Cas {
        const char* champ;
        std::string valeur;
    };
    const Cas cas[] = {
        {"geometrie", R"({"coordinates":[181,10]})"},
        {"geometrie", R"({"type":"GeometryCollection","geometries":[]})"},
        {"geometrie", R"({"type":"LineString"})"},
        {"geometrie", "pas du json"},
        {"geometrie", std::string(40, '[') + "0,0" + std::string(40, ']')},
        {"nom", ""},
        {"nom", "   "},
        {"nom", std::string(201, 'x')},
        {"notes", std::string(6000, 'n')},
        {"couleur", " rouge vif "},
        {"trajet", "{pas du json"},
        {"infos", "[1,"},
    };
    for (const auto& k : cas) {
        auto j = complet;
        j[k.champ] = k.valeur;
        const auto r = refus([&] { ecrire_element_carte(c, element_carte_depuis_json(j)); });
        EXPECT_EQ(r, "<accepté>") << k.champ << " = " << k.valeur.substr(0, 40);
    }
    const auto lus = lire_elements_carte(c);
    ASSERT_EQ(lus.size(), std::size(cas));
    for (std::size_t i = 0; i < lus.size(); ++i)
        EXPECT_EQ(nlohmann::json(element_carte_json(lus[i]))[cas[i].champ], cas[i].valeur) << i;

    // The table itself knows three kinds: another one is the database's refusal.
    auto j = complet;
    j["genre"] = "cercle";
    const auto avant = lignes(c, "SELECT * FROM elements_carte");
    EXPECT_NE(refus([&] { ecrire_element_carte(c, element_carte_depuis_json(j)); }).find("CHECK constraint failed"),
              std::string::npos);
    EXPECT_EQ(lignes(c, "SELECT * FROM elements_carte"), avant);
}

TEST(ElementsCarte, MissingOrWronglyTypedFieldsAreRefusedWhenRead) {
    auto j = complet;
    j["nom"] = 3;
    EXPECT_EQ(refus([&] { element_carte_depuis_json(j); }),
              "Élément de carte : champ « nom » invalide (texte attendu). | Map item: invalid field `nom` (text expected).");
    j = complet;
    j.erase("geometrie");
    EXPECT_EQ(refus([&] { element_carte_depuis_json(j); }),
              "Élément de carte : champ « geometrie » manquant. | Map item: missing field `geometrie`.");
}

TEST(ElementsCarte, UnknownIdIsRefusedForReadSaveAndDelete) {
    auto c = ouvrir_base_foyer();
    EXPECT_TRUE(lire_elements_carte(c).empty());
    EXPECT_EQ(refus([&] { lire_element_carte(c, 42); }), "élément de carte 42 introuvable | map item 42 not found");
    auto e = element_carte_depuis_json(complet);
    e.id = 42;
    EXPECT_EQ(refus([&] { ecrire_element_carte(c, e); }), "élément de carte 42 introuvable | map item 42 not found");
    EXPECT_EQ(refus([&] { supprimer_element_carte(c, 42); }), "élément de carte 42 introuvable | map item 42 not found");
    EXPECT_EQ(entier(c, "SELECT count(*) FROM elements_carte"), 0);
}

TEST(ElementsCarte, CentreIsTheMiddleOfTheBoundingBox) {
    struct Cas {
        const char* geometrie;
        std::optional<Position> centre;
    };
    const Cas cas[] = {
        {R"({"type":"Point","coordinates":[2.35,48.85]})", Position{2.35, 48.85}},
        {R"({"coordinates":[[0,0],[2,4]]})", Position{1, 2}},
        {R"({"coordinates":[[0,0,120],[2,4,80]]})", Position{1, 2}},
        // An L-shaped polygon: bounding box middle, not centroid.
        {R"({"type":"Polygon","coordinates":[[[0,0],[4,0],[4,1],[1,1],[1,4],[0,4],[0,0]]]})", Position{2, 2}},
        {R"({"type":"GeometryCollection","geometries":[]})", std::nullopt},
        {R"({"coordinates":[]})", std::nullopt},
        {R"([1,2])", std::nullopt},
        {"{pas du json", std::nullopt},
    };
    for (const auto& k : cas) EXPECT_EQ(centre_geometrie(k.geometrie), k.centre) << k.geometrie;

    // Deep nesting neither recurses without bound nor fails.
    const std::string profond = R"({"coordinates":)" + std::string(100000, '[') + "1,2" + std::string(100000, ']') + "}";
    EXPECT_EQ(centre_geometrie(profond), std::nullopt);
    const auto imbrique = nlohmann::json::parse(std::string(5000, '[') + "1,2" + std::string(5000, ']'));
    std::vector<Position> points;
    points_geometrie(imbrique, points);
    EXPECT_TRUE(points.empty());
}

TEST(ElementsCarte, ChangesAreRecordedForSync) {
    auto c = ouvrir_base_foyer();
    const auto id = ecrire_element_carte(c, element_carte_depuis_json(complet));
    const auto rid = std::to_string(id);
    const auto stamp = entier(c, "SELECT lamport FROM synchro_lignes WHERE tab = 'elements_carte' AND rid = " + rid);
    EXPECT_GT(stamp, 0);
    auto e = lire_element_carte(c, id);
    e.nom = "Autre";
    ecrire_element_carte(c, e);
    EXPECT_GT(entier(c, "SELECT lamport FROM synchro_lignes WHERE tab = 'elements_carte' AND rid = " + rid), stamp);
    supprimer_element_carte(c, id);
    EXPECT_EQ(entier(c, "SELECT count(*) FROM synchro_lignes WHERE tab = 'elements_carte' AND rid IS NULL"), 1);
}

TEST(ElementsCarte, DeletingASharedElementDropsBothSpotKeys) {
    auto c = ouvrir_base_foyer();
    const auto id = ecrire_element_carte(c, element_carte_depuis_json(complet));  // shared as radio object 77
    const auto local = cle_spot_locale(id);
    c.executer("INSERT INTO spot_abonnements (cle_spot, abonne_le_ms, vu_le_ms) VALUES ('radio:77', 1, 1), ('" + local +
               "', 1, 1), ('radio:78', 1, 1)");
    c.executer("INSERT INTO spot_contributions (cle_spot, le_ms) VALUES ('radio:77', 1), ('" + local + "', 2), ('radio:78', 3)");
    supprimer_element_carte(c, id);
    EXPECT_EQ(lignes(c, "SELECT cle_spot FROM spot_abonnements UNION ALL SELECT cle_spot FROM spot_contributions"),
              "radio:78\nradio:78\n");
    EXPECT_EQ(entier(c, "SELECT count(*) FROM elements_carte"), 0);
}

// One transaction: a refusal in the middle leaves none of the batch, and
// a batch inside a caller's own transaction goes with it.
TEST(ElementsCarte, BatchIsStoredWholeOrNotAtAll) {
    auto c = ouvrir_base_foyer();
    auto element = [](const char* genre, const char* nom) {
        ElementCarte e;
        e.genre = genre;
        e.nom = nom;
        e.geometrie = R"({"coordinates":[2.0,48.0],"type":"Point"})";
        return e;
    };
    EXPECT_NE(refus([&] { inserer_elements_carte(c, {element("point", "A"), element("cercle", "B"), element("point", "C")}); }),
              "<accepté>");
    EXPECT_EQ(entier(c, "SELECT count(*) FROM elements_carte"), 0);
    auto existant = element("point", "X");
    existant.id = 999;
    EXPECT_EQ(refus([&] { inserer_elements_carte(c, {element("point", "A"), existant}); }),
              "élément de carte 999 introuvable | map item 999 not found");
    EXPECT_EQ(entier(c, "SELECT count(*) FROM elements_carte"), 0);

    EXPECT_TRUE(inserer_elements_carte(c, {}).empty());
    const auto ids = inserer_elements_carte(c, {element("point", "A"), element("trace", "B"), element("zone", "C")});
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(lignes(c, "SELECT id, nom FROM elements_carte ORDER BY id"),
              std::to_string(ids[0]) + "|A\n" + std::to_string(ids[1]) + "|B\n" + std::to_string(ids[2]) + "|C\n");
}

}  // namespace
}  // namespace tarvik::foyer
