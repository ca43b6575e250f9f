// The preparation review on a household of 10 places, 20,000 objects and
// 5,000 stock articles: one place, and every place as the home page's
// general state runs it. It holds the household lock for its whole run.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "moteur/base/sqlite.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/preparation/revue.h"
#include "tests/bancs/sites_banc.h"

namespace {

using tarvik::base::Connexion;
namespace preparation = tarvik::preparation;

Connexion& foyer_de_10_lieux() {
    static Connexion c = [] {
        auto c = tarvik::foyer::ouvrir_base_foyer();
        c.executer("BEGIN;");
        auto lieu = c.preparer(
            "INSERT INTO habitations (nom, role, lat, lon, chauffage_combustion, expositions, pieces) VALUES "
            "(?1, ?2, ?3, 2.0, 1, 'inondation', ?4)");
        std::string pieces = "[";
        for (int p = 0; p < 12; ++p)
            pieces += std::string(p ? "," : "") + R"({"niveau":)" + std::to_string(p % 3 - 1) + R"(,"usage":"piece","nom":"Pièce )" +
                      std::to_string(p) + R"(","uid":"p)" + std::to_string(p) + R"(","equipements":["detecteur-fumee"]})";
        pieces += "]";
        for (int i = 0; i < 10; ++i) {
            lieu.reinitialiser();
            lieu.lier(1, "Lieu " + std::to_string(i)).lier(2, std::string_view(i == 0 ? "principal" : "secondaire"));
            lieu.lier(3, 45.0 + i * 0.01).lier(4, pieces).pas();
        }
        c.executer(
            "INSERT INTO habitation_scenarios SELECT h.id, s.value FROM habitations h, "
            "json_each('[\"socle\",\"coupure\",\"inondation\"]') s;"
            "INSERT INTO membres (prenom, categorie, annee_naissance) VALUES ('Léa', 'adulte', 1985), "
            "('Tom', 'adulte', 1983), ('Zoé', 'enfant', 2015), ('Rex', 'animal', NULL);");
        auto sac = c.preparer("INSERT INTO sac_articles (membre_id, nom, quantite, present, peremption) VALUES (?1, ?2, 1, ?3, ?4)");
        for (int i = 0; i < 120; ++i) {
            sac.reinitialiser();
            sac.lier(1, std::int64_t{i % 3 + 1}).lier(2, "Article " + std::to_string(i)).lier(3, std::int64_t{i % 5 != 0});
            if (i % 4 == 0) sac.lier(4, "2026-0" + std::to_string(i % 9 + 1) + "-15");
            sac.pas();
        }
        const char* genres[] = {"eau", "conserves", "lampe-torche", "piles", "aliments-secs", "extincteur",
                                "refrigerateur", "detecteur-fumee"};
        auto objet = c.preparer(
            "INSERT INTO objets (habitation_id, piece_uid, genre, nom, quantite, acquis_le, peremption, ajoute_le)"
            " VALUES (?1, ?2, ?3, ?4, 2, '2024-03-01', ?5, '2024-01-01')");
        for (int i = 0; i < 20000; ++i) {
            objet.reinitialiser();
            objet.lier(1, std::int64_t{i % 10 + 1}).lier(2, "p" + std::to_string(i % 12));
            objet.lier(3, std::string_view(genres[i % 8])).lier(4, "objet " + std::to_string(i));
            if (i % 7 == 0) objet.lier(5, "2026-" + std::string(i % 2 ? "01" : "11") + "-1" + std::to_string(i % 10));
            objet.pas();
        }
        const char* categories[] = {"eau", "nourriture", "medicaments", "energie", "hygiene"};
        auto article = c.preparer(
            "INSERT INTO stock_articles (categorie, nom, quantite, unite, emplacement, peremption, litres_par_unite, "
            "kcal_par_unite, ajoute_le) VALUES (?1, ?2, 10, 'unité', ?3, ?4, ?5, ?6, '2025-01-01')");
        for (int i = 0; i < 5000; ++i) {
            article.reinitialiser();
            article.lier(1, std::string_view(categories[i % 5])).lier(2, "Article " + std::to_string(i));
            article.lier(3, std::string_view(i % 3 ? "Cellier" : "Cave"));
            if (i % 2) article.lier(4, "2026-" + std::string(i % 4 == 1 ? "06" : "12") + "-20");
            if (i % 5 == 0) article.lier(5, 1.5);
            if (i % 5 == 1) article.lier(6, 400.0);
            article.pas();
        }
        c.executer("COMMIT;");
        return c;
    }();
    return c;
}

void revue_d_un_lieu(benchmark::State& etat) {
    auto& c = foyer_de_10_lieux();
    const auto liste = std::optional(tarvik::bancs::sites_banc());
    for (auto _ : etat)
        benchmark::DoNotOptimize(preparation::verifier_preparation(c, 1, liste, std::nullopt, std::nullopt));
}
BENCHMARK(revue_d_un_lieu)->Unit(benchmark::kMillisecond);

void revue_des_10_lieux(benchmark::State& etat) {
    auto& c = foyer_de_10_lieux();
    const auto liste = std::optional(tarvik::bancs::sites_banc());
    for (auto _ : etat)
        for (std::int64_t id = 1; id <= 10; ++id)
            benchmark::DoNotOptimize(preparation::verifier_preparation(c, id, liste, std::nullopt, std::nullopt));
}
BENCHMARK(revue_des_10_lieux)->Unit(benchmark::kMillisecond);

}  // namespace
