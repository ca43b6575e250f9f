// The words, identifiers, limits and small readers of radio map sharing.
#include "app/poste_radio/lecture_partage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "moteur/commun/erreur.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

using nlohmann::json;
using tarvik::test::message_de;
using tarvik::test::repete;

// Checks the conversions from words, texts and JSON to the codes, cut texts and integers that
// radio map sharing uses. Unknown words are handled in two ways: point, zone and detail words fall
// back to 0, while members, resources and route profiles throw a message quoting the word. Point
// details go through two calls, `lire_infos_spot` for the JSON and `appliquer_infos_spot` to fill
// the shared point. The tests share no state, so each one can be read and changed alone.
TEST(LecturePartage, TextsAreTrimmedThenCutToTheirLimitInCharacters) {
    const struct {
        std::string texte;
        std::size_t limite;
        std::string attendu;
    } cas[] = {
        {repete("a", 61), 60, repete("a", 60) + "…"},
        {repete("a", 60), 60, repete("a", 60)},
        {"  " + repete("é", 60) + "\t", 60, repete("é", 60)},  // two bytes each, sixty characters
        {repete("é", 25), 24, repete("é", 24) + "…"},
        {" \u00a0 ", 60, ""},
    };
    for (const auto& c : cas) EXPECT_EQ(texte_limite(c.texte, c.limite), c.attendu) << c.texte;
}

TEST(LecturePartage, CategoryWordsMatchExactlyAndAgreeWithTheCodecsNames) {
    // A round trip through the codec's own names: a word changed on one side only makes its code
    // come back different. The bounds 18 and 7 must follow any category added.
    for (std::uint8_t code = 0; code <= 18; ++code)
        EXPECT_EQ(code_categorie_point(radio::nom_categorie_point(code)), code) << int(code);
    for (std::uint8_t code = 0; code <= 7; ++code)
        EXPECT_EQ(code_categorie_zone(radio::nom_categorie_zone(code)), code) << int(code);
    EXPECT_EQ(code_categorie_point("eau"), 1);
    // Case and surrounding spaces count for category words, unlike the detail words, which are
    // trimmed before they are compared.
    EXPECT_EQ(code_categorie_point("Eau"), 0);
    EXPECT_EQ(code_categorie_point(" eau"), 0);
    EXPECT_EQ(code_categorie_point("hors-service"), 17);
    EXPECT_EQ(code_categorie_zone("contaminee"), 7);
    EXPECT_EQ(code_categorie_zone("Repli"), 0);
}

TEST(LecturePartage, DetailWordsAreTrimmedAndAnyOtherTextIsZero) {
    EXPECT_EQ(code_etat_detail(" partiel "), 1);
    EXPECT_EQ(code_etat_detail("resolu"), 3);
    // Trimming does not extend to case: a capital letter is enough to give 0.
    EXPECT_EQ(code_etat_detail("Partiel"), 0);
    EXPECT_EQ(code_etat_detail(""), 0);
    EXPECT_EQ(code_gravite_detail("modere"), 1);
    EXPECT_EQ(code_gravite_detail("eleve"), 2);
    EXPECT_EQ(code_gravite_detail("critique\n"), 3);
    EXPECT_EQ(code_gravite_detail("moderee"), 1) << "the words the radio map lists come back as they were";
    EXPECT_EQ(code_gravite_detail("elevee"), 2);
    EXPECT_EQ(code_gravite_detail("grave"), 0);
    EXPECT_EQ(code_fiabilite_detail("rapporte"), 1);
    EXPECT_EQ(code_fiabilite_detail("incertain"), 2);
    EXPECT_EQ(code_fiabilite_detail("constate"), 0);
    EXPECT_EQ(code_acces_detail("pied"), 1);
    EXPECT_EQ(code_acces_detail("bloque"), 4);
    EXPECT_EQ(code_acces_detail("hors-piste"), 0);
    EXPECT_EQ(code_genre_contribution("confirmation"), 1);
    EXPECT_EQ(code_genre_contribution("resolu"), 4);
    EXPECT_EQ(code_genre_contribution("observation"), 0);
    EXPECT_EQ(code_genre_contribution(" alerte"), 0);
}

