// The notification engine recomputes every item on each request: the whole
// evaluation on a household of 20,000 objects, 5,000 stock articles and
// 500 reminders, with a running operation, go-bags and consumption logged,
// and the preparation review of every place (without map layers) for the
// priority findings. Budget: 50 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "moteur/base/sqlite.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/notifications/alertes.h"
#include "moteur/preparation/revue.h"

namespace {

using tarvik::base::Connexion;
namespace notifications = tarvik::notifications;

Connexion& grand_foyer() {
    static Connexion c = [] {
        auto c = tarvik::foyer::ouvrir_base_foyer();
        c.executer(
            "BEGIN;"
            "INSERT INTO habitations (nom, role, chauffage_combustion, foyer_chauffage, ramonage_le, chaudiere,"
            " entretien_chaudiere_le) VALUES ('Maison', 'principal', 1, 'ferme', date('now', '-350 days'), 'gaz',"
            " date('now', '-360 days')), ('Chalet', 'secondaire', 0, '', NULL, '', NULL),"
            " ('Abri', 'repli', 0, '', NULL, '', NULL), ('Caravane', 'secondaire', 0, '', NULL, '', NULL);"
            "INSERT INTO membres (prenom, categorie, sac_verifie_le) VALUES ('Léa', 'adulte', '2024-01-01'),"
            " ('Marc', 'adulte', NULL), ('Zoé', 'enfant', date('now')), ('Rex', 'animal', NULL);"
            "INSERT INTO operation (id, scenario, debut) VALUES (1, 'inondation', datetime('now', '-3 hours'));");
        auto sac = c.preparer(
            "INSERT INTO sac_articles (membre_id, nom, present, peremption, energie_le) VALUES (?1, ?2, ?3, ?4, ?5)");
        const char* noms_sac[] = {"Eau en bouteille", "Barres énergétiques", "Lampe frontale", "Piles AA",
                                  "Batterie externe", "Trousse de secours"};
        for (int i = 0; i < 60; ++i) {
            sac.reinitialiser();
            sac.lier(1, std::int64_t{i % 4 + 1}).lier(2, std::string_view(noms_sac[i % 6])).lier(3, std::int64_t{i % 3 != 0});
            sac.lier(4, "2025-0" + std::to_string(i % 9 + 1) + "-15").lier(5, std::string_view("2025-01-10")).pas();
        }
        const char* genres[] = {"eau", "conserves", "lampe-torche", "piles", "aliments-secs", "extincteur",
                                "refrigerateur", "detecteur-fumee", "groupe-electrogene", "batterie-externe"};
        auto objet = c.preparer(
            "INSERT INTO objets (habitation_id, genre, nom, quantite, acquis_le, peremption, ajoute_le)"
            " VALUES (?1, ?2, ?3, 2, date('now', ?4), ?5, '2024-01-01')");
        for (int i = 0; i < 20000; ++i) {
            objet.reinitialiser();
            objet.lier(1, std::int64_t{i % 4 + 1}).lier(2, std::string_view(genres[i % 10]));
            objet.lier(3, "objet " + std::to_string(i));
            objet.lier(4, "-" + std::to_string(i % 900) + " days");
            if (i % 7 == 0) objet.lier(5, "2025-" + std::string(i % 2 ? "02" : "11") + "-01");
            else objet.lier_nul(5);
            objet.pas();
        }
        const char* categories[] = {"eau", "nourriture", "medicaments", "energie"};
        auto article = c.preparer(
            "INSERT INTO stock_articles (categorie, nom, quantite, unite, peremption, litres_par_unite, kcal_par_unite,"
            " ajoute_le) VALUES (?1, ?2, 10, 'unité', date('now', ?3), 1.5, 400, '2025-01-01')");
        auto consommation = c.preparer(
            "INSERT INTO consommations (article_id, le, quantite) VALUES (?1, date('now', '-1 days'), 1)");
        for (int i = 0; i < 5000; ++i) {
            article.reinitialiser();
            article.lier(1, std::string_view(categories[i % 4])).lier(2, "article " + std::to_string(i));
            article.lier(3, std::to_string(i % 400 - 40) + " days").pas();
            if (i % 5 == 0) {
                consommation.reinitialiser();
                consommation.lier(1, c.dernier_id()).pas();
            }
        }
        auto rappel = c.preparer(
            "INSERT INTO notifications_rappels (mode, priorite, titre, echeance, recurrence) "
            "VALUES (?1, 'attention', ?2, datetime('now', ?3), 'quotidienne')");
        for (int i = 0; i < 500; ++i) {
            rappel.reinitialiser();
            rappel.lier(1, std::string_view(i % 2 ? "operations" : "preparation")).lier(2, "rappel " + std::to_string(i));
            rappel.lier(3, std::to_string(i * 60 - 15000) + " minutes").pas();
        }
        c.executer(
            "INSERT INTO notifications_etats (cle, empreinte, acquittee_le) VALUES ('prep-perimes', 'n=1:x', "
            "datetime('now')); COMMIT;");
        return c;
    }();
    return c;
}

void evaluation_complete(benchmark::State& etat) {
    auto& c = grand_foyer();
    notifications::ReglagesMoteurNotifications reglages;
    std::size_t alertes = 0;
    for (auto _ : etat) {
        // As the board does: one review seam per evaluation.
        reglages.revue_preparation = tarvik::preparation::revues_des_lieux(std::nullopt, std::nullopt, std::nullopt,
                                                                           nullptr, tarvik::horloge_systeme());
        auto resultat = notifications::calculer_notifications(c, reglages);
        alertes = resultat.alertes.size();
        benchmark::DoNotOptimize(resultat);
    }
    etat.counters["alertes"] = static_cast<double>(alertes);
}
BENCHMARK(evaluation_complete)->Unit(benchmark::kMillisecond);

}  // namespace
