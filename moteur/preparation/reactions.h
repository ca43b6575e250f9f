// The reaction sheet: for one place, one scenario and the household's
// decision, what to do first, which useful objects the household holds and
// where, what the scenario calls for that it holds nowhere, whether the
// decision goes against the official conduct, and the whole sheet as plain
// text for the writing aid. Reads only; the caller holds EtatFoyer's lock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/base/sqlite.h"
#include "moteur/commun/horloge.h"
#include "moteur/preparation/reflexes.h"

namespace tarvik::preparation {

struct PrioriteReaction {
    std::string cle;  // "secours", "conduite", "surete", "foyer", "fragiles", "consignes", "prevenir", "tenir"
    std::string titre;
    std::string detail;
};

struct ObjetUtile {
    std::string genre;
    std::string nom;
    double quantite = 0;  // over the place and the go-bags
    std::vector<std::string> emplacements;
    bool perime = false;
};

struct FicheReaction {
    std::string scenario;  // the scenario's title
    Depart depart = Depart::rester;
    std::vector<PrioriteReaction> priorites;
    std::uint64_t objets_au_lieu = 0;  // weapons and what they hold left out
    std::vector<ObjetUtile> objets;    // at most 30, most useful first
    std::vector<std::string> manquants;
    bool contre_conduite = false;
    std::string source;
};

// Fails with "Scénario inconnu : {}" / "Unknown scenario: {}", "Lieu
// d'habitation introuvable." / "Place not found." or a database error.
// `horloge` gives today's date (expiry, ages, supplies).
FicheReaction fiche_reaction(base::Connexion& connexion, std::int64_t habitation_id, std::string_view scenario,
                             Depart depart, std::string_view situation, const Horloge& horloge = horloge_systeme());

nlohmann::ordered_json fiche_reaction_en_json(const FicheReaction& fiche);

// White space runs made single spaces; over `n` characters (code points),
// the first `n` followed by "…".
std::string tronquer_texte(std::string_view texte, std::size_t n);
// The household's instructions, then the hazard's, while their lengths
// (characters) add up to at most `max`; the first that does not fit ends both.
struct ConsignesGardees {
    std::vector<std::string> du_foyer, du_risque;
};
ConsignesGardees couper_consignes(const std::vector<std::string>& du_foyer, const std::vector<std::string>& du_risque,
                                  std::size_t max);
// One decimal at most, rounded half away from zero; decimal comma in French.
std::string nombre_une_decimale(double x, bool anglais);
// "sur le toit" / "on the roof", the room's label, or "pièce non précisée" /
// "no specific room".
std::string libelle_piece(bool anglais, const std::vector<std::pair<std::string, std::string>>& libelles,
                          std::string_view piece);

}  // namespace tarvik::preparation
