// Matching inventory objects with go-bag items.
#include "moteur/foyer/rangement_sac.h"

#include <unicode/unistr.h>

#include <algorithm>

#include "moteur/commun/texte.h"
#include "moteur/foyer/listes_sac.h"

namespace tarvik::foyer {

namespace {

std::string comparable(std::string_view texte) {
    std::string sortie;
    icu::UnicodeString::fromUTF8(rogner_blancs(texte)).toLower().toUTF8String(sortie);
    return sortie;
}

}  // namespace

bool article_correspond_a_objet(const ArticleDuSac& a, std::string_view genre, std::string_view nom,
                                const ServicesGenresSac* genres) {
    if (a.confie) return false;
    if (genre == "libre" && comparable(a.nom) == comparable(nom)) return true;
    if (!genres || !genres->genre_depuis_nom) return false;
    const auto devine = genres->genre_depuis_nom(a.nom, a.litres.has_value());
    return devine && *devine == genre;
}

std::optional<ArticleDuSac> article_correspondant(const std::vector<ArticleDuSac>& articles, std::string_view genre,
                                                  std::string_view nom, const ServicesGenresSac* genres) {
    const ArticleDuSac* premier = nullptr;
    for (const auto& a : articles) {
        if (!article_correspond_a_objet(a, genre, nom, genres)) continue;
        if (!a.present) return a;
        if (!premier) premier = &a;
    }
    return premier ? std::optional<ArticleDuSac>(*premier) : std::nullopt;
}

Territoire territoire_enregistre(base::Connexion& connexion) { return territoire_du_foyer(connexion); }

std::string libelle_catalogue(Territoire territoire, std::string_view genre, const ServicesGenresSac* genres) {
    if (genres && genres->libelle_du_genre)
        if (auto l = genres->libelle_du_genre(territoire, genre)) return *l;
    std::string cle(genre);
    std::replace(cle.begin(), cle.end(), '-', ' ');
    return cle;
}

std::optional<std::string> peremption_si_perissable(const std::optional<std::string>& date, std::string_view nom) {
    return date && nature_article(nom).perissable ? date : std::nullopt;
}

std::optional<std::string> peremption_de_rangement(const std::optional<std::string>& donnee,
                                                   const std::optional<std::string>& de_l_objet, std::string_view nom) {
    return donnee ? donnee : peremption_si_perissable(de_l_objet, nom);
}

std::optional<double> poids_de_rangement(const std::optional<double>& de_l_objet, std::string_view nom) {
    return de_l_objet ? de_l_objet : poids_par_defaut(nom);
}

}  // namespace tarvik::foyer
