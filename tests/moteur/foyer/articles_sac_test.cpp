#include "moteur/foyer/articles_sac.h"

#include <gtest/gtest.h>

#include "moteur/foyer/membres.h"
#include "moteur/foyer/ouverture.h"
#include "tests/kit/kit.h"
#include "tests/moteur/foyer/aide_foyer.h"

namespace tarvik::foyer {
namespace {

constexpr std::int64_t jour_essai = 22'000;  // 2030-03-27
constexpr std::int64_t ms_par_jour = 86'400'000;

std::string refus(const std::function<void()>& f) {
    try {
        f();
    } catch (const Erreur& e) {
        return e.texte(Langue::francais) + " | " + e.texte(Langue::anglais);
    }
    return "<aucun refus>";
}

class ArticlesSac : public ::testing::Test {
protected:
    void SetUp() override { c.executer("INSERT INTO membres (id, prenom, categorie) VALUES (1, 'Ana', 'adulte')"); }

    ArticleSac article(const std::string& nom) {
        ArticleSac a;
        a.membre_id = 1;
        a.nom = nom;
        return a;
    }
    std::int64_t ecrire(const ArticleSac& a) { return ecrire_article_sac(c, a, horloge); }
    std::string ligne(std::int64_t id, const std::string& colonnes) {
        return test::lignes(c, "SELECT " + colonnes + " FROM sac_articles WHERE id = " + std::to_string(id));
    }
    ArticleDuSac vue(std::int64_t id) {
        for (auto& a : lire_articles_sac(c, nullptr, horloge))
            if (a.id == id) return a;
        ADD_FAILURE() << "article " << id;
        return {};
    }

