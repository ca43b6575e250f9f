// What the household used, dictated aloud ("on a bu deux bouteilles d'eau
// et une boîte de sardines"): the sentence cut into parts, each matched by
// word scores against the stock articles and the counted-down inventory
// lines. Nothing is recorded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/base/sqlite.h"
#include "moteur/objets/articles_stock.h"

namespace tarvik::saisie_vocale {

struct LienInventaire {
    std::int64_t habitation_id = 0;
    std::string genre;
    std::string format;
};

struct CandidatConsommation {
    objets::ArticleStock article;
    double disponible = 0;
    std::string designation;                   // empty for a stock article
    std::optional<LienInventaire> inventaire;  // inventory lines only
};

struct ConsommationReconnue {
    std::optional<std::int64_t> article_id;
    std::optional<LienInventaire> inventaire;
    std::string nom;
    std::string designation;
    std::string categorie;
    double quantite = 0;
    std::string unite;
    double disponible = 0;
    std::optional<std::string> peremption;
    std::string extrait;
};

struct ConsommationsDictees {
    std::vector<ConsommationReconnue> reconnues;
    std::vector<std::string> incomprises;
};

// The stock articles with their declared or estimated expiry, then the
// principal place's counted-down lines still held. The caller holds the
// household lock.
std::vector<CandidatConsommation> charger_candidats_consommation(base::Connexion& connexion);

// Singulars of the tokens that are neither punctuation nor ignored words.
std::vector<std::string> mots_significatifs(std::string_view texte);

// 0 is no match.
int score_correspondance(const std::vector<std::string>& mots, const std::optional<std::string>& unite,
                         const CandidatConsommation& candidat);

// Never fails on the sentence.
ConsommationsDictees interpreter_consommations(std::string_view texte,
                                               const std::vector<CandidatConsommation>& candidats,
                                               std::string_view aujourdhui);

nlohmann::ordered_json consommations_dictees_en_json(const ConsommationsDictees& resultat);

}  // namespace tarvik::saisie_vocale
