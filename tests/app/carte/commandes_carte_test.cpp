// The map commands through the real registry: the elevation at a point over
// a GDAL-made tile, the map elements listed, saved and deleted with their
// radio steps, and the GPX import.
#include <gtest/gtest.h>

#include <cmath>

#include "app/carte/publication_carte.h"
#include "app/commandes/langue.h"

#include "moteur/carte/relief.h"
#include "moteur/foyer/ouverture.h"
#include "tests/app/commandes_kit.h"
#include "tests/kit/kit.h"
#include "tests/kit/relief.h"
#include "tests/moteur/foyer/aide_foyer.h"

namespace tarvik::app {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Bench with a household base and an elevation folder. No PublicationCarte is registered here: one
// test relies on its absence, another adds its own. dossier must stay declared before relief_,
// whose initialiser uses its path.
struct Banc : test::BancCommandes {
    Banc() {
        etats.enregistrer(foyer_);
        etats.enregistrer(relief_);
    }
    tarvik::test::DossierTemporaire dossier;
    std::shared_ptr<foyer::EtatFoyer> foyer_ = std::make_shared<foyer::EtatFoyer>(foyer::ouvrir_base_foyer());
    std::shared_ptr<carte::Relief> relief_ = std::make_shared<carte::Relief>(dossier / "carte/relief");
};

// Elevation between samples is interpolated, then rounded. A place without a tile answers null,
// which a caller must tell apart from a malformed request, answered by an error.
TEST(CommandesCarte, AltitudeArrondieOuNulle) {
    Banc banc;
    const auto tuile = tarvik::test::tuile_gdal(banc.dossier / "carte/relief", 48, 2);
    // Neighbouring samples are 1/1200 of a degree apart.
    const double pas = 1.0 / 1200;
    // A quarter of the way between two samples of one row, rounded to whole metres.
    const double lat = 48 + 1000 * pas, lon = 2 + 420.25 * pas;
    // The point sits at column 420.25, so column 420 weighs 0.75 and column 421 weighs 0.25. With
    // 100 m and 104 m the result would be 101 m.
    const double a = tarvik::test::altitude_gdal(tuile, lat, 2 + 420 * pas);
    const double b = tarvik::test::altitude_gdal(tuile, lat, 2 + 421 * pas);
    // The point is given as [longitude, latitude].
    const auto r = banc.appeler("altitude_point", {{"point", {lon, lat}}});
    ASSERT_TRUE(r.resultat) << *r.erreur;
    EXPECT_EQ(*r.resultat, json(std::round(0.75 * a + 0.25 * b)));
    // Checked apart from the value, because nlohmann::json holds the integer 5 and the float 5.0
    // to be equal.
    EXPECT_TRUE(r.resultat->is_number_float());
    // No tile covers latitude 10.5: the command succeeds with null.
    EXPECT_EQ(banc.appeler("altitude_point", {{"point", {2.5, 10.5}}}).resultat, json(nullptr));
    // One number, three numbers, a string among the numbers and a plain string: none is taken for
    // a point.
    for (const json& mauvais : {json{2.5}, json{2.5, 48.5, 1}, json{"2.5", 48.5}, json("2.5,48.5")})
        EXPECT_TRUE(banc.appeler("altitude_point", {{"point", mauvais}}).erreur) << mauvais;
    EXPECT_TRUE(banc.appeler("altitude_point").erreur);
}

// Halves away from zero, and a point whose samples are all voids has no
// elevation (null), not 0 m. Tiles of side 2: the centre is the mean of four.
TEST(CommandesCarte, AltitudeDemiEtVides) {
    Banc banc;
    // Writes a tile of two rows, each made of a then b, so its centre is the mean of the two
    // values.
    const auto ecrire = [&](int lat, std::int16_t a, std::int16_t b) {
        std::string octets;
        for (const std::int16_t v : {a, b, a, b}) {
            // Samples are 16-bit with the high byte first. The cast to unsigned keeps the shift
            // free of sign extension: -35 is 0xFFDD and gives the bytes FF and DD.
            octets += static_cast<char>(static_cast<std::uint16_t>(v) >> 8);
            octets += static_cast<char>(v & 0xFF);
        }
        const auto chemin = carte::chemin_tuile_relief(banc.dossier / "carte/relief", lat, 2, "hgt");
        // chemin_tuile_relief gives the path under the folder's root, while ecrire wants it
        // relative to that root.
        banc.dossier.ecrire(fs::relative(chemin, banc.dossier.chemin()).string(), octets);
    };
    ecrire(48, 35, 36);
    // A tile is named by its southern edge, so -49 covers the point at -48.5. The mean is -35.5
    // and must give -36; rounding by adding a half and taking the floor would give -35.
    ecrire(-49, -35, -36);
    ecrire(50, -32768, -32768);
    for (const auto& [lat, attendu] : {std::pair{48.5, json(36.0)}, {-48.5, json(-36.0)}, {50.5, json(nullptr)}}) {
        const auto r = banc.appeler("altitude_point", {{"point", {2.5, lat}}});
        ASSERT_TRUE(r.resultat) << *r.erreur;
        // Comparing the text also checks the form of the number: 36.0 and not 36.
        EXPECT_EQ(r.texte, attendu.dump()) << lat;
    }
}

// Saving comes first and the radio step second, while deleting does the reverse. With no radio map
// registered, a shared element can therefore be saved but not deleted.
TEST(CommandesCarte, ElementsEnregistresListesEtSupprimes) {
    Banc banc;
    // categorie and trajet are left out on purpose; the listing below shows them as an empty
    // string and null.
    const json point = {{"genre", "point"}, {"nom", "Abri"}, {"notes", ""}, {"couleur", "#0b7285"},
                        {"geometrie", R"({"type":"Point","coordinates":[2.35,48.85]})"}};
    const auto id = banc.appeler("enregistrer_element_carte", {{"element", point}});
    ASSERT_TRUE(id.resultat) << *id.erreur;
    auto partage = point;
    partage["objet_radio"] = "+17";
    partage["nom"] = "Partagé";
    // Saved, then refused: no radio map to publish it on.
    const auto refus_radio = banc.appeler("enregistrer_element_carte", {{"element", partage}});
    ASSERT_TRUE(refus_radio.erreur);
    EXPECT_EQ(*refus_radio.erreur, "État « radio » non disponible pour la commande enregistrer_element_carte.");
    // The command answered with an error and so gave no id, although the row exists. It is read
    // from the base and wrapped as an answer, to be used like id.
    const auto id2 = test::Reponse{json(foyer::test::entier(banc.foyer_->connexion,
                                                      "SELECT id FROM elements_carte WHERE nom = 'Partagé'"))};
    // The identifier is stored as it was given, with its plus sign, until a publication replaces
    // it.
    EXPECT_EQ(foyer::test::texte(banc.foyer_->connexion, "SELECT objet_radio FROM elements_carte WHERE nom = 'Partagé'"),
              "+17");

    const auto liste = banc.appeler("elements_carte");
    ASSERT_TRUE(liste.resultat) << *liste.erreur;
    ASSERT_EQ(liste.resultat->size(), 2u);
    // Member order is checked on the raw text: once parsed, nlohmann::json sorts its keys and the
    // order sent is lost.
    EXPECT_EQ(liste.texte.find(R"([{"id":)"), 0u);
    EXPECT_EQ((*liste.resultat)[0]["categorie"], "");
    EXPECT_EQ((*liste.resultat)[0]["trajet"], json(nullptr));

    // A radio identifier that is not a plain unsigned number keeps the element.
    for (const char* mauvais : {"17 ", "-17", "", "+"}) {
        // Written straight into the base, bypassing the save command and its radio step. The empty
        // string differs from NULL here: it counts as an identifier, and a bad one.
        banc.foyer_->connexion.executer("UPDATE elements_carte SET objet_radio = '" + std::string(mauvais) +
                                        "' WHERE id = " + id2.resultat->dump());
        const auto r = banc.appeler("supprimer_element_carte", {{"id", *id2.resultat}});
        ASSERT_TRUE(r.erreur) << mauvais;
        // The message is about the identifier and not about the missing radio map, so the
        // identifier is read before the map is looked for.
        EXPECT_EQ(*r.erreur, "Identifiant invalide : " + std::string(mauvais));
    }
    EXPECT_EQ(banc.appeler("supprimer_element_carte", {{"id", *id.resultat}}).resultat, json(nullptr));
    EXPECT_EQ(banc.appeler("elements_carte").resultat->size(), 1u);
    // Deleting an element that is already gone is an error, not a silent success.
    EXPECT_TRUE(banc.appeler("supprimer_element_carte", {{"id", *id.resultat}}).erreur);
    // A valid radio identifier cannot be withdrawn without the radio map: the element stays.
    banc.foyer_->connexion.executer("UPDATE elements_carte SET objet_radio = '17'");
    const auto r = banc.appeler("supprimer_element_carte", {{"id", *id2.resultat}});
    ASSERT_TRUE(r.erreur);
    EXPECT_EQ(*r.erreur, "État « radio » non disponible pour la commande supprimer_element_carte.");
    EXPECT_EQ(banc.appeler("elements_carte").resultat->size(), 1u);
}

// The radio map as the station would be: it records what it is asked and
// refuses a copy it does not hold.
struct PublicationEssai final : PublicationCarte {
    // Records the element before any refusal, so a failed publication counts in publies too. An
    // empty name stands in for a copy that cannot be built.
    std::uint64_t objet_radio_depuis_element(const foyer::ElementCarte& e) override {
        publies.push_back(e);
        if (e.nom.empty()) throw Erreur("Nom vide.");
        return suivant++;
    }
    // Also records before refusing: retires lists the attempts, not the successes.
    void retirer_objet_carte(std::uint64_t n) override {
        retires.push_back(n);
        if (n != tenu) throw Erreur("Point ou zone introuvable.");
    }
    std::vector<foyer::ElementCarte> publies;
    std::vector<std::uint64_t> retires;
    // This is 2^32 + 5: an identifier squeezed into 32 bits anywhere on its way would come out as
    // 5 and fail the comparisons.
    std::uint64_t suivant = 4'294'967'301;
    // The one identifier that can be withdrawn. At 0 it matches none of those handed out, so a
    // withdrawal is refused until a test sets it.
    std::uint64_t tenu = 0;
};

// Walks one shared element through saving, a failed new publication, a refused deletion and a
// successful one. After each failure, what the base held must still be there.
TEST(CommandesCarte, SharedElementsArePublishedAgainAndWithdrawnFirst) {
    Banc banc;
    auto radio = std::make_shared<PublicationEssai>();
    // Registered under the interface, which is how the commands look it up.
    banc.etats.enregistrer<PublicationCarte>(radio);
    auto& c = banc.foyer_->connexion;
    const json partage = {{"genre", "point"}, {"nom", "Abri"}, {"objet_radio", "+17"},
                          {"geometrie", R"({"type":"Point","coordinates":[2.35,48.85]})"}};
    const auto id = banc.appeler("enregistrer_element_carte", {{"element", partage}});
    ASSERT_TRUE(id.resultat) << *id.erreur;
    ASSERT_EQ(radio->publies.size(), 1u);
    // The element reaches the radio with its row id already set, which shows that it was saved
    // before being published.
    EXPECT_EQ(radio->publies[0].id, id.resultat->get<std::int64_t>());
    EXPECT_EQ(radio->publies[0].objet_radio, "+17");  // the copy it replaces
    const std::string ligne = "SELECT objet_radio FROM elements_carte WHERE id = " + id.resultat->dump();
    // The identifier handed out by the publication replaces the "+17" that came with the element.
    EXPECT_EQ(foyer::test::texte(c, ligne), "4294967301");

    // A copy that cannot be rebuilt: the element is saved, its former identifier kept.
    auto vide = partage;
    // With an id, the save updates the existing row instead of adding one.
    vide["id"] = *id.resultat;
    vide["nom"] = "";
    vide["objet_radio"] = "4294967301";
    const auto r = banc.appeler("enregistrer_element_carte", {{"element", vide}});
    ASSERT_TRUE(r.erreur);
    EXPECT_EQ(*r.erreur, "Nom vide.");
    // The empty name is in the base, so the save was not undone, and the old identifier remains,
    // so the copy still on the air can be reached later.
    EXPECT_EQ(foyer::test::texte(c, "SELECT nom || '|' || objet_radio FROM elements_carte"), "|4294967301");

    // Not shared: no radio step.
    const auto seul = banc.appeler("enregistrer_element_carte",
                                   {{"element", {{"genre", "zone"}, {"nom", "Z"}, {"geometrie", "{}"}}}});
    ASSERT_TRUE(seul.resultat);
    // Still two: the first publication and the refused one. An element without objet_radio adds
    // none.
    EXPECT_EQ(radio->publies.size(), 2u);

    const std::string local = "local:" + id.resultat->dump();
    // One subscription under each form of the key, so the deletion has to clean up both "radio:"
    // and "local:".
    c.executer("INSERT INTO spot_abonnements (cle_spot, abonne_le_ms, vu_le_ms) VALUES ('radio:4294967301', 1, 1), ('" +
               local + "', 1, 1)");
    auto spots = [&] { return foyer::test::entier(c, "SELECT count(*) FROM spot_abonnements"); };
    // The station no longer holds the copy: nothing is deleted.
    auto supprimer = [&] { return banc.appeler("supprimer_element_carte", {{"id", *id.resultat}}); };
    const auto refuse = supprimer();
    ASSERT_TRUE(refuse.erreur);
    EXPECT_EQ(*refuse.erreur, "Point ou zone introuvable.");
    // The withdrawal is asked for before anything is erased. Deleting first would leave a copy on
    // the air with no element left to name it.
    EXPECT_EQ(spots(), 2);
    EXPECT_EQ(banc.appeler("elements_carte").resultat->size(), 2u);
    // From now on the copy can be withdrawn, and the same deletion goes through.
    radio->tenu = 4'294'967'301;
    EXPECT_EQ(supprimer().resultat, json(nullptr));
    // The refused attempt and the accepted one, both with the full 64-bit identifier.
    EXPECT_EQ(radio->retires, (std::vector<std::uint64_t>{4'294'967'301, 4'294'967'301}));
    EXPECT_EQ(spots(), 0);
    // Deleting the unshared one asks nothing of the radio.
    EXPECT_EQ(banc.appeler("supprimer_element_carte", {{"id", *seul.resultat}}).resultat, json(nullptr));
    EXPECT_EQ(radio->retires.size(), 2u);
}

// Builds the import's body: the length of the name on four bytes, lowest first, then the name,
// then the file. "a.gpx" starts with 5, 0, 0, 0. longueur replaces the true length, to announce a
// name longer than the bytes that follow.
Octets corps_gpx(std::string_view nom, std::string_view fichier, std::optional<std::uint32_t> longueur = std::nullopt) {
    const std::uint32_t n = longueur.value_or(static_cast<std::uint32_t>(nom.size()));
    // Each cast keeps the low eight bits, so the shifts pick out the four bytes one by one.
    Octets o{static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n >> 16),
             static_cast<std::uint8_t>(n >> 24)};
    o.insert(o.end(), nom.begin(), nom.end());
    o.insert(o.end(), fichier.begin(), fichier.end());
    return o;
}

