// Personal papers (identity papers and prescriptions) with their pages.
// Pages are BLOBs of the encrypted household database and nothing else:
// no file, copy or cache is ever made of them. Every function expects the
// caller to hold EtatFoyer's lock.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/base/sqlite.h"

namespace tarvik::foyer {

inline constexpr std::size_t taille_page_max = 20'971'520;

struct PagePapier {
    std::int64_t id = 0;
    bool pdf = false;
};

struct Papier {
    std::optional<std::int64_t> id;  // none: not saved yet
    std::int64_t membre_id = 0;
    std::string genre;               // "identite" or "ordonnance"
    std::string intitule;
    std::optional<std::string> date_document;
    std::optional<std::string> expire_le;
    std::string notes;
    // Written by the listing only.
    std::string ajoute_le;
    std::vector<PagePapier> fichiers;
    std::optional<std::int64_t> jours_restants;
};

// The ten keys in their fixed order.
nlohmann::ordered_json papier_en_json(const Papier& papier);

// One member's papers, or every member's: member, identity papers first,
// newest document first; days left counted in whole UTC days.
std::vector<Papier> lire_papiers(base::Connexion& connexion, std::optional<std::int64_t> membre_id);

// Refuses a present date that is not a real calendar day written
// "YYYY-MM-DD"; `etiquette` is the field's French label.
void verifier_date_champ(base::Connexion& connexion, const std::optional<std::string>& date,
                         const std::string& etiquette);

// Checks, then inserts (no id) or updates; answers the paper's id.
std::int64_t enregistrer_papier(base::Connexion& connexion, const Papier& papier);

// Overwrites what the deletions free; deleting nothing succeeds.
void supprimer_papier(base::Connexion& connexion, std::int64_t id);
void supprimer_fichier_papier(base::Connexion& connexion, std::int64_t page_id);

// The page's type from its leading bytes, or nothing.
std::optional<std::string> type_page(std::span<const std::uint8_t> page);

// Checks the page, its thumbnail, then the paper, and stores them at the
// paper's next rank in one statement; answers the page's id.
std::int64_t ajouter_image_papier(base::Connexion& connexion, std::int64_t papier_id,
                                  std::span<const std::uint8_t> page, std::span<const std::uint8_t> miniature);

enum class ColonnePage { image, miniature };
std::vector<std::uint8_t> lire_image_papier(base::Connexion& connexion, std::int64_t page_id, ColonnePage colonne);

}  // namespace tarvik::foyer
