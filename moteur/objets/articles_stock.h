// Consumable stocks kept as articles (one row per product with its quantity,
// unit, storage spot and expiry) and the log of what was taken out and put
// back, from which consumption over a period is summed. The caller holds
// the household lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/base/sqlite.h"

namespace tarvik::objets {

struct ArticleStock {
    std::optional<std::int64_t> id;
    std::string categorie;
    std::string nom;
    double quantite = 0;
    std::string unite;
    std::string emplacement;
    std::optional<std::string> peremption;
    std::optional<double> litres_par_unite;
    std::optional<double> kcal_par_unite;
    std::optional<std::string> peremption_estimee;  // derived, never read
    std::optional<std::string> ajoute_le;           // never exchanged
};

// The nine exchanged keys in order.
nlohmann::ordered_json serialiser_article_stock(const ArticleStock& article);

// Every article with its estimated expiry, by category, then by the date it
// expires (entered, else estimated; undated last), then by name.
std::vector<ArticleStock> charger_articles_stock(base::Connexion& connexion);

// One article as `charger_articles_stock` reads it, or none for an unknown id.
std::optional<ArticleStock> charger_article_stock(base::Connexion& connexion, std::int64_t id);

// Creates the article (no id) or updates its row; answers the id. Restocking
// from empty dates the stock anew. An id naming no article is refused.
std::int64_t enregistrer_article_stock(base::Connexion& connexion, const ArticleStock& article);

// Its log rows and weapon details go with it; an unknown id deletes nothing.
void supprimer_article_stock(base::Connexion& connexion, std::int64_t id);

// Takes `quantite` out (finite, above zero); the stock never goes below zero
// and the log records what was really taken.
void consommer_article(base::Connexion& connexion, std::int64_t id, double quantite);

// Puts `quantite` (above zero) back, logged as a negative movement.
void remettre_article(base::Connexion& connexion, std::int64_t id, double quantite);

}  // namespace tarvik::objets