struct ReponseImport {
    std::optional<std::string> erreur;
    std::string texte;
};

// Hands the body to the registry directly, because the import takes raw bytes and banc.appeler is
// used here with JSON arguments.
ReponseImport envoyer_gpx(Banc& banc, Corps corps) {
    auto r = std::make_shared<test::RepondeurEnregistreur>();
    EXPECT_TRUE(banc.registre.aiguiller_commande_app(Appel{"importer_gpx", std::move(corps), {}, "main", app::Reponse(r)},
                                                     banc.etats, banc.pont, banc.execution));
    // The answer may be read only once it has arrived, so the wait comes before erreur() and
    // texte().
    EXPECT_TRUE(r->attendre());
    return {r->erreur(), r->texte()};
}

// The refused bodies come first and must leave the table empty; this is also why the ids of the
// good import start at 1.
TEST(CommandesCarte, GpxImportStoresEveryElementOrNone) {
    Banc banc;
    auto& c = banc.foyer_->connexion;
    // One unnamed waypoint, and one track in two segments that are not joined: three elements in
    // all.
    const std::string fichier =
        R"(<gpx><wpt lat="48.5" lon="2.25"/><trk><trkseg><trkpt lat="1" lon="2"/><trkpt lat="1.5" lon="2"/></trkseg>)"
        R"(<trkseg><trkpt lat="3" lon="2"/><trkpt lat="3.5" lon="2"/></trkseg></trk></gpx>)";
    struct Cas {
        const char* quoi;
        Corps corps;
        const char* refus;
    };
    // The third row announces 6 bytes where only the 5 of "a.gpx" follow: the length must be
    // checked against the body before the name is cut out. The last row is well framed and fails
    // on its root element instead.
    const Cas refus[] = {
        {"JSON body", Corps::depuis_json(R"({"fichier":"<gpx/>"})"), "Le fichier GPX doit être envoyé en binaire."},
        {"shorter than 4", Corps::depuis_octets({3, 0, 0}), "envoi du fichier incomplet"},
        {"name past the end", Corps::depuis_octets(corps_gpx("a.gpx", "", 6)), "envoi du fichier incomplet"},
        {"not GPX", Corps::depuis_octets(corps_gpx("a.kml", "<kml/>")),
         "Ce fichier n'est pas un GPX (élément racine « kml »)."},
    };
    for (const auto& r : refus) {
        const auto reponse = envoyer_gpx(banc, r.corps);
        ASSERT_TRUE(reponse.erreur) << r.quoi;
        EXPECT_EQ(*reponse.erreur, r.refus) << r.quoi;
    }
    EXPECT_EQ(foyer::test::entier(c, "SELECT count(*) FROM elements_carte"), 0);

    // The byte FF is never valid in UTF-8. The import goes on, and the name carries the
    // replacement character U+FFFD in its place.
    const auto bonne = envoyer_gpx(banc, Corps::depuis_octets(corps_gpx("sortie\xFF.gpx", fichier)));
    ASSERT_FALSE(bonne.erreur) << *bonne.erreur;
    EXPECT_EQ(bonne.texte, R"({"ids":[1,2,3],"points":1,"traces":2,"coupes":0})");
    // Each segment becomes its own line, numbered (1/2) and (2/2), so no false stretch links them.
    // Coordinates are turned round: lat="48.5" lon="2.25" is stored as [2.25, 48.5]. Unnamed items
    // get a number and the file's name.
    EXPECT_EQ(foyer::test::lignes(c, "SELECT id, genre, nom, couleur, categorie, geometrie FROM elements_carte"),
              "1|point|Point 1 (sortie\uFFFD.gpx)|#868e96|autre|{\"coordinates\":[2.25,48.5],\"type\":\"Point\"}\n"
              "2|trace|Tracé 1 (sortie\uFFFD.gpx) (1/2)|#7048e8||{\"coordinates\":[[2.0,1.0],[2.0,1.5]],\"type\":\"LineString\"}\n"
              "3|trace|Tracé 1 (sortie\uFFFD.gpx) (2/2)|#7048e8||{\"coordinates\":[[2.0,3.0],[2.0,3.5]],\"type\":\"LineString\"}\n");
}