    base::Connexion c = ouvrir_base_foyer();
    tarvik::test::HorlogeFixe horloge{jour_essai * ms_par_jour + 3'600'000};
};

TEST(JoursCivils, WrittenAsPrintfWritesThem) {
    struct Cas {
        int annee;
        unsigned mois, jour;
        const char* attendu;
    };
    const Cas cas[] = {{2024, 2, 9, "2024-02-09"}, {0, 1, 1, "0000-01-01"},     {7, 12, 31, "0007-12-31"},
                       {9999, 12, 31, "9999-12-31"}, {10000, 1, 1, "10000-01-01"}, {-1, 1, 1, "-001-01-01"}};
    for (const auto& k : cas) EXPECT_EQ(texte_date_civile(k.annee, k.mois, k.jour), k.attendu) << k.attendu;
    EXPECT_EQ(texte_du_jour(0), "1970-01-01");
    EXPECT_EQ(texte_du_jour(-1), "1969-12-31");
    EXPECT_EQ(texte_du_jour(19'782), "2024-02-29");
}

TEST_F(ArticlesSac, NewItemWeightFromLitresDefaultsOrNothing) {
    struct Cas {
        const char* nom;
        std::optional<double> litres, poids;
        const char* stocke;
    };
    const Cas cas[] = {
        {"Eau (6 litres en bouteille)", 1.5, std::nullopt, "1500.0"},
        {"Eau (6 litres en bouteille)", 1.5, 1.5, "1500.0"},  // kilograms typed as grams
        {"Eau (6 litres en bouteille)", 1.5, 1400, "1400.0"},
        {"Eau (6 litres en bouteille)", 1.5, 0, "0.0"},
        {"Eau (6 litres en bouteille)", std::nullopt, std::nullopt, "∅"},
        {"Lampe frontale", std::nullopt, std::nullopt, "90.0"},
        {"Lampe frontale", 2, 120, "120.0"},
        {"Objet tapé à la main", std::nullopt, std::nullopt, "∅"},
    };
    for (const auto& k : cas) {
        auto a = article(k.nom);
        a.litres = k.litres;
        a.poids_g = k.poids;
        EXPECT_EQ(ligne(ecrire(a), "poids_g"), std::string(k.stocke) + "\n") << k.nom << " " << k.poids.value_or(-1);
    }
}

TEST_F(ArticlesSac, FieldsAreKeptByTheNatureOfTheName) {
    auto couteau = article("Couteau multifonctions");
    couteau.peremption = "2031-01-01";
    couteau.litres = 1;
    couteau.energie_le = "2030-01-01";
    EXPECT_EQ(ligne(ecrire(couteau), "peremption, litres, energie_le"), "∅|∅|∅\n");

    auto lampe = article("Lampe frontale et piles de rechange");
    lampe.energie_le = "2030-01-01";
    lampe.piles = PilesAppareil{"AA", "alcaline", 3, -2, 0, 40};
    lampe.batterie_modele = "X";
    const auto id = ecrire(lampe);
    EXPECT_EQ(ligne(id, "energie_le, pile_format, pile_chimie, piles_par_jeu, piles_rechange, heures_par_jeu, "
                        "consommation_ma, batterie_modele"),
              "2030-01-01|AA|alcaline|3|0|∅|40.0|∅\n");
    lampe.id = id;
    lampe.piles.reset();
    ecrire(lampe);
    EXPECT_EQ(ligne(id, "pile_format, piles_par_jeu, consommation_ma"), "∅|∅|∅\n");

    auto batterie = article("Batterie externe chargée et câble");
    batterie.piles = PilesAppareil{"AA", "alcaline", 3, 1, {}, {}};
    batterie.batterie_modele = "  Modèle 10 000 mAh ";
    EXPECT_EQ(ligne(ecrire(batterie), "pile_format, batterie_modele"), "∅|Modèle 10 000 mAh\n");
    batterie.batterie_modele = "   ";
    EXPECT_EQ(ligne(ecrire(batterie), "batterie_modele"), "∅\n");
}

TEST_F(ArticlesSac, RefusalsNameTheProblemAndWriteNothing) {
    auto lampe = article("Lampe frontale et piles de rechange");
    lampe.piles = PilesAppareil{"aa", "alcaline", 3, 1, {}, {}};
    EXPECT_EQ(refus([&] { ecrire(lampe); }), "format de pile inconnu : aa | unknown battery size: aa");
    auto etranger = article("Sifflet");
    etranger.membre_id = 42;
    EXPECT_EQ(refus([&] { ecrire(etranger); }), "membre introuvable : 42 | household member not found: 42");
    auto fantome = article("Sifflet");
    fantome.id = 77;
    EXPECT_EQ(refus([&] { ecrire(fantome); }), "article de sac introuvable : 77 | go-bag item not found: 77");
    EXPECT_EQ(test::entier(c, "SELECT count(*) FROM sac_articles"), 0);
    ecrire(article(std::string(2000, 'x')));
    EXPECT_EQ(test::entier(c, "SELECT length(nom) FROM sac_articles"), 2000) << "a long name is stored as given";
}

TEST_F(ArticlesSac, BatteryFiguresAreNormalisedNotRefused) {
    struct Cas {
        std::int64_t par_jeu, rechange;
        std::optional<double> heures, consommation;
        const char* stocke;  // piles_par_jeu|piles_rechange|heures_par_jeu|consommation_ma
    };
    const Cas cas[] = {
        {3, -2, 10, 40, "3|0|10.0|40.0"},
        {-1, 4, 0, -5, "0|4|∅|∅"},
        {2, 0, -3, 0, "2|0|∅|∅"},
        {0, -7, std::nullopt, 0.5, "0|0|∅|0.5"},
    };
    for (const auto& k : cas) {
        auto lampe = article("Lampe frontale et piles de rechange");
        lampe.piles = PilesAppareil{"AA", "alcaline", k.par_jeu, k.rechange, k.heures, k.consommation};
        std::int64_t id = 0;
        EXPECT_EQ(refus([&] { id = ecrire(lampe); }), "<aucun refus>") << k.stocke;
        EXPECT_EQ(ligne(id, "piles_par_jeu, piles_rechange, heures_par_jeu, consommation_ma"), std::string(k.stocke) + "\n");
    }
}

TEST_F(ArticlesSac, OtherValuesAreStoredAsGiven) {
    auto eau = article("Eau (6 litres en bouteille)");
    eau.quantite = -1;
    eau.poids_g = -5;
    eau.litres = -1.5;
    eau.peremption = " 2030-02-30 ";
    const auto id = ecrire(eau);
    EXPECT_EQ(ligne(id, "quantite, poids_g, litres, peremption"), "-1.0|-5.0|-1.5|2030-02-30\n");

    auto anonyme = article("   ");
    EXPECT_EQ(ligne(ecrire(anonyme), "nom"), "   \n");

    // A date nobody can read is shown with its problem rather than refused.
    auto masques = article("Masques");
    masques.peremption = "31/12/2031";
    const auto vu = vue(ecrire(masques));
    EXPECT_EQ(vu.peremption, "31/12/2031");
    ASSERT_TRUE(vu.probleme);
    EXPECT_EQ(vu.probleme->texte(Langue::francais), "date de péremption illisible : 31/12/2031");
}

TEST_F(ArticlesSac, DeletingAnItemThatIsNotThereIsNoError) {
    const auto id = ecrire(article("Sifflet"));
    for (const auto absent : {id, id, std::int64_t{999}}) EXPECT_EQ(refus([&] { supprimer_article_sac(c, absent); }), "<aucun refus>");
    EXPECT_EQ(test::entier(c, "SELECT count(*) FROM sac_articles"), 0);
}

TEST_F(ArticlesSac, ASaveIsAllOrNothing) {
    c.executer("CREATE TRIGGER panne BEFORE UPDATE OF pile_format ON sac_articles "
               "BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
    auto lampe = article("Lampe frontale");
    EXPECT_NE(refus([&] { ecrire(lampe); }).find("disque plein"), std::string::npos);
    EXPECT_EQ(test::entier(c, "SELECT count(*) FROM sac_articles"), 0);
}

TEST_F(ArticlesSac, PackingDateAndOwnerOnUpdate) {
    c.executer("INSERT INTO membres (id, prenom, categorie) VALUES (2, 'Bo', 'adulte')");
    auto a = article("Sifflet");
    const auto id = ecrire(a);
    EXPECT_EQ(ligne(id, "ajoute_le, present"), "∅|0\n");
    a.id = id;
    a.present = true;
    a.membre_id = 2;
    a.leger = true;
    ecrire(a);
    EXPECT_EQ(ligne(id, "ajoute_le, present, membre_id, leger"), "2030-03-27|1|1|0\n");
    horloge.avancer_ms(5 * ms_par_jour);
    ecrire(a);  // still packed: the date stays
    a.present = false;
    ecrire(a);  // unpacked: the date stays too
    EXPECT_EQ(ligne(id, "ajoute_le, present"), "2030-03-27|0\n");
    a.present = true;
    ecrire(a);
    EXPECT_EQ(ligne(id, "ajoute_le"), "2030-04-01\n");
}

TEST_F(ArticlesSac, BatteryAutonomy) {
    struct Cas {
        PilesAppareil piles;
        std::optional<double> heures_par_jeu;
        std::int64_t jeux;
        double heures;
        std::optional<double> capacite;
    };
    const Cas cas[] = {
        {{"AA", "alcaline", 2, 5, 10, {}}, 10, 3, 30, std::nullopt},
        {{"AA", "alcaline", 3, 1, {}, 100}, 25, 1, 25, 2500},
        {{"AAA", "rechargeable", 1, 3, 0, 50}, 15, 4, 60, 750},
        {{"AA", "inconnue", 3, 1, {}, 100}, std::nullopt, 0, 0, std::nullopt},
        {{"dynamo", "", 1, 1, 5, {}}, std::nullopt, 0, 0, std::nullopt},
        {{"AA", "alcaline", 0, 4, 5, {}}, std::nullopt, 0, 0, std::nullopt},
        {{"AA", "alcaline", 2, -3, 5, {}}, 5, 1, 5, std::nullopt},
    };
    for (const auto& k : cas) {
        const auto a = autonomie_piles(k.piles);
        ASSERT_EQ(a.has_value(), k.heures_par_jeu.has_value()) << k.piles.format << " " << k.piles.chimie;
        if (!a) continue;
        EXPECT_DOUBLE_EQ(a->heures_par_jeu, *k.heures_par_jeu);
        EXPECT_EQ(a->jeux, k.jeux);
        EXPECT_DOUBLE_EQ(a->heures, k.heures);
        EXPECT_EQ(a->capacite_mah, k.capacite);
    }
}

TEST_F(ArticlesSac, EnergyDueOnTheDayAndNeverForADynamo) {
    struct Cas {
        int jours_avant;
        const char* format;
        bool due;
        const char* echeance;
    };
    const Cas cas[] = {
        {182, "AA", true, "2030-03-27"},
        {181, "AA", false, "2030-03-28"},
        {400, "AA", true, "2029-08-21"},
        {400, "dynamo", false, nullptr},
    };
    for (const auto& k : cas) {
        auto a = article("Lampe frontale");
        a.energie_le = texte_du_jour(jour_essai - k.jours_avant);
        a.piles = PilesAppareil{k.format, "alcaline", 3, 0, {}, {}};
        const auto v = vue(ecrire(a));
        EXPECT_EQ(v.energie_due, k.due) << k.jours_avant << k.format;
        EXPECT_EQ(v.energie_echeance, k.echeance ? std::optional<std::string>(k.echeance) : std::nullopt) << k.jours_avant;
        EXPECT_FALSE(v.probleme);
    }
}

TEST_F(ArticlesSac, AnUnreadableStoredDateMarksOnlyItsItem) {
    c.executer("INSERT INTO sac_articles (id, membre_id, nom, energie_le, pile_format, piles_par_jeu) VALUES "
               "(1, 1, 'Lampe frontale', 'bientôt', 'AA', 3), (3, 1, 'Lampe frontale', '2030-03-01', 'AA', 3);"
               "INSERT INTO sac_articles (id, membre_id, nom, peremption) VALUES (2, 1, 'Masques', '31/12/2031')");
    const auto articles = lire_articles_sac(c, nullptr, horloge);
    ASSERT_EQ(articles.size(), 3u);
    EXPECT_TRUE(articles[0].energie_due);
    EXPECT_EQ(articles[0].energie_echeance, std::nullopt);
    ASSERT_TRUE(articles[0].probleme);
    EXPECT_EQ(articles[0].probleme->texte(Langue::anglais), "unreadable battery or charge date: bientôt");
    EXPECT_EQ(article_du_sac_en_json(articles[1]).at("probleme"), "date de péremption illisible : 31/12/2031");
    EXPECT_FALSE(articles[2].probleme);
    EXPECT_FALSE(article_du_sac_en_json(articles[2]).contains("probleme"));
    EXPECT_FALSE(articles[2].energie_due);
}

TEST_F(ArticlesSac, ViewShowsOnlyWhatTheNatureKeepsAndAsksTheCatalogue) {
    c.executer("INSERT INTO sac_articles (id, membre_id, nom, peremption, energie_le, batterie_modele, present, ajoute_le) "
               "VALUES (1, 1, 'Sifflet', '2031-01-01', '2030-01-01', 'B', 1, '2030-01-10'),"
               "(2, 1, 'Rations en barres ou aliments sans cuisson (1 jour)', NULL, NULL, NULL, 1, '2030-01-10')");
    ServicesGenresSac genres;
    genres.genre_depuis_nom = [](std::string_view nom, bool) -> std::optional<std::string> {
        return nom.starts_with("Rations") ? std::optional<std::string>("rations") : std::nullopt;
    };
    genres.categorie_du_genre = [](std::string_view) -> std::optional<std::string> { return "nourriture"; };
    genres.peremption_estimee_du_genre = [](std::string_view g, std::string_view debut) -> std::optional<std::string> {
        return std::string(g) + "@" + std::string(debut);
    };
    const auto articles = lire_articles_sac(c, &genres, horloge);
    EXPECT_EQ(articles[0].peremption, std::nullopt);
    EXPECT_EQ(articles[0].energie_le, std::nullopt);
    EXPECT_EQ(articles[0].batterie_modele, std::nullopt);
    EXPECT_EQ(articles[0].poids_previsionnel_g, 15);
    EXPECT_EQ(articles[1].peremption_estimee, "rations@2030-01-10");
    EXPECT_EQ(lire_articles_sac(c, nullptr, horloge)[1].peremption_estimee, std::nullopt);

    const auto j = article_du_sac_en_json(articles[0]);
    std::vector<std::string> cles;
    for (const auto& [cle, v] : j.items()) cles.push_back(cle);
    EXPECT_EQ(cles, (std::vector<std::string>{"id", "membre_id", "nom", "quantite", "poids_g", "poids_previsionnel_g",
                                              "peremption", "present", "litres", "energie_le", "piles", "batterie_modele",
                                              "confie", "leger", "nature", "peremption_estimee", "energie_echeance",
                                              "energie_due", "autonomie", "foyer"}));
}

}  // namespace
}  // namespace tarvik::foyer
