// Who carries a small child's things, the volumes chosen for a member's two
// bags, the date of their last check, and the shares of the household's
// needs and loads that the bag view shows. The caller holds EtatFoyer's lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/base/sqlite.h"
#include "moteur/commun/horloge.h"
#include "moteur/foyer/articles_sac.h"
#include "moteur/foyer/membres.h"
#include "moteur/foyer/reglages.h"

namespace tarvik::foyer {

struct MembreTranche {
    Membre membre;
    std::string tranche;
};

// Every member in member order with its age band at `annee`.
std::vector<MembreTranche> membres_avec_tranches(const std::vector<Membre>& membres, std::int64_t annee);

struct Porteur {
    std::int64_t id = 0;
    std::string prenom;
};

struct ChoixPorteur {
    std::optional<Porteur> porteur;
    bool choisi = false;  // the stored choice, not the default one
};

// "bebe" and "petit-enfant": someone else carries their bag.
bool est_porte(std::string_view tranche);
// Adolescents and adults, in member order.
std::vector<Porteur> porteurs_possibles(const std::vector<MembreTranche>& membres);
// The stored carrier when it still may carry; else the first adult, else
// the first adolescent; nobody for a member who carries its own bag.
ChoixPorteur choisir_porteur(std::int64_t membre_id, const std::vector<MembreTranche>& membres,
                             const std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>>& porte_par,
                             const std::vector<Porteur>& possibles);
// Every item of a baby, the items marked so of a small child, none else.
bool est_confie(std::string_view tranche, bool confie_enregistre);

// Refuses a carrier who is not another adult or adolescent of the
// household; no carrier clears the choice. An unknown member: "membre
// introuvable : {id}", nothing written (here and below).
void definir_porteur(base::Connexion& connexion, std::int64_t membre_id, std::optional<std::int64_t> porteur_id);
// 5, 10, 20, 30, 40, 50 or 65 litres, within 0.001.
bool est_volume_sac(double litres);
void definir_volume_sac(base::Connexion& connexion, std::int64_t membre_id, double litres, bool leger);
void marquer_sac_verifie(base::Connexion& connexion, std::int64_t membre_id, const Horloge& horloge = horloge_systeme());

// The household need that one item of the viewed bag serves. `articles`:
// every item of the household, both bags.
BesoinFoyer besoin_foyer_article(const ArticleDuSac& article, const std::vector<MembreTranche>& membres,
                                 const std::vector<ArticleDuSac>& articles, Territoire territoire,
                                 const std::vector<std::string>& scenarios);

struct AffairesPortees {
    std::int64_t membre_id = 0;
    std::string prenom;
    std::string tranche;
    double poids_g = 0;
    double litres_eau = 0;
    std::vector<ArticleDuSac> articles;
};

nlohmann::ordered_json affaires_portees_en_json(const AffairesPortees& affaires, Langue langue = Langue::francais);

// What the viewed member carries for the members it is the carrier of (the
// full bag only). `articles` hold their effective entrusted flags.
std::vector<AffairesPortees> affaires_portees_par(
    std::int64_t membre_id, bool leger, const std::vector<MembreTranche>& membres,
    const std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>>& porte_par,
    const std::vector<ArticleDuSac>& articles);

}  // namespace tarvik::foyer