// One file's huge name must not swell every listing of the map.
TEST(CommandesCarte, GpxImportCutsAHugeNameAndSaysSo) {
    Banc banc;
    // 8 << 20 is 8'388'608 characters.
    const std::string nom(8 << 20, 'n');
    const auto reponse = envoyer_gpx(
        banc, Corps::depuis_octets(corps_gpx("a.gpx", "<gpx><wpt lat=\"1\" lon=\"2\"><name>" + nom + "</name></wpt></gpx>")));
    ASSERT_FALSE(reponse.erreur) << *reponse.erreur;
    // The element is imported all the same; coupes counts the names that were shortened.
    EXPECT_EQ(reponse.texte, R"({"ids":[1],"points":1,"traces":0,"coupes":1})");
    const auto liste = banc.appeler("elements_carte", json::object());
    ASSERT_TRUE(liste.resultat) << *liste.erreur;
    // The first 200 characters are kept, then an ellipsis.
    EXPECT_EQ((*liste.resultat)[0]["nom"], nom.substr(0, 200) + "…");
    // Bounds the whole listing, so the long name cannot have slipped into another member either.
    EXPECT_LT(liste.resultat->dump().size(), 1000u);
}

}  // namespace
}  // namespace tarvik::app

namespace tarvik::app {
namespace {

// Bench for the commands that need the elevation alone: no household base is registered. Here too,
// dossier has to come before relief_, which is built from its path.
struct BancVue : test::BancCommandes {
    BancVue() { etats.enregistrer(relief_); }
    tarvik::test::DossierTemporaire dossier;
    std::shared_ptr<carte::Relief> relief_ = std::make_shared<carte::Relief>(dossier / "carte/relief");
};

// An observer on flat ground at sea level sees everything within the radius, which gives exact
// figures to compare.
TEST(CommandesCarte, VueDepuisPoint) {
    BancVue banc;
    // An empty .mer file takes the place of a tile and makes the whole square degree sea, at 0 m.
    banc.dossier.ecrire("carte/relief/N46/N46E002.mer", "");
    const json arguments = {{"point", {2.5, 46.5}}, {"hauteurM", 1.7}, {"hauteurCibleM", 0}, {"rayonKm", 0.1}};
    const auto r = banc.appeler("vue_depuis_point", arguments);
    ASSERT_TRUE(r.resultat) << *r.erreur;
    // The order of the members is part of what is checked, here and further down, so the raw text
    // is used and not the parsed object.
    EXPECT_EQ(r.texte.substr(0, r.texte.find('[')), R"({"nord_ouest":)");
    const auto& v = *r.resultat;
    EXPECT_EQ(v["largeur"], 17);
    EXPECT_EQ(v["hauteur"], 17);
    // The grid comes as one flat array of largeur times hauteur cells, 289 here.
    EXPECT_EQ(v["vues"].size(), 17u * 17u);
    // The first cell holds -128 while part_vue is still 1, so a cell with this value does not
    // lower the share seen.
    EXPECT_EQ(v["vues"][0], -128);
    EXPECT_EQ(v["altitude_observateur_m"], 0);
    EXPECT_EQ(v["part_vue"], 1);
    EXPECT_LT(r.texte.find("\"hauteur\""), r.texte.find("\"vues\""));
    EXPECT_LT(r.texte.find("\"altitude_observateur_m\""), r.texte.find("\"part_vue\""));

    auto ailleurs = arguments;
    // No tile covers longitude 5.5. Unlike altitude_point, which answers null, this command
    // refuses.
    ailleurs["point"] = {5.5, 46.5};
    EXPECT_EQ(banc.appeler("vue_depuis_point", ailleurs).erreur, "Pas de relief installé à cet endroit.");
    // The language is a setting that outlives the call. It is put back right after the answer is
    // taken, because other tests compare French messages.
    regler_langue_interface(Langue::anglais);
    const auto anglais = banc.appeler("vue_depuis_point", ailleurs).erreur;
    regler_langue_interface(Langue::francais);
    EXPECT_EQ(anglais, "No relief is installed at this place.");
    // Each turn spoils one argument of an otherwise valid request, so the error can only come from
    // that one.
    for (const auto& [cle, mauvais] : {std::pair{"point", json{2.5}}, {"point", json{2.5, 46.5, 3}}, {"point", json{"2.5", 46.5}},
                                      {"rayonKm", json("10")}}) {
        auto a = arguments;
        a[cle] = mauvais;
        EXPECT_TRUE(banc.appeler("vue_depuis_point", a).erreur) << mauvais;
    }
    auto sans = arguments;
    // The target height has no default: 0 is accepted, leaving it out is not.
    sans.erase("hauteurCibleM");
    EXPECT_TRUE(banc.appeler("vue_depuis_point", sans).erreur);
}

// Contour lines over a sloping tile, then the requests that have nothing to draw, answered by an
// empty list, and the malformed ones, answered by an error.
TEST(CommandesCarte, CourbesNiveau) {
    BancVue banc;
    banc.dossier.ecrire("carte/relief/N46/N46E002.mer", "");
    // The ground rises with the row and the column, from 100 m to 100 + 1200 / 10 + 1200 / 7 = 391
    // m in whole metres, so lines every 10 m have slopes to follow.
    tarvik::test::tuile_gdal_de(banc.dossier / "carte/relief", 47, 2, 1201,
                                [](int r, int c) { return static_cast<std::int16_t>(100 + r / 10 + c / 7); });
    // The extent is given as west, south, east, north.
    const auto courbes = banc.appeler("courbes_niveau_carte", {{"emprise", {2.3, 47.3, 2.35, 47.35}}, {"equidistanceM", 10}});
    ASSERT_TRUE(courbes.resultat) << *courbes.erreur;
    ASSERT_FALSE(courbes.resultat->empty());
    EXPECT_EQ(courbes.texte.substr(0, 15), R"([{"altitude_m":)");
    EXPECT_LT(courbes.texte.find("\"maitresse\""), courbes.texte.find("\"coordonnees\""));
    // No scrap of a line comes out: each has at least three points.
    for (const auto& c : *courbes.resultat) EXPECT_GE(c["coordonnees"].size(), 3u);

    // In turn: flat sea, a spacing of 4.9 m, and an extent of no width. All are well formed, hence
    // an empty list and no error.
    for (const json& vide : {json{{"emprise", {2.1, 46.1, 2.2, 46.2}}, {"equidistanceM", 10}},
                             json{{"emprise", {2.3, 47.3, 2.35, 47.35}}, {"equidistanceM", 4.9}},
                             json{{"emprise", {2.3, 47.3, 2.3, 47.35}}, {"equidistanceM", 10}}}) {
        const auto r = banc.appeler("courbes_niveau_carte", vide);
        ASSERT_TRUE(r.resultat) << *r.erreur;
        EXPECT_EQ(r.texte, "[]") << vide;
    }
    // Three numbers, a string in place of the fourth, and a plain string are not extents.
    for (const json& mauvais : {json{2.3, 47.3, 2.35}, json{2.3, 47.3, 2.35, "47.35"}, json("2.3,47.3,2.35,47.35")})
        EXPECT_TRUE(banc.appeler("courbes_niveau_carte", {{"emprise", mauvais}, {"equidistanceM", 10}}).erreur) << mauvais;
    // The spacing must be given; there is no default.
    EXPECT_TRUE(banc.appeler("courbes_niveau_carte", {{"emprise", {2.3, 47.3, 2.35, 47.35}}}).erreur);
}

}  // namespace
}  // namespace tarvik::app
