#include "moteur/redaction/article_complete.h"

#include <gtest/gtest.h>

#include "moteur/commun/erreur.h"

namespace tarvik::redaction {
namespace {

using nlohmann::json;
using saisie_vocale::ArticleDicte;

TEST(ArticleComplete, NombresEtTextesDuModele) {
    EXPECT_EQ(ecrire_nombre(2), "2");
    EXPECT_EQ(ecrire_nombre(150), "150");
    EXPECT_EQ(ecrire_nombre(1.5), "1.5");
    EXPECT_EQ(ecrire_nombre(0.75), "0.75");
    EXPECT_EQ(nombre_json(json(" 2,5 ")), 2.5);
    EXPECT_EQ(nombre_json(json(3)), 3.0);
    for (const json& v : {json("deux"), json("2 kg"), json(""), json("inf"), json(true), json(nullptr)})
        EXPECT_FALSE(nombre_json(v)) << v;
    EXPECT_EQ(texte_json(json("  Riz  "), 60), "Riz");
    EXPECT_EQ(texte_json(json(std::string(70, 'e')), 60), std::string(60, 'e'));
    EXPECT_EQ(texte_json(json("éééé"), 2), "éé");
    for (const json& v : {json("NuLl"), json("  "), json(4), json(nullptr)}) EXPECT_FALSE(texte_json(v, 60)) << v;
}

struct Cas {
    const char* nom;
    std::string phrase;
    json fiche;
    ArticleDicte avant;
    std::string apres;  // article_complete_en_json
};

TEST(ArticleComplete, SeulsLesChampsVidesEtLesValeursDites) {
    const Cas cas[] = {
        {"one bottle, no number: 1 taken, 6 refused",
         "une bouteille d'eau",
         {{"categorie", "eau"}, {"nom", "Eau"}, {"quantite", 6}, {"unite", "bouteille"}},
         {},
         R"({"article":{"categorie":"eau","nom":"Eau","quantite":null,"unite":"bouteille","litres_par_unite":null,)"
         R"("emplacement":null,"peremption":null},"completes":["categorie","nom","unite"],"ecartes":["quantite"]})"},
        {"decimal comma, centilitres",
         "2,5 bouteilles de 75 cl",
         {{"quantite", "2,5"}, {"litres_par_unite", 0.75}},
         {},
         R"({"article":{"categorie":null,"nom":null,"quantite":2.5,"unite":null,"litres_par_unite":0.75,)"
         R"("emplacement":null,"peremption":null},"completes":["quantite","litres_par_unite"],"ecartes":[]})"},
        {"present fields kept, zero quantity ignored, category outside the list dropped",
         "riz",
         {{"categorie", "Nourriture"}, {"nom", "Pâtes"}, {"quantite", 0}, {"emplacement", "null"}},
         {.nom = "Riz"},
         R"({"article":{"categorie":null,"nom":"Riz","quantite":null,"unite":null,"litres_par_unite":null,)"
         R"("emplacement":null,"peremption":null},"completes":[],"ecartes":[]})"},
        {"packs become bottles, the quantity six times", "Packs 2", {{"unite", "Packs"}, {"quantite", 2}}, {},
         R"({"article":{"categorie":null,"nom":null,"quantite":12.0,"unite":"bouteille","litres_par_unite":null,)"
         R"("emplacement":null,"peremption":null},"completes":["unite","quantite"],"ecartes":[]})"},
        {"a date whose year is said", "thon, 31 mars 2027", {{"peremption", "2027-03-31"}}, {},
         R"({"article":{"categorie":null,"nom":null,"quantite":null,"unite":null,"litres_par_unite":null,)"
         R"("emplacement":null,"peremption":"2027-03-31"},"completes":["peremption"],"ecartes":[]})"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const auto r = completer_article(c.avant, "Voici : " + c.fiche.dump() + " voilà.", c.phrase);
        EXPECT_EQ(article_complete_en_json(r).dump(), c.apres);
    }
}

TEST(ArticleComplete, DatesRefusees) {
    // The year unsaid, a month alone, nine characters, and days that do not exist.
    const std::pair<std::string, std::string> cas[] = {
        {"thon en 2026", "2027-03-31"}, {"mars 2027", "2027-03"}, {"2027", "2027-3-31"},
        {"2027", "2027-02-31"},         {"2027", "2027-13-45"},   {"２０２７", "２０２７-01-01"},
    };
    for (const auto& [phrase, date] : cas) {
        const auto r = completer_article({}, json{{"peremption", date}}.dump(), phrase);
        EXPECT_FALSE(r.article.peremption) << date;
        EXPECT_EQ(r.ecartes, std::vector<std::string>{"peremption"}) << date;
    }
}

TEST(ArticleComplete, ReponseSansFicheOuIllisible) {
    const auto erreur = [](std::string_view reponse) {
        try {
            completer_article({}, reponse, "riz");
        } catch (const Erreur& e) {
            return std::string(e.what());
        }
        return std::string("(aucune erreur)");
    };
    EXPECT_EQ(erreur("} puis {"), "réponse du modèle sans fiche JSON");
    EXPECT_EQ(erreur("rien"), "réponse du modèle sans fiche JSON");
    EXPECT_NE(erreur("{\"nom\": }").find("parse error"), std::string::npos);
}

}  // namespace
}  // namespace tarvik::redaction
