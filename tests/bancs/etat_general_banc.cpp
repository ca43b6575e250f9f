// The home page's general state is recomputed at each visit: four places
// with their plans, 20,000 objects, 5,000 stock articles, go-bags, a
// running operation and hazard sites, one review per place.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "moteur/base/sqlite.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/objets/equipements_lieu.h"
#include "moteur/preparation/etat_general.h"
#include "tests/bancs/sites_banc.h"

namespace {

using tarvik::base::Connexion;
namespace preparation = tarvik::preparation;

Connexion& grand_foyer() {
    static Connexion c = [] {
        auto c = tarvik::foyer::ouvrir_base_foyer();
        c.executer("BEGIN;");
        std::string pieces = "[";
        for (int p = 0; p < 12; ++p)
            pieces += std::string(p ? "," : "") + R"({"niveau":)" + std::to_string(p % 3 - 1) +
                      R"(,"usage":"piece","nom":"Pièce )" + std::to_string(p) + R"(","uid":"p)" + std::to_string(p) +
                      R"(","equipements":[]})";
        pieces += "]";
        auto lieu = c.preparer(
            "INSERT INTO habitations (nom, role, lat, lon, chauffage_combustion, expositions, pieces) "
            "VALUES (?1, ?2, ?3, 2.0, 1, 'inondation', ?4)");
        const char* roles[] = {"principal", "secondaire", "secondaire", "repli"};
        for (int i = 0; i < 4; ++i) {
            lieu.reinitialiser();
            lieu.lier(1, "Lieu " + std::to_string(i)).lier(2, std::string_view(roles[i])).lier(3, 45.0 + i * 0.01);
            lieu.lier(4, pieces).pas();
        }
        c.executer(
            "INSERT INTO habitation_scenarios SELECT h.id, s.value FROM habitations h, "
            "json_each('[\"socle\",\"coupure\",\"inondation\",\"pandemie\"]') s;"
            "INSERT INTO membres (prenom, categorie, annee_naissance, sac_verifie_le) VALUES "
            "('Léa', 'adulte', 1985, '2024-01-01'), ('Tom', 'adulte', 1983, date('now')), ('Zoé', 'enfant', 2015, NULL),"
            " ('Rex', 'animal', NULL, NULL);"
            "INSERT INTO operation (id, scenario, habitation_id, debut) VALUES (1, 'inondation', 1, "
            "datetime('now', '-2 days'));"
            "INSERT INTO plan_contacts (nom, hors_zone) VALUES ('Mamie', 1), ('Voisin', 0);"
            "INSERT INTO plans_crise_reponses (habitation_id, scenario, cle, reponse) VALUES "
            "(1, 'pandemie', 'isolement', 'Chambre'), (1, 'pandemie', 'aide', 'Voisins');");
        auto sac = c.preparer(
            "INSERT INTO sac_articles (membre_id, nom, quantite, present, peremption, energie_le) VALUES (?1, ?2, 1, ?3, ?4, ?5)");
        const char* noms_sac[] = {"Eau en bouteille", "Barres énergétiques", "Lampe frontale", "Piles AA",
                                  "Batterie externe", "Trousse de secours"};
        for (int i = 0; i < 60; ++i) {
            sac.reinitialiser();
            sac.lier(1, std::int64_t{i % 3 + 1}).lier(2, std::string_view(noms_sac[i % 6])).lier(3, std::int64_t{i % 5 != 0});
            sac.lier(4, "2026-0" + std::to_string(i % 9 + 1) + "-15").lier(5, std::string_view("2026-01-10")).pas();
        }
        const char* genres[] = {"eau", "conserves", "lampe-torche", "piles", "aliments-secs", "extincteur",
                                "refrigerateur", "detecteur-fumee", "groupe-electrogene", "batterie-externe"};
        auto objet = c.preparer(
            "INSERT INTO objets (habitation_id, piece_uid, genre, nom, quantite, acquis_le, peremption, ajoute_le)"
            " VALUES (?1, ?2, ?3, ?4, 2, date('now', ?5), ?6, '2024-01-01')");
        for (int i = 0; i < 20000; ++i) {
            objet.reinitialiser();
            objet.lier(1, std::int64_t{i % 4 + 1}).lier(2, "p" + std::to_string(i % 12));
            objet.lier(3, std::string_view(genres[i % 10])).lier(4, "objet " + std::to_string(i));
            objet.lier(5, "-" + std::to_string(i % 900) + " days");
            if (i % 7 == 0) objet.lier(6, "2026-" + std::string(i % 2 ? "01" : "11") + "-1" + std::to_string(i % 10));
            else objet.lier_nul(6);
            objet.pas();
        }
        const char* categories[] = {"eau", "nourriture", "medicaments", "energie", "hygiene"};
        auto article = c.preparer(
            "INSERT INTO stock_articles (categorie, nom, quantite, unite, emplacement, peremption, litres_par_unite, "
            "kcal_par_unite, ajoute_le) VALUES (?1, ?2, 10, 'unité', ?3, date('now', ?4), ?5, ?6, '2025-01-01')");
        for (int i = 0; i < 5000; ++i) {
            article.reinitialiser();
            article.lier(1, std::string_view(categories[i % 5])).lier(2, "Article " + std::to_string(i));
            article.lier(3, std::string_view(i % 3 ? "Cellier" : "Cave"));
            article.lier(4, std::to_string(i % 400 - 40) + " days");
            if (i % 5 == 0) article.lier(5, 1.5);
            if (i % 5 == 1) article.lier(6, 400.0);
            article.pas();
        }
        c.executer("COMMIT;");
        return c;
    }();
    return c;
}

void etat_general(benchmark::State& etat) {
    auto& c = grand_foyer();
    const auto liste = std::optional(tarvik::bancs::sites_banc());
    const auto services = tarvik::objets::services_objets_lieu();
    std::uint64_t prioritaires = 0;
    for (auto _ : etat) {
        auto e = preparation::calculer_etat_general(c, liste, std::nullopt, std::nullopt, &services);
        prioritaires = e.prioritaires;
        benchmark::DoNotOptimize(e);
    }
    etat.counters["prioritaires"] = static_cast<double>(prioritaires);
}
BENCHMARK(etat_general)->Unit(benchmark::kMillisecond);

}  // namespace
