// Go-bag items (table `sac_articles`): the record the interface saves, the
// rules deciding which fields an item keeps by the nature of its name, the
// view of a stored item with its energy checks and battery autonomy, and the
// hooks through which the object catalogue completes that view. The caller
// holds EtatFoyer's lock.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/base/sqlite.h"
#include "moteur/commun/horloge.h"
#include "moteur/foyer/listes_sac.h"
#include "moteur/foyer/reglages.h"

namespace tarvik::foyer {

// What the object catalogue knows of kinds, keyed by the kind's text key.
// Each hook may be empty: the catalogue is then taken to know nothing.
struct ServicesGenresSac {
    // The kind an item name designates (`eau_avec_litres`: a water item
    // with litres is the kind "eau").
    std::function<std::optional<std::string>(std::string_view nom, bool eau_avec_litres)> genre_depuis_nom;
    // The stock category of a kind ("eau", "nourriture", ...).
    std::function<std::optional<std::string>(std::string_view genre)> categorie_du_genre;
    // `debut` plus the kind's keeping time, YYYY-MM-DD.
    std::function<std::optional<std::string>(std::string_view genre, std::string_view debut)> peremption_estimee_du_genre;
    // The kind's label in the territory's language.
    std::function<std::optional<std::string>(Territoire territoire, std::string_view genre)> libelle_du_genre;
};

inline constexpr std::string_view formats_de_pile[] = {"AA", "AAA", "C", "D", "9V", "CR2032", "CR123A", "18650", "dynamo"};

struct PilesAppareil {
    std::string format;
    std::string chimie;
    std::int64_t par_jeu = 0;
    std::int64_t rechange = 0;
    std::optional<double> heures_par_jeu;
    std::optional<double> consommation_ma;
};

struct ArticleSac {
    std::optional<std::int64_t> id;
    std::int64_t membre_id = 0;
    std::string nom;
    double quantite = 1;
    std::optional<double> poids_g;
    std::optional<std::string> peremption;
    bool present = false;
    std::optional<double> litres;
    std::optional<std::string> energie_le;
    std::optional<PilesAppareil> piles;
    std::optional<std::string> batterie_modele;
    bool confie = false;
    bool leger = false;
};

struct AutonomiePiles {
    double heures_par_jeu = 0;
    std::int64_t jeux = 0;
    double heures = 0;
    std::optional<double> capacite_mah;
};

struct BesoinFoyer {
    std::optional<double> recommande;
    double attribue = 0;
    std::string unite;
    std::optional<std::string> regle;
    std::vector<std::string> porteurs;
};

struct ArticleDuSac {
    std::int64_t id = 0;
    std::int64_t membre_id = 0;
    std::string nom;
    double quantite = 1;
    std::optional<double> poids_g;
    std::optional<double> poids_previsionnel_g;
    std::optional<std::string> peremption;
    std::optional<std::int64_t> jours_avant_peremption;  // as the database counts them; not shown
    bool present = false;
    std::optional<double> litres;
    std::optional<std::string> energie_le;
    std::optional<PilesAppareil> piles;
    std::optional<std::string> batterie_modele;
    bool confie = false;
    bool leger = false;
    NatureArticle nature;
    std::optional<std::string> peremption_estimee;
    std::optional<std::string> energie_echeance;
    std::optional<std::int64_t> jours_avant_energie;  // as the database counts them; not shown
    bool energie_due = false;
    std::optional<AutonomiePiles> autonomie;
    std::optional<BesoinFoyer> foyer;
    std::optional<std::string> ajoute_le;  // not shown: read for the estimated expiry
    // A stored date the database cannot read: the item still shows, with
    // this sentence, and its check counts as due.
    std::optional<Erreur> probleme;
};

nlohmann::ordered_json piles_en_json(const PilesAppareil& piles);
nlohmann::ordered_json besoin_en_json(const BesoinFoyer& besoin);
// The twenty keys in their fixed order; `probleme` follows only when set.
nlohmann::ordered_json article_du_sac_en_json(const ArticleDuSac& article, Langue langue = Langue::francais);

// The hours one set lasts and the sets carried; none for a dynamo device,
// an empty set or a device whose hours cannot be estimated.
std::optional<AutonomiePiles> autonomie_piles(const PilesAppareil& piles);

// Checks the item and writes it in one transaction; answers its id. An
// update never moves an item to another member or bag.
std::int64_t ecrire_article_sac(base::Connexion& connexion, const ArticleSac& article,
                                const Horloge& horloge = horloge_systeme());
// An id that names no item deletes nothing.
void supprimer_article_sac(base::Connexion& connexion, std::int64_t id);

// The columns of the item statement of `lire_articles_sac`, in its order.
struct LigneArticleSac {
    std::int64_t id = 0;
    std::int64_t membre_id = 0;
    std::string nom;
    double quantite = 0;
    std::optional<double> poids_g;
    std::optional<std::string> peremption;
    bool present = false;
    std::optional<double> litres;
    std::optional<std::string> energie_le;
    std::optional<std::string> energie_echeance;      // energie_le + 182 days
    std::optional<std::int64_t> jours_avant_energie;  // today to that day
    std::optional<std::int64_t> jours_avant_peremption;
    std::optional<std::string> pile_format;
    std::optional<std::string> pile_chimie;
    std::optional<std::int64_t> piles_par_jeu;
    std::optional<std::int64_t> piles_rechange;
    std::optional<double> heures_par_jeu;
    std::optional<double> consommation_ma;
    std::optional<std::string> batterie_modele;
    bool confie = false;
    bool leger = false;
    std::optional<std::string> ajoute_le;
};

// `aujourdhui`: days since 1970-01-01. Without `foyer`, which the load
// module adds.
ArticleDuSac article_du_sac_depuis_ligne(const LigneArticleSac& ligne, std::int64_t aujourdhui,
                                         const ServicesGenresSac* genres = nullptr);

// Every item of every member, ascending id.
std::vector<ArticleDuSac> lire_articles_sac(base::Connexion& connexion, const ServicesGenresSac* genres = nullptr,
                                            const Horloge& horloge = horloge_systeme());

// Day helpers of the go-bag modules.
std::int64_t jour_de(const Horloge& horloge);
std::string texte_du_jour(std::int64_t jour);
// "YYYY-MM-DD", as printf's "%04d-%02u-%02u" writes it.
std::string texte_date_civile(int annee, unsigned mois, unsigned jour);

}  // namespace tarvik::foyer