TEST(LecturePartage, IdentifiersAreDecimalWithOneOptionalPlus) {
    EXPECT_EQ(lire_identifiant_objet("42"), 42u);
    EXPECT_EQ(lire_identifiant_objet("+42"), 42u);
    EXPECT_EQ(lire_identifiant_objet("0042"), 42u);
    // The largest 64-bit value is accepted. One more, ending in 616, is in the refused list below:
    // it must not wrap round to 0.
    EXPECT_EQ(lire_identifiant_objet("18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
    // Nothing is trimmed here, so a space on either side is refused, and the message quotes the
    // text exactly as received.
    for (const std::string refuse : {"-42", "4 2", "", " 42", "42 ", "++42", "+", "18446744073709551616", "0x2a", "4.2"})
        EXPECT_EQ(message_de([&] { lire_identifiant_objet(refuse); }), "Identifiant invalide : " + refuse) << refuse;
}

TEST(LecturePartage, MinutesAndUnitsOfTheAir) {
    EXPECT_EQ(minutes_depuis_1970(-1), 0u);
    // Minutes are rounded down: 59,999 ms is still minute 0. Times before 1970 also give 0.
    EXPECT_EQ(minutes_depuis_1970(59'999), 0u);
    EXPECT_EQ(minutes_depuis_1970(60'000), 1u);
    EXPECT_EQ(minutes_depuis_1970(std::int64_t{4294967295} * 60'000), 4294967295u);
    // One minute past the 32-bit maximum stays at the maximum; wrapping would give 0, the start of
    // 1970.
    EXPECT_EQ(minutes_depuis_1970(std::int64_t{4294967296} * 60'000), 4294967295u);
    // One unit is a ten-millionth of a degree. The widest longitude gives 1,800,000,000, which
    // still fits a signed 32-bit integer (2,147,483,647).
    EXPECT_EQ(en_unites_air(180), 1'800'000'000);
    EXPECT_EQ(en_unites_air(-90), -900'000'000);
    EXPECT_EQ(en_unites_air(48.8566), 488'566'000);
    EXPECT_EQ(en_unites_air(2.5e-7), 3);  // half away from zero, not to even
    EXPECT_EQ(en_unites_air(-2.5e-7), -3);
    EXPECT_EQ(nombre_pour_message(90.5), "90.5");
    EXPECT_EQ(nombre_pour_message(-180), "-180");
    // Large numbers are written out in full, without an exponent.
    EXPECT_EQ(nombre_pour_message(1e21), "1000000000000000000000");
    EXPECT_EQ(nombre_pour_message(std::nan("")), "NaN");
    EXPECT_EQ(nombre_pour_message(-INFINITY), "-inf");
}

TEST(LecturePartage, DetailsKeepTheFirstSixNonBlankAttributesEachCut) {
    // Blank attributes are dropped before counting to six: of the eight entries, " " and "" go, so
    // "garde", the last, still gets in. The unknown key "inconnu" is ignored even though its value
    // is a number. The raw string is closed and reopened to insert the long repeated texts.
    const InfosSpotVue infos = lire_infos_spot(json::parse(R"({
        "etat": " partiel", "gravite": "eleve", "acces": "velo", "inconnu": 3,
        "quantite": "  )" + repete("q", 41) + R"(", "horaires": "7h-19h",
        "attributs": ["potable", " ", "gratuit", ")" + repete("x", 30) + R"(", "", "abrite", "eclaire", "garde"]
    })"));
    EXPECT_EQ(infos.fiabilite, "");
    EXPECT_EQ(infos.contact, "");
    radio::PointPartage point;
    appliquer_infos_spot(infos, point);
    EXPECT_EQ(point.etat, 1);
    EXPECT_EQ(point.gravite, 2);
    EXPECT_EQ(point.fiabilite, 0);
    EXPECT_EQ(point.acces, 2);
    // The two leading spaces do not count towards the limit of 40: 41 letters remain, so one is
    // cut and the ellipsis is added after the fortieth.
    EXPECT_EQ(point.texte1, repete("q", 40) + "…");
    EXPECT_EQ(point.texte2, "7h-19h");
    EXPECT_EQ(point.texte3, "");
    EXPECT_EQ(point.attributs,
              (std::vector<std::string>{"potable", "gratuit", repete("x", 24) + "…", "abrite", "eclaire", "garde"}));

    EXPECT_TRUE(lire_infos_spot(json::object()).attributs.empty());
    // Null reads like an absent key, as empty text, but a value of another type is an error that
    // names the key.
    EXPECT_EQ(lire_infos_spot(json{{"etat", nullptr}}).etat, "");
    EXPECT_EQ(message_de([] { lire_infos_spot(json{{"etat", 2}}); }), "infos du point : « etat » doit être un texte");
    // A single element that is not a text refuses the whole list.
    EXPECT_EQ(message_de([] { lire_infos_spot(json{{"attributs", {"a", 1}}}); }),
              "infos du point : « attributs » doit être une liste de textes");
    EXPECT_EQ(message_de([] { lire_infos_spot(json::array()); }), "infos du point : objet attendu");
}

TEST(LecturePartage, MembersAndResourcesOfAHouseholdSheet) {
    const radio::MembreFiche m = categorie_membre({"  " + repete("é", 30), "bebe", std::nullopt});
    EXPECT_EQ(m.prenom, repete("é", 24) + "…");
    EXPECT_EQ(m.categorie, 2);
    // An absent birth year is stored as 0, so it cannot be told apart from a year given as 0.
    EXPECT_EQ(m.annee_naissance, 0);
    EXPECT_EQ(categorie_membre({"Rex", "animal", 2019}).annee_naissance, 2019);
    EXPECT_EQ(categorie_membre({"Ana", "adulte", 0}).categorie, 0);
    // "adulte" has code 0, so an unknown word must throw: falling back to 0 would silently record
    // an adult.
    EXPECT_EQ(message_de([] { categorie_membre({"Ana", "Adulte", std::nullopt}); }),
              "catégorie de membre inconnue : Adulte");

    // The table fixes the codes in both directions, word to code and code to word, and the second
    // number passes through unchanged.
    const struct {
        const char* mot;
        std::uint8_t code;
    } ressources[] = {{"eau", 1},     {"nourriture", 2}, {"medicaments", 3},      {"hygiene", 4},
                      {"energie", 5}, {"outillage", 6},  {"semences", 7},         {"batterie-solaire", 8},
                      {"groupe-electrogene", 9},         {"puits", 10}};
    for (const auto& r : ressources) {
        EXPECT_EQ(ressource_foyer({r.mot, 7}), (radio::RessourceFiche{r.code, 7})) << r.mot;
        EXPECT_STREQ(nom_ressource_foyer(r.code), r.mot);
    }
    EXPECT_EQ(message_de([] { ressource_foyer({"Eau", 1}); }), "ressource inconnue : Eau");
    EXPECT_EQ(message_de([] { ressource_foyer({"", 1}); }), "ressource inconnue : ");
    EXPECT_STREQ(nom_categorie_membre(3), "animal");
}

TEST(LecturePartage, RouteProfilesAndCoordinates) {
    EXPECT_EQ(profil_de_troncon("pied"), 0);
    EXPECT_EQ(profil_de_troncon("hors-piste"), 3);
    // Code 0 is a real profile, "pied", which is why an unknown word throws instead of giving 0.
    EXPECT_EQ(message_de([] { profil_de_troncon("Velo"); }), "profil inconnu : Velo");

    EXPECT_EQ(lire_coordonnee(json::parse("[48, -2.5]")), (std::array<double, 2>{48, -2.5}));
    // Only the first two elements are read; a third is ignored even when it is not a number.
    EXPECT_EQ(lire_coordonnee(json::parse("[1, 2, \"x\"]")), (std::array<double, 2>{1, 2}));
    // Too few elements, texts, nulls and non-lists are all refused. The message carries the value
    // as compact JSON, hence the parse and dump on the expected side.
    for (const char* refuse : {R"([1])", R"(["1",2])", R"({"0":1,"1":2})", R"(null)", R"([1,null])", R"("1,2")"})
        EXPECT_EQ(message_de([&] { lire_coordonnee(json::parse(refuse)); }),
                  std::string("coordonnée invalide : ") + json::parse(refuse).dump())
            << refuse;
}

}  // namespace
}  // namespace tarvik::app
