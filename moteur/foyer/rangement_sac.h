// The go-bag side of putting an inventory object into a bag: the bag item
// the object fills, and the name, weight and expiry to record. Kinds are
// the catalogue's text keys; what the catalogue knows of them comes through
// ServicesGenresSac.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "moteur/base/sqlite.h"
#include "moteur/foyer/articles_sac.h"
#include "moteur/foyer/reglages.h"

namespace tarvik::foyer {

// `article.confie` is its effective entrusted flag: an entrusted item never
// matches. A "libre" object matches by name, any other by kind.
bool article_correspond_a_objet(const ArticleDuSac& article, std::string_view genre, std::string_view nom,
                                const ServicesGenresSac* genres);
// The first matching item not yet packed, else the first matching one.
std::optional<ArticleDuSac> article_correspondant(const std::vector<ArticleDuSac>& articles, std::string_view genre,
                                                  std::string_view nom, const ServicesGenresSac* genres);

Territoire territoire_enregistre(base::Connexion& connexion);
// The kind's label, else the key with its dashes as spaces.
std::string libelle_catalogue(Territoire territoire, std::string_view genre, const ServicesGenresSac* genres);

std::optional<std::string> peremption_si_perissable(const std::optional<std::string>& date, std::string_view nom);
std::optional<std::string> peremption_de_rangement(const std::optional<std::string>& donnee,
                                                   const std::optional<std::string>& de_l_objet, std::string_view nom);
std::optional<double> poids_de_rangement(const std::optional<double>& de_l_objet, std::string_view nom);

}  // namespace tarvik::foyer
