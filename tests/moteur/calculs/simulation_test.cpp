#include "moteur/calculs/simulation.h"

#include <gtest/gtest.h>

#include "moteur/calculs/sacs.h"
#include "moteur/foyer/reglages.h"
#include "moteur/objets/aides.h"
#include "moteur/objets/articles_stock.h"
#include "tests/moteur/objets/aide_objets.h"

namespace tarvik::calculs {
namespace {

class Simulation : public objets::test::FoyerAvecLieux {
protected:
    std::int64_t membre(const std::string& prenom, const std::string& categorie) {
        auto r = c_.preparer("INSERT INTO membres (prenom, categorie) VALUES (?1, ?2)");
        r.lier(1, std::string_view(prenom)).lier(2, std::string_view(categorie));
        r.pas();
        return c_.dernier_id();
    }
    void article_sac(std::int64_t membre_id, const std::string& nom, double quantite, bool present,
                     std::optional<double> litres = std::nullopt, bool leger = false) {
        auto r = c_.preparer(
            "INSERT INTO sac_articles (membre_id, nom, quantite, present, litres, leger) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        r.lier(1, membre_id).lier(2, std::string_view(nom)).lier(3, quantite).lier(4, std::int64_t{present});
        if (litres) r.lier(5, *litres); else r.lier_nul(5);
        r.lier(6, std::int64_t{leger});
        r.pas();
    }
    void stock(const std::string& categorie, const std::string& nom, double quantite, const std::string& emplacement,
               const std::string& unite = "") {
        objets::enregistrer_article_stock(c_, {std::nullopt, categorie, nom, quantite, unite, emplacement, std::nullopt});
    }
    // The household's choice of kept bags, as a synchronised file brings it.
    void conserver(std::initializer_list<std::int64_t> membres) {
        c_.executer("CREATE TABLE IF NOT EXISTS sacs_conserves (membre_id INTEGER PRIMARY KEY)");
        for (auto id : membres) c_.executer("INSERT INTO sacs_conserves VALUES (" + std::to_string(id) + ")");
    }
    SimulationRessources simuler(std::string_view lieu, std::optional<std::int64_t> refuge = std::nullopt,
                                 double jours = 3) {
        return ressources_simulation(c_, lieu, refuge, jours, objets::jours_depuis_epoque());
    }
    static std::vector<std::string> trouves(const SimulationRessources& s, bool sac) {
        std::vector<std::string> cles;
        for (const auto& e : s.equipements)
            if (sac ? e.dans_sac : e.dans_stock) cles.push_back(e.cle);
        return cles;
    }
};

TEST_F(Simulation, PlacesChosenAndRefused) {
    const struct {
        const char* lieu;
        std::optional<std::int64_t> refuge;
        const char* erreur;
    } cas[] = {
        {"refuge", std::nullopt, "Lieu introuvable."},
        {"refuge", -1, "Lieu introuvable."},
        {"Domicile", std::nullopt, "Lieu inconnu : Domicile."},
        {"ailleurs", std::nullopt, "Lieu inconnu : ailleurs."},
    };
    for (const auto& c : cas) EXPECT_EQ(refus([&] { simuler(c.lieu, c.refuge); }), c.erreur) << c.lieu;
    EXPECT_EQ(refus([&] { simuler("refuge", maison_); }), "Lieu introuvable.");  // the main dwelling is no refuge
    EXPECT_EQ(refus([&] { simuler("domicile", std::nullopt, 0); }), "La durée doit être un nombre de jours positif.");
    EXPECT_EQ(refus([&] { simuler("refuge", chalet_); }), "");
}

TEST_F(Simulation, StockArticlesAreOnSiteWhereTheirLocationNamesThePlace) {
    stock("eau", "Bidons", 10, "Garage", "L");
    stock("energie", "Lampe frontale", 1, "Chalet - cellier");
    stock("energie", "Piles AA", 0, "Chalet");
    stock("nourriture", "Barres", 3, "chalets du haut");  // plural folded: names the Chalet too
    nouveau("eau", [](objets::Objet& o) {
        o.quantite = 2;
        o.volume_l = 5;
    });
    nouveau("radio", [](objets::Objet& o) { o.nom = "Radio à manivelle"; });

    const auto maison = simuler("domicile");
    EXPECT_EQ(maison.articles_sur_place, 2);  // the Garage cans and the kitchen water
    EXPECT_EQ(maison.besoins.eau.en_stock, 20.0);
    EXPECT_EQ(trouves(maison, false), std::vector<std::string>{"radio"});  // from the object's name

    const auto chalet = simuler("refuge", chalet_);
    EXPECT_EQ(chalet.articles_sur_place, 2);  // the empty batteries are on site but not counted
    EXPECT_EQ(trouves(chalet, false), (std::vector<std::string>{"lampe", "aliments_sans_cuisson"}));

    const auto chemin = simuler("chemin");
    EXPECT_EQ(chemin.articles_sur_place, 0);
    EXPECT_EQ(chemin.besoins.eau.en_stock, 0.0);
    EXPECT_TRUE(trouves(chemin, false).empty());
    EXPECT_EQ(chemin.equipements.size(), 12u);
}

TEST_F(Simulation, WithoutAMainDwellingHomeStillCountsTheStock) {
    c_.executer("UPDATE habitations SET role = 'repli' WHERE id = " + std::to_string(maison_));
    stock("energie", "Réchaud", 1, "");
    stock("energie", "Sifflet", 1, "Maison");
    const auto s = simuler("domicile");
    // Both named places are now other places: only the article with no place is at home.
    EXPECT_EQ(s.articles_sur_place, 1);
    EXPECT_EQ(trouves(s, false), std::vector<std::string>{"rechaud"});
}

TEST_F(Simulation, EquipmentWordsMatchWholeWordsOnly) {
    stock("nourriture", "Barre de céréales", 1, "");
    stock("nourriture", "Tapenade", 1, "");
    stock("autre", "Barrette", 1, "");
    EXPECT_EQ(trouves(simuler("domicile"), false), std::vector<std::string>{"aliments_sans_cuisson"});
    stock("autre", "Duct tape", 1, "");
    EXPECT_EQ(trouves(simuler("domicile"), false), (std::vector<std::string>{"calfeutrage", "aliments_sans_cuisson"}));
}

TEST_F(Simulation, KeptBagsCarryWaterAndEquipment) {
    const auto ana = membre("Ana", "adulte");
    const auto lou = membre("Lou", "bebe");
    article_sac(ana, "Bouteille d'eau", 2, true, 1.0);
    article_sac(ana, "Sifflet", 1, false);    // not packed
    article_sac(ana, "Lampe torche", 0, true);  // none left
    article_sac(ana, "Couverture de survie", 1, true);
    article_sac(lou, "Eau du biberon", 1, true, 1.5);  // a baby's things ride in the adult's bag

    auto s = simuler("chemin");
    EXPECT_EQ(s.eau_sacs, 3.5);  // every bag counts while no choice is made; Ana carries Lou's 1.5 L
    EXPECT_EQ(trouves(s, true), std::vector<std::string>{"chaud"});
    EXPECT_TRUE(s.sacs_non_suivis.empty());

    conserver({ana});
    s = simuler("chemin");
    EXPECT_EQ(s.eau_sacs, 2.0);  // Lou's 1.5 L comes off Ana's bag
    ASSERT_EQ(s.sacs_non_suivis.size(), 1u);
    EXPECT_EQ(s.sacs_non_suivis[0].membre_id, lou);
    EXPECT_EQ(s.sacs_non_suivis[0].prenom, "Lou");

    const auto j = simulation_en_json(s);
    std::vector<std::string> cles;
    for (const auto& [cle, v] : j.items()) cles.push_back(cle);
    EXPECT_EQ(cles, (std::vector<std::string>{"besoins", "eau_sacs", "articles_sur_place", "equipements", "sacs_non_suivis"}));
    EXPECT_EQ(j["equipements"][0].dump(), R"({"cle":"lampe","dans_stock":false,"dans_sac":false})");
    EXPECT_EQ(j["sacs_non_suivis"].dump(), R"([{"membre_id":)" + std::to_string(lou) + R"(,"prenom":"Lou"}])");
}

using SacsDesMembres = Simulation;

TEST_F(SacsDesMembres, TheLightBagFollowsTheFullOneOnceItIsInUse) {
    EXPECT_TRUE(sacs_des_membres(c_).empty());
    const auto ana = membre("Ana", "adulte");
    const auto tom = membre("Tom", "enfant");
    const auto ordre = [&] {
        std::vector<std::pair<std::int64_t, bool>> v;
        for (const auto& s : sacs_des_membres(c_)) v.emplace_back(*s.sac.membre.id, s.sac.leger);
        return v;
    };
    EXPECT_EQ(ordre(), (std::vector<std::pair<std::int64_t, bool>>{{ana, false}, {tom, false}}));
    c_.executer("UPDATE membres SET sac_leger_litres = 20 WHERE id = " + std::to_string(ana));
    EXPECT_EQ(ordre(), (std::vector<std::pair<std::int64_t, bool>>{{ana, false}, {ana, true}, {tom, false}}));

    const auto j = sac_du_foyer_en_json(sacs_des_membres(c_)[1]);
    EXPECT_EQ(j["volume_l"], 20.0);
    EXPECT_EQ(j.back(), true);
    EXPECT_EQ(std::prev(j.end()).key(), "compris");
    EXPECT_EQ(j.size(), 17u);
}

}  // namespace
}  // namespace tarvik::calculs
