// Household members (table `membres`) with their photo and avatar: the
// record exchanged with the interface, the shared loader, the save with
// its category-by-age rule, and the deletions that overwrite what they
// free. Every function expects the caller to hold EtatFoyer's lock.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/base/sqlite.h"
#include "moteur/commun/erreur.h"

namespace tarvik::foyer {

struct Membre {
    std::optional<std::int64_t> id;  // none: not saved yet
    std::string prenom;
    std::string categorie;           // "adulte", "enfant", "bebe" or "animal"
    std::optional<std::int64_t> annee_naissance;
    std::optional<double> poids_kg;
    std::string traitements;
    std::string allergies;
    std::string notes;
    std::optional<std::string> sac_verifie_le;  // read only here: the go-bag check writes it
    bool femme = false;                          // from the avatar model, never stored
};

// The ten keys in their fixed order, absent values as null.
nlohmann::ordered_json membre_en_json(const Membre& membre);

// Avatar models drawn as a woman.
bool modele_feminin(std::string_view modele);

// Every member in ascending id, `femme` from the avatar.
std::vector<Membre> charger_membres(base::Connexion& connexion);

// The current UTC year as the database sees it.
std::int64_t annee_courante(base::Connexion& connexion);

// The category stored for `categorie` at that year of birth: a child of
// under 3 is a baby, a baby of 3 to 17 a child, both adults from 18. Other
// categories, and years outside 1901 to the current year, change nothing.
std::string categorie_selon_age(const std::string& categorie, std::optional<std::int64_t> annee_naissance,
                                std::int64_t annee);

// The refusal of an id that names no member.
Erreur membre_introuvable(std::int64_t id);
void exiger_membre(base::Connexion& connexion, std::int64_t id);

// Checks, adjusts the category and inserts (no id) or updates the seven
// written columns; answers the id. An id that names no member is refused
// and nothing is written.
std::int64_t ecrire_membre(base::Connexion& connexion, const Membre& membre);

// Deletes the member with its photo, avatar, bag, papers and plan roles,
// overwriting the freed pages. An unknown id deletes nothing.
void supprimer_membre(base::Connexion& connexion, std::int64_t id);

// Photos: the stored bytes of a known member (empty when it has none).
std::vector<std::uint8_t> photo_membre(base::Connexion& connexion, std::int64_t membre_id);
// Checks the picture and the member, then replaces the photo in one
// transaction: a refused or failed write keeps the old photo.
void ecrire_photo_membre(base::Connexion& connexion, std::int64_t membre_id, std::span<const std::uint8_t> image);
// No photo, or no such member: nothing to delete.
void supprimer_photo_membre(base::Connexion& connexion, std::int64_t membre_id);

struct Avatar {
    std::int64_t membre_id = 0;
    std::string modele;
    std::string origine;  // the interface keeps the avatar's colour here
};

nlohmann::ordered_json avatar_en_json(const Avatar& avatar);
std::vector<Avatar> lire_avatars(base::Connexion& connexion);
void definir_avatar(base::Connexion& connexion, const Avatar& avatar);

}  // namespace tarvik::foyer
