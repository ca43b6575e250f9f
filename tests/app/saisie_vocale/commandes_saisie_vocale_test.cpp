#include <gtest/gtest.h>

#include <mutex>

#include "moteur/foyer/ouverture.h"
#include "tests/app/commandes_kit.h"
#include "tests/moteur/objets/aide_objets.h"

namespace tarvik::app::test {
namespace {

using nlohmann::json;

TEST(CommandesSaisieVocale, HouseholdDescriptionNeedsNoHouseholdAndKeepsKeyOrder) {
    BancCommandes banc;  // no household open: the command reads none
    const auto r = banc.appeler("interpreter_foyer_dicte", {{"texte", "moi, ma femme et vingt et un Chiens, des Chats"}});
    ASSERT_FALSE(r.erreur) << *r.erreur;
    EXPECT_EQ(r.texte, R"({"adultes":2,"enfants":0,"bebes":0,"animaux":21,"a_preciser":["Chats"]})");
    EXPECT_TRUE(banc.appeler("interpreter_foyer_dicte").erreur);
    EXPECT_TRUE(banc.appeler("interpreter_foyer_dicte", {{"texte", 3}}).erreur);
}

TEST(CommandesSaisieVocale, DictatedItemNeedsItsThreeArguments) {
    BancCommandes banc;
    const json complet = {{"texte", "Ajoute 3 boîtes de thon dans le placard, à consommer avant le 12/05/2026"},
                          {"emplacements", {"Cave", "Placard cuisine"}},
                          {"aujourdHui", "2025-01-31"}};
    const auto r = banc.appeler("interpreter_article_dicte", complet);
    ASSERT_FALSE(r.erreur) << *r.erreur;
    EXPECT_EQ(r.texte, R"({"categorie":"nourriture","nom":"Thon","quantite":3.0,"unite":"boîte","litres_par_unite":null,)"
                       R"("emplacement":"Placard","peremption":"2026-05-12"})");
    for (const char* cle : {"texte", "emplacements", "aujourdHui"}) {
        json sans = complet;
        sans.erase(cle);
        EXPECT_TRUE(banc.appeler("interpreter_article_dicte", sans).erreur) << cle;
    }
    json mauvais = complet;
    mauvais["emplacements"] = {"Cave", 3};
    EXPECT_TRUE(banc.appeler("interpreter_article_dicte", mauvais).erreur);
}

// A household of its own, filled through the commands.
class Foyer {
public:
    Foyer() { banc.etats.enregistrer(foyer); }

    std::int64_t article(const char* nom, const char* unite, const char* categorie, double quantite,
                         std::optional<const char*> peremption, std::optional<double> litres = std::nullopt) {
        json a = {{"categorie", categorie}, {"nom", nom},       {"quantite", quantite},
                  {"unite", unite},         {"emplacement", ""}};
        if (peremption) a["peremption"] = *peremption;
        if (litres) a["litres_par_unite"] = *litres;
        const auto r = banc.appeler("enregistrer_article_stock", {{"article", a}});
        EXPECT_TRUE(r.resultat) << r.erreur.value_or("");
        return r.resultat ? r.resultat->get<std::int64_t>() : 0;
    }

    std::int64_t lieu() {
        if (!maison) {
            const auto r = banc.appeler("enregistrer_habitation",
                                        {{"habitation", objets::test::lieu_avec_pieces("Maison", "principal")}});
            EXPECT_TRUE(r.resultat) << r.erreur.value_or("");
            maison = r.resultat ? r.resultat->get<std::int64_t>() : 0;
        }
        return *maison;
    }

    void objet(const char* genre, const char* format, double quantite, const char* peremption) {
        const auto r = banc.appeler("enregistrer_objet", {{"objet",
                                                           {{"habitation_id", lieu()},
                                                            {"genre", genre},
                                                            {"format", format},
                                                            {"quantite", quantite},
                                                            {"peremption", peremption}}}});
        EXPECT_TRUE(r.resultat) << r.erreur.value_or("");
    }

