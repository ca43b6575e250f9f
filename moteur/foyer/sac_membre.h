// One member's go-bag as the go-bag page shows it: the items of the full or
// light bag with their household needs, the weight and water the member
// carries (its own and its small children's), energy checks due, the
// household's batteries, the carrier and the bag's volume. Rebuilt from the
// database at each call; the caller holds EtatFoyer's lock.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/base/sqlite.h"
#include "moteur/commun/horloge.h"
#include "moteur/foyer/articles_sac.h"
#include "moteur/foyer/porteurs_sac.h"

namespace tarvik::foyer {

// Checks of a bag older than this many days are due.
inline constexpr int jours_verification_sac = 182;

struct PilesDuFoyer {
    std::string format;
    std::string chimie;
    std::int64_t appareils = 0;
    std::int64_t dans_appareils = 0;
    std::int64_t rechange = 0;
};

struct SacMembre {
    Membre membre;
    std::string tranche;
    std::vector<ArticleDuSac> articles;
    double poids_total_g = 0;
    std::optional<double> part_du_poids;
    bool verification_due = true;
    double litres_eau = 0;
    std::int64_t energies_dues = 0;
    std::vector<PilesDuFoyer> piles_du_foyer;
    std::optional<Porteur> porteur;
    bool porteur_choisi = false;
    std::vector<Porteur> porteurs_possibles;
    double poids_confie_g = 0;
    std::vector<AffairesPortees> affaires_portees;
    std::optional<double> volume_l;
    bool leger = false;
};

// The keys in their fixed order.
nlohmann::ordered_json sac_membre_en_json(const SacMembre& sac, Langue langue = Langue::francais);

// The household's batteries by format and chemistry, in order of first
// appearance over `articles`.
std::vector<PilesDuFoyer> piles_du_foyer(const std::vector<ArticleDuSac>& articles);

// None for an unknown member, and for the light bag of a member who is not
// an adult. A stored check date that does not read counts as due.
std::optional<SacMembre> lire_sac_membre(base::Connexion& connexion, std::int64_t membre_id, bool leger,
                                         const ServicesGenresSac* genres = nullptr,
                                         const Horloge& horloge = horloge_systeme());

// The members one of whose bags holds items, and less water (entrusted
// items included) than its list puts in it: such a bag is not complete.
// The go-bag page works the same out from `liste_conseillee_sac`.
std::set<std::int64_t> membres_eau_courte(base::Connexion& connexion, const Horloge& horloge = horloge_systeme());

}  // namespace tarvik::foyer
