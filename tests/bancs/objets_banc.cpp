// Object engine costs on a household of 20,000 objects and 5,000 stock
// articles: loading every object complete with its derived values, one
// place's list, the stock list with its expiry estimates, the expiry list,
// and one take-out with its log row and capture triggers; and on one place
// of 20,000 objects, its first page beside its whole list, and the places
// read with their rooms rebuilt from the objects.
#include <benchmark/benchmark.h>

#include <string>

#include "moteur/base/sqlite.h"
#include "moteur/foyer/habitations.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/objets/articles_stock.h"
#include "moteur/objets/equipements_lieu.h"
#include "moteur/objets/quantites.h"
#include "moteur/objets/stockage.h"

namespace {

using tarvik::base::Connexion;
namespace objets = tarvik::objets;

// Four places, objects of a few kinds spread over them, one box in ten
// holding the next object, and articles over four categories.
Connexion& foyer_de_20000_objets() {
    static Connexion c = [] {
        auto c = tarvik::foyer::ouvrir_base_foyer();
        c.executer(
            "BEGIN; INSERT INTO habitations (nom, role) VALUES ('Maison', 'principal'), ('Chalet', 'secondaire'),"
            " ('Abri', 'repli'), ('Caravane', 'secondaire');");
        const char* genres[] = {"eau", "conserves", "lampe-torche", "piles", "aliments-secs", "caisse-rangement",
                                "refrigerateur", "detecteur-fumee"};
        auto objet = c.preparer(
            "INSERT INTO objets (habitation_id, genre, nom, quantite, acquis_le, rangement, range_dans, ajoute_le)"
            " VALUES (?1, ?2, ?3, 2, '2024-03-01', ?4, ?5, '2024-01-01')");
        for (int i = 0; i < 20000; ++i) {
            const bool boite = i % 10 == 0;
            objet.reinitialiser();
            objet.lier(1, std::int64_t{i % 4 + 1}).lier(2, std::string_view(boite ? "caisse-rangement" : genres[i % 8]));
            objet.lier(3, "objet " + std::to_string(i));
            objet.lier(4, boite ? "cle" + std::to_string(i) : std::string());
            objet.lier(5, i % 10 == 1 ? "cle" + std::to_string(i - 1) : std::string());
            objet.pas();
        }
        const char* categories[] = {"eau", "nourriture", "medicaments", "energie"};
        auto article = c.preparer(
            "INSERT INTO stock_articles (categorie, nom, quantite, unite, ajoute_le) VALUES (?1, ?2, 10, 'unité',"
            " '2025-01-01')");
        for (int i = 0; i < 5000; ++i) {
            article.reinitialiser();
            article.lier(1, std::string_view(categories[i % 4])).lier(2, "article " + std::to_string(i)).pas();
        }
        c.executer("COMMIT;");
        return c;
    }();
    return c;
}

// The objects page's household as the interface's load test makes it: one
// place of six rooms holding 20,000 objects of six catalogue kinds.
Connexion& lieu_de_20000_objets() {
    static Connexion c = [] {
        auto c = tarvik::foyer::ouvrir_base_foyer();
        std::string pieces = "[";
        for (int p = 0; p < 6; ++p)
            pieces += std::string(p ? "," : "") + R"({"niveau":0,"usage":"autre","nom":"Pièce )" + std::to_string(p) +
                      R"(","uid":"p)" + std::to_string(p) + R"(","equipements":[]})";
        c.executer("BEGIN; INSERT INTO habitations (nom, role, pieces) VALUES ('Maison', 'principal', '" + pieces +
                   "]');");
        const char* genres[] = {"lampe-frontale",    "extincteur",      "radio",
                                "couverture-survie", "trousse-secours", "boussole"};
        auto objet = c.preparer(
            "INSERT INTO objets (habitation_id, piece_uid, genre, nom, quantite, ajoute_le)"
            " VALUES (1, ?1, ?2, ?3, ?4, '2024-01-01')");
        for (int i = 0; i < 20000; ++i) {
            objet.reinitialiser();
            objet.lier(1, "p" + std::to_string(i % 6)).lier(2, std::string_view(genres[i % 6]));
            objet.lier(3, "Objet " + std::to_string(i)).lier(4, std::int64_t{1 + i % 3}).pas();
        }
        c.executer("COMMIT;");
        return c;
    }();
    return c;
}

void premiere_page_d_un_lieu(benchmark::State& etat) {
    auto& c = lieu_de_20000_objets();
    for (auto _ : etat) benchmark::DoNotOptimize(objets::charger_objets(c, 1, false, 50));
    etat.SetLabel("50 of 20,000 objects");
}
BENCHMARK(premiere_page_d_un_lieu)->Unit(benchmark::kMillisecond);

void liste_entiere_d_un_lieu(benchmark::State& etat) {
    auto& c = lieu_de_20000_objets();
    for (auto _ : etat) benchmark::DoNotOptimize(objets::charger_objets(c, 1, false));
    etat.SetLabel("20,000 objects");
}
BENCHMARK(liste_entiere_d_un_lieu)->Unit(benchmark::kMillisecond);

void lieux_avec_leurs_objets(benchmark::State& etat) {
    auto& c = lieu_de_20000_objets();
    const auto services = objets::services_objets_lieu();
    for (auto _ : etat) benchmark::DoNotOptimize(tarvik::foyer::charger_habitations(c, &services));
    etat.SetLabel("rooms rebuilt from 20,000 objects");
}
BENCHMARK(lieux_avec_leurs_objets)->Unit(benchmark::kMillisecond);

void chargement_de_tous_les_objets(benchmark::State& etat) {
    auto& c = foyer_de_20000_objets();
    for (auto _ : etat) benchmark::DoNotOptimize(objets::charger_objets(c, std::nullopt, false));
}
BENCHMARK(chargement_de_tous_les_objets)->Unit(benchmark::kMillisecond);

void liste_d_un_lieu(benchmark::State& etat) {
    auto& c = foyer_de_20000_objets();
    for (auto _ : etat) benchmark::DoNotOptimize(objets::charger_objets(c, 2, false));
}
BENCHMARK(liste_d_un_lieu)->Unit(benchmark::kMillisecond);

void liste_des_stocks(benchmark::State& etat) {
    auto& c = foyer_de_20000_objets();
    for (auto _ : etat) benchmark::DoNotOptimize(objets::charger_articles_stock(c));
}
BENCHMARK(liste_des_stocks)->Unit(benchmark::kMillisecond);

void liste_des_peremptions(benchmark::State& etat) {
    auto& c = foyer_de_20000_objets();
    for (auto _ : etat) benchmark::DoNotOptimize(objets::peremptions_objets(c, 30));
}
BENCHMARK(liste_des_peremptions)->Unit(benchmark::kMillisecond);

void une_sortie_de_stock(benchmark::State& etat) {
    auto& c = foyer_de_20000_objets();
    for (auto _ : etat) {
        objets::consommer_article(c, 2500, 0.001);
        objets::remettre_article(c, 2500, 0.001);
    }
    etat.SetLabel("take-out and put-back");
}
BENCHMARK(une_sortie_de_stock)->Unit(benchmark::kMicrosecond);

void suivi_des_contenants(benchmark::State& etat) {
    auto& c = foyer_de_20000_objets();
    for (auto _ : etat) objets::suivre_contenant(c);
}
BENCHMARK(suivi_des_contenants)->Unit(benchmark::kMillisecond);

}  // namespace