    json dicter(const char* texte, const char* aujourdhui = "2025-06-01") {
        const auto r = banc.appeler("interpreter_consommations_dictees", {{"texte", texte}, {"aujourdHui", aujourdhui}});
        EXPECT_TRUE(r.resultat) << r.erreur.value_or("");
        return r.resultat.value_or(json());
    }

    std::shared_ptr<foyer::EtatFoyer> foyer = std::make_shared<foyer::EtatFoyer>(foyer::ouvrir_base_foyer());
    BancCommandes banc;
    std::optional<std::int64_t> maison;
};

TEST(CommandesSaisieVocale, ConsumptionsWorkedExampleInKeyOrder) {
    Foyer f;
    f.article("Eau de source", "bouteille", "eau", 6, "2027-03-01", 1.5);
    f.article("Sardines à l'huile", "boîte", "nourriture", 4, "2028-01-01");
    const auto r = f.banc.appeler("interpreter_consommations_dictees",
                                  {{"texte", "on a bu 3 litres d'eau et une boîte de sardines"}, {"aujourdHui", "2025-06-01"}});
    ASSERT_FALSE(r.erreur) << *r.erreur;
    EXPECT_EQ(r.texte,
              R"({"reconnues":[{"article_id":1,"inventaire":null,"nom":"Eau de source","designation":"",)"
              R"("categorie":"eau","quantite":2.0,"unite":"bouteille","disponible":6.0,"peremption":"2027-03-01",)"
              R"("extrait":"on a bu 3 litres d'eau"},{"article_id":2,"inventaire":null,"nom":"Sardines à l'huile",)"
              R"("designation":"","categorie":"nourriture","quantite":1.0,"unite":"boîte","disponible":4.0,)"
              R"("peremption":"2028-01-01","extrait":"une boîte de sardines"}],"incomprises":[]})");
    EXPECT_TRUE(f.banc.appeler("interpreter_consommations_dictees", {{"texte", "eau"}}).erreur);
    EXPECT_TRUE(f.banc.appeler("interpreter_consommations_dictees", {{"aujourdHui", "2025-06-01"}}).erreur);
}

TEST(CommandesSaisieVocale, ConsumptionPartsQuantitiesAndConversions) {
    struct Cas {
        const char* phrase;
        std::vector<std::pair<std::string, double>> reconnues;  // extrait, quantite
        std::vector<std::string> incomprises;
    };
    Foyer f;
    f.article("Eau de source", "bouteille", "eau", 6, "2027-03-01", 1.5);
    f.article("Riz", "kg", "nourriture", 2, "2027-03-01");
    f.article("Piles AA", "pile", "energie", 8, "2030-01-01");
    for (const Cas& c : std::vector<Cas>{
             {"", {}, {}},
             {"3", {}, {"3"}},
             {"deux, trois", {}, {"deux", "trois"}},
             {"hier", {}, {}},
             {"on a pris", {}, {}},
             {"un et demi litre d'eau", {{"un et demi litre d'eau", 1}}, {}},
             {"riz puis pâtes ainsi que café", {{"riz", 1}}, {"pâtes", "que café"}},
             {"2 packs d'eau", {{"2 packs d'eau", 12}}, {}},
             {"1 gallon d'eau", {{"1 gallon d'eau", 2.52}}, {}},
             {"2 piles", {{"2 piles", 2}}, {}},
             {"  un truc  ", {}, {"un truc"}},
         }) {
        const json r = f.dicter(c.phrase);
        ASSERT_EQ(r["reconnues"].size(), c.reconnues.size()) << c.phrase << " " << r.dump();
        for (std::size_t i = 0; i < c.reconnues.size(); ++i) {
            EXPECT_EQ(r["reconnues"][i]["extrait"], c.reconnues[i].first) << c.phrase;
            EXPECT_EQ(r["reconnues"][i]["quantite"], c.reconnues[i].second) << c.phrase;
        }
        EXPECT_EQ(r["incomprises"], json(c.incomprises)) << c.phrase;
    }

    Foyer litres;
    litres.article("Eau du bidon", "L", "eau", 20, "2027-03-01", 1);
    EXPECT_EQ(litres.dicter("2 packs d'eau")["reconnues"][0]["quantite"], 12.0) << "only L and gal convert";
}

TEST(CommandesSaisieVocale, ConsumptionTieBreaks) {
    struct Cas {
        const char* regle;
        std::function<void(Foyer&)> remplir;
        const char* peremption_choisie;  // tells the rows' articles apart
        bool inventaire;
    };
    for (const Cas& c : std::vector<Cas>{
             {"a: in stock", [](Foyer& f) {
                  f.article("Riz", "kg", "nourriture", 2, "2027-01-01");
                  f.article("Riz", "kg", "nourriture", 0, "2026-01-01");
              }, "2027-01-01", false},
             {"b: not expired", [](Foyer& f) {
                  f.article("Riz", "kg", "nourriture", 2, "2027-01-01");
                  f.article("Riz", "kg", "nourriture", 2, "2024-01-01");
              }, "2027-01-01", false},
             {"c: earlier expiry, none last", [](Foyer& f) {
                  f.article("Riz", "kg", "nourriture", 2, "2026-01-01");
                  f.article("Riz", "kg", "nourriture", 2, std::nullopt);
                  f.article("Riz", "kg", "nourriture", 2, "2027-01-01");
              }, "2026-01-01", false},
             {"d: stock before inventory", [](Foyer& f) {
                  f.article("Riz", "kg", "nourriture", 2, "2027-01-01");
                  f.objet("aliments-secs", "riz", 2, "2027-01-01");
              }, "2027-01-01", false},
             {"a over d: inventory in stock", [](Foyer& f) {
                  f.article("Riz", "kg", "nourriture", 0, "2026-01-01");
                  f.objet("aliments-secs", "riz", 2, "2027-01-01");
              }, "2027-01-01", true},
         }) {
        Foyer f;
        c.remplir(f);
        const json r = f.dicter("on a mangé du riz");
        ASSERT_EQ(r["reconnues"].size(), 1u) << c.regle << " " << r.dump();
        const json& choisi = r["reconnues"][0];
        EXPECT_EQ(choisi["peremption"], c.peremption_choisie) << c.regle;
        EXPECT_EQ(choisi["article_id"].is_null(), c.inventaire) << c.regle;
        EXPECT_EQ(choisi["inventaire"].is_null(), !c.inventaire) << c.regle;
        if (c.inventaire) {
            EXPECT_EQ(choisi["inventaire"], json::parse(R"({"habitation_id":1,"genre":"aliments-secs","format":"riz"})"));
            EXPECT_NE(choisi["designation"].get<std::string>().find("riz"), std::string::npos) << choisi.dump();
            EXPECT_EQ(choisi["disponible"], 2.0);
        }
    }

    Foyer e;  // e: on a complete tie but the id, the smaller id
    e.article("Riz", "kg", "nourriture", 2, "2027-01-01");
    e.article("Riz", "kg", "nourriture", 2, "2027-01-01");
    EXPECT_EQ(e.dicter("riz")["reconnues"][0]["article_id"], 1);
}

TEST(CommandesSaisieVocale, ConsumptionsLoadingFailureGivesItsSentenceAndReleasesTheLock) {
    Foyer f;
    f.foyer->connexion.executer("DROP TABLE stock_articles");
    const auto r = f.banc.appeler("interpreter_consommations_dictees", {{"texte", "riz"}, {"aujourdHui", "2025-06-01"}});
    ASSERT_TRUE(r.erreur);
    EXPECT_FALSE(r.erreur->empty());
    std::unique_lock verrou(f.foyer->verrou, std::try_to_lock);
    EXPECT_TRUE(verrou.owns_lock());
}

}  // namespace
}  // namespace tarvik::app::test
