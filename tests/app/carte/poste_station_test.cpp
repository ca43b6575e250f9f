// The radio map over the station's own state: what the station does to a
// point's details, withdrawals and confirmations as new versions, and the
// own household sheet kept single when publications run at once.
#include <gtest/gtest.h>

#include <thread>

#include "app/carte/poste_station.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

struct Station {
    Station() {
        radio->dossier_radio = dossier / "radio";
        std::filesystem::create_directories(radio->dossier_radio);
        radio->statut.objets.regler_noeud(0x01020304);
    }
    tarvik::test::DossierTemporaire dossier;
    std::shared_ptr<EtatRadio> radio = std::make_shared<EtatRadio>();
    PosteStation poste{radio, std::make_shared<EtatCanalPrive>()};
};

std::string echec(const std::function<void()>& f) {
    try {
        f();
    } catch (const Erreur& e) {
        return e.what();
    }
    return "(aucune erreur)";
}

TEST(PosteStation, DetailsDUnPoint) {
    Station s;
    PointCarte p{"Puits", "", "eau", AttributsObjet{}, 45, 4};
    p.attributs->attributs = {"a", " ", "b", "c", "d", "e", "f"};
    const auto sept = s.poste.confier_point(p, std::nullopt);
    p.attributs->attributs = {"1", "2", "3", "4", "5", "6", "7", "8"};
    const auto huit = s.poste.confier_point(p, std::nullopt);
    p.attributs = AttributsObjet{"actif", "normale", "constate", "en-bateau", "", "", "", {}};
    const auto hors_tables = s.poste.confier_point(p, std::nullopt);
    const auto attributs = [&](std::uint64_t id) {
        return std::get<radio::PointPartage>(s.radio->statut.objets.trouver(id)->corps).attributs;
    };
    EXPECT_EQ(attributs(sept), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
    EXPECT_EQ(attributs(huit), (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
    for (const auto& o : s.poste.lister())
        if (o.id == std::to_string(hors_tables)) {
            EXPECT_FALSE(o.infos) << "codes outside the tables, no texts";
        }
    EXPECT_TRUE(std::filesystem::exists(s.radio->dossier_radio / "objets.jsonl"));
}

TEST(PosteStation, RetraitsEtConfirmations) {
    Station s;
    const auto point = s.poste.confier_point({"P", "", "eau", std::nullopt, 1, 1}, std::nullopt);
    const auto zone = s.poste.confier(radio::Zone{1, "Z", {{1, 1}, {1, 2}, {2, 2}}}, std::nullopt);
    EXPECT_EQ(echec([&] { s.poste.confirmer(zone); }), "Point ou zone introuvable.");
    const auto avant = s.radio->statut.objets.trouver(point)->revision;
    s.poste.confirmer(point);
    EXPECT_GT(s.radio->statut.objets.trouver(point)->revision, avant);
    s.poste.retirer(point);
    const auto retrait = s.radio->statut.objets.trouver(point)->revision;
    s.poste.retirer(point);
    EXPECT_GT(s.radio->statut.objets.trouver(point)->revision, retrait) << "one more withdrawn version";
    EXPECT_EQ(echec([&] { s.poste.contribuer({point, "resolu", std::nullopt, std::nullopt, ""}); }),
              "Point ou zone introuvable.");
    EXPECT_EQ(echec([&] { s.poste.confirmer(point); }), "Point ou zone introuvable.");
    EXPECT_EQ(echec([&] { s.poste.retirer(42); }), "Point ou zone introuvable.");
    EXPECT_NE(s.poste.contribuer({zone, "alerte", std::string("partiel"), std::nullopt, ""}), 0u);
    EXPECT_EQ(s.radio->statut.registre[point].de, 0u);
    EXPECT_TRUE(s.radio->statut.registre[point].a_diffuser);
}

TEST(PosteStation, DeuxPublicationsALaFoisUneSeuleFichePropre) {
    Station s;
    std::vector<std::thread> fils;
    std::vector<std::uint64_t> ids(8);
    for (std::size_t k = 0; k < ids.size(); ++k)
        fils.emplace_back([&, k] { ids[k] = s.poste.confier_fiche(radio::FicheFoyer{"Foyer", 1, std::nullopt, {}, {}}); });
    for (auto& f : fils) f.join();
    EXPECT_EQ(s.poste.lister_fiches().size(), 1u);
    for (const auto id : ids) EXPECT_EQ(id, ids[0]);
}

}  // namespace
}  // namespace tarvik::app
