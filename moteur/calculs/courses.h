// The shopping list for a horizon: the household's water and food
// autonomy, the resources that expire before the horizon ends, the rows of
// the territory's reference list that no reserve covers (each citing its
// preparation sheet; a territory without a list gets none, not another
// country's), and the treated members with no medicine in stock.
// Pure: the caller loads members, resources, go-bags and objects.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/calculs/besoins.h"
#include "moteur/calculs/hypotheses.h"
#include "moteur/calculs/sacs.h"
#include "moteur/commun/erreur.h"
#include "moteur/objets/objet.h"

namespace tarvik::calculs {

enum class PublicConseil { tous, bebe, animaux, traitement };

// One row of a reference list: the matching words are folded ASCII phrases;
// `genres`, the catalogue kinds whose objects hold the row.
struct ArticleConseille {
    std::string_view categorie;
    std::string_view nom;
    std::vector<std::string_view> mots;
    std::int64_t fiche;
    PublicConseil public_vise;
    std::vector<std::string_view> genres;
};

// The French list (France) or the British one; none for a territory
// without a list of its own (the United States): another country's rows,
// advice and matching words do not serve there.
std::optional<std::span<const ArticleConseille>> liste_conseillee(Territoire territoire);

struct ArticleARenouveler {
    std::string categorie;
    std::string nom;
    double quantite = 0;
    std::string unite;
    std::string emplacement;
    std::string peremption;
    bool deja_perime = false;
};

struct ArticleManquant {
    std::string categorie;
    std::string nom;
    SourceHypothese source;
    bool a_renouveler = false;
    std::optional<std::string> pour;
};

struct TraitementSansReserve {
    std::string prenom;
    std::string traitement;
};

struct ListeCourses {
    AutonomieFoyer besoins;
    std::vector<ArticleARenouveler> a_renouveler;
    std::optional<std::vector<ArticleManquant>> manquants;  // none: the territory has no list
    std::vector<TraitementSansReserve> traitements_sans_reserve;
    SourceHypothese source_traitements;
};

// `ressources`: the stock articles with their expiry completed, then the
// principal dwelling's objects. `objets`: the household's objects in
// service in every place, which hold a row by their kind (a radio, a power
// bank) as the equipment review counts them, or by the name typed for them.
// A horizon that is not a positive number is refused as the autonomy
// refuses it.
ListeCourses liste_de_courses(Territoire territoire, const std::vector<foyer::Membre>& membres,
                              const std::vector<Ressource>& ressources, const std::vector<SacDuFoyer>& sacs,
                              const std::vector<objets::Objet>& objets, std::int64_t aujourdhui, double jours);

// A list that the territory lacks is written as null "manquants", and
// "message_manquants" says so in `langue`; it is null otherwise.
nlohmann::ordered_json liste_courses_en_json(const ListeCourses& liste, Langue langue);

}  // namespace tarvik::calculs
